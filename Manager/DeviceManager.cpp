/*
 * Keeps the list of connected cameras that the program manages and answers questions about their
 * formats and availability. startDeviceMonitor loads the supported family names and starts a scan;
 * the monitor's events arrive in onDeviceChanges, which filters them, updates the list and emits
 * the device path. The lists are guarded by m_lockLists, as callers on other threads may read
 * them. A QM65 also gets a detached worker for its transfer mode, which the destructor waits for.
 * Apart from this list, findCameraNodes and openCameraControl find a camera by its USB ids in
 * sysfs.
 */
#include "Manager/DeviceManager.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QMutexLocker>
#include <QThread>

#include <lensctl/LensctlControl.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

#include "DeviceInfoController.h"
#include "Tool.h"
#include "VexaGstDeviceMonitor.h"
#include "VexaGstVexaDeviceController.h"
#include "VexaUvcLinuxTransport.h"

Q_LOGGING_CATEGORY(lcDeviceManager, "lumi.devices")

namespace {

QMutex g_createLock;
std::atomic<DeviceManager*> g_deviceManager{nullptr};

// A sysfs attribute in hexadecimal (idVendor, idProduct); -1 when it cannot be read.
int hexAttribute(const QString& path)
{
    // The text ends in a newline, which trimmed() removes: "1a2b" and a newline become 0x1a2b =
    // 6699. The ok flag separates unreadable text, which also converts to 0, from a real id of
    // 0000.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return -1;
    }
    bool ok = false;
    const int value = file.readAll().trimmed().toInt(&ok, 16);
    return ok ? value : -1;
}

// A sysfs attribute in decimal (busnum, devnum); 0 when it cannot be read.
int decimalAttribute(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return 0;
    }
    return file.readAll().trimmed().toInt();
}

} // namespace

// The usual call takes no lock, only an atomic load. The second load under the lock is needed
// because another thread may have created the object while this one waited. The pointer is stored
// after the constructor has finished, so no thread gets a half-built manager.
DeviceManager* DeviceManager::singleton()
{
    DeviceManager* manager = g_deviceManager.load();
    if (manager) {
        return manager;
    }
    QMutexLocker locker(&g_createLock);
    manager = g_deviceManager.load();
    if (!manager) {
        manager = new DeviceManager(nullptr);
        g_deviceManager.store(manager);
    }
    return manager;
}

DeviceManager::DeviceManager(QObject* parent) : QObject(parent)
{
    // Queued signals can carry these types to another thread only once they are registered.
    qRegisterMetaType<DEVICE_EVENT>("DEVICE_EVENT");
    qRegisterMetaType<VexaGstDevice::TYPE>("VexaGstDevice::TYPE");
    // The order matters: getDeviceFormatSupportList returns formats in this sequence, MJPEG first,
    // and leaves out a format that is not listed here.
    m_listFormatPriority = {VIDEO_FORMAT_MJPEG, VIDEO_FORMAT_BGRA, VIDEO_FORMAT_RGBA, VIDEO_FORMAT_BGR,
                            VIDEO_FORMAT_RGB,   VIDEO_FORMAT_UYVY, VIDEO_FORMAT_YUY2, VIDEO_FORMAT_I420,
                            VIDEO_FORMAT_YV12,  VIDEO_FORMAT_NV12, VIDEO_FORMAT_NV21, VIDEO_FORMAT_P010_10LE};
    // The object lives on a worker thread of its own; the monitor's signal reaches it there.
    auto* thread = new QThread();
    thread->setObjectName(QStringLiteral("DeviceManager"));
    // Qt refuses to move an object that has a parent, which is why singleton passes none.
    moveToThread(thread);
    thread->start(QThread::InheritPriority);
    m_thread = thread;
    m_pLensctlControl = createLensctlControl();
}

DeviceManager::~DeviceManager()
{
    {
        // A worker still sleeping before its first look at this object must not find it gone.
        std::unique_lock<std::mutex> lock(m_mutexWorkers);
        // Workers are detached and cannot be joined, so this count is the only way to wait for
        // them. It comes before the control is disposed of, because a worker uses both the control
        // and its mutex.
        m_workersDone.wait(lock, [this] { return m_nRunningWorkers == 0; });
    }
    if (m_pLensctlControl) {
        std::lock_guard<std::mutex> lock(m_mutexLensctl);
        disposeLensctlControl(m_pLensctlControl);
        m_pLensctlControl = nullptr;
    }
    // Disconnects before the thread ends, so that no new monitor event is directed at an object
    // being destroyed.
    stopDeviceMonitor();
    if (m_thread) {
        // A running QThread must not be freed: end its loop and wait for it first.
        m_thread->quit();
        m_thread->wait();
        delete m_thread;
        m_thread = nullptr;
    }
}

