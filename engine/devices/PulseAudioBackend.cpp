// The audio service of this platform: one PulseAudio connection per process on a threaded
// main loop. Queries block the caller until the server answers (at most a few seconds); the
// connection is made on first use, without starting a server, and made again after the
// server went away. Without a server, a new connection is tried only after a pause that
// grows with each failure (up to half a minute): each try makes a main loop thread and a
// context, and the device scans and monitors ask again and again.
#include <QElapsedTimer>
#include <QMap>
#include <QMutex>
#include <QMutexLocker>
#include <pulse/pulseaudio.h>

#include <algorithm>

#include "AudioDevice.h"
#include "VexaGstLog.h"

// Looks up devices, mutes them, names the default output and reports changes over a PulseAudio
// connection that the calls share. A query passes a start function to run, which connects if
// necessary, starts the operation on the loop and sleeps; a static callback on the PulseAudio
// thread fills a query struct on the caller's stack and signals. Change events take the other way:
// onEvent and onServerInfo call the registered listeners directly on the PulseAudio thread.
// Streams are opened by openPulseAudioStream, which gets the device's name rather than its index.
std::unique_ptr<AudioSystemBackend::IoStream> openPulseAudioStream(bool input, const QString& device,
                                                                   const AudioStreamBasicDescription& format,
                                                                   unsigned int frames, AudioSystemBackend::IoBlock io);

namespace {
const char* kTag = "PulseAudio";
constexpr int kConnectTimeoutMs = 3000;
// The pause after the first failed connection, doubled after each further one up to the last.
constexpr qint64 kRetryFirstMs = 1000;
constexpr qint64 kRetryMostMs = 30000;

// Translates the server's sample format into bits per sample and a float flag. The flag tells the
// two 32 bit formats apart: FLOAT32LE gives 32 and true, S32LE gives 32 and false. Both 24 bit
// layouts give 24, so the result doesn't show whether a sample sits in a 32 bit container. Formats
// without a case, S16LE among them, come out as 16 bit integers.
AudioStreamBasicDescription descriptionOf(const pa_sample_spec& spec)
{
    switch (spec.format) {
    case PA_SAMPLE_U8:
        return makePcmDescription(spec.rate, spec.channels, 8, false);
    case PA_SAMPLE_FLOAT32LE:
        return makePcmDescription(spec.rate, spec.channels, 32, true);
    case PA_SAMPLE_S32LE:
        return makePcmDescription(spec.rate, spec.channels, 32, false);
    case PA_SAMPLE_S24LE:
    case PA_SAMPLE_S24_32LE:
        return makePcmDescription(spec.rate, spec.channels, 24, false);
    default:
        return makePcmDescription(spec.rate, spec.channels, 16, false);
    }
}

// Two locks are in play, taken in the order m_mutex, then the loop's lock. m_mutex serializes the
// callers and guards the connection; the loop's lock guards what the callbacks touch. The
// callbacks run with the loop locked and never take m_mutex, because a caller may hold it while
// waiting for them.
class PulseAudioBackend : public AudioSystemBackend {
public:
    PulseAudioBackend() = default;
    // Stops the PulseAudio thread before the members go, so that no callback can reach a
    // half-destroyed object.
    ~PulseAudioBackend() override { disconnect(); }

    // True only if the operation completed and an entry arrived. Both checks are needed: for an
    // unknown id the operation still completes, but the callback gets no entry and found stays
    // false.
    bool deviceInfo(bool input, unsigned int id, DeviceInfo& info) override
    {
        InfoQuery query{this, &info};
        return run([&](pa_context* context) {
            return input ? pa_context_get_source_info_by_index(context, id, &onDeviceInfo<pa_source_info>, &query)
                         : pa_context_get_sink_info_by_index(context, id, &onDeviceInfo<pa_sink_info>, &query);
        }) && query.found;
    }

