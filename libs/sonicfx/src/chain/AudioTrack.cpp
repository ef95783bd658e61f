/*
 * Makes and frees deep copies of audio blocks, and deletes the effects a chain was given through
 * add().
 */
#include "BaseEffect.h"

#include <algorithm>

namespace sonicfx {

AudioTrack *AudioTrack::copy() const
{
    auto *track = new AudioTrack;
    track->channels = channels;
    track->sampleRate = sampleRate;
    track->frames = frames;
    // Negative counts allocate empty arrays. The copy still carries the original count, and
    // freeCopy()'s loop then simply does not run.
    const int n = std::max(channels, 0);
    const int length = std::max(frames, 0);
    track->data = new float *[n];
    for (int c = 0; c < n; ++c) {
        track->data[c] = new float[length];
        std::copy(data[c], data[c] + length, track->data[c]);
    }
    return track;
}

void AudioTrack::freeCopy(AudioTrack *track)
{
    if (!track)
        return;
    for (int c = 0; c < track->channels; ++c)
        delete[] track->data[c];
    delete[] track->data;
    delete track;
}

EffectChain::~EffectChain()
{
    for (BaseEffect *effect : m_effects)
        delete effect;
}

void EffectChain::add(BaseEffect *effect)
{
    m_effects.push_back(effect);
}

} // namespace sonicfx
