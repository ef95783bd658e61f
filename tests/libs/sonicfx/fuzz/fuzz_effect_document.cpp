// libFuzzer target: the effect-document loader and the runner that plays what it loaded.
// The input is one document; it is loaded as text, then three stereo blocks (48 kHz, a
// 44.1 kHz change, a long block) go through the chains, with a small mixer/vocoder file in the
// resource folder so that file effects do real work.
#include <sonicfx/Sonicfx.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// A private resource folder holding "noise.f32" and "carrier.f32", made once per process.
const std::string &resourceFolder()
{
    static const std::string folder = [] {
        const char *tmp = std::getenv("TMPDIR");
        std::string templ = std::string(tmp && *tmp ? tmp : "/tmp") + "/sonicfx-fuzz-XXXXXX";
        if (!mkdtemp(templ.data()))
            std::abort();
        std::vector<float> samples(4800);
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] = static_cast<float>((i * 7919) % 2000) / 2000.0f - 0.5f;
        for (const char *name : {"/noise.f32", "/carrier.f32"}) {
            FILE *f = std::fopen((templ + name).c_str(), "wb");
            if (!f)
                std::abort();
            std::fwrite(samples.data(), sizeof(float), samples.size(), f);
            std::fclose(f);
        }
        static std::string removeAtExit = templ;
        std::atexit([] {
            unlink((removeAtExit + "/noise.f32").c_str());
            unlink((removeAtExit + "/carrier.f32").c_str());
            rmdir(removeAtExit.c_str());
        });
        return templ;
    }();
    return folder;
}

void runBlock(sonicfx::Sonicfx &fx, int rate, int frames)
{
    std::vector<std::vector<float>> buffers(2, std::vector<float>(frames));
    for (int s = 0; s < frames; ++s) {
        buffers[0][s] = 0.3f * static_cast<float>((s * 31) % 97) / 97.0f;
        buffers[1][s] = -buffers[0][s];
    }
    float *pointers[2] = {buffers[0].data(), buffers[1].data()};
    sonicfx::AudioTrack track;
    track.channels = 2;
    track.sampleRate = rate;
    track.frames = frames;
    track.data = pointers;
    fx.process(&track);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string text(reinterpret_cast<const char *>(data), size);
    sonicfx::Sonicfx fx;
    fx.setResourcePath(resourceFolder().c_str());
    if (!fx.loadConfigString(text.c_str()))
        return 0;
    runBlock(fx, 48000, 480);
    runBlock(fx, 44100, 441);
    runBlock(fx, 44100, 4096);
    return 0;
}
