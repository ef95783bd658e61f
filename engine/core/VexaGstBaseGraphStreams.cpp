// The graph's publishing outputs: streams (RTMP, FTL, RTP over UDP or HTTP, SRT) with their
// optional backup recordings, the graph's RTSP servers and the RTSP outputs mounted on them,
// and the status polls of streams.
//
//   encoder tees ─┬─> backup recording (lower id)      RTSP output ─> shm sockets ─> RTSP server
//                 └─> stream output (the id reported)                                 (mount path)
//
// Streams attach like recordings (deferred into a blocking probe on the picture-in-picture
// graph's video tee); RTSP outputs attach on the caller's thread in every graph, since the
// server needs the audio caps of the running output before it can describe the stream.
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include "GraphHelper.h"
#include "GstRef.h"
#include "VexaGstBaseGraph.h"
#include "VexaGstEncoder.h"
#include "VexaGstEncodingProfile.h"
#include "VexaGstInputFormat.h"
#include "VexaGstLog.h"
#include "VexaGstRecordSink.h"
#include "VexaGstRtspServer.h"
#include "VexaGstRtspSink.h"
#include "VexaGstStreamSink.h"

using namespace Medora::Encoder;

namespace {
const char* kTag = "BaseGraph";

// The masked text comes back as a temporary, so constData() on it is good only within the logging
// statement that uses it and must not be kept in a pointer.
QByteArray text(VexaGstStreamParam& param)
{
    return param.toString().toUtf8(); // masks keys and credentials
}

// The raw input an encoder takes for a stream of that kind.
std::unique_ptr<InputFormat> inputFormatOf(VexaGstStreamParam& param, VexaGstEncoder* encoder)
{
    return std::unique_ptr<InputFormat>(
        GraphHelper::getInputFormat(param, GraphHelper::getVideoCodecByEncoder(encoder->getVideoEncoderType())));
}

// Releases a sink that is not, or no longer, part of the running graph. Null is accepted, so
// callers can pass an absent backup without testing it. It does not call onStopGraph(): a sink
// whose bin was already built needs that call first, as the probe callback does.
void deleteOutput(VexaGstSink* sink)
{
    if (!sink) {
        return;
    }
    // The cast yields null for stream and RTSP sinks, so only a recording has its empty file
    // dropped.
    if (auto* record = qobject_cast<VexaGstRecordSink*>(sink)) {
        record->removeEmptyFile();
    }
    // The callback data is reached through the sink, so it has to be freed while the sink still
    // exists.
    delete sink->getSinkCallbackData();
    delete sink;
}
} // namespace

// The context of a deferred stream attach; freed with its probe. A probe that never attached
// (the graph stopped first) takes the waiting sinks with it; their bins go with the pipeline.
struct VexaGstBaseGraph::StreamData {
    VexaGstBaseGraph* graph;
    std::unique_ptr<VexaGstStreamParam> param;
    // Kept as an id, not a pointer, because the encoder is looked up afresh when the probe runs.
    int encoderId;
    VexaGstStreamSink* sink;
    // Null when the stream was asked for without a backup.
    VexaGstRecordSink* backup;
    std::shared_ptr<DetachGate> gate; // the graph's attach gate when the attach was asked for
    // Marks who owns the two sinks. While false they belong to this context and destroy() frees
    // them; once the callback sets it, they belong to the graph, or to the callback's own failure
    // path.
    std::atomic<bool> fired{false};

    // Runs as the probe's destroy notification. When the callback found the gate closed, fired is
    // still false, so the waiting sinks are freed here as well as when the probe never ran.
    static void destroy(gpointer data)
    {
        auto* stream = static_cast<StreamData*>(data);
        if (!stream->fired.load()) {
            deleteOutput(stream->backup);
            deleteOutput(stream->sink);
        }
        delete stream;
    }
};

// --- Checks ------------------------------------------------------------------------------------

