/*
 * Changes a voice's pitch and adds reverb and echo to float samples in place, one channel per
 * call. The constructor builds a separate mono set of stages for each channel, so no audio state
 * passes between channels. Setters, getters and process share one mutex: a change waits for the
 * block in progress and then holds for the next one. Settings reach the stages whether or not
 * their effect is switched on; the switches only decide which stages process runs.
 */
#include "sonicfx/VexaVoiceEffect.h"

#include "sonicfx/EffectPrimitives.h"

#include <SoundTouch.h>

#include <vector>

namespace sonicfx {

// The three vectors are filled together, so index c in each belongs to channel c.
struct VexaVoiceEffect::Stages {
    std::vector<std::unique_ptr<soundtouch::SoundTouch>> shifters;
    std::vector<std::unique_ptr<AudioEcho>> echoes;
    std::vector<std::unique_ptr<Reverb>> reverbs;
};

namespace {

// A setting's change: ignored outside [lo, hi] (a NaN too); otherwise kept in `kept` and given
// to each stage of its kind, under the effect's lock.
template <typename T, typename Stage>
void changeSetting(std::mutex &mutex, T value, T lo, T hi, T &kept, std::vector<std::unique_ptr<Stage>> &stages,
                   void (Stage::*set)(T))
{
    // Out-of-range values are dropped, not clamped: a pitch of 13 with limits -12 to 12 leaves the
    // former pitch in force. Written as a negated test because comparisons with NaN are false,
    // which rejects NaN too.
    if (!(value >= lo && value <= hi))
        return;
    std::lock_guard<std::mutex> lock(mutex);
    kept = value;
    for (auto &stage : stages)
        (stage.get()->*set)(value);
}

} // namespace

VexaVoiceEffect::VexaVoiceEffect(int32_t sampleRate, int channels)
    : m_stages(std::make_unique<Stages>())
    , m_sampleRate(sampleRate)
    , m_channels(sampleRate >= 1 ? std::max(channels, 0) : 0)
{
    // A sample rate below 1 or a negative channel count gives m_channels 0: no stage is built, and
    // process then returns at once for every channel.
    for (int c = 0; c < m_channels; ++c) {
        auto shifter = std::make_unique<soundtouch::SoundTouch>();
        shifter->setRate(1.0);
        shifter->setTempo(1.0);
        shifter->setPitch(1.0);
        shifter->setSampleRate(static_cast<unsigned>(sampleRate));
        // Mono, because process hands over one channel's samples at a time.
        shifter->setChannels(1);
        m_stages->shifters.push_back(std::move(shifter));
        auto echo = std::make_unique<AudioEcho>();
        echo->setSampleRate(sampleRate);
        m_stages->echoes.push_back(std::move(echo));
        auto reverb = std::make_unique<Reverb>();
        reverb->setSampleRate(sampleRate);
        m_stages->reverbs.push_back(std::move(reverb));
    }
}

// Defined here because destroying the stages needs the complete Stages type.
VexaVoiceEffect::~VexaVoiceEffect() = default;

void VexaVoiceEffect::setPitchEnable(bool on)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_pitchEnabled = on;
    // Drops the samples still queued in the shifters, so that switching pitch on again does not
    // begin with old audio.
    if (!on)
        for (auto &shifter : m_stages->shifters)
            shifter->clear();
}

void VexaVoiceEffect::setReverbEnable(bool on)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_reverbEnabled = on;
}

void VexaVoiceEffect::setEchoEnable(bool on)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_echoEnabled = on;
}

void VexaVoiceEffect::setPitchSemiTones(int semitones)
{
    changeSetting(m_mutex, semitones, -12, 12, m_pitch, m_stages->shifters, &soundtouch::SoundTouch::setPitchSemiTones);
}

void VexaVoiceEffect::setRoomSize(float v)
{
    changeSetting(m_mutex, v, 0.1f, 1.0f, m_roomSize, m_stages->reverbs, &Reverb::setRoomSize);
}

void VexaVoiceEffect::setDamp(float v)
{
    changeSetting(m_mutex, v, 0.1f, 1.0f, m_damp, m_stages->reverbs, &Reverb::setDamp);
}

void VexaVoiceEffect::setWet(float v)
{
    // The lower limit is 0.1, so 0 is ignored and does not silence this part.
    changeSetting(m_mutex, v, 0.1f, 1.0f, m_wet, m_stages->reverbs, &Reverb::setWet);
}

void VexaVoiceEffect::setDry(float v)
{
    changeSetting(m_mutex, v, 0.1f, 1.0f, m_dry, m_stages->reverbs, &Reverb::setDry);
}

void VexaVoiceEffect::setDelay(int ms)
{
    changeSetting(m_mutex, ms, 1, 1000, m_delay, m_stages->echoes, &AudioEcho::setDelay);
}

void VexaVoiceEffect::setIntensity(float v)
{
    changeSetting(m_mutex, v, 0.0f, 1.0f, m_intensity, m_stages->echoes, &AudioEcho::setIntensity);
}

void VexaVoiceEffect::setFeedback(float v)
{
    changeSetting(m_mutex, v, 0.0f, 1.0f, m_feedback, m_stages->echoes, &AudioEcho::setFeedback);
}

// The getters take the mutex too: a setting read while another thread changes it would
// otherwise be a data race.
#define SONICFX_LOCKED_GETTER(type, name, member)                                                                      \
    type VexaVoiceEffect::name() const                                                                                 \
    {                                                                                                                  \
        std::lock_guard<std::mutex> lock(m_mutex);                                                                     \
        return member;                                                                                                 \
    }

SONICFX_LOCKED_GETTER(bool, getPitchEnable, m_pitchEnabled)
SONICFX_LOCKED_GETTER(bool, getReverbEnable, m_reverbEnabled)
SONICFX_LOCKED_GETTER(bool, getEchoEnable, m_echoEnabled)
SONICFX_LOCKED_GETTER(int, getPitchSemiTones, m_pitch)
SONICFX_LOCKED_GETTER(float, getRoomSize, m_roomSize)
SONICFX_LOCKED_GETTER(float, getDamp, m_damp)
SONICFX_LOCKED_GETTER(float, getWet, m_wet)
SONICFX_LOCKED_GETTER(float, getDry, m_dry)
SONICFX_LOCKED_GETTER(int, getDelay, m_delay)
SONICFX_LOCKED_GETTER(float, getIntensity, m_intensity)
SONICFX_LOCKED_GETTER(float, getFeedback, m_feedback)

#undef SONICFX_LOCKED_GETTER

void VexaVoiceEffect::process(float *samples, long count, int channel)
{
    // Besides guarding the index, this keeps count positive for the casts to unsigned below.
    if (!samples || count < 1 || channel < 0 || channel >= m_channels)
        return;
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_pitchEnabled) {
        soundtouch::SoundTouch &shifter = *m_stages->shifters[channel];
        shifter.putSamples(samples, static_cast<unsigned>(count));
        // The shifter buffers internally and may hold less output than it was given. With 300
        // samples ready for a block of 480, the block keeps its unshifted input and the 300 stay
        // queued; any surplus over 480 likewise waits for a later call.
        if (shifter.numSamples() >= static_cast<unsigned>(count))
            shifter.receiveSamples(samples, static_cast<unsigned>(count));
    }
    // Reverb works on the pitched samples, and echo then repeats the reverberated result, so the
    // order of these steps shapes the sound.
    if (m_reverbEnabled)
        m_stages->reverbs[channel]->process(samples, count);
    if (m_echoEnabled)
        m_stages->echoes[channel]->process(samples, count);
}

} // namespace sonicfx
