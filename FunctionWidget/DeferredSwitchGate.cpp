#include "DeferredSwitchGate.h"

#include <QThread>

DeferredSwitchGate::DeferredSwitchGate(QWidget* guarded, QObject* parent)
    : QObject(parent), m_shared(std::make_shared<Shared>()), m_guarded(guarded)
{
    m_shared->gate = this;
    m_wait.setSingleShot(true);
    // Precise, so the widget never comes back before the full wait.
    m_wait.setTimerType(Qt::PreciseTimer);
    m_wait.setInterval(kDefaultDelayMs);
    connect(&m_wait, &QTimer::timeout, this, &DeferredSwitchGate::onWaitEnded);
}

DeferredSwitchGate::~DeferredSwitchGate()
{
    std::lock_guard<std::mutex> locker(m_shared->lock);
    m_shared->gate = nullptr;
}

void DeferredSwitchGate::runSwitch(QObject* context, std::function<void()> body)
{
    if (m_guarded) {
        m_guarded->setEnabled(false);
    }
    ++m_nPending;
    m_wait.start();
    std::shared_ptr<Shared> shared = m_shared;
    QTimer::singleShot(1, context, [shared, body = std::move(body)] {
        body();
        std::lock_guard<std::mutex> locker(shared->lock);
        if (shared->gate) {
            // Posted while the gate is known alive; a gate deleted later drops its posted events.
            QMetaObject::invokeMethod(shared->gate, "onSwitchEnded", Qt::QueuedConnection);
        }
    });
}

void DeferredSwitchGate::restart()
{
    if (QThread::currentThread() == thread()) {
        m_wait.start();
        return;
    }
    std::lock_guard<std::mutex> locker(m_shared->lock);
    if (m_shared->gate) {
        QMetaObject::invokeMethod(m_shared->gate, [gate = m_shared->gate] { gate->m_wait.start(); },
                                  Qt::QueuedConnection);
    }
}

void DeferredSwitchGate::setDelayMs(int ms)
{
    m_wait.setInterval(ms);
}

void DeferredSwitchGate::onSwitchEnded()
{
    if (m_nPending > 0) {
        --m_nPending;
    }
    m_wait.start();
}

void DeferredSwitchGate::onWaitEnded()
{
    // A switch still pending or running keeps the widget disabled; its end restarts the wait.
    if (m_nPending > 0) {
        return;
    }
    if (m_guarded) {
        m_guarded->setEnabled(true);
    }
    emit released();
}
