// The camera source on test cameras: the capture element by model and format, the caps filter,
// the JPEG and H.264 decoders, the frame-rate measure, end of stream, snapshots, full-to-limited
// range compression, the built-in camera's own pipeline and the device properties.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QThread>
#include <atomic>
#include <cmath>
#include <gtest/gtest.h>
#include <vector>

#include "AppVideoCaptureSource.h"
#include "CameraTestMain.h"
#include "CameraTestSupport.h"
#include "CaptureSourceFixture.h"
#include "GraphOutputTap.h"
#include "GraphHelper.h"
#include "VexaGstDeviceController.h"
#include "VexaGstDeviceStates.h"
#include "VexaGstKX8xDeviceController.h"
#include "VexaGstProductIds.h"
#include "VexaSimulatedDrivers.h"
#include "VexaGstLog.h"
#include "VexaUvcControl.h"

using namespace lumi::test;

namespace {

// Looks for text as a plain, case-sensitive substring of the engine log. A log that cannot be
// opened counts as not containing it, so a missing file shows up as a failed expectation and not
// as a crash.
bool logContains(const QString& text)
{
    // Messages may still be waiting to be written, so they are flushed first; without this a check
    // made right after the logging call could miss its line.
    VexaGstLog::flush();
    QFile file(engineLogPath());
    return file.open(QIODevice::ReadOnly) && QString::fromUtf8(file.readAll()).contains(text);
}

// Gives the filter's caps in GStreamer's text form, so that a test can compare format, size and
// rate in one string. A filter without caps gives an empty string.
QString capsOf(GstElement* filter)
{
    GstCaps* caps = nullptr;
    // Reading the property hands over a reference to the caps, and the text made from them is a
    // new allocation. Both belong to this function and are released below; g_free() accepts the
    // null text of missing caps.
    g_object_get(filter, "caps", &caps, nullptr);
    gchar* text = caps ? gst_caps_to_string(caps) : nullptr;
    const QString result = QString::fromUtf8(text ? text : "");
    g_free(text);
    if (caps) {
        gst_caps_unref(caps);
    }
    return result;
}

// Names the factory that an element came from, which tells the tests which plugin was chosen. A
// null element gives an empty string, so a missing element fails the comparison instead of
// crashing. The factory is borrowed from the element and is not released here.
QString factoryOf(GstElement* element)
{
    GstElementFactory* factory = element ? gst_element_get_factory(element) : nullptr;
    return QString::fromUtf8(factory ? GST_OBJECT_NAME(factory) : "");
}

// Reads the size from the sample's caps and not from its data. Caps that cannot be read as video
// give an invalid QSize, which differs from each size the tests expect.
QSize frameSize(GstSample* sample)
{
    GstVideoInfo info;
    return gst_video_info_from_caps(&info, gst_sample_get_caps(sample)) ? QSize(info.width, info.height) : QSize();
}

TEST_F(CaptureSourceTest, RawCameraThroughThePlatformCameraDeliversItsModeAndMeasuresItsRate)
{
    auto& source = makeSource(1, false);
    configure(source, QStringLiteral("Raw Camera"), QSize(640, 480), VIDEO_FORMAT_YUY2);
    ASSERT_TRUE(start(source));
    EXPECT_EQ(source.getCaptureElementKind(), Medora::VIDEO_CAPTURE_SOURCE_PLUGIN_AVF);
    EXPECT_EQ(factoryOf(source.getSourceElement()), QStringLiteral("lumicamerasrc"));
    // Only the start of the caps is compared, because further fields may follow the frame rate.
    EXPECT_TRUE(capsOf(source.getDecodeOutputElement()).startsWith(QStringLiteral("video/x-raw, format=(string)YUY2, width=(int)640, height=(int)480, framerate=(fraction)30/1")));
    int capture = -1;
    // The element is asked for the format it captures in. The variable starts at -1, so a read
    // that sets nothing cannot pass for a format; YUY2 reads 3 here, while the JPEG request of the
    // next test reads 1.
    g_object_get(source.getSourceElement(), "capture-format", &capture, nullptr);
    EXPECT_EQ(capture, 3);

    GstSample* sample = pull();
    ASSERT_NE(sample, nullptr);
    EXPECT_EQ(frameSize(sample), QSize(640, 480));
    gst_sample_unref(sample);
    ASSERT_NE(source.getDeviceController(), nullptr);
    // A measure exists once a second of frames has passed; once the frames stop, it is read
    // once more and then, more than 2 s after the last measure, reads 0 (real time passes
    // here: the rule is about time).
    EXPECT_TRUE(lumi::test::waitFor([&] { return source.getSourceFps() > 0.0; }, 30000));
    stop();
    EXPECT_TRUE(lumi::test::waitFor([&] { return source.getSourceFps() == 0.0; }, 30000));
}

// The camera captures JPEG, yet the source reports YUY2 and delivers raw frames without a jpegdec
// in the pipeline: the decoding happens before the frames reach the branch.
TEST_F(CaptureSourceTest, MjpegFromThePlatformCameraArrivesDecodedAsYuy2)
{
    auto& source = makeSource(2, false);
    configure(source, QStringLiteral("Jpeg Camera"), QSize(640, 480), VIDEO_FORMAT_MJPEG);
    ASSERT_TRUE(start(source));
    int capture = -1;
    g_object_get(source.getSourceElement(), "capture-format", &capture, nullptr);
    EXPECT_EQ(capture, 1);
    // The format was configured as MJPEG and now reads YUY2. The source and its info must both
    // report what comes out, since later elements are chosen for the frames they receive.
    EXPECT_EQ(source.getVideoMediaFormat(), VIDEO_FORMAT_YUY2);
    EXPECT_EQ(source.getSourceInfo().getVideoFormat(), VIDEO_FORMAT_YUY2);
    EXPECT_FALSE(factories().contains(QStringLiteral("jpegdec")));
    GstSample* sample = pull();
    ASSERT_NE(sample, nullptr);
    EXPECT_EQ(frameSize(sample), QSize(640, 480));
    gst_sample_unref(sample);
}

TEST_F(CaptureSourceTest, CaptureCardJpegAndH264AreDecodedInTheBranch)
{
    // One row for each compressed format: what is requested, the decoder expected at the branch's
    // output and whether the source is made with multiple outputs. The decoder's name also labels
    // the assertions that fail.
    struct Case {
        VIDEO_FORMAT format;
        QSize size;
        const char* decoder;
        bool multipleOutput;
    };
    const Case cases[] = {
        {VIDEO_FORMAT_MJPEG, QSize(640, 480), "jpegdec", false},
        // H.264 keeps its compressed stream on the source's own tee.
        {VIDEO_FORMAT_H264, QSize(640, 360), "avdec_h264", true},
    };
    for (const Case& c : cases) {
        auto& source = makeSource(3, c.multipleOutput);
        configure(source, QStringLiteral("Card84"), c.size, c.format);
        ASSERT_TRUE(start(source)) << c.decoder;
        EXPECT_EQ(source.getCaptureElementKind(), Medora::VIDEO_CAPTURE_SOURCE_PLUGIN_UVC);
        EXPECT_EQ(factoryOf(source.getSourceElement()), QStringLiteral("vexauvcsrc"));
        EXPECT_EQ(factoryOf(source.getDecodeOutputElement()), QString::fromLatin1(c.decoder));
        // The source's own tee exists exactly when multiple outputs were asked for: the JPEG row
        // expects none and the H.264 row expects one.
        EXPECT_EQ(source.getSourceTeeElement() != nullptr, c.multipleOutput);
        GstSample* sample = pull();
        ASSERT_NE(sample, nullptr) << c.decoder;
        EXPECT_EQ(frameSize(sample), c.size);
        gst_sample_unref(sample);
        // The first card's source is stopped before the next round makes another one with the same
        // id and the same camera.
        stop();
    }
}

TEST_F(CaptureSourceTest, H265ThroughTheUvcCameraHasNoCapsAndFails)
{
    auto& source = makeSource(4, true);
    configure(source, QStringLiteral("Card84"), QSize(640, 360), VIDEO_FORMAT_H265);
    // The graph is built by hand and not through start(), because createGraph() itself is expected
    // to return false. The pipeline and the attached source are therefore set here by the test.
    pipeline = gst_pipeline_new(nullptr);
    attached = &source;
    EXPECT_FALSE(source.createGraph(pipeline));
    EXPECT_TRUE(logContains(QStringLiteral("failed to create caps")));
    // Through the platform camera the request becomes YUY2.
    auto& other = makeSource(5, true);
    configure(other, QStringLiteral("Raw Camera"), QSize(640, 480), VIDEO_FORMAT_H265);
    EXPECT_EQ(other.getSuitableSourcePlugin(), Medora::VIDEO_CAPTURE_SOURCE_PLUGIN_AVF);
}

// None of the sources is started: both the answer about exclusivity and the choice of the capture
// element follow from the configured camera and format alone.
TEST_F(CaptureSourceTest, ExclusivityIsOnlyForThePlatformCamera)
{
    auto& card = makeSource(6, false);
    configure(card, QStringLiteral("Card84"), QSize(640, 480), VIDEO_FORMAT_MJPEG);
    EXPECT_FALSE(card.enableDeviceExclusivity(true));
    auto& camera = makeSource(7, false);
    configure(camera, QStringLiteral("Raw Camera"), QSize(640, 480), VIDEO_FORMAT_YUY2);
    EXPECT_TRUE(camera.enableDeviceExclusivity(true));
    // The KX81's element depends on the format: the 10-bit format needs the UVC camera.
    auto& kx81 = makeSource(8, false);
    configure(kx81, QStringLiteral("Card81"), QSize(320, 240), VIDEO_FORMAT_NV12);
    EXPECT_EQ(kx81.getSuitableSourcePlugin(), Medora::VIDEO_CAPTURE_SOURCE_PLUGIN_AVF);
    // Changing the format on the same source is enough to change the answer, so the choice is not
    // fixed when the source is first configured: NV12 gives the platform camera and P010 the UVC
    // one.
    kx81.setProperty(QSize(320, 240), VIDEO_FORMAT_P010_10LE, VexaGstFrameRate(30, 1));
    EXPECT_EQ(kx81.getSuitableSourcePlugin(), Medora::VIDEO_CAPTURE_SOURCE_PLUGIN_UVC);
}

TEST_F(CaptureSourceTest, EndOfStreamStopsTheDeviceOnce)
{
    auto& source = makeSource(9, false);
    configure(source, QStringLiteral("Raw Camera"), QSize(640, 480), VIDEO_FORMAT_YUY2);
    Arrival stopped;
    // With a direct connection the lambda runs in the thread that emits the signal, so the arrival
    // is recorded without this thread having to run an event loop for it.
    QObject::connect(&source, &VideoCaptureSource::deviceStopped, &source, [&stopped](int id) { stopped.arrive(id); },
                     Qt::DirectConnection);
    ASSERT_TRUE(start(source));
    GstSample* sample = pull();
    ASSERT_NE(sample, nullptr);
    gst_sample_unref(sample);
    // The end seen at the appsink has passed the source's output before it.
    std::atomic<bool> atSink{false};
    // The pad comes with a reference of its own, released once the probe is added. The probe stays
    // on the pad after that.
    GstPad* sinkPad = gst_element_get_static_pad(appsink, "sink");
    gst_pad_add_probe(
        sinkPad, GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM,
        [](GstPad*, GstPadProbeInfo* info, gpointer data) {
            if (GST_EVENT_TYPE(GST_PAD_PROBE_INFO_EVENT(info)) == GST_EVENT_EOS) {
                *static_cast<std::atomic<bool>*>(data) = true;
            }
            // Letting the event pass means that the appsink still gets its end of stream; the
            // probe only watches. It may run in a streaming thread, which is why the flag is
            // atomic.
            return GST_PAD_PROBE_OK;
        },
        &atSink, nullptr);
    gst_object_unref(sinkPad);
    // An end of stream sent to a pipeline goes to its source elements and flows downstream from
    // there, so it passes through the camera source's branch on its way to the appsink.
    gst_element_send_event(pipeline, gst_event_new_eos());
    ASSERT_TRUE(stopped.wait(1, 30000));
    EXPECT_EQ(stopped.value, 9);
    EXPECT_TRUE(source.isEos());
    // The count is checked only after the end has reached the sink. Checking straight after the
    // first signal could miss a second one sent while the event was still travelling.
    ASSERT_TRUE(lumi::test::waitFor([&] { return atSink.load(); }, 30000));
    EXPECT_EQ(stopped.count, 1);
}

// The test camera's pattern at a size as the media framework itself turns it into RGB.
QImage referencePattern(QSize size)
{
    // The size is put into the caps so that the pattern is drawn at the camera's size and not
    // scaled to it. The YUY2 step matters as well: the reference goes through the same subsampled
    // format as the camera's frames before it becomes RGB.
    const QByteArray description = QStringLiteral("videotestsrc num-buffers=1 ! video/x-raw,format=YUY2,width=%1,height=%2 "
                                                  "! videoconvert ! video/x-raw,format=RGB ! appsink name=out")
                                       .arg(size.width())
                                       .arg(size.height())
                                       .toUtf8();
    GstElement* pipeline = gst_parse_launch(description.constData(), nullptr);
    // The lookup returns a new reference to the sink, released separately from the pipeline at the
    // end.
    GstElement* sink = gst_bin_get_by_name(GST_BIN(pipeline), "out");
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    GstSample* sample = nullptr;
    // Waits at most five seconds. On a timeout or an error the sample stays null and a null image
    // is returned, which the caller checks before it compares pixels.
    g_signal_emit_by_name(sink, "try-pull-sample", 5 * GST_SECOND, &sample);
    QImage image;
    if (sample) {
        GstVideoInfo info;
        GstVideoFrame frame;
        gst_video_info_from_caps(&info, gst_sample_get_caps(sample));
        if (gst_video_frame_map(&frame, &info, gst_sample_get_buffer(sample), GST_MAP_READ)) {
            // This QImage constructor only wraps the mapped memory, so the copy has to be made
            // before the frame is unmapped. The stride is passed because rows may be padded beyond
            // their 3 bytes per pixel, which is 1920 bytes for a width of 640.
            image = QImage(static_cast<const uchar*>(GST_VIDEO_FRAME_PLANE_DATA(&frame, 0)), size.width(),
                           size.height(), GST_VIDEO_FRAME_PLANE_STRIDE(&frame, 0), QImage::Format_RGB888)
                        .copy();
            gst_video_frame_unmap(&frame);
        }
        gst_sample_unref(sample);
    }
    // GStreamer elements must be back in the NULL state before their last reference goes.
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(sink);
    gst_object_unref(pipeline);
    return image;
}

TEST_F(CaptureSourceTest, SnapshotWritesAPngOfTheCameraSizeWithThePattern)
{
    auto& source = makeSource(10, false);
    configure(source, QStringLiteral("Raw Camera"), QSize(640, 480), VIDEO_FORMAT_YUY2);
    Arrival status;
    QObject::connect(&source, &VideoCaptureSource::takeSnapshotStatus, &source,
                     [&status](SNAPSHOT_STATUS s, int) { status.arrive(s); }, Qt::DirectConnection);
    // Before the source is started there is no branch to take a frame from, so the request is
    // refused at once.
    EXPECT_FALSE(source.takeSnapshot(IMAGE_FORMAT_PNG, QDir::temp().filePath(QStringLiteral("never.png"))));
    ASSERT_TRUE(start(source));

    const QString path = QDir::home().filePath(QStringLiteral("snapshot.png"));
    // A picture left by an earlier run is removed, so the file read below can only be the one
    // written by this request.
    QFile::remove(path);
    ASSERT_TRUE(source.takeSnapshot(IMAGE_FORMAT_PNG, path));
    // A second request while the first is pending is refused.
    EXPECT_FALSE(source.takeSnapshot(IMAGE_FORMAT_JPEG, QDir::home().filePath(QStringLiteral("second.jpg"))));
    // The accepted request is answered later through the signal, and the file is opened only after
    // that answer.
    ASSERT_TRUE(status.wait(1));
    EXPECT_EQ(status.value, SNAPSHOT_OK);

    QImage image(path);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(640, 480));
    // The seven colour bars and the steady part of the bottom rows (its right end is noise).
    const QImage reference = referencePattern(QSize(640, 480));
    ASSERT_FALSE(reference.isNull());
    QList<QPoint> points;
    for (int bar = 0; bar < 7; ++bar) {
        // These are the centres of the seven equal bars: a bar is 640 / 7 pixels wide, so bar 0 is
        // sampled at x = 640 / 14 = 45 and bar 6 at x = 13 * 640 / 14 = 594. Staying away from the
        // edges keeps blended colours out of the comparison. Two heights, 160 and 340, show that
        // the bars run down the picture.
        points << QPoint((2 * bar + 1) * 640 / 14, 480 / 3) << QPoint((2 * bar + 1) * 640 / 14, 340);
    }
    points << QPoint(40, 440) << QPoint(160, 440) << QPoint(280, 440);
    for (const QPoint& p : points) {
        const QRgb got = image.pixel(p);
        const QRgb want = reference.pixel(p);
        // Each channel may differ by up to 12 of 255, since the snapshot and the reference may
        // convert YUY2 to RGB with slightly different rounding. The point is printed so that a
        // failure names its bar.
        EXPECT_NEAR(qRed(got), qRed(want), 12) << p.x() << "," << p.y();
        EXPECT_NEAR(qGreen(got), qGreen(want), 12) << p.x() << "," << p.y();
        EXPECT_NEAR(qBlue(got), qBlue(want), 12) << p.x() << "," << p.y();
    }

