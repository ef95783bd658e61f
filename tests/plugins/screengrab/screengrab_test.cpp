// screengrabsrc on the test's own X server (xvfb-run): real windows of a small X client,
// resized with xdotool, monitors from RandR (added and removed with xrandr).
#include <gtest/gtest.h>

#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <gst/video/video.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "XTestWindow.h"

namespace {

// The size of the text fields in both entry types, terminator included.
constexpr size_t kTextField = 128;
// The element hands out its entries as untyped pointers and windowList casts them to this type.
// Order, types and sizes of the fields must therefore match the element's own layout; the compiler
// cannot notice a difference.
struct WindowEntry {
    char owner[kTextField];
    char name[kTextField];
};
// Bound to the element's layout in the same way as WindowEntry, here for the monitor-list
// property.
struct MonitorEntry {
    gint32 id;
    char name[kTextField];
    gint32 width;
    gint32 height;
    gfloat scaling;
};

class Screengrab : public ::testing::Test {
protected:
    static void SetUpTestSuite() { gst_init(nullptr, nullptr); }
};

// The caller releases the element with gst_object_unref. The result is null when the plugin cannot
// be found.
GstElement* makeGrabber()
{
    return gst_element_factory_make("screengrabsrc", nullptr);
}

// Reads the property anew at each call and copies the texts out, so the result does not depend on
// the queue. A null queue gives an empty list.
std::vector<std::pair<std::string, std::string>> windowList(GstElement* element)
{
    GQueue* queue = nullptr;
    g_object_get(element, "window-list", &queue, nullptr);
    std::vector<std::pair<std::string, std::string>> out;
    for (guint i = 0; queue && i < g_queue_get_length(queue); ++i) {
        const auto* entry = static_cast<const WindowEntry*>(g_queue_peek_nth(queue, i));
        // strnlen stops at the end of the field, so a text that filled it without a terminator
        // would not be read beyond it.
        out.emplace_back(std::string(entry->owner, strnlen(entry->owner, kTextField)),
                         std::string(entry->name, strnlen(entry->name, kTextField)));
    }
    return out;
}

std::vector<MonitorEntry> monitorList(GstElement* element)
{
    GQueue* queue = nullptr;
    g_object_get(element, "monitor-list", &queue, nullptr);
    std::vector<MonitorEntry> out;
    for (guint i = 0; queue && i < g_queue_get_length(queue); ++i) {
        out.push_back(*static_cast<const MonitorEntry*>(g_queue_peek_nth(queue, i)));
    }
    return out;
}

// Returns the size as text such as "5x40", or "0x0" when nothing is chosen or found. captured-size
// is the name of both this property and the signal that Capture listens to.
std::string capturedSize(GstElement* element)
{
    gchar* text = nullptr;
    g_object_get(element, "captured-size", &text, nullptr);
    std::string out = text ? text : "";
    // g_object_get returns a copy of the string that the caller has to free.
    g_free(text);
    return out;
}

bool hasWindow(GstElement* element, const std::string& owner, const std::string& name)
{
    for (const auto& entry : windowList(element)) {
        if (entry.first == owner && entry.second == name) {
            return true;
        }
    }
    return false;
}

// A capture pipeline ending in an appsink "out"; the source is "grab".
struct Capture {
    GstElement* pipeline = nullptr;
    GstElement* grab = nullptr;
    GstElement* sink = nullptr;
    // Guards sizes and streaming, which the callbacks write while the test's thread reads them.
    // Both callbacks notify changed after a write.
    std::mutex lock;
    std::condition_variable changed;
    std::vector<std::pair<int, int>> sizes; // captured-size emissions
    bool streaming = false;                 // the source's stream has started

