// The test's own callee: a plain webrtcbin pipeline that speaks the signalling protocol through
// the broker (JSON written and read with Qt's classes, independently of the engine's), decodes
// what it receives into two appsinks (RGB video, 48 kHz stereo S16 audio) and records every
// message it got. It can also send any text on the caller's topic, to play a stranger.
//
//   webrtcbin ─(H.264)─> rtph264depay ! avdec_h264 ! videoconvert ! RGB ! appsink
//             └(Opus)──> rtpopusdepay ! opusdec ! audioconvert ! audioresample ! S16 ! appsink
#pragma once

#define GST_USE_UNSTABLE_API
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaObject>
#include <QMutex>
#include <QStringList>
#include <QTimer>
#include <atomic>
#include <functional>
#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <gst/sdp/sdp.h>
#include <gst/webrtc/webrtc.h>
#include <utility>
#include <vector>

#include "VexaMqtt.h"

namespace lumi::test {

using SampleCallback = GstFlowReturn (*)(GstAppSink*, gpointer);

// Links a media pad of a receiving webrtcbin to the decoders every callee here uses, each
// ending in an appsink that hands its samples to the callback:
//   H.264: rtph264depay ! avdec_h264 ! videoconvert ! RGB
//   Opus:  rtpopusdepay ! opusdec ! audioconvert ! audioresample ! S16 48 kHz stereo
inline void attachDecoder(GstElement* pipeline, GstPad* pad, SampleCallback onVideo, SampleCallback onAudio, gpointer data)
{
    GstCaps* caps = gst_pad_get_current_caps(pad);
    if (!caps) {
        caps = gst_pad_query_caps(pad, nullptr);
    }
    const GstStructure* s = gst_caps_get_structure(caps, 0);
    const bool video = g_strcmp0(gst_structure_get_string(s, "media"), "video") == 0;
    gst_caps_unref(caps);
    const char* description =
        video ? "rtph264depay ! avdec_h264 ! videoconvert ! video/x-raw,format=RGB ! appsink name=out sync=false"
              : "rtpopusdepay ! opusdec ! audioconvert ! audioresample ! "
                "audio/x-raw,format=S16LE,rate=48000,channels=2 ! appsink name=out sync=false";
    GError* error = nullptr;
    GstElement* bin = gst_parse_bin_from_description(description, TRUE, &error);
    g_clear_error(&error);
    if (!bin) {
        return;
    }
    GstElement* sink = gst_bin_get_by_name(GST_BIN(bin), "out");
    GstAppSinkCallbacks callbacks{};
    callbacks.new_sample = video ? onVideo : onAudio;
    gst_app_sink_set_callbacks(GST_APP_SINK(sink), &callbacks, data, nullptr);
    gst_object_unref(sink);
    gst_bin_add(GST_BIN(pipeline), bin);
    gst_element_sync_state_with_parent(bin);
    GstPad* binPad = gst_element_get_static_pad(bin, "sink");
    gst_pad_link(pad, binPad);
    gst_object_unref(binPad);
}

class WebrtcTestPeer : public QObject {
public:
    // `peerId` is what the peer writes into "peer" (empty: no "peer", the plain protocol); the
    // topics follow the session id.
    WebrtcTestPeer(const QString& uri, const QString& session, const QString& peerId,
                   const VexaMqtt::Credentials& credentials = {"rovik", "rovik", ""})
        : m_session(session), m_peerId(peerId), m_mqtt(this)
    {
        m_pipeline = gst_pipeline_new("test-callee");
        m_webrtc = gst_element_factory_make("webrtcbin", "recv");
        gst_bin_add(GST_BIN(m_pipeline), m_webrtc);
        g_signal_connect(m_webrtc, "pad-added", G_CALLBACK(onPadAdded), this);
        g_signal_connect(m_webrtc, "on-ice-candidate", G_CALLBACK(onIceCandidate), this);
        gst_element_set_state(m_pipeline, GST_STATE_PLAYING);
        m_mqtt.setCredentials(credentials);
        connect(&m_mqtt, &VexaMqtt::connected, this, [this](bool error) {
            if (error) {
                return;
            }
            m_mqtt.subscribe(QStringLiteral("to-callee/%1").arg(m_session));
            probe();
            m_probe.start(2000);
        });
        connect(&m_mqtt, &VexaMqtt::messageArrived, this, &WebrtcTestPeer::onMessage);
        connect(&m_probe, &QTimer::timeout, this, &WebrtcTestPeer::probe);
        m_mqtt.connect(uri, QStringLiteral("test-callee-%1").arg(m_session));
    }
    ~WebrtcTestPeer() override
    {
        m_probe.stop();
        m_mqtt.disconnect();
        gst_element_set_state(m_pipeline, GST_STATE_NULL);
        gst_object_unref(m_pipeline);
        if (m_lastVideo) {
            gst_sample_unref(m_lastVideo);
        }
    }

