// SRT listener sources and the tracks of media sources: creation, the track operations by
// source id, the caller reports and the rebuild of a listener whose caller left.
//
//   caller joins      clientStatus(id, 0); streams found -> tracks -> (auto play) onAddTrack
//   caller leaves     clientStatus(id, 1) -> detach of every track -> the listener is built again
#include "GraphHelper.h"
#include "ServerSource.h"
#include "VexaGstBaseGraph.h"
#include "VexaGstLog.h"

namespace {
// Creates SRT listener sources and serves track requests on them by source id. A new source gets
// its settings, the access data stored on the graph and a static callback through which it offers
// its tracks back to the graph. Its signals return here as client and ready reports. A client
// close starts a detach, whose callback builds the source's graph again under the same id, so
// callers can keep the id they hold across callers of the listener. Access data has to be stored
// before a source is created, because creation is where it is handed over.
const char* kTag = "BaseGraph";
} // namespace

using Medora::Source2::MediaSource;
using Medora::Source2::ServerSource;

int VexaGstBaseGraph::onCreateServerSource(bool async, SERVER_SOURCE_TYPE type, int port,
                                           const Medora::VexaGstAudioOutputParam& audio, int latency, bool autoPlay)
{
    VEXA_TRACE(kTag, LOG_LEVEL_DEBUG);
    VEXA_LOG(kTag, LOG_LEVEL_INFO, "port: %d, output device: %s", port, audio.outputDevice.toUtf8().constData());
    // The checks run before an id is taken, so a rejected request uses none up. Ports 1 and 65535
    // pass; 0 and 65536 return -1.
    if (type != SERVER_SOURCE_SRT || port <= 0 || port > 65535) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "invalid server source [type: %d, port: %d]", static_cast<int>(type), port);
        return -1;
    }
    startSystemAudioMonitor(); // its tracks' monitors follow the default output
    const int id = takeSourceId();
    // The source receives this graph as an untyped pointer and hands it back in addTrackCb, so the
    // graph must stay alive as long as the source can report tracks.
    auto* source = new ServerSource(type, id, port, addTrackCb, this, audio.outputDevice, m_audioSampleRate,
                                    m_audioChannels);
    source->setAutoPlay(autoPlay);
    source->setLatency(latency);
    source->setAccess(m_serverAccess);
    source->setVolume(-1, audio.volume);
    source->setMute(-1, audio.mute);
    source->setMonitorAudio(-1, audio.monitor);
    source->setAudioDelay(-1, audio.audioDelay);
    source->setCalculateAudioLevels(-1, audio.calculateLevels != 0);
    source->setCalculateAudioLevelsInterval(-1, audio.levelInterval);
    // Both signals are connected before the source is listed and its id given out, so reports that
    // follow find their slots in place.
    connect(source, &ServerSource::clientStatus, this, &VexaGstBaseGraph::onClientStatus);
    connect(source, &MediaSource::ready, this, &VexaGstBaseGraph::onMediaSourceReady);
    listSource(m_serverSources, source);
    VEXA_LOG(kTag, LOG_LEVEL_INFO, "server source is created [source id: %d]", id);
    // Creation has finished on the calling thread in both modes; async merely adds the signal. A
    // directly connected slot therefore sees the id before the caller gets it as the return value.
    if (async) {
        Q_EMIT createSourceStatus(SOURCE_OK, id);
    }
    return id;
}

int VexaGstBaseGraph::createServerSourceAsync(SERVER_SOURCE_TYPE type, int port,
                                              const Medora::VexaGstAudioOutputParam& audio, int latency, bool autoPlay)
{
    return onCreateServerSource(true, type, port, audio, latency, autoPlay);
}

int VexaGstBaseGraph::createServerSourceSync(SERVER_SOURCE_TYPE type, int port,
                                             const Medora::VexaGstAudioOutputParam& audio, int latency, bool autoPlay)
{
    return onCreateServerSource(false, type, port, audio, latency, autoPlay);
}

