// The voice engine's own signal blocks (de-esser, echo canceller, band strength analyser) are
// compiled into libvoxbridge, which exports them: marked symbols are visible from there.
#pragma once

#define VOXDSP_EXPORT __attribute__((visibility("default")))
