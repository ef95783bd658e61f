/*
 * Creates the one manager on demand, switches its service on and off, and keeps the device records
 * by id. Devices can be created or destroyed only while the service runs, and the platform work is
 * left to virtual hooks called with the service mutex held. The record list has its own mutex,
 * taken second when both are needed, so lookups do not wait for a service start or stop.
 */
#include "DeviceManager.h"

#include "MacDeviceManager.h"
#include "VexaGstLog.h"

namespace Medora::Lumiscope {

namespace {
const char* kTag = "Lumiscope::DeviceManager";
}

// Not recursive: a hook called under it, such as initialize() or createVirtualDevice(), would
// deadlock by calling getInstance(), startService() or createDevice().
QMutex DeviceManager::lock;
// Static, so it outlives the instance: a manager destroyed without stopping would leave its
// successor marked as started.
std::atomic<bool> DeviceManager::isStart{false};
std::atomic<DeviceManager*> DeviceManager::s_instance{nullptr};

DeviceManager* DeviceManager::getInstance()
{
    QMutexLocker locker(&lock);
    if (!s_instance.load()) {
        s_instance.store(new MacDeviceManager());
    }
    return s_instance.load();
}

DeviceManager* DeviceManager::currentInstance()
{
    return s_instance.load();
}

void DeviceManager::destroyInstance()
{
    DeviceManager* instance = nullptr;
    {
        QMutexLocker locker(&lock);
        // Only the swap is done under the mutex. Deleting here would deadlock once the destructor
        // calls stopService(), which takes the same mutex.
        instance = s_instance.exchange(nullptr);
    }
    // The destructor stops the service; message handlers already see no manager.
    delete instance;
}

DeviceManager::~DeviceManager()
{
    DeviceManager* self = this;
    // Clears the pointer only if it still names this object, so a successor created after
    // destroyInstance() let go of the mutex stays registered.
    s_instance.compare_exchange_strong(self, nullptr);
    // Derived classes stop their service in their own destructor; this catches the rest.
    clearDevices();
}

bool DeviceManager::startService()
{
    VEXA_TRACE(kTag, LOG_LEVEL_DEBUG);
    QMutexLocker locker(&lock);
    if (!isStart.load()) {
        // A failed initialize() leaves the flag false, so the next call tries again; once started,
        // further calls just return true.
        isStart.store(initialize());
    }
    return isStart.load();
}

void DeviceManager::stopService()
{
    VEXA_TRACE(kTag, LOG_LEVEL_DEBUG);
    QMutexLocker locker(&lock);
    if (isStart.load()) {
        deinitialize();
        isStart.store(false);
    }
}

bool DeviceManager::isServiceRunning() const
{
    return isStart.load();
}

bool DeviceManager::initialize()
{
    return false;
}

void DeviceManager::deinitialize() {}

bool DeviceManager::createDevice(const QString& id, const QString& name, const Medora::VideoProperty& property,
                                 QString& deviceId)
{
    VEXA_TRACE(kTag, LOG_LEVEL_DEBUG);
    QMutexLocker locker(&lock);
    if (!isStart.load()) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "The virtual video device service does not start yet.");
        return false;
    }
    // The duplicate check uses the formatted id, while createVirtualDevice() gets the raw one. The
    // service mutex is held across both, so two createDevice() calls cannot both pass with the
    // same id.
    const QString uniqueId = getFormatedId(id);
    if (getDeviceDetails(uniqueId)) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "The input unique %s existed.", id.toUtf8().constData());
        return false;
    }
    if (!createVirtualDevice(id, name, property, deviceId)) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "Failed to create the virtual video device with the input unique %s.",
                 id.toUtf8().constData());
        return false;
    }
    return true;
}

bool DeviceManager::destroyDevice(const QString& deviceId)
{
    VEXA_TRACE(kTag, LOG_LEVEL_DEBUG);
    QMutexLocker locker(&lock);
    if (!isStart.load()) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "The virtual video device service does not start yet.");
        return false;
    }
    if (!destroyVirtualDevice(deviceId)) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "Failed to destroy the virtual video device ID \"%s\".",
                 deviceId.toUtf8().constData());
        return false;
    }
    return true;
}

QList<Medora::VideoDevice*> DeviceManager::getDevicesDetails()
{
    QMutexLocker locker(&m_deviceListLock);
    return m_deviceList.values();
}

QList<Medora::VideoDevice> DeviceManager::getDevices()
{
    QList<Medora::VideoDevice> out;
    QMutexLocker locker(&m_deviceListLock);
    for (Medora::VideoDevice* d : m_deviceList) {
        Medora::VideoDevice copy(d->getId());
        copy.setName(d->getName());
        copy.addProperty(d->getProperty());
        out.append(copy);
    }
    return out;
}

// The pointer stays owned by the list and is valid only until its record is removed or replaced;
// getDevice() gives a copy instead.
Medora::VideoDevice* DeviceManager::getDeviceDetails(const QString& id)
{
    QMutexLocker locker(&m_deviceListLock);
    return m_deviceList.value(id, nullptr);
}

bool DeviceManager::getDevice(const QString& id, Medora::VideoDevice& device)
{
    QMutexLocker locker(&m_deviceListLock);
    Medora::VideoDevice* found = m_deviceList.value(id, nullptr);
    if (!found) {
        return false;
    }
    Medora::VideoDevice copy(found->getId());
    copy.setName(found->getName());
    copy.addProperty(found->getProperty());
    device = copy;
    return true;
}

// `match` runs with the list locked, so it must not call the list's methods. Hash order is
// unspecified, so with several matches any one may be returned.
QString DeviceManager::findDeviceId(const std::function<bool(const Medora::VideoDevice&)>& match)
{
    QMutexLocker locker(&m_deviceListLock);
    for (const Medora::VideoDevice* d : qAsConst(m_deviceList)) {
        if (match(*d)) {
            return d->getId();
        }
    }
    return {};
}

// Takes ownership. A record with the same id is deleted first, so `device` must not be the object
// already stored.
void DeviceManager::addDevice(Medora::VideoDevice* device)
{
    QMutexLocker locker(&m_deviceListLock);
    delete m_deviceList.value(device->getId(), nullptr);
    m_deviceList.insert(device->getId(), device);
}

void DeviceManager::removeDevice(const QString& id)
{
    QMutexLocker locker(&m_deviceListLock);
    // For an unknown id take() yields null, and deleting null does nothing.
    delete m_deviceList.take(id);
}

void DeviceManager::clearDevices()
{
    QMutexLocker locker(&m_deviceListLock);
    qDeleteAll(m_deviceList);
    m_deviceList.clear();
}

} // namespace Medora::Lumiscope
