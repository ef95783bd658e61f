/*
 * Drives camera focus from three sources: the panel's widgets, the refresh signal of SceneManager
 * and a global hot key. On a refresh, onUiUpdated walks the current scene's cameras; each goes
 * through resolveCamera, which loads its range into the shared members m_nFocusMin, m_nFocusMax,
 * m_nFocusDefault and m_nFocusStep and picks value and mode. For the selected camera the result is
 * put into the slider and the mode box, whose change handlers write to device, cache and settings
 * store; the other cameras are written directly. Because the range members hold one camera at a
 * time, the selected one has to be resolved last. m_bSkipDeviceFocusWrite is raised in
 * resolveCamera and must be lowered by its caller.
 */
#include "widgetautofocus.h"

#include <QLoggingCategory>
#include <QResizeEvent>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
#include <QTimer>

#include <algorithm>

#include "ButtonTextFit.h"
#include "DeviceInfoController.h"
#include "DeviceSettingController.h"
#include "FixAutoFocusControllerMacOs.h"
#include "GlobalSettingController.h"
#include "HotkeyFunction.h"
#include "LumiscopeGa.h"
#include "PanelHotKey.h"
#include "SceneManager.h"
#include "ui_WidgetAutoFocus.h"
#include "websocketmanager.h"
#include "WidgetFont.h"

Q_LOGGING_CATEGORY(lcFocus, "lumi.panels.focus")

namespace {
using Flag = VexaGstDeviceController::CONTROL_FLAG;

constexpr int kFocusFunction = 800; // the side bar's focus function
// A held button steps every 10 ms, so at most about 100 steps a second. The first step comes one
// interval after the press, because starting a QTimer does not fire it at once.
constexpr int kRepeatIntervalMs = 10;
const char kGaProperty[] = "PropertyAuto_Focus";

using widget_font::setPointSize;
} // namespace

// The on_... slots have no connect call here: the generated setupUi links them by object name, so
// renaming a widget or a slot cuts the link without a compile error. Both timers are children of
// the panel and are deleted with it. The distance row starts disabled and is enabled once a mode
// has been applied.
WidgetAutoFocus::WidgetAutoFocus(QWidget* parent)
    : QWidget(parent)
    , ui(new Ui::WidgetAutoFocus)
{
    ui->setupUi(this);
    updateFontSizeForMac();
    // Resizes of the button arrive through eventFilter, which refits its caption.
    ui->btnRefocus->installEventFilter(this);
    ui->focusModeWidget->hide();
    ui->focusDistWidget->setEnabled(false);
    ui->focusDistLabelWidget->setEnabled(false);
    m_pAddTimer = new QTimer(this);
    m_pSubstractTimer = new QTimer(this);
    connect(m_pSubstractTimer, &QTimer::timeout, this, &WidgetAutoFocus::substractFocusValue);
    connect(m_pAddTimer, &QTimer::timeout, this, &WidgetAutoFocus::addFocusValue);
    connect(SceneManager::singleton(), &SceneManager::needUpdateTool, this, &WidgetAutoFocus::onUiUpdated);
    connect(HotkeyFunction::singleton(), &HotkeyFunction::globalKeyPressed, this, &WidgetAutoFocus::globalKeyPressed);
    ui->comboBox->setItemDelegate(new QStyledItemDelegate(ui->comboBox));
}

WidgetAutoFocus::~WidgetAutoFocus()
{
    delete ui;
}

// The 14 points of the refocus button are also the size from which fitRefocusButtonText steps
// down, so the two numbers belong together.
void WidgetAutoFocus::updateFontSizeForMac()
{
    const QFont base = font();
    setPointSize(ui->titleLabel, base, 15);
    setPointSize(ui->subTitleLabel, base, 15);
    setPointSize(ui->comboBox, base, 15);
    setPointSize(ui->focusDistLabel, base, 15);
    setPointSize(ui->btnRefocus, base, 14);
}

