// Caps inspection and the format, codec, encoder and container tables.
#include <gtest/gtest.h>

#include <array>
#include <memory>

#include "CapsPads.h"
#include "GraphHelper.h"
#include "LogCapture.h"
#include "VexaGstEncodingProfile.h"

using lumi::test::LogCapture;

namespace {

// Null text gives null caps, which lets the tables below include a row for missing caps. The
// caller owns what is returned.
GstCaps* caps(const char* text)
{
    return text ? gst_caps_from_string(text) : nullptr;
}

// Runs f on caps parsed from text (or null) and releases them.
template <typename F>
auto onCaps(const char* text, F f)
{
    // The result is taken before the caps are released, so f must return a value of its own, such
    // as an int or a QSize, and not a pointer into the caps.
    GstCaps* c = caps(text);
    auto result = f(c);
    if (c) {
        gst_caps_unref(c);
    }
    return result;
}

} // namespace

TEST(CapsTables, MediaKindOfCaps)
{
    // The expected numbers are 1 for video, 2 for audio and 0 for neither. RTP caps are judged by
    // their media field, so RTP without that field gives 0, and so does a JPEG picture.
    const std::pair<const char*, int> rows[] = {
        {"video/x-raw, format=NV12", 1},
        {"video/x-h264", 1},
        {"audio/x-raw", 2},
        {"audio/mpeg, mpegversion=4", 2},
        {"application/x-rtp, media=video, encoding-name=H264", 1},
        {"application/x-rtp, media=audio", 2},
        {"application/x-rtp, media=application", 0},
        {"application/x-rtp", 0},
        {"image/jpeg", 0},
        {"text/x-raw", 0},
        {nullptr, 0},
    };
    for (const auto& [text, kind] : rows) {
        // The lambda selects the overload that takes caps; the bare function name would be
        // ambiguous, since there is also one for pads.
        EXPECT_EQ(onCaps(text, [](GstCaps* c) { return GraphHelper::getPadType(c); }), kind) << (text ? text : "null");
        // The same text then goes through a pad, which must give the same answer. The null row
        // yields a pad without caps.
        GstPad* pad = lumi::test::padWithCaps(text);
        EXPECT_EQ(GraphHelper::getPadType(pad), kind) << "pad " << (text ? text : "null");
        lumi::test::releasePad(pad);
    }
}

TEST(CapsTables, MediaKindOfElementPad)
{
    GstElement* src = gst_element_factory_make("audiotestsrc", nullptr);
    // A new element has a floating reference. Sinking it makes the test the owner, so the unref at
    // the end releases it.
    gst_object_ref_sink(src);
    // No current caps before negotiation; an unknown pad name gives 0 as well.
    EXPECT_EQ(GraphHelper::getPadType(src, QStringLiteral("src")), VEXA_MEDIA_TYPE_NONE);
    EXPECT_EQ(GraphHelper::getPadType(src, QStringLiteral("nope")), VEXA_MEDIA_TYPE_NONE);
    gst_object_unref(src);
}

TEST(CapsTables, CodecOfCaps)
{
    // For RTP the encoding-name decides, and H265 is not recognised there although plain
    // video/x-h265 gives 2. For audio/mpeg the version decides: 2 and 4 give 3, while 1 or no
    // version gives 0.
    const std::pair<const char*, int> rows[] = {
        {"application/x-rtp, encoding-name=H264", 1},
        {"application/x-rtp, encoding-name=OPUS", 5},
        {"application/x-rtp, encoding-name=H265", 0},
        {"application/x-rtp", 0},
        {"video/x-h264", 1},
        {"video/x-h265", 2},
        {"audio/x-opus", 5},
        {"audio/x-mulaw", 4},
        {"audio/x-raw", 6},
        {"audio/mpeg, mpegversion=4", 3},
        {"audio/mpeg, mpegversion=2", 3},
        {"audio/mpeg, mpegversion=1", 0},
        {"audio/mpeg, mpegversion=1, layer=3", 0},
        {"audio/mpeg", 0},
        {"video/x-raw", 0},
        {nullptr, 0},
    };
    for (const auto& [text, codec] : rows) {
        EXPECT_EQ(onCaps(text, [](GstCaps* c) { return GraphHelper::getPadCodec(c); }), codec) << (text ? text : "null");
    }
    // One pad is enough here to show that the pad form reads the codec from the caps of the pad.
    GstPad* pad = lumi::test::padWithCaps("video/x-h265");
    EXPECT_EQ(GraphHelper::getPadCodec(pad), MEDIA_CODEC_H265);
    lumi::test::releasePad(pad);
}

