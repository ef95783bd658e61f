// EPTZ of the scene's camera children: the presets and their transformation, the manual
// moves, the crop animation, the two automatic modes (auto framing on body detection, speaker
// tracking on face detection) and the preset pictures. The arithmetic is EptzFraming.h's.
//
// The animation objects live on the main thread, whose event loop drives them; they are
// started and stopped there, and each step applies its value to the engine from there.
#include "SceneManager.h"

#include <QCoreApplication>
#include <QDir>
#include <QEasingCurve>
#include <QFile>
#include <QLoggingCategory>
#include <QStandardPaths>

#include "DeviceSettingController.h"
#include "EptzFraming.h"
#include "GlobalSettingController.h"
#include "Tool.h"
#include "VexaGstGraphTypes.h"
#include "VexaGstPipGraph.h"

// Turns a child id into an engine source and a stored preset into the rectangle the engine shows.
// A manual change first writes the preset to the settings and then calls updateEptz, which reads
// it back, switches the detectors for the mode and sets or animates the rectangle, so the write
// has to come first. In the automatic modes detector results arrive by source id, are mapped back
// to a child and reach onEptzAutoResizeReplace, which starts an animation once four successive
// samples agree. The ChildAnimation of a scene and child is shared by these paths: its lock guards
// the miss count, the samples, the body list and the ids that the animation steps read.
Q_DECLARE_LOGGING_CATEGORY(lcScene)

using Medora::VexaGstTransformationParam;

namespace {

// Gives failures one searchable form: operation "updateEptz", call "getSourceInfo" and id "cam1"
// are logged as: updateEptz [fail][getSourceInfo] => cam1.
void failMessage(const char* operation, const char* call, const QString& id)
{
    qInfo().noquote() << operation << QStringLiteral("[fail][%1] => ").arg(QLatin1String(call)) + id;
}

// Runs the step in place when the caller is already on the main thread, and otherwise queues it to
// the thread of `context`, which therefore has to live on the main thread. In the queued case the
// function returns before the step has run, so callers must not rely on its effects, and the step
// must capture its data by value.
void onMainThreadNow(QObject* context, std::function<void()> step)
{
    QCoreApplication* app = QCoreApplication::instance();
    // Without an application object there is no main event loop to deliver a queued call, so the
    // step runs directly in that case too.
    if (!app || app->thread() == QThread::currentThread()) {
        step();
        return;
    }
    QMetaObject::invokeMethod(context, std::move(step), Qt::QueuedConnection);
}

} // namespace

// Answers -1 for an unmapped child, and callers treat a negative value as "no source". The lock
// covers just the lookup, so the result is a snapshot of the map at that moment.
int SceneManager::sourceOfChild(const QString& childId) const
{
    std::lock_guard<std::mutex> maps(m_lockMaps);
    return m_mapDeviceId.value(childId, -1);
}

// Same lookup as sourceOfChild, but logs a miss. It suits operations that expect the child to be
// mapped; the detector switches and animation steps use the silent variant because a missing
// source is an ordinary case there.
int SceneManager::mappedSource(const QString& childId) const
{
    const int source = sourceOfChild(childId);
    if (source < 0) {
        qCWarning(lcScene) << "not found in mapDevice.";
    }
    return source;
}

// Fetches graph and source together. `source` is written even when null is returned, so a caller
// has to test the pointer and not the number. The member is read once into a local, which keeps
// the null check and the returned pointer the same.
VexaGstPipGraph* SceneManager::graphWithSource(const QString& childId, int& source) const
{
    source = sourceOfChild(childId);
    VexaGstPipGraph* graph = m_pGraph;
    if (source < 0 || !graph) {
        qCWarning(lcScene) << "not found in mapDevice.";
        return nullptr;
    }
    return graph;
}

// Without a graph the result is false and nothing is sent. The animation steps come through here
// and drop the result, since the next step brings a new rectangle anyway.
bool SceneManager::eptzApplyTransformation(int sourceId, const VexaGstTransformationParam& t)
{
    VexaGstPipGraph* graph = m_pGraph;
    return graph && graph->setVideoSourceTransformationParam(sourceId, t);
}

// ---- Preset slots ----------------------------------------------------------------------

bool SceneManager::eptzPresetSlot(const char* operation, const QString& childId, bool bEptzOn, int nSceneIndex,
                                  int nSelectedIndex, int& slot, QSize& size)
{
    // Resolves the slot for both the preset getter and the setter, so equal arguments address the
    // same preset in both. Without a graph, a mapped source or a known picture size it fails and
    // leaves `slot` and `size` as they were; for a slot out of range both are already filled in
    // when false is returned.
    VexaGstPipGraph* graph = m_pGraph;
    const int source = sourceOfChild(childId);
    if (!graph || source < 0) {
        return false;
    }
    VexaGstSourceInfo info;
    // A source that has not delivered its first picture yet has no size: a transformation of
    // no size would blank it.
    if (!graph->getSourceInfo(source, info) || info.getSize().isEmpty()) {
        failMessage(operation, "getSourceInfo", childId);
        return false;
    }
    size = info.getSize();
    // The number is computed before the range check so that the warning can print the rejected
    // slot.
    slot = eptz::slotNumber(bEptzOn, nSceneIndex, nSelectedIndex);
    if (!eptz::slotIsValid(bEptzOn, nSceneIndex, nSelectedIndex)) {
        qCWarning(lcScene).noquote() << QLatin1String(operation) + QLatin1String(": preset slot out of range")
                                     << slot;
        return false;
    }
    return true;
}

