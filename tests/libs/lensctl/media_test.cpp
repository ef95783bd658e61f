// Cameras (identity, control table, disconnection), capture frames, the audio test
// recording with its levels and playback, and the system volumes.
#include "LensctlTestSupport.h"
#include "Notifier.h"

#include <lensctl/MacLensctl.h>

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include <gst/pbutils/pbutils.h>

#include <atomic>
#include <chrono>
#include <sys/stat.h>
#include <thread>

using namespace lensctl;
using namespace lensctl::testing;

namespace {

// Drives the camera, audio and volume classes against fake system services held in `system`: a
// test adds fake devices there, calls the class under test, and checks its results or what the
// fake recorded. Frames and sound levels arrive through callbacks, which raise file-level atomic
// counters and then notify a Notifier that the test waits on with a time limit. Those counters
// outlive a test, so `frames` and `levelCalls` are set to zero before they are used again. The
// audio fixture also changes process-wide delays and puts them back afterwards.
class Cameras : public LensctlTest {};

TEST_F(Cameras, VendorIdComesFromTheModelIdAndChoosesTheControlTable)
{
    // Both cameras share everything but location and model id, so a different vendor id or control
    // table can only come from those two.
    fake::FakeSystemServices::Camera maker = makerCamera(QStringLiteral("RV11"), 0x01100000, 0x0b11);
    fake::FakeSystemServices::Camera plain = maker;
    plain.locationId = 0x01200000;
    plain.modelId = QStringLiteral("Integrated Camera");
    auto makerDevice = system->addCamera(maker);
    auto plainDevice = system->addCamera(plain);

    MacCamera a(makerDevice);
    EXPECT_EQ(a.vendorId(), kMaker);
    EXPECT_EQ(a.locationId(), 0x01100000u);
    EXPECT_EQ(a.controls()[kBrightness].unit, uvc_controls_rv11[kBrightness].unit);
    EXPECT_EQ(a.serialNum(), maker.serial);

    MacCamera b(plainDevice);
    // Without a maker's model id the vendor id is 0 and the general table applies, with brightness
    // on unit 3 rather than the unit of the RV11 table.
    EXPECT_EQ(b.vendorId(), 0u);
    EXPECT_EQ(b.controls()[kBrightness].unit, 3);
    EXPECT_EQ(b.controls()[kAbsoluteFocus].size, 8);
}

TEST_F(Cameras, DisconnectedCameraAnswersWithoutARequest)
{
    fake::FakeSystemServices::Camera maker = makerCamera(QStringLiteral("RV11"), 0x01100000, 0x0b11);
    auto device = system->addCamera(maker);
    MacCamera camera(device);
    // The camera object was made while the device was present and outlives it here, as it would
    // for an application that still holds it.
    system->removeCamera(device->uniqueId, false);
    // Anything sent while the camera object was being made is dropped, so the empty list at the
    // end speaks for the three calls below alone.
    maker.uvc->clearRequests();
    EXPECT_EQ(camera.getBrightness(), kControlUnavailable);
    EXPECT_FALSE(camera.setBrightness(10));
    EXPECT_FALSE(camera.getAutoFocus());
    EXPECT_TRUE(maker.uvc->requests().empty());
}

TEST_F(Cameras, RemovalWalkSkipsTheCameraThatMovesUp)
{
    // Two cameras share the location digits the walk compares: the second moves into the
    // first one's place and is not tested in the same walk.
    auto a = system->addCamera(makerCamera(QStringLiteral("RV12 a"), 0x01200000, 0x0b12));
    auto b = system->addCamera(makerCamera(QStringLiteral("RV12 b"), 0x01200001, 0x0b12));
    auto manager = MacCameraManager::sharedInstance();
    ASSERT_EQ(manager->macCameraList().size(), 2u);
    // The event is built by hand and names only the first camera, so a single walk over the list
    // runs.
    HotplugEvent removal{HotplugEvent::VideoRemoved, a, {}};
    manager->updateCameraStatus(removal);
    // Taking out index 0 moves the second camera from index 1 to 0 while the walk goes on to index
    // 1, now past the end. The second camera therefore stays, although its location would have
    // matched too.
    ASSERT_EQ(manager->macCameraList().size(), 1u);
    EXPECT_EQ(manager->macCameraList()[0]->deviceUniqueID(), b->uniqueId);
}

std::atomic<int> frames{0};
// Written only for frames of 640 by 360, so it stays 0 if every frame has another size and the
// size check then fails.
std::atomic<int> frameBytes{0};
lumi::test::Notifier framesDelivered;

TEST_F(Cameras, StreamDeliversUyvyFramesOf640By360)
{
    system->addCamera(makerCamera(QStringLiteral("RV12 Studio"), 0x01200000, 0x0b12));
    frames = 0;
    MacLensctl manager;
    // The refusals come first: a null callback, stopping when no stream runs, and index 5 when a
    // single camera exists each give -1 and must not spoil the proper start.
    EXPECT_EQ(manager.setVideoCallback(nullptr), -1);
    EXPECT_EQ(manager.setVideoCallback([](unsigned char*, int width, int height, int bytes) {
        if (width == 640 && height == 360)
            frameBytes = bytes;
        // The count goes up after the size is stored, so once the test sees three frames
        // `frameBytes` has been written too.
        ++frames;
        framesDelivered.notify();
    }),
              0);
    EXPECT_EQ(manager.stopVideoStream(), -1);
    EXPECT_EQ(manager.startVideoStream(5), -1);
    ASSERT_EQ(manager.startVideoStream(0), 0);
    EXPECT_TRUE(framesDelivered.waitFor([] { return frames >= 3; }, 5000));
    // UYVY packs two pixels into four bytes, so a frame takes 640 x 360 x 2 = 460800 bytes.
    EXPECT_EQ(frameBytes.load(), 640 * 360 * 2);
    EXPECT_NE(manager.GetPixelBuffer(), nullptr);
    // Called while the stream is running; stopping must still succeed afterwards.
    manager.resetCamResolution();
    EXPECT_EQ(manager.stopVideoStream(), 0);
}

// --- audio ---------------------------------------------------------------------------------

std::atomic<int> levelCalls{0};
std::atomic<float> lastLevel{0};
lumi::test::Notifier levelsDelivered;

// Raises the count before notifying, so a waiter that wakes up finds the new value.
void countLevel()
{
    ++levelCalls;
    levelsDelivered.notify();
}

// Shortens the pause before playback to 50 ms for these tests. The setters are static and their
// values outlast a test, so TearDown puts back 2000 ms and also the recording length of 10000 ms,
// which one test cuts to 600.
class Audio : public LensctlTest {
protected:
    void SetUp() override
    {
        LensctlTest::SetUp();
        // Levels counted by an earlier test would otherwise satisfy the waits at once.
        levelCalls = 0;
        MacAudioMgr::setPlaybackDelayMs(50);
    }
    void TearDown() override
    {
        MacAudioMgr::setPlaybackDelayMs(2000);
        MacLensctlOC::setTestRecordingDurationMs(10000);
        LensctlTest::TearDown();
    }
    // Gives the length of a media file in seconds, or -1 when nothing could be learned about it,
    // which fails a check for a positive length. GStreamer counts in nanoseconds, hence the
    // division. The caller of the discoverer owns both objects and must release them.
    static double durationOf(const QString& path)
    {
        GstDiscoverer* discoverer = gst_discoverer_new(5 * GST_SECOND, nullptr);
        GstDiscovererInfo* info =
            gst_discoverer_discover_uri(discoverer, QUrl::fromLocalFile(path).toEncoded().constData(), nullptr);
        double seconds = -1;
        if (info) {
            seconds = double(gst_discoverer_info_get_duration(info)) / GST_SECOND;
            g_object_unref(info);
        }
        g_object_unref(discoverer);
        return seconds;
    }
};

// Levels come every 100 ms of recorded sound: never more than the recording's length allows.
TEST_F(Audio, RecordingWritesAnM4aInAPrivateFolderWithLevelsEveryTenthOfASecond)
{
    auto audio = MacAudioMgr::sharedInstance();
    audio->setAudioCallback([](float level) {
        // Stored before the count is raised, so the level is in place when the waiting test goes
        // on.
        lastLevel = level;
        countLevel();
    });
    // The clock starts before the recording and is read after it has stopped, so `recorded` is an
    // upper bound for the sound in the file.
    const auto started = std::chrono::steady_clock::now();
    audio->startRecording();
    ASSERT_TRUE(audio->isRecording());
    // A few levels came: sound is being recorded.
    EXPECT_TRUE(levelsDelivered.waitFor([] { return levelCalls.load() >= 3; }, 30000));
    // It records on for most of a second of sound (eight levels in all).
    EXPECT_TRUE(levelsDelivered.waitFor([] { return levelCalls.load() >= 8; }, 30000));
    audio->stopRecording();
    const double recorded = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    EXPECT_FALSE(audio->isRecording());

    const QString path = audio->outputURL();
    const QFileInfo file(path);
    EXPECT_TRUE(file.fileName().startsWith(QDateTime::currentDateTime().toString("yyyyMMdd")));
    EXPECT_TRUE(file.fileName().endsWith(QStringLiteral(".m4a")));
    struct stat folder;
    ASSERT_EQ(stat(QFile::encodeName(file.absolutePath()).constData(), &folder), 0);
    // The mask drops the file type bits and leaves the permissions: full access for the owner,
    // none for group and others.
    EXPECT_EQ(folder.st_mode & 0777, 0700u);
    // The file holds the sound of the recording, no more.
    const double duration = durationOf(path);
    EXPECT_GT(duration, 0.0);
    EXPECT_LE(duration, recorded + 0.2);
    // Ten levels per second plus two to spare: after 1.5 s at most 17 calls are accepted.
    EXPECT_LE(levelCalls.load(), int(recorded * 10) + 2);
    // A sine of amplitude 0.5: RMS -9.03 dB, so 10^(-9.03 / 20) x 5 = 1.77.
    EXPECT_NEAR(lastLevel.load(), 1.77, 0.1);

    // The file is played back.
    audio->playAudio();
    EXPECT_TRUE(system->waitForPlayback(30000));
}

// Each recording's pipeline goes with it: the level messages its bus hands over are released,
// so nothing keeps the pipeline and its bus's descriptors alive.
TEST_F(Audio, RecordingsLeaveNoPipelineBehind)
{
    auto audio = MacAudioMgr::sharedInstance();
    audio->setAudioCallback([](float) { countLevel(); });
    // Makes one full recording. The count runs on across recordings, so the wait is for three
    // levels more than before, which proves that this pipeline delivered sound.
    const auto record = [&] {
        const int before = levelCalls.load();
        audio->startRecording();
        ASSERT_TRUE(audio->isRecording());
        EXPECT_TRUE(levelsDelivered.waitFor([&] { return levelCalls.load() >= before + 3; }, 30000));
        audio->stopRecording();
        EXPECT_FALSE(audio->isRecording());
    };
    // Counts the process's open descriptors, one entry each under /proc/self/fd. QDir::System is
    // needed because sockets and pipes appear there as links that lead to no ordinary file.
    const auto descriptors = [] { return int(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System).size()); };
    record(); // the first one sets up what stays for the process
    // A short pause before counting, so that what the first recording lets go of late is not
    // counted. It decides no outcome: a count taken too early is only higher.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const int first = descriptors();
    // Three more recordings that each kept even one descriptor would give `first` + 3, beyond the
    // `first` + 1 allowed below.
    for (int i = 0; i < 3; ++i) {
        record();
    }
    // The last recording's pipeline may take a moment to go.
    EXPECT_TRUE(waitFor([&] { return descriptors() <= first + 1; }, 30000))
        << descriptors() << " descriptors, " << first << " after the first recording";
}

