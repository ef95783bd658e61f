/*
 * Builds the sending half of an RTSP output: a bin in which each medium runs through a queue and
 * an RTP payloader into a shared-memory socket that the server's media read. createGraph assembles
 * the bin and adds it to the pipeline, then connectGraph links the upstream pads, starts the sinks
 * and, when there is audio, learns its clock rate and config from the first packet's caps. A
 * failed connect tears the links down, rebuilds the whole bin and tries once more. Socket names
 * come from a private per-process folder and the output's id, so builder, cleanup and readers
 * agree on them without passing paths around.
 */
#include "VexaGstRtspSink.h"

#include <QDir>
#include <QFile>
#include <QMutex>
#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

#include "GraphHelper.h"
#include "GstRef.h"
#include "VexaGstLog.h"
#include "VexaGstRtspServer.h"

namespace {
const char* kTag = "RtspSink";
// In bytes, for each branch's sink separately. At 8 Mbit/s, which is 1,000,000 bytes a second, it
// holds about ten seconds of packets.
constexpr guint kShmSize = 10000000;
// How long connecting waits for the first audio packet.
constexpr GstClockTime kAudioWait = 5 * GST_SECOND;

// A folder that is a folder (not a link), ours, and closed to everybody else.
bool isPrivateFolder(const QByteArray& path)
{
    // lstat looks at the link itself, where stat would follow it and accept its target. The mask
    // 077 covers the group and other bits: mode 0700 leaves 0 and passes, 0750 leaves 050 and
    // fails.
    struct stat st {};
    return lstat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == getuid() && (st.st_mode & 077) == 0;
}
} // namespace

// Gives the one folder shared by all outputs of the process, or an empty string on failure. The
// cached folder is checked again on every call, so one that was deleted or opened to others is
// replaced by a new one. The lock keeps two outputs from creating a folder each.
QString VexaGstRtspSink::socketFolder()
{
    static QMutex lock;
    static QString folder;
    QMutexLocker locker(&lock);
    if (!folder.isEmpty() && isPrivateFolder(QFile::encodeName(folder))) {
        return folder;
    }
    QByteArray base = qgetenv("XDG_RUNTIME_DIR");
    if (base.isEmpty() || !isPrivateFolder(base)) {
        // Without a runtime folder: a private folder of this user in the temp folder.
        const QByteArray tmp = qEnvironmentVariableIsEmpty("TMPDIR") ? QByteArray("/tmp") : qgetenv("TMPDIR");
        // The user id keeps users of one temp folder apart: user 1000 gets
        // /tmp/lumiscope-runtime-1000 when TMPDIR is unset.
        base = tmp + "/lumiscope-runtime-" + QByteArray::number(getuid());
        // An existing entry is no error, since an earlier run may have made it. Whether it can be
        // used is decided by the check that follows, because mkdir says nothing about its owner or
        // mode.
        if (mkdir(base.constData(), 0700) != 0 && errno != EEXIST) {
            return {};
        }
        if (!isPrivateFolder(base)) {
            VEXA_LOG(kTag, LOG_LEVEL_ERROR, "the runtime folder is not private");
            return {};
        }
    }
    // mkdtemp replaces the six X in place and creates the folder with mode 0700, so the result
    // passes isPrivateFolder on later calls.
    QByteArray pattern = base + "/lumiscope-rtsp-XXXXXX";
    if (!mkdtemp(pattern.data())) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to create the socket folder");
        return {};
    }
    folder = QFile::decodeName(pattern);
    return folder;
}

VexaGstRtspSink::VexaGstRtspSink(int id, GstElement* pipeline, VexaGstRtspStreamParam* param,
                                 SinkCallbackData* callbackData, VexaGstRtspServer* server, int backupSinkId)
    : VexaGstStreamSink(id, pipeline, param, callbackData, backupSinkId), m_server(server)
{
}

