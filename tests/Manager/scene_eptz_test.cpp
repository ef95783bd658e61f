// EPTZ on the running graph (OpenGL under xvfb-run, two test cameras): preset slots become the
// camera's transformation in the engine, chosen presets move there over the crop animation,
// drags, slider zooms and the restore change the slot and the picture, auto framing follows
// body detections once they are steady, and the preset pictures of two cameras stay apart.
#include <QDir>
#include <QFile>
#include <QImage>
#include <QStandardPaths>
#include <QTest>
#include <QWidget>

#include <atomic>
#include <thread>

#include "GlobalSettingController.h"
#include "SceneManager.h"
#include "ScenePreviewSuite.h"
#include "SceneTestSupport.h"
#include "Tool.h"
#include "VexaGstPipGraph.h"

using lumi::test::cameraPath;
using lumi::test::installFaceModel;
using lumi::test::ScenePreviewSuite;
using lumi::test::waitUntil;
using Medora::VexaGstTransformationParam;

namespace {

const QByteArray kCameras = "Eptz Cam A:1234:5678:YUY2/1920x1080@15\nEptz Cam B:1234:5679:YUY2/640x480@15\n";

::testing::AssertionResult isTransformation(const VexaGstTransformationParam& t, int x, int y, int w, int h)
{
    if (t.x == x && t.y == y && t.width == w && t.height == h) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "(" << t.x << ", " << t.y << ", " << t.width << ", " << t.height
                                         << ") instead of (" << x << ", " << y << ", " << w << ", " << h << ")";
}

class SceneEptz : public ScenePreviewSuite<SceneEptz> {
protected:
    static void SetUpTestSuite()
    {
        showPreview();
        ASSERT_NO_FATAL_FAILURE(installFaceModel());
        ASSERT_NO_FATAL_FAILURE(runProfileGraph(QStringLiteral("LAB_IMG_LIVE_STREAM")));
        SceneManager* scenes = SceneManager::singleton();
        ASSERT_TRUE(waitUntil([scenes] { return scenes->attachedSources().size() == 2; }, 30000));
    }

    SCENE_CHILD_INFO child(const QString& id)
    {
        const QVector<SCENE_INFO> info = scenes->getSceneInfo();
        const int scene = scenes->getCurrentSceneIndex();
        for (const SCENE_CHILD_INFO& c : info.value(scene).childList) {
            if (c.strChildId == id) {
                return c;
            }
        }
        return SCENE_CHILD_INFO();
    }
    bool transformationBecomes(const QString& id, int x, int y, int w, int h, int timeoutMs)
    {
        return waitUntil([&] { return isTransformation(scenes->getVideoTransformationParam(id), x, y, w, h); },
                         timeoutMs);
    }
    bool writeSlot(const QString& id, int slot, int x, int y, int zoom)
    {
        return scenes->setEptzCurrentProfileEptzInfo(id, true, scenes->getCurrentSceneIndex(), slot, x, y, zoom, 0, 0,
                                                     0, true, 0, 0);
    }
    int slotZoom(const QString& id, bool on, int slot)
    {
        int x, y, zoom = -1, rotate, count, mirror, w, h;
        bool isDefault;
        scenes->getEptzCurrentProfileEptzInfo(id, on, scenes->getCurrentSceneIndex(), slot, x, y, zoom, rotate, count,
                                              mirror, isDefault, w, h);
        return zoom;
    }

    SceneManager* scenes = SceneManager::singleton();
    QString a = cameraPath(QStringLiteral("Eptz Cam A"));
    QString b = cameraPath(QStringLiteral("Eptz Cam B"));
};

} // namespace

TEST_F(SceneEptz, PresetsMovesZoomAndRestore)
{
    ASSERT_EQ(scenes->getCurrentSceneIndex(), 0);
    ASSERT_EQ(child(a).strChildId, a);
    // Attached with EPTZ off at zoom 100: the whole picture. (On a busy machine a camera whose
    // first frame misses the attach bound is retried about once a second: up to a minute and a
    // half here, the later cases find both cameras attached.)
    ASSERT_TRUE(transformationBecomes(a, 0, 0, 1920, 1080, 90000));
    ASSERT_TRUE(waitUntil([&] { return scenes->getVideoTransformationParam(b).width > 0; }, 90000));

    // Slot 1 at zoom 200 without offsets: the picture doubled about its centre.
    ASSERT_TRUE(writeSlot(a, 1, 0, 0, 200));
    ASSERT_TRUE(scenes->updateEptz(a, 100, 100, true, 0, 1, false));
    EXPECT_TRUE(isTransformation(scenes->getVideoTransformationParam(a), -960, -540, 3840, 2160));
    EXPECT_TRUE(child(a).bEptzOn);
    EXPECT_EQ(child(a).nEptzSelectedIndex, 1);

    // A drag of 100 output pixels to the right moves the offset by -200 source pixels.
    ASSERT_TRUE(scenes->setEptzCurrentMove(child(a), QPointF(100, 0)));
    EXPECT_TRUE(isTransformation(scenes->getVideoTransformationParam(a), -1160, -540, 3840, 2160));

    // Slot 2 chosen with the animation: the picture gets there.
    ASSERT_TRUE(writeSlot(a, 2, 0, 0, 100));
    ASSERT_TRUE(scenes->updateEptz(a, 100, 100, true, 0, 2, true));
    EXPECT_TRUE(transformationBecomes(a, 0, 0, 1920, 1080, 10000));
    ChildAnimation* animation = scenes->getCurrentChildAnimationObject(0, a);
    EXPECT_TRUE(waitUntil([&] { return !animation->isRunning(); }, 10000));

    // Slots out of range are refused and the picture stays.
    EXPECT_FALSE(scenes->updateEptz(a, 100, 100, true, 0, -1, false));
    EXPECT_FALSE(scenes->updateEptz(a, 100, 100, true, 0, 300, false));
    EXPECT_FALSE(writeSlot(a, 255, 0, 0, 300));
    EXPECT_TRUE(isTransformation(scenes->getVideoTransformationParam(a), 0, 0, 1920, 1080));

    // EPTZ off: the slider zooms the scene's own slot about the centre (never snapped), the
    // restore shows the whole picture again and stores zoom 100.
    ASSERT_TRUE(scenes->updateEptz(a, 100, 100, false, 0, 2, false));
    ASSERT_TRUE(scenes->setEptzSliderZoom(child(a), 150, 500, false));
    EXPECT_TRUE(isTransformation(scenes->getVideoTransformationParam(a), -480, -270, 2880, 1620));
    EXPECT_EQ(child(a).nEptzOrginalZoomSize, 150);
    ASSERT_TRUE(scenes->setEptzRestore(child(a)));
    EXPECT_TRUE(isTransformation(scenes->getVideoTransformationParam(a), 0, 0, 1920, 1080));
    EXPECT_EQ(slotZoom(a, false, 2), 100);
    EXPECT_EQ(child(a).nEptzOrginalZoomSize, 100);

    // A child without a source, and no such child.
    EXPECT_FALSE(scenes->updateEptz(QStringLiteral("no such child"), 100, 100, true, 0, 1, false));
    EXPECT_TRUE(isTransformation(scenes->getVideoTransformationParam(QStringLiteral("no such child")), 0, 0, 0, 0));
}

