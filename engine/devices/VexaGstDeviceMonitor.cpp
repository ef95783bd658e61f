/*
 * Keeps four lists of devices that GStreamer's device providers report: cameras, audio inputs,
 * desktop-audio monitors and audio outputs. A scan empties the lists and passes each GstDevice
 * through parseDevice, which gives it a model, ids and paths; its modes then come from its caps,
 * from a table of the model, or from both. A hot-plug notification copies the lists, rescans
 * silently and compares the two states. One mutex, held through ListLock, guards the lists, and a
 * second guards a queue of changes, which are emitted as signals only after the hold on the lists
 * ends. Functions whose names end in Locked, and addDevice, expect the caller to hold the list
 * mutex already.
 */
#include "VexaGstDeviceMonitor.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QMutexLocker>
#include <QThread>
#include <QPair>
#include <QStringList>
#include <algorithm>
#include <utility>
#include <vector>

#include "AudioDevice.h"
#include "ExtraDeviceProperty.h"
#include "FormatHelper.h"
#include "GraphHelper.h"
#include "UsbMacIoInfo.h"
#include "VexaDeviceDetector.h"
#include "VexaGstLog.h"
#include "VexaGstProductIds.h"
#include "VexaLinuxDeviceIdentity.h"

namespace {
const char* kTag = "DeviceMonitor";

// Packs four characters into one number with the first in the highest byte: 'u', 's', 'b', ' '
// gives 0x75736220. The step through unsigned char keeps a character of 0x80 or above from
// spreading its sign bit over the other bytes.
constexpr unsigned int fourCC(char a, char b, char c, char d)
{
    return (static_cast<unsigned int>(static_cast<unsigned char>(a)) << 24)
           | (static_cast<unsigned int>(static_cast<unsigned char>(b)) << 16)
           | (static_cast<unsigned int>(static_cast<unsigned char>(c)) << 8)
           | static_cast<unsigned int>(static_cast<unsigned char>(d));
}
// These are compared as whole 32-bit numbers, so the three-letter code needs its trailing space to
// match. Cameras deliver the transport as an int and audio devices as a 64-bit number; both are
// compared with these constants.
constexpr unsigned int kTransportVirtual = fourCC('v', 'i', 'r', 't');
constexpr unsigned int kTransportUsb = fourCC('u', 's', 'b', ' ');
constexpr unsigned int kTransportThunderbolt = fourCC('t', 'h', 'u', 'n');

// The model uid that the maker's virtual audio driver publishes.
const char* kAudioEngineModelUid = "com.tessaline.audioengine.device";

QString stringField(const GstStructure* s, const char* field)
{
    // The structure owns the returned text, so it is copied into the QString. A missing field and
    // a field of another type both come back as null and give a null QString, which callers treat
    // like an empty one.
    const gchar* value = gst_structure_get_string(s, field);
    return value ? QString::fromUtf8(value) : QString();
}

// A field as text whatever its type (ALSA numbers come as strings from PulseAudio).
QString anyField(const GstStructure* s, const char* field)
{
    // The value stays the property of the structure and must not be unset or freed here.
    const GValue* value = gst_structure_get_value(s, field);
    if (!value) {
        return {};
    }
    // Strings are taken directly because serialising one may add quotes and escapes, which would
    // then end up in a path. Other types go through the serialiser: an int of 2 becomes "2".
    if (G_VALUE_HOLDS_STRING(value)) {
        return QString::fromUtf8(g_value_get_string(value));
    }
    gchar* text = gst_value_serialize(value);
    const QString result = QString::fromUtf8(text);
    g_free(text);
    return result;
}

// Hexadecimal text as the device reported it; text that does not parse gives 0.
int hexValue(const QString& text)
{
    // The base is fixed at 16, so "0E03" gives 3587 and digits without any prefix are never read
    // as decimal. Text above 7FFFFFFF does not fit an int and also gives 0, which is why location
    // ids have their own function.
    bool ok = false;
    const int value = text.toInt(&ok, 16);
    return ok ? value : 0;
}

// Location ids fill all 32 bits: bus numbers of 0x80 and above are common on some machines.
unsigned int locationValue(const QString& text)
{
    // "80100000" gives 2148532224 here; a signed conversion would overflow and report 0, so that
    // devices on high bus numbers could no longer be told apart.
    bool ok = false;
    const unsigned int value = text.toUInt(&ok, 16);
    return ok ? value : 0u;
}

// Adds one rate from a single value, a list element or an end of a range. A value that is not a
// fraction adds nothing, and a zero denominator is stored as 0/1, so no stored rate leads to a
// division by zero.
void appendFraction(QList<VexaGstFrameRate>& rates, const GValue* value)
{
    if (!GST_VALUE_HOLDS_FRACTION(value)) {
        return;
    }
    const int numerator = gst_value_get_fraction_numerator(value);
    const int denominator = gst_value_get_fraction_denominator(value);
    if (denominator == 0) {
        rates.append(VexaGstFrameRate(0, 1));
    } else {
        rates.append(VexaGstFrameRate(numerator, denominator));
    }
}

// Builds a mode with a single channel count. Callers that find further counts for the same rate
// append them to its channels afterwards.
VexaGstAudioProperty audioMode(int format, int rate, int channels)
{
    VexaGstAudioProperty property;
    property.format = format;
    property.sampleRate = rate;
    property.channels.append(channels);
    return property;
}

// The modes of caps that announce lists and ranges instead of one fixed mode: the audio
// service converts for every client, so its devices offer every format of the list at each
// standard rate and channel count inside the ranges.
QList<VexaGstAudioProperty> audioModesOfRanges(const GstStructure* structure)
{
    QList<VexaGstAudioProperty> modes;
    // Compressed audio has no sample format to list, so it yields no modes.
    if (!gst_structure_has_name(structure, "audio/x-raw")) {
        return modes;
    }
    QList<int> formats;
    const GValue* formatValue = gst_structure_get_value(structure, "format");
    // Accepts null and values that are not strings by ignoring them, so the caller need not check
    // the field first. Names the helper does not know (negative) and formats already collected are
    // dropped.
    auto addFormat = [&formats](const GValue* value) {
        if (value && G_VALUE_HOLDS_STRING(value)) {
            const int format = Medora::FormatHelper::getAudioFormat(QString::fromUtf8(g_value_get_string(value)));
            if (format >= 0 && !formats.contains(format)) {
                formats.append(format);
            }
        }
    };
    if (formatValue && GST_VALUE_HOLDS_LIST(formatValue)) {
        for (guint i = 0; i < gst_value_list_get_size(formatValue); ++i) {
            addFormat(gst_value_list_get_value(formatValue, i));
        }
    } else {
        addFormat(formatValue);
    }
    // Reads a field as an interval. A fixed int becomes an interval of one value, 48000 to 48000;
    // a missing field or another type, such as a list, returns false and leaves the bounds alone.
    auto range = [structure](const char* field, int& low, int& high) {
        const GValue* value = gst_structure_get_value(structure, field);
        if (value && GST_VALUE_HOLDS_INT_RANGE(value)) {
            low = gst_value_get_int_range_min(value);
            high = gst_value_get_int_range_max(value);
            return true;
        }
        if (value && G_VALUE_HOLDS_INT(value)) {
            low = high = g_value_get_int(value);
            return true;
        }
        return false;
    };
    int rateLow = 0;
    int rateHigh = 0;
    int channelLow = 0;
    int channelHigh = 0;
    // A mode needs all three parts, so one that cannot be read means no modes at all rather than
    // modes with guessed values.
    if (formats.isEmpty() || !range("rate", rateLow, rateHigh) || !range("channels", channelLow, channelHigh)) {
        return modes;
    }
    // Only these rates are offered, even if the interval holds others: 44100 to 48000 gives two
    // rates, while a fixed 37000 gives none.
    static const int kRates[] = {8000, 11025, 16000, 22050, 32000, 44100, 48000, 88200, 96000, 176400, 192000};
    QList<int> channels;
    // The interval is cut to 1 to 32 because an open range can end at the largest int; without the
    // cap the loop would build a list of that length.
    for (int c = std::max(channelLow, 1); c <= std::min(channelHigh, 32); ++c) {
        channels.append(c);
    }
    // One mode is made for each pair of format and rate, and each carries the whole channel list.
    // Two formats over an interval that covers all eleven rates give 22 modes.
    for (int format : qAsConst(formats)) {
        for (int rate : kRates) {
            if (rate >= rateLow && rate <= rateHigh) {
                VexaGstAudioProperty property;
                property.format = format;
                property.sampleRate = rate;
                property.channels = channels;
                modes.append(property);
            }
        }
    }
    return modes;
}

// Finds the first record with the id, or -1. The comparison is on the id alone, not on the path by
// which cameras are matched when they are added.
template <typename Record>
int indexOfId(const QList<Record>& list, const QString& id)
{
    for (int i = 0; i < list.size(); ++i) {
        if (list.at(i).id == id) {
            return i;
        }
    }
    return -1;
}

// Searches from the end because reportDifferences walks its list from the end too: when several
// records share an id, the last is paired with the last.
template <typename Record>
int lastIndexOfId(const QList<Record>& list, const QString& id)
{
    for (int i = list.size() - 1; i >= 0; --i) {
        if (list.at(i).id == id) {
            return i;
        }
    }
    return -1;
}

// The differences between a list after a rescan and before it, handed to `report` (an event
// and a record), whichever notification started the rescan: a device that shows up is added
// (even after a disconnect notification: it stays listed), one for which `changed(before,
// after)` holds is removed and added again, one that went is removed and then given to
// `gone`. What is left of `previous` is what went.
template <typename Record, typename Report, typename Changed, typename Gone>
void reportDifferences(const QList<Record>& current, QList<Record>& previous, Report report, Changed changed,
                       Gone gone)
{
    // The loop runs over its own copy, so nothing done to the list while reporting can disturb the
    // indexes or the record reference. The copy is cheap, as Qt containers share their data until
    // one is changed.
    const QList<Record> snapshot = current;
    for (int i = snapshot.size() - 1; i >= 0; --i) {
        const Record& record = snapshot.at(i);
        // With A and B before and B and C after, C is not found and is added, B is found and taken
        // off `previous`, and A stays there to be reported as removed by the second loop.
        const int found = lastIndexOfId(previous, record.id);
        if (found < 0) {
            report(DEVICE_ADDED, record);
            continue;
        }
        // The removal goes first and carries the old record, so a listener drops its old entry
        // before it receives the new one under the same id.
        if (changed(previous.at(found), record)) {
            report(DEVICE_REMOVED, previous.at(found));
            report(DEVICE_ADDED, record);
        }
        // A matched record is used up. Left in place, it would be paired a second time or be
        // reported as gone by the loop below.
        previous.removeAt(found);
    }
    for (int i = previous.size() - 1; i >= 0; --i) {
        report(DEVICE_REMOVED, previous.at(i));
        gone(previous.at(i));
    }
}

// A scanned record into its list: in place of the entry at `existing`, or as a new device,
// announced through `report` unless the scan is silent.
template <typename Record, typename Report>
void storeRecord(QList<Record>& list, int existing, const Record& record, bool silent, Report report)
{
    // A known device is refreshed without an announcement, whether the scan is silent or not.
    if (existing >= 0) {
        list[existing] = record;
        return;
    }
    list.append(record);
    if (!silent) {
        report(DEVICE_ADDED, record);
    }
}

// A device that went, out of its list and announced (nothing when it is not listed).
template <typename Record, typename Report>
void dropRecord(QList<Record>& list, const Record& record, Report report)
{
    // Matches by id, since the record passed in was parsed afresh and is not the object in the
    // list.
    const int index = indexOfId(list, record.id);
    if (index >= 0) {
        list.removeAt(index);
        report(DEVICE_REMOVED, record);
    }
}

template <typename Record>
Record recordAt(const QList<Record>& list, int index)
{
    // Guards against an index that has gone stale, as the caller's size query and this read are
    // separate holds of the lock. The caller then gets a default record instead of an out-of-range
    // access.
    if (index < 0 || index >= list.size()) {
        Record empty;
        empty.path = QStringLiteral("");
        return empty;
    }
    return list.at(index);
}
} // namespace

