/*
 * Runs one outgoing WebRTC call from signalling to teardown. Broker messages enter through
 * onMessageArrived: a "start" goes out as the connectSource signal, createGraph and connectGraph
 * then set up the media branch, and webrtcbin's callbacks publish the offer and the candidates.
 * The peer's answer and candidates come back through the same slot and are applied to m_webrtc.
 * Outgoing text passes through m_channel, which pending description callbacks share, so it can
 * outlive the sender. stop() cuts the upstream pads through probes, while releaseBin is the common
 * teardown for rebuilds, failed builds, graph stops and destruction.
 */
#include "VexaGstWebrtc.h"

#define GST_USE_UNSTABLE_API
#include <gst/webrtc/webrtc.h>

#include <QTimer>

#include "GraphHelper.h"
#include "GstRef.h"
#include "VexaGstLog.h"
#include "VexaGstWebrtcSignal.h"
#include "VexaMqtt.h"

using namespace Medora::Webrtc;

namespace {
const char* kTag = "Webrtc";
// One past the highest ICE connection state (6, closed), so that a broker failure can share
// m_status with those states and still be told apart.
constexpr int kStatusBrokerFailed = 7;
} // namespace

VexaGstWebrtc::VexaGstWebrtc(int id, GstElement* pipeline, SinkCallbackData* callbackData, VexaGstWebrtcParam& param)
    : VexaGstSink(SINK_TYPE_WEBRTC, id, pipeline, callbackData),
      m_param(param),
      m_channel(std::make_shared<PublishChannel>()),
      m_answerTimer(new QTimer(this))
{
    // One wait per call: a repeated "start" restarts the running timer, so the full 15000 ms count
    // again from the latest one.
    m_answerTimer->setSingleShot(true);
    m_answerTimer->setInterval(kAnswerTimeoutMs);
    connect(m_answerTimer, &QTimer::timeout, this, [this]() {
        if (!m_bin) {
            return; // the start built nothing (logged then)
        }
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "no answer from peer \"%s\" within %d ms [sink id: %d]",
                 logText(expectedPeerId()).constData(), kAnswerTimeoutMs, getId());
        Q_EMIT mediaTimedOut(getId());
    });
}

VexaGstWebrtc::~VexaGstWebrtc()
{
    // The branch goes before the channel and the client, because webrtcbin's handlers carry this
    // object as a raw pointer and publish through the channel.
    releaseBin();
    // The client goes now: its callbacks must not reach a sender that is gone, and a
    // description still being made publishes nothing.
    m_channel->close();
    // The channel was given this pointer in onConnected, which is why it is closed before the
    // client is deleted.
    delete m_mqtt;
    m_mqtt = nullptr;
}

QString VexaGstWebrtc::peerId() const
{
    return m_param.getPeerId().isEmpty() ? QStringLiteral("caller_%1").arg(m_param.getUuid()) : m_param.getPeerId();
}

QString VexaGstWebrtc::expectedPeerId() const
{
    return m_param.getExpectedPeerId().isEmpty() ? QStringLiteral("callee_%1").arg(m_param.getUuid())
                                                 : m_param.getExpectedPeerId();
}

// --- Signalling ----------------------------------------------------------------------------------

void VexaGstWebrtc::connectMqttBroker()
{
    // A later call reuses the client, so the two signals are connected once and a message is not
    // handled twice.
    if (!m_mqtt) {
        m_mqtt = new VexaMqtt(this);
        connect(m_mqtt, &VexaMqtt::connected, this, &VexaGstWebrtc::onConnected);
        connect(m_mqtt, &VexaMqtt::messageArrived, this, &VexaGstWebrtc::onMessageArrived);
    }
    m_mqtt->setCredentials({m_param.getBrokerUserName(), m_param.getBrokerPassword(), m_param.getBrokerCaFile()});
    // The client id comes from the uuid even when the parameters name the peer otherwise: uuid 42
    // connects as "caller_42" whatever peerId() answers.
    m_mqtt->connect(m_param.getBrokerAddress(), QStringLiteral("caller_%1").arg(m_param.getUuid()));
}

