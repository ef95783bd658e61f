// The face landmark element on a real portrait (a public-domain NASA photograph of 512 x 512
// pixels: one face, eyes near (200, 113) and (245, 113), nose near (222, 135), chin near
// (225, 182), measured by eye on the picture). The tests use its top 320 rows: further down a
// round mission patch looks enough like a face to dlib's detector to be found in some formats. What the element reports: one record per face
// with its 68 points and box in the frame's pixels, for every frame format the camera
// delivers, for pictures shown turned or mirrored, with the detection interval honoured,
// and nothing at all while detection is off or without a model. Frames always pass untouched.
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTransform>
#include <cmath>
#include <cstring>
#include <functional>
#include <gst/check/gstharness.h>
#include <gst/gst.h>
#include <gst/video/video.h>
#include <gtest/gtest.h>
#include <vector>

namespace {

struct Record {
    qint32 points[68][2];
    float angle;
    float rotation[3];
    qint32 box[4];
};
static_assert(sizeof(Record) == 576, "the engine reads 576-byte records");

struct Point {
    double x, y;
};

// What one emission carried.
struct Report {
    int count = 0;
    std::vector<Record> records;
};

void collect(GstElement*, gint count, gpointer faces, gpointer data)
{
    auto* reports = static_cast<std::vector<Report>*>(data);
    Report report;
    report.count = count;
    const auto* records = static_cast<const Record*>(faces);
    report.records.assign(records, records + count);
    reports->push_back(report);
}

Point mean(const Record& r, int first, int last)
{
    Point p{0, 0};
    for (int i = first; i <= last; ++i) {
        p.x += r.points[i][0];
        p.y += r.points[i][1];
    }
    const int n = last - first + 1;
    return {p.x / n, p.y / n};
}

// A frame of the portrait (turned or mirrored as asked) in a raw format.
GstBuffer* frameOf(const QImage& picture, const char* format)
{
    const QImage rgbx = picture.convertToFormat(QImage::Format_RGBX8888);
    GstVideoInfo in;
    gst_video_info_set_format(&in, GST_VIDEO_FORMAT_RGBx, rgbx.width(), rgbx.height());
    GstBuffer* source = gst_buffer_new_allocate(nullptr, GST_VIDEO_INFO_SIZE(&in), nullptr);
    GstVideoFrame frame;
    gst_video_frame_map(&frame, &in, source, GST_MAP_WRITE);
    for (int y = 0; y < rgbx.height(); ++y) {
        memcpy(static_cast<guint8*>(GST_VIDEO_FRAME_PLANE_DATA(&frame, 0)) + y * GST_VIDEO_FRAME_PLANE_STRIDE(&frame, 0),
               rgbx.constScanLine(y), static_cast<size_t>(rgbx.width()) * 4);
    }
    gst_video_frame_unmap(&frame);
    GstVideoInfo out;
    gst_video_info_set_format(&out, gst_video_format_from_string(format), rgbx.width(), rgbx.height());
    GstBuffer* converted = gst_buffer_new_allocate(nullptr, GST_VIDEO_INFO_SIZE(&out), nullptr);
    GstVideoFrame a, b;
    gst_video_frame_map(&a, &in, source, GST_MAP_READ);
    gst_video_frame_map(&b, &out, converted, GST_MAP_WRITE);
    GstVideoConverter* converter = gst_video_converter_new(&in, &out, nullptr);
    gst_video_converter_frame(converter, &a, &b);
    gst_video_converter_free(converter);
    gst_video_frame_unmap(&a);
    gst_video_frame_unmap(&b);
    gst_buffer_unref(source);
    return converted;
}

class FaceSight : public ::testing::Test {
protected:
    static void SetUpTestSuite() { gst_init(nullptr, nullptr); }
    void SetUp() override
    {
        ASSERT_TRUE(portrait.load(QStringLiteral(LUMI_PORTRAIT))) << "python3-skimage is not installed";
        ASSERT_EQ(portrait.size(), QSize(512, 512));
        portrait = portrait.copy(0, 0, 512, 320);
        h = gst_harness_new("facesight");
        g_signal_connect(h->element, "face-landmark-info", G_CALLBACK(collect), &reports);
    }
    void TearDown() override { gst_harness_teardown(h); }

