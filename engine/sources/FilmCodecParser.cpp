/*
 * Builds a short-lived GStreamer pipeline, filesrc into the demuxer of the container, and reads
 * each track's codec from the pads that demuxer adds. startParse wires the elements and returns;
 * codecCb then reports tracks, while noMorePadCb, busMessageCb and timeoutCb compete to report the
 * final status through finish, which lets the first one pass. Reporting tears nothing down:
 * pipeline, bus watch and any pending timer stay until stopParse, which a new start and the
 * destructor also call.
 */
#include "FilmCodecParser.h"

#include "GraphHelper.h"
#include "VexaGstLog.h"

namespace {
const char* kTag = "FilmCodecParser";
}

FilmCodecParser::FilmCodecParser()
{
    // Queued connections copy their arguments by registered type, so both enums are made known to
    // Qt before a signal can carry them.
    qRegisterMetaType<MEDIA_CODEC>("MEDIA_CODEC");
    qRegisterMetaType<SOURCE_STATUS>("SOURCE_STATUS");
}

FilmCodecParser::FilmCodecParser(VideoCallback video, AudioCallback audio, FinishCallback finish, void* userData)
    : FilmCodecParser()
{
    m_videoCallback = video;
    m_audioCallback = audio;
    m_finishCallback = finish;
    m_callbackUserData = userData;
}

FilmCodecParser::~FilmCodecParser()
{
    stopParse();
}

void FilmCodecParser::startParse(QString path, MEDIA_FORMAT format)
{
    VEXA_TRACE(kTag, LOG_LEVEL_DEBUG2);
    stopParse();
    // Reset after stopParse has shut the old pipeline down; reset earlier, a late report from the
    // old run could use up the new run's single status.
    m_finished = false;
    const char* demuxName = nullptr;
    switch (format) {
    case MEDIA_FORMAT_MP4:
    case MEDIA_FORMAT_QUICKTIME: demuxName = "qtdemux"; break;
    case MEDIA_FORMAT_MATROSKA: demuxName = "matroskademux"; break;
    case MEDIA_FORMAT_AVI: demuxName = "avidemux"; break;
    default: break;
    }
    m_pipeline = gst_pipeline_new(nullptr);
    m_bus = gst_element_get_bus(m_pipeline);
    // Served by the engine's GLib main-loop thread.
    m_busWatch = gst_bus_add_watch(m_bus, busMessageCb, this);
    GstElement* file = GraphHelper::addElementToPipeline(m_pipeline, "filesrc", nullptr);
    if (!file) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to create filesrc element");
        // This and the other early exits report from inside startParse, before it returns, and
        // leave the partly built pipeline for stopParse to release.
        finish(SOURCE_DETECTION_FAILED);
        return;
    }
    g_object_set(file, "location", path.toUtf8().constData(), nullptr);
    if (!demuxName) {
        finish(SOURCE_MEDIA_TYPE_NOT_ACCEPTED);
        return;
    }
    m_demuxer = GraphHelper::addElementToPipeline(m_pipeline, demuxName, nullptr);
    if (!m_demuxer) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to create demux element");
        finish(SOURCE_DETECTION_FAILED);
        return;
    }
    if (!gst_element_link(file, m_demuxer)) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to link to demux element");
        finish(SOURCE_DETECTION_FAILED);
        return;
    }
    // The demuxer adds its source pads while it reads the file, so both handlers must be connected
    // before the pipeline starts or early tracks would be missed.
    g_signal_connect(m_demuxer, "pad-added", G_CALLBACK(codecCb), this);
    g_signal_connect(m_demuxer, "no-more-pads", G_CALLBACK(noMorePadCb), this);
    // A demuxer that neither finishes nor fails must not keep its owner waiting.
    m_timeout = g_timeout_add(kParseTimeoutMs, timeoutCb, this);
    gst_element_set_state(m_pipeline, GST_STATE_PLAYING);
}