TEST(CapsTables, RawFormatOfCaps)
{
    // The numbers are VIDEO_FORMAT values, the same as in the FormatNames table. Names are matched
    // with their case, so "nv12" gives -1. Compressed caps give -1 as well, except RTP with H264,
    // which gives 10.
    const std::pair<const char*, int> rows[] = {
        {"video/x-raw, format=YUY2", 0},   {"video/x-raw, format=UYVY", 1},
        {"video/x-raw, format=I420", 2},   {"video/x-raw, format=YV12", 3},
        {"video/x-raw, format=NV12", 4},   {"video/x-raw, format=NV21", 5},
        {"video/x-raw, format=P010_10LE", 6}, {"video/x-raw, format=RGB", 7},
        {"video/x-raw, format=BGR", 8},    {"video/x-raw, format=RGBA", 13},
        {"video/x-raw, format=BGRA", 14},  {"video/x-raw, format=BGRx", 15},
        {"video/x-raw, format=nv12", -1},  {"video/x-raw, format=AYUV", -1},
        {"video/x-raw", -1},               {"video/x-h264", -1},
        {"image/jpeg", -1},                {"application/x-rtp, encoding-name=H264", 10},
        {"application/x-rtp, encoding-name=H265", -1}, {nullptr, -1},
    };
    for (const auto& [text, format] : rows) {
        EXPECT_EQ(onCaps(text, [](GstCaps* c) { return static_cast<int>(GraphHelper::getPadVideoFormat(c)); }), format)
            << (text ? text : "null");
    }
    // The pad form must also answer -1 when the pad has no caps.
    GstPad* none = lumi::test::padWithCaps(nullptr);
    EXPECT_EQ(GraphHelper::getPadVideoFormat(none), -1);
    lumi::test::releasePad(none);
}

TEST(CapsTables, ResolutionFrameRateAndMemory)
{
    // This capture spans the whole test, and the counts at the end depend on every failing call
    // before them. A new failing call here means adjusting those counts.
    LogCapture log;
    EXPECT_EQ(onCaps("video/x-raw, width=641, height=481", [](GstCaps* c) { return GraphHelper::getCapsResolution(c); }),
              QSize(641, 481));
    // The two failures differ: caps without a height give 0 x 0, while a pad without caps, two
    // lines below, gives -1 x -1.
    EXPECT_EQ(onCaps("video/x-raw, width=641", [](GstCaps* c) { return GraphHelper::getCapsResolution(c); }), QSize(0, 0));
    GstPad* none = lumi::test::padWithCaps(nullptr);
    EXPECT_EQ(GraphHelper::getPadResolution(none), QSize(-1, -1));

    // When found is false, n and d are not looked at, and the default frame rate is expected
    // instead.
    struct RateRow {
        const char* caps;
        int n, d;
        bool found;
    };
    // Only a single fixed fraction counts as a frame rate. A range or a list is refused, since it
    // names no one value, and 30000/1001 must come back without rounding.
    const RateRow rates[] = {
        {"video/x-raw, framerate=30/1", 30, 1, true},
        {"video/x-raw, framerate=30000/1001", 30000, 1001, true},
        {"video/x-raw, framerate=[1/1, 30/1]", 0, 0, false},
        {"video/x-raw, framerate={ 30/1, 60/1 }", 0, 0, false},
        {"video/x-raw", 0, 0, false},
    };
    for (const RateRow& row : rates) {
        GstPad* pad = lumi::test::padWithCaps(row.caps);
        const VexaGstFrameRate rate = GraphHelper::getPadFrameRate(pad);
        if (row.found) {
            EXPECT_EQ(rate.getFrameRateN(), row.n) << row.caps;
            EXPECT_EQ(rate.getFrameRateD(), row.d) << row.caps;
        } else {
            // A failure is recognisable in two ways: the rate equals a default-constructed one,
            // and its text is empty.
            EXPECT_TRUE(rate == VexaGstFrameRate()) << row.caps;
            EXPECT_TRUE(rate.getFrameRate().isEmpty()) << row.caps;
        }
        lumi::test::releasePad(pad);
    }
    EXPECT_TRUE(GraphHelper::getPadFrameRate(none) == VexaGstFrameRate());

    // Caps without a memory feature give 0, GL memory gives 1 and Vulkan images give 2.
    const std::pair<const char*, int> memory[] = {
        {"video/x-raw, format=NV12", 0},
        {"video/x-raw(memory:GLMemory), format=RGBA", 1},
        {"video/x-raw(memory:VulkanImage), format=BGRA", 2},
        // Both features: GL memory is checked first.
        {"video/x-raw(memory:VulkanImage, memory:GLMemory), format=RGBA", 1},
    };
    for (const auto& [text, type] : memory) {
        EXPECT_EQ(onCaps(text, [](GstCaps* c) { return GraphHelper::getCapsMemoryType(c); }), type) << text;
        GstPad* pad = lumi::test::padWithCaps(text);
        EXPECT_EQ(GraphHelper::getPadMemoryType(pad), type) << text;
        lumi::test::releasePad(pad);
    }
    // Missing caps also give 0, like plain memory, but each of these two calls logs its own error,
    // which is counted below.
    EXPECT_EQ(GraphHelper::getPadMemoryType(none), 0);
    EXPECT_EQ(GraphHelper::getCapsMemoryType(nullptr), 0);
    lumi::test::releasePad(none);

    const QStringList errors = log.texts(QStringLiteral("ERROR"), QStringLiteral("GraphHelper"));
    // Two calls above gave no usable resolution, the caps without height and the pad without caps,
    // yet exactly one error line is expected.
    EXPECT_EQ(errors.count(QStringLiteral("failed to get resolution")), 1);
    // Three unusable rates in caps, one pad without caps.
    EXPECT_EQ(errors.count(QStringLiteral("Failed to get frame rate.")), 4);
    EXPECT_EQ(errors.count(QStringLiteral("Failed to check if the pad memory type.")), 1);
    EXPECT_EQ(errors.count(QStringLiteral("Failed to check if the caps memory type.")), 1);
}

