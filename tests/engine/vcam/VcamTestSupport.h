// Set-up shared by the virtual camera tests: the engine, the service started and one YUY2
// 30 fps device published on it.
#pragma once

#include <gtest/gtest.h>

#include <QSize>
#include <QString>

#include <functional>
#include <string>
#include <vector>

#include "devices/DeviceManager.h"
#include "EngineTestSupport.h"
#include "MacDeviceManager.h"
#include "dalrelay/VcamClient.h"

namespace lumi::test {

// Starts the service and publishes a YUY2 device of `size` at 30 fps named `name`, labelled
// `label`. A failure ends the calling test: call it under ASSERT_NO_FATAL_FAILURE.
inline void startServiceWithDevice(Medora::Lumiscope::MacDeviceManager*& manager, const QString& name,
                                   const QString& label, QSize size, QString& deviceId)
{
    using namespace Medora::Lumiscope;
    ensureEngine();
    manager = qobject_cast<MacDeviceManager*>(DeviceManager::getInstance());
    ASSERT_NE(manager, nullptr);
    ASSERT_TRUE(manager->startService());
    Medora::VideoProperty property;
    property.addSupportedProperty(VIDEO_FORMAT_YUY2, size, VexaGstFrameRate(30, 1));
    ASSERT_TRUE(manager->createDevice(name, label, property, deviceId));
}

// Opens `client` on the service at `socketPath`, lists the one published device into `states`
// and starts its stream. Call it under ASSERT_NO_FATAL_FAILURE.
inline void connectAndStartStream(vcam::VcamClient& client, const std::string& socketPath,
                                  std::vector<vcam::DeviceState>& states)
{
    ASSERT_TRUE(client.open(socketPath));
    ASSERT_EQ(client.connect(), 0);
    ASSERT_EQ(client.getDeviceStates(states), 0);
    ASSERT_EQ(states.size(), 1u);
    ASSERT_EQ(client.startStream(states[0].guid), 0);
}

// A fixture's tear-down: stops the service (which joins the threads that emit signals), drops
// the manager's connections, then `dropListeners` (what collected the signals), and removes
// the device with the service started once more.
inline void stopServiceAndRemoveDevice(Medora::Lumiscope::MacDeviceManager* manager, const QString& deviceId,
                                       const std::function<void()>& dropListeners)
{
    manager->stopService();
    manager->disconnect();
    dropListeners();
    manager->startService();
    manager->destroyDevice(deviceId);
    manager->stopService();
}

} // namespace lumi::test
