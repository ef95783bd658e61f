// libtsforge on real encoder output through its exported interface, as a client would use
// it: streams made with gst-launch-1.0, pushed as whole access units or in pieces, every
// output checked with our TS checker, ffprobe and an ffmpeg decode.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <random>
#include <set>
#include <sstream>

#include "es_streams.h"
#include "mux_session.h"
#include "ts_checker.h"
#include "ts_expect.h"
#include "tsforge.h"

using namespace tstest;

namespace {

std::string Mpegts(const std::string& chain)
{
    return chain + " ! mpegtsmux ! filesink location={out}";
}

// What ffprobe and an ffmpeg decode say about a muxed output.
struct Probe {
    std::string codecs;   // "codec_name" per stream, one a line
    int decodeErrors = 0; // lines ffmpeg writes at level "error" while decoding everything
    std::string firstError;
};

Probe ProbeOutput(const std::string& name, const std::vector<uint8_t>& ts)
{
    Probe p;
    const std::string path = WorkDir() + "/" + name + ".ts";
    if (!WriteFile(path, ts))
        return p;
    Run("ffprobe -v error -show_entries stream=codec_name -of csv=p=0 '" + path + "'", &p.codecs);
    std::string errors;
    Run("ffmpeg -nostdin -v error -i '" + path + "' -f null - 2>&1", &errors);
    std::istringstream lines(errors);
    std::string line;
    while (std::getline(lines, line))
        if (!line.empty()) {
            if (p.decodeErrors++ == 0)
                p.firstError = line;
        }
    return p;
}

// Cuts each unit into pieces of 1 to maxPiece bytes, all with the unit's time stamps.
std::vector<Push> InPieces(const std::vector<Push>& whole, size_t stream, int maxPiece, unsigned seed)
{
    std::mt19937 rng(seed);
    std::vector<Push> out;
    for (const Push& p : whole) {
        if (p.stream != stream) {
            out.push_back(p);
            continue;
        }
        for (size_t at = 0; at < p.bytes.size();) {
            const size_t n = std::min<size_t>(p.bytes.size() - at,
                                              std::uniform_int_distribution<int>(1, maxPiece)(rng));
            out.push_back({p.stream, p.time, p.pts,
                           std::vector<uint8_t>(p.bytes.begin() + static_cast<std::ptrdiff_t>(at),
                                                p.bytes.begin() + static_cast<std::ptrdiff_t>(at + n))});
            at += n;
        }
    }
    return out;
}

std::vector<uint8_t> Joined(const std::vector<AccessUnit>& units)
{
    std::vector<uint8_t> all;
    for (const AccessUnit& u : units)
        all.insert(all.end(), u.bytes.begin(), u.bytes.end());
    return all;
}

std::vector<uint8_t> PesBytes(const tscheck::Report& r, int pid)
{
    std::vector<uint8_t> all;
    auto it = r.pes.find(pid);
    if (it != r.pes.end())
        for (const tscheck::Pes& p : it->second)
            all.insert(all.end(), p.payload.begin(), p.payload.end());
    return all;
}

// A transport stream of AAC alone: a tone of that many seconds.
std::string AacStream(int seconds)
{
    return MakeStream("aac_" + std::to_string(seconds) + "s.ts",
                      Mpegts(AudioSource(48000, seconds) + " ! voaacenc bitrate=128000 ! aacparse"));
}

// `count` units of random bytes (4000 each) from `start` on, 30 a second: video that never
// yields a key frame.
std::vector<AccessUnit> Garbage(size_t count, int64_t start, unsigned seed)
{
    std::mt19937 rng(seed);
    std::vector<AccessUnit> garbage(count);
    for (size_t i = 0; i < garbage.size(); ++i) {
        garbage[i].pts = start + static_cast<int64_t>(i) * 3000;
        garbage[i].bytes.resize(4000);
        for (uint8_t& b : garbage[i].bytes)
            b = static_cast<uint8_t>(rng());
    }
    return garbage;
}

// 10 s of H.264 with B-frames (a key frame every 60) and AAC in one transport stream.
std::string PairWithBFrames()
{
    return MakeStream("pair_jump.ts", VideoSource(300) +
                                          " ! x264enc aud=true bframes=2 b-adapt=false key-int-max=60 "
                                          "bitrate=1500 speed-preset=veryfast ! h264parse ! mpegtsmux name=mux ! "
                                          "filesink location={out} " +
                                          AudioSource(48000, 10) + " ! voaacenc bitrate=128000 ! aacparse ! mux.");
}

const std::vector<AccessUnit>& Ac3Units()
{
    static const std::vector<AccessUnit> units = [] {
        const std::string path =
            MakeStream("ac3.ts", Mpegts(AudioSource(48000, 4) + " ! avenc_ac3 ! ac3parse"));
        return path.empty() ? std::vector<AccessUnit>{} : Demux(path, 0x81);
    }();
    return units;
}

} // namespace

