// The controllers of the maker's models against the fake UVC camera: for each model a table of
// operations with the exact requests they send (code, unit, selector, length and, for SET_CUR,
// the bytes) and what they decode; the KX84/KX83 volume cache writing one block per main-loop
// turn; and the bad input a device can give (short or long answers, missing blocks, a device
// that stops answering) or a caller can give (values out of range).
#include <QElapsedTimer>
#include <QSemaphore>
#include <functional>
#include <glib.h>
#include <gtest/gtest.h>

#include "CameraControlFixture.h"
#include "GlibLoopBarrier.h"
#include "VexaGstKR2xDeviceController.h"
#include "VexaGstKT4xDeviceController.h"
#include "VexaGstKX8xDeviceController.h"
#include "VexaGstQM6xDeviceController.h"

using namespace lumi::test;

namespace {

// A capture device with extension units 3 and 4 and the given blocks (unit, selector, bytes).
struct Block {
    int unit;
    int selector;
    // The size counts as much as the content: each controller asks for a fixed length per model,
    // so selector 11 must hold 20 bytes for the KT42 but 13 for the KT40.
    QByteArray bytes;
};

// Units 3 and 4 are in the descriptors whatever the list holds, so makeCard({}) gives a device
// that has the units but no block to read.
std::shared_ptr<VexaUvcFakeDevice> makeCard(const QList<Block>& blocks)
{
    auto device = std::make_shared<VexaUvcFakeDevice>();
    device->setDescriptors(VexaUvcFakeDevice::makeDescriptors(kProcessingUnit, QByteArray(3, '\0'),
                                                              QByteArray(2, '\0'), {3, 4}));
    for (const Block& b : blocks) {
        device->addBlock(b.unit, b.selector, b.bytes);
    }
    return device;
}

// A block of length bytes, zero but for the given (offset, value) pairs.
QByteArray block(int length, std::initializer_list<std::pair<int, int>> bytes = {})
{
    // Offsets must stay below length. Values are given as ints and stored as one byte each, so
    // block(1, {{0, 2}}) is the single byte 02.
    QByteArray data(length, '\0');
    for (const auto& b : bytes) {
        data[b.first] = static_cast<char>(b.second);
    }
    return data;
}

// The same block with some bytes replaced.
QByteArray changed(QByteArray data, std::initializer_list<std::pair<int, int>> bytes)
{
    // data came in by value, so the caller's block stays as it was. The tests rely on that to
    // chain expected blocks, each one built on the block written before it.
    for (const auto& b : bytes) {
        data[b.first] = static_cast<char>(b.second);
    }
    return data;
}

// Gives a GET_CUR in the text form that describe() produces: the code in hex, the rest in decimal.
// get(3, 10, 8) is "81 3 10 8".
QString get(int unit, int selector, int length)
{
    return QStringLiteral("81 %1 %2 %3").arg(unit).arg(selector).arg(length);
}

// Gives a SET_CUR in the same form, with the length taken from the data and the bytes added in
// hex. set(3, 16, block(1, {{0, 2}})) is "01 3 16 1 02".
QString set(int unit, int selector, const QByteArray& data)
{
    return QStringLiteral("01 %1 %2 %3 %4").arg(unit).arg(selector).arg(data.size()).arg(QString::fromLatin1(data.toHex()));
}

// One operation of a table: what it is called, what it does, the requests it must send and
// its result; check looks at what it decoded.
struct Row {
    // Shown in the trace of a failing row, which is the quickest way to find it, since all rows
    // fail at the same lines of runTable.
    const char* name;
    std::function<bool()> operation;
    // The full list in order, not a subset: an empty list demands that the operation sent nothing,
    // which is how cached answers and refused values are told from real traffic.
    QStringList requests;
    bool result;
    // Does nothing by default, for rows where the requests and the result say enough.
    std::function<void()> check = [] {};
};

// Rows run in order against one device and one controller, and what a row writes or caches is
// there for the next. Moving, removing or inserting a row can therefore change the requests that
// later rows must expect.
void runTable(VexaUvcFakeDevice& device, const std::vector<Row>& rows)
{
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Without this the requests of open() and of earlier rows would be counted against this
        // row.
        device.clearRequests();
        EXPECT_EQ(row.operation(), row.result);
        EXPECT_EQ(describe(device.requests()), row.requests);
        // Runs even when the expectations above failed, so a failing row may also report stale
        // decoded values. It must read its variables now, as later rows reuse them.
        row.check();
    }
}

class Kt42Controller : public VexaGstKT42DeviceController {};

