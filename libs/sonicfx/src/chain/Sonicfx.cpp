#include "sonicfx/Sonicfx.h"

#include "EffectParser.h"

#include <vector>

namespace sonicfx {

Sonicfx::Sonicfx()
    : m_parser(std::make_unique<EffectParser>())
{
}

Sonicfx::~Sonicfx() = default;

// Nothing is thrown out of the runner: its callers are plain C code and an audio callback.
// An allocation that fails while loading fails the load; one that fails while processing
// leaves the rest of the block as it is.

void Sonicfx::setResourcePath(const char *path)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    try {
        m_parser->setResourcePath(path);
    } catch (...) {
        m_parser->setResourcePath(nullptr);
    }
}

bool Sonicfx::loadConfigFile(const char *fileName)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    try {
        return m_parser->loadFile(fileName);
    } catch (...) {
        m_parser->clearEffects();
        return false;
    }
}

bool Sonicfx::loadConfigString(const char *json)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    try {
        return m_parser->loadString(json);
    } catch (...) {
        m_parser->clearEffects();
        return false;
    }
}

namespace {

void runChain(const EffectChain *chain, AudioTrack *track)
{
    for (unsigned int e = 0; e < chain->getEffectCount(); ++e)
        chain->getEffect(e)->process(track);
}

struct CopyRelease {
    void operator()(AudioTrack *t) const { AudioTrack::freeCopy(t); }
};

void runChains(const EffectParser &parser, AudioTrack *track)
{
    const unsigned int chains = parser.getEffectChainCount();
    // Effects size their state from the block's rate: a rate outside what audio uses is not
    // processed at all.
    if (chains == 0 || !track || track->sampleRate < Sonicfx::kMinSampleRate || track->sampleRate > Sonicfx::kMaxSampleRate)
        return;
    if (chains == 1) {
        runChain(parser.getEffectChain(0), track);
        return;
    }
    // Every track starts from the same input; the results are summed and clamped.
    std::vector<std::unique_ptr<AudioTrack, CopyRelease>> copies;
    copies.reserve(chains);
    for (unsigned int i = 0; i < chains; ++i) {
        copies.emplace_back(track->copy());
        runChain(parser.getEffectChain(i), copies.back().get());
    }
    AudioTrack *sum = copies[0].get();
    for (unsigned int j = 1; j < chains; ++j)
        for (int c = 0; c < track->channels; ++c)
            for (int s = 0; s < track->frames; ++s)
                sum->data[c][s] += copies[j]->data[c][s];
    for (int c = 0; c < track->channels; ++c)
        for (int s = 0; s < track->frames; ++s) {
            const float v = sum->data[c][s];
            track->data[c][s] = v > 1.0f ? 1.0f : (v < -1.0f ? -1.0f : v);
        }
}

} // namespace

void Sonicfx::process(AudioTrack *track)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    try {
        runChains(*m_parser, track);
    } catch (...) {
    }
}

} // namespace sonicfx
