/*
 * Turns the panel's switch, buttons, radio buttons, combo box and sliders into writes to the
 * selected scene child through PanelSceneCalls. Handlers fetch that child afresh with
 * getCurrentChildInfo, and the writes of its frame go through updateKeystone, which sends either
 * the child's own corners or the default frame. onUiUpdated runs the other way and loads the
 * stored state into the widgets, but it does so through the same slots that user input triggers,
 * so a refresh also writes. A change to one of those slots therefore has to suit both a user
 * action and a refresh. The hot key joins the same path by flipping the switch.
 */
#include "WidgetKeystoneCorrectionV2.h"

#include <QComboBox>
#include <QCursor>
#include <QEvent>
#include <QLoggingCategory>
#include <QRadioButton>
#include <QResizeEvent>
#include <QTimer>

#include <cmath>

#include "DialogKeyStoneDes.h"
#include "GlobalSettingController.h"
#include "PanelHotKey.h"
#include "PanelSceneCalls.h"
#include "ResourceCheckRequest.h"
#include "ui_WidgetKeystoneCorrectionV2.h"

Q_LOGGING_CATEGORY(lcDocumentKeystone, "lumiscope.panels.keystonev2")

namespace {
constexpr int kFunctionKeystoneV2 = 610;  // WidgetFunctionBtn::FUNC_BTN_KEYSTONE_V2
constexpr int kFunctionAutoFraming = 500; // WidgetFunctionBtn::FUNC_BTN_EPTZ
constexpr int kTextPointSize = 15;
constexpr int kNotePointSize = 17;
const QPoint kToolTipOffset(10, 10);

// A corner at (0, 0) counts as never set. The tolerance of 1e-12 absorbs rounding only, so a
// corner at (0, 0.05) is already a set one.
bool isUnset(const QPointF& corner)
{
    return std::abs(corner.x()) <= 1e-12 && std::abs(corner.y()) <= 1e-12;
}
} // namespace

// The default frame is centred: it spans 0.85 - 0.15 = 0.7 in x and 0.95 - 0.05 = 0.9 in y. The
// top corners have the smaller y, so y grows downwards. needsDetection compares stored corners
// with these values, so changing them makes children stored with the former defaults look
// hand-placed.
const QPointF WidgetKeystoneCorrectionV2::kDefaultTopLeft(0.15, 0.05);
const QPointF WidgetKeystoneCorrectionV2::kDefaultTopRight(0.85, 0.05);
const QPointF WidgetKeystoneCorrectionV2::kDefaultBottomLeft(0.15, 0.95);
const QPointF WidgetKeystoneCorrectionV2::kDefaultBottomRight(0.85, 0.95);

WidgetKeystoneCorrectionV2::WidgetKeystoneCorrectionV2(QWidget* parent)
    : QWidget(parent)
    , ui(new Ui::WidgetKeystoneCorrectionV2())
{
    // Both dialogs have the panel as parent, so Qt deletes them with it.
    m_pFirstUseDialog = new DialogKeyStoneDes(this);
    m_pToolTipDialog = new DialogKeyStoneDes(this);
    // setupUi also connects the on_<object>_<signal> slots by name. Renaming a widget in the form
    // or one of these slots breaks the connection without a build error.
    ui->setupUi(this);

    QFont font = this->font();
    font.setPointSize(kTextPointSize);
    // The search is recursive, so labels, buttons and combo boxes in nested containers get the
    // font too.
    for (QWidget* text : ui->functionBackgrundWidget->findChildren<QWidget*>()) {
        if (qobject_cast<QLabel*>(text) || qobject_cast<QAbstractButton*>(text) || qobject_cast<QComboBox*>(text)) {
            text->setFont(font);
        }
    }
    font.setPointSize(kNotePointSize);
    // Set after the loop, so that the larger size stands even if the loop has already reached this
    // label.
    ui->closeEptzDesLabel->setFont(font);

    // The mode selector and the detection report stay hidden; the radio buttons still carry
    // the child's stored mode.
    for (QWidget* hidden : std::initializer_list<QWidget*>{ui->modeTitleLabel, ui->rbtnAuto, ui->rbtnManual,
                                                           ui->desLabel_auto, ui->txtDetectSuccess, ui->txtDetectFail,
                                                           ui->btnRefreshDetectResult_Auto,
                                                           ui->btnRefreshDetectResult}) {
        hidden->hide();
    }
    // WA_Hover makes Qt send the HoverEnter and HoverLeave events that eventFilter waits for.
    ui->infoButton->setAttribute(Qt::WA_Hover);
    ui->infoButton->installEventFilter(this);

    PanelSceneCalls* calls = PanelSceneCalls::instance();
    calls->followSceneUpdates(this, Qt::QueuedConnection);
    if (QObject* scene = calls->sceneNotifier()) {
        // The notifier is a plain QObject, so the connection is made from signature text and is
        // checked only at run time. A changed slot signature gives a warning in the log, not a
        // compile error.
        connect(scene, SIGNAL(updateKeystoneCorrectionUI(QString, int)), this,
                SLOT(onUpdateKeystoneCorrectionUI(QString, int)));
    }
    calls->followHotkeys(this);
    // No index change has been signalled yet, so the rows are matched to the form's initial entry
    // by hand.
    setCustomRowsVisible(ui->cbbAdjustModeSetting->currentIndex() == ui->cbbAdjustModeSetting->count() - 1);
    m_pToolTipDialog->toolTipMode();
}

