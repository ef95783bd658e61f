/*
 * The client side of the frame relay: it sends requests over a Unix socket and reads pictures from
 * the shared ring that notices point to. Replies and frame notices arrive on the same socket, so
 * both receiveReply and readFrame sort them and give the notices to handleNotice, which maps a new
 * ring and queues the slot. copyFrame then takes the newest queued frame and checks its mark
 * before and after copying. A connection must be opened or attached first, and connect and
 * startStream come before frames can be expected.
 */
#include "dalrelay/VcamClient.h"

#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "dalrelay/Assistant.h"

namespace vcam {

using namespace wire;

VcamClient::~VcamClient()
{
    close();
}

bool VcamClient::open(const std::string& socketPath)
{
    close();
    // SOCK_SEQPACKET keeps message borders, so one send arrives as one packet and no length prefix
    // is needed.
    m_fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    if (m_fd < 0) {
        return false;
    }
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // The path must leave room for its closing zero byte, which the copy below includes: with the
    // 108 bytes Linux has, 107 characters fit.
    if (socketPath.size() >= sizeof(addr.sun_path)) {
        close();
        return false;
    }
    std::memcpy(addr.sun_path, socketPath.c_str(), socketPath.size() + 1);
    if (::connect(m_fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) {
        close();
        return false;
    }
    return true;
}

// Takes over the descriptor: close() will close it, so the caller must not.
void VcamClient::attach(int fd)
{
    close();
    m_fd = fd;
}

// May be called repeatedly, since each member is reset after release. The queued frames go too, as
// they refer to the ring just unmapped.
void VcamClient::close()
{
    if (m_ring) {
        munmap(m_ring, m_ringLength);
        m_ring = nullptr;
    }
    if (m_ringFd >= 0) {
        ::close(m_ringFd);
        m_ringFd = -1;
    }
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    m_pendingFrames.clear();
}

bool VcamClient::sendPacket(const std::vector<uint8_t>& packet)
{
    // MSG_NOSIGNAL turns a closed far end into a failed send instead of a SIGPIPE that would end
    // the process.
    return m_fd >= 0 && send(m_fd, packet.data(), packet.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(packet.size());
}

// Takes one packet, and any descriptor that came with it into m_receivedFd. False means a timeout,
// an error or a closed connection alike; a timeout of 0 only looks whether something is waiting.
bool VcamClient::receivePacket(std::vector<uint8_t>& packet, int timeoutMs)
{
    if (m_fd < 0) {
        return false;
    }
    pollfd pfd{m_fd, POLLIN, 0};
    if (poll(&pfd, 1, timeoutMs) <= 0) {
        return false;
    }
    // The room for the largest packet is kept: a frame notice arrives with every frame, and
    // clearing a fresh 256 KiB for each delayed every frame by its handling.
    m_receiveBuffer.resize(256 * 1024);
    iovec iov{m_receiveBuffer.data(), m_receiveBuffer.size()};
    msghdr msg{};
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))];
    msg.msg_control = control;
    msg.msg_controllen = sizeof(control);
    const ssize_t n = recvmsg(m_fd, &msg, MSG_CMSG_CLOEXEC);
    // Zero is how a closed connection shows itself here.
    if (n <= 0) {
        return false;
    }
    packet.assign(m_receiveBuffer.data(), m_receiveBuffer.data() + n);
    for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c)) {
        if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_RIGHTS) {
            int fd = -1;
            std::memcpy(&fd, CMSG_DATA(c), sizeof(int));
            // Only the latest descriptor is held; one that no notice has claimed is closed so that
            // it does not leak.
            if (m_receivedFd >= 0) {
                ::close(m_receivedFd);
            }
            m_receivedFd = fd;
        }
    }
    return true;
}

