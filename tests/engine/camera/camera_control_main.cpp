// The camera-control tests run against a test camera that the device monitor lists, with the
// fake webcam at its USB location.
#include <QCoreApplication>
#include <gtest/gtest.h>

#include "CameraControlFixture.h"
#include "EngineTestSupport.h"

int main(int argc, char** argv)
{
    qputenv("LUMISCOPE_TEST_CAMERAS", lumi::test::controlCameraEntry());
    // Qt stays off GLib's default context: the engine's GLib thread runs it.
    qputenv("QT_NO_GLIB", "1");
#if defined(__SANITIZE_ADDRESS__)
    qputenv("GST_REGISTRY_FORK", "no");
#endif
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    lumi::test::ensureEngine();
    if (!VexaGstDeviceMonitor::instance()->scan()) {
        return 1;
    }
    const int result = RUN_ALL_TESTS();
    VexaGstDeviceMonitor::destroyInstance();
    return result;
}