void WidgetAutoFocus::setSliderRowEnabled(bool enabled)
{
    ui->focusDistSlider->setEnabled(enabled);
    ui->focusDistWidget->setEnabled(enabled);
    ui->focusDistLabelWidget->setEnabled(enabled);
}

// Runs when a camera's range first enters the cache, not on each refresh. The maximum comes before
// the minimum, and as both are int a swapped call would still compile.
void WidgetAutoFocus::publishFocusRange(const QString& childId, int maximum, int minimum)
{
    // The web-socket control server answers "getManualFocusRange" with it.
    FOCUS_RANGE range;
    range.nMax = maximum;
    range.nMin = minimum;
    WebsocketManager::singleton()->addFocusRange(childId, range);
}

// Checks against m_nFocusMin and m_nFocusMax, so resolveCamera must have set them for this same
// camera first. With a range of 0 to 250, a stored 120 is returned as it is; a stored 300 is
// dropped and the camera is asked instead. The fallback is used when that read fails.
int WidgetAutoFocus::focusValueFor(VexaGstDeviceController* controller, DeviceSettingController* store, int fallback)
{
    int value = store->getWebCamParameterFocus();
    if (value < m_nFocusMin || value > m_nFocusMax) {
        value = fallback;
        if (!controller->getFocus(value)) {
            qCInfo(lcFocus) << "the camera's focus cannot be read: its default is used";
            // Set again because the failed read received value by reference and may have changed
            // it.
            value = fallback;
        }
    }
    return value;
}

// On success the four range members describe this camera until the next call. If the result is
// automatic mode, m_bSkipDeviceFocusWrite is left on, and the caller must clear it on every path
// after a true result; otherwise later slider moves would no longer reach the device.
bool WidgetAutoFocus::resolveCamera(const QString& childId, VexaGstDeviceController* controller,
                                    DeviceSettingController* store, int& value, int& mode)
{
    PROPERTY_SETTING record = m_mapFocusSetting.value(childId);
    // A step of -1 marks a range not read yet. Testing the step and not the key matters because
    // manualUpdateValue can insert a record that holds only a value; such a record still gets its
    // range here and keeps its nValue.
    if (record.nStep == -1) {
        int minimum = 0;
        int maximum = 0;
        int defaultValue = 0;
        int step = 0;
        // Nothing is cached on this exit or the next, so the following refresh asks the camera
        // again.
        if (!controller->getFocusSetting(minimum, maximum, defaultValue, step)) {
            qCDebug(lcFocus) << "-, !getFocusSetting" << childId;
            return false;
        }
        if (minimum >= maximum) {
            qCDebug(lcFocus) << "-, min >= max" << childId;
            return false;
        }
        publishFocusRange(childId, maximum, minimum);
        record.nMin = minimum;
        record.nMax = maximum;
        record.nDefault = defaultValue;
        record.nStep = step;
        // Both modes start at 0, so a failed read leaves no mode bit set: the mode matches neither
        // automatic nor manual, and the camera counts as having no automatic focus.
        Flag focusMode = static_cast<Flag>(0);
        controller->getFocusMode(focusMode);
        record.nFocusMode = focusMode;
        Flag settingMode = static_cast<Flag>(0);
        controller->getFocusSettingMode(settingMode);
        record.nSettingMode = settingMode;
        m_mapFocusSetting.insert(childId, record);
    }
    m_nFocusMin = record.nMin;
    m_nFocusMax = record.nMax;
    m_nFocusDefault = record.nDefault;
    m_nFocusStep = record.nStep;

    value = focusValueFor(controller, store, record.nDefault);
    mode = record.nFocusMode;
    const int storedAuto = store->getWebCamParameterFocusAuto();
    // A negative flag means no stored choice, and the camera's mode stands. Otherwise 1 selects
    // automatic and other values select manual.
    if (storedAuto >= 0) {
        mode = storedAuto == 1 ? VexaGstDeviceController::CONTROL_FLAG_AUTO : VexaGstDeviceController::CONTROL_FLAG_MANUAL;
    }
    if (mode == VexaGstDeviceController::CONTROL_FLAG_AUTO) {
        // In automatic mode the focus value is only to be shown and stored; the flag stops
        // manualUpdateValue from sending it to the camera.
        m_bSkipDeviceFocusWrite = true;
    }
    return true;
}

