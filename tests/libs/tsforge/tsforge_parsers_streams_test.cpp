// Every parser on real encoder output: streams made with gst-launch-1.0 (x264enc with and
// without delimiters, x265enc with four slices per picture, mpeg2enc, lamemp3enc, avenc_mp2,
// avenc_ac3, voaacenc), split into access units by our TS checker, frame types from ffprobe.
//
// avenc_mpeg2video of Debian's gst-libav 1.22 refuses every frame rate ("MPEG-1/2 does not
// support 1000000000/1 fps"), so MPEG-2 video comes from mpeg2enc.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>

#include "es_streams.h"
#include "parser_rig.h"

using namespace tstest;

namespace {

struct VideoCase {
    const char* name;
    std::string pipeline;
    int streamType;
    int kind;
    bool stripDelimiters;
};

std::string Mux(const std::string& chain)
{
    return chain + " ! mpegtsmux ! filesink location={out}";
}

std::string H264Pipeline()
{
    return Mux(VideoSource(120) + " ! x264enc aud=true bframes=2 key-int-max=30 bitrate=800 "
                                  "speed-preset=veryfast ! h264parse");
}

int TypeOf(char pictType)
{
    return pictType == 'I' ? 1 : pictType == 'P' ? 2 : pictType == 'B' ? 3 : 0;
}

class VideoStreams : public ::testing::TestWithParam<VideoCase> {};

} // namespace

