// The resource watchdog with samples, a clock and sleeps of the test's own: which samples it
// takes, when it warns, how its grace wait ends; and the main window's answer to a warning
// (the large message box while shown, the balloon while hidden, the silence until midnight).
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDateTime>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <deque>
#include <mutex>

#include "AppIdentity.h"
#include "AppTestSupport.h"
#include "AppTranslator.h"
#include "DialogBalloonMsg.h"
#include "FakeScenePreviewGraph.h"
#include "GlobalSettingController.h"
#include "LumiscopeV4.h"
#include "MainWindowTestSupport.h"
#include "MessageDialogLarge.h"
#include "ui_MessageDialogLarge.h"
#include "UiResources.h"
#include "WorkerThread.h"

namespace {

using lumi::test::waitUntil;

// Scripted samples; an exhausted script answers 0.
class Script {
public:
    explicit Script(std::deque<int> values) : m_values(std::move(values)) {}
    // Called on the watchdog's thread while the test reads taken(), hence the lock. Calls on an
    // exhausted script are counted too, and their 0 lies below the warning limit, so a script that
    // has run out cannot cause a warning.
    int next()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        ++m_taken;
        if (m_values.empty()) {
            return 0;
        }
        const int v = m_values.front();
        m_values.pop_front();
        return v;
    }
    int taken()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_taken;
    }

private:
    std::mutex m_lock;
    std::deque<int> m_values;
    int m_taken = 0;
};

struct Warning {
    QString type;
    int percent;
};

// Runs a watchdog over the scripts until `done` or the time-out; the sleeps are 1 ms so
// that a cycle takes no real time.
class Watchdog {
public:
    // The scripts are captured by reference and must be declared before the watchdog so that they
    // outlive its thread. The probes are set before any case starts the thread. Without a clock of
    // the test's own, nowSeconds keeps the default from Probes.
    Watchdog(Script& cpu, Script& ram, std::function<bool()> graph, std::function<qint64()> clock = nullptr)
    {
        WorkerThread::Probes probes;
        probes.graphRunning = std::move(graph);
        probes.cpu = [&cpu] { return cpu.next(); };
        probes.ram = [&ram] { return ram.next(); };
        probes.gpu = [] { return 0; };
        if (clock) {
            probes.nowSeconds = std::move(clock);
        }
        // Adds up the time asked for but sleeps only 1 ms. The cases use that sum to tell how many
        // polls have gone by.
        probes.sleep = [this](int ms) {
            m_sleeps.fetch_add(ms);
            QThread::msleep(1);
        };
        thread.setProbes(probes);
        // The direct connection runs this on the emitting thread, so a warning is in the list
        // before the watchdog goes on to its next step. The lock is for warnings(), which the test
        // calls from its own thread.
        QObject::connect(&thread, &WorkerThread::showMessageDialog, &thread,
                         [this](QString type, int percent) {
                             std::lock_guard<std::mutex> guard(m_lock);
                             m_warnings.push_back({type, percent});
                         },
                         Qt::DirectConnection);
    }
    // The thread has to end here, before the members go: m_lock, m_warnings and m_sleeps are
    // declared after it, so they are destroyed first, and its probes and the slot use them.
    ~Watchdog() { thread.stop(); }
    std::vector<Warning> warnings()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_warnings;
    }
    // Milliseconds requested by the watchdog, not time that really passed.
    int sleptMs() const { return m_sleeps.load(); }

    WorkerThread thread;

private:
    std::mutex m_lock;
    std::vector<Warning> m_warnings;
    std::atomic<int> m_sleeps{0};
};

TEST(Watchdog, TheGraphNeverRunsNoSampleIsTaken)
{
    Script cpu({90, 90, 90});
    Script ram({90, 90, 90});
    Watchdog dog(cpu, ram, [] { return false; });
    // With check-now set there is no grace wait, so the stopped graph is the only reason left for
    // taking no sample.
    dog.thread.m_bCheckNow = true;
    dog.thread.start();
    // Twenty poll intervals of requested sleep, about 20 ms of real time, so the graph has been
    // looked at repeatedly.
    ASSERT_TRUE(waitUntil([&] { return dog.sleptMs() >= 20 * WorkerThread::kGraphPollMs; }, 10000));
    EXPECT_EQ(cpu.taken(), 0);
    EXPECT_EQ(ram.taken(), 0);
    EXPECT_TRUE(dog.warnings().empty());
}

