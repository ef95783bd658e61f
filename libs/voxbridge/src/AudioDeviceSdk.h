// The voice engine handle record: the fourteen interface objects of one handle (owned, in
// position order), the one mutex that serialises every interface call, and the engine those
// calls act on.
//
// Lock order of the interface layer: the device-management engine-list mutex, then this
// handle mutex, then an engine's stage mutexes; nothing takes them the other way round, and
// the audio callback threads never take the handle mutex. The active engine changes only with
// the handle mutex held.
#pragma once

#include <array>
#include <cstddef>
#include <mutex>

namespace voxbridge {

class AudioDeviceEngine;

class AudioDeviceSdk {
public:
    static constexpr size_t kInterfaceCount = 14;

    AudioDeviceSdk() = default;
    // Deletes the interface objects in position order 0 to 13 (device management first, so
    // that every engine is stopped before any other facade goes). The active engine is not
    // touched: the device-management interface owns the engines.
    ~AudioDeviceSdk();
    AudioDeviceSdk(const AudioDeviceSdk&) = delete;
    AudioDeviceSdk& operator=(const AudioDeviceSdk&) = delete;

    // Takes ownership of the interface object at `position`, kept as the pointer to its
    // abstract interface `I` (which has a virtual destructor). A position outside the table
    // or already taken leaves the object to the caller and answers false.
    template <class I>
    bool adoptInterface(size_t position, I* object)
    {
        if (position >= kInterfaceCount || !object || m_interfaces[position].object) {
            return false;
        }
        m_interfaces[position] = {object, [](void* p) { delete static_cast<I*>(p); }};
        return true;
    }
    // The abstract-interface pointer at `position`, null when there is none.
    void* interfaceAt(size_t position) const
    {
        return position < kInterfaceCount ? m_interfaces[position].object : nullptr;
    }

    // Taken by every forwarding operation and whenever the active engine changes.
    std::mutex handleMutex;
    // The engine forwarding operations act on; not owned; null until a microphone is active.
    AudioDeviceEngine* activeEngine = nullptr;

private:
    struct OwnedInterface {
        void* object = nullptr;
        void (*destroy)(void*) = nullptr;
    };
    std::array<OwnedInterface, kInterfaceCount> m_interfaces{};
};

} // namespace voxbridge