// Reads the preset from the current profile and reports the source's present picture size along
// with it. On false none of the outputs has been touched, so the defaults a caller put in them are
// still there.
bool SceneManager::getEptzCurrentProfileEptzInfo(QString strDeviceId, bool bEptzOn, int nSceneIndex,
                                                 int nSelectedIndex, int& x, int& y, int& zoom, int& rotate,
                                                 int& rotateCount, int& mirror, bool& isDefault, int& width,
                                                 int& height)
{
    int slot = 0;
    QSize size;
    if (!eptzPresetSlot("getEptzCurrentProfileEptzInfo", strDeviceId, bEptzOn, nSceneIndex, nSelectedIndex, slot,
                        size)) {
        return false;
    }
    GlobalSettingController* global = GlobalSettingController::singleton();
    global->getEptzDetail(global->getCurrentProfile(), strDeviceId, slot, x, y, zoom, rotate, rotateCount, mirror,
                          isDefault, size.width(), size.height());
    width = size.width();
    height = size.height();
    return true;
}

// Writes the preset to the slot the getter would read for the same switch, scene and index. The
// width and height arguments have no effect: the size stored with the preset is the one the engine
// reports now, so a caller cannot record offsets against an outdated size.
bool SceneManager::setEptzCurrentProfileEptzInfo(QString strDeviceId, bool bEptzOn, int nSceneIndex,
                                                 int nSelectedIndex, int x, int y, int zoom, int rotate,
                                                 int rotateCount, int mirror, bool isDefault, int width, int height)
{
    Q_UNUSED(width);
    Q_UNUSED(height);
    int slot = 0;
    QSize size;
    if (!eptzPresetSlot("setEptzCurrentProfileEptzInfo", strDeviceId, bEptzOn, nSceneIndex, nSelectedIndex, slot,
                        size)) {
        return false;
    }
    GlobalSettingController* global = GlobalSettingController::singleton();
    global->setEptzDetail(global->getCurrentProfile(), strDeviceId, slot, x, y, zoom, rotate, rotateCount, mirror,
                          isDefault, size.width(), size.height());
    return true;
}

// Both offsets are in-out parameters and are corrected in place for a picture of the given size.
void SceneManager::fixedSizeAccordingLimit(int width, int height, int& x, int& y)
{
    eptz::limitOffsets(width, height, x, y);
}

// ---- Applying a state --------------------------------------------------------------------

