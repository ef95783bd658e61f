// The capture devices served by kernel drivers, over simulated drivers: the KX80's properties,
// ProcAmp, LED modes and start-up LED file; the KR20's picture and audio controls, input
// selection on its video node and driver versions; and what happens when a driver answers
// short, long or not at all.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <linux/videodev2.h>
#include <map>

#include "CameraControlFixture.h"
#include "KR20MacIoControl.h"
#include "VexaGstKR20DeviceController.h"
#include "VexaGstKX80DeviceController.h"
#include "VexaNorvDriver.h"
#include "VexaSimulatedDrivers.h"

using namespace lumi::test;

namespace {

using Driver = VexaSimulatedKX80Driver;
using LED = VexaGstKX80DeviceController::LED;

// The property writes a driver saw, as "property: bytes".
QStringList writes(const VexaSimulatedDriver& driver)
{
    // Keeps the order of the calls but skips those without data, so reads and scalar calls do not
    // show. A test that must prove the driver saw nothing at all checks calls() instead.
    QStringList lines;
    for (const auto& call : driver.calls()) {
        if (!call.data.isEmpty()) {
            lines.append(QStringLiteral("%1: %2").arg(call.method).arg(QString::fromLatin1(call.data.toHex())));
        }
    }
    return lines;
}

// Gives each test an opened controller on a simulated driver with an empty call log. The driver is
// held by a shared pointer so that tests can plant answers and inspect calls while the controller
// uses it.
class KX80Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        driver = std::make_shared<Driver>();
        // Must come before open(): the controller is given a name, not the driver object, and
        // finds no device unless one is installed.
        driver->install();
        ASSERT_TRUE(controller.open(QStringLiteral("kx80")));
        driver->clearCalls();
    }
    // The installed driver is visible to the whole process; left in place, it would break the test
    // that expects no driver.
    void TearDown() override { driver->uninstall(); }

    // Declared before the controller, so it is destroyed after it and the driver object outlives
    // its user.
    std::shared_ptr<Driver> driver;
    VexaGstKX80DeviceController controller;
};

TEST(KX80Driver, NoDriverMeansNoConnection)
{
    norv_service service;
    // norv_open() reports on standard output and not in the engine log, so the text has to be
    // captured around the call.
    testing::internal::CaptureStdout();
    EXPECT_FALSE(norv_open(&service));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "service not found\n");
    EXPECT_EQ(service.service, 0u);
    EXPECT_EQ(service.connection, 0u);
    VexaGstKX80DeviceController controller;
    EXPECT_FALSE(controller.open(QStringLiteral("kx80")));
    EXPECT_FALSE(controller.isOpened());
    EXPECT_TRUE(engineLogContains(QStringLiteral("Failed to open the KX80 device.")));
    bool flag = false;
    // A failed open leaves the controller usable: its calls return false.
    EXPECT_FALSE(controller.getHdcpMode(flag));
}

TEST_F(KX80Test, LedModesTravelAsDriverNumbersWithColourAndSpeed)
{
    ASSERT_TRUE(controller.setLed(static_cast<LED>(19)));
    // Colour and speed go first, to property 30, then the mode to property 26 as two equal
    // little-endian words. Mode 19 is the driver's 245, or 0xf5. The default colour is 127 (0x7f)
    // three times, and the last byte is the speed counted the other way.
    EXPECT_EQ(writes(*driver), QStringList({QStringLiteral("30: 7f7f7f05"), QStringLiteral("26: f5000000f5000000")}));

    driver->clearCalls();
    ASSERT_TRUE(controller.setLed(static_cast<LED>(4)));
    // Mode 4 is the driver's 3 and takes no colour or speed, so property 30 is not written.
    EXPECT_EQ(writes(*driver), QStringList({QStringLiteral("26: 0300000003000000")}));

    // Out of range: nothing reaches the driver.
    driver->clearCalls();
    // Each call breaks one limit: a red of 300 does not fit a byte, a speed of 10 is too high, and
    // 23 is no mode. The check comes before the first write, so a refused call cannot leave a new
    // colour with the old mode.
    EXPECT_FALSE(controller.setLed(static_cast<LED>(18), 300, 0, 0, 4));
    EXPECT_FALSE(controller.setLed(static_cast<LED>(20), 0, 0, 0, 10));
    EXPECT_FALSE(controller.setLed(static_cast<LED>(23)));
    EXPECT_TRUE(driver->calls().isEmpty());

    // A customised mode read back with its colour and speed.
    driver->setProperty(25, Driver::le32({0, 242}));
    // Reads use property 29 where writes use 30. 0a, 14 and 1e are 10, 20 and 30; the driver's
    // speed 2 becomes 7, just as 5 and 4 pair up elsewhere: each pair adds up to 9.
    driver->setProperty(29, QByteArray::fromHex("0a141e02"));
    LED led{};
    int red = 0, green = 0, blue = 0, speed = 0;
    ASSERT_TRUE(controller.getLed(led, red, green, blue, speed));
    EXPECT_EQ(std::vector<int>({led, red, green, blue, speed}), std::vector<int>({21, 10, 20, 30, 7}));
    // A speed-only mode reports no colour.
    driver->setProperty(25, Driver::le32({0, 245}));
    // Property 29 still holds the colour 10, 20, 30, so the -1 values show that the controller
    // drops it for this mode while still taking the speed.
    ASSERT_TRUE(controller.getLed(led, red, green, blue, speed));
    EXPECT_EQ(std::vector<int>({led, red, green, blue, speed}), std::vector<int>({19, -1, -1, -1, 7}));
    // A driver number without a mode.
    driver->setProperty(25, Driver::le32({0, 7}));
    EXPECT_FALSE(controller.getLed(led));
}