TEST(CapsTables, CapsTextFieldsAndLayout)
{
    GstPad* pad = lumi::test::padWithCaps("video/x-raw, format=NV12, width=2, height=2");
    // Only the start is compared, because width and height follow it. The "(string)" does not
    // stand in the input; GStreamer adds the type when it writes caps as text.
    EXPECT_TRUE(GraphHelper::getPadCaps(pad).startsWith(QStringLiteral("video/x-raw, format=(string)NV12")));
    EXPECT_EQ(GraphHelper::getPadStringProperty(pad, "format"), QStringLiteral("NV12"));
    // A field that the caps lack gives an empty string, just like a pad without caps.
    EXPECT_TRUE(GraphHelper::getPadStringProperty(pad, "colorimetry").isEmpty());
    lumi::test::releasePad(pad);
    GstPad* none = lumi::test::padWithCaps(nullptr);
    EXPECT_TRUE(GraphHelper::getPadCaps(none).isEmpty());
    EXPECT_TRUE(GraphHelper::getPadStringProperty(none, "format").isEmpty());
    lumi::test::releasePad(none);

    LogCapture log;
    // The flag starts as the opposite of each expected answer, false before interleaved and true
    // before non-interleaved, so a call that does not write it would fail.
    bool interleaved = false;
    EXPECT_TRUE(onCaps("audio/x-raw, layout=interleaved",
                       [&](GstCaps* c) { return GraphHelper::isInterleavedAudio(c, interleaved); }));
    EXPECT_TRUE(interleaved);
    EXPECT_TRUE(onCaps("audio/x-raw, layout=non-interleaved",
                       [&](GstCaps* c) { return GraphHelper::isInterleavedAudio(c, interleaved); }));
    EXPECT_FALSE(interleaved);
    // Set to true again, so that a failing call which reset the flag to false would be noticed.
    interleaved = true;
    // Empty caps are a valid object that holds no structure, so there is no layout to read.
    GstCaps* empty = gst_caps_new_empty();
    EXPECT_FALSE(GraphHelper::isInterleavedAudio(empty, interleaved));
    EXPECT_TRUE(interleaved); // untouched
    gst_caps_unref(empty);
    // The full list is compared, which also shows that the two successful calls logged nothing.
    EXPECT_EQ(log.texts(QStringLiteral("ERROR"), QStringLiteral("GraphHelper")),
              QStringList{QStringLiteral("failed to get structure")});
}

