// What the hot-key tests share: the keys the hot-key manager delivers, recorded from its
// callback and collected until enough came, the key codes they use, and a fixture that installs
// the recording on the manager.
#pragma once

#include "LensctlTestSupport.h"
#include "MacHotKeyManager.h"
#include "Notifier.h"

#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace lensctl::testing {

constexpr int kControl = 0x01000021;
constexpr int kAlt = 0x01000023;
constexpr int kUp = 0x01000013;

class HotKeyTest : public LensctlTest {
protected:
    void SetUp() override
    {
        LensctlTest::SetUp();
        startManager();
    }
    void TearDown() override
    {
        manager.reset();
        LensctlTest::TearDown();
    }

    // Forgets the keys delivered so far and records the manager's from now on.
    void startManager()
    {
        takeKeys();
        manager = MacHotKeyManager::sharedInstance();
        manager->setHotKeyCallbackFun(&recordKey);
    }

    // The keys delivered since the last call, in order.
    static std::vector<int> takeKeys()
    {
        std::lock_guard<std::mutex> lock(keysMutex());
        return std::exchange(keys(), {});
    }

    // Adds the keys delivered to `into` until it holds `count` of them or `timeoutMs` passed;
    // false on time-out.
    static bool collectKeys(std::vector<int>& into, size_t count, int timeoutMs)
    {
        return keysDelivered().waitFor(
            [&] {
                const std::vector<int> more = takeKeys();
                into.insert(into.end(), more.begin(), more.end());
                return into.size() >= count;
            },
            timeoutMs);
    }

    std::shared_ptr<MacHotKeyManager> manager;

private:
    static std::mutex& keysMutex()
    {
        static std::mutex mutex;
        return mutex;
    }
    static std::vector<int>& keys()
    {
        static std::vector<int> delivered;
        return delivered;
    }
    // Wakes collectKeys as each key comes.
    static lumi::test::Notifier& keysDelivered()
    {
        static lumi::test::Notifier notifier;
        return notifier;
    }
    static void recordKey(int key)
    {
        {
            std::lock_guard<std::mutex> lock(keysMutex());
            keys().push_back(key);
        }
        keysDelivered().notify();
    }
};

}  // namespace lensctl::testing
