// Shared by the scene manager's test programs: the main (test cameras, engine, program
// identity, a fresh "config.ini", the device manager following the monitor), a capture of the
// program's log lines, waits that keep the main thread's events flowing, and small readers of
// the process (threads, memory).
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSaveFile>
#include <QMutex>
#include <QStandardPaths>
#include <QStringList>
#include <QThread>

#include <functional>
#include <malloc.h>
#include <unistd.h>
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#include <cstddef>
// From the sanitizer run-time (GCC ships no header for it): the heap in use, in bytes.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

#include "AppIdentity.h"
#include "Manager/DeviceManager.h"
#include "EngineTestSupport.h"
#include "EventWait.h"
#include "TestTimeScale.h"
#include "VexaGstDeviceMonitor.h"

namespace lumi::test {

// Every log line of the program (category "lumi.*" and plain qInfo), kept for the checks.
class LogCapture {
public:
    static LogCapture& instance()
    {
        static LogCapture capture;
        return capture;
    }
    void install() { qInstallMessageHandler(&LogCapture::handler); }
    // Warnings and errors (all of them), then the newest information lines.
    QStringList lines()
    {
        QMutexLocker locker(&m_lock);
        QStringList all = m_important;
        for (const QString& line : m_lines) {
            if (line.startsWith(QLatin1String("INFO"))) {
                all << line;
            }
        }
        return all;
    }
    int count(const QString& text)
    {
        QMutexLocker locker(&m_lock);
        int n = 0;
        for (const QString& line : m_important) {
            n += line.contains(text) ? 1 : 0;
        }
        for (const QString& line : m_lines) {
            n += line.startsWith(QLatin1String("INFO")) && line.contains(text) ? 1 : 0;
        }
        return n;
    }
    void clear()
    {
        QMutexLocker locker(&m_lock);
        m_lines.clear();
        m_important.clear();
    }

private:
    static void handler(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        static const char* levels[] = {"DEBUG", "WARNING", "CRITICAL", "FATAL", "INFO"};
        const QString line = QStringLiteral("%1 %2 %3")
                                 .arg(QString::fromLatin1(levels[type]),
                                      QString::fromLatin1(context.category ? context.category : ""), message);
        {
            // The newest lines only: long runs log a lot, and the checks look at recent lines.
            QMutexLocker locker(&instance().m_lock);
            if (type == QtDebugMsg || type == QtInfoMsg) {
                instance().m_lines.append(line);
                if (instance().m_lines.size() > 4000) {
                    instance().m_lines.erase(instance().m_lines.begin(), instance().m_lines.begin() + 1000);
                }
            } else {
                instance().m_important.append(line);
            }
        }
        static const bool all = qEnvironmentVariableIsSet("LUMI_TEST_LOG_ALL");
        if (all || (type != QtDebugMsg && type != QtInfoMsg)) {
            fprintf(stderr, "%s\n", qPrintable(line));
        }
    }
    QMutex m_lock;
    QStringList m_lines;     // information and debug lines, the newest 3000 to 4000
    QStringList m_important; // warnings and errors
};

// Polls until the condition holds, processing the main thread's events; false on time-out
// (stretched for the sanitizer builds).
inline bool waitUntil(const std::function<bool()>& condition, int timeoutMs)
{
    return waitEvents(condition, scaledMs(timeoutMs), {20, 10});
}

inline QString configFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/config.ini");
}

// The public path of the test camera with that name, or an empty text.
inline QString cameraPath(const QString& name)
{
    VexaGstDeviceMonitor* monitor = VexaGstDeviceMonitor::instance();
    for (int i = 0; i < monitor->videoDeviceSize(); ++i) {
        const VexaGstVideoDevice device = monitor->videoDevice(i);
        if (device.name == name) {
            return device.getPath();
        }
    }
    return QString();
}

inline int processThreads()
{
    return QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size();
}

inline qint64 processRssKb()
{
    QFile file(QStringLiteral("/proc/self/status"));
    if (!file.open(QIODevice::ReadOnly)) {
        return -1;
    }
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) {
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
        }
    }
    return -1;
}

// The memory the memory checks compare, in kB: the resident size; under AddressSanitizer the
// heap in use as the sanitizer counts it, since blocks freed there wait in its quarantine (up
// to 256 MB) before reuse and the resident size grows by that much without any leak.
inline qint64 processMemoryKb()
{
#if defined(__SANITIZE_ADDRESS__)
    return static_cast<qint64>(__sanitizer_get_current_allocated_bytes() / 1024);
#else
    return processRssKb();
#endif
}

