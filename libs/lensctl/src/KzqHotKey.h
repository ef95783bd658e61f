// The global hot-key registry: hot keys identified by a virtual key code and modifier flags
// (the designed-for codes, see KeyCodes.h), registered with the system's grabber and
// dispatched to their target or task on press and release.
#pragma once

#include "SystemServices.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

namespace lensctl {

// Modifier flags of the designed-for event model.
enum : uint64_t {
    kCapsLockKeyMask = 0x10000,
    kShiftKeyMask = 0x20000,
    kControlKeyMask = 0x40000,
    kAlternateKeyMask = 0x80000,
    kCommandKeyMask = 0x100000,
    kNumericPadKeyMask = 0x200000,
};
// Modifier flags of the hot-key API.
enum : uint32_t {
    kCarbonCmdKey = 0x100,
    kCarbonShiftKey = 0x200,
    kCarbonAlphaLock = 0x400,
    kCarbonOptionKey = 0x800,
    kCarbonControlKey = 0x1000,
};

// The event handed to a hot key: a key-up event whose repeat flag tells press from release.
struct KzqKeyEvent {
    int type = 11;
    uint64_t modifierFlags = 0;
    double timestamp = 0;
    int windowNumber = -1;
    uint16_t keyCode = 0;
    bool isARepeat = false;  // set: pressed; clear: released
};

using KzqAction = void (*)(void* target, const KzqKeyEvent& event, void* object);
using KzqTask = std::function<void(const KzqKeyEvent&)>;

class KzqHotKey {
public:
    static std::shared_ptr<KzqHotKey> hotKeyWithKeyCode(uint16_t keyCode, uint64_t modifierFlags,
                                                        KzqTask task);
    ~KzqHotKey();

    void invokeWithEvent(const KzqKeyEvent& event);
    QString description() const;
    size_t hash() const { return size_t(keyCode_) ^ size_t(modifierFlags_); }
    bool isEqual(const KzqHotKey& other) const
    {
        return keyCode_ == other.keyCode_ && modifierFlags_ == other.modifierFlags_;
    }

    void* target() const { return target_; }
    KzqAction action() const { return action_; }
    void* object() const { return object_; }
    uint16_t keyCode() const { return keyCode_; }
    uint64_t modifierFlags() const { return modifierFlags_; }
    bool isRegistered() const { return registered_.load(); }
    uint32_t hotKeyID() const { return hotKeyID_.load(); }
    const KzqTask& task() const { return task_; }

private:
    friend class KzqHotKeyCenter;
    KzqHotKey() = default;
    void _setTarget(void* target) { target_ = target; }
    void _setAction(KzqAction action) { action_ = action; }
    void _setObject(void* object) { object_ = object; }
    void _setTask(KzqTask task) { task_ = std::move(task); }
    void _setKeyCode(uint16_t keyCode) { keyCode_ = keyCode; }
    void _setModifierFlags(uint64_t flags) { modifierFlags_ = flags; }

    void* target_ = nullptr;
    KzqAction action_ = nullptr;
    void* object_ = nullptr;
    KzqTask task_;
    uint16_t keyCode_ = 0;
    uint64_t modifierFlags_ = 0;
    // Written under the registry's lock, read by predicates that run without it.
    std::atomic<bool> registered_{false};  // the system registration exists
    std::atomic<uint32_t> hotKeyID_{0};
};

class KzqHotKeyCenter {
public:
    static KzqHotKeyCenter& sharedHotKeyCenter();
    // Test hook: drops every hot key and the grabber (the next use starts a new one).
    static void resetShared();

    // Nullptr when a hot key with the same code and flags is registered, or the system
    // refuses the combination.
    std::shared_ptr<KzqHotKey> registerHotKeyWithKeyCode(uint16_t keyCode, uint64_t flags, KzqTask task);
    std::shared_ptr<KzqHotKey> registerHotKeyWithKeyCode(uint16_t keyCode, uint64_t flags, void* target,
                                                         KzqAction action, void* object);
    std::shared_ptr<KzqHotKey> registerHotKey(const std::shared_ptr<KzqHotKey>& hotKey);
    void unregisterHotKey(const std::shared_ptr<KzqHotKey>& hotKey);
    void unregisterHotKeysMatching(const std::function<bool(const KzqHotKey&)>& predicate);
    void unregisterHotKeysWithTarget(void* target);
    void unregisterHotKeysWithTarget(void* target, KzqAction action);
    void unregisterHotKeyWithKeyCode(uint16_t keyCode, uint64_t flags);
    void unregisterAllHotKeys();
    bool hasRegisteredHotKeyWithKeyCode(uint16_t keyCode, uint64_t flags) const;
    std::vector<std::shared_ptr<KzqHotKey>> hotKeysMatching(
        const std::function<bool(const KzqHotKey&)>& predicate) const;
    std::vector<std::shared_ptr<KzqHotKey>> registeredHotKeys() const;

    // Text of a key under the current layout, from the grabber ("" without one).
    QString layoutKeyText(uint16_t keyCode, uint32_t carbonModifiers);

    // The system's hot-key events (the press and release handlers).
    void dispatch(uint32_t hotKeyId, bool pressed, uint64_t modifierFlags, double timestamp);

private:
    KzqHotKeyCenter() = default;
    // The helpers below expect mutex_ held.
    std::shared_ptr<KzqHotKey> _registerHotKey(const std::shared_ptr<KzqHotKey>& hotKey);
    void _unregister(KzqHotKey& hotKey);
    bool _hasRegisteredHotKeyWithKeyCode(uint16_t keyCode, uint64_t flags) const;
    bool ensureGrabber();

    // Guards the list and the grabber; no predicate, task or action runs under it, so any of
    // them may use the registry.
    mutable std::mutex mutex_;
    std::vector<std::shared_ptr<KzqHotKey>> _registeredHotKeys;
    uint32_t _nextHotKeyID = 1;
    std::unique_ptr<HotKeyGrabber> grabber_;
    bool grabberStarted_ = false;
};

void kzq_hotKeyHandler(uint32_t hotKeyId, uint64_t modifierFlags, double timestamp);
void kzq_hotKeyReleaseHandler(uint32_t hotKeyId, uint64_t modifierFlags, double timestamp);
QString KzqStringFromKeyCode(uint16_t keyCode, uint64_t modifierFlags);
uint32_t KzqCarbonModifierFlagsFromCocoaModifiers(uint64_t flags);

}  // namespace lensctl
