/*
 * Offers audio devices through calls in the style of Core Audio, on top of a replaceable audio
 * service, AudioSystemBackend. An AudioDevice is a direction and an id: device information is
 * asked from the service on each call, while committed stream formats and listeners sit in a
 * process-wide registry shared by the objects. Streaming needs openDevice first, then the
 * callback, format and frame size, then start, which copies those settings into the stream. The
 * rest is a monitor that reports changes of the default output and retries until the service
 * answers, a CPU architecture check and a process name lookup.
 */
#include "AudioDevice.h"

#include <algorithm>

#include <QFile>
#include <QMap>
#include <QMutex>
#include <QMutexLocker>
#include <QPair>
#include <cstring>
#include <glib.h>
#include <mutex>
#include <sys/utsname.h>

#include "VexaGstLog.h"

std::shared_ptr<AudioSystemBackend> createPulseAudioBackend();

namespace {
const char* kTag = "AudioDevice";
constexpr unsigned int kAliveSelector = 0x6C69766Eu;        // 'livn'
constexpr unsigned int kPhysicalFormatSelector = 0x70667420u; // 'pft '
const double kStandardRates[] = {8000, 11025, 16000, 22050, 32000, 44100, 48000, 88200, 96000};

// Guards the pointer below and nothing else. Callers get their own shared_ptr, so a backend
// replaced through setInstance lives until its last holder lets go.
QMutex s_backendMutex;
std::shared_ptr<AudioSystemBackend> s_backend;

std::shared_ptr<AudioSystemBackend> backend()
{
    return AudioSystemBackend::instance();
}

using DeviceKey = QPair<bool, unsigned int>;

// What this process committed per device, and its registered listeners.
struct DeviceRegistry {
    // Guards both containers. It is held for lookups and changes, not while a listener or the
    // service is called.
    QMutex mutex;
    // Keyed by direction and id, so a format committed through one AudioDevice is seen by the
    // others for that device and outlives them.
    QMap<DeviceKey, AudioStreamBasicDescription> committed;
    struct Listener {
        DeviceKey device;
        AudioDeviceListenerProc proc;
        void* clientData;
        unsigned int selector;
        // The service's handle for this registration; 0 means failure and is not stored.
        int backendKey;
    };
    QList<Listener> listeners;
};

DeviceRegistry& registry()
{
    static DeviceRegistry r;
    return r;
}

// Byte and packet sizes are left out, so descriptions that differ only there count as the same.
// Rates must match exactly.
bool sameFormat(const AudioStreamBasicDescription& a, const AudioStreamBasicDescription& b)
{
    return a.mSampleRate == b.mSampleRate && a.mFormatID == b.mFormatID && a.mFormatFlags == b.mFormatFlags
           && a.mChannelsPerFrame == b.mChannelsPerFrame && a.mBitsPerChannel == b.mBitsPerChannel;
}

void callListeners(const DeviceKey& device, unsigned int selector, unsigned int objectId)
{
    // The matches are copied under the lock and called after its release: the mutex is not
    // recursive, so a listener that adds or removes listeners would otherwise deadlock.
    QList<DeviceRegistry::Listener> matching;
    {
        QMutexLocker lock(&registry().mutex);
        for (const auto& listener : registry().listeners) {
            if (listener.device == device && listener.selector == selector) {
                matching.append(listener);
            }
        }
    }
    for (const auto& listener : matching) {
        listener.proc(objectId, 1, &selector, listener.clientData);
    }
}

int addDeviceListener(const DeviceKey& device, unsigned int selector, AudioDeviceListenerProc proc, void* clientData)
{
    if (!proc) {
        return -1;
    }
    const unsigned int id = device.second;
    // The service's notice carries no arguments, so the device and the selector travel in the
    // lambda.
    const int key = backend()->addDeviceListener(device.first, id, [device, selector, id] {
        callListeners(device, selector, id);
    });
    if (key == 0) {
        return -1;
    }
    QMutexLocker lock(&registry().mutex);
    registry().listeners.append({device, proc, clientData, selector, key});
    return 0;
}

int removeDeviceListener(const DeviceKey& device, unsigned int selector, AudioDeviceListenerProc proc,
                         void* clientData)
{
    // Takes out the first entry that matches in all four fields; a listener registered twice
    // therefore needs two removals.
    int key = 0;
    {
        QMutexLocker lock(&registry().mutex);
        auto& list = registry().listeners;
        for (int i = 0; i < list.size(); ++i) {
            const auto& l = list.at(i);
            if (l.device == device && l.selector == selector && l.proc == proc && l.clientData == clientData) {
                key = l.backendKey;
                list.removeAt(i);
                break;
            }
        }
    }
    if (key == 0) {
        return -1;
    }
    // Called without the registry lock, because a notification under way takes that lock in
    // callListeners and a service that waits for it would block here.
    backend()->removeListener(key);
    return 0;
}
} // namespace