void VcamClient::handleNotice(const std::vector<uint8_t>& notice)
{
    if (notice.size() < kFrameNoticeSize) {
        return;
    }
    // Both are needed: the flag says that this notice brings a ring, and the descriptor must
    // really have come with it.
    if (rd32(notice.data(), 36) != 0 && m_receivedFd >= 0) {
        // A new ring: map it in place of the old one.
        if (m_ring) {
            munmap(m_ring, m_ringLength);
            m_ring = nullptr;
        }
        if (m_ringFd >= 0) {
            ::close(m_ringFd);
        }
        m_ringFd = m_receivedFd;
        // Ownership has moved to m_ringFd; left in place, the descriptor would be closed by the
        // next one to arrive.
        m_receivedFd = -1;
        struct stat st {};
        // Only a ring that nobody can shrink is mapped: reading a page cut off under the
        // mapping would end this process with SIGBUS.
        const int seals = fcntl(m_ringFd, F_GET_SEALS);
        if (seals >= 0 && (seals & F_SEAL_SHRINK) && fstat(m_ringFd, &st) == 0 && st.st_size > 0) {
            void* base = mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_SHARED, m_ringFd, 0);
            if (base != MAP_FAILED) {
                m_ring = static_cast<uint8_t*>(base);
                m_ringLength = static_cast<size_t>(st.st_size);
            }
        }
    }
    // Queued even if the mapping failed; copyFrame discards it when there is no ring.
    m_pendingFrames.emplace_back(rd32(notice.data(), 32), rd64(notice.data(), 40));
    // Bounds the queue while nobody reads frames: the ninth notice pushes out the oldest.
    if (m_pendingFrames.size() > 8) {
        m_pendingFrames.erase(m_pendingFrames.begin());
    }
}

bool VcamClient::receiveReply(std::vector<uint8_t>& reply, int timeoutMs)
{
    // The end is fixed before the loop, so steady notices cannot stretch the wait: of 1000 ms, a
    // notice after 300 ms leaves 700 for the reply.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const int left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                              deadline - std::chrono::steady_clock::now()).count());
        if (left <= 0 || !receivePacket(reply, left)) {
            return false;
        }
        if (reply.size() >= kHeaderSize && rdi32(reply.data(), kId) == kMessageBase + kFrameNoticeIdOffset) {
            handleNotice(reply);
            continue;
        }
        return true;
    }
}

bool VcamClient::exchangeRaw(const std::vector<uint8_t>& request, std::vector<uint8_t>& reply, int timeoutMs)
{
    return sendPacket(request) && receiveReply(reply, timeoutMs);
}

int VcamClient::exchangeForCode(const std::vector<uint8_t>& request)
{
    std::vector<uint8_t> reply;
    return exchangeRaw(request, reply) ? simpleCode(reply) : kKernFailure;
}

// A simple reply carries its code at byte 32, after the header and the NDR record. A complex
// reply, or one too short for a code, counts as success as long as the header is whole.
int VcamClient::simpleCode(const std::vector<uint8_t>& reply) const
{
    if (reply.size() < 36 || (rd32(reply.data(), kBits) & kComplexBit)) {
        return reply.size() >= kHeaderSize ? 0 : kKernFailure;
    }
    return rdi32(reply.data(), 32);
}

namespace {
std::vector<uint8_t> simpleRequest(MessageIndex index, size_t size)
{
    std::vector<uint8_t> r(size, 0);
    writeHeader(r.data(), 0, static_cast<uint32_t>(size), kMessageBase + index);
    if (size >= kHeaderSize + kNdrSize) { // Disconnect is the header alone
        writeNdr(r.data(), kHeaderSize);
    }
    return r;
}
} // namespace

int VcamClient::connect(int32_t pid)
{
    // The 36 bytes are 24 of header, 8 of NDR record and 4 for the pid.
    auto r = simpleRequest(kConnect, 36);
    wri32(r.data(), 32, pid);
    return exchangeForCode(r);
}

int VcamClient::disconnect()
{
    auto r = simpleRequest(kDisconnect, 24);
    return exchangeForCode(r);
}

