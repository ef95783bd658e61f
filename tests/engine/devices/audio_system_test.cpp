// Audio devices of the audio service, the default-output monitor and the system queries.
#include <QSignalSpy>
#include <gtest/gtest.h>
#include <unistd.h>

#include "DeviceTestSupport.h"
#include "EngineTestSupport.h"

namespace {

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
        backend->inputs.insert(3, mic);
        AudioSystemBackend::setInstance(backend);
        AudioDevice::resetCommittedFormats();
    }
    void TearDown() override { AudioSystemBackend::setInstance(nullptr); }

    std::shared_ptr<lumi::test::FakeAudioBackend> backend;
};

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
    EXPECT_NE(mic.getStreamId(), 0u);
    int alive = -1;
    EXPECT_EQ(mic.isAlive(alive), 0);
    EXPECT_EQ(alive, 1);
    EXPECT_EQ(AudioDevice::indexOfName(AudioDevice::INPUT, QStringLiteral("alsa_input.usb-mic")), 3);
    EXPECT_EQ(AudioDevice::indexOfName(AudioDevice::OUTPUT, QStringLiteral("alsa_input.usb-mic")), -1);

    // The output side of the same number is another device.
    AudioDevice output(AudioDevice::OUTPUT, 3);
    EXPECT_TRUE(output.getDeviceName().isEmpty());
    EXPECT_EQ(output.getStreamId(), 0u);
    AudioStreamBasicDescription format;
    EXPECT_EQ(output.getStreamFormat(&format), -1);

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
    EXPECT_EQ(mic.setFrameSize(256), 0);
    EXPECT_EQ(mic.getFrameSize(), 0u);
    EXPECT_EQ(mic.getFormat(&format, 1), 0);
    EXPECT_EQ(mic.setFormat(&format, 1), 0);
    EXPECT_EQ(mic.start(), 0);
    EXPECT_EQ(mic.stop(), 0);
    EXPECT_EQ(mic.closeDevice(), -1);

    ASSERT_EQ(mic.openDevice(), 0);
    EXPECT_NE(mic.getUnit(), nullptr);
    EXPECT_EQ(mic.setFrameSize(256), 0);
    EXPECT_EQ(mic.getFrameSize(), 256u);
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
    AudioStreamRangedDescription* formats = nullptr;
    int count = 0;
    ASSERT_EQ(mic.getAvailableStreamFormat(&formats, count), 0);
    ASSERT_GT(count, 1);
    EXPECT_EQ(formats[0].mFormat.mSampleRate, 48000);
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
    EXPECT_EQ(s_listenerCalls, 1);
    AudioStreamBasicDescription current;
    ASSERT_EQ(AudioDevice(AudioDevice::INPUT, 3).getStreamFormat(&current), 0);
    EXPECT_EQ(current.mSampleRate, 44100);
    EXPECT_EQ(current.mChannelsPerFrame, 2u);

    AudioStreamBasicDescription odd = makePcmDescription(12345, 2, 16, false);
    EXPECT_EQ(mic.setStreamFormat(&odd), -1);
    EXPECT_EQ(mic.removeStreamFormatListener(countCall, nullptr), 0);
    EXPECT_EQ(mic.removeStreamFormatListener(countCall, nullptr), -1);
    delete[] formats;
}

TEST_F(AudioDeviceTest, DefaultOutputMonitorSignalsEachChange)
{
    Medora::System::MacSystemAudioOutputMonitor monitor;
    QSignalSpy spy(&monitor, &Medora::System::SystemAudioOutputMonitor::systemAudioChanged);
    ASSERT_TRUE(monitor.start());
    backend->switchDefaultOutput(QStringLiteral("headphones"));
    EXPECT_EQ(spy.count(), 1);
    monitor.stop();
    backend->switchDefaultOutput(QStringLiteral("speakers"));
    EXPECT_EQ(spy.count(), 1);
    EXPECT_FALSE(Medora::System::SystemAudioOutputMonitor().start());
}

TEST(SystemQueriesTest, ArchitectureFromKernelTexts)
{
    using Medora::AppleUtility::CpuArchitectureDetector;
    EXPECT_EQ(CpuArchitectureDetector::architectureOf(QStringLiteral("Darwin Kernel; RELEASE_ARM64_T8101"), QString()), 2);
    EXPECT_EQ(CpuArchitectureDetector::architectureOf(QStringLiteral("Darwin Kernel; release_x86_64"), QString()), 1);
    EXPECT_EQ(CpuArchitectureDetector::architectureOf(QStringLiteral("#1 SMP Debian"), QString()), 0);
    EXPECT_EQ(CpuArchitectureDetector::architectureOf(QStringLiteral("#1 SMP Debian"), QStringLiteral("x86_64")), 1);
    EXPECT_EQ(CpuArchitectureDetector::architectureOf(QStringLiteral("#1 SMP Debian"), QStringLiteral("aarch64")), 2);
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
    EXPECT_FALSE(RunningApplicationHelper::getProcessName(0x3FFFFFFF, other));
    EXPECT_EQ(other, QStringLiteral("unchanged"));
}

} // namespace
