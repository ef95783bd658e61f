// The voice processing engine: carries one microphone through the processing stages into one
// output device (the virtual microphone's device), and on request also to the default output
// device (the monitor). The capture callback runs the whole chain on the input unit's I/O
// thread, in place on one non-interleaved 32-bit float buffer per channel:
//   render -> record or replay -> echo cancelling -> suppression (speex, then neural) ->
//   de-esser -> meter before the gate -> gate -> equalizer -> voice effect -> amplifier ->
//   voice changer -> level -> compressor (channels 0 and 1) -> limiter -> output meter ->
//   band strength windows -> echo reference -> monitor rings -> output rings.
// The render callbacks of the output and monitor units only take finished blocks out of
// single-writer, single-reader rings.
//
// Every stage has its own mutex, taken one at a time by the callback and by the controls;
// the recording controls take the monitor mutex inside the record mutex. Controls are called
// under the owner's serialising mutex (the handle mutex); a physical format change restarts
// the engine from the layer's notification thread under that same mutex, so no control runs
// inside a restart. Setters do not check their values against the reported ranges.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "AudioDevice.h"
#include "AudioQueueBuffer.h"
#include "AudioRingBuffer.h"
#include "sonicfx/AudioTrack.h"
#include "sonicfx/EffectPrimitives.h"
#include "sonicfx/Equalizer.h"
#include "sonicfx/NoiseGate.h"
#include "sonicfx/Sonicfx.h"
#include "sonicfx/VexaVoiceEffect.h"
#include "voxbridge/VoiceEngine.h"
#include "voxdsp/Deesser.h"

namespace voxbridge {

using coreaudio::AudioBufferList;

// A sliding window of the latest bytes (the band strength windows).
class AudioSampleBuffer {
public:
    explicit AudioSampleBuffer(uint32_t capacity);
    void push(const void* data, uint32_t n);
    const uint8_t* getBuffer() const { return m_storage.get(); }
    uint32_t getBufferSize() const { return m_capacity; }
    uint32_t filled() const { return m_filled; }

private:
    uint32_t m_capacity;
    uint32_t m_filled = 0;
    std::unique_ptr<uint8_t[]> m_storage;
};

class AudioDeviceEngine {
public:
    static constexpr uint32_t kMaxRecordedBlocks = 6000;
    static constexpr int kMaxEqualizerBands = 64;

    AudioDeviceEngine(AudioDevice input, AudioDevice output);
    // Releases the engine's own storage; the owner calls stop first.
    ~AudioDeviceEngine();
    AudioDeviceEngine(const AudioDeviceEngine&) = delete;
    AudioDeviceEngine& operator=(const AudioDeviceEngine&) = delete;

    // The mutex the owner holds around every control; the format listener takes it around a
    // restart. Without one the engine uses a mutex of its own.
    void setSerialMutex(std::mutex* mutex) { m_serial = mutex ? mutex : &m_ownSerial; }

    // --- life cycle and formats
    bool start();
    bool stop();
    static coreaudio::OSStatus streamFormatListener(coreaudio::AudioObjectID object, coreaudio::UInt32 count,
                                                    const coreaudio::AudioObjectPropertyAddress* addresses,
                                                    void* engine);
    bool getCurrentAudioInfo(AudioInfo& info);
    bool getAudioInfoCount(int& count);
    bool getAudioInfo(int index, AudioInfo& info);
    bool setAudioInfo(AudioInfo info);
    bool audioFormatIsExist(AudioInfo info);
    bool setAudioFormatChangedNotify(NorvFormatChangedCallback callback, void* context);
    void setInputDeviceId(std::string id) { m_inputDeviceId = std::move(id); }
    std::string getInputDeviceId() const { return m_inputDeviceId; }
    void setOutputDeviceId(std::string id) { m_outputDeviceId = std::move(id); }
    std::string getOutputDeviceId() const { return m_outputDeviceId; }
    static AudioBufferList* allocateBufferList(uint32_t channels, uint32_t bytes);
    static void releaseBufferList(AudioBufferList* list);
    bool isRunning() const { return m_running; }
    uint32_t framesPerBuffer() const { return m_framesPerBuffer; }
    const coreaudio::AudioStreamBasicDescription& streamFormat() const { return m_streamFormat; }