bool DeviceManager::startDeviceMonitor()
{
    {
        // Reloaded on each call, also when the monitor already runs, so a repeated call picks up a
        // changed list of families. It is filled before the scan, since an empty list would make
        // familyMatches reject every device.
        QMutexLocker locker(&m_lockLists);
        m_listSupportDevice = DeviceInfoController::getDeviceSupportList();
    }
    if (m_pDeviceMonitor.load()) {
        return true;
    }
    try {
        VexaGstDeviceMonitor* monitor = VexaGstDeviceMonitor::instance();
        // Stored and connected before scan(): onDeviceChanges looks devices up through this
        // pointer, and a device reported during the scan would be missed without the connection.
        m_pDeviceMonitor.store(monitor);
        connect(monitor, &VexaGstDeviceMonitor::deviceChanges, this, &DeviceManager::onDeviceChanges);
        monitor->scan();
    } catch (...) {
        qCCritical(lcDeviceManager) << "scan Exception!";
    }
    return true;
}

bool DeviceManager::stopDeviceMonitor()
{
    // The exchange lets only one of several callers get the pointer and disconnect; the others
    // find null and return. The monitor is not deleted here, as it comes from its own instance().
    VexaGstDeviceMonitor* monitor = m_pDeviceMonitor.exchange(nullptr);
    if (!monitor) {
        qCInfo(lcDeviceManager) << "!m_pDeviceMonitor";
        return true;
    }
    disconnect(monitor, &VexaGstDeviceMonitor::deviceChanges, this, &DeviceManager::onDeviceChanges);
    return true;
}

// Returns a copy, so the caller can go through it without the lock while devices come and go.
QList<DEVICE_INFO> DeviceManager::getDeviceList()
{
    QMutexLocker locker(&m_lockLists);
    return m_listDeviceInfo;
}

bool DeviceManager::isInDeviceList(const QString& strDevicePath)
{
    QMutexLocker locker(&m_lockLists);
    for (const DEVICE_INFO& info : m_listDeviceInfo) {
        if (info.strPath == strDevicePath) {
            return true;
        }
    }
    return false;
}

// Stops at the first name contained in the key, in list order. That answers whether a device is
// supported; which family it belongs to is decided by getDevicePnPid through the longest name.
bool DeviceManager::familyMatches(const QString& vidPid, QString* family)
{
    QMutexLocker locker(&m_lockLists);
    for (const QString& name : m_listSupportDevice) {
        if (vidPid.contains(name, Qt::CaseInsensitive)) {
            if (family) {
                *family = name;
            }
            return true;
        }
    }
    return false;
}

bool DeviceManager::checkIsInListDevice(VexaGstVideoDevice device)
{
    // The program's own virtual camera (its v4l2loopback node, once written, reads as a
    // camera) would feed the picture back into itself: whatever family matches, it is refused.
    if (device.product == VexaGstDevice::PRODUCT_LUMISCOPE) {
        qCInfo(lcDeviceManager) << "own virtual camera, not managed:" << device.name;
        return false;
    }
    const QString vidPid = DeviceInfoController::vidPidFromDeviceId(device.id);
    if (vidPid.isEmpty()) {
        DeviceInfoController dump(device.id, false); // writes the debug dump when asked for
        return false;
    }
    return familyMatches(vidPid, nullptr);
}

QString DeviceManager::getDevicePnPid(const QString& strDeviceId)
{
    const QString vidPid = DeviceInfoController::vidPidFromDeviceId(strDeviceId);
    if (vidPid.isEmpty()) {
        return QString();
    }
    // The family whose profile the device takes: the longest name that the key holds. With
    // the family of any other camera ("vid_", in every key) listed first, the first match
    // would name that family for the maker's cameras too, and the first-use wizard would
    // no longer find their product ids.
    QMutexLocker locker(&m_lockLists);
    // Starts empty, with length 0, so any non-empty match replaces it. Only a strictly longer name
    // does so later: of two matches of equal length the first in the list stays. Without a match
    // the result is empty.
    QString family;
    for (const QString& name : m_listSupportDevice) {
        if (vidPid.contains(name, Qt::CaseInsensitive) && name.size() > family.size()) {
            family = name;
        }
    }
    return family;
}

