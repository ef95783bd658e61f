// The interface of libvoxbridge, the voice engine: three plain functions make a handle, hand
// out its interface objects by 16-byte id and dispose of it; every other operation is a
// virtual operation of one of the fourteen interfaces below. The same id constants are
// compiled into the library and into its callers.
//
// Result codes: 0 done, -1 the engine reported failure, -2 the virtual audio driver did not
// confirm, -3 no active device (or a device id that is not listed), -5 an argument outside
// the accepted range, -6 an unsupported type or operation.
//
// Texts cross the interface as zero-terminated wide texts (32-bit wchar_t) in the caller's
// buffers, one byte per character. The interface receives no buffer length: the library
// writes at most kVoxTextCapacity characters, terminator included, into any of them.
// getFrequencyStrength writes at most kVoxMaxStrengthBands values.
#pragma once

#include <cstdint>
#include <cwchar>

#define VOXBRIDGE_API extern "C" __attribute__((visibility("default")))

constexpr int kVoxTextCapacity = 1024;
constexpr int kVoxMaxStrengthBands = 8193;

enum NORV_AUDIO_DEVICE_TYPE : int32_t { NORV_AUDIO_DEVICE_TYPE_INPUT = 0 };
enum NORV_AUDIO_DEVICE_EVENT : int32_t { NORV_AUDIO_DEVICE_EVENT_ARRIVED = 0, NORV_AUDIO_DEVICE_EVENT_REMOVED = 1 };
// A bit set: 1 speex suppression, 4 neural suppression, 0 off.
enum NORV_NOISE_SUPPRESSION_TYPE : int32_t {
    NORV_NOISE_SUPPRESSION_TYPE_NONE = 0,
    NORV_NOISE_SUPPRESSION_TYPE_SPEEX = 1,
    NORV_NOISE_SUPPRESSION_TYPE_NEURAL = 4,
};
enum NORV_NOISE_GATE_TYPE : int32_t { NORV_NOISE_GATE_TYPE_OFF = -1, NORV_NOISE_GATE_TYPE_ON = 0 };

// One stream format: rate in Hz, bits per channel, channels per frame.
struct AudioInfo {
    int32_t sampleRate;
    int32_t bitsPerChannel;
    int32_t channels;
};

using NorvDeviceCallback = void (*)(NORV_AUDIO_DEVICE_TYPE type, NORV_AUDIO_DEVICE_EVENT event, wchar_t* deviceId,
                                    void* context);
using NorvFormatChangedCallback = void (*)(AudioInfo info, void* context);

// An interface id: 16 bytes compared as they lie in memory.
struct NorvInterfaceId {
    uint8_t bytes[16];
};

constexpr NorvInterfaceId kNorvDeviceManagementId{{42, 249, 160, 77, 149, 188, 28, 75, 159, 151, 64, 214, 193, 182, 47, 178}};
constexpr NorvInterfaceId kNorvSonicfxId{{1, 14, 101, 221, 53, 80, 95, 66, 129, 182, 5, 45, 22, 200, 208, 62}};
constexpr NorvInterfaceId kNorvNoiseSuppressionId{{33, 240, 2, 45, 211, 183, 228, 68, 160, 241, 102, 169, 212, 255, 56, 18}};
constexpr NorvInterfaceId kNorvNoiseGateId{{28, 168, 175, 92, 242, 16, 114, 79, 163, 116, 141, 233, 50, 198, 1, 8}};
constexpr NorvInterfaceId kNorvAudioInformationId{{145, 1, 140, 204, 125, 113, 164, 79, 158, 126, 21, 32, 190, 213, 47, 248}};
constexpr NorvInterfaceId kNorvAudioDeviceControlId{{51, 144, 40, 217, 132, 228, 156, 71, 174, 217, 208, 82, 26, 110, 113, 126}};
constexpr NorvInterfaceId kAcousticEchoCancellingId{{68, 102, 94, 76, 169, 43, 161, 79, 172, 145, 255, 16, 18, 76, 44, 168}};
constexpr NorvInterfaceId kNorvAudioLimiterId{{13, 25, 118, 159, 20, 244, 171, 68, 139, 237, 27, 41, 210, 251, 149, 129}};
constexpr NorvInterfaceId kNorvAudioFrequencyAnalyzationId{{5, 5, 6, 145, 153, 219, 118, 76, 144, 222, 73, 93, 224, 166, 117, 211}};
constexpr NorvInterfaceId kNorvEqualizerId{{88, 206, 133, 98, 134, 249, 238, 79, 164, 254, 129, 42, 39, 210, 69, 232}};
constexpr NorvInterfaceId kNorvAudioCompressorId{{108, 126, 131, 243, 39, 17, 1, 79, 151, 67, 16, 167, 73, 112, 218, 171}};
constexpr NorvInterfaceId kNorvVoiceChangerId{{201, 87, 236, 187, 152, 142, 148, 64, 183, 166, 59, 122, 83, 122, 26, 34}};
constexpr NorvInterfaceId kNorvDeesserId{{31, 70, 239, 200, 95, 152, 7, 78, 154, 250, 27, 0, 28, 227, 22, 162}};
constexpr NorvInterfaceId kNorvAmplifyId{{210, 55, 209, 67, 7, 163, 65, 64, 167, 230, 59, 62, 103, 164, 31, 243}};

