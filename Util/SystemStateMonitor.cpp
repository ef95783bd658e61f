/*
 * Turns one logind signal into two Qt signals, with a single-shot timer ahead of the wake-up one.
 * The subscription is tried once, in the constructor, so a system bus that appears later is not
 * picked up.
 */
#include "SystemStateMonitor.h"

#include "AppLog.h"
#include "ProcessSingleton.h"

#include <QDBusConnection>
#include <QDBusError>

SystemStateMonitor* SystemStateMonitor::singleton()
{
    return processSingleton<SystemStateMonitor>([] { return new SystemStateMonitor(); });
}

SystemStateMonitor::SystemStateMonitor()
{
    m_wakeupTimer.setSingleShot(true);
    m_wakeupTimer.setInterval(kWakeupDelayMs);
    connect(&m_wakeupTimer, &QTimer::timeout, this, &SystemStateMonitor::systemWakeup);

    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected()) {
        LOG(WARNING) << "no system bus: sleep and wake-up are not reported ("
                     << bus.lastError().message() << ")";
        return;
    }
    // The slot is found by its name and argument type at run time, so renaming onPrepareForSleep
    // or changing its bool breaks this without a compile error.
    m_bConnected = bus.connect(QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
                               QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"),
                               this, SLOT(onPrepareForSleep(bool)));
    if (!m_bConnected) {
        LOG(WARNING) << "cannot listen to logind's PrepareForSleep: " << bus.lastError().message();
    }
}

void SystemStateMonitor::onPrepareForSleep(bool start)
{
    LOG(INFO) << "PrepareForSleep " << (start ? "true" : "false");
    if (start) {
        // A wake-up notice still waiting belongs to a sleep that is over.
        m_wakeupTimer.stop();
        emit systemSuspend();
    } else {
        // Starting a running timer restarts it, so repeated notices give one systemWakeup.
        m_wakeupTimer.start();
    }
}
