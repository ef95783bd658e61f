// Audio devices of the audio service, the default-output monitor and the system queries; the
// I/O units against a private PulseAudio server.
#include <QElapsedTimer>
#include <QFile>
#include <QMutex>
#include <QProcess>
#include <QSignalSpy>
#include <QThread>
#include <QWaitCondition>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <gtest/gtest.h>
#include <unistd.h>
#include <vector>

#include "DeviceTestSupport.h"
#include "GraphHelper.h"
#include "VexaGstLog.h"
#include "EngineTestSupport.h"
#include "PulseAudioServer.h"
#include "ToneMeasure.h"

namespace {

using lumi::test::crossingsPerSecond;
using lumi::test::firstSound;
using lumi::test::medianOfWindows;
using lumi::test::rmsOf;

// Exercises audio devices, the default-output monitor, sound-monitor selection and two system
// queries, then streams real tones through I/O units. The fixture puts an in-memory backend with
// one microphone into the process-wide AudioSystemBackend slot, so a device built from a side and
// a number inside a test is looked up there. Tests then change the backend directly and watch what
// the device or monitor reports. The streaming test empties that slot instead, starts a private
// server, and gets its results through state structs that the render and capture callbacks fill
// while the units run.
class AudioDeviceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        lumi::test::ensureEngine();
        backend = std::make_shared<lumi::test::FakeAudioBackend>();
        lumi::test::FakeAudioBackend::Device mic;
        mic.info.name = QStringLiteral("alsa_input.usb-mic");
        mic.info.description = QStringLiteral("USB Microphone");
        mic.info.model = QStringLiteral("Mic Model");
        mic.info.format = makePcmDescription(48000, 2, 16, false);
        // The map keeps a copy, so the microphone has to be complete before this insert. Number 3
        // is entered on the input side alone; output 3 stays unknown, which the first test relies
        // on.
        backend->inputs.insert(3, mic);
        AudioSystemBackend::setInstance(backend);
        // Committed formats live outside the AudioDevice objects, so without this reset a rate
        // committed by one test would still be reported in the next.
        AudioDevice::resetCommittedFormats();
    }
    void TearDown() override { AudioSystemBackend::setInstance(nullptr); }

    // Shared with the process-wide slot, so a change made here, such as a new default output or a
    // service that stops answering, is seen at once by the code under test.
    std::shared_ptr<lumi::test::FakeAudioBackend> backend;
};

// Static because the listener is a plain function that cannot capture a test's variables; a test
// sets it to zero before it counts.
int s_listenerCalls = 0;
int countCall(unsigned int, unsigned int, const unsigned int*, void*)
{
    ++s_listenerCalls;
    return 0;
}

TEST_F(AudioDeviceTest, NamesUidsAndLiveness)
{
    AudioDevice mic(AudioDevice::INPUT, 3);
    EXPECT_EQ(mic.getDeviceName(), QStringLiteral("USB Microphone"));
    EXPECT_EQ(mic.getDeviceUID(), QStringLiteral("alsa_input.usb-mic"));
    EXPECT_EQ(mic.getModelUID(), QStringLiteral("Mic Model"));
    // The stream id is merely compared with zero: a known device has some id, while the unknown
    // output below must give 0.
    EXPECT_NE(mic.getStreamId(), 0u);
    // Starting at -1 proves that the 1 checked below was written by the call.
    int alive = -1;
    EXPECT_EQ(mic.isAlive(alive), 0);
    EXPECT_EQ(alive, 1);
    // The lookup goes by the service's name, not by the description that getDeviceName returns.
    // The microphone is found under its number 3, and the same name on the empty output side gives
    // -1.
    EXPECT_EQ(AudioDevice::indexOfName(AudioDevice::INPUT, QStringLiteral("alsa_input.usb-mic")), 3);
    EXPECT_EQ(AudioDevice::indexOfName(AudioDevice::OUTPUT, QStringLiteral("alsa_input.usb-mic")), -1);

    // The output side of the same number is another device.
    AudioDevice output(AudioDevice::OUTPUT, 3);
    EXPECT_TRUE(output.getDeviceName().isEmpty());
    EXPECT_EQ(output.getStreamId(), 0u);
    AudioStreamBasicDescription format;
    EXPECT_EQ(output.getStreamFormat(&format), -1);

    // Starts as the opposite of the expected answer, so a call that returned 0 without writing the
    // flag would be noticed.
    bool muted = true;
    EXPECT_EQ(mic.getMute(muted), 0);
    EXPECT_FALSE(muted);
    EXPECT_EQ(mic.setMute(true), 0);
    EXPECT_EQ(mic.getMute(muted), 0);
    EXPECT_TRUE(muted);
}

