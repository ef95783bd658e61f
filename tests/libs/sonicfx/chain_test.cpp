// The effect chain: audio blocks, effect lists, chain effects, documents and the runner.
#include "SignalKit.h"

#include "chain/BaseEffect.h"
#include "chain/ChainEffects.h"
#include "chain/EffectParser.h"
#include "chain/FileEffects.h"

#include <sonicfx/CompressorLimiter.h>
#include <sonicfx/NoiseGate.h>
#include <sonicfx/NoiseSuppression.h>
#include <sonicfx/Sonicfx.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace sonicfx;

namespace {

// A planar block owning its buffers.
struct Block {
    Block(int channels, int rate, int frames)
        : buffers(channels, std::vector<float>(frames, 0.0f))
        , pointers(channels)
    {
        // The addresses are taken once, after each channel buffer has its final size. Resizing or
        // reassigning a buffer later would leave the track pointing at freed memory.
        for (int c = 0; c < channels; ++c)
            pointers[c] = buffers[c].data();
        track.channels = channels;
        track.sampleRate = rate;
        track.frames = frames;
        track.data = pointers.data();
    }
    // Sets a channel's samples (keeping its buffer, which the block points at).
    void set(int c, const std::vector<float> &v) { std::copy(v.begin(), v.end(), buffers[c].begin()); }
    // `pointers` refers into these vectors, so a copied Block would still point at the samples of
    // the original. The tests therefore build each block where it is used.
    std::vector<std::vector<float>> buffers;
    std::vector<float *> pointers;
    AudioTrack track;
};

TEST(AudioTrack, CopyOwnsIndependentBuffers)
{
    Block b(2, 48000, 480);
    b.set(0, signalkit::sine(480, 48000, 440.0, 0.5f));
    b.set(1, signalkit::whiteNoise(480, 0.1f, 3));
    AudioTrack *copy = b.track.copy();
    ASSERT_EQ(copy->channels, 2);
    ASSERT_EQ(copy->sampleRate, 48000);
    ASSERT_EQ(copy->frames, 480);
    for (int c = 0; c < 2; ++c) {
        EXPECT_NE(copy->data[c], b.track.data[c]);
        EXPECT_EQ(std::vector<float>(copy->data[c], copy->data[c] + 480), b.buffers[c]);
    }
    // One write goes to the copy's channel 0 and the other to the source's channel 1. Sharing is
    // thus looked for in both directions, beyond the pointer comparison above.
    copy->data[0][10] = 9.0f;
    b.buffers[1][20] = -9.0f;
    EXPECT_NE(b.buffers[0][10], 9.0f);
    EXPECT_NE(copy->data[1][20], -9.0f);
    AudioTrack::freeCopy(copy);
}

// The chain is destroyed at the end of the inner scope while the counter lives on outside it. Only
// the first effect counts its destruction, so 1 means it was deleted exactly once, through the
// base class's destructor.
TEST(EffectChain, OwnsItsEffectsInOrder)
{
    struct Counted : BaseEffect {
        explicit Counted(int *deleted)
            : BaseEffect(AMPLIFY)
            , deleted(deleted)
        {
        }
        ~Counted() override { ++*deleted; }
        int *deleted;
    };
    int deleted = 0;
    {
        EffectChain chain;
        // Both effects are handed over as raw pointers and never deleted here: after `add` the
        // chain is responsible for them. `first` and `second` are valid only while the chain
        // exists.
        auto *first = new Counted(&deleted);
        auto *second = new BaseEffect(BaseEffect::ECHO);
        chain.add(first);
        chain.add(second);
        EXPECT_EQ(chain.getEffectCount(), 2u);
        EXPECT_EQ(chain.getEffect(0), first);
        EXPECT_EQ(chain.getEffect(1)->getType(), BaseEffect::ECHO);
        // An index equal to the count gives a null pointer rather than an error, so callers can
        // probe past the end.
        EXPECT_EQ(chain.getEffect(2), nullptr);
        Block b(1, 48000, 4);
        b.set(0, {0.1f, 0.2f, 0.3f, 0.4f});
        second->process(&b.track);  // the base does nothing
        EXPECT_EQ(b.buffers[0], (std::vector<float>{0.1f, 0.2f, 0.3f, 0.4f}));
    }
    EXPECT_EQ(deleted, 1);
}

// ---- documents ----

std::string doc(const std::string &tracks)
{
    return "{\"tracks\":[" + tracks + "]}";
}

std::string track(const std::string &effects)
{
    return "{\"effects\":[" + effects + "]}";
}

// `parameter` is pasted in as raw JSON, not quoted, so a case can pass an object, a number or null
// to see how the parser takes a wrong kind of value.
std::string effect(const std::string &type, const std::string &parameter)
{
    return "{\"type\":\"" + type + "\",\"parameter\":" + parameter + "}";
}

// The shortest complete document around one effect. For example, type pitch with parameter
// {"pitch":1} gives {"tracks":[{"effects":[{"type":"pitch","parameter":{"pitch":1}}]}]}.
std::string one(const std::string &type, const std::string &parameter)
{
    return doc(track(effect(type, parameter)));
}

// A parameter set that loads. The table's cases change or remove one key of it at a time with
// `with` and `without`, so a refusal can be traced to that key. The same holds for the three
// constants below.
const std::string kGate = R"({"closeThreshold":-40,"openThreshold":-30,"attackTime":10,"holdTime":100,"releaseTime":50})";
const std::string kCompressor = R"({"ratio":4,"threshold":-20,"attackTime":5,"releaseTime":50,"outputGain":3})";
const std::string kVocoder =
    R"({"carrier":"external","extPath":"carrier.f32","extFormat":"Float32LE","extSamplerate":48000,"extChannels":1,)"
    R"("outputGain":3.5,"hFreqLevel":0.4,"hFreqBandLevel":-0.4,"speed":0.3,"freqRange":0.5,"band":8})";
const std::string kMixer = R"({"path":"noise.f32","format":"Float32LE","samplerate":48000,"channels":2})";

// The search key includes both quotes and the colon, so "path" does not match inside "extPath".
// The new value is inserted as raw JSON, which means a string value must bring its own quotes. If
// the key is absent the parameter comes back unchanged, and a misspelt key would then test
// nothing.
std::string with(std::string parameter, const std::string &key, const std::string &value)
{
    // Replaces the value of `key` in a flat parameter object.
    const std::string k = "\"" + key + "\":";
    const size_t at = parameter.find(k);
    if (at == std::string::npos)
        return parameter;
    const size_t start = at + k.size();
    size_t end = start;
    // A quoted value ends just after its closing quote, so commas or braces inside it do no harm.
    // Any other value runs to the next comma or closing brace: for holdTime in `kGate` that is the
    // 100 before the comma.
    if (parameter[start] == '"')
        end = parameter.find('"', start + 1) + 1;
    else
        end = parameter.find_first_of(",}", start);
    return parameter.substr(0, start) + value + parameter.substr(end);
}

// The key must be present and its value must contain no comma or brace, since the end is found by
// searching for those characters alone.
std::string without(std::string parameter, const std::string &key)
{
    const std::string k = "\"" + key + "\":";
    const size_t at = parameter.find(k);
    size_t end = parameter.find_first_of(",}", at + k.size());
    // One comma has to go together with the member. Usually it is the one after the value. For a
    // last member, such as releaseTime in `kGate`, it is the one before the key, so the object
    // ends in "holdTime":100} and stays valid JSON.
    if (parameter[end] == ',')
        ++end;
    else if (parameter[at - 1] == ',')
        return parameter.substr(0, at - 1) + parameter.substr(end);
    return parameter.substr(0, at) + parameter.substr(end);
}

// `n` copies of a track in one document; `n` copies of an item as a list.
std::string repeatList(const std::string &item, int n)
{
    std::string out;
    for (int i = 0; i < n; ++i)
        out += (i ? "," : "") + item;
    return out;
}

std::string repeat(const std::string &trackJson, int n)
{
    return doc(repeatList(trackJson, n));
}

// An equalizer of `n` bands spread over the audible range.
std::string bands(int n)
{
    std::string list;
    // The remainders keep the values varied but bounded. Band 0 has 20 Hz, width 10 and gain 12;
    // band 20 wraps round to 19940 - 19000 + 20 = 960 Hz. The first 32 bands run from a gain of 12
    // down to -19 and load, so that set is refused only when its number grows.
    for (int i = 0; i < n; ++i)
        list += std::string(i ? "," : "") + "{\"frequency\":" + std::to_string(20 + (i * 997) % 19000) +
                ",\"width\":" + std::to_string(10 + i % 500) + ",\"gain\":" + std::to_string(12 - i % 37) + "}";
    return "{\"bands\":[" + list + "]}";
}

// One row of the document table. `name` becomes part of the test's name, and `json` is the
// complete text given to the parser.
struct DocumentCase {
    std::string name;
    std::string json;
    // What `loadString` returns. True does not mean that each track was taken: in SecondTrackBad
    // the first track's chain is kept and the result is true although the second track is out of
    // range.
    bool result;
    // The effect types of each chain, in order.
    std::vector<std::vector<BaseEffect::TYPE>> chains;
};

using T = BaseEffect;

// The numbers reach the lambdas as text and are pasted into the JSON unchanged. That lets a case
// write a real number, a quoted number or one wider than 32 bits exactly as a document would hold
// it.
std::vector<DocumentCase> documentCases()
{
    const auto P = [](const std::string &p) { return "{\"pitch\":" + p + "}"; };
    const auto echo = [](const std::string &d) { return R"({"delay":)" + d + R"(,"intensity":0.5,"feedback":0.2})"; };
    const auto limiter = [](const std::string &r) { return R"({"threshold":-6,"release":)" + r + "}"; };
    const auto amp = [](const std::string &r) { return R"({"ratio":)" + r + "}"; };
    const auto band = [](const std::string &f) { return R"({"bands":[{"frequency":)" + f + R"(,"width":20,"gain":3}]})"; };
    // `none` expects no chain at all, whereas {{}} in a row expects one chain without effects.
    // Both can go with a true result, as in EmptyTracks and EmptyEffects.
    const std::vector<std::vector<T::TYPE>> none;
    auto just = [](T::TYPE t) { return std::vector<std::vector<T::TYPE>>{{t}}; };
    // Many rows come in pairs on either side of a limit, such as an echo delay of 1000 that loads
    // and 1001 that does not. PitchLow32BitsDecide uses 4294967297, which is 2^32 + 1: cut to its
    // low 32 bits it is 1, a pitch in range. Each row expected to fail also expects zero chains,
    // because a failed parse must not leave those of the document before it.
    return {
        // structure
        {"EmptyTracks", R"({"tracks":[]})", true, none},
        {"TracksNotAnArray", R"({"tracks":{}})", false, none},
        {"NoTracks", R"({"effects":[]})", false, none},
        {"TopLevelArray", R"([{"tracks":[]}])", false, none},
        {"EmptyEffects", doc(track("")), true, {{}}},
        {"TrackWithoutEffectsStopsTheWalk", doc(track("") + "," + "{}" + "," + track("")), true, {{}}},
        {"EffectsNotAnArrayStopsTheWalk", doc(track("") + R"(,{"effects":{}})"), true, {{}}},
        {"SecondTrackBad", doc(track(effect("amplify", amp("1"))) + "," + track(effect("pitch", P("13")))), true,
         {{T::AMPLIFY}}},
        {"UnknownTypeSkipped",
         doc(track(effect("amplify", amp("1")) + "," + effect("flanger", "{}") + "," + effect("pitch", P("2")))), true,
         {{T::AMPLIFY, T::PITCH}}},
        {"NoParameter", doc(track(R"({"type":"pitch"})")), false, none},
        {"NoType", doc(track(R"({"parameter":{"pitch":1}})")), false, none},
        {"TypeNotAString", doc(track(R"({"type":5,"parameter":{}})")), false, none},
        {"ParameterNotAnObject", one("pitch", "3"), false, none},
        {"AiSuppressionReadsNothing", one("aiSuppression", "null"), true, just(T::AI_NOISE_SUPPRESSION)},
        // pitch
        {"Pitch13", one("pitch", P("13")), false, none},
        {"PitchMinus12", one("pitch", P("-12")), true, just(T::PITCH)},
        {"Pitch12", one("pitch", P("12")), true, just(T::PITCH)},
        {"PitchRealReadsZero", one("pitch", P("3.5")), true, just(T::PITCH)},
        {"PitchLow32BitsDecide", one("pitch", P("4294967297")), true, just(T::PITCH)},
        // reverb
        {"Reverb", one("reverb", R"({"roomSize":0,"damp":1,"wet":0.3,"dry":0.7})"), true, just(T::REVERB)},
        {"ReverbWetAboveOne", one("reverb", R"({"roomSize":0.5,"damp":0.5,"wet":1.01,"dry":0.7})"), false, none},
        {"ReverbMissingDry", one("reverb", R"({"roomSize":0.5,"damp":0.5,"wet":0.3})"), false, none},
        // echo
        {"EchoDelayMinus1", one("echo", echo("-1")), false, none},
        {"EchoDelay0", one("echo", echo("0")), true, just(T::ECHO)},
        {"EchoDelay1000", one("echo", echo("1000")), true, just(T::ECHO)},
        {"EchoDelay1001", one("echo", echo("1001")), false, none},
        // gate
        {"Gate", one("gate", kGate), true, just(T::NOISE_GATE)},
        {"GateClose97", one("gate", with(kGate, "closeThreshold", "-97")), false, none},
        {"GateClose96", one("gate", with(kGate, "closeThreshold", "-96")), true, just(T::NOISE_GATE)},
        {"GateClose0", one("gate", with(kGate, "closeThreshold", "0")), true, just(T::NOISE_GATE)},
        {"GateOpenAbove0", one("gate", with(kGate, "openThreshold", "1")), false, none},
        {"GateHold10001", one("gate", with(kGate, "holdTime", "10001")), false, none},
        {"GateNoRelease", one("gate", without(kGate, "releaseTime")), false, none},
        // suppression
        {"Suppression", one("suppression", R"({"level":-60})"), true, just(T::NOISE_SUPPRESSION)},
        {"SuppressionLevel1", one("suppression", R"({"level":1})"), false, none},
        // compressor
        {"Compressor", one("compressor", kCompressor), true, just(T::COMPRESSOR)},
        {"CompressorAttack0", one("compressor", with(kCompressor, "attackTime", "0")), false, none},
        {"CompressorAttack1", one("compressor", with(kCompressor, "attackTime", "1")), true, just(T::COMPRESSOR)},
        {"CompressorAttack500", one("compressor", with(kCompressor, "attackTime", "500")), true, just(T::COMPRESSOR)},
        {"CompressorGainMinus32", one("compressor", with(kCompressor, "outputGain", "-32")), true, just(T::COMPRESSOR)},
        {"CompressorGain32", one("compressor", with(kCompressor, "outputGain", "32")), true, just(T::COMPRESSOR)},
        {"CompressorGain33", one("compressor", with(kCompressor, "outputGain", "33")), false, none},
        {"CompressorRatio0", one("compressor", with(kCompressor, "ratio", "0")), false, none},
        {"CompressorRatio33", one("compressor", with(kCompressor, "ratio", "33")), false, none},
        // limiter
        {"LimiterRelease0", one("limiter", limiter("0")), false, none},
        {"LimiterRelease1000", one("limiter", limiter("1000")), true, just(T::LIMITER)},
        {"LimiterThresholdMinus61", one("limiter", R"({"threshold":-61,"release":100})"), false, none},
        // equalizer
        {"EqualizerNoBands", one("equalizer", R"({"bands":[]})"), true, just(T::EQUALIZER)},
        {"EqualizerBand", one("equalizer", band("1000")), true, just(T::EQUALIZER)},
        {"EqualizerBand19.9Hz", one("equalizer", band("19.9")), false, none},
        {"EqualizerBandsMissing", one("equalizer", "{}"), false, none},
        {"EqualizerGainAbove12", one("equalizer", R"({"bands":[{"frequency":100,"width":20,"gain":12.5}]})"), false,
         none},
        // mixer
        {"Mixer", one("mixer", kMixer), true, just(T::MIXER)},
        {"MixerFormat", one("mixer", with(kMixer, "format", "\"Float32BE\"")), false, none},
        {"MixerChannels17", one("mixer", with(kMixer, "channels", "17")), false, none},
        {"MixerChannels16", one("mixer", with(kMixer, "channels", "16")), true, just(T::MIXER)},
        {"MixerRate0", one("mixer", with(kMixer, "samplerate", "0")), false, none},
        {"MixerPathNotAString", one("mixer", with(kMixer, "path", "7")), false, none},
        {"MixerPathParent", one("mixer", with(kMixer, "path", "\"../secret.f32\"")), false, none},
        {"MixerPathInnerParent", one("mixer", with(kMixer, "path", "\"sounds/../../x.f32\"")), false, none},
        {"MixerPathTrailingParent", one("mixer", with(kMixer, "path", "\"sounds/..\"")), false, none},
        {"MixerPathDotsInAName", one("mixer", with(kMixer, "path", "\"..noise..f32\"")), true, just(T::MIXER)},
        // vocoder
        {"Vocoder", one("vocoder", kVocoder), true, just(T::VOCODER)},
        {"VocoderCarrier", one("vocoder", with(kVocoder, "carrier", "\"internal\"")), false, none},
        {"VocoderFormat", one("vocoder", with(kVocoder, "extFormat", "\"Int16LE\"")), false, none},
        {"VocoderPathParent", one("vocoder", with(kVocoder, "extPath", "\"../../etc/x\"")), false, none},
        {"VocoderBand17", one("vocoder", with(kVocoder, "band", "17")), false, none},
        {"VocoderGain20", one("vocoder", with(kVocoder, "outputGain", "20")), true, just(T::VOCODER)},
        {"VocoderGain20.5", one("vocoder", with(kVocoder, "outputGain", "20.5")), false, none},
        {"VocoderSpeedMinus1.5", one("vocoder", with(kVocoder, "speed", "-1.5")), false, none},
        // amplify, autopan
        {"Amplify3", one("amplify", amp("3")), true, just(T::AMPLIFY)},
        {"Amplify3.01", one("amplify", amp("3.01")), false, none},
        {"AmplifyInteger2", one("amplify", amp("2")), true, just(T::AMPLIFY)},
        {"AmplifyString", one("amplify", amp("\"2\"")), true, just(T::AMPLIFY)},
        {"AutoPan0", one("autopan", R"({"frequency":0})"), false, none},
        {"AutoPan15", one("autopan", R"({"frequency":15})"), true, just(T::AUTO_PAN)},
        {"AutoPan16", one("autopan", R"({"frequency":16})"), false, none},
        // bounds: counts, file rates
        {"Tracks16", repeat(track(""), 16), true, std::vector<std::vector<T::TYPE>>(16)},
        {"Tracks17", repeat(track(""), 17), false, none},
        {"Effects64", doc(track(repeatList(effect("amplify", amp("1")), 64))), true,
         {std::vector<T::TYPE>(64, T::AMPLIFY)}},
        {"Effects65", doc(track(repeatList(effect("amplify", amp("1")), 65))), false, none},
        {"EqualizerBands32", one("equalizer", bands(32)), true, just(T::EQUALIZER)},
        {"EqualizerBands33", one("equalizer", bands(33)), false, none},
        {"EqualizerBands10000", one("equalizer", bands(10000)), false, none},
        {"MixerRate1", one("mixer", with(kMixer, "samplerate", "1")), false, none},
        {"MixerRate999", one("mixer", with(kMixer, "samplerate", "999")), false, none},
        {"MixerRate1000", one("mixer", with(kMixer, "samplerate", "1000")), true, just(T::MIXER)},
        {"MixerRate384000", one("mixer", with(kMixer, "samplerate", "384000")), true, just(T::MIXER)},
        {"MixerRate384001", one("mixer", with(kMixer, "samplerate", "384001")), false, none},
        {"VocoderRate1", one("vocoder", with(kVocoder, "extSamplerate", "1")), false, none},
    };
}

class Documents : public testing::TestWithParam<DocumentCase> {};

TEST_P(Documents, LoadAsTheirTableSays)
{
    const DocumentCase &c = GetParam();
    EffectParser parser;
    parser.setResourcePath("/res");
    // A document loaded before, so that a result of "no chains" shows it was cleared.
    ASSERT_TRUE(parser.loadString(doc(track("") + "," + track("")).c_str()));
    // The assertions stop the case at the first mismatch. The loops below index the chains by the
    // table's counts, so going on with too few chains would dereference a null pointer.
    ASSERT_EQ(parser.loadString(c.json.c_str()), c.result) << c.json;
    ASSERT_EQ(parser.getEffectChainCount(), c.chains.size()) << c.json;
    for (unsigned i = 0; i < c.chains.size(); ++i) {
        EffectChain *chain = parser.getEffectChain(i);
        ASSERT_EQ(chain->getEffectCount(), c.chains[i].size()) << c.json;
        for (unsigned e = 0; e < c.chains[i].size(); ++e)
            EXPECT_EQ(chain->getEffect(e)->getType(), c.chains[i][e]) << c.json;
    }
    // One index past the last chain gives null, also when there are no chains and that index is 0.
    EXPECT_EQ(parser.getEffectChain(parser.getEffectChainCount()), nullptr);
}

// GoogleTest runs these cases under the suite name Table/Documents, each with the name that the
// function below returns.
INSTANTIATE_TEST_SUITE_P(Table, Documents, testing::ValuesIn(documentCases()),
                         [](const testing::TestParamInfo<DocumentCase> &info) {
                             std::string n = info.param.name;
                             // Parameterized test names may hold only letters, digits and
                             // underscores, so EqualizerBand19.9Hz becomes EqualizerBand19_9Hz.
                             // Two names that differ only in such characters would collide. The
                             // cast matters because `isalnum` is undefined for negative values.
                             for (char &ch : n)
                                 if (!isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return n;
                         });

// One document holding eight effects checks that each parameter lands in the right field. The
// plain TEST belongs to a suite called Documents, separate from the instantiated Table/Documents,
// so the two do not conflict over their fixture.
TEST(Documents, ValuesReachTheEffectsInTheirOrder)
{
    EffectParser parser;
    parser.setResourcePath("/res");
    // The casts below rely on this order: pitch 0, gate 1, compressor 2, echo 3, vocoder 4, mixer
    // 5, amplify 6, equalizer 7. A static_cast does not check the real type, so moving an effect
    // here means changing its index there too.
    const std::string json = doc(track(effect("pitch", "{\"pitch\":3.5}") + "," + effect("gate", kGate) + "," +
                                       effect("compressor", kCompressor) + "," + effect("echo", R"({"delay":250,"intensity":0.5,"feedback":0.25})") +
                                       "," + effect("vocoder", kVocoder) + "," + effect("mixer", kMixer) + "," +
                                       effect("amplify", R"({"ratio":2})") + "," +
                                       effect("equalizer", R"({"bands":[{"frequency":100.5,"width":30,"gain":-3},{"frequency":5000,"width":1000,"gain":6}]})")));
    ASSERT_TRUE(parser.loadString(json.c_str()));
    EffectChain *chain = parser.getEffectChain(0);
    ASSERT_EQ(chain->getEffectCount(), 8u);
    // The document says 3.5, but a real number is read as 0 where an integer is wanted. It is
    // neither rounded nor refused.
    EXPECT_EQ(static_cast<PitchEffect *>(chain->getEffect(0))->getSemiTones(), 0);
    // The five gate values all differ, so two swapped arguments on the way from the document to
    // the effect would show up.
    auto *gate = static_cast<NoiseGateEffect *>(chain->getEffect(1));
    EXPECT_EQ(gate->getCloseThreshold(), -40);
    EXPECT_EQ(gate->getOpenThreshold(), -30);
    EXPECT_EQ(gate->getAttackTime(), 10);
    EXPECT_EQ(gate->getHoldTime(), 100);
    EXPECT_EQ(gate->getReleaseTime(), 50);
    auto *comp = static_cast<CompressorEffect *>(chain->getEffect(2));
    EXPECT_EQ(comp->getRatio(), 4);
    EXPECT_EQ(comp->getThreshold(), -20);
    EXPECT_EQ(comp->getOutputGain(), 3);
    auto *echo = static_cast<EchoEffect *>(chain->getEffect(3));
    EXPECT_EQ(echo->getDelay(), 250);
    EXPECT_FLOAT_EQ(echo->getFeedback(), 0.25f);
    auto *vocoder = static_cast<VocoderEffect *>(chain->getEffect(4));
    // The document holds only the relative name; the effect already has it joined to the resource
    // path.
    EXPECT_EQ(vocoder->info().path, "/res/carrier.f32");
    EXPECT_EQ(vocoder->info().samplerate, 48000);
    auto *mixer = static_cast<MixerEffect *>(chain->getEffect(5));
    EXPECT_EQ(mixer->info().path, "/res/noise.f32");
    EXPECT_EQ(mixer->info().channels, 2);
    EXPECT_FLOAT_EQ(static_cast<AmplifyEffect *>(chain->getEffect(6))->getRatio(), 2.0f);
    const auto &bands = static_cast<EqualizerEffect *>(chain->getEffect(7))->bands();
    ASSERT_EQ(bands.size(), 2u);
    EXPECT_DOUBLE_EQ(bands[0].frequency, 100.5);
    EXPECT_DOUBLE_EQ(bands[1].gain, 6.0);

    // File names: the resource path, a slash and the value; without a resource path no
    // file name is given out at all, and a document naming one loads nothing.
    std::string resolved;
    EffectParser bare;
    EXPECT_FALSE(bare.resolvePath("a/b.f32", resolved));
    EXPECT_FALSE(bare.resolvePath("/etc/passwd", resolved));
    EXPECT_FALSE(bare.loadString(one("mixer", kMixer).c_str()));
    EXPECT_EQ(bare.getEffectChainCount(), 0u);
    // A leading slash does not make the name absolute: it is still appended to the resource path,
    // which explains the double slash. Only names with a ".." component are turned down here.
    ASSERT_TRUE(parser.resolvePath("/abs.f32", resolved));
    EXPECT_EQ(resolved, "/res//abs.f32");
    EXPECT_FALSE(parser.resolvePath("..", resolved));
    EXPECT_FALSE(parser.resolvePath("a/../../b", resolved));
}

// ---- the runner ----

TEST(Sonicfx, TracksAreSummedAndClamped)
{
    Sonicfx fx;
    Block b(2, 48000, 4);
    const std::vector<float> in = {0.6f, -0.3f, 0.2f, -0.8f};
    // `process` overwrites the block, so each run first restores both channels. Without that, the
    // result of one document would be the input of the next.
    auto run = [&] {
        b.set(0, in);
        b.set(1, in);
        fx.process(&b.track);
        return b.buffers[0];
    };
    EXPECT_EQ(run(), in);  // no document: untouched

    ASSERT_TRUE(fx.loadConfigString(doc(track("")).c_str()));
    EXPECT_EQ(run(), in);  // one empty track

    ASSERT_TRUE(fx.loadConfigString(one("amplify", R"({"ratio":3})").c_str()));
    // 0.6 times 3 is 1.8 and must come out as that. With a single track the runner leaves values
    // beyond 1 alone.
    const auto amplified = run();  // one track: no clamp
    for (size_t i = 0; i < in.size(); ++i)
        EXPECT_FLOAT_EQ(amplified[i], in[i] * 3.0f);

    ASSERT_TRUE(fx.loadConfigString(doc(track("") + "," + track("")).c_str()));
    // Two empty tracks each pass the input on, so the sum is twice the input: 0.6 gives 1.2,
    // clamped to 1, and -0.8 gives -1.6, clamped to -1. Doubling a float is exact, which allows a
    // comparison without tolerance.
    EXPECT_EQ(run(), (std::vector<float>{1.0f, -0.6f, 0.4f, -1.0f}));
    EXPECT_EQ(b.buffers[1], b.buffers[0]);

    ASSERT_TRUE(fx.loadConfigString(
        doc(track(effect("amplify", R"({"ratio":0.5})")) + "," + track(effect("amplify", R"({"ratio":0.25})")) + "," +
            track(""))
            .c_str()));
    // The weights add up to 0.5 + 0.25 + 1 = 1.75. So 0.6 becomes 1.05 and is clamped to 1, while
    // -0.3 becomes -0.525 and is not. Each track must start from the original input, not from the
    // output of the track before.
    const auto three = run();
    for (size_t i = 0; i < in.size(); ++i)
        EXPECT_FLOAT_EQ(three[i], std::clamp(in[i] * 0.5f + in[i] * 0.25f + in[i], -1.0f, 1.0f));

    // A failing load keeps the chains; a document without a tracks array clears them.
    ASSERT_TRUE(fx.loadConfigString(doc(track("") + "," + track("")).c_str()));
    EXPECT_FALSE(fx.loadConfigString("{\"tracks\": ["));
    EXPECT_FALSE(fx.loadConfigFile("/nonexistent/effects.json"));
    EXPECT_FALSE(fx.loadConfigString(nullptr));
    // 1 is the clamped sum of the two tracks loaded before the failures. Had a failed load cleared
    // the chains, the input's 0.6 would come back.
    EXPECT_EQ(run()[0], 1.0f);
    // This also returns false, but the text is valid JSON and so replaces the old document with
    // nothing. The return value alone does not tell whether the chains survived.
    EXPECT_FALSE(fx.loadConfigString(R"({"tracks":{}})"));
    EXPECT_EQ(run(), in);
}

TEST(Sonicfx, LoadsDocumentsFromFiles)
{
    const std::string dir = signalkit::scratchDir();
    // The file is constant, so the expected output does not depend on how its samples are divided
    // between the two channels that `kMixer` declares.
    signalkit::writeFloat32(dir + "/noise.f32", std::vector<float>(100, 0.25f));
    {
        // The inner scope closes the stream, so the document is completely written before it is
        // loaded.
        std::ofstream f(dir + "/effects.json");
        f << one("mixer", kMixer);
    }
    Sonicfx fx;
    // Must come before the load: the file name is resolved while the document is parsed, and
    // without a resource path a document naming a file is refused.
    fx.setResourcePath(dir.c_str());
    ASSERT_TRUE(fx.loadConfigFile((dir + "/effects.json").c_str()));
    Block b(2, 48000, 4);
    fx.process(&b.track);
    EXPECT_EQ(b.buffers[0], std::vector<float>(4, 0.25f));
    EXPECT_EQ(b.buffers[1], std::vector<float>(4, 0.25f));
}

TEST(Sonicfx, LoadingWhileAnotherThreadProcesses)
{
    // Run this in a ThreadSanitizer build too: a load never changes a chain mid-block.
    const std::string dir = signalkit::scratchDir();
    signalkit::writeFloat32(dir + "/noise.f32", signalkit::whiteNoise(4800, 0.1f, 1));
    signalkit::writeFloat32(dir + "/carrier.f32", signalkit::sine(4800, 48000, 110.0, 0.5f));
    // The set mixes effects that read files, documents with one and with two tracks, and a last
    // document that clears the chains. Swapping between them covers building, replacing and
    // emptying while audio runs.
    const std::vector<std::string> documents = {
        one("mixer", kMixer),
        doc(track(effect("vocoder", kVocoder)) + "," + track(effect("gate", kGate))),
        doc(track(effect("pitch", R"({"pitch":4})") + "," + effect("compressor", kCompressor))),
        doc(track(effect("aiSuppression", "{}") + "," + effect("limiter", R"({"threshold":-6,"release":50})"))),
        R"({"tracks":{}})",
    };
    Sonicfx fx;
    fx.setResourcePath(dir.c_str());
    std::atomic<bool> done{false};
    std::thread audio([&] {
        // The block belongs to the audio thread alone, so the runner is the only object that both
        // threads touch apart from the flag.
        Block b(2, 48000, 480);
        const auto noise = signalkit::whiteNoise(480, 0.2f, 3);
        while (!done) {
            b.set(0, noise);
            b.set(1, noise);
            fx.process(&b.track);
            // A failing ASSERT leaves only this lambda, not the test function. The audio thread
            // then ends early, and the loading loop and the join below still finish normally.
            for (float v : b.buffers[0])
                ASSERT_TRUE(std::isfinite(v));
        }
    });
    // Sixty rounds over five documents load each of them twelve times. The 2 ms pauses leave time
    // for blocks to be processed between loads, and the resource path is set again each round so
    // that this setter runs against the audio thread as well.
    for (int i = 0; i < 60; ++i) {
        fx.loadConfigString(documents[i % documents.size()].c_str());
        fx.setResourcePath(dir.c_str());
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // Must be set before the join, or the audio thread would loop forever.
    done = true;
    audio.join();
}

// ---- chain effects ----

// Runs an effect over `blocks` stereo blocks of noise and returns the two channels.
std::vector<std::vector<float>> runEffect(BaseEffect &fx, int rate, int frames, int blocks, unsigned seed = 1)
{
    // `runDirect` builds its input with the same calls and the same seed. The two must stay alike,
    // because the tests compare their outputs sample for sample.
    const auto left = signalkit::whiteNoise(static_cast<size_t>(frames) * blocks, 0.2f, seed);
    const auto right = signalkit::sine(static_cast<size_t>(frames) * blocks, rate, 330.0, 0.4f);
    std::vector<std::vector<float>> out(2);
    Block b(2, rate, frames);
    for (int k = 0; k < blocks; ++k) {
        // The two iterators in braces make a temporary vector of this block's samples, not a list
        // of two values. `set` copies it into the block's own buffer.
        b.set(0, {left.begin() + k * frames, left.begin() + (k + 1) * frames});
        b.set(1, {right.begin() + k * frames, right.begin() + (k + 1) * frames});
        fx.process(&b.track);
        out[0].insert(out[0].end(), b.buffers[0].begin(), b.buffers[0].end());
        out[1].insert(out[1].end(), b.buffers[1].begin(), b.buffers[1].end());
    }
    return out;
}

// The same input through the block itself, one object per channel.
std::vector<std::vector<float>> runDirect(const std::function<void(int, float *, int)> &process, int rate, int frames,
                                          int blocks, unsigned seed = 1)
{
    // These vectors are both input and output: each call works in place on a slice. The channels
    // alternate block by block, which matters when one object serves both and keeps separate state
    // for each.
    auto left = signalkit::whiteNoise(static_cast<size_t>(frames) * blocks, 0.2f, seed);
    auto right = signalkit::sine(static_cast<size_t>(frames) * blocks, rate, 330.0, 0.4f);
    for (int k = 0; k < blocks; ++k) {
        process(0, left.data() + k * frames, frames);
        process(1, right.data() + k * frames, frames);
    }
    return {left, right};
}

// Each scope builds a chain effect and, beside it, the underlying processor with the same
// settings, then requires identical samples. An extra, missing or reordered setting in a wrapper
// that alters the sound thus fails the comparison.
TEST(ChainEffects, EachWrapperGivesWhatItsBlockGives)
{
    // Thirty blocks of 480 make 14400 samples, 0.3 s at 48000 Hz, so state carried from block to
    // block takes part in the result.
    constexpr int R = 48000, F = 480, N = 30;
    {
        AmplifyEffect fx(2.5f);
        // One object per channel, picked by the channel index in the lambda. Sharing one would let
        // the left channel's state leak into the right. The same pattern is used for the other
        // processors that know nothing of channels.
        Amplify a[2];
        for (auto &x : a)
            x.setRatio(2.5f);
        EXPECT_EQ(runEffect(fx, R, F, N), runDirect([&](int c, float *s, int n) { a[c].process(s, n); }, R, F, N));
    }
    {
        AutoPanEffect fx(3);
        AutoPan p[2] = {AutoPan(R), AutoPan(R)};
        for (auto &x : p)
            x.setFrequency(3);
        EXPECT_EQ(runEffect(fx, R, F, N), runDirect([&](int c, float *s, int n) { p[c].process(s, n); }, R, F, N));
    }
    {
        EqualizerEffect fx({{100.0, 50.0, 6.0}, {3000.0, 800.0, -4.0}});
        std::unique_ptr<EqualizerNBand> eq[2];
        for (auto &e : eq) {
            e = std::make_unique<EqualizerNBand>(R, 2);
            // The bank has to be told frequency, width and gain for each band, in the order in
            // which the effect's braces list them.
            e->setFrequency(0, 100.0), e->setWidth(0, 50.0), e->setGain(0, 6.0);
            e->setFrequency(1, 3000.0), e->setWidth(1, 800.0), e->setGain(1, -4.0);
        }
        EXPECT_EQ(runEffect(fx, R, F, N), runDirect([&](int c, float *s, int n) { eq[c]->process(s, n); }, R, F, N));
    }
    {
        NoiseGateEffect fx(-40, -30, 10, 100, 50);
        void *g[2];
        for (auto &x : g) {
            x = CreateInstance(0, R, 1);
            // The two thresholds change places here: the effect's constructor takes the closing
            // one first (-40, -30), the setting the opening one (-30, -40).
            SetNoisetGateFilterData(x, NoiseGateFilterSetting{-30, -40, 10, 100, 50});
            UseNoiseGateFilter(x, 0, true);
        }
        EXPECT_EQ(runEffect(fx, R, F, N), runDirect([&](int c, float *s, int n) { TransferAudioData(g[c], s, n); }, R, F, N));
        // The handles are plain pointers, so they must be released by hand, after the comparison
        // that uses them.
        for (void *x : g)
            DisposeInstance(x);
    }
    {
        LimiterEffect fx(-12, 50);
        void *l[2];
        for (auto &x : l) {
            x = CreateLimiter(R, 1, F);
            SetLimiterSetting(x, -12, 50);
        }
        EXPECT_EQ(runEffect(fx, R, F, N),
                  runDirect([&](int c, float *s, int n) { LimiterAudioProcessFloat(l[c], s, n); }, R, F, N));
        for (void *x : l)
            DisposeLimtier(x);
    }
    {
        CompressorEffect fx(8, -30, 5, 80, 2);
        void *k[2];
        for (auto &x : k) {
            // The block length is fixed at creation and is not passed on processing, so this
            // handle must be fed exactly `F` samples each time. Both channels use AUDIO_CHANNEL_0
            // because each has a compressor of its own.
            x = CreateAudioCompressor(R, F);
            SetAudioCompressorSetting(x, 8, -30.0f, 5, 80, 2.0f);
        }
        EXPECT_EQ(runEffect(fx, R, F, N), runDirect([&](int c, float *s, int) {
                      AudioCompressorAudioProcessFloat(k[c], s, AUDIO_CHANNEL_0);
                  }, R, F, N));
        for (void *x : k)
            DisposeAudioCompressor(x);
    }
    // Type 0 is compared with the plain suppressor's wrapper and type 2 with the AI one. Here a
    // single handle serves both channels, and the channel is passed with each call.
    for (int type : {0, 2}) {
        std::unique_ptr<BaseEffect> fx;
        if (type == 0)
            fx = std::make_unique<NoiseSuppressionEffect>(-40);
        else
            fx = std::make_unique<AINoiseSuppressionEffect>();
        // Made as the wrapper makes its own: for blocks of any size.
        void *h = CreateNoiseSuppression(type, 1, R);
        SetNoiseSuppressVolume(h, type, -40);
        EXPECT_EQ(runEffect(*fx, R, F, N), runDirect([&](int c, float *s, int n) {
                      NoiseSuppressProcessFloat(h, type, s, static_cast<AUDIO_CHANNEL>(c), n);
                  }, R, F, N)) << type;
        DisposeNoiseSuppression(type, h);
    }
    {
        PitchEffect fx(-7);
        // One object made for two channels replaces the pair used above. The channel number goes
        // in as the last argument of `process`, so mixing up the channels would mix up their
        // histories.
        VexaVoiceEffect v(R, 2);
        v.setPitchEnable(true);
        v.setPitchSemiTones(-7);
        EXPECT_EQ(runEffect(fx, R, F, N), runDirect([&](int c, float *s, int n) { v.process(s, n, c); }, R, F, N));
    }
    {
        ReverbEffect fx(0.8f, 0.3f, 0.4f, 0.6f);
        VexaVoiceEffect v(R, 2);
        // This object offers several effects, so the one under test has to be switched on as well
        // as configured.
        v.setReverbEnable(true);
        v.setRoomSize(0.8f), v.setDamp(0.3f), v.setWet(0.4f), v.setDry(0.6f);
        EXPECT_EQ(runEffect(fx, R, F, N), runDirect([&](int c, float *s, int n) { v.process(s, n, c); }, R, F, N));
    }
}

TEST(ChainEffects, SuppressorsTakeBlocksOfChangingLength)
{
    // A stereo stream of 480-sample blocks, then 1024, 7 and 4096: the chain's suppressors
    // give what one handle made for blocks of any size gives on the same stream in 10 ms
    // blocks, without a click where the length changes.
    const int rate = 48000;
    const std::vector<int> lengths = {480, 480, 1024, 1024, 7, 4096, 480, 1000, 1};
    size_t total = 0;
    for (int n : lengths)
        total += n;
    // The lengths add up to 8592 samples. The extra 480 let the reference, which runs in whole
    // blocks of 480, reach 18 x 480 = 8640 and so cover all that is compared. Without them it
    // would stop at 8160.
    const auto left = signalkit::whiteNoise(total + 480, 0.2f, 3);
    const auto right = signalkit::sine(total + 480, rate, 330.0, 0.4f);
    for (int type : {0, 2}) {
        SCOPED_TRACE(type);
        std::unique_ptr<BaseEffect> fx;
        if (type == 0)
            fx = std::make_unique<NoiseSuppressionEffect>(-40);
        else
            fx = std::make_unique<AINoiseSuppressionEffect>();
        std::vector<float> outLeft, outRight;
        size_t at = 0;
        for (int n : lengths) {
            // Only the block is new for each length. The effect is the same object throughout, so
            // its buffered samples must carry over from one length to the next.
            Block b(2, rate, n);
            b.set(0, {left.begin() + at, left.begin() + at + n});
            b.set(1, {right.begin() + at, right.begin() + at + n});
            fx->process(&b.track);
            outLeft.insert(outLeft.end(), b.buffers[0].begin(), b.buffers[0].end());
            outRight.insert(outRight.end(), b.buffers[1].begin(), b.buffers[1].end());
            at += n;
        }
        void *h = CreateNoiseSuppression(type, 1, rate);
        SetNoiseSuppressVolume(h, type, -40);
        std::vector<float> refLeft(left.begin(), left.end()), refRight(right.begin(), right.end());
        // Leaves the last 432 samples of the reference unprocessed. They lie beyond `total` and
        // are never compared.
        for (size_t k = 0; k + 480 <= refLeft.size(); k += 480) {
            NoiseSuppressProcessFloat(h, type, refLeft.data() + k, AUDIO_CHANNEL_0, 480);
            NoiseSuppressProcessFloat(h, type, refRight.data() + k, AUDIO_CHANNEL_1, 480);
        }
        DisposeNoiseSuppression(type, h);
        // A small tolerance is allowed here, unlike in the test with equal block lengths. A late,
        // lost or repeated sample at a change of length would still differ by far more.
        for (size_t i = 0; i < total; ++i) {
            ASSERT_NEAR(outLeft[i], refLeft[i], 1e-6) << i;
            ASSERT_NEAR(outRight[i], refRight[i], 1e-6) << i;
        }
    }
}

TEST(ChainEffects, RebuiltOnRateOrChannelChangeButNotOnFrameCount)
{
    // An echo 100 ms after an impulse survives blocks of changing length, not a new rate.
    auto impulseThenSilence = [](EchoEffect &fx, int rate, const std::vector<int> &frames, bool impulse = true) {
        std::vector<float> out;
        bool first = impulse;
        for (int f : frames) {
            Block b(1, rate, f);
            if (first)
                b.buffers[0][0] = 1.0f;
            first = false;
            fx.process(&b.track);
            out.insert(out.end(), b.buffers[0].begin(), b.buffers[0].end());
        }
        return out;
    };
    // 100 ms at 48000 Hz is 4800 samples. The blocks end at 480, 1480, 1813, 3861 and 7957, so the
    // echo falls in the fifth one, after four changes of length. With an intensity of 1 it returns
    // at full height.
    EchoEffect sameRate(100, 1.0f, 0.0f);
    const auto out = impulseThenSilence(sameRate, 48000, {480, 1000, 333, 2048, 4096});
    EXPECT_EQ(out[4800], 1.0f);

    EchoEffect changed(100, 1.0f, 0.0f);
    impulseThenSilence(changed, 48000, {480});
    // Had the old delay line lived on, the echo would appear 4800 - 480 = 4320 samples into this
    // run, within its 5000. So silence here shows that the impulse was dropped, not merely that it
    // is still to come.
    const auto after = impulseThenSilence(changed, 44100, {1000, 1000, 1000, 1000, 1000}, false);
    for (float v : after)
        ASSERT_EQ(v, 0.0f);  // rebuilt: the impulse is gone (and these blocks were silent)

    // No channels: nothing is built or processed.
    AmplifyEffect amp(2.0f);
    AudioTrack empty;
    empty.sampleRate = 48000;
    empty.frames = 480;
    // There is no output to compare. The calls only have to return without reaching for a channel.
    amp.process(&empty);
    CompressorEffect comp(4, -20, 5, 50, 0);
    comp.process(&empty);
}

TEST(ChainEffects, CompressorServesEveryChannelAndFollowsTheBlockLength)
{
    // Three channels (each compressor uses its own envelope) and a block length that changes:
    // channel 2 behaves as channel 0 and nothing is read or written beyond a block.
    CompressorEffect fx(10, -30, 1, 50, 0);
    for (int frames : {480, 960, 240, 4096, 1}) {
        Block b(3, 48000, frames);
        const auto loud = signalkit::sine(frames, 48000, 200.0, 0.9f);
        b.set(0, loud);
        // Quiet noise between the two loud channels: its level of 0.01 is -40 dB, below the
        // threshold of -30, while the sine is far above it. If channel 2 picked up state from
        // channel 1, it would no longer equal channel 0.
        b.set(1, signalkit::whiteNoise(frames, 0.01f, 1));
        b.set(2, loud);
        fx.process(&b.track);
        EXPECT_EQ(b.buffers[2], b.buffers[0]) << frames;
    }
}

// ---- mixer and vocoder ----

struct FileFixture : testing::Test {
    // Runs before each test of the three suites that alias this fixture. The folder is named after
    // the suite and test and emptied first, so files left by an earlier run or by another test
    // cannot influence a result.
    void SetUp() override { dir = signalkit::scratchDir(); }
    std::string path(const std::string &name) const { return dir + "/" + name; }
    std::string dir;
};

using MixerFiles = FileFixture;

TEST_F(MixerFiles, LoopsTheFileOverEveryChannel)
{
    std::vector<float> file(48000);
    // In a ramp each position has its own value, so reading from a wrong place shows in the sum.
    for (size_t i = 0; i < file.size(); ++i)
        file[i] = static_cast<float>(i) / 48000.0f - 0.5f;
    signalkit::writeFloat32(path("ramp.f32"), file);
    MixerEffect mixer({path("ramp.f32"), 0, 48000, 1, dir});
    // 250 blocks of 480 are 120000 samples, two and a half passes over the file, so the wrap is
    // crossed twice.
    const auto out = runEffect(mixer, 48000, 480, 250, 9);
    // A processor that does nothing gives back the plain input, made with the same seed 9.
    const auto in = runDirect([](int, float *, int) {}, 48000, 480, 250, 9);
    // The prime step samples positions all over the blocks and the file. For example, i = 48853
    // lies in the second pass and must add file[853]. Both channels expect the same file sample,
    // so the position has to advance once per frame, not once per channel.
    for (size_t i = 0; i < out[0].size(); i += 997) {
        ASSERT_FLOAT_EQ(out[0][i], std::clamp(in[0][i] + file[i % 48000], -1.0f, 1.0f)) << i;
        ASSERT_FLOAT_EQ(out[1][i], std::clamp(in[1][i] + file[i % 48000], -1.0f, 1.0f)) << i;
    }
}

TEST_F(MixerFiles, ResamplesToTheBlockRateAndClampsTheSum)
{
    signalkit::writeFloat32(path("tone.f32"), signalkit::sine(48000, 48000, 1000.0, 0.5f));
    MixerEffect mixer({path("tone.f32"), 0, 48000, 1, dir});
    Block b(1, 44100, 441);
    // The length is read only after a block has gone through, since the file is converted to the
    // rate of the block it meets.
    mixer.process(&b.track);
    // ceil(48000 x 44100 / 48000) places; the resampler keeps back its filter's delay.
    EXPECT_LE(mixer.dataLength(), 44100u);
    EXPECT_GT(mixer.dataLength(), 43800u);
    std::vector<float> all;
    for (int k = 0; k < 100; ++k) {
        Block blk(1, 44100, 441);
        mixer.process(&blk.track);
        all.insert(all.end(), blk.buffers[0].begin(), blk.buffers[0].end());
    }
    // The blocks were silent, so only the file is heard. Bins are 44100 / 32768 = 1.35 Hz apart,
    // finer than the 3 Hz allowed. Played without resampling, the tone would sit at 1000 x 44100 /
    // 48000 = 918.75 Hz.
    EXPECT_NEAR(signalkit::peakFrequency(all, 0, 32768, 44100), 1000.0, 3.0);

    signalkit::writeFloat32(path("loud.f32"), {0.8f, -0.8f});
    MixerEffect loud({path("loud.f32"), 0, 48000, 1, dir});
    Block s(1, 48000, 2);
    s.set(0, {0.5f, -0.5f});
    loud.process(&s.track);
    // The sums would be 1.3 and -1.3. The mixer clamps them itself, even with no second track
    // involved.
    EXPECT_EQ(s.buffers[0], (std::vector<float>{1.0f, -1.0f}));
}

TEST_F(MixerFiles, PartialSamplesMissingFilesAndReloads)
{
    {
        std::ofstream f(path("ten.f32"), std::ios::binary);
        const float two[2] = {0.1f, 0.2f};
        f.write(reinterpret_cast<const char *>(two), sizeof two);
        f.write("xy", 2);  // a trailing part of a sample
    }
    MixerEffect ten({path("ten.f32"), 0, 48000, 1, dir});
    Block b(1, 48000, 5);
    ten.process(&b.track);
    EXPECT_EQ(ten.dataLength(), 2u);
    // The two whole samples repeat across five frames; the stray two bytes have no part in the
    // loop.
    EXPECT_EQ(b.buffers[0], (std::vector<float>{0.1f, 0.2f, 0.1f, 0.2f, 0.1f}));

    // Neither a missing file nor one of three bytes yields a single sample. There is then nothing
    // to loop over, and the voice must pass unchanged.
    for (const char *name : {"missing.f32", "tiny.f32"}) {
        if (std::string(name) == "tiny.f32") {
            std::ofstream f(path(name), std::ios::binary);
            f.write("abc", 3);
        }
        MixerEffect none({path(name), 0, 48000, 1, dir});
        Block n(2, 48000, 4);
        n.set(0, {0.1f, 0.2f, 0.3f, 0.4f});
        none.process(&n.track);
        EXPECT_EQ(n.buffers[0], (std::vector<float>{0.1f, 0.2f, 0.3f, 0.4f})) << name;
    }

    // A long file, then a change of rate that makes it shorter: the loop goes on inside the
    // new data.
    signalkit::writeFloat32(path("long.f32"), signalkit::whiteNoise(48000, 0.1f, 2));
    MixerEffect mixer({path("long.f32"), 0, 48000, 1, dir});
    // 99 blocks of 480 bring the position to 47520 of 48000. Converted to 8000 Hz the file has
    // only about 8000 samples, so the old position would lie far outside the new data.
    for (int k = 0; k < 99; ++k) {
        Block blk(1, 48000, 480);
        mixer.process(&blk.track);
    }
    for (int rate : {8000, 48000, 8000}) {
        Block blk(1, rate, 4096);
        mixer.process(&blk.track);
        for (float v : blk.buffers[0])
            ASSERT_TRUE(std::isfinite(v));
    }
}

using VocoderFiles = FileFixture;

// Needs the speech tools: without them the voice is empty and the test stops at once. The rest
// measures loudness in windows of 20 ms and then pitch over a longer stretch.
TEST_F(VocoderFiles, SpeechShapesTheCarrier)
{
    // A 110 Hz sawtooth carrier, espeak-ng speech as the voice: the output carries the
    // carrier's pitch, follows the loudness of the speech and falls silent in its pauses.
    const auto &speech = signalkit::speech(48000);
    ASSERT_FALSE(speech.empty());
    std::vector<float> saw(48000);
    // 110 whole periods fit in the 48000 samples, so the looped carrier has no jump at its joint
    // that could disturb the pitch measured below.
    for (size_t i = 0; i < saw.size(); ++i)
        saw[i] = static_cast<float>(std::fmod(i * 110.0 / 48000.0, 1.0) - 0.5);
    signalkit::writeFloat32(path("saw.f32"), saw);
    VocoderEffect vocoder({0, path("saw.f32"), 0, 48000, 1, dir}, 0.0f, 0.0f, 0.0f, 0.3f, 0.3f, 0.6667f, 16);

    const int frames = 480;
    // Rounded down to whole blocks; the last part of the sentence is not used.
    const size_t n = speech.size() / frames * frames;
    std::vector<float> out;
    for (size_t i = 0; i < n; i += frames) {
        Block b(1, 48000, frames);
        b.set(0, {speech.begin() + i, speech.begin() + i + frames});
        vocoder.process(&b.track);
        out.insert(out.end(), b.buffers[0].begin(), b.buffers[0].end());
    }
    ASSERT_EQ(vocoder.carrierLength(), 48000u);

    // Loudness: per 20 ms, speech level against output level.
    std::vector<double> voiceDb, outDb;
    double quietOut = 0, loudOut = 0;
    int quiet = 0, loud = 0;
    for (size_t i = 0; i + 960 <= n; i += 960) {
        const double v = signalkit::rms(speech, i, i + 960), o = signalkit::rms(out, i, i + 960);
        // Windows between the two limits are ignored: the starts and ends of words belong neither
        // to the pauses nor to the loud parts. Power is summed so that the averages below are true
        // mean powers.
        if (v < 1e-5) {
            quietOut += o * o;
            ++quiet;
        } else if (v > 0.02) {
            loudOut += o * o;
            ++loud;
            voiceDb.push_back(signalkit::db(v));
            // The small offset keeps the logarithm finite if the output is exactly silent.
            outDb.push_back(signalkit::db(o + 1e-9));
        }
    }
    ASSERT_GT(quiet, 10);
    ASSERT_GT(loud, 50);
    // These are powers, hence 10 and not 20 times the logarithm: 20 dB means a hundredfold
    // difference. The tiny term protects against pauses whose output is exactly zero.
    EXPECT_GT(10 * std::log10((loudOut / loud) / (quietOut / quiet + 1e-20)), 20.0);
    double mv = 0, mo = 0;
    for (size_t i = 0; i < voiceDb.size(); ++i)
        mv += voiceDb[i], mo += outDb[i];
    mv /= voiceDb.size(), mo /= outDb.size();
    double cov = 0, vv = 0, oo = 0;
    for (size_t i = 0; i < voiceDb.size(); ++i) {
        cov += (voiceDb[i] - mv) * (outDb[i] - mo);
        vv += (voiceDb[i] - mv) * (voiceDb[i] - mv);
        oo += (outDb[i] - mo) * (outDb[i] - mo);
    }
    // Pearson's correlation of the two level curves, from -1 to 1. The sums are not divided by the
    // number of windows because it would cancel. Fixed gain differences do not matter, only
    // whether the output rises and falls with the voice.
    EXPECT_GT(cov / std::sqrt(vv * oo), 0.6);

    // Pitch: the strongest harmonic of a loud stretch is a multiple of the carrier's 110 Hz.
    size_t loudest = 0;
    double best = 0;
    // Windows of 16384 samples move on by 0.1 s; the loudest is kept, so the spectrum is not taken
    // from a pause.
    for (size_t i = 0; i + 16384 <= n; i += 4800) {
        const double r = signalkit::rms(out, i, i + 16384);
        if (r > best)
            best = r, loudest = i;
    }
    const double peak = signalkit::peakFrequency(out, loudest, 16384, 48000, 80.0);
    // Shifting by half the spacing puts each harmonic at 55 after the remainder, so errors to
    // either side are treated alike. A peak at 222 gives 277 mod 110 = 57 and passes; one at 165,
    // halfway between harmonics, gives 0 and fails. Bins are about 2.9 Hz apart, inside the
    // tolerance of 4.
    EXPECT_NEAR(std::fmod(peak + 55.0, 110.0), 55.0, 4.0) << peak;
}

TEST_F(VocoderFiles, MissingCarrierLeavesTheVoiceAndLongerBlocksFit)
{
    VocoderEffect none({0, path("missing.f32"), 0, 48000, 1, dir}, 0, 0.4f, 0.4f, 0.16f, 0.16f, 0.6667f, 16);
    const auto out = runEffect(none, 48000, 480, 5);
    // Exact equality: without a carrier the voice goes through untouched, not silenced.
    EXPECT_EQ(out, runDirect([](int, float *, int) {}, 48000, 480, 5));

    signalkit::writeFloat32(path("c.f32"), signalkit::whiteNoise(1000, 0.3f, 4));
    VocoderEffect grow({0, path("c.f32"), 0, 48000, 1, dir}, 0, 0.4f, 0.4f, 0.16f, 0.16f, 0.6667f, 8);
    // The same effect object meets blocks longer than its earlier ones and, at 4096, longer than
    // the whole carrier of 1000 samples, which then has to wrap within one block.
    for (int frames : {64, 480, 4096, 100})
        for (const auto &ch : runEffect(grow, 48000, frames, 3))
            for (float v : ch)
                ASSERT_TRUE(std::isfinite(v));
}

} // namespace

// ---- bad documents and files ----

// Opens a FIFO for writing once `after` has passed without `done`, so that a reader blocked on
// it comes free; `rescued` then tells that something had blocked.
struct FifoWatchdog {
    FifoWatchdog(std::string path, std::chrono::seconds after)
        : thread([this, path, after] {
            const auto deadline = std::chrono::steady_clock::now() + after;
            while (!done) {
                if (std::chrono::steady_clock::now() >= deadline) {
                    // Opening a FIFO for writing without blocking fails while no reader has it
                    // open. Success therefore means that a reader is there, and opening and
                    // closing this end lets it return.
                    const int fd = open(path.c_str(), O_WRONLY | O_NONBLOCK);
                    if (fd >= 0) {
                        rescued = true;
                        close(fd);
                    }
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        })
    {
    }
    ~FifoWatchdog()
    {
        // The thread must be told to stop before the join. It notices within about one sleep of 50
        // ms, so a test that passes does not wait for the deadline.
        done = true;
        thread.join();
    }
    // Declared before `thread`, so both flags are initialized before the thread that reads them
    // starts. Reordering these members would break that.
    std::atomic<bool> done{false}, rescued{false};
    std::thread thread;
};

using BadFiles = FileFixture;

TEST_F(BadFiles, OnlyRegularFilesBelowTheResourceFolderAreMixedIn)
{
    namespace fs = std::filesystem;
    // The layout puts outside.f32 next to the resource folder, not in it. Link targets are
    // relative to the folder holding the link, so "../outside.f32" leads from res back to it.
    fs::create_directories(path("res/folder"));
    signalkit::writeFloat32(path("res/noise.f32"), std::vector<float>(64, 0.25f));
    signalkit::writeFloat32(path("outside.f32"), std::vector<float>(64, 0.5f));
    fs::create_symlink("noise.f32", path("res/inner.f32"));
    fs::create_symlink("../outside.f32", path("res/escape.f32"));
    fs::create_symlink(path("outside.f32"), path("res/absolute.f32"));
    fs::create_directory_symlink("..", path("res/up"));
    fs::create_directory_symlink("res", path("reslink"));
    ASSERT_EQ(mkfifo(path("res/fifo").c_str(), 0600), 0);

    // The outside file holds 0.5 and the inner one 0.25, so a sample taken from the wrong file
    // would be seen as such, not just as some sound.
    struct Case {
        const char *root;
        const char *name;
        float added;  // 0: the block passes untouched
    };
    const Case cases[] = {
        {"res", "noise.f32", 0.25f},
        {"res", "inner.f32", 0.25f},       // a link that stays inside
        {"reslink", "noise.f32", 0.25f},   // the folder itself reached through a link
        {"res", "escape.f32", 0.0f},       // a relative link out of the folder
        {"res", "absolute.f32", 0.0f},     // an absolute link out of the folder
        {"res", "up/outside.f32", 0.0f},   // a linked folder out of it
        {"res", "folder", 0.0f},
        {"res", "fifo", 0.0f},
        {"res", "missing.f32", 0.0f},
    };
    FifoWatchdog watchdog(path("res/fifo"), std::chrono::seconds(20));
    for (const Case &c : cases) {
        Sonicfx fx;
        fx.setResourcePath(path(c.root).c_str());
        // The load succeeds for every row, even for a missing file or a folder. What is wrong with
        // the file shows only as a block that passes unchanged.
        ASSERT_TRUE(fx.loadConfigString(one("mixer", with(kMixer, "path", std::string("\"") + c.name + "\"")).c_str()))
            << c.name;
        Block b(2, 48000, 8);
        b.set(0, std::vector<float>(8, 0.125f));
        fx.process(&b.track);
        // All these values are exact in binary, 0.125 + 0.25 = 0.375 for instance, so no tolerance
        // is needed.
        EXPECT_EQ(b.buffers[0], std::vector<float>(8, 0.125f + c.added)) << c.root << "/" << c.name;
        EXPECT_EQ(b.buffers[1], std::vector<float>(8, c.added)) << c.root << "/" << c.name;
    }
    EXPECT_FALSE(watchdog.rescued) << "a FIFO blocked the audio thread";
}

TEST_F(BadFiles, DocumentsComeFromRegularFilesOfBoundedSize)
{
    namespace fs = std::filesystem;
    fs::create_directories(path("folder"));
    ASSERT_EQ(mkfifo(path("fifo").c_str(), 0600), 0);
    {
        std::ofstream big(path("big.json"));
        // The text is a valid document followed by blanks, which JSON permits. Size is therefore
        // the only ground for refusing it.
        big << one("equalizer", R"({"bands":[]})");
        big << std::string(EffectParser::kMaxDocumentBytes, ' ');
    }
    {
        std::ofstream good(path("good.json"));
        good << one("amplify", R"({"ratio":2})");
    }
    FifoWatchdog watchdog(path("fifo"), std::chrono::seconds(20));
    Sonicfx fx;
    // Loaded first on purpose: the block at the end needs a known document to show that the
    // refusals left it alone.
    ASSERT_TRUE(fx.loadConfigFile(path("good.json").c_str()));
    for (const char *name : {"folder", "fifo", "big.json", "missing.json"})
        EXPECT_FALSE(fx.loadConfigFile(path(name).c_str())) << name;
    EXPECT_FALSE(fx.loadConfigString((one("amplify", R"({"ratio":1})") +
                                      std::string(EffectParser::kMaxDocumentBytes, ' ')).c_str()));
    EXPECT_FALSE(watchdog.rescued) << "a FIFO blocked the load";
    // Refused files leave the loaded document in place.
    Block b(1, 48000, 4);
    b.set(0, {0.1f, 0.2f, -0.3f, 0.4f});
    fx.process(&b.track);
    // Doubled samples prove that the ratio of 2 is still active. The oversized text with ratio 1
    // and the empty equalizer would both have left the block unchanged.
    EXPECT_EQ(b.buffers[0], (std::vector<float>{0.2f, 0.4f, -0.6f, 0.8f}));
}

TEST_F(BadFiles, FileSizesAndRatesAreBounded)
{
    // After resampling from the lowest to the highest rate, 50,000 samples would become 19.2
    // million: more than the 16 Mi samples a file may give.
    const auto ramp = signalkit::sine(50000, 48000, 440.0, 0.5f);
    signalkit::writeFloat32(path("ramp.f32"), ramp);
    EXPECT_EQ(loadFloat32File(path("ramp.f32"), 0, 48000, 48000), ramp);
    EXPECT_TRUE(loadFloat32File(path("ramp.f32"), 0, 1000, 384000).empty());
    // The source rate of 1000 is fine in itself: with a target of 2000 the same file gives 100,000
    // samples, well below the bound.
    EXPECT_EQ(loadFloat32File(path("ramp.f32"), 0, 1000, 2000).size(), 100000u);
    // Each pair has one rate outside 1000 to 384000 and one inside it, so source and target are
    // checked separately.
    for (auto rates : {std::pair{1, 48000}, {999, 48000}, {384001, 48000}, {48000, 1}, {48000, 384001}})
        EXPECT_TRUE(loadFloat32File(path("ramp.f32"), 0, rates.first, rates.second).empty())
            << rates.first << " -> " << rates.second;

    // A file of one sample more than the bound (sparse, so it costs no disk).
    {
        std::ofstream f(path("huge.f32"), std::ios::binary);
    }
    std::filesystem::resize_file(path("huge.f32"), (16u * 1024 * 1024 + 1) * sizeof(float));
    EXPECT_TRUE(loadFloat32File(path("huge.f32"), 0, 48000, 48000).empty());

    // Without a folder to stay in, a relative name would depend on the working folder.
    const auto cwd = std::filesystem::current_path();
    // The working folder belongs to the whole process, so it is put back below for the tests that
    // follow. The check between uses EXPECT, which does not return early and skip that step.
    std::filesystem::current_path(dir);
    EXPECT_TRUE(loadFloat32File("ramp.f32", 0, 48000, 48000).empty());
    std::filesystem::current_path(cwd);
}

TEST(Sonicfx, BlocksAtRatesOutsideAudioPassUntouched)
{
    Sonicfx fx;
    // If these blocks were processed, the two tracks would sum to three times the input, 0.3 for
    // the first sample. The long delay matters at INT32_MAX: one second at that rate would call
    // for a delay line of over two thousand million samples.
    ASSERT_TRUE(fx.loadConfigString(
        doc(track(effect("echo", R"({"delay":1000,"intensity":0.5,"feedback":0.5})")) + "," +
            track(effect("amplify", R"({"ratio":2})"))).c_str()));
    // Zero, a negative rate, the values just outside either limit and the largest integer.
    for (int rate : {0, -48000, 999, 384001, INT32_MAX}) {
        Block b(2, rate, 4);
        b.set(0, {0.1f, 0.2f, 0.3f, 0.4f});
        fx.process(&b.track);
        EXPECT_EQ(b.buffers[0], (std::vector<float>{0.1f, 0.2f, 0.3f, 0.4f})) << rate;
        EXPECT_EQ(b.buffers[1], std::vector<float>(4, 0.0f)) << rate;
    }
    // The edges of the range are processed.
    Sonicfx doubler;
    ASSERT_TRUE(doubler.loadConfigString(one("amplify", R"({"ratio":2})").c_str()));
    for (int rate : {1000, 384000}) {
        Block b(1, rate, 2);
        b.set(0, {0.25f, -0.125f});
        doubler.process(&b.track);
        EXPECT_EQ(b.buffers[0], (std::vector<float>{0.5f, -0.25f})) << rate;
    }
}

TEST(ChainEffects, EqualizerOfTheMostBandsStaysFinite)
{
    // 32 bands, all at full boost on one frequency or at the top of the range, at the
    // lowest and highest rates: loud but finite.
    for (const char *freq : {"1000", "20000"})
        for (int rate : {8000, 48000, 384000}) {
            std::string list;
            // Widths alternate between very wide and almost zero. Taken at face value, 32 boosts
            // of 12 dB on one frequency add up to 384 dB, a factor of about 1.6e19, still far
            // below the float maximum of about 3.4e38. At 8000 Hz, the 20000 Hz bands also lie
            // above half the rate.
            for (int i = 0; i < 32; ++i)
                list += std::string(i ? "," : "") + "{\"frequency\":" + freq + ",\"width\":" +
                        std::to_string(i % 2 ? 0.001 : 10000.0) + ",\"gain\":12}";
            EffectParser parser;
            ASSERT_TRUE(parser.loadString(one("equalizer", "{\"bands\":[" + list + "]}").c_str()));
            // The effect still belongs to the parser's chain, so the parser has to outlive this
            // call.
            const auto out = runEffect(*parser.getEffectChain(0)->getEffect(0), rate, 480, 50);
            for (const auto &channel : out)
                for (size_t i = 0; i < channel.size(); ++i)
                    ASSERT_TRUE(std::isfinite(channel[i])) << freq << " Hz at " << rate << ", sample " << i;
        }
}
