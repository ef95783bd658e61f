/*
 * Captures blocks from an input device, runs them in place through a fixed chain of voice stages
 * and plays the result on an output device, and on the default output while monitoring. The
 * capture callback drives the chain on m_processBuffers, then copies the block into rings that the
 * play callbacks drain on their own threads. Stage switches create or drop processors under the
 * mutex the matching chain step takes, so they work while audio runs. startLocked builds the state
 * from the input's format, stopLocked undoes it, and a helper thread repeats both when the
 * physical format changes.
 */
#include "AudioDeviceEngine.h"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <thread>

#include "AudioDeviceList.h"
#include "sonicfx/CompressorLimiter.h"
#include "sonicfx/NoiseSuppression.h"
#include "voxdsp/AcousticEchoCancelling.h"
#include "voxdsp/FrequencyAnalyzer.h"

namespace voxbridge {

using namespace coreaudio;

namespace {

// A setting read under the lock that guards it; the engine's getters all answer true.
template <typename T, typename Out>
bool readLocked(std::mutex& mutex, const T& setting, Out& out)
{
    std::lock_guard<std::mutex> lock(mutex);
    out = setting;
    return true;
}

// The kind of suppressor. A handle must be processed and disposed of with the same number it was
// created with.
constexpr int kSpeex = 0;
constexpr int kNeural = 2;

float* channelData(AudioBufferList* list, UInt32 i)
{
    // Buffers hold one channel of 32-bit floats each, so the buffer index is also the channel
    // index.
    return static_cast<float*>(list->mBuffers[i].mData);
}

} // namespace

// --- AudioSampleBuffer ---------------------------------------------------------------------

AudioSampleBuffer::AudioSampleBuffer(uint32_t capacity)
    : m_capacity(capacity), m_storage(new uint8_t[capacity ? capacity : 1]())
{
}

// Keeps the most recent m_capacity bytes, oldest first. With a capacity of 4096 and a full buffer,
// pushing 1920 bytes keeps the last 2176, moves them to the front and appends the new ones, ending
// at 4096 again.
void AudioSampleBuffer::push(const void* data, uint32_t n)
{
    const auto* bytes = static_cast<const uint8_t*>(data);
    // More data than fits: its tail alone survives. Pushing 5000 bytes into 4096 skips the first
    // 904 and replaces what was there.
    if (n > m_capacity) {
        std::memcpy(m_storage.get(), bytes + (n - m_capacity), m_capacity);
        m_filled = m_capacity;
        return;
    }
    if (m_filled + n > m_capacity) {
        // Cannot wrap below zero, because the branch above has already taken n larger than the
        // capacity; n equal to the capacity gives 0.
        const uint32_t keep = m_capacity - n;
        // memmove, since source and destination overlap whenever more bytes are kept than are
        // dropped.
        std::memmove(m_storage.get(), m_storage.get() + (m_filled - keep), keep);
        m_filled = keep;
    }
    std::memcpy(m_storage.get() + m_filled, bytes, n);
    m_filled += n;
}

// --- life cycle ----------------------------------------------------------------------------

AudioDeviceEngine::AudioDeviceEngine(AudioDevice input, AudioDevice output)
    : m_inputDevice(std::move(input)), m_outputDevice(std::move(output))
{
}

// The helper thread uses this object's members and a joinable std::thread must not be destroyed,
// so it is joined first. The analyser is freed here because stopLocked drops only its sample
// windows and leaves the analyser itself in place.
AudioDeviceEngine::~AudioDeviceEngine()
{
    endRestarter();
    if (m_frequencyAnalyzer) {
        DisposeAudioFrequencyAnalyzer(m_frequencyAnalyzer);
    }
}

// Makes a zeroed, hence silent, list with one mono buffer per channel. The caller owns it and
// gives it back through releaseBufferList; null means that memory ran out and nothing is left
// allocated.
AudioBufferList* AudioDeviceEngine::allocateBufferList(uint32_t channels, uint32_t bytes)
{
    // AudioBufferList ends in a variable-length array. On a 64-bit platform the count with its
    // padding takes 8 bytes and each AudioBuffer 16, so stereo needs 8 + 32 = 40.
    const size_t size = 8 + 16 * size_t(channels ? channels : 1);
    auto* list = static_cast<AudioBufferList*>(std::calloc(1, size));
    if (!list) {
        return nullptr;
    }
    // Set before the data is allocated, so that releaseBufferList can undo a half-built list:
    // buffers not reached yet still hold the null from calloc, which free ignores.
    list->mNumberBuffers = channels;
    for (uint32_t i = 0; i < channels; ++i) {
        list->mBuffers[i].mNumberChannels = 1;
        list->mBuffers[i].mDataByteSize = bytes;
        // calloc may answer null for a size of zero, which would look like a failure, so at least
        // one byte is requested.
        list->mBuffers[i].mData = std::calloc(1, bytes ? bytes : 1);
        if (!list->mBuffers[i].mData) {
            releaseBufferList(list);
            return nullptr;
        }
    }
    return list;
}

// Accepts null, which lets stopLocked run after a start that failed before the lists were made.
void AudioDeviceEngine::releaseBufferList(AudioBufferList* list)
{
    if (!list) {
        return;
    }
    for (uint32_t i = 0; i < list->mNumberBuffers; ++i) {
        std::free(list->mBuffers[i].mData);
    }
    std::free(list);
}

// Ends an earlier helper thread, starts a new one and then opens the devices on the calling
// thread. The helper runs the same startLocked while holding m_serial, so the caller has to hold
// that mutex as well.
bool AudioDeviceEngine::start()
{
    endRestarter();
    {
        std::lock_guard<std::mutex> lock(m_restartMutex);
        // endRestarter left this flag true. It must be reset before the thread is created, or the
        // new loop would return at once.
        m_closing = false;
        m_restartPending = false;
    }
    // The thread keeps waiting even if the start below fails; the next start, stop or the
    // destructor joins it.
    m_restarter = std::thread([this] { restarterLoop(); });
    return startLocked();
}

// Asks the helper thread to finish and waits for it; without a thread it just sets the flag. It
// must not run on the helper thread, which cannot join itself, so the format-changed callback,
// called from there, must not call start or stop.
void AudioDeviceEngine::endRestarter()
{
    {
        std::lock_guard<std::mutex> lock(m_restartMutex);
        // Changed under the mutex so that the loop cannot check its condition, miss the change and
        // then go to sleep.
        m_closing = true;
    }
    m_restartWake.notify_all();
    if (m_restarter.joinable()) {
        m_restarter.join();
    }
}

// Waits for a format change, then stops and starts the engine under m_serial and reports the new
// format. It exists because a restart removes the very listener that asks for it, so the work is
// taken off the notification thread.
void AudioDeviceEngine::restarterLoop()
{
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(m_restartMutex);
            m_restartWake.wait(lock, [this] { return m_restartPending || m_closing; });
            // Closing wins over a pending restart, so stop is not followed by a reopening.
            if (m_closing) {
                return;
            }
            // Cleared before the restart begins: a change arriving during it sets the flag again
            // and leads to another round. Several changes that arrive before this line merge into
            // one restart.
            m_restartPending = false;
        }
        // The owner may hold the serialising mutex while it closes this thread: never wait
        // for it blindly.
        for (;;) {
            {
                std::lock_guard<std::mutex> lock(m_restartMutex);
                if (m_closing) {
                    return;
                }
            }
            if (m_serial->try_lock()) {
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        // The stop has to come first, since startLocked appends to the rings and opens the devices
        // anew. Stages that stopLocked switches off stay off after the restart, and the owner can
        // switch them on again.
        stopLocked();
        startLocked();
        // The callback comes after the restart whether or not that succeeded, and the info stays
        // at zeros if the format cannot be read. It runs on this thread with m_serial held, so a
        // callback that waits for that mutex would never return.
        if (m_formatChangedNotify) {
            AudioInfo info{0, 0, 0};
            getCurrentAudioInfo(info);
            m_formatChangedNotify(info, m_formatChangedContext);
        }
        m_serial->unlock();
    }
}

// Opens both devices, takes channels and rate from the input, gives both units the same client
// format, sizes the buffers and starts the input before the output. A failed step goes through
// stopLocked, which copes with whatever has been built so far.
bool AudioDeviceEngine::startLocked()
{
    auto fail = [this] {
        stopLocked();
        return false;
    };
    if (!m_inputDevice.openDevice() || !m_outputDevice.openDevice()) {
        return fail();
    }
    // For the input unit this scope is the hardware side, so it tells the real channel count and
    // rate.
    if (!m_inputDevice.getFormat(&m_streamFormat, kAudioUnitScope_Input)) {
        return fail();
    }
    const UInt32 channels = m_streamFormat.mChannelsPerFrame;
    const Float64 sampleRate = m_streamFormat.mSampleRate;
    // The rate is divided by 100 for the block size below, so the lowest accepted rate still gives
    // blocks of 10 frames.
    if (channels == 0 || sampleRate < 1000.0) {
        return fail();
    }
    if (!m_voiceEffect) {
        m_voiceEffect = std::make_unique<sonicfx::VexaVoiceEffect>(static_cast<int32_t>(sampleRate), int(channels));
    }
    // The client side of the input unit supplies the sample layout. Channels and rate are then
    // overwritten with the hardware's, so that the capture unit has no rate to convert and the
    // output is fed exactly what the chain produces.
    if (!m_inputDevice.getFormat(&m_streamFormat, kAudioUnitScope_Output)) {
        return fail();
    }
    m_streamFormat.mChannelsPerFrame = channels;
    m_streamFormat.mSampleRate = sampleRate;
    if (!m_inputDevice.setFormat(&m_streamFormat, kAudioUnitScope_Output)
        || !m_outputDevice.setFormat(&m_streamFormat, kAudioUnitScope_Input)) {
        return fail();
    }
    // Asks for 10 ms blocks: 480 frames at 48000 Hz, 441 at 44100. The device may choose another
    // size, so the value read back is the one given to the output and used for every buffer.
    m_inputDevice.setFrameSize(static_cast<uint32_t>(sampleRate / 100));
    m_framesPerBuffer = m_inputDevice.getFrameSize();
    m_outputDevice.setFrameSize(m_framesPerBuffer);
    // mBytesPerFrame counts one channel here, as channels lie in separate buffers: 480 frames of
    // 4-byte floats give 1920 bytes.
    m_bytesPerBuffer = m_framesPerBuffer * m_streamFormat.mBytesPerFrame;
    // The results of setFrameSize are not looked at; a size of zero read back is what ends the
    // start.
    if (m_framesPerBuffer == 0 || m_bytesPerBuffer == 0) {
        return fail();
    }
    if (!m_processBuffers) {
        m_processBuffers = allocateBufferList(channels, m_bytesPerBuffer);
    }
    if (!m_muteBuffers) {
        m_muteBuffers = allocateBufferList(channels, m_bytesPerBuffer);
    }
    if (!m_processBuffers || !m_muteBuffers) {
        return fail();
    }
    // One ring of three blocks per channel, 5760 bytes for 1920-byte blocks. The loop appends, so
    // it relies on stopLocked having emptied the vector.
    for (UInt32 i = 0; i < channels; ++i) {
        m_outputRings.push_back(std::make_unique<AudioRingBuffer>(3 * m_bytesPerBuffer));
    }
    {
        std::lock_guard<std::mutex> lock(m_strengthMutex);
        // The analyser depends on the rate and is rebuilt at each start. The sample count goes
        // back to 1024 too, so a count chosen through setFrequencyAnalyzeSampleCount must be set
        // again.
        if (m_frequencyAnalyzer) {
            DisposeAudioFrequencyAnalyzer(m_frequencyAnalyzer);
        }
        m_frequencyAnalyzer = CreateAudioFrequencyAnalyzer(rate(), 1024);
        m_frequencyAnalyzeSampleCount = 1024;
        deleteStrengthBufferList();
        createStrengthBufferList();
    }
    // The result is remembered so that stopLocked removes the listener only if it was really
    // added.
    m_listening = m_inputDevice.addStreamFormatListener(&AudioDeviceEngine::streamFormatListener, this);
    if (!m_voiceChangerTrack) {
        std::lock_guard<std::mutex> lock(m_voiceChangerMutex);
        // The track keeps a raw pointer to this vector's storage, so the vector must not be
        // resized while the track exists. voiceChangerProcess fills in the channel pointers for
        // each block.
        m_voiceChangerChannels.assign(channels, nullptr);
        m_voiceChangerTrack = std::make_unique<sonicfx::AudioTrack>();
        m_voiceChangerTrack->channels = int32_t(channels);
        m_voiceChangerTrack->sampleRate = rate();
        m_voiceChangerTrack->frames = int32_t(m_framesPerBuffer);
        m_voiceChangerTrack->data = m_voiceChangerChannels.data();
    }
    createLevel();
    {
        std::lock_guard<std::mutex> lock(m_firstBlockMutex);
        m_firstBlockStored = false;
    }
    // Armed before the input starts, so the first capture callback sees it, and after
    // m_firstBlockStored is cleared, so a block from an earlier run cannot satisfy the wait.
    m_awaitingFirstBlock = true;
    if (!m_inputDevice.setRenderCallback(&AudioDeviceEngine::inputCallback, this)
        || !m_outputDevice.setRenderCallback(&AudioDeviceEngine::outputCallback, this) || !m_inputDevice.start()) {
        m_awaitingFirstBlock = false;
        return fail();
    }
    // Returns once a first block lies in the rings, or after its time limit, so the output
    // normally finds data on its first play.
    startOutputBehindCapture();
    if (!m_outputDevice.start()) {
        return fail();
    }
    m_running = true;
    return true;
}

// Holds the starting thread until half a block after the first capture began. For 480 frames at
// 48000 Hz that is 5e5 * 480 / 48000 = 5000 microseconds; the lower bound of 1.0 on the rate keeps
// the division defined.
void AudioDeviceEngine::startOutputBehindCapture()
{
    // Both devices play blocks of the same size on their own cycles. Started at the same
    // moment, the virtual microphone's cycle could fall just before the capture's, and every
    // block would wait nearly a whole cycle in the ring; started right after a block is
    // stored, a block processed a little more slowly than the first would miss its play.
    // Half a block after the first block's capture began leaves room either way.
    const auto half = std::chrono::microseconds(
        static_cast<long long>(5e5 * double(m_framesPerBuffer) / std::max(1.0, m_streamFormat.mSampleRate)));
    std::chrono::steady_clock::time_point captured;
    {
        std::unique_lock<std::mutex> lock(m_firstBlockMutex);
        // A capture that brings nothing does not keep the virtual microphone from starting.
        if (!m_firstBlockWake.wait_for(lock, std::chrono::milliseconds(250), [this] { return m_firstBlockStored; })) {
            m_awaitingFirstBlock = false;
            return;
        }
        // Copied while the lock is held, since the capture callback writes it under the same
        // mutex.
        captured = m_firstBlockCaptured;
    }
    // If handling the first block took longer than half a block, this moment has already passed
    // and the call returns at once.
    std::this_thread::sleep_until(captured + half);
}

bool AudioDeviceEngine::stop()
{
    // A restart waiting for the serialising mutex gives up; one already running finishes first.
    endRestarter();
    stopLocked();
    return true;
}

// Takes down whatever startLocked built, in whole or in part, and can run on an engine that is
// already stopped. The caller holds m_serial. Lists and rings are used by the callbacks without a
// lock, so the devices are stopped before these are released.
void AudioDeviceEngine::stopLocked()
{
    m_outputDevice.stop();
    m_inputDevice.stop();
    clearLevel();
    // Removed while the device record still holds the stream id it was registered on, and with the
    // same function and engine pointer.
    if (m_listening) {
        m_inputDevice.removeStreamFormatListener(&AudioDeviceEngine::streamFormatListener, this);
        m_listening = false;
    }
    releaseBufferList(m_muteBuffers);
    m_muteBuffers = nullptr;
    releaseBufferList(m_processBuffers);
    m_processBuffers = nullptr;
    {
        // Recorded blocks have the channel count and size of this run, so they are not carried
        // over to the next one.
        std::lock_guard<std::mutex> lock(m_recordMutex);
        clearRecordingData();
    }
    {
        std::lock_guard<std::mutex> lock(m_strengthMutex);
        deleteStrengthBufferList();
    }
    // The stages from here on were made for one rate and block size, so their processors are
    // dropped and the stages switched off. Parameters such as thresholds and gains stay in the
    // members and are applied when a stage is switched on again.
    setAcousticEchoCancellingEnable(false);
    {
        std::lock_guard<std::mutex> lock(m_suppressionMutex);
        disposeSuppressors();
        m_noiseSuppressionType = NORV_NOISE_SUPPRESSION_TYPE_NONE;
    }
    {
        std::lock_guard<std::mutex> lock(m_compressorMutex);
        disposeCompressors();
    }
    {
        std::lock_guard<std::mutex> lock(m_limiterMutex);
        disposeLimiters();
    }
    {
        std::lock_guard<std::mutex> lock(m_gateMutex);
        disposeGates();
        m_noiseGateType = NORV_NOISE_GATE_TYPE_OFF;
    }
    // Called without m_monitorMutex held, because it takes that mutex itself.
    setMonitorEnable(false);
    {
        std::lock_guard<std::mutex> lock(m_equalizerMutex);
        if (m_equalizerEnabled) {
            clearEqualizer();
            m_equalizerEnabled = false;
        }
    }
    {
        std::lock_guard<std::mutex> lock(m_deesserMutex);
        if (m_deesserEnabled) {
            clearDeesser();
            m_deesserEnabled = false;
        }
    }
    {
        std::lock_guard<std::mutex> lock(m_amplifierMutex);
        if (m_amplifyEnabled) {
            clearAmplify();
            m_amplifyEnabled = false;
        }
    }
    m_voiceEffect.reset();
    {
        std::lock_guard<std::mutex> lock(m_voiceChangerMutex);
        // The track goes before the channel vector it points into.
        m_voiceChangerTrack.reset();
        m_voiceChangerChannels.clear();
    }
    // Released after the output device was told to stop, as outputCallback reads these rings
    // without a lock.
    m_outputRings.clear();
    m_outputDevice.closeDevice();
    m_inputDevice.closeDevice();
    m_running = false;
}

OSStatus AudioDeviceEngine::streamFormatListener(AudioObjectID, UInt32 count, const AudioObjectPropertyAddress* addresses,
                                                 void* context)
{
    // A notification can carry several addresses; one physical format change among them is enough.
    // A null address list ends the loop at once and is ignored.
    bool physical = false;
    for (UInt32 i = 0; i < count && addresses; ++i) {
        physical = physical || addresses[i].mSelector == kAudioStreamPropertyPhysicalFormat;
    }
    if (!physical) {
        return noErr;
    }
    // Called by the HAL, so it just raises a flag and wakes restarterLoop. Restarting here would
    // remove the listener from inside its own call.
    auto* engine = static_cast<AudioDeviceEngine*>(context);
    {
        std::lock_guard<std::mutex> lock(engine->m_restartMutex);
        engine->m_restartPending = true;
    }
    engine->m_restartWake.notify_all();
    return noErr;
}

// Reads the physical format of the stream, not the unit's client format, so it works while the
// engine is stopped. The rate loses its fraction in the cast.
bool AudioDeviceEngine::getCurrentAudioInfo(AudioInfo& info)
{
    AudioStreamBasicDescription format{};
    if (!m_inputDevice.getStreamFormat(&format)) {
        return false;
    }
    info = {static_cast<int32_t>(format.mSampleRate), static_cast<int32_t>(format.mBitsPerChannel),
            static_cast<int32_t>(format.mChannelsPerFrame)};
    return true;
}

// Refreshes the cached list that getAudioInfo indexes, so call this first. If the device cannot be
// read, the earlier list and its count remain.
bool AudioDeviceEngine::getAudioInfoCount(int& count)
{
    AudioStreamBasicDescription current{};
    AudioStreamRangedDescription* list = nullptr;
    int available = 0;
    if (m_inputDevice.getStreamFormat(&current) && m_inputDevice.getAvailableStreamFormat(&list, available)) {
        // Takes ownership of the new[] array that getAvailableStreamFormat hands over.
        std::unique_ptr<AudioStreamRangedDescription[]> owned(list);
        m_audioFormats.clear();
        for (int i = 0; i < available; ++i) {
            // Depth and channels come from the current format, so entries differ in rate alone. If
            // the device lists 48000 Hz at 16 and 24 bits and 96000 Hz at 24, the result is two
            // entries, as the second 48000 is a duplicate.
            const AudioInfo info{static_cast<int32_t>(list[i].mFormat.mSampleRate),
                                 static_cast<int32_t>(current.mBitsPerChannel),
                                 static_cast<int32_t>(current.mChannelsPerFrame)};
            if (!audioFormatIsExist(info)) {
                m_audioFormats.push_back(info);
            }
        }
    }
    count = static_cast<int>(m_audioFormats.size());
    return true;
}

bool AudioDeviceEngine::getAudioInfo(int index, AudioInfo& info)
{
    // The index counts from 0 in the cached list; an empty list refuses index 0 as well.
    if (index < 0 || size_t(index) >= m_audioFormats.size()) {
        return false;
    }
    info = m_audioFormats[size_t(index)];
    return true;
}

bool AudioDeviceEngine::setAudioInfo(AudioInfo info)
{
    AudioStreamBasicDescription format{};
    if (!m_inputDevice.getStreamFormat(&format)) {
        return false;
    }
    // Only the rate of the request is used; the other fields keep what the device has now. While
    // the engine runs, the change comes back through streamFormatListener, so the restart happens
    // later on the helper thread and not within this call.
    format.mSampleRate = info.sampleRate;
    return m_inputDevice.setStreamFormat(&format);
}

bool AudioDeviceEngine::audioFormatIsExist(AudioInfo info)
{
    for (const AudioInfo& f : m_audioFormats) {
        if (f.sampleRate == info.sampleRate && f.bitsPerChannel == info.bitsPerChannel && f.channels == info.channels) {
            return true;
        }
    }
    return false;
}

bool AudioDeviceEngine::setAudioFormatChangedNotify(NorvFormatChangedCallback callback, void* context)
{
    // A null callback turns the notification off. The context is handed back untouched.
    m_formatChangedNotify = callback;
    m_formatChangedContext = context;
    return true;
}

void AudioDeviceEngine::createLevel()
{
    std::lock_guard<std::mutex> lock(m_levelMutex);
    // Cleared first so that a restart does not add a second set. The level is kept as a percentage
    // and given to the processors as a ratio: 80 becomes 0.8.
    m_levelAmplifiers.clear();
    for (UInt32 i = 0; i < channelCount(); ++i) {
        auto level = std::make_unique<sonicfx::Amplify>();
        level->setRatio(float(m_audioLevel) / 100.0f);
        m_levelAmplifiers.push_back(std::move(level));
    }
}

void AudioDeviceEngine::clearLevel()
{
    std::lock_guard<std::mutex> lock(m_levelMutex);
    m_levelAmplifiers.clear();
}

// --- the capture callback and the chain ------------------------------------------------------

OSStatus AudioDeviceEngine::inputCallback(void* engine, AudioUnitRenderActionFlags* flags, const AudioTimeStamp* stamp,
                                          UInt32 bus, UInt32 frames, AudioBufferList*)
{
    // The list that comes with the callback is not used, because for an input unit the samples
    // have to be pulled with AudioUnitRender.
    static_cast<AudioDeviceEngine*>(engine)->capture(flags, stamp, bus, frames);
    return noErr;
}

// The frames really present in the current block, taken from buffer 0: 1920 bytes at 4 per frame
// are 480. A render or a replayed block can be shorter than m_framesPerBuffer, which is why stages
// ask here. The fallback of 4 avoids dividing by zero.
uint32_t AudioDeviceEngine::blockFrames() const
{
    const UInt32 bytesPerFrame = m_streamFormat.mBytesPerFrame ? m_streamFormat.mBytesPerFrame : 4;
    return m_processBuffers->mBuffers[0].mDataByteSize / bytesPerFrame;
}

// Handles one block on the audio thread: render, optional record or replay, the stages in fixed
// order, then the copies for analyser, echo reference, monitor and output. Stages change
// m_processBuffers in place, so moving a call changes what the later ones hear.
void AudioDeviceEngine::capture(AudioUnitRenderActionFlags* flags, const AudioTimeStamp* stamp, UInt32 bus, UInt32 frames)
{
    if (!m_processBuffers || !m_muteBuffers) {
        return;
    }
    // The time is taken before rendering, as the output's start is measured from the beginning of
    // this capture.
    const bool first = m_awaitingFirstBlock.load(std::memory_order_acquire);
    const auto began = first ? std::chrono::steady_clock::now() : std::chrono::steady_clock::time_point{};
    bool muted;
    {
        std::lock_guard<std::mutex> lock(m_muteMutex);
        muted = m_muted;
        // While muted, the render goes to m_muteBuffers but the chain still works on
        // m_processBuffers, which would otherwise repeat the last block heard. Clearing it once at
        // the start of muting makes the chain run on silence.
        if (m_clearOnNextCycle) {
            for (UInt32 i = 0; i < m_processBuffers->mNumberBuffers; ++i) {
                std::memset(m_processBuffers->mBuffers[i].mData, 0, m_bytesPerBuffer);
            }
            m_clearOnNextCycle = false;
        }
    }
    // The device is rendered even when muted, so its data is consumed and does not pile up; the
    // muted block is simply not looked at.
    AudioBufferList* target = muted ? m_muteBuffers : m_processBuffers;
    for (UInt32 i = 0; i < target->mNumberBuffers; ++i) {
        // AudioUnitRender reads this as the room available and writes back the size delivered.
        // Without the reset, one short block would shrink the room for those that follow.
        target->mBuffers[i].mDataByteSize = m_bytesPerBuffer;
    }
    if (AudioUnitRender(m_inputDevice.getUnit(), flags, stamp, bus, frames, target) != noErr) {
        // Nothing came: play silence rather than the previous block again.
        for (UInt32 i = 0; i < target->mNumberBuffers; ++i) {
            std::memset(target->mBuffers[i].mData, 0, m_bytesPerBuffer);
            // The silence gets the length that was asked for, 4 bytes per frame, but no more than
            // the buffer holds: 480 frames give 1920.
            target->mBuffers[i].mDataByteSize = std::min<UInt32>(frames * 4, m_bytesPerBuffer);
        }
    }
    // Comes before the stages, so the untreated voice is stored and a replay passes through the
    // settings of the moment. Recording takes precedence over replaying.
    if (m_recording) {
        recording();
    } else if (m_replaying) {
        playRecordingData();
    }
    acousticEchoCancellingProcess();
    noiseSuppressionProcess();
    deesserProcess();
    // Starts from the previous reading because calculateDb leaves its argument alone for a block
    // of pure zeros; the shown level then holds its last value.
    int db = m_beforeNoiseGateDb;
    calculateDb(db);
    m_beforeNoiseGateDb = db;
    noiseGateProcess();
    equalizerProcess();
    sonicfxProcess();
    amplifyProcess();
    voiceChangerProcess();
    levelProcess();
    compressorProcess();
    limiterProcess();
    // Measured again behind the limiter, so this is the level of what is sent out.
    db = m_outputDb;
    calculateDb(db);
    m_outputDb = db;
    pushFrequencyStrengthBuffer();
    // The finished block is kept as a reference for cancelling echo in later blocks; this block's
    // own cancelling has already run.
    pushCancellingBuffer();
    pushMonitorBuffer();
    pushOutputBuffer();
    if (first) {
        {
            std::lock_guard<std::mutex> lock(m_firstBlockMutex);
            m_firstBlockStored = true;
            m_firstBlockCaptured = began;
        }
        m_awaitingFirstBlock = false;
        m_firstBlockWake.notify_all();
    }
}

// Averages the decibel values of the single samples over all channels, which is not the level of
// the average power. Samples of 0.1 and 0.01 are -20 and -40 dB and give -30. If no sample counts,
// db keeps the caller's value.
void AudioDeviceEngine::calculateDb(int& db) const
{
    if (!m_processBuffers) {
        return;
    }
    const uint32_t frames = blockFrames();
    double sum = 0.0;
    long counted = 0;
    for (UInt32 b = 0; b < m_processBuffers->mNumberBuffers && frames > 0; ++b) {
        const float* x = channelData(m_processBuffers, b);
        const uint32_t n = std::min<uint32_t>(frames, m_processBuffers->mBuffers[b].mDataByteSize / 4);
        for (uint32_t i = 0; i < n; ++i) {
            // 1.0 serves as a mark for a zero sample, whose logarithm would be minus infinity and
            // ruin the average. Marked samples and NaN are left out of both sum and count.
            const float v = x[i] == 0.0f ? 1.0f : 20.0f * std::log10(std::fabs(x[i]));
            if (std::isnan(v) || v == 1.0f) {
                continue;
            }
            sum += v;
            ++counted;
        }
    }
    if (counted > 0) {
        // The cast cuts towards zero, so -30.7 becomes -30.
        db = static_cast<int>(sum / double(counted));
    }
}

void AudioDeviceEngine::recording()
{
    std::lock_guard<std::mutex> lock(m_recordMutex);
    // Checked again under the lock, because capture looked at the flag without it and a control
    // call may have ended the recording in between.
    if (!m_recording) {
        return;
    }
    const UInt32 n = m_processBuffers->mNumberBuffers;
    // Allocation on the audio thread only while recording; a failure ends the recording.
    AudioBufferList* block = allocateBufferList(n, m_bytesPerBuffer);
    bool stored = false;
    if (block) {
        for (UInt32 i = 0; i < n; ++i) {
            const UInt32 bytes = std::min(m_processBuffers->mBuffers[i].mDataByteSize, m_bytesPerBuffer);
            std::memcpy(block->mBuffers[i].mData, m_processBuffers->mBuffers[i].mData, bytes);
            // The real length is stored with the block, so a short block is replayed short.
            block->mBuffers[i].mDataByteSize = bytes;
        }
        try {
            // From here the vector owns the block and clearRecordingData frees it. If the vector
            // cannot grow, the block is released in the handler instead of letting the exception
            // leave the audio callback.
            m_recordedBlocks.push_back(block);
            stored = true;
        } catch (const std::bad_alloc&) {
            releaseBufferList(block);
        }
    }
    if (!stored) {
        // The blocks stored so far remain and can be replayed; the duration is fixed from their
        // number before the recording ends.
        updateRecordDuration();
        m_recording = false;
        return;
    }
    // Upper bound on the memory a recording can take. Blocks count as 10 ms each, so the duration
    // is ten times their number.
    if (m_recordedBlocks.size() == kMaxRecordedBlocks) {
        m_recordDuration = int32_t(kMaxRecordedBlocks * 10);
        m_recording = false;
    }
}

// Replaces the captured block with the next recorded one and loops over the recording. Past the
// last block the index goes back to 0, and copying resumes on the following cycle.
void AudioDeviceEngine::playRecordingData()
{
    std::lock_guard<std::mutex> lock(m_recordMutex);
    if (!m_replaying || m_recordedBlocks.empty()) {
        return;
    }
    if (m_replayIndex >= m_recordedBlocks.size()) {
        m_replayIndex = 0;
        return;
    }
    copyFrameToBufferList(m_recordedBlocks[size_t(m_replayIndex)]);
    // Advanced after the copy, so the index equals the number of blocks already played in this
    // pass; getAudioBufferInfo counts on that.
    ++m_replayIndex;
}

void AudioDeviceEngine::copyFrameToBufferList(const AudioBufferList* list)
{
    // The smaller of both counts and sizes bounds the copy, so a recorded block cannot overrun the
    // working buffers.
    const UInt32 n = std::min(list->mNumberBuffers, m_processBuffers->mNumberBuffers);
    for (UInt32 i = 0; i < n; ++i) {
        const UInt32 bytes = std::min(list->mBuffers[i].mDataByteSize, m_bytesPerBuffer);
        std::memcpy(m_processBuffers->mBuffers[i].mData, list->mBuffers[i].mData, bytes);
        m_processBuffers->mBuffers[i].mDataByteSize = bytes;
        m_processBuffers->mBuffers[i].mNumberChannels = 1;
    }
}

void AudioDeviceEngine::acousticEchoCancellingProcess()
{
    std::lock_guard<std::mutex> lock(m_echoMutex);
    // The chain step handles canceller type 0; with another type or no canceller the block passes
    // unchanged.
    if (m_echoCancellerType != 0 || !m_echoCanceller) {
        return;
    }
    const UInt32 n = std::min<UInt32>(m_processBuffers->mNumberBuffers, UInt32(m_echoReferenceQueues.size()));
    // At most two channels are treated. The reference is read in place and not removed;
    // pushCancellingBuffer makes room when a queue is full.
    for (UInt32 i = 0; i < n && i < 2; ++i) {
        AcousticEchoCancellingProcessFloat(m_echoCanceller, 0, channelData(m_processBuffers, i),
                                           reinterpret_cast<float*>(m_echoReferenceQueues[i]->getBuffer()),
                                           static_cast<AUDIO_CHANNEL>(i));
    }
}

void AudioDeviceEngine::noiseSuppressionProcess()
{
    std::lock_guard<std::mutex> lock(m_suppressionMutex);
    const UInt32 n = m_processBuffers->mNumberBuffers;
    // The type is a set of bits, so both suppressors can be on; this one runs first and the neural
    // one gets its result. The fixed block size is passed because the handles were created for it.
    if ((m_noiseSuppressionType & NORV_NOISE_SUPPRESSION_TYPE_SPEEX) && m_speexSuppressor) {
        for (UInt32 i = 0; i < n; ++i) {
            NoiseSuppressProcessFloat(m_speexSuppressor, kSpeex, channelData(m_processBuffers, i),
                                      static_cast<AUDIO_CHANNEL>(i), int(m_framesPerBuffer));
        }
    }
    if ((m_noiseSuppressionType & NORV_NOISE_SUPPRESSION_TYPE_NEURAL) && m_aiSuppressor) {
        for (UInt32 i = 0; i < n; ++i) {
            float* x = channelData(m_processBuffers, i);
            NoiseSuppressProcessFloat(m_aiSuppressor, kNeural, x, static_cast<AUDIO_CHANNEL>(i), int(m_framesPerBuffer));
            const UInt32 samples = m_processBuffers->mBuffers[i].mDataByteSize / 4;
            for (UInt32 s = 0; s < samples; ++s) {
                // A NaN would spread through the later stages and could stay in filters that
                // remember past samples, so it becomes silence here.
                if (std::isnan(x[s])) {
                    x[s] = 0.0f;
                }
            }
        }
    }
}

void AudioDeviceEngine::deesserProcess()
{
    std::lock_guard<std::mutex> lock(m_deesserMutex);
    if (!m_deesserEnabled) {
        return;
    }
    const uint32_t frames = blockFrames();
    // Bounded by both counts, as in the other per-channel stages: a channel without a processor
    // passes unchanged.
    for (UInt32 i = 0; i < m_processBuffers->mNumberBuffers && i < m_deessers.size(); ++i) {
        m_deessers[i]->process(channelData(m_processBuffers, i), long(frames));
    }
}

void AudioDeviceEngine::noiseGateProcess()
{
    std::lock_guard<std::mutex> lock(m_gateMutex);
    if (m_noiseGateType == NORV_NOISE_GATE_TYPE_OFF) {
        return;
    }
    // setNoiseGateType can end up with fewer gates than channels when a creation fails; the
    // remaining channels are then left ungated.
    for (UInt32 i = 0; i < m_processBuffers->mNumberBuffers && i < m_noiseGates.size(); ++i) {
        TransferAudioData(m_noiseGates[i], channelData(m_processBuffers, i), int(m_framesPerBuffer));
    }
}

void AudioDeviceEngine::equalizerProcess()
{
    std::lock_guard<std::mutex> lock(m_equalizerMutex);
    if (!m_equalizerEnabled) {
        return;
    }
    const uint32_t frames = blockFrames();
    for (UInt32 i = 0; i < m_processBuffers->mNumberBuffers && i < m_equalizers.size(); ++i) {
        m_equalizers[i]->process(channelData(m_processBuffers, i), int(frames));
    }
}

void AudioDeviceEngine::sonicfxProcess()
{
    // Also false when there is no voice effect, so the pointer used below is valid.
    if (!isSonicfxEnabled()) {
        return;
    }
    const uint32_t frames = blockFrames();
    for (UInt32 i = 0; i < m_processBuffers->mNumberBuffers; ++i) {
        // One effect object serves all channels and is told which channel it gets, unlike the
        // stages that hold one processor per channel.
        m_voiceEffect->process(channelData(m_processBuffers, i), long(frames), int(i));
    }
}

void AudioDeviceEngine::amplifyProcess()
{
    std::lock_guard<std::mutex> lock(m_amplifierMutex);
    if (!m_amplifyEnabled) {
        return;
    }
    const uint32_t frames = blockFrames();
    for (UInt32 i = 0; i < m_processBuffers->mNumberBuffers && i < m_amplifiers.size(); ++i) {
        m_amplifiers[i]->process(channelData(m_processBuffers, i), long(frames));
    }
}

void AudioDeviceEngine::voiceChangerProcess()
{
    std::lock_guard<std::mutex> lock(m_voiceChangerMutex);
    if (!m_voiceChangerEnabled || !m_voiceChangerTrack) {
        return;
    }
    // The track is pointed at the working buffers for this block, so the voice changer gets the
    // samples without a copy and its result is found where the next stages look.
    m_voiceChangerTrack->frames = int32_t(blockFrames());
    const UInt32 n = std::min<UInt32>(m_processBuffers->mNumberBuffers, UInt32(m_voiceChangerChannels.size()));
    for (UInt32 i = 0; i < n; ++i) {
        m_voiceChangerChannels[i] = channelData(m_processBuffers, i);
    }
    m_voiceChanger.process(m_voiceChangerTrack.get());
}

void AudioDeviceEngine::levelProcess()
{
    std::lock_guard<std::mutex> lock(m_levelMutex);
    const uint32_t frames = blockFrames();
    // This stage has no switch of its own: startLocked creates it, and at the default level of 100
    // the ratio is 1.0.
    for (UInt32 i = 0; i < m_processBuffers->mNumberBuffers && i < m_levelAmplifiers.size(); ++i) {
        m_levelAmplifiers[i]->process(channelData(m_processBuffers, i), long(frames));
    }
}

void AudioDeviceEngine::compressorProcess()
{
    // No separate flag exists; an empty list means the compressor is off.
    std::lock_guard<std::mutex> lock(m_compressorMutex);
    if (m_compressors.empty()) {
        return;
    }
    AudioCompressorAudioProcessFloat(m_compressors[0], channelData(m_processBuffers, 0), AUDIO_CHANNEL_0);
    // The second channel is treated only when both its buffer and its compressor exist. Channels
    // beyond the second are not compressed.
    if (m_processBuffers->mNumberBuffers >= 2 && m_compressors.size() >= 2) {
        AudioCompressorAudioProcessFloat(m_compressors[1], channelData(m_processBuffers, 1), AUDIO_CHANNEL_1);
    }
}

void AudioDeviceEngine::limiterProcess()
{
    std::lock_guard<std::mutex> lock(m_limiterMutex);
    // The last stage that alters the block, so it also acts on gain added by the amplifier, the
    // level and the compressor.
    for (UInt32 i = 0; i < m_processBuffers->mNumberBuffers && i < m_limiters.size(); ++i) {
        LimiterAudioProcessFloat(m_limiters[i], channelData(m_processBuffers, i), int(m_framesPerBuffer));
    }
}

void AudioDeviceEngine::pushFrequencyStrengthBuffer()
{
    std::lock_guard<std::mutex> lock(m_strengthMutex);
    const UInt32 n = std::min<UInt32>(channelCount(), UInt32(m_strengthWindows.size()));
    for (UInt32 i = 0; i < n && i < m_processBuffers->mNumberBuffers; ++i) {
        // The window slides: it drops its oldest samples by itself, so the analyser finds the
        // latest ones whenever it is asked.
        m_strengthWindows[i]->push(m_processBuffers->mBuffers[i].mData, m_processBuffers->mBuffers[i].mDataByteSize);
    }
}

void AudioDeviceEngine::pushCancellingBuffer()
{
    std::lock_guard<std::mutex> lock(m_echoMutex);
    if (!m_echoCancellingEnabled) {
        return;
    }
    const UInt32 n = std::min<UInt32>(channelCount(), UInt32(m_echoReferenceQueues.size()));
    for (UInt32 i = 0; i < n && i < m_processBuffers->mNumberBuffers; ++i) {
        AudioQueueBuffer& queue = *m_echoReferenceQueues[i];
        const UInt32 bytes = m_processBuffers->mBuffers[i].mDataByteSize;
        // A full queue gives up one block's worth of its content first, so the reference keeps
        // moving on instead of refusing new audio.
        if (queue.full()) {
            queue.pop(bytes);
        }
        queue.push(m_processBuffers->mBuffers[i].mData, bytes);
    }
}

namespace {

// Whole blocks only: a ring that cannot take the block (its player fell three blocks behind)
// drops it, so that what is played never loses its sample alignment.
void storeBlock(AudioRingBuffer& ring, const AudioBuffer& buffer)
{
    if (ring.writable() >= buffer.mDataByteSize) {
        ring.store(buffer.mData, buffer.mDataByteSize);
    }
}

} // namespace

void AudioDeviceEngine::pushMonitorBuffer()
{
    {
        // The lock covers the flag alone and is released before the copying. setMonitorEnable
        // raises the flag after the rings exist and lowers it before they are cleared.
        std::lock_guard<std::mutex> lock(m_monitorMutex);
        if (!m_monitorEnabled) {
            return;
        }
    }
    for (UInt32 i = 0; i < m_processBuffers->mNumberBuffers && i < m_monitorRings.size(); ++i) {
        storeBlock(*m_monitorRings[i], m_processBuffers->mBuffers[i]);
    }
}

void AudioDeviceEngine::pushOutputBuffer()
{
    for (UInt32 i = 0; i < m_processBuffers->mNumberBuffers && i < m_outputRings.size(); ++i) {
        storeBlock(*m_outputRings[i], m_processBuffers->mBuffers[i]);
    }
}

namespace {

// A whole block left waiting after each of this many plays (a quarter of a second of 10 ms
// blocks) is a standing delay, not a late play: the oldest block goes.
constexpr int kBacklogPatience = 25;

// Fills a play callback's buffers from the rings and pads with silence what is not there. If a
// ring yields 960 of 1920 bytes, the last 960 are zeroed; a channel without a ring gets silence
// throughout.
void drain(std::vector<std::unique_ptr<AudioRingBuffer>>& rings, AudioBufferList* data)
{
    for (UInt32 i = 0; data && i < data->mNumberBuffers; ++i) {
        AudioBuffer& buffer = data->mBuffers[i];
        uint32_t got = 0;
        if (i < rings.size()) {
            got = rings[i]->fetchKeepingUp(buffer.mData, buffer.mDataByteSize, kBacklogPatience);
        }
        std::memset(static_cast<uint8_t*>(buffer.mData) + got, 0, buffer.mDataByteSize - got);
    }
}

} // namespace

OSStatus AudioDeviceEngine::outputCallback(void* engine, AudioUnitRenderActionFlags*, const AudioTimeStamp*, UInt32,
                                           UInt32, AudioBufferList* data)
{
    // Runs on the output device's own thread and takes no engine lock, so it cannot be held up by
    // a control call. That is why the rings must exist before the device starts and outlive its
    // stop.
    drain(static_cast<AudioDeviceEngine*>(engine)->m_outputRings, data);
    return noErr;
}

OSStatus AudioDeviceEngine::monitorCallback(void* engine, AudioUnitRenderActionFlags*, const AudioTimeStamp*, UInt32,
                                            UInt32, AudioBufferList* data)
{
    // The same arrangement for the monitor: setMonitorEnable makes its rings before the device
    // starts and clears them after the stop.
    drain(static_cast<AudioDeviceEngine*>(engine)->m_monitorRings, data);
    return noErr;
}

// --- stage switches -------------------------------------------------------------------------

void AudioDeviceEngine::disposeSuppressors()
{
    // The caller holds m_suppressionMutex. Setting the pointers to null lets
    // setNoiseSuppressionType create the suppressors anew.
    if (m_speexSuppressor) {
        DisposeNoiseSuppression(kSpeex, m_speexSuppressor);
        m_speexSuppressor = nullptr;
    }
    if (m_aiSuppressor) {
        DisposeNoiseSuppression(kNeural, m_aiSuppressor);
        m_aiSuppressor = nullptr;
    }
}

// Answers true even when no suppressor could be made; the type then stays as it was, so
// getNoiseSuppressionType tells what is in force. Taking one bit away leaves its handle allocated
// but unused until the type is set to none.
bool AudioDeviceEngine::setNoiseSuppressionType(NORV_NOISE_SUPPRESSION_TYPE type)
{
    std::lock_guard<std::mutex> lock(m_suppressionMutex);
    if (type == NORV_NOISE_SUPPRESSION_TYPE_NONE) {
        disposeSuppressors();
        m_noiseSuppressionType = type;
        return true;
    }
    if (rate() == 0) {
        return true; // never started: nothing can be made yet, the type stays
    }
    if ((type & NORV_NOISE_SUPPRESSION_TYPE_SPEEX) && !m_speexSuppressor) {
        m_speexSuppressor = CreateNoiseSuppression(kSpeex, int(m_framesPerBuffer), rate());
        if (!m_speexSuppressor) {
            return true;
        }
        // Hands over the value remembered by setNoiseSuppressionParam, which may have been called
        // before this handle existed.
        SetNoiseSuppressVolume(m_speexSuppressor, kSpeex, m_noiseSuppressionParam);
    }
    if ((type & NORV_NOISE_SUPPRESSION_TYPE_NEURAL) && !m_aiSuppressor) {
        m_aiSuppressor = CreateNoiseSuppression(kNeural, int(m_framesPerBuffer), rate());
        if (!m_aiSuppressor) {
            return true;
        }
    }
    // Stored last, after the handles it asks for exist, so the chain step does not get a type
    // without its suppressor.
    m_noiseSuppressionType = type;
    return true;
}

bool AudioDeviceEngine::getNoiseSuppressionType(NORV_NOISE_SUPPRESSION_TYPE& type)
{
    return readLocked(m_suppressionMutex, m_noiseSuppressionType, type);
}

void AudioDeviceEngine::disposeGates()
{
    // The caller holds m_gateMutex. The handles are raw pointers, so emptying the vector without
    // this loop would leak them.
    for (void* gate : m_noiseGates) {
        DisposeInstance(gate);
    }
    m_noiseGates.clear();
}

bool AudioDeviceEngine::setNoiseGateType(NORV_NOISE_GATE_TYPE type)
{
    if (type != NORV_NOISE_GATE_TYPE_OFF && type != NORV_NOISE_GATE_TYPE_ON) {
        return false;
    }
    std::lock_guard<std::mutex> lock(m_gateMutex);
    if (type == NORV_NOISE_GATE_TYPE_OFF) {
        disposeGates();
    } else if (m_noiseGates.empty()) {
        // One gate per channel, made only when there are none, so a repeated switch-on keeps the
        // running ones. Before the first start there may be no channels and hence no gates; a
        // later switch-on tries again.
        for (UInt32 i = 0; i < channelCount(); ++i) {
            void* gate = CreateInstance(0, rate(), 1);
            if (!gate) {
                break;
            }
            // A new gate gets the whole remembered setting before it joins the list that the chain
            // uses.
            SetNoisetGateFilterData(gate, m_noiseGateSetting);
            UseNoiseGateFilter(gate, 0, true);
            m_noiseGates.push_back(gate);
        }
    }
    m_noiseGateType = type;
    return true;
}

bool AudioDeviceEngine::getNoiseGateType(NORV_NOISE_GATE_TYPE& type)
{
    return readLocked(m_gateMutex, m_noiseGateType, type);
}

// Switching off always succeeds and forgets the reference audio. Switching on answers false if the
// canceller already exists, if no rate is known yet or if the creation fails.
bool AudioDeviceEngine::setAcousticEchoCancellingEnable(bool on)
{
    std::lock_guard<std::mutex> lock(m_echoMutex);
    if (!on) {
        if (m_echoCanceller) {
            DisposeAcousticEchoCancelling(m_echoCancellerType, m_echoCanceller);
            m_echoCanceller = nullptr;
        }
        m_echoReferenceQueues.clear();
        m_echoCancellingEnabled = false;
        return true;
    }
    if (m_echoCanceller || rate() == 0) {
        return false;
    }
    m_echoCanceller = CreateAcousticEchoCancelling(m_echoCancellerType, int(m_framesPerBuffer), rate(), rate());
    if (!m_echoCanceller) {
        return false;
    }
    m_echoReferenceQueues.clear();
    for (UInt32 i = 0; i < channelCount(); ++i) {
        // Room for five blocks of reference per channel, 9600 bytes for 1920-byte blocks.
        m_echoReferenceQueues.push_back(std::make_unique<AudioQueueBuffer>(5 * m_bytesPerBuffer));
    }
    m_echoCancellingEnabled = true;
    return true;
}

bool AudioDeviceEngine::getAcousticEchoCancellingEnable(bool& on)
{
    return readLocked(m_echoMutex, m_echoCancellingEnabled, on);
}

// Common switch for deesser, amplifier and equalizer. Processors are made or dropped on a real
// change only; the create functions append, so a second switch-on without this test would double
// them. They run with the stage's mutex held and must not take it again.
bool AudioDeviceEngine::switchStage(std::mutex& mutex, bool on, bool& enabled, void (AudioDeviceEngine::*create)(),
                                    void (AudioDeviceEngine::*clear)())
{
    std::lock_guard<std::mutex> lock(mutex);
    if (on != enabled) {
        (this->*(on ? create : clear))();
        enabled = on;
    }
    return true;
}

void AudioDeviceEngine::createDeesser()
{
    // Each new processor takes the remembered settings, so values set while the stage was off take
    // effect when it is switched on.
    for (UInt32 i = 0; i < channelCount(); ++i) {
        auto d = std::make_unique<voxdsp::Deesser>(rate());
        d->setThreshold(m_deesserThreshold);
        d->setFrequency(m_deesserFrequency);
        d->setEnhanceVocal(m_deesserEnhance);
        d->setAttackTime(m_deesserAttack);
        d->setReleaseTime(m_deesserRelease);
        m_deessers.push_back(std::move(d));
    }
}
void AudioDeviceEngine::clearDeesser() { m_deessers.clear(); }

bool AudioDeviceEngine::setDeesserEnable(bool on)
{
    return switchStage(m_deesserMutex, on, m_deesserEnabled, &AudioDeviceEngine::createDeesser, &AudioDeviceEngine::clearDeesser);
}

bool AudioDeviceEngine::getDeesserEnable(bool& on)
{
    return readLocked(m_deesserMutex, m_deesserEnabled, on);
}

void AudioDeviceEngine::createAmplify()
{
    for (UInt32 i = 0; i < channelCount(); ++i) {
        auto a = std::make_unique<sonicfx::Amplify>();
        // The amplifier works with the gain set here, while the level stage uses setRatio on the
        // same class.
        a->setAmp(float(m_amplifyAmp));
        m_amplifiers.push_back(std::move(a));
    }
}
void AudioDeviceEngine::clearAmplify() { m_amplifiers.clear(); }

bool AudioDeviceEngine::setAmplifyEnable(bool on)
{
    return switchStage(m_amplifierMutex, on, m_amplifyEnabled, &AudioDeviceEngine::createAmplify, &AudioDeviceEngine::clearAmplify);
}

bool AudioDeviceEngine::getAmplifyEnable(bool& on)
{
    return readLocked(m_amplifierMutex, m_amplifyEnabled, on);
}

void AudioDeviceEngine::createEqualizer()
{
    for (UInt32 i = 0; i < channelCount(); ++i) {
        auto eq = std::make_unique<sonicfx::EqualizerNBand>(rate(), m_equalizerBandCount);
        for (int band = 0; band < m_equalizerBandCount; ++band) {
            // Only bands the caller has set are overridden; a band missing from a map keeps the
            // equalizer's own value, which is also what the getters report for it.
            auto g = m_equalizerGains.find(band);
            if (g != m_equalizerGains.end()) {
                eq->setGain(band, g->second);
            }
            auto f = m_equalizerFrequencies.find(band);
            if (f != m_equalizerFrequencies.end()) {
                eq->setFrequency(band, f->second);
            }
            auto w = m_equalizerWidths.find(band);
            if (w != m_equalizerWidths.end()) {
                eq->setWidth(band, w->second);
            }
        }
        m_equalizers.push_back(std::move(eq));
    }
}
void AudioDeviceEngine::clearEqualizer() { m_equalizers.clear(); }

bool AudioDeviceEngine::setEqualizerEnable(bool on)
{
    return switchStage(m_equalizerMutex, on, m_equalizerEnabled, &AudioDeviceEngine::createEqualizer, &AudioDeviceEngine::clearEqualizer);
}

bool AudioDeviceEngine::getEqualizerEnable(bool& on)
{
    return readLocked(m_equalizerMutex, m_equalizerEnabled, on);
}

void AudioDeviceEngine::disposeCompressors()
{
    // The caller holds m_compressorMutex. Each handle is disposed of before its entry is erased.
    while (!m_compressors.empty()) {
        DisposeAudioCompressor(m_compressors.front());
        m_compressors.erase(m_compressors.begin());
    }
}

bool AudioDeviceEngine::enableAudioCompressor(bool on)
{
    std::lock_guard<std::mutex> lock(m_compressorMutex);
    if (!on) {
        disposeCompressors();
    } else if (m_compressors.empty()) {
        for (UInt32 i = 0; i < channelCount(); ++i) {
            void* c = CreateAudioCompressor(rate(), int(m_framesPerBuffer));
            if (!c) {
                // Handles made so far are kept. If the first creation fails the list stays empty,
                // and isEnableAudioCompressor then reports off although this call answers true.
                break;
            }
            SetAudioCompressorSetting(c, m_compressorRatio, float(m_compressorThreshold), m_compressorAttack,
                                      m_compressorRelease, float(m_compressorGain));
            m_compressors.push_back(c);
        }
    }
    return true;
}

bool AudioDeviceEngine::isEnableAudioCompressor(bool& on)
{
    std::lock_guard<std::mutex> lock(m_compressorMutex);
    on = !m_compressors.empty();
    return true;
}

void AudioDeviceEngine::disposeLimiters()
{
    while (!m_limiters.empty()) {
        DisposeLimtier(m_limiters.front());
        m_limiters.erase(m_limiters.begin());
    }
}

bool AudioDeviceEngine::enableAudioLimiter(bool on)
{
    std::lock_guard<std::mutex> lock(m_limiterMutex);
    if (!on) {
        disposeLimiters();
    } else if (m_limiters.empty()) {
        for (UInt32 i = 0; i < channelCount(); ++i) {
            void* l = CreateLimiter(rate(), 1, int(m_framesPerBuffer));
            if (!l) {
                break;
            }
            SetLimiterSetting(l, m_limiterThreshold, m_limiterRelease);
            m_limiters.push_back(l);
        }
    }
    return true;
}

bool AudioDeviceEngine::isEnableAudioLimiter(bool& on)
{
    std::lock_guard<std::mutex> lock(m_limiterMutex);
    on = !m_limiters.empty();
    return true;
}

void AudioDeviceEngine::enablePitch(bool on)
{
    // The effect object exists from startLocked to stopLocked. Outside that span this does nothing
    // and the getter answers false, so the effects have to be switched on again after each start.
    if (m_voiceEffect) {
        m_voiceEffect->setPitchEnable(on);
    }
}
bool AudioDeviceEngine::isEnablePitch() { return m_voiceEffect && m_voiceEffect->getPitchEnable(); }
void AudioDeviceEngine::enableReverb(bool on)
{
    if (m_voiceEffect) {
        m_voiceEffect->setReverbEnable(on);
    }
}
bool AudioDeviceEngine::isReverbPitch() { return m_voiceEffect && m_voiceEffect->getReverbEnable(); }
void AudioDeviceEngine::enableEcho(bool on)
{
    if (m_voiceEffect) {
        m_voiceEffect->setEchoEnable(on);
    }
}
bool AudioDeviceEngine::isEnableEcho() { return m_voiceEffect && m_voiceEffect->getEchoEnable(); }

bool AudioDeviceEngine::isSonicfxEnabled()
{
    // One active effect is enough to bring the shared effect object into the chain.
    return m_voiceEffect
           && (m_voiceEffect->getEchoEnable() || m_voiceEffect->getPitchEnable() || m_voiceEffect->getReverbEnable());
}

bool AudioDeviceEngine::enableVoiceChanger(bool on)
{
    std::lock_guard<std::mutex> lock(m_voiceChangerMutex);
    // Only a flag, which stopLocked does not reset. It takes effect once startLocked has made the
    // track, so it may be set before the engine starts.
    m_voiceChangerEnabled = on;
    return true;
}

bool AudioDeviceEngine::isEnableVoiceChanger(bool& on)
{
    return readLocked(m_voiceChangerMutex, m_voiceChangerEnabled, on);
}

bool AudioDeviceEngine::setChangerResourcePath(const char* path)
{
    std::lock_guard<std::mutex> lock(m_voiceChangerMutex);
    m_voiceChanger.setResourcePath(path);
    return true;
}

bool AudioDeviceEngine::loadChangerConfigFile(const char* path)
{
    // The lock keeps voiceChangerProcess from working with a half-loaded configuration; a capture
    // callback that arrives meanwhile waits for it. A null path answers false.
    std::lock_guard<std::mutex> lock(m_voiceChangerMutex);
    return path && m_voiceChanger.loadConfigFile(path);
}

bool AudioDeviceEngine::loadChangerConfigString(const char* json)
{
    std::lock_guard<std::mutex> lock(m_voiceChangerMutex);
    return json && m_voiceChanger.loadConfigString(json);
}

bool AudioDeviceEngine::setAudioMute(bool mute)
{
    std::lock_guard<std::mutex> lock(m_muteMutex);
    m_muted = mute;
    // The clearing is left to the capture callback, which owns the working buffers while audio
    // runs. If muting ends before that cycle, the render simply fills the cleared buffer again.
    if (mute) {
        m_clearOnNextCycle = true;
    }
    return true;
}

bool AudioDeviceEngine::getAudioMute(bool& mute)
{
    return readLocked(m_muteMutex, m_muted, mute);
}

// --- stage parameters -----------------------------------------------------------------------

#define VOX_CONSTANTS(Class, Name, T, lo, hi, st, def)                                                              \
    void Class::get##Name##Range(T& minimum, T& maximum)                                                            \
    {                                                                                                               \
        minimum = lo;                                                                                               \
        maximum = hi;                                                                                               \
    }                                                                                                               \
    void Class::get##Name##Step(T& step) { step = st; }                                                             \
    void Class::get##Name##Default(T& value) { value = def; }

// The numbers are minimum, maximum, step and default, so this line offers -60 to 0 in steps of 1,
// starting from 0. They describe the parameters to callers; the setters further down take the
// value as given.
VOX_CONSTANTS(AudioDeviceEngine, NoiseSuppressionParam, int, -60, 0, 1, 0)
VOX_CONSTANTS(AudioDeviceEngine, NoiseGateCloseThreshold, int, -96, 0, 1, -26)
VOX_CONSTANTS(AudioDeviceEngine, NoiseGateOpenThreshold, int, -96, 0, 1, -32)
VOX_CONSTANTS(AudioDeviceEngine, NoiseGateAttackTime, int, 0, 10000, 1, 25)
VOX_CONSTANTS(AudioDeviceEngine, NoiseGateHoldTime, int, 0, 10000, 1, 200)
VOX_CONSTANTS(AudioDeviceEngine, NoiseGateReleaseTime, int, 30, 10000, 1, 150)
VOX_CONSTANTS(AudioDeviceEngine, DeesserThreshold, int, -60, 0, 1, -40)
VOX_CONSTANTS(AudioDeviceEngine, DeesserFrequency, int, 1000, 12000, 1, 4300)
VOX_CONSTANTS(AudioDeviceEngine, DeesserEnhanceVocal, int, -20, 20, 1, 0)
VOX_CONSTANTS(AudioDeviceEngine, DeesserAttackTime, int, 1, 500, 1, 200)
VOX_CONSTANTS(AudioDeviceEngine, DeesserReleaseTime, int, 1, 1000, 1, 3)
VOX_CONSTANTS(AudioDeviceEngine, AmplifyAmp, int, -50, 50, 1, 0)
VOX_CONSTANTS(AudioDeviceEngine, AudioLevel, int, 0, 100, 1, 100)
VOX_CONSTANTS(AudioDeviceEngine, AudioCompressorRatio, int, 1, 32, 1, 10)
VOX_CONSTANTS(AudioDeviceEngine, AudioCompressorThreshold, int, -60, 0, 1, -18)
VOX_CONSTANTS(AudioDeviceEngine, AudioCompressorAttackTime, int, 1, 500, 1, 6)
VOX_CONSTANTS(AudioDeviceEngine, AudioCompressorReleaseTime, int, 30, 1000, 1, 60)
VOX_CONSTANTS(AudioDeviceEngine, AudioCompressorOutputGain, int, -32, 32, 1, 0)
VOX_CONSTANTS(AudioDeviceEngine, LimiterThreshold, int, -60, 0, 1, -6)
VOX_CONSTANTS(AudioDeviceEngine, LimiterRelease, int, 30, 1000, 1, 60)
VOX_CONSTANTS(AudioDeviceEngine, EqualizerFrequency, double, 0.0, 20000.0, 1.0, 20.0)
VOX_CONSTANTS(AudioDeviceEngine, EqualizerWidth, double, 0.0, 10000.0, 1.0, 20.0)
VOX_CONSTANTS(AudioDeviceEngine, EqualizerGain, double, -24.0, 12.0, 1.0, 1.0)
VOX_CONSTANTS(AudioDeviceEngine, PitchSemiTones, int, -12, 12, 1, 0)
VOX_CONSTANTS(AudioDeviceEngine, RoomSize, float, 0.0f, 1.0f, 0.01f, 0.5f)
VOX_CONSTANTS(AudioDeviceEngine, Damp, float, 0.0f, 1.0f, 0.01f, 0.2f)
VOX_CONSTANTS(AudioDeviceEngine, Wet, float, 0.0f, 1.0f, 0.01f, 0.5f)
VOX_CONSTANTS(AudioDeviceEngine, Dry, float, 0.0f, 1.0f, 0.01f, 0.5f)
VOX_CONSTANTS(AudioDeviceEngine, Delay, int, 0, 1000, 1, 1)
VOX_CONSTANTS(AudioDeviceEngine, Intensity, float, 0.0f, 1.0f, 0.01f, 0.0f)
VOX_CONSTANTS(AudioDeviceEngine, Feedback, float, 0.0f, 1.0f, 0.01f, 0.0f)
#undef VOX_CONSTANTS

bool AudioDeviceEngine::setNoiseSuppressionParam(int value)
{
    std::lock_guard<std::mutex> lock(m_suppressionMutex);
    // A value the live suppressor refuses is not remembered. Without a suppressor it is accepted
    // and applied when one is created.
    if (m_speexSuppressor && !SetNoiseSuppressVolume(m_speexSuppressor, kSpeex, value)) {
        return false;
    }
    m_noiseSuppressionParam = value;
    return true;
}
bool AudioDeviceEngine::getNoiseSuppressionParam(int& value)
{
    return readLocked(m_suppressionMutex, m_noiseSuppressionParam, value);
}

void AudioDeviceEngine::applyGateSetting()
{
    // One library call takes the complete setting, so a change to a single field sends the whole
    // structure to each gate.
    std::lock_guard<std::mutex> lock(m_gateMutex);
    for (void* gate : m_noiseGates) {
        SetNoisetGateFilterData(gate, m_noiseGateSetting);
    }
}

// Makes a setter and getter per field of the gate setting. The setter must not hold m_gateMutex
// when it calls applyGateSetting, which takes that mutex itself.
#define VOX_GATE_PARAM(Name, field)                                                                                 \
    bool AudioDeviceEngine::set##Name(int value)                                                                    \
    {                                                                                                               \
        m_noiseGateSetting.field = value;                                                                           \
        applyGateSetting();                                                                                         \
        return true;                                                                                                \
    }                                                                                                               \
    bool AudioDeviceEngine::get##Name(int& value)                                                                   \
    {                                                                                                               \
        value = m_noiseGateSetting.field;                                                                           \
        return true;                                                                                                \
    }
VOX_GATE_PARAM(NoiseGateCloseThreshold, closeThreshold)
VOX_GATE_PARAM(NoiseGateOpenThreshold, openThreshold)
VOX_GATE_PARAM(NoiseGateAttackTime, attackTime)
VOX_GATE_PARAM(NoiseGateHoldTime, holdTime)
VOX_GATE_PARAM(NoiseGateReleaseTime, releaseTime)
#undef VOX_GATE_PARAM

#define VOX_DEESSER_PARAM(Name, field, setter)                                                                      \
    bool AudioDeviceEngine::set##Name(int value)                                                                    \
    {                                                                                                               \
        std::lock_guard<std::mutex> lock(m_deesserMutex);                                                           \
        field = value;                                                                                              \
        for (auto& d : m_deessers) {                                                                                \
            d->setter(value);                                                                                       \
        }                                                                                                           \
        return true;                                                                                                \
    }                                                                                                               \
    bool AudioDeviceEngine::get##Name(int& value)                                                                   \
    {                                                                                                               \
        std::lock_guard<std::mutex> lock(m_deesserMutex);                                                           \
        value = field;                                                                                              \
        return true;                                                                                                \
    }
VOX_DEESSER_PARAM(DeesserThreshold, m_deesserThreshold, setThreshold)
VOX_DEESSER_PARAM(DeesserFrequency, m_deesserFrequency, setFrequency)
VOX_DEESSER_PARAM(DeesserEnhanceVocal, m_deesserEnhance, setEnhanceVocal)
VOX_DEESSER_PARAM(DeesserAttackTime, m_deesserAttack, setAttackTime)
VOX_DEESSER_PARAM(DeesserReleaseTime, m_deesserRelease, setReleaseTime)
#undef VOX_DEESSER_PARAM

bool AudioDeviceEngine::setAmplifyAmp(int value)
{
    std::lock_guard<std::mutex> lock(m_amplifierMutex);
    // Kept for createAmplify as well, so the value outlives switching the stage off and on; live
    // processors get it at once.
    m_amplifyAmp = value;
    for (auto& a : m_amplifiers) {
        a->setAmp(float(value));
    }
    return true;
}
bool AudioDeviceEngine::getAmplifyAmp(int& value)
{
    return readLocked(m_amplifierMutex, m_amplifyAmp, value);
}

bool AudioDeviceEngine::setAudioLevel(int value)
{
    std::lock_guard<std::mutex> lock(m_levelMutex);
    m_audioLevel = value;
    for (auto& a : m_levelAmplifiers) {
        // Percent to ratio: 50 halves the samples' ratio to 0.5, and 0 gives 0.
        a->setRatio(float(value) / 100.0f);
    }
    return true;
}
bool AudioDeviceEngine::getAudioLevel(int& value)
{
    return readLocked(m_levelMutex, m_audioLevel, value);
}

// Sends all five values, since the library takes them in one call; the caller holds
// m_compressorMutex. It stops at the first refusal. With the compressor off there is nothing to
// refuse, so the answer is true.
bool AudioDeviceEngine::applyCompressorSetting()
{
    for (void* c : m_compressors) {
        if (!SetAudioCompressorSetting(c, m_compressorRatio, float(m_compressorThreshold), m_compressorAttack,
                                       m_compressorRelease, float(m_compressorGain))) {
            return false;
        }
    }
    return true;
}

// The field is changed first because applyCompressorSetting reads it from the member. On a refusal
// the old value is put back, so the getter does not report a setting that was turned down.
#define VOX_COMPRESSOR_PARAM(Name, field)                                                                           \
    bool AudioDeviceEngine::set##Name(int value)                                                                    \
    {                                                                                                               \
        std::lock_guard<std::mutex> lock(m_compressorMutex);                                                        \
        const int32_t old = field;                                                                                  \
        field = value;                                                                                              \
        if (!applyCompressorSetting()) {                                                                            \
            field = old;                                                                                            \
            return false;                                                                                           \
        }                                                                                                           \
        return true;                                                                                                \
    }                                                                                                               \
    bool AudioDeviceEngine::get##Name(int& value)                                                                   \
    {                                                                                                               \
        std::lock_guard<std::mutex> lock(m_compressorMutex);                                                        \
        value = field;                                                                                              \
        return true;                                                                                                \
    }
VOX_COMPRESSOR_PARAM(AudioCompressorRatio, m_compressorRatio)
VOX_COMPRESSOR_PARAM(AudioCompressorThreshold, m_compressorThreshold)
VOX_COMPRESSOR_PARAM(AudioCompressorAttackTime, m_compressorAttack)
VOX_COMPRESSOR_PARAM(AudioCompressorReleaseTime, m_compressorRelease)
VOX_COMPRESSOR_PARAM(AudioCompressorOutputGain, m_compressorGain)
#undef VOX_COMPRESSOR_PARAM

void AudioDeviceEngine::applyLimiterSetting()
{
    // The caller holds m_limiterMutex. Unlike with the compressor, a refused value is not reported
    // and the member keeps it.
    for (void* l : m_limiters) {
        SetLimiterSetting(l, m_limiterThreshold, m_limiterRelease);
    }
}

bool AudioDeviceEngine::setLimiterThreshold(int value)
{
    std::lock_guard<std::mutex> lock(m_limiterMutex);
    m_limiterThreshold = value;
    applyLimiterSetting();
    return true;
}
bool AudioDeviceEngine::getLimiterThreshold(int& value)
{
    return readLocked(m_limiterMutex, m_limiterThreshold, value);
}
bool AudioDeviceEngine::setLimiterRelease(int value)
{
    std::lock_guard<std::mutex> lock(m_limiterMutex);
    m_limiterRelease = value;
    applyLimiterSetting();
    return true;
}
bool AudioDeviceEngine::getLimiterRelease(int& value)
{
    return readLocked(m_limiterMutex, m_limiterRelease, value);
}

bool AudioDeviceEngine::setEqualizerBand(int count)
{
    if (count < 1 || count > kMaxEqualizerBands) {
        return false;
    }
    // The same count returns early, which keeps the band settings that a real change below would
    // discard.
    if (count == m_equalizerBandCount) {
        return true;
    }
    std::lock_guard<std::mutex> lock(m_equalizerMutex);
    m_equalizerBandCount = count;
    // Settings are stored by band number, and a number stands for another part of the spectrum
    // once the count changes, so they are dropped.
    m_equalizerGains.clear();
    m_equalizerFrequencies.clear();
    m_equalizerWidths.clear();
    // Rebuilt under the lock the chain step takes, so a capture callback meets either the old set
    // or the complete new one.
    if (m_equalizerEnabled) {
        clearEqualizer();
        createEqualizer();
    }
    return true;
}

bool AudioDeviceEngine::getEqualizerBand(int& count)
{
    count = m_equalizerBandCount;
    return true;
}

// The setter changes live equalizers and the map, from which createEqualizer restores the value
// later. The getter answers false while no equalizer exists, even for a stored band; otherwise it
// prefers the stored value and falls back to what the first channel's equalizer reports.
#define VOX_EQ_PARAM(Name, map)                                                                                     \
    bool AudioDeviceEngine::setEqualizer##Name(int band, double value)                                              \
    {                                                                                                               \
        std::lock_guard<std::mutex> lock(m_equalizerMutex);                                                         \
        for (auto& eq : m_equalizers) {                                                                             \
            eq->set##Name(band, value);                                                                             \
        }                                                                                                           \
        map[band] = value;                                                                                          \
        return true;                                                                                                \
    }                                                                                                               \
    bool AudioDeviceEngine::getEqualizer##Name(int band, double& value)                                             \
    {                                                                                                               \
        std::lock_guard<std::mutex> lock(m_equalizerMutex);                                                         \
        if (m_equalizers.empty()) {                                                                                 \
            return false;                                                                                           \
        }                                                                                                           \
        auto found = map.find(band);                                                                                \
        if (found != map.end()) {                                                                                   \
            value = found->second;                                                                                  \
        } else {                                                                                                    \
            m_equalizers[0]->get##Name(band, value);                                                                \
        }                                                                                                           \
        return true;                                                                                                \
    }
VOX_EQ_PARAM(Frequency, m_equalizerFrequencies)
VOX_EQ_PARAM(Width, m_equalizerWidths)
VOX_EQ_PARAM(Gain, m_equalizerGains)
#undef VOX_EQ_PARAM

#define VOX_FX(Name, T, none)                                                                                       \
    void AudioDeviceEngine::set##Name(T value)                                                                      \
    {                                                                                                               \
        if (m_voiceEffect) {                                                                                        \
            m_voiceEffect->set##Name(value);                                                                        \
        }                                                                                                           \
    }                                                                                                               \
    T AudioDeviceEngine::get##Name() { return m_voiceEffect ? m_voiceEffect->get##Name() : none; }
VOX_FX(PitchSemiTones, int, 0)
VOX_FX(RoomSize, float, 0.0f)
VOX_FX(Damp, float, 0.0f)
VOX_FX(Wet, float, 0.0f)
VOX_FX(Dry, float, 0.0f)
VOX_FX(Delay, int, 1)
VOX_FX(Intensity, float, 0.0f)
VOX_FX(Feedback, float, 0.0f)
#undef VOX_FX

// --- recording, replay, monitor, band strength ----------------------------------------------

void AudioDeviceEngine::clearRecordingData()
{
    // The caller holds m_recordMutex. The vector stores raw lists, so they must be released before
    // it is emptied; the replay position goes back too, as it indexes this vector.
    for (AudioBufferList* block : m_recordedBlocks) {
        releaseBufferList(block);
    }
    m_recordedBlocks.clear();
    m_replayIndex = 0;
}

void AudioDeviceEngine::updateRecordDuration()
{
    // Milliseconds, at 10 per block: 250 blocks are 2500.
    m_recordDuration = int32_t(m_recordedBlocks.size() * 10);
}

bool AudioDeviceEngine::enableWriteAudioBuffer(bool on)
{
    std::lock_guard<std::mutex> lock(m_recordMutex);
    if (on) {
        // A new recording ends a running replay together with the monitoring that went with it,
        // then discards the earlier recording.
        if (m_replaying) {
            m_replaying = false;
            m_replayIndex = 0;
            // Takes m_monitorMutex while m_recordMutex is held. Code that needs both must keep
            // this order; monitorCallback takes neither, so stopping the monitor device does not
            // wait for this lock.
            setMonitorEnable(false);
        }
        clearRecordingData();
        m_recording = true;
    } else {
        // The duration is worked out from the blocks stored, so switching off twice gives the same
        // value.
        updateRecordDuration();
        m_recording = false;
    }
    return true;
}

bool AudioDeviceEngine::enableReplayAudioBuffer(bool on)
{
    {
        std::lock_guard<std::mutex> lock(m_recordMutex);
        if (on) {
            // A replay ends a running recording first and fixes its length, so what has just been
            // recorded can be played at once. With nothing recorded the call answers false.
            if (m_recording) {
                updateRecordDuration();
                m_recording = false;
            }
            if (m_recordedBlocks.empty()) {
                return false;
            }
        }
        m_replaying = on;
        // Both switching on and off go back to the beginning; there is no resuming.
        m_replayIndex = 0;
    }
    // The monitor follows the replay so that it can be heard locally. Its result is not passed on:
    // the replay counts as started even if no monitor device could be opened.
    setMonitorEnable(on);
    return true;
}

bool AudioDeviceEngine::enableResetAudioBuffer(bool on)
{
    // Acts on true only; false is accepted and changes nothing.
    if (!on) {
        return true;
    }
    std::lock_guard<std::mutex> lock(m_recordMutex);
    // Both flags fall before the blocks are released, and under the same lock the audio thread
    // takes to use them.
    m_replaying = false;
    m_recording = false;
    clearRecordingData();
    m_recordDuration = 0;
    setMonitorEnable(false);
    return true;
}

bool AudioDeviceEngine::getAudioBufferInfo(int& duration, int& position)
{
    std::lock_guard<std::mutex> lock(m_recordMutex);
    if (m_recording) {
        duration = int(m_recordedBlocks.size() * 10);
        position = 0;
    } else {
        duration = m_recordDuration;
        // Start of the block played last, in milliseconds. The index already points to the next
        // block, hence the subtraction: after one block the position is 0, after five it is 40.
        position = m_replayIndex == 0 ? 0 : int(m_replayIndex * 10 - 10);
    }
    return true;
}

// Opens the default output as a second player of the processed block, or closes it. Asking for the
// state already in force answers true without touching the device.
bool AudioDeviceEngine::setMonitorEnable(bool on)
{
    {
        std::lock_guard<std::mutex> lock(m_monitorMutex);
        if (m_monitorEnabled == on) {
            return true;
        }
    }
    if (!on) {
        {
            std::lock_guard<std::mutex> lock(m_monitorMutex);
            // The flag falls first so that the capture callback stops filling the rings; the
            // device stops next because its callback reads them, and only then are they cleared.
            m_monitorEnabled = false;
        }
        m_monitorDevice.stop();
        m_monitorRings.clear();
        m_monitorDevice.closeDevice();
        return true;
    }
    if (!m_processBuffers) {
        return false; // not running: there is no format to play
    }
    // The default output is looked up at each switch-on, so a later change of the default is
    // followed only after switching off and on.
    m_monitorDevice = AudioDeviceList::getDefaultDevice(AudioDevice::DEVICE_TYPE_OUTPUT);
    if (m_monitorDevice.getType() == AudioDevice::DEVICE_TYPE_NONE) {
        return false;
    }
    if (!m_monitorDevice.openDevice()) {
        return false;
    }
    auto fail = [this] {
        m_monitorRings.clear();
        m_monitorDevice.closeDevice();
        return false;
    };
    // The monitor gets the chain's own client format, so blocks go through its rings as they are
    // and any conversion is left to the unit.
    if (!m_monitorDevice.setFormat(&m_streamFormat, kAudioUnitScope_Input)) {
        return fail();
    }
    m_monitorDevice.setFrameSize(m_framesPerBuffer);
    for (UInt32 i = 0; i < channelCount(); ++i) {
        // Made before the callback is installed, with the same three blocks of room as the main
        // output.
        m_monitorRings.push_back(std::make_unique<AudioRingBuffer>(3 * m_bytesPerBuffer));
    }
    if (!m_monitorDevice.setRenderCallback(&AudioDeviceEngine::monitorCallback, this) || !m_monitorDevice.start()) {
        return fail();
    }
    std::lock_guard<std::mutex> lock(m_monitorMutex);
    // Raised last, when rings and device are ready. Plays before this moment find empty rings and
    // give silence.
    m_monitorEnabled = true;
    return true;
}

bool AudioDeviceEngine::getMonitorEnable(bool& on)
{
    return readLocked(m_monitorMutex, m_monitorEnabled, on);
}

void AudioDeviceEngine::createStrengthBufferList()
{
    for (UInt32 i = 0; i < channelCount(); ++i) {
        // Capacities are in bytes, 4 per float sample: 1024 samples need 4096. The caller holds
        // m_strengthMutex and empties the lists first, as this appends.
        m_strengthWindows.push_back(std::make_unique<AudioSampleBuffer>(m_frequencyAnalyzeSampleCount * 4));
        m_strengthSnapshots.push_back(std::make_unique<AudioSampleBuffer>(m_frequencyAnalyzeSampleCount * 4));
    }
}

void AudioDeviceEngine::deleteStrengthBufferList()
{
    m_strengthWindows.clear();
    m_strengthSnapshots.clear();
}

bool AudioDeviceEngine::setFrequencyAnalyzeSampleCount(int samples)
{
    // The analyser needs a power of two; other counts would crash it or exhaust memory.
    if (samples < 64 || samples > 16384 || (samples & (samples - 1)) != 0) {
        // samples & (samples - 1) is 0 only for a power of two: 1024 & 1023 is 0, while 1000 & 999
        // is 992. A refused count leaves the analyser as it was and still answers true.
        return true;
    }
    std::lock_guard<std::mutex> lock(m_strengthMutex);
    if (m_frequencyAnalyzer) {
        DisposeAudioFrequencyAnalyzer(m_frequencyAnalyzer);
    }
    // Analyser, count and windows are replaced under one lock, so the window length matches what
    // the analyser expects.
    m_frequencyAnalyzer = CreateAudioFrequencyAnalyzer(rate(), samples);
    m_frequencyAnalyzeSampleCount = uint32_t(samples);
    deleteStrengthBufferList();
    createStrengthBufferList();
    return true;
}

// Copies each channel's latest samples, analyses the copies and returns the average strength per
// band over the channels. The caller's array must have room for kVoxMaxStrengthBands entries.
bool AudioDeviceEngine::getFrequencyStrength(int& sampleRate, int* strengths, int& count)
{
    std::vector<std::vector<float>> snapshots;
    void* analyzer = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_strengthMutex);
        for (size_t i = 0; i < m_strengthWindows.size() && i < m_strengthSnapshots.size(); ++i) {
            // The snapshot has the same capacity as the window, so a full window replaces its
            // earlier content entirely. The floats are then copied once more into local vectors,
            // which stay valid after the lock is released.
            m_strengthSnapshots[i]->push(m_strengthWindows[i]->getBuffer(), m_strengthWindows[i]->getBufferSize());
            const auto* f = reinterpret_cast<const float*>(m_strengthSnapshots[i]->getBuffer());
            snapshots.emplace_back(f, f + m_strengthSnapshots[i]->getBufferSize() / 4);
        }
        analyzer = m_frequencyAnalyzer;
        // The analysis below runs outside the lock on copies; the analyser itself is only
        // replaced by controls, which run on this same (the caller's) thread.
    }
    sampleRate = rate();
    std::vector<int> sum;
    for (const auto& samples : snapshots) {
        std::vector<int> bands;
        FrequencyStrengthAnalyze(analyzer, samples.data(), bands);
        // The first channel's bands start the sum and later ones are added band by band, up to the
        // shorter of the two lists.
        if (sum.empty()) {
            sum = bands;
        } else {
            for (size_t j = 0; j < sum.size() && j < bands.size(); ++j) {
                sum[j] += bands[j];
            }
        }
    }
    // Without windows or bands the count is 0 and the caller's array is not written, which also
    // keeps the division below from meeting zero channels.
    if (sum.empty() || snapshots.empty()) {
        count = 0;
        return true;
    }
    const int channels = int(snapshots.size());
    const size_t n = std::min<size_t>(sum.size(), size_t(kVoxMaxStrengthBands));
    for (size_t j = 0; j < n; ++j) {
        // Integer division drops the fraction: strengths of 7 and 8 on two channels give 7.
        strengths[j] = sum[j] / channels;
    }
    count = int(n);
    return true;
}

bool AudioDeviceEngine::getAudioDbValue(int& beforeNoiseGate, int& output)
{
    // Both values are those of the last block in which calculateDb found a sample to count;
    // stopping the engine does not reset them.
    beforeNoiseGate = m_beforeNoiseGateDb;
    output = m_outputDb;
    return true;
}

} // namespace voxbridge
