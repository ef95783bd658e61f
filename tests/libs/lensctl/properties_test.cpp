// UVC requests (value mapping, failures, serial descriptor), the HID report channel and the
// back end's property operations routed by model, protocol mode and logical unit.
#include "LensctlTestSupport.h"

#include "MacHidDevice.h"
#include "VIRAveeraControl.h"

#include <chrono>

using namespace lensctl;
using namespace lensctl::testing;

namespace {

// Checks the way to a device at three levels: UVC control requests, HID reports, and the back end
// that sends a property call down one of the two. The tests script the fake device's answers, make
// a call, and compare both the result and the requests or reports the fake recorded. A request
// without a scripted answer fails, which is how errors are produced. Recorded traffic adds up
// within a fake, so tests clear it, count from an earlier value, or start with new services.
class UvcRequests : public LensctlTest {
protected:
    void SetUp() override
    {
        LensctlTest::SetUp();
        camera = makerCamera(QStringLiteral("RV12 camera"), 0x01300000);
        system->addCamera(camera);
        ASSERT_TRUE(control.initWithLocationID(camera.locationId));
    }
    fake::FakeSystemServices::Camera camera;
    VIRAveeraControl control;
};

TEST_F(UvcRequests, BrightnessOnProcessingUnitThreeIsSigned)
{
    // The fields are unit, selector and size in bytes, as the recorded requests below confirm.
    const UvcControlRecord brightness{3, 2, 2};
    camera.uvc->setAnswer(0x81, 3, 2, {0xF0, 0xFF});
    bool ok = false;
    // The bytes come low first: F0 FF is 0xFFF0 = 65520, and read as a signed 16-bit number that
    // is 65520 - 65536 = -16.
    EXPECT_EQ(control.getValueForControl(brightness, &ok), -16);
    EXPECT_TRUE(ok);

    struct Write {
        int value;
        std::vector<uint8_t> bytes;
    };
    // Negative values go out in two's complement, low byte first: -127 is 0xFF81, so 81 FF. The
    // value 200 is sent as 0, and the call still reports success.
    for (const Write& w : {Write{-16, {0xF0, 0xFF}}, Write{200, {0x00, 0x00}}, Write{127, {0x7F, 0x00}},
                           Write{-127, {0x81, 0xFF}}}) {
        // Each write starts with an empty list, so `requests[0]` is the one just made.
        camera.uvc->clearRequests();
        EXPECT_TRUE(control.setValue(w.value, brightness));
        const auto requests = camera.uvc->requests();
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].request, 0x01);
        EXPECT_EQ(requests[0].unit, 3);
        EXPECT_EQ(requests[0].selector, 2);
        EXPECT_EQ(requests[0].bytes, w.bytes) << w.value;
    }
    // A one-byte read of the same control is a signed byte.
    camera.uvc->setAnswer(0x82, 3, 2, {0x81});
    // The arguments are request, length, selector, unit, while `setAnswer` takes the unit before
    // the selector. The byte 0x81 is 129, and 129 - 256 = -127.
    EXPECT_EQ(control.getDataFor(0x82, 1, 2, 3), -127);
}

TEST_F(UvcRequests, FailedRequestReadsZeroButTellsTheCaller)
{
    // Starts as true, so the false checked below must have been written by the call. The value is
    // 0 both for the failure and for the real zero that follows; only `ok` tells them apart.
    bool ok = true;
    EXPECT_EQ(control.getDataFor(0x81, 2, 8, 3, &ok), 0);
    EXPECT_FALSE(ok);
    camera.uvc->setAnswer(0x81, 3, 8, {0, 0});
    EXPECT_EQ(control.getDataFor(0x81, 2, 8, 3, &ok), 0);
    EXPECT_TRUE(ok);
}

TEST_F(UvcRequests, UnknownLocationGivesAnObjectWhoseRequestsFail)
{
    // A failed initialisation leaves an object that can still be called, and its reads and writes
    // then report failure.
    VIRAveeraControl lost;
    EXPECT_FALSE(lost.initWithLocationID(0x7f000000));
    EXPECT_FALSE(lost.setData(1, 1, 2, 6));
    uint8_t byte = 0;
    EXPECT_FALSE(lost.getStructDataFor(0x81, 1, 2, 6, &byte));
}

