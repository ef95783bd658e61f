// Properties of the system object, devices and streams, read from the layer's device
// snapshot and written through the backend.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "Layer.h"

namespace coreaudio {

// A string handed out through a property, allocated with new and without a reference count.
// Whoever receives it owns it and must call CFRelease exactly once.
struct OpaqueCFString {
    std::string utf8;
};

CFIndex CFStringGetLength(CFStringRef text)
{
    if (!text) {
        return 0;
    }
    // Characters, not bytes: continuation bytes of UTF-8 do not count.
    return std::count_if(text->utf8.begin(), text->utf8.end(), [](char c) { return (uint8_t(c) & 0xC0) != 0x80; });
}

CFIndex CFStringGetMaximumSizeForEncoding(CFIndex length, CFStringEncoding encoding)
{
    // A UTF-8 character takes at most 4 bytes. The terminator is not included: for length 5 this
    // gives 20, and the buffer needs 21.
    return encoding == kCFStringEncodingUTF8 ? length * 4 : length;
}

Boolean CFStringGetCString(CFStringRef text, char* buffer, CFIndex bufferSize, CFStringEncoding encoding)
{
    // The size must exceed the text by at least one byte for the terminator: 5 bytes of text need
    // a buffer of 6. A text that does not fit is refused, not cut, and the buffer stays untouched.
    if (!text || !buffer || encoding != kCFStringEncodingUTF8 || bufferSize <= CFIndex(text->utf8.size())) {
        return 0;
    }
    std::memcpy(buffer, text->utf8.c_str(), text->utf8.size() + 1);
    return 1;
}

void CFRelease(CFStringRef text)
{
    // Deleting null does nothing, so a null text is accepted.
    delete text;
}

namespace {

// The global scope matches both sides, which is why a device's stream list in that scope holds its
// input and its output stream.
bool scopeWanted(AudioObjectPropertyScope scope, bool input)
{
    return scope == kAudioObjectPropertyScopeGlobal || scope == (input ? kAudioObjectPropertyScopeInput
                                                                      : kAudioObjectPropertyScopeOutput);
}

// The value of one property as bytes, or an error.
OSStatus readProperty(AudioObjectID object, const AudioObjectPropertyAddress& address, std::vector<uint8_t>& value)
{
    // The object is tried as the system object, then as a device, then as a stream. Device and
    // stream ids come from one counter, so an id cannot match two kinds. Size queries and
    // existence checks also go through here and get the whole value built.
    Layer& layer = Layer::instance();
    auto put = [&value](const void* data, size_t size) {
        value.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
    };
    if (object == kAudioObjectSystemObject) {
        switch (address.mSelector) {
        case kAudioHardwarePropertyDevices: {
            std::vector<AudioObjectID> ids;
            // This enumerates afresh, while the lookups by id below use the snapshot. The refresh
            // also stores the snapshot, so ids just handed out can be resolved. The list may
            // differ between a size query and the read that follows it.
            for (const LayerDevice& device : layer.devices(true)) {
                ids.push_back(device.id);
            }
            put(ids.data(), ids.size() * sizeof(AudioObjectID));
            return noErr;
        }
        case kAudioHardwarePropertyDefaultInputDevice:
        case kAudioHardwarePropertyDefaultOutputDevice: {
            // Having no default is not an error: the value is then id 0.
            const AudioObjectID id = layer.defaultDevice(address.mSelector == kAudioHardwarePropertyDefaultInputDevice);
            put(&id, sizeof id);
            return noErr;
        }
        case kAudioHardwarePropertyRunLoop: {
            const void* none = nullptr;
            put(&none, sizeof none);
            return noErr;
        }
        default:
            return kAudioHardwareUnknownPropertyError;
        }
    }
    LayerDevice device;
    bool streamIsInput = false;
    if (layer.deviceById(object, device)) {
        switch (address.mSelector) {
        case kAudioDevicePropertyDeviceName:
            put(device.info.name.c_str(), device.info.name.size() + 1);
            return noErr;
        case kAudioDevicePropertyDeviceUID:
        case kAudioDevicePropertyModelUID: {
            // From here on `value` holds an owning pointer as raw bytes, which the vector will not
            // free. The caller of readProperty must pass it on or give it to releaseTexts, or the
            // string leaks.
            CFStringRef text = new OpaqueCFString{address.mSelector == kAudioDevicePropertyDeviceUID ? device.info.uid
                                                                                                    : device.info.modelUid};
            put(&text, sizeof text);
            return noErr;
        }
        case kAudioDevicePropertyTransportType:
            put(&device.info.transport, sizeof(UInt32));
            return noErr;
        case kAudioDevicePropertyStreams: {
            // A device with no stream in the wanted scope gives an empty value and still succeeds.
            std::vector<AudioStreamID> ids;
            if (device.inputStream && scopeWanted(address.mScope, true)) {
                ids.push_back(device.inputStream);
            }
            if (device.outputStream && scopeWanted(address.mScope, false)) {
                ids.push_back(device.outputStream);
            }
            put(ids.data(), ids.size() * sizeof(AudioStreamID));
            return noErr;
        }
        case kAudioDevicePropertyDeviceIsAlive: {
            // Constant, because only a device found in the snapshot gets here; one that has gone
            // fails with a bad object error at the end.
            const UInt32 alive = 1;
            put(&alive, sizeof alive);
            return noErr;
        }
        case kAudioDevicePropertyMute: {
            // Mute belongs to one side, so the global scope has no answer. A scope other than
            // global and input reads the output side.
            if (address.mScope == kAudioObjectPropertyScopeGlobal) {
                return kAudioHardwareUnknownPropertyError;
            }
            const BackendStream& side = address.mScope == kAudioObjectPropertyScopeInput ? device.info.input : device.info.output;
            if (!side.present || !side.hasMute) {
                return kAudioHardwareUnknownPropertyError;
            }
            const UInt32 muted = side.muted ? 1 : 0;
            put(&muted, sizeof muted);
            return noErr;
        }
        default:
            return kAudioHardwareUnknownPropertyError;
        }
    }
    if (layer.deviceByStream(object, device, streamIsInput)) {
        const BackendStream& side = streamIsInput ? device.info.input : device.info.output;
        switch (address.mSelector) {
        case kAudioStreamPropertyPhysicalFormat:
            put(&side.format, sizeof side.format);
            return noErr;
        case kAudioStreamPropertyAvailablePhysicalFormats:
            // An empty list means the backend offered no formats, and the property is then
            // reported as unknown instead of as an empty success.
            if (side.available.empty()) {
                return kAudioHardwareUnknownPropertyError;
            }
            put(side.available.data(), side.available.size() * sizeof(AudioStreamRangedDescription));
            return noErr;
        default:
            return kAudioHardwareUnknownPropertyError;
        }
    }
    return kAudioHardwareBadObjectError;
}

// Frees the string behind a uid value that will not reach the caller. A failed read leaves `value`
// empty, so the size check skips it and no stray pointer is deleted.
void releaseTexts(const AudioObjectPropertyAddress& address, std::vector<uint8_t>& value)
{
    if ((address.mSelector == kAudioDevicePropertyDeviceUID || address.mSelector == kAudioDevicePropertyModelUID)
        && value.size() == sizeof(CFStringRef)) {
        CFStringRef text;
        std::memcpy(&text, value.data(), sizeof text);
        CFRelease(text);
    }
}

} // namespace

// Does a full read and keeps only its status, so the answer agrees with what a later read would
// check. For the device list that means a fresh enumeration.
Boolean AudioObjectHasProperty(AudioObjectID object, const AudioObjectPropertyAddress* address)
{
    if (!address) {
        return 0;
    }
    std::vector<uint8_t> value;
    const OSStatus status = readProperty(object, *address, value);
    releaseTexts(*address, value);
    return status == noErr;
}

OSStatus AudioObjectGetPropertyDataSize(AudioObjectID object, const AudioObjectPropertyAddress* address, UInt32,
                                        const void*, UInt32* outSize)
{
    if (!address || !outSize) {
        return kAudio_ParamError;
    }
    std::vector<uint8_t> value;
    const OSStatus status = readProperty(object, *address, value);
    // On failure outSize is left as it was.
    if (status == noErr) {
        *outSize = static_cast<UInt32>(value.size());
    }
    releaseTexts(*address, value);
    return status;
}

OSStatus AudioObjectGetPropertyData(AudioObjectID object, const AudioObjectPropertyAddress* address, UInt32,
                                    const void*, UInt32* ioSize, void* outData)
{
    if (!address || !ioSize || !outData) {
        return kAudio_ParamError;
    }
    std::vector<uint8_t> value;
    const OSStatus status = readProperty(object, *address, value);
    if (status != noErr) {
        return status;
    }
    const bool text = address->mSelector == kAudioDevicePropertyDeviceUID || address->mSelector == kAudioDevicePropertyModelUID;
    const bool list = address->mSelector == kAudioHardwarePropertyDevices || address->mSelector == kAudioDevicePropertyStreams
                      || address->mSelector == kAudioStreamPropertyAvailablePhysicalFormats
                      || address->mSelector == kAudioDevicePropertyDeviceName;
    // Single values must fit whole: a capacity of 2 for a 4-byte mute state fails. Lists are cut
    // instead: with three device ids (12 bytes) and room for 8, two are copied and ioSize becomes
    // 8.
    if (*ioSize < value.size() && !list) {
        // The string was created by the read but is not handed out on this path, so it has to be
        // freed here.
        releaseTexts(*address, value);
        return kAudioHardwareBadPropertySizeError;
    }
    // Lists and names fill what the caller has room for.
    const size_t size = std::min<size_t>(*ioSize, value.size());
    // An empty vector may have a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (size > 0) {
        std::memcpy(outData, value.data(), size);
    }
    *ioSize = static_cast<UInt32>(size);
    (void)text; // a uid handed out is the caller's to release
    return noErr;
}

