// The FTL sink element over a recording FTL client: NAL units handed over in order with their
// times and end-of-frame flags, the parameter sets sent again before a later IDR slice, audio
// packets whole, every buffer out of "src", and the status thread's statuses and reconnection.
#include <gtest/gtest.h>

#include <gst/check/gstharness.h>
#include <gst/gst.h>
#include <thread>

#include "RecordingFtl.h"
#include "gstftlsink.h"

using namespace lumi::test;
using Bytes = std::vector<uint8_t>;

namespace {

class FtlSinkTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        gst_init(nullptr, nullptr);
        // Its own name: the installed plug-in's "ftlsink" stands on the real client.
        gst_element_register(nullptr, "testftlsink", GST_RANK_NONE, gst_ftl_sink_get_type());
    }
    void SetUp() override { ftl::reset(); }

    static GstBuffer* buffer(const Bytes& bytes, GstClockTime pts)
    {
        GstBuffer* out = gst_buffer_new_memdup(bytes.data(), bytes.size());
        GST_BUFFER_PTS(out) = pts;
        GST_BUFFER_DTS(out) = GST_CLOCK_TIME_NONE;
        return out;
    }
    // Pushes through the harness and checks the buffer leaves "src" unchanged.
    static void pushAndPull(GstHarness* h, const Bytes& bytes, GstClockTime pts)
    {
        ASSERT_EQ(gst_harness_push(h, buffer(bytes, pts)), GST_FLOW_OK);
        GstBuffer* out = gst_harness_pull(h);
        ASSERT_NE(out, nullptr);
        GstMapInfo map;
        ASSERT_TRUE(gst_buffer_map(out, &map, GST_MAP_READ));
        EXPECT_EQ(Bytes(map.data, map.data + map.size), bytes);
        gst_buffer_unmap(out, &map);
        gst_buffer_unref(out);
    }
    static bool waitFor(const std::function<bool()>& done, int ms = 5000)
    {
        for (int waited = 0; waited < ms; waited += 10) {
            if (done()) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return done();
    }
    static int intProperty(GstElement* element, const char* name)
    {
        int value = -1;
        g_object_get(element, name, &value, nullptr);
        return value;
    }
};

TEST_F(FtlSinkTest, NalUnitsGoInOrderAndParameterSetsPrecedeLaterIdrSlices)
{
    GstHarness* h = gst_harness_new_with_padnames("testftlsink", "video", "src");
    gst_harness_set_src_caps_str(h, "video/x-h264, stream-format=byte-stream, alignment=au");

    // 4-byte start code, SPS, 4-byte start code, PPS, 3-byte start code, IDR slice.
    const Bytes sps{0x67, 0x42, 0xc0, 0x1e};
    const Bytes pps{0x68, 0xce, 0x3c};
    const Bytes idr{0x65, 0x88, 0x84, 0x00, 0x33};
    Bytes first{0x00, 0x00, 0x00, 0x01};
    first.insert(first.end(), sps.begin(), sps.end());
    first.insert(first.end(), {0x00, 0x00, 0x00, 0x01});
    first.insert(first.end(), pps.begin(), pps.end());
    first.insert(first.end(), {0x00, 0x00, 0x01});
    first.insert(first.end(), idr.begin(), idr.end());
    pushAndPull(h, first, 2 * GST_SECOND + 345678 * GST_USECOND);

    // Only an IDR slice: the cached SPS and PPS go first, with the same time.
    const Bytes idr2{0x65, 0x88, 0x80, 0x10};
    Bytes second{0x00, 0x00, 0x00, 0x01};
    second.insert(second.end(), idr2.begin(), idr2.end());
    pushAndPull(h, second, 3 * GST_SECOND);

    // A slice that is not IDR: nothing cached goes with it.
    const Bytes slice{0x41, 0x9a, 0x02};
    Bytes third{0x00, 0x00, 0x01};
    third.insert(third.end(), slice.begin(), slice.end());
    pushAndPull(h, third, 3 * GST_SECOND + 33333333);

    // No start code at all: nothing is sent, the buffer still leaves.
    pushAndPull(h, Bytes{0x12, 0x34, 0x56, 0x78}, 4 * GST_SECOND);
    // Bytes before the first start code are dropped; a start code at the very end ends the scan.
    const Bytes tail{0x41, 0x01};
    pushAndPull(h, Bytes{0xff, 0xee, 0x00, 0x00, 0x01, 0x41, 0x01, 0x00, 0x00, 0x01}, 5 * GST_SECOND);

    const std::vector<ftl::Sent> expected{
        {FTL_VIDEO_DATA, 2345678, sps, false},  {FTL_VIDEO_DATA, 2345678, pps, false},
        {FTL_VIDEO_DATA, 2345678, idr, true},   {FTL_VIDEO_DATA, 3000000, sps, false},
        {FTL_VIDEO_DATA, 3000000, pps, false},  {FTL_VIDEO_DATA, 3000000, idr2, true},
        {FTL_VIDEO_DATA, 3033333, slice, true}, {FTL_VIDEO_DATA, 5000000, tail, false},
    };
    EXPECT_EQ(ftl::sent(), expected);
    gst_harness_teardown(h);
}

