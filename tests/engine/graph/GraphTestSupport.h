// A concrete graph for the tests: its video comes from a launch description (a live test
// pattern by default), optionally with a live audio source; plus waiting and counting helpers.
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMutex>
#include <QThread>
#include <QVector>
#include <atomic>
#include <functional>
#include <gst/gst.h>

#include "EngineTestSupport.h"
#include "EventWait.h"
#include "TestTimeScale.h"
#include "VexaGstBaseGraph.h"
#include "VexaGstLog.h"
#include "VexaGstParam.h"
#include "VexaThread.h"

namespace lumi::test {

// Runs the base graph on a source built from a launch description and opens some of its protected
// parts to tests. Messages that a test posts on the pipeline's bus pass through
// onHandleBusMessage, which picks out the test's own kinds and hands the rest to the base class.
// drainBus relies on this to learn how far the handler has come. RunStatusRecorder collects the
// run reports of a graph and must be attached before the run starts.
class TestGraph : public VexaGstBaseGraph {
public:
    explicit TestGraph(bool previewEnabled,
                       QString video = QStringLiteral("videotestsrc is-live=true ! capsfilter "
                                                      "caps=video/x-raw,width=320,height=240,framerate=30/1"),
                       bool withAudio = false)
        : VexaGstBaseGraph(GRAPH_TYPE_PIP, previewEnabled), m_videoDescription(std::move(video)), m_withAudio(withAudio)
    {
    }
    // Stops here and not only in the base destructor, because by then the overrides and members of
    // this class that the bus handler uses are gone.
    ~TestGraph() override { stopGraph(); }

    // These accessors return the graph's own pointers without adding a reference, so callers must
    // not unref them.
    GstElement* pipeline() const { return m_pipeline; }
    QThread* runThread() const { return m_runThread; }
    GstElement* previewBin() const { return m_previewBin; }
    GstElement* previewSink() const { return m_previewSink; }
    GstElement* audioFakeSink() const { return m_audioFakeSink; }
    GstElement* audioTee() const { return m_audioTee; }
    GstElement* captureTee() const { return m_captureVideoTee; }
    int sinkCount() { return m_sinks.size(); }
    bool inBusCallback() const { return m_inBusCallback.load(); }
    void setOutputInGlMemory(bool gl) { m_mixerOutputInGlMemory = gl; }
    gulong mouseMoveHandlerId() const { return m_mouseMoveHandlerId; }
    VexaGstCompletionLock& completionLock() { return m_completionLock; }

    using VexaGstBaseGraph::connectAudioFakeSinkBin;
    using VexaGstBaseGraph::onStreamSinkStopped;
    using VexaGstBaseGraph::removeAudioFakeSink;

    // Runs a callback inside the bus handler for element messages named "test-hold".
    std::function<void()> onHoldMessage;
    std::atomic<int> streamSinkStops{0};

    // Returns once the bus handler has dealt with every message posted before the call: a
    // marker posted behind them has come through (the bus hands messages over in order).
    // False if it has not within the time-out.
    bool drainBus(int timeoutMs)
    {
        // Numbers start at 1 while m_markersSeen starts at 0, so even the first call waits for its
        // marker.
        const int marker = ++m_markersPosted;
        GstStructure* s = gst_structure_new("test-marker", "number", G_TYPE_INT, marker, nullptr);
        // Posting takes over the message, and the message owns the structure, so nothing is freed
        // here. The pipeline must exist.
        gst_element_post_message(m_pipeline, gst_message_new_element(GST_OBJECT(m_pipeline), s));
        QElapsedTimer timer;
        timer.start();
        while (m_markersSeen.load() < marker) {
            if (timer.elapsed() > scaledMs(timeoutMs)) {
                return false;
            }
            // Serving Qt events lets work queued to this thread proceed during the wait, and the
            // sleep keeps the loop from spinning.
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            QThread::msleep(5);
        }
        return true;
    }

protected:
    bool getCaptureElement(GstElement* pipeline, GstElement** video, GstElement** audio) override
    {
        GError* error = nullptr;
        // TRUE gives the bin ghost pads for its unlinked pads, so it can be linked like a single
        // element.
        GstElement* bin = gst_parse_bin_from_description(m_videoDescription.toUtf8().constData(), TRUE, &error);
        if (!bin) {
            ADD_FAILURE() << "cannot build " << m_videoDescription.toStdString() << ": "
                          << (error ? error->message : "?");
            g_clear_error(&error);
            return false;
        }
        // The pipeline takes ownership, so the pointer handed back is borrowed.
        gst_bin_add(GST_BIN(pipeline), bin);
        *video = bin;
        // Without audio, *audio keeps the value the caller gave it.
        if (m_withAudio) {
            GstElement* audioBin = gst_parse_bin_from_description("audiotestsrc is-live=true wave=silence", TRUE, &error);
            gst_bin_add(GST_BIN(pipeline), audioBin);
            *audio = audioBin;
        }
        return true;
    }

