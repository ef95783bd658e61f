// Snapshot writing: the road each frame format takes, the files it leaves and its failures.
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>
#include <gst/video/video.h>

#include "GraphHelper.h"
#include "ImageHelper.h"
#include "LogCapture.h"
#include "TestFrames.h"

using lumi::test::LogCapture;
using lumi::test::TestFrame;

namespace {

// A copy of the frame's sample whose buffer carries a video meta describing its planes.
GstSample* withVideoMeta(const TestFrame& frame)
{
    // The deep copy keeps the frame's own buffer as it was: a meta can only be added to a writable
    // buffer, and other tests rely on frames without one.
    GstBuffer* buffer = gst_buffer_copy_deep(gst_sample_get_buffer(frame.sample()));
    const VideoMeta& m = frame.meta();
    gsize offsets[GST_VIDEO_MAX_PLANES] = {};
    gint strides[GST_VIDEO_MAX_PLANES] = {};
    // Only the planes in use are copied; the remaining entries stay zero from the initialisation
    // above.
    for (unsigned int i = 0; i < m.n_planes; ++i) {
        offsets[i] = m.offset[i];
        strides[i] = m.stride[i];
    }
    gst_buffer_add_video_meta_full(buffer, GST_VIDEO_FRAME_FLAG_NONE, static_cast<GstVideoFormat>(m.format),
                                   static_cast<guint>(m.width), static_cast<guint>(m.height), m.n_planes, offsets,
                                   strides);
    // The sample takes its own reference to the buffer, so the one held here is dropped. The
    // caller owns the returned sample and must unref it.
    GstSample* sample = gst_sample_new(buffer, gst_sample_get_caps(frame.sample()), nullptr, nullptr);
    gst_buffer_unref(buffer);
    return sample;
}

bool hasVideoMeta(GstSample* sample)
{
    return gst_buffer_get_video_meta(gst_sample_get_buffer(sample)) != nullptr;
}

// Samples the centre of each of the seven bars on the middle row and compares every channel within
// the tolerance. ASSERT leaves only this helper: after an unreadable file the calling test goes
// on.
void expectBars(const QString& path, int w, int h, int tolerance)
{
    const QImage image(path);
    ASSERT_FALSE(image.isNull()) << path.toStdString();
    EXPECT_EQ(image.size(), QSize(w, h));
    for (int i = 0; i < 7; ++i) {
        const QColor c = image.pixelColor(lumi::test::barCentre(i, w), h / 2);
        const lumi::test::Rgb want = lumi::test::barColours()[i];
        EXPECT_NEAR(c.red(), want.r, tolerance) << "bar " << i << " " << path.toStdString();
        EXPECT_NEAR(c.green(), want.g, tolerance) << "bar " << i << " " << path.toStdString();
        EXPECT_NEAR(c.blue(), want.b, tolerance) << "bar " << i << " " << path.toStdString();
    }
}

// Each test gets a new fixture and so an empty directory of its own; a file left by one test
// cannot satisfy the check of another.
class ImageHelperTest : public ::testing::Test {
protected:
    QString path(const QString& name) const { return m_dir.filePath(name); }
    QTemporaryDir m_dir;
};

} // namespace

TEST_F(ImageHelperTest, FormatNames)
{
    // 0 and 4 lie just outside the three formats and get the fallback text, which is compared
    // letter by letter.
    const std::pair<int, const char*> rows[] = {{1, "JPEG"}, {2, "PNG"}, {3, "BMP"}, {0, "unkown"}, {4, "unkown"}};
    for (const auto& [format, name] : rows) {
        EXPECT_EQ(ImageHelper::toString(static_cast<IMAGE_FORMAT>(format)), QLatin1String(name));
    }
    LogCapture log;
    // Compares addresses to see which converter is picked. YV12 has none to offer:
    // convertYv12ToRgb24 takes a size where the others take a frame description, so it does not
    // fit the common signature. The 3 in the message is the value of VIDEO_FORMAT_YV12.
    EXPECT_EQ(ImageHelper::getConvertRawToRgb24Function(VIDEO_FORMAT_YUY2), &GraphHelper::convertYuy2ToRgb24);
    EXPECT_EQ(ImageHelper::getConvertRawToRgb24Function(VIDEO_FORMAT_I420), &GraphHelper::convertI420ToRgb24);
    EXPECT_EQ(ImageHelper::getConvertRawToRgb24Function(VIDEO_FORMAT_NV12), &GraphHelper::convertNv12ToRgb24);
    EXPECT_EQ(ImageHelper::getConvertRawToRgb24Function(VIDEO_FORMAT_YV12), nullptr);
    EXPECT_EQ(log.texts(QStringLiteral("ERROR"), QStringLiteral("ImageHelper")),
              QStringList{QStringLiteral("unsupported format 3")});
}

