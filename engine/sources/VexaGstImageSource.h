// A still image file (JPEG, PNG or BMP) shown as a video input. The file is checked first: its
// kind (MediaTypeParser) and its picture size (a short decode probe outside the graph:
// filesrc -> decoder -> fakesink, until the decoder's caps are known). In the
// graph it is decoded once and repeated at the graph's frame rate:
//
//   filesrc -> jpegdec|pngdec|gdkpixbufdec -> videoconvert -> RGBA -> imagefreeze (live)
//           -> videorate -> framerate N/D -> [graph]
#pragma once

#include <QMutex>
#include <QObject>
#include <QString>
#include <atomic>
#include <memory>

#include "Source.h"

class MediaTypeParser;
class VexaThread;

class MEDIAFORGE_EXPORT VexaGstImageSource : public QObject, public Source {
    Q_OBJECT
public:
    using StatusCallback = void (*)(SOURCE_STATUS status, Source* source, void* userData);

    // Pictures of more pixels than this are refused by the check (and by createGraph): the
    // graph keeps the picture as RGBA and repeats it, so 50 megapixels already take 200 MB.
    static constexpr qint64 kMaxImagePixels = 50LL * 1000 * 1000;

    VexaGstImageSource(int id, bool multipleOutput, bool decode);
    ~VexaGstImageSource() override;

    bool removeGraph(GstElement* pipeline) override;

    // Starts the check; its result comes by the signal.
    void setImage(QString path);
    // Starts the check; its result goes to the callback (on a worker or the GLib main-loop
    // thread, never the caller's) instead of the signal.
    void setImage(QString path, StatusCallback callback, void* userData);
    void setProperty(const VexaGstFrameRate& frameRate);
    bool getParsingResult() const { return m_parsingResult.load(); }
    QString getImagePath() const { return m_imagePath; }
    void stopResolutionParser();

Q_SIGNALS:
    void finishParsingMediaType(Source* source, SOURCE_STATUS status);

public Q_SLOTS:
    void onFinishParsingMediaType(SOURCE_STATUS status, MEDIA_FORMAT format);

protected:
    bool onCreateGraph(GstElement** last) override;
    bool onDecodeSource(GstElement* element) override;

private:
    struct ProbeGuard;

    void createTypeParser();
    static void finishParsingMediaType(SOURCE_STATUS status, MEDIA_FORMAT format, void* source);
    static int runParseResult(void* source);
    void startResolutionParser();
    static GstPadProbeReturn resolutionCb(GstPad* pad, GstPadProbeInfo* info, void* source);
    static GstBusSyncReply probeBusSyncCb(GstBus* bus, GstMessage* message, void* source);
    // Decides the probe's outcome once and hands it to the GLib main-loop thread, which stops
    // the probe; called when the probe's stream has ended (end of stream, error) or failed to
    // start.
    void finishProbe(SOURCE_STATUS status);
    void onFinishParsingResolution(SOURCE_STATUS status);
    void reportResult(SOURCE_STATUS status);

    QString m_imagePath;
    VexaGstFrameRate m_frameRate{1, 1};
    std::atomic<bool> m_parsingResult{false};
    MediaTypeParser* m_typeParser = nullptr;
    VexaThread* m_parseWorker = nullptr;
    SOURCE_STATUS m_parseStatus = SOURCE_OK;
    MEDIA_FORMAT m_parseFormat = MEDIA_FORMAT_UNKNOWN;
    StatusCallback m_statusCallback = nullptr;
    void* m_statusUserData = nullptr;
    QMutex m_probeLock; // guards m_resolutionProbe
    GstElement* m_resolutionProbe = nullptr;
    std::atomic<bool> m_closing{false};
    std::atomic<bool> m_probeDecided{false};
    // The outcome the picture's size gave (-1 until its caps came); handed on only at the end
    // of the check's stream, so the check pipeline is never stopped while its decoder works.
    std::atomic<int> m_probeCapsStatus{-1};
    std::shared_ptr<ProbeGuard> m_guard;
};
