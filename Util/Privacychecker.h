// Polls the camera authorisation while the permission dialog is open: once a second, until the
// camera may be used (privacyEnabled) or stop() is called.
#pragma once

#include <QThread>

#include <atomic>

class Privacychecker : public QThread {
    Q_OBJECT
public:
    using QThread::QThread;

    // True when the camera may be used (authorised, or the query is not supported).
    bool isCameraPrivacyEnable();
    // Opens the system's camera privacy settings.
    void showPrivacySetting();
    // Starts polling. The running flag is set here, not in the thread body, so that a stop()
    // that comes before the thread has begun is not lost.
    void start();
    void stop();
    bool isPolling() const { return m_bRunning.load(); }

signals:
    void privacyEnabled();

protected:
    void run() override;

private:
    std::atomic<bool> m_bRunning{false};
};
