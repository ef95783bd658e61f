// Films and network streams of a graph: creation (with the film's media check), the ready
// reports that finish their attach, and the film controls by id.
//
//   film:    created -> check (type, codecs) -> createSourceStatus / Sync id or -1
//            attached -> decode pipeline -> ready -> addSourceStatus (Async) / Sync result
//   stream:  created at once; attached -> decode pipeline -> ready -> as above
#include <QUrl>

#include "FilmSource.h"
#include "GraphHelper.h"
#include "NetworkSource.h"
#include "VexaGstBaseGraph.h"
#include "VexaGstLog.h"

namespace {
const char* kTag = "BaseGraph";
} // namespace

// --- Creation -----------------------------------------------------------------------------------

int VexaGstBaseGraph::onCreateFilmSource(bool async, QString path, FILM_PLAY_MODE mode, bool autoPlay,
                                         QString monitorPath, bool monitor)
{
    VEXA_TRACE(kTag, LOG_LEVEL_DEBUG);
    checkFilmSourceParam(autoPlay);
    startSystemAudioMonitor(); // its sound's monitor follows the default output
    VEXA_LOG(kTag, LOG_LEVEL_INFO, "path: %s, mode: %d, auto play: %d", path.toUtf8().constData(),
             static_cast<int>(mode), autoPlay);
    // A new film with the caller's settings; its stop is relayed by the graph.
    auto newFilm = [&]() {
        auto* film = new FilmSource(takeSourceId());
        film->setFilmPlayMode(mode);
        film->setAutoPlay(autoPlay);
        film->setAudioMonitor(monitorPath, monitor);
        connect(film, &FilmSource::filmStopped, this, &VexaGstBaseGraph::onStopFilmSource);
        return film;
    };
    if (async) {
        FilmSource* film = newFilm();
        const int id = film->getId();
        connect(film, &FilmSource::finishParsingMediaType, this, &VexaGstBaseGraph::onFinishParsingMediaType);
        listSource(m_filmSources, film);
        film->setFilmPath(path);
        return id;
    }
    m_completionLock.lock();
    FilmSource* film = newFilm();
    const int id = film->getId();
    film->setFilmPath(path, finishParsingMediaType, this);
    // The check's callback gives the lock back.
    m_completionLock.lock();
    m_completionLock.unlock();
    if (!film->getParsingResult()) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to create film source [path: %s]", path.toUtf8().constData());
        delete film;
        return -1;
    }
    listSource(m_filmSources, film);
    return id;
}

int VexaGstBaseGraph::createFilmSourceAsync(QString path, FILM_PLAY_MODE mode, bool autoPlay, QString monitorPath,
                                            bool monitor)
{
    return onCreateFilmSource(true, path, mode, autoPlay, monitorPath, monitor);
}

int VexaGstBaseGraph::createFilmSourceSync(QString path, FILM_PLAY_MODE mode, bool autoPlay, QString monitorPath,
                                           bool monitor)
{
    return onCreateFilmSource(false, path, mode, autoPlay, monitorPath, monitor);
}

int VexaGstBaseGraph::onCreateNetworkSource(bool async, const QUrl& url, QString monitorPath, bool monitor)
{
    VEXA_TRACE(kTag, LOG_LEVEL_DEBUG);
    if (!NetworkSource::isNetworkUrl(url)) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "invalid network url [scheme: %s]", url.scheme().toUtf8().constData());
        return -1;
    }
    startSystemAudioMonitor();
    const int id = takeSourceId();
    auto* stream = new NetworkSource(id);
    stream->setMrl(url);
    stream->setAudioMonitor(monitorPath, monitor);
    connect(stream, &NetworkSource::ready, this, &VexaGstBaseGraph::onNetworkSourceStart, Qt::UniqueConnection);
    connect(stream, &NetworkSource::streamEnded, this, &VexaGstBaseGraph::sourceStopped, Qt::UniqueConnection);
    listSource(m_networkSources, stream);
    VEXA_LOG(kTag, LOG_LEVEL_INFO, "network source is created [source id: %d]", id);
    if (async) {
        Q_EMIT createSourceStatus(SOURCE_OK, id);
    }
    return id;
}