bool VexaGstBaseGraph::setServerSourceAccess(const Medora::VexaGstServerSourceAccess& access)
{
    // The length counts UTF-8 bytes, not QString characters: five two-byte letters give 10 and
    // pass. An empty passphrase is accepted too. A refused one leaves the access stored earlier
    // unchanged.
    const int length = access.passphrase.toUtf8().size();
    if (length != 0 && (length < 10 || length > 79)) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "the passphrase must have 10 to 79 characters");
        return false;
    }
    m_serverAccess = access;
    return true;
}

MediaSource* VexaGstBaseGraph::findMediaSource(int sourceId)
{
    // An unknown id and a source that is no MediaSource both end as null, since dynamic_cast
    // passes null through. One null test in the callers covers both cases.
    return dynamic_cast<MediaSource*>(findServerSource(sourceId));
}

void VexaGstBaseGraph::onClientStatus(int sourceId, SERVER_SOURCE_CLIENT_STATUS status)
{
    VEXA_LOG(kTag, LOG_LEVEL_INFO, "client status %d [source id: %d]", static_cast<int>(status), sourceId);
    // The signal goes out before the rebuild begins, so a directly connected slot handles the
    // close before the detach is started.
    Q_EMIT clientStatus(sourceId, status);
    if (status == CLIENT_CLOSE && !reconnectServerSourceFromGraph(sourceId)) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to listen again [source id: %d]", sourceId);
    }
}

void VexaGstBaseGraph::onMediaSourceReady(int sourceId, ADD_SOURCE_STATUS status)
{
    VEXA_LOG(kTag, LOG_LEVEL_INFO, "media source ready %d [source id: %d]", static_cast<int>(status), sourceId);
    // Other statuses end in the log line above and are not passed on by this signal.
    if (status == ADD_SOURCE_OK) {
        Q_EMIT mediaSourceReady(sourceId);
    }
}

bool VexaGstBaseGraph::reconnectServerSourceFromGraph(int sourceId)
{
    // Held from the lookup until the removal has been started. m_kindListLock is taken inside it,
    // so code needing both must keep this order to avoid a deadlock.
    QMutexLocker outputs(&m_outputLock);
    Source* source = getSourceFromGraph(sourceId);
    if (!source) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "source id %d is not in graph", sourceId);
        return false;
    }
    if (!isGraphRunning()) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "pipeline is not running [source id: %d]", sourceId);
        return false;
    }
    if (source->getType() != SOURCE_TYPE_SERVER) {
        // Only an SRT listener is rebuilt; any other source stays as it is.
        return true;
    }
    {
        QMutexLocker locker(&m_kindListLock);
        // The set admits one detach per source at a time. If source 4 reports two closes in a row,
        // the first inserts 4 and the second is refused while 4 is still in the set.
        if (m_detachingSources.contains(sourceId)) {
            VEXA_LOG(kTag, LOG_LEVEL_ERROR, "source id %d is already being removed", sourceId);
            return false;
        }
        m_detachingSources.insert(sourceId);
    }
    // The source stays attached: its tracks leave the mixers, then its listener starts again.
    if (!removeDynamicSource(sourceId, reconnectServerSourceCb, this)) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to dynamic remove source [source id: %d]", sourceId);
        QMutexLocker locker(&m_kindListLock);
        // The detach never started, so the mark is taken back here. Left in place, it would make
        // later rebuilds of this id fail the check above.
        m_detachingSources.remove(sourceId);
        return false;
    }
    return true;
}

void VexaGstBaseGraph::reconnectServerSourceCb(REMOVE_SOURCE_STATUS status, int sourceId, void* graph)
{
    auto* self = static_cast<VexaGstBaseGraph*>(graph);
    // The detach is closed first, whatever its status, even when no rebuild follows.
    self->finishDetach(status, sourceId);
    // Looked up again by id, because the source may have left the graph while the detach was
    // running.
    Source* source = self->getSourceFromGraph(sourceId);
    // A graph under way to stopping takes its sources down: none is built again.
    if (!source || !self->isGraphRunning() || self->m_stopping) {
        return;
    }
    if (!source->createGraph(self->m_pipeline)) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to create graph [source id: %d]", sourceId);
    }
}

// --- Tracks -------------------------------------------------------------------------------------