WidgetKeystoneCorrectionV2::~WidgetKeystoneCorrectionV2()
{
    // Only the form object is freed here; the widgets it points to are children of the panel and
    // go with it.
    delete ui;
}

// With four entries, index 3 gives 99 and indexes 0 to 2 give themselves. No selection (-1) gives
// 0, except in an empty box: there count - 1 is also -1, and the first test returns 99.
int WidgetKeystoneCorrectionV2::modeForIndex(int index, int count)
{
    if (index == count - 1) {
        return kCustomMode;
    }
    return index < 0 ? 0 : index;
}

// The way back from modeForIndex. The custom entry's place is fixed at 3, so the two functions
// agree for a box of four entries; adding or removing an entry means changing this number too.
int WidgetKeystoneCorrectionV2::indexForMode(int mode)
{
    return mode == kCustomMode ? 3 : mode;
}

// Default and unset corners may be mixed: three default corners and one at (0, 0) still need
// detection, while a single corner moved to (0.2, 0.1) marks the frame as the user's own. A
// finished correction is left alone whatever its corners are.
bool WidgetKeystoneCorrectionV2::needsDetection(const SCENE_CHILD_INFO& child)
{
    if (child.bKeystoneCorrectionIsDoneV2) {
        return false;
    }
    auto defaultOrUnset = [](const QPointF& corner, const QPointF& defaultCorner) {
        return corner == defaultCorner || isUnset(corner);
    };
    return defaultOrUnset(child.ptKeystoneTopLeft, kDefaultTopLeft)
        && defaultOrUnset(child.ptKeystoneTopRight, kDefaultTopRight)
        && defaultOrUnset(child.ptKeystoneBottomLeft, kDefaultBottomLeft)
        && defaultOrUnset(child.ptKeystoneBottomRight, kDefaultBottomRight);
}

// defaultFrame replaces all four corners together, so a frame is never part default and part
// stored. The result matters to the detection and Done handlers, which answer false by writing the
// default frame as not done.
bool WidgetKeystoneCorrectionV2::updateKeystone(const SCENE_CHILD_INFO& child, bool enable, bool isAuto,
                                                bool isManualDone, bool isForceRefresh, bool defaultFrame)
{
    return PanelSceneCalls::instance()->updateSceneChildKeystoneCorrectionV2(
        child.strChildId, enable, isAuto, isManualDone, isForceRefresh,
        defaultFrame ? kDefaultTopLeft : child.ptKeystoneTopLeft,
        defaultFrame ? kDefaultTopRight : child.ptKeystoneTopRight,
        defaultFrame ? kDefaultBottomLeft : child.ptKeystoneBottomLeft,
        defaultFrame ? kDefaultBottomRight : child.ptKeystoneBottomRight, 0.0, 0.0, false);
}

