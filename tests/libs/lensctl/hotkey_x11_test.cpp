// Global hot keys on a real X server (run under xvfb-run): key presses made with XTest reach
// the registered hot keys, and stop reaching them once they are unregistered.
#include "LensctlTestSupport.h"

#include "MacHotKeyManager.h"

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

std::mutex keysMutex;
std::vector<int> keys;

void recordKey(int key)
{
    std::lock_guard<std::mutex> lock(keysMutex);
    keys.push_back(key);
}

std::vector<int> takeKeys()
{
    std::lock_guard<std::mutex> lock(keysMutex);
    return std::exchange(keys, {});
}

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

constexpr int kControl = 0x01000021;
constexpr int kAlt = 0x01000023;
constexpr int kUp = 0x01000013;

class X11HotKeys : public LensctlTest {
protected:
    void SetUp() override
    {
        LensctlTest::SetUp();
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            GTEST_SKIP() << "needs an X server (run under xvfb-run)";
        system->useXcbGrabber(true);
        takeKeys();
        manager = MacHotKeyManager::sharedInstance();
        manager->setHotKeyCallbackFun(&recordKey);
    }
    void TearDown() override
    {
        manager.reset();
        LensctlTest::TearDown();
    }
    std::shared_ptr<MacHotKeyManager> manager;
    Keyboard keyboard;
};

TEST_F(X11HotKeys, PressesReachRegisteredKeysUntilUnregistered)
{
    ASSERT_TRUE(keyboard.ok());
    ASSERT_TRUE(manager->hotKeyRegister(true));

    // Control+Up held for 350 ms: Control, Up at once and again every 100 ms.
    keyboard.key(XK_Control_L, true);
    keyboard.key(XK_Up, true);
    std::this_thread::sleep_for(std::chrono::milliseconds(350));
    keyboard.key(XK_Up, false);
    keyboard.key(XK_Control_L, false);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const std::vector<int> held = takeKeys();
    ASSERT_GE(held.size(), 6u);
    ASSERT_LE(held.size(), 10u);
    EXPECT_EQ(held[0], kControl);
    EXPECT_EQ(held[1], kUp);
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    EXPECT_TRUE(takeKeys().empty()) << "repeats after release";

    // Alt+5 and Alt+keypad 5 deliver Alt, '5' once each.
    keyboard.tap(XK_Alt_L, XK_5);
    keyboard.tap(XK_Alt_L, XK_KP_5);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(takeKeys(), (std::vector<int>{kAlt, 0x35, kAlt, 0x35}));

    manager->hotKeyRegister(false);
    keyboard.tap(XK_Alt_L, XK_5);
    keyboard.tap(XK_Control_L, XK_Up);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_TRUE(takeKeys().empty());
}

}  // namespace
