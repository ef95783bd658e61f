// CPU per received frame and glass-to-glass delay of a loopback WebRTC call of the
// picture-in-picture graph, against a plain two-webrtcbin pipeline doing the same work, in this
// process, sides alternated round by round:
//
//   graph: VexaGstPipGraph 1280x720 at 30/1 (OpenGL, preview off) with an H.264 test camera
//          (1280x720@30: its own videotestsrc ! I420 ! x264enc tune=zerolatency key-int-max=30)
//          and a microphone on a private PulseAudio server playing a 440 Hz tone; the WebRTC
//          output passes the camera's H.264 through and encodes Opus at 64 kbit/s, signalled
//          through a Mosquitto broker on loopback to a webrtcbin callee in this process. Its
//          cost is the CPU of the threads made for the call (the encoder's, the output's,
//          webrtcbin's, the callee's).
//   peer:  videotestsrc (live) ! I420 1280x720@30 ! x264enc tune=zerolatency key-int-max=30 !
//          queue ! rtph264pay ! webrtcbin, audiotestsrc (live, 440 Hz, 48 kHz stereo) !
//          opusenc bitrate=64000 ! opusparse ! queue ! rtpopuspay ! the same webrtcbin; offer,
//          answer and candidates handed to a second webrtcbin in the process. The sources and
//          x264enc run from the start into tees; the call is added to them as a bin, and its
//          cost is the CPU of the threads made for it, as on the graph's side. (Counting only
//          the call's threads keeps the two sources' and the graph's own work, which both
//          sides do before and during the call, out of the figure: the difference of whole
//          process times spread from -3 to 18 ms per frame on a busy machine.)
//   Both callees decode the same way: rtph264depay ! avdec_h264 ! videoconvert ! RGB ! appsink
//   and rtpopusdepay ! opusdec ! audioconvert ! audioresample ! S16 stereo ! appsink.
//
// Delay: a probe on the test pattern's pad (the camera's inside the graph, the peer's own)
// writes a 16-bit frame number into each picture's top row as 32x32 black or white blocks and
// notes the monotonic time; the callee reads the number back from the decoded picture. The
// glass-to-glass delay printed is the median over the received frames.
//
// Warm-up: 2 s after the first received frame, excluded for both sides.
// Usage: tests/support/run-xvfb.sh bench/bin/bench_webrtc [seconds per run, default 8] [rounds, default 3]
// Prints each round, then the medians and spread of both and the ratio. Target: CPU at most 1.2x.
#define GST_USE_UNSTABLE_API
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <gst/video/video.h>
#include <gst/webrtc/webrtc.h>
#include <map>
#include <mutex>
#include <set>
#include <unistd.h>
#include <vector>

#include "EncodedOutputBench.h"
#include "GstLaunch.h"
#include "MedianRange.h"
#include "MosquittoBroker.h"
#include "MicrophonePath.h"
#include "PulseAudioServer.h"
#include "VexaGstDeviceMonitor.h"
#include "VexaGstEncodingProfile.h"
#include "VexaGstPipGraph.h"
#include "VexaGstProductIds.h"
#include "VexaGstStreamCore.h"
#include "VexaGstWebrtc.h"
#include "WebrtcTestPeer.h"

using namespace lumi::bench;

