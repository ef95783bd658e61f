// The auto framing panel and its six preset items against a recording stand-in for the scene
// manager (FakePanelSceneCalls, one ordered log) and a real control server on a free loopback
// port: the enable, mode and preset paths as the scene manager sees them, following the
// selected child, the hot keys, the remote requests, the thumbnails (crop, picture, published
// PNG), the hot-key texts, restore, the wheel refresh and the page check after a download.
#include <gtest/gtest.h>

#include <QAbstractSocket>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QComboBox>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTranslator>
#include <QtTest/qtestspontaneevent.h>
#include <QWebSocket>
#include <QWheelEvent>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>

#include "EffectTestSupport.h"
#include "EptzRadioBtn.h"
#include "FakePanelSceneCalls.h"
#include "GlobalSettingController.h"
#include "LanguageSkinLoop.h"
#include "ResourceCheckRequest.h"
#include "UiResources.h"
#include "UiTestSupport.h"
#include "eptzItem.h"
#include "ui_eptzItem.h"
#include "ui_widgetEptz.h"
#include "ui_widgetEptzPage.h"
#include "websocketmanager.h"
#include "widgetEptz.h"
#include "widgetEptzPage.h"

using namespace effect_test;

namespace {

constexpr int kControl = 0x04000000;
constexpr int kShift = 0x02000000;
constexpr int kAlt = 0x08000000;
constexpr int kKeypad = 0x20000000;
constexpr int kF1 = 0x01000030;

SCENE_CHILD_INFO childWith(const QString& id, bool on, int mode, int preset)
{
    SCENE_CHILD_INFO child;
    child.strChildId = id;
    child.bEptzOn = on;
    child.nEptzMode = mode;
    child.nEptzSelectedIndex = preset;
    child.nKeystoneCorrectionV2BeforeDoneZoomSize = 150;
    child.nEptzOrginalZoomSize = 120;
    return child;
}

// The hot keys these tests use: EPTZ on/off Ctrl+4, scenes 1 to 6 Ctrl+F1 to Ctrl+F6, all
// allowed; scene 7 Ctrl+F7.
void storeHotkeys()
{
    GlobalSettingController* s = GlobalSettingController::singleton();
    s->setHotkeyEptz(0x34, kControl);
    s->setHotkeyAllowEptz(true);
    s->setHotkeyEptzScene01(kF1, kControl);
    s->setHotkeyEptzScene02(kF1 + 1, kControl);
    s->setHotkeyEptzScene03(kF1 + 2, kControl);
    s->setHotkeyEptzScene04(kF1 + 3, kControl);
    s->setHotkeyEptzScene05(kF1 + 4, kControl);
    s->setHotkeyEptzScene06(kF1 + 5, kControl);
    s->setHotkeyEptzScene07(kF1 + 6, kControl);
    for (auto allow : {&GlobalSettingController::setHotkeyAllowEptzScene01, &GlobalSettingController::setHotkeyAllowEptzScene02,
                       &GlobalSettingController::setHotkeyAllowEptzScene03, &GlobalSettingController::setHotkeyAllowEptzScene04,
                       &GlobalSettingController::setHotkeyAllowEptzScene05, &GlobalSettingController::setHotkeyAllowEptzScene06,
                       &GlobalSettingController::setHotkeyAllowEptzScene07}) {
        (s->*allow)(true);
    }
}

class Eptz : public ::testing::Test {
protected:
    void SetUp() override
    {
        calls = std::make_shared<FakePanelSceneCalls>();
        PanelSceneCalls::install(calls);
        storeHotkeys();
    }
    void TearDown() override
    {
        PanelSceneCalls::install(nullptr);
    }

    // A panel built without a selected child (nothing applied at construction), then the child.
    std::unique_ptr<widgetEptz> panelFor(const SCENE_CHILD_INFO& child)
    {
        auto panel = std::make_unique<widgetEptz>();
        calls->child = child;
        calls->functions = {100, 500};
        calls->take();
        calls->published.clear();
        calls->publishOrder.clear();
        return panel;
    }
    static QList<int> checkedIds(widgetEptzPage* page)
    {
        QList<int> ids;
        for (QAbstractButton* button : page->buttonGroup()->buttons()) {
            if (button->isChecked()) {
                ids << page->buttonGroup()->id(button);
            }
        }
        return ids;
    }
    void press(int key, bool shift = false, bool control = true, bool alt = false, bool keypad = false)
    {
        emit calls->notifier.globalKeyPressed(key, shift, control, alt, keypad);
    }

