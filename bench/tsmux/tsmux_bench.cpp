// tsmux_bench: CPU cost of turning the same H.264 + AAC access units into an MPEG transport
// stream in memory, in one process, through three muxers:
//
//   libtsforge   default maker (mode 0), variable rate, key frames open chunks with PAT and
//                PMT (fileMode 1), PCR at most every 40 ms, no NIT or SDT, maxBFrames 2;
//                chunks drained after every access unit into the output buffer.
//   FFmpeg       libavformat's "mpegts" muxer through its API (av_write_frame, packets
//                pointing at the prepared bytes, no copy), writing through an AVIOContext
//                into the output buffer; options pcr_period=40 (ms), otherwise its defaults
//                (variable rate, PAT/PMT every 0.1 s, SDT every 0.5 s).
//   mpegtsmux    GStreamer's mpegtsmux fed through two appsrc elements (buffers wrapping the
//                prepared bytes, no copy) into an appsink that appends to the output buffer;
//                element defaults (alignment -1, PAT/PMT every 0.1 s, PCR every 40 ms).
//
// Input: 120 s of 1920x1080 30 fps H.264 (about 8 Mbit/s, two B frames, access unit
// delimiters) and 128 kbit/s AAC in ADTS, made once with gst-launch-1.0 in $TSMUX_BENCH_DIR
// (default /tmp/tsmux-bench) and split into access units with their times before any timing.
// The 10 s and 30 s inputs are the first access units of the same streams.
//
// What is timed, for every side alike: from the first access unit handed over to the last
// output byte in the buffer (each muxer is set up before, and torn down after, its timing).
// Time is CPU time of the whole process (GStreamer's threads included) and wall time. Each
// round runs the three sides once in a random order; the first round is a warm-up and is not
// counted. Printed per side and length: median CPU ms with the spread (min-max), MB of output
// per CPU second, CPU ms per second of input, the ratios to libtsforge and whether the output
// is valid (the project's TS checker: sync, continuity, CRC, PES count; ffprobe: duration).
//
//   tsmux_bench [rounds] [--only libtsforge|ffmpeg|mpegtsmux]
//
// rounds defaults to 9 after the warm-up; --only runs one side (for a profiler), no ratios.
// Beside the ratio of the medians, "paired" is the median (10th-90th percentile) of the
// ratio within each round, where the sides ran moments apart: a burst of load on a shared
// machine then weighs on both, where it moves one side's median alone.
//
// Targets: libtsforge at least 1.5x FFmpeg's and 5x mpegtsmux's MB per CPU second at every
// length; libtsforge's cost per second of input at 120 s within 1.25x of that at 10 s.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
}
#include <gst/app/gstappsink.h>
#include <gst/app/gstappsrc.h>
#include <gst/gst.h>

#include "es_streams.h"
#include "GstLaunch.h"
#include "ts_checker.h"
#include "tsforge.h"

namespace {

struct Unit {
    const uint8_t* data;
    size_t size;
    int64_t pts, dts; // 90 kHz
    bool video;
};

struct Inputs {
    std::string dir, sourceTs;
    std::vector<uint8_t> video, audio; // all access units back to back
    std::vector<Unit> units;           // in decode order, video and audio merged
};

// Where every muxer's bytes go. In the timed rounds: a 4 MiB ring that stays in the cache, the
// same copy for every side, so that writing 100 MB of cold memory does not hide what the
// muxers themselves cost. After the timed rounds: the whole stream, for the validity checks.
struct Output {
    std::vector<uint8_t> bytes;
    bool whole = false;
    size_t total = 0;
    size_t at = 0;

