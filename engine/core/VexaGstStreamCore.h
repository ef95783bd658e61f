// Engine start-up and shut-down. The engine is initialised once per process: init starts the
// GLib main-loop thread that runs every graph's bus watch, initialises GStreamer and GES,
// opens the engine log, scans the capture devices and creates the virtual camera manager.
#pragma once

#include <QString>
#include <glib.h>

#include "VexaGstCommon.h"
#include "mediaforge_export.h"

class VexaGstLog;
namespace Medora::Lumiscope {
class DeviceManager;
}

extern "C" {
MEDIAFORGE_EXPORT extern GThread* gthread;
MEDIAFORGE_EXPORT extern GMainLoop* gloop;
}
MEDIAFORGE_EXPORT extern VexaGstLog* pLogger;
MEDIAFORGE_EXPORT extern Medora::Lumiscope::DeviceManager* pDeviceManager;

MEDIAFORGE_EXPORT void* glibMainLoopThreadFunc(void* data);

class MEDIAFORGE_EXPORT VexaGstStreamCore {
public:
    VexaGstStreamCore() = delete;

    static void init(LOG_LEVEL level, LOG_TYPE type);
    static void init(LOG_LEVEL level, LOG_TYPE type, QString logFilePath);
    static void uninit();
    static QString getVersion();

    // False before init and after uninit: GStreamer is not usable then. Entry points that
    // would touch GStreamer check this and refuse with a log line.
    static bool isUsable();
    // Writes the refusal line for `who` and returns false when the engine is not usable.
    static bool checkUsable(const char* tag, const char* function);

private:
    static bool isInit;
    static bool isShutDown;
};