    std::shared_ptr<FakePanelSceneCalls> calls;
};

// ---- The frame and the page as built --------------------------------------------------

TEST_F(Eptz, BuiltPanelShowsManualModeWithTheSwitchOffAndPresetOneApplied)
{
    // A child selected while the side bar builds the panel gets preset 1 picked and manual mode.
    calls->child = childWith("cam", true, 1, 3);
    widgetEptz panel;
    EXPECT_EQ(panel.objectName(), QStringLiteral("widgetEptz"));
    EXPECT_EQ(calls->take(), (QStringList{"eptz(cam,150,120,1,1,1,1)", "gaPreset(cam,1)", "eptz(cam,150,120,1,0,1,0)"}));

    Ui::widgetEptzPage* form = panel.page()->form();
    EXPECT_FALSE(form->enableSwitch->isChecked());
    EXPECT_FALSE(form->eptzComboBox->isEnabled());
    EXPECT_FALSE(form->label_8->isEnabled());
    EXPECT_FALSE(form->widgetEptzTabWidget->isEnabled());
    EXPECT_TRUE(form->widgetEptzTabWidget->tabBar()->isHidden());
    EXPECT_EQ(form->eptzComboBox->count(), 3);
    EXPECT_EQ(form->eptzComboBox->currentIndex(), 0);
    EXPECT_EQ(form->eptzComboBox->toolTip(), form->eptzComboBox->itemText(0));
    EXPECT_EQ(panel.page()->height(), 872);
    EXPECT_EQ(panel.form()->scrollAreaEptz->widget(), panel.page());
    EXPECT_FALSE(panel.form()->restoreButton->isHidden());
    // Six items numbered 1 to 6 in the page's exclusive group; the first is selected.
    ASSERT_EQ(panel.page()->items().size(), 6);
    for (int n = 1; n <= 6; ++n) {
        eptzItem* item = panel.page()->items().at(n - 1);
        EXPECT_EQ(item->id(), n);
        EXPECT_EQ(item->form()->txtId->text(), QString::number(n));
        EXPECT_EQ(panel.page()->buttonGroup()->button(n), item->button());
    }
    EXPECT_TRUE(panel.page()->buttonGroup()->exclusive());
    EXPECT_EQ(checkedIds(panel.page()), (QList<int>{1}));
}

// ---- Enable path ------------------------------------------------------------------------

TEST_F(Eptz, SwitchAppliesTheChildAndReportsEveryChange)
{
    auto panel = panelFor(childWith("cam", false, 0, 2));
    QSignalSpy switchOn(panel.get(), SIGNAL(switchOn()));
    QCheckBox* box = panel->page()->form()->enableSwitch;

    box->setChecked(true);
    EXPECT_EQ(calls->take(), (QStringList{"eptz(cam,150,120,1,0,2,0)", "gaOnOff(cam,FunctionOnOff_Eptz,1)", "zoom"}));
    EXPECT_EQ(switchOn.count(), 1);
    EXPECT_TRUE(panel->page()->form()->eptzComboBox->isEnabled());
    EXPECT_TRUE(panel->page()->form()->label_8->isEnabled());
    EXPECT_TRUE(panel->page()->form()->widgetEptzTabWidget->isEnabled());

    box->setChecked(false);
    EXPECT_EQ(calls->take(), (QStringList{"eptz(cam,150,120,0,0,2,0)", "gaOnOff(cam,FunctionOnOff_Eptz,0)", "zoom"}));
    EXPECT_EQ(switchOn.count(), 1);
    EXPECT_FALSE(panel->page()->form()->eptzComboBox->isEnabled());

    // Forced off while off: one report; forced off while on: the path's report and one more.
    panel->setSwitchForce(false);
    EXPECT_EQ(calls->take(), (QStringList{"gaOnOff(cam,FunctionOnOff_Eptz,0)"}));
    box->setChecked(true);
    calls->take();
    QMetaObject::invokeMethod(panel.get(), "setSwitchForce", Q_ARG(bool, false)); // as the side bar calls it
    EXPECT_EQ(calls->take(), (QStringList{"eptz(cam,150,120,0,0,2,0)", "gaOnOff(cam,FunctionOnOff_Eptz,0)", "zoom",
                                          "gaOnOff(cam,FunctionOnOff_Eptz,0)"}));
    EXPECT_FALSE(box->isChecked());

    // Without a child the switch still moves, and only the zoom slider is asked.
    calls->child.reset();
    box->setChecked(true);
    EXPECT_EQ(calls->take(), (QStringList{"zoom"}));
    EXPECT_EQ(switchOn.count(), 3);
}

// ---- Mode path ---------------------------------------------------------------------------

TEST_F(Eptz, ModeComboAppliesTheModeShowsItsPageAndTheRestoreButtonOnlyForManual)
{
    auto panel = panelFor(childWith("cam", true, 0, 4));
    panel->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel.get()));
    calls->take();
    Ui::widgetEptzPage* form = panel->page()->form();
    const struct {
        int mode;
        QWidget* page;
    } cases[] = {{1, form->eptzAiBodyPage}, {2, form->eptzAiMouthPage}, {0, form->customEptzPage}};
    for (const auto& c : cases) {
        form->eptzComboBox->setCurrentIndex(c.mode);
        EXPECT_EQ(calls->take(), (QStringList{QStringLiteral("eptz(cam,150,120,1,%1,4,0)").arg(c.mode),
                                              QStringLiteral("gaMode(cam,%1)").arg(c.mode), "zoom"}))
            << c.mode;
        EXPECT_EQ(form->widgetEptzTabWidget->currentWidget(), c.page) << c.mode;
        EXPECT_EQ(form->eptzComboBox->toolTip(), form->eptzComboBox->itemText(c.mode)) << c.mode;
        EXPECT_EQ(panel->form()->restoreButton->isVisible(), c.mode == 0) << c.mode;
    }
}

// ---- Showing the selected child -----------------------------------------------------------

TEST_F(Eptz, ShowingAChildSetsTheControlsAndAppliesOnlyWhatDiffers)
{
    auto panel = panelFor(childWith("cam", true, 1, 4));
    QSignalSpy switchOn(panel.get(), SIGNAL(switchOn()));
    panel->initPropertySetting();
    // The switch, then the preset (a pick), then the mode; each runs its path once.
    EXPECT_EQ(calls->take(), (QStringList{"eptz(cam,150,120,1,1,4,0)", "gaOnOff(cam,FunctionOnOff_Eptz,1)", "zoom",
                                          "eptz(cam,150,120,1,1,4,1)", "gaPreset(cam,4)", "zoom",
                                          "eptz(cam,150,120,1,1,4,0)", "gaMode(cam,1)", "zoom"}));
    Ui::widgetEptzPage* form = panel->page()->form();
    EXPECT_TRUE(form->enableSwitch->isChecked());
    EXPECT_EQ(form->eptzComboBox->currentIndex(), 1);
    EXPECT_EQ(form->widgetEptzTabWidget->currentWidget(), form->eptzAiBodyPage);
    EXPECT_EQ(checkedIds(panel->page()), (QList<int>{4}));
    EXPECT_TRUE(panel->form()->restoreButton->isHidden());
    EXPECT_EQ(switchOn.count(), 1);
    // Every item refreshed its picture.
    EXPECT_EQ(calls->publishOrder, (QList<int>{1, 2, 3, 4, 5, 6}));

    // The same child again: only one apply with its own values, no report.
    panel->initPropertySetting();
    EXPECT_EQ(calls->take(), (QStringList{"eptz(cam,150,120,1,1,4,0)"}));

    // A stored preset above 6 selects none anew; the child's unknown mode leaves the combo.
    SCENE_CHILD_INFO odd = childWith("cam2", true, 7, 9);
    calls->child = odd;
    panel->initPropertySetting();
    EXPECT_TRUE(calls->take().isEmpty());
    EXPECT_EQ(form->eptzComboBox->currentIndex(), 1);
    EXPECT_EQ(checkedIds(panel->page()), (QList<int>{4}));

    // No child: nothing is applied, the pictures keep what they had.
    calls->child.reset();
    calls->publishOrder.clear();
    QMetaObject::invokeMethod(panel.get(), "initPropertySetting"); // as the side bar calls it
    EXPECT_TRUE(calls->take().isEmpty());
    EXPECT_TRUE(calls->publishOrder.isEmpty());
}

// ---- Preset items --------------------------------------------------------------------------