TEST_F(UvcRequests, SerialNumberStaysWithinTheDescriptor)
{
    EXPECT_EQ(control.serialNum(), camera.serial);
    struct Case {
        std::vector<uint8_t> descriptor;
        QString serial;
    };
    // The first byte is the descriptor's length with its two header bytes, the second its type,
    // then come UTF-16 units of two bytes. Length 7 leaves 5 bytes, so two whole units and a
    // dropped 'C'. Length 200 is limited by the 6 bytes that came: (6 - 2) / 2 = 2 units.
    const Case cases[] = {
        {{0, 3, 'A', 0}, QString()},                  // length 0
        {{1, 3}, QString()},                          // length 1
        {{7, 3, 'A', 0, 'B', 0, 'C'}, QStringLiteral("AB")},  // odd length: whole units only
        {{200, 3, 'X', 0, 'Y', 0}, QStringLiteral("XY")},    // longer than what came
    };
    for (const Case& c : cases) {
        system->setSerialDescriptor(camera.locationId, c.descriptor);
        // A new control is made after the descriptor is set, so what it reads belongs to this
        // case.
        VIRAveeraControl other;
        other.initWithLocationID(camera.locationId);
        EXPECT_EQ(other.serialNum(), c.serial);
    }
}

// Keeps both ends of one fake HID device: `record` is what a MacHidDevice is made from, `hid` is
// where the tests queue replies and look at the writes.
class HidChannel : public LensctlTest {
protected:
    void SetUp() override
    {
        LensctlTest::SetUp();
        hid = std::make_shared<fake::FakeHidDevice>();
        record = system->addHid(QStringLiteral("cam"), 0x01100000, kMaker, kQm65, hid);
    }
    std::shared_ptr<fake::FakeHidDevice> hid;
    HidDeviceRecord record;
};

TEST_F(HidChannel, SilentDeviceGivesNoAfterTheReplyWait)
{
    MacHidDevice device(record);
    uint8_t buffer[16];
    // Filled with a value other than zero, so the zeros found at the end show that the failed read
    // cleared the buffer.
    std::fill(std::begin(buffer), std::end(buffer), 0xAA);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(device.readReport(buffer, sizeof buffer));
    const auto elapsed = std::chrono::steady_clock::now() - start;
    // It waited for the reply (and returned: a hang would end in the test's time-out).
    EXPECT_GE(elapsed, std::chrono::milliseconds(70));
    EXPECT_TRUE(std::all_of(std::begin(buffer), std::end(buffer), [](uint8_t b) { return b == 0; }));
}

TEST_F(HidChannel, LongReportIsCutTo512Bytes)
{
    // Reply and buffer both hold 1000 bytes, so neither of them explains the cut: the limit of 512
    // is the channel's own.
    std::vector<uint8_t> reply(1000, 0x5A);
    hid->queueReply(reply);
    MacHidDevice device(record);
    std::vector<uint8_t> buffer(1000, 0);
    EXPECT_TRUE(device.readReport(buffer.data(), long(buffer.size())));
    EXPECT_EQ(std::count(buffer.begin(), buffer.end(), 0x5A), 512);
}

TEST_F(HidChannel, ReportsWithThirdByteThreeAreNotLogged)
{
    MacHidDevice device(record);
    const uint8_t quiet[4] = {8, 0x10, 3, 0};
    const uint8_t loud[4] = {8, 0x10, 2, 0};
    // Drops what was logged while the device was being opened; only lines from the writes count.
    takeLog();
    EXPECT_TRUE(device.setReport(quiet, 4));
    EXPECT_TRUE(takeLog().filter(QStringLiteral("WRITE:")).isEmpty());
    EXPECT_TRUE(device.setReport(loud, 4));
    EXPECT_EQ(takeLog().filter(QStringLiteral("WRITE:")).size(), 1);
}

// --- property operations of the back end ---------------------------------------------------

