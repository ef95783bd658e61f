// The audio layer, the device list, the observer and the virtual microphone on a private
// PulseAudio server, with the driver stand-in lumiscope-vmic answering on 127.0.0.1:55591.
// The program runs itself again inside a private network namespace (tests/support/
// run-netns.sh), so the driver's port is its own; pactl checks what the daemon did.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QProcess>
#include <QString>
#include <QThread>
#include <arpa/inet.h>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

#include "AudioDevice.h"
#include "AudioDeviceList.h"
#include "DeviceLookup.h"
#include "DeviceObserver.h"
#include "LoopbackPorts.h"
#include "PrivateNetwork.h"
#include "PulseAudioEnvironment.h"
#include "VirtualDriverControl.h"
#include "SignalKit.h"
#include "VoxbridgeTestSupport.h"
#include "voxbridge/VoiceEngine.h"

using namespace coreaudio;
using voxbridge::AudioDevice;
using voxbridge::AudioDeviceList;
using voxbridge::DeviceObserver;
using voxbridge::VirtualDriverControl;
using lumi::test::deviceWithUid;

namespace {

lumi::test::PulseAudioServer* g_server = nullptr;

// What the driver stand-in gives the virtual microphone of a microphone: its device uid and
// the output list's id of it.
const std::string kMicId = "0064:3d71:01420000";
const std::string kMicName = "Tessaline QM64";
const std::string kVirtualUid = kMicId + ":" + kMicName + ":LUMISCOPE";
const std::string kVirtualDeviceUid = "LumiscopeVirtualMic:" + kVirtualUid;
const std::string kVirtualOutputId = kVirtualDeviceUid + ":" + LUMI_VMIC_BUNDLE_ID;

class VmicDaemon {
public:
    ~VmicDaemon() { stop(); }
    bool start()
    {
        m_process.setProcessChannelMode(QProcess::ForwardedChannels);
        m_process.start(QString::fromLocal8Bit(qgetenv("LUMI_BUNDLE_DIR")) + QStringLiteral("/bin/lumiscope-vmic"),
                        QStringList());
        if (!m_process.waitForStarted(5000)) {
            return false;
        }
        // Ready once it answers.
        VirtualDriverControl probe;
        return lumi::test::waitUntil([&] { return probe.clear(); }, 10000);
    }
    // SIGTERM, as a system stopping the service would send it.
    bool stop()
    {
        if (m_process.state() == QProcess::NotRunning) {
            return true;
        }
        m_process.terminate();
        return m_process.waitForFinished(10000) && m_process.exitStatus() == QProcess::NormalExit
               && m_process.exitCode() == 0;
    }

private:
    QProcess m_process;
};

QByteArray pactl(const QStringList& args)
{
    QByteArray out;
    EXPECT_TRUE(g_server->pactl(args, &out)) << args.join(QLatin1Char(' ')).toStdString();
    return out;
}

// The names of the server's sources (monitors aside) whose name holds `part`.
QStringList sourcesWith(const QString& part)
{
    QStringList names;
    for (const QByteArray& line : pactl({QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("sources")}).split('\n')) {
        const QList<QByteArray> fields = line.split('\t');
        if (fields.size() > 1 && QString::fromUtf8(fields[1]).contains(part)
            && !fields[1].endsWith(".monitor")) {
            names << QString::fromUtf8(fields[1]);
        }
    }
    return names;
}

// A mono null sink with the properties a USB card gives its nodes (the maker's microphone on
// the first USB bus): its module's index, empty when it was not loaded.
QByteArray loadUsbMicrophone(const QString& sinkName, const QStringList& extra = {})
{
    return pactl(QStringList{QStringLiteral("load-module"), QStringLiteral("module-null-sink"),
                             QStringLiteral("sink_name=") + sinkName, QStringLiteral("rate=48000"),
                             QStringLiteral("channels=1")}
                 + extra
                 + QStringList{QStringLiteral("sink_properties=\"device.description='Tessaline QM64' device.bus=usb "
                                              "device.vendor.id=3d71 device.product.id=0064 "
                                              "device.vendor.name=Tessaline device.product.name='Tessaline QM64' "
                                              "sysfs.path=/devices/pci0000:00/0000:00:14.0/usb1/1-4/1-4.2/"
                                              "1-4.2:1.0/sound/card3\"")})
        .trimmed();
}

int moduleCount()
{
    return pactl({QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("modules")}).count('\n');
}

// Index in the list of the entry with that id, -1 when none.
int indexOf(const AudioDeviceList& list, const std::string& id)
{
    for (size_t i = 0; i < list.getDeviceCount(); ++i) {
        if (list.getDeviceId(i) == id) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

UInt32 transportOf(AudioObjectID id)
{
    const AudioObjectPropertyAddress address{kAudioDevicePropertyTransportType, kAudioObjectPropertyScopeGlobal, 0};
    UInt32 transport = 0;
    UInt32 size = sizeof transport;
    EXPECT_EQ(AudioObjectGetPropertyData(id, &address, 0, nullptr, &size, &transport), noErr);
    return transport;
}

class VirtualMicrophone : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_daemon.start()); }
    void TearDown() override { EXPECT_TRUE(m_daemon.stop()); }
    VmicDaemon m_daemon;
};

} // namespace