TEST_F(KX80Test, PropertiesDecode)
{
    // One 512-byte answer carries two texts: the driver version at offset 0 and the firmware
    // version at offset 256. The zero fill ends each of them.
    QByteArray versions(512, '\0');
    versions.replace(0, 8, "drv 3.10");
    versions.replace(256, 8, "10050214");
    driver->setProperty(21, versions);
    QString text;
    ASSERT_TRUE(controller.getFirmwareVersion(text));
    // The eight digits are cut into four, two and two: 10050214 becomes 1005.02.14.
    EXPECT_EQ(text, QStringLiteral("1005.02.14"));
    ASSERT_TRUE(controller.getDriverVersion(text));
    EXPECT_EQ(text, QStringLiteral("drv 3.10"));

    // Colour range: the driver numbers 0 and 1 the other way round.
    driver->setProperty(34, Driver::le32({0}));
    VexaGstVexaDeviceController::COLOR_RANGE_FORMULA range{};
    ASSERT_TRUE(controller.getColorRange(range));
    // The driver's 0 is range 1 here, and writing range 1 below sends 0 again, so both directions
    // must swap alike.
    EXPECT_EQ(static_cast<int>(range), 1);
    driver->clearCalls();
    ASSERT_TRUE(controller.setColorRange(static_cast<VexaGstVexaDeviceController::COLOR_RANGE_FORMULA>(1)));
    EXPECT_FALSE(controller.setColorRange(static_cast<VexaGstVexaDeviceController::COLOR_RANGE_FORMULA>(3)));
    // A single line: the refused range 3 wrote nothing. Reads go to property 34 and writes to 35.
    EXPECT_EQ(writes(*driver), QStringList({QStringLiteral("35: 00000000")}));
    driver->setProperty(34, Driver::le32({7}));
    EXPECT_FALSE(controller.getColorRange(range));

    bool flag = false;
    ASSERT_TRUE(controller.setHdcpMode(true));
    ASSERT_TRUE(controller.getHdcpMode(flag));
    EXPECT_TRUE(flag);
    ASSERT_TRUE(controller.setHdrToSdrHwConvertionMode(true));
    ASSERT_TRUE(controller.getHdrToSdrHwConvertionMode(flag));
    EXPECT_TRUE(flag);

    // An interlaced input: height and rate doubled.
    driver->setProperty(19, Driver::le32({2, 30, 1920, 540, 1}) + QByteArray(12, '\0'));
    // Audio: the second word is the channel count, the third the sample rate.
    driver->setProperty(22, Driver::le32({0, 2, 48000}));
    driver->setProperty(20, Driver::le32({1}));
    driver->setProperty(44, Driver::le32({3}));
    driver->setProperty(38, Driver::le32({12}));
    VexaGstKX80States states;
    // The words planted in property 19 are the lock state (2 is locked), rate, width, height and
    // interlaced flag. With the flag set, 540 lines at 30 become 1080 at 60.
    ASSERT_TRUE(controller.getDeviceStates(states));
    EXPECT_TRUE(states.isLocked());
    EXPECT_FALSE(states.isProgressive());
    EXPECT_EQ(std::vector<int>({states.getWidth(), states.getHeight(), states.getFramerate(), states.getChannels(),
                                states.getSampleRate(), states.getDynamicRange(), states.getColorDepth()}),
              std::vector<int>({1920, 1080, 60, 2, 48000, 1, 2}));
    EXPECT_TRUE(states.isHdcp());
    // No signal: everything cleared, progressive.
    driver->setProperty(19, Driver::le32({1, 30, 1920, 540, 1}) + QByteArray(12, '\0'));
    // Only the first word changed, from 2 to 1, and the same states object is used again. The
    // size, rate and dynamic range are still there to be read, so the zeros prove that they are
    // cleared and not just left unset.
    ASSERT_TRUE(controller.getDeviceStates(states));
    EXPECT_FALSE(states.isLocked());
    EXPECT_TRUE(states.isProgressive());
    EXPECT_EQ(states.getHeight(), 0);
    EXPECT_EQ(states.getDynamicRange(), 0);

    // ProcAmp through the driver's scalar calls.
    driver->setProcAmp(0, 50, 0, 100, 50);
    int values[4] = {};
    ASSERT_TRUE(controller.getBrightnessSetting(values[0], values[1], values[2], values[3]));
    // The order is minimum, maximum, default, step. The step of 1 is not among the planted
    // figures.
    EXPECT_EQ(std::vector<int>(values, values + 4), std::vector<int>({0, 100, 50, 1}));
    ASSERT_TRUE(controller.setBrightness(70));
    // ProcAmp number 0 is the brightness; the new value is looked up in the driver itself, not
    // read back through the controller.
    EXPECT_EQ(driver->procAmpValue(0), 70u);
    // Gamma has no counterpart on this device, so its range is refused.
    EXPECT_FALSE(controller.getGammaSetting(values[0], values[1], values[2], values[3]));
}

