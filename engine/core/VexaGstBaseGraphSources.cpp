// The sources of a graph: creation into the kind lists, attaching and detaching (the graph
// kind's addDynamicSource / removeDynamicSource do the pipeline work), deletion, lookup, the
// window and screen lists, and the mixer detach that every mixed branch leaves through.
//
//   created ──attach──> attached (m_graphSources) ──detach──> detaching ──status──> created
//      │                                                            │                 │
//      │                                      deleteSource: deleted when the status   │
//      │                                      comes (graph thread)                    │
//      └────────────────────────────── deleteSource <────────────────────────────────┘
//
//   detach of a running branch:
//     caller thread      blocking probe on the element that feeds the mixer pad
//     streaming thread   probe fires: m_mixerDetachLock taken, branch unlinked from its pad
//     removal worker     pad released, source elements removed, status callback, lock given back
#include <QMetaObject>
#include <QThread>
#include <atomic>
#include <cstring>

#include "AppVideoCaptureSource.h"
#include "GraphHelper.h"
#include "GstRef.h"
#include "QWidgetSource.h"
#include "ScreenCaptureSource.h"
#include "ScreenListEntries.h"
#include "TextSource.h"
#include "TextSource2.h"
#include "WindowCaptureSource.h"
#include "VexaGstBaseGraph.h"
#include "VexaGstDevice.h"
#include "VexaGstDeviceMonitor.h"
#include "VexaGstImageSource.h"
#include "VexaGstLog.h"
#include "VexaThread.h"
#include "VideoAudioCaptureSource.h"
#include "VideoCaptureSource.h"
#include "VideoTestSource.h"

namespace {
const char* kTag = "BaseGraph";
constexpr GstClockTime kStateWait = 5 * GST_SECOND;
constexpr int kVisualMask = -1 & ~SOURCE_TYPE_AUDIO_CAPTURE & 8191; // 8189
constexpr int kAudioMask = SOURCE_TYPE_VIDEO_CAPTURE | SOURCE_TYPE_AUDIO_CAPTURE | SOURCE_TYPE_FILM
                           | SOURCE_TYPE_NETWORK | SOURCE_TYPE_WEBRTC | SOURCE_TYPE_SERVER; // 4211

using ScreenList::kTextSize;

// A text of a fixed-size field that another program filled: read at most the field.
QString boundedText(const char* field)
{
    const void* end = std::memchr(field, '\0', kTextSize);
    const int length = end ? static_cast<int>(static_cast<const char*>(end) - field) : static_cast<int>(kTextSize);
    return QString::fromUtf8(field, length);
}

// Removal job of the worker: the mixer pad to release (or none) and the detach record.
struct RemovalJob {
    GstRef<GstPad> mixerPad;
    GstRef<GstPad> branchPad;
    VexaGstBaseGraph::MixerDetachRecord* record;
};

bool setPlayingAndWait(GstElement* pipeline)
{
    if (!pipeline) {
        return false;
    }
    GstStateChangeReturn ret = gst_element_set_state(pipeline, GST_STATE_PLAYING);
    if (ret != GST_STATE_CHANGE_FAILURE) {
        ret = gst_element_get_state(pipeline, nullptr, nullptr, kStateWait);
    }
    return ret == GST_STATE_CHANGE_SUCCESS || ret == GST_STATE_CHANGE_NO_PREROLL;
}
} // namespace

// --- Creation ---------------------------------------------------------------------------------

int VexaGstBaseGraph::takeSourceId()
{
    QMutexLocker locker(&m_kindListLock);
    return m_nextSourceId++;
}

void VexaGstBaseGraph::listSource(QList<Source*>& list, Source* source)
{
    QMutexLocker locker(&m_kindListLock);
    list.append(source);
}

bool VexaGstBaseGraph::beginBlockingCall(const char* call)
{
    // An earlier blocking call whose wait gave up keeps the lock until its work ends, and that
    // work's late release is what frees it: it is used up before this call takes the lock, so
    // it cannot end this call's own wait early.
    if (m_completionLock.tryLock(m_syncDetachBoundMs)) {
        return true;
    }
    VEXA_LOG(kTag, LOG_LEVEL_ERROR, "%s refused: an earlier call's work has not ended within %d ms", call,
             m_syncDetachBoundMs);
    return false;
}

void VexaGstBaseGraph::releaseCompletion(bool async)
{
    if (!async) {
        m_completionLock.unlock();
    }
}

namespace {
// The monitor's cameras as the path lookups of GraphHelper read them.
GraphHelper::DeviceRecordAt videoDeviceRecords(VexaGstDeviceMonitor* monitor)
{
    return [monitor](int index) {
        const VexaGstVideoDevice device = monitor->videoDevice(index);
        return GraphHelper::DeviceRecordView{device.getPath(), device.realPath, device.builtIn};
    };
}
} // namespace

bool VexaGstBaseGraph::checkVideoCaptureDeviceParam(const QString& path, const QSize& resolution, VIDEO_FORMAT format,
                                                    const VexaGstFrameRate& frameRate)
{
    VEXA_TRACE(kTag, LOG_LEVEL_DEBUG);
    if (!m_deviceMonitor) {
        return false;
    }
    const int count = m_deviceMonitor->videoDeviceSize();
    for (int i = 0; i < count; ++i) {
        VexaGstVideoDevice device = m_deviceMonitor->videoDevice(i);
        if (device.getPath() != path) {
            continue;
        }
        if (!device.getSupportedFormat().contains(format)) {
            VEXA_LOG(kTag, LOG_LEVEL_ERROR, "Format %d is not supported.", static_cast<int>(format));
            return false;
        }
        if (!device.getSupportedResolution(format).contains(resolution)) {
            VEXA_LOG(kTag, LOG_LEVEL_ERROR, "Resolution %dx%d is not supported.", resolution.width(),
                     resolution.height());
            return false;
        }
        if (!device.getSupportedFrameRate(resolution, format).contains(frameRate)) {
            VEXA_LOG(kTag, LOG_LEVEL_ERROR, "Framerate %s (%d/%d) is not supported.",
                     frameRate.getFrameRate().toUtf8().constData(), frameRate.getFrameRateN(),
                     frameRate.getFrameRateD());
            return false;
        }
        return true;
    }
    return false;
}

