/*
 * Connects the auto framing controls, the hot keys and the remote requests to the scene manager.
 * The switch and the mode list are the meeting point: hot keys, remote requests and the stored
 * state set these controls, and their change signals run on_enableSwitch_toggled and
 * eptzComboBoxIndexChanged, which read the selected child, pass the change on through applyChild
 * and bring the zoom slider up to date. Presets are chosen through their items in an exclusive
 * button group. checkAndChangePage decides whether the download prompts show and, with the content
 * installed, re-applies the current scene; it runs at construction, on each show and after a
 * download.
 */
#include "widgetEptzPage.h"

#include <QButtonGroup>
#include <QEvent>
#include <QLoggingCategory>
#include <QStyledItemDelegate>
#include <QTabBar>

#include "ButtonTextFit.h"
#include "GlobalSettingController.h"
#include "GlobalType.h"
#include "HotkeyActions.h"
#include "PanelHotKey.h"
#include "PanelSceneCalls.h"
#include "ResourceCheckRequest.h"
#include "SceneChildInfo.h"
#include "eptzItem.h"
#include "ui_widgetEptzPage.h"
#include "WidgetFont.h"

Q_LOGGING_CATEGORY(lcEptzPage, "lumiscope.panels.eptz")

namespace {
constexpr int kFunctionEptz = 500;      // WidgetFunctionBtn::FUNC_BTN_EPTZ
constexpr int kFunctionKeystone = 600;  // WidgetFunctionBtn::FUNC_BTN_KEYSTONE
constexpr int kFunctionKeystoneV2 = 610; // WidgetFunctionBtn::FUNC_BTN_KEYSTONE_V2
constexpr int kModeCount = 3;
constexpr int kPageHeight = 872;

using widget_font::setPointSize;
} // namespace

widgetEptzPage::widgetEptzPage(QWidget* parent)
    : QWidget(parent)
    , ui(new Ui::widgetEptzPage)
    , m_pButtonGroup(new QButtonGroup(this))
    , m_pCatalogue(new EffectCatalogue(this))
{
    m_pButtonGroup->setExclusive(true);

    ui->setupUi(this);
    // The user's switch-on asks the resource watchdog for an immediate check.
    connect(ui->enableSwitch, &QAbstractButton::clicked, this, [](bool on) {
        // clicked fires for the user's own click but not for setChecked, so hot keys, remote
        // requests and a restored child state do not ask for a check here.
        if (on) {
            ResourceCheckRequest::requestNow("EPTZ");
        }
    });
    updateFontSizeForMac();
    ui->btnRefreshEptzImage->installEventFilter(this);
    setFixedHeight(kPageHeight);
    ui->widgetEptzTabWidget->tabBar()->hide();

    ui->eptzComboBox->setCurrentIndex(0);
    updateComboBoxToolTip();

    const QList<eptzItem*> items{ui->eptz01, ui->eptz02, ui->eptz03, ui->eptz04, ui->eptz05, ui->eptz06};
    // Preset n sits at list position n - 1; the later lookups by preset number rely on this order.
    for (int n = 1; n <= kPresetCount; ++n) {
        eptzItem* item = items.at(n - 1);
        item->initUi(n, m_pButtonGroup);
        m_listEptzItem.append(item);
        item->refreshSetting();
    }

    PanelSceneCalls* calls = PanelSceneCalls::instance();
    if (QObject* scene = calls->eptzNotifier()) {
        // These string-based connections are checked only at run time, so the slot names,
        // updateEptyItem included, must match exactly.
        connect(scene, SIGNAL(updateEptzItem(int)), this, SLOT(updateEptyItem(int)));
        connect(scene, SIGNAL(updateEptzImage()), this, SLOT(updateEptzImage()));
    }

    // Preset 1 until a child says otherwise; with a selected child the item applies it.
    ui->eptz01->setChecked();

    m_pCatalogue->checkUpdateEffectList();
    checkAndChangePage(false, false);

    // Connected only now, so that selecting entry 0 above does not count as a mode change and
    // reach the child.
    connect(ui->eptzComboBox, SIGNAL(currentIndexChanged(int)), this, SLOT(eptzComboBoxIndexChanged(int)));
    PanelSceneCalls::instance()->followHotkeys(this);
    // Likewise, the preset checked above does not update the zoom slider through this slot.
    connect(m_pButtonGroup, SIGNAL(buttonToggled(int, bool)), this, SLOT(buttonGroupToggled(int, bool)));

    SCENE_CHILD_INFO child;
    if (PanelSceneCalls::instance()->getCurrentChildInfo(child)) {
        applyChild(child, 0, child.bEptzOn);
    }
    updateComboBoxToolTip();
    emit eptzModeChanged(0);

    // The styled delegate lets style sheet rules reach the entries of the drop-down lists.
    ui->eptzComboBox->setItemDelegate(new QStyledItemDelegate(ui->eptzComboBox));
    ui->comboBox_2->setItemDelegate(new QStyledItemDelegate(ui->comboBox_2));
    ui->comboBox_3->setItemDelegate(new QStyledItemDelegate(ui->comboBox_3));

    if (QObject* remote = calls->remoteNotifier()) {
        connect(remote, SIGNAL(eptzEnable(bool)), this, SLOT(onEptzEnableChange(bool)));
        connect(remote, SIGNAL(eptzModeChange(int)), this, SLOT(onEptzModeChange(int)));
        connect(remote, SIGNAL(eptzIndexChange(int)), this, SLOT(onEptzIndexChange(int)));
        connect(remote, SIGNAL(refreshEptzImage()), this, SLOT(onUpdateEptzImage()));
    }
}

