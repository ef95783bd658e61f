// The stream of an I/O unit on PulseAudio: a connection and thread of its own (a threaded main
// loop), one playback stream on the unit's sink or one record stream on its source, in the
// unit's client format (the server converts).
//
//   output: server asks for bytes -> io(block) per frame-size block -> pa_stream_write
//   input:  server hands bytes    -> gathered into frame-size blocks -> io(block)
#include <QByteArray>
#include <QString>
#include <algorithm>
#include <cstring>
#include <memory>
#include <pulse/pulseaudio.h>

#include "AudioDevice.h"
#include "VexaGstLog.h"

namespace {
const char* kTag = "AudioDevice";
constexpr int kConnectTimeoutMs = 3000;

// The PulseAudio sample format of a packed, interleaved little-endian PCM description;
// PA_SAMPLE_INVALID for anything else.
pa_sample_format_t sampleFormatOf(const AudioStreamBasicDescription& format)
{
    if (format.mFormatID != AudioFormatCodes::kLinearPcm || (format.mFormatFlags & AudioFormatCodes::kIsBigEndian)
        || (format.mFormatFlags & AudioFormatCodes::kIsNonInterleaved)) {
        return PA_SAMPLE_INVALID;
    }
    const unsigned int bytes = format.mChannelsPerFrame > 0 ? format.mBytesPerFrame / format.mChannelsPerFrame : 0;
    if (format.mFormatFlags & AudioFormatCodes::kIsFloat) {
        return format.mBitsPerChannel == 32 && bytes == 4 ? PA_SAMPLE_FLOAT32LE : PA_SAMPLE_INVALID;
    }
    switch (format.mBitsPerChannel) {
    case 8:
        return bytes == 1 ? PA_SAMPLE_U8 : PA_SAMPLE_INVALID;
    case 16:
        return bytes == 2 ? PA_SAMPLE_S16LE : PA_SAMPLE_INVALID;
    case 24:
        return bytes == 3 ? PA_SAMPLE_S24LE : (bytes == 4 ? PA_SAMPLE_S24_32LE : PA_SAMPLE_INVALID);
    case 32:
        return bytes == 4 ? PA_SAMPLE_S32LE : PA_SAMPLE_INVALID;
    default:
        return PA_SAMPLE_INVALID;
    }
}

// Owns the loop, context and stream. open() runs on the caller's thread, while the callbacks run
// on the loop's thread with the loop lock held. m_block and m_filled are touched only by those
// callbacks once the object is built, so they need no lock of their own.
class PulseAudioStream : public AudioSystemBackend::IoStream {
public:
    PulseAudioStream(bool input, unsigned int frames, unsigned int bytesPerFrame, AudioSystemBackend::IoBlock io)
        : m_input(input), m_frames(frames), m_bytesPerFrame(bytesPerFrame), m_io(std::move(io)),
          m_block(static_cast<int>(frames * bytesPerFrame), '\0')
    {
    }

    ~PulseAudioStream() override
    {
        // Must run on a thread other than the loop's, without the loop lock held, because stopping
        // joins that thread. Each pointer is tested since open() can fail after creating only some
        // of the objects and leaves their release to this destructor.
        if (m_loop) {
            pa_threaded_mainloop_stop(m_loop); // joins the thread: no callback runs after this
        }
        if (m_stream) {
            // Disconnecting changes the state, which would call back into this half-destroyed
            // object, so the callbacks go first. The stream is released before its context, and
            // the context before the loop whose API it uses.
            pa_stream_set_state_callback(m_stream, nullptr, nullptr);
            pa_stream_set_write_callback(m_stream, nullptr, nullptr);
            pa_stream_set_read_callback(m_stream, nullptr, nullptr);
            pa_stream_disconnect(m_stream);
            pa_stream_unref(m_stream);
        }
        if (m_context) {
            pa_context_set_state_callback(m_context, nullptr, nullptr);
            pa_context_disconnect(m_context);
            pa_context_unref(m_context);
        }
        if (m_loop) {
            pa_threaded_mainloop_free(m_loop);
        }
    }

