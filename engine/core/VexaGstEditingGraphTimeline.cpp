// The editing graph's timeline build: one layer per film with clips on the timeline, holding
// the film's URI clip cut into pieces, each piece moved to its place on the timeline, with the
// film's effects; for a render each piece is also scaled and placed in the output picture.
//
// The uncut rest of a film's clip waits past the end of the timeline while the pieces are cut
// from it, so that moving a piece to its place never lands it on the rest (which the editing
// services refuse when one covers the other).
#include <QtAlgorithms>
#include <ges/ges.h>

#include "EditingFilmInfo.h"
#include "GesHelper.h"
#include "GstRef.h"
#include "VexaGstEditingGraph.h"
#include "VexaGstLog.h"

namespace {
const char* kTag = "EditingGraph";

// A render's pieces are decoded on a thread of their own, a few pictures ahead of the
// composition and the encoder. The bound is in pictures: decoding runs faster than the encoder,
// so a queue bounded only by a span of time (it once held up to 60 s) filled with raw pictures
// (5.6 GB for 60 s of 1080p), each a fresh allocation, read back long after it left the caches.
const char* kRenderQueue = "queue max-size-buffers=3 max-size-bytes=0 max-size-time=0";

constexpr guint64 msToNs(qint64 ms)
{
    return static_cast<guint64>(ms) * GST_MSECOND;
}

bool addEffect(GESClip* clip, const char* line)
{
    GESEffect* effect = ges_effect_new(line);
    if (!effect) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "Failed to create effect [%s]", line);
        return false;
    }
    if (!ges_container_add(GES_CONTAINER(clip), GES_TIMELINE_ELEMENT(effect))) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "Failed to add effect [%s]", line);
        return false;
    }
    return true;
}
} // namespace

bool VexaGstEditingGraph::createTimeline(QSize* outputSize)
{
    if (m_filmTimeline.isEmpty()) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "Film clip not found");
        return false;
    }
    if (!m_timelineObject) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "timeline not created");
        return false;
    }
    if (outputSize) {
        // Piece sizes and places are in the output picture's pixels: the video track takes the
        // output size before any piece is placed (the editing services rescale placed pieces
        // when the track's size changes later).
        GList* tracks = ges_timeline_get_tracks(m_timelineObject.get());
        for (GList* t = tracks; t; t = t->next) {
            GESTrack* track = GES_TRACK(t->data);
            if (GES_IS_VIDEO_TRACK(track)) {
                const auto caps = GstRef<GstCaps>::adopt(gst_caps_new_simple(
                    "video/x-raw", "width", G_TYPE_INT, outputSize->width(), "height", G_TYPE_INT,
                    outputSize->height(), nullptr));
                ges_track_update_restriction_caps(track, caps.get());
            }
        }
        g_list_free_full(tracks, gst_object_unref);
    }
    // Rests of the films' clips wait from here on: past every place of the timeline.
    const guint64 parking = msToNs(getTimelineDuration());
    for (const int filmId : m_filmTimeline.uniqueKeys()) {
        // Clips of no length show nothing.
        QList<ClipInfo> records;
        for (const ClipInfo& record : m_filmTimeline.values(filmId)) {
            if (record.endPosition > record.startPosition) {
                records << record;
            }
        }
        if (records.isEmpty()) {
            continue;
        }
        std::sort(records.begin(), records.end());
        EditingFilmInfo* film = m_films.value(filmId, nullptr);
        GESClip* clip = film ? film->getClip(m_timelineObject.get()) : nullptr;
        if (!clip) {
            // A film that cannot be read would leave a gap in what is shown or written.
            VEXA_LOG(kTag, LOG_LEVEL_ERROR, "Failed to get clip of film id %d", filmId);
            return false;
        }
        GESTimelineElement* element = GES_TIMELINE_ELEMENT(clip);
        ges_timeline_element_set_start(element, parking);
        ges_timeline_element_set_duration(element, msToNs(records.last().endPosition));
        const QList<VexaGstEditingEffect*> effects = m_effects.value(filmId);
        if (!effects.isEmpty()) {
            GesHelper::applyClipEffects(clip, effects);
        }
        addEffect(clip, "capsfilter caps=video/x-raw,pixel-aspect-ratio=1/1");
        if (outputSize) {
            addEffect(clip, kRenderQueue);
        }
        GESClip* current = clip;
        for (const ClipInfo& record : qAsConst(records)) {
            const ClipInfo placed = m_timeline.value(record.clipId, ClipInfo{record.clipId, filmId, 0, 0});
            GESTimelineElement* piece = GES_TIMELINE_ELEMENT(current);
            // The rest starts at its in-point's film time past the parking place.
            const guint64 cut = piece->start + (msToNs(record.endPosition) - piece->inpoint);
            GESClip* rest = nullptr;
            if (cut < piece->start + piece->duration) {
                rest = ges_clip_split(current, cut);
                if (!rest) {
                    VEXA_LOG(kTag, LOG_LEVEL_ERROR, "Failed to split clip of film id %d at %d", filmId,
                             record.endPosition);
                    return false;
                }
            }
            // Trimmed where it waits, then moved: it never covers another piece on the way.
            const bool trimmed = ges_timeline_element_set_duration(piece, msToNs(placed.endPosition - placed.startPosition))
                                 && ges_timeline_element_set_inpoint(piece, msToNs(record.startPosition));
            if (!trimmed || !ges_timeline_element_set_start(piece, msToNs(placed.startPosition))) {
                VEXA_LOG(kTag, LOG_LEVEL_ERROR, "Failed to place clip id %d of film id %d", record.clipId, filmId);
                return false;
            }
            if (outputSize) {
                const auto source = GstRef<GESTrackElement>::adopt(
                    ges_clip_find_track_element(current, nullptr, GES_TYPE_VIDEO_SOURCE));
                if (source) {
                    QSize scaled = *outputSize;
                    int x = 0;
                    int y = 0;
                    getScaleSizeAndPosition(filmId, *outputSize, scaled, x, y);
                    ges_track_element_set_child_properties(source.get(), "width", scaled.width(), "height",
                                                           scaled.height(), "posx", x, "posy", y, nullptr);
                }
            }
            if (rest) {
                current = rest;
            }
        }
    }
    return true;
}

void VexaGstEditingGraph::getScaleSizeAndPosition(int filmId, QSize& outputSize, QSize& scaledSize, int& x, int& y)
{
    x = 0;
    y = 0;
    bool quarterTurn = false;
    for (const VexaGstEditingEffect* effect : m_effects.value(filmId)) {
        if (effect && effect->getType() == VexaGstEditingEffect::ROTATE
            && GesHelper::isQuarterTurn(static_cast<const VexaGstRotateEffect*>(effect)->rotateMode)) {
            quarterTurn = true;
            break;
        }
    }
    if (!quarterTurn) {
        return;
    }
    VexaGstMediaInfo* info = getMediaInfo(filmId);
    VexaGstVideoTrack* track = info ? info->getVideoTrack(0) : nullptr;
    if (!track || track->height <= 0 || outputSize.height() <= 0) {
        return;
    }
    const double r = static_cast<double>(track->width) / track->height;
    const double w = outputSize.width();
    const double h = outputSize.height();
    if (1.0 / r > w / h) {
        x = 0;
        scaledSize.setHeight(static_cast<int>(r * w));
        y = outputSize.height() / 2 - scaledSize.height() / 2;
    } else if (1.0 / r < w / h) {
        scaledSize.setWidth(static_cast<int>(h / r));
        x = outputSize.width() / 2 - scaledSize.width() / 2;
        y = 0;
    }
}
