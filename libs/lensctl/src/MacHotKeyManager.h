// The library's fixed camera-control hot keys: each press becomes one or two Qt key codes
// for the hot-key callback; arrows, plus and minus repeat every 0.1 s while held.
#pragma once

#include "KzqHotKey.h"
#include "TaskThread.h"

#include <memory>
#include <mutex>

namespace lensctl {

class MacHotKeyManager {
public:
    using HotKeyCallback = void (*)(int qtKey);

    static std::shared_ptr<MacHotKeyManager> sharedInstance();
    static void resetShared();
    ~MacHotKeyManager();

    // true registers the table in order (stopping at the first refusal); false removes it.
    bool hotKeyRegister(bool enable);
    void hotkeyWithEvent(const KzqKeyEvent& event);
    void timerFire();
    void setHotKeyCallbackFun(HotKeyCallback callback);

    int ctrKey() const;
    int funKey() const;

private:
    MacHotKeyManager() = default;
    void privateInit();
    static void hotkeyAction(void* target, const KzqKeyEvent& event, void* object);

    mutable std::mutex mutex_;
    int ctrKey_ = 0;
    int funKey_ = 0;
    HotKeyCallback hotKeyCallbackFun_ = nullptr;
    KzqHotKeyCenter* hkCenter_ = nullptr;
    std::unique_ptr<RepeatingTimer> keyTimer_;
};

}  // namespace lensctl
