// The shipped resources: the capability file read through DeviceInfoController (this test
// program runs from a bundle of its own holding the shipped "deviceInfoINI"), the version file,
// the companion's and the main program's translations and the built-in skins.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <utility>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QRegularExpression>
#include <QSet>
#include <QSettings>
#include <QTranslator>
#include <QXmlStreamReader>

#include "DeviceInfoController.h"
#include "SettingsTestSupport.h"
#include "UiResources.h"

namespace {

QString bundleDir()
{
    return qEnvironmentVariable("LUMI_BUNDLE_DIR");
}

QString deviceId(int vendor, int product, const char* serial)
{
    return QString::fromLatin1(QStringLiteral("%1-%2-%3").arg(vendor).arg(product).arg(QLatin1String(serial)).toLatin1().toBase64());
}

constexpr int kMakerUsbVendor = 0x3d71;

TEST(ShippedCapabilityFile, EveryDeviceFamilyHasItsProfile)
{
    const struct {
        int vendor, product;
        const char* productName;
        int cameraCount;
        const char* direction;
    } families[] = {
        {kMakerUsbVendor, 0x0401, "QM60", 1, "Center"}, {kMakerUsbVendor, 0x0402, "QM61", 1, "Center"},
        {kMakerUsbVendor, 0x0403, "QM62", 1, "Center"}, {kMakerUsbVendor, 0x0404, "QM63", 1, "Center"},
        {kMakerUsbVendor, 0x0407, "QM64", 1, "Center"}, {kMakerUsbVendor, 0x0405, "QM65", 1, "Center"},
        {kMakerUsbVendor, 0x0406, "QM65", 1, "Center"}, {kMakerUsbVendor, 0x0408, "DualLens", 2, "Left"},
        {kMakerUsbVendor, 0x0409, "DualLens", 2, "Right"}, {kMakerUsbVendor, 0x0302, "KT40", 1, "Center"},
        {kMakerUsbVendor, 0x0301, "KT41", 1, "Center"}, {kMakerUsbVendor, 0x0303, "KT42", 1, "Center"},
        {kMakerUsbVendor, 0x0203, "KX81", 1, "Center"}, {kMakerUsbVendor, 0x0201, "KX82", 1, "Center"},
        {kMakerUsbVendor, 0x0202, "KX82", 1, "Center"}, {kMakerUsbVendor, 0x0204, "KX83", 1, "Center"},
        {kMakerUsbVendor, 0x0205, "KX83", 1, "Center"}, {kMakerUsbVendor, 0x0206, "KX84", 1, "Center"},
        {0x1f3d, 0x0080, "KX80", 1, "Center"},
    };
    for (const auto& f : families) {
        const DeviceInfoController info(deviceId(f.vendor, f.product, "0001"), false);
        EXPECT_EQ(info.mDeviceProductName, QLatin1String(f.productName)) << f.product;
        EXPECT_EQ(info.mDeviceGaProductName, QLatin1String(f.productName));
        EXPECT_EQ(info.mCameraCount, f.cameraCount);
        EXPECT_EQ(info.mDirection, QLatin1String(f.direction));
        EXPECT_TRUE(info.mSupportFunction.contains(0)) << f.productName;
        EXPECT_TRUE(info.mSupportFunction.contains(100)) << f.productName;
    }
    EXPECT_TRUE(DeviceInfoController(deviceId(kMakerUsbVendor, 0x0405, "x"), false).mSupportFunction.contains(900));

    // Any other camera takes the family of every camera, "vid_", and no maker family: the
    // functions done in the program (keystone included) and the camera's own UVC controls.
    for (const auto& id : {std::make_pair(0x046d, 0x085e), std::make_pair(0x1234, 0x5678), std::make_pair(kMakerUsbVendor, 0x0f00)}) {
        const DeviceInfoController other(deviceId(id.first, id.second, "x"), false);
        EXPECT_EQ(other.mDeviceProductName, QStringLiteral("UVC")) << id.first << ":" << id.second;
        EXPECT_EQ(other.mSupportFunction, (QList<int>{700, 610, 500, 400, 300, 200, 100, 0}));
        EXPECT_EQ(other.mCameraCount, 1);
        EXPECT_EQ(other.mVideoFormat, 9);
    }
    QStringList matching;
    for (const QString& family : DeviceInfoController::getDeviceSupportList()) {
        if (QStringLiteral("vid_1234&pid_5678").contains(family, Qt::CaseInsensitive)) {
            matching << family;
        }
    }
    EXPECT_EQ(matching, QStringList{QStringLiteral("vid_")});
    EXPECT_EQ(DeviceInfoController::getDeviceSupportList().mid(0, 2),
              (QStringList{QStringLiteral("GuiSetting"), QStringLiteral("Unknown")}));
}

TEST(ShippedBundle, VersionFileAndCapabilityFileAreInTheBundle)
{
    QSettings version(bundleDir() + QStringLiteral("/Resources/ApInfo.ini"), QSettings::IniFormat);
    EXPECT_EQ(version.value(QStringLiteral("Ver/version")).toString(), QStringLiteral("v" LUMI_PROJECT_VERSION));
    EXPECT_TRUE(QFile::exists(bundleDir() + QStringLiteral("/Resources/deviceInfoINI")));
}

// The scene manager centres its one-line message ("Right click to create a new source.") on the
// placeholder picture of a child without a camera: the picture's crossed-out camera sits above
// that line, not under it.
TEST(ShippedBundle, NoDevicePictureLeavesItsMiddleToTheMessage)
{
    const QImage picture(bundleDir() + QStringLiteral("/Resources/NoDevice.png"));
    ASSERT_FALSE(picture.isNull());
    const QRgb background = picture.pixel(0, 0);
    int inBand = 0;
    int above = 0;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            if (picture.pixel(x, y) == background) {
                continue;
            }
            if (y >= picture.height() * 45 / 100 && y < picture.height() * 55 / 100) {
                ++inBand;
            } else if (y < picture.height() * 45 / 100) {
                ++above;
            }
        }
    }
    EXPECT_EQ(inBand, 0) << "drawn pixels in the message's band";
    EXPECT_GT(above, 500) << "the camera is drawn above it";
}

