// libtsforge through its exported interface: result codes and chunk lists, then a 10 s
// H.264 + AAC pair made with GStreamer muxed by each of the three makers and checked with
// ffprobe and our own TS checker.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "StandardErrorCapture.h"
#include "es_streams.h"
#include "mux_session.h"
#include "ts_checker.h"
#include "ts_expect.h"
#include "tsforge.h"

using namespace tstest;

// ---------------------------------------------------------------------------------------
// The interface

TEST(Interface, MakersKindsAndNullHandles)
{
    for (int mode : {-1, 0, 1, 2, 3}) {
        void* maker = nullptr;
        ASSERT_EQ(0, InitializeTsMaker(mode, &maker));
        ASSERT_NE(nullptr, maker);
        void* es = nullptr;
        EXPECT_EQ(-3, AddEsType(maker, 5, &es));
        EXPECT_EQ(-3, AddEsType(maker, 8, &es));
        EXPECT_EQ(-3, AddEsType(maker, 0, &es));
        EXPECT_EQ(nullptr, es);
        void* video = nullptr;
        EXPECT_EQ(0, AddEsType(maker, 1, &video));
        for (int kind : {1, 3, 6}) {
            void* second = nullptr;
            EXPECT_EQ(-1, AddEsType(maker, kind, &second));
            EXPECT_EQ(nullptr, second);
        }
        void* audio = nullptr;
        EXPECT_EQ(0, AddEsType(maker, 2, &audio));
        EXPECT_NE(video, audio);
        EXPECT_EQ(0, StartTsMaker(maker));
        EXPECT_EQ(-3, StopTsMaker(maker)); // nothing configured to flush with
        FreeTsMaker(maker);
    }
    // Null handles are refused or ignored, never followed.
    TsMakerConfig cfg = DefaultConfig();
    uint32_t value = 7;
    void* out = nullptr;
    EXPECT_EQ(-3, InitializeTsMaker(0, nullptr));
    EXPECT_EQ(-3, SetTsMakerCfg(nullptr, &cfg));
    EXPECT_EQ(-3, AddEsType(nullptr, 1, &out));
    EXPECT_EQ(-3, StartTsMaker(nullptr));
    EXPECT_EQ(-3, PushEsData(nullptr, 0, 0, 0, nullptr, 10));
    EXPECT_EQ(-3, GenerateTsData(nullptr, 0, nullptr));
    EXPECT_EQ(-3, FlushTsMaker(nullptr, nullptr));
    EXPECT_EQ(-3, StopTsMaker(nullptr));
    EXPECT_EQ(-3, GetTsInfo(nullptr, 2, &value));
    EXPECT_EQ(-3, GetFirstTsBuffer(nullptr, nullptr));
    EXPECT_EQ(-3, GetTsBufferNum(nullptr, &value));
    EXPECT_EQ(0, GetTsBufferDuration(nullptr));
    EXPECT_EQ(7u, value);
    FreeTsMaker(nullptr);
    FreeTsBuffer(nullptr);
}

TEST(Interface, ConfigurationIsCheckedBeforeItApplies)
{
    void* maker = nullptr;
    ASSERT_EQ(0, InitializeTsMaker(0, &maker));
    void* list = nullptr;
    InitializeTsBuffer(&list);
    void* video = nullptr;
    AddEsType(maker, 1, &video);
    // Before a configuration there is no PCR interval to work with.
    EXPECT_EQ(-3, GenerateTsData(maker, 0, list));
    TsMakerConfig cfg = DefaultConfig();
    for (int interval : {0, -5}) {
        cfg.pcrInterval = interval;
        EXPECT_EQ(-3, SetTsMakerCfg(maker, &cfg)) << interval;
    }
    cfg = DefaultConfig();
    cfg.videoPid = cfg.pmtPid;
    EXPECT_EQ(-3, SetTsMakerCfg(maker, &cfg));
    cfg = DefaultConfig();
    cfg.audioPid = 0x1FFF;
    EXPECT_EQ(-3, SetTsMakerCfg(maker, &cfg));
    cfg = DefaultConfig();
    EXPECT_EQ(0, SetTsMakerCfg(maker, &cfg));
    EXPECT_EQ(0, GenerateTsData(maker, 0, list)); // no video arrived: nothing to do
    // Unusable pushes are ignored.
    EXPECT_EQ(0, PushEsData(video, 0, 0, 0, nullptr, 100));
    uint8_t byte = 0;
    EXPECT_EQ(0, PushEsData(video, 0, 0, 0, &byte, -1));
    FreeTsBuffer(list);
    FreeTsMaker(maker);
}