// Scoped hold on the list mutex that also delivers what was queued during the hold. The destructor
// counts a pending report, unlocks, and only then emits. The order matters: a slot connected
// directly may call a getter that takes the list mutex itself, and other threads should not have
// to wait for slots to finish. Plain readers use it too, so the end of any hold can deliver
// changes.
class VexaGstDeviceMonitor::ListLock {
public:
    explicit ListLock(VexaGstDeviceMonitor* monitor) : m_monitor(monitor) { m_monitor->mutex.lock(); }
    ~ListLock()
    {
        {
            // Counted before the lock goes, so that destroyInstance waits for this report too.
            QMutexLocker changes(&m_monitor->changesMutex);
            ++m_monitor->reportsPending;
        }
        m_monitor->mutex.unlock();
        m_monitor->reportQueuedChanges();
    }
    ListLock(const ListLock&) = delete;
    ListLock& operator=(const ListLock&) = delete;

private:
    VexaGstDeviceMonitor* m_monitor;
};

// Stores only the event, the type and the id; a listener fetches the record by id. It is called
// with the list mutex held and takes changesMutex second. Code that holds changesMutex must
// therefore never go on to take the list mutex, or two threads could block each other.
void VexaGstDeviceMonitor::queueChange(DEVICE_EVENT event, VexaGstDevice::TYPE type, const QString& id)
{
    QMutexLocker lock(&changesMutex);
    pendingChanges.append({event, type, id});
}

// Wraps queueChange in the form that storeRecord, dropRecord and reportDifferences expect. Video
// and audio records both bind to the base-class reference, so one function serves all lists.
std::function<void(DEVICE_EVENT, const VexaGstDevice&)> VexaGstDeviceMonitor::reporter()
{
    return [this](DEVICE_EVENT event, const VexaGstDevice& record) { queueChange(event, record.type, record.id); };
}

// Emits the queued changes, one thread at a time. A thread that finds reportingThread set leaves
// its changes to the thread already in the loop, which keeps the signals in queue order. The same
// test catches a slot that calls back into the monitor: its nested call returns at once and the
// outer loop emits what it added.
void VexaGstDeviceMonitor::reportQueuedChanges()
{
    QMutexLocker lock(&changesMutex);
    if (!reportingThread) {
        reportingThread = QThread::currentThread();
        while (!pendingChanges.isEmpty()) {
            // The change is taken off the queue before the mutex is released, so that it is
            // emitted once however the queue grows meanwhile.
            const PendingChange change = pendingChanges.takeFirst();
            lock.unlock();
            // changesMutex is free during the emission, as slots may lead to queueChange, which
            // takes it. The loop tests the queue again after relocking and so picks up anything
            // added.
            Q_EMIT deviceChanges(change.event, change.type, change.id);
            lock.relock();
        }
        reportingThread = nullptr;
    }
    // Each ListLock destructor raised this count once, and each call lowers it once, including the
    // calls that emitted nothing. The thread that emits lowers its own share only after its loop,
    // so a waiter cannot see zero while signals are still going out.
    --reportsPending;
    changesReported.wakeAll();
}

// Blocks until no report is pending. The condition is tested again after each wake, because
// wakeAll is sent after every report and not just the last one.
void VexaGstDeviceMonitor::waitForReports()
{
    QMutexLocker lock(&changesMutex);
    // A handler that destroys the monitor does not wait for its own report.
    while (reportsPending > 0 && reportingThread != QThread::currentThread()) {
        changesReported.wait(&changesMutex);
    }
}

// The single monitor and the mutex that guards its creation and deletion. The lists inside have
// their own mutex.
VexaGstDeviceMonitor* VexaGstDeviceMonitor::pVexaMonitor = nullptr;
QMutex VexaGstDeviceMonitor::instanceMutex;

// Creates the monitor on first use. The constructor does not scan, so the lists stay empty until a
// scan or a hot-plug notification fills them. Pointers handed out earlier become invalid after
// destroyInstance, and a later call builds a new monitor.
VexaGstDeviceMonitor* VexaGstDeviceMonitor::instance()
{
    QMutexLocker lock(&instanceMutex);
    if (!pVexaMonitor) {
        pVexaMonitor = new VexaGstDeviceMonitor();
    }
    return pVexaMonitor;
}

void VexaGstDeviceMonitor::destroyInstance()
{
    QMutexLocker lock(&instanceMutex);
    if (!pVexaMonitor) {
        return;
    }
    // Comes before the waiting below: a notification that arrived after the wait would run on a
    // monitor about to be deleted.
    VexaDeviceDetector::removeCallback();
    // Wait for a hot-plug rescan in progress and for the report of its changes.
    pVexaMonitor->mutex.lock();
    pVexaMonitor->mutex.unlock();
    // ListLock raises reportsPending before it releases the list mutex, so a holder that the lock
    // above waited for is already counted when this looks.
    pVexaMonitor->waitForReports();
    delete pVexaMonitor;
    pVexaMonitor = nullptr;
}

VexaGstDeviceMonitor::VexaGstDeviceMonitor()
{
    // Needed for queued connections: Qt copies the arguments of deviceChanges when the receiver
    // lives in another thread and looks up the types by these names.
    qRegisterMetaType<VexaGstDevice::TYPE>("VexaGstDevice::TYPE");
    qRegisterMetaType<DEVICE_EVENT>("DEVICE_EVENT");
    // The new monitor comes with its own reference, which the holder takes over. No filter is
    // added, so providers of every device class take part in a scan.
    gstMonitor = GstRef<GstDeviceMonitor>::adopt(gst_device_monitor_new());
    // The callbacks are static, so the object travels as the untyped last argument and is cast
    // back in them.
    VexaDeviceDetector::initDeviceHotPlug(&VexaGstDeviceMonitor::deviceAddedCallback,
                                          &VexaGstDeviceMonitor::deviceRemovedCallback, this);
    // Hot-plug notifications are this monitor's device messages.
    VexaDeviceDetector::watch(gstMonitor.get());
}

