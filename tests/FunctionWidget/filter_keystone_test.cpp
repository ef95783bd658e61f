// The beauty filter panel and the first keystone panel against a recording stand-in for the
// scene manager: what each control change hands over, following another child, restore and
// the beauty filter's hot key.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>

#include <memory>

#include "FakePanelSceneCalls.h"
#include "GlobalSettingController.h"
#include "NamedChild.h"
#include "PanelShellCalls.h"
#include "ResourceCheckRequest.h"
#include "UiTestSupport.h"
#include "WidgetFilterEffect.h"
#include "WidgetKeystoneCorrection.h"
#include "WidgetKeystoneCorrectionV2.h"

namespace {

constexpr int kControl = 0x04000000;
constexpr int kShift = 0x02000000;
constexpr int kAlt = 0x08000000;
constexpr int kKeypad = 0x20000000;

SCENE_CHILD_INFO childWith(const QString& id)
{
    SCENE_CHILD_INFO child;
    child.strChildId = id;
    return child;
}

class Panels : public ::testing::Test {
protected:
    void SetUp() override
    {
        calls = std::make_shared<FakePanelSceneCalls>();
        PanelSceneCalls::install(calls);
    }
    void TearDown() override { PanelSceneCalls::install(nullptr); }

    template <typename T>
    T* find(QWidget* panel, const char* name)
    {
        return panels::test::child<T>(panel, name);
    }

    std::shared_ptr<FakePanelSceneCalls> calls;
};

// ---- Beauty filter --------------------------------------------------------------------

TEST_F(Panels, FilterFollowsTheSelectedChildAndEchoesChangedControls)
{
    WidgetFilterEffect panel(nullptr);
    auto* box = find<QCheckBox>(&panel, "enableFilterCheckbox");
    auto* smooth = find<QSlider>(&panel, "smoothEffectSlider");
    auto* white = find<QSlider>(&panel, "whiteEffectSlider");
    // Until the first re-read the form's values apply, and the strengths are disabled.
    EXPECT_FALSE(box->isChecked());
    EXPECT_EQ(smooth->value(), 50);
    EXPECT_FALSE(smooth->isEnabled());
    EXPECT_FALSE(find<QPushButton>(&panel, "comparedButton")->isEnabled());

    SCENE_CHILD_INFO a = childWith("camA");
    a.bBeautyFaceOn = true;
    a.nBeautyFaceSmooth = 30;
    a.nBeautyFaceWhite = 70;
    calls->child = a;
    emit calls->notifier.needUpdateTool();
    EXPECT_TRUE(box->isChecked());
    EXPECT_EQ(smooth->value(), 30);
    EXPECT_EQ(white->value(), 70);
    EXPECT_TRUE(smooth->isEnabled());
    EXPECT_TRUE(find<QPushButton>(&panel, "comparedButton")->isEnabled());
    EXPECT_EQ(find<QLabel>(&panel, "smoothEffectLevelLabel")->text(), "30");
    EXPECT_EQ(find<QLabel>(&panel, "whiteEffectLevelLabel")->text(), "70");
    // Each changed control hands the child's values back; the switch is reported as well.
    EXPECT_EQ(calls->take(), (QStringList{"faceEffect(camA,1,30,70)", "gaOnOff(camA,FunctionOnOff_Filter,1)",
                                          "faceEffect(camA,1,30,70)", "faceEffect(camA,1,30,70)"}));

    // Another child: only what differs changes, and every call is for that child.
    SCENE_CHILD_INFO b = childWith("camB");
    b.bBeautyFaceOn = true;
    b.nBeautyFaceSmooth = 30;
    b.nBeautyFaceWhite = 10;
    calls->child = b;
    emit calls->notifier.needUpdateTool();
    EXPECT_EQ(white->value(), 10);
    EXPECT_EQ(calls->take(), (QStringList{"faceEffect(camB,1,30,10)"}));

    // No selected child: the controls stay as they are and nothing is sent.
    calls->child.reset();
    emit calls->notifier.needUpdateTool();
    box->click();
    EXPECT_TRUE(calls->take().isEmpty());
}

TEST_F(Panels, FilterControlsHandTheirValuesToTheSceneManager)
{
    WidgetFilterEffect panel(nullptr);
    calls->child = childWith("cam");
    auto* box = find<QCheckBox>(&panel, "enableFilterCheckbox");
    auto* smooth = find<QSlider>(&panel, "smoothEffectSlider");
    auto* white = find<QSlider>(&panel, "whiteEffectSlider");
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));

    box->click();
    EXPECT_EQ(calls->take(), (QStringList{"faceEffect(cam,1,50,50)", "gaOnOff(cam,FunctionOnOff_Filter,1)"}));

    // A drag applies every position; only the release reports a value, the one stored then.
    smooth->setSliderDown(true);
    smooth->setValue(55);
    smooth->setValue(61);
    smooth->setSliderDown(false);
    EXPECT_EQ(calls->take(), (QStringList{"faceEffect(cam,1,55,50)", "faceEffect(cam,1,61,50)",
                                          "gaFilter(cam,Function_Filter_Smoothing,61)"}));
    white->setSliderDown(true);
    white->setValue(20);
    white->setSliderDown(false);
    EXPECT_EQ(calls->take(), (QStringList{"faceEffect(cam,1,61,20)", "gaFilter(cam,Function_Filter_SkinTone,20)"}));
    // The keyboard moves the slider without reporting a value.
    white->setFocus();
    QTest::keyClick(white, Qt::Key_Right);
    EXPECT_EQ(calls->take(), (QStringList{"faceEffect(cam,1,61,21)"}));

    // Compare shows the picture without the filter while held.
    auto* compare = find<QPushButton>(&panel, "comparedButton");
    QTest::mousePress(compare, Qt::LeftButton);
    EXPECT_EQ(calls->take(), (QStringList{"faceEffect(cam,0,61,21)"}));
    QTest::mouseRelease(compare, Qt::LeftButton);
    EXPECT_EQ(calls->take(), (QStringList{"faceEffect(cam,1,61,21)"}));

    // Switching off disables the strengths and the compare button.
    box->click();
    EXPECT_FALSE(smooth->isEnabled());
    EXPECT_FALSE(white->isEnabled());
    EXPECT_FALSE(compare->isEnabled());
    EXPECT_FALSE(find<QLabel>(&panel, "smoothEffectLabel")->isEnabled());
    EXPECT_EQ(calls->take(), (QStringList{"faceEffect(cam,0,61,21)", "gaOnOff(cam,FunctionOnOff_Filter,0)"}));
}

