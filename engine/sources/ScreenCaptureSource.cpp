/*
 * Captures one display in a pipeline of its own and carries the frames into the source's graph
 * through an appsrc. onCreateGraph starts the capture first, because that fills in the size and
 * rate from which createSource makes the appsrc's caps. frameCb then moves each frame across while
 * m_needData says the appsrc wants data. A probe on the capture caps emits resolutionChanged when
 * the display's size changes; a failed start leaves a retry thread that emits the same signal once
 * capture runs. m_sourceMutex guards the source info, the captured size and the appsrc reference,
 * which streaming threads use too.
 */
#include "ScreenCaptureSource.h"

#include <QThread>
#include <cstring>

#include "GraphHelper.h"
#include "GstPadProber.h"
#include "GstRef.h"
#include "ScreenListEntries.h"
#include "VexaGstLog.h"
#include "VexaThread.h"

namespace {
const char* kTag = "ScreenCaptureSource";


// The capture element's own ids of the displays, in list order (what it captures by).
bool monitorIds(QList<int>& ids, QList<QSize>& sizes)
{
    // Made only to read its display list; the entries are copied out before it is released on
    // return.
    const auto held = GstRef<GstElement>::adopt(gst_element_factory_make("screengrabsrc", nullptr));
    if (!held) {
        return false;
    }
    GstElement* element = held.get();
    GQueue* queue = nullptr;
    g_object_get(element, "monitor-list", &queue, nullptr);
    for (guint i = 0; queue && i < g_queue_get_length(queue); ++i) {
        const auto* entry = static_cast<const ScreenList::MonitorEntry*>(g_queue_peek_nth(queue, i));
        if (!entry) {
            break;
        }
        ids.append(entry->id);
        sizes.append(QSize(entry->width, entry->height));
    }
    // Also true with an empty list, so callers must check for no displays themselves. An index
    // means the same display in both lists.
    return true;
}
} // namespace

ScreenCaptureSource::ScreenCaptureSource(int id, const VexaGstScreen& screen, int captureInterval)
    : QObject(nullptr), Source(id, SOURCE_TYPE_SCREEN, false, true), m_screen(screen),
      m_captureInterval(captureInterval)
{
}

ScreenCaptureSource::~ScreenCaptureSource()
{
    // The retry thread and the callbacks hold a plain pointer to this object, so they have to end
    // before its members go.
    stopScreenCapturePipeline();
}

bool ScreenCaptureSource::getScreens(QList<VexaGstScreen>& screens)
{
    QList<int> ids;
    QList<QSize> sizes;
    if (!monitorIds(ids, sizes)) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "Screen capture is not supported.");
        return false;
    }
    for (int i = 0; i < sizes.size(); ++i) {
        VexaGstScreen screen;
        // A screen's id is its position in the list, not the capture element's own id;
        // createScreenCapturePipeline translates it back. Screens are appended, so what the
        // caller's list already holds stays.
        screen.id = i;
        screen.name = QString::number(i);
        screen.width = sizes[i].width();
        screen.height = sizes[i].height();
        screens.append(screen);
    }
    return true;
}

QSize ScreenCaptureSource::scaledSize(const QSize& size)
{
    if (!isOversize(size)) {
        return size;
    }
    // An oversize 2560x1600 becomes 1920x1200. Upright and square sizes are fitted to a height of
    // 1080 instead, so 1440x2560 becomes 607x1080, the fraction being dropped.
    if (size.height() < size.width()) {
        return QSize(1920, size.height() * 1920 / size.width());
    }
    return QSize(size.width() * 1080 / size.height(), 1080);
}

int ScreenCaptureSource::frameRateNumerator() const
{
    // An interval of 0 has no rate: clamped to one millisecond.
    return 1000 / (m_captureInterval > 0 ? m_captureInterval : 1);
}

// Reads the list afresh. As ids are positions, losing one of three displays makes id 2 disappear,
// whichever display was unplugged.
bool ScreenCaptureSource::isScreenIdExist()
{
    QList<VexaGstScreen> screens;
    if (!getScreens(screens)) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "screen capture is not supported");
        return false;
    }
    for (const VexaGstScreen& screen : screens) {
        if (screen.id == m_screen.id) {
            return true;
        }
    }
    return false;
}

void ScreenCaptureSource::updateSourceInfo(const QSize& size)
{
    QMutexLocker locker(&m_sourceMutex);
    // Holds the scaled size, which is what the graph receives; the size before scaling is kept
    // apart in m_capturedSize.
    m_sourceInfo.setSize(scaledSize(size));
    m_sourceInfo.setFrameRate(frameRateNumerator(), 1);
    m_sourceInfo.setVideoFormat(VIDEO_FORMAT_BGRA);
}

