// The HAL output unit: bound to one device, input on element 1 and output on element 0, a
// client format per side (32-bit float, interleaved or not, any rate: the backend converts to
// the device), a buffer frame size, a capture callback that announces each block (fetched with
// AudioUnitRender) and a render callback that fills each block to be played.
#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "Layer.h"

namespace coreaudio {

// Models one HAL output component and the units created from it. Settings made through the
// property calls are kept under the unit's mutex; Start copies them into run fields and opens
// backend streams, whose threads then call back into captured and render without the lock.
// Captured blocks are lent to the client's callback, which pulls them with AudioUnitRender;
// playback goes the other way, through a scratch buffer that render interleaves for the stream.
// The order is set a device, Initialize, Start, Stop, and an open stream is what counts as
// running: formats, device, frame size and callbacks are refused until it is gone.
struct OpaqueAudioComponent {
    AudioComponentDescription description;
};

namespace {

OpaqueAudioComponent g_halOutput{{kAudioUnitType_Output, kAudioUnitSubType_HALOutput, kAudioUnitManufacturer_Apple, 0, 0}};

// Both bounds are inclusive, and a request outside them is refused rather than clamped.
constexpr UInt32 kMinFrames = 16;
constexpr UInt32 kMaxFrames = 16384;

bool acceptableClientFormat(const AudioStreamBasicDescription& f)
{
    // The rate test is written as a negated range so that a NaN rate fails too, since comparisons
    // with NaN are false.
    if (f.mFormatID != kAudioFormatLinearPCM || !(f.mFormatFlags & kAudioFormatFlagIsFloat) || f.mBitsPerChannel != 32
        || (f.mFormatFlags & kAudioFormatFlagIsBigEndian) || f.mChannelsPerFrame == 0 || f.mChannelsPerFrame > 32
        || !(f.mSampleRate >= 1000.0 && f.mSampleRate <= 384000.0)) {
        return false;
    }
    const bool planar = f.mFormatFlags & kAudioFormatFlagIsNonInterleaved;
    // A planar frame counts one channel's sample, so it is 4 bytes for any channel count;
    // interleaved stereo must say 8. The I/O code computes its sizes from the channel count and
    // the planar flag, so a format that disagrees is rejected here.
    return f.mBytesPerFrame == (planar ? 4u : 4u * f.mChannelsPerFrame);
}

} // namespace

struct OpaqueAudioUnit : IoClient {
    // Stop holds this lock while stopStreams waits for the stream threads to leave their
    // callbacks. If captured or render took it as well, each side would wait for the other.
    std::mutex mutex; // configuration; the I/O threads do not take it
    AudioDeviceID device = 0;
    // A capture-only client has to switch input on and also output off, because Initialize fails
    // when an enabled side has no stream on the device.
    UInt32 enableInput = 0;  // element 1
    UInt32 enableOutput = 1; // element 0
    // These four formats are starting values; adoptDeviceFormats replaces them once a device is
    // known.
    AudioStreamBasicDescription inputDevice = makeLinearPcm(48000, 2, 32, true, false);
    AudioStreamBasicDescription inputClient = makeLinearPcm(48000, 2, 32, true, true);
    AudioStreamBasicDescription outputClient = makeLinearPcm(48000, 2, 32, true, true);
    AudioStreamBasicDescription outputDevice = makeLinearPcm(48000, 2, 32, true, false);
    // Set once the client picks a format for that side; from then on a change of device no longer
    // overwrites it.
    bool inputClientSet = false;
    bool outputClientSet = false;
    UInt32 frames = 512;
    AURenderCallbackStruct inputCallback{nullptr, nullptr};
    AURenderCallbackStruct renderCallback{nullptr, nullptr};
    bool initialized = false;
    std::unique_ptr<IoStream> inputStream;
    std::unique_ptr<IoStream> outputStream;