TEST_P(VideoStreams, EveryAccessUnitWithItsTypeAndTime)
{
    const VideoCase& c = GetParam();
    const std::string path = MakeStream(std::string(c.name) + ".ts", c.pipeline);
    ASSERT_FALSE(path.empty()) << "pipeline failed: " << c.pipeline;
    std::vector<AccessUnit> units = Demux(path, c.streamType);
    ASSERT_GT(units.size(), 30u);
    if (c.stripDelimiters)
        for (auto& u : units)
            u.bytes = StripH264Delimiters(u.bytes);
    if (c.kind == 6) {
        // x265 writes no delimiter in front of its first unit (aud=1) or none at all.
        const std::vector<uint8_t> aud = {0, 0, 0, 1, 0x46, 0x01};
        EXPECT_FALSE(std::equal(aud.begin(), aud.end(), units[0].bytes.begin()));
    }
    // mpeg2enc ends its stream with a sequence end code; it stays with the last picture.
    const std::vector<uint8_t>& last = units.back().bytes;
    if (c.kind == 3) {
        ASSERT_GT(last.size(), 4u);
        EXPECT_EQ(0xB7, last.back());
    }
    const std::vector<Frame> frames = ProbeFrames(path);
    ASSERT_EQ(units.size(), frames.size());
    std::map<int64_t, size_t> displayIndex;
    for (size_t i = 0; i < frames.size(); ++i)
        displayIndex[frames[i].pts] = i;
    int bFrames = 0;
    for (const Frame& f : frames)
        bFrames += f.type == 'B';
    EXPECT_GT(bFrames, 10) << "the encoder made no B frames";

    for (unsigned seed = 0; seed < 3u; ++seed) {
        ParserRig rig(c.kind);
        std::mt19937 rng(seed);
        for (size_t i = 0; i < units.size(); ++i) {
            if (seed == 0)
                rig.Push(units[i].pts, units[i].bytes);
            else
                rig.PushSplit(units[i].pts, units[i].bytes, rng, seed == 1 ? 5 : 3000);
        }
        // The newest unit is held back (MPEG video: the last anchor picture and the B
        // pictures after it, until the next anchor).
        if (c.kind == 3) {
            EXPECT_GE(rig.out.size() + 3, units.size());
        } else {
            EXPECT_EQ(units.size() - 1, rig.out.size());
        }
        rig.Finish();
        ASSERT_EQ(units.size(), rig.out.size()) << "seed " << seed;
        const int64_t firstPts = units[0].pts;
        for (size_t i = 0; i < units.size(); ++i) {
            const auto& r = *rig.out[i];
            const size_t d = displayIndex.at(units[i].pts);
            ASSERT_EQ(units[i].bytes, r.data) << "unit " << i;
            EXPECT_EQ(TypeOf(frames[d].type), r.frameType) << "unit " << i;
            EXPECT_EQ(frames[d].type == 'I', r.keyFrame) << "unit " << i;
            // MPEG video: display-order times from the frame rate (30 per second).
            const int64_t pts = c.kind == 3 ? firstPts + 3000 * static_cast<int64_t>(d) : units[i].pts;
            EXPECT_EQ(pts, r.pts) << "unit " << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Encoders, VideoStreams,
    ::testing::Values(
        VideoCase{"h264_aud", H264Pipeline(), 0x1B, 1, false},
        VideoCase{"h264_no_aud", H264Pipeline(), 0x1B, 1, true},
        VideoCase{"h265_slices",
                  Mux(VideoSource(120) + " ! x265enc speed-preset=ultrafast key-int-max=30 "
                                         "option-string=\"slices=4:bframes=2\" ! h265parse"),
                  0x24, 6, false},
        VideoCase{"h265_aud_slices",
                  Mux(VideoSource(120) + " ! x265enc speed-preset=ultrafast key-int-max=30 "
                                         "option-string=\"slices=4:bframes=2:aud=1\" ! h265parse"),
                  0x24, 6, false},
        VideoCase{"mpeg2",
                  Mux(VideoSource(120) + " ! mpeg2enc format=3 b-per-refframe=2 max-gop-size=15 "
                                         "min-gop-size=15 ! mpegvideoparse"),
                  0x02, 3, false}),
    [](const ::testing::TestParamInfo<VideoCase>& info) { return std::string(info.param.name); });

namespace {

struct AudioCase {
    const char* name;
    std::string pipeline;
    int streamType;
    int kind;
    int frameDuration; // MPEG audio: 90 kHz ticks per frame
    int version;       // MPEG audio: 0 MPEG-1, 1 MPEG-2
};

class AudioStreams : public ::testing::TestWithParam<AudioCase> {};

struct Group {
    size_t first, count;
};

} // namespace

TEST_P(AudioStreams, EveryFrameGroupedWithItsTime)
{
    const AudioCase& c = GetParam();
    const std::string path = MakeStream(std::string(c.name) + ".ts", c.pipeline);
    ASSERT_FALSE(path.empty()) << "pipeline failed: " << c.pipeline;
    const std::vector<AccessUnit> units = Demux(path, c.streamType);
    ASSERT_GT(units.size(), 50u);

    // Expected records: MPEG audio groups frames at most 4500 ticks after the group's first;
    // the plain and AC-3 buffers group pushes less than 4501 ticks after it.
    std::vector<Group> groups;
    for (size_t i = 0; i < units.size();) {
        size_t j = i + 1;
        while (j < units.size() && units[j].pts - units[i].pts <= 4500)
            ++j;
        groups.push_back({i, j - i});
        i = j;
    }

    ParserRig rig(c.kind);
    std::mt19937 rng(7);
    for (size_t i = 0; i < units.size(); ++i) {
        if (c.kind == 4 && i % 2)
            rig.PushSplit(units[i].pts, units[i].bytes, rng, 3); // headers cut between pushes
        else
            rig.Push(units[i].pts, units[i].bytes);
    }
    EXPECT_EQ(groups.size() - 1, rig.out.size()) << "the newest group is held back";
    rig.Finish();
    ASSERT_EQ(groups.size(), rig.out.size());
    for (size_t g = 0; g < groups.size(); ++g) {
        const auto& r = *rig.out[g];
        std::vector<uint8_t> bytes;
        for (size_t k = 0; k < groups[g].count; ++k)
            bytes.insert(bytes.end(), units[groups[g].first + k].bytes.begin(),
                         units[groups[g].first + k].bytes.end());
        ASSERT_EQ(bytes, r.data) << "group " << g;
        EXPECT_EQ(units[groups[g].first].pts, r.pts) << "group " << g;
        EXPECT_EQ(0, r.frameType);
        if (c.kind == 4) {
            EXPECT_FALSE(r.keyFrame);
            EXPECT_EQ(static_cast<int64_t>(c.frameDuration) * static_cast<int64_t>(groups[g].count),
                      r.duration) << "group " << g;
        } else {
            EXPECT_TRUE(r.keyFrame);
            if (g + 1 < groups.size()) {
                EXPECT_EQ(units[groups[g + 1].first].pts - r.pts, r.duration) << "group " << g;
            }
        }
    }
    if (c.kind == 4) {
        EXPECT_EQ(c.version, rig.version);
    }
    if (c.kind == 7) {
        EXPECT_EQ(0, rig.ac3Mode);
        EXPECT_EQ(8, rig.bsid);
        EXPECT_EQ(2, rig.acmod); // stereo
    }
}

INSTANTIATE_TEST_SUITE_P(
    Encoders, AudioStreams,
    ::testing::Values(
        AudioCase{"mp3_44k", Mux(AudioSource(44100, 4) + " ! lamemp3enc ! mpegaudioparse"), 0x03, 4, 2351, 0},
        AudioCase{"mp3_24k", Mux(AudioSource(24000, 4) + " ! lamemp3enc ! mpegaudioparse"), 0x04, 4, 2160, 1},
        AudioCase{"mp2_24k", Mux(AudioSource(24000, 4) + " ! avenc_mp2 ! mpegaudioparse"), 0x04, 4, 4320, 1},
        AudioCase{"mp2_48k", Mux(AudioSource(48000, 4) + " ! avenc_mp2 ! mpegaudioparse"), 0x03, 4, 2160, 0},
        AudioCase{"ac3", Mux(AudioSource(48000, 4) + " ! avenc_ac3 ! ac3parse"), 0x81, 7, 0, 0},
        AudioCase{"aac", Mux(AudioSource(48000, 4) + " ! voaacenc ! aacparse"), 0x0F, 2, 0, 0}),
    [](const ::testing::TestParamInfo<AudioCase>& info) { return std::string(info.param.name); });
