/*
 * Chooses one attached device as current and keeps the capture session, the audio test recording
 * and the callbacks in step with it. Construction takes the hot-plug notifier and picks a camera
 * by vendor id and name. Later setDevice switches by unique id, removeDeviceWithUniqueID drops a
 * device that is gone, and connectNewDevice fills the empty place. The current device is described
 * by camera, hidDevice, model, vendorId and uniqueId, which change under mutex_. That mutex is not
 * recursive, so code already holding it calls the private helpers and not the public methods.
 */
#include "MacLensctlOC.h"

#include "HotplugNotifier.h"
#include "LensctlCommon.h"

#include <QStringList>

namespace lensctl {
namespace {

// Shared by all instances and atomic, because it can be set on one thread while another starts a
// recording. The value is read when the stop is scheduled, so a change affects later recordings
// and not one already running.
std::atomic<int>& recordingDuration()
{
    static std::atomic<int> ms{10000};
    return ms;
}

using Lock = std::lock_guard<std::mutex>;

// Stores a callback the caller gives (a null one is refused with -1) and hands it on to the
// part that calls it, both under the lock.
template <class Callback, class HandOn>
int storeCallback(std::mutex& mutex, Callback& slot, Callback callback, HandOn handOn)
{
    if (!callback)
        return -1;
    Lock lock(mutex);
    slot = callback;
    // handOn runs with the mutex held, so it must not call a public method of the back end:
    // locking the same std::mutex twice on one thread is undefined behaviour.
    handOn(callback);
    return 0;
}

}  // namespace

void MacLensctlOC::setTestRecordingDurationMs(int ms)
{
    recordingDuration() = ms;
}

QString MacLensctlOC::modelForName(const QString& name)
{
    struct Row {
        const char* prefix;
        const char* model;
    };
    // The first matching prefix wins, so a prefix that begins another one would have to stand
    // after the longer one. The code need not resemble the name: a camera called "Showcaster ZR 44
    // Pro" gives "QM65".
    static const Row rows[] = {
        {"RV11", "RV11"},
        {"RV13", "RV13"},
        {"RV10", "RV10"},
        {"RV14", "RV14"},
        {"RV12", "RV12"},
        {"Tessaline QM64", "QM64"},
        {"Showcaster ZR 44", "QM65"},
    };
    for (const Row& row : rows) {
        if (!name.startsWith(QLatin1String(row.prefix)))
            continue;
        // "RV11+" also begins with "RV11" and so ends up in that row. The longer name is told
        // apart here: "RV11+ Cam" gives "RV11+", while "RV11 Cam" gives "RV11".
        if (QLatin1String(row.model) == QLatin1String("RV11") && name.startsWith(QLatin1String("RV11+")))
            return QStringLiteral("RV11+");
        return QLatin1String(row.model);
    }
    return QString();
}

// The result of init is dropped on purpose of use: a back end without a device is a valid state,
// and connectNewDevice can choose one later.
MacLensctlOC::MacLensctlOC()
    : mainQueue_(std::make_unique<TaskThread>())
{
    HotplugNotifier::acquire();
    init();
}

MacLensctlOC::~MacLensctlOC()
{
    // Callbacks are switched off before anything is destroyed. The queue goes next, while the
    // members its tasks reach through the captured this still exist, and without the mutex held,
    // because the stop task takes it.
    shutdown();
    mainQueue_.reset();
    std::unique_ptr<CaptureSession> session;
    {
        Lock lock(mutex_);
        // The session is moved out under the lock and destroyed after it. videoOutput is a plain
        // pointer obtained from that session, so it is cleared in the same locked step.
        session = std::move(captureSession);
        videoOutput = nullptr;
    }
    session.reset();
}

// Can be called more than once: the destructor calls it again after an explicit call, and
// shutDown_ makes the second call return, so the notifier is released once for the one acquire in
// the constructor.
void MacLensctlOC::shutdown()
{
    {
        Lock lock(mutex_);
        if (shutDown_)
            return;
        shutDown_ = true;
    }
    // No notification may start after this: the notifier is stopped and joined (when this is
    // its last user) and the shared managers forget the callbacks.
    HotplugNotifier::release();
    // The audio manager is copied under the lock and stopped after it. The copy keeps the object
    // alive even if audioMgr is swapped out in between.
    std::shared_ptr<MacAudioMgr> audio;
    {
        Lock lock(mutex_);
        if (cameraManager) {
            cameraManager->setDeviceConnected(nullptr);
            cameraManager->setDeviceDisconnected(nullptr);
        }
        if (hidManager) {
            hidManager->setHidDeviceReady(nullptr);
            hidManager->setHidDeviceRemove(nullptr);
        }
        if (hotKeyManager)
            hotKeyManager->setHotKeyCallbackFun(nullptr);
        audio = audioMgr;
        // A stop task still waiting in mainQueue_ checks this flag and then does nothing.
        recording = false;
        if (captureSession)
            captureSession->stopRunning();
        streaming = false;
    }
    if (audio) {
        audio->setAudioCallback(nullptr);
        audio->stopRecording();
    }
}

// Opens a session for the current camera and routes its frames to that camera; does nothing
// without one. An earlier session must have gone through tearDownSession, since the assignment
// here destroys it without detaching its output. captureSession can be null afterwards, which
// startVideoStream checks.
void MacLensctlOC::setUpCapture()
{
    if (!camera)
        return;
    pixelBuffer = camera->pixelBuffer();
    captureSession = camera->createCaptureSession();
    // Cleared before the new session is tested, so that no pointer into an earlier session
    // survives when none could be created.
    videoOutput = nullptr;
    if (captureSession) {
        videoOutput = captureSession->addOutput(width, height);
        if (videoOutput)
            videoOutput->setSampleBufferDelegate(camera);
    }
}

// The order matters: stop the session, detach the camera from the output, remove the output, then
// destroy the session. videoOutput is not owned here and is cleared because its target belongs to
// the session.
void MacLensctlOC::tearDownSession()
{
    if (!captureSession)
        return;
    captureSession->stopRunning();
    if (videoOutput) {
        videoOutput->setSampleBufferDelegate({});
        captureSession->removeOutput(videoOutput);
    }
    captureSession.reset();
    videoOutput = nullptr;
}

// The search ends at the first camera with the maker's vendor id, even when its name gives no
// model code; camera is then empty, vendorId 0 and uniqueId null. Cameras of other vendors are
// passed over, and when there are no others the description of the device stays as it was.
void MacLensctlOC::selectFirstMakerCamera()
{
    for (const std::shared_ptr<MacCamera>& candidate : cameraManager->macCameraList()) {
        camera = candidate;
        if (candidate->vendorId() != kMakerVendorId) {
            camera.reset();
            continue;
        }
        const QString code = modelForName(candidate->deviceName());
        if (code.isEmpty())
            camera.reset();
        else
            model = code;
        vendorId = camera ? int32_t(camera->vendorId()) : 0;
        uniqueId = camera ? camera->deviceUniqueID() : QString();
        deviceReady_ = true;
        setUpCapture();
        break;
    }
}

// Returns 0 once a camera is selected and -1 otherwise. The managers are fetched first because the
// other methods use them without a null check. cameraCount counts cameras of every vendor, so a
// nonzero count does not mean that one of them is usable.
int MacLensctlOC::init()
{
    Lock lock(mutex_);
    cameraManager = MacCameraManager::sharedInstance();
    hidManager = MacHidDeviceManager::sharedInstance();
    hotKeyManager = MacHotKeyManager::sharedInstance();
    hidManager->initHIDManager();
    cameraCount = int32_t(cameraManager->macCameraList().size());
    if (cameraCount == 0)
        return -1;
    selectFirstMakerCamera();
    if (!camera)
        return -1;
    if (!hidSelected)
        setCurrentHidDeviceLocked();
    return 0;
}

// Fills an empty place and never replaces a device: with a current camera or HID device, a newly
// attached one changes only cameraCount.
void MacLensctlOC::connectNewDevice()
{
    Lock lock(mutex_);
    cameraCount = int32_t(cameraManager->macCameraList().size());
    if (camera || hidDevice)
        return;
    // removeDeviceWithUniqueID drops the camera but leaves its session, so a session found here
    // can belong to a camera that is gone. It is closed before a new one is set up.
    if (captureSession) {
        tearDownSession();
        camera.reset();
        hidDevice.reset();
        cameraCount = int32_t(cameraManager->macCameraList().size());
    }
    selectFirstMakerCamera();
    setCurrentHidDeviceLocked();
}

// Makes the device with this unique id current, looking among the cameras first and then the HID
// devices. The old device is let go before the search, so a false result leaves no current camera,
// HID device or session.
bool MacLensctlOC::setDevice(const QString& wanted)
{
    Lock lock(mutex_);
    logLine("setDevicePath = %s", qUtf8Printable(wanted));
    // Choosing the current device again keeps its session, and with it a running stream; only the
    // matching HID interface is looked up again.
    if (wanted == uniqueId) {
        setCurrentHidDeviceLocked();
        return true;
    }
    tearDownSession();
    camera.reset();
    hidDevice.reset();
    const std::vector<std::shared_ptr<MacCamera>> cameras = cameraManager->macCameraList();
    cameraCount = int32_t(cameras.size());
    std::shared_ptr<MacCamera> match;
    for (size_t i = 0; i < cameras.size(); ++i) {
        logDebug("i = %d, selectedDevicePath = %s devicePath = %s", int(i),
                 qUtf8Printable(cameras[i]->deviceUniqueID()), qUtf8Printable(wanted));
        if (cameras[i]->deviceUniqueID() == wanted) {
            match = cameras[i];
            logLine("selectedCamera.deviceUniqueID = %s", qUtf8Printable(match->deviceUniqueID()));
        }
    }
    if (!match) {
        for (const std::shared_ptr<MacHidDevice>& device : hidManager->macHidDeviceList()) {
            logLine("Dev:%s", qUtf8Printable(device->deviceName()));
            logLine("PID:%04x", device->productId());
            logLine("VID:%04x", device->vendorId());
            logLine("UID:%s", qUtf8Printable(device->deviceUniqueID()));
            logLine("---------------------------------------------------");
            if (device->deviceUniqueID() != wanted)
                continue;
            hidSelected = true;
            deviceReady_ = true;
            model = QStringLiteral("Zepho9");
            uniqueId = device->deviceUniqueID();
            logLine("dev.deviceUniqueID = %s", qUtf8Printable(uniqueId));
            // For a HID device the product id goes into vendorId. getDeviceList fills its entries
            // the same way, so the listed and the current device agree.
            vendorId = int32_t(device->productId());
            hidDevice = device;
            logLine("Found Zepho9");
            return true;
        }
        return false;
    }
    if (match->vendorId() != kMakerVendorId)
        return false;
    const QString code = modelForName(match->deviceName());
    if (code.isEmpty())
        return false;
    // The fields are set only after vendor and name have passed. setUpCapture needs camera, and
    // the HID lookup derives its key from the camera's unique id, so both come after it.
    camera = match;
    model = code;
    vendorId = int32_t(camera->vendorId());
    uniqueId = camera->deviceUniqueID();
    deviceReady_ = true;
    setUpCapture();
    setCurrentHidDeviceLocked();
    return true;
}

void MacLensctlOC::setCurrentHidDevice()
{
    Lock lock(mutex_);
    setCurrentHidDeviceLocked();
}

// Works in two ways. With a camera it looks for the HID interface of that same camera and leaves
// model and uniqueId alone. Without one it makes the first Zepho the current device itself and
// rewrites both. The mutex must be held.
void MacLensctlOC::setCurrentHidDeviceLocked()
{
    const std::vector<std::shared_ptr<MacHidDevice>> devices = hidManager->macHidDeviceList();
    if (camera) {
        // The camera's unique id is "0x" + location id + vendor id + product id: the key is
        // the location id's digits, which begin or end the HID interface's unique id.
        const QString key = camera->deviceUniqueID().split(makerVendorText()).value(0).mid(2);
        // Dropped before the search, so that a camera without a matching interface does not keep
        // the one of an earlier device. An id of 0x14200000 followed by the vendor text gives the
        // key 14200000.
        hidDevice.reset();
        // A non-empty id starts with the empty string, so an empty key would pick the first HID
        // device in the list.
        if (key.isEmpty())
            return;
        for (const std::shared_ptr<MacHidDevice>& device : devices) {
            const QString id = device->deviceUniqueID();
            if (id.startsWith(key) || id.endsWith(key)) {
                hidDevice = device;
                hidSelected = true;
                return;
            }
        }
        return;
    }
    hidSelected = false;
    for (const std::shared_ptr<MacHidDevice>& device : devices) {
        logLine("---------------setCurrentHidDevice-----------------");
        logLine("Dev:%s", qUtf8Printable(device->deviceName()));
        logLine("PID:%04x", device->productId());
        logLine("VID:%04x", device->vendorId());
        logLine("UID:%s", qUtf8Printable(device->deviceUniqueID()));
        logLine("---------------------------------------------------");
        const QString name = device->deviceName();
        // Here the name must match exactly, and both names are reported as model "Zepho9".
        if (name == QLatin1String("Zepho9") || name == QLatin1String("Zepho7")) {
            hidSelected = true;
            deviceReady_ = true;
            model = QStringLiteral("Zepho9");
            uniqueId = device->deviceUniqueID();
            vendorId = int32_t(device->productId());
            hidDevice = device;
            return;
        }
    }
}

// Called with the id of a detached device; a null id or one that is not the current device's
// changes nothing. The session stays until connectNewDevice or setDevice closes it.
void MacLensctlOC::removeDeviceWithUniqueID(const char* removedId)
{
    std::shared_ptr<MacAudioMgr> released;
    {
        Lock lock(mutex_);
        if (!removedId || uniqueId.toLocal8Bit() != QByteArray(removedId))
            return;
        recording = false;
        // A running recording is stopped and the manager kept. An idle manager is given up: the
        // swap empties audioMgr under the lock, and the shared instance is destroyed after the
        // lock is released.
        if (audioMgr && audioMgr->isRecording()) {
            audioMgr->stopRecording();
        } else if (audioMgr) {
            released.swap(audioMgr);
        }
        camera.reset();
        hidDevice.reset();
        // Another attached Zepho takes over at once. A removed camera is not replaced here but in
        // connectNewDevice.
        if (model.contains(QLatin1String("Zepho"), Qt::CaseInsensitive))
            setCurrentHidDeviceLocked();
    }
    if (released)
        MacAudioMgr::destroyShared();
}

// Tells whether the current device is still attached. With a maker's camera in the list and a
// current camera, the camera list decides alone; otherwise a Zepho HID device with the current
// unique id is looked for.
bool MacLensctlOC::findDevice()
{
    Lock lock(mutex_);
    int makerCameras = 0;
    bool listed = false;
    for (const std::shared_ptr<MacCamera>& candidate : cameraManager->macCameraList()) {
        if (candidate->vendorId() != kMakerVendorId)
            continue;
        logLine("find norv device");
        ++makerCameras;
        listed = listed || candidate->deviceUniqueID() == uniqueId;
    }
    // The current camera counts as attached only while the list still holds it.
    if (makerCameras > 0 && camera)
        return listed && uniqueId == camera->deviceUniqueID();
    for (const std::shared_ptr<MacHidDevice>& device : hidManager->macHidDeviceList()) {
        if (device->deviceName().startsWith(QLatin1String("Zepho")) && device->deviceUniqueID() == uniqueId)
            return true;
    }
    return false;
}

// Lists the devices setDevice can be given: recognised cameras first, then HID devices whose name
// begins with "Zepho". The latter are all reported as model "Zepho9" with the product id in the
// first field.
QList<DeviceInfo> MacLensctlOC::getDeviceList()
{
    Lock lock(mutex_);
    QList<DeviceInfo> list;
    const std::vector<std::shared_ptr<MacCamera>> cameras = cameraManager->macCameraList();
    cameraCount = int32_t(cameras.size());
    for (const std::shared_ptr<MacCamera>& candidate : cameras) {
        if (candidate->vendorId() != kMakerVendorId)
            continue;
        const QString code = modelForName(candidate->deviceName());
        if (code.isEmpty())
            continue;
        list.append(DeviceInfo{int32_t(candidate->vendorId()), code, candidate->deviceUniqueID()});
    }
    for (const std::shared_ptr<MacHidDevice>& device : hidManager->macHidDeviceList()) {
        if (device->deviceName().startsWith(QLatin1String("Zepho")))
            list.append(DeviceInfo{int32_t(device->productId()), QStringLiteral("Zepho9"), device->deviceUniqueID()});
    }
    return list;
}

// Streams from the current camera; index does not select one and is only compared with the number
// of cameras. Returns -1 without a current camera, without a maker's camera in the list, or when
// no session can be created.
int MacLensctlOC::startVideoStream(unsigned index)
{
    Lock lock(mutex_);
    const std::vector<std::shared_ptr<MacCamera>> cameras = cameraManager->macCameraList();
    cameraCount = int32_t(cameras.size());
    if (index > unsigned(cameraCount) || cameras.empty() || !camera)
        return -1;
    bool anyMaker = false;
    for (const std::shared_ptr<MacCamera>& candidate : cameras)
        anyMaker = anyMaker || candidate->vendorId() == kMakerVendorId;
    if (!anyMaker)
        return -1;
    // This is where the camera receives the stored callback, so one set during a stream takes
    // effect at the next start.
    camera->setVideoCallback(videoCallback);
    if (!captureSession)
        setUpCapture();
    if (!captureSession)
        return -1;
    streaming = true;
    captureSession->startRunning();
    return 0;
}

// Returns -1 when no stream was started. The session is kept, so the next start can reuse it.
int MacLensctlOC::stopVideoStream()
{
    Lock lock(mutex_);
    if (!streaming)
        return -1;
    if (captureSession)
        captureSession->stopRunning();
    streaming = false;
    return 0;
}

void MacLensctlOC::resetCamResolution()
{
    Lock lock(mutex_);
    if (!captureSession)
        return;
    // The camera is detached first, because the old output can no longer be reached through
    // videoOutput once the pointer is overwritten.
    if (videoOutput)
        videoOutput->setSampleBufferDelegate({});
    videoOutput = captureSession->addOutput(width, height);
    if (videoOutput && camera)
        videoOutput->setSampleBufferDelegate(camera);
}

// Returns null without a camera or while the frame is empty. The pointer leads into the member
// pixelBuffer, which setUpCapture also replaces, so a change of device ends its validity too.
unsigned char* MacLensctlOC::GetPixelBuffer()
{
    Lock lock(mutex_);
    // A copy of the latest frame, valid until the next call.
    pixelBuffer = camera ? camera->pixelBuffer() : std::vector<uint8_t>();
    return pixelBuffer.empty() ? nullptr : pixelBuffer.data();
}

QString MacLensctlOC::getCameraSerialNum()
{
    Lock lock(mutex_);
    return camera ? camera->serialNum() : QString();
}

// Only stores the callback; startVideoStream passes it to the camera.
int MacLensctlOC::setVideoCallback(LensVideoCallback callback)
{
    return storeCallback(mutex_, videoCallback, callback, [](LensVideoCallback) {});
}

// The audio manager exists only from the first recording on, so a callback set earlier is stored
// and handed over by startAudioRecording.
int MacLensctlOC::setAudioCallback(AudioCallback callback)
{
    return storeCallback(mutex_, audioCallback, callback, [this](AudioCallback given) {
        if (audioMgr)
            audioMgr->setAudioCallback(given);
    });
}

int MacLensctlOC::setDeviceConnectedCallback(DeviceCallback callback)
{
    return storeCallback(mutex_, deviceConnectedCallback, callback,
                         [this](DeviceCallback given) { cameraManager->setDeviceConnected(given); });
}

int MacLensctlOC::setDeviceDisconnectedCallback(DeviceCallback callback)
{
    return storeCallback(mutex_, deviceDisconnectedCallback, callback,
                         [this](DeviceCallback given) { cameraManager->setDeviceDisconnected(given); });
}

int MacLensctlOC::setHidDeviceReadyCallback(ReadyCallback callback)
{
    return storeCallback(mutex_, hidReadyCallback, callback,
                         [this](ReadyCallback given) { hidManager->setHidDeviceReady(given); });
}

int MacLensctlOC::setHidDeviceRemoveCallback(DeviceCallback callback)
{
    return storeCallback(mutex_, hidRemoveCallback, callback,
                         [this](DeviceCallback given) { hidManager->setHidDeviceRemove(given); });
}

int MacLensctlOC::setHotKeyCallback(KeyCallback callback)
{
    return storeCallback(mutex_, hotKeyCallback, callback,
                         [this](KeyCallback given) { hotKeyManager->setHotKeyCallbackFun(given); });
}

// Records from the current camera's microphone, or from a Zepho when there is no camera, and
// returns -1 when there is neither. Both parameters are ignored. The call returns at once after
// the start; the stop is posted to mainQueue_, after 10000 ms by default.
int MacLensctlOC::startAudioRecording(int, const QString&)
{
    std::shared_ptr<MacAudioMgr> audio;
    {
        Lock lock(mutex_);
        if (camera) {
            audioMgr = MacAudioMgr::sharedInstance();
            recording = true;
            logLine("camera.deviceUniqueID = %s", qUtf8Printable(camera->deviceUniqueID()));
            const QString serial = camera->serialNum();
            // A null serial number is passed on as a null pointer, which keeps "no serial"
            // distinct from an empty one.
            audioMgr->setAudioDeviceByUniqueId(camera->deviceUniqueID(), serial.isNull() ? nullptr : &serial);
        } else {
            if (!model.contains(QLatin1String("Zepho")))
                return -1;
            audioMgr = MacAudioMgr::sharedInstance();
            recording = true;
            logLine("hid.deviceUniqueID = %s", qUtf8Printable(hidDevice ? hidDevice->deviceUniqueID() : uniqueId));
            const QString zepho = QStringLiteral("Zepho");
            audioMgr->setAudioDeviceByUniqueId(QString(), &zepho);
        }
        if (audioCallback)
            audioMgr->setAudioCallback(audioCallback);
        audio = audioMgr;
    }
    audio->startRecording();
    // The task reads the state again when it runs, since the device may have been removed or the
    // back end shut down meanwhile; both clear recording. The flag stays set after the stop,
    // because startAudioPlaying uses it to tell that there is something to play.
    mainQueue_->post(recordingDuration().load(), [this] {
        std::shared_ptr<MacAudioMgr> current;
        {
            Lock lock(mutex_);
            if (recording)
                current = audioMgr;
        }
        if (current)
            current->stopRecording();
    });
    return 0;
}

// Returns 1 when playback of the test recording was requested. Otherwise it returns -1 and gives
// up the shared audio manager, destroying it outside the lock.
int MacLensctlOC::startAudioPlaying(const QString&)
{
    std::shared_ptr<MacAudioMgr> released;
    {
        Lock lock(mutex_);
        if (recording && audioMgr) {
            audioMgr->playAudio();
            return 1;
        }
        released.swap(audioMgr);
    }
    if (released)
        MacAudioMgr::destroyShared();
    return -1;
}

int MacLensctlOC::getSpeakerVol()
{
    // The cast cuts the fraction off: a volume of 0.756 gives 75. No member is read, so no lock is
    // taken.
    return int(VODazoreZuzeroz::volume() * 100.0f);
}

int MacLensctlOC::getMicVol()
{
    return int(VODazoreZuzeroz::micVolume() * 100.0f);
}

void MacLensctlOC::registerHotKey()
{
    // The pointer is copied under the lock and used after it, so the mutex is not held during the
    // registration.
    std::shared_ptr<MacHotKeyManager> manager;
    {
        Lock lock(mutex_);
        manager = hotKeyManager;
    }
    if (manager)
        manager->hotKeyRegister(true);
}

void MacLensctlOC::unregisterHotKey()
{
    std::shared_ptr<MacHotKeyManager> manager;
    {
        Lock lock(mutex_);
        manager = hotKeyManager;
    }
    if (manager)
        manager->hotKeyRegister(false);
}

// Any nonzero mode switches it on. It decides whether getExProperty and setExProperty may use the
// HID channel instead of UVC.
void MacLensctlOC::setProtocolMode(int mode)
{
    Lock lock(mutex_);
    protocolMode = mode != 0;
}

// The three values are copied under one lock, so they describe the same device. Before any device
// was chosen they are -1 and two empty strings.
DeviceInfo MacLensctlOC::currentDeviceInfo()
{
    Lock lock(mutex_);
    return DeviceInfo{vendorId, model, uniqueId};
}

bool MacLensctlOC::deviceReady()
{
    Lock lock(mutex_);
    return deviceReady_;
}

bool MacLensctlOC::isStreaming()
{
    Lock lock(mutex_);
    return streaming;
}

// The returned pointer keeps the camera object alive after a removal or a switch, so a caller may
// hold one that is no longer current.
std::shared_ptr<MacCamera> MacLensctlOC::currentCamera()
{
    Lock lock(mutex_);
    return camera;
}

std::shared_ptr<MacHidDevice> MacLensctlOC::currentHidDevice()
{
    Lock lock(mutex_);
    return hidDevice;
}

}  // namespace lensctl