namespace {

constexpr char kCameraName[] = "Bench Cam";
constexpr char kSink[] = "lumi_bench";
constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr int kBits = 16;
constexpr int kBlock = 32;

gint64 nowUs()
{
    return g_get_monotonic_time();
}

// Frame numbers written into the pictures before encoding, with the time each was written.
class Stamper {
public:
    void attach(GstPad* pad)
    {
        m_pad = GST_PAD(gst_object_ref(pad));
        m_probe = gst_pad_add_probe(m_pad, GST_PAD_PROBE_TYPE_BUFFER, onBuffer, this, nullptr);
    }
    ~Stamper()
    {
        if (m_pad) {
            gst_pad_remove_probe(m_pad, m_probe);
            gst_object_unref(m_pad);
        }
    }
    gint64 sentAt(int number) const { return m_sent[number & 0xffff].load(); }
    int stamped() const { return m_next.load(); }

private:
    static GstPadProbeReturn onBuffer(GstPad* pad, GstPadProbeInfo* info, gpointer data)
    {
        auto* self = static_cast<Stamper*>(data);
        GstCaps* caps = gst_pad_get_current_caps(pad);
        GstVideoInfo video;
        const bool known = caps && gst_video_info_from_caps(&video, caps) &&
                           GST_VIDEO_INFO_FORMAT(&video) == GST_VIDEO_FORMAT_I420 &&
                           GST_VIDEO_INFO_WIDTH(&video) >= kBits * kBlock && GST_VIDEO_INFO_HEIGHT(&video) >= kBlock;
        if (caps) {
            gst_caps_unref(caps);
        }
        if (!known) {
            return GST_PAD_PROBE_OK;
        }
        GstBuffer* buffer = gst_buffer_make_writable(GST_PAD_PROBE_INFO_BUFFER(info));
        GST_PAD_PROBE_INFO_DATA(info) = buffer;
        GstVideoFrame frame;
        if (!gst_video_frame_map(&frame, &video, buffer, GST_MAP_WRITE)) {
            return GST_PAD_PROBE_OK;
        }
        const int number = self->m_next.fetch_add(1) & 0xffff;
        for (int bit = 0; bit < kBits; ++bit) {
            const guint8 luma = (number >> bit) & 1 ? 235 : 16;
            for (int y = 0; y < kBlock; ++y) {
                auto* row = static_cast<guint8*>(GST_VIDEO_FRAME_PLANE_DATA(&frame, 0)) +
                            y * GST_VIDEO_FRAME_PLANE_STRIDE(&frame, 0);
                std::fill(row + bit * kBlock, row + (bit + 1) * kBlock, luma);
            }
            for (int plane = 1; plane < 3; ++plane) {
                for (int y = 0; y < kBlock / 2; ++y) {
                    auto* row = static_cast<guint8*>(GST_VIDEO_FRAME_PLANE_DATA(&frame, plane)) +
                                y * GST_VIDEO_FRAME_PLANE_STRIDE(&frame, plane);
                    std::fill(row + bit * kBlock / 2, row + (bit + 1) * kBlock / 2, guint8(128));
                }
            }
        }
        gst_video_frame_unmap(&frame);
        self->m_sent[number].store(nowUs());
        return GST_PAD_PROBE_OK;
    }

    GstPad* m_pad = nullptr;
    gulong m_probe = 0;
    std::atomic<int> m_next{0};
    std::array<std::atomic<gint64>, 65536> m_sent{};
};

// The receiving chains of a callee: frames and samples counted, each picture's number read back
// and its delay noted.
class Receiver {
public:
    explicit Receiver(const Stamper& stamper) : m_stamper(stamper) {}

    void attach(GstElement* pipeline, GstPad* pad) { lumi::test::attachDecoder(pipeline, pad, onVideo, onAudio, this); }

    int frames() const { return m_frames.load(); }
    long long samples() const { return m_samples.load(); }
    // Delays (ms) noted since the last call.
    std::vector<double> takeDelays()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        std::vector<double> delays;
        delays.swap(m_delays);
        return delays;
    }

private:
    static GstFlowReturn onVideo(GstAppSink* sink, gpointer data)
    {
        auto* self = static_cast<Receiver*>(data);
        const gint64 now = nowUs();
        GstSample* sample = gst_app_sink_pull_sample(sink);
        GstVideoInfo video;
        GstVideoFrame frame;
        if (gst_video_info_from_caps(&video, gst_sample_get_caps(sample)) &&
            GST_VIDEO_INFO_WIDTH(&video) >= kBits * kBlock &&
            gst_video_frame_map(&frame, &video, gst_sample_get_buffer(sample), GST_MAP_READ)) {
            const auto* row = static_cast<const guint8*>(GST_VIDEO_FRAME_PLANE_DATA(&frame, 0)) +
                              (kBlock / 2) * GST_VIDEO_FRAME_PLANE_STRIDE(&frame, 0);
            int number = 0;
            for (int bit = 0; bit < kBits; ++bit) {
                number |= (row[(bit * kBlock + kBlock / 2) * 3 + 1] > 128 ? 1 : 0) << bit;
            }
            gst_video_frame_unmap(&frame);
            const gint64 sent = self->m_stamper.sentAt(number);
            if (sent > 0 && now >= sent) {
                std::lock_guard<std::mutex> lock(self->m_lock);
                self->m_delays.push_back(double(now - sent) / 1000.0);
            }
        }
        gst_sample_unref(sample);
        ++self->m_frames;
        return GST_FLOW_OK;
    }
    static GstFlowReturn onAudio(GstAppSink* sink, gpointer data)
    {
        auto* self = static_cast<Receiver*>(data);
        GstSample* sample = gst_app_sink_pull_sample(sink);
        self->m_samples += static_cast<long long>(gst_buffer_get_size(gst_sample_get_buffer(sample)) / 4);
        gst_sample_unref(sample);
        return GST_FLOW_OK;
    }