// The blocks the program holds from the allocator, in kB, wherever they lie: in glibc's arenas or
// mapped on their own (under a sanitizer, its own count). Unlike the resident size, it does not
// move with the free memory the allocator keeps.
inline qint64 heapInUseKb()
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return static_cast<qint64>(__sanitizer_get_current_allocated_bytes() / 1024);
#else
    const struct mallinfo2 info = mallinfo2();
    return static_cast<qint64>((info.uordblks + info.hblkhd) / 1024);
#endif
}

// The process's anonymous resident memory outside glibc's per-thread arenas, in kB: thread
// stacks, the main arena, large blocks mapped on their own, and what libraries map for
// themselves (the GL driver's code and buffers). A thread arena is a reservation aligned to
// its 64 MB size whose used front is one read-write mapping starting at the boundary; its free
// top stays resident below glibc's trim threshold, which glibc raises to twice the largest
// block it has unmapped (malloc_trim leaves it too), so a thread that frees a video frame
// there leaves megabytes resident with no block in use. -1 under a sanitizer, whose
// allocator maps regions of its own.
inline qint64 residentOutsideThreadArenasKb()
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return -1;
#else
    QFile file(QStringLiteral("/proc/self/smaps"));
    if (!file.open(QIODevice::ReadOnly)) {
        return -1;
    }
    constexpr quint64 kArenaSize = quint64(64) << 20;
    qint64 total = 0;
    bool threadArena = false;
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() >= 5 && fields[0].contains('-') && !fields[0].endsWith(':')) {
            // A mapping's first line: "start-end perms offset device inode [name]".
            const quint64 start = fields[0].left(fields[0].indexOf('-')).toULongLong(nullptr, 16);
            threadArena = fields.size() == 5 && fields[1] == "rw-p" && start % kArenaSize == 0;
        } else if (fields.size() >= 2 && fields[0] == "Anonymous:" && !threadArena) {
            total += fields[1].toLongLong();
        }
    }
    return total;
#endif
}

// The watched file of test cameras (lumi-<name>-cameras-<pid>.txt in the temporary folder)
// with those cameras, named to the program's camera monitor and to setTestCameras; the caller
// removes it at the end.
inline QString writeTestCamerasFile(const QString& name, const QByteArray& cameras = {})
{
    const QString camerasFile =
        QDir::temp().filePath(QStringLiteral("lumi-%1-cameras-%2.txt").arg(name).arg(getpid()));
    {
        QFile file(camerasFile);
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(cameras);
    }
    qputenv("LUMISCOPE_TEST_CAMERAS_FILE", camerasFile.toLocal8Bit());
    qputenv("LUMI_SCENE_TEST_CAMERAS_FILE", camerasFile.toLocal8Bit());
    return camerasFile;
}

// The main of a scene test program: the test cameras in a watched file (so tests can plug and
// unplug them), a fresh application-data folder, the engine, the device manager listing the
// cameras, then the tests.
inline int runSceneTests(int& argc, char** argv, const QByteArray& cameras, int expectedDevices)
{
    const QString camerasFile = writeTestCamerasFile(QStringLiteral("scene"), cameras);
    qputenv("QT_NO_GLIB", "1");
    QApplication app(argc, argv);
    lumi::applyApplicationIdentity();
    QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).removeRecursively();
    ::testing::InitGoogleTest(&argc, argv);
    LogCapture::instance().install();
    ensureEngine();
    DeviceManager::singleton()->startDeviceMonitor();
    if (!waitUntil([&] { return DeviceManager::singleton()->getDeviceList().size() >= expectedDevices; }, 10000)) {
        fprintf(stderr, "the device manager lists %d of %d test cameras\n",
                int(DeviceManager::singleton()->getDeviceList().size()), expectedDevices);
        return 1;
    }
    const int result = RUN_ALL_TESTS();
    QFile::remove(camerasFile);
    return result;
}

// Rewrites the watched camera file (the monitor notices within about a second). The new file
// replaces the old one whole: rewritten in place, a poll between the truncation and the write
// saw no cameras and unplugged them all.
inline void setTestCameras(const QByteArray& cameras)
{
    QSaveFile file(QString::fromLocal8Bit(qgetenv("LUMI_SCENE_TEST_CAMERAS_FILE")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(cameras);
    ASSERT_TRUE(file.commit());
}

} // namespace lumi::test
