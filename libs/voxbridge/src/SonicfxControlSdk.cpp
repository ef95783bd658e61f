// The three exported entry points of libvoxbridge: a handle with its fourteen interface
// objects, interface look-up by 16-byte id, and disposal.
#include <cstring>
#include <new>

#include "AudioDeviceSdk.h"
#include "DeviceManagementInterface.h"
#include "Interfaces.h"
#include "voxbridge/VoiceEngine.h"

namespace voxbridge {
namespace {

// The ids in look-up order (1 to 14) with the position of their object in the handle.
struct IdEntry {
    const NorvInterfaceId* id;
    size_t position;
};
const IdEntry kIds[] = {
    {&kNorvDeviceManagementId, 0},      {&kNorvSonicfxId, 5},          {&kNorvNoiseSuppressionId, 1},
    {&kNorvNoiseGateId, 2},             {&kNorvAudioInformationId, 3}, {&kNorvAudioDeviceControlId, 4},
    {&kAcousticEchoCancellingId, 6},    {&kNorvAudioLimiterId, 7},     {&kNorvAudioFrequencyAnalyzationId, 8},
    {&kNorvEqualizerId, 9},             {&kNorvAudioCompressorId, 10}, {&kNorvVoiceChangerId, 11},
    {&kNorvDeesserId, 12},              {&kNorvAmplifyId, 13},
};

} // namespace
} // namespace voxbridge

using voxbridge::AudioDeviceSdk;

void* createSonicfxControlSdk()
{
    try {
        auto* sdk = new AudioDeviceSdk;
        sdk->adoptInterface<INorvDeviceManagement>(0, new voxbridge::DeviceManagementInterface(sdk));
        voxbridge::adoptEngineInterfaces(*sdk);
        return sdk;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

bool queryInterface(void* handle, NorvInterfaceId id, void** out)
{
    if (!handle || !out) {
        return false;
    }
    auto* sdk = static_cast<AudioDeviceSdk*>(handle);
    for (const voxbridge::IdEntry& entry : voxbridge::kIds) {
        if (std::memcmp(entry.id->bytes, id.bytes, sizeof id.bytes) == 0) {
            *out = sdk->interfaceAt(entry.position);
            return true;
        }
    }
    return false;
}

void disposeSonicfxControlSdk(void* handle)
{
    delete static_cast<AudioDeviceSdk*>(handle);
}
