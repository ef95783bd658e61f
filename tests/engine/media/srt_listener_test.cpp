// Phone casting into the picture-in-picture graph: a real SRT caller (gst-launch-1.0 with
// srtsink in caller mode) sends H.264 and AAC in a transport stream to the graph's SRT listener
// on loopback. The caller's picture must reach the mixer output and its sound the track's level
// meter; the caller leaving and a second caller, the access settings and garbage senders are
// checked on the same graph kind. Runs under xvfb-run (OpenGL mixer) with a private PulseAudio
// server (the tracks' monitor outputs).
#include <gtest/gtest.h>
#include <gst/video/video.h>

#include <QElapsedTimer>
#include <QMutex>
#include <QProcess>
#include <QThread>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <atomic>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "GraphOutputTap.h"
#include "MediaSource.h"
#include "MediaTestSupport.h"
#include "VexaGstLog.h"
#include "VexaGstPipGraph.h"

using lumi::test::ChildProcess;
using lumi::test::isRed;
using lumi::test::waitEvents;

namespace {

const auto* const g_environment =
    ::testing::AddGlobalTestEnvironment(new lumi::test::MediaPulseEnvironment("engine_srt_listener_test"));

// What the graph reported about one SRT listener.
struct Reports {
    std::atomic<int> joined{0};
    std::atomic<int> left{0};
    std::atomic<int> ready{0};
};

// The phone: test picture (red) and a 440 Hz tone, H.264 and AAC in a transport stream. Its
// test pattern is named "camera" and the filter of its picture's size "size", for a phone in
// the test's process whose picture changes while it sends.
QString callerPipeline(int port, const QString& uriExtra = QString(), const QString& sinkExtra = QString())
{
    return QStringLiteral("videotestsrc name=camera is-live=true pattern=red ! capsfilter name=size "
                          "caps=video/x-raw,format=I420,width=320,height=240,framerate=15/1 ! "
                          "x264enc tune=zerolatency speed-preset=ultrafast key-int-max=15 ! h264parse ! "
                          "mpegtsmux name=m alignment=7 ! srtsink uri=srt://127.0.0.1:%1?mode=caller%2 latency=120 "
                          "wait-for-connection=false %3 "
                          "audiotestsrc is-live=true wave=sine freq=440 volume=0.5 ! "
                          "audio/x-raw,rate=48000,channels=2 ! avenc_aac ! aacparse ! m.")
        .arg(port)
        .arg(uriExtra, sinkExtra);
}

class SrtListenerTest : public ::testing::Test {
protected:
    void TearDown() override { VexaGstLog::flush(); }

    void SetUp() override
    {
        m_port = lumi::test::freeLoopbackPort();
        ASSERT_GT(m_port, 0);
        m_graph = lumi::test::makeMediaGraph();
        QObject::connect(m_graph.get(), &VexaGstBaseGraph::clientStatus, m_graph.get(),
                         [this](int id, SERVER_SOURCE_CLIENT_STATUS status) {
                             if (id == m_id) {
                                 ++(status == CLIENT_CONNECT ? m_reports.joined : m_reports.left);
                             }
                         },
                         Qt::DirectConnection);
        QObject::connect(m_graph.get(), &VexaGstBaseGraph::mediaSourceReady, m_graph.get(),
                         [this](int id) {
                             if (id == m_id) {
                                 ++m_reports.ready;
                             }
                         },
                         Qt::DirectConnection);
    }