    std::unique_ptr<IoStream> openStream(bool input, unsigned int id, const AudioStreamBasicDescription& format,
                                         unsigned int frames, IoBlock io) override
    {
        // The stream is opened by name, so the id is resolved first. deviceInfo releases m_mutex
        // on return, so the opening itself runs without it.
        DeviceInfo info;
        if (!deviceInfo(input, id, info)) {
            VEXA_LOG(kTag, LOG_LEVEL_ERROR, "no audio device %u to stream", id);
            return nullptr;
        }
        return openPulseAudioStream(input, info.name, format, frames, std::move(io));
    }

    int indexOfName(bool input, const QString& name) override
    {
        IndexQuery query{this};
        // Kept in a local because the start function passes its raw pointer to PulseAudio; a
        // temporary would be gone by then.
        const QByteArray key = name.toUtf8();
        if (key.isEmpty()) {
            return -1;
        }
        // The result of run can be ignored: index starts at -1 and changes only when an entry
        // arrives, so a failed connection and an unknown name both return -1.
        run([&](pa_context* context) {
            return input ? pa_context_get_source_info_by_name(context, key.constData(),
                                                              &onDeviceIndex<pa_source_info>, &query)
                         : pa_context_get_sink_info_by_name(context, key.constData(), &onDeviceIndex<pa_sink_info>,
                                                            &query);
        });
        return query.index;
    }

    bool setMute(bool input, unsigned int id, bool mute) override
    {
        struct Query {
            PulseAudioBackend* self;
            bool ok = false;
        } query{this};
        // Has no captures, so it converts to the plain function pointer PulseAudio takes; its
        // state comes in through data.
        const auto done = [](pa_context*, int success, void* data) {
            auto* q = static_cast<Query*>(data);
            q->ok = success != 0;
            q->self->signal();
        };
        // A finished operation only means that the server replied. Whether it accepted the change
        // is in the success value, hence the second check.
        return run([&](pa_context* context) {
            return input ? pa_context_set_source_mute_by_index(context, id, mute, done, &query)
                         : pa_context_set_sink_mute_by_index(context, id, mute, done, &query);
        }) && query.ok;
    }

    bool serviceAvailable() override
    {
        QMutexLocker lock(&m_mutex);
        return connectLocked();
    }

    QString defaultOutputName() override
    {
        QMutexLocker lock(&m_mutex);
        return defaultOutputNameLocked();
    }

    int addDefaultOutputListener(std::function<void()> listener) override
    {
        QMutexLocker lock(&m_mutex);
        // Has to come before the loop is locked below: the query takes the loop's lock itself and
        // waits for an answer.
        const QString current = defaultOutputNameLocked();
        if (!subscribeLocked()) {
            return 0;
        }
        pa_threaded_mainloop_lock(m_loop);
        // Only the first listener sets the name to compare with. Overwriting it while others are
        // registered could hide a change whose event is still on its way, and they would never be
        // told.
        if (m_defaultOutputs.isEmpty()) {
            m_defaultOutput = current;
        }
        // Keys start at 1, which leaves 0 to mean failure. Both listener maps draw from this
        // counter, so a key belongs to one map at most.
        const int key = ++m_lastKey;
        m_defaultOutputs.insert(key, std::move(listener));
        pa_threaded_mainloop_unlock(m_loop);
        return key;
    }

    // The listener runs on the PulseAudio thread with the loop locked. It should return quickly
    // and must not call back into this object, whose methods would wait for that same thread.
    int addDeviceListener(bool input, unsigned int id, std::function<void()> listener) override
    {
        QMutexLocker lock(&m_mutex);
        if (!subscribeLocked()) {
            return 0;
        }
        pa_threaded_mainloop_lock(m_loop);
        const int key = ++m_lastKey;
        m_devices.insert(key, DeviceListener{input, id, std::move(listener)});
        pa_threaded_mainloop_unlock(m_loop);
        return key;
    }