    // Call it once per object. On false the object is fit only for destruction.
    bool open(const QString& device, const pa_sample_spec& spec)
    {
        m_loop = pa_threaded_mainloop_new();
        if (!m_loop) {
            return false;
        }
        m_context = pa_context_new(pa_threaded_mainloop_get_api(m_loop), "lumiscope-engine-unit");
        if (!m_context) {
            return false;
        }
        pa_context_set_state_callback(m_context, &PulseAudioStream::onChange, this);
        // The context is set up before the loop's thread starts, so no lock is needed up to here;
        // from the start on, context and stream may be touched only under it. NOAUTOSPAWN makes
        // the connection fail when no server is running instead of launching one.
        if (pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0
            || pa_threaded_mainloop_start(m_loop) < 0) {
            return false;
        }
        pa_threaded_mainloop_lock(m_loop);
        const bool ready = waitLocked([this] { return contextState(); });
        bool ok = false;
        if (ready) {
            ok = connectStreamLocked(device, spec);
        }
        pa_threaded_mainloop_unlock(m_loop);
        return ok;
    }

private:
    // 1 ready, -1 failed, 0 still on its way.
    int contextState() const
    {
        const pa_context_state_t state = pa_context_get_state(m_context);
        return state == PA_CONTEXT_READY ? 1 : (PA_CONTEXT_IS_GOOD(state) ? 0 : -1);
    }
    int streamState() const
    {
        const pa_stream_state_t state = pa_stream_get_state(m_stream);
        return state == PA_STREAM_READY ? 1 : (PA_STREAM_IS_GOOD(state) ? 0 : -1);
    }

    // Waits, with the loop locked, until `state` answers 1 (true) or -1, or the time is up.
    template <typename State>
    bool waitLocked(State state)
    {
        const pa_usec_t deadline = pa_rtclock_now() + kConnectTimeoutMs * PA_USEC_PER_MSEC;
        for (;;) {
            // The state is read before the first wait, so a change that came before the lock was
            // taken is not missed. A signal carries no result, hence the fresh read after each
            // wake-up.
            const int s = state();
            if (s != 0) {
                return s > 0;
            }
            if (pa_rtclock_now() > deadline) {
                return false;
            }
            // Releases the lock while waiting and takes it again before returning; without that
            // the loop's thread could not run the callbacks that signal the change.
            pa_threaded_mainloop_wait(m_loop);
        }
    }

    bool connectStreamLocked(const QString& device, const pa_sample_spec& spec)
    {
        m_stream = pa_stream_new(m_context, m_input ? "capture" : "playback", &spec, nullptr);
        if (!m_stream) {
            return false;
        }
        pa_stream_set_state_callback(m_stream, &PulseAudioStream::onStreamChange, this);
        const uint32_t block = m_frames * m_bytesPerFrame;
        // A value of -1 leaves a field to the server. With 512 frames of 8 bytes a block is 4096
        // bytes: playback aims at 16384 buffered bytes and is asked for at least 4096 at a time,
        // while recording asks for fragments of 4096. ADJUST_LATENCY lets the server tune the
        // device's own latency to these figures.
        pa_buffer_attr attributes;
        attributes.maxlength = static_cast<uint32_t>(-1);
        attributes.tlength = m_input ? static_cast<uint32_t>(-1) : block * 4;
        attributes.prebuf = static_cast<uint32_t>(-1);
        attributes.minreq = m_input ? static_cast<uint32_t>(-1) : block;
        attributes.fragsize = m_input ? block : static_cast<uint32_t>(-1);
        const auto flags = PA_STREAM_ADJUST_LATENCY;
        const QByteArray name = device.toUtf8();
        int result = 0;
        // The data callback is set before connecting so that the first request or fragment finds
        // it in place. The unit's callback can therefore run before open() has returned.
        if (m_input) {
            pa_stream_set_read_callback(m_stream, &PulseAudioStream::onReadable, this);
            result = pa_stream_connect_record(m_stream, name.constData(), &attributes, flags);
        } else {
            pa_stream_set_write_callback(m_stream, &PulseAudioStream::onWritable, this);
            result = pa_stream_connect_playback(m_stream, name.constData(), &attributes, flags, nullptr, nullptr);
        }
        // The wait is skipped when the connect call itself failed, as no state change would
        // follow.
        return result == 0 && waitLocked([this] { return streamState(); });
    }

    // Runs on the loop's thread and wakes waitLocked(), which reads the new state itself. The 0
    // means the loop does not pause until the waiter has acted on the signal.
    static void onChange(pa_context*, void* data)
    {
        pa_threaded_mainloop_signal(static_cast<PulseAudioStream*>(data)->m_loop, 0);
    }
    static void onStreamChange(pa_stream*, void* data)
    {
        pa_threaded_mainloop_signal(static_cast<PulseAudioStream*>(data)->m_loop, 0);
    }