void VexaGstWebrtc::onConnected(bool error)
{
    if (error) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to MQTT connect to broker");
        m_status = kStatusBrokerFailed;
        return;
    }
    // With uuid 42 this end publishes on "to-callee/42" and listens on "from-callee/42". The
    // channel is set before subscribing, so that the reply to the first message already has a way
    // out.
    m_channel->set(m_mqtt, QStringLiteral("to-callee/%1").arg(m_param.getUuid()));
    // Only the broker failure is cleared: after a reconnect during a call, m_status keeps the ICE
    // state it holds.
    if (m_status.load() == kStatusBrokerFailed) {
        m_status = 0;
    }
    if (m_mqtt) {
        m_mqtt->subscribe(QStringLiteral("from-callee/%1").arg(m_param.getUuid()));
    }
}

bool VexaGstWebrtc::publish(const QString& text)
{
    return m_channel->publish(text);
}

void VexaGstWebrtc::onMessageArrived(QString text)
{
    SignalMessage message;
    if (!readMessage(text, message, kTag)) {
        return;
    }
    // A probe is answered before the peer check and needs no media branch, so the reply says only
    // that this end is listening.
    if (message.request == QLatin1String("areyouready")) {
        SignalMessage ready;
        ready.request = QStringLiteral("ready");
        ready.peer = peerId();
        publish(buildMessage(ready));
        return;
    }
    // Other requests end here without a log line; they are sorted out before the peer check, which
    // would otherwise warn about messages this end does not handle anyway.
    const bool handled = message.request == QLatin1String("start") || message.request == QLatin1String("answer") ||
                         message.request == QLatin1String("trickle");
    if (!handled) {
        return;
    }
    if (!fromExpectedPeer(message, expectedPeerId(), kTag)) {
        return;
    }
    if (message.request == QLatin1String("start")) {
        // The timer starts after the emission. A directly connected receiver has finished building
        // by then, so the build does not eat into the peer's time; if it failed, m_bin is null and
        // the timeout does nothing.
        Q_EMIT connectSource(m_param);
        m_answerTimer->start();
    } else if (!m_webrtc) {
        VEXA_LOG(kTag, LOG_LEVEL_WARNING, "\"%s\" before the call started ignored", message.request.toUtf8().constData());
    } else if (message.request == QLatin1String("answer")) {
        // Only a description that was applied stops the timer. After a rejected answer it runs on,
        // and the call still times out unless a good one follows.
        if (setRemoteDescription(m_webrtc, message, kTag)) {
            m_answerTimer->stop();
        }
    } else {
        addIceCandidate(m_webrtc, message, kTag);
    }
}

// --- The media branch ---------------------------------------------------------------------------

bool VexaGstWebrtc::createGraph(MEDIA_CODEC videoCodec, MEDIA_CODEC audioCodec)
{
    return createGraph(videoCodec, audioCodec, nullptr);
}

// Disconnecting by data removes both webrtcbin handlers at once, as both were connected with this
// object. The element belongs to the bin, so its pointer is only cleared. The base onStopGraph is
// called by its qualified name because this class's override calls releaseBin and would recurse.
void VexaGstWebrtc::releaseBin()
{
    if (m_webrtc) {
        g_signal_handlers_disconnect_by_data(m_webrtc, this);
    }
    m_webrtc = nullptr;
    VexaGstSink::onStopGraph();
}

