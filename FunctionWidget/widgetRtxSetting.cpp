/*
 * Shows and edits the background removal settings of the selected scene child. An edit goes
 * through storeChange(), which reads the child afresh, changes a field and hands the whole group
 * of settings to SceneManager. In the other direction onUiUpdated() loads the child into the
 * controls, and controls whose value changes then run the same slots as a user's edit. Where
 * removal is not supported a second page takes the place of the settings; its refresh button
 * repeats the support test on a worker thread, and the end of that task brings control back to
 * onUiUpdated().
 */
#include "widgetRtxSetting.h"

#include <QCursor>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QLoggingCategory>
#include <QResizeEvent>
#include <QStyledItemDelegate>
#include <QToolTip>
#include <QUrl>
#include <QtConcurrent>

#include <cmath>

#include "ButtonTextFit.h"
#include "LumiscopeGa.h"
#include "ResourceCheckRequest.h"
#include "SceneManager.h"
#include "ServiceSettings.h"
#include "ui_widgetRtxSetting.h"
#include "WidgetFont.h"

Q_LOGGING_CATEGORY(lcRtxPanel, "lumi.panels.background")

namespace {
// Where the removal's model comes from: the page of the model package that the installation
// takes it from (the version it pins); a setting, with this value while it is absent.
const char kSdkPageKey[] = "BackgroundRemovalSdkPage";
const char kSdkPageDefault[] = "https://www.npmjs.com/package/@mediapipe/selfie_segmentation/v/0.1.1675465747";
// The model file the removal needs, in the bundle's model folder.
const char kModelFile[] = "selfie_segmentation_landscape.tflite";

using widget_font::setPointSize;
} // namespace

widgetRtxSetting::widgetRtxSetting(QWidget* parent)
    : QWidget(parent)
    , ui(new Ui::widgetRtxSetting)
{
    // setupUi() connects the on_<object>_<signal> slots by name, so from here on setting a
    // control's value can run its slot, and the object names in the form are part of the wiring.
    ui->setupUi(this);
    updateFontSizeForMac();
    ui->RtxLabel->installEventFilter(this);
    ui->btnStartDownload->installEventFilter(this);
    // This label stays hidden until onUiUpdated() runs after a detection the user started.
    ui->rtxNotSupportLabel_3->hide();
    ui->detectingWidget->hide();
    showModelPath();
    // One of the two pages from the start: until the first refresh with a selected child both
    // would share the panel's height, and their rows would be squeezed over each other.
    showSupportedPage(SceneManager::singleton()->isSupportRtxBackgroundRemove());
    ui->rtxEffectComboBox->setItemDelegate(new QStyledItemDelegate(ui->rtxEffectComboBox));
    connect(SceneManager::singleton(), &SceneManager::needUpdateTool, this, &widgetRtxSetting::onUiUpdated);
    connect(ui->colorPushButton, &ColorButton::colorChanged, this, &widgetRtxSetting::onColorChanged);
    // Remote requests run through the same handlers as the user's.
    connect(WebsocketManager::singleton(), &WebsocketManager::backgroundRemoveEnable, this,
            &widgetRtxSetting::onBackgroundRemoveEnable);
    connect(WebsocketManager::singleton(), &WebsocketManager::backgroundRemoveEffectChange, this,
            &widgetRtxSetting::onBackgroundRemoveEffectChanged);
    // The watcher lives in the panel's thread, so this handler may touch widgets although the task
    // ran elsewhere. The button is released first, then redetectRtxFinished leads to onUiUpdated()
    // through the connection made for that run.
    connect(&m_detection, &QFutureWatcher<void>::finished, this, [this] {
        ui->btnStartRefresh->setEnabled(true);
        emit redetectRtxFinished();
    });
}

widgetRtxSetting::~widgetRtxSetting()
{
    // Blocks until a running detection has ended, so the task does not outlive the panel; with
    // none started it returns at once.
    m_detection.waitForFinished();
    delete ui;
}

void widgetRtxSetting::setCheckNowRequest(CheckNowRequest request)
{
    ResourceCheckRequest::install(std::move(request));
}

float widgetRtxSetting::sliderToLevel(int value)
{
    // Scales slider steps to the stored level: 100 becomes 255 and 40 becomes 102.
    return static_cast<float>(value * 2.55);
}