// ---------------------------------------------------------------------------------------
// AC-3 starts whatever the push sizes, also when the caller joins the stream mid-frame.

TEST(Streams, Ac3InPiecesAndJoinedMidFrame)
{
    const std::vector<AccessUnit>& units = Ac3Units();
    ASSERT_GT(units.size(), 100u) << "GStreamer could not make the AC-3 stream";
    const std::vector<uint8_t> all = Joined(units);
    const size_t frameSize = units[0].bytes.size();

    struct Case {
        const char* name;
        int maxPiece;     // random pieces of 1..maxPiece bytes per frame; 0: blocks
        size_t skip;      // bytes of the stream not pushed (joining mid-frame)
    };
    for (const Case& c : {Case{"pieces", 6, 0}, Case{"blocks", 0, frameSize / 3}}) {
        SCOPED_TRACE(c.name);
        std::vector<Push> pushes;
        if (c.maxPiece > 0) {
            for (const AccessUnit& u : units)
                pushes.push_back({0, u.pts, u.pts, u.bytes});
            pushes = InPieces(pushes, 0, c.maxPiece, 5);
        } else {
            // 768-byte blocks of the joined stream, each with the time of the frame it
            // begins in.
            size_t frame = 0, frameStart = 0;
            for (size_t at = c.skip; at < all.size(); at += 768) {
                while (frameStart + units[frame].bytes.size() <= at)
                    frameStart += units[frame++].bytes.size();
                const size_t n = std::min<size_t>(768, all.size() - at);
                pushes.push_back({0, units[frame].pts, units[frame].pts,
                                  std::vector<uint8_t>(all.begin() + static_cast<std::ptrdiff_t>(at),
                                                       all.begin() + static_cast<std::ptrdiff_t>(at + n))});
            }
        }
        TsMakerConfig cfg = DefaultConfig();
        const MuxResult result = MuxPushes(0, cfg, {7}, pushes);
        ASSERT_EQ(0, result.flushResult);
        const tscheck::Report r = tscheck::Analyze(result.ts);
        ExpectSoundTransportStream(r, cfg.pcrInterval);
        // Everything from the first whole frame on arrives, byte for byte.
        const size_t firstFrame = c.skip == 0 ? 0 : frameSize * (c.skip / frameSize + 1);
        const std::vector<uint8_t> expected(all.begin() + static_cast<std::ptrdiff_t>(firstFrame), all.end());
        EXPECT_EQ(expected, PesBytes(r, 201));
        ASSERT_FALSE(r.streams.empty());
        EXPECT_EQ(6, r.streams.back().type);
        ASSERT_GE(r.streams.back().descriptors.size(), 2u);
        EXPECT_EQ(0x6A, r.streams.back().descriptors[0]); // AC-3 descriptor
        const Probe probe = ProbeOutput(std::string("ac3_") + c.name, result.ts);
        EXPECT_NE(std::string::npos, probe.codecs.find("ac3")) << probe.codecs;
        EXPECT_EQ(0, probe.decodeErrors) << probe.firstError;
    }
}

// ---------------------------------------------------------------------------------------
// H.265 as x265 writes it with delimiters (none in front of the first unit), in pieces.