QString ScreenCaptureSource::getScreenCapsString(bool withoutSize)
{
    QMutexLocker locker(&m_sourceMutex);
    QString caps = QStringLiteral("video/x-raw, format=%1, framerate=%2/%3")
                       .arg(GraphHelper::getVideoFormatName(m_sourceInfo.getVideoFormat()))
                       .arg(m_sourceInfo.getFrameRateN())
                       .arg(m_sourceInfo.getFrameRateD());
    if (!withoutSize) {
        caps += QStringLiteral(", width=%1, height=%2").arg(m_sourceInfo.getSize().width()).arg(m_sourceInfo.getSize().height());
    }
    return caps;
}

// Builds the capture pipeline without starting it, in the caller's thread or the retry thread.
// Every failure after the display lookup takes the partial build down again.
bool ScreenCaptureSource::createScreenCapturePipeline()
{
    QList<int> ids;
    QList<QSize> sizes;
    if (!monitorIds(ids, sizes)) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "screen capture is not supported");
        return false;
    }
    if (sizes.isEmpty()) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "cannot find the screen id %d", m_screen.id);
        return false;
    }
    int position = m_screen.id;
    if (position < 0 || position >= sizes.size()) {
        VEXA_LOG(kTag, LOG_LEVEL_WARNING, "cannot find the screen id %d, use the first available screen", m_screen.id);
        // An id out of range falls back to the first display; m_screen keeps the id that was asked
        // for.
        position = 0;
    }
    const QSize captured = sizes[position];
    {
        QMutexLocker locker(&m_sourceMutex);
        // Stored before the probe starts, so that the first caps event, which carries this same
        // size, does not count as a change.
        m_capturedSize = captured;
    }
    // Called after the block above has released m_sourceMutex, because updateSourceInfo locks it
    // too.
    updateSourceInfo(captured);
    const QSize scaled = scaledSize(captured);

    // The capture chain. The display is captured by the capture element's monitor mode; its
    // packed RGB becomes BGRA before the first caps filter, whose caps carry the size the
    // display is captured at (the caps probe watches them). The rate comes from the capture
    // interval, so the filter names no frame rate.
    QList<ElementDescriptor> chain;
    ElementDescriptor capture(QStringLiteral("screengrabsrc"));
    capture.addProperty(QStringLiteral("monitor-id"), ids[position]);
    capture.addProperty(QStringLiteral("capture-interval"),
                        static_cast<unsigned int>(m_captureInterval > 0 ? m_captureInterval : 1));
    chain.append(capture);
    chain.append(ElementDescriptor(QStringLiteral("videoconvert")));
    ElementDescriptor firstCaps(QStringLiteral("capsfilter"));
    firstCaps.addProperty(QStringLiteral("caps"), "video/x-raw, format=BGRA");
    chain.append(firstCaps);
    // Added behind the first caps filter, so that filter stays at index 2 for the probe and its
    // caps still show the unscaled size.
    if (scaled != captured) {
        chain.append(ElementDescriptor(QStringLiteral("videoscale")));
        ElementDescriptor scaleCaps(QStringLiteral("capsfilter"));
        scaleCaps.addProperty(QStringLiteral("caps"), QStringLiteral("video/x-raw, width=%1, height=%2")
                                                          .arg(scaled.width())
                                                          .arg(scaled.height())
                                                          .toUtf8()
                                                          .constData());
        chain.append(scaleCaps);
    }
    ElementDescriptor sink(QStringLiteral("appsink"));
    sink.addProperty(QStringLiteral("sync"), false);
    // An appsink raises "new-sample" only with this switched on, and frameCb depends on it.
    sink.addProperty(QStringLiteral("emit-signals"), true);
    // A graph that stops asking must not make the capture pile up frames.
    sink.addProperty(QStringLiteral("max-buffers"), 2U);
    // With the queue full at two buffers the oldest is thrown away instead of blocking the
    // capture.
    sink.addProperty(QStringLiteral("drop"), true);
    chain.append(sink);
    if (!GraphHelper::createTransformPipeline(&m_capturePipeline, chain)) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to create screen capture pipeline");
        teardownAttempt();
        return false;
    }
    // Borrowed: the pipeline owns the sink, so the pointer is cleared together with it in
    // teardownAttempt.
    m_captureSink = chain.last().getElement();
    m_newSampleHandler = g_signal_connect(m_captureSink, "new-sample", G_CALLBACK(frameCb), this);
    m_capsProbe = std::make_unique<GstPadProber>(chain[2].getElement(), "src");
    if (!m_capsProbe->start(GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM, changeCapsCallback, this, nullptr)) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to probe resolution change event");
        teardownAttempt();
        return false;
    }
    return true;
}