class Properties : public LensctlTest {
protected:
    // Sets up a camera and a HID device at the same location, then the back end. The order
    // matters: both devices must exist when the back end is made, since it is expected to have
    // selected them right after its construction.
    void select(const QString& name, uint32_t location = 0x01100000)
    {
        camera = makerCamera(name, location);
        hid = std::make_shared<fake::FakeHidDevice>();
        system->addCamera(camera);
        system->addHid(name + QStringLiteral(" HID"), location, kMaker, kQm65, hid);
        backEnd = std::make_unique<MacLensctlOC>();
        ASSERT_NE(backEnd->currentCamera(), nullptr);
        ASSERT_NE(backEnd->currentHidDevice(), nullptr);
    }
    void TearDown() override
    {
        // The back end goes before the base fixture's TearDown; as a member it would otherwise
        // live until the fixture itself is destroyed.
        backEnd.reset();
        LensctlTest::TearDown();
    }
    fake::FakeSystemServices::Camera camera;
    std::shared_ptr<fake::FakeHidDevice> hid;
    std::unique_ptr<MacLensctlOC> backEnd;
};

TEST_F(Properties, LogicalUnitsMapToExtensionUnitsByModel)
{
    struct Case {
        const char* name;
        int logical;
        int unit;
    };
    // The same logical unit leads to different extension units: 6 is unit 6 on the Showcaster but
    // 7 on the RV11. Logical unit 9 has no counterpart there and the request goes out with unit 0.
    const Case cases[] = {
        {"Showcaster ZR 44", 6, 6}, {"Showcaster ZR 44", 1, 4}, {"Showcaster ZR 44", 5, 8},
        {"Showcaster ZR 44", 9, 0}, {"RV11 camera", 6, 7},      {"RV11 camera", 2, 6},
        {"RV12 camera", 3, 6},      {"Tessaline QM64", 4, 7},   {"RV13 camera", 0, 1},
    };
    uint32_t location = 0x01100000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The old back end is destroyed before the services it was made with are replaced. The new
        // fake then holds one camera and no earlier requests, so exactly one request is expected
        // per case.
        backEnd.reset();
        installServices(system = std::make_shared<fake::FakeSystemServices>());
        select(QLatin1String(c.name), location);
        // With mode 0 the property travels as a UVC request, which is where the unit number can be
        // seen.
        backEnd->setProtocolMode(0);
        unsigned char byte = 0;
        backEnd->getExProperty(2, &byte, 1, c.logical);
        const auto requests = camera.uvc->requests();
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].request, 0x81);
        EXPECT_EQ(requests[0].unit, c.unit);
        EXPECT_EQ(requests[0].selector, 2);
    }
}

TEST_F(Properties, SelectorThreeOfUnitOneGoesOverHidInProtocolMode)
{
    select(QStringLiteral("Showcaster ZR 44"));
    // The two bytes in braces follow the two leading ones, so 0x42 is input byte 3 and becomes the
    // first byte of the value.
    hid->queueReply(hidReply(9, 0, {0, 0x42}));
    unsigned char value[2] = {};
    EXPECT_EQ(backEnd->getExProperty(3, value, 2, 1), 0);
    EXPECT_EQ(value[0], 0x42);  // reply data start at input byte 3
    EXPECT_TRUE(camera.uvc->requests().empty());

    unsigned char data[3] = {1, 2, 3};
    EXPECT_EQ(backEnd->setExProperty(3, data, 3, 1), 0);
    ASSERT_EQ(hid->writes().size(), 1u);
    const std::vector<uint8_t> report = hid->writes()[0];
    ASSERT_EQ(report.size(), 512u);
    // The selector is the third byte and the data follow it. The report is padded with zeros to
    // 512 bytes, so from index 6 on there are 512 - 6 = 506 of them.
    EXPECT_EQ((std::vector<uint8_t>(report.begin(), report.begin() + 7)), (std::vector<uint8_t>{8, 0x10, 3, 1, 2, 3, 0}));
    EXPECT_EQ(std::count(report.begin() + 6, report.end(), 0), 506);

    backEnd->setProtocolMode(0);
    backEnd->getExProperty(3, value, 2, 1);
    // This is the first UVC request of the whole test, which also shows that the write above used
    // none.
    EXPECT_EQ(camera.uvc->requests().size(), 1u);
}