    // Every message text received, in order.
    QStringList received()
    {
        QMutexLocker lock(&m_lock);
        return m_received;
    }
    QStringList requestsReceived()
    {
        QStringList requests;
        for (const QString& text : received()) {
            requests << QJsonDocument::fromJson(text.toUtf8()).object().value(QStringLiteral("request")).toString();
        }
        return requests;
    }
    // Sends a text to the caller as this peer would.
    bool send(const QString& text) { return m_mqtt.publish(QStringLiteral("from-callee/%1").arg(m_session), text); }
    // Stops answering "ready" with "start" (the stranger test sends its own).
    void setAutoStart(bool on) { m_autoStart = on; }
    // Stops answering offers (a peer that never answers).
    void setAnswering(bool on) { m_answering = on; }

    int videoFrames() const { return m_videoFrames.load(); }
    qint64 audioSamples() const { return m_audioSamples.load(); }
    // The last RGB frame (width x height x 3 bytes), empty before one came. The frames are kept
    // as they come and unpacked only here, when a check asks for one.
    QByteArray lastFrame(int& width, int& height)
    {
        GstSample* sample = nullptr;
        {
            QMutexLocker lock(&m_lock);
            sample = m_lastVideo ? gst_sample_ref(m_lastVideo) : nullptr;
        }
        width = 0;
        height = 0;
        if (!sample) {
            return {};
        }
        const GstStructure* s = gst_caps_get_structure(gst_sample_get_caps(sample), 0);
        gst_structure_get_int(s, "width", &width);
        gst_structure_get_int(s, "height", &height);
        QByteArray frame;
        GstMapInfo map;
        GstBuffer* buffer = gst_sample_get_buffer(sample);
        if (gst_buffer_map(buffer, &map, GST_MAP_READ)) {
            // RGB rows are padded to 4 bytes.
            const int stride = (width * 3 + 3) & ~3;
            frame.reserve(width * height * 3);
            if (height > 0 && map.size >= static_cast<gsize>(stride * (height - 1) + width * 3)) {
                for (int y = 0; y < height; ++y) {
                    frame.append(reinterpret_cast<const char*>(map.data) + y * stride, width * 3);
                }
            }
            gst_buffer_unmap(buffer, &map);
        }
        gst_sample_unref(sample);
        return frame;
    }
    // Interleaved stereo samples received so far (the first channel only), at most the last
    // `count`.
    std::vector<qint16> lastSamples(size_t count)
    {
        QMutexLocker lock(&m_lock);
        const size_t n = std::min(count, m_samples.size());
        return std::vector<qint16>(m_samples.end() - static_cast<long>(n), m_samples.end());
    }
    GstElement* webrtc() const { return m_webrtc; }
    // Hands each media pad of the callee's webrtcbin to `handler` instead of the built-in
    // decoders (a benchmark attaches its own receiving chain). Set it before the call starts.
    void setMediaHandler(std::function<void(GstElement* pipeline, GstPad* pad)> handler)
    {
        m_mediaHandler = std::move(handler);
    }

private:
    static QString compact(const QJsonObject& object)
    {
        return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
    }
    QString signedText(QJsonObject object) const
    {
        if (!m_peerId.isEmpty()) {
            object.insert(QStringLiteral("peer"), m_peerId);
        }
        return compact(object);
    }
    void probe()
    {
        send(signedText({{QStringLiteral("request"), QStringLiteral("areyouready")}}));
    }

    void onMessage(const QString& text)
    {
        {
            QMutexLocker lock(&m_lock);
            m_received << text;
        }
        const QJsonObject message = QJsonDocument::fromJson(text.toUtf8()).object();
        const QString request = message.value(QStringLiteral("request")).toString();
        if (request == QLatin1String("ready")) {
            m_probe.stop();
            if (m_autoStart) {
                send(signedText({{QStringLiteral("request"), QStringLiteral("start")}}));
            }
        } else if (request == QLatin1String("offer") && m_answering) {
            const QByteArray sdpText = message.value(QStringLiteral("sdp")).toString().toUtf8();
            GstSDPMessage* sdp = nullptr;
            gst_sdp_message_new(&sdp);
            gst_sdp_message_parse_buffer(reinterpret_cast<const guint8*>(sdpText.constData()), sdpText.size(), sdp);
            GstWebRTCSessionDescription* offer = gst_webrtc_session_description_new(GST_WEBRTC_SDP_TYPE_OFFER, sdp);
            g_signal_emit_by_name(m_webrtc, "set-remote-description", offer, nullptr);
            gst_webrtc_session_description_free(offer);
            GstPromise* promise = gst_promise_new_with_change_func(onAnswer, this, nullptr);
            g_signal_emit_by_name(m_webrtc, "create-answer", nullptr, promise);
        } else if (request == QLatin1String("trickle")) {
            const QByteArray candidate = message.value(QStringLiteral("candidate")).toString().toUtf8();
            g_signal_emit_by_name(m_webrtc, "add-ice-candidate",
                                  static_cast<guint>(message.value(QStringLiteral("mlineindex")).toInt()),
                                  candidate.constData());
        }
    }