int VexaGstBaseGraph::onCreateVideoCaptureDevice(bool async, QString path, QSize resolution, VIDEO_FORMAT format,
                                                 VexaGstFrameRate frameRate, bool enableTransformation,
                                                 bool enableExclusivity, VIDEO_DECODER decoder, QString audioMonitorPath,
                                                 bool audioMonitor)
{
    VEXA_TRACE(kTag, LOG_LEVEL_DEBUG);
    VEXA_LOG(kTag, LOG_LEVEL_INFO,
             "Path: %s Size: %dx%d Format: %d Framerate: %d/%d Transformation: %d Exclusivity: %d Decoder: %d "
             "Audio monitor: %s (%d)",
             path.toUtf8().constData(), resolution.width(), resolution.height(), static_cast<int>(format),
             frameRate.getFrameRateN(), frameRate.getFrameRateD(), enableTransformation, enableExclusivity,
             static_cast<int>(decoder), audioMonitorPath.toUtf8().constData(), audioMonitor);
    if (enableTransformation && getType() != GRAPH_TYPE_PIP) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "Source transformation is only supported on PIP");
        return -1;
    }
    if (!checkVideoCaptureDeviceParam(path, resolution, format, frameRate)) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "Invaild device parameters");
        return -1;
    }
    const int id = takeSourceId();
    const int count = m_deviceMonitor->videoDeviceSize();
    const GraphHelper::DeviceRecordAt records = videoDeviceRecords(m_deviceMonitor);
    const bool builtIn = GraphHelper::findBuiltInDevice(count, records, path);
    // A compressed camera keeps its stream on a tee of its own for pass-through.
    const bool passThrough = format == VIDEO_FORMAT_H264 || format == VIDEO_FORMAT_H265;
    VideoAudioCaptureSource* streamCard = nullptr;
    VideoCaptureSource* source = nullptr;
    if (GraphHelper::isVideoAudioCapture(format)) {
        // A capture card sending a transport stream: video and audio, each on its own tee.
        streamCard = new VideoAudioCaptureSource(id, true, true);
        streamCard->setAudioMonitor(audioMonitorPath, audioMonitor);
        source = streamCard;
    } else if (builtIn) {
        source = new Medora::Source2::AppVideoCaptureSource(id, passThrough, true, enableTransformation);
    } else {
        source = new VideoCaptureSource(id, passThrough, true, enableTransformation);
    }
    VexaGstOverlayParam overlay;
    overlay.width = resolution.width();
    overlay.height = resolution.height();
    source->setOverlayParam(overlay);
    connect(source, SIGNAL(takeSnapshotStatus(SNAPSHOT_STATUS, int)), this,
            SIGNAL(takeSnapshotStatus(SNAPSHOT_STATUS, int)));
    connect(source, SIGNAL(deviceStopped(int)), this, SIGNAL(sourceStopped(int)));
    // The faces the camera finds reach the graph's faceDetected; whether the face effect
    // element may serve this camera is the graph kind's decision.
    connect(source, &VideoCaptureSource::takeFaceLandMarkDetection, this, &VexaGstBaseGraph::onFaceLandmarkDetectionGet);
    source->enableBeautyFaceFeature(isBeautyFaceEnabled());
    source->setVirtualDevicePath(path);
    source->setBuiltIn(builtIn);
    QString realPath = path;
    GraphHelper::findRealDevicePath(count, records, realPath);
    // The capture element is chosen when the device path is set, and the choice may depend on
    // the format: the mode goes first.
    source->setProperty(resolution, format, frameRate);
    source->setDevicePath(realPath);
    source->setDecoder(decoder);
    source->enableDeviceExclusivity(enableExclusivity);
    listSource(m_videoSources, source);
    if (streamCard) {
        // The creation status follows when the card's codecs are known.
        connect(streamCard, SIGNAL(finishParsingMediaType(Source*, SOURCE_STATUS)), this,
                SLOT(onFinishParsingMediaType(Source*, SOURCE_STATUS)));
        streamCard->startCodecParser();
    } else if (async) {
        Q_EMIT createSourceStatus(SOURCE_OK, id);
    }
    VEXA_LOG(kTag, LOG_LEVEL_INFO, "video capture device is created [source id: %d]", id);
    return id;
}

int VexaGstBaseGraph::createVideoCaptureDeviceAsync(QString path, QSize resolution, VIDEO_FORMAT format,
                                                    VexaGstFrameRate frameRate, bool enableTransformation,
                                                    bool enableExclusivity, VIDEO_DECODER decoder,
                                                    QString audioMonitorPath, bool audioMonitor)
{
    return onCreateVideoCaptureDevice(true, path, resolution, format, frameRate, enableTransformation,
                                      enableExclusivity, decoder, audioMonitorPath, audioMonitor);
}

int VexaGstBaseGraph::createVideoCaptureDeviceSync(QString path, QSize resolution, VIDEO_FORMAT format,
                                                   VexaGstFrameRate frameRate, bool enableTransformation,
                                                   bool enableExclusivity, VIDEO_DECODER decoder,
                                                   QString audioMonitorPath, bool audioMonitor)
{
    if (GraphHelper::isVideoAudioCapture(format)) {
        VEXA_LOG(kTag, LOG_LEVEL_DEBUG, "The format [%d] is not support blocking mode", static_cast<int>(format));
        return -1;
    }
    return onCreateVideoCaptureDevice(false, path, resolution, format, frameRate, enableTransformation,
                                      enableExclusivity, decoder, audioMonitorPath, audioMonitor);
}

