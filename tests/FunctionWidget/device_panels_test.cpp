// The device panels of the side bar over the real scene manager, with five test cameras of a
// capability file of the test's own: the virtual-background panel (its modes and values in the
// scene child, the refresh, restore and re-detection), the focus panel (modes, the step
// buttons' repeat timers, the hot key, the once-focus register of its camera model) and the
// QM65's noise-reduction panel (the mode byte its camera receives). The cameras' controllers
// come from the scene manager's controller factory: fakes that record every request.
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFontMetrics>
#include <QImage>
#include <QTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTest>

#include <cmath>
#include <memory>

#include "ColorButton.h"
#include "DevicePanelFakes.h"
#include "DeviceSettingController.h"
#include "FileDialogAnswer.h"
#include "FixAutoFocusControllerMacOs.h"
#include "GlobalSettingController.h"
#include "LanguageSkinLoop.h"
#include "NamedChild.h"
#include "SceneManager.h"
#include "SceneTestSupport.h"
#include "SunplusCamera.h"
#include "WidgetVideoNoiseReduction.h"
#include "widgetRtxSetting.h"
#include "websocketmanager.h"
#include "widgetautofocus.h"

using lumi::test::cameraPath;
using lumi::test::FileDialogAnswer;
using lumi::test::waitUntil;
using namespace panels::test;

namespace {

const QByteArray kCameras = "NR One:3d71:0500:YUY2/640x360@30\n"
                            "NR Two:3d71:0501:YUY2/640x360@30\n"
                            "NR Other:3d71:0600:YUY2/640x360@30\n"
                            "Once Focus:3d71:0401:YUY2/640x360@30\n"
                            "Plain Focus:abcd:0001:YUY2/640x360@30\n";

// Both maps are keyed by scene child id. The fake controllers receive a pointer to their map, so a
// test can read what a camera was asked without holding its controller. The entries live for the
// whole program, so requests and state left by one test are still there in the next unless
// cleared.
QMap<QString, std::shared_ptr<NoiseReductionCamera>> g_nrCameras;
QMap<QString, std::shared_ptr<FocusCamera>> g_focusCameras;

// Lets queued signals (a refresh the scene manager emits) arrive and pass.
void settle()
{
    // The condition is never true, so the full timeout is spent every time. Use waitUntil with a
    // real condition where there is something definite to wait for.
    waitUntil([] { return false; }, 400);
}

// The scene, its children and their stored settings are shared by all suites derived from this one
// and keep their values from test to test. Each derived SetUp therefore writes known values first,
// selects a child, and only then builds its panel.
class ScenePanels : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // GoogleTest runs this once for each derived suite, while the scene manager is a singleton
        // that must be filled once. The flag is set before the assertions, so a failed setup is
        // not tried again by the next suite.
        static bool done = false; // once for the program: every panel suite shares the scene
        if (done) {
            return;
        }
        done = true;
        SceneManager* scenes = SceneManager::singleton();
        // Installed before the profile is loaded, so that controllers made for the profile's own
        // children come from the factory too. The product string picks the fake: the QM65 records
        // noise-reduction modes, and the two focus models record focus requests.
        scenes->setDeviceControllerFactory([](const QString& product) -> std::unique_ptr<VexaGstDeviceController> {
            if (product == QLatin1String("QM65")) {
                return std::make_unique<FakeQM65Controller>(&g_nrCameras);
            }
            if (product == QLatin1String("QM60") || product == QLatin1String("PlainFocus")) {
                return std::make_unique<FakeFocusController>(&g_focusCameras);
            }
            // Any other model: a controller without a focus control and not the QM65's.
            return std::make_unique<PlainController>();
        });
        ASSERT_TRUE(scenes->loadCurrentProfile());
        // The panels reach controllers only while a graph runs.
        scenes->m_bIsGraphRun = true;
        for (const char* name : {"NR One", "NR Two", "NR Other", "Once Focus", "Plain Focus"}) {
            const QString id = cameraPath(QLatin1String(name));
            ASSERT_FALSE(id.isEmpty()) << name;
            bool present = false;
            for (const SCENE_CHILD_INFO& c : scenes->getSceneInfo().at(scenes->getCurrentSceneIndex()).childList) {
                present = present || c.strChildId == id;
            }
            if (!present) { // the default profile may hold the first cameras already
                // Only the id is filled in; every other value of the child stays at the default of
                // the structure.
                SCENE_CHILD_INFO info;
                info.strChildId = id;
                scenes->addSceneChild(info, false);
            }
        }
        settle();
    }

    static QString id(const char* name) { return cameraPath(QLatin1String(name)); }

    // Makes the camera current by its position in the current scene's child list, then waits so
    // that the refresh this causes is over before the test goes on. An unknown id is a non-fatal
    // failure: the test continues with the previous selection.
    static void select(const QString& childId)
    {
        SceneManager* scenes = SceneManager::singleton();
        // Held by value so that the reference to the child vector taken from it stays valid
        // through the loop.
        const QVector<SCENE_INFO> list = scenes->getSceneInfo();
        const QVector<SCENE_CHILD_INFO>& children = list.at(scenes->getCurrentSceneIndex()).childList;
        for (int i = 0; i < children.size(); ++i) {
            if (children.at(i).strChildId == childId) {
                scenes->setCurrentChildIndex(i);
                settle();
                return;
            }
        }
        ADD_FAILURE() << "no child " << childId.toStdString();
    }

    // The device's stored settings are a second place beside the scene child that selected()
    // returns. The background panel writes to both, so its tests check both.
    static DeviceSettingController* store(const QString& childId)
    {
        return SceneManager::singleton()->getDeviceSetting(childId, QString(), -1);
    }

    // Returns a snapshot, so it has to be called again after each action. With no child selected
    // it records a failure and hands back a default child.
    static SCENE_CHILD_INFO selected()
    {
        SCENE_CHILD_INFO info;
        EXPECT_TRUE(SceneManager::singleton()->getCurrentChildInfo(info));
        return info;
    }
};

// ---------------------------------------------------------------------------------------
// Virtual background

class RtxPanel : public ScenePanels {
protected:
    void SetUp() override
    {
        // Selection comes first because the panel works on the current child. The defaults are
        // then written while no panel exists, so no control can answer the reset by storing
        // something of its own.
        select(id("Plain Focus"));
        // Every test starts from a child with the default values.
        const SCENE_CHILD_INFO d;
        SceneManager::singleton()->updateSceneChildRtxBackgroundRemove(
            id("Plain Focus"), false, d.bIsEnableRtxAutoLevel, d.fRtxBackgroundRemoveLevel, d.nRtxType,
            d.fRtxBackgroundRemoveBlur, d.oRtxBackgroundRemoveColor, d.strRtxBackgroundRemoveImage);
        panel = std::make_unique<widgetRtxSetting>();
        panel->show();
        settle();
    }
    // The support flag and the check request both outlive the panel. A flag left on would show the
    // next test the controls instead of the requirements page, and the request may hold references
    // to local variables of the test that has just ended.
    void TearDown() override
    {
        panel.reset();
        SceneManager::singleton()->m_bIsSupportRtxBackgroundRemove = false;
        widgetRtxSetting::setCheckNowRequest({});
    }
    std::unique_ptr<widgetRtxSetting> panel;
};

