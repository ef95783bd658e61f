// The virtual camera service end to end on its socket: publishing, the protocol's checks,
// stream counting per client, frames through shared memory, and clients that die.
#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QFile>
#include <QMutex>
#include <QProcess>
#include <QStringList>
#include <QWaitCondition>
#include <algorithm>
#include <atomic>
#include <csignal>
#include <thread>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "devices/DeviceManager.h"
#include "EngineTestSupport.h"
#include "Notifier.h"
#include "MacDeviceManager.h"
#include "TestTimeScale.h"
#include "dalrelay/VcamClient.h"
#include "VcamTestSupport.h"

using namespace Medora::Lumiscope;
using namespace vcam::wire;

namespace {

// Signals arrive on the service's threads: collect them under a lock.
class SignalLog {
public:
    // The connections are direct, so each lambda runs on the emitting thread and its line is in
    // the log before the emit returns. Tests that call take() right after a client's answer depend
    // on this; a queued connection would let a line arrive after the check.
    explicit SignalLog(DeviceManager* m)
    {
        QObject::connect(m, &DeviceManager::streamStart, m, [this](QString id) { add("start " + id); }, Qt::DirectConnection);
        QObject::connect(m, &DeviceManager::streamStop, m, [this](QString id) { add("stop " + id); }, Qt::DirectConnection);
        // The format goes in as its enum number and the device id is left out, so a change to UYVY
        // at 1280x720 and 2997/100 reads "format 1 1280x720 2997/100". With two devices published,
        // the line does not tell which one changed.
        QObject::connect(m, &DeviceManager::formatChange, m,
                         [this](QString, VIDEO_FORMAT f, QSize s, VexaGstFrameRate r) {
                             add(QStringLiteral("format %1 %2x%3 %4/%5").arg(f).arg(s.width()).arg(s.height())
                                     .arg(r.getFrameRateN()).arg(r.getFrameRateD()));
                         }, Qt::DirectConnection);
    }
    // Does not wait, so an empty result proves something only when whatever could have emitted is
    // already finished.
    QStringList take()
    {
        QMutexLocker l(&m_mutex);
        QStringList out = m_lines;
        m_lines.clear();
        return out;
    }
    // Waits until `line` was seen (and takes everything seen so far); each line added wakes it.
    bool waitFor(const QString& line, int ms)
    {
        // One deadline covers the whole wait: other lines that wake the loop do not extend it.
        const QDeadlineTimer deadline(ms);
        QMutexLocker l(&m_mutex);
        // The log is looked at before the first wait, so a line that came before the call counts
        // too. The wait releases the mutex, which lets add() in from the service's thread.
        while (!m_lines.contains(line)) {
            if (!m_added.wait(&m_mutex, deadline)) {
                // On a time-out the collected lines stay in the log for a later take() or
                // waitFor().
                return false;
            }
        }
        // Lines logged after the wanted one go as well. A second wait for the same text therefore
        // needs a new signal, as in the tests that expect "start" twice.
        m_lines.clear();
        return true;
    }

private:
    void add(const QString& s)
    {
        QMutexLocker l(&m_mutex);
        m_lines << s;
        m_added.wakeAll();
    }
    QMutex m_mutex;
    QWaitCondition m_added;
    QStringList m_lines;
};

// Each test gets a running service with one published device, "abc", and a log of the manager's
// signals. Tests may stop the service or replace the device, but `device` is then stale and has to
// be looked up again.
class VcamService : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(lumi::test::startServiceWithDevice(
            manager, QStringLiteral("abc"), QStringLiteral("Lumiscope Camera"), QSize(1280, 720), deviceId));
        device = dynamic_cast<MacDevice*>(manager->getDeviceDetails(deviceId));
        ASSERT_NE(device, nullptr);
        // Attached only after the device is published, so the log holds nothing from the set-up.
        log = std::make_unique<SignalLog>(manager);
    }
    void TearDown() override
    {
        // TearDown also runs after a failed SetUp, when the manager may still be null and the log
        // not yet made; resetting an empty log does no harm.
        if (manager) {
            lumi::test::stopServiceAndRemoveDevice(manager, deviceId, [this] { log.reset(); });
        }
    }
    // Uses EXPECT because gtest's ASSERT macros need a function returning void. After a failed
    // open or connect the caller still gets the object, and its own requests then fail.
    std::unique_ptr<vcam::VcamClient> client()
    {
        auto c = std::make_unique<vcam::VcamClient>();
        EXPECT_TRUE(c->open(manager->socketPath().toStdString()));
        EXPECT_EQ(c->connect(), 0);
        return c;
    }

    MacDeviceManager* manager = nullptr;
    MacDevice* device = nullptr;
    QString deviceId;
    std::unique_ptr<SignalLog> log;
};