bool SceneManager::updateEptz(QString childId, int nKeystoneBeforeDoneZoom, int nEptzOrginalZoom, bool bEptzOn,
                              int nEptzMode, int nSelectedIndex, bool bAnimate)
{
    // Every scene keeps the switch and the mode; the preset and the zoom sizes are the current
    // scene's (and the current store's).
    const RecordedChange change = recordChildChange(
        childId,
        [&](SCENE_CHILD_INFO& child, bool current) {
            child.bEptzOn = bEptzOn;
            child.nEptzMode = nEptzMode;
            if (!current) {
                return;
            }
            // The record's preset index follows the call in manual mode (0) and stays as it is in
            // the other modes, so the preset last chosen by hand remains in the record while
            // framing or tracking runs.
            if (nEptzMode == 0) {
                child.nEptzSelectedIndex = nSelectedIndex;
            }
            child.nEptzOrginalZoomSize = nEptzOrginalZoom;
            // This zoom belongs to a manual correction that is still open. In automatic mode, or
            // once the manual correction is finished, the record keeps the value it had before.
            if (!child.bKeystoneCorrectionModeV2 && !child.bKeystoneCorrectionIsDoneV2) {
                child.nKeystoneCorrectionV2BeforeDoneZoomSize = nKeystoneBeforeDoneZoom;
            }
        },
        [&](DeviceSettingController* settings, bool current) {
            settings->setEptzOnOff(bEptzOn);
            settings->setEptzMode(nEptzMode);
            if (current) {
                settings->setEptzSelectedIndex(nSelectedIndex);
                settings->setEptzOrginalZoomSize(nEptzOrginalZoom);
                settings->setKeystoneCorrectionV2_BeforeDone_ZoomSize(nKeystoneBeforeDoneZoom);
            }
        });
    // The child is not in the current scene: the switch and the mode have been recorded where it
    // does occur, but there is no picture to change now.
    if (!change.inCurrent) {
        return false;
    }
    const int current = change.scene;
    const SCENE_CHILD_INFO& kept = change.record;
    const int source = mappedSource(childId);
    if (source < 0) {
        return false;
    }
    // The starting values describe an unmoved picture at zoom 100. They are replaced by the stored
    // preset below, and W and H by the source's picture size, which the automatic modes need as
    // well.
    int x = 0, y = 0, zoom = 100, rotate = 0, rotateCount = 0, mirror = 0, W = 0, H = 0;
    bool isDefault = true;
    if (!getEptzCurrentProfileEptzInfo(childId, bEptzOn, current, nSelectedIndex, x, y, zoom, rotate, rotateCount,
                                       mirror, isDefault, W, H)) {
        failMessage("updateEptz", "getEptzCurrentProfileEptzInfo", childId);
        qCWarning(lcScene) << "!getEptzCurrentProfileEptzInfo";
        return false;
    }
    VexaGstPipGraph* graph = m_pGraph;
    if (!graph) {
        qCWarning(lcScene) << "!m_pGraph";
        return false;
    }
    // The rectangle shown at this moment, taken before anything is changed, because the animated
    // branch uses it as its starting point.
    VexaGstTransformationParam now;
    if (!graph->getVideoSourceTransformationParam(source, now)) {
        qCWarning(lcScene) << "!getVideoSourceTransformationParam";
        failMessage("updateEptz", "getVideoSourceTransformationParam", childId);
        return false;
    }

    // The automatic modes move on from the rectangle in force, so one with no width or height is
    // first replaced by the whole picture, for example {0, 0, 1920, 1080} for a 1920x1080 source.
    // A rectangle that already has a size is left alone, which avoids a jump when the mode is
    // switched on.
    auto initialiseWhenEmpty = [&]() {
        VexaGstTransformationParam t;
        if (!graph->getVideoSourceTransformationParam(source, t)) {
            failMessage("updateEptz", "getVideoSourceTransformationParam", childId);
            if (nEptzMode == 2) {
                qCWarning(lcScene) << "!getVideoSourceTransformationParam";
            }
            return false;
        }
        if (t.width == 0 || t.height == 0) {
            if (!graph->setVideoSourceTransformationParam(source, VexaGstTransformationParam{0, 0, W, H})) {
                qCWarning(lcScene) << "!setVideoSourceTransformationParam";
                failMessage("updateEptz", "setVideoSourceTransformationParam", childId);
                return false;
            }
        }
        return true;
    };

    if (bEptzOn) {
        if (nEptzMode == 1) {
            // Auto framing works on body boxes alone. Switching face detection off here also
            // clears the miss count and the samples, so framing starts from fresh counts.
            turnOnOffBodyDetection(childId, true);
            turnOnOffFaceDetection(childId, false);
            return initialiseWhenEmpty();
        }
        if (nEptzMode == 2) {
            if (!Tool::singleton()->checkAiModelExist()) {
                return true; // the face model is missing: detectors and picture stay
            }
            // Speaker tracking needs both detectors: the face results tell who is speaking, and
            // the body results supply the box that gets framed.
            turnOnOffBodyDetection(childId, true);
            turnOnOffFaceDetection(childId, true);
            return initialiseWhenEmpty();
        }
        // A mode other than 0, 1 and 2 has been recorded above but changes neither the detectors
        // nor the picture.
        if (nEptzMode != 0) {
            return true;
        }
        turnOnOffBodyDetection(childId, false);
        turnOnOffFaceDetection(childId, false);
        VexaGstTransformationParam t = eptz::presetTransformation(x, y, zoom, W, H);
        // The animated branch neither snaps nor writes the offsets back; it hands the plain preset
        // rectangle to the animation as its target. It also leaves the slider flag raised, which
        // setEptzSliderZoom lowers when it returns.
        if (bAnimate) {
            startEptzRunAnimation(childId, false, now, t);
            sendGaZoomSize(zoom);
            return true;
        }
        // Reading and clearing happen in one atomic step, so a raised flag suppresses the snapping
        // for a single application and the following one snaps again.
        if (m_bEptzSliderZoom.exchange(false)) {
            // A slider zoom is never snapped.
        } else {
            eptz::snapEdges(t, x, y, zoom, W, H, m_dEptzSnapRatio);
        }
        // The rectangle was built from the offsets before this limit, so the limit affects what is
        // stored. The write-back uses the same switch, scene and index as the read above and
        // therefore reaches the same slot.
        eptz::limitOffsets(W, H, x, y);
        setEptzCurrentProfileEptzInfo(childId, true, current, nSelectedIndex, x, y, zoom, rotate, rotateCount, mirror,
                                      isDefault, W, H);
        if (!graph->setVideoSourceTransformationParam(source, t)) {
            qCWarning(lcScene) << "!setVideoSourceTransformationParam";
            failMessage("updateEptz", "setVideoSourceTransformationParam", childId);
            return false;
        }
        sendGaZoomSize(zoom);
        return true;
    }

    // EPTZ off.
    turnOnOffBodyDetection(childId, false);
    turnOnOffFaceDetection(childId, false);
    // With EPTZ off the zoom comes from the argument, while the offsets still come from the preset
    // slot read above.
    const int z = nEptzOrginalZoom;
    if (kept.bKeystoneCorrectionEnableV2) {
        // Which flag tells that a correction is in force depends on the mode: "detected" for the
        // automatic one, "done" for the manual one. The corrected picture is then shown whole at
        // 100, because its zoom is already part of the correction's output rectangle and would
        // otherwise count twice.
        const bool keystoneApplied =
            kept.bKeystoneCorrectionModeV2 ? kept.bKeystoneCorrectionIsDetectedV2 : kept.bKeystoneCorrectionIsDoneV2;
        if (keystoneApplied) {
            graph->setVideoSourceTransformationParam(source, VexaGstTransformationParam{0, 0, W, H});
            sendGaZoomSize(100);
            return true;
        }
        VexaGstTransformationParam t;
        // Correction is enabled but not yet in force: a centred rectangle of z percent. For
        // 1920x1080 and z = 80 this gives x = 20 * 1920 * 0.5 / 100 = 192, y = 108, width 1536 and
        // height 864. A z above 100 makes x and y negative, so the rectangle reaches past the
        // picture equally on both sides.
        t.x = int(double((100 - z) * W) * 0.5 / 100.0);
        t.y = int(double((100 - z) * H) * 0.5 / 100.0);
        t.width = int(double(W * z) / 100.0);
        t.height = int(double(H * z) / 100.0);
        qInfo() << "updateEptz" << t.x << t.y << t.width << t.height;
        graph->setVideoSourceTransformationParam(source, t);
        sendGaZoomSize(z);
        return true;
    }
    VexaGstTransformationParam t = eptz::presetTransformation(x, y, z, W, H);
    if (!m_bEptzSliderZoom.exchange(false)) {
        eptz::snapEdges(t, x, y, z, W, H, m_dEptzSnapRatio);
    }
    eptz::limitOffsets(W, H, x, y);
    // The preset gets its own `zoom` back and not `z`; otherwise a zoom made with EPTZ off would
    // overwrite the zoom of the preset.
    setEptzCurrentProfileEptzInfo(childId, false, current, nSelectedIndex, x, y, zoom, rotate, rotateCount, mirror,
                                  isDefault, W, H);
    graph->setVideoSourceTransformationParam(source, t);
    sendGaZoomSize(z);
    return true;
}