TEST(Streams, H265WithLateDelimitersInPieces)
{
    const std::string path = MakeStream(
        "h265_aud.ts", Mpegts(VideoSource(120) + " ! x265enc speed-preset=ultrafast key-int-max=30 "
                                                 "option-string=\"aud=1:bframes=2\" ! h265parse"));
    ASSERT_FALSE(path.empty()) << "GStreamer could not make the H.265 stream";
    const std::vector<AccessUnit> units = Demux(path, 0x24);
    ASSERT_EQ(120u, units.size());

    for (int maxPiece : {0, 7, 3000}) {
        SCOPED_TRACE(maxPiece);
        std::vector<Push> pushes = WholePushes({{6, units}});
        if (maxPiece > 0)
            pushes = InPieces(pushes, 0, maxPiece, static_cast<unsigned>(maxPiece));
        TsMakerConfig cfg = DefaultConfig();
        cfg.maxBFrames = 2;
        const MuxResult result = MuxPushes(0, cfg, {6}, pushes);
        ASSERT_EQ(0, result.flushResult);
        const tscheck::Report r = tscheck::Analyze(result.ts);
        ExpectSoundTransportStream(r, cfg.pcrInterval);
        const auto& pes = r.pes.at(200);
        ASSERT_EQ(units.size(), pes.size());
        for (size_t i = 0; i < units.size(); ++i) {
            ASSERT_EQ(units[i].bytes, pes[i].payload) << i;
            ASSERT_EQ(units[i].pts, pes[i].pts) << i;
        }
        const Probe probe = ProbeOutput("h265_pieces_" + std::to_string(maxPiece), result.ts);
        EXPECT_NE(std::string::npos, probe.codecs.find("hevc")) << probe.codecs;
        EXPECT_EQ(0, probe.decodeErrors) << probe.firstError;
    }
}

// ---------------------------------------------------------------------------------------
// A PMT whose content changes takes a new version: an AC-3 descriptor that appears when the
// audio starts after the video, an MPEG audio stream type learnt from its first frame (3 until then, 4 for MPEG-2).

TEST(Streams, PmtVersionFollowsItsContent)
{
    const std::string videoPath = MakeStream(
        "h264_4s.ts", Mpegts(VideoSource(120) + " ! x264enc aud=true bframes=2 key-int-max=30 "
                                                "bitrate=800 speed-preset=veryfast ! h264parse"));
    const std::string mp3Path =
        MakeStream("mp3_24k.ts", Mpegts(AudioSource(24000, 4) + " ! lamemp3enc ! mpegaudioparse"));
    ASSERT_FALSE(videoPath.empty());
    ASSERT_FALSE(mp3Path.empty());
    const std::vector<AccessUnit> video = Demux(videoPath, 0x1B);
    ASSERT_EQ(120u, video.size());
    const int64_t start = video[0].dts >= 0 ? video[0].dts : video[0].pts;

    struct Case {
        const char* name;
        int kind;
        std::vector<AccessUnit> audio;
        int finalType;
        int64_t delay; // audio starts this long after the video (90 kHz)
    };
    std::vector<AccessUnit> mp3 = Demux(mp3Path, 0x04);
    std::vector<AccessUnit> ac3 = Ac3Units();
    ASSERT_GT(mp3.size(), 50u);
    ASSERT_GT(ac3.size(), 50u);
    for (Case c : {Case{"ac3_after_1s", 7, ac3, 6, 90000}, Case{"mpeg2_audio_after_1s", 4, mp3, 4, 90000}}) {
        SCOPED_TRACE(c.name);
        // The audio on the video's time line, from `delay` on.
        const int64_t shift = start + c.delay - c.audio[0].pts;
        for (AccessUnit& u : c.audio)
            u.pts += shift;
        TsMakerConfig cfg = DefaultConfig();
        cfg.maxBFrames = 2;
        const MuxResult result = Mux(0, cfg, {{1, video}, {c.kind, c.audio}});
        ASSERT_EQ(0, result.flushResult);
        const tscheck::Report r = tscheck::Analyze(result.ts);
        ExpectSoundTransportStream(r, cfg.pcrInterval);
        ASSERT_GE(r.pmts.size(), 3u);
        // The content changed once, and the PMT with it.
        EXPECT_NE(r.pmts.front().body, r.pmts.back().body);
        EXPECT_NE(r.pmts.front().version, r.pmts.back().version);
        ASSERT_EQ(2u, r.streams.size());
        EXPECT_EQ(c.finalType, r.streams[1].type);
        const Probe probe = ProbeOutput(std::string("pmt_") + c.name, result.ts);
        EXPECT_EQ(0, probe.decodeErrors) << probe.firstError;
    }
}

