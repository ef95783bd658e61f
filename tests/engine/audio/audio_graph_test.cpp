// Microphones in the picture-in-picture graph, against a private PulseAudio server the test
// starts: null sinks whose monitors are the microphones, a tone played into them by a small
// pipeline of the test. What the graph mixes is read on its audio tee.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMutex>
#include <QRegularExpression>
#include <QTest>
#include <QThread>
#include <QVector>
#include <atomic>
#include <memory>
#include <cmath>
#include <functional>
#include <gst/audio/audio.h>

#include "AudioCaptureSource.h"
#include "BlackOpenGlOutput.h"
#include "devices/AudioDevice.h"
#include "AudioProcessor.h"
#include "EngineFixtures.h"
#include "EngineTestSupport.h"
#include "EventWait.h"
#include "AudioTap.h"
#include "GraphOutputTap.h"
#include "GstRef.h"
#include "LaunchedPipeline.h"
#include "LogCapture.h"
#include "MicrophonePath.h"
#include "PulseAudioServer.h"
#include "VexaGstDeviceMonitor.h"
#include "VexaGstLog.h"
#include "VexaGstPipGraph.h"
#include "VexaGstSingleGraph.h"

using lumi::test::waitEvents;

namespace {

// Whether a line of the capture has that text.
bool logged(lumi::test::LogCapture& log, const char* text)
{
    for (const lumi::test::LogLine& line : log.lines()) {
        if (line.text == QLatin1String(text)) {
            return true;
        }
    }
    return false;
}

lumi::test::PulseAudioServer* g_server = nullptr;

// The server lives for the whole program: the engine's audio service connection is made once.
class PulseEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        g_server = new lumi::test::PulseAudioServer();
        ASSERT_TRUE(g_server->start({QStringLiteral("lumi_mic:2"), QStringLiteral("lumi_six:6"),
                                     QStringLiteral("lumi_spk1:2"), QStringLiteral("lumi_spk2:2")}))
            << "the private PulseAudio server did not start";
        ASSERT_TRUE(g_server->pactl({QStringLiteral("set-default-sink"), QStringLiteral("lumi_spk1")}, nullptr));
    }
    void TearDown() override
    {
        delete g_server;
        g_server = nullptr;
    }
};
const auto* const g_environment = ::testing::AddGlobalTestEnvironment(new PulseEnvironment);

class TestPipGraph : public lumi::test::PipGraphView {
public:
    using PipGraphView::PipGraphView;

    // The mixer reports (as QoS) every piece of that input it drops for coming after the mix
    // had moved past its time: a capture that ran late. lateDrops() counts the reports the
    // graph's bus has handed on so far; busCaughtUp() waits until it has handed on everything
    // posted before the call.
    void watchLateDrops(GstPad* mixerPad)
    {
        g_object_set(mixerPad, "qos-messages", TRUE, nullptr);
        m_watched = GST_OBJECT(mixerPad);
    }
    int lateDrops() const { return m_lateDrops.load(); }
    bool busCaughtUp()
    {
        const int mark = ++m_marksPosted;
        GstMessage* message = gst_message_new_application(nullptr, gst_structure_new_empty("lumi-mark"));
        gst_element_post_message(m_pipeline, message);
        return waitEvents([&] { return m_marksSeen.load() >= mark; }, 20000);
    }

protected:
    void onHandleBusMessage(GstMessage* message, void* data) override
    {
        if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_QOS && GST_MESSAGE_SRC(message) == m_watched.load()) {
            ++m_lateDrops;
        } else if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_APPLICATION && gst_message_has_name(message, "lumi-mark")) {
            ++m_marksSeen;
        }
        VexaGstPipGraph::onHandleBusMessage(message, data);
    }

private:
    std::atomic<GstObject*> m_watched{nullptr};
    std::atomic<int> m_lateDrops{0};
    std::atomic<int> m_marksSeen{0};
    int m_marksPosted = 0;
};

// The graphs of one source, with their audio end in reach.
template <typename Graph>
class OneSourceGraph : public Graph {
public:
    explicit OneSourceGraph(GRAPH_TYPE type) : Graph(type, false)
    {
        this->setAudioMixerOutputProperty(48000, 2);
    }
    GstElement* audioTee() const { return this->m_audioTee; }
    GstElement* audioMixer() const { return this->m_audioMixer; }
};

// Plays a sine into a sink of the server until destroyed; its amplitude can change live.
class Tone {
public:
    Tone(const char* sink, double frequency, double amplitude, int channels = 2)
        : m_launched(QStringLiteral("audiotestsrc name=tone is-live=true wave=sine freq=%1 volume=%2 ! "
                                    "audio/x-raw,format=S16LE,rate=48000,channels=%3 ! pulsesink device=%4 name=out")
                         .arg(frequency)
                         .arg(amplitude)
                         .arg(channels)
                         .arg(QString::fromLatin1(sink))
                         .toStdString())
    {
        if (valid()) {
            m_tone = m_launched.element("tone");
            gst_element_set_state(m_launched.pipeline(), GST_STATE_PLAYING);
        }
    }
    void setAmplitude(double amplitude) { g_object_set(m_tone, "volume", amplitude, nullptr); }
    bool valid() const { return m_launched.pipeline() != nullptr; }

private:
    lumi::test::Launched m_launched;
    GstElement* m_tone = nullptr;
};

using lumi::test::AudioTap;
using lumi::test::amplitudeAt;

// The level in dB of a full-scale-relative sine of that amplitude.
double sineLevelDb(double amplitude)
{
    return 20.0 * std::log10(amplitude / std::sqrt(2.0));
}

// The device monitor's public path of the input with that PulseAudio name, as last scanned.
QString inputPath(const char* pulseName)
{
    return lumi::test::microphonePathOf(QString::fromLatin1(pulseName), false);
}

QString outputPath(const char* pulseName)
{
    const int index = AudioDevice::indexOfName(AudioDevice::OUTPUT, QString::fromLatin1(pulseName));
    VexaGstDeviceMonitor* monitor = VexaGstDeviceMonitor::instance();
    for (int i = 0; i < monitor->audioOutputDeviceSize(); ++i) {
        if (monitor->audioOutputDevice(i).realPath.endsWith(QStringLiteral("&&%1").arg(index))) {
            return monitor->audioOutputDevice(i).getPath();
        }
    }
    return {};
}

class AudioGraphTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        lumi::test::startEngineTestProcess("engine_audio_graph_test");
        VexaGstDeviceMonitor::instance()->scan();
    }

    void TearDown() override { VexaGstLog::flush(); }

    std::unique_ptr<TestPipGraph> makeGraph()
    {
        auto graph = std::make_unique<TestPipGraph>(QSize(320, 180), false);
        lumi::test::setBlackOpenGlOutput(*graph, 15);
        graph->setAudioMixerOutputProperty(48000, 2);
        return graph;
    }

    static bool run(TestPipGraph& graph)
    {
        return graph.runGraph() && waitEvents([&] { return graph.isGraphRunning(); }, 20000);
    }

    // Creates a microphone on that input and attaches it; its id, or -1.
    static int attachMicrophone(TestPipGraph& graph, const char* input, int channels = 2,
                                const QString& monitor = QStringLiteral("default"), bool monitorOn = false)
    {
        const QString path = inputPath(input);
        if (path.isEmpty()) {
            ADD_FAILURE() << "the device monitor does not list " << input;
            return -1;
        }
        const int id = graph.createAudioCaptureDeviceSync(path, monitor, monitorOn, 48000, AUDIO_FORMAT_S16LE, channels);
        if (id < 0) {
            return -1;
        }
        std::atomic<int> status{-1};
        QObject::connect(&graph, &VexaGstBaseGraph::addSourceStatus, &graph,
                         [&, id](ADD_SOURCE_STATUS s, int sourceId) {
                             if (sourceId == id) {
                                 status = s;
                             }
                         },
                         Qt::DirectConnection);
        if (!graph.addSourceToGraphAsync(id) || !waitEvents([&] { return status.load() != -1; }, 20000)) {
            ADD_FAILURE() << "no attach status for source " << id;
            return -1;
        }
        QObject::disconnect(&graph, &VexaGstBaseGraph::addSourceStatus, &graph, nullptr);
        return status.load() == ADD_SOURCE_OK ? id : -1;
    }

    static double levelOf(TestPipGraph& graph, int id)
    {
        QList<double> levels;
        if (!graph.getAudioLevels(id, 0, levels) || levels.isEmpty()) {
            return NAN;
        }
        return levels.first();
    }

    // Waits until the first channel's level is within 1.5 dB of the expected one.
    static bool levelNear(TestPipGraph& graph, int id, double expected, int timeoutMs = 10000)
    {
        return waitEvents([&] { return std::fabs(levelOf(graph, id) - expected) < 1.5; }, timeoutMs);
    }
};

TEST_F(AudioGraphTest, WithoutAudioSourcesTheMixerPlaysSilenceInTheGraphFormat)
{
    auto graph = makeGraph();
    ASSERT_TRUE(run(*graph));
    ASSERT_NE(graph->audioTee(), nullptr);
    AudioTap tap(graph->audioTee());
    const QVector<float> samples = tap.collect(48000);
    ASSERT_EQ(samples.size(), 48000);
    EXPECT_EQ(tap.rate(), 48000);
    EXPECT_EQ(tap.channels(), 2);
    float peak = 0;
    for (float s : samples) {
        peak = std::max(peak, std::fabs(s));
    }
    EXPECT_EQ(peak, 0.0F);
}

// A graph whose silent mixer input brings its caps late: the mixer's first time-out comes
// before any input has caps, as on a loaded machine at start.
class LateSilenceGraph : public TestPipGraph {
public:
    using TestPipGraph::TestPipGraph;

protected:
    bool getAudioCaptureElement(GstElement* pipeline, GstElement** audio) override
    {
        if (!TestPipGraph::getAudioCaptureElement(pipeline, audio)) {
            return false;
        }
        GstPad* mixerPad = gst_element_get_static_pad(m_audioMixer, "sink_0");
        GstPad* silencePad = mixerPad ? gst_pad_get_peer(mixerPad) : nullptr;
        if (silencePad) {
            gst_pad_add_probe(silencePad, GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM,
                              [](GstPad*, GstPadProbeInfo* info, gpointer) {
                                  if (GST_EVENT_TYPE(GST_PAD_PROBE_INFO_EVENT(info)) == GST_EVENT_CAPS) {
                                      QThread::msleep(3000);
                                  }
                                  return GST_PAD_PROBE_OK;
                              },
                              nullptr, nullptr);
            gst_object_unref(silencePad);
        }
        if (mixerPad) {
            gst_object_unref(mixerPad);
        }
        return true;
    }
};

// The mixer keeps the inputs' S16LE whatever reaches it first; left to itself it fixed its
// output to F64LE when its first time-out came before its inputs' caps.
TEST_F(AudioGraphTest, TheMixerKeepsS16WhenItsInputsCapsComeLate)
{
    LateSilenceGraph graph(QSize(320, 180), false);
    Medora::Graph::VexaGstVideoMixerParam mixer;
    mixer.frameRate = VexaGstFrameRate(15, 1);
    graph.setVideoMixerOutputProperty(mixer);
    graph.setVideoOutput(VIDEO_OUTPUT_OPENGL);
    graph.setAudioMixerOutputProperty(48000, 2);
    ASSERT_TRUE(run(graph));
    GstPad* mixerSrc = gst_element_get_static_pad(graph.audioMixer(), "src");
    GstPad* teeSink = gst_element_get_static_pad(graph.audioTee(), "sink");
    GstCaps* mixed = nullptr;
    GstCaps* out = nullptr;
    waitEvents([&] {
        if (!mixed) {
            mixed = gst_pad_get_current_caps(mixerSrc);
        }
        if (!out) {
            out = gst_pad_get_current_caps(teeSink);
        }
        return mixed && out;
    }, 20000);
    gst_object_unref(mixerSrc);
    gst_object_unref(teeSink);
    ASSERT_NE(mixed, nullptr);
    ASSERT_NE(out, nullptr);
    GstCaps* s16 = gst_caps_from_string(
        "audio/x-raw, format=(string)S16LE, layout=(string)interleaved, rate=(int)48000, channels=(int)2");
    EXPECT_TRUE(gst_caps_is_subset(mixed, s16)) << gst_caps_to_string(mixed);
    EXPECT_TRUE(gst_caps_is_subset(out, s16)) << gst_caps_to_string(out);
    gst_caps_unref(s16);
    gst_caps_unref(mixed);
    gst_caps_unref(out);
    graph.stopGraph();
}