// A resource warns after three samples in a row of 75 or more, and the first lower one ends its
// series. The percentage is that of the third sample: 80, 95, 88 reports 88, neither the highest
// nor the mean. Memory gets its turn only if the processor did not warn.
TEST(Watchdog, OneCycleWarnsAtMostOnceProcessorBeforeMemory)
{
    const struct {
        std::deque<int> cpu, ram;
        int cpuTaken, ramTaken; // samples taken in the first cycle
        QString type;           // empty: no warning
        int percent;
    } cases[] = {
        {{80, 80, 74}, {10}, 3, 1, "", 0},          // the third processor sample is low: memory follows
        {{90, 90, 90}, {99, 99, 99}, 3, 0, "CPU", 90}, // one warning; memory not sampled
        {{75, 75, 75}, {10}, 3, 0, "CPU", 75},      // exactly 75 counts
        {{74}, {80, 95, 88}, 1, 3, "RAM", 88},      // the memory warns with its third sample
        {{76, 60}, {75, 74}, 2, 2, "", 0},          // both fall back below 75
    };
    for (const auto& c : cases) {
        Script cpu(c.cpu);
        Script ram(c.ram);
        // Counts looks at the graph. fetch_add returns the old value, so the first two looks
        // answer "running" and the third and later ones "stopped".
        std::atomic<int> cycles{0};
        // The graph runs for exactly one cycle: the second look at it (after the check) stops it.
        Watchdog dog(cpu, ram, [&] { return cycles.fetch_add(1) < 2; });
        dog.thread.m_bCheckNow = true;
        dog.thread.start();
        // The third look comes only after the check is over, so the sample counts and the warnings
        // read below are final.
        ASSERT_TRUE(waitUntil([&] { return cycles.load() > 2; }, 10000));
        EXPECT_EQ(cpu.taken(), c.cpuTaken) << c.cpu.front();
        EXPECT_EQ(ram.taken(), c.ramTaken) << c.cpu.front();
        const auto warnings = dog.warnings();
        if (c.type.isEmpty()) {
            EXPECT_TRUE(warnings.empty()) << c.cpu.front();
        } else {
            // An ASSERT, because the next lines read element 0 and must not do so on an empty
            // list.
            ASSERT_EQ(warnings.size(), 1u) << c.cpu.front();
            EXPECT_EQ(warnings[0].type, c.type);
            EXPECT_EQ(warnings[0].percent, c.percent);
        }
        EXPECT_FALSE(dog.thread.m_bCheckNow) << "cleared after a completed check";
    }
}

// With a running graph the watchdog holds back its samples for 180 s of its own clock. The three
// blocks cover the ways out of that wait: the check-now flag, a clock that goes backwards, and the
// time running out.
TEST(Watchdog, TheGraceWaitEndsOnCheckNowOrAClockSetBackNotBefore)
{
    {
        // A steady clock: the wait holds until check-now is set.
        Script cpu({10});
        Script ram({10});
        // The clock stands still, so the elapsed time stays 0 and only the flag can end the wait.
        Watchdog dog(cpu, ram, [] { return true; }, [] { return qint64(1700000000); });
        dog.thread.start();
        ASSERT_TRUE(waitUntil([&] { return dog.sleptMs() >= 20 * WorkerThread::kGraceLookMs; }, 10000));
        EXPECT_EQ(cpu.taken(), 0);
        // A start time other than zero shows that the watchdog is inside the wait and not simply
        // idle.
        EXPECT_NE(dog.thread.m_nWaitStart.load(), 0);
        dog.thread.m_bCheckNow = true;
        EXPECT_TRUE(waitUntil([&] { return cpu.taken() >= 1; }, 5000));
    }
    {
        // The clock goes back by a second during the wait: read as unsigned, the wait is over.
        Script cpu({10});
        Script ram({10});
        // The first reading, 1700000000, becomes the start of the wait and every later one is a
        // second less. The difference of -1 is a huge number when read as unsigned, well beyond
        // 180.
        std::atomic<int> reads{0};
        Watchdog dog(cpu, ram, [] { return true; },
                     [&] { return qint64(1700000000) - (reads.fetch_add(1) > 0 ? 1 : 0); });
        dog.thread.start();
        EXPECT_TRUE(waitUntil([&] { return cpu.taken() >= 1; }, 5000));
    }
    {
        // 179 s have not ended the wait, 180 s have.
        Script cpu({10});
        Script ram({10});
        std::atomic<qint64> now{1700000000};
        Watchdog dog(cpu, ram, [] { return true; }, [&] { return now.load(); });
        dog.thread.start();
        // The start must be recorded before the clock is moved. Otherwise the wait would begin at
        // the moved time and 179 s would not have passed.
        ASSERT_TRUE(waitUntil([&] { return dog.thread.m_nWaitStart.load() != 0; }, 5000));
        now = 1700000000 + 179;
        // 200 ms of real time at 1 ms per sleep gives the watchdog many chances to end the wait
        // too early.
        QTest::qWait(200);
        EXPECT_EQ(cpu.taken(), 0);
        now = 1700000000 + 180;
        EXPECT_TRUE(waitUntil([&] { return cpu.taken() >= 1; }, 5000));
    }
}

