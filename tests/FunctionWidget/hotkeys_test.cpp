// The hot-key capture box (display texts, messages and when a capture completes), the hot-key
// row (storing with Control, conflicts, restore, on/off, re-registration, analytics) and the
// hot-key page (its twelve rows and restore-all), over the real settings store and registry.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include "ByHotkeyTextbox.h"
#include "GlobalSettingController.h"
#include "HotkeyActions.h"
#include "HotkeyFunction.h"
#include "LumiscopeGa.h"
#include "RecordingShell.h"
#include "SettingsTestSupport.h"
#include "WidgetAboutSettingHotKeyPage.h"
#include "ui_WidgetAboutSettingHotKeyPage.h"
#include "ui_widgetHotkeyItem.h"
#include "widgetHotkeyItem.h"

using namespace settings::test;

namespace {

constexpr int kShift = 0x02000000;
constexpr int kControl = 0x04000000;
constexpr int kAlt = 0x08000000;
constexpr int kMeta = 0x10000000;
constexpr int kKeypad = 0x20000000;

const QString kEmpty = "LAB_ERROR_EMPTY_KEY";
const QString kAddCharacters = "LAB_ERROR_ADD_CHARACTERS";
const QString kInUse = "LAB_ERROR_ALREADY";
const QString kCannotUse = "LAB_ERROR_CANTNOT_USE";

void press(QWidget* box, int key, int modifiers = 0, bool autoRepeat = false)
{
    QKeyEvent event(QEvent::KeyPress, key, Qt::KeyboardModifiers(modifiers), QString(), autoRepeat);
    QApplication::sendEvent(box, &event);
}

void leave(QWidget* box)
{
    QFocusEvent event(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(box, &event);
}

int storedKey(int type)
{
    return HotkeyActions::find(type)->key();
}
int storedModifiers(int type)
{
    return HotkeyActions::find(type)->modifiers();
}
bool storedAllow(int type)
{
    return HotkeyActions::find(type)->allow();
}

// Every action back to its default key, switched off.
void resetAllHotkeys()
{
    for (int type : {100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 200, 300, 400, 500, 700, 800}) {
        const HotkeyActions::Action* action = HotkeyActions::find(type);
        action->store(action->defaultKey, kControl);
        action->storeAllow(false);
    }
}

// ---- capture box -------------------------------------------------------------------------

constexpr int kAnyModifiers = -2;

struct KeyCase {
    const char* name;
    int key;
    int modifiers;
    QString shown;        // text (and tool tip) after the press
    int storedModifiers;  // of the kept copy; -1: no copy kept; kAnyModifiers: not compared
    QString afterLeaving; // text after focus loss; empty: NeedCheckKey emitted, text unchanged
};

TEST(HotkeyBox, PressesShowTheirTextAndCompleteOnFocusLoss)
{
    const KeyCase cases[] = {
        {"letter", Qt::Key_A, 0, " A", 0, ""},
        {"alt shift F5", Qt::Key_F5, kAlt | kShift, " Alt + Shift + F5", kAlt | kShift, ""},
        {"keypad 3", Qt::Key_3, kKeypad, " Num3", kKeypad, ""},
        {"shift keypad 3", Qt::Key_3, kKeypad | kShift, " Shift + Num3", kKeypad | kShift, ""},
        {"keypad plus", Qt::Key_Plus, kKeypad, " +", kKeypad, ""},
        {"shift letter", Qt::Key_A, kShift, " Shift + A", kShift, ""},
        {"command letter", Qt::Key_A, kControl, " A", kControl, ""},
        {"meta letter drops meta", Qt::Key_A, kMeta, " A", 0, ""},
        {"F2", Qt::Key_F2, 0, " F2", 0, ""},
        // A modifier key's own press carries its flag (Qt adds it to the state before it).
        {"shift alone", Qt::Key_Shift, 0, " Shift", kAnyModifiers, kAddCharacters},
        {"command alone", Qt::Key_Control, 0, "", kAnyModifiers, kAddCharacters},
        {"meta alone", Qt::Key_Meta, 0, kAddCharacters, kAnyModifiers, kEmpty},
        {"caps lock", Qt::Key_CapsLock, 0, kAddCharacters, 0, kEmpty},
        {"command alt shift", Qt::Key_A, kControl | kAlt | kShift, kEmpty, -1, kEmpty},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        ByHotkeyTextbox box;
        QSignalSpy checks(&box, &ByHotkeyTextbox::NeedCheckKey);
        press(&box, c.key, c.modifiers);
        EXPECT_EQ(box.text(), c.shown);
        EXPECT_EQ(box.toolTip(), c.shown);
        if (c.storedModifiers == -1) {
            EXPECT_EQ(box.GetCurrentKey(), nullptr);
        } else {
            ASSERT_NE(box.GetCurrentKey(), nullptr);
            EXPECT_EQ(box.GetCurrentKey()->key(), c.key);
            if (c.storedModifiers != kAnyModifiers) {
                EXPECT_EQ(int(box.GetCurrentKey()->modifiers()), c.storedModifiers);
            }
        }
        EXPECT_EQ(checks.size(), 0); // nothing completes while the box has the focus
        leave(&box);
        if (c.afterLeaving.isEmpty()) {
            EXPECT_EQ(checks.size(), 1);
            ASSERT_FALSE(checks.isEmpty());
            EXPECT_EQ(checks[0][0].value<ByHotkeyTextbox*>(), &box);
            EXPECT_EQ(box.text(), c.shown);
        } else {
            EXPECT_EQ(checks.size(), 0);
            EXPECT_EQ(box.text(), c.afterLeaving);
            EXPECT_EQ(box.toolTip(), c.afterLeaving);
        }
    }
}

TEST(HotkeyBox, RefusedPressKeepsThePreviousCopyAndRepeatsAndReleasesChangeNothing)
{
    ByHotkeyTextbox box;
    QSignalSpy checks(&box, &ByHotkeyTextbox::NeedCheckKey);
    QSignalSpy messages(&box, &ByHotkeyTextbox::UpdateKey);
    press(&box, Qt::Key_B, kShift);
    press(&box, Qt::Key_C, 0, true); // auto-repeat: ignored
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_D, Qt::NoModifier);
    QApplication::sendEvent(&box, &release);
    EXPECT_EQ(box.text(), " Shift + B");
    EXPECT_EQ(box.GetCurrentKey()->key(), int(Qt::Key_B));

    press(&box, Qt::Key_A, kControl | kAlt | kShift);
    EXPECT_EQ(box.text(), kEmpty);
    EXPECT_EQ(messages.size(), 1);
    ASSERT_NE(box.GetCurrentKey(), nullptr);
    EXPECT_EQ(box.GetCurrentKey()->key(), int(Qt::Key_B)); // the earlier copy stays
    leave(&box);
    EXPECT_EQ(box.text(), kEmpty);
    EXPECT_EQ(checks.size(), 0);
}

TEST(HotkeyBox, LoadingAStoredKeyDropsControlAndCompletes)
{
    ByHotkeyTextbox box;
    QSignalSpy checks(&box, &ByHotkeyTextbox::NeedCheckKey);
    box.SetCurrentKey(0x32, kControl);
    EXPECT_EQ(box.text(), " 2");
    ASSERT_EQ(checks.size(), 1);
    EXPECT_EQ(box.GetCurrentKey()->key(), 0x32);
    EXPECT_EQ(int(box.GetCurrentKey()->modifiers()), 0);
    leave(&box); // leaving without a new press checks the loaded key again
    EXPECT_EQ(checks.size(), 2);

    box.SetCurrentKey(0x01000031, kControl | kShift | kMeta);
    EXPECT_EQ(box.text(), " Shift + F2");
    EXPECT_EQ(int(box.GetCurrentKey()->modifiers()), kShift);

    box.SetCurrentKey(0, kControl | kShift);
    EXPECT_EQ(box.text(), kEmpty);
    EXPECT_EQ(box.toolTip(), kEmpty);
    EXPECT_EQ(checks.size(), 3);

    // Each owner message replaces the text and clears the capture.
    for (auto [show, text] : {std::pair{&ByHotkeyTextbox::ShowSameKeyError, kInUse},
                              std::pair{&ByHotkeyTextbox::ShowRegKeyFailMsg, kCannotUse},
                              std::pair{&ByHotkeyTextbox::ShowErrorKeySetting, kAddCharacters}}) {
        box.SetCurrentKey(0x41, 0);
        (box.*show)();
        EXPECT_EQ(box.text(), text);
        EXPECT_EQ(box.currentKeyCode(), -1);
        leave(&box);
        EXPECT_EQ(box.text(), kEmpty);
    }
}

// ---- rows ----------------------------------------------------------------------------------

class HotkeyRow : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetAllHotkeys();
    }

    // A row of the type with its hot key switched on, so that its key box takes presses.
    std::unique_ptr<widgetHotkeyItem> switchedOnRow(GlobalType::HotkeyType type)
    {
        auto row = std::make_unique<widgetHotkeyItem>();
        row->init(type);
        row->form()->cbHotkeyOnOff->setChecked(true);
        return row;
    }

    panels::test::RecordingShell m_shell; // the main window's part, installed while the test runs
    const int& m_hintRefreshes = m_shell.hotKeyInfoUpdates;
};

