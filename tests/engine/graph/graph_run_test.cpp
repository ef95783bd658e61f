// Graph object without preview: run cycle, stop, bus messages, fake sinks, frame statistics,
// completion lock, and leaks over many stop/destroy cycles.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

#include "GraphTestSupport.h"
#include "VexaGstCompletionLock.h"
#include "VexaGstRenderer.h"
#include "VexaGstSink.h"
#include "VexaGstStreamCore.h"

using lumi::test::RunStatusRecorder;
using lumi::test::TestGraph;
using lumi::test::waitEvents;

namespace {

class GraphRun : public ::testing::Test {
protected:
    void SetUp() override { lumi::test::ensureEngine(); }
};

class TestSink : public VexaGstSink {
public:
    TestSink(int id, GstElement* pipeline, SinkCallbackData* data)
        : VexaGstSink(SINK_TYPE_RECORD, id, pipeline, data)
    {
    }
};

// A test graph that can take a sink of the test into its list.
class SinkGraph : public TestGraph {
public:
    using TestGraph::TestGraph;
    void addTestSink(VexaGstSink* sink) { m_sinks.append(sink); }
};

GstElement* addForwardingBin(GstElement* pipeline, const char* binName, const char* childFactory)
{
    GstElement* bin = gst_bin_new(binName);
    g_object_set(bin, "message-forward", TRUE, nullptr);
    GstElement* child = gst_element_factory_make(childFactory, nullptr);
    gst_bin_add(GST_BIN(bin), child);
    gst_bin_add(GST_BIN(pipeline), bin);
    return child;
}

int countEntries(const char* dir)
{
    return QDir(QString::fromLatin1(dir)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System).size();
}

int liveElements()
{
    int count = -1;
    GList* tracers = gst_tracing_get_active_tracers();
    for (GList* item = tracers; item; item = item->next) {
        if (g_str_equal(G_OBJECT_TYPE_NAME(item->data), "GstLeaksTracer")) {
            GstStructure* info = nullptr;
            g_signal_emit_by_name(item->data, "get-live-objects", &info);
            const GValue* list = info ? gst_structure_get_value(info, "live-objects-list") : nullptr;
            count = list ? static_cast<int>(gst_value_list_get_size(list)) : 0;
            if (info) {
                gst_structure_free(info);
            }
        }
    }
    g_list_free_full(tracers, gst_object_unref);
    return count;
}

} // namespace

TEST_F(GraphRun, LiveSourceRunsOnceFromRunThreadAndMeasuresItsFrames)
{
    TestGraph graph(false);
    RunStatusRecorder recorder;
    recorder.attach(&graph);
    // The frames the source sends, in the order they leave it (their timestamps).
    struct Frames {
        QMutex lock;
        QVector<GstClockTime> times;
    } frames;
    ASSERT_TRUE(graph.runGraph()) << lumi::test::engineLog().right(3000).constData();
    GstPad* teePad = gst_element_get_static_pad(graph.captureTee(), "sink");
    ASSERT_NE(teePad, nullptr);
    const gulong probe = gst_pad_add_probe(
        teePad, GST_PAD_PROBE_TYPE_BUFFER,
        [](GstPad*, GstPadProbeInfo* info, gpointer data) {
            auto* f = static_cast<Frames*>(data);
            QMutexLocker locker(&f->lock);
            f->times.append(GST_BUFFER_PTS(GST_PAD_PROBE_INFO_BUFFER(info)));
            return GST_PAD_PROBE_OK;
        },
        &frames, nullptr);
    QThread* runThread = graph.runThread();
    ASSERT_NE(runThread, nullptr);
    ASSERT_TRUE(waitEvents([&] { return recorder.count() > 0; }, 5200));
    EXPECT_TRUE(graph.isGraphRunning());
    EXPECT_EQ(recorder.statuses.value(0), RUN_GRAPH_OK);
    EXPECT_EQ(recorder.threads.value(0), runThread);
    EXPECT_NE(recorder.threads.value(0), QThread::currentThread());

    // Running again changes nothing and reports nothing: reports come only from a run
    // thread; the first one has ended after its report, and no other takes its place.
    ASSERT_TRUE(runThread->wait(lumi::test::scaledMs(30000)));
    EXPECT_TRUE(graph.runGraph());
    EXPECT_EQ(graph.runThread(), runThread);
    EXPECT_TRUE(runThread->isFinished());
    QCoreApplication::processEvents();
    EXPECT_EQ(recorder.count(), 1);

    // Frames flow, in order, and the graph measures them. How near the reading comes to the
    // source's 30 per second depends on the machine's load: that is the benchmarks' business.
    double fps = 0;
    ASSERT_TRUE(waitEvents([&] {
        fps = graph.getDisplayFps();
        return fps > 0.0;
    }, lumi::test::scaledMs(30000))) << "display fps " << fps;
    EXPECT_TRUE(std::isfinite(fps));
    ASSERT_TRUE(waitEvents([&] {
        QMutexLocker locker(&frames.lock);
        return frames.times.size() >= 10;
    }, lumi::test::scaledMs(30000)));
    gst_pad_remove_probe(teePad, probe);
    gst_object_unref(teePad);
    {
        QMutexLocker locker(&frames.lock);
        for (int i = 1; i < frames.times.size(); ++i) {
            ASSERT_TRUE(GST_CLOCK_TIME_IS_VALID(frames.times.at(i)));
            EXPECT_GT(frames.times.at(i), frames.times.at(i - 1)) << "frame " << i;
        }
    }

    // A stalled video reads 0 once no measurement has come for 2 s (the first read after
    // that only notes that none came): real time passes here, as the rule is about time.
    gst_element_set_state(graph.pipeline(), GST_STATE_PAUSED);
    EXPECT_TRUE(waitEvents([&] { return graph.getDisplayFps() == 0.0; }, lumi::test::scaledMs(30000)));
}