    // I/O state, used by the stream threads only while running.
    const float* pending = nullptr; // the captured block while the capture callback runs
    UInt32 pendingFrames = 0;
    // Copies taken by Start before it opens a stream, so the stream threads read fields that the
    // property setters do not write.
    AudioStreamBasicDescription runInputClient{};
    AudioStreamBasicDescription runOutputClient{};
    AURenderCallbackStruct runInputCallback{nullptr, nullptr};
    AURenderCallbackStruct runRenderCallback{nullptr, nullptr};
    std::vector<float> planar;                 // render scratch, one block per channel
    std::vector<uint8_t> renderListStorage;    // the buffer list handed to the render callback
    // Running frame counts used as time stamps. Start does not reset them, so they carry on across
    // a stop and a new start.
    double inputSampleTime = 0;
    double outputSampleTime = 0;

    // Reads the device's formats into the device-side formats and, unless the client chose
    // its own, the client formats.
    void adoptDeviceFormats(const LayerDevice& d)
    {
        // A side the device lacks keeps its previous formats.
        if (d.inputStream) {
            inputDevice = d.info.input.format;
            if (!inputClientSet) {
                inputClient = makeLinearPcm(d.info.input.format.mSampleRate, d.info.input.format.mChannelsPerFrame, 32,
                                            true, true);
            }
        }
        if (d.outputStream) {
            outputDevice = d.info.output.format;
            if (!outputClientSet) {
                outputClient = makeLinearPcm(d.info.output.format.mSampleRate,
                                             d.info.output.format.mChannelsPerFrame, 32, true, true);
            }
        }
    }

    // The block is only lent: it is published in pending for the length of the client's callback,
    // and AudioUnitRender, called from inside that callback, copies it out in the client's layout.
    void captured(const float* interleaved, UInt32 count) override
    {
        if (!runInputCallback.inputProc) {
            return;
        }
        pending = interleaved;
        pendingFrames = count;
        AudioTimeStamp stamp{};
        stamp.mSampleTime = inputSampleTime;
        stamp.mFlags = 1; // sample time valid
        AudioUnitRenderActionFlags flags = 0;
        // The buffer list is null because the callback only announces the data on element 1; the
        // client passes its own list to AudioUnitRender.
        runInputCallback.inputProc(runInputCallback.inputProcRefCon, &flags, &stamp, 1, count, nullptr);
        // Cleared so that an AudioUnitRender call after the callback has returned gets an error
        // instead of reading a block that is no longer ours.
        pending = nullptr;
        pendingFrames = 0;
        inputSampleTime += count;
    }

    // The client fills the scratch buffer planar in its own layout, and the result is then copied
    // or interleaved into the stream's block. A failing or absent callback gives silence.
    void render(float* interleaved, UInt32 count) override
    {
        const UInt32 channels = runOutputClient.mChannelsPerFrame;
        const bool isPlanar = runOutputClient.mFormatFlags & kAudioFormatFlagIsNonInterleaved;
        const UInt32 buffers = isPlanar ? channels : 1;
        // Start sized this storage as 8 bytes of list header plus 16 for each channel, which is
        // enough for either layout.
        auto* list = reinterpret_cast<AudioBufferList*>(renderListStorage.data());
        list->mNumberBuffers = buffers;
        if (planar.size() < size_t(count) * channels) {
            planar.assign(size_t(count) * channels, 0.0f); // only when a block is longer than asked for
        }
        // Zeroed before each call, so whatever part the callback leaves unwritten plays as silence
        // rather than as the previous block.
        std::fill(planar.begin(), planar.begin() + size_t(count) * channels, 0.0f);
        for (UInt32 b = 0; b < buffers; ++b) {
            list->mBuffers[b].mNumberChannels = isPlanar ? 1 : channels;
            list->mBuffers[b].mDataByteSize = count * 4 * (isPlanar ? 1 : channels);
            // Planar channels lie one after another, count floats apart: with 512 frames, channel
            // 1 starts at float 512 and each buffer is 2048 bytes.
            list->mBuffers[b].mData = planar.data() + size_t(b) * count * (isPlanar ? 1 : channels);
        }
        AudioTimeStamp stamp{};
        stamp.mSampleTime = outputSampleTime;
        stamp.mFlags = 1;
        AudioUnitRenderActionFlags flags = 0;
        const OSStatus status = runRenderCallback.inputProc
                                    ? runRenderCallback.inputProc(runRenderCallback.inputProcRefCon, &flags, &stamp, 0,
                                                                  count, list)
                                    : kAudioUnitErr_NoConnection;
        // Advanced before the status check, so a failed block still takes up its time and later
        // stamps stay in step with what was played.
        outputSampleTime += count;
        if (status != noErr) {
            std::fill(interleaved, interleaved + size_t(count) * channels, 0.0f);
            return;
        }
        if (!isPlanar) {
            // Samples are read from the scratch buffer, not through the list's pointers, so the
            // callback has to write into the buffers it was given.
            std::memcpy(interleaved, planar.data(), size_t(count) * channels * 4);
            return;
        }
        for (UInt32 frame = 0; frame < count; ++frame) {
            for (UInt32 c = 0; c < channels; ++c) {
                // With 2 channels and 512 frames, frame 3 of channel 1 moves from planar index 515
                // to interleaved index 7.
                interleaved[size_t(frame) * channels + c] = planar[size_t(c) * count + frame];
            }
        }
    }

