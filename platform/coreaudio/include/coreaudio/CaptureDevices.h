// Our stand-in for the capture-device notifications of the platform's media framework: the
// audio capture devices (devices of the audio layer with an input side), and notifications
// when one arrives or leaves, delivered on the main queue (the Qt main thread's event loop
// of the process; without a QCoreApplication, notifications are not delivered).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace coreaudio {

struct CaptureDevice {
    std::string uniqueID;      // the device uid
    std::string modelID;       // the model uid
    std::string localizedName;
    bool audio = true;         // media type audio (all devices of this layer are)
    uint32_t transportType = 0;
};

enum class CaptureDeviceNotification { WasConnected, WasDisconnected };
using CaptureDeviceObserverToken = uint64_t;

// The audio capture devices present now.
std::vector<CaptureDevice> captureDevices();
// Registers a block for one notification, run on the main queue with the device; returns a
// token for removal (0 when it could not be registered).
CaptureDeviceObserverToken addCaptureDeviceObserver(CaptureDeviceNotification which,
                                                     std::function<void(const CaptureDevice&)> block);
// After it returns the block is not called again.
void removeCaptureDeviceObserver(CaptureDeviceObserverToken token);

} // namespace coreaudio