TEST(RtxScales, SliderValuesAndStoredValuesConvertBothWays)
{
    struct Case {
        int slider;
        float level;
        float blur;
    };
    // A level is the slider value times 2.55 and a blur is the slider value divided by 100, so 29
    // gives 73.95 and 0.29.
    for (const Case& c : {Case{0, 0.0f, 0.0f}, Case{29, 73.95f, 0.29f}, Case{50, 127.5f, 0.5f}, Case{100, 255.0f, 1.0f}}) {
        EXPECT_FLOAT_EQ(widgetRtxSetting::sliderToLevel(c.slider), c.level) << c.slider;
        EXPECT_FLOAT_EQ(widgetRtxSetting::sliderToBlur(c.slider), c.blur) << c.slider;
    }
    // The stored defaults show as 29.
    EXPECT_EQ(widgetRtxSetting::levelToSlider(75.0f), 29);
    // The stored defaults lie between two slider positions: 75 / 2.55 is about 29.41 and 0.2941 *
    // 100 is 29.41. Both are shown as 29.
    EXPECT_EQ(widgetRtxSetting::blurToSlider(0.2941f), 29);
    // Every slider value comes back unchanged from what it stores.
    for (int v = 0; v <= 100; ++v) {
        // All 101 positions are tried because a conversion back that merely cut off the fraction
        // could fall one short wherever floating-point rounding lands just below a whole number.
        EXPECT_EQ(widgetRtxSetting::levelToSlider(widgetRtxSetting::sliderToLevel(v)), v);
        EXPECT_EQ(widgetRtxSetting::blurToSlider(widgetRtxSetting::sliderToBlur(v)), v);
    }
}

// The panel's title shows whole in its 175-pixel strip beside the restore button (German
// "Virtueller Hintergrund" is wider than that at 15 points), in English, German and Russian
// under either skin; a title that fits keeps 15 points.
TEST_F(RtxPanel, TheTitleShowsWholeInItsStrip)
{
    panels::test::forEachLanguageAndSkin([&] {
        QCoreApplication::processEvents(); // the language change reaches the panel
        QLabel* title = panel->findChild<QLabel*>(QStringLiteral("RtxLabel"));
        ASSERT_NE(title, nullptr);
        SCOPED_TRACE(title->text().toStdString());
        // A text that still begins with LAB_ is an untranslated key, and its width would say
        // nothing about the real title.
        ASSERT_FALSE(title->text().startsWith(QLatin1String("LAB_")));
        EXPECT_LE(QFontMetrics(title->font()).horizontalAdvance(title->text()), title->contentsRect().width())
            << title->font().pointSize() << " points";
        // One point larger must no longer fit unless the title already has the full 15 points.
        // This rules out a panel that shrinks its title further than the strip requires.
        QFont larger = title->font();
        larger.setPointSize(larger.pointSize() + 1);
        EXPECT_TRUE(title->font().pointSize() == 15 ||
                    QFontMetrics(larger).horizontalAdvance(title->text()) > title->contentsRect().width());
    });
}

TEST_F(RtxPanel, ARefreshShowsTheDefaultChildAndStoresTheShownSliderValues)
{
    panel->onUiUpdated();
    EXPECT_FALSE(child<QCheckBox>(panel.get(), "enableRtxCheckbox")->isChecked());
    EXPECT_EQ(child<QComboBox>(panel.get(), "rtxEffectComboBox")->currentIndex(), 0);
    EXPECT_EQ(child<ColorButton>(panel.get(), "colorPushButton")->currentColor(), QColor(0, 255, 0));
    EXPECT_EQ(child<QSlider>(panel.get(), "levelValueSlider")->value(), 29);
    EXPECT_EQ(child<QSlider>(panel.get(), "blurSlider")->value(), 29);
    EXPECT_EQ(child<QLabel>(panel.get(), "levelValueLabel")->text(), QStringLiteral("29"));
    EXPECT_EQ(child<QLabel>(panel.get(), "blurLevelLabel")->text(), QStringLiteral("29"));
    EXPECT_TRUE(child<QCheckBox>(panel.get(), "checkBoxAutoLevel")->isChecked());
    // No hardware model here: the requirements page.
    EXPECT_TRUE(child<QWidget>(panel.get(), "gridWidgetRtx")->isHidden());
    EXPECT_FALSE(child<QWidget>(panel.get(), "layoutWidgetRtxNotSupport")->isHidden());
    EXPECT_TRUE(child<QLabel>(panel.get(), "rtxNotSupportLabel_3")->isHidden());

    // The sliders moved from 50 to 29 and stored what 29 means.
    const SCENE_CHILD_INFO info = selected();
    // SetUp stored the default level, which no slider position matches exactly. The refresh moves
    // the slider to 29, and the slider's change handler writes back 29 * 2.55 = 73.95. A refresh
    // can therefore alter the child by up to half a slider step.
    EXPECT_FLOAT_EQ(info.fRtxBackgroundRemoveLevel, 73.95f);
    EXPECT_FLOAT_EQ(info.fRtxBackgroundRemoveBlur, 0.29f);
    EXPECT_EQ(info.nRtxType, 0);
    EXPECT_TRUE(info.bIsEnableRtxAutoLevel);
    EXPECT_FLOAT_EQ(store(info.strChildId)->getRtxBackgroundRemoveBlur(), 0.29f);
}

// This test bundle has no segmentation model: the support check says so, the panel shows the
// requirements page, and a switch-on is refused and recorded off.
TEST_F(RtxPanel, WithoutTheModelRemovalIsRefusedAndThePanelShowsTheRequirements)
{
    SceneManager* scenes = SceneManager::singleton();
    scenes->checkSupportRtxBackgroundRemove(true);
    EXPECT_FALSE(scenes->isSupportRtxBackgroundRemove());
    panel->onUiUpdated();
    EXPECT_TRUE(child<QWidget>(panel.get(), "gridWidgetRtx")->isHidden());
    EXPECT_FALSE(child<QWidget>(panel.get(), "layoutWidgetRtxNotSupport")->isHidden());

    const QString camera = id("Plain Focus");
    // (The child has no engine source here: the choice is only recorded, and recorded off.)
    scenes->updateSceneChildRtxBackgroundRemove(camera, true, true, 75.0f, 3, 0.2941f, Qt::green, QString());
    // Only the switch is refused. The mode passed in the same call is kept, so type 3 is recorded
    // next to a switch that is off.
    EXPECT_FALSE(selected().bIsEnableRtxBackgroundRemove);
    EXPECT_EQ(selected().nRtxType, 3);
    EXPECT_FALSE(store(camera)->getIsEnableRtxBackgroundRemove());
}

