// The USB transfer-mode update: the algorithm against a scripted manager, and the whole
// road (handle, manager, back end, UVC and HID) against the fake camera.
#include "LensctlTestSupport.h"

#include <lensctl/LensctlControl.h>
#include <lensctl/MacLensctl.h>

#include <chrono>

using namespace lensctl;
using namespace lensctl::testing;

namespace {

// A manager that answers from a script and records the calls the update makes.
class ScriptedLensCtl : public LensCtl {
public:
    QList<DeviceInfo> devices;
    // setDevice compares its total call count with this value, so the failures are spent across
    // all the cameras and do not start again for the next one. With 301, calls 1 to 301 fail
    // whatever camera they name and call 302 succeeds.
    int openFailures = 0;          // setDevice fails this many times per camera
    int readResult = 0;            // result of the first read
    unsigned char readValue = 0;   // byte of the first read
    int writeResult = 0;
    int hidResult = -1;
    std::vector<unsigned char> reReads;  // bytes of the re-reads, the last one repeats

    int setDeviceCalls = 0;
    int reads = 0;
    int writes = 0;
    std::vector<std::vector<unsigned char>> hidCommands;

    bool setDevice(QString) override { return ++setDeviceCalls > openFailures; }
    // Stands in for the camera's setting. The expectations pin every read to selector 2 of unit 6
    // with a single byte, so an update that asks elsewhere fails the test even if its result is
    // right.
    int getExProperty(uint16_t selector, unsigned char* buffer, uint32_t length, int unit) override
    {
        EXPECT_EQ(selector, 2);
        EXPECT_EQ(length, 1u);
        EXPECT_EQ(unit, 6);
        // The first read has its own script because it decides whether the camera needs the update
        // at all; later reads check whether a write took effect. The byte is filled in even when
        // readResult reports a failure.
        if (reads++ == 0) {
            *buffer = readValue;
            return readResult;
        }
        // reads has already been incremented, so the second read has reads == 2 and takes index 0.
        // With {0, 2, 1} the re-reads give 0, 2, 1 and then 1 again. For an empty list size() - 1
        // wraps to the largest size_t, which is harmless because the next line then answers 0xFF
        // without indexing.
        const size_t i = std::min<size_t>(size_t(reads - 2), reReads.size() - 1);
        *buffer = reReads.empty() ? 0xFF : reReads[i];
        return 0;
    }
    // The call is counted before the scripted result is returned, so writes holds attempts and not
    // successes.
    int setExProperty(uint16_t, unsigned char* buffer, uint32_t, int) override
    {
        EXPECT_EQ(*buffer, 1);
        ++writes;
        return writeResult;
    }
    int setExHidProperty(unsigned char* bytes, uint32_t length) override
    {
        // Copies the bytes, since the buffer belongs to the caller and may be gone when the test
        // looks. Refused commands are recorded too.
        hidCommands.emplace_back(bytes, bytes + length);
        return hidResult;
    }
    QList<DeviceInfo> getDeviceList() override { return devices; }

