// The main program's log: LOG(level) << ... writes one line to the log file that LogManager
// opens (an asynchronous spdlog file sink). Every log site tests its level before it builds
// the line, so disabled levels (DEBUG by default) cost one atomic read.
//
// File:  <folder>/<prefix>.g3log.<YYYYMMDD-HHMMSS>.log, one per start; past kMaxFileBytes it
//        moves to <...>.1.log (older ones one number up, kMaxFiles kept) and a new one starts
// Line:  YYYY/MM/DD hh:mm:ss uuuuuu<TAB>LEVEL [file->function:line]<TAB>text
//
// A line repeated in a row is written once, followed by one line with the same head saying
// how many more times it came ("(the line above came N more times)").
// Lines written before the log is opened go to standard error and, when it opens, first into
// the file; lines after it is closed go to standard error.
#pragma once

#include <QByteArray>
#include <QString>

#include <sstream>
#include <string>
#include <type_traits>

namespace lumi::log {

// The program's levels by value; ERR is the program's own level, written as "ERROR".
enum Level : int { DEBUG = 100, INFO = 300, WARNING = 500, ERR = 700, FATAL = 1000 };

const char* levelText(int level);
bool enabled(int level);
void setEnabled(int level, bool on);

constexpr size_t kMaxFileBytes = size_t(10) << 20;
constexpr size_t kMaxFiles = 3;

// Opens the log file in `folder` and makes it the target of every log site. False (with a
// line on standard error) when the file cannot be created: lines then go to standard error.
bool initialize(const QString& folder, const QString& prefix, size_t maxFileBytes = kMaxFileBytes,
                size_t maxFiles = kMaxFiles);
// Flushes and closes the file; later lines go to standard error.
void shutdown();
bool isInitialized();
// The file opened by initialize, empty when none.
QString currentFilePath();
// Waits until every line written so far is in the file (tests and shut-down).
void flush();

void write(int level, const char* file, int line, const char* function, const std::string& text);

// One line under construction; written when it goes out of scope.
class Capture {
public:
    Capture(int level, const char* file, int line, const char* function)
        : m_level(level), m_file(file), m_line(line), m_function(function) {}
    ~Capture() { write(m_level, m_file, m_line, m_function, m_stream.str()); }
    Capture(const Capture&) = delete;
    Capture& operator=(const Capture&) = delete;

    Capture& operator<<(const QString& text) { m_stream << text.toStdString(); return *this; }
    Capture& operator<<(const QByteArray& bytes) { m_stream << bytes.toStdString(); return *this; }
    Capture& operator<<(const char* text) { m_stream << (text ? text : "(null)"); return *this; }
    template <typename T>
    Capture& operator<<(const T& value)
    {
        m_stream << value;
        return *this;
    }

private:
    int m_level;
    const char* m_file;
    int m_line;
    const char* m_function;
    std::ostringstream m_stream;
};

} // namespace lumi::log

#define LOG(level)                                                                                 \
    if (!::lumi::log::enabled(::lumi::log::level)) {                                               \
    } else                                                                                         \
        ::lumi::log::Capture(::lumi::log::level, __FILE__, __LINE__, __func__)