// This view and showDoneView each set the same four widgets, so either may be called from any
// state, and repeating one changes nothing.
void WidgetKeystoneCorrectionV2::showEditingView()
{
    ui->manualBtnWidget->show();
    ui->desLabel_manual->show();
    ui->editBtnContainer->hide();
    ui->containerAdjust->hide();
}

void WidgetKeystoneCorrectionV2::showDoneView()
{
    ui->editBtnContainer->show();
    ui->containerAdjust->show();
    ui->manualBtnWidget->hide();
    ui->desLabel_manual->hide();
}

void WidgetKeystoneCorrectionV2::setCustomRowsVisible(bool visible)
{
    for (QWidget* row : std::initializer_list<QWidget*>{ui->titleWidth, ui->adjustWidthContainer, ui->titleHeight,
                                                        ui->adjustHeightContainer}) {
        row->setVisible(visible);
    }
}

void WidgetKeystoneCorrectionV2::refreshZoomSlider()
{
    PanelSceneCalls::instance()->updateZoomSliderPos();
}

// setChecked emits toggled only if the state changes, and never clicked. The write to the child
// thus happens in the toggled handler, and asking for the present state does nothing.
void WidgetKeystoneCorrectionV2::setSwitchForce(bool on)
{
    ui->enableKeystoneCorrectionCheckbox->setChecked(on);
}

// Runs for user clicks, for setChecked from the hot key or setSwitchForce, and by direct call from
// onUiUpdated. What should follow a user's click alone belongs in the clicked handler.
void WidgetKeystoneCorrectionV2::on_enableKeystoneCorrectionCheckbox_toggled(bool checked)
{
    PanelSceneCalls* calls = PanelSceneCalls::instance();
    SCENE_CHILD_INFO child;
    if (calls->getCurrentChildInfo(child)) {
        // The switch keeps the stored mode; in the automatic mode the scene manager finds the
        // corners itself, so only a manual frame that was never set is detected here.
        const bool automatic = child.bKeystoneCorrectionModeV2;
        const bool detect = !automatic && needsDetection(child);
        // Written before the detection, because the detection handler reads the child again and
        // takes the enable flag from there, not from checked.
        updateKeystone(child, checked, automatic, child.bKeystoneCorrectionIsDoneV2, false, false);
        if (detect) {
            on_btnRefreshDetectResult_clicked();
        }
        calls->sendGaFunctionOnOff(child.strChildId, QStringLiteral("FunctionOnOff_KeyStoneCorrection"), checked);
    }
    if (checked) {
        emit switchOn();
    }
    refreshZoomSlider();
}

// Qt emits clicked for a user's click and not for setChecked, and it comes after toggled, so the
// new switch state has already been sent when this runs. The hot key therefore brings up no
// first-use dialog.
void WidgetKeystoneCorrectionV2::on_enableKeystoneCorrectionCheckbox_clicked(bool checked)
{
    PanelSceneCalls* calls = PanelSceneCalls::instance();
    if (checked) {
        ResourceCheckRequest::requestNow("keystone correction");
        GlobalSettingController* settings = GlobalSettingController::singleton();
        if (settings->getFirstTimeUseKeystone()) {
            // Cleared before exec, which runs its own event loop until the dialog closes; the
            // setting is thus already changed while the dialog is open.
            settings->setFirstTimeUseKeystone(false);
            m_pFirstUseDialog->exec();
        }
        return;
    }
    SCENE_CHILD_INFO child;
    const int sceneIndex = calls->getCurrentSceneIndex();
    if (!calls->getCurrentChildInfo(child) || sceneIndex < 0) {
        return;
    }
    // This local copy owns the child list that the reference below points into, so it has to live
    // until the loop ends.
    const QVector<SCENE_INFO> scenes = calls->getSceneInfo();
    if (sceneIndex >= scenes.size()) {
        return;
    }
    const QVector<SCENE_CHILD_INFO>& children = scenes.at(sceneIndex).childList;
    // setCurrentChildIndex wants a position, while the child is known by its id, hence the search.
    // If the id is not in the current scene, nothing is applied.
    for (int i = 0; i < children.size(); ++i) {
        if (children.at(i).strChildId == child.strChildId) {
            // Re-applies the child's stored place and size in the scene.
            qCInfo(lcDocumentKeystone).noquote() << "setCurrentChildIndex = " + QString::number(i);
            calls->setCurrentChildIndex(i);
            return;
        }
    }
}

