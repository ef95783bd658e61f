/*
 * Registers a fixed table of key combinations with the hot-key center and turns each press into
 * pairs of Qt key codes for one callback. The center calls hotkeyAction, which passes the event to
 * hotkeyWithEvent; a press sends its pair and starts a timer, and a release stops it. The pair to
 * repeat is stored in ctrKey_ and funKey_, shared with the timer's ticks under mutex_, while
 * callbacks run outside the lock.
 */
#include "MacHotKeyManager.h"

#include "LensctlCommon.h"
#include "SharedInstance.h"

namespace lensctl {
namespace {

// These are the numeric values of Qt::Key_Control, Key_Alt and the arrow keys. Qt on macOS reports
// the Command key as Key_Control, which is why the Command rows send kQtControl.
constexpr int kQtControl = 0x01000021;
constexpr int kQtAlt = 0x01000023;
constexpr int kQtLeft = 0x01000012;
constexpr int kQtUp = 0x01000013;
constexpr int kQtRight = 0x01000014;
constexpr int kQtDown = 0x01000015;

// keyCode and flags are what the center registers; first and second are the codes sent to the
// callback in that order. repeats selects between resending while held and sending once.
struct HotKeyEntry {
    uint16_t keyCode;
    uint64_t flags;
    int first;
    int second;
    bool repeats;
};

// In registration order.
const HotKeyEntry kHotKeys[] = {
    {123, kCommandKeyMask, kQtControl, kQtLeft, true},
    {124, kCommandKeyMask, kQtControl, kQtRight, true},
    {125, kCommandKeyMask, kQtControl, kQtDown, true},
    {126, kCommandKeyMask, kQtControl, kQtUp, true},
    {37, kCommandKeyMask, kQtControl, 0x4C, false},
    {69, kCommandKeyMask, kQtControl, 0x2B, true},
    {78, kCommandKeyMask, kQtControl, 0x2D, true},
    {29, kAlternateKeyMask, kQtAlt, 0x30, false},
    {18, kAlternateKeyMask, kQtAlt, 0x31, false},
    {19, kAlternateKeyMask, kQtAlt, 0x32, false},
    {20, kAlternateKeyMask, kQtAlt, 0x33, false},
    {21, kAlternateKeyMask, kQtAlt, 0x34, false},
    {23, kAlternateKeyMask, kQtAlt, 0x35, false},
    {22, kAlternateKeyMask, kQtAlt, 0x36, false},
    {26, kAlternateKeyMask, kQtAlt, 0x37, false},
    {28, kAlternateKeyMask, kQtAlt, 0x38, false},
    {25, kAlternateKeyMask, kQtAlt, 0x39, false},
    {24, kCommandKeyMask, kQtControl, 0x2B, true},
    {27, kCommandKeyMask, kQtControl, 0x2D, true},
    {82, kAlternateKeyMask, kQtAlt, 0x30, false},
    {83, kAlternateKeyMask, kQtAlt, 0x31, false},
    {84, kAlternateKeyMask, kQtAlt, 0x32, false},
    {85, kAlternateKeyMask, kQtAlt, 0x33, false},
    {86, kAlternateKeyMask, kQtAlt, 0x34, false},
    {87, kAlternateKeyMask, kQtAlt, 0x35, false},
    {88, kAlternateKeyMask, kQtAlt, 0x36, false},
    {89, kAlternateKeyMask, kQtAlt, 0x37, false},
    {91, kAlternateKeyMask, kQtAlt, 0x38, false},
    {92, kAlternateKeyMask, kQtAlt, 0x39, false},
};


}  // namespace

std::shared_ptr<MacHotKeyManager> MacHotKeyManager::sharedInstance()
{
    return SharedInstance<MacHotKeyManager>::get([] {
        std::shared_ptr<MacHotKeyManager> manager(new MacHotKeyManager);
        manager->privateInit();
        return manager;
    });
}

void MacHotKeyManager::resetShared()
{
    // The center was given a raw pointer to the old manager as its target, so the keys are
    // unregistered while this local reference still keeps that manager alive.
    const std::shared_ptr<MacHotKeyManager> old = SharedInstance<MacHotKeyManager>::swap();
    if (old)
        old->hotKeyRegister(false);
}

MacHotKeyManager::~MacHotKeyManager()
{
    // The timer is taken out under the lock but destroyed after it, so a tick waiting for mutex_
    // in timerFire can still finish.
    std::unique_ptr<RepeatingTimer> timer;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        timer.swap(keyTimer_);
    }
}