int VcamClient::getDeviceStates(std::vector<DeviceState>& states)
{
    // The layout is fixed: header, descriptor count at 24, then one port descriptor from 28 to 40.
    std::vector<uint8_t> r(40, 0);
    writeHeader(r.data(), kComplexBit | 0x13, 40, kMessageBase + kGetDeviceStates);
    wr32(r.data(), 24, 1);
    writePortDescriptor(r.data(), 28, 0, kDispositionSendOnce);
    std::vector<uint8_t> reply;
    if (!exchangeRaw(r, reply)) {
        return kKernFailure;
    }
    // A reply without the complex bit has no device table, only a code.
    if (!(rd32(reply.data(), kBits) & kComplexBit)) {
        return simpleCode(reply);
    }
    const uint32_t count = rd32(reply.data(), 52);
    const uint32_t size = rd32(reply.data(), 28 + 12);
    if (reply.size() < 56 + static_cast<size_t>(size) || size != count * kDeviceStateSize) {
        return kMigBadArguments;
    }
    states.clear();
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* s = reply.data() + 56 + i * kDeviceStateSize;
        DeviceState d;
        d.guid = rd64(s, state::kGuid);
        // The search for the closing zero is limited to the field, so a text that fills all 128
        // bytes does not run on into the next one.
        d.uniqueId.assign(reinterpret_cast<const char*>(s + state::kUniqueId), strnlen(reinterpret_cast<const char*>(s + state::kUniqueId), 128));
        d.name.assign(reinterpret_cast<const char*>(s + state::kName), strnlen(reinterpret_cast<const char*>(s + state::kName), 256));
        d.formatIndex = rd32(s, state::kCurrentFormat);
        d.pixelFormat = rd32(s, state::kCurrentFormat + 4);
        d.width = rdi32(s, state::kCurrentFormat + 8);
        d.height = rdi32(s, state::kCurrentFormat + 12);
        d.frameRateNumerator = rdi32(s, state::kCurrentFormat + 16);
        d.frameRateDenominator = rdi32(s, state::kCurrentFormat + 20);
        d.streamingClients = rd32(s, state::kStreamingClients);
        states.push_back(d);
    }
    return 0;
}

// A complex message: the port descriptor at 28 pushes the NDR record to 40 and the guid to 48,
// unlike stopStream, where they are at 24 and 32.
int VcamClient::startStream(uint64_t guid)
{
    std::vector<uint8_t> r(64, 0);
    writeHeader(r.data(), kComplexBit | 0x13, 64, kMessageBase + kStartStream);
    wr32(r.data(), 24, 1);
    writePortDescriptor(r.data(), 28, 0, kDispositionSend);
    writeNdr(r.data(), 40);
    wr64(r.data(), 48, guid);
    return exchangeForCode(r);
}

int VcamClient::stopStream(uint64_t guid)
{
    auto r = simpleRequest(kStopStream, 48);
    wr64(r.data(), 32, guid);
    // Frames announced so far are dropped, so that a later start does not begin with a picture
    // from before the stop.
    m_pendingFrames.clear();
    return exchangeForCode(r);
}

namespace {
std::vector<uint8_t> setPropertyRequest(uint64_t guid, uint32_t selector, const uint8_t* data, uint32_t size)
{
    // The value follows the message body, and the header counts only the body: a frame rate makes
    // a packet of 108 bytes with 100 in the header.
    std::vector<uint8_t> r(100 + size, 0);
    writeHeader(r.data(), kComplexBit | 0x13, 100, kMessageBase + kSetPropertyState);
    wr32(r.data(), 24, 2);
    // The first of the two descriptors is empty and the second describes the value; its size is
    // repeated at 96.
    writeOolDescriptor(r.data(), 28, 0);
    writeOolDescriptor(r.data(), 44, size);
    writeNdr(r.data(), 60);
    wr64(r.data(), 68, guid);
    wr32(r.data(), 76, 1);
    wr32(r.data(), 80, selector);
    wr32(r.data(), 92, 0);
    wr32(r.data(), 96, size);
    std::memcpy(r.data() + 100, data, size);
    return r;
}
} // namespace

