// Reports the machine going to sleep and waking up. On Linux the news comes from logind's
// PrepareForSleep(bool) signal on the system bus: true -> systemSuspend at once, false ->
// systemWakeup 3 seconds later (a timer, so the receiving thread is not blocked meanwhile).
// Without a system bus or logind no signal is ever emitted.
#pragma once

#include <QObject>
#include <QTimer>

class SystemStateMonitor : public QObject {
    Q_OBJECT
public:
    static SystemStateMonitor* singleton();

    // Whether the monitor listens to logind (false when the system bus is unreachable).
    bool isConnected() const { return m_bConnected; }
    // Delay between the wake-up notice and systemWakeup (3000 ms).
    static constexpr int kWakeupDelayMs = 3000;

signals:
    void systemSuspend();
    void systemWakeup();

private slots:
    void onPrepareForSleep(bool start);

private:
    SystemStateMonitor();

    bool m_bConnected = false;
    QTimer m_wakeupTimer;
};