TEST_F(RtxPanel, EachBackgroundModeReachesTheSceneManagerWithItsRows)
{
    // The order matters: the check decides on its own whether removal is supported, and without a
    // model its answer is no. The flag is therefore forced on after the check, and the refresh
    // then shows the controls.
    SceneManager::singleton()->checkSupportRtxBackgroundRemove(false);
    SceneManager::singleton()->m_bIsSupportRtxBackgroundRemove = true;
    panel->onUiUpdated();
    EXPECT_FALSE(child<QWidget>(panel.get(), "gridWidgetRtx")->isHidden());
    child<QCheckBox>(panel.get(), "enableRtxCheckbox")->click();
    EXPECT_TRUE(selected().bIsEnableRtxBackgroundRemove);

    auto shown = [&](const char* name) { return !child<QWidget>(panel.get(), name)->isHidden(); };
    QComboBox* combo = child<QComboBox>(panel.get(), "rtxEffectComboBox");
    QCheckBox* autoLevel = child<QCheckBox>(panel.get(), "checkBoxAutoLevel");
    struct Case {
        int index;
        bool autoLevel;
        int storedType;
        bool image, colour, blur, autoRows, levelRows;
    };
    // The image rows belong to index 0, the colour to index 2 and the blur to index 3. Auto is
    // offered for all but index 3, and the level rows appear only where Auto is offered and
    // switched off. Starting from index 0 with Auto on, every step but the one to index 3 changes
    // just one control, so each handler has to update the rows without help from the other.
    for (const Case& c : {Case{1, true, 1, false, false, false, true, false}, Case{1, false, 1, false, false, false, true, true},
                          Case{2, false, 2, false, true, false, true, true}, Case{2, true, 2, false, true, false, true, false},
                          Case{3, false, 3, false, false, true, false, false}, Case{0, false, 0, true, false, false, true, true},
                          Case{0, true, 0, true, false, false, true, false}}) {
        autoLevel->setChecked(c.autoLevel);
        combo->setCurrentIndex(c.index);
        SCOPED_TRACE(testing::Message() << "index " << c.index << " auto " << c.autoLevel);
        const SCENE_CHILD_INFO info = selected();
        EXPECT_EQ(info.nRtxType, c.storedType);
        EXPECT_EQ(info.bIsEnableRtxAutoLevel, c.autoLevel);
        EXPECT_EQ(shown("imageWidget"), c.image);
        EXPECT_EQ(shown("imageHorizontalWidget"), c.image);
        EXPECT_EQ(shown("colorPushButton"), c.colour);
        EXPECT_EQ(shown("blurWidget"), c.blur);
        EXPECT_EQ(shown("horizontalWidgetAutoLevelCheckbox"), c.autoRows);
        EXPECT_EQ(shown("levelWidget"), c.levelRows);
        EXPECT_EQ(shown("levelHorizontalWidget"), c.levelRows);
    }

    // The values of the other controls.
    child<QSlider>(panel.get(), "levelValueSlider")->setValue(100);
    child<QSlider>(panel.get(), "blurSlider")->setValue(0);
    child<ColorButton>(panel.get(), "colorPushButton")->UpdateColor(QColor(10, 20, 30));
    SCENE_CHILD_INFO info = selected();
    EXPECT_FLOAT_EQ(info.fRtxBackgroundRemoveLevel, 255.0f);
    EXPECT_FLOAT_EQ(info.fRtxBackgroundRemoveBlur, 0.0f);
    EXPECT_EQ(info.oRtxBackgroundRemoveColor, QColor(10, 20, 30));
    EXPECT_EQ(store(info.strChildId)->getRtxType(), 0);
    EXPECT_EQ(store(info.strChildId)->getRtxBackgroundRemoveColor(), QColor(10, 20, 30));

    // An image file chosen in the dialog.
    const QString image = QDir::temp().filePath(QStringLiteral("lumi-rtx-%1.png").arg(getpid()));
    QImage(4, 4, QImage::Format_RGB32).save(image);
    // Has to be in place before the click, because the dialog opens within the click and must be
    // answered before the next line can run.
    FileDialogAnswer answer([&](QFileDialog* dialog) { return FileDialogAnswer::typeName(dialog, image); });
    child<QPushButton>(panel.get(), "rtxImagePushButton")->click();
    EXPECT_TRUE(answer.answered());
    EXPECT_EQ(selected().strRtxBackgroundRemoveImage, image);
    EXPECT_EQ(child<QLabel>(panel.get(), "imagePathLabel")->text(), image);
    QFile::remove(image);
}

TEST_F(RtxPanel, TheControlsFollowTheSceneManagersRefresh)
{
    panel->onUiUpdated();
    const QString cam = id("Plain Focus");
    // Every value differs from what the panel shows. Level 255 and blur 1.0 both lie exactly on
    // slider position 100, so storing them again cannot shift them as it shifts the defaults.
    SceneManager::singleton()->updateSceneChildRtxBackgroundRemove(cam, false, false, 255.0f, 2, 1.0f, QColor(1, 2, 3),
                                                                   QStringLiteral("/tmp/picture.png"));
    emit SceneManager::singleton()->needUpdateTool();
    // The panel may take up the refresh some time after the signal is emitted, so the test waits
    // for one control and then reads the rest.
    EXPECT_TRUE(waitUntil([&] { return child<QComboBox>(panel.get(), "rtxEffectComboBox")->currentIndex() == 2; }, 10000));
    EXPECT_EQ(child<ColorButton>(panel.get(), "colorPushButton")->currentColor(), QColor(1, 2, 3));
    EXPECT_EQ(child<QSlider>(panel.get(), "levelValueSlider")->value(), 100);
    EXPECT_EQ(child<QSlider>(panel.get(), "blurSlider")->value(), 100);
    EXPECT_FALSE(child<QCheckBox>(panel.get(), "checkBoxAutoLevel")->isChecked());
    EXPECT_EQ(child<QLabel>(panel.get(), "imagePathLabel")->text(), QStringLiteral("/tmp/picture.png"));
    EXPECT_FALSE(child<QWidget>(panel.get(), "levelWidget")->isHidden());
    // Nothing the refresh stored again changed the child.
    const SCENE_CHILD_INFO info = selected();
    EXPECT_FLOAT_EQ(info.fRtxBackgroundRemoveLevel, 255.0f);
    EXPECT_FLOAT_EQ(info.fRtxBackgroundRemoveBlur, 1.0f);
    EXPECT_EQ(info.nRtxType, 2);

    // With no child selected the refresh changes nothing, and Auto stores nothing.
    SceneManager::singleton()->setCurrentChildIndex(-1);
    panel->onUiUpdated();
    EXPECT_EQ(child<QComboBox>(panel.get(), "rtxEffectComboBox")->currentIndex(), 2);
    // The level rows follow the checkbox itself and hide even though there is no child to write
    // to. Selecting the camera again shows that its own Auto value is still off.
    child<QCheckBox>(panel.get(), "checkBoxAutoLevel")->setChecked(true);
    EXPECT_TRUE(child<QWidget>(panel.get(), "levelWidget")->isHidden());
    select(cam);
    EXPECT_FALSE(selected().bIsEnableRtxAutoLevel);
}

