// The scene child record and the per-source settings store: defaults while keys are absent,
// values after reopening, the shape of the group "Profile", whole-profile operations that leave
// other profiles byte for byte as they were, refused names and use from threads.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "DeviceSettingController.h"
#include "SceneChildInfo.h"
#include "SettingsTestSupport.h"

namespace {

using lumi::test::groupLines;
using lumi::test::readConfig;
using lumi::test::sectionLines;

const QString kCamera = QStringLiteral("MjkxLTY5LTEyMzQ1"); // Base64 of "291-69-12345"
// Both ids stand as one segment of a settings key, so they hold no slash or backslash; a child id
// with a separator is refused by the store, as a later test checks.
const QString kOtherCamera = QStringLiteral("MjkxLTcwLTU2Nzg5");

// Delivers the stores' deferred writes.
void flush()
{
    // Stores queue their writes as posted events, and sendPostedEvents delivers only those of
    // objects living in the calling thread. Call this from the thread that runs the tests, before
    // reading the file while a store is still open; where a store has already been closed, the
    // tests read the file without it.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

TEST(SceneChildRecord, DefaultsAndIndependentCopies)
{
    const SCENE_CHILD_INFO child;
    EXPECT_TRUE(child.strChildId.isEmpty());
    // A default-constructed QString is null as well as empty, so this passes only if the record
    // sets its texts to an empty, non-null string itself. Code that tells the two apart depends on
    // that.
    EXPECT_FALSE(child.strChildId.isNull());
    EXPECT_TRUE(child.strLastFace2dFilePath.isEmpty());
    EXPECT_FALSE(child.strLastFace2dFilePath.isNull());
    EXPECT_TRUE(child.strRtxBackgroundRemoveImage.isNull());
    EXPECT_EQ(child.nOrder, 65535);
    EXPECT_EQ(child.nState, 0);
    EXPECT_DOUBLE_EQ(child.dKeystoneWidthHeightRatio, 16.0 / 9.0);
    EXPECT_EQ(child.oRtxBackgroundRemoveColor, QColor(0, 255, 0, 255));
    EXPECT_FLOAT_EQ(child.fRtxBackgroundRemoveLevel, 75.0f);
    EXPECT_FLOAT_EQ(child.fRtxBackgroundRemoveBlur, 0.2941f);
    EXPECT_EQ(child.szKeystone100PersentSizeV2, QSizeF(0, 0));
    // A default-constructed QSizeF is (-1, -1) and invalid, while (0, 0) counts as valid. The
    // record therefore has to initialise this size explicitly.
    EXPECT_TRUE(child.szKeystone100PersentSizeV2.isValid());
    EXPECT_EQ(child.oKeystoneQuad.bottomRight, QPoint(0, 0));
    EXPECT_FLOAT_EQ(child.fKeystoneCorrectionVertical, -10.0f);
    EXPECT_EQ(child.nFace2dIndex, -1);
    EXPECT_EQ(child.nEptzSelectedIndex, 1);
    EXPECT_FLOAT_EQ(child.fZoomSize, 1.0f);
    EXPECT_EQ(child.nKeystoneCorrectionV2BeforeDoneZoomSize, 100);

    // The copy is changed both in a field of its child and in a point nested inside that child. If
    // the record held either through a shared pointer, the original scene would change with it.
    SCENE_INFO scene;
    scene.childList.append(child);
    SCENE_INFO copy = scene;
    copy.childList[0].strChildId = QStringLiteral("changed");
    copy.childList[0].oKeystoneQuad.topLeft = QPoint(3, 4);
    EXPECT_TRUE(scene.childList[0].strChildId.isEmpty());
    EXPECT_EQ(scene.childList[0].oKeystoneQuad.topLeft, QPoint(0, 0));
}

TEST(SourceSettings, DefaultsWhileKeysAreAbsent)
{
    {
        // The inner block closes the store before the file is read below, because no flush()
        // stands between the two.
        DeviceSettingController s(QStringLiteral("Fresh"), 0, kCamera);
        EXPECT_EQ(s.getSceneChildType(), 0);
        EXPECT_EQ(s.getLastResolution(), QSize(-1, -1));
        EXPECT_EQ(s.getLastFps().getFrameRateN(), 3000);
        EXPECT_EQ(s.getLastFps().getFrameRateD(), 100);
        EXPECT_EQ(s.getLastFps().getFrameRate(), QStringLiteral("30.00"));
        EXPECT_FALSE(s.getIsModifyFormat());
        EXPECT_EQ(s.getPosition(), QRectF(0, 0, 0, 0));
        EXPECT_EQ(s.getRotate(), 0);
        EXPECT_EQ(s.getFlip(), 0);
        EXPECT_FLOAT_EQ(s.getZoomSize(), 1.0f);
        EXPECT_EQ(s.getOrder(), 65535);
        EXPECT_EQ(s.getId(), 0);
        EXPECT_FALSE(s.getFaceBeautyOnOff());
        EXPECT_EQ(s.getFaceBeautyWhite(), 50);
        EXPECT_EQ(s.getFaceBeautySmooth(), 50);
        EXPECT_FALSE(s.getFace2dOn());
        EXPECT_EQ(s.getFace2dIndex(), -1);
        EXPECT_TRUE(s.getFace2dFilePath().isEmpty());
        EXPECT_EQ(s.getEptzMode(), 0);
        EXPECT_EQ(s.getEptzSelectedIndex(), 1);
        EXPECT_EQ(s.getEptzOrginalZoomSize(), 100);
        EXPECT_FALSE(s.getIsEnableRtxBackgroundRemove());
        EXPECT_TRUE(s.getIsEnableRtxAutoLevel());
        EXPECT_EQ(s.getRtxBackgroundRemoveLevel(), 75);
        EXPECT_EQ(s.getRtxType(), 0);
        EXPECT_FLOAT_EQ(s.getRtxBackgroundRemoveBlur(), 0.2941f); // the record's fraction
        EXPECT_TRUE(s.getRtxBackgroundRemoveImage().isEmpty());
        EXPECT_EQ(s.getRtxBackgroundRemoveColor(), QColor(0, 255, 0, 255));
        EXPECT_FALSE(s.getKeystoneCorrectionEnable());
        EXPECT_FLOAT_EQ(s.getKeystoneCorrectionVertical(), -10.0f);
        EXPECT_FLOAT_EQ(s.getKeystoneCorrectionHorizontal(), 0.0f);
        EXPECT_FALSE(s.getKeystoneCorrectionEnableV2());
        EXPECT_FALSE(s.getKeystoneCorrectionModeV2());
        QPointF tl, tr, bl, br;
        double ratio = 0;
        // The ratio starts at 0 so that the check of 16:9 proves the call wrote it. The default
        // quad is a unit square drawn in by 0.15 at the left and right and by 0.05 at the top and
        // bottom, which gives x from 0.15 to 0.85 and y from 0.05 to 0.95.
        s.getKeystoneCorrectionPointV2(tl, tr, bl, br, ratio);
        EXPECT_EQ(tl, QPointF(0.15, 0.05));
        EXPECT_EQ(tr, QPointF(0.85, 0.05));
        EXPECT_EQ(bl, QPointF(0.15, 0.95));
        EXPECT_EQ(br, QPointF(0.85, 0.95));
        EXPECT_DOUBLE_EQ(ratio, 16.0 / 9.0);
        EXPECT_FALSE(s.getKeystoneCorrectionIsDoneV2());
        EXPECT_EQ(s.getKeystoneCorrectionV2_ZoomSize(), 100);
        EXPECT_EQ(s.getKeystoneCorrectionV2_AdjustMode(), 0);
        EXPECT_EQ(s.getKeystoneCorrectionV2_AdjustWidthPersent(), 100);
        EXPECT_EQ(s.getKeystoneCorrectionV2_AdjustHeightPersent(), 100);
        EXPECT_EQ(s.getKeystoneCorrectionV2_Position(), QPointF(0, 0));
        EXPECT_EQ(s.getKeystoneCorrectionV2_100PersentSize(), QSizeF(0, 0));
        EXPECT_EQ(s.getKeystoneCorrectionV2_BeforeDone_ZoomSize(), 100);
        EXPECT_EQ(s.getPropertyNormalAutoOnOff(), 1);
        EXPECT_EQ(s.getPropertyAdvanceAutoOnOff(), 1);

        // Camera values and auto flags have no ordinary default: a dedicated constant reports that
        // nothing is stored, so a caller can tell an untouched control from one set to some value.
        const int notStored = DeviceSettingController::kCameraValueNotStored;
        const int noFlag = DeviceSettingController::kCameraAutoNotStored;
        for (int value : {s.getWebCamParameterBrightness(), s.getWebCamParameterContrast(),
                          s.getWebCamParameterSaturation(), s.getWebCamParameterHue(), s.getWebCamParameterSharpness(),
                          s.getWebCamParameterGamma(), s.getWebCamParameterIris(), s.getWebCamParameterPan(),
                          s.getWebCamParameterTilt(), s.getWebCamParameterRoll(), s.getWebCamParameterColorEnable(),
                          s.getWebCamParameterLowLight(), s.getWebCamParameterWhiteBalance(),
                          s.getWebCamParameterBackLightCompensation(), s.getWebCamParameterExposure(),
                          s.getWebCamParameterPowerLineFrequency(), s.getWebCamParameterGain(),
                          s.getWebCamParameterFocus(), s.getWebCamParameterZoom()}) {
            EXPECT_EQ(value, notStored);
        }
        for (int flag : {s.getWebCamParameterBrightnessAuto(), s.getWebCamParameterContrastAuto(),
                         s.getWebCamParameterSaturationAuto(), s.getWebCamParameterHueAuto(),
                         s.getWebCamParameterSharpnessAuto(), s.getWebCamParameterGammaAuto(),
                         s.getWebCamParameterIrisAuto(), s.getWebCamParameterPanAuto(), s.getWebCamParameterTiltAuto(),
                         s.getWebCamParameterRollAuto(), s.getWebCamParameterColorEnableAuto(),
                         s.getWebCamParameterWhiteBalanceAuto(), s.getWebCamParameterBackLightCompensationAuto(),
                         s.getWebCamParameterExposureAuto(), s.getWebCamParameterGainAuto(),
                         s.getWebCamParameterFocusAuto(), s.getWebCamParameterZoomAuto()}) {
            EXPECT_EQ(flag, noFlag);
        }
        EXPECT_FALSE(s.getWebCamParameterFocus_AutoFocusMode());
        EXPECT_FALSE(s.getWebCamVideoNoiseReductionOnOff());
        EXPECT_EQ(s.getWebCamVideoNoiseReductionMode(), 1);

        EXPECT_FALSE(s.getEptzOnOff()); // the one reader that writes its key
    }
    // Reading created no key but Eptz_OnOff.
    EXPECT_EQ(groupLines(readConfig(), "Profile", "Fresh"),
              QList<QByteArray>{"Fresh\\0\\MjkxLTY5LTEyMzQ1\\Eptz_OnOff=false"});
}

// Everything is written through one store and read through a second one opened after the first is
// closed, so values cannot come from the first store's own members. Several inputs are chosen to
// come back changed, which pins what the stored form loses.
TEST(SourceSettings, ValuesReadBackAfterReopening)
{
    {
        DeviceSettingController s(QStringLiteral("Reopen"), 1, kCamera);
        s.setSceneChildType(1);
        s.setLastResolution(QSize(1280, 720));
        s.setLastFps(VexaGstFrameRate(30000, 1001));
        s.setIsModifyFormat(true);
        s.setPosition(QRectF(0.75, 0.75, 0.25, 0.1234567890123));
        s.setZoomSize(2.5f);
        s.setOrder(200);
        s.setFace2dFilePath(QStringLiteral("/home/jö/effects/cat/config.json"));
        s.setEptzOnOff(true);
        s.setRtxBackgroundRemoveLevel(75.9f);
        s.setRtxBackgroundRemoveBlur(0.5f);
        s.setRtxBackgroundRemoveColor(QColor(10, 20, 30, 128));
        s.setKeystoneCorrectionPointV2(QPointF(0.1, 0.2), QPointF(0.9, 0.2), QPointF(0.1, 0.8), QPointF(0.9, 0.8), 4.0 / 3.0);
        s.setKeystoneCorrectionV2_BeforeDone_ZoomSize(250);
        s.setKeystoneCorrectionV2_Position(QPointF(12.5, -3));
        s.setWebCamParameterGain(7);
        s.setWebCamParameterFocusAuto(1);
        s.setPowerLineFrequencyAuto(2);
        s.setWebCamVideoNoiseReductionMode(3);
    }
    DeviceSettingController s(QStringLiteral("Reopen"), 1, kCamera);
    EXPECT_EQ(s.getSceneChildType(), 1);
    EXPECT_EQ(s.getLastResolution(), QSize(1280, 720));
    EXPECT_EQ(s.getLastFps(), VexaGstFrameRate(30000, 1001));
    EXPECT_TRUE(s.getIsModifyFormat());
    const QRectF position = s.getPosition();
    // 0.25 is exact in a float, so the width can be compared as it is. The height was given more
    // digits than a float can hold, so its expected value is passed through float first; comparing
    // with the original double would fail.
    EXPECT_EQ(position.width(), 0.25);
    EXPECT_EQ(position.height(), static_cast<double>(0.1234567890123f)); // float precision
    EXPECT_FLOAT_EQ(s.getZoomSize(), 2.5f);
    EXPECT_EQ(s.getOrder(), 200);
    EXPECT_EQ(s.getFace2dFilePath(), QStringLiteral("/home/jö/effects/cat/config.json"));
    EXPECT_TRUE(s.getEptzOnOff());
    // 75.9 was set and 75 comes back: the fraction is cut off, where rounding would give 76.
    EXPECT_EQ(s.getRtxBackgroundRemoveLevel(), 75);
    EXPECT_FLOAT_EQ(s.getRtxBackgroundRemoveBlur(), 0.5f);
    // The colour was set with alpha 128 and returns with 255. Only red, green and blue survive, so
    // transparency must not be kept in this setting.
    EXPECT_EQ(s.getRtxBackgroundRemoveColor(), QColor(10, 20, 30, 255));
    QPointF tl, tr, bl, br;
    double ratio = 0;
    s.getKeystoneCorrectionPointV2(tl, tr, bl, br, ratio);
    EXPECT_EQ(br, QPointF(0.9, 0.8));
    EXPECT_DOUBLE_EQ(ratio, 4.0 / 3.0);
    EXPECT_EQ(s.getKeystoneCorrectionV2_BeforeDone_ZoomSize(), 100); // kept in memory only
    EXPECT_EQ(s.getKeystoneCorrectionV2_Position(), QPointF(12.5, -3));
    EXPECT_EQ(s.getWebCamParameterGain(), 7);
    EXPECT_EQ(s.getWebCamParameterFocusAuto(), 1);
    EXPECT_EQ(s.getWebCamVideoNoiseReductionMode(), 3);
}

// Messages of the store's category, collected while a test installs it.
QStringList& storeWarnings()
{
    // The message handler is a plain function and cannot capture a test's variables, so it shares
    // this list with the test through a function-local static. No lock guards the list: messages
    // collected here have to come from one thread.
    static QStringList lines;
    return lines;
}

void collectStoreWarnings(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    // The category may be null, hence the check before use, and wrapping it in a QByteArray
    // compares the text instead of the pointers. While this handler is installed, messages of
    // other types or categories are dropped, since nothing passes them on to the previous handler.
    if (type == QtWarningMsg && context.category && QByteArray(context.category) == "lumi.settings.source") {
        storeWarnings() << text;
    }
}

TEST(SourceSettings, ValuesOutsideTheirRangeReadAsDefaultsWithOneWarningEach)
{
    // Each case stores one bad text under one key and names the getter that reads it. The getters
    // return int or float; the std::function widens both to double so that one loop can compare
    // them all.
    struct Case {
        const char* key;
        const char* stored;
        std::function<double(DeviceSettingController&)> read;
        double expected; // the record's default
        const char* range;
    };
    const SCENE_CHILD_INFO d;
    // The rows cover values just past an end of the range (Eptz_Mode 3 with 0 to 2,
    // Eptz_SelectedIndex 0 with 1 to 6), values far above it and a text that is no number, which
    // is treated the same way. Their order matters: the warnings are matched to the rows by index
    // further down.
    const QList<Case> cases = {
        {"Rotate", "7", [](DeviceSettingController& s) { return s.getRotate(); }, double(d.nRotate), "0 to 3"},
        {"Flip", "-1", [](DeviceSettingController& s) { return s.getFlip(); }, double(d.nFlip), "0 to 3"},
        {"BeautyFace_White", "250", [](DeviceSettingController& s) { return s.getFaceBeautyWhite(); }, double(d.nBeautyFaceWhite), "0 to 100"},
        {"BeautyFace_Smooth", "abc", [](DeviceSettingController& s) { return s.getFaceBeautySmooth(); }, double(d.nBeautyFaceSmooth), "0 to 100"},
        {"Eptz_Mode", "3", [](DeviceSettingController& s) { return s.getEptzMode(); }, 0.0, "0 to 2"},
        {"Eptz_SelectedIndex", "0", [](DeviceSettingController& s) { return s.getEptzSelectedIndex(); }, 1.0, "1 to 6"},
        {"RtxType", "9", [](DeviceSettingController& s) { return s.getRtxType(); }, double(d.nRtxType), "0 to 3"},
        {"RtxBackgroundRemoveBlur", "1.5", [](DeviceSettingController& s) { return s.getRtxBackgroundRemoveBlur(); }, double(d.fRtxBackgroundRemoveBlur), "0 to 1"},
    };
    QByteArray ini = "[Profile]\n";
    for (const Case& c : cases) {
        // The file text is built by hand because the point is to read values that are already on
        // disk. For the first row this gives Ranges\0\, the camera id, then \Rotate=7.
        ini += "Ranges\\0\\" + kCamera.toLatin1() + "\\" + c.key + "=" + c.stored + "\n";
    }
    // In range: read as stored, nothing said.
    ini += "Ranges\\1\\" + kCamera.toLatin1() + "\\Rotate=3\n";
    lumi::test::writeConfig(ini);

    storeWarnings().clear();
    // The list is emptied first, and the old handler is put back before the ASSERT on the number
    // of warnings. A failing ASSERT leaves the test at once, so with the other order this handler
    // would stay installed for the following tests.
    const QtMessageHandler previous = qInstallMessageHandler(collectStoreWarnings);
    // Each pass opens a new store. The second one reads the same bad values and must stay silent,
    // so the memory of which keys were reported has to outlive a single store.
    for (int pass = 0; pass < 2; ++pass) {
        DeviceSettingController store(QStringLiteral("Ranges"), 0, kCamera);
        for (const Case& c : cases) {
            EXPECT_FLOAT_EQ(float(c.read(store)), float(c.expected)) << c.key;
        }
    }
    DeviceSettingController inRange(QStringLiteral("Ranges"), 1, kCamera);
    EXPECT_EQ(inRange.getRotate(), 3);
    qInstallMessageHandler(previous);

    // One warning per key over both passes, naming the key, the value found and the default.
    ASSERT_EQ(storeWarnings().size(), cases.size()) << storeWarnings().join('\n').toStdString();
    for (int i = 0; i < cases.size(); ++i) {
        const Case& c = cases.at(i);
        // The arg call with several strings fills all places in one pass. QString::number prints a
        // double with up to six significant digits, so 0.0 becomes "0" and the blur default, a
        // float widened to double, becomes "0.2941". For Eptz_Mode the text ends in "= 3 is
        // outside 0 to 2: the default 0 is used".
        const QString expected = QStringLiteral("config.ini: Profile/Ranges/0/%1/%2 = %3 is outside %4: the default %5 is used")
                                     .arg(kCamera, QLatin1String(c.key), QLatin1String(c.stored), QLatin1String(c.range),
                                          QString::number(c.expected));
        EXPECT_EQ(storeWarnings().at(i).toStdString(), expected.toStdString());
    }
    // The file keeps what it held: reading changes nothing.
    EXPECT_TRUE(lumi::test::readConfig().contains("Rotate=7"));
}

TEST(SourceSettings, ZoomBeforeKeystoneEditingIsKeptByTheStoreNotByTheFile)
{
    DeviceSettingController s(QStringLiteral("ZoomBeforeDone"), 2, kCamera);
    EXPECT_EQ(s.getKeystoneCorrectionV2_BeforeDone_ZoomSize(), 100);
    // The list includes 100, the value an untouched store reports, and 0. Both must be kept like
    // any other number and not be taken for "nothing set".
    for (int zoom : {250, 40, 100, 0}) {
        s.setKeystoneCorrectionV2_BeforeDone_ZoomSize(zoom);
        EXPECT_EQ(s.getKeystoneCorrectionV2_BeforeDone_ZoomSize(), zoom);
    }
    s.setKeystoneCorrectionV2_BeforeDone_ZoomSize(175);
    // Another store of the same child does not see it, and no key was written.
    DeviceSettingController other(QStringLiteral("ZoomBeforeDone"), 2, kCamera);
    EXPECT_EQ(other.getKeystoneCorrectionV2_BeforeDone_ZoomSize(), 100);
    EXPECT_EQ(s.getKeystoneCorrectionV2_BeforeDone_ZoomSize(), 175);
    // Both stores are still open, so a write that was wrongly queued could be waiting; it has to
    // be delivered before its absence from the file means anything.
    flush();
    EXPECT_FALSE(readConfig().contains("BeforeDone"));
}

TEST(SourceSettings, KeysStandInTheirGroupsAndCameraParametersAreSharedByScenes)
{
    {
        DeviceSettingController child(QStringLiteral("LAB_IMG_LIVE_STREAM"), 0, QStringLiteral("X"));
        child.setOrder(100);
        child.setWebCamParameterGain(7);
        child.setWebCamParameterBrightness(42);
    }
    const QStringList profile = sectionLines(readConfig(), QStringLiteral("Profile"));
    // Two layouts meet here. Order belongs to a child in a scene and carries the scene index,
    // while camera parameters leave it out and sit directly under profile and child. The
    // comparison respects case, so it also pins the spelling of each key, "Webcam" for the gain
    // and "WebCam" for the brightness.
    EXPECT_TRUE(profile.contains(QStringLiteral("LAB_IMG_LIVE_STREAM\\0\\X\\Order=100")));
    EXPECT_TRUE(profile.contains(QStringLiteral("LAB_IMG_LIVE_STREAM\\X\\WebcamParameterGain=7")));
    EXPECT_TRUE(profile.contains(QStringLiteral("LAB_IMG_LIVE_STREAM\\X\\WebCamParameterBrightness=42")));

    // Scene 3 has nothing stored. It still sees brightness 42, because that key has no scene
    // index, while its order falls back to 65535. The profile is part of both layouts, so another
    // profile sees neither.
    DeviceSettingController otherScene(QStringLiteral("LAB_IMG_LIVE_STREAM"), 3, QStringLiteral("X"));
    EXPECT_EQ(otherScene.getWebCamParameterBrightness(), 42);
    EXPECT_EQ(otherScene.getOrder(), 65535);
    DeviceSettingController otherProfile(QStringLiteral("Q"), 0, QStringLiteral("X"));
    EXPECT_EQ(otherProfile.getWebCamParameterBrightness(), DeviceSettingController::kCameraValueNotStored);
}

// A profile with scene children in scenes 0 and 2, camera parameters, a text outside ASCII
// and values stored as serialised variants.
void storeProfile(const QString& profile)
{
    // The three stores are closed when this function returns, so callers can read the file
    // straight afterwards. The exposure is set through scene 0 only; scene 2 of the same camera
    // shares it.
    DeviceSettingController a(profile, 0, kCamera);
    a.setOrder(100);
    a.setPosition(QRectF(0, 0, 1, 1));
    a.setRtxBackgroundRemoveImage(QStringLiteral("/home/jö/Hintergrund.png"));
    a.setKeystoneCorrectionV2_Position(QPointF(0.5, 0.25));
    a.setWebCamParameterExposure(-5);
    a.setWebCamParameterExposureAuto(0);
    DeviceSettingController b(profile, 2, kCamera);
    b.setOrder(300);
    DeviceSettingController c(profile, 2, kOtherCamera);
    c.setOrder(400);
    c.setZoomSize(1.5f);
}

TEST(SourceSettings, ProfileInfoListsEveryStoredScene)
{
    storeProfile(QStringLiteral("Info"));
    const PROFILE_INFO info = DeviceSettingController::getProfileInfo(QStringLiteral("Info"));
    // The returned record leaves the profile name empty; a caller that needs it has to fill it in.
    EXPECT_TRUE(info.strProfileName.isEmpty());
    // Scene 1 has no child stored but scene 2 has; the camera-parameter group is no scene.
    ASSERT_EQ(info.sceneInfoList.size(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(info.sceneInfoList[i].nSceneIndex, i);
    }
    EXPECT_EQ(info.sceneInfoList[0].childIdList, QStringList{kCamera});
    EXPECT_TRUE(info.sceneInfoList[1].childIdList.isEmpty());
    EXPECT_EQ(info.sceneInfoList[2].childIdList.size(), 2);
    EXPECT_TRUE(DeviceSettingController::IsProfileExist(QStringLiteral("Info")));

    // Scenes 0 and 2 without camera parameters: scene 2 is still listed.
    {
        // Each temporary store is closed at the end of its statement. "Gap" has two groups, 0 and
        // 2, yet three scenes are expected; "Phantom" below has three groups, one scene and two
        // camera ids, yet one scene is expected. Counting groups would give 2 and 3, so the length
        // must come from the highest scene index plus one.
        DeviceSettingController(QStringLiteral("Gap"), 0, kCamera).setOrder(1);
        DeviceSettingController(QStringLiteral("Gap"), 2, kCamera).setOrder(1);
    }
    EXPECT_EQ(DeviceSettingController::getProfileInfo(QStringLiteral("Gap")).sceneInfoList.size(), 3);
    // One scene and the camera parameters of two devices: no further scenes appear.
    {
        DeviceSettingController one(QStringLiteral("Phantom"), 0, kCamera);
        one.setOrder(1);
        one.setWebCamParameterHue(1);
        DeviceSettingController(QStringLiteral("Phantom"), 0, kOtherCamera).setWebCamParameterHue(2);
    }
    EXPECT_EQ(DeviceSettingController::getProfileInfo(QStringLiteral("Phantom")).sceneInfoList.size(), 1);

    EXPECT_TRUE(DeviceSettingController::getProfileInfo(QStringLiteral("Nothing")).sceneInfoList.isEmpty());
    EXPECT_FALSE(DeviceSettingController::IsProfileExist(QStringLiteral("Nothing")));
    EXPECT_TRUE(DeviceSettingController::getProfileInfo(QString()).sceneInfoList.isEmpty());
}

QList<QByteArray> renamed(QList<QByteArray> lines, const QByteArray& from, const QByteArray& to)
{
    for (QByteArray& line : lines) {
        // The first bytes are replaced without checking that they equal the old name, so pass only
        // lines of that profile's group. With "P" and "Q", P\0\... becomes Q\0\....
        line.replace(0, from.size(), to);
    }
    return lines;
}

// The steps build on each other: P is copied to Q, P is then renamed to R, and children are
// deleted from R. After these operations the group of the uninvolved profile is compared with the
// snapshot taken at the start.
TEST(SourceSettings, ProfileOperationsKeepOtherProfilesByteForByte)
{
    storeProfile(QStringLiteral("Other"));
    storeProfile(QStringLiteral("P"));
    const QList<QByteArray> other = groupLines(readConfig(), "Profile", "Other");
    // Without this check an empty snapshot would make the later comparisons pass while proving
    // nothing.
    ASSERT_GE(other.size(), 10);

    // Add: a new profile's first store.
    {
        DeviceSettingController added(QStringLiteral("Added"), 0, kCamera);
        added.setId(1);
    }
    EXPECT_EQ(groupLines(readConfig(), "Profile", "Other"), other);

    // Copy: the scene children, not the camera parameters; onto itself, nothing.
    const QList<QByteArray> p = groupLines(readConfig(), "Profile", "P");
    DeviceSettingController::copyProfile(QStringLiteral("P"), QStringLiteral("Q"));
    QList<QByteArray> expectedCopy;
    for (const QByteArray& line : renamed(p, "P", "Q")) {
        // Only the part before the equals sign is counted, because escaped values can contain
        // backslashes too. A scene child's key has three, as in Q\0\id\Order, and a camera
        // parameter's key has two, as in Q\id\name, so the latter drops out of the expected copy.
        if (line.left(line.indexOf('=')).count('\\') >= 3) { // Q\<scene>\<child>\<key>
            expectedCopy << line;
        }
    }
    EXPECT_EQ(groupLines(readConfig(), "Profile", "Q"), expectedCopy);
    EXPECT_EQ(DeviceSettingController(QStringLiteral("Q"), 0, kCamera).getWebCamParameterExposure(),
              DeviceSettingController::kCameraValueNotStored);
    const QByteArray afterCopy = readConfig();
    DeviceSettingController::copyProfile(QStringLiteral("P"), QStringLiteral("P"));
    EXPECT_EQ(readConfig(), afterCopy);
    EXPECT_EQ(groupLines(readConfig(), "Profile", "Other"), other);

    // Rename: every key moves, camera parameters included.
    DeviceSettingController::editProfile(QStringLiteral("P"), QStringLiteral("R"));
    EXPECT_TRUE(groupLines(readConfig(), "Profile", "P").isEmpty());
    EXPECT_EQ(groupLines(readConfig(), "Profile", "R"), renamed(p, "P", "R"));
    // The exposure was set through scene 0 before the rename; reading it through scene 2 shows
    // that the shared parameter group moved too.
    EXPECT_EQ(DeviceSettingController(QStringLiteral("R"), 2, kCamera).getWebCamParameterExposure(), -5);
    EXPECT_EQ(groupLines(readConfig(), "Profile", "Other"), other);

    // Same name, empty names and names with separators change nothing.
    const QByteArray beforeRefused = readConfig();
    DeviceSettingController::editProfile(QStringLiteral("R"), QStringLiteral("R"));
    DeviceSettingController::editProfile(QString(), QStringLiteral("Z"));
    DeviceSettingController::editProfile(QStringLiteral("R"), QString());
    // QSettings takes a slash as a group separator and turns a backslash into one, so these names
    // would place the keys inside or beside another profile's group.
    DeviceSettingController::editProfile(QStringLiteral("R"), QStringLiteral("Other/R"));
    DeviceSettingController::copyProfile(QStringLiteral("R"), QStringLiteral("..\\Other"));
    // An empty id would leave a path that names the whole scene, or with an empty profile no
    // profile at all, so a removal could take far more than one child.
    DeviceSettingController::deleteChildProfile(QStringLiteral("R"), 2, QString());
    DeviceSettingController::deleteChildProfile(QString(), 2, kCamera);
    EXPECT_EQ(readConfig(), beforeRefused);

    // Delete one child: its camera parameters, its group in other scenes and its neighbours stay.
    DeviceSettingController::deleteChildProfile(QStringLiteral("R"), 2, kCamera);
    PROFILE_INFO info = DeviceSettingController::getProfileInfo(QStringLiteral("R"));
    ASSERT_EQ(info.sceneInfoList.size(), 3);
    EXPECT_EQ(info.sceneInfoList[0].childIdList, QStringList{kCamera});
    EXPECT_EQ(info.sceneInfoList[2].childIdList, QStringList{kOtherCamera});
    EXPECT_EQ(DeviceSettingController(QStringLiteral("R"), 0, kCamera).getWebCamParameterExposure(), -5);
    // This was the last child of scene 2. The list shrinks from three scenes to one, because the
    // empty scene 1 was listed only to fill the gap before scene 2. The remaining camera
    // parameters do not count as a scene.
    DeviceSettingController::deleteChildProfile(QStringLiteral("R"), 2, kOtherCamera);
    EXPECT_EQ(DeviceSettingController::getProfileInfo(QStringLiteral("R")).sceneInfoList.size(), 1);
    EXPECT_EQ(groupLines(readConfig(), "Profile", "Other"), other);
}

TEST(SourceSettings, StoresWithNamesThatWouldReachOtherGroupsReadDefaultsAndWriteNothing)
{
    {
        DeviceSettingController real(QStringLiteral("Guarded"), 0, kCamera);
        real.setOrder(5);
    }
    const QByteArray before = readConfig();
    // Each pair would build a path outside its own group. With the profile "Guarded/0", for
    // instance, the camera parameter path of profile and child would become Guarded/0/id, which is
    // the group of the real child in scene 0.
    const struct {
        QString profile;
        QString child;
    } names[] = {{QString(), kCamera}, {QStringLiteral("Guarded"), QString()},
                 {QStringLiteral("Guarded/0"), kCamera}, {QStringLiteral("Guarded"), QStringLiteral("..\\x")}};
    for (const auto& n : names) {
        DeviceSettingController s(n.profile, 0, n.child);
        s.setOrder(9);
        s.setWebCamParameterGain(9);
        // The setters ran just before, so a default here means that a refused store does not keep
        // the value in memory either. The read of Eptz_OnOff, which stores its key in a normal
        // store, must leave no trace in the file.
        EXPECT_EQ(s.getOrder(), 65535);
        EXPECT_EQ(s.getWebCamParameterGain(), DeviceSettingController::kCameraValueNotStored);
        EXPECT_FALSE(s.getEptzOnOff());
    }
    flush();
    EXPECT_EQ(readConfig(), before);
}

TEST(SourceSettings, OneStoreUsedFromSeveralThreads)
{
    DeviceSettingController shared(QStringLiteral("Threads"), 0, kCamera);
    constexpr int kThreads = 4;
    constexpr int kRounds = 200;
    std::atomic<int> wrong{0};
    std::atomic<int> finished{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // The index is captured by value because the loop changes it while threads start. The
        // other variables are captured by reference, which holds because every thread is joined
        // before they go out of scope.
        threads.emplace_back([&, t] {
            // Each thread also opens its own store on the same child, as the panels do.
            DeviceSettingController own(QStringLiteral("Threads"), t + 1, kCamera);
            for (int i = 0; i < kRounds; ++i) {
                // Each thread writes a different key of the shared store, so the last value of
                // each key is known. Its own store uses scene t + 1, which no other thread
                // touches; a read of the id that differs from the value just written is therefore
                // counted as wrong.
                switch (t) {
                case 0: shared.setOrder(i); break;
                case 1: shared.setWebCamParameterZoom(i); break;
                case 2: shared.setPosition(QRectF(0, 0, i, i)); break;
                default: shared.setRtxBackgroundRemoveColor(QColor(i % 256, 0, 0)); break;
                }
                own.setId(i);
                if (own.getId() != i) {
                    ++wrong;
                }
                (void)shared.getLastFps();
                (void)shared.getEptzOnOff();
            }
            ++finished;
        });
    }
    // Joining at once would block this thread, and the queued writes would not be delivered while
    // the workers run. The counter rises before a worker has closed its own store, so the joins
    // are still needed after this loop.
    while (finished.load() < kThreads) {
        flush(); // the deferred writes run on this thread meanwhile
        std::this_thread::yield();
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(shared.getOrder(), kRounds - 1);
    EXPECT_EQ(shared.getWebCamParameterZoom(), kRounds - 1);
    // The last round wrote 199, a whole number that a float holds exactly, so the comparison needs
    // no tolerance even though positions are kept in float precision.
    EXPECT_EQ(shared.getPosition().width(), kRounds - 1);
}

} // namespace

int main(int argc, char** argv)
{
    return lumi::test::runSettingsTests(argc, argv);
}
