// A local media file as an input of the graph (SOURCE_TYPE 16). The file is checked first: its
// container (MediaTypeParser) and the codecs of its tracks (FilmCodecParser); the result comes
// once, to the status callback or by finishParsingMediaType. Attached, it plays through a
// UriDecodePipeline (UriMediaSource) and keeps a play state, a play mode for the end of the file,
// a position and a duration.
//
//   state:  0 stopped, 1 returning to the first frame, 2 playing, 3 starting, 4 paused
//   mode:   0 once (flush at the end), 1 repeat, 2 back to the first frame at the end
#pragma once

#include <QList>
#include <QSize>
#include <atomic>

#include "FilmCodecParser.h"
#include "MediaTypeParser.h"
#include "UriMediaSource.h"
#include "VexaGstGraphTypes.h"

class MEDIAFORGE_EXPORT FilmSource : public UriMediaSource {
    Q_OBJECT
public:
    using StatusCallback = void (*)(SOURCE_STATUS status, Source* source, void* userData);
    using AddFilmCallback = void (*)(ADD_SOURCE_STATUS status, Source* source, void* userData);
    struct FilmVideoInfo {
        MEDIA_CODEC codec;
        QSize resolution;
    };

    explicit FilmSource(int id);
    ~FilmSource() override;

    void setFilmPlayMode(FILM_PLAY_MODE mode);
    FILM_PLAY_MODE getFilmPlayMode() const { return m_playMode; }
    void setAutoPlay(bool autoPlay) { m_autoPlay = autoPlay; }
    // Starts the check; the result by signal (queued) or to the callback.
    void setFilmPath(QString path);
    void setFilmPath(QString path, StatusCallback callback, void* userData);
    bool getParsingResult() const { return m_parsingResult.load(); }
    void setAddFilmCb(AddFilmCallback callback, void* userData);

    bool play();
    bool pause();
    bool stop(bool firstFrame);
    bool seek(qint64 milliseconds);
    qint64 getPosition();
    qint64 getDuration() const { return m_durationMs.load(); }
    FILM_STATE getFilmState() const { return m_filmState.load(); }
    void flushLastSample();
    bool removeGraph(GstElement* pipeline) override;

    static bool checkCodecSupported(MEDIA_CODEC codec);

Q_SIGNALS:
    void filmReady(int sourceId, ADD_FILM_SOURCE_STATUS status);
    void filmStopped(int sourceId, STOP_FILM_SOURCE_STATUS status);
    void filmEnd(int sourceId);
    void finishParsingMediaType(Source* source, SOURCE_STATUS status);

public Q_SLOTS:
    void onNewVideo(MEDIA_CODEC codec, QSize resolution);
    void onNewAudio(MEDIA_CODEC codec);
    void onCodecsParsed(SOURCE_STATUS status);
    void onFilmReady(bool result);
    void onFilmEnd();
    void onTypeParsed(SOURCE_STATUS status, MEDIA_FORMAT format);

protected:
    bool onCreateGraph(GstElement** last) override;

private:
    bool createFilmPipeline(bool autoPlay, bool readySignal);
    void flushFilm();
    void startCodecParser(MEDIA_FORMAT format);
    void report(SOURCE_STATUS status);
    static void typeResultCb(SOURCE_STATUS status, MEDIA_FORMAT format, void* source);
    static void onNewVideoCb(MEDIA_CODEC codec, QSize resolution, void* source);
    static void onNewAudioCb(MEDIA_CODEC codec, void* source);
    static void onCodecsParsedCb(SOURCE_STATUS status, void* source);
    static int runTypeResult(void* source);
    static int runCodecResult(void* source);
    static bool newMediaCb(VEXA_MEDIA_TYPE type, GstCaps* caps, void* source);
    static void frameCb(VEXA_MEDIA_TYPE type, GstBuffer* buffer, GstCaps* caps, void* source);
    static void onFilmReadyCb(bool result, void* source);

    std::atomic<bool> m_readyReported{false};
    QString m_filmPath;
    FILM_PLAY_MODE m_playMode = FILM_PLAY_ONCE;
    bool m_autoPlay = true;
    std::atomic<FILM_STATE> m_filmState{FILM_STATE_STOPPED};
    std::atomic<qint64> m_durationMs{0};
    std::atomic<bool> m_parsingResult{false};
    VexaThread* m_parseWorker = nullptr;
    // Workers replaced while they still ran (a result that came on the worker itself).
    QList<VexaThread*> m_retiredWorkers;
    void startParseWorker(int (*run)(void*));
    SOURCE_STATUS m_parseStatus = SOURCE_OK;
    MEDIA_FORMAT m_parseFormat = MEDIA_FORMAT_UNKNOWN;
    StatusCallback m_statusCallback = nullptr;
    void* m_statusUserData = nullptr;
    FilmCodecParser* m_codecParser = nullptr;
    QMutex m_tracksLock;
    QList<FilmVideoInfo> m_videoTracks;
    QList<MEDIA_CODEC> m_audioCodecs;
    MediaTypeParser* m_typeParser = nullptr;
    AddFilmCallback m_addFilmCallback = nullptr;
    void* m_addFilmUserData = nullptr;
};
