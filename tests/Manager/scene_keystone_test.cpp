// Automatic keystone correction on the running graph (OpenGL under xvfb-run): a test camera
// shows a still picture of a tilted sheet on a desk; in automatic mode the child's timer
// detects the sheet, applies the perspective correction of its corners and tracks it; when
// the sheet has moved (a new picture, the camera's source built again) the correction follows.
// Manual mode and off hand the correction back.
#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <opencv2/imgcodecs.hpp>

#include <array>
#include <atomic>
#include <cmath>

#include "GlobalSettingController.h"
#include "SceneManager.h"
#include "ScenePreviewSuite.h"
#include "SceneTestSupport.h"
#include "SyntheticSheet.h"
#include "VexaGstKeystoneCorrectionParam.h"
#include "VexaGstPipGraph.h"

using lumi::test::cameraPath;
using lumi::test::ScenePreviewSuite;
using lumi::test::waitUntil;

namespace {

constexpr int kWidth = 960;
constexpr int kHeight = 540;
QString g_picture;

// Draws the sheet at `offsetX` (share of the width) into the camera's picture; its corners.
std::array<cv::Point2d, 4> drawSheet(double offsetX)
{
    lumitest::SheetScene scene;
    scene.frame = cv::Size(kWidth, kHeight);
    scene.rotationDeg = 8.0;
    scene.tilt = 0.15;
    scene.sheetHeight = 0.6;
    scene.noiseSigma = 0.0;
    scene.offset = cv::Point2d(offsetX, 0.0);
    const lumitest::SheetPhoto photo = lumitest::makeSheetPhoto(scene);
    cv::imwrite(g_picture.toStdString(), photo.bgr);
    return photo.corners;
}

bool near(const Medora::VexaGstQuad& quad, const std::array<cv::Point2d, 4>& corners, double tolerance)
{
    const QPoint points[4] = {quad.topLeft, quad.topRight, quad.bottomLeft, quad.bottomRight};
    for (int i = 0; i < 4; ++i) {
        if (std::hypot(points[i].x() - corners[i].x, points[i].y() - corners[i].y) > tolerance) {
            return false;
        }
    }
    return true;
}

class SceneKeystone : public ScenePreviewSuite<SceneKeystone> {
protected:
    static void SetUpTestSuite()
    {
        showPreview();
        SceneManager* scenes = SceneManager::singleton();
        QObject::connect(scenes, &SceneManager::updateKeystoneCorrectionUI,
                         [](QString, int state) { states.append(state); });
        ASSERT_NO_FATAL_FAILURE(runProfileGraph(QStringLiteral("LAB_IMG_LIVE_STREAM")));
        ASSERT_TRUE(waitUntil([scenes] { return scenes->attachedSources().size() == 1; }, 30000));
    }

    SCENE_CHILD_INFO child(const QString& id)
    {
        SCENE_CHILD_INFO found;
        for (const SCENE_CHILD_INFO& c : scenes->getSceneInfo().value(scenes->getCurrentSceneIndex()).childList) {
            if (c.strChildId == id) {
                found = c;
            }
        }
        return found;
    }
    // The perspective correction active on the child's source, or false.
    bool activeCorrection(const QString& id, Medora::VexaGstQuad& quad, QRect* output = nullptr)
    {
        VexaGstPipGraph* graph = scenes->graph();
        const int source = scenes->createdSources().value(id, -1);
        bool enabled = false;
        Medora::KEYSTONE_CORRECTION_TYPE type = Medora::KEYSTONE_CORRECTION_ROTATION;
        if (!graph || source < 0 || !graph->getKeystoneCorrectionStatus(source, enabled, type) || !enabled
            || type != Medora::KEYSTONE_CORRECTION_PERSPECTIVE) {
            return false;
        }
        Medora::VexaGstKeystoneCorrectionBaseParam* param = nullptr;
        if (!graph->getKeystoneCorrectionParam(source, &param) || !param) {
            return false;
        }
        quad = static_cast<Medora::VexaGstKeystoneCorrectionPerspectiveParam*>(param)->getQuad();
        if (output) {
            *output = static_cast<Medora::VexaGstKeystoneCorrectionPerspectiveParam*>(param)->getOutputRect();
        }
        delete param;
        return true;
    }