    // Runs the graph with one SRT listener attached, placed over the whole canvas.
    void startListener(bool attachBeforeRun = false)
    {
        Medora::VexaGstAudioOutputParam audio;
        audio.outputDevice = QStringLiteral("default");
        audio.monitor = false;
        audio.calculateLevels = 1;
        audio.levelInterval = 100;
        m_id = m_graph->createServerSourceAsync(SERVER_SOURCE_SRT, m_port, audio, 120, true);
        ASSERT_GE(m_id, 0);
        VexaGstOverlayParam place;
        place.width = 320;
        place.height = 240;
        EXPECT_TRUE(m_graph->setOverlayInfo(m_id, place));
        if (attachBeforeRun) {
            ASSERT_TRUE(m_graph->addSourceToGraphAsync(m_id));
        }
        ASSERT_TRUE(m_graph->runGraph());
        ASSERT_TRUE(waitEvents([&] { return m_graph->isGraphRunning(); }, 20000));
        if (!attachBeforeRun) {
            ASSERT_TRUE(m_graph->addSourceToGraphAsync(m_id));
        }
        m_tap = std::make_unique<lumi::test::OutputTap>(m_graph->videoTee());
    }

    bool tracksAdded()
    {
        bool video = false;
        bool audio = false;
        return m_graph->getTrackStatus(VEXA_MEDIA_TYPE_VIDEO, m_id, 0, video) && video
               && m_graph->getTrackStatus(VEXA_MEDIA_TYPE_AUDIO, m_id, 0, audio) && audio;
    }

    double level()
    {
        QList<double> levels;
        return m_graph->getAudioLevels(m_id, 0, levels) && !levels.isEmpty() ? levels.first() : -HUGE_VAL;
    }

    // The caller's picture and tone arrive: both tracks in the mixers, red at the output, the
    // tone's level on the audio track.
    void expectCasting()
    {
        ASSERT_TRUE(waitEvents([&] { return m_reports.ready.load() > 0 && tracksAdded(); }, 60000))
            << "the caller's tracks did not join the mixers";
        EXPECT_TRUE(m_graph->isMixerConnected(m_id));
        EXPECT_TRUE(waitEvents([&] { return isRed(m_tap->lastFrame()); }, 30000))
            << "the caller's picture is not shown: " << qPrintable(m_tap->lastFrame().pixelColor(160, 120).name())
            << " " << m_tap->lastFrame().width();
        // A 0.5 sine has an RMS of about -9 dB; silence would be far below -60 dB.
        EXPECT_TRUE(waitEvents([&] { return level() > -20.0; }, 30000)) << "the caller's tone is not heard";
        VexaGstMediaInfo info;
        ASSERT_TRUE(m_graph->getSourceMediaInfo(m_id, info));
        ASSERT_EQ(info.getVideoTrackCount(), 1);
        ASSERT_EQ(info.getAudioTrackCount(), 1);
        EXPECT_EQ(info.getVideoTrack(0)->codec, MEDIA_CODEC_H264);
        EXPECT_EQ(info.getVideoTrack(0)->width, 320);
        EXPECT_EQ(info.getVideoTrack(0)->height, 240);
        EXPECT_EQ(info.getAudioTrack(0)->codec, MEDIA_CODEC_AAC);
    }

    // The phone in the test's process, playing: its picture can change while it sends.
    GstElement* launchPhone()
    {
        GError* error = nullptr;
        GstElement* phone = gst_parse_launch(callerPipeline(m_port).toUtf8().constData(), &error);
        EXPECT_NE(phone, nullptr) << (error ? error->message : "");
        g_clear_error(&error);
        if (phone) {
            gst_element_set_state(phone, GST_STATE_PLAYING);
        }
        return phone;
    }

    // Calls the listener again and again (a caller gives up when no one answers) until it has
    // taken `joined` callers in all.
    bool callUntilJoined(ChildProcess& caller, int joined)
    {
        return waitEvents(
            [&] {
                if (!caller.running()) {
                    caller.launch(callerPipeline(m_port));
                }
                return m_reports.joined.load() == joined;
            },
            60000);
    }