// Every raw road, at an even and an odd size, as PNG and JPEG: the file has the frame's size
// and its bars.
TEST_F(ImageHelperTest, RawRoadsWriteTheFrame)
{
    const std::pair<const char*, VIDEO_FORMAT> formats[] = {
        {"YUY2", VIDEO_FORMAT_YUY2}, {"I420", VIDEO_FORMAT_I420}, {"NV12", VIDEO_FORMAT_NV12},
        {"YV12", VIDEO_FORMAT_YV12}, {"UYVY", VIDEO_FORMAT_UYVY}, {"NV21", VIDEO_FORMAT_NV21},
    };
    LogCapture log;
    // The odd size matters because the formats share chroma between neighbouring pixels, so the
    // last column, and in the 4:2:0 formats the last row, has no partner.
    for (const auto& [w, h] : {std::pair<int, int>{641, 481}, {640, 480}}) {
        for (const auto& [name, format] : formats) {
            auto frame = TestFrame::make(name, w, h, "bt601");
            ASSERT_TRUE(frame) << name;
            // The meta tells the converters where each plane starts and how long its rows are.
            // Without it a YUY2 frame would leave its own road for the fallback tested below.
            GstSample* sample = withVideoMeta(*frame);
            // The same sample is saved twice, so a save must not use it up or change it.
            for (const IMAGE_FORMAT image : {IMAGE_FORMAT_PNG, IMAGE_FORMAT_JPEG}) {
                SCOPED_TRACE(testing::Message() << name << " " << w << "x" << h << " image " << image);
                const QString file = path(QStringLiteral("%1-%2-%3").arg(QLatin1String(name)).arg(w).arg(image));
                ASSERT_TRUE(ImageHelper::saveRawSampleToImage(format, sample, image, file));
                // The media framework's own conversion (UYVY, NV21) rounds less closely.
                const bool ownRoad = format != VIDEO_FORMAT_UYVY && format != VIDEO_FORMAT_NV21;
                // 12 covers the loss of JPEG whatever the road, 2 the rounding of the own
                // converters, 8 that of the framework.
                expectBars(file, w, h, image == IMAGE_FORMAT_JPEG ? 12 : (ownRoad ? 2 : 8));
            }
            gst_sample_unref(sample);
        }
    }
    // A fallback logs errors even when it ends well, so an empty log shows that no frame took one.
    EXPECT_TRUE(log.texts(QStringLiteral("ERROR"), QStringLiteral("ImageHelper")).isEmpty());
}

TEST_F(ImageHelperTest, FrameWithoutVideoMetaFallsBackToTheFrameworkConversion)
{
    auto frame = TestFrame::make("YUY2", 640, 480, "bt601");
    ASSERT_TRUE(frame);
    // Wraps the frame's buffer as it is, without the helper above, so no meta is added.
    GstSample* plain = gst_sample_new(gst_sample_get_buffer(frame->sample()), gst_sample_get_caps(frame->sample()),
                                      nullptr, nullptr);
    // If the source attached a meta by itself there is nothing to fall back from, and the test is
    // skipped instead of checking the wrong road.
    if (hasVideoMeta(plain)) {
        gst_sample_unref(plain);
        GTEST_SKIP() << "the test source attached a video meta";
    }
    LogCapture log;
    EXPECT_TRUE(ImageHelper::saveRawSampleToImage(VIDEO_FORMAT_YUY2, plain, IMAGE_FORMAT_PNG, path("nometa.png")));
    // The own road reports its failure in two lines, then the framework takes over. The save still
    // returns true, so errors in the log do not mean a missing file.
    EXPECT_EQ(log.texts(QStringLiteral("ERROR"), QStringLiteral("ImageHelper")),
              QStringList({QStringLiteral("failed to get meta data"), QStringLiteral("failed to get video meta")}));
    expectBars(path("nometa.png"), 640, 480, 8); // the media framework's conversion
    gst_sample_unref(plain);
}

