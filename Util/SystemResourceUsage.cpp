#include "SystemResourceUsage.h"

#include "SystemInfo4Macos.h"

#include <QMutex>

SystemResourceUsage* SystemResourceUsage::singleton()
{
    static QMutex lock;
    static SystemResourceUsage* instance = nullptr;
    QMutexLocker guard(&lock);
    if (!instance) {
        instance = new SystemResourceUsage(); // lives until the process ends
    }
    return instance;
}

int SystemResourceUsage::getCpuUsage()
{
    return static_cast<int>(getCpuUsage4Macos());
}

int SystemResourceUsage::getRamUsage()
{
    return static_cast<int>(getAvailableMemory4Macos());
}

int SystemResourceUsage::getGpuUsage()
{
    return 0;
}
