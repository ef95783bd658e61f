// What the encoded-output benchmarks share: the process's CPU clock, counting frames on a pad,
// a picture-in-picture graph of one 1080p30 test pattern measured without and with one output
// (warm-up excluded), the graph's conversion for its encoders as a peer pipeline's steps, the
// plain peer pipeline measured the same way, the output's cost per frame (the same for both
// sides), medians.
#pragma once

#include "BenchEnvironment.h"
#include "CpuClock.h"
#include "GstLaunch.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QString>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <gst/gst.h>
#include <sys/resource.h>
#include <utility>
#include <vector>

#include "VexaGstEncodingProfile.h"
#include "VexaGstPipGraph.h"

namespace lumi::bench {

struct Sample {
    int frames = 0;
    double cpu = 0.0;
    int made = -1; // frames of the work both runs share (the graph's mixed frames); -1: as frames
};

// Counts buffers on a pad while it lives.
class Counter {
public:
    explicit Counter(GstPad* pad) : m_pad(pad)
    {
        if (m_pad) {
            m_probe = gst_pad_add_probe(
                m_pad, GST_PAD_PROBE_TYPE_BUFFER,
                [](GstPad*, GstPadProbeInfo*, gpointer data) {
                    ++*static_cast<std::atomic<int>*>(data);
                    return GST_PAD_PROBE_OK;
                },
                &m_frames, nullptr);
        }
    }
    ~Counter()
    {
        if (m_pad) {
            gst_pad_remove_probe(m_pad, m_probe);
            gst_object_unref(m_pad);
        }
    }
    int frames() const { return m_frames.load(); }

private:
    GstPad* m_pad;
    gulong m_probe = 0;
    std::atomic<int> m_frames{0};
};

inline void pump(int ms)
{
    const qint64 end = QDateTime::currentMSecsSinceEpoch() + ms;
    while (QDateTime::currentMSecsSinceEpoch() < end) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    }
}

// base, when given, counts the frames of the shared work over the same window (Sample::made).
inline Sample measure(const Counter* counter, int seconds, const Counter* base = nullptr)
{
    pump(2000); // warm-up
    const int frames = counter ? counter->frames() : 0;
    const int baseFrames = base ? base->frames() : 0;
    const double cpu = cpuSeconds();
    pump(seconds * 1000);
    Sample sample{counter ? counter->frames() - frames : seconds * 30, cpuSeconds() - cpu};
    if (base) {
        sample.made = base->frames() - baseFrames;
    }
    return sample;
}

// CPU milliseconds per frame an output adds: its run's CPU less the idle run's CPU per frame for
// the frames of the same work made meanwhile, over the output's frames. Both sides of a
// benchmark use it.
inline double costPerFrameMs(const Sample& idle, const Sample& busy)
{
    if (idle.frames <= 0 || busy.frames <= 0) {
        return 0.0;
    }
    const int made = busy.made >= 0 ? busy.made : busy.frames;
    return (busy.cpu - idle.cpu / idle.frames * made) / busy.frames * 1000.0;
}

// Our plug-ins (the encoder and sink stand-ins the graph names) are found without a
// GST_PLUGIN_PATH of the caller's; call before the engine starts GStreamer.
// The bundle's plug-in folder, found relative to the program (BenchEnvironment.h).
inline void usePluginFolder()
{
    lumi::benchenv::usePluginFolder();
}

// The graph's output as the graph benchmarks run it: a black background at 30 fps drawn by GL,
// and sound mixed at 48 kHz in stereo.
inline void setUpOutput(VexaGstPipGraph& graph)
{
    Medora::Graph::VexaGstVideoMixerParam mixer;
    mixer.background.color = Medora::VexaGstBackground::COLOR_BLACK;
    mixer.frameRate = VexaGstFrameRate(30, 1);
    graph.setVideoMixerOutputProperty(mixer);
    graph.setVideoOutput(VIDEO_OUTPUT_OPENGL);
    graph.setAudioMixerOutputProperty(48000, 2);
}

