/*
 * Runs a frameless dialog in two steps: pgOne asks for the use, pgTwo for a picture layout and a
 * source for each of its slots. Moving to the second step reads the devices from ElfDeviceSource
 * into m_listDevice and refills the pickers. Row 0 of a picker is "None" and row n is device n -
 * 1, so list and pickers must be refilled together. The pickers' change handlers keep a device
 * from standing twice in one layout, and getMode and getPipSetting turn the widgets' state into
 * the result.
 */
#include "ElfDialog.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSettings>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QtDebug>

#include <utility>

#include "AppLog.h"
#include "ButtonTextFit.h"
#include "GlobalSettingController.h"
#include "TitleBarDrag.h"
#include "Tool.h"
#include "WidgetFont.h"
#include "ui_ElfDialog.h"

namespace {

// Null selects the built-in source. The pointer is not owned, so an installed source must outlive
// its use here.
ElfDeviceSource* g_installedSource = nullptr;

// The context "ElfDialog" is the one the form's generated code translates in, so these ids share
// its entries in the translation file.
QString text(const char* id)
{
    return QCoreApplication::translate("ElfDialog", id);
}

// The use captions' text size; a caption that does not fit its box at it steps down, not below
// the floor.
constexpr int kUseCaptionPoints = 14;
constexpr int kUseCaptionFloorPoints = 9;

// The placeholder of slot n (counted from 1) left at "None".
QString placeholder(int slot)
{
    return QStringLiteral("DEFAULT_DEVICE_ID_%1").arg(slot);
}

// The dialog's colours in the dark skin (Skin00) and the light one (Skin01).
const char* const kDarkColours = R"(
QDialog#ElfDialog QWidget#containerWidget { background-color: #2d2d2d; }
QDialog#ElfDialog QLabel { color: rgba(255, 255, 255, 217); }
)";
const char* const kLightColours = R"(
QDialog#ElfDialog QWidget#containerWidget { background-color: #FFFFFF; }
QDialog#ElfDialog QLabel { color: #434343; }
)";
// The use buttons draw themselves (the form's own sheets: a box whose indicator covers the whole
// button, so a click anywhere on it counts); in the light skin the box is light.
const char* const kLightUseButton = R"(
QRadioButton::indicator { width: %1px; height: 86px; border: 1px solid #C8C8C8; border-radius: 3px;
    background-color: #F2F2F2; }
QRadioButton::indicator:checked { width: %2px; height: 84px; border: 2px solid #E4002B; }
)";

} // namespace

// The built-in source is created on the first call and stays for the process; an installed one
// merely takes precedence, so setInstance(nullptr) brings the built-in one back.
ElfDeviceSource* ElfDeviceSource::instance()
{
    static ElfDeviceSource program;
    return g_installedSource ? g_installedSource : &program;
}

void ElfDeviceSource::setInstance(ElfDeviceSource* source)
{
    g_installedSource = source;
}

QList<DEVICE_INFO> ElfDeviceSource::getDeviceList()
{
    return DeviceManager::singleton()->getDeviceList();
}

QString ElfDeviceSource::getDevicePnPid(const QString& deviceId)
{
    return DeviceManager::singleton()->getDevicePnPid(deviceId);
}

// Unset, empty and "0" all mean that the dialog is not skipped; another value, even "false", gives
// true.
bool ElfDialog::skippedForAutomatedRun()
{
    const QString value = qEnvironmentVariable(kSkipVariable);
    return !value.isEmpty() && value != QLatin1String("0");
}

// The mode numbers are those getMode returns. Mode 0 has no case of its own and shares the default
// with unknown numbers.
QString ElfDialog::profileKeyForMode(int mode)
{
    switch (mode) {
    case 1:
        return QStringLiteral("LAB_IMG_VIDEO_CALL");
    case 2:
        return QStringLiteral("LAB_IMG_CONFERENCE_CALL");
    case 3:
        return QStringLiteral("LAB_ELF_IMG_CAST");
    default:
        return QStringLiteral("LAB_IMG_LIVE_STREAM");
    }
}

