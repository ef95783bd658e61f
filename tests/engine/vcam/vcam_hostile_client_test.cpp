// The virtual camera service against clients that do not play by the rules: crafted sizes and
// ids, descriptors sent along, readers that attack the frame ring, forked clients, connection
// floods, and devices removed while they stream (descriptor exhaustion has a program of its
// own: vcam_exhaustion_test.cpp). After each attack a
// normal client must still be served.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QMutex>
#include <QStringList>
#include <QThread>
#include <atomic>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "devices/DeviceManager.h"
#include "EngineTestSupport.h"
#include "MacDeviceManager.h"
#include "dalrelay/Assistant.h"
#include "dalrelay/VcamClient.h"
#include "VcamTestSupport.h"

using namespace Medora::Lumiscope;
using namespace vcam::wire;

namespace {

// Turns the manager's stream signals into text lines, "start <id>" and "stop <id>", that a test
// can count. The lines are written in whichever thread emits the signal and read in the test's
// thread, so both sides take the mutex.
class StreamLog {
public:
    explicit StreamLog(DeviceManager* m)
    {
        // A direct connection records the line before the emit returns. A queued one would wait
        // for an event loop in the manager's thread, while these tests only sleep and poll.
        QObject::connect(m, &DeviceManager::streamStart, m, [this](QString id) { add("start " + id); },
                         Qt::DirectConnection);
        QObject::connect(m, &DeviceManager::streamStop, m, [this](QString id) { add("stop " + id); },
                         Qt::DirectConnection);
    }
    // Counts whole lines that are equal, so starts of another device do not add to the number.
    int count(const QString& line)
    {
        QMutexLocker l(&m_mutex);
        return m_lines.count(line);
    }

private:
    void add(const QString& s)
    {
        QMutexLocker l(&m_mutex);
        m_lines << s;
    }
    QMutex m_mutex;
    QStringList m_lines;
};

// Polls every 10 ms. The condition is checked before the clock, so one that already holds succeeds
// even with ms = 0, and a timeout is reported only after a fresh check has failed. The wait can
// exceed ms by one sleep and one call of the condition.
bool waitUntil(const std::function<bool()>& done, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms) {
            return false;
        }
        QThread::msleep(10);
    }
    return true;
}

// Starts the service with one 320x240 device before each test. Tests use deviceId for manager
// calls and log lines and guid for requests on the wire; both name the same device, so a test that
// replaces the device must refresh both.
class VcamHostile : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal assertion inside the helper only returns from the helper; this wrapper makes
        // SetUp stop as well, before manager is used.
        ASSERT_NO_FATAL_FAILURE(lumi::test::startServiceWithDevice(manager, QStringLiteral("hostile"),
                                                                   QStringLiteral("Lumiscope"), QSize(320, 240), deviceId));
        auto* device = dynamic_cast<MacDevice*>(manager->getDeviceDetails(deviceId));
        ASSERT_NE(device, nullptr);
        guid = device->getGuid();
        path = manager->socketPath().toStdString();
        log = std::make_unique<StreamLog>(manager);
    }
    void TearDown() override
    {
        // TearDown runs even when SetUp failed, and then manager may still be null.
        if (manager) {
            lumi::test::stopServiceAndRemoveDevice(manager, deviceId, [this] { log.reset(); });
        }
    }
    // Uses EXPECT because ASSERT needs a function that returns void. The client is returned even
    // when connecting failed, and the caller's next request then fails too.
    std::unique_ptr<vcam::VcamClient> client()
    {
        auto c = std::make_unique<vcam::VcamClient>();
        EXPECT_TRUE(c->open(path));
        EXPECT_EQ(c->connect(), 0);
        return c;
    }
    // A normal client connects, lists the device, streams and reads one frame unchanged.
    void expectNormalClientServed()
    {
        auto c = client();
        std::vector<vcam::DeviceState> states;
        ASSERT_EQ(c->getDeviceStates(states), 0);
        ASSERT_EQ(states.size(), 1u);
        EXPECT_EQ(states[0].uniqueId, deviceId.toStdString());
        ASSERT_EQ(c->startStream(guid), 0);
        // Two bytes a pixel: 320 * 240 * 2 = 153600 bytes.
        std::vector<uint8_t> frame(320 * 240 * 2);
        for (size_t i = 0; i < frame.size(); ++i) {
            // The bytes run 1, 14, 27 and so on, and repeat only after 256 because 13 is odd. A
            // frame that arrives shifted by a few bytes or partly filled therefore compares
            // unequal.
            frame[i] = static_cast<uint8_t>(i * 13 + 1);
        }
        ASSERT_EQ(manager->getInternalManager()->PushDataToDeviceInputStream(guid, frame.data(), frame.size()), 0);
        std::vector<uint8_t> received;
        ASSERT_TRUE(c->readFrame(received, 3000));
        EXPECT_EQ(received, frame);
        EXPECT_EQ(c->stopStream(guid), 0);
    }

    MacDeviceManager* manager = nullptr;
    QString deviceId;
    uint64_t guid = 0;
    std::string path;
    std::unique_ptr<StreamLog> log;
};