TEST_F(RtxPanel, RestoreDefaultsPutsTheDefaultsIntoTheControlsAndTheChild)
{
    const QString cam = id("Plain Focus");
    // Each value is set away from its default, so a control that the restore forgot would show up
    // below.
    SceneManager::singleton()->updateSceneChildRtxBackgroundRemove(cam, false, false, 200.0f, 3, 0.8f, QColor(9, 9, 9),
                                                                   QStringLiteral("/tmp/kept.png"));
    panel->onUiUpdated();
    child<QPushButton>(panel.get(), "restoreRtxButton")->click();
    const SCENE_CHILD_INFO info = selected();
    EXPECT_FALSE(info.bIsEnableRtxBackgroundRemove);
    EXPECT_EQ(info.nRtxType, 0);
    EXPECT_EQ(info.oRtxBackgroundRemoveColor, QColor(0, 255, 0));
    // The defaults reach the child by way of the sliders, so the restored level is 73.95, what
    // position 29 stands for, and not 75.
    EXPECT_FLOAT_EQ(info.fRtxBackgroundRemoveLevel, 73.95f);
    EXPECT_FLOAT_EQ(info.fRtxBackgroundRemoveBlur, 0.29f);
    EXPECT_FALSE(info.bIsEnableRtxAutoLevel) << "Auto keeps its state";
    EXPECT_EQ(info.strRtxBackgroundRemoveImage, QStringLiteral("/tmp/kept.png")) << "the stored path stays";
    // Label and child part here: the restore empties the shown path while the child keeps its
    // stored one.
    EXPECT_TRUE(child<QLabel>(panel.get(), "imagePathLabel")->text().isEmpty());
}

TEST_F(RtxPanel, OnlyTheUsersSwitchOnAsksForAnImmediateResourceCheck)
{
    int requests = 0;
    widgetRtxSetting::setCheckNowRequest([&] { ++requests; });
    QCheckBox* enable = child<QCheckBox>(panel.get(), "enableRtxCheckbox");
    // setChecked emits toggled but not clicked, while click() emits both. That is how the panel
    // can tell the user's own switch-on from one made by a refresh or a remote request.
    enable->setChecked(true); // a refresh or a remote request
    enable->setChecked(false);
    EXPECT_EQ(requests, 0);
    enable->click(); // on
    EXPECT_EQ(requests, 1);
    enable->click(); // off
    EXPECT_EQ(requests, 1);
}

TEST_F(RtxPanel, RemoteRequestsRunThroughTheUsersHandlers)
{
    int requests = 0;
    widgetRtxSetting::setCheckNowRequest([&] { ++requests; });
    panel->onUiUpdated();
    // The result is checked right after the signal without waiting, so the panel has to handle it
    // directly within the emit. The blur type selects index 3, and the same handler that serves
    // the combo box stores it and hides the level rows.
    emit WebsocketManager::singleton()->backgroundRemoveEffectChange(RTX_BACKGROUND_REMOVE_TYPE_BLUR);
    EXPECT_EQ(child<QComboBox>(panel.get(), "rtxEffectComboBox")->currentIndex(), 3);
    EXPECT_EQ(selected().nRtxType, 3);
    EXPECT_TRUE(child<QWidget>(panel.get(), "levelWidget")->isHidden());
    emit WebsocketManager::singleton()->backgroundRemoveEnable(true);
    EXPECT_TRUE(child<QCheckBox>(panel.get(), "enableRtxCheckbox")->isChecked());
    EXPECT_EQ(requests, 0) << "only the user's click asks for a resource check";
}

TEST_F(RtxPanel, ReDetectionShowsDetectingThenTheConfirmationAndRunsOneAtATime)
{
    panel->onUiUpdated();
    QPushButton* refresh = child<QPushButton>(panel.get(), "btnStartRefresh");
    refresh->click();
    EXPECT_TRUE(child<QWidget>(panel.get(), "downloadCurrentlyWidget")->isHidden());
    EXPECT_FALSE(child<QWidget>(panel.get(), "detectingWidget")->isHidden());
    EXPECT_FALSE(child<QPushButton>(panel.get(), "btnDetecting")->isEnabled());
    // The detection may already be over when this line runs. The button has to be disabled only
    // for as long as one is in progress, which is what keeps a second from starting.
    EXPECT_TRUE(!refresh->isEnabled() || !panel->isDetecting());
    EXPECT_TRUE(waitUntil([&] { return !child<QLabel>(panel.get(), "rtxNotSupportLabel_3")->isHidden(); }, 20000));
    // The confirmation label, the end of the detection and the re-enabled button may come at
    // different moments, so each is waited for before the page is checked.
    EXPECT_TRUE(waitUntil([&] { return !panel->isDetecting() && refresh->isEnabled(); }, 20000));
    EXPECT_FALSE(child<QWidget>(panel.get(), "downloadCurrentlyWidget")->isHidden());
    EXPECT_TRUE(child<QWidget>(panel.get(), "detectingWidget")->isHidden());
    // Detecting again finds no model either, so the controls stay hidden and the requirements
    // remain.
    EXPECT_TRUE(child<QWidget>(panel.get(), "gridWidgetRtx")->isHidden());
}

// ---------------------------------------------------------------------------------------
// Noise reduction

class NoiseReductionPanel : public ScenePanels {
protected:
    // Stored settings survive from earlier tests, so all three cameras go back to off at level 1,
    // Medium, before the panel exists. The clear() at the end drops the modes that building and
    // selecting have already sent, leaving only a test's own requests in the records.
    void SetUp() override
    {
        for (const char* name : {"NR One", "NR Two", "NR Other"}) {
            store(id(name))->setWebCamVideoNoiseReductionOnOff(false);
            store(id(name))->setWebCamVideoNoiseReductionMode(1);
        }
        select(id("NR One"));
        panel = std::make_unique<WidgetVideoNoiseReduction>();
        panel->show();
        settle();
        clear();
    }
    static void clear()
    {
        for (auto& camera : g_nrCameras) {
            camera->clear();
        }
    }
    // A camera that no controller has opened gives an empty list, just like one that received
    // nothing. An empty result therefore holds for models that never enter the map.
    static QList<int> modes(const char* name)
    {
        auto camera = g_nrCameras.value(id(name));
        return camera ? camera->modes() : QList<int>();
    }
    std::unique_ptr<WidgetVideoNoiseReduction> panel;
};

