// Keystone correction of the scene's camera children: the state of each child (off,
// automatic, editing, finished) kept in the records and the settings, the output rectangle of
// the corners, and the automatic detection's state machine, one step per 500 ms tick of the
// child's timer. The arithmetic is KeystoneGeometry.h's.
//
// The timers live on the main thread and are started and stopped there; a tick runs on the
// scene manager's thread, skips when a scene operation holds one of its locks, and skips its
// engine work for a child without a source.
#include "SceneManager.h"

#include <QCoreApplication>
#include <QLoggingCategory>

#include <memory>

#include "DeviceInfoController.h"
#include "DeviceSettingController.h"
#include "GlobalSettingController.h"
#include "KeystoneGeometry.h"
#include "VexaGstKeystoneCorrectionParam.h"
#include "VexaGstPipGraph.h"

// Applies a four-corner perspective correction to a child's picture, with corners set by hand or
// found by the engine. updateSceneChildKeystoneCorrectionV2 records the request and then either
// switches the correction off, starts the detection timer, applies the given corners or opens them
// for editing. Manual and automatic corners take the same way to the engine: an output rectangle
// is computed using the zoom in the current scene's record, then applyPerspective sends both. The
// zoom must therefore be in the record before the rectangle is computed, and m_lockSceneInfo must
// be free when these functions are called, as they lock it themselves.
Q_DECLARE_LOGGING_CATEGORY(lcScene)

using Medora::VexaGstQuad;
using State = KeyStoneAutoCorrectionTimer::KEY_STONE_CORRECTION_STATE_V2;

namespace {

// Fractions of the picture in the order top left, top right, bottom left, bottom right, which is
// the order of the corner arrays below. For 1920x1080 the top left corner lies at (288, 54) and
// the bottom right one at (1632, 1026).
const QPointF kDefaultCorners[4] = {{0.15, 0.05}, {0.85, 0.05}, {0.15, 0.95}, {0.85, 0.95}};

// Needed because a QTimer can be started and stopped only from the thread it lives on. A caller on
// another thread gets control back before the step has run.
void runOnMain(QObject* context, std::function<void()> step)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || app->thread() == QThread::currentThread()) {
        step();
        return;
    }
    QMetaObject::invokeMethod(context, std::move(step), Qt::QueuedConnection);
}

// Built from two corners alone; the other two have no influence. QRect counts both corner points
// as inside, so (100, 50) to (500, 350) is 401 wide and 301 high. Callers use it as the starting
// value for the computed output rectangle.
QRect quadBounds(const VexaGstQuad& q)
{
    return QRect(q.topLeft, q.bottomRight);
}

} // namespace

// ---- Timers ------------------------------------------------------------------------------

KeyStoneAutoCorrectionTimer* SceneManager::getCurrentChildKeystoneCorectionTimerObject(QString childId)
{
    // Keyed by the child id alone, so a camera has one timer across the scenes, unlike its
    // animations. The map shares its mutex with the animation map. The reference to the slot makes
    // the assignment below store the new timer.
    std::lock_guard<std::mutex> guard(m_lockChildAnimation);
    KeyStoneAutoCorrectionTimer*& timer = m_mapKeyStoneTimer[childId];
    if (!timer) {
        timer = new KeyStoneAutoCorrectionTimer(childId);
        timer->setInterval(500);
        if (QCoreApplication* app = QCoreApplication::instance()) {
            timer->moveToThread(app->thread());
        }
        // Direct: the state change is passed on in the thread that emits it, before the tick goes
        // on.
        connect(timer, &KeyStoneAutoCorrectionTimer::detectStateChanged, this,
                &SceneManager::keystoneDetectStateChanged, Qt::DirectConnection);
        // Queued: the timeout fires on the main thread, while the tick with its engine calls is
        // delivered to the scene manager's thread and does not hold up the user interface.
        connect(timer, &QTimer::timeout, this, &SceneManager::keystoneTimeOutExecute, Qt::QueuedConnection);
    }
    return timer;
}

// Sets the state at once, while starting or stopping may be queued. A tick already on its way
// after a stop thus finds the idle state and does no detection, and the first tick after a start
// finds the state it should begin with. Starting a running timer begins its interval anew.
void SceneManager::setKeystoneTimer(KeyStoneAutoCorrectionTimer* timer, int state, bool run)
{
    timer->eCurState = State(state);
    runOnMain(timer, [timer, run] {
        if (run) {
            timer->start();
        } else {
            timer->stop();
        }
    });
}

// Runs directly inside the emitting code and looks the timer up, which locks m_lockChildAnimation.
// The signal must therefore not be emitted while that mutex is held.
void SceneManager::keystoneDetectStateChanged(QString strChildId, State state)
{
    KeyStoneAutoCorrectionTimer* timer = getCurrentChildKeystoneCorectionTimerObject(strChildId);
    qInfo() << "keystoneDetectStateChanged" << timer << int(state) << "   " << strChildId;
    emit updateKeystoneCorrectionUI(strChildId, int(state));
}

