// The tracks of media sources (the SRT listener) in the picture-in-picture graph: linking a
// track to the video or audio mixer, taking one track out, and the detach of a whole listener.
//
//   remove one track:  stopTrack -> idle probe on the track's last pad: unlink, release the
//                      mixer pad -> worker: the source removes the track's elements ->
//                      removeTrackStatus
//   detach a listener: stopMedia -> worker: every track pad unlinked when idle, pads released,
//                      the source's elements removed -> the detach callback (once)
#include <QSemaphore>
#include <atomic>
#include <memory>
#include <vector>

#include "FilmSource.h"
#include "GraphHelper.h"
#include "GstRef.h"
#include "MediaSource.h"
#include "NetworkSource.h"
#include "VexaGstLog.h"
#include "VexaGstPipGraph.h"
#include "VexaThread.h"

namespace {
const char* kTag = "PipGraph";

// One unlink waiting for its pad to be idle; shared by the waiter and the probe.
struct IdleUnlink {
    GstPad* mixerPad = nullptr;
    QSemaphore done;
    std::atomic<bool> fired{false};
};
using IdleUnlinkHandle = std::shared_ptr<IdleUnlink>;

GstPadProbeReturn idleUnlinkCb(GstPad* pad, GstPadProbeInfo*, gpointer data)
{
    auto& unlink = *static_cast<IdleUnlinkHandle*>(data);
    if (!unlink->fired.exchange(true)) {
        gst_pad_unlink(pad, unlink->mixerPad);
        unlink->done.release();
    }
    return GST_PAD_PROBE_REMOVE;
}

// The detach of a listener, a film or a network stream: the mixer pads its tracks were linked to.
struct PadsDetachJob {
    VexaGstPipGraph* graph;
    Source* source;
    VexaGstBaseGraph::RemoveSourceCallback callback;
    void* userData;
    std::vector<GstRef<GstPad>> pads;
};
} // namespace

using Medora::Source2::MediaSource;

struct VexaGstPipGraph::TrackRemoval {
    VexaGstPipGraph* graph;
    VEXA_MEDIA_TYPE type;
    MediaSource* source;
    int index;
};

bool VexaGstPipGraph::onAddTrack(VEXA_MEDIA_TYPE type, GstElement* element, MediaSource* source, int index)
{
    VEXA_TRACE(kTag, LOG_LEVEL_DEBUG);
    if (type == VEXA_MEDIA_TYPE_VIDEO) {
        if (!connectSourceToVideoMixer(source, element)) {
            VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to connect to videomixer");
            // What this call put in the pipeline goes again; the source removes its appsrc.
            GstRef<GstPad> pad;
            {
                QMutexLocker locker(&m_mixerPadsLock);
                pad = GstRef<GstPad>::adopt(m_serverSourceMixerPads.take(source->getId()));
            }
            if (pad) {
                GraphHelper::disconnect(pad.get());
                GraphHelper::releaseTeePad(pad.get());
                pad.reset();
            }
            {
                std::lock_guard<std::mutex> pads(m_mixerPadLock);
                source->setMixerSinkPad(nullptr);
            }
            source->removeTrack(VEXA_MEDIA_TYPE_VIDEO, index);
            return false;
        }
        return true;
    }
    if (type == VEXA_MEDIA_TYPE_AUDIO) {
        auto src = GstRef<GstPad>::adopt(element ? gst_element_get_static_pad(element, "src") : nullptr);
        if (!src) {
            VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to src pad");
            return false;
        }
        GstPad* mixerPad = nullptr;
        const bool linked = connectPadToAudioMixer(src.get(), &mixerPad, nullptr);
        src.reset();
        if (!linked || !mixerPad) {
            VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to connect to audiomixer");
            return false;
        }
        QMutexLocker locker(&m_mixerPadsLock);
        m_mixerPads.insert(source->getId(), qMakePair(index, mixerPad));
        return true;
    }
    return true;
}

bool VexaGstPipGraph::onDisconnectMixer(int sourceId, VEXA_MEDIA_TYPE type, GstPad* pad)
{
    QMutexLocker locker(&m_mixerPadsLock);
    if (type == VEXA_MEDIA_TYPE_AUDIO) {
        for (auto it = m_mixerPads.begin(); it != m_mixerPads.end(); ++it) {
            if (it->second == pad) {
                gst_object_unref(it->second);
                m_mixerPads.erase(it);
                break;
            }
        }
    } else if (type == VEXA_MEDIA_TYPE_VIDEO) {
        if (GstPad* video = m_serverSourceMixerPads.take(sourceId)) {
            gst_object_unref(video);
        }
    }
    return true;
}