int widgetRtxSetting::levelToSlider(float level)
{
    // The cast cuts off decimals, so adding 0.5 rounds to the nearest step, for levels of zero and
    // up. Level 128 gives 50.2, then 50.7, then 50. Without the half, a quotient a hair under 40
    // would come back as 39 and the slider would not return to where it was set.
    return static_cast<int>(static_cast<double>(level) / 2.55 + 0.5);
}

float widgetRtxSetting::sliderToBlur(int value)
{
    return static_cast<float>(value / 100.0);
}

int widgetRtxSetting::blurToSlider(float blur)
{
    // Rounding matters here because 0.35 is held as a float slightly below 0.35: times 100 it is
    // 34.9999, which a plain cast would turn into 34 instead of 35.
    return static_cast<int>(std::lround(static_cast<double>(blur) * 100.0));
}

bool widgetRtxSetting::isDetecting() const
{
    return m_detection.isRunning();
}

void widgetRtxSetting::updateFontSizeForMac()
{
    const QFont base = font();
    setPointSize(ui->levelLabel, base, 17);
    // The casts give the list a single element type, which the loop needs since the controls are
    // of different classes.
    for (QWidget* widget : {static_cast<QWidget*>(ui->RtxLabel), static_cast<QWidget*>(ui->rtxNotSupportLabel),
                            static_cast<QWidget*>(ui->rtxNotSupportLabel_2), static_cast<QWidget*>(ui->rtxNotSupportLabel_3),
                            static_cast<QWidget*>(ui->btnStartDownload), static_cast<QWidget*>(ui->btnDetecting),
                            static_cast<QWidget*>(ui->btnStartRefresh), static_cast<QWidget*>(ui->enableRtxLabel),
                            static_cast<QWidget*>(ui->backgroundEffectLabel), static_cast<QWidget*>(ui->backgroundImageLabel),
                            static_cast<QWidget*>(ui->backgroundColorLabel), static_cast<QWidget*>(ui->blurLabel)}) {
        setPointSize(widget, base, 15);
    }
    // The loop has just put the title back to 15 points, so it has to be fitted again after it.
    fitTitle();
}

void widgetRtxSetting::fitDownloadButtonText()
{
    button_text::fitToWidth(ui->btnStartDownload, 15, 9);
}

void widgetRtxSetting::fitTitle()
{
    // The title's strip beside the restore button is 175 px wide, less than "Virtual Background"
    // (and its translations) needs at 15 points: the title steps down until it shows whole.
    button_text::fitLineToLabel(ui->RtxLabel, 15, 10);
}

bool widgetRtxSetting::eventFilter(QObject* watched, QEvent* event)
{
    // A new skin puts the title's font back to the size it was given first; it is fitted again.
    if (watched == ui->RtxLabel && event->type() == QEvent::FontChange) {
        fitTitle();
    }
    // The download button takes the width its row leaves it; its caption ("Herunterladen" and
    // the like) steps down until it shows whole there.
    if (watched == ui->btnStartDownload && event->type() == QEvent::Resize) {
        fitDownloadButtonText();
    }
    return QWidget::eventFilter(watched, event);
}

bool widgetRtxSetting::storeChange(const std::function<void(SCENE_CHILD_INFO&)>& change, SCENE_CHILD_INFO* stored)
{
    SCENE_CHILD_INFO child;
    // Without a selected child the change is not run, nothing is sent and the caller's copy stays
    // as it was; the false result tells callers to skip their usage report.
    if (!SceneManager::singleton()->getCurrentChildInfo(child)) {
        qCInfo(lcRtxPanel) << "-, !SceneManager::singleton()->getCurrentChildInfo(childInfo)";
        return false;
    }
    change(child);
    // The update takes the whole group of settings, so the fields the caller left alone go back
    // with the values just read. Reading the child at each call keeps one slot from overwriting
    // what another has stored.
    SceneManager::singleton()->updateSceneChildRtxBackgroundRemove(
        child.strChildId, child.bIsEnableRtxBackgroundRemove, child.bIsEnableRtxAutoLevel,
        child.fRtxBackgroundRemoveLevel, child.nRtxType, child.fRtxBackgroundRemoveBlur,
        child.oRtxBackgroundRemoveColor, child.strRtxBackgroundRemoveImage);
    if (stored) {
        *stored = child;
    }
    return true;
}

