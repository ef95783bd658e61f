/*
 * Shows the general settings, filled in from GlobalSettingController, and passes changes on to the
 * part that acts on them and back into the settings. Setting a control in code can run the same
 * slots as a click, so the constructor's order counts: the resolution box is live while it is
 * filled, the language box is connected before its start value is chosen, and the skin and display
 * buttons only after theirs. Noise suppression, whether changed by a click, a hot key or the
 * websocket, goes through the one switch. A language change comes back as an event that renews
 * texts and font sizes.
 */
#include "WidgetAboutSettingNormalPage.h"

#include <QApplication>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QLabel>
#include <QLocale>
#include <QLoggingCategory>
#include <QStandardPaths>
#include <QStyledItemDelegate>
#include <QUrl>

#include "AudioController.h"
#include "ButtonTextFit.h"
#include "DeviceInfoController.h"
#include "Manager/DeviceManager.h"
#include "GlobalSettingController.h"
#include "HotkeyFunction.h"
#include "LumiscopeGa.h"
#include "PanelHotKey.h"
#include "PanelShellCalls.h"
#include "SceneManager.h"
#include "ServiceSettings.h"
#include "websocketmanager.h"
#include "VexaGstKT4xDeviceController.h"
#include "VexaGstQM6xDeviceController.h"
#include "ui_WidgetAboutSettingNormalPage.h"
#include "WidgetFont.h"

Q_LOGGING_CATEGORY(lcGeneralPage, "lumiscope.settings.general")

namespace {

constexpr int kTitlePoints = 15;
constexpr int kSmallestTitlePoints = 11;

// The locales of cbbLanguage's entries, by index.
const char* const kLanguageLocales[] = {"en_US", "zh_CN", "cs_CZ", "fr_FR", "de_DE", "it_IT", "ja_JP",
                                        "nl_NL", "pl_PL", "ru_RU", "ko_KR", "es_ES", "zh_TW", "th_TH"};
// Taken from the table, so a new locale moves the range checks along; with 14 entries the valid
// indexes are 0 to 13.
constexpr int kLanguageCount = int(sizeof(kLanguageLocales) / sizeof(kLanguageLocales[0]));

// The system locales the program follows when no language was chosen (hu_HU and pt_PT have
// no entry of their own).
const char* const kAcceptedSystemLocales[] = {"zh_TW", "cs_CZ", "de_DE", "es_ES", "it_IT",
                                              "hu_HU", "pt_PT", "ru_RU", "fr_FR", "ja_JP",
                                              "ko_KR", "zh_CN", "pl_PL", "nl_NL", "th_TH"};

const QString kDefaultPrivacyUrl = QStringLiteral("https://www.tessaline.example/software_privacy");

using widget_font::setPointSize;

// The firmware version of a camera whose controller class matches its product name.
template <class Controller>
bool readFirmware(VexaGstDeviceController* controller, QString& version)
{
    // The cast gives null for a null controller or one of another class; the result is then false
    // and version stays as it was.
    auto* model = dynamic_cast<Controller*>(controller);
    return model && model->getFirmwareVersion(version);
}

// The models that report a firmware version, by product name.
const struct {
    const char* product;
    bool (*read)(VexaGstDeviceController* controller, QString& version);
} kFirmwareReaders[] = {
    {"QM63", &readFirmware<VexaGstQM63DeviceController>}, {"QM60", &readFirmware<VexaGstQM60DeviceController>},
    {"QM61", &readFirmware<VexaGstQM61DeviceController>}, {"KT42", &readFirmware<VexaGstKT42DeviceController>},
    {"QM65", &readFirmware<VexaGstQM65DeviceController>}, {"QM62", &readFirmware<VexaGstQM62DeviceController>},
};

bool firmwareVersionOf(const QString& productName, VexaGstDeviceController* controller, QString& version)
{
    // The whole product name has to match, and the first match decides: when its read fails, no
    // other entry is tried.
    for (const auto& reader : kFirmwareReaders) {
        if (productName == QLatin1String(reader.product)) {
            return reader.read(controller, version);
        }
    }
    return false;
}

} // namespace