widgetEptzPage::~widgetEptzPage()
{
    // eventFilter reads ui, so the filter comes off while ui is still valid.
    ui->btnRefreshEptzImage->removeEventFilter(this);
    delete ui;
}

void widgetEptzPage::updateFontSizeForMac()
{
    for (QWidget* widget : std::initializer_list<QWidget*>{ui->subTitleLabel_2, ui->label_8, ui->eptzComboBox,
                                                           ui->label_12}) {
        setPointSize(widget, 15);
    }
    setPointSize(ui->labKeyStoneTxt, 13);
    for (QWidget* widget : std::initializer_list<QWidget*>{
             ui->btnRefreshEptzImage, ui->labelAiDownload, ui->labelSelectServer, ui->comboBox_2, ui->btnStartDownload,
             ui->labelAiDownload_2, ui->labelSelectServer_2, ui->comboBox_3, ui->btnStartDownload_2}) {
        setPointSize(widget, 14);
    }
}

void widgetEptzPage::applyChild(const SCENE_CHILD_INFO& child, int mode, bool on)
{
    PanelSceneCalls::instance()->updateEptz(child.strChildId, child.nKeystoneCorrectionV2BeforeDoneZoomSize,
                                            child.nEptzOrginalZoomSize, on, mode, child.nEptzSelectedIndex, false);
}

void widgetEptzPage::syncZoomSlider()
{
    if (!PanelSceneCalls::instance()->updateZoomSliderPos()) {
        qCDebug(lcEptzPage) << "the main window's zoom slider was not updated";
    }
}

void widgetEptzPage::initPropertySetting()
{
    PanelSceneCalls* calls = PanelSceneCalls::instance();
    SCENE_CHILD_INFO child;
    if (calls->getCurrentChildInfo(child)) {
        // Where this changes the switch, on_enableSwitch_toggled runs, passes the child's stored
        // state back to the scene manager and emits switchOn if it is on.
        ui->enableSwitch->setChecked(child.bEptzOn);
        if (child.nEptzSelectedIndex >= 1 && child.nEptzSelectedIndex <= kPresetCount) {
            m_listEptzItem.at(child.nEptzSelectedIndex - 1)->setChecked();
        }
        // The list's change signal does the applying when the mode differs: with entry 0 shown and
        // a stored mode of 2, setCurrentIndex(2) runs eptzComboBoxIndexChanged. With equal modes
        // no signal comes, so the last branch applies the child, sets the tooltip and announces
        // the mode itself. An unknown mode leaves the list as it is.
        if (child.nEptzMode < 0 || child.nEptzMode >= kModeCount) {
            qCWarning(lcEptzPage) << "child" << child.strChildId << "has the unknown EPTZ mode" << child.nEptzMode;
        } else if (ui->eptzComboBox->currentIndex() != child.nEptzMode) {
            ui->eptzComboBox->setCurrentIndex(child.nEptzMode);
        } else {
            applyChild(child, child.nEptzMode, child.bEptzOn);
            updateComboBoxToolTip();
            emit eptzModeChanged(child.nEptzMode);
        }
    }
    // Called on every state change the side bar hears of: an item repaints and publishes only
    // when its picture would differ.
    for (eptzItem* item : qAsConst(m_listEptzItem)) {
        item->refreshSetting(true);
    }
}

// Runs for every change of the switch, whether by click, hot key, remote request or restored
// state; setting the state it already has does not bring it here.
void widgetEptzPage::on_enableSwitch_toggled(bool on)
{
    PanelSceneCalls* calls = PanelSceneCalls::instance();
    SCENE_CHILD_INFO child;
    if (calls->getCurrentChildInfo(child)) {
        applyChild(child, child.nEptzMode, on);
        calls->sendGaFunctionOnOff(child.strChildId, QStringLiteral("FunctionOnOff_Eptz"), on);
    }
    if (on) {
        emit switchOn();
    }
    // This follows applyChild so that the slider can show the crop the change left.
    syncZoomSlider();
}