void WidgetKeystoneCorrectionV2::on_restoreButtonKeystoneCorrection_clicked()
{
    on_btnRefreshDetectResult_clicked();
    PanelSceneCalls::instance()->sendClickEvent(QStringLiteral("Btn_KeyStoneCorrection_Redetect"));
}

// Starts from the default frame with a forced refresh and marks the manual frame as not done, so
// the user has to confirm the result with Done again. The child's own corners are not sent, which
// means earlier dragging is given up.
void WidgetKeystoneCorrectionV2::on_btnRefreshDetectResult_clicked()
{
    SCENE_CHILD_INFO child;
    if (PanelSceneCalls::instance()->getCurrentChildInfo(child)) {
        const bool enable = child.bKeystoneCorrectionEnableV2;
        if (!updateKeystone(child, enable, false, false, true, true)) {
            // Detection failed: fall back to the default frame, not done.
            updateKeystone(child, enable, false, false, false, true);
        }
        showEditingView();
    }
    refreshZoomSlider();
}

// The adjust mode and both slider sizes are sent before the frame is marked done. The mode comes
// from the child and the sizes from the sliders. If the call returns false, a second write puts
// back the default frame as not done, so the stored state matches the editing view shown next.
void WidgetKeystoneCorrectionV2::on_btnDoneForDetect_clicked()
{
    PanelSceneCalls* calls = PanelSceneCalls::instance();
    SCENE_CHILD_INFO child;
    if (calls->getCurrentChildInfo(child)) {
        const bool enable = child.bKeystoneCorrectionEnableV2;
        calls->updateKeystoneCorrectionV2Mode(child.strChildId, child.nKeystoneCorrectionV2AdjustMode,
                                              ui->adjustWidthSliderbar->value(), ui->adjustHeightSliderbar->value());
        const bool applied = updateKeystone(child, enable, false, true, true, false);
        if (!applied) {
            updateKeystone(child, enable, false, false, false, true);
        }
        // A correction that could not be applied leaves the user editing the frame.
        if (applied) {
            showDoneView();
        } else {
            qCWarning(lcDocumentKeystone) << "keystone Done refused for" << child.strChildId << "; back to editing";
            showEditingView();
        }
        // Runs after a refused Done as well as after an applied one.
        calls->resetKeystoneCorrectionDoneZoomSize(child.strChildId);
    }
    refreshZoomSlider();
}

void WidgetKeystoneCorrectionV2::on_btnEditDetectResult_clicked()
{
    PanelSceneCalls* calls = PanelSceneCalls::instance();
    SCENE_CHILD_INFO child;
    if (!calls->getCurrentChildInfo(child)) {
        return;
    }
    // Clears only the done state and keeps the stored corners, so dragging resumes from the frame
    // that was last confirmed.
    updateKeystone(child, child.bKeystoneCorrectionEnableV2, false, false, false, false);
    showEditingView();
    refreshZoomSlider();
    calls->sendClickEvent(QStringLiteral("Btn_KeyStoneCorrection_Edit"));
}

// When the radio buttons change over, the one being released also emits toggled, with false.
// Ignoring that leaves one write for each change of mode.
void WidgetKeystoneCorrectionV2::on_rbtnManual_toggled(bool checked)
{
    if (checked) {
        applyManualMode(true);
    }
}

// Used by onUiUpdated when the manual button is already checked. It detects nothing itself: for an
// enabled child the refresh goes on to the switch handler, which makes its own needsDetection
// test.
void WidgetKeystoneCorrectionV2::onManualUpdate(bool on)
{
    if (on) {
        applyManualMode(false);
    }
}

