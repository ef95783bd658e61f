// One encoder of a graph: turns the graph's raw video and audio into one encoded stream each,
// as its encoding profile says, and ends each in a tee from which every output using the
// encoder takes a pad. Built by its first output, taken apart (through blocking probes and the
// engine's GLib main loop) when its last output has gone; the object lives as long as the graph
// keeps it.
//
//   graph video pad ─> video bin: queue ─> [pre-encode: format, size, rate] ─> encoder ─> [parser]
//                      ─> video output tee ─> one pad per output
//   graph audio pad ─> audio bin: queue ─> [convert] ─> encoder ─> parser
//                      ─> audio output tee ─> one pad per output
//
// While every output of the encoder is live (a network stream), the video bin's queue keeps only
// the newest few pictures and drops the older ones when the encoder falls behind: a late picture
// is lost instead of every later picture being shown late, and the graph upstream is never held
// up by the encoder. As soon as one output keeps everything (a recording, a stream's backup),
// the queue is the plain queue again and the graph waits for the encoder.
#pragma once

#include <QList>
#include <QMutex>
#include <QObject>
#include <atomic>
#include <gst/gst.h>
#include <memory>

#include "ElementDescriptor.h"
#include "GstRef.h"
#include "VexaGstCommon.h"
#include "VexaGstEncodingProfile.h"
#include "VexaGstInputFormat.h"
#include "VexaGstParam.h"
#include "mediaforge_export.h"

// The timestamp fix-up in front of the video encoder: puts presentation times on the frame
// grid (perfect time) or, after a jump or without it, only keeps them strictly increasing.
// Pure state over one stream; the encoder runs it on the video bin's streaming thread.
class MEDIAFORGE_EXPORT VexaGstTimestampFixup {
public:
    // A jump of more than this from the grid restarts it and ends the grid for the stream.
    static constexpr GstClockTime kMaxDrift = 499999999;

    // Frame rate N/D of the grid; false keeps the previous one (N or D not positive).
    bool setFrameRate(int numerator, int denominator);
    void setPerfectTime(bool perfect) { m_perfectTime = perfect; }
    bool isPerfectTime() const { return m_perfectTime; }
    void reset();
    // Whether pictures may be missing from the stream (dropped in front of the encoder): a
    // picture then takes the place on the grid nearest its own time, past the places of the
    // pictures that did not come, instead of the next place in turn. Without it, every picture
    // takes the next place (the pictures before it are all there).
    void setPicturesMayBeMissing(bool missing) { m_picturesMayBeMissing = missing; }
    // Rewrites the buffer's times: the new PTS and DTS (DTS one frame below the PTS, never
    // below 0; unset when the PTS is below one frame). A buffer without PTS is left alone.
    // True when a jump reset the grid.
    bool apply(GstClockTime& pts, GstClockTime& dts);

private:
    int m_rateN = 0;
    int m_rateD = 0;
    bool m_perfectTime = false;
    bool m_picturesMayBeMissing = false;
    GstClockTime m_base = GST_CLOCK_TIME_NONE;
    GstClockTime m_last = GST_CLOCK_TIME_NONE;
    guint64 m_frameCount = 0;
};

class MEDIAFORGE_EXPORT VexaGstEncoder : public QObject {
    Q_OBJECT
public:
    enum GRAPH_STATE { GRAPH_STATE_NONE = 0, GRAPH_STATE_READY = 1, GRAPH_STATE_REMOVING = 2 };

    VexaGstEncoder(int id, const VexaGstEncodingProfile& profile);
    ~VexaGstEncoder() override;

    int getId() const { return m_id; }
    VexaGstEncodingProfile getEncodeProfile() const { return m_profile; }
    bool isVideoPassThroughMode() const;
    bool isAudioPassThroughMode() const;
    // The encoder value of entry 0, -1 without one.
    int getVideoEncoderType() const;
    int getAudioEncoderType() const;
    // The stored H.264 stream format for video (1), null otherwise; the encoder keeps it.
    H264InputFormat* getInputFormat(VEXA_MEDIA_TYPE media) const;

    // Builds the bins and tees in the pipeline (state 0), answers true without building (ready),
    // refuses while being taken apart.
    bool createGraph(VexaGstSourceInfo* sourceInfo, VIDEO_FORMAT videoFormat, bool hasVideo, bool hasAudio,
                     InputFormat* inputFormat, bool convertAudio, GstElement* pipeline, bool perfectTime);
    // What the video chain is chosen for: the source information (copied when given), the raw
    // input format and the H.264 stream format outputs want (kept for H.264 only). createGraph
    // sets them; getVideoElements reads them.
    void setVideoInputs(VexaGstSourceInfo* sourceInfo, VIDEO_FORMAT videoFormat, InputFormat* inputFormat);
    bool isReady() const { return m_state.load() == GRAPH_STATE_READY; }
    int getGraphState() const { return m_state.load(); }
    bool connectGraph(GstPad* video, GstPad* audio);
    bool isGraphConnected();
    // A new request pad of the video (1) or audio (2) output tee, null without that tee.
    GstPad* getTeeSrcPad(VEXA_MEDIA_TYPE media);
    GstPad* getVideoSinkPad();
    GstPad* getAudioSinkPad();