TEST_F(NoiseReductionPanel, ARefreshSendsEachQM65ItsStoredModeAndShowsTheSelectedOne)
{
    store(id("NR Two"))->setWebCamVideoNoiseReductionOnOff(true);
    store(id("NR Two"))->setWebCamVideoNoiseReductionMode(0);
    panel->onUiUpdated();
    // The byte is 0 when the switch is off, whatever the level; otherwise it is the stored level
    // plus one. NR One is off with level 1 stored and gets 0, while NR Two is on with level 0 and
    // gets 1.
    EXPECT_EQ(modes("NR One"), QList<int>{0}) << "never switched on";
    EXPECT_EQ(modes("NR Two"), QList<int>{1}) << "on at Low";
    EXPECT_TRUE(modes("NR Other").isEmpty()) << "not a QM65";
    EXPECT_FALSE(child<QCheckBox>(panel.get(), "enableSwitch")->isChecked());
    EXPECT_FALSE(child<QComboBox>(panel.get(), "comboBox")->isEnabled());

    // A new selection: the panel follows the scene manager's own refresh.
    clear();
    select(id("NR Two"));
    EXPECT_TRUE(waitUntil([] { return !modes("NR Two").isEmpty(); }, 10000));
    // Waits once more so that a second refresh, if there were one, would add to the lists. The
    // comparisons below demand exactly one mode for each camera.
    settle();
    EXPECT_EQ(modes("NR One"), QList<int>{0});
    EXPECT_EQ(modes("NR Two"), QList<int>{1});
    EXPECT_TRUE(child<QCheckBox>(panel.get(), "enableSwitch")->isChecked());
    EXPECT_EQ(child<QComboBox>(panel.get(), "comboBox")->currentIndex(), 0);
    EXPECT_TRUE(child<QComboBox>(panel.get(), "comboBox")->isEnabled());
}

TEST_F(NoiseReductionPanel, TheSwitchAndTheLevelWriteTheModeAndStoreTheChoice)
{
    DeviceSettingController* one = store(id("NR One"));
    // Stored behind the panel's back, so the box still shows the old level. Switching on has to
    // read the stored 2, move the box to it and send 2 + 1 = 3 once, not a second time for the
    // box's own change.
    one->setWebCamVideoNoiseReductionMode(2);
    QCheckBox* enable = child<QCheckBox>(panel.get(), "enableSwitch");
    QComboBox* level = child<QComboBox>(panel.get(), "comboBox");
    enable->click();
    EXPECT_EQ(level->currentIndex(), 2);
    EXPECT_EQ(modes("NR One"), QList<int>{3});
    EXPECT_TRUE(one->getWebCamVideoNoiseReductionOnOff());

    level->setCurrentIndex(0);
    // The lists grow from step to step: 3 for on at level 2, then 1 for level 0, and later 0 for
    // off.
    EXPECT_EQ(modes("NR One"), (QList<int>{3, 1}));
    EXPECT_EQ(one->getWebCamVideoNoiseReductionMode(), 0);

    enable->click();
    EXPECT_EQ(modes("NR One"), (QList<int>{3, 1, 0}));
    EXPECT_FALSE(one->getWebCamVideoNoiseReductionOnOff());
    EXPECT_EQ(one->getWebCamVideoNoiseReductionMode(), 0) << "the level stays stored";

    // A level chosen while off is stored and sent only when switched on.
    clear();
    // The panel disables the box while the switch is off, so it is enabled by hand here to act out
    // a level change in that state.
    level->setEnabled(true);
    level->setCurrentIndex(1);
    EXPECT_TRUE(modes("NR One").isEmpty());
    EXPECT_EQ(one->getWebCamVideoNoiseReductionMode(), 1);
    enable->click();
    EXPECT_EQ(modes("NR One"), QList<int>{2});
    EXPECT_TRUE(modes("NR Two").isEmpty());
}

TEST_F(NoiseReductionPanel, RestoreSwitchesOffAtMediumAndOtherModelsReceiveNoMode)
{
    DeviceSettingController* one = store(id("NR One"));
    one->setWebCamVideoNoiseReductionOnOff(true);
    one->setWebCamVideoNoiseReductionMode(2);
    panel->onUiUpdated();
    clear();
    child<QPushButton>(panel.get(), "restoreButton")->click();
    // The restore changes both the switch and the level, yet the camera gets a single 0, since a
    // level change while off sends nothing.
    EXPECT_EQ(modes("NR One"), QList<int>{0});
    EXPECT_FALSE(one->getWebCamVideoNoiseReductionOnOff());
    EXPECT_EQ(one->getWebCamVideoNoiseReductionMode(), 1);
    EXPECT_FALSE(child<QCheckBox>(panel.get(), "enableSwitch")->isChecked());
    EXPECT_EQ(child<QComboBox>(panel.get(), "comboBox")->currentIndex(), 1);

    // A model other than the QM65 that lists the function.
    DeviceSettingController* other = store(id("NR Other"));
    other->setWebCamVideoNoiseReductionMode(2);
    select(id("NR Other"));
    // Comes after the selection because every refresh sends the stored modes to the QM65 cameras,
    // and those must not count below.
    clear();
    QCheckBox* enable = child<QCheckBox>(panel.get(), "enableSwitch");
    enable->click();
    // The click turns the switch on in the panel, but for this model nothing is stored as on. The
    // restore still resets its stored level to 1.
    EXPECT_FALSE(other->getWebCamVideoNoiseReductionOnOff());
    child<QPushButton>(panel.get(), "restoreButton")->click();
    EXPECT_EQ(other->getWebCamVideoNoiseReductionMode(), 1);
    EXPECT_FALSE(enable->isChecked());
    for (const auto& camera : g_nrCameras) {
        EXPECT_TRUE(camera->modes().isEmpty());
    }
    // A damaged stored level is read as Medium.
    select(id("NR One"));
    one->setWebCamVideoNoiseReductionOnOff(true);
    // The levels run from 0 to 2, so 7 is out of range. Read as Medium it becomes 1 + 1 = 2, where
    // using it unchanged would have sent 8.
    one->setWebCamVideoNoiseReductionMode(7);
    clear();
    panel->onUiUpdated();
    EXPECT_EQ(modes("NR One"), QList<int>{2});
}

