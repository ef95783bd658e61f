// The pieces of an audio branch on their own, without a graph or an audio server: the audio
// control's settings and the elements it builds, the conversion bin with its channel merge,
// and the delay element.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>
#include <QVector>
#include <cmath>
#include <functional>
#include <memory>
#include <gst/app/gstappsink.h>
#include <gst/audio/audio.h>
#include <gst/app/gstappsrc.h>
#include <gst/check/gstharness.h>

#include "AudioControl.h"
#include "AudioConvert.h"
#include "AudioProcessor.h"
#include "EngineTestSupport.h"
#include "GraphHelper.h"
#include "LogCapture.h"
#include "PulseAudioServer.h"

namespace {

// The sound monitors play on the audio service's output, as on a desktop: a private server gives
// them one (without a service they are silent stand-ins without a volume).
class PulseEnvironment : public ::testing::Environment {
public:
    // A fatal failure in a global environment's SetUp makes GoogleTest skip the tests, so a server
    // that doesn't start gives this one message and not a string of odd volume failures.
    void SetUp() override
    {
        server = std::make_unique<lumi::test::PulseAudioServer>();
        ASSERT_TRUE(server->start({QStringLiteral("lumi_chain:2")})) << "the private PulseAudio server did not start";
    }
    // The server is stopped here, after the last test, and not left to the deletion of the
    // environment object at process exit.
    void TearDown() override { server.reset(); }
    std::unique_ptr<lumi::test::PulseAudioServer> server;
};
// The variable exists only so that the registration runs during static initialisation, before the
// tests start. GoogleTest owns and deletes the environment, so nothing here may delete it.
const auto* const g_pulse = ::testing::AddGlobalTestEnvironment(new PulseEnvironment);

// Whether a line of the capture has that text.
bool logged(lumi::test::LogCapture& log, const char* text)
{
    // The comparison is of the whole line, not of a part of it: a message that gains a prefix or a
    // changed number no longer matches.
    for (const lumi::test::LogLine& line : log.lines()) {
        if (line.text == QLatin1String(text)) {
            return true;
        }
    }
    return false;
}

// Gives each test its own pipeline with one unlinked test source as the upstream end. The tests
// keep their AudioControl as a local variable, so it is destroyed before TearDown stops and
// releases the pipeline that holds the elements it built.
class AudioChainTest : public ::testing::Test {
protected:
    // Runs once before the first test of this suite. The plain TEST cases below don't use the
    // fixture and call ensureEngine() themselves.
    static void SetUpTestSuite()
    {
        lumi::test::startEngineTestProcess("engine_audio_chain_test");
    }

    void SetUp() override
    {
        pipeline = gst_pipeline_new(nullptr);
        upstream = gst_element_factory_make("audiotestsrc", nullptr);
        // The bin takes over the source's floating reference, so `upstream` is a borrowed pointer
        // that lives as long as the pipeline and is not released in TearDown.
        gst_bin_add(GST_BIN(pipeline), upstream);
    }
    void TearDown() override
    {
        // GStreamer elements have to be in the NULL state before their last reference goes, so the
        // state change comes before the unref.
        gst_element_set_state(pipeline, GST_STATE_NULL);
        gst_object_unref(pipeline);
    }

    // Builds delay, volume, level and (optionally) the effect bin, then a tee with the monitor.
    bool buildChain(AudioControl& control, bool effect = false)
    {
        // The pads start as null because the && chain below stops at the first failure and leaves
        // the later ones unset. The release loop and the choice of `last` both rely on that.
        GstPad* delayPad = nullptr;
        GstPad* volumePad = nullptr;
        GstPad* levelPad = nullptr;
        GstPad* effectPad = nullptr;
        // Each step links to the pad the step before it returned, so the order of the calls is the
        // order of the elements: delay, volume, level.
        bool ok = control.connectToAudioDelay(pipeline, upstream, &delayPad)
                  && control.connectToAudioVolume(pipeline, delayPad, &volumePad)
                  && control.connectToAudioLevel(pipeline, volumePad, &levelPad, QStringLiteral("level_7"));
        if (ok && effect) {
            ok = control.connectToSonicfx(pipeline, levelPad, &effectPad);
        }
        GstElement* tee = gst_element_factory_make("tee", nullptr);
        // The tee goes into the pipeline even when an earlier step failed, so it has an owner on
        // every path and TearDown frees it.
        gst_bin_add(GST_BIN(pipeline), tee);
        // Without the effect bin effectPad is still null and the level's pad feeds the tee
        // directly.
        GstPad* last = effectPad ? effectPad : levelPad;
        ok = ok && GraphHelper::connect(last, tee) && control.connectToAudioMonitor(pipeline, tee);
        // The pads handed back through the out parameters carry a reference for the caller. They
        // are released here whether or not the build succeeded.
        for (GstPad* pad : {delayPad, volumePad, levelPad, effectPad}) {
            if (pad) {
                gst_object_unref(pad);
            }
        }
        return ok;
    }

