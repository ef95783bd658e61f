// The log hand-over of a library that has no log of its own: the callback (with its user data)
// a caller installed, set from any thread. A line is formatted into a fixed buffer and handed
// over with no lock held, so that the callback may install another one; nothing happens
// without a callback.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace lumisupport {

template <class Callback>
class CallbackLog {
public:
    void install(Callback callback, void *userData)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_callback = callback;
        m_userData = userData;
    }

    void write(const char *format, va_list args)
    {
        Callback callback = nullptr;
        void *userData = nullptr;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            callback = m_callback;
            userData = m_userData;
        }
        if (!callback)
            return;
        char line[512];
        std::vsnprintf(line, sizeof line, format, args);
        callback(line, userData);
    }

private:
    std::mutex m_mutex;
    Callback m_callback = nullptr;
    void *m_userData = nullptr;
};

} // namespace lumisupport