ElfDialog::ElfDialog(QWidget* parent)
    : QDialog(parent)
    , ui(new Ui::ElfDialog)
{
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    m_pLayoutGroup = new QButtonGroup(this);
    m_pLayoutGroup->setExclusive(true);
    const QString skin = GlobalSettingController::singleton()->getStyleName();
    const bool light = skin == QLatin1String("Skin01");
    const QString styleSheet =
        Tool::singleton()->getStyleSheet(skin) + QLatin1String(light ? kLightColours : kDarkColours);
    // Has to run before setupUi applies the sheets that refer to these pictures.
    Q_INIT_RESOURCE(pip_layout_resources); // the layout pictures of the form's style sheets
    ui->setupUi(this);
    // Each layout button shows its page of source pickers.
    int page = 0;
    for (QAbstractButton* layout : {static_cast<QAbstractButton*>(ui->rbtnPip_00),
                                    static_cast<QAbstractButton*>(ui->rbtnPip_01),
                                    static_cast<QAbstractButton*>(ui->rbtnPip_02),
                                    static_cast<QAbstractButton*>(ui->rbtnPip_03)}) {
        // `page` is captured by value, so each button keeps its own number, 0 to 3; the order of
        // the list above must match the page order of dialogTabWidget_2. The signal also fires for
        // the button being switched off, hence the test.
        connect(layout, &QAbstractButton::toggled, this, [this, page](bool checked) {
            if (checked) {
                ui->dialogTabWidget_2->setCurrentIndex(page);
            }
        });
        ++page;
    }
    if (light) {
        for (QRadioButton* use : {ui->btnLiveStream, ui->btnPhone, ui->btnMetting, ui->btnSrtMode}) {
            // The border is drawn outside the indicator's width: for a button 124 px wide, 122 + 2
            // x 1 unchecked and 120 + 2 x 2 checked both give 124, so checking it does not change
            // the box's outer size.
            use->setStyleSheet(QString::fromLatin1(kLightUseButton).arg(use->width() - 2).arg(use->width() - 4));
        }
    }
    updateFontSizeForMac();

    for (QWidget* widget : {static_cast<QWidget*>(this), ui->containerWidget, ui->pgOne, ui->pgTwo, ui->pipOne,
                            ui->pipTwo, ui->pipThree, ui->pipFour}) {
        widget->setStyleSheet(styleSheet);
    }
    for (QWidget* thumbnail : {ui->pipOneImage00, ui->pipOneImage10, ui->pipOneImage11, ui->pipOneImage20,
                               ui->pipOneImage21, ui->pipOneImage30, ui->pipOneImage31, ui->pipOneImage32}) {
        // Makes the widget paint the background its style sheet gives even if its class does not
        // do so itself.
        thumbnail->setAttribute(Qt::WA_StyledBackground);
    }
    // Without their tab bars the tab widgets serve as page stacks, turned by the step and layout
    // buttons.
    ui->dialogTabWidget->tabBar()->hide();
    ui->dialogTabWidget_2->tabBar()->hide();
    TitleBarDrag::attach(this, ui->diaglogTopWidget);

    // A click on a caption reaches the use button underneath.
    for (QWidget* caption : {ui->labLiveStream, ui->labMetting, ui->labPhone}) {
        caption->setAttribute(Qt::WA_TransparentForMouseEvents);
    }

    // The layout buttons sit in different holders, so only a group makes them exclusive.
    m_pLayoutGroup->addButton(ui->rbtnPip_00);
    m_pLayoutGroup->addButton(ui->rbtnPip_01);
    m_pLayoutGroup->addButton(ui->rbtnPip_02);
    // The fourth layout is hidden and stays out of the group; getPipSetting falls back to it when
    // none of the other three is checked.
    ui->rbtnPip_03->hide();

    for (QWidget* widget : {static_cast<QWidget*>(this), static_cast<QWidget*>(ui->rbtnPip_00),
                            static_cast<QWidget*>(ui->rbtnPip_01), static_cast<QWidget*>(ui->rbtnPip_02),
                            static_cast<QWidget*>(ui->btnPhone), static_cast<QWidget*>(ui->btnMetting),
                            static_cast<QWidget*>(ui->btnLiveStream)}) {
        widget->setAttribute(Qt::WA_MacShowFocusRect, false);
    }

    // cbbDeviceList000 is left unconnected here and below: it is alone in its layout, so it cannot
    // repeat a device.
    for (QComboBox* picker : {ui->cbbDeviceList100, ui->cbbDeviceList101}) {
        connect(picker, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &ElfDialog::pgOneActivated);
    }
    for (QComboBox* picker : {ui->cbbDeviceList200, ui->cbbDeviceList201}) {
        connect(picker, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &ElfDialog::pgTwoActivated);
    }
    for (QComboBox* picker : {ui->cbbDeviceList300, ui->cbbDeviceList301, ui->cbbDeviceList302}) {
        connect(picker, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &ElfDialog::pgThreeActivated);
    }
    // A plain styled delegate lets the skin's style sheet style the drop-down items too.
    for (QComboBox* picker : allPickers()) {
        // Every picker needs a delegate of its own, since views must not share one; as the parent,
        // the picker also deletes it.
        picker->setItemDelegate(new QStyledItemDelegate(picker));
    }

    // Two uses are offered, side by side.
    ui->btnSrtMode->hide();
    ui->labSrt->hide();
    ui->btnPhone->hide();
    ui->labPhone->hide();
    // The caption lies inside the button: it starts 4 px in (141 - 137) and is 8 px narrower (116
    // against 124), which leaves 4 px on both sides.
    ui->btnMetting->setGeometry(137, 14, 124, 88);
    ui->labMetting->setGeometry(141, 57, 116, 40);
    // Comes after the geometry changes because the captions are fitted to their boxes, and
    // labMetting has just received its final one.
    fitUseCaptions();
}

