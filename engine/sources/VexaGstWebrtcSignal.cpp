/*
 * Translates signalling messages between JSON text and SignalMessage, and applies them to a WebRTC
 * element. Outgoing, createDescription asks the element for a description; a promise callback sets
 * it locally, turns it into text with buildMessage and hands that to the given publisher.
 * Incoming, readMessage fills a SignalMessage, which fromExpectedPeer can check before
 * setRemoteDescription or addIceCandidate passes its content to the element. The free functions
 * keep no state between calls; PublishChannel alone does, under its lock.
 */
#include "VexaGstWebrtcSignal.h"

#define GST_USE_UNSTABLE_API
#include <gst/sdp/sdp.h>
#include <gst/webrtc/webrtc.h>
#include <json-glib/json-glib.h>

#include "GstRef.h"
#include "VexaGstLog.h"
#include "VexaMqtt.h"

namespace Medora {
namespace Webrtc {

namespace {
// The engine formats a log line into 512 bytes: a quoted remote text keeps well below that.
constexpr int kLogTextBytes = 200;

// The builder's object must already be closed, as json-glib gives no root for an unfinished tree.
// The root is a reference of our own and the generator works on a copy, so both the node and the
// generated text are released here.
QString jsonOf(JsonBuilder* builder)
{
    JsonNode* root = json_builder_get_root(builder);
    const auto generator = GstRef<JsonGenerator>::adopt(json_generator_new());
    json_generator_set_root(generator.get(), root);
    gchar* text = json_generator_to_data(generator.get(), nullptr);
    const QString result = QString::fromUtf8(text);
    g_free(text);
    json_node_unref(root);
    return result;
}

// The returned pointer belongs to the node and dies with the parser, so callers copy it first. A
// missing member, a JSON null or a number gives nullptr, which QString::fromUtf8 turns into an
// empty string.
const char* stringMember(JsonObject* object, const char* name)
{
    JsonNode* node = json_object_get_member(object, name);
    if (!node || !JSON_NODE_HOLDS_VALUE(node) || json_node_get_value_type(node) != G_TYPE_STRING) {
        return nullptr;
    }
    return json_node_get_string(node);
}

// json-glib stores whole numbers as 64-bit integers, so 1.0 or "1" is not accepted and reads as 0.
int intMember(JsonObject* object, const char* name)
{
    JsonNode* node = json_object_get_member(object, name);
    if (!node || !JSON_NODE_HOLDS_VALUE(node) || json_node_get_value_type(node) != G_TYPE_INT64) {
        return 0;
    }
    const gint64 value = json_node_get_int(node);
    // Checked before narrowing: 4294967297 would otherwise wrap to 1 and pass for a real value.
    return value < G_MININT32 || value > G_MAXINT32 ? 0 : static_cast<int>(value);
}

// Owned by the promise and deleted through freeReply. The element reference keeps the element
// alive while a description is being made; the tag is a bare pointer, so its text must outlive the
// promise.
struct DescriptionReply {
    GstRef<GstElement> webrtc;
    Publisher publish;
    QString peer;
    const char* tag;
    bool answer;
};

void onDescriptionCreated(GstPromise* promise, gpointer data)
{
    // The promise's maker left its reference to this handler.
    const auto own = GstRef<GstPromise>::adopt(promise);
    auto* reply = static_cast<DescriptionReply*>(data);
    const char* tag = reply->tag;
    // The handler runs once the promise has settled, so this wait does not block; it tells a reply
    // from an interrupted or expired promise.
    if (gst_promise_wait(promise) != GST_PROMISE_RESULT_REPLIED) {
        VEXA_LOG(tag, LOG_LEVEL_ERROR, "promise is not replied");
        return;
    }
    const GstStructure* structure = gst_promise_get_reply(promise);
    if (!structure) {
        VEXA_LOG(tag, LOG_LEVEL_ERROR, "structure is null");
        return;
    }
    GstWebRTCSessionDescription* description = nullptr;
    const char* name = "offer";
    // A reply carries its description under "offer" or "answer". The field found also becomes the
    // message's request, and a missing field leaves the pointer null.
    gst_structure_get(structure, "offer", GST_TYPE_WEBRTC_SESSION_DESCRIPTION, &description, nullptr);
    if (!description) {
        name = "answer";
        gst_structure_get(structure, "answer", GST_TYPE_WEBRTC_SESSION_DESCRIPTION, &description, nullptr);
    }
    if (!description) {
        // The element explains why in the reply's "error" (a failed negotiation).
        GError* error = nullptr;
        gst_structure_get(structure, "error", G_TYPE_ERROR, &error, nullptr);
        VEXA_LOG(tag, LOG_LEVEL_ERROR, "failed to create %s: %s", reply->answer ? "answer" : "offer",
                 error ? error->message : "no description");
        g_clear_error(&error);
        return;
    }
    gchar* sdp = gst_sdp_message_as_text(description->sdp);
    SignalMessage message;
    message.request = QString::fromLatin1(name);
    message.type = static_cast<int>(description->type);
    message.sdp = QString::fromUtf8(sdp);
    message.peer = reply->peer;
    g_free(sdp);
    // The element gets its local description before the text is published, so a fast remote answer
    // cannot overtake it. No promise is passed, so the outcome of setting it is not awaited; the
    // description remains ours to free.
    g_signal_emit_by_name(reply->webrtc.get(), "set-local-description", description, nullptr);
    gst_webrtc_session_description_free(description);
    if (!reply->publish(buildMessage(message))) {
        VEXA_LOG(tag, LOG_LEVEL_ERROR, "failed to send %s", name);
    }
}

// Runs when the promise is freed, so the early returns of onDescriptionCreated need no cleanup of
// the reply.
void freeReply(gpointer data)
{
    delete static_cast<DescriptionReply*>(data);
}
} // namespace

bool PublishChannel::publish(const QString& text)
{
    // Held during the send as well: close() waits for a publish in progress, and afterwards the
    // client pointer is no longer used. The mutex is not recursive, so the send must not call back
    // into this channel.
    std::lock_guard<std::mutex> lock(m_lock);
    return m_mqtt && !m_topic.isEmpty() && m_mqtt->publish(m_topic, text);
}

QString buildMessage(const SignalMessage& message)
{
    JsonBuilder* builder = json_builder_new();
    json_builder_begin_object(builder);
    json_builder_set_member_name(builder, "request");
    json_builder_add_string_value(builder, message.request.toUtf8().constData());
    if (message.request == QLatin1String("offer") || message.request == QLatin1String("answer")) {
        json_builder_set_member_name(builder, "type");
        json_builder_add_int_value(builder, message.type);
        json_builder_set_member_name(builder, "sdp");
        json_builder_add_string_value(builder, message.sdp.toUtf8().constData());
    } else if (message.request == QLatin1String("trickle")) {
        json_builder_set_member_name(builder, "mlineindex");
        json_builder_add_int_value(builder, message.mlineIndex);
        json_builder_set_member_name(builder, "candidate");
        json_builder_add_string_value(builder, message.candidate.toUtf8().constData());
    }
    if (!message.peer.isEmpty()) {
        json_builder_set_member_name(builder, "peer");
        json_builder_add_string_value(builder, message.peer.toUtf8().constData());
    }
    json_builder_end_object(builder);
    const QString text = jsonOf(builder);
    g_object_unref(builder);
    return text;
}

bool parseMessage(const QString& text, SignalMessage& message)
{
    const QByteArray bytes = text.toUtf8();
    JsonParser* parser = json_parser_new();
    bool ok = json_parser_load_from_data(parser, bytes.constData(), bytes.size(), nullptr);
    // The root belongs to the parser, and empty input can leave it null even without a parse
    // error.
    JsonNode* root = ok ? json_parser_get_root(parser) : nullptr;
    ok = root && JSON_NODE_HOLDS_OBJECT(root);
    if (ok) {
        JsonObject* object = json_node_get_object(root);
        // Reset so that nothing from an earlier message survives; on failure the caller's message
        // stays untouched.
        message = SignalMessage();
        message.request = QString::fromUtf8(stringMember(object, "request"));
        message.type = intMember(object, "type");
        message.sdp = QString::fromUtf8(stringMember(object, "sdp"));
        message.mlineIndex = intMember(object, "mlineindex");
        message.candidate = QString::fromUtf8(stringMember(object, "candidate"));
        message.peer = QString::fromUtf8(stringMember(object, "peer"));
    }
    g_object_unref(parser);
    return ok;
}

// The limit counts output bytes, and an escape adds four: a newline becomes \x0a. A printable text
// of 5000 bytes gives its first 200, then "... (5000 bytes)".
QByteArray logText(const QString& text)
{
    QByteArray out;
    const QByteArray bytes = text.toUtf8();
    for (int i = 0; i < bytes.size() && out.size() < kLogTextBytes; ++i) {
        // Unsigned, since bytes of multi-byte UTF-8 characters could otherwise be negative and be
        // escaped as control characters.
        const auto c = static_cast<unsigned char>(bytes.at(i));
        if (c < 0x20 || c == 0x7f) {
            out += QByteArray("\\x") + QByteArray::number(c, 16).rightJustified(2, '0');
        } else {
            out += static_cast<char>(c);
        }
    }
    if (out.size() >= kLogTextBytes) {
        out += QByteArray("... (") + QByteArray::number(bytes.size()) + " bytes)";
    }
    return out;
}

bool readMessage(const QString& text, SignalMessage& message, const char* tag)
{
    if (!parseMessage(text, message)) {
        VEXA_LOG(tag, LOG_LEVEL_ERROR, "failed to parse json %s", logText(text).constData());
        return false;
    }
    return true;
}

bool fromExpectedPeer(const SignalMessage& message, const QString& expected, const char* tag)
{
    // With an empty `expected`, just messages that name no peer pass.
    if (!message.peer.isEmpty() && message.peer != expected) {
        VEXA_LOG(tag, LOG_LEVEL_WARNING, "\"%s\" from an unknown peer \"%s\" ignored",
                 message.request.toUtf8().constData(), logText(message.peer).constData());
        return false;
    }
    return true;
}

// Returns without waiting for the description. The promise reference is left to
// onDescriptionCreated, which may already have run when the emit returns, so neither promise nor
// reply may be touched after it.
void createDescription(GstElement* webrtc, bool answer, Publisher publish, const QString& peer, const char* tag)
{
    auto* reply = new DescriptionReply{GstRef<GstElement>::ref(webrtc), std::move(publish), peer, tag, answer};
    GstPromise* promise = gst_promise_new_with_change_func(onDescriptionCreated, reply, freeReply);
    g_signal_emit_by_name(webrtc, answer ? "create-answer" : "create-offer", nullptr, promise);
}

bool setRemoteDescription(GstElement* webrtc, const SignalMessage& message, const char* tag)
{
    // Offer is 1 in this enum, so a missing type, read as 0, is refused here before the cast.
    if (message.type < GST_WEBRTC_SDP_TYPE_OFFER || message.type > GST_WEBRTC_SDP_TYPE_ROLLBACK) {
        VEXA_LOG(tag, LOG_LEVEL_ERROR, "failed to set remote description: unknown type %d", message.type);
        return false;
    }
    GstSDPMessage* sdp = nullptr;
    const QByteArray text = message.sdp.toUtf8();
    if (gst_sdp_message_new(&sdp) != GST_SDP_OK) {
        return false;
    }
    // The parser takes almost any text: a description without a single media line is no offer
    // or answer of a call.
    if (text.isEmpty() ||
        gst_sdp_message_parse_buffer(reinterpret_cast<const guint8*>(text.constData()), text.size(), sdp) !=
            GST_SDP_OK ||
        gst_sdp_message_medias_len(sdp) == 0) {
        VEXA_LOG(tag, LOG_LEVEL_ERROR, "failed to set remote description: invalid sdp \"%s\"",
                 logText(message.sdp).constData());
        gst_sdp_message_free(sdp);
        return false;
    }
    // The description takes over the SDP message, so from here one free releases both.
    GstWebRTCSessionDescription* description =
        gst_webrtc_session_description_new(static_cast<GstWebRTCSDPType>(message.type), sdp);
    g_signal_emit_by_name(webrtc, "set-remote-description", description, nullptr);
    gst_webrtc_session_description_free(description);
    // True means the description was handed over; without a promise, the element's verdict is not
    // known here.
    return true;
}

bool addIceCandidate(GstElement* webrtc, const SignalMessage& message, const char* tag)
{
    // A negative index would become a huge unsigned m-line in the cast below, -1 turning into
    // 4294967295.
    if (message.candidate.isEmpty() || message.mlineIndex < 0) {
        VEXA_LOG(tag, LOG_LEVEL_ERROR, "failed to add ice candidate \"%s\" (m-line %d)",
                 logText(message.candidate).constData(), message.mlineIndex);
        return false;
    }
    g_signal_emit_by_name(webrtc, "add-ice-candidate", static_cast<guint>(message.mlineIndex),
                          message.candidate.toUtf8().constData());
    return true;
}

// Only builds the text; publishing it is up to the caller.
QString trickleText(guint mlineIndex, const gchar* candidate, const QString& peer)
{
    SignalMessage message;
    message.request = QStringLiteral("trickle");
    message.mlineIndex = static_cast<int>(mlineIndex);
    message.candidate = QString::fromUtf8(candidate);
    message.peer = peer;
    return buildMessage(message);
}

} // namespace Webrtc
} // namespace Medora
