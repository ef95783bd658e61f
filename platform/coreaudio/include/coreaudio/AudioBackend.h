// What the audio layer stands on: the machine's audio service as a list of devices (each with
// an input and an output side), default devices, mute, physical formats, I/O streams and a
// change signal. PulseAudio serves it in real use (PulseBackend); tests install a fake of
// their own with installAudioBackend before the first use of the layer.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "coreaudio/CoreAudio.h"

namespace coreaudio {

struct BackendStream {
    bool present = false;
    // The device's own format on this side (the physical format).
    AudioStreamBasicDescription format{};
    // The formats the device could be switched to, its own first.
    std::vector<AudioStreamRangedDescription> available;
    bool hasMute = false;
    bool muted = false;
};

struct BackendDevice {
    std::string uid;      // stable identity: the device uid property
    std::string modelUid; // the model uid property
    std::string name;
    UInt32 transport = kAudioDeviceTransportTypeUnknown;
    BackendStream input;
    BackendStream output;
};

// The I/O side a backend drives: blocks of interleaved 32-bit float samples in the format
// the stream was opened with. Called on the stream's own thread.
class IoClient {
public:
    virtual ~IoClient() = default;
    // Input: one block of captured samples.
    virtual void captured(const float* interleaved, UInt32 frames) = 0;
    // Output: fill one block to be played.
    virtual void render(float* interleaved, UInt32 frames) = 0;
    // The stream broke (the device or the service went away); no further calls follow.
    virtual void failed() = 0;
};

class IoStream {
public:
    virtual ~IoStream() = default; // stops and closes; no client call runs after it returns
    virtual bool start() = 0;
    virtual void stop() = 0;
};

class AudioBackend {
public:
    virtual ~AudioBackend() = default;
    // The devices in a stable order; false when the service cannot be reached.
    virtual bool devices(std::vector<BackendDevice>& out) = 0;
    // The uid of the default device of one direction; false when there is none.
    virtual bool defaultDevice(bool input, std::string& uid) = 0;
    virtual bool setMute(const std::string& uid, bool input, bool mute) = 0;
    virtual bool setPhysicalFormat(const std::string& uid, bool input, const AudioStreamBasicDescription& format) = 0;
    // A stream of blocks of `frames` frames at `rate` with `channels` interleaved floats; the
    // service converts from and to the device's own format. Null when it cannot be made.
    virtual std::unique_ptr<IoStream> openStream(const std::string& uid, bool input, double rate, UInt32 channels,
                                                 UInt32 frames, IoClient* client) = 0;
    // Called, on any thread, whenever devices, formats or defaults may have changed. The
    // callback must not call the backend back on that thread.
    virtual void setChangeCallback(std::function<void()> callback) = 0;
};

// Installs the backend that the layer uses from now on (null: the PulseAudio one); devices
// and units made on an earlier backend are then gone.
void installAudioBackend(std::shared_ptr<AudioBackend> backend);

// A packed linear PCM description (non-interleaved when asked).
AudioStreamBasicDescription makeLinearPcm(double rate, UInt32 channels, UInt32 bits, bool isFloat,
                                          bool nonInterleaved);

} // namespace coreaudio
