// Identification: ids, paths and models from a device's properties, the Linux identity step
// over sysfs facts, and the USB registry queries.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "DeviceTestSupport.h"
#include "EngineTestSupport.h"
#include "UsbMacIoInfo.h"
#include "VexaGstDeviceMonitor.h"
#include "VexaGstProductIds.h"
#include "dalrelay/LoopbackDevices.h"

using lumi::test::b64;
using lumi::test::makeDevice;

namespace {

// Checks how records of cameras and microphones get their ids, paths, groups and models, and how
// USB facts are read from sysfs and looked up by location id. The fixture puts a table of USB
// facts and an in-memory audio service into process-wide slots; a test fills them, builds a
// GStreamer device with chosen properties and sends it through parseDevice of the shared monitor.
// Expected ids are written as readable text and compared in Base64 form. The last two tests work
// without the fixture, one on a small directory tree and one on its own table.
class IdentityTest : public ::testing::Test {
protected:
    // Both sources start empty for each test, so a camera counts as a USB device only after
    // addUsbCamera has entered it and the sysfs path it owns.
    void SetUp() override
    {
        lumi::test::ensureEngine();
        facts = std::make_shared<lumi::test::FakeFactsSource>();
        VexaLinuxDeviceIdentity::setFactsSource(facts);
        audio = std::make_shared<lumi::test::FakeAudioBackend>();
        AudioSystemBackend::setInstance(audio);
        monitor = VexaGstDeviceMonitor::instance();
    }
    void TearDown() override
    {
        VexaLinuxDeviceIdentity::setFactsSource(nullptr);
        AudioSystemBackend::setInstance(nullptr);
    }

    // A camera as GStreamer's V4L2 provider describes it.
    static GstStructure* v4l2Properties(int node, const char* sysfs)
    {
        // The byte array must live until the structure is built, which then holds its own copy of
        // the string.
        const QByteArray path = QStringLiteral("/dev/video%1").arg(node).toUtf8();
        // The ids are hex text: 046d is 1133 and 0825 is 2085 in the expected ids. The serial here
        // differs from the one the tests put in the USB table, so a resulting id shows which of
        // the two was used.
        return gst_structure_new("v4l2deviceprovider", "device.api", G_TYPE_STRING, "v4l2", "device.path",
                                 G_TYPE_STRING, path.constData(), "sysfs.path", G_TYPE_STRING, sysfs,
                                 "device.bus_path", G_TYPE_STRING, "pci-0000:00:14.0-usb-0:2.3:1.0", "device.serial",
                                 G_TYPE_STRING, "Vendor_Cam_0001", "device.vendor.id", G_TYPE_STRING, "046d",
                                 "device.product.id", G_TYPE_STRING, "0825", "v4l2.device.driver", G_TYPE_STRING,
                                 "uvcvideo", nullptr);
    }

    void addUsbCamera(unsigned int location, const QString& serial)
    {
        VexaUsbDeviceFacts device;
        device.vendorId = 0x046d;
        device.productId = 0x0825;
        device.locationId = location;
        device.serialNumber = serial;
        device.releaseNumber = 0x0102;
        device.vendorName = QStringLiteral("Vendor");
        device.productName = QStringLiteral("Cam: HD");
        facts->devices.append(device);
        // The path prefix is the same for each call, so a later camera replaces the earlier one as
        // owner of the path. Both remain in the device list and can still be found by location id.
        facts->owners.insert(QStringLiteral("/sys/devices/usb1/1-2"), location);
    }

    // Takes over the caller's reference and drops it after parsing, so a device made inline needs
    // no cleanup. The result code is checked without stopping, which lets a test look at the
    // record of a failed parse as well.
    VexaGstVideoDevice parseVideo(GstDevice* device, int expected = 0)
    {
        VexaGstVideoDevice record;
        EXPECT_EQ(monitor->parseDevice(device, record), expected);
        gst_object_unref(device);
        return record;
    }