// ---- Engine helpers ----------------------------------------------------------------------

void SceneManager::disableKeystoneIfEnabled(int sourceId)
{
    // Asks the engine first and does nothing for a negative source, a missing graph, an unreadable
    // status or a correction that is already off, so callers can use it without checks of their
    // own.
    VexaGstPipGraph* graph = m_pGraph;
    bool enabled = false;
    Medora::KEYSTONE_CORRECTION_TYPE type = Medora::KEYSTONE_CORRECTION_PERSPECTIVE;
    if (graph && sourceId >= 0 && graph->getKeystoneCorrectionStatus(sourceId, enabled, type) && enabled) {
        graph->disableKeystoneCorrection(sourceId);
    }
}

// Applies the perspective correction unless the same one is active; false when the engine
// refused it (`refused` set) or there is no graph.
bool SceneManager::applyPerspective(int sourceId, const VexaGstQuad& quad, const QRect& rect, bool* refused)
{
    if (refused) {
        *refused = false;
    }
    VexaGstPipGraph* graph = m_pGraph;
    if (!graph) {
        return false;
    }
    bool enabled = false;
    // Starts with the type that is not looked for, so the comparison below can succeed only on a
    // value the engine has filled in.
    Medora::KEYSTONE_CORRECTION_TYPE type = Medora::KEYSTONE_CORRECTION_ROTATION;
    if (graph->getKeystoneCorrectionStatus(sourceId, enabled, type) && enabled
        && type == Medora::KEYSTONE_CORRECTION_PERSPECTIVE) {
        Medora::VexaGstKeystoneCorrectionBaseParam* active = nullptr;
        if (graph->getKeystoneCorrectionParam(sourceId, &active) && active) {
            // The parameter object handed out has to be freed here; the owner does that on the
            // early return as well as on the way to a new correction.
            std::unique_ptr<Medora::VexaGstKeystoneCorrectionBaseParam> owned(active);
            auto* perspective = dynamic_cast<Medora::VexaGstKeystoneCorrectionPerspectiveParam*>(active);
            // Corners and output rectangle both have to match. A zoom or position change alters
            // the rectangle while the corners stay, and must still be sent.
            if (perspective && keystone::sameQuad(perspective->getQuad(), quad) && perspective->getOutputRect() == rect) {
                return true; // unchanged: not sent again
            }
        }
    }
    Medora::VexaGstKeystoneCorrectionPerspectiveParam param(quad, rect);
    if (!graph->enableKeystoneCorrection(sourceId, &param)) {
        if (refused) {
            *refused = true;
        }
        return false;
    }
    return true;
}

// ---- Operations --------------------------------------------------------------------------

bool SceneManager::updateSceneChildKeystoneCorrection(QString, bool, float, float, bool)
{
    return false; // the first version has no effect
}

QPointF SceneManager::getIntersectPos(QPointF a1, QPointF a2, QPointF b1, QPointF b2)
{
    return keystone::intersection(a1, a2, b1, b2);
}

// Hiding is not done here: with `bShow` false nothing is drawn, but a frame drawn earlier stays
// until closeDrawQuadFunction removes it.
void SceneManager::drawKeystoneCorrectionLine(QString childId, bool bShow, VexaGstQuad quad)
{
    if (mappedSource(childId) < 0) {
        return;
    }
    if (bShow && m_pGraph) {
        m_pGraph->drawQuad(quad, QColor(0, 0, 0, 255));
    }
}

void SceneManager::closeDrawQuadFunction()
{
    if (m_pGraph) {
        m_pGraph->stopDrawQuad();
    }
}

// Computes the output rectangle for the corners at the child's keystone zoom. The early failures
// leave `rect` as the caller set it, which is why callers fill it with the bounds of the corners
// first and carry on with those.
bool SceneManager::getRectForKeystoneCorrectionZoomSize(QString childId, VexaGstQuad quad, QRect& rect, int nMode,
                                                        int nWidthPercent, int nHeightPercent)
{
    const int source = mappedSource(childId);
    if (source < 0) {
        return false;
    }
    VexaGstSourceInfo info;
    VexaGstPipGraph* graph = m_pGraph;
    if (!graph || !graph->getSourceInfo(source, info)) {
        qInfo().noquote() << "getRectForKeystoneCorrectionZoomSize" << "[fail][getSourceInfo] => " + childId;
        qCDebug(lcScene) << "getSourceInfo Fail";
        return false;
    }
    // The zoom is read from the current scene's record and is not an argument. A caller that
    // changes the zoom has to write it there before calling.
    SCENE_CHILD_INFO child;
    if (!findCurrentChild(childId, &child)) {
        qCWarning(lcScene) << "!bFind";
        return false;
    }
    double k = 0.0;
    if (!keystone::outputRect(quad, info.getSize().width(), info.getSize().height(), nMode, nWidthPercent,
                              nHeightPercent, child.nKeystoneCorrectionV2ZoomSize, rect, &k)) {
        qCWarning(lcScene) << "getRectForKeystoneCorrectionZoomSize: the quadrilateral has no size" << childId;
        return false;
    }
    // The zoom is reported just for the modes that do not prescribe a page format or custom
    // percentages. The conversion cuts it to a whole number.
    if (nMode != keystone::kDocumentVertical && nMode != keystone::kDocumentHorizontal && nMode != keystone::kCustom) {
        sendGaZoomSize(int(k));
    }
    return true;
}

