/*
 * Gives panels one object to ask about scenes, devices, hot keys, usage reports and publishing,
 * and hands most calls straight to the singleton that does the work. A replacement can be
 * installed in place of the built-in object, so panels that go through instance() need no change.
 * The methods with logic of their own look up a capability record, connect a panel's slots, search
 * the top-level windows or test a panel's state. Bool results are those of the called object
 * unless a comment below says otherwise.
 */
#include "PanelSceneCalls.h"

#include "PanelShellCalls.h"

#include <QApplication>
#include <QLoggingCategory>
#include <QWidget>

#include <algorithm>

#include "DeviceInfoController.h"
#include "HotkeyFunction.h"
#include "LumiscopeGa.h"
#include "SceneManager.h"
#include "Tool.h"
#include "websocketmanager.h"

Q_LOGGING_CATEGORY(lcPanelCalls, "lumiscope.panels.calls")

namespace {
// A function-local static is built on first use, so installing works even while other statics are
// still being initialized.
std::shared_ptr<PanelSceneCalls>& installed()
{
    static std::shared_ptr<PanelSceneCalls> calls;
    return calls;
}
} // namespace

// Fetch it anew for each use instead of keeping the pointer: install drops its share of the
// earlier replacement, which may destroy it.
PanelSceneCalls* PanelSceneCalls::instance()
{
    static PanelSceneCalls builtIn;
    return installed() ? installed().get() : &builtIn;
}

// A null pointer removes the replacement and brings the built-in object back.
void PanelSceneCalls::install(std::shared_ptr<PanelSceneCalls> calls)
{
    installed() = std::move(calls);
}

QObject* PanelSceneCalls::sceneNotifier()
{
    return SceneManager::singleton();
}

QObject* PanelSceneCalls::hotkeyNotifier()
{
    return HotkeyFunction::singleton();
}

// The same object as sceneNotifier returns, so a panel that connects one signal through both would
// be called twice.
QObject* PanelSceneCalls::eptzNotifier()
{
    return SceneManager::singleton();
}

QObject* PanelSceneCalls::remoteNotifier()
{
    return WebsocketManager::singleton();
}

// False when no child is selected and also when the child has no capability record, since
// supportFunctions then returns an empty list. The child is read only after getCurrentChildInfo
// has succeeded.
bool PanelSceneCalls::selectedChildOffers(int function)
{
    SCENE_CHILD_INFO child;
    return getCurrentChildInfo(child) && supportFunctions(child.strChildId).contains(function);
}

// The panel is known only as a QObject, so the connection goes by name: it must declare
// onUiUpdated() as a slot, and a mismatch shows up as a warning at run time, not when compiling.
// With a queued type the slot runs later from the event loop of the panel's thread. A null
// notifier means no connection.
void PanelSceneCalls::followSceneUpdates(QObject* panel, Qt::ConnectionType type)
{
    if (QObject* scene = sceneNotifier()) {
        QObject::connect(scene, SIGNAL(needUpdateTool()), panel, SLOT(onUiUpdated()), type);
    }
}

// The slot must have exactly this signature; its arguments are key, shift, control, alt and
// keypad, in that order. Calling this twice for one panel makes each press arrive twice.
void PanelSceneCalls::followHotkeys(QObject* panel)
{
    if (QObject* hotkeys = hotkeyNotifier()) {
        QObject::connect(hotkeys, SIGNAL(globalKeyPressed(int, bool, bool, bool, bool)), panel,
                         SLOT(globalKeyPressed(int, bool, bool, bool, bool)));
    }
}

bool PanelSceneCalls::getCurrentChildInfo(SCENE_CHILD_INFO& out)
{
    return SceneManager::singleton()->getCurrentChildInfo(out);
}

// Returns a copy, so a caller may keep or change the list without touching the record. An unknown
// child gives an empty list and a log line, which callers see as a device that offers nothing.
QList<int> PanelSceneCalls::supportFunctions(const QString& childId)
{
    if (DeviceInfoController* device = SceneManager::singleton()->getDeviceInfo(childId)) {
        return device->mSupportFunction;
    }
    qCWarning(lcPanelCalls) << "no capability record for" << childId;
    return {};
}

