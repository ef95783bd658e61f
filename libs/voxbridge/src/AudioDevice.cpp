/*
 * Wraps one Core Audio device in one direction, input or output. The constructor reads the
 * identity through properties of the device object, and openDevice then creates a HAL output unit
 * bound to that device. Formats in a scope, frame size, render callback, start and stop go through
 * that unit and report failure while none is open; mute, stream format and listeners address the
 * device or stream object and need no unit. The working order is openDevice, format and frame
 * size, callback, start, stop, closeDevice.
 */
#include "AudioDevice.h"

#include <memory>
#include <vector>

namespace voxbridge {

using namespace coreaudio;

namespace {

// The address of a property of the whole object (global scope, main element).
AudioObjectPropertyAddress globalAddress(AudioObjectPropertySelector selector)
{
    return {selector, kAudioObjectPropertyScopeGlobal, kAudioObjectPropertyElementMain};
}

} // namespace

AudioDevice::AudioDevice(DEVICE_TYPE type, unsigned int id) : m_type(type), m_id(id)
{
    // A record with type none or id 0 asks the HAL nothing and keeps empty strings and stream id
    // 0. For a real device the values are cached here, so the inline getters keep answering after
    // the device has gone.
    if (type != DEVICE_TYPE_NONE && id != 0) {
        m_name = getName();
        m_deviceUid = getUID(kAudioDevicePropertyDeviceUID);
        m_modelUid = getUID(kAudioDevicePropertyModelUID);
        m_streamId = getStreamId();
    }
}

AudioObjectPropertyScope AudioDevice::directionScope() const
{
    // Any type other than input, DEVICE_TYPE_NONE included, maps to the output scope.
    return m_type == DEVICE_TYPE_INPUT ? kAudioObjectPropertyScopeInput : kAudioObjectPropertyScopeOutput;
}

std::string AudioDevice::getName() const
{
    const AudioObjectPropertyAddress address = globalAddress(kAudioDevicePropertyDeviceName);
    UInt32 size = 0;
    if (AudioObjectGetPropertyDataSize(m_id, &address, 0, nullptr, &size) != noErr || size == 0) {
        return {};
    }
    // One byte more than the reported size, zero-filled, so the text has a terminator even when
    // the property delivers none.
    std::vector<char> bytes(size + 1, 0);
    if (AudioObjectGetPropertyData(m_id, &address, 0, nullptr, &size, bytes.data()) != noErr) {
        return {};
    }
    // Building from a char pointer stops at the first zero, so padding and terminator do not enter
    // the string.
    return std::string(bytes.data());
}

std::string AudioDevice::getUID(uint32_t selector) const
{
    const AudioObjectPropertyAddress address = globalAddress(selector);
    CFStringRef text = nullptr;
    UInt32 size = sizeof text;
    // On success the caller owns the returned string reference, which is why the path below ends
    // in a single CFRelease.
    if (AudioObjectGetPropertyData(m_id, &address, 0, nullptr, &size, &text) != noErr || !text) {
        return {};
    }
    // Worst-case UTF-8 size plus the terminator. At three bytes per UTF-16 unit, a uid of 10 units
    // asks for 31 bytes.
    const CFIndex room = CFStringGetMaximumSizeForEncoding(CFStringGetLength(text), kCFStringEncodingUTF8) + 1;
    std::vector<char> buffer(static_cast<size_t>(room), 0);
    std::string result;
    if (CFStringGetCString(text, buffer.data(), room, kCFStringEncodingUTF8)) {
        result = buffer.data();
    }
    // Reached whether or not the conversion worked; the bytes were copied into result before the
    // reference goes.
    CFRelease(text);
    return result;
}

AudioStreamID AudioDevice::getStreamId() const
{
    const AudioObjectPropertyAddress address{kAudioDevicePropertyStreams, directionScope(), kAudioObjectPropertyElementMain};
    AudioStreamID stream = 0;
    // The property is a list of stream ids, but the room offered holds one, so the device's first
    // stream in this direction is taken. A device without streams there reports a smaller size and
    // yields 0.
    UInt32 size = sizeof stream;
    if (AudioObjectGetPropertyData(m_id, &address, 0, nullptr, &size, &stream) != noErr || size < sizeof stream) {
        return 0;
    }
    return stream;
}

bool AudioDevice::openDevice()
{
    // A null run loop makes the HAL deliver property notifications on a thread of its own, so
    // listeners fire without the application running a loop.
    if (!setRunLoop(nullptr)) {
        return false;
    }
    const AudioComponentDescription description{kAudioUnitType_Output, kAudioUnitSubType_HALOutput,
                                                kAudioUnitManufacturer_Apple, 0, 0};
    AudioComponent component = AudioComponentFindNext(nullptr, &description);
    AudioUnit unit = nullptr;
    if (!component || AudioComponentInstanceNew(component, &unit) != noErr || !unit) {
        return false;
    }
    // Until the last step the unit is known to this function alone, so each later failure has to
    // dispose of it here.
    auto fail = [&unit, this]() {
        AudioComponentInstanceDispose(unit);
        m_unit = nullptr;
        return false;
    };
    // A HAL unit starts with playing enabled on element 0. Capturing needs input on element 1 and
    // output off, and this must be settled before the unit is initialised.
    if (m_type == DEVICE_TYPE_INPUT) {
        const UInt32 on = 1;
        const UInt32 off = 0;
        if (AudioUnitSetProperty(unit, kAudioOutputUnitProperty_EnableIO, kAudioUnitScope_Input, 1, &on, sizeof on) != noErr
            || AudioUnitSetProperty(unit, kAudioOutputUnitProperty_EnableIO, kAudioUnitScope_Output, 0, &off, sizeof off)
                   != noErr) {
            return fail();
        }
    }
    const AudioDeviceID device = m_id;
    if (AudioUnitSetProperty(unit, kAudioOutputUnitProperty_CurrentDevice, kAudioUnitScope_Global, 0, &device,
                             sizeof device)
            != noErr
        || AudioUnitInitialize(unit) != noErr) {
        return fail();
    }
    // Stored only after initialisation succeeded, so a non-null m_unit means a unit that can be
    // used.
    m_unit = unit;
    return true;
}

bool AudioDevice::closeDevice()
{
    if (!m_unit) {
        return false;
    }
    // When this fails the handle is kept, so the call can be repeated.
    if (AudioUnitUninitialize(m_unit) != noErr) {
        return false;
    }
    AudioComponentInstanceDispose(m_unit);
    m_unit = nullptr;
    return true;
}

uint32_t AudioDevice::getFrameSize() const
{
    // 0 stands for both a closed device and a failed query; the engine's start treats it as an
    // error.
    if (!m_unit) {
        return 0;
    }
    UInt32 frames = 0;
    UInt32 size = sizeof frames;
    if (AudioUnitGetProperty(m_unit, kAudioDevicePropertyBufferFrameSize, kAudioUnitScope_Global, 0, &frames, &size)
        != noErr) {
        return 0;
    }
    return frames;
}

bool AudioDevice::setFrameSize(uint32_t frames)
{
    // A true result means the call was accepted. The device may settle on another size, so read it
    // back with getFrameSize.
    return m_unit
           && AudioUnitSetProperty(m_unit, kAudioDevicePropertyBufferFrameSize, kAudioUnitScope_Global, 0, &frames,
                                   sizeof frames)
                  == noErr;
}

bool AudioDevice::getFormat(AudioStreamBasicDescription* format, unsigned int scope) const
{
    if (!m_unit || !format) {
        return false;
    }
    // Element 1 carries captured data and element 0 played data. The application's side is
    // therefore the output scope for an input device and the input scope for an output device.
    UInt32 size = sizeof *format;
    return AudioUnitGetProperty(m_unit, kAudioUnitProperty_StreamFormat, scope, m_type == DEVICE_TYPE_INPUT ? 1 : 0,
                                format, &size)
           == noErr;
}

bool AudioDevice::setFormat(AudioStreamBasicDescription* format, unsigned int scope)
{
    return m_unit && format
           && AudioUnitSetProperty(m_unit, kAudioUnitProperty_StreamFormat, scope, m_type == DEVICE_TYPE_INPUT ? 1 : 0,
                                   format, sizeof *format)
                  == noErr;
}

bool AudioDevice::getStreamFormat(AudioStreamBasicDescription* format) const
{
    if (!format) {
        return false;
    }
    const AudioObjectPropertyAddress address = globalAddress(kAudioStreamPropertyPhysicalFormat);
    // Read into a local first, so the caller's structure stays untouched on failure.
    AudioStreamBasicDescription value{};
    UInt32 size = sizeof value;
    if (AudioObjectGetPropertyData(m_streamId, &address, 0, nullptr, &size, &value) != noErr) {
        return false;
    }
    *format = value;
    return true;
}

bool AudioDevice::setStreamFormat(AudioStreamBasicDescription* format)
{
    // This goes to the stream object, not the unit: it changes the device's physical format and
    // triggers stream format listeners.
    const AudioObjectPropertyAddress address = globalAddress(kAudioStreamPropertyPhysicalFormat);
    return format && AudioObjectSetPropertyData(m_streamId, &address, 0, nullptr, sizeof *format, format) == noErr;
}

bool AudioDevice::getAvailableStreamFormat(AudioStreamRangedDescription** list, int& count) const
{
    if (!list) {
        return false;
    }
    const AudioObjectPropertyAddress address{kAudioStreamPropertyAvailablePhysicalFormats, directionScope(),
                                             kAudioObjectPropertyElementMain};
    UInt32 size = 0;
    if (AudioObjectGetPropertyDataSize(m_streamId, &address, 0, nullptr, &size) != noErr) {
        return false;
    }
    const size_t entries = size / sizeof(AudioStreamRangedDescription);
    // At least one element is allocated even for an empty list, and the unique_ptr frees the array
    // if the second query fails.
    std::unique_ptr<AudioStreamRangedDescription[]> formats(new AudioStreamRangedDescription[entries ? entries : 1]);
    if (AudioObjectGetPropertyData(m_streamId, &address, 0, nullptr, &size, formats.get()) != noErr) {
        return false;
    }
    *list = formats.release();
    // Counted from the size the second call wrote back, which can be smaller than the first
    // answer.
    count = static_cast<int>(size / sizeof(AudioStreamRangedDescription));
    return true;
}

bool AudioDevice::setMute(bool mute)
{
    const AudioObjectPropertyAddress address{kAudioDevicePropertyMute, directionScope(), kAudioObjectPropertyElementMain};
    const UInt32 value = mute ? 1 : 0;
    return AudioObjectSetPropertyData(m_id, &address, 0, nullptr, sizeof value, &value) == noErr;
}

bool AudioDevice::getMute(bool& mute) const
{
    const AudioObjectPropertyAddress address{kAudioDevicePropertyMute, directionScope(), kAudioObjectPropertyElementMain};
    UInt32 value = 0;
    UInt32 size = sizeof value;
    if (AudioObjectGetPropertyData(m_id, &address, 0, nullptr, &size, &value) != noErr) {
        return false;
    }
    mute = value != 0;
    return true;
}

bool AudioDevice::start()
{
    return m_unit && AudioOutputUnitStart(m_unit) == noErr;
}

bool AudioDevice::stop()
{
    return m_unit && AudioOutputUnitStop(m_unit) == noErr;
}

bool AudioDevice::setRenderCallback(AURenderCallback proc, void* refCon)
{
    if (!m_unit) {
        return false;
    }
    const AURenderCallbackStruct callback{proc, refCon};
    // An input device's callback is told that data is ready and must pull it with AudioUnitRender;
    // an output device's callback is handed buffers to fill.
    const AudioUnitPropertyID property =
        m_type == DEVICE_TYPE_INPUT ? kAudioOutputUnitProperty_SetInputCallback : kAudioUnitProperty_SetRenderCallback;
    return AudioUnitSetProperty(m_unit, property, kAudioUnitScope_Global, 0, &callback, sizeof callback) == noErr;
}

bool AudioDevice::addListener(AudioObjectPropertyListenerProc proc, void* clientData)
{
    const AudioObjectPropertyAddress address = globalAddress(kAudioDevicePropertyDeviceIsAlive);
    return AudioObjectAddPropertyListener(m_id, &address, proc, clientData) == noErr;
}

bool AudioDevice::removeListener(AudioObjectPropertyListenerProc proc, void* clientData)
{
    // The HAL matches a listener by address, function and client data, so pass the same pair that
    // addListener got.
    const AudioObjectPropertyAddress address = globalAddress(kAudioDevicePropertyDeviceIsAlive);
    return AudioObjectRemovePropertyListener(m_id, &address, proc, clientData) == noErr;
}

bool AudioDevice::addStreamFormatListener(AudioObjectPropertyListenerProc proc, void* clientData)
{
    const AudioObjectPropertyAddress address = globalAddress(kAudioStreamPropertyPhysicalFormat);
    return AudioObjectAddPropertyListener(m_streamId, &address, proc, clientData) == noErr;
}

bool AudioDevice::removeStreamFormatListener(AudioObjectPropertyListenerProc proc, void* clientData)
{
    const AudioObjectPropertyAddress address = globalAddress(kAudioStreamPropertyPhysicalFormat);
    return AudioObjectRemovePropertyListener(m_streamId, &address, proc, clientData) == noErr;
}

bool AudioDevice::isAlive() const
{
    const AudioObjectPropertyAddress address{kAudioDevicePropertyDeviceIsAlive, directionScope(),
                                             kAudioObjectPropertyElementMain};
    UInt32 alive = 0;
    UInt32 size = sizeof alive;
    // A failed query counts as not alive, which covers a device that has been unplugged.
    return AudioObjectGetPropertyData(m_id, &address, 0, nullptr, &size, &alive) == noErr && alive != 0;
}

bool AudioDevice::setRunLoop(CFRunLoopRef runLoop)
{
    // Set on the system object, so it applies to the whole process and not to this device.
    const AudioObjectPropertyAddress address = globalAddress(kAudioHardwarePropertyRunLoop);
    return AudioObjectSetPropertyData(kAudioObjectSystemObject, &address, 0, nullptr, sizeof runLoop, &runLoop) == noErr;
}

} // namespace voxbridge
