#include "SceneManagerPreviewGraph.h"

#include "AppLog.h"
#include "DeviceManager.h"
#include "SceneManager.h"
#include "VexaGstDeviceMonitor.h"

SceneManagerPreviewGraph::SceneManagerPreviewGraph()
{
    connect(SceneManager::singleton(), &SceneManager::initUi, this, &PreviewGraph::initUi, Qt::QueuedConnection);
}

void SceneManagerPreviewGraph::createVirtualDevice()
{
    if (!SceneManager::singleton()->createVirtualDevice()) {
        LOG(ERR) << "createVirtualDevice fail!";
    }
}

bool SceneManagerPreviewGraph::startGraph(QWidget* preview)
{
    return SceneManager::singleton()->startGraph(preview);
}

void SceneManagerPreviewGraph::stopGraph()
{
    SceneManager::singleton()->stopGraph();
}

bool SceneManagerPreviewGraph::hasCaptureDevices()
{
    return !DeviceManager::singleton()->getDeviceList().isEmpty();
}

bool SceneManagerPreviewGraph::isGraphRunning()
{
    return SceneManager::singleton()->isGraphExist();
}

void SceneManagerPreviewGraph::rescanDevices()
{
    if (VexaGstDeviceMonitor* monitor = DeviceManager::singleton()->m_pDeviceMonitor.load()) {
        monitor->scan();
    }
}
