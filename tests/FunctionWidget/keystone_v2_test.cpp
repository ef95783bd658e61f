// The document keystone panel and its instructions dialog against a recording stand-in for
// the scene manager: the flags and corners of every action, the aspect-ratio modes, the
// re-read, the first-use dialog and the hot key.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QMouseEvent>
#include <QMovie>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

#include "DialogKeyStoneDes.h"
#include "FakePanelSceneCalls.h"
#include "GlobalSettingController.h"
#include "NamedChild.h"
#include "UiTestSupport.h"
#include "WidgetKeystoneCorrectionV2.h"

namespace {

// Bit value of Qt::ControlModifier, kept as an int because the stored hot-key setters take the
// modifiers as a number.
constexpr int kControl = 0x04000000;
// Corner order in all three frames is top left, top right, bottom left, bottom right. This one is
// the frame that a detection starts from: 0.15 in from the left and right edges, 0.05 from the top
// and bottom.
const QString kDefaultFrame = "(0.15,0.05),(0.85,0.05),(0.15,0.95),(0.85,0.95)";
const QString kDraggedFrame = "(0.2,0.1),(0.8,0.12),(0.1,0.9),(0.9,0.88)";
// What corner points that were never assigned print as, since a default QPointF is (0,0).
const QString kUnsetFrame = "(0,0),(0,0),(0,0),(0,0)";

// Builds the log entry expected for one V2 update call. Flags print as 0 or 1, so v2(true, false,
// true, false, kUnsetFrame) begins with "v2(cam,on=1,auto=0,done=1,force=0,(0,0)". The three
// closing zeros are fixed, so a call that passes other values there does not match.
QString v2(bool on, bool isAuto, bool done, bool force, const QString& frame)
{
    return QStringLiteral("v2(cam,on=%1,auto=%2,done=%3,force=%4,%5,0,0,0)")
        .arg(int(on))
        .arg(int(isAuto))
        .arg(int(done))
        .arg(int(force))
        .arg(frame);
}

// A child with corners of its own. All four differ from both the default and the zero frame, so an
// expected entry shows which frame a call really carried, and switching such a child on does not
// start a detection.
SCENE_CHILD_INFO dragged(bool on, bool done, int mode = 0)
{
    SCENE_CHILD_INFO child;
    child.strChildId = QStringLiteral("cam");
    child.bKeystoneCorrectionEnableV2 = on;
    child.bKeystoneCorrectionIsDoneV2 = done;
    child.ptKeystoneTopLeft = QPointF(0.2, 0.1);
    child.ptKeystoneTopRight = QPointF(0.8, 0.12);
    child.ptKeystoneBottomLeft = QPointF(0.1, 0.9);
    child.ptKeystoneBottomRight = QPointF(0.9, 0.88);
    child.nKeystoneCorrectionV2AdjustMode = mode;
    return child;
}

// A child whose corners stay at (0,0) and which is not marked done. In the manual mode the panel
// takes this as needing detection; setting the done flag alone is enough to prevent that.
SCENE_CHILD_INFO unset(bool on)
{
    SCENE_CHILD_INFO child;
    child.strChildId = QStringLiteral("cam");
    child.bKeystoneCorrectionEnableV2 = on;
    return child;
}

// A child in the automatic mode.
SCENE_CHILD_INFO automatic(SCENE_CHILD_INFO child)
{
    // Works on the by-value copy, so it can wrap the result of dragged() or unset() directly
    // inside a table row.
    child.bKeystoneCorrectionModeV2 = true;
    return child;
}

class DocumentKeystone : public ::testing::Test {
public: // the action table's lambdas reach the panel through the fixture
    void SetUp() override
    {
        calls = std::make_shared<FakePanelSceneCalls>();
        calls->functions = {610, 100};
        PanelSceneCalls::install(calls);
        panel = std::make_unique<WidgetKeystoneCorrectionV2>(nullptr);
    }
    void TearDown() override
    {
        panel.reset();
        PanelSceneCalls::install(nullptr);
    }

    // Looks in the current panel. Tests that rebuild the panel have to call this again, because a
    // pointer from the earlier panel dangles.
    template <typename T = QWidget>
    T* find(const char* name)
    {
        return panels::test::child<T>(panel.get(), name);
    }
    // The views, read from the widgets' own visibility flags (the panel need not be shown).
    bool doneView() { return !find("editBtnContainer")->isHidden() && find("manualBtnWidget")->isHidden(); }
    // Not the negation of doneView(): if both containers were shown, or both hidden, both
    // functions would return false. A mix-up of the two views therefore satisfies neither
    // expectation.
    bool editingView() { return find("editBtnContainer")->isHidden() && !find("manualBtnWidget")->isHidden(); }
    bool customRowsShown()
    {
        return !find("titleWidth")->isHidden() && !find("adjustWidthContainer")->isHidden()
            && !find("titleHeight")->isHidden() && !find("adjustHeightContainer")->isHidden();
    }
    // Takes the entries logged since the last take and leaves out the zoom refreshes, so the
    // expected lists hold just the update, mode and analytics calls. Tests that care about the
    // refreshes use calls->take() directly.
    QStringList takeWithoutZoom() { return calls->take({QStringLiteral("zoom")}); }

