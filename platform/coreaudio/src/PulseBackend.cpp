// PulseAudio back end: one connection for queries and changes on its own threaded main loop
// (made on first use, without starting a server, and made again after the server went away),
// and one connection with its own loop per I/O stream, so that every stream has its own
// thread as the audio layer promises.
#include <pulse/pulseaudio.h>

#include <chrono>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include "PulseBackend.h"

namespace coreaudio {

namespace {

constexpr int kConnectTimeoutMs = 3000;

// Connects `context` on `loop` (loop locked by the caller); false when it fails or times out.
bool connectContext(pa_threaded_mainloop* loop, pa_context* context)
{
    // The callback goes in before the connection starts, so that no state change is missed. It
    // only wakes the waiting thread and stays installed on return, which is why callers put their
    // own state callback in its place once the context is ready.
    pa_context_set_state_callback(
        context, [](pa_context*, void* data) { pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(data), 0); },
        loop);
    if (pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
        return false;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kConnectTimeoutMs);
    for (;;) {
        const pa_context_state_t state = pa_context_get_state(context);
        if (state == PA_CONTEXT_READY) {
            return true;
        }
        // PA_CONTEXT_IS_GOOD holds for the connecting steps as well as for READY, so only a failed
        // or ended connection leaves here on its state.
        if (!PA_CONTEXT_IS_GOOD(state) || std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        // (A connection attempt always ends in READY or FAILED, each signalled.)
        pa_threaded_mainloop_wait(loop);
    }
}

// Waits for an operation (loop locked); false when the connection broke meanwhile.
bool waitFor(pa_threaded_mainloop* loop, pa_context* context, pa_operation* op)
{
    // PulseAudio returns a null operation when a request could not be issued. Accepting it here
    // lets callers pass the result of a request straight in.
    if (!op) {
        return false;
    }
    while (pa_operation_get_state(op) == PA_OPERATION_RUNNING) {
        if (!PA_CONTEXT_IS_GOOD(pa_context_get_state(context))) {
            // Cancelling matters because the operation's callback writes to data on the caller's
            // stack. Once this function has returned, a late answer would write into a dead frame.
            pa_operation_cancel(op);
            pa_operation_unref(op);
            return false;
        }
        // The wait gives up the loop lock while it sleeps and holds it again on return. Any signal
        // on this loop wakes it, including one for a single list entry, so the operation's state
        // is checked again each time.
        pa_threaded_mainloop_wait(loop);
    }
    // A cancelled operation has also stopped running, but it counts as failure. True means that
    // the request ran to its end, not that the server granted it; setMute() checks that
    // separately.
    const bool done = pa_operation_get_state(op) == PA_OPERATION_DONE;
    pa_operation_unref(op);
    return done;
}

// Describes the device's own format for listing only. Streams are opened as 32-bit float whatever
// this says, and the server converts. Both 24-bit layouts, packed and in 32-bit words, are
// reported as 24 bits, and a format without a case here as 16 bits.
AudioStreamBasicDescription formatOf(const pa_sample_spec& spec)
{
    switch (spec.format) {
    case PA_SAMPLE_U8:
        return makeLinearPcm(spec.rate, spec.channels, 8, false, false);
    case PA_SAMPLE_FLOAT32LE:
        return makeLinearPcm(spec.rate, spec.channels, 32, true, false);
    case PA_SAMPLE_S32LE:
        return makeLinearPcm(spec.rate, spec.channels, 32, false, false);
    case PA_SAMPLE_S24LE:
    case PA_SAMPLE_S24_32LE:
        return makeLinearPcm(spec.rate, spec.channels, 24, false, false);
    default:
        return makeLinearPcm(spec.rate, spec.channels, 16, false, false);
    }
}

std::string property(pa_proplist* props, const char* key)
{
    // A missing key gives a null pointer, which must not reach the std::string constructor, so it
    // becomes an empty string. identityOf() takes empty fields as "not stated".
    const char* value = props ? pa_proplist_gets(props, key) : nullptr;
    return value ? value : "";
}

// Copies everything out of the server's info structure, because PulseAudio keeps that memory valid
// only during the callback that delivers it. The side is passed in, since sinks and sources share
// this function.
PulseNode nodeOf(const char* name, const char* description, pa_proplist* props, bool input)
{
    PulseNode node;
    node.name = name ? name : "";
    node.description = description ? description : "";
    node.bus = property(props, PA_PROP_DEVICE_BUS);
    node.vendorId = property(props, PA_PROP_DEVICE_VENDOR_ID);
    node.productId = property(props, PA_PROP_DEVICE_PRODUCT_ID);
    node.vendorName = property(props, PA_PROP_DEVICE_VENDOR_NAME);
    node.productName = property(props, PA_PROP_DEVICE_PRODUCT_NAME);
    node.sysfsPath = property(props, "sysfs.path");
    node.busPath = property(props, PA_PROP_DEVICE_BUS_PATH);
    node.deviceString = property(props, PA_PROP_DEVICE_STRING);
    node.api = property(props, PA_PROP_DEVICE_API);
    node.ownUid = property(props, "lumiscope.device.uid");
    node.ownModelUid = property(props, "lumiscope.model.uid");
    node.ownTransport = property(props, "lumiscope.transport");
    node.input = input;
    return node;
}

struct NodeRecord {
    PulseNode node;
    pa_sample_spec spec;
    bool muted;
    // The server's number for the node. build() matches it with the monitorOf of a source to find
    // the sink being monitored. Sinks and sources are numbered separately, so it identifies a node
    // only among its own kind.
    uint32_t index;
    uint32_t monitorOf; // sources only: the sink they monitor, or PA_INVALID_INDEX
};

// One enumeration: the devices and where each side of each device is served.
struct Collection {
    // Order is that of first appearance in build(). The two node maps hold the one node that
    // serves each side, while uidOfNode lists every node that build() assigned to a device, so
    // several names may lead to one uid.
    std::vector<BackendDevice> devices;
    std::map<std::string, std::string> inputNode;  // device uid -> source name
    std::map<std::string, std::string> outputNode; // device uid -> sink name
    std::map<std::string, std::string> uidOfNode;  // sink or source name -> device uid
    std::string defaultSink;
    std::string defaultSource;
};

BackendStream streamOf(const NodeRecord& record)
{
    BackendStream stream;
    stream.present = true;
    stream.format = formatOf(record.spec);
    AudioStreamRangedDescription ranged{};
    ranged.mFormat = stream.format;
    // The range has equal ends, for example 48000 to 48000, and is the only entry offered. This
    // agrees with setPhysicalFormat(), which refuses every change.
    ranged.mSampleRateRange = {stream.format.mSampleRate, stream.format.mSampleRate};
    stream.available.push_back(ranged);
    stream.hasMute = true;
    stream.muted = record.muted;
    return stream;
}

// --- one I/O stream --------------------------------------------------------------------

class PulseStream : public IoStream {
public:
    // Only stores the settings. open() makes the loop, the connection and the stream, and must
    // succeed before start() can do anything. The client is called from the stream's thread and
    // must outlive this object.
    PulseStream(bool input, UInt32 channels, UInt32 frames, IoClient* client)
        : m_input(input), m_channels(channels), m_frames(frames), m_client(client)
    {
    }