int VexaGstBaseGraph::createVideoCaptureDeviceAsync(QString path, QSize resolution, VIDEO_FORMAT format,
                                                    VexaGstFrameRate frameRate, VIDEO_DECODER decoder,
                                                    QString audioMonitorPath, bool audioMonitor)
{
    return onCreateVideoCaptureDevice(true, path, resolution, format, frameRate, false, false, decoder,
                                      audioMonitorPath, audioMonitor);
}

// Window, screen, widget and painted-text sources are made and listed at once; the Async
// forms report status 0, the blocking forms of the first three take the completion lock like
// the other blocking creations, the painted text completes without it.
int VexaGstBaseGraph::createWindowCaptureSourceAsync(VexaGstWindow& window, int captureInterval)
{
    VEXA_TRACE(kTag, LOG_LEVEL_DEBUG);
    const int id = takeSourceId();
    listSource(m_windowSources, new WindowCaptureSource(id, window, captureInterval));
    Q_EMIT createSourceStatus(SOURCE_OK, id);
    return id;
}

int VexaGstBaseGraph::createWindowCaptureSourceSync(VexaGstWindow& window, int captureInterval)
{
    VEXA_TRACE(kTag, LOG_LEVEL_DEBUG);
    if (!beginBlockingCall("createWindowCaptureSourceSync")) {
        return -1;
    }
    const int id = takeSourceId();
    listSource(m_windowSources, new WindowCaptureSource(id, window, captureInterval));
    releaseCompletion(false);
    m_completionLock.lock();
    m_completionLock.unlock();
    return id;
}

int VexaGstBaseGraph::createScreenCaptureSourceAsync(VexaGstScreen& screen, int captureInterval)
{
    VEXA_TRACE(kTag, LOG_LEVEL_DEBUG);
    const int id = takeSourceId();
    listSource(m_screenSources, new ScreenCaptureSource(id, screen, captureInterval));
    Q_EMIT createSourceStatus(SOURCE_OK, id);
    return id;
}

int VexaGstBaseGraph::createScreenCaptureSourceSync(VexaGstScreen& screen, int captureInterval)
{
    VEXA_TRACE(kTag, LOG_LEVEL_DEBUG);
    if (!beginBlockingCall("createScreenCaptureSourceSync")) {
        return -1;
    }
    const int id = takeSourceId();
    listSource(m_screenSources, new ScreenCaptureSource(id, screen, captureInterval));
    releaseCompletion(false);
    m_completionLock.lock();
    m_completionLock.unlock();
    return id;
}

int VexaGstBaseGraph::createQWidgetSourceAsync(QWidget* widget, int captureInterval)
{
    VEXA_TRACE(kTag, LOG_LEVEL_DEBUG);
    const int id = takeSourceId();
    listSource(m_qwidgetSources, new QWidgetSource(id, widget, captureInterval));
    Q_EMIT createSourceStatus(SOURCE_OK, id);
    return id;
}

int VexaGstBaseGraph::createQWidgetSourceSync(QWidget* widget, int captureInterval)
{
    VEXA_TRACE(kTag, LOG_LEVEL_DEBUG);
    if (!beginBlockingCall("createQWidgetSourceSync")) {
        return -1;
    }
    const int id = takeSourceId();
    listSource(m_qwidgetSources, new QWidgetSource(id, widget, captureInterval));
    releaseCompletion(false);
    m_completionLock.lock();
    m_completionLock.unlock();
    return id;
}

int VexaGstBaseGraph::onCreateTextSource(bool async, VexaGstTextParam& text)
{
    VEXA_TRACE(kTag, LOG_LEVEL_DEBUG);
    const int id = takeSourceId();
    auto* source = new TextSource2(id, m_videoMixerParam.frameRate, false, true);
    source->setGraphParam(m_outputResolution, m_videoOutput);
    source->setTextParam(text);
    listSource(m_textSources2, source);
    if (async) {
        Q_EMIT createSourceStatus(SOURCE_OK, id);
    }
    return id;
}

int VexaGstBaseGraph::createTextSourceAsync(VexaGstTextParam& text)
{
    return onCreateTextSource(true, text);
}

int VexaGstBaseGraph::createTextSourceSync(VexaGstTextParam& text)
{
    return onCreateTextSource(false, text);
}

int VexaGstBaseGraph::onCreateVideoTestSource(bool async, VIDEO_PATTERN pattern, const QSize& size,
                                              const VexaGstFrameRate& frameRate)
{
    VEXA_TRACE(kTag, LOG_LEVEL_DEBUG);
    VEXA_LOG(kTag, LOG_LEVEL_INFO, "Pattern: %d Size: %dx%d Framerate: %d/%d", static_cast<int>(pattern),
             size.width(), size.height(), frameRate.getFrameRateN(), frameRate.getFrameRateD());
    const int id = takeSourceId();
    auto* source = new VideoTestSource(id);
    source->setProperty(pattern, size, frameRate);
    listSource(m_videoTestSources, source);
    if (async) {
        Q_EMIT createSourceStatus(SOURCE_OK, id);
    }
    releaseCompletion(async);
    return id;
}

int VexaGstBaseGraph::createVideoTestSourceAsync(VIDEO_PATTERN pattern, const QSize& size,
                                                 const VexaGstFrameRate& frameRate)
{
    return onCreateVideoTestSource(true, pattern, size, frameRate);
}

int VexaGstBaseGraph::createVideoTestSourceSync(VIDEO_PATTERN pattern, const QSize& size,
                                                const VexaGstFrameRate& frameRate)
{
    if (!beginBlockingCall("createVideoTestSourceSync")) {
        return -1;
    }
    const int id = onCreateVideoTestSource(false, pattern, size, frameRate);
    m_completionLock.lock();
    m_completionLock.unlock();
    return id;
}

int VexaGstBaseGraph::onCreateMarqueeSource(bool async, VexaGstTextParam& text, VexaGstMarqueeParam& marquee)
{
    VEXA_TRACE(kTag, LOG_LEVEL_DEBUG);
    const int id = takeSourceId();
    auto* source = new TextSource(id, true, m_videoMixerParam.frameRate, false, true);
    source->setTextParam(text);
    source->setMarqueeParam(marquee);
    listSource(m_textSources, source);
    if (async) {
        Q_EMIT createSourceStatus(SOURCE_OK, id);
    }
    releaseCompletion(async);
    return id;
}

