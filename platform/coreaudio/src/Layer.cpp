/*
 * Turns what an audio backend reports into numbered device and stream objects, and turns backend
 * change signals into property listener calls and capture-device callbacks. A signal reaches
 * changed(), which marks the snapshot stale and wakes the notification thread; that thread
 * enumerates again, compares with its previous list and dispatches the differences. Property
 * listeners run on that thread, while capture observers are called from the Qt main thread through
 * a queue. m_mutex guards the shared state and is taken after m_refreshMutex or m_dispatchMutex,
 * not before them. Backend calls, listeners and observer blocks run without m_mutex, so they can
 * call back into the layer.
 */
#include "Layer.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QSocketNotifier>
#include <QThread>
#include <sys/eventfd.h>
#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <cstring>

#include "PulseBackend.h"

namespace coreaudio {

namespace {

// Compares raw bytes, so two descriptions are equal only if the reserved field matches too.
// Descriptions built by makeLinearPcm start zero-filled, which keeps unset fields from looking
// like a format change.
bool sameFormat(const AudioStreamBasicDescription& a, const AudioStreamBasicDescription& b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

CaptureDevice captureDeviceOf(const LayerDevice& device)
{
    CaptureDevice result;
    result.uniqueID = device.info.uid;
    result.modelID = device.info.modelUid;
    result.localizedName = device.info.name;
    result.transportType = device.info.transport;
    return result;
}

} // namespace

Layer& Layer::instance()
{
    // Never destroyed: listeners and units may be in use while the process exits.
    static Layer* layer = new Layer;
    return *layer;
}

Layer::~Layer() = default;

// Swaps the backend under the lock, then detaches the old one outside it, because its callback
// leads to changed(), which takes m_mutex. The ids in m_ids are kept, so a uid that the new
// backend also reports keeps its object id. The new backend's change callback is not set here;
// installAudioBackend does that afterwards.
void Layer::install(std::shared_ptr<AudioBackend> backend)
{
    std::shared_ptr<AudioBackend> old;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        old = m_backend;
        m_backend = std::move(backend);
        m_snapshot.clear();
        m_dirty = true;
    }
    if (old) {
        old->setChangeCallback(nullptr);
    }
    changed();
}

// Creates the Pulse backend on first use if none was installed, and starts the notification
// thread. The caller must not hold m_mutex.
std::shared_ptr<AudioBackend> Layer::backend()
{
    std::shared_ptr<AudioBackend> backend;
    bool made = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_backend) {
            m_backend = makePulseBackend();
            made = true;
        }
        backend = m_backend;
        ensureNotifierLocked();
    }
    if (made) {
        // Registered after m_mutex is released: changed() locks that mutex, so a callback fired
        // during registration would otherwise deadlock.
        backend->setChangeCallback([this] { changed(); });
    }
    return backend;
}

// Needs m_mutex held. Ids count up from 0x40 and are not reused or forgotten, so a device that
// goes away and returns gets its old id back. On a fresh layer, a first device with both sides
// takes 0x40, with streams 0x41 and 0x42, and the next device takes 0x43.
AudioObjectID Layer::idFor(const std::string& key)
{
    auto found = m_ids.find(key);
    if (found != m_ids.end()) {
        return found->second;
    }
    const AudioObjectID id = m_nextId++;
    m_ids.emplace(key, id);
    return id;
}

// Despite its name, it takes both mutexes itself, so the caller must hold neither. The slow
// backend call runs under m_refreshMutex alone, which leaves listeners and signals free to use
// m_mutex meanwhile.
std::vector<LayerDevice> Layer::refreshLocked(std::shared_ptr<AudioBackend> backend, uint64_t* sequence)
{
    std::vector<BackendDevice> found;
    std::lock_guard<std::mutex> refresh(m_refreshMutex);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Cleared before the enumeration, not after it: a change signalled while the backend is
        // being read sets the flag again and survives, where clearing it afterwards would lose
        // that change.
        m_dirty = false; // a change signalled from now on asks for another enumeration
    }
    const bool reachable = backend->devices(found);
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<LayerDevice> devices;
    if (reachable) {
        for (BackendDevice& info : found) {
            LayerDevice device;
            // The ids are taken before info is moved from, since the keys are built from its uid.
            // The prefixes keep a device and its two streams apart although they share one uid.
            device.id = idFor("device:" + info.uid);
            device.inputStream = info.input.present ? idFor("input:" + info.uid) : 0;
            device.outputStream = info.output.present ? idFor("output:" + info.uid) : 0;
            device.info = std::move(info);
            devices.push_back(std::move(device));
        }
    } else {
        m_dirty = true; // try again next time
    }
    // Ids grow in the order of first sight, so sorting by id gives a stable list however the
    // backend orders its devices.
    std::sort(devices.begin(), devices.end(), [](const LayerDevice& a, const LayerDevice& b) { return a.id < b.id; });
    ++m_enumerations;
    if (sequence) {
        *sequence = m_enumerations;
    }
    // The backend may have been replaced while it was being enumerated; a list from the replaced
    // one still goes to the caller but must not overwrite the snapshot.
    if (backend == m_backend) {
        m_snapshot = devices;
    }
    return devices;
}