TEST_F(GraphRun, ElementFailingToPauseReportsFailureOnceAndLeavesPipelineInNull)
{
    TestGraph graph(false, QStringLiteral("filesrc location=/nonexistent/lumi-graph-test.raw"));
    RunStatusRecorder recorder;
    recorder.attach(&graph);
    ASSERT_TRUE(graph.runGraph());
    ASSERT_TRUE(waitEvents([&] { return recorder.count() > 0; }, 5200));
    // Reports come only from the run thread: once it has ended, no other can come.
    ASSERT_NE(graph.runThread(), nullptr);
    ASSERT_TRUE(graph.runThread()->wait(lumi::test::scaledMs(30000)));
    EXPECT_EQ(recorder.count(), 1);
    EXPECT_EQ(recorder.statuses.value(0), RUN_GRAPH_FAILED);
    EXPECT_FALSE(graph.isGraphRunning());
    GstState state = GST_STATE_VOID_PENDING;
    gst_element_get_state(graph.pipeline(), &state, nullptr, 0);
    EXPECT_EQ(state, GST_STATE_NULL);
    // The source's error on the bus is in the engine log, not lost. The bus message is handled
    // on the main loop and the log written by a queue: both lines come a while after the status.
    QByteArray log;
    waitEvents([&] {
        log = lumi::test::engineLog();
        return log.contains("Failed to run graph.") && log.contains("error from");
    }, 15000);
    EXPECT_TRUE(log.contains("Failed to run graph."));
    EXPECT_TRUE(log.contains("error from"));
}

TEST_F(GraphRun, RefusesMissingAndUnknownRenderers)
{
    struct OtherRenderer : VexaGstRenderer {
        OtherRenderer() : VexaGstRenderer(static_cast<TYPE>(1)) {}
        void setVisible(bool) override {}
        QSize getSize() override { return {}; }
    } other;
    TestGraph graph(true);
    RunStatusRecorder recorder;
    recorder.attach(&graph);
    EXPECT_FALSE(graph.runGraph(nullptr));
    EXPECT_FALSE(graph.runGraph(&other));
    // No run thread was started, so no report can come later.
    EXPECT_EQ(graph.runThread(), nullptr);
    EXPECT_EQ(graph.pipeline(), nullptr);
    EXPECT_EQ(recorder.count(), 0);
    const QByteArray log = lumi::test::engineLog();
    EXPECT_TRUE(log.contains("Renderer is null."));
    EXPECT_TRUE(log.contains("unknown renderer type 1"));
}

TEST_F(GraphRun, StoppedGraphIsNotRunningAndRunsAgain)
{
    TestGraph graph(false);
    RunStatusRecorder recorder;
    ASSERT_NO_FATAL_FAILURE(recorder.attachAndRun(graph));
    graph.stopGraph();
    EXPECT_FALSE(graph.isGraphRunning());
    EXPECT_EQ(graph.pipeline(), nullptr);

    ASSERT_TRUE(graph.runGraph());
    ASSERT_TRUE(waitEvents([&] { return recorder.count() == 2; }, 5200));
    EXPECT_EQ(recorder.statuses.value(1), RUN_GRAPH_OK);
    EXPECT_TRUE(graph.isGraphRunning());
}