    SceneManager* scenes = SceneManager::singleton();
    QString sheet = cameraPath(QStringLiteral("Sheet Cam"));
    static QList<int> states;
};

QList<int> SceneKeystone::states;

std::array<cv::Point2d, 4> g_firstCorners;

// The output rectangle of the default adjust mode: the quadrilateral's mean side lengths
// scaled to fit the picture, times the zoom, centred.
QRect defaultModeRect(const Medora::VexaGstQuad& q, int zoom)
{
    auto length = [](QPoint a, QPoint b) { return std::hypot(double(a.x() - b.x()), double(a.y() - b.y())); };
    const double meanHeight = (length(q.topLeft, q.bottomLeft) + length(q.topRight, q.bottomRight)) / 2;
    const double meanWidth = (length(q.topLeft, q.topRight) + length(q.bottomLeft, q.bottomRight)) / 2;
    const double fit = std::min(kHeight / meanHeight, kWidth / meanWidth);
    const double w = meanWidth * fit * zoom / 100;
    const double h = meanHeight * fit * zoom / 100;
    return QRect(int((kWidth - w) * 0.5), int((kHeight - h) * 0.5), int(w), int(h));
}

} // namespace

TEST_F(SceneKeystone, AutomaticModeSettlesOnTheSheetAndFollowsItWhenItMoves)
{
    ASSERT_FALSE(sheet.isEmpty());
    const SCENE_CHILD_INFO c = child(sheet);
    ASSERT_TRUE(scenes->updateSceneChildKeystoneCorrectionV2(sheet, true, true, false, false, c.ptKeystoneTopLeft,
                                                             c.ptKeystoneTopRight, c.ptKeystoneBottomLeft,
                                                             c.ptKeystoneBottomRight, 0, 0, false));
    KeyStoneAutoCorrectionTimer* timer = scenes->getCurrentChildKeystoneCorectionTimerObject(sheet);
    QSignalSpy zoomResyncs(scenes, &SceneManager::needUpdateZoomSlider);
    // Detected and applied within a few ticks of 500 ms (generous for a loaded machine).
    ASSERT_TRUE(waitUntil([&] { return timer->eCurState == KeyStoneAutoCorrectionTimer::KEY_STONE_STATE_TRACK; },
                          30000));
    // The detection tick and the applied correction each re-synchronise the zoom row.
    EXPECT_GE(zoomResyncs.count(), 2);
    Medora::VexaGstQuad applied;
    ASSERT_TRUE(activeCorrection(sheet, applied));
    EXPECT_TRUE(near(applied, g_firstCorners, 4.0));
    EXPECT_TRUE(near(child(sheet).oKeystoneQuad, g_firstCorners, 4.0));
    EXPECT_TRUE(child(sheet).bKeystoneCorrectionIsDetectedV2);
    EXPECT_TRUE(states.contains(1));
    // Tracking a sheet that stays: the state stays.
    QTest::qWait(2000);
    EXPECT_EQ(timer->eCurState, KeyStoneAutoCorrectionTimer::KEY_STONE_STATE_TRACK);

    // The main window's zoom re-applies the detected correction for that zoom; -1 keeps the
    // stored zoom; a child that is not in the scene is refused.
    for (const auto& step : {std::pair<int, int>{150, 150}, {-1, 150}, {100, 100}}) {
        SCOPED_TRACE(step.first);
        ASSERT_TRUE(scenes->updateEptzAutoKeystoneCorrection(sheet, step.first));
        EXPECT_EQ(child(sheet).nKeystoneCorrectionV2ZoomSize, step.second);
        // (A tracking tick that read the zoom just before the change is followed by one that
        // reads the new zoom.)
        Medora::VexaGstQuad quad;
        QRect output;
        EXPECT_TRUE(waitUntil([&] {
            return activeCorrection(sheet, quad, &output) && output == defaultModeRect(quad, step.second);
        }, 10000)) << output.x() << "," << output.y() << " " << output.width() << "x" << output.height();
    }
    EXPECT_FALSE(scenes->updateEptzAutoKeystoneCorrection(QStringLiteral("no such child"), 120));

    // The sheet moves to the right: detected anew and applied there.
    const std::array<cv::Point2d, 4> moved = drawSheet(0.08);
    scenes->rebuildSceneChild(sheet, nullptr, true);
    ASSERT_TRUE(waitUntil([&] {
        Medora::VexaGstQuad now;
        return activeCorrection(sheet, now) && near(now, moved, 4.0)
               && timer->eCurState == KeyStoneAutoCorrectionTimer::KEY_STONE_STATE_TRACK;
    }, 60000));
    EXPECT_TRUE(near(child(sheet).oKeystoneQuad, moved, 4.0));

    // Manual editing takes the correction off; off stops the timer in state 0.
    const SCENE_CHILD_INFO now = child(sheet);
    ASSERT_TRUE(scenes->updateSceneChildKeystoneCorrectionV2(sheet, true, false, false, false, now.ptKeystoneTopLeft,
                                                             now.ptKeystoneTopRight, now.ptKeystoneBottomLeft,
                                                             now.ptKeystoneBottomRight, 0, 0, false));
    Medora::VexaGstQuad none;
    EXPECT_FALSE(activeCorrection(sheet, none));
    EXPECT_EQ(timer->eCurState, KeyStoneAutoCorrectionTimer::KEY_STONE_STATE_IDLE);
    ASSERT_TRUE(scenes->updateSceneChildKeystoneCorrectionV2(sheet, false, true, false, false, now.ptKeystoneTopLeft,
                                                             now.ptKeystoneTopRight, now.ptKeystoneBottomLeft,
                                                             now.ptKeystoneBottomRight, 0, 0, false));
    EXPECT_FALSE(waitUntil([&] { return timer->isActive(); }, 200));
    EXPECT_TRUE(scenes->m_bIsGraphRun);
}

