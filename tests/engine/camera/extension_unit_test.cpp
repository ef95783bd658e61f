// The maker's extension units through the controller base of the maker's devices: the bytes
// of a block request on units 3 and 4, the two transports' failure rules, the input-signal
// decoding and the firmware cache.
#include <gtest/gtest.h>

#include "CameraControlFixture.h"
#include "VexaGstVexaDeviceController.h"

using namespace lumi::test;

namespace {

// Fixes the product at PRODUCT_KT42 so that each test can default-construct a state object. A new
// one starts unlocked but progressive, which matters for the no-signal cases below.
class States : public VexaGstDeviceStates {
public:
    States() : VexaGstDeviceStates(VexaGstDevice::PRODUCT_KT42) {}
};

// Hands out the inherited firmware text by reference, so a test can plant a value with no device
// reporting one and then see whether close() clears it.
class Controller : public VexaGstVexaDeviceController {
public:
    QString& firmware() { return firmwareVersion; }
};

TEST_F(CameraControlTest, BlockRequestsOnUnitsThreeAndFourSendTheirBytes)
{
    Controller controller;
    ASSERT_TRUE(controller.open(path));
    // Opening may send requests of its own. Clearing them makes requests[0] and requests[1] below
    // the read and the write of this test.
    camera->clearRequests();

    unsigned char status[8] = {};
    // 129 is 0x81, the UVC GET_CUR code, so this is a read and the camera's eight bytes replace
    // the zeros in status.
    ASSERT_TRUE(controller.queryIndexData(3, 10, 129, status, sizeof(status)));
    EXPECT_EQ(QByteArray(reinterpret_cast<char*>(status), 8), QByteArray::fromHex("5000000a01010000"));

    // Bytes 0 and 8 are set and the rest of the 13 are zero, which is why the hex text below has
    // 25 as its ninth byte.
    unsigned char block[13] = {0x04, 0, 0, 0, 0, 0, 0, 0, 0x25};
    ASSERT_TRUE(controller.queryIndexData(4, 11, 1, block, sizeof(block)));
    const auto requests = camera->requests();
    ASSERT_EQ(requests.size(), 2);
    // In USB terms 0xA1 is a class request to an interface, device to host; the write below
    // carries 0x21, the same with the direction bit cleared.
    EXPECT_EQ(requests[0].requestType, 0xA1);
    EXPECT_EQ(requests[0].code, 0x81);
    EXPECT_EQ(requests[0].unit, 3);
    EXPECT_EQ(requests[0].selector, 10);
    EXPECT_EQ(requests[0].length, 8);
    EXPECT_EQ(requests[1].requestType, 0x21);
    EXPECT_EQ(requests[1].code, 0x01);
    EXPECT_EQ(requests[1].unit, 4);
    EXPECT_EQ(requests[1].selector, 11);
    EXPECT_EQ(requests[1].length, 13);
    EXPECT_EQ(requests[1].data, QByteArray::fromHex("04000000000000002500000000"));
    // The recorded request shows what was sent; this shows that the simulated camera also stored
    // it as the current value of unit 4, selector 11.
    EXPECT_EQ(camera->currentBytes(4, 11), requests[1].data);

    // Other request codes are refused and named; a failed read is named too.
    EXPECT_FALSE(controller.queryIndexData(3, 10, 2, status, sizeof(status)));
    EXPECT_TRUE(engineLogContains(QStringLiteral("unknown request code [2]")));
    EXPECT_FALSE(controller.queryIndexData(3, 12, 129, status, 26));
    EXPECT_TRUE(engineLogContains(QStringLiteral("failed to get uvc extension")));
    EXPECT_FALSE(controller.queryIndexData(4, 12, 1, block, sizeof(block)));
    EXPECT_TRUE(engineLogContains(QStringLiteral("failed to set uvc extension")));
}

TEST_F(CameraControlTest, HandleTransportNeedsExtensionUnitsAndKnownCodes)
{
    Controller controller;
    // Opens with a camera object and a product instead of a path, so the same calls run over the
    // other transport.
    ASSERT_TRUE(controller.open(camera, VexaGstDevice::PRODUCT_KT42));
    camera->clearRequests();
    unsigned char status[8] = {};
    ASSERT_TRUE(controller.queryIndexData(3, 10, 129, status, sizeof(status)));
    EXPECT_EQ(status[0], 0x50);
    EXPECT_FALSE(controller.queryIndexData(3, 10, 2, status, sizeof(status)));
    // Still one request, the read above: code 2 was refused before it reached the camera.
    EXPECT_EQ(camera->requests().size(), 1);

    // A camera whose descriptors list no extension unit.
    auto plain = makeWebcam();
    // Both control bitmaps are all ones and the list of extension units is empty, so the missing
    // units are what sets this camera apart.
    plain->setDescriptors(VexaUvcFakeDevice::makeDescriptors(kProcessingUnit, QByteArray(3, '\xff'),
                                                             QByteArray(2, '\xff'), {}));
    Controller other;
    ASSERT_TRUE(other.open(plain, VexaGstDevice::PRODUCT_KT42));
    plain->clearRequests();
    EXPECT_FALSE(other.queryIndexData(3, 10, 129, status, sizeof(status)));
    EXPECT_TRUE(plain->requests().isEmpty());
}

TEST(ExtensionUnit, WithoutATransportTheBufferStaysUntouched)
{
    Controller controller;
    unsigned char block[4] = {1, 2, 3, 4};
    // The controller was never opened. The distinct values 1 to 4 would betray a buffer that was
    // cleared or partly written before the refusal.
    EXPECT_FALSE(controller.queryIndexData(3, 10, 129, block, sizeof(block)));
    EXPECT_EQ(QByteArray(reinterpret_cast<char*>(block), 4), QByteArray::fromHex("01020304"));
}

TEST(ExtensionUnit, TheInputCodeIsTheLowSixBitsOfTheStatusByte)
{
    Controller controller;
    // The frame rate counts hundredths of a frame per second, so 2997 stands for 29.97 and 6000
    // for 60.
    struct Case {
        unsigned char byte0;
        bool locked;
        int width, height, framerate;
        bool progressive;
    };
    // The code is byte0 & 0x3F: 0x50 is 01010000 in binary, the low six bits are 010000, so the
    // code is 16. In the same way 0xC1 gives 1.
    const Case cases[] = {
        {0xC1, false, 0, 0, 0, false},          // code 1: no signal
        {0x00, false, 0, 0, 0, false},          // code 0: no signal
        {0x50, true, 1920, 1080, 6000, true},   // code 16; bits 6 and 7 ignored
        {0x03, true, 720, 480, 6000, false},    // code 3: interlaced
        {0x14, true, 1920, 1080, 2997, true},   // code 20
        {0x3F, true, 2560, 1440, 14400, true},  // code 63, the last
    };
    for (const Case& c : cases) {
        // A new object for each case, so that a lock or a size from the case before cannot pass
        // for a decoded one.
        States states;
        // Byte 3 is the colour space and is read independently of the input code: 9 is expected
        // even where there is no signal.
        unsigned char status[4] = {c.byte0, 0, 0, 9};
        controller.parseVideoInput(status, &states);
        EXPECT_EQ(states.isLocked(), c.locked) << int(c.byte0);
        EXPECT_EQ(states.getWidth(), c.width) << int(c.byte0);
        EXPECT_EQ(states.getHeight(), c.height) << int(c.byte0);
        EXPECT_EQ(states.getFramerate(), c.framerate) << int(c.byte0);
        // A new state starts progressive, so false in the no-signal cases proves that the decoder
        // writes this flag even when nothing is locked.
        EXPECT_EQ(states.isProgressive(), c.progressive) << int(c.byte0);
        EXPECT_EQ(controller.getInputColorSpace(status), 9);
    }
    States fresh;
    EXPECT_EQ(fresh.getProduct(), VexaGstDevice::PRODUCT_KT42);
    EXPECT_FALSE(fresh.isLocked());
    EXPECT_TRUE(fresh.isProgressive());
}

TEST(ExtensionUnit, CloseForgetsTheFirmwareText)
{
    Controller controller;
    ASSERT_TRUE(controller.open(makeWebcam(), VexaGstDevice::PRODUCT_KT42));
    controller.firmware() = QStringLiteral("1.0.12.3");
    controller.close();
    EXPECT_TRUE(controller.firmware().isEmpty());
    EXPECT_FALSE(controller.isOpened());
}

} // namespace