    // The reported values are fixed. They match the size and rate of the default description and
    // do not follow a custom one.
    bool getGraphVideoSourceInfo(VexaGstSourceInfo** info) override
    {
        *info = new VexaGstSourceInfo();
        (*info)->setSize(QSize(320, 240));
        (*info)->setFrameRate(30, 1);
        (*info)->setVideoFormat(VIDEO_FORMAT_I420);
        return true;
    }

    void onHandleBusMessage(GstMessage* message, void* userData) override
    {
        // Null for messages that carry no structure, hence the checks of s below.
        const GstStructure* s = gst_message_get_structure(message);
        if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ELEMENT && s && gst_structure_has_name(s, "test-hold")
            && onHoldMessage) {
            // Runs in the handler itself, so later messages wait until the callback returns.
            onHoldMessage();
            return;
        }
        int marker = 0;
        if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ELEMENT && s && gst_structure_has_name(s, "test-marker")
            && gst_structure_get_int(s, "number", &marker)) {
            m_markersSeen = marker;
            return;
        }
        VexaGstBaseGraph::onHandleBusMessage(message, userData);
    }

private:
    QString m_videoDescription;
    bool m_withAudio;
    int m_markersPosted = 0;
    // Atomic because the handler may store it on another thread than the one waiting in drainBus.
    std::atomic<int> m_markersSeen{0};
};

// Every runGraphStatus with the thread that emitted it.
struct RunStatusRecorder {
    QMutex mutex;
    QVector<RUN_GRAPH_STATUS> statuses;
    QVector<QThread*> threads;

    void attach(VexaGstBaseGraph* graph)
    {
        // The direct connection runs the lambda in the emitting thread, which makes
        // currentThread() the emitter. The lambda keeps a pointer to this recorder, so the
        // recorder must outlive the graph's reports.
        QObject::connect(graph, &VexaGstBaseGraph::runGraphStatus, graph,
                         [this](RUN_GRAPH_STATUS status) {
                             QMutexLocker lock(&mutex);
                             statuses.append(status);
                             threads.append(QThread::currentThread());
                         },
                         Qt::DirectConnection);
    }
    int count()
    {
        QMutexLocker lock(&mutex);
        return statuses.size();
    }
    // Attaches to the graph, runs it and waits (Qt events served) for its one run report.
    template <class Graph>
    void attachAndRun(Graph& graph)
    {
        // Attached before the run so that an early report is not missed.
        attach(&graph);
        ASSERT_TRUE(graph.runGraph());
        // Needs a fresh recorder: with one report already stored, the count would go to 2. A
        // failed ASSERT leaves only this function, and the calling test goes on.
        ASSERT_TRUE(waitEvents([&] { return count() == 1; }, 5200));
    }
};

inline QByteArray engineLog()
{
    // Flushed first so that lines still held by the logger are in the file when it is read.
    VexaGstLog::flush();
    QFile f(engineLogPath());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace lumi::test
