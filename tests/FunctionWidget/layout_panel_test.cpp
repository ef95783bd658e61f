// The guard of the panels' deferred switches, and the picture-in-picture layout panel over the
// scene manager of fresh application data without a graph (its default profile has three
// scenes of placeholder children): which button follows the current scene, a press switching
// the scene in the scene manager's thread with the grid disabled until after the switch, and
// the restore of the current scene with its analytics event.
#include <QButtonGroup>
#include <QElapsedTimer>
#include <QRadioButton>
#include <QSignalSpy>
#include <QThread>

#include <atomic>

#include "DeferredSwitchGate.h"
#include "EventWait.h"
#include "ScenePanelTestSupport.h"
#include "WidgetPipComposing.h"

using panels::test::clickLabels;
using panels::test::RecordingShell;
using panels::test::SceneThreadHold;
using panels::test::spin;

namespace {

// A thread with an event loop and an object living in it, standing for the scene manager.
struct ContextThread {
    ContextThread()
    {
        thread.start();
        context.moveToThread(&thread);
    }
    ~ContextThread()
    {
        thread.quit();
        thread.wait();
    }
    QThread thread;
    QObject context;
};

TEST(DeferredSwitchGate, RunsTheSwitchInTheContextThreadAndHoldsTheWidgetUntilTheWaitAfterItsEnd)
{
    ContextThread worker;
    QWidget guarded;
    DeferredSwitchGate gate(&guarded);
    QSignalSpy released(&gate, &DeferredSwitchGate::released);
    QSemaphore go;
    std::atomic<QThread*> ranOn{nullptr};
    QElapsedTimer clock;
    clock.start();
    std::atomic<qint64> endedAt{-1};

    gate.runSwitch(&worker.context, [&] {
        ranOn = QThread::currentThread();
        go.acquire();
        endedAt = clock.elapsed();
    });
    EXPECT_FALSE(guarded.isEnabled());
    EXPECT_EQ(gate.pendingSwitches(), 1);

    // A switch that runs far longer than the wait keeps the widget disabled.
    spin(1200);
    EXPECT_EQ(ranOn.load(), &worker.thread);
    EXPECT_FALSE(guarded.isEnabled());
    EXPECT_EQ(released.count(), 0);

    go.release();
    LUMI_TRY_ASSERT_TRUE(guarded.isEnabled(), 10000);
    const qint64 enabledAt = clock.elapsed();
    ASSERT_GE(endedAt.load(), 0);
    // The whole wait passes after the end of the switch.
    EXPECT_GE(enabledAt - endedAt.load(), 450);
    EXPECT_EQ(released.count(), 1);
    EXPECT_EQ(gate.pendingSwitches(), 0);
}

TEST(DeferredSwitchGate, TwoSwitchesReleaseOnlyAfterTheLaterOneAndARestartFromAnyThreadIsQueued)
{
    ContextThread worker;
    QWidget guarded;
    DeferredSwitchGate gate(&guarded);
    QSignalSpy released(&gate, &DeferredSwitchGate::released);
    QSemaphore first;
    QSemaphore second;
    gate.runSwitch(&worker.context, [&] { first.acquire(); });
    gate.runSwitch(&worker.context, [&] { second.acquire(); });
    first.release();
    spin(1200);
    EXPECT_FALSE(guarded.isEnabled()) << "the second switch still runs";
    EXPECT_EQ(gate.pendingSwitches(), 1);
    second.release();
    LUMI_TRY_ASSERT_TRUE(guarded.isEnabled(), 10000);
    EXPECT_EQ(released.count(), 1);

    // A restart from another thread reaches the gate's thread and releases once more.
    QMetaObject::invokeMethod(&worker.context, [&gate] { gate.restart(); }, Qt::BlockingQueuedConnection);
    LUMI_TRY_EXPECT_EQ(released.count(), 2, 10000);
}

TEST(DeferredSwitchGate, AGateDeletedWhileItsSwitchRunsIsNotTouchedByTheSwitchEnd)
{
    ContextThread worker;
    auto guarded = std::make_unique<QWidget>();
    auto gate = std::make_unique<DeferredSwitchGate>(guarded.get());
    QSemaphore go;
    std::atomic<bool> done{false};
    gate->runSwitch(&worker.context, [&] {
        go.acquire();
        done = true;
    });
    gate.reset();
    guarded.reset();
    go.release();
    LUMI_TRY_EXPECT_TRUE(done.load(), 10000);
    spin(700); // the switch's end and any wait would have arrived by now
}

class LayoutPanel : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        GlobalSettingController::singleton()->setCurrentProfile(QStringLiteral("LAB_IMG_LIVE_STREAM"));
        ASSERT_TRUE(SceneManager::singleton()->loadCurrentProfile());
        ASSERT_EQ(SceneManager::singleton()->getSceneInfo().size(), 3);
    }

    void SetUp() override
    {
        ASSERT_TRUE(scenes->setCurrentSceneIndex(0, false));
        panel = std::make_unique<WidgetPipComposing>();
        panel->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(panel.get()));
    }

    QWidget* grid() const { return panel->findChild<QWidget*>(QStringLiteral("gridWidget")); }
    QList<bool> checked() const
    {
        QList<bool> states;
        for (int i = 0; i < 4; ++i) {
            states << panel->layoutButton(i)->isChecked();
        }
        return states;
    }
    void refresh() { emit scenes->needUpdateTool(); }

    SceneManager* scenes = SceneManager::singleton();
    std::unique_ptr<WidgetPipComposing> panel;
};