int VexaGstBaseGraph::createNetworkSourceAsync(const QUrl& url, QString monitorPath, bool monitor)
{
    return onCreateNetworkSource(true, url, monitorPath, monitor);
}

int VexaGstBaseGraph::createNetworkSourceSync(const QUrl& url, QString monitorPath, bool monitor)
{
    return onCreateNetworkSource(false, url, monitorPath, monitor);
}

// --- Ready reports -------------------------------------------------------------------------------

void VexaGstBaseGraph::connectFilmSignals(Source* source)
{
    auto* film = dynamic_cast<FilmSource*>(source);
    if (!film) {
        return;
    }
    // Once, however often the film is attached: each end is relayed once.
    connect(film, &FilmSource::filmReady, this, &VexaGstBaseGraph::onFilmStart, Qt::UniqueConnection);
    connect(film, &FilmSource::filmEnd, this, &VexaGstBaseGraph::filmEnd, Qt::UniqueConnection);
}

void VexaGstBaseGraph::finishMediaAttach(int sourceId, bool ok)
{
    Source* source = findSource(sourceId, SOURCE_TYPE_FILM | SOURCE_TYPE_NETWORK);
    if (!source) {
        return;
    }
    bool listed = false;
    {
        QMutexLocker locker(&m_sourceListLock);
        listed = m_graphSources.contains(source);
        if (!listed) {
            // Listed whatever the outcome: the caller detaches a failed one like any other.
            m_graphSources.append(source);
        }
    }
    VEXA_LOG(kTag, LOG_LEVEL_INFO, "media source %d is %s", sourceId, ok ? "ready" : "not ready");
    if (m_deferredStart && !m_running && !m_stopping && m_pipeline) {
        // The graph of one film or stream starts with its media (or fails with it).
        if (ok && !GraphHelper::changePipelineState(m_pipeline, GST_STATE_PLAYING)) {
            VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to change pipeline to playing");
            ok = false;
        } else if (ok) {
            m_running = true;
        }
        Q_EMIT runGraphStatus(ok ? RUN_GRAPH_OK : RUN_GRAPH_FAILED);
    }
    if (!listed || !ok) {
        Q_EMIT addSourceStatus(ok ? ADD_SOURCE_OK : ADD_SOURCE_FAILED, sourceId);
    }
    if (ok) {
        Q_EMIT mediaReady(sourceId);
    }
}

void VexaGstBaseGraph::onFilmStart(int sourceId, ADD_FILM_SOURCE_STATUS status)
{
    finishMediaAttach(sourceId, status == ADD_FILM_SOURCE_OK);
}

void VexaGstBaseGraph::onNetworkSourceStart(int sourceId, ADD_SOURCE_STATUS status)
{
    finishMediaAttach(sourceId, status == ADD_SOURCE_OK);
}

void VexaGstBaseGraph::onStopFilmSource(int sourceId, STOP_FILM_SOURCE_STATUS status)
{
    Q_EMIT stopFilmSourceStatus(status, sourceId);
}

// --- Controls ------------------------------------------------------------------------------------

namespace {
// The lines below are written in the name of the control that asked (its caller), so each still
// names the call it belongs to.

// The film a control names, or null with the caller's line: a control that needs the graph
// running refuses first when it is not, then any control refuses an id that is no film.
FilmSource* filmOrLog(VexaGstBaseGraph* graph, int sourceId, bool needsRunning, const char* caller)
{
    if (needsRunning && !graph->isGraphRunning()) {
        VexaGstLog::writeLog(kTag, LOG_LEVEL_WARNING, caller, __LINE__, "Graph is not running");
        return nullptr;
    }
    auto* film = dynamic_cast<FilmSource*>(graph->findFilmSource(sourceId));
    if (!film) {
        VexaGstLog::writeLog(kTag, LOG_LEVEL_ERROR, caller, __LINE__,
                             QString::asprintf("source id %d not found", sourceId).toUtf8().constData());
    }
    return film;
}

// One play, pause or stop of a running film: refused in a state that does not allow it, its
// failure logged, in the caller's name and with the verb in both lines.
template <typename Step>
bool stepFilm(FILM_STATE state, bool allowed, const char* verb, Step step, const char* caller)
{
    if (!allowed) {
        const QString text =
            QString::asprintf("wrong state to %s film [current state: %d]", verb, static_cast<int>(state));
        VexaGstLog::writeLog(kTag, LOG_LEVEL_WARNING, caller, __LINE__, text.toUtf8().constData());
        return false;
    }
    if (!step()) {
        VexaGstLog::writeLog(kTag, LOG_LEVEL_ERROR, caller, __LINE__,
                             QString::asprintf("failed to %s film", verb).toUtf8().constData());
        return false;
    }
    return true;
}
} // namespace