WidgetAboutSettingNormalPage::WidgetAboutSettingNormalPage(QWidget* parent)
    : QWidget(parent), ui(new Ui::WidgetAboutSettingNormalPage)
{
    ui->setupUi(this);
    updateFontSizeForMac();
    for (QLabel* title : sectionTitles()) {
        title->installEventFilter(this);
    }
    ui->desAllowGa->setAttribute(Qt::WA_TransparentForMouseEvents);
    ui->desAllowGa->installEventFilter(this);

    // Read before the box is filled: adding the first entry runs the index slot, which stores 0
    // over the saved index.
    const int storedResolution = GlobalSettingController::singleton()->getLastPipResolutionIndex();
    const QList<QSize> sizes = SceneManager::singleton()->getSupportPipGraphResolution();
    // The first entry selects itself, which applies and stores the automatic size.
    ui->cbbOutputResolution->addItem(tr("LAB_AUTO_RESOLUTION"));
    // Entry 0 is the automatic size, so sizes[0] becomes entry 1; the index slot takes that 1 off
    // again.
    for (const QSize& size : sizes) {
        ui->cbbOutputResolution->addItem(QStringLiteral("%1x%2").arg(size.width()).arg(size.height()));
    }
    // The styled delegate makes the popup rows follow the style sheet. The box is its parent and
    // frees it, as setItemDelegate does not take ownership.
    ui->cbbOutputResolution->setItemDelegate(new QStyledItemDelegate(ui->cbbOutputResolution));
    ui->cbbLanguage->setItemDelegate(new QStyledItemDelegate(ui->cbbLanguage));
    // With five sizes the box has six entries, so stored indexes 1 to 5 are selected; 0 is the
    // entry that already shows.
    if (storedResolution > 0 && storedResolution < ui->cbbOutputResolution->count()) {
        ui->cbbOutputResolution->setCurrentIndex(storedResolution);
    } else if (storedResolution != 0) {
        // An index beyond the list keeps the automatic entry (already applied and stored).
        qCInfo(lcGeneralPage) << "stored output size index" << storedResolution << "is not in the list; Auto";
    }

    // Connected before initLanguage, whose index change is what loads the translation.
    connect(ui->cbbLanguage, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &WidgetAboutSettingNormalPage::onCbbLanguageCurrentIndexChanged);
    initLanguage();
    updateFwVersion();
    // Runs before the radio buttons are connected, so checking the stored skin and display type
    // neither reloads the style nor switches the graph engine.
    initUi();

    connect(HotkeyFunction::singleton(), &HotkeyFunction::globalKeyPressed, this,
            &WidgetAboutSettingNormalPage::globalKeyPressed);
    for (QRadioButton* skin : {ui->rbtnSkin_Dark, ui->rbtnSkin_Light}) {
        connect(skin, &QRadioButton::toggled, this, &WidgetAboutSettingNormalPage::onSkinChangeToggled);
        skin->setAttribute(Qt::WA_MacShowFocusRect, false);
    }
    for (QRadioButton* tech : {ui->rbtnDisplayTechType_OpenGL, ui->rbtnDisplayTechType_Vulkan}) {
        connect(tech, &QRadioButton::toggled, this, &WidgetAboutSettingNormalPage::onDisplayTechTypeChangeToggled);
        tech->setAttribute(Qt::WA_MacShowFocusRect, false);
    }
    connect(SceneManager::singleton(), &SceneManager::graphRun, this, &WidgetAboutSettingNormalPage::onGraphRun);
    ui->containerDisplayTechType->hide();
    connect(WebsocketManager::singleton(), &WebsocketManager::noiseReductionChange, this,
            &WidgetAboutSettingNormalPage::onNoiseReductionChange);
}

WidgetAboutSettingNormalPage::~WidgetAboutSettingNormalPage()
{
    delete ui;
}

