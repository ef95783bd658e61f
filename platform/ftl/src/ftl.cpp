// The FTL ingest client stand-in.
//
//   ftl_ingest_connect ─TCP─> ingest :8084  HMAC / CONNECT / attributes / "." ─> UDP port
//   keep-alive thread: PING every 5 s, watches the TCP connection, queues video statistics
//   ftl_ingest_send_media_dts ─UDP─> ingest : RTP (96 H.264, 97 Opus)
//   ftl_ingest_get_status <─ status queue (statistics, events)
//
// Nothing here is logged: the stream key must never reach a log.
#include "ftl/ftl.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <fcntl.h>
#include <algorithm>
#include <cerrno>
#include <vector>

namespace {
constexpr int kDefaultPort = 8084;
constexpr int kConnectTimeoutMs = 5000;
constexpr int kReplyTimeoutMs = 5000;
// Largest payload of one video packet. With 12 bytes of RTP header and 2 of fragment header, a
// video datagram has at most 1214 bytes. Audio packets are not split by this limit.
constexpr size_t kMaxPayload = 1200;
// The payload types also stand as plain text in the attributes that ftl_ingest_connect sends, so a
// change must be made in both places.
constexpr uint8_t kVideoPt = 96;
constexpr uint8_t kAudioPt = 97;

// The state behind one handle. Connecting and disconnecting hold lock for their whole run and take
// sendLock inside it, in that order, just to swap the sockets. Senders take sendLock alone, and
// the keep-alive thread takes neither, so it can be joined while lock is held. The atomics are
// what that thread shares with the others.
struct Ingest {
    std::string host;
    int port = kDefaultPort;
    uint32_t channel = 0;
    std::string secret;
    ftl_video_codec_t videoCodec = FTL_VIDEO_NULL;
    ftl_audio_codec_t audioCodec = FTL_AUDIO_NULL;
    std::string vendorName;
    std::string vendorVersion;

    std::mutex lock; // sockets, connection state and the keep-alive thread
    int tcp = -1;
    int udp = -1;
    std::atomic<bool> connected{false};
    std::atomic<bool> stopKeepAlive{false};
    std::thread keepAlive;

    // Also covers the use of udp by senders: the descriptor is closed under this lock, so it
    // cannot vanish, or be reused for another file, in the middle of a send.
    std::mutex sendLock; // RTP state
    uint16_t videoSeq = 0;
    uint16_t audioSeq = 0;
    // Counts RTP headers as well as payload, audio and video alike; the keep-alive thread reads it
    // without sendLock.
    std::atomic<int64_t> bytesSent{0};
    std::atomic<int64_t> framesSent{0};

    std::mutex statusLock;
    std::condition_variable statusChanged;
    std::deque<ftl_status_msg_t> statuses;