    std::shared_ptr<FakePanelSceneCalls> calls;
    std::unique_ptr<WidgetKeystoneCorrectionV2> panel;
};

// Runs one action per row on a new panel and compares the complete ordered log. The second
// argument of a logged call list matters as much as its position: force=1 marks a detection or a
// completed edit, done=1 a finished frame, and a failed forced call is followed by an unforced one
// that carries the default frame.
TEST_F(DocumentKeystone, EachActionPassesItsFlagsAndCorners)
{
    struct Case {
        const char* what;
        SCENE_CHILD_INFO child;
        QList<bool> results; // answers of the V2 calls in turn
        // Takes the fixture as an argument and not a panel pointer, because the table is built
        // before the loop replaces the panel for the row.
        std::function<void(DocumentKeystone*)> act;
        QStringList expected;
        // 0 is still checked: both view tests must give the same answer after the action as before
        // it.
        int view; // 0 unchanged, 1 editing, 2 done
    };
    using D = DocumentKeystone;
    // Example, "switch on, needs detection": the first call stores on=1 with the zero frame, the
    // panel then sees an unfinished child without corners and sends a forced call with the default
    // frame, and the analytics entry follows. With the done flag set, the same zero frame gives
    // one call. In the size rows both sliders start at 100, so one minus step gives 95, while a
    // plus step changes nothing and sends nothing.
    const Case cases[] = {
        {"switch on, corners dragged", dragged(false, false), {}, [](D* t) { t->panel->setSwitchForce(true); },
         {v2(true, false, false, false, kDraggedFrame), "gaOnOff(cam,FunctionOnOff_KeyStoneCorrection,1)"}, 0},
        {"switch on, done with default corners", [] { auto c = unset(false); c.bKeystoneCorrectionIsDoneV2 = true; return c; }(), {},
         [](D* t) { t->panel->setSwitchForce(true); },
         {v2(true, false, true, false, kUnsetFrame), "gaOnOff(cam,FunctionOnOff_KeyStoneCorrection,1)"}, 0},
        {"switch on, needs detection", unset(false), {}, [](D* t) { t->panel->setSwitchForce(true); },
         {v2(true, false, false, false, kUnsetFrame), v2(true, false, false, true, kDefaultFrame),
          "gaOnOff(cam,FunctionOnOff_KeyStoneCorrection,1)"},
         1},
        {"re-detect", dragged(true, true), {},
         [](D* t) { t->find<QPushButton>("restoreButtonKeystoneCorrection")->click(); },
         {v2(true, false, false, true, kDefaultFrame), "gaClick(Btn_KeyStoneCorrection_Redetect)"}, 1},
        {"re-detect that fails", dragged(true, false), {false},
         [](D* t) { t->panel->on_restoreButtonKeystoneCorrection_clicked(); },
         {v2(true, false, false, true, kDefaultFrame), v2(true, false, false, false, kDefaultFrame),
          "gaClick(Btn_KeyStoneCorrection_Redetect)"},
         1},
        {"done", dragged(true, false, 2), {}, [](D* t) { t->find<QPushButton>("btnDoneForDetect")->click(); },
         {"mode(cam,2,100,100)", v2(true, false, true, true, kDraggedFrame), "resetDoneZoom(cam)"}, 2},
        {"done that fails stays editing", dragged(true, false), {false},
         [](D* t) { t->find<QPushButton>("btnDoneForDetect")->click(); },
         {"mode(cam,0,100,100)", v2(true, false, true, true, kDraggedFrame), v2(true, false, false, false, kDefaultFrame),
          "resetDoneZoom(cam)"},
         1},
        {"edit", dragged(true, true), {}, [](D* t) { t->find<QPushButton>("btnEditDetectResult")->click(); },
         {v2(true, false, false, false, kDraggedFrame), "gaClick(Btn_KeyStoneCorrection_Edit)"}, 1},
        {"manual mode", dragged(true, true), {}, [](D* t) { t->panel->onManualUpdate(true); },
         {v2(true, false, true, false, kDraggedFrame), "gaKeystoneMode(cam,0)"}, 2},
        {"manual radio, needs detection", unset(true), {}, [](D* t) { t->panel->on_rbtnManual_toggled(true); },
         {v2(true, false, false, true, kDefaultFrame), "gaKeystoneMode(cam,0)"}, 1},
        {"manual radio, frame of its own", dragged(true, true), {}, [](D* t) { t->panel->on_rbtnManual_toggled(true); },
         {v2(true, false, true, false, kDraggedFrame), "gaKeystoneMode(cam,0)"}, 2},
        {"manual mode re-read detects nothing", unset(true), {}, [](D* t) { t->panel->onManualUpdate(true); },
         {v2(true, false, false, false, kUnsetFrame), "gaKeystoneMode(cam,0)"}, 1},
        {"manual mode while off", dragged(false, false), {}, [](D* t) { t->panel->onManualUpdate(true); },
         {v2(false, false, false, false, kDraggedFrame)}, 1},
        {"automatic mode", dragged(true, false), {}, [](D* t) { t->panel->on_rbtnAuto_toggled(true); },
         {v2(true, true, false, false, kDraggedFrame), "gaKeystoneMode(cam,1)"}, 0},
        {"automatic mode while off", dragged(false, false), {}, [](D* t) { t->panel->on_rbtnAuto_toggled(true); },
         {v2(false, true, false, false, kDraggedFrame)}, 0},
        {"aspect ratio", dragged(true, true), {},
         [](D* t) { t->find<QComboBox>("cbbAdjustModeSetting")->setCurrentIndex(2); },
         {"mode(cam,2,100,100)", v2(true, false, true, false, kDraggedFrame)}, 0},
        {"custom size in custom mode", dragged(true, true, 99), {},
         [](D* t) { t->find<QSlider>("adjustWidthSliderbar")->setValue(80); },
         {"mode(cam,99,80,100)", v2(true, false, true, true, kDraggedFrame)}, 0},
        {"custom size in another mode", dragged(true, true, 1), {},
         [](D* t) { t->find<QSlider>("adjustHeightSliderbar")->setValue(80); }, {}, 0},
        {"minus button in custom mode", dragged(true, true, 99), {},
         [](D* t) { t->find<QPushButton>("btnAdjustHeightMinus")->click(); },
         {"mode(cam,99,100,95)", v2(true, false, true, true, kDraggedFrame)}, 0},
        {"plus button at the top", dragged(true, true, 99), {},
         [](D* t) { t->find<QPushButton>("btnAdjustWidthPlus")->click(); }, {}, 0},
        // The actions that do not choose the mode keep the automatic one, and the switch leaves
        // finding the corners to the automatic detection.
        {"switch on, automatic, corners unset", automatic(unset(false)), {},
         [](D* t) { t->panel->setSwitchForce(true); },
         {v2(true, true, false, false, kUnsetFrame), "gaOnOff(cam,FunctionOnOff_KeyStoneCorrection,1)"}, 0},
        {"aspect ratio, automatic", automatic(dragged(true, false)), {},
         [](D* t) { t->find<QComboBox>("cbbAdjustModeSetting")->setCurrentIndex(1); },
         {"mode(cam,1,100,100)", v2(true, true, false, false, kDraggedFrame)}, 0},
        {"custom size, automatic", automatic(dragged(true, false, 99)), {},
         [](D* t) { t->find<QSlider>("adjustWidthSliderbar")->setValue(70); },
         {"mode(cam,99,70,100)", v2(true, true, false, true, kDraggedFrame)}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new panel for each row, so that slider, combo box and check box values do not carry
        // over from the row before.
        panel = std::make_unique<WidgetKeystoneCorrectionV2>(nullptr);
        // The custom buttons and sliders live in the done view's container, enabled with the switch.
        find("containerAdjust")->setEnabled(true);
        // click() on a disabled button does nothing, and no re-read has enabled these parts yet,
        // so the rows that click would log nothing without this.
        find("controllWidget")->setEnabled(true);
        find("restoreButtonKeystoneCorrection")->setEnabled(true);
        // Swapped in without a notification, so the widgets keep their initial values and the
        // action itself has to fetch the child.
        calls->child = c.child;
        // An answer left unused by the previous row would otherwise be given to this row's first
        // call.
        calls->keystoneResults.clear();
        for (bool result : c.results) {
            calls->keystoneResults.enqueue(result);
        }
        // Has to be read after the new panel exists and before the action, as the reference for
        // rows with view 0.
        const bool wasEditing = editingView();
        const bool wasDone = doneView();
        // Drops what building and enabling the panel may have logged, leaving just the action's
        // own calls.
        calls->log.clear();
        c.act(this);
        EXPECT_EQ(takeWithoutZoom(), c.expected);
        if (c.view == 1) {
            EXPECT_TRUE(editingView());
        } else if (c.view == 2) {
            EXPECT_TRUE(doneView());
        } else {
            EXPECT_EQ(editingView(), wasEditing);
            EXPECT_EQ(doneView(), wasDone);
        }
    }
}

// Switching on runs a detection that leaves the child with the default frame and not done. That
// state still counts as needing detection, so switching off sends a plain update with on=0 and
// then a forced one, also with on=0.
TEST_F(DocumentKeystone, SwitchingOffAChildThatNeedsDetectionReDetectsWithTheCorrectionOff)
{
    calls->child = unset(false);
    QSignalSpy switchOn(panel.get(), SIGNAL(switchOn()));
    panel->setSwitchForce(true);
    EXPECT_EQ(switchOn.count(), 1);
    // Forgets the calls of switching on, which the action table already covers.
    calls->log.clear();
    panel->setSwitchForce(false);
    // The signal announces switching on and stays silent when switching off, so the count is still
    // 1.
    EXPECT_EQ(switchOn.count(), 1);
    // Every switch refreshes the zoom slider, the re-detect once more.
    EXPECT_EQ(calls->take(), (QStringList{v2(false, false, false, false, kDefaultFrame),
                                          v2(false, false, false, true, kDefaultFrame), "zoom",
                                          "gaOnOff(cam,FunctionOnOff_KeyStoneCorrection,0)", "zoom"}));

    // Without a child the switch still announces itself and refreshes the zoom slider.
    calls->child.reset();
    panel->setSwitchForce(true);
    // The signal does not depend on a child, but the update call and the analytics entry do: the
    // log holds the zoom refresh alone.
    EXPECT_EQ(switchOn.count(), 2);
    EXPECT_EQ(calls->take(), (QStringList{"zoom"}));
}

// Follows a choice in the combo box to the mode it sends. Indexes 0 to 2 are their own mode
// numbers, and the last entry, index 3 of 4, stands for mode 99.
TEST_F(DocumentKeystone, AspectRatioEntriesSendTheirModeAndTheLastOneSends99)
{
    calls->child = dragged(true, true);
    auto* combo = find<QComboBox>("cbbAdjustModeSetting");
    ASSERT_EQ(combo->count(), 4);
    EXPECT_EQ(combo->itemText(3), "LAB_CUSTOM");
    EXPECT_FALSE(customRowsShown());
    // Index 0 comes last because the combo box already stands there at the start: setting it first
    // would be no change, emit no signal and log nothing.
    for (const auto& [index, mode] : {std::pair{1, 1}, std::pair{3, 99}, std::pair{2, 2}, std::pair{0, 0}}) {
        combo->setCurrentIndex(index);
        EXPECT_EQ(takeWithoutZoom(), (QStringList{QStringLiteral("mode(cam,%1,100,100)").arg(mode),
                                                  v2(true, false, true, false, kDraggedFrame)}))
            << index;
        EXPECT_EQ(customRowsShown(), mode == 99) << index;
        // The mode was written back to the child, so each step starts from the mode chosen in the
        // step before.
        EXPECT_EQ(calls->child->nKeystoneCorrectionV2AdjustMode, mode);
    }
    // -1 is Qt's index for "nothing selected" and falls back to mode 0.
    EXPECT_EQ(WidgetKeystoneCorrectionV2::modeForIndex(-1, 4), 0);
    EXPECT_EQ(WidgetKeystoneCorrectionV2::indexForMode(99), 3);

    // Without a child only the rows follow the choice.
    calls->child.reset();
    // The loop ended on index 0, so this is a real change and the signal fires.
    combo->setCurrentIndex(3);
    EXPECT_TRUE(customRowsShown());
    EXPECT_TRUE(calls->take().isEmpty());
}

// Follows a re-read from the notification through to widgets and calls, first for a finished child
// with custom sizes, then for an unfinished one that is off, and at last without a child.
TEST_F(DocumentKeystone, ReReadFollowsTheStoredStateOfTheSelectedChild)
{
    QSignalSpy switchOn(panel.get(), SIGNAL(switchOn()));
    SCENE_CHILD_INFO child = dragged(true, true, 99);
    child.nKeystoneCorrectionV2AdjustWidthPersent = 60;
    child.nKeystoneCorrectionV2AdjustHeightPersent = 70;
    calls->child = child;
    emit calls->notifier.needUpdateTool();
    // Queued: nothing happens inside the emitting call.
    EXPECT_TRUE(calls->log.isEmpty());
    // The slot runs once the event loop does. Ten is the number of entries in the list expected
    // below.
    ASSERT_TRUE(QTest::qWaitFor([&] { return calls->log.size() >= 10; }, 10000));
    // Loading moves the widgets, and their own handlers send calls. The mode and the switch come
    // first, each with an update and an analytics entry. The height goes before the width, so the
    // first size call still has the old width: (100,70), then (60,70), both forced. A closing mode
    // call and an unforced update end the re-read.
    EXPECT_EQ(takeWithoutZoom(), (QStringList{v2(true, false, true, false, kDraggedFrame), "gaKeystoneMode(cam,0)",
                                              v2(true, false, true, false, kDraggedFrame),
                                              "gaOnOff(cam,FunctionOnOff_KeyStoneCorrection,1)",
                                              "mode(cam,99,100,70)", v2(true, false, true, true, kDraggedFrame),
                                              "mode(cam,99,60,70)", v2(true, false, true, true, kDraggedFrame),
                                              "mode(cam,99,60,70)", v2(true, false, true, false, kDraggedFrame)}));
    EXPECT_TRUE(find<QCheckBox>("enableKeystoneCorrectionCheckbox")->isChecked());
    EXPECT_EQ(find<QComboBox>("cbbAdjustModeSetting")->currentIndex(), 3);
    EXPECT_TRUE(customRowsShown());
    EXPECT_TRUE(doneView());
    EXPECT_EQ(find<QSlider>("adjustWidthSliderbar")->value(), 60);
    EXPECT_EQ(find<QSlider>("adjustHeightSliderbar")->value(), 70);
    EXPECT_TRUE(find("controllWidget")->isEnabled());
    // The check box went from off to on once during the load.
    EXPECT_EQ(switchOn.count(), 1);

    // Another child, off and still being edited, in the document mode: the panel follows it,
    // and a re-read without changes still sends one mode update and one update call.
    SCENE_CHILD_INFO other = dragged(false, false, 1);
    // Same sizes as the first child, so the sliders do not move and the change is limited to the
    // switch, the mode and the done flag.
    other.nKeystoneCorrectionV2AdjustWidthPersent = 60;
    other.nKeystoneCorrectionV2AdjustHeightPersent = 70;
    calls->child = other;
    emit calls->notifier.needUpdateTool();
    ASSERT_TRUE(QTest::qWaitFor([&] { return calls->log.contains("mode(cam,1,60,70)"); }, 10000));
    // The awaited entry is not the last one of a re-read. The pause lets the rest arrive before
    // the log is cleared, or it would show up in the next comparison.
    QTest::qWait(50);
    calls->log.clear();
    EXPECT_FALSE(find<QCheckBox>("enableKeystoneCorrectionCheckbox")->isChecked());
    EXPECT_FALSE(find("controllWidget")->isEnabled());
    EXPECT_EQ(find<QComboBox>("cbbAdjustModeSetting")->currentIndex(), 1);
    EXPECT_FALSE(customRowsShown());
    EXPECT_TRUE(editingView());
    emit calls->notifier.needUpdateTool();
    ASSERT_TRUE(QTest::qWaitFor([&] { return calls->log.contains("mode(cam,1,60,70)"); }, 10000));
    // The check box and the sliders already match, so no switch or size calls appear, and with the
    // correction off the mode is not reported to analytics either.
    EXPECT_EQ(takeWithoutZoom(), (QStringList{v2(false, false, false, false, kDraggedFrame), "mode(cam,1,60,70)",
                                              v2(false, false, false, false, kDraggedFrame)}));

    // No child: nothing changes.
    calls->child.reset();
    emit calls->notifier.needUpdateTool();
    // There is no entry to wait for when nothing is expected, so a fixed pause gives the queued
    // slot time to run.
    QTest::qWait(100);
    EXPECT_TRUE(calls->log.isEmpty());
}

// A child stored in the automatic mode (as the program reads it at its start): the re-read
// passes the automatic mode in every update call, so the stored flag stays automatic.
TEST_F(DocumentKeystone, ReReadKeepsTheAutomaticMode)
{
    // Corners unset on purpose: in the manual mode switching on such a child would force a
    // detection with the default frame, and here that must not happen.
    SCENE_CHILD_INFO child = automatic(unset(true));
    child.nKeystoneCorrectionV2AdjustMode = 99;
    child.nKeystoneCorrectionV2AdjustWidthPersent = 60;
    child.nKeystoneCorrectionV2AdjustHeightPersent = 70;
    calls->child = child;
    emit calls->notifier.needUpdateTool();
    // Counts just the update calls, since mode and analytics entries do not contain "v2(". The
    // fifth update is also the last entry of the re-read.
    auto updates = [&] { return calls->log.filter(QStringLiteral("v2(")).size(); };
    ASSERT_TRUE(QTest::qWaitFor([&] { return updates() >= 5; }, 10000));
    // Same order as for a manual child, with auto=1 throughout. The two forced calls come from the
    // size sliders and keep the zero frame.
    EXPECT_EQ(takeWithoutZoom(), (QStringList{v2(true, true, false, false, kUnsetFrame), "gaKeystoneMode(cam,1)",
                                              v2(true, true, false, false, kUnsetFrame),
                                              "gaOnOff(cam,FunctionOnOff_KeyStoneCorrection,1)",
                                              "mode(cam,99,100,70)", v2(true, true, false, true, kUnsetFrame),
                                              "mode(cam,99,60,70)", v2(true, true, false, true, kUnsetFrame),
                                              "mode(cam,99,60,70)", v2(true, true, false, false, kUnsetFrame)}));
    ASSERT_TRUE(calls->child.has_value());
    EXPECT_TRUE(calls->child->bKeystoneCorrectionModeV2);
    EXPECT_TRUE(calls->child->bKeystoneCorrectionEnableV2);
    EXPECT_FALSE(calls->child->bKeystoneCorrectionIsDoneV2);
    EXPECT_TRUE(find<QRadioButton>("rbtnAuto")->isChecked());
}

// The instructions open on a user's click, not on a programmatic switch, and clear the stored
// first-use flag so that later clicks go without them.
TEST_F(DocumentKeystone, FirstUserSwitchOnOpensTheInstructionsOnce)
{
    GlobalSettingController::singleton()->setFirstTimeUseKeystone(true);
    calls->child = dragged(false, false);
    SCENE_INFO scene;
    // "cam" is second in the scene at index 1. The earlier scene is empty and the other child has
    // a different id, so the right position, 1, comes out only if both the current scene and the
    // child's id are used.
    scene.childList = {unset(false), dragged(false, false)};
    scene.childList[0].strChildId = "other";
    calls->scenes = {SCENE_INFO(), scene};
    calls->sceneIndex = 1;
    panel->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel.get()));

