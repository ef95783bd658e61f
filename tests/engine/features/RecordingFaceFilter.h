// A test element registered as "glowfilter" in place of the face effect filter: it passes the
// video through and records every property the engine sets on it, in order ("name=value";
// structures as "name=<type>#<id>").
#pragma once

#include <QMutex>
#include <QStringList>
#include <gst/gst.h>

namespace lumi::test {

// Registers the element under the name "glowfilter" (once per process).
void registerRecordingFaceFilter();
// What the elements recorded since the last clear.
QStringList recordedFaceFilterProperties();
void clearRecordedFaceFilterProperties();

} // namespace lumi::test