ElfDialog::~ElfDialog()
{
    // Frees only the struct of pointers; the widgets are children of the dialog and go with it.
    delete ui;
}

// No platform test guards these sizes, so they apply on every system in spite of the name.
void ElfDialog::updateFontSizeForMac()
{
    using widget_font::setPointSize;
    setPointSize({ui->title, ui->dialogTabWidget_2}, font(), 17);
    setPointSize({ui->label, ui->title_5, ui->title_6, ui->title_7, ui->title_8, ui->title_9}, font(), 15);
    setPointSize({ui->labLiveStream, ui->labPhone, ui->labMetting, ui->labSrt}, font(), kUseCaptionPoints);
}

// Each use caption has a box of fixed size under its picture: a caption that wraps to more lines
// than the box holds, or has a word wider than the box (German's "Konferenzanruf"), is drawn in a
// smaller size so that none of it is cut.
void ElfDialog::fitUseCaptions()
{
    for (QLabel* caption : {ui->labLiveStream, ui->labPhone, ui->labMetting, ui->labSrt}) {
        button_text::fitWrappedToLabel(caption, kUseCaptionPoints, kUseCaptionFloorPoints);
    }
}

QList<QComboBox*> ElfDialog::allPickers() const
{
    return {ui->cbbDeviceList000, ui->cbbDeviceList100, ui->cbbDeviceList101, ui->cbbDeviceList200,
            ui->cbbDeviceList201, ui->cbbDeviceList300, ui->cbbDeviceList301, ui->cbbDeviceList302};
}

// 3 is the fallback and is not tested for: it is returned when btnSrtMode is checked and also when
// no button is.
int ElfDialog::getMode()
{
    if (ui->btnLiveStream->isChecked()) {
        return 0;
    }
    if (ui->btnPhone->isChecked()) {
        return 1;
    }
    if (ui->btnMetting->isChecked()) {
        return 2;
    }
    return 3;
}

// Returns the layout number and appends one entry per slot to `out`, which is not cleared first.
// With layout 1, cbbDeviceList100 on row 2 and cbbDeviceList101 on "None", it appends the path of
// m_listDevice[1] and "DEFAULT_DEVICE_ID_2" and returns 1.
int ElfDialog::getPipSetting(QStringList& out)
{
    int layout = 3;
    // The list order decides the slot number: in this layout cbbDeviceList302 fills slot 2 and
    // cbbDeviceList301 slot 3.
    QList<QComboBox*> pickers{ui->cbbDeviceList300, ui->cbbDeviceList302, ui->cbbDeviceList301};
    if (ui->rbtnPip_00->isChecked()) {
        layout = 0;
        pickers = {ui->cbbDeviceList000};
    } else if (ui->rbtnPip_01->isChecked()) {
        layout = 1;
        pickers = {ui->cbbDeviceList100, ui->cbbDeviceList101};
    } else if (ui->rbtnPip_02->isChecked()) {
        layout = 2;
        pickers = {ui->cbbDeviceList200, ui->cbbDeviceList201};
    }
    for (int slot = 0; slot < pickers.size(); ++slot) {
        const int index = pickers.at(slot)->currentIndex();
        // Row 0 ("None") and the -1 of an empty picker both fail the first test and get the
        // placeholder.
        if (index >= 1 && index - 1 < m_listDevice.size()) {
            out.append(m_listDevice.at(index - 1).strPath);
        } else {
            out.append(placeholder(slot + 1));
        }
    }
    return layout;
}