    // The next one may be taken once the first is written; BMP starts and then fails.
    ASSERT_TRUE(source.takeSnapshot(IMAGE_FORMAT_BMP, QDir::home().filePath(QStringLiteral("snapshot.bmp"))));
    ASSERT_TRUE(status.wait(2));
    EXPECT_EQ(status.value, SNAPSHOT_FAILED);
}

TEST_F(CaptureSourceTest, PendingSnapshotFailsWhenTheBranchGoes)
{
    auto& source = makeSource(11, false);
    configure(source, QStringLiteral("Raw Camera"), QSize(640, 480), VIDEO_FORMAT_YUY2);
    Arrival status;
    QObject::connect(&source, &VideoCaptureSource::takeSnapshotStatus, &source,
                     [&status](SNAPSHOT_STATUS s, int) { status.arrive(s); }, Qt::DirectConnection);
    ASSERT_TRUE(start(source));
    // The pipeline is paused before the request: no frame comes.
    gst_element_set_state(pipeline, GST_STATE_NULL);
    // The branch is still in place although no data flows, so the request is accepted and stays
    // pending. Taking the branch down in stop() has to answer it with a failure; otherwise a
    // caller would wait for ever.
    ASSERT_TRUE(source.takeSnapshot(IMAGE_FORMAT_PNG, QDir::home().filePath(QStringLiteral("lost.png"))));
    stop();
    ASSERT_TRUE(status.wait(1, 1000));
    EXPECT_EQ(status.value, SNAPSHOT_FAILED);
}

