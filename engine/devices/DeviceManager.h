// The virtual camera device manager: publishes virtual camera devices and answers the
// clients that read them. One process-wide instance, created on first use.
#pragma once

#include <functional>

#include <QHash>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QSize>
#include <atomic>

#include "VexaGstParam.h"
#include "VirtualDevice.h"
#include "mediaforge_export.h"

namespace Medora::Lumiscope {

class MEDIAFORGE_EXPORT DeviceManager : public QObject {
    Q_OBJECT
public:
    static DeviceManager* getInstance();
    // The instance without taking the service mutex, null when there is none. Message
    // handlers use this, so that a stop waiting for the server thread never blocks them.
    static DeviceManager* currentInstance();
    // Stops the service, destroys the instance and forgets it, so that the accessor never
    // hands out a destroyed object.
    static void destroyInstance();

    ~DeviceManager() override;

    bool startService();
    void stopService();
    bool isServiceRunning() const;

    bool createDevice(const QString& id, const QString& name, const Medora::VideoProperty& property,
                      QString& deviceId);
    bool destroyDevice(const QString& deviceId);
    QList<Medora::VideoDevice*> getDevicesDetails();
    QList<Medora::VideoDevice> getDevices();
    virtual Medora::VideoDevice* getDeviceDetails(const QString& id);
    bool getDevice(const QString& id, Medora::VideoDevice& device);
    void addDevice(Medora::VideoDevice* device);
    void removeDevice(const QString& id);
    void clearDevices();

    virtual bool getCurrentFormat(const QString& id, VIDEO_FORMAT& format, QSize& resolution,
                                  VexaGstFrameRate& frameRate) = 0;
    virtual bool initialize();
    virtual void deinitialize();
    virtual bool createVirtualDevice(const QString& id, const QString& name,
                                     const Medora::VideoProperty& property, QString& deviceId) = 0;
    virtual bool destroyVirtualDevice(const QString& deviceId) = 0;
    virtual QString getFormatedId(const QString& id) = 0;

Q_SIGNALS:
    void streamStart(QString id);
    void streamStop(QString id);
    void formatChange(QString id, VIDEO_FORMAT format, QSize resolution, VexaGstFrameRate frameRate);
    void openSettingWindow(QString id);
    void clientConnect(QString id, int pid, QString name);

protected:
    DeviceManager() = default;

    // The id of the first device `match` accepts, asked under the list's lock: the records
    // handed out by getDevicesDetails() may be deleted by a removal on another thread as soon
    // as the lock is given up. Empty when none matches.
    QString findDeviceId(const std::function<bool(const Medora::VideoDevice&)>& match);

    static QMutex lock;            // the service mutex
    static std::atomic<bool> isStart;

private:
    static std::atomic<DeviceManager*> s_instance;
    QHash<QString, Medora::VideoDevice*> m_deviceList;
    QMutex m_deviceListLock;
};

} // namespace Medora::Lumiscope