// Sample sizes round up to whole bytes: 2 channels of 24 bits give 2 * ((24 + 7) / 8) = 6 bytes
// per frame. A packet is one frame, so both sizes are equal.
AudioStreamBasicDescription makePcmDescription(double rate, unsigned int channels, unsigned int bits, bool isFloat)
{
    AudioStreamBasicDescription d;
    d.mSampleRate = rate;
    d.mFormatID = AudioFormatCodes::kLinearPcm;
    // Integers of 8 bits or fewer get neither the float nor the signed flag, which marks them as
    // unsigned.
    d.mFormatFlags = AudioFormatCodes::kIsPacked
                     | (isFloat ? AudioFormatCodes::kIsFloat : (bits > 8 ? AudioFormatCodes::kIsSignedInteger : 0u));
    d.mBitsPerChannel = bits;
    d.mChannelsPerFrame = channels;
    d.mBytesPerFrame = channels * ((bits + 7) / 8);
    d.mFramesPerPacket = 1;
    d.mBytesPerPacket = d.mBytesPerFrame;
    return d;
}

// --- The service ---------------------------------------------------------------------------

AudioSystemBackend::~AudioSystemBackend() = default;

// Default list: the device's own format first, then the same format at each other standard rate. A
// device at 48000 Hz gives 1 + 8 = 9 entries, one at 50000 Hz gives 1 + 9 = 10. Channels and
// sample type do not vary, and formats is untouched on failure.
bool AudioSystemBackend::availableFormats(bool input, unsigned int id, QList<AudioStreamBasicDescription>& formats)
{
    DeviceInfo info;
    if (!deviceInfo(input, id, info)) {
        return false;
    }
    formats = {info.format};
    for (double rate : kStandardRates) {
        if (rate != info.format.mSampleRate) {
            AudioStreamBasicDescription d = info.format;
            d.mSampleRate = rate;
            formats.append(d);
        }
    }
    return true;
}

bool AudioSystemBackend::serviceAvailable()
{
    return true;
}

// Creates the PulseAudio backend on first use, unless setInstance supplied one before; after
// setInstance with null the next call creates it again.
std::shared_ptr<AudioSystemBackend> AudioSystemBackend::instance()
{
    QMutexLocker lock(&s_backendMutex);
    if (!s_backend) {
        s_backend = createPulseAudioBackend();
    }
    return s_backend;
}

void AudioSystemBackend::setInstance(std::shared_ptr<AudioSystemBackend> backend)
{
    QMutexLocker lock(&s_backendMutex);
    s_backend = std::move(backend);
}

// --- AudioDevice ---------------------------------------------------------------------------

// The I/O unit bound to a device: its buffer size, client format and callback, and, while it
// is started, the device's stream on the audio service.
struct AudioDevice::Unit {
    unsigned int frameSize = 512;
    // The client format: taken from the device at open, replaced by setFormat, and copied by
    // start(), so a running stream does not follow later changes.
    AudioStreamBasicDescription format;
    AudioDeviceRenderProc callback = nullptr;
    void* clientData = nullptr;
    std::unique_ptr<AudioSystemBackend::IoStream> stream;
};