// Updates the unselected cameras first and the selected one last, so that the slider, the step
// buttons and restore work with the selected camera's range.
void WidgetAutoFocus::onUiUpdated()
{
    SceneManager* scenes = SceneManager::singleton();
    const QVector<SCENE_INFO> sceneList = scenes->getSceneInfo();
    const int sceneIndex = scenes->getCurrentSceneIndex();
    if (sceneIndex < 0 || sceneIndex >= sceneList.size()) {
        qCDebug(lcFocus) << "-, scene index out of range:" << sceneIndex;
        return;
    }
    SCENE_CHILD_INFO selected;
    scenes->getCurrentChildInfo(selected);
    QVector<SCENE_CHILD_INFO> children = sceneList.at(sceneIndex).childList;
    for (SCENE_CHILD_INFO& child : children) {
        if (child.strChildId != selected.strChildId) {
            updateDeviceValue(&child);
        }
    }
    DeviceInfoController* info = selected.strChildId.isEmpty() ? nullptr : scenes->getDeviceInfo(selected.strChildId);
    // The order keeps index 2 valid. With once support the third entry must exist before
    // updateCurrentDeviceUi selects it. Without it, the selection first moves to 0 or 1 and the
    // entry goes afterwards; removing the current entry would make Qt choose another index and run
    // the change handler by itself.
    if (info && info->mSupportOnceAutoFocus) {
        updateCombobox(selected.strChildId);
        updateCurrentDeviceUi();
    } else {
        updateCurrentDeviceUi();
        updateCombobox(selected.strChildId);
    }
}

// Switches between two entries and three: index 0 is manual, 1 automatic, 2 the once mode. An
// existing third entry gets its text set again, which is how it follows a language change.
void WidgetAutoFocus::updateCombobox(QString childId)
{
    DeviceInfoController* info = childId.isEmpty() ? nullptr : SceneManager::singleton()->getDeviceInfo(childId);
    const bool once = info && info->mSupportOnceAutoFocus;
    const int count = ui->comboBox->count();
    if (once) {
        if (count == 3) {
            ui->comboBox->setItemText(2, tr("LAB_FIXED_FOCUS"));
        } else if (count == 2) {
            ui->comboBox->addItem(tr("LAB_FIXED_FOCUS"));
        }
    } else if (count == 3) {
        ui->comboBox->removeItem(2);
    }
}

