// The shipped resources: the capability file read through DeviceInfoController (this test
// program runs from a bundle of its own holding the shipped "deviceInfoINI"), the version file,
// the companion's translations and the built-in skins.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTranslator>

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

    // A device of no family reads the group "Unknown".
    const DeviceInfoController other(deviceId(0x1234, 0x5678, "x"), false);
    EXPECT_EQ(other.mDeviceProductName, QStringLiteral("Unknown"));
    for (const QString& family : DeviceInfoController::getDeviceSupportList()) {
        if (family != QLatin1String("GuiSetting") && family != QLatin1String("Unknown")) {
            EXPECT_FALSE(QStringLiteral("vid_1234&pid_5678").contains(family, Qt::CaseInsensitive)) << family.toStdString();
        }
    }
    EXPECT_EQ(DeviceInfoController::getDeviceSupportList().mid(0, 2),
              (QStringList{QStringLiteral("GuiSetting"), QStringLiteral("Unknown")}));
}

TEST(ShippedBundle, VersionFileAndCapabilityFileAreInTheBundle)
{
    QSettings version(bundleDir() + QStringLiteral("/Resources/ApInfo.ini"), QSettings::IniFormat);
    EXPECT_EQ(version.value(QStringLiteral("Ver/version")).toString(), QStringLiteral("v" LUMI_PROJECT_VERSION));
    EXPECT_TRUE(QFile::exists(bundleDir() + QStringLiteral("/Resources/deviceInfoINI")));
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

} // namespace

int main(int argc, char** argv)
{
    return lumi::test::runSettingsTests(argc, argv);
}
