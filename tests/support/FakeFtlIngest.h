// A fake FTL ingest on loopback: the TCP hand-shake (HMAC nonce, CONNECT with the HMAC of the
// stream key's secret, the stream's attributes, the UDP port), PING answers, and the RTP
// packets that arrive on its UDP port, kept in order and optionally forwarded by payload type
// to local UDP ports (where a receiving pipeline can depayload them).
#pragma once

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <arpa/inet.h>
#include <atomic>
#include <cstring>
#include <map>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "LoopbackPorts.h"
#include "Notifier.h"

namespace lumi::test {

// Two threads serve the ingest between start() and stop(): one accepts control connections and
// runs each session to its end before taking the next, the other receives the media packets. They
// share m_running, which both poll at least every 100 ms, and m_lock, which guards the attributes,
// the kept packets and the forwarding table. The getters may be called while the threads run: they
// return copies made under the lock or read atomic counters. The control thread only tells the
// client the UDP port; packets are taken whether or not a session is open.
class FakeFtlIngest {
public:
    FakeFtlIngest(uint32_t channel, std::string secret) : m_channel(channel), m_secret(std::move(secret)) {}
    ~FakeFtlIngest() { stop(); }

    // Listens on ephemeral loopback ports; false when a socket cannot be made.
    bool start()
    {
        m_tcp = bound(SOCK_STREAM, m_tcpPort);
        m_udp = bound(SOCK_DGRAM, m_udpPort);
        if (m_tcp < 0 || m_udp < 0 || ::listen(m_tcp, 4) != 0) {
            return false;
        }
        // Set before the threads start, since both loops test it first and would end at once. The
        // ports are also final by now, so session() reads m_udpPort without the lock.
        m_running = true;
        m_control = std::thread([this] { controlLoop(); });
        m_media = std::thread([this] { mediaLoop(); });
        return true;
    }
    // Closes everything (the ingest "goes away").
    void stop()
    {
        // The loops notice this when their 100 ms poll runs out. Both threads are joined before
        // the descriptors are closed, so neither can poll a closed or reused one.
        m_running = false;
        if (m_control.joinable()) {
            m_control.join();
        }
        if (m_media.joinable()) {
            m_media.join();
        }
        for (int* fd : {&m_tcp, &m_udp}) {
            if (*fd >= 0) {
                ::close(*fd);
                *fd = -1;
            }
        }
    }
    int controlPort() const { return m_tcpPort; }
    // Forwards packets of a payload type to 127.0.0.1:port.
    void forward(int payloadType, int port)
    {
        // Takes effect from the next packet received, also while the ingest runs; a port of 0
        // turns forwarding off for that type.
        std::lock_guard<std::mutex> guard(m_lock);
        m_forward[payloadType] = port;
    }
    std::vector<std::vector<uint8_t>> packets()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_packets;
    }
    // True once `count` packets have arrived (each arrival wakes the wait), false after
    // `timeoutMs` with fewer.
    bool waitForPackets(size_t count, int timeoutMs)
    {
        // The condition takes m_lock through packets() and copies the whole list at each check.
        return m_arrived.waitFor([&] { return packets().size() >= count; }, timeoutMs);
    }
    std::map<std::string, std::string> attributes()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_attributes;
    }
    int sessions() const { return m_sessions.load(); }
    int refusedKeys() const { return m_refused.load(); }
    int pings() const { return m_pings.load(); }