TEST(ModelControllers, KT42)
{
    // Byte 0, 0x10, is the signal mode that decodes to 1920x1080 at 6000. Byte 4, 0x0a, is a
    // colour depth of ten bits, reported as 1.
    const QByteArray status = QByteArray::fromHex("104000000a010100");
    const QByteArray control = block(20, {{1, 2}});
    const QByteArray version = block(28, {{14, 2}, {15, 1}, {16, 0}, {17, 9}, {22, 1}, {23, 0}, {24, 12}, {25, 3}});
    auto device = makeCard({{3, 10, status}, {3, 11, control}, {3, 12, version}, {3, 16, block(1, {{0, 1}})}});
    VexaGstKT42DeviceController c;
    ASSERT_TRUE(c.open(device, VexaGstDevice::PRODUCT_KT42));
    VexaGstKT42States states;
    QString text;
    bool flag = false;
    VexaGstKT42DeviceController::LED led{};
    VexaGstVexaDeviceController::COLOR_RANGE_FORMULA range{};
    // Setting HDCP changes two bytes: the setting itself at offset 9, and byte 0, which becomes 16
    // to go with it. The LED value 2 at offset 1 must come through unchanged.
    const QByteArray hdcpOn = changed(control, {{0, 16}, {9, 1}});
    // Byte 0 is left out of the list on purpose: this write sends back the 16 just read from the
    // device, unlike the HDCP and LED writes, which put their own value there.
    const QByteArray hdrOn = changed(hdcpOn, {{15, 2}, {17, 1}});
    // Byte 0 is replaced, not combined: the 16 left by the earlier writes becomes 1, not 17.
    const QByteArray ledFive = changed(hdrOn, {{0, 1}, {1, 5}});
    // The device keeps what it is sent, so the second "HDCP on" reads a block with the wanted
    // value already in it and stops after the read. The colour range rows show the same read,
    // compare and write on selector 16.
    runTable(*device, {
        {"status block", [&] { return c.getDeviceStates(states); }, {get(3, 10, 8)}, true,
         [&] {
             EXPECT_TRUE(states.isLocked());
             EXPECT_EQ(states.getWidth(), 1920);
             EXPECT_EQ(states.getHeight(), 1080);
             EXPECT_EQ(states.getFramerate(), 6000);
             EXPECT_TRUE(states.isProgressive());
             EXPECT_TRUE(states.isRunning());
             EXPECT_EQ(states.getColorDepth(), 1);
             EXPECT_EQ(states.getDynamicRange(), 1);
             EXPECT_TRUE(states.isHdcpContent());
         }},
        {"firmware version", [&] { return c.getFirmwareVersion(text); }, {get(3, 12, 28)}, true,
         [&] { EXPECT_EQ(text, QStringLiteral("1.0.12.3")); }},
        {"module version from the cache", [&] { return c.getModuleVersion1(text); }, {}, true,
         [&] { EXPECT_EQ(text, QStringLiteral("2.1.0.9")); }},
        {"HDCP on", [&] { return c.setHdcpMode(true); }, {get(3, 11, 20), set(3, 11, hdcpOn)}, true},
        {"HDCP on again writes nothing", [&] { return c.setHdcpMode(true); }, {get(3, 11, 20)}, true},
        {"HDCP read", [&] { return c.getHdcpMode(flag); }, {get(3, 11, 20)}, true, [&] { EXPECT_TRUE(flag); }},
        {"HDR to SDR on keeps byte 0", [&] { return c.setHdrToSdrHwConvertionMode(true); },
         {get(3, 11, 20), set(3, 11, hdrOn)}, true},
        {"LED 5", [&] { return c.setLed(static_cast<VexaGstKT42DeviceController::LED>(5)); },
         {get(3, 11, 20), set(3, 11, ledFive)}, true},
        {"LED read", [&] { return c.getLed(led); }, {get(3, 11, 20)}, true, [&] { EXPECT_EQ(led, 5); }},
        {"LED 300 is refused unsent", [&] { return c.setLed(static_cast<VexaGstKT42DeviceController::LED>(300)); },
         {}, false},
        {"colour range 2", [&] { return c.setColorRange(static_cast<VexaGstVexaDeviceController::COLOR_RANGE_FORMULA>(2)); },
         {get(3, 16, 1), set(3, 16, block(1, {{0, 2}}))}, true},
        {"colour range 2 again", [&] { return c.setColorRange(static_cast<VexaGstVexaDeviceController::COLOR_RANGE_FORMULA>(2)); },
         {get(3, 16, 1)}, true},
        {"colour range read", [&] { return c.getColorRange(range); }, {get(3, 16, 1)}, true,
         [&] { EXPECT_EQ(static_cast<int>(range), 2); }},
    });

    // Without a signal the extras keep what they were; an unknown colour depth fails.
    device->addBlock(3, 10, QByteArray::fromHex("0000000000000000"));
    // The same states object is reused from the table, so the dynamic range and the HDCP flag seen
    // below are left over from the first status block and not decoded from these zero bytes.
    ASSERT_TRUE(c.getDeviceStates(states));
    EXPECT_FALSE(states.isLocked());
    EXPECT_FALSE(states.isRunning());
    EXPECT_EQ(states.getDynamicRange(), 1);
    EXPECT_TRUE(states.isHdcpContent());
    // The mode byte is again 0x10, so there is a signal, and only then does the depth matter: 9 at
    // offset 4 is not a known depth and fails the whole call.
    device->addBlock(3, 10, QByteArray::fromHex("1000000009000000"));
    EXPECT_FALSE(c.getDeviceStates(states));
    EXPECT_TRUE(engineLogContains(QStringLiteral("Unknown color depth")));

    // After close the versions are read again.
    c.close();
    ASSERT_TRUE(c.open(device, VexaGstDevice::PRODUCT_KT42));
    device->clearRequests();
    ASSERT_TRUE(c.getModuleVersion1(text));
    ASSERT_TRUE(c.getFirmwareVersion(text));
    // Two calls but one request: the first call after opening fills the cache for both versions,
    // and close() must have dropped the old one for there to be a request at all.
    EXPECT_EQ(describe(device->requests()), QStringList({get(3, 12, 28)}));
}