bool VexaGstWebrtc::createGraph(MEDIA_CODEC videoCodec, MEDIA_CODEC audioCodec, InputFormat*)
{
    // A branch from an earlier start goes first.
    releaseBin();
    m_bin = gst_bin_new(nullptr);
    if (!m_bin) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to create webrtcbin");
        return false;
    }
    // Turns the floating reference into an owned one, so that m_bin stays valid on every failure
    // path before the pipeline takes it. gst_bin_add then adds a reference of its own, and this
    // one is given back.
    gst_object_ref_sink(m_bin);
    auto fail = [this]() {
        releaseBin();
        return false;
    };
    m_webrtc = gst_element_factory_make("webrtcbin", nullptr);
    if (!m_webrtc || !gst_bin_add(GST_BIN(m_bin), m_webrtc)) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to create webrtc element");
        // Cleared before fail(), so that releaseBin does not disconnect handlers on an element the
        // bin never took.
        m_webrtc = nullptr;
        return fail();
    }
    // Both branches request a pad from webrtcbin, which must therefore be in the bin already. Both
    // are also required: any pair other than H.264 and Opus fails the build.
    if (!createVideoGraph(videoCodec) || !createAudioGraph(audioCodec)) {
        return fail();
    }
    // Named variables keep the UTF-8 bytes alive until g_object_set has read them; an empty
    // address is passed as null, which leaves that server unset.
    const QByteArray stun = m_param.getStunServerAddress().toUtf8();
    const QByteArray turn = m_param.getTurnServerAddress().toUtf8();
    g_object_set(m_webrtc, "stun-server", stun.isEmpty() ? nullptr : stun.constData(), "turn-server",
                 turn.isEmpty() ? nullptr : turn.constData(), nullptr);
    // Connected before the bin joins the pipeline and changes state, so that the first negotiation
    // request finds its handler.
    g_signal_connect(m_webrtc, "on-ice-candidate", G_CALLBACK(onIceCandidate), this);
    g_signal_connect(m_webrtc, "on-negotiation-needed", G_CALLBACK(onNegotiationNeeded), this);
    if (!gst_bin_add(GST_BIN(m_pipeline), m_bin)) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to add webrtcbin");
        return fail();
    }
    gst_object_unref(m_bin); // the pipeline's now
    // A bin added to a running pipeline does not follow its state by itself; without this the
    // branch would stay stopped.
    if (!gst_element_sync_state_with_parent(m_bin)) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to sync state with parent");
        return fail();
    }
    return true;
}

bool VexaGstWebrtc::createVideoGraph(MEDIA_CODEC codec)
{
    if (codec != MEDIA_CODEC_H264) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "unsupported video codec");
        return false;
    }
    return createBranch("rtph264pay", "video_sink");
}

bool VexaGstWebrtc::createAudioGraph(MEDIA_CODEC codec)
{
    if (codec != MEDIA_CODEC_OPUS) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "unsupported audio codec");
        return false;
    }
    return createBranch("rtpopuspay", "audio_sink");
}

// Builds queue, payloader and webrtcbin pad in that order, then exposes the queue's sink as a
// named ghost pad, the name by which connectGraph later finds it. What was added belongs to the
// bin, so a failure just answers false and createGraph drops the whole bin.
bool VexaGstWebrtc::createBranch(const char* payloaderName, const char* ghostName)
{
    GstElement* queue = gst_element_factory_make("queue", nullptr);
    if (!queue || !gst_bin_add(GST_BIN(m_bin), queue)) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to create queue");
        return false;
    }
    GstElement* payloader = gst_element_factory_make(payloaderName, nullptr);
    if (!payloader || !gst_bin_add(GST_BIN(m_bin), payloader)) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to create rtp pay");
        return false;
    }
    if (!gst_element_link(queue, payloader)) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to link");
        return false;
    }
    const auto src = GstRef<GstPad>::adopt(gst_element_get_static_pad(payloader, "src"));
    if (!src) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to request source pad");
        return false;
    }
    // Dropping this reference at the end of the scope does not release the request pad: webrtcbin
    // keeps it.
    const auto sink = GstRef<GstPad>::adopt(gst_element_request_pad_simple(m_webrtc, "sink_%u"));
    if (!sink) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to request sink pad");
        return false;
    }
    if (gst_pad_link(src.get(), sink.get()) != GST_PAD_LINK_OK) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to link pad");
        return false;
    }
    const auto target = GstRef<GstPad>::adopt(gst_element_get_static_pad(queue, "sink"));
    GstPad* ghost = target ? gst_ghost_pad_new(ghostName, target.get()) : nullptr;
    if (!ghost || !gst_element_add_pad(m_bin, ghost)) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to add sink ghost pad");
        return false;
    }
    return true;
}

// Returns a new reference that the caller must drop, or null without a branch.
GstPad* VexaGstWebrtc::getVideoSinkPad()
{
    return m_bin ? gst_element_get_static_pad(m_bin, "video_sink") : nullptr;
}

