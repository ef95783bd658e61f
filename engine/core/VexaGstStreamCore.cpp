#include "VexaGstStreamCore.h"

#include <QCoreApplication>
#include <QMetaType>
#include <ges/ges.h>
#include <gst/gst.h>

#include "DeviceManager.h"
#include "GstRef.h"
#include "VexaGstDeviceMonitor.h"
#include "VexaGstEngineState.h"
#include "VexaGstGlDisplay.h"
#include "VexaGstLog.h"
#include "VexaGstParam.h"

GThread* gthread = nullptr;
GMainLoop* gloop = nullptr;
VexaGstLog* pLogger = nullptr;
Medora::Lumiscope::DeviceManager* pDeviceManager = nullptr;

bool VexaGstStreamCore::isInit = false;
bool VexaGstStreamCore::isShutDown = false;

namespace {

void lowerRank(const char* factoryName)
{
    const auto feature = GstRef<GstPluginFeature>::adopt(gst_registry_lookup_feature(gst_registry_get(), factoryName));
    if (feature) {
        gst_plugin_feature_set_rank(feature.get(), GST_RANK_NONE);
    }
}
// Runs when the application object is destroyed, before Qt's globals go with the process: the
// log thread writes its queued lines and ends, and later lines are written by their callers.
// Left running, it drained lines while the process ended, through Qt globals already destroyed.
void stopLogThreadWithApplication()
{
    VexaGstLog::writeImmediately();
    if (pLogger) {
        pLogger->stop();
        pLogger->wait();
    }
    VexaGstLog::flush();
}
} // namespace

void* glibMainLoopThreadFunc(void*)
{
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    gloop = loop;
    g_main_loop_run(loop);
    gloop = nullptr;
    g_main_loop_unref(loop);
    return nullptr;
}

void VexaGstStreamCore::init(LOG_LEVEL level, LOG_TYPE type)
{
    init(level, type, QString());
}

void VexaGstStreamCore::init(LOG_LEVEL level, LOG_TYPE type, QString logFilePath)
{
    if (isInit) {
        return;
    }
    qRegisterMetaType<VIDEO_FORMAT>("VIDEO_FORMAT");
    qRegisterMetaType<VexaGstFrameRate>("VexaGstFrameRate");

    gthread = g_thread_new(nullptr, glibMainLoopThreadFunc, nullptr);

    gst_init(nullptr, nullptr);
    ges_init();

    // The layers below learn the version and the engine's state from here (the log's first
    // line names the version).
    VexaGstEngineState::setVersion(getVersion());
    pLogger = new VexaGstLog();
    pLogger->start(QThread::InheritPriority);
    VexaGstLog::open(level, type, logFilePath);
    qAddPostRoutine(stopLogThreadWithApplication);

    lowerRank("vaapidecodebin");
    lowerRank("srtserversrc");

    VexaGstDeviceMonitor::instance()->scan();
    pDeviceManager = Medora::Lumiscope::DeviceManager::getInstance();

    isInit = true;
    VexaGstEngineState::setStarted();
}

void VexaGstStreamCore::uninit()
{
    if (!isInit || isShutDown) {
        return;
    }
    if (pDeviceManager) {
        Medora::Lumiscope::DeviceManager::destroyInstance();
        pDeviceManager = nullptr;
    }
    VexaGstDeviceMonitor::destroyInstance();
    VexaGstLog::flush();
    VexaGstLog::close();
    if (pLogger) {
        pLogger->stop();
        pLogger->wait();
        delete pLogger;
        pLogger = nullptr;
    }
    VexaGstLog::writeImmediately();
    isShutDown = true;
    VexaGstEngineState::setShutDown();
    // Graphs still running keep the display through their elements' own references.
    VexaGstGlDisplay::release();
    ges_deinit();
    gst_deinit();
}

QString VexaGstStreamCore::getVersion()
{
    return QStringLiteral("3.5.26.1");
}

bool VexaGstStreamCore::isUsable()
{
    return VexaGstEngineState::isUsable();
}

bool VexaGstStreamCore::checkUsable(const char* tag, const char* function)
{
    return VexaGstEngineState::checkUsable(tag, function);
}