void WidgetAboutSettingNormalPage::updateFontSizeForMac()
{
    for (QWidget* widget :
         std::initializer_list<QWidget*>{ui->titleLanguage, ui->titleOutputResolution, ui->titleSnapshotPath,
                                         ui->titleSnapshotPath_2, ui->titleSnapshotPath_3, ui->titleAiNoiceCancellation,
                                         ui->titleSwVersion, ui->titleGa, ui->cbbLanguage, ui->cbbOutputResolution,
                                         ui->labelSnapshotPath, ui->rbtnSkin_Dark, ui->rbtnSkin_Light,
                                         ui->rbtnDisplayTechType_Vulkan, ui->rbtnDisplayTechType_OpenGL,
                                         ui->swVersion, ui->cbAllowGa, ui->desAllowGa, ui->txtCopyright}) {
        setPointSize(widget, 15);
    }
    fitChangePathButton();
    setPointSize(ui->btnPrivacy, 14);
    setPointSize(ui->titleOutputResolution_2, 13);
    // Comes after the loop, which would otherwise put the description back to 15 points.
    fitConsentText();
}

// The consent's description has two lines of its 429x60 row at 15 points; a longer translation
// (French, Russian), or the taller lines of Chinese, Japanese and Korean, steps down until the
// wrapped text shows whole.
void WidgetAboutSettingNormalPage::fitConsentText()
{
    button_text::fitWrappedToLabel(ui->desAllowGa, 15, kSmallestTitlePoints);
}

// The folder's Change button beside the folder path takes the width of its caption (Russian
// "Изменить" is wider than its 110 pixels at 14 points), up to half the row; the path's label
// gives way.
void WidgetAboutSettingNormalPage::fitChangePathButton()
{
    button_text::widenToCaption(ui->btnChangePath, 110, 200, 14, 9);
}

// The constructor, the event filter and changeEvent all go by this list, so a section title that
// should shrink to fit has to be in it.
QList<QLabel*> WidgetAboutSettingNormalPage::sectionTitles() const
{
    return {ui->titleLanguage,         ui->titleOutputResolution,    ui->titleSnapshotPath, ui->titleSnapshotPath_2,
            ui->titleSnapshotPath_3,   ui->titleAiNoiceCancellation, ui->titleSwVersion,    ui->titleGa};
}

bool WidgetAboutSettingNormalPage::eventFilter(QObject* watched, QEvent* event)
{
    // Some translated section titles are wider than the column at 15 points (German ones): a
    // title steps down until its line shows whole, whenever it is laid out or shown again.
    if (event->type() == QEvent::Resize || event->type() == QEvent::Show) {
        if (auto* title = qobject_cast<QLabel*>(watched); title && sectionTitles().contains(title)) {
            button_text::fitLineToLabel(title, kTitlePoints, kSmallestTitlePoints);
        } else if (watched == ui->desAllowGa) {
            fitConsentText();
        }
    }
    return QWidget::eventFilter(watched, event);
}

QString WidgetAboutSettingNormalPage::localeOfIndex(int index)
{
    // Index 0, the -1 of an empty box and indexes past the end all give English; 2 gives cs_CZ.
    return index >= 1 && index < kLanguageCount ? QString::fromLatin1(kLanguageLocales[index])
                                                 : QStringLiteral("en_US");
}

// Settles the start language in three steps: the saved one, else the system's if it is accepted,
// else English. The choice is then made through the box, so the index slot does the loading and
// saving.
void WidgetAboutSettingNormalPage::initLanguage()
{
    QString lang = GlobalSettingController::singleton()->getAppLanguage();
    if (lang == QLatin1String("Unknown") || lang.isEmpty()) {
        const QString system = QLocale::system().name();
        lang = QStringLiteral("en_US");
        // A US locale of another language, such as es_US, also gets English; elsewhere the full
        // name has to match, so de_AT gets English too.
        if (!system.contains(QLatin1String("US"))) {
            for (const char* accepted : kAcceptedSystemLocales) {
                if (system == QLatin1String(accepted)) {
                    lang = system;
                    break;
                }
            }
        }
    }
    // hu_HU and pt_PT pass the check above but are not in the box's table, so they end here with
    // -1 and get entry 0.
    int index = -1;
    for (int i = 0; i < kLanguageCount; ++i) {
        if (lang == QLatin1String(kLanguageLocales[i])) {
            index = i;
            break;
        }
    }
    if (index == 0 && ui->cbbLanguage->currentIndex() == 0) {
        // English is applied even when its entry already shows.
        ui->cbbLanguage->setCurrentIndex(1);
        // setCurrentIndex signals only a change, hence the step aside: the slot first runs for
        // zh_CN, and this call then runs it for en_US, which is the language that stays saved.
        ui->cbbLanguage->setCurrentIndex(0);
    } else if (index > 0) {
        ui->cbbLanguage->setCurrentIndex(index);
    } else if (index < 0 && ui->cbbLanguage->currentIndex() != 0) {
        ui->cbbLanguage->setCurrentIndex(0);
    }
}