// The Y value of the top-left quarter's first pixel row of an I420 frame, column x.
int lumaAt(GstSample* sample, int x, int y)
{
    GstVideoInfo info;
    gst_video_info_from_caps(&info, gst_sample_get_caps(sample));
    GstVideoFrame frame;
    if (!gst_video_frame_map(&frame, &info, gst_sample_get_buffer(sample), GST_MAP_READ)) {
        // A frame that cannot be mapped gives -1, which lies outside the 0 to 255 of a stored luma
        // byte and so cannot be mistaken for a pixel.
        return -1;
    }
    // Rows are one stride apart, which can be more than the width, so row y starts at y * stride.
    // Plane 0 of I420 holds one byte for each pixel, so x can index it directly.
    const auto* row = static_cast<const guint8*>(GST_VIDEO_FRAME_PLANE_DATA(&frame, 0)) + y * GST_VIDEO_FRAME_PLANE_STRIDE(&frame, 0);
    const int value = row[x];
    gst_video_frame_unmap(&frame);
    return value;
}

TEST_F(CaptureSourceTest, FullRangeI420IsCompressedToLimitedRangeForTheCards)
{
    auto& source = makeSource(12, false);
    configure(source, QStringLiteral("Card82"), QSize(320, 240), VIDEO_FORMAT_I420);
    ASSERT_TRUE(start(source));
    GstSample* sample = pull();
    ASSERT_NE(sample, nullptr);
    // The white bar, and the white and black parts of the bottom row (its right end is noise).
    const int white = lumaAt(sample, 10, 40);
    // The points in the bottom row give the ends of the pattern's luma, 235 and 16. They are
    // checked before the switch, so that the values expected afterwards rest on known input.
    const int bottomWhite = lumaAt(sample, 100, 230);
    const int dark = lumaAt(sample, 10, 230);
    EXPECT_EQ(bottomWhite, 235);
    EXPECT_EQ(dark, 16);
    gst_sample_unref(sample);

    // The compression is switched on while the pipeline runs; the source is not stopped or rebuilt
    // for it.
    ASSERT_TRUE(source.doYuvFullToLimited(true));
    EXPECT_TRUE(source.isYuvFullToLimitedEnabled());
    GstSample* compressed = nullptr;
    for (int i = 0; i < 4; ++i) { // frames already queued may predate the switch
        if (compressed) {
            gst_sample_unref(compressed);
        }
        // Earlier samples are released as the loop goes on, and the fourth one after the switch is
        // the one measured.
        compressed = pull();
        ASSERT_NE(compressed, nullptr);
    }
    // The range 0 to 255 is mapped to 16 to 235 by 16 + Y * 219 / 255. The bottom row's 235
    // becomes 16 + 201 = 217 and its 16 becomes 16 + 13 = 29 in whole numbers. The tolerance of 1
    // lets the source round where this integer division cuts off.
    EXPECT_NEAR(lumaAt(compressed, 10, 40), 16 + white * 219 / 255, 1);
    EXPECT_NEAR(lumaAt(compressed, 100, 230), 16 + bottomWhite * 219 / 255, 1);
    EXPECT_NEAR(lumaAt(compressed, 10, 230), 16 + dark * 219 / 255, 1);
    gst_sample_unref(compressed);

    auto& kx81 = makeSource(13, false);
    configure(kx81, QStringLiteral("Card81"), QSize(320, 240), VIDEO_FORMAT_NV12);
    // This model refuses the switch, and the refusal must also leave the flag off.
    EXPECT_FALSE(kx81.doYuvFullToLimited(true));
    EXPECT_FALSE(kx81.isYuvFullToLimitedEnabled());
}