OSStatus AudioObjectSetPropertyData(AudioObjectID object, const AudioObjectPropertyAddress* address, UInt32,
                                    const void*, UInt32 size, const void* data)
{
    if (!address || !data) {
        return kAudio_ParamError;
    }
    Layer& layer = Layer::instance();
    if (object == kAudioObjectSystemObject) {
        if (address->mSelector == kAudioHardwarePropertyRunLoop) {
            // Notifications always come on the layer's own thread; any run loop is accepted.
            return size == sizeof(CFRunLoopRef) ? noErr : kAudioHardwareBadPropertySizeError;
        }
        return kAudioHardwareUnknownPropertyError;
    }
    LayerDevice device;
    bool streamIsInput = false;
    // Mute is the only device property that can be written, and the physical format the only
    // stream property. The size is checked before the bytes are read.
    if (layer.deviceById(object, device)) {
        if (address->mSelector != kAudioDevicePropertyMute) {
            return kAudioHardwareUnknownPropertyError;
        }
        if (size != sizeof(UInt32)) {
            return kAudioHardwareBadPropertySizeError;
        }
        const bool input = address->mScope == kAudioObjectPropertyScopeInput;
        const BackendStream& side = input ? device.info.input : device.info.output;
        // The same conditions as when reading, so a side whose mute state cannot be read cannot be
        // set either.
        if (address->mScope == kAudioObjectPropertyScopeGlobal || !side.present || !side.hasMute) {
            return kAudioHardwareUnknownPropertyError;
        }
        UInt32 value;
        // Copied instead of cast, since the caller's pointer need not be aligned. Any non-zero
        // value mutes.
        std::memcpy(&value, data, sizeof value);
        if (!layer.backend()->setMute(device.info.uid, input, value != 0)) {
            return kAudioHardwareUnspecifiedError;
        }
        // Marks the snapshot stale, so the next read enumerates and does not return the state from
        // before the write.
        layer.changed();
        return noErr;
    }
    if (layer.deviceByStream(object, device, streamIsInput)) {
        if (address->mSelector != kAudioStreamPropertyPhysicalFormat) {
            return kAudioHardwareUnknownPropertyError;
        }
        if (size != sizeof(AudioStreamBasicDescription)) {
            return kAudioHardwareBadPropertySizeError;
        }
        AudioStreamBasicDescription format;
        std::memcpy(&format, data, sizeof format);
        // The format is passed on unchecked; the backend decides whether it is acceptable, and its
        // refusal becomes the error code.
        if (!layer.backend()->setPhysicalFormat(device.info.uid, streamIsInput, format)) {
            return kAudioHardwareUnsupportedOperationError;
        }
        // Also wakes the notification thread, which compares formats and, if this stream's
        // differs, calls the listeners registered for it.
        layer.changed();
        return noErr;
    }
    return kAudioHardwareBadObjectError;
}

OSStatus AudioObjectAddPropertyListener(AudioObjectID object, const AudioObjectPropertyAddress* address,
                                        AudioObjectPropertyListenerProc listener, void* clientData)
{
    if (!address) {
        return kAudio_ParamError;
    }
    // Only the selector is kept: scope and element play no part in matching, and the listener is
    // later called with the global scope. A null listener is refused by addListener.
    return Layer::instance().addListener(object, address->mSelector, listener, clientData);
}

OSStatus AudioObjectRemovePropertyListener(AudioObjectID object, const AudioObjectPropertyAddress* address,
                                           AudioObjectPropertyListenerProc listener, void* clientData)
{
    if (!address) {
        return kAudio_ParamError;
    }
    // Object, selector, listener and client data must all equal those of the registration,
    // otherwise this fails. Called from another thread, it returns only after a running listener
    // round has finished, so the client data can be freed then if no duplicate registration
    // remains.
    return Layer::instance().removeListener(object, address->mSelector, listener, clientData);
}

} // namespace coreaudio
