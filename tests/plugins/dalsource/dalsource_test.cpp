// dalsourcesrc over the fake camera layer back end: device choice and its refusals, exact
// format and rate negotiation, the frames' content and layout, the list bound, statistics,
// and pausing while create waits.
#include <gtest/gtest.h>

#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <gst/video/video.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "FakeCmioBackend.h"
#include "LaunchedPipeline.h"

namespace {

// Error lines of the default debug category, as the element logs its start failures.
std::mutex g_logLock;
// Filled from whichever thread logs and read by the test, so access goes through g_logLock.
std::vector<std::string> g_errors;

// The signature is the one GStreamer expects of a log function. The text belongs to the debug
// message, so it is copied into a string before the call returns.
void collectErrors(GstDebugCategory*, GstDebugLevel level, const gchar*, const gchar*, gint, GObject*,
                   GstDebugMessage* message, gpointer)
{
    if (level == GST_LEVEL_ERROR) {
        std::lock_guard<std::mutex> guard(g_logLock);
        g_errors.emplace_back(gst_debug_message_get(message));
    }
}

bool loggedError(const std::string& text)
{
    std::lock_guard<std::mutex> guard(g_logLock);
    for (const std::string& line : g_errors) {
        // The whole line must match, which pins down the element and device prefix as well as the
        // wording.
        if (line == text) {
            return true;
        }
    }
    return false;
}

cmio::FormatDescription format(uint32_t pixel, int w, int h, std::vector<double> rates)
{
    cmio::FormatDescription f;
    f.pixelFormat = pixel;
    f.width = w;
    f.height = h;
    f.frameRates = std::move(rates);
    return f;
}

FakeCmioDevice camera(const std::string& uid, std::vector<cmio::FormatDescription> formats)
{
    FakeCmioDevice d;
    d.uid = uid;
    d.formats = std::move(formats);
    return d;
}

class Dalsource : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The path has to be in the environment before an element looks for its back end, so it is
        // set ahead of everything else.
        setenv("LUMI_CMIO_BACKEND", LUMI_CMIO_FAKE_PATH, 1);
        gst_init(nullptr, nullptr);
        // The log function receives only what passes the category's threshold, so errors of the
        // default category are enabled explicitly.
        gst_debug_set_threshold_for_name("default", GST_LEVEL_ERROR);
        gst_debug_add_log_function(collectErrors, nullptr, nullptr);
    }
    // The fake is one instance shared by the tests, so its settings are put back before each of
    // them. The frame and start counters keep running, which is why tests compare them with an
    // earlier reading.
    void SetUp() override
    {
        fakeCmio().setDeliveryRate(30);
        fakeCmio().setPaused(false);
        fakeCmio().setDevices({camera("usb-0000:00:14.0-1:Fake Camera",
                                      {format(cmio::kPixelYuvs, 640, 480, {30.0, 15.0}),
                                       format(cmio::kPixel420v, 1280, 720, {30000.0 / 1001.0}),
                                       format(cmio::kPixelYuvs, 320, 1280, {30.0})})});
        std::lock_guard<std::mutex> guard(g_logLock);
        g_errors.clear();
    }
};

