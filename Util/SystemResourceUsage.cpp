/*
 * Forwards to the free query functions and cuts their figures towards zero, so 18.75 becomes 18
 * and -1 stays -1.
 */
#include "SystemResourceUsage.h"

#include "ProcessSingleton.h"
#include "SystemInfo4Macos.h"

SystemResourceUsage* SystemResourceUsage::singleton()
{
    return processSingleton<SystemResourceUsage>([] { return new SystemResourceUsage(); });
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