    void removeListener(int key) override
    {
        QMutexLocker lock(&m_mutex);
        if (!m_loop) {
            return;
        }
        // Events are delivered with the loop locked, so once the lock is held here no listener is
        // running, and after the removal this one isn't called again.
        pa_threaded_mainloop_lock(m_loop);
        m_defaultOutputs.remove(key);
        m_devices.remove(key);
        pa_threaded_mainloop_unlock(m_loop);
    }

private:
    // PulseAudio may leave out the description or a property, so null strings become empty ones.
    // The strings are copied because they are valid only during the callback.
    static void fill(DeviceInfo& info, const char* name, const char* description, pa_proplist* props,
                     const pa_sample_spec& spec, int mute)
    {
        info.name = QString::fromUtf8(name ? name : "");
        info.description = QString::fromUtf8(description ? description : "");
        const char* model = props ? pa_proplist_gets(props, "device.product.name") : nullptr;
        info.model = QString::fromUtf8(model ? model : "");
        info.format = descriptionOf(spec);
        info.muted = mute != 0;
    }

    // The answers of the device queries: a source's (pa_source_info) or a sink's (pa_sink_info)
    // description, or its index.
    struct InfoQuery {
        PulseAudioBackend* self;
        DeviceInfo* info;
        bool found = false;
    };
    template <typename Info>
    static void onDeviceInfo(pa_context*, const Info* i, int eol, void* data)
    {
        auto* q = static_cast<InfoQuery*>(data);
        // A lookup by index calls back once with the entry and eol 0, then again with a null entry
        // and eol 1; a negative eol reports an error. Only the first kind carries data.
        if (eol == 0 && i) {
            fill(*q->info, i->name, i->description, i->proplist, i->sample_spec, i->mute);
            q->found = true;
        }
        q->self->signal();
    }
    struct IndexQuery {
        PulseAudioBackend* self;
        int index = -1;
    };
    template <typename Info>
    static void onDeviceIndex(pa_context*, const Info* i, int eol, void* data)
    {
        auto* q = static_cast<IndexQuery*>(data);
        if (eol == 0 && i) {
            q->index = static_cast<int>(i->index);
        }
        q->self->signal();
    }

    struct DeviceListener {
        bool input;
        unsigned int id;
        std::function<void()> listener;
    };

    // On the PulseAudio thread, with its loop locked.
    static void onEvent(pa_context* context, pa_subscription_event_type_t event, uint32_t index, void* data)
    {
        auto* self = static_cast<PulseAudioBackend*>(data);
        const int facility = event & PA_SUBSCRIPTION_EVENT_FACILITY_MASK;
        if (facility == PA_SUBSCRIPTION_EVENT_SERVER) {
            // The event says that something about the server changed, but not what, so the current
            // state is requested. Waiting for the answer here would block the thread that delivers
            // it; onServerInfo takes it up later.
            pa_operation* op = pa_context_get_server_info(context, &PulseAudioBackend::onServerInfo, self);
            if (op) {
                // Gives up this reference only; the request goes on.
                pa_operation_unref(op);
            }
            return;
        }
        const bool input = facility == PA_SUBSCRIPTION_EVENT_SOURCE;
        if (!input && facility != PA_SUBSCRIPTION_EVENT_SINK) {
            return;
        }
        // Works on a copy of the entries. New, changed and removed devices are not told apart: a
        // listener is called for each event on its direction and index.
        const QList<DeviceListener> listeners = self->m_devices.values();
        for (const DeviceListener& entry : listeners) {
            if (entry.input == input && entry.id == index) {
                entry.listener();
            }
        }
    }

    static void onServerInfo(pa_context*, const pa_server_info* info, void* data)
    {
        auto* self = static_cast<PulseAudioBackend*>(data);
        const QString name = QString::fromUtf8(info && info->default_sink_name ? info->default_sink_name : "");
        // Server events also come for other changes, such as a new default source, so listeners
        // are called only when the sink's name differs. Losing the default sink counts as a
        // change, to an empty name.
        if (name == self->m_defaultOutput) {
            return;
        }
        self->m_defaultOutput = name;
        const QList<std::function<void()>> listeners = self->m_defaultOutputs.values();
        for (const auto& listener : listeners) {
            listener();
        }
    }