TEST_F(GraphRun, StopRightAfterRunWaitsForTheRunThread)
{
    TestGraph graph(false);
    RunStatusRecorder recorder;
    recorder.attach(&graph);
    ASSERT_TRUE(graph.runGraph());
    graph.stopGraph();
    const int atStop = recorder.count();
    EXPECT_LE(atStop, 1);
    // The stop has joined and deleted the run thread, the only one that reports: nothing
    // can come after it.
    EXPECT_EQ(graph.runThread(), nullptr);
    QCoreApplication::processEvents();
    EXPECT_EQ(recorder.count(), atStop);
    EXPECT_FALSE(graph.isGraphRunning());
}

TEST_F(GraphRun, ForwardedEndOfStreamRemovesThatSinkOnTheGlibThread)
{
    SinkGraph graph(false);
    RunStatusRecorder recorder;
    ASSERT_NO_FATAL_FAILURE(recorder.attachAndRun(graph));
    graph.addTestSink(new TestSink(3, graph.pipeline(), new SinkCallbackData{&graph, 3, -1}));

    std::atomic<int> deleted{-1};
    std::atomic<bool> onGlibThread{false};
    QObject::connect(&graph, &VexaGstBaseGraph::deleteSinkStatus, &graph,
                     [&](DELETE_SINK_STATUS status, int id) {
                         onGlibThread = g_thread_self() == gthread;
                         deleted = status == DELETE_SINK_OK ? id : -100;
                     },
                     Qt::DirectConnection);

    // An end of stream from a bin of another name changes nothing.
    GstElement* other = addForwardingBin(graph.pipeline(), "othersink__3", "fakesink");
    gst_element_post_message(other, gst_message_new_eos(GST_OBJECT(other)));
    ASSERT_TRUE(graph.drainBus(30000));
    EXPECT_EQ(deleted.load(), -1);
    EXPECT_EQ(graph.sinkCount(), 1);

    GstElement* inner = addForwardingBin(graph.pipeline(), "vexasink__3", "fakesink");
    gst_element_post_message(inner, gst_message_new_eos(GST_OBJECT(inner)));
    ASSERT_TRUE(waitEvents([&] { return deleted.load() == 3; }, lumi::test::scaledMs(30000)));
    EXPECT_TRUE(onGlibThread.load());
    EXPECT_EQ(graph.sinkCount(), 0);

    // A second report for the same output is ignored; an unknown id is refused.
    deleted = -1;
    gst_element_post_message(inner, gst_message_new_eos(GST_OBJECT(inner)));
    ASSERT_TRUE(graph.drainBus(30000));
    EXPECT_EQ(deleted.load(), -1);
    EXPECT_FALSE(graph.deleteSink(5));
    EXPECT_TRUE(lumi::test::engineLog().contains("sink not found [id: 5]"));
}