    // Shared with the process-wide slots: a test can change the table or the audio devices between
    // two parses and the next parse sees it.
    std::shared_ptr<lumi::test::FakeFactsSource> facts;
    std::shared_ptr<lumi::test::FakeAudioBackend> audio;
    // The process-wide instance, not owned here. Its state, such as the card counter, carries over
    // from one test to the next.
    VexaGstDeviceMonitor* monitor = nullptr;
};

TEST_F(IdentityTest, CameraOfLocationFormGetsBase64IdPathAndFiveFieldRealPath)
{
    // Location text 1f, vendor a, product b, no USB serial.
    GstStructure* props = gst_structure_new("props", "device.vendor.id", G_TYPE_STRING, "a", "device.product.id",
                                            G_TYPE_STRING, "b", "device.locationId", G_TYPE_STRING, "1f",
                                            "device.device-index", G_TYPE_INT, 3, "device.uid", G_TYPE_STRING, "U1",
                                            "device.transport", G_TYPE_INT, 0x75736220, nullptr);
    const VexaGstVideoDevice record = parseVideo(makeDevice("Cam", "Video/Source", nullptr, props));
    // Vendor and product turn from hex into decimal, a to 10 and b to 11, while the location stays
    // the text it was. The USB table is empty, so there is no serial number to take its place.
    EXPECT_EQ(record.id, b64(QStringLiteral("10-11-1f")));
    EXPECT_EQ(record.getPath(), record.id);
    EXPECT_EQ(record.groupId, record.id);
    // The fields are product, device index, vendor, product id and location, all in decimal here:
    // location text 1f becomes 31.
    EXPECT_EQ(record.realPath, QStringLiteral("0&&3&&10&&11&&31"));
    EXPECT_EQ(record.uid, QStringLiteral("U1"));
    EXPECT_EQ(record.vendorId, 10);
    EXPECT_FALSE(record.virtualDevice);
}

TEST_F(IdentityTest, V4l2CameraTakesItsIdsFromSysfsAndKeepsThemAcrossPortsOfOneBus)
{
    // Bus 0x81, ports 2.3: a location id with the top bit set, which must still find the
    // serial number in the USB registry.
    const unsigned int location = VexaLinuxDeviceIdentity::locationIdOf(0x81, QStringLiteral("2.3"));
    // The bus number fills the top byte and each port takes one hex digit after it: 0x81, then 2,
    // then 3, with zeros behind.
    EXPECT_EQ(location, 0x81230000u);
    addUsbCamera(location, QStringLiteral("SN-42"));
    const VexaGstVideoDevice record = parseVideo(makeDevice(
        "HD Cam", "Video/Source", nullptr, v4l2Properties(2, "/sys/devices/usb1/1-2/1-2:1.0/video4linux/video2")));
    // The serial number comes from the USB table, not from the device.serial property, which says
    // Vendor_Cam_0001.
    EXPECT_EQ(record.id, b64(QStringLiteral("1133-2085-SN-42")));
    EXPECT_EQ(record.getPath(), record.id);
    // The location is written as an unsigned number, 2166554624. Read as a signed one it would be
    // negative and the path would no longer match.
    EXPECT_EQ(record.realPath, QStringLiteral("0&&2&&1133&&2085&&%1").arg(location));
    EXPECT_EQ(record.uid, QStringLiteral("/dev/video2"));
    EXPECT_FALSE(record.builtIn);
    EXPECT_FALSE(record.virtualDevice);

    // Without a serial number the location text is the key.
    facts->devices.first().serialNumber.clear();
    const VexaGstVideoDevice unnamed = parseVideo(makeDevice(
        "HD Cam", "Video/Source", nullptr, v4l2Properties(2, "/sys/devices/usb1/1-2/1-2:1.0/video4linux/video2")));
    // The same camera without a serial is keyed by its location in hex, so this form of the id
    // depends on the port it is plugged into.
    EXPECT_EQ(unnamed.id, b64(QStringLiteral("1133-2085-81230000")));
}

TEST_F(IdentityTest, SerialNumberLookupComparesLocationIdsAsUnsignedBitPatterns)
{
    // The top bit is set, so as a signed number this location is negative. A signed parse or
    // comparison would miss it, while the low one beside it would still be found.
    addUsbCamera(0xFA120000u, QStringLiteral("HIGH"));
    addUsbCamera(0x00000001u, QStringLiteral("LOW"));
    EXPECT_EQ(monitor->getSerialNumber(QStringLiteral("fa120000")), QStringLiteral("HIGH"));
    EXPECT_EQ(monitor->getSerialNumber(QStringLiteral("1")), QStringLiteral("LOW"));
    // No device has location 7, and the answer is an empty string rather than another device's
    // serial.
    EXPECT_EQ(monitor->getSerialNumber(QStringLiteral("7")), QString());
    // Text that does not parse reads as location 0, which no device has.
    EXPECT_EQ(monitor->getSerialNumber(QStringLiteral("zz")), QString());
}

TEST_F(IdentityTest, CameraNotOnUsbGetsAnIdOfItsNode)
{
    const VexaGstVideoDevice record =
        parseVideo(makeDevice("Built-in", "Video/Source", nullptr, v4l2Properties(0, "/sys/devices/platform/cam0")));
    // No table entry owns this sysfs path, so the ids count as 0 even though the properties name
    // 046d and 0825. The location is a made-up one for node 0.
    EXPECT_EQ(record.id, b64(QStringLiteral("0-0-fe000000")));
    EXPECT_EQ(record.realPath, QStringLiteral("0&&0&&0&&0&&%1").arg(0xFE000000u));
    EXPECT_TRUE(record.builtIn);
}

// v4l2loopback nodes: another program's is a camera of no vendor; the program's own (the node
// it writes, or one labelled for it) takes the virtual camera's ids, which the device manager
// never manages.
TEST_F(IdentityTest, LoopbackNodesAreCamerasUnlessTheyAreTheProgramsOwnVirtualCamera)
{
    using CMIO::DPA::VEXAVideo::Server::markOwnLoopbackNode;
    // Starts from an ordinary USB camera's properties and replaces the driver, so the vendor and
    // product ids left in them must be ignored for a loopback node.
    auto loopback = [&](int node, const char* label) {
        GstStructure* props = v4l2Properties(node, "/sys/devices/virtual/video4linux/video9");
        gst_structure_set(props, "v4l2.device.driver", G_TYPE_STRING, "v4l2 loopback", "v4l2.device.card", G_TYPE_STRING,
                          label, nullptr);
        return parseVideo(makeDevice(label, "Video/Source", nullptr, props));
    };
    const VexaGstVideoDevice other = loopback(9, "OBS Virtual Camera");
    EXPECT_EQ(other.vendorId, 0);
    EXPECT_EQ(other.product, VexaGstDevice::PRODUCT_UNKNOWN);
    EXPECT_TRUE(other.virtualDevice);

    // The node is the same as before; the label alone makes it the program's own.
    const VexaGstVideoDevice labelled = loopback(9, "Lumiscope Virtual Camera");
    EXPECT_EQ(labelled.vendorId, VexaGstProductIds::kUsbVendorId);
    EXPECT_EQ(labelled.productId, VexaGstProductIds::kVirtualCameraProductId);
    EXPECT_EQ(labelled.product, VexaGstDevice::PRODUCT_LUMISCOPE);

    // The mark belongs to the node path and lasts until it is taken back. It is removed right
    // after the parse so that the last check sees the node unmarked.
    markOwnLoopbackNode("/dev/video9", true);
    // The label says nothing about the program, so the recognition can come from the mark alone.
    // The final parse with the same label proves it by giving an unknown product again.
    const VexaGstVideoDevice written = loopback(9, "Dummy video device (0x0000)");
    markOwnLoopbackNode("/dev/video9", false);
    EXPECT_EQ(written.product, VexaGstDevice::PRODUCT_LUMISCOPE);
    EXPECT_EQ(loopback(9, "Dummy video device (0x0000)").product, VexaGstDevice::PRODUCT_UNKNOWN);
}

TEST_F(IdentityTest, ModelsAreRecognisedByIdsOrByName)
{
    // The name is both input and output of the recognition: expectedName is what it must read
    // afterwards, which differs from name when the model renames the device.
    struct Case {
        int vendor;
        int product;
        const char* name;
        VexaGstDevice::PRODUCT expected;
        const char* expectedName;
    };
    using namespace VexaGstProductIds;
    // Ids of -1 mean that none are known, which leaves the name to decide. Name matching respects
    // case: TW6869 is found and renamed, tw6869 is not. In "KR22 and Tessaline KR23" the bare KR22
    // does not count, so the full name wins.
    const Case cases[] = {
        {kUsbVendorId, kKX83ProductId2, "Capture", VexaGstDevice::PRODUCT_KX83, "Capture"},
        {kUsbVendorId, kKT42ProductId, "Capture", VexaGstDevice::PRODUCT_KT42, "Capture"},
        {kUsbVendorId, kProduct16ProductId2, "Webcam", VexaGstDevice::PRODUCT_QM65, "Webcam"},
        {kUsbVendorId, kVirtualCameraProductId, "Virtual", VexaGstDevice::PRODUCT_LUMISCOPE, "Virtual"},
        // A maker device with an unlisted product id keeps its name, whatever it says.
        {kUsbVendorId, 0x7777, "Tessaline KR22", VexaGstDevice::PRODUCT_UNKNOWN, "Tessaline KR22"},
        {kPciVendorId, kKX80PciDeviceId, "Card", VexaGstDevice::PRODUCT_KX80, "Card"},
        {kPciVendorId, 0x0081, "Card", VexaGstDevice::PRODUCT_UNKNOWN, "Card"},
        {0x1234, 0x5678, "USB TW6869 Capture", VexaGstDevice::PRODUCT_KR21, "Tessaline KR21"},
        {0x1234, 0x5678, "usb tw6869 capture", VexaGstDevice::PRODUCT_UNKNOWN, "usb tw6869 capture"},
        {-1, -1, "KR22 and Tessaline KR23", VexaGstDevice::PRODUCT_KR23, "KR22 and Tessaline KR23"},
        {-1, -1, "Tessaline KR22 HD", VexaGstDevice::PRODUCT_KR22, "Tessaline KR22 HD"},
        {-1, -1, "Webcam", VexaGstDevice::PRODUCT_UNKNOWN, "Webcam"},
    };
    for (const Case& c : cases) {
        // A fresh copy for each case, because the call may rewrite it.
        QString name = QString::fromLatin1(c.name);
        EXPECT_EQ(VexaGstDeviceMonitor::recognizeProduct(c.vendor, c.product, name), c.expected) << c.name;
        EXPECT_EQ(name, QString::fromLatin1(c.expectedName));
    }
}

TEST_F(IdentityTest, AirPodsAreSkippedWhateverTheCaseAndUnknownClassesToo)
{
    VexaGstAudioDevice record;
    // The mixed case shows that this name check ignores case, unlike the model names. The parse
    // answers -1, and the test drops its reference itself because it does not go through
    // parseVideo.
    GstDevice* pods = makeDevice("My aIrPoDs Pro", "Audio/Source", nullptr, nullptr);
    EXPECT_EQ(monitor->parseDevice(pods, record), -1);
    gst_object_unref(pods);
    // A sink is not a source of picture or sound, so its class is refused with the same -1.
    GstDevice* sink = makeDevice("Screen", "Video/Sink", nullptr, nullptr);
    EXPECT_EQ(monitor->parseDevice(sink, record), -1);
    gst_object_unref(sink);
}

TEST_F(IdentityTest, CapturesCardsOfBusPathsGetNamedAndCountedIds)
{
    // These cards bring a bus path but no vendor, product or location, so the name has to decide
    // which kind of id they get.
    auto card = [](const char* name, const char* bus) {
        return makeDevice(name, "Video/Source", nullptr,
                          gst_structure_new("props", "device.bus_path", G_TYPE_STRING, bus, nullptr));
    };
    // Counted per scan: a scan resets the counter.
    monitor->scanDevice(true);
    // The id of this model is a running number, not the bus path: the first card parsed after a
    // scan gets 0 and the next gets 1. It therefore depends on the order in which cards are met.
    EXPECT_EQ(parseVideo(card("TW6869 A", "pci-1")).id, b64(QStringLiteral("KR21-0")));
    EXPECT_EQ(parseVideo(card("TW6869 B", "pci-2")).id, b64(QStringLiteral("KR21-1")));
    // This model is told apart by name and bus path instead and does not use the counter.
    const VexaGstVideoDevice kr23 = parseVideo(card("Tessaline KR23", "pci-3"));
    EXPECT_EQ(kr23.id, b64(QStringLiteral("Tessaline KR23-pci-3")));
    // Such a camera keeps apart from the others in the list keyed by path.
    EXPECT_EQ(kr23.getPath(), kr23.id);
    // Without the new scan the same card would get the next number, KR21-2, instead of its first
    // id.
    monitor->scanDevice(true);
    EXPECT_EQ(parseVideo(card("TW6869 A", "pci-1")).id, b64(QStringLiteral("KR21-0")));
}

TEST_F(IdentityTest, CameraWithoutAnyIdentityIsReportedAndStillFilled)
{
    const VexaGstVideoDevice record = parseVideo(
        makeDevice("Odd", "Video/Source", nullptr, gst_structure_new("props", "x", G_TYPE_INT, 1, nullptr)), -1);
    // The parse failed, yet the name was filled in before that; just the id is left empty.
    EXPECT_EQ(record.name, QStringLiteral("Odd"));
    EXPECT_TRUE(record.id.isEmpty());
}

TEST_F(IdentityTest, AudioDeviceIdsFromEngineUidAndModelUid)
{
    // No serial number: the name is the key. Model uid "Mic:12:34" gives vendor 18, product 52.
    GstStructure* props = gst_structure_new("props", "uid", G_TYPE_STRING, "X", "model-uid", G_TYPE_STRING,
                                            "Mic:12:34", "transport", G_TYPE_UINT64, G_GUINT64_CONSTANT(0x75736220),
                                            "built-in", G_TYPE_BOOLEAN, FALSE, nullptr);
    GstDevice* device = makeDevice("Mic", "Audio/Source", nullptr, props);
    VexaGstAudioDevice record;
    ASSERT_EQ(monitor->parseDevice(device, record), 0);
    gst_object_unref(device);
    // The numbers in the model uid are hex: 12 is 18 and 34 is 52.
    EXPECT_EQ(record.vendorId, 18);
    EXPECT_EQ(record.productId, 52);
    // The name appears twice: first in place of the missing serial number, then as the device's
    // own name. The group id below leaves out the second one, so sound and picture of one unit can
    // share it.
    EXPECT_EQ(record.id, b64(QStringLiteral("18-52-Mic-Mic")));
    EXPECT_EQ(record.getPath(), record.id);
    EXPECT_EQ(record.groupId, b64(QStringLiteral("18-52-Mic")));

    // The mapping id of the maker's virtual audio device: five parts, hex to decimal.
    GstStructure* five = gst_structure_new("props", "uid", G_TYPE_STRING, "X:0A:0B:S:N", nullptr);
    // Starts with a text of its own so that the next check proves the call replaced it.
    QString mapping = QStringLiteral("kept");
    VexaGstDeviceMonitor::getAudioEngineDeviceMappingId(five, mapping);
    // The second and third parts change places on the way: 0B becomes 11 and comes first, 0A
    // becomes 10 and follows.
    EXPECT_EQ(mapping, b64(QStringLiteral("11-10-S-N")));
    // With four parts the uid does not fit the pattern, and the mapping keeps the value of the
    // call before.
    gst_structure_set(five, "uid", G_TYPE_STRING, "X:0A:0B:S", nullptr);
    VexaGstDeviceMonitor::getAudioEngineDeviceMappingId(five, mapping);
    EXPECT_EQ(mapping, b64(QStringLiteral("11-10-S-N")));
    // This structure was never handed to a device, so the test has to free it.
    gst_structure_free(five);
}

TEST_F(IdentityTest, PulseAudioMicrophoneOfAUsbCameraSharesTheCameraGroupAndHasAnAlsaPathAndElementPath)
{
    // Bus 1 and port 2 give 0x01200000. Camera and microphone must both lead to this one USB
    // device through their sysfs paths.
    const unsigned int location = VexaLinuxDeviceIdentity::locationIdOf(1, QStringLiteral("2"));
    addUsbCamera(location, QStringLiteral("SN-7"));
    const VexaGstVideoDevice camera = parseVideo(makeDevice(
        "HD Cam", "Video/Source", nullptr, v4l2Properties(0, "/sys/devices/usb1/1-2/1-2:1.0/video4linux/video0")));

    lumi::test::FakeAudioBackend::Device source;
    source.info.name = QStringLiteral("alsa_input.usb-cam");
    audio->inputs.insert(7, source);
    // The audio service gives the sysfs path without the leading /sys, while the table's prefix
    // has it; the lookup must bridge that. The card and device numbers are what the ALSA path is
    // made of.
    GstStructure* props = gst_structure_new(
        "pulse-proplist", "device.api", G_TYPE_STRING, "alsa", "device.class", G_TYPE_STRING, "sound",
        "alsa.card", G_TYPE_STRING, "2", "alsa.device", G_TYPE_STRING, "0", "sysfs.path", G_TYPE_STRING,
        "/devices/usb1/1-2/1-2:1.2/sound/card2", "device.vendor.id", G_TYPE_STRING, "046d", "device.product.id",
        G_TYPE_STRING, "0825", "device.serial", G_TYPE_STRING, "Vendor_Cam_SN-7", nullptr);
    GstDevice* device = makeDevice("Cam Microphone", "Audio/Source", "audio/x-raw, format=S16LE, layout=interleaved, rate=48000, channels=1",
                                   props, "pulsesrc", "alsa_input.usb-cam");
    VexaGstAudioDevice mic;
    ASSERT_EQ(monitor->parseDevice(device, mic), 0);
    gst_object_unref(device);
    EXPECT_EQ(mic.vendorId, 0x046d);
    EXPECT_EQ(mic.productId, 0x0825);
    // The plain serial of the USB device is used, not the longer text in device.serial. The group
    // id depends on this, since the camera's id is made from the same serial.
    EXPECT_EQ(mic.serialNumber, QStringLiteral("SN-7"));
    EXPECT_EQ(mic.groupId, camera.id);
    // The camera's id text with the microphone's name added, so the two stay distinct while their
    // group is the same.
    EXPECT_EQ(mic.id, b64(QStringLiteral("1133-2085-SN-7-Cam Microphone")));
    EXPECT_EQ(mic.getPath(), QStringLiteral("hw:2,0&&"));
    // The element path carries the audio service's device number.
    EXPECT_EQ(mic.realPath, QStringLiteral("0&&7"));
    EXPECT_FALSE(mic.desktopAudio);

    // The device class "monitor" marks a source that carries what an output plays. It needs no
    // vendor or product id to be accepted.
    GstStructure* monitorProps = gst_structure_new("pulse-proplist", "device.class", G_TYPE_STRING, "monitor", nullptr);
    GstDevice* desktop = makeDevice("Monitor of Speakers", "Audio/Source", nullptr, monitorProps);
    VexaGstAudioDevice desktopRecord;
    ASSERT_EQ(monitor->parseDevice(desktop, desktopRecord), 0);
    gst_object_unref(desktop);
    EXPECT_TRUE(desktopRecord.desktopAudio);
}

// --- sysfs and the USB registry ------------------------------------------------------------

void writeFile(const QString& path, const QByteArray& text)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    // A fatal check needs a function without a return value, and it leaves this helper alone: the
    // calling test goes on and fails at its own checks.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
}

