/*
 * Takes a local film from a path to a playing source in two phases. Parsing finds the container,
 * then the codecs, and ends in report; playing builds a UriDecodePipeline whose media types and
 * frames arrive through newMediaCb and frameCb. Parse results travel by queued signal or, when a
 * status callback is set, through a worker thread, so that a parser is not stopped from within its
 * own callback. m_pipelineMutex guards the decode pipeline and m_tracksLock the track lists, while
 * m_readyReported and m_filmState decide what a ready report means.
 */
#include "FilmSource.h"

#include <QThread>
#include <QUrl>

#include "GraphHelper.h"
#include "VexaGstLog.h"
#include "VexaThread.h"

namespace {
const char* kTag = "FilmSource";
}

FilmSource::FilmSource(int id) : UriMediaSource(id, SOURCE_TYPE_FILM)
{
    qRegisterMetaType<MEDIA_CODEC>("MEDIA_CODEC");
}

FilmSource::~FilmSource()
{
    delete m_monitorWorker;
    m_monitorWorker = nullptr;
    delete m_typeParser;
    stopDecoding();
    if (m_codecParser) {
        m_codecParser->stopParse();
        delete m_codecParser;
    }
    // The workers go after the parsers, because it is the parsers' callbacks that start them.
    delete m_parseWorker;
    qDeleteAll(m_retiredWorkers);
}

void FilmSource::setFilmPlayMode(FILM_PLAY_MODE mode)
{
    // Kept even when no pipeline exists yet: createFilmPipeline reads it and applies the repeat
    // setting to each pipeline it builds.
    m_playMode = mode;
    QMutexLocker locker(&m_pipelineMutex);
    if (m_decodePipeline) {
        m_decodePipeline->enableRepeat(mode == FILM_PLAY_REPEAT);
    }
}

void FilmSource::setFilmPath(QString path)
{
    m_filmPath = path;
    delete m_typeParser;
    m_typeParser = new MediaTypeParser();
    // Queued, so onTypeParsed runs from this object's event loop and not inside the parser's
    // emission, where it would stop the parser that is still reporting.
    connect(m_typeParser, &MediaTypeParser::finishParsingMediaType, this, &FilmSource::onTypeParsed,
            Qt::QueuedConnection);
    m_typeParser->startTypeFind(path);
}

// With a callback set, both parsers report through static functions and worker threads, so the
// final status callback runs on a worker and not on the caller's thread.
void FilmSource::setFilmPath(QString path, StatusCallback callback, void* userData)
{
    m_filmPath = path;
    m_statusCallback = callback;
    m_statusUserData = userData;
    delete m_typeParser;
    m_typeParser = new MediaTypeParser();
    m_typeParser->setCallback(typeResultCb, this);
    m_typeParser->startTypeFind(path);
}

void FilmSource::setAddFilmCb(AddFilmCallback callback, void* userData)
{
    m_addFilmCallback = callback;
    m_addFilmUserData = userData;
}

// Runs one parse step on a fresh thread. The previous worker is deleted first, unless this call is
// made on that very worker; then it is set aside in m_retiredWorkers and deleted by the
// destructor.
void FilmSource::startParseWorker(int (*run)(void*))
{
    if (m_parseWorker && m_parseWorker == QThread::currentThread()) {
        // The result came on the worker itself: it cannot wait for its own end.
        m_retiredWorkers.append(m_parseWorker);
    } else {
        delete m_parseWorker;
    }
    m_parseWorker = new VexaThread();
    m_parseWorker->startThread(0, run, this);
}

void FilmSource::typeResultCb(SOURCE_STATUS status, MEDIA_FORMAT format, void* data)
{
    auto* self = static_cast<FilmSource*>(data);
    // Stored in members because the worker's entry function takes a single pointer; they must be
    // written before the thread starts.
    self->m_parseStatus = status;
    self->m_parseFormat = format;
    self->startParseWorker(runTypeResult);
}

