// The editing graph: the caller loads media files (films), cuts clips out of them, places the
// clips on one timeline, gives films flip and rotate effects, previews and plays the timeline
// in a widget, takes snapshots of the preview, renders the timeline to a file and captures
// thumbnails of a film. Built on GStreamer Editing Services.
//
//   films ─ clips (film times) ─ timeline table (timeline times)
//                  │
//   build:  one layer per film ─ the film's URI clip cut into pieces, each moved to its place,
//           with the film's effects ─ GESTimeline (audio + video)
//                  │
//   preview: GESPipeline (preview mode) ─ glimagesink in the widget + audio output
//   render:  GESPipeline (render mode)  ─ encoders by the profile ─ muxer ─ file
//
// Threads: the editing tables belong to the caller's thread (not locked); the preview starts
// on a worker thread; readiness, film load reports and thumbnails reach the graph's own thread
// through queued slots (it needs a running Qt event loop); end of stream and pipeline errors
// arrive on the engine's GLib main-loop thread.
#pragma once

#include <QHash>
#include <QList>
#include <QMetaType>
#include <QMultiMap>
#include <QMutex>
#include <QSize>
#include <QString>
#include <QTimer>
#include <atomic>
#include <memory>
#include <gst/gst.h>

#include "GstRef.h"

#include "VexaGstCommon.h"
#include "VexaGstEditingEffect.h"
#include "VexaGstEncodingProfile.h"
#include "VexaGstGraph.h"
#include "VexaGstMediaInfo.h"
#include "VexaGstOutputParam.h"
#include "mediaforge_export.h"

class EditingFilmInfo;
class QImage;
class VexaGstQWidgetRenderer;
class VexaGstRenderer;
class VexaThread;
typedef struct _GESPipeline GESPipeline;
typedef struct _GESTimeline GESTimeline;
typedef struct _GstEncodingContainerProfile GstEncodingContainerProfile;

enum LOAD_FILM_STATUS { LOAD_FILM_OK = 0, LOAD_FILM_FAILED = 1 };
enum PREVIEW_TIMELINE_STATUS { PREVIEW_TIMELINE_OK = 0, PREVIEW_TIMELINE_FAILED = 1 };
Q_DECLARE_METATYPE(LOAD_FILM_STATUS)
Q_DECLARE_METATYPE(PREVIEW_TIMELINE_STATUS)

// A clip: in the clip table its start and end are film times, in the timeline table its place
// on the timeline (milliseconds). Records order by start alone.
struct MEDIAFORGE_EXPORT ClipInfo {
    int clipId = -1;
    int filmId = -1;
    int startPosition = 0;
    int endPosition = 0;

    bool operator<(const ClipInfo& other) const { return startPosition < other.startPosition; }
};

class MEDIAFORGE_EXPORT VexaGstEditingGraph : public VexaGstGraph {
    Q_OBJECT
public:
    VexaGstEditingGraph();
    ~VexaGstEditingGraph() override;
    VexaGstEditingGraph(const VexaGstEditingGraph&) = delete;
    VexaGstEditingGraph& operator=(const VexaGstEditingGraph&) = delete;

    // --- Films, clips and the timeline table -------------------------------------------
    // A new film id (loadFilmStatus follows), or -1 when the file's parse cannot start.
    int loadFilm(QString path);
    bool removeFilm(int filmId);
    // Owned by the film, valid until it is removed; null before its parse succeeded.
    VexaGstMediaInfo* getMediaInfo(int filmId);
    int createClip(int filmId, int startPosition, int endPosition);
    bool isClipValid(int filmId, int startPosition, int endPosition);
    bool deleteClip(int clipId);
    bool addClipToTimeline(int clipId, int position);
    bool isClipPositionValid(ClipInfo const& clip);
    bool removeClipFromTimeline(int clipId);
    void removeClipFromFilmClipList(int clipId);
    int getTimelineDuration();
    // Keeps copies of the effects (the caller keeps its own).
    bool setFilmEffects(int filmId, QList<VexaGstEditingEffect*>& effects);
    void deleteFilmEffects(int filmId);

    // --- Timeline build ----------------------------------------------------------------
    // Builds the pipeline pair's timeline; the output size of a render, or null for a preview.
    bool createTimeline(QSize* outputSize);
    // Where a film's picture goes in an output picture: scaled size (preset by the caller to
    // the output size) and position.
    void getScaleSizeAndPosition(int filmId, QSize& outputSize, QSize& scaledSize, int& x, int& y);

