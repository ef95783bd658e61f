#include "VexaGstRtspServer.h"

#include <atomic>
#include <gst/rtsp-server/rtsp-server.h>
#include <gst/video/video.h>
#include <sys/stat.h>

#include "GstIterate.h"
#include "GstRef.h"
#include "VexaGstLog.h"

namespace {
const char* kTag = "RtspServer";
const char* kRole = "user";

// Calls `visit` with every element of the bin, at any depth, made by the factory.
template <typename Visit>
void forEachMadeBy(GstElement* bin, const char* factory, Visit visit)
{
    walkIterator(
        gst_bin_iterate_all_by_element_factory_name(GST_BIN(bin), factory),
        [&visit](gpointer element) {
            visit(GST_ELEMENT(element));
            return true;
        },
        [] { return true; });
}

// --- Readers that stay connected -----------------------------------------------------------------
//
// Every client of a mount has its own media, whose two readers connect to the output's two
// shared-memory writers. GStreamer's writer (shmsink) sometimes drops a reader that did nothing
// wrong: when one reader leaves, the writer goes over its remaining readers again with the
// readiness of the same poll round, reads a second time from a reader it has already read, gets
// nothing (EAGAIN) and closes that reader ("One client has read error"). The dropped reader then
// reports "Control socket has closed" and ends its stream: one client leaving could end the sound
// or the picture of another, which then waited for ever. A reader dropped while its writer's
// socket is still there connects again instead: its error report and end of stream stay inside
// the media, and it is restarted off its streaming thread; its packets are copied out of the
// shared memory as they come, so that nothing of the old connection is left when it restarts.
const char* kReaderKey = "vexa-rtsp-reader";
// Each drop needs another client leaving; the bound only stops a writer that closes every new
// connection from keeping a reader busy for ever.
constexpr int kMaxReconnects = 100;

struct ReaderState {
    std::atomic<bool> dropped{false};
    std::atomic<int> reconnects{0};
};

ReaderState* readerState(GstObject* object)
{
    return object && GST_IS_ELEMENT(object) ? static_cast<ReaderState*>(g_object_get_data(G_OBJECT(object), kReaderKey))
                                            : nullptr;
}

bool writerIsThere(GstElement* reader)
{
    gchar* path = nullptr;
    g_object_get(reader, "socket-path", &path, nullptr);
    struct stat st {};
    const bool there = path && lstat(path, &st) == 0 && S_ISSOCK(st.st_mode);
    g_free(path);
    return there;
}

// The outermost bin holding the element (a new reference), or null once it is out of every bin.
GstRef<GstElement> outermostBin(GstElement* element)
{
    auto top = GstRef<GstObject>::adopt(gst_object_get_parent(GST_OBJECT(element)));
    while (top) {
        auto parent = GstRef<GstObject>::adopt(gst_object_get_parent(top.get()));
        if (!parent) {
            break;
        }
        top = std::move(parent);
    }
    return GstRef<GstElement>::adopt(GST_ELEMENT_CAST(top.release()));
}

// Runs on GStreamer's worker threads: a reader cannot restart from its own streaming thread.
void reconnectReader(GstElement* reader, gpointer)
{
    ReaderState* state = readerState(GST_OBJECT(reader));
    const auto pipeline = outermostBin(reader);
    if (!state || !pipeline) {
        return;
    }
    // The media's own state changes (play, pause, its end) wait until the reader is back in step.
    GST_STATE_LOCK(pipeline.get());
    gst_element_set_state(reader, GST_STATE_NULL);
    state->dropped = false;
    ++state->reconnects;
    const bool connected = gst_element_sync_state_with_parent(reader);
    GST_STATE_UNLOCK(pipeline.get());
    if (connected) {
        return;
    }
    // The writer went away meanwhile: the stream ends as it would have.
    VEXA_LOG(kTag, LOG_LEVEL_WARNING, "a client's reader could not connect again; its stream ends");
    const auto pad = GstRef<GstPad>::adopt(gst_element_get_static_pad(reader, "src"));
    const auto peer = GstRef<GstPad>::adopt(pad ? gst_pad_get_peer(pad.get()) : nullptr);
    if (peer) {
        gst_pad_send_event(peer.get(), gst_event_new_eos());
    }
}

// Synchronous on the posting (streaming) thread, before the media sees the message.
GstBusSyncReply onMediaMessage(GstBus*, GstMessage* message, gpointer)
{
    if (GST_MESSAGE_TYPE(message) != GST_MESSAGE_ERROR) {
        return GST_BUS_PASS;
    }
    ReaderState* state = readerState(GST_MESSAGE_SRC(message));
    if (!state) {
        return GST_BUS_PASS;
    }
    if (state->dropped) {
        return GST_BUS_DROP; // the streaming task's own report of the same drop
    }
    if (state->reconnects >= kMaxReconnects || !writerIsThere(GST_ELEMENT(GST_MESSAGE_SRC(message)))) {
        return GST_BUS_PASS;
    }
    state->dropped = true;
    VEXA_LOG(kTag, LOG_LEVEL_WARNING, "a client's reader was dropped by its writer; it connects again");
    return GST_BUS_DROP;
}

GstPadProbeReturn onReaderEvent(GstPad* pad, GstPadProbeInfo* info, gpointer)
{
    if (GST_EVENT_TYPE(GST_PAD_PROBE_INFO_EVENT(info)) != GST_EVENT_EOS) {
        return GST_PAD_PROBE_OK;
    }
    const auto reader = GstRef<GstElement>::adopt(gst_pad_get_parent_element(pad));
    ReaderState* state = reader ? readerState(GST_OBJECT(reader.get())) : nullptr;
    const bool resume = state && state->dropped;
    if (resume) {
        gst_element_call_async(reader.get(), reconnectReader, nullptr, nullptr);
    }
    return resume ? GST_PAD_PROBE_DROP : GST_PAD_PROBE_OK;
}

// A reader's packets leave the shared memory at once. A reader restarted while its pipeline still
// held packets of the old connection lost the new one when the last of those went (the old
// connection's release clears the reader's poll entry, and the reader then spins on it); the
// parsers and payloaders of a media keep such packets until more data comes.
GstPadProbeReturn copyOutOfSharedMemory(GstPad*, GstPadProbeInfo* info, gpointer)
{
    GstBuffer* packet = GST_PAD_PROBE_INFO_BUFFER(info);
    GstBuffer* copy = gst_buffer_copy_deep(packet);
    if (!copy) {
        return GST_PAD_PROBE_OK;
    }
    gst_buffer_unref(packet);
    GST_PAD_PROBE_INFO_DATA(info) = copy;
    return GST_PAD_PROBE_OK;
}

// --- The first sound frame whole -----------------------------------------------------------------
//
// GStreamer's MPEG-4 audio depayloader hands its first packet on whole, with the frame's length
// prefix (the LATM PayloadLengthInfo: 0xFF bytes and a last byte, summing to the frame's length)
// still in front, and strips the prefix only from the packets after it. Payloaded again for a
// client, that first frame carried the prefix inside the frame: ffmpeg decoded it as garbage
// (another profile, channel elements that do not exist), and when the frame was 510 bytes or
// longer its prefix began 0xFF 0xFF, which ffmpeg took for an ADTS header, and the client's
// recording failed ("Conversion failed!"). The prefix comes off here when it describes exactly
// the rest of the buffer; a depayloader that already strips it is left alone.

// The prefix's length when the buffer is one prefixed frame, else 0.
gsize latmPrefixLength(GstBuffer* buffer)
{
    GstMapInfo map;
    if (!gst_buffer_map(buffer, &map, GST_MAP_READ)) {
        return 0;
    }
    gsize length = 0;
    gsize prefix = 0;
    while (prefix < map.size) {
        const guint8 byte = map.data[prefix++];
        length += byte;
        if (byte != 0xFF) {
            break;
        }
    }
    const bool prefixed = length > 0 && prefix + length == map.size;
    gst_buffer_unmap(buffer, &map);
    return prefixed ? prefix : 0;
}

GstPadProbeReturn stripFirstPrefix(GstPad*, GstPadProbeInfo* info, gpointer)
{
    GstBuffer* frame = GST_PAD_PROBE_INFO_BUFFER(info);
    const gsize prefix = frame ? latmPrefixLength(frame) : 0;
    if (prefix > 0) {
        frame = gst_buffer_make_writable(frame);
        gst_buffer_resize(frame, static_cast<gssize>(prefix), -1);
        GST_PAD_PROBE_INFO_DATA(info) = frame;
    }
    return GST_PAD_PROBE_REMOVE; // only the first frame comes prefixed
}

// --- Every client from a key frame --------------------------------------------------------------
//
// A client's media joins the output's stream wherever the encoder is: between two key frames it
// gets pictures it cannot decode, and a client that finds no key frame (and so no picture size)
// while it looks at the stream records the sound alone. The output's payloader is asked for a
// key frame when a client's media is made, when its video reader takes its first packet (the
// media is prepared only once a key frame has come through, and a request made before the
// reader was connected gives a key frame the reader never sees), when it is prepared and when
// it starts playing; the request goes upstream from the payloader to the encoder. The payloader
// is held weakly: a media may outlive its output.
struct KeyFrameSource {
    GWeakRef payloader;
    QByteArray videoSocket; // the path the media's video reader connects to
};

void requestKeyFrame(KeyFrameSource* source)
{
    const auto payloader = GstRef<GstElement>::adopt(static_cast<GstElement*>(g_weak_ref_get(&source->payloader)));
    if (!payloader) {
        return;
    }
    const auto pad = GstRef<GstPad>::adopt(gst_element_get_static_pad(payloader.get(), "src"));
    if (pad) {
        if (!gst_pad_send_event(pad.get(),
                                gst_video_event_new_upstream_force_key_unit(GST_CLOCK_TIME_NONE, TRUE, 0))) {
            VEXA_LOG(kTag, LOG_LEVEL_WARNING, "a key frame for a new client was not taken upstream");
        }
    }
}

void freeKeyFrameSource(gpointer data, GClosure*)
{
    auto* source = static_cast<KeyFrameSource*>(data);
    g_weak_ref_clear(&source->payloader);
    delete source;
}

KeyFrameSource* copyKeyFrameSource(KeyFrameSource* source)
{
    auto* copy = new KeyFrameSource;
    g_weak_ref_init(&copy->payloader, nullptr);
    const auto payloader = GstRef<GObject>::adopt(static_cast<GObject*>(g_weak_ref_get(&source->payloader)));
    g_weak_ref_set(&copy->payloader, payloader.get());
    copy->videoSocket = source->videoSocket;
    return copy;
}

GstPadProbeReturn onFirstVideoPacket(GstPad*, GstPadProbeInfo*, gpointer data)
{
    requestKeyFrame(static_cast<KeyFrameSource*>(data));
    return GST_PAD_PROBE_REMOVE;
}

// The reader of the media's video socket asks for a key frame with its first packet.
void askWithFirstVideoPacket(GstElement* pipeline, KeyFrameSource* source)
{
    forEachMadeBy(pipeline, "shmsrc", [source](GstElement* reader) {
        gchar* path = nullptr;
        g_object_get(reader, "socket-path", &path, nullptr);
        const auto pad = GstRef<GstPad>::adopt(
            path && source->videoSocket == path ? gst_element_get_static_pad(reader, "src") : nullptr);
        if (pad) {
            gst_pad_add_probe(pad.get(), GST_PAD_PROBE_TYPE_BUFFER, onFirstVideoPacket, copyKeyFrameSource(source),
                              [](gpointer data) { freeKeyFrameSource(data, nullptr); });
        }
        g_free(path);
    });
}

void onMediaPrepared(GstRTSPMedia*, gpointer data)
{
    requestKeyFrame(static_cast<KeyFrameSource*>(data));
}

void onMediaNewState(GstRTSPMedia*, gint state, gpointer data)
{
    if (state == GST_STATE_PLAYING) {
        requestKeyFrame(static_cast<KeyFrameSource*>(data));
    }
}

void onMediaConfigure(GstRTSPMediaFactory*, GstRTSPMedia* media, gpointer data)
{
    if (data) {
        auto* source = static_cast<KeyFrameSource*>(data);
        // The factory's data outlives none of its medias' handlers: each media gets its own.
        auto* own = copyKeyFrameSource(source);
        g_signal_connect_data(media, "prepared", G_CALLBACK(onMediaPrepared), own, nullptr, GConnectFlags(0));
        g_signal_connect_data(media, "new-state", G_CALLBACK(onMediaNewState), own, freeKeyFrameSource,
                              GConnectFlags(0));
        requestKeyFrame(own);
    }
    const auto element = GstRef<GstElement>::adopt(gst_rtsp_media_get_element(media));
    const auto pipeline = GstRef<GstObject>::adopt(element ? gst_object_get_parent(GST_OBJECT(element.get())) : nullptr);
    if (pipeline) {
        VexaGstRtspServer::keepReadersConnected(GST_ELEMENT(pipeline.get()));
        VexaGstRtspServer::stripFirstSoundPrefix(GST_ELEMENT(pipeline.get()));
        if (data) {
            askWithFirstVideoPacket(GST_ELEMENT(pipeline.get()), static_cast<KeyFrameSource*>(data));
        }
    }
}
} // namespace