TEST_F(Eptz, PickingAPresetAppliesItWhateverTheModeAndAReleaseOnTheSelectedOneDoesNothing)
{
    {
        auto panel = panelFor(childWith("cam", true, 0, 1));
        panel->initPropertySetting(); // switched on: the presets can be clicked
        panel->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(panel.get()));
        calls->take();
        EptzRadioBtn* second = panel->page()->items().at(1)->button();
        QSignalSpy clicked(second, &QAbstractButton::clicked);
        QTest::mouseClick(second, Qt::LeftButton);
        EXPECT_EQ(calls->take(), (QStringList{"eptz(cam,150,120,1,0,2,1)", "gaPreset(cam,2)", "zoom"}));
        EXPECT_EQ(checkedIds(panel->page()), (QList<int>{2}));
        EXPECT_EQ(clicked.count(), 0);
        EXPECT_FALSE(second->isPressed());
        // Once more on the selected button: nothing applied, nothing reported.
        QTest::mouseClick(second, Qt::LeftButton);
        EXPECT_TRUE(calls->take().isEmpty());
        EXPECT_EQ(clicked.count(), 0);
    }
    // With EPTZ off or in an AI mode a selection (here a remote one) still stores the preset.
    for (const auto& child : {childWith("cam", false, 0, 1), childWith("cam", true, 1, 1), childWith("cam", true, 2, 1)}) {
        auto panel = panelFor(child);
        panel->page()->onEptzIndexChange(5);
        EXPECT_EQ(calls->take(), (QStringList{QStringLiteral("eptz(cam,150,120,%1,%2,5,1)").arg(child.bEptzOn).arg(child.nEptzMode),
                                              "gaPreset(cam,5)", "zoom"}));
    }

    // Without a child the button is selected but nothing goes out (only the zoom slider).
    auto panel = panelFor(childWith("cam", true, 0, 1));
    calls->child.reset();
    panel->page()->items().at(4)->setChecked();
    EXPECT_EQ(calls->take(), (QStringList{"zoom"}));
    EXPECT_EQ(checkedIds(panel->page()), (QList<int>{5}));
}

// ---- Hot keys -------------------------------------------------------------------------------

TEST_F(Eptz, HotKeysToggleTheSwitchAndSelectPresetsOnlyInManualModeWithEptzOn)
{
    const QString switchRun = QStringLiteral("eptz(cam,150,120,%1,0,1,0)|gaOnOff(cam,FunctionOnOff_Eptz,%1)|zoom");
    auto pick = [](int n) {
        return QStringLiteral("eptz(cam,150,120,1,0,%1,1)|gaPreset(cam,%1)|zoom|gaHotKey(HotKey_EPTZ_Scene0%1)").arg(n);
    };
    const struct {
        const char* what;
        SCENE_CHILD_INFO child;
        QList<int> functions;
        int key;
        bool shift;
        bool control;
        QString expected; // log entries joined by "|"
        bool switchAfter;
        int presetAfter;
    } cases[] = {
        {"no Control", childWith("cam", true, 0, 1), {500}, 0x34, false, false, QString(), true, 1},
        {"EPTZ key", childWith("cam", true, 0, 1), {500}, 0x34, false, true,
         "gaHotKey(HotKey_EPTZ_Switch)|" + switchRun.arg(0), false, 1},
        {"EPTZ key, device without 500", childWith("cam", true, 0, 1), {100}, 0x34, false, true,
         "gaHotKey(HotKey_EPTZ_Switch)", true, 1},
        {"scene 3", childWith("cam", true, 0, 1), {500}, kF1 + 2, false, true, pick(3), true, 3},
        {"scene 1 already selected", childWith("cam", true, 0, 1), {500}, kF1, false, true,
         "gaHotKey(HotKey_EPTZ_Scene01)", true, 1},
        {"scene 3 with EPTZ off", childWith("cam", false, 0, 1), {500}, kF1 + 2, false, true, QString(), false, 1},
        {"scene 3 in mode 1", childWith("cam", true, 1, 1), {500}, kF1 + 2, false, true, QString(), true, 1},
        {"scene 3 in mode 2", childWith("cam", true, 2, 1), {500}, kF1 + 2, false, true, QString(), true, 1},
        {"scene 7 has no preset here", childWith("cam", true, 0, 1), {500}, kF1 + 6, false, true, QString(), true, 1},
        {"another key", childWith("cam", true, 0, 1), {500}, 0x35, false, true, QString(), true, 1},
    };
    for (const auto& c : cases) {
        auto panel = panelFor(c.child);
        panel->initPropertySetting();
        calls->functions = c.functions;
        calls->take();
        press(c.key, c.shift, c.control);
        const QStringList expected = c.expected.isEmpty() ? QStringList() : c.expected.split(QLatin1Char('|'));
        EXPECT_EQ(calls->take(), expected) << c.what;
        EXPECT_EQ(panel->page()->form()->enableSwitch->isChecked(), c.switchAfter) << c.what;
        EXPECT_EQ(checkedIds(panel->page()), (QList<int>{c.presetAfter})) << c.what;
    }
}

TEST_F(Eptz, HotKeysNeedTheStoredModifiersAndTheirAllowFlags)
{
    GlobalSettingController* s = GlobalSettingController::singleton();
    s->setHotkeyEptzScene02(kF1 + 1, kControl | kShift);
    s->setHotkeyEptzScene04(0x35, kControl | kAlt | kKeypad);
    s->setHotkeyAllowEptzScene05(false);
    auto panel = panelFor(childWith("cam", true, 0, 1));
    panel->initPropertySetting();
    calls->take();

    press(kF1 + 1); // stored with Shift, pressed without
    EXPECT_TRUE(calls->take().isEmpty());
    press(kF1 + 1, true);
    EXPECT_EQ(calls->take(), (QStringList{"eptz(cam,150,120,1,0,2,1)", "gaPreset(cam,2)", "zoom",
                                          "gaHotKey(HotKey_EPTZ_Scene02)"}));
    emit calls->notifier.globalKeyPressed(0x35, false, true, true, false); // keypad missing
    EXPECT_TRUE(calls->take().isEmpty());
    emit calls->notifier.globalKeyPressed(0x35, false, true, true, true);
    EXPECT_EQ(calls->take(), (QStringList{"eptz(cam,150,120,1,0,4,1)", "gaPreset(cam,4)", "zoom",
                                          "gaHotKey(HotKey_EPTZ_Scene04)"}));
    press(kF1 + 4); // scene 5 not allowed
    EXPECT_TRUE(calls->take().isEmpty());
    s->setHotkeyAllowEptz(false);
    press(0x34);
    EXPECT_TRUE(calls->take().isEmpty());
    EXPECT_TRUE(panel->page()->form()->enableSwitch->isChecked());
}