    static void onAnswer(GstPromise* promise, gpointer data)
    {
        auto* self = static_cast<WebrtcTestPeer*>(data);
        GstWebRTCSessionDescription* answer = nullptr;
        if (gst_promise_wait(promise) == GST_PROMISE_RESULT_REPLIED) {
            gst_structure_get(gst_promise_get_reply(promise), "answer", GST_TYPE_WEBRTC_SESSION_DESCRIPTION, &answer,
                              nullptr);
        }
        gst_promise_unref(promise);
        if (!answer) {
            return;
        }
        g_signal_emit_by_name(self->m_webrtc, "set-local-description", answer, nullptr);
        gchar* sdp = gst_sdp_message_as_text(answer->sdp);
        self->send(self->signedText({{QStringLiteral("request"), QStringLiteral("answer")},
                                     {QStringLiteral("type"), 3},
                                     {QStringLiteral("sdp"), QString::fromUtf8(sdp)}}));
        g_free(sdp);
        gst_webrtc_session_description_free(answer);
    }

    static void onIceCandidate(GstElement*, guint mline, gchar* candidate, gpointer data)
    {
        auto* self = static_cast<WebrtcTestPeer*>(data);
        self->send(self->signedText({{QStringLiteral("request"), QStringLiteral("trickle")},
                                     {QStringLiteral("mlineindex"), static_cast<int>(mline)},
                                     {QStringLiteral("candidate"), QString::fromUtf8(candidate)}}));
    }

    static void onPadAdded(GstElement*, GstPad* pad, gpointer data)
    {
        auto* self = static_cast<WebrtcTestPeer*>(data);
        if (GST_PAD_DIRECTION(pad) != GST_PAD_SRC) {
            return;
        }
        if (self->m_mediaHandler) {
            self->m_mediaHandler(self->m_pipeline, pad);
            return;
        }
        attachDecoder(self->m_pipeline, pad, onVideoSample, onAudioSample, self);
    }

    static GstFlowReturn onVideoSample(GstAppSink* sink, gpointer data)
    {
        auto* self = static_cast<WebrtcTestPeer*>(data);
        GstSample* sample = gst_app_sink_pull_sample(sink);
        {
            QMutexLocker lock(&self->m_lock);
            std::swap(self->m_lastVideo, sample);
        }
        if (sample) {
            gst_sample_unref(sample);
        }
        ++self->m_videoFrames;
        return GST_FLOW_OK;
    }

    static GstFlowReturn onAudioSample(GstAppSink* sink, gpointer data)
    {
        auto* self = static_cast<WebrtcTestPeer*>(data);
        GstSample* sample = gst_app_sink_pull_sample(sink);
        GstMapInfo map;
        GstBuffer* buffer = gst_sample_get_buffer(sample);
        if (gst_buffer_map(buffer, &map, GST_MAP_READ)) {
            const auto* samples = reinterpret_cast<const qint16*>(map.data);
            const size_t frames = map.size / 4;
            QMutexLocker lock(&self->m_lock);
            for (size_t i = 0; i < frames; ++i) {
                self->m_samples.push_back(samples[2 * i]);
            }
            if (self->m_samples.size() > 96000) {
                self->m_samples.erase(self->m_samples.begin(), self->m_samples.end() - 48000);
            }
            self->m_audioSamples += static_cast<qint64>(frames);
            gst_buffer_unmap(buffer, &map);
        }
        gst_sample_unref(sample);
        return GST_FLOW_OK;
    }

    QString m_session;
    QString m_peerId;
    VexaMqtt m_mqtt;
    QTimer m_probe;
    bool m_autoStart = true;
    bool m_answering = true;
    std::function<void(GstElement*, GstPad*)> m_mediaHandler;
    GstElement* m_pipeline = nullptr;
    GstElement* m_webrtc = nullptr;
    QMutex m_lock;
    QStringList m_received;
    GstSample* m_lastVideo = nullptr; // the newest decoded frame (RGB)
    std::vector<qint16> m_samples;
    std::atomic<int> m_videoFrames{0};
    std::atomic<qint64> m_audioSamples{0};
};

} // namespace lumi::test