// Works by moving the widgets and letting their change handlers write. Qt emits no change signal
// when a value or index stays the same, so the handlers are called by hand where the write is
// still needed.
void WidgetAutoFocus::updateCurrentDeviceUi()
{
    SceneManager* scenes = SceneManager::singleton();
    SCENE_CHILD_INFO child;
    if (!scenes->getCurrentChildInfo(child)) {
        return;
    }
    VexaGstDeviceController* controller = scenes->getDeviceController(child.strChildId);
    DeviceSettingController* store = scenes->getDeviceSetting(child.strChildId, QString(), -1);
    DeviceInfoController* info = scenes->getDeviceInfo(child.strChildId);
    if (!controller || !store || !info) {
        qCDebug(lcFocus) << "-, no controller, store or capability record for" << child.strChildId;
        return;
    }
    int value = 0;
    int mode = 0;
    if (!resolveCamera(child.strChildId, controller, store, value, mode)) {
        return;
    }

    // The range first, without the slider's own clamping reaching the camera.
    const int before = ui->focusDistSlider->value();
    {
        // setRange clamps the old value to the new limits. Unblocked, that clamped number would be
        // written to the newly selected camera as if the user had chosen it.
        const QSignalBlocker blocker(ui->focusDistSlider);
        ui->focusDistSlider->setRange(m_nFocusMin, m_nFocusMax);
        ui->focusDistSlider->setSingleStep(m_nFocusStep);
        ui->focusDistSlider->setPageStep(m_nFocusStep);
    }
    // Covers a clamp that lands on the wanted value. With the slider at 80 and a new range of 0 to
    // 50, it clamps silently to 50; if 50 is also wanted, setValue would emit nothing, so the
    // handler is called directly. If 30 is wanted, setValue(30) emits as usual.
    if (ui->focusDistSlider->value() != before && ui->focusDistSlider->value() == value) {
        on_focusDistSlider_valueChanged(value);
    } else {
        ui->focusDistSlider->setValue(value);
    }

    const PROPERTY_SETTING record = m_mapFocusSetting.value(child.strChildId);
    // Without the automatic bit in its setting modes, a camera leaves the mode box and the stored
    // automatic flag untouched.
    if (record.nSettingMode & VexaGstDeviceController::CONTROL_FLAG_AUTO) {
        ui->comboBox->setEnabled(true);
        if (mode == VexaGstDeviceController::CONTROL_FLAG_AUTO) {
            const int target = info->mSupportOnceAutoFocus && store->getWebCamParameterFocus_AutoFocusMode() ? 2 : 1;
            // setCurrentIndex is silent when the index is already the target, so the mode is
            // applied by hand in that case.
            if (ui->comboBox->currentIndex() == target) {
                on_comboBox_currentIndexChanged(target);
            }
            ui->comboBox->setCurrentIndex(target);
            ui->focusDistSlider->setEnabled(false);
        } else {
            // From index 1 the setCurrentIndex below emits and runs the handler. From index 0 it
            // would stay silent, hence the direct call.
            if (ui->comboBox->currentIndex() != 1) {
                on_comboBox_currentIndexChanged(0);
            }
            ui->comboBox->setCurrentIndex(0);
            ui->focusDistSlider->setEnabled(true);
        }
        store->setWebCamParameterFocusAuto(mode == VexaGstDeviceController::CONTROL_FLAG_AUTO ? 1 : 0);
    }
    // Cleared only after both slider and mode box are set, since their handlers run inside the
    // calls above.
    m_bSkipDeviceFocusWrite = false;
}

// Does for an unselected camera what updateCurrentDeviceUi does through the widgets: value first,
// then mode, with direct calls instead of slider and mode box signals. The flag raised by
// resolveCamera is lowered on both ways out after it.
void WidgetAutoFocus::updateDeviceValue(SCENE_CHILD_INFO* child)
{
    SceneManager* scenes = SceneManager::singleton();
    const QString id = child->strChildId;
    VexaGstDeviceController* controller = scenes->getDeviceController(id);
    DeviceSettingController* store = scenes->getDeviceSetting(id, QString(), -1);
    if (!controller || !store) {
        return;
    }
    int value = 0;
    int mode = 0;
    if (!resolveCamera(id, controller, store, value, mode)) {
        return;
    }
    manualUpdateValue(id, value);
    if (!(m_mapFocusSetting.value(id).nSettingMode & VexaGstDeviceController::CONTROL_FLAG_AUTO)) {
        m_bSkipDeviceFocusWrite = false;
        return;
    }
    ui->comboBox->setEnabled(true);
    const bool automatic = mode == VexaGstDeviceController::CONTROL_FLAG_AUTO;
    manualUpdateAutoValue(id, automatic);
    sendGaIsAuto(id, QLatin1String(kGaProperty), automatic);
    store->setWebCamParameterFocusAuto(automatic ? 1 : 0);
    m_bSkipDeviceFocusWrite = false;
}