    // Must not run on the stream's own thread, for example from within a client call, because it
    // takes the loop lock and then waits for that thread to end. It also cleans up after an open()
    // that failed half-way, so each part is checked before it is released.
    ~PulseStream() override
    {
        if (!m_loop) {
            return;
        }
        pa_threaded_mainloop_lock(m_loop);
        m_closing = true;
        if (m_stream) {
            // Callbacks are removed before disconnecting, so that the deliberate shutdown does not
            // reach fail() and look like a broken stream to the client. The stream goes before the
            // context it belongs to.
            pa_stream_set_state_callback(m_stream, nullptr, nullptr);
            pa_stream_set_read_callback(m_stream, nullptr, nullptr);
            pa_stream_set_write_callback(m_stream, nullptr, nullptr);
            pa_stream_disconnect(m_stream);
            pa_stream_unref(m_stream);
        }
        if (m_context) {
            pa_context_set_state_callback(m_context, nullptr, nullptr);
            pa_context_disconnect(m_context);
            pa_context_unref(m_context);
        }
        // The lock has to be released before stopping: the loop thread needs it to finish its
        // current round, and stopping while holding it would wait for ever.
        pa_threaded_mainloop_unlock(m_loop);
        // Joins the stream's thread: no client call runs after this.
        pa_threaded_mainloop_stop(m_loop);
        pa_threaded_mainloop_free(m_loop);
    }

