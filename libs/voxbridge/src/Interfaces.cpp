/*
 * Passes a client's calls on to the handle's active engine and turns each outcome into a result
 * code. Macros write most of the method bodies: they wrap an engine call in a lambda and give it
 * to forwardR or forwardZ, which lock the handle mutex, look for the active engine and run the
 * lambda. The interface objects hold only a pointer to the handle, so settings live in the engine,
 * and a call made after another microphone became active reaches that microphone's engine. The
 * handle must therefore outlive these objects.
 */
#include "Interfaces.h"

#include <mutex>

#include "AudioDeviceEngine.h"
#include "ResultCodes.h"

namespace voxbridge {

namespace {

// Rule R: the engine's bool becomes 0 or -1. A setter whose argument the engine must not see
// passes `accepted` false and answers -5 (after -3, which comes first).
template <class F>
int forwardR(AudioDeviceSdk* sdk, F call, bool accepted = true)
{
    // Held from the test of the pointer until the engine call is over, so that the engine tested
    // is the engine used. A std::mutex is not recursive: `call` must not lead back into one of
    // these methods for the same handle on the same thread.
    std::lock_guard<std::mutex> lock(sdk->handleMutex);
    if (!sdk->activeEngine) {
        return kNoDevice;
    }
    // Tested after the engine look-up, which gives the order of the codes: a level of 101 answers
    // -3 without an active engine and -5 with one. The engine is not called in either case.
    if (!accepted) {
        return kOutOfRange;
    }
    // On false the client gets -1, and whether an output argument was written by then depends on
    // the engine method.
    return call(*sdk->activeEngine) ? kDone : kFailed;
}

// Rule Z: 0 whatever the engine did.
template <class F>
int forwardZ(AudioDeviceSdk* sdk, F call)
{
    // The same locking rule as in forwardR: the mutex covers both the look-up and the call.
    std::lock_guard<std::mutex> lock(sdk->handleMutex);
    if (!sdk->activeEngine) {
        return kNoDevice;
    }
    // A value returned by the call is dropped here, so a getter's lambda has to store its result
    // itself, as VOX_STORE does.
    call(*sdk->activeEngine);
    return kDone;
}

} // namespace

// These macros contain the `return`, so each must be the last statement of its method, and the
// class must have an `m_sdk` member. Capturing by reference is sound because the lambda runs
// before the forwarding function returns, while the method's arguments still exist.
#define VOX_R(expr) return forwardR(m_sdk, [&](AudioDeviceEngine& e) { return e.expr; })
// `accepted` is evaluated before the mutex is taken, so it may depend on the method's arguments
// but not on the state of the engine.
#define VOX_R_IF(accepted, expr) return forwardR(m_sdk, [&](AudioDeviceEngine& e) { return e.expr; }, accepted)
// The lambda returns nothing, so the engine method may have any return type, void included.
#define VOX_Z(expr) return forwardZ(m_sdk, [&](AudioDeviceEngine& e) { e.expr; })
// For engine getters that return their value. The assignment sits inside the lambda, so without an
// active engine the caller's variable keeps its old value.
#define VOX_STORE(out, expr) return forwardZ(m_sdk, [&](AudioDeviceEngine& e) { out = e.expr; })
// A family's constants (range, step, default) from the engine family `Engine`, rule Z.
#define VOX_CONSTANTS(Name, Engine, T)                                                                              \
    int get##Name##Range(T& minimum, T& maximum) override { VOX_Z(get##Engine##Range(minimum, maximum)); }          \
    int get##Name##Step(T& step) override { VOX_Z(get##Engine##Step(step)); }                                       \
    int get##Name##Default(T& value) override { VOX_Z(get##Engine##Default(value)); }
// A family forwarding to the engine family `Engine`: setter and getter rule R, constants Z.
#define VOX_FORWARD_FAMILY(Name, Engine, T)                                                                         \
    int set##Name(T value) override { VOX_R(set##Engine(value)); }                                                  \
    int get##Name(T& value) override { VOX_R(get##Engine(value)); }                                                 \
    VOX_CONSTANTS(Name, Engine, T)
// The voice effect's families: every slot rule Z; getters store the returned value.
#define VOX_FX_FAMILY(Name, T)                                                                                      \
    int set##Name(T value) override { VOX_Z(set##Name(value)); }                                                    \
    int get##Name(T& value) override { VOX_STORE(value, get##Name()); }                                             \
    VOX_CONSTANTS(Name, Name, T)

// Rule Z holds for the whole class: 0 tells the client that an engine received the call, not that
// it accepted the value.
class SonicfxInterface final : public INorvSonicfx {
public:
    explicit SonicfxInterface(AudioDeviceSdk* sdk) : m_sdk(sdk) {}
    int enablePitch(bool on) override { VOX_Z(enablePitch(on)); }
    int isEnablePitch(bool& on) override { VOX_STORE(on, isEnablePitch()); }
    int enableReverb(bool on) override { VOX_Z(enableReverb(on)); }
    int isReverbPitch(bool& on) override { VOX_STORE(on, isReverbPitch()); }
    int enableEcho(bool on) override { VOX_Z(enableEcho(on)); }
    int isEnableEcho(bool& on) override { VOX_STORE(on, isEnableEcho()); }
    // Each line writes five methods. This one gives setPitchSemiTones, getPitchSemiTones and the
    // Range, Step and Default getters, each calling the engine method of the same name. A misspelt
    // family does not compile, because `override` finds nothing to match.
    VOX_FX_FAMILY(PitchSemiTones, int)
    VOX_FX_FAMILY(RoomSize, float)
    VOX_FX_FAMILY(Damp, float)
    VOX_FX_FAMILY(Wet, float)
    VOX_FX_FAMILY(Dry, float)
    VOX_FX_FAMILY(Delay, int)
    VOX_FX_FAMILY(Intensity, float)
    VOX_FX_FAMILY(Feedback, float)

private:
    AudioDeviceSdk* m_sdk;
};

// The type is handed on unchecked; an engine that refuses it returns false, which the client sees
// as -1.
class NoiseSuppressionInterface final : public INorvNoiseSuppression {
public:
    explicit NoiseSuppressionInterface(AudioDeviceSdk* sdk) : m_sdk(sdk) {}
    int setNoiseSuppressionType(NORV_NOISE_SUPPRESSION_TYPE type) override { VOX_R(setNoiseSuppressionType(type)); }
    int getNoiseSuppressionType(NORV_NOISE_SUPPRESSION_TYPE& type) override { VOX_R(getNoiseSuppressionType(type)); }
    // The first name is the interface's and the second the engine's; they are given separately
    // because they can differ, as they do in AmplifyInterface.
    VOX_FORWARD_FAMILY(NoiseSuppressionParam, NoiseSuppressionParam, int)

private:
    AudioDeviceSdk* m_sdk;
};

// Every value has its own setter and every setter takes the mutex anew, so a client that changes
// both thresholds passes through a moment with one new and one old value. The two are not compared
// here.
class NoiseGateInterface final : public INorvNoiseGate {
public:
    explicit NoiseGateInterface(AudioDeviceSdk* sdk) : m_sdk(sdk) {}
    int setNoiseGateType(NORV_NOISE_GATE_TYPE type) override { VOX_R(setNoiseGateType(type)); }
    int getNoiseGateType(NORV_NOISE_GATE_TYPE& type) override { VOX_R(getNoiseGateType(type)); }
    VOX_FORWARD_FAMILY(NoiseGateCloseThreshold, NoiseGateCloseThreshold, int)
    VOX_FORWARD_FAMILY(NoiseGateOpenThreshold, NoiseGateOpenThreshold, int)
    VOX_FORWARD_FAMILY(NoiseGateAttackTime, NoiseGateAttackTime, int)
    VOX_FORWARD_FAMILY(NoiseGateHoldTime, NoiseGateHoldTime, int)
    VOX_FORWARD_FAMILY(NoiseGateReleaseTime, NoiseGateReleaseTime, int)

private:
    AudioDeviceSdk* m_sdk;
};

class AudioInformationInterface final : public INorvAudioInformation {
public:
    explicit AudioInformationInterface(AudioDeviceSdk* sdk) : m_sdk(sdk) {}
    int getAudioDbValue(int& before, int& output) override { VOX_R(getAudioDbValue(before, output)); }
    int getAudioInfoCount(int& count) override { VOX_R(getAudioInfoCount(count)); }
    // The index is not checked here; an engine that returns false for it makes the answer -1.
    int getAudioInfo(int index, AudioInfo& info) override { VOX_R(getAudioInfo(index, info)); }
    int getCurrentAudioInfo(AudioInfo& info) override { VOX_R(getCurrentAudioInfo(info)); }
    int setAudioInfo(AudioInfo info) override { VOX_R(setAudioInfo(info)); }
    int setAudioFormatChangedNotify(NorvFormatChangedCallback callback, void* context) override
    {
        // The callback goes to the engine that is active now. An engine activated later does not
        // receive it through this call, so the client has to register again.
        VOX_R(setAudioFormatChangedNotify(callback, context));
    }

private:
    AudioDeviceSdk* m_sdk;
};

class AudioDeviceControlInterface final : public INorvAudioDeviceControl {
public:
    explicit AudioDeviceControlInterface(AudioDeviceSdk* sdk) : m_sdk(sdk) {}
    // Listening to the device is not offered; replay reaches the monitor.
    int enableListenToDevice(bool) override { return kUnsupported; }
    // Like the setter above, this answers -6 without looking for an engine, and it leaves the
    // argument unwritten.
    int isEnableListenToDevice(bool&) override { return kUnsupported; }
    // Both ends are accepted: 0 and 100 reach the engine, -1 and 101 answer -5. The limits are
    // written out here rather than read from getAudioLevelRange, so a change of the engine's range
    // has to be repeated here.
    int setAudioLevel(int value) override { VOX_R_IF(value >= 0 && value <= 100, setAudioLevel(value)); }
    int getAudioLevel(int& value) override { VOX_R(getAudioLevel(value)); }
    // Only the constants come from a macro, because VOX_FORWARD_FAMILY would write a setter
    // without the range test.
    VOX_CONSTANTS(AudioLevel, AudioLevel, int)
    int setAudioMute(bool mute) override { VOX_R(setAudioMute(mute)); }
    int getAudioMute(bool& mute) override { VOX_R(getAudioMute(mute)); }
    int enableWriteAudioBuffer(bool on) override { VOX_R(enableWriteAudioBuffer(on)); }
    int enableReplayAudioBuffer(bool on) override { VOX_R(enableReplayAudioBuffer(on)); }
    int enableResetAudioBuffer(bool on) override { VOX_R(enableResetAudioBuffer(on)); }
    int getAudioBufferInfo(int& duration, int& position) override { VOX_R(getAudioBufferInfo(duration, position)); }

private:
    AudioDeviceSdk* m_sdk;
};

class AcousticEchoCancellingInterface final : public IAcousticEchoCancelling {
public:
    explicit AcousticEchoCancellingInterface(AudioDeviceSdk* sdk) : m_sdk(sdk) {}
    // The engine uses set and get names for this switch; the bool it returns is success, not the
    // state of the switch.
    int enableAcousticEchoCancelling(bool on) override { VOX_R(setAcousticEchoCancellingEnable(on)); }
    int isEnableAcousticEchoCancelling(bool& on) override { VOX_R(getAcousticEchoCancellingEnable(on)); }

private:
    AudioDeviceSdk* m_sdk;
};

class AudioLimiterInterface final : public INorvAudioLimiter {
public:
    explicit AudioLimiterInterface(AudioDeviceSdk* sdk) : m_sdk(sdk) {}
    int enableAudioLimiter(bool on) override { VOX_R(enableAudioLimiter(on)); }
    // State and result travel separately: with the limiter off, a successful call answers 0 and
    // sets `on` to false.
    int isEnableAudioLimiter(bool& on) override { VOX_R(isEnableAudioLimiter(on)); }
    VOX_FORWARD_FAMILY(LimiterThreshold, LimiterThreshold, int)
    VOX_FORWARD_FAMILY(LimiterRelease, LimiterRelease, int)

private:
    AudioDeviceSdk* m_sdk;
};

class AudioFrequencyAnalyzationInterface final : public INorvAudioFrequencyAnalyzation {
public:
    explicit AudioFrequencyAnalyzationInterface(AudioDeviceSdk* sdk) : m_sdk(sdk) {}
    int setFrequencyAnalyzeSampleCount(int samples) override { VOX_Z(setFrequencyAnalyzeSampleCount(samples)); }
    int getFrequencyStrength(int& sampleRate, int* strengths, int& count) override
    {
        // Tested before the mutex is taken, so a null array answers -5 even when no engine is
        // active; in forwardR the missing engine comes first.
        if (!strengths) {
            return kOutOfRange;
        }
        // Rule Z drops the engine's own result, so 0 does not prove that the array was filled.
        VOX_Z(getFrequencyStrength(sampleRate, strengths, count));
    }

private:
    AudioDeviceSdk* m_sdk;
};

// Band indexes are passed on unchecked; a false from the engine becomes -1.
class EqualizerInterface final : public INorvEqualizer {
public:
    explicit EqualizerInterface(AudioDeviceSdk* sdk) : m_sdk(sdk) {}
    int setEnable(bool on) override { VOX_R(setEqualizerEnable(on)); }
    int getEnable(bool& on) override { VOX_R(getEqualizerEnable(on)); }
    // Each band costs a filter per channel: an unbounded count would exhaust memory.
    int setBand(int count) override
    {
        // Only the upper end is tested here: exactly kMaxEqualizerBands passes, one more answers
        // -5. Smaller counts are left to the engine.
        VOX_R_IF(count <= AudioDeviceEngine::kMaxEqualizerBands, setEqualizerBand(count));
    }
    int getBand(int& count) override { VOX_R(getEqualizerBand(count)); }
// A separate macro is needed because these setters and getters take a band index. The constants
// take none: one range, step and default serve every band. The engine's names carry a prefix, so
// setFrequency(2, v) becomes setEqualizerFrequency(2, v).
#define VOX_EQ_FAMILY(Name)                                                                                         \
    int set##Name(int band, double value) override { VOX_R(setEqualizer##Name(band, value)); }                      \
    int get##Name(int band, double& value) override { VOX_R(getEqualizer##Name(band, value)); }                     \
    VOX_CONSTANTS(Name, Equalizer##Name, double)
    VOX_EQ_FAMILY(Frequency)
    VOX_EQ_FAMILY(Width)
    VOX_EQ_FAMILY(Gain)
#undef VOX_EQ_FAMILY

private:
    AudioDeviceSdk* m_sdk;
};

class AudioCompressorInterface final : public INorvAudioCompressor {
public:
    explicit AudioCompressorInterface(AudioDeviceSdk* sdk) : m_sdk(sdk) {}
    int enableAudioCompressor(bool on) override { VOX_R(enableAudioCompressor(on)); }
    int isEnableAudioCompressor(bool& on) override { VOX_R(isEnableAudioCompressor(on)); }
    // A ratio below 1 would expand instead of compress (or divide by zero).
    int setAudioCompressorRatio(int value) override { VOX_R_IF(value >= 1, setAudioCompressorRatio(value)); }
    int getAudioCompressorRatio(int& value) override { VOX_R(getAudioCompressorRatio(value)); }
    // Constants only, as with the audio level: the ratio's setter is written by hand for its lower
    // limit, so 1 passes and 0 answers -5.
    VOX_CONSTANTS(AudioCompressorRatio, AudioCompressorRatio, int)
    VOX_FORWARD_FAMILY(AudioCompressorThreshold, AudioCompressorThreshold, int)
    VOX_FORWARD_FAMILY(AudioCompressorAttackTime, AudioCompressorAttackTime, int)
    VOX_FORWARD_FAMILY(AudioCompressorReleaseTime, AudioCompressorReleaseTime, int)
    VOX_FORWARD_FAMILY(AudioCompressorOutputGain, AudioCompressorOutputGain, int)

private:
    AudioDeviceSdk* m_sdk;
};

// Paths and JSON text go to the engine as the raw pointers received, neither copied nor tested for
// null here.
class VoiceChangerInterface final : public INorvVoiceChanger {
public:
    explicit VoiceChangerInterface(AudioDeviceSdk* sdk) : m_sdk(sdk) {}
    int setResourcePath(const char* path) override { VOX_R(setChangerResourcePath(path)); }
    int enableVoiceChanger(bool on) override { VOX_R(enableVoiceChanger(on)); }
    int isEnableVoiceChanger(bool& on) override { VOX_R(isEnableVoiceChanger(on)); }
    // The load runs with the handle mutex held, so other forwarding calls on this handle wait
    // until it returns.
    int loadConfigFile(const char* path) override { VOX_R(loadChangerConfigFile(path)); }
    int loadConfigString(const char* json) override { VOX_R(loadChangerConfigString(json)); }

private:
    AudioDeviceSdk* m_sdk;
};

class DeesserInterface final : public INorvDeesser {
public:
    explicit DeesserInterface(AudioDeviceSdk* sdk) : m_sdk(sdk) {}
    int setDeesserEnable(bool on) override { VOX_R(setDeesserEnable(on)); }
    int getDeesserEnable(bool& on) override { VOX_R(getDeesserEnable(on)); }
    // The five values are set by independent calls; nothing applies them together as one change.
    VOX_FORWARD_FAMILY(DeesserThreshold, DeesserThreshold, int)
    VOX_FORWARD_FAMILY(DeesserFrequency, DeesserFrequency, int)
    VOX_FORWARD_FAMILY(DeesserEnhanceVocal, DeesserEnhanceVocal, int)
    VOX_FORWARD_FAMILY(DeesserAttackTime, DeesserAttackTime, int)
    VOX_FORWARD_FAMILY(DeesserReleaseTime, DeesserReleaseTime, int)

private:
    AudioDeviceSdk* m_sdk;
};

class AmplifyInterface final : public INorvAmplify {
public:
    explicit AmplifyInterface(AudioDeviceSdk* sdk) : m_sdk(sdk) {}
    int setAmplifyEnable(bool on) override { VOX_R(setAmplifyEnable(on)); }
    int getAmplifyEnable(bool& on) override { VOX_R(getAmplifyEnable(on)); }
    // Here the names differ: setAmp calls the engine's setAmplifyAmp, and getAmpRange calls
    // getAmplifyAmpRange.
    VOX_FORWARD_FAMILY(Amp, AmplifyAmp, int)

private:
    AudioDeviceSdk* m_sdk;
};

#undef VOX_FX_FAMILY
#undef VOX_FORWARD_FAMILY
#undef VOX_CONSTANTS
#undef VOX_Z
#undef VOX_STORE
#undef VOX_R_IF
#undef VOX_R

// The positions must agree with the table kIds in SonicfxControlSdk.cpp, which maps interface ids
// to them; position 0 belongs to device management. The order of look-up there is a different one:
// the id of INorvSonicfx comes second but points to position 5. Moving an object here without
// changing that table would give clients the wrong interface for an id.
void adoptEngineInterfaces(AudioDeviceSdk& sdk)
{
    AudioDeviceSdk* p = &sdk;
    // The interface type is named explicitly because queryInterface hands the object out as a void
    // pointer: the client can only cast it to the type that belongs to the id it asked for.
    sdk.adoptInterface<INorvNoiseSuppression>(1, new NoiseSuppressionInterface(p));
    sdk.adoptInterface<INorvNoiseGate>(2, new NoiseGateInterface(p));
    sdk.adoptInterface<INorvAudioInformation>(3, new AudioInformationInterface(p));
    sdk.adoptInterface<INorvAudioDeviceControl>(4, new AudioDeviceControlInterface(p));
    sdk.adoptInterface<INorvSonicfx>(5, new SonicfxInterface(p));
    sdk.adoptInterface<IAcousticEchoCancelling>(6, new AcousticEchoCancellingInterface(p));
    sdk.adoptInterface<INorvAudioLimiter>(7, new AudioLimiterInterface(p));
    sdk.adoptInterface<INorvAudioFrequencyAnalyzation>(8, new AudioFrequencyAnalyzationInterface(p));
    sdk.adoptInterface<INorvEqualizer>(9, new EqualizerInterface(p));
    sdk.adoptInterface<INorvAudioCompressor>(10, new AudioCompressorInterface(p));
    sdk.adoptInterface<INorvVoiceChanger>(11, new VoiceChangerInterface(p));
    sdk.adoptInterface<INorvDeesser>(12, new DeesserInterface(p));
    sdk.adoptInterface<INorvAmplify>(13, new AmplifyInterface(p));
}

} // namespace voxbridge