GstPad* VexaGstWebrtc::getAudioSinkPad()
{
    return m_bin ? gst_element_get_static_pad(m_bin, "audio_sink") : nullptr;
}

bool VexaGstWebrtc::connectGraph(GstPad* video, GstPad* audio)
{
    // Takes the sink pad's reference.
    auto link = [](GstPad* upstream, GstPad* sinkPad, const char* line) {
        const auto own = GstRef<GstPad>::adopt(sinkPad);
        if (!own) {
            VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to get sink pad");
            return false;
        }
        const bool ok = gst_pad_link(upstream, own.get()) == GST_PAD_LINK_OK;
        if (!ok) {
            VEXA_LOG(kTag, LOG_LEVEL_ERROR, "%s", line);
        }
        return ok;
    };
    if (video && !link(video, getVideoSinkPad(), "failed to link to video stream sink")) {
        return false;
    }
    if (audio && !link(audio, getAudioSinkPad(), "failed to link to audio stream sink")) {
        return false;
    }
    // stop() and padIsLinked() work on these stored pads, so they are recorded once the links
    // hold; the report flag is then rearmed for this connection.
    storeUpstreamPads(video, audio);
    m_stopReported = false;
    return true;
}

void VexaGstWebrtc::onStopGraph()
{
    releaseBin();
}

bool VexaGstWebrtc::padIsLinked()
{
    return (m_videoPad && gst_pad_is_linked(m_videoPad.get())) || (m_audioPad && gst_pad_is_linked(m_audioPad.get()));
}

int VexaGstWebrtc::getWebrtcStatus()
{
    if (m_webrtc) {
        GstWebRTCICEConnectionState state = GST_WEBRTC_ICE_CONNECTION_STATE_NEW;
        g_object_get(m_webrtc, "ice-connection-state", &state, nullptr);
        m_status = static_cast<int>(state);
    }
    return m_status.load();
}

bool VexaGstWebrtc::reconnectGraph(GstPad*, GstPad*)
{
    return false;
}

// Does not wait for the cut. A blocking probe also fires on an idle pad, so stopProbeCb may run
// inside gst_pad_add_probe or later on a streaming thread. With no linked pad, no probe is added
// and webrtcStopped is not emitted.
void VexaGstWebrtc::stop()
{
    for (GstPad* pad : {m_videoPad.get(), m_audioPad.get()}) {
        if (pad && gst_pad_is_linked(pad)) {
            gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_BLOCKING, stopProbeCb, this, nullptr);
        }
    }
}

GstPadProbeReturn VexaGstWebrtc::stopProbeCb(GstPad* pad, GstPadProbeInfo* info, gpointer data)
{
    auto* sender = static_cast<VexaGstWebrtc*>(data);
    // The link state is read after this call. Video and audio may be cut on two threads at once
    // and both may then find no linked pad; the atomic exchange lets just one of them emit.
    padProbeCb(pad, info, sender);
    // The last pad cut off tells the graph, once.
    if (!sender->padIsLinked() && !sender->m_stopReported.exchange(true)) {
        Q_EMIT sender->webrtcStopped(sender->getId());
    }
    return GST_PAD_PROBE_REMOVE;
}

void VexaGstWebrtc::onNegotiationNeeded(GstElement* webrtc, gpointer data)
{
    auto* sender = static_cast<VexaGstWebrtc*>(data);
    // The callback holds the channel, not the sender: the description may be finished after the
    // sender is gone, and the closed channel then publishes nothing.
    std::shared_ptr<PublishChannel> channel = sender->m_channel;
    createDescription(
        webrtc, false, [channel](const QString& text) { return channel->publish(text); }, sender->peerId(), kTag);
}

// Sends each candidate as soon as webrtcbin finds it, with the index of its media line, so the
// offer need not wait for gathering to end.
void VexaGstWebrtc::onIceCandidate(GstElement*, guint mlineIndex, gchar* candidate, gpointer data)
{
    auto* sender = static_cast<VexaGstWebrtc*>(data);
    sender->publish(trickleText(mlineIndex, candidate, sender->peerId()));
}