TEST(CompanionTranslations, SixteenLanguagesWithEveryTextAndNoAnswerWords)
{
    const QStringList codes = {"en_US", "zh_TW", "cs_CZ", "de_DE", "es_ES", "it_IT", "hu_HU", "pt_PT",
                               "ru_RU", "fr_FR", "ja_JP", "ko_KR", "zh_CN", "pl_PL", "nl_NL", "th_TH"};
    const struct {
        const char* context;
        const char* id;
    } texts[] = {{"gaWindow", "LAB_OK"},
                 {"gaWindow", "LAB_CANCEL"},
                 {"gaWindow", "LAB_CAM_SETTING_GA_DES"},
                 {"gaWindow", "LAB_CAM_SETTING_PRIVACY"},
                 {"uninstallWindow", "LAB_OK"},
                 {"uninstallWindow", "LAB_CANCEL"},
                 {"uninstallWindow", "LAB_MSG_TYPE_COMPLETE_UNINSTALL"}};
    EXPECT_EQ(QDir(bundleDir() + QStringLiteral("/Resources/TsGa")).entryList({"*.qm"}).size(), codes.size());
    for (const QString& code : codes) {
        QTranslator translator;
        ASSERT_TRUE(translator.load(bundleDir() + QStringLiteral("/Resources/TsGa/") + code + QStringLiteral(".qm")))
            << code.toStdString();
        for (const auto& t : texts) {
            const QString text = translator.translate(t.context, t.id);
            EXPECT_FALSE(text.isEmpty()) << code.toStdString() << " " << t.context << " " << t.id;
            EXPECT_FALSE(text.startsWith(QLatin1String("LAB_"))) << code.toStdString();
        }
        EXPECT_TRUE(translator.translate("QObject", "true").isEmpty()) << code.toStdString();
        EXPECT_TRUE(translator.translate("QObject", "false").isEmpty()) << code.toStdString();
    }
    QTranslator german;
    ASSERT_TRUE(german.load(bundleDir() + QStringLiteral("/Resources/TsGa/de_DE.qm")));
    EXPECT_EQ(german.translate("uninstallWindow", "LAB_CANCEL"), QStringLiteral("Abbrechen"));
}

// Every translation id a form of the main program shows, with its form's class as context (as the
// generated forms translate them): the form file name and the id.
QList<QPair<QString, QString>> formTextIds(const QString& formFile, QString* context)
{
    QList<QPair<QString, QString>> ids;
    QFile file(formFile);
    if (!file.open(QIODevice::ReadOnly)) {
        return ids;
    }
    QXmlStreamReader xml(&file);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement) {
            continue;
        }
        if (xml.name() == QLatin1String("class") && context->isEmpty()) {
            *context = xml.readElementText();
        } else if (xml.name() == QLatin1String("string") &&
                   xml.attributes().value(QLatin1String("notr")) != QLatin1String("true")) {
            const QString text = xml.readElementText();
            if (text.startsWith(QLatin1String("LAB_"))) {
                ids.append({QFileInfo(formFile).fileName(), text});
            }
        }
    }
    EXPECT_FALSE(xml.hasError()) << formFile.toStdString() << ": " << xml.errorString().toStdString();
    return ids;
}

