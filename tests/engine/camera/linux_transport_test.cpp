// The Linux transports without a camera: the V4L2 and uvcvideo requests that UVC requests
// become (through the transport's ioctl seam, answered by a video node in memory), the
// byte layouts going either way, and the refusals on nodes that are not cameras (a missing
// path, /dev/null, a plain file). The libuvc transport: what reaches libuvc's control calls.
#include <QTemporaryFile>
#include <cerrno>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/uvcvideo.h>
#include <linux/videodev2.h>
#include <map>
#include <unistd.h>
#include <vector>

#include "CameraTestSupport.h"
#include "VexaLibUvcTransport.h"
#include "VexaUvcLinuxTransport.h"

using namespace lumi::test;

namespace {

// A video node in memory: V4L2 controls with ranges and menus, extension-unit blocks, and a
// line of text per ioctl it was sent.
class MemoryNode {
public:
    struct Control {
        const char* name;
        int minimum, maximum, step, defaultValue, value;
        bool disabled;
        std::vector<int> menu; // the menu indexes that exist
    };
    static Control control(const char* name, int minimum, int maximum, int step, int defaultValue, int value,
                           bool disabled = false, std::vector<int> menu = {})
    {
        return Control{name, minimum, maximum, step, defaultValue, value, disabled, std::move(menu)};
    }

    std::map<unsigned int, Control> controls;
    std::map<std::pair<int, int>, QByteArray> blocks; // (unit, selector) -> bytes
    QStringList calls;
    int failWith = 0;           // errno of every G_CTRL while not 0
    int interruptions = 0;      // G_CTRL answers EINTR this many times first
    bool captureNode = true;    // what VIDIOC_QUERYCAP says
    std::vector<int> descriptorsSeen;