    bool open(const std::string& node, double rate)
    {
        // On failure nothing is released here. The destructor does that, so the caller just
        // discards the object.
        m_loop = pa_threaded_mainloop_new();
        if (!m_loop || pa_threaded_mainloop_start(m_loop) < 0) {
            return false;
        }
        // The loop thread is already running, so every call on the context or stream from this
        // thread needs the lock. The waits inside openLocked() release it for as long as they
        // sleep.
        pa_threaded_mainloop_lock(m_loop);
        const bool ok = openLocked(node, rate);
        pa_threaded_mainloop_unlock(m_loop);
        return ok;
    }

    // Both calls block until the server has answered and need the loop thread to run meanwhile.
    // They must therefore come from another thread, never from inside a client callback.
    bool start() override { return cork(false); }
    void stop() override { cork(true); }

private:
    bool openLocked(const std::string& node, double rate)
    {
        m_context = pa_context_new(pa_threaded_mainloop_get_api(m_loop), m_input ? "voice capture" : "voice playback");
        if (!m_context || !connectContext(m_loop, m_context)) {
            return false;
        }
        // Takes the place of the callback from connectContext(). From here on a lost connection is
        // reported to the client, possibly before open() has returned. The new callback must
        // signal too, or the waits below and in cork() would not notice the loss.
        pa_context_set_state_callback(m_context, &PulseStream::contextState, this);
        // Samples are always 32-bit float in the client's rate and channel count, which is why
        // byte counts are divided or multiplied by 4 throughout this class.
        const pa_sample_spec spec{PA_SAMPLE_FLOAT32LE, static_cast<uint32_t>(rate), static_cast<uint8_t>(m_channels)};
        if (!pa_sample_spec_valid(&spec)) {
            return false;
        }
        m_stream = pa_stream_new(m_context, m_input ? "capture" : "playback", &spec, nullptr);
        if (!m_stream) {
            return false;
        }
        // The block has its final size before the stream is connected, because the data callbacks
        // use it on the loop thread and take its size as the block length.
        m_block.assign(size_t(m_frames) * m_channels, 0.0f);
        pa_stream_set_state_callback(m_stream, &PulseStream::streamState, this);
        // One client block in bytes: 512 frames of 2 channels give 512 * 2 * 4 = 4096. Capture
        // asks for fragments of that size. Playback asks for requests of at least that size and a
        // target buffer of four blocks, here 16384 bytes or 2048 frames.
        const uint32_t blockBytes = m_frames * m_channels * 4;
        pa_buffer_attr attributes;
        // The largest unsigned value tells the server to choose for itself, here and for prebuf.
        // Of the fields, fragsize counts only for recording, and tlength, prebuf and minreq only
        // for playback, so one structure serves both.
        attributes.maxlength = static_cast<uint32_t>(-1);
        attributes.fragsize = blockBytes;
        attributes.tlength = blockBytes * 4;
        attributes.prebuf = static_cast<uint32_t>(-1);
        attributes.minreq = blockBytes;
        // The stream starts corked, so that it stays paused until start(). With latency adjustment
        // the server may also tune the device's buffer to reach the requested sizes.
        const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_START_CORKED | PA_STREAM_ADJUST_LATENCY);
        int result;
        if (m_input) {
            pa_stream_set_read_callback(m_stream, &PulseStream::readable, this);
            result = pa_stream_connect_record(m_stream, node.c_str(), &attributes, flags);
        } else {
            pa_stream_set_write_callback(m_stream, &PulseStream::writable, this);
            result = pa_stream_connect_playback(m_stream, node.c_str(), &attributes, flags, nullptr, nullptr);
        }
        if (result < 0) {
            return false;
        }
        // Connecting only begins the work. streamState() signals each change, and the wait
        // releases the lock so that it can run. If the server refuses the stream, for example
        // because the node has gone, the client gets failed() as well as the caller getting false.
        for (;;) {
            const pa_stream_state_t state = pa_stream_get_state(m_stream);
            if (state == PA_STREAM_READY) {
                return true;
            }
            if (!PA_STREAM_IS_GOOD(state)) {
                return false;
            }
            pa_threaded_mainloop_wait(m_loop);
        }
    }