TEST(MainProgramTranslations, EnglishHasEveryIdTheFormsShow)
{
    QTranslator english;
    ASSERT_TRUE(english.load(bundleDir() + QStringLiteral("/Resources/Ts/en_US.qm")));
    const QDir forms(qEnvironmentVariable("LUMI_SOURCE_DIR") + QStringLiteral("/resources/forms/lumiscope"));
    const QStringList files = forms.entryList({QStringLiteral("*.ui")}, QDir::Files, QDir::Name);
    ASSERT_GE(files.size(), 30) << forms.path().toStdString();
    int checked = 0;
    for (const QString& name : files) {
        QString context;
        const auto ids = formTextIds(forms.filePath(name), &context);
        ASSERT_FALSE(context.isEmpty()) << name.toStdString();
        for (const auto& id : ids) {
            const QString text = english.translate(context.toUtf8().constData(), id.second.toUtf8().constData());
            EXPECT_FALSE(text.isEmpty()) << id.first.toStdString() << " " << context.toStdString() << " "
                                         << id.second.toStdString();
            EXPECT_FALSE(text.startsWith(QLatin1String("LAB_"))) << id.first.toStdString() << " " << id.second.toStdString();
            ++checked;
        }
    }
    EXPECT_GE(checked, 150); // the forms hold some 190 ids
}

TEST(MainProgramTranslations, EnglishHasTheIdsLookedUpAtRunTime)
{
    QTranslator english;
    ASSERT_TRUE(english.load(bundleDir() + QStringLiteral("/Resources/Ts/en_US.qm")));
    // Texts the panels and setting pages pick by id at run time, in the context they use.
    const struct {
        const char* context;
        const char* id;
        const char* text;
    } texts[] = {
        {"PropertyCellTypeB", "LAB_ADJUST_IRIS", "Aperture"},
        {"PropertyCellTypeB", "LAB_ADJUST_BACKLIGHT_BALANCE", "Backlight Compensator"},
        {"PropertyCellTypeC", "LAB_ADJUST_LOWLIGHT", "Low Light Compensation"},
        {"PropertyCellTypeD", "LAB_ADJUST_POWERLIGHT", "Anti Flicker"},
        {"WidgetAutoFocus", "LAB_FIXED_FOCUS", "Fixed Focus"},
        {"widgetHotkeyItem", "LAB_HOT_KEY_EPTZ_10", "Switch to ePTZ virtual camera Scene 10"},
        {"widgetHotkeyItem", "LAB_HOT_KEY_KEYSTONE", "Start/Stop Keystone Correction"},
        {"ByHotkeyTextbox", "LAB_ERROR_ALREADY", "This hot key is already in use."},
        {"ByHotkeyTextbox", "LAB_ERROR_EMPTY_KEY", "Enter a hot key."},
        {"FaceEffectItemRadioButton", "LAB_EFFECT_MODEL_MICKEY", "Mouse"},
        {"FaceEffectItemRadioButton", "LAB_EFFECT_MODEL_BCAT", "Black cat"},
        {"WidgetProfileItem", "LAB_IMG_LIVE_STREAM", "Live stream"},
        {"WidgetProfileItem", "LAB_ELF_IMG_CAST", "Cast to computer"},
        {"WidgetProfileItem", "LAB_POPUP_TITLE_COPY_PROFILE", "Copy Profile"},
        {"WidgetAboutSettingNormalPage", "LAB_AUTO_RESOLUTION", "Auto"},
        {"WidgetAboutSettingNormalPage", "LAB_CAM_SETTING_FW", "Firmware Version"},
        {"WidgetAboutSettingHotKeyPage", "LAB_LUMISCOPE_HOTKEY_WARNING_TEXT",
         "Hot keys are not supported in other software."},
        {"EffectCatalogue", "LAB_ERROR_TITLE01", "Network Connection Anomaly"},
        {"widgetRtxSetting", "LAB_RTX_INFO_README",
         "To make the background transparent, you need to enable ARGB format from a third-party software to take "
         "effect."},
        {"ApLogInWindow", "LAB_NOT_GOOD_ENOUGH", "Not long enough"},
        {"ApLogInWindow", "LAB_TITLE_ACCOUNT_FAIL", "Invalid Account or Password"},
        {"ApLogInWindow", "LAB_NETWORK_OR_SERVER_UNRESPONSIVE", "No Response from Network or Server"},
        {"eptzItem", "LAB_NONE", "None"},
        {"ElfDialog", "LAB_ELF_POPUP_SELECT_CONTEXT", "Step 1. Select Use"},
        {"ElfDialog", "LAB_ELF_POPUP_SELECT_VIDEO_SOURCE", "Step 2. Select Video Source"},
        {"ElfDialog", "LAB_NONE", "None"},
        {"WidgetAutoFocus", "LAB_FOCUS_MODE", "Focus Mode"},
        {"WidgetAboutSettingHotKeyPage", "LAB_HOT_KEY_STEP_1",
         "1. Click the check box or function title to select the function you want."},
    };
    for (const auto& t : texts) {
        EXPECT_EQ(english.translate(t.context, t.id), QString::fromUtf8(t.text)) << t.context << " " << t.id;
    }
    // Every hot key and face effect the lists hold reads as text, not as its id.
    for (int scene = 1; scene <= 10; ++scene) {
        const QByteArray id = "LAB_HOT_KEY_EPTZ_" + QByteArray::number(scene);
        EXPECT_EQ(english.translate("widgetHotkeyItem", id.constData()),
                  QStringLiteral("Switch to ePTZ virtual camera Scene %1").arg(scene));
    }
    for (const char* id : {"LAB_HOT_KEY_AI_NOISE", "LAB_HOT_KEY_FILTER", "LAB_HOT_KEY_EFFECT", "LAB_HOT_KEY_AI_TRACKING",
                           "LAB_HOT_KEY_FOCUS"}) {
        EXPECT_TRUE(english.translate("widgetHotkeyItem", id).startsWith(QLatin1String("Start/Stop "))) << id;
    }
    for (const char* id : {"LAB_EFFECT_MODEL_CLASS_ANIMAL", "LAB_EFFECT_MODEL_SHY01", "LAB_EFFECT_MODEL_BHEAD",
                           "LAB_EFFECT_MODEL_ANGRY", "LAB_EFFECT_MODEL_PUPPY", "LAB_EFFECT_MODEL_WREATH"}) {
        const QString text = english.translate("FaceEffectItemRadioButton", id);
        EXPECT_FALSE(text.isEmpty()) << id;
        EXPECT_FALSE(text.startsWith(QLatin1String("LAB_"))) << id;
    }
}