// Moves the preset by a drag. The new offsets are stored first because updateEptz reads the preset
// from the settings and would otherwise show the old position. `child` should be a current copy of
// the record, since its switch, mode, index and zoom sizes are recorded again by that call.
bool SceneManager::setEptzCurrentMove(SCENE_CHILD_INFO child, QPointF delta)
{
    const int current = m_nCurrentSceneIndex;
    int x = 0, y = 0, zoom = 100, rotate = 0, rotateCount = 0, mirror = 0, W = 0, H = 0;
    bool isDefault = true;
    if (!getEptzCurrentProfileEptzInfo(child.strChildId, child.bEptzOn, current, child.nEptzSelectedIndex, x, y, zoom,
                                       rotate, rotateCount, mirror, isDefault, W, H)) {
        failMessage("setEptzCurrentMove", "getEptzCurrentProfileEptzInfo", child.strChildId);
        return false;
    }
    // The delta is measured on a 1920x1080 view, so it is scaled to source pixels and then by the
    // zoom, and subtracted. For a source 3840 wide at zoom 50, a delta of 100 gives 2 * (100 * 50
    // / 100) = 100, so x drops by 100. The conversion to int cuts the fraction off.
    x = int(x - (W / 1920.0) * (delta.x() * zoom / 100.0));
    y = int(y - (H / 1080.0) * (delta.y() * zoom / 100.0));
    eptz::limitOffsets(W, H, x, y);
    setEptzCurrentProfileEptzInfo(child.strChildId, child.bEptzOn, current, child.nEptzSelectedIndex, x, y, zoom,
                                  rotate, rotateCount, mirror, isDefault, W, H);
    updateEptz(child.strChildId, child.nKeystoneCorrectionV2BeforeDoneZoomSize, child.nEptzOrginalZoomSize,
               child.bEptzOn, child.nEptzMode, child.nEptzSelectedIndex, false);
    emit updateEptzItem(child.nEptzSelectedIndex);
    return true;
}

