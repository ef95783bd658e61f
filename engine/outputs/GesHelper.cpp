/*
 * Turns a list of flip and rotate effects into GStreamer launch lines and adds one GES effect per
 * line to a clip. applyClipEffects finds out the processor architecture once, getEffectLaunchLines
 * maps each mode to a line for it, and every line then becomes a GESEffect in the clip's
 * container. No state is kept between calls.
 */
#include "GesHelper.h"

#include <ges/ges.h>

#include "AudioDevice.h"
#include "VexaGstLog.h"

namespace {
const char* kTag = "GesHelper";

// One rotate mode: the videoflip methods on ARM64 (one or two, -1 for none) and the
// transformation method elsewhere.
struct RotateRow {
    int mode;
    int flipFirst;
    int flipSecond;
    int transformation;
};

// Each mode from 1 to 15 has one row, so a search may stop at its first match. Mode 7, for
// example, gives "videoflip method=1 ! videoflip method=4" on ARM64 and method=2002 of the GL
// element elsewhere.
const RotateRow kRotateRows[] = {
    {1, 1, -1, 1},     {2, 2, -1, 2},     {3, 3, -1, 3},     {4, 4, -1, 4},     {5, 5, -1, 5},
    {6, 2, -1, 2000},  {7, 1, 4, 2002},   {8, 1, 5, 2003},   {9, 1, -1, 2004},  {10, 5, -1, 2006},
    {11, 4, -1, 2007}, {12, 0, -1, 2008}, {13, 1, 5, 2010},  {14, 1, 4, 2011},  {15, 1, -1, 2012},
};

QString transformationLine(int method)
{
    return QStringLiteral("glupload ! glcolorconvert ! vexatransformation method=%1 ! glcolorconvert ! gldownload")
        .arg(method);
}

QString flipLine(int first, int second)
{
    if (second < 0) {
        return QStringLiteral("videoflip method=%1").arg(first);
    }
    return QStringLiteral("videoflip method=%1 ! videoflip method=%2").arg(first).arg(second);
}
} // namespace

bool GesHelper::isQuarterTurn(int rotateMode)
{
    // These are the modes whose table row starts with videoflip method 1 or 3, the two 90 degree
    // turns. A row added to the table has to be judged here as well.
    switch (rotateMode) {
    case 1:
    case 3:
    case 7:
    case 8:
    case 9:
    case 13:
    case 14:
    case 15: return true;
    default: return false;
    }
}

QStringList GesHelper::getEffectLaunchLines(const QList<VexaGstEditingEffect*>& effects, bool arm64)
{
    QStringList lines;
    for (const VexaGstEditingEffect* effect : effects) {
        if (!effect) {
            continue;
        }
        if (effect->getType() == VexaGstEditingEffect::ROTATE) {
            // The downcast relies on the type tag, which the constructors of the derived effects
            // set.
            const int mode = static_cast<const VexaGstRotateEffect*>(effect)->rotateMode;
            for (const RotateRow& row : kRotateRows) {
                if (row.mode == mode) {
                    lines << (arm64 ? flipLine(row.flipFirst, row.flipSecond) : transformationLine(row.transformation));
                    break;
                }
            }
        } else if (effect->getType() == VexaGstEditingEffect::FLIP) {
            const int mode = static_cast<const VexaGstFlipEffect*>(effect)->flipMode;
            // Horizontal mirror is method 4, vertical 5, for both elements.
            if (mode == 1 || mode == 2) {
                const int method = mode == 1 ? 4 : 5;
                lines << (arm64 ? flipLine(method, -1) : transformationLine(method));
            }
        }
    }
    return lines;
}

void GesHelper::applyClipEffects(GESClip* clip, QList<VexaGstEditingEffect*> effects)
{
    if (!clip) {
        return;
    }
    const bool arm64 = Medora::AppleUtility::CpuArchitectureDetector::getCpuArchitecture() == 2;
    for (const QString& line : getEffectLaunchLines(effects, arm64)) {
        GESEffect* effect = ges_effect_new(line.toUtf8().constData());
        if (!effect) {
            VEXA_LOG(kTag, LOG_LEVEL_ERROR, "Failed to create effect [%s]", line.toUtf8().constData());
            continue;
        }
        // A refused effect is logged and the loop goes on, so the clip still gets the others.
        if (!ges_container_add(GES_CONTAINER(clip), GES_TIMELINE_ELEMENT(effect))) {
            VEXA_LOG(kTag, LOG_LEVEL_ERROR, "Failed to add effect [%s]", line.toUtf8().constData());
        }
    }
}
