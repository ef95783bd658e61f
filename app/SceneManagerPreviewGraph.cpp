/*
 * Drives the preview through two process-wide objects, the scene manager and the device manager,
 * and holds no data of its own. Calls from the window go straight through to one of the two on the
 * caller's thread, and their results come back unchanged or repacked into the interface's own
 * types. News travels the other way as queued signals, so listeners hear of it from the event loop
 * and not from inside the call that caused it. A few setters write a scene manager field directly,
 * and those take effect when the scene manager next reads the field.
 */
#include "SceneManagerPreviewGraph.h"

#include "AppLog.h"
#include "DeviceInfoController.h"
#include "Manager/DeviceManager.h"
#include "SceneManager.h"
#include "VexaGstDeviceMonitor.h"

SceneManagerPreviewGraph::SceneManagerPreviewGraph()
{
    SceneManager* scenes = SceneManager::singleton();
    // Signal is connected to signal, so the interface's signal is re-emitted with no slot between.
    // The queued type puts delivery into this object's thread even when the sender works on
    // another thread; nothing arrives until that thread runs its event loop.
    connect(scenes, &SceneManager::initUi, this, &PreviewGraph::initUi, Qt::QueuedConnection);
    connect(scenes, &SceneManager::graphRun, this, &SceneManagerPreviewGraph::onGraphRun, Qt::QueuedConnection);
    connect(scenes, &SceneManager::needUpdateTool, this, &PreviewGraph::needUpdateTool, Qt::QueuedConnection);
    connect(scenes, &SceneManager::needUpdateZoomSlider, this, &PreviewGraph::needUpdateZoomSlider,
            Qt::QueuedConnection);
    DeviceManager* devices = DeviceManager::singleton();
    connect(devices, &DeviceManager::deviceInsert, this, &PreviewGraph::deviceInsert, Qt::QueuedConnection);
    connect(devices, &DeviceManager::deviceRemove, this, &PreviewGraph::deviceRemove, Qt::QueuedConnection);
}

void SceneManagerPreviewGraph::setWindowCalls(const WindowCalls& calls)
{
    // The interface's WindowCalls and the scene manager's VirtualCameraWindow are separate types,
    // so the members are copied one by one. A call added to both types must be added here too, or
    // the scene manager keeps that member's default.
    SceneManager::VirtualCameraWindow window;
    window.permissionPassed = calls.permissionPassed;
    window.isInitUi = calls.isInitUi;
    window.isHide = calls.isHide;
    window.initUi = calls.initUi;
    window.showAndHide = calls.showAndHide;
    window.initGraph = calls.initGraph;
    SceneManager::singleton()->setVirtualCameraWindow(window);
}

void SceneManagerPreviewGraph::createVirtualDevice()
{
    // A failure ends in the log: the method returns nothing, so the caller goes on without knowing
    // of it.
    if (!SceneManager::singleton()->createVirtualDevice()) {
        LOG(ERR) << "the virtual camera could not be published";
    }
}

