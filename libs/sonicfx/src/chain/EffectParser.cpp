/*
 * Turns a JSON document into effect chains, one for each accepted entry of its "tracks" array.
 * Both loaders parse the text with jansson and pass the root to load(), which drops the earlier
 * chains and descends through tracks and effects to parseEffect(), where the type name selects a
 * parser. That parser checks its values before it creates the effect, so a rejected value leaves
 * no half-configured effect behind. One rejected effect discards its whole track and ends the
 * loading, but chains finished before it stay. The JSON values are borrowed from the root, which
 * lives until the loader returns.
 */
#include "EffectParser.h"

#include "ChainEffects.h"
#include "FileEffects.h"
#include "RegularFile.h"

#include <jansson.h>

#include <cstring>
#include <memory>

namespace sonicfx {

namespace {

// Integer keys: jansson's integer value (0 for any other kind), its low 32 bits tested.
bool readInt(json_t *parameter, const char *key, int lo, int hi, int &out)
{
    // A missing key fails, but a value of another kind reads as 0 and is then range-checked: a
    // real 4.0 is refused for a range of 1 to 32 and taken as 0 for -12 to 12. out is written even
    // when the check fails, so callers use it only after true.
    json_t *v = json_object_get(parameter, key);
    if (!v)
        return false;
    out = static_cast<int32_t>(static_cast<uint64_t>(json_integer_value(v)));
    return out >= lo && out <= hi;
}

// Number keys: integer or real (0.0 for any other kind), tested as a 32-bit float.
bool readFloat(json_t *parameter, const char *key, float lo, float hi, float &out)
{
    json_t *v = json_object_get(parameter, key);
    if (!v)
        return false;
    // Narrowing comes before the test, so 1.00000001 rounds to 1.0 and passes an upper limit of 1.
    out = static_cast<float>(json_number_value(v));
    return out >= lo && out <= hi;
}

// Like readFloat() but without the narrowing, so the limits apply to the full double.
bool readDouble(json_t *parameter, const char *key, double lo, double hi, double &out)
{
    json_t *v = json_object_get(parameter, key);
    if (!v)
        return false;
    out = json_number_value(v);
    return out >= lo && out <= hi;
}

bool readString(json_t *parameter, const char *key, const char *&out)
{
    // jansson passes a missing key through as null, so one test covers both an absent value and
    // one that is not a string. The text belongs to the JSON tree and must be copied if it is to
    // outlive the document.
    out = json_string_value(json_object_get(parameter, key));
    return out != nullptr;
}

// The whole string has to match, including upper and lower case.
bool readExact(json_t *parameter, const char *key, const char *expected)
{
    const char *value = nullptr;
    return readString(parameter, key, value) && std::strcmp(value, expected) == 0;
}

// The load functions return a reference the caller owns. Dropping it here frees the tree on every
// way out of a loader.
struct JsonRelease {
    void operator()(json_t *j) const { json_decref(j); }
};
using JsonDocument = std::unique_ptr<json_t, JsonRelease>;

} // namespace

EffectParser::~EffectParser()
{
    clearEffects();
}

void EffectParser::clearEffects()
{
    // Deleting a chain deletes its effects too. The list must be emptied afterwards, since the
    // destructor and every load come through here.
    for (EffectChain *chain : m_chains)
        delete chain;
    m_chains.clear();
}

bool EffectParser::loadFile(const char *fileName)
{
    if (!fileName)
        return false;
    // Only a regular file of bounded size: a folder or a FIFO fails at once.
    std::vector<char> text;
    if (!readRegularFile(fileName, kMaxDocumentBytes, text) || text.empty())
        return false;
    json_error_t error;
    // Takes the length explicitly, so the bytes need no terminating zero.
    JsonDocument root(json_loadb(text.data(), text.size(), 0, &error));
    // Text that is not valid JSON stops here, before load(), and the chains loaded earlier stay in
    // place.
    return root && load(root.get());
}

bool EffectParser::loadString(const char *json)
{
    if (!json || std::strlen(json) > kMaxDocumentBytes)
        return false;
    json_error_t error;
    JsonDocument root(json_loads(json, 0, &error));
    return root && load(root.get());
}

bool EffectParser::load(json_t *root)
{
    // From here on the old chains are gone, even if the new document turns out to have the wrong
    // structure.
    clearEffects();
    return parseConfig(root);
}

bool EffectParser::parseConfig(json_t *root)
{
    if (!json_is_object(root))
        return false;
    // A missing "tracks" key gives null, which parseTracks() refuses because it is not an array.
    return parseTracks(json_object_get(root, "tracks"));
}

bool EffectParser::parseTracks(json_t *tracks)
{
    if (!json_is_array(tracks) || json_array_size(tracks) > kMaxTracks)
        return false;
    // Stops at the first bad track instead of skipping it, so chain i always belongs to track i.
    // With three tracks of which the second is bad, one chain remains and the load succeeds; if
    // the first is bad, it fails.
    for (size_t i = 0; i < json_array_size(tracks); ++i) {
        json_t *effects = json_object_get(json_array_get(tracks, i), "effects");
        if (!effects || !parseEffects(effects))
            break;
    }
    // A document whose tracks were all rejected loaded nothing, and says so.
    return json_array_size(tracks) == 0 || !m_chains.empty();
}

bool EffectParser::parseEffects(json_t *effects)
{
    if (!json_is_array(effects) || json_array_size(effects) > kMaxEffects)
        return false;
    // The smart pointer deletes the chain, with the effects added so far, when a later effect is
    // rejected. Ownership passes to m_chains only once every effect has parsed.
    auto chain = std::make_unique<EffectChain>();
    for (size_t i = 0; i < json_array_size(effects); ++i)
        if (!parseEffect(chain.get(), json_array_get(effects, i)))
            return false;
    m_chains.push_back(chain.release());
    return true;
}

// Both keys are required for every type, even for one that reads no parameters. An unknown type
// succeeds without adding anything, so a chain can hold fewer effects than its array has entries.
bool EffectParser::parseEffect(EffectChain *chain, json_t *effect)
{
    json_t *typeValue = json_object_get(effect, "type");
    json_t *parameter = json_object_get(effect, "parameter");
    if (!typeValue || !parameter)
        return false;
    const char *type = json_string_value(typeValue);
    if (!type)
        return false;
    using Parse = bool (EffectParser::*)(EffectChain *, json_t *);
    // Maps each type name to its parser. A new effect needs a row here, or its entries are passed
    // over as unknown.
    static const struct {
        const char *name;
        Parse parse;
    } kTypes[] = {
        {"pitch", &EffectParser::parsePitchEffect},
        {"reverb", &EffectParser::parseReverbEffect},
        {"echo", &EffectParser::parseEchoEffect},
        {"gate", &EffectParser::parseNoiseGateEffect},
        {"suppression", &EffectParser::parseNoiseSuppressionEffect},
        {"aiSuppression", &EffectParser::parseAiNoiseSuppressionEffect},
        {"compressor", &EffectParser::parseCompressorEffect},
        {"limiter", &EffectParser::parseLimiterEffect},
        {"equalizer", &EffectParser::parseEqualizerEffect},
        {"mixer", &EffectParser::parseMixerEffect},
        {"vocoder", &EffectParser::parseVocoderEffect},
        {"amplify", &EffectParser::parseAmplifyEffect},
        {"autopan", &EffectParser::parseAutoPanEffect},
    };
    for (const auto &t : kTypes)
        if (std::strcmp(type, t.name) == 0)
            return (this->*t.parse)(chain, parameter);
    return true;  // an unknown type is skipped
}

bool EffectParser::parsePitchEffect(EffectChain *chain, json_t *p)
{
    int pitch = 0;
    // Both limits are included, so the pitch can move by up to an octave either way.
    if (!readInt(p, "pitch", -12, 12, pitch))
        return false;
    chain->add(new PitchEffect(pitch));
    return true;
}

bool EffectParser::parseReverbEffect(EffectChain *chain, json_t *p)
{
    float roomSize = 0, damp = 0, wet = 0, dry = 0;
    // The checks run from left to right and end at the first failure. The effect is created only
    // when all four values have been read, and the chain owns it from then on.
    if (!readFloat(p, "roomSize", 0.0f, 1.0f, roomSize) || !readFloat(p, "damp", 0.0f, 1.0f, damp) ||
        !readFloat(p, "wet", 0.0f, 1.0f, wet) || !readFloat(p, "dry", 0.0f, 1.0f, dry))
        return false;
    chain->add(new ReverbEffect(roomSize, damp, wet, dry));
    return true;
}

bool EffectParser::parseEchoEffect(EffectChain *chain, json_t *p)
{
    int delay = 0;
    float intensity = 0, feedback = 0;
    if (!readInt(p, "delay", 0, 1000, delay) || !readFloat(p, "intensity", 0.0f, 1.0f, intensity) ||
        !readFloat(p, "feedback", 0.0f, 1.0f, feedback))
        return false;
    chain->add(new EchoEffect(delay, intensity, feedback));
    return true;
}

bool EffectParser::parseNoiseGateEffect(EffectChain *chain, json_t *p)
{
    int close = 0, open = 0, attack = 0, hold = 0, release = 0;
    if (!readInt(p, "closeThreshold", -96, 0, close) || !readInt(p, "openThreshold", -96, 0, open) ||
        !readInt(p, "attackTime", 0, 10000, attack) || !readInt(p, "holdTime", 0, 10000, hold) ||
        !readInt(p, "releaseTime", 0, 10000, release))
        return false;
    chain->add(new NoiseGateEffect(close, open, attack, hold, release));
    return true;
}

bool EffectParser::parseNoiseSuppressionEffect(EffectChain *chain, json_t *p)
{
    int level = 0;
    if (!readInt(p, "level", -60, 0, level))
        return false;
    chain->add(new NoiseSuppressionEffect(level));
    return true;
}

// Has no settings, so the contents of "parameter" are not looked at.
bool EffectParser::parseAiNoiseSuppressionEffect(EffectChain *chain, json_t *)
{
    chain->add(new AINoiseSuppressionEffect());
    return true;
}

bool EffectParser::parseCompressorEffect(EffectChain *chain, json_t *p)
{
    int ratio = 0, threshold = 0, attack = 0, release = 0, gain = 0;
    // The lower limit of 1 for ratio and attackTime also turns away values that are not integers,
    // because readInt() reads those as 0.
    if (!readInt(p, "ratio", 1, 32, ratio) || !readInt(p, "threshold", -60, 0, threshold) ||
        !readInt(p, "attackTime", 1, 500, attack) || !readInt(p, "releaseTime", 0, 10000, release) ||
        !readInt(p, "outputGain", -32, 32, gain))
        return false;
    chain->add(new CompressorEffect(ratio, threshold, attack, release, gain));
    return true;
}

bool EffectParser::parseLimiterEffect(EffectChain *chain, json_t *p)
{
    int threshold = 0, release = 0;
    if (!readInt(p, "threshold", -60, 0, threshold) || !readInt(p, "release", 1, 1000, release))
        return false;
    chain->add(new LimiterEffect(threshold, release));
    return true;
}

bool EffectParser::parseEqualizerEffect(EffectChain *chain, json_t *p)
{
    json_t *bands = json_object_get(p, "bands");
    // An empty array is accepted and gives an equalizer without bands.
    if (!json_is_array(bands) || json_array_size(bands) > kMaxEqualizerBands)
        return false;
    std::vector<EqualizerEffect::EqualizerBandSettings> settings;
    for (size_t i = 0; i < json_array_size(bands); ++i) {
        json_t *band = json_array_get(bands, i);
        EqualizerEffect::EqualizerBandSettings s{};
        // One band that is incomplete or out of range rejects the whole equalizer, and with it the
        // track.
        if (!readDouble(band, "frequency", 20.0, 20000.0, s.frequency) ||
            !readDouble(band, "width", 0.0, 10000.0, s.width) || !readDouble(band, "gain", -24.0, 12.0, s.gain))
            return false;
        settings.push_back(s);
    }
    chain->add(new EqualizerEffect(settings));
    return true;
}

// Puts the resource folder in front of a path from the document. That happens for every value, so
// a leading slash does not make the path absolute: with the folder "res", "/a.raw" becomes
// "res//a.raw".
bool EffectParser::resolvePath(const char *value, std::string &resolved) const
{
    // Without a resource folder there is nothing to keep the file inside.
    if (resourcePath.empty())
        return false;
    // Any ".." component could climb out of the resource folder.
    const char *part = value;
    // Checks the path one component at a time, including the last one, which has no slash after
    // it. Only a component of exactly two dots is refused: "a/../b" fails, while "a..b" and
    // ".../b" pass.
    while (true) {
        const char *end = std::strchr(part, '/');
        const size_t length = end ? static_cast<size_t>(end - part) : std::strlen(part);
        if (length == 2 && part[0] == '.' && part[1] == '.')
            return false;
        if (!end)
            break;
        part = end + 1;
    }
    resolved = resourcePath + "/" + value;
    return true;
}

bool EffectParser::parseMixerEffect(EffectChain *chain, json_t *p)
{
    const char *path = nullptr;
    MixerEffect::MixerInfo info;
    // The order matters: readString() has to set path before resolvePath() uses it. The info is
    // filled in along the way and dropped if a later check fails.
    if (!readString(p, "path", path) || !resolvePath(path, info.path) || !readExact(p, "format", "Float32LE") ||
        !readInt(p, "samplerate", kMinFileRate, kMaxFileRate, info.samplerate) || !readInt(p, "channels", 1, 16, info.channels))
        return false;
    // Only one sample format passes the check above, so this is a constant rather than something
    // read from the document.
    info.format = 0;
    info.root = resourcePath;
    chain->add(new MixerEffect(info));
    return true;
}

bool EffectParser::parseVocoderEffect(EffectChain *chain, json_t *p)
{
    const char *path = nullptr;
    VocoderEffect::CarrierInfo info;
    float outputGain = 0, hFreqLevel = 0, hFreqBandLevel = 0, speed = 0, freqRange = 0;
    int band = 0;
    // Only an external carrier is accepted, so its path, format, rate and channel count are all
    // required. As in parseMixerEffect(), path must be read before it is resolved.
    if (!readExact(p, "carrier", "external") || !readString(p, "extPath", path) || !resolvePath(path, info.path) ||
        !readExact(p, "extFormat", "Float32LE") || !readInt(p, "extSamplerate", kMinFileRate, kMaxFileRate, info.samplerate) ||
        !readInt(p, "extChannels", 1, 16, info.channels) || !readFloat(p, "outputGain", -20.0f, 20.0f, outputGain) ||
        !readFloat(p, "hFreqLevel", -1.0f, 1.0f, hFreqLevel) ||
        !readFloat(p, "hFreqBandLevel", -1.0f, 1.0f, hFreqBandLevel) || !readFloat(p, "speed", -1.0f, 1.0f, speed) ||
        !readFloat(p, "freqRange", -1.0f, 1.0f, freqRange) || !readInt(p, "band", 1, 16, band))
        return false;
    info.kind = 0;
    info.format = 0;
    info.root = resourcePath;
    // "speed" sets both the tracking speed and the sharpness.
    chain->add(new VocoderEffect(info, outputGain, hFreqLevel, hFreqBandLevel, speed, speed, freqRange, band));
    return true;
}

bool EffectParser::parseAmplifyEffect(EffectChain *chain, json_t *p)
{
    float ratio = 0;
    if (!readFloat(p, "ratio", 0.0f, 3.0f, ratio))
        return false;
    chain->add(new AmplifyEffect(ratio));
    return true;
}

bool EffectParser::parseAutoPanEffect(EffectChain *chain, json_t *p)
{
    int frequency = 0;
    // Starting at 1 also refuses values that are not integers, which read as 0.
    if (!readInt(p, "frequency", 1, 15, frequency))
        return false;
    chain->add(new AutoPanEffect(frequency));
    return true;
}

} // namespace sonicfx
