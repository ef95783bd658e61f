/*
 * Parses text from the proc folder and probes device nodes, using static functions over file-level
 * state behind one mutex. getCpuUsage reads the tick counters, compares them with the stored
 * snapshot and then replaces it, so a call measures the time since the last successful one,
 * whoever made it. The memory and camera queries copy their folder under the lock and do the slow
 * reading after releasing it. The parsing and arithmetic helpers touch none of the shared state.
 */
#include "SystemInfo4Macos.h"

#include "AppLog.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>

#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <mutex>

namespace {

std::mutex g_lock; // guards everything below
QString g_procFolder = QStringLiteral("/proc");
QString g_deviceFolder = QStringLiteral("/dev");
std::function<int()> g_videoAccessOverride;
// Empty until the first successful getCpuUsage, and again after a reset or a change of proc
// folder; the next figure is then an average since boot.
std::vector<CpuTicks> g_previousTicks;

QString readText(const QString& path)
{
    QFile file(path);
    // An unreadable file gives an empty text, which parseProcStat turns into an empty list and
    // memoryUsePercent into -1.
    if (!file.open(QIODevice::ReadOnly)) {
        return QString();
    }
    return QString::fromUtf8(file.readAll());
}

} // namespace

std::vector<CpuTicks> SystemInfo4Macos::parseProcStat(const QString& text)
{
    std::vector<CpuTicks> result;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (const QString& line : lines) {
        const QStringList fields = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // A usable line has a label and at least four counters. The bare "cpu" line sums the
        // others and would enter the mean as one more processor.
        if (fields.size() < 5 || !fields[0].startsWith(QLatin1String("cpu")) || fields[0] == QLatin1String("cpu")) {
            continue;
        }
        // user nice system idle [iowait irq softirq steal ...]: waiting for I/O counts as idle,
        // interrupt service as system time.
        std::vector<uint64_t> values;
        bool ok = true;
        for (int i = 1; i < fields.size() && ok; ++i) {
            values.push_back(fields[i].toULongLong(&ok));
        }
        if (!ok || values.size() < 4) {
            continue;
        }
        // Columns after the fourth may be absent and then read as 0. For example "cpu0 10 2 3 80 5
        // 1 1" gives user 10, nice 2, system 3+1+1 = 5 and idle 80+5 = 85.
        auto at = [&](size_t i) { return i < values.size() ? values[i] : 0; };
        CpuTicks ticks;
        ticks.user = at(0);
        ticks.nice = at(1);
        ticks.system = at(2) + at(5) + at(6);
        ticks.idle = at(3) + at(4);
        result.push_back(ticks);
    }
    return result;
}

double SystemInfo4Macos::cpuUsagePercent(const std::vector<CpuTicks>& current, const std::vector<CpuTicks>& previous)
{
    if (current.empty()) {
        return 0.0;
    }
    // Snapshots are paired by position, so a different number of processors makes the old one
    // useless and the raw counters since boot are used.
    const bool haveDelta = previous.size() == current.size();
    double sum = 0.0;
    for (size_t i = 0; i < current.size(); ++i) {
        uint64_t busy = current[i].user + current[i].system + current[i].nice;
        uint64_t idle = current[i].idle;
        if (haveDelta) {
            const uint64_t prevBusy = previous[i].user + previous[i].system + previous[i].nice;
            // A counter that went backwards (processor taken off line and back) counts as 0.
            busy = busy >= prevBusy ? busy - prevBusy : 0;
            idle = idle >= previous[i].idle ? idle - previous[i].idle : 0;
        }
        const uint64_t total = busy + idle;
        // Avoids dividing by zero; the processor still counts in the divisor below and so lowers
        // the mean.
        if (total > 0) {
            sum += static_cast<float>(busy) / static_cast<float>(total);
        }
    }
    // Scaling by 10000 before the cut keeps two decimals: one processor with 1 busy tick of 32
    // gives 0.03125, then 312.5, cut to 312, so 3.12.
    return std::trunc(sum / static_cast<double>(current.size()) * 10000.0) / 100.0;
}

double SystemInfo4Macos::getCpuUsage()
{
    // Held over the read as well, so that two callers cannot store their snapshots in the wrong
    // order.
    std::lock_guard<std::mutex> guard(g_lock);
    const std::vector<CpuTicks> ticks = parseProcStat(readText(g_procFolder + QStringLiteral("/stat")));
    // The old snapshot is kept on failure, so the next good call covers the longer interval.
    if (ticks.empty()) {
        LOG(ERR) << "Error! cannot read the processor ticks from " << g_procFolder << "/stat";
        return 0.0;
    }
    const double usage = cpuUsagePercent(ticks, g_previousTicks);
    g_previousTicks = ticks;
    return usage;
}

