/*
 * Holds the library's small shared helpers: identifier texts for USB devices, log output and
 * sleeping. Logging and sleeping each have a replaceable hook kept under one mutex, and without a
 * hook they use syslog or qDebug and the thread's own sleep.
 */
#include "LensctlCommon.h"

#include <QDebug>
#include <QStringList>

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <syslog.h>
#include <thread>

namespace lensctl {
namespace {

std::mutex& hookMutex()
{
    static std::mutex m;
    return m;
}
std::function<void(const QString&)>& logSink()
{
    static std::function<void(const QString&)> sink;
    return sink;
}
std::function<void(int)>& sleepFunction()
{
    static std::function<void(int)> fn;
    return fn;
}

QString vformat(const char* format, va_list args)
{
    char small[512];
    // vsnprintf consumes its argument list, so the first attempt uses a copy and leaves args
    // intact for the second pass with a larger buffer.
    va_list copy;
    va_copy(copy, args);
    const int n = std::vsnprintf(small, sizeof small, format, copy);
    va_end(copy);
    if (n < 0)
        return QString();
    if (size_t(n) < sizeof small)
        return QString::fromUtf8(small, n);
    // The count n excludes the terminating zero, hence one byte more.
    QByteArray big(n + 1, '\0');
    std::vsnprintf(big.data(), big.size(), format, args);
    return QString::fromUtf8(big.constData(), n);
}

void emitLine(const QString& line, bool debug)
{
    std::function<void(const QString&)> sink;
    {
        std::lock_guard<std::mutex> lock(hookMutex());
        // The sink is copied and then called without the lock, so it may itself log or replace the
        // sink.
        sink = logSink();
    }
    if (sink) {
        sink(line);
        return;
    }
    if (debug) {
        qDebug().noquote() << line;
    } else {
        static std::once_flag opened;
        std::call_once(opened, [] { openlog("liblensctl", LOG_PID, LOG_USER); });
        syslog(LOG_INFO, "%s", line.toUtf8().constData());
    }
}

}  // namespace

QString hex4(uint32_t value)
{
    return QString::asprintf("%04x", value & 0xffffu);
}

QString makerVendorText()
{
    return hex4(kMakerVendorId);
}

QString transferModeProductText()
{
    return hex4(kTransferModeProductId);
}

QString cameraUniqueId(uint32_t locationId, uint32_t vendorId, uint32_t productId)
{
    return QString::asprintf("0x%08x%04x%04x", locationId, vendorId & 0xffffu, productId & 0xffffu);
}

QString hidUniqueId(uint32_t locationId)
{
    return QString::asprintf("%08x", locationId);
}

// Packs the bus into the top byte and up to six ports into the hex digits below it. Bus 1 with
// path "2.3" gives 0x01000000 | 0x00200000 | 0x00030000 = 0x01230000.
uint32_t locationIdFromBusPath(int busNumber, const QString& portPath)
{
    uint32_t location = uint32_t(busNumber & 0xff) << 24;
    int shift = 20;
    for (const QString& port : portPath.split('.', Qt::SkipEmptyParts)) {
        if (shift < 0)
            break;
        location |= (port.toUInt() & 0xfu) << shift;
        shift -= 4;
    }
    return location;
}

void logLine(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const QString line = vformat(format, args);
    va_end(args);
    emitLine(line, false);
}

void logDebug(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const QString line = vformat(format, args);
    va_end(args);
    emitLine(line, true);
}

void setLogSink(std::function<void(const QString&)> sink)
{
    std::lock_guard<std::mutex> lock(hookMutex());
    logSink() = std::move(sink);
}

void sleepMs(int ms)
{
    std::function<void(int)> fn;
    {
        std::lock_guard<std::mutex> lock(hookMutex());
        fn = sleepFunction();
    }
    // A hook receives zero and negative values too; the real sleep skips them.
    if (fn)
        fn(ms);
    else if (ms > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void setSleepFunction(std::function<void(int)> fn)
{
    std::lock_guard<std::mutex> lock(hookMutex());
    sleepFunction() = std::move(fn);
}

}  // namespace lensctl
