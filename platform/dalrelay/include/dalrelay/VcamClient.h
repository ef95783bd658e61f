// A client of the virtual camera service that behaves like a camera plug-in: it connects,
// lists the devices, starts a stream and reads frames from the shared-memory ring. Used by
// the lumiscope-vcam-client tool and by the tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "VcamWire.h"

namespace vcam {

struct DeviceState {
    uint64_t guid = 0;
    std::string uniqueId;
    std::string name;
    uint32_t formatIndex = 0;
    uint32_t pixelFormat = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t frameRateNumerator = 0;
    int32_t frameRateDenominator = 0;
    uint32_t streamingClients = 0;
};

class DALRELAY_EXPORT VcamClient {
public:
    VcamClient() = default;
    ~VcamClient();
    VcamClient(const VcamClient&) = delete;
    VcamClient& operator=(const VcamClient&) = delete;

    bool open(const std::string& socketPath);
    // Uses an already connected socket (one end of a socket pair, for tests); takes it over.
    void attach(int fd);
    void close();
    bool isOpen() const { return m_fd >= 0; }

    // Each returns the service's return code (0 success; negative protocol errors), or
    // kKernFailure when the connection failed.
    int connect(int32_t pid = 0);
    int disconnect();
    int getDeviceStates(std::vector<DeviceState>& states);
    int startStream(uint64_t guid);
    int stopStream(uint64_t guid);
    int setFrameRate(uint64_t guid, double rate);
    int setFormatIndex(uint64_t guid, uint32_t index);

    // Waits up to timeoutMs for a frame of a started stream and copies it into `frame`: the
    // newest one announced, frames announced before it and not yet read are skipped.
    bool readFrame(std::vector<uint8_t>& frame, int timeoutMs);

    // Sends raw bytes as one packet and waits for one reply packet (for protocol tests).
    // Returns false when the service closed the connection or nothing came in time.
    bool exchangeRaw(const std::vector<uint8_t>& request, std::vector<uint8_t>& reply, int timeoutMs = 2000);

private:
    bool sendPacket(const std::vector<uint8_t>& packet);
    // Receives the next reply, handling frame notices that arrive in between.
    bool receiveReply(std::vector<uint8_t>& reply, int timeoutMs);
    bool receivePacket(std::vector<uint8_t>& packet, int timeoutMs);
    void handleNotice(const std::vector<uint8_t>& notice);
    int simpleCode(const std::vector<uint8_t>& reply) const;
    // The return code of the reply to one request, or kKernFailure when no reply came.
    int exchangeForCode(const std::vector<uint8_t>& request);
    bool copyFrame(std::vector<uint8_t>& frame);

    int m_fd = -1;
    int m_ringFd = -1;
    uint8_t* m_ring = nullptr;
    size_t m_ringLength = 0;
    std::vector<std::pair<uint32_t, uint64_t>> m_pendingFrames; // slot, sequence
    int m_receivedFd = -1;
    std::vector<uint8_t> m_receiveBuffer; // one packet's room, kept between receives
};

} // namespace vcam