int FilmSource::runTypeResult(void* data)
{
    auto* self = static_cast<FilmSource*>(data);
    self->onTypeParsed(self->m_parseStatus, self->m_parseFormat);
    return 0;
}

// Second step of parsing: an accepted container leads on to the codec parser, and the status is
// then reported by onCodecsParsed. Any other outcome ends here with a report.
void FilmSource::onTypeParsed(SOURCE_STATUS status, MEDIA_FORMAT format)
{
    if (m_typeParser) {
        m_typeParser->stopTypeFind();
    }
    m_mediaFormat = format;
    if (status == SOURCE_OK) {
        switch (format) {
        case MEDIA_FORMAT_MP4:
        case MEDIA_FORMAT_MATROSKA:
        case MEDIA_FORMAT_AVI:
        case MEDIA_FORMAT_QUICKTIME:
        case MEDIA_FORMAT_WAV: startCodecParser(format); return;
        default:
            VEXA_LOG(kTag, LOG_LEVEL_ERROR, "film source format(%d) not support", static_cast<int>(format));
            status = SOURCE_MEDIA_TYPE_NOT_ACCEPTED;
            break;
        }
    }
    m_parsingResult = false;
    report(status);
}

void FilmSource::report(SOURCE_STATUS status)
{
    if (m_statusCallback) {
        m_statusCallback(status, this, m_statusUserData);
    } else {
        Q_EMIT finishParsingMediaType(this, status);
    }
}

void FilmSource::startCodecParser(MEDIA_FORMAT format)
{
    if (m_codecParser) {
        m_codecParser->stopParse();
        delete m_codecParser;
        m_codecParser = nullptr;
    }
    {
        // Tracks of an earlier parse are dropped before the new parser can add any, so the
        // emptiness test in onCodecsParsed sees this run alone.
        QMutexLocker locker(&m_tracksLock);
        m_videoTracks.clear();
        m_audioCodecs.clear();
    }
    if (m_statusCallback) {
        m_codecParser = new FilmCodecParser(onNewVideoCb, onNewAudioCb, onCodecsParsedCb, this);
    } else {
        m_codecParser = new FilmCodecParser();
        // Queued: a result reported inside startParse must not delete the parser under it.
        connect(m_codecParser, &FilmCodecParser::newVideo, this, &FilmSource::onNewVideo, Qt::QueuedConnection);
        connect(m_codecParser, &FilmCodecParser::newAudio, this, &FilmSource::onNewAudio, Qt::QueuedConnection);
        connect(m_codecParser, &FilmCodecParser::finishParsingMediaType, this, &FilmSource::onCodecsParsed,
                Qt::QueuedConnection);
    }
    m_codecParser->startParse(m_filmPath, format);
}

void FilmSource::onNewVideoCb(MEDIA_CODEC codec, QSize resolution, void* data)
{
    static_cast<FilmSource*>(data)->onNewVideo(codec, resolution);
}

void FilmSource::onNewAudioCb(MEDIA_CODEC codec, void* data)
{
    static_cast<FilmSource*>(data)->onNewAudio(codec);
}

// Hands the status to a worker because onCodecsParsed calls stopParse, which must not run in one
// of the parser's own callbacks.
void FilmSource::onCodecsParsedCb(SOURCE_STATUS status, void* data)
{
    auto* self = static_cast<FilmSource*>(data);
    self->m_parseStatus = status;
    self->startParseWorker(runCodecResult);
}

int FilmSource::runCodecResult(void* data)
{
    auto* self = static_cast<FilmSource*>(data);
    self->onCodecsParsed(self->m_parseStatus);
    return 0;
}

// One list serves video and audio tracks alike. A track that fails it is left out of the track
// lists without failing the parse.
bool FilmSource::checkCodecSupported(MEDIA_CODEC codec)
{
    return codec == MEDIA_CODEC_H264 || codec == MEDIA_CODEC_AAC || codec == MEDIA_CODEC_MULAW
           || codec == MEDIA_CODEC_RAW_AUDIO;
}