AudioSystemBackend::IoStream::~IoStream() = default;

// Fallback for a backend without streaming; the null result makes AudioDevice::start() return -1.
std::unique_ptr<AudioSystemBackend::IoStream> AudioSystemBackend::openStream(bool, unsigned int,
                                                                            const AudioStreamBasicDescription&,
                                                                            unsigned int, IoBlock)
{
    VEXA_LOG(kTag, LOG_LEVEL_ERROR, "the audio service cannot stream");
    return nullptr;
}

AudioDevice::AudioDevice(DEVICE_TYPE type, unsigned int id) : m_type(type), m_id(id) {}

// Copies just the direction and the id. The unit is not shared, since both destructors would
// delete it.
AudioDevice::AudioDevice(const AudioDevice& other) : m_type(other.m_type), m_id(other.m_id) {}

AudioDevice& AudioDevice::operator=(const AudioDevice& other)
{
    if (this != &other) {
        m_type = other.m_type;
        m_id = other.m_id;
    }
    return *this;
}

AudioDevice::~AudioDevice()
{
    // Destroys the unit's stream with it, so a device dropped while started needs no
    // closeDevice().
    delete m_unit;
}

QString AudioDevice::getDeviceName()
{
    AudioSystemBackend::DeviceInfo info;
    return backend()->deviceInfo(isInput(), m_id, info) ? info.description : QString();
}

QString AudioDevice::getDeviceUID()
{
    return getUID(AudioFormatCodes::kDeviceUid);
}

QString AudioDevice::getModelUID()
{
    return getUID(AudioFormatCodes::kModelUid);
}

// An unknown selector gives the same empty string as a device the service does not know.
QString AudioDevice::getUID(unsigned int selector)
{
    AudioSystemBackend::DeviceInfo info;
    if (!backend()->deviceInfo(isInput(), m_id, info)) {
        return {};
    }
    if (selector == AudioFormatCodes::kDeviceUid) {
        return info.name;
    }
    if (selector == AudioFormatCodes::kModelUid) {
        return info.model;
    }
    return {};
}

unsigned int AudioDevice::getStreamId() const
{
    // One stream per device: its number, counted from 1 so that 0 stays "none".
    AudioSystemBackend::DeviceInfo info;
    return backend()->deviceInfo(isInput(), m_id, info) ? m_id + 1 : 0;
}

int AudioDevice::setRunLoop(void*)
{
    // Notifications come on the service's own thread; there is no run loop to choose.
    return 0;
}

int AudioDevice::addListener(AudioDeviceListenerProc listener, void* clientData)
{
    return addDeviceListener({isInput(), m_id}, kAliveSelector, listener, clientData);
}

int AudioDevice::removeListener(AudioDeviceListenerProc listener, void* clientData)
{
    return removeDeviceListener({isInput(), m_id}, kAliveSelector, listener, clientData);
}

int AudioDevice::addStreamFormatListener(AudioDeviceListenerProc listener, void* clientData)
{
    // Refuses a device the service does not know. Removal has no such check, so a listener can
    // still be taken off after its device has gone.
    if (getStreamId() == 0) {
        return -1;
    }
    return addDeviceListener({isInput(), m_id}, kPhysicalFormatSelector, listener, clientData);
}

int AudioDevice::removeStreamFormatListener(AudioDeviceListenerProc listener, void* clientData)
{
    return removeDeviceListener({isInput(), m_id}, kPhysicalFormatSelector, listener, clientData);
}

// The return value is 0 for a missing device too; the answer is in alive.
int AudioDevice::isAlive(int& alive)
{
    AudioSystemBackend::DeviceInfo info;
    alive = backend()->deviceInfo(isInput(), m_id, info) ? 1 : 0;
    return 0;
}