TEST_F(AudioDeviceTest, ADeviceNeverOpenedAndCopiesHaveNoUnit)
{
    AudioDevice mic(AudioDevice::INPUT, 3);
    AudioStreamBasicDescription format;
    // Before openDevice there is no unit: setters, start and stop return 0 without effect, so the
    // 256 is not kept and the size reads 0. Closing is the call that reports the missing unit,
    // with -1.
    EXPECT_EQ(mic.setFrameSize(256), 0);
    EXPECT_EQ(mic.getFrameSize(), 0u);
    EXPECT_EQ(mic.getFormat(&format, 1), 0);
    EXPECT_EQ(mic.setFormat(&format, 1), 0);
    EXPECT_EQ(mic.start(), 0);
    EXPECT_EQ(mic.stop(), 0);
    EXPECT_EQ(mic.closeDevice(), -1);

    ASSERT_EQ(mic.openDevice(), 0);
    EXPECT_NE(mic.getUnit(), nullptr);
    // A service that cannot stream refuses the start.
    EXPECT_EQ(mic.start(), -1);
    // With a unit open the same call takes effect, and 256 is read back. The refused start before
    // it does not spoil the unit.
    EXPECT_EQ(mic.setFrameSize(256), 0);
    EXPECT_EQ(mic.getFrameSize(), 256u);
    // A copy describes the same device but does not share the unit. Closing the copy therefore
    // fails with -1 and leaves the original's unit open for its owner to close.
    AudioDevice copy = mic;
    EXPECT_EQ(copy.getUnit(), nullptr);
    EXPECT_EQ(copy.closeDevice(), -1);
    EXPECT_NE(mic.getUnit(), nullptr);
    EXPECT_EQ(mic.closeDevice(), 0);

    AudioDevice missing(AudioDevice::INPUT, 99);
    EXPECT_EQ(missing.openDevice(), -1);
}

TEST_F(AudioDeviceTest, CommittingAnOfferedFormatIsWhatTheStreamFormatReportsFromThenOn)
{
    AudioDevice mic(AudioDevice::INPUT, 3);
    // The call hands over an array that the caller owns, which is why the test ends with delete[].
    AudioStreamRangedDescription* formats = nullptr;
    int count = 0;
    ASSERT_EQ(mic.getAvailableStreamFormat(&formats, count), 0);
    // The fake lists no formats of its own, so the base class's list is used. It must start with
    // the device's current rate, 48000, and hold at least one other to switch to.
    ASSERT_GT(count, 1);
    EXPECT_EQ(formats[0].mFormat.mSampleRate, 48000);
    // The format is searched for by rate because no order is assumed after the first entry; -1
    // means it was not offered.
    int index44 = -1;
    for (int i = 0; i < count; ++i) {
        if (formats[i].mFormat.mSampleRate == 44100) {
            index44 = i;
        }
    }
    ASSERT_GE(index44, 0);

    s_listenerCalls = 0;
    ASSERT_EQ(mic.addStreamFormatListener(countCall, nullptr), 0);
    ASSERT_EQ(mic.setStreamFormat(&formats[index44].mFormat), 0);
    // The listener has already run when setStreamFormat returns, so the count can be checked
    // without waiting.
    EXPECT_EQ(s_listenerCalls, 1);
    AudioStreamBasicDescription current;
    // A newly built object for the same input is asked, which shows that the committed format
    // belongs to the device and not to the object that set it.
    ASSERT_EQ(AudioDevice(AudioDevice::INPUT, 3).getStreamFormat(&current), 0);
    EXPECT_EQ(current.mSampleRate, 44100);
    EXPECT_EQ(current.mChannelsPerFrame, 2u);

    // 12345 Hz is not among the offered rates, so the commit is refused.
    AudioStreamBasicDescription odd = makePcmDescription(12345, 2, 16, false);
    EXPECT_EQ(mic.setStreamFormat(&odd), -1);
    // The first removal finds the pair of function and client data; the second finds nothing left
    // and returns -1.
    EXPECT_EQ(mic.removeStreamFormatListener(countCall, nullptr), 0);
    EXPECT_EQ(mic.removeStreamFormatListener(countCall, nullptr), -1);
    delete[] formats;
}

