// The process-wide list of capture and playback devices. It asks GStreamer's device monitor
// for every device, identifies each one (ids, paths, model), reads its modes, keeps four
// lists (cameras, audio inputs, desktop-audio sources, audio outputs) and reports every
// device that is added or removed with deviceChanges.
//
//   GstDeviceMonitor --scan--> identify (Linux identity step, ids, paths) --> modes --> lists
//   hot-plug watcher --notification--> main thread: rescan silently, diff --> deviceChanges
//
// Every list access holds the list mutex, so a hot-plug rescan on the main thread and readers
// on other threads always see whole lists. Changes found under it are queued and reported in
// order once it is released: no handler of deviceChanges runs under the lock, so a handler may
// use the monitor from any thread.
#pragma once

#include <QJsonArray>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QWaitCondition>
#include <functional>
#include <gst/gst.h>

#include "GstRef.h"
#include "VexaGstDevice.h"
#include "mediaforge_export.h"

class QThread;

class MEDIAFORGE_EXPORT VexaGstDeviceMonitor : public QObject {
    Q_OBJECT
public:
    enum DEVICE_IO_TYPE { DEVICE_IO_INPUT = 0, DEVICE_IO_OUTPUT = 1 };

    static VexaGstDeviceMonitor* instance();
    // Removes the hot-plug callbacks, waits for a rescan in progress and frees the monitor.
    static void destroyInstance();

    // Rebuilds the lists and reports every device as added; false when GStreamer's device
    // monitor cannot start.
    bool scan();
    bool scanDevice(bool silent);

    int videoDeviceSize();
    int audioDeviceSize();
    int audioOutputDeviceSize();
    int desktopAudioDeviceSize();
    // Copies; an index out of range gives a default record with an empty path.
    VexaGstVideoDevice videoDevice(int index);
    VexaGstAudioDevice audioDevice(int index);
    VexaGstAudioDevice audioOutputDevice(int index);
    VexaGstAudioDevice desktopAudioDevice(int index);

    bool getVideoDeviceById(VexaGstDevice::TYPE type, QString id, VexaGstVideoDevice& device);
    bool getAudioDeviceById(VexaGstDevice::TYPE type, QString id, VexaGstAudioDevice& device);
    int findAudioDevice(QList<VexaGstAudioDevice>& list, QString id);
    bool isDeviceAvailable(VexaGstDevice::TYPE type, QString id, bool& available);

    static int getFrameRateMode(VexaGstDevice::PRODUCT product, bool builtIn);
    static bool isVexaDevice(const VexaGstDevice::PRODUCT& product);
    static bool isLumiscope(int vendorId, int productId);
    static bool isAudioEngine(int vendorId, int productId);
    // The recognised model of a vendor and product id, by display name for other vendors;
    // a KR21 gets its display name replaced.
    static VexaGstDevice::PRODUCT recognizeProduct(int vendorId, int productId, QString& name);

    // --- Identification --------------------------------------------------------------------
    // 0 when the record was filled, -1 when the device is to be skipped.
    int parseDevice(GstDevice* device, VexaGstDevice& record);
    static bool getVideoDeviceVirtual(GstStructure* properties, bool& result);
    static void getLumiscopeDeviceMappingId(GstStructure* properties, QString& result);
    QString getSerialNumber(const QString& locationId);
    static void getAudioDeviceSerialNumber(GstStructure* properties, QString& serial);
    static void getAudioDeviceVidPid(GstStructure* properties, int& vendorId, int& productId);
    static bool getAudioDeviceBuiltIn(GstStructure* properties, bool& result);
    static bool getAudioDeviceVirtual(GstStructure* properties, bool& result);
    static void getAudioEngineDeviceMappingId(GstStructure* properties, QString& result);
    // The standard Base64 text of the UTF-8 bytes of a text.
    static QString toBase64(const QString& text);