    int m_port = -1;
    int m_id = -1;
    Reports m_reports;
    std::unique_ptr<lumi::test::MediaGraph> m_graph;
    std::unique_ptr<lumi::test::OutputTap> m_tap;
};

TEST_F(SrtListenerTest, APhoneCastsLeavesAndASecondPhoneIsAcceptedUnderTheSameId)
{
    startListener();
    VexaGstMediaInfo none;
    EXPECT_FALSE(m_graph->getSourceMediaInfo(m_id, none) && none.getVideoTrackCount() > 0);

    ChildProcess phone;
    ASSERT_TRUE(phone.launch(callerPipeline(m_port)));
    ASSERT_TRUE(waitEvents([&] { return m_reports.joined.load() == 1; }, 30000)) << "no clientStatus(id, 0)";
    expectCasting();
    lumi::test::expectRedSourceSnapshot(m_graph.get(), m_id, QSize(320, 240));
    // A change of the default output re-attaches the monitors of the listener's tracks.
    {
        auto* listener = dynamic_cast<Medora::Source2::MediaSource*>(m_graph->findSource(m_id, SOURCE_TYPE_SERVER));
        ASSERT_NE(listener, nullptr);
        std::atomic<int> completions{0};
        const QMetaObject::Connection counting = QObject::connect(
            listener, &Medora::Source2::MediaSource::reconnectAudioMonitorCompleted, listener,
            [&](int id) { completions += id == m_id ? 1 : 0; }, Qt::DirectConnection);
        QProcess pactl;
        pactl.start(QStringLiteral("pactl"), {QStringLiteral("load-module"), QStringLiteral("module-null-sink"),
                                              QStringLiteral("sink_name=lumi_other")});
        ASSERT_TRUE(pactl.waitForFinished(10000));
        const QString module = QString::fromUtf8(pactl.readAllStandardOutput()).trimmed();
        pactl.start(QStringLiteral("pactl"), {QStringLiteral("set-default-sink"), QStringLiteral("lumi_other")});
        ASSERT_TRUE(pactl.waitForFinished(10000));
        EXPECT_TRUE(waitEvents([&] { return completions.load() >= 1; }, 20000)) << "the listener was not re-attached";
        QObject::disconnect(counting);
        pactl.start(QStringLiteral("pactl"), {QStringLiteral("set-default-sink"), QStringLiteral("lumi_spk")});
        pactl.waitForFinished(10000);
        pactl.start(QStringLiteral("pactl"), {QStringLiteral("unload-module"), module});
        pactl.waitForFinished(10000);
    }

    const int framesBefore = m_tap->frames();
    phone.stop();
    ASSERT_TRUE(waitEvents([&] { return m_reports.left.load() == 1; }, 30000)) << "no clientStatus(id, 1)";
    // The tracks leave the mixers and the graph keeps running.
    EXPECT_TRUE(waitEvents([&] { return !m_graph->isMixerConnected(m_id); }, 20000));
    EXPECT_TRUE(waitEvents([&] { return m_tap->frames() > framesBefore + 15; }, 20000));
    EXPECT_TRUE(m_graph->isGraphRunning());

    // The listener is up again on the same port, under the same id.
    const int readyBefore = m_reports.ready.load();
    ChildProcess second;
    ASSERT_TRUE(callUntilJoined(second, 2)) << "the second caller was not accepted";
    ASSERT_TRUE(waitEvents([&] { return m_reports.ready.load() > readyBefore; }, 60000));
    expectCasting();
    second.stop();
    ASSERT_TRUE(waitEvents([&] { return m_reports.left.load() == 2; }, 30000));
    m_tap.reset();
    m_graph->stopGraph();
}

TEST_F(SrtListenerTest, AListenerAttachedBeforeTheRunTakesItsCaller)
{
    startListener(true);
    ChildProcess phone;
    ASSERT_TRUE(phone.launch(callerPipeline(m_port)));
    ASSERT_TRUE(waitEvents([&] { return m_reports.joined.load() == 1; }, 30000));
    expectCasting();
    // One track leaves on request; its status comes with the kind, id and index.
    std::atomic<int> removed{-1};
    QObject::connect(m_graph.get(), &VexaGstBaseGraph::removeTrackStatus, m_graph.get(),
                     [&](REMOVE_SOURCE_STATUS status, VEXA_MEDIA_TYPE type, int id, int index) {
                         if (type == VEXA_MEDIA_TYPE_AUDIO && id == m_id && index == 0) {
                             removed = status;
                         }
                     },
                     Qt::DirectConnection);
    ASSERT_TRUE(m_graph->removeTrack(VEXA_MEDIA_TYPE_AUDIO, m_id, 0));
    ASSERT_TRUE(waitEvents([&] { return removed.load() != -1; }, 20000));
    EXPECT_EQ(removed.load(), REMOVE_SOURCE_OK);
    bool added = true;
    EXPECT_TRUE(m_graph->getTrackStatus(VEXA_MEDIA_TYPE_AUDIO, m_id, 0, added));
    EXPECT_FALSE(added);
    // The video track stays; no second removal of the same track is possible.
    EXPECT_TRUE(m_graph->isMixerConnected(m_id));
    EXPECT_FALSE(m_graph->removeTrack(VEXA_MEDIA_TYPE_AUDIO, m_id, 0));
    EXPECT_TRUE(isRed(m_tap->lastFrame()));
    // And the whole source leaves on request, once.
    std::atomic<int> detached{0};
    QObject::connect(m_graph.get(), &VexaGstBaseGraph::removeSourceStatus, m_graph.get(),
                     [&](REMOVE_SOURCE_STATUS status, int id) {
                         if (id == m_id && status == REMOVE_SOURCE_OK) {
                             ++detached;
                         }
                     },
                     Qt::DirectConnection);
    ASSERT_TRUE(m_graph->removeSourceFromGraphAsync(m_id));
    ASSERT_TRUE(waitEvents([&] { return detached.load() == 1; }, 20000));
    EXPECT_FALSE(m_graph->isMixerConnected(m_id));
    EXPECT_TRUE(m_graph->deleteSource(m_id));
    m_tap.reset();
    m_graph->stopGraph();
}

TEST_F(SrtListenerTest, WithAPassphraseACallerWithoutItIsRefused)
{
    Medora::VexaGstServerSourceAccess access;
    access.passphrase = QStringLiteral("short");
    EXPECT_FALSE(m_graph->setServerSourceAccess(access)) << "SRT refuses passphrases under 10 characters";
    access.passphrase = QStringLiteral("a-long-enough-secret");
    ASSERT_TRUE(m_graph->setServerSourceAccess(access));
    startListener();
    {
        ChildProcess stranger;
        ASSERT_TRUE(stranger.launch(callerPipeline(m_port)));
        lumi::test::serveEvents(8000);
        EXPECT_EQ(m_reports.joined.load(), 0) << "a caller without the passphrase got in";
        EXPECT_FALSE(m_graph->isMixerConnected(m_id));
    }
    ChildProcess phone;
    ASSERT_TRUE(phone.launch(callerPipeline(m_port, QString(), QStringLiteral("passphrase=a-long-enough-secret"))));
    ASSERT_TRUE(waitEvents([&] { return m_reports.joined.load() == 1; }, 30000)) << "the caller with it was refused";
    expectCasting();
    phone.stop();
    m_tap.reset();
    m_graph->stopGraph();
}

TEST_F(SrtListenerTest, WithAStreamIdOnlyACallerPresentingItGetsIn)
{
    Medora::VexaGstServerSourceAccess access;
    access.streamId = QStringLiteral("lumiscope-cast");
    ASSERT_TRUE(m_graph->setServerSourceAccess(access));
    startListener();
    {
        ChildProcess stranger;
        ASSERT_TRUE(stranger.launch(callerPipeline(m_port, QStringLiteral("&streamid=someone-else"))));
        lumi::test::serveEvents(8000);
        EXPECT_EQ(m_reports.joined.load(), 0) << "a caller with another stream id got in";
    }
    ChildProcess phone;
    ASSERT_TRUE(phone.launch(callerPipeline(m_port, QStringLiteral("&streamid=lumiscope-cast"))));
    ASSERT_TRUE(waitEvents([&] { return m_reports.joined.load() == 1; }, 30000));
    expectCasting();
    phone.stop();
    m_tap.reset();
    m_graph->stopGraph();
}

// On a loaded machine the garbage sender's connection may still hold the port when the
// listener is built again: the listener then tries again until the port is free.
TEST_F(SrtListenerTest, AGarbageSenderLeavesNothingAndTheNextPhoneStillCasts)
{
    startListener();
    {
        // Random bytes instead of a transport stream.
        ChildProcess garbage;
        ASSERT_TRUE(garbage.launch(QStringLiteral("filesrc location=/dev/urandom blocksize=1316 ! "
                                                  "identity sleep-time=2000 ! srtsink uri=srt://127.0.0.1:%1?mode=caller "
                                                  "wait-for-connection=false")
                                       .arg(m_port)));
        ASSERT_TRUE(waitEvents([&] { return m_reports.joined.load() == 1; }, 30000));
        const int frames = m_tap->frames();
        lumi::test::serveEvents(4000);
        EXPECT_FALSE(m_graph->isMixerConnected(m_id));
        EXPECT_EQ(m_reports.ready.load(), 0);
        EXPECT_GT(m_tap->frames(), frames + 15) << "the graph stopped";
    }
    ASSERT_TRUE(waitEvents([&] { return m_reports.left.load() == 1; }, 30000));
    ChildProcess phone;
    ASSERT_TRUE(callUntilJoined(phone, 2));
    expectCasting();
    phone.stop();
    m_tap.reset();
    m_graph->stopGraph();
}

// The port is still taken when the listener is built again after a caller left (as the last
// connection may hold it for a while on a busy machine): no phone gets in while it is, and once
// it is free the listener comes up by itself under the same id.
TEST_F(SrtListenerTest, APortStillTakenAfterACallerLeftIsListenedOnOnceFree)
{
    startListener();
    int blocker = -1;
    // Runs on the graph's thread before the listener is built again: takes the port as soon as
    // the last caller's connection lets it go.
    QObject::connect(m_graph.get(), &VexaGstBaseGraph::clientStatus, m_graph.get(),
                     [&](int id, SERVER_SOURCE_CLIENT_STATUS status) {
                         if (id != m_id || status != CLIENT_CLOSE || blocker >= 0) {
                             return;
                         }
                         QElapsedTimer timer;
                         timer.start();
                         while (blocker < 0 && timer.elapsed() < 10000) {
                             const int fd = socket(AF_INET, SOCK_DGRAM, 0);
                             sockaddr_in address{};
                             address.sin_family = AF_INET;
                             address.sin_addr.s_addr = htonl(INADDR_ANY);
                             address.sin_port = htons(static_cast<uint16_t>(m_port));
                             if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0) {
                                 blocker = fd;
                             } else {
                                 close(fd);
                                 QThread::msleep(20);
                             }
                         }
                     },
                     Qt::DirectConnection);
    {
        ChildProcess phone;
        ASSERT_TRUE(phone.launch(callerPipeline(m_port)));
        ASSERT_TRUE(waitEvents([&] { return m_reports.joined.load() == 1; }, 30000));
        expectCasting();
    }
    ASSERT_TRUE(waitEvents([&] { return m_reports.left.load() == 1; }, 30000));
    ASSERT_GE(blocker, 0) << "the port was never free to take";
    {
        // While the port is taken nobody is let in.
        ChildProcess early;
        ASSERT_TRUE(early.launch(callerPipeline(m_port)));
        lumi::test::serveEvents(3000);
        EXPECT_EQ(m_reports.joined.load(), 1);
    }
    close(blocker);
    ChildProcess phone;
    ASSERT_TRUE(callUntilJoined(phone, 2)) << "the listener did not come back once the port was free";
    expectCasting();
    phone.stop();
    m_tap.reset();
    m_graph->stopGraph();
}