    // Returns the first sink inside the monitor bin as a borrowed pointer: unsetting the GValue
    // drops the iterator's reference, and the bin keeps the element alive. Call it only after
    // connectToAudioMonitor() has built the bin.
    static GstElement* monitorSink(AudioControl& control)
    {
        GstElement* bin = control.getMonitorSinkBin();
        GstIterator* it = gst_bin_iterate_sinks(GST_BIN(bin));
        GValue item = G_VALUE_INIT;
        GstElement* sink = nullptr;
        if (gst_iterator_next(it, &item) == GST_ITERATOR_OK) {
            sink = GST_ELEMENT(g_value_get_object(&item));
        }
        g_value_unset(&item);
        gst_iterator_free(it);
        return sink;
    }

    static double sinkVolume(AudioControl& control)
    {
        // -1 is not a volume a sink can have, so a read that sets nothing shows up as a failed
        // comparison and doesn't pass for silence.
        double volume = -1;
        g_object_get(monitorSink(control), "volume", &volume, nullptr);
        return volume;
    }

    GstElement* pipeline = nullptr;
    GstElement* upstream = nullptr;
};

// A control whose monitor device the test chooses.
class MonitoredControl : public AudioControl {
public:
    // Sets the member directly, with no check of the text, so a test can give a malformed device.
    // It has to come before connectToAudioMonitor(), which works from this value.
    void setMonitorDevice(const QString& device) { m_monitorDevice = device; }
};

// Runs a table of setter calls on one control. The state carries over from row to row, so the row
// order decides which value is the last good one that the checks after the loop expect.
TEST_F(AudioChainTest, SettingsAcceptTheirRangesAndKeepTheLastGoodValue)
{
    AudioControl control;
    struct Case {
        const char* what;
        std::function<bool()> set;
        bool accepted;
    };
    // Most limits are tried as a pair: the edge itself, then a value just outside it. The lambdas
    // run in the loop below, not while the table is filled.
    const Case cases[] = {
        {"volume 10", [&] { return control.setVolume(10.0); }, true},
        {"volume 10.5", [&] { return control.setVolume(10.5); }, false},
        {"volume -0.1", [&] { return control.setVolume(-0.1); }, false},
        {"delay 1000", [&] { return control.setAudioDelay(1000); }, true},
        {"delay 1001", [&] { return control.setAudioDelay(1001); }, false},
        {"delay -1", [&] { return control.setAudioDelay(-1); }, false},
        {"pitch 10", [&] { return control.setPitch(10.0F); }, true},
        {"pitch 0.1", [&] { return control.setPitch(0.1F); }, true},
        {"pitch 0.09", [&] { return control.setPitch(0.09F); }, false},
        {"echo 1000 1 1", [&] { return control.setEcho(1000, 1.0F, 1.0F); }, true},
        {"echo 1001", [&] { return control.setEcho(1001, 0.5F, 0.5F); }, false},
        {"echo intensity 1.1", [&] { return control.setEcho(10, 1.1F, 0.5F); }, false},
        {"echo feedback -0.1", [&] { return control.setEcho(10, 0.5F, -0.1F); }, false},
        {"interval 1", [&] { return control.setAudioUpdatingInterval(1); }, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.set(), c.accepted) << c.what;
    }
    // The last accepted values stay.
    EXPECT_DOUBLE_EQ(control.getVolume(), 10.0);
    EXPECT_EQ(control.getAudioDelay(), 1000);
    // Two pitches were accepted, 10 and then 0.1, and 0.09 was refused after them, so 0.1 remains.
    EXPECT_FLOAT_EQ(control.getPitch(), 0.1F);
    unsigned int delay = 0;
    float intensity = 0;
    float feedback = 0;
    // A refused echo is refused as a whole. The call with (10, 1.1, 0.5) has a valid delay of 10,
    // yet the delay read here is still the 1000 of the accepted call.
    ASSERT_TRUE(control.getEcho(delay, intensity, feedback));
    EXPECT_EQ(delay, 1000u);
    EXPECT_FLOAT_EQ(intensity, 1.0F);
    EXPECT_FLOAT_EQ(feedback, 1.0F);

    lumi::test::LogCapture log;
    EXPECT_FALSE(control.setAudioUpdatingInterval(0));
    EXPECT_TRUE(logged(log, "the audio level updating interval [0] cannot be smaller than 1ms"));
    // The 1 comes from the last row of the table; the refused 0 did not replace it.
    EXPECT_EQ(control.getAudioUpdatingInterval(), 1);
    // No chain was built and no levels were set on this control, so there is nothing to report.
    EXPECT_TRUE(control.getAudioLevels().isEmpty());
}

// Sets everything while the control has no elements yet, then builds the chain and reads the
// element properties back. This covers the stored path; the last lines cover the direct one.
TEST_F(AudioChainTest, StoredSettingsReachTheElementsWhenTheChainIsBuilt)
{
    AudioControl control;
    ASSERT_TRUE(control.setVolume(2.0));
    ASSERT_TRUE(control.setAudioDelay(250));
    ASSERT_TRUE(control.setEcho(0, 0.5F, 0.5F));
    control.setMute(true);
    control.enableCalculatingAudioLevels(true);
    ASSERT_TRUE(buildChain(control, true));

    double volume = 0;
    gboolean mute = FALSE;
    // Mute and volume are separate properties of the element: a muted control still hands over its
    // 2.0, so unmuting needs no stored copy of the volume.
    g_object_get(control.getVolumeElement(), "volume", &volume, "mute", &mute, nullptr);
    EXPECT_DOUBLE_EQ(volume, 2.0);
    EXPECT_TRUE(mute);
    gint delay = 0;
    g_object_get(control.getDelayElement(), "delay", &delay, nullptr);
    EXPECT_EQ(delay, 250);
    GstElement* level = control.getLevelElement();
    EXPECT_STREQ(GST_OBJECT_NAME(level), "level_7");
    gboolean post = FALSE;
    // g_object_get writes through an untyped argument list, so each variable must have exactly the
    // property's width. A 32-bit integer here would be overrun by the 64-bit interval.
    guint64 interval = 0;
    g_object_get(level, "post-messages", &post, "interval", &interval, nullptr);
    EXPECT_TRUE(post);
    // The element counts in nanoseconds. The test set no interval, so this is the control's
    // default of 100 ms: 100 * 1,000,000 ns.
    EXPECT_EQ(interval, 100ULL * 1000000ULL);

    // An echo of no delay is given to the element as its shortest delay.
    GstElement* echo = nullptr;
    // The echo element is looked up by its factory, since the name of the instance inside the
    // effect bin is not something the test can rely on.
    GstIterator* it = gst_bin_iterate_elements(GST_BIN(control.getEffectBin()));
    GValue item = G_VALUE_INIT;
    while (gst_iterator_next(it, &item) == GST_ITERATOR_OK) {
        auto* element = GST_ELEMENT(g_value_get_object(&item));
        if (g_str_equal(GST_OBJECT_NAME(gst_element_get_factory(element)), "audioecho")) {
            echo = element;
        }
        // Resetting drops the iterator's reference to this element before the next round. `echo`
        // stays valid because the bin still holds it.
        g_value_reset(&item);
    }
    g_value_unset(&item);
    gst_iterator_free(it);
    ASSERT_NE(echo, nullptr);
    guint64 echoDelay = 0;
    g_object_get(echo, "delay", &echoDelay, nullptr);
    EXPECT_EQ(echoDelay, 1ULL);
    // Starts at a value the control was never given, so reading 0 proves that getEcho() wrote it.
    // The raised minimum of 1 exists only in the element; the control still reports the 0 that was
    // set.
    unsigned int echoMs = 99;
    float intensity = 0;
    float feedback = 0;
    control.getEcho(echoMs, intensity, feedback);
    EXPECT_EQ(echoMs, 0u);

    // Settings now go to the elements at once.
    ASSERT_TRUE(control.setVolume(0.5));
    g_object_get(control.getVolumeElement(), "volume", &volume, nullptr);
    EXPECT_DOUBLE_EQ(volume, 0.5);
}

// Walks one control through a sequence and reads the real sink after each step. The rule it pins
// down is that the sink is at 1 only while monitoring is on and mute is off, and at 0 otherwise.
TEST_F(AudioChainTest, MonitorSinkVolumeFollowsMonitoringAndMute)
{
    AudioControl control;
    ASSERT_TRUE(buildChain(control));
    // Each step and the monitor sink's volume after it.
    struct Step {
        const char* what;
        std::function<void()> run;
        double volume;
    };
    // The steps build on each other and can't be reordered. Unmuting brings back 1 without another
    // addAudioMonitor(), so monitoring survives a mute. Monitoring is switched on twice and off
    // once and ends up off, so it is a switch and not a counter.
    const Step steps[] = {
        {"built, not monitoring", [] {}, 0.0},
        {"unmute while not monitoring", [&] { control.setMute(false); }, 0.0},
        {"monitor on", [&] { control.addAudioMonitor(); }, 1.0},
        {"mute", [&] { control.setMute(true); }, 0.0},
        {"monitor on again while muted", [&] { control.addAudioMonitor(); }, 0.0},
        {"unmute", [&] { control.setMute(false); }, 1.0},
        {"monitor off", [&] { control.removeAudioMonitor(); }, 0.0},
    };
    for (const Step& step : steps) {
        step.run();
        EXPECT_DOUBLE_EQ(sinkVolume(control), step.volume) << step.what;
    }
    EXPECT_FALSE(control.isAudioMonitoring());
}

TEST_F(AudioChainTest, MonitorDeviceIsTheSystemOutputOnlyWhenNamedDefaultExactly)
{
    MonitoredControl control;
    // A control that was given no device counts as the system output. The capital D below is
    // enough to lose that, as the name is compared with case.
    EXPECT_TRUE(control.isSystemAudioOutput());
    control.setMonitorDevice(QStringLiteral("Default"));
    EXPECT_FALSE(control.isSystemAudioOutput());

    // A monitor device that is not "product&&index" cannot be built.
    control.setMonitorDevice(QStringLiteral("speakers"));
    lumi::test::LogCapture log;
    // The tee stands alone, with no delay, volume or level before it: the refusal comes from the
    // device text and needs no finished chain.
    GstElement* tee = gst_element_factory_make("tee", nullptr);
    gst_bin_add(GST_BIN(pipeline), tee);
    EXPECT_FALSE(control.connectToAudioMonitor(pipeline, tee));
    EXPECT_TRUE(logged(log, "failed to get device path"));
}

// Pushes the buffers through `description` (one element or bin with a sink and a src pad)
// and collects what comes out.
struct Rig {
    // The pipeline owns the other three elements; their pointers are borrowed and need no release
    // of their own.
    GstElement* pipeline = nullptr;
    GstElement* src = nullptr;
    GstElement* sink = nullptr;
    GstElement* middle = nullptr;

