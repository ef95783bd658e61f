// The virtual microphone driver stand-in: answers the voice engine's UDP requests (create,
// remove, clear a virtual microphone) by loading and unloading PulseAudio modules. Each
// virtual microphone is a null sink (the device the engine plays into) and a remap of its
// monitor as a source (the microphone other programs pick), both carrying the uid, model uid
// and 'virt' transport that the audio layer reports for the device.
//
//   engine --plays--> null sink "lumiscope_vmic_<n>" --monitor--> remap source
//                                                                 "lumiscope_vmic_<n>_mic" --> other programs
//
// Only requests of exactly 520 bytes from 127.0.0.1 are served; names and uids are checked
// before they reach a module argument; only the two module kinds above are ever loaded, and
// only modules this process loaded are ever unloaded.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct pa_threaded_mainloop;
struct pa_context;
struct pa_operation;

namespace vmic {

// One request as it arrived: the 4-byte answer (0 done, 1 refused) and what was done.
struct Request {
    uint32_t command = 0;
    int32_t deviceId = 0;
    std::string name;
    std::string uid;
};

// Parses a datagram; false (with the reason) when it is not a well-formed request.
bool parseRequest(const uint8_t* data, size_t length, Request& out, std::string& reason);
// A name or uid that may go into a module argument: 1 to 255 bytes of valid UTF-8 without
// control characters, quotes or backslashes.
bool acceptableText(const std::string& text);

class VirtualMicDriver {
public:
    VirtualMicDriver(std::string driverField, std::string bundleId);
    ~VirtualMicDriver();
    VirtualMicDriver(const VirtualMicDriver&) = delete;
    VirtualMicDriver& operator=(const VirtualMicDriver&) = delete;

    // Serves one request; the answer to send back (0 done, 1 refused).
    int32_t handle(const Request& request);
    // Unloads every module this driver loaded.
    void clear();

private:
    struct Microphone {
        std::string name;
        std::string uid;
        uint32_t sinkModule;
        uint32_t sourceModule;
    };
    bool create(const Request& request);
    void remove(int32_t deviceId);
    bool ready();
    uint32_t loadModule(const std::string& module, const std::string& arguments);
    void unloadModule(uint32_t index);
    // With the loop locked: waits until the operation's callback set done (op may be null) or
    // the server connection failed, and drops the operation.
    void finish(pa_operation* op, const bool& done);

    std::string m_driverField;
    std::string m_bundleId;
    pa_threaded_mainloop* m_loop = nullptr;
    pa_context* m_context = nullptr;
    std::map<int32_t, Microphone> m_microphones;
    unsigned m_nextNumber = 1;
};

} // namespace vmic
