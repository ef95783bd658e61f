// What the camera control library asks of the operating system, in one interface: the video
// capture devices, the USB registry with UVC control requests, HID devices, hot-plug events,
// audio capture and playback, system volumes and global hot-key grabs. The Linux back end
// (LinuxSystemServices.cpp) uses V4L2, sysfs, udev, hidapi, GStreamer, PulseAudio and X11;
// the fake back end (tests/libs/lensctl/fake/FakeSystemServices.h) answers from tables for the tests.
//
// Name mapping of the system the library was designed on (kept here, in one place):
//   capture device list and notifications  -> udev "video4linux" enumeration and monitor
//   capture device modelID                 -> "UVC Camera VendorID_<dec> ProductID_<dec>"
//   capture device uniqueID                -> "0x" + location (8 hex) + vendor + product
//   USB registry "IOUSBDevice" services    -> sysfs /sys/bus/usb/devices with busnum/devpath
//   location id                            -> bus number << 24 | one nibble per port
//   Video Control interface requests       -> UVCIOC_CTRL_QUERY (extension units) and V4L2
//                                             controls (camera terminal, processing unit)
//   serial string descriptor               -> sysfs "serial" re-encoded as the descriptor
//   IOKit HID manager and devices          -> hidapi (hidraw) enumeration, hid_write,
//                                             hid_read_timeout; udev "hidraw" monitor
//   HID device unique id                   -> USB location id, 8 lower-case hex digits
//   capture session / video data output    -> GStreamer pipeline: source ! tee ! appsink
//   audio capture devices                  -> GStreamer device monitor "Audio/Source"
//   audio file output (M4A)                -> level ! voaacenc ! mp4mux ! filesink
//   audio player                           -> playbin
//   CoreAudio default device, volume, mute -> PulseAudio default sink/source (index + 1)
//   Carbon hot keys                        -> X11 key grabs on the root window (xcb);
//                                             Command -> Control, Option -> Alt (Mod1),
//                                             Control -> Super (Mod4), Shift -> Shift
//   run loops and main-queue timers        -> the library's own worker threads
#pragma once

#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

typedef struct _GstElement GstElement;