void MacHotKeyManager::privateInit()
{
    hkCenter_ = &KzqHotKeyCenter::sharedHotKeyCenter();
}

void MacHotKeyManager::hotkeyAction(void* target, const KzqKeyEvent& event, void*)
{
    // The cast relies on hotKeyRegister passing this as the target.
    static_cast<MacHotKeyManager*>(target)->hotkeyWithEvent(event);
}

bool MacHotKeyManager::hotKeyRegister(bool enable)
{
    if (!hkCenter_)
        return false;
    // Goes through the whole table whichever rows were registered, so it also clears up after a
    // registration that stopped halfway.
    if (!enable) {
        for (const HotKeyEntry& entry : kHotKeys)
            hkCenter_->unregisterHotKeyWithKeyCode(entry.keyCode, entry.flags);
        return true;
    }
    for (const HotKeyEntry& entry : kHotKeys) {
        // Rows accepted before a refusal stay registered after the false result;
        // hotKeyRegister(false) removes them.
        if (!hkCenter_->registerHotKeyWithKeyCode(entry.keyCode, entry.flags, this, &hotkeyAction, nullptr)) {
            logLine("Unable to register hotkey");
            return false;
        }
    }
    logLine("Registered hotkey!");
    return true;
}

void MacHotKeyManager::hotkeyWithEvent(const KzqKeyEvent& event)
{
    logLine("key event: key %hu, flags 0x%llx, %s", event.keyCode,
            static_cast<unsigned long long>(event.modifierFlags), event.isARepeat ? "pressed" : "released");
    std::unique_ptr<RepeatingTimer> oldTimer;
    // isARepeat set means a press here, and clear means a release. The release of any key in the
    // table ends the repetition, whichever key started it.
    if (!event.isARepeat) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            oldTimer.swap(keyTimer_);
        }
        if (oldTimer)
            oldTimer->invalidate();
        return;
    }
    const HotKeyEntry* entry = nullptr;
    // Only the key code is compared, not the modifiers. That is enough because no key code occurs
    // twice in the table; a new row must keep it so.
    for (const HotKeyEntry& candidate : kHotKeys)
        if (candidate.keyCode == event.keyCode)
            entry = &candidate;
    HotKeyCallback callback;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Zeros make timerFire send nothing, so only repeating rows set the pair. Key 123 stores
        // kQtControl and kQtLeft, while key 18 leaves both at 0.
        ctrKey_ = 0;
        funKey_ = 0;
        if (entry && entry->repeats) {
            ctrKey_ = entry->first;
            funKey_ = entry->second;
        }
        callback = hotKeyCallbackFun_;
        oldTimer.swap(keyTimer_);
    }
    // One-time keys are sent here: key 18 calls back with kQtAlt, then 0x31, the code of "1".
    if (entry && !entry->repeats && callback) {
        callback(entry->first);
        callback(entry->second);
    }
    // The previous timer is stopped before the new pair is sent, and outside the lock, because its
    // ticks take mutex_ too.
    if (oldTimer)
        oldTimer->invalidate();
    oldTimer.reset();
    // Sends a repeating pair at once instead of leaving the first one to the timer.
    timerFire();
    // Also started for one-time keys, whose ticks find zeros and send nothing.
    auto timer = std::make_unique<RepeatingTimer>(100, [this] { timerFire(); });
    std::lock_guard<std::mutex> lock(mutex_);
    keyTimer_ = std::move(timer);
}

void MacHotKeyManager::timerFire()
{
    int first, second;
    HotKeyCallback callback;
    {
        // Copies the pair and callback together, so a tick cannot mix codes of two presses, and
        // lets the callback call setHotKeyCallbackFun without deadlocking.
        std::lock_guard<std::mutex> lock(mutex_);
        first = ctrKey_;
        second = funKey_;
        callback = hotKeyCallbackFun_;
    }
    if (first && second && callback) {
        callback(first);
        callback(second);
    }
}

void MacHotKeyManager::setHotKeyCallbackFun(HotKeyCallback callback)
{
    std::lock_guard<std::mutex> lock(mutex_);
    hotKeyCallbackFun_ = callback;
}

int MacHotKeyManager::ctrKey() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return ctrKey_;
}

int MacHotKeyManager::funKey() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return funKey_;
}

}  // namespace lensctl