TEST_F(Audio, DeviceIsChosenBySerialNumberOrLocation)
{
    // The unwanted device is added first, so simply taking the first input would fail the check
    // for RV12.
    system->addAudioInput({QStringLiteral("alsa_input.usb-Other_SN9-00.mono:01900000"), "Other", "audiotestsrc", {}});
    system->addAudioInput({QStringLiteral("alsa_input.usb-Maker_RV12_SN1200000-02.analog-stereo:01200000"), "RV12",
                           "audiotestsrc", {}});
    auto audio = MacAudioMgr::sharedInstance();
    const QString serial = QStringLiteral("SN1200000");
    audio->setAudioDeviceByUniqueId(QStringLiteral("0x012000003d710b12"), &serial);
    ASSERT_TRUE(audio->audioCaptureDevice());
    EXPECT_EQ(audio->audioCaptureDevice()->name, QStringLiteral("RV12"));
    // With no serial number the location decides: the leading digits 01900000 of the id match the
    // end of the first device's name.
    audio->setAudioDeviceByUniqueId(QStringLiteral("0x019000003d710b12"), nullptr);
    EXPECT_EQ(audio->audioCaptureDevice()->name, QStringLiteral("Other"));
}

TEST_F(Audio, BackEndRecordsForItsDurationThenPlays)
{
    system->addCamera(makerCamera(QStringLiteral("RV12 Studio"), 0x01200000, 0x0b12));
    // At one level per 100 ms, 600 ms of sound gives about six updates, of which the test asks for
    // three.
    MacLensctlOC::setTestRecordingDurationMs(600);
    MacLensctl manager;
    std::atomic<int> updates{0};
    QObject::connect(&manager, &MacLensctl::updateVolume, [&](int) { ++updates; });
    EXPECT_EQ(manager.startAudioPlaying(QString()), -1);  // nothing recorded yet
    ASSERT_EQ(manager.startAudioRecording(0, QString()), 0);
    // Nothing here calls a stop; the recording has to end by itself once its duration is over.
    EXPECT_TRUE(waitFor([] { return !MacAudioMgr::sharedInstance()->isRecording(); }, 3000));
    EXPECT_GE(updates.load(), 3);
    EXPECT_EQ(manager.startAudioPlaying(QString()), 1);
    EXPECT_TRUE(system->waitForPlayback(30000));
}

