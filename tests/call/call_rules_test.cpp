// The call media's pure rules, by tables: the fingerprint check that stands between the owner
// and a man in the middle, the payload numbers our streams must use in an answer, the ICE
// server addresses, and the bitrate's answer to loss.
#include <gtest/gtest.h>

#include <utility>

#include "platform/call/bitrate_control.h"
#include "platform/call/dtls_fingerprint.h"
#include "platform/call/ice_setup.h"
#include "platform/call/sdp_media.h"
#include "platform/call/video_codec.h"
#include "qt_printers.h"

namespace {
const QByteArray phone_certificate = R"(-----BEGIN CERTIFICATE-----
MIIBdjCCARugAwIBAgIUV6QutZ9INt0eKkKnysRMHHmhwEgwCgYIKoZIzj0EAwIw
EDEOMAwGA1UEAwwFcGhvbmUwHhcNMjYxMjA3MTUzNjE3WhcNMzYxMjA0MTUzNjE3
WjAQMQ4wDAYDVQQDDAVwaG9uZTBZMBMGByqGSM49AgEGCCqGSM49AwEHA0IABG2u
c+t6yqkEWLyXP/+LrRNuQKiy7gNdPBA7TBeqmm5MbKq1MZ4XBB1+8ZxtXyn2/ApY
9JYTGqH67CCbxfFqoNijUzBRMB0GA1UdDgQWBBRRpwAySFacs/xVUvxS8wWSHUR2
IDAfBgNVHSMEGDAWgBRRpwAySFacs/xVUvxS8wWSHUR2IDAPBgNVHRMBAf8EBTAD
AQH/MAoGCCqGSM49BAMCA0kAMEYCIQD2QWhZpK3wD5m7tGmaYXOUxl1QgWowNqLI
aU6N/XxZgQIhANAgpOnP068cwGJgwfW3GHeJiFXCYvTBmlHh6Sl8PF5l
-----END CERTIFICATE-----
)";
// What openssl x509 -fingerprint says of it.
const char* phone_sha256 =
    "36:F9:93:DF:4C:AB:89:D9:91:28:E9:46:B7:4F:2E:B6:30:41:0B:AF:BF:29:49:AF:3E:3D:EE:88:7B:7B:"
    "A9:96";
const char* phone_sha1 = "10:A3:BA:6A:1E:0B:0A:8E:B8:72:22:AB:90:D8:FB:CD:DD:7B:A9:EB";

QString sdp_with(const QString& fingerprint_line) {
    return QStringLiteral(
               "v=0\r\no=- 1 0 IN IP4 0.0.0.0\r\ns=-\r\nt=0 0\r\n"
               "m=video 9 UDP/TLS/RTP/SAVPF 96\r\n") +
           fingerprint_line + QStringLiteral("\r\na=mid:0\r\n");
}

TEST(DtlsFingerprint, OnlyTheSignalledCertificatePasses) {
    const QString sha256 = QString::fromLatin1(phone_sha256);
    QString other = sha256;
    other[0] = '4';  // one digit off
    const struct {
        const char* name;
        QString line;
        bool accepted;
        QByteArray certificate = phone_certificate;  // what the DTLS handshake showed
    } cases[] = {
        {"sha-256, as the phone sent it", "a=fingerprint:sha-256 " + sha256, true},
        {"lower case hex", "a=fingerprint:sha-256 " + sha256.toLower(), true},
        {"algorithm in capitals", "a=fingerprint:SHA-256 " + sha256, true},
        {"sha-1", "a=fingerprint:sha-1 " + QString::fromLatin1(phone_sha1), true},
        {"another certificate", "a=fingerprint:sha-256 " + other, false},
        {"sha-1 digest named sha-256", "a=fingerprint:sha-256 " + QString::fromLatin1(phone_sha1),
         false},
        {"unknown hash", "a=fingerprint:md5 " + QString::fromLatin1(phone_sha1).left(47), false},
        {"no fingerprint", "a=setup:actpass", false},
        {"digest cut short", "a=fingerprint:sha-256 " + sha256.left(60), false},
        {"no certificate", "a=fingerprint:sha-256 " + sha256, false, {}},
        {"certificate cut short", "a=fingerprint:sha-256 " + sha256, false,
         phone_certificate.left(200)},
        {"certificate not base64", "a=fingerprint:sha-256 " + sha256, false,
         "-----BEGIN CERTIFICATE-----\n!!!\n-----END CERTIFICATE-----"},
    };
    for (const auto& c : cases) {
        const auto fingerprint = dtls_fingerprint::of_sdp(sdp_with(c.line));
        const bool accepted = fingerprint && dtls_fingerprint::matches(*fingerprint, c.certificate);
        EXPECT_EQ(accepted, c.accepted) << c.name;
    }
}

