#include "ChainEffects.h"

#include "sonicfx/CompressorLimiter.h"
#include "sonicfx/NoiseGate.h"
#include "sonicfx/NoiseSuppression.h"

namespace sonicfx {

namespace {

constexpr int kSpeex = 0;
constexpr int kNeural = 2;

bool usable(const AudioTrack *track)
{
    return track && (track->channels < 1 || track->data);
}

// Runs a VexaVoiceEffect over every channel of the block.
void runVoice(VexaVoiceEffect *voice, AudioTrack *track)
{
    if (!voice)
        return;
    for (int c = 0; c < track->channels; ++c)
        voice->process(track->data[c], track->frames, c);
}

} // namespace

// ---- pitch, reverb, echo ----

PitchEffect::PitchEffect(int semitones)
    : BaseEffect(PITCH)
    , m_semitones(semitones)
{
}

void PitchEffect::createVoiceEffect(AudioTrack *track)
{
    m_voice = std::make_unique<VexaVoiceEffect>(track->sampleRate, track->channels);
    m_voice->setPitchEnable(true);
    m_voice->setPitchSemiTones(m_semitones);
}

void PitchEffect::process(AudioTrack *track)
{
    if (!usable(track))
        return;
    if (m_format.changed(track))
        createVoiceEffect(track);
    runVoice(m_voice.get(), track);
}

ReverbEffect::ReverbEffect(float roomSize, float damp, float wet, float dry)
    : BaseEffect(REVERB)
    , m_roomSize(roomSize)
    , m_damp(damp)
    , m_wet(wet)
    , m_dry(dry)
{
}

void ReverbEffect::createVoiceEffect(AudioTrack *track)
{
    m_voice = std::make_unique<VexaVoiceEffect>(track->sampleRate, track->channels);
    m_voice->setReverbEnable(true);
    m_voice->setRoomSize(m_roomSize);
    m_voice->setDamp(m_damp);
    m_voice->setWet(m_wet);
    m_voice->setDry(m_dry);
}

void ReverbEffect::process(AudioTrack *track)
{
    if (!usable(track))
        return;
    if (m_format.changed(track))
        createVoiceEffect(track);
    runVoice(m_voice.get(), track);
}

EchoEffect::EchoEffect(int delay, float intensity, float feedback)
    : BaseEffect(ECHO)
    , m_delay(delay)
    , m_intensity(intensity)
    , m_feedback(feedback)
{
}

void EchoEffect::createVoiceEffect(AudioTrack *track)
{
    m_voice = std::make_unique<VexaVoiceEffect>(track->sampleRate, track->channels);
    m_voice->setEchoEnable(true);
    m_voice->setDelay(m_delay);
    m_voice->setIntensity(m_intensity);
    m_voice->setFeedback(m_feedback);
}

void EchoEffect::process(AudioTrack *track)
{
    if (!usable(track))
        return;
    if (m_format.changed(track))
        createVoiceEffect(track);
    runVoice(m_voice.get(), track);
}

// ---- noise gate ----

NoiseGateEffect::NoiseGateEffect(int closeThreshold, int openThreshold, int attackTime, int holdTime,
                                 int releaseTime)
    : BaseEffect(NOISE_GATE)
    , m_close(closeThreshold)
    , m_open(openThreshold)
    , m_attack(attackTime)
    , m_hold(holdTime)
    , m_release(releaseTime)
{
}

NoiseGateEffect::~NoiseGateEffect()
{
    releaseNoiseGateInstances();
}

void NoiseGateEffect::releaseNoiseGateInstances()
{
    for (void *gate : m_gates)
        DisposeInstance(gate);
    m_gates.clear();
}

void NoiseGateEffect::createNoiseGateInstances(AudioTrack *track)
{
    releaseNoiseGateInstances();
    NoiseGateFilterSetting setting;
    setting.openThreshold = m_open;
    setting.closeThreshold = m_close;
    setting.attackTime = m_attack;
    setting.holdTime = m_hold;
    setting.releaseTime = m_release;
    for (int c = 0; c < track->channels; ++c) {
        void *gate = CreateInstance(0, track->sampleRate, 1);
        SetNoisetGateFilterData(gate, setting);
        UseNoiseGateFilter(gate, 0, true);
        m_gates.push_back(gate);
    }
}

void NoiseGateEffect::process(AudioTrack *track)
{
    if (!usable(track))
        return;
    if (m_format.changed(track))
        createNoiseGateInstances(track);
    if (m_gates.empty() || static_cast<int>(m_gates.size()) != m_format.channels())
        return;
    for (int c = 0; c < track->channels; ++c)
        TransferAudioData(m_gates[c], track->data[c], track->frames);
}

// ---- suppressors ----

NoiseSuppressionEffect::NoiseSuppressionEffect(int level)
    : BaseEffect(NOISE_SUPPRESSION)
    , m_level(level)
{
}

NoiseSuppressionEffect::~NoiseSuppressionEffect()
{
    DisposeNoiseSuppression(kSpeex, m_handle);
}

namespace {

// A chain's blocks may change length from call to call without a new instance: its
// suppressors are made for blocks of any size (frame size 1), so that they keep their lead of
// a frame from the start and a change of length never costs a frame of silence.
constexpr int kAnyBlockSize = 1;

} // namespace

void NoiseSuppressionEffect::createInstance(AudioTrack *track)
{
    DisposeNoiseSuppression(kSpeex, m_handle);
    m_handle = CreateNoiseSuppression(kSpeex, kAnyBlockSize, track->sampleRate);
    SetNoiseSuppressVolume(m_handle, kSpeex, m_level);
}

void NoiseSuppressionEffect::process(AudioTrack *track)
{
    if (!usable(track))
        return;
    if (m_format.changed(track) || !m_handle)
        createInstance(track);
    // Channels beyond the second have no suppressor state and pass unchanged.
    for (int c = 0; c < track->channels; ++c)
        NoiseSuppressProcessFloat(m_handle, kSpeex, track->data[c], static_cast<AUDIO_CHANNEL>(c), track->frames);
}

AINoiseSuppressionEffect::AINoiseSuppressionEffect()
    : BaseEffect(AI_NOISE_SUPPRESSION)
{
}

AINoiseSuppressionEffect::~AINoiseSuppressionEffect()
{
    DisposeNoiseSuppression(kNeural, m_handle);
}

void AINoiseSuppressionEffect::createInstance(AudioTrack *track)
{
    DisposeNoiseSuppression(kNeural, m_handle);
    m_handle = CreateNoiseSuppression(kNeural, kAnyBlockSize, track->sampleRate);
}

void AINoiseSuppressionEffect::process(AudioTrack *track)
{
    if (!usable(track))
        return;
    if (m_format.changed(track) || !m_handle)
        createInstance(track);
    for (int c = 0; c < track->channels; ++c)
        NoiseSuppressProcessFloat(m_handle, kNeural, track->data[c], static_cast<AUDIO_CHANNEL>(c), track->frames);
}

// ---- compressor and limiter ----

CompressorEffect::CompressorEffect(int ratio, int threshold, int attackTime, int releaseTime, int outputGain)
    : BaseEffect(COMPRESSOR)
    , m_ratio(ratio)
    , m_threshold(threshold)
    , m_attack(attackTime)
    , m_release(releaseTime)
    , m_outputGain(outputGain)
{
}

CompressorEffect::~CompressorEffect()
{
    releaseInstances();
}

void CompressorEffect::releaseInstances()
{
    for (void *h : m_compressors)
        DisposeAudioCompressor(h);
    m_compressors.clear();
}

void CompressorEffect::createInstances(AudioTrack *track)
{
    releaseInstances();
    m_frames = std::max(track->frames, 0);
    for (int c = 0; c < track->channels; ++c) {
        void *h = CreateAudioCompressor(track->sampleRate, m_frames);
        SetAudioCompressorSetting(h, m_ratio, static_cast<float>(m_threshold), m_attack, m_release,
                                  static_cast<float>(m_outputGain));
        m_compressors.push_back(h);
    }
}

void CompressorEffect::process(AudioTrack *track)
{
    if (!usable(track))
        return;
    if (m_format.changed(track))
        createInstances(track);
    if (m_compressors.empty() || static_cast<int>(m_compressors.size()) != m_format.channels())
        return;
    // The compressors process exactly their frame size: follow the block's.
    if (track->frames != m_frames && track->frames >= 0) {
        m_frames = track->frames;
        for (void *h : m_compressors)
            UpdateAudioCompressorFrameSize(h, m_frames);
    }
    // One compressor per channel, each using its own first envelope.
    for (int c = 0; c < track->channels; ++c)
        AudioCompressorAudioProcessFloat(m_compressors[c], track->data[c], AUDIO_CHANNEL_0);
}

LimiterEffect::LimiterEffect(int threshold, int release)
    : BaseEffect(LIMITER)
    , m_threshold(threshold)
    , m_release(release)
{
}

LimiterEffect::~LimiterEffect()
{
    releaseInstances();
}

void LimiterEffect::releaseInstances()
{
    for (void *h : m_limiters)
        DisposeLimtier(h);
    m_limiters.clear();
}

void LimiterEffect::createInstances(AudioTrack *track)
{
    releaseInstances();
    for (int c = 0; c < track->channels; ++c) {
        void *h = CreateLimiter(track->sampleRate, 1, std::max(track->frames, 0));
        if (!h)
            break;
        SetLimiterSetting(h, m_threshold, m_release);
        m_limiters.push_back(h);
    }
}

void LimiterEffect::process(AudioTrack *track)
{
    if (!usable(track))
        return;
    if (m_format.changed(track))
        createInstances(track);
    if (m_limiters.empty() || static_cast<int>(m_limiters.size()) != m_format.channels())
        return;
    for (int c = 0; c < track->channels; ++c)
        LimiterAudioProcessFloat(m_limiters[c], track->data[c], track->frames);
}

// ---- equalizer ----

EqualizerEffect::EqualizerEffect(const std::vector<EqualizerBandSettings> &bands)
    : BaseEffect(EQUALIZER)
    , m_bands(bands)
{
}

void EqualizerEffect::deleteEqualizer()
{
    m_equalizers.clear();
}

void EqualizerEffect::createEqualizer(AudioTrack *track)
{
    deleteEqualizer();
    for (int c = 0; c < track->channels; ++c) {
        auto eq = std::make_unique<EqualizerNBand>(track->sampleRate, static_cast<int>(m_bands.size()));
        for (size_t i = 0; i < m_bands.size(); ++i) {
            eq->setFrequency(static_cast<int>(i), m_bands[i].frequency);
            eq->setWidth(static_cast<int>(i), m_bands[i].width);
            eq->setGain(static_cast<int>(i), m_bands[i].gain);
        }
        m_equalizers.push_back(std::move(eq));
    }
}

void EqualizerEffect::process(AudioTrack *track)
{
    if (!usable(track))
        return;
    if (m_format.changed(track))
        createEqualizer(track);
    for (int c = 0; c < track->channels && c < static_cast<int>(m_equalizers.size()); ++c)
        m_equalizers[c]->process(track->data[c], track->frames);
}

// ---- amplifier and auto-pan ----

AmplifyEffect::AmplifyEffect(float ratio)
    : BaseEffect(AMPLIFY)
    , m_ratio(ratio)
{
}

void AmplifyEffect::releaseAmplifiers()
{
    m_amplifiers.clear();
}

void AmplifyEffect::createAmplifiers(AudioTrack *track)
{
    releaseAmplifiers();
    for (int c = 0; c < track->channels; ++c) {
        auto amp = std::make_unique<Amplify>();
        amp->setRatio(m_ratio);
        m_amplifiers.push_back(std::move(amp));
    }
}

void AmplifyEffect::process(AudioTrack *track)
{
    if (!usable(track))
        return;
    if (m_format.changed(track))
        createAmplifiers(track);
    if (m_amplifiers.empty() || static_cast<int>(m_amplifiers.size()) != m_format.channels())
        return;
    for (int c = 0; c < track->channels; ++c)
        m_amplifiers[c]->process(track->data[c], track->frames);
}

AutoPanEffect::AutoPanEffect(int frequency)
    : BaseEffect(AUTO_PAN)
    , m_frequency(frequency)
{
}

void AutoPanEffect::releaseAutoPans()
{
    m_pans.clear();
}

void AutoPanEffect::createAutoPans(AudioTrack *track)
{
    releaseAutoPans();
    for (int c = 0; c < track->channels; ++c) {
        auto pan = std::make_unique<AutoPan>(track->sampleRate);
        pan->setFrequency(m_frequency);
        m_pans.push_back(std::move(pan));
    }
}

void AutoPanEffect::process(AudioTrack *track)
{
    if (!usable(track))
        return;
    if (m_format.changed(track))
        createAutoPans(track);
    if (m_pans.empty() || static_cast<int>(m_pans.size()) != m_format.channels())
        return;
    for (int c = 0; c < track->channels; ++c)
        m_pans[c]->process(track->data[c], track->frames);
}

} // namespace sonicfx
