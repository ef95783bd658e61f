/*
 * Asks for camera permission on a background thread and signals once it is there. Each round
 * sleeps before asking, so the signal takes at least a second even if permission already exists.
 */
#include "Privacychecker.h"

#include "AppLog.h"
#include "SystemInfo4Macos.h"

bool Privacychecker::isCameraPrivacyEnable()
{
    const int status = canAccessVideoDevice();
    LOG(INFO) << "canAccessVideoDevice = " << status;
    if (status == SystemInfo4Macos::Authorized) {
        return true;
    }
    if (status == SystemInfo4Macos::NotSupported) {
        LOG(INFO) << "not support the canAccessVideoDevice api";
        return true;
    }
    LOG(INFO) << "not access video device";
    return false;
}

void Privacychecker::showPrivacySetting()
{
    openPreferencePage();
}

void Privacychecker::start()
{
    m_bRunning = true;
    QThread::start();
}

// Only clears the flag and returns; the thread may sleep and check once more, so wait for it
// before destroying the object.
void Privacychecker::stop()
{
    m_bRunning = false;
}

void Privacychecker::run()
{
    for (;;) {
        QThread::msleep(1000);
        if (isCameraPrivacyEnable()) {
            emit privacyEnabled();
            break;
        }
        if (!m_bRunning) {
            break;
        }
    }
    // Makes isPolling() false after success too.
    m_bRunning = false;
}