    bool cork(bool corked)
    {
        pa_threaded_mainloop_lock(m_loop);
        bool ok = false;
        // Corking is only possible on a ready stream. After a failure start() gives false and
        // stop() does nothing.
        if (m_stream && pa_stream_get_state(m_stream) == PA_STREAM_READY) {
            pa_operation* op = pa_stream_cork(
                m_stream, corked ? 1 : 0,
                [](pa_stream*, int, void* data) { pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(data), 0); },
                m_loop);
            ok = waitFor(m_loop, m_context, op);
        }
        pa_threaded_mainloop_unlock(m_loop);
        return ok;
    }

    void fail()
    {
        // One broken connection can end both the context and the stream, and each reports here;
        // m_failed makes that a single call to the client. It runs on the loop thread with the
        // loop lock held, as do the data callbacks.
        if (!m_failed && !m_closing) {
            m_failed = true;
            m_client->failed();
        }
    }

    static void contextState(pa_context* context, void* data)
    {
        auto* self = static_cast<PulseStream*>(data);
        if (!PA_CONTEXT_IS_GOOD(pa_context_get_state(context))) {
            self->fail();
        }
        pa_threaded_mainloop_signal(self->m_loop, 0);
    }

    static void streamState(pa_stream* stream, void* data)
    {
        auto* self = static_cast<PulseStream*>(data);
        if (!PA_STREAM_IS_GOOD(pa_stream_get_state(stream))) {
            self->fail();
        }
        pa_threaded_mainloop_signal(self->m_loop, 0);
    }

    // Capture: gather whole blocks and hand each to the client.
    static void readable(pa_stream* stream, size_t, void* data)
    {
        auto* self = static_cast<PulseStream*>(data);
        const size_t blockSamples = self->m_block.size();
        for (;;) {
            const void* bytes = nullptr;
            size_t length = 0;
            // An empty buffer has length 0 and must not be dropped. Anything longer, a hole
            // included, is dropped below, or the next peek would return the same fragment.
            if (pa_stream_peek(stream, &bytes, &length) < 0 || length == 0) {
                return;
            }
            size_t samples = length / 4;
            size_t offset = 0;
            while (samples > 0 && !self->m_failed) {
                // Fragments need not match blocks. With a block of 1024 samples and 1000 already
                // gathered, a fragment of 100 gives 24 to finish the block and leaves 76 as the
                // start of the next. m_filled carries the remainder over to the next call.
                const size_t take = std::min(samples, blockSamples - self->m_filled);
                if (bytes) {
                    std::memcpy(self->m_block.data() + self->m_filled, static_cast<const uint8_t*>(bytes) + offset, take * 4);
                } else {
                    // The server gives a length without data where samples are missing. Silence of
                    // the same length keeps the client's timing right.
                    std::fill_n(self->m_block.data() + self->m_filled, take, 0.0f); // a hole
                }
                self->m_filled += take;
                offset += take * 4;
                samples -= take;
                if (self->m_filled == blockSamples) {
                    self->m_client->captured(self->m_block.data(), self->m_frames);
                    self->m_filled = 0;
                }
            }
            pa_stream_drop(stream);
        }
    }

