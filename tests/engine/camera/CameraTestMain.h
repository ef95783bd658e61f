// The main of the camera test programs: the test cameras the device monitor lists, the engine
// started once, a first device scan, then the tests.
#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <gtest/gtest.h>

#include "EngineTestSupport.h"
#include "VexaGstDeviceMonitor.h"

namespace lumi::test {

// Runs the program's tests with `cameras` as the monitor's test cameras; the exit code.
inline int runWithTestCameras(int& argc, char** argv, const QByteArray& cameras)
{
    qputenv("LUMISCOPE_TEST_CAMERAS", cameras);
    // Qt stays off GLib's default context: the engine's GLib thread runs it.
    qputenv("QT_NO_GLIB", "1");
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    ensureEngine();
    if (!VexaGstDeviceMonitor::instance()->scan()) {
        return 1;
    }
    const int result = RUN_ALL_TESTS();
    VexaGstDeviceMonitor::destroyInstance();
    return result;
}

} // namespace lumi::test