// Opening an open device succeeds and keeps the unit with its settings. A new unit starts from the
// format the service reports, not from one committed by setStreamFormat.
int AudioDevice::openDevice()
{
    if (m_unit) {
        return 0;
    }
    AudioSystemBackend::DeviceInfo info;
    if (!backend()->deviceInfo(isInput(), m_id, info)) {
        return -1;
    }
    m_unit = new Unit;
    m_unit->format = info.format;
    return 0;
}

int AudioDevice::closeDevice()
{
    if (!m_unit) {
        return -1;
    }
    stop();
    delete m_unit;
    m_unit = nullptr;
    return 0;
}

unsigned int AudioDevice::getFrameSize()
{
    return m_unit ? m_unit->frameSize : 0;
}

// Ignored, still returning 0, while no unit is open. A running stream keeps its size until stop()
// and a new start().
int AudioDevice::setFrameSize(unsigned int frames)
{
    if (m_unit) {
        m_unit->frameSize = frames;
    }
    return 0;
}

// Without an open unit this returns 0 and leaves the caller's description unchanged.
int AudioDevice::getFormat(AudioStreamBasicDescription* format, unsigned int)
{
    if (m_unit && format) {
        *format = m_unit->format;
    }
    return 0;
}

// Sets the format that start() opens the stream with. It is separate from the device-wide choice
// of setStreamFormat, which start() does not read.
int AudioDevice::setFormat(AudioStreamBasicDescription* format, unsigned int)
{
    if (m_unit && format) {
        m_unit->format = *format;
    }
    return 0;
}

// A format committed in this process wins over the one the service reports. The service is asked
// first, so a vanished device fails even when it has a committed entry. No open unit is needed.
int AudioDevice::getStreamFormat(AudioStreamBasicDescription* format) const
{
    AudioSystemBackend::DeviceInfo info;
    if (!format || !backend()->deviceInfo(isInput(), m_id, info)) {
        return -1;
    }
    QMutexLocker lock(&registry().mutex);
    *format = registry().committed.value({isInput(), m_id}, info.format);
    return 0;
}

// Accepts only a format from the offered list. With the default list, a stereo device at 48000 Hz
// takes stereo at 44100 Hz but refuses mono, because only the rate varies there.
int AudioDevice::setStreamFormat(AudioStreamBasicDescription* format)
{
    if (!format) {
        return -1;
    }
    AudioStreamRangedDescription* formats = nullptr;
    int count = 0;
    if (getAvailableStreamFormat(&formats, count) != 0) {
        return -1;
    }
    bool offered = false;
    for (int i = 0; i < count && !offered; ++i) {
        offered = sameFormat(formats[i].mFormat, *format);
    }
    delete[] formats;
    if (!offered) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "the device does not offer that format");
        return -1;
    }
    {
        QMutexLocker lock(&registry().mutex);
        registry().committed.insert({isInput(), m_id}, *format);
    }
    // Runs after the lock above is released, as callListeners takes the same mutex. The listeners
    // are called on the caller's thread before this method returns.
    callListeners({isInput(), m_id}, kPhysicalFormatSelector, m_id);
    return 0;
}

// On success the caller owns the array and must free it with delete[]. On failure neither output
// is written. Each rate range is a single rate, its lower and upper ends being equal.
int AudioDevice::getAvailableStreamFormat(AudioStreamRangedDescription** formats, int& count) const
{
    QList<AudioStreamBasicDescription> list;
    if (!formats || !backend()->availableFormats(isInput(), m_id, list) || list.isEmpty()) {
        return -1;
    }
    *formats = new AudioStreamRangedDescription[list.size()];
    for (int i = 0; i < list.size(); ++i) {
        (*formats)[i].mFormat = list.at(i);
        (*formats)[i].mSampleRateRange = {list.at(i).mSampleRate, list.at(i).mSampleRate};
    }
    count = list.size();
    return 0;
}