void VexaGstRtspServer::keepReadersConnected(GstElement* pipeline)
{
    if (!GST_IS_PIPELINE(pipeline)) {
        return;
    }
    forEachMadeBy(pipeline, "shmsrc", [](GstElement* reader) {
        if (readerState(GST_OBJECT(reader))) {
            return;
        }
        g_object_set_data_full(G_OBJECT(reader), kReaderKey, new ReaderState,
                               [](gpointer data) { delete static_cast<ReaderState*>(data); });
        const auto pad = GstRef<GstPad>::adopt(gst_element_get_static_pad(reader, "src"));
        gst_pad_add_probe(pad.get(), GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM, onReaderEvent, nullptr, nullptr);
        gst_pad_add_probe(pad.get(), GST_PAD_PROBE_TYPE_BUFFER, copyOutOfSharedMemory, nullptr, nullptr);
    });
    const auto bus = GstRef<GstBus>::adopt(gst_pipeline_get_bus(GST_PIPELINE(pipeline)));
    gst_bus_set_sync_handler(bus.get(), onMediaMessage, nullptr, nullptr);
}

void VexaGstRtspServer::stripFirstSoundPrefix(GstElement* pipeline)
{
    if (!GST_IS_BIN(pipeline)) {
        return;
    }
    forEachMadeBy(pipeline, "rtpmp4adepay", [](GstElement* depayloader) {
        const auto pad = GstRef<GstPad>::adopt(gst_element_get_static_pad(depayloader, "src"));
        if (pad) {
            gst_pad_add_probe(pad.get(), GST_PAD_PROBE_TYPE_BUFFER, stripFirstPrefix, nullptr, nullptr);
        }
    });
}