    // From here on the overrides only complete the interface, with failure codes or empty values.
    // No test in this file scripts or counts these calls.
    int getProperty(int, int&) override { return -1; }
    int setProperty(int, int, bool) override { return -1; }
    int getUACHidProperty(uint16_t, unsigned char*, uint32_t) override { return -1; }
    int setUACHidProperty(uint16_t, unsigned char*, uint32_t) override { return -1; }
    int setExHidReport(unsigned char*, uint32_t, int) override { return -1; }
    int getExHidReport(unsigned char*, uint32_t) override { return -1; }
    int getPropertyRange(int, int&, int&, int&) override { return -1; }
    int startVideoStream(uint32_t) override { return -1; }
    int stopVideoStream() override { return -1; }
    int setVideoCallback(LensCtlVideoCallback) override { return -1; }
    unsigned char* GetPixelBuffer() override { return nullptr; }
    bool findDevice() override { return false; }
    void setProtocolMode(int) override {}
    void setKeyboardConnected(bool) override {}
    QString getDeviceSN() override { return {}; }
    DeviceInfo getDeviceInfo() override { return {}; }
    void resetCamResolution() override {}
    int startAudioRecording(int, QString) override { return -1; }
    int startAudioPlaying(QString) override { return -1; }
    int getSpeakerVol() override { return 0; }
    int getMicVol() override { return 0; }
    void deviceAdd() override {}
    void deviceRemove() override {}
    void deviceChange() override {}
    void keyPressed(int, bool) override {}
    void updateVolume(int) override {}
};

QString qm65Id(uint32_t location)
{
    return cameraUniqueId(location, kMaker, kQm65);
}

// Adds nothing to LensctlTest; it only gives the scripted tests a suite name of their own.
class TransferModeAlgorithm : public LensctlTest {};

TEST_F(TransferModeAlgorithm, NoQualifyingCameraMeansNoRequest)
{
    // The three lists are no camera at all, the right vendor with another product id, and the
    // right product id under another vendor. Both ids must match, and a camera that does not match
    // must not even be opened.
    for (const QList<DeviceInfo>& list :
         {QList<DeviceInfo>{}, QList<DeviceInfo>{{int(kMaker), "RV11", cameraUniqueId(0x01100000, kMaker, 0x0b11)}},
          QList<DeviceInfo>{{0x046d, "x", cameraUniqueId(0x01100000, 0x046d, kQm65)}}}) {
        auto* control = new ScriptedLensCtl;
        control->devices = list;
        Lensctl handle(control);
        EXPECT_FALSE(handle.updateLensctlTransferMode());
        EXPECT_EQ(control->setDeviceCalls, 0);
        EXPECT_EQ(control->reads, 0);
    }
}

// One row of the table below: the first fields script the manager, and those from `expected` on
// are what the update must return and do. Rows are filled by position, so a new field must be
// added to every row at the same place.
struct Scenario {
    const char* name;
    int openFailures;
    int readResult;
    unsigned char readValue;
    int writeResult;
    int hidResult;
    std::vector<unsigned char> reReads;
    // The result tells that a write was attempted, not that the mode came on: the rows with a
    // failing write or a camera that never switches expect true as well.
    bool expected;
    int writes;
    int hidCommands;
    std::vector<int> waits;
};

TEST_F(TransferModeAlgorithm, Scenarios)
{
    // The waits of a pass that runs to its end. A pass whose write fails leaves only the 100, and
    // one whose HID command is accepted leaves 100 and 500 because the re-read is skipped.
    const std::vector<int> pass = {100, 500, 500};
    std::vector<int> fivePasses;
    for (int i = 0; i < 5; ++i)
        fivePasses.insert(fivePasses.end(), pass.begin(), pass.end());
    // Only the byte 1 counts as on. In the row with re-reads {0, 2, 1} the 2 does not end the
    // loop, so it takes three passes: three writes, three HID commands and nine waits.
    const Scenario scenarios[] = {
        {"already on", 0, 0, 1, 0, 0, {}, false, 0, 0, {}},
        {"read fails", 0, -1, 0, 0, 0, {}, false, 0, 0, {}},
        {"write fails: one attempt", 0, 0, 0, -1, 0, {}, true, 1, 0, {100}},
        {"HID command accepted", 0, 0, 0, 0, 0, {}, true, 1, 1, {100, 500}},
        {"HID refused, re-read on at the third pass", 0, 0, 0, 0, -1, {0, 2, 1}, true, 3, 3,
         {100, 500, 500, 100, 500, 500, 100, 500, 500}},
        {"HID refused, never on: five passes", 0, 0, 0, 0, -1, {0}, true, 5, 5, fivePasses},
        {"HID refused, re-read gives 0xFF: five passes", 0, 0, 0, 0, -1, {}, true, 5, 5, fivePasses},
        {"opens at the third call", 2, 0, 0, -1, 0, {}, true, 1, 0, {10, 10, 100}},
    };
    for (const Scenario& s : scenarios) {
        SCOPED_TRACE(s.name);
        auto* control = new ScriptedLensCtl;
        control->devices = {{int(kMaker), "QM65", qm65Id(0x01100000)}};
        control->openFailures = s.openFailures;
        control->readResult = s.readResult;
        control->readValue = s.readValue;
        control->writeResult = s.writeResult;
        control->hidResult = s.hidResult;
        control->reReads = s.reReads;
        Lensctl handle(control);
        // Drops the waits recorded so far, so that the comparison further down sees only those of
        // the update.
        takeWaits();
        EXPECT_EQ(handle.updateLensctlTransferMode(), s.expected);
        EXPECT_EQ(control->writes, s.writes);
        EXPECT_EQ(int(control->hidCommands.size()), s.hidCommands);
        EXPECT_EQ(takeWaits(), s.waits);
        // Vector equality checks the length as well: a command is exactly 12 bytes, 0x08 0x07
        // followed by ten zeros.
        for (const auto& command : control->hidCommands) {
            std::vector<unsigned char> expected(12, 0);
            expected[0] = 0x08;
            expected[1] = 0x07;
            EXPECT_EQ(command, expected);
        }
    }
}

TEST_F(TransferModeAlgorithm, UnopenableCameraIsGivenUpAfter301CallsAndTheNextOneIsProcessed)
{
    auto* control = new ScriptedLensCtl;
    // The first camera never opens; the second (upper-case hex) opens once the first has
    // used up its 301 calls.
    control->devices = {{int(kMaker), "QM65", qm65Id(0x01100000)}, {int(kMaker), "QM65", qm65Id(0x01200000).toUpper()}};
    control->openFailures = 301;
    // The second camera reports the mode as already on, so it costs one read and no write, and the
    // update returns false.
    control->readValue = 1;
    Lensctl handle(control);
    takeWaits();
    EXPECT_FALSE(handle.updateLensctlTransferMode());
    EXPECT_EQ(control->setDeviceCalls, 302);
    EXPECT_EQ(control->reads, 1);
    // 301 failed calls leave only 300 waits: there is a wait between two tries but none after the
    // last one.
    EXPECT_EQ(takeWaits(), std::vector<int>(300, 10));
}

TEST_F(TransferModeAlgorithm, NullHandle)
{
    // Both free functions must accept a null handle. The second returns nothing, so coming back
    // from the call is its whole check.
    EXPECT_FALSE(updateLensctlTransferMode(nullptr));
    disposeLensctlControl(nullptr);
}

// --- the whole road against the fake camera ------------------------------------------------

class TransferModeRoad : public LensctlTest {
protected:
    void SetUp() override
    {
        LensctlTest::SetUp();
        camera = makerCamera(QStringLiteral("Showcaster ZR 44"), 0x01100000);
        // Request 0x81 reads the setting and 0x01 writes it. The camera starts with the mode off,
        // which the tests below change where they need to.
        camera.uvc->setAnswer(0x81, 6, 2, {0});
        hid = std::make_shared<fake::FakeHidDevice>();
        system->addCamera(camera);
        system->addHid(QStringLiteral("Showcaster ZR 44 HID"), camera.locationId, kMaker, kQm65, hid);
    }

