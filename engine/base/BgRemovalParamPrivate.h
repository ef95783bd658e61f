// Private state of the background removal parameters and effects (not exported).
#pragma once

#include <QColor>

#include "VexaGstBgRemovalParam.h"

namespace Medora {

// Carries the kind of effect, fixed by the constructor of the derived class, and a validity check
// that a derived class can replace.
class BgRemovalBaseEffectPrivate {
public:
    explicit BgRemovalBaseEffectPrivate(BG_REMOVAL_EFFECT kind) : effect(kind) {}
    virtual ~BgRemovalBaseEffectPrivate() = default;
    virtual bool isValid() const;

    BG_REMOVAL_EFFECT effect;
};

class BgRemovalTransparencyEffectPrivate : public BgRemovalBaseEffectPrivate {
public:
    BgRemovalTransparencyEffectPrivate() : BgRemovalBaseEffectPrivate(BG_REMOVAL_EFFECT_TRANSPARENCY) {}
};

// Adds a level to the kind. It overrides isValid because the base version cannot see that field.
class BgRemovalBlurEffectPrivate : public BgRemovalBaseEffectPrivate {
public:
    BgRemovalBlurEffectPrivate() : BgRemovalBaseEffectPrivate(BG_REMOVAL_EFFECT_BLUR) {}
    bool isValid() const override;

    int level = 0;
};

class BgRemovalBaseParamPrivate {
public:
    explicit BgRemovalBaseParamPrivate(BG_REMOVAL_TYPE kind) : type(kind) {}
    virtual ~BgRemovalBaseParamPrivate();
    // Copying is barred because effect is an owning raw pointer: a member-wise copy would leave
    // two objects owning the same effect.
    BgRemovalBaseParamPrivate(const BgRemovalBaseParamPrivate&) = delete;
    BgRemovalBaseParamPrivate& operator=(const BgRemovalBaseParamPrivate&) = delete;
    virtual bool isValid() const;
    // Pure virtual, so each kind of parameters has to answer for itself and the base cannot be
    // created alone.
    virtual bool isEffectSupported(BG_REMOVAL_EFFECT effect) const = 0;

    BG_REMOVAL_TYPE type;
    VexaGstBgRemovalBaseEffect* effect = nullptr; // owned
};

class BgRemovalChromaKeyParamPrivate : public BgRemovalBaseParamPrivate {
public:
    BgRemovalChromaKeyParamPrivate() : BgRemovalBaseParamPrivate(BG_REMOVAL_TYPE_CHROMA_KEY) {}
    bool isValid() const override;
    bool isEffectSupported(BG_REMOVAL_EFFECT effect) const override;

    // A new object starts from red 0, green 177, blue 64 at full opacity, a green key colour.
    QColor color{0, 177, 64, 255};
    int similarity = 50;
    int smoothRange = 15;
    int colorSpill = 60;
};

class BgRemovalRtxParamPrivate : public BgRemovalBaseParamPrivate {
public:
    BgRemovalRtxParamPrivate() : BgRemovalBaseParamPrivate(BG_REMOVAL_TYPE_RTX) {}
    bool isValid() const override;
    bool isEffectSupported(BG_REMOVAL_EFFECT effect) const override;

    int alphaThreshold = 50;
};

} // namespace Medora