TEST_F(Properties, HidReadRetriesFollowTheBudget)
{
    select(QStringLiteral("Showcaster ZR 44"));
    struct Case {
        uint16_t selector;
        bool audio;
        int reads;
        std::vector<int> waits;
    };
    // The waits 0, 100 ... 1000 are eleven values, and with the first read, which has no wait
    // before it, they make the 12 reads of the last case.
    std::vector<int> eleven;
    for (int w = 0; w <= 1000; w += 100)
        eleven.push_back(w);
    const Case cases[] = {
        {1, false, 1, {}},       // no retry
        {3, false, 1, {}},       // no retry
        {5, false, 2, {0}},      // budget 30: one immediate further read
        {2, false, 12, eleven},  // budget 50: 11 further reads after 0 ... 1000 ms
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.selector);
        // The read count runs on across the cases and is compared as a difference, while
        // `takeWaits` empties the waits left by the case before.
        const int before = hid->readCount();
        takeWaits();
        unsigned char buffer[4] = {9, 9, 9, 9};
        // A read that never succeeds is a failure, never a zero value reported as success.
        EXPECT_EQ(backEnd->getHidProperty(c.selector, buffer, 4, c.audio), -1);
        EXPECT_EQ(hid->readCount() - before, c.reads);
        EXPECT_EQ(takeWaits(), c.waits);
    }
}

TEST_F(Properties, TransferModeCommandOnlyForItsModels)
{
    select(QStringLiteral("RV11 camera"));
    unsigned char command[12] = {8, 7};
    // The RV11 is not one of the models that take this command, so it is refused before anything
    // is written.
    EXPECT_EQ(backEnd->setExHidProperty(command, 12), -1);
    EXPECT_TRUE(hid->writes().empty());
}

TEST_F(Properties, HidCommandReplies)
{
    select(QStringLiteral("Showcaster ZR 44"));
    unsigned char command[12] = {8, 7};
    struct Case {
        // An empty optional queues nothing, so the device stays silent for that case.
        std::optional<std::vector<uint8_t>> reply;
        int expected;
    };
    // Once the command is written the reply is only logged: a missing, foreign or complaining
    // reply still gives 0. A refused write gives -1.
    const Case cases[] = {
        {hidReply(9, 0), 0}, {hidReply(9, 9), 0}, {hidReply(9, 10), 0}, {hidReply(4, 0), 0}, {std::nullopt, 0},
    };
    for (const Case& c : cases) {
        if (c.reply)
            hid->queueReply(*c.reply);
        EXPECT_EQ(backEnd->setExHidProperty(command, 12), c.expected);
    }
    EXPECT_EQ(hid->writes().size(), 5u);
    hid->setWritable(false);
    EXPECT_EQ(backEnd->setExHidProperty(command, 12), -1);
    hid->setWritable(true);

    unsigned char report[8] = {8, 0x20, 1};
    hid->queueReply(hidReply(9, 0x20, {77}));
    // With 0 as the last argument the reply must repeat the report's second byte, 0x20, and its
    // first data byte is the result. A reply with 0x21 is refused.
    EXPECT_EQ(backEnd->setExHidReport(report, 8, 0), 77);
    hid->queueReply(hidReply(9, 0x21, {77}));
    EXPECT_EQ(backEnd->setExHidReport(report, 8, 0), -1);
    hid->queueReply(hidReply(9, 25));
    // With 1 as the last argument the reply's second byte decides instead: 25 gives success, 24
    // gives failure.
    EXPECT_EQ(backEnd->setExHidReport(report, 8, 1), 0);
    hid->queueReply(hidReply(9, 24));
    EXPECT_EQ(backEnd->setExHidReport(report, 8, 1), -1);
    EXPECT_EQ(backEnd->setExHidReport(report, 8, 1), -1);  // no reply is a failure
}

