/*
 * Represents one film file for the editing timeline and takes thumbnails from it in the
 * background. getClip places the film on a new layer of the caller's timeline and keeps a
 * reference to the clip. captureThumbnailSequence stores the request in members and starts a
 * thread, which builds a separate pipeline and timeline, seeks to each position and emits the
 * pictures. Those members are shared with the thread without a lock, so a running capture is
 * joined before they change and before the object goes away.
 */
#include "EditingFilmInfo.h"

#include <QFileInfo>
#include <QImage>
#include <cstring>
#include <ges/ges.h>

#include "GstRef.h"
#include "VexaGstLog.h"
#include "VexaGstMediaInfo.h"
#include "VexaThread.h"

namespace {
const char* kTag = "EditingFilmInfo";

// A broken file must not hold the capture, and with it removeFilm or the graph's destruction,
// for ever: every wait for a state is bounded.
constexpr GstClockTime kStateTimeout = 5 * GST_SECOND;

// Matches the g_malloc in takeThumbnail; QImage calls it when the last image sharing the bytes is
// gone.
void freeImageBytes(void* data)
{
    g_free(data);
}
} // namespace

// If no uri can be made, m_uri stays empty and isReadable later refuses the film, so construction
// itself does not fail.
EditingFilmInfo::EditingFilmInfo(int filmId, const QString& path, MediaParser* parser)
    : m_filmId(filmId), m_path(path), m_parser(parser)
{
    GError* error = nullptr;
    gchar* uri = gst_filename_to_uri(path.toUtf8().constData(), &error);
    if (uri) {
        m_uri = QString::fromUtf8(uri);
        g_free(uri);
    } else {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "Failed to make a uri of [%s]: %s", path.toUtf8().constData(),
                 error ? error->message : "");
    }
    g_clear_error(&error);
}

// The thread works on this object's members, so it has to end before anything is released.
EditingFilmInfo::~EditingFilmInfo()
{
    // Joins a running capture.
    m_thumbnailThread.reset();
    releaseClip();
}

VexaGstMediaInfo* EditingFilmInfo::getMediaInfo() const
{
    return m_parser ? m_parser->getMediaInfo() : nullptr;
}

// The first success is cached: later calls return the same clip whatever timeline they pass, until
// releaseClip. A failure caches nothing, so the next call tries again. The caller gets a borrowed
// pointer.
GESClip* EditingFilmInfo::getClip(GESTimeline* timeline)
{
    if (m_clip) {
        return m_clip.get();
    }
    if (!timeline || !isReadable()) {
        return nullptr;
    }
    // Our own reference, so that a clip refused by the layer is released here.
    auto clip = GstRef<GESClip>::adopt(GES_CLIP(ges_uri_clip_new(m_uri.toUtf8().constData())));
    if (!clip) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "Failed to create clip [uri: %s]", m_uri.toUtf8().constData());
        return nullptr;
    }
    GESLayer* layer = ges_timeline_append_layer(timeline);
    if (!layer || !ges_layer_add_clip(layer, clip.get())) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "Failed to add clip to layer [uri: %s]", m_uri.toUtf8().constData());
        return nullptr;
    }
    m_clip = std::move(clip);
    return m_clip.get();
}

bool EditingFilmInfo::isReadable() const
{
    // The editing services' discovery of a file that is gone can stall until its time-out and
    // then crash in the media framework: such a file is not handed to it.
    if (m_uri.isEmpty() || !QFileInfo(m_path).isReadable()) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "film file cannot be read [%s]", m_path.toUtf8().constData());
        return false;
    }
    return true;
}

void EditingFilmInfo::releaseClip()
{
    m_clip.reset();
}

// Positions and interval are in milliseconds. True means only that the thread was started;
// failures after that arrive through getThumbnail. The call blocks while an earlier capture
// finishes.
bool EditingFilmInfo::captureThumbnailSequence(int startPosition, int endPosition, int interval, int width, int height)
{
    // An interval of 0 or less over a range would never reach its end.
    if (startPosition < 0 || endPosition < startPosition || (interval <= 0 && startPosition != endPosition)
        || width <= 0 || height <= 0) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "Invalid parameters. [startPosition: %d endPosition: %d]", startPosition,
                 endPosition);
        return false;
    }
    // The previous capture ends before the request changes.
    m_thumbnailThread.reset();
    m_startPosition = startPosition;
    m_endPosition = endPosition;
    m_interval = interval;
    m_width = width;
    m_height = height;
    m_thumbnailThread = std::make_unique<VexaThread>();
    m_thumbnailThread->startThread(0, &EditingFilmInfo::captureThumbnail, this);
    return true;
}