int AudioDevice::setMute(bool mute)
{
    return backend()->setMute(isInput(), m_id, mute) ? 0 : -1;
}

// Writes mute only on success.
int AudioDevice::getMute(bool& mute)
{
    AudioSystemBackend::DeviceInfo info;
    if (!backend()->deviceInfo(isInput(), m_id, info)) {
        return -1;
    }
    mute = info.muted;
    return 0;
}

int AudioDevice::start()
{
    // Starting without an open unit, or when already started, changes nothing and returns 0.
    if (!m_unit || m_unit->stream) {
        return 0;
    }
    // The callback, its data and the format as they are now: the stream's thread never reads
    // the unit, which its owner may change meanwhile.
    const AudioDeviceRenderProc callback = m_unit->callback;
    void* const clientData = m_unit->clientData;
    const AudioStreamBasicDescription format = m_unit->format;
    const bool input = isInput();
    // Frames handled so far, shared so that copies of the lambda advance one clock. With blocks of
    // 512 frames the callback sees 0, 512, 1024; each start() begins again at 0.
    auto sampleTime = std::make_shared<double>(0.0);
    auto io = [callback, clientData, format, input, sampleTime](void* data, unsigned int frames) {
        AudioBufferList list;
        list.mNumberBuffers = 1;
        list.mBuffers[0].mNumberChannels = format.mChannelsPerFrame;
        // For example, 512 frames of 16-bit stereo at 4 bytes per frame make 2048 bytes.
        list.mBuffers[0].mDataByteSize = frames * format.mBytesPerFrame;
        list.mBuffers[0].mData = data;
        // Captured data is simply dropped when there is no callback.
        if (callback) {
            unsigned int flags = 0;
            const double time = *sampleTime;
            // The fourth argument is 1 for capture and 0 for playback, like the bus numbers of a
            // Core Audio I/O unit.
            callback(clientData, &flags, &time, input ? 1 : 0, frames, &list);
        } else if (!input) {
            std::memset(data, 0, list.mBuffers[0].mDataByteSize); // a unit without a callback plays silence
        }
        *sampleTime += frames;
    };
    // A frame size set to 0 falls back to the unit's default.
    const unsigned int frames = m_unit->frameSize > 0 ? m_unit->frameSize : 512;
    m_unit->stream = backend()->openStream(input, m_id, format, frames, io);
    if (!m_unit->stream) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to start the audio unit");
        return -1;
    }
    return 0;
}

// Destroying the stream ends the I/O, while the unit keeps its settings, so start() can follow
// without another openDevice().
int AudioDevice::stop()
{
    if (m_unit) {
        m_unit->stream.reset();
    }
    return 0;
}

// Needs an open unit. A running stream holds its own copies, so a new callback is used from the
// next start() on.
int AudioDevice::setRenderCallback(AudioDeviceRenderProc callback, void* clientData)
{
    if (!m_unit) {
        return -1;
    }
    m_unit->callback = callback;
    m_unit->clientData = clientData;
    return 0;
}

int AudioDevice::indexOfName(DEVICE_TYPE type, const QString& name)
{
    return backend()->indexOfName(type == INPUT, name);
}

// Forgets the choices for all devices, after which getStreamFormat reports the service's format
// again. Listeners stay registered and are not told.
void AudioDevice::resetCommittedFormats()
{
    QMutexLocker lock(&registry().mutex);
    registry().committed.clear();
}

// --- System audio output monitor ------------------------------------------------------------