// Keeps the output format in three places: the device's general settings, the record of the child
// in each scene, and the settings of that scene in the current profile. The engine is not touched;
// the format takes effect when a finished manual correction is next applied.
bool SceneManager::updateKeystoneCorrectionV2Mode(QString childId, int nMode, int nWidthPercent, int nHeightPercent)
{
    DeviceSettingController* store = getDeviceSetting(childId, QString(), -1);
    store->setKeystoneCorrectionV2_AdjustMode(nMode);
    store->setKeystoneCorrectionV2_AdjustWidthPersent(nWidthPercent);
    store->setKeystoneCorrectionV2_AdjustHeightPersent(nHeightPercent);
    const QString profile = GlobalSettingController::singleton()->getCurrentProfile();
    std::lock_guard<std::mutex> scenes(m_lockSceneInfo);
    forEachRecordOf(childId, [&](int scene, SCENE_CHILD_INFO& child) {
        child.nKeystoneCorrectionV2AdjustMode = nMode;
        child.nKeystoneCorrectionV2AdjustWidthPersent = nWidthPercent;
        child.nKeystoneCorrectionV2AdjustHeightPersent = nHeightPercent;
        DeviceSettingController* settings = getDeviceSetting(childId, profile, scene);
        settings->setKeystoneCorrectionV2_AdjustMode(nMode);
        settings->setKeystoneCorrectionV2_AdjustWidthPersent(nWidthPercent);
        settings->setKeystoneCorrectionV2_AdjustHeightPersent(nHeightPercent);
    });
    return true;
}

