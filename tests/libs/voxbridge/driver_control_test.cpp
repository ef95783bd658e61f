// The client of the virtual audio driver against a small driver of the test's own on
// 127.0.0.1:55591. The program runs itself again inside a private network namespace
// (tests/support/run-netns.sh), so the port is its own whatever else runs on the machine.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "LoopbackDatagramServer.h"
#include "LoopbackPorts.h"
#include "PrivateNetwork.h"
#include "VirtualDriverControl.h"

using lumi::test::LoopbackDatagramServer;
using voxbridge::VirtualDriverControl;
using Clock = std::chrono::steady_clock;

// The client's sends go through here (the program is linked with --wrap=send): a test can
// make the next send fail.
static std::atomic<bool> g_failNextSend{false};
extern "C" ssize_t __real_send(int fd, const void* data, size_t length, int flags);
extern "C" ssize_t __wrap_send(int fd, const void* data, size_t length, int flags)
{
    if (g_failNextSend.exchange(false)) {
        errno = ENOBUFS;
        return -1;
    }
    return __real_send(fd, data, length, flags);
}

namespace {

// The test's driver: records every datagram with its source port and answers as told.
class StubDriver {
public:
    struct Received {
        std::vector<uint8_t> bytes;
        uint16_t port;
    };

    StubDriver()
        : m_server(VirtualDriverControl::kDriverPort,
                   [this](const std::vector<uint8_t>& datagram, uint16_t fromPort,
                          const LoopbackDatagramServer::Answer& answer) { serve(datagram, fromPort, answer); })
    {
    }

    bool bound() const { return m_server.bound(); }
    // The answer to the coming requests: a value of `length` bytes after `delayMs`, or none.
    void answer(int32_t value, size_t length = 4, int delayMs = 0)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_value = value;
        m_length = length;
        m_delayMs = delayMs;
        m_silent = false;
    }
    void silent()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_silent = true;
    }
    std::vector<Received> received()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_received;
    }
    // Waits until `count` datagrams have arrived.
    bool waitFor(size_t count)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_arrived.wait_for(lock, std::chrono::seconds(10), [&] { return m_received.size() >= count; });
    }
    // Waits until `count` answers have been sent.
    bool waitForSent(size_t count)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_arrived.wait_for(lock, std::chrono::seconds(30), [&] { return m_sent >= count; });
    }

private:
    void serve(const std::vector<uint8_t>& datagram, uint16_t fromPort, const LoopbackDatagramServer::Answer& answer)
    {
        int32_t value;
        size_t length;
        int delayMs;
        bool silent;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_received.push_back({datagram, fromPort});
            value = m_value;
            length = m_length;
            delayMs = m_delayMs;
            silent = m_silent;
        }
        m_arrived.notify_all();
        if (silent) {
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
        uint8_t reply[16] = {};
        std::memcpy(reply, &value, 4);
        answer(reply, length);
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            ++m_sent;
        }
        m_arrived.notify_all();
    }

    std::mutex m_mutex;
    std::condition_variable m_arrived;
    std::vector<Received> m_received;
    size_t m_sent = 0;
    int32_t m_value = 0;
    size_t m_length = 4;
    int m_delayMs = 0;
    bool m_silent = false;
    // Last: it ends its thread before the rest goes.
    LoopbackDatagramServer m_server;
};

uint32_t u32At(const std::vector<uint8_t>& b, size_t offset)
{
    return uint32_t(b[offset]) | uint32_t(b[offset + 1]) << 8 | uint32_t(b[offset + 2]) << 16 | uint32_t(b[offset + 3]) << 24;
}

// The 256-byte text field as it must arrive: the first 255 bytes of the text, then zeros.
std::vector<uint8_t> field(const std::string& text)
{
    std::vector<uint8_t> result(256, 0);
    for (size_t i = 0; i < text.size() && i < 255; ++i) {
        result[i] = static_cast<uint8_t>(text[i]);
    }
    return result;
}

} // namespace

