// The function side bar on the offscreen platform, with recording stand-ins for the scene
// manager and the main window and small panels of its own in place of the later panels.
#include <gtest/gtest.h>

#include <QDialog>
#include <QLayout>
#include <QSignalSpy>
#include <QTest>
#include <QTranslator>

#include <memory>
#include <thread>

#include "EventWait.h"
#include "FakeSideBarServices.h"
#include "FunctionController.h"
#include "FunctionPanelFactory.h"
#include "UiTestSupport.h"
#include "WidgetDescription.h"
#include "WidgetFunctionBtn.h"

// A panel as the side bar sees it: the signals it listens to and the calls it makes by name.
class FakePanel : public QWidget {
    Q_OBJECT
public:
    explicit FakePanel(const QString& name) { setObjectName(name); }
    QList<bool> switchForces;
    int propertyRefreshes = 0;

signals:
    void switchOn();
    void hotKeyFailAlert(int type);
    void setExpand(bool expand);

public slots:
    void setSwitchForce(bool on) { switchForces << on; }
    void initPropertySetting() { ++propertyRefreshes; }
};

namespace {

using B = WidgetFunctionBtn;

QList<int> typesOf(const QList<WidgetFunctionBtn*>& buttons)
{
    QList<int> types;
    for (WidgetFunctionBtn* b : buttons) {
        types << b->type();
    }
    return types;
}

QList<int> visibleTypes(const QList<WidgetFunctionBtn*>& buttons)
{
    QList<int> types;
    for (WidgetFunctionBtn* b : buttons) {
        if (b->isVisible()) {
            types << b->type();
        }
    }
    return types;
}

QList<int> checkedTypes(const FunctionController& bar)
{
    QList<int> types;
    for (const auto* list : {&bar.fixedButtons(), &bar.deviceButtons(), &bar.publicButtons()}) {
        for (WidgetFunctionBtn* b : *list) {
            if (b->isChecked()) {
                types << b->type();
            }
        }
    }
    return types;
}

QList<int> layoutTypes(QLayout* layout)
{
    QList<int> types;
    for (int i = 0; i < layout->count(); ++i) {
        if (auto* b = qobject_cast<WidgetFunctionBtn*>(layout->itemAt(i)->widget())) {
            types << b->type();
        } else {
            types << -1; // the area's spacer
        }
    }
    return types;
}

class SideBar : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The device panels built into this program (400, 800, 900) work through the scene
        // manager; the side bar's tests give them stand-ins too.
        for (int type : {int(B::FUNC_BTN_VIDEO_PROPERTY), int(B::FUNC_BTN_EPTZ), int(B::FUNC_BTN_KEYSTONE),
                         int(B::FUNC_BTN_KEYSTONE_V2), int(B::FUNC_BTN_USER_LOGIN), int(B::FUNC_BTN_FACE_2D),
                         int(B::FUNC_BTN_BACKGROUND_REMOVE), int(B::FUNC_BTN_AUTO_FOCUS),
                         int(B::FUNC_BTN_VIDEO_NOISE_REDUCTION)}) {
            FunctionPanelFactory::setPanelCreator(type, [this, type] {
                static const QHash<int, QString> names{{500, "widgetEptz"},
                                                       {600, "WidgetKeystoneCorrection"},
                                                       {610, "WidgetKeystoneCorrectionV2"}};
                auto* panel = new FakePanel(names.value(type, QStringLiteral("panel%1").arg(type)));
                panels[type] = panel;
                return panel;
            });
        }
        // The layout and profiles panels work on the scene manager, which this test keeps out:
        // their functions stand for functions without a panel here.
        for (int type : {int(B::FUNC_BTN_PIP_COMPOSING), int(B::FUNC_BTN_USER_PROFILE)}) {
            FunctionPanelFactory::setPanelCreator(type, []() -> QWidget* { return nullptr; });
        }
        FunctionPanelFactory::setSettingsDialogCreator([this](QWidget* parent) {
            settings = new QDialog(parent);
            return settings;
        });
        if (buildOnSetUp) {
            build();
        }
    }
    void TearDown() override
    {
        bar.reset();
        for (int type : {100, 500, 600, 610, 10000, 700, 10100, 300, 400, 800, 900}) {
            FunctionPanelFactory::setPanelCreator(type, {});
        }
        FunctionPanelFactory::setSettingsDialogCreator({});
    }

    void build()
    {
        bar = std::make_unique<FunctionController>();
        bar->setServices(services);
        spy = std::make_unique<QSignalSpy>(bar.get(), &FunctionController::functionControllerSelectTypeChange);
        bar->resize(268, 700);
        bar->show();
        bar->initFunctionKey();
    }

    WidgetFunctionBtn* button(int type) const
    {
        for (const auto* list : {&bar->fixedButtons(), &bar->deviceButtons(), &bar->publicButtons()}) {
            for (WidgetFunctionBtn* b : *list) {
                if (b->type() == type) {
                    return b;
                }
            }
        }
        return nullptr;
    }

    // Selects a child with these functions and waits until the side bar shows its buttons.
    void selectChild(QList<int> support)
    {
        services->setChild(true, 1, support);
        const int before = services->count(QStringLiteral("readSelectedChild"));
        emit services->needUpdateTool();
        LUMI_TRY_ASSERT_TRUE(services->count(QStringLiteral("readSelectedChild")) > before, 10000);
        LUMI_TRY_ASSERT_EQ(visibleTypes(bar->deviceButtons()).size(), support.size(), 10000);
        QCoreApplication::processEvents();
    }

    QList<int> signalTypes() const
    {
        QList<int> types;
        for (const QList<QVariant>& args : *spy) {
            types << args.at(0).value<WidgetFunctionBtn::FuncBtnType>();
        }
        return types;
    }

    void click(int type) { QTest::mouseClick(button(type)->findChild<QPushButton*>("functionBtn"), Qt::LeftButton); }

    bool buildOnSetUp = true;
    std::shared_ptr<FakeSideBarServices> services = std::make_shared<FakeSideBarServices>();
    std::unique_ptr<FunctionController> bar;
    std::unique_ptr<QSignalSpy> spy;
    QHash<int, FakePanel*> panels;
    QDialog* settings = nullptr;
};