bool VexaGstBaseGraph::checkStreamParam(VexaGstStreamParam& param, int encoderId)
{
    VexaGstEncoder* encoder = findEncoder(encoderId, false);
    if (!encoder) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "encoder id %d not found", encoderId);
        return false;
    }
    // The video and audio pointers below are taken from this local copy of the profile, so it has
    // to stay in scope as long as they are used.
    const VexaGstEncodingProfile profile = encoder->getEncodeProfile();
    VideoEncodingProfile* video = profile.getVideoProfile(0);
    AudioEncodingProfile* audio = profile.getAudioProfile(0);
    const int audioEncoder = encoder->getAudioEncoderType();
    const STREAM_TYPE type = param.getStreamType();
    if (type == STREAM_TYPE_RTP_OVER_UDP || type == STREAM_TYPE_RTP_OVER_HTTP) {
        auto* rtp = dynamic_cast<VexaGstRtpStreamParam*>(&param);
        // A parameter object of another class counts as having no payload type. Mulaw is refused
        // only together with MP2T; with other payload types it goes on to the usability check.
        const int payload = rtp ? rtp->getPayloadType() : VexaGstRtpStreamParam::PAYLOAD_TYPE_NONE;
        if (audioEncoder == AUDIO_ENCODER_MULAW && payload == VexaGstRtpStreamParam::PAYLOAD_TYPE_MP2T) {
            VEXA_LOG(kTag, LOG_LEVEL_ERROR, "invalid rtp stream parameter [audio encoder: %d, payload type: %d]",
                     audioEncoder, payload);
            return false;
        }
        return checkEncoderUsable(encoder);
    }
    // RTMP carries FLV, so the codecs and sample rate are checked against that container. A
    // missing profile is passed on as encoder -1 or sample rate 0 instead of being dereferenced.
    if (type == STREAM_TYPE_RTMP &&
        !GraphHelper::checkEncodeParam(video ? video->getEncoder() : -1, audioEncoder, audio ? audio->getSampleRate() : 0,
                                       FILE_FORMAT_FLV)) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "invalid encoding parameter");
        return false;
    }
    if (audioEncoder == AUDIO_ENCODER_MULAW) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "mulaw is only supported for RTP streaming");
        return false;
    }
    if (type == STREAM_TYPE_SRT) {
        VEXA_LOG(kTag, LOG_LEVEL_WARNING, "not yet implement");
        return checkEncoderUsable(encoder);
    }
    if (type == STREAM_TYPE_FTL) {
        if (audioEncoder != AUDIO_ENCODER_OPUS) {
            VEXA_LOG(kTag, LOG_LEVEL_ERROR, "FTL supports only opus");
            return false;
        }
        // An Opus encoder type does not prove that a profile exists, so the pointer is tested
        // before the sample rate is read. A rate of 44100 is refused, 48000 passes.
        if (!audio) {
            VEXA_LOG(kTag, LOG_LEVEL_ERROR, "Audio encoding profile is empty.");
            return false;
        }
        if (audio->getSampleRate() != 48000) {
            VEXA_LOG(kTag, LOG_LEVEL_ERROR, "opus only supports 48KHz [samplerate: %dHz]", audio->getSampleRate());
            return false;
        }
        return checkEncoderUsable(encoder);
    }
    // The RTP, SRT and FTL branches have all returned by now, so everything below may assume RTMP.
    if (type != STREAM_TYPE_RTMP) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "unknown stream type %d", static_cast<int>(type));
        return false;
    }
    auto* rtmp = dynamic_cast<VexaGstRtmpStreamParam*>(&param);
    // If the parameter is not an RTMP one, the URL is built from an empty string and fails the
    // checks below, so no separate null test is needed.
    const QUrl url(rtmp ? rtmp->getRtmpUrl() : QString(), QUrl::StrictMode);
    const QString path = url.path(QUrl::FullyDecoded);
    const QStringList parts = path.split(QLatin1Char('/'));
    const QString key = parts.isEmpty() ? QString() : parts.last();
    const QString scheme = url.scheme().toLower();
    if (parts.isEmpty() || !url.isValid() || (scheme != QLatin1String("rtmp") && scheme != QLatin1String("rtmps")) ||
        url.host().isEmpty() || key.isEmpty() || path.size() <= key.size() + 2) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "input rtmp parameter is invalid");
        return false;
    }
    return checkEncoderUsable(encoder);
}