// Returns a connected socket that the caller must close, or -1. SOCK_SEQPACKET keeps packet
// boundaries, so one send is one request and one recv is one reply.
int connectRaw(const std::string& path, int extraFlags = 0)
{
    const int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | extraFlags, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// The size in the header and the number of bytes really sent are separate arguments, so a test can
// claim 0xFFFFFFFF in a packet of 48 bytes. Everything after the header starts as zeros.
std::vector<uint8_t> header(uint32_t bits, uint32_t size, int32_t id, size_t packetLength)
{
    std::vector<uint8_t> r(packetLength, 0);
    writeHeader(r.data(), bits, size, id);
    return r;
}

// Builds a request with two out-of-line regions. Each size is written twice, in its descriptor (28
// and 44) and in a plain field (92 and 96), and the two agree. The fixed part ends at 100, so
// packetLength must be at least 100; region bytes follow from there and stay zero unless the
// caller fills them in.
std::vector<uint8_t> setPropertyState(uint64_t guid, uint32_t qualifierSize, uint32_t dataSize, size_t packetLength)
{
    auto r = header(kComplexBit | 0x13, 100, kMessageBase + kSetPropertyState, packetLength);
    wr64(r.data(), 68, guid);
    wr32(r.data(), 24, 2);
    writeOolDescriptor(r.data(), 28, qualifierSize);
    writeOolDescriptor(r.data(), 44, dataSize);
    writeNdr(r.data(), 60);
    wr32(r.data(), 80, CMIO::DPA::VEXAVideo::kSelectorFrameRate);
    wr32(r.data(), 92, qualifierSize);
    wr32(r.data(), 96, dataSize);
    return r;
}

// The client id a Connect reply hands out (the port name of its descriptor).
uint32_t connectedClient(vcam::VcamClient& c)
{
    // Sent by hand because connect() gives back only a code. A reply that is shorter than 40 bytes
    // or lacks kComplexBit carries no descriptor and yields 0, which callers take as no client.
    auto r = header(0x13, 36, kMessageBase + kConnect, 36);
    std::vector<uint8_t> reply;
    if (!c.exchangeRaw(r, reply) || reply.size() < 40 || !(rd32(reply.data(), kBits) & kComplexBit)) {
        return 0;
    }
    return rd32(reply.data(), 28);
}

} // namespace

