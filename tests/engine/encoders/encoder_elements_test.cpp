// The encoder stage without a graph: the video chain chosen for each profile and input, the
// audio encoders, the timestamp fix-up, a real encode through the software encoder, the
// transport stream and perfect-time stand-ins, and encoder detection against gst-inspect-1.0.
#include <gtest/gtest.h>

#include <QMap>
#include <QMutex>
#include <QProcess>
#include <QTemporaryDir>
#include <atomic>
#include <gst/check/gstharness.h>
#include <vector>

#include "EngineTestSupport.h"
#include "GraphHelper.h"
#include "RecordTestSupport.h"
#include "VexaGstEncoder.h"
#include "VexaGstEncoderInfo.h"
#include "VexaGstRecordSink.h"

using namespace Medora::Encoder;

namespace {

class EncoderElementsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { lumi::test::ensureEngine(); }
};

VexaGstEncodingProfile videoProfile(VideoEncodingProfile& video)
{
    VexaGstEncodingProfile profile;
    profile.addVideoProfile(&video);
    return profile;
}

// "name" or "name{key=value,...}" of each description, with the properties that matter here.
QStringList describe(const QList<ElementDescriptor>& list)
{
    QStringList out;
    for (const ElementDescriptor& d : list) {
        QStringList props;
        const auto strings = d.getStringPropertyList();
        for (auto it = strings.begin(); it != strings.end(); ++it) {
            props << it.key() + QLatin1Char('=') + it.value();
        }
        const auto ints = d.getIntPropertyList();
        for (auto it = ints.begin(); it != ints.end(); ++it) {
            props << it.key() + QLatin1Char('=') + QString::number(it.value());
        }
        const auto uints = d.getUintPropertyList();
        for (auto it = uints.begin(); it != uints.end(); ++it) {
            props << it.key() + QStringLiteral("=u") + QString::number(it.value());
        }
        const auto bools = d.getBoolPropertyList();
        for (auto it = bools.begin(); it != bools.end(); ++it) {
            props << it.key() + QLatin1Char('=') + (it.value() ? QStringLiteral("true") : QStringLiteral("false"));
        }
        props.sort();
        out << (props.isEmpty() ? d.getPluginName() : d.getPluginName() + QLatin1Char('{') + props.join(QLatin1Char(',')) + QLatin1Char('}'));
    }
    return out;
}

struct ChainCase {
    const char* what;
    std::function<std::unique_ptr<VideoEncodingProfile>()> profile;
    QSize sourceSize;
    VexaGstFrameRate sourceRate;
    VIDEO_FORMAT input;
    int streamFormat; // -1: no stream format given
    QStringList expected;
    int rawEnd;
};

template <class T>
std::unique_ptr<VideoEncodingProfile> make(const std::function<void(T&)>& set)
{
    auto p = std::make_unique<T>();
    p->setResolution(QSize(1280, 720));
    p->setFrameRate(VexaGstFrameRate(60, 1));
    set(*p);
    return p;
}