TEST(CapsTables, GuessMediaTypeLinksAFilter)
{
    // The kind uses the numbers of getPadType: 1 video, 2 audio, 0 neither.
    struct Row {
        const char* source;
        int kind;
    };
    const Row rows[] = {
        {"videotestsrc", 1},
        {"audiotestsrc", 2},
        {"jpegenc", 0}, // compressed pictures link to neither filter
    };
    for (const Row& row : rows) {
        GstElement* bin = gst_bin_new(nullptr);
        // The bin is floating at first as well; after sinking it, the unref at the end of the
        // round destroys it together with its children.
        gst_object_ref_sink(bin);
        GstElement* src = gst_element_factory_make(row.source, nullptr);
        // The bin takes over the floating reference of the source, so the source gets no unref of
        // its own.
        gst_bin_add(GST_BIN(bin), src);
        // This call returns a reference that the test must give back at the end of the round.
        GstPad* pad = gst_element_get_static_pad(src, "src");
        GstElement* filter = nullptr;
        // The call both answers and changes the bin: on success a filter has been added and linked
        // to the pad, and the pointer receives it.
        EXPECT_EQ(GraphHelper::guessMediaType(bin, pad, &filter), row.kind) << row.source;
        if (row.kind == 0) {
            EXPECT_EQ(filter, nullptr);
            // Only the source is left, so a filter that was tried and did not link must not stay
            // behind.
            EXPECT_EQ(GST_BIN_NUMCHILDREN(GST_BIN(bin)), 1) << "failed filters are removed";
        } else {
            ASSERT_NE(filter, nullptr);
            // The bin is the parent and owner of the filter, which is why the filter is not
            // released here.
            EXPECT_EQ(GST_OBJECT_PARENT(filter), GST_OBJECT(bin));
            GstPad* sink = gst_element_get_static_pad(filter, "sink");
            // Getting the peer adds a reference. As the peer is the source pad itself, that pad is
            // released twice: once just below and once at the end of the round.
            EXPECT_EQ(gst_pad_get_peer(sink), pad);
            gst_object_unref(pad); // the peer reference
            gst_object_unref(sink);
            EXPECT_EQ(GST_BIN_NUMCHILDREN(GST_BIN(bin)), 2);
        }
        gst_object_unref(pad);
        gst_object_unref(bin);
    }
}

TEST(CapsTables, KindAndCodecTables)
{
    // The loop goes one step past both ends of the known formats, 0 to 15. Only 12, the MPEG
    // transport stream, carries picture and sound together.
    for (int f = -1; f <= 16; ++f) {
        EXPECT_EQ(GraphHelper::isVideoAudioCapture(static_cast<VIDEO_FORMAT>(f)), f == 12) << f;
    }
    // Only the values 1 to 3 count as images; 0 and 4 test the edges.
    for (int m = -1; m <= 10; ++m) {
        EXPECT_EQ(GraphHelper::isImage(m), m >= 1 && m <= 3) << m;
    }
    // Codecs 1 and 2 are video and 3 to 6 are audio. Codec 0, which stands for no recognised
    // codec, is neither.
    for (int c = 0; c <= 8; ++c) {
        EXPECT_EQ(GraphHelper::isVideo(static_cast<MEDIA_CODEC>(c)), c == 1 || c == 2) << c;
        EXPECT_EQ(GraphHelper::isAudio(static_cast<MEDIA_CODEC>(c)), c >= 3 && c <= 6) << c;
    }
    //                       encoder: 0  1  2  3  4  5  6  7  8  9  -1
    const int videoCodec[] = {0, 1, 1, 2, 1, 2, 0, 0, 1, 0};
    // The encoder number is the index, so the array must keep one entry for each of 0 to 9. For
    // example, encoder 3 gives codec 2, H.265. The value -1 cannot be an index and is checked
    // separately.
    for (int e = 0; e <= 9; ++e) {
        EXPECT_EQ(GraphHelper::getVideoCodecByEncoder(e), videoCodec[e]) << e;
        EXPECT_EQ(GraphHelper::isVideoToolBoxEncoder(e), e == 2 || e == 3 || e == 8) << e;
    }
    EXPECT_EQ(GraphHelper::getVideoCodecByEncoder(-1), 0);
    // The index is the audio encoder number. The results use the numbers of the CodecOfCaps table:
    // encoder 3 gives 5 for Opus, and encoder 4 gives 4 for mu-law.
    const int audioCodec[] = {0, 3, 3, 5, 4, 8, 0};
    for (int e = 0; e <= 6; ++e) {
        EXPECT_EQ(GraphHelper::getAudioCodecByEncoder(e), audioCodec[e]) << e;
    }
}