TEST_F(AudioDeviceTest, DefaultOutputMonitorSignalsEachChange)
{
    Medora::System::MacSystemAudioOutputMonitor monitor;
    QSignalSpy spy(&monitor, &Medora::System::SystemAudioOutputMonitor::systemAudioChanged);
    ASSERT_TRUE(monitor.start());
    // The fake calls its listeners on this thread before it returns, so the spy can be read at
    // once without running an event loop.
    backend->switchDefaultOutput(QStringLiteral("headphones"));
    EXPECT_EQ(spy.count(), 1);
    monitor.stop();
    // Stopping must have removed the listener: this second switch reaches nobody and the count
    // stays at 1.
    backend->switchDefaultOutput(QStringLiteral("speakers"));
    EXPECT_EQ(spy.count(), 1);
    EXPECT_FALSE(Medora::System::SystemAudioOutputMonitor().start());
}

// How many lines of the engine log hold the text (after everything queued was written).
int engineLogLines(const char* text)
{
    VexaGstLog::flush();
    QFile log(lumi::test::engineLogPath());
    // A log that cannot be opened counts as 0. The whole file is searched, including what earlier
    // tests wrote, so callers take a count beforehand and compare the difference.
    return log.open(QIODevice::ReadOnly) ? static_cast<int>(log.readAll().count(text)) : 0;
}

// Polls the condition every 10 ms until it holds or the time is up.
bool waitUntil(const std::function<bool()>& done, int timeoutMs)
{
    // Nobody signals this local condition variable; it serves as a timed pause, and an early
    // wake-up merely brings the next check forward.
    std::mutex lock;
    std::condition_variable tick;
    std::unique_lock<std::mutex> held(lock);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // The condition is tested before the deadline, so one that already holds succeeds even with a
    // time-out of zero, and one that came true during the last pause still counts.
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        tick.wait_for(held, std::chrono::milliseconds(10));
    }
    return true;
}