void DeviceManager::onDeviceChanges(DEVICE_EVENT event, VexaGstDevice::TYPE type, QString id)
{
    qCInfo(lcDeviceManager) << "event =" << int(event) << "type =" << int(type) << "id =" << id;
    if (type != VexaGstDevice::VIDEO_SOURCE) {
        qCInfo(lcDeviceManager) << "type != VexaGstDevice::TYPE::VIDEO_SOURCE";
        return;
    }
    if (event == DEVICE_ADDED) {
        {
            // A device can be reported more than once, for instance by a repeated scan; its id
            // keeps it from being listed and announced twice. The lock ends with this block
            // because checkIsInListDevice below takes it again.
            QMutexLocker locker(&m_lockLists);
            for (const DEVICE_INFO& info : m_listDeviceInfo) {
                if (info.strId == id) {
                    qCInfo(lcDeviceManager) << "device exist!";
                    return;
                }
            }
        }
        VexaGstDeviceMonitor* monitor = m_pDeviceMonitor.load();
        VexaGstVideoDevice device;
        if (!monitor || !monitor->getVideoDeviceById(VexaGstDevice::VIDEO_SOURCE, id, device)) {
            qCInfo(lcDeviceManager) << "getVideoDeviceById Fail";
            return;
        }
        if (!checkIsInListDevice(device)) {
            qCInfo(lcDeviceManager) << "[Not In List Device]" << device.name;
            return;
        }
        DEVICE_INFO info;
        info.strId = id;
        info.strPath = device.getPath();
        info.strDisplayName = device.name;
        {
            QMutexLocker locker(&m_lockLists);
            // Appended before the signal, so that a receiver asking isInDeviceList or
            // getDeviceFormatSupportList finds the device. The signal is emitted outside the lock,
            // since those methods take it as well.
            m_listDeviceInfo.append(info);
        }
        emit deviceInsert(info.strPath);
        if (device.product == VexaGstDevice::PRODUCT_QM65) {
            {
                std::lock_guard<std::mutex> lock(m_mutexWorkers);
                // Counted before the thread starts. If the worker counted itself, the destructor
                // could read 0 and free the object before the worker had begun.
                ++m_nRunningWorkers;
            }
            std::thread(&DeviceManager::updateLensctlTransferMode, info.strPath, static_cast<void*>(this)).detach();
        }
        return;
    }
    if (event == DEVICE_REMOVED) {
        QString path;
        {
            QMutexLocker locker(&m_lockLists);
            for (int i = 0; i < m_listDeviceInfo.size(); ++i) {
                if (m_listDeviceInfo.at(i).strId == id) {
                    path = m_listDeviceInfo.at(i).strPath;
                    qCInfo(lcDeviceManager) << "remove" << id << path;
                    m_listDeviceInfo.removeAt(i);
                    break;
                }
            }
        }
        // A null path means that the id was not in the list, as for a camera refused on arrival:
        // no removal is announced for a device that was never inserted. The path is copied before
        // the entry is removed, because the event brings only the id.
        if (!path.isNull()) {
            emit deviceRemove(path);
        }
    }
}

// Until this is called, isDeviceAvailable answers true without asking the monitor.
void DeviceManager::onNeedCheckDeviceAvailable()
{
    m_bNeedCheckDeviceAvailable = true;
}

