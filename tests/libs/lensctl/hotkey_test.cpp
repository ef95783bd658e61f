// The hot-key registry and the library's camera-control keys, driven through the fake
// grabber: key codes, repeats while held, refusals, key texts.
#include "HotKeyTestSupport.h"

#include "KzqHotKey.h"

#include <chrono>
#include <thread>

using namespace lensctl;
using namespace lensctl::testing;

namespace {

class HotKeys : public HotKeyTest {};

// A held arrow repeats (every tenth of a second; how many repeats a moment holds depends on the
// machine, so the test waits for a few) until it is released, each repeat the same pair.
TEST_F(HotKeys, HeldArrowRepeatsUntilRelease)
{
    ASSERT_TRUE(manager->hotKeyRegister(true));
    fake::FakeHotKeyGrabber* grabber = system->grabber();
    ASSERT_NE(grabber, nullptr);
    EXPECT_EQ(grabber->registeredCount(), 29u);

    ASSERT_TRUE(grabber->press(126, kCarbonCmdKey));
    std::vector<int> held;
    EXPECT_TRUE(collectKeys(held, 6, 30000));
    grabber->release(126, kCarbonCmdKey);
    // What was delivered up to the release, then nothing more. The release comes back once the
    // repeat timer has stopped (its thread joined, a repeat under way finished): all of it is
    // here now.
    const std::vector<int> last = takeKeys();
    held.insert(held.end(), last.begin(), last.end());
    ASSERT_GE(held.size(), 6u);
    ASSERT_EQ(held.size() % 2, 0u);
    for (size_t i = 0; i + 1 < held.size(); i += 2) {
        EXPECT_EQ(held[i], kControl);
        EXPECT_EQ(held[i + 1], kUp);
    }
    // Real time passes here on purpose: a timer left running repeats every tenth of a second.
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    EXPECT_TRUE(takeKeys().empty());
}

TEST_F(HotKeys, DigitsAndKeypadDigitsDeliverOnce)
{
    ASSERT_TRUE(manager->hotKeyRegister(true));
    fake::FakeHotKeyGrabber* grabber = system->grabber();
    for (uint16_t code : {uint16_t(23), uint16_t(87)}) {
        ASSERT_TRUE(grabber->press(code, kCarbonOptionKey));
        grabber->release(code, kCarbonOptionKey);
        // Delivered while the press was handled; the release has stopped the timer.
        EXPECT_EQ(takeKeys(), (std::vector<int>{kAlt, 0x35}));
    }
    manager->hotKeyRegister(false);
    EXPECT_EQ(grabber->registeredCount(), 0u);
    EXPECT_FALSE(grabber->press(23, kCarbonOptionKey));
}

TEST_F(HotKeys, RefusedCombinationEndsTheRegistration)
{
    KzqHotKeyCenter::sharedHotKeyCenter().registerHotKeyWithKeyCode(0, 0, [](const KzqKeyEvent&) {});
    system->grabber()->refuse(37, kCarbonCmdKey);  // Command+L is taken elsewhere
    takeLog();
    EXPECT_FALSE(manager->hotKeyRegister(true));
    EXPECT_TRUE(takeLog().contains(QStringLiteral("Unable to register hotkey")));
    EXPECT_EQ(system->grabber()->registeredCount(), 1u + 4u);  // the four arrows stay
}

TEST_F(HotKeys, RegistryRefusesASecondRegistrationOfThePair)
{
    KzqHotKeyCenter& center = KzqHotKeyCenter::sharedHotKeyCenter();
    int calls = 0;
    auto first = center.registerHotKeyWithKeyCode(37, kCommandKeyMask, [&](const KzqKeyEvent& e) {
        EXPECT_EQ(e.keyCode, 37);
        ++calls;
    });
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(center.registerHotKeyWithKeyCode(37, kCommandKeyMask, [](const KzqKeyEvent&) {}), nullptr);
    EXPECT_EQ(center.registerHotKey(KzqHotKey::hotKeyWithKeyCode(37, kCommandKeyMask, nullptr)), first);
    EXPECT_TRUE(center.hasRegisteredHotKeyWithKeyCode(37, kCommandKeyMask));
    system->grabber()->press(37, kCarbonCmdKey);
    EXPECT_EQ(calls, 1);
    center.unregisterHotKey(first);
    EXPECT_FALSE(system->grabber()->press(37, kCarbonCmdKey));
    EXPECT_TRUE(first->description().contains(QStringLiteral("flags: (NSCommandKeyMask)")));
}

// The registry's callers' code (a hot key's task, a predicate) runs with its lock released:
// each may use the registry again, and a re-entry under a plain lock would hang here (CTest's
// time-out reports it).
TEST_F(HotKeys, TasksAndPredicatesMayUseTheRegistry)
{
    KzqHotKeyCenter& center = KzqHotKeyCenter::sharedHotKeyCenter();
    std::shared_ptr<KzqHotKey> replacement;
    int presses = 0;
    // Command+L gives way to Command+K when it is pressed.
    auto first = center.registerHotKeyWithKeyCode(37, kCommandKeyMask, [&](const KzqKeyEvent&) {
        ++presses;
        center.unregisterHotKeyWithKeyCode(37, kCommandKeyMask);
        replacement = center.registerHotKeyWithKeyCode(40, kCommandKeyMask, [&](const KzqKeyEvent&) { ++presses; });
    });
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(system->grabber()->press(37, kCarbonCmdKey));
    ASSERT_NE(replacement, nullptr);
    EXPECT_EQ(presses, 1);
    EXPECT_FALSE(first->isRegistered());
    EXPECT_FALSE(system->grabber()->press(37, kCarbonCmdKey));
    ASSERT_TRUE(system->grabber()->press(40, kCarbonCmdKey));
    EXPECT_EQ(presses, 2);

    // Predicates that ask the registry about what they are given.
    const auto asked = center.hotKeysMatching([&](const KzqHotKey& k) {
        return center.hasRegisteredHotKeyWithKeyCode(k.keyCode(), k.modifierFlags());
    });
    EXPECT_EQ(asked, std::vector<std::shared_ptr<KzqHotKey>>{replacement});
    center.unregisterHotKeysMatching([&](const KzqHotKey& k) {
        return !center.hotKeysMatching([&](const KzqHotKey& other) { return &other == &k; }).empty();
    });
    EXPECT_TRUE(center.registeredHotKeys().empty());
    EXPECT_FALSE(replacement->isRegistered());
    EXPECT_EQ(system->grabber()->registeredCount(), 0u);
}

TEST(KeyText, ModifierSymbolsThenTheKey)
{
    EXPECT_EQ(KzqStringFromKeyCode(123, kCommandKeyMask | kShiftKeyMask), QStringLiteral("⇧⌘←"));
    EXPECT_EQ(KzqStringFromKeyCode(55, kCommandKeyMask), QStringLiteral("⌘"));
    EXPECT_EQ(KzqStringFromKeyCode(122, kControlKeyMask | kAlternateKeyMask), QStringLiteral("⌃⌥F1"));
    EXPECT_EQ(KzqStringFromKeyCode(37, 0), QStringLiteral("l"));
    EXPECT_EQ(KzqStringFromKeyCode(18, kShiftKeyMask), QStringLiteral("⇧!"));
    EXPECT_EQ(KzqCarbonModifierFlagsFromCocoaModifiers(kCommandKeyMask | kAlternateKeyMask | kControlKeyMask),
              uint32_t(kCarbonCmdKey | kCarbonOptionKey | kCarbonControlKey));
}

}  // namespace
