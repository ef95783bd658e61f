/*
 * Builds the receiving half of a WebRTC call inside the graph's pipeline and drives its
 * signalling. Creating the graph adds just the webrtc element and connects to the broker; a
 * decoding branch follows when that element shows a pad, and the appsrc side when the first
 * decoded sample arrives. Signalling goes in a fixed order: connect, subscribe, probe until the
 * peer is ready, ask it to start, answer its offer. Pads and samples come on GStreamer's threads
 * and removal on a worker, so m_stopped lets late callbacks end early and m_branchLock keeps
 * hand-over apart from the base class's removal.
 */
#include "VexaGstWebrtcSource.h"

#define GST_USE_UNSTABLE_API
#include <QTimer>
#include <gst/webrtc/webrtc.h>

#include "GraphHelper.h"
#include "GstRef.h"
#include "VexaGstLog.h"
#include "VexaGstWebrtcSignal.h"
#include "VexaMqtt.h"

using namespace Medora::Webrtc;

namespace {
const char* kTag = "WebrtcSource";

// Shuts one element down and returns nullptr, so a caller clears its pointer in the same
// statement. A null element is accepted, which lets half-built branches go through here too.
GstElement* takeOutOfPipeline(GstElement* pipeline, GstElement* element)
{
    if (element) {
        // The locked state keeps a state change of the whole pipeline from starting the element
        // again between here and its removal.
        gst_element_set_locked_state(element, TRUE);
        // NULL must come before the removal: the bin may hold the last reference, and GStreamer
        // requires an element to be in NULL when it is disposed of. The call also waits for
        // streaming threads inside the element's pads.
        gst_element_set_state(element, GST_STATE_NULL);
        if (pipeline) {
            gst_bin_remove(GST_BIN(pipeline), element);
        }
    }
    return nullptr;
}
} // namespace

// The parameters are copied into the source, so later changes to the caller's object are not seen
// here.
VexaGstWebrtcSource::VexaGstWebrtcSource(int id, VexaGstWebrtcParam& param)
    : UriMediaSource(id, SOURCE_TYPE_WEBRTC), m_param(param), m_channel(std::make_shared<PublishChannel>())
{
}

VexaGstWebrtcSource::~VexaGstWebrtcSource()
{
    // The channel is handed the client's pointer and can outlive this source through the reply
    // callback of an offer, so it is closed before the client is deleted.
    m_channel->close();
    delete m_probeTimer;
    delete m_mqtt;
}

QString VexaGstWebrtcSource::peerId() const
{
    return m_param.getPeerId().isEmpty() ? QStringLiteral("callee_%1").arg(m_param.getUuid()) : m_param.getPeerId();
}

QString VexaGstWebrtcSource::expectedPeerId() const
{
    return m_param.getExpectedPeerId().isEmpty() ? QStringLiteral("caller_%1").arg(m_param.getUuid())
                                                 : m_param.getExpectedPeerId();
}

bool VexaGstWebrtcSource::isProbing() const
{
    // Both tests are needed: "ready" clears the pointer, while removeGraph() stops the timer and
    // leaves it in place.
    return m_probeTimer && m_probeTimer->isActive();
}

// --- Building -------------------------------------------------------------------------------------

bool VexaGstWebrtcSource::onCreateGraph(GstElement** last)
{
    // There is no element to link to yet, since the media pads appear after negotiation.
    if (last) {
        *last = nullptr;
    }
    m_stopped = false;
    m_negotiated = false;
    m_webrtc = GraphHelper::addElementToPipeline(m_pipeline, "webrtcbin", nullptr);
    if (!m_webrtc) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to create webrtc element");
        return false;
    }
    const QByteArray stun = m_param.getStunServerAddress().toUtf8();
    const QByteArray turn = m_param.getTurnServerAddress().toUtf8();
    // An empty address is passed as NULL, meaning no such server. A NULL value does not end the
    // property list; a NULL in the place of a property name does.
    g_object_set(m_webrtc, "stun-server", stun.isEmpty() ? nullptr : stun.constData(), "turn-server",
                 turn.isEmpty() ? nullptr : turn.constData(), nullptr);
    // The handlers are connected before the element starts, so no early pad or candidate is
    // missed.
    g_signal_connect(m_webrtc, "pad-added", G_CALLBACK(onPadAdded), this);
    g_signal_connect(m_webrtc, "on-ice-candidate", G_CALLBACK(onIceCandidate), this);
    if (!gst_element_sync_state_with_parent(m_webrtc)) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to sync state with parent");
        // With the pointer cleared, a failed start leaves nothing for an offer or a later removal
        // to work on.
        m_webrtc = takeOutOfPipeline(m_pipeline, m_webrtc);
        return false;
    }
    // The broker comes last: an offer can arrive once it is connected, and it needs m_webrtc.
    connectMqttBroker();
    return true;
}