VexaGstDeviceMonitor::~VexaGstDeviceMonitor()
{
    // Watching ends before the monitor is stopped and released, so no message is handled for an
    // object that is on its way out.
    VexaDeviceDetector::stopWatching();
    if (gstMonitor) {
        gst_device_monitor_stop(gstMonitor.get());
        gstMonitor.reset();
    }
}

// --- Scan and lists ------------------------------------------------------------------------

bool VexaGstDeviceMonitor::scan()
{
    // Not silent: the lists are emptied first, so a device known from an earlier scan is announced
    // as added again. Hot-plug rescans are silent for that reason and report differences instead.
    return scanDevice(false);
}

namespace {

// The devices of the monitor's providers, as gst_device_monitor_get_devices lists them (the
// monitor has no filter: every device that has caps; providers hidden by another one left
// out), except that a provider that watches devices but could not start is not probed: its
// probe would run on every scan, and the sound server's probe leaks its main loop and memory
// pool (descriptors included) each time no server answers. Such a provider has no devices
// to give until the monitor starts it.
GList* listStartedDevices(GstDeviceMonitor* monitor)
{
    // The array of names belongs to this function and is freed at the end; null means there is no
    // provider to ask.
    gchar** names = gst_device_monitor_get_providers(monitor);
    if (!names) {
        return nullptr;
    }
    std::vector<std::pair<QString, GstRef<GstDeviceProvider>>> providers;
    QStringList hidden;
    for (gchar** name = names; *name; ++name) {
        // GStreamer keeps one provider object per factory, so this is the very object the monitor
        // starts, and its started state can be relied on below.
        auto provider = GstRef<GstDeviceProvider>::adopt(gst_device_provider_factory_get_by_name(*name));
        if (!provider) {
            continue;
        }
        // The hidden names are collected from all providers before any is asked for devices,
        // because a provider can be hidden by one that comes later in the list. This is why there
        // are two loops.
        gchar** hides = gst_device_provider_get_hidden_providers(provider.get());
        providers.emplace_back(QString::fromUtf8(*name), std::move(provider));
        // The result is null for a provider that hides nothing, hence the extra test of `h`;
        // g_strfreev accepts null as well.
        for (gchar** h = hides; h && *h; ++h) {
            hidden.append(QString::fromUtf8(*h));
        }
        g_strfreev(hides);
    }
    const bool showAll = gst_device_monitor_get_show_all_devices(monitor);
    GList* devices = nullptr;
    for (const auto& entry : providers) {
        GstDeviceProvider* provider = entry.second.get();
        if (!showAll && hidden.contains(entry.first)) {
            continue;
        }
        // A provider that cannot watch devices never counts as running but can still be probed, so
        // both conditions are needed to skip one.
        if (gst_device_provider_can_monitor(provider) && !gst_device_provider_is_started(provider)) {
            VEXA_LOG(kTag, LOG_LEVEL_DEBUG, "provider %s is not running: not probed", entry.first.toUtf8().constData());
            continue;
        }
        GList* own = gst_device_provider_get_devices(provider);
        for (GList* item = own; item; item = item->next) {
            GstDevice* device = GST_DEVICE(item->data);
            GstCaps* caps = gst_device_get_caps(device);
            if (caps && !gst_caps_is_empty(caps)) {
                // The result takes a reference of its own, because the provider's list and its
                // references are released just below. Appending keeps the providers' order, which
                // decides the order of the lists and the numbering of KR21 devices.
                devices = g_list_append(devices, gst_object_ref(device));
            }
            if (caps) {
                gst_caps_unref(caps);
            }
        }
        g_list_free_full(own, gst_object_unref);
    }
    g_strfreev(names);
    return devices;
}

} // namespace

bool VexaGstDeviceMonitor::scanDevice(bool silent)
{
    // One hold covers the whole rebuild, so other threads never see half-filled lists, and the
    // announcements go out after the last device is in place.
    ListLock lock(this);
    return scanDeviceLocked(silent);
}

// Rebuilds the four lists; the caller holds the list mutex. They are emptied before the start is
// tried, so after a failed start they stay empty, and a hot-plug rescan then reports the earlier
// devices as removed.
bool VexaGstDeviceMonitor::scanDeviceLocked(bool silent)
{
    videoDevices.clear();
    audioDevices.clear();
    desktopAudioDevices.clear();
    audioOutputDevices.clear();
    // Starting from 0 on each scan gives KR21 devices the same numbered ids again as long as they
    // are listed in the same order.
    sequenceCounter = 0;

    // A watched monitor keeps running: its providers keep their device lists current, and a
    // restart would announce every device again (a notification, so a rescan, each time).
    if (!gst_device_monitor_start(gstMonitor.get())) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed start device monitor");
        return false;
    }
    GList* devices = listStartedDevices(gstMonitor.get());
    // Having no devices is a valid outcome and returns true; only a monitor that does not start
    // returns false.
    if (!devices) {
        VEXA_LOG(kTag, LOG_LEVEL_INFO, "no device found");
        return true;
    }
    for (GList* item = devices; item; item = item->next) {
        addDevice(GST_DEVICE(item->data), silent);
    }
    // Releases the list together with its references. The records keep copied text and modes, not
    // the GstDevice objects.
    g_list_free_full(devices, gst_object_unref);
    return true;
}

int VexaGstDeviceMonitor::videoDeviceSize()
{
    // The number may be out of date once the lock is released, as a rescan can run before the next
    // call. To follow one device, use its id rather than its index.
    ListLock lock(this);
    return videoDevices.size();
}

int VexaGstDeviceMonitor::audioDeviceSize()
{
    ListLock lock(this);
    return audioDevices.size();
}

int VexaGstDeviceMonitor::audioOutputDeviceSize()
{
    ListLock lock(this);
    return audioOutputDevices.size();
}

int VexaGstDeviceMonitor::desktopAudioDeviceSize()
{
    ListLock lock(this);
    return desktopAudioDevices.size();
}

VexaGstVideoDevice VexaGstDeviceMonitor::videoDevice(int index)
{
    VEXA_LOG(kTag, LOG_LEVEL_DEBUG, "index: %d", index);
    ListLock lock(this);
    return recordAt(videoDevices, index);
}

VexaGstAudioDevice VexaGstDeviceMonitor::audioDevice(int index)
{
    VEXA_LOG(kTag, LOG_LEVEL_DEBUG, "index: %d", index);
    ListLock lock(this);
    return recordAt(audioDevices, index);
}

VexaGstAudioDevice VexaGstDeviceMonitor::audioOutputDevice(int index)
{
    VEXA_LOG(kTag, LOG_LEVEL_DEBUG, "index: %d", index);
    ListLock lock(this);
    return recordAt(audioOutputDevices, index);
}

VexaGstAudioDevice VexaGstDeviceMonitor::desktopAudioDevice(int index)
{
    VEXA_LOG(kTag, LOG_LEVEL_DEBUG, "index: %d", index);
    ListLock lock(this);
    return recordAt(desktopAudioDevices, index);
}

bool VexaGstDeviceMonitor::getVideoDeviceById(VexaGstDevice::TYPE type, QString id, VexaGstVideoDevice& device)
{
    VEXA_LOG(kTag, LOG_LEVEL_DEBUG, "type: %d id: %s", static_cast<int>(type), qUtf8Printable(id));
    ListLock lock(this);
    // This lookup knows only cameras, so any other type is refused without a search. `device` is
    // written only on success.
    if (type != VexaGstDevice::VIDEO_SOURCE) {
        return false;
    }
    const int index = indexOfId(videoDevices, id);
    if (index < 0) {
        return false;
    }
    // The caller gets a copy, which later rescans do not change.
    device = videoDevices.at(index);
    return true;
}

bool VexaGstDeviceMonitor::getAudioDeviceById(VexaGstDevice::TYPE type, QString id, VexaGstAudioDevice& device)
{
    VEXA_LOG(kTag, LOG_LEVEL_DEBUG, "type: %d id: %s", static_cast<int>(type), qUtf8Printable(id));
    if (type != VexaGstDevice::AUDIO_SOURCE && type != VexaGstDevice::AUDIO_SINK) {
        return false;
    }
    ListLock lock(this);
    // The type only decides whether the call is accepted. All three lists are searched in this
    // order, so for an id present in more than one, the input's record is returned.
    for (const QList<VexaGstAudioDevice>* list : {&audioDevices, &audioOutputDevices, &desktopAudioDevices}) {
        const int index = indexOfId(*list, id);
        if (index >= 0) {
            device = list->at(index);
            return true;
        }
    }
    return false;
}

int VexaGstDeviceMonitor::findAudioDevice(QList<VexaGstAudioDevice>& list, QString id)
{
    // The lock protects only this monitor's own lists, so `list` has to be one of them. The index
    // can go stale as soon as the function returns.
    ListLock lock(this);
    return indexOfId(list, id);
}

bool VexaGstDeviceMonitor::isDeviceAvailable(VexaGstDevice::TYPE type, QString id, bool& available)
{
    VEXA_LOG(kTag, LOG_LEVEL_DEBUG, "type: %d id: %s", static_cast<int>(type), qUtf8Printable(id));
    ListLock lock(this);
    if (type == VexaGstDevice::VIDEO_SOURCE) {
        const int index = indexOfId(videoDevices, id);
        // The check runs with the list mutex held, so a rescan waits until it ends. For an id that
        // is not listed the function returns false and leaves `available` as it was.
        return index >= 0 && videoDevices[index].checkDeviceAvailablibity(available);
    }
    if (type == VexaGstDevice::AUDIO_SOURCE) {
        const int index = indexOfId(audioDevices, id);
        return index >= 0 && audioDevices[index].checkDeviceAvailablibity(available);
    }
    // Audio outputs and other types have no availability check and end here.
    return false;
}

