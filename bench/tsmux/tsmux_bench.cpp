// tsmux_bench: megabytes of transport stream per second from the same elementary streams
// (30 s of 1080p30 H.264 at about 8 Mbit/s with two B frames, and 128 kbit/s AAC) through
// libtsforge (each maker and pacing), FFmpeg's MPEG-TS muxer and GStreamer's mpegtsmux, in
// one run, with the size overhead of each.
//
//   tsmux_bench [runs]        (default 5; the median run counts)
//
// Inputs are made once with gst-launch-1.0 in $TSMUX_BENCH_DIR (default /tmp/tsmux-bench).
// libtsforge reads the raw elementary streams and pushes access units with their times, as an
// encoder's caller would; GStreamer parses the same raw files (h264parse, aacparse); FFmpeg
// cannot time raw H.264 with B frames when copying ("first pts and dts value must be set"),
// so it remuxes the transport stream GStreamer made of the same elementary streams. The peers
// are timed as whole processes, start-up included.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "es_streams.h"
#include "ts_checker.h"
#include "tsforge.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Unit {
    size_t size;
    int64_t pts, dts;
};

struct Inputs {
    std::string dir, sourceTs, videoPath, audioPath;
    std::vector<Unit> video, audio;
    size_t payloadBytes = 0;
};

struct Row {
    std::string name;
    double seconds = 0;
    size_t outputBytes = 0;
    double duration = 0;
};

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

bool MakeInputs(Inputs& in)
{
    const char* env = std::getenv("TSMUX_BENCH_DIR");
    in.dir = env && *env ? env : "/tmp/tsmux-bench";
    std::filesystem::create_directories(in.dir);
    in.sourceTs = in.dir + "/source.ts";
    in.videoPath = in.dir + "/video.h264";
    in.audioPath = in.dir + "/audio.aac";
    if (!std::filesystem::exists(in.sourceTs)) {
        std::printf("making 30 s of 1080p H.264 + AAC with gst-launch-1.0 ...\n");
        const std::string cmd =
            "gst-launch-1.0 -q videotestsrc num-buffers=900 pattern=smpte ! "
            "video/x-raw,format=I420,width=1920,height=1080,framerate=30/1 ! "
            "x264enc speed-preset=superfast bitrate=8000 key-int-max=60 bframes=2 aud=true ! "
            "h264parse ! mpegtsmux name=m ! filesink location=" + in.sourceTs +
            " audiotestsrc num-buffers=1407 samplesperbuffer=1024 ! audio/x-raw,rate=48000,channels=2 ! "
            "voaacenc bitrate=128000 ! aacparse ! m. >/dev/null 2>&1";
        if (std::system(cmd.c_str()) != 0)
            return false;
    }
    const auto video = tstest::Demux(in.sourceTs, 0x1B);
    const auto audio = tstest::Demux(in.sourceTs, 0x0F);
    if (video.empty() || audio.empty())
        return false;
    std::vector<uint8_t> v, a;
    for (const auto& u : video) {
        in.video.push_back({u.bytes.size(), u.pts, u.dts >= 0 ? u.dts : u.pts});
        v.insert(v.end(), u.bytes.begin(), u.bytes.end());
    }
    for (const auto& u : audio) {
        in.audio.push_back({u.bytes.size(), u.pts, u.pts});
        a.insert(a.end(), u.bytes.begin(), u.bytes.end());
    }
    in.payloadBytes = v.size() + a.size();
    return tstest::WriteFile(in.videoPath, v) && tstest::WriteFile(in.audioPath, a);
}

double ProbeDuration(const std::string& path)
{
    std::string out;
    tstest::Run("ffprobe -v error -show_entries format=duration -of csv=p=0 '" + path + "'", &out);
    return std::atof(out.c_str());
}

// One libtsforge run: read both files, push every access unit in decode order, write chunks.
size_t RunTsforge(const Inputs& in, int mode, int fileMode, int rate, const std::string& outPath)
{
    const std::vector<uint8_t> video = tstest::ReadFile(in.videoPath);
    const std::vector<uint8_t> audio = tstest::ReadFile(in.audioPath);
    FILE* out = std::fopen(outPath.c_str(), "wb");
    void* maker = nullptr;
    void* list = nullptr;
    InitializeTsMaker(mode, &maker);
    InitializeTsBuffer(&list);
    TsMakerConfig cfg{};
    cfg.fileMode = fileMode;
    cfg.maxBFrames = 2;
    cfg.programNumber = 1;
    cfg.pmtPid = 199;
    cfg.videoPid = 200;
    cfg.audioPid = 201;
    cfg.nitInterval = 51300000;
    cfg.sdtInterval = 51300000;
    cfg.pcrInterval = 1080000; // 40 ms
    cfg.transportRate = rate;
    SetTsMakerCfg(maker, &cfg);
    void* v = nullptr;
    void* a = nullptr;
    AddEsType(maker, 1, &v);
    AddEsType(maker, 2, &a);
    StartTsMaker(maker);
    size_t written = 0;
    auto drain = [&] {
        TsBufferInfo info;
        while (GetFirstTsBuffer(list, &info) == 0) {
            written += std::fwrite(info.data, 1, static_cast<size_t>(info.size), out);
            RemoveFirstTsBuffer(list);
        }
    };
    size_t vi = 0, ai = 0, vo = 0, ao = 0;
    while (vi < in.video.size() || ai < in.audio.size()) {
        const bool takeVideo = ai >= in.audio.size() ||
                               (vi < in.video.size() && in.video[vi].dts <= in.audio[ai].pts);
        if (takeVideo) {
            const Unit& u = in.video[vi++];
            PushEsData(v, u.dts, u.pts, u.pts, const_cast<uint8_t*>(video.data() + vo), static_cast<int>(u.size));
            vo += u.size;
            GenerateTsData(maker, u.dts * 100 / 9, list);
        } else {
            const Unit& u = in.audio[ai++];
            PushEsData(a, u.pts, u.pts, u.pts, const_cast<uint8_t*>(audio.data() + ao), static_cast<int>(u.size));
            ao += u.size;
            GenerateTsData(maker, u.pts * 100 / 9, list);
        }
        drain();
    }
    FlushTsMaker(maker, list);
    drain();
    FreeTsBuffer(list);
    FreeTsMaker(maker);
    std::fclose(out);
    return written;
}