// The messages of a translation source file: context, id and translated text, in file order.
struct TsMessage {
    QString context;
    QString id;
    QString text;
};

QList<TsMessage> tsMessages(const QString& tsFile)
{
    QList<TsMessage> messages;
    QFile file(tsFile);
    if (!file.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "cannot read " << tsFile.toStdString();
        return messages;
    }
    QXmlStreamReader xml(&file);
    QString context;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement) {
            continue;
        }
        if (xml.name() == QLatin1String("context")) {
            context.clear();
        } else if (xml.name() == QLatin1String("name") && context.isEmpty()) {
            context = xml.readElementText();
        } else if (xml.name() == QLatin1String("message")) {
            messages.append({context, QString(), QString()});
        } else if (xml.name() == QLatin1String("source") && !messages.isEmpty()) {
            messages.last().id = xml.readElementText();
        } else if (xml.name() == QLatin1String("translation") && !messages.isEmpty()) {
            messages.last().text = xml.readElementText();
        }
    }
    EXPECT_FALSE(xml.hasError()) << tsFile.toStdString() << ": " << xml.errorString().toStdString();
    return messages;
}

// What a translation must carry over unchanged: argument markers (%1, {0}) and markup tags.
QStringList textMarkers(const QString& text)
{
    static const QRegularExpression marker(QStringLiteral("%\\d+|\\{\\d+\\}|<[^>]*>"));
    QStringList markers;
    for (auto it = marker.globalMatch(text); it.hasNext();) {
        markers.append(it.next().captured());
    }
    markers.sort();
    return markers;
}

// The main program's languages besides English: the language box's, and those the system locale
// can choose at start-up.
const char* const kMainProgramLanguages[] = {"de_DE", "fr_FR", "es_ES", "it_IT", "pt_PT", "nl_NL", "pl_PL", "cs_CZ",
                                              "hu_HU", "ru_RU", "ja_JP", "ko_KR", "zh_CN", "zh_TW", "th_TH"};

TEST(MainProgramTranslations, EveryLanguageTranslatesEveryEnglishIdKeepingItsMarkers)
{
    const QString tsDir = qEnvironmentVariable("LUMI_SOURCE_DIR") + QStringLiteral("/resources/translations/Ts");
    const QList<TsMessage> english = tsMessages(tsDir + QStringLiteral("/en_US.ts"));
    ASSERT_GE(english.size(), 300);
    for (const char* language : kMainProgramLanguages) {
        SCOPED_TRACE(language);
        const QList<TsMessage> source = tsMessages(tsDir + QStringLiteral("/%1.ts").arg(QLatin1String(language)));
        QHash<QPair<QString, QString>, QString> texts;
        for (const TsMessage& m : source) {
            EXPECT_FALSE(texts.contains({m.context, m.id})) << "twice: " << m.context.toStdString() << " "
                                                            << m.id.toStdString();
            texts.insert({m.context, m.id}, m.text);
        }

        // The shipped catalogue answers every id the English one has, in the same context.
        QTranslator translator;
        ASSERT_TRUE(translator.load(bundleDir() + QStringLiteral("/Resources/Ts/%1.qm").arg(QLatin1String(language))));
        int likeEnglish = 0;
        for (const TsMessage& m : english) {
            const std::string where = m.context.toStdString() + " " + m.id.toStdString();
            ASSERT_FALSE(m.context.isEmpty() || m.id.isEmpty()) << where;
            const QString text = translator.translate(m.context.toUtf8().constData(), m.id.toUtf8().constData());
            EXPECT_FALSE(text.trimmed().isEmpty()) << "no text for " << where;
            EXPECT_FALSE(text.startsWith(QLatin1String("LAB_"))) << where;
            EXPECT_EQ(text, texts.value({m.context, m.id})) << where;
            EXPECT_EQ(textMarkers(text), textMarkers(m.text)) << where << ": " << text.toStdString();
            likeEnglish += text == m.text ? 1 : 0;
        }
        // Names, "OK" and the like may stay as they are; the texts are translated.
        EXPECT_LT(likeEnglish, english.size() / 5);
    }
}