VexaGstRtspServer::VexaGstRtspServer(int id, int port, const Medora::VexaGstRtspServerAccess& access)
    : m_id(id), m_port(port), m_access(access)
{
}

VexaGstRtspServer::~VexaGstRtspServer()
{
    if (!m_server) {
        return;
    }
    {
        const auto mounts = GstRef<GstRTSPMountPoints>::adopt(gst_rtsp_server_get_mount_points(m_server));
        QMutexLocker lock(&m_mountsLock);
        for (auto it = m_mounts.constBegin(); it != m_mounts.constEnd(); ++it) {
            gst_rtsp_mount_points_remove_factory(mounts.get(), it.key().toUtf8().constData());
        }
        m_mounts.clear();
    }
    // Sessions still playing end with the server.
    gst_rtsp_session_pool_cleanup(GstRef<GstRTSPSessionPool>::adopt(gst_rtsp_server_get_session_pool(m_server)).get());
    if (m_sourceId) {
        g_source_remove(m_sourceId);
    }
    g_object_unref(m_server);
}

bool VexaGstRtspServer::startServer()
{
    m_server = gst_rtsp_server_new();
    const QByteArray service = QByteArray::number(m_port);
    gst_rtsp_server_set_service(m_server, service.constData());
    if (!m_access.bindAddress.isEmpty()) {
        gst_rtsp_server_set_address(m_server, m_access.bindAddress.toUtf8().constData());
    }
    if (!m_access.userName.isEmpty()) {
        const auto auth = GstRef<GstRTSPAuth>::adopt(gst_rtsp_auth_new());
        gst_rtsp_auth_set_supported_methods(auth.get(), GST_RTSP_AUTH_DIGEST);
        GstRTSPToken* token = gst_rtsp_token_new(GST_RTSP_TOKEN_MEDIA_FACTORY_ROLE, G_TYPE_STRING, kRole, nullptr);
        gst_rtsp_auth_add_digest(auth.get(), m_access.userName.toUtf8().constData(),
                                 m_access.password.toUtf8().constData(), token);
        gst_rtsp_token_unref(token);
        gst_rtsp_server_set_auth(m_server, auth.get());
    }
    m_sourceId = gst_rtsp_server_attach(m_server, nullptr);
    if (m_sourceId == 0) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to listen on port %d", m_port);
        g_object_unref(m_server);
        m_server = nullptr;
        return false;
    }
    return true;
}