bool VexaGstBaseGraph::playFilm(int sourceId)
{
    VEXA_LOG(kTag, LOG_LEVEL_DEBUG, "source id: %d", sourceId);
    FilmSource* film = filmOrLog(this, sourceId, true, __func__);
    if (!film) {
        return false;
    }
    const FILM_STATE state = film->getFilmState();
    if (!stepFilm(state, state == FILM_STATE_STOPPED || state == FILM_STATE_PAUSED, "play",
                  [film] { return film->play(); }, __func__)) {
        return false;
    }
    Q_EMIT playFilmSourceStatus(PLAY_FILM_SOURCE_OK, sourceId);
    return true;
}

bool VexaGstBaseGraph::pauseFilm(int sourceId)
{
    VEXA_LOG(kTag, LOG_LEVEL_DEBUG, "source id: %d", sourceId);
    FilmSource* film = filmOrLog(this, sourceId, true, __func__);
    if (!film) {
        return false;
    }
    const FILM_STATE state = film->getFilmState();
    if (!stepFilm(state, state == FILM_STATE_PLAYING, "pause", [film] { return film->pause(); }, __func__)) {
        return false;
    }
    Q_EMIT pauseFilmSourceStatus(PAUSE_FILM_SOURCE_OK, sourceId);
    return true;
}

bool VexaGstBaseGraph::stopFilm(int sourceId, bool stopAtFirstFrame)
{
    VEXA_LOG(kTag, LOG_LEVEL_DEBUG, "source id: %d, stop at first frame: %d", sourceId, stopAtFirstFrame);
    FilmSource* film = filmOrLog(this, sourceId, true, __func__);
    if (!film) {
        return false;
    }
    const FILM_STATE state = film->getFilmState();
    return stepFilm(state, state != FILM_STATE_STOPPED, "stop",
                    [film, stopAtFirstFrame] { return film->stop(stopAtFirstFrame); }, __func__);
}

bool VexaGstBaseGraph::setFilmPosition(int sourceId, long long position)
{
    VEXA_LOG(kTag, LOG_LEVEL_DEBUG, "source id: %d, position: %lld", sourceId, position);
    FilmSource* film = filmOrLog(this, sourceId, false, __func__);
    if (!film) {
        return false;
    }
    if (!film->seek(position)) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to set film position to %lld [source id: %d]", position, sourceId);
        return false;
    }
    return true;
}

bool VexaGstBaseGraph::getFilmPosition(int sourceId, long long& position)
{
    VEXA_LOG(kTag, LOG_LEVEL_DEBUG, "source id: %d", sourceId);
    FilmSource* film = filmOrLog(this, sourceId, false, __func__);
    if (!film) {
        return false;
    }
    position = film->getPosition();
    if (position < 0) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to get position");
        return false;
    }
    return true;
}

bool VexaGstBaseGraph::getFilmDuration(int sourceId, long long& duration)
{
    VEXA_LOG(kTag, LOG_LEVEL_DEBUG, "source id: %d", sourceId);
    FilmSource* film = filmOrLog(this, sourceId, true, __func__);
    if (!film) {
        return false;
    }
    duration = film->getDuration();
    if (duration <= 0) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to get film duration");
        return false;
    }
    return true;
}

bool VexaGstBaseGraph::getFilmState(int sourceId, FILM_STATE& state)
{
    auto* film = dynamic_cast<FilmSource*>(findFilmSource(sourceId));
    if (film) {
        state = film->getFilmState();
    }
    return film != nullptr;
}

bool VexaGstBaseGraph::setFilmPlayMode(int sourceId, FILM_PLAY_MODE mode)
{
    auto* film = dynamic_cast<FilmSource*>(findFilmSource(sourceId));
    if (film) {
        film->setFilmPlayMode(mode);
    }
    return film != nullptr;
}