void widgetRtxSetting::showLevelRows(bool show)
{
    ui->levelWidget->setVisible(show);
    ui->levelValueSlider->setVisible(show);
    ui->levelHorizontalWidget->setVisible(show);
}

void widgetRtxSetting::onUiUpdated()
{
    SCENE_CHILD_INFO child;
    if (!SceneManager::singleton()->getCurrentChildInfo(child)) {
        qCWarning(lcRtxPanel) << "!SceneManager::singleton()->getCurrentChildInfo(childInfo)";
        return;
    }
    // The child is a copy read once above, so slots set off by these setters do not alter the
    // values still to be shown.
    ui->enableRtxCheckbox->setChecked(child.bIsEnableRtxBackgroundRemove);

    const int before = ui->rtxEffectComboBox->currentIndex();
    ui->rtxEffectComboBox->setCurrentIndex(child.nRtxType);
    // The combo box signals only when its index changes. Going from one child of type 2 to another
    // of type 2 gives no signal, yet the level rows depend on the new child's auto level, so the
    // slot is called by hand.
    if (before == child.nRtxType) {
        on_rtxEffectComboBox_currentIndexChanged(child.nRtxType);
    }

    ui->imagePathLabel->setText(child.strRtxBackgroundRemoveImage);
    ui->imagePathLabel->setToolTip(child.strRtxBackgroundRemoveImage);
    ui->colorPushButton->UpdateColor(child.oRtxBackgroundRemoveColor);
    ui->levelValueSlider->setValue(levelToSlider(child.fRtxBackgroundRemoveLevel));
    ui->blurSlider->setValue(blurToSlider(child.fRtxBackgroundRemoveBlur));
    ui->checkBoxAutoLevel->setChecked(child.bIsEnableRtxAutoLevel);

    showSupportedPage(SceneManager::singleton()->isSupportRtxBackgroundRemove());

    // Set by the refresh button and cleared on first use, so the label is shown in answer to a
    // detection and not by ordinary updates.
    if (m_bIsRedetect) {
        ui->rtxNotSupportLabel_3->show();
        m_bIsRedetect = false;
    }
    // The connection serves a single run. Before the first refresh the handle is empty, and
    // disconnecting it does nothing.
    disconnect(m_redetectConnection);
    ui->downloadCurrentlyWidget->show();
    ui->detectingWidget->hide();
}

void widgetRtxSetting::onColorChanged(QColor color)
{
    storeChange([&](SCENE_CHILD_INFO& child) { child.oRtxBackgroundRemoveColor = color; });
}

void widgetRtxSetting::onBackgroundRemoveEnable(bool bEnable)
{
    // setChecked() raises toggled but not clicked, so a remote request stores the state without
    // asking for the resource check that a user's click starts.
    ui->enableRtxCheckbox->setChecked(bEnable);
}

void widgetRtxSetting::onBackgroundRemoveEffectChanged(RTX_BACKGROUND_REMOVE_TYPE type)
{
    // The enumerator's value is used directly as the combo box row, so the order of the rows has
    // to match the enumeration.
    ui->rtxEffectComboBox->setCurrentIndex(type);
}

void widgetRtxSetting::on_enableRtxCheckbox_toggled(bool checked)
{
    SCENE_CHILD_INFO child;
    if (storeChange([&](SCENE_CHILD_INFO& c) { c.bIsEnableRtxBackgroundRemove = checked; }, &child)) {
        // Reported only when a child took the change; its id comes from the copy that
        // storeChange() filled.
        SceneManager::singleton()->sendGaFunctionOnOff(child.strChildId, QStringLiteral("FunctionOnOff_BackgroundRemove"),
                                                       checked);
    }
    if (!checked) {
        ui->levelWidget->setEnabled(false);
        ui->levelHorizontalWidget->setEnabled(false);
    }
}

void widgetRtxSetting::on_enableRtxCheckbox_clicked(bool checked)
{
    if (!checked) {
        return;
    }
    // This hangs on clicked rather than toggled, so loading a child whose removal is already on
    // does not request a check. Qt raises toggled before clicked, so the new state has been handed
    // over by now.
    ResourceCheckRequest::requestNow("background removal");
}