TEST(Interface, ChunkListsAndTheirDescriptors)
{
    void* a = nullptr;
    void* b = nullptr;
    ASSERT_EQ(0, InitializeTsBuffer(&a));
    ASSERT_EQ(0, InitializeTsBuffer(&b));
    TsBufferInfo info;
    std::memset(&info, 0x5A, sizeof info);
    EXPECT_EQ(-4, GetFirstTsBuffer(a, &info));
    EXPECT_EQ(0x5A5A5A5A, info.flag); // untouched
    EXPECT_EQ(0, RemoveFirstTsBuffer(a));
    EXPECT_EQ(0, GetTsBufferDuration(a));
    EXPECT_EQ(0, AppendTsBuffer(a, b));
    uint32_t count = 9;
    EXPECT_EQ(0, GetTsBufferNum(a, &count));
    EXPECT_EQ(0u, count);
    static_assert(sizeof(TsBufferInfo) == 40, "descriptor layout");
    static_assert(offsetof(TsBufferInfo, timeStamp) == 8 && offsetof(TsBufferInfo, size) == 32,
                  "descriptor layout");
    static_assert(sizeof(TsMakerConfig) == 88 && offsetof(TsMakerConfig, serviceName) == 56 &&
                      offsetof(TsMakerConfig, transportRate) == 80,
                  "configuration layout");
    FreeTsBuffer(a);
    FreeTsBuffer(b);
}

// ---------------------------------------------------------------------------------------
// A 10 s H.264 + AAC pair through the three makers

namespace {

struct Pair {
    std::string path;
    std::vector<AccessUnit> video, audio;
    std::set<int64_t> keyPts;
};

const Pair& TenSecondPair()
{
    static const Pair pair = [] {
        Pair p;
        p.path = MakeStream(
            "pair.ts", VideoSource(300) + " ! x264enc aud=true bframes=2 key-int-max=60 bitrate=1500 "
                                          "speed-preset=veryfast ! h264parse ! mpegtsmux name=mux ! "
                                          "filesink location={out} " +
                           AudioSource(48000, 10) + " ! voaacenc bitrate=128000 ! aacparse ! mux.");
        if (p.path.empty())
            return p;
        p.video = Demux(p.path, 0x1B);
        p.audio = Demux(p.path, 0x0F);
        for (const Frame& f : ProbeFrames(p.path))
            if (f.type == 'I')
                p.keyPts.insert(f.pts);
        return p;
    }();
    return pair;
}

struct MakerCase {
    const char* name;
    int mode;
    int fileMode;
    int transportRate;
};

class Makers : public ::testing::TestWithParam<MakerCase> {};

double ProbeDuration(const std::string& path, std::string* streams)
{
    std::string out;
    Run("ffprobe -v error -show_entries format=duration -of csv=p=0 '" + path + "'", &out);
    if (streams)
        Run("ffprobe -v error -show_entries stream=codec_type -of csv=p=0 '" + path + "'", streams);
    return std::atof(out.c_str());
}

// Starts a maker of that mode with its chunk list, `cfg` and a stream of each kind (their
// handles in `streams`), every call checked.
void StartMaker(int mode, const TsMakerConfig& cfg, std::initializer_list<int> kinds, void** maker, void** list,
                std::vector<void*>* streams)
{
    ASSERT_EQ(0, InitializeTsMaker(mode, maker));
    ASSERT_EQ(0, InitializeTsBuffer(list));
    ASSERT_EQ(0, SetTsMakerCfg(*maker, &cfg));
    for (int kind : kinds) {
        void* es = nullptr;
        ASSERT_EQ(0, AddEsType(*maker, kind, &es)) << "kind " << kind;
        streams->push_back(es);
    }
    ASSERT_EQ(0, StartTsMaker(*maker));
}

} // namespace