void widgetEptzPage::setSwitchForce(bool on)
{
    ui->enableSwitch->setChecked(on);
    PanelSceneCalls* calls = PanelSceneCalls::instance();
    SCENE_CHILD_INFO child;
    if (calls->getCurrentChildInfo(child)) {
        calls->sendGaFunctionOnOff(child.strChildId, QStringLiteral("FunctionOnOff_Eptz"), on);
    }
}

void widgetEptzPage::eptzComboBoxIndexChanged(int mode)
{
    // Another mode may cost more: the resource watchdog checks at once.
    ResourceCheckRequest::requestNow("EPTZ mode");
    PanelSceneCalls* calls = PanelSceneCalls::instance();
    SCENE_CHILD_INFO child;
    if (calls->getCurrentChildInfo(child)) {
        // The child read here may still hold the old mode, so the new one is passed from the
        // argument.
        applyChild(child, mode, child.bEptzOn);
        PanelSceneCalls::instance()->sendGaEptzMode(child.strChildId, mode);
    }
    updateComboBoxToolTip();
    syncZoomSlider();
    emit eptzModeChanged(mode);
}

void widgetEptzPage::updateComboBoxToolTip()
{
    const int index = ui->eptzComboBox->currentIndex();
    // An empty selection has index -1 and keeps the previous tooltip.
    if (index >= 0 && index < kModeCount) {
        ui->eptzComboBox->setToolTip(ui->eptzComboBox->itemText(index));
    }
}

void widgetEptzPage::buttonGroupToggled(int, bool checked)
{
    // The exclusive group reports a change of preset twice, once for the item losing its check and
    // once for the one gaining it; only the second updates the slider.
    if (checked) {
        syncZoomSlider();
    }
}

void widgetEptzPage::on_btnRefreshEptzImage_clicked()
{
    SCENE_CHILD_INFO child;
    if (PanelSceneCalls::instance()->getCurrentChildInfo(child)) {
        // The scene manager announces the new picture with updateEptzImage.
        PanelSceneCalls::instance()->refreshEptzSnapshot(child.strChildId, true);
    }
}

void widgetEptzPage::onUpdateEptzImage()
{
    on_btnRefreshEptzImage_clicked();
}

void widgetEptzPage::updateEptzImage()
{
    for (eptzItem* item : qAsConst(m_listEptzItem)) {
        item->refreshSetting();
    }
}

void widgetEptzPage::updateEptyItem(int nIndex)
{
    if (nIndex < 1 || nIndex > kPresetCount) {
        return;
    }
    m_listEptzItem.at(nIndex - 1)->refreshSetting();
}

void widgetEptzPage::updateEptzHotkey()
{
    for (eptzItem* item : qAsConst(m_listEptzItem)) {
        item->updateHotkey();
    }
}

void widgetEptzPage::setDownloadPromptsVisible(bool visible)
{
    ui->beforeDownloadPageWidget->setVisible(visible);
    ui->beforeDownloadPageWidget_2->setVisible(visible);
}

void widgetEptzPage::checkAndChangePage(bool, bool resetDetection)
{
    // The rescan comes first because the package list tested below is filled by it.
    m_pCatalogue->updateEffectDetialList();
    const bool modelInstalled = m_pCatalogue->checkAiModelExist();
    qCInfo(lcEptzPage) << "checkAiModelExist" << (modelInstalled ? "true" : "false");
    if (!modelInstalled || m_pCatalogue->m_listEffectItemInfo.isEmpty()) {
        setDownloadPromptsVisible(true);
        return;
    }
    setDownloadPromptsVisible(false);

    PanelSceneCalls* calls = PanelSceneCalls::instance();
    const QVector<SCENE_INFO> scenes = calls->getSceneInfo();
    if (scenes.isEmpty()) {
        return;
    }
    const int current = calls->getCurrentSceneIndex();
    if (current < 0 || current >= scenes.size()) {
        qCWarning(lcEptzPage) << "current scene" << current << "is not among the" << scenes.size() << "scenes";
        return;
    }
    // The loop walks a local copy of the scenes, so updates made through the calls inside do not
    // disturb the iteration.
    for (const SCENE_CHILD_INFO& child : scenes.at(current).childList) {
        if (resetDetection && child.bEptzOn) {
            // The detectors go off before applyChild below applies the framing again, which gives
            // the restart that a download needs.
            calls->turnOnOffBodyDetection(child.strChildId, false);
            calls->turnOnOffFaceDetection(child.strChildId, false);
        }
        // The two AI modes get the model folder before they are applied; manual mode is applied
        // without it.
        if (child.bEptzOn && (child.nEptzMode == 1 || child.nEptzMode == 2)) {
            calls->setResourceFolder(child.strChildId, calls->aiModelFolder());
        }
        applyChild(child, child.nEptzMode, child.bEptzOn);
    }
}