TEST_F(LayoutPanel, OffersTheFirstThreeLayoutsInOneExclusiveGroup)
{
    EXPECT_EQ(panel->size().width(), 220);
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(panel->layoutButton(i)->isVisible()) << i;
        EXPECT_EQ(panel->layoutButton(i)->objectName(), QStringLiteral("rbtnPip_0%1").arg(i));
    }
    EXPECT_FALSE(panel->layoutButton(3)->isVisible());
    EXPECT_FALSE(panel->findChild<QWidget*>(QStringLiteral("widgetPip_3"))->isVisible());
    QButtonGroup* group = panel->layoutButton(0)->group();
    ASSERT_NE(group, nullptr);
    EXPECT_TRUE(group->exclusive());
    EXPECT_EQ(group->buttons().size(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(group->id(panel->layoutButton(i)), i);
    }
    EXPECT_EQ(panel->layoutButton(3)->group(), nullptr);
    EXPECT_EQ(panel->findChild<QLabel*>(QStringLiteral("label"))->font().pointSize(), 15);

    // Each button is its layout's picture (unchecked and checked) over the whole cell.
    const QImage first = panel->layoutButton(0)->grab().toImage();
    EXPECT_EQ(first.size(), QSize(92, 56) * first.devicePixelRatio());
    EXPECT_NE(first, panel->layoutButton(1)->grab().toImage());
    panel->layoutButton(0)->setChecked(true);
    EXPECT_NE(first, panel->layoutButton(0)->grab().toImage());
    const QColor edge = panel->layoutButton(0)->grab().toImage().pixelColor(1, 28); // the red frame
    EXPECT_GT(edge.red() - edge.green(), 60) << edge.name().toStdString();
}

// A layout button is its picture alone: no radio mark at the middle of its left edge, where the
// base style would put the indicator (the edge there looks as it does higher up), checked or not.
TEST_F(LayoutPanel, TheButtonsShowNoRadioMark)
{
    for (int i = 0; i < 3; ++i) {
        for (bool on : {false, true}) {
            panel->layoutButton(i)->setChecked(on);
            const QImage image = panel->layoutButton(i)->grab().toImage();
            const qreal ratio = image.devicePixelRatio();
            for (int x = 0; x < 6; ++x) {
                const QPoint middle = QPointF(x, 28 * ratio).toPoint();
                const QPoint higher = QPointF(x, 16 * ratio).toPoint();
                EXPECT_EQ(image.pixelColor(middle).name().toStdString(), image.pixelColor(higher).name().toStdString())
                    << "button " << i << (on ? " checked" : " unchecked") << " at x " << x;
            }
        }
    }
}

TEST_F(LayoutPanel, TheCheckedButtonFollowsTheCurrentSceneOnEachRefresh)
{
    // Scenes 3 and 4 exist only for this test.
    ASSERT_TRUE(scenes->addScene());
    ASSERT_TRUE(scenes->addScene());
    struct Case {
        int scene;
        QList<bool> expected;
    };
    const Case cases[] = {
        {1, {false, true, false, false}},
        {0, {true, false, false, false}},
        {2, {false, false, true, false}},
        // The hidden fourth button is outside the group: the visible ones keep their state.
        {3, {false, false, true, true}},
        // No button for a fifth scene: nothing changes.
        {4, {false, false, true, true}},
        {1, {false, true, false, true}},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(scenes->setCurrentSceneIndex(c.scene, false));
        refresh();
        LUMI_TRY_EXPECT_EQ(checked(), c.expected, 10000);
    }
    ASSERT_TRUE(scenes->setCurrentSceneIndex(4, false));
    ASSERT_TRUE(scenes->deleteScene());
    ASSERT_TRUE(scenes->setCurrentSceneIndex(3, false));
    ASSERT_TRUE(scenes->deleteScene());
    ASSERT_EQ(scenes->getSceneInfo().size(), 3);
}