void SystemInfo4Macos::resetCpuSnapshot()
{
    std::lock_guard<std::mutex> guard(g_lock);
    g_previousTicks.clear();
}

double SystemInfo4Macos::memoryUsePercent(const QString& meminfoText)
{
    double total = -1;
    double available = -1;
    static const QRegularExpression line(QStringLiteral("^(\\w+):\\s+(\\d+)"), QRegularExpression::MultilineOption);
    auto it = line.globalMatch(meminfoText);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        if (m.captured(1) == QLatin1String("MemTotal")) {
            total = m.captured(2).toDouble();
        } else if (m.captured(1) == QLatin1String("MemAvailable")) {
            available = m.captured(2).toDouble();
        }
    }
    // The starting value -1 means "not seen". More available than total is refused too, since it
    // would give a negative share that looks like the error value.
    if (total <= 0 || available < 0 || available > total) {
        return -1.0;
    }
    // With 8000 in total and 3000 available this is 62.5, cut to 62. The unit does not matter
    // because it cancels out.
    return std::trunc((total - available) / total * 100.0);
}

double SystemInfo4Macos::getAvailableMemory()
{
    QString folder;
    {
        std::lock_guard<std::mutex> guard(g_lock);
        folder = g_procFolder;
    }
    return memoryUsePercent(readText(folder + QStringLiteral("/meminfo")));
}

int SystemInfo4Macos::videoAccessStatus(const QString& deviceFolder)
{
    // Device nodes are not regular files, so QDir::System is needed to list them; QDir::Files also
    // admits plain files in a fixture folder.
    const QStringList nodes = QDir(deviceFolder).entryList({QStringLiteral("video*")}, QDir::System | QDir::Files);
    if (nodes.isEmpty()) {
        return Authorized;
    }
    for (const QString& node : nodes) {
        const QByteArray path = QFile::encodeName(deviceFolder + QLatin1Char('/') + node);
        // Opening without streaming is what the permission decides; O_NONBLOCK keeps a busy
        // capture card from holding the caller.
        const int fd = ::open(path.constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) {
            ::close(fd);
            return Authorized;
        }
    }
    return Denied;
}

int SystemInfo4Macos::canAccessVideoDevice()
{
    std::function<int()> query;
    QString folder;
    {
        std::lock_guard<std::mutex> guard(g_lock);
        query = g_videoAccessOverride;
        folder = g_deviceFolder;
    }
    // The override runs after the lock is released, so it may call this class's setters without a
    // deadlock.
    return query ? query() : videoAccessStatus(folder);
}

int SystemInfo4Macos::canAccessAudioDevice()
{
    return Authorized;
}

bool SystemInfo4Macos::canCaptureScreen()
{
    return true;
}

void SystemInfo4Macos::setProcFolder(const QString& folder)
{
    std::lock_guard<std::mutex> guard(g_lock);
    g_procFolder = folder.isEmpty() ? QStringLiteral("/proc") : folder;
    // Ticks from another folder cannot be compared with the new ones.
    g_previousTicks.clear();
}

void SystemInfo4Macos::setDeviceFolder(const QString& folder)
{
    std::lock_guard<std::mutex> guard(g_lock);
    g_deviceFolder = folder.isEmpty() ? QStringLiteral("/dev") : folder;
}

void SystemInfo4Macos::setVideoAccessOverride(std::function<int()> query)
{
    std::lock_guard<std::mutex> guard(g_lock);
    g_videoAccessOverride = std::move(query);
}

double getCpuUsage4Macos() { return SystemInfo4Macos::getCpuUsage(); }
double getAvailableMemory4Macos() { return SystemInfo4Macos::getAvailableMemory(); }
int canAccessVideoDevice() { return SystemInfo4Macos::canAccessVideoDevice(); }
int canAccessAudioDevice() { return SystemInfo4Macos::canAccessAudioDevice(); }
bool canCaptureScreen() { return SystemInfo4Macos::canCaptureScreen(); }

void openPreferencePage()
{
    LOG(INFO) << "the camera is refused by the permissions of its /dev/video node; "
                 "add the user to the group that owns it (usually \"video\")";
}
