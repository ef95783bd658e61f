// A process-wide instance of T behind its own mutex: made on first use, swapped out when the
// services are replaced. The instance that goes is handed back, so that the caller lets it go
// outside the lock (its destructor may reach the services again).
#pragma once

#include <memory>
#include <mutex>

namespace lensctl {

template <class T>
class SharedInstance {
public:
    // The instance; `make` makes it (under the lock) when there is none.
    template <class Make>
    static std::shared_ptr<T> get(Make make)
    {
        State& s = state();
        std::lock_guard<std::mutex> lock(s.mutex);
        if (!s.instance)
            s.instance = make();
        return s.instance;
    }

    // Puts `replacement` in the instance's place and answers the one that was there.
    static std::shared_ptr<T> swap(std::shared_ptr<T> replacement = nullptr)
    {
        State& s = state();
        std::lock_guard<std::mutex> lock(s.mutex);
        s.instance.swap(replacement);
        return replacement;
    }

private:
    struct State {
        std::mutex mutex;
        std::shared_ptr<T> instance;
    };
    static State& state()
    {
        static State s;
        return s;
    }
};

}  // namespace lensctl