Row Measure(const std::string& name, int runs, const std::string& outPath,
            const std::function<bool()>& run)
{
    Row row{name};
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const auto start = Clock::now();
        if (!run()) {
            row.seconds = -1;
            return row;
        }
        times.push_back(std::chrono::duration<double>(Clock::now() - start).count());
    }
    row.seconds = Median(times);
    row.outputBytes = static_cast<size_t>(std::filesystem::file_size(outPath));
    row.duration = ProbeDuration(outPath);
    return row;
}

} // namespace

int main(int argc, char** argv)
{
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    Inputs in;
    if (!MakeInputs(in)) {
        std::fprintf(stderr, "tsmux_bench: could not make the input streams (gst-launch-1.0, x264enc, voaacenc)\n");
        return 2;
    }
    std::printf("input: %zu video and %zu audio access units, %.2f MB of elementary streams\n",
                in.video.size(), in.audio.size(), in.payloadBytes / 1e6);

    std::vector<Row> rows;
    const struct {
        const char* name;
        int mode, fileMode, rate;
    } makers[] = {
        {"libtsforge default, variable rate", 0, 1, 0},
        {"libtsforge default, 12 Mbit/s constant", 0, 0, 12000000},
        {"libtsforge low latency, variable rate", 1, 1, 0},
        {"libtsforge smooth, 12 Mbit/s constant", 2, 0, 12000000},
    };
    int index = 0;
    for (const auto& m : makers) {
        const std::string out = in.dir + "/out_tsforge_" + std::to_string(index++) + ".ts";
        rows.push_back(Measure(m.name, runs, out, [&] {
            return RunTsforge(in, m.mode, m.fileMode, m.rate, out) > 0;
        }));
    }
    const std::string ffOut = in.dir + "/out_ffmpeg.ts";
    rows.push_back(Measure("FFmpeg -c copy -f mpegts", runs, ffOut, [&] {
        return tstest::Run("ffmpeg -v error -y -i '" + in.sourceTs + "' -map 0 -c copy -f mpegts '" +
                           ffOut + "'") == 0;
    }));
    const std::string gstOut = in.dir + "/out_gst.ts";
    rows.push_back(Measure("GStreamer mpegtsmux", runs, gstOut, [&] {
        return tstest::Run("gst-launch-1.0 -q filesrc location='" + in.videoPath +
                           "' ! h264parse ! mpegtsmux name=m ! filesink location='" + gstOut +
                           "' filesrc location='" + in.audioPath + "' ! aacparse ! m.") == 0;
    }));

    std::printf("\n%-40s %10s %10s %12s %10s\n", "muxer", "MB/s", "seconds", "overhead", "duration");
    for (const Row& r : rows) {
        if (r.seconds < 0) {
            std::printf("%-40s failed\n", r.name.c_str());
            continue;
        }
        const double overhead = 100.0 * (double(r.outputBytes) / double(in.payloadBytes) - 1.0);
        std::printf("%-40s %10.1f %10.3f %11.2f%% %9.2fs\n", r.name.c_str(),
                    r.outputBytes / 1e6 / r.seconds, r.seconds, overhead, r.duration);
    }
    // Target: the variable-rate default maker beats both peers' throughput and adds no more
    // bytes than mpegtsmux.
    const Row& ours = rows[0];
    const Row& ff = rows[rows.size() - 2];
    const Row& gst = rows.back();
    const bool faster = ours.seconds > 0 && (ff.seconds < 0 || ours.outputBytes / ours.seconds > ff.outputBytes / ff.seconds) &&
                        (gst.seconds < 0 || ours.outputBytes / ours.seconds > gst.outputBytes / gst.seconds);
    const bool leaner = gst.seconds < 0 || ours.outputBytes <= gst.outputBytes;
    std::printf("\ntarget: faster than both peers: %s; overhead not above mpegtsmux: %s\n",
                faster ? "met" : "MISSED", leaner ? "met" : "MISSED");
    return 0;
}