// Takes down what one build attempt made (the retry thread stays).
void ScreenCaptureSource::teardownAttempt()
{
    // The probe goes first, so its callback is detached before the elements it uses are taken
    // down.
    m_capsProbe.reset();
    if (m_capturePipeline) {
        // The handler id is 0 when changeCapsCallback has already disconnected it.
        if (m_newSampleHandler && m_captureSink) {
            g_signal_handler_disconnect(m_captureSink, m_newSampleHandler);
        }
        // An element has to be in the NULL state before its last reference goes; this also ends
        // the streaming threads.
        gst_element_set_state(m_capturePipeline, GST_STATE_NULL);
        gst_object_unref(m_capturePipeline);
    }
    m_newSampleHandler = 0;
    m_capturePipeline = nullptr;
    m_captureSink = nullptr;
}

// False means that capture is not running yet, not that it was given up: the retry thread goes on,
// and resolutionChanged tells when it succeeds.
bool ScreenCaptureSource::runScreenCapturePipeline()
{
    if (createScreenCapturePipeline()) {
        if (GraphHelper::changePipelineState(m_capturePipeline, GST_STATE_PLAYING)) {
            return true;
        }
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to set screen capture pipeline to playing");
    } else {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to create screen capture pipeline");
    }
    stopScreenCapturePipeline();
    m_retryThread = std::make_unique<VexaThread>();
    // stopScreenCapturePipeline has just set this to true, and the retry loop would end at once if
    // it were not cleared before the thread starts.
    m_stopRequest = false;
    m_retryThread->startThread(1000, onRetryScreenCapture, this);
    return false;
}

int ScreenCaptureSource::onRetryScreenCapture(void* source)
{
    auto* self = static_cast<ScreenCaptureSource*>(source);
    while (!self->m_stopRequest) {
        if (self->createScreenCapturePipeline()
            && GraphHelper::changePipelineState(self->m_capturePipeline, GST_STATE_PLAYING)) {
            // Emitted on the retry thread. The pipeline stays up after the thread ends, until
            // stopScreenCapturePipeline takes it down.
            Q_EMIT self->resolutionChanged(self);
            return 0;
        }
        // The next attempt overwrites the member pointers, so what this one made must go first.
        self->teardownAttempt();
        // The pause of about a second is cut into steps of 100 ms, so a stop request does not have
        // to wait for all of it.
        for (int i = 0; i < 10 && !self->m_stopRequest; ++i) {
            QThread::msleep(100);
        }
    }
    return 0;
}

void ScreenCaptureSource::stopScreenCapturePipeline()
{
    m_capsProbe.reset();
    // Set before the join, which would otherwise wait on a loop that keeps trying. The teardown
    // follows the join because the retry thread writes the same pointers.
    m_stopRequest = true;
    m_retryThread.reset(); // joins the retry thread
    teardownAttempt();
}

bool ScreenCaptureSource::createSource()
{
    ElementDescriptor appsrc(QStringLiteral("appsrc"));
    // The frames come from another pipeline with its own running time, so the appsrc stamps them
    // on arrival.
    appsrc.addProperty(QStringLiteral("do-timestamp"), true);
    appsrc.addProperty(QStringLiteral("is-live"), true);
    appsrc.addProperty(QStringLiteral("format"), 3);
    appsrc.addProperty(QStringLiteral("caps"), getScreenCapsString(false).toUtf8().constData());
    m_sourceElement = GraphHelper::addElementToPipeline(m_pipeline, appsrc);
    if (!m_sourceElement) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to create screen capture source");
        return false;
    }
    g_signal_connect(m_sourceElement, "need-data", G_CALLBACK(needData), this);
    g_signal_connect(m_sourceElement, "enough-data", G_CALLBACK(enoughData), this);
    // Taken only now, since getScreenCapsString above locks the same mutex. The extra reference
    // lets frameCb push even while the graph lets go of the element.
    QMutexLocker locker(&m_sourceMutex);
    m_appsrc = GstRef<GstElement>::ref(m_sourceElement);
    return true;
}