// Offers as the apps send them: our streams must carry the numbers the offer gave the codecs.
TEST(SdpMedia, PayloadTypesComeFromTheOffer) {
    const QString bundled =  // webrtcbin's max-bundle: the second line has port 0
        "v=0\r\nm=audio 9 UDP/TLS/RTP/SAVPF 111\r\na=rtpmap:111 OPUS/48000\r\na=mid:audio0\r\n"
        "m=video 0 UDP/TLS/RTP/SAVPF 96\r\na=bundle-only\r\na=rtpmap:96 VP8/90000\r\n"
        "a=mid:video1\r\n";
    const QString phone =  // a phone app's numbers, H.264 first
        "v=0\r\nm=audio 9 UDP/TLS/RTP/SAVPF 109 0\r\na=mid:0\r\na=rtpmap:109 opus/48000/2\r\n"
        "a=rtpmap:0 PCMU/8000\r\nm=video 9 UDP/TLS/RTP/SAVPF 126 120\r\na=mid:1\r\n"
        "a=rtpmap:126 H264/90000\r\na=fmtp:126 packetization-mode=1\r\na=rtpmap:120 VP8/90000\r\n";
    const QString refused =  // video refused: port 0 without bundling
        "v=0\r\nm=audio 9 RTP/SAVPF 111\r\na=rtpmap:111 opus/48000/2\r\n"
        "m=video 0 RTP/SAVPF 100\r\na=rtpmap:100 VP8/90000\r\n";
    const QString audio_only = "v=0\r\nm=audio 9 RTP/SAVPF 111\r\na=rtpmap:111 opus/48000/2\r\n";
    struct Case {
        const QString& sdp;
        const char* media;
        const char* codec;
        std::optional<int> payload;
    };
    const std::vector<Case> cases = {
        {bundled, "audio", "opus", 111},  {bundled, "video", "VP8", 96},
        {phone, "audio", "opus", 109},    {phone, "video", "VP8", 120},
        {phone, "video", "VP9", {}},      {refused, "video", "VP8", {}},
        {audio_only, "video", "VP8", {}}, {audio_only, "audio", "opus", 111},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sdp_media::payload_type(c.sdp, c.media, c.codec), c.payload)
            << c.media << ' ' << c.codec << " in\n"
            << c.sdp.toStdString();
    const auto video = sdp_media::payloads(phone, "video");
    ASSERT_EQ(video.size(), 2u);
    EXPECT_EQ(video[0].parameters, "packetization-mode=1");
    EXPECT_TRUE(video[1].parameters.isEmpty());
    const auto lines = sdp_media::lines_of(bundled);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1].mid, "video1");
}

// What our offer says of a codec, added to its fmtp without losing what webrtcbin wrote there.
TEST(SdpMedia, ParametersAreAddedToTheCodecsFmtp) {
    const QString added = "packetization-mode=1;profile-level-id=42e01f";
    const QString kept = "profile-level-id=640c1f;packetization-mode=1";
    // webrtcbin's fmtp of the H.264 payload (none: none), and what it becomes
    for (const auto& [fmtp, written] : {std::pair{QString("packetization-mode=1"), added},
                                        std::pair{kept, kept}, std::pair{QString(), added}}) {
        const auto sdp = [](const QString& line) {
            return "m=video 9 RTP/SAVPF 96 97\r\na=rtpmap:96 VP8/90000\r\na=rtpmap:97 "
                   "H264/90000\r\n" +
                   (line.isEmpty() ? QString() : "a=fmtp:97 " + line + "\r\n") + "a=mid:0";
        };
        EXPECT_EQ(sdp_media::with_parameters(sdp(fmtp), "H264", added), sdp(written))
            << fmtp.toStdString();
    }
}