TEST_F(LayoutPanel, APressSwitchesTheSceneInTheSceneManagersThreadWithTheGridDisabledUntilAfterIt)
{
    const QString profile = GlobalSettingController::singleton()->getCurrentProfile();
    for (int target : {2, 1, 0}) {
        SCOPED_TRACE(target);
        SceneThreadHold hold;
        ASSERT_TRUE(hold.held);
        const int before = scenes->getCurrentSceneIndex();
        QTest::mouseClick(panel->layoutButton(target), Qt::LeftButton);
        EXPECT_FALSE(grid()->isEnabled());
        // While the scene manager's thread is busy the switch waits for it, and so does the grid.
        spin(800);
        EXPECT_EQ(scenes->getCurrentSceneIndex(), before);
        EXPECT_FALSE(grid()->isEnabled());
        // A second press cannot reach a disabled grid.
        QTest::mouseClick(panel->layoutButton(before), Qt::LeftButton);
        hold.release();
        LUMI_TRY_ASSERT_EQ(scenes->getCurrentSceneIndex(), target, 10000);
        EXPECT_EQ(GlobalSettingController::singleton()->getCurrentScene(profile), target);
        LUMI_TRY_ASSERT_TRUE(grid()->isEnabled(), 10000);
        EXPECT_EQ(scenes->getCurrentSceneIndex(), target);
        EXPECT_TRUE(panel->layoutButton(target)->isChecked());
    }
}

TEST_F(LayoutPanel, RestorePutsTheSceneBackMovesTheSliderAndReportsOnce)
{
    RecordingShell shell;
    ASSERT_TRUE(scenes->setCurrentSceneIndex(1, false));
    ASSERT_TRUE(scenes->setCurrentChildIndex(1));
    SCENE_CHILD_INFO selected;
    ASSERT_TRUE(scenes->getCurrentChildInfo(selected));
    const SCENE_CHILD_INFO original = selected;

    struct Case {
        bool keystoneOn, keystoneDone;
        bool silent; // the slider call's flag
    };
    const Case cases[] = {{false, false, true}, {true, false, true}, {true, true, false}};
    QPushButton* restore = panel->findChild<QPushButton*>(QStringLiteral("restoreButton"));
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.keystoneOn << c.keystoneDone);
        SCENE_CHILD_INFO moved = original;
        moved.bKeystoneCorrectionEnableV2 = c.keystoneOn;
        moved.bKeystoneCorrectionIsDoneV2 = c.keystoneDone;
        ASSERT_TRUE(scenes->updateSceneChildInfo(moved, false));
        ASSERT_TRUE(scenes->updateSceneChildPosition(moved.strChildId, 0.1f, 0.2f, 0.5f, 0.5f, 1.0f));
        const int reportsBefore = clickLabels().size();
        shell.sliderCalls.clear();

        QTest::mouseClick(restore, Qt::LeftButton);

        EXPECT_EQ(shell.sliderCalls, QList<bool>{c.silent});
        SCENE_CHILD_INFO after;
        ASSERT_TRUE(scenes->getCurrentChildInfo(after));
        // Scene 1's second cell: the bottom-right quarter inset.
        EXPECT_FLOAT_EQ(after.fPosX, 0.75f);
        EXPECT_FLOAT_EQ(after.fPosY, 0.75f);
        EXPECT_FLOAT_EQ(after.fWidth, 0.25f);
        EXPECT_FLOAT_EQ(after.fHeight, 0.25f);
        LUMI_TRY_EXPECT_EQ(clickLabels().size(), reportsBefore + 1, 10000);
        spin(300); // a second report would show now
        const QStringList labels = clickLabels().mid(reportsBefore);
        EXPECT_EQ(labels, QStringList{QStringLiteral("RestoreDefaults_PipComposing")});
    }
    ASSERT_TRUE(scenes->updateSceneChildInfo(original, false));
}

TEST_F(LayoutPanel, RestoreWithoutASelectedChildStillRestoresAndReports)
{
    RecordingShell shell;
    ASSERT_TRUE(scenes->setCurrentSceneIndex(2, false));
    ASSERT_TRUE(scenes->setCurrentChildIndex(-1));
    SCENE_CHILD_INFO none;
    ASSERT_FALSE(scenes->getCurrentChildInfo(none));
    const SCENE_CHILD_INFO inset = scenes->getSceneInfo().at(2).childList.at(1);
    ASSERT_TRUE(scenes->updateSceneChildPosition(inset.strChildId, 0.3f, 0.3f, 0.4f, 0.4f, 1.0f));
    const int reportsBefore = clickLabels().size();

    QTest::mouseClick(panel->findChild<QPushButton*>(QStringLiteral("restoreButton")), Qt::LeftButton);

    EXPECT_TRUE(shell.sliderCalls.isEmpty());
    const SCENE_CHILD_INFO after = scenes->getSceneInfo().at(2).childList.at(1);
    // Scene 2's second cell: the bottom-left quarter inset.
    EXPECT_FLOAT_EQ(after.fPosX, 0.0f);
    EXPECT_FLOAT_EQ(after.fPosY, 0.75f);
    EXPECT_FLOAT_EQ(after.fWidth, 0.25f);
    EXPECT_FLOAT_EQ(after.fHeight, 0.25f);
    LUMI_TRY_EXPECT_EQ(clickLabels().size(), reportsBefore + 1, 10000);
    EXPECT_EQ(clickLabels().mid(reportsBefore), QStringList{QStringLiteral("RestoreDefaults_PipComposing")});
}

} // namespace

int main(int argc, char** argv)
{
    return panels::test::runPanelTests(argc, argv);
}
