// Encoding profiles: defaults, the setters each encoder family refuses (logged, value kept),
// the MP3 bit rates, and the container's copies.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "EngineTestSupport.h"
#include "LogCapture.h"
#include "VexaGstEncodingProfile.h"

using namespace Medora::Encoder;

namespace {

// Checks the profile classes as plain values: set through their setters, read back through their
// getters, with no pipeline built. The first three tests work on single profiles, namely their
// starting values, refused calls and accepted calls. The last three put profiles into a
// VexaGstEncodingProfile, which makes its own entry for each one, and read them back through base
// pointers and dynamic_cast. The engine is started once for the suite, while the profiles are
// local to each test, so no test depends on another's values.
class EncodingProfileTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { lumi::test::ensureEngine(); }
};

// The refusal test below repeats several of these numbers as its "unchanged" values (27, 2000,
// 1280x720, 48000), so a changed default has to be changed in both places.
TEST_F(EncodingProfileTest, NewProfilesCarryTheDefaults)
{
    SoftwareH264EncodingProfile video;
    EXPECT_EQ(video.getEncoder(), VIDEO_ENCODER_SOFTWARE_H264);
    EXPECT_EQ(video.getBitrate(), 2000u);
    EXPECT_EQ(video.getResolution(), QSize(1280, 720));
    EXPECT_EQ(video.getFrameRate(), VexaGstFrameRate(60, 1));
    EXPECT_EQ(video.getKeyFrameInterval(), 2u);
    EXPECT_TRUE(video.getKeepAspectRatio());
    EXPECT_EQ(video.getProfile(), H264_PROFILE_BASELINE);
    EXPECT_EQ(video.getRateControl(), VIDEO_RATE_CONTROL_CBR);
    EXPECT_EQ(video.getQp(), 27u);
    EXPECT_FALSE(video.getHdr());
    AacEncodingProfile aac(AUDIO_ENCODER_SOFTWARE_AAC);
    EXPECT_EQ(aac.getBitrate(), 320000);
    EXPECT_EQ(aac.getSampleRate(), 48000);
    EXPECT_EQ(aac.getChannel(), 2);
    // Each leaf carries its own encoder value.
    const std::pair<std::unique_ptr<VideoEncodingProfile>, int> leaves[] = {
        {std::make_unique<PassThroughVideoEncodingProfile>(), 0}, {std::make_unique<VtencHardwareH264EncodingProfile>(), 2},
        {std::make_unique<VtencH265EncodingProfile>(), 3},        {std::make_unique<VaapiH264EncodingProfile>(), 4},
        {std::make_unique<VaapiH265EncodingProfile>(), 5},        {std::make_unique<OmxH264EncodingProfile>(), 6},
        {std::make_unique<OmxH265EncodingProfile>(), 7},          {std::make_unique<VtencSoftwareH264EncodingProfile>(), 8},
    };
    // The values are read through the base class pointer and compared as plain numbers, so
    // renumbering the encoder enumeration fails here even if every name still compiles.
    for (const auto& leaf : leaves) {
        EXPECT_EQ(leaf.first->getEncoder(), leaf.second);
    }
    EXPECT_EQ(Mp3EncodingProfile().getEncoder(), AUDIO_ENCODER_MP3);
    EXPECT_EQ(PassThroughAudioEncodingProfile().getEncoder(), AUDIO_ENCODER_PASSTHROUGH);
}