    // The lock is released before waking the waiters, so a woken reader does not run straight into
    // a mutex still held here.
    void pushStatus(const ftl_status_msg_t& msg)
    {
        {
            std::lock_guard<std::mutex> guard(statusLock);
            statuses.push_back(msg);
        }
        statusChanged.notify_all();
    }
    void pushEvent(ftl_status_event_types_t type, ftl_status_event_reasons_t reason, ftl_status_t code)
    {
        ftl_status_msg_t msg{};
        msg.type = FTL_STATUS_EVENT;
        msg.msg.event.type = type;
        msg.msg.event.reason = reason;
        msg.msg.event.error_code = code;
        pushStatus(msg);
    }
};

Ingest* ingestOf(ftl_handle_t* handle)
{
    return handle ? static_cast<Ingest*>(handle->priv) : nullptr;
}

// send may accept only part of the text, so it goes on from the first unsent byte. False means the
// connection can't be used further, as part of a command may already be out. MSG_NOSIGNAL turns a
// closed peer into an error instead of a SIGPIPE that would end the host process.
bool sendAll(int fd, const std::string& text)
{
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::send(fd, text.data() + done, text.size() - done, MSG_NOSIGNAL);
        if (n <= 0) {
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

// One reply line of the ingest (up to "\n"), within the time-out.
bool readLine(int fd, std::string& line, int timeoutMs)
{
    line.clear();
    // One deadline covers the whole line, so an ingest that trickles single bytes cannot stretch
    // the wait beyond the time-out.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // A line that reaches 1024 characters without its end is given up as a failure, which bounds
    // the memory a peer can make us use.
    while (line.size() < 1024) {
        const int left = static_cast<int>(
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count());
        pollfd p{fd, POLLIN, 0};
        if (left <= 0 || ::poll(&p, 1, left) <= 0) {
            return false;
        }
        char c = 0;
        // Reading byte by byte is slow but takes nothing beyond the line end, so the next reply
        // stays in the socket for the next call.
        if (::recv(fd, &c, 1, 0) != 1) {
            return false;
        }
        if (c == '\n') {
            return true;
        }
        if (c != '\r') {
            line.push_back(c);
        }
    }
    return false;
}

// The addresses of host:port for sockets of the type; null when the name does not resolve.
// Freed with freeaddrinfo.
addrinfo* resolve(const std::string& host, int port, int socketType)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = socketType;
    addrinfo* list = nullptr;
    return getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &list) == 0 ? list : nullptr;
}

// Tries the resolved addresses in turn and returns the first socket that connects, or -1. The
// time-out applies to each address, so a host with two dead addresses can take 10 seconds. The
// caller owns the descriptor.
int connectTcp(const std::string& host, int port)
{
    addrinfo* list = resolve(host, port, SOCK_STREAM);
    if (!list) {
        return -1;
    }
    int fd = -1;
    for (addrinfo* ai = list; ai && fd < 0; ai = ai->ai_next) {
        // Non-blocking for the connect alone, so that the wait is bounded by poll and not by the
        // system's much longer TCP time-out.
        fd = ::socket(ai->ai_family, ai->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, ai->ai_protocol);
        if (fd < 0) {
            continue;
        }
        int rc = ::connect(fd, ai->ai_addr, ai->ai_addrlen);
        if (rc != 0 && errno == EINPROGRESS) {
            pollfd p{fd, POLLOUT, 0};
            int error = 0;
            socklen_t size = sizeof(error);
            // Being writable only says that the attempt is over; SO_ERROR tells whether it
            // succeeded. A refused connection also wakes poll.
            rc = ::poll(&p, 1, kConnectTimeoutMs) == 1 && getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 &&
                         error == 0
                     ? 0
                     : -1;
        }
        if (rc != 0) {
            ::close(fd);
            fd = -1;
        }
    }
    freeaddrinfo(list);
    if (fd >= 0) {
        const int flags = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &flags, sizeof(flags));
        // Back to blocking: replies are read with poll.
        const int mode = fcntl(fd, F_GETFL);
        fcntl(fd, F_SETFL, mode & ~O_NONBLOCK);
    }
    return fd;
}

// Connecting a UDP socket sends nothing. It fixes the destination, so the media path can use plain
// send, and success here does not show that the ingest is listening.
int connectUdp(const std::string& host, int port)
{
    addrinfo* list = resolve(host, port, SOCK_DGRAM);
    if (!list) {
        return -1;
    }
    int fd = -1;
    for (addrinfo* ai = list; ai && fd < 0; ai = ai->ai_next) {
        fd = ::socket(ai->ai_family, ai->ai_socktype | SOCK_CLOEXEC, ai->ai_protocol);
        if (fd >= 0 && ::connect(fd, ai->ai_addr, ai->ai_addrlen) != 0) {
            ::close(fd);
            fd = -1;
        }
    }
    freeaddrinfo(list);
    return fd;
}

std::string hex(const unsigned char* data, size_t size)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (size_t i = 0; i < size; ++i) {
        text.push_back(digits[data[i] >> 4]);
        text.push_back(digits[data[i] & 15]);
    }
    return text;
}

// Reads two digits per byte, so "0aff" gives 10 and 255. An odd length is refused, and out may
// hold a partial result after a failure. An empty text succeeds with no bytes.
bool unhex(const std::string& text, std::vector<unsigned char>& out)
{
    if (text.size() % 2 != 0) {
        return false;
    }
    out.clear();
    for (size_t i = 0; i < text.size(); i += 2) {
        char pair[3] = {text[i], text[i + 1], 0};
        char* end = nullptr;
        const long value = strtol(pair, &end, 16);
        if (*end != 0) {
            return false;
        }
        out.push_back(static_cast<unsigned char>(value));
    }
    return true;
}

// "200 ..." replies.
bool isOk(const std::string& line)
{
    return line.compare(0, 3, "200") == 0;
}

// Callers hold sendLock and have joined the keep-alive thread, so neither a sender nor the poll
// loop still uses these descriptors. Setting -1 makes a second call harmless.
void closeSockets(Ingest* ingest)
{
    if (ingest->tcp >= 0) {
        ::close(ingest->tcp);
        ingest->tcp = -1;
    }
    if (ingest->udp >= 0) {
        ::close(ingest->udp);
        ingest->udp = -1;
    }
}

