// The editing graph's construction, destruction and editing data: films, clips, the timeline
// table and the film effects. The timeline build, playback, render and thumbnails live in the
// VexaGstEditingGraph*.cpp files beside this one.
#include "VexaGstEditingGraph.h"

#include <QImage>

#include "EditingFilmInfo.h"
#include "VexaGstLog.h"
#include "VexaGstRenderer.h"
#include "VexaThread.h"

namespace {
const char* kTag = "EditingGraph";
}

// Queued connections carry their arguments as registered meta types, so these types must be known
// before a signal bearing them crosses threads.
VexaGstEditingGraph::VexaGstEditingGraph() : VexaGstGraph(GRAPH_TYPE_EDITING)
{
    qRegisterMetaType<LOAD_FILM_STATUS>("LOAD_FILM_STATUS");
    qRegisterMetaType<PREVIEW_TIMELINE_STATUS>("PREVIEW_TIMELINE_STATUS");
    qRegisterMetaType<PARSE_MEDIA_STATUS>("PARSE_MEDIA_STATUS");
    qRegisterMetaType<QImage*>("QImage*");
    // As a child, the timer moves along if the graph is moved to another thread. It is also a
    // member, so it is destroyed before QObject deletes its children and is not deleted twice.
    m_readyTimer.setParent(this);
    m_readyTimer.setInterval(100);
    connect(this, &VexaGstEditingGraph::previewTimelineStatus, this, &VexaGstEditingGraph::onPreviewTimelineStatus);
    connect(this, &VexaGstEditingGraph::previewReady, this, &VexaGstEditingGraph::onPreviewReady);
    connect(&m_readyTimer, &QTimer::timeout, this, &VexaGstEditingGraph::onPreviewReadyTimer);
}

VexaGstEditingGraph::~VexaGstEditingGraph()
{
    // The preview worker goes first, while the tables and the pipeline it may use still exist.
    m_previewThread.reset();
    for (auto it = m_films.begin(); it != m_films.end(); ++it) {
        // This changes only the effects table, so the iterator over the films stays valid.
        deleteFilmEffects(it.key());
        delete it.value();
    }
    m_films.clear();
    stopPlaybackPipeline();
    m_renderer.reset();
}

// The id is used up even when the parse cannot start: if film 0 fails here, the next film gets id
// 1. The outcome of a started parse arrives later through onMediaParsed.
int VexaGstEditingGraph::loadFilm(QString path)
{
    const int filmId = m_nextFilmId++;
    auto* parser = new MediaParser();
    // Connected before the parse starts, so that an early result is not missed.
    connect(parser, &MediaParser::mediaParsed, this, &VexaGstEditingGraph::onMediaParsed);
    if (!parser->parse(filmId, path)) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "Failed to parse the media. [path: %s]", path.toUtf8().constData());
        delete parser;
        return -1;
    }
    auto* film = new EditingFilmInfo(filmId, path, parser);
    connect(film, &EditingFilmInfo::getThumbnail, this, &VexaGstEditingGraph::onThumbnailCaptured);
    m_films.insert(filmId, film);
    return filmId;
}

// Every status but OK is reported as a failure. A film whose parse failed keeps its table entry
// until removeFilm takes it out.
void VexaGstEditingGraph::onMediaParsed(PARSE_MEDIA_STATUS status, int filmId)
{
    Q_EMIT loadFilmStatus(status == PARSE_MEDIA_STATUS_OK ? LOAD_FILM_OK : LOAD_FILM_FAILED, filmId);
}

// A film without clips on the timeline can go even while a pipeline exists. Everything that
// carries the film's id is dropped with it, so no clip is left pointing to a deleted film; an
// unknown id changes nothing and still returns true.
bool VexaGstEditingGraph::removeFilm(int filmId)
{
    if (isBusy() && m_filmTimeline.contains(filmId)) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "Wait for the graph to stop before performing the operation");
        return false;
    }
    for (auto it = m_timeline.begin(); it != m_timeline.end();) {
        // erase already returns the following entry, so only a kept entry is stepped over.
        it = it->filmId == filmId ? m_timeline.erase(it) : std::next(it);
    }
    for (auto it = m_clips.begin(); it != m_clips.end();) {
        it = it->filmId == filmId ? m_clips.erase(it) : std::next(it);
    }
    m_filmTimeline.remove(filmId);
    deleteFilmEffects(filmId);
    // Waits for the film's thumbnail capture.
    delete m_films.take(filmId);
    return true;
}

