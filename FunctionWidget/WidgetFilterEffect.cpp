/*
 * Keeps a switch and two sliders in step with the selected child's beauty filter, in both
 * directions. A change to a control runs its slot, which goes through applyToSelectedChild to read
 * the child's current record, alter one field and pass the filter on to the scene. onUiUpdated
 * works the other way and copies the record into the controls. Restore and the hot key only move
 * the controls and leave the rest to those slots, while Compare calls the scene without touching
 * the switch.
 */
#include "WidgetFilterEffect.h"

#include <QEvent>
#include <QLoggingCategory>
#include <QResizeEvent>
#include <QTimer>

#include "GlobalSettingController.h"
#include "PanelHotKey.h"
#include "PanelSceneCalls.h"
#include "ResourceCheckRequest.h"
#include "SceneChildInfo.h"
#include "WidgetFont.h"
#include "ui_WidgetFilterEffect.h"

Q_LOGGING_CATEGORY(lcFilterPanel, "lumiscope.panels.filter")

namespace {
constexpr int kFunctionFilter = 200; // WidgetFunctionBtn::FUNC_BTN_FILTER_EFFECT
constexpr int kTextPointSize = 15;
} // namespace

WidgetFilterEffect::WidgetFilterEffect(QWidget* parent)
    : QWidget(parent)
    , ui(new Ui::WidgetFilterEffect())
{
    ui->setupUi(this);
    // The user's switch-on asks the resource watchdog for an immediate check.
    connect(ui->enableFilterCheckbox, &QAbstractButton::clicked, this, [](bool on) {
        // This hangs on clicked, not toggled: setChecked emits no clicked, so scene updates,
        // Restore and the hot key do not ask for a check.
        if (on) {
            ResourceCheckRequest::requestNow("filter");
        }
    });
    updateFontSizeForMac();
    PanelSceneCalls* calls = PanelSceneCalls::instance();
    calls->followSceneUpdates(this);
    calls->followHotkeys(this);
}

WidgetFilterEffect::~WidgetFilterEffect()
{
    delete ui;
}

void WidgetFilterEffect::updateFontSizeForMac()
{
    widget_font::setPointSize({ui->titleLabel, ui->subTitleLabel, ui->smoothEffectLabel, ui->whiteEffectLabel,
                               ui->smoothEffectLevelLabel, ui->whiteEffectLevelLabel, ui->comparedButton},
                              font(), kTextPointSize);
}

void WidgetFilterEffect::on_restoreButton_clicked()
{
    // A default-constructed record supplies the defaults. Only controls whose state really changes
    // emit a signal, so a filter already at its defaults causes no scene call.
    const SCENE_CHILD_INFO defaults;
    ui->enableFilterCheckbox->setChecked(defaults.bBeautyFaceOn);
    ui->whiteEffectSlider->setValue(defaults.nBeautyFaceWhite);
    ui->smoothEffectSlider->setValue(defaults.nBeautyFaceSmooth);
    PanelSceneCalls::instance()->sendClickEvent(QStringLiteral("RestoreDefaults_FilterSetting"));
}

bool WidgetFilterEffect::applyToSelectedChild(const std::function<void(SCENE_CHILD_INFO&)>& change,
                                              SCENE_CHILD_INFO* applied)
{
    PanelSceneCalls* calls = PanelSceneCalls::instance();
    SCENE_CHILD_INFO child;
    // The record is read afresh for each change, because the scene call takes all three filter
    // values. With the filter on, smoothing 40 and skin tone 20, moving smoothing to 60 sends on,
    // 60 and 20.
    if (!calls->getCurrentChildInfo(child)) {
        return false;
    }
    change(child);
    calls->updateSceneChildFaceEffect(child.strChildId, child.bBeautyFaceOn, child.nBeautyFaceSmooth,
                                      child.nBeautyFaceWhite);
    if (applied) {
        *applied = child;
    }
    return true;
}

void WidgetFilterEffect::on_smoothEffectSlider_valueChanged(int value)
{
    applyToSelectedChild([value](SCENE_CHILD_INFO& child) { child.nBeautyFaceSmooth = value; });
}

void WidgetFilterEffect::on_whiteEffectSlider_valueChanged(int value)
{
    applyToSelectedChild([value](SCENE_CHILD_INFO& child) { child.nBeautyFaceWhite = value; });
}

void WidgetFilterEffect::on_enableFilterCheckbox_toggled(bool checked)
{
    SCENE_CHILD_INFO child;
    // Runs for every change of the box, whether by click, hot key, Restore or scene update; the
    // on/off event is sent only if a child took the change.
    if (applyToSelectedChild([checked](SCENE_CHILD_INFO& record) { record.bBeautyFaceOn = checked; }, &child)) {
        PanelSceneCalls::instance()->sendGaFunctionOnOff(child.strChildId, QStringLiteral("FunctionOnOff_Filter"),
                                                         checked);
    }
}