    // Playback: fill what the server asks for from whole blocks of the client.
    static void writable(pa_stream* stream, size_t requested, void* data)
    {
        auto* self = static_cast<PulseStream*>(data);
        const size_t blockSamples = self->m_block.size();
        // Rounded down to whole frames, since a write must not split one. With 2 channels, 4100
        // requested bytes are 1025 samples, of which 1024 are written.
        size_t wanted = requested / 4 / self->m_channels * self->m_channels;
        while (wanted > 0 && !self->m_failed) {
            // The client is asked only when the previous block is used up. A request for 1500
            // samples with blocks of 1024 renders twice and leaves 548 samples in m_left, which
            // open the next request.
            if (self->m_left == 0) {
                self->m_client->render(self->m_block.data(), self->m_frames);
                self->m_left = blockSamples;
            }
            const size_t take = std::min(wanted, self->m_left);
            const float* from = self->m_block.data() + (blockSamples - self->m_left);
            // Without a free function PulseAudio copies the samples, so the block can be rendered
            // into again at once.
            if (pa_stream_write(stream, from, take * 4, nullptr, 0, PA_SEEK_RELATIVE) < 0) {
                return;
            }
            self->m_left -= take;
            wanted -= take;
        }
    }

    const bool m_input;
    const UInt32 m_channels;
    const UInt32 m_frames;
    IoClient* const m_client;
    pa_threaded_mainloop* m_loop = nullptr;
    pa_context* m_context = nullptr;
    pa_stream* m_stream = nullptr;
    // One block of interleaved samples, used by the loop thread alone once the stream is
    // connected. A stream has one direction, so only one of the two counters below is ever in use.
    std::vector<float> m_block;
    size_t m_filled = 0; // capture: samples gathered in the block
    size_t m_left = 0;   // playback: samples of the block not written yet
    bool m_failed = false;
    bool m_closing = false;
};

// --- the query connection --------------------------------------------------------------

class PulseBackend : public AudioBackend {
public:
    ~PulseBackend() override
    {
        if (m_loop) {
            // Same order as in PulseStream: the context goes under the lock, then the lock is
            // released, then the thread is stopped. After that no change callback can run.
            pa_threaded_mainloop_lock(m_loop);
            dropContextLocked();
            pa_threaded_mainloop_unlock(m_loop);
            pa_threaded_mainloop_stop(m_loop);
            pa_threaded_mainloop_free(m_loop);
        }
    }

    bool devices(std::vector<BackendDevice>& out) override
    {
        // Collected into a local object, so that `out` stays as it was when the query fails.
        Collection collection;
        if (!collect(collection)) {
            return false;
        }
        out = std::move(collection.devices);
        return true;
    }

    bool defaultDevice(bool input, std::string& uid) override
    {
        Collection collection;
        if (!collect(collection)) {
            return false;
        }
        // The default source may be the monitor of a sink. Monitors are in uidOfNode too and lead
        // to the sink's device. A default that matches no listed node gives false and leaves `uid`
        // alone.
        const auto found = collection.uidOfNode.find(input ? collection.defaultSource : collection.defaultSink);
        if (found == collection.uidOfNode.end()) {
            return false;
        }
        uid = found->second;
        return true;
    }