void FilmSource::onNewVideo(MEDIA_CODEC codec, QSize resolution)
{
    if (!checkCodecSupported(codec)) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "video codec %d is not supported", static_cast<int>(codec));
        return;
    }
    // Only the resolution changes; frame rate and format are passed back as they were. Each
    // accepted video track does this, so the last one wins: after 1920x1080 and then 640x360 the
    // source info has 640x360, while m_videoTracks holds both.
    const VexaGstSourceInfo info = getSourceInfo();
    setSourceInfoLocked(resolution, info.getFrameRateN(), info.getFrameRateD(),
                        info.getVideoFormat());
    QMutexLocker locker(&m_tracksLock);
    m_videoTracks.append(FilmVideoInfo{codec, resolution});
}

void FilmSource::onNewAudio(MEDIA_CODEC codec)
{
    if (!checkCodecSupported(codec)) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "audio codec %d is not supported", static_cast<int>(codec));
        return;
    }
    QMutexLocker locker(&m_tracksLock);
    m_audioCodecs.append(codec);
}

void FilmSource::onCodecsParsed(SOURCE_STATUS status)
{
    if (m_codecParser) {
        m_codecParser->stopParse();
        // Deleted later: this may run in a slot the parser's own signal called.
        m_codecParser->deleteLater();
        m_codecParser = nullptr;
    }
    bool empty = false;
    {
        QMutexLocker locker(&m_tracksLock);
        empty = m_videoTracks.isEmpty() && m_audioCodecs.isEmpty();
    }
    // The parser reports SOURCE_OK once all pads are known, whatever their codecs. A film with one
    // unsupported video track and an AAC track stays OK; with the video track alone both lists are
    // empty and the film is refused.
    if (status == SOURCE_OK && empty) {
        status = SOURCE_MEDIA_TYPE_NOT_ACCEPTED;
    }
    m_parsingResult = status == SOURCE_OK;
    report(status);
}

// --- Playing ----------------------------------------------------------------------------------

bool FilmSource::onCreateGraph(GstElement**)
{
    VEXA_TRACE(kTag, LOG_LEVEL_DEBUG2);
    if (!createFilmPipeline(m_autoPlay, getCreateGraphMode())) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to create film pipeline");
        return false;
    }
    // STARTING lets the first ready report move the state to PLAYING or STOPPED. Without autoplay
    // the state is left alone, and that report does not change it.
    if (m_autoPlay) {
        m_filmState = FILM_STATE_STARTING;
    }
    return true;
}

// Replaces the decode pipeline with a new one for the current path. autoPlay is handed on to
// runPipeline; readySignal chooses between onFilmReady and onFilmReadyCb for the ready report.
// After a failure the new object stays in m_decodePipeline until the next call or flushFilm
// deletes it.
bool FilmSource::createFilmPipeline(bool autoPlay, bool readySignal)
{
    // play and stop call this with the mutex already held, so m_pipelineMutex has to be recursive.
    QMutexLocker locker(&m_pipelineMutex);
    delete m_decodePipeline;
    // Builds a proper file URL from a plain path, escaping where needed: the "#" in
    // "/films/a#1.mp4" stays part of the name instead of starting a fragment.
    m_decodePipeline = new UriDecodePipeline(QUrl::fromLocalFile(m_filmPath));
    if (readySignal) {
        connect(m_decodePipeline, &UriDecodePipeline::ready, this, &FilmSource::onFilmReady);
    } else {
        m_decodePipeline->setReadyCallback(onFilmReadyCb, this);
    }
    connect(m_decodePipeline, &UriDecodePipeline::end, this, &FilmSource::onFilmEnd);
    if (!m_decodePipeline->createPipeline()) {
        return false;
    }
    // Set before runPipeline, so the first media type and frame already find their receivers.
    m_decodePipeline->setCallback(newMediaCb, frameCb, this);
    m_decodePipeline->enableRepeat(m_playMode == FILM_PLAY_REPEAT);
    if (!m_decodePipeline->runPipeline(autoPlay)) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to play film pipeline");
        return false;
    }
    return true;
}