// Records the request in the scenes and their settings, then acts for the current scene. The cases
// are tested in this order: disabled, automatic, finished by hand, editing. `bIsManualDone`, the
// move and the position reset therefore have no effect on the picture while the correction is off
// or automatic. False means the child is not in the current scene, has no source or size, a forced
// detection found nothing, or the engine refused the corners.
bool SceneManager::updateSceneChildKeystoneCorrectionV2(QString childId, bool bEnable, bool bIsAuto,
                                                        bool bIsManualDone, bool bIsForceRefresh, QPointF topLeft,
                                                        QPointF topRight, QPointF bottomLeft, QPointF bottomRight,
                                                        double dMoveX, double dMoveY, bool bResetPosition)
{
    const RecordedChange change = recordChildChange(
        childId,
        [&](SCENE_CHILD_INFO& child, bool current) {
            child.bKeystoneCorrectionEnableV2 = bEnable;
            child.bKeystoneCorrectionModeV2 = bIsAuto;
            child.bKeystoneCorrectionIsDoneV2 = bIsManualDone;
            child.ptKeystoneTopLeft = topLeft;
            child.ptKeystoneTopRight = topRight;
            child.ptKeystoneBottomLeft = bottomLeft;
            child.ptKeystoneBottomRight = bottomRight;
            // A new automatic run begins without a result, so code that asks whether a correction
            // is in force does not rely on the previous one. The detection works on the current
            // scene, and so does this reset.
            if (current && bEnable && bIsAuto) {
                child.bKeystoneCorrectionIsDetectedV2 = false;
            }
        },
        [&](DeviceSettingController* settings, bool) {
            settings->setKeystoneCorrectionEnableV2(bEnable);
            settings->setKeystoneCorrectionModeV2(bIsAuto);
            settings->setKeystoneCorrectionIsDoneV2(bIsManualDone);
        });
    if (!change.inCurrent) {
        return false;
    }
    DeviceSettingController* store = change.store;
    const int current = change.scene;
    const QString& profile = change.profile;
    const SCENE_CHILD_INFO& record = change.record;
    const int source = mappedSource(childId);
    if (source < 0) {
        return false;
    }
    KeyStoneAutoCorrectionTimer* timer = getCurrentChildKeystoneCorectionTimerObject(childId);
    // The timer is made idle before the engine's correction is removed, so that a tick that
    // follows does not put it back.
    if (!bEnable) {
        closeDrawQuadFunction();
        setKeystoneTimer(timer, KeyStoneAutoCorrectionTimer::KEY_STONE_STATE_IDLE, false);
        disableKeystoneIfEnabled(source);
        return true;
    }
    // Returns without having found corners. The former correction is taken away, and the timer's
    // ticks then detect the document and apply the new one.
    if (bIsAuto) {
        disableKeystoneIfEnabled(source);
        closeDrawQuadFunction();
        setKeystoneTimer(timer, KeyStoneAutoCorrectionTimer::KEY_STONE_STATE_DETECT, true);
        return true;
    }
    setKeystoneTimer(timer, KeyStoneAutoCorrectionTimer::KEY_STONE_STATE_IDLE, false);
    VexaGstSourceInfo info;
    VexaGstPipGraph* graph = m_pGraph;
    // The height is checked because the ratio below divides by it; a source without a picture yet
    // reports no usable size.
    if (!graph || !graph->getSourceInfo(source, info) || info.getSize().height() <= 0) {
        qInfo().noquote() << "updateSceneChildKeystoneCorrectionV2" << "[fail][getSourceInfo] => " + childId;
        qCDebug(lcScene) << "getSourceInfo Fail";
        return false;
    }
    const int w = info.getSize().width();
    const int h = info.getSize().height();
    const double r = double(w) / double(h);
    QPointF corners[4] = {topLeft, topRight, bottomLeft, bottomRight};
    const bool widthSameSide = getDeviceInfo(childId)->mResolutionRatioSameSide == QLatin1String("width");
    // The corners are fractions that belong to the width-to-height ratio they were stored with.
    // They are adapted to the present ratio, for example 1920 / 1080 = 1.78, before pixels are
    // computed from them, so a change of resolution is taken into account.
    keystone::adaptCorners(corners, record.dKeystoneWidthHeightRatio, r, widthSameSide);

    // Writes the corners to the records of the child and to the matching settings, together with
    // the ratio they now belong to. Corners stored without the new ratio would be adapted a second
    // time on the next call.
    auto storeCorners = [&](const QPointF c[4]) {
        std::lock_guard<std::mutex> scenes(m_lockSceneInfo);
        forEachRecordOf(childId, [&](int scene, SCENE_CHILD_INFO& child) {
            child.ptKeystoneTopLeft = c[0];
            child.ptKeystoneTopRight = c[1];
            child.ptKeystoneBottomLeft = c[2];
            child.ptKeystoneBottomRight = c[3];
            child.dKeystoneWidthHeightRatio = r;
            getDeviceSetting(childId, profile, scene)->setKeystoneCorrectionPointV2(c[0], c[1], c[2], c[3], r);
        });
    };
    // Unlike the corners, the position is changed just in the current scene's record and its
    // store.
    auto setPosition = [&](const QPointF& position) {
        store->setKeystoneCorrectionV2_Position(position);
        std::lock_guard<std::mutex> scenes(m_lockSceneInfo);
        for (SCENE_CHILD_INFO& child : m_SceneInfo[current].childList) {
            if (child.strChildId == childId) {
                child.ptKeystonePositionV2 = position;
            }
        }
    };

    if (bIsManualDone) {
        VexaGstQuad quad;
        // Fractions become pixels of the source: 0.15 of a width of 1920 is 288. The fraction of a
        // pixel is cut off.
        quad.topLeft = QPoint(int(corners[0].x() * w), int(corners[0].y() * h));
        quad.topRight = QPoint(int(corners[1].x() * w), int(corners[1].y() * h));
        quad.bottomLeft = QPoint(int(corners[2].x() * w), int(corners[2].y() * h));
        quad.bottomRight = QPoint(int(corners[3].x() * w), int(corners[3].y() * h));
        QRect rect = quadBounds(quad);
        getRectForKeystoneCorrectionZoomSize(childId, quad, rect, record.nKeystoneCorrectionV2AdjustMode,
                                             record.nKeystoneCorrectionV2AdjustWidthPersent,
                                             record.nKeystoneCorrectionV2AdjustHeightPersent);
        double px = 0.0;
        double py = 0.0;
        if (bResetPosition) {
            setPosition(QPointF(0, 0));
        } else {
            // The stored position is a fraction of the picture, and the move is measured on a
            // 1920x1080 view. For a width of 3840, a stored 0.05 gives 192 and a move of 48 adds
            // 96, so px is 288 and 288 / 3840 = 0.075 is stored.
            px = record.ptKeystonePositionV2.x() * w + dMoveX * w / 1920.0;
            py = record.ptKeystonePositionV2.y() * h + dMoveY * h / 1080.0;
            setPosition(QPointF(px / w, py / h));
            // Offsets under one percent count as centred, for example below 38.4 pixels at a width
            // of 3840. The exact value was stored before this step, so several small moves still
            // add up and eventually leave the zone.
            if (std::abs(px) < 0.01 * w) {
                px = 0.0;
            }
            if (std::abs(py) < 0.01 * h) {
                py = 0.0;
            }
        }
        // The position is subtracted, so a positive one shifts the output rectangle to the left
        // and upwards; its size stays the same.
        const QRect output(int(rect.left() - px), int(rect.top() - py), rect.width(), rect.height());
        // The corners are stored before the engine is asked, so refused corners remain recorded.
        // setKeystoneSliderZoomAfterDone reacts to the refusal by going back to the default frame.
        storeCorners(corners);
        bool refused = false;
        applyPerspective(source, quad, output, &refused);
        if (refused) {
            qCDebug(lcScene) << "Set enableKeystoneCorrection Fail";
            return false;
        }
        closeDrawQuadFunction();
        return true;
    }

    // Editing the corners.
    setPosition(QPointF(0, 0));
    // The correction is lifted for editing, because the corners are positions in the uncorrected
    // picture.
    disableKeystoneIfEnabled(source);
    if (bIsForceRefresh) {
        qCDebug(lcScene) << "GetLargetestDetection A" << " bIsForceRefresh = true";
        VexaGstQuad quad;
        // A forced refresh replaces the given corners by detected ones. If fifteen attempts bring
        // nothing usable, the function returns before storeCorners, and the corners recorded at
        // the start stay.
        if (!getKeyStoneCorrectionLargetestDetection(childId, QSize(w, h), 15, quad)) {
            qCDebug(lcScene) << "GetLargetestDetection Fail";
            return false;
        }
        qCDebug(lcScene) << "GetLargetestDetection B";
        // Back from pixels to fractions, so that the stored corners do not depend on the
        // resolution: x = 480 at a width of 1920 becomes 0.25.
        corners[0] = QPointF(double(quad.topLeft.x()) / w, double(quad.topLeft.y()) / h);
        corners[1] = QPointF(double(quad.topRight.x()) / w, double(quad.topRight.y()) / h);
        corners[2] = QPointF(double(quad.bottomLeft.x()) / w, double(quad.bottomLeft.y()) / h);
        corners[3] = QPointF(double(quad.bottomRight.x()) / w, double(quad.bottomRight.y()) / h);
    }
    storeCorners(corners);
    emit updateKeystoneCorrectionAdjustRect();
    return true;
}

