/*
 * Connects the public Qt object to its back end in both directions. Calls from the application are
 * forwarded to backEnd_; notifications come back through plain functions, which carry no object
 * pointer and so find the manager through process-wide atomics and then emit its signals.
 * Construction publishes those links before registering the functions, and destruction shuts the
 * back end down, withdraws the links and then deletes it.
 */
#include <lensctl/MacLensctl.h>

#include "LensctlCommon.h"
#include "MacLensctlOC.h"
#include "PlainCallbacks.h"

#include <atomic>
#include <thread>

namespace lensctl {

// The process-wide links from the plain callbacks to the objects: the most recently
// constructed manager and its back end. A callback holds the gate open while it uses them;
// a manager being destroyed closes the gate and waits for callbacks already inside.
namespace {

std::atomic<MacLensctl*> calbackObject{nullptr};
std::atomic<MacLensctlOC*> macLensctlOC{nullptr};
// Counts scopes open on all threads, while callbackDepth counts those of the current thread. If a
// manager is destroyed from inside its own callback, both are 1 and closeGate does not wait; a
// second thread inside makes it 2 against 1, and it waits.
std::atomic<int> callbacksInside{0};
thread_local int callbackDepth = 0;

// The counter must go up before the links are read, and closeGate must clear the links before it
// reads the counter. With sequentially consistent atomics, either the callback sees null or the
// closing thread sees the callback.
class CallbackScope {
public:
    CallbackScope()
    {
        ++callbacksInside;
        ++callbackDepth;
    }
    ~CallbackScope()
    {
        --callbackDepth;
        --callbacksInside;
    }
    MacLensctl* manager() const { return calbackObject.load(); }
    MacLensctlOC* backEnd() const { return macLensctlOC.load(); }
};

// The calling thread must not hold a lock that a running callback needs, since the wait has no
// time limit.
void closeGate(MacLensctl* manager, MacLensctlOC* backEnd)
{
    MacLensctl* expectedManager = manager;
    // Clears the link only if it still names this manager. If A and then B were constructed,
    // destroying A leaves B's links in place. The expected value is a local because a failed
    // exchange overwrites it.
    calbackObject.compare_exchange_strong(expectedManager, nullptr);
    MacLensctlOC* expectedBackEnd = backEnd;
    macLensctlOC.compare_exchange_strong(expectedBackEnd, nullptr);
    // Callbacks already inside finish first (a callback on this very thread excepted).
    while (callbacksInside.load() > callbackDepth)
        std::this_thread::yield();
}

// Runs body(manager, back end) inside the gate when both are there.
template <typename Body>
void withManagerAndBackEnd(Body body)
{
    // Must live until body returns, as it is what keeps both objects from being deleted meanwhile.
    // Each link is loaded once, so the check and the use see the same pointer.
    CallbackScope scope;
    MacLensctl* manager = scope.manager();
    MacLensctlOC* backEnd = scope.backEnd();
    if (manager && backEnd)
        body(*manager, *backEnd);
}

// The back end takes up the device before the signals go out, so a directly connected slot that
// queries the manager meets the updated state.
void announceNewDevice(MacLensctl& manager, MacLensctlOC& backEnd)
{
    backEnd.connectNewDevice();
    emit manager.deviceAdd();
    emit manager.deviceChange();
}

}  // namespace

void onDeviceConnected(char*)
{
    withManagerAndBackEnd(announceNewDevice);
}

// The stream is stopped and deviceRemove emitted only when findDevice finds nothing any more;
// deviceChange follows in either case. With another camera still found, listeners get deviceChange
// alone.
void onDeviceDisconnected(char* uniqueId)
{
    withManagerAndBackEnd([uniqueId](MacLensctl& manager, MacLensctlOC& backEnd) {
        if (!backEnd.findDevice()) {
            backEnd.stopVideoStream();
            emit manager.deviceRemove();
        }
        backEnd.removeDeviceWithUniqueID(uniqueId);
        emit manager.deviceChange();
    });
}

void onHidDeviceReady()
{
    withManagerAndBackEnd([](MacLensctl& manager, MacLensctlOC& backEnd) {
        announceNewDevice(manager, backEnd);
        // Comes after announceNewDevice, so slots connected directly to deviceAdd run before the
        // current HID device is set.
        backEnd.setCurrentHidDevice();
        logLine("onHidDeviceReady");
    });
}

// Emits deviceRemove unconditionally, unlike onDeviceDisconnected, which first asks whether a
// device is left.
void onHidDeviceRemoved(char* uniqueId)
{
    withManagerAndBackEnd([uniqueId](MacLensctl& manager, MacLensctlOC& backEnd) {
        backEnd.removeDeviceWithUniqueID(uniqueId);
        emit manager.deviceRemove();
        emit manager.deviceChange();
        logLine("hidRemoved");
    });
}

void onHotKeyPressed(int key)
{
    // Uses the scope directly because only the manager is needed; a missing back end does not
    // block the signal.
    CallbackScope scope;
    if (MacLensctl* manager = scope.manager())
        emit manager->keyPressed(key, true);
}

void onUpdateVol(float level)
{
    CallbackScope scope;
    // The cast drops the fraction, so 42.7 is sent as 42 and 0.9 as 0.
    if (MacLensctl* manager = scope.manager())
        emit manager->updateVolume(int(level));
}

// Returns the bare pointer without holding the gate, so the caller must make sure that the manager
// is not destroyed while using it.
MacLensctlOC* currentBackEnd()
{
    return macLensctlOC.load();
}

MacLensctl* currentCallbackObject()
{
    return calbackObject.load();
}

}  // namespace lensctl

using namespace lensctl;

