// The device transport (VexaUvcControl over VIRAveeraControl) against the fake camera: the
// bytes of each request, the decoding of ranges and values, the controls the descriptors
// announce, the pan-tilt halves and opening by location id.
#include <gtest/gtest.h>

#include "CameraTestSupport.h"
#include "VexaUvcControl.h"

using namespace lumi::test;

namespace {

// Gives a test a fresh fake webcam and a handle opened on it. Requests sent while opening are
// dropped before the test body runs, so a test can count from requests[0].
class UvcTransportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        camera = makeWebcam();
        ASSERT_TRUE(VexaUvcControl::open(camera, &handle));
        camera->clearRequests();
    }
    void TearDown() override { VexaUvcControl::close(handle); }

    std::shared_ptr<VexaUvcFakeDevice> camera;
    // Starts null because TearDown runs even when opening fails in SetUp, and close then gets this
    // value.
    void* handle = nullptr;
};

TEST_F(UvcTransportTest, RequestsCarryUnitInHighByteOfIndexAndSelectorInHighByteOfValue)
{
    // -10 travels in two bytes as f6 ff, so the getter has to extend the sign from 16 bits; read
    // as unsigned it would be 65526.
    EXPECT_EQ(VexaUvcControl::getBrightness(handle), -10);
    EXPECT_TRUE(VexaUvcControl::setZoom(handle, 300));
    const auto requests = camera->requests();
    ASSERT_EQ(requests.size(), 2);
    // The processing unit's id comes from its descriptor (5); the terminal stays 1.
    EXPECT_EQ(requests[0].requestType, 0xA1);
    EXPECT_EQ(requests[0].code, 0x81);
    EXPECT_EQ(requests[0].unit, 5);
    EXPECT_EQ(requests[0].selector, 2);
    EXPECT_EQ(requests[0].interfaceNumber, 0);
    EXPECT_EQ(requests[0].length, 2);
    // The write differs from the read in the top bit of the request type (0x21 against 0xA1),
    // which in USB gives the direction: set means device to host.
    EXPECT_EQ(requests[1].requestType, 0x21);
    EXPECT_EQ(requests[1].code, 0x01);
    EXPECT_EQ(requests[1].unit, 1);
    EXPECT_EQ(requests[1].selector, 11);
    EXPECT_EQ(requests[1].data, le(300, 2));
}

TEST_F(UvcTransportTest, RangesAndValuesDecodeByTheControlTable)
{
    struct Case {
        UVC_CONTROL control;
        int minimum, maximum, defaultValue, step, value;
    };
    // Sizes and signs differ by row: brightness needs a signed reading, while pan and tilt are two
    // halves of one control that the fake holds at 3600 and -3600. Swapped halves would show in
    // the value column, though their ranges are the same.
    const Case cases[] = {
        {UVC_CONTROL_BRIGHTNESS, -64, 64, 0, 1, -10},
        {UVC_CONTROL_WHITE_BALANCE, 2800, 6500, 4600, 10, 4600},
        {UVC_CONTROL_EXPOSURE, 3, 2047, 156, 1, 156},
        {UVC_CONTROL_POWER_LINE_FREQUENCY, 0, 3, 1, 1, 1},
        {UVC_CONTROL_PAN, -36000, 36000, 0, 3600, 3600},
        {UVC_CONTROL_TILT, -36000, 36000, 0, 3600, -3600},
    };
    for (const Case& c : cases) {
        int minimum = 0, maximum = 0, defaultValue = 0, step = 0, value = 0;
        ASSERT_TRUE(VexaUvcControl::getSetting(handle, c.control, &minimum, &maximum, &defaultValue, &step))
            << c.control;
        EXPECT_EQ(minimum, c.minimum) << c.control;
        EXPECT_EQ(maximum, c.maximum) << c.control;
        EXPECT_EQ(defaultValue, c.defaultValue) << c.control;
        EXPECT_EQ(step, c.step) << c.control;
        ASSERT_TRUE(VexaUvcControl::getValue(handle, c.control, value)) << c.control;
        EXPECT_EQ(value, c.value) << c.control;
    }
    // A 16-bit unsigned value above 32767 stays positive.
    camera->addControl(kProcessingUnit, 10, 2, 40000, 2800, 65000, 4600, 10);
    // 40000 is 0x9c40; taken as signed 16 bits it would come out as -25536.
    EXPECT_EQ(VexaUvcControl::getWhiteBalance(handle), 40000);
}