    bool setMute(const std::string& uid, bool input, bool mute) override
    {
        // Node names are looked up afresh for each call, because the caller knows only the uid and
        // the node behind it may have changed. A successful collect() also guarantees that m_loop
        // exists.
        Collection collection;
        if (!collect(collection)) {
            return false;
        }
        const auto& nodes = input ? collection.inputNode : collection.outputNode;
        const auto found = nodes.find(uid);
        if (found == nodes.end()) {
            return false;
        }
        std::lock_guard<std::mutex> lock(m_mutex);
        pa_threaded_mainloop_lock(m_loop);
        bool ok = false;
        // collect() has released both locks in between, so the connection may have broken since
        // and is checked again.
        if (readyLocked()) {
            // Lives on this stack frame, which is sound only because waitFor() does not return
            // before the operation has ended or been cancelled.
            struct Result {
                pa_threaded_mainloop* loop;
                bool ok;
            } result{m_loop, false};
            const auto done = [](pa_context*, int success, void* data) {
                auto* r = static_cast<Result*>(data);
                r->ok = success != 0;
                pa_threaded_mainloop_signal(r->loop, 0);
            };
            pa_operation* op = input ? pa_context_set_source_mute_by_name(m_context, found->second.c_str(), mute, done, &result)
                                     : pa_context_set_sink_mute_by_name(m_context, found->second.c_str(), mute, done, &result);
            // Both parts are needed: the first says that the server answered, the second that it
            // accepted the change.
            ok = waitFor(m_loop, m_context, op) && result.ok;
        }
        pa_threaded_mainloop_unlock(m_loop);
        return ok;
    }

    // PulseAudio chooses each device's own format; a client cannot switch it.
    bool setPhysicalFormat(const std::string&, bool, const AudioStreamBasicDescription&) override { return false; }

    std::unique_ptr<IoStream> openStream(const std::string& uid, bool input, double rate, UInt32 channels, UInt32 frames,
                                         IoClient* client) override
    {
        Collection collection;
        if (!client || !collect(collection)) {
            return nullptr;
        }
        const auto& nodes = input ? collection.inputNode : collection.outputNode;
        const auto found = nodes.find(uid);
        if (found == nodes.end()) {
            return nullptr;
        }
        // The stream gets its own loop and connection, so m_mutex is not held while it connects,
        // and queries can go on meanwhile.
        auto stream = std::make_unique<PulseStream>(input, channels, frames, client);
        if (!stream->open(found->second, rate)) {
            return nullptr;
        }
        return stream;
    }

    void setChangeCallback(std::function<void()> callback) override
    {
        // notifyChange() holds the same mutex during the call, so once this returns the previous
        // callback is neither running nor called again. For the same reason a callback must not
        // call this function.
        std::lock_guard<std::mutex> lock(m_callbackMutex);
        m_change = std::move(callback);
    }

private:
    // Runs on the query loop's thread with its lock held. The callback must not query this back
    // end directly, since a query waits for this very thread; it should pass the work to another
    // one.
    void notifyChange()
    {
        std::lock_guard<std::mutex> lock(m_callbackMutex);
        if (m_change) {
            m_change();
        }
    }

    void dropContextLocked()
    {
        if (m_context) {
            // Clearing the callbacks first keeps a deliberate disconnect from being announced as a
            // change. The pointer ends up null, so calling this twice does no harm.
            pa_context_set_state_callback(m_context, nullptr, nullptr);
            pa_context_set_subscribe_callback(m_context, nullptr, nullptr);
            pa_context_disconnect(m_context);
            pa_context_unref(m_context);
            m_context = nullptr;
        }
    }

