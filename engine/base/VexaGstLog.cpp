/*
 * Carries log lines from engine threads to a file or to Qt's message functions. A line that passes
 * the level filter becomes a message object, which is either written at once or appended to a
 * shared list that the log thread empties at intervals. The list and the open file are static and
 * guarded by logMutex, so the static calls work without an instance at hand. A VexaGstLog must
 * have been constructed before the first tagged line, because construction is what enables
 * logging.
 */
#include "VexaGstLog.h"

#include <QFile>
#include <QtGlobal>
#include <cstdlib>

#include "VexaGstEngineState.h"

std::atomic<bool> VexaGstLog::enableLog{false};
std::atomic<int> VexaGstLog::logLevel{LOG_LEVEL_DEBUG2};
// In queue mode, lines logged before the thread starts stay in the list until run() or flush()
// drains them.
std::atomic<int> VexaGstLog::logType{LOG_TYPE_QUEUE};
FILE* VexaGstLog::pLogFile = nullptr;
QMutex& VexaGstLog::logMutex = *new QMutex;
QList<VexaGstLogMessage*>& VexaGstLog::logMessageList = *new QList<VexaGstLogMessage*>;
std::atomic<bool> VexaGstLog::threadRunning{false};

namespace {
// Used both as the log thread's pause and as the polling step in flush().
constexpr int kDrainIntervalMs = 200;
// flush() gives the log thread this long before it writes the remaining lines itself.
constexpr int kFlushWaitLimitMs = 5000;

QString fromLatin1OrEmpty(const char* s) { return s ? QString::fromLatin1(s) : QString(); }

// "yyyy-MM-dd hh:mm:ss.zzz" without the locale: QDateTime::toString(format) goes through the
// system locale, whose data Qt destroys with its other globals when the process ends, and lines
// are still written then (the log thread drained them with an empty time, or crashed).
QString timeText(const QDateTime& time)
{
    const QDate d = time.date();
    const QTime t = time.time();
    return QString::asprintf("%04d-%02d-%02d %02d:%02d:%02d.%03d", d.year(), d.month(), d.day(), t.hour(), t.minute(),
                             t.second(), t.msec());
}
} // namespace

// Copies every string, because a queued message outlives the caller's buffers: VEXA_LOG passes a
// pointer into a temporary that is gone once writeLog returns.
VexaGstLogMessage::VexaGstLogMessage(QDateTime time, const char* tag, LOG_LEVEL level,
                                     const char* function, int line, const char* text)
    : m_tag(fromLatin1OrEmpty(tag)),
      m_level(level),
      m_function(fromLatin1OrEmpty(function)),
      m_line(line),
      // Texts carry file names and device names: read them as UTF-8 (plain ASCII is the same).
      m_text(text ? QString::fromUtf8(text) : QString()),
      m_time(std::move(time))
{
}

QString VexaGstLogMessage::levelName(int level)
{
    switch (level) {
    case LOG_LEVEL_CRITICAL: return QStringLiteral("CRITICAL");
    case LOG_LEVEL_ERROR: return QStringLiteral("ERROR");
    case LOG_LEVEL_WARNING: return QStringLiteral("WARNING");
    case LOG_LEVEL_INFO: return QStringLiteral("INFO");
    case LOG_LEVEL_DEBUG: return QStringLiteral("DEBUG");
    case LOG_LEVEL_DEBUG2: return QStringLiteral("DEBUG2");
    default: return QStringLiteral("UNKNOWN");
    }
}

QString VexaGstLogMessage::getLog() const
{
    // The level is left-aligned to eight characters, so "INFO" gets four spaces and the tags line
    // up. The text is inserted last; earlier, a "%5" inside it would be taken for a place marker.
    return QStringLiteral("[%1] %2 %3:%4:%5 %6")
        .arg(timeText(m_time))
        .arg(levelName(m_level), -8)
        .arg(m_tag, m_function)
        .arg(m_line)
        .arg(m_text);
}

VexaGstLog::VexaGstLog()
{
    // Nothing sets this back to false, so lines are still accepted after the object is destroyed.
    enableLog.store(true);
}

VexaGstLog::~VexaGstLog()
{
    // A running QThread must not be destroyed, so the flag is set and the thread awaited. This can
    // take about one drain interval.
    stop();
    wait();
}

void VexaGstLog::open(LOG_LEVEL level, LOG_TYPE type, QString path)
{
    logLevel.store(level);
    logType.store(type);
    {
        QMutexLocker lock(&logMutex);
        // The earlier file is closed even when the new path is empty or cannot be opened; lines
        // then go to Qt's message functions.
        if (pLogFile) {
            fclose(pLogFile);
            pLogFile = nullptr;
        }
    }
    if (!path.isEmpty()) {
        FILE* f = fopen(QFile::encodeName(path).constData(), "w");
        if (!f) {
            writeLog(QStringLiteral("Failed to open %1. Logs will be output to stdout").arg(path));
        } else {
            QMutexLocker lock(&logMutex);
            pLogFile = f;
        }
    }
    writeLog(QStringLiteral("VexaMedora: v%1 Log Level: %2 Log Type: %3")
                 .arg(VexaGstEngineState::version())
                 .arg(static_cast<int>(level))
                 .arg(static_cast<int>(type)));
}