bool VexaGstPipGraph::isMixerConnected(int sourceId)
{
    QMutexLocker locker(&m_mixerPadsLock);
    return m_serverSourceMixerPads.contains(sourceId) || m_mixerPads.contains(sourceId);
}

void VexaGstPipGraph::unlinkTrackPad(GstPad* mixerPad)
{
    const auto peer = GstRef<GstPad>::adopt(gst_pad_get_peer(mixerPad));
    if (!peer) {
        return;
    }
    auto unlink = std::make_shared<IdleUnlink>();
    unlink->mixerPad = mixerPad;
    gst_pad_add_probe(peer.get(), GST_PAD_PROBE_TYPE_IDLE, idleUnlinkCb, new IdleUnlinkHandle(unlink),
                      [](gpointer data) { delete static_cast<IdleUnlinkHandle*>(data); });
    if (!unlink->done.tryAcquire(1, kTrackUnlinkWaitMs) && !unlink->fired.exchange(true)) {
        // A push that never returns must not hold the detach: its elements go next anyway.
        VEXA_LOG(kTag, LOG_LEVEL_WARNING, "track pad stayed busy, unlinked regardless");
        gst_pad_unlink(peer.get(), mixerPad);
    }
}

bool VexaGstPipGraph::removeTrack(VEXA_MEDIA_TYPE type, MediaSource* source, int index)
{
    VEXA_TRACE(kTag, LOG_LEVEL_DEBUG);
    GstPad* mixerPad = nullptr;
    {
        QMutexLocker locker(&m_mixerPadsLock);
        if (type == VEXA_MEDIA_TYPE_VIDEO) {
            mixerPad = m_serverSourceMixerPads.take(source->getId());
            if (!mixerPad) {
                VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to find mixer pad");
                return false;
            }
        } else {
            for (auto it = m_mixerPads.find(source->getId()); it != m_mixerPads.end() && it.key() == source->getId();
                 ++it) {
                if (it->first == index) {
                    mixerPad = it->second;
                    m_mixerPads.erase(it);
                    break;
                }
            }
            if (!mixerPad) {
                VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to find mixer pad");
                return false;
            }
        }
    }
    // Every failure from here on puts the entry back: the track is still linked.
    auto restore = [&]() {
        QMutexLocker locker(&m_mixerPadsLock);
        if (type == VEXA_MEDIA_TYPE_VIDEO) {
            m_serverSourceMixerPads.insert(source->getId(), mixerPad);
        } else {
            m_mixerPads.insert(source->getId(), qMakePair(index, mixerPad));
        }
    };
    if (!source->stopTrack(type, index)) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to stop video track stream");
        restore();
        return false;
    }
    if (!GstRef<GstPad>::adopt(gst_pad_get_peer(mixerPad))) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to get peer pad");
        restore();
        return false;
    }
    // The stopped track pushes no more: its link goes once the pad is idle.
    unlinkTrackPad(mixerPad);
    if (type == VEXA_MEDIA_TYPE_VIDEO) {
        std::lock_guard<std::mutex> pads(m_mixerPadLock);
        source->setMixerSinkPad(nullptr);
    }
    GraphHelper::releaseTeePad(mixerPad);
    gst_object_unref(mixerPad);
    delete m_trackRemovalThread;
    m_trackRemovalThread = new VexaThread();
    m_trackRemovalThread->startThread(0, onRemoveTrack, new TrackRemoval{this, type, source, index});
    return true;
}

int VexaGstPipGraph::onRemoveTrack(void* data)
{
    auto* removal = static_cast<TrackRemoval*>(data);
    const bool removed = removal->source->removeTrack(removal->type, removal->index);
    Q_EMIT removal->graph->removeTrackStatus(removed ? REMOVE_SOURCE_OK : REMOVE_SOURCE_FAILED, removal->type,
                                             removal->source->getId(), removal->index);
    delete removal;
    return 0;
}