TEST(CapsTables, EncoderPreferredInput)
{
    // Rows: encoder; columns: input 0, 1, 2, 3, 4 and one other (13).
    const int inputs[] = {0, 1, 2, 3, 4, 13};
    // Format 4, NV12, is the fallback. Encoder 1 keeps inputs 2, 3 and 4; encoders 2, 3 and 8 keep
    // 0, 1, 2 and 4. So YUY2, input 0, becomes 4 for encoder 1 but stays 0 for encoder 2. Encoders
    // 0, 4 and 7 answer 4 for every input here.
    const std::pair<int, std::array<int, 6>> rows[] = {
        {1, {4, 4, 2, 3, 4, 4}}, {2, {0, 1, 2, 4, 4, 4}}, {3, {0, 1, 2, 4, 4, 4}},
        {8, {0, 1, 2, 4, 4, 4}}, {0, {4, 4, 4, 4, 4, 4}}, {4, {4, 4, 4, 4, 4, 4}},
        {7, {4, 4, 4, 4, 4, 4}},
    };
    for (const auto& [encoder, expected] : rows) {
        for (size_t i = 0; i < 6; ++i) {
            EXPECT_EQ(GraphHelper::getEncoderPreferFormat(static_cast<VIDEO_FORMAT>(inputs[i]), encoder), expected[i])
                << "encoder " << encoder << " input " << inputs[i];
        }
    }
}

TEST(CapsTables, FormatNames)
{
    // An empty name beside a media type marks a compressed format or container; when both are
    // empty, the number is unknown.
    struct Row {
        int format;
        const char* media;
        const char* name;
    };
    const Row rows[] = {
        {0, "video/x-raw", "YUY2"},   {1, "video/x-raw", "UYVY"},   {2, "video/x-raw", "I420"},
        {3, "video/x-raw", "YV12"},   {4, "video/x-raw", "NV12"},   {5, "video/x-raw", "NV21"},
        {6, "video/x-raw", "P010_10LE"}, {7, "video/x-raw", "RGB"}, {8, "video/x-raw", "BGR"},
        {9, "image/jpeg", ""},        {10, "video/x-h264", ""},     {11, "video/x-h265", ""},
        {12, "video/mpegts", ""},     {13, "video/x-raw", "RGBA"},  {14, "video/x-raw", "BGRA"},
        {15, "video/x-raw", "BGRx"},  {16, "", ""},                 {-1, "", ""},
    };
    LogCapture log;
    QStringList expectedLines;
    for (const Row& row : rows) {
        // Both outputs start with "x", so the call must also clear them when it has nothing to
        // report.
        QString media = QStringLiteral("x");
        QString name = QStringLiteral("x");
        const auto format = static_cast<VIDEO_FORMAT>(row.format);
        // Success depends on the media type alone. Format 9 returns true with "image/jpeg" and an
        // empty name, while 16 returns false.
        EXPECT_EQ(GraphHelper::getVideoFormatString(format, media, name), *row.media != 0) << row.format;
        EXPECT_EQ(media, QLatin1String(row.media)) << row.format;
        EXPECT_EQ(name, QLatin1String(row.name)) << row.format;
        EXPECT_EQ(GraphHelper::getVideoFormatName(format), QLatin1String(row.name)) << row.format;
        // Each row without a name adds one error line, even when its media type is known. That
        // makes six lines, for 9, 10, 11, 12, 16 and -1, and they are compared in table order.
        if (*row.name == 0) {
            expectedLines << QStringLiteral("Unknown format %1").arg(row.format);
        }
    }
    EXPECT_EQ(log.texts(QStringLiteral("ERROR"), QStringLiteral("GraphHelper")), expectedLines);

    // The position in this array is the AUDIO_FORMAT value, so the order matters: index 2 must be
    // S16LE.
    const char* audio[] = {"S8", "U8", "S16LE", "S16BE", "U16LE", "U16BE", "S24_32LE", "S24_32BE", "U24_32LE",
                           "U24_32BE", "S32LE", "S32BE", "U32LE", "U32BE", "S24LE", "S24BE", "U24LE", "U24BE",
                           "S20LE", "S20BE", "U20LE", "U20BE", "S18LE", "S18BE", "U18LE", "U18BE", "F32LE",
                           "F32BE", "F64LE", "F64BE"};
    for (int i = 0; i < 30; ++i) {
        EXPECT_EQ(GraphHelper::getAudioFormatName(static_cast<AUDIO_FORMAT>(i)), QLatin1String(audio[i])) << i;
    }
    // Values just outside 0 to 29 fall back to S16LE rather than to an empty name.
    EXPECT_EQ(GraphHelper::getAudioFormatName(static_cast<AUDIO_FORMAT>(30)), QStringLiteral("S16LE"));
    EXPECT_EQ(GraphHelper::getAudioFormatName(static_cast<AUDIO_FORMAT>(-1)), QStringLiteral("S16LE"));
}