struct Pipeline {
    // Declared first so that it is built before the constructor body asks it for the elements.
    lumi::test::Launched launched;
    GstElement* pipeline = nullptr;
    GstElement* src = nullptr;
    GstElement* sink = nullptr;
    // With sync=false the sink hands frames over without waiting for their clock time, and with
    // async=false the state change does not wait for a first frame to reach it.
    explicit Pipeline(const std::string& srcSettings, const std::string& caps, const std::string& sinkSettings = "max-buffers=4 drop=true")
        : launched("dalsourcesrc name=dalsourcesrc0 do-timestamp=true " + srcSettings + " ! " + caps
                   + " ! appsink name=out sync=false async=false " + sinkSettings)
    {
        pipeline = launched.pipeline();
        src = launched.element("dalsourcesrc0");
        sink = launched.element("out");
    }
    GstStateChangeReturn play() { return gst_element_set_state(pipeline, GST_STATE_PLAYING); }
    // Gives null on timeout or end of stream. The caller owns a returned sample and must unref it.
    GstSample* pull(GstClockTime timeout = 10 * GST_SECOND)
    {
        return gst_app_sink_try_pull_sample(GST_APP_SINK(sink), timeout);
    }
    GstMessage* error(GstClockTime timeout)
    {
        GstBus* bus = gst_element_get_bus(pipeline);
        // Messages of other types are taken off the bus and dropped while waiting. The caller owns
        // the returned error.
        GstMessage* msg = gst_bus_timed_pop_filtered(bus, timeout, GST_MESSAGE_ERROR);
        gst_object_unref(bus);
        return msg;
    }
};

uint64_t counterOf(GstSample* sample)
{
    GstMapInfo map;
    GstBuffer* buffer = gst_sample_get_buffer(sample);
    gst_buffer_map(buffer, &map, GST_MAP_READ);
    uint64_t counter = 0;
    // Copied bytewise, since the mapped data carries no promise of suitable alignment for a 64-bit
    // read.
    std::memcpy(&counter, map.data, sizeof counter);
    gst_buffer_unmap(buffer, &map);
    return counter;
}

// Bytes of the frame that differ from the fake's pattern (past the counter).
size_t patternErrors(GstSample* sample, const std::vector<std::pair<size_t, size_t>>& layout)
{
    const uint64_t counter = counterOf(sample);
    GstMapInfo map;
    GstBuffer* buffer = gst_sample_get_buffer(sample);
    gst_buffer_map(buffer, &map, GST_MAP_READ);
    size_t expectedSize = 0;
    for (const auto& plane : layout) {
        expectedSize += plane.first * plane.second;
    }
    // A wrong size counts as one error and keeps the loops from running, so the map is not read
    // beyond its end.
    size_t errors = map.size == expectedSize ? 0 : 1;
    size_t offset = 0;
    for (size_t p = 0; p < layout.size() && errors == 0; ++p) {
        for (size_t r = 0; r < layout[p].second; ++r) {
            for (size_t c = 0; c < layout[p].first; ++c, ++offset) {
                // The offset runs on across the planes, which therefore must lie back to back. The
                // first eight bytes hold the counter instead of the pattern and are passed over.
                if (offset >= sizeof counter && map.data[offset] != static_cast<uint8_t>(counter + p + r + c)) {
                    ++errors;
                }
            }
        }
    }
    gst_buffer_unmap(buffer, &map);
    return errors;
}

TEST_F(Dalsource, NegotiatesTheDeviceFormatAndFramesFlow)
{
    Pipeline p("device-index=0", "video/x-raw,format=YUY2,width=640,height=480,framerate=30/1");
    ASSERT_NE(p.play(), GST_STATE_CHANGE_FAILURE);
    uint64_t last = 0;
    for (int i = 0; i < 5; ++i) {
        GstSample* sample = p.pull();
        ASSERT_NE(sample, nullptr);
        GstVideoInfo info;
        ASSERT_TRUE(gst_video_info_from_caps(&info, gst_sample_get_caps(sample)));
        EXPECT_EQ(GST_VIDEO_INFO_FORMAT(&info), GST_VIDEO_FORMAT_YUY2);
        EXPECT_EQ(info.width, 640);
        EXPECT_EQ(info.height, 480);
        EXPECT_EQ(info.fps_n, 30);
        EXPECT_EQ(info.fps_d, 1);
        // YUY2 takes two bytes a pixel, so a row of 640 pixels is 1280 bytes.
        EXPECT_EQ(patternErrors(sample, {{1280, 480}}), 0U);
        const uint64_t counter = counterOf(sample);
        if (i > 0) {
            // Greater, not greater by one: the sink may drop frames between two pulls, but must
            // not repeat or reorder them.
            EXPECT_GT(counter, last);
        }
        last = counter;
        EXPECT_TRUE(GST_BUFFER_PTS_IS_VALID(gst_sample_get_buffer(sample)));
        gst_sample_unref(sample);
    }
    const cmio::FormatDescription set = fakeCmio().lastFormat();
    EXPECT_EQ(set.pixelFormat, cmio::kPixelYuvs);
    EXPECT_EQ(set.width, 640);
    EXPECT_EQ(set.height, 480);
    // Shows that the rate reached the device, besides appearing in the caps.
    EXPECT_DOUBLE_EQ(fakeCmio().lastRate(), 30.0);
}

