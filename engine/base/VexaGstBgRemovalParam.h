// Background removal requests: the kind of removal (chroma key, or model-based RTX removal)
// and what replaces the removed background (transparency or blur). Each public class keeps its
// state in one owned private object. None offers a copy constructor: a copy is made by default
// construction of the same class followed by assignment, which gives the copy its own private
// object and its own copy of the attached effect.
#pragma once

#include <QColor>

#include "mediaforge_export.h"

namespace Medora {

enum BG_REMOVAL_TYPE : int { BG_REMOVAL_TYPE_CHROMA_KEY = 0, BG_REMOVAL_TYPE_RTX = 1 };
enum BG_REMOVAL_EFFECT : int { BG_REMOVAL_EFFECT_TRANSPARENCY = 0, BG_REMOVAL_EFFECT_BLUR = 1 };

class BgRemovalBaseEffectPrivate;
class BgRemovalBaseParamPrivate;

class MEDIAFORGE_EXPORT VexaGstBgRemovalBaseEffect {
public:
    explicit VexaGstBgRemovalBaseEffect(BgRemovalBaseEffectPrivate* d); // takes ownership
    virtual ~VexaGstBgRemovalBaseEffect();
    VexaGstBgRemovalBaseEffect(const VexaGstBgRemovalBaseEffect&) = delete;
    // Copies nothing at this level.
    VexaGstBgRemovalBaseEffect& operator=(const VexaGstBgRemovalBaseEffect& other);

    virtual bool isValid() const = 0;
    BG_REMOVAL_EFFECT getEffect() const;

protected:
    BgRemovalBaseEffectPrivate* d_ptr;
};

class MEDIAFORGE_EXPORT VexaGstBgRemovalTransparencyEffect : public VexaGstBgRemovalBaseEffect {
public:
    VexaGstBgRemovalTransparencyEffect();
    VexaGstBgRemovalTransparencyEffect(const VexaGstBgRemovalTransparencyEffect&) = delete;
    VexaGstBgRemovalTransparencyEffect& operator=(const VexaGstBgRemovalTransparencyEffect& other);

    bool isValid() const override;
};

class MEDIAFORGE_EXPORT VexaGstBgRemovalBlurEffect : public VexaGstBgRemovalBaseEffect {
public:
    VexaGstBgRemovalBlurEffect();
    VexaGstBgRemovalBlurEffect(const VexaGstBgRemovalBlurEffect&) = delete;
    VexaGstBgRemovalBlurEffect& operator=(const VexaGstBgRemovalBlurEffect& other);

    bool isValid() const override;
    // Minimum, maximum, default and step of the level.
    static void getLevelSetting(int& minimum, int& maximum, int& defaultValue, int& step);
    int getLevel() const;
    bool setLevel(int level);
};

class MEDIAFORGE_EXPORT VexaGstBgRemovalBaseParam {
public:
    explicit VexaGstBgRemovalBaseParam(BgRemovalBaseParamPrivate* d); // takes ownership
    virtual ~VexaGstBgRemovalBaseParam();
    VexaGstBgRemovalBaseParam(const VexaGstBgRemovalBaseParam&) = delete;
    // Copies nothing at this level.
    VexaGstBgRemovalBaseParam& operator=(const VexaGstBgRemovalBaseParam& other);

    virtual bool isValid() const = 0;
    BG_REMOVAL_TYPE getType() const;
    // The attached effect's kind, -1 when none. With an out pointer, also a new copy of the
    // effect (deleted by the caller), or null when none is attached.
    int getEffect(VexaGstBgRemovalBaseEffect** effect = nullptr) const;
    // Attaches a copy of the effect when this kind of removal supports it; the caller keeps
    // its own object.
    bool setEffect(const VexaGstBgRemovalBaseEffect* effect);

protected:
    // Kind and a copy of the other's effect: the part every derived assignment shares.
    void assignBase(const VexaGstBgRemovalBaseParam& other);

    BgRemovalBaseParamPrivate* d_ptr;
};

class MEDIAFORGE_EXPORT VexaGstBgRemovalChromaKeyParam : public VexaGstBgRemovalBaseParam {
public:
    VexaGstBgRemovalChromaKeyParam();
    VexaGstBgRemovalChromaKeyParam(const VexaGstBgRemovalChromaKeyParam&) = delete;
    VexaGstBgRemovalChromaKeyParam& operator=(const VexaGstBgRemovalChromaKeyParam& other);

    bool isValid() const override;
    QColor getColor() const;
    bool setColor(const QColor& color);
    static void getSimilaritySetting(int& minimum, int& maximum, int& defaultValue, int& step);
    int getSimilarity() const;
    bool setSimilarity(int similarity);
    static void getSmoothRangeSetting(int& minimum, int& maximum, int& defaultValue, int& step);
    int getSmoothRange() const;
    bool setSmoothRange(int smoothRange);
    static void getColorSpillSetting(int& minimum, int& maximum, int& defaultValue, int& step);
    int getColorSpill() const;
    bool setColorSpill(int colorSpill);
};

class MEDIAFORGE_EXPORT VexaGstBgRemovalRtxParam : public VexaGstBgRemovalBaseParam {
public:
    VexaGstBgRemovalRtxParam();
    VexaGstBgRemovalRtxParam(const VexaGstBgRemovalRtxParam&) = delete;
    VexaGstBgRemovalRtxParam& operator=(const VexaGstBgRemovalRtxParam& other);

    bool isValid() const override;
    // 0 to 255; the setter also accepts -1, the removal element's own threshold.
    static void getAlphaThresholdSetting(int& minimum, int& maximum, int& defaultValue, int& step);
    int getAlphaThreshold() const;
    bool setAlphaThreshold(int alphaThreshold);
};

} // namespace Medora