TEST_F(SideBar, InitBuildsThreeAreasAndOpensTheDescriptionPageOnce)
{
    EXPECT_EQ(typesOf(bar->fixedButtons()), (QList<int>{0, 700}));
    EXPECT_EQ(typesOf(bar->deviceButtons()), (QList<int>{100, 200, 300, 600, 610, 800, 500, 900, 400}));
    EXPECT_EQ(typesOf(bar->publicButtons()), (QList<int>{10100, 10000, 9900}));
    // Fixed and device buttons sit above their spacer, the public ones below theirs.
    EXPECT_EQ(layoutTypes(bar->findChild<QLayout*>("toolArea_fixItemLayout")), (QList<int>{0, 700, -1}));
    EXPECT_EQ(layoutTypes(bar->findChild<QLayout*>("toolArea_deviceLayout")),
              (QList<int>{100, 200, 300, 600, 610, 800, 500, 900, 400, -1}));
    EXPECT_EQ(layoutTypes(bar->findChild<QLayout*>("toolArea_publicLayout")), (QList<int>{-1, 10100, 10000, 9900}));

    EXPECT_EQ(bar->getCurrentSelectType(), 0);
    EXPECT_EQ(checkedTypes(*bar), (QList<int>{0}));
    EXPECT_EQ(signalTypes(), (QList<int>{0}));
    auto* description = qobject_cast<WidgetDescription*>(button(0)->panel());
    ASSERT_NE(description, nullptr);
    EXPECT_TRUE(description->isVisible());
    EXPECT_EQ(description->parentWidget(), bar->widgetContainer());

    // Style classes of both faces, and the names as tool tips (untranslated ids here).
    struct Look {
        int type;
        const char* css;
        const char* tip;
    };
    for (const Look& look : {Look{0, "iconDescription", ""}, Look{700, "iconComposing", "LAB_TAB_LAYOUT"},
                             Look{610, "iconKeystone", "LAB_TAB_KEYSTONE"}, Look{900, "iconVideoNoiseReduction", "LAB_NOISE_REDUCTION"},
                             Look{400, "iconBackgroundRemove", "LAB_TAB_RTX"}, Look{9900, "iconSetting", "LAB_TAB_SETING"}}) {
        WidgetFunctionBtn* b = button(look.type);
        EXPECT_EQ(b->findChild<QPushButton*>("functionBtn")->property("cssClass").toString(), QLatin1String(look.css));
        EXPECT_EQ(b->findChild<QPushButton*>("functionBtn_oppsite")->property("cssClass").toString(),
                  QLatin1String(look.css) + QLatin1String("Hover"));
        EXPECT_EQ(b->toolTip(), QLatin1String(look.tip)) << look.type;
    }
}