    // The server wants `requested` bytes: whole blocks, each filled by the unit's callback.
    static void onWritable(pa_stream* stream, size_t requested, void* data)
    {
        auto* self = static_cast<PulseAudioStream*>(data);
        const size_t block = static_cast<size_t>(self->m_block.size());
        size_t written = 0;
        // Rounds the request up to whole blocks: 5000 bytes wanted with a 4096-byte block gives
        // two blocks, 8192 bytes. The block size must not be zero or this would not end;
        // openPulseAudioStream() refuses zero frames, and a valid sample format implies a non-zero
        // frame size.
        while (written < requested) {
            self->m_io(self->m_block.data(), self->m_frames);
            // With no free callback given, the library copies the data, so m_block can be refilled
            // at once for the next round.
            if (pa_stream_write(stream, self->m_block.constData(), block, nullptr, 0, PA_SEEK_RELATIVE) < 0) {
                return;
            }
            written += block;
        }
    }

    // Captured bytes: gathered into whole blocks, each handed to the unit's callback.
    static void onReadable(pa_stream* stream, size_t, void* data)
    {
        auto* self = static_cast<PulseAudioStream*>(data);
        const int block = self->m_block.size();
        while (pa_stream_readable_size(stream) > 0) {
            const void* bytes = nullptr;
            size_t length = 0;
            if (pa_stream_peek(stream, &bytes, &length) < 0) {
                return;
            }
            // Nothing is buffered, so there is no fragment to drop.
            if (length == 0) {
                return;
            }
            size_t used = 0;
            // Fragments need not match the block size. With a 4096-byte block and two fragments of
            // 3000, the first leaves m_filled at 3000; the second adds 1096, which completes a
            // block, and its other 1904 bytes start the next one.
            while (used < length) {
                const size_t take = std::min(length - used, static_cast<size_t>(block - self->m_filled));
                if (bytes) {
                    std::memcpy(self->m_block.data() + self->m_filled, static_cast<const char*>(bytes) + used, take);
                } else {
                    std::memset(self->m_block.data() + self->m_filled, 0, take); // a hole: silence
                }
                self->m_filled += static_cast<int>(take);
                used += take;
                if (self->m_filled == block) {
                    self->m_io(self->m_block.data(), self->m_frames);
                    self->m_filled = 0;
                }
            }
            // Releases the fragment that peek returned; until then peek would hand out the same
            // one again. `bytes` is not valid after this, which is why its content is copied
            // first.
            pa_stream_drop(stream);
        }
    }

    const bool m_input;
    const unsigned int m_frames;
    const unsigned int m_bytesPerFrame;
    AudioSystemBackend::IoBlock m_io;
    QByteArray m_block;
    // Bytes of m_block already captured; kept between read callbacks and below the block size
    // whenever one returns. Playback does not use it.
    int m_filled = 0;
    pa_threaded_mainloop* m_loop = nullptr;
    pa_context* m_context = nullptr;
    pa_stream* m_stream = nullptr;
};
} // namespace

std::unique_ptr<AudioSystemBackend::IoStream> openPulseAudioStream(bool input, const QString& device,
                                                                   const AudioStreamBasicDescription& format,
                                                                   unsigned int frames, AudioSystemBackend::IoBlock io)
{
    pa_sample_spec spec;
    spec.format = sampleFormatOf(format);
    spec.rate = static_cast<uint32_t>(format.mSampleRate);
    spec.channels = static_cast<uint8_t>(format.mChannelsPerFrame);
    // The channel count is checked in its full width because the cast above keeps only 8 bits: 258
    // channels would look like 2.
    if (spec.format == PA_SAMPLE_INVALID || format.mChannelsPerFrame > PA_CHANNELS_MAX || !pa_sample_spec_valid(&spec)
        || frames == 0) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "the unit's format is not one the audio service streams");
        return nullptr;
    }
    auto stream = std::make_unique<PulseAudioStream>(input, frames, format.mBytesPerFrame, std::move(io));
    if (!stream->open(device, spec)) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to open a stream of %s", device.toUtf8().constData());
        return nullptr;
    }
    return stream;
}
