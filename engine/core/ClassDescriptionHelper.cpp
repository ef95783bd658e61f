/*
 * Builds one line of log text per parameter object by filling numbered markers in a fixed pattern,
 * and changes none of the objects. The overloads that take a pointer check it for null first;
 * those that take a reference have no such case. For keystone and background removal parameters
 * the stored type and a dynamic_cast together decide which fields can be read, and a type without
 * a pattern of its own is reported by number.
 */
#include "ClassDescriptionHelper.h"

#include "VexaGstRenderer.h"

namespace Medora {

QString ClassDescriptionHelper::toString(VexaGstRenderer* renderer)
{
    // A QWIDGET renderer, whose enum value is 0, gives "Renderer Type [0]".
    if (!renderer) {
        return QStringLiteral("NULL");
    }
    return QStringLiteral("Renderer Type [%1]").arg(static_cast<int>(renderer->getType()));
}

QString ClassDescriptionHelper::toString(VexaGstTextParam& param)
{
    // One pass over the pattern: a family name that holds "%2" stays as it is.
    return QStringLiteral("family: %1, size: %2, text color: %3, outline: %4, outline color: %5, bold: %6, "
                          "italic: %7, horizontal alignment: %8, vertical alignment: %9")
        .arg(param.family, QString::number(param.size), QString::number(param.textColor),
             QString::number(param.outline ? 1 : 0), QString::number(param.outlineColor),
             QString::number(param.bold ? 1 : 0), QString::number(param.italic ? 1 : 0),
             QString::number(static_cast<int>(param.horizontalAlignment)),
             QString::number(static_cast<int>(param.verticalAlignment)));
}

QString ClassDescriptionHelper::toString(VexaGstMarqueeParam& param)
{
    return QStringLiteral("direction: %1, pixel per second %2").arg(param.direction).arg(param.pixelPerSecond);
}

QString ClassDescriptionHelper::toString(const VexaGstQuad& quad)
{
    // Each arg() fills the lowest-numbered marker still left, so the order of the calls decides
    // which corner a value lands in. With topLeft (0,0) and topRight (1,0) the line starts "Top
    // Left:[0,0] Top Right:[1,0]".
    return QStringLiteral("Top Left:[%1,%2] Top Right:[%3,%4] Bottom Left:[%5,%6] Bottom Right:[%7,%8]")
        .arg(quad.topLeft.x())
        .arg(quad.topLeft.y())
        .arg(quad.topRight.x())
        .arg(quad.topRight.y())
        .arg(quad.bottomLeft.x())
        .arg(quad.bottomLeft.y())
        .arg(quad.bottomRight.x())
        .arg(quad.bottomRight.y());
}

QString ClassDescriptionHelper::toString(const VexaGstKeystoneCorrectionBaseParam* param)
{
    if (!param) {
        return QStringLiteral("NULL");
    }
    if (param->getType() == KEYSTONE_CORRECTION_ROTATION) {
        // The type is only a value stored in the object, so the cast can still give null; both
        // numbers are then printed as 0 instead of being read through a null pointer.
        const auto* rotation = dynamic_cast<const VexaGstKeystoneCorrectionRotationParam*>(param);
        const double horizontal = rotation ? static_cast<double>(rotation->horizontal) : 0.0;
        const double vertical = rotation ? static_cast<double>(rotation->vertical) : 0.0;
        return QStringLiteral("Keystone Correction Type [Rotation]. Horizontal %1 Vertical %2")
            .arg(horizontal)
            .arg(vertical);
    }
    return QStringLiteral("Keystone Correction Type [%1]").arg(static_cast<int>(param->getType()));
}

QString ClassDescriptionHelper::toString(const VexaGstBgRemovalBaseParam* param)
{
    if (!param) {
        return QStringLiteral("Input parameter is null.");
    }
    const int type = static_cast<int>(param->getType());
    // Type and class must agree: a chroma key object that reports another type skips this branch,
    // and ends at the unknown text below unless the RTX test accepts it.
    const auto* chroma = dynamic_cast<const VexaGstBgRemovalChromaKeyParam*>(param);
    if (type == BG_REMOVAL_TYPE_CHROMA_KEY && chroma) {
        // The components are integers from 0 to 255, so pure green is written as "ColorRGB: 0 255
        // 0".
        const QColor color = chroma->getColor();
        return QStringLiteral("Type: %1, ColorRGB: %2 %3 %4, Similarity: %5, Smooth range: %6, Color spill: %7, "
                              "Effect: %8")
            .arg(type)
            .arg(color.red())
            .arg(color.green())
            .arg(color.blue())
            .arg(chroma->getSimilarity())
            .arg(chroma->getSmoothRange())
            .arg(chroma->getColorSpill())
            .arg(param->getEffect());
    }
    const auto* rtx = dynamic_cast<const VexaGstBgRemovalRtxParam*>(param);
    if (type == BG_REMOVAL_TYPE_RTX && rtx) {
        return QStringLiteral("Type: %1, AlphaThreshold: %2, Effect: %3")
            .arg(type)
            .arg(rtx->getAlphaThreshold())
            .arg(param->getEffect());
    }
    return QStringLiteral("Unknown background removal type %1").arg(type);
}

} // namespace Medora