    // Only reports to the Layer; the streams themselves remain until stopStreams is called.
    void failed() override { Layer::instance().changed(); }

    void stopStreams()
    {
        // Destroying a stream waits until its thread has left our callbacks.
        inputStream.reset();
        outputStream.reset();
    }
};

// There is a single component, so a search that continues after a previous result ends at once
// with null.
AudioComponent AudioComponentFindNext(AudioComponent after, const AudioComponentDescription* description)
{
    if (!description || after) {
        return nullptr;
    }
    // A zero field in the description is a wildcard.
    auto matches = [](UInt32 wanted, UInt32 have) { return wanted == 0 || wanted == have; };
    const AudioComponentDescription& d = g_halOutput.description;
    if (matches(description->componentType, d.componentType) && matches(description->componentSubType, d.componentSubType)
        && matches(description->componentManufacturer, d.componentManufacturer)) {
        return &g_halOutput;
    }
    return nullptr;
}

// The caller owns the new unit and gives it back through AudioComponentInstanceDispose.
OSStatus AudioComponentInstanceNew(AudioComponent component, AudioComponentInstance* outInstance)
{
    if (component != &g_halOutput || !outInstance) {
        return kAudio_ParamError;
    }
    *outInstance = new OpaqueAudioUnit;
    return noErr;
}

OSStatus AudioComponentInstanceDispose(AudioComponentInstance unit)
{
    if (!unit) {
        return kAudio_ParamError;
    }
    // Has to come before the delete: members are destroyed in reverse order, so the scratch
    // buffers would otherwise go while the output stream could still be calling render.
    unit->stopStreams();
    delete unit;
    return noErr;
}

OSStatus AudioUnitInitialize(AudioUnit unit)
{
    if (!unit) {
        return kAudio_ParamError;
    }
    std::lock_guard<std::mutex> lock(unit->mutex);
    LayerDevice device;
    // There is no fallback to a default device: the client must have set CurrentDevice, and the
    // device must still exist.
    if (unit->device == 0 || !Layer::instance().deviceById(unit->device, device)) {
        return kAudioUnitErr_NoConnection;
    }
    if ((unit->enableInput && !device.inputStream) || (unit->enableOutput && !device.outputStream)) {
        return kAudioUnitErr_NoConnection;
    }
    // Read again here, as the device's formats may differ from those seen when it was selected.
    unit->adoptDeviceFormats(device);
    unit->initialized = true;
    return noErr;
}

OSStatus AudioUnitUninitialize(AudioUnit unit)
{
    if (!unit) {
        return kAudio_ParamError;
    }
    std::lock_guard<std::mutex> lock(unit->mutex);
    unit->stopStreams();
    unit->initialized = false;
    return noErr;
}

OSStatus AudioUnitSetProperty(AudioUnit unit, AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                              const void* data, UInt32 size)
{
    if (!unit || !data) {
        return kAudio_ParamError;
    }
    std::lock_guard<std::mutex> lock(unit->mutex);
    switch (id) {
    case kAudioOutputUnitProperty_EnableIO: {
        if (size != sizeof(UInt32)) {
            return kAudioUnitErr_InvalidPropertyValue;
        }
        // Initialize checks the enabled sides against the device's streams, so they are frozen
        // until Uninitialize.
        if (unit->initialized) {
            return kAudioUnitErr_CannotDoInCurrentContext;
        }
        UInt32 value;
        std::memcpy(&value, data, sizeof value);
        if (scope == kAudioUnitScope_Input && element == 1) {
            unit->enableInput = value ? 1 : 0;
        } else if (scope == kAudioUnitScope_Output && element == 0) {
            unit->enableOutput = value ? 1 : 0;
        } else {
            return kAudioUnitErr_InvalidElement;
        }
        return noErr;
    }
    case kAudioOutputUnitProperty_CurrentDevice: {
        if (size != sizeof(AudioDeviceID)) {
            return kAudioUnitErr_InvalidPropertyValue;
        }
        if (unit->inputStream || unit->outputStream) {
            return kAudioUnitErr_CannotDoInCurrentContext;
        }
        AudioDeviceID wanted;
        std::memcpy(&wanted, data, sizeof wanted);
        LayerDevice device;
        if (!Layer::instance().deviceById(wanted, device)) {
            return kAudioHardwareBadObjectError;
        }
        unit->device = wanted;
        // Done at once, so a client can query the new device's formats before it initializes the
        // unit.
        unit->adoptDeviceFormats(device);
        return noErr;
    }
    case kAudioDevicePropertyBufferFrameSize: {
        if (size != sizeof(UInt32)) {
            return kAudioUnitErr_InvalidPropertyValue;
        }
        UInt32 value;
        std::memcpy(&value, data, sizeof value);
        if (value < kMinFrames || value > kMaxFrames || unit->inputStream || unit->outputStream) {
            return kAudioUnitErr_InvalidPropertyValue;
        }
        unit->frames = value;
        return noErr;
    }
    case kAudioUnitProperty_StreamFormat: {
        if (size != sizeof(AudioStreamBasicDescription)) {
            return kAudioUnitErr_InvalidPropertyValue;
        }
        AudioStreamBasicDescription format;
        std::memcpy(&format, data, sizeof format);
        // Only the client sides can be chosen; the device sides are the device's own.
        const bool inputClient = element == 1 && scope == kAudioUnitScope_Output;
        // Audio enters an element at its input scope and leaves at its output scope. The client
        // therefore receives capture at element 1's output and supplies playback at element 0's
        // input.
        const bool outputClient = element == 0 && scope == kAudioUnitScope_Input;
        if (!inputClient && !outputClient) {
            return element > 1 ? kAudioUnitErr_InvalidElement : kAudioUnitErr_InvalidProperty;
        }
        if (!acceptableClientFormat(format)) {
            return kAudioUnitErr_FormatNotSupported;
        }
        if (unit->inputStream || unit->outputStream) {
            return kAudioUnitErr_CannotDoInCurrentContext;
        }
        if (inputClient) {
            unit->inputClient = format;
            unit->inputClientSet = true;
        } else {
            unit->outputClient = format;
            unit->outputClientSet = true;
        }
        return noErr;
    }
    // Scope and element are not looked at for callbacks. A struct with a null inputProc removes
    // the callback, and Start then opens no stream for that side.
    case kAudioOutputUnitProperty_SetInputCallback:
    case kAudioUnitProperty_SetRenderCallback: {
        if (size != sizeof(AURenderCallbackStruct)) {
            return kAudioUnitErr_InvalidPropertyValue;
        }
        if (unit->inputStream || unit->outputStream) {
            return kAudioUnitErr_CannotDoInCurrentContext;
        }
        AURenderCallbackStruct callback;
        std::memcpy(&callback, data, sizeof callback);
        (id == kAudioOutputUnitProperty_SetInputCallback ? unit->inputCallback : unit->renderCallback) = callback;
        return noErr;
    }
    default:
        return kAudioUnitErr_InvalidProperty;
    }
}

OSStatus AudioUnitGetProperty(AudioUnit unit, AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                              void* outData, UInt32* ioSize)
{
    if (!unit || !outData || !ioSize) {
        return kAudio_ParamError;
    }
    std::lock_guard<std::mutex> lock(unit->mutex);
    // On entry ioSize is the room in outData, on success the bytes written. When the room is too
    // small, neither is changed.
    auto give = [&](const void* value, UInt32 size) -> OSStatus {
        if (*ioSize < size) {
            return kAudioUnitErr_InvalidPropertyValue;
        }
        std::memcpy(outData, value, size);
        *ioSize = size;
        return noErr;
    };
    switch (id) {
    case kAudioOutputUnitProperty_EnableIO:
        if (scope == kAudioUnitScope_Input && element == 1) {
            return give(&unit->enableInput, sizeof(UInt32));
        }
        if (scope == kAudioUnitScope_Output && element == 0) {
            return give(&unit->enableOutput, sizeof(UInt32));
        }
        return kAudioUnitErr_InvalidElement;
    case kAudioOutputUnitProperty_CurrentDevice:
        return give(&unit->device, sizeof(AudioDeviceID));
    case kAudioDevicePropertyBufferFrameSize:
        return give(&unit->frames, sizeof(UInt32));
    case kAudioUnitProperty_StreamFormat:
        if (element == 1 && scope == kAudioUnitScope_Input) {
            return give(&unit->inputDevice, sizeof(AudioStreamBasicDescription));
        }
        if (element == 1 && scope == kAudioUnitScope_Output) {
            return give(&unit->inputClient, sizeof(AudioStreamBasicDescription));
        }
        if (element == 0 && scope == kAudioUnitScope_Input) {
            return give(&unit->outputClient, sizeof(AudioStreamBasicDescription));
        }
        if (element == 0 && scope == kAudioUnitScope_Output) {
            return give(&unit->outputDevice, sizeof(AudioStreamBasicDescription));
        }
        return element > 1 ? kAudioUnitErr_InvalidElement : kAudioUnitErr_InvalidScope;
    default:
        return kAudioUnitErr_InvalidProperty;
    }
}

OSStatus AudioOutputUnitStart(AudioUnit unit)
{
    if (!unit) {
        return kAudio_ParamError;
    }
    std::lock_guard<std::mutex> lock(unit->mutex);
    if (!unit->initialized) {
        return kAudioUnitErr_Uninitialized;
    }
    if (unit->inputStream || unit->outputStream) {
        return noErr; // already running
    }
    LayerDevice device;
    if (!Layer::instance().deviceById(unit->device, device)) {
        return kAudioHardwareBadObjectError;
    }
    std::shared_ptr<AudioBackend> backend = Layer::instance().backend();
    // Must precede openStream, because the stream threads work from these copies.
    unit->runInputClient = unit->inputClient;
    unit->runOutputClient = unit->outputClient;
    unit->runInputCallback = unit->inputCallback;
    unit->runRenderCallback = unit->renderCallback;
    // A side runs only if it is both enabled and has a callback.
    const bool wantInput = unit->enableInput && unit->inputCallback.inputProc;
    const bool wantOutput = unit->enableOutput && unit->renderCallback.inputProc;
    if (wantOutput) {
        const UInt32 channels = unit->outputClient.mChannelsPerFrame;
        // Allocated before the stream exists, so blocks of up to the configured frame count need
        // no allocation on the stream's thread.
        unit->planar.assign(size_t(unit->frames) * channels, 0.0f);
        // One list header and one 16-byte buffer entry per channel: 40 bytes for stereo.
        unit->renderListStorage.assign(8 + 16 * size_t(channels), 0);
        unit->outputStream = backend->openStream(device.info.uid, false, unit->outputClient.mSampleRate, channels,
                                                 unit->frames, unit);
        if (!unit->outputStream) {
            // Nothing needs undoing here, since the input stream is opened later.
            return kAudioHardwareNotRunningError;
        }
    }
    if (wantInput) {
        unit->inputStream = backend->openStream(device.info.uid, true, unit->inputClient.mSampleRate,
                                                unit->inputClient.mChannelsPerFrame, unit->frames, unit);
        if (!unit->inputStream) {
            unit->stopStreams();
            return kAudioHardwareNotRunningError;
        }
    }
    // Both streams are opened before either is started, and if one fails to start both are
    // dropped, so a unit never stays half running.
    if ((unit->outputStream && !unit->outputStream->start()) || (unit->inputStream && !unit->inputStream->start())) {
        unit->stopStreams();
        return kAudioHardwareNotRunningError;
    }
    return noErr;
}

OSStatus AudioOutputUnitStop(AudioUnit unit)
{
    if (!unit) {
        return kAudio_ParamError;
    }
    std::lock_guard<std::mutex> lock(unit->mutex);
    // The unit stays initialized, so Start may follow directly.
    unit->stopStreams();
    return noErr;
}

OSStatus AudioUnitRender(AudioUnit unit, AudioUnitRenderActionFlags*, const AudioTimeStamp*, UInt32 inOutputBusNumber,
                         UInt32 inNumberFrames, AudioBufferList* ioData)
{
    // Called from the capture callback, on the input stream's thread.
    if (!unit || !ioData) {
        return kAudio_ParamError;
    }
    if (inOutputBusNumber != 1) {
        return kAudioUnitErr_InvalidElement;
    }
    if (!unit->pending) {
        return kAudioUnitErr_CannotDoInCurrentContext;
    }
    // Asking for fewer frames than were captured is allowed and yields the start of the block.
    // Nothing is consumed, so a second call in the same callback returns the same frames.
    if (inNumberFrames > unit->pendingFrames) {
        return kAudio_ParamError;
    }
    const AudioStreamBasicDescription& client = unit->runInputClient;
    const UInt32 channels = client.mChannelsPerFrame;
    const bool isPlanar = client.mFormatFlags & kAudioFormatFlagIsNonInterleaved;
    // Bytes per buffer: 512 stereo frames need 2048 in each planar buffer, or 4096 in the single
    // interleaved one.
    const UInt32 needed = inNumberFrames * 4 * (isPlanar ? 1 : channels);
    const UInt32 buffers = std::min<UInt32>(ioData->mNumberBuffers, isPlanar ? channels : 1);
    // With too few buffers the ones present are still filled, but the call reports an error;
    // surplus buffers are left untouched.
    OSStatus status = buffers < (isPlanar ? channels : 1) ? kAudio_ParamError : noErr;
    for (UInt32 b = 0; b < buffers; ++b) {
        AudioBuffer& buffer = ioData->mBuffers[b];
        if (!buffer.mData || buffer.mDataByteSize < needed) {
            status = kAudio_ParamError;
            // One unusable buffer does not keep the other channels from being delivered.
            continue;
        }
        auto* out = static_cast<float*>(buffer.mData);
        if (isPlanar) {
            for (UInt32 frame = 0; frame < inNumberFrames; ++frame) {
                out[frame] = unit->pending[size_t(frame) * channels + b];
            }
        } else {
            std::memcpy(out, unit->pending, needed);
        }
        // The size now states what was written. A caller that reuses its list must restore the
        // full size first: after a 256-frame planar block it reads 1024, too small for the 2048
        // that 512 frames need.
        buffer.mDataByteSize = needed;
    }
    return status;
}

} // namespace coreaudio