TEST(BuiltInSkins, BothSkinsStyleEveryClassTheFormsUse)
{
    for (const char* skin : {"Skin00", "Skin01"}) {
        const QString sheet = lumi::builtInStyleSheet(QLatin1String(skin));
        ASSERT_FALSE(sheet.isEmpty()) << skin;
        for (const char* cssClass : {"dialogWindow", "dialogTitleBar", "dialogTitle", "dialogText", "btnClose",
                                     "btnGrey", "btnRed"}) {
            EXPECT_TRUE(sheet.contains(QStringLiteral("[cssClass=\"%1\"]").arg(QLatin1String(cssClass))))
                << skin << " " << cssClass;
        }
        for (const QChar c : sheet) {
            ASSERT_LT(c.unicode(), 128) << skin << ": style sheets are plain ASCII";
        }
    }
    for (const char* image : {"ic_close_n", "ic_close_h", "ic_close_d", "ic_close_p", "Skin01/ic_close_n"}) {
        EXPECT_TRUE(QFile::exists(QStringLiteral(":/image/%1.svg").arg(QLatin1String(image)))) << image;
    }
}

// The rules of a style sheet: each selector of a rule (selector lists split at their commas) with
// the rule's declarations.
QMultiHash<QString, QString> styleRules(QString sheet)
{
    sheet.remove(QRegularExpression(QStringLiteral("/\\*.*?\\*/"), QRegularExpression::DotMatchesEverythingOption));
    QMultiHash<QString, QString> rules;
    for (int from = 0;;) {
        const int open = sheet.indexOf(QLatin1Char('{'), from);
        const int close = open < 0 ? -1 : sheet.indexOf(QLatin1Char('}'), open);
        if (close < 0) {
            EXPECT_TRUE(sheet.mid(from).trimmed().isEmpty()) << "unclosed rule: " << sheet.mid(from).toStdString();
            return rules;
        }
        for (const QString& selector : sheet.mid(from, open - from).split(QLatin1Char(','))) {
            rules.insert(selector.simplified(), sheet.mid(open + 1, close - open - 1));
        }
        from = close + 1;
    }
}

// The picture a selector's rules draw ("image" or "border-image"), empty if none does.
QString pictureOf(const QMultiHash<QString, QString>& rules, const QString& selector)
{
    static const QRegularExpression picture(QStringLiteral("(?:^|[;\\s])(?:border-)?image\\s*:\\s*url\\(([^)]*)\\)"));
    for (const QString& body : rules.values(selector)) {
        const QRegularExpressionMatch m = picture.match(body);
        if (m.hasMatch()) {
            return m.captured(1).trimmed();
        }
    }
    return QString();
}

// A button of a form with the properties that decide where its look comes from.
struct FormButton {
    QString form, widgetClass, name, cssClass;
    bool showsText = false;   // a text or an icon of its own
    bool formStyles = false;  // its own style sheet, or one of its form's that names it
};

