// bench_download: one file of the model archive's size (166995224 bytes) fetched from a
// loopback HTTP server (tests/Util/support/download_server.py, its own process) by
// downloadFunction, written to disk as it arrives, against `curl -o /dev/null` fetching the
// same address, rounds alternating between the two; the first round of each is a warm-up.
// Prints the median and spread of MB/s for both, the ratio, and the growth of our resident
// memory during a download for two file sizes (it should not follow the size) beside curl's
// peak resident size.
//
//   bench_download [rounds, default 5]
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "ServiceSettings.h"
#include "downloadFunction.h"

namespace {

// The same number goes into the URL, the item's expected size and the MB/s sum, so all three stay
// in step.
constexpr qint64 kModelSize = 166995224;

// Reads the resident size of this process in kB from the VmRSS line: "VmRSS:    51200 kB" loses
// its first 6 characters, is trimmed and split at the space, giving 51200. Returns -1 when no such
// line is found.
qint64 rssKb()
{
    QFile file(QStringLiteral("/proc/self/status"));
    file.open(QIODevice::ReadOnly);
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) {
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
        }
    }
    return -1;
}

struct Sample {
    double mbPerSecond = 0;
    qint64 memoryKb = 0; // ours: largest RSS growth during the run; curl: its peak RSS
};

