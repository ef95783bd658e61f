// Stopping a pipeline's streaming threads while they are held further down: in a sink that waits
// for its reader, behind an aggregator whose output waits, or in a blocking probe. Each stop must
// come back and leave the pipeline free to go to NULL.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <utility>
#include <vector>

#include <gst/gst.h>

#include "GraphHelper.h"

namespace {

struct HeldThread {
    const char* name;
    const char* launch;
    const char* probedElement; // a blocking probe that never lets go on its "src" pad, or null
};

// A future that becomes ready once a buffer has reached `element`'s sink pad (the threads are
// then where the case holds them). Armed before the pipeline starts: a first buffer that went by
// before would leave nothing to see, since the hold keeps every later one back.
std::future<void> armDataProbe(GstElement* element)
{
    auto* reached = new std::promise<void>();
    std::future<void> done = reached->get_future();
    GstPad* pad = gst_element_get_static_pad(element, "sink");
    if (!pad) {
        delete reached;
        return done;
    }
    gst_pad_add_probe(
        pad, GST_PAD_PROBE_TYPE_BUFFER,
        [](GstPad*, GstPadProbeInfo*, gpointer data) {
            static_cast<std::promise<void>*>(data)->set_value();
            return GST_PAD_PROBE_REMOVE;
        },
        reached, [](gpointer data) { delete static_cast<std::promise<void>*>(data); });
    gst_object_unref(pad);
    return done;
}

// True once the pipeline's queue holds three buffers or more (its thread is then held further
// down while the source goes on), false if it does not within a generous time-out.
bool queuePilesUp(GstElement* pipeline)
{
    GstIterator* it = gst_bin_iterate_all_by_element_factory_name(GST_BIN(pipeline), "queue");
    GValue item = G_VALUE_INIT;
    GstElement* queue = nullptr;
    if (gst_iterator_next(it, &item) == GST_ITERATOR_OK) {
        queue = GST_ELEMENT(g_value_dup_object(&item));
        g_value_unset(&item);
    }
    gst_iterator_free(it);
    if (!queue) {
        return false;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    guint level = 0;
    while (std::chrono::steady_clock::now() < deadline) {
        g_object_get(queue, "current-level-buffers", &level, nullptr);
        if (level >= 3) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    gst_object_unref(queue);
    return level >= 3;
}

class StreamThreadsTest : public ::testing::TestWithParam<HeldThread> {};

TEST_P(StreamThreadsTest, StopComesBackWhileAThreadIsHeldDownstream)
{
    const HeldThread& held = GetParam();
    GError* error = nullptr;
    GstElement* pipeline = gst_parse_launch(held.launch, &error);
    g_clear_error(&error);
    ASSERT_TRUE(pipeline);
    GstElement* last = gst_bin_get_by_name(GST_BIN(pipeline), "last");
    ASSERT_TRUE(last);
    if (held.probedElement) {
        GstElement* probed = gst_bin_get_by_name(GST_BIN(pipeline), held.probedElement);
        ASSERT_TRUE(probed);
        GstPad* pad = gst_element_get_static_pad(probed, "src");
        gst_pad_add_probe(
            pad, static_cast<GstPadProbeType>(GST_PAD_PROBE_TYPE_BLOCK | GST_PAD_PROBE_TYPE_BUFFER),
            [](GstPad*, GstPadProbeInfo*, gpointer) { return GST_PAD_PROBE_OK; }, nullptr, nullptr);
        gst_object_unref(pad);
        gst_object_unref(probed);
    }
    GstElement* watched = gst_bin_get_by_name(GST_BIN(pipeline), held.probedElement ? held.probedElement : "last");
    std::future<void> reached = armDataProbe(watched);
    gst_object_unref(watched);
    ASSERT_NE(gst_element_set_state(pipeline, GST_STATE_PLAYING), GST_STATE_CHANGE_FAILURE);
    ASSERT_TRUE(reached.valid() && reached.wait_for(std::chrono::seconds(30)) == std::future_status::ready)
        << "no data reached the hold";
    // The upstream threads run into the hold: the queue before it fills, its thread no longer
    // taking what the source brings.
    ASSERT_TRUE(queuePilesUp(pipeline)) << "the queue's thread is not held";

    std::promise<void> stopped;
    std::future<void> done = stopped.get_future();
    std::thread stopper([&] {
        GraphHelper::stopStreamingThreads(pipeline);
        stopped.set_value();
    });
    if (done.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
        // The stop hangs for good: the thread and the pipeline are left behind.
        stopper.detach();
        gst_object_unref(last);
        FAIL() << held.name << ": stopping the streaming threads did not come back";
    }
    stopper.join();
    EXPECT_EQ(gst_element_set_state(pipeline, GST_STATE_NULL), GST_STATE_CHANGE_SUCCESS);
    gst_object_unref(last);
    gst_object_unref(pipeline);
}

INSTANTIATE_TEST_SUITE_P(
    Holds, StreamThreadsTest,
    ::testing::Values(
        // The sink waits for a reader that never takes a buffer.
        HeldThread{"SinkWaitsForItsReader",
                   "videotestsrc is-live=true ! video/x-raw,width=64,height=48 ! queue ! "
                   "appsink name=last max-buffers=1 sync=false",
                   nullptr},
        // The queue waits in the aggregator, whose output waits in the sink.
        HeldThread{"AggregatorOutputWaits",
                   "videotestsrc is-live=true ! video/x-raw,width=64,height=48 ! queue ! compositor ! "
                   "appsink name=last max-buffers=1 sync=false",
                   nullptr},
        // The queue's thread is held in a blocking probe below it.
        HeldThread{"BlockingProbeBelow",
                   "videotestsrc is-live=true ! video/x-raw,width=64,height=48 ! queue ! identity name=held ! "
                   "fakesink name=last sync=false",
                   "held"}),
    [](const ::testing::TestParamInfo<HeldThread>& info) { return std::string(info.param.name); });

// Nothing is flushed into an aggregator while its output thread runs: with an OpenGL mixer, the
// flush frees queued frames under the input's lock and waits for the OpenGL thread, which may be
// drawing the mixer's output and waiting for a lock held by a thread that waits for that input.
// Every flush that reaches the mixer's inputs must find its output thread ended.
TEST(StreamThreads, NothingIsFlushedIntoAnAggregatorWhoseOutputThreadRuns)
{
    GError* error = nullptr;
    GstElement* pipeline = gst_parse_launch(
        "videotestsrc is-live=true ! video/x-raw,width=64,height=48 ! queue ! compositor name=mix ! "
        "fakesink name=last sync=false "
        "videotestsrc is-live=true pattern=ball ! video/x-raw,width=64,height=48 ! queue ! mix.",
        &error);
    g_clear_error(&error);
    ASSERT_TRUE(pipeline);
    GstElement* mix = gst_bin_get_by_name(GST_BIN(pipeline), "mix");
    ASSERT_TRUE(mix);
    GstPad* output = gst_element_get_static_pad(mix, "src");
    struct Seen {
        GstPad* output;
        std::atomic<int> flushes{0};
        std::atomic<int> whileRunning{0};
    } seen;
    seen.output = output;
    std::vector<std::pair<GstPad*, gulong>> probes;
    for (const char* name : {"sink_0", "sink_1"}) {
        GstPad* input = gst_element_get_static_pad(mix, name);
        ASSERT_TRUE(input) << name;
        probes.emplace_back(input, gst_pad_add_probe(
                                       input, GST_PAD_PROBE_TYPE_EVENT_FLUSH,
                                       [](GstPad*, GstPadProbeInfo* info, gpointer data) {
                                           auto* s = static_cast<Seen*>(data);
                                           if (GST_EVENT_TYPE(GST_PAD_PROBE_INFO_EVENT(info)) == GST_EVENT_FLUSH_START) {
                                               ++s->flushes;
                                               if (gst_pad_get_task_state(s->output) == GST_TASK_STARTED) {
                                                   ++s->whileRunning;
                                               }
                                           }
                                           return GST_PAD_PROBE_OK;
                                       },
                                       &seen, nullptr));
    }
    GstElement* last = gst_bin_get_by_name(GST_BIN(pipeline), "last");
    std::future<void> reached = armDataProbe(last);
    gst_object_unref(last);
    ASSERT_NE(gst_element_set_state(pipeline, GST_STATE_PLAYING), GST_STATE_CHANGE_FAILURE);
    ASSERT_TRUE(reached.valid() && reached.wait_for(std::chrono::seconds(30)) == std::future_status::ready)
        << "no data left the mixer";
    // The sink's preroll finishes the start on another thread, which takes every element to
    // PLAYING: a stop under way meanwhile would see its elements started again. A graph's stop
    // never meets a start under way (it waits for its run to end first).
    const GstStateChangeReturn started = gst_element_get_state(pipeline, nullptr, nullptr, 30 * GST_SECOND);
    ASSERT_TRUE(started == GST_STATE_CHANGE_SUCCESS || started == GST_STATE_CHANGE_NO_PREROLL);
    ASSERT_EQ(gst_pad_get_task_state(output), GST_TASK_STARTED);

    GraphHelper::stopStreamingThreads(pipeline);
    EXPECT_EQ(seen.whileRunning.load(), 0) << seen.flushes.load() << " flushes reached the mixer's inputs";
    EXPECT_NE(gst_pad_get_task_state(output), GST_TASK_STARTED);
    EXPECT_EQ(gst_element_set_state(pipeline, GST_STATE_NULL), GST_STATE_CHANGE_SUCCESS);
    for (auto& [pad, id] : probes) {
        gst_pad_remove_probe(pad, id);
        gst_object_unref(pad);
    }
    gst_object_unref(output);
    gst_object_unref(mix);
    gst_object_unref(pipeline);
}

} // namespace