QList<FormButton> formButtons(const QString& formFile)
{
    QList<FormButton> buttons;
    QFile file(formFile);
    if (!file.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "cannot read " << formFile.toStdString();
        return buttons;
    }
    QXmlStreamReader xml(&file);
    QStringList elements;           // the open elements
    QList<int> widgetAt;            // per open element: its widget's index in buttons, or -1
    QStringList formSheets;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::EndElement) {
            elements.removeLast();
            widgetAt.removeLast();
            continue;
        }
        if (token != QXmlStreamReader::StartElement) {
            continue;
        }
        const QString element = xml.name().toString();
        if (element == QLatin1String("property") && !elements.isEmpty() && elements.last() == QLatin1String("widget")) {
            const QString property = xml.attributes().value(QLatin1String("name")).toString();
            const QString value = xml.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
            const int widget = widgetAt.last();
            if (property == QLatin1String("styleSheet") && !value.isEmpty()) {
                formSheets.append(value);
            }
            if (widget < 0) {
                continue;
            }
            if (property == QLatin1String("cssClass")) {
                buttons[widget].cssClass = value;
            } else if ((property == QLatin1String("text") || property == QLatin1String("icon")) && !value.isEmpty()) {
                buttons[widget].showsText = true;
            } else if (property == QLatin1String("styleSheet") && !value.isEmpty()) {
                buttons[widget].formStyles = true;
            }
            continue;
        }
        int widget = -1;
        if (element == QLatin1String("widget")) {
            const QString widgetClass = xml.attributes().value(QLatin1String("class")).toString();
            if (widgetClass == QLatin1String("QPushButton") || widgetClass == QLatin1String("QRadioButton") ||
                widgetClass == QLatin1String("QCheckBox")) {
                buttons.append({QFileInfo(formFile).fileName(), widgetClass,
                                xml.attributes().value(QLatin1String("name")).toString(), QString()});
                widget = buttons.size() - 1;
            }
        }
        elements.append(element);
        widgetAt.append(widget);
    }
    EXPECT_FALSE(xml.hasError()) << formFile.toStdString() << ": " << xml.errorString().toStdString();
    for (FormButton& button : buttons) {
        const QRegularExpression named(QStringLiteral("#%1\\b").arg(QRegularExpression::escape(button.name)));
        for (const QString& sheet : formSheets) {
            button.formStyles |= named.match(sheet).hasMatch();
        }
    }
    return buttons;
}