TEST(ModelControllers, KT40AndKT41)
{
    const QByteArray control = block(13);
    const QByteArray version = block(26, {{22, 2}, {23, 4}, {24, 0}, {25, 17}});
    // On these models the blocks sit on unit 4, not 3, and the status block is four bytes long.
    auto device = makeCard({{4, 10, QByteArray::fromHex("0b000000")}, {4, 11, control}, {4, 12, version}});
    VexaGstKT40DeviceController kt40;
    ASSERT_TRUE(kt40.open(device, VexaGstDevice::PRODUCT_KT40));
    VexaGstKT40States states;
    QString text;
    // Starts as true so that the "HDCP off" row proves the getter wrote false.
    bool flag = true;
    // Unlike the KT42, this model keeps no version cache, so the second firmware row expects the
    // same request again.
    runTable(*device, {
        {"status block", [&] { return kt40.getDeviceStates(states); }, {get(4, 10, 4)}, true,
         [&] {
             EXPECT_TRUE(states.isLocked());
             EXPECT_EQ(states.getWidth(), 1920);
             EXPECT_EQ(states.getFramerate(), 3000);
         }},
        {"firmware", [&] { return kt40.getFirmwareVersion(text); }, {get(4, 12, 26)}, true,
         [&] { EXPECT_EQ(text, QStringLiteral("2.4.0.17")); }},
        {"firmware is read every time", [&] { return kt40.getFirmwareVersion(text); }, {get(4, 12, 26)}, true},
        {"HDCP off", [&] { return kt40.getHdcpMode(flag); }, {get(4, 11, 13)}, true, [&] { EXPECT_FALSE(flag); }},
        {"HDCP on", [&] { return kt40.setHdcpMode(true); },
         {get(4, 11, 13), set(4, 11, changed(control, {{0, 16}, {9, 1}}))}, true},
    });
    // Opened on the same device while the KT40 controller is still open. Both read their status
    // from unit 4, selector 10, so the one failing request set below is enough.
    VexaGstKT41DeviceController kt41;
    ASSERT_TRUE(kt41.open(device, VexaGstDevice::PRODUCT_KT41));
    VexaGstKT41States kt41States;
    device->failRequest(4, 10, 0x81);
    EXPECT_FALSE(kt41.getDeviceStates(kt41States));
    EXPECT_TRUE(engineLogContains(QStringLiteral("failed to query device states")));
}