int VexaGstDeviceMonitor::getFrameRateMode(VexaGstDevice::PRODUCT product, bool builtIn)
{
    // A built-in device gets mode 2 whatever its product is, so parseDevice must have set the flag
    // before this is called.
    if (builtIn) {
        return 2;
    }
    // The decision rests on the numeric values of the enum, so renumbering products would change
    // the result without any compile error. Product 9 gives 2, product 12 gives 1 and product 0
    // gives 0.
    const int value = static_cast<int>(product);
    if (value > 23) {
        return 1;
    }
    switch (value) {
    case 9:
    case 19:
    case 20:
    case 22:
    case 23:
        return 2;
    case 0:
        return 0;
    default:
        return 1;
    }
}

bool VexaGstDeviceMonitor::isVexaDevice(const VexaGstDevice::PRODUCT& product)
{
    const int value = static_cast<int>(product);
    // Tests enum numbers too: 1 to 10, 12, 15 and 19 to 23 pass, while 11, 13, 14 and 16 to 18 do
    // not. A new product has to be added here by number.
    return (value >= 1 && value <= 10) || value == 12 || value == 15 || (value >= 19 && value <= 23);
}

bool VexaGstDeviceMonitor::isLumiscope(int vendorId, int productId)
{
    // Both ids must match. parseDevice uses this to decide whether a camera gets a mapping id.
    return vendorId == VexaGstProductIds::kUsbVendorId && productId == VexaGstProductIds::kVirtualCameraProductId;
}

bool VexaGstDeviceMonitor::isAudioEngine(int vendorId, int productId)
{
    return vendorId == VexaGstProductIds::kUsbVendorId && productId == VexaGstProductIds::kVirtualAudioProductId;
}

VexaGstDevice::PRODUCT VexaGstDeviceMonitor::recognizeProduct(int vendorId, int productId, QString& name)
{
    using namespace VexaGstProductIds;
    // Ids from the PCI vendor are settled here: an unknown PCI device stays unknown even if its
    // display name would match one of the names further down.
    if (vendorId == kPciVendorId) {
        return productId == kKX80PciDeviceId ? VexaGstDevice::PRODUCT_KX80 : VexaGstDevice::PRODUCT_UNKNOWN;
    }
    if (vendorId == kUsbVendorId) {
        // The first row with the product id wins. Several models appear twice because they ship
        // with two product ids, so the way back from a model to one product id is not unique.
        static const struct {
            int productId;
            VexaGstDevice::PRODUCT product;
        } table[] = {
            {kVirtualAudioProductId, VexaGstDevice::PRODUCT_AUDIO_ENGINE},
            {kVirtualCameraProductId, VexaGstDevice::PRODUCT_LUMISCOPE},
            {kKX82ProductId, VexaGstDevice::PRODUCT_KX82},
            {kKX82ProductId2, VexaGstDevice::PRODUCT_KX82},
            {kKX81ProductId, VexaGstDevice::PRODUCT_KX81},
            {kKX83ProductId, VexaGstDevice::PRODUCT_KX83},
            {kKX83ProductId2, VexaGstDevice::PRODUCT_KX83},
            {kKX84ProductId, VexaGstDevice::PRODUCT_KX84},
            {kKT41ProductId, VexaGstDevice::PRODUCT_KT41},
            {kKT40ProductId, VexaGstDevice::PRODUCT_KT40},
            {kKT42ProductId, VexaGstDevice::PRODUCT_KT42},
            {kProduct8ProductId, VexaGstDevice::PRODUCT_CAMERA_8},
            {kProduct9ProductId, VexaGstDevice::PRODUCT_CAMERA_9},
            {kProduct10ProductId, VexaGstDevice::PRODUCT_CAMERA_10},
            {kProduct12ProductId, VexaGstDevice::PRODUCT_CAMERA_12},
            {kProduct16ProductId, VexaGstDevice::PRODUCT_QM65},
            {kProduct16ProductId2, VexaGstDevice::PRODUCT_QM65},
            {kProduct19ProductId, VexaGstDevice::PRODUCT_CAMERA_19},
            {kProduct20ProductId, VexaGstDevice::PRODUCT_CAMERA_20},
            {kProduct22ProductId, VexaGstDevice::PRODUCT_CAMERA_22},
            {kProduct23ProductId, VexaGstDevice::PRODUCT_CAMERA_23},
        };
        for (const auto& row : table) {
            if (row.productId == productId) {
                return row.product;
            }
        }
        // An unlisted product of the maker's USB vendor id is unknown; the name rules below are
        // not tried for it.
        return VexaGstDevice::PRODUCT_UNKNOWN;
    }
    // Other vendors and devices without ids: by display name, first match wins.
    if (name.contains(QLatin1String("Tessaline KR23"))) {
        return VexaGstDevice::PRODUCT_KR23;
    }
    if (name.contains(QLatin1String("KR22"))) {
        return VexaGstDevice::PRODUCT_KR22;
    }
    if (name.contains(QLatin1String("TW6869"))) {
        // `name` refers to the caller's record.name, so this also changes the name shown for the
        // device and, since it happens before the ids are built, any id made from the name.
        name = QStringLiteral("Tessaline KR21");
        return VexaGstDevice::PRODUCT_KR21;
    }
    // The analog card has no USB or PCI ids of its own: its driver names it.
    if (name.contains(QLatin1String("Tessaline KR20"))) {
        return VexaGstDevice::PRODUCT_KR20;
    }
    return VexaGstDevice::PRODUCT_UNKNOWN;
}

// --- Identification ------------------------------------------------------------------------

QString VexaGstDeviceMonitor::toBase64(const QString& text)
{
    // Turns an id made of free text, which may hold spaces or other characters, into plain ASCII:
    // "1-2-3" becomes "MS0yLTM=". It is an encoding that can be reversed, not a hash.
    return QString::fromLatin1(text.toUtf8().toBase64());
}

bool VexaGstDeviceMonitor::getVideoDeviceVirtual(GstStructure* properties, bool& result)
{
    int transport = 0;
    // Null properties are accepted and count as a failed query. `result` is set to false in that
    // case, so a caller that ignores the return value sees a physical device.
    if (!properties || !gst_structure_get_int(properties, "device.transport", &transport)) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "Failed to query whether the device is virtual or physical.");
        result = false;
        return false;
    }
    // The structure holds the code as a signed int; the cast makes the comparison with the
    // unsigned constant exact.
    result = static_cast<unsigned int>(transport) == kTransportVirtual;
    return true;
}

void VexaGstDeviceMonitor::getLumiscopeDeviceMappingId(GstStructure* properties, QString& result)
{
    // The location text is used as it stands, without the base64 step that the audio counterpart
    // applies.
    result = stringField(properties, "device.locationId");
}

// Finds the USB device at the given location and returns its serial number. The USB list is read
// anew on each call. A failed read, no match, or a device without a serial number all lead
// parseDevice to fall back to the location text.
QString VexaGstDeviceMonitor::getSerialNumber(const QString& locationId)
{
    const unsigned int location = locationValue(locationId);
    QList<UsbDeviceInfo> list;
    UsbMacIoInfo info;
    if (!info.update(list)) {
        return QStringLiteral("");
    }
    for (const UsbDeviceInfo& device : list) {
        if (static_cast<unsigned int>(device.locationId) == location) {
            return device.serialNumber;
        }
    }
    return QStringLiteral("");
}

void VexaGstDeviceMonitor::getAudioDeviceSerialNumber(GstStructure* properties, QString& serial)
{
    const QStringList parts = stringField(properties, "uid").split(QLatin1Char(':'), Qt::KeepEmptyParts);
    // The serial number is the fourth colon-separated part, so
    // "AppleUSBAudioEngine:Maker:Model:SN1:1" gives "SN1". With another prefix or fewer parts
    // `serial` is left alone, and parseDevice uses the device name instead.
    if (parts.size() >= 4
        && (parts.at(0).compare(QLatin1String("AppleUSBAudioEngine"), Qt::CaseInsensitive) == 0
            || parts.at(0) == QLatin1String("AudioEngine"))) {
        serial = parts.at(3);
    }
}