// Builds depay, decoder and appsink and starts them. On failure it returns at once with `built`
// still false and leaves the elements made so far in the branch; onPadAdded() then clears them
// with removeBranch(). The caller holds m_branchLock.
bool VexaGstWebrtcSource::createBranch(Branch& branch, const char* depayName, const char* decoderName,
                                       VEXA_MEDIA_TYPE type)
{
    branch.depay = GraphHelper::addElementToPipeline(m_pipeline, depayName, nullptr);
    if (!branch.depay) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to create depay element");
        return false;
    }
    branch.decoder = GraphHelper::addElementToPipeline(m_pipeline, decoderName, nullptr);
    if (!branch.decoder) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to create decode element");
        return false;
    }
    branch.sink = GraphHelper::addElementToPipeline(m_pipeline, "appsink", nullptr);
    if (!branch.sink) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to create appsink element");
        return false;
    }
    // "sync" releases samples at the pace of the clock. "async" off lets the sink change state
    // without waiting for a first buffer, so adding it to a running pipeline does not hold up the
    // pipeline's state.
    g_object_set(branch.sink, "sync", TRUE, "emit-signals", TRUE, "async", FALSE, nullptr);
    g_signal_connect(branch.sink, "new-sample",
                     G_CALLBACK(type == VEXA_MEDIA_TYPE_VIDEO ? onVideoSample : onAudioSample), this);
    if (!gst_element_link_many(branch.depay, branch.decoder, branch.sink, nullptr)) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to link element");
        return false;
    }
    // Started from the sink upwards, so that no element can push into a neighbour that is not
    // running yet.
    for (GstElement* element : {branch.sink, branch.decoder, branch.depay}) {
        if (!gst_element_sync_state_with_parent(element)) {
            VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to sync state with parent");
            return false;
        }
    }
    branch.built = true;
    return true;
}

void VexaGstWebrtcSource::removeBranch(Branch& branch)
{
    // No new sample callback may begin with this source as its data once the branch is being taken
    // down.
    if (branch.sink) {
        g_signal_handlers_disconnect_by_data(branch.sink, this);
    }
    for (GstElement** element : {&branch.depay, &branch.decoder, &branch.sink}) {
        *element = takeOutOfPipeline(m_pipeline, *element);
    }
    branch.built = false;
}

// Picks the branch from the pad's caps, builds it and links the pad. An unsupported codec or an
// unknown media type is logged and the pad stays unlinked.
void VexaGstWebrtcSource::onPadAdded(GstElement*, GstPad* pad, gpointer data)
{
    auto* self = static_cast<VexaGstWebrtcSource*>(data);
    if (GST_PAD_DIRECTION(pad) != GST_PAD_SRC || self->m_stopped) {
        return;
    }
    // A pad without negotiated caps gives NULL here; the query then tells what it could carry.
    GstCaps* caps = gst_pad_get_current_caps(pad);
    if (!caps) {
        caps = gst_pad_query_caps(pad, nullptr);
    }
    // Empty caps have no structure 0 to read. Without a structure both texts stay empty and the
    // pad ends as an unknown media type.
    const GstStructure* structure = caps && gst_caps_get_size(caps) > 0 ? gst_caps_get_structure(caps, 0) : nullptr;
    // The strings belong to the caps; QByteArray copies them, so the caps can be released before
    // the comparison.
    const QByteArray media = structure ? gst_structure_get_string(structure, "media") : nullptr;
    const QByteArray codec = structure ? gst_structure_get_string(structure, "encoding-name") : nullptr;
    if (caps) {
        gst_caps_unref(caps);
    }
    std::lock_guard<std::mutex> lock(self->m_branchLock);
    Branch* branch = nullptr;
    if (media == "video") {
        // The comparison ignores case: "h264" becomes "H264" and is accepted.
        if (codec.toUpper() != "H264") {
            VEXA_LOG(kTag, LOG_LEVEL_ERROR, "unsupport video codec");
            VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to create video graph");
            return;
        }
        branch = &self->m_video;
        // Two cases meet here. If a branch is already built, createBranch() is not called and the
        // running branch stays as it is, so a second video pad is ignored. If building fails,
        // `built` is still false and the partial branch is removed.
        if (branch->built || !self->createBranch(*branch, "rtph264depay", "avdec_h264", VEXA_MEDIA_TYPE_VIDEO)) {
            if (!branch->built) {
                VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to create video graph");
                self->removeBranch(*branch);
            }
            return;
        }
    } else if (media == "audio") {
        if (codec.toUpper() != "OPUS") {
            VEXA_LOG(kTag, LOG_LEVEL_ERROR, "unsupport audio codec");
            VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to create audio graph");
            return;
        }
        branch = &self->m_audio;
        if (branch->built || !self->createBranch(*branch, "rtpopusdepay", "opusdec", VEXA_MEDIA_TYPE_AUDIO)) {
            if (!branch->built) {
                VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to create audio graph");
                self->removeBranch(*branch);
            }
            return;
        }
    } else {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "unknow media type");
        return;
    }
    // The pad is linked last, so the first packet meets elements that have already been started.
    const auto sink = GstRef<GstPad>::adopt(gst_element_get_static_pad(branch->depay, "sink"));
    const bool linked = sink && gst_pad_link(pad, sink.get()) == GST_PAD_LINK_OK;
    if (!linked) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to link pad to sink");
    }
}

