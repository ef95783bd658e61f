/*
 * Runs the vexavirtualvideosink element in real GStreamer pipelines and checks its registration,
 * its behaviour with no Assistant and the bytes it delivers. In the delivery test a frame goes
 * from videotestsrc through the sink to an Assistant, then over a socket pair to a VcamClient. The
 * result is compared with the same pattern pulled from an appsink, so both launch strings must
 * agree on pattern, size and format. The device, client and stream have to be set up before the
 * pipeline plays.
 */
#include <gtest/gtest.h>

#include <gst/gst.h>
#include <sys/socket.h>
#include <unistd.h>

#include <vector>

#include "dalrelay/Assistant.h"
#include "dalrelay/VcamClient.h"

namespace {

class VcamSink : public ::testing::Test {
protected:
    static void SetUpTestSuite() { gst_init(nullptr, nullptr); }
};

// Returns a pipeline the caller must unref. The manager is a raw pointer, which launch text cannot
// express, so it is set on the parsed element, found by its name "sink".
GstElement* makePipeline(int buffers, const char* format, CMIO::DPA::VEXAVideo::Server::Assistant* assistant,
                         guint64 guid)
{
    gchar* text = g_strdup_printf("videotestsrc is-live=true num-buffers=%d pattern=colors ! video/x-raw,format=%s,width=320,height=240 "
                                  "! vexavirtualvideosink name=sink sync=false max-frame-queue-size=8",
                                  buffers, format);
    GstElement* pipeline = gst_parse_launch(text, nullptr);
    g_free(text);
    GstElement* sink = gst_bin_get_by_name(GST_BIN(pipeline), "sink");
    // g_object_set reads its variable arguments by property type, so guid has to be passed as a
    // full 64-bit value and the list must end in nullptr.
    g_object_set(sink, "virtual-device-manager", assistant, "device-guid", guid, nullptr);
    gst_object_unref(sink);
    return pipeline;
}

// True only for EOS; an error message or 10 seconds without either gives false.
bool runToEos(GstElement* pipeline)
{
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    GstBus* bus = gst_element_get_bus(pipeline);
    GstMessage* msg = gst_bus_timed_pop_filtered(bus, 10 * GST_SECOND,
                                                 static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
    const bool eos = msg && GST_MESSAGE_TYPE(msg) == GST_MESSAGE_EOS;
    if (msg) gst_message_unref(msg);
    gst_object_unref(bus);
    // An element must be back in the NULL state before its last reference goes, and the callers
    // unref right after this.
    gst_element_set_state(pipeline, GST_STATE_NULL);
    return eos;
}

// One frame of the sinks' test pattern in a format, from videotestsrc through an appsink.
std::vector<uint8_t> referenceFrame(const char* format)
{
    gchar* text = g_strdup_printf("videotestsrc num-buffers=1 pattern=colors ! video/x-raw,format=%s,width=320,height=240 "
                                  "! appsink name=out sync=false",
                                  format);
    GstElement* pipeline = gst_parse_launch(text, nullptr);
    g_free(text);
    std::vector<uint8_t> bytes;
    if (!pipeline) {
        return bytes;
    }
    GstElement* sink = gst_bin_get_by_name(GST_BIN(pipeline), "out");
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    GstSample* sample = nullptr;
    // Blocks for up to 10 seconds and leaves sample null on timeout or end of stream, in which
    // case the returned vector is empty.
    g_signal_emit_by_name(sink, "try-pull-sample", 10 * GST_SECOND, &sample);
    if (sample) {
        GstMapInfo map;
        // The buffer belongs to the sample, so only the sample is unreferenced, after the bytes
        // are copied out.
        GstBuffer* buffer = gst_sample_get_buffer(sample);
        if (gst_buffer_map(buffer, &map, GST_MAP_READ)) {
            bytes.assign(map.data, map.data + map.size);
            gst_buffer_unmap(buffer, &map);
        }
        gst_sample_unref(sample);
    }
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(sink);
    gst_object_unref(pipeline);
    return bytes;
}

} // namespace

TEST_F(VcamSink, PropertiesAndRegistration)
{
    GstElement* sink = gst_element_factory_make("vexavirtualvideosink", nullptr);
    ASSERT_NE(sink, nullptr) << "vcamsink not found on GST_PLUGIN_PATH";
    guint queue = 0;
    g_object_get(sink, "max-frame-queue-size", &queue, nullptr);
    EXPECT_EQ(queue, 4u);
    GParamSpecUInt* spec = G_PARAM_SPEC_UINT(g_object_class_find_property(G_OBJECT_GET_CLASS(sink), "max-frame-queue-size"));
    EXPECT_EQ(spec->minimum, 1u); // 0 is outside the range
    // A new element has a floating reference; sinking it first makes the unref release an owned
    // one.
    gst_object_unref(gst_object_ref_sink(sink));

    GstPlugin* plugin = gst_registry_find_plugin(gst_registry_get(), "vcamsink");
    ASSERT_NE(plugin, nullptr);
    EXPECT_STREQ(gst_plugin_get_description(plugin), "Tessaline Virtual Video Device");
    EXPECT_STREQ(gst_plugin_get_version(plugin), "1.13.13");
    gst_object_unref(plugin);
}

TEST_F(VcamSink, WithoutAssistantFramesAreReleasedUnsent)
{
    // 20 buffers exceed the queue limit of 8, so a sink that waited for room would miss EOS.
    GstElement* pipeline = makePipeline(20, "YUY2", nullptr, 0);
    EXPECT_TRUE(runToEos(pipeline));
    gst_object_unref(pipeline);
}

// The frames the device gets are the frames the sink was given, byte for byte: the reference
// is the same test pattern taken straight from GStreamer's own source through an appsink.
TEST_F(VcamSink, FramesReachTheDeviceUnchanged)
{
    using namespace CMIO::DPA::VEXAVideo;
    struct Case {
        const char* format;
        uint32_t pixelFormat;
    };
    const Case cases[] = {{"YUY2", kPixelFormatYUY2}, {"UYVY", kPixelFormatUYVY}, {"BGRA", kPixelFormatBGRA}};
    for (const Case& c : cases) {
        const std::vector<uint8_t> reference = referenceFrame(c.format);
        ASSERT_FALSE(reference.empty()) << c.format;

        Server::Assistant assistant;
        VexaDeviceFormat mode{26, c.pixelFormat, 320, 240, 30, 1};
        guint64 guid = 0;
        ASSERT_TRUE(assistant.CreateDevice("0xtest", "Test", &mode, 1, guid)) << c.format;
        int pair[2];
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair), 0);
        uint32_t client = 0;
        // CreateDevice filled guid and Connect fills client; StartStream needs both.
        ASSERT_EQ(assistant.Connect(getpid(), pair[0], client), 0);
        ASSERT_EQ(assistant.StartStream(client, guid, 0, 0, 0), 0);
        vcam::VcamClient reader;
        reader.attach(pair[1]);

        GstElement* pipeline = makePipeline(5, c.format, &assistant, guid);
        ASSERT_TRUE(runToEos(pipeline)) << c.format;
        gst_object_unref(pipeline);

        std::vector<uint8_t> frame;
        int frames = 0;
        while (reader.readFrame(frame, 2000)) {
            ++frames;
            // The pattern (every colour, no noise) does not move: every frame equals the reference.
            ASSERT_EQ(frame.size(), reference.size()) << c.format;
            size_t differing = 0, first = 0;
            for (size_t i = 0; i < frame.size(); ++i) {
                // The count rises only on a mismatch, so first keeps the earliest: differences at
                // bytes 5 and 9 give first 5, differing 2.
                if (frame[i] != reference[i] && differing++ == 0) {
                    first = i;
                }
            }
            EXPECT_EQ(differing, 0u) << c.format << ": frame " << frames << ", first at byte " << first << " ("
                                     << int(frame[first]) << " instead of " << int(reference[first]) << ")";
        }
        // Fewer than the 5 frames sent is accepted, but none would leave the comparison loop
        // unrun.
        EXPECT_GE(frames, 1) << c.format;
        close(pair[0]);
    }
}