namespace Medora {
namespace System {

SystemAudioOutputMonitor::SystemAudioOutputMonitor(QObject* parent) : QObject(parent) {}
SystemAudioOutputMonitor::~SystemAudioOutputMonitor() = default;

bool SystemAudioOutputMonitor::start()
{
    return false;
}

void SystemAudioOutputMonitor::stop() {}

// Shared by the monitor and its pending timeout, so a callback that comes after the monitor is
// gone still finds a live mutex and a null pointer.
struct PulseSystemAudioOutputMonitor::RetryGuard {
    std::mutex mutex;
    PulseSystemAudioOutputMonitor* monitor = nullptr; // null once stopped
    // Id of the timeout to remove on cancelling; 0 once the output is watched or the retry is
    // cancelled.
    guint timer = 0;
    int pauseMs = 0;
};

PulseSystemAudioOutputMonitor::PulseSystemAudioOutputMonitor(QObject* parent) : SystemAudioOutputMonitor(parent) {}

PulseSystemAudioOutputMonitor::~PulseSystemAudioOutputMonitor()
{
    // The listener and the retry guard hold raw pointers to this object, so both must be undone
    // before it goes.
    stop();
}

// True means the output is watched now; false means a retry is waiting.
bool PulseSystemAudioOutputMonitor::start()
{
    // The guard stays set after a retry has succeeded, so this branch covers both states. The lock
    // orders the read of the key against listen() running from retryCb on the GLib loop's thread.
    if (m_retry) {
        // Waiting for the service already, or watching since a later try.
        std::lock_guard<std::mutex> lock(m_retry->mutex);
        return m_listenerKey != 0;
    }
    if (m_listenerKey != 0) {
        return true;
    }
    if (listen()) {
        return true;
    }
    VEXA_LOG("MacSystemAudioOutputMonitor", LOG_LEVEL_WARNING,
             "the default output is not watched until the audio service answers");
    scheduleRetry(kRetryFirstMs);
    return false;
}

bool PulseSystemAudioOutputMonitor::listen()
{
    // Kept as a member so that stop() removes the listener from the backend that registered it,
    // even if setInstance has replaced the current one.
    m_backend = AudioSystemBackend::instance();
    m_listenerKey = m_backend->addDefaultOutputListener([this] { Q_EMIT systemAudioChanged(); });
    if (m_listenerKey == 0) {
        // Leaves the key at 0 and no backend held, so a later try starts afresh.
        m_backend.reset();
        return false;
    }
    return true;
}

void PulseSystemAudioOutputMonitor::scheduleRetry(int pauseMs)
{
    m_retry = std::make_shared<RetryGuard>();
    m_retry->monitor = this;
    m_retry->pauseMs = pauseMs;
    // Held while the timeout is added: the loop's thread may run retryCb before the id is stored,
    // and would then have its own change to the id overwritten. With the lock it waits.
    std::lock_guard<std::mutex> lock(m_retry->mutex);
    // The source owns a heap copy of the shared_ptr, which the destroy notification deletes
    // whether the timeout fires or is removed.
    m_retry->timer =
        g_timeout_add_full(G_PRIORITY_DEFAULT, static_cast<guint>(pauseMs), reinterpret_cast<GSourceFunc>(retryCb),
                           new std::shared_ptr<RetryGuard>(m_retry),
                           [](gpointer data) { delete static_cast<std::shared_ptr<RetryGuard>*>(data); });
}

int PulseSystemAudioOutputMonitor::retryCb(void* data)
{
    // An own reference, declared before the lock and so released after it; the mutex outlives its
    // unlocking even if the other references go meanwhile.
    const std::shared_ptr<RetryGuard> guard = *static_cast<std::shared_ptr<RetryGuard>*>(data);
    std::lock_guard<std::mutex> lock(guard->mutex);
    PulseSystemAudioOutputMonitor* self = guard->monitor;
    // The retry was cancelled before this call got the lock, and the monitor may no longer exist.
    if (!self) {
        return G_SOURCE_REMOVE;
    }
    if (!self->listen()) {
        // The next try after a longer pause (a new source: a GLib timeout keeps its interval).
        guard->pauseMs = std::min(2 * guard->pauseMs, static_cast<int>(kRetryMostMs));
        // The new id replaces that of the source now ending, so cancelRetry() removes the one that
        // is really pending.
        guard->timer = g_timeout_add_full(G_PRIORITY_DEFAULT, static_cast<guint>(guard->pauseMs),
                                          reinterpret_cast<GSourceFunc>(retryCb),
                                          new std::shared_ptr<RetryGuard>(guard),
                                          [](gpointer d) { delete static_cast<std::shared_ptr<RetryGuard>*>(d); });
        return G_SOURCE_REMOVE;
    }
    // Ends the retrying. The id is cleared because this source goes with the return value, and
    // cancelRetry() must not remove it again.
    guard->monitor = nullptr;
    guard->timer = 0;
    VEXA_LOG("MacSystemAudioOutputMonitor", LOG_LEVEL_INFO, "the default output is watched");
    // The default output came with the service.
    Q_EMIT self->systemAudioChanged();
    return G_SOURCE_REMOVE;
}

void PulseSystemAudioOutputMonitor::cancelRetry()
{
    // Moving empties m_retry, so a second call returns at once and a later start() begins from
    // nothing.
    const std::shared_ptr<RetryGuard> guard = std::move(m_retry);
    if (!guard) {
        return;
    }
    // Waits for a try under way; the pending timeout's own reference keeps the guard alive.
    std::lock_guard<std::mutex> lock(guard->mutex);
    guard->monitor = nullptr;
    if (guard->timer) {
        g_source_remove(guard->timer);
        guard->timer = 0;
    }
}

void PulseSystemAudioOutputMonitor::stop()
{
    // Must come first: once it returns, no retry can register a listener any more, so the key read
    // below is final. A repeated stop() finds nothing to undo.
    cancelRetry();
    if (m_listenerKey != 0 && m_backend) {
        m_backend->removeListener(m_listenerKey);
    }
    m_listenerKey = 0;
    m_backend.reset();
}

} // namespace System

// --- CPU architecture -----------------------------------------------------------------------

namespace AppleUtility {
namespace {
// 0 is unknown, 1 is x86_64 and 2 is 64-bit ARM.
int g_CpuArchitecture = 0;
}

// The version text is searched first, ignoring case, and wins over the machine name: a version
// with RELEASE_ARM64 gives 2 even if the machine reads x86_64. The machine name must match
// exactly.
int CpuArchitectureDetector::architectureOf(const QString& version, const QString& machine)
{
    const QString upper = version.toUpper();
    if (upper.contains(QLatin1String("X86_64"))) {
        return 1;
    }
    if (upper.contains(QLatin1String("ARM64"))) {
        return 2;
    }
    // A Linux kernel names its architecture in the machine field only.
    if (machine == QLatin1String("x86_64")) {
        return 1;
    }
    if (machine == QLatin1String("aarch64") || machine == QLatin1String("arm64")) {
        return 2;
    }
    return 0;
}

int CpuArchitectureDetector::getCpuArchitecture()
{
    // Only a known result is kept; after 0 the next call asks the system again.
    if (g_CpuArchitecture == 1 || g_CpuArchitecture == 2) {
        return g_CpuArchitecture;
    }
    struct utsname names = {};
    if (uname(&names) != 0) {
        return g_CpuArchitecture;
    }
    g_CpuArchitecture = architectureOf(QString::fromUtf8(names.version), QString::fromUtf8(names.machine));
    return g_CpuArchitecture;
}
} // namespace AppleUtility
} // namespace Medora

bool RunningApplicationHelper::getProcessName(int pid, QString& name)
{
    if (pid <= 0) {
        return false;
    }
    QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
    if (!comm.open(QIODevice::ReadOnly)) {
        return false;
    }
    // The kernel cuts this name to 15 bytes and ends it with a newline, which trimmed() removes:
    // example-recorder-app reads as example-recorde. On failure name is left unchanged.
    name = QString::fromUtf8(comm.readAll()).trimmed();
    return true;
}