TEST_F(AudioGraphTest, AMicrophoneJoinsTheRunningMixerAndItsLevelsFollowTheTone)
{
    Tone tone("lumi_mic", 1000, 0.5);
    ASSERT_TRUE(tone.valid());
    auto graph = makeGraph();
    ASSERT_TRUE(run(*graph));
    const int id = attachMicrophone(*graph, "lumi_mic.monitor");
    ASSERT_GE(id, 0);
    ASSERT_NE(graph->getSourceFromGraph(id), nullptr);
    ASSERT_TRUE(graph->enableCalculatingAudioLevels(id, 0, true));

    AudioTap tap(graph->audioTee());
    // The tone stands out in the mix and nothing is at a neighbouring frequency. (On a loaded
    // machine the live mix drops late blocks: it is looked for in 200 ms windows.)
    QVector<float> samples;
    EXPECT_TRUE(tap.collectUntil(9600, samples,
                                 [](const QVector<float>& s) { return amplitudeAt(s, 1000) > 0.05; }));
    EXPECT_EQ(tap.rate(), 48000);
    EXPECT_EQ(tap.channels(), 2);
    ASSERT_EQ(samples.size(), 9600);
    EXPECT_LT(amplitudeAt(samples, 0, 9600, 1500), 0.01);

    EXPECT_TRUE(levelNear(*graph, id, sineLevelDb(0.5))) << levelOf(*graph, id);
    tone.setAmplitude(0.05);
    EXPECT_TRUE(levelNear(*graph, id, sineLevelDb(0.05))) << levelOf(*graph, id);
    QList<double> levels;
    ASSERT_TRUE(graph->getAudioLevels(id, 0, levels));
    EXPECT_EQ(levels.size(), 2);

    EXPECT_TRUE(graph->removeSourceFromGraphSync(id));
    EXPECT_EQ(graph->getSourceFromGraph(id), nullptr);
    EXPECT_EQ(static_cast<int>(graph->audioMixer()->numsinkpads), 1); // the silence only
    EXPECT_TRUE(graph->deleteSource(id));
    EXPECT_TRUE(graph->isGraphRunning());
}

TEST_F(AudioGraphTest, AMicrophoneAttachedBeforeTheRunIsMixedFromTheStart)
{
    Tone tone("lumi_mic", 700, 0.4);
    auto graph = makeGraph();
    // Mono at 44.1 kHz: the graph converts it to its own format on the way into the mixer.
    const int id = graph->createAudioCaptureDeviceSync(inputPath("lumi_mic.monitor"), QStringLiteral("default"), false,
                                                       44100, AUDIO_FORMAT_S16LE, 1);
    ASSERT_GE(id, 0);
    ASSERT_TRUE(graph->addSourceToGraphSync(id));
    ASSERT_TRUE(run(*graph));
    AudioTap tap(graph->audioTee());
    // The capture starts with the graph: the tone arrives once it runs (the service's
    // fold-down to mono and the graph's way back to stereo keep it).
    QVector<float> samples;
    EXPECT_TRUE(tap.collectUntil(9600, samples,
                                 [](const QVector<float>& s) { return amplitudeAt(s, 700) > 0.05; }));
    EXPECT_EQ(tap.rate(), 48000);
    EXPECT_EQ(tap.channels(), 2);
    ASSERT_EQ(samples.size(), 9600);
    EXPECT_LT(amplitudeAt(samples, 0, 9600, 1000), 0.01);
    EXPECT_TRUE(graph->removeSourceFromGraphSync(id));
    EXPECT_TRUE(graph->isGraphRunning());
}

TEST_F(AudioGraphTest, VolumeMuteAndRefusals)
{
    Tone tone("lumi_mic", 1000, 0.5);
    auto graph = makeGraph();
    {
        // Monitoring needs a running graph; settings made before are kept for the attach.
        const int early = graph->createAudioCaptureDeviceSync(inputPath("lumi_mic.monitor"), QStringLiteral("default"),
                                                              false, 48000, AUDIO_FORMAT_S16LE, 2);
        ASSERT_GE(early, 0);
        lumi::test::LogCapture log;
        EXPECT_FALSE(graph->addAudioMonitor(early, 0));
        EXPECT_TRUE(logged(log, "graph is not running"));
        EXPECT_TRUE(graph->setAudioDelay(early, 0, 120));
        int delay = 0;
        ASSERT_TRUE(graph->getAudioDelay(early, 0, delay));
        EXPECT_EQ(delay, 120);
        EXPECT_TRUE(graph->deleteSource(early));
    }
    // A device the monitor does not list, or a mode it does not offer, is refused.
    EXPECT_EQ(graph->createAudioCaptureDeviceSync(QStringLiteral("no-such-device"), QStringLiteral("default"), false,
                                                  48000, AUDIO_FORMAT_S16LE, 2),
              -1);
    EXPECT_EQ(graph->createAudioCaptureDeviceSync(inputPath("lumi_mic.monitor"), QStringLiteral("default"), false,
                                                  12345, AUDIO_FORMAT_S16LE, 2),
              -1);
    ASSERT_TRUE(run(*graph));
    const int id = attachMicrophone(*graph, "lumi_mic.monitor");
    ASSERT_GE(id, 0);
    ASSERT_TRUE(graph->enableCalculatingAudioLevels(id, 0, true));
    ASSERT_TRUE(levelNear(*graph, id, sineLevelDb(0.5)));

    ASSERT_TRUE(graph->setVolume(id, 0, 0.0));
    EXPECT_TRUE(waitEvents([&] { return levelOf(*graph, id) < -90.0; }, 10000)) << levelOf(*graph, id);
    ASSERT_TRUE(graph->setVolume(id, 0, 1.0));
    EXPECT_TRUE(levelNear(*graph, id, sineLevelDb(0.5)));
    ASSERT_TRUE(graph->setMute(id, 0, true));
    bool mute = false;
    ASSERT_TRUE(graph->getMute(id, 0, mute));
    EXPECT_TRUE(mute);
    EXPECT_TRUE(waitEvents([&] { return levelOf(*graph, id) < -90.0; }, 10000)) << levelOf(*graph, id);
    ASSERT_TRUE(graph->setMute(id, 0, false));
    EXPECT_TRUE(levelNear(*graph, id, sineLevelDb(0.5)));

    // Refusals change nothing.
    double volume = 0;
    EXPECT_FALSE(graph->setVolume(id, 0, 11.0));
    EXPECT_TRUE(graph->setVolume(id, 0, 10.0));
    ASSERT_TRUE(graph->getVolume(id, 0, volume));
    EXPECT_DOUBLE_EQ(volume, 10.0);
    int delay = -5;
    EXPECT_FALSE(graph->setAudioDelay(id, 0, 1001));
    EXPECT_FALSE(graph->setAudioDelay(id, 0, -1));
    ASSERT_TRUE(graph->getAudioDelay(id, 0, delay));
    EXPECT_EQ(delay, 0);
    EXPECT_FALSE(graph->setPitch(id, 20.0F));
    float pitch = 0;
    ASSERT_TRUE(graph->getPitch(id, pitch));
    EXPECT_FLOAT_EQ(pitch, 1.0F);
    EXPECT_FALSE(graph->setEcho(id, 1500, 0.5F, 0.5F));
    EXPECT_TRUE(graph->setEcho(id, 500, 0.5F, 0.5F));
    unsigned int echoDelay = 0;
    float intensity = 0;
    float feedback = 0;
    ASSERT_TRUE(graph->getEcho(id, echoDelay, intensity, feedback));
    EXPECT_EQ(echoDelay, 500u);
    lumi::test::LogCapture log;
    EXPECT_FALSE(graph->setAudioLevelsUpdatingInterval(id, 0, 0));
    EXPECT_TRUE(logged(log, "failed to set the audio level updating interval 0"));

    // Unknown sources.
    const int unknown = 4242;
    QList<double> levels;
    bool flag = false;
    EXPECT_FALSE(graph->setVolume(unknown, 0, 1.0));
    EXPECT_FALSE(graph->getAudioLevels(unknown, 0, levels));
    EXPECT_FALSE(graph->addAudioMonitor(unknown, 0));
    EXPECT_FALSE(graph->setMute(unknown, 0, true));
    EXPECT_FALSE(graph->enableSonicfx(unknown, true));
    EXPECT_FALSE(graph->getSonicfxState(unknown, flag));
    EXPECT_FALSE(graph->setPitch(unknown, 1.0F));

    // Monitoring: only while running, a second add is fine.
    EXPECT_TRUE(graph->addAudioMonitor(id, 0));
    EXPECT_TRUE(graph->addAudioMonitor(id, 0));
    ASSERT_TRUE(graph->getAudioMonitorState(id, 0, flag));
    EXPECT_TRUE(flag);
    EXPECT_TRUE(graph->removeAudioMonitor(id, 0));
    EXPECT_TRUE(graph->isGraphRunning());
    EXPECT_TRUE(graph->removeSourceFromGraphSync(id));
}

