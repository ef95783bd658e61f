// Device capability profiles against the fixture capability file of this test's bundle
// (tests/Util/fixtures/deviceInfoINI).
#include <gtest/gtest.h>

#include <QFile>
#include <QStandardPaths>

#include <atomic>
#include <thread>
#include <vector>

#include "DeviceInfoController.h"
#include "SettingsTestSupport.h"

namespace {

// Builds the Base64 form the constructor gets when its second argument is false. QByteArray reads
// a C string only up to its first NUL, so anything after an embedded "\0" never reaches the
// encoded id.
QString deviceId(const char* decoded)
{
    return QString::fromLatin1(QByteArray(decoded).toBase64());
}

TEST(DeviceInfo, VidPidKeyFromDeviceId)
{
    // Both decimal numbers become lower-case hex, padded to at least four digits: 291 is 0x123,
    // giving vid_0123, and 69 is 0x45, giving pid_0045. The two rows expecting an empty key
    // contain no dash at all.
    const struct {
        QString id;
        const char* key;
    } cases[] = {
        {deviceId("291-69-X"), "vid_0123&pid_0045"},
        {deviceId("70000-1-serial"), "vid_11170&pid_0001"}, // five digits, not cut
        {deviceId("4660-22136"), "vid_1234&pid_5678"},
        {deviceId("abc-12-x"), "vid_0000&pid_000c"},         // no number gives 0
        {deviceId("-5-x"), "vid_0000&pid_0005"},
        {deviceId("291-69\0-7"), "vid_0123&pid_0045"},       // the text ends at NUL
        {QStringLiteral("Mjk*xLTY5LVg="), "vid_0123&pid_0045"}, // characters outside Base64 skipped
        {deviceId("29169"), ""},
        {QString(), ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DeviceInfoController::vidPidFromDeviceId(c.id), QString::fromLatin1(c.key)) << c.id.toStdString();
    }
}

TEST(DeviceInfo, LongestMatchingFamilyWins)
{
    const DeviceInfoController q(deviceId("291-69-X"), false);
    EXPECT_EQ(q.mDeviceProductName, QStringLiteral("ModelQ"));
    EXPECT_EQ(DeviceInfoController(deviceId("291-70-X"), false).mDeviceProductName, QStringLiteral("VendorOnly"));
    // With true the id is used as the key itself, without Base64. The group is spelled
    // VID_0AAA&PID_0001, so this match also depends on ignoring case.
    EXPECT_EQ(DeviceInfoController(QStringLiteral("vid_0aaa&pid_0001"), true).mDeviceProductName,
              QStringLiteral("UpperCase"));
    // pid_0bbb and vid_0ccc are both 8 characters: the later one in key order wins.
    EXPECT_EQ(DeviceInfoController(QStringLiteral("vid_0ccc&pid_0bbb"), true).mDeviceProductName,
              QStringLiteral("ByVendor"));
    EXPECT_EQ(DeviceInfoController(deviceId("70000-1-x"), false).mDeviceProductName, QStringLiteral("WideVendor"));
}

TEST(DeviceInfo, UnlistedDevicesGetTheUnknownGroupOnly)
{
    // 1133 and 2085 give vid_046d&pid_0825, which no group covers; the empty key must end in the
    // same place. The braced list keeps both temporaries alive until the loop ends.
    for (const DeviceInfoController& unlisted :
         {DeviceInfoController(deviceId("1133-2085-S"), false), DeviceInfoController(QString(), true)}) {
        EXPECT_EQ(unlisted.mDeviceProductName, QStringLiteral("UnknownFamily"));
        EXPECT_EQ(unlisted.mSupportFunction, (QList<int>{100, 0}));
        // Keys the group lacks take the defaults, not another family's values.
        EXPECT_EQ(unlisted.mDeviceTabName, QStringLiteral("Unknown"));
        EXPECT_EQ(unlisted.mCameraCount, 1);
    }
}

TEST(DeviceInfo, ValuesAndConversions)
{
    const DeviceInfoController q(deviceId("291-69-X"), false);
    EXPECT_EQ(q.mSupportFunction, (QList<int>{300, 0, 0}));
    EXPECT_FALSE(q.mNeedShowFw);          // "FALSE"
    EXPECT_TRUE(q.mUnplugDelay);          // any other text
    EXPECT_FALSE(q.mSupportOnceAutoFocus); // "0"
    EXPECT_TRUE(q.mAutoVideoFormat);
    EXPECT_EQ(q.mMaxZoomSize, 0);         // no number
    EXPECT_EQ(q.mCameraCount, 2);
    EXPECT_EQ(q.mDirection, QStringLiteral("Left"));
    EXPECT_EQ(q.mVideoFormat, 0);
    EXPECT_EQ(q.mDeviceIconName, QStringLiteral("product_img_q.png"));
    EXPECT_EQ(q.mDeviceTabName, QStringLiteral("Tab Q"));
    EXPECT_EQ(q.mResolutionRatioSameSide, QStringLiteral("height"));
    // Defaults of keys the group lacks.
    EXPECT_EQ(q.mDeviceGaProductName, QStringLiteral("Unknown"));
    EXPECT_EQ(q.mDeviceName, QStringLiteral("Unknown"));
    EXPECT_TRUE(q.mDisableGainWhenExposureAuto);
    EXPECT_EQ(q.mVirtualDeviceBaseFormat, -1);
    EXPECT_TRUE(q.mShowSourceSetting);
    EXPECT_EQ(q.mEasingCurve, 23); // only updateUiSetting reads it
    EXPECT_TRUE(q.mPath.endsWith(QStringLiteral("/../Resources/deviceInfoINI")));

    // Lists read from a group end in 0, and for vid_0ddd that 0 is the sole element. An id that
    // yields no key leaves the list empty instead.
    EXPECT_EQ(DeviceInfoController(deviceId("291-70-X"), false).mSupportFunction, (QList<int>{500, 200, 100, 0}));
    const DeviceInfoController noFunctions(QStringLiteral("vid_0ddd"), true);
    EXPECT_EQ(noFunctions.mSupportFunction, QList<int>{0});
    EXPECT_EQ(noFunctions.mDeviceIconName, QStringLiteral("product_img_qm61.png"));

    // Needs its own non-const object: construction alone leaves mEasingCurve at 23, and the call
    // then changes it to 11.
    DeviceInfoController ui(QStringLiteral("vid_0ddd"), true);
    ui.updateUiSetting();
    EXPECT_EQ(ui.mEasingCurve, 11);
}

TEST(DeviceInfo, IdWithoutVidPidKeepsTheInitialValuesAndWritesTheDebugDump)
{
    const QString id = deviceId("29169");
    const QString marker = QCoreApplication::applicationDirPath() + QStringLiteral("/../Resources/debug");
    const QString dump =
        QStandardPaths::writableLocation(QStandardPaths::DesktopLocation) + QStringLiteral("/LumiscopeDebug.txt");
    // Files left by an earlier run would break the check that no dump appears without the marker.
    QFile::remove(marker);
    QFile::remove(dump);

    const DeviceInfoController none(id, false);
    EXPECT_TRUE(none.mSupportFunction.isEmpty());
    EXPECT_TRUE(none.mDeviceProductName.isEmpty());
    EXPECT_TRUE(none.mDeviceIconName.isEmpty());
    // 400 here and 9 for mVideoFormat differ from the 0 that ModelQ's group gives for both, which
    // shows that no group was applied.
    EXPECT_EQ(none.mMaxZoomSize, 400);
    EXPECT_EQ(none.mCameraCount, 1);
    EXPECT_EQ(none.mVideoFormat, 9);
    EXPECT_FALSE(QFile::exists(dump)); // no marker, no dump

    QDir().mkpath(QFileInfo(dump).path());
    QFile(marker).open(QIODevice::WriteOnly);
    // The lookup is static and so shared by all instances. It has to be in place before the next
    // constructor call, which writes the dump.
    DeviceInfoController::setVideoDeviceLookup([](const QString&, int& product, QString& name) {
        product = 16;
        name = QStringLiteral("Cam");
        return true;
    });
    DeviceInfoController again(id, false);
    DeviceInfoController::setVideoDeviceLookup(nullptr);
    // Removed before the ASSERT below, which returns from the test on failure and would otherwise
    // leave the marker to affect later constructions.
    QFile::remove(marker);
    QFile file(dump);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // One arg() call replaces both %1 places with the encoded id. The whole file is compared, so
    // exactly one block may be present.
    const QString expected = QStringLiteral("product = 16\nproduct name = Cam\nid = %1\ntemp = %1\n"
                                            "tempPid = 29169\nvidpid = 29169\n==============================\n")
                                 .arg(id);
    EXPECT_EQ(QString::fromUtf8(file.readAll()), expected);
}

TEST(DeviceInfo, SupportListAndConcurrentConstruction)
{
    // Order counts in this comparison, as does the spelling of each group, including its upper
    // case.
    EXPECT_EQ(DeviceInfoController::getDeviceSupportList(),
              (QStringList{"GuiSetting", "Unknown", "VID_0AAA&PID_0001", "pid_0bbb", "vid_0123&pid_0045", "vid_0123",
                           "vid_0ccc", "vid_0ddd", "vid_11170&pid_0001"}));

    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        // t is copied because the loop changes it while the threads run. The counter is taken by
        // reference and must outlive them.
        threads.emplace_back([&, t] {
            for (int i = 0; i < 50; ++i) {
                // Neighbouring threads start on different ids and alternate: at i = 0 thread 0
                // builds ModelQ and thread 1 VendorOnly, so a result leaking between instances
                // would show as a wrong name.
                const bool model = (t + i) % 2 == 0;
                const DeviceInfoController info(deviceId(model ? "291-69-X" : "291-70-X"), false);
                if (info.mDeviceProductName != (model ? QStringLiteral("ModelQ") : QStringLiteral("VendorOnly"))) {
                    ++wrong;
                }
            }
        });
    }
    // Joining comes before the counter is read, and destroying a thread that is still joinable
    // would terminate the program.
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(wrong.load(), 0);
}

} // namespace

// The tests call applicationDirPath(), which needs a QCoreApplication. None is created here, so
// runSettingsTests must have one ready before they run.
int main(int argc, char** argv)
{
    return lumi::test::runSettingsTests(argc, argv);
}
