// The media information record and its parser over GStreamer's discoverer. The discoverer
// reports on the default GLib context, which the engine's main-loop thread serves.
#include "VexaGstMediaInfo.h"

#include <gst/pbutils/pbutils.h>

#include "VexaGstLog.h"

namespace {
const char* kTag = "MediaParser";
// When it runs out, the discoverer reports a result other than OK, which onDiscovered treats as a
// failure.
constexpr GstClockTime kDiscoverTimeout = 5 * GST_SECOND;
} // namespace

// --- VexaGstMediaInfo -------------------------------------------------------------------------

VexaGstMediaInfo::VexaGstMediaInfo(const VexaGstMediaInfo& other)
{
    *this = other;
}

VexaGstMediaInfo::~VexaGstMediaInfo()
{
    clear();
}

VexaGstMediaInfo& VexaGstMediaInfo::operator=(const VexaGstMediaInfo& other)
{
    // Without this test, clear() would delete the very tracks that are about to be copied.
    if (this == &other) {
        return *this;
    }
    // Frees the target's old tracks. When called from the copy constructor the lists are still
    // empty and this does nothing.
    clear();
    // Callers read the container kind and duration of the copy too, not only its tracks.
    format = other.format;
    duration = other.duration;
    for (const VexaGstVideoTrack* track : other.m_videoTracks) {
        m_videoTracks.append(new VexaGstVideoTrack(*track));
    }
    for (const VexaGstAudioTrack* track : other.m_audioTracks) {
        m_audioTracks.append(new VexaGstAudioTrack(*track));
    }
    return *this;
}

VexaGstVideoTrack* VexaGstMediaInfo::getVideoTrack(int index) const
{
    return index >= 0 && index < m_videoTracks.size() ? m_videoTracks.at(index) : nullptr;
}

VexaGstAudioTrack* VexaGstMediaInfo::getAudioTrack(int index) const
{
    return index >= 0 && index < m_audioTracks.size() ? m_audioTracks.at(index) : nullptr;
}

void VexaGstMediaInfo::clear()
{
    // qDeleteAll leaves the dead pointers in the list, so the list must be emptied too or the next
    // clear() would delete them again. Pointers handed out by getVideoTrack() and getAudioTrack()
    // end here.
    qDeleteAll(m_videoTracks);
    m_videoTracks.clear();
    qDeleteAll(m_audioTracks);
    m_audioTracks.clear();
}

// --- MediaParser ------------------------------------------------------------------------------

MediaParser::MediaParser()
{
    VEXA_TRACE(kTag, LOG_LEVEL_DEBUG2);
    // Lets a queued connection carry the status to a receiver living in another thread than the
    // one that emits it.
    qRegisterMetaType<PARSE_MEDIA_STATUS>("PARSE_MEDIA_STATUS");
}

MediaParser::~MediaParser()
{
    VEXA_TRACE(kTag, LOG_LEVEL_DEBUG2);
    if (m_discoverer) {
        // Stops the discovery first, then disconnects the handlers, so no callback can reach this
        // object after it is freed; only then is the reference dropped.
        gst_discoverer_stop(m_discoverer);
        g_signal_handlers_disconnect_by_data(m_discoverer, this);
        gst_object_unref(m_discoverer);
        m_discoverer = nullptr;
    }
    // The pointer from getMediaInfo() dies with the parser, so callers who need the record longer
    // must copy it.
    delete m_mediaInfo;
}

