// The effect chain runner: loads a JSON effect document (one chain of effects per track) and
// runs it on audio blocks. Configuration calls and process may come from different threads;
// one mutex serialises them.
#pragma once

#include "AudioTrack.h"
#include "sonicfx_export.h"

#include <memory>
#include <mutex>

namespace sonicfx {

class EffectParser;

class SONICFX_EXPORT Sonicfx {
public:
    Sonicfx();
    ~Sonicfx();
    Sonicfx(const Sonicfx &) = delete;
    Sonicfx &operator=(const Sonicfx &) = delete;

    // The folder that the audio files named in documents are taken from; read while a
    // document is parsed, so set it before the load that needs it.
    void setResourcePath(const char *path);
    // False when the file cannot be read or parsed (the loaded chains stay) or when the
    // document has no "tracks" array (no chains remain).
    bool loadConfigFile(const char *fileName);
    bool loadConfigString(const char *json);
    // Runs the loaded chains on the block in place: one track in place, several tracks each
    // on a copy of the input, summed and clamped to -1 .. 1. A block whose rate lies outside
    // kMinSampleRate .. kMaxSampleRate passes untouched. Nothing throws out of these calls.
    void process(AudioTrack *track);

    static constexpr int32_t kMinSampleRate = 1000;
    static constexpr int32_t kMaxSampleRate = 384000;

private:
    std::unique_ptr<EffectParser> m_parser;
    std::mutex m_mutex;
};

} // namespace sonicfx