    // Takes over the floating reference of `element`, so the caller doesn't unref it. The element
    // must already have both of its pads, because the links are made here, before any data flows.
    Rig(const char* inCaps, GstElement* element)
    {
        pipeline = gst_pipeline_new(nullptr);
        src = gst_element_factory_make("appsrc", nullptr);
        sink = gst_element_factory_make("appsink", nullptr);
        GstCaps* caps = gst_caps_from_string(inCaps);
        // The buffers carry time stamps, so appsrc has to work in time format; its default is
        // bytes.
        g_object_set(src, "caps", caps, "format", GST_FORMAT_TIME, nullptr);
        gst_caps_unref(caps);
        // Without clock sync the sink hands over buffers as soon as they arrive, so a test of a
        // 1000 ms delay doesn't wait in real time.
        g_object_set(sink, "sync", FALSE, nullptr);
        middle = element;
        gst_bin_add_many(GST_BIN(pipeline), src, middle, sink, nullptr);
        gst_element_link_many(src, middle, sink, nullptr);
    }
    ~Rig()
    {
        gst_element_set_state(pipeline, GST_STATE_NULL);
        gst_object_unref(pipeline);
    }
    // Pushes the samples as one buffer and ends the stream; the bytes that came out.
    QByteArray run(const QByteArray& data, GstCaps** outCaps = nullptr)
    {
        gst_element_set_state(pipeline, GST_STATE_PLAYING);
        // Copies the samples, so `data` need not outlive the call. The push below takes over the
        // buffer's reference. As the stream is ended right after, run() works once per Rig.
        GstBuffer* buffer = gst_buffer_new_memdup(data.constData(), static_cast<gsize>(data.size()));
        GST_BUFFER_PTS(buffer) = 0;
        gst_app_src_push_buffer(GST_APP_SRC(src), buffer);
        gst_app_src_end_of_stream(GST_APP_SRC(src));
        QByteArray out;
        // A null sample means either the end of the stream or ten seconds with nothing. A stalled
        // element therefore gives short output and no hang, which is why callers check the size.
        while (GstSample* sample = gst_app_sink_try_pull_sample(GST_APP_SINK(sink), 10 * GST_SECOND)) {
            GstBuffer* b = gst_sample_get_buffer(sample);
            GstMapInfo map;
            gst_buffer_map(b, &map, GST_MAP_READ);
            out.append(reinterpret_cast<const char*>(map.data), static_cast<int>(map.size));
            gst_buffer_unmap(b, &map);
            // Only the caps of the first sample are kept. The caller must pass a pointer that is
            // null and owns the reference it gets back.
            if (outCaps && !*outCaps) {
                *outCaps = gst_caps_ref(gst_sample_get_caps(sample));
            }
            gst_sample_unref(sample);
        }
        return out;
    }
};

// Mono 16-bit audio has two bytes per frame, hence frames * 2. The QByteArray makes its own copy,
// so the local vector may go. `at` has to be below `frames`.
QByteArray monoImpulse(int frames, int at, qint16 value)
{
    QVector<qint16> samples(frames, 0);
    samples[at] = value;
    return QByteArray(reinterpret_cast<const char*>(samples.constData()), frames * 2);
}

TEST(AudioDelayElement, AClickComesOutExactlyTheDelayLater)
{
    lumi::test::ensureEngine();
    // (delay in ms, frames of the delay at 48 kHz), computed here from the rate.
    for (int delayMs : {0, 300, 1000}) {
        GstElement* delay = gst_element_factory_make("vexaaudiodelay", nullptr);
        ASSERT_NE(delay, nullptr) << "the stand-in plug-in is not found";
        g_object_set(delay, "delay", delayMs, nullptr);
        Rig rig("audio/x-raw, format=S16LE, layout=interleaved, rate=48000, channels=1", delay);
        // Two seconds leave room for the longest delay: the click at frame 100 moves to 48,100 of
        // 96,000.
        const int frames = 48000 * 2;
        const QByteArray out = rig.run(monoImpulse(frames, 100, 12345));
        // Output and input have the same length: the delay puts silence in front and does not
        // lengthen the stream. The check is fatal because the loop below indexes up to `frames`.
        ASSERT_EQ(out.size(), frames * 2) << delayMs;
        const auto* samples = reinterpret_cast<const qint16*>(out.constData());
        // 48 frames are one millisecond at 48 kHz, so a delay of 300 ms puts the click at 100 +
        // 14,400 = 14,500.
        const int expected = 100 + delayMs * 48;
        int found = -1;
        // Counting as well as locating shows that the click comes out once and that the inserted
        // frames are true zeros.
        int nonZero = 0;
        for (int i = 0; i < frames; ++i) {
            if (samples[i] != 0) {
                found = i;
                ++nonZero;
            }
        }
        EXPECT_EQ(nonZero, 1) << delayMs;
        EXPECT_EQ(found, expected) << delayMs;
        EXPECT_EQ(samples[expected], 12345) << delayMs;
    }
}

// Converts different inputs to the same target, S16LE at 48 kHz in stereo, and looks at which
// elements each bin holds. A difference in format or channels brings in audioconvert, a difference
// in rate audioresample, and each bin that is built ends up with a capsfilter.
TEST_F(AudioChainTest, ConvertBinCasesAndWhenTheyReport)
{
    struct Case {
        AUDIO_FORMAT inFormat;
        int inRate;
        int inChannels;
        bool built;
        QStringList factories; // of the finished bin, in any order
        bool statusAtOnce;
    };
    const Case cases[] = {
        // Nothing to convert: no element to put a pad on.
        {AUDIO_FORMAT_S16LE, 48000, 2, false, {}, false},
        {AUDIO_FORMAT_F32LE, 44100, 2, true, {"audioconvert", "audioresample", "capsfilter"}, true},
        {AUDIO_FORMAT_S16LE, 48000, 1, true, {"audioconvert", "capsfilter"}, true},
        {AUDIO_FORMAT_S16LE, 44100, 2, true, {"audioresample", "capsfilter"}, true},
    };
    for (const Case& c : cases) {
        AudioConvert convert(c.inFormat, c.inRate, c.inChannels, AUDIO_FORMAT_S16LE, 48000, 2);
        // The spy has to be connected before connectToAudioConvert(), because the signal is
        // emitted during that call; the count is checked with no event loop in between.
        QSignalSpy spy(&convert, &AudioConvert::connectAudioConvertStatus);
        GstElement* bin = nullptr;
        lumi::test::LogCapture log;
        EXPECT_EQ(convert.connectToAudioConvert(pipeline, upstream, &bin), c.built);
        ASSERT_EQ(spy.count(), 1);
        EXPECT_EQ(spy.at(0).at(0).toBool(), c.built);
        if (!c.built) {
            EXPECT_TRUE(logged(log, "failed to add ghost sink pad"));
            EXPECT_TRUE(logged(log, "failed to create audio convert bin"));
            continue;
        }
        QStringList factories;
        GstIterator* it = gst_bin_iterate_elements(GST_BIN(bin));
        GValue item = G_VALUE_INIT;
        while (gst_iterator_next(it, &item) == GST_ITERATOR_OK) {
            factories << QString::fromUtf8(GST_OBJECT_NAME(gst_element_get_factory(GST_ELEMENT(g_value_get_object(&item)))));
            g_value_reset(&item);
        }
        g_value_unset(&item);
        gst_iterator_free(it);
        // The order in which a bin lists its children is not part of the check, so both lists are
        // sorted before they are compared.
        factories.sort();
        QStringList expected = c.factories;
        expected.sort();
        EXPECT_EQ(factories, expected);
        // All cases share one source with a single output pad. It must be unlinked and the bin
        // removed, or the next case could not link to it.
        gst_element_unlink(upstream, bin);
        convert.removeGraph();
    }
}

TEST(AudioConvertMerge, SixChannelsReportAfterTheSplitterAndLeaveAsStereo)
{
    lumi::test::ensureEngine();
    // Declared before the pipeline and destroyed at the end of the scope, so the converter
    // outlives the pipeline that runs its elements.
    AudioConvert convert(AUDIO_FORMAT_S16LE, 48000, 6, AUDIO_FORMAT_S16LE, 48000, 2);
    ASSERT_TRUE(convert.hasMerge());
    QSignalSpy spy(&convert, &AudioConvert::connectAudioConvertStatus);
    GstElement* pipeline = gst_pipeline_new(nullptr);
    GstElement* src = gst_element_factory_make("appsrc", nullptr);
    // Raw audio with more than two channels needs a channel mask in its caps. 0x3f sets six bits,
    // one for each of the six channels.
    GstCaps* caps = gst_caps_from_string("audio/x-raw, format=S16LE, layout=interleaved, rate=48000, channels=6, "
                                         "channel-mask=(bitmask)0x3f");
    g_object_set(src, "caps", caps, "format", GST_FORMAT_TIME, nullptr);
    gst_caps_unref(caps);
    GstElement* sink = gst_element_factory_make("appsink", nullptr);
    g_object_set(sink, "sync", FALSE, nullptr);
    gst_bin_add_many(GST_BIN(pipeline), src, sink, nullptr);
    GstElement* bin = nullptr;
    ASSERT_TRUE(convert.connectToAudioConvert(pipeline, src, &bin));
    ASSERT_TRUE(gst_element_link(bin, sink));
    EXPECT_EQ(spy.count(), 0); // not before the splitter has its pads
    gst_element_set_state(pipeline, GST_STATE_PLAYING);

    // 100 ms of a different constant per channel: the mono mix is their sum.
    const int frames = 4800;
    // The sum is 2100, far below the 16-bit limit of 32,767, so the mix can't clip. Since the
    // values all differ, a lost or doubled channel changes the result.
    const qint16 values[6] = {100, 200, 300, 400, 500, 600};
    QVector<qint16> data(frames * 6);
    for (int i = 0; i < frames; ++i) {
        for (int c = 0; c < 6; ++c) {
            data[i * 6 + c] = values[c];
        }
    }
    GstBuffer* buffer = gst_buffer_new_memdup(data.constData(), static_cast<gsize>(data.size() * 2));
    GST_BUFFER_PTS(buffer) = 0;
    GST_BUFFER_DURATION(buffer) = 100 * GST_MSECOND;
    gst_app_src_push_buffer(GST_APP_SRC(src), buffer);
    gst_app_src_end_of_stream(GST_APP_SRC(src));
    GstSample* sample = gst_app_sink_try_pull_sample(GST_APP_SINK(sink), 10 * GST_SECOND);
    ASSERT_NE(sample, nullptr);
    GstAudioInfo info;
    ASSERT_TRUE(gst_audio_info_from_caps(&info, gst_sample_get_caps(sample)));
    EXPECT_EQ(GST_AUDIO_INFO_CHANNELS(&info), 2);
    EXPECT_EQ(GST_AUDIO_INFO_RATE(&info), 48000);
    EXPECT_EQ(GST_AUDIO_INFO_FORMAT(&info), GST_AUDIO_FORMAT_S16LE);
    GstMapInfo map;
    GstBuffer* out = gst_sample_get_buffer(sample);
    gst_buffer_map(out, &map, GST_MAP_READ);
    const auto* samples = reinterpret_cast<const qint16*>(map.data);
    // Each output channel carries the whole mono mix (audioconvert copies mono to both).
    const int sum = 100 + 200 + 300 + 400 + 500 + 600;
    // A stereo frame of 16-bit samples is four bytes.
    const int count = static_cast<int>(map.size / 4);
    ASSERT_GT(count, 0);
    // Only the second half of the first buffer is compared, which leaves its beginning out of the
    // check; a difference of up to 2 steps is allowed.
    for (int i = count / 2; i < count; ++i) {
        EXPECT_NEAR(samples[i * 2], sum, 2);
        EXPECT_NEAR(samples[i * 2 + 1], sum, 2);
    }
    gst_buffer_unmap(out, &map);
    gst_sample_unref(sample);
    // Runs the Qt event loop while waiting, so a signal that is delivered through the loop from
    // another thread can reach the spy.
    EXPECT_TRUE(QTest::qWaitFor([&] { return spy.count() == 1; }, 5000));
    ASSERT_EQ(spy.count(), 1);
    EXPECT_TRUE(spy.at(0).at(0).toBool());
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(pipeline);
}

// Follows a processor through its life: connect() is refused before create(), a second create() is
// refused, and after remove() there is no output element. The settings are tried in between, on
// the live bin.
TEST_F(AudioChainTest, TrackProcessorBuildsOnceAndAppliesItsRecord)
{
    using Medora::Source2::AudioProcessor;
    AudioProcessor::AudioProcessorParam param;
    param.levelName = QStringLiteral("level_9_1");
    param.delay = 40;
    param.volume = 0.5;
    param.monitor = false;
    AudioProcessor processor(param);
    {
        lumi::test::LogCapture log;
        EXPECT_FALSE(processor.connect(upstream));
        EXPECT_TRUE(logged(log, "audio processor is not created"));
    }
    ASSERT_TRUE(processor.create(pipeline));
    {
        lumi::test::LogCapture log;
        EXPECT_FALSE(processor.create(pipeline));
        EXPECT_TRUE(logged(log, "audio processor is already created"));
    }
    ASSERT_TRUE(processor.connect(upstream));
    GstElement* level = gst_bin_get_by_name(GST_BIN(processor.getProcessor()), "level_9_1");
    ASSERT_NE(level, nullptr);
    // gst_bin_get_by_name() returns a new reference, unlike the getters of the control, so it is
    // given back at once.
    gst_object_unref(level);
    EXPECT_NE(processor.getOutputElement(), nullptr);

    // A record with a refused delay: nothing after the refusal is applied.
    AudioProcessor::AudioProcessorParam changed = param;
    // 2000 is refused while the volume of 2.0 is valid. That the volume stays at 0.5 shows that
    // the delay is applied first and that a refusal ends the call. The same record with a delay of
    // 10 then gets both through.
    changed.delay = 2000;
    changed.volume = 2.0;
    EXPECT_FALSE(processor.setParam(changed));
    EXPECT_DOUBLE_EQ(processor.getVolume(), 0.5);
    changed.delay = 10;
    EXPECT_TRUE(processor.setParam(changed));
    EXPECT_DOUBLE_EQ(processor.getVolume(), 2.0);
    EXPECT_EQ(processor.getAudioDelay(), 10);

    // The monitor switch leaves mute alone.
    ASSERT_TRUE(processor.setMute(true));
    ASSERT_TRUE(processor.setMonitor(true));
    EXPECT_TRUE(processor.getMute());
    EXPECT_TRUE(processor.getMonitor());
    EXPECT_FALSE(processor.setAudioUpdatingInterval(0));
    QList<double> levels{-3.0, -6.0};
    processor.setAudioLevels(levels);
    QList<double> read;
    processor.getAudioLevels(read);
    EXPECT_EQ(read, levels);
    processor.remove(pipeline);
    EXPECT_EQ(processor.getOutputElement(), nullptr);

    // A monitor device that is not "product&&index" cannot be built.
    AudioProcessor::AudioProcessorParam bad;
    bad.monitorDevice = QStringLiteral("speakers");
    AudioProcessor broken(bad);
    lumi::test::LogCapture log;
    // Here the bad device already fails in create(), since the processor builds its monitor there,
    // and the message differs from the one AudioControl logs for the same text.
    EXPECT_FALSE(broken.create(pipeline));
    EXPECT_TRUE(logged(log, "failed to get device index"));
}

// The effect bin in a live branch: its output keeps the time of the samples it took in (the
// branch's running time, here from 10 s), breaks only where the input broke, ends without a
// tail of padding when its stream ends, and the latency it reports covers what it really holds
// back. Pitch 1 passes every sample; other pitches may lose a few ms at the very end.
TEST(EffectBin, KeepsTheBranchTimeAndReportsWhatItHolds)
{
    lumi::test::ensureEngine();
    struct Case {
        double pitch;
        int jumpAt;      // index of the input block that comes after a break, or -1
        // 1440 samples are 30 ms at 48 kHz.
        int endLoss;     // samples the end may lose at most
        int blocks;      // how many 10 ms blocks go in (where the stage's padding falls varies)
    };
    // 200 blocks make 2 s. The runs with 101 and 107 blocks end the stream at other points of the
    // pitch stage's work. The last case breaks at block 120, 1.2 s after the start.
    const Case cases[] = {{1.0, -1, 0, 200},    {1.5, -1, 1440, 200}, {1.5, -1, 1440, 101},
                          {1.5, -1, 1440, 107}, {0.5, -1, 1440, 200}, {1.0, 120, 0, 200}};
    constexpr int kRate = 48000;
    constexpr int kBlock = 480;
    // A start away from zero exposes a bin that stamps its output from its own sample count and
    // not from the input's time.
    constexpr GstClockTime kStart = 10 * GST_SECOND;
    constexpr GstClockTime kJump = 500 * GST_MSECOND;
    constexpr GstClockTime kUpstream = 10 * GST_MSECOND;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "pitch " << c.pitch << ", break at block " << c.jumpAt << ", " << c.blocks
                                        << " blocks");
        GstElement* bin = nullptr;
        GstElement* pitch = nullptr;
        GstElement* echo = nullptr;
        ASSERT_TRUE(GraphHelper::createSonicfxBin(&bin, &pitch, &echo));
        g_object_set(pitch, "pitch", static_cast<float>(c.pitch), nullptr);
        GstHarness* h = gst_harness_new_with_element(bin, "sink", "src");
        gst_harness_set_src_caps_str(h, "audio/x-raw,format=S16LE,rate=48000,channels=2,layout=interleaved");
        gst_harness_set_upstream_latency(h, kUpstream);