// Raises the slider flag for the length of the call, so that updateEptz leaves out the edge
// snapping and the picture follows the slider evenly. With EPTZ on the zoom goes into the preset;
// with EPTZ off it goes into one of the two zoom sizes of the child.
bool SceneManager::setEptzSliderZoom(SCENE_CHILD_INFO child, int nZoom, int type, bool bAnimate)
{
    Q_UNUSED(type);
    // Lowers the flag on each way out. The early return and the updateEptz branches that do not
    // consume the flag would otherwise leave it raised, and a later change unrelated to the slider
    // would go unsnapped.
    struct Lower {
        std::atomic<bool>& flag;
        ~Lower() { flag = false; }
    } lower{m_bEptzSliderZoom};
    m_bEptzSliderZoom = true;
    const int current = m_nCurrentSceneIndex;
    if (child.bEptzOn) {
        int x = 0, y = 0, zoom = 100, rotate = 0, rotateCount = 0, mirror = 0, W = 0, H = 0;
        bool isDefault = true;
        if (!getEptzCurrentProfileEptzInfo(child.strChildId, true, current, child.nEptzSelectedIndex, x, y, zoom,
                                           rotate, rotateCount, mirror, isDefault, W, H)) {
            failMessage("setEptzSliderZoom", "getEptzCurrentProfileEptzInfo", child.strChildId);
            return false;
        }
        eptz::limitOffsets(W, H, x, y);
        // The new zoom is stored together with the limited offsets before updateEptz runs, as that
        // call takes the zoom from the stored preset.
        setEptzCurrentProfileEptzInfo(child.strChildId, true, current, child.nEptzSelectedIndex, x, y, nZoom, rotate,
                                      rotateCount, mirror, isDefault, W, H);
        updateEptz(child.strChildId, child.nKeystoneCorrectionV2BeforeDoneZoomSize, child.nEptzOrginalZoomSize, true,
                   child.nEptzMode, child.nEptzSelectedIndex, bAnimate);
        emit updateEptzItem(child.nEptzSelectedIndex);
        return true;
    }
    const bool keystoneApplied =
        child.bKeystoneCorrectionEnableV2
        && (child.bKeystoneCorrectionModeV2 ? child.bKeystoneCorrectionIsDetectedV2 : child.bKeystoneCorrectionIsDoneV2);
    // With a correction in force updateEptz shows the whole picture at 100, so the slider value is
    // passed as the keystone zoom and the original zoom keeps its value. Without one the slider
    // value becomes the original zoom, which updateEptz then applies.
    if (keystoneApplied) {
        updateEptz(child.strChildId, nZoom, child.nEptzOrginalZoomSize, false, child.nEptzMode,
                   child.nEptzSelectedIndex, false);
    } else {
        updateEptz(child.strChildId, child.nKeystoneCorrectionV2BeforeDoneZoomSize, nZoom, false, child.nEptzMode,
                   child.nEptzSelectedIndex, false);
    }
    return true;
}

// Resets offsets and zoom but writes rotation, rotation count and mirroring back as they were
// read. The original zoom is passed as 100 too, so the restore also shows when EPTZ is off and the
// preset's zoom is not used.
bool SceneManager::setEptzRestore(SCENE_CHILD_INFO child)
{
    const int current = m_nCurrentSceneIndex;
    int x = 0, y = 0, zoom = 100, rotate = 0, rotateCount = 0, mirror = 0, W = 0, H = 0;
    bool isDefault = true;
    if (!getEptzCurrentProfileEptzInfo(child.strChildId, child.bEptzOn, current, child.nEptzSelectedIndex, x, y, zoom,
                                       rotate, rotateCount, mirror, isDefault, W, H)) {
        failMessage("setEptzRestore", "getEptzCurrentProfileEptzInfo", child.strChildId);
        return false;
    }
    setEptzCurrentProfileEptzInfo(child.strChildId, child.bEptzOn, current, child.nEptzSelectedIndex, 0, 0, 100, rotate,
                                  rotateCount, mirror, isDefault, W, H);
    updateEptz(child.strChildId, child.nKeystoneCorrectionV2BeforeDoneZoomSize, 100, child.bEptzOn, child.nEptzMode,
               child.nEptzSelectedIndex, false);
    emit updateEptzItem(child.nEptzSelectedIndex);
    return true;
}

// Failures come back as a default-constructed parameter, so a caller cannot tell them apart by a
// status; a child without a source is logged by mappedSource.
VexaGstTransformationParam SceneManager::getVideoTransformationParam(QString strChildId)
{
    VexaGstPipGraph* graph = m_pGraph;
    if (!graph) {
        qCWarning(lcScene) << "!m_pGraph";
        return {};
    }
    const int source = mappedSource(strChildId);
    if (source < 0) {
        return {};
    }
    VexaGstTransformationParam t;
    if (!graph->getVideoSourceTransformationParam(source, t)) {
        return {};
    }
    return t;
}

// ---- The crop animation ----------------------------------------------------------------

ChildAnimation* SceneManager::getCurrentChildAnimationObject(int sceneIndex, QString childId)
{
    // One object exists per scene and child: scene 2 and child "cam" give the key "2_cam". The
    // same camera in two scenes therefore has separate counters, samples and body lists.
    const QString key = QString::number(sceneIndex) + QLatin1Char('_') + childId;
    std::lock_guard<std::mutex> guard(m_lockChildAnimation);
    // A reference to the map's slot, so assigning the new object below also stores it. Creation
    // stays under the lock because detector results and user operations may ask for the same
    // object from different threads.
    ChildAnimation*& animation = m_mapChildAnimation[key];
    if (!animation) {
        animation = new ChildAnimation();
        // Driven by the main thread's event loop (ring threads and the watcher have none that
        // an animation could use).
        if (QCoreApplication* app = QCoreApplication::instance()) {
            // Moved right after creation, while the object still belongs to this thread; Qt allows
            // a move only from the thread that owns the object.
            animation->moveToThread(app->thread());
        }
        ChildAnimation* object = animation;
        // The animation is its own context object, so the steps run on its thread and the
        // connection ends together with it.
        connect(animation, &ChildAnimation::valueChanged, animation,
                [this, object](const QVariant& value) { eptzAnimationStep(object, value); });
    }
    return animation;
}

