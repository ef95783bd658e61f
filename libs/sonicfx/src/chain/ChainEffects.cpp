/*
 * Runs audio blocks in place through processors that are built only when the first block shows its
 * sample rate and channel count. Constructors just store settings. Each process() asks BuiltFormat
 * whether the format is new; if so, the old processors are replaced by freshly configured ones,
 * which also drops their running state. Most effects keep one processor per channel, while the
 * voice effects and the suppressors use one for all channels.
 */
#include "ChainEffects.h"

#include "sonicfx/CompressorLimiter.h"
#include "sonicfx/NoiseGate.h"
#include "sonicfx/NoiseSuppression.h"

namespace sonicfx {

namespace {

constexpr int kSpeex = 0;
constexpr int kNeural = 2;

// Runs a VexaVoiceEffect over every channel of the block.
void runVoice(VexaVoiceEffect *voice, AudioTrack *track)
{
    if (!voice)
        return;
    // One voice effect serves every channel, so the channel number goes along with the samples.
    for (int c = 0; c < track->channels; ++c)
        voice->process(track->data[c], track->frames, c);
}

} // namespace

// ---- pitch, reverb, echo ----

void VoiceChainEffect::createVoiceEffect(AudioTrack *track)
{
    // Assigning the new effect destroys the previous one. The settings live in the derived class,
    // so configure() has to hand them over again after each rebuild.
    m_voice = std::make_unique<VexaVoiceEffect>(track->sampleRate, track->channels);
    configure(*m_voice);
}

void VoiceChainEffect::process(AudioTrack *track)
{
    if (!usable(track))
        return;
    // changed() records the new format as it compares, so the rebuild must follow at once: a
    // second call for the same block would return false.
    if (m_format.changed(track))
        createVoiceEffect(track);
    runVoice(m_voice.get(), track);
}

PitchEffect::PitchEffect(int semitones)
    : VoiceChainEffect(PITCH)
    , m_semitones(semitones)
{
}

void PitchEffect::configure(VexaVoiceEffect &voice) const
{
    voice.setPitchEnable(true);
    voice.setPitchSemiTones(m_semitones);
}

ReverbEffect::ReverbEffect(float roomSize, float damp, float wet, float dry)
    : VoiceChainEffect(REVERB)
    , m_roomSize(roomSize)
    , m_damp(damp)
    , m_wet(wet)
    , m_dry(dry)
{
}

void ReverbEffect::configure(VexaVoiceEffect &voice) const
{
    voice.setReverbEnable(true);
    voice.setRoomSize(m_roomSize);
    voice.setDamp(m_damp);
    voice.setWet(m_wet);
    voice.setDry(m_dry);
}

EchoEffect::EchoEffect(int delay, float intensity, float feedback)
    : VoiceChainEffect(ECHO)
    , m_delay(delay)
    , m_intensity(intensity)
    , m_feedback(feedback)
{
}

void EchoEffect::configure(VexaVoiceEffect &voice) const
{
    voice.setEchoEnable(true);
    voice.setDelay(m_delay);
    voice.setIntensity(m_intensity);
    voice.setFeedback(m_feedback);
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

// The gates are bare handles that the vector does not free by itself.
NoiseGateEffect::~NoiseGateEffect()
{
    releaseNoiseGateInstances();
}

// Emptying the list after disposal lets the destructor or a rebuild call this again without
// disposing of a gate twice.
void NoiseGateEffect::releaseNoiseGateInstances()
{
    for (void *gate : m_gates)
        DisposeInstance(gate);
    m_gates.clear();
}

void NoiseGateEffect::createNoiseGateInstances(AudioTrack *track)
{
    // Old gates have to go first. Left in the list, they would make it longer than the channel
    // count, and runPerChannel() would then skip every block.
    releaseNoiseGateInstances();
    NoiseGateFilterSetting setting;
    setting.openThreshold = m_open;
    setting.closeThreshold = m_close;
    setting.attackTime = m_attack;
    setting.holdTime = m_hold;
    setting.releaseTime = m_release;
    for (int c = 0; c < track->channels; ++c) {
        // Each channel has a gate of its own, so a loud channel does not hold open the gate of a
        // quiet one.
        void *gate = CreateInstance(0, track->sampleRate, 1);
        SetNoisetGateFilterData(gate, setting);
        UseNoiseGateFilter(gate, 0, true);
        m_gates.push_back(gate);
    }
}

void NoiseGateEffect::process(AudioTrack *track)
{
    // The rebuild runs inside this call, before the gates are counted. m_gates is passed by
    // reference, so the count and the loop see the new gates.
    runPerChannel(track, m_format, m_gates, [&] { createNoiseGateInstances(track); },
                  [](void *gate, float *samples, int frames) { TransferAudioData(gate, samples, frames); });
}

// ---- suppressors ----

namespace {

// A chain's blocks may change length from call to call without a new instance: its
// suppressors are made for blocks of any size (frame size 1), so that they keep their lead of
// a frame from the start and a change of length never costs a frame of silence.
constexpr int kAnyBlockSize = 1;

} // namespace

SuppressorChainEffect::SuppressorChainEffect(TYPE type, int kind)
    : BaseEffect(type)
    , m_kind(kind)
{
}

SuppressorChainEffect::~SuppressorChainEffect()
{
    // The handle is still null here if no block was ever processed.
    DisposeNoiseSuppression(m_kind, m_handle);
}

void SuppressorChainEffect::createInstance(AudioTrack *track)
{
    DisposeNoiseSuppression(m_kind, m_handle);
    // The handle is an untyped pointer, so the kind it was made with accompanies it in the library
    // calls here.
    m_handle = CreateNoiseSuppression(m_kind, kAnyBlockSize, track->sampleRate);
    configure(m_handle);
}

void SuppressorChainEffect::process(AudioTrack *track)
{
    if (!usable(track))
        return;
    // A null handle after an earlier attempt leads to a new attempt on every block, even when the
    // format stays the same.
    if (m_format.changed(track) || !m_handle)
        createInstance(track);
    // Channels beyond the second have no suppressor state and pass unchanged.
    for (int c = 0; c < track->channels; ++c)
        NoiseSuppressProcessFloat(m_handle, m_kind, track->data[c], static_cast<AUDIO_CHANNEL>(c), track->frames);
}

NoiseSuppressionEffect::NoiseSuppressionEffect(int level)
    : SuppressorChainEffect(NOISE_SUPPRESSION, kSpeex)
    , m_level(level)
{
}

void NoiseSuppressionEffect::configure(void *handle) const
{
    SetNoiseSuppressVolume(handle, kSpeex, m_level);
}

AINoiseSuppressionEffect::AINoiseSuppressionEffect()
    : SuppressorChainEffect(AI_NOISE_SUPPRESSION, kNeural)
{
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

// Used by both the destructor and createInstances(); the list is empty afterwards, so repeated
// calls dispose of nothing twice.
void CompressorEffect::releaseInstances()
{
    for (void *h : m_compressors)
        DisposeAudioCompressor(h);
    m_compressors.clear();
}

void CompressorEffect::createInstances(AudioTrack *track)
{
    releaseInstances();
    // Remembers the size the compressors are made for, with a negative count taken as 0, so that
    // process() can notice a different block length.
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
    // Also ends the call for a block without channels, where no compressors exist.
    if (!m_format.oneEach(m_compressors))
        return;
    // The compressors process exactly their frame size: follow the block's.
    if (track->frames != m_frames && track->frames >= 0) {
        // BuiltFormat ignores the frame count, so a 256-frame block after one of 480 arrives here
        // with its compressors kept: they are told the new size instead of being replaced.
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
        // Stopping early leaves fewer limiters than channels. runPerChannel() then finds the
        // counts unequal and passes blocks through unchanged, without limiting only some channels.
        // The format is already recorded, so creation is tried again only when it changes.
        if (!h)
            break;
        SetLimiterSetting(h, m_threshold, m_release);
        m_limiters.push_back(h);
    }
}

void LimiterEffect::process(AudioTrack *track)
{
    runPerChannel(track, m_format, m_limiters, [&] { createInstances(track); },
                  [](void *limiter, float *samples, int frames) { LimiterAudioProcessFloat(limiter, samples, frames); });
}

// ---- equalizer ----

EqualizerEffect::EqualizerEffect(const std::vector<EqualizerBandSettings> &bands)
    : ChannelBlocksEffect(EQUALIZER)
    , m_bands(bands)
{
}

// Called once per channel, which gives each channel its own equalizer. Band i of the settings
// becomes band i of the equalizer; an empty list makes one with zero bands.
std::unique_ptr<EqualizerNBand> EqualizerEffect::makeBlock(const AudioTrack &track) const
{
    auto eq = std::make_unique<EqualizerNBand>(track.sampleRate, static_cast<int>(m_bands.size()));
    for (size_t i = 0; i < m_bands.size(); ++i) {
        eq->setFrequency(static_cast<int>(i), m_bands[i].frequency);
        eq->setWidth(static_cast<int>(i), m_bands[i].width);
        eq->setGain(static_cast<int>(i), m_bands[i].gain);
    }
    return eq;
}

// ---- amplifier and auto-pan ----

AmplifyEffect::AmplifyEffect(float ratio)
    : ChannelBlocksEffect(AMPLIFY)
    , m_ratio(ratio)
{
}

// The ratio does not depend on the format, yet the amplifiers are rebuilt with it because there
// must be one for each channel.
std::unique_ptr<Amplify> AmplifyEffect::makeBlock(const AudioTrack &) const
{
    auto amp = std::make_unique<Amplify>();
    amp->setRatio(m_ratio);
    return amp;
}

AutoPanEffect::AutoPanEffect(int frequency)
    : ChannelBlocksEffect(AUTO_PAN)
    , m_frequency(frequency)
{
}

std::unique_ptr<AutoPan> AutoPanEffect::makeBlock(const AudioTrack &track) const
{
    // Takes the block's sample rate, so a new rate needs a new pan.
    auto pan = std::make_unique<AutoPan>(track.sampleRate);
    pan->setFrequency(m_frequency);
    return pan;
}

} // namespace sonicfx