// --- Frames ---------------------------------------------------------------------------------------

GstFlowReturn VexaGstWebrtcSource::onVideoSample(GstElement* sink, gpointer data)
{
    static_cast<VexaGstWebrtcSource*>(data)->onSample(sink, VEXA_MEDIA_TYPE_VIDEO);
    // OK is returned even when the sample was dropped, because an error would stop the stream.
    return GST_FLOW_OK;
}

GstFlowReturn VexaGstWebrtcSource::onAudioSample(GstElement* sink, gpointer data)
{
    static_cast<VexaGstWebrtcSource*>(data)->onSample(sink, VEXA_MEDIA_TYPE_AUDIO);
    return GST_FLOW_OK;
}

void VexaGstWebrtcSource::onSample(GstElement* sink, VEXA_MEDIA_TYPE type)
{
    GstSample* sample = nullptr;
    // The sample now belongs to this method. NULL comes when the sink has stopped or reached the
    // end of the stream.
    g_signal_emit_by_name(sink, "pull-sample", &sample);
    if (!sample) {
        return;
    }
    // Taken after the pull, then m_stopped is read under it: a removal may have begun while this
    // thread was waiting.
    std::lock_guard<std::mutex> lock(m_branchLock);
    GstCaps* caps = gst_sample_get_caps(sample);
    GstBuffer* buffer = gst_sample_get_buffer(sample);
    if (!m_stopped && caps && buffer) {
        GstElement* appsrc = type == VEXA_MEDIA_TYPE_VIDEO ? m_videoAppSrc : m_audioAppSrc;
        if (!appsrc) {
            // The first decoded frame tells what the stream is: its branch joins the graph now.
            if (type == VEXA_MEDIA_TYPE_VIDEO) {
                const GstStructure* s = gst_caps_get_structure(caps, 0);
                int width = 0;
                int height = 0;
                // These values stay when the caps lack a field: no framerate gives 0/1, never a
                // zero denominator by default.
                int rateN = 0;
                int rateD = 1;
                gst_structure_get_int(s, "width", &width);
                gst_structure_get_int(s, "height", &height);
                gst_structure_get_fraction(s, "framerate", &rateN, &rateD);
                setSourceInfoLocked(QSize(width, height), rateN, rateD, GraphHelper::getPadVideoFormat(caps));
                onNewVideoType(caps, true);
            } else {
                onNewAudioType(caps, true);
            }
        } else {
            GraphHelper::followAppsrcCaps(appsrc, caps);
        }
        // Frames before the graph asked for data are dropped (a stalled graph piles up nothing).
        pushFrame(type, buffer);
    }
    // Caps and buffer are borrowed from the sample, so it is released after their last use.
    gst_sample_unref(sample);
}

// --- Signalling ------------------------------------------------------------------------------------

void VexaGstWebrtcSource::connectMqttBroker()
{
    // The client is made and wired once; a further call reuses it, otherwise each report would run
    // the slots twice.
    if (!m_mqtt) {
        m_mqtt = new VexaMqtt(this);
        connect(m_mqtt, &VexaMqtt::connected, this, &VexaGstWebrtcSource::onConnected);
        connect(m_mqtt, &VexaMqtt::messageArrived, this, &VexaGstWebrtcSource::onMessageArrived);
    }
    // Set before connecting, because the connection attempt reads them.
    m_mqtt->setCredentials({m_param.getBrokerUserName(), m_param.getBrokerPassword(), m_param.getBrokerCaFile()});
    m_mqtt->connect(m_param.getBrokerAddress(), QStringLiteral("callee_%1").arg(m_param.getUuid()));
}

bool VexaGstWebrtcSource::publish(const QString& text)
{
    return m_channel->publish(text);
}