// The result is a copy, so callers can walk it without a lock while other threads refresh the
// snapshot. After an unreachable backend the dirty flag stays set, so the next call enumerates
// again instead of serving the empty list.
std::vector<LayerDevice> Layer::devices(bool fresh)
{
    std::shared_ptr<AudioBackend> current = backend();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!fresh && !m_dirty) {
            return m_snapshot;
        }
    }
    return refreshLocked(current);
}

bool Layer::deviceById(AudioObjectID id, LayerDevice& out)
{
    for (const LayerDevice& device : devices(false)) {
        if (device.id == id) {
            out = device;
            return true;
        }
    }
    return false;
}

bool Layer::deviceByStream(AudioStreamID id, LayerDevice& out, bool& input)
{
    // A missing side is stored as stream 0, so looking up 0 would otherwise match the first device
    // that lacks an input or an output.
    if (id == 0) {
        return false;
    }
    for (const LayerDevice& device : devices(false)) {
        if (device.inputStream == id || device.outputStream == id) {
            out = device;
            input = device.inputStream == id;
            return true;
        }
    }
    return false;
}

// The backend names the default by uid; the snapshot turns that into an id. The device must also
// have the wanted side. The result is 0 when the backend gives no default or no listed device
// fits.
AudioObjectID Layer::defaultDevice(bool input)
{
    std::shared_ptr<AudioBackend> current = backend();
    std::string uid;
    if (!current->defaultDevice(input, uid)) {
        return 0;
    }
    for (const LayerDevice& device : devices(false)) {
        if (device.info.uid == uid && (input ? device.inputStream : device.outputStream) != 0) {
            return device.id;
        }
    }
    return 0;
}

// Sets two separate flags: m_dirty makes the next devices() call enumerate, m_pending wakes the
// notification thread. It locks m_mutex, so it must not be called with that mutex held.
void Layer::changed()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_dirty = true;
        m_pending = true;
    }
    m_wake.notify_all();
}

OSStatus Layer::addListener(AudioObjectID object, AudioObjectPropertySelector selector,
                            AudioObjectPropertyListenerProc proc, void* data)
{
    if (!proc) {
        return kAudio_ParamError;
    }
    backend(); // the notification thread runs from now on
    std::lock_guard<std::mutex> lock(m_mutex);
    // Duplicates are not filtered: the same registration made twice is stored twice, and one
    // removeListener call takes away just one of them. The object id is not checked either.
    m_listeners.push_back({object, selector, proc, data});
    return noErr;
}