    // --- stages: switches
    bool setNoiseSuppressionType(NORV_NOISE_SUPPRESSION_TYPE type);
    bool getNoiseSuppressionType(NORV_NOISE_SUPPRESSION_TYPE& type);
    bool setNoiseGateType(NORV_NOISE_GATE_TYPE type);
    bool getNoiseGateType(NORV_NOISE_GATE_TYPE& type);
    bool setAcousticEchoCancellingEnable(bool on);
    bool getAcousticEchoCancellingEnable(bool& on);
    bool setDeesserEnable(bool on);
    bool getDeesserEnable(bool& on);
    bool setAmplifyEnable(bool on);
    bool getAmplifyEnable(bool& on);
    bool setEqualizerEnable(bool on);
    bool getEqualizerEnable(bool& on);
    bool enableAudioCompressor(bool on);
    bool isEnableAudioCompressor(bool& on);
    bool enableAudioLimiter(bool on);
    bool isEnableAudioLimiter(bool& on);
    void enablePitch(bool on);
    bool isEnablePitch();
    void enableReverb(bool on);
    bool isReverbPitch();
    void enableEcho(bool on);
    bool isEnableEcho();
    bool isSonicfxEnabled();
    bool enableVoiceChanger(bool on);
    bool isEnableVoiceChanger(bool& on);
    bool setAudioMute(bool mute);
    bool getAudioMute(bool& mute);
    bool setChangerResourcePath(const char* path);
    bool loadChangerConfigFile(const char* path);
    bool loadChangerConfigString(const char* json);

    // --- stages: parameters (int families: set, get, Range, Step, Default)
#define VOX_INT_PARAM(Name)                                                                                         \
    bool set##Name(int value);                                                                                      \
    bool get##Name(int& value);                                                                                     \
    static void get##Name##Range(int& minimum, int& maximum);                                                       \
    static void get##Name##Step(int& step);                                                                         \
    static void get##Name##Default(int& value);
    VOX_INT_PARAM(NoiseSuppressionParam)
    VOX_INT_PARAM(NoiseGateCloseThreshold)
    VOX_INT_PARAM(NoiseGateOpenThreshold)
    VOX_INT_PARAM(NoiseGateAttackTime)
    VOX_INT_PARAM(NoiseGateHoldTime)
    VOX_INT_PARAM(NoiseGateReleaseTime)
    VOX_INT_PARAM(DeesserThreshold)
    VOX_INT_PARAM(DeesserFrequency)
    VOX_INT_PARAM(DeesserEnhanceVocal)
    VOX_INT_PARAM(DeesserAttackTime)
    VOX_INT_PARAM(DeesserReleaseTime)
    VOX_INT_PARAM(AmplifyAmp)
    VOX_INT_PARAM(AudioLevel)
    VOX_INT_PARAM(AudioCompressorRatio)
    VOX_INT_PARAM(AudioCompressorThreshold)
    VOX_INT_PARAM(AudioCompressorAttackTime)
    VOX_INT_PARAM(AudioCompressorReleaseTime)
    VOX_INT_PARAM(AudioCompressorOutputGain)
    VOX_INT_PARAM(LimiterThreshold)
    VOX_INT_PARAM(LimiterRelease)
#undef VOX_INT_PARAM

    bool setEqualizerBand(int count);
    bool getEqualizerBand(int& count);
#define VOX_BAND_PARAM(Name)                                                                                        \
    bool setEqualizer##Name(int band, double value);                                                                \
    bool getEqualizer##Name(int band, double& value);                                                               \
    static void getEqualizer##Name##Range(double& minimum, double& maximum);                                        \
    static void getEqualizer##Name##Step(double& step);                                                             \
    static void getEqualizer##Name##Default(double& value);
    VOX_BAND_PARAM(Frequency)
    VOX_BAND_PARAM(Width)
    VOX_BAND_PARAM(Gain)
#undef VOX_BAND_PARAM

    // Voice effect: setters forward to it when there is one; getters answer its value, or
    // false / 0 / 0.0 (delay: 1) without one.
#define VOX_FX_PARAM(Name, T)                                                                                       \
    void set##Name(T value);                                                                                        \
    T get##Name();                                                                                                  \
    static void get##Name##Range(T& minimum, T& maximum);                                                           \
    static void get##Name##Step(T& step);                                                                           \
    static void get##Name##Default(T& value);
    VOX_FX_PARAM(PitchSemiTones, int)
    VOX_FX_PARAM(RoomSize, float)
    VOX_FX_PARAM(Damp, float)
    VOX_FX_PARAM(Wet, float)
    VOX_FX_PARAM(Dry, float)
    VOX_FX_PARAM(Delay, int)
    VOX_FX_PARAM(Intensity, float)
    VOX_FX_PARAM(Feedback, float)
#undef VOX_FX_PARAM