    // Connects and subscribes to device and server changes once; m_mutex held.
    bool subscribeLocked()
    {
        if (!connectLocked()) {
            return false;
        }
        if (m_subscribed) {
            return true;
        }
        pa_threaded_mainloop_lock(m_loop);
        // Set before subscribing, so that no event can arrive without a receiver.
        pa_context_set_subscribe_callback(m_context, &PulseAudioBackend::onEvent, this);
        pa_operation* op = pa_context_subscribe(
            m_context,
            static_cast<pa_subscription_mask_t>(PA_SUBSCRIPTION_MASK_SERVER | PA_SUBSCRIPTION_MASK_SINK
                                                | PA_SUBSCRIPTION_MASK_SOURCE),
            nullptr, nullptr);
        if (op) {
            pa_operation_unref(op);
        }
        m_subscribed = true;
        pa_threaded_mainloop_unlock(m_loop);
        return true;
    }

    static void onState(pa_context*, void* data)
    {
        static_cast<PulseAudioBackend*>(data)->signal();
    }

    // Wakes the thread waiting in runLocked or tryConnectLocked. That thread gets the loop's lock
    // back only after the callback has returned, and then checks its condition again, so an early
    // signal does no harm. m_loop can be read without m_mutex because it is set before the thread
    // starts and cleared after it has stopped.
    void signal() { pa_threaded_mainloop_signal(m_loop, 0); }

    // Connects when there is no ready connection (and the pause after a failed one is over);
    // m_mutex held.
    bool connectLocked()
    {
        if (m_context && pa_context_get_state(m_context) == PA_CONTEXT_READY) {
            return true;
        }
        // Also done when the pause below refuses a try, so a dead connection's thread and context
        // don't linger.
        disconnectLocked();
        // A connection that was working and then broke has a pause of 0, so the first new try
        // comes at once.
        if (m_retryPauseMs > 0 && m_sinceFailure.isValid() && m_sinceFailure.elapsed() < m_retryPauseMs) {
            return false;
        }
        const bool ready = tryConnectLocked();
        if (ready) {
            if (m_serviceState == ServiceState::Missing) {
                VEXA_LOG(kTag, LOG_LEVEL_INFO, "the audio service answers again");
            }
            m_serviceState = ServiceState::Answering;
            m_retryPauseMs = 0;
            m_sinceFailure.invalidate();
            return true;
        }
        // Logs only on the change to Missing, not for each failed try.
        if (m_serviceState != ServiceState::Missing) {
            VEXA_LOG(kTag, LOG_LEVEL_WARNING,
                     "no audio service: trying again after pauses growing from %lld ms to %lld ms",
                     static_cast<long long>(kRetryFirstMs), static_cast<long long>(kRetryMostMs));
        }
        m_serviceState = ServiceState::Missing;
        // Successive failures give 1000, 2000, 4000, 8000, 16000 and then 30000 ms, since 32000 is
        // over the limit. The pause counts from the end of the failed try, because the timer
        // starts here.
        m_retryPauseMs = m_retryPauseMs == 0 ? kRetryFirstMs : std::min(2 * m_retryPauseMs, kRetryMostMs);
        m_sinceFailure.start();
        return false;
    }

    // One connection try, waiting at most kConnectTimeoutMs for the server; m_mutex held.
    bool tryConnectLocked()
    {
        m_loop = pa_threaded_mainloop_new();
        if (!m_loop) {
            return false;
        }
        m_context = pa_context_new(pa_threaded_mainloop_get_api(m_loop), "lumiscope-engine");
        if (!m_context) {
            disconnectLocked();
            return false;
        }
        pa_context_set_state_callback(m_context, &PulseAudioBackend::onState, this);
        // Connecting before the thread starts needs no lock, as nothing else runs the loop yet.
        // From the start on, the context may be touched only with the loop locked.
        if (pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0
            || pa_threaded_mainloop_start(m_loop) < 0) {
            disconnectLocked();
            return false;
        }
        pa_threaded_mainloop_lock(m_loop);
        const pa_usec_t deadline = pa_rtclock_now() + kConnectTimeoutMs * PA_USEC_PER_MSEC;
        bool ready = false;
        for (;;) {
            const pa_context_state_t state = pa_context_get_state(m_context);
            if (state == PA_CONTEXT_READY) {
                ready = true;
                break;
            }
            // A state that is not good means the context failed or was terminated, and it will not
            // become ready any more.
            if (!PA_CONTEXT_IS_GOOD(state) || pa_rtclock_now() > deadline) {
                break;
            }
            pa_threaded_mainloop_wait(m_loop);
        }
        // Must come before disconnectLocked, which stops the thread: stopping waits for the thread
        // to end, and the thread needs this lock to get there.
        pa_threaded_mainloop_unlock(m_loop);
        if (!ready) {
            disconnectLocked();
        }
        return ready;
    }