    // By default the sink drops old samples, so a slow test does not hold up the capture.
    // async=false lets state changes complete without a first picture, which a test with no window
    // needs, and wait-on-eos=false lets the end of the stream reach the bus although samples are
    // left unpulled. sinkSettings replaces all of these at once.
    explicit Capture(const std::string& grabSettings,
                     const std::string& sinkSettings = "max-buffers=4 drop=true wait-on-eos=false async=false")
    {
        const std::string text =
            "screengrabsrc name=grab capture-interval=20 " + grabSettings + " ! appsink name=out sync=false " + sinkSettings;
        pipeline = gst_parse_launch(text.c_str(), nullptr);
        // gst_bin_get_by_name returns a new reference, so grab and sink are released separately in
        // the destructor.
        grab = gst_bin_get_by_name(GST_BIN(pipeline), "grab");
        sink = gst_bin_get_by_name(GST_BIN(pipeline), "out");
        // The plus sign turns the lambda into a plain function pointer, which G_CALLBACK needs. It
        // may capture nothing for that reason, so the object comes in through data.
        g_signal_connect(grab, "captured-size", G_CALLBACK(+[](GstElement*, int w, int h, gpointer data) {
                             auto* self = static_cast<Capture*>(data);
                             std::lock_guard<std::mutex> guard(self->lock);
                             self->sizes.emplace_back(w, h);
                             self->changed.notify_all();
                         }),
                         this);
        // The stream start goes out just before the source first asks for a picture.
        GstPad* src = gst_element_get_static_pad(grab, "src");
        // The probe is added before play(), because the event passes only once per start and would
        // otherwise be missed. Returning OK lets it travel on.
        gst_pad_add_probe(src, GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM,
                          [](GstPad*, GstPadProbeInfo* info, gpointer data) {
                              if (GST_EVENT_TYPE(GST_PAD_PROBE_INFO_EVENT(info)) == GST_EVENT_STREAM_START) {
                                  auto* self = static_cast<Capture*>(data);
                                  std::lock_guard<std::mutex> guard(self->lock);
                                  self->streaming = true;
                                  self->changed.notify_all();
                              }
                              return GST_PAD_PROBE_OK;
                          },
                          this, nullptr);
        gst_object_unref(src);
    }
    ~Capture()
    {
        // Going to NULL stops the streaming thread. This has to come first: the callbacks hold a
        // pointer to this object, and elements must not be released while they are running.
        gst_element_set_state(pipeline, GST_STATE_NULL);
        gst_object_unref(sink);
        gst_object_unref(grab);
        gst_object_unref(pipeline);
    }
    bool play() { return gst_element_set_state(pipeline, GST_STATE_PLAYING) != GST_STATE_CHANGE_FAILURE; }
    // Returns null when the time is up or the stream has ended. The caller unrefs the sample.
    GstSample* pull(GstClockTime timeout = 10 * GST_SECOND)
    {
        return gst_app_sink_try_pull_sample(GST_APP_SINK(sink), timeout);
    }
    // Pulls until a sample of the given size comes (or the time is up).
    GstSample* pullSize(int width, int height, std::chrono::seconds limit = std::chrono::seconds(10))
    {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            // Pulls in slices of one second so that the limit is looked at in between; the call
            // may thus last up to a second longer than limit.
            GstSample* sample = pull(GST_SECOND);
            if (!sample) {
                continue;
            }
            GstVideoInfo info;
            // Samples of another size are released and lost, so after a resize this also clears
            // out the pictures queued at the old size.
            if (gst_video_info_from_caps(&info, gst_sample_get_caps(sample)) && info.width == width
                && info.height == height) {
                return sample;
            }
            gst_sample_unref(sample);
        }
        return nullptr;
    }
    bool waitForEmission(int w, int h, std::chrono::seconds limit = std::chrono::seconds(10))
    {
        std::unique_lock<std::mutex> guard(lock);
        // Searches all sizes seen so far, so an emission that came before the call counts as well.
        // The wait gives up the lock while it sleeps, which lets the callback add to the list.
        return changed.wait_for(guard, limit, [&] {
            for (const auto& s : sizes) {
                if (s.first == w && s.second == h) {
                    return true;
                }
            }
            return false;
        });
    }
    bool waitForStreaming(std::chrono::seconds limit = std::chrono::seconds(10))
    {
        std::unique_lock<std::mutex> guard(lock);
        return changed.wait_for(guard, limit, [&] { return streaming; });
    }
    bool waitForState(GstState state)
    {
        GstState now = GST_STATE_VOID_PENDING;
        // When the 10 seconds run out the result is not a failure but a change still under way;
        // the comparison with now catches that case.
        return gst_element_get_state(pipeline, &now, nullptr, 10 * GST_SECOND) != GST_STATE_CHANGE_FAILURE
               && now == state;
    }
    // Counts the emissions of one size, to show that a size is announced once and not again with
    // each picture.
    int emissions(int w, int h)
    {
        std::lock_guard<std::mutex> guard(lock);
        int n = 0;
        for (const auto& s : sizes) {
            n += s.first == w && s.second == h ? 1 : 0;
        }
        return n;
    }
    // The first ERROR or EOS on the bus within the time; nullptr when none.
    GstMessage* waitFor(GstMessageType types, GstClockTime timeout)
    {
        GstBus* bus = gst_element_get_bus(pipeline);
        // types may combine several kinds with |. Messages of other kinds that come before the
        // wanted one are taken off the bus and dropped. The caller unrefs the result.
        GstMessage* msg = gst_bus_timed_pop_filtered(bus, timeout, types);
        gst_object_unref(bus);
        return msg;
    }
};