// ---------------------------------------------------------------------------------------
// Decode times with an unknown B-frame count (maxBFrames -1): DTS one or two frames before
// the PTS as the stream's reordering needs, increasing, and every frame in before its DTS.

namespace {

struct VideoClip {
    int kind;
    int streamType;
    std::string pipeline;
};

std::vector<AccessUnit> ClipUnits(const std::string& name, const VideoClip& clip)
{
    const std::string path = MakeStream(name + ".ts", Mpegts(clip.pipeline));
    return path.empty() ? std::vector<AccessUnit>{} : Demux(path, clip.streamType);
}

const VideoClip kH264Clip{1, 0x1B, VideoSource(300) + " ! x264enc aud=true bframes=2 key-int-max=60 "
                                                      "bitrate=1500 speed-preset=veryfast ! h264parse"};
// Plain I P B B P without pyramid: the B frames come before the next reference's PTS.
const VideoClip kH264PlainBClip{1, 0x1B, VideoSource(300) + " ! x264enc aud=true bframes=2 b-adapt=false "
                                                           "b-pyramid=false key-int-max=60 bitrate=1500 "
                                                           "speed-preset=veryfast ! h264parse"};
const VideoClip kMpeg2Clip{3, 0x02, VideoSource(300) + " ! mpeg2enc format=3 b-per-refframe=2 "
                                                       "max-gop-size=15 min-gop-size=15 ! mpegvideoparse"};

} // namespace