    VexaUvcLinuxTransport::Ioctl seam()
    {
        return [this](int fd, unsigned long request, void* argument) { return answer(fd, request, argument); };
    }

private:
    int fail(int error)
    {
        errno = error;
        return -1;
    }
    Control* find(unsigned int id)
    {
        auto it = controls.find(id);
        return it == controls.end() ? nullptr : &it->second;
    }
    int answer(int fd, unsigned long request, void* argument)
    {
        descriptorsSeen.push_back(fd);
        switch (request) {
        case VIDIOC_QUERYCAP: {
            auto* caps = static_cast<v4l2_capability*>(argument);
            caps->capabilities = V4L2_CAP_DEVICE_CAPS | V4L2_CAP_VIDEO_CAPTURE;
            caps->device_caps = captureNode ? V4L2_CAP_VIDEO_CAPTURE : V4L2_CAP_VIDEO_OUTPUT;
            return 0;
        }
        case VIDIOC_QUERYCTRL: {
            auto* q = static_cast<v4l2_queryctrl*>(argument);
            Control* c = find(q->id);
            calls << QStringLiteral("QUERYCTRL %1").arg(c ? c->name : "?");
            if (!c) {
                return fail(EINVAL);
            }
            q->minimum = c->minimum;
            q->maximum = c->maximum;
            q->step = c->step;
            q->default_value = c->defaultValue;
            q->flags = c->disabled ? V4L2_CTRL_FLAG_DISABLED : 0;
            return 0;
        }
        case VIDIOC_QUERYMENU: {
            auto* m = static_cast<v4l2_querymenu*>(argument);
            Control* c = find(m->id);
            if (!c) {
                return fail(EINVAL);
            }
            for (int index : c->menu) {
                if (static_cast<unsigned int>(index) == m->index) {
                    return 0;
                }
            }
            return fail(EINVAL);
        }
        case VIDIOC_G_CTRL: {
            auto* g = static_cast<v4l2_control*>(argument);
            Control* c = find(g->id);
            calls << QStringLiteral("G_CTRL %1").arg(c ? c->name : "?");
            if (interruptions > 0) {
                --interruptions;
                return fail(EINTR);
            }
            if (failWith) {
                return fail(failWith);
            }
            if (!c) {
                return fail(EINVAL);
            }
            g->value = c->value;
            return 0;
        }
        case VIDIOC_S_CTRL: {
            auto* s = static_cast<v4l2_control*>(argument);
            Control* c = find(s->id);
            calls << QStringLiteral("S_CTRL %1=%2").arg(c ? c->name : "?").arg(s->value);
            if (!c) {
                return fail(EINVAL);
            }
            c->value = s->value;
            return 0;
        }
        case VIDIOC_S_EXT_CTRLS: {
            auto* set = static_cast<v4l2_ext_controls*>(argument);
            QStringList parts;
            for (unsigned int i = 0; i < set->count; ++i) {
                Control* c = find(set->controls[i].id);
                parts << QStringLiteral("%1=%2").arg(c ? c->name : "?").arg(set->controls[i].value);
                if (c) {
                    c->value = set->controls[i].value;
                }
            }
            calls << QStringLiteral("S_EXT_CTRLS %1").arg(parts.join(QLatin1Char(' ')));
            return 0;
        }
        case UVCIOC_CTRL_QUERY: {
            auto* q = static_cast<uvc_xu_control_query*>(argument);
            calls << QStringLiteral("XU %1 %2 %3 %4").arg(q->unit).arg(q->selector).arg(q->query, 2, 16).arg(q->size);
            auto it = blocks.find({q->unit, q->selector});
            if (it == blocks.end() || it->second.size() != q->size) {
                return fail(EINVAL);
            }
            if (q->query == 0x81) { // GET_CUR
                std::copy(it->second.begin(), it->second.end(), q->data);
            } else if (q->query == 0x01) { // SET_CUR
                it->second = QByteArray(reinterpret_cast<const char*>(q->data), q->size);
            } else {
                return fail(EINVAL);
            }
            return 0;
        }
        default: calls << QStringLiteral("ioctl %1").arg(request, 0, 16); return fail(ENOTTY);
        }
    }
};

// A webcam's node: the controls uvcvideo maps, processing unit 5, extension units 3 and 4.
class LinuxTransportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        node.controls = {
            {V4L2_CID_BRIGHTNESS, MemoryNode::control("brightness", -64, 64, 1, 0, -10)},
            {V4L2_CID_SATURATION, MemoryNode::control("saturation", 0, 200, 1, 64, 64)},
            {V4L2_CID_WHITE_BALANCE_TEMPERATURE, MemoryNode::control("wb", 2800, 6500, 10, 4600, 4600)},
            {V4L2_CID_GAMMA, MemoryNode::control("gamma", 72, 500, 1, 100, 100, /*disabled=*/true)},
            {V4L2_CID_EXPOSURE_ABSOLUTE, MemoryNode::control("exposure", 3, 2047, 1, 156, 156)},
            {V4L2_CID_ZOOM_ABSOLUTE, MemoryNode::control("zoom", 100, 500, 1, 100, 300)},
            // Manual and aperture priority only, as most webcams.
            {V4L2_CID_EXPOSURE_AUTO,
             MemoryNode::control("exposure_auto", 0, 3, 1, V4L2_EXPOSURE_APERTURE_PRIORITY,
                                 V4L2_EXPOSURE_APERTURE_PRIORITY, false,
                                 {V4L2_EXPOSURE_MANUAL, V4L2_EXPOSURE_APERTURE_PRIORITY})},
            {V4L2_CID_PAN_ABSOLUTE, MemoryNode::control("pan", -36000, 36000, 3600, 0, 7200)},
            {V4L2_CID_TILT_ABSOLUTE, MemoryNode::control("tilt", -36000, 36000, 3600, 0, -1800)},
        };
        node.blocks[{3, 10}] = QByteArray::fromHex("5000000a01010000");
        node.blocks[{4, 11}] = QByteArray(13, '\0');
        const QByteArray descriptors = VexaUvcFakeDevice::makeDescriptors(
            kProcessingUnit, bitmap(3, {1, 3, 9, 11}), bitmap(2, {0, 3, 5, 6}), {3, 4});
        // The transport owns the descriptor it is given.
        transport = std::make_unique<VexaUvcLinuxTransport>(::open("/dev/null", O_RDWR | O_CLOEXEC), descriptors,
                                                            node.seam());
        ASSERT_TRUE(transport->isOpen());
    }

    // One request; the bytes it moved (or, for a refused one, the text "refused").
    QByteArray send(int code, int unit, int selector, QByteArray bytes)
    {
        VexaUvcRequest request;
        request.bmRequestType = code == 0x01 ? 0x21 : 0xA1;
        request.bRequest = static_cast<uint8_t>(code);
        request.wValue = static_cast<uint16_t>(selector << 8);
        request.wIndex = static_cast<uint16_t>(unit << 8);
        request.wLength = static_cast<uint16_t>(bytes.size());
        request.data = reinterpret_cast<unsigned char*>(bytes.data());
        const bool done = transport->sendControlRequest(request);
        if (!done) {
            EXPECT_EQ(request.transferred, 0);
            return "refused";
        }
        EXPECT_EQ(request.transferred, bytes.size());
        return bytes;
    }
    QStringList takeCalls()
    {
        const QStringList calls = node.calls;
        node.calls.clear();
        return calls;
    }

    MemoryNode node;
    std::unique_ptr<VexaUvcLinuxTransport> transport;
};

