// The WebRTC sender: an output (sink type 4) that sends one encoder's H.264 video and Opus audio
// to one remote peer. It plays the caller of the signalling protocol: it connects to the broker
// as soon as the graph starts it, answers the callee's probes, and only when the callee asks to
// "start" does it ask the graph (connectSource) to build the encoder and its media branch:
//
//   encoder video tee pad -> "video_sink" queue -> rtph264pay -+
//                                                              +-> webrtcbin (sink_%u pads)
//   encoder audio tee pad -> "audio_sink" queue -> rtpopuspay -+
//
// Only the configured peer may start it, answer it or hand it candidates: a message whose
// "peer" is another id is ignored with a WARNING line.
#pragma once

#include <QString>
#include <atomic>
#include <memory>

#include "VexaGstOutputParam.h"
#include "VexaGstSink.h"

class VexaMqtt;
namespace Medora {
namespace Webrtc {
class PublishChannel;
}
} // namespace Medora

class MEDIAFORGE_EXPORT VexaGstWebrtc : public VexaGstSink {
    Q_OBJECT
public:
    // How long the peer has to answer the offer of a started call before its media are given
    // back (mediaTimedOut).
    static constexpr int kAnswerTimeoutMs = 15000;

    VexaGstWebrtc(int id, GstElement* pipeline, SinkCallbackData* callbackData, VexaGstWebrtcParam& param);
    ~VexaGstWebrtc() override;

    void stop() override;
    bool createGraph(MEDIA_CODEC videoCodec, MEDIA_CODEC audioCodec, InputFormat* format) override;
    void onStopGraph() override;
    bool connectGraph(GstPad* video, GstPad* audio) override;
    GstPad* getVideoSinkPad() override;
    GstPad* getAudioSinkPad() override;
    virtual bool createGraph(MEDIA_CODEC videoCodec, MEDIA_CODEC audioCodec);

    void connectMqttBroker();
    bool padIsLinked();
    // The last ICE connection state read (0 new ... 6 closed), or 7 after a failed broker
    // connection while no media branch exists.
    int getWebrtcStatus();
    // Never rebuilt after a failed link: false.
    bool reconnectGraph(GstPad* video, GstPad* audio);
    const VexaGstWebrtcParam& getParam() const { return m_param; }
    // The upstream pads the media branch was linked to (borrowed), null before.
    GstPad* getUpstreamVideoPad() const { return m_videoPad.get(); }
    GstPad* getUpstreamAudioPad() const { return m_audioPad.get(); }
    GstElement* getWebrtcElement() const { return m_webrtc; }
    // "caller_<uuid>" unless the parameters name this end otherwise; the id of the accepted peer.
    QString peerId() const;
    QString expectedPeerId() const;

Q_SIGNALS:
    void connectSource(VexaGstWebrtcParam& param);
    void webrtcStopped(int sinkId);
    // The started call got no answer in time: the graph takes its media back.
    void mediaTimedOut(int sinkId);

public Q_SLOTS:
    void onConnected(bool error);
    void onMessageArrived(QString message);

private:
    bool createVideoGraph(MEDIA_CODEC codec);
    bool createAudioGraph(MEDIA_CODEC codec);
    bool createBranch(const char* payloader, const char* ghostName);
    bool publish(const QString& text);
    void releaseBin();
    static void onNegotiationNeeded(GstElement* webrtc, gpointer sender);
    static void onIceCandidate(GstElement* webrtc, guint mlineIndex, gchar* candidate, gpointer sender);
    static GstPadProbeReturn stopProbeCb(GstPad* pad, GstPadProbeInfo* info, gpointer sender);

    GstElement* m_webrtc = nullptr;
    std::atomic<int> m_status{0};
    VexaMqtt* m_mqtt = nullptr;
    VexaGstWebrtcParam m_param;
    std::shared_ptr<Medora::Webrtc::PublishChannel> m_channel;
    std::atomic<bool> m_stopReported{false};
    class QTimer* m_answerTimer = nullptr;
};