// Turns the path into a URI, creates a discoverer and queues that single URI; the outcome arrives
// later through onDiscovered and onFinished. After a successful start m_discoverer stays set until
// destruction, so the parser refuses further calls even when the file is done. The failure paths
// leave it null, so parse() may be tried again.
bool MediaParser::parse(int id, QString path)
{
    VEXA_TRACE(kTag, LOG_LEVEL_DEBUG2);
    if (m_discoverer) {
        // One parser, one file: a second start would drop the first discoverer while it runs.
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "a parse is already under way");
        return false;
    }
    GError* error = nullptr;
    gchar* uri = path.isEmpty() ? nullptr : gst_filename_to_uri(path.toUtf8().constData(), &error);
    if (error) {
        g_error_free(error);
    }
    // Covers both an empty path, which sets no error, and a failed conversion. Whether the file
    // can be read shows only during discovery.
    if (!uri) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "invalid path");
        return false;
    }
    m_discoverer = gst_discoverer_new(kDiscoverTimeout, nullptr);
    if (!m_discoverer) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to create discoverer instance");
        g_free(uri);
        return false;
    }
    // Stored before discovery starts, because onFinished may run on the main-loop thread before
    // this method returns.
    m_id = id;
    g_signal_connect(m_discoverer, "discovered", G_CALLBACK(onDiscovered), this);
    g_signal_connect(m_discoverer, "finished", G_CALLBACK(onFinished), this);
    // Attaches the discoverer to the calling thread's default GLib context. A thread that has
    // pushed a context of its own must serve that context, or the callbacks never come.
    gst_discoverer_start(m_discoverer);
    if (!gst_discoverer_discover_uri_async(m_discoverer, uri)) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to start discoverer uri [%s]", uri);
        // Same teardown order as the destructor; the reset to null is what permits another
        // attempt.
        gst_discoverer_stop(m_discoverer);
        g_signal_handlers_disconnect_by_data(m_discoverer, this);
        gst_object_unref(m_discoverer);
        m_discoverer = nullptr;
        g_free(uri);
        return false;
    }
    // The discoverer keeps its own copy of the URI.
    g_free(uri);
    return true;
}

// Fills the record and the status but emits nothing; onFinished does that afterwards. On every
// failure the record is deleted, so getMediaInfo() returns null.
void MediaParser::onDiscovered(GstDiscoverer*, GstDiscovererInfo* info, GError*, MediaParser* parser)
{
    VEXA_TRACE(kTag, LOG_LEVEL_DEBUG2);
    const GstDiscovererResult result = gst_discoverer_info_get_result(info);
    // These are declared ahead of the first goto because C++ forbids jumping past an initialised
    // variable into its scope. For the same reason duration and ms sit in a block of their own
    // below.
    const GstTagList* tags = nullptr;
    MEDIA_FORMAT format = MEDIA_FORMAT_UNKNOWN;
    gchar* container = nullptr;
    if (result != GST_DISCOVERER_OK) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to discover [%d]", static_cast<int>(result));
        goto failed;
    }
    // The list belongs to info and is not released here. A file without tags fails, even if its
    // caps would name the container.
    tags = gst_discoverer_info_get_tags(info);
    if (!tags) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to get media tags");
        goto failed;
    }
    delete parser->m_mediaInfo;
    parser->m_mediaInfo = new VexaGstMediaInfo();
    // The string is a copy that must be freed. A container tag with an unknown name fails at once;
    // the caps are consulted only when the tag is absent.
    if (gst_tag_list_get_string(tags, GST_TAG_CONTAINER_FORMAT, &container)) {
        format = getMediaFormatByString(container);
        if (format == MEDIA_FORMAT_UNKNOWN) {
            VEXA_LOG(kTag, LOG_LEVEL_ERROR, "unknown format %s", container);
        }
        g_free(container);
        if (format == MEDIA_FORMAT_UNKNOWN) {
            goto failed;
        }
    } else {
        format = getContainerFormat(info);
        if (format == MEDIA_FORMAT_UNKNOWN) {
            VEXA_LOG(kTag, LOG_LEVEL_ERROR, "container format not found");
            goto failed;
        }
    }
    {
        parser->m_mediaInfo->format = format;
        const GstClockTime duration = gst_discoverer_info_get_duration(info);
        // An unknown duration stays 0; one beyond the 32-bit millisecond range is clamped.
        qint64 ms = GST_CLOCK_TIME_IS_VALID(duration) ? static_cast<qint64>(duration / GST_MSECOND) : 0;
        // GStreamer counts in nanoseconds: 12.345 s is 12,345,000,000, which divided by 1,000,000
        // gives 12345.
        parser->m_mediaInfo->duration = static_cast<int>(qMin<qint64>(ms, G_MAXINT32));
        parseStreamInfo(info, parser->m_mediaInfo);
        // Set whatever tracks were found, so a file whose container is known but which yields no
        // track still counts as parsed.
        parser->m_status = PARSE_MEDIA_STATUS_OK;
        return;
    }
failed:
    // m_status needs no change: it starts as failed, and a parser handles one file, so no earlier
    // success can linger.
    delete parser->m_mediaInfo;
    parser->m_mediaInfo = nullptr;
}