TEST_P(Makers, TenSecondsOfVideoAndAudio)
{
    const MakerCase& c = GetParam();
    const Pair& pair = TenSecondPair();
    ASSERT_FALSE(pair.path.empty()) << "GStreamer could not make the test streams";
    ASSERT_EQ(300u, pair.video.size());
    ASSERT_GT(pair.audio.size(), 460u);
    ASSERT_GE(pair.keyPts.size(), 5u);

    TsMakerConfig cfg = DefaultConfig();
    cfg.fileMode = c.fileMode;
    cfg.maxBFrames = 2;
    cfg.transportRate = c.transportRate;
    const MuxResult result = Mux(c.mode, cfg, {{1, pair.video}, {2, pair.audio}});
    ASSERT_EQ(0, result.flushResult);
    ASSERT_EQ(0u, result.ts.size() % 188);
    for (int r : result.generateResults)
        ASSERT_GE(r, 0);

    const std::string out = WorkDir() + "/out_" + c.name + ".ts";
    ASSERT_TRUE(WriteFile(out, result.ts));
    std::string streams;
    const double duration = ProbeDuration(out, &streams);
    EXPECT_NEAR(10.0, duration, 0.15) << c.name;
    EXPECT_NE(std::string::npos, streams.find("video"));
    EXPECT_NE(std::string::npos, streams.find("audio"));

    const tscheck::Report r = tscheck::Analyze(result.ts);
    ExpectSoundTransportStream(r, cfg.pcrInterval);
    EXPECT_EQ(199, r.pmtPid);
    EXPECT_EQ(200, r.pcrPid);
    // PAT and PMT open the stream.
    ASSERT_GE(r.patPackets.size(), 2u);
    EXPECT_EQ(0u, r.patPackets[0]);
    ASSERT_FALSE(r.pmtPackets.empty());
    EXPECT_LT(r.pmtPackets[0], 8u);
    // Every video and audio unit arrives, in order, with its time stamps.
    const auto& videoPes = r.pes.at(200);
    const auto& audioPes = r.pes.at(201);
    ASSERT_EQ(pair.video.size(), videoPes.size());
    for (size_t i = 0; i < videoPes.size(); ++i) {
        ASSERT_EQ(pair.video[i].bytes, videoPes[i].payload) << i;
        ASSERT_EQ(pair.video[i].pts, videoPes[i].pts) << i;
        ASSERT_LE(videoPes[i].dts < 0 ? videoPes[i].pts : videoPes[i].dts, videoPes[i].pts);
    }
    size_t audioBytes = 0, expectedAudio = 0;
    for (const auto& p : audioPes) {
        audioBytes += p.payload.size();
        EXPECT_EQ(static_cast<int>(p.payload.size()) + 8, p.declaredLength);
    }
    for (const auto& u : pair.audio)
        expectedAudio += u.bytes.size();
    EXPECT_EQ(expectedAudio, audioBytes);

    // File mode: a chunk with flag 1 opens with PAT and PMT in front of each key frame.
    if (c.fileMode && c.mode != 2) {
        size_t keyChunks = 0;
        for (const ChunkInfo& chunk : result.chunks) {
            if (!chunk.flag || chunk.size == 0)
                continue;
            const size_t first = chunk.offset / 188;
            EXPECT_EQ(0, r.pidOfPacket[first]) << "chunk at packet " << first;
            if (pair.keyPts.count(chunk.secondTime))
                ++keyChunks;
        }
        EXPECT_EQ(pair.keyPts.size(), keyChunks);
        for (const auto& p : videoPes) {
            if (!pair.keyPts.count(p.pts))
                continue;
            // Walking back from the key frame's first packet: PMT and PAT come before any
            // other video packet.
            bool pmt = false, pat = false;
            for (size_t k = p.firstPacket; k-- > 0 && !pat;) {
                const int pid = r.pidOfPacket[k];
                if (pid == 200)
                    break;
                pmt = pmt || pid == 199;
                pat = pid == 0 && pmt;
            }
            EXPECT_TRUE(pat && pmt) << "key frame at PTS " << p.pts;
        }
    }
    // Constant rate: the rate from PCR values and byte positions over every 1 s window.
    if (c.transportRate > 0) {
        double worst = 0;
        for (size_t i = 0; i < r.pcrs.size(); ++i) {
            size_t j = i;
            while (j < r.pcrs.size() && r.pcrs[j].value - r.pcrs[i].value < 27000000)
                ++j;
            if (j == r.pcrs.size())
                break;
            worst = std::max(worst, std::fabs(r.RateBetween(i, j) / c.transportRate - 1.0));
        }
        EXPECT_LT(worst, 0.02) << "largest deviation from the transport rate";
        EXPECT_FALSE(r.nullPackets.empty());
    }
    EXPECT_NEAR(3000, result.frameDuration, 1); // 30 frames per second, PTS rounded

    // Drained after every push, removed chunks are handed out again for the next ones; drained
    // once at the end, every chunk is new. Both give the same stream and descriptors.
    const MuxResult atEnd = Mux(c.mode, cfg, {{1, pair.video}, {2, pair.audio}}, true, false);
    ASSERT_EQ(result.chunks.size(), atEnd.chunks.size());
    for (size_t i = 0; i < atEnd.chunks.size(); ++i) {
        const ChunkInfo& a = result.chunks[i];
        const ChunkInfo& b = atEnd.chunks[i];
        ASSERT_TRUE(a.flag == b.flag && a.timeStamp == b.timeStamp && a.secondTime == b.secondTime &&
                    a.size == b.size && a.offset == b.offset)
            << "chunk " << i;
    }
    EXPECT_TRUE(result.ts == atEnd.ts);

    // At a variable rate NIT and SDT add their own packets and the PAT's NIT entry, and
    // change nothing else: every other packet stays the same, byte for byte, in the same place
    // among the others. (The maker writes the packets of a frame one at a time while it has
    // tables to schedule, and in runs when it has none: both must give the same stream.)
    if (c.transportRate == 0) {
        TsMakerConfig tables = cfg;
        tables.nitEnable = 1;
        tables.sdtEnable = 1;
        const MuxResult withTables = Mux(c.mode, tables, {{1, pair.video}, {2, pair.audio}});
        ASSERT_EQ(0, withTables.flushResult);
        struct Split {
            std::vector<uint8_t> others;
            size_t pat = 0, nit = 0, sdt = 0;
        };
        auto split = [](const std::vector<uint8_t>& ts) {
            Split s;
            for (size_t k = 0; k + 188 <= ts.size(); k += 188) {
                const int pid = ((ts[k + 1] & 0x1F) << 8) | ts[k + 2];
                s.pat += pid == 0;
                s.nit += pid == 0x10;
                s.sdt += pid == 0x11;
                if (pid != 0 && pid != 0x10 && pid != 0x11)
                    s.others.insert(s.others.end(), ts.begin() + k, ts.begin() + k + 188);
            }
            return s;
        };
        const Split plain = split(result.ts), full = split(withTables.ts);
        EXPECT_EQ(0u, plain.nit + plain.sdt);
        EXPECT_GE(full.nit, 5u); // one at the start and one every 1.9 s of 10 s
        EXPECT_GE(full.sdt, 5u);
        EXPECT_EQ(plain.pat, full.pat);
        ASSERT_EQ(plain.others.size(), full.others.size());
        EXPECT_TRUE(plain.others == full.others) << "packets other than PAT, NIT and SDT differ";
    }
}