// Sends all the requests over one connection, so each answer also shows that the refusal before it
// did not cost the client its connection. The last case is valid and proves that the refusals come
// from the sizes and ids, not from the way the packets are built.
TEST_F(VcamHostile, CraftedSizesAndIdsAreRefusedAndANormalClientIsStillServed)
{
    vcam::VcamClient hostile;
    ASSERT_TRUE(hostile.open(path));
    ASSERT_EQ(hostile.connect(), 0);
    struct Case {
        const char* what;
        std::vector<uint8_t> request;
        int32_t replyId;
        int32_t code;
    };
    // A reply carries the request's id plus 100. In this table -304 is expected for sizes that do
    // not fit the packet and -303 for ids the service does not know.
    const int32_t setId = kMessageBase + kSetPropertyState;
    std::vector<Case> cases;
    // Sizes whose 32-bit sum wraps to what the packet holds.
    cases.push_back({"sizes 0xFFFFFFF8 + 8 in 100 bytes", setPropertyState(guid, 0xFFFFFFF8u, 8, 100), setId + 100, -304});
    // 8 + 0xFFFFFFF8 is 2^32, which is 0 in 32 bits. A 32-bit check would see 100 + 0 = 100,
    // exactly the packet's length, and accept a region of almost 4 GiB.
    cases.push_back({"sizes 8 + 0xFFFFFFF8 in 100 bytes", setPropertyState(guid, 8, 0xFFFFFFF8u, 100), setId + 100, -304});
    cases.push_back({"sizes 0xFFFFFFFF + 1 in 100 bytes", setPropertyState(guid, 0xFFFFFFFFu, 1, 100), setId + 100, -304});
    // Here the sum wraps to 0xFFFFFFFE, and adding the fixed 100 wraps again to 98, which is below
    // the 108 bytes sent.
    cases.push_back({"sizes 0xFFFFFFFF + 0xFFFFFFFF in 108 bytes", setPropertyState(guid, 0xFFFFFFFFu, 0xFFFFFFFFu, 108),
                     setId + 100, -304});
    {
        auto r = header(kComplexBit | 0x13, 76, kMessageBase + kGetPropertyState, 76);
        // The length stands in the descriptor and again at offset 72, the packet's last field, so
        // not one byte of the claimed qualifier is present.
        wr32(r.data(), 24, 1);
        writeOolDescriptor(r.data(), 28, 0xFFFFFFFFu);
        wr32(r.data(), 72, 0xFFFFFFFFu);
        cases.push_back({"qualifier of 4 GiB in 76 bytes", r, kMessageBase + kGetPropertyState + 100, -304});
    }
    {
        auto r = header(0x13, 48, kMessageBase + kProcessRS422Command, 48);
        wr32(r.data(), 40, 0xFFFFFFFFu);
        cases.push_back({"command length 0xFFFFFFFF", r, kMessageBase + kProcessRS422Command + 100, -304});
    }
    cases.push_back({"header size beyond the packet", header(0x13, 0xFFFFFFFFu, kMessageBase + kStopStream, 48),
                     kMessageBase + kStopStream + 100, -304});
    // Ids at the ends of the range: the reply id wraps as a 32-bit value does.
    cases.push_back({"id INT32_MAX", header(0x13, 24, INT32_MAX, 24), INT32_MIN + 99, -303});
    // Of these ids only INT32_MAX overflows: 2147483647 + 100 becomes -2147483549, which is
    // INT32_MIN + 99. Adding 100 to INT32_MIN stays in range.
    cases.push_back({"id INT32_MIN", header(0x13, 24, INT32_MIN, 24), INT32_MIN + 100, -303});
    cases.push_back({"id below the base", header(0x13, 24, kMessageBase - 1, 24), kMessageBase + 99, -303});
    // A well-formed request with both regions still works: 4 qualifier bytes, then 29.97.
    {
        // The regions begin at 100: four qualifier bytes, left zero, then the eight bytes of the
        // rate at 104, which end at 112, the packet's length.
        auto r = setPropertyState(guid, 4, 8, 112);
        wrf64(r.data(), 104, 29.97);
        cases.push_back({"well-formed frame rate", r, setId + 100, 0});
    }
    for (const Case& k : cases) {
        std::vector<uint8_t> reply;
        // Stops at the first request without an answer, since the later cases share this
        // connection and would fail for the same reason.
        ASSERT_TRUE(hostile.exchangeRaw(k.request, reply)) << k.what;
        ASSERT_EQ(reply.size(), 36u) << k.what;
        EXPECT_EQ(rdi32(reply.data(), kId), k.replyId) << k.what;
        EXPECT_EQ(rdi32(reply.data(), 32), k.code) << k.what;
    }
    VIDEO_FORMAT format;
    QSize size;
    VexaGstFrameRate rate;
    ASSERT_TRUE(manager->getCurrentFormat(deviceId, format, size, rate));
    // 29.97 arrives as a double and is kept as the fraction 2997/100, so the accepted request
    // really reached the device.
    EXPECT_EQ(rate.getFrameRateN(), 2997);
    EXPECT_EQ(rate.getFrameRateD(), 100);

    std::vector<vcam::DeviceState> states;
    EXPECT_EQ(hostile.getDeviceStates(states), 0);
    expectNormalClientServed();
}

// The service runs in this process and shares its descriptor table, so a second close of an old
// number would hit whatever the test has opened there since. The test lets the service close four
// received descriptors, takes over the freed numbers, makes another receive fail, and checks that
// its own descriptors are still open.
TEST_F(VcamHostile, DescriptorsSentAlongAreClosedOnceAndAFailedReceiveClosesNothing)
{
    // A reply of 36 bytes shows that the service has accepted this connection and handled the
    // request. The connection stays usable after a Disconnect request, so the round trip can be
    // repeated.
    auto roundTrip = [](int fd) {
        auto request = header(0x13, 24, kMessageBase + kDisconnect, 24);
        std::vector<uint8_t> reply(64);
        return send(fd, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size())
            && recv(fd, reply.data(), reply.size(), 0) == 36;
    };
    // Two hostile clients, both taken by the service before the attack.
    const int sender = connectRaw(path);
    const int resetter = connectRaw(path);
    ASSERT_GE(sender, 0);
    ASSERT_GE(resetter, 0);
    ASSERT_TRUE(roundTrip(sender));
    ASSERT_TRUE(roundTrip(resetter));
    // The resetter leaves a reply unread: when it hangs up, the service's receive fails.
    auto request = header(0x13, 24, kMessageBase + kDisconnect, 24);
    ASSERT_EQ(send(resetter, request.data(), request.size(), MSG_NOSIGNAL), static_cast<ssize_t>(request.size()));
    // Waits until the reply is queued but does not read it. On Linux, closing a Unix socket with
    // unread data makes the peer's receive fail with ECONNRESET instead of reporting an ordinary
    // end.
    pollfd pfd{resetter, POLLIN, 0};
    ASSERT_EQ(poll(&pfd, 1, 3000), 1);

    // The sender sends four descriptors with a request: the service closes its copies.
    int pipeFds[2];
    ASSERT_EQ(pipe2(pipeFds, O_CLOEXEC), 0);
    {
        iovec iov{request.data(), request.size()};
        msghdr msg{};
        msg.msg_iov = &iov;
        msg.msg_iovlen = 1;
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * 4)] = {};
        msg.msg_control = control;
        msg.msg_controllen = sizeof(control);
        cmsghdr* c = CMSG_FIRSTHDR(&msg);
        c->cmsg_level = SOL_SOCKET;
        c->cmsg_type = SCM_RIGHTS;
        c->cmsg_len = CMSG_LEN(sizeof(int) * 4);
        // The kernel makes a new descriptor for each entry, so the two pipe ends named twice
        // arrive as four numbers.
        const int fds[4] = {pipeFds[0], pipeFds[1], pipeFds[0], pipeFds[1]};
        std::memcpy(CMSG_DATA(c), fds, sizeof(fds));
        ASSERT_EQ(sendmsg(sender, &msg, MSG_NOSIGNAL), static_cast<ssize_t>(request.size()));
        std::vector<uint8_t> reply(64);
        // The check relies on the service having closed its copies by the time this reply is here;
        // otherwise the duplicates made next would get other numbers.
        ASSERT_EQ(recv(sender, reply.data(), reply.size(), 0), 36);
    }
    // The numbers the service closed are the lowest free ones: descriptors of this process
    // opened now take them.
    std::vector<int> mine;
    for (int i = 0; i < 4; ++i) {
        // F_DUPFD_CLOEXEC with 0 returns the lowest free number, which is what lets the duplicates
        // land on those just closed.
        mine.push_back(fcntl(pipeFds[0], F_DUPFD_CLOEXEC, 0));
        ASSERT_GE(mine.back(), 0);
    }
    // The hang-up must come after the numbers are taken. Earlier, a wrong close would hit free
    // numbers and leave no trace.
    close(resetter);
    // Two round trips: the service has handled the hang-up by the second.
    ASSERT_TRUE(roundTrip(sender));
    ASSERT_TRUE(roundTrip(sender));
    for (int fd : mine) {
        // F_GETFD fails on a number that is no longer open.
        EXPECT_GE(fcntl(fd, F_GETFD), 0) << "descriptor " << fd << " was closed under its owner";
        close(fd);
    }
    close(sender);
    close(pipeFds[0]);
    close(pipeFds[1]);
    expectNormalClientServed();
}

