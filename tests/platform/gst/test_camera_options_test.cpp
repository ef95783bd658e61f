// Test cameras that put something real in front of the camera: an entry ending in
// ":picture=PATH" shows the picture, one ending in ":film=PATH" plays the film in real time and
// again from its start; an option without a file refuses the entry. The ":controls" flag gives a
// camera an ordinary webcam's V4L2 controls, answered by the provider.
#include <QColor>
#include <QImage>
#include <QTemporaryDir>
#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <gtest/gtest.h>
#include <linux/videodev2.h>

#include <cerrno>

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
        // Read when the provider is first used: cameras 1000 (the page, with controls) and 1001
        // (the film); the third entry names no file and takes no slot.
        const QByteArray cameras = QStringLiteral("Page:1234:5679:YUY2/320x240@30:controls:picture=%1;"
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

// One control request to the provider, as a video node's ioctl: its result and errno.
static std::pair<int, int> controlIoctl(int deviceIndex, unsigned long request, void* argument)
{
    GstDeviceProvider* provider = gst_device_provider_factory_get_by_name("lumitestcameraprovider");
    EXPECT_NE(provider, nullptr);
    gint result = 1;
    errno = 0;
    g_signal_emit_by_name(provider, "control-ioctl", deviceIndex, gulong(request), argument, &result);
    const int error = errno;
    gst_object_unref(provider);
    return {result, result == 0 ? 0 : error};
}

// The flag before the picture: the camera still shows its picture (above) and answers for a
// webcam's controls, each in its range, a written value clamped and rounded to the step; hue,
// which such a webcam lacks, is refused, and a camera without the flag has no controls at all.
TEST_F(TestCameraOptions, ControlsFlagGivesAWebcamsControls)
{
    v4l2_capability capability = {};
    EXPECT_EQ(controlIoctl(1000, VIDIOC_QUERYCAP, &capability), std::make_pair(0, 0));
    EXPECT_TRUE(capability.device_caps & V4L2_CAP_VIDEO_CAPTURE);
    EXPECT_STREQ(reinterpret_cast<const char*>(capability.card), "Page");

    v4l2_queryctrl range = {};
    range.id = V4L2_CID_BRIGHTNESS;
    ASSERT_EQ(controlIoctl(1000, VIDIOC_QUERYCTRL, &range).first, 0);
    EXPECT_EQ(range.minimum, 0);
    EXPECT_EQ(range.maximum, 255);
    EXPECT_EQ(range.step, 1);
    EXPECT_EQ(range.default_value, 128);
    range = {};
    range.id = V4L2_CID_HUE;
    EXPECT_EQ(controlIoctl(1000, VIDIOC_QUERYCTRL, &range), std::make_pair(-1, EINVAL));

    v4l2_control control = {V4L2_CID_BRIGHTNESS, 0};
    ASSERT_EQ(controlIoctl(1000, VIDIOC_G_CTRL, &control).first, 0);
    EXPECT_EQ(control.value, 128);
    control.value = 300;
    ASSERT_EQ(controlIoctl(1000, VIDIOC_S_CTRL, &control).first, 0);
    control.value = 0;
    ASSERT_EQ(controlIoctl(1000, VIDIOC_G_CTRL, &control).first, 0);
    EXPECT_EQ(control.value, 255);
    control = {V4L2_CID_FOCUS_ABSOLUTE, 42};
    ASSERT_EQ(controlIoctl(1000, VIDIOC_S_CTRL, &control).first, 0);
    control.value = -1;
    ASSERT_EQ(controlIoctl(1000, VIDIOC_G_CTRL, &control).first, 0);
    EXPECT_EQ(control.value, 40);

    // Pan and tilt together, as the webcam's one pan-tilt control.
    v4l2_ext_control both[2] = {};
    both[0].id = V4L2_CID_PAN_ABSOLUTE;
    both[0].value = 7200;
    both[1].id = V4L2_CID_TILT_ABSOLUTE;
    both[1].value = -3600;
    v4l2_ext_controls list = {};
    list.count = 2;
    list.controls = both;
    ASSERT_EQ(controlIoctl(1000, VIDIOC_S_EXT_CTRLS, &list).first, 0);
    both[0].value = both[1].value = 0;
    ASSERT_EQ(controlIoctl(1000, VIDIOC_G_EXT_CTRLS, &list).first, 0);
    EXPECT_EQ(both[0].value, 7200);
    EXPECT_EQ(both[1].value, -3600);

    EXPECT_EQ(controlIoctl(1001, VIDIOC_QUERYCAP, &capability), std::make_pair(-1, ENOTTY));
    range.id = V4L2_CID_BRIGHTNESS;
    EXPECT_EQ(controlIoctl(1001, VIDIOC_QUERYCTRL, &range), std::make_pair(-1, ENOTTY));
    EXPECT_EQ(controlIoctl(4242, VIDIOC_QUERYCAP, &capability), std::make_pair(-1, ENOTTY));
}

// The modes of an entry become the camera's caps: each rate a fraction of exactly the
// numerator and denominator written (30000/1001 is not 30/1 nor 2997/100), several rates a
// list, every format its media type. A rate that is not a positive whole number or fraction
// of them refuses the entry, as does a mode without a size or format.
TEST_F(TestCameraOptions, ModesOfAnEntryBecomeTheCamerasCaps)
{
    struct Row {
        const char* modes;
        const char* caps; // null: the entry is refused
    };
    const Row rows[] = {
        {"YUY2/640x480@30000/1001", "video/x-raw, format=(string)YUY2, width=(int)640, height=(int)480, "
                                    "framerate=(fraction)30000/1001"},
        {"NV12/1280x720@60000/1001|30|15", "video/x-raw, format=(string)NV12, width=(int)1280, height=(int)720, "
                                           "framerate=(fraction){ 60000/1001, 30/1, 15/1 }"},
        {"JPEG/1920x1080@24000/1001", "image/jpeg, width=(int)1920, height=(int)1080, framerate=(fraction)24000/1001"},
        {"MJPEG/320x240@25 | 50", "image/jpeg, width=(int)320, height=(int)240, framerate=(fraction){ 25/1, 50/1 }"},
        {"H264/1280x720@30", "video/x-h264, stream-format=(string)byte-stream, alignment=(string)au, "
                             "width=(int)1280, height=(int)720, framerate=(fraction)30/1"},
        {"MPEGTS/1920x1080@30000/1001", "video/mpegts, systemstream=(boolean)true, width=(int)1920, "
                                        "height=(int)1080, framerate=(fraction)30000/1001"},
        {"I420/160x120@5/2,UYVY/16384x16384@1",
         "video/x-raw, format=(string)I420, width=(int)160, height=(int)120, framerate=(fraction)5/2; "
         "video/x-raw, format=(string)UYVY, width=(int)16384, height=(int)16384, framerate=(fraction)1/1"},
        {"YUY2/640x480@29.97", nullptr},
        {"YUY2/640x480@30/0", nullptr},
        {"YUY2/640x480@0", nullptr},
        {"YUY2/640x480@-30", nullptr},
        {"YUY2/640x480@30/", nullptr},
        {"YUY2/640x480@/1001", nullptr},
        {"YUY2/640x480@30000/1001/2", nullptr},
        {"YUY2/640x480@2147483648", nullptr},
        {"YUY2/640x480@30|", nullptr},
        {"YUY2/640x480", nullptr},
        {"YUY2/0x480@30", nullptr},
        {"YUY2/16385x16@30", nullptr},
        {"WXYZ/640x480@30", nullptr},
        {"YUY2/640x480@30,", nullptr},
    };
    GstDeviceProvider* provider = gst_device_provider_factory_get_by_name("lumitestcameraprovider");
    ASSERT_NE(provider, nullptr);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.modes);
        const QByteArray entry = QByteArray("Modes:1234:5700:") + row.modes;
        gint index = -1;
        g_signal_emit_by_name(provider, "add-camera", entry.constData(), &index);
        if (!row.caps) {
            EXPECT_EQ(index, -1);
            continue;
        }
        ASSERT_GE(index, 1000);
        GstCaps* caps = nullptr;
        GList* devices = gst_device_provider_get_devices(provider);
        for (GList* d = devices; d; d = d->next) {
            gchar* name = gst_device_get_display_name(GST_DEVICE(d->data));
            if (g_strcmp0(name, "Modes") == 0) {
                EXPECT_EQ(caps, nullptr) << "two cameras named Modes";
                caps = gst_device_get_caps(GST_DEVICE(d->data));
            }
            g_free(name);
        }
        g_list_free_full(devices, gst_object_unref);
        GstCaps* expected = gst_caps_from_string(row.caps);
        ASSERT_NE(expected, nullptr);
        ASSERT_NE(caps, nullptr);
        gchar* text = gst_caps_to_string(caps);
        EXPECT_TRUE(gst_caps_is_strictly_equal(caps, expected)) << text;
        g_free(text);
        gst_caps_unref(expected);
        gst_caps_unref(caps);
        gboolean removed = FALSE;
        g_signal_emit_by_name(provider, "remove-camera", index, &removed);
        EXPECT_TRUE(removed);
    }
    gst_object_unref(provider);
}