TEST_F(CaptureSourceTest, BuiltInCameraRunsInItsOwnPipelineAndIsReattachable)
{
    auto& source = makeSource<Medora::Source2::AppVideoCaptureSource>(14, false);
    configure(source, QStringLiteral("Raw Camera"), QSize(640, 480), VIDEO_FORMAT_YUY2);
    // The same camera accepted exclusivity through the plain source in an earlier test; through
    // this class it is refused.
    EXPECT_FALSE(source.enableDeviceExclusivity(true));
    ASSERT_TRUE(start(source));
    // In the test's pipeline the camera is stood for by an appsrc. The capture itself runs in the
    // second pipeline, which the source creates on start and drops on stop.
    EXPECT_EQ(factoryOf(source.getSourceElement()), QStringLiteral("appsrc"));
    ASSERT_NE(source.getCapturePipeline(), nullptr);
    GstSample* sample = pull();
    ASSERT_NE(sample, nullptr);
    EXPECT_EQ(frameSize(sample), QSize(640, 480));
    gst_sample_unref(sample);
    stop();
    EXPECT_EQ(source.getCapturePipeline(), nullptr);

    // The same source object is started again after its capture pipeline was dropped, so stop()
    // must leave it able to build a new one.
    ASSERT_TRUE(start(source));
    EXPECT_NE(source.getCapturePipeline(), nullptr);
    sample = pull();
    ASSERT_NE(sample, nullptr);
    gst_sample_unref(sample);
    // Building a second capture pipeline while one runs is refused and leaves none.
    EXPECT_FALSE(source.createCapturePipeline());
    // The refused call also takes the running capture pipeline away, so after a failure the source
    // holds none at all. A caller cannot go on using the earlier one.
    EXPECT_EQ(source.getCapturePipeline(), nullptr);
    EXPECT_TRUE(logContains(QStringLiteral("capture pipeline is not null")));
}

