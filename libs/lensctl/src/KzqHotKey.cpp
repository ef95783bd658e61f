/*
 * Keeps one process-wide registry of hot keys and connects it to the grabber that watches the
 * keyboard for the system. Registering starts the grabber on first use, asks it for the
 * combination under a fresh ID and adds the hot key to the list only if that succeeds. Grabber
 * events come back through the two handler functions into dispatch, which looks the ID up in a
 * copy of the list and invokes the hot key's action or task. One mutex guards the list and the
 * grabber, and it is released before predicates, actions and tasks run. The functions at the end
 * turn a code and its flags into display text and convert between the two flag layouts.
 */
#include "KzqHotKey.h"

#include "KeyCodes.h"
#include "LensctlCommon.h"

#include <QStringList>

#include <algorithm>

namespace lensctl {

std::shared_ptr<KzqHotKey> KzqHotKey::hotKeyWithKeyCode(uint16_t keyCode, uint64_t modifierFlags, KzqTask task)
{
    std::shared_ptr<KzqHotKey> hotKey(new KzqHotKey);
    hotKey->_setKeyCode(keyCode);
    hotKey->_setModifierFlags(modifierFlags);
    hotKey->_setTask(std::move(task));
    return hotKey;
}

KzqHotKey::~KzqHotKey() = default;

// A target with an action takes precedence over the task. With only one of the two set, the task
// is used, and a hot key with neither ignores the event.
void KzqHotKey::invokeWithEvent(const KzqKeyEvent& event)
{
    if (target_ && action_)
        action_(target_, event, object_);
    else if (task_)
        task_(event);
}

QString KzqHotKey::description() const
{
    QStringList flags;
    if (modifierFlags_ & kControlKeyMask)
        flags << QStringLiteral("NSControlKeyMask");
    if (modifierFlags_ & kCommandKeyMask)
        flags << QStringLiteral("NSCommandKeyMask");
    if (modifierFlags_ & kShiftKeyMask)
        flags << QStringLiteral("NSShiftKeyMask");
    if (modifierFlags_ & kAlternateKeyMask)
        flags << QStringLiteral("NSAlternateKeyMask");
    // Same test as in invokeWithEvent, so the text names the callback that would really run.
    const QString invokes = (target_ && action_)
                                ? QString::asprintf("[%p %p]", target_, reinterpret_cast<void*>(action_))
                                : QStringLiteral("(block)");
    return QString::asprintf("<KzqHotKey: %p>\n\t(key: %hu\n\tflags: ", static_cast<const void*>(this), keyCode_)
           + QStringLiteral("(%1)").arg(flags.join(QStringLiteral(" | ")))
           + QStringLiteral("\n\tinvokes: %1)").arg(invokes);
}

// ---------------------------------------------------------------------------------------

namespace {
KzqHotKeyCenter*& centerSlot()
{
    static KzqHotKeyCenter* center = nullptr;
    return center;
}
std::mutex& centerMutex()
{
    static std::mutex m;
    return m;
}
}  // namespace

KzqHotKeyCenter& KzqHotKeyCenter::sharedHotKeyCenter()
{
    std::lock_guard<std::mutex> lock(centerMutex());
    // Lives for the process, like the system's event dispatcher it stands for.
    if (!centerSlot())
        centerSlot() = new KzqHotKeyCenter;
    return *centerSlot();
}

// The hot keys go first, while the grabber is still in place, because _unregister skips the system
// call once grabber_ is null. The ID counter is not reset, so later registrations get IDs not used
// before.
void KzqHotKeyCenter::resetShared()
{
    KzqHotKeyCenter& center = sharedHotKeyCenter();
    center.unregisterAllHotKeys();
    // The grabber is moved out under the lock but stopped after it is released, so a callback
    // waiting for mutex_ in dispatch can still finish while stop() runs.
    std::unique_ptr<HotKeyGrabber> grabber;
    {
        std::lock_guard<std::mutex> lock(center.mutex_);
        grabber.swap(center.grabber_);
        center.grabberStarted_ = false;
    }
    if (grabber)
        grabber->stop();
}

// Creates and starts the grabber on demand. If start() fails, the object is kept and the next
// registration tries to start it again. Without a grabber from services(), registration fails.
bool KzqHotKeyCenter::ensureGrabber()
{
    if (grabberStarted_)
        return true;
    if (!grabber_)
        grabber_ = services()->createHotKeyGrabber();
    if (!grabber_)
        return false;
    grabberStarted_ = grabber_->start([](uint32_t id, bool pressed, uint64_t flags, double timestamp) {
        if (pressed)
            kzq_hotKeyHandler(id, flags, timestamp);
        else
            kzq_hotKeyReleaseHandler(id, flags, timestamp);
    });
    return grabberStarted_;
}

// The duplicate check and the registration share one lock, so two threads cannot both find the
// combination free and register it twice.
std::shared_ptr<KzqHotKey> KzqHotKeyCenter::registerHotKeyWithKeyCode(uint16_t keyCode, uint64_t flags,
                                                                      KzqTask task)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (_hasRegisteredHotKeyWithKeyCode(keyCode, flags))
        return nullptr;
    return _registerHotKey(KzqHotKey::hotKeyWithKeyCode(keyCode, flags, std::move(task)));
}

