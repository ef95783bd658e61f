// Engine set-up shared by the engine's test programs: the engine initialises once per
// process, with its log at level 5 in a file of the test's private home, beside the process's
// Qt application; and the cameras the device monitor lists, by name.
#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QString>
#include <gst/gst.h>

#include "VexaGstDeviceMonitor.h"
#include "VexaGstStreamCore.h"

namespace lumi::test {

inline QString engineLogPath()
{
    const QByteArray home = qgetenv("HOME");
    const QString dir = home.isEmpty() ? QDir::tempPath() : QString::fromLocal8Bit(home);
    QDir().mkpath(dir);
    return dir + QStringLiteral("/engine-test.log");
}

// Initialises the engine on first use (level 5, queued lines, log file in the test home).
inline void ensureEngine()
{
    static const bool done = [] {
        VexaGstStreamCore::init(LOG_LEVEL_DEBUG2, LOG_TYPE_QUEUE, engineLogPath());
        return true;
    }();
    (void)done;
}

// The process's Qt application (once, named after the test program) and the engine. The name
// must live as long as the process (a string literal).
inline void startEngineTestProcess(const char* programName)
{
    // Qt's GLib event dispatcher would take GLib's default context, which the engine's
    // main-loop thread runs (bus watches, idle calls).
    qputenv("QT_NO_GLIB", "1");
    if (!QCoreApplication::instance()) {
        static int argc = 1;
        static char* argv[] = {const_cast<char*>(programName), nullptr};
        static QCoreApplication app(argc, argv);
    }
    ensureEngine();
}

// The camera the device monitor lists under that display name; a default record (no name, no
// path) when none is listed.
inline VexaGstVideoDevice cameraNamed(const QString& name)
{
    VexaGstDeviceMonitor* monitor = VexaGstDeviceMonitor::instance();
    for (int i = 0; i < monitor->videoDeviceSize(); ++i) {
        const VexaGstVideoDevice device = monitor->videoDevice(i);
        if (device.name == name) {
            return device;
        }
    }
    return {};
}

// Runs a pipeline until end of stream or error; true on end of stream within the time-out.
inline bool runToEos(GstElement* pipeline, GstClockTime timeout = 10 * GST_SECOND)
{
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    GstBus* bus = gst_element_get_bus(pipeline);
    GstMessage* msg = gst_bus_timed_pop_filtered(bus, timeout,
                                                 static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
    const bool eos = msg && GST_MESSAGE_TYPE(msg) == GST_MESSAGE_EOS;
    if (msg) {
        gst_message_unref(msg);
    }
    gst_object_unref(bus);
    gst_element_set_state(pipeline, GST_STATE_NULL);
    return eos;
}

} // namespace lumi::test
