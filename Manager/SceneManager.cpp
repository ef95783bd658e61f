#include "SceneManager.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QLoggingCategory>
#include <QMutexLocker>

#include <thread>

#include "DeviceInfoController.h"
#include "DeviceSettingController.h"
#include "GlobalSettingController.h"
#include "VexaGstDeviceController.h"
#include "VexaGstPipGraph.h"

Q_LOGGING_CATEGORY(lcScene, "lumi.scene")

// A call whose work is not built yet: says so and refuses.
#define SCENE_NOT_BUILT() qCWarning(lcScene) << Q_FUNC_INFO << "is not available in this build"

namespace {

QMutex g_createLock;
std::atomic<SceneManager*> g_sceneManager{nullptr};

QString threadId()
{
    return QString::number(reinterpret_cast<quintptr>(QThread::currentThreadId()));
}

} // namespace

SceneManager* SceneManager::singleton()
{
    SceneManager* manager = g_sceneManager.load();
    if (manager) {
        return manager;
    }
    QMutexLocker locker(&g_createLock);
    manager = g_sceneManager.load();
    if (!manager) {
        manager = new SceneManager(nullptr);
        g_sceneManager.store(manager);
    }
    return manager;
}

SceneManager::SceneManager(QObject* parent) : QObject(parent), mVirtualDeviceId(QStringLiteral("Tessaline Lumiscope 4 Virtual Camera"))
{
    for (auto& thread : m_arrEventThread) {
        thread = std::make_unique<QThread>();
    }
    m_arrEventThread[0]->start(QThread::InheritPriority);
    moveToThread(m_arrEventThread[0].get());

    m_listSupportPipGraphResolution << QSize(3840, 2160) << QSize(1920, 1080) << QSize(1280, 720);
    m_BaseGraphResolution =
        GlobalSettingController::singleton()->bIsNeedDowngradeDefault ? QSize(1280, 720) : QSize(1920, 1080);
    m_BaseGraphFrameRate = VexaGstFrameRate(30, 1);
    m_VirtualDeviceFrameRate = m_BaseGraphFrameRate;
    m_DefaultCaptureFrameRate = m_BaseGraphFrameRate;
    m_VirtualDeviceResolution = m_BaseGraphResolution;
    m_DefaultCaptureResolution = m_BaseGraphResolution;

    connect(DeviceManager::singleton(), &DeviceManager::deviceInsert, this, &SceneManager::onDeviceInsert);
    connect(DeviceManager::singleton(), &DeviceManager::deviceRemove, this, &SceneManager::onDeviceRemove);
}

SceneManager::~SceneManager()
{
    stopGraph();
    m_threadGraph.quit();
    m_threadGraph.wait();
    for (auto& thread : m_arrEventThread) {
        thread->quit();
        thread->wait();
    }
}

// ---------------------------------------------------------------------------------------
// Graph event locks

GraphEventTable* SceneManager::tableOf(GRAPH_EVENT_TYPE type, int id, int* key)
{
    switch (type) {
    case GRAPH_EVENT_TYPE_CONTROL:
        *key = id;
        return &m_tableGraphControl;
    case GRAPH_EVENT_TYPE_SINK_ADD:
    case GRAPH_EVENT_TYPE_SINK_DELETE:
        *key = id + 65535;
        return &m_tableGraphSinkSource;
    case GRAPH_EVENT_TYPE_SOURCE_CREATE:
    case GRAPH_EVENT_TYPE_SOURCE_ADD:
    case GRAPH_EVENT_TYPE_SOURCE_REMOVE:
        *key = id;
        return &m_tableGraphSinkSource;
    case GRAPH_EVENT_TYPE_ACTION:
        *key = id;
        return &m_tableGraphAction;
    }
    return nullptr;
}

void SceneManager::lockGraphEvent(GRAPH_EVENT_TYPE nType, int nId)
{
    qCInfo(lcScene).nospace() << "+, thread id = " << threadId() << " nId = " << nId << " nType = " << int(nType);
    int key = 0;
    if (GraphEventTable* table = tableOf(nType, nId, &key)) {
        table->lock(key);
    }
    changeThread();
    qCInfo(lcScene).nospace() << "-, LockGraphControl = " << m_tableGraphControl.counter()
                              << " LockGraphSinkSource = " << m_tableGraphSinkSource.counter()
                              << " LockGraphAction = " << m_tableGraphAction.counter();
}