// ---------------------------------------------------------------------------------------
// Once-focus register switch

class OnceFocusRegister : public ::testing::Test {
protected:
    void SetUp() override
    {
        chip = std::make_shared<RegisterChip>();
        // The finder stands in for the search for a connected camera. It reads chip and attached
        // at the time of the call, so a test can exchange the chip or unplug the camera after
        // SetUp, and it notes the ids it was asked for.
        SunplusCamera::setTransportFinder([this](int vendor, int product) -> std::shared_ptr<VexaUvcTransport> {
            askedVendor = vendor;
            askedProduct = product;
            return attached ? chip : nullptr;
        });
    }
    // The finder holds the fixture's address, and the fixture is destroyed after each test, so it
    // must not stay installed.
    void TearDown() override { SunplusCamera::setTransportFinder({}); }
    std::shared_ptr<RegisterChip> chip;
    bool attached = true;
    int askedVendor = 0;
    int askedProduct = 0;
};

TEST_F(OnceFocusRegister, AReadSendsTheAddressThenReadsOneByte)
{
    // The value 0x21 is one of those that hold back a write, yet a plain read hands it over as it
    // is and does not wait for it to settle.
    chip->setReads({0x21});
    int state = -1;
    EXPECT_TRUE(FixAutoFocusControllerMacOs::singleton()->getCurrentState(state));
    EXPECT_EQ(state, 0x21);
    EXPECT_EQ(askedVendor, 0x3d71);
    EXPECT_EQ(askedProduct, 0x0401);
    const QList<Sent> sent = chip->sent();
    ASSERT_EQ(sent.size(), 4);
    // The unit check: GET_LEN of selectors 2 and 3 of unit 3.
    EXPECT_EQ(sent[0].requestType, 0xA1);
    EXPECT_EQ(sent[0].code, 0x85);
    // In these USB video class requests the high byte of wValue is the selector and the high byte
    // of wIndex is the unit: 0x0200 is selector 2 and 0x0300 is unit 3.
    EXPECT_EQ(sent[0].wValue, 0x0200);
    EXPECT_EQ(sent[0].wIndex, 0x0300);
    EXPECT_EQ(sent[1].wValue, 0x0300);
    // The address (low byte first), then the byte.
    EXPECT_EQ(sent[2].requestType, 0x21);
    EXPECT_EQ(sent[2].code, 0x01);
    EXPECT_EQ(sent[2].wValue, 0x0200);
    EXPECT_EQ(sent[2].wIndex, 0x0300);
    EXPECT_EQ(sent[2].length, 2);
    // Low byte first, so the bytes 10 05 are the register address 0x0510. It has to be sent before
    // the read, because the one-byte request that follows carries no address of its own.
    EXPECT_EQ(sent[2].data, QByteArray::fromHex("1005"));
    EXPECT_EQ(sent[3].requestType, 0xA1);
    EXPECT_EQ(sent[3].code, 0x81);
    EXPECT_EQ(sent[3].wValue, 0x0300);
    EXPECT_EQ(sent[3].wIndex, 0x0300);
    EXPECT_EQ(sent[3].length, 1);
}

TEST_F(OnceFocusRegister, UnitFourIsUsedWhenUnitThreeIsNotTheRegisterUnit)
{
    // Replaces the chip that SetUp made; the finder returns the new one because it looks the
    // member up on every call.
    chip = std::make_shared<RegisterChip>(4, false);
    chip->setReads({0x10});
    int state = -1;
    EXPECT_TRUE(FixAutoFocusControllerMacOs::singleton()->getCurrentState(state));
    EXPECT_EQ(state, 0x10);
    EXPECT_EQ(chip->sent().last().wIndex, 0x0400);
}

TEST_F(OnceFocusRegister, AWriteWaitsWhileTheRegisterIsTransientAndGivesUpAfterItsBound)
{
    // The first two reads hold the write back and the third, 0x10, lets it go ahead. The low digit
    // makes the difference in these tests: 0x11 and 0x21 mean wait, 0x10 and 0x20 mean settled.
    chip->setReads({0x11, 0x11, 0x10});
    FixAutoFocusControllerMacOs::singleton()->setContinueAutoFocusMode();
    EXPECT_EQ(chip->writes(), QList<unsigned char>{0x20});
    const QList<Sent> sent = chip->sent();
    EXPECT_EQ(sent.last().requestType, 0x21);
    // The address goes to selector 2 and the value to selector 3, so the last request of a write
    // is the value itself.
    EXPECT_EQ(sent.last().wValue, 0x0300);
    EXPECT_EQ(sent.last().data, QByteArray::fromHex("20"));

    // Once mode written again while in once mode: a new single focus run.
    FixAutoFocusControllerMacOs::singleton()->setOnceAutoFocusMode();
    FixAutoFocusControllerMacOs::singleton()->setOnceAutoFocusMode();
    EXPECT_EQ(chip->writes(), (QList<unsigned char>{0x20, 0x10, 0x10}));

    // A register that never settles is left alone.
    chip->setReads({0x21});
    FixAutoFocusControllerMacOs::singleton()->setOnceAutoFocusMode();
    // The count stays at three: after its bounded wait the call drops the write and does not force
    // it onto a busy register.
    EXPECT_EQ(chip->writes().size(), 3);

    // No camera of the model: nothing read, nothing written, no state handed back.
    attached = false;
    int state = -1;
    EXPECT_FALSE(FixAutoFocusControllerMacOs::singleton()->getCurrentState(state));
    EXPECT_EQ(state, -1);
    FixAutoFocusControllerMacOs::singleton()->setOnceAutoFocusMode();
    EXPECT_EQ(chip->writes().size(), 3);
}

// ---------------------------------------------------------------------------------------
// Focus

class FocusPanel : public ScenePanels {
protected:
    void SetUp() override
    {
        chip = std::make_shared<RegisterChip>();
        SunplusCamera::setTransportFinder([this](int, int) -> std::shared_ptr<VexaUvcTransport> { return chip; });
        for (const char* name : {"Once Focus", "Plain Focus"}) {
            // These values mean that nothing is stored yet. A refresh then has to take the focus
            // value and the mode from the camera and store them.
            store(id(name))->setWebCamParameterFocus(100000000);
            store(id(name))->setWebCamParameterFocusAuto(-1);
            store(id(name))->setWebCamParameterFocus_AutoFocusMode(false);
        }
        select(id("Plain Focus"));
        panel = std::make_unique<WidgetAutoFocus>();
        panel->show();
        settle();
    }
    void TearDown() override
    {
        panel.reset();
        SunplusCamera::setTransportFinder({});
        // The camera objects live on in the map after the panel is gone. A camera left refusing
        // writes or in auto mode would change what the next test's first refresh finds.
        for (auto& camera : g_focusCameras) {
            camera->refuseWrites = false;
            camera->mode = VexaGstDeviceController::CONTROL_FLAG_MANUAL;
        }
    }
    // Null until a controller has been made for that camera, which is why the first focus test
    // asserts both before using them.
    static std::shared_ptr<FocusCamera> camera(const char* name) { return g_focusCameras.value(id(name)); }
    std::shared_ptr<RegisterChip> chip;
    std::unique_ptr<WidgetAutoFocus> panel;
};

