// The video effects of a camera child: beauty filter, 2D face effect and background removal.
// Each operation records the choice (settings and records of every scene holding the child)
// and applies it to the child's engine source when there is one.
#include "SceneManager.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLoggingCategory>

#include <algorithm>

#include "DeviceSettingController.h"
#include "GlobalSettingController.h"
#include "Tool.h"
#include "VexaGstBgRemovalParam.h"
#include "VexaGstPipGraph.h"

// Turns a camera child's effect choice into stored state first and engine calls second. The
// changing operations pass two callbacks, one for the scene record and one for the settings store,
// to recordChildEffect, which relies on recordChildChange to run them over the stores and every
// matching record under m_lockSceneInfo. They stop with false when the current scene does not hold
// the child. Only after that lock is released do they look up the child's source and call the
// graph, so a choice stays recorded even if the engine refuses it. Ids of created face effects are
// also kept per child in m_mapDeviceFace2dList, guarded by m_lockMaps.
Q_DECLARE_LOGGING_CATEGORY(lcScene)

void SceneManager::forEachRecordOf(const QString& childId,
                                   const std::function<void(int scene, SCENE_CHILD_INFO&)>& visit)
{
    // Takes no lock itself, so the caller must hold m_lockSceneInfo for the whole walk. The
    // visitor gets a reference and edits the stored record in place. The walk does not stop at the
    // first match, so a child present in several scenes is visited in each.
    for (int scene = 0; scene < m_SceneInfo.size(); ++scene) {
        for (SCENE_CHILD_INFO& child : m_SceneInfo[scene].childList) {
            if (child.strChildId == childId) {
                visit(scene, child);
            }
        }
    }
}

// Runs setters on the current settings store, then fields and setters once for each scene record
// of the child. The callbacks for those records run with m_lockSceneInfo held, so they must not
// lock that mutex again. The returned inCurrent tells whether the current scene holds the child;
// records in other scenes are updated even when it does not.
SceneManager::RecordedChange SceneManager::recordChildChange(
    const QString& childId, const std::function<void(SCENE_CHILD_INFO&, bool current)>& fields,
    const std::function<void(DeviceSettingController*, bool current)>& setters)
{
    RecordedChange change;
    change.store = getDeviceSetting(childId, QString(), -1);
    // Written before any check, so the current settings keep the choice even when the scene index
    // is invalid or the child is not found.
    setters(change.store, true);
    // The wait comes before m_lockSceneInfo is taken, so other users of the scene list are not
    // blocked during it.
    waitForLockGraphControlFinished();
    change.profile = GlobalSettingController::singleton()->getCurrentProfile();
    std::lock_guard<std::mutex> scenes(m_lockSceneInfo);
    change.scene = m_nCurrentSceneIndex;
    if (change.scene < 0 || change.scene >= m_SceneInfo.size()) {
        qCWarning(lcScene) << "m_nCurrentSceneIndex wrong!";
        return change;
    }
    forEachRecordOf(childId, [&](int scene, SCENE_CHILD_INFO& child) {
        const bool current = scene == change.scene;
        fields(child, current);
        // Each scene has its own settings under the profile, so the store is fetched per scene,
        // unlike the one written at the start.
        setters(getDeviceSetting(childId, change.profile, scene), current);
        if (current) {
            change.inCurrent = true;
            // A copy taken after fields ran: it shows the new values, while members that fields
            // left alone still hold their earlier ones.
            change.record = child;
        }
    });
    if (!change.inCurrent) {
        qCWarning(lcScene) << "!bFind";
    }
    return change;
}

// Simpler form of recordChildChange for choices that are the same in every scene: the current flag
// is dropped. The found output is optional and is written only when the function returns true.
bool SceneManager::recordChildEffect(const QString& childId, const std::function<void(SCENE_CHILD_INFO&)>& fields,
                                     const std::function<void(DeviceSettingController*)>& setters,
                                     SCENE_CHILD_INFO* found)
{
    const RecordedChange change = recordChildChange(
        childId, [&](SCENE_CHILD_INFO& child, bool) { fields(child); },
        [&](DeviceSettingController* store, bool) { setters(store); });
    if (change.inCurrent && found) {
        *found = change.record;
    }
    return change.inCurrent;
}

