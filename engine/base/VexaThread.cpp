#include "VexaThread.h"

#include "VexaGstLog.h"

namespace {
const char* kTag = "VexaThread";
}

VexaThread::VexaThread()
{
    VEXA_ENTER(kTag, LOG_LEVEL_DEBUG2);
    VEXA_LEAVE(kTag, LOG_LEVEL_DEBUG2);
}

VexaThread::~VexaThread()
{
    VEXA_ENTER(kTag, LOG_LEVEL_DEBUG2);
    {
        // A start still waiting for the thread reads this object until it returns.
        QMutexLocker locker(&m_startLock);
    }
    wait();
    VEXA_LEAVE(kTag, LOG_LEVEL_DEBUG2);
}

void VexaThread::startThread(int delayMs, int (*callback)(void*), void* userData)
{
    VEXA_ENTER(kTag, LOG_LEVEL_DEBUG2);
    QMutexLocker locker(&m_startLock);
    m_delay = delayMs;
    m_callback = callback;
    m_userData = userData;
    // A thread that is already running is not started again (and not waited for).
    const bool running = isRunning();
    start(QThread::InheritPriority);
    if (!running) {
        // The new thread makes its event dispatcher (descriptors of its own) before run(): a
        // caller that goes on to use up the process's descriptors must not race it.
        // A thread that could not be made never releases: do not wait for it then.
        while (!m_started.tryAcquire(1, 50) && isRunning()) {
        }
    }
    VEXA_LEAVE(kTag, LOG_LEVEL_DEBUG2);
}

void VexaThread::run()
{
    m_started.release();
    VEXA_ENTER(kTag, LOG_LEVEL_DEBUG2);
    if (m_delay > 0) {
        QThread::msleep(static_cast<unsigned long>(m_delay));
    }
    if (m_callback) {
        m_callback(m_userData);
    }
    VEXA_LEAVE(kTag, LOG_LEVEL_DEBUG2);
}
