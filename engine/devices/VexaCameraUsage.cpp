/*
 * Decides whether a camera is free from its unique id. An id with the test prefix is answered by a
 * GStreamer device provider, another is taken as the path of a character device and looked up
 * among the open descriptors under /proc. Both ways end in one running flag, whose inverse is
 * reported. The answer is a snapshot: a process may open the camera right after.
 */
#include "VexaCameraUsage.h"

#include <QDir>
#include <QFileInfo>
#include <gst/gst.h>
#include <sys/stat.h>

#include "GstRef.h"
#include "VexaGstLog.h"

namespace {
const char* kTag = "CameraUsage";
const char* kTestCameraProvider = "lumitestcameraprovider";

// -1 when the test-camera provider does not know the camera, else 1 in use, 0 idle.
int testCameraInUse(int deviceIndex)
{
    const auto provider = GstRef<GstDeviceProvider>::adopt(gst_device_provider_factory_get_by_name(kTestCameraProvider));
    if (!provider) {
        return -1;
    }
    gint state = -1;
    g_signal_emit_by_name(provider.get(), "camera-in-use", deviceIndex, &state);
    return state;
}
} // namespace

QList<int> VexaCameraUsage::processesHolding(const QString& path)
{
    QList<int> holders;
    struct stat target = {};
    if (stat(path.toLocal8Bit().constData(), &target) != 0) {
        return holders;
    }
    const QDir proc(QStringLiteral("/proc"));
    for (const QString& entry : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool isPid = false;
        const int pid = entry.toInt(&isPid);
        if (!isPid) {
            continue;
        }
        // Processes of other users are not readable; they are not counted.
        const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
        // Descriptors of device nodes are listed as System entries, so without that filter an open
        // camera would be missed.
        for (const QString& fd : fds.entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot)) {
            struct stat opened = {};
            // stat follows the link to the opened file itself. It fails when the descriptor or
            // process has gone since the listing, which is skipped.
            if (stat(fds.filePath(fd).toLocal8Bit().constData(), &opened) != 0) {
                continue;
            }
            // Character devices are compared by device number, so a second node for the same
            // camera matches too; other files by file system and inode.
            const bool same = S_ISCHR(target.st_mode) ? (S_ISCHR(opened.st_mode) && opened.st_rdev == target.st_rdev)
                                                      : (opened.st_dev == target.st_dev && opened.st_ino == target.st_ino);
            if (same) {
                holders.append(pid);
                // One match is enough, which keeps a pid from appearing twice.
                break;
            }
        }
    }
    return holders;
}

bool VexaCameraUsage::isDeviceAvailable(const char* uid, bool& available)
{
    const QString id = QString::fromUtf8(uid ? uid : "");
    VEXA_LOG(kTag, LOG_LEVEL_INFO, "Input UID: %s", qUtf8Printable(id));
    bool running = false;
    if (id.startsWith(QLatin1String(kTestCameraPrefix))) {
        bool ok = false;
        // "lumitestcamera:2" gives index 2; a suffix that is not a number is treated as an unknown
        // camera.
        const int index = id.mid(static_cast<int>(qstrlen(kTestCameraPrefix))).toInt(&ok);
        const int state = ok ? testCameraInUse(index) : -1;
        if (state < 0) {
            VEXA_LOG(kTag, LOG_LEVEL_ERROR, "Unable to get matched device.");
            return false;
        }
        running = state == 1;
    } else {
        struct stat node = {};
        // A null uid has become an empty id and is refused here, as is a path that is not a
        // character device.
        if (id.isEmpty() || stat(id.toLocal8Bit().constData(), &node) != 0 || !S_ISCHR(node.st_mode)) {
            VEXA_LOG(kTag, LOG_LEVEL_ERROR, "Unable to get matched device.");
            return false;
        }
        const QList<int> holders = processesHolding(id);
        VEXA_LOG(kTag, LOG_LEVEL_INFO, "%d processes hold the device", static_cast<int>(holders.size()));
        running = !holders.isEmpty();
    }
    available = !running;
    VEXA_LOG(kTag, LOG_LEVEL_INFO, "The device is %s.", available ? "okay to use" : "occupied");
    return true;
}