// A phone that turns round mid-way: its picture changes size (and here colour) while the
// connection stays. The graph takes the new format and shows the new picture.
TEST_F(SrtListenerTest, APictureThatChangesSizeMidWayIsShownInItsNewSize)
{
    startListener();
    // The phone in this process, so that its size can change while it sends.
    GstElement* phone = launchPhone();
    ASSERT_NE(phone, nullptr);
    ASSERT_TRUE(waitEvents([&] { return m_reports.joined.load() == 1; }, 30000));
    expectCasting();

    GstElement* camera = gst_bin_get_by_name(GST_BIN(phone), "camera");
    GstElement* size = gst_bin_get_by_name(GST_BIN(phone), "size");
    gst_util_set_object_arg(G_OBJECT(camera), "pattern", "blue");
    GstCaps* smaller = gst_caps_from_string("video/x-raw,format=I420,width=160,height=120,framerate=15/1");
    g_object_set(size, "caps", smaller, nullptr);
    gst_caps_unref(smaller);
    gst_object_unref(camera);
    gst_object_unref(size);

    auto isBlue = [](const QImage& image) {
        if (image.isNull()) {
            return false;
        }
        const QColor c = image.pixelColor(image.width() / 2, image.height() / 2);
        return c.blue() > 180 && c.red() < 80 && c.green() < 80;
    };
    EXPECT_TRUE(waitEvents([&] { return isBlue(m_tap->lastFrame()); }, 30000))
        << "the new picture is not shown: " << qPrintable(m_tap->lastFrame().pixelColor(160, 120).name());
    // Still the same caller; the graph goes on.
    const int frames = m_tap->frames();
    EXPECT_TRUE(waitEvents([&] { return m_tap->frames() > frames + 15; }, 20000));
    EXPECT_TRUE(m_graph->isGraphRunning());
    EXPECT_TRUE(m_graph->isMixerConnected(m_id));
    EXPECT_EQ(m_reports.joined.load(), 1);
    EXPECT_EQ(m_reports.left.load(), 0);
    gst_element_set_state(phone, GST_STATE_NULL);
    gst_object_unref(phone);
    m_tap.reset();
    m_graph->stopGraph();
}