TEST_F(VirtualMicrophone, CreateShowsItAndRemoveOrExitTakesItAway)
{
    const int modulesBefore = moduleCount();
    VirtualDriverControl control;
    ASSERT_TRUE(control.create(kMicName + " Sonara", 85, kVirtualUid));
    const QStringList sources = sourcesWith(QStringLiteral("lumiscope_vmic_"));
    ASSERT_EQ(sources.size(), 1);
    EXPECT_TRUE(sources[0].endsWith(QStringLiteral("_mic")));
    EXPECT_EQ(moduleCount(), modulesBefore + 2);

    AudioDeviceList outputs(AudioDevice::DEVICE_TYPE_OUTPUT);
    const int at = indexOf(outputs, kVirtualOutputId);
    ASSERT_GE(at, 0);
    EXPECT_EQ(outputs.getDeviceName(at), kMicName + " Sonara");
    const AudioDevice virtualDevice = outputs.getDevice(kVirtualOutputId);
    EXPECT_EQ(virtualDevice.getDeviceUID(), kVirtualDeviceUid);
    EXPECT_EQ(virtualDevice.getModelUID(), LUMI_VMIC_BUNDLE_ID);
    EXPECT_EQ(transportOf(virtualDevice.getId()), kAudioDeviceTransportTypeVirtual);
    // Fields 2 to 4 of its uid are the microphone's id again.
    EXPECT_EQ(kVirtualDeviceUid.substr(kVirtualDeviceUid.find(':') + 1, kMicId.size()), kMicId);
    // Not a microphone of the input list.
    AudioDeviceList inputs(AudioDevice::DEVICE_TYPE_INPUT);
    for (size_t i = 0; i < inputs.getDeviceCount(); ++i) {
        EXPECT_EQ(inputs.getDeviceName(i).find("Sonara"), std::string::npos);
    }

    // Asking again for the same microphone changes nothing.
    ASSERT_TRUE(control.create(kMicName + " Sonara", 85, kVirtualUid));
    EXPECT_EQ(sourcesWith(QStringLiteral("lumiscope_vmic_")).size(), 1);

    ASSERT_TRUE(control.remove(85));
    EXPECT_TRUE(sourcesWith(QStringLiteral("lumiscope_vmic_")).isEmpty());
    EXPECT_EQ(indexOf(AudioDeviceList(AudioDevice::DEVICE_TYPE_OUTPUT), kVirtualOutputId), -1);
    EXPECT_EQ(moduleCount(), modulesBefore);

    // What the daemon loaded goes when it exits.
    ASSERT_TRUE(control.create("Second Sonara", 86, "0065:3d71:01430000:Second:LUMISCOPE"));
    ASSERT_TRUE(control.create("Third Sonara", 87, "0066:3d71:01440000:Third:LUMISCOPE"));
    EXPECT_EQ(sourcesWith(QStringLiteral("lumiscope_vmic_")).size(), 2);
    ASSERT_TRUE(m_daemon.stop());
    EXPECT_TRUE(sourcesWith(QStringLiteral("lumiscope_vmic_")).isEmpty());
    EXPECT_EQ(moduleCount(), modulesBefore);
}