void VexaGstPipGraph::disconnectServerSource(Source* source, RemoveSourceCallback callback, void* userData)
{
    VEXA_TRACE(kTag, LOG_LEVEL_DEBUG);
    auto* media = dynamic_cast<MediaSource*>(source);
    auto* job = new PadsDetachJob{this, source, callback, userData, {}};
    if (media) {
        media->stopMedia();
    }
    {
        QMutexLocker locker(&m_mixerPadsLock);
        if (GstPad* video = m_serverSourceMixerPads.take(source->getId())) {
            job->pads.push_back(GstRef<GstPad>::adopt(video));
        }
        for (const auto& entry : m_mixerPads.values(source->getId())) {
            job->pads.push_back(GstRef<GstPad>::adopt(entry.second));
        }
        m_mixerPads.remove(source->getId());
    }
    {
        std::lock_guard<std::mutex> pads(m_mixerPadLock);
        source->setMixerSinkPad(nullptr);
    }
    // One detach at a time, as for every other source; the worker gives the lock back.
    m_mixerDetachLock.lock();
    delete m_sourceRemovalThread;
    m_sourceRemovalThread = new VexaThread();
    m_sourceRemovalThread->startThread(0, onRemoveServerSource, job);
}

int VexaGstPipGraph::onRemoveServerSource(void* data)
{
    auto* job = static_cast<PadsDetachJob*>(data);
    VexaGstPipGraph* graph = job->graph;
    for (GstRef<GstPad>& pad : job->pads) {
        unlinkTrackPad(pad.get());
        GraphHelper::releaseTeePad(pad.get());
        pad.reset();
    }
    const bool removed = job->source->removeGraph(graph->m_pipeline);
    const int id = job->source->getId();
    if (job->callback) {
        job->callback(removed ? REMOVE_SOURCE_OK : REMOVE_SOURCE_FAILED, id, job->userData);
    }
    graph->m_mixerDetachLock.unlock();
    delete job;
    return 0;
}

// --- Films and network streams -------------------------------------------------------------------

bool VexaGstPipGraph::addUriMediaSource(Source* source, bool async)
{
    auto* media = dynamic_cast<UriMediaSource*>(source);
    if (!media) {
        return false;
    }
    media->setMediaCallback(mediaFoundCb, this);
    if (auto* film = dynamic_cast<FilmSource*>(source)) {
        connectFilmSignals(film);
        if (!async) {
            film->setAddFilmCb(onAddUriSourceCb, this);
        }
    } else if (auto* stream = dynamic_cast<NetworkSource*>(source)) {
        if (!async) {
            stream->setAddNetworkSourceCb(onAddUriSourceCb, this);
        }
    }
    if (!source->createGraph(m_pipeline)) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to create graph");
        source->removeGraph(m_pipeline);
        return false;
    }
    return true;
}

void VexaGstPipGraph::disconnectUriMediaSource(Source* source, RemoveSourceCallback callback, void* userData)
{
    VEXA_TRACE(kTag, LOG_LEVEL_DEBUG);
    auto* media = dynamic_cast<UriMediaSource*>(source);
    // Nothing is pushed once decoding has stopped: the links can then go when idle.
    if (media) {
        media->stopDecoding();
    }
    auto* job = new PadsDetachJob{this, source, callback, userData, {}};
    {
        std::lock_guard<std::mutex> pads(m_mixerPadLock);
        if (GstPad* video = source->getMixerSinkPad()) {
            job->pads.push_back(GstRef<GstPad>::ref(video));
            source->setMixerSinkPad(nullptr);
        }
    }
    if (auto* multiple = dynamic_cast<MultipleOutputSource*>(source)) {
        if (GstElement* convert = multiple->getConvertAudioBin()) {
            const auto src = GstRef<GstPad>::adopt(gst_element_get_static_pad(convert, "src"));
            if (auto mixerPad = GstRef<GstPad>::adopt(src ? gst_pad_get_peer(src.get()) : nullptr)) {
                job->pads.push_back(std::move(mixerPad));
            }
        }
    }
    m_mixerDetachLock.lock();
    delete m_sourceRemovalThread;
    m_sourceRemovalThread = new VexaThread();
    m_sourceRemovalThread->startThread(0, onRemoveUriMediaSource, job);
}

int VexaGstPipGraph::onRemoveUriMediaSource(void* data)
{
    // The same work as for a listener: every pad unlinked when idle and released, the source's
    // elements removed, the callback, the detach lock given back.
    return onRemoveServerSource(data);
}
