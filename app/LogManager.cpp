/*
 * Brings the messages of Qt, GLib and the audio effect library into the program's log, each
 * translated to one of its levels and dropped early when that level is off. routeMessagesToLog
 * installs the handlers before a file is open; a LogManager then opens the file, installs the Qt
 * handler again and remembers the one it replaced. Its destructor puts that one back before it
 * closes the log.
 */
#include "LogManager.h"

#include "AppLog.h"

#include <sonicfx/Log.h>

#include <QDir>

#include <glib.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace {

int levelOf(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg:
        return lumi::log::DEBUG;
    case QtInfoMsg:
        return lumi::log::INFO;
    case QtWarningMsg:
        return lumi::log::WARNING;
    case QtCriticalMsg:
        return lumi::log::ERR;
    case QtFatalMsg:
        return lumi::log::FATAL;
    }
    return lumi::log::WARNING;
}

void routeQtMessage(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    const int level = levelOf(type);
    if (lumi::log::enabled(level)) {
        std::string text;
        // Messages without a category of their own carry "default" and get no prefix.
        if (context.category && std::strcmp(context.category, "default") != 0) {
            text = std::string("[") + context.category + "] ";
        }
        text += message.toStdString();
        // Release builds carry no file, line or function in the context.
        lumi::log::write(level, context.file ? context.file : "qt", context.line,
                         context.function ? context.function : "message", text);
    }
    // Outside the level test, so a fatal message ends the process even when its level is off; the
    // flush comes first because abort() runs no destructors.
    if (type == QtFatalMsg) {
        lumi::log::flush();
        std::abort();
    }
}

// GLib's messages (GLib, GStreamer and their plug-ins) would go to standard error alone.
GLogWriterOutput routeGLibMessage(GLogLevelFlags flags, const GLogField* fields, gsize count, gpointer)
{
    // Tested from the most severe bit down, since flags can carry more than the level bit. GLib's
    // error level becomes ERR, not FATAL, and what matches no test becomes DEBUG.
    const int level = (flags & (G_LOG_LEVEL_ERROR | G_LOG_LEVEL_CRITICAL)) ? lumi::log::ERR
                      : (flags & G_LOG_LEVEL_WARNING)                        ? lumi::log::WARNING
                      : (flags & (G_LOG_LEVEL_MESSAGE | G_LOG_LEVEL_INFO))   ? lumi::log::INFO
                                                                             : lumi::log::DEBUG;
    if (!lumi::log::enabled(level)) {
        return G_LOG_WRITER_HANDLED;
    }
    std::string domain = "glib";
    std::string text;
    for (gsize i = 0; i < count; ++i) {
        const char* value = static_cast<const char*>(fields[i].value);
        if (!value) {
            continue;
        }
        // A negative length marks a NUL-terminated string; otherwise the value is exactly that
        // many bytes and may lack the terminator.
        const std::string field = fields[i].length < 0 ? std::string(value) : std::string(value, size_t(fields[i].length));
        if (std::strcmp(fields[i].key, "MESSAGE") == 0) {
            text = field;
        } else if (std::strcmp(fields[i].key, "GLIB_DOMAIN") == 0) {
            domain = field;
        }
    }
    lumi::log::write(level, "glib", 0, domain.c_str(), text);
    return G_LOG_WRITER_HANDLED;
}

// The audio effect library writes no log of its own: its lines come here.
void routeSonicfxLine(const char* line, void*)
{
    if (lumi::log::enabled(lumi::log::WARNING)) {
        lumi::log::write(lumi::log::WARNING, "sonicfx", 0, "libsonicfx", line);
    }
}

void routeGLibMessages()
{
    // GLib takes one writer per process.
    static std::atomic<bool> installed{false};
    if (!installed.exchange(true)) {
        g_log_set_writer_func(routeGLibMessage, nullptr, nullptr);
    }
}

} // namespace

void LogManager::routeMessagesToLog()
{
    routeGLibMessages();
    sonicfx::setLogCallback(routeSonicfxLine, nullptr);
    qInstallMessageHandler(routeQtMessage);
}

LogManager::LogManager(const QString& folder)
{
    routeGLibMessages();
    sonicfx::setLogCallback(routeSonicfxLine, nullptr);
    const QString logFolder = folder.isEmpty() ? QDir::tempPath() : folder;
    lumi::log::setEnabled(lumi::log::DEBUG, false);
    if (!lumi::log::initialize(logFolder, filePrefix())) {
        LOG(ERR) << "the log file cannot be created in " << logFolder << "; the log goes to standard error";
    }
    // After routeMessagesToLog the handler replaced here is routeQtMessage itself, so the
    // destructor leaves it installed.
    m_previousHandler = qInstallMessageHandler(routeQtMessage);
}

LogManager::~LogManager()
{
    qInstallMessageHandler(m_previousHandler);
    lumi::log::shutdown();
}