TEST_F(GraphRun, ForwardedSegmentDoneSeeksTheElementBackWithoutFlushing)
{
    TestGraph graph(false);
    RunStatusRecorder recorder;
    ASSERT_NO_FATAL_FAILURE(recorder.attachAndRun(graph));

    // A film-like element whose output is linked, so that a seek sent to it reaches its pad.
    GstElement* film = addForwardingBin(graph.pipeline(), "filmbin", "identity");
    GstElement* end = gst_element_factory_make("fakesink", nullptr);
    gst_bin_add(GST_BIN(GST_ELEMENT_PARENT(film)), end);
    ASSERT_TRUE(gst_element_link(film, end));
    gst_element_set_state(GST_ELEMENT_PARENT(film), GST_STATE_PAUSED); // active pads
    struct Seen {
        std::atomic<bool> seek{false};
        std::atomic<int> flags{-1};
        std::atomic<gint64> start{-1};
        std::atomic<double> rate{0};
    } seen;
    GstPad* srcPad = gst_element_get_static_pad(film, "src");
    gst_pad_add_probe(srcPad, GST_PAD_PROBE_TYPE_EVENT_UPSTREAM,
                      [](GstPad*, GstPadProbeInfo* info, gpointer data) -> GstPadProbeReturn {
                          GstEvent* event = GST_PAD_PROBE_INFO_EVENT(info);
                          if (GST_EVENT_TYPE(event) == GST_EVENT_SEEK) {
                              auto* s = static_cast<Seen*>(data);
                              gdouble rate;
                              GstFormat format;
                              GstSeekFlags flags;
                              GstSeekType startType, stopType;
                              gint64 start, stop;
                              gst_event_parse_seek(event, &rate, &format, &flags, &startType, &start, &stopType, &stop);
                              s->flags = flags;
                              s->start = start;
                              s->rate = rate;
                              s->seek = true;
                          }
                          return GST_PAD_PROBE_OK;
                      },
                      &seen, nullptr);
    gst_object_unref(srcPad);
    gst_element_post_message(film, gst_message_new_segment_done(GST_OBJECT(film), GST_FORMAT_TIME, 0));
    ASSERT_TRUE(waitEvents([&] { return seen.seek.load(); }, 2000));
    EXPECT_TRUE(seen.flags.load() & GST_SEEK_FLAG_SEGMENT);
    EXPECT_FALSE(seen.flags.load() & GST_SEEK_FLAG_FLUSH);
    EXPECT_EQ(seen.start.load(), 0);
    EXPECT_EQ(seen.rate.load(), 1.0);
}

TEST_F(GraphRun, BusErrorIsLoggedAndChangesNothing)
{
    TestGraph graph(false);
    RunStatusRecorder recorder;
    recorder.attach(&graph);
    QSignalSpy deleted(&graph, &VexaGstBaseGraph::deleteSinkStatus);
    ASSERT_TRUE(graph.runGraph());
    ASSERT_TRUE(waitEvents([&] { return recorder.count() == 1; }, 5200));
    GError* error = g_error_new_literal(GST_STREAM_ERROR, GST_STREAM_ERROR_FAILED, "lumi test failure 7341");
    gst_element_post_message(graph.pipeline(), gst_message_new_error(GST_OBJECT(graph.pipeline()), error, "detail"));
    g_error_free(error);
    ASSERT_TRUE(waitEvents([] { return lumi::test::engineLog().contains("lumi test failure 7341"); }, 2000));
    EXPECT_TRUE(graph.isGraphRunning());
    EXPECT_EQ(recorder.count(), 1);
    EXPECT_EQ(deleted.count(), 0);
}

TEST_F(GraphRun, DestroyingWaitsUntilARunningBusCallbackHasLeft)
{
    auto* graph = new TestGraph(false);
    RunStatusRecorder recorder;
    ASSERT_NO_FATAL_FAILURE(recorder.attachAndRun(*graph));

    std::atomic<bool> entered{false};
    std::atomic<bool> deleting{false};
    std::atomic<bool> left{false};
    graph->onHoldMessage = [&entered, &deleting, &left, graph] {
        entered = true;
        // The callback stays in until the deletion has begun, and then for longer than any
        // fixed cap on the deletion's wait would be: real time must pass for that.
        QElapsedTimer bound;
        bound.start();
        while (!deleting.load() && bound.elapsed() < lumi::test::scaledMs(60000)) {
            QThread::msleep(5);
        }
        QThread::msleep(1500);
        graph->streamSinkStops++; // touches the graph: it must still exist
        left = true;
    };
    gst_element_post_message(graph->pipeline(),
                             gst_message_new_element(GST_OBJECT(graph->pipeline()), gst_structure_new_empty("test-hold")));
    ASSERT_TRUE(waitEvents([&] { return entered.load(); }, lumi::test::scaledMs(30000)));
    QElapsedTimer timer;
    timer.start();
    deleting = true;
    delete graph;
    EXPECT_TRUE(left.load());
    EXPECT_GE(timer.elapsed(), 1000);
}