// Runs from the event loop some time after the scene manager's signal. The graph may have been
// stopped in between, so a listener that depends on it should ask isGraphRunning().
void SceneManagerPreviewGraph::onGraphRun()
{
    emit graphRun();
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

// Reads the flag m_bIsGraphRun, while isGraphRunning() asks isGraphExist(). The two questions have
// different sources, so one can't simply stand in for the other.
bool SceneManagerPreviewGraph::isGraphRunReported()
{
    return SceneManager::singleton()->m_bIsGraphRun;
}

void SceneManagerPreviewGraph::rescanDevices()
{
    // The atomic pointer is loaded once into a local, so the null test and the call use the same
    // value. With no monitor set, the request is dropped silently.
    if (VexaGstDeviceMonitor* monitor = DeviceManager::singleton()->m_pDeviceMonitor.load()) {
        monitor->scan();
    }
}

void SceneManagerPreviewGraph::startDeviceMonitor()
{
    DeviceManager::singleton()->startDeviceMonitor();
}

QStringList SceneManagerPreviewGraph::devicePaths()
{
    // One path per listed device, in the list's order; empty or repeated paths are not filtered
    // out.
    QStringList paths;
    for (const DEVICE_INFO& device : DeviceManager::singleton()->getDeviceList()) {
        paths << device.strPath;
    }
    return paths;
}

PreviewGraph::DeviceTraits SceneManagerPreviewGraph::deviceTraits(const QString& path)
{
    DeviceTraits traits;
    // A null result means the path has no device information; the caller then gets the
    // DeviceTraits defaults and no sign that the device was not found.
    if (const DeviceInfoController* info = SceneManager::singleton()->getDeviceInfo(path)) {
        traits.cameraCount = info->mCameraCount;
        traits.unplugDelay = info->mUnplugDelay;
        traits.tabName = info->mDeviceTabName;
    }
    return traits;
}

bool SceneManagerPreviewGraph::isVirtualCameraStreaming()
{
    return SceneManager::singleton()->isVirtualCameraStreaming();
}

void SceneManagerPreviewGraph::setSuspend(bool suspended)
{
    // Only the field changes; no signal is sent and no method of the scene manager runs.
    SceneManager::singleton()->m_bIsSuspend = suspended;
}

void SceneManagerPreviewGraph::setPreviewShown(bool shown)
{
    SceneManager::singleton()->setPreviewShown(shown);
}

void SceneManagerPreviewGraph::markVirtualUsingTimeStarted()
{
    // The scene manager starts the usage time itself when its sink comes back with the graph.
}

void SceneManagerPreviewGraph::loadProfileIfNone()
{
    SceneManager* scenes = SceneManager::singleton();
    // Scenes already present are left alone, so a repeated call does not replace them. A failed
    // load is logged and not reported to the caller.
    if (!scenes->getSceneInfo().isEmpty()) {
        return;
    }
    LOG(INFO) << "no scenes loaded yet: the window loads the current profile";
    if (!scenes->loadCurrentProfile()) {
        LOG(ERR) << "loadCurrentProfile fail!";
    }
}

int SceneManagerPreviewGraph::currentSceneIndex()
{
    return SceneManager::singleton()->getCurrentSceneIndex();
}

// The vector comes back by value: adding or removing entries in it leaves the scene manager's own
// list as it is.
QVector<SCENE_INFO> SceneManagerPreviewGraph::sceneInfo()
{
    return SceneManager::singleton()->getSceneInfo();
}

// The answer is written into `child`; check the result before using it.
bool SceneManagerPreviewGraph::currentChildInfo(SCENE_CHILD_INFO& child)
{
    return SceneManager::singleton()->getCurrentChildInfo(child);
}

void SceneManagerPreviewGraph::setCurrentChildIndex(int index)
{
    SceneManager::singleton()->setCurrentChildIndex(index);
}

bool SceneManagerPreviewGraph::updateSceneChildPosition(const QString& id, float x, float y, float w, float h,
                                                        float zoom)
{
    return SceneManager::singleton()->updateSceneChildPosition(id, x, y, w, h, zoom);
}

void SceneManagerPreviewGraph::changeCurrentSceneChildDevice(const SCENE_CHILD_INFO& child)
{
    SceneManager::singleton()->changeCurrentSceneChildDevice(child);
}

bool SceneManagerPreviewGraph::takeSnapshot(const QString& folder, QString* writtenPath)
{
    return SceneManager::singleton()->takeSnapshot(folder, writtenPath);
}

void SceneManagerPreviewGraph::updateOverlayTextLang()
{
    SceneManager::singleton()->updateOverlayTextLang();
}

void SceneManagerPreviewGraph::stopDrawPositionRect()
{
    SceneManager::singleton()->stopDrawPositionRect();
}

void SceneManagerPreviewGraph::setAllowGaZoomSize(bool allow)
{
    SceneManager::singleton()->m_bIsSendGaZoomSize = allow;
}

// The value is passed on without inversion: window mode on means m_bNoRectMode is true.
void SceneManagerPreviewGraph::setWindowMode(bool on)
{
    SceneManager::singleton()->m_bNoRectMode = on;
}
