// The global hot keys on a real X server (run under xvfb-run): the registry registers what the
// settings allow, key presses typed with XTest come out as one globalKeyPressed with the
// stored key and flags, presses close together are dropped, and a combination another X
// client holds is reported with the hot key's type.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QThread>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

#include <X11/keysym.h>

#include "AppIdentity.h"
#include "EventWait.h"
#include "GlobalSettingController.h"
#include "HotkeyFunction.h"

namespace {

// These are the bit values of Qt's keyboard modifiers, so they can be OR-ed into a stored
// combination and compared with int(currentModifiers()).
constexpr int kShift = 0x02000000;
constexpr int kControl = 0x04000000;
constexpr int kAlt = 0x08000000;
constexpr int kMeta = 0x10000000;
constexpr int kKeypad = 0x20000000;

bool waitUntil(const std::function<bool()>& condition, int timeoutMs)
{
    return lumi::test::waitEvents(condition, timeoutMs, {20, 5});
}

// For checks that nothing more happens: there is no condition to wait for, so a fixed time passes
// before the signals are counted.
void settle(int ms)
{
    lumi::test::serveEvents(ms, {20, 5});
}

// Another X client: types with XTest and can hold key grabs of its own.
class XClient {
public:
    // Opens a connection of its own to the display. The X server treats it as a client separate
    // from the Qt application, which is why its grabs can collide with the registry's.
    XClient()
    {
        m_connection = xcb_connect(nullptr, nullptr);
        m_symbols = xcb_key_symbols_alloc(m_connection);
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
    }
    // Closing the connection also ends its key grabs, so a test that stops early at an ASSERT
    // leaves no combination held for the next one.
    ~XClient()
    {
        xcb_key_symbols_free(m_symbols);
        xcb_disconnect(m_connection);
    }
    // Gives the first key code the current layout has for the symbol, or 0 if it has none. The
    // array comes from the library and is freed here.
    xcb_keycode_t code(uint32_t keysym)
    {
        xcb_keycode_t* codes = xcb_key_symbols_get_keycode(m_symbols, keysym);
        const xcb_keycode_t result = codes ? codes[0] : 0;
        free(codes);
        return result;
    }
    void key(uint32_t keysym, bool down)
    {
        // For key events the window and coordinates are not used, and XCB_CURRENT_TIME means
        // without delay.
        xcb_test_fake_input(m_connection, down ? XCB_KEY_PRESS : XCB_KEY_RELEASE, code(keysym), XCB_CURRENT_TIME,
                            XCB_NONE, 0, 0, 0);
        roundTrip();
    }
    // Holds the modifiers, taps the key, lets go.
    void chord(const std::vector<uint32_t>& modifiers, uint32_t keysym)
    {
        // The modifiers go down first so that they are part of the state when the key is pressed.
        // {XK_Control_L, XK_Shift_L} with XK_KP_3 gives Control down, Shift down, 3 down, 3 up,
        // Shift up, Control up.
        for (uint32_t m : modifiers) {
            key(m, true);
        }
        key(keysym, true);
        key(keysym, false);
        for (auto it = modifiers.rbegin(); it != modifiers.rend(); ++it) {
            key(*it, false);
        }
    }
    // Takes a modifier mask, unlike chord(), which takes key symbols. The checked request waits
    // for the server's verdict: no error means the grab is held, and an error comes back when
    // another client already holds the same key and modifiers.
    bool grab(uint32_t keysym, uint16_t modifiers)
    {
        xcb_generic_error_t* error = xcb_request_check(
            m_connection, xcb_grab_key_checked(m_connection, 1, m_root, modifiers, code(keysym), XCB_GRAB_MODE_ASYNC,
                                               XCB_GRAB_MODE_ASYNC));
        free(error);
        return !error;
    }
    // The round trip makes sure the server has let go of the combination before the caller goes
    // on.
    void ungrab(uint32_t keysym, uint16_t modifiers)
    {
        xcb_ungrab_key(m_connection, code(keysym), m_root, modifiers);
        roundTrip();
    }
    bool ok() const { return !xcb_connection_has_error(m_connection); }

private:
    // xcb only queues requests. The server handles one client's requests in order, so once this
    // small query is answered, everything sent before it has been processed.
    void roundTrip() { free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr)); }
    xcb_connection_t* m_connection;
    xcb_key_symbols_t* m_symbols;
    xcb_window_t m_root;
};

