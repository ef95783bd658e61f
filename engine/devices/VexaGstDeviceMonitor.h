// The process-wide device monitor: lists the capture and audio devices and follows hot-plug.
#pragma once

#include <QMutex>
#include <QObject>

#include "mediaforge_export.h"

class MEDIAFORGE_EXPORT VexaGstDeviceMonitor : public QObject {
    Q_OBJECT
public:
    static VexaGstDeviceMonitor* instance();
    static void destroyInstance();

    // Rebuilds the device lists; false when the media framework's monitor cannot start.
    bool scan();

private:
    VexaGstDeviceMonitor() = default;
    ~VexaGstDeviceMonitor() override = default;

    static VexaGstDeviceMonitor* s_instance;
    static QMutex s_instanceMutex;
};