TEST(SysfsFactsTest, ReadsUsbDevicesLocationsAndCaptureNodesFromATree)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString r = root.path();
    const QString device = r + QStringLiteral("/devices/pci0000:00/usb3/3-1/3-1.4");
    // As in the real sysfs, the values end with a line break, which the reader has to strip before
    // it parses or compares them.
    writeFile(device + QStringLiteral("/idVendor"), "046d\n");
    writeFile(device + QStringLiteral("/idProduct"), "0825\n");
    writeFile(device + QStringLiteral("/serial"), "ABC\n");
    writeFile(device + QStringLiteral("/bcdDevice"), "1a05\n");
    // Bus 3 and ports 1.4 give location 0x03140000, worked out from these two files.
    writeFile(device + QStringLiteral("/busnum"), "3\n");
    writeFile(device + QStringLiteral("/devpath"), "1.4\n");
    writeFile(device + QStringLiteral("/3-1.4:1.0/video4linux/video5/index"), "0\n");
    writeFile(device + QStringLiteral("/3-1.4:1.0/video4linux/video6/index"), "1\n");
    // The bus and class directories hold links into the device tree, so the reader has to follow
    // them to get from a node to its USB device.
    QDir().mkpath(r + QStringLiteral("/bus/usb/devices"));
    QDir().mkpath(r + QStringLiteral("/class/video4linux"));
    QFile::link(device, r + QStringLiteral("/bus/usb/devices/3-1.4"));
    QFile::link(device + QStringLiteral("/3-1.4:1.0/video4linux/video5"), r + QStringLiteral("/class/video4linux/video5"));
    QFile::link(device + QStringLiteral("/3-1.4:1.0/video4linux/video6"), r + QStringLiteral("/class/video4linux/video6"));

    VexaSysfsFactsSource source(r);
    const QList<VexaUsbDeviceFacts> devices = source.usbDevices();
    ASSERT_EQ(devices.size(), 1);
    EXPECT_EQ(devices.first().vendorId, 0x046d);
    EXPECT_EQ(devices.first().serialNumber, QStringLiteral("ABC"));
    EXPECT_EQ(devices.first().locationId, 0x03140000u);
    EXPECT_EQ(devices.first().releaseNumber, 0x1a05);

    VexaUsbDeviceFacts owner;
    // The path names the real /sys, but the lookup happens under the test's root. It climbs from
    // the video node to the nearest directory that describes a USB device.
    ASSERT_TRUE(source.usbDeviceOf(QStringLiteral("/sys/devices/pci0000:00/usb3/3-1/3-1.4/3-1.4:1.0/video4linux/video5"), owner));
    EXPECT_EQ(owner.locationId, 0x03140000u);
    // This directory lies above the device and has no id files. The search goes upwards, so the
    // device below it is not found.
    EXPECT_FALSE(source.usbDeviceOf(QStringLiteral("/sys/devices/pci0000:00/usb3"), owner));
    // The metadata node (index 1) is not the capture node.
    EXPECT_EQ(source.videoNodeAt(0x03140000u), QStringLiteral("/dev/video5"));
    EXPECT_EQ(source.videoNodeAt(0x03150000u), QString());
}