int VexaGstBaseGraph::createMarqueeSourceAsync(VexaGstTextParam& text, VexaGstMarqueeParam& marquee)
{
    return onCreateMarqueeSource(true, text, marquee);
}

int VexaGstBaseGraph::createMarqueeSourceSync(VexaGstTextParam& text, VexaGstMarqueeParam& marquee)
{
    if (!beginBlockingCall("createMarqueeSourceSync")) {
        return -1;
    }
    const int id = onCreateMarqueeSource(false, text, marquee);
    m_completionLock.lock();
    m_completionLock.unlock();
    return id;
}

int VexaGstBaseGraph::createImageSourceAsync(QString path)
{
    VEXA_TRACE(kTag, LOG_LEVEL_DEBUG);
    const int id = takeSourceId();
    auto* source = new VexaGstImageSource(id, false, true);
    connect(source, SIGNAL(finishParsingMediaType(Source*, SOURCE_STATUS)), this,
            SLOT(onFinishParsingMediaType(Source*, SOURCE_STATUS)));
    source->setImage(path);
    source->setProperty(m_imageFrameRate);
    listSource(m_imageSources, source);
    VEXA_LOG(kTag, LOG_LEVEL_INFO, "image source is created [source id: %d]", id);
    return id;
}

int VexaGstBaseGraph::createImageSourceSync(QString path)
{
    VEXA_TRACE(kTag, LOG_LEVEL_DEBUG);
    if (!beginBlockingCall("createImageSourceSync")) {
        return -1;
    }
    const int id = takeSourceId();
    auto* source = new VexaGstImageSource(id, false, true);
    source->setImage(path, finishParsingMediaType, this);
    source->setProperty(m_imageFrameRate);
    // Waits until the check's callback has given the lock back.
    m_completionLock.lock();
    m_completionLock.unlock();
    if (!source->getParsingResult()) {
        delete source;
        return -1;
    }
    listSource(m_imageSources, source);
    VEXA_LOG(kTag, LOG_LEVEL_INFO, "image source is created [source id: %d]", id);
    return id;
}

void VexaGstBaseGraph::finishParsingMediaType(SOURCE_STATUS status, Source* source, void* graph)
{
    VEXA_LOG(kTag, LOG_LEVEL_DEBUG, "Parsing result %d Source[%d]", static_cast<int>(status),
             source ? source->getId() : -1);
    static_cast<VexaGstBaseGraph*>(graph)->m_completionLock.unlock();
}

void VexaGstBaseGraph::onFinishParsingMediaType(Source* source, SOURCE_STATUS status)
{
    Q_EMIT createSourceStatus(status, source->getId());
}

// --- Attaching and detaching ------------------------------------------------------------------

bool VexaGstBaseGraph::addDynamicSource(int sourceId, bool)
{
    VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to add source %d: this graph does not take sources while it runs",
             sourceId);
    return false;
}

bool VexaGstBaseGraph::removeDynamicSource(int sourceId, RemoveSourceCallback, void*)
{
    VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to remove source %d: this graph does not take sources while it runs",
             sourceId);
    return false;
}

bool VexaGstBaseGraph::onAddSourceToGraph(bool async, int sourceId)
{
    VEXA_TRACE(kTag, LOG_LEVEL_DEBUG);
    Source* source = findSource(sourceId, -1);
    if (!source) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "Source id %d is not found.", sourceId);
        releaseCompletion(async);
        return false;
    }
    if (getSourceFromGraph(sourceId)) {
        // A second branch would take over the first one's elements and strand them.
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "source id %d is already in graph", sourceId);
        releaseCompletion(async);
        return false;
    }
    {
        QMutexLocker locker(&m_kindListLock);
        if (m_detachingSources.contains(sourceId)) {
            VEXA_LOG(kTag, LOG_LEVEL_ERROR, "source id %d is still being removed from the graph", sourceId);
            locker.unlock();
            releaseCompletion(async);
            return false;
        }
    }
    if (isGraphRunning() && !addDynamicSource(sourceId, async)) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "Failed to dynamic add the source %d to the graph.", sourceId);
        releaseCompletion(async);
        return false;
    }
    const SOURCE_TYPE type = source->getType();
    if (isGraphRunning()
        && (type == SOURCE_TYPE_AUDIO_CAPTURE || type == SOURCE_TYPE_FILM || type == SOURCE_TYPE_NETWORK)) {
        // The source's ready report completes the attach.
        return true;
    }
    {
        QMutexLocker locker(&m_sourceListLock);
        m_graphSources.append(source);
    }
    if (async) {
        Q_EMIT addSourceStatus(ADD_SOURCE_OK, sourceId);
    }
    releaseCompletion(async);
    return true;
}

bool VexaGstBaseGraph::addSourceToGraphAsync(int sourceId)
{
    return onAddSourceToGraph(true, sourceId);
}

bool VexaGstBaseGraph::addSourceToGraphSync(int sourceId)
{
    if (!beginBlockingCall("addSourceToGraphSync")) {
        return false;
    }
    const bool result = onAddSourceToGraph(false, sourceId);
    m_completionLock.lock();
    m_completionLock.unlock();
    // A film or stream whose ready report said it failed is not attached, whatever the start
    // of the attach answered (it stays listed, to be detached like any other); a microphone
    // whose attach failed is not attached either (its branch is already gone).
    QMutexLocker locker(&m_kindListLock);
    if (m_failedMediaAttaches.remove(sourceId)) {
        return false;
    }
    return result;
}

