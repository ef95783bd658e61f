// A QSettings handle whose deferred write takes the lock of the store that owns it.
//
// A QSettings object is reentrant, not thread-safe. The stores guard every access to their
// handles with a mutex, but QSettings also writes pending changes on its own, from an event
// it posts to itself (delivered on the thread that created the handle). Taking the same mutex
// there keeps that write from running while another thread uses the handle.
#pragma once

#include <QEvent>
#include <QMutex>
#include <QMutexLocker>
#include <QSettings>

namespace lumi {

class GuardedSettings : public QSettings {
public:
    GuardedSettings(const QString& fileName, QMutex* lock)
        : QSettings(fileName, QSettings::IniFormat), m_lock(lock)
    {
    }

protected:
    bool event(QEvent* event) override
    {
        if (event->type() == QEvent::UpdateRequest && m_lock) {
            QMutexLocker locker(m_lock);
            return QSettings::event(event);
        }
        return QSettings::event(event);
    }

private:
    QMutex* m_lock;
};

} // namespace lumi