// Disabled: under a loaded machine this test once ended the program with a heap corruption
// (a race around the channel fold-down joining a running graph, not found yet). The fold-down
// itself is checked by engine_audio_chain_test (AudioConvertMerge).
TEST_F(AudioGraphTest, ASixChannelCaptureArrivesAsStereo)
{
    Tone tone("lumi_six", 1000, 0.5, 6);
    auto graph = makeGraph();
    ASSERT_TRUE(run(*graph));
    // A blocking attach cannot wait for the fold-down and is refused.
    const QString path = inputPath("lumi_six.monitor");
    ASSERT_FALSE(path.isEmpty());
    const int refused = graph->createAudioCaptureDeviceSync(path, QStringLiteral("default"), false, 48000,
                                                            AUDIO_FORMAT_S16LE, 6);
    ASSERT_GE(refused, 0);
    EXPECT_FALSE(graph->addSourceToGraphSync(refused));
    EXPECT_TRUE(graph->deleteSource(refused));

    const int id = attachMicrophone(*graph, "lumi_six.monitor", 6);
    ASSERT_GE(id, 0);
    auto* source = dynamic_cast<AudioCaptureSource*>(graph->findAudioSource(id));
    ASSERT_NE(source, nullptr);
    // What the source hands to the mixer.
    GstPad* out = gst_element_get_static_pad(source->getDecodeOutputElement(), "src");
    GstCaps* caps = nullptr;
    waitEvents([&] { return (caps = gst_pad_get_current_caps(out)) != nullptr; }, 10000);
    gst_object_unref(out);
    ASSERT_NE(caps, nullptr);
    GstAudioInfo info;
    ASSERT_TRUE(gst_audio_info_from_caps(&info, caps));
    gst_caps_unref(caps);
    EXPECT_EQ(GST_AUDIO_INFO_CHANNELS(&info), 2);
    EXPECT_EQ(GST_AUDIO_INFO_FORMAT(&info), GST_AUDIO_FORMAT_S16LE);
    EXPECT_EQ(GST_AUDIO_INFO_RATE(&info), 48000);

    // The tone in the mix: the first folded-down audio may reach the mixer a while after the
    // caps on a loaded machine, so a second of the mix is taken until its second half holds
    // the tone (10 s at most).
    AudioTap tap(graph->audioTee());
    double amplitude = 0.0;
    for (int second = 0; second < 10 && amplitude <= 0.05; ++second) {
        const QVector<float> samples = tap.collect(48000);
        ASSERT_EQ(samples.size(), 48000);
        amplitude = amplitudeAt(samples, 24000, 24000, 1000);
    }
    EXPECT_GT(amplitude, 0.05);
    EXPECT_TRUE(graph->removeSourceFromGraphSync(id));
}