// Without the service the watcher tries again (its first pause is a second, the next two) and
// says so once; when the service answers it watches and reports the change once.
TEST_F(AudioDeviceTest, TheDefaultOutputWatcherWaitsForTheServiceAndReportsItOnce)
{
    const char* waiting = "the default output is not watched until the audio service answers";
    const int waitingBefore = engineLogLines(waiting);
    // From here the fake refuses listeners with key 0 but still counts the requests, which makes
    // the watcher's tries visible.
    backend->answering = false;
    Medora::System::MacSystemAudioOutputMonitor monitor;
    // The tries run on the engine's main-loop thread: the reports are counted where they come.
    std::atomic<int> changes{0};
    QObject::connect(&monitor, &Medora::System::SystemAudioOutputMonitor::systemAudioChanged, [&] { ++changes; });
    EXPECT_FALSE(monitor.start());
    EXPECT_EQ(backend->defaultListenerRequests.load(), 1);
    // The second try should come after about a second; the long limit leaves room for a loaded
    // machine.
    ASSERT_TRUE(waitUntil([&] { return backend->defaultListenerRequests.load() >= 2; }, 30000))
        << "no second try";
    EXPECT_FALSE(monitor.start()) << "still waiting";
    EXPECT_EQ(changes.load(), 0);
    // Two or more tries and a repeated start have happened by now, yet the waiting message was
    // written once.
    EXPECT_EQ(engineLogLines(waiting) - waitingBefore, 1);

    backend->answering = true;
    ASSERT_TRUE(waitUntil([&] { return changes.load() > 0; }, 60000)) << "the service was never watched";
    EXPECT_EQ(changes.load(), 1);
    // However many tries were refused, one listener is registered; a second one would report each
    // later change twice.
    EXPECT_EQ(backend->defaultListeners.size(), 1);
    const int requests = backend->defaultListenerRequests.load();
    // The listener runs on this thread, so the total goes from 1 to 2 before the next line.
    backend->switchDefaultOutput(QStringLiteral("headphones"));
    EXPECT_EQ(changes.load(), 2);
    // Watching, it asks no more.
    EXPECT_TRUE(monitor.start());
    EXPECT_EQ(backend->defaultListenerRequests.load(), requests);
    EXPECT_EQ(engineLogLines(waiting) - waitingBefore, 1);
}

// A sound monitor plays on the platform's output while the service answers and is a silent
// stand-in while it does not; each change is logged once.
TEST_F(AudioDeviceTest, SoundMonitorsAreSilentStandInsWhileTheServiceIsAway)
{
    const char* away = "no audio service: sound monitors are silent until it answers";
    const char* back = "the audio service answers: sound monitors play";
    // This first question settles the remembered state as answering before the log counts are
    // taken, so that exactly one change in each direction follows.
    EXPECT_EQ(GraphHelper::monitorSinkFactory(), QStringLiteral("pulsesink"));
    const int awayBefore = engineLogLines(away);
    const int backBefore = engineLogLines(back);
    backend->answering = false;
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(GraphHelper::monitorSinkFactory(), QStringLiteral("fakesink"));
    }
    backend->answering = true;
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(GraphHelper::monitorSinkFactory(), QStringLiteral("pulsesink"));
    }
    EXPECT_EQ(engineLogLines(away) - awayBefore, 1);
    EXPECT_EQ(engineLogLines(back) - backBefore, 1);

    // The stand-in takes the monitor's volume calls without complaint; the output takes them.
    for (const char* factory : {"fakesink", "pulsesink"}) {
        GstElement* sink = gst_element_factory_make(factory, nullptr);
        ASSERT_NE(sink, nullptr) << factory;
        GraphHelper::setMonitorVolume(sink, 0.0);
        // fakesink has no volume property, so the value is read back from pulsesink alone. It
        // starts at 1.0 here to prove that the 0.0 came from the element.
        if (g_str_equal(factory, "pulsesink")) {
            gdouble volume = 1.0;
            g_object_get(sink, "volume", &volume, nullptr);
            EXPECT_EQ(volume, 0.0);
        }
        gst_object_unref(sink);
    }
}

TEST(SystemQueriesTest, ArchitectureFromKernelTexts)
{
    using Medora::AppleUtility::CpuArchitectureDetector;
    // The result is 2 for ARM64, 1 for x86_64 and 0 when the kernel text names neither. In the
    // last two text cases the kernel text says nothing, so the machine name in the second argument
    // decides.
    EXPECT_EQ(CpuArchitectureDetector::architectureOf(QStringLiteral("Darwin Kernel; RELEASE_ARM64_T8101"), QString()), 2);
    EXPECT_EQ(CpuArchitectureDetector::architectureOf(QStringLiteral("Darwin Kernel; release_x86_64"), QString()), 1);
    EXPECT_EQ(CpuArchitectureDetector::architectureOf(QStringLiteral("#1 SMP Debian"), QString()), 0);
    EXPECT_EQ(CpuArchitectureDetector::architectureOf(QStringLiteral("#1 SMP Debian"), QStringLiteral("x86_64")), 1);
    EXPECT_EQ(CpuArchitectureDetector::architectureOf(QStringLiteral("#1 SMP Debian"), QStringLiteral("aarch64")), 2);
    // The test cannot know the machine it runs on, so it just requires that asking twice gives the
    // same answer.
    const int machine = CpuArchitectureDetector::getCpuArchitecture();
    EXPECT_EQ(CpuArchitectureDetector::getCpuArchitecture(), machine);
}