OSStatus Layer::removeListener(AudioObjectID object, AudioObjectPropertySelector selector,
                               AudioObjectPropertyListenerProc proc, void* data)
{
    // A listener that is running finishes first (unless it removes itself).
    std::unique_lock<std::mutex> dispatching(m_dispatchMutex, std::defer_lock);
    // dispatch() holds m_dispatchMutex while listeners run, so a listener that removes itself
    // would deadlock on it. Other threads do wait, and therefore must not hold a lock that the
    // running listener needs.
    if (std::this_thread::get_id() != m_notifierId) {
        dispatching.lock();
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    auto found = std::find_if(m_listeners.begin(), m_listeners.end(), [&](const Listener& l) {
        return l.object == object && l.selector == selector && l.proc == proc && l.data == data;
    });
    if (found == m_listeners.end()) {
        return kAudioHardwareIllegalOperationError;
    }
    m_listeners.erase(found);
    return noErr;
}

// Sets up the queue once, and only when called on the application's thread. Until that has
// happened, postToMainQueue drops its work, so at least one observer has to be registered on the
// main thread for deliveries to arrive.
void Layer::ensureMainQueue()
{
    QCoreApplication* app = QCoreApplication::instance();
    std::lock_guard<std::mutex> lock(m_mainMutex);
    if (m_mainWake || !app || QThread::currentThread() != app->thread()) {
        return; // (observers are registered on the main thread)
    }
    // An event counter that the main thread's event loop watches: the notification thread
    // queues work under m_mainMutex and bumps the counter, so nothing of Qt's is touched off
    // the main thread, and every hand-over is one that ThreadSanitizer sees too.
    const int fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (fd < 0) {
        return;
    }
    auto* notifier = new QSocketNotifier(fd, QSocketNotifier::Read);
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [this, fd] {
        uint64_t count;
        // The first read returns the count and resets it to zero, and the next one fails because
        // the descriptor is non-blocking, which ends the loop. Emptying it before the drain
        // matters: work posted after the swap bumps the counter again and gets its own wake-up.
        while (::read(fd, &count, sizeof count) > 0) {
        }
        drainMainQueue();
    });
    m_mainFd = fd;
    m_mainWake = notifier;
}

void Layer::postToMainQueue(std::function<void()> work)
{
    int fd = -1;
    {
        std::lock_guard<std::mutex> lock(m_mainMutex);
        if (!m_mainWake) {
            return; // no main queue in this process
        }
        m_mainWork.push_back(std::move(work));
        fd = m_mainFd;
    }
    // Written after the work is queued, so the wake-up finds it. Counts add up: three posts before
    // the main thread wakes leave a count of 3, and one drain runs all three items in order.
    const uint64_t one = 1;
    (void)!::write(fd, &one, sizeof one);
}

void Layer::drainMainQueue()
{
    std::vector<std::function<void()>> work;
    {
        std::lock_guard<std::mutex> lock(m_mainMutex);
        // Swapped out so that the items run without m_mainMutex; an item that posts more work
        // neither deadlocks nor alters the list being walked.
        work.swap(m_mainWork);
    }
    for (auto& item : work) {
        item();
    }
}

// Returns 0 without a block; real tokens start at 1, so 0 does not name an observer. The baseline
// needs its own enumeration and sequence number, because the snapshot carries no number to compare
// with later dispatches.
CaptureDeviceObserverToken Layer::addCaptureObserver(CaptureDeviceNotification which,
                                                     std::function<void(const CaptureDevice&)> block)
{
    if (!block) {
        return 0;
    }
    std::shared_ptr<AudioBackend> current = backend();
    ensureMainQueue();
    // The baseline: what is present now is not news to this observer, even when the
    // notification thread has not dispatched the change that brought or took it yet.
    Observer observer{which, std::move(block), {}, 0};
    for (const LayerDevice& device : refreshLocked(current, &observer.knownSequence)) {
        if (device.inputStream) {
            observer.known.emplace(device.info.uid, captureDeviceOf(device));
        }
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    const CaptureDeviceObserverToken token = m_nextToken++;
    m_observers.emplace(token, std::move(observer));
    return token;
}

void Layer::removeCaptureObserver(CaptureDeviceObserverToken token)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_observers.erase(token);
}

// Called with m_mutex held. The new thread's first step is to lock that mutex, so m_notifierId is
// set before the loop gets going and removeListener can recognise calls from that thread.
void Layer::ensureNotifierLocked()
{
    if (m_notifier.joinable()) {
        return;
    }
    m_notifier = std::thread([this] { notifierLoop(); });
    m_notifierId = m_notifier.get_id();
}

// Resolves the defaults against the given list, not the snapshot, so that they belong to the same
// enumeration dispatch() compares. A side without a usable default stays 0.
Layer::Defaults Layer::readDefaults(const std::shared_ptr<AudioBackend>& backend, const std::vector<LayerDevice>& devices)
{
    Defaults defaults;
    for (const bool input : {true, false}) {
        std::string uid;
        if (!backend->defaultDevice(input, uid)) {
            continue;
        }
        for (const LayerDevice& device : devices) {
            if (device.info.uid == uid && (input ? device.inputStream : device.outputStream) != 0) {
                (input ? defaults.input : defaults.output) = device.id;
            }
        }
    }
    return defaults;
}

