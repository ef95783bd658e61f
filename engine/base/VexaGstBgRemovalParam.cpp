/*
 * Holds background removal settings behind range-checked setters and copies them deeply. A setter
 * refuses a bad value and leaves the stored one alone, while isValid rechecks the whole object:
 * the public call goes to the private object, which checks its base part first, and for a
 * parameter that includes the attached effect. Parameters own their effect and never share it, so
 * effects go in and come out as copies made by copyOf. Assignment is done class by class, because
 * the base operators copy nothing and the derived ones must move each field themselves.
 */
#include "VexaGstBgRemovalParam.h"

#include "BgRemovalParamPrivate.h"
#include "VexaGstLog.h"

namespace Medora {

namespace {
// Limits of one integer setting, shared by its setter, its validity check and its reported range
// so that the three cannot drift apart. Both ends are included: for the level, 0 and 100 pass
// while -1 and 101 fail. The step is only reported, not enforced; with the steps of 1 used below
// every integer in range is on a step.
struct Range {
    int minimum, maximum, defaultValue, step;
    bool contains(int v) const { return v >= minimum && v <= maximum; }
    void fill(int& mn, int& mx, int& df, int& st) const
    {
        mn = minimum;
        mx = maximum;
        df = defaultValue;
        st = step;
    }
};
constexpr Range kLevel{0, 100, 0, 1};
constexpr Range kSimilarity{0, 200, 50, 1};
constexpr Range kSmoothRange{0, 100, 15, 1};
constexpr Range kColorSpill{0, 100, 60, 1};
constexpr Range kAlphaThreshold{0, 255, 50, 1};
// Lies outside kAlphaThreshold on purpose, so it cannot be mistaken for a real threshold; each
// check has to admit it separately.
constexpr int kOwnAlphaThreshold = -1;

// A new effect of the same kind holding the same settings, or null for an unknown kind.
VexaGstBgRemovalBaseEffect* copyOf(const VexaGstBgRemovalBaseEffect* effect)
{
    // A parameter without an effect is a normal case, so null in gives null out and assignBase can
    // pass its source's pointer unchecked.
    if (!effect) {
        return nullptr;
    }
    switch (effect->getEffect()) {
    case BG_REMOVAL_EFFECT_BLUR:
        // The kind picks the class and the cast confirms it. An object that reports blur but is of
        // another class yields null instead of a wrong downcast.
        if (const auto* blur = dynamic_cast<const VexaGstBgRemovalBlurEffect*>(effect)) {
            // The assignment has to run on the derived type, since the base operator would leave
            // the new object with its initial level.
            auto* copy = new VexaGstBgRemovalBlurEffect();
            *copy = *blur;
            return copy;
        }
        return nullptr;
    case BG_REMOVAL_EFFECT_TRANSPARENCY:
        if (const auto* transparency = dynamic_cast<const VexaGstBgRemovalTransparencyEffect*>(effect)) {
            auto* copy = new VexaGstBgRemovalTransparencyEffect();
            *copy = *transparency;
            return copy;
        }
        return nullptr;
    default: return nullptr;
    }
}
} // namespace

// --- Private checks ----------------------------------------------------------------------------

bool BgRemovalBaseEffectPrivate::isValid() const
{
    if (effect != BG_REMOVAL_EFFECT_TRANSPARENCY && effect != BG_REMOVAL_EFFECT_BLUR) {
        VEXA_LOG("BgRemovalBaseEffect", LOG_LEVEL_WARNING, "Effect %d is invalid.", static_cast<int>(effect));
        return false;
    }
    return true;
}

bool BgRemovalBlurEffectPrivate::isValid() const
{
    // The qualified name calls the base version directly; a plain isValid() would dispatch back to
    // this function and recurse without end.
    if (!BgRemovalBaseEffectPrivate::isValid()) {
        VEXA_LOG("BgRemovalBlurEffect", LOG_LEVEL_WARNING, "Base settings are invalid.");
        return false;
    }
    if (!kLevel.contains(level)) {
        VEXA_LOG("BgRemovalBlurEffect", LOG_LEVEL_WARNING, "Level %d is invalid.", level);
        return false;
    }
    return true;
}

BgRemovalBaseParamPrivate::~BgRemovalBaseParamPrivate()
{
    // The effect belongs to this object alone, as setEffect and assignBase store only fresh
    // copies. Deleting null is harmless when none was attached.
    delete effect;
}

bool BgRemovalBaseParamPrivate::isValid() const
{
    if (type != BG_REMOVAL_TYPE_CHROMA_KEY && type != BG_REMOVAL_TYPE_RTX) {
        VEXA_LOG("BgRemovalBaseParam", LOG_LEVEL_WARNING, "Type %d is invalid.", static_cast<int>(type));
        return false;
    }
    // This has to come before the effect's own check, which dereferences the pointer. A parameter
    // without an effect is therefore not valid, even if its other settings are.
    if (!effect) {
        VEXA_LOG("BgRemovalBaseParam", LOG_LEVEL_WARNING, "Effect is not set.");
        return false;
    }
    if (!effect->isValid()) {
        VEXA_LOG("BgRemovalBaseParam", LOG_LEVEL_WARNING, "Effect settings are invalid.");
        return false;
    }
    return true;
}

bool BgRemovalChromaKeyParamPrivate::isValid() const
{
    const char* tag = "BgRemovalChromaKeyParam";
    // Failures are logged from the inside out: with no effect attached the log shows "Effect is
    // not set." and then "Base settings are invalid.", so the first line names the cause.
    if (!BgRemovalBaseParamPrivate::isValid()) {
        VEXA_LOG(tag, LOG_LEVEL_WARNING, "Base settings are invalid.");
        return false;
    }
    // A default-constructed QColor is invalid, so the stored colour is checked here although
    // setColor refuses invalid ones.
    if (!color.isValid()) {
        VEXA_LOG(tag, LOG_LEVEL_WARNING, "Color red %d, green %d and blue %d are invalid.", color.red(),
                 color.green(), color.blue());
        return false;
    }
    if (!kSimilarity.contains(similarity)) {
        VEXA_LOG(tag, LOG_LEVEL_WARNING, "Similarity %d is invalid.", similarity);
        return false;
    }
    if (!kSmoothRange.contains(smoothRange)) {
        VEXA_LOG(tag, LOG_LEVEL_WARNING, "Smooth range %d is invalid.", smoothRange);
        return false;
    }
    if (!kColorSpill.contains(colorSpill)) {
        VEXA_LOG(tag, LOG_LEVEL_WARNING, "Color spill %d is invalid.", colorSpill);
        return false;
    }
    return true;
}

bool BgRemovalChromaKeyParamPrivate::isEffectSupported(BG_REMOVAL_EFFECT kind) const
{
    // Asked by setEffect before it copies anything, so a blur effect offered to a chroma key
    // parameter is refused and the current effect stays.
    return kind == BG_REMOVAL_EFFECT_TRANSPARENCY;
}

bool BgRemovalRtxParamPrivate::isValid() const
{
    if (!BgRemovalBaseParamPrivate::isValid()) {
        VEXA_LOG("BgRemovalRtxParam", LOG_LEVEL_WARNING, "Base settings are invalid.");
        return false;
    }
    if (alphaThreshold != kOwnAlphaThreshold && !kAlphaThreshold.contains(alphaThreshold)) {
        VEXA_LOG("BgRemovalRtxParam", LOG_LEVEL_WARNING, "Alpha threshold %d is invalid.", alphaThreshold);
        return false;
    }
    return true;
}

bool BgRemovalRtxParamPrivate::isEffectSupported(BG_REMOVAL_EFFECT kind) const
{
    return kind == BG_REMOVAL_EFFECT_TRANSPARENCY || kind == BG_REMOVAL_EFFECT_BLUR;
}

// --- Effects -----------------------------------------------------------------------------------

VexaGstBgRemovalBaseEffect::VexaGstBgRemovalBaseEffect(BgRemovalBaseEffectPrivate* d) : d_ptr(d) {}

VexaGstBgRemovalBaseEffect::~VexaGstBgRemovalBaseEffect()
{
    delete d_ptr;
}

VexaGstBgRemovalBaseEffect& VexaGstBgRemovalBaseEffect::operator=(const VexaGstBgRemovalBaseEffect&)
{
    // Assigning through base references changes nothing. Code that holds only base pointers has to
    // find the derived type first, as copyOf does.
    return *this;
}

BG_REMOVAL_EFFECT VexaGstBgRemovalBaseEffect::getEffect() const
{
    return d_ptr->effect;
}

VexaGstBgRemovalTransparencyEffect::VexaGstBgRemovalTransparencyEffect()
    : VexaGstBgRemovalBaseEffect(new BgRemovalTransparencyEffectPrivate())
{
}

VexaGstBgRemovalTransparencyEffect& VexaGstBgRemovalTransparencyEffect::operator=(
    const VexaGstBgRemovalTransparencyEffect& other)
{
    d_ptr->effect = other.d_ptr->effect;
    return *this;
}

bool VexaGstBgRemovalTransparencyEffect::isValid() const
{
    return d_ptr->isValid();
}

VexaGstBgRemovalBlurEffect::VexaGstBgRemovalBlurEffect() : VexaGstBgRemovalBaseEffect(new BgRemovalBlurEffectPrivate())
{
}

VexaGstBgRemovalBlurEffect& VexaGstBgRemovalBlurEffect::operator=(const VexaGstBgRemovalBlurEffect& other)
{
    // The cast needs no check because the blur constructor always installs this private type. A
    // new field in the private class must be added to the copies below, or copied effects will
    // silently lose it.
    auto* d = static_cast<BgRemovalBlurEffectPrivate*>(d_ptr);
    const auto* o = static_cast<const BgRemovalBlurEffectPrivate*>(other.d_ptr);
    d->effect = o->effect;
    d->level = o->level;
    return *this;
}

bool VexaGstBgRemovalBlurEffect::isValid() const
{
    return d_ptr->isValid();
}

void VexaGstBgRemovalBlurEffect::getLevelSetting(int& minimum, int& maximum, int& defaultValue, int& step)
{
    kLevel.fill(minimum, maximum, defaultValue, step);
}

int VexaGstBgRemovalBlurEffect::getLevel() const
{
    return static_cast<const BgRemovalBlurEffectPrivate*>(d_ptr)->level;
}

bool VexaGstBgRemovalBlurEffect::setLevel(int level)
{
    // Out-of-range levels are refused, not clamped: setLevel(101) returns false and getLevel still
    // gives the earlier value.
    if (!kLevel.contains(level)) {
        return false;
    }
    static_cast<BgRemovalBlurEffectPrivate*>(d_ptr)->level = level;
    return true;
}

// --- Parameters --------------------------------------------------------------------------------

VexaGstBgRemovalBaseParam::VexaGstBgRemovalBaseParam(BgRemovalBaseParamPrivate* d) : d_ptr(d) {}

VexaGstBgRemovalBaseParam::~VexaGstBgRemovalBaseParam()
{
    delete d_ptr;
}

VexaGstBgRemovalBaseParam& VexaGstBgRemovalBaseParam::operator=(const VexaGstBgRemovalBaseParam&)
{
    return *this;
}

BG_REMOVAL_TYPE VexaGstBgRemovalBaseParam::getType() const
{
    return d_ptr->type;
}

int VexaGstBgRemovalBaseParam::getEffect(VexaGstBgRemovalBaseEffect** effect) const
{
    // Clearing the out pointer lets a caller delete the result whatever the return value. None is
    // reported as -1 because 0 already means transparency, so callers must not test the result for
    // zero.
    if (!d_ptr->effect) {
        if (effect) {
            *effect = nullptr;
        }
        return -1;
    }
    // Asking for the kind alone allocates nothing, which leaves the caller nothing to delete.
    if (!effect) {
        return d_ptr->effect->getEffect();
    }
    *effect = copyOf(d_ptr->effect);
    // A copy that could not be made is reported the same way as no effect at all.
    return *effect ? (*effect)->getEffect() : -1;
}

bool VexaGstBgRemovalBaseParam::setEffect(const VexaGstBgRemovalBaseEffect* effect)
{
    // Null is refused too, so this method can replace an effect but not remove one.
    if (!effect || !d_ptr->isEffectSupported(effect->getEffect())) {
        return false;
    }
    // The copy is made before the old effect is deleted, so a failed copy leaves the parameter as
    // it was.
    VexaGstBgRemovalBaseEffect* copy = copyOf(effect);
    if (!copy) {
        return false;
    }
    delete d_ptr->effect;
    d_ptr->effect = copy;
    return true;
}

void VexaGstBgRemovalBaseParam::assignBase(const VexaGstBgRemovalBaseParam& other)
{
    // Copying before deleting keeps the source readable even if both objects were the same. When
    // the other has no effect, the copy is null and this parameter loses its own.
    VexaGstBgRemovalBaseEffect* copy = copyOf(other.d_ptr->effect);
    delete d_ptr->effect;
    d_ptr->effect = copy;
    d_ptr->type = other.d_ptr->type;
}

VexaGstBgRemovalChromaKeyParam::VexaGstBgRemovalChromaKeyParam()
    : VexaGstBgRemovalBaseParam(new BgRemovalChromaKeyParamPrivate())
{
}

VexaGstBgRemovalChromaKeyParam& VexaGstBgRemovalChromaKeyParam::operator=(const VexaGstBgRemovalChromaKeyParam& other)
{
    // Self-assignment would change no setting, but without this test it would still replace the
    // effect with a new copy.
    if (this == &other) {
        return *this;
    }
    assignBase(other);
    // Both casts hold because each chroma key parameter is constructed with this private type. The
    // fields below are the ones assignBase does not know about, so new ones belong here.
    auto* d = static_cast<BgRemovalChromaKeyParamPrivate*>(d_ptr);
    const auto* o = static_cast<const BgRemovalChromaKeyParamPrivate*>(other.d_ptr);
    d->color = o->color;
    d->similarity = o->similarity;
    d->smoothRange = o->smoothRange;
    d->colorSpill = o->colorSpill;
    return *this;
}

bool VexaGstBgRemovalChromaKeyParam::isValid() const
{
    return d_ptr->isValid();
}

QColor VexaGstBgRemovalChromaKeyParam::getColor() const
{
    return static_cast<const BgRemovalChromaKeyParamPrivate*>(d_ptr)->color;
}

bool VexaGstBgRemovalChromaKeyParam::setColor(const QColor& color)
{
    if (!color.isValid()) {
        return false;
    }
    static_cast<BgRemovalChromaKeyParamPrivate*>(d_ptr)->color = color;
    return true;
}

void VexaGstBgRemovalChromaKeyParam::getSimilaritySetting(int& minimum, int& maximum, int& defaultValue, int& step)
{
    kSimilarity.fill(minimum, maximum, defaultValue, step);
}

int VexaGstBgRemovalChromaKeyParam::getSimilarity() const
{
    return static_cast<const BgRemovalChromaKeyParamPrivate*>(d_ptr)->similarity;
}

bool VexaGstBgRemovalChromaKeyParam::setSimilarity(int similarity)
{
    if (!kSimilarity.contains(similarity)) {
        return false;
    }
    static_cast<BgRemovalChromaKeyParamPrivate*>(d_ptr)->similarity = similarity;
    return true;
}

void VexaGstBgRemovalChromaKeyParam::getSmoothRangeSetting(int& minimum, int& maximum, int& defaultValue, int& step)
{
    kSmoothRange.fill(minimum, maximum, defaultValue, step);
}

int VexaGstBgRemovalChromaKeyParam::getSmoothRange() const
{
    return static_cast<const BgRemovalChromaKeyParamPrivate*>(d_ptr)->smoothRange;
}

bool VexaGstBgRemovalChromaKeyParam::setSmoothRange(int smoothRange)
{
    if (!kSmoothRange.contains(smoothRange)) {
        return false;
    }
    static_cast<BgRemovalChromaKeyParamPrivate*>(d_ptr)->smoothRange = smoothRange;
    return true;
}

void VexaGstBgRemovalChromaKeyParam::getColorSpillSetting(int& minimum, int& maximum, int& defaultValue, int& step)
{
    kColorSpill.fill(minimum, maximum, defaultValue, step);
}

int VexaGstBgRemovalChromaKeyParam::getColorSpill() const
{
    return static_cast<const BgRemovalChromaKeyParamPrivate*>(d_ptr)->colorSpill;
}

bool VexaGstBgRemovalChromaKeyParam::setColorSpill(int colorSpill)
{
    if (!kColorSpill.contains(colorSpill)) {
        return false;
    }
    static_cast<BgRemovalChromaKeyParamPrivate*>(d_ptr)->colorSpill = colorSpill;
    return true;
}

VexaGstBgRemovalRtxParam::VexaGstBgRemovalRtxParam() : VexaGstBgRemovalBaseParam(new BgRemovalRtxParamPrivate()) {}

VexaGstBgRemovalRtxParam& VexaGstBgRemovalRtxParam::operator=(const VexaGstBgRemovalRtxParam& other)
{
    if (this == &other) {
        return *this;
    }
    assignBase(other);
    // The threshold is copied without a range check, so -1 carries over like any other value.
    static_cast<BgRemovalRtxParamPrivate*>(d_ptr)->alphaThreshold =
        static_cast<const BgRemovalRtxParamPrivate*>(other.d_ptr)->alphaThreshold;
    return *this;
}

bool VexaGstBgRemovalRtxParam::isValid() const
{
    return d_ptr->isValid();
}

void VexaGstBgRemovalRtxParam::getAlphaThresholdSetting(int& minimum, int& maximum, int& defaultValue, int& step)
{
    // Reports 0, 255, 50 and 1. The special -1 is not part of the reported range, so a control
    // built from these numbers cannot offer it.
    kAlphaThreshold.fill(minimum, maximum, defaultValue, step);
}

int VexaGstBgRemovalRtxParam::getAlphaThreshold() const
{
    return static_cast<const BgRemovalRtxParamPrivate*>(d_ptr)->alphaThreshold;
}

bool VexaGstBgRemovalRtxParam::setAlphaThreshold(int alphaThreshold)
{
    // The same test as in isValid; the two must change together, or a value accepted here could
    // later make the parameter invalid. For example -1, 0 and 255 pass, while -2 and 256 are
    // refused.
    if (alphaThreshold != kOwnAlphaThreshold && !kAlphaThreshold.contains(alphaThreshold)) {
        return false;
    }
    static_cast<BgRemovalRtxParamPrivate*>(d_ptr)->alphaThreshold = alphaThreshold;
    return true;
}

} // namespace Medora