TEST_F(UvcTransportTest, WritesSendTheValuesLowBytesLittleEndian)
{
    struct Case {
        bool (*set)(void*, int);
        int value;
        int unit, selector;
        QByteArray bytes;
    };
    // The control decides width and treatment. 5000 is 0x1388 and goes out in four bytes as 88 13
    // 00 00, 0x108 is cut to its low byte 08, and -2 becomes fe ff. An automatic white balance of
    // 5 is sent as 01, not 05.
    const Case cases[] = {
        {VexaUvcControl::setExposure, 5000, kTerminal, 4, QByteArray::fromHex("88130000")},
        {VexaUvcControl::setAutoWhiteBalance, 5, kProcessingUnit, 11, QByteArray::fromHex("01")},
        {VexaUvcControl::setAutoHue, 0, kProcessingUnit, 16, QByteArray::fromHex("00")},
        {VexaUvcControl::setAutoExposure, 0x108, kTerminal, 2, QByteArray::fromHex("08")},
        {VexaUvcControl::setBrightness, -2, kProcessingUnit, 2, QByteArray::fromHex("feff")},
        {VexaUvcControl::setPowerLineFrequency, 2, kProcessingUnit, 5, QByteArray::fromHex("02")},
        {VexaUvcControl::setGain, 40, kProcessingUnit, 4, QByteArray::fromHex("2800")},
    };
    for (const Case& c : cases) {
        camera->clearRequests();
        // The setter's result is dropped; the request recorded by the fake is what counts. Exactly
        // one is expected, so these setters write without reading first.
        c.set(handle, c.value);
        const auto requests = camera->requests();
        ASSERT_EQ(requests.size(), 1) << c.bytes.toHex().constData();
        EXPECT_EQ(requests[0].code, 0x01);
        EXPECT_EQ(requests[0].unit, c.unit);
        EXPECT_EQ(requests[0].selector, c.selector);
        EXPECT_EQ(requests[0].data, c.bytes);
    }
}

TEST_F(UvcTransportTest, PanAndTiltRewriteOnlyTheirHalf)
{
    ASSERT_TRUE(VexaUvcControl::setTilt(handle, -100));
    // Both angles live in one eight-byte control, so changing tilt takes a read and then a write
    // that repeats the pan of 3600. The texts give code, unit, selector and length, with the data
    // after a write. -100 is sent as it is, although the control's step is 3600.
    EXPECT_EQ(describe(camera->requests()), QStringList({"81 1 13 8", "01 1 13 8 " + panTilt(3600, -100).toHex()}));
    EXPECT_EQ(VexaUvcControl::getPan(handle), 3600);
    EXPECT_EQ(VexaUvcControl::getTilt(handle), -100);

    ASSERT_TRUE(VexaUvcControl::setPan(handle, 7200));
    EXPECT_EQ(camera->currentBytes(kTerminal, 13), panTilt(7200, -100));

    // When the current position cannot be read nothing is written.
    camera->failRequest(kTerminal, 13, 0x81);
    camera->clearRequests();
    EXPECT_FALSE(VexaUvcControl::setTilt(handle, 5));
    EXPECT_EQ(describe(camera->requests()), QStringList({"81 1 13 8"}));
    EXPECT_EQ(VexaUvcControl::getTilt(handle), -1);
}

TEST_F(UvcTransportTest, FailedRequestsAnswerMinusOneOrZero)
{
    // Failures are set per unit, selector and request code: brightness loses its current value and
    // its default but still answers for its minimum, and automatic hue loses its current value.
    camera->failRequest(kProcessingUnit, 2, 0x81);
    camera->failRequest(kProcessingUnit, 2, 0x87);
    camera->failRequest(kProcessingUnit, 16, 0x81);
    int value = 77;
    EXPECT_FALSE(VexaUvcControl::getValue(handle, UVC_CONTROL_BRIGHTNESS, value));
    // A failed getValue leaves the caller's variable alone. Its return value is also the way to
    // tell failure from a real -1, which lies within the brightness range and is what
    // getBrightness answers below.
    EXPECT_EQ(value, 77);
    EXPECT_EQ(VexaUvcControl::getBrightness(handle), -1);
    EXPECT_EQ(VexaUvcControl::getAutoHue(handle), 0);
    int minimum = 0, maximum = 0, defaultValue = 0, step = 0;
    // getSetting still succeeds when one of its parts fails: the default comes back as -1 beside a
    // real minimum.
    ASSERT_TRUE(VexaUvcControl::getSetting(handle, UVC_CONTROL_BRIGHTNESS, &minimum, &maximum, &defaultValue, &step));
    EXPECT_EQ(minimum, -64);
    EXPECT_EQ(defaultValue, -1);
}