HotkeyInfo* registryItem(int type)
{
    for (HotkeyInfo* item : HotkeyFunction::singleton()->m_listHotkey) {
        if (int(item->m_nType) == type) {
            return item;
        }
    }
    return nullptr;
}

TEST_F(HotkeyRow, NewRowShowsTheDefaultUncheckedAndReportsItsStateOnce)
{
    widgetHotkeyItem row;
    row.init(GlobalType::HOTKEY_TYPE_FILTER);
    EXPECT_EQ(row.form()->cbHotkeyOnOff->text(), "LAB_HOT_KEY_FILTER");
    EXPECT_FALSE(row.form()->cbHotkeyOnOff->isChecked());
    EXPECT_FALSE(row.form()->hotkeyCommandWidget->isEnabled());
    EXPECT_EQ(row.form()->txtHotkey->text(), " 2");
    EXPECT_EQ(row.form()->label->text(), "Ctrl + ");
    EXPECT_EQ(row.getDefaultKey(), 0x32);
    EXPECT_TRUE(waitForEvent({"Ap", "HotKeyOnOff", "HotKey_Filter_Off"}));

    // Stored on: the check box changes during loading, so nothing is reported at start.
    GlobalSettingController::singleton()->setHotkeyAllowFace2D(true);
    widgetHotkeyItem on;
    on.init(GlobalType::HOTKEY_TYPE_FACE2D);
    EXPECT_TRUE(on.form()->cbHotkeyOnOff->isChecked());
    EXPECT_TRUE(on.form()->hotkeyCommandWidget->isEnabled());
    EXPECT_TRUE(storedAllow(400)); // loading stores nothing
    // Loading again (a language change) reports nothing either.
    row.init(GlobalType::HOTKEY_TYPE_FILTER);
    LumiscopeGa::singleton()->sendClickEvent("marker-row-start");
    ASSERT_TRUE(waitForEvent({"Ap", "BtnClickEvent", "marker-row-start"}));
    EXPECT_EQ(countEvents({"Ap", "HotKeyOnOff", "HotKey_Face2D_On"}), 0);
    EXPECT_EQ(countEvents({"Ap", "HotKeyOnOff", "HotKey_Filter_Off"}), 1);

    // The scenes without a row are never reported.
    widgetHotkeyItem scene7;
    scene7.init(GlobalType::HOTKEY_TYPE_EPTZ_SCENE_07);
    EXPECT_EQ(scene7.form()->txtHotkey->text(), " F8");
    EXPECT_EQ(scene7.getDefaultKey(), 0x01000037);
}