TEST_F(SideBar, FunctionsWithoutAPanelInThisBuildAreDisabledAndDoNotOpen)
{
    // 100, 300, 500, 600, 610, 10000, 400, 800, 900 and the settings dialog are provided by the
    // fixture; 200 is built in.
    for (int type : {700, 10100}) {
        EXPECT_FALSE(button(type)->isEnabled()) << type;
    }
    for (int type : {0, 100, 200, 300, 500, 600, 610, 10000, 9900, 400, 800, 900}) {
        EXPECT_TRUE(button(type)->isEnabled()) << type;
    }
    // Its description row relays nothing either.
    emit button(700)->desButton()->mousePress();
    button(700)->desButton()->pressOccur();
    EXPECT_EQ(bar->getCurrentSelectType(), 0);
    EXPECT_EQ(signalTypes(), (QList<int>{0}));
}

TEST_F(SideBar, WidthAnimationEndsFixedAtTheExpandedThenCollapsedWidth)
{
    LUMI_TRY_ASSERT_EQ(bar->width(), 268, 10000);
    LUMI_TRY_ASSERT_EQ(bar->minimumWidth(), 268, 10000);
    EXPECT_EQ(bar->maximumWidth(), 268);

    bar->startExpandAnimation(false);
    EXPECT_TRUE(checkedTypes(*bar).isEmpty()); // collapsing unchecks every button
    LUMI_TRY_EXPECT_EQ(bar->width(), 44, 10000);
    LUMI_TRY_EXPECT_EQ(bar->maximumWidth(), 44, 10000);
    EXPECT_EQ(bar->minimumWidth(), 44);
    EXPECT_EQ(bar->getCurrentSelectType(), 0); // still the open function
}

TEST_F(SideBar, DeviceAreaShowsExactlyTheFunctionsTheSelectedChildSupports)
{
    struct Case {
        bool found;
        int state;
        QList<int> support;
        QList<int> shown;
    };
    const Case cases[] = {
        {true, 1, {100, 500}, {100, 500}},
        {true, 1, {500, 100}, {100, 500}},                // side-bar order, not the list's
        {true, 1, {900, 400, 200, 0}, {200, 900, 400}},
        {true, 1, {0}, {}},                               // the capability file's default
        {true, 0, {100, 500}, {}},                        // source not running yet
        {false, 1, {100, 500}, {}},                       // no child selected
    };
    for (const Case& c : cases) {
        services->setChild(c.found, c.state, c.support);
        const int reads = services->count(QStringLiteral("readSelectedChild"));
        emit services->needUpdateTool();
        LUMI_TRY_ASSERT_TRUE(services->count(QStringLiteral("readSelectedChild")) > reads, 10000);
        LUMI_TRY_EXPECT_EQ(visibleTypes(bar->deviceButtons()), c.shown, 10000);
        EXPECT_EQ(typesOf(bar->fixedButtons()).size() + typesOf(bar->publicButtons()).size(),
                  visibleTypes(bar->fixedButtons()).size() + visibleTypes(bar->publicButtons()).size())
            << "the fixed and public areas are never hidden";
    }
    EXPECT_TRUE(services->readOffGuiThread());
}

