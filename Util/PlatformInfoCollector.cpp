/*
 * Gathers hardware facts by reading small system files and passing their text to static parsers,
 * which can thus run on any text without the files. The file probes share one piece of state, the
 * root prefix, guarded by a mutex; the core count and clock speed do not use it. A file that
 * cannot be opened reads as empty text, which the parsers turn into their failure value.
 */
#include "PlatformInfoCollector.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <QThread>
#include <QtGlobal>

#include <chrono>
#include <mutex>
#include <thread>

#if defined(__x86_64__) || defined(__i386__)
#include <x86intrin.h>
#define LUMI_HAVE_TSC 1
#endif

namespace {

std::mutex g_lock;
QString g_root; // prefix before /proc and /sys; empty for the system's

// Returns a copy, so the lock is released before any file is read.
QString root()
{
    std::lock_guard<std::mutex> guard(g_lock);
    return g_root;
}

QString readText(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return QString();
    }
    QByteArray bytes = file.readAll();
    // Keeps only the text before the first zero byte, which would otherwise become part of the
    // reported name.
    const int nul = bytes.indexOf('\0');
    if (nul >= 0) {
        bytes.truncate(nul);
    }
    return QString::fromUtf8(bytes);
}

} // namespace

void PlatformInfoCollector::setRootFolder(const QString& folder)
{
    std::lock_guard<std::mutex> guard(g_lock);
    g_root = folder;
}

QString PlatformInfoCollector::cpuNameFromCpuinfo(const QString& cpuinfo)
{
    // With the multiline option, ^ and $ match at each line, and match() stops at the first hit,
    // so the first processor listed supplies the name. The pattern is static so that it is
    // compiled once.
    static const QRegularExpression modelName(QStringLiteral("^model name\\s*:\\s?(.*)$"),
                                              QRegularExpression::MultilineOption);
    const QRegularExpressionMatch m = modelName.match(cpuinfo);
    if (!m.hasMatch()) {
        return QString();
    }
    QString name = m.captured(1);
    name.remove(QLatin1Char('\n'));
    return name;
}

QString PlatformInfoCollector::GetCpuName()
{
    return cpuNameFromCpuinfo(readText(root() + QStringLiteral("/proc/cpuinfo")));
}

int PlatformInfoCollector::getCpuCoreNumber()
{
    return QThread::idealThreadCount();
}

double PlatformInfoCollector::getCpuClockSpeed()
{
#ifdef LUMI_HAVE_TSC
    // The counter's advance per nanosecond of the monotonic clock is the clock in GHz. A tenth
    // of a second measures it as closely as a whole one, and the start-up's low-specification
    // decision waits on this probe: a second's sleep kept the window back by most of a second.
    const auto startTime = std::chrono::steady_clock::now();
    const unsigned long long before = __rdtsc();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const unsigned long long after = __rdtsc();
    const auto elapsed = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - startTime);
    // Guards the division below against a zero interval.
    if (elapsed.count() <= 0) {
        return -1.0;
    }
    // Divides by the measured time, not the nominal 100 ms, because a sleep may run over.
    // 300,000,000 ticks in 100,000,000 ns give 3.0 GHz.
    const double ghz = static_cast<double>(after - before) / static_cast<double>(elapsed.count());
    qDebug("getCpuClockSpeed %f", ghz); // for the log at debug level, not every start
    return ghz;
#else
    return -1.0;
#endif
}

double PlatformInfoCollector::memorySizeFromBytesText(const QString& text)
{
    bool ok = false;
    const double bytes = text.trimmed().toDouble(&ok);
    if (!ok) {
        return -1.0;
    }
    // Adding 0.5 before the cast cuts off the fraction rounds to the nearest gigabyte:
    // 16,500,000,000 bytes are about 15.37 GB, become 15.87 and end as 15.
    return static_cast<double>(static_cast<qint32>(bytes * (1.0 / 1024) * (1.0 / 1024) * (1.0 / 1024) + 0.5));
}

double PlatformInfoCollector::memorySizeFromMeminfo(const QString& meminfo)
{
    static const QRegularExpression total(QStringLiteral("^MemTotal:\\s+(\\d+)\\s*kB"), QRegularExpression::MultilineOption);
    const QRegularExpressionMatch m = total.match(meminfo);
    if (!m.hasMatch()) {
        return -1.0;
    }
    // MemTotal counts units of 1024 bytes, so it is scaled up to share the bytes parser: 16314560
    // kB is about 15.56 GB and yields 16.
    return memorySizeFromBytesText(QString::number(m.captured(1).toULongLong() * 1024ULL));
}

double PlatformInfoCollector::GetMemorySize()
{
    return memorySizeFromMeminfo(readText(root() + QStringLiteral("/proc/meminfo")));
}

QString PlatformInfoCollector::GetMotherBoard()
{
    QString model = readText(root() + QStringLiteral("/sys/class/dmi/id/product_name"));
    // The file's text ends in a newline, which must not reach the reported model.
    model.remove(QLatin1Char('\n'));
    return model;
}

// Picks two keys out of KEY=value lines in whatever order they come; both prefixes are seven
// characters long, hence mid(7). If one key is missing the other stands alone without a stray
// space, and with neither the result is empty.
QString PlatformInfoCollector::vgaNameFromUevent(const QString& uevent)
{
    QString driver;
    QString pciId;
    for (const QString& line : uevent.split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("DRIVER="))) {
            driver = line.mid(7);
        } else if (line.startsWith(QLatin1String("PCI_ID="))) {
            pciId = line.mid(7);
        }
    }
    QStringList parts;
    if (!driver.isEmpty()) {
        parts << driver;
    }
    if (!pciId.isEmpty()) {
        parts << pciId;
    }
    return parts.join(QLatin1Char(' '));
}

QString PlatformInfoCollector::GetVgaName()
{
    const QString drm = root() + QStringLiteral("/sys/class/drm");
    QStringList cards = QDir(drm).entryList({QStringLiteral("card*")}, QDir::Dirs | QDir::System | QDir::NoDotAndDotDot,
                                            QDir::Name);
    for (const QString& card : cards) {
        if (card.contains(QLatin1Char('-'))) {
            continue; // a connector (card0-HDMI-A-1), not a card
        }
        const QString name = vgaNameFromUevent(readText(drm + QLatin1Char('/') + card + QStringLiteral("/device/uevent")));
        // A card whose uevent gives neither driver nor id is passed over, so the first card by
        // name order that yields something wins.
        if (!name.isEmpty()) {
            return name;
        }
    }
    return QString();
}