// A request with a header and a zeroed body. The header's size field equals the buffer's length,
// so a test that wants them to differ changes the buffer or the field afterwards. `index` is added
// to the message base; `size` must at least hold the header.
std::vector<uint8_t> simple(int index, size_t size)
{
    std::vector<uint8_t> r(size, 0);
    writeHeader(r.data(), 0x13, static_cast<uint32_t>(size), kMessageBase + index);
    return r;
}

} // namespace

TEST_F(VcamService, PublishingRules)
{
    EXPECT_TRUE(manager->startService()); // a second start changes nothing
    EXPECT_EQ(deviceId, QStringLiteral("0xabc3d710f01"));
    Medora::VideoProperty p;
    p.addSupportedProperty(VIDEO_FORMAT_YUY2, QSize(1280, 720), VexaGstFrameRate(30, 1));
    QString again;
    // The name is still taken by the fixture's device, so a valid property does not help.
    EXPECT_FALSE(manager->createDevice(QStringLiteral("abc"), QString(), p, again));

    Medora::VideoProperty unsupported;
    unsupported.addSupportedProperty(VIDEO_FORMAT_I420, QSize(1280, 720), VexaGstFrameRate(30, 1));
    unsupported.addSupportedProperty(VIDEO_FORMAT_YUY2, QSize(1000, 1000), VexaGstFrameRate(30, 1));
    // Neither mode is usable, one for its format and the other for its size, and a device left
    // without a mode is not created.
    EXPECT_FALSE(manager->createDevice(QStringLiteral("other"), QString(), unsupported, again));

    // UYVY 1280x720 30/1 and BGRA 640x480 30/1 and 15/1: the last mode is the first current one.
    Medora::VideoProperty mixed;
    mixed.addSupportedProperty(VIDEO_FORMAT_UYVY, QSize(1280, 720), VexaGstFrameRate(30, 1));
    mixed.addSupportedProperty(VIDEO_FORMAT_BGRA, QSize(640, 480), VexaGstFrameRate(30, 1));
    mixed.addSupportedProperty(VIDEO_FORMAT_BGRA, QSize(640, 480), VexaGstFrameRate(15, 1));
    CMIO::DPA::VEXAVideo::VexaDeviceFormat* formats = nullptr;
    unsigned int count = 0;
    ASSERT_TRUE(manager->getConvertedVideoProperty(mixed, &formats, count));
    ASSERT_EQ(count, 3u);
    // An index stands for format and size together, without the rate: the two BGRA 640x480 modes
    // share 50 and differ only in their frame rate fields.
    EXPECT_EQ(formats[0].formatIndex, 13u);
    EXPECT_EQ(formats[1].formatIndex, 50u);
    EXPECT_EQ(formats[2].formatIndex, 50u);
    EXPECT_EQ(formats[2].frameRateNumerator, 15);
    // The converted array belongs to the caller.
    delete[] formats;

    VIDEO_FORMAT f;
    QSize s;
    VexaGstFrameRate r;
    ASSERT_TRUE(manager->getCurrentFormat(deviceId, f, s, r));
    EXPECT_EQ(f, VIDEO_FORMAT_YUY2);
    EXPECT_EQ(s, QSize(1280, 720));
    // Devices are found by the id that createDevice returned, not by the name they were created
    // with.
    EXPECT_FALSE(manager->getCurrentFormat(QStringLiteral("abc"), f, s, r));
}