void VexaGstBaseGraph::onAddUriSourceCb(ADD_SOURCE_STATUS status, Source* source, void* graph)
{
    auto* self = static_cast<VexaGstBaseGraph*>(graph);
    {
        QMutexLocker locker(&self->m_sourceListLock);
        if (!self->m_graphSources.contains(source)) {
            self->m_graphSources.append(source);
        }
    }
    if (status != ADD_SOURCE_OK) {
        QMutexLocker locker(&self->m_kindListLock);
        self->m_failedMediaAttaches.insert(source->getId());
    }
    self->m_completionLock.unlock();
    if (status == ADD_SOURCE_OK) {
        Q_EMIT self->mediaReady(source->getId());
    }
}

bool VexaGstBaseGraph::onRemoveSourceFromGraph(bool async, int sourceId)
{
    VEXA_TRACE(kTag, LOG_LEVEL_DEBUG);
    QMutexLocker outputs(&m_outputLock);
    Source* source = getSourceFromGraph(sourceId);
    if (!source) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "source id %d is not in graph", sourceId);
        outputs.unlock();
        releaseCompletion(async);
        return false;
    }
    if (!isGraphRunning()) {
        {
            QMutexLocker locker(&m_sourceListLock);
            m_graphSources.removeAll(source);
        }
        if (async) {
            Q_EMIT removeSourceStatus(REMOVE_SOURCE_OK, sourceId);
        }
        outputs.unlock();
        releaseCompletion(async);
        return true;
    }
    {
        QMutexLocker locker(&m_kindListLock);
        m_detachingSources.insert(sourceId);
    }
    // A detached camera no longer reports its device's end (a later attach does not restore it).
    if (source->getType() == SOURCE_TYPE_VIDEO_CAPTURE) {
        if (auto* camera = dynamic_cast<VideoCaptureSource*>(source)) {
            QObject::disconnect(camera, SIGNAL(deviceStopped(int)), nullptr, nullptr);
        }
    }
    // The detach callback may come before removeDynamicSource returns (an idle branch): the
    // source leaves the graph list first.
    {
        QMutexLocker locker(&m_sourceListLock);
        m_graphSources.removeAll(source);
    }
    if (!removeDynamicSource(sourceId, async ? removeDynamicSourceCb : removeDynamicSourceSyncCb, this)) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to dynamic remove source [source id: %d]", sourceId);
        {
            QMutexLocker locker(&m_kindListLock);
            m_detachingSources.remove(sourceId);
        }
        {
            QMutexLocker locker(&m_sourceListLock);
            m_graphSources.append(source);
        }
        outputs.unlock();
        releaseCompletion(async);
        return false;
    }
    return true;
}

bool VexaGstBaseGraph::removeSourceFromGraphAsync(int sourceId)
{
    return onRemoveSourceFromGraph(true, sourceId);
}

bool VexaGstBaseGraph::removeSourceFromGraphSync(int sourceId)
{
    if (!beginBlockingCall("removeSourceFromGraphSync")) {
        return false;
    }
    const bool result = onRemoveSourceFromGraph(false, sourceId);
    // The detach ends when data reaches the probe in front of the mixer pad, and the mixer
    // pad's release waits for the thread pushing into it: a branch stuck behind a mixer whose
    // output is held could keep the caller (a scene switch) waiting for good.
    if (!m_completionLock.tryLock(m_syncDetachBoundMs)) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR,
                 "the detach of source %d has not ended within %d ms: going on without it (a deletion of the source "
                 "waits for its end)",
                 sourceId, m_syncDetachBoundMs);
        return false;
    }
    m_completionLock.unlock();
    return result;
}

void VexaGstBaseGraph::finishDetach(REMOVE_SOURCE_STATUS status, int sourceId)
{
    // A graph going down stays down: a detach ending meanwhile does not start it again.
    if (!m_stopping && !setPlayingAndWait(m_pipeline)) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to change state to playing");
    }
    (void)status;
    endDetaching(sourceId);
}

QList<QList<Source*>*> VexaGstBaseGraph::kindLists()
{
    return {&m_filmSources,   &m_networkSources, &m_textSources2, &m_windowSources,  &m_screenSources,
            &m_serverSources, &m_videoSources,   &m_audioSources, &m_imageSources,   &m_textSources,
            &m_qwidgetSources, &m_videoTestSources, &m_webrtcSources};
}

void VexaGstBaseGraph::endDetaching(int sourceId)
{
    // A server source's restart ends a detach while it stays attached: it is not deleted then.
    const bool attached = getSourceFromGraph(sourceId) != nullptr;
    {
        QMutexLocker locker(&m_kindListLock);
        m_detachingSources.remove(sourceId);
        if (attached || !m_deleteAfterDetach.remove(sourceId)) {
            return;
        }
        // Out of its kind list at once, so that nothing finds it any more; whoever takes it
        // out of the lists deletes it, and a stop of the graph meanwhile takes this list too.
        Source* source = nullptr;
        for (QList<Source*>* list : kindLists()) {
            for (int i = 0; i < list->size() && !source; ++i) {
                if (list->at(i)->getId() == sourceId) {
                    source = list->takeAt(i);
                }
            }
        }
        if (!source) {
            return;
        }
        m_sourcesAwaitingDeletion.append(source);
    }
    // The detach ends on a worker thread. A source is deleted on the graph's thread, where it
    // was made: its destructor stops its elements, joins its workers and ends its Qt timers.
    // A graph destroyed first drops this call; its stop deleted the source.
    QMetaObject::invokeMethod(this, [this]() { deleteSourcesAfterDetach(); }, Qt::QueuedConnection);
}

void VexaGstBaseGraph::deleteSourcesAfterDetach()
{
    QList<Source*> due;
    {
        QMutexLocker locker(&m_kindListLock);
        due.swap(m_sourcesAwaitingDeletion);
    }
    for (Source* source : qAsConst(due)) {
        const int sourceId = source->getId();
        delete source;
        VEXA_LOG(kTag, LOG_LEVEL_INFO, "delete source successfully after its removal from the graph [source id: %d]",
                 sourceId);
    }
}

void VexaGstBaseGraph::removeDynamicSourceCb(REMOVE_SOURCE_STATUS status, int sourceId, void* graph)
{
    auto* self = static_cast<VexaGstBaseGraph*>(graph);
    self->finishDetach(status, sourceId);
    Q_EMIT self->removeSourceStatus(status, sourceId);
}