namespace {
// The sinks at the end of the branches linked to a tee (tee ! queue ! sink).
std::vector<GstElement*> fakesinksOnTee(GstElement* tee)
{
    std::vector<GstElement*> sinks;
    GstIterator* it = gst_element_iterate_src_pads(tee);
    GValue item = G_VALUE_INIT;
    while (gst_iterator_next(it, &item) == GST_ITERATOR_OK) {
        GstPad* queueSink = gst_pad_get_peer(GST_PAD(g_value_get_object(&item)));
        GstElement* queue = queueSink ? gst_pad_get_parent_element(queueSink) : nullptr;
        GstPad* queueSrc = queue ? gst_element_get_static_pad(queue, "src") : nullptr;
        GstPad* sinkPad = queueSrc ? gst_pad_get_peer(queueSrc) : nullptr;
        if (queueSink) {
            sinks.push_back(sinkPad ? GST_ELEMENT(GST_PAD_PARENT(sinkPad)) : nullptr);
        }
        for (GstObject* object : {GST_OBJECT(queueSink), GST_OBJECT(queue), GST_OBJECT(queueSrc), GST_OBJECT(sinkPad)}) {
            if (object) {
                gst_object_unref(object);
            }
        }
        g_value_reset(&item);
    }
    g_value_unset(&item);
    gst_iterator_free(it);
    return sinks;
}
} // namespace

TEST_F(GraphRun, AudioFakeSinkIsRemovedAndAddedAgainOnce)
{
    {
        TestGraph silent(false);
        RunStatusRecorder recorder;
        ASSERT_NO_FATAL_FAILURE(recorder.attachAndRun(silent));
        EXPECT_EQ(silent.audioTee(), nullptr);
        EXPECT_TRUE(silent.connectAudioFakeSinkBin()); // no audio: nothing to do
        EXPECT_EQ(silent.audioFakeSink(), nullptr);
    }
    TestGraph graph(false, QStringLiteral("videotestsrc is-live=true ! capsfilter caps=video/x-raw,width=160,height=120"), true);
    RunStatusRecorder recorder;
    ASSERT_NO_FATAL_FAILURE(recorder.attachAndRun(graph));
    ASSERT_NE(graph.audioFakeSink(), nullptr);

    EXPECT_EQ(fakesinksOnTee(graph.audioTee()).size(), 1u);
    graph.removeAudioFakeSink();
    EXPECT_EQ(graph.audioFakeSink(), nullptr);
    ASSERT_TRUE(waitEvents([&] { return fakesinksOnTee(graph.audioTee()).empty(); }, 2000))
        << "the branch goes with the next audio";
    graph.removeAudioFakeSink(); // nothing left to remove
    ASSERT_TRUE(graph.connectAudioFakeSinkBin());
    EXPECT_NE(graph.audioFakeSink(), nullptr);
    EXPECT_EQ(fakesinksOnTee(graph.audioTee()).size(), 1u);
    // The audio went on through the time without any branch: the next removal sees it.
    graph.removeAudioFakeSink();
    EXPECT_TRUE(waitEvents([&] { return fakesinksOnTee(graph.audioTee()).empty(); }, 2000))
        << "no audio after the tee was left without branches";
}

// An output that ends before any audio came (its fake branch's removal still waiting for it)
// brings the fake branch back: the old branch goes, the new one stays and is the graph's.
TEST_F(GraphRun, AFakeBranchRemovedAndAddedBeforeTheAudioCameLeavesTheNewOne)
{
    TestGraph graph(false, QStringLiteral("videotestsrc is-live=true ! capsfilter caps=video/x-raw,width=160,height=120"), true);
    RunStatusRecorder recorder;
    ASSERT_NO_FATAL_FAILURE(recorder.attachAndRun(graph));
    ASSERT_NE(graph.audioFakeSink(), nullptr);
    // The output's own branch, which keeps the audio flowing while the fake one comes and goes.
    GstElement* queue = gst_element_factory_make("queue", nullptr);
    GstElement* output = gst_element_factory_make("fakesink", nullptr);
    g_object_set(output, "sync", FALSE, "async", FALSE, nullptr);
    gst_bin_add_many(GST_BIN(graph.pipeline()), queue, output, nullptr);
    ASSERT_TRUE(gst_element_link(queue, output));
    gst_element_sync_state_with_parent(output);
    gst_element_sync_state_with_parent(queue);
    ASSERT_TRUE(gst_element_link(graph.audioTee(), queue));

    for (int i = 0; i < 5; ++i) {
        graph.removeAudioFakeSink();
        ASSERT_TRUE(graph.connectAudioFakeSinkBin());
    }
    ASSERT_TRUE(waitEvents([&] { return fakesinksOnTee(graph.audioTee()).size() == 2; }, 5000))
        << fakesinksOnTee(graph.audioTee()).size() << " branches linked";
    waitEvents([] { return false; }, 300); // a late removal would take the new branch now
    const std::vector<GstElement*> left = fakesinksOnTee(graph.audioTee());
    ASSERT_EQ(left.size(), 2u);
    EXPECT_EQ(std::count(left.begin(), left.end(), output), 1);
    EXPECT_EQ(std::count(left.begin(), left.end(), graph.audioFakeSink()), 1);
}