bool SceneManager::updateSceneChildFaceEffect(QString childId, bool bEnable, int nSmoothLevel, int nWhiteLevel)
{
    const bool found = recordChildEffect(
        childId,
        [&](SCENE_CHILD_INFO& child) {
            child.bBeautyFaceOn = bEnable;
            child.nBeautyFaceSmooth = nSmoothLevel;
            child.nBeautyFaceWhite = nWhiteLevel;
        },
        [&](DeviceSettingController* store) {
            store->setFaceBeautyOnOff(bEnable);
            store->setFaceBeautyWhite(nWhiteLevel);
            store->setFaceBeautySmooth(nSmoothLevel);
        },
        nullptr);
    if (!found) {
        return false;
    }
    // A negative source means the child has no engine source now; the recorded choice is then the
    // whole result and still counts as success.
    const int source = sourceOfChild(childId);
    VexaGstPipGraph* graph = m_pGraph;
    if (source >= 0 && graph) {
        VexaGstBeautyFaceParam param(nSmoothLevel, nWhiteLevel);
        if (!graph->enableBeautyFace(source, bEnable, &param)) {
            qCWarning(lcScene) << "enableBeautyFace fail!";
        }
    }
    // An engine failure above is only logged: true means the choice was recorded for the current
    // scene.
    return true;
}

bool SceneManager::enableFace2D(QString childId, bool bEnable)
{
    if (!recordChildEffect(
            childId, [&](SCENE_CHILD_INFO& child) { child.bIsFace2dOn = bEnable; },
            [&](DeviceSettingController* store) { store->setFace2dOn(bEnable); }, nullptr)) {
        return false;
    }
    // Unlike the beauty filter, this needs a live source: without one the call returns false,
    // although the choice is already recorded.
    int source = -1;
    VexaGstPipGraph* graph = graphWithSource(childId, source);
    if (!graph) {
        return false;
    }
    bool current = false;
    if (!graph->getFaceEffectStatus(source, current)) {
        qCWarning(lcScene) << "getFaceEffectStatus fail!";
        return false;
    }
    // The face stage here reads dlib's landmark model, not the AI model archive.
    if (Tool::singleton()->faceLandmarkModelPath().isEmpty()) {
        qCWarning(lcScene) << "enableFace2D: no face landmark model" << Tool::kFaceLandmarkModelFile;
        return false;
    }
    // The engine is touched only when its state differs from the request, so repeating the same
    // request does not switch the effect again.
    if (current != bEnable) {
        const bool ok = graph->enableFaceEffect(source, bEnable);
        qInfo() << "enableFace2D" << (ok ? "Ok" : "Fail") << (bEnable ? "true" : "false");
        if (!ok) {
            qCWarning(lcScene) << "enableFaceEffect fail!";
        }
        if (!graph->setFaceDetectionInterval(source, 0)) {
            qCWarning(lcScene) << "setFaceDetectionInterval fail!";
        }
    }
    if (!graph->getFaceEffectStatus(source, current)) {
        qCWarning(lcScene) << "getFaceEffectStatus fail!";
        return false;
    }
    return true;
}

// Returns true in every case. Without a source or graph bEnable keeps the value the caller put in
// it, so it must be initialised before the call.
bool SceneManager::getEnableFace2DStatus(QString childId, bool& bEnable)
{
    waitForLockGraphControlFinished();
    const int source = sourceOfChild(childId);
    VexaGstPipGraph* graph = m_pGraph;
    if (source >= 0 && graph && !graph->getFaceEffectStatus(source, bEnable)) {
        qCWarning(lcScene) << "getFaceEffectStatus fail!";
    }
    return true;
}

