// Reads effect chain documents (JSON, through jansson) into one EffectChain per track.
//
//   {"tracks": [{"effects": [{"type": "pitch", "parameter": {"pitch": 5}}, ...]}, ...]}
//
// A value out of range, a missing key or a wrong string fails its effect, which drops its
// track and every later track; an unknown "type" is skipped. A load whose tracks were all
// dropped answers false. File names of "mixer" ("path") and "vocoder" ("extPath") are
// resolved as the resource path, "/", then the value; a value with a ".." component, or any
// value while no resource path is set, fails its effect, and the file is read only when it
// lies inside the resource folder once its links are resolved.
//
// Bounds: a document of at most kMaxDocumentBytes, kMaxTracks tracks (more fail the load),
// kMaxEffects effects per track and kMaxEqualizerBands bands per equalizer (more fail the
// effect's track), file rates within kMinFileRate .. kMaxFileRate.
#pragma once

#include "BaseEffect.h"

#include <cstddef>
#include <string>
#include <vector>

typedef struct json_t json_t;

namespace sonicfx {

class EqualizerEffect;

class EffectParser {
public:
    static constexpr size_t kMaxDocumentBytes = 1024 * 1024;
    static constexpr size_t kMaxTracks = 16;
    static constexpr size_t kMaxEffects = 64;
    static constexpr size_t kMaxEqualizerBands = 32;

    EffectParser() = default;
    ~EffectParser();
    EffectParser(const EffectParser &) = delete;
    EffectParser &operator=(const EffectParser &) = delete;

    void setResourcePath(const char *path) { resourcePath = path ? path : ""; }
    const std::string &getResourcePath() const { return resourcePath; }
    void clearEffects();
    unsigned int getEffectChainCount() const { return static_cast<unsigned int>(m_chains.size()); }
    EffectChain *getEffectChain(unsigned int index) const
    {
        return index < m_chains.size() ? m_chains[index] : nullptr;
    }

    bool loadFile(const char *fileName);
    bool loadString(const char *json);

    bool parseConfig(json_t *root);
    bool parseTracks(json_t *tracks);
    bool parseEffects(json_t *effects);
    bool parseEffect(EffectChain *chain, json_t *effect);

    bool parsePitchEffect(EffectChain *chain, json_t *parameter);
    bool parseReverbEffect(EffectChain *chain, json_t *parameter);
    bool parseEchoEffect(EffectChain *chain, json_t *parameter);
    bool parseNoiseGateEffect(EffectChain *chain, json_t *parameter);
    bool parseNoiseSuppressionEffect(EffectChain *chain, json_t *parameter);
    bool parseAiNoiseSuppressionEffect(EffectChain *chain, json_t *parameter);
    bool parseCompressorEffect(EffectChain *chain, json_t *parameter);
    bool parseLimiterEffect(EffectChain *chain, json_t *parameter);
    bool parseEqualizerEffect(EffectChain *chain, json_t *parameter);
    bool parseMixerEffect(EffectChain *chain, json_t *parameter);
    bool parseVocoderEffect(EffectChain *chain, json_t *parameter);
    bool parseAmplifyEffect(EffectChain *chain, json_t *parameter);
    bool parseAutoPanEffect(EffectChain *chain, json_t *parameter);

    // The resolved file name for a document's value, or false for a value that could leave
    // the resource folder or when no resource folder is set.
    bool resolvePath(const char *value, std::string &resolved) const;

private:
    bool load(json_t *root);

    std::vector<EffectChain *> m_chains;
    std::string resourcePath;
};

} // namespace sonicfx
