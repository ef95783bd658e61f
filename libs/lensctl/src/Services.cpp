/*
 * Hands out the shared system services, making the Linux ones on first use, and replaces them
 * after dropping the managers that were built on them.
 */
#include "SystemServices.h"

#include "KzqHotKey.h"
#include "MacAudioMgr.h"
#include "MacCamera.h"
#include "MacHidDevice.h"
#include "MacHotKeyManager.h"
#include "SharedInstance.h"

#include <mutex>

namespace lensctl {
std::shared_ptr<SystemServices> services()
{
    return SharedInstance<SystemServices>::get(createLinuxSystemServices);
}

void installServices(std::shared_ptr<SystemServices> replacement)
{
    MacHotKeyManager::resetShared();
    KzqHotKeyCenter::resetShared();
    MacAudioMgr::destroyShared();
    MacCameraManager::resetShared();
    MacHidDeviceManager::resetShared();
    // Comes last, so the managers are reset while the old services are still installed; after
    // nullptr, the next services() call makes the Linux ones.
    SharedInstance<SystemServices>::swap(std::move(replacement));
}

}  // namespace lensctl