void WidgetKeystoneCorrectionV2::applyManualMode(bool detectUnsetFrame)
{
    PanelSceneCalls* calls = PanelSceneCalls::instance();
    SCENE_CHILD_INFO child;
    if (!calls->getCurrentChildInfo(child)) {
        showEditingView();
    } else {
        if (detectUnsetFrame && needsDetection(child)) {
            on_btnRefreshDetectResult_clicked();
        } else {
            updateKeystone(child, child.bKeystoneCorrectionEnableV2, false, child.bKeystoneCorrectionIsDoneV2, false,
                           false);
        }
        // child is the copy read at the start, before any detection. It still picks the right
        // view, because needsDetection is true only for a child that is not done, and that leads
        // to the editing view which the detection has already shown.
        if (child.bKeystoneCorrectionIsDoneV2) {
            showDoneView();
        } else {
            showEditingView();
        }
        if (child.bKeystoneCorrectionEnableV2) {
            calls->sendGaKeyStoneCorrectionMode(child.strChildId, false);
        }
    }
    refreshZoomSlider();
}

void WidgetKeystoneCorrectionV2::on_rbtnAuto_toggled(bool checked)
{
    if (!checked) {
        return;
    }
    PanelSceneCalls* calls = PanelSceneCalls::instance();
    SCENE_CHILD_INFO child;
    if (calls->getCurrentChildInfo(child)) {
        // The done flag is passed on unchanged, so a finished manual frame is still finished when
        // the user returns to manual mode.
        updateKeystone(child, child.bKeystoneCorrectionEnableV2, true, child.bKeystoneCorrectionIsDoneV2, false, false);
        if (child.bKeystoneCorrectionEnableV2) {
            calls->sendGaKeyStoneCorrectionMode(child.strChildId, true);
        }
    }
    refreshZoomSlider();
}

void WidgetKeystoneCorrectionV2::on_btnRefreshDetectResult_Auto_clicked()
{
    SCENE_CHILD_INFO child;
    if (PanelSceneCalls::instance()->getCurrentChildInfo(child) && child.bKeystoneCorrectionEnableV2
        && child.bKeystoneCorrectionModeV2) {
        // The button is already checked, so setChecked would emit nothing; calling the handler
        // directly sends the automatic mode again.
        on_rbtnAuto_toggled(true);
    }
}

void WidgetKeystoneCorrectionV2::on_cbbAdjustModeSetting_currentIndexChanged(int index)
{
    const int mode = modeForIndex(index, ui->cbbAdjustModeSetting->count());
    // Done before the child is looked up, so the rows follow the box even with nothing selected.
    // For example, choosing the last of four entries gives mode 99 and shows the width and height
    // rows.
    setCustomRowsVisible(mode == kCustomMode);
    PanelSceneCalls* calls = PanelSceneCalls::instance();
    SCENE_CHILD_INFO child;
    if (!calls->getCurrentChildInfo(child)) {
        return;
    }
    calls->updateKeystoneCorrectionV2Mode(child.strChildId, mode, ui->adjustWidthSliderbar->value(),
                                          ui->adjustHeightSliderbar->value());
    // The aspect ratio applies in either mode and keeps the stored one (every re-read of the
    // child passes here, so passing manual would drop the automatic mode at each start).
    updateKeystone(child, child.bKeystoneCorrectionEnableV2, child.bKeystoneCorrectionModeV2,
                   child.bKeystoneCorrectionIsDoneV2, false, false);
}

// Only a child stored in custom mode reacts. That matters because onUiUpdated also moves the
// sliders, and for a child with a fixed ratio those moves must not turn its mode into 99.
void WidgetKeystoneCorrectionV2::customSizeChanged()
{
    PanelSceneCalls* calls = PanelSceneCalls::instance();
    SCENE_CHILD_INFO child;
    if (!calls->getCurrentChildInfo(child) || child.nKeystoneCorrectionV2AdjustMode != kCustomMode) {
        return;
    }
    calls->updateKeystoneCorrectionV2Mode(child.strChildId, kCustomMode, ui->adjustWidthSliderbar->value(),
                                          ui->adjustHeightSliderbar->value());
    // A new size finishes a manual frame; the automatic mode stays automatic, its manual frame
    // as it was.
    const bool automatic = child.bKeystoneCorrectionModeV2;
    updateKeystone(child, child.bKeystoneCorrectionEnableV2, automatic,
                   automatic ? child.bKeystoneCorrectionIsDoneV2 : true, true, false);
}

