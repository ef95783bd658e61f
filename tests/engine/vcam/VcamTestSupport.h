// Set-up shared by the virtual camera tests: the engine, the service started and one YUY2
// 30 fps device published on it.
#pragma once

#include <gtest/gtest.h>

#include <QSize>
#include <QString>

#include "DeviceManager.h"
#include "EngineTestSupport.h"
#include "MacDeviceManager.h"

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

} // namespace lumi::test
