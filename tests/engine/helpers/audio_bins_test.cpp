// Audio convert and effect bins.
#include <gtest/gtest.h>

#include <gst/app/gstappsink.h>

#include "EngineTestSupport.h"
#include "GraphHelper.h"

namespace {

// Checks the audio bins that GraphHelper builds, first by their structure and then by the sound
// format that comes out of them. ghostTarget() and factoryOf() together name the element behind
// each end of a bin. runThrough() plays a short test tone through a bin and hands the resulting
// caps to expectMixerCaps(), which checks and releases them. The structural checks come before the
// run, because the run puts the bin into a pipeline that is torn down at the end.
QString factoryOf(GstElement* element)
{
    return QString::fromUtf8(GST_OBJECT_NAME(gst_element_get_factory(element)));
}

// The element a bin's ghost pad leads to.
GstElement* ghostTarget(GstElement* bin, const char* name)
{
    GstPad* ghost = gst_element_get_static_pad(bin, name);
    if (!ghost) {
        return nullptr;
    }
    GstPad* target = gst_ghost_pad_get_target(GST_GHOST_PAD(ghost));
    GstElement* parent = target ? gst_pad_get_parent_element(target) : nullptr;
    if (target) {
        gst_object_unref(target);
    }
    gst_object_unref(ghost);
    if (parent) {
        // The returned pointer is borrowed: it stays valid only while the bin keeps the element,
        // and callers must not unref it.
        gst_object_unref(parent); // still held by the bin
    }
    return parent;
}

// Runs 44100 Hz mono through the bin into an appsink; returns the caps it received.
GstCaps* runThrough(GstElement* bin)
{
    GstElement* pipeline = gst_pipeline_new(nullptr);
    GstElement* src = gst_element_factory_make("audiotestsrc", nullptr);
    g_object_set(src, "num-buffers", 5, nullptr);
    GstElement* filter = gst_element_factory_make("capsfilter", nullptr);
    GstCaps* in = gst_caps_from_string("audio/x-raw, rate=44100, channels=1, format=F32LE");
    g_object_set(filter, "caps", in, nullptr);
    gst_caps_unref(in);
    GstElement* sink = gst_element_factory_make("appsink", nullptr);
    g_object_set(sink, "sync", FALSE, nullptr);
    // Adding the bin sinks its floating reference, so the pipeline then owns it and the final
    // unref of the pipeline releases it too.
    gst_bin_add_many(GST_BIN(pipeline), src, filter, bin, sink, nullptr);
    EXPECT_TRUE(gst_element_link_many(src, filter, bin, sink, nullptr));
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    GstSample* sample = gst_app_sink_try_pull_sample(GST_APP_SINK(sink), 5 * GST_SECOND);
    // The caps belong to the sample, so they need their own reference to outlive it. The caller
    // receives that reference, or null if nothing arrived in 5 seconds.
    GstCaps* caps = sample ? gst_caps_ref(gst_sample_get_caps(sample)) : nullptr;
    if (sample) {
        gst_sample_unref(sample);
    }
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(pipeline);
    return caps;
}

void expectMixerCaps(GstCaps* caps)
{
    // A fatal assertion leaves only this helper, so the calling test carries on after null caps.
    ASSERT_NE(caps, nullptr);
    const GstStructure* s = gst_caps_get_structure(caps, 0);
    int rate = 0, channels = 0;
    EXPECT_TRUE(gst_structure_get_int(s, "rate", &rate));
    EXPECT_TRUE(gst_structure_get_int(s, "channels", &channels));
    EXPECT_EQ(rate, 48000);
    EXPECT_EQ(channels, 2);
    EXPECT_STREQ(gst_structure_get_string(s, "format"), "S16LE");
    gst_caps_unref(caps);
}

} // namespace