// The server must not be null; addRtspStream() looks it up before calling. Mount paths are
// compared within this one server, so the check says nothing about the same path on another
// server.
bool VexaGstBaseGraph::checkRtspStreamParam(VexaGstRtspStreamParam& param, VexaGstRtspServer* server, int encoderId)
{
    if (server->isStreamPathExist(param.getRequestPath())) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "stream path already exists");
        return false;
    }
    VexaGstEncoder* encoder = findEncoder(encoderId, false);
    if (!encoder) {
        return false;
    }
    // Passthrough on either the video or the audio side is enough to refuse the output.
    if (encoder->getVideoEncoderType() == VIDEO_ENCODER_PASSTHROUGH ||
        encoder->getAudioEncoderType() == AUDIO_ENCODER_PASSTHROUGH) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "rtsp passthrough is not supported");
        return false;
    }
    const MEDIA_CODEC codec = GraphHelper::getAudioCodecByEncoder(encoder->getAudioEncoderType());
    if (codec == MEDIA_CODEC_NONE) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "unknown audio codec");
        return false;
    }
    if (codec != MEDIA_CODEC_AAC && codec != MEDIA_CODEC_MULAW) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "audio codec %d not supported", static_cast<int>(codec));
        return false;
    }
    if (codec == MEDIA_CODEC_MULAW) {
        const VexaGstEncodingProfile profile = encoder->getEncodeProfile(); // a copy: keep it alive
        AudioEncodingProfile* audio = profile.getAudioProfile(0);
        if (!audio) {
            VEXA_LOG(kTag, LOG_LEVEL_ERROR, "Audio encoding profile is empty.");
            return false;
        }
        // Both conditions must hold: 8000 Hz with two channels is refused just like 16000 Hz mono.
        if (audio->getSampleRate() != 8000 || audio->getChannel() != 1) {
            VEXA_LOG(kTag, LOG_LEVEL_ERROR, "mulaw only supports 8KHz 1 channel");
            return false;
        }
    }
    return checkEncoderUsable(encoder);
}

// --- Streams -------------------------------------------------------------------------------------

int VexaGstBaseGraph::addStream(VexaGstStreamParam& param, int encoderId)
{
    VEXA_LOG(kTag, LOG_LEVEL_DEBUG, "%s encoder id: %d", text(param).constData(), encoderId);
    return addStream(param, static_cast<VexaGstRecordParam*>(nullptr), encoderId);
}

int VexaGstBaseGraph::addStream(VexaGstStreamParam& param, VexaGstRecordParam& backup, int encoderId)
{
    VEXA_LOG(kTag, LOG_LEVEL_DEBUG, "%s backup: %s encoder id: %d", text(param).constData(),
             backup.toString().toUtf8().constData(), encoderId);
    return addStream(param, &backup, encoderId);
}

// A null backup means none was asked for and counts as valid.
bool VexaGstBaseGraph::checkBackupParam(VexaGstRecordParam* backup, int encoderId)
{
    if (backup && !checkRecordParam(*backup, encoderId)) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "invalid record parameter %s", backup->toString().toUtf8().constData());
        return false;
    }
    return true;
}

// Returns null without using up an id when there is no backup. It has to be called before the
// stream takes its own id: with m_nextSinkId at 7, the backup gets 7 and the stream 8, while a
// stream without a backup gets 7 itself.
VexaGstRecordSink* VexaGstBaseGraph::newBackupSink(VexaGstRecordParam* backup, int encoderId)
{
    if (!backup) {
        return nullptr;
    }
    const int backupId = m_nextSinkId++;
    return new VexaGstRecordSink(backupId, m_pipeline, backup, new SinkCallbackData{this, backupId, encoderId});
}