// Returns nullptr for a type that is not in the list; the callers use the result unchecked, so
// they must ask for listed types only.
HotkeyInfo* item(GlobalType::HotkeyType type)
{
    for (HotkeyInfo* info : HotkeyFunction::singleton()->m_listHotkey) {
        if (info->m_nType == type) {
            return info;
        }
    }
    return nullptr;
}

using Press = QList<QVariant>;
// Builds the arguments in the order QSignalSpy records them, so one comparison covers the whole
// signal.
Press press(int key, bool shift, bool control, bool alt, bool keypad)
{
    return Press{key, shift, control, alt, keypad};
}

// Each test gets a fresh X client, but the registry and the settings are singletons that keep
// their state from test to test. The tests therefore use different hot key types and digits; a new
// test should do the same.
class Hotkeys : public ::testing::Test {
protected:
    XClient m_x;
};

// First: the registry is created from an empty settings file.
TEST_F(Hotkeys, WithEmptySettingsNothingIsRegisteredInTheSixteenItems)
{
    HotkeyFunction* registry = HotkeyFunction::singleton();
    ASSERT_EQ(registry->m_listHotkey.size(), 16);
    QList<int> types;
    for (HotkeyInfo* info : registry->m_listHotkey) {
        types << int(info->m_nType);
        EXPECT_FALSE(info->m_hotkey.isRegistered()) << int(info->m_nType);
    }
    // The comparison includes the order of the list, not just its contents.
    EXPECT_EQ(types, (QList<int>{100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 500, 400, 300, 200, 700, 800}));
}

TEST_F(Hotkeys, AnXTestPressGivesOneGlobalKeyPressedWithTheStoredFlags)
{
    ASSERT_TRUE(m_x.ok());
    HotkeyFunction* registry = HotkeyFunction::singleton();
    QSignalSpy pressed(registry, &HotkeyFunction::globalKeyPressed);
    QSignalSpy errors(registry, &HotkeyFunction::RegestryHotKeyErrorMsg);

    GlobalSettingController::singleton()->setHotkeyFilter(0x32, kControl);
    GlobalSettingController::singleton()->setHotkeyAllowFilter(true);
    // UpdateKey takes the combination from the settings, so both setters must have run before it.
    registry->UpdateKey(GlobalType::HOTKEY_TYPE_FILTER);
    ASSERT_TRUE(item(GlobalType::HOTKEY_TYPE_FILTER)->m_hotkey.isRegistered());
    settle(200);
    m_x.chord({XK_Control_L}, XK_2);
    ASSERT_TRUE(waitUntil([&] { return pressed.size() >= 1; }, 5000));
    // Waiting stops at the first signal; this extra time lets a duplicate show up before the exact
    // count is checked.
    settle(300);
    ASSERT_EQ(pressed.size(), 1);
    EXPECT_EQ(pressed.at(0), press(0x32, false, true, false, false));
    // The key without Control is not the hot key.
    m_x.chord({}, XK_2);
    settle(400);
    EXPECT_EQ(pressed.size(), 1);

    // Digit 3 stored with Shift and Keypad: the key-pad's 3 (Page Down) with Shift and
    // Control; reported as the digit with the stored flags (no Control).
    GlobalSettingController::singleton()->setHotkeyFace2D(0x33, kShift | kKeypad);
    GlobalSettingController::singleton()->setHotkeyAllowFace2D(true);
    registry->UpdateKey(GlobalType::HOTKEY_TYPE_FACE2D);
    HotkeyInfo* face = item(GlobalType::HOTKEY_TYPE_FACE2D);
    ASSERT_TRUE(face->m_hotkey.isRegistered());
    EXPECT_EQ(face->m_hotkey.currentKey(), Qt::Key_PageDown);
    // Control was not stored: 0x22000000 in the settings is registered as 0x26000000.
    EXPECT_EQ(int(face->m_hotkey.currentModifiers()), kShift | kControl | kKeypad);
    settle(200);
    m_x.chord({XK_Control_L, XK_Shift_L}, XK_KP_3);
    ASSERT_TRUE(waitUntil([&] { return pressed.size() >= 2; }, 5000));
    EXPECT_EQ(pressed.at(1), press(0x33, true, false, false, true));
    // The digit 3 of the main keyboard is another key.
    settle(200);
    // The pause before this is longer than the 100 ms in which presses are dropped, so a press
    // wrongly taken for the hot key would be counted, not hidden.
    m_x.chord({XK_Control_L, XK_Shift_L}, XK_3);
    settle(400);
    EXPECT_EQ(pressed.size(), 2);
    EXPECT_EQ(errors.size(), 0);
}