TEST_F(SideBar, DescriptionRowsListOnlyVisibleDeviceButtonsStackedFromTheAreaTop)
{
    ASSERT_NO_FATAL_FAILURE(selectChild({100, 500, 900}));
    auto* description = qobject_cast<WidgetDescription*>(button(0)->panel());
    const QList<DesButton*>& rows = description->rows();
    ASSERT_EQ(rows.size(), 2 * (2 + 3 + 3));
    const int deviceTop = bar->findChild<QWidget*>("toolArea_device")->mapTo(bar.get(), QPoint()).y();
    const int publicTop = bar->findChild<QWidget*>("toolArea_public")->mapTo(bar.get(), QPoint()).y();
    // Rows come in pairs (normal, highlighted): fixed, device, public.
    QStringList texts;
    QList<int> ys;
    for (int i = 0; i < rows.size(); i += 2) {
        texts << rows[i]->text();
        ys << rows[i]->y();
        EXPECT_EQ(rows[i]->pos(), rows[i + 1]->pos());
        EXPECT_EQ(rows[i]->property("cssClass").toString(), QStringLiteral("desBtn00"));
        EXPECT_EQ(rows[i + 1]->property("cssClass").toString(), QStringLiteral("desBtn00_Oppsite"));
        EXPECT_FALSE(rows[i + 1]->isVisible());
    }
    EXPECT_EQ(texts, (QStringList{"", "LAB_TAB_LAYOUT", "LAB_TAB_VIDEO_ADJUST", "LAB_TAB_EPTZ", "LAB_NOISE_REDUCTION",
                                  "LAB_TAB_PROFILE", "LAB_TAB_MEMBERSHIP", "LAB_TAB_SETING"}));
    const QList<int> expectedYs{button(0)->y(), button(700)->y(), deviceTop, deviceTop + 38, deviceTop + 76,
                                publicTop + button(10100)->y(), publicTop + button(10000)->y(), publicTop + button(9900)->y()};
    EXPECT_EQ(ys, expectedYs);
    EXPECT_FALSE(rows[0]->isEnabled()); // the description's own row is empty and disabled
}

TEST_F(SideBar, OpeningAFunctionShowsItsPanelAndReportsTheTypeOnce)
{
    ASSERT_NO_FATAL_FAILURE(selectChild({100, 500, 610}));
    services->clearCalls();

    click(100);
    EXPECT_EQ(bar->getCurrentSelectType(), 100);
    EXPECT_EQ(checkedTypes(*bar), (QList<int>{100}));
    EXPECT_EQ(signalTypes(), (QList<int>{0, 100}));
    EXPECT_TRUE(panels[100]->isVisible());
    EXPECT_EQ(panels[100]->parentWidget(), bar->widgetContainer());
    EXPECT_EQ(panels[100]->size(), bar->widgetContainer()->size());
    EXPECT_FALSE(button(0)->panel()->isVisible());
    LUMI_TRY_EXPECT_EQ(services->count("closeDrawQuadFunction"), 1, 10000);
    EXPECT_EQ(services->count("updateZoomSliderPos"), 1);

    // Pressing the open function again: still open and checked, no signal, zoom updated.
    click(100);
    EXPECT_EQ(checkedTypes(*bar), (QList<int>{100}));
    EXPECT_EQ(signalTypes(), (QList<int>{0, 100}));
    EXPECT_TRUE(panels[100]->isVisible());
    EXPECT_EQ(services->count("updateZoomSliderPos"), 2);

    // The corner-point keystone keeps the preview's corner drawing.
    LUMI_TRY_ASSERT_EQ(services->count("closeDrawQuadFunction"), 2, 10000);
    click(610);
    EXPECT_EQ(signalTypes(), (QList<int>{0, 100, 610}));
    EXPECT_FALSE(panels[100]->isVisible());
    QTest::qWait(100); // a quiet period: a third call, queued to the worker, would have come by now
    EXPECT_EQ(services->count("closeDrawQuadFunction"), 2);
}