namespace {
// A reader that speaks the protocol by hand, to get hold of the ring's descriptor.
struct RawReader {
    // The socket and the ring's descriptor, -1 while there is none. The reader owns both and
    // closes them when it goes.
    int fd = -1;
    int ring = -1;
    ~RawReader()
    {
        if (ring >= 0) close(ring);
        if (fd >= 0) close(fd);
    }
    // Succeeds when the next packet has the request's id plus 100; the result code inside is not
    // looked at. A frame notice that arrived first would be taken for the reply, so frames are
    // pushed only after the last exchange.
    bool exchange(std::vector<uint8_t> request)
    {
        if (send(fd, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size())) {
            return false;
        }
        std::vector<uint8_t> reply;
        return receive(reply) && rdi32(reply.data(), kId) == rdi32(request.data(), kId) + 100;
    }
    // Waits up to 3 seconds for one packet and returns false on a timeout or on anything shorter
    // than a header. A descriptor that comes along is stored in ring; a packet without one leaves
    // ring as it was.
    bool receive(std::vector<uint8_t>& packet)
    {
        pollfd pfd{fd, POLLIN, 0};
        if (poll(&pfd, 1, 3000) != 1) {
            return false;
        }
        packet.assign(4096, 0);
        iovec iov{packet.data(), packet.size()};
        msghdr msg{};
        msg.msg_iov = &iov;
        msg.msg_iovlen = 1;
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))];
        msg.msg_control = control;
        msg.msg_controllen = sizeof(control);
        const ssize_t n = recvmsg(fd, &msg, MSG_CMSG_CLOEXEC);
        if (n < static_cast<ssize_t>(kHeaderSize)) {
            return false;
        }
        packet.resize(static_cast<size_t>(n));
        for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c)) {
            if (c->cmsg_type == SCM_RIGHTS) {
                std::memcpy(&ring, CMSG_DATA(c), sizeof(int));
            }
        }
        return true;
    }
};
} // namespace