    const Stamper& m_stamper;
    std::atomic<int> m_frames{0};
    std::atomic<long long> m_samples{0};
    std::mutex m_lock;
    std::vector<double> m_delays;
};

struct Result {
    double cpu = 0.0;
    double msPerFrame = 0.0;
    double delayMs = 0.0;
    int frames = 0;
};

bool waitFor(const std::function<bool()>& done, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs) {
            return false;
        }
        pump(50);
    }
    return true;
}

// CPU seconds of each of this process's threads, by thread id (from /proc/self/task).
std::map<int, double> threadCpu()
{
    std::map<int, double> cpu;
    static const double tick = double(sysconf(_SC_CLK_TCK));
    QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat(tasks.filePath(tid + QStringLiteral("/stat")));
        if (!stat.open(QIODevice::ReadOnly)) {
            continue;
        }
        const QByteArray text = stat.readAll();
        // Fields after the name in parentheses: state is the 3rd field, utime the 14th, stime the 15th.
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 12) {
            cpu[tid.toInt()] = (fields.at(11).toDouble() + fields.at(12).toDouble()) / tick;
        }
    }
    return cpu;
}

// The CPU the call's own threads (those not in `before`) spent from `from` to now.
double callThreadsCpu(const std::set<int>& before, const std::map<int, double>& from)
{
    double sum = 0.0;
    for (const auto& [tid, cpu] : threadCpu()) {
        if (!before.count(tid)) {
            const auto start = from.find(tid);
            sum += cpu - (start == from.end() ? 0.0 : start->second);
        }
    }
    return sum;
}

std::set<int> threadIds()
{
    std::set<int> ids;
    for (const auto& entry : threadCpu()) {
        ids.insert(entry.first);
    }
    return ids;
}

// Times the call: warm-up, then `seconds` of frames at the receiver; the CPU of the threads
// made for the call (since `before`) per received frame, and the median delay.
Result timeCall(Receiver& receiver, const std::set<int>& before, int seconds)
{
    Result result;
    pump(2000); // warm-up
    receiver.takeDelays();
    const int frames = receiver.frames();
    const std::map<int, double> from = threadCpu();
    pump(seconds * 1000);
    const double cpu = callThreadsCpu(before, from);
    result.frames = receiver.frames() - frames;
    result.msPerFrame = result.frames > 0 ? cpu / result.frames * 1000.0 : 0.0;
    result.delayMs = medianOf(receiver.takeDelays());
    result.cpu = cpu;
    return result;
}

// The test pattern's pad inside the graph's test camera.
GstPad* cameraPatternPad(GstElement* pipeline)
{
    GstPad* found = nullptr;
    GstIterator* it = gst_bin_iterate_recurse(GST_BIN(pipeline));
    GValue item = G_VALUE_INIT;
    while (!found && gst_iterator_next(it, &item) == GST_ITERATOR_OK) {
        GstElement* element = GST_ELEMENT(g_value_get_object(&item));
        GstElementFactory* factory = gst_element_get_factory(element);
        GstObject* parent = GST_OBJECT_PARENT(element);
        GstElementFactory* parentFactory = parent && GST_IS_ELEMENT(parent) ? gst_element_get_factory(GST_ELEMENT(parent)) : nullptr;
        if (factory && g_str_equal(GST_OBJECT_NAME(factory), "videotestsrc") && parentFactory &&
            g_str_equal(GST_OBJECT_NAME(parentFactory), "lumitestcamerasrc")) {
            found = gst_element_get_static_pad(element, "src");
        }
        g_value_reset(&item);
    }
    g_value_unset(&item);
    gst_iterator_free(it);
    return found;
}