void SceneManager::unlockGraphEvent(GRAPH_EVENT_TYPE nType, int nId)
{
    qCInfo(lcScene).nospace() << "+, thread id = " << threadId() << " nId = " << nId << " nType = " << int(nType);
    int key = 0;
    if (GraphEventTable* table = tableOf(nType, nId, &key)) {
        table->unlock(key);
    }
    qCInfo(lcScene).nospace() << "-, LockGraphControl = " << m_tableGraphControl.counter()
                              << " LockGraphSinkSource = " << m_tableGraphSinkSource.counter()
                              << " LockGraphAction = " << m_tableGraphAction.counter();
}

void SceneManager::waitForLockGraphControlFinished()
{
    qCInfo(lcScene) << "+, thread id = " << threadId();
    m_tableGraphControl.waitEmpty();
    qCInfo(lcScene) << "-, thread id = " << threadId();
}

void SceneManager::waitForLockGraphActionFinished()
{
    qCInfo(lcScene) << "+, thread id = " << threadId();
    m_tableGraphAction.waitEmpty();
    qCInfo(lcScene) << "-, thread id = " << threadId();
}

void SceneManager::waitForLockGraphSinkSourceFinished()
{
    qCInfo(lcScene) << "+, thread id = " << threadId();
    m_tableGraphSinkSource.waitEmpty();
    qCInfo(lcScene) << "-, thread id = " << threadId();
}

void SceneManager::waitForAllGraphEventFinished()
{
    qCInfo(lcScene) << "+, thread id = " << threadId();
    waitForLockGraphActionFinished();
    waitForLockGraphSinkSourceFinished();
    waitForLockGraphControlFinished();
    qCInfo(lcScene) << "-, thread id = " << threadId();
}

int SceneManager::pendingGraphEvents() const
{
    return m_tableGraphControl.count() + m_tableGraphSinkSource.count() + m_tableGraphAction.count();
}

void SceneManager::changeThread()
{
    // Qt moves an object only from the thread that owns it; elsewhere the move is left out.
    if (thread() != QThread::currentThread()) {
        return;
    }
    const int next = (m_nEventThreadIndex.load() + 1) % kRingSize;
    m_nEventThreadIndex = next;
    QThread* target = m_arrEventThread[next].get();
    if (!target->isRunning()) {
        target->start(QThread::InheritPriority);
    }
    moveToThread(target);
}

// ---------------------------------------------------------------------------------------
// Calls not built yet: each refuses with a log line.

