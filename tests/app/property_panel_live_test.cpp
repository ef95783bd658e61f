// The video property panel in the program as it runs (under xvfb-run), with an ordinary webcam
// that has its own picture controls (a test camera announced with ":controls": brightness,
// contrast, saturation, sharpness, gain, white balance, backlight compensation, power-line
// frequency, exposure and its priority, focus, zoom, pan and tilt; no hue, gamma, iris or colour
// enable). Opened from the side bar as a user does, the panel shows exactly the cells of the
// controls the camera has, and moving the brightness slider changes the camera's brightness,
// read back from the camera itself. The panel's picture: <build>/ui-shots/property_panel_webcam_basic.png.
#include <gtest/gtest.h>

#include <QDir>
#include <QSlider>
#include <QTest>

#include <gst/gst.h>
#include <linux/videodev2.h>

#include "AppTestSupport.h"
#include "LiveProgramSupport.h"
#include "LumiscopeV4.h"
#include "SceneManager.h"
#include "TrayIconController.h"
#include "WidgetFunctionBtn.h"
#include "widgetproperty.h"

namespace {

using lumi::test::waitUntil;

// The camera is the first test camera: device index 1000.
constexpr int kCameraIndex = 1000;

// The camera's current value of a V4L2 control, asked of the camera (its provider) directly;
// -1 when it does not answer.
int cameraValue(unsigned int id)
{
    GstDeviceProvider* provider = gst_device_provider_factory_get_by_name("lumitestcameraprovider");
    if (!provider) {
        return -1;
    }
    v4l2_control control = {id, 0};
    gint result = -1;
    g_signal_emit_by_name(provider, "control-ioctl", kCameraIndex, gulong(VIDIOC_G_CTRL), &control, &result);
    gst_object_unref(provider);
    return result == 0 ? control.value : -1;
}

class PropertyPanel : public ::testing::Test {
protected:
    static void SetUpTestSuite() { window = TrayIconController::singleton()->mainWindow(); }

    static void waitForTheLivePicture() { lumi::test::waitForTheLivePicture(window); }
    // Opens the video property panel with the side bar's button, as a user does.
    static WidgetProperty* openPanel()
    {
        return lumi::test::openSidePanel<WidgetProperty>(window, WidgetFunctionBtn::FUNC_BTN_VIDEO_PROPERTY,
                                                         "video property");
    }

    static LumiscopeV4* window;
};

LumiscopeV4* PropertyPanel::window = nullptr;

// Whether each cell is shown (not hidden for a control the camera lacks).
std::vector<bool> shown(const QList<QWidget*>& cells)
{
    std::vector<bool> result;
    for (QWidget* cell : cells) {
        result.push_back(!cell->isHidden());
    }
    return result;
}

TEST_F(PropertyPanel, ShowsTheWebcamsControlsAndItsSliderReachesTheCamera)
{
    waitForTheLivePicture();
    WidgetProperty* panel = openPanel();
    ASSERT_NE(panel, nullptr);
    // Basic: brightness, contrast, hue, saturation, sharpness.
    const std::vector<bool> basic{true, true, false, true, true};
    // Advanced: low-light compensation (exposure priority), colour enable, power-line frequency,
    // backlight compensation, exposure, gain, gamma, white balance, iris.
    const std::vector<bool> advanced{true, false, true, true, true, true, false, true, false};
    EXPECT_TRUE(waitUntil([&] { return shown(panel->basicCells()) == basic; }, 30000));
    EXPECT_EQ(shown(panel->basicCells()), basic);
    EXPECT_TRUE(waitUntil([&] { return shown(panel->advancedCells()) == advanced; }, 30000));
    EXPECT_EQ(shown(panel->advancedCells()), advanced);
    QDir().mkpath(QStringLiteral(LUMI_SCREENSHOT_DIR));
    panel->grab().save(QStringLiteral(LUMI_SCREENSHOT_DIR "/property_panel_webcam_basic.png"));

    // The brightness slider, moved with the keys to its ends: the camera's brightness follows to
    // the ends of its range (0 to 255), and back to where it was.
    auto* slider = panel->basicCells().at(0)->findChild<QSlider*>("propertySlider");
    ASSERT_NE(slider, nullptr);
    ASSERT_TRUE(waitUntil([&] { return slider->isVisible() && slider->isEnabled(); }, 30000));
    EXPECT_EQ(cameraValue(V4L2_CID_BRIGHTNESS), 128);
    const int start = slider->value();
    QTest::keyClick(slider, Qt::Key_End);
    EXPECT_TRUE(waitUntil([] { return cameraValue(V4L2_CID_BRIGHTNESS) == 255; }, 10000))
        << cameraValue(V4L2_CID_BRIGHTNESS);
    QTest::keyClick(slider, Qt::Key_Home);
    EXPECT_TRUE(waitUntil([] { return cameraValue(V4L2_CID_BRIGHTNESS) == 0; }, 10000))
        << cameraValue(V4L2_CID_BRIGHTNESS);
    slider->setValue(start);
    EXPECT_TRUE(waitUntil([] { return cameraValue(V4L2_CID_BRIGHTNESS) == 128; }, 10000))
        << cameraValue(V4L2_CID_BRIGHTNESS);
}

} // namespace

// The program's own start-up in this process, with the tests in its event loop.
int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    qputenv("LUMISCOPE_TEST_CAMERAS", "Desk Webcam:046d:085e:YUY2/1280x720@30:controls");
    return lumi::test::runTheProgramWithTheTests(argc, argv, true);
}
