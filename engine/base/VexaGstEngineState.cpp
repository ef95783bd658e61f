/*
 * Keeps process-wide engine state behind static methods: a version string guarded by a mutex, and
 * two atomic flags that together decide whether the engine is usable.
 */
#include "VexaGstEngineState.h"

#include <QMutex>
#include <QMutexLocker>
#include <atomic>

#include "VexaGstLog.h"

namespace {
std::atomic<bool> started{false};
// Nothing sets this back to false, so after setShutDown() the engine stays unusable even if
// setStarted() is called again.
std::atomic<bool> shutDown{false};

// A function-local static is built on first use, so static initialisers elsewhere can already call
// it.
QMutex& versionMutex()
{
    static QMutex mutex;
    return mutex;
}

QString& versionText()
{
    static QString text;
    return text;
}
} // namespace

void VexaGstEngineState::setVersion(const QString& version)
{
    QMutexLocker lock(&versionMutex());
    versionText() = version;
}

QString VexaGstEngineState::version()
{
    QMutexLocker lock(&versionMutex());
    return versionText();
}

void VexaGstEngineState::setStarted()
{
    started.store(true);
}

void VexaGstEngineState::setShutDown()
{
    shutDown.store(true);
}

bool VexaGstEngineState::isUsable()
{
    return started.load() && !shutDown.load();
}

bool VexaGstEngineState::checkUsable(const char* tag, const char* function)
{
    if (isUsable()) {
        return true;
    }
    // Tested first because started stays true after a shutdown.
    if (shutDown.load()) {
        VexaGstLog::writeLog(tag, LOG_LEVEL_ERROR, function, __LINE__,
                             "failed to use the engine: it was shut down by uninit()");
    } else {
        VexaGstLog::writeLog(tag, LOG_LEVEL_ERROR, function, __LINE__,
                             "failed to use the engine: call init() first");
    }
    return false;
}