// Does the work for both public overloads: check, create the encoder, make the sinks, then attach
// at once or through a probe. It returns -1 on failure. In the deferred case the id comes back
// before the stream is linked, so a later failure arrives only as the ADD_SINK_FAILED signal.
int VexaGstBaseGraph::addStream(VexaGstStreamParam& param, VexaGstRecordParam* backup, int encoderId)
{
    // An output needs the composed picture: a resting mixer composes again first.
    leaveRest();
    if (!m_running) {
        VEXA_LOG(kTag, LOG_LEVEL_WARNING, "graph is not running");
        return -1;
    }
    // An RTSP output needs a server to be mounted on, so it has to go through addRtspStream().
    if (param.getStreamType() == STREAM_TYPE_RTSP) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "stream type %d not supported", static_cast<int>(param.getStreamType()));
        return -1;
    }
    if (!checkStreamParam(param, encoderId)) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "invalid stream parameter %s", text(param).constData());
        return -1;
    }
    if (!checkBackupParam(backup, encoderId)) {
        return -1;
    }
    VexaGstEncoder* encoder = findEncoder(encoderId, false);
    const std::unique_ptr<InputFormat> format = inputFormatOf(param, encoder);
    VexaGstSourceInfo* info = nullptr;
    getGraphVideoSourceInfo(&info);
    // Takes ownership of the source info, so each return below frees it; a pointer left null is
    // fine here.
    std::unique_ptr<VexaGstSourceInfo> infoHolder(info);
    if (!createEncoder(encoderId, format.get(), info, m_audioChannels, m_audioSampleRate, doPerfectTime())) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to connect to encoder");
        return -1;
    }
    MEDIA_CODEC videoCodec = MEDIA_CODEC_NONE;
    MEDIA_CODEC audioCodec = MEDIA_CODEC_NONE;
    if (!getOutputCodecs(encoder, videoCodec, audioCodec)) {
        // The encoder has been created by this point, so giving up must also release its graph
        // unless another output uses it.
        encoder->destroyGraphIfUnused();
        return -1;
    }
    VexaGstRecordSink* backupSink = newBackupSink(backup, encoderId);
    const int sinkId = m_nextSinkId++;
    // The stream remembers its backup's id, or -1 for none; findSinkByBackupSinkId() depends on
    // this link.
    auto* sink = new VexaGstStreamSink(sinkId, m_pipeline, &param, new SinkCallbackData{this, sinkId, encoderId},
                                       backupSink ? backupSink->getId() : -1);
    // With no video tee there is no pad to block, and a passthrough encoder does not wait on the
    // tee either. Both cases attach right here, so the caller learns of a failure from the return
    // value.
    if (!m_videoTee || encoder->isVideoPassThroughMode()) {
        if (!addStreamInternal(encoder, sink, backupSink)) {
            deleteOutput(backupSink);
            deleteOutput(sink);
            return -1;
        }
        return sinkId;
    }
    // Everything that takes time is built here, on the caller's thread; the running video is
    // held only while the outputs are linked.
    if ((backupSink && !prepareOutput(encoder, backupSink)) || !prepareOutput(encoder, sink)) {
        if (backupSink) {
            backupSink->onStopGraph();
        }
        deleteOutput(backupSink);
        deleteOutput(sink);
        return -1;
    }
    // From here the context owns both sinks, so this function must not free them any more. The
    // gate is loaded atomically and shared, which keeps the lock the callback takes alive for as
    // long as the probe exists.
    auto* data = new StreamData{this, std::unique_ptr<VexaGstStreamParam>(param.copy()), encoderId, sink, backupSink,
                                std::atomic_load(&m_attachGate)};
    // gst_element_get_static_pad() returns a new reference; adopting it drops that reference at
    // the end of the scope, while the probe stays with the pad.
    const auto pad = GstRef<GstPad>::adopt(gst_element_get_static_pad(m_videoTee, "sink"));
    gst_pad_add_probe(pad.get(), GST_PAD_PROBE_TYPE_BLOCK_DOWNSTREAM, addStreamProbeCallback, data,
                      StreamData::destroy);
    return sinkId;
}

bool VexaGstBaseGraph::addStreamInternal(VexaGstEncoder* encoder, VexaGstStreamSink* sink, VexaGstRecordSink* backup,
                                         bool outputsBuilt)
{
    return attachToEncoder(encoder, sink, backup, outputsBuilt);
}

