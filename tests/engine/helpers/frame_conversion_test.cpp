// Colour standard by picture size, sample conversion, RGB24 geometry and image files.
#include <gtest/gtest.h>

#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>
#include <memory>

#include "GraphHelper.h"
#include "LogCapture.h"
#include "TestFrames.h"

using lumi::test::LogCapture;
using lumi::test::TestFrame;

// Height alone decides in these rows: 720 and more gives 3, anything lower gives 1. A picture 100
// wide and 1080 high still gets 3, while 1280x719 gets 1.
TEST(FrameConversion, ColourStandardBySize)
{
    const std::pair<QSize, int> sizes[] = {{{1280, 720}, 3}, {{1280, 719}, 1}, {{640, 480}, 1},
                                           {{100, 1080}, 3}, {{3840, 2160}, 3}, {{0, 0}, 1}};
    for (const auto& [size, type] : sizes) {
        EXPECT_EQ(GraphHelper::getItuType(size), type) << size.width() << "x" << size.height();
    }
    LogCapture log;
    // The values 0 to 5 map to themselves. The neighbours on both sides, 6 and -1, fall back to
    // ITU_TYPE_BT709_COMPUTER and log one error each, so a bad value still yields a usable
    // standard.
    for (int t = 0; t <= 5; ++t) {
        EXPECT_EQ(GraphHelper::getItuRRecommendation(static_cast<ITU_TYPE>(t)), t);
    }
    EXPECT_EQ(GraphHelper::getItuRRecommendation(static_cast<ITU_TYPE>(6)), ITU_TYPE_BT709_COMPUTER);
    EXPECT_EQ(GraphHelper::getItuRRecommendation(static_cast<ITU_TYPE>(-1)), ITU_TYPE_BT709_COMPUTER);
    EXPECT_EQ(log.texts(QStringLiteral("ERROR"), QStringLiteral("GraphHelper")),
              QStringList({QStringLiteral("ITU_TYPE mapping failed"), QStringLiteral("ITU_TYPE mapping failed")}));
}

TEST(FrameConversion, SampleConversionCaps)
{
    auto frame = TestFrame::make("I420", 320, 240);
    ASSERT_TRUE(frame);
    struct Row {
        QSize size;
        const char* media;
        const char* format;
        const char* expectedName;
        int width, height;
    };
    // A size of -1 by -1 asks to keep the frame's own, hence 320x240 in the first and last rows;
    // the middle row scales to half.
    const Row rows[] = {
        {{-1, -1}, "video/x-raw", "RGB", "video/x-raw", 320, 240},
        {{160, 120}, "video/x-raw", "BGRx", "video/x-raw", 160, 120},
        {{-1, -1}, "image/jpeg", "RGB", "image/jpeg", 320, 240}, // no format field for JPEG
    };
    for (const Row& row : rows) {
        // The converted sample belongs to the caller and is released at the end of each round. The
        // caps and strings read from it are borrowed, so they must be used before that.
        GstSample* converted = GraphHelper::convertSample(frame->sample(), row.size, QLatin1String(row.media),
                                                          QLatin1String(row.format));
        ASSERT_NE(converted, nullptr) << row.media << " " << row.format;
        const GstStructure* s = gst_caps_get_structure(gst_sample_get_caps(converted), 0);
        EXPECT_STREQ(gst_structure_get_name(s), row.expectedName);
        int w = 0, h = 0;
        gst_structure_get_int(s, "width", &w);
        gst_structure_get_int(s, "height", &h);
        EXPECT_EQ(w, row.width);
        EXPECT_EQ(h, row.height);
        if (QLatin1String(row.media) == QLatin1String("video/x-raw")) {
            EXPECT_STREQ(gst_structure_get_string(s, "format"), row.format);
        }
        gst_sample_unref(converted);
    }
    LogCapture log;
    // Two ways to fail, told apart by the log: this string cannot be parsed as caps, while
    // "audio/x-raw" below parses but is nothing a video frame can be converted to. Both return
    // null.
    EXPECT_EQ(GraphHelper::convertSample(frame->sample(), QSize(-1, -1), QStringLiteral("video/x-raw,,,"),
                                         QStringLiteral("RGB")),
              nullptr);
    EXPECT_EQ(GraphHelper::convertSample(frame->sample(), QSize(-1, -1), QStringLiteral("audio/x-raw"), QString()),
              nullptr);
    const QStringList errors = log.texts(QStringLiteral("ERROR"), QStringLiteral("GraphHelper"));
    ASSERT_EQ(errors.size(), 2);
    EXPECT_EQ(errors[0], QStringLiteral("failed to create caps"));
    // Only the start of the message is compared; what follows it is not fixed by this test.
    EXPECT_TRUE(errors[1].startsWith(QStringLiteral("failed to convert sample"))) << errors[1].toStdString();
}