TEST_F(EncoderElementsTest, TheVideoChainFollowsProfileInputAndStreamFormat)
{
    const QString baselineParse = QStringLiteral("h264parse{config-interval=-1}");
    const QString byteStream = QStringLiteral("capsfilter{caps=video/x-h264, stream-format=byte-stream}");
    const QString vtencHw = QStringLiteral("vtenc_h264_hw{allow-frame-reordering=false,bitrate=2300,max-keyframe-interval=u2,realtime=true}");
    const ChainCase cases[] = {
        {"sizes and rates equal: no pre-encode element",
         [] { return make<VtencHardwareH264EncodingProfile>([](auto&) {}); }, QSize(1280, 720), VexaGstFrameRate(60, 1),
         VIDEO_FORMAT_NV12, 1,
         {"queue", vtencHw, "capsfilter{caps=video/x-h264, profile=baseline}", baselineParse, byteStream}, 0},
        {"scaled and rated, UYVY kept",
         [] { return make<VtencHardwareH264EncodingProfile>([](auto&) {}); }, QSize(1920, 1080), VexaGstFrameRate(30, 1),
         VIDEO_FORMAT_UYVY, 1,
         {"queue", "videoscale", "videorate{skip-to-first=true}",
          "capsfilter{caps=video/x-raw, width=1280, height=720, pixel-aspect-ratio=1/1, framerate=60/1}", vtencHw,
          "capsfilter{caps=video/x-h264, profile=baseline}", baselineParse, byteStream},
         3},
        {"29.97 written two ways is one rate",
         [] { return make<VtencSoftwareH264EncodingProfile>([](auto& p) { p.setFrameRate(VexaGstFrameRate(2997, 100)); }); },
         QSize(1280, 720), VexaGstFrameRate(30000, 1001), VIDEO_FORMAT_NV12, -1,
         {"queue", "vtenc_h264{allow-frame-reordering=false,bitrate=2300,max-keyframe-interval=u2,realtime=true}",
          "capsfilter{caps=video/x-h264, profile=baseline}", baselineParse, byteStream},
         0},
        {"software encoder delivers the stream format itself",
         [] { return make<SoftwareH264EncodingProfile>([](auto& p) { p.setProfile(H264_PROFILE_HIGH); }); },
         QSize(1280, 720), VexaGstFrameRate(60, 1), VIDEO_FORMAT_NV12, 1,
         {"queue", "ama23enc{bitrate=u2000,cabac=true,dct8x8=true,max-keyframe-interval=u2,quality=1,target=4}",
          "capsfilter{caps=video/x-h264, profile=high, stream-format=byte-stream}"},
         0},
        {"software encoder, avc, converted to its format on the GPU",
         [] { return make<SoftwareH264EncodingProfile>([](auto& p) { p.setProfile(H264_PROFILE_MAIN); }); },
         QSize(1280, 720), VexaGstFrameRate(60, 1), VIDEO_FORMAT_RGBA, 0,
         {"queue", "glupload", "glcolorconvert", "glcolorconvert", "gldownload", "capsfilter{caps=video/x-raw, format=NV12}",
          "ama23enc{bitrate=u2000,cabac=true,max-keyframe-interval=u2,quality=1,target=4}",
          "capsfilter{caps=video/x-h264, profile=main, stream-format=avc}"},
         5},
        {"high 10 takes 10-bit input without the GPU",
         [] { return make<SoftwareH264EncodingProfile>([](auto& p) { p.setProfile(H264_PROFILE_HIGH_10); p.setHdr(true); }); },
         QSize(1280, 720), VexaGstFrameRate(60, 1), VIDEO_FORMAT_NV12, 0,
         {"queue", "videoconvert", "capsfilter{caps=video/x-raw, format=I420_10LE}",
          "ama23enc_a{bitrate=u2000,cabac=true,hdr-sei=true,max-keyframe-interval=u2,quality=1,target=4}",
          "capsfilter{caps=video/x-h264, profile=high-10, stream-format=avc}"},
         0},
        {"P010 input to the platform encoder is converted to NV12",
         [] { return make<VtencSoftwareH264EncodingProfile>([](auto& p) { p.setProfile(H264_PROFILE_MAIN); }); },
         QSize(1280, 720), VexaGstFrameRate(60, 1), VIDEO_FORMAT_P010_10LE, -1,
         {"queue", "videoconvert", "capsfilter{caps=video/x-raw, format=NV12}",
          "vtenc_h264{allow-frame-reordering=false,bitrate=2300,max-keyframe-interval=u2,realtime=true}",
          "capsfilter{caps=video/x-h264, profile=main}", baselineParse, byteStream},
         0},
        {"VAAPI with avc is parsed to avc",
         [] { return make<VaapiH264EncodingProfile>([](auto&) {}); }, QSize(1280, 720), VexaGstFrameRate(60, 1),
         VIDEO_FORMAT_NV12, 0,
         {"queue", "vaapih264enc{bitrate=u2000,rate-control=2}", "capsfilter{caps=video/x-h264, profile=baseline}",
          baselineParse, "capsfilter{caps=video/x-h264, stream-format=avc}"},
         0},
        {"H.265 ends in its parser",
         [] { return make<VtencH265EncodingProfile>([](auto&) {}); }, QSize(1280, 720), VexaGstFrameRate(60, 1),
         VIDEO_FORMAT_NV12, -1,
         {"queue", "vtenc_h265_hw{allow-frame-reordering=false,bitrate=u2000,max-keyframe-interval=u2,realtime=true}", "h265parse"},
         0},
        {"pass-through keeps the stream",
         [] { return std::unique_ptr<VideoEncodingProfile>(new PassThroughVideoEncodingProfile()); }, QSize(1280, 720),
         VexaGstFrameRate(60, 1), VIDEO_FORMAT_H264, -1, {"queue", "vexaperfecttime"}, -1},
    };
    for (const ChainCase& c : cases) {
        auto profile = c.profile();
        VexaGstEncoder encoder(0, videoProfile(*profile));
        VexaGstSourceInfo info;
        info.setSize(c.sourceSize);
        info.setFrameRate(c.sourceRate.getFrameRateN(), c.sourceRate.getFrameRateD());
        std::unique_ptr<H264InputFormat> format(c.streamFormat >= 0 ? new H264InputFormat(c.streamFormat) : nullptr);
        encoder.setVideoInputs(&info, c.input, format.get());
        QList<ElementDescriptor> list;
        int rawEnd = -2;
        ASSERT_TRUE(encoder.getVideoElements(list, rawEnd)) << c.what;
        EXPECT_EQ(describe(list), c.expected) << c.what;
        EXPECT_EQ(rawEnd, c.rawEnd) << c.what;
    }
}

TEST_F(EncoderElementsTest, ThePlatformEncoderBitRateIsRaisedByFifteenPercent)
{
    const std::pair<unsigned int, int> rates[] = {{2000, 2300}, {3333, 3832}, {6000, 6899}};
    for (const auto& rate : rates) {
        VtencHardwareH264EncodingProfile video;
        video.setBitrate(rate.first);
        VexaGstEncoder encoder(0, videoProfile(video));
        encoder.setVideoInputs(nullptr, VIDEO_FORMAT_NV12, nullptr);
        QList<ElementDescriptor> list;
        int rawEnd = 0;
        ASSERT_TRUE(encoder.getVideoElements(list, rawEnd));
        int found = -1;
        for (const ElementDescriptor& d : list) {
            if (d.getPluginName() == QLatin1String("vtenc_h264_hw")) {
                found = d.getIntPropertyList().value(QStringLiteral("bitrate"), -1);
            }
        }
        EXPECT_EQ(found, rate.second) << rate.first;
    }
    // On this platform the platform encoder is x264, which takes the raised rate in kbit/s.
    ElementDescriptor vtenc(QStringLiteral("vtenc_h264"));
    vtenc.addProperty(QStringLiteral("bitrate"), 2300);
    vtenc.addProperty(QStringLiteral("max-keyframe-interval"), 30u);
    vtenc.addProperty(QStringLiteral("realtime"), true);
    vtenc.addProperty(QStringLiteral("allow-frame-reordering"), false);
    GraphHelper::toPlatformElement(vtenc);
    EXPECT_EQ(describe({vtenc}),
              QStringList{QStringLiteral("x264enc{bframes=u0,bitrate=u2300,key-int-max=u30,speed-preset=2,tune=4}")});
}

TEST_F(EncoderElementsTest, AudioEncodersAndParsers)
{
    struct Row {
        int encoder;
        int bitrate;
        const char* expected;
        const char* parser;
    };
    const Row rows[] = {
        {AUDIO_ENCODER_SOFTWARE_AAC, 128000, "voaacenc{bitrate=128000}", "aacparse"},
        {AUDIO_ENCODER_ATENC_AAC, 96000, "ataacenc{bitrate=96000}", "aacparse"},
        {AUDIO_ENCODER_OPUS, 64000, "opusenc{bitrate=64000}", "opusparse"},
        {AUDIO_ENCODER_MULAW, 64000, "mulawenc", ""},
        {AUDIO_ENCODER_MP3, 128000, "lamemp3enc{bitrate=128,cbr=true,target=1}", "mpegaudioparse"},
    };
    for (const Row& row : rows) {
        ElementDescriptor element;
        QString parser;
        ASSERT_TRUE(VexaGstEncoder::getAudioEncoderElement(row.encoder, row.bitrate, element, parser));
        EXPECT_EQ(describe({element}), QStringList{QString::fromLatin1(row.expected)});
        EXPECT_EQ(parser, QString::fromLatin1(row.parser));
    }
    ElementDescriptor none;
    QString parser;
    EXPECT_FALSE(VexaGstEncoder::getAudioEncoderElement(0, 1, none, parser));
    EXPECT_FALSE(VexaGstEncoder::getAudioEncoderElement(6, 1, none, parser));
}

