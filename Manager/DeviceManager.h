// DeviceManager: the application's list of the video capture devices it supports. It follows
// the engine's device monitor, keeps the video inputs whose family the capability file names
// and turns their arrival and removal into deviceInsert / deviceRemove (with the device path).
// Everything else asks it which devices exist, what formats they offer and whether they can
// be opened now. One process-wide object that lives on a worker thread of its own.
#pragma once

#include <QList>
#include <QMutex>
#include <QObject>
#include <QSize>
#include <QString>
#include <QStringList>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "VexaGstCommon.h"
#include "VexaGstDevice.h"
#include "VexaGstParam.h"

class Lensctl;
class QThread;
class VexaGstDeviceMonitor;
class VexaUvcTransport;

// One accepted video device.
struct DEVICE_INFO {
    qint32 nReserved = 0;
    QString strId;          // the engine monitor's id (Base64 of the device's numbers)
    QString strPath;        // the device path: scene child ids, settings groups, signals
    QString strDisplayName;
};

// One video node of an attached USB camera, with the bus number and address of the camera's
// USB device (0 where sysfs does not say).
struct CAMERA_NODE {
    QString strNode; // "/dev/videoN"
    int nBusNumber = 0;
    int nAddress = 0;
};

// One frame size of one format, with its rates highest first (never empty).
struct DEVICE_RESOLUTION_INFO {
    QSize sizeResolution;
    QList<VexaGstFrameRate> listFrameRate;
};

// One capture format of a device with its sizes, largest first.
struct DEVICE_FORMAT_INFO {
    VIDEO_FORMAT eFormat = VIDEO_FORMAT_MJPEG;
    QList<DEVICE_RESOLUTION_INFO> listResolution;
};

class DeviceManager : public QObject {
    Q_OBJECT
public:
    static DeviceManager* singleton();

    explicit DeviceManager(QObject* parent = nullptr);
    ~DeviceManager() override;

    // While false, isDeviceAvailable answers true without asking the engine; the scene
    // manager clears it while it stops or rebuilds its graph.
    std::atomic<bool> m_bNeedCheckDeviceAvailable{true};
    // The engine's device monitor once startDeviceMonitor ran; read by the tray controller.
    std::atomic<VexaGstDeviceMonitor*> m_pDeviceMonitor{nullptr};

    // Loads the device families and starts following the engine's monitor (one scan, which
    // reports every present device as added). Always true.
    bool startDeviceMonitor();
    bool stopDeviceMonitor();

    QList<DEVICE_INFO> getDeviceList();
    bool isInDeviceList(const QString& strDevicePath);
    // The acceptance rule: the device's family is named by the capability file.
    bool checkIsInListDevice(VexaGstVideoDevice device);
    QList<DEVICE_FORMAT_INFO> getDeviceFormatSupportList(const QString& strDevicePath);
    QString getDevicePnPid(const QString& strDeviceId);
    bool isDeviceAvailable(const QString& strDevicePath);

    // Body of the USB transfer-mode worker of the QM65 camera: reads the camera's firmware
    // version and, for firmware of the old series (isTransferModeUpdateDue), asks the camera
    // control library to switch the camera's transfer mode. Runs on a detached thread per
    // arriving camera; the workers take turns on m_mutexLensctl.
    static void updateLensctlTransferMode(QString strDevicePath, void* pManager);
    // The firmware rule: four dot-separated decimal parts a.b.c.d (a part that is no number
    // reads 0) with a <= 0, b <= 0, c <= 8000 and d <= 31.
    static bool isTransferModeUpdateDue(const QString& firmwareVersion);
    // Workers started and not yet finished (the destructor waits for them).
    int runningTransferModeWorkers();

    // The video nodes of the attached cameras with these USB ids, lowest node number first, as
    // the sysfs tree below sysfsRoot lists them.
    static QList<CAMERA_NODE> findCameraNodes(int vendorId, int productId,
                                              const QString& sysfsRoot = QStringLiteral("/sys"));
    // The control transport (class requests to the camera's units) over the first of those
    // nodes that opens; null when no camera with the ids is attached or none of its nodes opens.
    // Panels that speak to a camera's extension units take their transport here instead of
    // opening device nodes themselves.
    static std::shared_ptr<VexaUvcTransport> openCameraControl(int vendorId, int productId);

protected:
    // The camera's firmware text (extension unit 4, selector 20, 32 bytes, up to the first
    // zero byte); false when the camera cannot be opened or does not answer. The camera is
    // closed again when it returns.
    virtual bool readFirmwareVersion(const QString& strDevicePath, QString& version);
    // The camera control library's transfer-mode update over m_pLensctlControl.
    virtual bool runLensctlTransferModeUpdate();

Q_SIGNALS:
    void deviceInsert(QString strDevicePath);
    void deviceRemove(QString strDevicePath);

public Q_SLOTS:
    void onDeviceChanges(DEVICE_EVENT event, VexaGstDevice::TYPE type, QString id);
    void onNeedCheckDeviceAvailable();

private:
    bool familyMatches(const QString& vidPid, QString* family);

    // Guards the two lists: queries run on callers' threads while onDeviceChanges changes
    // the device list on the worker thread.
    mutable QMutex m_lockLists;
    QList<DEVICE_INFO> m_listDeviceInfo;
    QStringList m_listSupportDevice;
    QList<VIDEO_FORMAT> m_listFormatPriority;
    // The one handle of the camera control library.
    Lensctl* m_pLensctlControl = nullptr;
    std::mutex m_mutexLensctl;
    // Detached workers still running; the destructor waits until none is left, since a
    // worker reads this object after its first sleep.
    std::mutex m_mutexWorkers;
    std::condition_variable m_workersDone;
    int m_nRunningWorkers = 0;
    QThread* m_thread = nullptr; // the worker thread, ended and freed by the destructor
};