// Jingle has no bundle-only lines: a peer would take port 0 for a refused stream and drop it.
TEST(SdpMedia, BundledLinesAreWrittenAsJingleReadsThem) {
    struct Case {
        const char* name;
        QString sdp;
        QString jingle_ready;
    };
    const std::vector<Case> cases = {
        {"bundled second line",
         "v=0\r\na=group:BUNDLE video0 audio1\r\nm=video 9 UDP/TLS/RTP/SAVPF 96\r\na=mid:video0\r\n"
         "m=audio 0 UDP/TLS/RTP/SAVPF 111\r\na=bundle-only\r\na=mid:audio1\r\n",
         "v=0\r\na=group:BUNDLE video0 audio1\r\nm=video 9 UDP/TLS/RTP/SAVPF 96\r\na=mid:video0\r\n"
         "m=audio 9 UDP/TLS/RTP/SAVPF 111\r\na=mid:audio1\r\n"},
        {"refused line stays refused",
         "v=0\r\nm=video 9 RTP/SAVPF 96\r\nm=audio 0 RTP/SAVPF 111\r\n",
         "v=0\r\nm=video 9 RTP/SAVPF 96\r\nm=audio 0 RTP/SAVPF 111\r\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sdp_media::without_bundle_only(c.sdp), c.jingle_ready) << c.name;
}

TEST(IceSetup, ServersAsWebrtcbinTakesThem) {
    struct Case {
        CallMedia::IceServer server;
        const char* uri;
    };
    const std::vector<Case> cases = {
        {{"stun:stun.example.org:3478", {}, {}}, "stun://stun.example.org:3478"},
        {{"stun:stun.example.org", {}, {}}, "stun://stun.example.org"},
        {{"stun:[2001:db8::1]:3478", {}, {}}, "stun://[2001:db8::1]:3478"},
        {{"turn:turn.example.org:3478?transport=udp", "machine", "se:cr@t"},
         "turn://machine:se%3Acr%40t@turn.example.org:3478?transport=udp"},
        {{"turns:turn.example.org:5349", "u", "p"}, "turns://u:p@turn.example.org:5349"},
        {{"http://example.org", {}, {}}, ""},
        {{"stun:", {}, {}}, ""},
        {{"nonsense", {}, {}}, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ice_setup::webrtcbin_uri(c.server), QString::fromLatin1(c.uri))
            << c.server.uri.toStdString();
}

TEST(BitrateControl, LossCutsAndACleanPathClimbs) {
    using namespace bitrate_control;
    struct Case {
        int now;
        double lost;
        int next;
    };
    const std::vector<Case> cases = {
        {600'000, -1, 600'000},           // no report yet
        {600'000, 0.0, 650'000},          // clean: a step up
        {600'000, 0.05, 600'000},         // some loss: hold
        {600'000, 0.25, 420'000},         // heavy loss: cut
        {highest_bps, 0.0, highest_bps},  // never above the ceiling
        {lowest_bps, 0.9, lowest_bps},    // nor below the floor
    };
    for (const auto& c : cases) EXPECT_EQ(next(c.now, c.lost), c.next) << c.now << ' ' << c.lost;
    EXPECT_LT(start_for(320, 240), start_for(640, 480));
}
// The video codec sent: ours in our order (VP8 first) among what the line offers; for H.264 only
// packetization mode 1, which our payloader writes, and constrained baseline before other
// profiles.
TEST(VideoCodecs, TheCodecSentIsOursInOurOrder) {
    const std::vector<VideoCodec> both = video_codecs::known();
    const std::vector<VideoCodec> vp8_only = {both.front()};
    const QString baseline = "profile-level-id=42e01f;packetization-mode=1";
    const QString high = "profile-level-id=640c1f;packetization-mode=1";
    const struct {
        const char* what;
        std::vector<sdp_media::Payload> offered;
        const std::vector<VideoCodec>& ours;
        QString codec;  // empty: none
        int payload;
    } cases[] = {
        {"VP8 preferred", {{102, "H264", baseline}, {96, "VP8", {}}}, both, "VP8", 96},
        {"H.264 alone", {{102, "H264", baseline}}, both, "H264", 102},
        {"mode 0 skipped",
         {{100, "H264", "packetization-mode=0"}, {102, "h264", baseline}},
         both,
         "H264",
         102},
        {"baseline first", {{100, "H264", high}, {102, "H264", baseline}}, both, "H264", 102},
        {"mode 0 only", {{100, "H264", "profile-level-id=42e01f"}}, both, "", -1},
        {"no H.264 encoder", {{102, "H264", baseline}}, vp8_only, "", -1},
        {"nothing known", {{45, "AV1", {}}, {98, "VP9", {}}}, both, "", -1},
    };
    for (const auto& c : cases) {
        const auto chosen = video_codecs::choose(c.offered, c.ours);
        EXPECT_EQ(chosen ? chosen->codec->name : QString(), c.codec) << c.what;
        EXPECT_EQ(chosen ? chosen->payload : -1, c.payload) << c.what;
    }
}

}  // namespace