// Every pixel of a packed RGB sample, with its rows `stride` bytes apart.
struct Pixels {
    int width = 0;
    int height = 0;
    int stride = 0;
    std::vector<uint8_t> bytes;
    uint32_t at(int x, int y) const
    {
        // Rows are stepped by stride and not by width * 3, because a row may end in padding.
        // Coordinates are not checked against the size.
        const uint8_t* p = bytes.data() + y * stride + x * 3;
        return (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
    }
};

Pixels pixelsOf(GstSample* sample)
{
    Pixels out;
    GstBuffer* buffer = gst_sample_get_buffer(sample);
    GstVideoMeta* meta = gst_buffer_get_video_meta(buffer);
    // Size and stride come from the buffer's video meta, which describes the real row layout.
    // Without one they are 0, and the stride checks of the tests fail.
    out.width = meta ? static_cast<int>(meta->width) : 0;
    out.height = meta ? static_cast<int>(meta->height) : 0;
    out.stride = meta ? meta->stride[0] : 0;
    GstMapInfo map;
    gst_buffer_map(buffer, &map, GST_MAP_READ);
    out.bytes.assign(map.data, map.data + map.size);
    gst_buffer_unmap(buffer, &map);
    return out;
}

TEST_F(Screengrab, ListsTitledWindowsWithOwnerAndSize)
{
    // Titles at the field's limit: 127 bytes fit whole; a two-byte character that would end
    // past byte 127 is left out whole rather than split.
    const std::string exact(127, 't');
    // 126 bytes and the 2 of the last character make 128, which leaves no room for the terminator
    // in a field of 128.
    const std::string split = std::string(126, 's') + "\xC3\xA9";
    const struct {
        std::string title;
        std::string listed;
    } cases[] = {
        {"Red Window", "Red Window"},
        {"Caméra – 映像", "Caméra – 映像"},
        {exact, exact},
        {split, std::string(126, 's')},
    };
    GstElement* grab = makeGrabber();
    ASSERT_NE(grab, nullptr);
    for (const auto& c : cases) {
        // The window closes at the end of each round, while the same element is kept: every read
        // of its list has to show the windows of that moment.
        XTestWindow window(10, 10, 5, 40, 0xFF0000, c.title, "LumiTest");
        ASSERT_TRUE(window.ok());
        EXPECT_TRUE(hasWindow(grab, "LumiTest", c.listed)) << c.listed;
    }
    gst_object_unref(grab);
}

TEST_F(Screengrab, CapturedSizeOfTheChosenWindowOrNothing)
{
    XTestWindow window(30, 30, 5, 40, 0xFF0000, "Red Window", "LumiTest");
    ASSERT_TRUE(window.ok());
    GstElement* grab = makeGrabber();
    EXPECT_EQ(capturedSize(grab), "0x0"); // neither owner nor title set
    g_object_set(grab, "window-name", "Red Window", nullptr);
    EXPECT_EQ(capturedSize(grab), "0x0"); // owner unset
    g_object_set(grab, "window-owner", "LumiTest", nullptr);
    EXPECT_EQ(capturedSize(grab), "5x40");
    g_object_set(grab, "window-owner", "Other", nullptr);
    EXPECT_EQ(capturedSize(grab), "0x0");
    window.close();
    // Puts the right owner back, so that the closed window is the only reason left for "0x0".
    g_object_set(grab, "window-owner", "LumiTest", nullptr);
    EXPECT_EQ(capturedSize(grab), "0x0"); // the window is gone
    gst_object_unref(grab);
}

TEST_F(Screengrab, RedWindowFramesAreRedWithPaddedRows)
{
    XTestWindow window(40, 60, 5, 40, 0xFF0000, "Red Window", "LumiTest");
    ASSERT_TRUE(window.ok());
    Capture capture("window-owner=LumiTest window-name=\"Red Window\"");
    ASSERT_TRUE(capture.play());
    for (int frame = 0; frame < 3; ++frame) {
        GstSample* sample = capture.pull();
        ASSERT_NE(sample, nullptr);
        GstVideoInfo info;
        ASSERT_TRUE(gst_video_info_from_caps(&info, gst_sample_get_caps(sample)));
        EXPECT_EQ(GST_VIDEO_INFO_FORMAT(&info), GST_VIDEO_FORMAT_RGB);
        EXPECT_EQ(info.width, 5);
        EXPECT_EQ(info.height, 40);
        const Pixels pixels = pixelsOf(sample);
        // 5 pixels of 3 bytes are 15 bytes, raised to a multiple of 4: 16.
        EXPECT_EQ(pixels.stride, 16);
        // 40 rows of 16 bytes and nothing after the last one: 640 bytes.
        ASSERT_EQ(pixels.bytes.size(), 16U * 40U);
        int wrong = 0;
        int dirtyPadding = 0;
        for (int y = 0; y < 40; ++y) {
            for (int x = 0; x < 5; ++x) {
                wrong += pixels.at(x, y) != 0xFF0000 ? 1 : 0;
            }
            // Pixels fill bytes 0 to 14 of a row; byte 15 is padding and has to be zero instead of
            // leftover memory.
            dirtyPadding += pixels.bytes[y * 16 + 15] != 0 ? 1 : 0;
        }
        EXPECT_EQ(wrong, 0);
        EXPECT_EQ(dirtyPadding, 0);
        gst_sample_unref(sample);
    }
    // Three pictures of one size, but a single announcement.
    EXPECT_EQ(capture.emissions(5, 40), 1);
}

TEST_F(Screengrab, ResizeGivesNewCapsAndOneSizeSignal)
{
    XTestWindow window(40, 60, 64, 48, 0x00FF00, "Resized", "LumiTest");
    ASSERT_TRUE(window.ok());
    Capture capture("window-owner=LumiTest window-name=Resized");
    ASSERT_TRUE(capture.play());
    // Waits for a picture at the first size before resizing; otherwise the capture could start at
    // 81x50 and 64x48 would not be announced at all.
    GstSample* first = capture.pullSize(64, 48);
    ASSERT_NE(first, nullptr);
    gst_sample_unref(first);
    ASSERT_TRUE(window.resize(81, 50));
    GstSample* resized = capture.pullSize(81, 50);
    ASSERT_NE(resized, nullptr);
    const Pixels pixels = pixelsOf(resized);
    EXPECT_EQ(pixels.stride, 244); // 243 raised to a multiple of 4
    // The last pixel of the last row, at byte 49 * 244 + 80 * 3 = 12196 of 12200. With a wrong row
    // length it would be read from elsewhere.
    EXPECT_EQ(pixels.at(80, 49), 0x00FF00U);
    gst_sample_unref(resized);
    // Several more pictures of the same size: still one emission per size.
    for (int i = 0; i < 5; ++i) {
        GstSample* more = capture.pull();
        ASSERT_NE(more, nullptr);
        gst_sample_unref(more);
    }
    EXPECT_EQ(capture.emissions(64, 48), 1);
    EXPECT_EQ(capture.emissions(81, 50), 1);
}

TEST_F(Screengrab, ClosedWindowEndsTheStreamWithoutError)
{
    // Held by pointer so that the window can be closed in the middle of the test while the capture
    // goes on.
    auto window = std::make_unique<XTestWindow>(40, 60, 32, 32, 0x0000FF, "Closing", "LumiTest");
    ASSERT_TRUE(window->ok());
    Capture capture("window-owner=LumiTest window-name=Closing");
    ASSERT_TRUE(capture.play());
    // The capture must have found the window before it closes: a window that was not there from
    // the start makes the source wait, as the next test shows, and does not end the stream.
    GstSample* sample = capture.pull();
    ASSERT_NE(sample, nullptr);
    gst_sample_unref(sample);
    window.reset();
    // Waits for an error too, so that one is reported at once as the wrong kind of message and not
    // as a timeout.
    GstMessage* msg = capture.waitFor(static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR), 10 * GST_SECOND);
    ASSERT_NE(msg, nullptr);
    EXPECT_EQ(GST_MESSAGE_TYPE(msg), GST_MESSAGE_EOS);
    gst_message_unref(msg);
}