bool PanelSceneCalls::updateSceneChildFaceEffect(const QString& childId, bool enable, int smoothLevel, int whiteLevel)
{
    return SceneManager::singleton()->updateSceneChildFaceEffect(childId, enable, smoothLevel, whiteLevel);
}

bool PanelSceneCalls::updateSceneChildKeystoneCorrection(const QString& childId, bool enable, float vertical,
                                                         float horizontal, bool final)
{
    return SceneManager::singleton()->updateSceneChildKeystoneCorrection(childId, enable, vertical, horizontal, final);
}

// The corners go top left, top right, bottom left, bottom right. They share one type, as do the
// flags before them, so a swapped pair would still compile.
bool PanelSceneCalls::updateSceneChildKeystoneCorrectionV2(const QString& childId, bool enable, bool isAuto,
                                                           bool isManualDone, bool isForceRefresh, QPointF topLeft,
                                                           QPointF topRight, QPointF bottomLeft, QPointF bottomRight,
                                                           double moveX, double moveY, bool resetPosition)
{
    return SceneManager::singleton()->updateSceneChildKeystoneCorrectionV2(childId, enable, isAuto, isManualDone,
                                                                           isForceRefresh, topLeft, topRight,
                                                                           bottomLeft, bottomRight, moveX, moveY,
                                                                           resetPosition);
}

bool PanelSceneCalls::updateKeystoneCorrectionV2Mode(const QString& childId, int mode, int widthPercent,
                                                     int heightPercent)
{
    return SceneManager::singleton()->updateKeystoneCorrectionV2Mode(childId, mode, widthPercent, heightPercent);
}

bool PanelSceneCalls::resetKeystoneCorrectionDoneZoomSize(const QString& childId)
{
    return SceneManager::singleton()->resetKeystoneCorrectionDoneZoomSize(childId);
}

// The vector is the caller's own; editing it does not change the stored scenes, which takes one of
// the update calls.
QVector<SCENE_INFO> PanelSceneCalls::getSceneInfo()
{
    return SceneManager::singleton()->getSceneInfo();
}

int PanelSceneCalls::getCurrentSceneIndex()
{
    return SceneManager::singleton()->getCurrentSceneIndex();
}

bool PanelSceneCalls::setCurrentChildIndex(int index)
{
    return SceneManager::singleton()->setCurrentChildIndex(index);
}

void PanelSceneCalls::sendGaFunctionOnOff(const QString& childId, const QString& function, bool on)
{
    SceneManager::singleton()->sendGaFunctionOnOff(childId, function, on);
}

void PanelSceneCalls::sendGaFilterValue(const QString& childId, const QString& filter, int value)
{
    SceneManager::singleton()->sendGaFilterValue(childId, filter, value);
}

void PanelSceneCalls::sendGaKeyStoneCorrectionMode(const QString& childId, bool isAuto)
{
    SceneManager::singleton()->sendGaKeyStoneCorrectionMode(childId, isAuto);
}

void PanelSceneCalls::setResourceFolder(const QString& childId, const QString& folder)
{
    SceneManager::singleton()->setResourceFolder(childId, folder);
}

bool PanelSceneCalls::updateSceneChildFace2d(const QString& childId, const QString& filePath)
{
    return SceneManager::singleton()->updateSceneChildFace2d(childId, filePath);
}

bool PanelSceneCalls::enableFace2D(const QString& childId, bool enable)
{
    return SceneManager::singleton()->enableFace2D(childId, enable);
}

bool PanelSceneCalls::updateSceneChildInfo(const SCENE_CHILD_INFO& child, bool addToGraph)
{
    return SceneManager::singleton()->updateSceneChildInfo(child, addToGraph);
}

// The two zoom values come before the switch, the mode and the preset after it. Neighbouring ints
// compile in any order, so check the sequence when adding an argument.
bool PanelSceneCalls::updateEptz(const QString& childId, int keystoneBeforeDoneZoom, int originalZoom, bool on,
                                 int mode, int selectedPreset, bool presetPicked)
{
    return SceneManager::singleton()->updateEptz(childId, keystoneBeforeDoneZoom, originalZoom, on, mode,
                                                 selectedPreset, presetPicked);
}