// Changes the zoom of a finished manual correction. The new zoom goes into the current scene's
// record, and the correction is then applied again with the recorded corners, which recomputes the
// output rectangle from that zoom.
bool SceneManager::setKeystoneSliderZoomAfterDone(SCENE_CHILD_INFO info, int nZoom)
{
    SCENE_CHILD_INFO record;
    bool found = false;
    {
        // The lock ends with this block. updateSceneChildKeystoneCorrectionV2 locks the same
        // non-recursive mutex and would block if it were still held, hence the copy of the record.
        std::lock_guard<std::mutex> scenes(m_lockSceneInfo);
        const int current = m_nCurrentSceneIndex;
        if (current >= 0 && current < m_SceneInfo.size()) {
            for (SCENE_CHILD_INFO& child : m_SceneInfo[current].childList) {
                if (child.strChildId == info.strChildId) {
                    child.nKeystoneCorrectionV2ZoomSize = nZoom;
                    record = child;
                    found = true;
                    break;
                }
            }
        }
    }
    // In automatic mode the zoom is just recorded here; updateEptzAutoKeystoneCorrection is the
    // function that applies it to a detected document.
    if (!found || info.bKeystoneCorrectionModeV2) {
        return true;
    }
    // A move of 0, 0 without a reset keeps the stored position. The refresh flag has no effect,
    // because the finished case returns before the detection is reached.
    if (!updateSceneChildKeystoneCorrectionV2(info.strChildId, record.bKeystoneCorrectionEnableV2,
                                              record.bKeystoneCorrectionModeV2, true, true, record.ptKeystoneTopLeft,
                                              record.ptKeystoneTopRight, record.ptKeystoneBottomLeft,
                                              record.ptKeystoneBottomRight, 0, 0, false)) {
        // Refused: back to editing with the default frame.
        updateSceneChildKeystoneCorrectionV2(info.strChildId, record.bKeystoneCorrectionEnableV2,
                                             record.bKeystoneCorrectionModeV2, false, false, kDefaultCorners[0],
                                             kDefaultCorners[1], kDefaultCorners[2], kDefaultCorners[3], 0, 0, false);
    }
    return true;
}

