// Value types through which the application and the graphs describe pictures and sources:
// frame rate, what a source delivers, placement in the mixer, text, beauty and avatar
// settings, quadrilaterals, backgrounds, transformation regions and mixer output settings.
#pragma once

#include <QColor>
#include <QMetaType>
#include <QPoint>
#include <QSize>
#include <QString>

#include "VexaGstCommon.h"
#include "mediaforge_export.h"

class MEDIAFORGE_EXPORT VexaGstFrameRate {
public:
    VexaGstFrameRate() = default;
    VexaGstFrameRate(int numerator, int denominator);

    void setFrameRate(int numerator, int denominator);
    QString getFrameRate() const { return m_text; }
    int getFrameRateN() const { return m_numerator; }
    int getFrameRateD() const { return m_denominator; }

    bool operator==(const VexaGstFrameRate& other) const
    {
        return m_numerator == other.m_numerator && m_denominator == other.m_denominator;
    }
    bool operator!=(const VexaGstFrameRate& other) const { return !(*this == other); }

private:
    int m_numerator = 0;
    int m_denominator = 0;
    QString m_text;
};
Q_DECLARE_METATYPE(VexaGstFrameRate)
Q_DECLARE_METATYPE(VIDEO_FORMAT)

class MEDIAFORGE_EXPORT VexaGstSourceInfo {
public:
    VexaGstSourceInfo();

    void setSize(QSize size);
    void setFrameRate(int numerator, int denominator);
    void setVideoFormat(VIDEO_FORMAT format);
    QSize getSize() const;
    QString getFrameRate() const;
    int getFrameRateN() const;
    int getFrameRateD() const;
    VIDEO_FORMAT getVideoFormat() const;

private:
    QSize m_size{0, 0};
    VexaGstFrameRate m_frameRate;
    VIDEO_FORMAT m_format = VIDEO_FORMAT_YUY2;
};

class MEDIAFORGE_EXPORT VexaGstCropParam {
public:
    VexaGstCropParam();
    bool operator==(const VexaGstCropParam& other) const;
    bool operator!=(const VexaGstCropParam& other) const { return !(*this == other); }

    int left = 0;
    int right = 0;
    int top = 0;
    int bottom = 0;
};

class MEDIAFORGE_EXPORT VexaGstOverlayParam {
public:
    enum SOURCE_ROTATE { ROTATE_NONE = 0, ROTATE_90 = 1, ROTATE_180 = 2, ROTATE_270 = 3 };
    enum SOURCE_FLIP { FLIP_NONE = 0, FLIP_HORIZONTAL = 1, FLIP_VERTICAL = 2, FLIP_BOTH = 3 };

    VexaGstOverlayParam();
    bool operator==(const VexaGstOverlayParam& other) const;
    bool operator!=(const VexaGstOverlayParam& other) const { return !(*this == other); }

    int xpos = 0;
    int ypos = 0;
    int width = 0;
    int height = 0;
    SOURCE_ROTATE rotate = ROTATE_NONE;
    SOURCE_FLIP flip = FLIP_NONE;
    double alpha = 1.0;
    int zorder = 0;
    VexaGstCropParam crop;
};

class MEDIAFORGE_EXPORT VexaGstTextParam {
public:
    enum HORIZONTAL_ALIGNMENT { ALIGN_LEFT = 0, ALIGN_CENTER = 1, ALIGN_RIGHT = 2 };
    enum VERTICAL_ALIGNMENT { ALIGN_TOP = 0, ALIGN_MIDDLE = 1, ALIGN_BOTTOM = 2 };

    VexaGstTextParam() = default;

    QString text;
    QString family = QStringLiteral("Sans");
    int size = 32;
    unsigned int textColor = 0xFFFFFFFFu;
    bool outline = false;
    unsigned int outlineColor = 0;
    int outlineWidth = 1;
    bool bold = false;
    bool italic = false;
    HORIZONTAL_ALIGNMENT horizontalAlignment = ALIGN_LEFT;
    VERTICAL_ALIGNMENT verticalAlignment = ALIGN_TOP;
};

class MEDIAFORGE_EXPORT VexaGstMarqueeParam {
public:
    VexaGstMarqueeParam() = default;

    int direction = 0;
    int pixelPerSecond = 100;
};

class MEDIAFORGE_EXPORT VexaGstBeautyFaceParam {
public:
    VexaGstBeautyFaceParam(int softenSkin = 50, int skinAlpha = 45);
    VexaGstBeautyFaceParam(const VexaGstBeautyFaceParam& other);
    VexaGstBeautyFaceParam& operator=(const VexaGstBeautyFaceParam& other);

    static void getSoftenSkinSetting(int& minimum, int& maximum, int& defaultValue);
    static void getSkinAlphaSetting(int& minimum, int& maximum, int& defaultValue);
    QString toString() const;

    int softenSkin = 50;
    int skinAlpha = 45;
};

class MEDIAFORGE_EXPORT VexaGstAvatarParam {
public:
    explicit VexaGstAvatarParam(const QString& path);
    VexaGstAvatarParam(const QString& path, QColor color);
    VexaGstAvatarParam(const VexaGstAvatarParam& other) = default;
    VexaGstAvatarParam& operator=(const VexaGstAvatarParam& other) = default;

    QString path;
    QColor color;
    bool useColor = false;
};

namespace Medora {

class MEDIAFORGE_EXPORT VexaGstQuad {
public:
    QPoint topLeft{0, 0};
    QPoint topRight{0, 0};
    QPoint bottomLeft{0, 0};
    QPoint bottomRight{0, 0};
};

class MEDIAFORGE_EXPORT VexaGstBackground {
public:
    // Choices 1 to 4 are fixed colours, 5 paints customColor, 6 shows imagePath; any other
    // value leaves the mixer's plain default background.
    enum COLOR {
        COLOR_DEFAULT = 0,
        COLOR_WHITE = 1,
        COLOR_FIXED_2 = 2,
        COLOR_FIXED_3 = 3,
        COLOR_BLACK = 4,
        COLOR_CUSTOM = 5,
        COLOR_IMAGE = 6,
    };

    COLOR color = COLOR_DEFAULT;
    QColor customColor;
    QString imagePath;
};

class MEDIAFORGE_EXPORT VexaGstTransformationParam {
public:
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

namespace Graph {
class MEDIAFORGE_EXPORT VexaGstVideoMixerParam {
public:
    VexaGstBackground background;
    VexaGstFrameRate frameRate{30, 1};
};
} // namespace Graph

class MEDIAFORGE_EXPORT VexaGstAudioOutputParam {
public:
    QString outputDevice;
    bool monitor = false;
    double volume = 1.0;
    bool mute = false;
    int audioDelay = 0;
    int calculateLevels = 0;
    int levelInterval = 100;
};

} // namespace Medora
