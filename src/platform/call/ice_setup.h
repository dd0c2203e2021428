#pragma once

#include <gst/gst.h>

#include <QString>
#include <QStringList>
#include <vector>

#include "jingle/call_media.h"

// How the call's ICE agent finds its way to the peer: the STUN and TURN servers it is given and
// the local addresses it offers.
namespace ice_setup {

// A server as webrtcbin takes it ("stun://host:port", "turn://user:password@host:port"); empty
// for a scheme it does not know or an address without a host.
QString webrtcbin_uri(const CallMedia::IceServer& server);

// Applies to a webrtcbin before it gathers: the servers, UDP only (Jingle ICE-UDP has no TCP
// candidates), and the local addresses: every address of the machine's interfaces, or the
// loopback ones when there is nothing else. The agent leaves loopback out by default, so a
// machine whose only network is loopback (beside a local server, in a test namespace) would
// offer no candidate at all and no call could connect.
void configure(GstElement* webrtcbin, const std::vector<CallMedia::IceServer>& servers);

}  // namespace ice_setup
