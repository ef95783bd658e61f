// WorkerThread: the resource watchdog. While the graph runs it waits up to 180 s (or until a
// panel asks for a check now), then samples the processor use up to three times a second
// apart and, unless it warned about the processor, the memory use the same way; a resource
// at 75 % or more in all three samples is reported once with showMessageDialog("CPU" or
// "RAM", third sample). The main window shows the report.
//
// The probes (graph state, samples, clock, sleep) can be replaced before the thread starts,
// so that tests feed samples and a clock of their own. The loop ends when stop() is called
// (the program never does; the thread runs until the process ends).
#pragma once

#include <QThread>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>

class WorkerThread : public QThread {
    Q_OBJECT
public:
    struct Probes {
        std::function<bool()> graphRunning;
        std::function<int()> cpu;
        std::function<int()> ram;
        std::function<int()> gpu;
        std::function<qint64()> nowSeconds; // seconds since the epoch
        std::function<void(int ms)> sleep;   // may return early when the thread is stopped
    };

    explicit WorkerThread(QObject* parent = nullptr);
    ~WorkerThread() override;

    // Before start(): replaces the probes given (empty members keep the program's).
    void setProbes(const Probes& probes);
    // Ends the loop at its next look at the clock and waits for the thread.
    void stop();

    static constexpr int kThreshold = 75;
    static constexpr int kSamples = 3;
    static constexpr int kSampleGapMs = 1000;
    static constexpr qint64 kGraceSeconds = 179; // the wait ends once more has passed
    static constexpr int kGraceLookMs = 500;
    static constexpr int kGraphPollMs = 1000;

    std::atomic<bool> m_bCheckNow{false};
    std::atomic<qint64> m_nWaitStart{0};

signals:
    void showMessageDialog(QString strType, int persent);

protected:
    void run() override;

private:
    void pause(int ms);
    // Samples one resource; true when it warned.
    bool check(const char* type, const std::function<int()>& sample, const char* thirdLog, const char* tooHighLog);

    Probes m_probes;
    std::atomic<bool> m_stop{false};
    std::mutex m_sleepLock;
    std::condition_variable m_sleepWake;
};