// The library writes nothing by itself: its lines (here a maker stopped before it was
// configured) reach a callback a caller installs, whole and without a line end, and standard
// error gets nothing, with a callback or without one. A place logs its first ten occurrences
// and then every thousandth, so each round of a thousand calls has lines due.
TEST(Interface, LogLinesGoToTheInstalledCallbackOnly)
{
    void* maker = nullptr;
    ASSERT_EQ(0, InitializeTsMaker(0, &maker));
    const auto stopUnconfigured = [&] {
        for (int i = 0; i < 1000; ++i)
            ASSERT_EQ(-3, StopTsMaker(maker));
    };
    std::vector<std::string> seen;
    lumi::test::StandardErrorCapture capture;
    ASSERT_TRUE(capture.active());
    stopUnconfigured();
    SetTsMakerLogCallback(
        [](const char* line, void* data) { static_cast<std::vector<std::string>*>(data)->push_back(line); }, &seen);
    stopUnconfigured();
    const size_t withCallback = seen.size();
    SetTsMakerLogCallback(nullptr, nullptr);
    stopUnconfigured();
    EXPECT_EQ(capture.take(), "");
    EXPECT_GE(withCallback, 1u);
    EXPECT_EQ(seen.size(), withCallback) << "a line reached a removed callback";
    for (const std::string& line : seen)
        EXPECT_EQ(line, "StopTsMaker before SetTsMakerCfg: nothing can be multiplexed");
    FreeTsMaker(maker);
}

