/*
 * Exchanges fixed-size requests and short answers with the driver as single datagrams. create,
 * remove and clear fill a buffer and give it to transaction, which has bind open the socket if
 * needed, drains old answers, sends, and waits until a deadline. The socket is the only state, -1
 * while closed; nothing here locks, so calls on one object must come one at a time.
 */
#include "VirtualDriverControl.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace voxbridge {

namespace {

// The field must already be zeroed, since neither terminator nor padding is written here.
void putText(uint8_t* field, const std::string& text)
{
    // At most 255 bytes, so the field always ends in a zero byte.
    std::memcpy(field, text.data(), std::min(text.size(), VirtualDriverControl::kTextFieldSize - 1));
}

sockaddr_in loopback(uint16_t port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

} // namespace

VirtualDriverControl::~VirtualDriverControl()
{
    closeSocket();
}

bool VirtualDriverControl::create(const std::string& name, int deviceId, const std::string& uid)
{
    // The command is at 0, the id at 4, the name at 8 and the uid at 8 + 256 = 264, which ends
    // exactly at 520.
    uint8_t request[kRequestSize] = {};
    const uint32_t command = CommandCreate;
    std::memcpy(request, &command, 4);
    std::memcpy(request + 4, &deviceId, 4);
    putText(request + 8, name);
    putText(request + 8 + kTextFieldSize, uid);
    return transaction(request, sizeof request);
}

bool VirtualDriverControl::remove(int deviceId)
{
    uint8_t request[kRequestSize] = {};
    const uint32_t command = CommandRemove;
    std::memcpy(request, &command, 4);
    std::memcpy(request + 4, &deviceId, 4);
    return transaction(request, sizeof request);
}

bool VirtualDriverControl::clear()
{
    uint8_t request[kRequestSize] = {};
    const uint32_t command = CommandClear;
    std::memcpy(request, &command, 4);
    return transaction(request, sizeof request);
}

bool VirtualDriverControl::bind()
{
    if (m_socket >= 0) {
        return true;
    }
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return false;
    }
    // Port 0 lets the system choose a free port. Connecting a UDP socket sends nothing, so success
    // does not show that the driver is running.
    const sockaddr_in local = loopback(0);
    const sockaddr_in driver = loopback(kDriverPort);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0
        || ::connect(fd, reinterpret_cast<const sockaddr*>(&driver), sizeof driver) != 0) {
        ::close(fd);
        return false;
    }
    // Stored only after both calls succeeded, so m_socket never names a half-prepared socket.
    m_socket = fd;
    return true;
}

bool VirtualDriverControl::transaction(const void* request, size_t length)
{
    if (!request || length == 0 || !bind()) {
        return false;
    }
    // Answers (or errors) that belong to an earlier request that timed out.
    // A refused earlier send shows here as a pending ECONNREFUSED, which reading clears.
    for (int i = 0; i < 64; ++i) {
        uint8_t stale[16];
        // MSG_DONTWAIT ends the drain as soon as the queue is empty; the limit of 64 keeps a
        // steady stream of datagrams from holding it here.
        if (::recv(m_socket, stale, sizeof stale, MSG_DONTWAIT) < 0 && errno != ECONNREFUSED) {
            break;
        }
    }
    if (::send(m_socket, request, length, 0) != static_cast<ssize_t>(length)) {
        closeSocket();
        return false;
    }
    // One deadline covers the whole wait: a stray datagram after 300 ms leaves 700 ms, not a new
    // second.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kReplyTimeoutMs);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        // Also keeps a negative timeout from poll, which would wait without end.
        if (left.count() <= 0) {
            return false; // no answer in time; the socket stays open
        }
        pollfd waiting{m_socket, POLLIN, 0};
        const int ready = ::poll(&waiting, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready <= 0) {
            return false;
        }
        uint8_t reply[8];
        // MSG_TRUNC reports the datagram's real length, so one of 12 bytes gives 12, not the 8
        // that fit.
        const ssize_t received = ::recv(m_socket, reply, sizeof reply, MSG_TRUNC);
        if (received < 0) {
            // Nothing listens on the driver's port (or the socket broke).
            closeSocket();
            return false;
        }
        if (received != 4) {
            continue; // not an answer of the driver's shape
        }
        int32_t value = 0;
        std::memcpy(&value, reply, 4);
        return value != 1;
    }
}

void VirtualDriverControl::closeSocket()
{
    if (m_socket >= 0) {
        ::close(m_socket);
        // The -1 makes the next bind open a new socket and a repeated close do nothing.
        m_socket = -1;
    }
}

} // namespace voxbridge