TEST(Streams, DecodeTimesWithUnknownBFrameCount)
{
    struct Case {
        const char* name;
        const VideoClip* clip;
        int mode;
        int transportRate;
    };
    const Case cases[] = {
        {"h264_default", &kH264Clip, 0, 0},      {"h264_smooth", &kH264Clip, 2, 4000000},
        {"h264_low_latency", &kH264Clip, 1, 0},  {"h264_plain_b_default", &kH264PlainBClip, 0, 0},
        {"h264_plain_b_smooth", &kH264PlainBClip, 2, 4000000}, {"mpeg2_default", &kMpeg2Clip, 0, 0},
        {"mpeg2_smooth", &kMpeg2Clip, 2, 8000000}, {"mpeg2_cbr", &kMpeg2Clip, 0, 8000000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<AccessUnit> units = ClipUnits(
            c.clip == &kH264Clip ? "h264_10s" : c.clip == &kMpeg2Clip ? "mpeg2_10s" : "h264_plain_b_10s", *c.clip);
        ASSERT_EQ(300u, units.size());
        TsMakerConfig cfg = DefaultConfig();
        cfg.maxBFrames = -1;
        cfg.transportRate = c.transportRate;
        const MuxResult result = Mux(c.mode, cfg, {{c.clip->kind, units}});
        ASSERT_EQ(0, result.flushResult);
        const tscheck::Report r = tscheck::Analyze(result.ts);
        ExpectSoundTransportStream(r, cfg.pcrInterval);
        const auto& pes = r.pes.at(200);
        ASSERT_EQ(units.size(), pes.size());
        int64_t previous = INT64_MIN, reorder = 0;
        for (size_t i = 0; i < pes.size(); ++i) {
            const int64_t dts = pes[i].dts >= 0 ? pes[i].dts : pes[i].pts;
            EXPECT_GT(dts, previous) << "decode times must increase, frame " << i;
            previous = dts;
            reorder = std::max(reorder, pes[i].pts - dts);
        }
        // Two B frames in a row: the reference before them decodes three frames early.
        EXPECT_LE(reorder, 3 * 3000 + 1) << "largest PTS - DTS";
        if (c.transportRate > 0) {
            EXPECT_LE(r.MaxWindowRate(27000000), c.transportRate * 1.01) << "highest rate over 1 s";
        }
        int64_t worst = 0;
        EXPECT_EQ(0, r.LatePes(200, 0, &worst)) << "worst lateness " << worst / 27 << " us";
        const Probe probe = ProbeOutput(std::string("dts_") + c.name, result.ts);
        EXPECT_EQ(0, probe.decodeErrors) << probe.firstError;
    }
}

// ---------------------------------------------------------------------------------------
// The PCR interval holds for audio-only programs whose frames are far apart.

TEST(Streams, PcrIntervalWithSparseAudio)
{
    const std::string path = AacStream(10);
    ASSERT_FALSE(path.empty());
    const std::vector<AccessUnit> aac = Demux(path, 0x0F);
    ASSERT_GT(aac.size(), 400u);
    for (int every : {10, 20}) {
        for (int rate : {0, 1000000}) {
            SCOPED_TRACE(std::to_string(every) + " " + std::to_string(rate));
            std::vector<AccessUnit> sparse;
            for (size_t i = 0; i < aac.size(); i += static_cast<size_t>(every))
                sparse.push_back(aac[i]);
            TsMakerConfig cfg = DefaultConfig();
            cfg.transportRate = rate;
            const MuxResult result = Mux(0, cfg, {{2, sparse}});
            ASSERT_EQ(0, result.flushResult);
            const tscheck::Report r = tscheck::Analyze(result.ts);
            ExpectSoundTransportStream(r, cfg.pcrInterval);
            EXPECT_EQ(Joined(sparse), PesBytes(r, 201));
            const Probe probe =
                ProbeOutput("sparse_aac_" + std::to_string(every) + "_" + std::to_string(rate), result.ts);
            EXPECT_NE(std::string::npos, probe.codecs.find("aac")) << probe.codecs;
        }
    }
}

// ---------------------------------------------------------------------------------------
// Video that never yields a key frame does not hold the audio back for ever: after a bound
// the program goes on without it, and the caller hears of it (-4 once).

TEST(Streams, AudioGoesOnWhenTheVideoNeverStarts)
{
    const std::string path = AacStream(30);
    ASSERT_FALSE(path.empty());
    const std::vector<AccessUnit> aac = Demux(path, 0x0F);
    ASSERT_GT(aac.size(), 1300u);
    const int64_t start = aac.front().pts;
    for (int kind : {1, 6, 3}) {
        for (int mode : {0, 2}) {
            SCOPED_TRACE(std::to_string(kind) + " mode " + std::to_string(mode));
            // 30 s of garbage "video".
            const std::vector<AccessUnit> garbage = Garbage(900, start, static_cast<unsigned>(kind));
            TsMakerConfig cfg = DefaultConfig();
            cfg.transportRate = mode == 2 ? 2000000 : 0;
            const MuxResult result = Mux(mode, cfg, {{kind, garbage}, {2, aac}});
            ASSERT_EQ(0, result.flushResult);
            EXPECT_EQ(1, std::count(result.generateResults.begin(), result.generateResults.end(), -4));
            const tscheck::Report r = tscheck::Analyze(result.ts);
            ExpectSoundTransportStream(r, cfg.pcrInterval);
            EXPECT_EQ(Joined(aac), PesBytes(r, 201)) << "all of the audio";
            EXPECT_EQ(0u, r.pes.count(200)) << "no video";
            const Probe probe = ProbeOutput("no_key_frame", result.ts);
            EXPECT_NE(std::string::npos, probe.codecs.find("aac")) << probe.codecs;
            EXPECT_EQ(0, probe.decodeErrors) << probe.firstError;
        }
    }
}

// Input that ends before the bound: the program goes on without its video at the end, and
// every audio byte pushed is in the stream, whole: the decoder gets every frame (1024 samples
// each) and reports nothing.
TEST(Streams, AudioIsWholeWhenTheInputEndsBeforeTheVideoStarts)
{
    const std::string path = AacStream(4);
    ASSERT_FALSE(path.empty());
    const std::vector<AccessUnit> aac = Demux(path, 0x0F);
    ASSERT_GT(aac.size(), 180u);
    const int64_t start = aac.front().pts;
    for (int mode : {0, 1, 2}) {
        SCOPED_TRACE("mode " + std::to_string(mode));
        // 4 s of garbage "H.264".
        const std::vector<AccessUnit> garbage = Garbage(120, start, static_cast<unsigned>(mode + 7));
        TsMakerConfig cfg = DefaultConfig();
        cfg.transportRate = mode == 2 ? 2000000 : 0;
        const MuxResult result = Mux(mode, cfg, {{1, garbage}, {2, aac}});
        // The flush is where the program goes on without its video: it says so, once.
        EXPECT_EQ(-4, result.flushResult);
        EXPECT_EQ(0, std::count(result.generateResults.begin(), result.generateResults.end(), -4));
        const tscheck::Report r = tscheck::Analyze(result.ts);
        ExpectSoundTransportStream(r, cfg.pcrInterval);
        EXPECT_EQ(Joined(aac), PesBytes(r, 201)) << "all of the audio";
        EXPECT_EQ(0u, r.pes.count(200)) << "no video";

        const std::string name = WorkDir() + "/no_video_at_end_" + std::to_string(mode);
        ASSERT_TRUE(WriteFile(name + ".ts", result.ts));
        std::string errors;
        tstest::Run("ffmpeg -nostdin -v error -y -i '" + name + ".ts' -map 0:a -f s16le -ac 1 '" + name + ".pcm' 2>&1",
            &errors);
        EXPECT_EQ("", errors);
        std::ifstream pcm(name + ".pcm", std::ios::binary | std::ios::ate);
        EXPECT_EQ(static_cast<std::streamoff>(aac.size() * 1024 * 2), static_cast<std::streamoff>(pcm.tellg()))
            << "samples decoded from " << aac.size() << " frames";
    }
}

// ---------------------------------------------------------------------------------------
// Constant rate around large key frames: 1 MB-class I frames every 2 s at a transport rate
// three times the content rate. Every 1 s window keeps the rate, every frame is in before
// its DTS, and the PCR stays continuous.

TEST(Streams, ConstantRateAroundLargeKeyFrames)
{
    const std::string stillPicture = "videotestsrc pattern=snow num-buffers=1 ! video/x-raw,format=I420,"
                                     "width=1280,height=720,framerate=30/1 ! imagefreeze num-buffers=300 ! "
                                     "x264enc pass=quant quantizer=20 key-int-max=60 speed-preset=ultrafast ";
    const std::string plainPath =
        MakeStream("big_key_frames.ts", Mpegts(stillPicture + "bframes=0 ! h264parse"));
    const std::string bPath = MakeStream(
        "big_key_frames_b.ts",
        stillPicture + "bframes=2 b-adapt=false ! h264parse ! mpegtsmux name=mux ! filesink location={out} " +
            AudioSource(48000, 10) + " ! voaacenc bitrate=128000 ! aacparse ! mux.");
    ASSERT_FALSE(plainPath.empty());
    ASSERT_FALSE(bPath.empty());
    struct Case {
        const char* name;
        const std::string* path;
        int mode, fileMode, maxB;
    };
    const Case cases[] = {
        {"default", &plainPath, 0, 0, 0},         {"low_latency", &plainPath, 1, 0, 0},
        {"smooth", &plainPath, 2, 0, 0},          {"default_b_audio", &bPath, 0, 0, 2},
        {"default_file_b_audio", &bPath, 0, 1, 2}, {"low_latency_b_audio", &bPath, 1, 0, 2},
        {"smooth_b_audio", &bPath, 2, 0, 2},
    };
    const int rate = 12000000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<AccessUnit> video = Demux(*c.path, 0x1B);
        const std::vector<AccessUnit> audio = Demux(*c.path, 0x0F);
        ASSERT_EQ(300u, video.size());
        size_t largest = 0;
        for (const AccessUnit& u : video)
            largest = std::max(largest, u.bytes.size());
        ASSERT_GT(largest, 700000u);
        TsMakerConfig cfg = DefaultConfig();
        cfg.maxBFrames = c.maxB;
        cfg.fileMode = c.fileMode;
        cfg.transportRate = rate;
        std::vector<MuxInput> inputs = {{1, video}};
        if (!audio.empty())
            inputs.push_back({2, audio});
        const MuxResult result = Mux(c.mode, cfg, inputs);
        ASSERT_EQ(0, result.flushResult);
        const tscheck::Report r = tscheck::Analyze(result.ts);
        // The low-latency maker's lead is shorter than the time the largest frame takes at
        // the rate: such a frame comes late, by no more than that time.
        const int64_t sendTime = static_cast<int64_t>(largest / 184 + 1) * 188 * 8 * 27000000 / rate;
        ExpectSoundTransportStream(r, cfg.pcrInterval, c.mode == 1 ? sendTime : 0);
        ASSERT_EQ(video.size(), r.pes.at(200).size());
        if (!c.fileMode) {
            EXPECT_LE(r.MaxWindowRate(27000000), rate * 1.01) << "highest rate over 1 s";
        }
        const Probe probe = ProbeOutput(std::string("big_key_frames_") + c.name, result.ts);
        EXPECT_EQ(0, probe.decodeErrors) << probe.firstError;
    }
}

