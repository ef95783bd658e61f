// The voice engine's plain functions as the noise-suppression switch calls them, behind a table
// that tests can replace: the program's table calls libvoxbridge (the interfaces and their ids
// are the library's own, include/voxbridge/VoiceEngine.h); a test installs its own engine with
// VoiceEngineApi::install before the first use.
#pragma once

#include <voxbridge/VoiceEngine.h>

// The engine's plain functions.
struct VoiceEngineApi {
    void* (*createSonicfxControlSdk)();
    void (*disposeSonicfxControlSdk)(void* handle);
    bool (*queryInterface)(void* handle, NorvInterfaceId id, void** out);

    // The table in use (libvoxbridge unless another one was installed).
    static const VoiceEngineApi& current();
    static void install(const VoiceEngineApi& api);
};
