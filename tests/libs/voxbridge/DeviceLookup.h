// The object id the audio layer gives the device of a uid, 0 when no device has it: how the
// libvoxbridge tests and the voice engine benchmark open a device they added to the fake audio
// service (or a PulseAudio server's own device).
#pragma once

#include <string>
#include <vector>

#include "AudioDevice.h"
#include "coreaudio/CoreAudio.h"

namespace lumi::test {

inline coreaudio::AudioObjectID deviceWithUid(const std::string& uid)
{
    using namespace coreaudio;
    const AudioObjectPropertyAddress devices{kAudioHardwarePropertyDevices, kAudioObjectPropertyScopeGlobal, 0};
    UInt32 size = 0;
    if (AudioObjectGetPropertyDataSize(kAudioObjectSystemObject, &devices, 0, nullptr, &size) != noErr) {
        return 0;
    }
    std::vector<AudioObjectID> ids(size / sizeof(AudioObjectID));
    AudioObjectGetPropertyData(kAudioObjectSystemObject, &devices, 0, nullptr, &size, ids.data());
    for (AudioObjectID id : ids) {
        if (voxbridge::AudioDevice(voxbridge::AudioDevice::DEVICE_TYPE_OUTPUT, id).getDeviceUID() == uid) {
            return id;
        }
    }
    return 0;
}

} // namespace lumi::test