void VexaGstDeviceMonitor::getAudioDeviceVidPid(GstStructure* properties, int& vendorId, int& productId)
{
    guint64 transport = 0;
    // Both ids are left as they were whenever they cannot be found out, here and in the branches
    // below, so the caller must set them beforehand.
    if (!properties || !gst_structure_get_uint64(properties, "transport", &transport)) {
        VEXA_LOG(kTag, LOG_LEVEL_WARNING, "failed to query transport type");
        return;
    }
    const QString modelUid = stringField(properties, "model-uid");
    if (transport == kTransportUsb || transport == kTransportThunderbolt) {
        const QStringList parts = modelUid.split(QLatin1Char(':'), Qt::KeepEmptyParts);
        // The model uid has to split into exactly three parts with the ids in hexadecimal:
        // "Name:1532:0E03" gives vendor 5426 and product 3587. A name that holds a colon itself
        // gives more parts and is not parsed.
        if (parts.size() == 3) {
            vendorId = hexValue(parts.at(1));
            productId = hexValue(parts.at(2));
        } else {
            VEXA_LOG(kTag, LOG_LEVEL_DEBUG,
                     "Failed to parse VID and PID due to invalid Model UID. TransportType: %u",
                     static_cast<unsigned int>(transport));
        }
        return;
    }
    // The virtual driver has no ids of its own. Giving it the pair that recognizeProduct has in
    // its table lets the rest of the code treat it like any other model.
    if (modelUid == QLatin1String(kAudioEngineModelUid)) {
        vendorId = VexaGstProductIds::kUsbVendorId;
        productId = VexaGstProductIds::kVirtualAudioProductId;
    } else {
        VEXA_LOG(kTag, LOG_LEVEL_DEBUG, "the transport type is %u", static_cast<unsigned int>(transport));
    }
}

bool VexaGstDeviceMonitor::getAudioDeviceBuiltIn(GstStructure* properties, bool& result)
{
    // `result` is written on failure too, so the record's flag is defined even though parseDevice
    // ignores the return value.
    gboolean value = FALSE;
    if (!properties || !gst_structure_get_boolean(properties, "built-in", &value)) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to query whether is built-in or not");
        result = false;
        return false;
    }
    result = value == TRUE;
    return true;
}

bool VexaGstDeviceMonitor::getAudioDeviceVirtual(GstStructure* properties, bool& result)
{
    guint64 transport = 0;
    if (!properties || !gst_structure_get_uint64(properties, "transport", &transport)) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to query whether is virtual or not");
        result = false;
        return false;
    }
    result = transport == kTransportVirtual;
    return true;
}

void VexaGstDeviceMonitor::getAudioEngineDeviceMappingId(GstStructure* properties, QString& result)
{
    const QStringList parts = stringField(properties, "uid").split(QLatin1Char(':'), Qt::KeepEmptyParts);
    // The uid must have exactly five parts. Parts 2 and 1 are read as hexadecimal and swapped:
    // "x:0E03:1532:a:b" becomes "5426-3587-a-b" before encoding. With another shape `result` stays
    // unchanged.
    if (parts.size() != 5) {
        return;
    }
    result = toBase64(QStringLiteral("%1-%2-%3-%4")
                          .arg(hexValue(parts.at(2)))
                          .arg(hexValue(parts.at(1)))
                          .arg(parts.at(3), parts.at(4)));
}

// Fills the record step by step and returns 0, or -1 for a device that should not be used. The
// order matters: the ids decide the model, the model decides how the id and paths are formed, and
// the class flags need the path. On -1 the record keeps what was filled so far; addAudioDevice and
// removeDevice drop it, while addVideoDevice goes on with it.
int VexaGstDeviceMonitor::parseDevice(GstDevice* device, VexaGstDevice& record)
{
    gchar* displayName = gst_device_get_display_name(device);
    record.name = QString::fromUtf8(displayName);
    g_free(displayName);
    VEXA_LOG(kTag, LOG_LEVEL_DEBUG, "parsing %s", qUtf8Printable(record.name));
    // A substring test without regard to case: a name that holds these five letters anywhere ends
    // the parsing before its class, ids or paths are read.
    if (record.name.contains(QLatin1String("airpo"), Qt::CaseInsensitive)) {
        return -1;
    }

    gchar* klass = gst_device_get_device_class(device);
    const QString deviceClass = QString::fromUtf8(klass);
    g_free(klass);
    if (deviceClass == QLatin1String("Video/Source")) {
        record.type = VexaGstDevice::VIDEO_SOURCE;
    } else if (deviceClass == QLatin1String("Audio/Source")) {
        record.type = VexaGstDevice::AUDIO_SOURCE;
    } else if (deviceClass == QLatin1String("Audio/Sink")) {
        record.type = VexaGstDevice::AUDIO_SINK;
    } else {
        return -1;
    }
    const bool video = record.type == VexaGstDevice::VIDEO_SOURCE;
    // Null for audio records. It is used further down to reach the uid field, which the common
    // base does not offer.
    auto* videoRecord = dynamic_cast<VexaGstVideoDevice*>(&record);

    // The structure is a copy owned by this function and may be null. From here on, a failure is
    // kept in `result` instead of returning at once, so that the single free below is always
    // reached.
    GstStructure* props = gst_device_get_properties(device);
    if (props) {
        // Has to stay ahead of the field reads below, so that they see the structure as this call
        // leaves it.
        VexaLinuxDeviceIdentity::apply(props, deviceClass);
    }
    // The texts are kept beside the numbers: ids built from a serial number or a bus path use them
    // exactly as reported, while the other ids use the parsed numbers in decimal.
    const QString vendorText = props ? stringField(props, "device.vendor.id") : QString();
    const QString productText = props ? stringField(props, "device.product.id") : QString();

    // Step 4: vendor and product id, flags.
    if (props && gst_structure_has_field(props, "device.vendor.id")
        && gst_structure_has_field(props, "device.product.id")) {
        record.vendorId = hexValue(vendorText);
        record.productId = hexValue(productText);
        if (video) {
            getVideoDeviceVirtual(props, record.virtualDevice);
            if (isLumiscope(record.vendorId, record.productId)) {
                getLumiscopeDeviceMappingId(props, record.mappingId);
            }
        }
    } else if (props && !video) {
        // Audio devices without id fields are identified from their uid and model uid. The vendor
        // and product ids must be known before the virtual-driver test that follows them.
        getAudioDeviceSerialNumber(props, record.serialNumber);
        getAudioDeviceVidPid(props, record.vendorId, record.productId);
        getAudioDeviceBuiltIn(props, record.builtIn);
        getAudioDeviceVirtual(props, record.virtualDevice);
        if (isAudioEngine(record.vendorId, record.productId)) {
            getAudioEngineDeviceMappingId(props, record.mappingId);
        }
    }

    // Step 5: the model.
    record.product = recognizeProduct(record.vendorId, record.productId, record.name);

    // Step 6: ids and paths, first rule that applies.
    int result = 0;
    if (props) {
        if (gst_structure_has_field(props, "device.serial")) {
            // The three texts go into one arg() call, which replaces all markers in a single pass.
            // Chained calls would expand a "%1" that happened to be part of a reported text.
            record.id = toBase64(QStringLiteral("%1-%2-%3").arg(vendorText, productText,
                                                                stringField(props, "device.serial")));
            record.groupId = record.id;
            // Several such cameras must stay apart in the list, which is keyed by path.
            if (video) {
                // Audio devices get no path here; an audio source receives its path in step 7.
                record.path = record.id;
            }
        } else if (gst_structure_has_field(props, "device.bus_path")) {
            // Without a serial number the id is tied to the port, so the same camera plugged in
            // elsewhere counts as another device.
            const QString busPath = stringField(props, "device.bus_path");
            if (record.product == VexaGstDevice::PRODUCT_KR23 || record.product == VexaGstDevice::PRODUCT_KR22) {
                // These two models are recognised by name, so the name takes the place of the
                // vendor and product texts.
                record.id = toBase64(QStringLiteral("%1-%2").arg(record.name, busPath));
            } else if (record.product == VexaGstDevice::PRODUCT_KR21) {
                // The entries of this model are told apart by their order in the scan alone:
                // KR21-0, KR21-1 and so on.
                record.id = toBase64(QStringLiteral("%1-%2").arg(QStringLiteral("KR21")).arg(sequenceCounter));
                ++sequenceCounter;
            } else {
                record.id = toBase64(QStringLiteral("%1-%2-%3").arg(vendorText, productText, busPath));
            }
            record.groupId = record.id;
            if (video) {
                record.path = record.id;
            }
        } else if (gst_structure_has_field(props, "device.locationId")
                   && gst_structure_has_field(props, "device.device-index")
                   && gst_structure_has_field(props, "device.uid")) {
            const QString locationText = stringField(props, "device.locationId");
            int deviceIndex = 0;
            gst_structure_get_int(props, "device.device-index", &deviceIndex);
            // A serial number keeps the id the same when the camera moves to another port. The
            // location text is the second choice and changes with the port.
            QString key = getSerialNumber(locationText);
            if (key.isEmpty()) {
                key = locationText;
            }
            record.id = toBase64(QStringLiteral("%1-%2-%3").arg(record.vendorId).arg(record.productId).arg(key));
            record.path = record.id;
            // Five fields joined by "&&": product number, device index, vendor id, product id and
            // location, all in decimal. Fields 9, 0, 1 and 2 with location 80100000 give
            // "9&&0&&1&&2&&2148532224".
            record.realPath = QStringLiteral("%1&&%2&&%3&&%4&&%5")
                                  .arg(static_cast<int>(record.product))
                                  .arg(deviceIndex)
                                  .arg(record.vendorId)
                                  .arg(record.productId)
                                  .arg(locationValue(locationText));
            if (videoRecord) {
                videoRecord->uid = stringField(props, "device.uid");
            }
            record.groupId = record.id;
        } else if (video) {
            VEXA_LOG(kTag, LOG_LEVEL_ERROR, "Failed to get id");
            result = -1;
        } else {
            // The name stands in for a missing serial number, and it is then part of the id twice.
            const QString key = record.serialNumber.isEmpty() ? record.name : record.serialNumber;
            // The id also holds the name, so several audio functions with one serial number stay
            // separate. The group id below leaves it out and has the form of a camera's id,
            // vendor-product-key, which lets a camera and the audio function of the same device be
            // matched.
            record.id = toBase64(QStringLiteral("%1-%2-%3-%4")
                                     .arg(record.vendorId)
                                     .arg(record.productId)
                                     .arg(key, record.name));
            record.path = record.id;
            // This model has two product ids. The group id uses one of them for both, so that
            // functions reporting different ids still fall into one group.
            const int groupProductId = record.product == VexaGstDevice::PRODUCT_QM65
                                           ? VexaGstProductIds::kProduct16ProductId
                                           : record.productId;
            record.groupId = toBase64(QStringLiteral("%1-%2-%3").arg(record.vendorId).arg(groupProductId).arg(key));
        }
    }

    // Step 7: class-specific flags.
    if (result == 0 && record.type == VexaGstDevice::AUDIO_SOURCE) {
        auto* audioRecord = dynamic_cast<VexaGstAudioDevice*>(&record);
        // Properties that carry a device class decide here: a monitor is the sound played on an
        // output and goes to the desktop list, while any other source must name its ALSA device or
        // is refused.
        if (props && gst_structure_has_field(props, "device.class")) {
            if (stringField(props, "device.class") == QLatin1String("monitor")) {
                if (audioRecord) {
                    audioRecord->desktopAudio = true;
                }
            } else if (!gst_structure_has_field(props, "alsa.device")) {
                result = -1;
            } else {
                // Replaces a path set in step 6. Card 1 and device 0 give "hw:1,0&&"; anyField is
                // used because the numbers may come as strings or as ints.
                record.path = QStringLiteral("hw:%1,%2&&").arg(anyField(props, "alsa.card"), anyField(props, "alsa.device"));
            }
        } else if (record.path.isEmpty()) {
            VEXA_LOG(kTag, LOG_LEVEL_INFO, "failed to find device class");
            result = -1;
        }
    } else if (result == 0 && video && props && gst_structure_has_field(props, "device.built-in")) {
        // addVideoDevice passes this flag to getFrameRateMode, so it has to be settled before the
        // record is returned.
        gboolean builtIn = FALSE;
        if (gst_structure_get_boolean(props, "device.built-in", &builtIn)) {
            record.builtIn = builtIn == TRUE;
        } else {
            VEXA_LOG(kTag, LOG_LEVEL_ERROR, "Failed to get device.built-in property");
        }
    }
    if (props) {
        // Freed before the early return, so that a refused device does not leak it. Nothing below
        // may read props.
        gst_structure_free(props);
    }
    if (result != 0) {
        return result;
    }

    // Step 8: the element path of audio devices. A camera keeps its five-field path: on Linux
    // the "device" property of its element is the node, which the video path already names.
    if (!video) {
        // The new element is floating: the holder sinks it and gives it back at the end.
        const auto held = GstRef<GstElement>::adopt(gst_device_create_element(device, nullptr));
        if (GstElement* element = held.get()) {
            // Not every source or sink element has this property, and reading a missing one would
            // only draw a GLib warning, so it is looked up first. Without an element or the
            // property, realPath stays as it was.
            GParamSpec* spec = g_object_class_find_property(G_OBJECT_GET_CLASS(element), "device");
            if (spec) {
                GValue value = G_VALUE_INIT;
                // The value takes the type the element declares, so the serialiser can turn a
                // string or a number into text alike.
                g_value_init(&value, spec->value_type);
                g_object_get_property(G_OBJECT(element), "device", &value);
                gchar* text = gst_value_serialize(&value);
                QString serialized = QString::fromUtf8(text);
                g_free(text);
                g_value_unset(&value);
                // PulseAudio names its devices; the engine's audio paths carry a number.
                const int pulseIndex = AudioDevice::indexOfName(
                    record.type == VexaGstDevice::AUDIO_SINK ? AudioDevice::OUTPUT : AudioDevice::INPUT, serialized);
                // A name that AudioDevice knows is replaced by its index; otherwise the serialised
                // text stays. Product number 3 with index 2 gives "3&&2", the two-field form that
                // getKX80AudioProperty later takes apart.
                if (pulseIndex >= 0) {
                    serialized = QString::number(pulseIndex);
                }
                record.realPath = QStringLiteral("%1&&%2").arg(static_cast<int>(record.product)).arg(serialized);
            }
        }
    }
    return 0;
}