TEST_F(KX80Test, ShortLongAndMissingAnswersFail)
{
    driver->setProperty(23, Driver::le32({1}));
    bool flag = false;
    // Two bytes where the flag takes four, then eight. Both begin with 01, so a reader that
    // ignored the length would report true.
    driver->setRawAnswer(23, QByteArray::fromHex("0100"));
    EXPECT_FALSE(controller.getHdcpMode(flag));
    driver->setRawAnswer(23, QByteArray::fromHex("0100000000000000"));
    EXPECT_FALSE(controller.getHdcpMode(flag));
    EXPECT_FALSE(flag);
    // A raw answer of exactly four bytes is accepted, so it was the length that failed the two
    // before.
    driver->setRawAnswer(23, Driver::le32({1}));
    ASSERT_TRUE(controller.getHdcpMode(flag));
    EXPECT_TRUE(flag);

    // A driver that stops answering mid-way fails each call, and works again when it answers.
    driver->setResponding(false);
    // The successful read above left the flag true; it is reset so that the check below can show
    // that a failed call does not touch it.
    flag = false;
    EXPECT_FALSE(controller.getHdcpMode(flag));
    EXPECT_FALSE(controller.setLed(static_cast<LED>(4)));
    EXPECT_FALSE(flag);
    driver->setResponding(true);
    // The same controller, not reopened: a failed call does not drop the connection.
    ASSERT_TRUE(controller.getHdcpMode(flag));
    EXPECT_TRUE(flag);

    // The plain calls' own limits.
    norv_service service;
    ASSERT_TRUE(norv_open(&service));
    driver->clearCalls();
    // The buffer really holds 1025 bytes, so the refusal concerns the length asked for and comes
    // before any call to the driver.
    unsigned char uid[1025] = {};
    EXPECT_FALSE(property_get_uid(service, uid, 1025));
    EXPECT_TRUE(driver->calls().isEmpty());
    unsigned char any[4] = {1, 2, 3, 4};
    // The call for property 50 does reach the driver, but without any of the four bytes. The
    // writes() helper would hide it, hence the look at calls().
    property_set(service, 50, any);
    ASSERT_EQ(driver->calls().size(), 1);
    EXPECT_TRUE(driver->calls()[0].data.isEmpty());
    driver->clearCalls();
    // A service that was never opened has no connection. The empty call log is what shows that the
    // format was not sent.
    norv_service closed;
    video_set_format(closed, 1, 2, 3, 4, 30.0f);
    EXPECT_TRUE(driver->calls().isEmpty());
    norv_close(&service);
    EXPECT_EQ(service.connection, 0u);
}