// ---- Remote requests ----------------------------------------------------------------------

TEST_F(Eptz, ControlServerRequestsReachThePanel)
{
    WebsocketManager server(0);
    ASSERT_TRUE(server.isListening());
    calls->remote = &server;
    auto panel = panelFor(childWith("cam", false, 0, 1));
    Ui::widgetEptzPage* form = panel->page()->form();

    emit server.eptzEnable(true);
    EXPECT_EQ(calls->take(), (QStringList{"eptz(cam,150,120,1,0,1,0)", "gaOnOff(cam,FunctionOnOff_Eptz,1)", "zoom"}));
    emit server.eptzEnable(true); // no change, no path
    EXPECT_TRUE(calls->take().isEmpty());

    emit server.eptzModeChange(2);
    EXPECT_EQ(calls->take(), (QStringList{"eptz(cam,150,120,1,2,1,0)", "gaMode(cam,2)", "zoom"}));
    for (int mode : {-1, 3, 100}) {
        emit server.eptzModeChange(mode);
        EXPECT_TRUE(calls->take().isEmpty()) << mode;
        EXPECT_EQ(form->eptzComboBox->currentIndex(), 2) << mode;
    }

    emit server.eptzIndexChange(6);
    EXPECT_EQ(calls->take(), (QStringList{"eptz(cam,150,120,1,2,6,1)", "gaPreset(cam,6)", "zoom"}));
    for (int index : {0, 7, -1}) {
        emit server.eptzIndexChange(index);
        EXPECT_TRUE(calls->take().isEmpty()) << index;
    }
    EXPECT_EQ(checkedIds(panel->page()), (QList<int>{6}));

    // Over a real connection: the refresh request is answered and takes a forced snapshot; the
    // thumbnail request answers with the PNG the item published.
    panel->page()->updateEptzImage();
    QWebSocket client;
    QStringList replies;
    QObject::connect(&client, &QWebSocket::textMessageReceived, [&](const QString& text) { replies << text; });
    client.open(QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(server.serverPort())));
    ASSERT_TRUE(waitUntil([&] { return client.state() == QAbstractSocket::ConnectedState; }, 20000));
    auto request = [&](const QString& frame) {
        const int before = replies.size();
        client.sendTextMessage(frame);
        EXPECT_TRUE(waitUntil([&] { return replies.size() > before; }, 20000)) << frame.toStdString();
        return replies.size() > before ? QJsonDocument::fromJson(replies.at(before).toUtf8()).object() : QJsonObject();
    };
    const QJsonObject refreshed = request(R"({"request-type":"updateEptzImage","message-id":"5"})");
    EXPECT_EQ(refreshed.value("status").toString(), QStringLiteral("ok"));
    EXPECT_TRUE(waitUntil([&] { return calls->log.contains("snapshot(cam,1)"); }, 20000));
    const QJsonObject image = request(R"({"request-type":"getEptzImage","message-id":"6","index":3})");
    EXPECT_EQ(image.value("status").toString(), QStringLiteral("ok"));
    EXPECT_EQ(QByteArray::fromBase64(image.value("image").toString().toLatin1()), calls->published[3]);
    EXPECT_FALSE(calls->published[3].isEmpty());
    client.close();
}

// ---- Thumbnails ---------------------------------------------------------------------------

TEST(EptzCrop, CropsThePresetOutOfTheSnapshot)
{
    const struct {
        int x, y, zoom, w, h, iw, ih;
        QRect expected;
    } cases[] = {
        {0, 0, 100, 1920, 1080, 1920, 1080, QRect(0, 0, 1920, 1080)},   // the whole picture
        {0, 0, 200, 1920, 1080, 1920, 1080, QRect(480, 270, 960, 540)}, // centred half
        {0, 0, 400, 1920, 1080, 1920, 1080, QRect(720, 405, 480, 270)}, // centred sixteenth
        {0, 0, 200, 1920, 1080, 960, 540, QRect(480, 270, 480, 270)},   // position in source pixels
        {960, 540, 200, 1920, 1080, 1920, 1080, QRect(0, 0, 960, 540)}, // top-left quarter
        {100, 50, 150, 640, 360, 640, 360, QRect(40, 26, 426, 240)},    // divisions truncated
        {200, 100, 150, 640, 360, 640, 360, QRect(-26, -6, 426, 240)},  // toward zero
        {0, 0, 150, 641, 360, 641, 360, QRect(106, 60, 427, 240)},      // L = -160.25 taken as -160
        {0, 0, 100, 640, 360, 0, 0, QRect(0, 0, 0, 0)},                 // no snapshot
    };
    for (const auto& c : cases) {
        QRect crop;
        ASSERT_TRUE(eptzItem::computeCrop(c.x, c.y, c.zoom, c.w, c.h, c.iw, c.ih, crop)) << c.zoom;
        EXPECT_EQ(crop, c.expected) << c.x << "," << c.y << " zoom " << c.zoom;
    }
    QRect crop(1, 2, 3, 4);
    EXPECT_FALSE(eptzItem::computeCrop(0, 0, 0, 1920, 1080, 1920, 1080, crop));
    EXPECT_FALSE(eptzItem::computeCrop(0, 0, -50, 1920, 1080, 1920, 1080, crop));
    EXPECT_EQ(crop, QRect(1, 2, 3, 4));
}

// A snapshot of four coloured quarters: red, green on top, blue, yellow below.
QImage quarters(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    QPainter p(&image);
    p.fillRect(0, 0, w / 2, h / 2, Qt::red);
    p.fillRect(w / 2, 0, w - w / 2, h / 2, Qt::green);
    p.fillRect(0, h / 2, w / 2, h - h / 2, Qt::blue);
    p.fillRect(w / 2, h / 2, w - w / 2, h - h / 2, Qt::yellow);
    return image;
}

// The colour that dominates a pixel: 'r', 'g', 'b', 'y' (red and green) or '?'.
char dominant(QRgb c)
{
    const int r = qRed(c), g = qGreen(c), b = qBlue(c);
    if (r - std::max(g, b) > 100) {
        return 'r';
    }
    if (g - std::max(r, b) > 100) {
        return 'g';
    }
    if (b - std::max(r, g) > 100) {
        return 'b';
    }
    if (std::min(r, g) - b > 100) {
        return 'y';
    }
    return '?';
}