bool VexaGstBaseGraph::getSourceMediaInfo(int sourceId, VexaGstMediaInfo& info)
{
    VEXA_TRACE(kTag, LOG_LEVEL_DEBUG);
    VEXA_LOG(kTag, LOG_LEVEL_INFO, "Source ID [%d]", sourceId);
    MediaSource* source = findMediaSource(sourceId);
    if (!source) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "invalid source id %d", sourceId);
        return false;
    }
    // For an unknown id, info is left untouched; read it after a true result.
    if (!source->copyMediaInfo(info)) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "no media info found");
        return false;
    }
    return true;
}

bool VexaGstBaseGraph::addTrack(VEXA_MEDIA_TYPE type, int sourceId, int index)
{
    VEXA_TRACE(kTag, LOG_LEVEL_DEBUG);
    VEXA_LOG(kTag, LOG_LEVEL_INFO, "Type [%d] Source ID [%d] index [%d]", static_cast<int>(type), sourceId, index);
    MediaSource* source = findMediaSource(sourceId);
    if (!source) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "invalid source id %d", sourceId);
        return false;
    }
    if (!source->addTrack(type, index)) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to add track");
        return false;
    }
    return true;
}

bool VexaGstBaseGraph::removeTrack(VEXA_MEDIA_TYPE type, int sourceId, int index)
{
    VEXA_TRACE(kTag, LOG_LEVEL_DEBUG);
    VEXA_LOG(kTag, LOG_LEVEL_INFO, "Source ID [%d] index [%d]", sourceId, index);
    MediaSource* source = findMediaSource(sourceId);
    if (!source) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "invalid source id %d", sourceId);
        return false;
    }
    // The track is stopped before the overload taking the source pointer removes it. If that
    // second step fails, false is returned with the track already stopped.
    if (!source->stopTrack(type, index)) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to stop track [type: %d, index: %d]", static_cast<int>(type), index);
        return false;
    }
    if (!removeTrack(type, source, index)) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to remove track");
        return false;
    }
    return true;
}

bool VexaGstBaseGraph::getTrackStatus(VEXA_MEDIA_TYPE type, int sourceId, int index, bool& added)
{
    VEXA_TRACE(kTag, LOG_LEVEL_DEBUG);
    MediaSource* source = findMediaSource(sourceId);
    if (!source) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "invalid source id %d", sourceId);
        return false;
    }
    // The return value tells whether the query worked; the answer itself is in added. An unknown
    // id leaves added as the caller set it.
    if (!source->isTrackAdded(type, index, added)) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to get track status [type: %d, index: %d]", static_cast<int>(type),
                 index);
        return false;
    }
    return true;
}

// Static so that it can be passed as a plain function pointer; the cast is valid because creation
// passes this as the user pointer.
bool VexaGstBaseGraph::addTrackCb(VEXA_MEDIA_TYPE type, GstElement* element, MediaSource* source, int index,
                                  void* graph)
{
    return static_cast<VexaGstBaseGraph*>(graph)->onAddTrack(type, element, source, index);
}

// This body takes no track: it returns false whatever the arguments, and addTrackCb hands that
// result to the source.
bool VexaGstBaseGraph::onAddTrack(VEXA_MEDIA_TYPE, GstElement*, MediaSource*, int)
{
    VEXA_LOG(kTag, LOG_LEVEL_ERROR, "not supported");
    return false;
}

bool VexaGstBaseGraph::onDisconnectMixer(int, VEXA_MEDIA_TYPE, GstPad*)
{
    VEXA_LOG(kTag, LOG_LEVEL_ERROR, "not supported");
    return false;
}

// False comes with an error log here and says that the query is unsupported, not that a mixer was
// found unconnected.
bool VexaGstBaseGraph::isMixerConnected(int)
{
    VEXA_LOG(kTag, LOG_LEVEL_ERROR, "not supported");
    return false;
}

// Second step of the overload that takes a source id, which turns this false into its own failure
// result.
bool VexaGstBaseGraph::removeTrack(VEXA_MEDIA_TYPE, MediaSource*, int)
{
    VEXA_LOG(kTag, LOG_LEVEL_ERROR, "not supported");
    return false;
}