int VexaGstRtspServer::getStreamCount()
{
    QMutexLocker lock(&m_mountsLock);
    return m_mounts.size();
}

bool VexaGstRtspServer::isStreamPathExist(QString path)
{
    QMutexLocker lock(&m_mountsLock);
    return m_mounts.contains(path);
}

QString VexaGstRtspServer::launchLine(bool hasVideo, MEDIA_CODEC videoCodec, const QString& videoSocketPath,
                                      bool hasAudio, MEDIA_CODEC audioCodec, int audioClockRate,
                                      const QString& audioConfig, const QString& audioSocketPath)
{
    QString video;
    if (hasVideo) {
        if (videoCodec == MEDIA_CODEC_H264) {
            video = QStringLiteral("shmsrc socket-path=%1 do-timestamp=true ! application/x-rtp,clock-rate=90000 ! "
                                   "rtph264depay ! h264parse ! rtph264pay name=pay%2 pt=96 config-interval=-1")
                        .arg(videoSocketPath)
                        .arg(0);
        } else if (videoCodec == MEDIA_CODEC_H265) {
            video = QStringLiteral("shmsrc socket-path=%1 do-timestamp=true ! application/x-rtp,clock-rate=90000 ! "
                                   "rtph265depay ! h265parse ! rtph265pay name=pay%2 pt=96 config-interval=-1")
                        .arg(videoSocketPath)
                        .arg(0);
        } else {
            return {};
        }
    }
    QString audio;
    if (hasAudio) {
        const int index = hasVideo ? 1 : 0;
        if (audioCodec == MEDIA_CODEC_MULAW) {
            audio = QStringLiteral("shmsrc socket-path=%1 do-timestamp=true is-live=true ! application/x-rtp, "
                                   "clock-rate=%2, encoding-name=PCMU! rtppcmudepay ! rtppcmupay name=pay%3 pt=0")
                        .arg(audioSocketPath)
                        .arg(audioClockRate)
                        .arg(index);
        } else if (audioCodec == MEDIA_CODEC_AAC) {
            audio = QStringLiteral("shmsrc socket-path=%1 do-timestamp=true is-live=true ! application/x-rtp, "
                                   "clock-rate=%2,config=(string)%3 ! rtpmp4adepay ! aacparse ! rtpmp4apay name=pay%4 "
                                   "pt=97")
                        .arg(audioSocketPath)
                        .arg(audioClockRate)
                        .arg(audioConfig)
                        .arg(index);
        } else {
            return {};
        }
    }
    return QStringLiteral(" ( %1 )").arg(video + QLatin1Char(' ') + audio);
}

