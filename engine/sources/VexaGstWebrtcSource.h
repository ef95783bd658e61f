// The WebRTC receiver: a source (SOURCE_TYPE 64) that receives H.264 video and Opus audio from
// one remote peer and offers them to the graph like a network stream. It plays the callee of
// the signalling protocol: once its branch is built it connects to the broker, probes for the
// caller every 2000 ms ("areyouready"), asks it to "start" when it is ready and answers its
// offer. What arrives is decoded in the graph's pipeline and handed over through appsink and
// appsrc, so the graph sees a live source whose caps are known once decoding has started:
//
//   webrtcbin ─(H.264)─> rtph264depay ─> avdec_h264 ─> appsink ~> appsrc ─> [graph's branch to the video mixer]
//             └(Opus)──> rtpopusdepay ─> opusdec ───> appsink ~> appsrc ─> delay ─> volume ─> level_<id>
//                                                                     ─> tee ─> monitor / [graph's audio mixer]
//
// Only the configured peer is listened to: "ready", "offer" and candidates from another id are
// ignored with a WARNING line. Once a call has been negotiated, a new broker connection does
// not start another negotiation (the running call goes on peer to peer).
#pragma once

#include <QPointer>
#include <atomic>
#include <memory>
#include <mutex>

#include "UriMediaSource.h"
#include "VexaGstOutputParam.h"

class QTimer;
class VexaMqtt;
namespace Medora {
namespace Webrtc {
class PublishChannel;
}
} // namespace Medora

class MEDIAFORGE_EXPORT VexaGstWebrtcSource : public UriMediaSource {
    Q_OBJECT
public:
    static constexpr int kProbeIntervalMs = 2000;

    VexaGstWebrtcSource(int id, VexaGstWebrtcParam& param);
    ~VexaGstWebrtcSource() override;

    bool removeGraph(GstElement* pipeline) override;
    void stopDecoding() override;
    void connectMqttBroker();
    // "callee_<uuid>" unless the parameters name this end otherwise; the id of the accepted peer.
    QString peerId() const;
    QString expectedPeerId() const;
    GstElement* getWebrtcElement() const { return m_webrtc; }
    // Whether a probe timer runs (one at most).
    bool isProbing() const;

public Q_SLOTS:
    void onCheck();
    void onConnected(bool error);
    void onMessageArrived(QString message);

protected:
    bool onCreateGraph(GstElement** last) override;

private:
    struct Branch {
        GstElement* depay = nullptr;
        GstElement* decoder = nullptr;
        GstElement* sink = nullptr;
        bool built = false;
    };
    bool createBranch(Branch& branch, const char* depay, const char* decoder, VEXA_MEDIA_TYPE type);
    void removeBranch(Branch& branch);
    bool publish(const QString& text);
    static void onPadAdded(GstElement* webrtc, GstPad* pad, gpointer source);
    static void onIceCandidate(GstElement* webrtc, guint mlineIndex, gchar* candidate, gpointer source);
    static GstFlowReturn onVideoSample(GstElement* sink, gpointer source);
    static GstFlowReturn onAudioSample(GstElement* sink, gpointer source);
    void onSample(GstElement* sink, VEXA_MEDIA_TYPE type);

    VexaGstWebrtcParam m_param;
    VexaMqtt* m_mqtt = nullptr;
    std::shared_ptr<Medora::Webrtc::PublishChannel> m_channel;
    QTimer* m_probeTimer = nullptr;
    GstElement* m_webrtc = nullptr;
    Branch m_video;
    Branch m_audio;
    // Serialises the streaming threads' branch building and frame hand-over with the removal.
    std::mutex m_branchLock;
    std::atomic<bool> m_stopped{false};
    std::atomic<bool> m_negotiated{false};
};