// ---------------------------------------------------------------------------------------
// Time stamp jumps (a source restarted, a clock reset) at a key frame, forward and back: a
// new time base signalled by one PCR with the discontinuity flag, every frame on time, the
// decode delay unchanged, no audio record spanning the jump.

TEST(Streams, TimeStampJumpsStartANewTimeBase)
{
    const std::string path = PairWithBFrames();
    ASSERT_FALSE(path.empty());
    const std::vector<AccessUnit> video = Demux(path, 0x1B);
    const std::vector<AccessUnit> audio = Demux(path, 0x0F);
    ASSERT_EQ(300u, video.size());
    ASSERT_GT(audio.size(), 400u);
    // The key frame near 4 s in decode order.
    const std::vector<Frame> frames = ProbeFrames(path);
    int64_t keyPts = -1;
    for (const Frame& f : frames)
        if (f.type == 'I' && f.pts - video[0].pts >= 4 * 90000 && keyPts < 0)
            keyPts = f.pts;
    ASSERT_GT(keyPts, 0);
    size_t keyIndex = 0;
    while (video[keyIndex].pts != keyPts)
        ++keyIndex;
    size_t largestAudio = 0;
    for (const AccessUnit& u : audio)
        largestAudio = std::max(largestAudio, u.bytes.size());

    for (int64_t jump : {int64_t(5 * 90000), int64_t(-3 * 90000)}) {
        for (int mode : {0, 1, 2}) {
            SCOPED_TRACE(std::to_string(jump) + " mode " + std::to_string(mode));
            // The pushes as the caller makes them (decode order), the stamps from the key
            // frame on moved by the jump.
            std::vector<Push> pushes = WholePushes({{1, video}, {2, audio}});
            std::vector<AccessUnit> shiftedVideo = video;
            for (size_t i = keyIndex; i < shiftedVideo.size(); ++i)
                shiftedVideo[i].pts += jump;
            size_t v = 0;
            for (Push& p : pushes) {
                if (p.stream == 0) {
                    if (v++ >= keyIndex)
                        p.pts += jump;
                } else if (p.pts >= keyPts) {
                    p.pts += jump;
                }
            }
            TsMakerConfig cfg = DefaultConfig();
            cfg.maxBFrames = 2;
            cfg.transportRate = mode == 2 ? 4000000 : 0;
            const MuxResult result = MuxPushes(mode, cfg, {1, 2}, pushes);
            ASSERT_EQ(0, result.flushResult);
            const tscheck::Report r = tscheck::Analyze(result.ts);
            ExpectSoundTransportStream(r, cfg.pcrInterval, 0, 1);
            const auto& pes = r.pes.at(200);
            ASSERT_EQ(video.size(), pes.size());
            // The decode delay after the jump stays within what it was before it.
            int64_t before = 0;
            for (size_t i = 0; i < pes.size(); ++i) {
                ASSERT_EQ(shiftedVideo[i].pts, pes[i].pts) << i;
                const int64_t delay = pes[i].pts - (pes[i].dts >= 0 ? pes[i].dts : pes[i].pts);
                EXPECT_GE(delay, 0) << "PTS - DTS of frame " << i;
                if (i < keyIndex)
                    before = std::max(before, delay);
                else
                    EXPECT_LE(delay, before) << "PTS - DTS of frame " << i;
            }
            // The audio: all of it, but for records of the old time base that the caller
            // pushed after the video had moved on (at most the last 100 ms before the jump).
            size_t expected = 0, window = 0;
            for (const AccessUnit& u : audio) {
                expected += u.bytes.size();
                if (u.pts < keyPts && u.pts >= keyPts - 9000)
                    window += u.bytes.size();
            }
            const size_t sent = PesBytes(r, 201).size();
            EXPECT_LE(sent, expected);
            EXPECT_GE(sent + window, expected) << "audio lost beyond the jump's edge";
            for (const tscheck::Pes& p : r.pes.at(201))
                EXPECT_LE(p.payload.size(), 4 * largestAudio) << "audio PES at PTS " << p.pts;
            const Probe probe = ProbeOutput("jump_" + std::to_string(jump) + "_" + std::to_string(mode), result.ts);
            EXPECT_EQ(0, probe.decodeErrors) << probe.firstError;
        }
    }
}