// Both links are stored before the callbacks are registered; a notification arriving earlier would
// find null and be dropped. A later manager takes the links over, and notifications then reach
// only that one.
MacLensctl::MacLensctl()
    : backEnd_(new MacLensctlOC)
{
    macLensctlOC.store(backEnd_);
    calbackObject.store(this);
    backEnd_->setDeviceConnectedCallback(&onDeviceConnected);
    backEnd_->setDeviceDisconnectedCallback(&onDeviceDisconnected);
    backEnd_->setHidDeviceReadyCallback(&onHidDeviceReady);
    backEnd_->setHidDeviceRemoveCallback(&onHidDeviceRemoved);
    backEnd_->setHotKeyCallback(&onHotKeyPressed);
}

MacLensctl::~MacLensctl()
{
    // Stop and join the notifier first, so no device notification can arrive any more, then
    // let no other callback reach this object, and only then release the back end.
    backEnd_->shutdown();
    closeGate(this, backEnd_);
    delete backEnd_;
    backEnd_ = nullptr;
}

bool MacLensctl::setDevice(QString uniqueId) { return backEnd_->setDevice(uniqueId); }
// This and the similar methods below hand their arguments and results through unchanged, so their
// limits and error codes are those of the back end.
int MacLensctl::getExProperty(uint16_t selector, unsigned char* buffer, uint32_t length, int unit)
{
    return backEnd_->getExProperty(selector, buffer, length, unit);
}
int MacLensctl::setExProperty(uint16_t selector, unsigned char* buffer, uint32_t length, int unit)
{
    return backEnd_->setExProperty(selector, buffer, length, unit);
}
int MacLensctl::getProperty(int property, int& value) { return backEnd_->getProperty(property, value); }
int MacLensctl::setProperty(int property, int value, bool unused)
{
    return backEnd_->setProperty(property, value, unused);
}
int MacLensctl::getUACHidProperty(uint16_t selector, unsigned char* buffer, uint32_t length)
{
    return backEnd_->getUACHidProperty(selector, buffer, length);
}
int MacLensctl::setUACHidProperty(uint16_t selector, unsigned char* buffer, uint32_t length)
{
    return backEnd_->setUACHidProperty(selector, buffer, length);
}
int MacLensctl::setExHidProperty(unsigned char* bytes, uint32_t length)
{
    return backEnd_->setExHidProperty(bytes, length);
}
int MacLensctl::setExHidReport(unsigned char* bytes, uint32_t length, int ackKind)
{
    return backEnd_->setExHidReport(bytes, length, ackKind);
}
int MacLensctl::getExHidReport(unsigned char* buffer, uint32_t length)
{
    return backEnd_->getExHidReport(buffer, length);
}
int MacLensctl::getPropertyRange(int property, int& minimum, int& maximum, int& defaultValue)
{
    return backEnd_->getPropertyRange(property, minimum, maximum, defaultValue);
}
int MacLensctl::startVideoStream(uint32_t cameraIndex) { return backEnd_->startVideoStream(cameraIndex); }
int MacLensctl::stopVideoStream() { return backEnd_->stopVideoStream(); }
int MacLensctl::setVideoCallback(LensCtlVideoCallback callback) { return backEnd_->setVideoCallback(callback); }
unsigned char* MacLensctl::GetPixelBuffer() { return backEnd_->GetPixelBuffer(); }
bool MacLensctl::findDevice() { return backEnd_->findDevice(); }
void MacLensctl::setProtocolMode(int mode) { backEnd_->setProtocolMode(mode); }
void MacLensctl::setKeyboardConnected(bool connected)
{
    if (connected)
        backEnd_->registerHotKey();
    else
        backEnd_->unregisterHotKey();
}
QList<DeviceInfo> MacLensctl::getDeviceList() { return backEnd_->getDeviceList(); }
QString MacLensctl::getDeviceSN() { return backEnd_->getCameraSerialNum(); }
DeviceInfo MacLensctl::getDeviceInfo() { return backEnd_->currentDeviceInfo(); }
void MacLensctl::resetCamResolution() { backEnd_->resetCamResolution(); }
// Any nonzero result of the back end becomes -1. The volume callback is set only after a
// successful start, which is why the constructor does not register it with the others.
int MacLensctl::startAudioRecording(int unused, QString unusedText)
{
    if (backEnd_->startAudioRecording(unused, unusedText) != 0)
        return -1;
    backEnd_->setAudioCallback(&onUpdateVol);
    return 0;
}
int MacLensctl::startAudioPlaying(QString unused) { return backEnd_->startAudioPlaying(unused); }
int MacLensctl::getSpeakerVol() { return backEnd_->getSpeakerVol(); }
int MacLensctl::getMicVol() { return backEnd_->getMicVol(); }

int MacLensctl::init() { return backEnd_->init(); }
void MacLensctl::connectNewDevice() { backEnd_->connectNewDevice(); }
void MacLensctl::setCurrentHidDevice() { backEnd_->setCurrentHidDevice(); }
void MacLensctl::removeDeviceWithUniqueID(char* uniqueId) { backEnd_->removeDeviceWithUniqueID(uniqueId); }
// The emit methods from here on raise signals on the calling thread without passing the gate, so
// the caller must keep this object alive during the call.
void MacLensctl::emitDeviceConnectedSignals()
{
    emit deviceAdd();
    emit deviceChange();
}
void MacLensctl::emitDeviceChangedSignals() { emit deviceChange(); }
void MacLensctl::emitDeviceRemovedSignals() { emit deviceRemove(); }
void MacLensctl::emitKeyPressed(int key) { emit keyPressed(key, true); }
void MacLensctl::emitUpdateVolume(float level) { emit updateVolume(int(level)); }