    // The pictures a live output's encoder keeps waiting in front of it at most.
    static constexpr guint kLiveQueuePictures = 3;

    // live: the output is a network stream, which would rather lose a late picture than fall
    // behind (see the top of this file); a recording keeps every picture.
    void addSink(int sinkId, bool live = false);
    // Takes the id out; the last one starts the teardown (encoderRemoved follows).
    void removeSink(int sinkId);
    int getSinkCount();
    QList<int> getSinkIds();
    // Starts the teardown as the last output's removal does.
    void destroyGraph();
    // The same, but only for a built encoder that no output feeds from: what a failed attempt
    // to add an output calls to leave no idle encoder behind.
    void destroyGraphIfUnused();

    // The video bin's element descriptions (design names, before the platform's names): queue,
    // pre-encode processing, encoder elements. `rawEnd` is the index of the last element that
    // carries raw video (-1 in pass-through). False with the ERROR line when no chain fits.
    bool getVideoElements(QList<ElementDescriptor>& list, int& rawEnd);
    // The pre-encode part alone, appended to the list.
    void appendPreEncodeElements(QList<ElementDescriptor>& list);
    bool appendH264Elements(QList<ElementDescriptor>& list);
    bool appendH265Elements(QList<ElementDescriptor>& list);
    // The audio encoder's factory name (design name) and its parser ("" for none), by encoder.
    static bool getAudioEncoderElement(int encoder, int bitrate, ElementDescriptor& element, QString& parser);
    int getEncoderPreferFormat();
    bool is10bitEncode();

Q_SIGNALS:
    // The encoder's elements are gone; the id is the output whose removal started it.
    void encoderRemoved(int sinkId);

private:
    struct TeardownGuard;
    bool createVideoGraph();
    bool createAudioGraph(bool convertAudio);
    void removeVideoGraph();
    void removeAudioGraph();
    void startTeardown();
    static GstPadProbeReturn teardownProbeCb(GstPad* pad, GstPadProbeInfo* info, gpointer data);
    static GstPadProbeReturn timestampProbeCb(GstPad* pad, GstPadProbeInfo* info, gpointer data);
    static gboolean deleteGraphCb(gpointer data);
    void deleteGraph();
    void removeTimestampProbe();
    // Sets the video bin's queue for the outputs now listed (a fresh queue always, otherwise
    // when that changes); m_sinkListLock held.
    void applyQueueMode(bool fresh = false);
    void setVideoQueue(GstElement* queue);

    int m_id;
    VexaGstEncodingProfile m_profile;
    QList<int> m_sinkIds;
    QList<int> m_liveSinkIds; // those of m_sinkIds that are live; under m_sinkListLock
    // The video bin's queue (own reference, under m_sinkListLock) and its own limits, which a
    // recording gets back.
    GstRef<GstElement> m_videoQueue;
    guint m_queueBuffers = 0;
    guint m_queueBytes = 0;
    guint64 m_queueTime = 0;
    std::atomic<bool> m_dropLatePictures{false};
    GstElement* m_pipeline = nullptr;
    GstElement* m_audioTee = nullptr;
    GstRef<GstPad> m_videoUpstreamPad; // request pads of the graph's tees
    GstRef<GstPad> m_audioUpstreamPad;
    VIDEO_FORMAT m_inputVideoFormat = static_cast<VIDEO_FORMAT>(-1);
    GstElement* m_videoBin = nullptr;
    GstElement* m_audioBin = nullptr;
    GstElement* m_videoTee = nullptr;
    std::unique_ptr<VexaGstSourceInfo> m_sourceInfo;
    std::atomic<int> m_state{GRAPH_STATE_NONE};
    QMutex m_sinkListLock;
    QMutex m_disconnectLock;
    int m_removedSinkId = -1;
    std::unique_ptr<H264InputFormat> m_h264InputFormat;
    gulong m_timestampProbeId = 0;
    GstRef<GstPad> m_timestampProbePad;
    // The fix-up's state: streaming thread only while the probe exists.
    VexaGstTimestampFixup m_fixup;
    std::atomic<bool> m_perfectTime{false};
    bool m_deleteScheduled = false;
    std::shared_ptr<TeardownGuard> m_guard;
};