// The new value is not needed: customSizeChanged reads both sliders, since width and height are
// sent together.
void WidgetKeystoneCorrectionV2::on_adjustWidthSliderbar_valueChanged(int)
{
    customSizeChanged();
}

void WidgetKeystoneCorrectionV2::on_adjustHeightSliderbar_valueChanged(int)
{
    customSizeChanged();
}

// The step buttons only move the slider, and its valueChanged handler does the write. setValue
// keeps the value within the slider's range, so a press at the end of the range changes nothing
// and writes nothing.
void WidgetKeystoneCorrectionV2::on_btnAdjustWidthPlus_clicked()
{
    ui->adjustWidthSliderbar->setValue(ui->adjustWidthSliderbar->value() + ui->adjustWidthSliderbar->singleStep());
}

void WidgetKeystoneCorrectionV2::on_btnAdjustWidthMinus_clicked()
{
    ui->adjustWidthSliderbar->setValue(ui->adjustWidthSliderbar->value() - ui->adjustWidthSliderbar->singleStep());
}

void WidgetKeystoneCorrectionV2::on_btnAdjustHeightPlus_clicked()
{
    ui->adjustHeightSliderbar->setValue(ui->adjustHeightSliderbar->value() + ui->adjustHeightSliderbar->singleStep());
}

void WidgetKeystoneCorrectionV2::on_btnAdjustHeightMinus_clicked()
{
    ui->adjustHeightSliderbar->setValue(ui->adjustHeightSliderbar->value() - ui->adjustHeightSliderbar->singleStep());
}

// Setting a widget to the state it already has emits no signal. Where a widget already matches,
// its handler is therefore called directly, so that a newly selected child is processed even if it
// has the same settings as the one before.
void WidgetKeystoneCorrectionV2::onUiUpdated()
{
    SCENE_CHILD_INFO child;
    if (!PanelSceneCalls::instance()->getCurrentChildInfo(child)) {
        qCDebug(lcDocumentKeystone) << "[WidgetKeystoneCorrectionV2::onUiUpdated]!SceneManager::singleton()->getCurrentChildInfo(childInfo)";
        return;
    }
    if (child.bKeystoneCorrectionModeV2) {
        if (ui->rbtnAuto->isChecked()) {
            on_rbtnAuto_toggled(true);
        } else {
            ui->rbtnAuto->setChecked(true);
        }
    } else if (ui->rbtnManual->isChecked()) {
        onManualUpdate(true);
    } else {
        ui->rbtnManual->setChecked(true);
    }

    // An enabled child reaches the toggled handler on either path: directly if the box is already
    // checked, otherwise through setChecked. A disabled child with the box already clear causes no
    // write here.
    if (child.bKeystoneCorrectionEnableV2 && ui->enableKeystoneCorrectionCheckbox->isChecked()) {
        on_enableKeystoneCorrectionCheckbox_toggled(true);
    } else {
        ui->enableKeystoneCorrectionCheckbox->setChecked(child.bKeystoneCorrectionEnableV2);
    }

    // The sliders come before the combo box, whose handler sends their values; the other way round
    // it would send the previous child's sizes. In custom mode a height change may first send the
    // old width, but the width set next comes from the local copy, so the last write carries both
    // stored sizes.
    ui->adjustHeightSliderbar->setValue(child.nKeystoneCorrectionV2AdjustHeightPersent);
    ui->adjustWidthSliderbar->setValue(child.nKeystoneCorrectionV2AdjustWidthPersent);

    const int target = indexForMode(child.nKeystoneCorrectionV2AdjustMode);
    if (ui->cbbAdjustModeSetting->currentIndex() != target) {
        ui->cbbAdjustModeSetting->setCurrentIndex(target);
    } else {
        on_cbbAdjustModeSetting_currentIndexChanged(ui->cbbAdjustModeSetting->currentIndex());
    }
}