TEST(ModelControllers, KX84)
{
    const QByteArray status = QByteArray::fromHex("50140002");
    // Offsets 2 to 7 hold the clock, 26, 7, 4, 10, 30, 15, in the order that getRtcDateTime
    // returns it. Offset 8 packs two qualities into one byte: 0x25 is H.264 quality 2 in the high
    // half and MJPEG quality 5 in the low half.
    const QByteArray control = block(13, {{2, 26}, {3, 7}, {4, 4}, {5, 10}, {6, 30}, {7, 15}, {8, 0x25}});
    const QByteArray version = block(26, {{14, 3}, {15, 2}, {16, 1}, {17, 0}, {18, 4}, {19, 5}, {20, 6}, {21, 7},
                                          {22, 1}, {23, 0}, {24, 12}, {25, 3}});
    // HDMI is at offset 1 (10), line-in at 2 (11), the microphone at 3 (2) and the headphones at 5
    // (12). The aa and bb belong to no volume tested here and only mark bytes that a write has to
    // carry along.
    const QByteArray volumes = QByteArray::fromHex("000a0b02aa0cbb");
    auto device = makeCard({{3, 10, status}, {3, 11, control}, {3, 12, version}, {3, 13, volumes}, {3, 16, block(1)}});
    VexaGstKX84DeviceController c;
    // Cleared before open(), not after, because the next check is about what open() itself sends:
    // one read of the volume block, which fills the cache.
    device->clearRequests();
    ASSERT_TRUE(c.open(device, VexaGstDevice::PRODUCT_KX84));
    EXPECT_EQ(describe(device->requests()), QStringList({get(3, 13, 7)}));
    VexaGstKX84States states;
    QString text;
    VexaGstKX8SDeviceController::QUALITY h264{}, mjpeg{};
    int value = 0;
    int f[6] = {};
    int range[4] = {};
    using Q = VexaGstKX8SDeviceController::QUALITY;
    // Only the high half of offset 8 may change: 0x25 becomes 0x35 and MJPEG keeps its 5. Byte 0
    // is 4 for a quality write.
    const QByteArray h264Three = changed(control, {{0, 4}, {8, 0x35}});
    // Now only the low half changes, 0x35 to 0x39. Half a byte holds 0 to 15, which is why the
    // table expects quality 16 to be refused before anything is sent.
    const QByteArray mjpegNine = changed(h264Three, {{8, 0x39}});
    // Each clock field takes one byte, so a field of 300 cannot be stored and is refused unsent.
    // Byte 0 goes from 4 to 2 for a clock write, and the qualities at offset 8 stay 0x39.
    const QByteArray clock = changed(mjpegNine, {{0, 2}, {2, 27}, {3, 1}, {4, 2}, {5, 3}, {6, 4}, {7, 5}});
    // Two kinds of write differ here from the KT42's: the colour range goes out with no read
    // before it, and the volumes are answered from the cache without any request. A microphone
    // volume of 5 fails because its range is 0 to 4.
    runTable(*device, {
        {"status block", [&] { return c.getDeviceStates(states); }, {get(3, 10, 4)}, true,
         [&] {
             EXPECT_TRUE(states.isLocked());
             EXPECT_EQ(states.getWidth(), 1920);
             EXPECT_EQ(states.getFramerate(), 6000);
             EXPECT_TRUE(states.isRecordButtonClicked());
             EXPECT_FALSE(states.isRecordButtonKeepingPressed());
             EXPECT_TRUE(states.isLineInDetected());
             EXPECT_FALSE(states.isMicrophoneDetected());
             EXPECT_TRUE(states.isVolumeUpButtonClicked());
             EXPECT_FALSE(states.isVolumeDownButtonClicked());
             EXPECT_EQ(states.getInputColorSpace(), 2);
         }},
        {"FX3 version", [&] { return c.getFx3Version(text); }, {get(3, 12, 26)}, true,
         [&] { EXPECT_EQ(text, QStringLiteral("3.2.1.0")); }},
        {"MCU version cached", [&] { return c.getMcuVersion(text); }, {}, true,
         [&] { EXPECT_EQ(text, QStringLiteral("4.5.6.7")); }},
        {"firmware cached", [&] { return c.getFirmwareVersion(text); }, {}, true,
         [&] { EXPECT_EQ(text, QStringLiteral("1.0.12.3")); }},
        {"H.264 quality 3", [&] { return c.setH264EncodeQuality(static_cast<Q>(3)); },
         {get(3, 11, 13), set(3, 11, h264Three)}, true},
        {"MJPEG quality 9", [&] { return c.setMjpegEncodeQuality(static_cast<Q>(9)); },
         {get(3, 11, 13), set(3, 11, mjpegNine)}, true},
        {"MJPEG quality 16 refused", [&] { return c.setMjpegEncodeQuality(static_cast<Q>(16)); }, {}, false},
        {"qualities", [&] { return c.getEncodeQuality(h264, mjpeg); }, {get(3, 11, 13)}, true,
         [&] {
             EXPECT_EQ(h264, 3);
             EXPECT_EQ(mjpeg, 9);
         }},
        {"clock", [&] { return c.getRtcDateTime(f[0], f[1], f[2], f[3], f[4], f[5]); }, {get(3, 11, 13)}, true,
         [&] { EXPECT_EQ(std::vector<int>(f, f + 6), std::vector<int>({26, 7, 4, 10, 30, 15})); }},
        {"clock set", [&] { return c.setRtcDateTime(27, 1, 2, 3, 4, 5); }, {get(3, 11, 13), set(3, 11, clock)}, true},
        {"clock field 300 refused", [&] { return c.setRtcDateTime(300, 1, 2, 3, 4, 5); }, {}, false},
        {"colour range written at once", [&] { return c.setColorRange(static_cast<VexaGstVexaDeviceController::COLOR_RANGE_FORMULA>(1)); },
         {set(3, 16, block(1, {{0, 1}}))}, true},
        {"LED 7", [&] { return c.setLed(static_cast<VexaGstKX8SDeviceController::LED>(7)); },
         {get(3, 11, 13), set(3, 11, changed(clock, {{0, 1}, {1, 7}}))}, true},
        {"volumes from the cache", [&] { return c.getHdmiVolume(value) && value == 10 && c.getLineInVolume(value)
                                                && value == 11 && c.getMicrophoneVolume(value) && value == 2
                                                && c.getHeadphoneVolume(value) && value == 12; },
         {}, true},
        {"volume ranges", [&] { return c.getMicrophoneVolumeSetting(range[0], range[1], range[2]); }, {}, true,
         [&] { EXPECT_EQ(std::vector<int>(range, range + 3), std::vector<int>({0, 4, 1})); }},
        {"volume above its range refused", [&] { return c.setMicrophoneVolume(5); }, {}, false},
        {"no white balance", [&] { return c.getWhiteBalanceSetting(range[0], range[1], range[2], range[3]); }, {},
         false},
    });
    // The KX84 has no HDMI splitter: that belongs to the KX83, whose version block is longer.
    const QByteArray version83 = changed(block(30), {{22, 9}, {26, 1}, {27, 2}, {28, 3}, {29, 4}});
    auto kx83Device = makeCard({{3, 12, version83}, {3, 13, volumes}});
    VexaGstKX83DeviceController kx83;
    ASSERT_TRUE(kx83.open(kx83Device, VexaGstDevice::PRODUCT_KX83));
    runTable(*kx83Device, {{"splitter version", [&] { return kx83.getHdmiSplitterVersion(text); }, {get(3, 12, 30)},
                            true, [&] { EXPECT_EQ(text, QStringLiteral("1.2.3.4")); }}});
}