// The RGB24 buffer has the frame's size with rows of width x 3 bytes rounded up to four.
TEST(FrameConversion, RgbRowGeometry)
{
    // Worked out: 641 x 3 = 1923 rounds up to 1924, 640 x 3 = 1920 already divides by four, and
    // 642 x 3 = 1926 becomes 1928.
    const std::pair<int, int> widths[] = {{641, 1924}, {640, 1920}, {642, 1928}};
    for (const auto& [w, rowBytes] : widths) {
        auto frame = TestFrame::make("YUY2", w, 5, "bt601", "white");
        ASSERT_TRUE(frame);
        // The converters return a new array that the caller owns, so it goes into a holder that
        // frees it with delete[].
        std::unique_ptr<unsigned char[]> rgb(GraphHelper::convertYuy2ToRgb24(frame->data(), frame->meta()));
        // Last pixel of the last row is white and sits just before the row's padding.
        const unsigned char* last = rgb.get() + 4 * rowBytes + 3 * (w - 1);
        // For width 641 this pixel starts at 4 x 1924 + 3 x 640 = 9616 in a buffer of 9620 bytes,
        // leaving one byte of padding. With rows taken as 1923 bytes the data would end earlier.
        // White may lose a little in rounding, hence 253.
        EXPECT_GE(last[0], 253) << w;
        EXPECT_GE(last[2], 253) << w;
        EXPECT_GE(rgb[static_cast<size_t>(rowBytes) + 0], 253) << "second row starts at " << rowBytes;
    }
    // An empty description or size gives null. The input is a single byte, so the refusal has to
    // come before any pixel is read.
    VideoMeta empty;
    unsigned char byte = 0;
    EXPECT_EQ(GraphHelper::convertYuy2ToRgb24(nullptr, empty), nullptr);
    EXPECT_EQ(GraphHelper::convertNv12ToRgb24(&byte, empty), nullptr);
    EXPECT_EQ(GraphHelper::convertYv12ToRgb24(&byte, QSize(0, 0)), nullptr);
}

// A frame saved as PNG, JPEG and BMP reloads with its size, in the format asked for.
TEST(FrameConversion, ImageFilesInEveryFormat)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The odd width has padded rows and the even one has none. The saver is told only the size, so
    // it must work out the same rounded row length as the converter; otherwise the picture would
    // slant.
    for (const auto& [w, h] : {std::pair<int, int>{641, 481}, {640, 480}}) {
        auto frame = TestFrame::make("NV12", w, h, "bt601");
        ASSERT_TRUE(frame);
        std::unique_ptr<unsigned char[]> rgb(GraphHelper::convertNv12ToRgb24(frame->data(), frame->meta()));
        const std::pair<IMAGE_FORMAT, const char*> formats[] = {
            {IMAGE_FORMAT_PNG, "png"}, {IMAGE_FORMAT_JPEG, "jpeg"}, {IMAGE_FORMAT_BMP, "bmp"}};
        for (const auto& [format, name] : formats) {
            // The name has no extension, so the format argument alone decides what is written. Its
            // number in the name keeps the three files of a size apart.
            const QString path = dir.filePath(QStringLiteral("frame-%1-%2").arg(w).arg(format));
            ASSERT_TRUE(GraphHelper::saveRgb24ToImage(rgb.get(), QSize(w, h), format, path)) << name;
            QImageReader reader(path);
            // With no extension to go by, the reader identifies the file from its bytes, which
            // makes the next check one of the real content.
            reader.setDecideFormatFromContent(true);
            EXPECT_EQ(reader.format(), QByteArray(name)) << name;
            const QImage image = reader.read();
            ASSERT_FALSE(image.isNull()) << name;
            EXPECT_EQ(image.size(), QSize(w, h)) << name;
            // The red bar keeps its colour (JPEG within its loss).
            const QColor red = image.pixelColor(lumi::test::barCentre(5, w), h / 2);
            const int tolerance = format == IMAGE_FORMAT_JPEG ? 12 : 2;
            EXPECT_NEAR(red.red(), 255, tolerance) << name;
            EXPECT_NEAR(red.green(), 0, tolerance) << name;
            EXPECT_NEAR(red.blue(), 0, tolerance) << name;
        }
    }
    unsigned char pixel[4] = {0, 0, 0, 0};
    // One pixel is 3 bytes, rounded up to a row of 4, hence the array size. Missing directories
    // are not created: the save returns false, as it does for null data.
    EXPECT_FALSE(GraphHelper::saveRgb24ToImage(pixel, QSize(1, 1), IMAGE_FORMAT_PNG,
                                               dir.filePath(QStringLiteral("missing/dir/x.png"))));
    EXPECT_FALSE(GraphHelper::saveRgb24ToImage(nullptr, QSize(1, 1), IMAGE_FORMAT_PNG, dir.filePath(QStringLiteral("n"))));
}