namespace {

struct Tone {
    double phase = 0;
    std::atomic<int> blocks{0};
};

// Left 1 kHz at amplitude 0.5, right the same at 0.25.
OSStatus renderTone(void* refCon, AudioUnitRenderActionFlags*, const AudioTimeStamp*, UInt32, UInt32 frames,
                    AudioBufferList* data)
{
    auto* tone = static_cast<Tone*>(refCon);
    auto* left = static_cast<float*>(data->mBuffers[0].mData);
    auto* right = static_cast<float*>(data->mBuffers[1].mData);
    for (UInt32 i = 0; i < frames; ++i) {
        const double value = std::sin(tone->phase);
        left[i] = static_cast<float>(0.5 * value);
        right[i] = static_cast<float>(0.25 * value);
        tone->phase += 2 * M_PI * 1000.0 / 48000.0;
    }
    ++tone->blocks;
    return noErr;
}

// Amplitude of the best-fitting sine of `frequency` in one channel, and what is left after it.
void fitSine(const std::vector<float>& samples, size_t channel, size_t channels, double frequency, double& amplitude,
             double& residualRms)
{
    const size_t frames = samples.size() / channels;
    double s = 0, c = 0;
    for (size_t i = 0; i < frames; ++i) {
        const double w = 2 * M_PI * frequency * i / 48000.0;
        s += samples[i * channels + channel] * std::sin(w);
        c += samples[i * channels + channel] * std::cos(w);
    }
    s *= 2.0 / frames;
    c *= 2.0 / frames;
    amplitude = std::hypot(s, c);
    double residual = 0;
    for (size_t i = 0; i < frames; ++i) {
        const double w = 2 * M_PI * frequency * i / 48000.0;
        const double left = samples[i * channels + channel] - (s * std::sin(w) + c * std::cos(w));
        residual += left * left;
    }
    residualRms = std::sqrt(residual / frames);
}


// The number of 20 ms windows of an interleaved stereo recording in which channel 0 is the
// 1 kHz tone at amplitude 0.5 and channel 1 at 0.25, sample for sample (the best-fitting
// sines of those levels leave less than 1e-3). A loaded machine may drop blocks of a live
// stream: the windows around a gap do not count, the others must be exact.
int cleanWindows(const std::vector<float>& interleaved)
{
    constexpr size_t kWindow = 960;
    int clean = 0;
    for (size_t start = 0; start + kWindow * 2 <= interleaved.size(); start += kWindow * 2) {
        const std::vector<float> window(interleaved.begin() + start, interleaved.begin() + start + kWindow * 2);
        bool good = true;
        for (const size_t channel : {size_t(0), size_t(1)}) {
            double amplitude = 0, residual = 0;
            fitSine(window, channel, 2, 1000.0, amplitude, residual);
            const double wanted = channel == 0 ? 0.5 : 0.25;
            good = good && std::abs(amplitude - wanted) < wanted * 0.01 && residual < 1e-3;
        }
        clean += good ? 1 : 0;
    }
    return clean;
}

} // namespace

TEST_F(VirtualMicrophone, ToneWrittenToTheSinkComesOutOfTheSourceUnchanged)
{
    VirtualDriverControl control;
    ASSERT_TRUE(control.create(kMicName + " Sonara", 85, kVirtualUid));
    const QStringList sources = sourcesWith(QStringLiteral("lumiscope_vmic_"));
    ASSERT_EQ(sources.size(), 1);

    AudioDevice output = AudioDeviceList(AudioDevice::DEVICE_TYPE_OUTPUT).getDevice(kVirtualOutputId);
    ASSERT_EQ(output.getType(), AudioDevice::DEVICE_TYPE_OUTPUT);
    ASSERT_TRUE(output.openDevice());
    AudioStreamBasicDescription client = makeLinearPcm(48000, 2, 32, true, true);
    ASSERT_TRUE(output.setFormat(&client, kAudioUnitScope_Input));
    ASSERT_TRUE(output.setFrameSize(480));
    Tone tone;
    ASSERT_TRUE(output.setRenderCallback(&renderTone, &tone));
    ASSERT_TRUE(output.start());

    QProcess parec;
    parec.start(QStringLiteral("parec"), {QStringLiteral("--device=") + sources[0], QStringLiteral("--raw"),
                                          QStringLiteral("--format=float32le"), QStringLiteral("--rate=48000"),
                                          QStringLiteral("--channels=2"), QStringLiteral("--latency-msec=20")});
    ASSERT_TRUE(parec.waitForStarted(5000));
    QByteArray recorded;
    // Half a second of clean tone (25 windows), with a generous wait on a loaded machine.
    int clean = 0;
    int lookedAt = 0; // seconds of recording looked at
    lumi::test::waitUntil(
        [&] {
            parec.waitForReadyRead(20);
            recorded += parec.readAllStandardOutput();
            const int seconds = recorded.size() / 8 / 48000;
            if (seconds > lookedAt) {
                lookedAt = seconds;
                const auto* f = reinterpret_cast<const float*>(recorded.constData());
                clean = cleanWindows(std::vector<float>(f, f + recorded.size() / 8 * 2));
            }
            return clean >= 25;
        },
        30000);
    parec.kill();
    parec.waitForFinished(5000);
    EXPECT_TRUE(output.stop());
    EXPECT_TRUE(output.closeDevice());
    EXPECT_GE(clean, 25) << "recorded " << recorded.size() << " bytes";
    EXPECT_GT(tone.blocks, 0);
    EXPECT_TRUE(control.remove(85));
}

