#include "EnginePreviewGraph.h"

#include "AppLog.h"
#include "MacDeviceManager.h" // the engine's virtual camera service (and its DeviceManager base)
#include "VexaGstDeviceMonitor.h"
#include "VexaGstPipGraph.h"
#include "VexaGstRenderer.h"
#include "VirtualDevice.h"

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
    auto* manager = Medora::Lumiscope::DeviceManager::getInstance();
    if (!manager || !manager->startService()) {
        LOG(ERR) << "the virtual camera service does not start";
        return;
    }
    Medora::VideoProperty property;
    for (const QSize& size : {QSize(1920, 1080), QSize(1280, 720), QSize(3840, 2160)}) {
        for (int rate : {30, 60}) {
            property.addSupportedProperty(VIDEO_FORMAT_BGRA, size, VexaGstFrameRate(rate, 1));
        }
    }
    QString deviceId;
    if (!manager->createDevice(virtualCameraName(), virtualCameraName(), property, deviceId)) {
        LOG(ERR) << "the virtual camera device cannot be published";
        return;
    }
    {
        QMutexLocker guard(&m_lock);
        m_virtualDeviceId = deviceId;
    }
    connect(manager, &Medora::Lumiscope::DeviceManager::streamStart, this, &EnginePreviewGraph::onStreamStart,
            Qt::QueuedConnection);
    connect(manager, &Medora::Lumiscope::DeviceManager::streamStop, this, &EnginePreviewGraph::onStreamStop,
            Qt::QueuedConnection);
    LOG(INFO) << "virtual camera published: " << deviceId;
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
    m_graph = std::move(graph);
    m_renderer = std::move(renderer);
    connect(m_graph.get(), &VexaGstBaseGraph::runGraphStatus, this,
            [this](RUN_GRAPH_STATUS status) {
                LOG(INFO) << "runGraphStatus " << int(status);
                if (status == RUN_GRAPH_OK) {
                    addCamera();
                    addVirtualSink();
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

void EnginePreviewGraph::addVirtualSink()
{
    QMutexLocker guard(&m_lock);
    if (!m_graph || !m_virtualStreaming || m_virtualSinkId >= 0 || m_virtualDeviceId.isEmpty()) {
        return;
    }
    m_virtualSinkId = m_graph->addVirtualVideoSink(m_virtualDeviceId);
    if (m_virtualSinkId < 0) {
        LOG(ERR) << "addVirtualVideoSink fail!";
    } else {
        LOG(INFO) << "addVirtualVideoSink id = " << m_virtualDeviceId;
    }
}

void EnginePreviewGraph::onStreamStart(const QString& id)
{
    {
        QMutexLocker guard(&m_lock);
        if (id != m_virtualDeviceId) {
            return;
        }
        m_virtualStreaming = true;
    }
    if (isGraphRunning()) {
        addVirtualSink();
    } else {
        emit initUi();
    }
}

void EnginePreviewGraph::onStreamStop(const QString& id)
{
    QMutexLocker guard(&m_lock);
    if (id != m_virtualDeviceId) {
        return;
    }
    m_virtualStreaming = false;
    if (m_graph && m_virtualSinkId >= 0) {
        m_graph->deleteSink(m_virtualSinkId);
    }
    m_virtualSinkId = -1;
}

void EnginePreviewGraph::stopGraph()
{
    std::unique_ptr<VexaGstPipGraph> graph;
    {
        QMutexLocker guard(&m_lock);
        graph = std::move(m_graph);
        m_virtualSinkId = -1;
    }
    if (graph) {
        graph->disconnect(this);
        graph->stopGraph();
    }
    QMutexLocker guard(&m_lock);
    m_renderer.reset();
}