// Removes the socket files of both media, whether or not a branch was built: a missing file counts
// as removed and an empty path is ignored.
VexaGstRtspSink::~VexaGstRtspSink()
{
    for (const QString& path : {getVideoSinkPath(), getAudioSinkPath()}) {
        removeStaleSocket(path);
    }
}

QString VexaGstRtspSink::getRequestPath() const
{
    auto* rtsp = dynamic_cast<VexaGstRtspStreamParam*>(m_param.get());
    return rtsp ? rtsp->getRequestPath() : QString();
}

// Depends on the folder and the id alone, so a rebuilt bin writes to the same name: id 7 gives
// vexamedora_video_7. Empty when there is no private folder.
QString VexaGstRtspSink::getVideoSinkPath() const
{
    const QString folder = socketFolder();
    return folder.isEmpty() ? QString() : QStringLiteral("%1/vexamedora_video_%2").arg(folder).arg(m_id);
}

QString VexaGstRtspSink::getAudioSinkPath() const
{
    const QString folder = socketFolder();
    return folder.isEmpty() ? QString() : QStringLiteral("%1/vexamedora_audio_%2").arg(folder).arg(m_id);
}

// True means the path is free for a new socket, which includes a file that was never there. An
// empty path gives false, so a missing folder also stops the branch that asked.
bool VexaGstRtspSink::removeStaleSocket(const QString& path)
{
    if (path.isEmpty()) {
        return false;
    }
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    if (lstat(name.constData(), &st) != 0) {
        return errno == ENOENT;
    }
    // Only a socket of ours goes (the folder is private; anything else is left and refused).
    if (!S_ISSOCK(st.st_mode) || st.st_uid != getuid()) {
        return false;
    }
    return unlink(name.constData()) == 0;
}

// Common exit for a half-built bin. The element pointers are cleared because they belong to the
// dropped bin; false is returned so that callers can pass it straight on.
bool VexaGstRtspSink::failRtsp(const char* text)
{
    dropUnaddedBin(kTag, text);
    m_videoPayloader = m_videoShmSink = m_audioPayloader = m_audioShmSink = nullptr;
    return false;
}

bool VexaGstRtspSink::createGraph(MEDIA_CODEC videoCodec, MEDIA_CODEC audioCodec, InputFormat* format)
{
    return createRtspGraph(videoCodec, audioCodec, format);
}

bool VexaGstRtspSink::createRtspGraph(MEDIA_CODEC videoCodec, MEDIA_CODEC audioCodec, InputFormat* format)
{
    m_hasVideo = videoCodec != MEDIA_CODEC_NONE;
    m_hasAudio = audioCodec != MEDIA_CODEC_NONE;
    if (!m_hasVideo && !m_hasAudio) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "no media");
        return false;
    }
    m_videoCodec = videoCodec;
    m_audioCodec = audioCodec;
    // The base version is called by name to take down the old bin without running this class's
    // override, which would also unmount the stream from the server during a rebuild.
    if (m_bin) {
        VexaGstSink::onStopGraph();
    }
    m_videoPayloader = m_videoShmSink = m_audioPayloader = m_audioShmSink = nullptr;
    if (socketFolder().isEmpty()) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "no private folder for the sockets");
        return false;
    }
    GstElement* bin = gst_bin_new(m_name.toUtf8().constData());
    if (!bin) {
        return failRtsp("failed to create stream sink bin");
    }
    // A new bin has a floating reference; sinking it gives this object a real one, which keeps the
    // bin alive until the pipeline takes it.
    m_bin = GST_ELEMENT(gst_object_ref_sink(bin));
    g_object_set(m_bin, "message-forward", TRUE, nullptr);
    if (m_hasVideo) {
        setVideoInputFormat(videoCodec, format);
        if (!createVideoGraph(videoCodec, true)) {
            return failRtsp("failed to create video graph");
        }
    }
    if (m_hasAudio && !createAudioGraph(audioCodec)) {
        return failRtsp("failed to create audio graph");
    }
    if (!gst_bin_add(GST_BIN(m_pipeline), m_bin)) {
        return failRtsp("failed to add stream sink bin");
    }
    // gst_bin_add took a reference of its own, so ours is given back. From here the pipeline owns
    // the bin and m_bin only borrows it.
    gst_object_unref(m_bin);
    // An element added to a running pipeline does not follow its state by itself; without this the
    // bin would stay stopped and pass no data.
    gst_element_sync_state_with_parent(m_bin);
    return true;
}

