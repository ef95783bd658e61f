// The phone cast: an SRT listener in the graph that waits for a phone while the pairing dialog
// is open, the service announcement that lets the phone find the computer, and the turn of the
// selected child into the phone cast child when the phone's stream delivers media.
//
// The listener exists only while a cast waits or shows: a waiting listener is closed before
// another one opens (the port is one), and when the phone leaves its listener is detached and
// deleted before the child gets the no-device picture.
#include "SceneManager.h"

#include <QCoreApplication>
#include <QLoggingCategory>

#include "DeviceSettingController.h"
#include "GlobalSettingController.h"
#include "VexaGstPipGraph.h"
#include "VexaServiceInfoSender.h"

Q_DECLARE_LOGGING_CATEGORY(lcScene)

namespace {

const QString kSrtChildPrefix = QStringLiteral("Tessaline_Srt_Source_Port_8888");

// Runs on the main thread (the announcer's timer lives there); queued when called elsewhere.
void onMainThread(std::function<void()> step)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || app->thread() == QThread::currentThread()) {
        step();
        return;
    }
    QMetaObject::invokeMethod(app, std::move(step), Qt::QueuedConnection);
}

} // namespace

QMap<QString, int> SceneManager::srtSources() const
{
    std::lock_guard<std::mutex> maps(m_lockMaps);
    return m_mapSrtSourceId;
}

bool SceneManager::isAnnouncingSrtService() const
{
    return m_bSrtAnnouncing;
}

void SceneManager::startSrtAnnouncement()
{
    m_bSrtAnnouncing = true;
    onMainThread([this] {
        if (!m_ServiceInfoSender) {
            // The announced address is the one the machine has when the first wait begins.
            m_ServiceInfoSender = std::make_unique<VexaServiceInfoSender>();
            m_ServiceInfoSender->setServiceInfo(QStringLiteral("Tessaline Lumiscope 4 SRT Service"), 1,
                                                VexaServiceInfoSender::chooseServiceAddress(), kPhoneCastPort);
            m_ServiceInfoSender->setIpGroup(QStringLiteral("224.17.24.17"));
            m_ServiceInfoSender->setPort(22417);
            m_ServiceInfoSender->setTtl(5);
            m_ServiceInfoSender->setRepeatTime(3000);
        }
        if (m_bSrtAnnouncing) {
            m_ServiceInfoSender->startSending();
        }
    });
}

void SceneManager::stopSrtAnnouncement()
{
    m_bSrtAnnouncing = false;
    onMainThread([this] {
        if (m_ServiceInfoSender && !m_bSrtAnnouncing) {
            m_ServiceInfoSender->stopSending();
        }
    });
}

void SceneManager::changeToSrtSource(QString childId)
{
    if (!m_pGraph) {
        qCInfo(lcScene) << "!m_pGraph";
        return;
    }
    // A listener still waiting for a phone holds the port: it is closed first. A listener
    // whose phone is showing belongs to its child and stays.
    QMap<QString, int> waiting;
    {
        std::lock_guard<std::mutex> maps(m_lockMaps);
        for (auto it = m_mapSrtSourceId.cbegin(); it != m_mapSrtSourceId.cend(); ++it) {
            if (!m_mapDeviceId.values().contains(it.value())) {
                waiting.insert(it.key(), it.value());
            }
        }
    }
    for (auto it = waiting.cbegin(); it != waiting.cend(); ++it) {
        qCInfo(lcScene) << "a waiting listener is closed first:" << it.key() << it.value();
        closeSrtListener(it.value());
        std::lock_guard<std::mutex> maps(m_lockMaps);
        m_mapSrtSourceId.remove(it.key());
    }
    changeThread();
    Medora::VexaGstAudioOutputParam audio;
    audio.outputDevice = QStringLiteral("default");
    audio.monitor = false;
    audio.volume = 0.0;
    audio.mute = true;
    audio.audioDelay = 0;
    audio.calculateLevels = 0;
    audio.levelInterval = 100;
    // Made and attached before this returns, so that a cancel right after it finds the
    // listener in the mixer and really closes it.
    int srtId = -1;
    {
        std::lock_guard<std::mutex> graphLock(m_lockGraph);
        srtId = m_pGraph ? m_pGraph->createServerSourceSync(SERVER_SOURCE_SRT, kPhoneCastPort, audio, 120, true) : -1;
    }
    if (srtId == -1) {
        qCWarning(lcScene) << "-1 == nSrtId";
        return;
    }
    {
        std::lock_guard<std::mutex> maps(m_lockMaps);
        m_mapSrtSourceId.insert(childId, srtId);
    }
    onSourceCreated(SOURCE_OK, srtId);
    startSrtAnnouncement();
    qCInfo(lcScene) << "nSrtId = " << srtId;
}