// Applies a zoom to the automatic correction without a new detection: the corners recorded by the
// last detection are used again and the output rectangle alone changes. A zoom of 0 or less keeps
// the recorded one, so the call can also serve to apply the correction once more.
bool SceneManager::updateEptzAutoKeystoneCorrection(QString childId, int nZoom)
{
    waitForLockGraphControlFinished();
    SCENE_CHILD_INFO copy;
    {
        std::lock_guard<std::mutex> scenes(m_lockSceneInfo);
        SCENE_CHILD_INFO* child = currentSceneRecordLocked(childId);
        if (!child) {
            return false;
        }
        // The copy supplies the flags and the corners after the lock is released. The new zoom is
        // not in it, and need not be, since getRectForKeystoneCorrectionZoomSize reads the record
        // itself.
        copy = *child; // keeps the zoom it had
        if (nZoom > 0) {
            child->nKeystoneCorrectionV2ZoomSize = nZoom;
        }
    }
    int source = -1;
    VexaGstPipGraph* graph = graphWithSource(childId, source);
    if (!graph) {
        return false;
    }
    Medora::VexaGstTransformationParam transformation;
    if (!graph->getVideoSourceTransformationParam(source, transformation)) {
        qInfo().noquote() << "updateEptzAutoKeystoneCorrection"
                          << "[fail][getVideoSourceTransformationParam] => " + childId;
        return false;
    }
    VexaGstSourceInfo info;
    if (!graph->getSourceInfo(source, info)) {
        qInfo().noquote() << "updateEptzAutoKeystoneCorrection" << "[fail][getSourceInfo] => " + childId;
        return false;
    }
    if (copy.bEptzOn && copy.nEptzMode != 0) {
        return true; // auto framing or tracking owns the picture
    }
    turnOnOffBodyDetection(childId, false);
    turnOnOffFaceDetection(childId, false);
    if (!copy.bKeystoneCorrectionEnableV2) {
        return true;
    }
    // No document has been found so far, so there is nothing to correct: the picture is shown
    // whole, and the new zoom waits in the record for the first detection.
    if (!copy.bKeystoneCorrectionIsDetectedV2) {
        const QSize size = info.getSize();
        graph->setVideoSourceTransformationParam(
            source, Medora::VexaGstTransformationParam{0, 0, size.width(), size.height()});
        sendGaZoomSize(100);
        return true;
    }
    // The applied automatic correction for the new zoom (read back from the record).
    const VexaGstQuad quad = copy.oKeystoneQuad;
    QRect rect(quad.topLeft, quad.bottomRight);
    getRectForKeystoneCorrectionZoomSize(childId, quad, rect, 0, -1, -1);
    applyPerspective(source, quad, rect, nullptr);
    return true;
}

// Changes the record and not the picture. The value shows when an output rectangle is next
// computed, so a caller resets the zoom before applying a correction.
bool SceneManager::resetKeystoneCorrectionDoneZoomSize(QString childId)
{
    std::lock_guard<std::mutex> scenes(m_lockSceneInfo);
    SCENE_CHILD_INFO* child = currentSceneRecordLocked(childId, nullptr, false);
    if (!child) {
        qCWarning(lcScene) << "!bFind";
        return false;
    }
    child->nKeystoneCorrectionV2ZoomSize = 100;
    return true;
}

// Applies the same corners again with the position put back to 0, 0. The mode is passed as manual,
// because the automatic case returns before the position is handled. The recorded zoom stays.
void SceneManager::restoreKeystoneDoneLocation(SCENE_CHILD_INFO info)
{
    updateSceneChildKeystoneCorrectionV2(info.strChildId, info.bKeystoneCorrectionEnableV2, false,
                                         info.bKeystoneCorrectionIsDoneV2, false, info.ptKeystoneTopLeft,
                                         info.ptKeystoneTopRight, info.ptKeystoneBottomLeft,
                                         info.ptKeystoneBottomRight, 0, 0, true);
}

// ---- Automatic detection -----------------------------------------------------------------

bool SceneManager::getKeyStoneCorrectionLargetestDetection(QString childId, QSize size, int attempts,
                                                           VexaGstQuad& quad)
{
    // Asks the engine several times and keeps the best answer, since single detections can fail or
    // vary. `quad` is written only when a usable detection is found, so a caller's value survives
    // a failure.
    if (attempts <= 0) {
        return false;
    }
    const int source = sourceOfChild(childId);
    VexaGstPipGraph* graph = m_pGraph;
    if (source < 0 || !graph) {
        return false;
    }
    double best = 0.0;
    bool found = false;
    for (int i = 0; i < attempts; ++i) {
        VexaGstQuad q;
        if (!graph->detectKeystoneCorrectionPoints(source, q)) {
            continue;
        }
        double sum = 0.0;
        // Unusable results do not count, and a later one has to be strictly better. With sums of
        // 900, unusable, 1200 and 1100, the third attempt is kept.
        if (keystone::detectionUsable(q, size.width(), size.height(), &sum) && sum > best) {
            best = sum;
            quad = q;
            found = true;
        }
    }
    return found;
}

// Works for one timer per call, found through sender(), so it has to be reached by the timer's
// signal. A skipped tick does no harm to the state machine: state and wait count stay, and the
// next timeout tries again.
void SceneManager::keystoneTimeOutExecute()
{
    auto* timer = qobject_cast<KeyStoneAutoCorrectionTimer*>(sender());
    if (!timer || m_bIsChangingScene || m_bIsChangingChildDevice || m_bIsRebuildingSceneChild || m_bIsDeletingGraph
        || !m_pGraph) {
        return;
    }
    // All five operation locks or none: a scene operation in progress makes the tick skip
    // rather than wait (and never wait in another order than the operations take them).
    std::unique_lock<std::mutex> graphLock(m_lockGraph, std::try_to_lock);
    if (!graphLock.owns_lock()) {
        return;
    }
    // Trying a recursive mutex succeeds for a thread that already holds it. A tick that arrives
    // inside an operation of the same thread is therefore stopped by the flags tested above and
    // not by these three locks.
    std::unique_lock<std::recursive_timed_mutex> rebuild(m_lockRebuildSceneChild, std::try_to_lock);
    std::unique_lock<std::recursive_timed_mutex> device(m_lockChangeChildDevice, std::try_to_lock);
    std::unique_lock<std::recursive_timed_mutex> scene(m_lockChangeScene, std::try_to_lock);
    std::unique_lock<std::mutex> childIndex(m_lockChildIndex, std::try_to_lock);
    if (!rebuild.owns_lock() || !device.owns_lock() || !scene.owns_lock() || !childIndex.owns_lock()) {
        return;
    }
    // The five locks stay held until the tick returns. Whatever the tick calls or emits directly
    // must not take m_lockGraph or m_lockChildIndex, as these are not recursive.
    keystoneTick(timer);
}