TEST(VirtualDriverControl, DatagramsAreLaidOutByteForByte)
{
    StubDriver driver;
    ASSERT_TRUE(driver.bound());
    driver.answer(0);
    VirtualDriverControl control;

    const std::string longName(300, 'N');
    std::string name255(254, 'a');
    name255 += "\xC3"; // a byte above 127 at the last place kept
    struct Case {
        const char* what;
        uint32_t command;
        int32_t id;
        std::string name;
        std::string uid;
    };
    const std::vector<Case> cases = {
        {"create", 1, 85, "Tessaline QM64 Sonara", "0064:3d71:14200000:Tessaline QM64:LUMISCOPE"},
        {"create, texts of 255 bytes", 1, -7, name255, std::string(255, 'u')},
        {"create, texts longer than the field", 1, 2147483647, longName, longName + "x"},
        {"create, empty texts", 1, 3, "", ""},
        {"remove", 2, 85, "", ""},
        {"remove of device 0", 2, 0, "", ""},
        {"clear", 3, 0, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const size_t before = driver.received().size();
        bool ok = false;
        if (c.command == 1) {
            ok = control.create(c.name, c.id, c.uid);
        } else if (c.command == 2) {
            ok = control.remove(c.id);
        } else {
            ok = control.clear();
        }
        EXPECT_TRUE(ok);
        ASSERT_TRUE(driver.waitFor(before + 1));
        const std::vector<uint8_t> got = driver.received()[before].bytes;
        ASSERT_EQ(got.size(), 520u);
        EXPECT_EQ(u32At(got, 0), c.command);
        EXPECT_EQ(static_cast<int32_t>(u32At(got, 4)), c.id);
        EXPECT_EQ(std::vector<uint8_t>(got.begin() + 8, got.begin() + 264), field(c.name));
        EXPECT_EQ(std::vector<uint8_t>(got.begin() + 264, got.end()), field(c.uid));
    }
    // One socket for all of them: every request came from the same port.
    for (const auto& r : driver.received()) {
        EXPECT_EQ(r.port, driver.received().front().port);
    }
}

TEST(VirtualDriverControl, AnswersDecideTheResult)
{
    StubDriver driver;
    ASSERT_TRUE(driver.bound());
    VirtualDriverControl control;
    struct Case {
        int32_t value;
        bool expected;
    };
    for (const Case& c : {Case{0, true}, Case{2, true}, Case{-1, true}, Case{1, false}}) {
        driver.answer(c.value);
        EXPECT_EQ(control.remove(1), c.expected) << c.value;
    }
    // Answers of another length are not answers: no confirmation within the second.
    for (size_t length : {2u, 8u}) {
        driver.answer(0, length);
        const auto start = Clock::now();
        EXPECT_FALSE(control.remove(1)) << length;
        EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(900));
    }
}

TEST(VirtualDriverControl, NoListenerGivesFalseWithinItsBound)
{
    VirtualDriverControl control;
    for (int i = 0; i < 2; ++i) {
        const auto start = Clock::now();
        EXPECT_FALSE(control.create("Mic Sonara", 5, "a:b:c:Mic:LUMISCOPE"));
        EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(1500));
    }
}

// An answer that comes after the client gave up belongs to that request, not to the next.
TEST(VirtualDriverControl, LateAnswerDoesNotAnswerTheNextRequest)
{
    StubDriver driver;
    ASSERT_TRUE(driver.bound());
    VirtualDriverControl control;
    driver.answer(1, 4, 1300); // a refusal that comes too late
    const auto start = Clock::now();
    EXPECT_FALSE(control.create("A", 1, "a"));
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(1300));
    ASSERT_TRUE(driver.waitForSent(1)); // the late "1" is now waiting
    driver.answer(0);
    EXPECT_TRUE(control.create("B", 2, "b"));
    EXPECT_EQ(driver.received().size(), 2u);
}

// Only the driver's port can answer: a datagram from another local port is not taken.
TEST(VirtualDriverControl, DatagramsFromOtherPortsAreNotAnswers)
{
    StubDriver driver;
    ASSERT_TRUE(driver.bound());
    driver.silent();
    VirtualDriverControl control;
    std::thread intruder([&] {
        ASSERT_TRUE(driver.waitFor(1));
        const uint16_t clientPort = driver.received().front().port;
        const int fd = socket(AF_INET, SOCK_DGRAM, 0);
        const sockaddr_in to = lumi::test::loopbackAddress(clientPort);
        const int32_t done = 0;
        sendto(fd, &done, 4, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
        close(fd);
    });
    EXPECT_FALSE(control.create("A", 1, "a"));
    intruder.join();
}

TEST(VirtualDriverControl, AfterAFailedSendTheNextRequestUsesANewPort)
{
    StubDriver driver;
    ASSERT_TRUE(driver.bound());
    driver.answer(0);
    VirtualDriverControl control;
    ASSERT_TRUE(control.remove(1));
    ASSERT_TRUE(control.remove(2));
    g_failNextSend = true;
    EXPECT_FALSE(control.remove(3));
    ASSERT_TRUE(control.remove(4));
    ASSERT_TRUE(control.remove(5));
    const auto got = driver.received();
    ASSERT_EQ(got.size(), 4u); // the failed send never left
    EXPECT_EQ(got[0].port, got[1].port);
    EXPECT_NE(got[2].port, got[1].port);
    EXPECT_EQ(got[3].port, got[2].port);
    EXPECT_EQ(u32At(got[2].bytes, 4), 4u);
}

int main(int argc, char** argv)
{
    if (!lumi::test::inPrivateNetwork(argc, argv)) {
        return 1;
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