TEST(UsbRegistryTest, ListsDevicesWithSerialsAndGivesReleaseNumbers)
{
    lumi::test::ensureEngine();
    auto facts = std::make_shared<lumi::test::FakeFactsSource>();
    VexaUsbDeviceFacts withSerial;
    withSerial.serialNumber = QStringLiteral("Ünïcødé-1");
    // Has the top bit set again, this time to check that the value survives being passed around as
    // a signed int.
    withSerial.locationId = 0x81230000u;
    withSerial.releaseNumber = 0x0210;
    VexaUsbDeviceFacts hub;
    hub.locationId = 0x01000000u;
    hub.releaseNumber = 0x000A;
    // Two devices, one without a serial number: the list leaves that one out, but its release
    // number can still be asked for.
    facts->devices = {withSerial, hub};
    VexaLinuxDeviceIdentity::setFactsSource(facts);

    UsbMacIoInfo info;
    QList<UsbDeviceInfo> list;
    ASSERT_TRUE(info.update(list));
    ASSERT_EQ(list.size(), 1); // the device without a serial number is left out
    EXPECT_EQ(list.first().serialNumber, QStringLiteral("Ünïcødé-1"));
    EXPECT_EQ(static_cast<unsigned int>(list.first().locationId), 0x81230000u);
    EXPECT_FALSE(info.update(list)); // the list must be empty on entry
    EXPECT_EQ(list.size(), 1);

    QString version = QStringLiteral("unchanged");
    // An unknown location is not an error: the call returns true and leaves the text alone, so a
    // caller must set a default before asking.
    EXPECT_TRUE(info.getDeviceVersion(0x7, version));
    EXPECT_EQ(version, QStringLiteral("unchanged"));
    EXPECT_TRUE(info.getDeviceVersion(static_cast<int>(0x81230000u), version));
    // The upper byte is written without a leading zero and the lower one with two digits: 0x0210
    // becomes 2.10.
    EXPECT_EQ(version, QStringLiteral("2.10"));
    EXPECT_TRUE(info.getDeviceVersion(0x01000000, version));
    // The digits stay hex, in small letters: 0x000A gives 0.0a, not 0.10.
    EXPECT_EQ(version, QStringLiteral("0.0a"));
    EXPECT_EQ(UsbMacIoInfo::releaseNumberText(0x0102), QStringLiteral("1.02"));
    EXPECT_EQ(UsbMacIoInfo::releaseNumberText(0x1A05), QStringLiteral("1a.05"));
    EXPECT_EQ(UsbMacIoInfo::releaseNumberText(0x0000), QStringLiteral("0.00"));
    // The table is process-wide and this test has no fixture to clean up, so it clears the slot
    // itself.
    VexaLinuxDeviceIdentity::setFactsSource(nullptr);
}

} // namespace
