// What the encoded-output benchmarks share: the process's CPU clock, counting frames on a pad,
// a picture-in-picture graph of one 1080p30 test pattern measured without and with one output
// (warm-up excluded), the plain peer pipeline measured the same way, the output's cost per frame
// (the same for both sides), medians.
#pragma once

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

inline double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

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

class BenchGraph : public VexaGstPipGraph {
public:
    using VexaGstPipGraph::VexaGstPipGraph;
    GstElement* pipeline() const { return m_pipeline; }
    GstElement* videoTee() const { return m_videoTee; }
};

// The graph's CPU and frames (those it makes) without one encoded output, and its CPU with it
// and the frames that output took. addOutput adds the output through the given encoder and
// answers its sink id.
inline std::pair<Sample, Sample> runGraph(int seconds, const std::function<int(BenchGraph&, int)>& addOutput)
{
    BenchGraph graph(QSize(1920, 1080), false);
    Medora::Graph::VexaGstVideoMixerParam mixer;
    mixer.background.color = Medora::VexaGstBackground::COLOR_BLACK;
    mixer.frameRate = VexaGstFrameRate(30, 1);
    graph.setVideoMixerOutputProperty(mixer);
    graph.setVideoOutput(VIDEO_OUTPUT_OPENGL);
    graph.setAudioMixerOutputProperty(48000, 2);
    const int source = graph.createVideoTestSourceSync(VIDEO_PATTERN_SMPTE, QSize(1920, 1080), VexaGstFrameRate(30, 1));
    graph.addSourceToGraphSync(source);
    VexaGstOverlayParam full;
    full.width = 1920;
    full.height = 1080;
    graph.setOverlayInfo(source, full);
    graph.runGraph();
    while (!graph.isGraphRunning()) {
        pump(50);
    }
    Sample idle;
    {
        Counter made(graph.videoTee() ? gst_element_get_static_pad(graph.videoTee(), "sink") : nullptr);
        idle = measure(&made, seconds);
    }

    Medora::Encoder::SoftwareH264EncodingProfile video;
    video.setResolution(QSize(1920, 1080));
    video.setFrameRate(VexaGstFrameRate(30, 1));
    video.setBitrate(6000);
    video.setKeyFrameInterval(60);
    video.setProfile(H264_PROFILE_MAIN);
    Medora::Encoder::SoftwareAacEncodingProfile audio;
    VexaGstEncodingProfile profile;
    profile.addVideoProfile(&video);
    profile.addAudioProfile(&audio);
    const int encoder = graph.addEncoder(profile);
    const int sink = addOutput(graph, encoder);
    GstElement* bin = gst_bin_get_by_name(GST_BIN(graph.pipeline()), QStringLiteral("vexasink__%1").arg(sink).toUtf8().constData());
    GstPad* pad = bin ? gst_element_get_static_pad(bin, "video_sink") : nullptr;
    if (bin) {
        gst_object_unref(bin);
    }
    Counter counter(pad);
    Counter made(graph.videoTee() ? gst_element_get_static_pad(graph.videoTee(), "sink") : nullptr);
    const Sample output = measure(&counter, seconds, &made);
    graph.deleteSink(sink);
    pump(1500);
    graph.stopGraph();
    return {idle, output};
}

// The peer pipeline measured like the graph. With totalFrames, it ends by its end of stream
// (its file finished) and answers every frame counted from its start.
inline Sample runPipeline(const char* description, const char* counted, int seconds, int* totalFrames = nullptr)
{
    GError* error = nullptr;
    GstElement* pipeline = gst_parse_launch(description, &error);
    if (!pipeline) {
        fprintf(stderr, "peer pipeline: %s\n", error ? error->message : "?");
        g_clear_error(&error);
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
