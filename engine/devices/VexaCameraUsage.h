// Whether another process runs a camera, by the camera's unique id: on Linux its device node
// ("/dev/videoN"), whose holders are found among the open files of the processes this user
// may inspect; a test camera ("lumitestcamera:N") is asked through its provider.
#pragma once

#include <QList>
#include <QString>

#include "mediaforge_export.h"

class MEDIAFORGE_EXPORT VexaCameraUsage {
public:
    VexaCameraUsage() = delete;

    // available: no process runs the camera ("okay to use"). False when no camera has that
    // unique id; available is then untouched.
    static bool isDeviceAvailable(const char* uid, bool& available);
    // The ids of the processes that hold the file or device node open.
    static QList<int> processesHolding(const QString& path);

    static constexpr const char* kTestCameraPrefix = "lumitestcamera:";
};