namespace lensctl {

// The V4L2 control through which uvcvideo offers a standard control of a camera's processing
// unit (processingUnit true) or camera terminal, by UVC selector; part 1 is the second value of
// a two-value control (the tilt of pan-tilt). 0 when uvcvideo offers none.
uint32_t v4l2ControlOfUvc(bool processingUnit, uint8_t selector, int part);

// One class-specific request on a camera's Video Control interface.
class UvcTransport {
public:
    virtual ~UvcTransport() = default;
    // Opens the interface; false when it cannot be used.
    virtual bool open() = 0;
    virtual void close() = 0;
    // request: SET_CUR 0x01, GET_CUR 0x81, GET_MIN 0x82, GET_MAX 0x83, GET_DEF 0x87.
    // The data travel little-endian, `length` bytes. True when the camera answered.
    virtual bool request(uint8_t request, uint8_t unit, uint8_t selector, uint16_t length,
                         uint8_t* data) = 0;
};

// One USB device of the registry.
class UsbDevice {
public:
    virtual ~UsbDevice() = default;
    virtual uint32_t locationId() const = 0;
    virtual uint16_t vendorId() const = 0;
    virtual uint16_t productId() const = 0;
    // Index of the serial-number string descriptor; false when it cannot be read.
    virtual bool serialNumberIndex(uint8_t* index) = 0;
    // A standard device-to-host request on the default pipe; the bytes received, or -1.
    virtual int deviceRequestIn(uint8_t requestType, uint8_t request, uint16_t value,
                                uint16_t index, uint8_t* data, uint16_t length) = 0;
    // The Video Control interface (class 14, subclass 1), or none.
    virtual std::shared_ptr<UvcTransport> videoControlInterface() = 0;
};

// One HID device's report channel.
class HidTransport {
public:
    virtual ~HidTransport() = default;
    // Bytes written, or -1.
    virtual int write(const uint8_t* data, size_t length) = 0;
    // Bytes read (0 when nothing came within the time-out), or -1.
    virtual int read(uint8_t* data, size_t length, int timeoutMs) = 0;
};

struct HidDeviceRecord {
    QString path;  // system path of the device (hidraw node), the key of the record
    QString name;
    QString uniqueId;
    uint32_t locationId = 0;
    uint32_t vendorId = 0;
    uint32_t productId = 0;
};

// One video capture device as the system lists it.
struct CaptureDevice {
    QString localizedName;
    QString uniqueId;
    QString modelId;
    bool hasVideo = true;
    // The GStreamer element that captures it, and its properties ("device" = "/dev/video0").
    std::string sourceFactory;
    std::map<std::string, std::string> sourceProperties;
    // Cleared by the system when the device goes away.
    std::shared_ptr<std::atomic<bool>> connected;
    bool isConnected() const { return connected && connected->load(); }
};

struct AudioInputRecord {
    QString uniqueId;
    QString name;
    std::string sourceFactory;
    std::map<std::string, std::string> sourceProperties;
};

struct HotplugEvent {
    enum Kind { VideoAdded, VideoRemoved, HidAdded, HidRemoved };
    Kind kind;
    std::shared_ptr<CaptureDevice> video;  // VideoAdded, VideoRemoved
    HidDeviceRecord hid;                    // HidAdded, HidRemoved
};

// Default audio devices, volume and mute.
class VolumeService {
public:
    enum Scope { Output, Input };
    virtual ~VolumeService() = default;
    // The default device of the scope; 0 when there is none.
    virtual uint32_t defaultDevice(Scope scope) = 0;
    virtual bool hasVolume(uint32_t device, Scope scope) = 0;
    virtual bool volumeSettable(uint32_t device, Scope scope) = 0;
    virtual bool getVolume(uint32_t device, Scope scope, float* volume) = 0;
    virtual bool setVolume(uint32_t device, Scope scope, float volume) = 0;
    virtual bool hasMute(uint32_t device, Scope scope) = 0;
    virtual bool muteSettable(uint32_t device, Scope scope) = 0;
    virtual bool setMute(uint32_t device, Scope scope, bool mute) = 0;
};

// Global hot keys: registration by the designed-for key code and modifier flags.
class HotKeyGrabber {
public:
    // Called on the grabber's own thread: the id given at registration, pressed or released,
    // the modifier flags (the designed-for flags) and a time stamp in seconds.
    using Handler = std::function<void(uint32_t id, bool pressed, uint64_t modifierFlags,
                                       double timestamp)>;
    virtual ~HotKeyGrabber() = default;
    virtual bool start(Handler handler) = 0;
    virtual void stop() = 0;
    // keyCode: the designed-for virtual key code; carbonModifiers as the hot-key API took them.
    virtual bool registerHotKey(uint16_t keyCode, uint32_t carbonModifiers, uint32_t id) = 0;
    virtual void unregisterHotKey(uint32_t id) = 0;
    // Text of a key under the current keyboard layout ("" when unknown).
    virtual QString keyText(uint16_t keyCode, uint32_t carbonModifiers) = 0;
};

class SystemServices {
public:
    virtual ~SystemServices() = default;

    virtual std::vector<std::shared_ptr<CaptureDevice>> videoDevices() = 0;
    virtual std::vector<std::shared_ptr<UsbDevice>> usbDevices() = 0;
    virtual std::vector<HidDeviceRecord> hidDevices() = 0;
    virtual std::shared_ptr<HidTransport> openHid(const HidDeviceRecord& record) = 0;

    // Hot-plug events, for the notifier thread only: waits until events arrive, wakeHotplug
    // is called or the time-out passes (-1: no time-out).
    virtual std::vector<HotplugEvent> waitForHotplug(int timeoutMs) = 0;
    virtual void wakeHotplug() = 0;

    virtual std::vector<AudioInputRecord> audioInputs() = 0;
    // A new source element for the record (nullptr: the default input).
    virtual GstElement* createAudioSource(const AudioInputRecord* record) = 0;
    virtual GstElement* createAudioSink() = 0;

    virtual VolumeService& volumes() = 0;
    virtual std::unique_ptr<HotKeyGrabber> createHotKeyGrabber() = 0;
};

// The services in use: the Linux back end unless a test installed another one.
std::shared_ptr<SystemServices> services();
// Installs other services (tests) and drops the shared managers built on the previous ones.
// nullptr returns to the Linux back end. Only while no camera-control manager exists.
void installServices(std::shared_ptr<SystemServices> services);

std::shared_ptr<SystemServices> createLinuxSystemServices();
// The X11 hot-key grabber of the Linux back end (also for tests that bring their own services).
std::unique_ptr<HotKeyGrabber> createXcbHotKeyGrabber();

}  // namespace lensctl
