// The video effects of a camera child on the running graph (OpenGL under xvfb-run, two test
// cameras; the default profile holds camera A in all three scenes and camera B in scenes 1 and
// 2): beauty filter, 2D face effects and background removal are recorded in every scene that
// holds the child and in "config.ini", and reach the child's capture source in the engine.
#include <QDir>
#include <QFile>
#include <QImage>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <atomic>
#include <memory>

#include "GlobalSettingController.h"
#include "SceneManager.h"
#include "ScenePreviewSuite.h"
#include "SceneTestSupport.h"
#include "Tool.h"
#include "VexaGstBgRemovalParam.h"
#include "VexaGstDeviceController.h"
#include "VexaGstPipGraph.h"
#include "VideoCaptureSource.h"

using lumi::test::cameraPath;
using lumi::test::configFilePath;
using lumi::test::LogCapture;
using lumi::test::installFaceModel;
using lumi::test::ScenePreviewSuite;
using lumi::test::waitUntil;

namespace {

const QByteArray kCameras = "Fx Cam A:1234:5678:YUY2/640x360@15\nFx Cam B:1234:5679:YUY2/640x360@15\n";
const QString kProfile = QStringLiteral("LAB_IMG_LIVE_STREAM");

// Every camera gets a controller, and with it the list of its 2D face effects.
class QuietController : public VexaGstDeviceController {
public:
    bool open(const QString&) override { return true; }
    void close() override {}
};

// Reads config.ini through a separate handle (QSettings shares the file's cache in a process).
QVariant stored(int scene, const QString& child, const QString& key)
{
    QSettings ini(configFilePath(), QSettings::IniFormat);
    return ini.value(QStringLiteral("Profile/%1/%2/%3/%4").arg(kProfile).arg(scene).arg(child, key));
}

class SceneChildEffects : public ScenePreviewSuite<SceneChildEffects> {
protected:
    static void SetUpTestSuite()
    {
        showPreview();
        SceneManager* scenes = SceneManager::singleton();
        scenes->setDeviceControllerFactory(
            [](const QString&) -> std::unique_ptr<VexaGstDeviceController> { return std::make_unique<QuietController>(); });
        ASSERT_NO_FATAL_FAILURE(installFaceModel());
        ASSERT_NO_FATAL_FAILURE(runProfileGraph(kProfile));
        // Every camera of the profile gets its source; A's is in the current scene's mixer.
        const QString a = cameraPath(QStringLiteral("Fx Cam A"));
        ASSERT_TRUE(waitUntil([scenes, a] { return scenes->attachedSources().contains(a); }, 30000));
    }
    static void TearDownTestSuite()
    {
        ScenePreviewSuite::TearDownTestSuite();
        SceneManager::singleton()->setDeviceControllerFactory(nullptr);
    }

    // The child's record in each of the three scenes (a default record where it is missing).
    QList<SCENE_CHILD_INFO> records(const QString& id)
    {
        QList<SCENE_CHILD_INFO> all;
        for (const SCENE_INFO& scene : scenes->getSceneInfo()) {
            SCENE_CHILD_INFO found;
            for (const SCENE_CHILD_INFO& c : scene.childList) {
                if (c.strChildId == id) {
                    found = c;
                }
            }
            all << found;
        }
        return all;
    }
    VideoCaptureSource* camera(const QString& id)
    {
        const int source = scenes->createdSources().value(id, -1);
        VexaGstPipGraph* graph = scenes->graph();
        return graph && source >= 0 ? dynamic_cast<VideoCaptureSource*>(graph->findVideoSource(source)) : nullptr;
    }

    SceneManager* scenes = SceneManager::singleton();
    QString a = cameraPath(QStringLiteral("Fx Cam A"));
    QString b = cameraPath(QStringLiteral("Fx Cam B"));
};

} // namespace