void FilmCodecParser::stopParse()
{
    if (m_timeout) {
        g_source_remove(m_timeout);
        m_timeout = 0;
    }
    if (m_pipeline) {
        // Elements must be in the NULL state before their last reference goes. The change also
        // ends the streaming threads on which the demuxer calls codecCb and noMorePadCb.
        gst_element_set_state(m_pipeline, GST_STATE_NULL);
        gst_object_unref(m_pipeline);
        m_pipeline = nullptr;
        m_demuxer = nullptr;
    }
    if (m_busWatch) {
        g_source_remove(m_busWatch);
        m_busWatch = 0;
    }
    if (m_bus) {
        gst_object_unref(m_bus);
        m_bus = nullptr;
    }
}

void FilmCodecParser::finish(SOURCE_STATUS status)
{
    // Reports can come from a streaming thread and from the main loop at once; the atomic exchange
    // picks one. If "no-more-pads" sends SOURCE_OK first, a later bus error finds true here and is
    // dropped.
    if (m_finished.exchange(true)) {
        return;
    }
    if (m_finishCallback) {
        m_finishCallback(status, m_callbackUserData);
    } else {
        Q_EMIT finishParsingMediaType(status);
    }
}

gboolean FilmCodecParser::timeoutCb(void* data)
{
    auto* self = static_cast<FilmCodecParser*>(data);
    // Returning G_SOURCE_REMOVE destroys this source, so its id is forgotten first; otherwise
    // stopParse would try to remove an id that no longer exists.
    self->m_timeout = 0;
    if (!self->m_finished.load()) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "the film's tracks were not found in time");
        self->finish(SOURCE_DETECTION_FAILED);
    }
    return G_SOURCE_REMOVE;
}

void FilmCodecParser::codecCb(GstElement*, GstPad* pad, void* data)
{
    auto* self = static_cast<FilmCodecParser*>(data);
    // Each pad gets a sink, even one with an unknown codec: data pushed into an unlinked pad
    // returns a not-linked error, which can stop the demuxer before it has shown all its tracks.
    GstElement* sink = GraphHelper::addElementToPipeline(self->m_pipeline, "fakesink", nullptr);
    if (sink) {
        GraphHelper::connect(pad, sink);
        // An element added to a running pipeline does not take over its state, so the sink is
        // started by hand.
        gst_element_set_state(sink, GST_STATE_PLAYING);
    }
    const MEDIA_CODEC codec = GraphHelper::getPadCodec(pad);
    if (codec == MEDIA_CODEC_NONE) {
        return;
    }
    if (GraphHelper::isVideo(codec)) {
        // Gives a new reference or null. Without caps the track is still reported, with the size
        // (-1, -1).
        GstCaps* caps = gst_pad_get_current_caps(pad);
        const QSize size = caps ? GraphHelper::getCapsResolution(caps) : QSize(-1, -1);
        if (caps) {
            gst_caps_unref(caps);
        }
        if (self->m_videoCallback) {
            self->m_videoCallback(codec, size, self->m_callbackUserData);
        } else {
            Q_EMIT self->newVideo(codec, size);
        }
    } else if (GraphHelper::isAudio(codec)) {
        if (self->m_audioCallback) {
            self->m_audioCallback(codec, self->m_callbackUserData);
        } else {
            Q_EMIT self->newAudio(codec);
        }
    } else {
        VEXA_LOG(kTag, LOG_LEVEL_WARNING, "codec %d is not supported", static_cast<int>(codec));
    }
}

void FilmCodecParser::noMorePadCb(GstElement*, void* data)
{
    static_cast<FilmCodecParser*>(data)->finish(SOURCE_OK);
}

gboolean FilmCodecParser::busMessageCb(GstBus*, GstMessage* message, void* data)
{
    auto* self = static_cast<FilmCodecParser*>(data);
    if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR) {
        self->finish(SOURCE_DETECTION_FAILED);
    } else if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_EOS && !self->m_finished.load()) {
        // The file ended before its demuxer knew all its tracks.
        self->finish(SOURCE_DETECTION_FAILED);
    }
    return G_SOURCE_CONTINUE;
}