// A USB microphone plugged in and out, simulated by a null sink with the properties a USB
// card gives its nodes: one report each, on the main thread. The virtual microphone's arrival
// is not reported, its removal is.
TEST_F(VirtualMicrophone, ObserverSeesAUsbMicrophoneOnceOnTheMainThread)
{
    lumi::test::ObserverReports reports;
    DeviceObserver observer;
    observer.addObserver(&lumi::test::ObserverReports::record, &reports);
    lumi::test::settle(300);

    const QByteArray index = loadUsbMicrophone(QStringLiteral("usbmic"));
    ASSERT_FALSE(index.isEmpty());
    ASSERT_TRUE(lumi::test::waitUntil([&] { return reports.count() >= 1; }));
    lumi::test::settle(500);
    ASSERT_EQ(reports.count(), 1u);
    EXPECT_EQ(reports.at(0).type, voxbridge::DEVICE_OBSERVER_CONNECTED);
    EXPECT_EQ(reports.at(0).uniqueId, "USBAudio:Tessaline:Tessaline QM64:01420000:0");
    EXPECT_EQ(reports.at(0).modelId, "Tessaline QM64:3d71:0064");
    EXPECT_TRUE(reports.at(0).onMainThread);

    // The list now holds it, by the id the main program reads.
    AudioDeviceList inputs(AudioDevice::DEVICE_TYPE_INPUT);
    const int at = indexOf(inputs, kMicId);
    ASSERT_GE(at, 0);
    EXPECT_EQ(inputs.getDeviceName(at), kMicName);
    EXPECT_EQ(transportOf(inputs.getDevice(kMicId).getId()), kAudioDeviceTransportTypeUSB);

    // Its virtual microphone: no arrival report; its removal is reported.
    VirtualDriverControl control;
    ASSERT_TRUE(control.create(kMicName + " Sonara", static_cast<int>(inputs.getDevice(kMicId).getId()), kVirtualUid));
    lumi::test::settle(700);
    EXPECT_EQ(reports.count(), 1u);
    ASSERT_TRUE(control.remove(static_cast<int>(inputs.getDevice(kMicId).getId())));
    ASSERT_TRUE(lumi::test::waitUntil([&] { return reports.count() >= 2; }));
    EXPECT_EQ(reports.at(1).type, voxbridge::DEVICE_OBSERVER_DISCONNECTED);
    EXPECT_EQ(reports.at(1).uniqueId, kVirtualDeviceUid);

    pactl({QStringLiteral("unload-module"), QString::fromLatin1(index)});
    ASSERT_TRUE(lumi::test::waitUntil([&] { return reports.count() >= 3; }));
    lumi::test::settle(500);
    ASSERT_EQ(reports.count(), 3u);
    EXPECT_EQ(reports.at(2).type, voxbridge::DEVICE_OBSERVER_DISCONNECTED);
    EXPECT_EQ(reports.at(2).uniqueId, "USBAudio:Tessaline:Tessaline QM64:01420000:0");
    for (const lumi::test::ObserverReports::Report& r : reports.all()) {
        EXPECT_TRUE(r.onMainThread);
    }
    EXPECT_EQ(indexOf(AudioDeviceList(AudioDevice::DEVICE_TYPE_INPUT), kMicId), -1);
}

