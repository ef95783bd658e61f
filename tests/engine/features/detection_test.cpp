// Body and face detection of a camera source on real pictures, with the source's detection
// element in a pipeline of the test: OpenCV's sample video of walking people (vtest.avi) and its
// photograph of a footballer (messi5.jpg), both from opencv-doc.
#include <QElapsedTimer>
#include <QMutex>
#include <QTemporaryDir>
#include <atomic>
#include <gtest/gtest.h>

#include "EngineTestSupport.h"
#include "GraphOutputTap.h"
#include "VideoCaptureSource.h"

namespace {

const char* kVideo = "/usr/share/doc/opencv-doc/examples/data/vtest.avi";
const char* kPhoto = "/usr/share/doc/opencv-doc/examples/data/messi5.jpg";

using lumi::test::waitFor;

class Detection : public ::testing::Test {
protected:
    static void SetUpTestSuite() { lumi::test::ensureEngine(); }
    void TearDown() override
    {
        if (m_pipeline) {
            gst_element_set_state(m_pipeline, GST_STATE_NULL);
            gst_object_unref(m_pipeline);
        }
    }
    GstElement* launch(const QString& description)
    {
        GError* error = nullptr;
        m_pipeline = gst_parse_launch(description.toUtf8().constData(), &error);
        if (error) {
            ADD_FAILURE() << error->message;
            g_error_free(error);
        }
        return m_pipeline;
    }
    GstElement* byName(const char* name)
    {
        GstElement* element = gst_bin_get_by_name(GST_BIN(m_pipeline), name);
        gst_object_unref(element); // the pipeline keeps it
        return element;
    }
    GstElement* m_pipeline = nullptr;
};

struct Report {
    qint64 at;
    QList<QRect> rects;
};

// Counts the frames leaving an element.
class FrameCount {
public:
    explicit FrameCount(GstElement* element) : m_pad(gst_element_get_static_pad(element, "src"))
    {
        m_probe = gst_pad_add_probe(
            m_pad, GST_PAD_PROBE_TYPE_BUFFER,
            [](GstPad*, GstPadProbeInfo*, gpointer data) {
                ++*static_cast<std::atomic<int>*>(data);
                return GST_PAD_PROBE_OK;
            },
            &m_frames, nullptr);
    }
    ~FrameCount()
    {
        gst_pad_remove_probe(m_pad, m_probe);
        gst_object_unref(m_pad);
    }
    int frames() const { return m_frames.load(); }

private:
    GstPad* m_pad;
    gulong m_probe = 0;
    std::atomic<int> m_frames{0};
};

TEST_F(Detection, PeopleInTheSampleVideoAreReportedAtTheIntervalUntilSwitchedOff)
{
    ASSERT_TRUE(QFile::exists(QString::fromLatin1(kVideo))) << "opencv-doc is not installed";
    ASSERT_NE(launch(QStringLiteral("filesrc location=%1 ! decodebin ! videoconvert ! video/x-raw,format=BGR ! "
                                    "identity name=tap ! fakesink sync=true")
                         .arg(QString::fromLatin1(kVideo))),
              nullptr);
    VideoCaptureSource camera(0, false, true, false);
    camera.setBodyDetectElementInfo(byName("tap"), VIDEO_FORMAT_BGR, false, false);
    bool enabled = true;
    int interval = -1;
    ASSERT_TRUE(camera.getBodyDetectStatus(enabled, interval));
    EXPECT_FALSE(enabled);
    // Without the resource folder nothing starts, and nothing claims to run.
    EXPECT_FALSE(camera.enableBodyDetect(true, 300));
    ASSERT_TRUE(camera.getBodyDetectStatus(enabled, interval));
    EXPECT_FALSE(enabled);

    QTemporaryDir folder;
    camera.setResourceFolder(folder.path());
    QMutex lock;
    QList<Report> reports;
    QElapsedTimer clock;
    clock.start();
    QObject::connect(&camera, &VideoCaptureSource::takeBodyDetection, [&](int id, QList<QRect> rects) {
        EXPECT_EQ(id, 0);
        QMutexLocker locker(&lock);
        reports.append({clock.elapsed(), rects});
    });
    gst_element_set_state(m_pipeline, GST_STATE_PLAYING);
    constexpr int kInterval = 300;
    ASSERT_TRUE(camera.enableBodyDetect(true, kInterval));
    ASSERT_TRUE(camera.enableBodyDetect(true, kInterval)); // again: still one tap, one worker
    ASSERT_TRUE(camera.getBodyDetectStatus(enabled, interval));
    EXPECT_TRUE(enabled);
    EXPECT_EQ(interval, kInterval);

    auto withPeople = [&] {
        QMutexLocker locker(&lock);
        int count = 0;
        for (const Report& report : reports) {
            count += report.rects.isEmpty() ? 0 : 1;
        }
        return count;
    };
    EXPECT_TRUE(waitFor([&] { return withPeople() >= 5; }, 60000));
    FrameCount passing(byName("tap"));
    ASSERT_TRUE(camera.enableBodyDetect(false, kInterval));
    QList<Report> seen;
    {
        QMutexLocker locker(&lock);
        seen = reports;
    }
    // Off means off: no report arrives after the call returned. Checked over several
    // intervals of real time during which frames went on passing the tap (a second and a
    // half, and at least fifteen frames: however slowly the machine runs them).
    QElapsedTimer quiet;
    quiet.start();
    const int framesAtOff = passing.frames();
    EXPECT_TRUE(waitFor([&] { return quiet.elapsed() >= 1500 && passing.frames() >= framesAtOff + 15; }, 60000));
    {
        QMutexLocker locker(&lock);
        EXPECT_EQ(reports.size(), seen.size());
    }
    ASSERT_GE(seen.size(), 5);
    // At most one frame is taken per interval (the first one an interval after switching on).
    EXPECT_LE(seen.size(), seen.last().at / kInterval + 1);
    for (int i = 0; i < seen.size(); ++i) {
        for (const QRect& r : seen.at(i).rects) {
            // People standing in the 768 x 576 picture: taller than wide, inside the frame.
            EXPECT_TRUE(QRect(0, 0, 768, 576).contains(r)) << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
            EXPECT_GT(r.height(), r.width());
            EXPECT_GE(r.height(), 64);
        }
    }
}

TEST_F(Detection, TheFaceInThePhotographIsReportedWithItsBox)
{
    ASSERT_TRUE(QFile::exists(QString::fromLatin1(kPhoto))) << "opencv-doc is not installed";
    // The part of the photograph around the player's head, four times larger: his face (about
    // 36 pixels in the photograph, between brows and chin centred near (243, 115)) is then about
    // 145 pixels wide.
    ASSERT_NE(launch(QStringLiteral("filesrc location=%1 ! jpegdec ! videoconvert ! "
                                    "videocrop left=150 right=218 top=30 bottom=162 ! videoscale ! "
                                    "video/x-raw,width=720,height=600 ! imagefreeze is-live=true ! "
                                    "video/x-raw,framerate=10/1 ! facesight name=face ! fakesink sync=true")
                         .arg(QString::fromLatin1(kPhoto))),
              nullptr);
    VideoCaptureSource camera(4, false, true, false);
    camera.setFaceLandmarkElement(byName("face"));
    ASSERT_TRUE(camera.connectFaceDetectionSignal(true));
    QMutex lock;
    QList<QList<VexaGstFaceLandmark>> reports;
    QObject::connect(&camera, &VideoCaptureSource::takeFaceLandMarkDetection, [&](int id, QList<VexaGstFaceLandmark> faces) {
        EXPECT_EQ(id, 4);
        QMutexLocker locker(&lock);
        reports.append(faces);
    });
    gst_element_set_state(m_pipeline, GST_STATE_PLAYING);
    camera.enableFaceDetetection(true);
    QList<VexaGstFaceLandmark> faces;
    EXPECT_TRUE(waitFor(
        [&] {
            QMutexLocker locker(&lock);
            for (const auto& report : reports) {
                if (!report.isEmpty()) {
                    faces = report;
                    return true;
                }
            }
            return false;
        },
        60000));
    ASSERT_EQ(faces.size(), 1);
    const QRect box = faces.first().face;
    const QPoint expected((243 - 150) * 4, (115 - 30) * 4);
    EXPECT_LE((box.center() - expected).manhattanLength(), 60) << box.center().x() << "," << box.center().y();
    EXPECT_GT(box.width(), 90);
    EXPECT_LT(box.width(), 260);
    // The landmarks lie around the box (jaw line points may reach just outside it).
    for (const QPoint& point : faces.first().points) {
        EXPECT_TRUE(box.adjusted(-40, -40, 40, 40).contains(point));
    }

    // Switched off, the landmark element stops looking: no faces come any more. A frame
    // already being looked at may still report: once three more frames have left the element,
    // none is. From then on, no report comes while ten more frames (a second) pass it.
    FrameCount passing(byName("face"));
    camera.enableFaceDetetection(false);
    const int framesAtOff = passing.frames();
    ASSERT_TRUE(waitFor([&] { return passing.frames() >= framesAtOff + 3; }, 60000));
    int count = 0;
    {
        QMutexLocker locker(&lock);
        count = reports.size();
    }
    const int framesAtCount = passing.frames();
    QElapsedTimer quiet;
    quiet.start();
    EXPECT_TRUE(waitFor([&] { return quiet.elapsed() >= 1000 && passing.frames() >= framesAtCount + 10; }, 60000));
    QMutexLocker locker(&lock);
    EXPECT_EQ(reports.size(), count);
    EXPECT_TRUE(camera.connectFaceDetectionSignal(false));
}

} // namespace