TEST_F(Eptz, ItemsPublishTheirButtonWithThePresetsCropAndKeepItOnAnUnusableZoom)
{
    calls->snapshot = quarters(400, 200);
    calls->presetSize = QSize(400, 200);
    calls->presets[2] = PanelSceneCalls::Preset{200, 100, 200, 400, 200}; // the top-left quarter
    auto panel = panelFor(childWith("cam", true, 0, 1));
    panel->page()->updateEptzImage();
    EXPECT_EQ(calls->publishOrder, (QList<int>{1, 2, 3, 4, 5, 6}));
    for (int n = 1; n <= 6; ++n) {
        const QImage png = QImage::fromData(calls->published[n], "PNG");
        ASSERT_FALSE(png.isNull()) << n;
        EXPECT_EQ(png.size(), QSize(87, 58)) << n;
    }
    // Preset 1 shows the whole snapshot, preset 2 the red quarter stretched over the button.
    const QImage whole = QImage::fromData(calls->published[1], "PNG");
    EXPECT_EQ(dominant(whole.pixel(20, 14)), 'r');
    EXPECT_EQ(dominant(whole.pixel(66, 14)), 'g');
    EXPECT_EQ(dominant(whole.pixel(20, 44)), 'b');
    EXPECT_EQ(dominant(whole.pixel(66, 44)), 'y');
    const QImage red = QImage::fromData(calls->published[2], "PNG");
    for (QPoint p : {QPoint(20, 14), QPoint(66, 14), QPoint(20, 44), QPoint(66, 44)}) {
        EXPECT_EQ(dominant(red.pixel(p)), 'r') << p.x() << "," << p.y();
    }
    EXPECT_EQ(panel->page()->items().at(1)->button()->getEptzItem().rectCrop, QRect(0, 0, 200, 100));
    EXPECT_FALSE(panel->page()->items().at(1)->button()->isNoImage());

    // A stored zoom of 0: the item keeps its picture and publishes nothing new.
    calls->presets[2].zoom = 0;
    calls->publishOrder.clear();
    panel->updateEptzInfo(2);
    EXPECT_TRUE(calls->publishOrder.isEmpty());
    EXPECT_EQ(panel->page()->items().at(1)->button()->getEptzItem().rectCrop, QRect(0, 0, 200, 100));

    // A preset that cannot be read leaves picture and publication alone too.
    calls->presetsReadable = false;
    panel->page()->updateEptzImage();
    EXPECT_TRUE(calls->publishOrder.isEmpty());

    // No cached snapshot: no picture, but the background and border are still published.
    calls->presetsReadable = true;
    calls->snapshot = QImage();
    panel->updateEptzInfo(1);
    EXPECT_EQ(calls->publishOrder, (QList<int>{1}));
    EXPECT_EQ(panel->page()->items().at(0)->button()->getEptzItem().rectCrop, QRect(0, 0, 0, 0));
    EXPECT_EQ(dominant(QImage::fromData(calls->published[1], "PNG").pixel(20, 14)), '?');
}

// The side bar re-reads the panel on every state change (a flood of control requests makes
// many): an item paints and publishes its button again only when the picture would differ, and
// what it published then matches a fresh paint.
TEST_F(Eptz, SideBarRefreshesPublishOnlyTheItemsWhosePictureChanged)
{
    calls->snapshot = quarters(400, 200);
    calls->presetSize = QSize(400, 200);
    auto panel = panelFor(childWith("cam", true, 0, 1));
    panel->initPropertySetting();
    EXPECT_EQ(calls->publishOrder, (QList<int>{1, 2, 3, 4, 5, 6}));
    const std::map<int, QByteArray> first = calls->published;

    struct Step {
        const char* what;
        std::function<void()> change;
        QList<int> republished;
    };
    const Step steps[] = {
        {"nothing changed", [] {}, {}},
        {"preset 2 framed anew", [&] { calls->presets[2] = PanelSceneCalls::Preset{200, 100, 200, 400, 200}; }, {2}},
        {"preset 3 selected", [&] { calls->child->nEptzSelectedIndex = 3; }, {1, 3}},
        {"a new snapshot", [&] { calls->snapshot = quarters(400, 200).mirrored(true, false); }, {1, 2, 3, 4, 5, 6}},
        {"nothing changed again", [] {}, {}},
    };
    for (const Step& step : steps) {
        step.change();
        calls->publishOrder.clear();
        for (int i = 0; i < 3; ++i) {
            panel->initPropertySetting();
        }
        EXPECT_EQ(calls->publishOrder, step.republished) << step.what;
    }
    // After the steps: preset 2 the top-left quarter of the flipped snapshot (yellow turned
    // green), preset 1 the whole flipped picture; preset 4 only ever published once per
    // snapshot, its bytes changed with it.
    EXPECT_EQ(dominant(QImage::fromData(calls->published[2], "PNG").pixel(20, 14)), 'g');
    const QImage whole = QImage::fromData(calls->published[1], "PNG");
    EXPECT_EQ(dominant(whole.pixel(20, 14)), 'g');
    EXPECT_EQ(dominant(whole.pixel(66, 44)), 'b');
    EXPECT_NE(calls->published[4], first.at(4));

    // What was kept is what a forced refresh paints now.
    const std::map<int, QByteArray> kept = calls->published;
    calls->publishOrder.clear();
    panel->page()->updateEptzImage();
    EXPECT_EQ(calls->publishOrder, (QList<int>{1, 2, 3, 4, 5, 6}));
    for (int n = 1; n <= 6; ++n) {
        EXPECT_EQ(QImage::fromData(calls->published[n], "PNG"), QImage::fromData(kept.at(n), "PNG")) << n;
    }
}

TEST_F(Eptz, ItemRefreshesFollowTheSceneManagersSignalsAndTheNumbersGiven)
{
    auto panel = panelFor(childWith("cam", true, 0, 1));
    panel->initPropertySetting(); // switched on: the refresh button can be clicked
    calls->take();
    calls->publishOrder.clear();
    for (int index : {0, 7, -3}) {
        panel->updateEptzInfo(index);
        emit calls->notifier.updateEptzItem(index);
    }
    EXPECT_TRUE(calls->publishOrder.isEmpty());
    panel->updateEptzInfo(3);
    EXPECT_EQ(calls->publishOrder, (QList<int>{3}));
    emit calls->notifier.updateEptzItem(5);
    EXPECT_EQ(calls->publishOrder, (QList<int>{3, 5}));
    emit calls->notifier.updateEptzImage();
    EXPECT_EQ(calls->publishOrder, (QList<int>{3, 5, 1, 2, 3, 4, 5, 6}));

    // The refresh button and the remote refresh take a forced snapshot of the child.
    panel->page()->form()->btnRefreshEptzImage->click();
    EXPECT_EQ(calls->take(), (QStringList{"snapshot(cam,1)"}));
    calls->child.reset();
    panel->page()->form()->btnRefreshEptzImage->click();
    EXPECT_TRUE(calls->take().isEmpty());
}