// One step of the detection. DETECT looks for a document and leads to TRACK, or to
// DETECT_FAIL_WAIT when none is found or the engine does not accept it. TRACK watches for movement
// and leads to MOVED_WAIT, or to TRACK_FAIL_WAIT when the document is lost. The first two waits
// lead back to DETECT, the last one to TRACK. The correction stays in force while tracking and
// waiting for a moved document to settle.
void SceneManager::keystoneTick(KeyStoneAutoCorrectionTimer* timer)
{
    const QString id = timer->strChildId;
    auto toIdle = [&] {
        qCWarning(lcScene) << "!bFind";
        timer->eCurState = KeyStoneAutoCorrectionTimer::KEY_STONE_STATE_IDLE;
        emit timer->detectStateChanged(id, KeyStoneAutoCorrectionTimer::KEY_STONE_STATE_IDLE);
    };
    // Read from the record on each call, because the user may switch the correction off or to
    // manual while a detection is running.
    auto stillAutomatic = [&] {
        SCENE_CHILD_INFO child;
        return findCurrentChild(id, &child) && child.bKeystoneCorrectionEnableV2 && child.bKeystoneCorrectionModeV2;
    };
    // Updates the current scene's record. A null `quad` changes the flag and keeps the corners
    // that are recorded.
    auto setRecord = [&](bool detected, const VexaGstQuad* quad) {
        std::lock_guard<std::mutex> scenes(m_lockSceneInfo);
        const int current = m_nCurrentSceneIndex;
        if (current < 0 || current >= m_SceneInfo.size()) {
            return;
        }
        for (SCENE_CHILD_INFO& child : m_SceneInfo[current].childList) {
            if (child.strChildId == id) {
                child.bKeystoneCorrectionIsDetectedV2 = detected;
                if (quad) {
                    child.oKeystoneQuad = *quad;
                }
            }
        }
    };
    if (!stillAutomatic()) {
        toIdle();
        return;
    }
    if (timer->eCurState == KeyStoneAutoCorrectionTimer::KEY_STONE_STATE_IDLE) {
        emit timer->detectStateChanged(id, KeyStoneAutoCorrectionTimer::KEY_STONE_STATE_IDLE);
        return;
    }
    qInfo() << "keystoneTimeOutExecute" << "eCurState" << int(timer->eCurState);
    const int source = sourceOfChild(id);
    if (source < 0) {
        return; // no source yet: nothing to detect on, the state stays
    }
    VexaGstPipGraph* graph = m_pGraph;
    switch (timer->eCurState) {
    case KeyStoneAutoCorrectionTimer::KEY_STONE_STATE_DETECT: {
        emit needUpdateZoomSlider();
        VexaGstSourceInfo info;
        if (!graph->getSourceInfo(source, info)) {
            qInfo().noquote() << "keystoneTimeOutExecute" << "[fail][getSourceInfo] => " + id;
            return;
        }
        const int w = info.getSize().width();
        const int h = info.getSize().height();
        // The full picture as a quadrilateral; its top left corner is left at the default point.
        // It goes into the record before the search, so a failed detection does not leave the
        // corners of an earlier document behind.
        VexaGstQuad whole;
        whole.topRight = QPoint(w, 0);
        whole.bottomLeft = QPoint(0, h);
        whole.bottomRight = QPoint(w, h);
        setRecord(false, &whole);
        VexaGstQuad q;
        if (!getKeyStoneCorrectionLargetestDetection(id, QSize(w, h), 5, q)) {
            setRecord(false, nullptr);
            qCDebug(lcScene) << "GetLargetestDetection Fail";
            // Nothing found: the former correction is removed, so the user sees the plain picture
            // while the machine waits for the next attempt.
            disableKeystoneIfEnabled(source);
            emit updateKeystoneCorrectionAdjustRect();
            timer->eCurState = KeyStoneAutoCorrectionTimer::KEY_STONE_STATE_DETECT_FAIL_WAIT;
            emit needUpdateZoomSlider();
            timer->nWaitCount = 0;
            emit timer->detectStateChanged(id, KeyStoneAutoCorrectionTimer::KEY_STONE_STATE_DETECT_FAIL_WAIT);
            return;
        }
        // Tested again because the detection takes up to five engine calls. Without this, a
        // correction switched off in the meantime would be applied after all.
        if (!stillAutomatic()) {
            toIdle();
            return;
        }
        // The corners are recorded now, but the detected flag stays false until the engine has
        // accepted them, so other code does not take the correction as being in force too early.
        setRecord(false, &q);
        QRect rect = quadBounds(q);
        getRectForKeystoneCorrectionZoomSize(id, q, rect, keystone::kDefault, -1, -1);
        bool refused = false;
        if (!applyPerspective(source, q, rect, &refused)) {
            emit updateKeystoneCorrectionAdjustRect();
            timer->eCurState = KeyStoneAutoCorrectionTimer::KEY_STONE_STATE_DETECT_FAIL_WAIT;
            emit timer->detectStateChanged(id, KeyStoneAutoCorrectionTimer::KEY_STONE_STATE_DETECT_FAIL_WAIT);
            timer->nWaitCount = 0;
            return;
        }
        emit timer->detectStateChanged(id, KeyStoneAutoCorrectionTimer::KEY_STONE_STATE_DETECT);
        // The reference for tracking is the quadrilateral that was applied. It is not renewed
        // while tracking, so a slow drift adds up against it and is noticed in the end, which a
        // comparison with the previous tick would miss.
        timer->oLastQuad = q;
        qInfo() << "keystoneTimeOutExecute" << " finalQuad =  " << q.topLeft << q.topRight << q.bottomLeft
                << q.bottomRight;
        graph->stopDrawQuad();
        setRecord(true, &q);
        emit needUpdateZoomSlider();
        timer->eCurState = KeyStoneAutoCorrectionTimer::KEY_STONE_STATE_TRACK;
        return;
    }
    case KeyStoneAutoCorrectionTimer::KEY_STONE_STATE_TRACK: {
        VexaGstSourceInfo info;
        if (!graph->getSourceInfo(source, info)) {
            qInfo().noquote() << "keystoneTimeOutExecute" << "[fail][getSourceInfo] => " + id;
            emit timer->detectStateChanged(id, KeyStoneAutoCorrectionTimer::KEY_STONE_STATE_TRACK);
            return;
        }
        const int w = info.getSize().width();
        const int h = info.getSize().height();
        VexaGstQuad q;
        if (!getKeyStoneCorrectionLargetestDetection(id, QSize(w, h), 5, q)) {
            qInfo() << "keystoneTimeOutExecute" << " CONTINUE FAIL.";
            // Losing the document for a moment, for example behind a hand, does not remove the
            // correction. The machine pauses and returns to TRACK with the same reference.
            timer->eCurState = KeyStoneAutoCorrectionTimer::KEY_STONE_STATE_TRACK_FAIL_WAIT;
            emit timer->detectStateChanged(id, KeyStoneAutoCorrectionTimer::KEY_STONE_STATE_TRACK_FAIL_WAIT);
            return;
        }
        if (keystone::sameQuad(q, timer->oLastQuad)) {
            return;
        }
        // A movement does not trigger a new correction at once. The wait gives the document time
        // to come to rest; smaller differences change nothing, so the picture does not tremble
        // with the detection.
        if (keystone::documentMoved(q, timer->oLastQuad, w, h)) {
            timer->eCurState = KeyStoneAutoCorrectionTimer::KEY_STONE_STATE_MOVED_WAIT;
            timer->nWaitCount = 0;
        }
        return;
    }
    case KeyStoneAutoCorrectionTimer::KEY_STONE_STATE_DETECT_FAIL_WAIT:
    case KeyStoneAutoCorrectionTimer::KEY_STONE_STATE_MOVED_WAIT: {
        // The count is compared before it is raised. With an interval of 500 the limit is 1000 /
        // 500 = 2: the ticks with n = 0 and n = 1 wait, the third switches to DETECT, and the
        // fourth detects, about two seconds after the wait began.
        const int n = timer->nWaitCount++;
        if (n >= 1000 / timer->interval()) {
            timer->nWaitCount = 0;
            timer->eCurState = KeyStoneAutoCorrectionTimer::KEY_STONE_STATE_DETECT;
        }
        return;
    }
    case KeyStoneAutoCorrectionTimer::KEY_STONE_STATE_TRACK_FAIL_WAIT: {
        qInfo() << "keystoneTimeOutExecute" << "  WAIT FOR REDETECT.";
        const int n = timer->nWaitCount++;
        // Integer division makes the limit 100 / 500 = 0, so the first tick already returns to
        // TRACK and the following one looks for the document again, about one second after it was
        // lost.
        if (n >= 100 / timer->interval()) {
            timer->nWaitCount = 0;
            timer->eCurState = KeyStoneAutoCorrectionTimer::KEY_STONE_STATE_TRACK;
        }
        return;
    }
    default:
        return;
    }
}