bool FilmSource::newMediaCb(VEXA_MEDIA_TYPE type, GstCaps* caps, void* data)
{
    auto* self = static_cast<FilmSource*>(data);
    if (self->m_readyReported.load()) {
        // A reopened or repeated file feeds the appsrc elements built the first time.
        return true;
    }
    return type == VEXA_MEDIA_TYPE_VIDEO ? self->onNewVideoType(caps, true) : self->onNewAudioType(caps, true);
}

void FilmSource::frameCb(VEXA_MEDIA_TYPE type, GstBuffer* buffer, GstCaps* caps, void* data)
{
    static_cast<FilmSource*>(data)->pushFrame(type, buffer, caps);
}

// The first report since the graph was created answers with filmReady. Later ones come from
// pipelines rebuilt by play, stop or onFilmEnd and matter only in the RETURNING state, where they
// complete stop(true) with filmStopped. After a rebuild by play the state is PLAYING, so nothing
// is emitted.
void FilmSource::onFilmReady(bool result)
{
    if (!m_readyReported.exchange(true)) {
        {
            QMutexLocker locker(&m_pipelineMutex);
            m_durationMs = m_decodePipeline ? m_decodePipeline->getDuration() : 0;
        }
        FILM_STATE starting = FILM_STATE_STARTING;
        // The exchange succeeds only from STARTING, so a state set meanwhile by pause or stop is
        // not overwritten.
        m_filmState.compare_exchange_strong(starting, result ? FILM_STATE_PLAYING : FILM_STATE_STOPPED);
        Q_EMIT filmReady(getId(), result ? ADD_FILM_SOURCE_OK : ADD_FILM_SOURCE_FAILED);
        return;
    }
    FILM_STATE returning = FILM_STATE_RETURNING;
    if (m_filmState.compare_exchange_strong(returning, FILM_STATE_STOPPED)) {
        Q_EMIT filmStopped(getId(), result ? STOP_FILM_SOURCE_OK : STOP_FILM_SOURCE_FAILED);
    }
}

void FilmSource::onFilmReadyCb(bool result, void* data)
{
    auto* self = static_cast<FilmSource*>(data);
    // Set here too, because later rebuilds use the ready signal: onFilmReady must then treat their
    // reports as repeats, and newMediaCb must keep the existing appsrc elements.
    self->m_readyReported = true;
    {
        QMutexLocker locker(&self->m_pipelineMutex);
        self->m_durationMs = self->m_decodePipeline ? self->m_decodePipeline->getDuration() : 0;
    }
    FILM_STATE starting = FILM_STATE_STARTING;
    self->m_filmState.compare_exchange_strong(starting, result ? FILM_STATE_PLAYING : FILM_STATE_STOPPED);
    if (self->m_addFilmCallback) {
        self->m_addFilmCallback(result ? ADD_SOURCE_OK : ADD_SOURCE_FAILED, self, self->m_addFilmUserData);
    }
}

bool FilmSource::play()
{
    QMutexLocker locker(&m_pipelineMutex);
    bool ok = false;
    // A stopped film is rebuilt even if a pipeline object still exists, since after stop(true) or
    // the end of a film that object may only be showing the first frame. A paused film resumes
    // where it was.
    if (m_decodePipeline && m_filmState.load() != FILM_STATE_STOPPED) {
        ok = m_decodePipeline->resume();
    } else {
        ok = createFilmPipeline(true, true);
    }
    if (!ok) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to play film");
        return false;
    }
    m_filmState = FILM_STATE_PLAYING;
    return true;
}