// Runs until told to stop or until the TCP connection fails. On failure it clears connected,
// queues one event and returns, but leaves the sockets open: closing them is left to the next
// connect or disconnect, which first joins this thread. It gets tcp as an argument and so needs no
// lock to read it.
void keepAliveLoop(Ingest* ingest, int tcp)
{
    auto lastPing = std::chrono::steady_clock::now();
    auto lastStats = lastPing;
    int64_t lastBytes = ingest->bytesSent.load();
    while (!ingest->stopKeepAlive.load()) {
        pollfd p{tcp, POLLIN, 0};
        // The 100 ms wait bounds how long stopKeepAlive blocks and sets how finely the ping and
        // statistics times below are checked.
        const int ready = ::poll(&p, 1, 100);
        if (ready > 0) {
            char buffer[256];
            const ssize_t n = ::recv(tcp, buffer, sizeof(buffer), MSG_DONTWAIT);
            // Zero bytes mean an orderly close by the peer. Data that does arrive is read and
            // dropped, since otherwise poll would return at once each time and the loop would
            // spin.
            if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) {
                // The ingest closed the connection (or it broke).
                ingest->connected = false;
                ingest->pushEvent(FTL_STATUS_EVENT_TYPE_DISCONNECTED, FTL_STATUS_EVENT_REASON_UNKNOWN,
                                  FTL_NOT_CONNECTED);
                return;
            }
        }
        const auto now = std::chrono::steady_clock::now();
        if (now - lastPing >= std::chrono::seconds(5)) {
            lastPing = now;
            if (!sendAll(tcp, "PING " + std::to_string(ingest->channel) + "\r\n\r\n")) {
                ingest->connected = false;
                ingest->pushEvent(FTL_STATUS_EVENT_TYPE_DISCONNECTED, FTL_STATUS_EVENT_REASON_UNKNOWN,
                                  FTL_NOT_CONNECTED);
                return;
            }
        }
        if (now - lastStats >= std::chrono::seconds(1)) {
            const int64_t bytes = ingest->bytesSent.load();
            ftl_status_msg_t msg{};
            msg.type = FTL_STATUS_VIDEO;
            msg.msg.video_stats.period =
                std::chrono::duration_cast<std::chrono::milliseconds>(now - lastStats).count();
            // The difference since the previous message, matching the measured period: totals of
            // 50000 and then 80000 report 30000.
            msg.msg.video_stats.bytes_sent = bytes - lastBytes;
            msg.msg.video_stats.frames_sent = ingest->framesSent.load();
            // Packets leave as they come: nothing is ever queued.
            msg.msg.video_stats.queue_fullness = 0;
            ingest->pushStatus(msg);
            lastStats = now;
            lastBytes = bytes;
        }
    }
}

// Callers hold lock, so two threads never join at once. The flag is reset after the join, or the
// next keep-alive thread would end at once. The join is also needed after the loop ended by
// itself: assigning a new thread over a joinable one terminates the program.
void stopKeepAlive(Ingest* ingest)
{
    ingest->stopKeepAlive = true;
    if (ingest->keepAlive.joinable()) {
        ingest->keepAlive.join();
    }
    ingest->stopKeepAlive = false;
}

// Writes the fixed 12-byte RTP header, version 2 with no extension or contributing sources, in
// network byte order. The marker shares a byte with the payload type: type 96 with the marker
// gives 0xE0.
void writeRtpHeader(uint8_t* packet, uint8_t pt, bool marker, uint16_t seq, uint32_t ts, uint32_t ssrc)
{
    packet[0] = 0x80;
    packet[1] = static_cast<uint8_t>((marker ? 0x80 : 0) | pt);
    packet[2] = static_cast<uint8_t>(seq >> 8);
    packet[3] = static_cast<uint8_t>(seq);
    packet[4] = static_cast<uint8_t>(ts >> 24);
    packet[5] = static_cast<uint8_t>(ts >> 16);
    packet[6] = static_cast<uint8_t>(ts >> 8);
    packet[7] = static_cast<uint8_t>(ts);
    packet[8] = static_cast<uint8_t>(ssrc >> 24);
    packet[9] = static_cast<uint8_t>(ssrc >> 16);
    packet[10] = static_cast<uint8_t>(ssrc >> 8);
    packet[11] = static_cast<uint8_t>(ssrc);
}
} // namespace