// Writes to the camera only if the value differs from the last one recorded and the skip flag is
// down. The store takes the value in each case, even when the camera refuses it; the cache takes
// it unless the camera refused, so the next call with the same value tries again.
void WidgetAutoFocus::manualUpdateValue(QString childId, int value)
{
    qCDebug(lcFocus) << "value = " << value;
    SceneManager* scenes = SceneManager::singleton();
    VexaGstDeviceController* controller = scenes->getDeviceController(childId);
    DeviceSettingController* store = scenes->getDeviceSetting(childId, QString(), -1);
    if (!controller || !store) {
        return;
    }
    const bool cached = m_mapFocusSetting.contains(childId);
    PROPERTY_SETTING record = m_mapFocusSetting.value(childId);
    const bool unchanged = cached ? record.nValue == value : value == -1;
    // Stays true when the write is skipped, so the value is recorded in automatic mode too. The
    // switch to manual does not depend on this record, because it calls setFocus itself.
    bool kept = true;
    if (!unchanged && !m_bSkipDeviceFocusWrite) {
        kept = controller->setFocus(value);
    }
    if (kept) {
        record.nValue = value;
    }
    m_mapFocusSetting.insert(childId, record);
    store->setWebCamParameterFocus(value);
}

void WidgetAutoFocus::on_focusDistSlider_valueChanged(int value)
{
    SCENE_CHILD_INFO child;
    SceneManager::singleton()->getCurrentChildInfo(child);
    manualUpdateValue(child.strChildId, value);
}

// Applies a mode for the selected camera: 0 manual, 1 automatic, 2 once. Also called directly by
// the refresh and by restore when the index does not change, so it has to cope with repeats; the
// inState test keeps a repeat from writing to the camera again.
void WidgetAutoFocus::on_comboBox_currentIndexChanged(int index)
{
    SceneManager* scenes = SceneManager::singleton();
    SCENE_CHILD_INFO child;
    scenes->getCurrentChildInfo(child);
    VexaGstDeviceController* controller = scenes->getDeviceController(child.strChildId);
    DeviceSettingController* store = scenes->getDeviceSetting(child.strChildId, QString(), -1);
    // Qt reports index -1 when the box has no current entry.
    if (!controller || !store || index < 0) {
        return;
    }
    qCDebug(lcFocus) << "info.strChildId =" << child.strChildId;

    setSliderRowEnabled(index == 0);
    ui->focusDistLabelWidget->setVisible(index != 1 && index != 2);
    ui->focusDistWidget->setVisible(index != 1 && index != 2);
    ui->horizontalWidget->setVisible(index == 2);

    const Flag target = (index == 1 || index == 2) ? VexaGstDeviceController::CONTROL_FLAG_AUTO
                                                   : VexaGstDeviceController::CONTROL_FLAG_MANUAL;
    // Read before the flag is overwritten below, since it decides whether the camera is already in
    // the requested state. Entries 1 and 2 share CONTROL_FLAG_AUTO, so the mode alone cannot tell
    // them apart: going from 1 to 2, the cached mode matches, but once is still false, so inState
    // becomes false and the switch is carried out.
    const bool once = store->getWebCamParameterFocus_AutoFocusMode();
    const bool cached = m_mapFocusSetting.contains(child.strChildId);
    PROPERTY_SETTING record = m_mapFocusSetting.value(child.strChildId);
    bool inState = cached && record.nFocusMode == target;
    if (index == 1) {
        inState = inState && !once;
    } else if (index == 2) {
        inState = inState && once;
    }
    bool applied = true;
    if (!inState) {
        if (index == 1 || index == 2) {
            qCDebug(lcFocus) << "setFocusMode = true";
            store->setWebCamParameterFocus_AutoFocusMode(index == 2);
            applied = controller->setFocusMode(VexaGstDeviceController::CONTROL_FLAG_AUTO);
            forceUpdateAutoFocusMode(child.strChildId, index == 2);
        } else {
            qCDebug(lcFocus) << "setFocusMode = false";
            applied = controller->setFocusMode(VexaGstDeviceController::CONTROL_FLAG_MANUAL);
            const int value = focusValueFor(controller, store, m_nFocusDefault);
            // setFocus stands first so that it runs even when the mode change failed; the other
            // way round, && would skip it. Both must succeed for the mode to be recorded.
            applied = controller->setFocus(value) && applied;
        }
    }
    // After a failure the cached mode stays as it was, so a later call finds a mismatch and tries
    // again.
    if (applied) {
        record.nFocusMode = target;
    }
    m_mapFocusSetting.insert(child.strChildId, record);
    store->setWebCamParameterFocusAuto(index == 1 || index == 2 ? 1 : 0);
    sendGaIsAuto(child.strChildId, QLatin1String(kGaProperty), index == 1 || index == 2);
}