TEST(ModelControllers, KX82)
{
    // HDCP is already on at offset 9, so the row that turns it on must stop after its read. The
    // H.264 row writes this block earlier in the table and has to leave that byte alone.
    const QByteArray control = block(16, {{8, 0x25}, {9, 1}});
    const QByteArray version = block(30, {{14, 1}, {15, 1}, {16, 1}, {17, 1}, {26, 5}, {27, 6}, {28, 7}, {29, 8}});
    auto device = makeCard({{3, 10, QByteArray::fromHex("0b00000100000000")}, {3, 11, control}, {3, 12, version},
                            {3, 16, block(1)}});
    VexaGstKX82DeviceController c;
    ASSERT_TRUE(c.open(device, VexaGstDevice::PRODUCT_KX82));
    VexaGstKX82States states;
    QString text;
    VexaGstKX82DeviceController::QUALITY quality{};
    int range[4] = {};
    // The first FX3 row reads the whole version block, so the splitter version, at offsets 26 to
    // 29 of the same block, needs no request of its own. The colour range is read before it is
    // written here, as on the KT42.
    runTable(*device, {
        {"status block", [&] { return c.getDeviceStates(states); }, {get(3, 10, 8)}, true,
         [&] {
             EXPECT_EQ(states.getHeight(), 1080);
             EXPECT_EQ(states.getFramerate(), 3000);
             EXPECT_EQ(states.getInputColorSpace(), 1);
         }},
        {"FX3 version", [&] { return c.getFx3Version(text); }, {get(3, 12, 30)}, true,
         [&] { EXPECT_EQ(text, QStringLiteral("1.1.1.1")); }},
        {"FX3 version again", [&] { return c.getFx3Version(text); }, {}, true},
        {"splitter", [&] { return c.getHdmiSplitterVersion(text); }, {}, true,
         [&] { EXPECT_EQ(text, QStringLiteral("5.6.7.8")); }},
        {"H.264 quality", [&] { return c.getH264EncodeQuality(quality); }, {get(3, 11, 16)}, true,
         [&] { EXPECT_EQ(quality, 2); }},
        {"H.264 quality 3", [&] { return c.setH264EncodeQuality(static_cast<VexaGstKX82DeviceController::QUALITY>(3)); },
         {get(3, 11, 16), set(3, 11, changed(control, {{0, 4}, {8, 0x35}}))}, true},
        {"HDCP already on", [&] { return c.setHdcpMode(true); }, {get(3, 11, 16)}, true},
        {"colour range 1", [&] { return c.setColorRange(static_cast<VexaGstVexaDeviceController::COLOR_RANGE_FORMULA>(1)); },
         {get(3, 16, 1), set(3, 16, block(1, {{0, 1}}))}, true},
        {"no white balance", [&] { return c.getWhiteBalanceSetting(range[0], range[1], range[2], range[3]); }, {},
         false},
    });
    c.close();
    ASSERT_TRUE(c.open(device, VexaGstDevice::PRODUCT_KX82));
    runTable(*device, {{"versions read again after close", [&] { return c.getFx3Version(text); },
                        {get(3, 12, 30)}, true}});
}