void WidgetKeystoneCorrectionV2::onUpdateKeystoneCorrectionUI(QString, int)
{
    // The automatic detection state is shown on the preview, not here.
}

// Only combinations with Ctrl are considered. The matching is deferred to the event loop, and the
// panel stays busy for kBusyMs after it, so that a held key does not flip the switch over and
// over.
void WidgetKeystoneCorrectionV2::globalKeyPressed(int key, bool shift, bool control, bool alt, bool keypad)
{
    if (!control || m_bBusy) {
        return;
    }
    // Busy from the acceptance on, so that a second press before the deferred handling runs
    // is dropped as well.
    m_bBusy = true;
    // Passing this as the context object makes Qt drop the call if the panel is destroyed before
    // the timer fires.
    QTimer::singleShot(0, this, [this, key, shift, alt, keypad] {
        if (!PanelSceneCalls::instance()->mainWindowExists()) {
            m_bBusy = false;
            return;
        }
        handleHotKey(key, shift, alt, keypad);
        QTimer::singleShot(panel_hotkey::kBusyMs, this, [this] { m_bBusy = false; });
    });
}

// Without a selected child the user gets an alert, but a child that does not support the function
// is passed over silently. The key count is sent before both tests, so it includes presses that
// had no effect.
void WidgetKeystoneCorrectionV2::handleHotKey(int key, bool shift, bool alt, bool keypad)
{
    GlobalSettingController* settings = GlobalSettingController::singleton();
    if (!settings->getHotkeyAllowKeyStoneCorrection()
        || !panel_hotkey::matches(settings->getHotkeyKeyStoneCorrectionKey(),
                                  settings->getHotkeyKeyStoneCorrectionModifiers(), key, shift, alt, keypad)) {
        return;
    }
    PanelSceneCalls* calls = PanelSceneCalls::instance();
    calls->sendHotKeyUsing(QStringLiteral("HotKey_KeyStoneCorrection"));
    SCENE_CHILD_INFO child;
    if (!calls->getCurrentChildInfo(child)) {
        emit hotKeyFailAlert(kFunctionKeystoneV2);
        return;
    }
    if (!calls->supportFunctions(child.strChildId).contains(kFunctionKeystoneV2)) {
        return;
    }
    // A finished correction can be switched whether or not the function is open; an unfinished one
    // needs isFunctionOpen to agree. Flipping the box runs the toggled handler, which does the
    // write.
    if (child.bKeystoneCorrectionIsDoneV2 || calls->isFunctionOpen(kFunctionKeystoneV2, this)) {
        ui->enableKeystoneCorrectionCheckbox->setChecked(!ui->enableKeystoneCorrectionCheckbox->isChecked());
    } else {
        emit hotKeyFailAlert(kFunctionKeystoneV2);
    }
}

bool WidgetKeystoneCorrectionV2::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ui->infoButton) {
        if (event->type() == QEvent::HoverEnter) {
            // The offset keeps the dialog from opening right under the pointer, where it could end
            // the hover that shows it. With the pointer at (300, 200) it opens at (310, 210).
            m_pToolTipDialog->move(QCursor::pos() + kToolTipOffset);
            m_pToolTipDialog->show();
        } else if (event->type() == QEvent::HoverLeave) {
            m_pToolTipDialog->hide();
        }
    }
    // The hover events are only observed; passing them to the base class lets the button handle
    // them as well.
    return QWidget::eventFilter(watched, event);
}

void WidgetKeystoneCorrectionV2::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The constructor value-initialises the form object, so this pointer is null until setupUi has
    // run, and an earlier resize is skipped.
    if (ui && ui->functionBackgrundWidget) {
        ui->functionBackgrundWidget->setFixedHeight(height());
    }
}

void WidgetKeystoneCorrectionV2::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Tested at each show rather than once, because the answer depends on the child selected at
    // that moment.
    ui->closeEptzDesLabel->setVisible(PanelSceneCalls::instance()->selectedChildOffers(kFunctionAutoFraming));
}

void WidgetKeystoneCorrectionV2::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange && ui) {
        ui->retranslateUi(this);
    }
}