bool PanelSceneCalls::setEptzRestore(const SCENE_CHILD_INFO& child)
{
    return SceneManager::singleton()->setEptzRestore(child);
}

bool PanelSceneCalls::refreshEptzSnapshot(const QString& childId, bool force)
{
    return SceneManager::singleton()->refreshEptzSnapshot(childId, force);
}

QImage PanelSceneCalls::getEptzSnapshotImage(const QString& childId)
{
    return SceneManager::singleton()->getEptzSnapshotImage(childId);
}

// The manager's call also delivers rotation, mirroring and a default flag; these land in locals
// and are dropped, so out receives just position, zoom and size. Use out only when the result is
// true.
bool PanelSceneCalls::getEptzPreset(const QString& childId, int sceneIndex, int preset, Preset& out)
{
    int rotate = 0;
    int rotateCount = 0;
    int mirror = 0;
    bool isDefault = false;
    return SceneManager::singleton()->getEptzCurrentProfileEptzInfo(childId, true, sceneIndex, preset, out.x, out.y,
                                                                    out.zoom, rotate, rotateCount, mirror, isDefault,
                                                                    out.width, out.height);
}

bool PanelSceneCalls::turnOnOffBodyDetection(const QString& childId, bool on)
{
    return SceneManager::singleton()->turnOnOffBodyDetection(childId, on);
}

bool PanelSceneCalls::turnOnOffFaceDetection(const QString& childId, bool on)
{
    return SceneManager::singleton()->turnOnOffFaceDetection(childId, on);
}

// There is no separate setting for the models: this is the general resource folder kept by Tool.
QString PanelSceneCalls::aiModelFolder()
{
    return Tool::singleton()->m_strResourceFolder;
}

void PanelSceneCalls::sendGaEptzMode(const QString& childId, int mode)
{
    SceneManager::singleton()->sendGaEptzMode(childId, mode);
}

// The report is filed under the product name, which only the capability record holds. Without a
// record the pick is logged and not reported.
void PanelSceneCalls::sendGaEptzPreset(const QString& childId, int preset)
{
    DeviceInfoController* device = SceneManager::singleton()->getDeviceInfo(childId);
    if (!device) {
        qCWarning(lcPanelCalls) << "no capability record for" << childId << ": preset pick not reported";
        return;
    }
    LumiscopeGa::singleton()->sendDeviceEptzManualModeSelectSceneIndex(device->mDeviceGaProductName, preset);
}

void PanelSceneCalls::publishEptzImage(int preset, const QByteArray& png)
{
    WebsocketManager::singleton()->updateEptzImage(preset, png);
}

// True says that the effects were handed over, not that a client received them.
bool PanelSceneCalls::publishFaceEffects(const QVector<FACE_EFFECT>& effects)
{
    WebsocketManager::singleton()->setFaceEffect(effects);
    return true;
}

// Goes to the reporting object directly, as no child or product name is needed.
void PanelSceneCalls::sendHotKeyUsing(const QString& hotKey)
{
    LumiscopeGa::singleton()->sendHotKeyUsing(hotKey);
}

void PanelSceneCalls::sendClickEvent(const QString& name)
{
    LumiscopeGa::singleton()->sendClickEvent(name);
}

// Recognizes the main window by its class name through the meta-object system, which avoids
// depending on its header; renaming that class would make this return false without a compile
// error. Hidden windows count too, because topLevelWidgets lists them.
bool PanelSceneCalls::mainWindowExists()
{
    const QWidgetList windows = QApplication::topLevelWidgets();
    return std::any_of(windows.cbegin(), windows.cend(),
                       [](const QWidget* window) { return window->inherits("LumiscopeV4"); });
}

// Answered by PanelShellCalls, whichever object its instance() returns at that moment.
bool PanelSceneCalls::updateZoomSliderPos()
{
    return PanelShellCalls::instance()->updateZoomSliderPos(true);
}

// The function number is ignored; the panel alone decides. A null panel or one without a parent
// counts as closed. isHidden looks at the panel's own state, so a panel that was not hidden itself
// still counts as open while its parent window is hidden.
bool PanelSceneCalls::isFunctionOpen(int, const QWidget* panel)
{
    return panel && panel->parentWidget() && !panel->isHidden();
}