TEST(ModelControllers, KX81)
{
    // Byte 0 starts at 0x40 so that the two kinds of write can be told apart: the HDR write must
    // send 0x40 back, while the LED write must replace it with 1, not 0x41.
    const QByteArray control = block(18, {{0, 0x40}});
    auto device = makeCard({{3, 10, QByteArray::fromHex("1040000a0a01")}, {3, 11, control},
                            {3, 12, block(28, {{26, 2}, {27, 7}})}, {3, 16, block(1, {{0, 2}})}});
    VexaGstKX81DeviceController c;
    ASSERT_TRUE(c.open(device, VexaGstDevice::PRODUCT_KX81));
    VexaGstKX81States states;
    QString text;
    bool flag = false;
    const QByteArray hdrOn = changed(control, {{15, 2}, {17, 1}});
    runTable(*device, {
        {"status block", [&] { return c.getDeviceStates(states); }, {get(3, 10, 6)}, true,
         [&] {
             EXPECT_TRUE(states.isLocked());
             EXPECT_TRUE(states.isRunning());
             EXPECT_EQ(states.getColorDepth(), 1);
             EXPECT_EQ(states.getDynamicRange(), 1);
         }},
        {"FPGA version", [&] { return c.getFpgaVersion(text); }, {get(3, 12, 28)}, true,
         [&] { EXPECT_EQ(text, QStringLiteral("2.7")); }},
        {"HDR to SDR on, byte 0 as read", [&] { return c.setHdrToSdrHwConvertionMode(true); },
         {get(3, 11, 18), set(3, 11, hdrOn)}, true},
        {"HDR to SDR read", [&] { return c.getHdrToSdrHwConvertionMode(flag); }, {get(3, 11, 18)}, true,
         [&] { EXPECT_TRUE(flag); }},
        {"HDCP already off", [&] { return c.setHdcpMode(false); }, {get(3, 11, 18)}, true},
        {"LED 3", [&] { return c.setLed(static_cast<VexaGstKX81DeviceController::LED>(3)); },
         {get(3, 11, 18), set(3, 11, changed(hdrOn, {{0, 1}, {1, 3}}))}, true},
        {"colour range unchanged", [&] { return c.setColorRange(static_cast<VexaGstVexaDeviceController::COLOR_RANGE_FORMULA>(2)); },
         {get(3, 16, 1)}, true},
    });
    // A colour depth of 16 bits fails after the signal and running flag are filled.
    VexaGstKX81States fresh;
    // Differs from the first status block in one byte, offset 4, where 0x0a becomes 0x10. The
    // fresh states object shows that the signal and running flags come from this very call.
    device->addBlock(3, 10, QByteArray::fromHex("1040000a1001"));
    EXPECT_FALSE(c.getDeviceStates(fresh));
    EXPECT_TRUE(fresh.isLocked());
    EXPECT_TRUE(fresh.isRunning());
    EXPECT_TRUE(engineLogContains(QStringLiteral("get an unknown color depth")));
    // Offset 17 is the HDR to SDR mode that the setter wrote as 1. A 5 is no known mode, and the
    // getter must fail instead of treating any value but zero as on.
    device->addBlock(3, 11, changed(control, {{17, 5}}));
    EXPECT_FALSE(c.getHdrToSdrHwConvertionMode(flag));
    EXPECT_TRUE(engineLogContains(QStringLiteral("an unknown HDR to SDR hw convertion mode")));
}

TEST(ModelControllers, QM65AndKR22)
{
    // The firmware version is text in a 32-byte field: seven characters and 25 zero bytes. The
    // text has to end at the first zero byte.
    auto device = makeCard({{4, 20, QByteArray("1.0.0.7") + QByteArray(25, '\0')}, {4, 14, block(1, {{0, 2}})}});
    VexaGstQM65DeviceController qm65;
    ASSERT_TRUE(qm65.open(device, VexaGstDevice::PRODUCT_QM65));
    QString text;
    VexaGstQM65DeviceController::NR mode{};
    runTable(*device, {
        {"firmware text", [&] { return qm65.getFirmwareVersion(text); }, {get(4, 20, 32)}, true,
         [&] { EXPECT_EQ(text, QStringLiteral("1.0.0.7")); }},
        {"noise reduction read", [&] { return qm65.getNoiseReductionMode(mode); }, {get(4, 14, 1)}, true,
         [&] { EXPECT_EQ(mode, 2); }},
        {"noise reduction off, no read first",
         [&] { return qm65.setNoiseReductionMode(static_cast<VexaGstQM65DeviceController::NR>(0)); },
         {set(4, 14, block(1))}, true},
    });
    // All 32 bytes are in use and no zero byte ends the text, so the reader must stop at the
    // block's length.
    device->addBlock(4, 20, QByteArray(32, 'x'));
    ASSERT_TRUE(qm65.getFirmwareVersion(text));
    EXPECT_EQ(text, QString(32, QLatin1Char('x')));

    // The KR22's model operations refuse here, clear what they report and send nothing.
    VexaGstKR22DeviceController kr22;
    ASSERT_TRUE(kr22.open(device, VexaGstDevice::PRODUCT_KR22));
    device->clearRequests();
    VexaGstKR22States states;
    // These variables start with values other than empty, false or zero, because otherwise the
    // checks could not tell a getter that clears its output from one that leaves it alone.
    text = QStringLiteral("old");
    bool flag = true;
    int bitrate = 5;
    unsigned int rate = 5;
    EXPECT_FALSE(kr22.getDeviceStates(states));
    EXPECT_FALSE(states.isLocked());
    EXPECT_FALSE(states.isProgressive());
    EXPECT_FALSE(kr22.getFirmwareVersion(text));
    EXPECT_TRUE(text.isEmpty());
    EXPECT_FALSE(kr22.getHdcpMode(flag));
    EXPECT_FALSE(flag);
    EXPECT_FALSE(kr22.getEncodeVideoBitrate(bitrate));
    EXPECT_EQ(bitrate, 0);
    EXPECT_FALSE(kr22.getSampleRate(rate));
    EXPECT_EQ(rate, 0u);
    EXPECT_FALSE(kr22.setEncodeVideoBitrate(1000));
    // Covers all the calls since clearRequests(), the refused setter included.
    EXPECT_TRUE(device->requests().isEmpty());
}