// --- Modes -----------------------------------------------------------------------------------

int VexaGstDeviceMonitor::parseVideoProperty(GstStructure* structure, VexaGstVideoProperty& property)
{
    const QString mediaType = QString::fromUtf8(gst_structure_get_name(structure));
    // Raw video names its pixel format in a field. For other media the type itself, such as
    // "image/jpeg", serves as the format name.
    const QString formatName = mediaType == QLatin1String("video/x-raw") ? stringField(structure, "format") : mediaType;
    const int format = Medora::FormatHelper::getVideoFormat(formatName);
    property.format = static_cast<VIDEO_FORMAT>(format);
    if (format == -1) {
        return -1;
    }
    int width = -1;
    int height = -1;
    // Succeeds only for a fixed int. Caps with a size range leave -1 here and are refused at the
    // end, so each stored mode has one definite size.
    if (!gst_structure_get_int(structure, "width", &width)) {
        width = -1;
    }
    if (!gst_structure_get_int(structure, "height", &height)) {
        height = -1;
    }
    if (width > 0 && height > 0) {
        property.resolution = QSize(width, height);
    }
    const GValue* rate = gst_structure_get_value(structure, "framerate");
    if (rate) {
        // Only the two ends of a range are stored: 1/1 to 30/1 is listed as 1 and 30, with nothing
        // in between.
        if (GST_VALUE_HOLDS_FRACTION_RANGE(rate)) {
            appendFraction(property.frameRates, gst_value_get_fraction_range_min(rate));
            appendFraction(property.frameRates, gst_value_get_fraction_range_max(rate));
        } else if (GST_VALUE_HOLDS_LIST(rate)) {
            for (guint i = 0; i < gst_value_list_get_size(rate); ++i) {
                appendFraction(property.frameRates, gst_value_list_get_value(rate, i));
            }
        } else {
            appendFraction(property.frameRates, rate);
        }
    }
    // The property may be partly filled when this returns -1, so callers must test the result
    // before they store it.
    return (width < 1 || height < 1) ? -1 : 0;
}

int VexaGstDeviceMonitor::parseAudioProperty(GstStructure* structure, VexaGstAudioProperty& property)
{
    // Works on the serialised caps to tell fixed modes from open ones. "audio/x-raw,
    // format=(string)S16LE, layout=(string)interleaved, rate=(int)48000, channels=(int)2" splits
    // into five parts, and one more field makes six. Lists and ranges bring further commas, which
    // change the count or spoil the format, and addAudioDevice then tries audioModesOfRanges.
    gchar* text = gst_structure_to_string(structure);
    QString serialized = QString::fromUtf8(text);
    g_free(text);
    if (serialized.endsWith(QLatin1Char(';'))) {
        serialized.chop(1);
    }
    QStringList parts = serialized.split(QLatin1Char(','), Qt::KeepEmptyParts);
    if (parts.size() != 5 && parts.size() != 6) {
        return -1;
    }
    parseAudioFormat(parts, property);
    int rate = -1;
    if (!gst_structure_get_int(structure, "rate", &rate)) {
        rate = -1;
    }
    property.sampleRate = rate;
    int channels = -1;
    if (!gst_structure_get_int(structure, "channels", &channels)) {
        channels = -1;
    }
    property.channels.append(channels);
    // All three values must be fixed. On -1 the caller discards this property and parses the
    // structure again as ranges.
    return (property.format != -1 && property.sampleRate != -1 && channels != -1) ? 0 : -1;
}

void VexaGstDeviceMonitor::parseAudioFormat(QStringList& parts, VexaGstAudioProperty& property)
{
    if (parts.size() >= 2 && parts.at(0).contains(QLatin1String("audio/x-raw"))) {
        // Skips the 16 characters of " format=(string)", leading space included, which leaves
        // "S16LE". This relies on the format being the first field after the media type.
        property.format = Medora::FormatHelper::getAudioFormat(parts.at(1).mid(16));
    } else {
        property.format = -1;
    }
}