TEST_F(Properties, ReportReplyCountIsBoundedByReportAndBuffer)
{
    select(QStringLiteral("Showcaster ZR 44"));
    unsigned char small[3] = {8, 0x30, 0};
    // Three bytes leave no room for the two count bytes at index 2 and 3, and the call fails
    // without writing.
    EXPECT_EQ(backEnd->getExHidReport(small, 3), -1);
    EXPECT_TRUE(hid->writes().empty());

    std::vector<uint8_t> tail = {0xFF, 0xFF};  // count 65535
    for (int i = 0; i < 508; ++i)
        tail.push_back(uint8_t(i));
    hid->queueReply(hidReply(9, 0x30, tail));
    // The call is told of 64 bytes; the 16 behind them keep 0xCC unless something writes too far.
    std::vector<unsigned char> buffer(64 + 16, 0xCC);
    buffer[0] = 8;
    buffer[1] = 0x30;
    EXPECT_EQ(backEnd->getExHidReport(buffer.data(), 64), 0);
    EXPECT_EQ(buffer[1], 0x30);
    // The count is stored low byte first. The reply claims 65535 and carries 508 data bytes, but
    // after a header of 4 only 64 - 4 = 60 fit the caller's length, so the last one, at index 63,
    // is number 59.
    EXPECT_EQ(buffer[2] | (buffer[3] << 8), 60);
    EXPECT_EQ(buffer[4], 0);
    EXPECT_EQ(buffer[63], 59);
    EXPECT_EQ(buffer[64], 0xCC);  // nothing past the caller's length
}

TEST_F(Properties, StandardControlsAndRanges)
{
    select(QStringLiteral("RV11 camera"));
    // The maker's cameras use the RV11 table: processing unit 2.
    camera.uvc->setAnswer(0x81, 2, 3, {0x20, 0x00});
    int value = 0;
    EXPECT_EQ(backEnd->getProperty(0, value), 0);
    EXPECT_EQ(value, 0x20);
    EXPECT_EQ(backEnd->getProperty(1, value), -1);  // request failed: not a value of 0
    EXPECT_EQ(backEnd->getProperty(14, value), -1);
    EXPECT_EQ(backEnd->setProperty(0, 5, false), 0);

    // The requests 0x82, 0x83 and 0x87 ask for the minimum, the maximum and the default.
    camera.uvc->setAnswer(0x82, 2, 2, {0x10});
    camera.uvc->setAnswer(0x83, 2, 2, {0x7F});
    camera.uvc->setAnswer(0x87, 2, 2, {0x40});
    int lo = 0, hi = 0, def = 9;
    EXPECT_EQ(backEnd->getPropertyRange(1, lo, hi, def), 0);
    EXPECT_EQ(std::make_tuple(lo, hi, def), std::make_tuple(0x10, 0x7F, 0x40));
    camera.uvc->setAnswer(0x83, 1, 11, {5, 0, 0, 0});
    camera.uvc->setAnswer(0x82, 1, 11, {5, 0, 0, 0});
    camera.uvc->setAnswer(0x87, 1, 11, {5, 0, 0, 0});
    // Minimum and maximum are both 5 for this property, and the call gives -1. The 1234 shows that
    // `lo` is left as it was.
    lo = hi = def = 1234;
    EXPECT_EQ(backEnd->getPropertyRange(9, lo, hi, def), -1);
    EXPECT_EQ(lo, 1234);
}

TEST_F(Properties, NothingWorksBeforeADeviceWasSelected)
{
    // Made directly, without `select`, so there is neither a camera nor a HID device to choose,
    // and reads and writes on both routes must give -1.
    backEnd = std::make_unique<MacLensctlOC>();
    unsigned char byte = 0;
    int value = 0;
    EXPECT_FALSE(backEnd->deviceReady());
    EXPECT_EQ(backEnd->getExProperty(2, &byte, 1, 6), -1);
    EXPECT_EQ(backEnd->setExProperty(2, &byte, 1, 6), -1);
    EXPECT_EQ(backEnd->getHidProperty(2, &byte, 1, false), -1);
    EXPECT_EQ(backEnd->getProperty(0, value), -1);
}

}  // namespace
