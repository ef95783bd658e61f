#include "VexaGstParam.h"

#include "VexaGstLog.h"

namespace {
const char* kSourceInfoTag = "SourceInfo";
const char* kOverlayTag = "OverlayParam";
const char* kBeautyTag = "BeautyFaceParam";
} // namespace

VexaGstFrameRate::VexaGstFrameRate(int numerator, int denominator)
{
    setFrameRate(numerator, denominator);
}

void VexaGstFrameRate::setFrameRate(int numerator, int denominator)
{
    m_numerator = numerator;
    m_denominator = denominator;
    // A denominator of 0 gives Qt's text of an infinite (or, for 0/0, undefined) quotient.
    m_text = QString::number(static_cast<double>(numerator) / static_cast<double>(denominator), 'f', 2);
}

VexaGstSourceInfo::VexaGstSourceInfo()
{
    VEXA_ENTER(kSourceInfoTag, LOG_LEVEL_DEBUG2);
    VEXA_LEAVE(kSourceInfoTag, LOG_LEVEL_DEBUG2);
}

void VexaGstSourceInfo::setSize(QSize size)
{
    VEXA_ENTER(kSourceInfoTag, LOG_LEVEL_DEBUG2);
    m_size = size;
    VEXA_LEAVE(kSourceInfoTag, LOG_LEVEL_DEBUG2);
}

void VexaGstSourceInfo::setFrameRate(int numerator, int denominator)
{
    VEXA_ENTER(kSourceInfoTag, LOG_LEVEL_DEBUG2);
    m_frameRate.setFrameRate(numerator, denominator);
    VEXA_LEAVE(kSourceInfoTag, LOG_LEVEL_DEBUG2);
}

void VexaGstSourceInfo::setVideoFormat(VIDEO_FORMAT format)
{
    VEXA_ENTER(kSourceInfoTag, LOG_LEVEL_DEBUG2);
    m_format = format;
    VEXA_LEAVE(kSourceInfoTag, LOG_LEVEL_DEBUG2);
}

QSize VexaGstSourceInfo::getSize() const
{
    VEXA_ENTER(kSourceInfoTag, LOG_LEVEL_DEBUG2);
    VEXA_LEAVE(kSourceInfoTag, LOG_LEVEL_DEBUG2);
    return m_size;
}

QString VexaGstSourceInfo::getFrameRate() const
{
    VEXA_ENTER(kSourceInfoTag, LOG_LEVEL_DEBUG2);
    VEXA_LEAVE(kSourceInfoTag, LOG_LEVEL_DEBUG2);
    return m_frameRate.getFrameRate();
}

int VexaGstSourceInfo::getFrameRateN() const
{
    VEXA_ENTER(kSourceInfoTag, LOG_LEVEL_DEBUG2);
    VEXA_LEAVE(kSourceInfoTag, LOG_LEVEL_DEBUG2);
    return m_frameRate.getFrameRateN();
}

int VexaGstSourceInfo::getFrameRateD() const
{
    VEXA_ENTER(kSourceInfoTag, LOG_LEVEL_DEBUG2);
    VEXA_LEAVE(kSourceInfoTag, LOG_LEVEL_DEBUG2);
    return m_frameRate.getFrameRateD();
}

VIDEO_FORMAT VexaGstSourceInfo::getVideoFormat() const
{
    VEXA_ENTER(kSourceInfoTag, LOG_LEVEL_DEBUG2);
    VEXA_LEAVE(kSourceInfoTag, LOG_LEVEL_DEBUG2);
    return m_format;
}

VexaGstCropParam::VexaGstCropParam()
{
    VEXA_ENTER(kOverlayTag, LOG_LEVEL_DEBUG2);
    VEXA_LEAVE(kOverlayTag, LOG_LEVEL_DEBUG2);
}

bool VexaGstCropParam::operator==(const VexaGstCropParam& other) const
{
    return left == other.left && right == other.right && top == other.top && bottom == other.bottom;
}

VexaGstOverlayParam::VexaGstOverlayParam()
{
    VEXA_ENTER(kOverlayTag, LOG_LEVEL_DEBUG2);
    VEXA_LEAVE(kOverlayTag, LOG_LEVEL_DEBUG2);
}

bool VexaGstOverlayParam::operator==(const VexaGstOverlayParam& other) const
{
    return xpos == other.xpos && ypos == other.ypos && width == other.width && height == other.height
        && rotate == other.rotate && flip == other.flip && alpha == other.alpha
        && zorder == other.zorder && crop == other.crop;
}

VexaGstBeautyFaceParam::VexaGstBeautyFaceParam(int softenSkin_, int skinAlpha_)
    : softenSkin(softenSkin_), skinAlpha(skinAlpha_)
{
    VEXA_ENTER(kBeautyTag, LOG_LEVEL_DEBUG2);
    VEXA_LEAVE(kBeautyTag, LOG_LEVEL_DEBUG2);
}

VexaGstBeautyFaceParam::VexaGstBeautyFaceParam(const VexaGstBeautyFaceParam& other)
    : softenSkin(other.softenSkin), skinAlpha(other.skinAlpha)
{
    VEXA_ENTER(kBeautyTag, LOG_LEVEL_DEBUG2);
    VEXA_LEAVE(kBeautyTag, LOG_LEVEL_DEBUG2);
}

VexaGstBeautyFaceParam& VexaGstBeautyFaceParam::operator=(const VexaGstBeautyFaceParam& other)
{
    softenSkin = other.softenSkin;
    skinAlpha = other.skinAlpha;
    return *this;
}

void VexaGstBeautyFaceParam::getSoftenSkinSetting(int& minimum, int& maximum, int& defaultValue)
{
    minimum = 0;
    maximum = 100;
    defaultValue = 50;
}

void VexaGstBeautyFaceParam::getSkinAlphaSetting(int& minimum, int& maximum, int& defaultValue)
{
    minimum = 0;
    maximum = 100;
    defaultValue = 45;
}

QString VexaGstBeautyFaceParam::toString() const
{
    return QStringLiteral("similarity: %1, smooth range: %2").arg(softenSkin).arg(skinAlpha);
}

VexaGstAvatarParam::VexaGstAvatarParam(const QString& path_) : path(path_) {}

VexaGstAvatarParam::VexaGstAvatarParam(const QString& path_, QColor color_)
    : path(path_), color(color_), useColor(true)
{
}