TEST_F(SceneKeystone, FinishedManualCornersApplyOnceAndAForcedDetectionSeedsThem)
{
    // Editing with a forced detection: the corners become the sheet's (the picture moved).
    const SCENE_CHILD_INFO c = child(sheet);
    ASSERT_TRUE(scenes->updateSceneChildKeystoneCorrectionV2(sheet, true, false, false, true, c.ptKeystoneTopLeft,
                                                             c.ptKeystoneTopRight, c.ptKeystoneBottomLeft,
                                                             c.ptKeystoneBottomRight, 0, 0, false));
    const SCENE_CHILD_INFO seeded = child(sheet);
    const std::array<cv::Point2d, 4> moved = lumitest::sheetCorners([] {
        lumitest::SheetScene scene;
        scene.frame = cv::Size(kWidth, kHeight);
        scene.rotationDeg = 8.0;
        scene.tilt = 0.15;
        scene.sheetHeight = 0.6;
        scene.offset = cv::Point2d(0.08, 0.0);
        return scene;
    }());
    EXPECT_NEAR(seeded.ptKeystoneTopLeft.x() * kWidth, moved[0].x, 4.0);
    EXPECT_NEAR(seeded.ptKeystoneBottomRight.y() * kHeight, moved[3].y, 4.0);
    EXPECT_NEAR(seeded.dKeystoneWidthHeightRatio, double(kWidth) / kHeight, 1e-9);

    // Finished: the correction of those corners is applied.
    ASSERT_TRUE(scenes->updateSceneChildKeystoneCorrectionV2(
        sheet, true, false, true, false, seeded.ptKeystoneTopLeft, seeded.ptKeystoneTopRight,
        seeded.ptKeystoneBottomLeft, seeded.ptKeystoneBottomRight, 0, 0, true));
    Medora::VexaGstQuad applied;
    ASSERT_TRUE(activeCorrection(sheet, applied));
    EXPECT_TRUE(near(applied, moved, 5.0));
    // Corners that make no quadrilateral: refused by the engine, reported as false.
    EXPECT_FALSE(scenes->updateSceneChildKeystoneCorrectionV2(sheet, true, false, true, false, QPointF(0.5, 0.5),
                                                              QPointF(0.5, 0.5), QPointF(0.5, 0.5), QPointF(0.5, 0.5),
                                                              0, 0, true));
    EXPECT_TRUE(scenes->m_bIsGraphRun);
}

int main(int argc, char** argv)
{
    QTemporaryDir pictures;
    g_picture = pictures.filePath(QStringLiteral("sheet.png"));
    g_firstCorners = drawSheet(0.0);
    qputenv("LUMISCOPE_TEST_CAMERA_PICTURES", QStringLiteral("Sheet Cam=%1").arg(g_picture).toUtf8());
    return lumi::test::runSceneTests(argc, argv, "Sheet Cam:1234:5678:YUY2/960x540@30\n", 1);
}