TEST_F(VcamHostile, ReadersCannotResizeOrWriteTheRing)
{
    RawReader hostile;
    hostile.fd = connectRaw(path);
    ASSERT_GE(hostile.fd, 0);
    ASSERT_TRUE(hostile.exchange(header(0x13, 36, kMessageBase + kConnect, 36)));
    // StartStream written out by hand: one port descriptor at 28 and the device's guid at 48, 64
    // bytes in all.
    auto start = header(kComplexBit | 0x13, 64, kMessageBase + kStartStream, 64);
    wr32(start.data(), 24, 1);
    writePortDescriptor(start.data(), 28, 0, kDispositionSend);
    writeNdr(start.data(), 40);
    wr64(start.data(), 48, guid);
    ASSERT_TRUE(hostile.exchange(start));

    const size_t frameSize = 320 * 240 * 2;
    std::vector<uint8_t> frame(frameSize, 0x5A);
    // The ring's descriptor travels with a frame notice, so one frame has to be pushed before
    // there is a ring to try anything on.
    ASSERT_EQ(manager->getInternalManager()->PushDataToDeviceInputStream(guid, frame.data(), frame.size()), 0);
    std::vector<uint8_t> notice;
    ASSERT_TRUE(hostile.receive(notice));
    ASSERT_GE(hostile.ring, 0);
    struct stat st {};
    ASSERT_EQ(fstat(hostile.ring, &st), 0);
    const auto length = static_cast<size_t>(st.st_size);
    // The real length is used for the mappings below, so that they are refused for the access they
    // ask for and not for a bad length.
    ASSERT_GE(length, kRingHeaderSize + frameSize);

    // Every way to change the ring is refused: resizing, a writable mapping, writing, a
    // writable descriptor opened anew, and removing the seals.
    EXPECT_NE(ftruncate(hostile.ring, 0), 0);
    EXPECT_EQ(mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED, hostile.ring, 0), MAP_FAILED);
    const uint8_t junk[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_LT(pwrite(hostile.ring, junk, sizeof(junk), 0), 0);
    const std::string reopen = "/proc/self/fd/" + std::to_string(hostile.ring);
    // Opening through /proc makes a new open file that does not inherit the read-only mode of the
    // received descriptor. Both outcomes are accepted: the open is refused, or it succeeds and the
    // seals must still stop every change tried through it.
    const int writable = open(reopen.c_str(), O_RDWR | O_CLOEXEC);
    if (writable >= 0) {
        EXPECT_NE(ftruncate(writable, 0), 0);
        EXPECT_LT(pwrite(writable, junk, sizeof(junk), 0), 0);
        EXPECT_EQ(mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED, writable, 0), MAP_FAILED);
        close(writable);
    }
    // No new seal is asked for, yet the call must fail. Linux refuses it when the descriptor is
    // not open for writing or when the file is sealed against further sealing.
    EXPECT_NE(fcntl(hostile.ring, F_ADD_SEALS, 0), 0);
    void* readOnly = mmap(nullptr, length, PROT_READ, MAP_SHARED, hostile.ring, 0);
    ASSERT_NE(readOnly, MAP_FAILED);
    // A mapping made read-only must not be raised to writable afterwards either.
    EXPECT_NE(mprotect(readOnly, length, PROT_READ | PROT_WRITE), 0);
    munmap(readOnly, length);

    // The service writes on, and other readers read what it wrote.
    expectNormalClientServed();
}

namespace {
// A ring made by hand, as a rewritten header would present it to a reader.
struct HandRing {
    // The defaults describe a valid ring of two slots, each holding a full frame of 16 bytes. The
    // cases fill the fields by position, so their order here must not change without changing the
    // table.
    uint32_t magic = kRingMagic;
    uint32_t slotCount = 2;
    uint64_t slotSize = 16;
    uint64_t frameSize = 16;
    uint64_t slotHeaderAt = 0; // where the slot header the notice names lies (0: where it belongs)
    // Without the seals another holder could shrink the file, and touching a mapped page beyond
    // the new end raises SIGBUS in the reader.
    bool sealed = true;
};
} // namespace