QString pathOf(const QString& name, bool camera)
{
    VexaGstDeviceMonitor* monitor = VexaGstDeviceMonitor::instance();
    if (camera) {
        for (int i = 0; i < monitor->videoDeviceSize(); ++i) {
            if (monitor->videoDevice(i).name == name) {
                return monitor->videoDevice(i).getPath();
            }
        }
        return {};
    }
    return lumi::test::microphonePathOf(name);
}

class BenchCallGraph : public VexaGstPipGraph {
public:
    using VexaGstPipGraph::VexaGstPipGraph;
    GstElement* pipeline() const { return m_pipeline; }
};

Result runGraph(const lumi::test::MosquittoBroker& broker, int seconds, int round)
{
    Result result;
    BenchCallGraph graph(QSize(kWidth, kHeight), false);
    setUpOutput(graph);
    const int camera = graph.createVideoCaptureDeviceSync(pathOf(QLatin1String(kCameraName), true), QSize(kWidth, kHeight),
                                                          VIDEO_FORMAT_H264, VexaGstFrameRate(30, 1), false, false,
                                                          VIDEO_DECODER_SOFTWARE, QString(), false);
    const int mic = graph.createAudioCaptureDeviceSync(pathOf(QStringLiteral("%1.monitor").arg(QLatin1String(kSink)), false),
                                                       QStringLiteral("default"), false, 48000, AUDIO_FORMAT_S16LE, 2);
    if (camera < 0 || mic < 0 || !graph.addSourceToGraphSync(camera) || !graph.addSourceToGraphSync(mic) ||
        !graph.runGraph() || !waitFor([&] { return graph.isGraphRunning(); }, 30000)) {
        fprintf(stderr, "the graph did not start (camera %d, microphone %d)\n", camera, mic);
        return result;
    }
    Stamper stamper;
    GstPad* pattern = nullptr;
    waitFor([&] { return (pattern = cameraPatternPad(graph.pipeline())) != nullptr; }, 30000);
    if (!pattern) {
        fprintf(stderr, "no test pattern inside the camera\n");
        graph.stopGraph();
        return result;
    }
    stamper.attach(pattern);
    gst_object_unref(pattern);
    pump(3000); // the camera and the mixer settle
    const std::set<int> before = threadIds();

    Medora::Encoder::PassThroughVideoEncodingProfile video;
    Medora::Encoder::OpusEncodingProfile audio;
    audio.setBitrate(64000);
    audio.setSampleRate(48000);
    audio.setChannel(2);
    VexaGstEncodingProfile profile;
    profile.addVideoProfile(&video);
    profile.addAudioProfile(&audio);
    const int encoder = graph.addEncoder(profile);
    VexaGstWebrtcParam param;
    param.setVideoSourceId(camera);
    param.setAudioSourceId(mic);
    param.setEncoderId(encoder);
    QString uri = broker.uri();
    param.setBrokerAddress(uri);
    QString session = QStringLiteral("bench%1").arg(round);
    param.setUuid(session);
    const int sink = encoder >= 0 ? graph.addWebrtc(param) : -1;
    if (sink < 0) {
        fprintf(stderr, "the WebRTC output was refused\n");
        graph.stopGraph();
        return result;
    }
    {
        Receiver receiver(stamper);
        lumi::test::WebrtcTestPeer callee(uri, session, QStringLiteral("callee_") + session);
        callee.setMediaHandler([&](GstElement* pipeline, GstPad* pad) { receiver.attach(pipeline, pad); });
        if (!waitFor([&] { return receiver.frames() > 0 && receiver.samples() > 0; }, 60000)) {
            fprintf(stderr, "the callee received nothing\n");
        } else {
            result = timeCall(receiver, before, seconds);
            printf("round %d graph: %d frames, %.2f s CPU in the call's threads: %.3f ms/frame, delay %.1f ms\n", round,
                   result.frames, result.cpu, result.msPerFrame, result.delayMs);
        }
        graph.deleteSink(sink);
        pump(1500);
    }
    graph.deleteEncoder(encoder);
    graph.stopGraph();
    return result;
}

