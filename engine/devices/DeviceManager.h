// The virtual camera device manager: publishes virtual camera devices and answers the
// clients that read them. One process-wide instance, created on first use.
#pragma once

#include <QMutex>
#include <QObject>

#include "mediaforge_export.h"

namespace Medora::Lumiscope {

class MEDIAFORGE_EXPORT DeviceManager : public QObject {
    Q_OBJECT
public:
    static DeviceManager* getInstance();
    // Destroys the instance and forgets it, so the accessor never hands out a dead object.
    static void destroyInstance();

    ~DeviceManager() override;

    // Starts the service once; later calls do nothing. Returns whether it runs.
    virtual bool startService();
    virtual void stopService();
    bool isServiceRunning() const { return m_running; }

protected:
    DeviceManager() = default;
    bool m_running = false;

private:
    static DeviceManager* s_instance;
    static QMutex s_instanceMutex;
};

} // namespace Medora::Lumiscope