    void Reset(bool keepAll)
    {
        whole = keepAll;
        total = at = 0;
        if (whole)
            bytes.clear();
        else
            bytes.resize(4 << 20);
    }
    void Append(const uint8_t* p, size_t n)
    {
        total += n;
        if (whole) {
            bytes.insert(bytes.end(), p, p + n);
            return;
        }
        while (n > 0) {
            const size_t k = std::min(n, bytes.size() - at);
            std::memcpy(bytes.data() + at, p, k);
            at = (at + k) % bytes.size();
            p += k;
            n -= k;
        }
    }
};

double CpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

double WallSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

bool MakeInputs(Inputs& in)
{
    const char* env = std::getenv("TSMUX_BENCH_DIR");
    in.dir = env && *env ? env : "/tmp/tsmux-bench";
    std::filesystem::create_directories(in.dir);
    in.sourceTs = in.dir + "/source120.ts";
    if (!std::filesystem::exists(in.sourceTs)) {
        std::printf("making 120 s of 1080p H.264 + AAC with gst-launch-1.0 (once) ...\n");
        std::fflush(stdout);
        const std::string tmp = in.sourceTs + ".part";
        const std::string cmd =
            "gst-launch-1.0 -q videotestsrc num-buffers=3600 pattern=smpte ! "
            "video/x-raw,format=I420,width=1920,height=1080,framerate=30/1 ! "
            "x264enc speed-preset=superfast bitrate=8000 key-int-max=60 bframes=2 aud=true ! "
            "h264parse ! mpegtsmux name=m ! filesink location=" + tmp +
            " audiotestsrc num-buffers=5625 samplesperbuffer=1024 ! audio/x-raw,rate=48000,channels=2 ! "
            "voaacenc bitrate=128000 ! aacparse ! m. >/dev/null 2>&1";
        if (std::system(cmd.c_str()) != 0)
            return false;
        std::filesystem::rename(tmp, in.sourceTs);
    }
    const auto video = tstest::Demux(in.sourceTs, 0x1B);
    const auto audio = tstest::Demux(in.sourceTs, 0x0F);
    if (video.empty() || audio.empty())
        return false;
    for (const auto& u : video)
        in.video.insert(in.video.end(), u.bytes.begin(), u.bytes.end());
    for (const auto& u : audio)
        in.audio.insert(in.audio.end(), u.bytes.begin(), u.bytes.end());
    std::vector<Unit> v, a;
    size_t off = 0;
    for (const auto& u : video) {
        v.push_back({in.video.data() + off, u.bytes.size(), u.pts, u.dts >= 0 ? u.dts : u.pts, true});
        off += u.bytes.size();
    }
    off = 0;
    for (const auto& u : audio) {
        a.push_back({in.audio.data() + off, u.bytes.size(), u.pts, u.pts, false});
        off += u.bytes.size();
    }
    size_t vi = 0, ai = 0;
    while (vi < v.size() || ai < a.size()) {
        const bool takeVideo = ai >= a.size() || (vi < v.size() && v[vi].dts <= a[ai].dts);
        in.units.push_back(takeVideo ? v[vi++] : a[ai++]);
    }
    return true;
}

// The units of the first `seconds` of input (by decode time from the first unit).
size_t UnitsFor(const Inputs& in, double seconds)
{
    const int64_t first = in.units.front().dts;
    size_t n = 0;
    while (n < in.units.size() && double(in.units[n].dts - first) < seconds * 90000.0)
        ++n;
    return n;
}

// --- the three muxers: Prepare() outside timing, Run() timed, Finish() outside ----------------

struct Side {
    virtual ~Side() = default;
    virtual const char* Name() const = 0;
    virtual bool Prepare() = 0;
    virtual bool Run(const Unit* units, size_t count, Output& out) = 0;
    virtual void Finish() = 0;
};

struct TsforgeSide : Side {
    void* maker = nullptr;
    void* list = nullptr;
    void* v = nullptr;
    void* a = nullptr;
    const char* Name() const override { return "libtsforge"; }
    bool Prepare() override
    {
        if (InitializeTsMaker(0, &maker) != 0 || InitializeTsBuffer(&list) != 0)
            return false;
        TsMakerConfig cfg{};
        cfg.fileMode = 1;
        cfg.maxBFrames = 2;
        cfg.programNumber = 1;
        cfg.pmtPid = 0x1000;
        cfg.videoPid = 0x100;
        cfg.audioPid = 0x101;
        cfg.nitInterval = 51300000;
        cfg.sdtInterval = 51300000;
        cfg.pcrInterval = 1080000; // 40 ms
        return SetTsMakerCfg(maker, &cfg) == 0 && AddEsType(maker, 1, &v) == 0 && AddEsType(maker, 2, &a) == 0 &&
               StartTsMaker(maker) == 0;
    }
    bool Run(const Unit* units, size_t count, Output& out) override
    {
        TsBufferInfo info;
        for (size_t i = 0; i < count; ++i) {
            const Unit& u = units[i];
            PushEsData(u.video ? v : a, u.dts, u.pts, u.pts, const_cast<uint8_t*>(u.data), static_cast<int>(u.size));
            if (GenerateTsData(maker, u.dts * 300, list) < 0)
                return false;
            while (GetFirstTsBuffer(list, &info) == 0) {
                out.Append(info.data, static_cast<size_t>(info.size));
                RemoveFirstTsBuffer(list);
            }
        }
        if (FlushTsMaker(maker, list) < 0)
            return false;
        while (GetFirstTsBuffer(list, &info) == 0) {
            out.Append(info.data, static_cast<size_t>(info.size));
            RemoveFirstTsBuffer(list);
        }
        return true;
    }
    void Finish() override
    {
        FreeTsBuffer(list);
        FreeTsMaker(maker);
        maker = list = v = a = nullptr;
    }
};

struct FfmpegSide : Side {
    AVFormatContext* ctx = nullptr;
    Output* sink = nullptr;
    const char* Name() const override { return "FFmpeg mpegts"; }
    static int Write(void* opaque, uint8_t* buf, int size)
    {
        Output* out = *static_cast<Output**>(opaque);
        out->Append(buf, static_cast<size_t>(size));
        return size;
    }
    bool Prepare() override
    {
        if (avformat_alloc_output_context2(&ctx, nullptr, "mpegts", nullptr) < 0)
            return false;
        AVStream* vs = avformat_new_stream(ctx, nullptr);
        vs->codecpar->codec_type = AVMEDIA_TYPE_VIDEO;
        vs->codecpar->codec_id = AV_CODEC_ID_H264;
        vs->codecpar->width = 1920;
        vs->codecpar->height = 1080;
        vs->time_base = {1, 90000};
        AVStream* as = avformat_new_stream(ctx, nullptr);
        as->codecpar->codec_type = AVMEDIA_TYPE_AUDIO;
        as->codecpar->codec_id = AV_CODEC_ID_AAC;
        as->codecpar->sample_rate = 48000;
        av_channel_layout_default(&as->codecpar->ch_layout, 2);
        as->time_base = {1, 90000};
        const int bufferSize = 64 * 1024;
        auto* buffer = static_cast<uint8_t*>(av_malloc(bufferSize));
        ctx->pb = avio_alloc_context(buffer, bufferSize, 1, &sink, nullptr, &FfmpegSide::Write, nullptr);
        AVDictionary* opts = nullptr;
        av_dict_set(&opts, "pcr_period", "40", 0);
        const int ok = avformat_write_header(ctx, &opts);
        av_dict_free(&opts);
        return ok >= 0;
    }
    bool Run(const Unit* units, size_t count, Output& out) override
    {
        sink = &out;
        AVPacket* pkt = av_packet_alloc();
        bool ok = true;
        for (size_t i = 0; i < count && ok; ++i) {
            const Unit& u = units[i];
            pkt->data = const_cast<uint8_t*>(u.data);
            pkt->size = static_cast<int>(u.size);
            pkt->stream_index = u.video ? 0 : 1;
            pkt->pts = u.pts;
            pkt->dts = u.dts;
            pkt->flags = 0;
            ok = av_write_frame(ctx, pkt) >= 0;
        }
        av_packet_free(&pkt);
        ok = ok && av_write_trailer(ctx) >= 0;
        avio_flush(ctx->pb);
        return ok;
    }
    void Finish() override
    {
        if (ctx) {
            av_freep(&ctx->pb->buffer);
            avio_context_free(&ctx->pb);
            avformat_free_context(ctx);
            ctx = nullptr;
        }
    }
};

struct GstSide : Side {
    GstElement* pipeline = nullptr;
    GstElement* vsrc = nullptr;
    GstElement* asrc = nullptr;
    Output* sink = nullptr;
    const char* Name() const override { return "GStreamer mpegtsmux"; }
    static GstFlowReturn OnSample(GstAppSink* appsink, gpointer self)
    {
        GstSample* sample = gst_app_sink_pull_sample(appsink);
        if (!sample)
            return GST_FLOW_ERROR;
        GstBuffer* buffer = gst_sample_get_buffer(sample);
        GstMapInfo map;
        if (gst_buffer_map(buffer, &map, GST_MAP_READ)) {
            Output* out = static_cast<GstSide*>(self)->sink;
            out->Append(map.data, map.size);
            gst_buffer_unmap(buffer, &map);
        }
        gst_sample_unref(sample);
        return GST_FLOW_OK;
    }
    bool Prepare() override
    {
        pipeline = lumi::bench::launchPipeline(
            "appsrc name=v format=time max-bytes=0 block=false "
            "caps=video/x-h264,stream-format=byte-stream,alignment=au,width=1920,height=1080,framerate=30/1 "
            "! mpegtsmux name=m ! appsink name=out sync=false async=false "
            "appsrc name=a format=time max-bytes=0 block=false "
            "caps=audio/mpeg,mpegversion=4,framed=true,stream-format=adts,rate=48000,channels=2 ! m.",
            "mpegtsmux pipeline");
        if (!pipeline) {
            return false;
        }
        vsrc = gst_bin_get_by_name(GST_BIN(pipeline), "v");
        asrc = gst_bin_get_by_name(GST_BIN(pipeline), "a");
        GstElement* appsink = gst_bin_get_by_name(GST_BIN(pipeline), "out");
        GstAppSinkCallbacks callbacks{};
        callbacks.new_sample = &GstSide::OnSample;
        gst_app_sink_set_callbacks(GST_APP_SINK(appsink), &callbacks, this, nullptr);
        gst_object_unref(appsink);
        return gst_element_set_state(pipeline, GST_STATE_PLAYING) != GST_STATE_CHANGE_FAILURE;
    }
    bool Run(const Unit* units, size_t count, Output& out) override
    {
        sink = &out;
        for (size_t i = 0; i < count; ++i) {
            const Unit& u = units[i];
            GstBuffer* b = gst_buffer_new_wrapped_full(GST_MEMORY_FLAG_READONLY, const_cast<uint8_t*>(u.data), u.size,
                                                       0, u.size, nullptr, nullptr);
            GST_BUFFER_PTS(b) = gst_util_uint64_scale(u.pts, GST_SECOND, 90000);
            GST_BUFFER_DTS(b) = gst_util_uint64_scale(u.dts, GST_SECOND, 90000);
            if (gst_app_src_push_buffer(GST_APP_SRC(u.video ? vsrc : asrc), b) != GST_FLOW_OK)
                return false;
        }
        gst_app_src_end_of_stream(GST_APP_SRC(vsrc));
        gst_app_src_end_of_stream(GST_APP_SRC(asrc));
        GstBus* bus = gst_element_get_bus(pipeline);
        GstMessage* msg = gst_bus_timed_pop_filtered(bus, 120 * GST_SECOND,
                                                     GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
        const bool ok = msg && GST_MESSAGE_TYPE(msg) == GST_MESSAGE_EOS;
        if (msg && !ok) {
            GError* error = nullptr;
            gst_message_parse_error(msg, &error, nullptr);
            std::fprintf(stderr, "mpegtsmux: %s\n", error ? error->message : "?");
            g_clear_error(&error);
        }
        if (msg)
            gst_message_unref(msg);
        gst_object_unref(bus);
        return ok;
    }
    void Finish() override
    {
        if (pipeline) {
            gst_element_set_state(pipeline, GST_STATE_NULL);
            gst_object_unref(vsrc);
            gst_object_unref(asrc);
            gst_object_unref(pipeline);
            pipeline = vsrc = asrc = nullptr;
        }
    }
};

struct Sample {
    double cpu, wall;
};

struct Result {
    std::vector<Sample> samples;
    std::vector<uint8_t> last; // the whole stream of an untimed run after the timed rounds
    size_t outputBytes = 0;
    bool failed = false;
};

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The q-quantile (0..1) by the nearest rank.
double Quantile(std::vector<double> v, double q)
{
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<size_t>(q * static_cast<double>(v.size() - 1) + 0.5))];
}