void VexaGstDeviceMonitor::getAudioProperty(VexaGstAudioDevice& record)
{
    // Outputs keep the modes read from their caps.
    if (record.type != VexaGstDevice::AUDIO_SOURCE) {
        return;
    }
    QList<VexaGstAudioProperty> modes;
    switch (record.product) {
    case VexaGstDevice::PRODUCT_KX80:
        // The modes are read from the device itself through realPath, so parseDevice must have
        // filled that first.
        record.properties = getKX80AudioProperty(record.realPath);
        return;
    case VexaGstDevice::PRODUCT_KX82:
    case VexaGstDevice::PRODUCT_KX81:
    case VexaGstDevice::PRODUCT_KX83:
    case VexaGstDevice::PRODUCT_KX84:
    case VexaGstDevice::PRODUCT_KT41:
    case VexaGstDevice::PRODUCT_KT40:
    case VexaGstDevice::PRODUCT_KR22:
    case VexaGstDevice::PRODUCT_KR21:
    case VexaGstDevice::PRODUCT_KR20:
    case VexaGstDevice::PRODUCT_KT42:
        modes.append(audioMode(AUDIO_FORMAT_S16LE, 48000, 2));
        break;
    case VexaGstDevice::PRODUCT_CAMERA_9:
    case VexaGstDevice::PRODUCT_CAMERA_12:
        modes.append(audioMode(AUDIO_FORMAT_S16LE, 48000, 1));
        break;
    case VexaGstDevice::PRODUCT_KR23:
        modes.append(audioMode(AUDIO_FORMAT_S16LE, 32000, 2));
        modes.append(audioMode(AUDIO_FORMAT_S16LE, 44100, 2));
        modes.append(audioMode(AUDIO_FORMAT_S16LE, 48000, 2));
        break;
    default:
        // Other models keep the modes from their caps. The models listed above lose theirs,
        // because the assignment below replaces the list instead of adding to it.
        return;
    }
    record.properties = modes;
}

QList<VexaGstAudioProperty> VexaGstDeviceMonitor::getKX80AudioProperty(const QString& realPath)
{
    QList<VexaGstAudioProperty> modes;
    int product = 0;
    int deviceId = 0;
    // Takes the product and the device number out of the path that parseDevice built. A path that
    // does not parse gives no modes.
    if (!GraphHelper::getAudioDevicePath(realPath, product, deviceId)) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "Failed to get the device path.");
        return modes;
    }
    AudioDevice device(AudioDevice::INPUT, static_cast<unsigned int>(deviceId));
    AudioStreamRangedDescription* formats = nullptr;
    int count = 0;
    if (device.getAvailableStreamFormat(&formats, count) != 0) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "Failed to get available stream format.");
        device.closeDevice();
        return modes;
    }
    for (int i = 0; i < count; ++i) {
        const AudioStreamBasicDescription& format = formats[i].mFormat;
        const int rate = static_cast<int>(format.mSampleRate);
        bool merged = false;
        // Formats with the same rate are merged into one mode with several channel counts: 48000
        // with 2, 48000 with 8 and 44100 with 2 become two modes, the first with channels 2 and 8.
        for (VexaGstAudioProperty& mode : modes) {
            if (mode.sampleRate == rate) {
                mode.channels.append(static_cast<int>(format.mChannelsPerFrame));
                merged = true;
                break;
            }
        }
        if (!merged) {
            modes.append(audioMode(AUDIO_FORMAT_F32LE, rate, static_cast<int>(format.mChannelsPerFrame)));
        }
    }
    // The array was handed over by getAvailableStreamFormat and is released here, after its last
    // use in the loop.
    delete[] formats;
    device.closeDevice();
    return modes;
}

// --- Formats from JSON and the per-camera mode fix -------------------------------------------

bool VexaGstDeviceMonitor::parseDevicesFormats(const QJsonArray& formats, VexaGstVideoDevice& record)
{
    if (formats.isEmpty()) {
        return false;
    }
    for (const QJsonValue& element : formats) {
        const QJsonObject object = element.toObject();
        VexaGstVideoProperty property;
        parseDevicesFps(object.value(QLatin1String("Fps")).toArray(), property);
        // The sizes are expected as JSON strings. A missing entry, or a JSON number, reads as an
        // empty text and gives 0.
        const int width = object.value(QLatin1String("Width")).toString().toInt();
        const int height = object.value(QLatin1String("Height")).toString().toInt();
        property.resolution = QSize(width, height);
        const QString subtype = object.value(QLatin1String("Subtype")).toString();
        if (subtype.compare(QLatin1String("dmb1"), Qt::CaseInsensitive) == 0) {
            property.format = VIDEO_FORMAT_MJPEG;
        } else if (subtype.compare(QLatin1String("yuvs"), Qt::CaseInsensitive) == 0) {
            property.format = VIDEO_FORMAT_YUY2;
        } else if (subtype.compare(QLatin1String("2vuy"), Qt::CaseInsensitive) == 0) {
            property.format = VIDEO_FORMAT_UYVY;
        } else if (subtype.compare(QLatin1String("420v"), Qt::CaseInsensitive) == 0) {
            property.format = VIDEO_FORMAT_NV12;
        } else {
            // Any other subtype is entered as UYVY, so an unknown one still yields a mode.
            property.format = VIDEO_FORMAT_UYVY;
        }
        // Prepending puts these modes ahead of those already in the record and reverses them: A
        // then B in the array ends as B, A.
        record.properties.prepend(property);
    }
    return true;
}

bool VexaGstDeviceMonitor::parseDevicesFps(const QJsonArray& rates, VexaGstVideoProperty& property)
{
    for (const QJsonValue& element : rates) {
        // An entry that is not a string is kept as 0/1, so the list stays as long as the array.
        if (!element.isString()) {
            property.frameRates.append(VexaGstFrameRate(0, 1));
            continue;
        }
        gint numerator = 0;
        gint denominator = 1;
        // Turns the decimal text into a fraction: "30" becomes 30/1 and "7.5" becomes 15/2.
        gst_util_double_to_fraction(element.toString().toDouble(), &numerator, &denominator);
        property.frameRates.append(VexaGstFrameRate(numerator, denominator));
    }
    return true;
}

void VexaGstDeviceMonitor::addAdditionalVideoProperties(VexaGstVideoDevice& record, const int& vendorId,
                                                        const int& productId)
{
    // Applies to one camera only, and takes a mode away instead of adding one: its 60 frames per
    // second for MJPEG at 1280x720. Other sizes, formats and rates of that camera are left as they
    // are.
    if (vendorId != 0x1532 || productId != 0x0E03) {
        return;
    }
    const VexaGstFrameRate sixty(60, 1);
    for (VexaGstVideoProperty& property : record.properties) {
        if (property.format == VIDEO_FORMAT_MJPEG && property.resolution == QSize(1280, 720)) {
            const int index = property.frameRates.indexOf(sixty);
            if (index >= 0) {
                property.frameRates.removeAt(index);
            }
        }
    }
}

// --- Adding devices ----------------------------------------------------------------------------

void VexaGstDeviceMonitor::addDevice(GstDevice* device, bool silent)
{
    // Only the class is read here, to choose the record type; parseDevice reads it again for
    // itself. Devices of other classes are ignored. The caller holds the list mutex.
    gchar* klass = gst_device_get_device_class(device);
    const QString deviceClass = QString::fromUtf8(klass);
    g_free(klass);
    if (deviceClass == QLatin1String("Video/Source")) {
        addVideoDevice(device, silent);
    } else if (deviceClass == QLatin1String("Audio/Source")) {
        addAudioDevice(device, DEVICE_IO_INPUT, silent);
    } else if (deviceClass == QLatin1String("Audio/Sink")) {
        addAudioDevice(device, DEVICE_IO_OUTPUT, silent);
    }
}

void VexaGstDeviceMonitor::addVideoDevice(GstDevice* device, bool silent)
{
    VexaGstVideoDevice record;
    // A camera whose identification failed is listed with what was filled.
    parseDevice(device, record);

    GstCaps* caps = gst_device_get_caps(device);
    // For these two models the table replaces whatever the caps say. For the models in the switch
    // below, the table is added after the caps modes.
    if (record.product == VexaGstDevice::PRODUCT_KR22) {
        record.properties = KR22DeviceProperty().getVideoProperty();
    } else if (record.product == VexaGstDevice::PRODUCT_KR21) {
        record.properties = KR21DeviceProperty().getVideoProperty();
    } else {
        const guint count = caps ? gst_caps_get_size(caps) : 0;
        for (guint i = 0; i < count; ++i) {
            VexaGstVideoProperty property;
            if (parseVideoProperty(gst_caps_get_structure(caps, i), property) == 0) {
                record.properties.append(property);
            }
        }
        switch (record.product) {
        case VexaGstDevice::PRODUCT_KX82:
            record.properties.append(KX82DeviceProperty().getVideoProperty());
            break;
        case VexaGstDevice::PRODUCT_KX81:
            record.properties.append(KX81DeviceProperty().getVideoProperty());
            break;
        case VexaGstDevice::PRODUCT_KX83:
        case VexaGstDevice::PRODUCT_KX84:
            record.properties.append(KX84DeviceProperty().getVideoProperty());
            break;
        case VexaGstDevice::PRODUCT_KT42: {
            // Built from the modes collected so far, so it has to come after the loop over the
            // caps.
            KT42DeviceProperty table(record.realPath, record.properties);
            if (!table.getVideoProperty().isEmpty()) {
                record.properties.append(table.getVideoProperty());
            }
            break;
        }
        case VexaGstDevice::PRODUCT_KR20:
            record.inputSources.append(VexaGstDevice::INPUT_SOURCE_COMPOSITE);
            record.inputSources.append(VexaGstDevice::INPUT_SOURCE_SVIDEO);
            break;
        default:
            break;
        }
    }
    // Depends on the model and the built-in flag, both of which parseDevice has settled by now.
    record.frameRateMode = getFrameRateMode(record.product, record.builtIn);

    // A camera is known again by its path.
    int existing = -1;
    for (int i = 0; i < videoDevices.size() && existing < 0; ++i) {
        if (videoDevices.at(i).path == record.path) {
            existing = i;
        }
    }
    // A second device with the same path replaces the first entry, and only a path not yet listed
    // is announced.
    storeRecord(videoDevices, existing, record, silent, reporter());
    if (caps) {
        gst_caps_unref(caps);
    }
}