    // --- Preview, playback and snapshot ------------------------------------------------
    bool setVideoRenderer(VexaGstRenderer* renderer);
    bool getVideoSink(GstElement** sink);
    bool getAudioSink(GstElement** sink);
    // true plays at once, false stops at the first picture; previewTimelineStatus follows.
    bool preview(bool play);
    bool play();
    bool pause();
    void stop();
    void stopPlaybackPipeline();
    bool seek(long long position);
    int getPosition();
    bool takeSnapshot(int width, int height, IMAGE_FORMAT format, QString path);

    // --- Render to file ----------------------------------------------------------------
    // Starts the render; saveCompleted (or saveFailed) follows.
    bool save(VexaGstEncodingProfile& profile, VexaGstRecordParam& param);
    bool createVideoEncodingProfile(GstEncodingContainerProfile* container,
                                    Medora::Encoder::VideoEncodingProfile* profile);
    bool createAudioEncodingProfile(GstEncodingContainerProfile* container,
                                    Medora::Encoder::AudioEncodingProfile* profile);
    void setVideoEncoder(VIDEO_ENCODER encoder);
    void enableEncoder(char const* factoryName, bool enable);
    int getProgress();

    // --- Thumbnails ----------------------------------------------------------------------
    bool getThumbnails(int filmId, int startPosition, int endPosition, int interval, int width, int height);

Q_SIGNALS:
    void loadFilmStatus(LOAD_FILM_STATUS status, int filmId);
    void getThumbnailStatus(int filmId, int index, int position, QImage* pImage, bool complete);
    void previewTimelineStatus(PREVIEW_TIMELINE_STATUS status);
    void playCompleted();
    void saveCompleted();
    void previewReady();
    // A render ended by an error: no saveCompleted follows, and stop() removes what was written.
    void saveFailed();

private Q_SLOTS:
    void onMediaParsed(PARSE_MEDIA_STATUS status, int filmId);
    void onThumbnailCaptured(int filmId, int index, int position, QImage* pImage, bool complete);
    void onPreviewTimelineStatus(PREVIEW_TIMELINE_STATUS status);
    void onPreviewReady();
    void onPreviewReadyTimer();

protected:
    enum EDITING_STATE { STATE_STOPPED = 0, STATE_PREVIEWING = 1, STATE_RENDERING = 2 };

    // The bus watch's link to the graph: cleared before the watch goes, so that a message
    // being handled on the GLib thread never reaches a stopped or deleted graph.
    struct BusWatch {
        // Recursive: held while a message is handled, and a receiver of the signals that go out
        // then may stop the graph on that thread, which clears the link under it again.
        QRecursiveMutex mutex;
        VexaGstEditingGraph* graph = nullptr;
    };
    static gboolean busMessageCb(GstBus* bus, GstMessage* message, void* data);
    void handleBusMessage(GstMessage* message);
    void addBusWatch(); // m_mutex held
    void removeBusWatch();
    static int previewStart(void* graph);
    void onPreviewStart();
    bool isBusy() const { return bool(m_pipeline); }
    // Refuses (false) when the output file cannot be written.
    static bool checkOutputPath(const QString& path);

    QHash<int, EditingFilmInfo*> m_films;
    int m_nextFilmId = 0;
    QHash<int, ClipInfo> m_clips;
    int m_nextClipId = 0;
    QHash<int, ClipInfo> m_timeline;
    QMultiMap<int, ClipInfo> m_filmTimeline;
    QHash<int, QList<VexaGstEditingEffect*>> m_effects;

    std::atomic<int> m_progressMax{0};
    bool m_previewFlag = true;
    // The playback pipeline pair (our references); the graph is busy while it is set.
    GstRef<GESPipeline> m_pipeline;
    GstRef<GESTimeline> m_timelineObject;
    GstRef<GstElement> m_videoSink;
    GstRef<GstElement> m_audioSink;
    std::atomic<int> m_editingState{STATE_STOPPED};
    // Guards the pipeline pair and the watch; the helpers called under it expect it held.
    QMutex m_mutex;
    // Shared with the watch, which may end (end of stream, error) before the graph lets go.
    std::shared_ptr<BusWatch> m_busWatch;
    std::unique_ptr<VexaThread> m_previewThread;
    QTimer m_readyTimer;
    int m_readyTicks = 0;
    std::unique_ptr<VexaGstQWidgetRenderer> m_renderer;
    // The file of the running render; removed by stop() unless the render completed.
    QString m_renderPath;
    std::atomic<bool> m_renderCompleted{false};
};