namespace {
GstElement* makeShmSink(GstElement* bin, const QString& path)
{
    GstElement* sink = GraphHelper::addElementToPipeline(bin, "shmsink", nullptr);
    if (sink) {
        // Without waiting for a connection, packets flow even while no client reads, so the graph
        // is not held. With sync off they leave as they arrive instead of at their clock time, and
        // mode 0600 limits the socket to this user.
        g_object_set(sink, "socket-path", QFile::encodeName(path).constData(), "wait-for-connection", FALSE, "shm-size",
                     kShmSize, "sync", FALSE, "perms", 0600, nullptr);
    }
    return sink;
}
} // namespace

bool VexaGstRtspSink::createVideoGraph(MEDIA_CODEC codec, bool parse)
{
    // The queue gives the branch its own thread, so payloading and writing do not run on the
    // upstream one.
    m_videoQueue = GraphHelper::addElementToPipeline(m_bin, "queue", nullptr);
    if (!m_videoQueue) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to create queue element");
        return false;
    }
    const char* parserName = nullptr;
    const char* payloaderName = nullptr;
    if (codec == MEDIA_CODEC_H264) {
        parserName = "h264parse";
        payloaderName = "rtph264pay";
    } else if (codec == MEDIA_CODEC_H265) {
        parserName = "h265parse";
        payloaderName = "rtph265pay";
    } else if (codec == MEDIA_CODEC_NONE) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "unknown media codec");
        return false;
    } else {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "video codec %d not supported for rtp streaming", static_cast<int>(codec));
        return false;
    }
    GstElement* parser = nullptr;
    if (parse) {
        parser = GraphHelper::addElementToPipeline(m_bin, parserName, nullptr);
        if (!parser) {
            VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to create %s element", parserName);
            return false;
        }
        // The value -1 repeats the parameter sets with every IDR picture, so a client that joins
        // late can start decoding at the next one.
        g_object_set(parser, "config-interval", -1, nullptr);
    }
    m_videoPayloader = GraphHelper::addElementToPipeline(m_bin, payloaderName, nullptr);
    if (!m_videoPayloader) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to create %s element", payloaderName);
        return false;
    }
    std::vector<GstElement*> chain{m_videoQueue, m_videoPayloader};
    // Position 1 lies between the queue and the payloader, giving queue, parser, payloader; the
    // shared-memory sink is appended later.
    if (parser) {
        chain.insert(chain.begin() + 1, parser);
    }
    return endBranchInShm(chain, getVideoSinkPath(), &m_videoShmSink, "video_sink");
}

// Finishes a branch whose elements are already in the bin: frees the socket path, adds the sink,
// links neighbours in order and exposes the first element's input. The path must be freed before
// the sink starts and binds to it. On failure the caller drops the whole bin, so nothing is undone
// here.
bool VexaGstRtspSink::endBranchInShm(std::vector<GstElement*> chain, const QString& path, GstElement** shmSink,
                                     const char* entrance)
{
    if (!removeStaleSocket(path)) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "a file that is not our socket is in the way");
        return false;
    }
    *shmSink = makeShmSink(m_bin, path);
    if (!*shmSink) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to create shmsink element");
        return false;
    }
    chain.push_back(*shmSink);
    for (size_t i = 1; i < chain.size(); ++i) {
        if (!gst_element_link(chain[i - 1], chain[i])) {
            VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to link to shmsink element");
            return false;
        }
    }
    // Pads outside the bin cannot link directly to an element within it, so the queue's input is
    // exposed on the bin under this name.
    if (!addGhost(chain.front(), entrance)) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to add sink ghost pad");
        return false;
    }
    return true;
}