TEST(UvcTransportSupport, DescriptorsDecideWhichControlsExist)
{
    auto camera = makeWebcam(/*withGain=*/false);
    void* handle = nullptr;
    ASSERT_TRUE(VexaUvcControl::open(camera, &handle));
    camera->clearRequests();

    // Without the gain bit: not supported, and no request at all.
    int minimum = 0, maximum = 0, defaultValue = 0, step = 0;
    EXPECT_FALSE(VexaUvcControl::isSupported(handle, UVC_CONTROL_GAIN));
    EXPECT_FALSE(VexaUvcControl::getSetting(handle, UVC_CONTROL_GAIN, &minimum, &maximum, &defaultValue, &step));
    EXPECT_TRUE(camera->requests().isEmpty());

    // With its bit a GET_INFO of the control's size decides; pan and tilt share bit 11.
    EXPECT_TRUE(VexaUvcControl::isSupported(handle, UVC_CONTROL_EXPOSURE));
    EXPECT_TRUE(VexaUvcControl::isSupported(handle, UVC_CONTROL_TILT));
    EXPECT_EQ(describe(camera->requests()), QStringList({"86 1 4 4", "86 1 13 8"}));
    VexaUvcControl::close(handle);

    // A camera without readable descriptors: every control counts as supported, no GET_INFO,
    // and processing-unit requests go to unit 2.
    camera->setDescriptors(QByteArray());
    ASSERT_TRUE(VexaUvcControl::open(camera, &handle));
    camera->clearRequests();
    EXPECT_TRUE(VexaUvcControl::isSupported(handle, UVC_CONTROL_GAIN));
    EXPECT_TRUE(camera->requests().isEmpty());
    VexaUvcControl::getContrast(handle);
    EXPECT_EQ(describe(camera->requests()), QStringList({"81 2 3 2"}));
    VexaUvcControl::close(handle);
}

TEST(UvcTransportSupport, ANullHandleSendsNothing)
{
    int minimum = 1;
    unsigned char block[4] = {9, 9, 9, 9};
    EXPECT_FALSE(VexaUvcControl::getSetting(nullptr, UVC_CONTROL_ZOOM, &minimum, nullptr, nullptr, nullptr));
    EXPECT_EQ(minimum, 1);
    // Without a handle the answer is 0, unlike the -1 of a brightness request that fails on an
    // open handle.
    EXPECT_EQ(VexaUvcControl::getBrightness(nullptr), 0);
    EXPECT_FALSE(VexaUvcControl::setBrightness(nullptr, 1));
    EXPECT_FALSE(VexaUvcControl::isSupported(nullptr, UVC_CONTROL_ZOOM));
    EXPECT_FALSE(VexaUvcControl::getControl(nullptr, 3, 10, 4, block));
    EXPECT_EQ(block[0], 9);
}

TEST(UvcTransportOpen, ALocationOpensOnlyWhereACameraAnswers)
{
    auto camera = makeWebcam();
    // The finder is set through a static call and outlasts this block, so it is reset further
    // down. The lambda's copy of the pointer keeps the camera alive while it is installed.
    VexaUvcControl::setTransportFinder([camera](unsigned int location) {
        return location == 0x01230000u ? std::static_pointer_cast<VexaUvcTransport>(camera) : nullptr;
    });
    void* handle = nullptr;
    ASSERT_TRUE(VexaUvcControl::open(0x01230000u, &handle));
    EXPECT_EQ(VexaUvcControl::getZoom(handle), 100);
    VexaUvcControl::close(handle);

    // No camera at the location: refused, no handle (every request would fail).
    handle = reinterpret_cast<void*>(1);
    // The handle holds a non-null mark beforehand, so the null below can only come from open.
    EXPECT_FALSE(VexaUvcControl::open(0x02000000u, &handle));
    EXPECT_EQ(handle, nullptr);

    // The system's finder on a location no USB device has.
    VexaUvcControl::setTransportFinder({});
    EXPECT_FALSE(VexaUvcControl::open(0xFE00ABCDu, &handle));
    EXPECT_EQ(handle, nullptr);
}

} // namespace