TEST_F(SceneChildEffects, BeautyFilterIsRecordedInEverySceneAndReachesTheCamera)
{
    ASSERT_EQ(scenes->getCurrentSceneIndex(), 0);
    ASSERT_EQ(scenes->getSceneInfo().size(), 3);
    ASSERT_NE(camera(a), nullptr);

    ASSERT_TRUE(scenes->updateSceneChildFaceEffect(a, true, 60, 30));
    const QList<SCENE_CHILD_INFO> all = records(a);
    for (int scene = 0; scene < 3; ++scene) {
        SCOPED_TRACE(scene);
        EXPECT_TRUE(all[scene].bBeautyFaceOn);
        EXPECT_EQ(all[scene].nBeautyFaceSmooth, 60);
        EXPECT_EQ(all[scene].nBeautyFaceWhite, 30);
        EXPECT_TRUE(stored(scene, a, QStringLiteral("BeautyFace_OnOff")).toBool());
        EXPECT_EQ(stored(scene, a, QStringLiteral("BeautyFace_Smooth")).toInt(), 60);
        EXPECT_EQ(stored(scene, a, QStringLiteral("BeautyFace_White")).toInt(), 30);
    }
    EXPECT_TRUE(camera(a)->isEnableBeautyFace());

    // Camera B is not in the current scene: false, and the engine is not asked; the records
    // of scenes 1 and 2 and the current scene's settings group are written all the same.
    ASSERT_EQ(records(b)[0].strChildId, QString());
    EXPECT_FALSE(scenes->updateSceneChildFaceEffect(b, true, 10, 20));
    EXPECT_GE(LogCapture::instance().count(QStringLiteral("!bFind")), 1);
    for (int scene : {1, 2}) {
        EXPECT_TRUE(records(b)[scene].bBeautyFaceOn) << scene;
        EXPECT_EQ(records(b)[scene].nBeautyFaceSmooth, 10) << scene;
        EXPECT_EQ(stored(scene, b, QStringLiteral("BeautyFace_White")).toInt(), 20) << scene;
    }
    EXPECT_EQ(stored(0, b, QStringLiteral("BeautyFace_Smooth")).toInt(), 10);

    ASSERT_TRUE(scenes->updateSceneChildFaceEffect(a, false, 60, 30));
    EXPECT_FALSE(camera(a)->isEnableBeautyFace());
    EXPECT_FALSE(records(a)[2].bBeautyFaceOn);
    EXPECT_TRUE(scenes->m_bIsGraphRun);
}

TEST_F(SceneChildEffects, FaceEffectSwitchAndReplacement)
{
    VexaGstPipGraph* graph = scenes->graph();
    ASSERT_NE(graph, nullptr);
    const int source = scenes->createdSources().value(a, -1);
    ASSERT_GE(source, 0);

    // On once, however often asked; the state comes back from the engine.
    ASSERT_TRUE(scenes->enableFace2D(a, true));
    ASSERT_TRUE(scenes->enableFace2D(a, true));
    bool on = false;
    ASSERT_TRUE(graph->getFaceEffectStatus(source, on));
    EXPECT_TRUE(on);
    for (const SCENE_CHILD_INFO& record : records(a)) {
        EXPECT_TRUE(record.bIsFace2dOn);
    }
    EXPECT_TRUE(stored(1, a, QStringLiteral("Face2D_OnOff")).toBool());
    bool status = false;
    EXPECT_TRUE(scenes->getEnableFace2DStatus(a, status));
    EXPECT_TRUE(status);
    // A child without a source keeps the caller's value and still answers true.
    status = true;
    EXPECT_TRUE(scenes->getEnableFace2DStatus(QStringLiteral("no such child"), status));
    EXPECT_TRUE(status);
    EXPECT_FALSE(scenes->enableFace2D(QStringLiteral("no such child"), true));

    // Effect files A then B: after the second change only B's effect is in the camera, the
    // record and the current scene's settings hold B's id, every scene the file path of B.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString fileA = folder.filePath(QStringLiteral("a.json"));
    const QString fileB = folder.filePath(QStringLiteral("b.json"));
    ASSERT_TRUE(scenes->updateSceneChildFace2d(a, fileA));
    const int idA = records(a)[0].nFace2dIndex;
    ASSERT_GE(idA, 0);
    ASSERT_TRUE(scenes->updateSceneChildFace2d(a, fileB));
    const int idB = records(a)[0].nFace2dIndex;
    ASSERT_GE(idB, 0);
    EXPECT_EQ(stored(0, a, QStringLiteral("LastFace2DIndex")).toInt(), idB);
    for (int scene = 0; scene < 3; ++scene) {
        EXPECT_EQ(stored(scene, a, QStringLiteral("LastFace2dFilePath")).toString(), fileB) << scene;
        EXPECT_EQ(records(a)[scene].strLastFace2dFilePath, fileB) << scene;
    }
    // B is in use (neither added again nor deletable); once B leaves, no effect is left under
    // either id, so A was not kept aside.
    EXPECT_FALSE(graph->addFaceEffect(source, idB));
    EXPECT_FALSE(graph->deleteFaceEffect(source, idB));
    EXPECT_TRUE(graph->removeFaceEffect(source, idB));
    EXPECT_TRUE(graph->deleteFaceEffect(source, idB));
    for (int id : {idA, idB}) {
        EXPECT_FALSE(graph->removeFaceEffect(source, id)) << id;
        EXPECT_FALSE(graph->deleteFaceEffect(source, id)) << id;
    }

    // Camera B is not in the current scene: refused before the engine.
    EXPECT_FALSE(scenes->updateSceneChildFace2d(b, fileA));

    ASSERT_TRUE(scenes->enableFace2D(a, false));
    ASSERT_TRUE(graph->getFaceEffectStatus(source, on));
    EXPECT_FALSE(on);
    EXPECT_FALSE(records(a)[0].bIsFace2dOn);
}

