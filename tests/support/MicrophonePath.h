// The engine's path of a PulseAudio input by its PulseAudio name, for the test programs and the
// benchmarks that start their own sound server. Free of the test framework, so that both use it.
#pragma once

#include <QString>

#include "devices/AudioDevice.h"
#include "VexaGstDeviceMonitor.h"

namespace lumi::test {

// A PulseAudio source is listed by its index in the input list; a sink's monitor is listed with
// the desktop sources. A device the server made after the monitor's last scan needs a rescan.
inline QString microphonePathOf(const QString& name, bool rescan = true)
{
    VexaGstDeviceMonitor* monitor = VexaGstDeviceMonitor::instance();
    if (rescan) {
        monitor->scan();
    }
    const QString suffix = QStringLiteral("&&%1").arg(AudioDevice::indexOfName(AudioDevice::INPUT, name));
    for (int i = 0; i < monitor->audioDeviceSize(); ++i) {
        if (monitor->audioDevice(i).realPath.endsWith(suffix)) {
            return monitor->audioDevice(i).getPath();
        }
    }
    for (int i = 0; i < monitor->desktopAudioDeviceSize(); ++i) {
        if (monitor->desktopAudioDevice(i).realPath.endsWith(suffix)) {
            return monitor->desktopAudioDevice(i).getPath();
        }
    }
    return {};
}

} // namespace lumi::test
