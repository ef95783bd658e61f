// Ports of the loopback for a test's own servers: its address with a port, a port nobody
// listens on right now, and whether something accepts TCP connections on one.
#pragma once

#include <arpa/inet.h>
#include <cstdint>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace lumi::test {

// The loopback address with that port.
inline sockaddr_in loopbackAddress(int port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    return address;
}

// A port no one listens on right now, of the given socket type; -1 when none was given.
inline int freeLoopbackPort(int type = SOCK_DGRAM)
{
    const int fd = ::socket(AF_INET, type, 0);
    sockaddr_in address = loopbackAddress(0);
    int port = -1;
    socklen_t length = sizeof(address);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0
        && getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
        port = ntohs(address.sin_port);
    }
    ::close(fd);
    return port;
}

// Whether something accepts a TCP connection on the loopback port right now.
inline bool loopbackAccepts(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    const sockaddr_in address = loopbackAddress(port);
    const bool connected = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
    ::close(fd);
    return connected;
}

} // namespace lumi::test
