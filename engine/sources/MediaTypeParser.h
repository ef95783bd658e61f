// Tells what kind of file a path holds (JPEG, PNG, BMP, MP4, QuickTime, Matroska, AVI, WAV)
// with a small pipeline of its own: filesrc -> typefind -> fakesink. The result is reported
// once per start, to the installed callback when there is one, otherwise by the signal.
#pragma once

#include <QMutex>
#include <QObject>
#include <QString>
#include <atomic>
#include <gst/gst.h>

#include "VexaGstCommon.h"
#include "VexaGstSourceTypes.h"
#include "mediaforge_export.h"

class MEDIAFORGE_EXPORT MediaTypeParser : public QObject {
    Q_OBJECT
public:
    using ResultCallback = void (*)(SOURCE_STATUS status, MEDIA_FORMAT format, void* userData);

    MediaTypeParser();
    ~MediaTypeParser() override;

    void setCallback(ResultCallback callback, void* userData);
    // The result comes during the call when the file is missing or the start fails, later
    // (on a streaming thread) otherwise.
    void startTypeFind(QString path);
    // Stops and releases the pipeline; safe when idle and from several threads at once. Not
    // from the result's own thread.
    void stopTypeFind();

    // The format a type-found caps text stands for.
    static MEDIA_FORMAT formatOfCaps(const QString& caps);

Q_SIGNALS:
    void finishParsingMediaType(SOURCE_STATUS status, MEDIA_FORMAT format);

private:
    static void onHaveType(GstElement* typefind, guint probability, GstCaps* caps, void* parser);
    static GstBusSyncReply busSyncCb(GstBus* bus, GstMessage* message, void* parser);
    void report(SOURCE_STATUS status, MEDIA_FORMAT format);

    QMutex m_pipelineLock; // guards m_pipeline
    GstElement* m_pipeline = nullptr;
    ResultCallback m_resultCallback = nullptr;
    void* m_resultUserData = nullptr;
    std::atomic<bool> m_reported{false};
};