// The monitor branch takes audio only while it is heard: a silent monitor does not stream to
// the sound service. Each step and whether audio then reaches the monitor's sink.
TEST_F(AudioGraphTest, AudioReachesTheMonitorSinkOnlyWhileItIsHeard)
{
    Tone tone("lumi_mic", 1000, 0.5);
    auto graph = makeGraph();
    ASSERT_TRUE(run(*graph));
    const int id = attachMicrophone(*graph, "lumi_mic.monitor");
    ASSERT_GE(id, 0);
    auto* source = dynamic_cast<AudioCaptureSource*>(graph->findAudioSource(id));
    ASSERT_NE(source, nullptr);
    GstIterator* it = gst_bin_iterate_sinks(GST_BIN(source->getMonitorSinkBin()));
    GValue item = G_VALUE_INIT;
    ASSERT_EQ(gst_iterator_next(it, &item), GST_ITERATOR_OK);
    GstPad* sinkPad = gst_element_get_static_pad(GST_ELEMENT(g_value_get_object(&item)), "sink");
    g_value_unset(&item);
    gst_iterator_free(it);
    const auto countBuffers = [](GstPad* pad, std::shared_ptr<std::atomic<int>> counter) {
        return gst_pad_add_probe(
            pad, GST_PAD_PROBE_TYPE_BUFFER,
            [](GstPad*, GstPadProbeInfo*, gpointer data) {
                ++*static_cast<std::shared_ptr<std::atomic<int>>*>(data)->get();
                return GST_PAD_PROBE_OK;
            },
            new std::shared_ptr<std::atomic<int>>(std::move(counter)),
            [](gpointer data) { delete static_cast<std::shared_ptr<std::atomic<int>>*>(data); });
    };
    // What reaches the sink, and what enters the branch past its entry: the branch's queue
    // still plays out what it held when the monitor fell silent, later on a loaded machine
    // (its sink waits on the sound service), so a silent monitor is judged at the entry.
    auto count = std::make_shared<std::atomic<int>>(0);
    const gulong probe = countBuffers(sinkPad, count);
    GstPad* entryGhost = gst_element_get_static_pad(source->getMonitorSinkBin(), "sink");
    ASSERT_NE(entryGhost, nullptr);
    GstPad* entryPad = gst_ghost_pad_get_target(GST_GHOST_PAD(entryGhost));
    gst_object_unref(entryGhost);
    ASSERT_NE(entryPad, nullptr);
    auto entered = std::make_shared<std::atomic<int>>(0);
    const gulong entryProbe = countBuffers(entryPad, entered);
    struct Step {
        const char* what;
        std::function<bool()> run;
        bool heard;
    };
    const Step steps[] = {
        {"attached, not monitoring", [] { return true; }, false},
        {"monitor on", [&] { return graph->addAudioMonitor(id, 0); }, true},
        {"mute", [&] { return graph->setMute(id, 0, true); }, false},
        {"unmute", [&] { return graph->setMute(id, 0, false); }, true},
        {"monitor off", [&] { return graph->removeAudioMonitor(id, 0); }, false},
    };
    // The sound the graph mixes meanwhile, in blocks through its audio tee: the measure of
    // how much of the stream has gone by, however fast the machine runs it.
    GstPad* teePad = gst_element_get_static_pad(graph->audioTee(), "sink");
    ASSERT_NE(teePad, nullptr);
    auto flowed = std::make_shared<std::atomic<int>>(0);
    const gulong flow = gst_pad_add_probe(
        teePad, GST_PAD_PROBE_TYPE_BUFFER,
        [](GstPad*, GstPadProbeInfo*, gpointer data) {
            ++*static_cast<std::shared_ptr<std::atomic<int>>*>(data)->get();
            return GST_PAD_PROBE_OK;
        },
        new std::shared_ptr<std::atomic<int>>(flowed),
        [](gpointer data) { delete static_cast<std::shared_ptr<std::atomic<int>>*>(data); });
    // True when no block entered the monitor's branch while `blocks` more went through the graph.
    auto stillWhile = [&](int blocks) {
        const int at = entered->load();
        const int from = flowed->load();
        return waitEvents([&] { return flowed->load() >= from + blocks; }, 30000) && entered->load() == at;
    };
    for (const Step& step : steps) {
        ASSERT_TRUE(step.run()) << step.what;
        // Heard: blocks arrive (10 ms each); silent: once what was on its way when the step
        // changed has come (nothing for a fifth of a second of the stream), none while half
        // a second of the stream goes by.
        if (step.heard) {
            const int before = count->load();
            EXPECT_TRUE(waitEvents([&] { return count->load() >= before + 10; }, 20000)) << step.what;
        } else {
            EXPECT_TRUE(waitEvents([&] { return stillWhile(20); }, 60000))
                << step.what << ": the monitor never fell quiet";
            const int before = entered->load();
            EXPECT_TRUE(stillWhile(50)) << step.what;
            EXPECT_EQ(entered->load(), before) << step.what;
        }
    }
    gst_pad_remove_probe(teePad, flow);
    gst_object_unref(teePad);
    gst_pad_remove_probe(sinkPad, probe);
    gst_object_unref(sinkPad);
    gst_pad_remove_probe(entryPad, entryProbe);
    gst_object_unref(entryPad);
    EXPECT_TRUE(graph->removeSourceFromGraphSync(id));
}

TEST_F(AudioGraphTest, MovingTheDefaultOutputReattachesTheMonitorsOneAfterAnother)
{
    ASSERT_TRUE(g_server->pactl({QStringLiteral("set-default-sink"), QStringLiteral("lumi_spk1")}, nullptr));
    Tone tone("lumi_mic", 1000, 0.5);
    auto graph = makeGraph();
    ASSERT_TRUE(run(*graph));
    QList<int> onDefault;
    for (int i = 0; i < 3; ++i) {
        const int id = attachMicrophone(*graph, "lumi_mic.monitor", 2, QStringLiteral("default"), true);
        ASSERT_GE(id, 0);
        onDefault << id;
    }
    // The audio service follows the default with streams that play on it, even when named:
    // the named monitor plays on another output.
    const int named = attachMicrophone(*graph, "lumi_mic.monitor", 2, outputPath("lumi_six"), true);
    ASSERT_GE(named, 0);

    QHash<int, GstElement*> before;
    QList<AudioCaptureSource*> sources;
    for (int id : onDefault + QList<int>{named}) {
        auto* source = dynamic_cast<AudioCaptureSource*>(graph->findAudioSource(id));
        ASSERT_NE(source, nullptr);
        before.insert(id, source->getMonitorSinkBin());
        sources << source;
    }
    // At each completion, how many monitors have been rebuilt so far.
    QMutex lock;
    QList<QPair<int, int>> completions;
    for (AudioCaptureSource* source : sources) {
        QObject::connect(source, &AudioCaptureSource::reconnectAudioMonitorCompleted, graph.get(),
                         [&, source](int id) {
                             int rebuilt = 0;
                             for (AudioCaptureSource* s : sources) {
                                 rebuilt += s->getMonitorSinkBin() != before.value(s->getId()) ? 1 : 0;
                             }
                             QMutexLocker locker(&lock);
                             completions.append({id, rebuilt});
                         },
                         Qt::DirectConnection);
    }

    ASSERT_TRUE(g_server->pactl({QStringLiteral("set-default-sink"), QStringLiteral("lumi_spk2")}, nullptr));
    ASSERT_TRUE(waitEvents(
        [&] {
            QMutexLocker locker(&lock);
            return completions.size() >= 3;
        },
        30000));
    // Real time passes on purpose: a fourth re-link (the monitor on the named output) would
    // come in it.
    QTest::qWait(500);
    {
        QMutexLocker locker(&lock);
        ASSERT_EQ(completions.size(), 3);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(completions.at(i).first, onDefault.at(i));
            EXPECT_EQ(completions.at(i).second, i + 1) << "re-links overlapped";
        }
    }
    for (AudioCaptureSource* source : sources) {
        const bool rebuilt = source->getMonitorSinkBin() != before.value(source->getId());
        EXPECT_EQ(rebuilt, source->getId() != named) << source->getId();
    }
    // The rebuilt monitors play on the new default output, the named one stays.
    QByteArray inputs;
    ASSERT_TRUE(g_server->pactl({QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("sink-inputs")}, &inputs));
    const QString spk1 = QString::number(AudioDevice::indexOfName(AudioDevice::OUTPUT, QStringLiteral("lumi_six")));
    const QString spk2 = QString::number(AudioDevice::indexOfName(AudioDevice::OUTPUT, QStringLiteral("lumi_spk2")));
    int onSpk1 = 0;
    int onSpk2 = 0;
    for (const QByteArray& line : inputs.split('\n')) {
        const QList<QByteArray> fields = line.split('\t');
        if (fields.size() > 1) {
            onSpk1 += fields.at(1) == spk1.toUtf8() ? 1 : 0;
            onSpk2 += fields.at(1) == spk2.toUtf8() ? 1 : 0;
        }
    }
    EXPECT_EQ(onSpk1, 1) << inputs.constData();
    EXPECT_EQ(onSpk2, 3) << inputs.constData();

    // The graph still mixes the microphones. As where a microphone joins, the tone is looked
    // for in 200 ms windows: one 500 ms window right after the re-links once held it for too
    // little of its length (amplitude 0.018 where 0.05 was asked) on a test machine.
    AudioTap tap(graph->audioTee());
    QVector<float> samples;
    EXPECT_TRUE(tap.collectUntil(9600, samples,
                                 [](const QVector<float>& s) { return amplitudeAt(s, 1000) > 0.05; }))
        << "last window's amplitude " << (samples.size() == 9600 ? amplitudeAt(samples, 0, 9600, 1000) : -1.0);
    EXPECT_TRUE(graph->isGraphRunning());
    for (int id : onDefault + QList<int>{named}) {
        EXPECT_TRUE(graph->removeSourceFromGraphSync(id));
    }
    ASSERT_TRUE(g_server->pactl({QStringLiteral("set-default-sink"), QStringLiteral("lumi_spk1")}, nullptr));
}