    // --- recording, replay, monitor, band strength, meters
    bool enableWriteAudioBuffer(bool on);
    bool enableReplayAudioBuffer(bool on);
    bool enableResetAudioBuffer(bool on);
    bool getAudioBufferInfo(int& duration, int& position);
    bool setMonitorEnable(bool on);
    bool getMonitorEnable(bool& on);
    // Powers of two from 64 to 16384; other counts keep the current analyser.
    bool setFrequencyAnalyzeSampleCount(int samples);
    // `strengths` has room for sample count / 2 + 1 values.
    bool getFrequencyStrength(int& sampleRate, int* strengths, int& count);
    bool getAudioDbValue(int& beforeNoiseGate, int& output);

    // The callbacks (public for the audio layer's C signature).
    static coreaudio::OSStatus inputCallback(void* engine, coreaudio::AudioUnitRenderActionFlags* flags,
                                             const coreaudio::AudioTimeStamp* stamp, coreaudio::UInt32 bus,
                                             coreaudio::UInt32 frames, AudioBufferList* data);
    static coreaudio::OSStatus outputCallback(void* engine, coreaudio::AudioUnitRenderActionFlags* flags,
                                              const coreaudio::AudioTimeStamp* stamp, coreaudio::UInt32 bus,
                                              coreaudio::UInt32 frames, AudioBufferList* data);
    static coreaudio::OSStatus monitorCallback(void* engine, coreaudio::AudioUnitRenderActionFlags* flags,
                                               const coreaudio::AudioTimeStamp* stamp, coreaudio::UInt32 bus,
                                               coreaudio::UInt32 frames, AudioBufferList* data);

    // The meter: mean of the per-sample levels in dBFS; digital silence leaves it as it was.
    void calculateDb(int& db) const;

private:
    bool startLocked();
    void startOutputBehindCapture();
    void stopLocked();
    void capture(coreaudio::AudioUnitRenderActionFlags* flags, const coreaudio::AudioTimeStamp* stamp,
                 coreaudio::UInt32 bus, coreaudio::UInt32 frames);
    uint32_t blockFrames() const;
    int32_t rate() const { return static_cast<int32_t>(m_streamFormat.mSampleRate); }
    uint32_t channelCount() const { return m_streamFormat.mChannelsPerFrame; }

    void recording();
    void playRecordingData();
    void acousticEchoCancellingProcess();
    void noiseSuppressionProcess();
    void deesserProcess();
    void noiseGateProcess();
    void equalizerProcess();
    void sonicfxProcess();
    void amplifyProcess();
    void voiceChangerProcess();
    void levelProcess();
    void compressorProcess();
    void limiterProcess();
    void pushFrequencyStrengthBuffer();
    void pushCancellingBuffer();
    void pushMonitorBuffer();
    void pushOutputBuffer();
    void copyFrameToBufferList(const AudioBufferList* list);

    void createLevel();
    void clearLevel();
    void createEqualizer();
    void clearEqualizer();
    void createDeesser();
    void clearDeesser();
    void createAmplify();
    void clearAmplify();
    // Switches a stage made per channel on (create) or off (clear) under its lock; answers true.
    bool switchStage(std::mutex& mutex, bool on, bool& enabled, void (AudioDeviceEngine::*create)(),
                     void (AudioDeviceEngine::*clear)());
    void createStrengthBufferList();
    void deleteStrengthBufferList();
    void clearRecordingData();
    void updateRecordDuration();
    void applyGateSetting();
    bool applyCompressorSetting();
    void applyLimiterSetting();
    void disposeSuppressors();
    void disposeGates();
    void disposeCompressors();
    void disposeLimiters();

    AudioDevice m_inputDevice;
    AudioDevice m_outputDevice;
    AudioDevice m_monitorDevice;
    coreaudio::AudioStreamBasicDescription m_streamFormat{};
    uint32_t m_framesPerBuffer = 0;
    uint32_t m_bytesPerBuffer = 0;
    AudioBufferList* m_processBuffers = nullptr;
    AudioBufferList* m_muteBuffers = nullptr;
    std::string m_inputDeviceId;
    std::string m_outputDeviceId;
    std::vector<std::unique_ptr<AudioRingBuffer>> m_outputRings;
    std::vector<std::unique_ptr<AudioRingBuffer>> m_monitorRings;
    std::unique_ptr<sonicfx::VexaVoiceEffect> m_voiceEffect;

    std::mutex m_echoMutex;
    int32_t m_echoCancellerType = 0;
    void* m_echoCanceller = nullptr;
    bool m_echoCancellingEnabled = false;
    std::vector<std::unique_ptr<AudioQueueBuffer>> m_echoReferenceQueues;