// One row per refusing setter: the call, the tag and text logged, and a check that the value
// stayed the default.
TEST_F(EncodingProfileTest, RefusedSettersLogAndKeepTheValue)
{
    // The call returns the setter's own result, and the second function reads the value back. Both
    // capture the profiles by reference, so the profiles are declared before the table and outlive
    // it.
    struct Row {
        const char* tag;
        const char* text;
        std::function<bool()> call;
        std::function<bool()> unchanged;
    };
    // Rows share these objects, so a change made by one row is still there in later ones. The HDR
    // row, for example, leaves this profile at High; no later row reads it.
    SoftwareH264EncodingProfile sw;
    VtencHardwareH264EncodingProfile vtHw;
    VtencSoftwareH264EncodingProfile vtSw;
    VaapiH264EncodingProfile vaapi;
    OmxH264EncodingProfile omx;
    VtencH265EncodingProfile vt265;
    OmxH265EncodingProfile omx265;
    PassThroughVideoEncodingProfile passVideo;
    PassThroughAudioEncodingProfile passAudio;
    Mp3EncodingProfile mp3;
    // The H.264 base class itself, without a leaf's overrides: its setQp accepts QP and checks the
    // range, where the software leaf refuses every QP the table tries. 52 is the first value above
    // the range.
    H264EncodingProfile root(VIDEO_ENCODER_VAAPI_H264);
    // Some rows pass the value the profile already has, such as QP 27 or bit rate 2000. These
    // setters refuse the call itself, not a particular value, and there the false result and the
    // logged text are what show the refusal.
    const Row rows[] = {
        {"H264EncodingProfile", "Valid range of QP is from 0 to 51. Input: 52", [&] { return root.setQp(52); },
         [&] { return root.getQp() == 27; }},
        {"SoftwareH264EncodingProfile", "Rate control is unsupported.",
         [&] { return sw.setRateControl(VIDEO_RATE_CONTROL_CQP); }, [&] { return sw.getRateControl() == 0; }},
        {"SoftwareH264EncodingProfile", "QP is unsupported.", [&] { return sw.setQp(20); }, [&] { return sw.getQp() == 27; }},
        {"SoftwareH264EncodingProfile", "Only High 10 profile can enable HDR.",
         [&] { sw.setProfile(H264_PROFILE_HIGH); return sw.setHdr(true); }, [&] { return !sw.getHdr(); }},
        {"VtencH264EncodingProfile", "Unsupported profile 3", [&] { return vtHw.setProfile(H264_PROFILE_HIGH_10); },
         [&] { return vtHw.getProfile() == 0; }},
        {"VtencH264EncodingProfile", "HDR is unsupported.", [&] { return vtSw.setHdr(false); }, [&] { return !vtSw.getHdr(); }},
        {"VtencH264EncodingProfile", "QP is unsupported.", [&] { return vtSw.setQp(27); }, [&] { return vtSw.getQp() == 27; }},
        {"VaapiH264EncodingProfile", "Unsupported profile 3", [&] { return vaapi.setProfile(H264_PROFILE_HIGH_10); },
         [&] { return vaapi.getProfile() == 0; }},
        {"VaapiH264EncodingProfile", "HDR is unsupported.", [&] { return vaapi.setHdr(true); }, [&] { return !vaapi.getHdr(); }},
        {"OmxH264EncodingProfile", "Rate control is unsupported.",
         [&] { return omx.setRateControl(VIDEO_RATE_CONTROL_CBR); }, [&] { return omx.getRateControl() == 0; }},
        {"VtencH265EncodingProfile", "QP is unsupported.", [&] { return vt265.setQp(10); }, [&] { return vt265.getQp() == 27; }},
        {"OmxH265EncodingProfile", "Profile is unsupported.", [&] { return omx265.setProfile(H265_PROFILE_MAIN); },
         [&] { return omx265.getProfile() == 0; }},
        {"PassThroughVideoEncodingProfile", "Bitrate is unsupported.", [&] { return passVideo.setBitrate(2000); },
         [&] { return passVideo.getBitrate() == 2000; }},
        {"PassThroughVideoEncodingProfile", "Resolution is unsupported.",
         [&] { return passVideo.setResolution(QSize(640, 480)); }, [&] { return passVideo.getResolution() == QSize(1280, 720); }},
        {"PassThroughVideoEncodingProfile", "Keeping aspect ratio is unsupported.",
         [&] { return passVideo.setKeepAspectRatio(false); }, [&] { return passVideo.getKeepAspectRatio(); }},
        {"PassThroughAudioEncodingProfile", "Sample rate is unsupported.", [&] { return passAudio.setSampleRate(44100); },
         [&] { return passAudio.getSampleRate() == 48000; }},
        {"Mp3EncodingProfile", "Unsupported bitrate 144000", [&] { return mp3.setBitrate(144000); },
         [&] { return mp3.getBitrate() == 320000; }},
    };
    for (const Row& row : rows) {
        // A new capture for each row, made before the call, so a message from an earlier row
        // cannot stand in for a missing one.
        lumi::test::LogCapture log;
        // The call has to come before the check of the value, which would otherwise only see the
        // state before the refusal.
        EXPECT_FALSE(row.call()) << row.text;
        EXPECT_TRUE(row.unchanged()) << row.text;
        EXPECT_TRUE(log.texts(QStringLiteral("ERROR"), QString::fromLatin1(row.tag)).contains(QString::fromLatin1(row.text)))
            << row.tag << ": " << row.text;
    }
}

