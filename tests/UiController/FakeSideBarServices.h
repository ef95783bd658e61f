// A recording stand-in for the side bar's neighbours (scene manager, main window, member
// account): it answers the selected child from a field the test sets, records every call with
// the thread it came on, and can hold the child read until the test lets it go (a busy scene
// manager).
#pragma once

#include <QCoreApplication>
#include <QMutex>
#include <QMutexLocker>
#include <QObject>
#include <QSemaphore>
#include <QStringList>
#include <QThread>

#include <atomic>

#include "SideBarServices.h"

class FakeSideBarServices : public QObject, public SideBarServices {
    Q_OBJECT
public:
    // What the next reads answer.
    void setChild(bool found, int state, QList<int> support)
    {
        QMutexLocker lock(&m_mutex);
        m_answer.found = found;
        m_answer.childId = found ? QStringLiteral("/dev/video-test") : QString();
        m_answer.state = state;
        m_answer.supportFunctions = std::move(support);
    }
    // While held, readSelectedChild waits until release() (a scene manager busy with a graph).
    void hold() { m_held = true; }
    void release() { m_held = false; m_gate.release(1000); }

    QStringList calls() const
    {
        QMutexLocker lock(&m_mutex);
        return m_calls;
    }
    int count(const QString& call) const { return calls().count(call); }
    void clearCalls()
    {
        QMutexLocker lock(&m_mutex);
        m_calls.clear();
    }
    bool readOffGuiThread() const { return m_readOffGui; }
    std::atomic<int> readsStarted{0};

    bool loggedIn = false;
    bool logInSucceeds = false;

    ChildState readSelectedChild() override
    {
        ++readsStarted;
        m_readOffGui = m_readOffGui || QThread::currentThread() != QCoreApplication::instance()->thread();
        if (m_held) {
            m_gate.acquire();
        }
        QMutexLocker lock(&m_mutex);
        m_calls << QStringLiteral("readSelectedChild");
        return m_answer;
    }
    void closeDrawQuadFunction() override { record(QStringLiteral("closeDrawQuadFunction")); }
    QObject* sceneNotifier() override { return this; }
    void updateZoomSliderPos() override { record(QStringLiteral("updateZoomSliderPos")); }
    bool isMemberLoggedIn() override { return loggedIn; }
    bool runLogInWindow() override
    {
        record(QStringLiteral("runLogInWindow"));
        loggedIn = logInSucceeds;
        return true;
    }

signals:
    void needUpdateTool();

private:
    void record(const QString& call)
    {
        QMutexLocker lock(&m_mutex);
        m_calls << call;
    }

    mutable QMutex m_mutex;
    ChildState m_answer;
    QStringList m_calls;
    QSemaphore m_gate;
    std::atomic<bool> m_held{false};
    std::atomic<bool> m_readOffGui{false};
};