TEST_F(Panels, FilterRestoreSwitchesOffThenSkinToneThenSmoothingThenReports)
{
    WidgetFilterEffect panel(nullptr);
    SCENE_CHILD_INFO child = childWith("cam");
    child.bBeautyFaceOn = true;
    child.nBeautyFaceSmooth = 80;
    child.nBeautyFaceWhite = 20;
    calls->child = child;
    emit calls->notifier.needUpdateTool();
    calls->take();

    find<QPushButton>(&panel, "restoreButton")->click();
    EXPECT_EQ(calls->take(), (QStringList{"faceEffect(cam,0,80,20)", "gaOnOff(cam,FunctionOnOff_Filter,0)",
                                          "faceEffect(cam,0,80,50)", "faceEffect(cam,0,50,50)",
                                          "gaClick(RestoreDefaults_FilterSetting)"}));
    EXPECT_FALSE(find<QCheckBox>(&panel, "enableFilterCheckbox")->isChecked());

    // After a language change the level labels still show their sliders.
    QEvent change(QEvent::LanguageChange);
    QCoreApplication::sendEvent(&panel, &change);
    EXPECT_EQ(find<QLabel>(&panel, "smoothEffectLevelLabel")->text(), "50");
    EXPECT_EQ(find<QLabel>(&panel, "titleLabel")->font().pointSize(), 15);
}

