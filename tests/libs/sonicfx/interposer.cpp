// A library of another vendor that happens to export the same generic names as libsonicfx,
// unversioned, loaded ahead of it. Every call is counted.
#include <cstdint>

namespace {
int g_calls = 0;
}

extern "C" {

__attribute__((visibility("default"))) int interposerCalls()
{
    return g_calls;
}

__attribute__((visibility("default"))) void *CreateInstance(int, int, int)
{
    ++g_calls;
    static int dummy;
    return &dummy;
}

__attribute__((visibility("default"))) int SetNoisetGateFilterData(void *, int, int, int, int, int)
{
    ++g_calls;
    return 0;
}

__attribute__((visibility("default"))) int UseNoiseGateFilter(void *, int, bool)
{
    ++g_calls;
    return 0;
}

__attribute__((visibility("default"))) int TransferAudioData(void *, float *, int)
{
    ++g_calls;
    return 0;
}

__attribute__((visibility("default"))) void DisposeInstance(void *)
{
    ++g_calls;
}

} // extern "C"