// Starts or redirects the move of a child of the current scene; for another child it does nothing.
// Manual and automatic moves share one object per scene and child, so a new request replaces the
// move in progress instead of competing with it.
void SceneManager::startEptzRunAnimation(QString strChildId, bool bAuto, VexaGstTransformationParam from,
                                         VexaGstTransformationParam to)
{
    if (!findCurrentChild(strChildId, nullptr)) {
        return;
    }
    // The scene index is captured now and travels with the move. If the scene changes before or
    // during the run, eptzAnimationStep sees the difference and stops.
    const int scene = m_nCurrentSceneIndex;
    ChildAnimation* object = getCurrentChildAnimationObject(scene, strChildId);
    onMainThreadNow(object, [object, bAuto, from, to, scene, strChildId] {
        QRectF start(from.x, from.y, from.width, from.height);
        if (object->isRunning()) {
            // A new target while moving: from the picture shown now.
            object->stop();
            // Rounded in the same way as the steps round their values, so the new move begins at
            // the rectangle that was last sent.
            start = QRectF(object->currentValue().toRect());
        }
        {
            // The ids are set before the start because the steps read them. The lock is released
            // first, since a step delivered from within the start takes the same lock on the same
            // thread.
            QMutexLocker locker(&object->lock);
            object->nSceneIndex = scene;
            object->strChildId = strChildId;
        }
        object->start(start, QRectF(to.x, to.y, to.width, to.height), bAuto ? 3000 : 500);
    });
}

// Applies one value of the move. The child is looked up again at each step, so a source replaced
// during the move is followed, and a removed source or a changed scene ends the move before it can
// touch another picture.
void SceneManager::eptzAnimationStep(ChildAnimation* animation, const QVariant& value)
{
    QString childId;
    int scene = -1;
    {
        QMutexLocker locker(&animation->lock);
        childId = animation->strChildId;
        scene = animation->nSceneIndex;
    }
    const int source = sourceOfChild(childId);
    if (scene != m_nCurrentSceneIndex || source < 0) {
        animation->stop();
        return;
    }
    const QRect rect = value.toRect();
    eptzApplyTransformation(source, VexaGstTransformationParam{rect.left(), rect.top(), rect.width(), rect.height()});
}

// Slot form of the step: it finds the animation through sender(), so a direct call, or a signal
// from another kind of object, has no effect.
void SceneManager::eptzAnimaitonValueChanged(QVariant value)
{
    if (auto* object = qobject_cast<ChildAnimation*>(sender())) {
        eptzAnimationStep(object, value);
    }
}

// ---- Detectors and the automatic modes -------------------------------------------------

bool SceneManager::turnOnOffBodyDetection(QString deviceId, bool bOn)
{
    VexaGstPipGraph* graph = m_pGraph;
    const int source = sourceOfChild(deviceId);
    if (!graph || source < 0) {
        return false;
    }
    bool enabled = false;
    int interval = 0;
    if (!graph->getBodyDetectionStatus(source, enabled, interval)) {
        failMessage("turnOnOffBodyDetection", "getBodyDetectionStatus", deviceId);
        return false;
    }
    if (enabled == bOn) {
        return true;
    }
    if (!graph->enableBodyDetection(source, bOn, 250)) {
        failMessage("turnOnOffBodyDetection", "enableBodyDetection", deviceId + (bOn ? "true" : "false"));
        return false;
    }
    return true;
}

bool SceneManager::turnOnOffFaceDetection(QString deviceId, bool bOn)
{
    VexaGstPipGraph* graph = m_pGraph;
    const int source = sourceOfChild(deviceId);
    if (!graph || source < 0) {
        return false;
    }
    bool enabled = false;
    if (!graph->getFaceDetectionStatus(source, enabled)) {
        failMessage("turnOnOffFaceDetection", "getFaceDetectionStatus", deviceId);
        return false;
    }
    // The miss count and the samples are cleared even if the detector is already in the wanted
    // state. What was gathered under the former mode or preset therefore cannot trigger a move
    // under the new one.
    ChildAnimation* animation = getCurrentChildAnimationObject(m_nCurrentSceneIndex, deviceId);
    {
        QMutexLocker locker(&animation->lock);
        animation->nMissCount = 0;
        animation->vecVaryFactors.clear();
    }
    if (enabled == bOn) {
        return true;
    }
    if (!graph->enableFaceDetection(source, bOn)) {
        failMessage("turnOnOffFaceDetection", "enableFaceDetection", deviceId + (bOn ? "true" : "false"));
        return false;
    }
    if (!graph->setFaceDetectionInterval(source, 0)) {
        failMessage("turnOnOffFaceDetection", "setFaceDetectionInterval", deviceId + QLatin1Char('0'));
        return false;
    }
    return true;
}

namespace {

// The first non-empty child id whose created source is `sourceId`, in key order.
QString childOfSource(const QMap<QString, int>& created, int sourceId)
{
    for (auto it = created.cbegin(); it != created.cend(); ++it) {
        if (it.value() == sourceId && !it.key().isEmpty()) {
            return it.key();
        }
    }
    return QString();
}

} // namespace