// The graph is looked at again after the wait and before sampling. All processor samples are 90,
// so a check made in spite of the stopped graph would show in the count.
TEST(Watchdog, AGraphThatStopsDuringTheWaitIsNotSampled)
{
    Script cpu({90, 90, 90});
    Script ram({90});
    std::atomic<int> looks{0};
    // Running at the first look, stopped from the second one on.
    Watchdog dog(cpu, ram, [&] { return looks.fetch_add(1) == 0; });
    dog.thread.m_bCheckNow = true;
    dog.thread.start();
    // More than five looks means that several further cycles have passed, none of which took a
    // sample either.
    ASSERT_TRUE(waitUntil([&] { return looks.load() > 5; }, 5000));
    EXPECT_EQ(cpu.taken(), 0);
    EXPECT_TRUE(dog.thread.m_bCheckNow) << "left set on the no-graph path";
}

// ---- The main window's answer ------------------------------------------------------------

class Warnings : public ::testing::Test {
protected:
    // One window and one graph serve all cases of the suite, so state such as initUi() carries
    // over from case to case. The graph is installed and the language set before the window is
    // built, since the cases compare English texts.
    static void SetUpTestSuite()
    {
        graph = new lumi::test::FakeScenePreviewGraph;
        PreviewGraph::setInstance(graph);
        lumi::app::applyLanguage(qEnvironmentVariable("LUMI_BUNDLE_DIR") + "/Resources", "en_US");
        window = new LumiscopeV4;
        window->m_workerThread.stop(); // the window's own watchdog plays no part here
    }
    // Reverse order of the set-up: the window goes while its graph still exists, and the instance
    // is cleared before the graph is deleted.
    static void TearDownTestSuite()
    {
        delete window;
        PreviewGraph::setInstance(nullptr);
        delete graph;
    }
    // Zero means that warnings are not silenced. A case that ticks the reminder leaves the next
    // midnight in this setting, which would suppress the warnings of the cases after it.
    void SetUp() override { GlobalSettingController::singleton()->setResourceMsgAllowTime(0); }

    static lumi::test::FakeScenePreviewGraph* graph;
    static LumiscopeV4* window;
};

lumi::test::FakeScenePreviewGraph* Warnings::graph = nullptr;
LumiscopeV4* Warnings::window = nullptr;

TEST_F(Warnings, TheLineAndTheNextMidnight)
{
    EXPECT_EQ(LumiscopeV4::resourceWarningLine("CPU", 87), "CPU used 87% may cause system instability");
    EXPECT_EQ(LumiscopeV4::resourceWarningLine("RAM", 75), "RAM used 75% may cause system instability");
    // Ten in the evening of 14 March in local time; the result must be the start of the 15th, not
    // a moment 24 hours later.
    const QDateTime tenPm(QDate(2026, 3, 14), QTime(22, 0));
    EXPECT_EQ(LumiscopeV4::nextLocalMidnightMs(tenPm.toMSecsSinceEpoch()),
              QDateTime(QDate(2026, 3, 15), QTime(0, 0)).toMSecsSinceEpoch());
}