void MediaParser::onFinished(GstDiscoverer*, MediaParser* parser)
{
    VEXA_TRACE(kTag, LOG_LEVEL_DEBUG2);
    // Runs after the single URI has been dealt with, in the thread serving the GLib context. If no
    // successful discovery came before, the initial failed status is what goes out.
    Q_EMIT parser->mediaParsed(parser->m_status, parser->m_id);
}

MEDIA_FORMAT MediaParser::getMediaFormatByString(const char* text)
{
    if (!text) {
        return MEDIA_FORMAT_UNKNOWN;
    }
    const struct {
        const char* name;
        MEDIA_FORMAT format;
    } rows[] = {{"ISO MP4/M4A", MEDIA_FORMAT_MP4},
                {"Matroska", MEDIA_FORMAT_MATROSKA},
                {"Quicktime", MEDIA_FORMAT_QUICKTIME},
                {"AVI", MEDIA_FORMAT_AVI},
                {"Flash", MEDIA_FORMAT_FLV}};
    for (const auto& row : rows) {
        // Exact and case-sensitive: "AVI" is found, "avi" gives MEDIA_FORMAT_UNKNOWN.
        if (g_strcmp0(text, row.name) == 0) {
            return row.format;
        }
    }
    return MEDIA_FORMAT_UNKNOWN;
}

MEDIA_CODEC MediaParser::getMediaCodecByString(const char* text)
{
    if (!text) {
        return MEDIA_CODEC_NONE;
    }
    // A substring test, because descriptions of this codec carry additions: "H.264 / AVC" and
    // "H.264 (High Profile)" both match. The other codecs must match in full.
    if (strstr(text, "H.264") || g_strcmp0(text, "H264") == 0) {
        return MEDIA_CODEC_H264;
    }
    if (g_strcmp0(text, "MPEG-4 AAC audio") == 0 || g_strcmp0(text, "MPEG-4 AAC") == 0) {
        return MEDIA_CODEC_AAC;
    }
    if (g_strcmp0(text, "Mu-law audio") == 0) {
        return MEDIA_CODEC_MULAW;
    }
    if (g_strcmp0(text, "Opus") == 0) {
        return MEDIA_CODEC_OPUS;
    }
    return MEDIA_CODEC_NONE;
}

// Walks the stream chain to the first container and names its format from the caps. Each step
// yields a new reference: top is kept until the end, while later nodes are released as the walk
// leaves them.
MEDIA_FORMAT MediaParser::getContainerFormat(GstDiscovererInfo* info)
{
    GstDiscovererStreamInfo* top = gst_discoverer_info_get_stream_info(info);
    GstDiscovererStreamInfo* stream = top;
    MEDIA_FORMAT format = MEDIA_FORMAT_UNKNOWN;
    bool found = false;
    while (stream) {
        if (GST_IS_DISCOVERER_CONTAINER_INFO(stream)) {
            found = true;
            GstCaps* caps = gst_discoverer_stream_info_get_caps(stream);
            // The description function accepts only fixed caps. Other caps leave the format
            // unknown although a container was found.
            if (caps && gst_caps_is_fixed(caps)) {
                gchar* description = gst_pb_utils_get_codec_description(caps);
                // A null description is fine here; the lookup answers it with
                // MEDIA_FORMAT_UNKNOWN.
                format = getMediaFormatByString(description);
                if (format == MEDIA_FORMAT_UNKNOWN) {
                    VEXA_LOG(kTag, LOG_LEVEL_ERROR, "unknown format %s", description ? description : "");
                }
                g_free(description);
            }
            if (caps) {
                gst_caps_unref(caps);
            }
            break;
        }
        GstDiscovererStreamInfo* next = gst_discoverer_stream_info_get_next(stream);
        if (stream != top) {
            gst_discoverer_stream_info_unref(stream);
        }
        stream = next;
    }
    // After a break, stream still holds the container's reference. It is released separately
    // unless it is top, which is released just below; doing both for top would drop one reference
    // twice.
    if (stream && stream != top) {
        gst_discoverer_stream_info_unref(stream);
    }
    if (top) {
        gst_discoverer_stream_info_unref(top);
    }
    if (!found) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to find container");
    }
    return format;
}