TEST_F(KX80Test, StartUpLedFileRoundTrip)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    // The path of the LED file follows this variable, so it points to a temporary directory for
    // the test and the user's own settings stay untouched.
    const QByteArray previous = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", home.path().toUtf8());
    const QString path = VexaGstKX80DeviceController::startUpLedPath();
    EXPECT_TRUE(path.startsWith(home.path()));

    LED led{};
    int red = 0, green = 0, blue = 0, speed = 0;
    // No file exists yet, so these are the built-in defaults: mode 12, grey at 127, speed 4.
    ASSERT_TRUE(controller.getStartUpLed(led, red, green, blue, speed));
    EXPECT_EQ(std::vector<int>({led, red, green, blue, speed}), std::vector<int>({12, 127, 127, 127, 4}));

    ASSERT_TRUE(controller.setStartUpLed(static_cast<LED>(20), 0, 0, 0, 4));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The file keeps the driver's numbers, not the controller's: mode 20 is stored as 246 and
    // speed 4 as 5, after red, green and blue. Reading converts them back.
    EXPECT_EQ(file.readAll(), QByteArray("246,0,0,0,5"));
    file.close();
    ASSERT_TRUE(controller.getStartUpLed(led, red, green, blue, speed));
    EXPECT_EQ(std::vector<int>({led, speed}), std::vector<int>({20, 4}));
    // The start-up setting lives in the file alone; neither saving nor loading it talks to the
    // driver.
    EXPECT_TRUE(driver->calls().isEmpty());
    EXPECT_FALSE(controller.setStartUpLed(static_cast<LED>(18), 256, 0, 0, 4));

    // Cuts the file to three of its five fields, as an incomplete write might leave it.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("246,0,0");
    file.close();
    EXPECT_FALSE(controller.getStartUpLed(led, red, green, blue, speed));
    // A file that cannot be parsed is deleted as well as refused, so it does not fail every later
    // read; a missing file yields the defaults.
    EXPECT_FALSE(QFile::exists(path));
    qputenv("XDG_CONFIG_HOME", previous);
    // qgetenv() gives an empty array both for an unset and for an empty variable, so an empty one
    // is removed instead of being left set to nothing.
    if (previous.isEmpty()) {
        qunsetenv("XDG_CONFIG_HOME");
    }
}

// --- KR20 -------------------------------------------------------------------------------------------

// The KR20's video node and another: V4L2 answered from a table.
struct FakeNodes {
    // The selected input, an index into the names below. VIDIOC_S_INPUT changes it and
    // VIDIOC_G_INPUT reports it.
    int current = 0;
    QList<int> setInputs;
    // The position is the V4L2 index, so S-Video is 1. Tuner is there as an input that the
    // controller does not know.
    QStringList inputs = {QStringLiteral("Composite"), QStringLiteral("S-Video"), QStringLiteral("Tuner")};

    void install()
    {
        // The four functions list the nodes, open one, answer its ioctls and close it. The third
        // captures this, so the object must stay where it is while the backend is installed.
        VexaInputSourceSelector::setBackend(
            [] { return QStringList({QStringLiteral("/dev/video7"), QStringLiteral("/dev/video8")}); },
            [](const QString& node) { return node.endsWith(QLatin1Char('7')) ? 70 : 80; },
            [this](int fd, unsigned long request, void* argument) -> int {
                switch (request) {
                case VIDIOC_QUERYCAP: {
                    auto* cap = static_cast<v4l2_capability*>(argument);
                    // The webcam, descriptor 70, is listed first, so taking the first node would
                    // be wrong: the card has to be recognised by its name.
                    qstrncpy(reinterpret_cast<char*>(cap->card), fd == 80 ? "TessalineKR20 Capture" : "Webcam",
                             sizeof(cap->card));
                    return 0;
                }
                case VIDIOC_ENUMINPUT: {
                    auto* input = static_cast<v4l2_input*>(argument);
                    // Failing past the last index is how V4L2 ends an enumeration. The webcam
                    // fails at once, as if it had no inputs.
                    if (fd != 80 || input->index >= static_cast<__u32>(inputs.size())) {
                        return -1;
                    }
                    qstrncpy(reinterpret_cast<char*>(input->name), inputs[int(input->index)].toLatin1().constData(),
                             sizeof(input->name));
                    return 0;
                }
                case VIDIOC_G_INPUT: *static_cast<int*>(argument) = current; return 0;
                case VIDIOC_S_INPUT:
                    // Logged as well as applied, so a test can tell a refused selection from one
                    // that set the same input again.
                    setInputs.append(*static_cast<int*>(argument));
                    current = *static_cast<int*>(argument);
                    return 0;
                default: return -1;
                }
            },
            [](int) {});
    }
    // Removes the functions that still point at this object before it goes.
    ~FakeNodes() { VexaInputSourceSelector::setBackend({}, {}, {}, {}); }
};