// ---------------------------------------------------------------------------------------
// Time stamps that pass 2^33 (90 kHz): PCR, PTS and DTS wrap together and stay consistent.

TEST(Streams, TimeStampsAcrossThe33BitWrap)
{
    const std::string path = PairWithBFrames();
    ASSERT_FALSE(path.empty());
    std::vector<AccessUnit> video = Demux(path, 0x1B);
    std::vector<AccessUnit> audio = Demux(path, 0x0F);
    ASSERT_EQ(300u, video.size());
    // The caller's time stamps run on past 2^33: the wrap comes 4 s into the stream.
    const int64_t wrap = int64_t(1) << 33;
    const int64_t shift = wrap - 4 * 90000 - video[0].pts;
    for (auto* units : {&video, &audio})
        for (AccessUnit& u : *units) {
            u.pts += shift;
            if (u.dts >= 0)
                u.dts += shift;
        }
    for (int mode : {0, 1, 2}) {
        SCOPED_TRACE(mode);
        TsMakerConfig cfg = DefaultConfig();
        cfg.maxBFrames = -1;
        cfg.transportRate = mode == 2 ? 4000000 : 0;
        const MuxResult result = Mux(mode, cfg, {{1, video}, {2, audio}});
        ASSERT_EQ(0, result.flushResult);
        const tscheck::Report r = tscheck::Analyze(result.ts);
        ExpectSoundTransportStream(r, cfg.pcrInterval);
        ASSERT_GE(r.pcrs.size(), 2u);
        EXPECT_GT(r.pcrs.front().value, r.pcrs.back().value) << "the PCR wrapped";
        const auto& pes = r.pes.at(200);
        ASSERT_EQ(video.size(), pes.size());
        for (size_t i = 0; i < pes.size(); ++i)
            ASSERT_EQ(video[i].pts % wrap, pes[i].pts) << i;
        EXPECT_EQ(Joined(audio), PesBytes(r, 201));
        const Probe probe = ProbeOutput("wrap_" + std::to_string(mode), result.ts);
        EXPECT_EQ(0, probe.decodeErrors) << probe.firstError;
    }
}