// A five-slot parameter family: set, get, range, step, default.
#define VOX_FAMILY(Name, T)                                                                                         \
    virtual int set##Name(T value) = 0;                                                                             \
    virtual int get##Name(T& value) = 0;                                                                            \
    virtual int get##Name##Range(T& minimum, T& maximum) = 0;                                                       \
    virtual int get##Name##Step(T& step) = 0;                                                                       \
    virtual int get##Name##Default(T& value) = 0;

// A family whose set and get name a band.
#define VOX_BAND_FAMILY(Name)                                                                                       \
    virtual int set##Name(int band, double value) = 0;                                                              \
    virtual int get##Name(int band, double& value) = 0;                                                             \
    virtual int get##Name##Range(double& minimum, double& maximum) = 0;                                             \
    virtual int get##Name##Step(double& step) = 0;                                                                  \
    virtual int get##Name##Default(double& value) = 0;

// 1: microphones, their virtual microphones, the active device and device events.
class INorvDeviceManagement {
public:
    virtual int getSupportAudioDeviceCount(NORV_AUDIO_DEVICE_TYPE type, int& count) = 0;
    virtual int getDeviceInfo(NORV_AUDIO_DEVICE_TYPE type, int index, wchar_t* deviceId, wchar_t* deviceName,
                              wchar_t* pnpId) = 0;
    virtual int setActiveDevice(wchar_t* deviceId, bool active) = 0;
    virtual int getActiveDevice(wchar_t* deviceId) = 0;
    virtual int setDeviceMonitorNotify(NorvDeviceCallback callback, void* context) = 0;
    virtual ~INorvDeviceManagement() = default;
};

// 2: pitch, reverb and echo.
class INorvSonicfx {
public:
    virtual int enablePitch(bool on) = 0;
    virtual int isEnablePitch(bool& on) = 0;
    virtual int enableReverb(bool on) = 0;
    virtual int isReverbPitch(bool& on) = 0;
    virtual int enableEcho(bool on) = 0;
    virtual int isEnableEcho(bool& on) = 0;
    VOX_FAMILY(PitchSemiTones, int)
    VOX_FAMILY(RoomSize, float)
    VOX_FAMILY(Damp, float)
    VOX_FAMILY(Wet, float)
    VOX_FAMILY(Dry, float)
    VOX_FAMILY(Delay, int)
    VOX_FAMILY(Intensity, float)
    VOX_FAMILY(Feedback, float)
    virtual ~INorvSonicfx() = default;
};

// 3
class INorvNoiseSuppression {
public:
    virtual int setNoiseSuppressionType(NORV_NOISE_SUPPRESSION_TYPE type) = 0;
    virtual int getNoiseSuppressionType(NORV_NOISE_SUPPRESSION_TYPE& type) = 0;
    VOX_FAMILY(NoiseSuppressionParam, int)
    virtual ~INorvNoiseSuppression() = default;
};

// 4
class INorvNoiseGate {
public:
    virtual int setNoiseGateType(NORV_NOISE_GATE_TYPE type) = 0;
    virtual int getNoiseGateType(NORV_NOISE_GATE_TYPE& type) = 0;
    VOX_FAMILY(NoiseGateCloseThreshold, int)
    VOX_FAMILY(NoiseGateOpenThreshold, int)
    VOX_FAMILY(NoiseGateAttackTime, int)
    VOX_FAMILY(NoiseGateHoldTime, int)
    VOX_FAMILY(NoiseGateReleaseTime, int)
    virtual ~INorvNoiseGate() = default;
};

// 5
class INorvAudioInformation {
public:
    virtual int getAudioDbValue(int& beforeNoiseGate, int& output) = 0;
    virtual int getAudioInfoCount(int& count) = 0;
    virtual int getAudioInfo(int index, AudioInfo& info) = 0;
    virtual int getCurrentAudioInfo(AudioInfo& info) = 0;
    virtual int setAudioInfo(AudioInfo info) = 0;
    virtual int setAudioFormatChangedNotify(NorvFormatChangedCallback callback, void* context) = 0;
    virtual ~INorvAudioInformation() = default;
};