// Each case builds a ring in a memfd, sends it with a notice over a socket pair in the service's
// place, and asks a real client to read it. Apart from the valid ring, each must be refused
// without a crash.
TEST(VcamRingReader, EveryHeaderFieldIsCheckedAgainstTheMapping)
{
    const size_t length = kRingHeaderSize + 2 * (kSlotHeaderSize + 16); // two slots of 16 bytes
    const uint64_t sequence = 2;
    // Slot 1 and not slot 0, because the position of slot 0 does not depend on the slot size and
    // would leave that field untested.
    const uint32_t slot = 1;
    struct Case {
        const char* what;
        HandRing ring;
        bool readable;
    };
    const uint64_t goodSlot = kRingHeaderSize + kSlotHeaderSize + 16;
    std::vector<Case> cases;
    cases.push_back({"as written", HandRing{}, true});
    cases.push_back({"wrong magic", HandRing{0x12345678u, 2, 16, 16, 0, true}, false});
    cases.push_back({"no slots", HandRing{kRingMagic, 0, 16, 16, 0, true}, false});
    // With one slot the only valid index is 0, while the notice names 1.
    cases.push_back({"slot beyond the count", HandRing{kRingMagic, 1, 16, 16, 0, true}, false});
    // Slot 1 itself would still lie inside the mapping, since slots of size 0 take up only their
    // headers. It is the count of 0xFFFFFFFF headers that cannot fit.
    cases.push_back({"more slots than fit", HandRing{kRingMagic, 0xFFFFFFFFu, 0, 0, 0, true}, false});
    cases.push_back({"slots larger than the mapping", HandRing{kRingMagic, 2, 4096, 16, 0, true}, false});
    // Slot 1 wraps round to the first slot's bytes and claims a frame of a terabyte.
    cases.push_back({"slot size wrapping the address", HandRing{kRingMagic, 2, 0ull - kSlotHeaderSize, 1ull << 40,
                                                                kRingHeaderSize, true}, false});
    // One byte too many: slot 1 is the last, so its 17th byte would lie just past the end of the
    // ring.
    cases.push_back({"frame larger than its slot", HandRing{kRingMagic, 2, 16, 17, 0, true}, false});
    // The same bytes as the valid case; only the seals are missing.
    cases.push_back({"a ring others could shrink", HandRing{kRingMagic, 2, 16, 16, 0, false}, false});

    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const int memfd = memfd_create("hand-ring", MFD_CLOEXEC | MFD_ALLOW_SEALING);
        ASSERT_GE(memfd, 0);
        ASSERT_EQ(ftruncate(memfd, static_cast<off_t>(length)), 0);
        std::vector<uint8_t> bytes(length, 0);
        wr32(bytes.data(), 0, k.ring.magic);
        wr32(bytes.data(), 4, k.ring.slotCount);
        wr64(bytes.data(), 8, k.ring.slotSize);
        // In the wrapping case the distance between slots is (2^64 - kSlotHeaderSize) +
        // kSlotHeaderSize, which is 0 in 64 bits, so slot 1 falls on kRingHeaderSize. The sequence
        // and the terabyte frame size are put there, so a reader that computed the wrapped address
        // would find a matching slot header.
        const uint64_t at = k.ring.slotHeaderAt ? k.ring.slotHeaderAt : goodSlot;
        wr64(bytes.data(), at, sequence);
        wr64(bytes.data(), at + 8, k.ring.frameSize);
        for (size_t i = 0; i < 16; ++i) {
            bytes[goodSlot + kSlotHeaderSize + i] = static_cast<uint8_t>(0xA0 + i);
        }
        ASSERT_EQ(pwrite(memfd, bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
        if (k.ring.sealed) {
            // The size has to be set before this, since these seals forbid any later change of it.
            ASSERT_EQ(fcntl(memfd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW), 0);
        }

        int pair[2];
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair), 0);
        vcam::VcamClient reader;
        // The test closes only pair[0] itself; pair[1] is left to the reader.
        reader.attach(pair[1]);
        uint8_t notice[kFrameNoticeSize] = {};
        writeHeader(notice, 0, kFrameNoticeSize, kMessageBase + kFrameNoticeIdOffset);
        wr64(notice, 24, 1);
        wr32(notice, 32, slot);
        wr32(notice, 36, 1);
        // Equal to the sequence in the slot header, so a mismatch between the two cannot be what
        // gets a prepared slot refused.
        wr64(notice, 40, sequence);
        iovec iov{notice, sizeof(notice)};
        msghdr msg{};
        msg.msg_iov = &iov;
        msg.msg_iovlen = 1;
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
        msg.msg_control = control;
        msg.msg_controllen = sizeof(control);
        cmsghdr* c = CMSG_FIRSTHDR(&msg);
        c->cmsg_level = SOL_SOCKET;
        c->cmsg_type = SCM_RIGHTS;
        c->cmsg_len = CMSG_LEN(sizeof(int));
        std::memcpy(CMSG_DATA(c), &memfd, sizeof(int));
        ASSERT_EQ(sendmsg(pair[0], &msg, MSG_NOSIGNAL), static_cast<ssize_t>(sizeof(notice)));
        // The queued message holds its own reference to the file, so the ring lives on until the
        // reader receives it.
        close(memfd);

        std::vector<uint8_t> frame;
        const bool read = reader.readFrame(frame, 300);
        EXPECT_EQ(read, k.readable);
        if (k.readable) {
            std::vector<uint8_t> expected;
            for (size_t i = 0; i < 16; ++i) {
                expected.push_back(static_cast<uint8_t>(0xA0 + i));
            }
            EXPECT_EQ(frame, expected);
        }
        close(pair[0]);
    }
}

