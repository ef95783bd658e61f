// Test cameras that put something real in front of the camera: an entry ending in
// ":picture=PATH" shows the picture, one ending in ":film=PATH" plays the film in real time and
// again from its start; an option without a file refuses the entry.
#include <QColor>
#include <QImage>
#include <QTemporaryDir>
#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <gtest/gtest.h>

namespace {

QTemporaryDir* g_dir = nullptr;

// A camera's frames, pulled through videoconvert as RGB 320x240.
class CameraReader {
public:
    explicit CameraReader(int index)
    {
        const QByteArray launch = QStringLiteral("lumitestcamerasrc device-index=%1 ! video/x-raw,width=320,height=240 "
                                                 "! videoconvert ! video/x-raw,format=RGB ! appsink name=out sync=false")
                                      .arg(index)
                                      .toUtf8();
        GError* error = nullptr;
        pipeline = gst_parse_launch(launch.constData(), &error);
        EXPECT_EQ(error, nullptr) << (error ? error->message : "");
        g_clear_error(&error);
        sink = gst_bin_get_by_name(GST_BIN(pipeline), "out");
    }
    ~CameraReader()
    {
        gst_element_set_state(pipeline, GST_STATE_NULL);
        gst_object_unref(sink);
        gst_object_unref(pipeline);
    }
    bool start() { return gst_element_set_state(pipeline, GST_STATE_PLAYING) != GST_STATE_CHANGE_FAILURE; }
    // The next frame as a picture; a null picture after 10 s without one.
    QImage next()
    {
        GstSample* sample = gst_app_sink_try_pull_sample(GST_APP_SINK(sink), 10 * GST_SECOND);
        if (!sample) {
            return QImage();
        }
        GstMapInfo map;
        GstBuffer* buffer = gst_sample_get_buffer(sample);
        QImage picture;
        if (gst_buffer_map(buffer, &map, GST_MAP_READ)) {
            picture = QImage(map.data, 320, 240, 320 * 3, QImage::Format_RGB888).copy();
            gst_buffer_unmap(buffer, &map);
        }
        gst_sample_unref(sample);
        return picture;
    }

    GstElement* pipeline = nullptr;
    GstElement* sink = nullptr;
};

bool near(QRgb pixel, QColor expected)
{
    return std::abs(qRed(pixel) - expected.red()) < 40 && std::abs(qGreen(pixel) - expected.green()) < 40
           && std::abs(qBlue(pixel) - expected.blue()) < 40;
}

// A 0.5 s film of 15 green frames (Motion JPEG in AVI), made with GStreamer's own elements.
QString makeFilm()
{
    const QString path = g_dir->filePath(QStringLiteral("green film.avi"));
    const QByteArray launch = QStringLiteral("videotestsrc num-buffers=15 pattern=solid-color foreground-color=0xff00c000 "
                                             "! video/x-raw,width=160,height=120,framerate=30/1 ! jpegenc ! avimux "
                                             "! filesink location=\"%1\"")
                                  .arg(path)
                                  .toUtf8();
    GstElement* pipeline = gst_parse_launch(launch.constData(), nullptr);
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    GstBus* bus = gst_element_get_bus(pipeline);
    GstMessage* end = gst_bus_timed_pop_filtered(bus, 30 * GST_SECOND, GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
    const bool done = end && GST_MESSAGE_TYPE(end) == GST_MESSAGE_EOS;
    if (end) {
        gst_message_unref(end);
    }
    gst_object_unref(bus);
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(pipeline);
    return done ? path : QString();
}

// A page: red on its left half, blue on its right half.
QString makePicture()
{
    QImage page(640, 480, QImage::Format_RGB32);
    page.fill(QColor(220, 0, 0));
    for (int y = 0; y < page.height(); ++y) {
        for (int x = page.width() / 2; x < page.width(); ++x) {
            page.setPixel(x, y, qRgb(0, 0, 220));
        }
    }
    const QString path = g_dir->filePath(QStringLiteral("page.png"));
    return page.save(path) ? path : QString();
}

class TestCameraOptions : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        g_dir = new QTemporaryDir();
        gst_init(nullptr, nullptr);
        const QString film = makeFilm();
        const QString picture = makePicture();
        ASSERT_FALSE(film.isEmpty());
        ASSERT_FALSE(picture.isEmpty());
        // Read when the provider is first used: cameras 1000 (the page) and 1001 (the film); the
        // third entry names no file and takes no slot.
        const QByteArray cameras = QStringLiteral("Page:1234:5679:YUY2/320x240@30:picture=%1;"
                                                  "Film:1234:567a:YUY2/320x240@30|15:film=%2;"
                                                  "Nothing:1234:567b:YUY2/320x240@30:film=")
                                       .arg(picture, film)
                                       .toUtf8();
        g_setenv("LUMISCOPE_TEST_CAMERAS", cameras.constData(), TRUE);
    }
    static void TearDownTestSuite()
    {
        delete g_dir;
        g_dir = nullptr;
    }
};

} // namespace

TEST_F(TestCameraOptions, APictureIsShownScaledToTheMode)
{
    CameraReader camera(1000);
    ASSERT_TRUE(camera.start());
    for (int i = 0; i < 3; ++i) {
        const QImage frame = camera.next();
        ASSERT_FALSE(frame.isNull());
        EXPECT_TRUE(near(frame.pixel(40, 120), QColor(220, 0, 0))) << QColor(frame.pixel(40, 120)).name().toStdString();
        EXPECT_TRUE(near(frame.pixel(280, 120), QColor(0, 0, 220))) << QColor(frame.pixel(280, 120)).name().toStdString();
    }
}

// 60 frames are four times the film: it started again at its end, and every frame shows it.
TEST_F(TestCameraOptions, AFilmPlaysAgainAndAgainInTheCamerasMode)
{
    CameraReader camera(1001);
    ASSERT_TRUE(camera.start());
    for (int i = 0; i < 60; ++i) {
        const QImage frame = camera.next();
        ASSERT_FALSE(frame.isNull()) << "frame " << i;
        EXPECT_TRUE(near(frame.pixel(160, 120), QColor(0, 192, 0))) << i << " " << QColor(frame.pixel(160, 120)).name().toStdString();
    }
}

TEST_F(TestCameraOptions, AnOptionWithoutAFileRefusesTheEntry)
{
    CameraReader camera(1002);
    EXPECT_FALSE(camera.start());
}