// The fake webcam with the KX84's blocks on extension unit 3: status (1920x1080 at 60,
// colour space 2), control (clock 26-7-4 10:30:15, qualities 0x25, HDCP on), versions, the
// volume block and the colour range.
std::shared_ptr<VexaUvcFakeDevice> makeKX84Card()
{
    auto camera = makeWebcam();
    camera->addBlock(3, 10, QByteArray::fromHex("10000002"));
    camera->addBlock(3, 11, QByteArray::fromHex("00001a07040a1e0f2501000000"));
    QByteArray version(26, '\0');
    // The version bytes fill the end of the block: 14 + 12 = 26, so replacing them leaves its
    // length unchanged.
    version.replace(14, 12, QByteArray::fromHex("030201000405060701000c03"));
    camera->addBlock(3, 12, version);
    camera->addBlock(3, 13, QByteArray::fromHex("000a0b020a0c00"));
    camera->addBlock(3, 16, QByteArray::fromHex("01"));
    return camera;
}

// Puts a fake camera at the USB location of a listed test camera.
void placeAt(const QString& name, const std::shared_ptr<VexaUvcFakeDevice>& camera)
{
    // The camera's USB location is taken from the path of the listed device, so the fake answers
    // at the place where the source will look for the real one. The assertion below returns from
    // the function on failure, which is why this helper returns void.
    const VexaGstVideoDevice device = cameraNamed(name);
    int product = 0, index = 0, vendor = 0, productId = 0;
    unsigned int location = 0;
    ASSERT_TRUE(GraphHelper::getVideoDevicePath(device.realPath, product, index, vendor, productId, location));
    // The finder holds a shared pointer to the fake and so keeps it alive until another finder is
    // set. Any other location gets null. The finder is shared by the whole process, so the tests
    // that use this helper clear it at their end.
    VexaUvcControl::setTransportFinder([camera, location](unsigned int at) {
        return at == location ? std::static_pointer_cast<VexaUvcTransport>(camera) : nullptr;
    });
}

TEST_F(CaptureSourceTest, PictureControlsOfACardGoThroughItsController)
{
    auto camera = makeKX84Card();
    placeAt(QStringLiteral("Card84"), camera);
    auto& source = makeSource(15, false);
    configure(source, QStringLiteral("Card84"), QSize(640, 480), VIDEO_FORMAT_MJPEG);
    ASSERT_TRUE(start(source));
    int value = 0;
    ASSERT_TRUE(source.setDeviceProperty(DEVICE_PROPERTY_BRIGHTNESS, 12));
    ASSERT_TRUE(source.getDeviceProperty(DEVICE_PROPERTY_BRIGHTNESS, value));
    EXPECT_EQ(value, 12);
    // The value is looked up in the fake as well, because reading it back through the source alone
    // would also pass if the source merely remembered it.
    EXPECT_EQ(camera->currentValue(kProcessingUnit, 2), 12);
    int minimum = 0, maximum = 0, defaultValue = 0, step = 0;
    ASSERT_TRUE(source.getDeviceSetting(DEVICE_PROPERTY_SATURATION, minimum, maximum, defaultValue, step));
    EXPECT_EQ(maximum, 128);
    // Text and flag reads of the picture controls belong to the model's handler.
    QString text;
    // The same property was just read as a number. Only the type of the output argument differs,
    // and that alone decides which way the read takes.
    EXPECT_FALSE(source.getDeviceProperty(DEVICE_PROPERTY_BRIGHTNESS, text));
    EXPECT_TRUE(logContains(QStringLiteral("failed to get KX8S property 0")));
    EXPECT_FALSE(source.getDeviceSetting(DEVICE_PROPERTY_KR20_VOLUME, minimum, maximum, defaultValue, step));
    EXPECT_TRUE(logContains(QStringLiteral("It is not a KR20 source.")));
    VexaUvcControl::setTransportFinder({});

    // Another maker's camera has no device properties through its source.
    auto& plain = makeSource(16, false);
    configure(plain, QStringLiteral("Raw Camera"), QSize(640, 480), VIDEO_FORMAT_YUY2);
    EXPECT_FALSE(plain.getDeviceProperty(DEVICE_PROPERTY_BRIGHTNESS, value));
}