TEST_F(SideBar, LosingTheOpenFunctionsButtonFallsBackToTheDescriptionPage)
{
    ASSERT_NO_FATAL_FAILURE(selectChild({100, 500}));
    click(500);
    ASSERT_EQ(bar->getCurrentSelectType(), 500);
    EXPECT_EQ(panels[500]->propertyRefreshes, 1); // the EPTZ panel re-reads when its button shows

    ASSERT_NO_FATAL_FAILURE(selectChild({100}));
    EXPECT_EQ(bar->getCurrentSelectType(), 0);
    EXPECT_EQ(checkedTypes(*bar), (QList<int>{0}));
    EXPECT_FALSE(button(500)->isVisible());
    EXPECT_FALSE(panels[500]->isVisible());
    EXPECT_TRUE(button(0)->panel()->isVisible());
    EXPECT_EQ(signalTypes(), (QList<int>{0, 500, 0}));

    // No child at all: every device button goes, the open device function with them.
    click(100);
    services->setChild(false, 0, {});
    emit services->needUpdateTool();
    LUMI_TRY_ASSERT_EQ(bar->getCurrentSelectType(), 0, 10000);
    EXPECT_TRUE(visibleTypes(bar->deviceButtons()).isEmpty());
}

TEST_F(SideBar, SettingsButtonRunsTheDialogAndLeavesTheOpenFunctionChecked)
{
    ASSERT_NO_FATAL_FAILURE(selectChild({100}));
    click(100);
    bool sawModal = false;
    QTimer::singleShot(0, [&] {
        sawModal = settings->isVisible() && settings->isModal();
        settings->reject();
    });
    click(9900);
    EXPECT_TRUE(sawModal);
    EXPECT_EQ(bar->getCurrentSelectType(), 100);
    EXPECT_EQ(checkedTypes(*bar), (QList<int>{100}));
    EXPECT_EQ(signalTypes(), (QList<int>{0, 100}));
}

TEST_F(SideBar, MemberButtonWithoutLogInReturnsToTheDescriptionPage)
{
    services->logInSucceeds = false;
    click(10000);
    EXPECT_EQ(services->count("runLogInWindow"), 1);
    EXPECT_EQ(bar->getCurrentSelectType(), 0);
    EXPECT_EQ(checkedTypes(*bar), (QList<int>{0}));
    EXPECT_FALSE(panels[10000]->isVisible());

    services->logInSucceeds = true;
    click(10000);
    EXPECT_EQ(bar->getCurrentSelectType(), 10000);
    EXPECT_TRUE(panels[10000]->isVisible());
    // The account panel closes itself after a log-out through setExpand(false).
    emit panels[10000]->setExpand(true);
    EXPECT_EQ(bar->getCurrentSelectType(), 10000);
}

TEST_F(SideBar, ForcedDescriptionPageSkipsExactlyOneZoomSliderUpdate)
{
    ASSERT_NO_FATAL_FAILURE(selectChild({100}));
    click(100);
    services->clearCalls();
    bar->forceCheckDescriptionPage(true);
    EXPECT_EQ(bar->getCurrentSelectType(), 0);
    EXPECT_EQ(services->count("updateZoomSliderPos"), 0);
    click(100);
    EXPECT_EQ(services->count("updateZoomSliderPos"), 1);
}