TEST_F(SceneEptz, AutoFramingFollowsSteadyBodyDetections)
{
    ASSERT_TRUE(scenes->updateEptz(a, 100, 100, true, 1, 1, false));
    EXPECT_EQ(child(a).nEptzMode, 1);
    VexaGstPipGraph* graph = scenes->graph();
    const int source = scenes->createdSources().value(a, -1);
    ASSERT_GE(source, 0);
    bool enabled = false;
    int interval = 0;
    ASSERT_TRUE(graph->getBodyDetectionStatus(source, enabled, interval));
    EXPECT_TRUE(enabled);
    EXPECT_EQ(interval, 250);
    // Start from the whole picture.
    ASSERT_TRUE(graph->setVideoSourceTransformationParam(source, VexaGstTransformationParam{0, 0, 1920, 1080}));

    // Boxes of no size change nothing, however often they come.
    for (int i = 0; i < 5; ++i) {
        emit graph->bodyDetected(source, {QRect(10, 10, -5, -5)});
    }
    // One person at (660, 240) 600x600: framing box (660, 76, 600, 600) with head room,
    // zoom 180 about its centre: (-768, -136, 3456, 1944). Three results are not enough.
    const QList<QRect> person{QRect(660, 240, 600, 600)};
    for (int i = 0; i < 3; ++i) {
        emit graph->bodyDetected(source, person);
    }
    QTest::qWait(800);
    EXPECT_TRUE(isTransformation(scenes->getVideoTransformationParam(a), 0, 0, 1920, 1080));
    QElapsedTimer clock;
    clock.start();
    emit graph->bodyDetected(source, person);
    ChildAnimation* animation = scenes->getCurrentChildAnimationObject(0, a);
    ASSERT_TRUE(waitUntil([&] { return animation->isRunning(); }, 10000));
    ASSERT_TRUE(waitUntil([&] { return !animation->isRunning(); }, 20000));
    EXPECT_GE(clock.elapsed(), 2900); // the 3000 ms crop animation
    EXPECT_TRUE(isTransformation(scenes->getVideoTransformationParam(a), -768, -136, 3456, 1944));
    EXPECT_TRUE(scenes->m_bIsGraphRun);

    // EPTZ off: the detector stops and the picture is whole again.
    ASSERT_TRUE(scenes->updateEptz(a, 100, 100, false, 1, 1, false));
    ASSERT_TRUE(graph->getBodyDetectionStatus(source, enabled, interval));
    EXPECT_FALSE(enabled);
    EXPECT_TRUE(isTransformation(scenes->getVideoTransformationParam(a), 0, 0, 1920, 1080));
}

TEST_F(SceneEptz, TwoCamerasKeepTheirOwnPresetPictures)
{
    ASSERT_FALSE(scenes->getEptzImagePath(a).isEmpty());
    EXPECT_NE(scenes->getEptzImagePath(a), scenes->getEptzImagePath(b));
    std::atomic<int> loaded{0};
    std::thread first([&] { loaded += scenes->refreshEptzSnapshot(a, true) ? 1 : 0; });
    std::thread second([&] { loaded += scenes->refreshEptzSnapshot(b, true) ? 1 : 0; });
    first.join();
    second.join();
    EXPECT_EQ(loaded, 2);
    EXPECT_EQ(scenes->getEptzSnapshotImage(a).size(), QSize(1920, 1080));
    EXPECT_EQ(scenes->getEptzSnapshotImage(b).size(), QSize(640, 480));
    EXPECT_EQ(QImage(scenes->getEptzImagePath(a)).size(), QSize(1920, 1080));
    EXPECT_EQ(QImage(scenes->getEptzImagePath(b)).size(), QSize(640, 480));
    // Not forced: a device that has a picture takes no new one.
    EXPECT_FALSE(scenes->refreshEptzSnapshot(a, false));
    EXPECT_TRUE(scenes->getEptzSnapshotImage(QStringLiteral("never refreshed")).isNull());
}

int main(int argc, char** argv)
{
    return lumi::test::runSceneTests(argc, argv, kCameras, 2);
}