private:
    static int bound(int type, int& port)
    {
        const int fd = ::socket(AF_INET, type | SOCK_CLOEXEC, 0);
        sockaddr_in address = loopbackAddress(0);
        socklen_t size = sizeof(address);
        const int yes = 1;
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
        if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
            getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
            return -1;
        }
        // Binding to port 0 lets the kernel choose, so the real number is read back with
        // getsockname().
        port = ntohs(address.sin_port);
        return fd;
    }
    // One request ("...\r\n\r\n"), or false when the peer went away or the ingest stops.
    bool readRequest(int fd, std::string& request)
    {
        request.clear();
        while (m_running) {
            pollfd p{fd, POLLIN, 0};
            // The short time-out lets a silent client's session see m_running go false.
            if (::poll(&p, 1, 100) <= 0) {
                continue;
            }
            char c = 0;
            // One byte at a time, so that nothing of the next request is consumed and no buffer
            // has to outlive the call. 0 is a closed connection, -1 an error.
            if (::recv(fd, &c, 1, 0) != 1) {
                return false;
            }
            request.push_back(c);
            if (request.size() >= 4 && request.compare(request.size() - 4, 4, "\r\n\r\n") == 0) {
                // The terminator is cut off: the 8 bytes "HMAC\r\n\r\n" give "HMAC".
                request.resize(request.size() - 4);
                return true;
            }
        }
        return false;
    }
    // MSG_NOSIGNAL keeps a client that has already closed from ending the test process with
    // SIGPIPE.
    static void reply(int fd, const std::string& text) { ::send(fd, text.data(), text.size(), MSG_NOSIGNAL); }
    void session(int fd)
    {
        std::string request;
        unsigned char nonce[32];
        for (unsigned i = 0; i < sizeof(nonce); ++i) {
            // A fixed sequence modulo 256 (11, 48, 85, ...), so the same secret gives the same
            // digest in each session.
            nonce[i] = static_cast<unsigned char>(i * 37 + 11);
        }
        if (!readRequest(fd, request) || request != "HMAC") {
            return;
        }
        reply(fd, "200 " + hex(nonce, sizeof(nonce)) + "\n");
        if (!readRequest(fd, request)) {
            return;
        }
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int size = 0;
        HMAC(EVP_sha512(), m_secret.data(), static_cast<int>(m_secret.size()), nonce, sizeof(nonce), digest, &size);
        // The whole line must match, with the digest in lower-case hex: channel 7 expects "CONNECT
        // 7 $" and 128 digits, as SHA-512 gives 64 bytes.
        if (request != "CONNECT " + std::to_string(m_channel) + " $" + hex(digest, size)) {
            ++m_refused;
            reply(fd, "405\n");
            return;
        }
        reply(fd, "200\n");
        while (readRequest(fd, request)) {
            if (request == ".") {
                break;
            }
            // Split at the first ": ", so a value may contain another. A line without one is
            // ignored, and a repeated name keeps its last value, across sessions too.
            const size_t colon = request.find(": ");
            if (colon != std::string::npos) {
                std::lock_guard<std::mutex> guard(m_lock);
                m_attributes[request.substr(0, colon)] = request.substr(colon + 2);
            }
        }
        ++m_sessions;
        reply(fd, "200 hi. Use UDP port " + std::to_string(m_udpPort) + "\n");
        while (readRequest(fd, request)) {
            if (request.compare(0, 4, "PING") == 0) {
                ++m_pings;
                reply(fd, "201\n");
            } else if (request.compare(0, 10, "DISCONNECT") == 0) {
                return;
            }
        }
    }
    void controlLoop()
    {
        while (m_running) {
            pollfd p{m_tcp, POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0) {
                continue;
            }
            const int fd = ::accept4(m_tcp, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd >= 0) {
                // Runs on this thread, so a further client waits in the listen queue until this
                // one is done.
                session(fd);
                ::close(fd);
            }
        }
    }
    void mediaLoop()
    {
        const int out = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        // Larger than any UDP payload, so no packet is cut short.
        std::vector<uint8_t> buffer(65536);
        while (m_running) {
            pollfd p{m_udp, POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0) {
                continue;
            }
            const ssize_t n = ::recv(m_udp, buffer.data(), buffer.size(), 0);
            // An RTP header has at least 12 bytes; this also drops a failed recv (-1) before n is
            // used as a length.
            if (n < 12) {
                continue;
            }
            int port = 0;
            {
                std::lock_guard<std::mutex> guard(m_lock);
                m_packets.emplace_back(buffer.begin(), buffer.begin() + n);
                // The top bit of the second byte is the RTP marker, the other seven the payload
                // type: 0xE0 gives 96.
                auto it = m_forward.find(buffer[1] & 0x7f);
                port = it == m_forward.end() ? 0 : it->second;
            }
            // Notified after the lock is released, because the waiter's condition takes m_lock
            // itself.
            m_arrived.notify();
            if (port > 0 && out >= 0) {
                sockaddr_in to{};
                to.sin_family = AF_INET;
                to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
                to.sin_port = htons(static_cast<uint16_t>(port));
                ::sendto(out, buffer.data(), static_cast<size_t>(n), 0, reinterpret_cast<sockaddr*>(&to), sizeof(to));
            }
        }
        if (out >= 0) {
            ::close(out);
        }
    }
    static std::string hex(const unsigned char* data, size_t size)
    {
        static const char digits[] = "0123456789abcdef";
        std::string text;
        for (size_t i = 0; i < size; ++i) {
            // High half first, so that byte 11 becomes "0b".
            text.push_back(digits[data[i] >> 4]);
            text.push_back(digits[data[i] & 15]);
        }
        return text;
    }

    uint32_t m_channel;
    std::string m_secret;
    int m_tcp = -1;
    int m_udp = -1;
    int m_tcpPort = 0;
    int m_udpPort = 0;
    std::atomic<bool> m_running{false};
    std::thread m_control;
    std::thread m_media;
    // Guards m_forward, m_packets and m_attributes.
    std::mutex m_lock;
    std::map<int, int> m_forward;
    std::vector<std::vector<uint8_t>> m_packets;
    Notifier m_arrived; // woken by each packet kept
    std::map<std::string, std::string> m_attributes;
    std::atomic<int> m_sessions{0};
    std::atomic<int> m_refused{0};
    std::atomic<int> m_pings{0};
};

} // namespace lumi::test