TEST_F(HotkeyRow, CaptureIsStoredWithControlReRegisteredAndReported)
{
    auto row = switchedOnRow(GlobalType::HOTKEY_TYPE_EPTZ_SCENE_01);
    EXPECT_TRUE(storedAllow(100));
    EXPECT_EQ(m_hintRefreshes, 1);
    EXPECT_TRUE(waitForEvent({"Ap", "HotKeyOnOff", "HotKey_EPTZ_Scene01_On"}));

    // Shift+F2 differs from scene 2's F2 by its modifiers, so it is taken.
    ByHotkeyTextbox* box = row->form()->txtHotkey;
    press(box, Qt::Key_F2, kShift);
    leave(box);
    EXPECT_EQ(storedKey(100), 0x01000031);
    EXPECT_EQ(storedModifiers(100), kShift | kControl);
    EXPECT_EQ(m_hintRefreshes, 2);
    EXPECT_TRUE(waitForEvent({"Ap", "HotKey_EPTZ_Scene01", "Ctrl_ Shift + F2"}));
    // The registry was given the new combination with Control added.
    HotkeyInfo* item = registryItem(100);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(int(item->m_hotkey.currentKey()), 0x01000031);
    EXPECT_EQ(int(item->m_hotkey.currentModifiers()), kShift | kControl);
    // Without an X display the system refuses it, and the box says so; the values stay.
    EXPECT_EQ(box->text(), kCannotUse);
    EXPECT_EQ(storedKey(100), 0x01000031);

    // A key pressed without Command is stored with it; F8 is taken although scene 7 has F8.
    for (auto [key, modifiers] : {std::pair{int(Qt::Key_A), 0}, std::pair{0x01000037, 0}}) {
        press(box, key, modifiers);
        leave(box);
        EXPECT_EQ(storedKey(100), key);
        EXPECT_EQ(storedModifiers(100), kControl);
    }
}