TEST_F(FocusPanel, ARefreshShowsTheCameraInItsOwnUnitsAndCarriesStoredValuesToTheOthers)
{
    panel->onUiUpdated();
    ASSERT_TRUE(camera("Plain Focus"));
    ASSERT_TRUE(camera("Once Focus"));
    QSlider* slider = child<QSlider>(panel.get(), "focusDistSlider");
    EXPECT_EQ(slider->minimum(), 0);
    EXPECT_EQ(slider->maximum(), 255);
    EXPECT_EQ(slider->singleStep(), 5);
    EXPECT_EQ(slider->value(), 77) << "nothing stored: the camera's own value";
    // What the refresh settled on is written back: the camera's 77 as the value and 0 for manual.
    // The next refresh then finds a stored value.
    EXPECT_EQ(store(id("Plain Focus"))->getWebCamParameterFocus(), 77);
    EXPECT_EQ(store(id("Plain Focus"))->getWebCamParameterFocusAuto(), 0);
    EXPECT_EQ(child<QComboBox>(panel.get(), "comboBox")->count(), 2) << "no fixed focus for this camera";
    EXPECT_EQ(child<QComboBox>(panel.get(), "comboBox")->currentIndex(), 0);
    EXPECT_TRUE(slider->isEnabled());
    // The other camera of the scene got its resolved value sent and stored.
    EXPECT_EQ(store(id("Once Focus"))->getWebCamParameterFocus(), 77);
    EXPECT_TRUE(camera("Once Focus")->focusWrites.contains(77));

    // The counters belong to cameras that outlive the panels of earlier tests, so only the
    // difference over the second refresh counts, not the number itself.
    const int plainReads = camera("Plain Focus")->rangeReads;
    const int onceReads = camera("Once Focus")->rangeReads;
    panel->onUiUpdated();
    EXPECT_EQ(camera("Plain Focus")->rangeReads, plainReads) << "a camera's range is read once per panel";
    EXPECT_EQ(camera("Once Focus")->rangeReads, onceReads);
    EXPECT_EQ(panel->focusSettings().value(id("Plain Focus")).nMax, 255);
}

TEST_F(FocusPanel, ModesSwitchTheCameraAndTheCurrentModeSendsNoCommand)
{
    panel->onUiUpdated();
    auto cam = camera("Plain Focus");
    cam->clearRequests();
    QComboBox* mode = child<QComboBox>(panel.get(), "comboBox");

    // Index 0 is manual and index 1 is auto, with 0 and 1 as the stored flags. Auto hides the
    // distance row as well as disabling its slider.
    mode->setCurrentIndex(1);
    EXPECT_EQ(cam->modeWrites, QList<int>{VexaGstDeviceController::CONTROL_FLAG_AUTO});
    EXPECT_EQ(store(id("Plain Focus"))->getWebCamParameterFocusAuto(), 1);
    EXPECT_FALSE(child<QSlider>(panel.get(), "focusDistSlider")->isEnabled());
    EXPECT_TRUE(child<QWidget>(panel.get(), "focusDistWidget")->isHidden());
    EXPECT_TRUE(child<QWidget>(panel.get(), "horizontalWidget")->isHidden());

    // Written to the store only, so the slider still stands at 77. The 140 that reaches the camera
    // can come only from the stored value.
    store(id("Plain Focus"))->setWebCamParameterFocus(140);
    mode->setCurrentIndex(0);
    EXPECT_EQ(cam->modeWrites, (QList<int>{VexaGstDeviceController::CONTROL_FLAG_AUTO, VexaGstDeviceController::CONTROL_FLAG_MANUAL}));
    EXPECT_EQ(cam->focusWrites, QList<int>{140}) << "manual focus takes the stored value";
    EXPECT_EQ(store(id("Plain Focus"))->getWebCamParameterFocusAuto(), 0);
    EXPECT_TRUE(child<QSlider>(panel.get(), "focusDistSlider")->isEnabled());

    // The mode the camera already has: no command, the flag stored all the same.
    cam->clearRequests();
    store(id("Plain Focus"))->setWebCamParameterFocusAuto(-1);
    // The handler is called directly because setting a combo box to the index it already has emits
    // no signal.
    panel->on_comboBox_currentIndexChanged(0);
    EXPECT_TRUE(cam->modeWrites.isEmpty());
    EXPECT_TRUE(cam->focusWrites.isEmpty());
    EXPECT_EQ(store(id("Plain Focus"))->getWebCamParameterFocusAuto(), 0);

    // A camera that refuses the switch is asked again next time.
    cam->refuseWrites = true;
    mode->setCurrentIndex(1);
    mode->setCurrentIndex(0);
    mode->setCurrentIndex(1);
    // Both attempts at auto send a command, because the refused one is not taken for a switch that
    // was made.
    EXPECT_EQ(cam->modeWrites.count(VexaGstDeviceController::CONTROL_FLAG_AUTO), 2);
}

TEST_F(FocusPanel, TheStepButtonsRepeatWhileHeldAndStopAtTheRangesEnd)
{
    panel->onUiUpdated();
    auto cam = camera("Plain Focus");
    QSlider* slider = child<QSlider>(panel.get(), "focusDistSlider");
    // From 243 in steps of 5 the slider reaches 248 and 253, and the next step, 258, is cut to
    // 255. The write for 243 itself is cleared before the button is pressed.
    slider->setValue(243);
    cam->clearRequests();
    QPushButton* plus = child<QPushButton>(panel.get(), "addButton");
    QTest::mousePress(plus, Qt::LeftButton);
    EXPECT_TRUE(waitUntil([&] { return slider->value() == 255; }, 10000));
    waitUntil([] { return false; }, 200); // held at the end
    QTest::mouseRelease(plus, Qt::LeftButton);
    EXPECT_EQ(slider->value(), 255);
    EXPECT_EQ(cam->focusWrites, (QList<int>{248, 253, 255})) << "nothing further at the maximum";
    EXPECT_EQ(store(id("Plain Focus"))->getWebCamParameterFocus(), 255);

    slider->setValue(7);
    cam->clearRequests();
    QPushButton* minus = child<QPushButton>(panel.get(), "substractButton");
    QTest::mousePress(minus, Qt::LeftButton);
    EXPECT_TRUE(waitUntil([&] { return slider->value() == 0; }, 10000));
    waitUntil([] { return false; }, 200);
    QTest::mouseRelease(minus, Qt::LeftButton);
    // The same at the lower end: 7 - 5 = 2, and the next step would be -3 and is cut to 0.
    EXPECT_EQ(cam->focusWrites, (QList<int>{2, 0}));

    // Released: the timers stop.
    cam->clearRequests();
    // A timer still running after the release would move the slider away from 100 and add further
    // writes.
    slider->setValue(100);
    waitUntil([] { return false; }, 200);
    EXPECT_EQ(slider->value(), 100);
    EXPECT_EQ(cam->focusWrites, QList<int>{100});
}