TEST_F(SideBar, AutoFramingAndKeystoneSwitchEachOtherOffOnlyThroughVisibleButtons)
{
    ASSERT_NO_FATAL_FAILURE(selectChild({500, 600, 610}));
    emit panels[500]->switchOn();
    EXPECT_EQ(panels[600]->switchForces, (QList<bool>{false}));
    EXPECT_EQ(panels[610]->switchForces, (QList<bool>{false}));
    emit panels[610]->switchOn();
    emit panels[600]->switchOn();
    EXPECT_EQ(panels[500]->switchForces, (QList<bool>{false, false}));

    ASSERT_NO_FATAL_FAILURE(selectChild({500}));
    emit panels[500]->switchOn();
    EXPECT_EQ(panels[600]->switchForces.size(), 1);
    EXPECT_EQ(panels[610]->switchForces.size(), 1);

    // An unexpected sender changes nothing.
    panels[600]->setObjectName("somethingElse");
    ASSERT_NO_FATAL_FAILURE(selectChild({500, 600}));
    emit panels[600]->switchOn();
    EXPECT_EQ(panels[500]->switchForces.size(), 2);

    QSignalSpy alerts(bar.get(), &FunctionController::hotKeyFailAlert);
    emit panels[610]->hotKeyFailAlert(610);
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts[0][0].toInt(), 610);
}

TEST_F(SideBar, HoverOnEitherSideHighlightsTheOther)
{
    auto* description = qobject_cast<WidgetDescription*>(button(0)->panel());
    ASSERT_NO_FATAL_FAILURE(selectChild({100}));
    // Rows: description, layout, then the video row pair.
    const QList<DesButton*>& rows = description->rows();
    DesButton* videoRow = rows[4];
    DesButton* videoRowLit = rows[5];
    ASSERT_EQ(videoRow->text(), QStringLiteral("LAB_TAB_VIDEO_ADJUST"));
    QPushButton* videoFace = button(100)->findChild<QPushButton*>("functionBtn");
    QPushButton* videoHoverFace = button(100)->findChild<QPushButton*>("functionBtn_oppsite");
    QEvent enter(QEvent::HoverEnter);
    QEvent leave(QEvent::HoverLeave);
    QCoreApplication::sendEvent(videoFace, &enter);
    EXPECT_FALSE(videoRow->isVisible());
    EXPECT_TRUE(videoRowLit->isVisible());
    QCoreApplication::sendEvent(videoFace, &leave);
    EXPECT_TRUE(videoRow->isVisible());
    EXPECT_FALSE(videoRowLit->isVisible());

    // Row hovered: the button shows its hover face.
    QEvent rowEnter(QEvent::Enter);
    QCoreApplication::sendEvent(videoRow, &rowEnter);
    EXPECT_FALSE(videoFace->isVisible());
    EXPECT_TRUE(videoHoverFace->isVisible());
    QEvent rowLeave(QEvent::Leave);
    QCoreApplication::sendEvent(videoRow, &rowLeave);
    EXPECT_TRUE(videoFace->isVisible());
    EXPECT_FALSE(videoHoverFace->isVisible());

    // Pressing a row opens its function, even when released elsewhere.
    QTest::mousePress(videoRow, Qt::LeftButton);
    EXPECT_EQ(bar->getCurrentSelectType(), 100);
    QTest::mouseRelease(bar.get(), Qt::LeftButton, {}, QPoint(1, 1));
    EXPECT_EQ(checkedTypes(*bar), (QList<int>{100}));
}