// --- Timestamp fix-up -----------------------------------------------------------------------

constexpr GstClockTime kSecond = GST_SECOND;

TEST_F(EncoderElementsTest, TimestampsArePutOnTheFrameGrid)
{
    VexaGstTimestampFixup fixup;
    ASSERT_TRUE(fixup.setFrameRate(30, 1));
    fixup.setPerfectTime(true);
    const GstClockTime frame = 33333333; // a thirtieth of a second in whole nanoseconds
    // Input times jitter; output times are the grid: 1 s + k/30 s (k/30 s rounded down).
    const GstClockTime in[] = {kSecond, kSecond + 40000000, kSecond + 60000000, kSecond + 90000000};
    const GstClockTime grid[] = {kSecond, kSecond + 33333333, kSecond + 66666666, kSecond + 100000000};
    for (int i = 0; i < 4; ++i) {
        GstClockTime pts = in[i];
        GstClockTime dts = GST_CLOCK_TIME_NONE;
        EXPECT_FALSE(fixup.apply(pts, dts));
        EXPECT_EQ(pts, grid[i]) << i;
        EXPECT_EQ(dts, grid[i] - frame) << i;
    }
    // 499999999 ns off the grid is still snapped onto it.
    GstClockTime pts = kSecond + 133333333 + 499999999;
    GstClockTime dts = 0;
    EXPECT_FALSE(fixup.apply(pts, dts));
    EXPECT_EQ(pts, kSecond + 133333333);
    // 500000000 ns off restarts at the buffer's time and ends the grid...
    pts = kSecond + 166666666 + 500000000;
    EXPECT_TRUE(fixup.apply(pts, dts));
    EXPECT_EQ(pts, kSecond + 666666666);
    EXPECT_FALSE(fixup.isPerfectTime());
    // ...from then on equal times only leave 1 ns apart.
    GstClockTime same = 5 * kSecond;
    GstClockTime again = 5 * kSecond;
    dts = 123;
    fixup.apply(same, dts);
    fixup.apply(again, dts);
    EXPECT_EQ(same, 5 * kSecond);
    EXPECT_EQ(again, 5 * kSecond + 1);
    EXPECT_EQ(dts, 123u) << "without the grid the decoding time is left alone";
}

TEST_F(EncoderElementsTest, TheGridNeitherGoesBelowZeroNorWrapsInLongStreams)
{
    VexaGstTimestampFixup fixup;
    fixup.setFrameRate(30000, 1001);
    fixup.setPerfectTime(true);
    GstClockTime pts = 0;
    GstClockTime dts = 77;
    fixup.apply(pts, dts);
    EXPECT_EQ(pts, 0u);
    EXPECT_EQ(dts, 0u) << "a decoding time below zero cannot be written";
    // Eight days of 29.97: the grid is still exact (a 64-bit product would have wrapped).
    const guint64 frames = 20000000;
    for (guint64 n = 1; n <= frames; ++n) {
        const unsigned __int128 exact = static_cast<unsigned __int128>(n) * 1001u * 1000000000u / 30000u;
        pts = static_cast<GstClockTime>(exact) + 1000; // a microsecond late
        fixup.apply(pts, dts);
        if (pts != static_cast<GstClockTime>(exact)) {
            FAIL() << "frame " << n << ": " << pts << " instead of " << static_cast<GstClockTime>(exact);
        }
    }
    EXPECT_TRUE(fixup.isPerfectTime());
}