// While the mixer does not take the caller's pictures, only the newest one waits for it: once
// it takes them again, the next picture after the one it was holding is the latest the caller
// sent, not one from before.
// The colour of an I420 picture at its centre: 'r' red, 'b' blue, '?' anything else.
char centreColour(GstPad* pad, GstBuffer* buffer)
{
    GstCaps* caps = gst_pad_get_current_caps(pad);
    GstVideoInfo video;
    char colour = '?';
    GstVideoFrame frame;
    if (caps && gst_video_info_from_caps(&video, caps) && gst_video_frame_map(&frame, &video, buffer, GST_MAP_READ)) {
        const auto* u = static_cast<const guint8*>(GST_VIDEO_FRAME_COMP_DATA(&frame, 1));
        const auto* v = static_cast<const guint8*>(GST_VIDEO_FRAME_COMP_DATA(&frame, 2));
        const int at = GST_VIDEO_FRAME_COMP_HEIGHT(&frame, 1) / 2 * GST_VIDEO_FRAME_COMP_STRIDE(&frame, 1)
                       + GST_VIDEO_FRAME_COMP_WIDTH(&frame, 1) / 2;
        colour = v[at] > 180 && u[at] < 128 ? 'r' : u[at] > 180 && v[at] < 160 ? 'b' : '?';
        gst_video_frame_unmap(&frame);
    }
    if (caps) {
        gst_caps_unref(caps);
    }
    return colour;
}

