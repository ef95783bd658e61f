#include "VoiceEngineApi.h"

#include <QLoggingCategory>

#include <mutex>

Q_LOGGING_CATEGORY(lcVoiceEngine, "lumi.voice")

namespace {

void* missingCreate()
{
    qCWarning(lcVoiceEngine) << "createSonicfxControlSdk: the voice engine is not available in this build";
    return nullptr;
}

void missingDispose(void*) {}

bool missingQuery(void*, NorvInterfaceId, void** out)
{
    if (out) {
        *out = nullptr;
    }
    return false;
}

std::mutex g_apiLock;
VoiceEngineApi g_api{&missingCreate, &missingDispose, &missingQuery};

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