// Adds a track for each video or audio stream directly inside a container, in the order the
// discoverer lists them. A stream outside any container adds none, and the children of a nested
// container are not searched from here. The result is true in every case.
bool MediaParser::parseStreamInfo(GstDiscovererInfo* info, VexaGstMediaInfo* mediaInfo)
{
    GstDiscovererStreamInfo* stream = gst_discoverer_info_get_stream_info(info);
    while (stream) {
        if (GST_IS_DISCOVERER_CONTAINER_INFO(stream)) {
            GList* children = gst_discoverer_container_info_get_streams(GST_DISCOVERER_CONTAINER_INFO(stream));
            for (GList* item = children; item; item = item->next) {
                auto* child = static_cast<GstDiscovererStreamInfo*>(item->data);
                if (GST_IS_DISCOVERER_VIDEO_INFO(child)) {
                    parseVideoStream(child, mediaInfo);
                } else if (GST_IS_DISCOVERER_AUDIO_INFO(child)) {
                    parseAudioStream(child, mediaInfo);
                }
            }
            // Releases the children along with the list, so no child pointer may be kept beyond
            // the loop.
            gst_discoverer_stream_info_list_free(children);
        }
        // The next node must be fetched before the current one is released.
        GstDiscovererStreamInfo* next = gst_discoverer_stream_info_get_next(stream);
        gst_discoverer_stream_info_unref(stream);
        stream = next;
    }
    return true;
}

namespace {
// Looks up one codec tag and maps it to the enum. Missing tags, a missing entry and an unknown
// name each log a warning and give MEDIA_CODEC_NONE, so the caller can still record the track.
MEDIA_CODEC codecFromTags(GstDiscovererStreamInfo* stream, const char* tag, const char* missingTags,
                          const char* missingCodec)
{
    const GstTagList* tags = gst_discoverer_stream_info_get_tags(stream);
    if (!tags) {
        VEXA_LOG(kTag, LOG_LEVEL_WARNING, "%s", missingTags);
        return MEDIA_CODEC_NONE;
    }
    gchar* text = nullptr;
    if (!gst_tag_list_get_string(tags, tag, &text)) {
        VEXA_LOG(kTag, LOG_LEVEL_WARNING, "%s", missingCodec);
        return MEDIA_CODEC_NONE;
    }
    const MEDIA_CODEC codec = MediaParser::getMediaCodecByString(text);
    if (codec == MEDIA_CODEC_NONE) {
        VEXA_LOG(kTag, LOG_LEVEL_WARNING, "unknown format %s", text);
    }
    g_free(text);
    return codec;
}
} // namespace

void MediaParser::parseVideoStream(GstDiscovererStreamInfo* stream, VexaGstMediaInfo* mediaInfo)
{
    auto* track = new VexaGstVideoTrack();
    track->codec = codecFromTags(stream, GST_TAG_VIDEO_CODEC, "failed to get video tags", "Video codec not found");
    auto* video = GST_DISCOVERER_VIDEO_INFO(stream);
    track->width = static_cast<int>(gst_discoverer_video_info_get_width(video));
    track->height = static_cast<int>(gst_discoverer_video_info_get_height(video));
    // The discoverer's value is unsigned: 3,000,000,000 would turn negative in an int, so it is
    // capped at 2,147,483,647.
    track->bitrate = static_cast<int>(qMin<guint>(gst_discoverer_video_info_get_bitrate(video), G_MAXINT32));
    VEXA_LOG(kTag, LOG_LEVEL_INFO, "Find video stream: Codec: %d, Width: %d, Height: %d, Birate: %d",
             static_cast<int>(track->codec), track->width, track->height, track->bitrate);
    // Ownership passes to the record. The track is added even with an unknown codec, so the track
    // count still matches the streams found.
    mediaInfo->addVideoTrack(track);
}

void MediaParser::parseAudioStream(GstDiscovererStreamInfo* stream, VexaGstMediaInfo* mediaInfo)
{
    auto* track = new VexaGstAudioTrack();
    track->codec = codecFromTags(stream, GST_TAG_AUDIO_CODEC, "failed to get audio tags", "Audio codec not found");
    // Capped for the same reason as the video bitrate.
    track->bitrate = static_cast<int>(
        qMin<guint>(gst_discoverer_audio_info_get_bitrate(GST_DISCOVERER_AUDIO_INFO(stream)), G_MAXINT32));
    VEXA_LOG(kTag, LOG_LEVEL_INFO, "Find audio stream: Codec: %d, Birate: %d", static_cast<int>(track->codec),
             track->bitrate);
    mediaInfo->addAudioTrack(track);
}