    void setCaps(const char* format, const QImage& picture)
    {
        gst_harness_set_src_caps_str(h, QStringLiteral("video/x-raw,format=%1,width=%2,height=%3,framerate=30/1")
                                            .arg(QLatin1String(format))
                                            .arg(picture.width())
                                            .arg(picture.height())
                                            .toUtf8()
                                            .constData());
    }
    // Pushes one frame and checks that it comes out as it went in.
    void pushUntouched(GstBuffer* frame)
    {
        GstBuffer* reference = gst_buffer_copy_deep(frame);
        GstBuffer* out = gst_harness_push_and_pull(h, frame);
        ASSERT_NE(out, nullptr);
        GstMapInfo a, b;
        gst_buffer_map(out, &a, GST_MAP_READ);
        gst_buffer_map(reference, &b, GST_MAP_READ);
        EXPECT_EQ(a.size, b.size);
        EXPECT_TRUE(a.size == b.size && memcmp(a.data, b.data, a.size) == 0);
        gst_buffer_unmap(out, &a);
        gst_buffer_unmap(reference, &b);
        gst_buffer_unref(out);
        gst_buffer_unref(reference);
    }
    // The portrait's single face, turned back into the upright picture's pixels by `back`.
    template <typename Back>
    void expectThePortraitsFace(const Report& report, Back back)
    {
        ASSERT_EQ(report.count, 1);
        const Record& r = report.records[0];
        auto at = [&](Point p) { return back(p); };
        const Point leftEye = at(mean(r, 36, 41));
        const Point rightEye = at(mean(r, 42, 47));
        const Point nose = at(mean(r, 30, 30));
        const Point mouth = at(mean(r, 48, 59));
        const Point chin = at(mean(r, 8, 8));
        EXPECT_NEAR(leftEye.x, 200, 14);
        EXPECT_NEAR(leftEye.y, 113, 14);
        EXPECT_NEAR(rightEye.x, 245, 14);
        EXPECT_NEAR(rightEye.y, 113, 14);
        EXPECT_NEAR(nose.x, 222, 14);
        EXPECT_NEAR(nose.y, 135, 14);
        EXPECT_GT(mouth.y, nose.y);
        EXPECT_GT(chin.y, mouth.y);
        EXPECT_NEAR(chin.y, 182, 16);
        // Upright in the shown picture: the eye line is about level.
        EXPECT_LT(std::fabs(r.angle), 15.0f);
        EXPECT_FLOAT_EQ(r.rotation[2], r.angle);
        // The box holds the eyes, nose and mouth.
        const Point corners[] = {at({double(r.box[0]), double(r.box[1])}),
                                 at({double(r.box[0] + r.box[2] - 1), double(r.box[1] + r.box[3] - 1)})};
        const double left = std::min(corners[0].x, corners[1].x), right = std::max(corners[0].x, corners[1].x);
        const double top = std::min(corners[0].y, corners[1].y), bottom = std::max(corners[0].y, corners[1].y);
        for (const Point& p : {leftEye, rightEye, nose, mouth}) {
            EXPECT_TRUE(p.x > left && p.x < right && p.y > top && p.y < bottom)
                << p.x << "," << p.y << " outside " << left << "," << top << " " << right << "," << bottom;
        }
        EXPECT_GT(r.box[2], 60);
        EXPECT_LT(r.box[2], 200);
    }