bool SceneManager::closeSrtListener(int sourceId)
{
    if (!m_pGraph) {
        return false;
    }
    {
        std::lock_guard<std::mutex> maps(m_lockMaps);
        m_listRemovingSourceId.append(sourceId);
    }
    if (m_pGraph->removeSourceFromGraphSync(sourceId)) {
        onSourceRemoved(REMOVE_SOURCE_OK, sourceId);
        removeSourceHandler(sourceId);
        return true;
    }
    qCWarning(lcScene) << "removeSourceFromGraphSync fail!";
    if (!m_pGraph->getSourceFromGraph(sourceId)) {
        // Never attached (or already out of the mixer): deleted here, so the port is freed (by
        // the engine when the detach ends, if that is still under way).
        {
            std::lock_guard<std::mutex> maps(m_lockMaps);
            m_listRemovingSourceId.removeAll(sourceId);
        }
        const QString childId = deviceOfSource(sourceId);
        if (!childId.isEmpty()) {
            deleteSource(childId, true);
        } else {
            deleteSource(sourceId);
        }
        return true;
    }
    return false;
}

void SceneManager::cancelChangeToSrtSource(QString childId)
{
    int srtId = -1;
    {
        std::lock_guard<std::mutex> maps(m_lockMaps);
        srtId = m_mapSrtSourceId.value(childId, -1);
    }
    if (srtId != -1 && m_pGraph) {
        closeSrtListener(srtId);
        std::lock_guard<std::mutex> maps(m_lockMaps);
        m_mapSrtSourceId.remove(childId);
    }
    stopSrtAnnouncement();
}

void SceneManager::onMediaSourceReady(int sourceId)
{
    qCInfo(lcScene) << "sourceId = " << sourceId;
    stopSrtAnnouncement();
    if (!m_pGraph) {
        qCWarning(lcScene) << "!m_pGraph";
        return;
    }
    QString pendingChild;
    {
        std::lock_guard<std::mutex> maps(m_lockMaps);
        pendingChild = m_mapSrtSourceId.key(sourceId);
        if (pendingChild.isEmpty() || m_mapDeviceId.values().contains(sourceId)) {
            // Not a waiting listener of ours (a showing cast's stream came back): nothing to turn.
            qCInfo(lcScene) << "not a waiting phone cast listener";
            return;
        }
    }
    // The watcher must not rebuild the child while its source changes hands.
    std::lock_guard<std::recursive_timed_mutex> rebuild(m_lockRebuildSceneChild);
    SCENE_CHILD_INFO child;
    const int childIndex = m_nCurrentChildIndex;
    if (!getCurrentChildInfo(child)) {
        // No child to show the phone in: the listener is closed rather than left in the mixer
        // untracked.
        qCWarning(lcScene) << "no selected child for the phone cast: the listener is closed";
        cancelChangeToSrtSource(pendingChild);
        return;
    }
    if (child.strChildId.contains(kSrtChildPrefix) && child.nState == 1) {
        qCInfo(lcScene) << "the selected child already shows a phone";
        return;
    }
    const QString oldId = child.strChildId;
    int attached = -1;
    {
        std::lock_guard<std::mutex> maps(m_lockMaps);
        attached = m_mapSourceId.value(oldId, -1);
    }
    if (attached >= 0) {
        waitForLockGraphControlFinished();
        if (!detachListedSource(attached)) {
            // The old picture is still in the mixer: the child is not handed over.
            return;
        }
    }
    const int sceneIndex = m_nCurrentSceneIndex;
    DeviceSettingController::deleteChildProfile(GlobalSettingController::singleton()->getCurrentProfile(), sceneIndex,
                                                oldId);
    const QString newId = kSrtChildPrefix + QLatin1Char('_') + QString::number(m_nSrtSourceCount++);
    child.strChildId = newId;
    child.nSceneChildType = 1;
    child.nState = 1;
    {
        std::lock_guard<std::mutex> scenes(m_lockSceneInfo);
        if (sceneIndex >= 0 && sceneIndex < m_SceneInfo.size() && childIndex >= 0
            && childIndex < m_SceneInfo[sceneIndex].childList.size()
            && m_SceneInfo[sceneIndex].childList[childIndex].strChildId == oldId) {
            SCENE_CHILD_INFO& stored = m_SceneInfo[sceneIndex].childList[childIndex];
            stored.strChildId = newId;
            stored.nSceneChildType = 1;
            stored.nState = 1;
        }
    }
    {
        std::lock_guard<std::mutex> maps(m_lockMaps);
        m_mapDeviceId.insert(newId, sourceId);
        m_mapSourceId.insert(newId, sourceId);
        // The cast is kept under the child's new id, so that the phone's leaving finds it.
        m_mapSrtSourceId.remove(pendingChild);
        m_mapSrtSourceId.insert(newId, sourceId);
    }
    VexaGstSourceInfo info;
    if (m_pGraph && m_pGraph->getSourceInfo(sourceId, info) && info.getSize().height() > 0
        && m_BaseGraphResolution.height() > 0) {
        const QSize size = info.getSize();
        const float k = (float(size.width()) / float(size.height()))
                        / (float(m_BaseGraphResolution.width()) / float(m_BaseGraphResolution.height()));
        const float width = child.fHeight * k;
        child.fPosX = float(double(child.fPosX) + double(width - child.fWidth) * -0.5);
        child.fWidth = width;
    }
    updateSceneChildInfo(child, true);
    emit srtSourceAdd();
    setCurrentChildIndex(childIndex);
}