// The program's publication order (size, then rate): a client first reads the first mode
// offered, and asking for another switches the device to it while every mode stays offered.
TEST_F(VcamService, TheFirstModeOfferedIsCurrentUntilAClientAsksForAnother)
{
    Medora::VideoProperty property;
    // The first size is neither the smallest nor the largest, so choosing the current mode by size
    // instead of by order would fail here. Three sizes at two rates make six modes.
    for (const QSize& size : {QSize(1920, 1080), QSize(1280, 720), QSize(3840, 2160)}) {
        for (const VexaGstFrameRate& rate : {VexaGstFrameRate(30, 1), VexaGstFrameRate(60, 1)}) {
            property.addSupportedProperty(VIDEO_FORMAT_BGRA, size, rate);
        }
    }
    QString id;
    ASSERT_TRUE(manager->createDevice(QStringLiteral("modes"), QStringLiteral("Modes"), property, id));
    VIDEO_FORMAT format;
    QSize size;
    VexaGstFrameRate rate;
    ASSERT_TRUE(manager->getCurrentFormat(id, format, size, rate));
    EXPECT_EQ(format, VIDEO_FORMAT_BGRA);
    EXPECT_EQ(size, QSize(1920, 1080));
    EXPECT_EQ(rate.getFrameRateN(), 30);
    EXPECT_EQ(rate.getFrameRateD(), 1);

    auto c = client();
    std::vector<vcam::DeviceState> states;
    ASSERT_EQ(c->getDeviceStates(states), 0);
    // The fixture's device is published too, so the entry is looked for by name and not taken by
    // position.
    const auto it = std::find_if(states.begin(), states.end(), [&](const vcam::DeviceState& s) { return s.name == "Modes"; });
    ASSERT_NE(it, states.end());
    EXPECT_EQ(it->width, 1920);
    EXPECT_EQ(it->height, 1080);
    EXPECT_EQ(it->frameRateNumerator, 30);
    EXPECT_EQ(it->frameRateDenominator, 1);

    // The client asks with a plain number; 60.0 selects the offered 60/1 and leaves the size at
    // 1920x1080.
    ASSERT_EQ(c->setFrameRate(it->guid, 60.0), 0);
    ASSERT_TRUE(log->waitFor(QStringLiteral("format %1 1920x1080 60/1").arg(VIDEO_FORMAT_BGRA), 5000));
    ASSERT_TRUE(manager->getCurrentFormat(id, format, size, rate));
    EXPECT_EQ(size, QSize(1920, 1080));
    EXPECT_EQ(rate.getFrameRateN(), 60);
    c.reset();
    // TearDown is given only the fixture's device id, so this second device is removed here.
    EXPECT_TRUE(manager->destroyDevice(id));
}

