// Watches audio capture devices arriving and leaving (the platform's capture-device
// notifications, delivered on the main queue) and reports them to one callback, so the
// callback runs on the application's main thread. Arrivals of virtual devices (transport
// 'virt', such as the driver's own virtual microphones) are not reported; their removals are.
// Reports before addObserver are dropped.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "coreaudio/CaptureDevices.h"

namespace voxbridge {

enum DEVICE_OBSERVER_TYPE : int32_t { DEVICE_OBSERVER_CONNECTED = 1, DEVICE_OBSERVER_DISCONNECTED = 2 };

using DeviceObserverCallback = void (*)(DEVICE_OBSERVER_TYPE type, std::string uniqueId, std::string modelId,
                                        std::string name, void* context);

class DeviceObserver {
public:
    // Registers at once.
    DeviceObserver();
    // Both registrations are removed: no report after it returns.
    ~DeviceObserver();
    DeviceObserver(const DeviceObserver&) = delete;
    DeviceObserver& operator=(const DeviceObserver&) = delete;

    // One client: replaces an earlier callback and context.
    void addObserver(DeviceObserverCallback callback, void* context);
    void connect(const coreaudio::CaptureDevice& device);
    void disconnect(const coreaudio::CaptureDevice& device);

private:
    struct Tokens {
        coreaudio::CaptureDeviceObserverToken disconnected = 0;
        coreaudio::CaptureDeviceObserverToken connected = 0;
    };
    std::unique_ptr<Tokens> m_tokens;
    DeviceObserverCallback m_callback = nullptr;
    void* m_context = nullptr;
};

} // namespace voxbridge
