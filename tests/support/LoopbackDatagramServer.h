// A UDP server of the test's own on a loopback port, serving on a thread of its own: each
// datagram goes to the test's function with the port it came from and a way to answer it. For
// stand-ins of a daemon that the code under test talks to over UDP.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <poll.h>
#include <thread>
#include <utility>
#include <vector>

#include "LoopbackPorts.h"

namespace lumi::test {

class LoopbackDatagramServer {
public:
    // Sends `length` bytes to the sender of the datagram being served.
    using Answer = std::function<void(const void* data, size_t length)>;
    // Called on the server's thread with each datagram (at most 2048 bytes of it).
    using Serve = std::function<void(const std::vector<uint8_t>& datagram, uint16_t fromPort, const Answer& answer)>;

    LoopbackDatagramServer(int port, Serve serve) : m_serve(std::move(serve))
    {
        m_fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        const int on = 1;
        setsockopt(m_fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        const sockaddr_in address = loopbackAddress(port);
        m_bound = ::bind(m_fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
        m_thread = std::thread([this] { run(); });
    }
    ~LoopbackDatagramServer() { stop(); }
    LoopbackDatagramServer(const LoopbackDatagramServer&) = delete;
    LoopbackDatagramServer& operator=(const LoopbackDatagramServer&) = delete;

    bool bound() const { return m_bound; }

    // Ends the serving (the destructor does too): once it returns, no datagram is served.
    void stop()
    {
        if (m_thread.joinable()) {
            m_stop = true;
            m_thread.join();
            ::close(m_fd);
        }
    }

private:
    void run()
    {
        while (!m_stop) {
            pollfd waiting{m_fd, POLLIN, 0};
            if (poll(&waiting, 1, 50) <= 0) {
                continue;
            }
            uint8_t buffer[2048];
            sockaddr_in from{};
            socklen_t fromLength = sizeof from;
            const ssize_t n = recvfrom(m_fd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &fromLength);
            if (n < 0) {
                continue;
            }
            const Answer answer = [&](const void* data, size_t length) {
                sendto(m_fd, data, length, 0, reinterpret_cast<const sockaddr*>(&from), fromLength);
            };
            m_serve(std::vector<uint8_t>(buffer, buffer + n), ntohs(from.sin_port), answer);
        }
    }

    Serve m_serve;
    int m_fd = -1;
    bool m_bound = false;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

} // namespace lumi::test
