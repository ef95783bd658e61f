// The video property panel in the program as it runs (under xvfb-run), with an ordinary webcam
// that has its own picture controls (a test camera announced with ":controls": brightness,
// contrast, saturation, sharpness, gain, white balance, backlight compensation, power-line
// frequency, exposure and its priority, focus, zoom, pan and tilt; no hue, gamma, iris or colour
// enable). Opened from the side bar as a user does, the panel shows exactly the cells of the
// controls the camera has, and moving the brightness slider changes the camera's brightness,
// read back from the camera itself. The panel's picture: <build>/ui-shots/property_panel_webcam_basic.png.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QPushButton>
#include <QSettings>
#include <QSlider>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <gst/gst.h>
#include <linux/videodev2.h>

#include "AppIdentity.h"
#include "AppMain.h"
#include "AppTestSupport.h"
#include "LumiscopeV4.h"
#include "SceneManager.h"
#include "ServiceSettings.h"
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

    // The program runs its graph on the camera and the camera's child is selected.
    static void waitForTheLivePicture()
    {
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        ASSERT_TRUE(waitUntil([] { return window->mainUiState() == MAIN_UI_STATE_NORMAL; }, 30000));
        ASSERT_TRUE(waitUntil([] { return SceneManager::singleton()->m_bIsGraphRun.load(); }, 60000));
        auto* tabs = window->findChild<QTabWidget*>("tabWidget");
        ASSERT_NE(tabs, nullptr);
        ASSERT_TRUE(waitUntil([&] { return tabs->count() >= 1; }, 120000));
        SCENE_CHILD_INFO child;
        ASSERT_TRUE(waitUntil([&] { return SceneManager::singleton()->getCurrentChildInfo(child); }, 60000));
    }

    // Opens the video property panel with the side bar's button, as a user does.
    static WidgetProperty* openPanel()
    {
        for (WidgetFunctionBtn* button : window->findChildren<WidgetFunctionBtn*>()) {
            if (button->type() == WidgetFunctionBtn::FUNC_BTN_VIDEO_PROPERTY) {
                EXPECT_TRUE(waitUntil([&] { return button->isVisible() && button->isEnabled(); }, 30000));
                QTest::mouseClick(button->findChild<QPushButton*>("functionBtn"), Qt::LeftButton);
                auto* panel = qobject_cast<WidgetProperty*>(button->panel());
                EXPECT_TRUE(panel && waitUntil([&] { return panel->isVisible(); }, 10000));
                return panel;
            }
        }
        ADD_FAILURE() << "no video property button in the side bar";
        return nullptr;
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

int g_result = 1;

// The tests run inside the program's own event loop, once it has started.
void scheduleTests()
{
    QTimer::singleShot(0, qApp, [] {
        g_result = RUN_ALL_TESTS();
        QCoreApplication::exit(g_result);
    });
}
Q_COREAPP_STARTUP_FUNCTION(scheduleTests)

} // namespace

// The program's own start-up (lumi::app::run) in this process, with the tests in its event loop.
int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    qputenv("LUMISCOPE_TEST_CAMERAS", "Desk Webcam:046d:085e:YUY2/1280x720@30:controls");
    lumi::applyApplicationIdentity();
    QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).removeRecursively();
    {
        QSettings config(ServiceSettings::configPath(), QSettings::IniFormat);
        // The control server on a free port: other programs under test may hold the usual one.
        config.setValue(QStringLiteral("Services/ControlServerPort"), 0);
        // The software renderer keeps the processor busy: the user has ticked "do not remind
        // me today" on the resource warning, whose dialog would wait.
        config.setValue(QStringLiteral("Global/ResourceMsgAllowTime"),
                        QDateTime::currentMSecsSinceEpoch() + 24LL * 3600 * 1000);
    }
    lumi::app::run(argc, argv);
    return g_result;
}