TEST_F(Hotkeys, AltAndMetaRegisterAsAltAndControl)
{
    GlobalSettingController::singleton()->setHotkeyEptz(0x34, kAlt | kMeta);
    GlobalSettingController::singleton()->setHotkeyAllowEptz(true);
    HotkeyFunction::singleton()->UpdateKey(GlobalType::HOTKEY_TYPE_EPTZ);
    HotkeyInfo* eptz = item(GlobalType::HOTKEY_TYPE_EPTZ);
    ASSERT_TRUE(eptz->m_hotkey.isRegistered());
    EXPECT_EQ(eptz->m_hotkey.currentKey(), Qt::Key_4);
    // Meta turns into Control while Alt stays: 0x18000000 becomes 0x0C000000.
    EXPECT_EQ(int(eptz->m_hotkey.currentModifiers()), kAlt | kControl);
}

TEST_F(Hotkeys, PressesWithin100MsOfTheLastAreDropped)
{
    HotkeyFunction* registry = HotkeyFunction::singleton();
    QSignalSpy pressed(registry, &HotkeyFunction::globalKeyPressed);
    // The registry may still remember a press from an earlier test; 150 ms outlasts the 100 ms
    // limit.
    settle(150);
    // Calling the handler directly keeps X server delays out of the timing.
    registry->hotKeyActivatedAlert(Qt::Key_2, false, true, false, false);
    registry->hotKeyActivatedAlert(Qt::Key_2, false, true, false, false); // at once: dropped
    QThread::msleep(50);
    registry->hotKeyActivatedAlert(Qt::Key_2, false, true, false, false); // 50 ms: dropped
    EXPECT_EQ(pressed.size(), 1);
    QThread::msleep(150);
    // By now 150 ms have passed since the last call and 200 ms since the forwarded one. The
    // different key shows that the second signal comes from this call.
    registry->hotKeyActivatedAlert(Qt::Key_5, false, true, false, false); // 150 ms: forwarded
    ASSERT_EQ(pressed.size(), 2);
    EXPECT_EQ(pressed.at(1).at(0).toInt(), int(Qt::Key_5));
}

