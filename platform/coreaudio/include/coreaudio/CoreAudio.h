// Our stand-in for the audio hardware layer and the output audio unit that the voice engine
// was written against: audio objects with properties and listeners (the system object,
// devices, streams), the HAL output unit with its capture and render callbacks, and a minimal
// CFString for the uid properties. The names follow that interface so the engine's code reads
// as it does there; everything lives in the namespace `coreaudio`, is hidden in the libraries
// that link it, and runs on an AudioBackend (AudioBackend.h): PulseAudio in real use, an
// in-process fake in tests.
//
// Threads: property listeners run on the layer's own notification thread; a unit's capture
// and render callbacks run on that unit's I/O thread.
#pragma once

#include <cstdint>

namespace coreaudio {

using OSStatus = int32_t;
using UInt32 = uint32_t;
using SInt32 = int32_t;
using Float64 = double;
using Boolean = uint8_t;
using AudioObjectID = UInt32;
using AudioDeviceID = AudioObjectID;
using AudioStreamID = AudioObjectID;
using AudioObjectPropertySelector = UInt32;
using AudioObjectPropertyScope = UInt32;
using AudioObjectPropertyElement = UInt32;
using AudioUnitPropertyID = UInt32;
using AudioUnitScope = UInt32;
using AudioUnitElement = UInt32;
using AudioUnitRenderActionFlags = UInt32;
using AudioFormatID = UInt32;
using AudioFormatFlags = UInt32;

// Packs four characters with the first in the top byte: "dev#" gives 0x64657623. The parameter is
// an array of five, four characters and the terminator, so a literal of another length does not
// compile. The casts keep a character above 0x7F from being sign-extended into the other bytes.
constexpr UInt32 fourCharCode(const char (&code)[5])
{
    return UInt32(uint8_t(code[0])) << 24 | UInt32(uint8_t(code[1])) << 16 | UInt32(uint8_t(code[2])) << 8
           | UInt32(uint8_t(code[3]));
}

// Names one property of one object. The scope picks the side of a device, so the same selector can
// have different values for input and output, as with mute.
struct AudioObjectPropertyAddress {
    AudioObjectPropertySelector mSelector;
    AudioObjectPropertyScope mScope;
    AudioObjectPropertyElement mElement;
};

// For packed PCM the sizes depend on each other: 32-bit float stereo has 8 bytes a frame when
// interleaved, but 4 when not, because the size then counts one channel. A packet is one frame.
// The fields have no defaults, so initialise with {} before filling some of them in.
struct AudioStreamBasicDescription {
    Float64 mSampleRate;
    AudioFormatID mFormatID;
    AudioFormatFlags mFormatFlags;
    UInt32 mBytesPerPacket;
    UInt32 mFramesPerPacket;
    UInt32 mBytesPerFrame;
    UInt32 mChannelsPerFrame;
    UInt32 mBitsPerChannel;
    UInt32 mReserved;
};
struct AudioValueRange {
    Float64 mMinimum;
    Float64 mMaximum;
};
// 56 bytes an entry (40 for the format, 16 for the range), so a property value of two entries
// takes 112 bytes.
struct AudioStreamRangedDescription {
    AudioStreamBasicDescription mFormat;
    AudioValueRange mSampleRateRange;
};

// mDataByteSize counts bytes, not frames: 512 frames of interleaved float stereo are one buffer of
// 4096 bytes with two channels, and non-interleaved they are two buffers of 2048 bytes with one
// channel each.
struct AudioBuffer {
    UInt32 mNumberChannels;
    UInt32 mDataByteSize;
    void* mData;
};
// A buffer count followed by that many buffers (allocated as 8 + 16 x count bytes).
struct AudioBufferList {
    UInt32 mNumberBuffers;
    // Declared with one element but used as a variable-length tail. sizeof covers just one buffer,
    // so copying the struct by value loses the others; two buffers need 40 bytes. The 8 bytes in
    // front are the count plus padding that aligns the pointer in AudioBuffer on a 64-bit system.
    AudioBuffer mBuffers[1];
};

struct AudioTimeStamp {
    Float64 mSampleTime;
    uint64_t mHostTime;
    Float64 mRateScalar;
    uint64_t mWordClockTime;
    UInt32 mFlags;
    UInt32 mReserved;
};

using AURenderCallback = OSStatus (*)(void* inRefCon, AudioUnitRenderActionFlags* ioActionFlags,
                                      const AudioTimeStamp* inTimeStamp, UInt32 inBusNumber, UInt32 inNumberFrames,
                                      AudioBufferList* ioData);
// The context is a bare pointer without ownership; what it points to must outlive the last
// callback and be fit for use on the I/O thread.
struct AURenderCallbackStruct {
    AURenderCallback inputProc;
    void* inputProcRefCon;
};
using AudioObjectPropertyListenerProc = OSStatus (*)(AudioObjectID inObjectID, UInt32 inNumberAddresses,
                                                     const AudioObjectPropertyAddress* inAddresses, void* inClientData);

struct AudioComponentDescription {
    UInt32 componentType;
    UInt32 componentSubType;
    UInt32 componentManufacturer;
    UInt32 componentFlags;
    UInt32 componentFlagsMask;
};
// Declared but not defined here, so client code can only hold pointers to it and pass them back to
// the functions below.
struct OpaqueAudioComponent;
using AudioComponent = OpaqueAudioComponent*;
struct OpaqueAudioUnit;
using AudioComponentInstance = OpaqueAudioUnit*;
using AudioUnit = AudioComponentInstance;
using CFRunLoopRef = void*;

// Text values of the uid properties (UTF-8 inside); released with CFRelease.
struct OpaqueCFString;
using CFStringRef = const OpaqueCFString*;
using CFIndex = long;
using CFStringEncoding = UInt32;
constexpr CFStringEncoding kCFStringEncodingUTF8 = 0x08000100;
// A length in characters, not a buffer size. Pass it through CFStringGetMaximumSizeForEncoding and
// add one for the terminator before calling CFStringGetCString.
CFIndex CFStringGetLength(CFStringRef text);
CFIndex CFStringGetMaximumSizeForEncoding(CFIndex length, CFStringEncoding encoding);
Boolean CFStringGetCString(CFStringRef text, char* buffer, CFIndex bufferSize, CFStringEncoding encoding);
void CFRelease(CFStringRef text);

// Objects, scopes, elements.
constexpr AudioObjectID kAudioObjectUnknown = 0;
// Devices and streams share the AudioObjectID number space with this one, so 0 and 1 can never be
// the id of either.
constexpr AudioObjectID kAudioObjectSystemObject = 1;
constexpr AudioObjectPropertyScope kAudioObjectPropertyScopeGlobal = fourCharCode("glob");
constexpr AudioObjectPropertyScope kAudioObjectPropertyScopeInput = fourCharCode("inpt");
constexpr AudioObjectPropertyScope kAudioObjectPropertyScopeOutput = fourCharCode("outp");
constexpr AudioObjectPropertyElement kAudioObjectPropertyElementMain = 0;

// System object properties.
constexpr AudioObjectPropertySelector kAudioHardwarePropertyDevices = fourCharCode("dev#");
// The trailing space is part of the code; without it the literal has three characters and
// fourCharCode rejects it. The same goes for "uid ", "usb " and "pft ".
constexpr AudioObjectPropertySelector kAudioHardwarePropertyDefaultInputDevice = fourCharCode("dIn ");
constexpr AudioObjectPropertySelector kAudioHardwarePropertyDefaultOutputDevice = fourCharCode("dOut");
constexpr AudioObjectPropertySelector kAudioHardwarePropertyRunLoop = fourCharCode("rnlp");

// Device properties.
constexpr AudioObjectPropertySelector kAudioDevicePropertyDeviceName = fourCharCode("name");
constexpr AudioObjectPropertySelector kAudioDevicePropertyDeviceUID = fourCharCode("uid ");
constexpr AudioObjectPropertySelector kAudioDevicePropertyModelUID = fourCharCode("muid");
constexpr AudioObjectPropertySelector kAudioDevicePropertyTransportType = fourCharCode("tran");
constexpr AudioObjectPropertySelector kAudioDevicePropertyStreams = fourCharCode("stm#");
constexpr AudioObjectPropertySelector kAudioDevicePropertyDeviceIsAlive = fourCharCode("livn");
constexpr AudioObjectPropertySelector kAudioDevicePropertyMute = fourCharCode("mute");
constexpr AudioObjectPropertySelector kAudioDevicePropertyBufferFrameSize = fourCharCode("fsiz");
constexpr UInt32 kAudioDeviceTransportTypeBuiltIn = fourCharCode("bltn");
constexpr UInt32 kAudioDeviceTransportTypeUSB = fourCharCode("usb ");
constexpr UInt32 kAudioDeviceTransportTypeBluetooth = fourCharCode("blue");
constexpr UInt32 kAudioDeviceTransportTypeVirtual = fourCharCode("virt");
// Zero, so a zero-initialised transport field already reads as unknown; BackendDevice and
// CaptureDevice start out that way.
constexpr UInt32 kAudioDeviceTransportTypeUnknown = 0;

// Stream properties.
constexpr AudioObjectPropertySelector kAudioStreamPropertyPhysicalFormat = fourCharCode("pft ");
constexpr AudioObjectPropertySelector kAudioStreamPropertyAvailablePhysicalFormats = fourCharCode("pfta");

// Formats.
constexpr AudioFormatID kAudioFormatLinearPCM = fourCharCode("lpcm");
// Flags combine by OR: packed float is 1 + 8 = 9, packed signed integer 4 + 8 = 12, and
// non-interleaved packed float 41. Leaving the big-endian bit clear means little-endian samples.
constexpr AudioFormatFlags kAudioFormatFlagIsFloat = 1u << 0;
constexpr AudioFormatFlags kAudioFormatFlagIsBigEndian = 1u << 1;
constexpr AudioFormatFlags kAudioFormatFlagIsSignedInteger = 1u << 2;
constexpr AudioFormatFlags kAudioFormatFlagIsPacked = 1u << 3;
constexpr AudioFormatFlags kAudioFormatFlagIsNonInterleaved = 1u << 5;

// The output unit.
constexpr UInt32 kAudioUnitType_Output = fourCharCode("auou");
constexpr UInt32 kAudioUnitSubType_HALOutput = fourCharCode("ahal");
constexpr UInt32 kAudioUnitManufacturer_Apple = fourCharCode("appl");
// Unit scopes are small numbers, unlike the four-character object scopes above. Both types are
// plain UInt32 aliases, so the compiler does not notice when one is passed for the other.
constexpr AudioUnitScope kAudioUnitScope_Global = 0;
constexpr AudioUnitScope kAudioUnitScope_Input = 1;
constexpr AudioUnitScope kAudioUnitScope_Output = 2;
// The client's side of a HAL output unit is the output scope of bus 1 for capture and the input
// scope of bus 0 for playback; the opposite scopes face the device.
constexpr AudioUnitPropertyID kAudioUnitProperty_StreamFormat = 8;
constexpr AudioUnitPropertyID kAudioUnitProperty_SetRenderCallback = 23;
constexpr AudioUnitPropertyID kAudioOutputUnitProperty_CurrentDevice = 2000;
// Capture is switched on with the input scope and element 1, playback with the output scope and
// element 0.
constexpr AudioUnitPropertyID kAudioOutputUnitProperty_EnableIO = 2003;
constexpr AudioUnitPropertyID kAudioOutputUnitProperty_SetInputCallback = 2005;

// Results.
constexpr OSStatus noErr = 0;
constexpr OSStatus kAudioHardwareNoError = 0;
// The character-code errors are positive numbers ("stop" is 1937010544), while the kAudioUnitErr
// codes are negative. Test a result against noErr, not for being below zero.
constexpr OSStatus kAudioHardwareNotRunningError = OSStatus(fourCharCode("stop"));
constexpr OSStatus kAudioHardwareUnspecifiedError = OSStatus(fourCharCode("what"));
constexpr OSStatus kAudioHardwareUnknownPropertyError = OSStatus(fourCharCode("who?"));
constexpr OSStatus kAudioHardwareBadPropertySizeError = OSStatus(fourCharCode("!siz"));
constexpr OSStatus kAudioHardwareIllegalOperationError = OSStatus(fourCharCode("nope"));
constexpr OSStatus kAudioHardwareBadObjectError = OSStatus(fourCharCode("!obj"));
constexpr OSStatus kAudioHardwareUnsupportedOperationError = OSStatus(fourCharCode("unop"));
constexpr OSStatus kAudio_ParamError = -50;
constexpr OSStatus kAudioUnitErr_InvalidProperty = -10879;
constexpr OSStatus kAudioUnitErr_InvalidParameter = -10878;
constexpr OSStatus kAudioUnitErr_NoConnection = -10876;
constexpr OSStatus kAudioUnitErr_FormatNotSupported = -10868;
constexpr OSStatus kAudioUnitErr_Uninitialized = -10867;
constexpr OSStatus kAudioUnitErr_InvalidScope = -10866;
constexpr OSStatus kAudioUnitErr_CannotDoInCurrentContext = -10863;
constexpr OSStatus kAudioUnitErr_InvalidElement = -10877;
constexpr OSStatus kAudioUnitErr_InvalidPropertyValue = -10851;

// Audio objects.
Boolean AudioObjectHasProperty(AudioObjectID object, const AudioObjectPropertyAddress* address);
// Lists such as the devices vary in length, so ask for the size first and divide by the element
// size: 12 bytes of AudioObjectID are three devices.
OSStatus AudioObjectGetPropertyDataSize(AudioObjectID object, const AudioObjectPropertyAddress* address,
                                        UInt32 qualifierSize, const void* qualifier, UInt32* outSize);
// ioSize goes in as the capacity of outData and comes back as the bytes written, so set it again
// before each reuse. The list may have changed since its size was asked, so count entries from the
// returned size.
OSStatus AudioObjectGetPropertyData(AudioObjectID object, const AudioObjectPropertyAddress* address,
                                    UInt32 qualifierSize, const void* qualifier, UInt32* ioSize, void* outData);
OSStatus AudioObjectSetPropertyData(AudioObjectID object, const AudioObjectPropertyAddress* address,
                                    UInt32 qualifierSize, const void* qualifier, UInt32 size, const void* data);
// The listener arrives on the notification thread, so state behind clientData that other threads
// use needs its own locking.
OSStatus AudioObjectAddPropertyListener(AudioObjectID object, const AudioObjectPropertyAddress* address,
                                        AudioObjectPropertyListenerProc listener, void* clientData);
// Pass the same object, address, function and clientData as when adding; together they identify
// the registration.
OSStatus AudioObjectRemovePropertyListener(AudioObjectID object, const AudioObjectPropertyAddress* address,
                                           AudioObjectPropertyListenerProc listener, void* clientData);

// The output unit.
AudioComponent AudioComponentFindNext(AudioComponent after, const AudioComponentDescription* description);
// Start of a unit's life: create, set properties, AudioUnitInitialize, AudioOutputUnitStart; then
// stop, uninitialise and dispose in the reverse order.
OSStatus AudioComponentInstanceNew(AudioComponent component, AudioComponentInstance* outInstance);
OSStatus AudioComponentInstanceDispose(AudioComponentInstance unit);
OSStatus AudioUnitInitialize(AudioUnit unit);
OSStatus AudioUnitUninitialize(AudioUnit unit);
// The data is untyped, so its type must suit the id, with size its sizeof: an
// AudioStreamBasicDescription (40 bytes) for the stream format, an AURenderCallbackStruct for the
// callbacks, an AudioDeviceID for the current device.
OSStatus AudioUnitSetProperty(AudioUnit unit, AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                              const void* data, UInt32 size);
OSStatus AudioUnitGetProperty(AudioUnit unit, AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                              void* outData, UInt32* ioSize);
// Callbacks may begin on the I/O thread before this returns, so whatever they use must be ready
// beforehand.
OSStatus AudioOutputUnitStart(AudioUnit unit);
OSStatus AudioOutputUnitStop(AudioUnit unit);
// Inside a capture callback: copies the block that the callback announces into ioData, in the
// unit's client format of bus 1.
OSStatus AudioUnitRender(AudioUnit unit, AudioUnitRenderActionFlags* ioActionFlags, const AudioTimeStamp* inTimeStamp,
                         UInt32 inOutputBusNumber, UInt32 inNumberFrames, AudioBufferList* ioData);

} // namespace coreaudio