// StopTsMaker ends the input: what the parsers hold back and the partly filled chunk come out
// at the next GenerateTsData, and the streams take no more data.
TEST(Interface, StopFlushesIntoTheMakerAndRefusesMoreInput)
{
    const Pair& pair = TenSecondPair();
    ASSERT_FALSE(pair.path.empty()) << "GStreamer could not make the test streams";
    // The first two seconds of video, pushed as a caller would; no flush.
    const std::vector<AccessUnit> video(pair.video.begin(), pair.video.begin() + 60);
    for (int mode : {0, 1, 2}) {
        SCOPED_TRACE(mode);
        TsMakerConfig cfg = DefaultConfig();
        cfg.maxBFrames = 2;
        void* maker = nullptr;
        void* list = nullptr;
        std::vector<void*> es;
        ASSERT_NO_FATAL_FAILURE(StartMaker(mode, cfg, {1}, &maker, &list, &es));
        MuxResult out;
        for (const AccessUnit& au : video) {
            std::vector<uint8_t> bytes = au.bytes;
            const int64_t t = au.dts >= 0 ? au.dts : au.pts;
            ASSERT_EQ(0, PushEsData(es[0], t, au.pts, au.pts, bytes.data(), static_cast<int>(bytes.size())));
            ASSERT_GE(GenerateTsData(maker, t * 100 / 9, list), 0);
            DrainList(list, out);
        }
        EXPECT_EQ(0, StopTsMaker(maker));
        std::vector<uint8_t> late = video.back().bytes;
        EXPECT_EQ(-3, PushEsData(es[0], 0, 999999, 999999, late.data(), static_cast<int>(late.size())));
        EXPECT_EQ(0, GenerateTsData(maker, 0, list));
        DrainList(list, out);
        // Stopping again, and asking again, add nothing.
        const size_t size = out.ts.size();
        EXPECT_EQ(0, StopTsMaker(maker));
        EXPECT_EQ(0, GenerateTsData(maker, 0, list));
        EXPECT_EQ(0, FlushTsMaker(maker, list));
        DrainList(list, out);
        EXPECT_EQ(size, out.ts.size());

        // Every unit, the last ones included, is in the stream in order, and nothing after.
        ASSERT_EQ(0u, out.ts.size() % 188);
        const tscheck::Report r = tscheck::Analyze(out.ts);
        EXPECT_EQ(0, r.continuityErrors);
        ASSERT_EQ(1u, r.pes.count(200));
        const auto& pes = r.pes.at(200);
        ASSERT_EQ(video.size(), pes.size());
        for (size_t i = 0; i < pes.size(); ++i) {
            ASSERT_EQ(video[i].bytes, pes[i].payload) << i;
            ASSERT_EQ(video[i].pts, pes[i].pts) << i;
        }
        FreeTsBuffer(list);
        FreeTsMaker(maker);
    }
}