namespace {

// One datagram to the daemon from a fresh socket; the answer (or -100 without one).
int32_t askDaemon(const std::vector<uint8_t>& datagram, size_t* answerLength = nullptr)
{
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    const sockaddr_in to = lumi::test::loopbackAddress(VirtualDriverControl::kDriverPort);
    sendto(fd, datagram.data(), datagram.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    pollfd waiting{fd, POLLIN, 0};
    int32_t answer = -100;
    if (poll(&waiting, 1, 5000) == 1) {
        uint8_t reply[16];
        const ssize_t n = recv(fd, reply, sizeof reply, MSG_TRUNC);
        if (answerLength) {
            *answerLength = static_cast<size_t>(n);
        }
        if (n >= 4) {
            std::memcpy(&answer, reply, 4);
        }
    }
    close(fd);
    return answer;
}

std::vector<uint8_t> request(uint32_t command, int32_t id, const std::string& name, const std::string& uid)
{
    std::vector<uint8_t> d(520, 0);
    std::memcpy(d.data(), &command, 4);
    std::memcpy(d.data() + 4, &id, 4);
    std::memcpy(d.data() + 8, name.data(), std::min<size_t>(name.size(), 256));
    std::memcpy(d.data() + 264, uid.data(), std::min<size_t>(uid.size(), 256));
    return d;
}

} // namespace

TEST_F(VirtualMicrophone, DaemonRefusesWhatItMustNotServe)
{
    const int modulesBefore = moduleCount();
    struct Case {
        const char* what;
        std::vector<uint8_t> datagram;
    };
    std::vector<uint8_t> unterminated = request(1, 5, "", "u:LUMISCOPE");
    std::fill(unterminated.begin() + 8, unterminated.begin() + 264, 'A');
    const std::vector<Case> cases = {
        {"3 bytes", {1, 0, 0}},
        {"519 bytes", [] { auto d = request(1, 5, "Mic", "u"); d.pop_back(); return d; }()},
        {"521 bytes", [] { auto d = request(1, 5, "Mic", "u"); d.push_back(0); return d; }()},
        {"unknown command", request(9, 5, "Mic", "u")},
        {"command 0", request(0, 5, "Mic", "u")},
        {"empty name", request(1, 5, "", "u")},
        {"empty uid", request(1, 5, "Mic", "")},
        {"quote in the name", request(1, 5, "Mic' sink_name=x", "u")},
        {"double quote in the uid", request(1, 5, "Mic", "u\" module=x")},
        {"backslash", request(1, 5, "Mic\\", "u")},
        {"control character", request(1, 5, "Mic\n", "u")},
        {"not UTF-8", request(1, 5, "Mic \xC3", "u")},
        {"name without its zero", unterminated},
    };
    for (const Case& c : cases) {
        size_t length = 0;
        EXPECT_EQ(askDaemon(c.datagram, &length), 1) << c.what;
        EXPECT_EQ(length, 4u) << c.what;
    }
    EXPECT_EQ(moduleCount(), modulesBefore);
    EXPECT_TRUE(sourcesWith(QStringLiteral("lumiscope_vmic_")).isEmpty());

    // A well-formed request from any local port is served and answered to that port; names
    // may hold what device names hold.
    EXPECT_EQ(askDaemon(request(1, 9, "Mikrofon für Büro (USB) #2", "0001:3d71:00000000:Mikrofon:LUMISCOPE")), 0);
    EXPECT_EQ(sourcesWith(QStringLiteral("lumiscope_vmic_")).size(), 1);
    // A name that the client cut at 255 bytes inside a character loses that piece only.
    std::string longName(254, 'n');
    longName += "\xC3\xBC"; // ü, whose second byte would be byte 256: cut after its first
    VirtualDriverControl control;
    ASSERT_TRUE(control.create(longName, 10, "0002:3d71:00000000:Long:LUMISCOPE"));
    const QByteArray described = pactl({QStringLiteral("list"), QStringLiteral("sinks")});
    EXPECT_TRUE(described.contains(("device.description = \"" + std::string(254, 'n') + "\"").c_str()));
    EXPECT_EQ(askDaemon(request(2, 12345, "", "")), 0); // removing what is not there is done
    EXPECT_EQ(askDaemon(request(3, 0, "", "")), 0);
    EXPECT_TRUE(sourcesWith(QStringLiteral("lumiscope_vmic_")).isEmpty());
    EXPECT_EQ(moduleCount(), modulesBefore);
}

namespace {

// The capture side of a test: every block of both channels, through AudioUnitRender.
struct Capture {
    AudioUnit unit = nullptr;
    std::mutex mutex;
    std::vector<float> left;
    std::vector<float> right;
    std::atomic<int> blocks{0};
    std::atomic<bool> sizesRight{true};
};

OSStatus captureBlock(void* refCon, AudioUnitRenderActionFlags* flags, const AudioTimeStamp* stamp, UInt32 bus,
                      UInt32 frames, AudioBufferList*)
{
    auto* capture = static_cast<Capture*>(refCon);
    std::vector<float> l, r;
    if (frames != 480 || !lumi::test::renderStereo(capture->unit, flags, stamp, bus, frames, l, r)) {
        capture->sizesRight = false;
        return noErr;
    }
    std::lock_guard<std::mutex> lock(capture->mutex);
    capture->left.insert(capture->left.end(), l.begin(), l.end());
    capture->right.insert(capture->right.end(), r.begin(), r.end());
    ++capture->blocks;
    return noErr;
}

} // namespace

// The way the engine captures a microphone: an input unit on a device (here the server's
// null sink, whose monitor is its input), blocks of the frame size asked for, fetched planar.
TEST(Capture, ToneReachesTheCaptureCallbackInBlocks)
{
    const AudioObjectID speaker = deviceWithUid("speaker");
    ASSERT_NE(speaker, 0u);
    AudioDevice output(AudioDevice::DEVICE_TYPE_OUTPUT, speaker);
    AudioDevice input(AudioDevice::DEVICE_TYPE_INPUT, speaker);
    ASSERT_TRUE(output.openDevice());
    ASSERT_TRUE(input.openDevice());
    AudioStreamBasicDescription deviceSide{};
    ASSERT_TRUE(input.getFormat(&deviceSide, kAudioUnitScope_Input));
    EXPECT_EQ(deviceSide.mSampleRate, 48000.0);
    EXPECT_EQ(deviceSide.mChannelsPerFrame, 2u);
    AudioStreamBasicDescription client{};
    ASSERT_TRUE(input.getFormat(&client, kAudioUnitScope_Output));
    client.mSampleRate = deviceSide.mSampleRate;
    client.mChannelsPerFrame = deviceSide.mChannelsPerFrame;
    ASSERT_TRUE(input.setFormat(&client, kAudioUnitScope_Output));
    ASSERT_TRUE(output.setFormat(&client, kAudioUnitScope_Input));
    ASSERT_TRUE(input.setFrameSize(480));
    ASSERT_TRUE(output.setFrameSize(480));
    ASSERT_EQ(input.getFrameSize(), 480u);

    Tone tone;
    Capture capture;
    capture.unit = input.getUnit();
    ASSERT_TRUE(output.setRenderCallback(&renderTone, &tone));
    ASSERT_TRUE(input.setRenderCallback(&captureBlock, &capture));
    ASSERT_TRUE(output.start());
    ASSERT_TRUE(input.start());
    // Half a second of clean tone (25 windows), with a generous wait on a loaded machine.
    int clean = 0;
    int lookedAt = 0;
    lumi::test::waitUntil(
        [&] {
            std::lock_guard<std::mutex> lock(capture.mutex);
            const int seconds = static_cast<int>(capture.left.size() / 48000);
            if (seconds > lookedAt) {
                lookedAt = seconds;
                std::vector<float> both;
                for (size_t i = 0; i < capture.left.size(); ++i) {
                    both.push_back(capture.left[i]);
                    both.push_back(capture.right[i]);
                }
                clean = cleanWindows(both);
            }
            return clean >= 25;
        },
        30000);
    EXPECT_TRUE(input.stop());
    EXPECT_TRUE(output.stop());
    EXPECT_TRUE(input.closeDevice());
    EXPECT_TRUE(output.closeDevice());
    EXPECT_GE(clean, 25);
    EXPECT_TRUE(capture.sizesRight); // every block of the frame size asked for
}

namespace {

std::atomic<int> g_gone{0};
OSStatus deviceGone(AudioObjectID, UInt32, const AudioObjectPropertyAddress*, void*)
{
    ++g_gone;
    return noErr;
}
OSStatus renderSilence(void* refCon, AudioUnitRenderActionFlags*, const AudioTimeStamp*, UInt32, UInt32,
                       AudioBufferList*)
{
    ++*static_cast<std::atomic<int>*>(refCon);
    return noErr;
}

} // namespace

// Last: the server goes away while a unit plays into it.
TEST(ServerGone, WhileAUnitPlaysEverythingAnswersClearly)
{
    VmicDaemon daemon;
    ASSERT_TRUE(daemon.start());
    AudioDeviceList outputs(AudioDevice::DEVICE_TYPE_OUTPUT);
    // The server's own null sink "speaker" is no maker device: take it from the layer directly.
    AudioObjectID speaker = 0;
    {
        const AudioObjectPropertyAddress address{kAudioHardwarePropertyDevices, kAudioObjectPropertyScopeGlobal, 0};
        UInt32 size = 0;
        ASSERT_EQ(AudioObjectGetPropertyDataSize(kAudioObjectSystemObject, &address, 0, nullptr, &size), noErr);
        std::vector<AudioObjectID> ids(size / 4);
        ASSERT_EQ(AudioObjectGetPropertyData(kAudioObjectSystemObject, &address, 0, nullptr, &size, ids.data()), noErr);
        for (AudioObjectID id : ids) {
            if (AudioDevice(AudioDevice::DEVICE_TYPE_OUTPUT, id).getDeviceUID() == "speaker") {
                speaker = id;
            }
        }
    }
    ASSERT_NE(speaker, 0u);
    AudioDevice output(AudioDevice::DEVICE_TYPE_OUTPUT, speaker);
    ASSERT_TRUE(output.openDevice());
    std::atomic<int> blocks{0};
    ASSERT_TRUE(output.setRenderCallback(&renderSilence, &blocks));
    ASSERT_TRUE(output.addListener(&deviceGone, nullptr));
    ASSERT_TRUE(output.start());
    ASSERT_TRUE(lumi::test::waitUntil([&] { return blocks > 3; }));

    g_server->stop();
    ASSERT_TRUE(lumi::test::waitUntil([] { return g_gone >= 1; }, 20000));
    EXPECT_FALSE(output.isAlive());
    EXPECT_EQ(AudioDeviceList(AudioDevice::DEVICE_TYPE_OUTPUT).getDeviceCount(), 0u);
    EXPECT_TRUE(output.stop());
    EXPECT_TRUE(output.removeListener(&deviceGone, nullptr));
    EXPECT_TRUE(output.closeDevice());
    EXPECT_FALSE(output.openDevice());
    // The driver has no server to make a device on: it refuses.
    VirtualDriverControl control;
    EXPECT_FALSE(control.create("Late Sonara", 3, "0001:3d71:00000000:Late:LUMISCOPE"));
    EXPECT_TRUE(daemon.stop());
}

namespace {

// Frame energies (10 ms at 48 kHz) of a signal.
std::vector<double> frameEnergies(const std::vector<float>& v)
{
    std::vector<double> e(v.size() / 480, 0.0);
    for (size_t f = 0; f < e.size(); ++f) {
        for (size_t i = f * 480; i < (f + 1) * 480; ++i) {
            e[f] += double(v[i]) * v[i];
        }
    }
    return e;
}

// Where `reference` lies in `recorded`: first by 10 ms frame energies, then to the sample.
long offsetOf(const std::vector<float>& reference, const std::vector<float>& recorded)
{
    const std::vector<double> a = frameEnergies(reference);
    const std::vector<double> b = frameEnergies(recorded);
    long bestFrame = -1;
    double best = -1.0;
    for (size_t lag = 0; lag + a.size() <= b.size(); ++lag) {
        double c = 0.0;
        for (size_t f = 0; f < a.size(); ++f) {
            c += std::sqrt(a[f] * b[f + lag]);
        }
        if (c > best) {
            best = c;
            bestFrame = long(lag);
        }
    }
    long bestSample = bestFrame * 480;
    best = -1e300;
    for (long d = std::max(0L, bestFrame * 480 - 480); d <= bestFrame * 480 + 480; ++d) {
        double c = 0.0;
        for (size_t i = 0; i < reference.size() && size_t(d) + i < recorded.size(); i += 2) {
            c += double(reference[i]) * recorded[size_t(d) + i];
        }
        if (c > best) {
            best = c;
            bestSample = d;
        }
    }
    return bestSample;
}

} // namespace

// The main road on a real server: a USB microphone (a null sink with a USB card's properties,
// whose monitor is the microphone) gets noisy speech (espeak-ng speech plus pink noise 10 dB
// below it); the voice engine with neural suppression plays it into the virtual microphone
// that lumiscope-vmic made, and parec records that. In the pauses (once the suppressor has
// settled) the noise comes out at least 15 dB lower; the speech keeps its level within 3 dB.
TEST_F(VirtualMicrophone, NoisySpeechComesOutOfTheVirtualMicrophoneClean)
{
    const QByteArray index = loadUsbMicrophone(QStringLiteral("usbmic2"), {QStringLiteral("format=float32le")});
    ASSERT_FALSE(index.isEmpty());

    // 3 s of noise, the speech, 1 s of noise; the noise 10 dB below the active speech. The
    // suppressor's noise estimate takes about a second to settle: the first 2 s are not
    // counted.
    const size_t kSettleFrames = 200;
    const std::vector<float>& spoken = signalkit::speech(48000);
    std::vector<float> clean(3 * 48000, 0.0f);
    clean.insert(clean.end(), spoken.begin(), spoken.end());
    clean.resize(clean.size() + 48000, 0.0f);
    const std::vector<double> energy = frameEnergies(clean);
    const double loudest = *std::max_element(energy.begin(), energy.end());
    double active = 0.0;
    int activeFrames = 0;
    for (double e : energy) {
        if (e > loudest * 1e-3) {
            active += e / 480;
            ++activeFrames;
        }
    }
    const float speechRms = float(std::sqrt(active / std::max(1, activeFrames)));
    const std::vector<float> noise = signalkit::pinkNoise(clean.size(), 48000, speechRms / 3.1623f, 7);
    std::vector<float> noisy(clean.size());
    for (size_t i = 0; i < clean.size(); ++i) {
        noisy[i] = clean[i] + noise[i];
    }
    const std::string file = signalkit::scratchDir() + "/voxbridge_noisy_speech.f32";
    signalkit::writeFloat32(file, noisy);

    void* handle = createSonicfxControlSdk();
    ASSERT_NE(handle, nullptr);
    void* out = nullptr;
    ASSERT_TRUE(queryInterface(handle, kNorvDeviceManagementId, &out));
    auto* devices = static_cast<INorvDeviceManagement*>(out);
    ASSERT_TRUE(queryInterface(handle, kNorvNoiseSuppressionId, &out));
    auto* suppression = static_cast<INorvNoiseSuppression*>(out);
    int count = 0;
    ASSERT_EQ(devices->getSupportAudioDeviceCount(NORV_AUDIO_DEVICE_TYPE_INPUT, count), 0);
    std::vector<wchar_t> id(kVoxTextCapacity, 0);
    for (size_t i = 0; i < kMicId.size(); ++i) {
        id[i] = wchar_t(kMicId[i]);
    }
    ASSERT_EQ(devices->setActiveDevice(id.data(), true), 0);
    ASSERT_EQ(suppression->setNoiseSuppressionType(NORV_NOISE_SUPPRESSION_TYPE_NEURAL), 0);
    const QStringList sources = sourcesWith(QStringLiteral("lumiscope_vmic_"));
    ASSERT_EQ(sources.size(), 1);

    QProcess parec;
    parec.start(QStringLiteral("parec"), {QStringLiteral("--device=") + sources[0], QStringLiteral("--raw"),
                                          QStringLiteral("--format=float32le"), QStringLiteral("--rate=48000"),
                                          QStringLiteral("--channels=1"), QStringLiteral("--latency-msec=20")});
    ASSERT_TRUE(parec.waitForStarted(5000));
    QByteArray recorded;
    lumi::test::waitUntil([&] {
        recorded += parec.readAllStandardOutput();
        return recorded.size() > 48000 * 4 / 2; // half a second running
    });
    QProcess pacat;
    pacat.start(QStringLiteral("pacat"), {QStringLiteral("--playback"), QStringLiteral("--device=usbmic2"),
                                          QStringLiteral("--raw"), QStringLiteral("--format=float32le"),
                                          QStringLiteral("--rate=48000"), QStringLiteral("--channels=1"),
                                          QString::fromStdString(file)});
    ASSERT_TRUE(pacat.waitForStarted(5000));
    ASSERT_TRUE(lumi::test::waitUntil([&] {
        recorded += parec.readAllStandardOutput();
        return pacat.state() == QProcess::NotRunning;
    }, 60000));
    EXPECT_EQ(pacat.exitCode(), 0);
    lumi::test::waitUntil([&] {
        recorded += parec.readAllStandardOutput();
        return false;
    }, 1500);
    parec.kill();
    parec.waitForFinished(5000);
    disposeSonicfxControlSdk(handle);
    pactl({QStringLiteral("unload-module"), QString::fromLatin1(index)});

    std::vector<float> output(size_t(recorded.size()) / 4);
    std::memcpy(output.data(), recorded.constData(), output.size() * 4);
    ASSERT_GT(output.size(), clean.size());
    const long at = offsetOf(clean, output);
    ASSERT_LE(size_t(at) + clean.size(), output.size());

    // Pauses: frames with digital silence in the clean speech 50 ms either side; speech:
    // frames within 20 dB of the loudest.
    double pauseIn = 0, pauseOut = 0, speechIn = 0, speechOut = 0;
    int pauses = 0, speaking = 0;
    for (size_t f = 0; f < energy.size(); ++f) {
        double eOut = 0, eNoise = 0;
        for (size_t i = f * 480; i < (f + 1) * 480; ++i) {
            eOut += double(output[size_t(at) + i]) * output[size_t(at) + i];
            eNoise += double(noise[i]) * noise[i];
        }
        bool quiet = true;
        for (long j = long(f) - 5; j <= long(f) + 5; ++j) {
            if (j >= 0 && j < long(energy.size()) && energy[size_t(j)] >= loudest * 1e-6) {
                quiet = false;
            }
        }
        if (quiet && f >= kSettleFrames) {
            pauseIn += eNoise;
            pauseOut += eOut;
            ++pauses;
        } else if (energy[f] > loudest * 1e-2) {
            speechIn += energy[f];
            speechOut += eOut;
            ++speaking;
        }
    }
    ASSERT_GT(pauses, 100);
    ASSERT_GT(speaking, 50);
    const double noiseDown = 10 * std::log10(pauseIn / std::max(pauseOut, 1e-20));
    const double speechOnly = speechOut - pauseOut / pauses * speaking;
    const double speechChange = 10 * std::log10(std::max(speechOnly, 1e-20) / speechIn);
    EXPECT_GE(noiseDown, 15.0);
    EXPECT_NEAR(speechChange, 0.0, 3.0);
    RecordProperty("noiseDownDb", std::to_string(noiseDown));
    RecordProperty("speechChangeDb", std::to_string(speechChange));
    fprintf(stderr, "noise in pauses %.1f dB lower, speech %+.1f dB, offset %ld samples\n", noiseDown, speechChange, at);
}

int main(int argc, char** argv)
{
    if (!lumi::test::inPrivateNetwork(argc, argv)) {
        return 1;
    }
    return lumi::test::runTestsWithPulseAudio(argc, argv, {QStringLiteral("speaker:2")}, g_server);
}