// The first element of that factory in a bin (a new reference), or null.
GstElement* elementOfFactory(GstElement* bin, const char* factoryName)
{
    GstElement* found = nullptr;
    GstIterator* it = gst_bin_iterate_elements(GST_BIN(bin));
    GValue item = G_VALUE_INIT;
    while (!found && gst_iterator_next(it, &item) == GST_ITERATOR_OK) {
        auto* element = GST_ELEMENT(g_value_get_object(&item));
        GstElementFactory* factory = gst_element_get_factory(element);
        if (factory && g_str_equal(GST_OBJECT_NAME(factory), factoryName)) {
            found = GST_ELEMENT(gst_object_ref(element));
        }
        g_value_reset(&item);
    }
    g_value_unset(&item);
    gst_iterator_free(it);
    return found;
}

// The mixer's side stops taking pictures at each stage of the track's way in turn (the track's
// source, then the queue in front of the upload): while one picture is held there and the
// caller's picture changes colour, the pictures that come meanwhile wait at most one deep, so
// that what passes next, after the held one, is the newest.
TEST_F(SrtListenerTest, AHeldUpMixerGetsTheNewestPictureNext)
{
    startListener();
    GstElement* phone = launchPhone();
    ASSERT_NE(phone, nullptr);
    expectCasting();

    auto* listener = dynamic_cast<Medora::Source2::MediaSource*>(m_graph->findSource(m_id, SOURCE_TYPE_SERVER));
    ASSERT_NE(listener, nullptr);
    GstElement* appsrc = listener->getTrackElement(VEXA_MEDIA_TYPE_VIDEO, 0);
    ASSERT_NE(appsrc, nullptr);
    ASSERT_NE(listener->getUpload(), nullptr);
    GstElement* queue = elementOfFactory(listener->getUpload(), "queue");
    ASSERT_NE(queue, nullptr);
    GstElement* camera = gst_bin_get_by_name(GST_BIN(phone), "camera");

    // The colour of each picture leaving the stage, in order, and the pictures offered to the
    // stage while it holds one.
    struct Seen {
        QMutex lock;
        std::vector<char> colours; // 'r', 'b' or '?'
        std::atomic<bool> held{false};
        std::atomic<int> arrived{0};
    };
    struct Stage {
        const char* name;
        GstElement* element;  // its "src" pad is held; pictures offered are counted in front of it
        const char* pattern;  // the caller's new picture
        char from;            // colour before
        char to;              // colour after
    };
    const Stage stages[] = {
        {"the track's source", appsrc, "blue", 'r', 'b'},
        {"the queue in front of the upload", queue, "red", 'b', 'r'},
    };
    for (const Stage& stage : stages) {
        SCOPED_TRACE(stage.name);
        Seen seen;
        GstPad* pad = gst_element_get_static_pad(stage.element, "src");
        ASSERT_NE(pad, nullptr);
        const gulong record = gst_pad_add_probe(
            pad, GST_PAD_PROBE_TYPE_BUFFER,
            [](GstPad* pad, GstPadProbeInfo* info, gpointer data) {
                auto* seen = static_cast<Seen*>(data);
                const char colour = centreColour(pad, GST_PAD_PROBE_INFO_BUFFER(info));
                QMutexLocker locker(&seen->lock);
                seen->colours.push_back(colour);
                return GST_PAD_PROBE_OK;
            },
            &seen, nullptr);
        // The mixer's side stops taking pictures: the stage's streaming thread is held with one.
        const gulong hold = gst_pad_add_probe(
            pad, static_cast<GstPadProbeType>(GST_PAD_PROBE_TYPE_BLOCK | GST_PAD_PROBE_TYPE_BUFFER),
            [](GstPad*, GstPadProbeInfo*, gpointer data) {
                static_cast<Seen*>(data)->held = true;
                return GST_PAD_PROBE_OK;
            },
            &seen, nullptr);
        ASSERT_TRUE(waitEvents([&] { return seen.held.load(); }, 20000));
        // Pictures offered while the stage holds one: the track's source says it has enough of
        // each; the queue takes each on its sink pad.
        gulong offered = 0;
        GstPad* input = nullptr;
        if (stage.element == appsrc) {
            offered = g_signal_connect(appsrc, "enough-data", G_CALLBACK(+[](GstElement*, gpointer data) {
                                           ++static_cast<Seen*>(data)->arrived;
                                       }),
                                       &seen);
        } else {
            input = gst_element_get_static_pad(stage.element, "sink");
            offered = gst_pad_add_probe(
                input, GST_PAD_PROBE_TYPE_BUFFER,
                [](GstPad*, GstPadProbeInfo*, gpointer data) {
                    ++static_cast<Seen*>(data)->arrived;
                    return GST_PAD_PROBE_OK;
                },
                &seen, nullptr);
        }
        gst_util_set_object_arg(G_OBJECT(camera), "pattern", stage.pattern);
        // Two seconds of the caller's pictures come while the stage holds one: the last of them
        // have the new colour (the caller's delay is a fraction of that).
        EXPECT_TRUE(waitEvents([&] { return seen.arrived.load() >= 30; }, 60000))
            << "pictures offered while the stage held one: " << seen.arrived.load();
        size_t before = 0;
        {
            QMutexLocker locker(&seen.lock);
            before = seen.colours.size();
        }
        gst_pad_remove_probe(pad, hold);
        EXPECT_TRUE(waitEvents(
            [&] {
                QMutexLocker locker(&seen.lock);
                return seen.colours.size() >= before + 3;
            },
            20000));
        if (input) {
            gst_pad_remove_probe(input, offered);
            gst_object_unref(input);
        } else {
            g_signal_handler_disconnect(appsrc, offered);
        }
        gst_pad_remove_probe(pad, record);
        gst_object_unref(pad);
        QMutexLocker locker(&seen.lock);
        // The held picture may pass first (it had the old colour); the one after it is the
        // newest, of the new colour, and no picture of the old colour comes after it.
        std::string after(seen.colours.begin() + static_cast<long>(before), seen.colours.end());
        ASSERT_GE(after.size(), 3u);
        const size_t next = after[0] == stage.from ? 1 : 0;
        EXPECT_EQ(after[next], stage.to) << "pictures after the hold: " << after;
        EXPECT_EQ(after.find(stage.from, next), std::string::npos) << "pictures after the hold: " << after;
    }
    gst_object_unref(camera);
    gst_object_unref(queue);
    gst_element_set_state(phone, GST_STATE_NULL);
    gst_object_unref(phone);
    m_tap.reset();
    m_graph->stopGraph();
}