// The refusal belongs to ImageHelper: GraphHelper::saveRgb24ToImage does write BMP files. A caller
// who needs BMP cannot get it from here.
TEST_F(ImageHelperTest, BmpIsRefusedOnEveryRoad)
{
    // The closing error depends on the road the format takes, which is how a row shows where it
    // was refused.
    struct Row {
        const char* name;
        VIDEO_FORMAT format;
        const char* lastLine;
    };
    const Row rows[] = {
        {"YUY2", VIDEO_FORMAT_YUY2, "failed to save data to BMP"},
        {"YV12", VIDEO_FORMAT_YV12, "failed to save yv12 to BMP"},
        {"P010_10LE", VIDEO_FORMAT_P010_10LE, "unsupported output format BMP"},
        {"UYVY", VIDEO_FORMAT_UYVY, "failed to save data to BMP"},
    };
    for (const Row& row : rows) {
        auto frame = TestFrame::make(row.name, 64, 48);
        ASSERT_TRUE(frame) << row.name;
        GstSample* sample = withVideoMeta(*frame);
        LogCapture log;
        EXPECT_FALSE(ImageHelper::saveRawSampleToImage(row.format, sample, IMAGE_FORMAT_BMP, path("x.bmp"))) << row.name;
        const QStringList lines = log.texts(QStringLiteral("ERROR"), QStringLiteral("ImageHelper"));
        ASSERT_FALSE(lines.isEmpty());
        // Steps further in may log errors of their own first, so only the closing line is
        // compared.
        EXPECT_EQ(lines.last(), QLatin1String(row.lastLine)) << row.name;
        EXPECT_FALSE(QFile::exists(path("x.bmp")));
        gst_sample_unref(sample);
    }
    unsigned char pixel[4] = {};
    LogCapture log;
    EXPECT_FALSE(ImageHelper::saveRgb24ToImage(pixel, QSize(1, 1), IMAGE_FORMAT_BMP, path("y.bmp")));
    // Here 3 is the image format BMP, not the video format YV12 that gives the same text in
    // FormatNames.
    EXPECT_EQ(log.texts(QStringLiteral("ERROR"), QStringLiteral("ImageHelper")),
              QStringList{QStringLiteral("unsupported format 3")});
}

