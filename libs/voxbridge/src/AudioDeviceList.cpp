/*
 * Asks Core Audio for the device ids, keeps those with streams in the list's direction that pass
 * the vendor filter, and answers lookups from the copies kept. Construction runs the whole
 * enumeration, so lookups see that snapshot and not what is plugged in later. Derived ids are not
 * stored: parseDeviceId computes them again from the uids wherever one is needed, so the filter
 * and the lookups agree on them.
 */
#include "AudioDeviceList.h"

#include <algorithm>
#include <cctype>
#include <regex>

#include "Helper.h"

namespace voxbridge {

using namespace coreaudio;

namespace {

// Changes ASCII letters only; bytes from 0x80 up pass through, so multi-byte UTF-8 characters stay
// whole. The unsigned char parameter keeps negative values away from toupper.
std::string upper(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) {
        return c < 0x80 ? static_cast<char>(std::toupper(c)) : static_cast<char>(c);
    });
    return text;
}

} // namespace

AudioDeviceList::AudioDeviceList(AudioDevice::DEVICE_TYPE type) : m_type(type)
{
    build();
}

void AudioDeviceList::build()
{
    const AudioObjectPropertyAddress devicesAddress{kAudioHardwarePropertyDevices, kAudioObjectPropertyScopeGlobal,
                                                    kAudioObjectPropertyElementMain};
    UInt32 size = 0;
    if (AudioObjectGetPropertyDataSize(kAudioObjectSystemObject, &devicesAddress, 0, nullptr, &size) != noErr) {
        return;
    }
    std::vector<AudioObjectID> ids(size / sizeof(AudioObjectID));
    if (!ids.empty()
        && AudioObjectGetPropertyData(kAudioObjectSystemObject, &devicesAddress, 0, nullptr, &size, ids.data()) != noErr) {
        return;
    }
    // The second call writes back the byte count it filled, which is smaller if a device vanished
    // in between: room for 5 ids is 20 bytes, and 16 returned leave 4.
    ids.resize(size / sizeof(AudioObjectID));
    // Cleared only after both queries succeeded, so a failed call keeps the previous contents.
    m_devices.clear();
    const std::string vendor = upper(VOXBRIDGE_MAKER_VENDOR_ID);
    for (const AudioObjectID id : ids) {
        if (streamCount(id) == 0) {
            continue;
        }
        const AudioDevice device(m_type, id);
        const std::string deviceId = parseDeviceId(m_type, device.getDeviceUID(), device.getModelUID());
        // Only input devices can be skipped here, as an output id holds at least the colon.
        if (deviceId.empty()) {
            continue;
        }
        if (upper(deviceId).find(vendor) != std::string::npos
            || upper(device.getDeviceName()).find("TESSALINE") != std::string::npos) {
            m_devices.push_back(device);
        }
    }
}

AudioDevice AudioDeviceList::getDevice(unsigned int id) const
{
    for (const AudioDevice& device : m_devices) {
        if (device.getId() == id) {
            return device;
        }
    }
    return AudioDevice();
}

AudioDevice AudioDeviceList::getDevice(const std::string& deviceId) const
{
    for (const AudioDevice& device : m_devices) {
        // Compared exactly, letter case included, unlike the filter in build; the first match
        // wins.
        if (parseDeviceId(device.getType(), device.getDeviceUID(), device.getModelUID()) == deviceId) {
            return device;
        }
    }
    return AudioDevice();
}

std::string AudioDeviceList::getDeviceId(uint64_t index) const
{
    if (index >= m_devices.size()) {
        return {};
    }
    const AudioDevice& device = m_devices[index];
    return parseDeviceId(device.getType(), device.getDeviceUID(), device.getModelUID());
}

std::string AudioDeviceList::getDeviceName(uint64_t index) const
{
    return index < m_devices.size() ? m_devices[index].getDeviceName() : std::string();
}

unsigned int AudioDeviceList::streamCount(unsigned int id) const
{
    const AudioObjectPropertyAddress address{
        kAudioDevicePropertyStreams,
        m_type == AudioDevice::DEVICE_TYPE_INPUT ? kAudioObjectPropertyScopeInput : kAudioObjectPropertyScopeOutput,
        kAudioObjectPropertyElementMain};
    UInt32 size = 0;
    if (AudioObjectGetPropertyDataSize(id, &address, 0, nullptr, &size) != noErr) {
        return 0;
    }
    // A stream id takes 4 bytes, so a size of 8 means 2 streams.
    return size / 4;
}

AudioDevice AudioDeviceList::getDefaultDevice(AudioDevice::DEVICE_TYPE type)
{
    const AudioObjectPropertyAddress address{type == AudioDevice::DEVICE_TYPE_INPUT
                                                 ? kAudioHardwarePropertyDefaultInputDevice
                                                 : kAudioHardwarePropertyDefaultOutputDevice,
                                             kAudioObjectPropertyScopeGlobal, kAudioObjectPropertyElementMain};
    AudioObjectID id = 0;
    UInt32 size = sizeof id;
    // Id 0 is Core Audio's unknown object, which stands for no default device.
    if (AudioObjectGetPropertyData(kAudioObjectSystemObject, &address, 0, nullptr, &size, &id) != noErr || id == 0) {
        return AudioDevice();
    }
    return AudioDevice(type, id);
}

std::string AudioDeviceList::parseDeviceId(AudioDevice::DEVICE_TYPE type, const std::string& deviceUid,
                                           const std::string& modelUid)
{
    if (type == AudioDevice::DEVICE_TYPE_OUTPUT) {
        return deviceUid + ":" + modelUid;
    }
    const std::vector<std::string> device = Helper::split(deviceUid, ":");
    const std::vector<std::string> model = Helper::split(modelUid, ":");
    // Fields are cut at colons, so an address arrives here whole only when written with dashes:
    // "AA-BB-CC-DD-EE-FF:input" gives "AA-BB-CC-DD-EE-FF".
    if (device.size() == 2 && isValidMacAddress(device[0])) {
        return device[0];
    }
    if (device.size() >= 4 && model.size() >= 3) {
        // Device uid "u:v:w:55" with model uid "m:11:22" gives "22:11:55".
        return model[2] + ":" + model[1] + ":" + device[3];
    }
    return {};
}

bool AudioDeviceList::isValidMacAddress(const std::string& text)
{
    // Static, so the costly regex compilation happens once. Colons and dashes may be mixed.
    static const std::regex address("^([0-9A-Fa-f]{2}[:-]){5}([0-9A-Fa-f]{2})$", std::regex::ECMAScript);
    return std::regex_match(text, address);
}

} // namespace voxbridge