// Speaker tracking: finds the body boxes of the faces whose mouth is open and frames them. An
// empty face list is dropped at the start and does not count as a miss; the counting needs faces
// that are visible but silent.
void SceneManager::eptzFaceDetectedUpdateRect(int sourceId, QList<VexaGstFaceLandmark> faceList)
{
    const QString childId = childOfSource(createdSources(), sourceId);
    if (childId.isEmpty() || faceList.isEmpty()) {
        return;
    }
    SCENE_CHILD_INFO child;
    if (!findCurrentChild(childId, &child)) {
        return;
    }
    ChildAnimation* animation = getCurrentChildAnimationObject(m_nCurrentSceneIndex, childId);
    if (child.nEptzMode != 2) {
        return;
    }
    QList<QRect> speakers;
    {
        QMutexLocker locker(&animation->lock);
        // While this flag is false, eptzBodyDetectedUpdateRect does not take new body lists. The
        // early return below leaves it false, so the stored boxes stay in place until a later face
        // result has been gone through completely.
        animation->bFaceRoundDone = false;
        for (const VexaGstFaceLandmark& face : faceList) {
            if (eptz::mouthWidth(face) == 0) {
                return; // a face without a mouth width ends this result
            }
            // The midpoint of landmarks 1 and 15 stands for the face, so the landmark list must
            // reach at least index 15. With x values of 400 and 500 the face is placed at 450.
            const int cx = (face.points[1].x() + face.points[15].x()) / 2;
            const int cy = (face.points[1].y() + face.points[15].y()) / 2;
            const int open = eptz::mouthOpenPercent(face);
            qInfo().noquote() << QStringLiteral("mouthOpenPercent:%1%").arg(open);
            if (open >= eptz::kSpeakingPercent) {
                qInfo() << "mouth OPEN";
                // The first stored box that contains the midpoint, edges included, is taken, and
                // the break keeps one face from selecting several overlapping bodies. A speaking
                // face outside the stored boxes adds nothing.
                for (const QRect& body : animation->listBodyRect) {
                    if (body.x() <= cx && cx <= body.x() + body.width() && body.y() <= cy
                        && cy <= body.y() + body.height()) {
                        speakers << body;
                        break;
                    }
                }
            }
        }
        animation->bFaceRoundDone = true;
    }
    bool whole = false;
    {
        QMutexLocker locker(&animation->lock);
        if (!speakers.isEmpty()) {
            // Short pauses in speech must not change the picture. Sixty results in a row without a
            // speaker raise the count from 0 to 60, and the next one resets it and asks for the
            // wide view. A single result with a speaker starts the count over.
            animation->nMissCount = 0;
        } else if (animation->nMissCount < 60) {
            ++animation->nMissCount;
        } else {
            animation->nMissCount = 0;
            whole = true;
        }
    }
    // Called after the lock has been released, because onEptzAutoResizeReplace takes the same lock
    // for its samples.
    if (!speakers.isEmpty()) {
        onEptzAutoResizeReplace(childId, eptz::framingBox(speakers), speakers.size());
    } else if (whole) {
        onEptzAutoResizeReplace(childId, QRect(), -1);
    }
}

// In mode 2 the boxes are merely stored for the face handler to match against; in mode 1 they are
// framed directly. Other modes ignore the result. An empty list in mode 1 leaves the framing as it
// is.
void SceneManager::eptzBodyDetectedUpdateRect(int sourceId, QList<QRect> bodyList)
{
    const QString childId = childOfSource(createdSources(), sourceId);
    if (childId.isEmpty()) {
        return;
    }
    SCENE_CHILD_INFO child;
    if (!findCurrentChild(childId, &child)) {
        return;
    }
    ChildAnimation* animation = getCurrentChildAnimationObject(m_nCurrentSceneIndex, childId);
    if (child.nEptzMode == 2) {
        QMutexLocker locker(&animation->lock);
        if (animation->bFaceRoundDone && bodyList != animation->listBodyRect) {
            animation->listBodyRect = bodyList;
        }
        return;
    }
    if (child.nEptzMode != 1) {
        return;
    }
    if (bodyList.isEmpty()) {
        QMutexLocker locker(&animation->lock);
        animation->nMissCount = animation->nMissCount < 20 ? animation->nMissCount + 1 : 0;
        return;
    }
    {
        QMutexLocker locker(&animation->lock);
        animation->nMissCount = 0;
    }
    const QRect box = eptz::framingBox(bodyList);
    qInfo() << "eptzBodyDetectedUpdateRect" << box;
    onEptzAutoResizeReplace(childId, box, bodyList.size());
}