// The plain pipeline: the camera-like sources run from the start (each into a tee with a
// fakesink); the call is added to them later as a bin of its own, both webrtcbins inside,
// signalled directly.
class PlainCall {
public:
    PlainCall() : m_receiver(m_stamper)
    {
        m_pipeline = lumi::bench::launchPipeline("videotestsrc is-live=true name=pattern ! "
                                                 "video/x-raw,format=I420,width=1280,height=720,framerate=30/1 ! "
                                                 "x264enc tune=zerolatency key-int-max=30 ! "
                                                 "video/x-h264,width=1280,height=720,framerate=30/1 ! tee name=vt ! "
                                                 "fakesink async=false "
                                                 "audiotestsrc is-live=true wave=sine freq=440 volume=0.3 ! "
                                                 "audio/x-raw,format=S16LE,rate=48000,channels=2 ! tee name=at ! "
                                                 "fakesink async=false",
                                                 "peer pipeline");
        if (!m_pipeline) {
            return;
        }
        GstElement* pattern = gst_bin_get_by_name(GST_BIN(m_pipeline), "pattern");
        GstPad* pad = gst_element_get_static_pad(pattern, "src");
        m_stamper.attach(pad);
        gst_object_unref(pad);
        gst_object_unref(pattern);
        gst_element_set_state(m_pipeline, GST_STATE_PLAYING);
    }
    // The sender's payloaders and webrtcbin and the receiving webrtcbin, on the sources' tees.
    bool startCall()
    {
        GError* error = nullptr;
        m_call = gst_parse_bin_from_description("queue name=vq ! rtph264pay ! webrtcbin name=send "
                                                "queue name=aq ! opusenc bitrate=64000 ! opusparse ! queue ! "
                                                "rtpopuspay ! send. webrtcbin name=recv",
                                                FALSE, &error);
        if (!m_call) {
            fprintf(stderr, "peer call: %s\n", error ? error->message : "?");
            g_clear_error(&error);
            return false;
        }
        m_send = gst_bin_get_by_name(GST_BIN(m_call), "send");
        m_recv = gst_bin_get_by_name(GST_BIN(m_call), "recv");
        g_signal_connect(m_send, "on-ice-candidate", G_CALLBACK(onCandidate), m_recv);
        g_signal_connect(m_recv, "on-ice-candidate", G_CALLBACK(onCandidate), m_send);
        g_signal_connect(m_recv, "pad-added", G_CALLBACK(onPadAdded), this);
        // Running before the tees push into it.
        gst_bin_add(GST_BIN(m_pipeline), m_call);
        gst_element_sync_state_with_parent(m_call);
        return linkTee("vt", "vq") && linkTee("at", "aq");
    }
    // The offer, once media flows into the sender (a webrtcbin added to a running pipeline
    // does not announce that it needs one).
    void offer() { onNegotiationNeeded(m_send, this); }
    ~PlainCall()
    {
        if (m_pipeline) {
            gst_element_set_state(m_pipeline, GST_STATE_NULL);
            gst_object_unref(m_pipeline);
        }
        if (m_send) {
            gst_object_unref(m_send);
            gst_object_unref(m_recv);
        }
    }
    Receiver& receiver() { return m_receiver; }
    const Stamper& stamper() const { return m_stamper; }

private:
    // Links a tee of the sources to a queue inside the call (through a ghost pad of the call).
    bool linkTee(const char* teeName, const char* queueName)
    {
        GstElement* tee = gst_bin_get_by_name(GST_BIN(m_pipeline), teeName);
        GstElement* queue = gst_bin_get_by_name(GST_BIN(m_call), queueName);
        GstPad* target = gst_element_get_static_pad(queue, "sink");
        GstPad* ghost = gst_ghost_pad_new(queueName, target);
        gst_pad_set_active(ghost, TRUE);
        gst_element_add_pad(m_call, ghost);
        GstPad* src = gst_element_request_pad_simple(tee, "src_%u");
        const bool linked = gst_pad_link(src, ghost) == GST_PAD_LINK_OK;
        gst_object_unref(src);
        gst_object_unref(target);
        gst_object_unref(queue);
        gst_object_unref(tee);
        return linked;
    }
    static void onNegotiationNeeded(GstElement* send, gpointer data)
    {
        auto* self = static_cast<PlainCall*>(data);
        g_signal_emit_by_name(send, "create-offer", nullptr, gst_promise_new_with_change_func(onOffer, self, nullptr));
    }
    static GstWebRTCSessionDescription* reply(GstPromise* promise, const char* field)
    {
        GstWebRTCSessionDescription* description = nullptr;
        if (gst_promise_wait(promise) == GST_PROMISE_RESULT_REPLIED) {
            gst_structure_get(gst_promise_get_reply(promise), field, GST_TYPE_WEBRTC_SESSION_DESCRIPTION, &description,
                              nullptr);
        }
        gst_promise_unref(promise);
        return description;
    }
    static void onOffer(GstPromise* promise, gpointer data)
    {
        auto* self = static_cast<PlainCall*>(data);
        GstWebRTCSessionDescription* offer = reply(promise, "offer");
        if (!offer) {
            return;
        }
        g_signal_emit_by_name(self->m_send, "set-local-description", offer, nullptr);
        g_signal_emit_by_name(self->m_recv, "set-remote-description", offer, nullptr);
        gst_webrtc_session_description_free(offer);
        g_signal_emit_by_name(self->m_recv, "create-answer", nullptr, gst_promise_new_with_change_func(onAnswer, self, nullptr));
    }
    static void onAnswer(GstPromise* promise, gpointer data)
    {
        auto* self = static_cast<PlainCall*>(data);
        GstWebRTCSessionDescription* answer = reply(promise, "answer");
        if (!answer) {
            return;
        }
        g_signal_emit_by_name(self->m_recv, "set-local-description", answer, nullptr);
        g_signal_emit_by_name(self->m_send, "set-remote-description", answer, nullptr);
        gst_webrtc_session_description_free(answer);
    }
    static void onCandidate(GstElement*, guint mline, gchar* candidate, gpointer other)
    {
        g_signal_emit_by_name(GST_ELEMENT(other), "add-ice-candidate", mline, candidate);
    }
    static void onPadAdded(GstElement*, GstPad* pad, gpointer data)
    {
        auto* self = static_cast<PlainCall*>(data);
        if (GST_PAD_DIRECTION(pad) == GST_PAD_SRC) {
            self->m_receiver.attach(self->m_call, pad);
        }
    }