    int opened = 0;
    QTimer closer;
    closer.setInterval(10);
    // The dialog runs its own event loop inside click(), which returns only once the dialog is
    // closed. The timer keeps firing in that loop, counts the opening and accepts the dialog;
    // without it the click would block.
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (panel->firstUseDialog()->isVisible()) {
            ++opened;
            panel->firstUseDialog()->accept();
        }
    });
    closer.start();

    // setSwitchForce never opens it.
    panel->setSwitchForce(true);
    panel->setSwitchForce(false);
    // Gives the 10 ms timer several chances to notice a dialog before the count is checked.
    QTest::qWait(50);
    EXPECT_EQ(opened, 0);
    EXPECT_TRUE(GlobalSettingController::singleton()->getFirstTimeUseKeystone());

    auto* box = find<QCheckBox>("enableKeystoneCorrectionCheckbox");
    box->click(); // as a user click: toggled, then clicked
    EXPECT_TRUE(box->isChecked());
    // Checked without waiting, because the dialog has opened and closed by the time click()
    // returns.
    EXPECT_EQ(opened, 1);
    EXPECT_FALSE(GlobalSettingController::singleton()->getFirstTimeUseKeystone());

    // Switching off by a click re-selects the child at its place in the current scene.
    calls->log.clear();
    box->click(); // as a user click: toggled, then clicked
    EXPECT_FALSE(box->isChecked());
    // The index is the child's place in the scene's list, found through its id.
    EXPECT_EQ(calls->log.count("setCurrentChildIndex(1)"), 1);

    box->click(); // as a user click: toggled, then clicked
    QTest::qWait(50);
    EXPECT_EQ(opened, 1);
}