// The first pass neither waits nor dispatches; it only records the starting state. Later passes
// wait for a signal and compare with the pass before.
void Layer::notifierLoop()
{
    std::vector<LayerDevice> known;
    Defaults knownDefaults;
    bool first = true;
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            if (!first) {
                m_wake.wait(lock, [this] { return m_pending || m_quit; });
            }
            if (m_quit) {
                return;
            }
            m_pending = false;
        }
        // Changes come in bursts (a module brings a sink and a source): take them as one.
        std::this_thread::sleep_for(std::chrono::milliseconds(first ? 0 : 30));
        std::shared_ptr<AudioBackend> current;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            current = m_backend;
            // Cleared a second time so that signals from the 30 ms pause are covered by the
            // enumeration below. One arriving after this point stays pending and causes another
            // pass.
            m_pending = false;
        }
        if (!current) {
            first = false;
            continue;
        }
        uint64_t sequence = 0;
        std::vector<LayerDevice> now = refreshLocked(current, &sequence);
        const Defaults nowDefaults = readDefaults(current, now);
        if (!first) {
            dispatch(known, knownDefaults, now, nowDefaults, sequence);
        }
        known = std::move(now);
        knownDefaults = nowDefaults;
        first = false;
    }
}

void Layer::dispatch(const std::vector<LayerDevice>& before, const Defaults& defaultsBefore,
                     const std::vector<LayerDevice>& after, const Defaults& defaultsAfter, uint64_t afterSequence)
{
    auto findIn = [](const std::vector<LayerDevice>& list, AudioObjectID id) -> const LayerDevice* {
        for (const LayerDevice& d : list) {
            if (d.id == id) {
                return &d;
            }
        }
        return nullptr;
    };
    struct Event {
        AudioObjectID object;
        AudioObjectPropertySelector selector;
    };
    std::vector<Event> events;

    // The count alone is not enough: if 0x43 leaves as 0x45 arrives, both lists have the same
    // size, and the id lookups below find the difference.
    bool listChanged = before.size() != after.size();
    for (const LayerDevice& old : before) {
        const LayerDevice* now = findIn(after, old.id);
        if (!now) {
            listChanged = true;
            events.push_back({old.id, kAudioDevicePropertyDeviceIsAlive});
        } else {
            // A format event needs the same stream on both sides of the comparison, so a side that
            // has just appeared or vanished is not reported as a format change.
            if (old.inputStream && now->inputStream == old.inputStream
                && !sameFormat(old.info.input.format, now->info.input.format)) {
                events.push_back({old.inputStream, kAudioStreamPropertyPhysicalFormat});
            }
            if (old.outputStream && now->outputStream == old.outputStream
                && !sameFormat(old.info.output.format, now->info.output.format)) {
                events.push_back({old.outputStream, kAudioStreamPropertyPhysicalFormat});
            }
        }
    }
    for (const LayerDevice& now : after) {
        const LayerDevice* old = findIn(before, now.id);
        if (!old) {
            listChanged = true;
        }
    }
    if (listChanged) {
        events.push_back({kAudioObjectSystemObject, kAudioHardwarePropertyDevices});
    }
    if (defaultsBefore.input != defaultsAfter.input) {
        events.push_back({kAudioObjectSystemObject, kAudioHardwarePropertyDefaultInputDevice});
    }
    if (defaultsBefore.output != defaultsAfter.output) {
        events.push_back({kAudioObjectSystemObject, kAudioHardwarePropertyDefaultOutputDevice});
    }

    std::lock_guard<std::mutex> dispatching(m_dispatchMutex);
    for (const Event& event : events) {
        // Copied out so that the procs run without m_mutex and may add or remove listeners
        // themselves.
        std::vector<Listener> targets;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            for (const Listener& l : m_listeners) {
                if (l.object == event.object && l.selector == event.selector) {
                    targets.push_back(l);
                }
            }
        }
        const AudioObjectPropertyAddress address{event.selector, kAudioObjectPropertyScopeGlobal,
                                                 kAudioObjectPropertyElementMain};
        for (const Listener& l : targets) {
            // A listener removed by an earlier one in this round is not called.
            bool still = false;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                still = std::any_of(m_listeners.begin(), m_listeners.end(), [&](const Listener& x) {
                    return x.object == l.object && x.selector == l.selector && x.proc == l.proc && x.data == l.data;
                });
            }
            if (still) {
                l.proc(event.object, 1, &address, l.data);
            }
        }
    }
    // Capture devices: each observer is told how `after` differs from what it knows, unless
    // it registered after this enumeration was made (its baseline is then the newer one).
    std::map<std::string, CaptureDevice> present;
    for (const LayerDevice& now : after) {
        if (now.inputStream) {
            present.emplace(now.info.uid, captureDeviceOf(now));
        }
    }
    std::vector<std::pair<CaptureDeviceObserverToken, CaptureDevice>> deliveries;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (auto& entry : m_observers) {
            Observer& observer = entry.second;
            // For example, an observer whose baseline is enumeration 8 skips the dispatch of
            // enumeration 7; comparing it with that older list could announce a device as newly
            // gone or newly present by mistake.
            if (observer.knownSequence >= afterSequence) {
                continue;
            }
            if (observer.which == CaptureDeviceNotification::WasDisconnected) {
                for (const auto& known : observer.known) {
                    if (!present.count(known.first)) {
                        deliveries.push_back({entry.first, known.second});
                    }
                }
            } else {
                for (const auto& now : present) {
                    if (!observer.known.count(now.first)) {
                        deliveries.push_back({entry.first, now.second});
                    }
                }
            }
            // Updated for both kinds of observer, so a device that leaves and returns is announced
            // again.
            observer.known = present;
            observer.knownSequence = afterSequence;
        }
    }
    for (auto& delivery : deliveries) {
        postToMainQueue([this, token = delivery.first, device = delivery.second] {
            // Looked up again on the main queue: an observer removed meanwhile is not called.
            std::function<void(const CaptureDevice&)> block;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                auto found = m_observers.find(token);
                if (found == m_observers.end()) {
                    return;
                }
                // The copy keeps the block alive while it runs, even if it removes its own
                // observer, and lets it run without m_mutex.
                block = found->second.block;
            }
            block(device);
        });
    }
}