void VexaGstLog::writeLog(const char* tag, LOG_LEVEL level, const char* function, int line,
                          const char* text)
{
    // passes() lets every level through while logging is disabled, so that use before
    // initialisation ends the process here.
    if (!enableLog.load()) {
        qCritical("Call Mediaforge::init() before any operation.");
        std::exit(-1);
    }
    if (level > logLevel.load()) {
        return;
    }
    auto* message = new VexaGstLogMessage(QDateTime::currentDateTime(), tag, level, function, line, text);
    // Held during an immediate write as well, which keeps lines whole and in order. The mutex is
    // not recursive, so a Qt message handler that receives these lines must not log through this
    // class.
    QMutexLocker lock(&logMutex);
    // Switching to immediate mode does not write lines already queued; they wait for the next
    // drain.
    if (logType.load() != LOG_TYPE_QUEUE) {
        writeLog(message);
        delete message;
    } else {
        logMessageList.append(message);
    }
}

// Expects the caller to hold logMutex and leaves the message for the caller to delete.
void VexaGstLog::writeLog(VexaGstLogMessage* message)
{
    const QString line = message->getLog();
    if (pLogFile) {
        const QByteArray bytes = line.toUtf8();
        fwrite(bytes.constData(), 1, bytes.size(), pLogFile);
        fputc('\n', pLogFile);
        // Flushed per line, so a crash of the process does not take lines already written with it.
        fflush(pLogFile);
        return;
    }
    const QByteArray bytes = line.toUtf8();
    switch (message->getLevel()) {
    case LOG_LEVEL_WARNING:
        qWarning("%s", bytes.constData());
        break;
    case LOG_LEVEL_INFO:
    case LOG_LEVEL_DEBUG:
    case LOG_LEVEL_DEBUG2:
        qDebug("%s", bytes.constData());
        break;
    // Critical, error and unknown levels share this branch.
    default:
        qCritical("%s", bytes.constData());
        break;
    }
}

// Bypasses the level filter and the queue, so these lines appear whatever level and type are set.
void VexaGstLog::writeLog(QString text)
{
    const QString time = timeText(QDateTime::currentDateTime());
    if (pLogFile) {
        const QByteArray bytes = (time + QLatin1Char(' ') + text + QLatin1Char('\n')).toUtf8();
        fwrite(bytes.constData(), 1, bytes.size(), pLogFile);
        fflush(pLogFile);
    } else {
        // The start-up line and the file's failure: information the host program's log keeps
        // (a debug line was dropped by it, or written to standard error alone by others).
        qInfo("%s %s", time.toUtf8().constData(), text.toUtf8().constData());
    }
}

// The caller holds logMutex. Messages leave oldest first and are deleted once written.
void VexaGstLog::drainLocked()
{
    while (!logMessageList.isEmpty()) {
        VexaGstLogMessage* message = logMessageList.takeFirst();
        writeLog(message);
        delete message;
    }
}

void VexaGstLog::flush()
{
    int waited = 0;
    for (;;) {
        {
            QMutexLocker lock(&logMutex);
            // A drain keeps the mutex until its last line is written, so an empty list seen here
            // means the lines are out, not merely taken.
            if (logMessageList.isEmpty()) {
                return;
            }
            // With 200 ms steps the limit is reached after 25 sleeps. It also covers a thread that
            // ended without clearing threadRunning.
            if (!threadRunning.load() || waited >= kFlushWaitLimitMs) {
                drainLocked();
                return;
            }
        }
        // The mutex is free during the sleep; otherwise the log thread could not drain.
        QThread::msleep(kDrainIntervalMs);
        waited += kDrainIntervalMs;
    }
}

// Queued lines are not written first. Call flush() before this if they belong in the file.
void VexaGstLog::close()
{
    QMutexLocker lock(&logMutex);
    if (pLogFile) {
        fclose(pLogFile);
        pLogFile = nullptr;
    }
}

void VexaGstLog::stop()
{
    m_stop.store(true);
}

void VexaGstLog::run()
{
    threadRunning.store(true);
    // m_stop is never cleared, so an object that was stopped leaves this loop at once if started
    // again.
    while (!m_stop.load()) {
        // Sleeping before draining means a stop during the sleep is still followed by one last
        // drain.
        QThread::msleep(kDrainIntervalMs);
        QMutexLocker lock(&logMutex);
        drainLocked();
    }
    threadRunning.store(false);
}
