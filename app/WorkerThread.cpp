/*
 * Runs a background loop that waits for the graph, lets a grace period pass, then samples
 * processor and memory use and signals a lasting overload. All outside input, the clock and the
 * sleeps included, goes through the probes, which run reads without a lock, so they must be set
 * before the thread starts. The stop flag is looked at after the sleeps, and it is not reset, so a
 * stopped object cannot run its loop again.
 */
#include "WorkerThread.h"

#include "AppLog.h"
#include "PreviewGraph.h"
#include "SystemResourceUsage.h"

#include <QDateTime>

WorkerThread::WorkerThread(QObject* parent) : QThread(parent)
{
    m_probes.graphRunning = [] { return PreviewGraph::instance()->isGraphRunReported(); };
    m_probes.cpu = [] { return SystemResourceUsage::singleton()->getCpuUsage(); };
    m_probes.ram = [] { return SystemResourceUsage::singleton()->getRamUsage(); };
    m_probes.gpu = [] { return SystemResourceUsage::singleton()->getGpuUsage(); };
    m_probes.nowSeconds = [] { return QDateTime::currentSecsSinceEpoch(); };
    m_probes.sleep = [this](int ms) { pause(ms); };
}

WorkerThread::~WorkerThread()
{
    // The thread must have ended before the members it uses go away, and QThread aborts the
    // program if destroyed while running.
    stop();
}

void WorkerThread::setProbes(const Probes& probes)
{
    if (probes.graphRunning) m_probes.graphRunning = probes.graphRunning;
    if (probes.cpu) m_probes.cpu = probes.cpu;
    if (probes.ram) m_probes.ram = probes.ram;
    if (probes.gpu) m_probes.gpu = probes.gpu;
    if (probes.nowSeconds) m_probes.nowSeconds = probes.nowSeconds;
    // A replaced sleep is not woken by stop(), which then waits until that sleep returns by
    // itself.
    if (probes.sleep) m_probes.sleep = probes.sleep;
}

void WorkerThread::stop()
{
    {
        // Setting the flag under the lock keeps it from falling between the test in pause and the
        // start of its wait, where the wake-up would be lost and the full sleep would run.
        std::lock_guard<std::mutex> guard(m_sleepLock);
        m_stop = true;
    }
    m_sleepWake.notify_all();
    wait();
}

void WorkerThread::pause(int ms)
{
    std::unique_lock<std::mutex> guard(m_sleepLock);
    m_sleepWake.wait_for(guard, std::chrono::milliseconds(ms), [this] { return m_stop.load(); });
}

bool WorkerThread::check(const char* type, const std::function<int()>& sample, const char* thirdLog,
                         const char* tooHighLog)
{
    int value = sample();
    // The first low sample ends the check: 80, 74 returns after one gap, while 80, 90, 76 takes
    // two gaps and reports 76, the last value and not the highest.
    for (int taken = 1; taken < kSamples; ++taken) {
        if (value < kThreshold) {
            return false;
        }
        m_probes.sleep(kSampleGapMs);
        if (m_stop) {
            return false;
        }
        value = sample();
    }
    LOG(INFO) << "run" << thirdLog << value;
    if (value < kThreshold) {
        return false;
    }
    LOG(INFO) << "run" << tooHighLog << value;
    emit showMessageDialog(QString::fromLatin1(type), value);
    return true;
}

void WorkerThread::run()
{
    while (!m_stop) {
        // 1. Wait for the graph.
        while (!m_stop && !m_probes.graphRunning()) {
            m_probes.sleep(kGraphPollMs);
        }
        if (m_stop) {
            break;
        }
        // 2. Grace wait, cut short by a check-now request or a clock that went back.
        m_nWaitStart = 0;
        if (!m_bCheckNow) {
            m_nWaitStart = m_probes.nowSeconds();
            while (!m_stop && !m_bCheckNow) {
                // The unsigned difference also covers a clock set back: from 1000 to 990 gives
                // -10, which wraps to a huge number and ends the wait at once. With whole seconds,
                // a normal wait ends at 180.
                const quint64 passed = quint64(m_probes.nowSeconds() - m_nWaitStart);
                if (passed > quint64(kGraceSeconds)) {
                    break;
                }
                m_probes.sleep(kGraceLookMs);
            }
        }
        m_nWaitStart = 0;
        if (m_stop) {
            break;
        }
        // 3. The graph may have stopped meanwhile.
        if (!m_probes.graphRunning()) {
            LOG(INFO) << "run" << " no graph no check.";
            m_probes.sleep(kGraphPollMs);
            // Skips the reset at the end of the loop, so a pending check-now request survives
            // until the graph runs again.
            continue;
        }
        // 4.-6. Processor, then memory, then graphics; one warning per cycle at most.
        if (!check("CPU", m_probes.cpu, "CPU 3: => ", "CPU too high => ")
            && !check("RAM", m_probes.ram, "Ram 3: => ", "Ram too high => ")) {
            // Reached only when neither resource above raised a warning; the result is logged and
            // no signal is sent.
            const int gpu = m_probes.gpu();
            if (gpu >= kThreshold) {
                // The graphics probe reports 0 on this platform; a figure above the threshold
                // would need a report of its own, which the program does not have.
                LOG(INFO) << "run" << "GPU => " << gpu;
            }
        }
        // 7.
        m_bCheckNow = false;
    }
}
