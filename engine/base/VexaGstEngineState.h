// What the engine start-up tells the layers below it: the engine's version and whether
// GStreamer may be used now. VexaGstStreamCore sets it on init and uninit; the log, the element
// builders and the registry probe read it here, so the base layer needs nothing from above.
#pragma once

#include <QString>

#include "mediaforge_export.h"

class MEDIAFORGE_EXPORT VexaGstEngineState {
public:
    VexaGstEngineState() = delete;

    // Called by the start-up before it opens the log (whose first line names the version).
    static void setVersion(const QString& version);
    static QString version();

    // The start-up marks the engine started at the end of init and shut down in uninit; the
    // engine is usable between the two.
    static void setStarted();
    static void setShutDown();
    static bool isUsable();
    // Writes the refusal line for `function` and returns false when the engine is not usable.
    static bool checkUsable(const char* tag, const char* function);
};
