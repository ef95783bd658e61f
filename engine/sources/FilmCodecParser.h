// Learns the codecs of a film's tracks: the file is opened with the demuxer of its container
// (MP4 and QuickTime: qtdemux, Matroska: matroskademux, AVI: avidemux) in a small pipeline of
// its own; each demuxer pad reports its codec (with the picture size of video tracks), then the
// end of the pads reports the final status. Results go to the callbacks when they are set,
// otherwise to the signals. The final status comes exactly once per start: a demuxer error,
// an end without "no-more-pads" or no answer within kParseTimeoutMs is a failure (1).
#pragma once

#include <QObject>
#include <QSize>
#include <QString>
#include <atomic>
#include <gst/gst.h>

#include "VexaGstCommon.h"
#include "VexaGstSourceTypes.h"
#include "mediaforge_export.h"

class MEDIAFORGE_EXPORT FilmCodecParser : public QObject {
    Q_OBJECT
public:
    using VideoCallback = void (*)(MEDIA_CODEC codec, QSize resolution, void* userData);
    using AudioCallback = void (*)(MEDIA_CODEC codec, void* userData);
    using FinishCallback = void (*)(SOURCE_STATUS status, void* userData);
    static constexpr int kParseTimeoutMs = 5000;

    FilmCodecParser();
    FilmCodecParser(VideoCallback video, AudioCallback audio, FinishCallback finish, void* userData);
    ~FilmCodecParser() override;

    void startParse(QString path, MEDIA_FORMAT format);
    // Stops and releases the probe pipeline; not from one of its own callbacks.
    void stopParse();
    void stopPipeline() { stopParse(); }

    static gboolean busMessageCb(GstBus* bus, GstMessage* message, void* parser);
    static void codecCb(GstElement* demux, GstPad* pad, void* parser);
    static void noMorePadCb(GstElement* demux, void* parser);

Q_SIGNALS:
    void newVideo(MEDIA_CODEC codec, QSize resolution);
    void newAudio(MEDIA_CODEC codec);
    void finishParsingMediaType(SOURCE_STATUS status);

private:
    void finish(SOURCE_STATUS status);
    static gboolean timeoutCb(void* parser);

    GstElement* m_pipeline = nullptr;
    GstBus* m_bus = nullptr;
    guint m_busWatch = 0;
    guint m_timeout = 0;
    GstElement* m_demuxer = nullptr;
    VideoCallback m_videoCallback = nullptr;
    AudioCallback m_audioCallback = nullptr;
    FinishCallback m_finishCallback = nullptr;
    void* m_callbackUserData = nullptr;
    std::atomic<bool> m_finished{false};
};