TEST(KR20Card, WithoutItsDriverEveryCallFailsByName)
{
    VexaGstKR20DeviceController controller;
    // An unlikely starting value: still 7 after the failed reads, it shows that they did not write
    // to it.
    int value = 7;
    EXPECT_FALSE(controller.getBrightness(value));
    EXPECT_TRUE(engineLogContains(QStringLiteral("the device doesn't open successfully")));
    // One failed open leaves three log lines, from the missing service up to the failed start, and
    // each is checked.
    EXPECT_FALSE(controller.open(QString()));
    EXPECT_TRUE(engineLogContains(QStringLiteral("Unable to access IOService.")));
    EXPECT_TRUE(engineLogContains(QStringLiteral("Failed to open service")));
    EXPECT_TRUE(engineLogContains(QStringLiteral("failed to initialize")));
    // After a failed open the error differs from that of a controller never opened: now it is the
    // control handle that is missing.
    EXPECT_FALSE(controller.getBrightness(value));
    EXPECT_EQ(value, 7);
    EXPECT_TRUE(engineLogContains(QStringLiteral("the io control handle has not been initialized.")));
    EXPECT_TRUE(engineLogContains(QStringLiteral("failed to get brightness")));
    int range[3] = {};
    // The volume range needs no driver: -127 to 0 in steps of 1.
    ASSERT_TRUE(controller.getVolumeSetting(range[0], range[1], range[2]));
    EXPECT_EQ(std::vector<int>(range, range + 3), std::vector<int>({-127, 0, 1}));
    QString text;
    EXPECT_FALSE(controller.getFirmwareVersion(text));
    // Matched letter for letter as it is logged, spelling included.
    EXPECT_TRUE(engineLogContains(QStringLiteral("not impletment")));
    EXPECT_FALSE(controller.getExposureSetting(range[0], range[1], range[2], value));
}

