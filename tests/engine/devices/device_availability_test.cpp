// The availability check of a camera record and the in-use query behind it.
#include <QFile>
#include <QTemporaryFile>
#include <gtest/gtest.h>
#include <unistd.h>

#include "DeviceTestSupport.h"
#include "EngineTestSupport.h"
#include "VexaCameraUsage.h"
#include "VexaGstDevice.h"
#include "VexaGstProductIds.h"

namespace {

TEST(CameraUsageTest, FindsTheProcessesHoldingAFile)
{
    QTemporaryFile file;
    ASSERT_TRUE(file.open());
    EXPECT_TRUE(VexaCameraUsage::processesHolding(file.fileName()).contains(static_cast<int>(getpid())));
    EXPECT_TRUE(VexaCameraUsage::processesHolding(QStringLiteral("/no/such/node")).isEmpty());
}

TEST(CameraUsageTest, AnUnknownCameraIsAFailureAndLeavesTheFlag)
{
    lumi::test::ensureEngine();
    bool available = true;
    EXPECT_FALSE(VexaCameraUsage::isDeviceAvailable("/dev/video-none", available));
    EXPECT_TRUE(available);
    available = false;
    // A regular file is no camera.
    QTemporaryFile file;
    ASSERT_TRUE(file.open());
    EXPECT_FALSE(VexaCameraUsage::isDeviceAvailable(file.fileName().toUtf8().constData(), available));
    EXPECT_FALSE(available);
    EXPECT_FALSE(VexaCameraUsage::isDeviceAvailable("lumitestcamera:999999", available));
    EXPECT_FALSE(VexaCameraUsage::isDeviceAvailable(nullptr, available));
}

TEST(CameraUsageTest, ADeviceNodeHeldOpenIsOccupied)
{
    lumi::test::ensureEngine();
    QFile null(QStringLiteral("/dev/null"));
    ASSERT_TRUE(null.open(QIODevice::ReadOnly));
    bool available = true;
    ASSERT_TRUE(VexaCameraUsage::isDeviceAvailable("/dev/null", available));
    EXPECT_FALSE(available);
}

class AvailabilityTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        lumi::test::ensureEngine();
        facts = std::make_shared<lumi::test::FakeFactsSource>();
        VexaLinuxDeviceIdentity::setFactsSource(facts);
    }
    void TearDown() override { VexaLinuxDeviceIdentity::setFactsSource(nullptr); }

    static VexaGstVideoDevice record(int product, int vendor, int productId, const char* uid)
    {
        VexaGstVideoDevice device;
        device.id = QStringLiteral("camera");
        device.realPath = QStringLiteral("%1&&0&&%2&&%3&&%4").arg(product).arg(vendor).arg(productId).arg(0x01200000u);
        device.uid = QString::fromLatin1(uid);
        return device;
    }

    std::shared_ptr<lumi::test::FakeFactsSource> facts;
};

TEST_F(AvailabilityTest, DecisionByTheCameraKind)
{
    bool available = true;

    // No five-field path (a camera identified by serial or bus path): the check fails.
    VexaGstVideoDevice noPath;
    noPath.uid = QStringLiteral("/dev/null");
    EXPECT_FALSE(noPath.checkDeviceAvailablibity(available));

    // Another vendor: the in-use query alone; /dev/null is held by this process.
    QFile null(QStringLiteral("/dev/null"));
    ASSERT_TRUE(null.open(QIODevice::ReadOnly));
    VexaGstVideoDevice other = record(0, 0x1234, 0x5678, "/dev/null");
    ASSERT_TRUE(other.checkDeviceAvailablibity(available));
    EXPECT_FALSE(available);
    other.uid = QStringLiteral("/dev/video-none");
    EXPECT_FALSE(other.checkDeviceAvailablibity(available));

    // A maker camera read through the UVC source element: the exclusive-open probe first; no
    // camera at its location is a failure, whatever the in-use query would say.
    using namespace VexaGstProductIds;
    VexaGstVideoDevice maker = record(8, kUsbVendorId, kProduct8ProductId, "/dev/null");
    EXPECT_FALSE(maker.checkDeviceAvailablibity(available));
    EXPECT_EQ(maker.product, VexaGstDevice::PRODUCT_CAMERA_8); // read back from the path
    // Products 22 and 23 skip that probe and are judged by the in-use query.
    VexaGstVideoDevice skip = record(22, kUsbVendorId, kProduct22ProductId, "/dev/null");
    ASSERT_TRUE(skip.checkDeviceAvailablibity(available));
    EXPECT_FALSE(available);
    // A camera the UVC element does not read (the 10-bit capture devices) has no probe either.
    VexaGstVideoDevice tenBit = record(6, kUsbVendorId, kKT41ProductId, "/dev/null");
    ASSERT_TRUE(tenBit.checkDeviceAvailablibity(available));
    EXPECT_FALSE(available);
}

TEST_F(AvailabilityTest, ExclusiveOpenProbeReadsANodeThatIsNoCameraAsIdle)
{
    // /dev/null opens but has no capture queue: nothing refuses, so nothing streams.
    facts->nodes.insert(0x01200000u, QStringLiteral("/dev/null"));
    using namespace VexaGstProductIds;
    VexaGstVideoDevice maker = record(8, kUsbVendorId, kProduct8ProductId, "/dev/video-none");
    bool available = false;
    EXPECT_TRUE(maker.isDeviceAvailableUvc(kUsbVendorId, kProduct8ProductId, 0x01200000u, available));
    EXPECT_TRUE(available);
    // Available there, so the in-use query is asked as well; it knows no such node.
    EXPECT_FALSE(maker.checkDeviceAvailablibity(available));
}

TEST_F(AvailabilityTest, ATestCameraWithTheMakersIdsIsProbedThroughItsProvider)
{
    using namespace VexaGstProductIds;
    GstDeviceProvider* provider = gst_device_provider_factory_get_by_name("lumitestcameraprovider");
    ASSERT_NE(provider, nullptr);
    const QByteArray entry = QStringLiteral("Maker Test:%1:%2:YUY2/640x480@30")
                                 .arg(kUsbVendorId, 0, 16)
                                 .arg(kKX82ProductId, 0, 16)
                                 .toUtf8();
    gint index = -1;
    g_signal_emit_by_name(provider, "add-camera", entry.constData(), &index);
    ASSERT_GE(index, 1000);
    const QByteArray uid = QStringLiteral("lumitestcamera:%1").arg(index).toUtf8();
    VexaGstVideoDevice camera = record(2, kUsbVendorId, kKX82ProductId, uid.constData());
    bool available = false;
    ASSERT_TRUE(camera.checkDeviceAvailablibity(available));
    EXPECT_TRUE(available);

    const QByteArray launch = QStringLiteral("lumitestcamerasrc device-index=%1 ! fakesink").arg(index).toUtf8();
    GstElement* pipeline = gst_parse_launch(launch.constData(), nullptr);
    ASSERT_NE(pipeline, nullptr);
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    ASSERT_NE(gst_element_get_state(pipeline, nullptr, nullptr, 5 * GST_SECOND), GST_STATE_CHANGE_FAILURE);
    ASSERT_TRUE(camera.checkDeviceAvailablibity(available));
    EXPECT_FALSE(available);
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(pipeline);
    gboolean removed = FALSE;
    g_signal_emit_by_name(provider, "remove-camera", index, &removed);
    EXPECT_FALSE(camera.checkDeviceAvailablibity(available)); // gone
    gst_object_unref(provider);
}

} // namespace