// Pictures dropped in front of the encoder leave gaps: with the gaps allowed, each picture keeps
// the place on the grid nearest its own time; without, every picture takes the next place.
TEST_F(EncoderElementsTest, PicturesAfterAGapKeepTheirOwnPlacesOnTheGrid)
{
    // Place k of a 30/1 grid that starts at 1 s: 1 s + k/30 s, rounded down to the nanosecond.
    const auto place = [](guint64 k) { return kSecond + k * kSecond / 30; };
    struct Case {
        const char* name;
        bool gapsAllowed;
        std::vector<GstClockTime> in;
        std::vector<GstClockTime> out;
    };
    const Case cases[] = {
        {"pictures on the grid with gaps",
         true,
         {place(0), place(1), place(2), place(5), place(6), place(9)},
         {place(0), place(1), place(2), place(5), place(6), place(9)}},
        {"late and early by less than half a frame, with gaps",
         true,
         {place(0), place(1) + 12000000, place(4) - 15000000, place(5) + 16000000, place(8)},
         {place(0), place(1), place(4), place(5), place(8)}},
        {"a gap of two seconds keeps the grid",
         true,
         {place(0), place(1), place(61), place(62)},
         {place(0), place(1), place(61), place(62)}},
        {"without gaps allowed the pictures take the places in turn",
         false,
         {place(0), place(1), place(2), place(5), place(6), place(9)},
         {place(0), place(1), place(2), place(3), place(4), place(5)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VexaGstTimestampFixup fixup;
        ASSERT_TRUE(fixup.setFrameRate(30, 1));
        fixup.setPerfectTime(true);
        fixup.setPicturesMayBeMissing(c.gapsAllowed);
        std::vector<GstClockTime> out;
        std::vector<GstClockTime> decoding;
        for (GstClockTime pts : c.in) {
            GstClockTime dts = GST_CLOCK_TIME_NONE;
            EXPECT_FALSE(fixup.apply(pts, dts)) << "the grid restarted";
            out.push_back(pts);
            decoding.push_back(dts);
        }
        EXPECT_EQ(out, c.out);
        for (size_t i = 0; i < out.size(); ++i) {
            EXPECT_EQ(decoding[i], out[i] - 33333333) << i;
        }
        EXPECT_TRUE(fixup.isPerfectTime());
    }
}

// --- Real encodes through the stand-ins --------------------------------------------------------

// Buffers and caps leaving a pad.
struct PadRecorder {
    QList<GstClockTime> pts;
    QString caps;
    int keyFrames = 0;
    static GstPadProbeReturn onData(GstPad* pad, GstPadProbeInfo* info, gpointer self)
    {
        auto* recorder = static_cast<PadRecorder*>(self);
        if (GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info)) {
            recorder->pts << GST_BUFFER_PTS(buffer);
            if (!GST_BUFFER_FLAG_IS_SET(buffer, GST_BUFFER_FLAG_DELTA_UNIT)) {
                ++recorder->keyFrames;
            }
            if (recorder->caps.isEmpty()) {
                GstCaps* caps = gst_pad_get_current_caps(pad);
                if (caps) {
                    gchar* text = gst_caps_to_string(caps);
                    recorder->caps = QString::fromUtf8(text);
                    g_free(text);
                    gst_caps_unref(caps);
                }
            }
        }
        return GST_PAD_PROBE_OK;
    }
};

TEST_F(EncoderElementsTest, TheSoftwareEncoderEncodesOnTheGridInTheAskedFormat)
{
    GstElement* pipeline = gst_pipeline_new(nullptr);
    GError* error = nullptr;
    GstElement* source = gst_parse_bin_from_description(
        "videotestsrc num-buffers=45 pattern=ball ! capsfilter caps=\"video/x-raw,format=NV12,width=320,height=240,framerate=30/1\"", TRUE, &error);
    ASSERT_NE(source, nullptr) << (error ? error->message : "");
    gst_bin_add(GST_BIN(pipeline), source);
    SoftwareH264EncodingProfile video;
    video.setResolution(QSize(320, 240));
    video.setFrameRate(VexaGstFrameRate(30, 1));
    video.setProfile(H264_PROFILE_MAIN);
    video.setKeyFrameInterval(15);
    VexaGstEncoder encoder(3, videoProfile(video));
    VexaGstSourceInfo info;
    info.setSize(QSize(320, 240));
    info.setFrameRate(30, 1);
    H264InputFormat avc(H264InputFormat::STREAM_FORMAT_AVC);
    ASSERT_TRUE(encoder.createGraph(&info, VIDEO_FORMAT_NV12, true, false, &avc, false, pipeline, true));
    EXPECT_TRUE(encoder.isReady());
    // Built once: a second call changes nothing.
    EXPECT_TRUE(encoder.createGraph(&info, VIDEO_FORMAT_NV12, true, false, &avc, false, pipeline, true));
    EXPECT_FALSE(encoder.isGraphConnected());
    GstPad* sourcePad = gst_element_get_static_pad(source, "src");
    ASSERT_TRUE(encoder.connectGraph(sourcePad, nullptr));
    EXPECT_TRUE(encoder.isGraphConnected());
    GstPad* out = encoder.getTeeSrcPad(VEXA_MEDIA_TYPE_VIDEO);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(encoder.getTeeSrcPad(VEXA_MEDIA_TYPE_AUDIO), nullptr);
    GstElement* sink = gst_element_factory_make("fakesink", nullptr);
    gst_bin_add(GST_BIN(pipeline), sink);
    GstPad* sinkPad = gst_element_get_static_pad(sink, "sink");
    ASSERT_EQ(gst_pad_link(out, sinkPad), GST_PAD_LINK_OK);
    PadRecorder recorder;
    gst_pad_add_probe(out, GST_PAD_PROBE_TYPE_BUFFER, PadRecorder::onData, &recorder, nullptr);
    EXPECT_TRUE(lumi::test::runToEos(pipeline, 60 * GST_SECOND));
    EXPECT_EQ(recorder.pts.size(), 45);
    EXPECT_TRUE(recorder.caps.contains(QLatin1String("stream-format=(string)avc"))) << recorder.caps.toStdString();
    EXPECT_TRUE(recorder.caps.contains(QLatin1String("profile=(string)main"))) << recorder.caps.toStdString();
    EXPECT_EQ(recorder.keyFrames, 3); // every 15th of 45 frames
    QList<GstClockTime> sorted = recorder.pts;
    std::sort(sorted.begin(), sorted.end());
    // (x264 shifts its output times by a constant so that decoding times never go below zero.)
    for (int i = 0; i < sorted.size(); ++i) {
        EXPECT_EQ(sorted.at(i) - sorted.first(), gst_util_uint64_scale(static_cast<guint64>(i), GST_SECOND, 30)) << i;
    }
    gst_object_unref(sourcePad);
    gst_object_unref(sinkPad);
    gst_object_unref(out);
    gst_object_unref(pipeline);
}

TEST_F(EncoderElementsTest, TheTransportStreamMuxerWritesH264AndAac)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.ts"));
    const QByteArray description =
        QStringLiteral("videotestsrc num-buffers=60 ! video/x-raw,width=320,height=240,framerate=30/1 ! "
                       "ama23enc ! video/x-h264,stream-format=byte-stream ! vexatsmux name=m ! filesink location=%1 "
                       "audiotestsrc num-buffers=94 ! audio/x-raw,rate=48000 ! voaacenc ! aacparse ! m.")
            .arg(path)
            .toUtf8();
    GError* error = nullptr;
    GstElement* pipeline = gst_parse_launch(description.constData(), &error);
    ASSERT_NE(pipeline, nullptr) << (error ? error->message : "");
    EXPECT_TRUE(lumi::test::runToEos(pipeline, 60 * GST_SECOND));
    gst_object_unref(pipeline);
    const lumi::test::ProbedFile probed = lumi::test::probeFile(path);
    ASSERT_TRUE(probed.ok);
    EXPECT_TRUE(probed.formatName.contains(QLatin1String("mpegts")));
    EXPECT_EQ(probed.videoCodec, QStringLiteral("h264"));
    EXPECT_EQ(probed.audioCodec, QStringLiteral("aac"));
    EXPECT_NEAR(probed.duration, 2.0, 0.1);
    EXPECT_EQ(lumi::test::countVideoFrames(path), 60);
}