bool VexaGstRtspSink::createAudioGraph(MEDIA_CODEC codec)
{
    m_audioQueue = GraphHelper::addElementToPipeline(m_bin, "queue", nullptr);
    if (!m_audioQueue) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to create queue element");
        return false;
    }
    // No parser here: the payloader gets the stream as it comes. Any codec other than these two
    // leaves the name null and fails the branch.
    const char* payloaderName = codec == MEDIA_CODEC_MULAW ? "rtppcmupay" : codec == MEDIA_CODEC_AAC ? "rtpmp4apay" : nullptr;
    if (!payloaderName) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "audio codec %d not supported for rtp streaming", static_cast<int>(codec));
        return false;
    }
    m_audioPayloader = GraphHelper::addElementToPipeline(m_bin, payloaderName, nullptr);
    if (!m_audioPayloader) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to create %s element", payloaderName);
        return false;
    }
    return endBranchInShm({m_audioQueue, m_audioPayloader}, getAudioSinkPath(), &m_audioShmSink, "audio_sink");
}

bool VexaGstRtspSink::connectGraph(GstPad* video, GstPad* audio)
{
    // The entrances' failures are told as one.
    bool ok = linkToEntrances(video, audio, {kTag, nullptr, nullptr, nullptr, nullptr});
    if (!ok) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to connect graph");
    } else {
        storeUpstreamPads(video, audio);
        if (m_videoShmSink) {
            gst_element_set_state(m_videoShmSink, GST_STATE_PLAYING);
        }
        // Video alone needs nothing from the caps, so success is reported without waiting for a
        // first packet.
        if (!m_audioShmSink) {
            return true;
        }
        gst_element_set_state(m_audioShmSink, GST_STATE_PLAYING);
        GstState state = GST_STATE_NULL;
        // The change completes with the first audio packet; a stream whose audio never starts
        // does not hold the caller longer than the bound.
        if (gst_element_get_state(m_audioShmSink, &state, nullptr, kAudioWait) != GST_STATE_CHANGE_SUCCESS ||
            state != GST_STATE_PLAYING) {
            VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to change state to PLAYING");
            ok = false;
        } else {
            const auto pad = GstRef<GstPad>::adopt(gst_element_get_static_pad(m_audioShmSink, "sink"));
            const auto caps = GstRef<GstCaps>::adopt(pad ? gst_pad_get_current_caps(pad.get()) : nullptr);
            if (!caps) {
                VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to get sink pad");
                ok = false;
            } else {
                const GstStructure* structure = gst_caps_get_structure(caps.get(), 0);
                int rate = 0;
                // The rate stays 0 when the caps lack the field. For mu-law the payloader states
                // 8000 and no config, which leaves m_audioConfig empty.
                gst_structure_get_int(structure, "clock-rate", &rate);
                m_audioClockRate = rate;
                const char* config = gst_structure_get_string(structure, "config");
                m_audioConfig = config ? QString::fromUtf8(config) : QString();
                return true;
            }
        }
    }
    // Every failure above ends here. The links must go before the rebuild, so that the same
    // upstream pads are free for the new bin.
    unlinkBranches(video, audio);
    if (m_reconnecting) {
        return false;
    }
    // Set before the recursive call, so a second failure returns false instead of looping. With
    // audio that never starts, the two attempts wait about 5 + 5 = 10 seconds.
    m_reconnecting = true;
    if (!createRtspGraph(m_videoCodec, m_audioCodec, nullptr)) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to re-create graph");
        return false;
    }
    return connectGraph(video, audio);
}

// The bin is stopped first, then the path is unmounted. Clearing m_mounted makes a repeated stop
// leave the server alone.
void VexaGstRtspSink::onStopGraph()
{
    VexaGstSink::onStopGraph();
    if (m_server && m_mounted) {
        m_server->removeStream(getRequestPath());
        m_mounted = false;
    }
}