// Runs on the streaming thread when data or an event reaches the tee's sink pad, and holds the
// video back until it returns. It removes itself on every path, which lets the video flow again
// and leads to StreamData::destroy().
GstPadProbeReturn VexaGstBaseGraph::addStreamProbeCallback(GstPad*, GstPadProbeInfo*, void* data)
{
    auto* stream = static_cast<StreamData*>(data);
    // Held for the whole attach: a stopping graph waits for it before its threads go down.
    std::lock_guard<std::mutex> gate(stream->gate->lock);
    // The order matters: with the gate closed, the exchange is not evaluated, fired stays false
    // and destroy() frees the sinks. With it open, the exchange lets just one call attach, so a
    // repeated call leaves without touching the sinks.
    if (!stream->gate->open || stream->fired.exchange(true)) {
        return GST_PAD_PROBE_REMOVE;
    }
    VexaGstBaseGraph* graph = stream->graph;
    // The encoder may have been deleted while the attach waited.
    VexaGstEncoder* encoder = graph->findEncoder(stream->encoderId, false);
    // Passing true tells the attach that addStream() has already prepared both outputs, so only
    // the linking is left to do while the video is blocked.
    if (!encoder || !graph->addStreamInternal(encoder, stream->sink, stream->backup, true)) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to add stream");
        // Read before the loop, which deletes the stream sink. The caller was given this id and
        // not the backup's, so it is the one to report.
        const int sinkId = stream->sink->getId();
        for (VexaGstSink* sink : {static_cast<VexaGstSink*>(stream->backup), static_cast<VexaGstSink*>(stream->sink)}) {
            if (sink) {
                sink->onStopGraph(); // its bin was built before the attach
                deleteOutput(sink);
            }
        }
        // The gate lock is still held here, so a slot connected directly runs on this thread with
        // the gate locked and the video blocked.
        Q_EMIT graph->addSinkStatus(ADD_SINK_FAILED, sinkId);
    }
    return GST_PAD_PROBE_REMOVE;
}

// Goes from a recording back to the stream it belongs to, or returns null if the recording stands
// alone. Streams without a backup carry -1, so -1 is not a meaningful id to search for.
VexaGstStreamSink* VexaGstBaseGraph::findSinkByBackupSinkId(int backupSinkId)
{
    QMutexLocker lock(&m_outputLock);
    for (VexaGstSink* sink : qAsConst(m_sinks)) {
        auto* stream = qobject_cast<VexaGstStreamSink*>(sink);
        if (stream && stream->getBackupSinkId() == backupSinkId) {
            return stream;
        }
    }
    return nullptr;
}

// Takes a finished backup out of the encoder and the graph's bookkeeping before it is deleted, so
// that no later lookup by id meets a dead pointer. Both arguments must be valid, and the backup
// pointer is dead once this returns.
void VexaGstBaseGraph::onBackupSinkStopped(VexaGstSink* backup, VexaGstStreamSink* stream)
{
    QMutexLocker lock(&m_outputLock);
    const int backupId = backup->getId();
    // The encoder id is stored in the callback data, so the data is fetched first and freed only
    // after the teardown. Without data, or with the encoder already gone, the removal from the
    // encoder is skipped.
    SinkCallbackData* data = backup->getSinkCallbackData();
    VexaGstEncoder* encoder = data ? findEncoder(data->encoderId, false) : nullptr;
    if (encoder) {
        encoder->removeSink(backupId);
    }
    m_stoppingSinks.remove(backupId);
    findSink(backupId, true);
    backup->releaseUpstreamPads();
    backup->onStopGraph();
    delete data;
    delete backup;
    // The recording is never reported on its own: the stream's removal is the one report.
    if (m_streamsAwaitingBackup.remove(stream->getId())) {
        stopEncodedSink(stream);
    }
}

// --- RTSP servers -------------------------------------------------------------------------------

void VexaGstBaseGraph::setRtspServerAccess(const Medora::VexaGstRtspServerAccess& access)
{
    m_rtspAccess = access;
}