// Builds the text to look for in a device's family: "12aB" becomes "pid_12aB". A missing key
// quietly gives an empty result, a malformed one is logged first. The settings file is opened on
// each call, so a changed key counts from the next refresh.
QString ElfDialog::preferredModelMarker(const char* key)
{
    QSettings settings(GlobalSettingController::singleton()->configPath(), QSettings::IniFormat);
    // The codec must be set before the first value is read.
    settings.setIniCodec("UTF-8");
    const QString productId = settings.value(QStringLiteral("Global/") + QLatin1String(key)).toString().trimmed();
    if (productId.isEmpty()) {
        return QString();
    }
    static const QRegularExpression fourHexDigits(QStringLiteral("^[0-9A-Fa-f]{4}$"));
    if (!fourHexDigits.match(productId).hasMatch()) {
        LOG(WARNING) << "ElfDialog: " << key << " is not four hexadecimal digits, ignored: " << productId;
        return QString();
    }
    return QStringLiteral("pid_") + productId;
}

// Rereads the devices and rebuilds all pickers, so choices made earlier are lost; only the
// preferred models are selected again.
void ElfDialog::refreshDeviceList()
{
    ElfDeviceSource* source = ElfDeviceSource::instance();
    m_listDevice = source->getDeviceList();

    const QList<QComboBox*> pickers = allPickers();
    for (QComboBox* picker : pickers) {
        // clear() reports index -1 and the first item added below selects row 0, so the change
        // handlers have set their remembered indexes back to 0 before the preselection starts.
        picker->clear();
    }
    for (QComboBox* picker : pickers) {
        picker->addItem(text("LAB_NONE"));
        for (const DEVICE_INFO& device : m_listDevice) {
            picker->addItem(device.strDisplayName);
        }
    }

    const QString firstModel = preferredModelMarker(kPreferredModelKey1);
    const QString secondModel = preferredModelMarker(kPreferredModelKey2);
    // The first model goes to the first picker of each layout, the second model to the next one.
    // If several devices match the same model, the last in the list wins. A device matching both
    // counts as the first model, so it is never put into two pickers of a layout.
    for (int i = 0; i < m_listDevice.size(); ++i) {
        const QString family = source->getDevicePnPid(m_listDevice.at(i).strId);
        if (family.isEmpty()) {
            continue;
        }
        // An empty marker has to be ruled out, because contains() is true for an empty text and
        // every device with a family would match.
        if (!firstModel.isEmpty() && family.contains(firstModel, Qt::CaseInsensitive)) {
            for (QComboBox* picker : {ui->cbbDeviceList000, ui->cbbDeviceList100, ui->cbbDeviceList200,
                                      ui->cbbDeviceList300}) {
                picker->setCurrentIndex(i + 1);
            }
        } else if (!secondModel.isEmpty() && family.contains(secondModel, Qt::CaseInsensitive)) {
            for (QComboBox* picker : {ui->cbbDeviceList101, ui->cbbDeviceList201, ui->cbbDeviceList301}) {
                picker->setCurrentIndex(i + 1);
            }
        }
    }
}

// The on_<object>_<signal> slots have no connect call here; setupUi connects them by name, so
// renaming a widget in the form cuts its slot off. This one must refresh first, since the number
// of devices picks the starting layout: one picture below two devices, otherwise two.
void ElfDialog::on_btnRed_clicked()
{
    refreshDeviceList();
    if (m_listDevice.size() < 2) {
        // The page is set directly as well, because setChecked emits nothing when the button is
        // already checked.
        ui->dialogTabWidget_2->setCurrentWidget(ui->pipOne);
        ui->rbtnPip_00->setChecked(true);
    } else {
        ui->dialogTabWidget_2->setCurrentWidget(ui->pipTwo);
        ui->rbtnPip_01->setChecked(true);
    }
    ui->dialogTabWidget->setCurrentWidget(ui->pgTwo);
}

void ElfDialog::on_btnRed_3_clicked()
{
    // 0 equals QDialog::Rejected, so the result code alone does not tell this button from the
    // Escape key.
    done(0);
}

void ElfDialog::on_btnRefresh_clicked()
{
    refreshDeviceList();
}

// Returns to the first step and resets nothing, whatever its name says; the pickers are rebuilt
// when on_btnRed_clicked runs again.
void ElfDialog::on_btnRestoreDefault_clicked()
{
    ui->dialogTabWidget->setCurrentWidget(ui->pgOne);
}

