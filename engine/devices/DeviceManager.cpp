#include "DeviceManager.h"

#include "VexaGstLog.h"

namespace Medora::Lumiscope {

namespace {
const char* kTag = "Lumiscope::DeviceManager";
}

DeviceManager* DeviceManager::s_instance = nullptr;
QMutex DeviceManager::s_instanceMutex;

DeviceManager* DeviceManager::getInstance()
{
    QMutexLocker lock(&s_instanceMutex);
    if (!s_instance) {
        s_instance = new DeviceManager();
    }
    return s_instance;
}

void DeviceManager::destroyInstance()
{
    DeviceManager* instance = nullptr;
    {
        QMutexLocker lock(&s_instanceMutex);
        instance = s_instance;
        s_instance = nullptr;
    }
    delete instance;
}

DeviceManager::~DeviceManager()
{
    QMutexLocker lock(&s_instanceMutex);
    if (s_instance == this) {
        s_instance = nullptr;
    }
}

bool DeviceManager::startService()
{
    VEXA_ENTER(kTag, LOG_LEVEL_DEBUG);
    VEXA_LOG(kTag, LOG_LEVEL_WARNING, "the virtual camera service is not available");
    VEXA_LEAVE(kTag, LOG_LEVEL_DEBUG);
    return m_running;
}

void DeviceManager::stopService()
{
    VEXA_ENTER(kTag, LOG_LEVEL_DEBUG);
    m_running = false;
    VEXA_LEAVE(kTag, LOG_LEVEL_DEBUG);
}

} // namespace Medora::Lumiscope
