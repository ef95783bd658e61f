// Helpers of the editing graph over GStreamer Editing Services: the element lines of the flip
// and rotate effects (videoflip on ARM64 machines, the GL transformation element elsewhere) and
// their application to a clip.
#pragma once

#include <QList>
#include <QStringList>

#include "VexaGstEditingEffect.h"
#include "mediaforge_export.h"

typedef struct _GESClip GESClip;

class MEDIAFORGE_EXPORT GesHelper {
public:
    GesHelper() = delete;

    // Adds one effect per launch line of the effects, in list order; effects of unknown modes
    // or types add nothing.
    static void applyClipEffects(GESClip* clip, QList<VexaGstEditingEffect*> effects);
    // The launch lines of the effects, in order, for an ARM64 machine or any other.
    static QStringList getEffectLaunchLines(const QList<VexaGstEditingEffect*>& effects, bool arm64);
    // Whether the rotate mode turns the picture by a quarter (width and height change places).
    static bool isQuarterTurn(int rotateMode);
};