    // --- Modes -----------------------------------------------------------------------------
    static int parseVideoProperty(GstStructure* structure, VexaGstVideoProperty& property);
    static int parseAudioProperty(GstStructure* structure, VexaGstAudioProperty& property);
    static void parseAudioFormat(QStringList& parts, VexaGstAudioProperty& property);
    void getAudioProperty(VexaGstAudioDevice& record);
    QList<VexaGstAudioProperty> getKX80AudioProperty(const QString& realPath);

    // --- Formats from JSON and the per-camera mode fix -------------------------------------
    bool parseDevicesFormats(const QJsonArray& formats, VexaGstVideoDevice& record);
    bool parseDevicesFps(const QJsonArray& rates, VexaGstVideoProperty& property);
    void addAdditionalVideoProperties(VexaGstVideoDevice& record, const int& vendorId, const int& productId);

    // --- Hot-plug ----------------------------------------------------------------------------
    static void deviceAddedCallback(void* monitor);
    static void deviceRemovedCallback(void* monitor);
    void onDeviceChanged(DEVICE_EVENT event);
    void emitVideoDeviceChanges(DEVICE_EVENT event, QList<VexaGstVideoDevice>& current,
                                QList<VexaGstVideoDevice>& previous);
    void emitAudioDeviceChanges(DEVICE_EVENT event, QList<VexaGstAudioDevice>& current,
                                QList<VexaGstAudioDevice>& previous);
    void removeDevice(GstDevice* device);
    // A handler for a GStreamer device-monitor bus; the monitor does not install it.
    static gboolean deviceBusMessageHandler(GstBus* bus, GstMessage* message, void* monitor);

    // The list lock held (a scan holds it).
    void addDevice(GstDevice* device, bool silent);
    void addVideoDevice(GstDevice* device, bool silent);
    void addAudioDevice(GstDevice* device, DEVICE_IO_TYPE io, bool silent);

Q_SIGNALS:
    // id is the record's id (for cameras and audio devices the same text as its path).
    void deviceChanges(DEVICE_EVENT event, VexaGstDevice::TYPE type, QString id);

private:
    // Holds the list lock; reports the queued changes after releasing it.
    class ListLock;
    struct PendingChange {
        DEVICE_EVENT event;
        VexaGstDevice::TYPE type;
        QString id;
    };
    void queueChange(DEVICE_EVENT event, VexaGstDevice::TYPE type, const QString& id);
    // queueChange for a device record.
    std::function<void(DEVICE_EVENT, const VexaGstDevice&)> reporter();
    // Emits the queued changes in order unless another thread is doing so (it emits these too);
    // ends the report the caller counted in reportsPending.
    void reportQueuedChanges();
    // Waits until the reports of other threads, begun or about to begin, have ended.
    void waitForReports();
    // The parts of scanDevice and of the change reports that run with the list lock held.
    bool scanDeviceLocked(bool silent);
    void emitVideoDeviceChangesLocked(QList<VexaGstVideoDevice>& current, QList<VexaGstVideoDevice>& previous);
    void emitAudioDeviceChangesLocked(QList<VexaGstAudioDevice>& current, QList<VexaGstAudioDevice>& previous);

    VexaGstDeviceMonitor();
    ~VexaGstDeviceMonitor() override;

    int sequenceCounter = 0;
    GstRef<GstDeviceMonitor> gstMonitor;
    QList<VexaGstVideoDevice> videoDevices;
    QList<VexaGstAudioDevice> audioDevices;
    QList<VexaGstAudioDevice> desktopAudioDevices;
    QList<VexaGstAudioDevice> audioOutputDevices;
    QMutex mutex;
    QMutex changesMutex;
    QWaitCondition changesReported;
    QList<PendingChange> pendingChanges;
    QThread* reportingThread = nullptr;
    // Threads that released the list lock and have not finished reporting yet.
    int reportsPending = 0;

    static VexaGstDeviceMonitor* pVexaMonitor;
    static QMutex instanceMutex;
};
