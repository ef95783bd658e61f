// The maker's audio devices in one direction, as the audio layer enumerates them, each known
// by a device id derived from its uids:
//  - output devices: "<device uid>:<model uid>";
//  - input devices: the device uid's first field when it has exactly two fields and the first
//    is a hardware address; otherwise, with a device uid of four or more fields and a model
//    uid of three or more, "<model field 3>:<model field 2>:<device field 4>" (for a USB
//    microphone: product id, vendor id, location); otherwise none (the device is skipped).
// A device is kept when its id holds the maker's USB vendor id or its name holds "TESSALINE"
// (letter case aside). A list is built once and never edited; used by one thread at a time.
#pragma once

#include <string>
#include <vector>

#include "AudioDevice.h"

namespace voxbridge {

class AudioDeviceList {
public:
    explicit AudioDeviceList(AudioDevice::DEVICE_TYPE type);

    void build();
    size_t getDeviceCount() const { return m_devices.size(); }
    // Copies; an empty record (type 0, id 0) when none matches.
    AudioDevice getDevice(unsigned int id) const;
    AudioDevice getDevice(const std::string& deviceId) const;
    // Empty outside the list.
    std::string getDeviceId(uint64_t index) const;
    std::string getDeviceName(uint64_t index) const;
    // Streams of the device in the list's direction; 0 on error.
    unsigned int streamCount(unsigned int id) const;

    // The system's default input device (type 1) or output device (any other type).
    static AudioDevice getDefaultDevice(AudioDevice::DEVICE_TYPE type);
    static std::string parseDeviceId(AudioDevice::DEVICE_TYPE type, const std::string& deviceUid,
                                     const std::string& modelUid);
    static bool isValidMacAddress(const std::string& text);

private:
    AudioDevice::DEVICE_TYPE m_type;
    std::vector<AudioDevice> m_devices;
};

} // namespace voxbridge