TEST_F(Warnings, BeforeInitUiNothingIsShown)
{
    // Has to run before the cases that call initUi() on the shared window. Shown window, no
    // silence and 90 % would otherwise be enough for the box, so the missing initUi() is what
    // holds it back.
    ASSERT_FALSE(window->isInitUi());
    window->show();
    window->showResourceWarningMessage("CPU", 90);
    EXPECT_FALSE(window->m_pMsgLarge->isVisible());
    EXPECT_FALSE(window->m_pBalloonMsg->isVisible());
    window->hide();
}

TEST_F(Warnings, ShownWindowGetsTheBoxAndTheTickSilencesUntilMidnight)
{
    window->initUi();
    window->show();
    QString title, line;
    // The last argument raises the warning and is held up by the modal box; the middle one runs
    // while the box is open and must close it, or the call would not return.
    lumi::test::whileModal(window->m_pMsgLarge, [&] {
        // The labels are found by their wording and their texts copied out, so that they can be
        // compared after the box has closed.
        for (QLabel* label : window->m_pMsgLarge->findChildren<QLabel*>()) {
            if (label->text().contains("may cause system instability")) {
                line = label->text();
            }
            if (label->text().contains("usage is too high")) {
                title = label->text();
            }
        }
        // A second warning while the box is open is dropped (the box stays as it is).
        window->showResourceWarningMessage("RAM", 99);
        // The tick comes before accept(), as the window acts on the box's state once it closes.
        window->m_pMsgLarge->findChild<QCheckBox*>()->setChecked(true);
        window->m_pMsgLarge->accept();
    }, [&] { window->showResourceWarningMessage("CPU", 90); });
    EXPECT_EQ(title, "CPU usage is too high");
    EXPECT_EQ(line, "CPU used 90% may cause system instability");
    const qint64 silence = GlobalSettingController::singleton()->getResourceMsgAllowTime();
    // Both sides come out as the same coming midnight, so the milliseconds between storing and
    // checking make no difference.
    EXPECT_EQ(silence, LumiscopeV4::nextLocalMidnightMs(QDateTime::currentMSecsSinceEpoch()));
    // Silenced: neither the box nor the balloon.
    window->showResourceWarningMessage("CPU", 95);
    EXPECT_FALSE(window->m_pMsgLarge->isVisible());
    // The silence is checked for the hidden window as well, since that one answers with the
    // balloon and not the box.
    window->hide();
    window->showResourceWarningMessage("CPU", 95);
    EXPECT_FALSE(window->m_pBalloonMsg->isVisible());
}

// The warning's texts and its check box keep clear of its buttons, and each text shows whole.
TEST_F(Warnings, TheBoxsTextsKeepClearOfItsButtons)
{
    window->initUi();
    window->show();
    // Problems are collected as text and judged after the box has closed, so one run names every
    // pair that collides.
    QStringList overlaps;
    QImage shot;
    lumi::test::whileModal(window->m_pMsgLarge, [&] {
        MessageDialogLarge* box = window->m_pMsgLarge;
        // Lets pending layout and show events take effect; before that the widgets may not have
        // their final geometry.
        QCoreApplication::processEvents();
        shot = box->grab().toImage();
        // A language change while it is open keeps the resource in its title.
        QEvent language(QEvent::LanguageChange);
        // sendEvent() returns only after the window has handled the event, so the title can be
        // checked at once and the measurements below are made on the re-translated texts.
        QCoreApplication::sendEvent(window, &language);
        EXPECT_EQ(box->form()->title->text(), QStringLiteral("CPU usage is too high"));
        // The widgets have different parents, so their own positions cannot be compared. Each
        // rectangle is mapped into the box's coordinates first.
        const auto rectIn = [box](QWidget* w) { return QRect(w->mapTo(box, QPoint(0, 0)), w->size()); };
        QList<QWidget*> texts;
        for (QLabel* label : box->findChildren<QLabel*>()) {
            if (label->isVisible() && !label->text().isEmpty()) {
                texts << label;
            }
        }
        for (QCheckBox* check : box->findChildren<QCheckBox*>()) {
            if (check->isVisible()) {
                texts << check;
            }
        }
        for (QPushButton* button : box->findChildren<QPushButton*>()) {
            // Hidden buttons and buttons without a text are left out of the comparison.
            if (!button->isVisible() || button->text().isEmpty()) {
                continue;
            }
            for (QWidget* text : texts) {
                if (rectIn(text).intersects(rectIn(button))) {
                    overlaps << text->objectName() + " / " + button->objectName();
                }
            }
        }
        // Each text lies whole inside the page's visible part.
        for (QWidget* text : texts) {
            // Climbs the parents to the viewport of the enclosing scroll area, known by the object
            // name Qt gives it. A text outside a scroll area ends with a null pointer and skips
            // the test below.
            QWidget* viewport = text->parentWidget();
            while (viewport && viewport->objectName() != QLatin1String("qt_scrollarea_viewport")) {
                viewport = viewport->parentWidget();
            }
            if (viewport && !rectIn(viewport).contains(rectIn(text))) {
                overlaps << text->objectName() + " out of sight";
            }
        }
        for (QWidget* text : texts) {
            if (auto* label = qobject_cast<QLabel*>(text); label && label->wordWrap()) {
                // A wrapped label does not shrink its text: if its width calls for three lines of
                // 16 pixels, 48 in all, and it is only 32 high, the last line is cut off.
                if (label->heightForWidth(label->width()) > label->height()) {
                    overlaps << label->objectName() + " cut";
                }
            }
        }
        box->reject();
    }, [&] { window->showResourceWarningMessage("CPU", 90); });
    EXPECT_TRUE(overlaps.isEmpty()) << overlaps.join(", ").toStdString();
    window->hide();
}

