// A recording output: the encoded video and audio of one encoder written into a file of a
// container format. Ends by end of stream, so that the muxer writes its index and trailer
// before the graph takes the bin away.
//
//   video tee pad ─> "video_sink" queue ─> (h264parse | h265parse) ─┐
//                                                                    ├─> muxer ─> queue (5 s) ─> filesink
//   audio tee pad ─> "audio_sink" queue ─> (aacparse) ──────────────┘
//
// Audio and video of a live graph reach the recording with different delays: the audio starts
// with the first video and ends where the video ended, so that both tracks cover the same time.
// A write that fails (a full disk, a removed medium) marks the recording failed: from then on
// its inputs drop what reaches them, so the failure never travels up into the encoder and the
// graph; what was written before stays in the file. The inputs answer the encoders' allocation
// query themselves (a recording offers no buffers), so that the query never waits behind what
// the inputs hold: an encoder waiting there could stop for good.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "VexaGstOutputParam.h"
#include "VexaGstSink.h"

class MEDIAFORGE_EXPORT VexaGstRecordSink : public VexaGstSink {
    Q_OBJECT
public:
    // 0 writing (or not started), 1 a write failed.
    enum RECORD_STATUS { RECORD_STATUS_OK = 0, RECORD_STATUS_WRITE_FAILED = 1 };

    VexaGstRecordSink(int id, GstElement* pipeline, VexaGstRecordParam* param, SinkCallbackData* callbackData);
    ~VexaGstRecordSink() override;

    bool createGraph(MEDIA_CODEC videoCodec, MEDIA_CODEC audioCodec, InputFormat* format) override;
    bool connectGraph(GstPad* video, GstPad* audio) override;
    void stop() override;
    bool needParse(MEDIA_CODEC codec) const;

    FILE_FORMAT getFileFormat() const { return m_format; }
    QString getOutputPath() const { return m_outputPath; }
    // The recording whose bin holds the object, or null; safe on any streaming thread of the
    // bin (the bin's threads have stopped before a recording is deleted).
    static VexaGstRecordSink* fromObject(GstObject* object);
    // Called on the thread that reports the failed write, before the failure goes upstream.
    void markWriteFailed();
    // Takes away the output file when nothing was written to it (an attach that failed).
    void removeEmptyFile();
    RECORD_STATUS getRecordStatus() const { return static_cast<RECORD_STATUS>(m_status.load()); }
    // The muxer's factory name and request pad templates of a container; false outside the table.
    static bool getMuxerOf(int format, const char*& muxer, const char*& videoPad, const char*& audioPad);

private:
    bool fail(const char* text);
    // Entrance of the video and audio branches: drops everything after a failed write; the
    // video times are noted; the video starts with a key frame.
    static GstPadProbeReturn videoEntryCb(GstPad* pad, GstPadProbeInfo* info, gpointer sink);
    static GstPadProbeReturn audioEntryCb(GstPad* pad, GstPadProbeInfo* info, gpointer sink);
    // Behind the video queue: the first picture to leave moves the file's time to start with it.
    static GstPadProbeReturn videoOutCb(GstPad* pad, GstPadProbeInfo* info, gpointer sink);
    // Behind the audio queue: audio waits there for the first video (which the encoder delays),
    // then what lies before it is dropped, so that both tracks start together.
    static GstPadProbeReturn audioHoldCb(GstPad* pad, GstPadProbeInfo* info, gpointer sink);
    // The audio's end: it passes until it reaches the end of the video, then ends as the video did.
    static GstPadProbeReturn audioStopCb(GstPad* pad, GstPadProbeInfo* info, gpointer sink);
    // Before the muxer: audio goes in only once the video that came in reaches past its start,
    // so that whatever the muxer holds when the recording ends lies within the pictures; audio
    // past the end stays out of the file.
    static GstPadProbeReturn audioMuxCb(GstPad* pad, GstPadProbeInfo* info, gpointer sink);
    // The video's end of stream at the entrance: no picture comes after it.
    static GstPadProbeReturn videoEventCb(GstPad* pad, GstPadProbeInfo* info, gpointer sink);
    // Wakes audio waiting for the video before the muxer.
    void videoMoved();

    GstElement* m_fileSink = nullptr;
    FILE_FORMAT m_format;
    QString m_outputPath;
    std::atomic<int> m_status{RECORD_STATUS_OK};
    // Running times of the video's first buffer and of the end of its last, and where the audio
    // ends (GST_CLOCK_TIME_NONE: not yet).
    std::atomic<GstClockTime> m_videoStart{GST_CLOCK_TIME_NONE};
    std::atomic<GstClockTime> m_videoEnd{GST_CLOCK_TIME_NONE};
    std::atomic<GstClockTime> m_audioStopAt{GST_CLOCK_TIME_NONE};
    // Set when the recording stops: held audio is let go.
    std::atomic<bool> m_stopping{false};
    std::atomic<bool> m_videoEnded{false};
    // Audio waiting before the muxer is woken by new video, the stop, the video's end or a failure.
    std::mutex m_videoMovedLock;
    std::condition_variable m_videoMovedCond;
};