// The decode times (seconds) of a file's packets per stream, in file order.
QMap<int, QList<double>> packetTimes(const QString& path)
{
    QMap<int, QList<double>> times;
    QProcess ffprobe;
    ffprobe.start(QStringLiteral("ffprobe"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                                              QStringLiteral("packet=stream_index,dts_time"), QStringLiteral("-of"),
                                              QStringLiteral("csv=p=0"), path});
    if (!ffprobe.waitForFinished(60000)) {
        return times;
    }
    for (const QString& line : QString::fromUtf8(ffprobe.readAllStandardOutput()).split(QLatin1Char('\n'))) {
        const QStringList fields = line.trimmed().split(QLatin1Char(','));
        if (fields.size() >= 2 && fields[1] != QLatin1String("N/A")) {
            times[fields[0].toInt()].append(fields[1].toDouble());
        }
    }
    return times;
}

// The packet times of a file that should hold a picture stream and then a sound stream.
struct TwoTracks {
    int streams = 0;
    QList<double> pictures;
    QList<double> sound;

    // Both streams there and no other, with at least that many packets each.
    ::testing::AssertionResult atLeast(int minPictures, int minSound) const
    {
        if (streams != 2 || pictures.size() < minPictures || sound.size() < minSound) {
            return ::testing::AssertionFailure() << streams << " streams, " << pictures.size() << " picture and "
                                                 << sound.size() << " sound packets (wanted 2 streams, "
                                                 << minPictures << " and " << minSound << ")";
        }
        return ::testing::AssertionSuccess();
    }
};

TwoTracks twoTracks(const QString& path)
{
    const QMap<int, QList<double>> times = packetTimes(path);
    TwoTracks tracks;
    tracks.streams = times.size();
    if (!times.isEmpty()) {
        tracks.pictures = times.first();
        tracks.sound = times.last();
    }
    return tracks;
}

// Notes the running time of the first buffer, or of every buffer, that passes a pad.
// The running time of a probed buffer on a pad that has its segment.
GstClockTime probedRunningTime(GstPad* pad, GstPadProbeInfo* info)
{
    GstEvent* event = gst_pad_get_sticky_event(pad, GST_EVENT_SEGMENT, 0);
    const GstSegment* segment = nullptr;
    gst_event_parse_segment(event, &segment);
    const GstClockTime t =
        gst_segment_to_running_time(segment, GST_FORMAT_TIME, GST_BUFFER_PTS(GST_PAD_PROBE_INFO_BUFFER(info)));
    gst_event_unref(event);
    return t;
}

class BufferTimes {
public:
    BufferTimes(GstPad* pad, bool all) : m_all(all)
    {
        gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_BUFFER, onBuffer, this, nullptr);
    }
    QList<GstClockTime> times() const
    {
        QMutexLocker lock(&m_lock);
        return m_times;
    }

private:
    static GstPadProbeReturn onBuffer(GstPad* pad, GstPadProbeInfo* info, gpointer data)
    {
        auto* self = static_cast<BufferTimes*>(data);
        GstEvent* event = gst_pad_get_sticky_event(pad, GST_EVENT_SEGMENT, 0);
        const GstSegment* segment = nullptr;
        if (event) {
            gst_event_parse_segment(event, &segment);
            QMutexLocker lock(&self->m_lock);
            self->m_times.append(gst_segment_to_running_time(segment, GST_FORMAT_TIME,
                                                             GST_BUFFER_PTS(GST_PAD_PROBE_INFO_BUFFER(info))));
            gst_event_unref(event);
        }
        return self->m_all ? GST_PAD_PROBE_OK : GST_PAD_PROBE_REMOVE;
    }

    bool m_all;
    mutable QMutex m_lock;
    QList<GstClockTime> m_times;
};

// Counts the buffers a pad's probes see (the pictures a graph puts out, linked or not).
class PassCount {
public:
    explicit PassCount(GstPad* pad) : m_pad(GST_PAD(gst_object_ref(pad)))
    {
        m_probe = gst_pad_add_probe(
            m_pad, GST_PAD_PROBE_TYPE_BUFFER,
            [](GstPad*, GstPadProbeInfo*, gpointer data) {
                ++*static_cast<std::atomic<int>*>(data);
                return GST_PAD_PROBE_OK;
            },
            &m_count, nullptr);
    }
    ~PassCount()
    {
        gst_pad_remove_probe(m_pad, m_probe);
        gst_object_unref(m_pad);
    }
    PassCount(const PassCount&) = delete;
    PassCount& operator=(const PassCount&) = delete;
    int count() const { return m_count.load(); }
    // True once `more` buffers have passed since `from` (false after a generous time-out):
    // the stream has run that many pictures' time, however fast the machine runs it.
    bool waitFor(int from, int more) const
    {
        return lumi::test::waitEvents([&] { return m_count.load() >= from + more; }, 60000);
    }

private:
    GstPad* m_pad;
    gulong m_probe = 0;
    std::atomic<int> m_count{0};
};

// A recording fed as an encoder's tees feed one: a live H.264 source (every picture a key frame,
// 320x240 at 30/1) ending in the tee "v" and a live AAC source ending in the tee "a", a pad of
// each tee requested for it, not linked yet. The video source takes `videoOptions`, `videoTail`
// stands between the encoder's output and its tee, `audioCaps` are the tone's raw caps.
struct TeeRecording {
    GstElement* pipeline = nullptr;
    std::unique_ptr<VexaGstRecordSink> sink;
    GstElement* v = nullptr;
    GstElement* a = nullptr;
    GstPad* video = nullptr;
    GstPad* audio = nullptr;

