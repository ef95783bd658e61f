/*
 * Turns a widget into a live video source by grabbing its picture on a timer and pushing it as
 * RGBA buffers into an appsrc. onCreateGraph creates the appsrc, sets its caps from a first grab
 * and starts the timer; captureFrame then pushes a picture per tick while the appsrc asks for
 * data, which needData and enoughData record in m_needData. captureFrame and removeGraph both take
 * m_sourceMutex, so the appsrc reference is not dropped in the middle of a push. Grabbing paints
 * the widget and therefore belongs on the GUI thread.
 */
#include "QWidgetSource.h"

#include <QImage>
#include <QPixmap>

#include "GraphHelper.h"
#include "VexaGstLog.h"

namespace {
const char* kTag = "QWidgetSource";
} // namespace

QWidgetSource::QWidgetSource(int id, QWidget* widget, int captureInterval)
    : QObject(nullptr), Source(id, SOURCE_TYPE_QWIDGET, false, true), m_widget(widget),
      m_captureInterval(captureInterval)
{
    // An interval of 0 would make the timer fire on every pass of the event loop.
    m_captureTimer.setInterval(captureInterval > 0 ? captureInterval : 1);
    connect(&m_captureTimer, &QTimer::timeout, this, &QWidgetSource::captureFrame, Qt::QueuedConnection);
}

QWidgetSource::~QWidgetSource()
{
}

int QWidgetSource::frameRateNumerator() const
{
    // An interval of 0 has no rate: clamped to one millisecond.
    return 1000 / (m_captureInterval > 0 ? m_captureInterval : 1);
}

bool QWidgetSource::setSourceCaps(QSize size)
{
    return GraphHelper::setAppsrcRawVideoCaps(m_appsrc.get(), VIDEO_FORMAT_RGBA, size, frameRateNumerator(), 1);
}

bool QWidgetSource::onCreateGraph(GstElement** last)
{
    VEXA_TRACE(kTag, LOG_LEVEL_DEBUG);
    if (!m_widget) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "widget is null");
        return false;
    }
    ElementDescriptor appsrc(QStringLiteral("appsrc"));
    appsrc.addProperty(QStringLiteral("format"), 3);
    appsrc.addProperty(QStringLiteral("is-live"), true);
    // captureFrame sets no timestamps, so the appsrc stamps each buffer as it arrives.
    appsrc.addProperty(QStringLiteral("do-timestamp"), true);
    m_sourceElement = GraphHelper::addElementToPipeline(m_pipeline, appsrc);
    if (!m_sourceElement) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to create app source");
        return false;
    }
    // A reference of its own, so that captureFrame can use the element independently of the
    // pipeline's hold on it.
    m_appsrc = GstRef<GstElement>::ref(m_sourceElement);
    // The size is taken from a grab because a pixmap counts device pixels, which can differ from
    // the widget's logical size; captureFrame compares the same measure.
    const QSize size = m_widget->grab().size();
    if (!setSourceCaps(size)) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to create caps");
        return false;
    }
    g_signal_connect(m_sourceElement, "need-data", G_CALLBACK(needData), this);
    g_signal_connect(m_sourceElement, "enough-data", G_CALLBACK(enoughData), this);
    setSourceInfoLocked(size, frameRateNumerator(), 1, VIDEO_FORMAT_RGBA);
    *last = m_sourceElement;
    m_captureTimer.start();
    return true;
}

bool QWidgetSource::onDecodeSource(GstElement* element)
{
    m_decodeOutputElement = element;
    return true;
}

void QWidgetSource::needData(GstElement*, unsigned int, void* source)
{
    static_cast<QWidgetSource*>(source)->m_needData = true;
}

void QWidgetSource::enoughData(GstElement*, void* source)
{
    static_cast<QWidgetSource*>(source)->m_needData = false;
}

void QWidgetSource::captureFrame()
{
    // The timer's connection is queued, so a tick can still arrive after the timer was stopped;
    // the isActive test discards it.
    if (!m_needData || !m_captureTimer.isActive() || !m_widget) {
        return;
    }
    const QPixmap pixmap = m_widget->grab();
    QMutexLocker locker(&m_sourceMutex);
    // After a resize the new caps have to be set before the first buffer of that size is pushed,
    // or downstream would read it with the old dimensions.
    if (pixmap.size() != m_sourceInfo.getSize()) {
        if (!setSourceCaps(pixmap.size())) {
            return; // this frame is dropped; the next tick tries again
        }
        m_sourceInfo.setSize(pixmap.size());
    }
    // The byte order matches the RGBA caps. At four bytes per pixel the rows need no padding, for
    // example 404 bytes for a width of 101, so the image can be copied in one piece.
    const QImage image = pixmap.toImage().convertToFormat(QImage::Format_RGBA8888);
    const auto bytes = static_cast<gsize>(image.sizeInBytes());
    GstBuffer* buffer = gst_buffer_new_allocate(nullptr, bytes, nullptr);
    gst_buffer_fill(buffer, 0, image.constBits(), bytes);
    if (m_appsrc) {
        GstFlowReturn flow = GST_FLOW_OK;
        g_signal_emit_by_name(m_appsrc.get(), "push-buffer", buffer, &flow);
    }
    // The "push-buffer" signal, unlike gst_app_src_push_buffer, does not take the caller's
    // reference, so it is released here whether or not the push happened.
    gst_buffer_unref(buffer);
}

void QWidgetSource::stopCapture()
{
    m_captureTimer.stop();
}

VexaGstSourceInfo QWidgetSource::getSourceInfo()
{
    QMutexLocker locker(&m_sourceMutex);
    return m_sourceInfo;
}

bool QWidgetSource::syncSourceWithGraph()
{
    Source::syncSourceWithGraph();
    return true;
}

bool QWidgetSource::removeGraph(GstElement* pipeline)
{
    // The timer belongs to the source's thread: stopped there.
    QTimer::singleShot(0, this, &QWidgetSource::stopCapture);
    QMutexLocker locker(&m_sourceMutex);
    // A tick that comes before the queued stop runs finds no appsrc and pushes nothing.
    m_appsrc.reset();
    Source::removeGraph(pipeline);
    return true;
}
