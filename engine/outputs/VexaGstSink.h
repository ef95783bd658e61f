// The frame of every output branch a graph feeds (preview, recording, stream, RTSP, WebRTC,
// virtual camera): one bin in the graph's pipeline, fed from tee pads, stopped by a blocking
// probe that unlinks the tee pad and sends end of stream into the bin. Bins of sinks that end
// by end of stream are named "vexasink__<id>" and forward their children's messages, so that
// the graph can tell from a forwarded end of stream which output has drained.
#pragma once

#include <QObject>
#include <QString>
#include <gst/gst.h>
#include <memory>

#include "GstRef.h"
#include "VexaGstCommon.h"
#include "mediaforge_export.h"

class InputFormat;
class H264InputFormat;
class VexaGstBaseGraph;

// What a graph hands to each output it creates; the output only stores it, the graph frees it
// together with the output.
struct SinkCallbackData {
    VexaGstBaseGraph* graph = nullptr;
    int sinkId = -1;
    int encoderId = -1; // -1: an output without encoder (the preview)
};

class MEDIAFORGE_EXPORT VexaGstSink : public QObject {
    Q_OBJECT
public:
    enum SinkType {
        SINK_TYPE_PREVIEW = 0,
        SINK_TYPE_RECORD = 1,
        SINK_TYPE_STREAM = 2,
        SINK_TYPE_WEBRTC = 4,
        SINK_TYPE_VIRTUAL_VIDEO = 5,
    };

    VexaGstSink(SinkType type, int id, GstElement* pipeline, SinkCallbackData* callbackData);
    ~VexaGstSink() override;

    // Begins the orderly end of the output (default: nothing).
    virtual void stop();
    // Builds the bin and adds it to the pipeline (default: false).
    virtual bool createGraph(MEDIA_CODEC videoCodec, MEDIA_CODEC audioCodec, InputFormat* format);
    // Takes the bin out of the pipeline.
    virtual void onStopGraph();
    // Links the upstream pads to the bin; keeps a reference to each pad given.
    virtual bool connectGraph(GstPad* video, GstPad* audio);
    // The sink pad of the video (audio) input queue, a new reference; null without that queue.
    virtual GstPad* getVideoSinkPad();
    virtual GstPad* getAudioSinkPad();

    SinkType getType() const { return m_type; }
    int getId() const { return m_id; }
    SinkCallbackData* getSinkCallbackData() const { return m_callbackData; }
    // "vexasink__<id>".
    QString getName() const { return m_name; }
    GstElement* getBin() const { return m_bin; }

    // Keeps a copy of an H.264 stream format (only for H.264 with a format given).
    void setVideoInputFormat(MEDIA_CODEC codec, InputFormat* format);
    // Gives the upstream request pads back to their tees (after the bin was cut off them).
    void releaseUpstreamPads();
    // Rebuilds the bin once from the codecs of the upstream pads and links again.
    bool reconnectGraph(GstPad* video, GstPad* audio);

    // Set by the graph when the output has ended and waits for its encoder to go.
    bool isEncoderRemovalPending() const { return m_encoderRemovalPending; }
    void setEncoderRemovalPending(bool pending) { m_encoderRemovalPending = pending; }

    // The stop probe: unlinks the blocked tee pad from the bin and sends end of stream into the
    // bin's pad (user data: the sink).
    static GstPadProbeReturn padProbeCb(GstPad* pad, GstPadProbeInfo* info, gpointer sink);

protected:
    // Whether a video branch needs a parser: always, unless the stream is H.264 in exactly the
    // stored input format (`neededStreamFormat`, -1 when the output needs none in particular).
    bool needParse(MEDIA_CODEC videoCodec, int neededStreamFormat) const;
    // Keeps a reference of each pad (dropping the ones held before).
    void storeUpstreamPads(GstPad* video, GstPad* audio);
    // A half-built bin that no pipeline holds yet: the failure is logged under the output's tag
    // and the bin dropped with the sink's pointers into it. The output clears its own.
    void dropUnaddedBin(const char* tag, const char* failure);
    // What an output logs, under its own tag, when an entrance of its bin is missing or a branch
    // does not link to it (a null text logs nothing).
    struct EntranceTexts {
        const char* tag;
        const char* videoMissing;
        const char* audioMissing;
        const char* videoLinkFailed;
        const char* audioLinkFailed;
    };
    // Links the branches given to the bin's entrances ("video_sink", "audio_sink"); false at the
    // first that fails, and without a bin.
    bool linkToEntrances(GstPad* video, GstPad* audio, const EntranceTexts& texts);
    // Undoes the links the branches have (after a connect that failed half-way).
    static void unlinkBranches(GstPad* video, GstPad* audio);
    // After a failed connect: the links are undone and, unless this is the rebuild already, the
    // bin is built once more from the branches' codecs and connected.
    bool relinkAfterFailure(GstPad* video, GstPad* audio);

    SinkType m_type;
    int m_id;
    GstElement* m_bin = nullptr;        // borrowed once in the pipeline
    GstElement* m_videoQueue = nullptr; // first element of the video branch
    GstElement* m_audioQueue = nullptr; // first element of the audio branch
    GstRef<GstPad> m_videoPad;          // upstream pads linked by connectGraph
    GstRef<GstPad> m_audioPad;
    SinkCallbackData* m_callbackData;   // not owned
    GstElement* m_pipeline;             // not owned
    bool m_hasVideo = false;
    bool m_hasAudio = false;
    bool m_reconnecting = false;
    bool m_encoderRemovalPending = false;
    QString m_name;
    std::unique_ptr<H264InputFormat> m_videoInputFormat;
};