// Replaces the child's 2D effect: records the path, takes the earlier effects out of the engine,
// then creates and adds the new one. It returns false if the child has no entry in
// m_mapDeviceFace2dList, as the entry is not created here.
bool SceneManager::updateSceneChildFace2d(QString childId, QString filePath)
{
    SCENE_CHILD_INFO record;
    if (!recordChildEffect(
            childId, [&](SCENE_CHILD_INFO& child) { child.strLastFace2dFilePath = filePath; },
            [&](DeviceSettingController* store) { store->setFace2dFilePath(filePath); }, &record)) {
        return false;
    }
    int source = -1;
    VexaGstPipGraph* graph = graphWithSource(childId, source);
    if (!graph) {
        return false;
    }
    QList<int> previous;
    {
        // The list is copied and emptied under the lock, and the engine calls then work on the
        // copy with the lock released.
        std::lock_guard<std::mutex> maps(m_lockMaps);
        if (!m_mapDeviceFace2dList.contains(childId)) {
            qCWarning(lcScene) << "not found in m_mapDeviceFace2dList.";
            return false;
        }
        previous = m_mapDeviceFace2dList.value(childId);
        m_mapDeviceFace2dList[childId].clear();
    }
    // The effect in use and every one made before it leave the engine (each id once).
    if (record.nFace2dIndex >= 0 && !previous.contains(record.nFace2dIndex)) {
        previous.prepend(record.nFace2dIndex);
    }
    // Each id is removed from the source before it is deleted, and a failure is logged without
    // stopping the rest.
    for (int id : previous) {
        if (!graph->removeFaceEffect(source, id)) {
            qCWarning(lcScene) << "removeFaceEffect fail!" << id;
        }
        if (!graph->deleteFaceEffect(source, id)) {
            qCWarning(lcScene) << "deleteFace2D fail!" << id;
        }
    }
    const int id = graph->createFaceEffect(source, filePath);
    qInfo() << "nId = " << id << "=====" << filePath;
    // Stores the index in the current scene's record and settings only. It locks m_lockSceneInfo
    // itself, so it must be called without that lock held.
    auto setIndex = [&](int index) {
        std::lock_guard<std::mutex> scenes(m_lockSceneInfo);
        const int current = m_nCurrentSceneIndex;
        if (current >= 0 && current < m_SceneInfo.size()) {
            for (SCENE_CHILD_INFO& child : m_SceneInfo[current].childList) {
                if (child.strChildId == childId) {
                    child.nFace2dIndex = index;
                }
            }
        }
        // The current scene's settings, where the file path went and the loader reads it.
        getDeviceSetting(childId, QString(), -1)->setFace2dIndex(index);
    };
    if (id < 0) {
        // The record keeps the old id: the next change only tries to remove it again.
        qCWarning(lcScene) << "createFaceEffect fail!";
        return false;
    }
    if (!graph->addFaceEffect(source, id)) {
        // Not left in the engine outside the list: deleted, and the failure reported.
        qInfo() << "addFaceEffect nId = " << id << " Fail" << "=====" << filePath;
        qCWarning(lcScene) << "addFaceEffect fail!";
        graph->deleteFaceEffect(source, id);
        // The former effects are already gone, so -1 replaces their stale id in the record and
        // settings.
        setIndex(-1);
        return false;
    }
    qInfo() << "addFaceEffect nId = " << id << " OK" << "=====" << filePath;
    // setIndex releases m_lockSceneInfo before m_lockMaps is taken, so the two locks are not held
    // together here.
    setIndex(id);
    std::lock_guard<std::mutex> maps(m_lockMaps);
    m_mapDeviceFace2dList[childId].append(id);
    return true;
}

int SceneManager::backgroundBlurLevel(float fraction)
{
    int minimum = 0, maximum = 100, defaultLevel = 0, step = 1;
    Medora::VexaGstBgRemovalBlurEffect::getLevelSetting(minimum, maximum, defaultLevel, step);
    // Linear mapping cut to a whole number: with a range of 0 to 100, 0.256 gives 25. The fraction
    // is not clamped, so it has to lie between 0 and 1 for the level to stay in range.
    return int(minimum + (maximum - minimum) * double(fraction));
}