void VexaGstBaseGraph::removeDynamicSourceSyncCb(REMOVE_SOURCE_STATUS status, int sourceId, void* graph)
{
    auto* self = static_cast<VexaGstBaseGraph*>(graph);
    self->finishDetach(status, sourceId);
    self->m_completionLock.unlock();
}

bool VexaGstBaseGraph::deleteSource(int sourceId)
{
    VEXA_TRACE(kTag, LOG_LEVEL_DEBUG);
    if (getSourceFromGraph(sourceId)) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "source id %d is in graph and cannot be deleted", sourceId);
        return false;
    }
    if (!findSource(sourceId, -1)) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "source id: %d not found", sourceId);
        return false;
    }
    {
        // Its detach's worker still uses it: the end of the detach deletes it.
        QMutexLocker locker(&m_kindListLock);
        if (m_detachingSources.contains(sourceId)) {
            m_deleteAfterDetach.insert(sourceId);
            VEXA_LOG(kTag, LOG_LEVEL_WARNING,
                     "source id %d is still being removed from the graph: it is deleted when the removal ends",
                     sourceId);
            return true;
        }
    }
    Source* source = findSource(sourceId, -1, true);
    if (!source) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "source id: %d not found", sourceId);
        return false;
    }
    delete source;
    VEXA_LOG(kTag, LOG_LEVEL_INFO, "delete source successfully [source id: %d]", sourceId);
    return true;
}

Source* VexaGstBaseGraph::getSourceFromGraph(int sourceId)
{
    QMutexLocker locker(&m_sourceListLock);
    for (Source* source : m_graphSources) {
        if (source->getId() == sourceId) {
            return source;
        }
    }
    return nullptr;
}

void VexaGstBaseGraph::updateMarqueePosition()
{
    // The frame probe must never wait behind a caller that holds the list: skip a step then.
    if (!m_sourceListLock.tryLock()) {
        return;
    }
    VexaGstFrameRate rate = m_videoMixerParam.frameRate;
    for (Source* source : m_graphSources) {
        if (source->getType() == SOURCE_TYPE_MARQUEE) {
            auto* text = static_cast<TextSource*>(source);
            if (text->isMarqueeMode()) {
                text->move(rate);
            }
        }
    }
    m_sourceListLock.unlock();
}

void VexaGstBaseGraph::destroySources()
{
    QList<Source*> all;
    {
        QMutexLocker locker(&m_kindListLock);
        for (QList<Source*>* list : kindLists()) {
            all += *list;
            list->clear();
        }
        // Those waiting for their deletion go too; a deletion call still queued finds none.
        all += m_sourcesAwaitingDeletion;
        m_sourcesAwaitingDeletion.clear();
        m_detachingSources.clear();
        m_deleteAfterDetach.clear();
    }
    {
        QMutexLocker locker(&m_sourceListLock);
        m_graphSources.clear();
        m_pendingMediaSources.clear();
    }
    wipeList(all);
}

// --- The mixer detach -------------------------------------------------------------------------

namespace {
// The state of one detach probe. A blocking probe can be called twice (when idle and at the next
// data, on two threads) before it is gone: only the first call detaches. The probe owns it.
struct MixerDetachProbe {
    VexaGstBaseGraph::MixerDetachRecord* record;
    std::shared_ptr<VexaGstBaseGraph::DetachGate> gate;
    std::atomic<bool> fired{false};
};
} // namespace

void VexaGstBaseGraph::detachFromMixer(GstRef<GstPad> pad, MixerDetachRecord* record, GstRef<GstPad> drainPad)
{
    if (!pad) {
        drainPad.reset();
        m_mixerDetachLock.lock();
        startSourceRemoval(GstRef<GstPad>::ref(record->source->getMixerSinkPad()), record);
        return;
    }
    addMixerDetachProbe(pad.get(), record);
    pad.reset();
    if (drainPad) {
        // The end of stream is the last thing the branch takes from its source, which goes
        // with the branch. A source whose streaming thread starts only now (slow to start:
        // its branch never saw a frame) would otherwise begin a new stream in the drained
        // branch, and a queue there takes a new stream after an end of stream without
        // dropping what it holds: the source's allocation query, given up when the queue
        // stopped at the old end of stream, stays queued after its sender freed it and is
        // read again later. Queries answered on the spot (caps) still pass.
        if (const auto sourcePad = GstRef<GstPad>::adopt(gst_pad_get_peer(drainPad.get()))) {
            gst_pad_add_probe(
                sourcePad.get(),
                static_cast<GstPadProbeType>(GST_PAD_PROBE_TYPE_DATA_DOWNSTREAM | GST_PAD_PROBE_TYPE_QUERY_DOWNSTREAM),
                [](GstPad*, GstPadProbeInfo* info, gpointer) {
                    if ((GST_PAD_PROBE_INFO_TYPE(info) & GST_PAD_PROBE_TYPE_QUERY_DOWNSTREAM)
                        && !GST_QUERY_IS_SERIALIZED(GST_PAD_PROBE_INFO_QUERY(info))) {
                        return GST_PAD_PROBE_OK;
                    }
                    return GST_PAD_PROBE_DROP;
                },
                nullptr, nullptr);
        }
        if (!gst_pad_send_event(drainPad.get(), gst_event_new_eos())) {
            VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to send end of stream to source %d", record->source->getId());
        }
    }
}

void VexaGstBaseGraph::addMixerDetachProbe(GstPad* pad, MixerDetachRecord* record)
{
    const auto type = record->eos
                          ? static_cast<GstPadProbeType>(GST_PAD_PROBE_TYPE_BLOCK | GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM)
                          : GST_PAD_PROBE_TYPE_BLOCKING;
    auto* probe = new MixerDetachProbe{record, std::atomic_load(&record->graph->m_detachGate)};
    gst_pad_add_probe(pad, type, mixerSrcPadProbeCallback, probe,
                      [](gpointer data) { delete static_cast<MixerDetachProbe*>(data); });
}