TEST_F(Eptz, WheelStepsRefreshTheThumbnailsAtOnceThenOnceMoreAndStillScroll)
{
    auto panel = panelFor(childWith("cam", true, 0, 1));
    panel->initPropertySetting(); // switched on: the pages are enabled
    panel->resize(220, 400);
    panel->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel.get()));
    // Let the show-time refreshes and any running period end.
    QTest::qWait(3 * widgetEptz::kWheelRefreshPeriodMs);
    calls->publishOrder.clear();

    QScrollBar* bar = panel->form()->scrollAreaEptz->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    ASSERT_EQ(bar->value(), 0);
    QLabel* inside = panel->page()->form()->label_12;
    const QPoint at = inside->rect().center();
    for (int i = 0; i < 20; ++i) {
        QWheelEvent wheel(QPointF(at), QPointF(inside->mapToGlobal(at)), QPoint(0, -30), QPoint(0, -120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        // As from the window system: a wheel event nobody takes goes on to the parents.
        QSpontaneKeyEvent::setSpontaneous(&wheel);
        qApp->notify(inside, &wheel);
    }
    EXPECT_GT(bar->value(), 0); // the events went on to the scroll area
    EXPECT_EQ(calls->publishOrder, (QList<int>{1, 2, 3, 4, 5, 6}));
    // The rest of the burst shares one more refresh.
    EXPECT_TRUE(waitUntil([&] { return calls->publishOrder.size() >= 12; }, 20000));
    QTest::qWait(3 * widgetEptz::kWheelRefreshPeriodMs);
    EXPECT_EQ(calls->publishOrder.size(), 12);

    // A scroll event on the scroll area refreshes too.
    QScrollEvent scroll(QPointF(0, 10), QPointF(0, 0), QScrollEvent::ScrollFinished);
    QApplication::sendEvent(panel->form()->scrollAreaEptz, &scroll);
    EXPECT_EQ(calls->publishOrder.size(), 18);
}

// ---- Hot-key texts ---------------------------------------------------------------------------

TEST(EptzHotkeyText, ComposesCtrlAltShiftAndTheKey)
{
    const struct {
        int key;
        int modifiers;
        const char* text;
    } cases[] = {
        {kF1, kControl, "Ctrl + F1"},
        {kF1 + 1, kControl | kAlt | kShift, "Ctrl + Alt + Shift + F2"},
        {0x35, kControl | kKeypad, "Ctrl + Num5"},
        {0x37, kAlt | kKeypad, "Ctrl + Alt + Num7"},
        {0x35, kControl, "Ctrl + 5"},
        {0x41, kControl | kShift, "Ctrl + Shift + A"},
        {0x01000012, kControl | kKeypad, "Ctrl + Left"}, // the keypad flag names digits only
        {0, kControl, ""},
        {-4, kControl, ""},
        {0x01FFFFFF, kControl, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(eptzItem::hotkeyText(c.key, c.modifiers), QString::fromLatin1(c.text)) << c.text;
    }
}

TEST_F(Eptz, ItemLabelsShowTheirHotKeysDisabledWhenNotAllowedAndNoneWithoutAKey)
{
    GlobalSettingController* s = GlobalSettingController::singleton();
    s->setHotkeyEptzScene02(0, kControl);
    s->setHotkeyEptzScene03(0x37, kControl | kAlt | kKeypad);
    s->setHotkeyAllowEptzScene04(false);
    widgetEptz panel; // no child: a refresh only updates the hot-key texts
    auto label = [&](int n) { return panel.page()->items().at(n - 1)->form()->hotKeyLabel; };
    // The label's own state (the page is disabled while the switch is off).
    auto enabled = [&](int n) { return label(n)->isEnabledTo(panel.page()->items().at(n - 1)); };
    EXPECT_EQ(label(1)->text(), QStringLiteral("Ctrl + F1"));
    EXPECT_TRUE(enabled(1));
    EXPECT_EQ(label(2)->text(), QStringLiteral("LAB_NONE")); // no translator in this test
    EXPECT_FALSE(enabled(2));
    EXPECT_EQ(label(3)->text(), QStringLiteral("Ctrl + Alt + Num7"));
    EXPECT_EQ(label(4)->text(), QStringLiteral("Ctrl + F4"));
    EXPECT_FALSE(enabled(4));
    EXPECT_EQ(label(6)->text(), QStringLiteral("Ctrl + F6"));

    // After the settings changed, the side bar's call brings the texts up to date.
    s->setHotkeyEptzScene06(0x42, kControl | kShift);
    s->setHotkeyAllowEptzScene04(true);
    QMetaObject::invokeMethod(&panel, "updateHotKeyInfo");
    EXPECT_EQ(label(6)->text(), QStringLiteral("Ctrl + Shift + B"));
    EXPECT_TRUE(enabled(4));
}

TEST_F(Eptz, ALanguageChangeTranslatesTheFormsTheModeToolTipAndTheHotKeyTexts)
{
    GlobalSettingController::singleton()->setHotkeyEptzScene02(0, kControl);
    auto panel = panelFor(childWith("cam", true, 1, 1));
    panel->initPropertySetting();
    calls->take();
    Ui::widgetEptzPage* form = panel->page()->form();
    auto item = [&](int n) { return panel->page()->items().at(n - 1)->form(); };
    ASSERT_EQ(form->eptzComboBox->toolTip(), QStringLiteral("LAB_ETPZ_AI_EVERYONE"));

    QTranslator german;
    ASSERT_TRUE(german.load(qEnvironmentVariable("LUMI_BUNDLE_DIR") + QStringLiteral("/Resources/Ts/de_DE.qm")));
    QCoreApplication::installTranslator(&german);
    QCoreApplication::processEvents();
    EXPECT_EQ(panel->form()->restoreButton->toolTip(), QStringLiteral("Standard wiederherstellen"));
    EXPECT_EQ(form->label_8->text(), QStringLiteral("Bildausschnitt"));
    EXPECT_EQ(form->eptzComboBox->currentIndex(), 1);
    EXPECT_EQ(form->eptzComboBox->toolTip(), QStringLiteral("An alle Personen anpassen"));
    EXPECT_EQ(form->btnStartDownload_2->text(), QStringLiteral("Jetzt herunterladen"));
    EXPECT_EQ(item(1)->label->text(), QStringLiteral("Szene"));
    EXPECT_EQ(item(3)->txtId->text(), QStringLiteral("3"));
    EXPECT_EQ(item(2)->hotKeyLabel->text(), QStringLiteral("Keine"));
    EXPECT_EQ(item(1)->hotKeyLabel->text(), QStringLiteral("Ctrl + F1"));

    QCoreApplication::removeTranslator(&german);
    QCoreApplication::processEvents();
    EXPECT_EQ(form->eptzComboBox->toolTip(), QStringLiteral("LAB_ETPZ_AI_EVERYONE"));
    EXPECT_EQ(item(2)->hotKeyLabel->text(), QStringLiteral("LAB_NONE"));
    // Translating runs none of the paths.
    EXPECT_TRUE(calls->take().isEmpty());
}

// The manual page's refresh button reads (its text stands out from its own face, whatever lies
// under the panel) and its text fits in English, German and Russian, in both skins.
TEST_F(Eptz, ThumbnailRefreshReadsAndFitsInEnglishAndGerman)
{
    panels::test::forEachLanguageAndSkin([&] {
        auto panel = panelFor(childWith("cam", true, 0, 2));
        panel->resize(220, 760);
        panel->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(panel.get()));
        panel->initPropertySetting();
        QCoreApplication::processEvents();
        QPushButton* button = panel->page()->form()->btnRefreshEptzImage;
        ASSERT_TRUE(button->isVisible());
        ASSERT_FALSE(button->text().startsWith(QLatin1String("LAB_")));
        EXPECT_LE(button->sizeHint().width(), button->width()) << button->text().toStdString();
        // The skins pad the button's text by 10 px at either side.
        EXPECT_LE(button->fontMetrics().horizontalAdvance(button->text()), button->width() - 20)
            << button->text().toStdString();
        EXPECT_LE(button->mapTo(panel.get(), QPoint(button->width(), 0)).x(), panel->width());

        const QImage face = panel->grab(QRect(button->mapTo(panel.get(), QPoint(0, 0)), button->size())).toImage();
        const int under = QColor(face.pixel(4, face.height() / 2)).lightness();
        int readable = 0;
        for (int y = 0; y < face.height(); ++y) {
            for (int x = 0; x < face.width(); ++x) {
                readable += std::abs(QColor(face.pixel(x, y)).lightness() - under) >= 90 ? 1 : 0;
            }
        }
        EXPECT_GE(readable, 20) << "face lightness " << under;
    });
}

// Pictures for a person to look at: <build>/ui-shots/eptz_<mode>-<skin>.png, in English.
TEST_F(Eptz, ScreenshotsOfManualAndAiModesInBothSkins)
{
    const QString folder = QStringLiteral(LUMI_SCREENSHOT_DIR);
    QDir().mkpath(folder);
    QTranslator english;
    ASSERT_TRUE(english.load(qEnvironmentVariable("LUMI_BUNDLE_DIR") + QStringLiteral("/Resources/Ts/en_US.qm")));
    QCoreApplication::installTranslator(&english);
    calls->snapshot = quarters(640, 360);
    calls->presetSize = QSize(640, 360);
    calls->presets[2] = PanelSceneCalls::Preset{320, 180, 200, 640, 360};
    calls->presets[3] = PanelSceneCalls::Preset{0, 0, 300, 640, 360};
    for (const char* skin : {"Skin00", "Skin01"}) {
        qApp->setStyleSheet(lumi::builtInStyleSheet(QLatin1String(skin)));
        for (int mode : {0, 1}) {
            auto panel = panelFor(childWith("cam", true, mode, 2));
            panel->resize(220, 760);
            panel->show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(panel.get()));
            panel->initPropertySetting();
            QCoreApplication::processEvents();
            EXPECT_EQ(panel->page()->items().at(0)->form()->label->text(), QStringLiteral("Scene"));
            EXPECT_EQ(panel->page()->items().at(5)->form()->hotKeyLabel->text(), QStringLiteral("Ctrl + F6"));
            const QString file =
                QStringLiteral("%1/eptz_%2-%3.png").arg(folder, mode == 0 ? "manual" : "ai", QLatin1String(skin));
            QFile::remove(file);
            const QImage image = panel->grab().toImage();
            EXPECT_TRUE(image.save(file)) << file.toStdString();
        }
    }
    qApp->setStyleSheet(QString());
    QCoreApplication::removeTranslator(&english);
}

