// Global hot keys on a real X server (run under xvfb-run): key presses made with XTest reach
// the registered hot keys, and stop reaching them once they are unregistered.
#include "HotKeyTestSupport.h"

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

#include <X11/keysym.h>

#include <chrono>
#include <cstdlib>
#include <thread>

using namespace lensctl;
using namespace lensctl::testing;

namespace {

// Presses and releases keys through the XTEST extension, as a user would type them.
class Keyboard {
public:
    Keyboard()
    {
        connection_ = xcb_connect(nullptr, nullptr);
        symbols_ = xcb_key_symbols_alloc(connection_);
    }
    ~Keyboard()
    {
        xcb_key_symbols_free(symbols_);
        xcb_disconnect(connection_);
    }
    bool ok() const { return !xcb_connection_has_error(connection_); }
    void key(uint32_t keysym, bool down)
    {
        xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols_, keysym);
        ASSERT_TRUE(codes && codes[0] != XCB_NO_SYMBOL);
        xcb_test_fake_input(connection_, down ? XCB_KEY_PRESS : XCB_KEY_RELEASE, codes[0], XCB_CURRENT_TIME,
                            XCB_NONE, 0, 0, 0);
        free(codes);
        free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));  // round trip
    }
    void tap(uint32_t modifier, uint32_t keysym)
    {
        key(modifier, true);
        key(keysym, true);
        key(keysym, false);
        key(modifier, false);
    }

private:
    xcb_connection_t* connection_;
    xcb_key_symbols_t* symbols_;
};

class X11HotKeys : public HotKeyTest {
protected:
    void SetUp() override
    {
        LensctlTest::SetUp();
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            GTEST_SKIP() << "needs an X server (run under xvfb-run)";
        system->useXcbGrabber(true);
        startManager();
    }
    Keyboard keyboard;
};

TEST_F(X11HotKeys, PressesReachRegisteredKeysUntilUnregistered)
{
    ASSERT_TRUE(keyboard.ok());
    ASSERT_TRUE(manager->hotKeyRegister(true));

    // Control+Up held: Control, Up at once, and the pair again on every repeat (each 100 ms)
    // for as long as the keys are down. The keys stay down until three repeats have come, however
    // long a loaded machine takes to deliver them.
    keyboard.key(XK_Control_L, true);
    keyboard.key(XK_Up, true);
    std::vector<int> held;
    collectKeys(held, 8, 20000);
    keyboard.key(XK_Up, false);
    keyboard.key(XK_Control_L, false);
    // What was on its way when the keys went up arrives; then the keys fall quiet.
    auto quietFor = [](int ms) {
        std::vector<int> late;
        for (int waited = 0; waited < ms; waited += 20) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            const std::vector<int> more = takeKeys();
            if (!more.empty()) {
                late.insert(late.end(), more.begin(), more.end());
                waited = 0;
            }
            if (late.size() > 64) {
                break;
            }
        }
        return late;
    };
    const std::vector<int> late = quietFor(400);
    held.insert(held.end(), late.begin(), late.end());
    ASSERT_GE(held.size(), 8u);
    ASSERT_EQ(held.size() % 2, 0u);
    for (size_t i = 0; i < held.size(); i += 2) {
        EXPECT_EQ(held[i], kControl) << i;
        EXPECT_EQ(held[i + 1], kUp) << i;
    }
    // Real time passes on purpose: a repeat timer left running fires every tenth of a second.
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    EXPECT_TRUE(takeKeys().empty()) << "repeats after release";

    // Alt+5 and Alt+keypad 5 deliver Alt, '5' once each: the four keys come (however long
    // the server takes to pass them on), and nothing more once they are quiet.
    keyboard.tap(XK_Alt_L, XK_5);
    keyboard.tap(XK_Alt_L, XK_KP_5);
    std::vector<int> digits;
    collectKeys(digits, 4, 20000);
    const std::vector<int> extra = quietFor(200);
    digits.insert(digits.end(), extra.begin(), extra.end());
    EXPECT_EQ(digits, (std::vector<int>{kAlt, 0x35, kAlt, 0x35}));

    // Unregistered, the keys reach nothing: real time passes on purpose, in which keys that
    // still reached a grab would have been delivered.
    manager->hotKeyRegister(false);
    keyboard.tap(XK_Alt_L, XK_5);
    keyboard.tap(XK_Control_L, XK_Up);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_TRUE(takeKeys().empty());
}

}  // namespace