TEST_F(ImageHelperTest, TenBitFrames)
{
    auto frame = TestFrame::make("P010_10LE", 320, 240, "bt709");
    ASSERT_TRUE(frame);
    // The frame goes in without the helper's meta, unlike the 8-bit roads above, and is still
    // saved at full depth.
    ASSERT_TRUE(ImageHelper::saveRawSampleToImage(VIDEO_FORMAT_P010_10LE, frame->sample(), IMAGE_FORMAT_PNG,
                                                  path("deep.png")));
    QImageReader reader(path("deep.png"));
    const QImage png = reader.read();
    ASSERT_FALSE(png.isNull());
    EXPECT_EQ(png.size(), QSize(320, 240));
    EXPECT_FALSE(png.hasAlphaChannel());
    EXPECT_EQ(png.depth(), 64); // 16 bits a sample
    // Raw check of the header: 16-bit RGB (colour type 2), no alpha.
    QFile file(path("deep.png"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray head = file.read(32);
    // A PNG starts with 8 bytes of signature, then 4 of length, 4 of type, 4 of width and 4 of
    // height. That makes 24, so the bit depth is byte 24 and the colour type byte 25. The file is
    // read raw because the decoded image shows Qt's own layout, with 64 bits a pixel even without
    // alpha.
    EXPECT_EQ(static_cast<unsigned char>(head[24]), 16);
    EXPECT_EQ(static_cast<unsigned char>(head[25]), 2);
    expectBars(path("deep.png"), 320, 240, 3);

    ASSERT_TRUE(ImageHelper::saveRawSampleToImage(VIDEO_FORMAT_P010_10LE, frame->sample(), IMAGE_FORMAT_JPEG,
                                                  path("deep.jpg")));
    QFile jpeg(path("deep.jpg"));
    ASSERT_TRUE(jpeg.open(QIODevice::ReadOnly));
    // FF D8 opens every JPEG file. The length is given so that exactly these two bytes are
    // compared.
    EXPECT_TRUE(jpeg.read(2) == QByteArray("\xFF\xD8", 2));
    // The media framework encodes the limited-range picture as it is: sizes only.
    EXPECT_EQ(QImage(path("deep.jpg")).size(), QSize(320, 240));
}

TEST_F(ImageHelperTest, GlSampleSavedThroughSystemCaps)
{
    auto frame = TestFrame::make("RGBA", 1920, 1080);
    ASSERT_TRUE(frame);
    // Only the caps speak of GL memory; the buffer behind them is ordinary system memory. So the
    // test needs no GL context, and the save works only if those caps are not taken literally
    // during the conversion.
    GstCaps* glCaps = gst_caps_from_string(
        "video/x-raw(memory:GLMemory), format=RGBA, width=1920, height=1080, framerate=30/1");
    GstSample* glSample = gst_sample_new(gst_sample_get_buffer(frame->sample()), glCaps, nullptr, nullptr);
    gst_caps_unref(glCaps);
    // The frame is also scaled on the way: 1920x1080 divided by 6 gives 320x180.
    EXPECT_TRUE(ImageHelper::saveGlSampleToImage(glSample, IMAGE_FORMAT_PNG, QSize(320, 180), path("gl.png")));
    EXPECT_EQ(QImage(path("gl.png")).size(), QSize(320, 180));
    gst_sample_unref(glSample);
}

TEST_F(ImageHelperTest, UnwritablePaths)
{
    auto frame = TestFrame::make("NV12", 64, 48);
    auto deep = TestFrame::make("P010_10LE", 64, 48);
    ASSERT_TRUE(frame && deep);
    GstSample* sample = withVideoMeta(*frame);
    // None of these directories exist and saving does not create them, so the failure comes at the
    // very last step, after a good conversion.
    const QString bad = path(QStringLiteral("no/such/dir/shot.png"));
    {
        LogCapture log;
        EXPECT_FALSE(ImageHelper::saveRawSampleToImage(VIDEO_FORMAT_NV12, sample, IMAGE_FORMAT_PNG, bad));
        const QStringList lines = log.texts(QStringLiteral("ERROR"), QStringLiteral("ImageHelper"));
        // The first message belongs to the own road; the last one closes the whole attempt. What
        // is logged in between is left open.
        EXPECT_TRUE(lines.contains(QStringLiteral("failed to save rgb24 to PNG")));
        EXPECT_EQ(lines.last(), QStringLiteral("failed to save data to PNG"));
    }
    {
        LogCapture log;
        EXPECT_FALSE(ImageHelper::saveRawSampleToImage(VIDEO_FORMAT_P010_10LE, deep->sample(), IMAGE_FORMAT_PNG, bad));
        const QStringList lines = log.texts(QStringLiteral("ERROR"), QStringLiteral("ImageHelper"));
        // The ten-bit road is pinned line by line, from the innermost cause to the outermost: file
        // not opened, PNG not saved, data not saved.
        EXPECT_EQ(lines, QStringList({QStringLiteral("failed to open file [path: %1]").arg(bad),
                                      QStringLiteral("failed to save png"), QStringLiteral("failed to save data to PNG")}));
    }
    gst_sample_unref(sample);
}

// A frame description that reaches past the mapped data is refused, not read.
TEST_F(ImageHelperTest, FrameDescriptionOutsideTheDataIsRefused)
{
    auto frame = TestFrame::make("I420", 64, 48);
    ASSERT_TRUE(frame);
    GstBuffer* buffer = gst_buffer_copy_deep(gst_sample_get_buffer(frame->sample()));
    // The offsets are right: luma takes 64 x 48 = 3072 bytes and each chroma plane 32 x 24 = 768,
    // so the planes start at 0, 3072 and 3840 and the picture takes 4608 bytes. With a stride of
    // 640 the luma plane alone would need about 640 x 48 = 30720.
    gsize offsets[GST_VIDEO_MAX_PLANES] = {0, 64 * 48, 64 * 48 + 32 * 24};
    gint strides[GST_VIDEO_MAX_PLANES] = {640, 32, 32}; // luma stride far too large
    gst_buffer_add_video_meta_full(buffer, GST_VIDEO_FRAME_FLAG_NONE, GST_VIDEO_FORMAT_I420, 64, 48, 3, offsets, strides);
    GstSample* sample = gst_sample_new(buffer, gst_sample_get_caps(frame->sample()), nullptr, nullptr);
    gst_buffer_unref(buffer);
    LogCapture log;
    // Calls this road directly with its converter. Through saveRawSampleToImage a failure here
    // could be followed by the framework's conversion, which would hide the refusal.
    EXPECT_FALSE(ImageHelper::saveRawToImage(sample, IMAGE_FORMAT_PNG, path("bad.png"), &GraphHelper::convertI420ToRgb24));
    EXPECT_TRUE(log.texts(QStringLiteral("ERROR"), QStringLiteral("ImageHelper"))
                    .contains(QStringLiteral("failed to convert yuy2 to rgb24")));
    gst_sample_unref(sample);
}
