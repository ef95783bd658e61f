/*
 * Captures one window through a capture element and a caps filter, and keeps the recorded picture
 * size in step with what the element reports. Building the graph creates the element, reads its
 * captured size, stores it and only then derives the filter's caps from it, so this order matters.
 * Later size changes arrive through a signal handler, which updates the size under m_sourceMutex
 * and emits windowSizeChanged. The handler hangs on a separate reference in m_grabber, which is
 * given up on rebuild, removal and destruction.
 */
#include "WindowCaptureSource.h"

#include <cstdio>

#include "GraphHelper.h"
#include "VexaGstLog.h"

namespace {
const char* kTag = "WindowCaptureSource";
} // namespace

WindowCaptureSource::WindowCaptureSource(int id, const VexaGstWindow& window, int captureInterval)
    : QObject(nullptr), Source(id, SOURCE_TYPE_WINDOW, false, true), m_window(window), m_captureInterval(captureInterval)
{
}

WindowCaptureSource::~WindowCaptureSource()
{
    // The signal handler holds a bare pointer to this object, and the element may live on in a
    // pipeline, so the handler has to come off first.
    disconnectCapturedSize();
}

// Clears both members after use, so a second call does nothing; removeGraph followed by the
// destructor relies on that.
void WindowCaptureSource::disconnectCapturedSize()
{
    if (m_capturedSizeHandler && m_grabber) {
        g_signal_handler_disconnect(m_grabber, m_capturedSizeHandler);
    }
    m_capturedSizeHandler = 0;
    if (m_grabber) {
        gst_object_unref(m_grabber);
        m_grabber = nullptr;
    }
}

bool WindowCaptureSource::createSource()
{
    m_sourceElement = GraphHelper::addElementToPipeline(m_pipeline, "screengrabsrc", nullptr);
    if (!m_sourceElement) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "window capture is not supported");
        return false;
    }
    // An interval of 0 would ask for pictures without pause: at least one millisecond.
    const unsigned int interval = m_captureInterval > 0 ? static_cast<unsigned int>(m_captureInterval) : 1U;
    g_object_set(m_sourceElement, "do-timestamp", TRUE, "window-owner", m_window.owner.toUtf8().constData(),
                 "window-name", m_window.name.toUtf8().constData(), "capture-interval", interval, nullptr);
    // The size comes as text: "1280x720" yields two numbers and passes, while a null text or
    // "1280" alone counts as no window.
    gchar* text = nullptr;
    g_object_get(m_sourceElement, "captured-size", &text, nullptr);
    int width = 0;
    int height = 0;
    const bool parsed = text && std::sscanf(text, "%dx%d", &width, &height) == 2;
    g_free(text);
    if (!parsed || width <= 0 || height <= 0) {
        // No such window: caps of 0 x 0 would fail the whole graph's negotiation.
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "window not found: %s / %s", m_window.owner.toUtf8().constData(),
                 m_window.name.toUtf8().constData());
        return false;
    }
    {
        QMutexLocker locker(&m_sourceMutex);
        m_sourceInfo.setSize(QSize(width, height));
    }
    // Lets go of the element of an earlier build, so that one handler and one reference are held
    // at a time.
    disconnectCapturedSize();
    m_grabber = GST_ELEMENT(gst_object_ref(m_sourceElement));
    m_capturedSizeHandler = g_signal_connect(m_grabber, "captured-size", G_CALLBACK(windowSizeChangedInternal), this);
    return true;
}

QString WindowCaptureSource::sourceCaps()
{
    QMutexLocker locker(&m_sourceMutex);
    return QStringLiteral("video/x-raw, format=RGB, width=%1, height=%2")
        .arg(m_sourceInfo.getSize().width())
        .arg(m_sourceInfo.getSize().height());
}

bool WindowCaptureSource::onCreateGraph(GstElement** last)
{
    VEXA_TRACE(kTag, LOG_LEVEL_DEBUG);
    if (!createSource()) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to create a window capture source");
        return false;
    }
    return linkSourceToCapsFilter(sourceCaps(), &m_capsFilter, last, kTag);
}

bool WindowCaptureSource::onDecodeSource(GstElement* element)
{
    m_decodeOutputElement = element;
    return true;
}

void WindowCaptureSource::windowSizeChangedInternal(GstElement*, int width, int height, void* source)
{
    auto* self = static_cast<WindowCaptureSource*>(source);
    {
        QMutexLocker locker(&self->m_sourceMutex);
        const QSize old = self->m_sourceInfo.getSize();
        if (old == QSize(width, height)) {
            return;
        }
        VEXA_LOG(kTag, LOG_LEVEL_DEBUG, "source id %d changed resolution from %dx%d to %dx%d", self->getId(),
                 old.width(), old.height(), width, height);
        self->m_sourceInfo.setSize(QSize(width, height));
    }
    // Emitted after the lock is released, because a directly connected slot may call
    // getSourceInfo, which takes the same mutex.
    Q_EMIT self->windowSizeChanged(self);
}

VexaGstSourceInfo WindowCaptureSource::getSourceInfo()
{
    QMutexLocker locker(&m_sourceMutex);
    return m_sourceInfo;
}

bool WindowCaptureSource::syncSourceWithGraph()
{
    Source::syncSourceWithGraph();
    if (m_capsFilter) {
        // An element added to a running pipeline does not follow its state by itself.
        gst_element_sync_state_with_parent(m_capsFilter);
    }
    return true;
}

bool WindowCaptureSource::removeGraph(GstElement* pipeline)
{
    // Comes before the teardown, so that no size change is reported while the graph is taken
    // apart.
    disconnectCapturedSize();
    Source::removeGraph(pipeline);
    GraphHelper::removeElement(pipeline ? pipeline : m_pipeline, &m_capsFilter);
    return true;
}