TEST_F(EncodingProfileTest, AcceptedValuesAreStored)
{
    SoftwareH264EncodingProfile sw;
    // The profile must be set before HDR: with High instead of High 10, the same setHdr(true) is
    // refused in the test above.
    EXPECT_TRUE(sw.setProfile(H264_PROFILE_HIGH_10)); // the software encoder takes 10-bit
    EXPECT_TRUE(sw.setHdr(true));
    EXPECT_TRUE(sw.getHdr());
    EXPECT_TRUE(sw.setHdr(false));
    VaapiH265EncodingProfile vaapi265;
    // The 0 to 51 check of the H.264 base class does not apply to this H.265 profile. The value
    // must come back negative, so its QP has to stay signed all the way through.
    EXPECT_TRUE(vaapi265.setQp(-3));
    EXPECT_EQ(vaapi265.getQp(), -3);
    H264EncodingProfile root(VIDEO_ENCODER_VAAPI_H264);
    // The upper bound is inclusive: 51 is stored here, while 52 is refused above.
    EXPECT_TRUE(root.setQp(51));
    EXPECT_EQ(root.getQp(), 51u);
    // The 17 MP3 rates, and nothing between them.
    const int rates[] = {8000, 16000, 24000, 32000, 40000, 48000, 56000, 64000, 80000, 96000,
                         112000, 128000, 160000, 192000, 224000, 256000, 320000};
    Mp3EncodingProfile mp3;
    for (int rate : rates) {
        EXPECT_TRUE(mp3.setBitrate(rate)) << rate;
        EXPECT_EQ(mp3.getBitrate(), rate);
        // One above each rate is refused, for example 8001 right after 8000 was stored; for the
        // last rate, 320001 also tests the upper end.
        EXPECT_FALSE(mp3.setBitrate(rate + 1)) << rate;
    }
}

TEST_F(EncodingProfileTest, TheContainerHoldsDeepCopies)
{
    SoftwareH264EncodingProfile video;
    // None of the values set here is a default (4000 against 2000, High against Baseline, 128000
    // against 320000), so an entry rebuilt from defaults instead of copied would show.
    video.setBitrate(4000);
    video.setProfile(H264_PROFILE_HIGH);
    Mp3EncodingProfile audio;
    audio.setBitrate(128000);
    auto original = std::make_unique<VexaGstEncodingProfile>();
    ASSERT_TRUE(original->addVideoProfile(&video));
    ASSERT_TRUE(original->addAudioProfile(&audio));
    video.setBitrate(1); // the container's entry is its own copy
    EXPECT_EQ(original->getVideoProfile(0)->getBitrate(), 4000u);

    VexaGstEncodingProfile copy(*original);
    // Changing the copy's entry must leave the original at 4000; a copy that took over only the
    // pointers would turn both to 5000.
    copy.getVideoProfile(0)->setBitrate(5000);
    EXPECT_EQ(original->getVideoProfile(0)->getBitrate(), 4000u);
    // The original goes first, so everything read below must belong to the copy alone.
    original.reset();
    ASSERT_EQ(copy.getVideoProfileCount(), 1);
    // The cast succeeds only if the entry kept its leaf class; copying it as its base class would
    // lose the H.264 fields.
    auto* h264 = dynamic_cast<SoftwareH264EncodingProfile*>(copy.getVideoProfile(0));
    ASSERT_NE(h264, nullptr);
    EXPECT_EQ(h264->getProfile(), H264_PROFILE_HIGH);
    ASSERT_NE(dynamic_cast<Mp3EncodingProfile*>(copy.getAudioProfile(0)), nullptr);
    EXPECT_EQ(copy.getAudioProfile(0)->getBitrate(), 128000);
    // With one entry, index 1 is the first past the end. Callers get a null pointer there and have
    // to check for it.
    EXPECT_EQ(copy.getVideoProfile(1), nullptr);
    EXPECT_EQ(copy.getAudioProfile(7), nullptr);
}