// Counterpart of on_comboBox_currentIndexChanged for unselected cameras. It leaves the stored once
// choice alone and only reads it.
void WidgetAutoFocus::manualUpdateAutoValue(QString childId, bool bAuto)
{
    SceneManager* scenes = SceneManager::singleton();
    VexaGstDeviceController* controller = scenes->getDeviceController(childId);
    DeviceSettingController* store = scenes->getDeviceSetting(childId, QString(), -1);
    DeviceInfoController* info = scenes->getDeviceInfo(childId);
    if (!controller || !store || !info) {
        return;
    }
    qCDebug(lcFocus) << "info.strChildId =" << childId;
    setSliderRowEnabled(!bAuto);

    const Flag target = bAuto ? VexaGstDeviceController::CONTROL_FLAG_AUTO : VexaGstDeviceController::CONTROL_FLAG_MANUAL;
    const bool cached = m_mapFocusSetting.contains(childId);
    PROPERTY_SETTING record = m_mapFocusSetting.value(childId);
    bool applied = true;
    // A camera without once support is written only when its cached mode differs from the target.
    // One with once support skips this shortcut and gets its mode on every refresh.
    if (!info->mSupportOnceAutoFocus && (!cached || record.nFocusMode == target)) {
        if (bAuto) {
            updateAutoFocusMode(childId, store->getWebCamParameterFocus_AutoFocusMode());
        }
    } else if (bAuto) {
        qCDebug(lcFocus) << "setFocusMode = true";
        applied = controller->setFocusMode(VexaGstDeviceController::CONTROL_FLAG_AUTO);
        updateAutoFocusMode(childId, store->getWebCamParameterFocus_AutoFocusMode());
    } else {
        qCDebug(lcFocus) << "setFocusMode = false";
        applied = controller->setFocusMode(VexaGstDeviceController::CONTROL_FLAG_MANUAL);
        const int value = focusValueFor(controller, store, record.nDefault);
        applied = controller->setFocus(value) && applied;
    }
    if (applied) {
        record.nFocusMode = target;
    }
    m_mapFocusSetting.insert(childId, record);
}

// Compares the controller's state with the wanted mode and acts only on a match. Masking off the
// low four bits leaves the family: state 0x12 gives 0x10, which leads to continuous focus if bOnce
// is false and to nothing if it is true; 0x21 gives 0x20, which works the other way round. State 0
// is accepted for both modes, but only with force.
void WidgetAutoFocus::switchOnceRegister(const char* operation, QString childId, bool bOnce, bool force)
{
    DeviceInfoController* info = childId.isEmpty() ? nullptr : SceneManager::singleton()->getDeviceInfo(childId);
    if (!info || !info->mSupportOnceAutoFocus) {
        return;
    }
    FixAutoFocusControllerMacOs* controller = FixAutoFocusControllerMacOs::singleton();
    // If the read leaves the -1 in place, the mask yields neither 0x10 nor 0x20 and the state is
    // not 0, so nothing is sent.
    int state = -1;
    controller->getCurrentState(state);
    const int family = state & ~0x0F;
    const char* once = bOnce ? "true" : "false";
    if ((family == 0x10 || (force && state == 0)) && !bOnce) {
        qInfo() << operation << "[FixAutoFocusController] ContinueAutoFocus " << state << once;
        controller->setContinueAutoFocusMode();
    } else if ((family == 0x20 || (force && state == 0)) && bOnce) {
        qInfo() << operation << "[FixAutoFocusController] OnceAutoFocus " << state << once;
        controller->setOnceAutoFocusMode();
    } else {
        qInfo() << operation << "[FixAutoFocusController] Do Nothing " << state << once;
    }
}