TEST_F(HotkeyRow, ACaptureInUseIsRefusedAndTheActionKeepsItsKey)
{
    auto row = switchedOnRow(GlobalType::HOTKEY_TYPE_FILTER);
    const int refreshes = m_hintRefreshes;
    ByHotkeyTextbox* box = row->form()->txtHotkey;
    press(box, Qt::Key_1); // AI noise reduction has Command+1
    leave(box);
    EXPECT_EQ(box->text(), kInUse);
    EXPECT_EQ(storedKey(300), 0x32);
    EXPECT_EQ(storedModifiers(300), kControl);
    EXPECT_EQ(storedKey(200), 0x31);
    EXPECT_EQ(m_hintRefreshes, refreshes); // nothing changed

    // Restore while another action holds this row's default: refused the same way.
    press(box, Qt::Key_G, kAlt);
    leave(box);
    ASSERT_EQ(storedKey(300), int(Qt::Key_G));
    HotkeyActions::find(500)->store(0x32, kControl);
    // Stored off, the re-registration releases the key instead of being refused for want of
    // an X display, which would replace the message.
    HotkeyActions::find(300)->storeAllow(false);
    row->form()->btnHotkeyRestore->click();
    EXPECT_EQ(box->text(), kInUse);
    EXPECT_EQ(storedKey(300), int(Qt::Key_G));
    EXPECT_EQ(storedModifiers(300), kAlt | kControl);

    // Once the default is free again, restore stores it and the row shows it.
    HotkeyActions::find(500)->store(0x34, kControl);
    row->form()->btnHotkeyRestore->click();
    EXPECT_EQ(storedKey(300), 0x32);
    EXPECT_EQ(storedModifiers(300), kControl);
    EXPECT_FALSE(storedAllow(300)); // restoring the key leaves the switch as stored
}

TEST_F(HotkeyRow, SwitchingOffStoresReportsAndDisablesTheKeyPart)
{
    auto row = switchedOnRow(GlobalType::HOTKEY_TYPE_AUTO_FOCUS);
    row->form()->cbHotkeyOnOff->setChecked(false);
    EXPECT_FALSE(storedAllow(800));
    EXPECT_FALSE(row->form()->hotkeyCommandWidget->isEnabled());
    EXPECT_FALSE(row->form()->txtHotkey->isEnabled());
    EXPECT_FALSE(row->form()->btnHotkeyRestore->isEnabled());
    EXPECT_EQ(m_hintRefreshes, 2);
    EXPECT_FALSE(registryItem(800)->m_hotkey.isRegistered());
    EXPECT_TRUE(waitForEvent({"Ap", "HotKeyOnOff", "HotKey_AutoFocus_Off"}));
    EXPECT_TRUE(waitForEvent({"Ap", "HotKeyOnOff", "HotKey_AutoFocus_On"}));

    // A refusal of another action does not touch this row; its own does.
    row->form()->txtHotkey->SetCurrentKey(0x37, kControl);
    emit HotkeyFunction::singleton()->RegestryHotKeyErrorMsg(700);
    EXPECT_EQ(row->form()->txtHotkey->text(), " 7");
    emit HotkeyFunction::singleton()->RegestryHotKeyErrorMsg(800);
    EXPECT_EQ(row->form()->txtHotkey->text(), kCannotUse);
    EXPECT_EQ(storedKey(800), 0x37);
}

// ---- page ----------------------------------------------------------------------------------

QList<int> typesOf(const QList<widgetHotkeyItem*>& rows)
{
    QList<int> types;
    for (widgetHotkeyItem* row : rows) {
        types.append(int(row->hotkeyType()));
    }
    return types;
}