void WidgetAboutSettingNormalPage::onCbbLanguageCurrentIndexChanged(int index)
{
    const QString locale = localeOfIndex(index);
    // Index 4 gives Resources/Ts/de_DE.qm beside the program's folder.
    const QString file = QCoreApplication::applicationDirPath() + QStringLiteral("/../Resources/Ts/") + locale +
                         QStringLiteral(".qm");
    if (!m_translator.load(file)) {
        qCInfo(lcGeneralPage) << "translation not loaded:" << file;
    }
    // With a loaded translation, Qt then sends a language change to the widgets, and changeEvent
    // renews this page's texts.
    QCoreApplication::installTranslator(&m_translator);
    GlobalSettingController::singleton()->setAppLanguage(locale);

    QString tag = GlobalSettingController::singleton()->getAppLanguage();
    tag.replace(QLatin1Char('_'), QLatin1Char('-'));
    LumiscopeGa::singleton()->updateLanguage(tag);
    // A selection is reported only while the page shows; the start-up choice made in the
    // constructor just sets the tag.
    if (isVisible()) {
        LumiscopeGa::singleton()->sendLanguageSelection(tag);
    }
}

void WidgetAboutSettingNormalPage::initUi()
{
    GlobalSettingController* settings = GlobalSettingController::singleton();

    QString folder = settings->getSnapshotPath();
    // Covers an unset folder as well as one deleted since; the fallback is created if needed and
    // saved, so other readers of the setting get the same path.
    if (folder.isEmpty() || !QDir(folder).exists()) {
        folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        QDir().mkpath(folder);
        settings->setSnapshotPath(folder);
    }
    ui->labelSnapshotPath->setText(folder);

    // Any other name leaves both buttons as the form has them.
    const QString skin = settings->getStyleName();
    if (skin == QLatin1String("Skin00")) {
        ui->rbtnSkin_Dark->setChecked(true);
    } else if (skin == QLatin1String("Skin01")) {
        ui->rbtnSkin_Light->setChecked(true);
    }

    const int tech = settings->getDisplayTechType();
    if (tech == 0) {
        ui->rbtnDisplayTechType_Vulkan->setChecked(true);
    } else if (tech == 1) {
        ui->rbtnDisplayTechType_OpenGL->setChecked(true);
    }

    const bool noise = settings->getNoiseCancellation();
    ui->aiNoiceCancellationSwitch->setChecked(noise);
    // Called directly as well, because a switch already in the stored position sends no toggled
    // signal.
    if (!AudioController::singleton()->enableAllDeviceNoiseSuppression(noise)) {
        qCInfo(lcGeneralPage) << "microphone noise suppression not switched (no voice engine)";
    }
    settings->setNoiseCancellation(noise);

    updateSwVersion();
}

void WidgetAboutSettingNormalPage::updateSwVersion()
{
    QString version = QCoreApplication::applicationVersion();
    // Drops the letter before one is put back, so both V2.1.0 and 2.1.0 show as v2.1.0.
    version.remove(QLatin1Char('v'), Qt::CaseInsensitive);
    ui->swVersion->setText(QStringLiteral("v") + version);
}

void WidgetAboutSettingNormalPage::on_cbbOutputResolution_currentIndexChanged(int index)
{
    // Entry 0 passes -1 for the automatic size and entry 3 passes 2. The setting below keeps the
    // box's own index, which the constructor compares with the entry count.
    if (SceneManager::singleton()->setPipGraphResolutionIndex(index - 1)) {
        // A running graph restarts at the new size; onGraphRun enables the box again.
        ui->cbbOutputResolution->setEnabled(false);
    }
    GlobalSettingController::singleton()->setLastPipResolutionIndex(index);
}

void WidgetAboutSettingNormalPage::onGraphRun()
{
    ui->cbbOutputResolution->setEnabled(true);
}