TEST_F(SideBar, ButtonsWhoseIconsAreMissingStillShowAndOpen)
{
    // A skin whose pictures cannot be found: the buttons keep their size and their tool tips
    // and still open their functions.
    qApp->setStyleSheet(QStringLiteral("QPushButton[cssClass=\"iconProperty\"] { image: url(:/image/none/missing.svg); }"
                                       "QPushButton[cssClass=\"iconPropertyHover\"] { image: url(/no/such/file.png); }"));
    ASSERT_NO_FATAL_FAILURE(selectChild({100}));
    QPushButton* face = button(100)->findChild<QPushButton*>("functionBtn");
    EXPECT_EQ(face->size(), QSize(44, 38));
    EXPECT_FALSE(bar->grab().isNull());
    EXPECT_EQ(button(100)->toolTip(), QStringLiteral("LAB_TAB_VIDEO_ADJUST"));
    click(100);
    EXPECT_EQ(bar->getCurrentSelectType(), 100);
    qApp->setStyleSheet(QString());
}

TEST_F(SideBar, ALanguageChangeRenamesTheButtonsAndRebuildsTheOpenDescriptionPage)
{
    QTranslator english;
    ASSERT_TRUE(english.load(qEnvironmentVariable("LUMI_BUNDLE_DIR") + QStringLiteral("/Resources/Ts/en_US.qm")));
    QCoreApplication::installTranslator(&english);
    QCoreApplication::processEvents();
    EXPECT_EQ(button(700)->toolTip(), QStringLiteral("Layout"));
    EXPECT_EQ(button(9900)->toolTip(), QStringLiteral("Settings"));
    auto* description = qobject_cast<WidgetDescription*>(button(0)->panel());
    EXPECT_EQ(description->rows()[2]->text(), QStringLiteral("Layout"));
    QCoreApplication::removeTranslator(&english);
    QCoreApplication::processEvents();
    EXPECT_EQ(description->rows()[2]->text(), QStringLiteral("LAB_TAB_LAYOUT"));
}

TEST_F(SideBar, ABusySceneManagerNeverHoldsUpTheGuiThread)
{
    services->setChild(true, 1, {100, 500});
    services->hold();
    const int started = services->readsStarted;
    // A burst in one turn of the event loop starts one read.
    emit services->needUpdateTool();
    bar->onMainUiStateChanged(MAIN_UI_STATE_NORMAL);
    LUMI_TRY_ASSERT_EQ(services->readsStarted.load(), started + 1, 10000);
    // More requests while that read is held.
    bar->onMainUiStateChanged(MAIN_UI_STATE_NORMAL);
    emit services->needUpdateTool();

    // The event loop keeps running while the read is held: a timer fires and a click opens a
    // function.
    bool ticked = false;
    QTimer::singleShot(20, [&] { ticked = true; });
    LUMI_TRY_EXPECT_TRUE(ticked, 10000);
    click(100);
    EXPECT_EQ(bar->getCurrentSelectType(), 100);
    EXPECT_EQ(services->readsStarted.load(), started + 1) << "one read at a time";

    services->release();
    LUMI_TRY_EXPECT_EQ(visibleTypes(bar->deviceButtons()), (QList<int>{100, 500}), 10000);
    // The requests made meanwhile are answered by exactly one more read.
    LUMI_TRY_ASSERT_EQ(services->count("readSelectedChild"), 2, 10000);
    QTest::qWait(200); // a quiet period: a third read would have come by now
    EXPECT_EQ(services->count("readSelectedChild"), 2);
}

TEST_F(SideBar, DestroyingTheSideBarWhileAReadIsHeldWaitsForItAndDropsTheAnswer)
{
    services->setChild(true, 1, {100});
    services->hold();
    emit services->needUpdateTool();
    LUMI_TRY_ASSERT_EQ(services->readsStarted.load(), 1, 10000);
    // The release comes from another thread a moment later, while the destructor blocks this one.
    std::thread releaser([this] {
        QThread::msleep(100);
        services->release();
    });
    bar.reset();
    releaser.join();
    QCoreApplication::processEvents();
    SUCCEED();
}

} // namespace

int main(int argc, char** argv)
{
    return ui::test::runWidgetTests(argc, argv);
}

#include "sidebar_test.moc"