// Per round, the other side's CPU time over libtsforge's (its speed-up, like the ratio of the
// rates), from the rounds where both ran.
std::vector<double> PairedRatios(const std::vector<Sample>& ours, const std::vector<Sample>& other)
{
    std::vector<double> r;
    for (size_t i = 0; i < ours.size() && i < other.size(); ++i)
        if (ours[i].cpu > 0)
            r.push_back(other[i].cpu / ours[i].cpu);
    return r;
}

// Validity of one output: the project's checker and ffprobe.
std::string Check(const std::vector<uint8_t>& ts, size_t videoUnits, double seconds, const std::string& path)
{
    const tscheck::Report r = tscheck::Analyze(ts);
    std::string problems;
    if (ts.size() % 188 || r.syncErrors || r.continuityErrors || r.crcErrors)
        problems += " sync/continuity/crc";
    size_t videoPes = 0;
    for (const auto& s : r.streams)
        if (s.type == 0x1B && r.pes.count(s.pid))
            videoPes = r.pes.at(s.pid).size();
    if (videoPes != videoUnits)
        problems += " video PES " + std::to_string(videoPes) + "/" + std::to_string(videoUnits);
    tstest::WriteFile(path, ts);
    std::string out;
    tstest::Run("ffprobe -v error -show_entries format=duration -of csv=p=0 '" + path + "' 2>&1", &out);
    const double duration = std::atof(out.c_str());
    if (std::abs(duration - seconds) > 0.5)
        problems += " ffprobe: " + out.substr(0, out.find('\n'));
    return problems.empty() ? "valid" : "INVALID:" + problems;
}

} // namespace

