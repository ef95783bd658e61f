// The voice engine's plain function interface and the two of its interfaces that the
// noise-suppression switch uses, as the switch relies on them: the engine handle, interface
// look-up by a 16-byte id, the device management (input list, device info, active device,
// device arrival callback) and the noise-suppression type.
//
// The voice engine library is not part of this build yet: VoiceEngineApi::current() answers
// a table whose create function logs that the engine is missing and returns null, so every
// caller takes its "no engine" path. A build (or a test) with an engine installs its table
// with VoiceEngineApi::install before the first use.
#pragma once

#include <cstdint>
#include <cwchar>

enum NORV_AUDIO_DEVICE_TYPE : int { NORV_AUDIO_DEVICE_TYPE_INPUT = 0, NORV_AUDIO_DEVICE_TYPE_OUTPUT = 1 };
enum NORV_AUDIO_DEVICE_EVENT : int { NORV_AUDIO_DEVICE_EVENT_ARRIVED = 0, NORV_AUDIO_DEVICE_EVENT_REMOVED = 1 };
// A bit set: 1 speex suppression, 4 neural suppression, 0 off.
enum NORV_NOISE_SUPPRESSION_TYPE : int {
    NORV_NOISE_SUPPRESSION_TYPE_NONE = 0,
    NORV_NOISE_SUPPRESSION_TYPE_SPEEX = 1,
    NORV_NOISE_SUPPRESSION_TYPE_NEURAL = 4,
};

// Device ids and names cross the interface in buffers of this many wide characters.
constexpr int kNorvTextLength = 1024;

using NorvDeviceMonitorCallback = void (*)(NORV_AUDIO_DEVICE_TYPE type, NORV_AUDIO_DEVICE_EVENT event,
                                           const wchar_t* deviceId, void* context);

// An interface id in the usual identifier layout (first three groups little-endian).
struct NorvInterfaceId {
    uint32_t data1;
    uint16_t data2;
    uint16_t data3;
    uint8_t data4[8];
};
static_assert(sizeof(NorvInterfaceId) == 16, "an interface id is 16 bytes");

// 4DA0F92A-BC95-4B1C-9F97-40D6C1B62FB2
constexpr NorvInterfaceId kNorvDeviceManagementId{0x4DA0F92A, 0xBC95, 0x4B1C, {0x9F, 0x97, 0x40, 0xD6, 0xC1, 0xB6, 0x2F, 0xB2}};
// 2D02F021-B7D3-44E4-A0F1-66A9D4FF3812
constexpr NorvInterfaceId kNorvNoiseSuppressionId{0x2D02F021, 0xB7D3, 0x44E4, {0xA0, 0xF1, 0x66, 0xA9, 0xD4, 0xFF, 0x38, 0x12}};

class INorvDeviceManagement {
public:
    // Type 0 only: rebuilds the input list and stores its size; 0 on success, -6 for another type.
    virtual int getSupportAudioDeviceCount(NORV_AUDIO_DEVICE_TYPE type, int& count) = 0;
    // index >= 0: fills id, virtual microphone name and id again; index < 0: looks the device
    // up by the id in `id`. 0 on success.
    virtual int getDeviceInfo(NORV_AUDIO_DEVICE_TYPE type, int index, wchar_t* id, wchar_t* name, wchar_t* idCopy) = 0;
    // enable: builds and starts the processing of that input and makes it the active device.
    virtual int setActiveDevice(const wchar_t* id, bool enable) = 0;
    virtual int getActiveDevice(NORV_AUDIO_DEVICE_TYPE type, wchar_t* id) = 0;
    // A null callback clears it.
    virtual int setDeviceMonitorNotify(NorvDeviceMonitorCallback callback, void* context) = 0;
    virtual ~INorvDeviceManagement() = default;
};

class INorvNoiseSuppression {
public:
    // 0 on success, -1 on failure, -3 without an active device.
    virtual int setNoiseSuppressionType(NORV_NOISE_SUPPRESSION_TYPE type) = 0;
    virtual ~INorvNoiseSuppression() = default;
};

// The engine's plain functions.
struct VoiceEngineApi {
    void* (*createSonicfxControlSdk)();
    void (*disposeSonicfxControlSdk)(void* handle);
    bool (*queryInterface)(void* handle, NorvInterfaceId id, void** out);

    // The table in use (the missing-engine table unless one was installed).
    static const VoiceEngineApi& current();
    static void install(const VoiceEngineApi& api);
};