TEST_F(CameraControlTest, QM61CapsItsExposureRange)
{
    // The last four numbers are minimum 3, maximum 2047, default 1250 and step 1. The controller
    // caps at 1000, and the default has to come down with the maximum or it would lie outside the
    // range it reports.
    camera->addControl(kTerminal, 4, 4, 156, 3, 2047, 1250, 1);
    VexaGstQM61DeviceController qm61;
    ASSERT_TRUE(qm61.open(path));
    int minimum = 0, maximum = 0, defaultValue = 0, step = 0;
    ASSERT_TRUE(qm61.getExposureSetting(minimum, maximum, defaultValue, step));
    EXPECT_EQ(std::vector<int>({minimum, maximum, defaultValue, step}), std::vector<int>({3, 1000, 1000, 1}));
    // A maximum of 800 is below the cap, so the device's own values must pass through unchanged.
    camera->addControl(kTerminal, 4, 4, 156, 3, 800, 156, 1);
    ASSERT_TRUE(qm61.getExposureSetting(minimum, maximum, defaultValue, step));
    EXPECT_EQ(std::vector<int>({minimum, maximum, defaultValue, step}), std::vector<int>({3, 800, 156, 1}));
}

// What a device can get wrong, over both transports: the handle and the device transport
// opened by location.
TEST_F(CameraControlTest, ShortLongAndMissingAnswersFailWithoutStaleBytes)
{
    camera->addBlock(3, 10, QByteArray::fromHex("104000000a010100"));
    VexaGstKT42DeviceController byHandle;
    ASSERT_TRUE(byHandle.open(camera, VexaGstDevice::PRODUCT_KT42));
    VexaGstKT42DeviceController byPath;
    ASSERT_TRUE(byPath.open(path));
    // Both controllers are open on the same camera, so each pass has to leave the camera as it
    // found it, or the second transport would start with a broken block.
    for (VexaGstKT42DeviceController* c : {&byHandle, &byPath}) {
        SCOPED_TRACE(c == &byHandle ? "handle" : "path");
        // New in each pass, so that a width of 0 and no lock really mean that nothing was taken
        // from the bad answer.
        VexaGstKT42States states;
        // Four bytes of eight: the rest would be stale, so nothing is taken.
        camera->setReplyLength(3, 10, 4);
        EXPECT_FALSE(c->getDeviceStates(states));
        EXPECT_FALSE(states.isLocked());
        EXPECT_EQ(states.getWidth(), 0);
        // Back to full answers, so that the next failure comes from the block's length alone.
        camera->setReplyLength(3, 10, -1);
        // A block longer than the model's is not the model's block.
        camera->addBlock(3, 10, QByteArray::fromHex("104000000a01010000"));
        EXPECT_FALSE(c->getDeviceStates(states));
        EXPECT_FALSE(states.isLocked());
        camera->addBlock(3, 10, QByteArray::fromHex("104000000a010100"));
        // A selector the device does not have.
        QString text = QStringLiteral("kept");
        EXPECT_FALSE(c->getFirmwareVersion(text));
        // A failed read leaves the caller's text as it was. The KR22's refusals behave differently
        // and clear it.
        EXPECT_EQ(text, QStringLiteral("kept"));
        // The same controller, not reopened, must work again once the answers are right: a bad
        // answer may not leave it in a failed state.
        ASSERT_TRUE(c->getDeviceStates(states));
        EXPECT_EQ(states.getWidth(), 1920);
    }
}

TEST_F(CameraControlTest, DeviceThatStopsAnsweringFailsAndComesBack)
{
    camera->addBlock(3, 11, block(20));
    VexaGstKT42DeviceController c;
    ASSERT_TRUE(c.open(path));
    // The block's HDCP byte is zero, so a flag that is still true after the failed read was not
    // touched.
    bool flag = true;
    QElapsedTimer timer;
    timer.start();
    camera->failRequest(3, 11, 0x81);
    // Leaves only the requests of the next two calls for the loop below to look at.
    camera->clearRequests();
    EXPECT_FALSE(c.setHdcpMode(true));
    EXPECT_FALSE(c.getHdcpMode(flag));
    EXPECT_TRUE(flag);
    EXPECT_TRUE(engineLogContains(QStringLiteral("Failed to query HDCP handshake mode.")));
    // A failed read writes nothing.
    for (const auto& r : camera->requests()) {
        EXPECT_NE(r.code, 0x01);
    }
    // The failure lasts until it is lifted like this. It is not used up by one request.
    camera->failRequest(3, 11, 0x81, false);
    EXPECT_TRUE(c.setHdcpMode(true));
    ASSERT_TRUE(c.getHdcpMode(flag));
    EXPECT_TRUE(flag);
    // The write stalls: reported as the write's failure.
    camera->failRequest(3, 11, 0x01);
    EXPECT_FALSE(c.setHdcpMode(false));
    EXPECT_TRUE(engineLogContains(QStringLiteral("Failed to disable HDCP handshake mode.")));
    camera->failRequest(3, 11, 0x01, false);
    EXPECT_TRUE(c.setHdcpMode(false));
    // The timer has run since before the first failure, so the limit covers all the failed and
    // repeated calls together.
    EXPECT_LT(timer.elapsed(), 30000);
}