int VexaGstBaseGraph::addRtspServer(int port)
{
    VEXA_LOG(kTag, LOG_LEVEL_DEBUG, "RTSP server port %d", port);
    const int id = m_nextRtspServerId++;
    auto* server = new VexaGstRtspServer(id, port, m_rtspAccess);
    // The server joins the list only after it has started, so a failed one is never found by id.
    // Its id is not reused: if server 3 fails to start, the next attempt gets 4.
    if (!server->startServer()) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to start RTSP server");
        delete server;
        return -1;
    }
    {
        QMutexLocker lock(&m_outputLock);
        m_rtspServers.append(server);
    }
    VEXA_LOG(kTag, LOG_LEVEL_INFO, "RTSP server is starting [server id: %d]", id);
    return id;
}

// With take set, the server leaves the list and the caller becomes its owner; otherwise the list
// keeps it. deleteRtspServer() calls this with m_outputLock already held, so that mutex has to
// stay recursive.
VexaGstRtspServer* VexaGstBaseGraph::findRtspServer(int serverId, bool take)
{
    QMutexLocker lock(&m_outputLock);
    for (int i = 0; i < m_rtspServers.size(); ++i) {
        if (m_rtspServers.at(i)->getId() == serverId) {
            return take ? m_rtspServers.takeAt(i) : m_rtspServers.at(i);
        }
    }
    return nullptr;
}

bool VexaGstBaseGraph::deleteRtspServer(int serverId)
{
    // One lock spans the lookup, the stream count and the removal, so the server found is the one
    // that is removed.
    QMutexLocker lock(&m_outputLock);
    VexaGstRtspServer* server = findRtspServer(serverId, false);
    if (!server) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "RTSP server id %d not found", serverId);
        return false;
    }
    if (server->getStreamCount() > 0) {
        VEXA_LOG(kTag, LOG_LEVEL_WARNING, "Remove related rtsp stream before deleting RTSP server.");
        return false;
    }
    findRtspServer(serverId, true);
    // The server is out of the list by now, so its destructor can run without blocking other users
    // of the output lock.
    lock.unlock();
    delete server;
    VEXA_LOG(kTag, LOG_LEVEL_INFO, "RTSP server is stopped [server id: %d]", serverId);
    return true;
}

// Unlike deleteRtspServer(), this does not ask whether streams are still mounted. The list is
// copied and emptied under the lock, and the servers are destroyed after it is released.
void VexaGstBaseGraph::deleteRtspServers()
{
    QMutexLocker lock(&m_outputLock);
    const QList<VexaGstRtspServer*> servers = m_rtspServers;
    m_rtspServers.clear();
    lock.unlock();
    qDeleteAll(servers);
}

// --- RTSP outputs ---------------------------------------------------------------------------------

int VexaGstBaseGraph::addRtspStream(VexaGstRtspStreamParam& param, int encoderId, int serverId)
{
    VEXA_LOG(kTag, LOG_LEVEL_DEBUG, "%s, encoder id: %d, server id: %d", param.toString().toUtf8().constData(),
             encoderId, serverId);
    return addRtspStream(param, static_cast<VexaGstRecordParam*>(nullptr), encoderId, serverId);
}

int VexaGstBaseGraph::addRtspStream(VexaGstRtspStreamParam& param, VexaGstRecordParam& backup, int encoderId,
                                    int serverId)
{
    VEXA_LOG(kTag, LOG_LEVEL_DEBUG, "%s, backup: %s encoder id: %d, server id: %d", param.toString().toUtf8().constData(),
             backup.toString().toUtf8().constData(), encoderId, serverId);
    return addRtspStream(param, &backup, encoderId, serverId);
}