TEST_F(Panels, FilterHotKeyNeedsControlTheStoredKeyAndItsModifiers)
{
    struct Case {
        const char* what;
        int storedKey, storedModifiers;
        bool allow;
        QList<int> functions;
        int key;
        bool shift, control, alt, keypad;
        bool reported, toggles;
    };
    const QList<int> withFilter{900, 200, 100};
    const Case cases[] = {
        {"plain match", '2', kControl, true, withFilter, '2', false, true, false, false, true, true},
        {"no control flag", '2', kControl, true, withFilter, '2', false, false, false, false, false, false},
        {"other key", '2', kControl, true, withFilter, '3', false, true, false, false, false, false},
        {"stored shift missing", '2', kControl | kShift, true, withFilter, '2', false, true, false, false, false, false},
        {"stored shift pressed", '2', kControl | kShift, true, withFilter, '2', true, true, false, false, true, true},
        {"stored alt missing", '2', kControl | kShift | kAlt, true, withFilter, '2', true, true, false, false, false, false},
        {"stored keypad pressed", '2', kControl | kKeypad, true, withFilter, '2', false, true, false, true, true, true},
        // The registry reports the stored modifiers of the hot key that fired: a flag the
        // stored modifiers lack belongs to another action's hot key.
        {"extra shift", '2', kControl, true, withFilter, '2', true, true, false, false, false, false},
        {"extra alt", '2', kControl | kShift, true, withFilter, '2', true, true, true, false, false, false},
        {"extra keypad", '2', kControl, true, withFilter, '2', false, true, false, true, false, false},
        {"all stored flags pressed", '2', kControl | kShift | kAlt | kKeypad, true, withFilter, '2', true, true, true,
         true, true, true},
        {"hot key switched off", '2', kControl, false, withFilter, '2', false, true, false, false, false, false},
        {"device without the filter", '2', kControl, true, {900, 100}, '2', false, true, false, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GlobalSettingController::singleton()->setHotkeyFilter(c.storedKey, c.storedModifiers);
        GlobalSettingController::singleton()->setHotkeyAllowFilter(c.allow);
        WidgetFilterEffect panel(nullptr);
        calls->child = childWith("cam");
        calls->functions = c.functions;
        calls->take();
        emit calls->notifier.globalKeyPressed(c.key, c.shift, c.control, c.alt, c.keypad);
        // Handled once the emitting call has returned.
        EXPECT_TRUE(calls->take().isEmpty());
        const QStringList expected = c.toggles ? QStringList{"gaHotKey(HotKey_Filter)", "faceEffect(cam,1,50,50)",
                                                             "gaOnOff(cam,FunctionOnOff_Filter,1)"}
                                   : c.reported ? QStringList{"gaHotKey(HotKey_Filter)"}
                                                : QStringList{};
        if (!expected.isEmpty()) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return calls->log.size() >= expected.size(); }, 10000));
        } else {
            QTest::qWait(200);
        }
        EXPECT_EQ(calls->take(), expected);
        EXPECT_EQ(find<QCheckBox>(&panel, "enableFilterCheckbox")->isChecked(), c.toggles);
    }
}

TEST_F(Panels, FilterHotKeyDropsPressesWhileBusyAndTakesTheNextOneAfter)
{
    GlobalSettingController::singleton()->setHotkeyFilter('5', kControl);
    GlobalSettingController::singleton()->setHotkeyAllowFilter(true);
    WidgetFilterEffect panel(nullptr);
    calls->child = childWith("cam");
    calls->functions = {200};
    auto* box = find<QCheckBox>(&panel, "enableFilterCheckbox");
    int toggles = 0;
    QObject::connect(box, &QCheckBox::toggled, [&] { ++toggles; });

    // Two presses in a row: the second arrives while the first is being handled.
    emit calls->notifier.globalKeyPressed('5', false, true, false, false);
    emit calls->notifier.globalKeyPressed('5', false, true, false, false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return toggles == 1; }, 10000));
    // Straight after the handling the panel is still busy.
    emit calls->notifier.globalKeyPressed('5', false, true, false, false);
    QTest::qWait(300);
    EXPECT_EQ(toggles, 1);
    EXPECT_TRUE(box->isChecked());
    // Once the busy time is over a press is taken again.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            emit calls->notifier.globalKeyPressed('5', false, true, false, false);
            return toggles == 2;
        },
        10000));
    EXPECT_FALSE(box->isChecked());
    EXPECT_EQ(calls->log.count("gaHotKey(HotKey_Filter)"), 2);
}

// ---- First keystone form --------------------------------------------------------------

