/*
 * Shows the selected child's keystone correction in a switch and two tilt sliders and sends
 * changes back to the scene. Slider changes meet in applyTilt, which replaces one tilt in a
 * freshly read record and passes the whole correction on. While onUiUpdated fills the controls,
 * m_bReading marks the resulting slider signals, so that the scene call can tell them from changes
 * made otherwise. Switching on is also announced by a signal.
 */
#include "WidgetKeystoneCorrection.h"

#include <QEvent>
#include <QLoggingCategory>
#include <QResizeEvent>

#include "PanelSceneCalls.h"
#include "SceneChildInfo.h"
#include "WidgetFont.h"
#include "ui_WidgetKeystoneCorrection.h"

Q_LOGGING_CATEGORY(lcKeystonePanel, "lumiscope.panels.keystone")

namespace {
constexpr int kFunctionAutoFraming = 500; // WidgetFunctionBtn::FUNC_BTN_EPTZ
constexpr float kTiltOffset = 50.0f;
} // namespace

WidgetKeystoneCorrection::WidgetKeystoneCorrection(QWidget* parent)
    : QWidget(parent)
    , ui(new Ui::WidgetKeystoneCorrection())
{
    ui->setupUi(this);
    widget_font::setPointSize({ui->KeystoneCorrectionLabel, ui->closeEptzDesLabel}, 17);
    widget_font::setPointSize({ui->enableKeystoneCorrectionLabel, ui->verticalKeystoneCorrectionLabel,
                               ui->horizontalKeystoneCorrectionLabel},
                              15);
    PanelSceneCalls* calls = PanelSceneCalls::instance();
    calls->followSceneUpdates(this);
    calls->followHotkeys(this);
    ui->autoKeystoneWidget->hide();
}

WidgetKeystoneCorrection::~WidgetKeystoneCorrection()
{
    delete ui;
}

int WidgetKeystoneCorrection::sliderPosition(float tilt)
{
    // The cast drops the fraction: a tilt of 12.7 gives 62.7 and so position 62, which tiltValue
    // turns into 12. Whole tilts from -50 to 50 survive the round trip unchanged.
    return static_cast<int>(tilt + kTiltOffset);
}

float WidgetKeystoneCorrection::tiltValue(int position)
{
    return static_cast<float>(position - 50);
}

void WidgetKeystoneCorrection::setSwitchForce(bool on)
{
    // Goes through the toggled slot like a click, so the scene is updated and switchOn may follow;
    // if the box already has this state, nothing happens.
    ui->enableKeystoneCorrectionCheckbox->setChecked(on);
}

void WidgetKeystoneCorrection::onUiUpdated()
{
    // The setValue calls below run the slider slots before they return, so the flag has to stay up
    // until the last control is set.
    m_bReading = true;
    SCENE_CHILD_INFO child;
    if (!PanelSceneCalls::instance()->getCurrentChildInfo(child)) {
        // Cleared on this way out too; otherwise later slider moves would still be passed on as
        // readings.
        m_bReading = false;
        qCDebug(lcKeystonePanel) << "!SceneManager::singleton()->getCurrentChildInfo(childInfo)";
        return;
    }
    ui->enableKeystoneCorrectionCheckbox->setChecked(child.bKeystoneCorrectionEnable);
    ui->verticalKeystoneCorrectionSlider->setValue(sliderPosition(child.fKeystoneCorrectionVertical));
    ui->horizontalKeystoneCorrectionSlider->setValue(sliderPosition(child.fKeystoneCorrectionHorizontal));
    ui->keystoneCorrectionAutoCheckbox->setChecked(false);
    m_bReading = false;
}

void WidgetKeystoneCorrection::globalKeyPressed(int, bool, bool, bool, bool)
{
}

void WidgetKeystoneCorrection::on_enableKeystoneCorrectionCheckbox_toggled(bool checked)
{
    PanelSceneCalls* calls = PanelSceneCalls::instance();
    SCENE_CHILD_INFO child;
    if (!calls->getCurrentChildInfo(child)) {
        return;
    }
    child.bKeystoneCorrectionEnable = checked;
    calls->updateSceneChildKeystoneCorrection(child.strChildId, checked, child.fKeystoneCorrectionVertical,
                                              child.fKeystoneCorrectionHorizontal, false);
    // Emitted after the scene has the new state, and only when a child is selected.
    if (checked) {
        emit switchOn();
    }
}

void WidgetKeystoneCorrection::applyTilt(float SCENE_CHILD_INFO::*tilt, int position)
{
    PanelSceneCalls* calls = PanelSceneCalls::instance();
    SCENE_CHILD_INFO child;
    if (!calls->getCurrentChildInfo(child)) {
        return;
    }
    // The member pointer lets both sliders share this code. Position 70 on the vertical slider
    // sets that tilt to 20, while the horizontal tilt and the switch keep the values in the
    // record.
    child.*tilt = tiltValue(position);
    calls->updateSceneChildKeystoneCorrection(child.strChildId, child.bKeystoneCorrectionEnable,
                                              child.fKeystoneCorrectionVertical, child.fKeystoneCorrectionHorizontal,
                                              !m_bReading);
}

void WidgetKeystoneCorrection::on_verticalKeystoneCorrectionSlider_valueChanged(int value)
{
    applyTilt(&SCENE_CHILD_INFO::fKeystoneCorrectionVertical, value);
}

void WidgetKeystoneCorrection::on_horizontalKeystoneCorrectionSlider_valueChanged(int value)
{
    applyTilt(&SCENE_CHILD_INFO::fKeystoneCorrectionHorizontal, value);
}

void WidgetKeystoneCorrection::on_restoreButtonKeystoneCorrection_clicked()
{
    // The defaults come from a fresh record and reach the scene through the slots of the controls
    // that change. m_bReading is down here, so the tilts are passed on like slider moves by the
    // user.
    const SCENE_CHILD_INFO defaults;
    ui->enableKeystoneCorrectionCheckbox->setChecked(defaults.bKeystoneCorrectionEnable);
    ui->keystoneCorrectionAutoCheckbox->setChecked(true);
    ui->verticalKeystoneCorrectionSlider->setValue(sliderPosition(defaults.fKeystoneCorrectionVertical));
    ui->horizontalKeystoneCorrectionSlider->setValue(sliderPosition(defaults.fKeystoneCorrectionHorizontal));
}

void WidgetKeystoneCorrection::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (ui && ui->functionBackgrundWidget) {
        ui->functionBackgrundWidget->setFixedHeight(height());
    }
}

void WidgetKeystoneCorrection::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Decided each time the page is shown, from what the child selected at that moment offers.
    ui->closeEptzDes->setVisible(PanelSceneCalls::instance()->selectedChildOffers(kFunctionAutoFraming));
}

void WidgetKeystoneCorrection::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange && ui) {
        ui->retranslateUi(this);
    }
}