    // A ready connection (loop locked), made again when the last one broke.
    bool readyLocked()
    {
        // Callers hold m_mutex as well as the loop lock. The waits below release the loop lock,
        // and without m_mutex a second query could replace the context while the first is still
        // using it.
        if (m_context && pa_context_get_state(m_context) == PA_CONTEXT_READY) {
            return true;
        }
        dropContextLocked();
        m_context = pa_context_new(pa_threaded_mainloop_get_api(m_loop), "voice devices");
        if (!m_context || !connectContext(m_loop, m_context)) {
            dropContextLocked();
            return false;
        }
        // Installed only after the connection is ready, so failed attempts announce nothing. A
        // lost server is announced here, but the dead context stays until the next query replaces
        // it, as it cannot be rebuilt from the loop's own thread.
        pa_context_set_state_callback(
            m_context,
            [](pa_context* context, void* data) {
                auto* self = static_cast<PulseBackend*>(data);
                if (!PA_CONTEXT_IS_GOOD(pa_context_get_state(context))) {
                    self->notifyChange(); // every device is gone with the server
                }
                pa_threaded_mainloop_signal(self->m_loop, 0);
            },
            this);
        // Which event it was does not matter, as listeners simply query again. Events arrive only
        // while a connection exists, and that is first made by a query.
        pa_context_set_subscribe_callback(
            m_context, [](pa_context*, pa_subscription_event_type_t, uint32_t, void* data) {
                static_cast<PulseBackend*>(data)->notifyChange();
            },
            this);
        // Server events are included because a new default sink or source is announced as a change
        // of the server, not of a device.
        const auto mask = static_cast<pa_subscription_mask_t>(PA_SUBSCRIPTION_MASK_SINK | PA_SUBSCRIPTION_MASK_SOURCE
                                                              | PA_SUBSCRIPTION_MASK_SERVER);
        // Nobody waits for the answer. Releasing the reference does not cancel the request.
        pa_operation* op = pa_context_subscribe(m_context, mask, nullptr, nullptr);
        if (op) {
            pa_operation_unref(op);
        }
        return true;
    }