void WidgetAboutSettingNormalPage::on_btnChangePath_clicked()
{
    m_pFileDialog = new QFileDialog(this, QString(), QDir::homePath() + QStringLiteral("/Documents"), QString());
    m_pFileDialog->setFileMode(QFileDialog::Directory);
    m_pFileDialog->setOptions(QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks);
    m_pFileDialog->setStyleSheet(QStringLiteral("color:#000000;"));
    if (m_pFileDialog->exec() != QDialog::Accepted) {
        return;
    }
    // The folder the user chose (typed, or picked in the list) is the selected one; the folder
    // the dialog shows is the choice only when nothing was picked there.
    const QStringList selected = m_pFileDialog->selectedFiles();
    const QDir chosen = selected.isEmpty() ? m_pFileDialog->directory() : QDir(selected.first());
    // A typed name may not exist; the saved folder and its label then stay as they are.
    if (!chosen.exists()) {
        return;
    }
    GlobalSettingController::singleton()->setSnapshotPath(chosen.absolutePath());
    ui->labelSnapshotPath->setText(chosen.absolutePath());
}

void WidgetAboutSettingNormalPage::onSkinChangeToggled(bool checked)
{
    // Choosing one button also switches the other off; only the one going on counts, so the style
    // is reloaded once.
    if (!checked) {
        return;
    }
    // The buttons are told apart by object name, so renaming one in the form means renaming it
    // here; a direct call has no sender and changes nothing.
    const QString name = sender() ? sender()->objectName() : QString();
    if (name == QLatin1String("rbtnSkin_Dark")) {
        PanelShellCalls::instance()->reloadStyle(QStringLiteral("Skin00"));
    } else if (name == QLatin1String("rbtnSkin_Light")) {
        PanelShellCalls::instance()->reloadStyle(QStringLiteral("Skin01"));
    }
}

void WidgetAboutSettingNormalPage::onDisplayTechTypeChangeToggled(bool checked)
{
    if (!checked) {
        return;
    }
    const QString name = sender() ? sender()->objectName() : QString();
    // The same numbers initUi reads back: 0 for Vulkan, 1 for OpenGL; any other sender gives -1
    // and nothing is stored.
    const int type = name == QLatin1String("rbtnDisplayTechType_Vulkan")   ? 0
                     : name == QLatin1String("rbtnDisplayTechType_OpenGL") ? 1
                                                                            : -1;
    if (type < 0) {
        return;
    }
    GlobalSettingController::singleton()->setDisplayTechType(type);
    SceneManager::singleton()->setGraphEngine(type);
}

void WidgetAboutSettingNormalPage::on_aiNoiceCancellationSwitch_toggled(bool on)
{
    if (!AudioController::singleton()->enableAllDeviceNoiseSuppression(on)) {
        qCInfo(lcGeneralPage) << "microphone noise suppression not switched (no voice engine)";
    }
    // Saved even when the engine did not switch, so initUi tries it again at the next start.
    GlobalSettingController::singleton()->setNoiseCancellation(on);
}

void WidgetAboutSettingNormalPage::onNoiseReductionChange(bool on)
{
    // Moves the switch instead of calling the engine, so a change from outside is applied and
    // saved like a click; a value the switch already has does nothing.
    ui->aiNoiceCancellationSwitch->setChecked(on);
}

void WidgetAboutSettingNormalPage::globalKeyPressed(int key, bool shift, bool control, bool alt, bool keypad)
{
    GlobalSettingController* settings = GlobalSettingController::singleton();
    if (!settings->getHotkeyAllowAiDenoise() || !control) {
        return;
    }
    if (!panel_hotkey::matches(settings->getHotkeyAiDenoiseKey(), settings->getHotkeyAiDenoiseModifiers(), key, shift,
                               alt, keypad)) {
        return;
    }
    ui->aiNoiceCancellationSwitch->setChecked(!ui->aiNoiceCancellationSwitch->isChecked());
    LumiscopeGa::singleton()->sendHotKeyUsing(QStringLiteral("HotKey_NoiceCancellation"));
}