// Assignment replaces the entries (the encoder reads entry 0, so kept entries would hide the
// assigned ones); assigning a container to itself keeps it as it is.
TEST_F(EncodingProfileTest, AssignmentReplacesTheEntries)
{
    SoftwareH264EncodingProfile first;
    first.setBitrate(1000);
    SoftwareH264EncodingProfile second;
    second.setBitrate(3000);
    VexaGstEncodingProfile a;
    a.addVideoProfile(&first);
    VexaGstEncodingProfile b;
    b.addVideoProfile(&second);
    // Before this, a holds 1000 and b holds 3000. Appending instead of replacing would give a
    // count of 2, with 1000 still in entry 0.
    a = b;
    ASSERT_EQ(a.getVideoProfileCount(), 1);
    EXPECT_EQ(a.getVideoProfile(0)->getBitrate(), 3000u);
    const VexaGstEncodingProfile& self = a;
    // An assignment that cleared its entries before copying would find its source empty here, as
    // both sides are one object; the count of 1 rules that out.
    a = self;
    ASSERT_EQ(a.getVideoProfileCount(), 1);
    EXPECT_EQ(a.getVideoProfile(0)->getBitrate(), 3000u);
}

TEST_F(EncodingProfileTest, EntriesAreMadeAsTheClassTheirValueSelects)
{
    VexaGstEncodingProfile profile;
    // A value outside the table adds nothing.
    VideoEncodingProfile unknown(static_cast<VIDEO_ENCODER>(9));
    // 9 is one past the highest leaf value, 8. Unknown values and a null pointer give false, and
    // the counts below show that no partial entry stays behind.
    EXPECT_FALSE(profile.addVideoProfile(&unknown));
    AudioEncodingProfile unknownAudio(static_cast<AUDIO_ENCODER>(6));
    EXPECT_FALSE(profile.addAudioProfile(&unknownAudio));
    EXPECT_FALSE(profile.addVideoProfile(nullptr));
    EXPECT_EQ(profile.getVideoProfileCount(), 0);
    EXPECT_EQ(profile.getAudioProfileCount(), 0);
    // A plain root object carrying an H.264 value is read only as far as it goes: the entry is
    // an H.264 leaf with the root's fields and the H.264 defaults.
    VideoEncodingProfile root(VIDEO_ENCODER_SOFTWARE_H264);
    root.setBitrate(777);
    root.setResolution(QSize(320, 240));
    ASSERT_TRUE(profile.addVideoProfile(&root));
    // The entry's class follows from the encoder value, not from the class of the object passed
    // in, which here is only the video base class.
    auto* leaf = dynamic_cast<SoftwareH264EncodingProfile*>(profile.getVideoProfile(0));
    ASSERT_NE(leaf, nullptr);
    EXPECT_EQ(leaf->getBitrate(), 777u);
    EXPECT_EQ(leaf->getResolution(), QSize(320, 240));
    // QP and profile come from the new leaf's own defaults. The root object has no such fields, so
    // a cast of it to the H.264 class to copy them would read past its end.
    EXPECT_EQ(leaf->getQp(), 27u);
    EXPECT_EQ(leaf->getProfile(), H264_PROFILE_BASELINE);
}

} // namespace