// Runs one download on a thread of its own and blocks until it reports an end. The file goes to
// folder as model.bin and is removed afterwards, so each round starts without it. A failed run
// yields a Sample of zeros.
Sample ours(const QString& url, qint64 size, const QString& folder)
{
    downloadFunction downloader;
    QThread thread;
    thread.setObjectName(QStringLiteral("downloadThread"));
    downloader.moveToThread(&thread);
    thread.start();
    // 1 stands for "still running" here; the wait loop ends on any other code, and 0 counts as
    // success.
    std::atomic<int> result{1};
    // Direct, so the lambda runs in the thread that emits the signal; the calling thread runs no
    // event loop while it waits, hence the atomic.
    QObject::connect(&downloader, &downloadFunction::allDownloadFinished, &downloader,
                     [&](int code) { result = code; }, Qt::DirectConnection);
    downloadItem item(url);
    item.strSavePath = folder;
    item.nFileSize = size;
    downloader.setDownloadList({item});

    // Taken after the thread and the item are set up, so their cost is not counted as growth.
    const qint64 before = rssKb();
    std::atomic<bool> sampling{true};
    std::atomic<qint64> peak{before};
    // Polls every 5 ms, so a shorter spike can be missed. Only this thread writes peak once it
    // runs, and it is joined before peak is read.
    std::thread sampler([&] {
        while (sampling) {
            peak = std::max<qint64>(peak, rssKb());
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    QElapsedTimer clock;
    clock.start();
    downloader.startDownload();
    while (result == 1) {
        QThread::msleep(1);
    }
    const double seconds = clock.nsecsElapsed() / 1e9;
    sampling = false;
    sampler.join();
    downloader.cancelDownload();
    // A QObject can only be moved away by the thread it lives in, so the move runs there. It
    // blocks because the thread's event loop must still be running to carry it out, which is why
    // quit comes after.
    QMetaObject::invokeMethod(&downloader, [&] { downloader.moveToThread(qApp->thread()); }, Qt::BlockingQueuedConnection);
    thread.quit();
    thread.wait();
    QFile::remove(folder + QStringLiteral("/model.bin"));
    if (result != 0) {
        fprintf(stderr, "download failed: %d\n", int(result));
        return {};
    }
    return {size / 1e6 / seconds, peak - before};
}

// Forks curl directly instead of using a shell, so that wait4 returns the resource usage of
// exactly this child. The time includes starting the process.
Sample curl(const QString& url, qint64 size)
{
    QElapsedTimer clock;
    clock.start();
    const pid_t child = fork();
    if (child == 0) {
        execlp("curl", "curl", "-s", "-o", "/dev/null", url.toLocal8Bit().constData(), static_cast<char*>(nullptr));
        // Reached only if exec fails. _exit skips the parent's exit handlers and buffered output,
        // which the child has copies of; 127 then shows up as a failure below.
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    const double seconds = clock.nsecsElapsed() / 1e9;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        fprintf(stderr, "curl failed\n");
        return {};
    }
    // Linux gives ru_maxrss in KiB, the unit memoryKb holds. The rate uses decimal megabytes:
    // 166995224 bytes in 0.5 s is about 334 MB/s.
    return {size / 1e6 / seconds, usage.ru_maxrss};
}

// Takes the values by copy, so sorting leaves the caller's round order intact, which the ratio in
// main relies on. The list must not be empty. For an even count the upper middle value is the
// median: index 2 of 4.
void print(const char* name, std::vector<double> values, const char* unit)
{
    std::sort(values.begin(), values.end());
    printf("  %-28s median %9.1f %s   min %9.1f   max %9.1f   (n=%zu)\n", name, values[values.size() / 2], unit,
           values.front(), values.back(), values.size());
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("LumiscopeBench"));
    QCoreApplication::setApplicationName(QStringLiteral("bench_download"));
    const int rounds = argc > 1 ? std::max(2, atoi(argv[1])) : 5;
    ServiceSettings::setValue(QStringLiteral("AllowLoopbackHttp"), true);

    QTemporaryDir root;
    QTemporaryDir folder;
    QProcess server;
    // Passes the server's stderr through to ours and keeps its stdout for the port line read
    // below.
    server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    server.start(QStringLiteral("python3"), {QStringLiteral(LUMI_SOURCE_DIR "/tests/Util/support/download_server.py"), root.path()});
    int port = 0;
    if (server.waitForReadyRead(20000)) {
        const QByteArray line = server.readLine().trimmed();
        // "PORT 40123" gives 40123; any other line, or no number after the prefix, leaves 0, which
        // is treated as a failed start.
        port = line.startsWith("PORT ") ? line.mid(5).toInt() : 0;
    }
    if (!port) {
        fprintf(stderr, "the server did not start\n");
        return 1;
    }
    auto url = [port](qint64 size) { return QStringLiteral("http://127.0.0.1:%1/big/%2/model.bin").arg(port).arg(size); };

    std::vector<double> oursRate, curlRate, oursMemory, curlMemory;
    // Runs rounds + 1 times, since round 0 is dropped: the default 5 makes six passes and five
    // samples a side.
    for (int round = 0; round <= rounds; ++round) {
        // Alternate which side goes first.
        Sample a, b;
        if (round % 2 == 0) {
            a = ours(url(kModelSize), kModelSize, folder.path());
            b = curl(url(kModelSize), kModelSize);
        } else {
            b = curl(url(kModelSize), kModelSize);
            a = ours(url(kModelSize), kModelSize, folder.path());
        }
        if (round == 0) {
            continue; // warm-up
        }
        oursRate.push_back(a.mbPerSecond);
        curlRate.push_back(b.mbPerSecond);
        oursMemory.push_back(a.memoryKb / 1024.0);
        curlMemory.push_back(b.memoryKb / 1024.0);
    }
    // 32 << 20 is 33554432 bytes. A single run, made after the large ones, with growth measured
    // from its own starting size.
    const Sample small = ours(url(32LL << 20), 32LL << 20, folder.path());

    printf("download of %lld bytes from 127.0.0.1, %d rounds\n", static_cast<long long>(kModelSize), rounds);
    print("downloadFunction (to disk)", oursRate, "MB/s");
    print("curl -o /dev/null", curlRate, "MB/s");
    std::vector<double> ratio;
    for (size_t i = 0; i < oursRate.size(); ++i) {
        // Divides within a round, so both figures come from neighbouring runs and a slow spell of
        // the machine affects them alike.
        ratio.push_back(oursRate[i] / curlRate[i]);
    }
    print("ratio ours / curl", ratio, "x   ");
    print("ours: RSS growth, 167 MB", oursMemory, "MiB ");
    printf("  %-28s %9.1f MiB (32 MiB file)\n", "ours: RSS growth, 32 MiB", small.memoryKb / 1024.0);
    print("curl: peak RSS", curlMemory, "MiB ");
    server.kill();
    server.waitForFinished(5000);
    return 0;
}