TEST_F(Dalsource, PlanarAndPaddedFramesKeepTheDeviceLayout)
{
    // NV12 at 29.97 with rows padded by 64 bytes: both planes copied back to back, the video
    // meta giving the device's row length.
    FakeCmioDevice device = camera("pci-0000:03:00.0:Capture", {format(cmio::kPixel420v, 1280, 720, {30000.0 / 1001.0})});
    device.rowPadding = 64;
    fakeCmio().setDevices({device});
    Pipeline p("device-index=0", "video/x-raw,format=NV12,width=1280,height=720,framerate=30000/1001");
    ASSERT_NE(p.play(), GST_STATE_CHANGE_FAILURE);
    GstSample* sample = p.pull();
    ASSERT_NE(sample, nullptr);
    // A row is 1280 + 64 = 1344 bytes in both planes, and the chroma plane has 720 / 2 = 360 rows.
    EXPECT_EQ(patternErrors(sample, {{1344, 720}, {1344, 360}}), 0U);
    GstVideoMeta* meta = gst_buffer_get_video_meta(gst_sample_get_buffer(sample));
    ASSERT_NE(meta, nullptr);
    EXPECT_EQ(meta->stride[0], 1344);
    EXPECT_EQ(meta->stride[1], 1344);
    // Chroma starts after the padded luma rows, at 1344 * 720 = 967680, not at the 921600 that
    // unpadded rows would give.
    EXPECT_EQ(meta->offset[1], 1344U * 720U);
    gst_sample_unref(sample);
}

TEST_F(Dalsource, TallFormatsFitTheirBuffers)
{
    // 320 x 1280 YUY2 takes 819200 bytes, far more than 320 x 320 x 3.
    Pipeline p("device-index=0", "video/x-raw,format=YUY2,width=320,height=1280,framerate=30/1");
    ASSERT_NE(p.play(), GST_STATE_CHANGE_FAILURE);
    GstSample* sample = p.pull();
    ASSERT_NE(sample, nullptr);
    EXPECT_EQ(patternErrors(sample, {{640, 1280}}), 0U);
    gst_sample_unref(sample);
}

TEST_F(Dalsource, StartRefusalsNameTheElementAndDevice)
{
    FakeCmioDevice hidden = camera("usb-1:Hidden", {format(cmio::kPixelYuvs, 640, 480, {30.0})});
    hidden.openable = false;
    FakeCmioDevice noStreamFormats = camera("usb-2:Empty", {});
    // The cases fail at successive steps: an index past the end of a list of one, an empty list, a
    // device that is listed but cannot be opened, and one that opens but has no formats. Once the
    // unique id is known, the message carries it.
    const struct {
        std::vector<FakeCmioDevice> devices;
        unsigned index;
        std::string message;
    } cases[] = {
        {{camera("usb-0:Only", {format(cmio::kPixelYuvs, 640, 480, {30.0})})}, 1,
         "[dalsourcesrc0] Failed to get the device UID."},
        {{}, 0, "[dalsourcesrc0] Failed to get the device UID."},
        {{hidden}, 0, "[dalsourcesrc0][usb-1:Hidden] Failed to get the device ID."},
        {{noStreamFormats}, 0, "[dalsourcesrc0][usb-2:Empty] Failed to get the target format."},
    };
    for (const auto& c : cases) {
        fakeCmio().setDevices(c.devices);
        Pipeline p("device-index=" + std::to_string(c.index),
                   "video/x-raw,format=YUY2,width=640,height=480,framerate=30/1");
        // The refusal must come back from the state change itself, without waiting for the bus.
        EXPECT_EQ(p.play(), GST_STATE_CHANGE_FAILURE) << c.message;
        EXPECT_TRUE(loggedError(c.message)) << c.message;
    }
}

