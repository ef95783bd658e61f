// A publishing output: the encoded video and audio of one encoder sent to a network endpoint
// over RTMP, FTL, RTP (over UDP or pushed over HTTP) or SRT. RTSP outputs are a subclass.
//
//   video tee pad ─> "video_sink" queue ─> (h264parse | h265parse) ─┐
//                                                                    ├─> first element ─> ... ─> end element
//   audio tee pad ─> "audio_sink" queue ─> (aacparse) ──────────────┘
//
//   RTMP     flvmux ! vexartmpsink              FTL  ftlsink ! fakesink
//   RTP/UDP  payloader ! udpsink                SRT  vexatsmux ! srtserversink
//   RTP/HTTP payloader ! rtpstreampay ! vexacurlhttpsink
//
// The input queues drop their oldest data when the network falls behind, so that a slow or
// stalled endpoint never holds up the encoder and the graph's other outputs.
#pragma once

#include <QMutex>
#include <atomic>
#include <memory>

#include "VexaGstOutputParam.h"
#include "VexaGstSink.h"

class MEDIAFORGE_EXPORT VexaGstStreamSink : public VexaGstSink {
    Q_OBJECT
public:
    VexaGstStreamSink(int id, GstElement* pipeline, VexaGstStreamParam* param, SinkCallbackData* callbackData,
                      int backupSinkId);
    ~VexaGstStreamSink() override;

    bool createGraph(MEDIA_CODEC videoCodec, MEDIA_CODEC audioCodec, InputFormat* format) override;
    // Builds the bin; `sync` is the "sync" of the UDP or HTTP element.
    virtual bool createGraph(MEDIA_CODEC videoCodec, MEDIA_CODEC audioCodec, bool sync);
    bool connectGraph(GstPad* video, GstPad* audio) override;
    void stop() override;

    // FTL: the element's status; RTMP: 3 publishing, 6 congested, 5 failed; -1 otherwise.
    int getStreamingStatus();
    // kbit/s (1024 bits) sent since the previous call (RTP over UDP), or the element's rate.
    double getStreamingUploadBitrate();
    int getBackupSinkId() const { return m_backupSinkId; }
    bool needParse(MEDIA_CODEC codec) const;
    STREAM_TYPE getStreamType() const;
    // Whether the endpoint failed for good (nothing more is sent, no end of stream can reach
    // it): the graph then removes the output without waiting for one.
    virtual bool hasFailed();
    // Whether an input has carried nothing yet (no caps came in at its entrance). An end of
    // stream sent into such an input cannot come out of a transport stream muxer whose other
    // input brought data: the muxer fails on it ("not negotiated").
    bool hasUnfedInput() const;

    // How an output's muxer (m_firstElement) takes the branches: the request-pad templates,
    // the texts logged when a link fails, and whether a missing bin entrance fails the build.
    struct MuxInputs {
        const char* videoTemplate;
        const char* audioTemplate;
        const char* videoLinkFailure;
        const char* audioLinkFailure;
        bool entranceRequired;
    };

Q_SIGNALS:
    void errorNotify(int sinkId);

protected:
    bool connectRtmpSinkGraph(GstPad* video, GstPad* audio);
    bool connectFtlSinkGraph(GstPad* video, GstPad* audio);
    bool connectSrtSinkGraph(GstPad* video, GstPad* audio);
    bool connectRtpSinkGraph(GstPad* video, bool sync, GstPad* audio, HTTP_PUSH_METHOD method);
    bool connectRtpTsGraph(GstPad* video, GstPad* audio, VexaGstRtpStreamParam* param);
    static void errorNotifyCb(GstElement* element, gpointer sink);
    // Logs, drops the half-built bin and answers false.
    bool fail(const char* text);
    // Links a branch's "src" pad to a request pad of `element` made from `templateName`.
    static bool linkToRequestPad(GstPad* src, GstElement* element, const char* templateName);
    bool addGhost(GstElement* queue, const char* name);
    // Links the video and audio branches given to the muxer and gives the bin their entrances.
    bool linkInputsToMux(GstPad* video, GstPad* audio, const MuxInputs& mux);

    std::unique_ptr<VexaGstStreamParam> m_param;
    GstElement* m_firstElement = nullptr;
    GstElement* m_endElement = nullptr;
    GstElement* m_framer = nullptr; // "rtpstreampay" of the HTTP push
    int m_backupSinkId;
    QMutex m_bitrateLock;
    quint64 m_lastBytes = 0;
    qint64 m_lastTime = 0;
    double m_lastBitrate = 0.0;
    std::atomic<bool> m_httpFailed{false};
    // Set by the guard in front of the SRT sink when it failed (its peer missing or gone).
    std::atomic<bool> m_endFailed{false};
};