// Takes the id and the priority list under the lock and queries the device after releasing it, so
// that slow queries do not hold up other users of the lists. The result is empty when the monitor
// is not running or the path is not listed.
QList<DEVICE_FORMAT_INFO> DeviceManager::getDeviceFormatSupportList(const QString& strDevicePath)
{
    QList<DEVICE_FORMAT_INFO> result;
    VexaGstDeviceMonitor* monitor = m_pDeviceMonitor.load();
    if (!monitor) {
        qCInfo(lcDeviceManager) << "!m_pDeviceMonitor " << strDevicePath;
        return result;
    }
    QString id;
    QList<VIDEO_FORMAT> priority;
    {
        QMutexLocker locker(&m_lockLists);
        for (const DEVICE_INFO& info : m_listDeviceInfo) {
            if (info.strPath == strDevicePath) {
                id = info.strId;
                break;
            }
        }
        priority = m_listFormatPriority;
    }
    if (id.isEmpty()) {
        qCWarning(lcDeviceManager) << "-, id.isNull() || id.isEmpty()";
        return result;
    }
    VexaGstVideoDevice device;
    const bool found = monitor->getVideoDeviceById(VexaGstDevice::VIDEO_SOURCE, id, device);
    qCInfo(lcDeviceManager) << "getVideoDeviceById" << found;
    const QList<VIDEO_FORMAT> formats = device.getSupportedFormat();
    for (VIDEO_FORMAT format : priority) {
        if (!formats.contains(format)) {
            continue;
        }
        QList<QSize> sizes = device.getSupportedResolution(format);
        Tool::singleton()->insertSort(sizes);
        DEVICE_FORMAT_INFO info;
        info.eFormat = format;
        for (const QSize& size : sizes) {
            QList<VexaGstFrameRate> rates = device.getSupportedFrameRate(size, format);
            // Sizes without a frame rate are dropped, and below also formats left without a size,
            // so each entry returned holds at least one size with at least one rate.
            if (rates.isEmpty()) {
                continue;
            }
            Tool::singleton()->insertSortFrameRate(rates);
            info.listResolution.append(DEVICE_RESOLUTION_INFO{size, rates});
        }
        if (!info.listResolution.isEmpty()) {
            result.append(info);
        }
    }
    for (const DEVICE_FORMAT_INFO& info : result) {
        for (const DEVICE_RESOLUTION_INFO& size : info.listResolution) {
            QStringList rates;
            for (const VexaGstFrameRate& rate : size.listFrameRate) {
                rates << rate.getFrameRate();
            }
            qCInfo(lcDeviceManager) << "format" << int(info.eFormat) << size.sizeResolution << rates.join(QLatin1Char(','));
        }
    }
    return result;
}

bool DeviceManager::isDeviceAvailable(const QString& strDevicePath)
{
    if (!m_bNeedCheckDeviceAvailable) {
        return true;
    }
    VexaGstDeviceMonitor* monitor = m_pDeviceMonitor.load();
    if (!monitor) {
        return false;
    }
    QString id;
    {
        QMutexLocker locker(&m_lockLists);
        for (const DEVICE_INFO& info : m_listDeviceInfo) {
            if (info.strPath == strDevicePath) {
                id = info.strId;
                break;
            }
        }
    }
    if (id.isEmpty()) {
        return false;
    }
    bool available = false;
    // Two answers are kept apart: the return value tells whether the query worked, the last
    // argument what it found. A failed query counts as not available.
    if (!monitor->isDeviceAvailable(VexaGstDevice::VIDEO_SOURCE, id, available)) {
        return false;
    }
    return available;
}

bool DeviceManager::isTransferModeUpdateDue(const QString& firmwareVersion)
{
    const QStringList parts = firmwareVersion.split(QLatin1Char('.'), Qt::KeepEmptyParts);
    // Exactly four parts are required. Empty parts are kept in the count, and an empty version
    // splits into one part, so it is never due.
    if (parts.size() != 4) {
        return false;
    }
    // Tested in this order; the first part out of its bound ends the check.
    const int bounds[4] = {0, 0, 8000, 31};
    // 0.0.8000.31 passes all four bounds and is due; 0.0.8001.0 fails at the third part and is
    // not.
    for (int i = 0; i < 4; ++i) {
        if (parts.at(i).toInt() > bounds[i]) {
            return false;
        }
    }
    return true;
}

int DeviceManager::runningTransferModeWorkers()
{
    std::lock_guard<std::mutex> lock(m_mutexWorkers);
    return m_nRunningWorkers;
}