    void disconnect()
    {
        QMutexLocker lock(&m_mutex);
        disconnectLocked();
    }

    // Also cleans up after a partly made connection, hence the null checks; calling it twice is
    // harmless. m_mutex must be held and the loop's lock must not. The thread is stopped first, so
    // the context can be taken down without locking.
    void disconnectLocked()
    {
        if (m_loop) {
            pa_threaded_mainloop_stop(m_loop);
        }
        if (m_context) {
            // Disconnecting can call onState, which signals m_loop, so the loop is freed and
            // cleared only afterwards.
            pa_context_disconnect(m_context);
            pa_context_unref(m_context);
            m_context = nullptr;
        }
        if (m_loop) {
            pa_threaded_mainloop_free(m_loop);
            m_loop = nullptr;
        }
        // The subscription belonged to the context just dropped; the next one needs its own.
        m_subscribed = false;
    }

    // m_mutex held.
    QString defaultOutputNameLocked()
    {
        struct Query {
            PulseAudioBackend* self;
            QString name;
        } query{this, QString()};
        runLocked([&](pa_context* context) {
            return pa_context_get_server_info(
                context,
                [](pa_context*, const pa_server_info* i, void* data) {
                    auto* q = static_cast<Query*>(data);
                    if (i && i->default_sink_name) {
                        q->name = QString::fromUtf8(i->default_sink_name);
                    }
                    q->self->signal();
                },
                &query);
        });
        return query.name;
    }

    // Starts one operation with the loop locked and waits until it is done.
    template <typename Start>
    bool run(Start start)
    {
        QMutexLocker lock(&m_mutex);
        return runLocked(start);
    }
    // m_mutex held.
    template <typename Start>
    bool runLocked(Start start)
    {
        // Connecting comes before locking, because it may replace m_loop.
        if (!connectLocked()) {
            return false;
        }
        pa_threaded_mainloop_lock(m_loop);
        pa_operation* op = start(m_context);
        if (!op) {
            pa_threaded_mainloop_unlock(m_loop);
            return false;
        }
        // The context is checked too, so that losing the server ends the wait. The wait releases
        // the loop's lock while asleep, which lets the callbacks run.
        while (pa_operation_get_state(op) == PA_OPERATION_RUNNING
               && PA_CONTEXT_IS_GOOD(pa_context_get_state(m_context))) {
            pa_threaded_mainloop_wait(m_loop);
        }
        // Read before the reference is dropped. An operation cancelled by a lost connection is not
        // DONE and gives false.
        const bool done = pa_operation_get_state(op) == PA_OPERATION_DONE;
        pa_operation_unref(op);
        pa_threaded_mainloop_unlock(m_loop);
        return done;
    }

    QMutex m_mutex;
    // Unknown lets a first failure be logged, while a first success isn't reported as the service
    // answering again.
    enum class ServiceState { Unknown, Answering, Missing };
    ServiceState m_serviceState = ServiceState::Unknown;
    qint64 m_retryPauseMs = 0; // 0: no failure since the last connection
    QElapsedTimer m_sinceFailure;
    pa_threaded_mainloop* m_loop = nullptr;
    pa_context* m_context = nullptr;
    bool m_subscribed = false;
    int m_lastKey = 0;
    // Guarded by the loop's lock.
    QString m_defaultOutput;
    QMap<int, std::function<void()>> m_defaultOutputs;
    QMap<int, DeviceListener> m_devices;
};
} // namespace

// Makes no connection yet; the first call that needs the server does.
std::shared_ptr<AudioSystemBackend> createPulseAudioBackend()
{
    return std::make_shared<PulseAudioBackend>();
}
