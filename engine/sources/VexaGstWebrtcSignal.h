// The signalling messages both WebRTC ends exchange through the broker: one compact JSON object
// per message, "request" first, then the members of that request, then "peer", the id the
// sending end names itself with. "peer" is an addition to the protocol: ends take messages
// without it and check it against the peer they expect where it is present. Also the two
// steps both ends take on the WebRTC element: sending a local description once the element has
// made it, and sending each local ICE candidate.
//
//   request       members                      sent by
//   areyouready   -                            callee, every 2000 ms until "ready"
//   ready         -                            caller
//   start         -                            callee
//   offer/answer  "type" (int), "sdp" (text)   caller / callee
//   trickle       "mlineindex" (int), "candidate" (text)
#pragma once

#include <QString>
#include <functional>
#include <mutex>
#include <gst/gst.h>

class VexaMqtt;

namespace Medora {
namespace Webrtc {

struct SignalMessage {
    QString request;
    int type = 0;
    QString sdp;
    int mlineIndex = 0;
    QString candidate;
    QString peer;
};

// The compact JSON text of the message (members as its request needs them).
QString buildMessage(const SignalMessage& message);
// False when the text is no JSON object; a missing member reads as 0 or empty.
bool parseMessage(const QString& text, SignalMessage& message);
// A remote text cut to fit one log line, with control characters escaped.
QByteArray logText(const QString& text);
// parseMessage for a text that arrived; a text that is no JSON object is logged under the tag.
bool readMessage(const QString& text, SignalMessage& message, const char* tag);
// Whether an end takes the message from its peer: one without "peer" is taken (what a peer
// speaking the plain protocol sends; the topic and the broker's access rules are what keep
// strangers out), one that names another peer than `expected` is not (logged under the tag).
bool fromExpectedPeer(const SignalMessage& message, const QString& expected, const char* tag);

// Publishes one message text; false when it could not be sent.
using Publisher = std::function<bool(const QString& text)>;

// Where an end publishes: its MQTT client and topic, shared with the element callbacks that
// publish from streaming threads and may outlive the end (a description still being made).
class PublishChannel {
public:
    void set(VexaMqtt* mqtt, const QString& topic)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_mqtt = mqtt;
        m_topic = topic;
    }
    void setTopic(const QString& topic)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_topic = topic;
    }
    // The end is going: nothing is published any more.
    void close() { set(nullptr, QString()); }
    bool publish(const QString& text);

private:
    std::mutex m_lock;
    VexaMqtt* m_mqtt = nullptr;
    QString m_topic;
};

// What the description callback needs: where to publish, the end's own id and its log tag.
struct DescriptionContext {
    GstElement* webrtc; // a reference held until the callback has run
    Publisher publish;
    QString peer;
    const char* tag;
};

// Asks the element for an offer (`answer` false) or an answer; the reply is set as the local
// description and published as "offer" or "answer".
void createDescription(GstElement* webrtc, bool answer, Publisher publish, const QString& peer, const char* tag);
// Sets the remote description of the message ("type" and "sdp"); false when the SDP does not
// parse (logged).
bool setRemoteDescription(GstElement* webrtc, const SignalMessage& message, const char* tag);
// Adds the message's ICE candidate; false for an empty candidate (logged).
bool addIceCandidate(GstElement* webrtc, const SignalMessage& message, const char* tag);
// The "trickle" text of a local candidate.
QString trickleText(guint mlineIndex, const gchar* candidate, const QString& peer);

} // namespace Webrtc
} // namespace Medora