// Three processes take part: the test with the service, a client that streams and exits, and that
// client's child, which inherited the socket. The exit closes only one copy of the socket, so the
// connection must stay up for the child.
TEST_F(VcamHostile, AForkedChildKeepsTheConnectionAfterItsParentExits)
{
    int results[2];
    ASSERT_EQ(pipe2(results, O_CLOEXEC), 0);
    const pid_t parent = fork();
    ASSERT_GE(parent, 0);
    if (parent == 0) {
        // The client process: connect and stream, then hand the connection to a child and exit.
        close(results[0]);
        vcam::VcamClient c;
        // Assertions that fail in a forked process would not reach the test's result, so the
        // values go back through the pipe and are checked there.
        uint32_t ids[3] = {0, 0, 0}; // first client, code of the child's request, second client
        if (c.open(path)) {
            ids[0] = connectedClient(c);
            if (ids[0] && c.startStream(guid) == 0) {
                const pid_t child = fork();
                if (child == 0) {
                    // Past the watchdog's period after the parent is gone, the connection works.
                    usleep(1600 * 1000);
                    std::vector<vcam::DeviceState> states;
                    // 0 means that the request succeeded and listed exactly one device; any other
                    // number of devices adds 1000.
                    ids[1] = static_cast<uint32_t>(c.getDeviceStates(states)) + (states.size() == 1 ? 0 : 1000);
                    ids[2] = connectedClient(c);
                    (void)!write(results[1], ids, sizeof(ids));
                    _exit(0);
                }
            }
        }
        // _exit skips destructors and exit handlers, which in this copy of the test process would
        // act on state that belongs to the test.
        _exit(0);
    }
    // With the test's own write end closed, the pipe reports a hang-up if the clients die without
    // writing, and the short read fails the test at once instead of after 20 seconds.
    close(results[1]);
    int status = 0;
    // The child is not the test's own and cannot be waited for; only the pipe tells when it has
    // finished.
    ASSERT_EQ(waitpid(parent, &status, 0), parent);
    uint32_t ids[3] = {0, 0, 0};
    pollfd pfd{results[0], POLLIN, 0};
    ASSERT_EQ(poll(&pfd, 1, 20000), 1);
    ASSERT_EQ(read(results[0], ids, sizeof(ids)), static_cast<ssize_t>(sizeof(ids)));
    close(results[0]);
    EXPECT_NE(ids[0], 0u);
    EXPECT_EQ(ids[1], 0u) << "the child's request after its parent exited";
    EXPECT_NE(ids[2], 0u);
    EXPECT_NE(ids[2], ids[0]) << "a repeated Connect hands out a fresh client";
    // The first client's stream ended with the repeated Connect; once the child is gone too,
    // nothing streams.
    EXPECT_TRUE(waitUntil([&] { return log->count("stop " + deviceId) == 1; }, 5000));
    EXPECT_EQ(log->count("start " + deviceId), 1);
    expectNormalClientServed();
}

TEST_F(VcamHostile, ConnectionsPerProcessAreCapped)
{
    const int cap = 32;
    std::vector<std::unique_ptr<vcam::VcamClient>> clients;
    // Opens one connection more than the cap, 33 in all.
    for (int i = 0; i <= cap; ++i) {
        auto c = std::make_unique<vcam::VcamClient>();
        ASSERT_TRUE(c->open(path));
        clients.push_back(std::move(c));
    }
    int served = 0;
    for (auto& c : clients) {
        // Opening succeeds even over the cap, because the kernel completes the connection before
        // the service looks at it. The refusal shows only at the first request.
        served += c->connect() == 0 ? 1 : 0;
    }
    EXPECT_EQ(served, cap);
    EXPECT_EQ(clients.back()->connect(), kKernFailure) << "the connection over the cap was closed";
    clients.clear();
    // Once the service has seen them go, the process may connect again.
    EXPECT_TRUE(waitUntil([&] {
        // A new connection for each try, since one that was refused stays closed.
        vcam::VcamClient c;
        return c.open(path) && c.connect() == 0;
    }, 5000));
    expectNormalClientServed();
}

TEST_F(VcamHostile, SocketPathReadsDuringRestartsAndLinkedFolders)
{
    // Readers of the socket path while the service restarts see a path or nothing.
    std::atomic<bool> done{false};
    std::thread reader([&] {
        while (!done.load()) {
            const QString p = manager->socketPath();
            // The path must be empty or complete up to the service name; a half-written value
            // would fail this check.
            if (!p.isEmpty() && !p.endsWith(MacDeviceManager::serviceName())) {
                ADD_FAILURE() << p.toStdString();
            }
        }
    });
    for (int i = 0; i < 20; ++i) {
        manager->stopService();
        ASSERT_TRUE(manager->startService());
    }
    done = true;
    reader.join();
}

