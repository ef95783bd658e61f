// Our stand-in for the virtual camera assistant: it holds the published virtual camera
// devices and the connected clients, and delivers each pushed frame to every client that
// streams the device (through a shared-memory ring) and to the device's v4l2loopback node, if
// it has one (SetLoopbackNode; LoopbackDevices.h finds them). Readers get the ring read-only and
// sealed: they can neither write it nor resize it.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "VcamWire.h"

namespace CMIO::DPA::VEXAVideo {

// One video mode of a device: 24 bytes, the record the service keeps per device.
struct VexaDeviceFormat {
    uint32_t formatIndex;
    uint32_t pixelFormat; // 'yuvs' YUY2, '2vuy' UYVY, 'BGRA'
    int32_t width;
    int32_t height;
    int32_t frameRateNumerator;
    int32_t frameRateDenominator;
};
static_assert(sizeof(VexaDeviceFormat) == 24, "wire record");

constexpr uint32_t kPixelFormatUYVY = 0x32767579u; // '2vuy'
constexpr uint32_t kPixelFormatYUY2 = 0x79757673u; // 'yuvs'
constexpr uint32_t kPixelFormatBGRA = 0x42475241u; // 'BGRA'

// Property selectors the assistant keeps per device.
constexpr uint32_t kSelectorFrameRate = 0x6E667274u;         // 'nfrt'
constexpr uint32_t kSelectorFormatDescription = 0x70667420u; // 'pft '

struct PropertyAddress {
    uint32_t selector;
    uint32_t scope;
    uint32_t element;
};

namespace Server {

class DALRELAY_EXPORT Assistant {
public:
    Assistant();
    ~Assistant();
    Assistant(const Assistant&) = delete;
    Assistant& operator=(const Assistant&) = delete;

    bool CreateDevice(const char* uniqueId, const char* name, const VexaDeviceFormat* formats,
                      uint32_t count, uint64_t& guid);
    bool DestroyDevice(uint64_t guid);

    // A client on connection `connectionFd` (borrowed; the assistant keeps its own duplicate
    // for frame notices). `pid` is the peer's process id as the socket reports it.
    int Connect(int32_t pid, int connectionFd, uint32_t& client);
    int Disconnect(uint32_t client);
    int GetDeviceStates(uint32_t client, uint32_t notificationPort, uint8_t** states, uint32_t& count);
    int GetProperties(uint32_t client, uint64_t guid, uint32_t notificationPort, uint64_t time,
                      const PropertyAddress& address, uint8_t** addresses, uint32_t& count);
    int SetPropertyState(uint32_t client, uint64_t guid, bool sendChangedNotifications,
                         const PropertyAddress& address, const uint8_t* qualifier, uint32_t qualifierSize,
                         const uint8_t* data, uint32_t dataSize);
    int GetPropertyState(uint32_t client, uint64_t guid, const PropertyAddress& address,
                         const uint8_t* qualifier, uint32_t qualifierSize, uint8_t** data, uint32_t& dataSize);
    int GetControls(uint32_t client, uint64_t guid, uint32_t notificationPort, uint64_t time,
                    uint8_t** controls, uint32_t& count);
    int SetControl(uint32_t client, uint64_t guid, uint32_t controlId, uint32_t value, uint32_t& newValue);
    int ProcessRS422Command(uint64_t guid, const uint8_t* command, uint32_t commandLength, uint32_t responseLength,
                            uint32_t& responseUsed, uint8_t** response, uint32_t& responseSize);
    int StartStream(uint32_t client, uint64_t guid, uint32_t messagePort, uint32_t scope, uint32_t element);
    int StopStream(uint32_t client, uint64_t guid, uint32_t scope, uint32_t element);
    int GetControlList(uint32_t client, uint64_t guid, uint8_t** list, uint32_t& size);
    int StartDeckThreads(uint32_t client, uint64_t guid, uint32_t scope, uint32_t element);
    int StopDeckThreads(uint32_t client, uint64_t guid, uint32_t scope, uint32_t element);
    int DeckPlay(uint32_t client, uint64_t guid, uint32_t scope, uint32_t element);
    int DeckStop(uint32_t client, uint64_t guid, uint32_t scope, uint32_t element);
    int DeckJog(uint32_t client, uint64_t guid, uint32_t scope, uint32_t element, int32_t speed);
    int DeckCueTo(uint32_t client, uint64_t guid, uint32_t scope, uint32_t element, double cueTime,
                  uint8_t playOnCue);

    void GetClients(std::vector<uint32_t>& clients);
    // True once every process holding the client's connection has closed it (or the client is
    // unknown): only then is the client gone.
    bool IsConnectionClosed(uint32_t client);
    bool GetProcessId(uint32_t client, int32_t& pid);
    void GetStreamDevices(uint32_t client, std::vector<std::string>& uniqueIds);

    // The v4l2loopback node (/dev/videoN) that the device's frames are also written to, set up
    // for the device's current mode (again whenever a client switches it); empty for none.
    // Without a call the node of LUMISCOPE_V4L2LOOPBACK_DEVICE is used, where that is set.
    bool SetLoopbackNode(uint64_t guid, const std::string& node);

    // Copies one frame to every client streaming the device; done with `data` on return.
    int PushDataToDeviceInputStream(uint64_t guid, const uint8_t* data, uint64_t size);

    // Out-arrays handed out by the calls above are released with this.
    static void Release(uint8_t* data);

private:
    struct Device;
    struct Client;
    struct Ring;

    Device* findDevice(uint64_t guid);
    void sendFrameNotice(Client& client, Device& device, uint32_t slot, uint64_t sequence);
    void writeLoopback(Device& device, const uint8_t* data, uint64_t size);

    std::mutex m_mutex;
    uint64_t m_nextGuid = 1;
    uint32_t m_nextClient = 1;
    std::map<uint64_t, std::unique_ptr<Device>> m_devices;
    std::map<uint32_t, std::unique_ptr<Client>> m_clients;
};

} // namespace Server
} // namespace CMIO::DPA::VEXAVideo