TEST_F(SceneChildEffects, BackgroundRemovalChoicesReachTheCamera)
{
    VexaGstPipGraph* graph = scenes->graph();
    ASSERT_NE(graph, nullptr);
    const int source = scenes->createdSources().value(a, -1);
    ASSERT_GE(source, 0);
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString picture = folder.filePath(QStringLiteral("beach.png"));
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::blue);
    ASSERT_TRUE(image.save(picture));

    using Bg = Medora::VexaGstBackground;
    struct Case {
        int type;
        QString image;
        bool automatic;
        float level, blur;
        Bg::COLOR choice;
        Medora::BG_REMOVAL_EFFECT effect;
        int threshold, blurLevel; // blurLevel -1: no blur attached
    } cases[] = {
        {0, picture, true, 75.0f, 0.2941f, Bg::COLOR_IMAGE, Medora::BG_REMOVAL_EFFECT_TRANSPARENCY, -1, -1},
        {0, QString(), false, 75.9f, 0.2941f, Bg::COLOR_BLACK, Medora::BG_REMOVAL_EFFECT_TRANSPARENCY, 75, -1},
        {0, folder.path(), false, 10.0f, 0.2941f, Bg::COLOR_BLACK, Medora::BG_REMOVAL_EFFECT_TRANSPARENCY, 10, -1},
        {1, picture, true, 75.0f, 0.2941f, Bg::COLOR_BLACK, Medora::BG_REMOVAL_EFFECT_TRANSPARENCY, -1, -1},
        {2, QString(), true, 75.0f, 0.2941f, Bg::COLOR_CUSTOM, Medora::BG_REMOVAL_EFFECT_TRANSPARENCY, -1, -1},
        {3, QString(), true, 75.0f, 0.2941f, Bg::COLOR_BLACK, Medora::BG_REMOVAL_EFFECT_BLUR, -1, 29},
        {3, QString(), true, 75.0f, 1.0f, Bg::COLOR_BLACK, Medora::BG_REMOVAL_EFFECT_BLUR, -1, 100},
    };
    const QColor pink(255, 20, 147);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " image '" << c.image.toStdString() << "' blur "
                                        << c.blur);
        ASSERT_TRUE(scenes->updateSceneChildRtxBackgroundRemove(a, true, c.automatic, c.level, c.type, c.blur, pink,
                                                                c.image));
        Bg background;
        ASSERT_TRUE(graph->getVideoSourceBackground(source, background));
        EXPECT_EQ(background.color, c.choice);
        EXPECT_EQ(background.customColor, pink);
        EXPECT_EQ(background.imagePath, c.image);
        // The camera's removal is on, of the model-based kind.
        bool on = false;
        Medora::BG_REMOVAL_TYPE kind = Medora::BG_REMOVAL_TYPE_CHROMA_KEY;
        ASSERT_TRUE(graph->getBackgroundRemovalStatus(source, on, kind));
        EXPECT_TRUE(on);
        EXPECT_EQ(kind, Medora::BG_REMOVAL_TYPE_RTX);
        Medora::VexaGstBgRemovalBaseParam* param = nullptr;
        ASSERT_TRUE(graph->getBackgroundRemovalSettings(source, &param));
        std::unique_ptr<Medora::VexaGstBgRemovalBaseParam> owned(param);
        ASSERT_EQ(param->getType(), Medora::BG_REMOVAL_TYPE_RTX);
        EXPECT_EQ(static_cast<Medora::VexaGstBgRemovalRtxParam*>(param)->getAlphaThreshold(), c.threshold);
        Medora::VexaGstBgRemovalBaseEffect* effect = nullptr;
        EXPECT_EQ(param->getEffect(&effect), int(c.effect));
        std::unique_ptr<Medora::VexaGstBgRemovalBaseEffect> ownedEffect(effect);
        if (c.blurLevel >= 0) {
            ASSERT_NE(effect, nullptr);
            EXPECT_EQ(static_cast<Medora::VexaGstBgRemovalBlurEffect*>(effect)->getLevel(), c.blurLevel);
        }
        // The bundle has the segmentation model: the choice is recorded as on, with every other
        // value as passed, in every scene and in the settings.
        for (int scene = 0; scene < 3; ++scene) {
            const SCENE_CHILD_INFO record = records(a)[scene];
            EXPECT_TRUE(record.bIsEnableRtxBackgroundRemove) << scene;
            EXPECT_EQ(record.nRtxType, c.type) << scene;
            EXPECT_FLOAT_EQ(record.fRtxBackgroundRemoveBlur, c.blur) << scene;
            EXPECT_EQ(record.strRtxBackgroundRemoveImage, c.image) << scene;
            EXPECT_EQ(stored(scene, a, QStringLiteral("RtxType")).toInt(), c.type) << scene;
        }
    }
    EXPECT_TRUE(scenes->isSupportRtxBackgroundRemove());
    EXPECT_TRUE(stored(0, a, QStringLiteral("IsEnableRtxBackgroundRemove")).toBool());
    EXPECT_EQ(stored(1, a, QStringLiteral("RtxBackgroundRemoveColor_r")).toInt(), 255);
    EXPECT_EQ(stored(1, a, QStringLiteral("RtxBackgroundRemoveColor_g")).toInt(), 20);
    EXPECT_EQ(stored(1, a, QStringLiteral("RtxBackgroundRemoveColor_b")).toInt(), 147);
    EXPECT_FLOAT_EQ(stored(2, a, QStringLiteral("RtxBackgroundRemoveBlur")).toFloat(), 1.0f);

    // Off: the removal leaves the camera and the background goes back to the default, with
    // neither colour nor picture.
    ASSERT_TRUE(scenes->updateSceneChildRtxBackgroundRemove(a, false, true, 75.0f, 0, 0.2941f, pink, picture));
    bool removing = true;
    Medora::BG_REMOVAL_TYPE kind = Medora::BG_REMOVAL_TYPE_CHROMA_KEY;
    ASSERT_TRUE(graph->getBackgroundRemovalStatus(source, removing, kind));
    EXPECT_FALSE(removing);
    Bg background;
    ASSERT_TRUE(graph->getVideoSourceBackground(source, background));
    EXPECT_EQ(background.color, Bg::COLOR_DEFAULT);
    EXPECT_FALSE(background.customColor.isValid());
    EXPECT_TRUE(background.imagePath.isEmpty());
    EXPECT_TRUE(scenes->m_bIsGraphRun);
    EXPECT_TRUE(scenes->attachedSources().contains(a));
}