    std::mutex m_suppressionMutex;
    NORV_NOISE_SUPPRESSION_TYPE m_noiseSuppressionType = NORV_NOISE_SUPPRESSION_TYPE_NONE;
    void* m_aiSuppressor = nullptr;
    void* m_speexSuppressor = nullptr;
    int32_t m_noiseSuppressionParam = 0;

    std::mutex m_gateMutex;
    NORV_NOISE_GATE_TYPE m_noiseGateType = NORV_NOISE_GATE_TYPE_OFF;
    std::vector<void*> m_noiseGates;
    NoiseGateFilterSetting m_noiseGateSetting{-32, -26, 25, 200, 150};

    std::mutex m_compressorMutex;
    std::vector<void*> m_compressors;
    int32_t m_compressorRatio = 10, m_compressorThreshold = -18, m_compressorAttack = 6, m_compressorRelease = 60,
            m_compressorGain = 0;

    std::mutex m_limiterMutex;
    std::vector<void*> m_limiters;
    int32_t m_limiterThreshold = -6, m_limiterRelease = 60;

    std::mutex m_strengthMutex;
    void* m_frequencyAnalyzer = nullptr;
    uint32_t m_frequencyAnalyzeSampleCount = 1024;
    std::vector<std::unique_ptr<AudioSampleBuffer>> m_strengthWindows;
    std::vector<std::unique_ptr<AudioSampleBuffer>> m_strengthSnapshots;

    std::atomic<int32_t> m_beforeNoiseGateDb{0};
    std::atomic<int32_t> m_outputDb{0};

    std::mutex m_monitorMutex;
    bool m_monitorEnabled = false;

    std::mutex m_recordMutex;
    std::atomic<bool> m_recording{false};
    int32_t m_recordDuration = 0;
    std::vector<AudioBufferList*> m_recordedBlocks;
    std::atomic<bool> m_replaying{false};
    uint64_t m_replayIndex = 0;

    // The start waits for the first processed block (and when its capture began) before it
    // starts the virtual microphone, so that the playing cycle runs a set part of a block
    // behind the capture instead of wherever its thread happened to start.
    std::atomic<bool> m_awaitingFirstBlock{false};
    std::mutex m_firstBlockMutex;
    std::condition_variable m_firstBlockWake;
    bool m_firstBlockStored = false;
    std::chrono::steady_clock::time_point m_firstBlockCaptured;

    std::mutex m_equalizerMutex;
    std::vector<std::unique_ptr<sonicfx::EqualizerNBand>> m_equalizers;
    std::map<int, double> m_equalizerGains, m_equalizerFrequencies, m_equalizerWidths;
    bool m_equalizerEnabled = false;
    int32_t m_equalizerBandCount = 10;

    std::mutex m_voiceChangerMutex;
    sonicfx::Sonicfx m_voiceChanger;
    std::unique_ptr<sonicfx::AudioTrack> m_voiceChangerTrack;
    std::vector<float*> m_voiceChangerChannels;
    bool m_voiceChangerEnabled = false;

    std::vector<AudioInfo> m_audioFormats;
    NorvFormatChangedCallback m_formatChangedNotify = nullptr;
    void* m_formatChangedContext = nullptr;

    std::mutex m_muteMutex;
    bool m_muted = false;
    bool m_clearOnNextCycle = false; // the callback zeroes the block itself (it owns it)

    std::mutex m_deesserMutex;
    std::vector<std::unique_ptr<voxdsp::Deesser>> m_deessers;
    bool m_deesserEnabled = false;
    int32_t m_deesserThreshold = -40, m_deesserFrequency = 4300, m_deesserEnhance = 0, m_deesserAttack = 200,
            m_deesserRelease = 3;

    std::mutex m_amplifierMutex;
    std::vector<std::unique_ptr<sonicfx::Amplify>> m_amplifiers;
    bool m_amplifyEnabled = false;
    int32_t m_amplifyAmp = 0;

    std::mutex m_levelMutex;
    std::vector<std::unique_ptr<sonicfx::Amplify>> m_levelAmplifiers;
    int32_t m_audioLevel = 100;

    // Restart after a format change: the listener only asks; the restarter thread does it
    // under the serialising mutex (never while a control runs), and gives up once stop() or
    // the destructor closes it. The listener itself never waits, so it never holds up the
    // layer's notification thread (which a listener removal waits for).
    void restarterLoop();
    void endRestarter();
    std::mutex m_ownSerial;
    std::mutex* m_serial = &m_ownSerial;
    std::mutex m_restartMutex;
    std::condition_variable m_restartWake;
    bool m_restartPending = false;
    bool m_closing = false;
    std::thread m_restarter;
    bool m_running = false;
    bool m_listening = false;
};

} // namespace voxbridge
