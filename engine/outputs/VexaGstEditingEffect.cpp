/*
 * Constructors and destructors of the effect types: each derived constructor hands its own type
 * tag to the base, which logs it and keeps it for later downcasts.
 */
#include "VexaGstEditingEffect.h"

#include "VexaGstLog.h"

namespace {
const char* kTag = "EditingEffect";
}

VexaGstEditingEffect::VexaGstEditingEffect(EFFECT_TYPE type) : m_type(type)
{
    VEXA_LOG(kTag, LOG_LEVEL_DEBUG2, "type: %d", static_cast<int>(type));
}

VexaGstEditingEffect::~VexaGstEditingEffect() = default;

VexaGstFlipEffect::VexaGstFlipEffect() : VexaGstEditingEffect(FLIP) {}

VexaGstFlipEffect::~VexaGstFlipEffect() = default;

VexaGstRotateEffect::VexaGstRotateEffect() : VexaGstEditingEffect(ROTATE) {}

VexaGstRotateEffect::~VexaGstRotateEffect() = default;