TEST_F(Screengrab, PauseWhileWaitingForAPicturePostsNoError)
{
    // No such window: create waits for a picture that never comes.
    Capture capture("window-owner=LumiTest window-name=Nowhere");
    ASSERT_TRUE(capture.play());
    // Without this the pause could arrive before the source has begun to wait, and the case would
    // not be tested.
    ASSERT_TRUE(capture.waitForStreaming());
    ASSERT_NE(gst_element_set_state(capture.pipeline, GST_STATE_PAUSED), GST_STATE_CHANGE_FAILURE);
    // Success means that nothing arrives, so a passing run spends the whole second here.
    GstMessage* error = capture.waitFor(GST_MESSAGE_ERROR, GST_SECOND);
    EXPECT_EQ(error, nullptr);
    if (error) {
        gst_message_unref(error);
    }
}

TEST_F(Screengrab, FramesFlowAgainAfterAPause)
{
    XTestWindow window(40, 60, 16, 16, 0x00ff00, "Paused", "LumiTest");
    Capture capture("window-owner=LumiTest window-name=Paused");
    ASSERT_TRUE(capture.play());
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        GstSample* sample = capture.pullSize(16, 16);
        ASSERT_NE(sample, nullptr);
        gst_sample_unref(sample);
        ASSERT_NE(gst_element_set_state(capture.pipeline, GST_STATE_PAUSED), GST_STATE_CHANGE_FAILURE);
        // Waits until the pause is complete, so that play() starts from PAUSED and does not cut a
        // running change short.
        ASSERT_TRUE(capture.waitForState(GST_STATE_PAUSED));
        ASSERT_TRUE(capture.play());
    }
    // The last round ends with play() too; this pull covers what follows it.
    GstSample* last = capture.pullSize(16, 16);
    EXPECT_NE(last, nullptr);
    if (last) {
        gst_sample_unref(last);
    }
}

