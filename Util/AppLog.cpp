// The program's log over spdlog: one asynchronous logger with one file sink, registered under
// the id "g3log" (the default logger id the log files have always carried).
#include "AppLog.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

#include <spdlog/async.h>
#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/spdlog.h>

#include <atomic>
#include <cstdio>
#include <cstring>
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
    return file;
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

bool initialize(const QString& folder, const QString& prefix)
{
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
        auto sink = std::make_shared<spdlog::sinks::basic_file_sink_mt>(QFile::encodeName(path).toStdString(), false);
        auto logger = std::make_shared<spdlog::async_logger>(kLoggerId, sink, spdlog::thread_pool(),
                                                             spdlog::async_overflow_policy::block);
        // Time stamp by spdlog; level, place and text are formatted by write().
        logger->set_pattern("%Y/%m/%d %H:%M:%S %f\t%v");
        logger->set_level(spdlog::level::trace);
        // Each line reaches the file at once (the worker thread writes it, not the log site).
        logger->flush_on(spdlog::level::trace);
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
    std::shared_ptr<spdlog::logger> logger;
    {
        std::lock_guard<std::mutex> guard(g_lock);
        logger = g_logger;
    }
    const spdlog::level::level_enum spLevel = level >= ERR ? spdlog::level::err
                                              : level >= WARNING ? spdlog::level::warn
                                              : level >= INFO ? spdlog::level::info
                                                              : spdlog::level::debug;
    if (logger) {
        logger->log(spLevel, "{} [{}->{}:{}]\t{}", levelText(level), shortPath(file), function, line, text);
    } else {
        std::fprintf(stderr, "%s [%s->%s:%d]\t%s\n", levelText(level), shortPath(file), function, line, text.c_str());
    }
}

} // namespace lumi::log
