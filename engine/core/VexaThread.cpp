/*
 * Runs one callback once on its own thread after an optional delay; startThread stores the delay,
 * callback and data in members, which run reads on the new thread.
 */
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
    // Blocks until run() has returned, because run() reads this object's members.
    wait();
    VEXA_LEAVE(kTag, LOG_LEVEL_DEBUG2);
}

void VexaThread::startThread(int delayMs, int (*callback)(void*), void* userData)
{
    VEXA_ENTER(kTag, LOG_LEVEL_DEBUG2);
    m_delay = delayMs;
    m_callback = callback;
    m_userData = userData;
    start(QThread::InheritPriority);
    VEXA_LEAVE(kTag, LOG_LEVEL_DEBUG2);
}

void VexaThread::run()
{
    VEXA_ENTER(kTag, LOG_LEVEL_DEBUG2);
    if (m_delay > 0) {
        QThread::msleep(static_cast<unsigned long>(m_delay));
    }
    if (m_callback) {
        m_callback(m_userData);
    }
    VEXA_LEAVE(kTag, LOG_LEVEL_DEBUG2);
}
