/*
 * Runs each filled slot's stored deleter, which restores the type lost in void*.
 */
#include "AudioDeviceSdk.h"

namespace voxbridge {

AudioDeviceSdk::~AudioDeviceSdk()
{
    for (OwnedInterface& owned : m_interfaces) {
        if (owned.object) {
            owned.destroy(owned.object);
            owned.object = nullptr;
        }
    }
}

} // namespace voxbridge