TEST_F(CaptureSourceTest, ModelPropertiesOfACardGoThroughItsModelsController)
{
    auto camera = makeKX84Card();
    placeAt(QStringLiteral("Card84"), camera);
    auto& source = makeSource(17, false);
    configure(source, QStringLiteral("Card84"), QSize(640, 480), VIDEO_FORMAT_MJPEG);
    ASSERT_TRUE(start(source));
    ASSERT_NE(dynamic_cast<VexaGstKX84DeviceController*>(source.getDeviceController()), nullptr);

    // Reads in the three kinds: numbers as numbers, their digits as text and non-zero as a flag.
    struct Read {
        DEVICE_PROPERTY property;
        int number;
        const char* text;
    };
    // The numbers come from the blocks of makeKX84Card(). The quality byte 0x25 holds two of them:
    // its high half gives the H.264 quality 2 and its low half the JPEG quality 5. All the rows
    // are non-zero, so each flag has to be changed from its initial false.
    const Read reads[] = {
        {DEVICE_PROPERTY_KX8S_HDCP_MODE, 1, "1"},
        {DEVICE_PROPERTY_KX8S_H264_ENCODE_QUALITY, 2, "2"},
        {DEVICE_PROPERTY_KX8S_MJPEG_ENCODE_QUALITY, 5, "5"},
        {DEVICE_PROPERTY_KX8S_HDMI_VOLUME, 10, "10"},
        {DEVICE_PROPERTY_KX8S_LINE_IN_VOLUME, 11, "11"},
        {DEVICE_PROPERTY_KX8S_MICROPHONE_VOLUME, 2, "2"},
        {DEVICE_PROPERTY_KX8S_HEADPHONE_VOLUME, 12, "12"},
        {DEVICE_PROPERTY_KX8S_RTC_YEAR, 26, "26"},
        {DEVICE_PROPERTY_KX8S_RTC_MONTH, 7, "7"},
        {DEVICE_PROPERTY_KX8S_RTC_SECOND, 15, "15"},
        {DEVICE_PROPERTY_KX8S_COLOR_RANGE, 1, "1"},
    };
    for (const Read& read : reads) {
        SCOPED_TRACE(static_cast<int>(read.property));
        int number = -1;
        QString text;
        bool flag = false;
        ASSERT_TRUE(source.getDeviceProperty(read.property, number));
        ASSERT_TRUE(source.getDeviceProperty(read.property, text));
        ASSERT_TRUE(source.getDeviceProperty(read.property, flag));
        EXPECT_EQ(number, read.number);
        EXPECT_EQ(text, QString::fromLatin1(read.text));
        EXPECT_EQ(flag, read.number != 0);
    }
    const std::pair<DEVICE_PROPERTY, const char*> versions[] = {
        {DEVICE_PROPERTY_FIRMWARE_VERSION, "1.0.12.3"},
        {DEVICE_PROPERTY_KX8S_FX3_VERSION, "3.2.1.0"},
        {DEVICE_PROPERTY_KX8S_MCU_VERSION, "4.5.6.7"},
    };
    for (const auto& version : versions) {
        QString text;
        ASSERT_TRUE(source.getDeviceProperty(version.first, text));
        EXPECT_EQ(text, QString::fromLatin1(version.second));
    }
    int minimum = 0, maximum = 0, defaultValue = 0, step = 0;
    ASSERT_TRUE(source.getDeviceSetting(DEVICE_PROPERTY_KX8S_HDMI_VOLUME, minimum, maximum, defaultValue, step));
    EXPECT_EQ(std::vector<int>({minimum, maximum, defaultValue, step}), std::vector<int>({0, 20, 20, 1}));

    // Writing the month changes the month alone.
    camera->clearRequests();
    ASSERT_TRUE(source.setDeviceProperty(DEVICE_PROPERTY_KX8S_RTC_MONTH, 9));
    // Compared with the starting block, 07 has become 09 and the first byte 02, while the year,
    // the day, the time, the qualities and the HDCP byte are as before. A write therefore has to
    // carry the block's present contents along.
    EXPECT_EQ(camera->currentBytes(3, 11), QByteArray::fromHex("02001a09040a1e0f2501000000"));
    ASSERT_TRUE(source.setDeviceProperty(DEVICE_PROPERTY_KX8S_LED, 3));
    // The LED's write changes the first two bytes to 01 03 and keeps the month's 09, so it starts
    // from the block as the previous write left it.
    EXPECT_EQ(camera->currentBytes(3, 11), QByteArray::fromHex("01031a09040a1e0f2501000000"));

    // Refusals: rows of other models, flag writes on this model, reads of write-only rows,
    // values that do not fit, and the KX84's missing splitter. None reaches the device.
    camera->clearRequests();
    // Both outputs start with recognisable values, so that the checks below can tell that a
    // refused read leaves its argument alone.
    int number = 41;
    QString text = QStringLiteral("untouched");
    EXPECT_FALSE(source.getDeviceProperty(DEVICE_PROPERTY_KX82_FX3_VERSION, text));
    EXPECT_TRUE(logContains(QStringLiteral("failed to get KX8S property 23")));
    EXPECT_FALSE(source.getDeviceProperty(DEVICE_PROPERTY_KX8S_LED, number));
    EXPECT_FALSE(source.setDeviceProperty(DEVICE_PROPERTY_KX8S_HDCP_MODE, true));
    EXPECT_FALSE(source.setDeviceProperty(DEVICE_PROPERTY_KX8S_FX3_VERSION, 1));
    EXPECT_TRUE(logContains(QStringLiteral("failed to set KX8S property 5")));
    // 300 and 256 do not fit in one byte, and cutting them down would send 44 and 0 instead. The
    // volume 21 does fit a byte but lies above the maximum of 20 read earlier.
    EXPECT_FALSE(source.setDeviceProperty(DEVICE_PROPERTY_KX8S_COLOR_RANGE, 300));
    EXPECT_FALSE(source.setDeviceProperty(DEVICE_PROPERTY_KX8S_HDMI_VOLUME, 21));
    EXPECT_FALSE(source.setDeviceProperty(DEVICE_PROPERTY_KX8S_RTC_MONTH, 256));
    EXPECT_FALSE(source.getDeviceProperty(DEVICE_PROPERTY_KX8S_HDMI_SPLITTER_VERSION, text));
    EXPECT_TRUE(logContains(QStringLiteral("KX84 doesn't have hdmi splitter version")));
    EXPECT_EQ(number, 41);
    EXPECT_EQ(text, QStringLiteral("untouched"));
    for (const auto& r : camera->requests()) {
        // Request code 0x01 is SET_CUR in the USB Video Class, the request that writes a control,
        // so the loop shows that no refused call wrote to the device.
        EXPECT_NE(r.code, 0x01);
    }

    // Device states in the model's record; a record of another model is refused.
    VexaGstKX84States states;
    ASSERT_TRUE(source.getDeviceStates(&states));
    EXPECT_TRUE(states.isLocked());
    EXPECT_EQ(states.getWidth(), 1920);
    EXPECT_EQ(states.getInputColorSpace(), 2);
    VexaGstKX81States other;
    EXPECT_FALSE(source.getDeviceStates(&other));
    // The record of the wrong model must stay in its initial, unlocked state and not be partly
    // filled.
    EXPECT_FALSE(other.isLocked());
    EXPECT_TRUE(logContains(QStringLiteral("failed to get input signal")));
    // Not a 10-bit source: no HDR, and no request either.
    camera->clearRequests();
    EXPECT_FALSE(source.isHdrSource());
    EXPECT_TRUE(camera->requests().isEmpty());
    VexaUvcControl::setTransportFinder({});
}