TEST_F(VcamService, RefusesWhileStoppedAndWhenTheNameIsServed)
{
    ASSERT_TRUE(manager->destroyDevice(deviceId));
    manager->stopService();
    QString id;
    Medora::VideoProperty p;
    p.addSupportedProperty(VIDEO_FORMAT_YUY2, QSize(640, 480), VexaGstFrameRate(30, 1));
    EXPECT_FALSE(manager->createDevice(QStringLiteral("x"), QString(), p, id));
    // The device was already destroyed above, and the service is stopped as well.
    EXPECT_FALSE(manager->destroyDevice(deviceId));

    // Somebody else serves the name: starting fails and can be retried later.
    const std::string path = serviceSocketPath(MacDeviceManager::serviceName().toStdString());
    const int other = socket(AF_UNIX, SOCK_SEQPACKET, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strcpy(addr.sun_path, path.c_str());
    // bind() fails on a path that exists, so a socket file left by the stopped service has to go
    // first.
    unlink(path.c_str());
    ASSERT_EQ(bind(other, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);
    ASSERT_EQ(listen(other, 1), 0);
    EXPECT_FALSE(manager->startService());
    close(other);
    // Closing the other socket does not remove its file, so this start meets a path that exists
    // but that nobody listens on, and must still succeed.
    EXPECT_TRUE(manager->startService());
    EXPECT_TRUE(manager->createDevice(QStringLiteral("abc"), QString(), p, id));
    // The id is the same as before although the mode and the display name differ; TearDown can
    // then remove this device by `deviceId`.
    EXPECT_EQ(id, deviceId);
}

TEST_F(VcamService, StreamsAreCountedPerClient)
{
    auto a = client();
    auto b = client();
    const uint64_t guid = device->getGuid();

    // A stray stop is refused and leaves nothing behind.
    EXPECT_NE(a->stopStream(guid), 0);
    // Only the first start and the last stop are signalled. The streams go 0 to 1 with a's start
    // (signal), 2 with b's start, 1 with a's stop, and 0 with b's stop (signal).
    EXPECT_EQ(a->startStream(guid), 0);
    EXPECT_TRUE(log->waitFor("start " + deviceId, 1000));
    EXPECT_EQ(b->startStream(guid), 0);
    EXPECT_EQ(a->stopStream(guid), 0);
    // b still streams here, so counting this stop against the device instead of against client a
    // would end b's stream.
    EXPECT_NE(a->stopStream(guid), 0); // a second stop of the same client
    // The service emits while it handles a request, before it answers: with the answers
    // here, whatever those requests emitted has been logged.
    EXPECT_TRUE(log->take().isEmpty());
    EXPECT_EQ(b->stopStream(guid), 0);
    EXPECT_TRUE(log->waitFor("stop " + deviceId, 1000));
    EXPECT_EQ(a->startStream(guid), 0);
    EXPECT_TRUE(log->waitFor("start " + deviceId, 1000));
}

TEST_F(VcamService, FramesReachTheClientUnchanged)
{
    auto c = client();
    std::vector<vcam::DeviceState> states;
    ASSERT_EQ(c->getDeviceStates(states), 0);
    ASSERT_EQ(states.size(), 1u);
    EXPECT_EQ(states[0].uniqueId, deviceId.toStdString());
    EXPECT_EQ(states[0].width, 1280);
    ASSERT_EQ(c->startStream(states[0].guid), 0);

    const size_t frameSize = 1280 * 720 * 2;
    std::vector<uint8_t> frame(frameSize);
    for (size_t i = 0; i < frameSize; ++i) {
        // The bytes run 3, 10, 17 and so on, and repeat only after 256, so a frame shifted by a
        // few bytes or with swapped parts does not compare equal.
        frame[i] = static_cast<uint8_t>(i * 7 + 3);
    }
    ASSERT_EQ(manager->getInternalManager()->PushDataToDeviceInputStream(states[0].guid, frame.data(), frame.size()), 0);
    std::vector<uint8_t> received;
    ASSERT_TRUE(c->readFrame(received, 2000));
    EXPECT_EQ(received, frame);
}

// The writer's mappings of frame rings in this process: their size and resident size, in kB.
std::vector<std::pair<qint64, qint64>> ringWriterMappings()
{
    std::vector<std::pair<qint64, qint64>> mappings;
    QFile file(QStringLiteral("/proc/self/smaps"));
    if (!file.open(QIODevice::ReadOnly)) {
        // An unreadable file gives an empty list, which the caller's check for exactly one mapping
        // turns into a failure.
        return mappings;
    }
    // Holds from one mapping's address line to the next, so the Size and Rss lines between them
    // are counted for the right mapping.
    bool writer = false;
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        // An address line starts with a range such as 7f10-7f20, while the attribute lines start
        // with a name ending in a colon.
        if (fields.size() >= 5 && fields[0].contains('-') && !fields[0].endsWith(':')) {
            // Only shared mappings with write access count. The client lives in this same process,
            // and a read-only mapping of the ring would show as r--s.
            writer = fields[1] == "rw-s" && line.contains("/memfd:lumiscope-vcam");
        } else if (writer && fields.size() >= 2 && fields[0] == "Size:") {
            // Size comes before Rss within an entry, so it opens the pair that the Rss line then
            // completes.
            mappings.emplace_back(fields[1].toLongLong(), 0);
        } else if (writer && fields.size() >= 2 && fields[0] == "Rss:") {
            mappings.back().second = fields[1].toLongLong();
        }
    }
    return mappings;
}

// A ring is made for the first frame a reader gets; all its slots are in memory from then on,
// so the next frames are not copied page fault by page fault.
TEST_F(VcamService, AFreshRingIsWholeInMemoryFromItsFirstFrame)
{
    auto c = client();
    const uint64_t guid = device->getGuid();
    ASSERT_EQ(c->startStream(guid), 0);
    const size_t frameSize = 1280 * 720 * 2;
    const std::vector<uint8_t> frame(frameSize, 0x5a);
    ASSERT_EQ(manager->getInternalManager()->PushDataToDeviceInputStream(guid, frame.data(), frameSize), 0);
    // Measured before the client reads, so the pages were brought in on the writer's side.
    const auto mappings = ringWriterMappings();
    ASSERT_EQ(mappings.size(), 1u);
    // Four slots of one frame each, and their headers.
    EXPECT_GE(mappings[0].first * 1024, qint64(4 * frameSize));
    // Four frames of 1,843,200 bytes are 7,200 kB. Only one slot has been written so far, so
    // filling pages on demand would leave the resident size at about a quarter.
    EXPECT_EQ(mappings[0].second, mappings[0].first) << "kB resident of the ring's kB";
    std::vector<uint8_t> received;
    ASSERT_TRUE(c->readFrame(received, 2000));
    EXPECT_EQ(received, frame);
}

// A client that fell behind gets the newest frame, as from a camera: frames announced before
// it and not yet read are skipped, and none of them comes afterwards.
TEST_F(VcamService, AClientBehindReadsTheNewestFrame)
{
    auto c = client();
    const uint64_t guid = device->getGuid();
    ASSERT_EQ(c->startStream(guid), 0);
    const size_t frameSize = 1280 * 720 * 2;
    std::vector<std::vector<uint8_t>> frames;
    // Three frames fit into the ring's four slots, so the older two are passed over although they
    // were not overwritten.
    for (uint8_t fill : {0x11, 0x22, 0x33}) {
        frames.emplace_back(frameSize, fill);
        ASSERT_EQ(manager->getInternalManager()->PushDataToDeviceInputStream(guid, frames.back().data(), frameSize), 0);
    }
    std::vector<uint8_t> received;
    ASSERT_TRUE(c->readFrame(received, 2000));
    EXPECT_EQ(received, frames.back());
    EXPECT_FALSE(c->readFrame(received, 300));

    // One more frame after the skip shows that the reader is still in step with the writer.
    frames.emplace_back(frameSize, 0x44);
    ASSERT_EQ(manager->getInternalManager()->PushDataToDeviceInputStream(guid, frames.back().data(), frameSize), 0);
    ASSERT_TRUE(c->readFrame(received, 2000));
    EXPECT_EQ(received, frames.back());
}

TEST_F(VcamService, FormatAndRateChangesFromClients)
{
    auto c = client();
    const uint64_t guid = device->getGuid();
    EXPECT_EQ(c->setFrameRate(guid, 30.0), 0);  // unchanged: nothing emitted
    // An index the device does not know is answered with success, so the code alone does not tell
    // a client whether the format changed.
    EXPECT_EQ(c->setFormatIndex(guid, 22), 0);  // not in the table: nothing
    // Emitted while the request is handled, before the answer: none came.
    EXPECT_TRUE(log->take().isEmpty());
    // 29.97 becomes 2997/100, not 30000/1001, and that fraction stays when the format changes
    // below.
    EXPECT_EQ(c->setFrameRate(guid, 29.97), 0);
    EXPECT_TRUE(log->waitFor(QStringLiteral("format 0 1280x720 2997/100"), 1000));
    EXPECT_EQ(c->setFormatIndex(guid, 13), 0); // UYVY 1280x720
    EXPECT_TRUE(log->waitFor(QStringLiteral("format 1 1280x720 2997/100"), 1000));
}

TEST_F(VcamService, MalformedRequestsAreAnsweredAndServiceGoesOn)
{
    auto c = client();
    // `code` is the result expected at byte 32 of the reply, and `what` names the case in a
    // failure message.
    struct Case {
        const char* what;
        std::vector<uint8_t> request;
        int32_t code;
    };
    std::vector<Case> cases;
    cases.push_back({"Disconnect of 28 bytes", simple(kDisconnect, 28), kMigBadArguments});
    {
        auto r = simple(kConnect, 36);
        // Overwrites the bits that simple() wrote; the size and the id stay valid, so only the
        // complex bit is wrong.
        wr32(r.data(), kBits, kComplexBit | 0x13);
        cases.push_back({"Connect with the complex bit", r, kMigBadArguments});
    }
    {
        // 28 bytes up to and including the descriptor count, then one port descriptor of 12. The
        // layout is right and only the kind of right is refused; the next case does the reverse
        // with a send-once right.
        std::vector<uint8_t> r(40, 0);
        writeHeader(r.data(), kComplexBit | 0x13, 40, kMessageBase + kGetDeviceStates);
        wr32(r.data(), 24, 1);
        writePortDescriptor(r.data(), 28, 0, kDispositionSend);
        cases.push_back({"device states with a plain send right", r, kMigTypeError});
    }
    {
        std::vector<uint8_t> r(64, 0);
        writeHeader(r.data(), kComplexBit | 0x13, 64, kMessageBase + kStartStream);
        wr32(r.data(), 24, 1);
        writePortDescriptor(r.data(), 28, 0, kDispositionSendOnce);
        cases.push_back({"start stream with a send-once right", r, kMigTypeError});
    }
    {
        // The header gives 100 bytes; the 8 after them are the data of the second descriptor, at
        // 44. The first descriptor, at 28, is empty.
        std::vector<uint8_t> r(100 + 8, 0);
        writeHeader(r.data(), kComplexBit | 0x13, 100, kMessageBase + kSetPropertyState);
        wr32(r.data(), 24, 2);
        writeOolDescriptor(r.data(), 28, 0);
        writeOolDescriptor(r.data(), 44, 8);
        wr32(r.data(), 96, 4); // data size differs from the descriptor's
        cases.push_back({"set property with mismatched data size", r, kMigTypeError});
    }
    // A command of 5 bytes padded to 8 after the first 48 makes 56, so these are one byte too
    // short and one too long.
    for (uint32_t size : {55u, 57u}) {
        auto r = simple(kProcessRS422Command, size);
        wr32(r.data(), 40, 5);
        cases.push_back({"RS422 command of a wrong length", r, kMigBadArguments});
    }
    {
        // 513 is padded to 516, so the message's size agrees with its length field and the length
        // itself is what gets refused.
        auto r = simple(kProcessRS422Command, 48 + 516);
        wr32(r.data(), 40, 513);
        cases.push_back({"RS422 command too long", r, kMigBadArguments});
    }
    {
        auto r = simple(kStopStream, 48);
        // The header still says 48 bytes while only 30 are sent.
        r.resize(30); // truncated
        cases.push_back({"truncated stop", r, kMigBadArguments});
    }
    for (const Case& k : cases) {
        std::vector<uint8_t> reply;
        // Every case uses the same connection, so each answer also shows that the bad request
        // before it did not end the session.
        ASSERT_TRUE(c->exchangeRaw(k.request, reply)) << k.what;
        // The code takes bytes 32 to 35, so a shorter reply could not be read below.
        ASSERT_GE(reply.size(), 36u) << k.what;
        EXPECT_EQ(rdi32(reply.data(), kId), rdi32(k.request.data(), kId) + 100) << k.what;
        EXPECT_EQ(rdi32(reply.data(), 32), k.code) << k.what;
    }
    std::vector<uint8_t> reply;
    // An id outside the served ones still gets a reply, numbered by the same rule: 18 is answered
    // as 118.
    ASSERT_TRUE(c->exchangeRaw(simple(18, 24), reply));
    EXPECT_EQ(rdi32(reply.data(), kId), kMessageBase + 118);
    EXPECT_EQ(rdi32(reply.data(), 32), kMigBadId);

    // Still serving, this client and a new one.
    std::vector<vcam::DeviceState> states;
    EXPECT_EQ(c->getDeviceStates(states), 0);
    auto other = client();
    EXPECT_EQ(other->getDeviceStates(states), 0);
    EXPECT_EQ(states.size(), 1u);
}

TEST_F(VcamService, StopsWhileClientsKeepSending)
{
    std::atomic<bool> done{false};
    std::atomic<int> answered{0};
    lumi::test::Notifier answers;
    std::vector<std::thread> senders;
    for (int i = 0; i < 3; ++i) {
        senders.emplace_back([&] {
            while (!done.load()) {
                // A new client each round spreads the senders over opening, connecting, asking and
                // disconnecting, so the stop can meet any of these.
                vcam::VcamClient c;
                if (c.open(manager->socketPath().toStdString())) {
                    std::vector<vcam::DeviceState> states;
                    // The result is not checked, since the service may go at any moment; only
                    // answered requests are counted.
                    c.connect();
                    if (c.getDeviceStates(states) == 0) {
                        // Counted before the notify, so the woken waiter sees the new number.
                        ++answered;
                        answers.notify();
                    }
                    c.disconnect();
                }
            }
        });
    }
    // The stop comes while the clients are busy: once they have had answers.
    answers.waitFor([&] { return answered.load() >= 10; }, lumi::test::scaledMs(30000));
    EXPECT_GE(answered.load(), 10);
    manager->stopService(); // must not wait on a message that waits on it (a hang ends in the time-out)
    // Set only after the stop has returned, so the clients keep trying throughout it. The threads
    // use locals of this test by reference and must be joined before it ends.
    done = true;
    for (auto& s : senders) {
        s.join();
    }
    EXPECT_FALSE(manager->isServiceRunning());
    // The record kept over the stop is served again after a restart.
    ASSERT_TRUE(manager->startService());
    auto c = client();
    std::vector<vcam::DeviceState> states;
    ASSERT_EQ(c->getDeviceStates(states), 0);
    ASSERT_EQ(states.size(), 1u);
    EXPECT_EQ(states[0].uniqueId, deviceId.toStdString());
    // Looked up again after the restart; the guid has to match the one served to clients.
    device = dynamic_cast<MacDevice*>(manager->getDeviceDetails(deviceId));
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(states[0].guid, device->getGuid());
}

TEST_F(VcamService, KilledClientIsDroppedAndTheNextIsServed)
{
    const QString tool = qEnvironmentVariable("LUMI_BUNDLE_DIR") + QStringLiteral("/bin/lumiscope-vcam-client");
    // Without LUMI_BUNDLE_DIR the path starts at /bin, and the test most likely ends here with
    // that path in the message.
    ASSERT_TRUE(QFile::exists(tool)) << tool.toStdString();
    QProcess process;
    process.start(tool, {QStringLiteral("--socket"), manager->socketPath(), QStringLiteral("--seconds"), QStringLiteral("30")});
    ASSERT_TRUE(process.waitForStarted());
    // Waiting for the start makes sure that the client is streaming when it is killed.
    ASSERT_TRUE(log->waitFor("start " + deviceId, 5000));
    ::kill(static_cast<pid_t>(process.processId()), SIGKILL);
    // SIGKILL cannot be handled, so the client sends no stop; the signal shows that the service
    // noticed the loss by itself.
    EXPECT_TRUE(log->waitFor("stop " + deviceId, 30000));
    process.waitForFinished();

    auto next = client();
    EXPECT_EQ(next->startStream(device->getGuid()), 0);
    // A start is signalled only for the first stream, so this line also proves that the killed
    // client is no longer counted.
    EXPECT_TRUE(log->waitFor("start " + deviceId, 1000));
}