// Holds the engine's GLib loop until released, so that the test decides when it turns.
class LoopGate {
public:
    // Must be called from a thread other than the one running the loop, and the loop must be
    // running. GLib may otherwise call the function at once in this thread, which would then wait
    // for a release that cannot come.
    LoopGate()
    {
        g_main_context_invoke(nullptr, [](gpointer data) -> gboolean {
            auto* gate = static_cast<LoopGate*>(data);
            gate->m_entered.release();
            gate->m_release.acquire();
            return G_SOURCE_REMOVE;
        }, this);
        // Waits until the loop is really inside the callback. If the constructor returned earlier,
        // a write scheduled by the test could still run before the loop is held.
        m_entered.acquire();
    }
    // A failed ASSERT returns from the test in the middle of a block. Opening here lets the loop
    // go on in that case too, instead of leaving it blocked for the tests that follow.
    ~LoopGate() { open(); }
    void open()
    {
        // An explicit open() is followed by the destructor's, and the loop waits for one release
        // only.
        if (!m_opened) {
            m_opened = true;
            m_release.release();
        }
    }

private:
    // Released by the loop's thread once it is held. m_release goes the other way, from the test
    // to the loop.
    QSemaphore m_entered;
    QSemaphore m_release;
    bool m_opened = false;
};

// The SET_CUR requests once the device has been sent `count` of them (each request wakes the
// wait), or none after 20 s.
QList<VexaUvcFakeDevice::Request> waitForWrites(VexaUvcFakeDevice& device, int count)
{
    // Used both for the waiting condition and for the result, so they agree on what a write is.
    // Reads wake the wait but do not count towards it.
    const auto writesIn = [](const QList<VexaUvcFakeDevice::Request>& requests) {
        QList<VexaUvcFakeDevice::Request> writes;
        for (const auto& r : requests) {
            if (r.code == 0x01) {
                writes.append(r);
            }
        }
        return writes;
    };
    return writesIn(device.waitForRequests(
        [&](const QList<VexaUvcFakeDevice::Request>& requests) { return writesIn(requests).size() >= count; }, 20000));
}

TEST(ModelControllers, VolumeChangesBeforeOneLoopTurnMakeOneWrite)
{
    const QByteArray volumes = QByteArray::fromHex("010a0b02aa0cbb");
    auto device = makeCard({{3, 13, volumes}});
    VexaGstKX84DeviceController c;
    ASSERT_TRUE(c.open(device, VexaGstDevice::PRODUCT_KX84));
    device->clearRequests();
    {
        // While the loop is held no scheduled write can run, so the three changes below are sure
        // to fall before the same turn.
        LoopGate gate;
        ASSERT_TRUE(c.setHdmiVolume(20));
        ASSERT_TRUE(c.setLineInVolume(0));
        ASSERT_TRUE(c.setHeadphoneVolume(7));
        // The setters change the cache and schedule the write. None of them may send anything from
        // the caller's thread.
        EXPECT_TRUE(device->requests().isEmpty());
        gate.open();
        const auto writes = waitForWrites(*device, 1);
        ASSERT_EQ(writes.size(), 1);
        EXPECT_EQ(writes[0].unit, 3);
        EXPECT_EQ(writes[0].selector, 13);
        // The three new values are 20 (0x14) for HDMI, 0 for line-in and 7 for the headphones. The
        // first byte, the microphone's 02 and the aa and bb must be as they were read.
        EXPECT_EQ(writes[0].data, QByteArray::fromHex("01140002aa07bb"));
    }
    ASSERT_TRUE(lumi::test::engineLoopDrained());
    // Checked after the loop has drained, when a second write would have been sent. It counts
    // reads as well, so the block goes out from the cache without being read again.
    EXPECT_EQ(device->requests().size(), 1);

    // A controller destroyed with a write still scheduled cancels it and does not wait for
    // the loop.
    device->clearRequests();
    {
        LoopGate gate;
        auto doomed = std::make_unique<VexaGstKX84DeviceController>();
        ASSERT_TRUE(doomed->open(device, VexaGstDevice::PRODUCT_KX84));
        ASSERT_TRUE(doomed->setHdmiVolume(3));
        // The gate is still closed here. A destructor that waited for the loop would hang on this
        // line, because the gate opens only at the end of the block.
        doomed.reset();
    }
    ASSERT_TRUE(lumi::test::engineLoopDrained()); // a write still scheduled would have run by now
    // Looks at writes only, since opening the controller has read the volume block and that
    // request is in the list.
    for (const auto& r : device->requests()) {
        EXPECT_NE(r.code, 0x01);
    }
    // The first open fails without the volume block, and leaves no cache to write.
    auto bare = makeCard({});
    VexaGstKX84DeviceController none;
    EXPECT_FALSE(none.open(bare, VexaGstDevice::PRODUCT_KX84));
    // The value 3 was accepted by the controller above, so the refusal here comes from the missing
    // cache and not from the range.
    EXPECT_FALSE(none.setHdmiVolume(3));
    EXPECT_TRUE(engineLogContains(QStringLiteral("failed to query volume data")));
}

} // namespace