bool VexaGstRtspServer::addStream(QString path, bool hasVideo, MEDIA_CODEC videoCodec, QString videoSocketPath,
                                  bool hasAudio, MEDIA_CODEC audioCodec, int audioClockRate, QString audioConfig,
                                  QString audioSocketPath, GstElement* videoPayloader)
{
    if (hasVideo && videoCodec != MEDIA_CODEC_H264 && videoCodec != MEDIA_CODEC_H265) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "video codec not supported [codec: %d]", static_cast<int>(videoCodec));
        return false;
    }
    if (hasAudio && audioCodec != MEDIA_CODEC_MULAW && audioCodec != MEDIA_CODEC_AAC) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "audio codec not supported [codec: %d]", static_cast<int>(audioCodec));
        return false;
    }
    if (!m_server) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "the server is not started");
        return false;
    }
    // A mount path must be an absolute path: anything else would never be found by a client.
    if (!path.startsWith(QLatin1Char('/'))) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "invalid mount path");
        return false;
    }
    const QString line = launchLine(hasVideo, videoCodec, videoSocketPath, hasAudio, audioCodec, audioClockRate,
                                    audioConfig, audioSocketPath);
    GstRTSPMediaFactory* factory = gst_rtsp_media_factory_new();
    gst_rtsp_media_factory_set_launch(factory, line.toUtf8().constData());
    KeyFrameSource* keyFrames = nullptr;
    if (hasVideo && videoPayloader) {
        keyFrames = new KeyFrameSource;
        g_weak_ref_init(&keyFrames->payloader, videoPayloader);
        keyFrames->videoSocket = videoSocketPath.toUtf8();
    }
    g_signal_connect_data(factory, "media-configure", G_CALLBACK(onMediaConfigure), keyFrames,
                          keyFrames ? freeKeyFrameSource : nullptr, GConnectFlags(0));
    if (!m_access.userName.isEmpty()) {
        gst_rtsp_media_factory_add_role(factory, kRole, GST_RTSP_PERM_MEDIA_FACTORY_ACCESS, G_TYPE_BOOLEAN, TRUE,
                                        GST_RTSP_PERM_MEDIA_FACTORY_CONSTRUCT, G_TYPE_BOOLEAN, TRUE, nullptr);
    }
    const auto mounts = GstRef<GstRTSPMountPoints>::adopt(gst_rtsp_server_get_mount_points(m_server));
    QMutexLocker lock(&m_mountsLock);
    // The mount points take the factory's reference; the table borrows it.
    gst_rtsp_mount_points_add_factory(mounts.get(), path.toUtf8().constData(), factory);
    m_mounts.insert(path, factory);
    return true;
}

void VexaGstRtspServer::removeStream(QString path)
{
    QMutexLocker lock(&m_mountsLock);
    auto it = m_mounts.find(path);
    if (it == m_mounts.end() || !m_server) {
        return;
    }
    gst_rtsp_media_factory_set_eos_shutdown(it.value(), TRUE);
    gst_rtsp_mount_points_remove_factory(
        GstRef<GstRTSPMountPoints>::adopt(gst_rtsp_server_get_mount_points(m_server)).get(),
        path.toUtf8().constData());
    m_mounts.erase(it);
}
