// The client of the virtual audio driver: asks it, over UDP on the local host, to create or
// remove the virtual microphone of one microphone. One request is in flight at a time; each
// waits at most one second for the driver's 4-byte answer.
//
// Request (520 bytes, host byte order): command (u32: 1 create, 2 remove, 3 clear), device id
// (i32), name (256 bytes), uid (256 bytes); texts zero-terminated and zero-padded, every byte
// a request does not set is zero. Answer: one i32, 1 = refused, anything else = done.
//
// The socket is bound to 127.0.0.1 (any port) and connected to the driver's port, so only
// the driver's datagrams are delivered to it; answers left over from a request that timed out
// are drained before the next request is sent, so that no request takes an earlier one's
// answer. A socket that failed is closed; the next request opens a new one (a new port).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace voxbridge {

class VirtualDriverControl {
public:
    static constexpr uint16_t kDriverPort = 55591;
    static constexpr size_t kRequestSize = 520;
    static constexpr size_t kTextFieldSize = 256;
    static constexpr int kReplyTimeoutMs = 1000;
    enum Command : uint32_t { CommandCreate = 1, CommandRemove = 2, CommandClear = 3 };

    VirtualDriverControl() = default;
    ~VirtualDriverControl();
    VirtualDriverControl(const VirtualDriverControl&) = delete;
    VirtualDriverControl& operator=(const VirtualDriverControl&) = delete;

    // Texts longer than 255 bytes are sent as their first 255 bytes.
    bool create(const std::string& name, int deviceId, const std::string& uid);
    bool remove(int deviceId);
    bool clear();
    // Opens, binds and connects the socket (requests do this themselves when needed).
    bool bind();
    // Sends one request and waits for its answer; true when the driver did not refuse.
    bool transaction(const void* request, size_t length);

private:
    void closeSocket();

    int m_socket = -1;
};

} // namespace voxbridge
