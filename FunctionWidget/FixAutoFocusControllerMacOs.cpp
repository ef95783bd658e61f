/*
 * Reads and switches a camera's autofocus mode through one ASIC register. Each operation opens the
 * camera, does its register work and releases it again, so the device is not held between calls.
 * Both mode setters go through writeMode, which waits for the register to leave its transient
 * values before writing. The mutex covers just the creation of the singleton, not the camera
 * pointer that all operations share, so callers must not run operations at the same time.
 */
#include "FixAutoFocusControllerMacOs.h"

#include <QMutex>
#include <QThread>
#include <QtDebug>

#include <atomic>

#include "ServiceSettings.h"
#include "SunplusCamera.h"

namespace {
QMutex m_Lock;
std::atomic<FixAutoFocusControllerMacOs*> pFixAutoFocusControllerMacOs{nullptr};

// The once-focus model (the maker's QM60) unless the settings name another.
constexpr int kDefaultVendorId = 0x3d71;
constexpr int kDefaultProductId = 0x0401;

// The two register values that mean a mode change is still in progress; writeMode does not write
// over them.
bool isTransient(unsigned char value)
{
    return value == 0x11 || value == 0x21;
}
} // namespace

FixAutoFocusControllerMacOs* FixAutoFocusControllerMacOs::singleton()
{
    QMutexLocker locker(&m_Lock);
    if (!pFixAutoFocusControllerMacOs.load()) {
        pFixAutoFocusControllerMacOs.store(new FixAutoFocusControllerMacOs());
    }
    return pFixAutoFocusControllerMacOs.load();
}

FixAutoFocusControllerMacOs::~FixAutoFocusControllerMacOs()
{
    releaseCamera();
}

int FixAutoFocusControllerMacOs::vendorId()
{
    // The settings are read at each opening, so a changed id applies from the next operation
    // without a restart.
    return ServiceSettings::value(QStringLiteral("OnceFocusCameraVendorId"), kDefaultVendorId).toInt();
}

int FixAutoFocusControllerMacOs::productId()
{
    return ServiceSettings::value(QStringLiteral("OnceFocusCameraProductId"), kDefaultProductId).toInt();
}

SunplusCamera* FixAutoFocusControllerMacOs::openCamera(const char* operation)
{
    if (!m_pSunplusCamera) {
        m_pSunplusCamera = new SunplusCamera();
    }
    // Zero means success. On failure the object is released here, so a caller that gets null has
    // nothing to clean up, while one that gets a camera must call releaseCamera itself.
    const int result = m_pSunplusCamera->SunplusCamera_Init(vendorId(), productId());
    if (result != 0) {
        qInfo() << operation << "[FixAutoFocusControllerMacOs] SunplusCamera_Init failed, result = " << result;
        releaseCamera();
        return nullptr;
    }
    return m_pSunplusCamera;
}

void FixAutoFocusControllerMacOs::releaseCamera()
{
    // Harmless when no camera is open. Resetting the pointer is what lets the destructor call this
    // after an operation has already released the camera.
    if (m_pSunplusCamera) {
        m_pSunplusCamera->SunplusCamera_UnInit();
        delete m_pSunplusCamera;
        m_pSunplusCamera = nullptr;
    }
}

bool FixAutoFocusControllerMacOs::getCurrentState(int& state)
{
    qInfo() << "getCurrentState" << "[FixAutoFocusControllerMacOs] +";
    bool read = false;
    if (SunplusCamera* camera = openCamera("getCurrentState")) {
        unsigned char byte = 0;
        if (camera->GetASICRegister(kFocusModeRegister, &byte) == 0) {
            // Written only after a successful read; on failure the caller's variable keeps its old
            // value and the method returns false.
            state = byte;
            read = true;
            qInfo() << "getCurrentState" << "[FixAutoFocusControllerMacOs] GetASICRegister OK " << state;
        } else {
            qInfo() << "getCurrentState" << "[FixAutoFocusControllerMacOs] GetASICRegister failed";
        }
        releaseCamera();
    }
    qInfo() << "getCurrentState" << "[FixAutoFocusControllerMacOs] -";
    return read;
}

void FixAutoFocusControllerMacOs::setOnceAutoFocusMode()
{
    writeMode("setOnceAutoFocusMode", kOnceMode);
}

void FixAutoFocusControllerMacOs::setContinueAutoFocusMode()
{
    writeMode("setContinueAutoFocusMode", kContinueMode);
}

void FixAutoFocusControllerMacOs::writeMode(const char* operation, unsigned char value)
{
    qInfo() << operation << "[FixAutoFocusControllerMacOs] +";
    SunplusCamera* camera = openCamera(operation);
    if (!camera) {
        qInfo() << operation << "[FixAutoFocusControllerMacOs] -";
        return;
    }
    unsigned char b = 0;
    bool readable = camera->GetASICRegister(kFocusModeRegister, &b) == 0;
    // The camera is between modes: wait, within a bound, for it to settle.
    int steps = 0;
    // Ends when the value settles, a read fails or the step limit is reached. For example, 0x11 at
    // first, then 0x21, then a settled value takes two passes and two sleeps. The sleep blocks the
    // calling thread, for up to kMaxWaitSteps times kWaitStepMs plus the reads.
    while (readable && isTransient(b) && steps < kMaxWaitSteps) {
        qInfo() << operation << "[FixAutoFocusControllerMacOs] result = " << int(b);
        readable = camera->GetASICRegister(kFocusModeRegister, &b) == 0;
        QThread::msleep(kWaitStepMs);
        ++steps;
    }
    // Readability is tested first because b may hold an old value after a failed read. Just the
    // last branch, with a readable and settled register, writes the mode.
    if (!readable) {
        qInfo() << operation << "[FixAutoFocusControllerMacOs] the register cannot be read: nothing written";
    } else if (isTransient(b)) {
        qInfo() << operation << "[FixAutoFocusControllerMacOs] the register stays at " << int(b) << ": nothing written";
    } else {
        qInfo() << operation << "[FixAutoFocusControllerMacOs] result = " << int(b);
        camera->SetASICRegister(kFocusModeRegister, value);
        qInfo() << operation
                << (value == kOnceMode ? "[FixAutoFocusControllerMacOs] [SetASICRegister][setOnceAutoFocusMode]"
                                       : "[FixAutoFocusControllerMacOs] [SetASICRegister][setContinueAutoFocusMode]");
    }
    // Reached by all three outcomes, so the camera is closed even when nothing was written.
    releaseCamera();
    qInfo() << operation << "[FixAutoFocusControllerMacOs] -";
}