// Ctrl+F2 for one action and Ctrl+Shift+F2 for another: a press fires its own action only.
TEST_F(Panels, HotKeysThatDifferOnlyInShiftFireOnlyTheirOwnAction)
{
    GlobalSettingController* settings = GlobalSettingController::singleton();
    settings->setHotkeyFilter(Qt::Key_F2, kControl);
    settings->setHotkeyAllowFilter(true);
    settings->setHotkeyKeyStoneCorrection(Qt::Key_F2, kControl | kShift);
    settings->setHotkeyAllowKeyStoneCorrection(true);
    SCENE_CHILD_INFO child = childWith("cam");
    child.bKeystoneCorrectionIsDoneV2 = true;
    calls->child = child;
    calls->functions = {200, 610};
    WidgetFilterEffect filter(nullptr);
    WidgetKeystoneCorrectionV2 keystone(nullptr);
    auto* filterBox = find<QCheckBox>(&filter, "enableFilterCheckbox");
    auto* keystoneBox = find<QCheckBox>(&keystone, "enableKeystoneCorrectionCheckbox");
    ASSERT_FALSE(filterBox->isChecked());
    ASSERT_FALSE(keystoneBox->isChecked());
    calls->take();

    // Ctrl+Shift+F2: the keystone correction only.
    emit calls->notifier.globalKeyPressed(Qt::Key_F2, true, true, false, false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return keystoneBox->isChecked(); }, 10000));
    QTest::qWait(200);
    EXPECT_FALSE(filterBox->isChecked());
    EXPECT_EQ(calls->take().filter("gaHotKey"), QStringList{"gaHotKey(HotKey_KeyStoneCorrection)"});

    // Ctrl+F2, pressed until the panels are free again: the filter only.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            emit calls->notifier.globalKeyPressed(Qt::Key_F2, false, true, false, false);
            return filterBox->isChecked();
        },
        10000));
    QTest::qWait(200);
    EXPECT_TRUE(keystoneBox->isChecked());
    EXPECT_EQ(calls->take().filter("gaHotKey"), QStringList{"gaHotKey(HotKey_Filter)"});
    settings->setHotkeyAllowKeyStoneCorrection(false);
}

TEST(KeystoneMapping, TiltsMapToPositionsTruncatedTowardZero)
{
    struct Case {
        float tilt;
        int position;
    };
    for (const Case& c : {Case{-10.0f, 40}, Case{-10.7f, 39}, Case{10.7f, 60}, Case{0.0f, 50}, Case{-50.0f, 0},
                          Case{50.0f, 100}, Case{-49.5f, 0}}) {
        EXPECT_EQ(WidgetKeystoneCorrection::sliderPosition(c.tilt), c.position) << c.tilt;
    }
    EXPECT_EQ(WidgetKeystoneCorrection::tiltValue(40), -10.0f);
    EXPECT_EQ(WidgetKeystoneCorrection::tiltValue(100), 50.0f);
}

TEST_F(Panels, KeystoneHandsSwitchAndTiltsOverAndReReadsQuietly)
{
    WidgetKeystoneCorrection panel(nullptr);
    EXPECT_EQ(panel.objectName(), "WidgetKeystoneCorrection");
    auto* box = find<QCheckBox>(&panel, "enableKeystoneCorrectionCheckbox");
    auto* vertical = find<QSlider>(&panel, "verticalKeystoneCorrectionSlider");
    auto* horizontal = find<QSlider>(&panel, "horizontalKeystoneCorrectionSlider");
    QSignalSpy switchOn(&panel, SIGNAL(switchOn()));

    SCENE_CHILD_INFO child = childWith("cam");
    child.bKeystoneCorrectionEnable = true;
    child.fKeystoneCorrectionVertical = -10.7f;
    child.fKeystoneCorrectionHorizontal = 10.7f;
    calls->child = child;
    emit calls->notifier.needUpdateTool();
    EXPECT_TRUE(box->isChecked());
    EXPECT_EQ(vertical->value(), 39);
    EXPECT_EQ(horizontal->value(), 60);
    EXPECT_EQ(find<QLabel>(&panel, "verticalKeystoneCorrectionLevelLabel")->text(), "39");
    // A re-read passes false as the last flag; the switch always does.
    EXPECT_EQ(calls->take(), (QStringList{"keystone(cam,1,-10.7,10.7,0)", "keystone(cam,1,-11,10.7,0)",
                                          "keystone(cam,1,-10.7,10,0)"}));
    EXPECT_EQ(switchOn.count(), 1);

    // A user's slider change passes true.
    vertical->setValue(45);
    EXPECT_EQ(calls->take(), (QStringList{"keystone(cam,1,-5,10.7,1)"}));

    // The side bar switches it off without a switchOn.
    panel.setSwitchForce(false);
    EXPECT_EQ(calls->take(), (QStringList{"keystone(cam,0,-10.7,10.7,0)"}));
    panel.setSwitchForce(true);
    EXPECT_EQ(switchOn.count(), 2);
    calls->take();

    // Restore sets the fresh record's values, whatever the child holds; nothing is reported.
    find<QPushButton>(&panel, "restoreButtonKeystoneCorrection")->click();
    EXPECT_FALSE(box->isChecked());
    EXPECT_EQ(vertical->value(), 40);
    EXPECT_EQ(horizontal->value(), 50);
    EXPECT_EQ(calls->take(), (QStringList{"keystone(cam,0,-10.7,10.7,0)", "keystone(cam,1,-10,10.7,1)",
                                          "keystone(cam,1,-10.7,0,1)"}));

    // The keystone hot key does nothing here.
    emit calls->notifier.globalKeyPressed('7', false, true, false, false);
    QTest::qWait(200);
    EXPECT_TRUE(calls->take().isEmpty());
}