TEST_F(Dalsource, DevicesWithoutUniqueIdAreSkipped)
{
    // The system lists one camera; the layer also has a device without an id before it.
    FakeCmioDevice anonymous = camera("", {format(cmio::kPixelYuvs, 640, 480, {30.0})});
    // Not listed but still openable, so it takes id 100 and the named camera gets 101. Index 0
    // means the first listed camera, whose id has to be found by its unique id, past a device for
    // which deviceUid returns false.
    anonymous.listedBySystem = false;
    fakeCmio().setDevices({anonymous, camera("usb-3:Named", {format(cmio::kPixelYuvs, 640, 480, {30.0})})});
    Pipeline p("device-index=0", "video/x-raw,format=YUY2,width=640,height=480,framerate=30/1");
    ASSERT_NE(p.play(), GST_STATE_CHANGE_FAILURE);
    GstSample* sample = p.pull();
    ASSERT_NE(sample, nullptr);
    gst_sample_unref(sample);
}

TEST_F(Dalsource, CapsTheDeviceDoesNotOfferFailNegotiation)
{
    const char* refused[] = {
        "video/x-raw,format=YUY2,width=640,height=480,framerate=25/1",      // rate not offered
        "video/x-raw,format=NV12,width=1280,height=720,framerate=2997/100", // 29.97 as another fraction
        "video/x-raw,format=YUY2,width=800,height=600,framerate=30/1",     // size not offered
        "video/x-raw,format=RGB,width=640,height=480,framerate=30/1",      // format not offered
    };
    for (const char* caps : refused) {
        Pipeline p("device-index=0", caps);
        // The result is left unchecked because negotiation may fail later, on the streaming
        // thread; the error on the bus is what counts.
        p.play();
        GstMessage* msg = p.error(10 * GST_SECOND);
        EXPECT_NE(msg, nullptr) << caps;
        // EXPECT lets the loop go on after a miss, so the message has to be tested before it is
        // released.
        if (msg) {
            gst_message_unref(msg);
        }
    }
}

TEST_F(Dalsource, FullListDropsTheOldestFrame)
{
    // Nothing pulled for a while: with a list of 1 the frames handed out afterwards are the
    // newest ones, not the first ones the device delivered.
    Pipeline p("device-index=0 max-frame-list-size=1", "video/x-raw,format=YUY2,width=640,height=480,framerate=30/1",
               "max-buffers=1 drop=false");
    ASSERT_NE(p.play(), GST_STATE_CHANGE_FAILURE);
    // With max-buffers=1 and drop=false a full appsink blocks the streaming thread, so once
    // pulling stops, new frames pile up in the element's list and its limit takes effect.
    GstSample* first = p.pull();
    ASSERT_NE(first, nullptr);
    gst_sample_unref(first);
    // The device goes on delivering while nothing is pulled: twenty frames more (however long
    // the machine takes for them), far more than the list and the held frames take.
    const uint64_t atFirst = fakeCmio().framesDelivered();
    // Waits on the frame count rather than a fixed time, so a slow machine does not fail the test;
    // the deadline just bounds a stream that has stalled.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (fakeCmio().framesDelivered() < atFirst + 20 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_GE(fakeCmio().framesDelivered(), atFirst + 20);
    const uint64_t deliveredBefore = fakeCmio().framesDelivered();
    // Held outside the list: one frame in the appsink and one in the streaming thread's hand.
    // Then the list: at most 2 frames, both from the last moments.
    std::vector<uint64_t> counters;
    // The first two pulls may return the old frames held outside the list, so the third is the
    // first that must be recent.
    for (int i = 0; i < 4; ++i) {
        GstSample* sample = p.pull();
        ASSERT_NE(sample, nullptr);
        counters.push_back(counterOf(sample));
        gst_sample_unref(sample);
    }
    // The 4 is added on the left because subtracting it from an unsigned count could wrap. If 25
    // frames were delivered, the third counter must be at least 21.
    EXPECT_GE(counters[2] + 4, deliveredBefore) << "an old frame was kept in the list";
}

