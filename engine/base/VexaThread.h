// A one-shot worker thread: waits a delay, calls one callback, ends. Deleting it joins it.
// startThread returns once the thread runs (its Qt set-up, which opens descriptors, is done).
// Deleting it while another thread is still inside startThread waits for that call to return:
// the callback may report to a caller that deletes the worker at once.
#pragma once

#include <QMutex>
#include <QSemaphore>
#include <QThread>

#include "mediaforge_export.h"

class MEDIAFORGE_EXPORT VexaThread : public QThread {
public:
    VexaThread();
    ~VexaThread() override;

    void startThread(int delayMs, int (*callback)(void*), void* userData);

protected:
    void run() override;

private:
    int m_delay = 0;
    int (*m_callback)(void*) = nullptr;
    void* m_userData = nullptr;
    QSemaphore m_started;
    QMutex m_startLock;
};