QList<QSize> SceneManager::getSupportPipGraphResolution() { return m_listSupportPipGraphResolution; }
bool SceneManager::setPipGraphResolutionIndex(int) { SCENE_NOT_BUILT(); return false; }
bool SceneManager::startGraph(QWidget*) { SCENE_NOT_BUILT(); return false; }
bool SceneManager::stopGraph() { return true; }
void SceneManager::setGraphEngine(int) { SCENE_NOT_BUILT(); }
bool SceneManager::isGraphExist() { return m_pGraph != nullptr; }
void SceneManager::startPreview(bool) { SCENE_NOT_BUILT(); }
void SceneManager::stopPreview() { SCENE_NOT_BUILT(); }
void SceneManager::startRebuildThread() { SCENE_NOT_BUILT(); }
void SceneManager::stopRebuildThread() {}
void SceneManager::resetRebuildThreadCount() { m_nRebuildThreadCount = 1000; }
void SceneManager::sendGaVirtualLength() { SCENE_NOT_BUILT(); }
bool SceneManager::loadCurrentProfile() { SCENE_NOT_BUILT(); return false; }
void SceneManager::generateDefaultProfiles() { SCENE_NOT_BUILT(); }
bool SceneManager::addScene() { SCENE_NOT_BUILT(); return false; }
bool SceneManager::deleteScene() { SCENE_NOT_BUILT(); return false; }
QVector<SCENE_INFO> SceneManager::getSceneInfo()
{
    std::lock_guard<std::recursive_mutex> guard(m_lockSceneInfo);
    return m_SceneInfo;
}
DeviceSettingController* SceneManager::getDeviceSetting(QString, QString, int) { SCENE_NOT_BUILT(); return nullptr; }
bool SceneManager::setCurrentSceneIndex(int, bool) { SCENE_NOT_BUILT(); return false; }
int SceneManager::getCurrentSceneIndex() { return m_nCurrentSceneIndex; }
int SceneManager::getCurrentChildIndex() { return m_nCurrentChildIndex; }
bool SceneManager::restoreCurrentScene() { SCENE_NOT_BUILT(); return false; }
void SceneManager::addSceneChild(SCENE_CHILD_INFO, bool) { SCENE_NOT_BUILT(); }
void SceneManager::deleteSceneChild(int) { SCENE_NOT_BUILT(); }
bool SceneManager::getCurrentChildInfo(SCENE_CHILD_INFO&) { SCENE_NOT_BUILT(); return false; }
void SceneManager::setCurrentChildIndex(int) { SCENE_NOT_BUILT(); }
bool SceneManager::updateSceneChildInfo(SCENE_CHILD_INFO, bool) { SCENE_NOT_BUILT(); return false; }
bool SceneManager::updateSceneChildPosition(QString, float, float, float, float, float) { SCENE_NOT_BUILT(); return false; }
bool SceneManager::updateChildOrder() { SCENE_NOT_BUILT(); return false; }
void SceneManager::changeCurrentSceneChildDevice(SCENE_CHILD_INFO) { SCENE_NOT_BUILT(); }
void SceneManager::initAllProfileExistDevice() { SCENE_NOT_BUILT(); }
DeviceInfoController* SceneManager::getDeviceInfo(QString) { SCENE_NOT_BUILT(); return nullptr; }
VIDEO_CAPTURE_SETTING SceneManager::getDeviceLastVideoCaptureSettingWithAdjust(QString, int) { SCENE_NOT_BUILT(); return {}; }
QList<DEVICE_FORMAT_INFO> SceneManager::getDeviceFormatSetting(QString) { SCENE_NOT_BUILT(); return {}; }
void SceneManager::createDeviceController(QString) { SCENE_NOT_BUILT(); }
void SceneManager::deleteDeviceController(QString) { SCENE_NOT_BUILT(); }
VexaGstDeviceController* SceneManager::getDeviceController(QString) { SCENE_NOT_BUILT(); return nullptr; }
void SceneManager::buildGraphFail(QString) { SCENE_NOT_BUILT(); }
void SceneManager::addNoDeviceMsg(QString, bool) { SCENE_NOT_BUILT(); }
void SceneManager::initTextMsgInfo(int) { SCENE_NOT_BUILT(); }
void SceneManager::rebuildSceneChild(QString, SCENE_CHILD_INFO*, bool) { SCENE_NOT_BUILT(); }
void SceneManager::removeSourceHandler(int) { SCENE_NOT_BUILT(); }
bool SceneManager::deleteSource(int) { SCENE_NOT_BUILT(); return false; }
bool SceneManager::deleteSource(QString, bool) { SCENE_NOT_BUILT(); return false; }
bool SceneManager::setOverlayInfo(int, const VexaGstOverlayParam&) { SCENE_NOT_BUILT(); return false; }
void SceneManager::deviceInsertHandler(QString) { SCENE_NOT_BUILT(); }
void SceneManager::deviceRemoveHandler(QString) { SCENE_NOT_BUILT(); }
void SceneManager::emitNeedUpdateUi() { SCENE_NOT_BUILT(); }
void SceneManager::updateOverlayTextLang() { SCENE_NOT_BUILT(); }
void SceneManager::checkSupportRtxBackgroundRemove(bool) { SCENE_NOT_BUILT(); }
bool SceneManager::isSupportRtxBackgroundRemove() { return m_bIsSupportRtxBackgroundRemove; }
void SceneManager::stopAllKeyStoneTimer() { SCENE_NOT_BUILT(); }
void SceneManager::stopDrawPositionRect() { SCENE_NOT_BUILT(); }
bool SceneManager::isOpacityShow(QString) { SCENE_NOT_BUILT(); return false; }
ChildAnimation* SceneManager::getCurrentChildAnimationObject(int, QString) { SCENE_NOT_BUILT(); return nullptr; }
void SceneManager::onEptzAutoResizeReplace(QString, QRect, int) { SCENE_NOT_BUILT(); }
void SceneManager::turnOnOffBodyDetection(QString, bool) { SCENE_NOT_BUILT(); }
void SceneManager::turnOnOffFaceDetection(QString, bool) { SCENE_NOT_BUILT(); }
void SceneManager::setResourceFolder(QString, QString) { SCENE_NOT_BUILT(); }
bool SceneManager::updateEptz(QString, int, int, bool, int, int, bool) { SCENE_NOT_BUILT(); return false; }
bool SceneManager::enableFace2D(QString, bool) { SCENE_NOT_BUILT(); return false; }
bool SceneManager::updateSceneChildAngle(QString, VexaGstOverlayParam::SOURCE_ROTATE, VexaGstOverlayParam::SOURCE_FLIP) { SCENE_NOT_BUILT(); return false; }
bool SceneManager::updateSceneChildFaceEffect(QString, bool, int, int) { SCENE_NOT_BUILT(); return false; }
bool SceneManager::updateSceneChildKeystoneCorrectionV2(QString, bool, bool, bool, bool, QPointF, QPointF, QPointF, QPointF, double, double, bool) { SCENE_NOT_BUILT(); return false; }
bool SceneManager::updateSceneChildRtxBackgroundRemove(QString, bool, bool, float, int, float, QColor, QString) { SCENE_NOT_BUILT(); return false; }
bool SceneManager::updateSceneChildFace2d(QString, QString) { SCENE_NOT_BUILT(); return false; }
bool SceneManager::refreshEptzSnapshot(QString, bool) { SCENE_NOT_BUILT(); return false; }
QImage SceneManager::getEptzSnapshotImage(QString) { SCENE_NOT_BUILT(); return {}; }
bool SceneManager::createVirtualDevice() { SCENE_NOT_BUILT(); return false; }
void SceneManager::addVirtualSink() { SCENE_NOT_BUILT(); }
void SceneManager::removeVirtualSink() { SCENE_NOT_BUILT(); }
void SceneManager::startProcessVirtualDeviceCommand() { SCENE_NOT_BUILT(); }
bool SceneManager::takeSnapshot(QString) { SCENE_NOT_BUILT(); return false; }
void SceneManager::changeToSrtSource(QString) { SCENE_NOT_BUILT(); }
void SceneManager::cancelChangeToSrtSource(QString) { SCENE_NOT_BUILT(); }
void SceneManager::sendGaFunctionOnOffAll(SCENE_CHILD_INFO) { SCENE_NOT_BUILT(); }
void SceneManager::sendGaProfileLayout(QString, QString, int) { SCENE_NOT_BUILT(); }
void SceneManager::onRunGraph(RUN_GRAPH_STATUS) { SCENE_NOT_BUILT(); }
void SceneManager::onSourceCreated(SOURCE_STATUS, int) { SCENE_NOT_BUILT(); }
void SceneManager::onSourceRemoved(REMOVE_SOURCE_STATUS, int) { SCENE_NOT_BUILT(); }
void SceneManager::onSinkAdded(ADD_SINK_STATUS, int sinkId) { unlockGraphEvent(GRAPH_EVENT_TYPE_SINK_ADD, sinkId); }
void SceneManager::onSinkDeleted(DELETE_SINK_STATUS, int sinkId) { unlockGraphEvent(GRAPH_EVENT_TYPE_SINK_DELETE, sinkId); }
void SceneManager::onSourceAdded(ADD_SOURCE_STATUS, int) { SCENE_NOT_BUILT(); }
void SceneManager::onSnapshotDone(SNAPSHOT_STATUS, int sourceId) { unlockGraphEvent(GRAPH_EVENT_TYPE_ACTION, sourceId); }
void SceneManager::onMediaSourceReady(int) { SCENE_NOT_BUILT(); }
void SceneManager::onClientStatus(int, SERVER_SOURCE_CLIENT_STATUS) { SCENE_NOT_BUILT(); }
void SceneManager::onSourceStopped(int) { SCENE_NOT_BUILT(); }
void SceneManager::onDeviceInsert(QString strDeviceId) { deviceInsertHandler(strDeviceId); }
void SceneManager::onDeviceRemove(QString strDeviceId) { deviceRemoveHandler(strDeviceId); }
void SceneManager::onStopShowGrid() { SCENE_NOT_BUILT(); }
void SceneManager::eptzAnimaitonValueChanged(QVariant) { SCENE_NOT_BUILT(); }
void SceneManager::eptzFaceDetectedUpdateRect(int, QList<VexaGstFaceLandmark>) { SCENE_NOT_BUILT(); }
void SceneManager::eptzBodyDetectedUpdateRect(int, QList<QRect>) { SCENE_NOT_BUILT(); }
void SceneManager::keystoneDetectStateChanged(QString, KeyStoneAutoCorrectionTimer::KEY_STONE_CORRECTION_STATE_V2) { SCENE_NOT_BUILT(); }
void SceneManager::keystoneTimeOutExecute() { SCENE_NOT_BUILT(); }
void SceneManager::onGlMouseMove(int x, int y) { emit glMouseMove(x, y); }

QMap<QString, int> SceneManager::createdSources() const
{
    std::lock_guard<std::recursive_mutex> guard(m_lockMaps);
    return m_mapDeviceId;
}

QMap<QString, int> SceneManager::attachedSources() const
{
    std::lock_guard<std::recursive_mutex> guard(m_lockMaps);
    return m_mapSourceId;
}

QMap<QString, int> SceneManager::textSources() const
{
    std::lock_guard<std::recursive_mutex> guard(m_lockMaps);
    return m_mapTextSourceId;
}