TEST(CapsTables, StreamFormatForContainersAndStreams)
{
    // -1: none; 0 avc; 1 byte-stream.
    const int byContainer[] = {0, 0, 0, 1, 1, 0, -1};
    for (int f = 0; f <= 6; ++f) {
        // The caller owns the returned object, so it goes straight into a unique_ptr. A null
        // result passes through the cast as null and is then read as -1.
        std::unique_ptr<InputFormat> h264(GraphHelper::getInputFormat(static_cast<FILE_FORMAT>(f), MEDIA_CODEC_H264));
        auto* format = dynamic_cast<H264InputFormat*>(h264.get());
        EXPECT_EQ(format ? format->getStreamFormat() : -1, byContainer[f]) << f;
        // H.265 gets no format object for any container, so this comparison leaves nothing to
        // release.
        EXPECT_EQ(GraphHelper::getInputFormat(static_cast<FILE_FORMAT>(f), MEDIA_CODEC_H265), nullptr) << f;
    }

    VexaGstRtmpStreamParam rtmp;
    VexaGstFtlStreamParam ftl;
    VexaGstRtpOverUdpStreamParam rtpTs;
    // The two RTP over UDP objects differ only in their payload type. MP2T expects a byte-stream
    // and H264 expects nothing, so the answer has to come from the payload and not from the stream
    // class alone.
    rtpTs.setRtpOverUdpStream(VexaGstRtpStreamParam::PAYLOAD_TYPE_MP2T, QStringLiteral("127.0.0.1"), 5000);
    VexaGstRtpOverUdpStreamParam rtpH264;
    rtpH264.setRtpOverUdpStream(VexaGstRtpStreamParam::PAYLOAD_TYPE_H264, QStringLiteral("127.0.0.1"), 5000);
    VexaGstRtpOverHttpStreamParam rtpHttp;
    VexaGstRtspStreamParam rtsp;
    VexaGstSrtStreamParam srt;
    const std::pair<VexaGstStreamParam*, int> streams[] = {{&rtmp, 0},    {&ftl, 1},  {&rtpTs, 1}, {&rtpH264, -1},
                                                           {&rtpHttp, -1}, {&rtsp, 0}, {&srt, -1}};
    for (const auto& [param, expected] : streams) {
        std::unique_ptr<InputFormat> h264(GraphHelper::getInputFormat(*param, MEDIA_CODEC_H264));
        auto* format = dynamic_cast<H264InputFormat*>(h264.get());
        EXPECT_EQ(format ? format->getStreamFormat() : -1, expected) << param->getStreamType();
        // No stream type asks for a special format when the codec is AAC.
        EXPECT_EQ(GraphHelper::getInputFormat(*param, MEDIA_CODEC_AAC), nullptr);
    }
}

TEST(CapsTables, EncodingProfileCaps)
{
    struct VideoRow {
        int encoder, profile;
        const char* expected; // null: no caps
    };
    // Profile numbers are read per codec: 0 means baseline for the H.264 encoder 2 but main for
    // the H.265 encoder 3. With encoder 1, profiles 2 and 3 both end up as high. Encoders 0, 5, 6
    // and 7 give no caps.
    const VideoRow video[] = {
        {1, 2, "video/x-h264, width=1280, height=720, framerate=60/1, profile=high"},
        {1, 3, "video/x-h264, width=1280, height=720, framerate=60/1, profile=high"},
        {2, 0, "video/x-h264, width=1280, height=720, framerate=60/1, profile=baseline"},
        {4, 1, "video/x-h264, width=1280, height=720, framerate=60/1, profile=main"},
        {8, 1, "video/x-h264, width=1280, height=720, framerate=60/1, profile=main"},
        {3, 0, "video/x-h265, width=1280, height=720, framerate=60/1, profile=main"},
        {0, 0, nullptr}, {5, 0, nullptr}, {6, 0, nullptr}, {7, 0, nullptr},
    };
    for (const VideoRow& row : video) {
        GstCaps* made = GraphHelper::getVideoCaps(row.encoder, row.profile, QSize(1280, 720), VexaGstFrameRate(60, 1));
        if (!row.expected) {
            EXPECT_EQ(made, nullptr) << row.encoder;
            continue;
        }
        ASSERT_NE(made, nullptr) << row.encoder;
        GstCaps* expected = gst_caps_from_string(row.expected);
        // The caps are compared as objects, so the order in which the fields were added does not
        // matter.
        EXPECT_TRUE(gst_caps_is_equal(made, expected)) << row.encoder << " " << gst_caps_to_string(made);
        gst_caps_unref(expected);
        gst_caps_unref(made);
    }
    // A frame rate without denominator gives no caps (and divides nothing).
    EXPECT_EQ(GraphHelper::getVideoCaps(1, 0, QSize(1280, 720), VexaGstFrameRate(30, 0)), nullptr);

    // Encoders 1 and 2 share the same AAC caps. Encoder 5 also yields audio/mpeg, and only version
    // 1 with layer 3 sets it apart.
    const std::pair<int, const char*> audio[] = {
        {1, "audio/mpeg, mpegversion=4, rate=48000, channels=2"},
        {2, "audio/mpeg, mpegversion=4, rate=48000, channels=2"},
        {3, "audio/x-opus, rate=48000, channels=2"},
        {4, "audio/x-mulaw, rate=48000, channels=2"},
        {5, "audio/mpeg, mpegversion=1, layer=3, rate=48000, channels=2"},
        {0, nullptr}, {6, nullptr},
    };
    for (const auto& [encoder, text] : audio) {
        GstCaps* made = GraphHelper::getAudioCaps(encoder, 48000, 2);
        if (!text) {
            EXPECT_EQ(made, nullptr) << encoder;
            continue;
        }
        ASSERT_NE(made, nullptr) << encoder;
        GstCaps* expected = gst_caps_from_string(text);
        EXPECT_TRUE(gst_caps_is_equal(made, expected)) << encoder;
        gst_caps_unref(expected);
        gst_caps_unref(made);
    }

    // HDR needs both the flag and one of the H.264 encoders 1, 2, 4 and 8. The H.265 encoders 3
    // and 5 answer false even with the flag set.
    for (int e = 0; e <= 9; ++e) {
        const bool h264 = e == 1 || e == 2 || e == 4 || e == 8;
        EXPECT_EQ(GraphHelper::isHdrEncode(e, true), h264) << e;
        EXPECT_FALSE(GraphHelper::isHdrEncode(e, false)) << e;
    }
}