std::shared_ptr<KzqHotKey> KzqHotKeyCenter::registerHotKeyWithKeyCode(uint16_t keyCode, uint64_t flags,
                                                                      void* target, KzqAction action,
                                                                      void* object)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (_hasRegisteredHotKeyWithKeyCode(keyCode, flags))
        return nullptr;
    // The hot key gets an empty task, since invokeWithEvent will call the action with the target
    // and object set below.
    std::shared_ptr<KzqHotKey> hotKey = KzqHotKey::hotKeyWithKeyCode(keyCode, flags, nullptr);
    hotKey->_setTarget(target);
    hotKey->_setAction(action);
    hotKey->_setObject(object);
    return _registerHotKey(hotKey);
}

std::shared_ptr<KzqHotKey> KzqHotKeyCenter::registerHotKey(const std::shared_ptr<KzqHotKey>& hotKey)
{
    std::lock_guard<std::mutex> lock(mutex_);
    return _registerHotKey(hotKey);
}

// Unlike the code-and-flags overloads, which return null for a duplicate, this hands back the hot
// key already registered with the same code and flags. Callers of registerHotKey must therefore
// use the returned pointer, which may not be the one they passed in.
std::shared_ptr<KzqHotKey> KzqHotKeyCenter::_registerHotKey(const std::shared_ptr<KzqHotKey>& hotKey)
{
    if (!hotKey)
        return nullptr;
    for (const std::shared_ptr<KzqHotKey>& existing : _registeredHotKeys)
        if (existing->isEqual(*hotKey))
            return existing;
    if (!ensureGrabber())
        return nullptr;
    // The counter advances only after the grabber accepts, so a refused combination leaves the ID
    // for the next attempt and the hot key unchanged.
    const uint32_t id = _nextHotKeyID;
    if (!grabber_->registerHotKey(hotKey->keyCode(),
                                  KzqCarbonModifierFlagsFromCocoaModifiers(hotKey->modifierFlags()), id))
        return nullptr;
    hotKey->registered_ = true;
    hotKey->hotKeyID_ = id;
    ++_nextHotKeyID;
    _registeredHotKeys.push_back(hotKey);
    return hotKey;
}

// Only a hot key marked registered reaches the grabber, so calling this twice, or with a hot key
// that was never registered, has no system effect. Clearing the flag also makes dispatch pass over
// it in a list copied earlier.
void KzqHotKeyCenter::_unregister(KzqHotKey& hotKey)
{
    if (hotKey.registered_ && grabber_)
        grabber_->unregisterHotKey(hotKey.hotKeyID_);
    hotKey.registered_ = false;
}

void KzqHotKeyCenter::unregisterHotKey(const std::shared_ptr<KzqHotKey>& hotKey)
{
    if (!hotKey)
        return;
    std::lock_guard<std::mutex> lock(mutex_);
    _unregister(*hotKey);
    _registeredHotKeys.erase(std::remove(_registeredHotKeys.begin(), _registeredHotKeys.end(), hotKey),
                             _registeredHotKeys.end());
}

void KzqHotKeyCenter::unregisterHotKeysMatching(const std::function<bool(const KzqHotKey&)>& predicate)
{
    // Works on a snapshot and takes the lock anew for each hot key. unregisterHotKey locks mutex_
    // itself, so this loop must not run with the mutex held.
    for (const std::shared_ptr<KzqHotKey>& hotKey : hotKeysMatching(predicate))
        unregisterHotKey(hotKey);
}

void KzqHotKeyCenter::unregisterHotKeysWithTarget(void* target)
{
    unregisterHotKeysMatching([target](const KzqHotKey& k) { return k.target() == target; });
}

void KzqHotKeyCenter::unregisterHotKeysWithTarget(void* target, KzqAction action)
{
    unregisterHotKeysMatching(
        [target, action](const KzqHotKey& k) { return k.target() == target && k.action() == action; });
}

void KzqHotKeyCenter::unregisterHotKeyWithKeyCode(uint16_t keyCode, uint64_t flags)
{
    unregisterHotKeysMatching(
        [keyCode, flags](const KzqHotKey& k) { return k.keyCode() == keyCode && k.modifierFlags() == flags; });
}

void KzqHotKeyCenter::unregisterAllHotKeys()
{
    unregisterHotKeysMatching([](const KzqHotKey&) { return true; });
}

bool KzqHotKeyCenter::hasRegisteredHotKeyWithKeyCode(uint16_t keyCode, uint64_t flags) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return _hasRegisteredHotKeyWithKeyCode(keyCode, flags);
}

bool KzqHotKeyCenter::_hasRegisteredHotKeyWithKeyCode(uint16_t keyCode, uint64_t flags) const
{
    return std::any_of(_registeredHotKeys.begin(), _registeredHotKeys.end(), [&](const auto& k) {
        return k->keyCode() == keyCode && k->modifierFlags() == flags;
    });
}