bool ScreenCaptureSource::onCreateGraph(GstElement** last)
{
    VEXA_TRACE(kTag, LOG_LEVEL_DEBUG);
    if (!runScreenCapturePipeline()) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to create screen capture pipeline");
        return false;
    }
    if (!createSource()) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to create a screen capture source");
        return false;
    }
    *last = m_sourceElement;
    return true;
}

bool ScreenCaptureSource::onDecodeSource(GstElement* element)
{
    m_decodeOutputElement = element;
    return true;
}

void ScreenCaptureSource::needData(GstElement*, unsigned int, void* source)
{
    static_cast<ScreenCaptureSource*>(source)->m_needData = true;
}

void ScreenCaptureSource::enoughData(GstElement*, void* source)
{
    static_cast<ScreenCaptureSource*>(source)->m_needData = false;
}

GstFlowReturn ScreenCaptureSource::frameCb(GstElement* appsink, void* source)
{
    auto* self = static_cast<ScreenCaptureSource*>(source);
    GstSample* pulled = nullptr;
    // The sample is pulled whether or not the graph wants it, which keeps the sink's queue moving.
    g_signal_emit_by_name(appsink, "pull-sample", &pulled);
    const auto sample = GstRef<GstSample>::adopt(pulled);
    if (!sample) {
        return GST_FLOW_OK;
    }
    // Borrowed from the sample, so it is valid only until the sample is released on return.
    GstBuffer* buffer = gst_sample_get_buffer(sample.get());
    GstRef<GstElement> appsrc;
    {
        QMutexLocker locker(&self->m_sourceMutex);
        // A reference taken under the lock allows the push to run without it, while removeGraph
        // may clear m_appsrc at the same time.
        appsrc = GstRef<GstElement>::ref(self->m_appsrc.get());
    }
    if (self->m_needData && appsrc && buffer) {
        GraphHelper::pushUnstampedCopy(appsrc.get(), buffer);
    }
    // Every path reports success, so an unwanted or missing frame does not stop the capture
    // pipeline.
    return GST_FLOW_OK;
}

// Runs in the capture's streaming thread and lets every event pass; it only watches.
GstPadProbeReturn ScreenCaptureSource::changeCapsCallback(GstPad* pad, GstPadProbeInfo* info, void* source)
{
    auto* self = static_cast<ScreenCaptureSource*>(source);
    GstEvent* event = GST_PAD_PROBE_INFO_EVENT(info);
    if (!event || GST_EVENT_TYPE(event) != GST_EVENT_CAPS) {
        return GST_PAD_PROBE_PASS;
    }
    GstCaps* caps = nullptr;
    // The parsed caps still belong to the event and must not be released here.
    gst_event_parse_caps(event, &caps);
    (void)pad;
    const GstStructure* structure = caps ? gst_caps_get_structure(caps, 0) : nullptr;
    if (!structure) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to get new caps information");
        return GST_PAD_PROBE_PASS;
    }
    int width = 0;
    int height = 0;
    if (!gst_structure_get_int(structure, "width", &width) || !gst_structure_get_int(structure, "height", &height)) {
        return GST_PAD_PROBE_PASS;
    }
    bool changed = false;
    {
        QMutexLocker locker(&self->m_sourceMutex);
        changed = QSize(width, height) != self->m_capturedSize;
    }
    if (changed) {
        // No further frames reach the graph; the rebuilt source captures at the new size.
        if (self->m_newSampleHandler && self->m_captureSink) {
            g_signal_handler_disconnect(self->m_captureSink, self->m_newSampleHandler);
            // Zeroed so that teardownAttempt does not disconnect the same handler again.
            self->m_newSampleHandler = 0;
        }
        if (self->isScreenIdExist()) {
            Q_EMIT self->resolutionChanged(self);
        } else {
            QMutexLocker locker(&self->m_sourceMutex);
            // With the display gone no signal is sent; a size of 0x0 in the source info is the
            // only trace.
            self->m_sourceInfo.setSize(QSize(0, 0));
        }
    }
    return GST_PAD_PROBE_PASS;
}

VexaGstSourceInfo ScreenCaptureSource::getSourceInfo()
{
    QMutexLocker locker(&m_sourceMutex);
    return m_sourceInfo;
}

bool ScreenCaptureSource::removeGraph(GstElement* pipeline)
{
    // The capture stops before the appsrc reference is dropped and the graph removed, so no frame
    // is under way to a graph that is being taken apart.
    stopScreenCapturePipeline();
    {
        QMutexLocker locker(&m_sourceMutex);
        m_appsrc.reset();
    }
    Source::removeGraph(pipeline);
    // Nothing is pushed into a later graph until its own appsrc asks.
    m_needData = false;
    return true;
}
