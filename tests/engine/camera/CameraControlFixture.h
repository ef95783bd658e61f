// A camera the device monitor lists (a test camera of our plug-in) whose UVC controls are
// the fake webcam's: the transport finder puts the fake at the camera's USB location.
#pragma once

#include <QFile>
#include <QString>
#include <gtest/gtest.h>

#include "CameraTestSupport.h"
#include "EngineTestSupport.h"
#include "GraphHelper.h"
#include "VexaGstDeviceMonitor.h"
#include "VexaGstLog.h"
#include "VexaUvcControl.h"

namespace lumi::test {

// The entry of the camera the monitor lists (another maker's ids), with an ordinary webcam's
// controls (the tests put the fake webcam in their place, but one).
inline const char* controlCameraEntry()
{
    return "UVC Test Camera:1234:5678:YUY2/640x480@30:controls";
}

// Whether the engine log holds a line with that text (the log is flushed first).
inline bool engineLogContains(const QString& text)
{
    VexaGstLog::flush();
    QFile file(engineLogPath());
    return file.open(QIODevice::ReadOnly) && QString::fromUtf8(file.readAll()).contains(text);
}

class CameraControlTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        VexaGstDeviceMonitor* monitor = VexaGstDeviceMonitor::instance();
        for (int i = 0; i < monitor->videoDeviceSize(); ++i) {
            const VexaGstVideoDevice device = monitor->videoDevice(i);
            if (device.name == QLatin1String("UVC Test Camera")) {
                path = device.getPath();
                int product = 0, index = 0, vendor = 0, productId = 0;
                ASSERT_TRUE(GraphHelper::getVideoDevicePath(device.realPath, product, index, vendor, productId,
                                                            location));
            }
        }
        ASSERT_FALSE(path.isEmpty()) << "the monitor does not list the test camera";
        camera = makeWebcam();
        auto shared = camera;
        const unsigned int at = location;
        VexaUvcControl::setTransportFinder([shared, at](unsigned int wanted) {
            return wanted == at ? std::static_pointer_cast<VexaUvcTransport>(shared) : nullptr;
        });
    }
    void TearDown() override { VexaUvcControl::setTransportFinder({}); }

    QString path;
    unsigned int location = 0;
    std::shared_ptr<VexaUvcFakeDevice> camera;
};

} // namespace lumi::test