TEST_F(FtlSinkTest, AudioPacketsGoWholeWithEndOfFrame)
{
    GstHarness* h = gst_harness_new_with_padnames("testftlsink", "audio", "src");
    gst_harness_set_src_caps_str(h, "audio/x-opus, channel-mapping-family=0");
    const Bytes packet{0xfc, 0xff, 0xfe, 0x01, 0x02};
    pushAndPull(h, packet, 20 * GST_MSECOND);
    EXPECT_EQ(ftl::sent(), (std::vector<ftl::Sent>{{FTL_AUDIO_DATA, 20000, packet, true}}));
    gst_harness_teardown(h);
}

TEST_F(FtlSinkTest, PropertiesKeepTheirDefaultsForNull)
{
    GstElement* sink = gst_element_factory_make("testftlsink", nullptr);
    gchar* server = nullptr;
    gchar* key = nullptr;
    g_object_get(sink, "server", &server, "streamkey", &key, nullptr);
    EXPECT_STREQ(server, "auto");
    EXPECT_STREQ(key, "");
    g_free(server);
    g_free(key);
    g_object_set(sink, "server", "10.0.0.1", "streamkey", "12-abc", nullptr);
    g_object_set(sink, "server", nullptr, "streamkey", nullptr, nullptr);
    g_object_get(sink, "server", &server, "streamkey", &key, nullptr);
    EXPECT_STREQ(server, "auto");
    EXPECT_STREQ(key, "");
    g_free(server);
    g_free(key);
    // The ingest is made with the values of the moment it starts.
    g_object_set(sink, "server", "127.0.0.1:9", "streamkey", "77-k", nullptr);
    ASSERT_EQ(gst_element_set_state(sink, GST_STATE_READY), GST_STATE_CHANGE_SUCCESS);
    EXPECT_EQ(ftl::lastHost(), "127.0.0.1:9");
    EXPECT_EQ(ftl::lastKey(), "77-k");
    gst_element_set_state(sink, GST_STATE_NULL);
    gst_object_unref(sink);
}

TEST_F(FtlSinkTest, StatusFollowsTheClientsMessages)
{
    GstElement* sink = gst_element_factory_make("testftlsink", nullptr);
    // The first connection fails, then statistics arrive anyway (the thread keeps reading).
    ftl::scriptConnect({FTL_CONNECT_ERROR, FTL_CONNECT_ERROR, FTL_SUCCESS});
    ASSERT_EQ(gst_element_set_state(sink, GST_STATE_READY), GST_STATE_CHANGE_SUCCESS);
    EXPECT_TRUE(waitFor([&] { return intProperty(sink, "stream-status") == 5; }));

    ftl_status_msg_t stats{};
    stats.type = FTL_STATUS_VIDEO;
    stats.msg.video_stats.period = 1000;
    stats.msg.video_stats.bytes_sent = 250000;
    stats.msg.video_stats.queue_fullness = 10;
    ftl::pushStatus(stats);
    EXPECT_TRUE(waitFor([&] { return intProperty(sink, "stream-status") == 3; }));
    double rate = 0;
    g_object_get(sink, "sent-bitrates", &rate, nullptr);
    EXPECT_DOUBLE_EQ(rate, 2000.0); // 250000 bytes in 1000 ms: 2000 kbit/s

    stats.msg.video_stats.queue_fullness = 50;
    ftl::pushStatus(stats);
    EXPECT_TRUE(waitFor([&] { return intProperty(sink, "stream-status") == 6; }));
    g_object_get(sink, "sent-bitrates", &rate, nullptr);
    EXPECT_EQ(rate, 0.0);

    // Lost connection: status 4, reconnection after a pause (the second try succeeds).
    ftl_status_msg_t lost{};
    lost.type = FTL_STATUS_EVENT;
    lost.msg.event.type = FTL_STATUS_EVENT_TYPE_DISCONNECTED;
    lost.msg.event.reason = FTL_STATUS_EVENT_REASON_UNKNOWN;
    const int before = ftl::connectCount();
    ftl::pushStatus(lost);
    EXPECT_TRUE(waitFor([&] { return intProperty(sink, "stream-status") == 4; }));
    EXPECT_TRUE(waitFor([&] { return ftl::connectCount() == before + 2; }, 10000));

    // A disconnection asked for through the client: no reconnection.
    ftl_status_msg_t asked = lost;
    asked.msg.event.reason = FTL_STATUS_EVENT_REASON_API_REQUEST;
    const int settled = ftl::connectCount();
    ftl::pushStatus(asked);
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    EXPECT_EQ(ftl::connectCount(), settled);

    gst_element_set_state(sink, GST_STATE_NULL);
    // The status stays after the stop.
    EXPECT_EQ(intProperty(sink, "stream-status"), 4);
    gst_object_unref(sink);
}

TEST_F(FtlSinkTest, AFailedCreationSendsNothing)
{
    ftl::failCreate(true);
    GstHarness* h = gst_harness_new_with_padnames("testftlsink", "video", "src");
    gst_harness_set_src_caps_str(h, "video/x-h264, stream-format=byte-stream, alignment=au");
    pushAndPull(h, Bytes{0x00, 0x00, 0x01, 0x65, 0x01}, 0);
    EXPECT_TRUE(ftl::sent().empty());
    EXPECT_EQ(intProperty(h->element, "stream-status"), 5);
    EXPECT_EQ(ftl::connectCount(), 0);
    gst_harness_teardown(h);
}

} // namespace