bool DeviceManager::readFirmwareVersion(const QString& strDevicePath, QString& version)
{
    // The QM65's firmware block; the controller closes the camera when it goes.
    constexpr int kFirmwareUnit = 4;
    constexpr int kFirmwareSelector = 20;
    constexpr int kFirmwareLength = 32;
    VexaGstVexaDeviceController controller;
    if (!controller.open(strDevicePath)) {
        qCInfo(lcDeviceManager) << "open camera fail" << strDevicePath;
        return false;
    }
    // One byte longer than the query and zeroed, so the text always has an end. strnlen stops at
    // the first zero byte or after 32 bytes, so padding does not enter the version.
    unsigned char buffer[kFirmwareLength + 1] = {};
    if (!controller.queryIndexData(kFirmwareUnit, kFirmwareSelector, VexaGstVexaDeviceController::REQUEST_GET_CUR,
                                   buffer, kFirmwareLength)) {
        qCInfo(lcDeviceManager) << "failed to query firmware data";
        return false;
    }
    version = QString::fromLatin1(reinterpret_cast<const char*>(buffer),
                                  int(strnlen(reinterpret_cast<const char*>(buffer), kFirmwareLength)));
    return true;
}

bool DeviceManager::runLensctlTransferModeUpdate()
{
    // The leading :: picks the global function. Without it, the static member of the same name
    // would hide it and the call would not compile. The caller holds m_mutexLensctl.
    return ::updateLensctlTransferMode(m_pLensctlControl);
}

// Body of the detached worker, static because it is started with a plain pointer to the manager.
// It waits one second after the insertion, then reads the firmware version and updates the mode if
// that is due, all under m_mutexLensctl, so that two workers do not use the control at once.
void DeviceManager::updateLensctlTransferMode(QString strDevicePath, void* pManager)
{
    auto* manager = static_cast<DeviceManager*>(pManager);
    if (!manager) {
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    if (manager->m_pLensctlControl) {
        std::lock_guard<std::mutex> lock(manager->m_mutexLensctl);
        QString version;
        if (manager->readFirmwareVersion(strDevicePath, version)) {
            const bool due = isTransferModeUpdateDue(version);
            qCInfo(lcDeviceManager) << "firmware" << version << "transfer mode update" << due;
            if (due) {
                manager->runLensctlTransferModeUpdate();
            }
        }
    }
    std::lock_guard<std::mutex> lock(manager->m_mutexWorkers);
    --manager->m_nRunningWorkers;
    // Notified while the mutex is still held: the destructor's wait cannot return, and the
    // condition variable cannot be destroyed, before this call is over.
    manager->m_workersDone.notify_all();
}

QList<CAMERA_NODE> DeviceManager::findCameraNodes(int vendorId, int productId, const QString& sysfsRoot)
{
    QDir nodes(sysfsRoot + QStringLiteral("/class/video4linux"));
    QStringList names = nodes.entryList(QStringList{QStringLiteral("video*")}, QDir::Dirs | QDir::System);
    // Sorted by the number after "video", five characters in: video2 comes before video10, which
    // plain text order would reverse.
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        return a.mid(5).toInt() < b.mid(5).toInt();
    });
    QList<CAMERA_NODE> found;
    for (const QString& name : names) {
        // device -> the USB interface; its parent is the USB device.
        const QString usbDevice = QDir(nodes.filePath(name) + QStringLiteral("/device/..")).canonicalPath();
        // A node without a USB device behind it, such as a virtual camera, has no idVendor file.
        // hexAttribute then gives -1, which matches no real id.
        if (usbDevice.isEmpty() || hexAttribute(usbDevice + QStringLiteral("/idVendor")) != vendorId
            || hexAttribute(usbDevice + QStringLiteral("/idProduct")) != productId) {
            continue;
        }
        CAMERA_NODE node;
        node.strNode = QStringLiteral("/dev/") + name;
        node.nBusNumber = decimalAttribute(usbDevice + QStringLiteral("/busnum"));
        node.nAddress = decimalAttribute(usbDevice + QStringLiteral("/devnum"));
        found.append(node);
    }
    return found;
}

std::shared_ptr<VexaUvcTransport> DeviceManager::openCameraControl(int vendorId, int productId)
{
    // One camera can have several video nodes, so they are tried from the lowest number up and the
    // first that opens is returned. A transport that fails to open is released at the end of its
    // pass. The result is null when no node matches or none opens.
    for (const CAMERA_NODE& node : findCameraNodes(vendorId, productId)) {
        auto transport = std::make_shared<VexaUvcLinuxTransport>(node.strNode, node.nBusNumber, node.nAddress);
        if (transport->isOpen()) {
            return transport;
        }
    }
    return nullptr;
}