    bool make(FILE_FORMAT format, const QString& path, const char* videoOptions = "", const char* videoTail = "",
              const char* audioCaps = "rate=48000,channels=2")
    {
        const QByteArray description =
            QStringLiteral("videotestsrc is-live=true %1 ! video/x-raw,width=320,height=240,framerate=30/1 ! "
                           "ama23enc max-keyframe-interval=1 ! video/x-h264,stream-format=byte-stream ! %2"
                           "tee name=v allow-not-linked=true "
                           "audiotestsrc is-live=true samplesperbuffer=1024 ! audio/x-raw,%3 ! voaacenc ! "
                           "aacparse ! tee name=a allow-not-linked=true")
                .arg(QLatin1String(videoOptions), QLatin1String(videoTail), QLatin1String(audioCaps))
                .toUtf8();
        GError* error = nullptr;
        pipeline = gst_parse_launch(description.constData(), &error);
        if (!pipeline) {
            ADD_FAILURE() << (error ? error->message : "no pipeline");
            g_clear_error(&error);
            return false;
        }
        VexaGstRecordParam param(format, path);
        sink = std::make_unique<VexaGstRecordSink>(0, pipeline, &param, nullptr);
        if (!sink->createGraph(MEDIA_CODEC_H264, MEDIA_CODEC_AAC, nullptr)) {
            ADD_FAILURE() << "the recording's elements were not made";
            return false;
        }
        v = gst_bin_get_by_name(GST_BIN(pipeline), "v");
        a = gst_bin_get_by_name(GST_BIN(pipeline), "a");
        video = gst_element_request_pad_simple(v, "src_%u");
        audio = gst_element_request_pad_simple(a, "src_%u");
        return true;
    }
    // Stops the recording as a graph ends one (the file gets its end of stream), waits for that
    // end and frees the pipeline, the pads and the sink.
    void finish()
    {
        sink->stop();
        GstBus* bus = gst_element_get_bus(pipeline);
        GstMessage* message = gst_bus_timed_pop_filtered(bus, 60 * GST_SECOND,
                                                         static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
        EXPECT_TRUE(message && GST_MESSAGE_TYPE(message) == GST_MESSAGE_EOS);
        if (message) {
            gst_message_unref(message);
        }
        gst_object_unref(bus);
        gst_element_set_state(pipeline, GST_STATE_NULL);
        gst_element_release_request_pad(v, video);
        gst_element_release_request_pad(a, audio);
        for (GstObject* object :
             {GST_OBJECT(video), GST_OBJECT(audio), GST_OBJECT(v), GST_OBJECT(a), GST_OBJECT(pipeline)}) {
            gst_object_unref(object);
        }
        sink.reset();
    }
};

// A recording whose audio begins before its first picture, from live sources as a graph has
// them: the pictures (every one a key frame) reach it from 150 ms on, the audio at once in
// buffers of 1024 samples at 48 kHz (21.33 ms), so one of them is likely to reach across the
// first picture. The file starts with its first
// picture; the audio follows from the first buffer that starts at or after it, interleaved with
// the pictures, and ends with them when the recording stops.
TEST_F(EncoderElementsTest, ARecordingsAudioStartsWithItsFirstPictureInEveryContainer)
{
    struct Case {
        FILE_FORMAT format;
        const char* file;
        bool timed; // AVI keeps no times: its audio starts with the file and runs sample after sample
    };
    const Case cases[] = {{FILE_FORMAT_FLV, "a.flv", true}, {FILE_FORMAT_MKV, "a.mkv", true},
                          {FILE_FORMAT_MP4, "a.mp4", true}, {FILE_FORMAT_MOV, "a.mov", true},
                          {FILE_FORMAT_TS, "a.ts", true},   {FILE_FORMAT_AVI, "a.avi", false}};
    QTemporaryDir dir;
    for (const Case& c : cases) {
        const QString path = dir.filePath(QString::fromLatin1(c.file));
        SCOPED_TRACE(c.file);
        // The running time of the first sound; the pictures of the first 150 ms after it are
        // dropped, so that the audio always begins before the pictures (on a loaded machine the
        // live sound source may start a few hundred milliseconds after the pictures).
        std::atomic<GstClockTime> firstSound{GST_CLOCK_TIME_NONE};
        TeeRecording recording;
        ASSERT_TRUE(recording.make(c.format, path, "timestamp-offset=100000000"));
        GstPad* video = recording.video;
        gst_pad_add_probe(
            recording.audio, GST_PAD_PROBE_TYPE_BUFFER,
            [](GstPad* pad, GstPadProbeInfo* info, gpointer data) {
                static_cast<std::atomic<GstClockTime>*>(data)->store(probedRunningTime(pad, info));
                return GST_PAD_PROBE_REMOVE;
            },
            &firstSound, nullptr);
        gst_pad_add_probe(
            video, GST_PAD_PROBE_TYPE_BUFFER,
            [](GstPad* pad, GstPadProbeInfo* info, gpointer data) {
                const GstClockTime sound = static_cast<std::atomic<GstClockTime>*>(data)->load();
                const GstClockTime t = probedRunningTime(pad, info);
                return !GST_CLOCK_TIME_IS_VALID(sound) || t < sound + 150 * GST_MSECOND ? GST_PAD_PROBE_DROP
                                                                                        : GST_PAD_PROBE_OK;
            },
            &firstSound, nullptr);
        BufferTimes firstPicture(video, false);
        BufferTimes sounds(recording.audio, true);
        EXPECT_TRUE(recording.sink->connectGraph(video, recording.audio));
        // A second and a half of the stream: 45 pictures at 30 per second.
        {
            PassCount pictures(video);
            gst_element_set_state(recording.pipeline, GST_STATE_PLAYING);
            EXPECT_TRUE(pictures.waitFor(0, 45));
        }
        recording.finish();

        // Where the first audio buffer that starts at or after the first picture lies.
        ASSERT_EQ(firstPicture.times().size(), 1);
        const GstClockTime pictureStart = firstPicture.times().first();
        GstClockTime soundStart = GST_CLOCK_TIME_NONE;
        for (GstClockTime t : sounds.times()) {
            if (t >= pictureStart) {
                soundStart = t;
                break;
            }
        }
        ASSERT_TRUE(GST_CLOCK_TIME_IS_VALID(soundStart));
        ASSERT_GT(pictureStart, sounds.times().first() + 1024 * GST_SECOND / 48000) << "the audio began before the pictures";

        const TwoTracks tracks = twoTracks(path);
        ASSERT_TRUE(tracks.atLeast(20, 20));
        const QList<double>& pictures = tracks.pictures;
        const QList<double>& sound = tracks.sound;
        EXPECT_NEAR(sound.first() - pictures.first(), c.timed ? double(soundStart - pictureStart) / GST_SECOND : 0.0, 0.0015)
            << "the first audio";
        for (int i = 1; i < sound.size(); ++i) {
            ASSERT_GT(sound[i], sound[i - 1]) << "audio packet " << i;
        }
        // The audio ends with the pictures (the end of the last one), not before the last few.
        const double videoEnd = pictures.last() + 1.0 / 30 - pictures.first();
        EXPECT_LT(sound.last() - pictures.first(), videoEnd + 0.0015);
        EXPECT_GT(sound.last() - pictures.first(), videoEnd - 0.25);
        EXPECT_EQ(lumi::test::decodeErrors(path).toStdString(), std::string());
    }
}

// A recording whose video reaches it late (behind an encoder that holds pictures, on a slow
// machine): the muxer holds the audio that came in ahead of the video, and writes it when the
// recording ends. Long audio packets (1024 samples at 8 kHz, 128 ms) make any of it that lies
// past the last picture plain. The audio ends with the pictures in every timed container.
TEST_F(EncoderElementsTest, ARecordingsAudioEndsWithItsPicturesWhenTheVideoComesLate)
{
    const std::pair<FILE_FORMAT, const char*> cases[] = {
        {FILE_FORMAT_MKV, "lag.mkv"}, {FILE_FORMAT_MP4, "lag.mp4"}, {FILE_FORMAT_FLV, "lag.flv"}, {FILE_FORMAT_TS, "lag.ts"}};
    QTemporaryDir dir;
    for (const auto& c : cases) {
        const QString path = dir.filePath(QString::fromLatin1(c.second));
        SCOPED_TRACE(c.second);
        TeeRecording recording;
        ASSERT_TRUE(recording.make(
            c.first, path, "",
            "queue max-size-buffers=0 max-size-bytes=0 max-size-time=0 min-threshold-time=400000000 ! ",
            "rate=8000,channels=1"));
        EXPECT_TRUE(recording.sink->connectGraph(recording.video, recording.audio));
        gst_element_set_state(recording.pipeline, GST_STATE_PLAYING);
        // Real time passes on purpose: the live sources record three and a half seconds (the
        // checks below count packets with room to spare).
        g_usleep(3500 * 1000);
        recording.finish();

        const TwoTracks tracks = twoTracks(path);
        ASSERT_TRUE(tracks.atLeast(30, 10));
        const QList<double>& pictures = tracks.pictures;
        const QList<double>& sound = tracks.sound;
        // Every audio packet starts within the pictures (the end of the last one); the last one
        // starts no more than a packet and a picture before that end.
        const double videoEnd = pictures.last() + 1.0 / 30;
        EXPECT_LT(sound.last(), videoEnd + 0.0015);
        EXPECT_GT(sound.last(), videoEnd - 1024.0 / 8000 - 2.0 / 30);
        EXPECT_EQ(lumi::test::decodeErrors(path).toStdString(), std::string());
    }
}

// A recording attached to a graph that has run for a while: its file's time starts with its
// first picture in both tracks, also when the video queue's thread is still passing the segment
// on as that picture comes in (a loaded machine; here it sleeps on it). Moved from the wrong
// thread, the segment would go out unmoved and the video start as late after the audio as the
// graph had run before the recording.
TEST_F(EncoderElementsTest, ARecordingsVideoStartsWithItsAudioWhenItsQueueIsSlowToPassTheSegmentOn)
{
    const std::pair<FILE_FORMAT, const char*> cases[] = {{FILE_FORMAT_MP4, "late.mp4"}, {FILE_FORMAT_TS, "late.ts"}};
    QTemporaryDir dir;
    for (const auto& c : cases) {
        const QString path = dir.filePath(QString::fromLatin1(c.second));
        SCOPED_TRACE(c.second);
        TeeRecording recording;
        ASSERT_TRUE(recording.make(c.first, path));
        // The queue behind the recording's video entrance is held up passing on the first segment
        // (the element after it sleeps on it), and the first picture comes in meanwhile.
        GstPad* entrance = gst_element_get_static_pad(recording.sink->getBin(), "video_sink");
        ASSERT_NE(entrance, nullptr);
        GstPad* target = gst_ghost_pad_get_target(GST_GHOST_PAD(entrance));
        GstElement* queue = gst_pad_get_parent_element(target);
        GstPad* queueOut = gst_element_get_static_pad(queue, "src");
        GstPad* next = gst_pad_get_peer(queueOut);
        ASSERT_NE(next, nullptr);
        gst_pad_add_probe(
            next, GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM,
            [](GstPad*, GstPadProbeInfo* info, gpointer) {
                if (GST_EVENT_TYPE(GST_PAD_PROBE_INFO_EVENT(info)) != GST_EVENT_SEGMENT) {
                    return GST_PAD_PROBE_OK;
                }
                g_usleep(400 * 1000);
                return GST_PAD_PROBE_REMOVE;
            },
            nullptr, nullptr);
        BufferTimes firstPicture(entrance, false);
        BufferTimes sounds(recording.audio, true);
        for (GstObject* object :
             {GST_OBJECT(entrance), GST_OBJECT(target), GST_OBJECT(queue), GST_OBJECT(queueOut), GST_OBJECT(next)}) {
            gst_object_unref(object);
        }
        // Once linked, the segment goes ahead of the first picture (sent before a buffer's probes).
        gst_pad_add_probe(
            recording.video, GST_PAD_PROBE_TYPE_BUFFER,
            [](GstPad* pad, GstPadProbeInfo*, gpointer) {
                if (!gst_pad_is_linked(pad)) {
                    return GST_PAD_PROBE_OK;
                }
                g_usleep(150 * 1000);
                return GST_PAD_PROBE_REMOVE;
            },
            nullptr, nullptr);
        // The graph runs a second (30 pictures) before the recording is attached to it, which
        // then records a second and a half (45 more).
        {
            // Counted where the graph's pictures enter its tee (its pad for the recording takes
            // none while unlinked).
            GstPad* graphOut = gst_element_get_static_pad(recording.v, "sink");
            {
                PassCount pictures(graphOut);
                gst_element_set_state(recording.pipeline, GST_STATE_PLAYING);
                EXPECT_TRUE(pictures.waitFor(0, 30));
                const int atConnect = pictures.count();
                EXPECT_TRUE(recording.sink->connectGraph(recording.video, recording.audio));
                EXPECT_TRUE(pictures.waitFor(atConnect, 45));
            }
            gst_object_unref(graphOut);
        }
        recording.finish();

        ASSERT_EQ(firstPicture.times().size(), 1);
        // (A loaded machine's live test pattern falls a little behind the clock.)
        ASSERT_GT(firstPicture.times().first(), 500 * GST_MSECOND) << "the recording began with the graph";
        const TwoTracks tracks = twoTracks(path);
        ASSERT_TRUE(tracks.atLeast(20, 20));
        const QList<double>& pictures = tracks.pictures;
        const QList<double>& sound = tracks.sound;
        // Both tracks start together: the audio with its first buffer at or after the first
        // picture (a loaded machine's sound may reach the recording later than that picture;
        // unmoved, the video would start as late as the graph's time at its first picture, over
        // half a second; the exact start of the audio is the test above's).
        GstClockTime soundStart = GST_CLOCK_TIME_NONE;
        for (GstClockTime t : sounds.times()) {
            if (t >= firstPicture.times().first()) {
                soundStart = t;
                break;
            }
        }
        ASSERT_TRUE(GST_CLOCK_TIME_IS_VALID(soundStart));
        EXPECT_NEAR(sound.first() - pictures.first(), double(soundStart - firstPicture.times().first()) / GST_SECOND, 0.1);
        // Both tracks end together, about 1.5 s after they began.
        EXPECT_NEAR(pictures.last() - pictures.first(), 1.5, 0.5);
        EXPECT_NEAR(sound.last() - pictures.first(), pictures.last() + 1.0 / 30 - pictures.first(), 0.25);
        const lumi::test::ProbedFile probed = lumi::test::probeFile(path);
        ASSERT_TRUE(probed.ok);
        EXPECT_EQ(probed.width, 320);
        EXPECT_EQ(probed.height, 240);
    }
}

TEST_F(EncoderElementsTest, PerfectTimeKeepsPassedThroughTimesIncreasing)
{
    GstHarness* h = gst_harness_new("vexaperfecttime");
    gst_harness_set_src_caps_str(h, "video/x-h264, stream-format=byte-stream, alignment=au");
    const GstClockTime in[] = {0, 33, 33, 20, 100};
    const GstClockTime expected[] = {0, 33, 34, 35, 100};
    for (int i = 0; i < 5; ++i) {
        GstBuffer* buffer = gst_buffer_new_allocate(nullptr, 8, nullptr);
        GST_BUFFER_PTS(buffer) = in[i];
        GST_BUFFER_DTS(buffer) = in[i] + 50;
        ASSERT_EQ(gst_harness_push(h, buffer), GST_FLOW_OK);
        GstBuffer* out = gst_harness_pull(h);
        EXPECT_EQ(GST_BUFFER_PTS(out), expected[i]) << i;
        EXPECT_LE(GST_BUFFER_DTS(out), GST_BUFFER_PTS(out)) << i;
        gst_buffer_unref(out);
    }
    gst_harness_teardown(h);
}

// --- Encoder detection ---------------------------------------------------------------------------

bool inspectorOffers(const char* name)
{
    QProcess inspect;
    inspect.start(QStringLiteral("gst-inspect-1.0"), {QStringLiteral("--exists"), QString::fromLatin1(name)});
    return inspect.waitForFinished(60000) && inspect.exitStatus() == QProcess::NormalExit && inspect.exitCode() == 0;
}

TEST_F(EncoderElementsTest, DetectionListsWhatGstInspectOffersAndNothingElse)
{
    // What gst-inspect-1.0 (a separate program with the same plug-in path) says exists.
    const bool x264 = inspectorOffers("x264enc");
    const bool x265 = inspectorOffers("x265enc");
    const bool software = inspectorOffers("ama23enc") && x264;
    const bool vaapi264 = inspectorOffers("vaapih264enc");
    const bool vaapi265 = inspectorOffers("vaapih265enc");
    const bool hw264 = inspectorOffers("v4l2h264enc");
    const bool hw265 = inspectorOffers("v4l2h265enc");
    QList<VIDEO_ENCODER> video;
    if (software) video << VIDEO_ENCODER_SOFTWARE_H264;
    if (vaapi264) video << VIDEO_ENCODER_VAAPI_H264;
    if (vaapi265) video << VIDEO_ENCODER_VAAPI_H265;
    if (x264) video << VIDEO_ENCODER_VTENC_H264;
    if (x264 && hw264) video << VIDEO_ENCODER_VTENC_HW_H264;
    if (x265 && hw265) video << VIDEO_ENCODER_VTENC_HW_H265;
    QList<AUDIO_ENCODER> audio;
    if (inspectorOffers("voaacenc")) audio << AUDIO_ENCODER_SOFTWARE_AAC;
    if (inspectorOffers("avenc_aac")) audio << AUDIO_ENCODER_ATENC_AAC;
    if (inspectorOffers("opusenc")) audio << AUDIO_ENCODER_OPUS;
    if (inspectorOffers("mulawenc")) audio << AUDIO_ENCODER_MULAW;
    if (inspectorOffers("lamemp3enc")) audio << AUDIO_ENCODER_MP3;

    VexaGstEncoderInfo info;
    EXPECT_EQ(info.getVideoEncoderList(), video);
    EXPECT_EQ(info.getAudioEncoderList(), audio);
    // This machine has the software encoders and no hardware encoder.
    EXPECT_TRUE(video.contains(VIDEO_ENCODER_SOFTWARE_H264));
    EXPECT_EQ(VexaGstEncoderInfo::checkVtencHwExist(MEDIA_CODEC_H264), hw264);
    EXPECT_EQ(VexaGstEncoderInfo::checkVtencHwExist(MEDIA_CODEC_H265), hw265);
    EXPECT_FALSE(VexaGstEncoderInfo::checkVtencHwExist(MEDIA_CODEC_AAC));
    EXPECT_FALSE(VexaGstEncoderInfo::checkEncoderExist("omxh264enc"));
    EXPECT_FALSE(info.getVideoEncoderList().contains(VIDEO_ENCODER_OMX_H264));
    // A second detection appends.
    info.initEncoderElementList();
    EXPECT_EQ(info.getVideoEncoderList(), video + video);
    EXPECT_EQ(info.getAudioEncoderList(), audio + audio);
}

} // namespace