TEST(KR20Card, ControlsInputAndVersionsOverItsDriver)
{
    auto driver = std::make_shared<VexaSimulatedKR20Driver>();
    driver->install();
    VexaGstKR20DeviceController controller;
    ASSERT_TRUE(controller.open(QString()));
    // Opening twice must leave one client on the driver, not two.
    ASSERT_TRUE(controller.open(QString()));
    EXPECT_EQ(driver->openClients(), 1);
    driver->clearCalls();

    // The volume travels negated as a sign-extended byte; reads come back negated.
    ASSERT_TRUE(controller.setVolume(-127));
    ASSERT_TRUE(controller.setVolume(0));
    ASSERT_TRUE(controller.setSharpness(60));
    ASSERT_TRUE(controller.setMute(true));
    EXPECT_FALSE(controller.setVolume(-128));
    EXPECT_FALSE(controller.setVolume(1));
    const auto calls = driver->calls();
    // Six sets were tried and four arrived: volumes -128 and 1 lie outside -127 to 0 and were
    // stopped before the driver.
    ASSERT_EQ(calls.size(), 4);
    // Pairs of method and first scalar: volume is 6, sharpness 4 and mute 5. Volume -127 is sent
    // as 127, and 0 stays 0.
    EXPECT_EQ(std::vector<uint64_t>({calls[0].method, calls[0].scalars.value(0), calls[1].method,
                                     calls[1].scalars.value(0), calls[2].method, calls[2].scalars.value(0),
                                     calls[3].method, calls[3].scalars.value(0)}),
              std::vector<uint64_t>({6, 127, 6, 0, 4, 60, 5, 1}));
    driver->setValue(13, 20);
    driver->setValue(12, 2);
    driver->setValue(14, 3);
    int value = 0;
    bool flag = false;
    ASSERT_TRUE(controller.getVolume(value));
    EXPECT_EQ(value, -20);
    // 60 was not planted with setValue(); it is what setSharpness() sent above, so the read sees
    // the write.
    ASSERT_TRUE(controller.getSharpness(value));
    EXPECT_EQ(value, 60);
    ASSERT_TRUE(controller.getMute(flag));
    EXPECT_TRUE(flag);
    ASSERT_TRUE(controller.getMacrovision(flag));
    EXPECT_TRUE(flag);
    int range[4] = {};
    ASSERT_TRUE(controller.getSharpnessSetting(range[0], range[1], range[2], range[3]));
    EXPECT_EQ(std::vector<int>(range, range + 4), std::vector<int>({0, 100, 50, 1}));

    // A driver that stops answering fails the call by name, and works again after.
    driver->setResponding(false);
    // The failure is logged twice, once by the control's name and once by the number of the value,
    // 13 for the volume.
    EXPECT_FALSE(controller.getVolume(value));
    EXPECT_TRUE(engineLogContains(QStringLiteral("failed to get volume")));
    EXPECT_TRUE(engineLogContains(QStringLiteral("failed to get device value. [13]")));
    driver->setResponding(true);
    ASSERT_TRUE(controller.getVolume(value));
    EXPECT_EQ(value, -20);

    // The input on the card's video node.
    FakeNodes nodes;
    // Installed after open(), which works because the controller looks for the video node when an
    // input is asked for.
    nodes.install();
    ASSERT_TRUE(controller.setInputSource(VexaGstDevice::INPUT_SOURCE_SVIDEO));
    EXPECT_EQ(nodes.setInputs, QList<int>({1}));
    VexaGstDevice::INPUT_SOURCE input = VexaGstDevice::INPUT_SOURCE_COMPOSITE;
    ASSERT_TRUE(controller.getInputSource(input));
    EXPECT_EQ(input, VexaGstDevice::INPUT_SOURCE_SVIDEO);
    // 2 is a valid index on the node (Tuner) but no known source, so it is refused by its meaning
    // and nothing is set.
    EXPECT_FALSE(controller.setInputSource(static_cast<VexaGstDevice::INPUT_SOURCE>(2)));
    EXPECT_TRUE(engineLogContains(QStringLiteral("Unknown input source 2")));
    EXPECT_EQ(nodes.setInputs, QList<int>({1}));
    // An input of another name leaves the answer as it was.
    nodes.current = 2;
    // The variable still held S-Video. The call succeeds although it recognises nothing, so a
    // caller cannot take true to mean that the answer was filled in.
    input = VexaGstDevice::INPUT_SOURCE_COMPOSITE;
    ASSERT_TRUE(controller.getInputSource(input));
    EXPECT_EQ(input, VexaGstDevice::INPUT_SOURCE_COMPOSITE);

    // Driver versions from the loaded modules.
    QTemporaryDir modules;
    // A module's version is read from a file named version in a directory named after the module,
    // under the root set below.
    ASSERT_TRUE(QDir(modules.path()).mkpath(QStringLiteral("NorvHalcyon")));
    QFile version(modules.path() + QStringLiteral("/NorvHalcyon/version"));
    ASSERT_TRUE(version.open(QIODevice::WriteOnly));
    version.write("2.3.1\n");
    // Closed before it is read, so that the buffered text is on disk. The line break at its end is
    // not part of the version returned.
    version.close();
    VexaMacKextManager::setModuleRoot(modules.path());
    QString text = QStringLiteral("none");
    ASSERT_TRUE(controller.getNorvHalcyonVersion(text));
    EXPECT_EQ(text, QStringLiteral("2.3.1"));
    text = QStringLiteral("none");
    // This module has no directory, yet the call succeeds and leaves the text alone; only the
    // starting value "none" tells the two cases apart.
    ASSERT_TRUE(controller.getNorvDTVFamilyVersion(text));
    EXPECT_EQ(text, QStringLiteral("none"));
    // The root is shared by the whole process and must not go on pointing at a directory that is
    // deleted when this test ends.
    VexaMacKextManager::setModuleRoot(QString());
    driver->uninstall();
}

} // namespace
