// One audio device seen in one direction, with the HAL output unit that the processing engine
// opens on it. A thin layer over the audio layer's calls (platform/coreaudio): each operation
// fixes which property, scope and element it uses; none logs, each reports by its result.
// Copies share the unit handle; the record never closes its unit itself (closeDevice does).
#pragma once

#include <cstdint>
#include <string>

#include "coreaudio/CoreAudio.h"

namespace voxbridge {

using coreaudio::AudioStreamBasicDescription;
using coreaudio::AudioStreamRangedDescription;

class AudioDevice {
public:
    enum DEVICE_TYPE : int32_t { DEVICE_TYPE_NONE = 0, DEVICE_TYPE_INPUT = 1, DEVICE_TYPE_OUTPUT = 2 };

    // With a non-zero type and id, reads the name, the two uids and the stream id at once.
    explicit AudioDevice(DEVICE_TYPE type = DEVICE_TYPE_NONE, unsigned int id = 0);

    DEVICE_TYPE getType() const { return m_type; }
    unsigned int getId() const { return m_id; }
    std::string getDeviceName() const { return m_name; }
    std::string getDeviceUID() const { return m_deviceUid; }
    std::string getModelUID() const { return m_modelUid; }

    std::string getName() const;
    // 'uid ' for the device uid, 'muid' for the model uid.
    std::string getUID(uint32_t selector) const;
    coreaudio::AudioStreamID getStreamId() const;

    bool openDevice();
    bool closeDevice();
    uint32_t getFrameSize() const;
    bool setFrameSize(uint32_t frames);
    // The unit's format in `scope` (1 input, 2 output) on element 1 (input device) or 0.
    bool getFormat(AudioStreamBasicDescription* format, unsigned int scope) const;
    bool setFormat(AudioStreamBasicDescription* format, unsigned int scope);
    bool getStreamFormat(AudioStreamBasicDescription* format) const;
    bool setStreamFormat(AudioStreamBasicDescription* format);
    // On success a new[] array of `count` entries for the caller to delete[].
    bool getAvailableStreamFormat(AudioStreamRangedDescription** list, int& count) const;
    bool setMute(bool mute);
    bool getMute(bool& mute) const;
    bool start();
    bool stop();
    coreaudio::AudioUnit getUnit() const { return m_unit; }
    bool setRenderCallback(coreaudio::AURenderCallback proc, void* refCon);
    bool addListener(coreaudio::AudioObjectPropertyListenerProc proc, void* clientData);
    bool removeListener(coreaudio::AudioObjectPropertyListenerProc proc, void* clientData);
    bool addStreamFormatListener(coreaudio::AudioObjectPropertyListenerProc proc, void* clientData);
    bool removeStreamFormatListener(coreaudio::AudioObjectPropertyListenerProc proc, void* clientData);
    bool isAlive() const;
    bool setRunLoop(coreaudio::CFRunLoopRef runLoop);

private:
    coreaudio::AudioObjectPropertyScope directionScope() const;

    DEVICE_TYPE m_type = DEVICE_TYPE_NONE;
    unsigned int m_id = 0;
    std::string m_deviceUid;
    std::string m_modelUid;
    std::string m_name;
    coreaudio::AudioStreamID m_streamId = 0;
    coreaudio::AudioUnit m_unit = nullptr;
};

} // namespace voxbridge