TEST_F(Panels, KeystoneShowsTheAutoFramingNoteOnlyForDevicesWithAutoFraming)
{
    calls->child = childWith("cam");
    for (const auto& [functions, shown] : {std::pair<QList<int>, bool>{{600, 500, 100}, true},
                                           std::pair<QList<int>, bool>{{600, 100}, false}}) {
        calls->functions = functions;
        WidgetKeystoneCorrection panel(nullptr);
        panel.show();
        EXPECT_EQ(find<QWidget>(&panel, "closeEptzDes")->isVisible(), shown);
        EXPECT_FALSE(find<QWidget>(&panel, "keystoneCorrectionAutoCheckbox")->isVisible());
    }
}

} // namespace

// A top-level window of the main window's class, as the built-in calls recognise it.
class LumiscopeV4 : public QWidget {
    Q_OBJECT
};

TEST(BuiltInPanelCalls, MainWindowIsFoundByItsClassAndItsZoomSliderReachedThroughItsShellCalls)
{
    PanelSceneCalls::install(nullptr);
    PanelSceneCalls* calls = PanelSceneCalls::instance();
    EXPECT_FALSE(calls->mainWindowExists());
    {
        LumiscopeV4 window;
        EXPECT_TRUE(calls->mainWindowExists());
    }
    EXPECT_FALSE(calls->mainWindowExists());
    // The zoom slider goes through the calls the main window installs: refused while none are
    // (not pretended), silent once they are (the slider moves, no zoom is applied).
    EXPECT_FALSE(calls->updateZoomSliderPos());
    struct RecordingShell : PanelShellCalls {
        QList<bool> silent;
        bool updateZoomSliderPos(bool s) override
        {
            silent << s;
            return true;
        }
    } shell;
    PanelShellCalls::setInstance(&shell);
    EXPECT_TRUE(calls->updateZoomSliderPos());
    PanelShellCalls::setInstance(nullptr);
    EXPECT_EQ(shell.silent, QList<bool>{true});
    EXPECT_FALSE(calls->updateZoomSliderPos());

    // The side bar's open panel sits shown in its container; the others are hidden there.
    QWidget container;
    QWidget panel;
    EXPECT_FALSE(calls->isFunctionOpen(610, &panel));
    panel.setParent(&container);
    EXPECT_TRUE(calls->isFunctionOpen(610, &panel));
    panel.hide();
    EXPECT_FALSE(calls->isFunctionOpen(610, &panel));
}

#include "filter_keystone_test.moc"

int main(int argc, char** argv)
{
    return ui::test::runWidgetTests(argc, argv);
}

// The filter's and the document keystone correction's switch-on by the user asks the resource
// watchdog for an immediate check; a re-read or a switch-off does not.
TEST_F(Panels, TheUsersSwitchOnAsksForAnImmediateResourceCheck)
{
    GlobalSettingController::singleton()->setFirstTimeUseKeystone(false); // no instructions box
    int requests = 0;
    ResourceCheckRequest::install([&] { ++requests; });
    WidgetFilterEffect filter(nullptr);
    WidgetKeystoneCorrectionV2 keystone(nullptr);
    for (QCheckBox* box : {find<QCheckBox>(&filter, "enableFilterCheckbox"),
                           find<QCheckBox>(&keystone, "enableKeystoneCorrectionCheckbox")}) {
        requests = 0;
        box->setChecked(true);
        box->setChecked(false);
        EXPECT_EQ(requests, 0) << box->objectName().toStdString();
        box->click(); // on
        EXPECT_EQ(requests, 1) << box->objectName().toStdString();
        box->click(); // off
        EXPECT_EQ(requests, 1) << box->objectName().toStdString();
    }
    ResourceCheckRequest::install({});
}