void widgetRtxSetting::on_rtxEffectComboBox_currentIndexChanged(int index)
{
    SCENE_CHILD_INFO child;
    const bool selected = SceneManager::singleton()->getCurrentChildInfo(child);
    // With no child selected auto level counts as on, which keeps the level rows hidden.
    const bool autoLevel = selected ? child.bIsEnableRtxAutoLevel : true;
    // An index outside 1 to 3, such as the -1 of a combo box without a current row, is treated as
    // type 0, the image type.
    const int type = (index >= 1 && index <= 3) ? index : 0;

    const bool image = type == 0;
    const bool colour = type == 2;
    const bool blur = type == 3;
    // Each type shows only its own rows. Type 2 shows the colour rows and hides those for image
    // and blur; type 1 shows none of the three. The auto level rows appear for each type but blur,
    // and the manual level rows only when auto level is off as well.
    ui->imageLabelHorizontalWidget->setVisible(image);
    ui->imageWidget->setVisible(image);
    ui->imageHorizontalWidget->setVisible(image);
    ui->colorHorizontalWidget->setVisible(colour);
    ui->colorPushButton->setVisible(colour);
    ui->blurHorizontalWidget->setVisible(blur);
    ui->blurWidget->setVisible(blur);
    ui->horizontalWidgetAutoLevelLabel->setVisible(!blur);
    ui->horizontalWidgetAutoLevelCheckbox->setVisible(!blur);
    showLevelRows(!blur && !autoLevel);

    if (storeChange([&](SCENE_CHILD_INFO& c) { c.nRtxType = type; }, &child)) {
        SceneManager::singleton()->sendGaBackgroundRemoveMode(child.strChildId, type);
    }
}

void widgetRtxSetting::on_rtxImagePushButton_clicked()
{
    const QString path = QFileDialog::getOpenFileName(nullptr, tr("LAB_RTX_SELECT"), QStringLiteral("."),
                                                      QStringLiteral("Image Files(*.jpg *.png)"), nullptr,
                                                      QFileDialog::DontUseNativeDialog);
    // A cancelled dialog returns an empty path; leaving here keeps the image chosen before.
    if (path.isEmpty()) {
        qCWarning(lcRtxPanel) << "-, path.isEmpty()";
        return;
    }
    ui->imagePathLabel->setText(path);
    ui->imagePathLabel->setToolTip(path);
    storeChange([&](SCENE_CHILD_INFO& c) { c.strRtxBackgroundRemoveImage = path; });
}

void widgetRtxSetting::on_blurSlider_valueChanged(int value)
{
    // Runs at each step of a drag, so the scene follows the slider; the usage report waits for the
    // release.
    storeChange([&](SCENE_CHILD_INFO& c) { c.fRtxBackgroundRemoveBlur = sliderToBlur(value); });
}

void widgetRtxSetting::on_levelValueSlider_valueChanged(int value)
{
    storeChange([&](SCENE_CHILD_INFO& c) { c.fRtxBackgroundRemoveLevel = sliderToLevel(value); });
}

void widgetRtxSetting::on_blurSlider_sliderReleased()
{
    SCENE_CHILD_INFO child;
    if (!SceneManager::singleton()->getCurrentChildInfo(child)) {
        return;
    }
    // The stored blur is turned back into slider steps for the report, so 0.35 is sent as 35.
    SceneManager::singleton()->sendGaBackgroundRemoveBlurValue(child.strChildId, blurToSlider(child.fRtxBackgroundRemoveBlur));
}

void widgetRtxSetting::on_levelValueSlider_sliderReleased()
{
    SCENE_CHILD_INFO child;
    if (!SceneManager::singleton()->getCurrentChildInfo(child)) {
        return;
    }
    // While auto level is on, -1 is sent in place of a level; otherwise the level goes out in
    // slider steps, 102 as 40.
    SceneManager::singleton()->sendGaBackgroundRemoveAutoValue(
        child.strChildId, child.bIsEnableRtxAutoLevel ? -1 : levelToSlider(child.fRtxBackgroundRemoveLevel));
}

void widgetRtxSetting::on_checkBoxAutoLevel_toggled(bool checked)
{
    SCENE_CHILD_INFO child;
    const bool selected = storeChange([&](SCENE_CHILD_INFO& c) { c.bIsEnableRtxAutoLevel = checked; }, &child);
    if (selected && checked) {
        SceneManager::singleton()->sendGaBackgroundRemoveAutoValue(child.strChildId, -1);
    }
    showLevelRows(selected ? !child.bIsEnableRtxAutoLevel : false);
}

