// DeferredSwitchGate: the guard of a panel's scene or profile switch. The switch runs in the
// thread of a context object (the scene manager's thread), because it may wait for graph
// events; meanwhile the widget that started it stays disabled, and it is enabled again on the
// GUI thread only when no switch is pending or running and the wait (500 ms by default) has
// passed since its last restart. A press, the end of a switch and a refresh of the panel each
// restart the wait.
//
//   GUI thread: runSwitch ─ disable, count +1, restart wait ─┐
//                                                             │ 1 ms single-shot, context's thread
//   context thread:                          body() ◄────────┘
//                                               └─ queued ─► GUI thread: count -1, restart wait
//   GUI thread: wait ends with count 0 ─► enable, released()
#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <mutex>

class DeferredSwitchGate : public QObject {
    Q_OBJECT
public:
    static constexpr int kDefaultDelayMs = 500;

    // guarded: the widget to disable; the gate lives on the widget's (GUI) thread.
    explicit DeferredSwitchGate(QWidget* guarded, QObject* parent = nullptr);
    ~DeferredSwitchGate() override;

    // GUI thread: disables the widget, restarts the wait and runs body in the thread that
    // owns context, through a single-shot timer of 1 ms. The end of body restarts the wait.
    void runSwitch(QObject* context, std::function<void()> body);

    // Restarts the wait; callable from any thread (from another one it is queued).
    void restart();

    void setDelayMs(int ms);
    int delayMs() const { return m_wait.interval(); }
    // Switches handed over and not finished yet (GUI thread).
    int pendingSwitches() const { return m_nPending; }
    bool isWaiting() const { return m_wait.isActive(); }

signals:
    // The widget was enabled again.
    void released();

private slots:
    void onSwitchEnded();
    void onWaitEnded();

private:
    // Shared with the switch bodies, which may finish after the gate is gone.
    struct Shared {
        std::mutex lock;
        DeferredSwitchGate* gate = nullptr;
    };

    std::shared_ptr<Shared> m_shared;
    QPointer<QWidget> m_guarded;
    QTimer m_wait;
    int m_nPending = 0;
};