QUrl WidgetAboutSettingNormalPage::privacyUrl()
{
    const QUrl url(ServiceSettings::value(QStringLiteral("PrivacyStatementUrl"), kDefaultPrivacyUrl).toString());
    // An http address or one without a host falls back to the built-in one; scheme() is lower
    // case, so the spelling of HTTPS does not matter.
    if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty()) {
        qCWarning(lcGeneralPage) << "privacy statement address is not https; the default is used";
        return QUrl(kDefaultPrivacyUrl);
    }
    return url;
}

void WidgetAboutSettingNormalPage::on_btnPrivacy_clicked()
{
    QDesktopServices::openUrl(privacyUrl());
}

void WidgetAboutSettingNormalPage::on_cbAllowGa_toggled(bool on)
{
    LumiscopeGa::singleton()->setAllow(on);
}

void WidgetAboutSettingNormalPage::updateGaSelected()
{
    ui->cbAllowGa->setChecked(LumiscopeGa::singleton()->getAllow());
}

void WidgetAboutSettingNormalPage::updateFwVersion()
{
    ui->containerFwVersion->hide();
    // takeAt passes the item to the caller, so it is deleted here. Its label is only deleted
    // later, from the event loop, hence the hide; spacings have no widget.
    while (QLayoutItem* item = ui->containerFwVersionlLayout->takeAt(0)) {
        if (QWidget* label = item->widget()) {
            label->hide();
            label->deleteLater();
        }
        delete item;
    }

    const QList<DEVICE_INFO> devices = DeviceManager::singleton()->getDeviceList();
    QFont font = QApplication::font();
    font.setPointSize(15);
    bool rowAdded = false;
    for (const DEVICE_INFO& device : devices) {
        if (device.strPath.isEmpty()) {
            continue;
        }
        VexaGstDeviceController* controller = SceneManager::singleton()->getDeviceController(device.strPath);
        DeviceInfoController* info = SceneManager::singleton()->getDeviceInfo(device.strPath);
        if (!controller || !info) {
            continue;
        }
        QString version;
        QString name;
        // The name is filled in only with a version, so the check below drops models without a
        // reader, failed reads and devices without a tab name.
        if (firmwareVersionOf(info->mDeviceProductName, controller, version)) {
            name = info->mDeviceTabName;
        }
        qCInfo(lcGeneralPage) << "strDeviceName =" << name << "getFirmwareVersion =" << version;
        if (version.isEmpty() || name.isEmpty()) {
            continue;
        }
        auto* title = new QLabel(name + QStringLiteral(" ") + tr("LAB_CAM_SETTING_FW"), ui->containerFwVersion);
        auto* value = new QLabel(QStringLiteral("ver ") + version, ui->containerFwVersion);
        for (QLabel* label : {title, value}) {
            label->setFont(font);
            label->setMinimumHeight(21);
            ui->containerFwVersionlLayout->addWidget(label);
        }
        ui->containerFwVersionlLayout->addSpacing(8);
        rowAdded = true;
    }
    const int techExtra = ui->containerDisplayTechType->isHidden() ? 0 : 65;
    // Counts 50 pixels a device, the 21 + 21 + 8 of its two labels and the gap; two devices add
    // 100. Devices skipped above are counted too.
    ui->mainVerticalWidget->resize(ui->mainVerticalWidget->width(),
                                   ui->mainVerticalWidget->minimumHeight() + techExtra + 50 * devices.size());
    if (rowAdded) {
        ui->containerFwVersion->show();
    }
}

void WidgetAboutSettingNormalPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    updateFwVersion();
    setFixedHeight(ui->txtCopyright->y() + ui->txtCopyright->height() + 20);
}

void WidgetAboutSettingNormalPage::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        // Puts the form's texts back first; what the code fills in or fits has to follow it.
        ui->retranslateUi(this);
        fitConsentText();
        fitChangePathButton();
        for (QLabel* title : sectionTitles()) {
            // A hidden title is left to its next Show event, where the filter fits it.
            if (title->isVisible()) {
                button_text::fitLineToLabel(title, kTitlePoints, kSmallestTitlePoints);
            }
        }
        updateFwVersion();
        updateSwVersion();
        // Only the text changes, so the index slot does not run and the graph keeps its size.
        ui->cbbOutputResolution->setItemText(0, tr("LAB_AUTO_RESOLUTION"));
    }
}