// A press toggles a finished child with the panel closed, but an unfinished one needs the panel
// open. A refused press raises the alert, except on a device without function 610, where it is
// merely reported.
TEST_F(DocumentKeystone, HotKeyTogglesADoneChildAlwaysAndAnEditedOneOnlyWhileOpen)
{
    GlobalSettingController::singleton()->setHotkeyKeyStoneCorrection('K', kControl);
    GlobalSettingController::singleton()->setHotkeyAllowKeyStoneCorrection(true);
    struct Case {
        const char* what;
        std::optional<SCENE_CHILD_INFO> child;
        QList<int> functions;
        bool open;
        bool toggles, alerts;
    };
    const Case cases[] = {
        {"done, panel closed", dragged(false, true), {610}, false, true, false},
        {"editing, panel closed", dragged(false, false), {610}, false, false, true},
        {"editing, panel open", dragged(false, false), {610}, true, true, false},
        {"no child", std::nullopt, {610}, false, false, true},
        {"device without the panel", dragged(false, true), {600}, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QWidget container;
        panel = std::make_unique<WidgetKeystoneCorrectionV2>(nullptr);
        if (c.open) {
            // setParent() hides the widget, so the panel needs its own show() after the
            // container's. The handler then finds the panel on display inside a visible parent.
            panel->setParent(&container);
            container.show();
            panel->show();
        }
        calls->child = c.child;
        calls->functions = c.functions;
        QSignalSpy alerts(panel.get(), SIGNAL(hotKeyFailAlert(int)));
        calls->log.clear();
        // The third argument is the Control state; with false there the same key is not taken, as
        // the next test shows.
        emit calls->notifier.globalKeyPressed('K', false, true, false, false);
        // This entry is logged for refused presses too, so it serves all five rows as the sign
        // that the press was handled.
        EXPECT_TRUE(QTest::qWaitFor([&] { return calls->log.contains("gaHotKey(HotKey_KeyStoneCorrection)"); }, 10000));
        // The new panel's check box starts unchecked, so being checked now means exactly that the
        // press toggled it.
        EXPECT_EQ(find<QCheckBox>("enableKeystoneCorrectionCheckbox")->isChecked(), c.toggles);
        EXPECT_EQ(alerts.count(), c.alerts ? 1 : 0);
        if (c.alerts && alerts.count() == 1) {
            EXPECT_EQ(alerts.at(0).at(0).toInt(), 610);
        }
        // The panel belongs to the unique_ptr. Left as a child of the container, it would be
        // deleted by the container at the end of the round and a second time by the pointer.
        panel->setParent(nullptr);
        panel.reset();
    }
}

// Covers presses that must be dropped: before the main window exists, without Control, and while
// an earlier press is still being worked off.
TEST_F(DocumentKeystone, HotKeyWaitsForTheMainWindowAndDropsPressesWhileBusy)
{
    GlobalSettingController::singleton()->setHotkeyKeyStoneCorrection('K', kControl);
    GlobalSettingController::singleton()->setHotkeyAllowKeyStoneCorrection(true);
    calls->child = dragged(false, true);
    auto* box = find<QCheckBox>("enableKeystoneCorrectionCheckbox");
    int toggles = 0;
    QObject::connect(box, &QCheckBox::toggled, [&] { ++toggles; });

    // Before the main window exists a press does nothing and leaves the panel free.
    calls->windowExists = false;
    emit calls->notifier.globalKeyPressed('K', false, true, false, false);
    QTest::qWait(50);
    // The analytics entry is missing as well, so the press was dropped before any handling. The
    // later presses show that it did not leave the panel marked as busy.
    EXPECT_TRUE(calls->log.isEmpty());
    calls->windowExists = true;

    // Without Control nothing is taken.
    emit calls->notifier.globalKeyPressed('K', false, false, false, false);
    QTest::qWait(50);
    EXPECT_EQ(toggles, 0);

    emit calls->notifier.globalKeyPressed('K', false, true, false, false);
    // Arrives before the event loop has run, so the first press is still pending and this one is
    // dropped.
    emit calls->notifier.globalKeyPressed('K', false, true, false, false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return toggles == 1; }, 10000));
    // The toggle alone does not end the busy time: a press straight after it is dropped too. The
    // 300 ms pause would let a wrongly accepted press show itself as a second toggle.
    emit calls->notifier.globalKeyPressed('K', false, true, false, false);
    QTest::qWait(300);
    EXPECT_EQ(toggles, 1);
    EXPECT_EQ(calls->log.count("gaHotKey(HotKey_KeyStoneCorrection)"), 1);
}