int main(int argc, char** argv)
{
    gst_init(&argc, &argv);
    int rounds = 9;
    int only = -1;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--only") == 0 && i + 1 < argc) {
            const std::string name = argv[++i];
            only = name == "libtsforge" ? 0 : name == "ffmpeg" ? 1 : name == "mpegtsmux" ? 2 : -1;
        } else {
            rounds = std::max(1, std::atoi(argv[i]));
        }
    }
    Inputs in;
    if (!MakeInputs(in)) {
        std::fprintf(stderr, "tsmux_bench: could not make the input streams (gst-launch-1.0, x264enc, voaacenc)\n");
        return 2;
    }
    TsforgeSide tsforge;
    FfmpegSide ffmpeg;
    GstSide gst;
    Side* sides[] = {&tsforge, &ffmpeg, &gst};
    std::mt19937 rng(44);
    bool allMet = true;
    double perSecond10 = 0;

    for (const double seconds : {10.0, 30.0, 120.0}) {
        const size_t count = UnitsFor(in, seconds);
        size_t videoUnits = 0, payload = 0;
        for (size_t i = 0; i < count; ++i) {
            videoUnits += in.units[i].video;
            payload += in.units[i].size;
        }
        std::printf("\n%.0f s of input: %zu access units (%zu video), %.2f MB of elementary streams\n", seconds,
                    count, videoUnits, payload / 1e6);
        Result results[3];
        Output out;
        for (int round = 0; round <= rounds + 1; ++round) {
            const bool check = round == rounds + 1; // untimed, whole output kept
            int order[] = {0, 1, 2};
            std::shuffle(std::begin(order), std::end(order), rng);
            for (const int s : order) {
                Result& r = results[s];
                if (r.failed || (only >= 0 && s != only))
                    continue;
                out.Reset(check);
                if (!sides[s]->Prepare()) {
                    r.failed = true;
                    sides[s]->Finish();
                    continue;
                }
                const double c0 = CpuSeconds();
                const double w0 = WallSeconds();
                const bool ok = sides[s]->Run(in.units.data(), count, out);
                const double c1 = CpuSeconds();
                const double w1 = WallSeconds();
                sides[s]->Finish();
                if (!ok) {
                    r.failed = true;
                    continue;
                }
                if (round > 0 && !check) {
                    r.samples.push_back({c1 - c0, w1 - w0});
                    r.outputBytes = out.total;
                }
                if (check)
                    r.last = std::move(out.bytes);
            }
        }
        std::printf("%-22s %9s %17s %9s %9s %12s %8s  %s\n", "muxer", "CPU ms", "(min-max)", "wall ms", "MB/CPU-s",
                    "CPU ms/in-s", "vs ours", "output");
        double oursRate = 0;
        double rates[3] = {0, 0, 0};
        for (int s = 0; s < 3; ++s) {
            const Result& r = results[s];
            if (only >= 0 && s != only) {
                continue;
            }
            if (r.failed || r.samples.empty()) {
                std::printf("%-22s failed\n", sides[s]->Name());
                allMet = false;
                continue;
            }
            std::vector<double> cpu, wall;
            for (const Sample& x : r.samples) {
                cpu.push_back(x.cpu);
                wall.push_back(x.wall);
            }
            const double cpuMs = Median(cpu) * 1e3;
            rates[s] = r.outputBytes / 1e6 / Median(cpu);
            if (s == 0) {
                oursRate = rates[s];
                if (seconds == 10.0)
                    perSecond10 = cpuMs / seconds;
            }
            const std::string path = in.dir + "/out_" + std::to_string(s) + "_" + std::to_string(int(seconds)) + ".ts";
            const std::string verdict = Check(r.last, videoUnits, seconds, path);
            allMet = allMet && verdict == "valid";
            std::printf("%-22s %9.1f %8.1f-%-8.1f %9.1f %9.0f %12.2f %7.2fx  %s\n", sides[s]->Name(), cpuMs,
                        *std::min_element(cpu.begin(), cpu.end()) * 1e3, *std::max_element(cpu.begin(), cpu.end()) * 1e3,
                        Median(wall) * 1e3, rates[s], cpuMs / seconds, oursRate > 0 ? oursRate / rates[s] : 0.0,
                        verdict.c_str());
            if (s == 0 && seconds == 120.0 && perSecond10 > 0) {
                const double growth = (cpuMs / seconds) / perSecond10;
                std::printf("%-22s cost per input second at 120 s / at 10 s: %.2f  [%s]\n", "", growth,
                            growth <= 1.25 ? "linear" : "NOT LINEAR");
                allMet = allMet && growth <= 1.25;
            }
        }
        if (only >= 0) {
            std::printf("one side only: no ratios, the targets are not judged\n");
            continue;
        }
        const bool ff = rates[0] >= 1.5 * rates[1];
        const bool gs = rates[0] >= 5.0 * rates[2];
        std::printf("target: >= 1.5x FFmpeg: %s (%.2fx); >= 5x mpegtsmux: %s (%.2fx)\n", ff ? "met" : "MISSED",
                    rates[1] > 0 ? rates[0] / rates[1] : 0.0, gs ? "met" : "MISSED",
                    rates[2] > 0 ? rates[0] / rates[2] : 0.0);
        std::printf("paired (libtsforge's speed-up within each round):");
        for (int s = 1; s < 3; ++s) {
            const std::vector<double> r = PairedRatios(results[0].samples, results[s].samples);
            if (!r.empty())
                std::printf("  %s %.2fx (%.2f-%.2f)", s == 1 ? "FFmpeg" : "mpegtsmux", Median(r),
                            Quantile(r, 0.1), Quantile(r, 0.9));
        }
        std::printf("\n");
        allMet = allMet && ff && gs;
    }
    return allMet ? 0 : 1;
}