TEST(SystemQueriesTest, ProcessNames)
{
    QString name = QStringLiteral("unchanged");
    ASSERT_TRUE(RunningApplicationHelper::getProcessName(static_cast<int>(getpid()), name));
    EXPECT_FALSE(name.isEmpty());
    EXPECT_NE(name, QStringLiteral("unchanged"));
    QString other = QStringLiteral("unchanged");
    // This number is above the highest process id Linux hands out, so no such process can exist.
    // The name must then stay as the caller had it.
    EXPECT_FALSE(RunningApplicationHelper::getProcessName(0x3FFFFFFF, other));
    EXPECT_EQ(other, QStringLiteral("unchanged"));
}

// --- I/O units on PulseAudio -------------------------------------------------------------

// A sine of the given frequency and amplitude written into float or 16-bit interleaved mono
// blocks, counting what it rendered.
struct ToneState {
    double frequency = 1000;
    double amplitude = 0.5;
    bool isFloat = true;
    // Carried from block to block so that the sine continues without a jump at block borders; a
    // jump would disturb the crossing count.
    double phase = 0;
    std::atomic<long> frames{0};
};

int renderTone(void* clientData, unsigned int*, const void*, unsigned int bus, unsigned int frames, void* buffers)
{
    auto* tone = static_cast<ToneState*>(clientData);
    auto* list = static_cast<AudioBufferList*>(buffers);
    // The output side of a unit is bus 0. Anything but a single mono buffer is refused, since the
    // loop below writes one sample per frame.
    if (bus != 0 || list->mNumberBuffers != 1 || list->mBuffers[0].mNumberChannels != 1) {
        return -1;
    }
    for (unsigned int i = 0; i < frames; ++i) {
        const double v = tone->amplitude * std::sin(tone->phase);
        // The step assumes 48000 frames per second, so units using this callback must be set to
        // that rate. At 1000 Hz it is about 0.131 radians, or 48 frames per period.
        tone->phase += 2 * M_PI * tone->frequency / 48000.0;
        if (tone->isFloat) {
            static_cast<float*>(list->mBuffers[0].mData)[i] = static_cast<float>(v);
        } else {
            static_cast<int16_t*>(list->mBuffers[0].mData)[i] = static_cast<int16_t>(v * 32767);
        }
    }
    tone->frames += frames;
    return 0;
}

// What an input unit captured (16-bit mono).
struct Capture {
    QMutex lock;
    QWaitCondition grown; // woken at every captured block
    // Guarded by the lock: an insert may move the storage, so pointers into it are valid only
    // while the lock is held.
    std::vector<int16_t> samples;
    std::atomic<int> wrongBus{0};
};

int takeCapture(void* clientData, unsigned int*, const void*, unsigned int bus, unsigned int frames, void* buffers)
{
    auto* capture = static_cast<Capture*>(clientData);
    const auto* list = static_cast<const AudioBufferList*>(buffers);
    // Captured sound arrives on bus 1, and 16-bit mono takes two bytes per frame: a block of 256
    // frames must be 512 bytes. Other blocks are counted and dropped, and the test expects none.
    if (bus != 1 || list->mBuffers[0].mDataByteSize != frames * 2) {
        ++capture->wrongBus;
        return -1;
    }
    const auto* data = static_cast<const int16_t*>(list->mBuffers[0].mData);
    QMutexLocker locker(&capture->lock);
    capture->samples.insert(capture->samples.end(), data, data + frames);
    capture->grown.wakeAll();
    return 0;
}