TEST_F(Screengrab, StalledConsumerKeepsTheNewestFramesWithinTheBound)
{
    // The window turns from black to white while nothing is pulled; with room for 3 frames
    // (bound 2, plus the one beyond it) the white frames push out the black ones. The capture
    // announces each new size just before it queues that size's first picture: after the
    // change, sizes 9, 10 and 11 are queued once 12 is announced.
    XTestWindow window(40, 60, 8, 8, 0x000000, "Stalled", "LumiTest");
    // One buffer and no dropping make the sink block the streaming thread while nothing is pulled,
    // so the pictures pile up in the source's own queue, the one under test.
    Capture capture("max-frame-buffer-size=2 window-owner=LumiTest window-name=Stalled",
                    "max-buffers=1 drop=false");
    ASSERT_TRUE(capture.play());
    // Makes sure that the capture is running while the window is still black.
    GstSample* first = capture.pull();
    ASSERT_NE(first, nullptr);
    gst_sample_unref(first);
    window.setColour(0xFFFFFF);
    // Each size is awaited before the next resize, since the capture might otherwise skip one. The
    // sizes serve only as a sign of progress; what is judged is the colour.
    for (int side : {9, 10, 11, 12}) {
        ASSERT_TRUE(window.resize(side, side));
        ASSERT_TRUE(capture.waitForEmission(side, side)) << side;
    }
    // In the appsink and in the streaming thread's hand: black frames taken before the
    // change; then the queued frames, all white.
    std::vector<uint32_t> colours;
    // Up to two pictures from outside the queue and the three it has room for.
    for (int i = 0; i < 5; ++i) {
        GstSample* sample = capture.pull(5 * GST_SECOND);
        ASSERT_NE(sample, nullptr);
        // (4, 4) lies inside all the sizes used, from 8x8 to 12x12.
        colours.push_back(pixelsOf(sample).at(4, 4));
        gst_sample_unref(sample);
    }
    int black = 0;
    for (uint32_t c : colours) {
        black += c == 0 ? 1 : 0;
    }
    EXPECT_LE(black, 2) << "more than the frames held outside the queue were old";
    EXPECT_EQ(colours.back(), 0xFFFFFFU);
}