VexaGstMediaInfo* VexaGstEditingGraph::getMediaInfo(int filmId)
{
    EditingFilmInfo* film = m_films.value(filmId, nullptr);
    return film ? film->getMediaInfo() : nullptr;
}

// Fails until the film's media info is available, since the end is checked against the duration;
// an end equal to the duration is accepted.
bool VexaGstEditingGraph::isClipValid(int filmId, int startPosition, int endPosition)
{
    EditingFilmInfo* film = m_films.value(filmId, nullptr);
    if (!film) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "film id %d not found", filmId);
        return false;
    }
    VexaGstMediaInfo* info = film->getMediaInfo();
    if (!info) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "Failed to get media info");
        return false;
    }
    // A negative start would be a negative in-point of the piece in the timeline.
    if (startPosition < 0 || startPosition > endPosition || endPosition > info->duration) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "Invalid parameters. [filmeId: %d, startPosition: %d endPosition: %d", filmId,
                 startPosition, endPosition);
        return false;
    }
    for (const ClipInfo& clip : qAsConst(m_clips)) {
        // Ranges are half-open and compared within one film only. Next to a clip of 0 to 1000, a
        // clip of 1000 to 2000 fits, while 500 to 1500 conflicts.
        if (clip.filmId == filmId && startPosition < clip.endPosition && clip.startPosition < endPosition) {
            VEXA_LOG(kTag, LOG_LEVEL_ERROR, "conflict with clip id %d", clip.clipId);
            return false;
        }
    }
    return true;
}

// Takes film times. Unlike a film id, a clip id is used up only on success.
int VexaGstEditingGraph::createClip(int filmId, int startPosition, int endPosition)
{
    if (!isClipValid(filmId, startPosition, endPosition)) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "Invalid clip");
        return -1;
    }
    ClipInfo clip;
    clip.clipId = m_nextClipId++;
    clip.filmId = filmId;
    clip.startPosition = startPosition;
    clip.endPosition = endPosition;
    m_clips.insert(clip.clipId, clip);
    return clip.clipId;
}

// A clip that is not on the timeline can be deleted while the graph is busy. All three tables are
// cleared, and an unknown id also returns true.
bool VexaGstEditingGraph::deleteClip(int clipId)
{
    if (isBusy() && m_timeline.contains(clipId)) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "Wait for the graph to stop before performing the operation");
        return false;
    }
    m_clips.remove(clipId);
    m_timeline.remove(clipId);
    removeClipFromFilmClipList(clipId);
    return true;
}

// A clip can be on the timeline once at most, because the table is keyed by clip id.
bool VexaGstEditingGraph::addClipToTimeline(int clipId, int position)
{
    if (m_timeline.contains(clipId)) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "clip id %d has already in timeline", clipId);
        return false;
    }
    if (!m_clips.contains(clipId)) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "clip id %d not found", clipId);
        return false;
    }
    const ClipInfo clip = m_clips.value(clipId);
    ClipInfo placed = clip;
    placed.startPosition = position;
    // The length is kept: a clip of 2000 to 5000 placed at 10000 takes 10000 to 13000.
    placed.endPosition = position + (clip.endPosition - clip.startPosition);
    if (!isClipPositionValid(placed)) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "Invalid position");
        return false;
    }
    m_timeline.insert(clipId, placed);
    // The unshifted clip goes in here, so this table keeps film times grouped by film while
    // m_timeline holds the places.
    m_filmTimeline.insert(clip.filmId, clip);
    return true;
}