std::vector<std::shared_ptr<KzqHotKey>> KzqHotKeyCenter::hotKeysMatching(
    const std::function<bool(const KzqHotKey&)>& predicate) const
{
    // The predicate is the caller's code: it sees a copy of the list, taken under the lock.
    std::vector<std::shared_ptr<KzqHotKey>> result;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        result = _registeredHotKeys;
    }
    // Filtering happens after the lock is released, so the predicate may call the registry without
    // deadlocking. A hot key may be unregistered meanwhile; the shared pointers in the copy keep
    // it alive.
    result.erase(std::remove_if(result.begin(), result.end(),
                                [&](const std::shared_ptr<KzqHotKey>& k) { return !predicate(*k); }),
                 result.end());
    return result;
}

std::vector<std::shared_ptr<KzqHotKey>> KzqHotKeyCenter::registeredHotKeys() const
{
    return hotKeysMatching([](const KzqHotKey& k) { return k.isRegistered(); });
}

// Takes mutex_, so it must not be called with the lock held. A grabber that isn't running or that
// returns no text leads to the US layout, where only Shift matters.
QString KzqHotKeyCenter::layoutKeyText(uint16_t keyCode, uint32_t carbonModifiers)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (grabberStarted_ && grabber_) {
            const QString text = grabber_->keyText(keyCode, carbonModifiers);
            if (!text.isEmpty())
                return text;
        }
    }
    return usLayoutKeyText(keyCode, carbonModifiers & kCarbonShiftKey);
}

void KzqHotKeyCenter::dispatch(uint32_t hotKeyId, bool pressed, uint64_t modifierFlags, double timestamp)
{
    // The registered flag is checked along with the ID because an unregistered hot key keeps its
    // old ID. An event arriving after its hot key was removed thus finds nothing and is dropped.
    std::vector<std::shared_ptr<KzqHotKey>> selected =
        hotKeysMatching([hotKeyId](const KzqHotKey& k) { return k.isRegistered() && k.hotKeyID() == hotKeyId; });
    if (selected.size() > 1)
        logLine("ERROR!");
    if (selected.empty())
        return;
    KzqKeyEvent event;
    event.modifierFlags = modifierFlags;
    event.timestamp = timestamp;
    event.keyCode = selected.front()->keyCode();
    event.isARepeat = pressed;
    // The selected list holds a shared pointer, so the hot key survives this call even if its own
    // action unregisters it.
    selected.front()->invokeWithEvent(event);
}

void kzq_hotKeyHandler(uint32_t hotKeyId, uint64_t modifierFlags, double timestamp)
{
    KzqHotKeyCenter::sharedHotKeyCenter().dispatch(hotKeyId, true, modifierFlags, timestamp);
}

void kzq_hotKeyReleaseHandler(uint32_t hotKeyId, uint64_t modifierFlags, double timestamp)
{
    KzqHotKeyCenter::sharedHotKeyCenter().dispatch(hotKeyId, false, modifierFlags, timestamp);
}

// Puts modifier symbols first, in the order Control, Alternate, Shift, Command, then the key.
// Flags 0x120000 (Shift and Command) with a function key give the symbols of codes 56 and 55
// followed by the key's own symbol.
QString KzqStringFromKeyCode(uint16_t keyCode, uint64_t modifierFlags)
{
    QString text;
    if (modifierFlags & kControlKeyMask)
        text += symbolForKeyCode(59);
    if (modifierFlags & kAlternateKeyMask)
        text += symbolForKeyCode(58);
    if (modifierFlags & kShiftKeyMask)
        text += symbolForKeyCode(56);
    if (modifierFlags & kCommandKeyMask)
        text += symbolForKeyCode(55);
    // These four codes are the modifier keys whose symbols are used above. Stopping here keeps a
    // modifier recorded as the key from appearing twice.
    if (keyCode == 55 || keyCode == 56 || keyCode == 58 || keyCode == 59)
        return text;
    const QString symbol = symbolForKeyCode(keyCode);
    if (!symbol.isEmpty())
        return text + symbol;
    return text
           + KzqHotKeyCenter::sharedHotKeyCenter().layoutKeyText(
               keyCode, KzqCarbonModifierFlagsFromCocoaModifiers(modifierFlags));
}

// Maps each flag separately, so 0x120000 (Command 0x100000, Shift 0x20000) becomes 0x300 (0x100
// and 0x200). The numeric pad flag has no counterpart and is dropped.
uint32_t KzqCarbonModifierFlagsFromCocoaModifiers(uint64_t flags)
{
    uint32_t carbon = 0;
    if (flags & kCommandKeyMask)
        carbon |= kCarbonCmdKey;
    if (flags & kShiftKeyMask)
        carbon |= kCarbonShiftKey;
    if (flags & kCapsLockKeyMask)
        carbon |= kCarbonAlphaLock;
    if (flags & kAlternateKeyMask)
        carbon |= kCarbonOptionKey;
    if (flags & kControlKeyMask)
        carbon |= kCarbonControlKey;
    return carbon;
}

}  // namespace lensctl
