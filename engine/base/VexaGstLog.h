// The engine's own log: one static entry point for every engine class, a level filter, and
// either a queue drained by the log thread every 200 ms or an immediate write.
#pragma once

#include <QDateTime>
#include <QList>
#include <QMutex>
#include <QString>
#include <QThread>
#include <atomic>
#include <cstdio>

#include "VexaGstCommon.h"
#include "mediaforge_export.h"

// One queued line.
class MEDIAFORGE_EXPORT VexaGstLogMessage {
public:
    VexaGstLogMessage(QDateTime time, const char* tag, LOG_LEVEL level, const char* function,
                      int line, const char* text);
    LOG_LEVEL getLevel() const { return m_level; }
    QString getLog() const;
    static QString levelName(int level);

private:
    QString m_tag;
    LOG_LEVEL m_level;
    QString m_function;
    int m_line;
    QString m_text;
    QDateTime m_time;
};

class MEDIAFORGE_EXPORT VexaGstLog : public QThread {
public:
    VexaGstLog();
    ~VexaGstLog() override;

    static void open(LOG_LEVEL level, LOG_TYPE type, QString path);
    static void writeLog(const char* tag, LOG_LEVEL level, const char* function, int line,
                         const char* text);
    static void writeLog(VexaGstLogMessage* message);
    static void writeLog(QString text);
    // Waits until the log thread has written every queued line; drains the queue itself when
    // no log thread runs, so it never waits for ever.
    static void flush();
    static void close();
    void stop();
    // From now on every line is written at once (used when the log thread has ended for good).
    static void writeImmediately() { logType.store(LOG_TYPE_IMMEDIATE); }

    // True when a line of this level would be written (or when the engine is not initialised,
    // so that the caller reaches writeLog and the use-before-init stop).
    static bool passes(int level)
    {
        return !enableLog.load(std::memory_order_relaxed) || level <= logLevel.load(std::memory_order_relaxed);
    }

protected:
    void run() override;

private:
    static void drainLocked();

    std::atomic<bool> m_stop{false};

    static std::atomic<bool> enableLog;
    static std::atomic<int> logLevel;
    static std::atomic<int> logType;
    static FILE* pLogFile;
    // Never destroyed: the log thread may still run while the process exits.
    static QMutex& logMutex;
    static QList<VexaGstLogMessage*>& logMessageList;
    static std::atomic<bool> threadRunning;
};

// Engine classes write their lines through these macros: the level test comes first, so a
// dropped line costs one comparison and no formatting.
#define VEXA_LOG(tag, level, ...)                                                               \
    do {                                                                                         \
        if (VexaGstLog::passes(level)) {                                                         \
            VexaGstLog::writeLog(tag, static_cast<LOG_LEVEL>(level), __func__, __LINE__,         \
                                 QString::asprintf(__VA_ARGS__).toUtf8().constData());           \
        }                                                                                        \
    } while (0)
#define VEXA_ENTER(tag, level) VEXA_LOG(tag, level, "Enter")
#define VEXA_LEAVE(tag, level) VEXA_LOG(tag, level, "Leave")

// Writes "Enter" now and "Leave" when the scope ends (every return path).
class VexaGstScopeTrace {
public:
    VexaGstScopeTrace(const char* tag, LOG_LEVEL level, const char* function, int line)
        : m_tag(tag), m_level(level), m_function(function), m_line(line)
    {
        if (VexaGstLog::passes(level)) {
            VexaGstLog::writeLog(tag, level, function, line, "Enter");
        }
    }
    ~VexaGstScopeTrace()
    {
        if (VexaGstLog::passes(m_level)) {
            VexaGstLog::writeLog(m_tag, m_level, m_function, m_line, "Leave");
        }
    }
    VexaGstScopeTrace(const VexaGstScopeTrace&) = delete;
    VexaGstScopeTrace& operator=(const VexaGstScopeTrace&) = delete;

private:
    const char* m_tag;
    LOG_LEVEL m_level;
    const char* m_function;
    int m_line;
};
#define VEXA_TRACE(tag, level) VexaGstScopeTrace vexaScopeTrace_(tag, level, __func__, __LINE__)