    Stamper m_stamper;
    Receiver m_receiver;
    GstElement* m_pipeline = nullptr;
    GstElement* m_call = nullptr; // the pipeline's
    GstElement* m_send = nullptr;
    GstElement* m_recv = nullptr;
};

Result runPeer(int seconds, int round)
{
    PlainCall call;
    pump(3000); // the sources settle
    const std::set<int> before = threadIds();
    if (!call.startCall()) {
        fprintf(stderr, "the plain call could not be added\n");
        return {};
    }
    pump(500);
    call.offer();
    if (!waitFor([&] { return call.receiver().frames() > 0 && call.receiver().samples() > 0; }, 60000)) {
        fprintf(stderr, "the plain callee received nothing\n");
        return {};
    }
    const Result result = timeCall(call.receiver(), before, seconds);
    printf("round %d peer:  %d frames, %.2f s CPU in the call's threads: %.3f ms/frame, delay %.1f ms\n", round,
           result.frames, result.cpu, result.msPerFrame, result.delayMs);
    return result;
}

} // namespace

int main(int argc, char** argv)
{
    const int seconds = argc > 1 ? std::max(1, atoi(argv[1])) : 8;
    const int rounds = argc > 2 ? std::max(1, atoi(argv[2])) : 3;
    // Our plug-ins (the test camera) beside the system's.
    lumi::benchenv::appendPluginFolder(LUMI_PLUGIN_DIR);
    // The media framework's tasks run on GLib's shared thread pool, which keeps idle threads for
    // the next task: a call's element could then run on a thread made before the call and go
    // uncounted (on the graph's side, whose stopped elements left such threads). With none kept,
    // every task of a call runs on a thread made for it, on both sides.
    g_thread_pool_set_max_unused_threads(0);
    g_thread_pool_stop_unused_threads();
    // The sound server first: the device monitor lists its microphones at its first scan.
    lumi::test::PulseAudioServer pulse;
    if (!pulse.start({QStringLiteral("%1:2").arg(QLatin1String(kSink))})) {
        fprintf(stderr, "the private PulseAudio server did not start\n");
        return 1;
    }
    qputenv("LUMISCOPE_TEST_CAMERAS", QStringLiteral("%1:%2:%3:H264/%4x%5@30")
                                          .arg(QLatin1String(kCameraName))
                                          .arg(VexaGstProductIds::kUsbVendorId, 0, 16)
                                          .arg(VexaGstProductIds::kKX84ProductId, 0, 16)
                                          .arg(kWidth)
                                          .arg(kHeight)
                                          .toUtf8());
    // Qt stays off GLib's default context: the engine's GLib thread runs it.
    qputenv("QT_NO_GLIB", "1");
    QCoreApplication app(argc, argv);
    VexaGstStreamCore::init(LOG_LEVEL_ERROR, LOG_TYPE_QUEUE, QDir::tempPath() + QStringLiteral("/bench_webrtc.log"));
    if (!VexaGstDeviceMonitor::instance()->scan()) {
        fprintf(stderr, "no device scan\n");
        return 1;
    }
    lumi::test::MosquittoBroker broker;
    if (!broker.start()) {
        fprintf(stderr, "mosquitto did not start\n");
        return 1;
    }
    // The microphone's tone, playing through both sides' runs.
    GstElement* tone = gst_parse_launch(QStringLiteral("audiotestsrc is-live=true wave=sine freq=440 volume=0.3 ! "
                                                       "audio/x-raw,format=S16LE,rate=48000,channels=2 ! pulsesink device=%1")
                                            .arg(QLatin1String(kSink))
                                            .toUtf8()
                                            .constData(),
                                        nullptr);
    gst_element_set_state(tone, GST_STATE_PLAYING);

    std::vector<double> graphMs, peerMs, graphDelay, peerDelay;
    for (int round = 0; round < rounds; ++round) {
        // Sides alternate: the graph first in even rounds, the peer first in odd ones.
        for (int side = 0; side < 2; ++side) {
            const bool graphSide = (side + round) % 2 == 0;
            const Result r = graphSide ? runGraph(broker, seconds, round) : runPeer(seconds, round);
            if (r.frames > 0) {
                (graphSide ? graphMs : peerMs).push_back(r.msPerFrame);
                (graphSide ? graphDelay : peerDelay).push_back(r.delayMs);
            }
            fflush(stdout);
        }
    }
    gst_element_set_state(tone, GST_STATE_NULL);
    gst_object_unref(tone);
    VexaGstDeviceMonitor::destroyInstance();
    if (graphMs.empty() || peerMs.empty()) {
        fprintf(stderr, "a side did not complete a round\n");
        return 1;
    }
    const Stats g = statsOf(graphMs), p = statsOf(peerMs), gd = statsOf(graphDelay), pd = statsOf(peerDelay);
    printf("graph call: median %.3f ms CPU/frame (%.3f-%.3f), delay %.1f ms (%.1f-%.1f)\n", g.median, g.low, g.high,
           gd.median, gd.low, gd.high);
    printf("plain call: median %.3f ms CPU/frame (%.3f-%.3f), delay %.1f ms (%.1f-%.1f)\n", p.median, p.low, p.high,
           pd.median, pd.low, pd.high);
    printf("ratio graph / plain: CPU %.2f (target at most 1.2), delay %.2f\n", p.median > 0 ? g.median / p.median : 0.0,
           pd.median > 0 ? gd.median / pd.median : 0.0);
    return 0;
}