// The forms on profile objects read the profile's own values.
TEST(CapsTables, EncodingProfileObjects)
{
    using namespace Medora::Encoder;
    // Size, rate and profile differ from those in the previous test, so fixed values in the
    // function would not pass.
    SoftwareH264EncodingProfile h264;
    h264.setResolution(QSize(640, 360));
    h264.setFrameRate(VexaGstFrameRate(25, 1));
    h264.setProfile(H264_PROFILE_MAIN);
    GstCaps* caps = GraphHelper::getVideoCaps(&h264);
    ASSERT_NE(caps, nullptr);
    GstCaps* expected = gst_caps_from_string("video/x-h264, width=640, height=360, framerate=25/1, profile=main");
    EXPECT_TRUE(gst_caps_is_equal(caps, expected)) << gst_caps_to_string(caps);
    gst_caps_unref(expected);
    gst_caps_unref(caps);
    EXPECT_FALSE(GraphHelper::isHdrEncode(&h264));
    // These are assertions because the check that follows means nothing unless both settings were
    // accepted.
    ASSERT_TRUE(h264.setProfile(H264_PROFILE_HIGH_10));
    ASSERT_TRUE(h264.setHdr(true));
    EXPECT_TRUE(GraphHelper::isHdrEncode(&h264));
    VaapiH265EncodingProfile h265;
    // HDR is switched on here to show that the encoder kind still leads to false.
    h265.setHdr(true);
    EXPECT_EQ(GraphHelper::getVideoCaps(&h265), nullptr); // VAAPI H.265: no caps
    EXPECT_FALSE(GraphHelper::isHdrEncode(&h265));
    // A null profile is allowed: it gives no caps and no HDR.
    EXPECT_EQ(GraphHelper::getVideoCaps(nullptr), nullptr);
    EXPECT_FALSE(GraphHelper::isHdrEncode(nullptr));

    Mp3EncodingProfile mp3;
    mp3.setSampleRate(44100);
    mp3.setChannel(1);
    caps = GraphHelper::getAudioCaps(&mp3);
    ASSERT_NE(caps, nullptr);
    expected = gst_caps_from_string("audio/mpeg, mpegversion=1, layer=3, rate=44100, channels=1");
    EXPECT_TRUE(gst_caps_is_equal(caps, expected)) << gst_caps_to_string(caps);
    gst_caps_unref(expected);
    gst_caps_unref(caps);
    EXPECT_EQ(GraphHelper::getAudioCaps(nullptr), nullptr);

    // The container check takes the first video and the first audio profile.
    VexaGstEncodingProfile empty;
    // With neither a video nor an audio profile there is nothing to refuse, so even AVI accepts
    // it.
    EXPECT_TRUE(GraphHelper::checkEncodeParam(empty, FILE_FORMAT_AVI));
    VexaGstEncodingProfile flv;
    ASSERT_TRUE(flv.addVideoProfile(&h264));
    // The rate must change before the profile is added, because the check below expects the
    // refusal to name 48000 and not 44100.
    mp3.setSampleRate(48000);
    ASSERT_TRUE(flv.addAudioProfile(&mp3));
    {
        LogCapture log;
        EXPECT_FALSE(GraphHelper::checkEncodeParam(flv, FILE_FORMAT_FLV));
        EXPECT_EQ(log.texts(QStringLiteral("ERROR"), QStringLiteral("GraphHelper")),
                  QStringList{QStringLiteral("Sample rate [48000] does not support")});
    }
    // The same profile passes in MP4, so the refusal came from the FLV rule and not from the
    // profile itself.
    EXPECT_TRUE(GraphHelper::checkEncodeParam(flv, FILE_FORMAT_MP4));
    VtencH265EncodingProfile hevc;
    VexaGstEncodingProfile avi;
    // The order of the two additions is the point: the H.265 profile comes first and decides,
    // although AVI would take the H.264 one.
    ASSERT_TRUE(avi.addVideoProfile(&hevc));
    ASSERT_TRUE(avi.addVideoProfile(&h264)); // the second one is not asked
    EXPECT_FALSE(GraphHelper::checkEncodeParam(avi, FILE_FORMAT_AVI));
    // Pass-through names no codec of its own to object to, so AVI accepts it.
    PassThroughVideoEncodingProfile passThrough;
    VexaGstEncodingProfile copied;
    ASSERT_TRUE(copied.addVideoProfile(&passThrough));
    EXPECT_TRUE(GraphHelper::checkEncodeParam(copied, FILE_FORMAT_AVI));
}

