// The resource figures the main window's watchdog reads: processor and memory use in whole
// percent; the graphics use is not measured (0).
#pragma once

#include <QObject>

class SystemResourceUsage : public QObject {
    Q_OBJECT
public:
    static SystemResourceUsage* singleton();

    int getCpuUsage();
    int getRamUsage(); // -1 when the memory figures cannot be read
    int getGpuUsage();

private:
    SystemResourceUsage() = default;
};