void VexaGstDeviceMonitor::addAudioDevice(GstDevice* device, DEVICE_IO_TYPE io, bool silent)
{
    VexaGstAudioDevice record;
    // Unlike a camera, an audio device whose parsing fails is not listed at all.
    if (parseDevice(device, record) != 0) {
        return;
    }
    GstCaps* caps = gst_device_get_caps(device);
    const guint count = caps ? gst_caps_get_size(caps) : 0;
    for (guint i = 0; i < count; ++i) {
        VexaGstAudioProperty property;
        if (parseAudioProperty(gst_caps_get_structure(caps, i), property) == 0) {
            record.properties.append(property);
        } else {
            // The fallback for caps with lists or ranges. It may return no modes, in which case
            // nothing is added.
            record.properties.append(audioModesOfRanges(gst_caps_get_structure(caps, i)));
        }
    }
    if (caps) {
        gst_caps_unref(caps);
    }
    // Runs after the caps loop, as it replaces the collected modes for the models that have fixed
    // ones.
    getAudioProperty(record);
    if (record.product == VexaGstDevice::PRODUCT_KX80
        && record.name == QLatin1String("Stagehand Flare (Digital Audio Interface)")) {
        record.detectSourceSignal = true;
    }

    // Outputs are chosen by the class the device was found under; sources are split by the
    // desktopAudio flag that parseDevice sets. removeDevice has to make the same choice, or it
    // would search the wrong list.
    QList<VexaGstAudioDevice>& list = io == DEVICE_IO_OUTPUT ? audioOutputDevices
                                      : record.desktopAudio   ? desktopAudioDevices
                                                              : audioDevices;
    storeRecord(list, indexOfId(list, record.id), record, silent, reporter());
}

// --- Hot-plug ----------------------------------------------------------------------------------

void VexaGstDeviceMonitor::deviceAddedCallback(void* monitor)
{
    // The pointer is the one the constructor registered, so the cast restores the same type.
    static_cast<VexaGstDeviceMonitor*>(monitor)->onDeviceChanged(DEVICE_ADDED);
}

void VexaGstDeviceMonitor::deviceRemovedCallback(void* monitor)
{
    static_cast<VexaGstDeviceMonitor*>(monitor)->onDeviceChanged(DEVICE_REMOVED);
}

void VexaGstDeviceMonitor::onDeviceChanged(DEVICE_EVENT event)
{
    // Both notifications do the same work: the event is not used, as the comparison itself shows
    // what came and what went. One hold spans the copy, the rescan and the comparison, so no other
    // scan can slip in between.
    ListLock lock(this);
    // The copies must be taken before the rescan, which empties the lists.
    QList<VexaGstVideoDevice> previousVideo = videoDevices;
    QList<VexaGstAudioDevice> previousAudio = audioDevices;
    QList<VexaGstAudioDevice> previousDesktop = desktopAudioDevices;
    QList<VexaGstAudioDevice> previousOutputs = audioOutputDevices;
    // Silent, because otherwise every device found would be announced as added, on top of the
    // differences reported below.
    scanDeviceLocked(true);
    // Cameras are compared before audio devices. The audio pass may take a KT42 camera out of
    // videoDevices and report it as removed; if the cameras were compared afterwards, the same
    // removal would be reported twice.
    emitVideoDeviceChangesLocked(videoDevices, previousVideo);
    emitAudioDeviceChangesLocked(audioDevices, previousAudio);
    emitAudioDeviceChangesLocked(desktopAudioDevices, previousDesktop);
    emitAudioDeviceChangesLocked(audioOutputDevices, previousOutputs);
}

void VexaGstDeviceMonitor::emitVideoDeviceChanges(DEVICE_EVENT event, QList<VexaGstVideoDevice>& current,
                                                  QList<VexaGstVideoDevice>& previous)
{
    Q_UNUSED(event);
    // Takes the lock and passes on to the Locked form. `previous` is used up by the comparison:
    // afterwards it holds only the devices that went.
    ListLock lock(this);
    emitVideoDeviceChangesLocked(current, previous);
}

void VexaGstDeviceMonitor::emitVideoDeviceChangesLocked(QList<VexaGstVideoDevice>& current,
                                                        QList<VexaGstVideoDevice>& previous)
{
    // A camera whose modes changed is announced again.
    reportDifferences(
        current, previous, reporter(),
        [](const VexaGstVideoDevice& before, const VexaGstVideoDevice& after) {
            // The whole mode list is compared, order included. Other fields, such as the name, can
            // change without a new announcement.
            return after.properties != before.properties;
        },
        [](const VexaGstVideoDevice&) {});
}

void VexaGstDeviceMonitor::emitAudioDeviceChanges(DEVICE_EVENT event, QList<VexaGstAudioDevice>& current,
                                                  QList<VexaGstAudioDevice>& previous)
{
    Q_UNUSED(event);
    ListLock lock(this);
    emitAudioDeviceChangesLocked(current, previous);
}

void VexaGstDeviceMonitor::emitAudioDeviceChangesLocked(QList<VexaGstAudioDevice>& current,
                                                        QList<VexaGstAudioDevice>& previous)
{
    // An audio device that keeps its id is never announced again, even if its modes changed; the
    // list already holds the new record.
    reportDifferences(
        current, previous, reporter(),
        [](const VexaGstAudioDevice&, const VexaGstAudioDevice&) { return false; },
        [this](const VexaGstAudioDevice& gone) {
            if (gone.product != VexaGstDevice::PRODUCT_KT42) {
                return;
            }
            // A KT42 whose audio function has gone is treated as gone.
            for (int v = 0; v < videoDevices.size(); ++v) {
                // Both group ids have the form vendor-product-key, so they match when the camera
                // and the audio function report the same ids and serial number.
                if (videoDevices.at(v).groupId == gone.groupId) {
                    // The record is copied out as it leaves the list, since its type and id are
                    // still needed for the report. If the camera itself went in the same rescan,
                    // it is no longer listed and nothing more is queued.
                    const VexaGstVideoDevice camera = videoDevices.takeAt(v);
                    queueChange(DEVICE_REMOVED, camera.type, camera.id);
                    break;
                }
            }
        });
}

void VexaGstDeviceMonitor::removeDevice(GstDevice* device)
{
    gchar* klass = gst_device_get_device_class(device);
    const QString deviceClass = QString::fromUtf8(klass);
    g_free(klass);
    ListLock lock(this);
    if (deviceClass == QLatin1String("Video/Source")) {
        VexaGstVideoDevice record;
        // The device is parsed anew to learn its id, so a removal works only if parsing gives the
        // same id as when the device was added. A device that fails to parse changes nothing.
        if (parseDevice(device, record) != 0) {
            return;
        }
        dropRecord(videoDevices, record, reporter());
    } else if (deviceClass == QLatin1String("Audio/Source") || deviceClass == QLatin1String("Audio/Sink")) {
        VexaGstAudioDevice record;
        if (parseDevice(device, record) != 0) {
            return;
        }
        QList<VexaGstAudioDevice>& list = record.type != VexaGstDevice::AUDIO_SOURCE ? audioOutputDevices
                                          : record.desktopAudio ? desktopAudioDevices
                                                                : audioDevices;
        // Only a device found in the chosen list is announced as removed, so a repeated message
        // has no effect.
        dropRecord(list, record, reporter());
    }
}

gboolean VexaGstDeviceMonitor::deviceBusMessageHandler(GstBus*, GstMessage* message, void* monitor)
{
    auto* self = static_cast<VexaGstDeviceMonitor*>(monitor);
    GstDevice* device = nullptr;
    switch (GST_MESSAGE_TYPE(message)) {
    case GST_MESSAGE_DEVICE_REMOVED: {
        gst_message_parse_device_removed(message, &device);
        // Parsing the message hands over a reference to the device, which the holder gives back
        // when the case ends.
        const auto held = GstRef<GstDevice>::adopt(device);
        self->removeDevice(held.get());
        break;
    }
    case GST_MESSAGE_DEVICE_ADDED: {
        gst_message_parse_device_added(message, &device);
        const auto held = GstRef<GstDevice>::adopt(device);
        // addDevice expects the lock to be held, while removeDevice takes it by itself; that is
        // why only this case locks.
        ListLock lock(self);
        self->addDevice(held.get(), false);
        break;
    }
    default:
        break;
    }
    // TRUE keeps the bus watch installed; FALSE would remove it after this message.
    return TRUE;
}