bool VexaGstEditingGraph::isClipPositionValid(ClipInfo const& clip)
{
    // A place before the timeline's start has no time to play at.
    if (clip.startPosition < 0) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "Invalid position [%d]", clip.startPosition);
        return false;
    }
    for (const ClipInfo& other : qAsConst(m_timeline)) {
        // Clips of all films share the one timeline, so the film id plays no part here. After a
        // clip of 10000 to 13000, a start at 13000 fits and one at 12999 conflicts.
        if (clip.startPosition < other.endPosition && other.startPosition < clip.endPosition) {
            VEXA_LOG(kTag, LOG_LEVEL_ERROR, "conflict with clip id %d", other.clipId);
            return false;
        }
    }
    return true;
}

// Stricter than deleteClip: refused for any clip while the graph is busy. The clip stays in
// m_clips and can be placed again.
bool VexaGstEditingGraph::removeClipFromTimeline(int clipId)
{
    if (isBusy()) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "Wait for the graph to stop before performing the operation");
        return false;
    }
    m_timeline.remove(clipId);
    removeClipFromFilmClipList(clipId);
    return true;
}

// The table is keyed by film, so the clip has to be searched for. addClipToTimeline refuses
// duplicates, so the first match is the only one; returning at once also avoids using the erased
// iterator.
void VexaGstEditingGraph::removeClipFromFilmClipList(int clipId)
{
    for (auto it = m_filmTimeline.begin(); it != m_filmTimeline.end(); ++it) {
        if (it->clipId == clipId) {
            m_filmTimeline.erase(it);
            return;
        }
    }
}

// The end of the last clip, not the sum of lengths, so gaps count: clips at 0 to 3000 and 10000 to
// 13000 give 13000. An empty timeline gives 0.
int VexaGstEditingGraph::getTimelineDuration()
{
    int duration = 0;
    for (const ClipInfo& clip : qAsConst(m_timeline)) {
        duration = std::max(duration, clip.endPosition);
    }
    return duration;
}

// Replaces the film's earlier effects instead of adding to them, so an empty list clears them.
// Null entries and types other than rotate and flip are skipped, and the result is still true.
bool VexaGstEditingGraph::setFilmEffects(int filmId, QList<VexaGstEditingEffect*>& effects)
{
    if (!m_films.contains(filmId)) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "film id %d not found", filmId);
        return false;
    }
    deleteFilmEffects(filmId);
    QList<VexaGstEditingEffect*> copies;
    for (VexaGstEditingEffect* effect : effects) {
        if (!effect) {
            continue;
        }
        if (effect->getType() == VexaGstEditingEffect::ROTATE) {
            auto* copy = new VexaGstRotateEffect();
            copy->rotateMode = static_cast<VexaGstRotateEffect*>(effect)->rotateMode;
            copies << copy;
        } else if (effect->getType() == VexaGstEditingEffect::FLIP) {
            auto* copy = new VexaGstFlipEffect();
            copy->flipMode = static_cast<VexaGstFlipEffect*>(effect)->flipMode;
            copies << copy;
        }
    }
    m_effects.insert(filmId, copies);
    return true;
}

void VexaGstEditingGraph::deleteFilmEffects(int filmId)
{
    // take removes the entry and yields an empty list when there is none, so a film without
    // effects needs no check.
    qDeleteAll(m_effects.take(filmId));
}

// Only the film id is checked here. The pictures arrive through the film's getThumbnail signal,
// which loadFilm connected to onThumbnailCaptured.
bool VexaGstEditingGraph::getThumbnails(int filmId, int startPosition, int endPosition, int interval, int width,
                                        int height)
{
    VEXA_LOG(kTag, LOG_LEVEL_DEBUG, "filmId: %d, startPosition: %d, endPosition: %d, interval: %d, width: %d, height: %d",
             filmId, startPosition, endPosition, interval, width, height);
    EditingFilmInfo* film = m_films.value(filmId, nullptr);
    if (!film) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "film id %d not found", filmId);
        return false;
    }
    return film->captureThumbnailSequence(startPosition, endPosition, interval, width, height);
}

// Passes the image pointer on without copying or freeing the picture.
void VexaGstEditingGraph::onThumbnailCaptured(int filmId, int index, int position, QImage* pImage, bool complete)
{
    Q_EMIT getThumbnailStatus(filmId, index, position, pImage, complete);
}