// Calls visit(file name, text) for every source file of the program's user interface code.
void forEachProgramSource(const std::function<void(const QString&, const QString&)>& visit)
{
    for (const char* folder : {"FunctionWidget", "UiController", "app"}) {
        QDirIterator it(qEnvironmentVariable("LUMI_SOURCE_DIR") + QLatin1Char('/') + QLatin1String(folder),
                        {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile source(it.next());
            if (source.open(QIODevice::ReadOnly)) {
                visit(QFileInfo(source.fileName()).fileName(), QString::fromUtf8(source.readAll()));
            }
        }
    }
}

// Buttons of the forms the program's code styles: it gives them their class at run time
// (ui->name->setProperty("cssClass", ...)) or names them in a style sheet of its own (Type#name).
QSet<QString> buttonsTheCodeStyles()
{
    QSet<QString> names;
    const QRegularExpression classed(QStringLiteral("ui->(\\w+)->setProperty\\(\\s*\"cssClass\""));
    const QRegularExpression named(QStringLiteral("[A-Za-z]#([A-Za-z_]\\w*)"));
    forEachProgramSource([&](const QString&, const QString& code) {
        for (const QRegularExpression* pattern : {&classed, &named}) {
            for (auto m = pattern->globalMatch(code); m.hasNext();) {
                names.insert(m.next().captured(1));
            }
        }
    });
    return names;
}

// The buttons of the forms that take their look from the skin: a push button's class must be
// styled, and one without a text or icon of its own needs a picture normal, hovered, pressed and
// disabled (one with neither class, text nor icon is drawn by its object name, at least normal);
// a radio button without text needs its pictures unchecked and checked; a check box's class draws
// its indicator unchecked and checked. Buttons their form or the program's code styles are left
// to them. Every picture a skin names is a compiled-in resource.
TEST(BuiltInSkins, BothSkinsDrawEveryButtonTheFormsLeaveToThem)
{
    const QDir forms(qEnvironmentVariable("LUMI_SOURCE_DIR") + QStringLiteral("/resources/forms/lumiscope"));
    QList<FormButton> buttons;
    for (const QString& name : forms.entryList({QStringLiteral("*.ui")}, QDir::Files, QDir::Name)) {
        buttons += formButtons(forms.filePath(name));
    }
    const QSet<QString> codeStyles = buttonsTheCodeStyles();
    ASSERT_GE(buttons.size(), 100);
    ASSERT_TRUE(codeStyles.contains(QStringLiteral("functionBtn")));

    for (const char* skin : {"Skin00", "Skin01"}) {
        const QMultiHash<QString, QString> rules = styleRules(lumi::builtInStyleSheet(QLatin1String(skin)));
        ASSERT_GE(rules.size(), 50) << skin;
        int pictured = 0;
        for (const FormButton& b : buttons) {
            const std::string where = std::string(skin) + " " + b.form.toStdString() + " " + b.name.toStdString() +
                                      " (" + b.cssClass.toStdString() + ")";
            if (b.formStyles || codeStyles.contains(b.name) || (b.cssClass.isEmpty() && b.showsText)) {
                continue;
            }
            const QString selector = b.cssClass.isEmpty()
                                         ? QStringLiteral("%1#%2").arg(b.widgetClass, b.name)
                                         : QStringLiteral("%1[cssClass=\"%2\"]").arg(b.widgetClass, b.cssClass);
            QStringList states;
            if (b.widgetClass == QLatin1String("QCheckBox")) {
                states = QStringList{QStringLiteral("::indicator"), QStringLiteral("::indicator:checked")};
            } else if (b.showsText) {
                EXPECT_TRUE(rules.contains(selector)) << where << ": no style";
            } else if (b.widgetClass == QLatin1String("QRadioButton")) {
                states = QStringList{QString(), QStringLiteral(":checked")};
            } else if (b.cssClass.isEmpty()) {
                states = QStringList{QString()};
            } else {
                states = QStringList{QString(), QStringLiteral(":hover"), QStringLiteral(":pressed"),
                                     QStringLiteral(":disabled")};
            }
            for (const QString& state : states) {
                EXPECT_FALSE(pictureOf(rules, selector + state).isEmpty()) << where << ": no picture for \""
                                                                           << state.toStdString() << "\"";
            }
            pictured += !states.isEmpty();
        }
        EXPECT_GE(pictured, 40) << skin;

        static const QRegularExpression url(QStringLiteral("url\\(\\s*['\"]?([^)'\"]*)['\"]?\\s*\\)"));
        int pictures = 0;
        for (auto m = url.globalMatch(lumi::builtInStyleSheet(QLatin1String(skin))); m.hasNext(); ++pictures) {
            const QString path = m.next().captured(1);
            EXPECT_TRUE(path.startsWith(QLatin1String(":/")) && QFile::exists(path)) << skin << ": " << path.toStdString();
        }
        EXPECT_GE(pictures, 100) << skin;
    }
}

// A style class a widget carries: the widget's class with the classes it derives from, and the
// class as the style sheets compare it (a string list is compared joined with spaces, and by its
// items for "~=").
struct ClassUse {
    QStringList widgetTypes; // empty: set by code on a widget of any kind
    QStringList values;      // the list's items; one item for a plain string
    QString where;
};

// The Qt widget classes the forms put a style class on, with the classes they derive from.
QStringList qtBasesOf(const QString& widgetClass)
{
    static const QHash<QString, QStringList> bases = {
        {QStringLiteral("QPushButton"), {QStringLiteral("QAbstractButton")}},
        {QStringLiteral("QRadioButton"), {QStringLiteral("QAbstractButton")}},
        {QStringLiteral("QCheckBox"), {QStringLiteral("QAbstractButton")}},
        {QStringLiteral("QLabel"), {QStringLiteral("QFrame")}},
        {QStringLiteral("QSlider"), {QStringLiteral("QAbstractSlider")}},
    };
    return QStringList{widgetClass} + bases.value(widgetClass) + QStringList{QStringLiteral("QWidget")};
}

// Every "cssClass" a form sets, on which kind of widget; a BYRadioBtn gets its button type as its
// class when the form sets "nButtonType".
QList<ClassUse> formClassUses(const QString& formFile)
{
    QList<ClassUse> uses;
    QFile file(formFile);
    if (!file.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "cannot read " << formFile.toStdString();
        return uses;
    }
    QXmlStreamReader xml(&file);
    QStringList widgets;           // the classes of the open widget elements
    QList<QPair<QString, QString>> found; // widget class, the values joined by '\n'
    QHash<QString, QString> extends;
    QStringList elements;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::EndElement) {
            if (elements.takeLast() == QLatin1String("widget")) {
                widgets.removeLast();
            }
            continue;
        }
        if (token != QXmlStreamReader::StartElement) {
            continue;
        }
        const QString element = xml.name().toString();
        if (element == QLatin1String("customwidget")) {
            QString cls, base;
            while (xml.readNextStartElement()) {
                if (xml.name() == QLatin1String("class")) {
                    cls = xml.readElementText().trimmed();
                } else if (xml.name() == QLatin1String("extends")) {
                    base = xml.readElementText().trimmed();
                } else {
                    xml.skipCurrentElement();
                }
            }
            extends.insert(cls, base);
            continue;
        }
        if (element == QLatin1String("property") && !elements.isEmpty() && elements.last() == QLatin1String("widget")) {
            const QString property = xml.attributes().value(QLatin1String("name")).toString();
            if (property == QLatin1String("cssClass") || property == QLatin1String("nButtonType")) {
                QStringList values;
                while (xml.readNextStartElement()) {
                    if (xml.name() == QLatin1String("stringlist")) {
                        while (xml.readNextStartElement()) {
                            values.append(xml.readElementText().trimmed());
                        }
                    } else {
                        values.append(xml.readElementText().trimmed());
                    }
                }
                if (property == QLatin1String("nButtonType") && widgets.last() != QLatin1String("BYRadioBtn")) {
                    continue;
                }
                found.append({widgets.last(), values.join(QLatin1Char('\n'))});
            } else {
                xml.skipCurrentElement();
            }
            continue;
        }
        elements.append(element);
        if (element == QLatin1String("widget")) {
            widgets.append(xml.attributes().value(QLatin1String("class")).toString());
        }
    }
    EXPECT_FALSE(xml.hasError()) << formFile.toStdString() << ": " << xml.errorString().toStdString();
    for (const auto& f : found) {
        QStringList types;
        QString cls = f.first;
        while (extends.contains(cls)) {
            types.append(cls);
            cls = extends.value(cls);
        }
        types += qtBasesOf(cls);
        uses.append({types, f.second.split(QLatin1Char('\n')), QFileInfo(formFile).fileName() + QStringLiteral(" ") + f.first});
    }
    return uses;
}

