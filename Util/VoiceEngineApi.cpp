/*
 * Keeps one process-wide table of voice engine functions, initially the library's own, which
 * install replaces as a whole under a mutex.
 */
#include "VoiceEngineApi.h"

#include <mutex>

namespace {

std::mutex g_apiLock;
VoiceEngineApi g_api{&::createSonicfxControlSdk, &::disposeSonicfxControlSdk, &::queryInterface};

} // namespace

const VoiceEngineApi& VoiceEngineApi::current()
{
    std::lock_guard<std::mutex> lock(g_apiLock);
    return g_api;
}

void VoiceEngineApi::install(const VoiceEngineApi& api)
{
    std::lock_guard<std::mutex> lock(g_apiLock);
    g_api = api;
}