// Used on a refresh: without force, a state of 0 is left alone.
void WidgetAutoFocus::updateAutoFocusMode(QString childId, bool bOnce)
{
    switchOnceRegister("updateAutoFocusMode", childId, bOnce, false);
}

// Used when the mode box changes the mode: force lets the switch go through from state 0 as well.
void WidgetAutoFocus::forceUpdateAutoFocusMode(QString childId, bool bOnce)
{
    switchOnceRegister("forceUpdateAutoFocusMode", childId, bOnce, true);
}

// Sends the once command without looking at the current state, since each press is meant to focus
// anew.
void WidgetAutoFocus::refocusAtOnceFocusMode(QString childId)
{
    DeviceInfoController* info = SceneManager::singleton()->getDeviceInfo(childId);
    if (!info || !info->mSupportOnceAutoFocus) {
        return;
    }
    FixAutoFocusControllerMacOs::singleton()->setOnceAutoFocusMode();
}

void WidgetAutoFocus::on_substractButton_pressed()
{
    m_pSubstractTimer->start(kRepeatIntervalMs);
}

// Reports one value for the whole hold; reporting from the step slots would send one for every 10
// ms step.
void WidgetAutoFocus::stopStepping(QTimer* repeat)
{
    repeat->stop();
    SCENE_CHILD_INFO child;
    if (SceneManager::singleton()->getCurrentChildInfo(child)) {
        sendGaValue(child.strChildId, QLatin1String(kGaProperty), ui->focusDistSlider->value());
    }
}

void WidgetAutoFocus::on_substractButton_released()
{
    stopStepping(m_pSubstractTimer);
}

void WidgetAutoFocus::on_addButton_pressed()
{
    m_pAddTimer->start(kRepeatIntervalMs);
}

void WidgetAutoFocus::on_addButton_released()
{
    stopStepping(m_pAddTimer);
}

// Moves the slider, whose change handler then writes to camera and store. The step stops at the
// limit: from 3 with a step of 5 and a minimum of 0, the result is 0 and not -2.
void WidgetAutoFocus::substractFocusValue()
{
    ui->focusDistSlider->setValue(std::max(ui->focusDistSlider->value() - m_nFocusStep, m_nFocusMin));
}

void WidgetAutoFocus::addFocusValue()
{
    ui->focusDistSlider->setValue(std::min(ui->focusDistSlider->value() + m_nFocusStep, m_nFocusMax));
}

// Reports at the end of a drag, because valueChanged can fire many times during one.
void WidgetAutoFocus::on_focusDistSlider_sliderReleased()
{
    SCENE_CHILD_INFO child;
    if (SceneManager::singleton()->getCurrentChildInfo(child)) {
        sendGaValue(child.strChildId, QLatin1String(kGaProperty), ui->focusDistSlider->value());
    }
}

// Selects plain automatic focus, then puts the slider on the selected camera's default. If the box
// already stands on 1, setCurrentIndex emits nothing, so the handler is called by hand to apply
// the mode anyway.
void WidgetAutoFocus::on_restoreButton_clicked()
{
    if (ui->comboBox->currentIndex() == 1) {
        on_comboBox_currentIndexChanged(1);
    }
    ui->comboBox->setCurrentIndex(1);
    ui->focusDistSlider->setValue(m_nFocusDefault);
    LumiscopeGa::singleton()->sendClickEvent(QStringLiteral("RestoreDefaults_AutoFocus"));
}