    QImage portrait;
    GstHarness* h = nullptr;
    std::vector<Report> reports;
};

TEST_F(FaceSight, FindsThePortraitsFaceInEveryCameraFormat)
{
    g_object_set(h->element, "face-detect-performance", 100, nullptr);
    // Off: frames pass and nothing is reported.
    setCaps("RGBx", portrait);
    pushUntouched(frameOf(portrait, "RGBx"));
    EXPECT_TRUE(reports.empty());

    g_object_set(h->element, "enable-face-landmark-detection", TRUE, nullptr);
    auto upright = [](Point p) { return p; };
    for (const char* format : {"RGBx", "I420", "NV12", "YUY2", "BGRA"}) {
        SCOPED_TRACE(format);
        reports.clear();
        setCaps(format, portrait);
        pushUntouched(frameOf(portrait, format));
        ASSERT_EQ(reports.size(), 1u);
        expectThePortraitsFace(reports[0], upright);
    }
}

TEST_F(FaceSight, LooksAtThePictureAsShownAndReportsFramePixels)
{
    g_object_set(h->element, "enable-face-landmark-detection", TRUE, "face-detect-performance", 100, nullptr);
    setCaps("I420", portrait);
    pushUntouched(frameOf(portrait, "I420"));
    ASSERT_EQ(reports.size(), 1u);
    ASSERT_EQ(reports[0].count, 1);
    const Record upright = reports[0].records[0];

    // The camera delivers the portrait (512 x 320) on its side (turned counter-clockwise); the
    // source shows it turned clockwise (flip mode 3). Upright (x, y) is (y, 511 - x) in the frame.
    const QImage sideways = portrait.transformed(QTransform().rotate(-90));
    auto fromSideways = [](Point p) { return Point{511 - p.y, p.x}; };
    // Mirrored left-right, shown mirrored back (flip mode 1): upright (x, y) is (511 - x, y).
    const QImage mirrored = portrait.mirrored(true, false);
    auto fromMirrored = [](Point p) { return Point{511 - p.x, p.y}; };
    // Upside down, shown turned (flip mode 4).
    const QImage upsideDown = portrait.transformed(QTransform().rotate(180));
    auto fromUpsideDown = [](Point p) { return Point{511 - p.x, 319 - p.y}; };

    const struct {
        const char* what;
        const QImage* picture;
        int flipMode;
        std::function<Point(Point)> back;
    } cases[] = {
        {"sideways", &sideways, 3, fromSideways},
        {"mirrored", &mirrored, 1, fromMirrored},
        {"upside down", &upsideDown, 4, fromUpsideDown},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        reports.clear();
        g_object_set(h->element, "flip-mode", c.flipMode, nullptr);
        setCaps("I420", *c.picture);
        pushUntouched(frameOf(*c.picture, "I420"));
        ASSERT_EQ(reports.size(), 1u);
        ASSERT_EQ(reports[0].count, 1);
        expectThePortraitsFace(reports[0], c.back);
        // The same face as in the upright picture, point by point.
        const Record& r = reports[0].records[0];
        for (int i = 0; i < 68; ++i) {
            const Point p = c.back({double(r.points[i][0]), double(r.points[i][1])});
            EXPECT_NEAR(p.x, upright.points[i][0], 3) << "point " << i;
            EXPECT_NEAR(p.y, upright.points[i][1], 3) << "point " << i;
        }
        EXPECT_NEAR(r.angle, upright.angle, 2.0);
    }

    // Shown as it comes, the sideways face is not upright anywhere: nothing is found, and
    // the report says so.
    reports.clear();
    g_object_set(h->element, "flip-mode", 0, nullptr);
    setCaps("I420", sideways);
    pushUntouched(frameOf(sideways, "I420"));
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].count, 0);
}

TEST_F(FaceSight, DetectsOnceEveryIntervalPlusOneFrames)
{
    g_object_set(h->element, "enable-face-landmark-detection", TRUE, "face-detect-interval", 2, nullptr);
    setCaps("I420", portrait);
    for (int i = 0; i < 7; ++i) {
        pushUntouched(frameOf(portrait, "I420"));
    }
    // Frames 0, 3 and 6.
    EXPECT_EQ(reports.size(), 3u);
    for (const Report& report : reports) {
        EXPECT_EQ(report.count, 1);
    }
}

TEST_F(FaceSight, AnUnreadableModelLeavesFramesAloneAndReportsNothing)
{
    QTemporaryDir folder;
    QFile model(folder.filePath(QStringLiteral("shape_predictor_68_face_landmarks.dat")));
    ASSERT_TRUE(model.open(QIODevice::WriteOnly));
    model.write("not a model");
    model.close();
    g_object_set(h->element, "enable-face-landmark-detection", TRUE, "res-folder",
                 folder.path().toUtf8().constData(), nullptr);
    setCaps("I420", portrait);
    for (int i = 0; i < 2; ++i) {
        pushUntouched(frameOf(portrait, "I420"));
    }
    EXPECT_TRUE(reports.empty());
}

} // namespace