TEST_F(Screengrab, MonitorsFromRandRAndTheirCapture)
{
    GstElement* grab = makeGrabber();
    const std::vector<MonitorEntry> monitors = monitorList(grab);
    ASSERT_FALSE(monitors.empty());
    // Relies on the X server being started with a screen of 1920x1080.
    EXPECT_EQ(monitors[0].width, 1920);
    EXPECT_EQ(monitors[0].height, 1080);
    g_object_set(grab, "monitor-id", monitors[0].id, nullptr);
    EXPECT_EQ(capturedSize(grab), "1920x1080");
    // An id that no monitor is expected to have; the size must fall back and not keep the last
    // monitor's.
    g_object_set(grab, "monitor-id", 12345, nullptr);
    EXPECT_EQ(capturedSize(grab), "0x0");
    gst_object_unref(grab);

    // A yellow window at a known spot shows there in the monitor's picture.
    XTestWindow window(300, 200, 40, 30, 0xFFFF00, "Marker", "LumiTest");
    Capture capture("monitor-id=" + std::to_string(monitors[0].id));
    ASSERT_TRUE(capture.play());
    GstSample* sample = capture.pullSize(1920, 1080);
    ASSERT_NE(sample, nullptr);
    const Pixels pixels = pixelsOf(sample);
    // 1920 * 3 = 5760 is already a multiple of 4, so there is no padding.
    EXPECT_EQ(pixels.stride, 5760);
    // The window covers x 300 to 339 and y 200 to 229. Its first and last pixels must be yellow
    // and their diagonal neighbours outside must not, which shows a shift by a single pixel.
    EXPECT_EQ(pixels.at(300, 200), 0xFFFF00U);
    EXPECT_EQ(pixels.at(339, 229), 0xFFFF00U);
    EXPECT_NE(pixels.at(340, 230), 0xFFFF00U);
    EXPECT_NE(pixels.at(299, 199), 0xFFFF00U);
    gst_sample_unref(sample);
}