TEST_F(Hotkeys, UpdateKeyReleasesTheOldCombinationAndSwitchingOffUnregisters)
{
    HotkeyFunction* registry = HotkeyFunction::singleton();
    GlobalSettingController::singleton()->setHotkeyKeyStoneCorrection(0x36, kControl);
    GlobalSettingController::singleton()->setHotkeyAllowKeyStoneCorrection(true);
    registry->UpdateKey(GlobalType::HOTKEY_TYPE_KEYSTONE_CORRECTION);
    HotkeyInfo* keystone = item(GlobalType::HOTKEY_TYPE_KEYSTONE_CORRECTION);
    ASSERT_TRUE(keystone->m_hotkey.isRegistered());
    // While held, nobody else may grab Control+6.
    EXPECT_FALSE(m_x.grab(XK_6, XCB_MOD_MASK_CONTROL));

    // A new key: the old combination is free again, the new one taken.
    GlobalSettingController::singleton()->setHotkeyKeyStoneCorrection(0x38, kControl);
    registry->UpdateKey(GlobalType::HOTKEY_TYPE_KEYSTONE_CORRECTION);
    EXPECT_TRUE(keystone->m_hotkey.isRegistered());
    EXPECT_TRUE(m_x.grab(XK_6, XCB_MOD_MASK_CONTROL));
    m_x.ungrab(XK_6, XCB_MOD_MASK_CONTROL);
    EXPECT_FALSE(m_x.grab(XK_8, XCB_MOD_MASK_CONTROL));

    // Switched off: unregistered, and presses give nothing.
    GlobalSettingController::singleton()->setHotkeyAllowKeyStoneCorrection(false);
    registry->UpdateKey(GlobalType::HOTKEY_TYPE_KEYSTONE_CORRECTION);
    EXPECT_FALSE(keystone->m_hotkey.isRegistered());
    EXPECT_TRUE(m_x.grab(XK_8, XCB_MOD_MASK_CONTROL));
    // Without this release the test's own client would receive the Control+8 typed below, and the
    // count of 0 would prove nothing about the registry.
    m_x.ungrab(XK_8, XCB_MOD_MASK_CONTROL);
    QSignalSpy pressed(registry, &HotkeyFunction::globalKeyPressed);
    settle(200);
    m_x.chord({XK_Control_L}, XK_8);
    settle(500);
    EXPECT_EQ(pressed.size(), 0);
}

TEST_F(Hotkeys, ACombinationAnotherClientHoldsIsReportedWithTheType)
{
    // The foreign grab must be in place before UpdateKey tries to register the same combination.
    ASSERT_TRUE(m_x.grab(XK_7, XCB_MOD_MASK_CONTROL));
    HotkeyFunction* registry = HotkeyFunction::singleton();
    QSignalSpy errors(registry, &HotkeyFunction::RegestryHotKeyErrorMsg);
    GlobalSettingController::singleton()->setHotkeyAutoFocus(0x37, kControl);
    GlobalSettingController::singleton()->setHotkeyAllowAutoFocus(true);
    registry->UpdateKey(GlobalType::HOTKEY_TYPE_AUTO_FOCUS);
    // No events are served in between, so the report has to arrive before UpdateKey returns.
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors.at(0).at(0).toInt(), 800);
    EXPECT_FALSE(item(GlobalType::HOTKEY_TYPE_AUTO_FOCUS)->m_hotkey.isRegistered());
    // The stored settings stay as they were.
    EXPECT_EQ(GlobalSettingController::singleton()->getHotkeyAutoFocusKey(), 0x37);
    EXPECT_TRUE(GlobalSettingController::singleton()->getHotkeyAllowAutoFocus());

    // Qt's unknown key: neither registered nor reported.
    GlobalSettingController::singleton()->setHotkeyAiDenoise(0x01FFFFFF, kControl);
    GlobalSettingController::singleton()->setHotkeyAllowAiDenoise(true);
    registry->UpdateKey(GlobalType::HOTKEY_TYPE_AI_DENOISE);
    // Still the one report from Control+7; the unknown key added none.
    EXPECT_EQ(errors.size(), 1);
    EXPECT_FALSE(item(GlobalType::HOTKEY_TYPE_AI_DENOISE)->m_hotkey.isRegistered());
    m_x.ungrab(XK_7, XCB_MOD_MASK_CONTROL);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // Must come before the path below is asked for, because AppDataLocation depends on the
    // organization and application names.
    lumi::applyApplicationIdentity();
    // Clears settings left by an earlier run before a test creates the registry; the first test
    // relies on that.
    QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).removeRecursively();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