// A source whose capture format and controller a test sets directly.
class DirectSource : public VideoCaptureSource {
public:
    using VideoCaptureSource::VideoCaptureSource;
    // Sets the stored format alone, so a test can turn a source into a 10-bit one after its
    // controller was made.
    void useFormat(VIDEO_FORMAT format) { m_videoFormat = format; }
    // Gives the source its controller without a start(), so these tests need no running pipeline.
    void makeController() { createDeviceController(); }
};

TEST_F(CaptureSourceTest, TenBitCardIsHdrWhenItsInputIs)
{
    auto& source = makeSource<DirectSource>(18, false);
    configure(source, QStringLiteral("Card81"), QSize(320, 240), VIDEO_FORMAT_NV12);
    source.makeController();
    auto* controller = dynamic_cast<VexaGstKX81DeviceController*>(source.getDeviceController());
    ASSERT_NE(controller, nullptr);
    // isHdrSource() asks the device only for a 10-bit format, so this has to come before the
    // cases; with NV12 it would answer false for all of them.
    source.useFormat(VIDEO_FORMAT_P010_10LE);
    auto camera = makeWebcam();
    // A dynamic range of 7 is no answer: the state read fails and the controller stays open.
    const struct {
        const char* status;
        bool hdr;
        bool read;
    } cases[] = {{"1040000a0a01", true, true}, {"1040000a0a00", false, true}, {"1040000a0a07", false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        camera->addBlock(3, 10, QByteArray::fromHex(c.status));
        ASSERT_TRUE(controller->open(camera, VexaGstDevice::PRODUCT_KX81));
        // The second and third cases both answer false: one because the input is not HDR, the
        // other because the read failed. The check of the controller's state below tells them
        // apart.
        EXPECT_EQ(source.isHdrSource(), c.hdr);
        // The controller is closed after a state read.
        EXPECT_EQ(controller->isOpened(), !c.read);
        // After the failed read the controller is still open, so it is closed here to begin and
        // end each case in the same state.
        controller->close();
    }
    EXPECT_TRUE(logContains(QStringLiteral("Failed to get device states.")));
}

// The kernel-driver cards through the source: opened by device path on every model row, their
// rows read and written through the simulated drivers.
TEST_F(CaptureSourceTest, KernelDriverCardsRowsGoThroughTheirDrivers)
{
    auto kr20Driver = std::make_shared<VexaSimulatedKR20Driver>();
    kr20Driver->install();
    auto& kr20 = makeSource<DirectSource>(19, false);
    // No camera is configured for this source, so the path alone says which card it stands for. It
    // has to be set before the controller is made.
    kr20.setDevicePath(QStringLiteral("15&&0&&%1&&1&&1").arg(VexaGstProductIds::kUsbVendorId));
    kr20.makeController();
    kr20Driver->setValue(13, 40);
    kr20Driver->setValue(14, 1);
    int number = 0;
    bool flag = false;
    ASSERT_TRUE(kr20.setDeviceProperty(DEVICE_PROPERTY_KR20_VOLUME, -30));
    ASSERT_TRUE(kr20.getDeviceProperty(DEVICE_PROPERTY_KR20_VOLUME, number));
    EXPECT_EQ(number, -30);
    ASSERT_TRUE(kr20.setDeviceProperty(DEVICE_PROPERTY_KR20_MUTE, true));
    ASSERT_TRUE(kr20.getDeviceProperty(DEVICE_PROPERTY_KR20_MUTE, flag));
    EXPECT_TRUE(flag);
    ASSERT_TRUE(kr20.getDeviceProperty(DEVICE_PROPERTY_KR20_MACROVISION, flag));
    EXPECT_TRUE(flag);
    // The volume runs from -127 to 0, so 1 is just past its upper end. The Macrovision row below
    // can be read but not written.
    EXPECT_FALSE(kr20.setDeviceProperty(DEVICE_PROPERTY_KR20_VOLUME, 1));
    EXPECT_FALSE(kr20.setDeviceProperty(DEVICE_PROPERTY_KR20_MACROVISION, true));
    EXPECT_TRUE(logContains(QStringLiteral("failed to set KR20 property 56")));
    QString text;
    EXPECT_FALSE(kr20.getDeviceProperty(DEVICE_PROPERTY_FIRMWARE_VERSION, text));
    EXPECT_TRUE(logContains(QStringLiteral("failed to get KR20 property 4")));
    // The starting values differ from the expected ones, 1 where 0 or -127 is expected and 0 for
    // the step of 1, so a field that is not filled in shows up.
    int minimum = 1, maximum = 1, defaultValue = 1, step = 0;
    ASSERT_TRUE(kr20.getDeviceSetting(DEVICE_PROPERTY_KR20_VOLUME, minimum, maximum, defaultValue, step));
    EXPECT_EQ(std::vector<int>({minimum, maximum, defaultValue, step}), std::vector<int>({-127, 0, 0, 1}));
    ASSERT_TRUE(kr20.getDeviceSetting(DEVICE_PROPERTY_KR20_SHARPNESS, minimum, maximum, defaultValue, step));
    EXPECT_EQ(std::vector<int>({minimum, maximum, defaultValue, step}), std::vector<int>({0, 100, 50, 1}));
    // This is the counterpart of the earlier check on the KX84: there a KR20 row is refused, and
    // here a KX8S row.
    EXPECT_FALSE(kr20.getDeviceSetting(DEVICE_PROPERTY_KX8S_HDMI_VOLUME, minimum, maximum, defaultValue, step));
    EXPECT_TRUE(logContains(QStringLiteral("The source is not KX8S product")));
    // Each access reopens the connection: one stays open.
    EXPECT_EQ(kr20Driver->openClients(), 1);
    // The first simulated driver is removed before the next one is installed.
    kr20Driver->uninstall();

    auto kx80Driver = std::make_shared<VexaSimulatedKX80Driver>();
    kx80Driver->install();
    auto& kx80 = makeSource<DirectSource>(20, false);
    kx80.setDevicePath(QStringLiteral("1&&0&&%1&&%2&&2").arg(VexaGstProductIds::kPciVendorId)
                           .arg(VexaGstProductIds::kKX80PciDeviceId));
    kx80.makeController();
    ASSERT_TRUE(kx80.setDeviceProperty(DEVICE_PROPERTY_KX80_LED, 4));
    ASSERT_TRUE(kx80.getDeviceProperty(DEVICE_PROPERTY_KX80_LED, number));
    EXPECT_EQ(number, 4);
    ASSERT_TRUE(kx80.setDeviceProperty(DEVICE_PROPERTY_KX80_HDCP_MODE, true));
    ASSERT_TRUE(kx80.getDeviceProperty(DEVICE_PROPERTY_KX80_HDCP_MODE, flag));
    EXPECT_TRUE(flag);
    kx80Driver->setProperty(34, VexaSimulatedKX80Driver::le32({2}));
    ASSERT_TRUE(kx80.getDeviceProperty(DEVICE_PROPERTY_KX80_COLOR_RANGE, text));
    // The driver holds a number, and reading it as text gives its decimal digits.
    EXPECT_EQ(text, QStringLiteral("2"));
    EXPECT_FALSE(kx80.getDeviceProperty(DEVICE_PROPERTY_KR20_MUTE, number));
    // A single refused read leaves two messages, one for the unknown number and one for the failed
    // read, and both are expected.
    EXPECT_TRUE(logContains(QStringLiteral("Unknown property 54")));
    EXPECT_TRUE(logContains(QStringLiteral("Failed to get KX80 property 54.")));
    // A 10-bit KX80 whose driver reports HDR input.
    kx80Driver->setProperty(19, VexaSimulatedKX80Driver::le32({2, 60, 3840, 2160, 0}) + QByteArray(12, '\0'));
    kx80Driver->setProperty(44, VexaSimulatedKX80Driver::le32({1}));
    // As with the KX81, the format has to be a 10-bit one before the driver's report of HDR input
    // counts.
    kx80.useFormat(VIDEO_FORMAT_P010_10LE);
    EXPECT_TRUE(kx80.isHdrSource());
    kx80Driver->uninstall();
}

TEST(PropertyValue, NumbersReadAsTextAreTheirDigits)
{
    // A number must become its digits and not the character with that code: 20 gives the two
    // characters 2 and 0.
    EXPECT_EQ(VexaGstPropertyValue::fromNumber<QString>(20), QStringLiteral("20"));
    EXPECT_EQ(VexaGstPropertyValue::fromNumber<int>(20), 20);
    EXPECT_TRUE(VexaGstPropertyValue::fromNumber<bool>(20));
    EXPECT_FALSE(VexaGstPropertyValue::fromNumber<bool>(0));
    EXPECT_EQ(VexaGstPropertyValue::fromText<int>(QStringLiteral("12")), 12);
    // Text that is not a whole number gives 0, so a version read as a number is 0 and not its
    // first part, 1.
    EXPECT_EQ(VexaGstPropertyValue::fromText<int>(QStringLiteral("1.0.12.3")), 0);
    EXPECT_EQ(VexaGstPropertyValue::fromText<QString>(QStringLiteral("1.0.12.3")), QStringLiteral("1.0.12.3"));
}

} // namespace

// The program has its own main because the camera entries must be handed over before the tests
// run; the result of the run becomes the exit code.
int main(int argc, char** argv)
{
    return lumi::test::runWithTestCameras(argc, argv, captureCameraEntries().toUtf8());
}