// Only what changed on the screen is read again and converted, into a memory no picture
// downstream holds: a picture held while the screen changes keeps its content, and the next
// one shows the change where it happened and everything else as before.
TEST_F(Screengrab, MonitorPicturesFollowChangesAndHeldPicturesStayAsTheyWere)
{
    GstElement* grab = makeGrabber();
    const std::vector<MonitorEntry> monitors = monitorList(grab);
    gst_object_unref(grab);
    ASSERT_FALSE(monitors.empty());
    const int x = 500, y = 400, w = 30, h = 20;
    XTestWindow window(x, y, w, h, 0xFF00FF, "Changing", "LumiTest");
    Capture capture("monitor-id=" + std::to_string(monitors[0].id));
    ASSERT_TRUE(capture.play());
    // Pulls until the middle of the window, (515, 410), has the given colour. Pictures taken
    // before the window was drawn or changed are released on the way. The caller owns the result,
    // which is null when the time is up.
    const auto pullShowing = [&](uint32_t colour) -> GstSample* {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < end) {
            GstSample* sample = capture.pullSize(1920, 1080);
            if (sample && pixelsOf(sample).at(x + w / 2, y + h / 2) == colour) {
                return sample;
            }
            if (sample) {
                gst_sample_unref(sample);
            }
        }
        return nullptr;
    };
    GstSample* held = pullShowing(0xFF00FF);
    ASSERT_NE(held, nullptr);
    // A copy of the bytes to compare with later; held itself is kept on purpose, so that its
    // memory stays in use while the screen changes.
    const Pixels before = pixelsOf(held);

    window.setColour(0x00FFFF);
    GstSample* after = pullShowing(0x00FFFF);
    ASSERT_NE(after, nullptr);
    // Reads the held sample again: if the source had reused its memory for a newer picture, the
    // bytes would differ now.
    EXPECT_TRUE(pixelsOf(held).bytes == before.bytes) << "the held picture was written over";

    // The picture before, with the window's rectangle cyan.
    Pixels expected = before;
    for (int row = y; row < y + h; ++row) {
        for (int column = x; column < x + w; ++column) {
            uint8_t* p = expected.bytes.data() + row * expected.stride + column * 3;
            p[0] = 0x00;
            p[1] = 0xFF;
            p[2] = 0xFF;
        }
    }
    const Pixels now = pixelsOf(after);
    ASSERT_EQ(now.bytes.size(), expected.bytes.size());
    // Differences are counted over the whole picture and checked once, because an expectation per
    // byte could print millions of lines. A change outside the window's rectangle counts too, so
    // the rest of the screen has to stay still during the test.
    size_t differing = 0;
    for (size_t i = 0; i < now.bytes.size(); ++i) {
        differing += now.bytes[i] != expected.bytes[i] ? 1 : 0;
    }
    EXPECT_EQ(differing, 0U);
    gst_sample_unref(after);
    gst_sample_unref(held);
}

TEST_F(Screengrab, RemovedMonitorEndsTheStream)
{
    // Adds a monitor of 640x480 pixels at (100, 50); 170 and 127 are its size in millimetres, and
    // none means that no output belongs to it.
    ASSERT_EQ(std::system("xrandr --setmonitor lumi-test 640/170x480/127+100+50 none"), 0);
    GstElement* grab = makeGrabber();
    // Stays -1 when the new monitor is not listed. Its id is not known beforehand, so it is looked
    // up by name.
    int id = -1;
    for (const MonitorEntry& m : monitorList(grab)) {
        if (std::string(m.name) == "lumi-test") {
            id = m.id;
            EXPECT_EQ(m.width, 640);
            EXPECT_EQ(m.height, 480);
        }
    }
    gst_object_unref(grab);
    ASSERT_NE(id, -1);
    Capture capture("monitor-id=" + std::to_string(id));
    ASSERT_TRUE(capture.play());
    // One picture first, so that the monitor vanishes from a running capture and not before it has
    // started.
    GstSample* sample = capture.pullSize(640, 480);
    ASSERT_NE(sample, nullptr);
    gst_sample_unref(sample);
    ASSERT_EQ(std::system("xrandr --delmonitor lumi-test"), 0);
    GstMessage* msg = capture.waitFor(static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR), 10 * GST_SECOND);
    ASSERT_NE(msg, nullptr);
    EXPECT_EQ(GST_MESSAGE_TYPE(msg), GST_MESSAGE_EOS);
    gst_message_unref(msg);
}

} // namespace