TEST_F(LinuxTransportTest, ReadsBecomeV4l2QueriesInTheControlsByteLayout)
{
    struct Case {
        const char* what;
        int code, unit, selector, length;
        QByteArray bytes; // little-endian, the control's size
        QStringList calls;
    };
    const QStringList brightness = {"QUERYCTRL brightness", "G_CTRL brightness"};
    const Case cases[] = {
        {"negative value", 0x81, 5, 2, 2, QByteArray::fromHex("f6ff"), brightness},
        {"minimum", 0x82, 5, 2, 2, QByteArray::fromHex("c0ff"), {"QUERYCTRL brightness"}},
        {"maximum", 0x83, 5, 7, 2, QByteArray::fromHex("c800"), {"QUERYCTRL saturation"}},
        {"resolution", 0x84, 5, 10, 2, QByteArray::fromHex("0a00"), {"QUERYCTRL wb"}},
        {"default, four bytes", 0x87, 1, 4, 4, QByteArray::fromHex("9c000000"), {"QUERYCTRL exposure"}},
        {"info: get and set", 0x86, 1, 11, 2, QByteArray::fromHex("0300"), {"QUERYCTRL zoom"}},
        {"terminal value", 0x81, 1, 11, 2, QByteArray::fromHex("2c01"), {"QUERYCTRL zoom", "G_CTRL zoom"}},
        // Auto-exposure: V4L2's menu index 3 (aperture priority) is the UVC bitmap value 8;
        // the modes offered (manual 1, aperture priority 8) make the resolution 9.
        {"exposure mode", 0x81, 1, 2, 1, QByteArray::fromHex("08"), {"QUERYCTRL exposure_auto", "G_CTRL exposure_auto"}},
        {"exposure mode default", 0x87, 1, 2, 1, QByteArray::fromHex("08"), {"QUERYCTRL exposure_auto"}},
        {"exposure modes offered", 0x84, 1, 2, 1, QByteArray::fromHex("09"), {}},
        {"lowest mode", 0x82, 1, 2, 1, QByteArray::fromHex("01"), {}},
        {"highest mode", 0x83, 1, 2, 1, QByteArray::fromHex("08"), {}},
        // Pan in bytes 0 to 3, tilt in 4 to 7.
        {"pan and tilt", 0x81, 1, 13, 8, QByteArray::fromHex("201c0000f8f8ffff"),
         {"QUERYCTRL pan", "G_CTRL pan", "QUERYCTRL tilt", "G_CTRL tilt"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(send(c.code, c.unit, c.selector, QByteArray(c.length, '\x55')).toHex(), c.bytes.toHex());
        const QStringList calls = takeCalls();
        if (!c.calls.isEmpty()) {
            EXPECT_EQ(calls, c.calls);
        }
    }
}

TEST_F(LinuxTransportTest, WritesBecomeV4l2SetsWithTheValueDecodedByItsSign)
{
    struct Case {
        const char* what;
        int unit, selector;
        QByteArray bytes;
        QStringList calls; // empty: refused without a set
    };
    const Case cases[] = {
        {"signed", 5, 2, QByteArray::fromHex("f6ff"), {"S_CTRL brightness=-10"}},
        {"unsigned", 5, 7, QByteArray::fromHex("ffff"), {"S_CTRL saturation=65535"}},
        {"four bytes", 1, 4, QByteArray::fromHex("88130000"), {"S_CTRL exposure=5000"}},
        {"manual exposure", 1, 2, QByteArray::fromHex("01"), {"S_CTRL exposure_auto=1"}},
        {"automatic exposure", 1, 2, QByteArray::fromHex("02"), {"S_CTRL exposure_auto=0"}},
        {"shutter priority", 1, 2, QByteArray::fromHex("04"), {"S_CTRL exposure_auto=2"}},
        {"no such exposure mode", 1, 2, QByteArray::fromHex("03"), {}},
        {"pan and tilt together", 1, 13, QByteArray::fromHex("100e0000f0f1ffff"), {"S_EXT_CTRLS pan=3600 tilt=-3600"}},
        {"pan and tilt need eight bytes", 1, 13, QByteArray::fromHex("100e0000"), {}},
        // Digital multiplier (processing unit 14): uvcvideo gives it no V4L2 control here.
        {"unmapped selector", 5, 14, QByteArray::fromHex("0100"), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QByteArray result = send(0x01, c.unit, c.selector, c.bytes);
        EXPECT_EQ(result == "refused", c.calls.isEmpty());
        EXPECT_EQ(takeCalls(), c.calls);
    }
    EXPECT_EQ(node.controls[V4L2_CID_PAN_ABSOLUTE].value, 3600);
    EXPECT_EQ(node.controls[V4L2_CID_TILT_ABSOLUTE].value, -3600);
}

// Every standard control the node carries: the UVC selector of its unit (UVC 1.5, tables
// of the class specification) reaches the V4L2 control that uvcvideo makes of
// it, for a write and a read alike, and the written bytes are read with the sign of the
// control's encoding (signed: brightness, contrast, hue, gain, zoom; the rest unsigned).
TEST_F(LinuxTransportTest, EachStandardControlReachesItsOwnV4l2Control)
{
    struct Row {
        int unit; // 1 the camera terminal, 5 this camera's processing unit
        int selector;
        unsigned int v4l2;
        const char* name;
        int length;
        const char* written; // little-endian bytes of SET_CUR
        int value;           // the value the V4L2 control is set to
    };
    const Row rows[] = {
        {5, 0x01, V4L2_CID_BACKLIGHT_COMPENSATION, "backlight", 2, "ffff", 65535},
        {5, 0x02, V4L2_CID_BRIGHTNESS, "brightness", 2, "ffff", -1},
        {5, 0x03, V4L2_CID_CONTRAST, "contrast", 2, "ffff", -1},
        {5, 0x04, V4L2_CID_GAIN, "gain", 2, "feff", -2},
        {5, 0x05, V4L2_CID_POWER_LINE_FREQUENCY, "power_line", 1, "02", 2},
        {5, 0x06, V4L2_CID_HUE, "hue", 2, "fdff", -3},
        {5, 0x07, V4L2_CID_SATURATION, "saturation", 2, "ffff", 65535},
        {5, 0x08, V4L2_CID_SHARPNESS, "sharpness", 2, "fe00", 254},
        {5, 0x09, V4L2_CID_GAMMA, "gamma", 2, "0080", 32768},
        {5, 0x0a, V4L2_CID_WHITE_BALANCE_TEMPERATURE, "wb", 2, "d611", 4566},
        {5, 0x0b, V4L2_CID_AUTO_WHITE_BALANCE, "wb_auto", 1, "01", 1},
        {5, 0x10, V4L2_CID_HUE_AUTO, "hue_auto", 1, "ff", 255},
        // Auto-exposure mode 1 on the wire is manual exposure.
        {1, 0x02, V4L2_CID_EXPOSURE_AUTO, "exposure_auto", 1, "01", V4L2_EXPOSURE_MANUAL},
        {1, 0x03, V4L2_CID_EXPOSURE_AUTO_PRIORITY, "exposure_priority", 1, "01", 1},
        {1, 0x04, V4L2_CID_EXPOSURE_ABSOLUTE, "exposure", 4, "a0860100", 100000},
        {1, 0x06, V4L2_CID_FOCUS_ABSOLUTE, "focus", 2, "ffff", 65535},
        {1, 0x08, V4L2_CID_FOCUS_AUTO, "focus_auto", 1, "01", 1},
        {1, 0x0b, V4L2_CID_ZOOM_ABSOLUTE, "zoom", 2, "ffff", -1},
    };
    // The node has every control a camera may map, the ones near those above included, so
    // that a selector sent to a neighbour shows by its name.
    node.controls.clear();
    const std::pair<unsigned int, const char*> others[] = {
        {V4L2_CID_FOCUS_RELATIVE, "focus_relative"},
        {V4L2_CID_ZOOM_RELATIVE, "zoom_relative"},
        {V4L2_CID_ZOOM_CONTINUOUS, "zoom_continuous"},
        {V4L2_CID_IRIS_ABSOLUTE, "iris"},
        {V4L2_CID_AUTOGAIN, "autogain"},
        {V4L2_CID_PRIVACY, "privacy"},
        {V4L2_CID_PAN_ABSOLUTE, "pan"},
        {V4L2_CID_TILT_ABSOLUTE, "tilt"},
    };
    for (const auto& [id, name] : others) {
        node.controls[id] = MemoryNode::control(name, -70000, 70000, 1, 0, 0);
    }
    for (const Row& row : rows) {
        node.controls[row.v4l2] = MemoryNode::control(row.name, -70000, 140000, 1, 0, 0, false,
                                                      {V4L2_EXPOSURE_AUTO, V4L2_EXPOSURE_MANUAL});
    }
    takeCalls();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const QByteArray written = QByteArray::fromHex(row.written);
        ASSERT_EQ(written.size(), row.length);
        EXPECT_EQ(send(0x01, row.unit, row.selector, written).toHex(), written.toHex());
        EXPECT_EQ(takeCalls(), QStringList({QStringLiteral("S_CTRL %1=%2").arg(row.name).arg(row.value)}));
        EXPECT_EQ(node.controls[row.v4l2].value, row.value);
        // Read back: the same control, in the same bytes.
        EXPECT_EQ(send(0x81, row.unit, row.selector, QByteArray(row.length, '\x55')).toHex(), written.toHex());
        EXPECT_EQ(takeCalls(), QStringList({QStringLiteral("QUERYCTRL %1").arg(row.name),
                                            QStringLiteral("G_CTRL %1").arg(row.name)}));
    }
}

TEST_F(LinuxTransportTest, ExtensionUnitsAndUnknownUnitsGoThroughTheUvcQuery)
{
    // Extension unit 3: the block lands in the request's own buffer.
    EXPECT_EQ(send(0x81, 3, 10, QByteArray(8, '\0')).toHex(), QByteArray("5000000a01010000"));
    EXPECT_EQ(takeCalls(), QStringList({"XU 3 10 81 8"}));
    const QByteArray block = QByteArray::fromHex("0102030405060708090a0b0c0d");
    EXPECT_EQ(send(0x01, 4, 11, block), block);
    const QByteArray written = node.blocks[{4, 11}];
    EXPECT_EQ(written.toHex(), block.toHex());
    takeCalls();
    // The processing unit is 5 on this camera: unit 2 is no standard unit here.
    EXPECT_EQ(send(0x81, 2, 2, QByteArray(2, '\0')), QByteArray("refused"));
    EXPECT_EQ(takeCalls(), QStringList({"XU 2 2 81 2"}));
    // A block of the wrong length is the camera's to refuse.
    EXPECT_EQ(send(0x81, 3, 10, QByteArray(4, '\0')), QByteArray("refused"));
}

TEST_F(LinuxTransportTest, FailuresAreRefusalsAndInterruptedCallsAreRetried)
{
    // A disabled control is not read.
    EXPECT_EQ(send(0x81, 5, 9, QByteArray(2, '\0')), QByteArray("refused"));
    EXPECT_EQ(takeCalls(), QStringList({"QUERYCTRL gamma"}));
    // The node failing the read.
    node.failWith = EIO;
    EXPECT_EQ(send(0x81, 5, 2, QByteArray(2, '\0')), QByteArray("refused"));
    node.failWith = 0;
    takeCalls();
    // Interrupted twice, then answered.
    node.interruptions = 2;
    EXPECT_EQ(send(0x81, 5, 2, QByteArray(2, '\0')).toHex(), QByteArray("f6ff"));
    EXPECT_EQ(takeCalls(), QStringList({"QUERYCTRL brightness", "G_CTRL brightness", "G_CTRL brightness",
                                        "G_CTRL brightness"}));
    // No bytes: nothing is sent.
    EXPECT_EQ(send(0x81, 5, 2, QByteArray()), QByteArray("refused"));
    EXPECT_TRUE(takeCalls().isEmpty());
}

TEST(LinuxTransportNodes, NodesThatAreNoCameraRefuseEveryRequest)
{
    auto request = [](VexaUvcTransport& transport) {
        unsigned char bytes[2] = {0x55, 0x55};
        VexaUvcRequest r;
        r.bmRequestType = 0xA1;
        r.bRequest = 0x81;
        r.wValue = 2 << 8;
        r.wIndex = 2 << 8;
        r.wLength = 2;
        r.data = bytes;
        const bool done = transport.sendControlRequest(r);
        EXPECT_EQ(r.transferred, 0);
        return done;
    };

    VexaUvcLinuxTransport missing(QStringLiteral("/nonexistent/video99"), 0, 0);
    EXPECT_FALSE(missing.isOpen());
    EXPECT_FALSE(request(missing));

    // /dev/null and a plain file open, but answer no V4L2 or uvcvideo request (ENOTTY).
    VexaUvcLinuxTransport null(QStringLiteral("/dev/null"), 0, 0);
    ASSERT_TRUE(null.isOpen());
    EXPECT_FALSE(request(null));
    EXPECT_TRUE(null.videoControlDescriptors().isEmpty());
    QTemporaryFile file;
    ASSERT_TRUE(file.open());
    VexaUvcLinuxTransport plain(file.fileName(), 0, 0);
    ASSERT_TRUE(plain.isOpen());
    EXPECT_FALSE(request(plain));

    // No USB device has bus 0; no camera sits at a location no bus has.
    EXPECT_TRUE(VexaUvcLinuxTransport::readDescriptors(0, 0).isEmpty());
    EXPECT_EQ(VexaUvcLinuxTransport::find(0xEF000000u), nullptr);
}

TEST(LinuxTransportNodes, ADescriptorIsTakenOnlyWhenItIsACaptureNode)
{
    EXPECT_EQ(VexaUvcLinuxTransport::fromDescriptor(-1), nullptr);
    const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    ASSERT_GE(null, 0);
    EXPECT_EQ(VexaUvcLinuxTransport::fromDescriptor(null), nullptr);

    // A node that says it captures: the transport works on a copy of the descriptor, and
    // the caller's stays open after the transport is gone.
    MemoryNode node;
    node.controls = {{V4L2_CID_BRIGHTNESS, MemoryNode::control("brightness", -64, 64, 1, 0, 12)}};
    {
        std::shared_ptr<VexaUvcTransport> transport = VexaUvcLinuxTransport::fromDescriptor(null, node.seam());
        ASSERT_NE(transport, nullptr);
        unsigned char bytes[2] = {0, 0};
        VexaUvcRequest r;
        r.bRequest = 0x81;
        r.wValue = 2 << 8;
        r.wIndex = 2 << 8;
        r.wLength = 2;
        r.data = bytes;
        ASSERT_TRUE(transport->sendControlRequest(r));
        EXPECT_EQ(bytes[0], 12);
        EXPECT_EQ(bytes[1], 0);
        ASSERT_FALSE(node.descriptorsSeen.empty());
        for (int fd : node.descriptorsSeen) {
            EXPECT_NE(fd, null);
        }
    }
    EXPECT_NE(::fcntl(null, F_GETFD), -1);

    // A node that does not capture (an output node) is not taken.
    node.captureNode = false;
    EXPECT_EQ(VexaUvcLinuxTransport::fromDescriptor(null, node.seam()), nullptr);
    ::close(null);
}

TEST(LibUvcTransport, RequestsReachLibuvcWithUnitSelectorLengthAndCode)
{
    QStringList calls;
    int answer = 2;
    auto get = [&](void* handle, uint8_t unit, uint8_t selector, void* data, int length, int code) {
        calls << QStringLiteral("get %1 %2 %3 %4 %5").arg(reinterpret_cast<quintptr>(handle)).arg(unit).arg(selector).arg(length).arg(code, 2, 16);
        static_cast<unsigned char*>(data)[0] = 0x2c;
        static_cast<unsigned char*>(data)[1] = 0x01;
        return answer;
    };
    auto set = [&](void* handle, uint8_t unit, uint8_t selector, void* data, int length) {
        const auto* bytes = static_cast<const char*>(data);
        calls << QStringLiteral("set %1 %2 %3 %4 %5").arg(reinterpret_cast<quintptr>(handle)).arg(unit).arg(selector).arg(length).arg(QString::fromLatin1(QByteArray(bytes, length).toHex()));
        return answer;
    };
    void* handle = reinterpret_cast<void*>(0x1000);
    VexaLibUvcTransport transport(handle, get, set);

    unsigned char bytes[2] = {0xf6, 0xff};
    VexaUvcRequest r;
    r.bmRequestType = 0x21;
    r.bRequest = 0x01;
    r.wValue = 2 << 8;
    r.wIndex = 5 << 8;
    r.wLength = 2;
    r.data = bytes;
    ASSERT_TRUE(transport.sendControlRequest(r));
    EXPECT_EQ(r.transferred, 2);
    r.bmRequestType = 0xA1;
    r.bRequest = 0x83;
    r.wValue = 11 << 8;
    r.wIndex = 1 << 8;
    ASSERT_TRUE(transport.sendControlRequest(r));
    EXPECT_EQ(bytes[0], 0x2c);
    EXPECT_EQ(bytes[1], 0x01);
    EXPECT_EQ(calls, QStringList({"set 4096 5 2 2 f6ff", "get 4096 1 11 2 83"}));

    // libuvc's negative errors are refusals.
    answer = -9; // UVC_ERROR_PIPE: the camera stalled
    EXPECT_FALSE(transport.sendControlRequest(r));
    EXPECT_EQ(r.transferred, 0);

    // No handle: nothing reaches libuvc, and there are no units.
    calls.clear();
    VexaLibUvcTransport none(nullptr, get, set);
    EXPECT_FALSE(none.sendControlRequest(r));
    EXPECT_TRUE(calls.isEmpty());
    EXPECT_TRUE(none.processingUnitIds().isEmpty());
    EXPECT_TRUE(none.extensionUnitIds().isEmpty());
}

} // namespace
