#include "SystemServices.h"

#include "KzqHotKey.h"
#include "MacAudioMgr.h"
#include "MacCamera.h"
#include "MacHidDevice.h"
#include "MacHotKeyManager.h"

#include <mutex>

namespace lensctl {
namespace {

std::mutex& servicesMutex()
{
    static std::mutex m;
    return m;
}
std::shared_ptr<SystemServices>& servicesSlot()
{
    static std::shared_ptr<SystemServices> s;
    return s;
}

}  // namespace

std::shared_ptr<SystemServices> services()
{
    std::lock_guard<std::mutex> lock(servicesMutex());
    if (!servicesSlot())
        servicesSlot() = createLinuxSystemServices();
    return servicesSlot();
}

void installServices(std::shared_ptr<SystemServices> replacement)
{
    MacHotKeyManager::resetShared();
    KzqHotKeyCenter::resetShared();
    MacAudioMgr::destroyShared();
    MacCameraManager::resetShared();
    MacHidDeviceManager::resetShared();
    std::shared_ptr<SystemServices> old;
    {
        std::lock_guard<std::mutex> lock(servicesMutex());
        old.swap(servicesSlot());
        servicesSlot() = std::move(replacement);
    }
}

}  // namespace lensctl