// `count` samples of the sink's monitor from the moment it carries sound, read by PulseAudio's
// own recorder (16-bit mono 48 kHz); empty when they did not come within the time-out. On a
// loaded machine the stream can start late: the silence before it is left out.
std::vector<int16_t> recordMonitor(const QString& monitor, size_t count)
{
    QProcess parec;
    parec.start(QStringLiteral("parec"), {QStringLiteral("--raw"), QStringLiteral("--format=s16le"),
                                          QStringLiteral("--rate=48000"), QStringLiteral("--channels=1"),
                                          QStringLiteral("-d"), monitor});
    QByteArray bytes;
    long sound = -1;
    // Fetched anew at each use because appending to the byte array can move its data.
    auto samples = [&] { return reinterpret_cast<const int16_t*>(bytes.constData()); };
    // Counts in samples of two bytes. If sound starts at sample 1000 and 48000 are wanted, 49000
    // samples or 98000 bytes must have arrived.
    auto enough = [&] { return sound >= 0 && bytes.size() / 2 - sound >= long(count); };
    QElapsedTimer timer;
    timer.start();
    // Also ends when the recorder is not running, so a missing program gives an empty result
    // instead of a 30-second wait.
    while (!enough() && timer.elapsed() < 30000 && parec.state() != QProcess::NotRunning) {
        parec.waitForReadyRead(500);
        bytes += parec.readAllStandardOutput();
        if (sound < 0) {
            sound = firstSound(samples(), bytes.size() / 2, 0);
        }
    }
    // The recorder never ends by itself, so it is killed and then waited for before the QProcess
    // goes out of scope.
    parec.kill();
    parec.waitForFinished(5000);
    if (!enough()) {
        return {};
    }
    return std::vector<int16_t>(samples() + sound, samples() + sound + count);
}