void widgetRtxSetting::on_restoreRtxButton_clicked()
{
    // The defaults are the values of a newly constructed SCENE_CHILD_INFO, so changing that
    // structure's initial values changes what this button restores.
    const SCENE_CHILD_INFO defaults;
    ui->enableRtxCheckbox->setChecked(defaults.bIsEnableRtxBackgroundRemove);
    // Setting the index it already has would raise no signal, so the slot is called directly to
    // set the rows and store the type in that case too.
    if (ui->rtxEffectComboBox->currentIndex() == defaults.nRtxType) {
        on_rtxEffectComboBox_currentIndexChanged(defaults.nRtxType);
    } else {
        ui->rtxEffectComboBox->setCurrentIndex(defaults.nRtxType);
    }
    ui->imagePathLabel->setText(QString());
    ui->imagePathLabel->setToolTip(QString());
    ui->colorPushButton->UpdateColor(defaults.oRtxBackgroundRemoveColor);
    ui->levelValueSlider->setValue(levelToSlider(defaults.fRtxBackgroundRemoveLevel));
    ui->blurSlider->setValue(blurToSlider(defaults.fRtxBackgroundRemoveBlur));
    LumiscopeGa::singleton()->sendClickEvent(QStringLiteral("RestoreDefaults_RemoveBackground"));
}

void widgetRtxSetting::on_btnStartDownload_clicked()
{
    const QUrl page(ServiceSettings::value(QLatin1String(kSdkPageKey), QLatin1String(kSdkPageDefault)).toString());
    // The address can come from a setting, so its scheme is tested before the desktop gets it: an
    // http or file address is logged and not opened.
    if (!page.isValid() || page.scheme() != QLatin1String("https")) {
        qCWarning(lcRtxPanel) << "-, the model page is not an https address:" << page.toString();
        return;
    }
    QDesktopServices::openUrl(page);
}

void widgetRtxSetting::on_btnStartRefresh_clicked()
{
    // One detection at a time: the support answer is written by the task.
    if (m_detection.isRunning()) {
        qCInfo(lcRtxPanel) << "-, a detection is running";
        return;
    }
    ui->downloadCurrentlyWidget->hide();
    ui->detectingWidget->show();
    m_bIsRedetect = true;
    // An earlier connection may still be there if its run never reached onUiUpdated() with a
    // selected child; a second one beside it would run the update twice.
    disconnect(m_redetectConnection);
    m_redetectConnection = connect(this, &widgetRtxSetting::redetectRtxFinished, this, &widgetRtxSetting::onUiUpdated);
    // The finished handler set up in the constructor enables the button again.
    ui->btnStartRefresh->setEnabled(false);
    // The task captures nothing of the panel and touches no widget; its end is passed on by the
    // watcher in the panel's thread.
    m_detection.setFuture(QtConcurrent::run([] { SceneManager::singleton()->checkSupportRtxBackgroundRemove(true); }));
}

void widgetRtxSetting::on_infoButton_clicked()
{
    QToolTip::showText(QCursor::pos(), tr("LAB_RTX_INFO_README"), this);
}

void widgetRtxSetting::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        ui->retranslateUi(this);
        // retranslateUi() writes the form's texts again, so the tool tip is set anew. Title and
        // button are fitted here because the event filter reacts to a font change or a resize, not
        // to a new text.
        showModelPath();
        fitTitle();
        fitDownloadButtonText();
    }
}

void widgetRtxSetting::showModelPath()
{
    // The requirement's text names the folder; its tool tip gives the file's full path.
    const QString file = QDir::cleanPath(SceneManager::backgroundRemovalModelFolder() + QLatin1Char('/') + QLatin1String(kModelFile));
    // cleanPath() removes the double slash that a folder ending in a slash would give; the native
    // separators are for display.
    ui->rtxNotSupportLabel_2->setToolTip(QDir::toNativeSeparators(file));
}

void widgetRtxSetting::showSupportedPage(bool supported)
{
    ui->gridWidgetRtx->setVisible(supported);
    ui->layoutWidgetRtxNotSupport->setVisible(!supported);
}

void widgetRtxSetting::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The inner widget is pinned to the panel's height, which already has its new value when the
    // resize event arrives.
    ui->verticalRtxSettingWidget->setFixedHeight(height());
}