extern "C" {

ftl_status_t ftl_init(void)
{
    return FTL_SUCCESS;
}

// Checks and copies the parameters without touching the network, so the caller's strings need not
// outlive the call. priv is cleared before the key is checked, so a handle refused for its key is
// later answered as not initialized.
ftl_status_t ftl_ingest_create(ftl_handle_t* handle, ftl_ingest_params_t* params)
{
    if (!handle || !params || !params->stream_key || !params->ingest_hostname) {
        return FTL_BAD_REQUEST;
    }
    handle->priv = nullptr;
    const std::string key = params->stream_key;
    const size_t dash = key.find('-');
    // The key is channel number, dash, secret. The first dash splits it, so "12-a-b" gives channel
    // 12 and secret "a-b". "12a-b" is refused because a non-digit comes before the dash.
    if (dash == std::string::npos || dash == 0 || dash + 1 >= key.size() ||
        key.find_first_not_of("0123456789") < dash) {
        return FTL_BAD_OR_INVALID_STREAM_KEY;
    }
    auto* ingest = new Ingest;
    ingest->channel = static_cast<uint32_t>(strtoul(key.substr(0, dash).c_str(), nullptr, 10));
    ingest->secret = key.substr(dash + 1);
    std::string host = params->ingest_hostname;
    const size_t colon = host.rfind(':');
    // Only a single colon is taken as a port separator, so "host:9000" is split while an IPv6
    // address such as "::1" stays whole. Text that is no number gives port 0, which
    // ftl_ingest_connect refuses.
    if (colon != std::string::npos && host.find(':') == colon) {
        ingest->port = atoi(host.c_str() + colon + 1);
        host.resize(colon);
    }
    ingest->host = host;
    ingest->videoCodec = params->video_codec;
    ingest->audioCodec = params->audio_codec;
    ingest->vendorName = params->vendor_name ? params->vendor_name : "";
    ingest->vendorVersion = params->vendor_version ? params->vendor_version : "";
    handle->priv = ingest;
    return FTL_SUCCESS;
}

// Walks through the whole handshake before publishing anything: tcp stays local until the UDP
// socket exists too, so each refusal just closes it and the handle remains unconnected. lock is
// held throughout, so a disconnect from another thread waits for the outcome.
ftl_status_t ftl_ingest_connect(ftl_handle_t* handle)
{
    Ingest* ingest = ingestOf(handle);
    if (!ingest) {
        return FTL_NOT_INITIALIZED;
    }
    std::lock_guard<std::mutex> guard(ingest->lock);
    if (ingest->connected) {
        return FTL_ALREADY_CONNECTED;
    }
    // After a lost connection the old thread has ended but is not joined, and its sockets are
    // still open; both are cleared away before a new attempt.
    stopKeepAlive(ingest);
    {
        // A sender may still hold the old UDP socket: it is closed only between two sends.
        std::lock_guard<std::mutex> send(ingest->sendLock);
        closeSockets(ingest);
    }
    // "auto" asks a streaming service for its nearest ingest: there is none to ask here.
    if (ingest->host.empty() || ingest->host == "auto" || ingest->port <= 0 || ingest->port > 65535) {
        return FTL_UNKNOWN_INGEST;
    }
    const int tcp = connectTcp(ingest->host, ingest->port);
    if (tcp < 0) {
        return FTL_CONNECT_ERROR;
    }
    std::string line;
    auto refuse = [&](ftl_status_t code) {
        ::close(tcp);
        return code;
    };
    std::vector<unsigned char> nonce;
    // The reply is "200 " followed by the nonce in hex. The length test comes before substr, as a
    // bare "200" passes isOk but is too short to cut at position 4.
    if (!sendAll(tcp, "HMAC\r\n\r\n") || !readLine(tcp, line, kReplyTimeoutMs) || !isOk(line) || line.size() < 5 ||
        !unhex(line.substr(4), nonce)) {
        return refuse(FTL_HANDSHAKE_REFUSED);
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int digestSize = 0;
    // The secret is the HMAC key and the decoded nonce the message, so only the digest travels
    // over the plain connection. SHA-512 gives 64 bytes, sent as 128 hex digits.
    HMAC(EVP_sha512(), ingest->secret.data(), static_cast<int>(ingest->secret.size()), nonce.data(), nonce.size(),
         digest, &digestSize);
    const std::string connect =
        "CONNECT " + std::to_string(ingest->channel) + " $" + hex(digest, digestSize) + "\r\n\r\n";
    if (!sendAll(tcp, connect) || !readLine(tcp, line, kReplyTimeoutMs) || !isOk(line)) {
        return refuse(FTL_BAD_OR_INVALID_STREAM_KEY);
    }
    // Other codecs are announced as false rather than refused, so the connection still comes up
    // without that medium.
    const bool video = ingest->videoCodec == FTL_VIDEO_H264;
    const bool audio = ingest->audioCodec == FTL_AUDIO_OPUS;
    std::string attributes = "ProtocolVersion: 0.9\r\n\r\nVendorName: " + ingest->vendorName +
                             "\r\n\r\nVendorVersion: " + ingest->vendorVersion + "\r\n\r\n";
    attributes += std::string("Video: ") + (video ? "true" : "false") + "\r\n\r\n";
    if (video) {
        // The stream ids announced here, channel for audio and channel + 1 for video, must equal
        // those ftl_ingest_send_media_dts writes into its packets.
        attributes += "VideoCodec: H264\r\n\r\nVideoPayloadType: 96\r\n\r\nVideoIngestSSRC: " +
                      std::to_string(ingest->channel + 1) + "\r\n\r\n";
    }
    attributes += std::string("Audio: ") + (audio ? "true" : "false") + "\r\n\r\n";
    if (audio) {
        attributes += "AudioCodec: OPUS\r\n\r\nAudioPayloadType: 97\r\n\r\nAudioIngestSSRC: " +
                      std::to_string(ingest->channel) + "\r\n\r\n";
    }
    attributes += ".\r\n\r\n";
    if (!sendAll(tcp, attributes) || !readLine(tcp, line, kReplyTimeoutMs) || !isOk(line)) {
        return refuse(FTL_HANDSHAKE_REFUSED);
    }
    // The number after the last "port " is the UDP port: "200 port 9000" gives 9000. A reply
    // without it yields 0 and ends as a refused handshake.
    const size_t at = line.rfind("port ");
    const int udpPort = at == std::string::npos ? 0 : atoi(line.c_str() + at + 5);
    const int udp = udpPort > 0 && udpPort <= 65535 ? connectUdp(ingest->host, udpPort) : -1;
    if (udp < 0) {
        return refuse(FTL_HANDSHAKE_REFUSED);
    }
    {
        std::lock_guard<std::mutex> send(ingest->sendLock);
        ingest->tcp = tcp;
        ingest->udp = udp;
    }
    // Set after the sockets are stored and before the thread starts; the other way round, the
    // thread could report a loss that this line would then overwrite.
    ingest->connected = true;
    ingest->keepAlive = std::thread(keepAliveLoop, ingest, tcp);
    return FTL_SUCCESS;
}

ftl_status_t ftl_ingest_get_status(ftl_handle_t* handle, ftl_status_msg_t* msg, int ms)
{
    Ingest* ingest = ingestOf(handle);
    if (!ingest || !msg) {
        return FTL_NOT_INITIALIZED;
    }
    std::unique_lock<std::mutex> guard(ingest->statusLock);
    // The predicate covers messages queued before the call as well as spurious wake-ups. A time of
    // 0 or less just polls the queue.
    if (!ingest->statusChanged.wait_for(guard, std::chrono::milliseconds(ms < 0 ? 0 : ms),
                                        [&] { return !ingest->statuses.empty(); })) {
        return FTL_STATUS_TIMEOUT;
    }
    *msg = ingest->statuses.front();
    ingest->statuses.pop_front();
    return FTL_SUCCESS;
}

int ftl_ingest_send_media_dts(ftl_handle_t* handle, ftl_media_type_t type, int64_t dts_usec, uint8_t* data, int32_t len,
                              int end_of_frame)
{
    Ingest* ingest = ingestOf(handle);
    if (!ingest || !data || len <= 0 || !ingest->connected.load()) {
        return 0;
    }
    std::lock_guard<std::mutex> guard(ingest->sendLock);
    const int fd = ingest->udp;
    // connected was tested before the lock was taken, so a disconnect may have closed the socket
    // in between.
    if (fd < 0) {
        return 0;
    }
    uint8_t packet[12 + 2 + kMaxPayload];
    int sent = 0;
    const uint64_t usec = dts_usec < 0 ? 0 : static_cast<uint64_t>(dts_usec);
    if (type == FTL_AUDIO_DATA) {
        // Audio time runs at 48 kHz: 20000 µs gives 960 ticks. The cast keeps the low 32 bits, so
        // the timestamp wraps round.
        const uint32_t ts = static_cast<uint32_t>(usec * 48 / 1000);
        // An audio packet goes out whole, whatever its length, so it gets a buffer of its own size
        // instead of the fixed one.
        std::vector<uint8_t> whole(12 + static_cast<size_t>(len));
        writeRtpHeader(whole.data(), kAudioPt, true, ingest->audioSeq++, ts, ingest->channel);
        memcpy(whole.data() + 12, data, static_cast<size_t>(len));
        if (::send(fd, whole.data(), whole.size(), MSG_NOSIGNAL) > 0) {
            sent += static_cast<int>(whole.size());
        }
    } else {
        // Video time runs at 90 kHz: 1000000 µs gives 90000 ticks. All packets of one call share
        // this timestamp.
        const uint32_t ts = static_cast<uint32_t>(usec * 9 / 100);
        const uint32_t ssrc = ingest->channel + 1;
        if (static_cast<size_t>(len) <= kMaxPayload) {
            writeRtpHeader(packet, kVideoPt, end_of_frame != 0, ingest->videoSeq++, ts, ssrc);
            memcpy(packet + 12, data, static_cast<size_t>(len));
            if (::send(fd, packet, 12 + static_cast<size_t>(len), MSG_NOSIGNAL) > 0) {
                sent += 12 + len;
            }
        } else {
            // FU-A fragments: the NAL header's type moves into the fragment header.
            const uint8_t header = data[0];
            // The NAL header byte is not sent as payload, as the two fragment bytes carry its
            // content. For 3000 bytes, 2999 remain and go out as 1200, 1200 and 599.
            size_t offset = 1;
            bool first = true;
            while (offset < static_cast<size_t>(len)) {
                const size_t chunk = std::min(kMaxPayload, static_cast<size_t>(len) - offset);
                const bool last = offset + chunk >= static_cast<size_t>(len);
                // The marker belongs on the last packet of a frame only, so it needs both the last
                // fragment and the caller's end_of_frame.
                writeRtpHeader(packet, kVideoPt, last && end_of_frame != 0, ingest->videoSeq++, ts, ssrc);
                // The first byte keeps the upper three bits of the NAL header with type 28; the
                // second holds start, end and the original type. A header of 0x65 gives 0x7C, then
                // 0x85 on the first of several fragments.
                packet[12] = static_cast<uint8_t>((header & 0xE0) | 28);
                packet[13] = static_cast<uint8_t>((first ? 0x80 : 0) | (last ? 0x40 : 0) | (header & 0x1F));
                memcpy(packet + 14, data + offset, chunk);
                if (::send(fd, packet, 14 + chunk, MSG_NOSIGNAL) > 0) {
                    sent += static_cast<int>(14 + chunk);
                }
                offset += chunk;
                first = false;
            }
        }
        if (end_of_frame) {
            ++ingest->framesSent;
        }
    }
    ingest->bytesSent += sent;
    return sent;
}

ftl_status_t ftl_ingest_disconnect(ftl_handle_t* handle)
{
    Ingest* ingest = ingestOf(handle);
    if (!ingest) {
        return FTL_NOT_INITIALIZED;
    }
    std::lock_guard<std::mutex> guard(ingest->lock);
    // Joined first, so that no PING can be written between the bytes of the DISCONNECT below.
    stopKeepAlive(ingest);
    // The exchange tells whether the connection was still up. If the keep-alive thread has already
    // reported its loss, no DISCONNECT is sent and no second event is queued.
    const bool wasConnected = ingest->connected.exchange(false);
    if (ingest->tcp >= 0 && wasConnected) {
        sendAll(ingest->tcp, "DISCONNECT\r\n\r\n");
    }
    {
        std::lock_guard<std::mutex> send(ingest->sendLock);
        closeSockets(ingest);
    }
    if (wasConnected) {
        ingest->pushEvent(FTL_STATUS_EVENT_TYPE_DISCONNECTED, FTL_STATUS_EVENT_REASON_API_REQUEST, FTL_SUCCESS);
    }
    return FTL_SUCCESS;
}

ftl_status_t ftl_ingest_destroy(ftl_handle_t* handle)
{
    Ingest* ingest = ingestOf(handle);
    if (!ingest) {
        return FTL_NOT_INITIALIZED;
    }
    // Joins the keep-alive thread and closes the sockets; deleting the object earlier would leave
    // that thread working on freed memory. Status messages not yet read are lost with it.
    ftl_ingest_disconnect(handle);
    handle->priv = nullptr;
    delete ingest;
    return FTL_SUCCESS;
}

} // extern "C"
