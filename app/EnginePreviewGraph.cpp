/*
 * Runs one picture-in-picture graph of the media engine for the preview widget and hands its
 * output to the virtual camera while a client streams. startGraph builds the graph and its
 * renderer; once the engine reports RUN_GRAPH_OK, a queued slot calls addCamera, which puts the
 * first usable camera over the whole output, and then attaches the virtual camera. m_lock covers
 * the graph pointer, and since QMutex is not recursive, a method holding it must not call another
 * one that takes it.
 */
#include "EnginePreviewGraph.h"

#include "AppLog.h"
#include "VexaGstDeviceMonitor.h"
#include "VexaGstPipGraph.h"
#include "VexaGstRenderer.h"

#include <QElapsedTimer>
#include <QThread>

namespace {

const QSize kOutputSize(1920, 1080);
const VexaGstFrameRate kOutputRate(30, 1);

} // namespace

EnginePreviewGraph::EnginePreviewGraph() = default;

EnginePreviewGraph::~EnginePreviewGraph()
{
    stopGraph();
}

void EnginePreviewGraph::createVirtualDevice()
{
    if (m_vcam.publish()) {
        connect(&m_vcam, &VirtualCameraOutput::clientStarted, this, &EnginePreviewGraph::onClientStarted);
    }
}

bool EnginePreviewGraph::hasCaptureDevices()
{
    return VexaGstDeviceMonitor::instance()->videoDeviceSize() > 0;
}

void EnginePreviewGraph::rescanDevices()
{
    VexaGstDeviceMonitor::instance()->scan();
}

bool EnginePreviewGraph::isGraphRunning()
{
    QMutexLocker guard(&m_lock);
    return m_graph && m_graph->isGraphRunning();
}

bool EnginePreviewGraph::startGraph(QWidget* preview)
{
    QMutexLocker guard(&m_lock);
    if (m_graph) {
        return true;
    }
    auto graph = std::make_unique<VexaGstPipGraph>(kOutputSize, preview != nullptr);
    Medora::Graph::VexaGstVideoMixerParam mixer;
    mixer.background.color = Medora::VexaGstBackground::COLOR_BLACK;
    mixer.frameRate = kOutputRate;
    graph->setVideoMixerOutputProperty(mixer);
    graph->setVideoOutput(VIDEO_OUTPUT_OPENGL);
    std::unique_ptr<VexaGstQWidgetRenderer> renderer;
    if (preview) {
        renderer = std::make_unique<VexaGstQWidgetRenderer>(preview);
    }
    const bool started = renderer ? graph->runGraph(renderer.get()) : graph->runGraph();
    if (!started) {
        LOG(ERR) << "the graph does not start";
        return false;
    }
    // The members are set only after runGraph succeeded, so a non-null m_graph stands for a graph
    // that was started; a failed one goes with the local pointers.
    m_graph = std::move(graph);
    m_renderer = std::move(renderer);
    connect(m_graph.get(), &VexaGstBaseGraph::runGraphStatus, this,
            [this](RUN_GRAPH_STATUS status) {
                LOG(INFO) << "runGraphStatus " << int(status);
                // Queued, so this runs from the event loop, after startGraph has released m_lock.
                // addCamera takes the lock itself, hence the guard comes after it.
                if (status == RUN_GRAPH_OK) {
                    addCamera();
                    QMutexLocker guard(&m_lock);
                    m_vcam.attach(m_graph.get());
                }
            },
            Qt::QueuedConnection);
    return true;
}

void EnginePreviewGraph::addCamera()
{
    QMutexLocker guard(&m_lock);
    if (!m_graph) {
        return;
    }
    VexaGstDeviceMonitor* monitor = VexaGstDeviceMonitor::instance();
    for (int i = 0; i < monitor->videoDeviceSize(); ++i) {
        VexaGstVideoDevice device = monitor->videoDevice(i);
        const QList<VIDEO_FORMAT> formats = device.getSupportedFormat();
        if (formats.isEmpty()) {
            continue;
        }
        const VIDEO_FORMAT format = formats.first();
        QList<QSize> sizes = device.getSupportedResolution(format);
        if (sizes.isEmpty()) {
            continue;
        }
        // The largest mode up to the output size.
        QSize size = sizes.first();
        // Sizes 640x480, 1280x720 and 3840x2160 give 1280x720: it has more pixels than the first,
        // and the last is wider than 1920.
        for (const QSize& s : sizes) {
            if (s.width() * s.height() > size.width() * size.height() && s.width() <= kOutputSize.width()) {
                size = s;
            }
        }
        const QList<VexaGstFrameRate> rates = device.getSupportedFrameRate(size, format);
        const VexaGstFrameRate rate = rates.isEmpty() ? kOutputRate : rates.first();
        const int id = m_graph->createVideoCaptureDeviceSync(device.getPath(), size, format, rate, false, false,
                                                             VIDEO_DECODER_SOFTWARE, QString(), false);
        if (id < 0) {
            LOG(WARNING) << "the camera " << device.getPath() << " cannot be opened";
            continue;
        }
        if (!m_graph->addSourceToGraphSync(id)) {
            LOG(WARNING) << "the camera " << device.getPath() << " shows no picture";
            // The source exists by now, so it is deleted before the next camera is tried.
            m_graph->deleteSource(id);
            continue;
        }
        VexaGstOverlayParam full;
        full.width = kOutputSize.width();
        full.height = kOutputSize.height();
        m_graph->setOverlayInfo(id, full);
        LOG(INFO) << "preview of " << device.getPath() << " " << size.width() << "x" << size.height();
        return;
    }
    LOG(WARNING) << "no camera to show";
}

void EnginePreviewGraph::onClientStarted()
{
    // isGraphRunning releases m_lock before it returns, and initUi is emitted without the lock, so
    // a slot that calls startGraph does not block on it.
    if (!isGraphRunning()) {
        emit initUi();
        return;
    }
    QMutexLocker guard(&m_lock);
    m_vcam.attach(m_graph.get());
}

void EnginePreviewGraph::stopGraph()
{
    std::unique_ptr<VexaGstPipGraph> graph;
    {
        QMutexLocker guard(&m_lock);
        // The graph leaves the member under the lock but is stopped outside it, so isGraphRunning
        // already answers false and does not wait for the stop.
        graph = std::move(m_graph);
        m_vcam.detach(graph.get());
    }
    if (graph) {
        graph->disconnect(this);
        graph->stopGraph();
    }
    QMutexLocker guard(&m_lock);
    // The graph was given a bare pointer to the renderer, so the renderer stays until the graph
    // has stopped.
    m_renderer.reset();
}