void widgetEptzPage::on_btnStartDownload_clicked()
{
    const int result = m_pCatalogue->runDownload(this, ui->comboBox_2->currentIndex());
    // Only the results 0 and 1 go on to the rescan; any other leaves the page and the children as
    // they are.
    if (result != 0 && result != 1) {
        return;
    }
    // Every child of the current scene restarts its detection with the new model.
    checkAndChangePage(false, true);
}

void widgetEptzPage::globalKeyPressed(int key, bool shift, bool control, bool alt, bool keypad)
{
    // Control is required here for all the page's keys, because matches is not told about it.
    if (!control) {
        return;
    }
    PanelSceneCalls* calls = PanelSceneCalls::instance();
    GlobalSettingController* settings = GlobalSettingController::singleton();
    if (settings->getHotkeyAllowEptz()
        && panel_hotkey::matches(settings->getHotkeyEptzKey(), settings->getHotkeyEptzModifiers(), key, shift, alt,
                                 keypad)) {
        calls->sendHotKeyUsing(QStringLiteral("HotKey_EPTZ_Switch"));
        // The key press is reported whether or not the child offers the function; only the flip of
        // the switch depends on it.
        if (calls->selectedChildOffers(kFunctionEptz)) {
            ui->enableSwitch->setChecked(!ui->enableSwitch->isChecked());
        }
    }

    // The scene keys select presets only while the child frames by hand.
    SCENE_CHILD_INFO child;
    if (!calls->getCurrentChildInfo(child) || !child.bEptzOn || child.nEptzMode != 0) {
        return;
    }
    for (int n = 1; n <= kPresetCount; ++n) {
        // The six scene actions must have consecutive enum values: n = 3 looks up
        // HOTKEY_TYPE_EPTZ_SCENE_01 + 2.
        const HotkeyActions::Action* action = HotkeyActions::find(int(GlobalType::HOTKEY_TYPE_EPTZ_SCENE_01) + n - 1);
        if (!action || !action->allow() || !panel_hotkey::matches(action->key(), action->modifiers(), key, shift, alt,
                                                                  keypad)) {
            continue;
        }
        // The loop does not stop at a match: where two presets share a key, both are checked in
        // turn and the higher number is picked last.
        m_listEptzItem.at(n - 1)->setChecked();
        // The number is padded to two digits: n = 3 gives HotKey_EPTZ_Scene03.
        calls->sendHotKeyUsing(QStringLiteral("HotKey_EPTZ_Scene%1").arg(n, 2, 10, QLatin1Char('0')));
    }
}

void widgetEptzPage::onEptzEnableChange(bool on)
{
    // A request for the state already shown raises no toggled signal and so changes nothing.
    ui->enableSwitch->setChecked(on);
}

void widgetEptzPage::onEptzModeChange(int mode)
{
    if (mode < 0 || mode >= kModeCount) {
        qCWarning(lcEptzPage) << "remote EPTZ mode" << mode << "ignored";
        return;
    }
    ui->eptzComboBox->setCurrentIndex(mode);
}

void widgetEptzPage::onEptzIndexChange(int index)
{
    if (index < 1 || index > kPresetCount) {
        qCWarning(lcEptzPage) << "remote EPTZ preset" << index << "ignored";
        return;
    }
    m_listEptzItem.at(index - 1)->setChecked();
}

void widgetEptzPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Content may have been installed or removed while the page was hidden, so each show rescans
    // it and, if it is complete, applies the scene's children again.
    m_pCatalogue->checkUpdateEffectList();
    checkAndChangePage(false, false);
    PanelSceneCalls* calls = PanelSceneCalls::instance();
    SCENE_CHILD_INFO child;
    bool keystone = false;
    if (calls->getCurrentChildInfo(child)) {
        const QList<int> functions = calls->supportFunctions(child.strChildId);
        keystone = functions.contains(kFunctionKeystone) || functions.contains(kFunctionKeystoneV2);
    }
    ui->labKeyStoneTxt->setVisible(keystone);
}

void widgetEptzPage::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange && ui) {
        ui->retranslateUi(this);
        // The tooltip is a copy of an entry's text, and the fitted font size depends on the
        // button's text, so both follow the retranslation.
        updateComboBoxToolTip();
        fitRefreshButtonText();
    }
}

bool widgetEptzPage::eventFilter(QObject* object, QEvent* event)
{
    if (object == ui->btnRefreshEptzImage && event->type() == QEvent::Resize) {
        fitRefreshButtonText();
    }
    return QWidget::eventFilter(object, event);
}

void widgetEptzPage::fitRefreshButtonText()
{
    // 14 is the size updateFontSizeForMac gives this button; the two must change together.
    button_text::fitToWidth(ui->btnRefreshEptzImage, 14, 9);
}