// --- the interface functions that live on the layer -------------------------------------

void installAudioBackend(std::shared_ptr<AudioBackend> backend)
{
    if (!backend) {
        backend = makePulseBackend();
    }
    // A second reference, since `backend` is moved into the layer before the callback is set.
    std::shared_ptr<AudioBackend> installed = backend;
    Layer::instance().install(std::move(backend));
    installed->setChangeCallback([] { Layer::instance().changed(); });
}

// Bits are rounded up to whole bytes: 24 bits in 2 interleaved channels give 3 bytes per sample
// and 6 per frame. Non-interleaved buffers hold one channel each, so there a frame is 3 bytes
// whatever the channel count.
AudioStreamBasicDescription makeLinearPcm(double rate, UInt32 channels, UInt32 bits, bool isFloat, bool nonInterleaved)
{
    AudioStreamBasicDescription d{};
    d.mSampleRate = rate;
    d.mFormatID = kAudioFormatLinearPCM;
    d.mFormatFlags = kAudioFormatFlagIsPacked | (isFloat ? kAudioFormatFlagIsFloat : kAudioFormatFlagIsSignedInteger)
                     | (nonInterleaved ? kAudioFormatFlagIsNonInterleaved : 0);
    const UInt32 bytes = (bits + 7) / 8;
    d.mBitsPerChannel = bits;
    d.mChannelsPerFrame = channels;
    d.mFramesPerPacket = 1;
    d.mBytesPerFrame = nonInterleaved ? bytes : bytes * channels;
    d.mBytesPerPacket = d.mBytesPerFrame;
    return d;
}

// Always enumerates afresh and keeps only devices with an input side, in the order of their ids.
std::vector<CaptureDevice> captureDevices()
{
    std::vector<CaptureDevice> result;
    for (const LayerDevice& device : Layer::instance().devices(true)) {
        if (device.inputStream) {
            result.push_back(captureDeviceOf(device));
        }
    }
    return result;
}

CaptureDeviceObserverToken addCaptureDeviceObserver(CaptureDeviceNotification which,
                                                     std::function<void(const CaptureDevice&)> block)
{
    return Layer::instance().addCaptureObserver(which, std::move(block));
}

void removeCaptureDeviceObserver(CaptureDeviceObserverToken token)
{
    Layer::instance().removeCaptureObserver(token);
}

} // namespace coreaudio