int EditingFilmInfo::captureThumbnail(void* film)
{
    static_cast<EditingFilmInfo*>(film)->onCaptureThumbnail();
    return 0;
}

// Runs on the capture thread, so getThumbnail is emitted from there. An index of -1 reports that
// no pipeline could be built. A null image at a normal index is one failed picture, and the
// sequence goes on. Images are not deleted here after the signal.
void EditingFilmInfo::onCaptureThumbnail()
{
    if (!createCaptureThumbnailPipeline()) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to create thumbnail pipeline");
        Q_EMIT getThumbnail(m_filmId, -1, 0, nullptr, true);
        return;
    }
    const int start = m_startPosition;
    const int end = m_endPosition;
    // A single position needs a step above 0 so that the loop ends after one pass.
    const int interval = start == end ? 1 : m_interval;
    // With start 0, end 200 and interval 300 not even one step fits, so the receiver gets one
    // final signal without an image.
    if (end < start + interval && start != end) {
        // The range holds no thumbnail.
        Q_EMIT getThumbnail(m_filmId, 0, 0, nullptr, true);
    } else {
        int index = 0;
        // For 0 to 1000 in steps of 300 the positions are 0, 300, 600 and 900; the last is marked
        // complete because 1200 is past the end. The 64-bit counter keeps the step beyond the end
        // from overflowing.
        for (qint64 p = start; p <= end; p += interval, ++index) {
            const bool complete = p + interval > end;
            const int position = static_cast<int>(p);
            QImage* image = takeThumbnail(position);
            Q_EMIT getThumbnail(m_filmId, index, position, image, complete);
        }
    }
    releaseCapturePipeline();
}

// Needs the paused pipeline from createCaptureThumbnailPipeline. Returns a new image, or null if
// any step fails.
QImage* EditingFilmInfo::takeThumbnail(int position)
{
    GstElement* pipeline = GST_ELEMENT(m_capturePipeline.get());
    const gint64 target = static_cast<gint64>(position) * GST_MSECOND;
    if (!gst_element_seek(pipeline, 1.0, GST_FORMAT_TIME, GST_SEEK_FLAG_FLUSH, GST_SEEK_TYPE_SET, target,
                          GST_SEEK_TYPE_NONE, GST_CLOCK_TIME_NONE)) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to seek to %d", position);
        return nullptr;
    }
    // Polls for up to about a second until the flushing seek shows in the position. Running out is
    // not an error; the picture is requested anyway.
    for (int i = 0; i < 1000; ++i) {
        gint64 now = -1;
        if (gst_element_query_position(pipeline, GST_FORMAT_TIME, &now) && now >= target) {
            break;
        }
        g_usleep(1000);
    }
    if (gst_element_get_state(pipeline, nullptr, nullptr, kStateTimeout) == GST_STATE_CHANGE_FAILURE) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to wait for the picture at %d", position);
        return nullptr;
    }
    const auto sample = GstRef<GstSample>::adopt(ges_pipeline_get_thumbnail_rgb24(m_capturePipeline.get(), m_width, m_height));
    if (!sample) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to take thumbnail at %d", position);
        return nullptr;
    }
    QImage* image = nullptr;
    GstBuffer* buffer = gst_sample_get_buffer(sample.get());
    GstMapInfo map;
    // Packed RGB rows are padded to a multiple of 4 bytes.
    const int stride = GST_ROUND_UP_4(m_width * 3);
    // A width of 101 gives 303 bytes, padded to a stride of 304, so a height of 10 needs 3040
    // bytes. A smaller buffer is refused, since the copy below would read past its end.
    const gsize needed = static_cast<gsize>(stride) * static_cast<gsize>(m_height);
    if (buffer && gst_buffer_map(buffer, &map, GST_MAP_READ)) {
        if (map.size >= needed) {
            // The mapped memory is valid only until the unmap, and QImage does not copy the bytes
            // it is given, so it gets its own block together with the function that frees it.
            auto* bytes = static_cast<uchar*>(g_malloc(needed));
            std::memcpy(bytes, map.data, needed);
            image = new QImage(bytes, m_width, m_height, stride, QImage::Format_RGB888, &freeImageBytes, bytes);
        } else {
            VEXA_LOG(kTag, LOG_LEVEL_ERROR, "thumbnail too small [%zu of %zu bytes]", static_cast<size_t>(map.size),
                     static_cast<size_t>(needed));
        }
        gst_buffer_unmap(buffer, &map);
    }
    return image;
}