// 6
class INorvAudioDeviceControl {
public:
    virtual int enableListenToDevice(bool on) = 0;
    virtual int isEnableListenToDevice(bool& on) = 0;
    VOX_FAMILY(AudioLevel, int)
    virtual int setAudioMute(bool mute) = 0;
    virtual int getAudioMute(bool& mute) = 0;
    virtual int enableWriteAudioBuffer(bool on) = 0;
    virtual int enableReplayAudioBuffer(bool on) = 0;
    virtual int enableResetAudioBuffer(bool on) = 0;
    virtual int getAudioBufferInfo(int& duration, int& position) = 0;
    virtual ~INorvAudioDeviceControl() = default;
};

// 7
class IAcousticEchoCancelling {
public:
    virtual int enableAcousticEchoCancelling(bool on) = 0;
    virtual int isEnableAcousticEchoCancelling(bool& on) = 0;
    virtual ~IAcousticEchoCancelling() = default;
};

// 8
class INorvAudioLimiter {
public:
    virtual int enableAudioLimiter(bool on) = 0;
    virtual int isEnableAudioLimiter(bool& on) = 0;
    VOX_FAMILY(LimiterThreshold, int)
    VOX_FAMILY(LimiterRelease, int)
    virtual ~INorvAudioLimiter() = default;
};

// 9
class INorvAudioFrequencyAnalyzation {
public:
    // Powers of two from 64 to 16384 are taken; other counts keep the current analyser.
    virtual int setFrequencyAnalyzeSampleCount(int samples) = 0;
    // `strengths` must have room for sample count / 2 + 1 values (at most kVoxMaxStrengthBands).
    virtual int getFrequencyStrength(int& sampleRate, int* strengths, int& count) = 0;
    virtual ~INorvAudioFrequencyAnalyzation() = default;
};

// 10
class INorvEqualizer {
public:
    virtual int setEnable(bool on) = 0;
    virtual int getEnable(bool& on) = 0;
    // 1 to 64 bands; a change forgets every band setting.
    virtual int setBand(int count) = 0;
    virtual int getBand(int& count) = 0;
    VOX_BAND_FAMILY(Frequency)
    VOX_BAND_FAMILY(Width)
    VOX_BAND_FAMILY(Gain)
    virtual ~INorvEqualizer() = default;
};

// 11
class INorvAudioCompressor {
public:
    virtual int enableAudioCompressor(bool on) = 0;
    virtual int isEnableAudioCompressor(bool& on) = 0;
    VOX_FAMILY(AudioCompressorRatio, int)
    VOX_FAMILY(AudioCompressorThreshold, int)
    VOX_FAMILY(AudioCompressorAttackTime, int)
    VOX_FAMILY(AudioCompressorReleaseTime, int)
    VOX_FAMILY(AudioCompressorOutputGain, int)
    virtual ~INorvAudioCompressor() = default;
};

// 12
class INorvVoiceChanger {
public:
    virtual int setResourcePath(const char* path) = 0;
    virtual int enableVoiceChanger(bool on) = 0;
    virtual int isEnableVoiceChanger(bool& on) = 0;
    virtual int loadConfigFile(const char* path) = 0;
    virtual int loadConfigString(const char* json) = 0;
    virtual ~INorvVoiceChanger() = default;
};

// 13
class INorvDeesser {
public:
    virtual int setDeesserEnable(bool on) = 0;
    virtual int getDeesserEnable(bool& on) = 0;
    VOX_FAMILY(DeesserThreshold, int)
    VOX_FAMILY(DeesserFrequency, int)
    VOX_FAMILY(DeesserEnhanceVocal, int)
    VOX_FAMILY(DeesserAttackTime, int)
    VOX_FAMILY(DeesserReleaseTime, int)
    virtual ~INorvDeesser() = default;
};

// 14
class INorvAmplify {
public:
    virtual int setAmplifyEnable(bool on) = 0;
    virtual int getAmplifyEnable(bool& on) = 0;
    VOX_FAMILY(Amp, int)
    virtual ~INorvAmplify() = default;
};

#undef VOX_FAMILY
#undef VOX_BAND_FAMILY

// A new handle (null when it cannot be made).
VOXBRIDGE_API void* createSonicfxControlSdk();
// The interface of that id: true and *out set; false (out untouched) for a null handle or an
// unknown id. The interface stays the handle's; it is valid until the handle is disposed.
VOXBRIDGE_API bool queryInterface(void* handle, NorvInterfaceId id, void** out);
// Stops every engine, has the driver remove their virtual microphones, frees the handle.
VOXBRIDGE_API void disposeSonicfxControlSdk(void* handle);