TEST_F(DocumentKeystone, InfoButtonHoverShowsTheToolTipInstructions)
{
    panel->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel.get()));
    DialogKeyStoneDes* tip = panel->toolTipDialog();
    // 478 is the height of the tool-tip form; the normal dialog is 516 high. The panel has
    // therefore switched this dialog to that form before it is first shown.
    EXPECT_EQ(tip->height(), 478);
    QWidget* info = find("infoButton");
    // Sent directly to the button, so the result does not depend on where the real pointer is. The
    // old position (-1,-1) lies outside the button, as on a real entry.
    QHoverEvent enter(QEvent::HoverEnter, QPointF(5, 5), QPointF(-1, -1));
    QCoreApplication::sendEvent(info, &enter);
    EXPECT_TRUE(tip->isVisible());
    QHoverEvent leave(QEvent::HoverLeave, QPointF(-1, -1), QPointF(5, 5));
    QCoreApplication::sendEvent(info, &leave);
    EXPECT_FALSE(tip->isVisible());
    // The tool tip and the first-use dialog are separate objects, and hovering must leave the
    // second one closed.
    EXPECT_FALSE(panel->firstUseDialog()->isVisible());
}

TEST_F(DocumentKeystone, AutoFramingNoteOnlyForDevicesWithAutoFraming)
{
    calls->child = dragged(false, false);
    for (const auto& [functions, shown] : {std::pair<QList<int>, bool>{{610, 500}, true},
                                           std::pair<QList<int>, bool>{{610}, false}}) {
        // Set before the panel is built, and with a new panel for each list, so that both
        // construction and showing see the same device. 500 in the list is what brings up the
        // note.
        calls->functions = functions;
        panel = std::make_unique<WidgetKeystoneCorrectionV2>(nullptr);
        // isVisible() is false for any widget in a window that is not shown, so the checks below
        // need the panel on screen.
        panel->show();
        EXPECT_EQ(find("closeEptzDesLabel")->isVisible(), shown);
        // The mode selector and the detection report are never shown.
        for (const char* hidden : {"rbtnAuto", "rbtnManual", "txtDetectFail", "btnRefreshDetectResult"}) {
            EXPECT_FALSE(find(hidden)->isVisible()) << hidden;
        }
    }
}