TEST_F(FocusPanel, TheHotKeyTogglesManualAndAutoFocus)
{
    panel->onUiUpdated();
    GlobalSettingController* settings = GlobalSettingController::singleton();
    settings->setHotkeyAllowAutoFocus(true);
    settings->setHotkeyAutoFocus(0x37, Qt::ControlModifier);
    QComboBox* mode = child<QComboBox>(panel.get(), "comboBox");
    ASSERT_EQ(mode->currentIndex(), 0);
    // The flags after the key are Shift, Control and Alt, in that order; the last stays false
    // throughout. The key and these modifiers have to match the stored combination exactly, with
    // none missing and none extra.
    panel->globalKeyPressed(0x37, false, false, false, false); // no Control
    panel->globalKeyPressed(0x38, false, true, false, false);  // another key
    EXPECT_EQ(mode->currentIndex(), 0);
    panel->globalKeyPressed(0x37, false, true, false, false);
    EXPECT_EQ(mode->currentIndex(), 1);
    // Another action's Ctrl+Shift+7 or Ctrl+Alt+7 is not this Ctrl+7.
    panel->globalKeyPressed(0x37, true, true, false, false);
    EXPECT_EQ(mode->currentIndex(), 1);
    panel->globalKeyPressed(0x37, false, true, true, false);
    EXPECT_EQ(mode->currentIndex(), 1);
    panel->globalKeyPressed(0x37, false, true, false, false);
    EXPECT_EQ(mode->currentIndex(), 0);
    // With the hot key switched off, even the exact combination changes nothing.
    settings->setHotkeyAllowAutoFocus(false);
    panel->globalKeyPressed(0x37, false, true, false, false);
    EXPECT_EQ(mode->currentIndex(), 0);
    settings->setHotkeyAllowAutoFocus(true);
    settings->setHotkeyAutoFocus(0x37, int(Qt::ControlModifier | Qt::ShiftModifier));
    panel->globalKeyPressed(0x37, false, true, false, false); // lacks the stored Shift
    EXPECT_EQ(mode->currentIndex(), 0);
    panel->globalKeyPressed(0x37, true, true, false, false);
    EXPECT_EQ(mode->currentIndex(), 1);
    // The settings object is a singleton, so the plain Control combination is put back for
    // whatever runs later.
    settings->setHotkeyAutoFocus(0x37, Qt::ControlModifier);
}

TEST_F(FocusPanel, FixedFocusIsTheOnceModeOfItsCameraModel)
{
    select(id("Once Focus"));
    panel->onUiUpdated();
    QComboBox* mode = child<QComboBox>(panel.get(), "comboBox");
    // The third entry exists only while a camera of this model is selected, so index 2 can be
    // chosen only after the refresh.
    ASSERT_EQ(mode->count(), 3);
    auto cam = camera("Once Focus");
    cam->clearRequests();

    // A settled register in continuous mode, so the write of the once mode does not have to wait.
    chip->setReads({0x20});
    mode->setCurrentIndex(2);
    EXPECT_EQ(chip->writes(), QList<unsigned char>{0x10});
    // To the camera's own focus control, fixed focus is auto focus: it gets the auto command and 1
    // is stored. A separate stored flag tells it from plain auto, and the register value 0x10
    // makes the focus run once.
    EXPECT_EQ(cam->modeWrites, QList<int>{VexaGstDeviceController::CONTROL_FLAG_AUTO});
    EXPECT_TRUE(store(id("Once Focus"))->getWebCamParameterFocus_AutoFocusMode());
    EXPECT_EQ(store(id("Once Focus"))->getWebCamParameterFocusAuto(), 1);
    EXPECT_FALSE(child<QWidget>(panel.get(), "horizontalWidget")->isHidden()) << "refocus shown";

    // Refocus writes the once mode again.
    child<QPushButton>(panel.get(), "btnRefocus")->click();
    // The register may already hold the once mode. Writing it again is what starts another focus
    // run, so an equal value must not be skipped.
    EXPECT_EQ(chip->writes(), (QList<unsigned char>{0x10, 0x10}));

    // Auto focus: continuous mode.
    mode->setCurrentIndex(1);
    EXPECT_EQ(chip->writes(), (QList<unsigned char>{0x10, 0x10, 0x20}));
    EXPECT_FALSE(store(id("Once Focus"))->getWebCamParameterFocus_AutoFocusMode());

    // A refresh shows the stored state; then a camera without once focus: the box is set
    // first, the entry removed afterwards.
    mode->setCurrentIndex(2);
    panel->onUiUpdated();
    EXPECT_EQ(mode->currentIndex(), 2);
    select(id("Plain Focus"));
    panel->onUiUpdated();
    // Qt moves the current index by itself when the current entry is removed. Leaving index 2
    // before the removal keeps the panel, not Qt, in charge of which mode is shown for the new
    // camera.
    EXPECT_EQ(mode->count(), 2);
    EXPECT_EQ(mode->currentIndex(), 0);
}

TEST_F(FocusPanel, RestoreDefaultsSelectsAutoFocusAndSendsTheDefaultValue)
{
    panel->onUiUpdated();
    auto cam = camera("Plain Focus");
    cam->clearRequests();
    child<QPushButton>(panel.get(), "restoreButton")->click();
    EXPECT_EQ(child<QComboBox>(panel.get(), "comboBox")->currentIndex(), 1);
    EXPECT_EQ(cam->modeWrites, QList<int>{VexaGstDeviceController::CONTROL_FLAG_AUTO});
    // The default of 120 is sent and stored although auto focus is now selected, so a later switch
    // to manual starts from it and not from the earlier 77.
    EXPECT_EQ(cam->focusWrites, QList<int>{120});
    EXPECT_EQ(store(id("Plain Focus"))->getWebCamParameterFocus(), 120);
}

} // namespace

int main(int argc, char** argv)
{
    // The camera list is handed over here because SetUpTestSuite already expects cameraPath to
    // find each of its names.
    return lumi::test::runSceneTests(argc, argv, kCameras, 5);
}