        // The input: a 1 kHz sine at half scale in 10 ms blocks, stamped as a live capture would.
        // Where each input sample's time is: the blocks' own times.
        QVector<GstClockTime> inputTime;
        GstClockTime longestHold = 0;
        guint64 out = 0;
        QVector<GstBuffer*> outputs;
        for (int b = 0; b < c.blocks; ++b) {
            // The time is worked out from the block number, not by adding up durations, so
            // rounding can't pile up. Block 120 of the last case gets 10 s + 1.2 s + the 0.5 s
            // jump = 11.7 s.
            GstClockTime pts = kStart + gst_util_uint64_scale_int(static_cast<guint64>(b) * kBlock, GST_SECOND, kRate);
            if (c.jumpAt >= 0 && b >= c.jumpAt) {
                pts += kJump;
            }
            GstBuffer* buffer = gst_buffer_new_allocate(nullptr, kBlock * 4, nullptr);
            GstMapInfo map;
            gst_buffer_map(buffer, &map, GST_MAP_WRITE);
            auto* s16 = reinterpret_cast<qint16*>(map.data);
            for (int i = 0; i < kBlock; ++i) {
                // The sine's phase runs on across blocks and across the break. Only the time
                // stamps jump, so any gap found in the samples was made by the bin.
                const int n = b * kBlock + i;
                s16[2 * i] = s16[2 * i + 1] = static_cast<qint16>(16384.0 * std::sin(2.0 * M_PI * 1000.0 * n / kRate));
                inputTime.append(pts + gst_util_uint64_scale_int(static_cast<guint64>(i), GST_SECOND, kRate));
            }
            gst_buffer_unmap(buffer, &map);
            GST_BUFFER_PTS(buffer) = pts;
            GST_BUFFER_DURATION(buffer) = gst_util_uint64_scale_int(kBlock, GST_SECOND, kRate);
            if (b == c.jumpAt) {
                GST_BUFFER_FLAG_SET(buffer, GST_BUFFER_FLAG_DISCONT);
            }
            ASSERT_EQ(gst_harness_push(h, buffer), GST_FLOW_OK);
            const guint64 in = static_cast<guint64>(b + 1) * kBlock;
            while (GstBuffer* result = gst_harness_try_pull(h)) {
                // What was still inside when this block came out: the bin held it back so long.
                longestHold = std::max(longestHold, gst_util_uint64_scale_int(in - out, GST_SECOND, kRate));
                // `out` grows only after the hold was measured, because the first sample of this
                // block is the one that waited longest. If the first result appears after the
                // third push, 1440 - 0 samples were held, which is 30 ms.
                out += gst_buffer_get_size(result) / 4;
                outputs.append(result);
            }
        }
        // Asked before the end of the stream, while the bin is still holding samples. The answer
        // includes the 10 ms set as upstream latency, so the check below adds them to the longest
        // hold.
        const GstClockTime reported = gst_harness_query_latency(h);
        // The end of the stream makes the bin give up what it still holds. These buffers count
        // towards the total but not towards the longest hold.
        ASSERT_TRUE(gst_harness_push_event(h, gst_event_new_eos()));
        while (GstBuffer* result = gst_harness_try_pull(h)) {
            out += gst_buffer_get_size(result) / 4;
            outputs.append(result);
        }

