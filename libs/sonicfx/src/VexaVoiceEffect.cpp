#include "sonicfx/VexaVoiceEffect.h"

#include "sonicfx/EffectPrimitives.h"

#include <SoundTouch.h>

#include <vector>

namespace sonicfx {

struct VexaVoiceEffect::Stages {
    std::vector<std::unique_ptr<soundtouch::SoundTouch>> shifters;
    std::vector<std::unique_ptr<AudioEcho>> echoes;
    std::vector<std::unique_ptr<Reverb>> reverbs;
};

namespace {

bool inRange(float v, float lo, float hi)
{
    return v >= lo && v <= hi;
}

} // namespace

VexaVoiceEffect::VexaVoiceEffect(int32_t sampleRate, int channels)
    : m_stages(std::make_unique<Stages>())
    , m_sampleRate(sampleRate)
    , m_channels(sampleRate >= 1 ? std::max(channels, 0) : 0)
{
    for (int c = 0; c < m_channels; ++c) {
        auto shifter = std::make_unique<soundtouch::SoundTouch>();
        shifter->setRate(1.0);
        shifter->setTempo(1.0);
        shifter->setPitch(1.0);
        shifter->setSampleRate(static_cast<unsigned>(sampleRate));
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

VexaVoiceEffect::~VexaVoiceEffect() = default;

void VexaVoiceEffect::setPitchEnable(bool on)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_pitchEnabled = on;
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
    if (semitones < -12 || semitones > 12)
        return;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_pitch = semitones;
    for (auto &shifter : m_stages->shifters)
        shifter->setPitchSemiTones(semitones);
}

void VexaVoiceEffect::setRoomSize(float v)
{
    if (!inRange(v, 0.1f, 1.0f))
        return;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_roomSize = v;
    for (auto &reverb : m_stages->reverbs)
        reverb->setRoomSize(v);
}

void VexaVoiceEffect::setDamp(float v)
{
    if (!inRange(v, 0.1f, 1.0f))
        return;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_damp = v;
    for (auto &reverb : m_stages->reverbs)
        reverb->setDamp(v);
}

void VexaVoiceEffect::setWet(float v)
{
    if (!inRange(v, 0.1f, 1.0f))
        return;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_wet = v;
    for (auto &reverb : m_stages->reverbs)
        reverb->setWet(v);
}

void VexaVoiceEffect::setDry(float v)
{
    if (!inRange(v, 0.1f, 1.0f))
        return;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_dry = v;
    for (auto &reverb : m_stages->reverbs)
        reverb->setDry(v);
}

void VexaVoiceEffect::setDelay(int ms)
{
    if (ms < 1 || ms > 1000)
        return;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_delay = ms;
    for (auto &echo : m_stages->echoes)
        echo->setDelay(ms);
}

void VexaVoiceEffect::setIntensity(float v)
{
    if (!inRange(v, 0.0f, 1.0f))
        return;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_intensity = v;
    for (auto &echo : m_stages->echoes)
        echo->setIntensity(v);
}

void VexaVoiceEffect::setFeedback(float v)
{
    if (!inRange(v, 0.0f, 1.0f))
        return;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_feedback = v;
    for (auto &echo : m_stages->echoes)
        echo->setFeedback(v);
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
    if (!samples || count < 1 || channel < 0 || channel >= m_channels)
        return;
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_pitchEnabled) {
        soundtouch::SoundTouch &shifter = *m_stages->shifters[channel];
        shifter.putSamples(samples, static_cast<unsigned>(count));
        if (shifter.numSamples() >= static_cast<unsigned>(count))
            shifter.receiveSamples(samples, static_cast<unsigned>(count));
    }
    if (m_reverbEnabled)
        m_stages->reverbs[channel]->process(samples, count);
    if (m_echoEnabled)
        m_stages->echoes[channel]->process(samples, count);
}

} // namespace sonicfx