// The compare button shows the picture without the filter while it is held; the stored state
// of the child stays as it is.
void WidgetFilterEffect::on_comparedButton_pressed()
{
    // The checkbox is left alone, so no on/off event is sent for a comparison.
    applyToSelectedChild([](SCENE_CHILD_INFO& child) { child.bBeautyFaceOn = false; });
}

void WidgetFilterEffect::on_comparedButton_released()
{
    applyToSelectedChild([](SCENE_CHILD_INFO& child) { child.bBeautyFaceOn = true; });
}

void WidgetFilterEffect::on_smoothEffectSlider_sliderReleased()
{
    // Reported once at the end of a drag, not at each step. The value comes from the child's
    // record, which the valueChanged slot has been updating along the way.
    PanelSceneCalls* calls = PanelSceneCalls::instance();
    SCENE_CHILD_INFO child;
    if (calls->getCurrentChildInfo(child)) {
        calls->sendGaFilterValue(child.strChildId, QStringLiteral("Function_Filter_Smoothing"), child.nBeautyFaceSmooth);
    }
}

void WidgetFilterEffect::on_whiteEffectSlider_sliderReleased()
{
    PanelSceneCalls* calls = PanelSceneCalls::instance();
    SCENE_CHILD_INFO child;
    if (calls->getCurrentChildInfo(child)) {
        calls->sendGaFilterValue(child.strChildId, QStringLiteral("Function_Filter_SkinTone"), child.nBeautyFaceWhite);
    }
}

void WidgetFilterEffect::onUiUpdated()
{
    SCENE_CHILD_INFO child;
    if (!PanelSceneCalls::instance()->getCurrentChildInfo(child)) {
        qCDebug(lcFilterPanel) << "!SceneManager::singleton()->getCurrentChildInfo(childInfo)";
        // With no child selected the controls keep their last positions.
        return;
    }
    // Each widget whose state changes runs its handler, which hands the same values back.
    ui->enableFilterCheckbox->setChecked(child.bBeautyFaceOn);
    ui->smoothEffectSlider->setValue(child.nBeautyFaceSmooth);
    ui->whiteEffectSlider->setValue(child.nBeautyFaceWhite);
}

void WidgetFilterEffect::globalKeyPressed(int key, bool shift, bool control, bool alt, bool keypad)
{
    // Presses that arrive during the busy time are dropped, not queued. The key itself is compared
    // later, in the handler, so any accepted Ctrl press starts the busy time.
    if (!control || m_bBusy) {
        return;
    }
    m_bBusy = true;
    // Handled after the registry's emission has returned; the busy time starts after it.
    QTimer::singleShot(0, this, [this, key, shift, alt, keypad] {
        globalKeyPressedHandler(key, shift, alt, keypad);
        QTimer::singleShot(panel_hotkey::kBusyMs, this, [this] { m_bBusy = false; });
    });
}

void WidgetFilterEffect::globalKeyPressedHandler(int key, bool shift, bool alt, bool keypad)
{
    GlobalSettingController* settings = GlobalSettingController::singleton();
    if (!settings->getHotkeyAllowFilter()) {
        return;
    }
    // Control is not passed, since globalKeyPressed lets through only presses that have it.
    if (!panel_hotkey::matches(settings->getHotkeyFilterKey(), settings->getHotkeyFilterModifiers(), key, shift, alt,
                               keypad)) {
        return;
    }
    PanelSceneCalls* calls = PanelSceneCalls::instance();
    calls->sendHotKeyUsing(QStringLiteral("HotKey_Filter"));
    // The use is reported even if the selected child does not offer the filter; the switch moves
    // only if it does. Moving the checkbox rather than calling the scene keeps control and child
    // in step through the toggled slot.
    if (calls->selectedChildOffers(kFunctionFilter)) {
        ui->enableFilterCheckbox->setChecked(!ui->enableFilterCheckbox->isChecked());
    }
}

void WidgetFilterEffect::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (ui && ui->effectFilterWidget) {
        ui->effectFilterWidget->setFixedHeight(height());
    }
}

void WidgetFilterEffect::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange && ui) {
        ui->retranslateUi(this);
        // retranslateUi can put the form's own texts back into the level labels, so the numbers
        // are written again from the sliders.
        ui->smoothEffectLevelLabel->setNum(ui->smoothEffectSlider->value());
        ui->whiteEffectLevelLabel->setNum(ui->whiteEffectSlider->value());
    }
}