// ---- The painted button ------------------------------------------------------------------------

TEST(EptzRadioButton, StateLooks)
{
    const struct {
        bool enabled, checked, pressed, hovered;
        qreal opacity;
        int alpha;
        QRgb border; // ARGB
    } cases[] = {
        {false, true, false, false, 0.5, 26, 0x90E4002B},
        {false, false, true, true, 0.5, 26, 0x20A1A1A1},
        {true, true, true, true, 1.0, 10, 0xFF54001B},
        {true, true, false, true, 1.0, 42, 0xFFF4103B},
        {true, true, false, false, 1.0, 26, 0xFFE4002B},
        {true, false, true, false, 0.7, 10, 0xFFD4001B},
        {true, false, false, true, 1.0, 42, 0xFFA1A1A1},
        {true, false, false, false, 0.7, 26, 0x00000000},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(EptzRadioBtn::opacityFor(c.enabled, c.checked, c.hovered), c.opacity);
        EXPECT_EQ(EptzRadioBtn::backgroundAlphaFor(c.enabled, c.checked, c.pressed, c.hovered), c.alpha);
        EXPECT_EQ(EptzRadioBtn::borderColorFor(c.enabled, c.checked, c.pressed, c.hovered).rgba(), c.border)
            << c.enabled << c.checked << c.pressed << c.hovered;
    }
}

// ---- Restore --------------------------------------------------------------------------------

TEST_F(Eptz, RestoreResetsTheSelectedPresetAndIsReportedEvenWithoutAChild)
{
    auto panel = panelFor(childWith("cam", true, 0, 3));
    panel->form()->restoreButton->click();
    EXPECT_EQ(calls->take(), (QStringList{"restore(cam,3)", "gaClick(RestoreDefaults_Eptz)"}));
    calls->child.reset();
    panel->form()->restoreButton->click();
    EXPECT_EQ(calls->take(), (QStringList{"gaClick(RestoreDefaults_Eptz)"}));
}