TEST(AudioBins, ConvertBinFromDescriptions)
{
    for (const bool queue : {true, false}) {
        GstElement* bin = nullptr;
        ASSERT_TRUE(GraphHelper::createConvertAudioBin(&bin, 48000, 2, queue));
        ASSERT_NE(bin, nullptr);
        EXPECT_EQ(factoryOf(ghostTarget(bin, "sink")), queue ? QStringLiteral("queue") : QStringLiteral("audioconvert"));
        EXPECT_EQ(factoryOf(ghostTarget(bin, "src")), QStringLiteral("capsfilter"));
        // The optional queue sits in front of audioconvert and accounts for the one extra child.
        EXPECT_EQ(GST_BIN_NUMCHILDREN(GST_BIN(bin)), queue ? 5 : 4);
        expectMixerCaps(runThrough(bin));
    }
}

TEST(AudioBins, ConvertBinIntoAGivenBin)
{
    GstElement* bin = gst_bin_new(nullptr);
    ASSERT_TRUE(GraphHelper::createConvertAudioBin(bin, 48000, 2));
    EXPECT_EQ(factoryOf(ghostTarget(bin, "sink")), QStringLiteral("audioconvert"));
    GstElement* last = ghostTarget(bin, "src");
    ASSERT_EQ(factoryOf(last), QStringLiteral("capsfilter"));
    GstCaps* filterCaps = nullptr;
    g_object_get(last, "caps", &filterCaps, nullptr);
    // The comparison is for equality, so a filter that also fixed channels or format would fail
    // here, although the output is still expected to be stereo S16LE.
    GstCaps* expected = gst_caps_from_string("audio/x-raw, rate=(int)48000");
    EXPECT_TRUE(gst_caps_is_equal(filterCaps, expected));
    gst_caps_unref(expected);
    gst_caps_unref(filterCaps);
    expectMixerCaps(runThrough(bin));
    // The cast picks the overload that takes an existing bin, since a bare nullptr would also fit
    // the one with an output pointer.
    EXPECT_FALSE(GraphHelper::createConvertAudioBin(static_cast<GstElement*>(nullptr), 48000, 2));
}

TEST(AudioBins, EffectBinHandsOutPitchAndEcho)
{
    GstElement* bin = nullptr;
    GstElement* pitch = nullptr;
    GstElement* echo = nullptr;
    ASSERT_TRUE(GraphHelper::createSonicfxBin(&bin, &pitch, &echo));
    ASSERT_NE(pitch, nullptr);
    ASSERT_NE(echo, nullptr);
    EXPECT_NE(pitch, echo);
    EXPECT_EQ(factoryOf(pitch), QStringLiteral("pitch"));
    EXPECT_EQ(factoryOf(echo), QStringLiteral("audioecho"));
    EXPECT_EQ(GST_OBJECT_PARENT(pitch), GST_OBJECT(bin));
    EXPECT_EQ(GST_OBJECT_PARENT(echo), GST_OBJECT(bin));
    guint64 maxDelay = 0;
    g_object_get(echo, "max-delay", &maxDelay, nullptr);
    // The property is in nanoseconds, so this is one second.
    EXPECT_EQ(maxDelay, 1000000000ULL);
    EXPECT_EQ(factoryOf(ghostTarget(bin, "sink")), QStringLiteral("audioconvert"));
    EXPECT_EQ(factoryOf(ghostTarget(bin, "src")), QStringLiteral("capsfilter"));
    // Sinking first turns a floating reference into an owned one, which the unref then drops. The
    // pitch and echo pointers must not be used after this.
    gst_object_unref(gst_object_ref_sink(bin));

    // A bin that already exists is refused and the element outputs stay as they were.
    GstElement* existing = gst_bin_new(nullptr);
    // Starting from null makes any write by the refused call visible in the checks below.
    GstElement* keptPitch = nullptr;
    GstElement* keptEcho = nullptr;
    EXPECT_FALSE(GraphHelper::createSonicfxBin(&existing, &keptPitch, &keptEcho));
    EXPECT_EQ(keptPitch, nullptr);
    EXPECT_EQ(keptEcho, nullptr);
    gst_object_unref(gst_object_ref_sink(existing));
}
