// The global settings store on an empty application-data folder: every getter returns its
// default, and reading writes nothing.
#include <gtest/gtest.h>

#include <QFileInfo>

#include "GlobalSettingController.h"
#include "SettingsTestSupport.h"

namespace {

// Nothing is stored before these reads, so each value checked is the getter's own fallback. The
// file check stands last on purpose: it can only notice a getter that writes its default back if
// all the getters have run before it. Adding a setter call above it would defeat the test, and the
// singleton would carry the value into the tests that follow.
TEST(GlobalSettingsDefaults, PlainKeysReadTheirDefaultsWithoutCreatingTheFile)
{
    GlobalSettingController* g = GlobalSettingController::singleton();
    EXPECT_EQ(g->getResourceMsgAllowTime(), 0);
    EXPECT_TRUE(g->getFirstTimeUseKeystone());
    EXPECT_EQ(g->getLastPipResolutionIndex(), 0);
    EXPECT_EQ(g->getStyleName(), QStringLiteral("Skin00"));
    EXPECT_EQ(g->getDisplayTechType(), -1);
    EXPECT_TRUE(g->getSnapshotPath().isEmpty());
    EXPECT_EQ(g->getAppLanguage(), QStringLiteral("Unknown"));
    EXPECT_TRUE(g->getNoiseCancellation());
    EXPECT_EQ(g->getTrayIconCloseState(), 0);
    EXPECT_TRUE(g->getProfileList().isEmpty());
    EXPECT_EQ(g->getCurrentProfile(), QStringLiteral("LAB_IMG_LIVE_STREAM"));
    EXPECT_EQ(g->getElfPreferredProfile(), QStringLiteral("LAB_IMG_LIVE_STREAM"));
    EXPECT_EQ(g->getElfPreferredScene(), 0);
    EXPECT_TRUE(g->getPreferredDeviceList().isEmpty());
    EXPECT_TRUE(g->getUninstallProgram().isEmpty());
    EXPECT_EQ(g->getCurrentScene(QStringLiteral("LAB_IMG_LIVE_STREAM")), 0);
    EXPECT_FALSE(QFileInfo::exists(lumi::test::configPath()));
}

TEST(GlobalSettingsDefaults, HotKeys)
{
    GlobalSettingController* g = GlobalSettingController::singleton();
    // Each row holds pointers to three getters of one hotkey, so a single loop can check them all.
    // Only the key code differs between rows; the modifiers and the allow flag are expected to be
    // the same for each of them and stand in the loop.
    const struct {
        int (GlobalSettingController::*key)();
        int (GlobalSettingController::*modifiers)();
        bool (GlobalSettingController::*allow)();
        int expectedKey;
    } rows[] = {
        {&GlobalSettingController::getHotkeyAiDenoiseKey, &GlobalSettingController::getHotkeyAiDenoiseModifiers,
         &GlobalSettingController::getHotkeyAllowAiDenoise, 0x31},
        {&GlobalSettingController::getHotkeyFilterKey, &GlobalSettingController::getHotkeyFilterModifiers,
         &GlobalSettingController::getHotkeyAllowFilter, 0x32},
        {&GlobalSettingController::getHotkeyFace2DKey, &GlobalSettingController::getHotkeyFace2DModifiers,
         &GlobalSettingController::getHotkeyAllowFace2D, 0x33},
        {&GlobalSettingController::getHotkeyEptzKey, &GlobalSettingController::getHotkeyEptzModifiers,
         &GlobalSettingController::getHotkeyAllowEptz, 0x34},
        {&GlobalSettingController::getHotkeyKeyStoneCorrectionKey,
         &GlobalSettingController::getHotkeyKeyStoneCorrectionModifiers,
         &GlobalSettingController::getHotkeyAllowKeyStoneCorrection, 0x36},
        {&GlobalSettingController::getHotkeyAutoFocusKey, &GlobalSettingController::getHotkeyAutoFocusModifiers,
         &GlobalSettingController::getHotkeyAllowAutoFocus, 0x37},
        {&GlobalSettingController::getHotkeyEptzScene01Key, &GlobalSettingController::getHotkeyEptzScene01Modifiers,
         &GlobalSettingController::getHotkeyAllowEptzScene01, 0x01000030},
        {&GlobalSettingController::getHotkeyEptzScene04Key, &GlobalSettingController::getHotkeyEptzScene04Modifiers,
         &GlobalSettingController::getHotkeyAllowEptzScene04, 0x01000033},
        {&GlobalSettingController::getHotkeyEptzScene05Key, &GlobalSettingController::getHotkeyEptzScene05Modifiers,
         &GlobalSettingController::getHotkeyAllowEptzScene05, 0x01000035}, // F6: F5 is skipped
        {&GlobalSettingController::getHotkeyEptzScene10Key, &GlobalSettingController::getHotkeyEptzScene10Modifiers,
         &GlobalSettingController::getHotkeyAllowEptzScene10, 0x0100003A},
    };
    // The brackets around g->*row.key are needed, because a call binds tighter than ->* and the
    // line would not compile without them.
    for (const auto& row : rows) {
        EXPECT_EQ((g->*row.key)(), row.expectedKey);
        // 0x04000000 is Qt's Control modifier. A hotkey therefore has a key and a modifier from
        // the start, yet stays off until its allow flag is stored as true.
        EXPECT_EQ((g->*row.modifiers)(), 0x04000000);
        EXPECT_FALSE((g->*row.allow)());
    }
}

TEST(GlobalSettingsDefaults, DeviceCaptureSettingsAndPresets)
{
    GlobalSettingController* g = GlobalSettingController::singleton();
    const QString device = QStringLiteral("MjkxLTY5LVg=");
    EXPECT_EQ(g->getLastFormat(device), VIDEO_FORMAT_MJPEG);
    const VexaGstFrameRate fps = g->getLastFps(device);
    // The rate is kept as the fraction 3000/100 and not reduced to 30/1, so numerator and
    // denominator are checked apart from the text form "30.00".
    EXPECT_EQ(fps.getFrameRateN(), 3000);
    EXPECT_EQ(fps.getFrameRateD(), 100);
    EXPECT_EQ(fps.getFrameRate(), QStringLiteral("30.00"));
    EXPECT_EQ(g->getLastResolution(device), QSize(1920, 1080));
    // With no resolution stored, this public flag switches the fallback from 1920x1080 to
    // 1280x720. The object is shared by the whole process, so the flag is put back below.
    g->bIsNeedDowngradeDefault = true;
    EXPECT_EQ(g->getLastResolution(device), QSize(1280, 720));
    g->bIsNeedDowngradeDefault = false;

    // The outputs start at values that differ from the expected defaults, so one that
    // getEptzDetail leaves untouched fails its check.
    int x = -1, y = -1, zoom = -1, rotate = -1, rotateCount = -1, mirror = -1;
    bool isDefault = false;
    g->getEptzDetail(QStringLiteral("P"), device, 3, x, y, zoom, rotate, rotateCount, mirror, isDefault, 1920, 1080);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(zoom, 100);
    EXPECT_EQ(mirror, 0);
    EXPECT_EQ(rotate, 0);
    EXPECT_EQ(rotateCount, 0);
    EXPECT_TRUE(isDefault);
    EXPECT_FALSE(QFileInfo::exists(lumi::test::configPath()));
}

} // namespace

// No third argument is passed here, unlike in global_settings_test.cpp, because no test of this
// program starts a second process.
int main(int argc, char** argv)
{
    return lumi::test::runSettingsTests(argc, argv);
}