// ---- Keystone note ---------------------------------------------------------------------------

TEST_F(Eptz, KeystoneNoteShowsForDevicesWithKeystoneCorrection)
{
    auto panel = panelFor(childWith("cam", true, 0, 1));
    const struct {
        bool child;
        QList<int> functions;
        bool shown;
    } cases[] = {{true, {500, 610}, true}, {true, {600, 500}, true}, {true, {500}, false}, {false, {610}, false}};
    for (const auto& c : cases) {
        if (c.child) {
            calls->child = childWith("cam", true, 0, 1);
        } else {
            calls->child.reset();
        }
        calls->functions = c.functions;
        panel->show();
        EXPECT_EQ(panel->page()->form()->labKeyStoneTxt->isVisible(), c.shown);
        panel->hide();
    }
}

// ---- Page check and download -------------------------------------------------------------------

class EptzContent : public Eptz {
protected:
    void SetUp() override
    {
        Eptz::SetUp();
        clearEffectRoot();
        unconfigureServers();
        EffectCatalogue::setMessagePresenter([this](QWidget*, EffectCatalogue::Message) { ++messages; });
    }
    void TearDown() override
    {
        EffectCatalogue::setMessagePresenter({});
        unconfigureServers();
        clearEffectRoot();
        Eptz::TearDown();
    }
    void installContent()
    {
        installModel(EffectCatalogue::kAiModelArchiveSize, 10);
        installPackage(QStringLiteral("cat"), indexJson(QStringLiteral("Cat"), QStringLiteral("LAB_EFFECT_MODEL_BCAT"),
                                                         QStringLiteral("cat.json")));
    }
    void threeChildren()
    {
        SCENE_INFO scene;
        scene.childList = {childWith("c1", true, 1, 2), childWith("c2", false, 0, 5), childWith("c3", true, 2, 1)};
        calls->scenes = {SCENE_INFO(), scene};
        calls->sceneIndex = 1;
    }
    int messages = 0;
};

TEST_F(EptzContent, PromptsShowUntilModelAndPackageAreInstalledThenChildrenAreReapplied)
{
    threeChildren();
    auto panel = panelFor(childWith("cam", true, 0, 1));
    Ui::widgetEptzPage* form = panel->page()->form();
    EXPECT_FALSE(form->beforeDownloadPageWidget->isHidden());
    EXPECT_FALSE(form->beforeDownloadPageWidget_2->isHidden());

    installModel(EffectCatalogue::kAiModelArchiveSize, 10); // the model alone is not enough
    panel->page()->checkAndChangePage(false, true);
    EXPECT_FALSE(form->beforeDownloadPageWidget->isHidden());
    EXPECT_TRUE(calls->take().isEmpty());

    installContent();
    panel->page()->checkAndChangePage(false, false);
    EXPECT_TRUE(form->beforeDownloadPageWidget->isHidden());
    EXPECT_TRUE(form->beforeDownloadPageWidget_2->isHidden());
    EXPECT_EQ(calls->take(), (QStringList{"folder(c1,/models)", "eptz(c1,150,120,1,1,2,0)", "eptz(c2,150,120,0,0,5,0)",
                                          "folder(c3,/models)", "eptz(c3,150,120,1,2,1,0)"}));
    panel->page()->checkAndChangePage(false, true);
    EXPECT_EQ(calls->take(), (QStringList{"body(c1,0)", "face(c1,0)", "folder(c1,/models)", "eptz(c1,150,120,1,1,2,0)",
                                          "eptz(c2,150,120,0,0,5,0)", "body(c3,0)", "face(c3,0)", "folder(c3,/models)",
                                          "eptz(c3,150,120,1,2,1,0)"}));
    // A current scene outside the list re-applies nothing.
    calls->sceneIndex = 2;
    panel->page()->checkAndChangePage(false, true);
    EXPECT_TRUE(calls->take().isEmpty());
}

TEST_F(EptzContent, DownloadButtonsAgreeOnTheServerAndAFinishedDownloadRestartsDetection)
{
    ASSERT_NE(Server::instance().port(), 0);
    threeChildren();
    auto panel = panelFor(childWith("cam", true, 0, 1));
    panel->initPropertySetting(); // switched on: the prompts can be used
    calls->take();
    Ui::widgetEptzPage* form = panel->page()->form();
    form->comboBox_3->setCurrentIndex(1);
    EXPECT_EQ(form->comboBox_2->currentIndex(), 1);
    form->comboBox_2->setCurrentIndex(0);
    EXPECT_EQ(form->comboBox_3->currentIndex(), 0);

    // Not configured: the catalogue refuses with its message and nothing is re-applied.
    form->btnStartDownload_2->click();
    EXPECT_EQ(messages, 1);
    EXPECT_TRUE(calls->take().isEmpty());

    // Everything already there: the download has nothing to fetch and the page check runs with
    // the detectors reset.
    installContent();
    writeFile(Server::instance().root() + QStringLiteral("/world/interaction/face/facelist.json"), R"({"effect":[]})");
    configureServers();
    form->btnStartDownload_2->click();
    EXPECT_EQ(messages, 1);
    EXPECT_TRUE(form->beforeDownloadPageWidget->isHidden());
    EXPECT_EQ(calls->take(), (QStringList{"body(c1,0)", "face(c1,0)", "folder(c1,/models)", "eptz(c1,150,120,1,1,2,0)",
                                          "eptz(c2,150,120,0,0,5,0)", "body(c3,0)", "face(c3,0)", "folder(c3,/models)",
                                          "eptz(c3,150,120,1,2,1,0)"}));
}

} // namespace

int main(int argc, char** argv)
{
    return ui::test::runWidgetTests(argc, argv);
}

#include "eptz_panel_test.moc"

// The user's switch-on and every change of the mode ask the resource watchdog for an
// immediate check; a switch-off does not.
TEST_F(Eptz, SwitchOnAndModeChangesAskForAnImmediateResourceCheck)
{
    int requests = 0;
    ResourceCheckRequest::install([&] { ++requests; });
    auto panel = panelFor(childWith("cam", false, 0, 2));
    Ui::widgetEptzPage* form = panel->page()->form();
    form->enableSwitch->click(); // on
    EXPECT_EQ(requests, 1);
    form->eptzComboBox->setCurrentIndex(1);
    EXPECT_EQ(requests, 2);
    form->enableSwitch->click(); // off
    EXPECT_EQ(requests, 2);
    ResourceCheckRequest::install({});
}
