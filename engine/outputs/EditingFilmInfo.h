// One film (media file) loaded into the editing graph: its path and URI, its media information
// (from its parser), its clip in the timeline being built, and the capture of its thumbnails
// on a worker thread of its own with a small editing pipeline of its own.
//
//   worker: GES URI clip ─ timeline ─ GES pipeline (fakesink video, fakesink audio), paused
//           for each position: flushing seek ─ wait for the position ─ RGB picture ─ getThumbnail
#pragma once

#include <QMutex>
#include <QObject>
#include <QString>
#include <memory>

#include "GstRef.h"
#include "mediaforge_export.h"

class MediaParser;
class QImage;
class VexaGstMediaInfo;
class VexaThread;
typedef struct _GESClip GESClip;
typedef struct _GESPipeline GESPipeline;
typedef struct _GESTimeline GESTimeline;

class MEDIAFORGE_EXPORT EditingFilmInfo : public QObject {
    Q_OBJECT
public:
    // Takes the parser.
    EditingFilmInfo(int filmId, const QString& path, MediaParser* parser);
    // Waits for a running thumbnail capture; releases the clip.
    ~EditingFilmInfo() override;

    int getFilmId() const { return m_filmId; }
    QString getPath() const { return m_path; }
    QString getUri() const { return m_uri; }
    // The parser's result: null until a parse succeeded.
    VexaGstMediaInfo* getMediaInfo() const;

    // The film's clip in the timeline: the one kept, else a new URI clip on a new layer of
    // the timeline. Null when the clip cannot be made or added.
    GESClip* getClip(GESTimeline* timeline);
    // The clip kept so far, or null.
    GESClip* currentClip() const { return m_clip.get(); }
    // Forgets the clip (the timeline it was in is going away).
    void releaseClip();

    // Stores the request, waits for a running capture to end and starts the next one.
    bool captureThumbnailSequence(int startPosition, int endPosition, int interval, int width, int height);
    static int captureThumbnail(void* film);
    void onCaptureThumbnail();
    bool createCaptureThumbnailPipeline();

Q_SIGNALS:
    // index -1: the capture did not start; image null: none taken at that position. The image
    // belongs to the receiver.
    void getThumbnail(int filmId, int index, int position, QImage* pImage, bool complete);

private:
    void releaseCapturePipeline();
    bool isReadable() const;
    QImage* takeThumbnail(int position);

    int m_filmId;
    QString m_path;
    QString m_uri;
    std::unique_ptr<MediaParser> m_parser;
    GstRef<GESClip> m_clip;

    // Thumbnail request and its capture (the pipeline exists only while a capture runs).
    int m_startPosition = 0;
    int m_endPosition = 0;
    int m_interval = 0;
    int m_width = 0;
    int m_height = 0;
    GstRef<GESPipeline> m_capturePipeline;
    GstRef<GESTimeline> m_captureTimeline;
    std::unique_ptr<VexaThread> m_thumbnailThread;
};