// The parsers hand finished units to the maker under a guard, and the maker gives the storage
// of units it has written back to the parser for the next ones: pushes on one thread while
// another multiplexes, each caller buffer overwritten as soon as its push returns, must still
// give every video unit whole and in order, and keep the continuity counters.
TEST(Interface, PushesOnOneThreadWhileAnotherMultiplexesKeepEveryUnit)
{
    const Pair& pair = TenSecondPair();
    ASSERT_FALSE(pair.path.empty()) << "GStreamer could not make the test streams";
    const std::vector<Push> pushes = WholePushes({{1, pair.video}, {2, pair.audio}});
    for (int mode : {0, 1, 2}) {
        SCOPED_TRACE(mode);
        TsMakerConfig cfg = DefaultConfig();
        cfg.maxBFrames = 2;
        void* maker = nullptr;
        void* list = nullptr;
        std::vector<void*> es;
        ASSERT_NO_FATAL_FAILURE(StartMaker(mode, cfg, {1, 2}, &maker, &list, &es));
        std::atomic<size_t> pushed{0};
        std::thread pusher([&] {
            std::vector<uint8_t> bytes;
            for (const Push& p : pushes) {
                bytes = p.bytes;
                PushEsData(es[p.stream], p.time, p.pts, p.pts, bytes.data(), static_cast<int>(bytes.size()));
                std::fill(bytes.begin(), bytes.end(), uint8_t(0xA5)); // the caller reuses its buffer
                pushed.store(pushed.load() + 1);
                if (pushed.load() % 8 == 0)
                    std::this_thread::yield();
            }
        });
        MuxResult out;
        size_t seen = 0;
        while (seen < pushes.size()) {
            const size_t now = pushed.load();
            if (now == seen) {
                std::this_thread::yield();
                continue;
            }
            seen = now;
            // The caller's clock: the time of the last unit pushed.
            EXPECT_GE(GenerateTsData(maker, pushes[seen - 1].time * 100 / 9, list), -1);
            DrainList(list, out);
        }
        pusher.join();
        EXPECT_EQ(0, FlushTsMaker(maker, list));
        DrainList(list, out);
        FreeTsBuffer(list);
        FreeTsMaker(maker);

        ASSERT_EQ(0u, out.ts.size() % 188);
        const tscheck::Report r = tscheck::Analyze(out.ts);
        EXPECT_EQ(0, r.syncErrors);
        EXPECT_EQ(0, r.continuityErrors);
        ASSERT_EQ(1u, r.pes.count(200));
        const auto& pes = r.pes.at(200);
        ASSERT_EQ(pair.video.size(), pes.size());
        for (size_t i = 0; i < pes.size(); ++i) {
            ASSERT_EQ(pair.video[i].bytes, pes[i].payload) << i;
            ASSERT_EQ(pair.video[i].pts, pes[i].pts) << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    AllModes, Makers,
    ::testing::Values(MakerCase{"default_file_vbr", 0, 1, 0}, MakerCase{"default_stream_cbr", 0, 0, 4000000},
                      MakerCase{"low_latency_file_vbr", 1, 1, 0},
                      MakerCase{"low_latency_stream_cbr", 1, 0, 4000000},
                      MakerCase{"smooth_stream_cbr", 2, 0, 4000000},
                      MakerCase{"smooth_without_rate", 2, 1, 0}),
    [](const ::testing::TestParamInfo<MakerCase>& info) { return std::string(info.param.name); });