GstPadProbeReturn VexaGstBaseGraph::mixerSrcPadProbeCallback(GstPad* pad, GstPadProbeInfo* info, void* data)
{
    auto* probe = static_cast<MixerDetachProbe*>(data);
    MixerDetachRecord* record = probe->record;
    if (probe->fired.load()) {
        return GST_PAD_PROBE_DROP;
    }
    if (record->eos && (GST_PAD_PROBE_INFO_TYPE(info) & GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM)
        && GST_EVENT_TYPE(GST_PAD_PROBE_INFO_EVENT(info)) != GST_EVENT_EOS) {
        return GST_PAD_PROBE_PASS;
    }
    {
        // Only a look: a stopping graph closes the gate once its streaming threads are down, so
        // a probe that still fires afterwards comes from a pad that outlived the pipeline.
        std::lock_guard<std::mutex> gate(probe->gate->lock);
        if (!probe->gate->open) {
            return GST_PAD_PROBE_DROP; // the graph is gone or going; its stop removed the source
        }
    }
    if (probe->fired.exchange(true)) {
        return GST_PAD_PROBE_DROP;
    }
    // Whatever the branch still pushes goes nowhere from now on, quietly: an unlinked pad would
    // stop its streaming thread with an error on the bus.
    gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_DATA_DOWNSTREAM,
                      [](GstPad*, GstPadProbeInfo*, gpointer) { return GST_PAD_PROBE_DROP; }, nullptr, nullptr);
    gst_pad_remove_probe(pad, GST_PAD_PROBE_INFO_ID(info));
    VexaGstBaseGraph* graph = record->graph;
    Source* source = record->source;
    GstRef<GstPad> mixerPad;
    if (joinsMixerDirectly(source->getType())) {
        mixerPad = GstRef<GstPad>::ref(source->getMixerSinkPad());
    }

    graph->m_mixerDetachLock.lock();
    if (mixerPad) {
        if (const auto branchPad = GstRef<GstPad>::adopt(gst_pad_get_peer(mixerPad.get()))) {
            gst_pad_unlink(branchPad.get(), mixerPad.get());
        }
    } else {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "no mixer pad to detach the source %d from", source->getId());
    }
    // The source's elements go in every case, so that the detach always ends with a status.
    graph->startSourceRemoval(std::move(mixerPad), record, pad);
    return GST_PAD_PROBE_DROP;
}

void VexaGstBaseGraph::startSourceRemoval(GstRef<GstPad> mixerPad, MixerDetachRecord* record, GstPad* branchPad)
{
    // The caller holds m_mixerDetachLock; the worker gives it back.
    delete m_sourceRemovalThread;
    m_sourceRemovalThread = new VexaThread();
    auto* job = new RemovalJob{std::move(mixerPad), GstRef<GstPad>::ref(branchPad), record};
    m_sourceRemovalThread->startThread(0, onRemoveSource, job);
}

int VexaGstBaseGraph::onRemoveSource(void* data)
{
    auto* job = static_cast<RemovalJob*>(data);
    MixerDetachRecord* record = job->record;
    VexaGstBaseGraph* graph = record->graph;
    if (job->mixerPad) {
        {
            // The source forgets its pad before the mixer lets go of it.
            std::lock_guard<std::mutex> pads(graph->m_mixerPadLock);
            if (record->source->getMixerSinkPad() == job->mixerPad.get()) {
                record->source->setMixerSinkPad(nullptr);
            }
        }
        GraphHelper::releaseTeePad(job->mixerPad.get());
        job->mixerPad.reset();
    }
    if (job->branchPad) {
        // The branch's end stops taking data first: a streaming thread still waiting at it
        // returns instead of holding the locks its elements' shutdown needs.
        gst_pad_set_active(job->branchPad.get(), FALSE);
        job->branchPad.reset();
    }
    // Nothing of the branch goes on: a streaming thread waiting at one of its pads (a stage
    // change's block, a query held there) returns now, instead of holding the locks that
    // taking its elements out waits for.
    record->source->flushGraph();
    const bool removed = record->source->removeGraph(graph->m_pipeline);
    if (record->callback) {
        record->callback(removed ? REMOVE_SOURCE_OK : REMOVE_SOURCE_FAILED, record->source->getId(), record->userData);
    }
    graph->m_mixerDetachLock.unlock();
    delete record;
    delete job;
    return 0;
}

// --- Lookup -----------------------------------------------------------------------------------

Source* VexaGstBaseGraph::findInList(QList<Source*>& list, int sourceId, bool remove)
{
    QMutexLocker locker(&m_kindListLock);
    for (int i = 0; i < list.size(); ++i) {
        if (list.at(i)->getId() == sourceId) {
            return remove ? list.takeAt(i) : list.at(i);
        }
    }
    return nullptr;
}

Source* VexaGstBaseGraph::findVideoSource(int sourceId, bool remove)
{
    return findInList(m_videoSources, sourceId, remove);
}

Source* VexaGstBaseGraph::findAudioSource(int sourceId, bool remove)
{
    return findInList(m_audioSources, sourceId, remove);
}

VexaGstImageSource* VexaGstBaseGraph::findImageSource(int sourceId, bool remove)
{
    return static_cast<VexaGstImageSource*>(findInList(m_imageSources, sourceId, remove));
}

TextSource* VexaGstBaseGraph::findTextSource(int sourceId, bool remove)
{
    return static_cast<TextSource*>(findInList(m_textSources, sourceId, remove));
}

Source* VexaGstBaseGraph::findTextSource2(int sourceId, bool remove)
{
    return findInList(m_textSources2, sourceId, remove);
}

Source* VexaGstBaseGraph::findFilmSource(int sourceId, bool remove)
{
    return findInList(m_filmSources, sourceId, remove);
}

Source* VexaGstBaseGraph::findServerSource(int sourceId, bool remove)
{
    return findInList(m_serverSources, sourceId, remove);
}