void ElfDialog::on_dialogTabWidget_currentChanged(int)
{
    updateStepCaption();
}

void ElfDialog::updateStepCaption()
{
    ui->title->setText(ui->dialogTabWidget->currentWidget() == ui->pgTwo ? text("LAB_ELF_POPUP_SELECT_VIDEO_SOURCE")
                                                                          : text("LAB_ELF_POPUP_SELECT_CONTEXT"));
}

// Maps a picker to the member that remembers its last index. cbbDeviceList000 and a null picker
// give null, which switches the duplicate check off for them. A picker added to a layout needs an
// entry both here and in partnersOf.
int* ElfDialog::previousIndexOf(QComboBox* picker)
{
    const std::pair<const QComboBox*, int*> previous[] = {
        {ui->cbbDeviceList100, &m_nPrevious100}, {ui->cbbDeviceList101, &m_nPrevious101},
        {ui->cbbDeviceList200, &m_nPrevious200}, {ui->cbbDeviceList201, &m_nPrevious201},
        {ui->cbbDeviceList300, &m_nPrevious300}, {ui->cbbDeviceList301, &m_nPrevious301},
        {ui->cbbDeviceList302, &m_nPrevious302},
    };
    for (const auto& entry : previous) {
        if (entry.first == picker) {
            return entry.second;
        }
    }
    return nullptr;
}

QList<QComboBox*> ElfDialog::partnersOf(QComboBox* picker) const
{
    // The pickers of each layout; a picker's partners are the others of its layout, in order.
    const QList<QList<QComboBox*>> layouts = {
        {ui->cbbDeviceList100, ui->cbbDeviceList101},
        {ui->cbbDeviceList200, ui->cbbDeviceList201},
        {ui->cbbDeviceList300, ui->cbbDeviceList301, ui->cbbDeviceList302},
    };
    // The loop variable is a copy, so removing the picker leaves `layouts` untouched; for
    // cbbDeviceList301 the result is cbbDeviceList300 and cbbDeviceList302.
    for (QList<QComboBox*> layout : layouts) {
        if (layout.removeOne(picker)) {
            return layout;
        }
    }
    return {};
}

// Swaps instead of refusing a duplicate. With cbbDeviceList100 on row 1 and cbbDeviceList101 on
// row 2, choosing row 2 in the first moves the second to row 1. The nested handler finds no
// partner on row 1 and stops there. Row 0 is exempt, so several pickers may stay at "None".
void ElfDialog::keepOneDevicePerLayout(QComboBox* picker, int index)
{
    int* previous = previousIndexOf(picker);
    if (!previous) {
        return;
    }
    const int before = *previous;
    if (index >= 1 && index != before) {
        for (QComboBox* partner : partnersOf(picker)) {
            if (partner->currentIndex() == index) {
                // The partner's own handler runs inside this call and records its new index.
                partner->setCurrentIndex(before);
                // Devices were distinct before this change, so at most one partner can hold the
                // chosen one.
                break;
            }
        }
    }
    *previous = index;
}

void ElfDialog::pgOneActivated(int index)
{
    // sender() is set only while a signal is being delivered; called directly, the slot gets a
    // null picker and does nothing.
    keepOneDevicePerLayout(qobject_cast<QComboBox*>(sender()), index);
}

void ElfDialog::pgTwoActivated(int index)
{
    keepOneDevicePerLayout(qobject_cast<QComboBox*>(sender()), index);
}

void ElfDialog::pgThreeActivated(int index)
{
    qInfo() << "pgThreeActivated" << index;
    keepOneDevicePerLayout(qobject_cast<QComboBox*>(sender()), index);
}

void ElfDialog::showEvent(QShowEvent* event)
{
    // Each showing starts at the first step. The caption is updated by hand because no
    // currentChanged arrives when pgOne is already the current page.
    ui->dialogTabWidget->setCurrentWidget(ui->pgOne);
    updateStepCaption();
    QDialog::showEvent(event);
}

void ElfDialog::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        // This writes the form's own texts again, so everything the code sets on top has to
        // follow: caption sizes for the new words, the step's title and the "None" rows.
        ui->retranslateUi(this);
        fitUseCaptions();
        updateStepCaption();
        for (QComboBox* picker : allPickers()) {
            // The pickers can still be empty here, as they are first filled on the way to the
            // second step. Device names in the other rows are not translated.
            if (picker->count() > 0) {
                picker->setItemText(0, text("LAB_NONE"));
            }
        }
    }
}