bool SceneManager::updateSceneChildRtxBackgroundRemove(QString childId, bool bEnable, bool bIsEnableRtxAutoLevel,
                                                       float fLevel, int nRtxType, float fBlur, QColor color,
                                                       QString strImage)
{
    // Support is probed on the first enable while still unknown; switching off never triggers the
    // probe.
    if (bEnable && !m_bIsRtxSupportKnown) {
        checkSupportRtxBackgroundRemove(false);
    }
    // On a machine without support the stored switch stays off, while level, type, colour and
    // image are stored as given.
    const bool recorded = bEnable && m_bIsSupportRtxBackgroundRemove;
    if (!recordChildEffect(
            childId,
            [&](SCENE_CHILD_INFO& child) {
                child.bIsEnableRtxBackgroundRemove = recorded;
                child.bIsEnableRtxAutoLevel = bIsEnableRtxAutoLevel;
                child.oRtxBackgroundRemoveColor = color;
                child.fRtxBackgroundRemoveLevel = fLevel;
                child.nRtxType = nRtxType;
                child.fRtxBackgroundRemoveBlur = fBlur;
                child.strRtxBackgroundRemoveImage = strImage;
            },
            [&](DeviceSettingController* store) {
                store->setIsEnableRtxBackgroundRemove(recorded);
                store->setIsEnableRtxAutoLevel(bIsEnableRtxAutoLevel);
                store->setRtxBackgroundRemoveLevel(fLevel);
                store->setRtxType(nRtxType);
                store->setRtxBackgroundRemoveBlur(fBlur);
                store->setRtxBackgroundRemoveColor(color);
                store->setRtxBackgroundRemoveImage(strImage);
            },
            nullptr)) {
        return false;
    }
    const int source = sourceOfChild(childId);
    VexaGstPipGraph* graph = m_pGraph;
    if (source < 0 || !graph) {
        return true;
    }
    Medora::VexaGstBackground background;
    background.customColor = QColor();
    background.imagePath = QString();
    if (!bEnable) {
        const bool off = graph->disableRemoveBackground(source);
        if (!off) {
            qCWarning(lcScene) << "disableRemoveBackground fail!";
        }
        // Switching off also resets the background to the default, with no custom colour or image
        // left from the earlier choice.
        background.color = Medora::VexaGstBackground::COLOR_DEFAULT;
        graph->setVideoSourceBackground(source, background);
        // A removal the engine could not take out is reported (the choice stays recorded).
        return off;
    }
    Medora::VexaGstBgRemovalRtxParam param;
    // Auto level is passed as -1; otherwise the level loses its fraction, so 12.7 becomes 12.
    param.setAlphaThreshold(bIsEnableRtxAutoLevel ? -1 : int(fLevel));
    // The model folder has to be set on the source before removal is enabled; if that fails,
    // nothing is switched on.
    if (!graph->setRtxBackgroundRemovalModelFolder(source, backgroundRemovalModelFolder())) {
        qCWarning(lcScene) << "setRtxBackgroundRemovalModelFolder fail!";
        return false;
    }
    // Type 0 gives 6 only if the image is an existing file, and type 2 gives 5. Everything else
    // keeps 4, including type 0 whose image file has since been deleted.
    int choice = 4;
    if (nRtxType == 0 && !strImage.isEmpty() && QFileInfo(strImage).isFile()) {
        choice = 6;
    } else if (nRtxType == 2) {
        choice = 5;
    }
    // Type 3 blurs the real background; the other types make it transparent, so the background set
    // further down can show.
    if (nRtxType == 3) {
        Medora::VexaGstBgRemovalBlurEffect blur;
        blur.setLevel(backgroundBlurLevel(fBlur));
        param.setEffect(&blur);
    } else {
        Medora::VexaGstBgRemovalTransparencyEffect transparency;
        param.setEffect(&transparency);
    }
    bool applied = true;
    if (!graph->enableRemoveBackground(source, &param)) {
        qCWarning(lcScene) << "enableRemoveBackground fail!";
        applied = false;
    }
    background.color = Medora::VexaGstBackground::COLOR(choice);
    background.customColor = color;
    background.imagePath = strImage;
    // Set even when enabling failed, so the source already carries the chosen background.
    graph->setVideoSourceBackground(source, background);
    qCWarning(lcScene) << "background.mImagePath = " << strImage;
    // A removal the engine refused is reported (the choice stays recorded).
    return applied;
}
