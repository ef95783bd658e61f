// The effect chain's building blocks: the effect base class with its type numbers, and the
// per-track list of owned effects that the document parser builds.
#pragma once

#include "sonicfx/AudioTrack.h"

#include <vector>

namespace sonicfx {

class BaseEffect {
public:
    enum TYPE : int32_t {
        PITCH = 0,
        REVERB = 1,
        ECHO = 2,
        NOISE_GATE = 3,
        NOISE_SUPPRESSION = 4,
        AI_NOISE_SUPPRESSION = 5,
        COMPRESSOR = 6,
        LIMITER = 7,
        EQUALIZER = 8,
        MIXER = 9,
        VOCODER = 10,
        AMPLIFY = 11,
        AUTO_PAN = 12,
    };

    explicit BaseEffect(TYPE type)
        : type(type)
    {
    }
    virtual ~BaseEffect() = default;
    BaseEffect(const BaseEffect &) = delete;
    BaseEffect &operator=(const BaseEffect &) = delete;

    // Processes the block in place; the base does nothing.
    virtual void process(AudioTrack *) {}
    TYPE getType() const { return type; }

protected:
    TYPE type;
};

class EffectChain {
public:
    EffectChain() = default;
    ~EffectChain();
    EffectChain(const EffectChain &) = delete;
    EffectChain &operator=(const EffectChain &) = delete;

    void add(BaseEffect *effect);  // takes ownership
    unsigned int getEffectCount() const { return static_cast<unsigned int>(m_effects.size()); }
    BaseEffect *getEffect(unsigned int index) const { return index < m_effects.size() ? m_effects[index] : nullptr; }

private:
    std::vector<BaseEffect *> m_effects;
};

} // namespace sonicfx