// ---- Instructions dialog --------------------------------------------------------------

TEST(KeystoneInstructions, NormalFormClosesWithItsButtonAndToolTipFormHasNone)
{
    DialogKeyStoneDes normal(nullptr);
    EXPECT_EQ(normal.size(), QSize(602, 516));
    EXPECT_TRUE(normal.windowFlags() & Qt::FramelessWindowHint);
    auto* close = normal.findChild<QPushButton*>("btnCancel");
    ASSERT_NE(close, nullptr);
    // The click is made while the dialog runs modally. Although the button is named btnCancel, it
    // ends the dialog with Accepted.
    EXPECT_EQ(ui::test::execAndAct(&normal, [&] { close->click(); }), int(QDialog::Accepted));

    DialogKeyStoneDes tip(nullptr);
    // The tool-tip form drops the button row and shrinks the dialog from 516 to 478, with the
    // container 2 pixels lower than the dialog.
    tip.toolTipMode();
    tip.show();
    EXPECT_EQ(tip.height(), 478);
    EXPECT_EQ(tip.findChild<QWidget*>("containerWidget")->height(), 476);
    EXPECT_FALSE(tip.findChild<QWidget*>("horizontalWidget_2")->isVisible());
}

// Ties the animation to show and hide. Hiding must stop it, not pause it, since a paused movie
// would report another state and go on from its old frame.
TEST(KeystoneInstructions, AnimationRunsOnlyWhileShown)
{
    DialogKeyStoneDes dialog(nullptr);
    ASSERT_TRUE(dialog.movie()->isValid());
    EXPECT_EQ(dialog.movie()->state(), QMovie::NotRunning);
    dialog.show();
    EXPECT_EQ(dialog.movie()->state(), QMovie::Running);
    EXPECT_EQ(dialog.movie()->frameRect().size(), QSize(568, 284));
    dialog.hide();
    EXPECT_EQ(dialog.movie()->state(), QMovie::NotRunning);
    dialog.show();
    EXPECT_EQ(dialog.movie()->state(), QMovie::Running);
    // No events are processed after the second show, so frame 0 proves a restart from the
    // beginning.
    EXPECT_EQ(dialog.movie()->currentFrameNumber(), 0);
}