TEST(VcamSocketFolder, LinksInPlaceOfTheFolderAreRefused)
{
    // An array and not a pointer to a literal, because mkdtemp writes the chosen name over the X
    // characters.
    char base[] = "/tmp/vcam-folder-XXXXXX";
    ASSERT_NE(mkdtemp(base), nullptr);
    const std::string root = base;
    const std::string real = root + "/real";
    ASSERT_EQ(mkdir(real.c_str(), 0700), 0);
    const std::string open = root + "/open";
    ASSERT_EQ(mkdir(open.c_str(), 0700), 0);
    // The mode given to mkdir is cut by the umask, so chmod sets 0755 for certain. The case needs
    // a folder that others can enter.
    ASSERT_EQ(chmod(open.c_str(), 0755), 0);
    const std::string linked = root + "/linked";
    ASSERT_EQ(symlink(real.c_str(), linked.c_str()), 0);
    const std::string fallbackParent = root + "/tmp";
    ASSERT_EQ(mkdir(fallbackParent.c_str(), 0700), 0);
    const std::string fallback = fallbackParent + "/lumiscope-runtime-" + std::to_string(getuid());
    // The link leads to a folder that is accepted when named directly, so the refusal must come
    // from the link.
    ASSERT_EQ(symlink(real.c_str(), fallback.c_str()), 0);

    const char* oldRuntime = std::getenv("XDG_RUNTIME_DIR");
    const char* oldTmp = std::getenv("TMPDIR");
    // Copies, because the strings getenv returns may be overwritten or freed by setenv. The old
    // pointers serve later only to tell whether the variable was set.
    const std::string keepRuntime = oldRuntime ? oldRuntime : "";
    const std::string keepTmp = oldTmp ? oldTmp : "";
    struct Case {
        const char* runtime; // null: unset, so the fallback under TMPDIR is used
        std::string expected;
    };
    const std::vector<Case> cases = {
        {real.c_str(), real + "/svc"},
        {linked.c_str(), ""},
        {open.c_str(), ""},
        {nullptr, ""}, // the fallback folder is a planted link
    };
    for (const Case& k : cases) {
        if (k.runtime) {
            setenv("XDG_RUNTIME_DIR", k.runtime, 1);
        } else {
            unsetenv("XDG_RUNTIME_DIR");
        }
        // Set in every case, so a refused runtime folder that led on to the fallback would also
        // meet the planted link and not a real temporary folder.
        setenv("TMPDIR", fallbackParent.c_str(), 1);
        EXPECT_EQ(serviceSocketPath("svc"), k.expected) << (k.runtime ? k.runtime : "fallback");
    }
    oldRuntime ? setenv("XDG_RUNTIME_DIR", keepRuntime.c_str(), 1) : unsetenv("XDG_RUNTIME_DIR");
    oldTmp ? setenv("TMPDIR", keepTmp.c_str(), 1) : unsetenv("TMPDIR");
    // The links go first and the root last, because rmdir removes only empty folders.
    unlink(fallback.c_str());
    unlink(linked.c_str());
    rmdir(fallbackParent.c_str());
    rmdir(open.c_str());
    rmdir(real.c_str());
    rmdir(root.c_str());
}

TEST_F(VcamHostile, DevicesRemovedWhileStreamingEndTheirStreams)
{
    // One device removed under a streaming client.
    auto c = client();
    ASSERT_EQ(c->startStream(guid), 0);
    ASSERT_TRUE(waitUntil([&] { return log->count("start " + deviceId) == 1; }, 2000));
    ASSERT_TRUE(manager->destroyDevice(deviceId));
    EXPECT_TRUE(waitUntil([&] { return log->count("stop " + deviceId) == 1; }, 2000));
    EXPECT_NE(c->stopStream(guid), 0); // nothing left to stop

    // Churn: clients start and stop streams while the device comes and goes. Every start is
    // matched by one stop once everything is gone.
    Medora::VideoProperty p;
    p.addSupportedProperty(VIDEO_FORMAT_YUY2, QSize(320, 240), VexaGstFrameRate(30, 1));
    std::atomic<bool> done{false};
    std::vector<std::thread> streamers;
    for (int i = 0; i < 3; ++i) {
        // The index is captured by value, as the loop changes it while the threads run.
        streamers.emplace_back([&, i] {
            vcam::VcamClient s;
            if (!s.open(path) || s.connect() != 0) {
                ADD_FAILURE() << "streamer " << i;
                return;
            }
            while (!done.load()) {
                // The list is read anew in each turn, because the device is replaced all the time.
                // It may also vanish between this call and the start, so the results of starting
                // and stopping are ignored.
                std::vector<vcam::DeviceState> states;
                if (s.getDeviceStates(states) == 0 && !states.empty()) {
                    s.startStream(states[0].guid);
                    // Only streamer 1 stops its streams. Streamers 0 and 2 leave theirs open, so
                    // those have to be ended by the service.
                    if (i % 2) {
                        s.stopStream(states[0].guid);
                    }
                }
            }
        });
    }
    // At least 60 rounds, and more until several streams have started (a slow machine may
    // let a device come and go before any streamer reaches it).
    QElapsedTimer churn;
    churn.start();
    // The first part of the test already logged one start, so 4 means at least three from the
    // streamers. The 60 seconds keep the loop from running on if they never get there.
    for (int round = 0; round < 60 || (log->count("start " + deviceId) < 4 && churn.elapsed() < 60000);
         ++round) {
        QString id;
        ASSERT_TRUE(manager->createDevice(QStringLiteral("hostile"), QStringLiteral("Lumiscope"), p, id));
        QThread::msleep(5);
        ASSERT_TRUE(manager->destroyDevice(id));
    }
    done = true;
    // The starts are counted only after the threads are gone, when no new one can be added while
    // the stops catch up.
    for (auto& s : streamers) {
        s.join();
    }
    const int starts = log->count("start " + deviceId);
    EXPECT_GT(starts, 1);
    EXPECT_TRUE(waitUntil([&] { return log->count("stop " + deviceId) == starts; }, 3000))
        << starts << " starts, " << log->count("stop " + deviceId) << " stops";
    ASSERT_TRUE(manager->createDevice(QStringLiteral("hostile"), QStringLiteral("Lumiscope"), p, deviceId));
    // The normal client's check uses the fixture's guid, which still names the removed device
    // until it is read again here.
    guid = dynamic_cast<MacDevice*>(manager->getDeviceDetails(deviceId))->getGuid();
    expectNormalClientServed();
}