// Does the work for both public overloads. No probe is used, so the result is final on return: a
// sink id means the stream is attached and mounted, and -1 means the attempt was undone.
int VexaGstBaseGraph::addRtspStream(VexaGstRtspStreamParam& param, VexaGstRecordParam* backup, int encoderId,
                                    int serverId)
{
    // An output needs the composed picture: a resting mixer composes again first.
    leaveRest();
    if (!m_running) {
        VEXA_LOG(kTag, LOG_LEVEL_WARNING, "graph is not running");
        return -1;
    }
    VexaGstRtspServer* server = findRtspServer(serverId, false);
    if (!server) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "RTSP server id %d not found", serverId);
        return -1;
    }
    if (!checkRtspStreamParam(param, server, encoderId)) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "invalid stream parameter %s or encoder [id: %d]",
                 param.toString().toUtf8().constData(), encoderId);
        return -1;
    }
    if (!checkBackupParam(backup, encoderId)) {
        return -1;
    }
    VexaGstEncoder* encoder = findEncoder(encoderId, false);
    const std::unique_ptr<InputFormat> format = inputFormatOf(param, encoder);
    if (!connectEncoder(encoderId, format.get())) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to connect to encoder");
        encoder->destroyGraphIfUnused();
        return -1;
    }
    MEDIA_CODEC videoCodec = MEDIA_CODEC_NONE;
    MEDIA_CODEC audioCodec = MEDIA_CODEC_NONE;
    if (!getOutputCodecs(encoder, videoCodec, audioCodec)) {
        encoder->destroyGraphIfUnused();
        return -1;
    }
    // A backup file that this attempt makes is removed again when the attempt fails: it records
    // while the stream's audio is awaited, and what it holds then is an unfinished recording
    // of an output that never was.
    const bool backupFileExisted = backup && QFileInfo::exists(backup->getOutputPath());
    VexaGstRecordSink* backupSink = newBackupSink(backup, encoderId);
    const int sinkId = m_nextSinkId++;
    auto* sink = new VexaGstRtspSink(sinkId, m_pipeline, &param, new SinkCallbackData{this, sinkId, encoderId}, server,
                                     backupSink ? backupSink->getId() : -1);
    const QString path = param.getRequestPath();
    const bool graphVideo = hasVideo(false);
    const bool graphAudio = hasAudio(false);
    // A stream that cannot be mounted is no output: everything made for it is undone.
    auto mount = [&]() {
        if (!server->addStream(path, graphVideo, videoCodec, sink->getVideoSinkPath(), graphAudio, audioCodec,
                               sink->getAudioClockRate(), sink->getAudioConfig(), sink->getAudioSinkPath(),
                               sink->getVideoPayloader())) {
            VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to mount the RTSP stream [sink id: %d]", sinkId);
            return false;
        }
        // Set only after the server has accepted the path, so a sink whose mount failed is not
        // marked as mounted.
        sink->setMounted(true);
        return true;
    };
    if (!attachToEncoder(encoder, sink, backupSink, false, mount)) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to create RTSP graph");
        // Copied now because deleteOutput() destroys the sink that knows the path.
        const QString backupFile = backupSink ? backupSink->getOutputPath() : QString();
        deleteOutput(backupSink);
        deleteOutput(sink);
        // deleteOutput() may already have removed an empty file, hence the existence test. A file
        // that was there before the attempt is kept.
        if (!backupFile.isEmpty() && !backupFileExisted && QFile::exists(backupFile)) {
            VEXA_LOG(kTag, LOG_LEVEL_INFO, "removing the failed stream's backup file");
            QFile::remove(backupFile);
        }
        return -1;
    }
    VEXA_LOG(kTag, LOG_LEVEL_INFO, "add RTSP stream successfully [sink id: %d]", sinkId);
    return sinkId;
}

// --- Status polls --------------------------------------------------------------------------------

int VexaGstBaseGraph::getStreamingStatus(const int& sinkId)
{
    // Held through the read and not just the lookup, so the sink cannot be taken away under this
    // lock in between.
    QMutexLocker lock(&m_outputLock);
    auto* stream = qobject_cast<VexaGstStreamSink*>(findSink(sinkId, false));
    return stream ? stream->getStreamingStatus() : -1;
}

// An unknown id gives 0.0, the same as a stream that is sending nothing; getStreamingStatus() can
// tell the two apart by its -1.
double VexaGstBaseGraph::getStreamingUploadBitrate(const int& sinkId)
{
    QMutexLocker lock(&m_outputLock);
    auto* stream = qobject_cast<VexaGstStreamSink*>(findSink(sinkId, false));
    return stream ? stream->getStreamingUploadBitrate() : 0.0;
}