        const guint64 in = static_cast<guint64>(c.blocks) * kBlock;
        // More samples out than in would mean padding. Together with the next check, 200 blocks at
        // pitch 1.5 must give between 94,560 and 96,000 samples.
        EXPECT_LE(out, in);
        EXPECT_GE(out + static_cast<guint64>(c.endLoss), in);
        EXPECT_GE(reported, kUpstream + longestHold) << "held up to " << longestHold / GST_MSECOND << " ms";
        // Every block out carries the input time of its first sample; breaks where the input broke.
        guint64 index = 0;
        int breaks = 0;
        QVector<float> samples;
        for (GstBuffer* result : outputs) {
            // Guards the lookup on the next line. Output sample n is matched with input sample n
            // at each pitch, since the effect changes the pitch and not the length.
            ASSERT_LT(index, static_cast<guint64>(inputTime.size()));
            EXPECT_EQ(GST_BUFFER_PTS(result), inputTime[static_cast<int>(index)]) << "block at sample " << index;
            // The first block out counts too, so it must not be flagged as a break either.
            breaks += GST_BUFFER_IS_DISCONT(result) ? 1 : 0;
            GstMapInfo map;
            gst_buffer_map(result, &map, GST_MAP_READ);
            const auto* s16 = reinterpret_cast<const qint16*>(map.data);
            // Both channels were filled with the same sine, so reading the left one is enough.
            for (gsize i = 0; i < map.size / 4; ++i) {
                samples.append(static_cast<float>(s16[2 * i]) / 32768.0F);
            }
            gst_buffer_unmap(result, &map);
            index += gst_buffer_get_size(result) / 4;
            // Pulling from the harness handed over the buffers, so each is released here once its
            // samples are copied.
            gst_buffer_unref(result);
        }
        EXPECT_EQ(breaks, c.jumpAt >= 0 ? 1 : 0);
        // No stretch of silence anywhere, the end included (a 1 kHz sine at half scale is below
        // 0.02 on at most one sample around each zero crossing).
        int run = 0;
        int longest = 0;
        // Skips the first millisecond, 48 samples. `run` counts quiet samples in a row and falls
        // back to 0 at the first loud one, so `longest` is the longest unbroken silence.
        for (int i = 48; i < samples.size(); ++i) {
            run = std::fabs(samples[i]) < 0.02F ? run + 1 : 0;
            longest = std::max(longest, run);
        }
        EXPECT_LE(longest, 48); // the stage's own cross-fades may dip for under 1 ms
        gst_harness_teardown(h);
    }
}

} // namespace