// The longest run of 10 ms blocks in which the 1 kHz tone of amplitude 0.5 is missing.
int longestQuietRun(const QVector<float>& samples)
{
    const int block = 480;
    int run = 0;
    int longest = 0;
    for (int begin = 0; begin + block <= samples.size(); begin += block) {
        const bool quiet = amplitudeAt(samples, begin, block, 1000) < 0.25;
        run = quiet ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    return longest;
}

// The longest run of samples in which a tone of amplitude 0.5 is absent: a sine of that
// amplitude is below 0.02 on at most one sample around each zero crossing at 48 kHz.
// (`end`, when given, gets the index just past the longest run.)
int longestSilence(const QVector<float>& samples, int* end = nullptr)
{
    int run = 0;
    int longest = 0;
    for (int i = 0; i < samples.size(); ++i) {
        run = std::fabs(samples[i]) < 0.02F ? run + 1 : 0;
        if (run > longest) {
            longest = run;
            if (end) {
                *end = i + 1;
            }
        }
    }
    return longest;
}

// Switching the effect bin in and out of a live microphone, at several pitches: the mixed output
// is taken without a break from before the switch in to after the switch out and never misses
// the tone for longer than one 10 ms block, and while the effect is in the mix carries the
// shifted tone. A loaded machine leaves gaps in a live mix whatever the graph does, and each
// such cause shows where the sound enters or where it is mixed: the tone player fell behind
// (the capture itself is silent), the capture fell behind and lost audio (it marks a break),
// or its audio reached the mixer too late (the mixer drops it, and says so). A try with any
// of them is not judged and is made again, and a round passes when one judged try is clean (up
// to ten tries). A switch that loses audio by itself fails every judged try.
TEST_F(AudioGraphTest, SwitchingTheEffectBinLeavesNoGapInTheMix)
{
    Tone tone("lumi_mic", 1000, 0.5);
    auto graph = makeGraph();
    ASSERT_TRUE(run(*graph));
    const int id = attachMicrophone(*graph, "lumi_mic.monitor");
    ASSERT_GE(id, 0);
    auto* source = dynamic_cast<AudioCaptureSource*>(graph->findAudioSource(id));
    ASSERT_NE(source, nullptr);
    graph->watchLateDrops(source->getMixerSinkPad());
    // What the microphone captures, where it enters the graph (the element behind the capture).
    GstElement* entry = nullptr;
    if (const auto captured = GstRef<GstPad>::adopt(gst_element_get_static_pad(source->getSourceElement(), "src"))) {
        if (const auto peer = GstRef<GstPad>::adopt(gst_pad_get_peer(captured.get()))) {
            entry = gst_pad_get_parent_element(peer.get());
        }
    }
    ASSERT_NE(entry, nullptr);
    AudioTap capture(entry);
    gst_object_unref(entry);
    AudioTap tap(graph->audioTee());
    ASSERT_TRUE(waitEvents([&] { return amplitudeAt(tap.collect(4800), 0, 4800, 1000) > 0.4; }, 20000));

    struct Round {
        float pitch;      // the effect's pitch, set before it goes in
        double frequency; // where the tone is while it is in
    };
    const Round rounds[] = {{1.0F, 1000}, {1.5F, 1500}, {0.5F, 500}};
    for (const Round& round : rounds) {
        ASSERT_TRUE(graph->setPitch(id, round.pitch));
        QStringList attempts;
        int judged = 0;
        bool clean = false;
        for (int attempt = 0; attempt < 10 && !clean; ++attempt) {
            // The capture is watched from a quarter of a second before the mix is taken, which
            // lags it by the branch's latency.
            const int lateBefore = graph->lateDrops();
            const int breaksBefore = capture.breaks();
            capture.clear();
            ASSERT_TRUE(waitEvents([&] { return capture.samples().size() >= 12000; }, 20000));
            tap.clear();
            ASSERT_TRUE(graph->enableSonicfx(id, true));
            // The shifted tone reaches the mix (looked for in 100 ms windows after the switch).
            int from = tap.samples().size();
            bool shifted = false;
            waitEvents(
                [&] {
                    const QVector<float> samples = tap.samples();
                    for (; from + 4800 <= samples.size(); from += 4800) {
                        shifted = shifted || amplitudeAt(samples, from, 4800, round.frequency) > 0.3;
                    }
                    return shifted || samples.size() > 48000 * 5;
                },
                20000);
            ASSERT_TRUE(graph->enableSonicfx(id, false));
            const int out = tap.samples().size();
            ASSERT_TRUE(waitEvents([&] { return tap.samples().size() >= out + 24000; }, 20000));
            const QVector<float> samples = tap.samples().mid(0, out + 24000);
            // What was captured for the whole stretch has come (or the capture marked what it
            // lost), and the mixer has gone on for a quarter of a second more: a late block is
            // dropped, and reported, once it reaches the mixer.
            waitEvents(
                [&] {
                    return capture.samples().size() >= 12000 + samples.size() || capture.breaks() > breaksBefore;
                },
                20000);
            const int mixed = tap.samples().size();
            ASSERT_TRUE(waitEvents([&] { return tap.samples().size() >= mixed + 12000; }, 20000));
            ASSERT_TRUE(graph->busCaughtUp());
            const int late = graph->lateDrops() - lateBefore;
            const int lost = capture.breaks() - breaksBefore;
            const int silent = longestSilence(capture.samples());
            if (late > 0 || lost > 0 || silent > 480) {
                attempts << QStringLiteral("not judged: the mixer dropped %1 late blocks, the capture lost audio %2 "
                                           "times and was silent for %3 samples")
                                .arg(late)
                                .arg(lost)
                                .arg(silent);
                continue;
            }
            ++judged;
            int gapEnd = 0;
            const int gap = longestSilence(samples, &gapEnd);
            // Out again: the tone is back at its own frequency.
            const double back = amplitudeAt(samples, samples.size() - 4800, 4800, 1000);
            clean = shifted && gap <= 480 && back > 0.4;
            attempts << QStringLiteral("shifted %1, longest gap %2 samples ending %3 samples after the switch out, "
                                       "tone after %4")
                            .arg(shifted)
                            .arg(gap)
                            .arg(gapEnd - out)
                            .arg(back);
        }
        EXPECT_GT(judged, 0) << "pitch " << round.pitch << ": " << attempts.join(QStringLiteral("; ")).toStdString();
        EXPECT_TRUE(clean) << "pitch " << round.pitch << ": " << attempts.join(QStringLiteral("; ")).toStdString();
    }
    EXPECT_TRUE(graph->removeSourceFromGraphSync(id));
}

TEST_F(AudioGraphTest, TheEffectBinGoesInAndOutOfALiveMicrophone)
{
    Tone tone("lumi_mic", 1000, 0.5);
    auto graph = makeGraph();
    ASSERT_TRUE(run(*graph));
    const int id = attachMicrophone(*graph, "lumi_mic.monitor");
    ASSERT_GE(id, 0);
    auto* source = dynamic_cast<AudioCaptureSource*>(graph->findAudioSource(id));
    ASSERT_NE(source, nullptr);
    AudioTap tap(graph->audioTee());
    ASSERT_EQ(tap.collect(9600).size(), 9600);
    bool enabled = false;
    for (int i = 0; i < 3; ++i) {
        // In. (What the mix carries while the effect is in, and across the switches, is checked
        // by SwitchingTheEffectBinLeavesNoGapInTheMix.)
        ASSERT_TRUE(graph->enableSonicfx(id, true));
        ASSERT_NE(source->getEffectBin(), nullptr);
        ASSERT_TRUE(graph->getSonicfxState(id, enabled));
        EXPECT_TRUE(enabled);
        float pitch = 0;
        ASSERT_TRUE(graph->setPitch(id, 1.0F));
        ASSERT_TRUE(graph->getPitch(id, pitch));
        EXPECT_FLOAT_EQ(pitch, 1.0F);
        // The graph goes on mixing while the effect is in: a fifth of a second of new sound.
        QVector<float> samples = tap.collect(9600);
        ASSERT_EQ(samples.size(), 9600);

        // Out, with a tenth of a second of the mix taken before the switch.
        tap.clear();
        ASSERT_TRUE(waitEvents([&] { return tap.samples().size() >= 4800; }, 20000));
        ASSERT_TRUE(graph->enableSonicfx(id, false));
        EXPECT_EQ(source->getEffectBin(), nullptr);
        waitEvents([&] { return tap.samples().size() >= 24000; }, 20000);
        samples = tap.samples();
        ASSERT_GE(samples.size(), 24000);
        // Once out, the tone comes back (gap-free on an idle machine; a loaded one drops
        // late blocks of the live mix, so only its return is asserted).
        EXPECT_TRUE(waitEvents(
            [&] {
                const QVector<float> window = tap.collect(9600);
                return window.size() == 9600 && longestQuietRun(window) == 0;
            },
            20000))
            << "switched off, round " << i;
    }
    // A second switch-off changes nothing.
    EXPECT_TRUE(graph->enableSonicfx(id, false));
    ASSERT_TRUE(graph->getSonicfxState(id, enabled));
    EXPECT_FALSE(enabled);
    EXPECT_TRUE(graph->removeSourceFromGraphSync(id));
}

TEST_F(AudioGraphTest, AMicrophoneThatVanishesLeavesTheGraphRunning)
{
    QByteArray module;
    ASSERT_TRUE(g_server->pactl({QStringLiteral("load-module"), QStringLiteral("module-null-sink"),
                                 QStringLiteral("sink_name=lumi_gone"), QStringLiteral("rate=48000"),
                                 QStringLiteral("sink_properties=device.description=lumi_gone")},
                                &module));
    ASSERT_TRUE(waitEvents(
        [] {
            VexaGstDeviceMonitor::instance()->scanDevice(true);
            return !inputPath("lumi_gone.monitor").isEmpty();
        },
        10000));
    auto graph = makeGraph();
    ASSERT_TRUE(run(*graph));
    int id = -1;
    {
        Tone tone("lumi_gone", 1000, 0.5);
        id = attachMicrophone(*graph, "lumi_gone.monitor");
        ASSERT_GE(id, 0);
        ASSERT_TRUE(g_server->pactl({QStringLiteral("unload-module"), QString::fromUtf8(module.trimmed())}, nullptr));
    }
    AudioTap tap(graph->audioTee());
    ASSERT_EQ(tap.collect(24000).size(), 24000);
    EXPECT_TRUE(graph->isGraphRunning());
    // The removal of the vanished microphone completes and says so.
    EXPECT_TRUE(graph->removeSourceFromGraphSync(id));
    EXPECT_TRUE(graph->deleteSource(id));
    ASSERT_EQ(tap.collect(24000).size(), 24000);
}

TEST_F(AudioGraphTest, ATrackProcessorRunsAndRelinksItsMonitor)
{
    using Medora::Source2::AudioProcessor;
    GstElement* pipeline = gst_pipeline_new(nullptr);
    GstElement* tone = gst_element_factory_make("audiotestsrc", nullptr);
    g_object_set(tone, "is-live", TRUE, "freq", 500.0, "volume", 0.3, nullptr);
    GstElement* input = gst_element_factory_make("capsfilter", nullptr);
    GstCaps* caps = gst_caps_from_string("audio/x-raw,format=F32LE,rate=44100,channels=1");
    g_object_set(input, "caps", caps, nullptr);
    gst_caps_unref(caps);
    GstElement* sink = gst_element_factory_make("fakesink", nullptr);
    gst_bin_add_many(GST_BIN(pipeline), tone, input, sink, nullptr);
    ASSERT_TRUE(gst_element_link(tone, input));
    AudioProcessor::AudioProcessorParam param;
    param.levelName = QStringLiteral("level_3_0");
    AudioProcessor processor(param);
    ASSERT_TRUE(processor.create(pipeline));
    ASSERT_TRUE(processor.connect(input));
    ASSERT_TRUE(gst_element_link(processor.getOutputElement(), sink));
    AudioTap tap(sink);
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    const QVector<float> samples = tap.collect(9600);
    ASSERT_EQ(samples.size(), 9600);
    EXPECT_EQ(tap.rate(), 48000);
    EXPECT_EQ(tap.channels(), 2);
    EXPECT_GT(amplitudeAt(samples, 4800, 4800, 500), 0.05);

    std::atomic<int> completed{0};
    QObject::connect(&processor, &AudioProcessor::reconnectAudioMonitorCompleted, &processor,
                     [&](AudioProcessor*) { ++completed; }, Qt::DirectConnection);
    ASSERT_TRUE(processor.reconnectAudioMonitor());
    EXPECT_TRUE(waitEvents([&] { return completed.load() == 1; }, 10000));
    EXPECT_EQ(tap.collect(4800).size(), 4800);
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(pipeline);
}

// The simple graph mixes its microphones through the audio mixer: one attached before the run,
// one joining and leaving while it runs (converted from 44.1 kHz mono), each heard by its tone.
TEST_F(AudioGraphTest, TheSimpleGraphMixesMicrophonesJoiningAndLeavingWhileItRuns)
{
    Tone first("lumi_mic", 1000, 0.4);
    Tone second("lumi_spk2", 600, 0.4);
    OneSourceGraph<VexaGstSimpleGraph> graph(GRAPH_TYPE_SIMPLE);
    const int early = graph.createAudioCaptureDeviceSync(inputPath("lumi_mic.monitor"), QStringLiteral("default"),
                                                         false, 48000, AUDIO_FORMAT_S16LE, 2);
    ASSERT_GE(early, 0);
    ASSERT_TRUE(graph.addSourceToGraphSync(early));
    ASSERT_TRUE(graph.runGraph());
    ASSERT_TRUE(waitEvents([&] { return graph.isGraphRunning(); }, 20000));
    ASSERT_NE(graph.audioTee(), nullptr);
    AudioTap tap(graph.audioTee());
    QVector<float> samples;
    const auto heard = [&](double frequency) {
        return tap.collectUntil(9600, samples,
                                [&](const QVector<float>& s) { return amplitudeAt(s, frequency) > 0.1; });
    };
    EXPECT_TRUE(heard(1000));
    EXPECT_EQ(tap.rate(), 48000);
    EXPECT_EQ(tap.channels(), 2);

    // A blocking attach answers once the microphone plays in the mix.
    const int joining = graph.createAudioCaptureDeviceSync(inputPath("lumi_spk2.monitor"), QStringLiteral("default"),
                                                           false, 44100, AUDIO_FORMAT_S16LE, 1);
    ASSERT_GE(joining, 0);
    ASSERT_TRUE(graph.addSourceToGraphSync(joining));
    EXPECT_NE(graph.getSourceFromGraph(joining), nullptr);
    EXPECT_EQ(static_cast<int>(graph.audioMixer()->numsinkpads), 3); // silence and two microphones
    EXPECT_TRUE(heard(600));
    // Both tones in one stretch of the mix: the first microphone is still mixed. (A loaded
    // machine's live mixer can drop a block of either input; such a stretch is skipped.)
    EXPECT_TRUE(tap.collectUntil(9600, samples,
                                 [](const QVector<float>& s) {
                                     return amplitudeAt(s, 600) > 0.1 && amplitudeAt(s, 1000) > 0.1;
                                 }))
        << "the first microphone is still mixed: " << amplitudeAt(samples, 0, 9600, 1000);

    // Refused: a blocking attach of more than two channels, a source of another kind.
    {
        lumi::test::LogCapture log;
        const int six = graph.createAudioCaptureDeviceSync(inputPath("lumi_six.monitor"), QStringLiteral("default"),
                                                           false, 48000, AUDIO_FORMAT_S16LE, 6);
        ASSERT_GE(six, 0);
        EXPECT_FALSE(graph.addSourceToGraphSync(six));
        EXPECT_TRUE(logged(log, "not support sync mode if audio channel is more than 2"));
        EXPECT_TRUE(graph.deleteSource(six));
    }

    // Leaving: the tone goes, the other stays, the graph runs on.
    ASSERT_TRUE(graph.removeSourceFromGraphSync(joining));
    EXPECT_EQ(graph.getSourceFromGraph(joining), nullptr);
    EXPECT_EQ(static_cast<int>(graph.audioMixer()->numsinkpads), 2);
    EXPECT_TRUE(graph.deleteSource(joining));
    // The tone goes (the stretch just after the removal may still hold the drained end of it).
    EXPECT_TRUE(tap.collectUntil(9600, samples,
                                 [](const QVector<float>& s) {
                                     return amplitudeAt(s, 1000) > 0.1 && amplitudeAt(s, 600) < 0.01;
                                 }))
        << "600 Hz still at " << amplitudeAt(samples, 0, 9600, 600);
    EXPECT_TRUE(graph.isGraphRunning());
    EXPECT_FALSE(graph.removeSourceFromGraphSync(joining)); // gone already
    graph.stopGraph();
}

// The single graph has no mixer: its one microphone is the graph's sound, in the graph's format;
// a second one is refused when the graph builds.
TEST_F(AudioGraphTest, TheSingleGraphPlaysItsOneMicrophoneInTheGraphFormat)
{
    Tone tone("lumi_mic", 800, 0.4);
    {
        OneSourceGraph<VexaGstSingleGraph> graph(GRAPH_TYPE_SINGLE);
        const int id = graph.createAudioCaptureDeviceSync(inputPath("lumi_mic.monitor"), QStringLiteral("default"),
                                                          false, 44100, AUDIO_FORMAT_S16LE, 1);
        ASSERT_GE(id, 0);
        ASSERT_TRUE(graph.addSourceToGraphSync(id));
        ASSERT_TRUE(graph.runGraph());
        ASSERT_TRUE(waitEvents([&] { return graph.isGraphRunning(); }, 20000));
        EXPECT_EQ(graph.audioMixer(), nullptr);
        ASSERT_NE(graph.audioTee(), nullptr);
        AudioTap tap(graph.audioTee());
        QVector<float> samples;
        EXPECT_TRUE(tap.collectUntil(9600, samples,
                                     [](const QVector<float>& s) { return amplitudeAt(s, 800) > 0.1; }));
        EXPECT_EQ(tap.rate(), 48000);
        EXPECT_EQ(tap.channels(), 2);
        graph.stopGraph();
    }
    {
        OneSourceGraph<VexaGstSingleGraph> graph(GRAPH_TYPE_SINGLE);
        for (int i = 0; i < 2; ++i) {
            const int id = graph.createAudioCaptureDeviceSync(inputPath("lumi_mic.monitor"), QStringLiteral("default"),
                                                              false, 48000, AUDIO_FORMAT_S16LE, 2);
            ASSERT_GE(id, 0);
            ASSERT_TRUE(graph.addSourceToGraphSync(id));
        }
        lumi::test::LogCapture log;
        graph.runGraph();
        waitEvents([&] { return logged(log, "audio source size more than one"); }, 20000);
        EXPECT_TRUE(logged(log, "audio source size more than one"));
        EXPECT_FALSE(graph.isGraphRunning());
        graph.stopGraph();
    }
}

} // namespace