// Turning the effects on and off again and again (as the side bar and the control server do for
// hours) leaves no thread, descriptor or engine source behind. The scene manager's ring threads
// (at most 100, started on first use, one wake-up descriptor each) are counted apart.
TEST_F(SceneChildEffects, EffectTogglesLeaveThreadsDescriptorsAndSourcesWhereTheyWere)
{
    VexaGstPipGraph* graph = scenes->graph();
    ASSERT_NE(graph, nullptr);
    const int source = scenes->createdSources().value(a, -1);
    ASSERT_GE(source, 0);
    const QColor pink(255, 20, 147);
    // Background removal goes first: the face effect element, switched on, reads its face model
    // on the branch's thread, and on a loaded machine a stage inserted just behind that waits
    // for the branch longer than an element change may take.
    const auto toggle = [&](bool on) {
        ASSERT_TRUE(scenes->updateSceneChildRtxBackgroundRemove(a, on, true, 75.0f, 3, 0.2941f, pink, QString()));
        ASSERT_TRUE(scenes->updateSceneChildFaceEffect(a, on, 60, 30));
        ASSERT_TRUE(scenes->enableFace2D(a, on));
        const SCENE_CHILD_INFO c = records(a)[scenes->getCurrentSceneIndex()];
        scenes->updateSceneChildKeystoneCorrectionV2(a, on, false, c.bKeystoneCorrectionIsDoneV2, false,
                                                     c.ptKeystoneTopLeft, c.ptKeystoneTopRight,
                                                     c.ptKeystoneBottomLeft, c.ptKeystoneBottomRight, 0.0, 0.0, false);
    };
    const auto descriptors = [] {
        return QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot).size();
    };
    // The first rounds make what stays for the program's life (the face model, shaders).
    for (int i = 0; i < 3; ++i) {
        toggle(true);
        toggle(false);
    }
    waitUntil([] { return false; }, 1000);
    const int ringBefore = scenes->ringThreadsRunning();
    const int threadsBefore = lumi::test::processThreads() - ringBefore;
    const int descriptorsBefore = descriptors();
    const QMap<QString, int> sourcesBefore = scenes->createdSources();
    const QMap<QString, int> attachedBefore = scenes->attachedSources();

    const int rounds = 30;
    for (int i = 0; i < rounds; ++i) {
        toggle(true);
        toggle(false);
    }

    // Every effect is off again in the engine.
    bool on = true;
    ASSERT_TRUE(graph->getFaceEffectStatus(source, on));
    EXPECT_FALSE(on);
    EXPECT_FALSE(camera(a)->isEnableBeautyFace());
    bool removing = true;
    Medora::BG_REMOVAL_TYPE kind = Medora::BG_REMOVAL_TYPE_CHROMA_KEY;
    ASSERT_TRUE(graph->getBackgroundRemovalStatus(source, removing, kind));
    EXPECT_FALSE(removing);

    // Worker threads of the media framework may end a little after their last use; a leak
    // grows with the rounds and never comes down.
    int threadsAfter = 0;
    int descriptorsAfter = 0;
    int ringGrowth = 0;
    waitUntil([&] {
        ringGrowth = scenes->ringThreadsRunning() - ringBefore;
        threadsAfter = lumi::test::processThreads() - scenes->ringThreadsRunning();
        descriptorsAfter = descriptors() - ringGrowth;
        return threadsAfter <= threadsBefore + 2 && descriptorsAfter <= descriptorsBefore + 4;
    }, 30000);
    printf("%d rounds: threads %d -> %d, descriptors %d -> %d (ring %d -> %d)\n", rounds, threadsBefore, threadsAfter,
           descriptorsBefore, descriptorsAfter, ringBefore, ringBefore + ringGrowth);
    EXPECT_LE(threadsAfter, threadsBefore + 2);
    EXPECT_LE(descriptorsAfter, descriptorsBefore + 4);
    EXPECT_EQ(scenes->createdSources(), sourcesBefore);
    EXPECT_EQ(scenes->attachedSources(), attachedBefore);
    EXPECT_TRUE(scenes->m_bIsGraphRun);
}

int main(int argc, char** argv)
{
    return lumi::test::runSceneTests(argc, argv, kCameras, 2);
}