// Every class the program's code sets as a literal (setProperty("cssClass", ...) whose value is
// made of string literals only, e.g. a choice between two).
QList<ClassUse> codeClassUses()
{
    QList<ClassUse> uses;
    const QRegularExpression call(QStringLiteral("setProperty\\(\\s*\"cssClass\"\\s*,([^;]*)\\);"));
    const QRegularExpression literal(QStringLiteral("\"([^\"]*)\""));
    forEachProgramSource([&](const QString& fileName, const QString& code) {
        for (auto m = call.globalMatch(code); m.hasNext();) {
            const QString value = m.next().captured(1);
            if (value.contains(QLatin1Char('+'))) {
                continue; // composed at run time
            }
            for (auto l = literal.globalMatch(value); l.hasNext();) {
                uses.append({QStringList(), {l.next().captured(1)}, fileName});
            }
        }
    });
    return uses;
}

// Whether a style sheet selector styles the class: one of its compound selectors names the
// class ([cssClass="..."] against the whole value, [cssClass~="..."] against an item) on the
// widget's kind, one it derives from, or any widget.
bool selectorStyles(const QString& selector, const ClassUse& use)
{
    static const QRegularExpression compound(
        QStringLiteral("(?:^|[\\s>])(\\*|[A-Za-z_]\\w*)?(?:#\\w+)?\\[cssClass(~?)=\"([^\"]*)\"\\]"));
    for (auto m = compound.globalMatch(selector); m.hasNext();) {
        const QRegularExpressionMatch c = m.next();
        const QString type = c.captured(1);
        const bool item = !c.captured(2).isEmpty();
        const bool valueMatches = item ? use.values.contains(c.captured(3))
                                       : use.values.join(QLatin1Char(' ')) == c.captured(3);
        const bool typeMatches = type.isEmpty() || type == QLatin1String("*") || use.widgetTypes.isEmpty() ||
                                 use.widgetTypes.contains(type);
        if (valueMatches && typeMatches) {
            return true;
        }
    }
    return false;
}

// Every class a form or the code gives a widget has a rule in both skins, for that kind of widget.
TEST(BuiltInSkins, BothSkinsHaveARuleForEveryClassTheFormsAndCodeSet)
{
    const QDir forms(qEnvironmentVariable("LUMI_SOURCE_DIR") + QStringLiteral("/resources/forms/lumiscope"));
    QList<ClassUse> uses = codeClassUses();
    const int fromCode = uses.size();
    for (const QString& name : forms.entryList({QStringLiteral("*.ui")}, QDir::Files, QDir::Name)) {
        uses += formClassUses(forms.filePath(name));
    }
    // The scans find what they should: a string list on a switch, a class chosen by the code and a
    // radio button's type.
    ASSERT_GE(fromCode, 10);
    ASSERT_GE(uses.size() - fromCode, 100);
    const auto found = [&](const QString& type, const QStringList& values) {
        return std::any_of(uses.begin(), uses.end(), [&](const ClassUse& u) {
            return u.values == values && (type.isEmpty() ? u.widgetTypes.isEmpty() : u.widgetTypes.value(0) == type);
        });
    };
    EXPECT_TRUE(found(QStringLiteral("QCheckBox"), {QStringLiteral("1")}));
    EXPECT_TRUE(found(QString(), {QStringLiteral("0")}));
    EXPECT_TRUE(found(QStringLiteral("BYRadioBtn"), {QStringLiteral("2")}));
    EXPECT_TRUE(found(QStringLiteral("QLabel"), {QStringLiteral("errorLabel")}));

    for (const char* skin : {"Skin00", "Skin01"}) {
        const QList<QString> selectors = styleRules(lumi::builtInStyleSheet(QLatin1String(skin))).uniqueKeys();
        ASSERT_GE(selectors.size(), 50) << skin;
        for (const ClassUse& use : uses) {
            const bool styled = std::any_of(selectors.begin(), selectors.end(),
                                            [&](const QString& s) { return selectorStyles(s, use); });
            EXPECT_TRUE(styled) << skin << ": no rule for \"" << use.values.join(QLatin1Char(' ')).toStdString()
                                << "\" of " << use.where.toStdString();
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    return lumi::test::runSettingsTests(argc, argv);
}