TEST_F(SrtListenerTest, RefusalsOfTheTrackOperations)
{
    Medora::VexaGstAudioOutputParam audio;
    EXPECT_EQ(m_graph->createServerSourceAsync(SERVER_SOURCE_SRT, 0, audio, 120, true), -1);
    EXPECT_EQ(m_graph->createServerSourceAsync(static_cast<SERVER_SOURCE_TYPE>(1), m_port, audio, 120, true), -1);
    const int id = m_graph->createServerSourceSync(SERVER_SOURCE_SRT, m_port, audio, 120, false);
    ASSERT_GE(id, 0);
    VexaGstMediaInfo info;
    EXPECT_FALSE(m_graph->getSourceMediaInfo(id, info)) << "no stream yet";
    bool added = false;
    EXPECT_FALSE(m_graph->getTrackStatus(VEXA_MEDIA_TYPE_VIDEO, id, 0, added));
    EXPECT_FALSE(m_graph->addTrack(VEXA_MEDIA_TYPE_VIDEO, id, 0));
    EXPECT_FALSE(m_graph->removeTrack(VEXA_MEDIA_TYPE_VIDEO, id, 0));
    const int test = m_graph->createVideoTestSourceSync(VIDEO_PATTERN_RED, QSize(64, 64), VexaGstFrameRate(15, 1));
    EXPECT_FALSE(m_graph->addTrack(VEXA_MEDIA_TYPE_VIDEO, test, 0)) << "not an SRT listener";
    EXPECT_FALSE(m_graph->getSourceMediaInfo(test, info));
    EXPECT_TRUE(m_graph->deleteSource(id));
}

} // namespace