TEST(CapsTables, ProfileFitsContainer)
{
    // A video or audio encoder of -1 means that there is none of that kind. The rate matters only
    // in rows with audio.
    struct Row {
        int video, audio, rate, container;
        bool ok;
        const char* line; // expected ERROR line, or null
    };
    // The messages name the codec, not the encoder: encoder 3 is reported as codec 2. Audio
    // encoder 5 is refused by FLV at 48000 but not at 44100, while encoder 1 passes at 48000. In
    // the last row both parts would fail, yet only the video line appears, so the video check
    // comes first and ends the call.
    const Row rows[] = {
        {3, -1, 0, FILE_FORMAT_AVI, false, "Video codec [2] does not support"},
        {3, -1, 0, FILE_FORMAT_FLV, false, "Video codec [2] does not support"},
        {3, -1, 0, FILE_FORMAT_MP4, true, nullptr},
        {3, -1, 0, FILE_FORMAT_TS, true, nullptr},
        {1, 3, 48000, FILE_FORMAT_MKV, true, nullptr},
        {6, -1, 0, FILE_FORMAT_MP4, false, "Video codec [0] does not support"},
        {7, -1, 0, FILE_FORMAT_MOV, false, "Video codec [0] does not support"},
        {9, -1, 0, FILE_FORMAT_MP4, false, "Video codec [0] does not support"},
        {6, -1, 0, static_cast<int>(6), true, nullptr},
        {-1, -1, 0, FILE_FORMAT_AVI, true, nullptr},
        {1, 5, 48000, FILE_FORMAT_FLV, false, "Sample rate [48000] does not support"},
        {1, 5, 44100, FILE_FORMAT_FLV, true, nullptr},
        {1, 5, 48000, FILE_FORMAT_MP4, true, nullptr},
        {1, 1, 48000, FILE_FORMAT_FLV, true, nullptr},
        {3, 5, 48000, FILE_FORMAT_FLV, false, "Video codec [2] does not support"},
    };
    for (const Row& row : rows) {
        // A new capture for each row keeps the error of one row out of the comparison for the
        // next.
        LogCapture log;
        EXPECT_EQ(GraphHelper::checkEncodeParam(row.video, row.audio, row.rate, static_cast<FILE_FORMAT>(row.container)),
                  row.ok)
            << row.video << "/" << row.audio << " in " << row.container;
        // An accepted row expects an empty list, so a call that succeeds must not log an error
        // either.
        const QStringList expected = row.line ? QStringList{QLatin1String(row.line)} : QStringList{};
        EXPECT_EQ(log.texts(QStringLiteral("ERROR"), QStringLiteral("GraphHelper")), expected);
    }
    // Pass-through video fits every container.
    for (int container = 0; container <= 6; ++container) {
        // Encoder 0 has codec 0, just like the refused encoders 6, 7 and 9, so it needs to be let
        // through before the codec is judged.
        EXPECT_TRUE(GraphHelper::checkEncodeParam(0, -1, 0, static_cast<FILE_FORMAT>(container))) << container;
    }
}