TEST_F(Audio, StartWithoutCameraOrZephoFails)
{
    MacLensctl manager;
    EXPECT_EQ(manager.startAudioRecording(0, QString()), -1);
}

// --- volumes ---------------------------------------------------------------------------------

class Volumes : public LensctlTest {};

TEST_F(Volumes, SetVolume)
{
    fake::FakeVolumeService& v = system->volumeState();
    VODazoreZuzeroz::setVolume(0.0005f);
    // A value this close to zero mutes the output and writes no volume, so the earlier volume is
    // kept.
    EXPECT_TRUE(v.output.mute);
    EXPECT_EQ(v.output.volumeWrites, 0);

    VODazoreZuzeroz::setVolume(0.8f);
    EXPECT_FLOAT_EQ(v.output.volume, 0.8f);
    EXPECT_FALSE(v.output.mute);

    // Empties the log, so that the next reading holds only the message about the refused value.
    takeLog();
    VODazoreZuzeroz::setVolume(1.5f);
    EXPECT_FLOAT_EQ(v.output.volume, 0.8f);
    EXPECT_EQ(takeLog(), QStringList{QStringLiteral("Requested volume out of range (1.50)")});
}

TEST_F(Volumes, ReadingsInPercent)
{
    fake::FakeVolumeService& v = system->volumeState();
    system->addCamera(makerCamera(QStringLiteral("RV12 Studio"), 0x01200000, 0x0b12));
    MacLensctl manager;
    v.output.volume = 0.5f;
    v.input.volume = 0.999f;
    EXPECT_EQ(manager.getSpeakerVol(), 50);
    // The percentage is cut, not rounded: 0.999 gives 99.9 and so 99.
    EXPECT_EQ(manager.getMicVol(), 99);
    v.output.volume = 1.2f;  // outside 0 to 1
    EXPECT_EQ(manager.getSpeakerVol(), 0);
    v.output.id = 0;  // no default device
    EXPECT_EQ(manager.getSpeakerVol(), 0);
}

}  // namespace