void WidgetAutoFocus::on_btnRefocus_clicked()
{
    SceneManager* scenes = SceneManager::singleton();
    SCENE_CHILD_INFO child;
    scenes->getCurrentChildInfo(child);
    VexaGstDeviceController* controller = scenes->getDeviceController(child.strChildId);
    DeviceInfoController* info = child.strChildId.isEmpty() ? nullptr : scenes->getDeviceInfo(child.strChildId);
    DeviceSettingController* store = scenes->getDeviceSetting(child.strChildId, QString(), -1);
    if (!controller || !info) {
        return;
    }
    if (info->mSupportOnceAutoFocus && store && store->getWebCamParameterFocus_AutoFocusMode()) {
        refocusAtOnceFocusMode(child.strChildId);
    } else {
        // Leaving automatic mode and entering it again makes the change visible to the device,
        // where setting the same mode twice might not. The cached mode is not touched, as the
        // sequence ends in automatic.
        controller->setFocusMode(VexaGstDeviceController::CONTROL_FLAG_MANUAL);
        controller->setFocusMode(VexaGstDeviceController::CONTROL_FLAG_AUTO);
    }
}

// Ctrl is required whatever modifiers are configured; the rest of the combination is left to
// panel_hotkey::matches. The use is reported before the selected child is checked, so it counts
// even if no camera is switched.
void WidgetAutoFocus::globalKeyPressed(int pressedKey, bool bShift, bool bCtrl, bool bAlt, bool bIsNeedModifier)
{
    if (!bCtrl) {
        return;
    }
    GlobalSettingController* settings = GlobalSettingController::singleton();
    if (!settings->getHotkeyAllowAutoFocus()) {
        return;
    }
    if (!panel_hotkey::matches(settings->getHotkeyAutoFocusKey(), settings->getHotkeyAutoFocusModifiers(), pressedKey,
                               bShift, bAlt, bIsNeedModifier)) {
        return;
    }
    LumiscopeGa::singleton()->sendHotKeyUsing(QStringLiteral("HotKey_AutoFocus"));
    SCENE_CHILD_INFO child;
    if (!SceneManager::singleton()->getCurrentChildInfo(child)) {
        return;
    }
    DeviceInfoController* info = SceneManager::singleton()->getDeviceInfo(child.strChildId);
    if (info && info->mSupportFunction.contains(kFocusFunction)) {
        // From manual this goes to automatic, and from automatic or once back to manual; the once
        // mode is not reachable by key. Changing the index runs the mode handler, which does the
        // actual write.
        ui->comboBox->setCurrentIndex(ui->comboBox->currentIndex() == 0 ? 1 : 0);
    }
}

void WidgetAutoFocus::sendGaValue(QString childId, QString name, int value)
{
    DeviceInfoController* info = childId.isEmpty() ? nullptr : SceneManager::singleton()->getDeviceInfo(childId);
    if (!info) {
        return;
    }
    LumiscopeGa::singleton()->sendDevicePropertyValue(info->mDeviceGaProductName, name, value);
}

void WidgetAutoFocus::sendGaIsAuto(QString childId, QString name, bool bAuto)
{
    DeviceInfoController* info = childId.isEmpty() ? nullptr : SceneManager::singleton()->getDeviceInfo(childId);
    if (!info) {
        return;
    }
    LumiscopeGa::singleton()->sendDevicePropertyIsAuto(info->mDeviceGaProductName, name, bAuto);
}

void WidgetAutoFocus::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    ui->autoFocusWidget->setFixedHeight(height());
}

// Only watches: the event is passed on to the base class, so the button still handles its own
// resize.
bool WidgetAutoFocus::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ui->btnRefocus && event->type() == QEvent::Resize) {
        fitRefocusButtonText();
    }
    return QWidget::eventFilter(watched, event);
}

// The refocus button is narrower than its caption at 14 points in several languages (German
// "Neu fokussieren"): the caption steps down until it shows whole.
void WidgetAutoFocus::fitRefocusButtonText()
{
    button_text::fitToWidth(ui->btnRefocus, 14, 9);
}

// A new caption can be longer without the button being resized, so the fit is repeated here.
// updateCombobox renews the text of the third entry, which is added in code.
void WidgetAutoFocus::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        ui->retranslateUi(this);
        fitRefocusButtonText();
        SCENE_CHILD_INFO child;
        if (SceneManager::singleton()->getCurrentChildInfo(child)) {
            updateCombobox(child.strChildId);
        }
    }
}