bool FilmSource::pause()
{
    QMutexLocker locker(&m_pipelineMutex);
    if (!m_decodePipeline || !m_decodePipeline->pause()) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to pause film");
        return false;
    }
    m_filmState = FILM_STATE_PAUSED;
    return true;
}

// Without firstFrame the pipeline is dropped and filmStopped is emitted at once. With it, a new
// pipeline is opened without autoplay and filmStopped waits for its ready report. With no pipeline
// the call succeeds and emits nothing.
bool FilmSource::stop(bool firstFrame)
{
    QMutexLocker locker(&m_pipelineMutex);
    if (!m_decodePipeline) {
        return true;
    }
    if (!firstFrame) {
        flushFilm();
        m_filmState = FILM_STATE_STOPPED;
        Q_EMIT filmStopped(getId(), STOP_FILM_SOURCE_OK);
        return true;
    }
    if (!createFilmPipeline(false, true)) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to create film pipeline");
        return false;
    }
    m_filmState = FILM_STATE_RETURNING;
    return true;
}

void FilmSource::flushFilm()
{
    // The decode pipeline goes before the flush, so it cannot push old frames into the source that
    // is being emptied.
    QMutexLocker locker(&m_pipelineMutex);
    delete m_decodePipeline;
    m_decodePipeline = nullptr;
    if (m_videoAppSrc) {
        // Through the element, not its pad: the source then empties its queue and starts the
        // next data with a new segment (a flush pushed on the pad would leave it without one).
        gst_element_send_event(m_videoAppSrc, gst_event_new_flush_start());
        gst_element_send_event(m_videoAppSrc, gst_event_new_flush_stop(TRUE));
    }
}

void FilmSource::onFilmEnd()
{
    if (m_playMode == FILM_PLAY_ONCE) {
        if (m_videoAppSrc) {
            flushFilm();
        }
    } else if (m_playMode == FILM_PLAY_BACK_TO_FIRST_FRAME) {
        // Reopens the file without autoplay. The state becomes STOPPED below, not RETURNING, so
        // the ready report of this pipeline emits no filmStopped; listeners get filmEnd instead.
        if (!createFilmPipeline(false, true)) {
            VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to create film pipeline");
        }
    }
    m_filmState = FILM_STATE_STOPPED;
    Q_EMIT filmEnd(getId());
}

bool FilmSource::seek(qint64 milliseconds)
{
    QMutexLocker locker(&m_pipelineMutex);
    if (!m_decodePipeline) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "film pipeline is null");
        return false;
    }
    if (!m_decodePipeline->seek(milliseconds)) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to seek film");
        return false;
    }
    return true;
}

qint64 FilmSource::getPosition()
{
    QMutexLocker locker(&m_pipelineMutex);
    // Zero also stands for "no pipeline", for example after stop(false).
    return m_decodePipeline ? m_decodePipeline->getPosition() : 0;
}

void FilmSource::flushLastSample()
{
    QMutexLocker locker(&m_pipelineMutex);
    if (m_decodePipeline) {
        m_decodePipeline->flushLastSample();
    }
}

bool FilmSource::removeGraph(GstElement* pipeline)
{
    // Decoding and both parsers are stopped before the base class takes the graph apart, so that
    // no frames or parse results arrive during the removal.
    stopDecoding();
    if (m_typeParser) {
        m_typeParser->stopTypeFind();
    }
    if (m_codecParser) {
        m_codecParser->stopParse();
        delete m_codecParser;
        m_codecParser = nullptr;
    }
    if (!UriMediaSource::removeGraph(pipeline)) {
        return false;
    }
    // Cleared only once the graph is gone: the next graph needs newMediaCb to build its appsrc
    // elements again and its first ready report to count as the first.
    m_readyReported = false;
    m_filmState = FILM_STATE_STOPPED;
    return true;
}