TEST(KeystoneInstructions, DraggingTheTitleStripKeepsTheGrabbedPointUnderThePointer)
{
    DialogKeyStoneDes dialog(nullptr);
    dialog.move(100, 100);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QTest::qWait(20);
    // Read after the window has settled, because the window system may shift it from the requested
    // (100, 100).
    const QPoint start = dialog.pos();
    // Sends a move with the left button held straight to the dialog, in the dialog's coordinates.
    // NoButton is correct as the causing button, since a move is not caused by one.
    auto moveTo = [&](const QPoint& inDialog) {
        QMouseEvent move(QEvent::MouseMove, inDialog, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&dialog, &move);
    };

    // A press outside the strip starts nothing.
    QTest::mousePress(dialog.findChild<QWidget*>("verticalWidget"), Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_FALSE(dialog.isDragging());
    moveTo(QPoint(200, 200));
    // Without a grab the move has no effect, although the left button is reported as held.
    EXPECT_EQ(dialog.pos(), start);
    QTest::mouseRelease(dialog.findChild<QWidget*>("verticalWidget"), Qt::LeftButton, {}, QPoint(20, 20));

    QWidget* strip = dialog.findChild<QWidget*>("diaglogTopWidget");
    QTest::mousePress(strip, Qt::LeftButton, {}, QPoint(50, 10));
    EXPECT_TRUE(dialog.isDragging());
    // The press was given in the strip's coordinates and moves are given in the dialog's, so the
    // grabbed point is converted first.
    const QPoint grabbed = strip->mapTo(&dialog, QPoint(50, 10));
    // The pointer is now 30 right and 20 below the grabbed point, so the dialog has to shift by
    // the same amount: from (100,100) it would go to (130,120).
    moveTo(grabbed + QPoint(30, 20));
    EXPECT_TRUE(QTest::qWaitFor([&] { return dialog.pos() == start + QPoint(30, 20); }, 5000)) << dialog.pos().x()
                                                                                               << "," << dialog.pos().y();
    QTest::mouseRelease(strip, Qt::LeftButton, {}, QPoint(50, 10));
    EXPECT_FALSE(dialog.isDragging());
    // After the release a move must be ignored; the pause gives a wrong move time to take effect
    // before the position is compared.
    moveTo(QPoint(5, 5));
    QTest::qWait(50);
    EXPECT_EQ(dialog.pos(), start + QPoint(30, 20));
}

} // namespace

int main(int argc, char** argv)
{
    return ui::test::runWidgetTests(argc, argv);
}