TEST(HotkeyPage, HoldsTwelveRowsInTwoGroupsBuiltOnce)
{
    resetAllHotkeys();
    // As in the dialog: the page is the widget of a resizable scroll area.
    QScrollArea area;
    area.setWidgetResizable(true);
    area.resize(496, 485);
    area.setWidget(new WidgetAboutSettingHotKeyPage);
    WidgetAboutSettingHotKeyPage& page = *static_cast<WidgetAboutSettingHotKeyPage*>(area.widget());
    EXPECT_EQ(typesOf(page.eptzSceneItems()), (QList<int>{100, 101, 102, 103, 104, 105}));
    EXPECT_EQ(typesOf(page.apItems()), (QList<int>{200, 300, 400, 500, 700, 800}));
    EXPECT_EQ(page.form()->eptzSceneHotkeyWidgetLayout->count(), 6);
    EXPECT_EQ(page.form()->apHotkeyWidgetLayout->count(), 6);
    EXPECT_EQ(page.findChildren<widgetHotkeyItem*>().size(), 12);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(page.form()->eptzSceneHotkeyWidgetLayout->itemAt(i)->widget(), page.eptzSceneItems()[i]);
        EXPECT_EQ(page.form()->apHotkeyWidgetLayout->itemAt(i)->widget(), page.apItems()[i]);
    }
    EXPECT_EQ(page.form()->des01->text(), "LAB_HOT_KEY_SETUP");

    area.show();
    area.hide();
    area.show();
    EXPECT_EQ(page.findChildren<widgetHotkeyItem*>().size(), 12);
    EXPECT_EQ(page.form()->des01->text(), "LAB_LUMISCOPE_HOTKEY_WARNING_TEXT\nLAB_HOT_KEY_SETUP");
    const QWidget* group = page.form()->apHotkeyWidget;
    // The page is as tall as its list (plus at most 20 pixels), so the scroll area reaches
    // every row.
    const int listBottom = group->mapTo(&page, QPoint(0, group->height())).y();
    EXPECT_GE(page.height(), listBottom);
    EXPECT_LE(page.height(), listBottom + 20);
    EXPECT_GT(listBottom, 12 * 67);

    QEvent languageChange(QEvent::LanguageChange);
    QApplication::sendEvent(&page, &languageChange);
    EXPECT_TRUE(page.form()->des01->text().startsWith("LAB_LUMISCOPE_HOTKEY_WARNING_TEXT\n"));
}

TEST(HotkeyPage, RestoreAllPutsBackEveryRowsDefaultSwitchedOff)
{
    resetAllHotkeys();
    panels::test::RecordingShell shell;
    const int& refreshes = shell.hotKeyInfoUpdates;
    GlobalSettingController* store = GlobalSettingController::singleton();
    store->setHotkeyAllowEptzScene03(true);
    store->setHotkeyEptzScene03(Qt::Key_Q, kControl | kAlt);
    store->setHotkeyAllowKeyStoneCorrection(true);
    store->setHotkeyKeyStoneCorrection(0x38, kControl | kKeypad);
    store->setHotkeyEptzScene08(Qt::Key_W, kControl | kShift); // no row: untouched
    store->setHotkeyAllowEptzScene08(true);

    WidgetAboutSettingHotKeyPage page;
    page.setAllHotKeyRestoreDefault();
    EXPECT_EQ(refreshes, 1);

    const std::pair<int, QString> defaults[] = {
        {100, " F1"}, {101, " F2"}, {102, " F3"}, {103, " F4"}, {104, " F6"}, {105, " F7"},
        {200, " 1"},  {300, " 2"},  {400, " 3"},  {500, " 4"},  {700, " 6"},  {800, " 7"}};
    QList<widgetHotkeyItem*> rows = page.eptzSceneItems() + page.apItems();
    ASSERT_EQ(rows.size(), 12);
    const int keys[] = {0x01000030, 0x01000031, 0x01000032, 0x01000033, 0x01000035, 0x01000036,
                        0x31,       0x32,       0x33,       0x34,       0x36,       0x37};
    for (int i = 0; i < 12; ++i) {
        SCOPED_TRACE(defaults[i].first);
        EXPECT_EQ(int(rows[i]->hotkeyType()), defaults[i].first);
        EXPECT_EQ(rows[i]->form()->txtHotkey->text(), defaults[i].second);
        EXPECT_FALSE(rows[i]->form()->cbHotkeyOnOff->isChecked());
        EXPECT_EQ(storedKey(defaults[i].first), keys[i]);
        EXPECT_EQ(storedModifiers(defaults[i].first), kControl);
        EXPECT_FALSE(storedAllow(defaults[i].first));
    }
    EXPECT_EQ(store->getHotkeyEptzScene08Key(), int(Qt::Key_W));
    EXPECT_EQ(store->getHotkeyEptzScene08Modifiers(), kControl | kShift);
    EXPECT_TRUE(store->getHotkeyAllowEptzScene08());
    EXPECT_TRUE(waitForEvent({"Ap", "HotKeyOnOff", "HotKey_KeyStoneCorrection_Off"}));
}

} // namespace

int main(int argc, char** argv)
{
    return runSettingsTests(argc, argv);
}
