#include "VexaGstDeviceMonitor.h"

#include "VexaGstLog.h"

namespace {
const char* kTag = "DeviceMonitor";
}

VexaGstDeviceMonitor* VexaGstDeviceMonitor::s_instance = nullptr;
QMutex VexaGstDeviceMonitor::s_instanceMutex;

VexaGstDeviceMonitor* VexaGstDeviceMonitor::instance()
{
    QMutexLocker lock(&s_instanceMutex);
    if (!s_instance) {
        s_instance = new VexaGstDeviceMonitor();
    }
    return s_instance;
}

void VexaGstDeviceMonitor::destroyInstance()
{
    QMutexLocker lock(&s_instanceMutex);
    delete s_instance;
    s_instance = nullptr;
}

bool VexaGstDeviceMonitor::scan()
{
    VEXA_ENTER(kTag, LOG_LEVEL_DEBUG);
    VEXA_LEAVE(kTag, LOG_LEVEL_DEBUG);
    return true;
}