// The graph's H.264 encoding in the benchmarks: 1920x1080 at 30 fps, 6000 kbit/s, a key frame
// every 60 frames, main profile.
inline void setUpH264(Medora::Encoder::SoftwareH264EncodingProfile& video)
{
    video.setResolution(QSize(1920, 1080));
    video.setFrameRate(VexaGstFrameRate(30, 1));
    video.setBitrate(6000);
    video.setKeyFrameInterval(60);
    video.setProfile(H264_PROFILE_MAIN);
}

class BenchGraph : public VexaGstPipGraph {
public:
    using VexaGstPipGraph::VexaGstPipGraph;
    GstElement* pipeline() const { return m_pipeline; }
    GstElement* videoTee() const { return m_videoTee; }
    GstElement* encoderVideoConvert() const { return m_encoderVideoConvert; }
};

// The steps of a converter bin in a launch line ("gldownload ! videoconvert ! capsfilter
// caps=..."), in their order from its sink pad; empty when there is none.
inline QByteArray describeChain(GstElement* bin)
{
    QByteArray chain;
    GstPad* ghost = bin ? gst_element_get_static_pad(bin, "sink") : nullptr;
    GstPad* pad = ghost && GST_IS_GHOST_PAD(ghost) ? gst_ghost_pad_get_target(GST_GHOST_PAD(ghost)) : nullptr;
    if (ghost) {
        gst_object_unref(ghost);
    }
    while (pad) {
        GstElement* element = gst_pad_get_parent_element(pad);
        gst_object_unref(pad);
        pad = nullptr;
        if (!element || GST_OBJECT_PARENT(element) != GST_OBJECT(bin)) {
            if (element) {
                gst_object_unref(element);
            }
            break;
        }
        GstElementFactory* factory = gst_element_get_factory(element);
        QByteArray step = factory ? QByteArray(GST_OBJECT_NAME(factory)) : QByteArray("?");
        if (step == "capsfilter") {
            GstCaps* caps = nullptr;
            g_object_get(element, "caps", &caps, nullptr);
            gchar* text = caps ? gst_caps_to_string(caps) : nullptr;
            step += QByteArray(" caps=\"") + (text ? text : "") + "\"";
            g_free(text);
            if (caps) {
                gst_caps_unref(caps);
            }
        }
        chain += (chain.isEmpty() ? "" : " ! ") + step;
        GstPad* src = gst_element_get_static_pad(element, "src");
        pad = src ? gst_pad_get_peer(src) : nullptr;
        if (src) {
            gst_object_unref(src);
        }
        gst_object_unref(element);
    }
    return chain;
}

// One graph run: its idle and busy samples, and the steps its encoders' conversion took.
// Keeps the conversion the graph's first run built for its encoders (the peer mirrors it) and
// says so when a later run's differs.
inline void noteConversion(QByteArray* conversion, const QByteArray& seen, int round)
{
    if (conversion->isEmpty()) {
        *conversion = seen;
        printf("the graph converts for its encoders with: %s\n", conversion->constData());
    } else if (seen != *conversion) {
        printf("round %d: the graph's conversion changed to %s\n", round, seen.constData());
    }
}

struct GraphRun {
    Sample idle;
    Sample busy;
    QByteArray conversion;
    bool ok = false;
};

// How long a graph may take to start, or an output to take its first frame, before the run is
// given up (a missing plug-in or a broken display, not a slow machine).
constexpr int kStartWaitMs = 60000;

