// Catches what the process writes to standard error (file descriptor 2) while it lives: the
// descriptor is pointed at a temporary file and put back on destruction.
#pragma once

#include <cstdio>
#include <string>
#include <unistd.h>

namespace lumi::test {

class StandardErrorCapture {
public:
    StandardErrorCapture()
    {
        std::fflush(stderr);
        m_file = std::tmpfile();
        m_saved = ::dup(STDERR_FILENO);
        if (m_file && m_saved >= 0) {
            ::dup2(::fileno(m_file), STDERR_FILENO);
        }
    }
    ~StandardErrorCapture()
    {
        restore();
        if (m_file) {
            std::fclose(m_file);
        }
    }
    StandardErrorCapture(const StandardErrorCapture&) = delete;
    StandardErrorCapture& operator=(const StandardErrorCapture&) = delete;

    bool active() const { return m_file && m_saved >= 0; }

    // Puts standard error back and gives everything written meanwhile.
    std::string take()
    {
        restore();
        std::string text;
        if (!m_file) {
            return text;
        }
        std::rewind(m_file);
        char buffer[4096];
        size_t n = 0;
        while ((n = std::fread(buffer, 1, sizeof buffer, m_file)) > 0) {
            text.append(buffer, n);
        }
        return text;
    }

private:
    void restore()
    {
        if (m_saved >= 0) {
            std::fflush(stderr);
            ::dup2(m_saved, STDERR_FILENO);
            ::close(m_saved);
            m_saved = -1;
        }
    }

    std::FILE* m_file = nullptr;
    int m_saved = -1;
};

} // namespace lumi::test