TEST(GraphValues, ColorimetryAndFpsBeforeAnyFrame)
{
    lumi::test::ensureEngine();
    EXPECT_EQ(VexaGstBaseGraph::getColorimetry(QSize(1280, 720)), QStringLiteral("2:3:0:1"));
    EXPECT_EQ(VexaGstBaseGraph::getColorimetry(QSize(1920, 1080)), QStringLiteral("2:3:0:1"));
    EXPECT_EQ(VexaGstBaseGraph::getColorimetry(QSize(640, 480)), QStringLiteral("2:4:0:4"));
    TestGraph graph(false);
    EXPECT_EQ(graph.getDisplayFps(), 0.0);
    EXPECT_EQ(graph.getDisplayFps(), 0.0);
    EXPECT_EQ(graph.getLastError(), 0);
    EXPECT_FALSE(graph.setPreviewResolution(QSize(0, 720)));
    EXPECT_TRUE(graph.setPreviewResolution(QSize(640, 360)));
}

TEST(CompletionLock, BinarySemaphoreTakenTwiceAndGivenBackByAnotherThread)
{
    VexaGstCompletionLock lock;
    lock.lock();
    EXPECT_TRUE(lock.isLocked());
    EXPECT_FALSE(lock.tryLock(20));
    // The completion comes a while after the second take has begun waiting (real time, so
    // that the take has to wait); the take returns only after it.
    std::atomic<bool> completed{false};
    QElapsedTimer timer;
    timer.start();
    std::thread completer([&] {
        QThread::msleep(100);
        completed = true;
        lock.unlock(); // the completing code, on its own thread
    });
    lock.lock(); // the second take waits for the completion
    EXPECT_TRUE(completed.load());
    EXPECT_GE(timer.elapsed(), 100);
    lock.unlock();
    completer.join();

    // Giving back a free lock leaves one permit, not two.
    lock.unlock();
    lock.unlock();
    EXPECT_TRUE(lock.tryLock());
    EXPECT_FALSE(lock.tryLock());
    lock.unlock();
}

TEST_F(GraphRun, FiftyStopDestroyCyclesLeaveNoThreadElementOrDescriptor)
{
    auto cycle = [] {
        auto* graph = new TestGraph(false, QStringLiteral("videotestsrc is-live=true ! capsfilter caps=video/x-raw,width=160,height=120"),
                                    true);
        RunStatusRecorder recorder;
        recorder.attach(graph);
        EXPECT_TRUE(graph->runGraph());
        EXPECT_TRUE(waitEvents([&] { return recorder.count() == 1; }, 5200));
        EXPECT_EQ(recorder.statuses.value(0), RUN_GRAPH_OK);
        graph->stopGraph();
        delete graph;
    };
    // A short pause for idle shared threads before counting. It decides no outcome: a count
    // taken too early is only higher, and the counts after the cycles are waited for.
    auto settle = [] {
        QThread::msleep(50);
        g_thread_pool_stop_unused_threads();
        QCoreApplication::processEvents();
        QThread::msleep(50);
    };
    cycle(); // first use loads plug-ins and starts shared threads
    settle();
    const int threads = countEntries("/proc/self/task");
    const int fds = countEntries("/proc/self/fd");
    const int elements = liveElements();
    ASSERT_GE(elements, 0) << "leak tracer not active";

    for (int i = 0; i < 50; ++i) {
        cycle();
    }
    settle();
    // Threads, descriptors and elements of the last cycles may take a while to go.
    EXPECT_TRUE(waitEvents([&] { return countEntries("/proc/self/task") <= threads; }, lumi::test::scaledMs(30000)))
        << countEntries("/proc/self/task") << " threads, " << threads << " before";
    EXPECT_TRUE(waitEvents([&] { return countEntries("/proc/self/fd") <= fds; }, lumi::test::scaledMs(30000)))
        << countEntries("/proc/self/fd") << " descriptors, " << fds << " before";
    EXPECT_TRUE(waitEvents([&] { return liveElements() <= elements; }, lumi::test::scaledMs(30000)))
        << liveElements() << " elements, " << elements << " before";
}
