// The device-management interface of a voice engine handle: lists the maker's microphones,
// tells its client when capture devices arrive or leave, and activates a microphone: has the
// virtual audio driver publish a virtual microphone for it, waits for the driver's device and
// starts a processing engine from the microphone into that device. It owns every engine; the
// latest activation is the handle's active engine.
//
// Threads: the client and the device observer both use the client's (main) thread; the
// device list is used there only. The engine mutex guards the engine list and is taken before
// the handle mutex, never after it.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "AudioDeviceEngine.h"
#include "AudioDeviceList.h"
#include "AudioDeviceSdk.h"
#include "DeviceObserver.h"
#include "VirtualDriverControl.h"
#include "voxbridge/VoiceEngine.h"

namespace voxbridge {

class DeviceManagementInterface final : public INorvDeviceManagement {
public:
    // How long activation waits for the driver's device, and between two looks.
    static constexpr std::chrono::milliseconds kDeviceWait{6000};
    static constexpr std::chrono::milliseconds kDevicePoll{50};

    explicit DeviceManagementInterface(AudioDeviceSdk* owner);
    // Stops and deletes every engine and has the driver remove each one's virtual microphone.
    ~DeviceManagementInterface() override;

    int getSupportAudioDeviceCount(NORV_AUDIO_DEVICE_TYPE type, int& count) override;
    int getDeviceInfo(NORV_AUDIO_DEVICE_TYPE type, int index, wchar_t* deviceId, wchar_t* deviceName,
                      wchar_t* pnpId) override;
    int setActiveDevice(wchar_t* deviceId, bool active) override;
    int getActiveDevice(wchar_t* deviceId) override;
    int setDeviceMonitorNotify(NorvDeviceCallback callback, void* context) override;

    static void deviceMonitorCallback(DEVICE_OBSERVER_TYPE type, std::string uniqueId, std::string modelId,
                                      std::string name, void* context);
    void updateDeviceList(NORV_AUDIO_DEVICE_EVENT event, const std::string& uniqueId, const std::string& modelId);
    void removeDevice(const std::string& id);
    // The driver's output device whose id text holds the driver bundle id, "LUMISCOPE" and
    // inputId; false (both left as they were) when there is none.
    static bool findOutputDevice(const std::string& inputId, AudioDevice& device, std::string& outputId);

    size_t engineCount();

private:
    AudioDevice deviceInList(const std::string& id) const;
    void rebuildList();

    AudioDeviceSdk* m_owner;
    std::unique_ptr<AudioDeviceList> m_deviceList;
    std::mutex m_engineMutex;
    std::vector<std::unique_ptr<AudioDeviceEngine>> m_engines;
    VirtualDriverControl m_driver;
    DeviceObserver m_observer;
    NorvDeviceCallback m_callback = nullptr;
    void* m_context = nullptr;
};

} // namespace voxbridge