TEST(AudioUnitTest, AnOutputUnitPlaysItsToneAndAnInputUnitHandsOverWhatItCaptures)
{
    lumi::test::ensureEngine();
    lumi::test::PulseAudioServer server;
    ASSERT_TRUE(server.start({QStringLiteral("lumi_out:1"), QStringLiteral("lumi_loop:1")}));
    AudioSystemBackend::setInstance(nullptr); // the real service

    // Output: a 1000 Hz tone at half scale in 32-bit float reaches the sink's monitor.
    const int outIndex = AudioDevice::indexOfName(AudioDevice::OUTPUT, QStringLiteral("lumi_out"));
    ASSERT_GE(outIndex, 0);
    AudioDevice speaker(AudioDevice::OUTPUT, static_cast<unsigned int>(outIndex));
    ASSERT_EQ(speaker.openDevice(), 0);
    AudioStreamBasicDescription floatMono = makePcmDescription(48000, 1, 32, true);
    ASSERT_EQ(speaker.setFormat(&floatMono, 0), 0);
    // At 48000 Hz, 480 frames are 10 ms; the check after the stop expects the rendered total to be
    // a multiple of this size.
    ASSERT_EQ(speaker.setFrameSize(480), 0);
    ToneState tone;
    ASSERT_EQ(speaker.setRenderCallback(renderTone, &tone), 0);
    ASSERT_EQ(speaker.start(), 0);
    const std::vector<int16_t> recorded = recordMonitor(QStringLiteral("lumi_out.monitor"), 48000);
    ASSERT_EQ(recorded.size(), 48000u) << "nothing came out of the sink";
    // The second half: the tone once it is flowing (a loaded machine may start it late).
    const std::vector<int16_t> heard(recorded.begin() + 24000, recorded.end());
    // A sine's RMS is its peak divided by the square root of two: 0.5 / 1.414 * 32767 is about
    // 11585. The median over windows keeps a short dropout from deciding the result.
    EXPECT_NEAR(medianOfWindows(heard, rmsOf), 0.5 / std::sqrt(2.0) * 32767, 2000);
    // A sine crosses zero twice per period, so 1000 Hz gives 2000 crossings a second.
    EXPECT_NEAR(medianOfWindows(heard, crossingsPerSecond), 2000, 60);
    EXPECT_EQ(speaker.stop(), 0);
    const long rendered = tone.frames.load();
    EXPECT_GT(rendered, 24000);
    EXPECT_EQ(rendered % 480, 0) << "blocks of another size than the frame size";

    // Input: a 16-bit unit on a monitor gets what a second output unit plays into that sink.
    const int loopIndex = AudioDevice::indexOfName(AudioDevice::OUTPUT, QStringLiteral("lumi_loop"));
    const int micIndex = AudioDevice::indexOfName(AudioDevice::INPUT, QStringLiteral("lumi_loop.monitor"));
    ASSERT_GE(loopIndex, 0);
    ASSERT_GE(micIndex, 0);
    AudioDevice player(AudioDevice::OUTPUT, static_cast<unsigned int>(loopIndex));
    ASSERT_EQ(player.openDevice(), 0);
    AudioStreamBasicDescription shortMono = makePcmDescription(48000, 1, 16, false);
    ASSERT_EQ(player.setFormat(&shortMono, 0), 0);
    ToneState low;
    low.frequency = 500;
    low.isFloat = false;
    ASSERT_EQ(player.setRenderCallback(renderTone, &low), 0);
    AudioDevice mic(AudioDevice::INPUT, static_cast<unsigned int>(micIndex));
    ASSERT_EQ(mic.openDevice(), 0);
    ASSERT_EQ(mic.setFormat(&shortMono, 1), 0);
    ASSERT_EQ(mic.setFrameSize(256), 0);
    Capture capture;
    ASSERT_EQ(mic.setRenderCallback(takeCapture, &capture), 0);
    // The input starts before the player, so the beginning of the tone is not missed.
    ASSERT_EQ(mic.start(), 0);
    ASSERT_EQ(player.start(), 0);
    QElapsedTimer timer;
    timer.start();
    auto captured = [&] {
        QMutexLocker locker(&capture.lock);
        return capture.samples.size();
    };
    // A second from the tone's first sound (it can start late on a loaded machine); the tail is
    // its second half, the tone once it is flowing.
    long sound = -1;
    {
        QMutexLocker locker(&capture.lock);
        while (timer.elapsed() < 30000) {
            const long size = long(capture.samples.size());
            if (sound < 0) {
                sound = firstSound(capture.samples.data(), size, 0);
            }
            if (sound >= 0 && size >= sound + 48000) {
                break;
            }
            // Waiting releases the lock so that the callback can append; the one-second limit lets
            // the loop check its overall time even if no block arrives.
            capture.grown.wait(&capture.lock, 1000);
        }
    }
    // Both units are closed while running. Once the input is closed no more blocks come, so the
    // total taken next is final.
    EXPECT_EQ(player.closeDevice(), 0);
    EXPECT_EQ(mic.closeDevice(), 0);
    const size_t total = captured();
    ASSERT_GE(sound, 0) << "no sound came in";
    ASSERT_GE(total, size_t(sound) + 48000) << "the input unit handed over too little";
    EXPECT_EQ(total % 256, 0u);
    EXPECT_EQ(capture.wrongBus.load(), 0);
    std::vector<int16_t> tail;
    {
        QMutexLocker locker(&capture.lock);
        tail.assign(capture.samples.begin() + sound + 24000, capture.samples.begin() + sound + 48000);
    }
    EXPECT_NEAR(medianOfWindows(tail, rmsOf), 0.5 / std::sqrt(2.0) * 32767, 2000);
    EXPECT_NEAR(medianOfWindows(tail, crossingsPerSecond), 1000, 40);
    AudioSystemBackend::setInstance(nullptr);
}

} // namespace