// Builds the capture pipeline and waits until it is paused, ready for seeking. It must not leave
// m_capturePipeline set when it fails, or the check at the top would refuse every later capture.
bool EditingFilmInfo::createCaptureThumbnailPipeline()
{
    if (m_capturePipeline) {
        VEXA_LOG(kTag, LOG_LEVEL_WARNING, "Thumbnail capture is in progress. Please try again later");
        return false;
    }
    const auto videoSink = GstRef<GstElement>::adopt(gst_element_factory_make("fakesink", nullptr));
    if (!videoSink) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "Failed to create video sink element");
        return false;
    }
    const auto audioSink = GstRef<GstElement>::adopt(gst_element_factory_make("fakesink", nullptr));
    if (!audioSink) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "Failed to create audio sink element");
        return false;
    }
    auto pipeline = GstRef<GESPipeline>::adopt(ges_pipeline_new());
    if (!pipeline) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "Failed to create thumbnail pipeline");
        return false;
    }
    // The pipeline takes references of its own to the sinks.
    ges_pipeline_preview_set_video_sink(pipeline.get(), videoSink.get());
    ges_pipeline_preview_set_audio_sink(pipeline.get(), audioSink.get());
    // Stored before the clip and timeline are made, so that releaseCapturePipeline can clean up
    // after the failures below.
    m_capturePipeline = std::move(pipeline);

    GESUriClip* clip = isReadable() ? ges_uri_clip_new(m_uri.toUtf8().constData()) : nullptr;
    if (!clip) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "Failed to create clip [uri: %s]", m_uri.toUtf8().constData());
        releaseCapturePipeline();
        return false;
    }
    m_captureTimeline = GstRef<GESTimeline>::adopt(ges_timeline_new_audio_video());
    GESLayer* layer = ges_timeline_append_layer(m_captureTimeline.get());
    if (!layer || !ges_layer_add_clip(layer, GES_CLIP(clip))) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "Failed to create clip [uri: %s]", m_uri.toUtf8().constData());
        releaseCapturePipeline();
        return false;
    }
    // Changes to a timeline take effect only once they are committed.
    ges_timeline_commit(m_captureTimeline.get());
    if (!ges_pipeline_set_timeline(m_capturePipeline.get(), m_captureTimeline.get())) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "Failed to set timeline of thumbnail pipeline");
        releaseCapturePipeline();
        return false;
    }
    // Pausing prerolls the pipeline, so a first picture is decoded. The change is usually
    // asynchronous, hence the wait; one still pending after 5 seconds is treated as a failure too.
    gst_element_set_state(GST_ELEMENT(m_capturePipeline.get()), GST_STATE_PAUSED);
    if (gst_element_get_state(GST_ELEMENT(m_capturePipeline.get()), nullptr, nullptr, kStateTimeout)
        != GST_STATE_CHANGE_SUCCESS) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to change pipeline state to PAUSE");
        releaseCapturePipeline();
        return false;
    }
    return true;
}

// Works on a half-built capture as well. GStreamer requires an element to be in the NULL state
// before its last reference goes, so the state change comes before the reset.
void EditingFilmInfo::releaseCapturePipeline()
{
    if (m_capturePipeline) {
        gst_element_set_state(GST_ELEMENT(m_capturePipeline.get()), GST_STATE_NULL);
        m_capturePipeline.reset();
    }
    m_captureTimeline.reset();
}
