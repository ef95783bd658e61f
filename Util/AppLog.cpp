// The program's log over spdlog: one asynchronous logger with one rotating file sink,
// registered under the id "g3log" (the default logger id the log files have always carried).
//
// Before the file is open, lines go to standard error and are kept (a bounded number) to be
// written into the file first when it opens. A line repeated in a row is written once, then
// one line saying how many times it came again.
#include "AppLog.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

#include <spdlog/async.h>
#include <spdlog/sinks/rotating_file_sink.h>
#include <spdlog/spdlog.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>

namespace lumi::log {
namespace {

constexpr const char* kLoggerId = "g3log";

std::atomic<bool> g_debugOn{false};
std::atomic<bool> g_infoOn{true};
std::atomic<bool> g_warningOn{true};
std::atomic<bool> g_errOn{true};
std::atomic<bool> g_fatalOn{true};

std::mutex g_lock; // guards g_logger and g_filePath
std::shared_ptr<spdlog::logger> g_logger;
QString g_filePath;

// Lines written before the file opened, for the file.
struct EarlyLine {
    spdlog::log_clock::time_point time;
    spdlog::level::level_enum level;
    std::string text;
};
constexpr size_t kEarlyLineLimit = 2000;
std::mutex g_earlyLock;
// Never destroyed: threads may still log while the process's statics are torn down.
std::deque<EarlyLine>& g_earlyLines = *new std::deque<EarlyLine>;
size_t g_earlyDropped = 0;
bool g_everOpened = false; // after the first file, lines with no file go to standard error only

// The last line written and how often it came again since (guarded by g_repeatLock, which is
// also held while a line is handed on, so that lines keep their order).
std::mutex g_repeatLock;
struct LastLine {
    std::string head; // "LEVEL [place]"
    std::string text;
    spdlog::level::level_enum level = spdlog::level::info;
    long repeats = 0;
    std::chrono::steady_clock::time_point firstRepeat;
};
LastLine& g_last = *new LastLine; // never destroyed, as g_earlyLines
constexpr auto kRepeatReportInterval = std::chrono::seconds(10);

std::atomic<bool>* flagOf(int level)
{
    switch (level) {
    case DEBUG: return &g_debugOn;
    case INFO: return &g_infoOn;
    case WARNING: return &g_warningOn;
    case ERR: return &g_errOn;
    case FATAL: return &g_fatalOn;
    default: return nullptr;
    }
}

// The path below the source tree ("app/main.cpp").
const char* shortPath(const char* file)
{
#ifdef LUMI_SOURCE_ROOT
    const size_t rootLength = std::strlen(LUMI_SOURCE_ROOT);
    if (std::strncmp(file, LUMI_SOURCE_ROOT, rootLength) == 0) {
        return file + rootLength;
    }
#endif
    // Ninja hands the compiler paths relative to the build folder ("../app/main.cpp").
    while (std::strncmp(file, "../", 3) == 0 || std::strncmp(file, "./", 2) == 0) {
        file += file[1] == '.' ? 3 : 2;
    }
    // A compile served from the compiler cache of another checkout carries that checkout's
    // absolute path: the path from the tree's first top folder on.
    if (file[0] == '/') {
        static const char* const kTopFolders[] = {"app/",    "Manager/", "UiController/", "FunctionWidget/",
                                                  "Util/",   "engine/",  "libs/",         "plugins/",
                                                  "platform/", "assist/", "tests/",       "bench/"};
        for (const char* slash = std::strchr(file, '/'); slash; slash = std::strchr(slash + 1, '/')) {
            for (const char* top : kTopFolders) {
                if (std::strncmp(slash + 1, top, std::strlen(top)) == 0) {
                    return slash + 1;
                }
            }
        }
    }
    return file;
}

// Hands one formatted line to the file, or to standard error (and the early lines) before
// the file is open.
void emitLine(spdlog::level::level_enum level, const std::string& line)
{
    // Held across the look-up, so that a line is never kept after initialize() took the
    // early lines (lock order: g_earlyLock, then g_lock).
    std::lock_guard<std::mutex> early(g_earlyLock);
    std::shared_ptr<spdlog::logger> logger;
    {
        std::lock_guard<std::mutex> guard(g_lock);
        logger = g_logger;
    }
    if (logger) {
        logger->log(level, "{}", line);
        return;
    }
    std::fprintf(stderr, "%s\n", line.c_str());
    if (g_everOpened) {
        return;
    }
    if (g_earlyLines.size() >= kEarlyLineLimit) {
        g_earlyLines.pop_front();
        ++g_earlyDropped;
    }
    g_earlyLines.push_back({spdlog::log_clock::now(), level, line});
}

// Writes how often the last line came again, if it did (g_repeatLock held).
void emitRepeats()
{
    if (g_last.repeats > 0) {
        emitLine(g_last.level, g_last.head + "\t(the line above came " + std::to_string(g_last.repeats) + " more times)");
        g_last.repeats = 0;
    }
}

} // namespace

const char* levelText(int level)
{
    switch (level) {
    case DEBUG: return "DEBUG";
    case INFO: return "INFO";
    case WARNING: return "WARNING";
    case ERR: return "ERROR";
    case FATAL: return "FATAL";
    default: return "UNKNOWN";
    }
}

bool enabled(int level)
{
    std::atomic<bool>* flag = flagOf(level);
    return flag && flag->load(std::memory_order_relaxed);
}

void setEnabled(int level, bool on)
{
    if (std::atomic<bool>* flag = flagOf(level)) {
        flag->store(on);
    }
}

bool initialize(const QString& folder, const QString& prefix, size_t maxFileBytes, size_t maxFiles)
{
    std::lock_guard<std::mutex> early(g_earlyLock);
    std::lock_guard<std::mutex> guard(g_lock);
    if (g_logger) {
        return true;
    }
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    const QString path = QDir(folder).filePath(prefix + QStringLiteral(".g3log.") + stamp + QStringLiteral(".log"));
    try {
        if (!spdlog::thread_pool()) {
            spdlog::init_thread_pool(8192, 1);
        }
        // Past maxFileBytes the file moves to "<name>.1.log" (the older ones one number up) and a
        // new one starts; at most maxFiles older ones are kept.
        auto sink = std::make_shared<spdlog::sinks::rotating_file_sink_mt>(QFile::encodeName(path).toStdString(),
                                                                           maxFileBytes, maxFiles);
        auto logger = std::make_shared<spdlog::async_logger>(kLoggerId, sink, spdlog::thread_pool(),
                                                             spdlog::async_overflow_policy::block);
        // Time stamp by spdlog; level, place and text are formatted by write().
        logger->set_pattern("%Y/%m/%d %H:%M:%S %f\t%v");
        logger->set_level(spdlog::level::trace);
        // Each line reaches the file at once (the worker thread writes it, not the log site).
        logger->flush_on(spdlog::level::trace);
        // What was written before the file opened comes first, with its own time.
        {
            if (g_earlyDropped > 0) {
                logger->log(spdlog::level::warn, "WARNING [Util/AppLog.cpp->initialize:0]\t{} earlier lines were left out",
                            g_earlyDropped);
            }
            for (const EarlyLine& line : g_earlyLines) {
                logger->log(line.time, spdlog::source_loc(), line.level, line.text);
            }
            g_earlyLines.clear();
            g_earlyDropped = 0;
            g_everOpened = true;
        }
        g_logger = logger;
        g_filePath = path;
    } catch (const spdlog::spdlog_ex& e) {
        std::fprintf(stderr, "lumiscope: cannot open the log file %s (%s); logging to standard error\n",
                     qPrintable(path), e.what());
        return false;
    }
    return true;
}

void shutdown()
{
    {
        std::lock_guard<std::mutex> repeat(g_repeatLock);
        emitRepeats();
        g_last = LastLine();
    }
    std::shared_ptr<spdlog::logger> logger;
    {
        std::lock_guard<std::mutex> guard(g_lock);
        logger.swap(g_logger);
        g_filePath.clear();
    }
    if (logger) {
        logger->flush();
        // The worker thread writes what is queued before the pool goes.
        spdlog::shutdown();
    }
}

bool isInitialized()
{
    std::lock_guard<std::mutex> guard(g_lock);
    return g_logger != nullptr;
}

QString currentFilePath()
{
    std::lock_guard<std::mutex> guard(g_lock);
    return g_filePath;
}

void flush()
{
    {
        std::lock_guard<std::mutex> repeat(g_repeatLock);
        emitRepeats();
    }
    std::shared_ptr<spdlog::logger> logger;
    {
        std::lock_guard<std::mutex> guard(g_lock);
        logger = g_logger;
    }
    if (logger) {
        logger->flush();
    }
}

void write(int level, const char* file, int line, const char* function, const std::string& text)
{
    const spdlog::level::level_enum spLevel = level >= ERR ? spdlog::level::err
                                              : level >= WARNING ? spdlog::level::warn
                                              : level >= INFO ? spdlog::level::info
                                                              : spdlog::level::debug;
    std::string head = std::string(levelText(level)) + " [" + shortPath(file) + "->" + function + ":" +
                       std::to_string(line) + "]";
    std::lock_guard<std::mutex> repeat(g_repeatLock);
    if (head == g_last.head && text == g_last.text) {
        // The same line again: counted, and the count written now and then while it goes on.
        const auto now = std::chrono::steady_clock::now();
        if (g_last.repeats++ == 0) {
            g_last.firstRepeat = now;
        } else if (now - g_last.firstRepeat >= kRepeatReportInterval) {
            emitRepeats();
        }
        return;
    }
    emitRepeats();
    emitLine(spLevel, head + "\t" + text);
    g_last.head = std::move(head);
    g_last.text = text;
    g_last.level = spLevel;
}

} // namespace lumi::log