    // Flattens the recorded requests into tuples, which compare with == and keep their order. A
    // request without an answer shows 0xEE, a byte that no test here expects, so it cannot pass
    // for a real 0 or 1.
    std::vector<std::tuple<int, int, int, std::vector<uint8_t>>> uvcRequests() const
    {
        std::vector<std::tuple<int, int, int, std::vector<uint8_t>>> list;
        for (const fake::UvcRequestRecord& r : camera.uvc->requests())
            list.emplace_back(r.request, r.unit, r.selector, r.answered ? r.bytes : std::vector<uint8_t>{0xEE});
        return list;
    }

    // The tests change answers through camera.uvc after the camera was added to the system, so the
    // fixture and the system must share one UVC object.
    fake::FakeSystemServices::Camera camera;
    std::shared_ptr<fake::FakeHidDevice> hid;
};

const std::vector<uint8_t> kCommand = {0x08, 0x07, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};

TEST_F(TransferModeRoad, SwitchesTheModeOnWithTheExtensionUnitThenTheHidCommand)
{
    // Replies only to the mode command; anything else written to the interface gets silence.
    hid->setResponder([](const std::vector<uint8_t>& written) -> std::optional<std::vector<uint8_t>> {
        if (written.size() >= 2 && written[0] == 0x08 && written[1] == 0x07)
            return hidReply(9, 0);
        return std::nullopt;
    });
    Lensctl* handle = createLensctlControl();
    ASSERT_NE(handle, nullptr);
    takeWaits();
    EXPECT_TRUE(updateLensctlTransferMode(handle));
    using R = std::tuple<int, int, int, std::vector<uint8_t>>;
    // One read and one write, with no second read: once the HID command has gone out the loop ends
    // without checking the setting again.
    EXPECT_EQ(uvcRequests(), (std::vector<R>{{0x81, 6, 2, {0}}, {0x01, 6, 2, {1}}}));
    EXPECT_EQ(hid->writes(), std::vector<std::vector<uint8_t>>{kCommand});
    EXPECT_EQ(takeWaits(), (std::vector<int>{100, 500}));
    disposeLensctlControl(handle);
}

TEST_F(TransferModeRoad, CameraAlreadyOnIsLeftAlone)
{
    camera.uvc->setAnswer(0x81, 6, 2, {1});
    Lensctl* handle = createLensctlControl();
    EXPECT_FALSE(updateLensctlTransferMode(handle));
    // The only request is the read that found the mode on.
    ASSERT_EQ(camera.uvc->requests().size(), 1u);
    EXPECT_TRUE(hid->writes().empty());
    disposeLensctlControl(handle);
}

TEST_F(TransferModeRoad, CommandSentToASilentOrComplainingHidInterfaceEndsTheLoop)
{
    // The HID interface takes the command; whether it then says nothing (one 80 ms reply
    // wait), answers with another report or with a status out of range, the reply is only
    // logged: one pass, no re-read.
    const std::optional<std::vector<uint8_t>> replies[] = {std::nullopt, hidReply(4, 0), hidReply(9, 12)};
    for (const auto& reply : replies) {
        hid->setResponder([reply](const std::vector<uint8_t>&) { return reply; });
        // Puts the mode back to off and empties the request log, so that one round cannot show
        // through in the next. The HID writes are not cleared, which is why three commands are
        // expected after the loop.
        camera.uvc->setAnswer(0x81, 6, 2, {0});
        camera.uvc->clearRequests();
        Lensctl* handle = createLensctlControl();
        takeWaits();
        EXPECT_TRUE(updateLensctlTransferMode(handle));
        using R = std::tuple<int, int, int, std::vector<uint8_t>>;
        EXPECT_EQ(uvcRequests(), (std::vector<R>{{0x81, 6, 2, {0}}, {0x01, 6, 2, {1}}}));
        EXPECT_EQ(takeWaits(), (std::vector<int>{100, 500}));
        disposeLensctlControl(handle);
    }
    EXPECT_EQ(hid->writes(), std::vector<std::vector<uint8_t>>(3, kCommand));
}

TEST_F(TransferModeRoad, HidInterfaceRefusingEveryCommandIsGivenUpAfterFivePasses)
{
    // Nothing can be written to the HID interface and the camera never keeps the setting.
    hid->setWritable(false);
    // Sets the answer back to 0 whenever a read is seen, so a written 1 never shows in a re-read
    // and the loop has to run out of passes.
    camera.uvc->setObserver([this](const fake::UvcRequestRecord& r) {
        if (r.request == 0x81)
            camera.uvc->setAnswer(0x81, 6, 2, {0});
    });
    Lensctl* handle = createLensctlControl();
    takeWaits();
    EXPECT_TRUE(updateLensctlTransferMode(handle));
    using R = std::tuple<int, int, int, std::vector<uint8_t>>;
    std::vector<R> expected = {{0x81, 6, 2, {0}}};
    std::vector<int> waits;
    // One opening read, then a write and a re-read for each pass: 11 requests and 15 waits in all.
    for (int pass = 0; pass < 5; ++pass) {
        expected.push_back({0x01, 6, 2, {1}});
        expected.push_back({0x81, 6, 2, {0}});
        waits.insert(waits.end(), {100, 500, 500});
    }
    EXPECT_EQ(uvcRequests(), expected);
    EXPECT_EQ(takeWaits(), waits);
    disposeLensctlControl(handle);
}

TEST_F(TransferModeRoad, CameraThatStopsAnsweringIsSkipped)
{
    camera.uvc->setAnswering(false);
    Lensctl* handle = createLensctlControl();
    EXPECT_FALSE(updateLensctlTransferMode(handle));
    // Stops the test here if the count is wrong, because the next line indexes the list. A read
    // without an answer must not be taken for "off": no write may follow.
    ASSERT_EQ(camera.uvc->requests().size(), 1u);
    EXPECT_FALSE(camera.uvc->requests()[0].answered);
    EXPECT_TRUE(hid->writes().empty());
    disposeLensctlControl(handle);
}

TEST_F(TransferModeRoad, WriteThatFailsIsTriedOnce)
{
    camera.uvc->failRequest(0x01, 6, 2);
    Lensctl* handle = createLensctlControl();
    EXPECT_TRUE(updateLensctlTransferMode(handle));
    // The opening read and one failed write. The HID command is sent only after a write that
    // succeeded.
    EXPECT_EQ(camera.uvc->requests().size(), 2u);
    EXPECT_TRUE(hid->writes().empty());
    disposeLensctlControl(handle);
}

}  // namespace

namespace {

// The Linux back end (udev, hidapi, sysfs, PulseAudio) on this machine: a handle comes and
// goes without blocking, and with no camera of the model the update does nothing.
TEST(LinuxBackEnd, HandleWithoutTheCameraModel)
{
    // No fake services here, so the results depend on the machine. The checks are therefore ranges
    // and forms instead of exact values, and the loop over the devices passes when there are none.
    lensctl::installServices(nullptr);
    const auto start = std::chrono::steady_clock::now();
    Lensctl* handle = createLensctlControl();
    ASSERT_NE(handle, nullptr);
    for (const DeviceInfo& device : handle->control()->getDeviceList())
        EXPECT_TRUE(device.uniqueId.startsWith(QLatin1String("0x")) || device.model == QLatin1String("Zepho9"));
    const int volume = handle->control()->getSpeakerVol();
    EXPECT_GE(volume, 0);
    EXPECT_LE(volume, 100);
    disposeLensctlControl(handle);
    // Measured after the handle is gone, so a slow shutdown counts as well as a slow start. The
    // steady clock is not moved by changes to the system time.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

}  // namespace