// Filters the detector's jitter before a move begins. A wanted rectangle has to differ clearly
// from the shown one in four successive samples, and the four factors have to be steady. A target
// that targetTransformation rejects ends the call without touching the samples.
void SceneManager::onEptzAutoResizeReplace(QString deviceId, QRect target, int personCount)
{
    VexaGstPipGraph* graph = m_pGraph;
    const int source = sourceOfChild(deviceId);
    if (!graph || source < 0) {
        return;
    }
    VexaGstSourceInfo info;
    VexaGstTransformationParam current;
    if (!graph->getSourceInfo(source, info) || !graph->getVideoSourceTransformationParam(source, current)) {
        qCDebug(lcScene) << "onEptzAutoResizeReplace: no size or transformation";
        return;
    }
    const QSize size = info.getSize();
    VexaGstTransformationParam wanted;
    if (!eptz::targetTransformation(size, target, personCount, wanted)) {
        return;
    }
    ChildAnimation* animation = getCurrentChildAnimationObject(m_nCurrentSceneIndex, deviceId);
    if (animation->isRunning()) {
        qCDebug(lcScene) << "onEptzAutoResizeReplace: animation running";
        return; // results that arrive during a move are not sampled
    }
    const QRectF a(wanted.x, wanted.y, wanted.width, wanted.height);
    const QRectF b(current.x, current.y, current.width, current.height);
    const double factor = eptzAiComputFactor(size, a, b);
    qCDebug(lcScene) << "onEptzAutoResizeReplace" << deviceId << a << b << factor;
    bool start = false;
    {
        QMutexLocker locker(&animation->lock);
        // A small difference discards what was collected, so the samples have to be consecutive:
        // large, large, small, large leaves one sample and not three.
        if (!checkEptzAiRectVary(size, a, b)) {
            animation->vecVaryFactors.clear();
            return;
        }
        animation->vecVaryFactors.append(factor);
        // The group is cleared whether or not it was steady, so decisions are made on separate
        // groups of four: after an unsteady one, four new results are needed before the next
        // decision.
        if (animation->vecVaryFactors.size() >= 4) {
            const QVector<double>& f = animation->vecVaryFactors;
            start = checkEptzAiFactorsStd(f[0], f[1], f[2], f[3]);
            animation->vecVaryFactors.clear();
        }
    }
    // Started outside the lock, because startEptzRunAnimation may run its step in place on the
    // main thread and takes the same lock there.
    if (start) {
        startEptzRunAnimation(deviceId, true, current, wanted);
    }
}

double SceneManager::eptzAiComputFactor(QSize size, QRectF a, QRectF b)
{
    return eptz::changeFactor(size, a, b);
}

bool SceneManager::checkEptzAiRectVary(QSize size, QRectF a, QRectF b)
{
    return eptz::changeIsLarge(size, a, b);
}

// Expects the factors in the order they were sampled, oldest first.
bool SceneManager::checkEptzAiFactorsStd(double f0, double f1, double f2, double f3)
{
    return eptz::factorsAreSteady(f0, f1, f2, f3);
}

// ---- Preset pictures ---------------------------------------------------------------------

QString SceneManager::translateDisplayNameToFolderName(QString strName)
{
    return eptz::folderStem(strName);
}

// Creates the picture folder on demand and returns the path inside it; the file itself need not
// exist. Without a graph the path is empty, although nothing in it depends on the graph.
QString SceneManager::getEptzImagePath(QString strDeviceId)
{
    if (!m_pGraph) {
        qCInfo(lcScene) << "!m_pGraph";
        return QString();
    }
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/eptz");
    QDir().mkpath(QDir(folder).absolutePath());
    return folder + QLatin1Char('/') + eptz::presetPictureFileName(strDeviceId);
}

// Takes a new picture of the device and waits for it, so the caller is blocked until the engine
// reports or the time is up. False means that no new picture was stored; without `bForce` this
// includes the case where one is already held.
bool SceneManager::refreshEptzSnapshot(QString childId, bool bForce)
{
    VexaGstPipGraph* graph = m_pGraph;
    if (!graph) {
        qCInfo(lcScene) << "!m_pGraph";
        return false;
    }
    {
        std::lock_guard<std::mutex> guard(m_lockEptzImage);
        if (!bForce && m_mapEptzSnapshotImage.contains(childId)) {
            return false;
        }
    }
    const int source = sourceOfChild(childId);
    if (source < 0) {
        return false;
    }
    const QString path = getEptzImagePath(childId);
    // The file is written anew; what it held before must not be taken for the new picture.
    QFile::remove(path);
    changeThread();
    // The pending action is registered before the snapshot is requested, so that there is an entry
    // to wait on. When the request is refused or the wait runs out, the entry is removed here;
    // otherwise it would stay behind and hold up later waits for an empty table.
    lockGraphEvent(GRAPH_EVENT_TYPE_ACTION, source);
    if (!graph->takeSnapshot(source, IMAGE_FORMAT_PNG, path)) {
        unlockGraphEvent(GRAPH_EVENT_TYPE_ACTION, source);
        return false;
    }
    if (!m_tableGraphAction.waitEmpty(3000, kSnapshotWaitMs)) {
        qCCritical(lcScene) << "refreshEptzSnapshot: no report from the engine within" << kSnapshotWaitMs << "ms";
        unlockGraphEvent(GRAPH_EVENT_TYPE_ACTION, source);
        return false;
    }
    const QImage picture(path);
    if (picture.isNull()) {
        // A failed snapshot keeps the picture the device had.
        qCWarning(lcScene) << "refreshEptzSnapshot: no picture was written for" << childId;
        return false;
    }
    {
        std::lock_guard<std::mutex> guard(m_lockEptzImage);
        m_mapEptzSnapshotImage[childId] = picture;
    }
    // Emitted after the picture is in the map and the lock is released: a directly connected
    // receiver may call getEptzSnapshotImage, which locks the same non-recursive mutex.
    emit updateEptzImage();
    return true;
}

// Returns a null image for a device without a stored picture.
QImage SceneManager::getEptzSnapshotImage(QString deviceId)
{
    std::lock_guard<std::mutex> guard(m_lockEptzImage);
    return m_mapEptzSnapshotImage.value(deviceId);
}