// The graph's CPU and frames (those it makes) without one encoded output, and its CPU with it
// and the frames that output took. addOutput adds the output through the given encoder and
// answers its sink id. A graph that does not start, or an output that is refused or takes no
// frame, is reported on stderr and the run answers ok false. afterMeasure, when given, runs
// with the output still attached once the measuring is over.
inline GraphRun runGraph(int seconds, const std::function<int(BenchGraph&, int)>& addOutput,
                         const std::function<void(BenchGraph&)>& afterMeasure = {})
{
    GraphRun run;
    BenchGraph graph(QSize(1920, 1080), false);
    setUpOutput(graph);
    const int source = graph.createVideoTestSourceSync(VIDEO_PATTERN_SMPTE, QSize(1920, 1080), VexaGstFrameRate(30, 1));
    graph.addSourceToGraphSync(source);
    VexaGstOverlayParam full;
    full.width = 1920;
    full.height = 1080;
    graph.setOverlayInfo(source, full);
    graph.runGraph();
    const qint64 startBy = QDateTime::currentMSecsSinceEpoch() + kStartWaitMs;
    while (!graph.isGraphRunning() && QDateTime::currentMSecsSinceEpoch() < startBy) {
        pump(50);
    }
    if (!graph.isGraphRunning()) {
        fprintf(stderr, "the graph did not start within %d s (an X display with GL, and our plug-ins in "
                        "GST_PLUGIN_PATH, e.g. build/bundle/lib/gstreamer-1.0?)\n", kStartWaitMs / 1000);
        graph.stopGraph();
        return run;
    }
    {
        Counter made(graph.videoTee() ? gst_element_get_static_pad(graph.videoTee(), "sink") : nullptr);
        run.idle = measure(&made, seconds);
    }

    Medora::Encoder::SoftwareH264EncodingProfile video;
    setUpH264(video);
    Medora::Encoder::SoftwareAacEncodingProfile audio;
    VexaGstEncodingProfile profile;
    profile.addVideoProfile(&video);
    profile.addAudioProfile(&audio);
    const int encoder = graph.addEncoder(profile);
    const int sink = encoder >= 0 ? addOutput(graph, encoder) : -1;
    GstElement* bin = sink >= 0 ? gst_bin_get_by_name(GST_BIN(graph.pipeline()),
                                                      QStringLiteral("vexasink__%1").arg(sink).toUtf8().constData())
                                : nullptr;
    GstPad* pad = bin ? gst_element_get_static_pad(bin, "video_sink") : nullptr;
    if (bin) {
        gst_object_unref(bin);
    }
    if (!pad) {
        fprintf(stderr, "the graph refused the output (encoder %d, sink %d): see the engine log\n", encoder, sink);
        graph.stopGraph();
        return run;
    }
    {
        Counter counter(pad);
        const qint64 firstBy = QDateTime::currentMSecsSinceEpoch() + kStartWaitMs;
        while (counter.frames() == 0 && QDateTime::currentMSecsSinceEpoch() < firstBy) {
            pump(50);
        }
        if (counter.frames() == 0) {
            fprintf(stderr, "the output took no frame within %d s\n", kStartWaitMs / 1000);
            graph.stopGraph();
            return run;
        }
        run.conversion = describeChain(graph.encoderVideoConvert());
        Counter made(graph.videoTee() ? gst_element_get_static_pad(graph.videoTee(), "sink") : nullptr);
        run.busy = measure(&counter, seconds, &made);
    }
    if (afterMeasure) {
        afterMeasure(graph);
    }
    graph.deleteSink(sink);
    pump(1500);
    graph.stopGraph();
    run.ok = true;
    return run;
}

// The peer pipeline measured like the graph. With totalFrames, it ends by its end of stream
// (its file finished) and answers every frame counted from its start. afterMeasure, when given,
// runs with the pipeline still playing once the measuring is over.
inline Sample runPipeline(const char* description, const char* counted, int seconds, int* totalFrames = nullptr,
                          const std::function<void(GstElement*)>& afterMeasure = {})
{
    GstElement* pipeline = lumi::bench::launchPipeline(description, "peer pipeline");
    if (!pipeline) {
        return {};
    }
    GstElement* element = gst_bin_get_by_name(GST_BIN(pipeline), counted);
    GstPad* pad = element ? gst_element_get_static_pad(element, "src") : nullptr;
    if (element) {
        gst_object_unref(element);
    }
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    Sample sample;
    {
        Counter counter(pad);
        sample = measure(&counter, seconds);
        if (afterMeasure) {
            afterMeasure(pipeline);
        }
        gst_element_send_event(pipeline, gst_event_new_eos());
        if (totalFrames) {
            GstBus* bus = gst_element_get_bus(pipeline);
            GstMessage* end = gst_bus_timed_pop_filtered(bus, 10 * GST_SECOND,
                                                         static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
            if (!end || GST_MESSAGE_TYPE(end) != GST_MESSAGE_EOS) {
                fprintf(stderr, "peer pipeline: no end of stream\n");
            }
            if (end) {
                gst_message_unref(end);
            }
            gst_object_unref(bus);
            *totalFrames = counter.frames();
        } else {
            pump(500);
        }
    }
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(pipeline);
    return sample;
}

inline double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

} // namespace lumi::bench