int VcamClient::setFrameRate(uint64_t guid, double rate)
{
    uint8_t data[8];
    wrf64(data, 0, rate);
    return exchangeForCode(setPropertyRequest(guid, CMIO::DPA::VEXAVideo::kSelectorFrameRate, data, 8));
}

int VcamClient::setFormatIndex(uint64_t guid, uint32_t index)
{
    uint8_t data[4];
    wr32(data, 0, index);
    return exchangeForCode(setPropertyRequest(guid, CMIO::DPA::VEXAVideo::kSelectorFormatDescription, data, 4));
}

// Copies the newest announced frame out of the ring. On false the buffer may already hold part of
// a picture, so it is to be used only after true.
bool VcamClient::copyFrame(std::vector<uint8_t>& frame)
{
    // Only the newest frame, like a camera: an older one would only add its age to the delay
    // (when the ring already went round the newest, the older ones are gone as well).
    while (!m_pendingFrames.empty()) {
        const auto [slot, sequence] = m_pendingFrames.back();
        // The queue is emptied at once, so each continue below ends the loop and the call returns
        // false.
        m_pendingFrames.clear();
        if (!m_ring || m_ringLength < kRingHeaderSize) {
            continue;
        }
        // The header is read once and every field checked against the mapping, in 64 bits:
        // whatever it says, no slot may reach past the mapped bytes.
        RingHeader header;
        std::memcpy(&header, m_ring, sizeof(header));
        const uint64_t room = m_ringLength - kRingHeaderSize;
        // The slot count is checked by division, which cannot overflow, and it ensures that the
        // stride below is at least one slot header, so the subtraction there cannot wrap.
        if (header.magic != kRingMagic || header.slotCount == 0 || slot >= header.slotCount
            || header.slotCount > room / kSlotHeaderSize) {
            continue;
        }
        const uint64_t stride = room / header.slotCount; // the most one slot may take
        if (header.slotSize > stride - kSlotHeaderSize) {
            continue;
        }
        const uint8_t* base = m_ring + kRingHeaderSize + slot * (kSlotHeaderSize + header.slotSize);
        auto* seq = reinterpret_cast<const volatile uint64_t*>(base);
        // The notice holds the even mark of the finished frame. An odd or higher value means that
        // the writer has since come round to this slot.
        if (*seq != sequence) {
            continue; // already overwritten
        }
        __atomic_thread_fence(__ATOMIC_ACQUIRE);
        // The size lies in shared memory too, so it is read once and checked before it sets the
        // length of the copy.
        const uint64_t size = rd64(base, 8);
        if (size > header.slotSize) {
            continue;
        }
        frame.assign(base + kSlotHeaderSize, base + kSlotHeaderSize + size);
        __atomic_thread_fence(__ATOMIC_ACQUIRE);
        // The same mark after the copy shows that the writer did not start on the slot meanwhile;
        // otherwise the bytes may mix two frames.
        if (*seq == sequence) {
            return true;
        }
    }
    return false;
}

// Waits until a frame could be copied or the time is up. Packets that are not notices are dropped
// here, so a reply that is still wanted must be collected by receiveReply first.
bool VcamClient::readFrame(std::vector<uint8_t>& frame, int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        // Notices already waiting are taken in first, so that the newest frame is the one read.
        std::vector<uint8_t> waiting;
        while (receivePacket(waiting, 0)) {
            if (waiting.size() >= kHeaderSize && rdi32(waiting.data(), kId) == kMessageBase + kFrameNoticeIdOffset) {
                handleNotice(waiting);
            }
        }
        if (copyFrame(frame)) {
            return true;
        }
        const int left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                              deadline - std::chrono::steady_clock::now()).count());
        std::vector<uint8_t> packet;
        // Waits for one more packet, then goes round to empty the socket again. A closed
        // connection makes this fail at once rather than at the deadline.
        if (left <= 0 || !receivePacket(packet, left)) {
            return false;
        }
        if (packet.size() >= kHeaderSize && rdi32(packet.data(), kId) == kMessageBase + kFrameNoticeIdOffset) {
            handleNotice(packet);
        }
    }
}

} // namespace vcam