TEST_F(Dalsource, StatisticsReportFramesPerSecond)
{
    Pipeline p("device-index=0 do-stats=true", "video/x-raw,format=YUY2,width=640,height=480,framerate=30/1",
               "max-buffers=1 drop=true");
    int notified = 0;
    // The plus sign turns the captureless lambda into a plain function pointer, which the callback
    // macro can cast; the count is reached through the data pointer.
    g_signal_connect(p.src, "notify::fps", G_CALLBACK(+[](GObject*, GParamSpec*, gpointer data) {
                         ++*static_cast<int*>(data);
                     }),
                     &notified);
    gint fps = 0;
    g_object_get(p.src, "fps", &fps, nullptr);
    // The property reads -1 until a rate has been measured, so the loop below waits for a value
    // above 0.
    EXPECT_EQ(fps, -1);
    ASSERT_NE(p.play(), GST_STATE_CHANGE_FAILURE);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (std::chrono::steady_clock::now() < end) {
        // Pulling for a second at a time keeps the loop checking the property even if no frame
        // arrives. It ends at the first positive rate, or fails after 15 seconds.
        GstSample* sample = p.pull(GST_SECOND);
        if (sample) {
            gst_sample_unref(sample);
        }
        g_object_get(p.src, "fps", &fps, nullptr);
        if (fps > 0) {
            break;
        }
    }
    EXPECT_GT(fps, 0);
    EXPECT_GE(notified, 1);
}

TEST_F(Dalsource, PauseWhileCreateWaitsPostsNoErrorAndPlayRestartsTheDevice)
{
    Pipeline p("device-index=0", "video/x-raw,format=YUY2,width=640,height=480,framerate=30/1");
    ASSERT_NE(p.play(), GST_STATE_CHANGE_FAILURE);
    GstSample* sample = p.pull();
    ASSERT_NE(sample, nullptr);
    gst_sample_unref(sample);
    fakeCmio().setPaused(true); // create now waits for a frame that does not come
    // At 30 frames a second 200 ms is about six frame times, enough for the source to use up what
    // was queued and start waiting.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    // Pausing has to wake the waiting create, and that interruption must not be reported as a
    // stream error.
    ASSERT_NE(gst_element_set_state(p.pipeline, GST_STATE_PAUSED), GST_STATE_CHANGE_FAILURE);
    // Null is the wanted outcome, so a passing run spends the full second here.
    GstMessage* error = p.error(GST_SECOND);
    EXPECT_EQ(error, nullptr);
    if (error) {
        gst_message_unref(error);
    }
    // Back to playing: the device stream is started again.
    const int starts = fakeCmio().streamStarts();
    // Released before playing, or the restarted thread would keep skipping its frames.
    fakeCmio().setPaused(false);
    ASSERT_NE(p.play(), GST_STATE_CHANGE_FAILURE);
    // Exactly one more start: none would mean that the device was left running through the pause,
    // two that it was started twice.
    EXPECT_EQ(fakeCmio().streamStarts(), starts + 1);
    // And its frames flow again.
    sample = p.pull();
    EXPECT_NE(sample, nullptr);
    if (sample) {
        gst_sample_unref(sample);
    }
}

} // namespace
