/*
 * Detects a file's media type by playing it into GStreamer's typefind element and turning the caps
 * it finds into a MEDIA_FORMAT. startTypeFind stops the previous run, clears the reported flag and
 * builds the pipeline; the outcome then arrives through onHaveType, or through busSyncCb for an
 * error message, and both end in report. The pipeline pointer is shared between threads under
 * m_pipelineLock. A callback has to be installed before the start, since report chooses between it
 * and the signal at the moment the result comes.
 */
#include "MediaTypeParser.h"

#include <QFileInfo>
#include <utility>

#include "GraphHelper.h"
#include "GstRef.h"
#include "VexaGstLog.h"

namespace {
const char* kTag = "MediaTypeParser";
}

MediaTypeParser::MediaTypeParser()
{
    // The result may be emitted on a streaming thread, and a queued connection can carry these
    // enums only once they are registered.
    qRegisterMetaType<MEDIA_FORMAT>("MEDIA_FORMAT");
    qRegisterMetaType<SOURCE_STATUS>("SOURCE_STATUS");
}

MediaTypeParser::~MediaTypeParser()
{
    stopTypeFind();
}

void MediaTypeParser::setCallback(ResultCallback callback, void* userData)
{
    m_resultCallback = callback;
    m_resultUserData = userData;
}

void MediaTypeParser::startTypeFind(QString path)
{
    VEXA_TRACE(kTag, LOG_LEVEL_DEBUG2);
    // The old run is stopped before the flag is cleared: in the other order a late result of it
    // could use up the new run's single report.
    stopTypeFind();
    m_reported = false;
    if (!QFileInfo(path).isFile()) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "\"%s\" does not exist", path.toUtf8().constData());
        report(SOURCE_FILE_MISSING, MEDIA_FORMAT_UNKNOWN);
        return;
    }
    const QByteArray location = path.toUtf8();
    QList<ElementDescriptor> list;
    ElementDescriptor fileSource(QStringLiteral("filesrc"));
    fileSource.addProperty(QStringLiteral("location"), location.constData());
    ElementDescriptor typefind(QStringLiteral("typefind"));
    typefind.conncetSignal(QStringLiteral("have-type"), G_CALLBACK(onHaveType), this);
    list << fileSource << typefind << ElementDescriptor(QStringLiteral("fakesink"));
    GstElement* pipeline = nullptr;
    if (!GraphHelper::createTransformPipeline(&pipeline, list)) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to create typefind graph");
        report(SOURCE_DETECTION_FAILED, MEDIA_FORMAT_UNKNOWN);
        return;
    }
    // A stream whose type cannot be found ends in an error message: it is the failed result.
    gst_bus_set_sync_handler(GstRef<GstBus>::adopt(gst_element_get_bus(pipeline)).get(), busSyncCb, this, nullptr);
    {
        // Stored before the pipeline is started, so that a stop triggered by an early result finds
        // it.
        QMutexLocker locker(&m_pipelineLock);
        m_pipeline = pipeline;
    }
    // The result may stop the pipeline (from another thread) before the start returns: this
    // reference keeps it valid here.
    const auto starting = GstRef<GstElement>::ref(pipeline);
    if (gst_element_set_state(pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to run typefind graph");
        // A failed start may also have posted an error message that busSyncCb has reported
        // already; the call to report below then does nothing.
        stopTypeFind();
        report(SOURCE_DETECTION_FAILED, MEDIA_FORMAT_UNKNOWN);
    }
}

void MediaTypeParser::stopTypeFind()
{
    // The owner and the result's worker may both stop it: one of them takes the pipeline.
    GstElement* pipeline = nullptr;
    {
        QMutexLocker locker(&m_pipelineLock);
        std::swap(pipeline, m_pipeline);
    }
    if (!pipeline) {
        return;
    }
    // Done outside the lock, because going to NULL waits for the streaming threads to finish. That
    // wait is also why the result's own thread must not come here.
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_bus_set_sync_handler(GstRef<GstBus>::adopt(gst_element_get_bus(pipeline)).get(), nullptr, nullptr, nullptr);
    gst_object_unref(pipeline);
}

MEDIA_FORMAT MediaTypeParser::formatOfCaps(const QString& caps)
{
    if (caps.startsWith(QLatin1String("image/jpeg"))) {
        return MEDIA_FORMAT_JPEG;
    }
    if (caps.startsWith(QLatin1String("image/png"))) {
        return MEDIA_FORMAT_PNG;
    }
    if (caps.startsWith(QLatin1String("image/bmp"))) {
        return MEDIA_FORMAT_BMP;
    }
    if (caps.startsWith(QLatin1String("video/quicktime"))) {
        // Both formats share this media type and differ in a later field: "video/quicktime,
        // variant=(string)iso" gives MP4, while a variant of "apple" gives QuickTime.
        return caps.contains(QLatin1String("iso")) ? MEDIA_FORMAT_MP4 : MEDIA_FORMAT_QUICKTIME;
    }
    if (caps.startsWith(QLatin1String("video/x-matroska"))) {
        return MEDIA_FORMAT_MATROSKA;
    }
    if (caps.startsWith(QLatin1String("video/x-msvideo"))) {
        return MEDIA_FORMAT_AVI;
    }
    if (caps.startsWith(QLatin1String("audio/x-wav"))) {
        return MEDIA_FORMAT_WAV;
    }
    return MEDIA_FORMAT_UNKNOWN;
}

// SOURCE_OK says that a type was found, not that it is in the list of formatOfCaps: for other caps
// it comes with MEDIA_FORMAT_UNKNOWN.
void MediaTypeParser::onHaveType(GstElement* typefind, guint probability, GstCaps* caps, void* data)
{
    (void)typefind;
    (void)probability;
    QString text;
    if (caps) {
        gchar* raw = gst_caps_to_string(caps);
        text = QString::fromUtf8(raw);
        g_free(raw);
    }
    static_cast<MediaTypeParser*>(data)->report(SOURCE_OK, formatOfCaps(text));
}

// Runs on the thread that posts the message, so the detection needs no main loop. Messages other
// than errors are dropped unread.
GstBusSyncReply MediaTypeParser::busSyncCb(GstBus* bus, GstMessage* message, void* data)
{
    (void)bus;
    if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR) {
        GError* error = nullptr;
        gst_message_parse_error(message, &error, nullptr);
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "type detection failed: %s", error ? error->message : "");
        g_clear_error(&error);
        static_cast<MediaTypeParser*>(data)->report(SOURCE_DETECTION_FAILED, MEDIA_FORMAT_UNKNOWN);
    }
    // A dropped message is the handler's to release; kept, it would hold its source element
    // and with it the pipeline and its bus's descriptors.
    gst_message_unref(message);
    return GST_BUS_DROP;
}

void MediaTypeParser::report(SOURCE_STATUS status, MEDIA_FORMAT format)
{
    // exchange returns the old value: the first caller gets false and goes on, later ones get true
    // and leave, even when two threads arrive together.
    if (m_reported.exchange(true)) {
        return;
    }
    if (m_resultCallback) {
        m_resultCallback(status, format, m_resultUserData);
    } else {
        Q_EMIT finishParsingMediaType(status, format);
    }
}