Source* VexaGstBaseGraph::findNetworkSource(int sourceId, bool remove)
{
    return findInList(m_networkSources, sourceId, remove);
}

Source* VexaGstBaseGraph::findWebrtcSource(int sourceId, bool remove)
{
    return findInList(m_webrtcSources, sourceId, remove);
}

Source* VexaGstBaseGraph::findWindowSource(int sourceId, bool remove)
{
    return findInList(m_windowSources, sourceId, remove);
}

Source* VexaGstBaseGraph::findScreenSource(int sourceId, bool remove)
{
    return findInList(m_screenSources, sourceId, remove);
}

Source* VexaGstBaseGraph::findQWidgetSource(int sourceId, bool remove)
{
    return findInList(m_qwidgetSources, sourceId, remove);
}

VideoTestSource* VexaGstBaseGraph::findVideoTestSource(int sourceId, bool remove)
{
    return static_cast<VideoTestSource*>(findInList(m_videoTestSources, sourceId, remove));
}

Source* VexaGstBaseGraph::findSource(int sourceId, int typeMask, bool remove)
{
    // The order in which the kinds are tried.
    const struct {
        int bit;
        QList<Source*>* list;
    } rows[] = {
        {SOURCE_TYPE_VIDEO_CAPTURE, &m_videoSources}, {SOURCE_TYPE_AUDIO_CAPTURE, &m_audioSources},
        {SOURCE_TYPE_IMAGE, &m_imageSources},         {SOURCE_TYPE_MARQUEE, &m_textSources},
        {SOURCE_TYPE_TEXT, &m_textSources2},          {SOURCE_TYPE_FILM, &m_filmSources},
        {SOURCE_TYPE_SERVER, &m_serverSources},       {SOURCE_TYPE_NETWORK, &m_networkSources},
        {SOURCE_TYPE_WEBRTC, &m_webrtcSources},       {SOURCE_TYPE_WINDOW, &m_windowSources},
        {SOURCE_TYPE_SCREEN, &m_screenSources},       {SOURCE_TYPE_QWIDGET, &m_qwidgetSources},
        {SOURCE_TYPE_VIDEO_TEST, &m_videoTestSources},
    };
    for (const auto& row : rows) {
        if (typeMask & row.bit) {
            if (Source* source = findInList(*row.list, sourceId, remove)) {
                return source;
            }
        }
    }
    return nullptr;
}

Source* VexaGstBaseGraph::findVisualSource(int sourceId, bool remove)
{
    return findSource(sourceId, kVisualMask, remove);
}

Source* VexaGstBaseGraph::getAudioSource(const int& sourceId)
{
    Source* source = findSource(sourceId, kAudioMask);
    // A camera carries audio only as a transport-stream device.
    if (!source
        || (source->getType() == SOURCE_TYPE_VIDEO_CAPTURE && !dynamic_cast<VideoAudioCaptureSource*>(source))) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "the source id %d is not audio source", sourceId);
        return nullptr;
    }
    return source;
}

double VexaGstBaseGraph::getSourceFps(int sourceId)
{
    auto* camera = dynamic_cast<VideoCaptureSource*>(findVideoSource(sourceId));
    if (!camera) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "source id %d not found", sourceId);
        return 0.0;
    }
    return camera->getSourceFps();
}

int VexaGstBaseGraph::getVideoAudioCaptureSourceSize()
{
    QMutexLocker locker(&m_kindListLock);
    int count = 0;
    for (Source* source : qAsConst(m_videoSources)) {
        auto* camera = dynamic_cast<VideoCaptureSource*>(source);
        if (camera && camera->getVideoMediaFormat() == VIDEO_FORMAT_MPEGTS) {
            ++count;
        }
    }
    return count;
}

bool VexaGstBaseGraph::getSourceInfo(int sourceId, VexaGstSourceInfo& info)
{
    VEXA_LOG(kTag, LOG_LEVEL_DEBUG, "source id: %d", sourceId);
    Source* source = findSource(sourceId, -1);
    if (!source) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "source id %d not found", sourceId);
        return false;
    }
    info = source->getSourceInfo();
    return true;
}

bool VexaGstBaseGraph::getWindows(QList<VexaGstWindow>& windows)
{
    const auto grabber = GstRef<GstElement>::adopt(gst_element_factory_make("screengrabsrc", nullptr));
    if (!grabber) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "Window capture is not supported");
        return false;
    }
    gpointer pointer = nullptr;
    g_object_get(grabber.get(), "window-list", &pointer, nullptr);
    auto* queue = static_cast<GQueue*>(pointer);
    const guint length = queue ? g_queue_get_length(queue) : 0;
    for (guint i = 0; i < length; ++i) {
        auto* entry = static_cast<ScreenList::WindowEntry*>(g_queue_peek_nth(queue, i));
        if (!entry) {
            break;
        }
        VexaGstWindow window;
        window.owner = boundedText(entry->owner);
        window.name = boundedText(entry->name);
        windows.append(window);
    }
    return true;
}

bool VexaGstBaseGraph::getScreens(QList<VexaGstScreen>& screens)
{
    const auto grabber = GstRef<GstElement>::adopt(gst_element_factory_make("screengrabsrc", nullptr));
    if (!grabber) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "Screen capture is not supported.");
        return false;
    }
    gpointer pointer = nullptr;
    g_object_get(grabber.get(), "monitor-list", &pointer, nullptr);
    auto* queue = static_cast<GQueue*>(pointer);
    const guint length = queue ? g_queue_get_length(queue) : 0;
    for (guint i = 0; i < length; ++i) {
        auto* entry = static_cast<ScreenList::MonitorEntry*>(g_queue_peek_nth(queue, i));
        if (!entry) {
            break;
        }
        VexaGstScreen screen;
        screen.id = static_cast<int>(i);
        screen.name = QString::number(i);
        screen.width = entry->width;
        screen.height = entry->height;
        screens.append(screen);
    }
    return true;
}