// Runs on the shared window after initUi() has been called in an earlier case; without that no box
// would open. Neither way of closing may store a silence: reject(), or accept() with the box
// unticked.
TEST_F(Warnings, ClosingTheBoxOrOkWithoutTheTickSilencesNothing)
{
    window->show();
    lumi::test::whileModal(window->m_pMsgLarge, [&] { window->m_pMsgLarge->reject(); },
                         [&] { window->showResourceWarningMessage("RAM", 80); });
    EXPECT_EQ(GlobalSettingController::singleton()->getResourceMsgAllowTime(), 0);
    lumi::test::whileModal(window->m_pMsgLarge,
                           [&] {
                               // Unticked explicitly, because the same box object serves all cases
                               // and an earlier one ticked it.
                               window->m_pMsgLarge->findChild<QCheckBox*>()->setChecked(false);
                               window->m_pMsgLarge->accept();
                           },
                         [&] { window->showResourceWarningMessage("RAM", 80); });
    EXPECT_EQ(GlobalSettingController::singleton()->getResourceMsgAllowTime(), 0);
    window->hide();
}

TEST_F(Warnings, AHiddenWindowShowsTheBalloon)
{
    window->hide();
    // Unlike the box, the balloon does not hold up the caller, so it can be inspected directly
    // after this call.
    window->showResourceWarningMessage("CPU", 87);
    ASSERT_TRUE(window->m_pBalloonMsg->isVisible());
    EXPECT_FALSE(window->m_pMsgLarge->isVisible());
    EXPECT_EQ(window->m_pBalloonMsg->title(), "CPU used 87% may cause system instability");
    EXPECT_EQ(window->m_pBalloonMsg->lineText(0),
              "Other applications are using up too much performance, close them to reduce performance consumption.");
    // The balloon's title carries the warning and its first line the advice; the second line stays
    // empty.
    EXPECT_TRUE(window->m_pBalloonMsg->lineText(1).isEmpty());
    EXPECT_EQ(window->m_pBalloonMsg->confirmButton()->text(), "OK");
    // Ticked before the click for the same reason as in the box: confirming stores the silence
    // until midnight. click() runs its handlers before it returns, so the results can be checked
    // without waiting.
    window->m_pBalloonMsg->reminderBox()->setChecked(true);
    window->m_pBalloonMsg->confirmButton()->click();
    EXPECT_FALSE(window->m_pBalloonMsg->isVisible());
    EXPECT_EQ(GlobalSettingController::singleton()->getResourceMsgAllowTime(),
              LumiscopeV4::nextLocalMidnightMs(QDateTime::currentMSecsSinceEpoch()));
}

} // namespace

int main(int argc, char** argv)
{
    return lumi::test::runOffscreenWindowTests(argc, argv);
}