    bool collect(Collection& out)
    {
        // Taken before the loop lock, here and in setMute(); keep that order. It also protects the
        // creation of m_loop.
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_loop) {
            m_loop = pa_threaded_mainloop_new();
            if (!m_loop || pa_threaded_mainloop_start(m_loop) < 0) {
                return false;
            }
        }
        // Filled by the callbacks below through their data pointer. PulseAudio takes plain C
        // functions, so the lambdas cannot capture anything.
        struct Gather {
            pa_threaded_mainloop* loop;
            std::vector<NodeRecord> sinks;
            std::vector<NodeRecord> sources;
            std::string defaultSink;
            std::string defaultSource;
        } gather{m_loop, {}, {}, {}, {}};
        pa_threaded_mainloop_lock(m_loop);
        bool ok = readyLocked();
        if (ok) {
            ok = waitFor(m_loop, m_context,
                         pa_context_get_server_info(
                             m_context,
                             [](pa_context*, const pa_server_info* info, void* data) {
                                 auto* g = static_cast<Gather*>(data);
                                 if (info) {
                                     g->defaultSink = info->default_sink_name ? info->default_sink_name : "";
                                     g->defaultSource = info->default_source_name ? info->default_source_name : "";
                                 }
                                 pa_threaded_mainloop_signal(g->loop, 0);
                             },
                             &gather));
        }
        // Each request runs only if the one before succeeded, so a connection lost half-way makes
        // the whole query fail rather than give a partial list.
        if (ok) {
            ok = waitFor(m_loop, m_context,
                         pa_context_get_sink_info_list(
                             m_context,
                             [](pa_context*, const pa_sink_info* info, int eol, void* data) {
                                 auto* g = static_cast<Gather*>(data);
                                 // The callback comes once per sink with eol 0, then once more
                                 // with a nonzero eol and no info to mark the end. That last call
                                 // is what an empty list consists of.
                                 if (eol == 0 && info) {
                                     g->sinks.push_back({nodeOf(info->name, info->description, info->proplist, false),
                                                         info->sample_spec, info->mute != 0, info->index,
                                                         PA_INVALID_INDEX});
                                 }
                                 pa_threaded_mainloop_signal(g->loop, 0);
                             },
                             &gather));
        }
        if (ok) {
            ok = waitFor(m_loop, m_context,
                         pa_context_get_source_info_list(
                             m_context,
                             [](pa_context*, const pa_source_info* info, int eol, void* data) {
                                 auto* g = static_cast<Gather*>(data);
                                 if (eol == 0 && info) {
                                     g->sources.push_back({nodeOf(info->name, info->description, info->proplist, true),
                                                           info->sample_spec, info->mute != 0, info->index,
                                                           info->monitor_of_sink});
                                 }
                                 pa_threaded_mainloop_signal(g->loop, 0);
                             },
                             &gather));
        }
        pa_threaded_mainloop_unlock(m_loop);
        if (!ok) {
            return false;
        }
        // Works on copies alone, so the loop lock is already released and the loop thread can go
        // on.
        build(gather.sinks, gather.sources, out);
        out.defaultSink = gather.defaultSink;
        out.defaultSource = gather.defaultSource;
        return true;
    }

    // Sinks first, then sources, then the monitors of sinks whose device has no input of its
    // own: a null sink's monitor is what makes it a loopback device.
    static void build(const std::vector<NodeRecord>& sinks, const std::vector<NodeRecord>& sources, Collection& out)
    {
        // Holds positions rather than pointers, because adding a device may move the vector's
        // elements. The reference that deviceFor() returns is likewise good only until its next
        // call.
        std::map<std::string, size_t> byUid;
        auto deviceFor = [&](const PulseIdentity& identity) -> BackendDevice& {
            auto found = byUid.find(identity.uid);
            if (found == byUid.end()) {
                // The first node seen for a uid sets the device's name, model and transport; later
                // nodes only add a side to it.
                BackendDevice device;
                device.uid = identity.uid;
                device.modelUid = identity.modelUid;
                device.name = identity.name;
                device.transport = identity.transport;
                byUid.emplace(identity.uid, out.devices.size());
                out.devices.push_back(device);
                return out.devices.back();
            }
            return out.devices[found->second];
        };
        std::map<uint32_t, std::string> sinkUid;
        for (const NodeRecord& sink : sinks) {
            const PulseIdentity identity = identityOf(sink.node);
            BackendDevice& device = deviceFor(identity);
            // If several sinks share a uid, the first one serves the output. The others are still
            // entered in uidOfNode, so a default naming one of them finds its device.
            if (!device.output.present) {
                device.output = streamOf(sink);
                out.outputNode[identity.uid] = sink.node.name;
            }
            out.uidOfNode[sink.node.name] = identity.uid;
            sinkUid[sink.index] = identity.uid;
        }
        for (const NodeRecord& source : sources) {
            if (source.monitorOf != PA_INVALID_INDEX) {
                continue;
            }
            // A source with the same uid as a sink becomes the input of that device. USB nodes
            // meet this way, while Bluetooth uids carry the side and so stay two devices.
            const PulseIdentity identity = identityOf(source.node);
            BackendDevice& device = deviceFor(identity);
            if (!device.input.present) {
                device.input = streamOf(source);
                out.inputNode[identity.uid] = source.node.name;
            }
            out.uidOfNode[source.node.name] = identity.uid;
        }
        for (const NodeRecord& source : sources) {
            // For example, a sink with index 3 is matched by the source whose monitorOf is 3.
            // Monitors of sinks that were not listed are skipped.
            const auto sink = sinkUid.find(source.monitorOf);
            if (source.monitorOf == PA_INVALID_INDEX || sink == sinkUid.end()) {
                continue;
            }
            // The lookup always finds an entry, since each uid in sinkUid got its device in the
            // first loop.
            BackendDevice& device = out.devices[byUid[sink->second]];
            if (!device.input.present) {
                device.input = streamOf(source);
                out.inputNode[sink->second] = source.node.name;
            }
            // Entered even when a real input already serves the device, so that a monitor chosen
            // as default source still leads to it.
            out.uidOfNode[source.node.name] = sink->second;
        }
    }

    std::mutex m_mutex; // one query at a time
    pa_threaded_mainloop* m_loop = nullptr;
    // Null until the first query and after a failed attempt. The loop above is kept for the
    // object's lifetime; only this is replaced when the server goes away.
    pa_context* m_context = nullptr;
    std::mutex m_callbackMutex;
    std::function<void()> m_change;
};

} // namespace

// Does not contact the server, so it succeeds without one; the first query then reports the
// failure.
std::shared_ptr<AudioBackend> makePulseBackend()
{
    return std::make_shared<PulseBackend>();
}

} // namespace coreaudio