void VexaGstWebrtcSource::onConnected(bool error)
{
    if (error) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to MQTT connect to broker");
        return;
    }
    if (m_stopped) {
        return;
    }
    // With uuid "7" this end publishes on "from-callee/7" and listens on "to-callee/7". Both are
    // set up before the probe, whose answer could otherwise be missed.
    m_channel->set(m_mqtt, QStringLiteral("from-callee/%1").arg(m_param.getUuid()));
    // Every connection is a clean session, so the broker has forgotten the topic. Subscribing
    // comes before the m_negotiated test so that a running call still receives candidates after a
    // reconnection.
    m_mqtt->subscribe(QStringLiteral("to-callee/%1").arg(m_param.getUuid()));
    if (m_negotiated) {
        return; // the call runs: a new probe would only make the caller start it again
    }
    // The first probe goes out at once and the timer adds one at 2000 ms, 4000 ms and so on until
    // "ready" arrives.
    onCheck();
    // Exactly one probe timer runs, whatever happened to the connection before.
    delete m_probeTimer;
    m_probeTimer = new QTimer(this);
    connect(m_probeTimer, &QTimer::timeout, this, &VexaGstWebrtcSource::onCheck);
    m_probeTimer->start(kProbeIntervalMs);
}

void VexaGstWebrtcSource::onCheck()
{
    SignalMessage probe;
    probe.request = QStringLiteral("areyouready");
    probe.peer = peerId();
    publish(buildMessage(probe));
}

void VexaGstWebrtcSource::onMessageArrived(QString text)
{
    if (m_stopped) {
        return;
    }
    SignalMessage message;
    if (!readMessage(text, message, kTag)) {
        return;
    }
    // Other requests are dropped before the peer check, so they cause no warning about the sender.
    const bool handled = message.request == QLatin1String("ready") || message.request == QLatin1String("offer") ||
                         message.request == QLatin1String("trickle");
    if (!handled) {
        return;
    }
    if (!fromExpectedPeer(message, expectedPeerId(), kTag)) {
        return;
    }
    if (message.request == QLatin1String("ready")) {
        if (m_probeTimer) {
            // Clearing the pointer makes a repeated "ready" skip this block; it still sends
            // "start" again.
            m_probeTimer->stop();
            m_probeTimer->deleteLater();
            m_probeTimer = nullptr;
        }
        SignalMessage start;
        start.request = QStringLiteral("start");
        start.peer = peerId();
        publish(buildMessage(start));
    } else if (!m_webrtc) {
        return;
    } else if (message.request == QLatin1String("offer")) {
        if (setRemoteDescription(m_webrtc, message, kTag)) {
            // Set just for an accepted offer. After a rejected one the next broker connection
            // probes again.
            m_negotiated = true;
            // The callback holds the channel and not the source, so it does not depend on the
            // source being alive.
            std::shared_ptr<PublishChannel> channel = m_channel;
            createDescription(
                m_webrtc, true, [channel](const QString& reply) { return channel->publish(reply); }, peerId(), kTag);
        }
    } else {
        addIceCandidate(m_webrtc, message, kTag);
    }
}

void VexaGstWebrtcSource::onIceCandidate(GstElement*, guint mlineIndex, gchar* candidate, gpointer data)
{
    auto* self = static_cast<VexaGstWebrtcSource*>(data);
    // Each candidate is sent as soon as it is found, without waiting for the rest.
    self->publish(trickleText(mlineIndex, candidate, self->peerId()));
}

// --- Removal ---------------------------------------------------------------------------------------

void VexaGstWebrtcSource::stopDecoding()
{
    // Nothing more goes into the appsrcs: the graph is about to unlink them.
    m_stopped = true;
}

// Takes down signalling first, then the receiving elements, then the base class's part. It sets
// m_stopped itself and so does not rely on an earlier stopDecoding().
bool VexaGstWebrtcSource::removeGraph(GstElement* pipeline)
{
    m_stopped = true;
    m_channel->close();
    // The removal runs on a worker: the timer stops on its own thread (it publishes nothing
    // meanwhile, the channel is closed).
    QMetaObject::invokeMethod(
        this,
        [this]() {
            if (m_probeTimer) {
                m_probeTimer->stop();
            }
        },
        Qt::QueuedConnection);
    if (m_mqtt) {
        // This destroys the library client and ends its retries; the VexaMqtt object stays for a
        // later connection.
        m_mqtt->disconnect();
    }
    // A null pipeline keeps the one the elements were added to.
    if (pipeline) {
        m_pipeline = pipeline;
    }
    // The receiving side stops first (its streaming threads end with it), then the hand-over.
    if (m_webrtc) {
        g_signal_handlers_disconnect_by_data(m_webrtc, this);
        m_webrtc = takeOutOfPipeline(m_pipeline, m_webrtc);
    }
    // Without the lock: a frame hand-over waiting for it must be able to end (it finds the
    // source stopped), or taking its thread's elements down would wait for ever.
    removeBranch(m_video);
    removeBranch(m_audio);
    // A hand-over that was under way has finished once the lock is free.
    std::lock_guard<std::mutex> lock(m_branchLock);
    // A failure here concerns the base class's part; the webrtc element and both branches are
    // already gone.
    if (!UriMediaSource::removeGraph(pipeline)) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to remove elements from the graph");
        return false;
    }
    return true;
}
