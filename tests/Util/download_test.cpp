// Archive extraction and the effect and model downloads against a real HTTP server on
// 127.0.0.1 (tests/Util/support/download_server.py, its own process): whole batches with
// their unpacked folders, the failure signals, a stalled server, a 200 MB file written while
// it arrives, redirects, names from the server, and archives that try to write outside
// their folder.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QMutex>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>

#include "EventWait.h"
#include "ServiceSettings.h"
#include "TestTimeScale.h"
#include "UnzipController.h"
#include "downloadFunction.h"

#if defined(__SANITIZE_ADDRESS__)
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*onAllocated)(const volatile void*, size_t),
                                                          void (*onFreed)(const volatile void*));
extern "C" size_t __sanitizer_get_allocated_size(const volatile void* block);
#endif

namespace {

QString supportFile(const char* name)
{
    return qEnvironmentVariable("LUMI_SOURCE_DIR") + QStringLiteral("/tests/Util/support/") + QLatin1String(name);
}

bool waitUntil(const std::function<bool()>& condition, int timeoutMs)
{
    return lumi::test::waitEvents(condition, timeoutMs, {20, 5});
}

void settle(int ms)
{
    lumi::test::serveEvents(ms, {20, 5});
}

// Writes a zip with python's zipfile (entries as make_zip.py takes them).
void makeZip(const QString& path, const QStringList& entries)
{
    QProcess process;
    process.start(QStringLiteral("python3"), QStringList{supportFile("make_zip.py"), path} + entries);
    ASSERT_TRUE(process.waitForFinished(30000));
    ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().constData();
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

#if defined(__SANITIZE_ADDRESS__)
// Under AddressSanitizer freed blocks wait in a quarantine (256 MB by default) before they are
// reused or given back, so the resident size grows with everything that passed through the
// heap, held or not. There the heap in use is followed instead, through the sanitizer's
// allocation hooks, and its highest point kept.
std::atomic<long long> g_heapInUse{0};
std::atomic<long long> g_heapPeak{0};

void onAllocated(const volatile void*, size_t size)
{
    const long long now = g_heapInUse.fetch_add(static_cast<long long>(size), std::memory_order_relaxed) +
                          static_cast<long long>(size);
    long long peak = g_heapPeak.load(std::memory_order_relaxed);
    while (now > peak && !g_heapPeak.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
    }
}

void onFreed(const volatile void* block)
{
    // Called before the block is released: its size is still known.
    g_heapInUse.fetch_sub(static_cast<long long>(__sanitizer_get_allocated_size(block)), std::memory_order_relaxed);
}

// The peak starts again from the heap in use now.
void resetPeak()
{
    g_heapPeak.store(g_heapInUse.load());
}

// The heap's peak since `resetPeak()`, in bytes (-1 when the hooks could not be installed).
long long peakBytes()
{
    static const bool installed = __sanitizer_install_malloc_and_free_hooks(onAllocated, onFreed) != 0;
    return installed ? g_heapPeak.load() : -1;
}
#else
// The peak resident size of the program's whole life, in bytes (-1 when unknown).
void resetPeak() {}

long long peakBytes()
{
    QFile file(QStringLiteral("/proc/self/status"));
    file.open(QIODevice::ReadOnly);
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (line.startsWith("VmHWM:")) {
            return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
        }
    }
    return -1;
}
#endif

// The server process, started for the whole program.
class Server {
public:
    static Server& instance()
    {
        static Server server;
        return server;
    }
    QString url(const QString& path) const { return QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(path); }
    QString root() const { return m_root.path(); }
    void stop()
    {
        m_process.kill();
        m_process.waitForFinished(5000);
    }

private:
    Server()
    {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral("python3"), {supportFile("download_server.py"), m_root.path()});
        if (m_process.waitForReadyRead(20000)) {
            const QByteArray line = m_process.readLine().trimmed();
            if (line.startsWith("PORT ")) {
                m_port = line.mid(5).toInt();
            }
        }
    }
    QTemporaryDir m_root;
    QProcess m_process;
    int m_port = 0;
};

// What a batch reported, in order.
struct Events {
    QMutex lock;
    QList<int> finished;
    int internetFail = 0;
    QStringList serverFail;
    QList<qint64> percents;
    // Filled inside the handler of the first allDownloadFinished (on the download thread).
    std::function<void()> onFinished;
    void attach(downloadFunction* downloader)
    {
        QObject::connect(downloader, &downloadFunction::allDownloadFinished, downloader, [this](int code) {
            if (onFinished) {
                onFinished();
                onFinished = nullptr;
            }
            QMutexLocker locker(&lock);
            finished << code;
        }, Qt::DirectConnection);
        QObject::connect(downloader, &downloadFunction::checkInternetFail, downloader, [this] {
            QMutexLocker locker(&lock);
            ++internetFail;
        }, Qt::DirectConnection);
        QObject::connect(downloader, &downloadFunction::checkServerFail, downloader, [this](QString text) {
            QMutexLocker locker(&lock);
            serverFail << text;
        }, Qt::DirectConnection);
        QObject::connect(downloader, &downloadFunction::downloadPersent, downloader, [this](qint64 percent, qint64) {
            QMutexLocker locker(&lock);
            percents << percent;
        }, Qt::DirectConnection);
    }
    QList<int> finishedCodes()
    {
        QMutexLocker locker(&lock);
        return finished;
    }
    int internetFails()
    {
        QMutexLocker locker(&lock);
        return internetFail;
    }
};

class Downloads : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.isValid());
        ServiceSettings::setValue(QStringLiteral("AllowLoopbackHttp"), true);
        m_effects = m_folder.path() + QStringLiteral("/EffectResource");
        m_official = m_effects + QStringLiteral("/OFFICIAL");
        QDir().mkpath(m_official);
        m_thread.setObjectName(QStringLiteral("downloadThread"));
        m_downloader.m_strListUrl = Server::instance().url(QStringLiteral("/catalogue"));
        m_events.attach(&m_downloader);
        m_downloader.moveToThread(&m_thread);
        m_thread.start();
    }
    void TearDown() override
    {
        m_downloader.cancelDownload();
        QMetaObject::invokeMethod(&m_downloader, [this] { m_downloader.moveToThread(qApp->thread()); },
                                  Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }
    downloadItem item(const QString& path, const QString& folder, qint64 size = 0, const QString& unzip = QString())
    {
        downloadItem it(Server::instance().url(path));
        it.strSavePath = folder;
        it.nFileSize = size;
        it.strUnzipFolder = unzip;
        return it;
    }
    // Runs a batch until it reports its end (or a failure signal when `untilInternetFail`).
    void run(const QList<downloadItem>& items, int timeoutMs = 60000)
    {
        m_downloader.setDownloadList(items);
        m_downloader.startDownload();
        ASSERT_TRUE(waitUntil([&] { return !m_events.finishedCodes().isEmpty(); }, lumi::test::scaledMs(timeoutMs)));
        settle(300); // a second end report would show now
    }
    QStringList partFiles()
    {
        QStringList found;
        QDirIterator it(m_folder.path(), {QStringLiteral("*.part")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            found << it.next();
        }
        return found;
    }

    QTemporaryDir m_folder;
    QString m_effects;
    QString m_official;
    QThread m_thread;
    downloadFunction m_downloader;
    Events m_events;
};

TEST_F(Downloads, TwoArchivesEndInOneFinishedZeroAfterBothAreUnpacked)
{
    const QString root = Server::instance().root();
    makeZip(root + QStringLiteral("/happy.new.zip"), {QStringLiteral("index.json={\"name\":\"happy\"}"),
                                                      QStringLiteral("img/a.png=PNGDATA")});
    makeZip(root + QStringLiteral("/20210407.zip"), {QStringLiteral("models/m.bin=MODEL")});
    const qint64 packSize = QFileInfo(root + QStringLiteral("/happy.new.zip")).size();

    // What the folders hold at the moment the end is reported.
    QStringList seen;
    m_events.onFinished = [&] {
        seen << QString::fromUtf8(readAll(m_official + QStringLiteral("/happy/index.json")))
             << QString::fromUtf8(readAll(m_official + QStringLiteral("/happy/img/a.png")))
             << QString::fromUtf8(readAll(m_effects + QStringLiteral("/params/models/m.bin")));
    };
    run({item(QStringLiteral("/files/happy.new.zip"), m_official, packSize),
         item(QStringLiteral("/files/20210407.zip"), m_effects, 0, QStringLiteral("params"))});
    EXPECT_EQ(m_events.finishedCodes(), QList<int>{0});
    EXPECT_EQ(seen, (QStringList{QStringLiteral("{\"name\":\"happy\"}"), QStringLiteral("PNGDATA"), QStringLiteral("MODEL")}));
    // The archives stay beside their folders; nothing half-written is left.
    EXPECT_EQ(readAll(m_official + QStringLiteral("/happy.new.zip")), readAll(root + QStringLiteral("/happy.new.zip")));
    EXPECT_TRUE(QFileInfo::exists(m_effects + QStringLiteral("/20210407.zip")));
    EXPECT_TRUE(partFiles().isEmpty());
    // Progress: from -1 at most up to 99, never beyond, ending at 99.
    ASSERT_FALSE(m_events.percents.isEmpty());
    for (qint64 percent : m_events.percents) {
        EXPECT_GE(percent, -1);
        EXPECT_LE(percent, 99);
    }
    EXPECT_EQ(m_events.percents.last(), 99);
    // The model's size was unknown: it took the size the server gave.
    EXPECT_EQ(m_downloader.downloadList().at(1).nFileSize, QFileInfo(root + QStringLiteral("/20210407.zip")).size());

    // Downloading the pack again replaces the archive and unpacks over the old folder.
    makeZip(root + QStringLiteral("/happy.new.zip"), {QStringLiteral("index.json={\"name\":\"happier\"}")});
    m_events.finished.clear();
    run({item(QStringLiteral("/files/happy.new.zip"), m_official,
              QFileInfo(root + QStringLiteral("/happy.new.zip")).size())});
    EXPECT_EQ(m_events.finishedCodes(), QList<int>{0});
    EXPECT_EQ(readAll(m_official + QStringLiteral("/happy/index.json")), QByteArray("{\"name\":\"happier\"}"));
    EXPECT_EQ(readAll(m_official + QStringLiteral("/happy/img/a.png")), QByteArray("PNGDATA"));
}

TEST_F(Downloads, FailuresEndTheBatchWithTheirCodes)
{
    const struct {
        const char* path;
        QList<int> codes;
        int serverFails;
    } cases[] = {
        {"/files/missing.zip", {-1}, 0},       // 404: a content error, reported at once
        {"/status/500", {-2}, 1},              // server error: checkServerFail, then -2 at the end
        {"/redirect-away", {-1}, 0},           // redirect to an address that is not allowed
        {"/oversize/5000/pack.zip", {-1}, 0},  // more bytes than the list promised
    };
    for (const auto& c : cases) {
        m_events.finished.clear();
        m_events.serverFail.clear();
        run({item(QString::fromLatin1(c.path), m_official, 1000)});
        EXPECT_EQ(m_events.finishedCodes(), c.codes) << c.path;
        EXPECT_EQ(m_events.serverFail.size(), c.serverFails) << c.path;
        m_downloader.cancelDownload();
    }
    // Nothing was saved, not even in part.
    EXPECT_EQ(QDir(m_official).entryList(QDir::Files), QStringList());
}

TEST_F(Downloads, AHostileArchiveIsSavedButNotUnpackedAndTheBatchFails)
{
    const QString root = Server::instance().root();
    makeZip(root + QStringLiteral("/hostile.zip"), {QStringLiteral("index.json=1"), QStringLiteral("../escaped.txt=evil")});
    run({item(QStringLiteral("/files/hostile.zip"), m_official, QFileInfo(root + QStringLiteral("/hostile.zip")).size())});
    EXPECT_EQ(m_events.finishedCodes(), QList<int>{-1});
    EXPECT_FALSE(QFileInfo::exists(m_effects + QStringLiteral("/escaped.txt")));
    EXPECT_FALSE(QFileInfo::exists(m_official + QStringLiteral("/escaped.txt")));
    EXPECT_FALSE(QFileInfo::exists(m_official + QStringLiteral("/hostile")));
}

TEST_F(Downloads, OneGoodAndOneMissingFileEndOnceWithMinusOne)
{
    const QString root = Server::instance().root();
    makeZip(root + QStringLiteral("/good.zip"), {QStringLiteral("index.json=1")});
    run({item(QStringLiteral("/files/good.zip"), m_official, QFileInfo(root + QStringLiteral("/good.zip")).size()),
         item(QStringLiteral("/files/nothere.zip"), m_official, 100)});
    settle(1000);
    EXPECT_EQ(m_events.finishedCodes(), QList<int>{-1});
}

TEST_F(Downloads, OnlyHttpsUnlessLoopbackHttpIsAllowed)
{
    ServiceSettings::setValue(QStringLiteral("AllowLoopbackHttp"), false);
    run({item(QStringLiteral("/catalogue"), m_official)});
    EXPECT_EQ(m_events.finishedCodes(), QList<int>{-1});
    EXPECT_FALSE(m_downloader.checkInternet());
    ServiceSettings::setValue(QStringLiteral("AllowLoopbackHttp"), true);
    const struct {
        const char* url;
        bool allowed;
    } cases[] = {
        {"https://download.example.org/a.zip", true}, {"http://127.0.0.1:80/a.zip", true},
        {"http://localhost/a.zip", false},            {"http://127.0.0.2/a.zip", false},
        {"ftp://127.0.0.1/a.zip", false},             {"file:///etc/passwd", false},
        {"https:///nohost", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(downloadFunction::isAllowedUrl(QUrl(QString::fromLatin1(c.url))), c.allowed) << c.url;
    }
}

TEST_F(Downloads, RedirectsToAllowedAddressesAreFollowed)
{
    const QString root = Server::instance().root();
    makeZip(root + QStringLiteral("/moved.zip"), {QStringLiteral("index.json=moved")});
    run({item(QStringLiteral("/redirect/redirect/files/moved.zip"), m_official,
              QFileInfo(root + QStringLiteral("/moved.zip")).size())});
    EXPECT_EQ(m_events.finishedCodes(), QList<int>{0});
    EXPECT_EQ(readAll(m_official + QStringLiteral("/moved/index.json")), QByteArray("moved"));

    // A chain longer than twenty redirects ends the batch as failed.
    m_events.finished.clear();
    run({item(QStringLiteral("/") + QStringLiteral("redirect/").repeated(21) + QStringLiteral("files/moved.zip"),
              m_official, QFileInfo(root + QStringLiteral("/moved.zip")).size())});
    EXPECT_EQ(m_events.finishedCodes(), QList<int>{-1});
}

TEST_F(Downloads, NamesFromTheServerStayInTheSaveFolder)
{
    const struct {
        const char* url;
        const char* name;
    } cases[] = {
        {"https://h/a/b.zip", "b.zip"},        {"https://h/a/", "download"},
        {"https://h/a/%5C..%5Cx.zip", "download"}, {"https://h/a/x%00y", "download"},
        {"https://h/a/..", "download"},        {"https://h/a/..%2F..%2Fevil.zip", "evil.zip"},
        {"https://h/a/b.zip.part", "download"}, {"https://h/a/20210407.zip?x=1", "20210407.zip"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(m_downloader.getFileName(QUrl(QString::fromLatin1(c.url))), QString::fromLatin1(c.name)) << c.url;
    }
    // A file of the same name in the working folder changes nothing: the download replaces
    // the one in the save folder.
    QFile(QStringLiteral("b.zip")).open(QIODevice::WriteOnly);
    EXPECT_EQ(m_downloader.getFileName(QUrl(QStringLiteral("https://h/a/b.zip"))), QStringLiteral("b.zip"));
    QFile::remove(QStringLiteral("b.zip"));
}

TEST_F(Downloads, AnEmptyListOnlyProbesTheNetwork)
{
    run({});
    EXPECT_EQ(m_events.finishedCodes(), QList<int>{0});
    m_events.finished.clear();
    m_downloader.m_strListUrl = QStringLiteral("http://127.0.0.1:1/catalogue"); // nobody listens
    m_downloader.setDownloadList({});
    m_downloader.startDownload();
    EXPECT_TRUE(waitUntil([&] { return m_events.internetFails() == 1; }, 10000));
    EXPECT_TRUE(m_events.finishedCodes().isEmpty());
}

TEST_F(Downloads, AStalledServerIsReportedWithinTheBound)
{
    QElapsedTimer clock;
    clock.start();
    m_downloader.setDownloadList({item(QStringLiteral("/stall/slow.zip"), m_official, 1000000)});
    m_downloader.startDownload();
    // No data for 11 s (the 3 s check may see it up to 3 s later, a probe may take 2 s).
    ASSERT_TRUE(waitUntil([&] { return m_events.internetFails() >= 1; }, 30000));
    EXPECT_GE(clock.elapsed(), 10000);
    EXPECT_TRUE(m_events.finishedCodes().isEmpty());
    m_downloader.cancelDownload();
    EXPECT_TRUE(partFiles().isEmpty());
}

TEST_F(Downloads, A200MegabyteFileIsWrittenWhileItArrives)
{
    constexpr qint64 kSize = 200LL * 1024 * 1024;
    ASSERT_GE(peakBytes(), 0);
    resetPeak();
    const long long peakBefore = peakBytes();
    run({item(QStringLiteral("/big/%1/big.bin").arg(kSize), m_effects, kSize)}, 180000);
    EXPECT_EQ(m_events.finishedCodes(), QList<int>{0});
    const long long peakAfter = peakBytes();
    // The whole body never sat in memory.
    EXPECT_LT(peakAfter - peakBefore, 64LL << 20) << "peak grew from " << (peakBefore >> 10) << " kB to "
                                                   << (peakAfter >> 10) << " kB";

    // The whole file, block by block: block k starts with k, the rest is the pattern.
    QByteArray pattern(1 << 20, '\0');
    for (int i = 0; i < pattern.size(); ++i) {
        pattern[i] = char((i * 7 + 13) % 251);
    }
    QFile file(m_effects + QStringLiteral("/big.bin"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    ASSERT_EQ(file.size(), kSize);
    for (qint64 k = 0; k < kSize / (1 << 20); ++k) {
        const QByteArray block = file.read(1 << 20);
        ASSERT_EQ(block.size(), 1 << 20);
        qint64 index = 0;
        memcpy(&index, block.constData(), 8);
        ASSERT_EQ(index, k);
        ASSERT_EQ(block.mid(8), pattern.mid(8)) << "block " << k;
    }
    file.close();
    file.remove();
}

class Archives : public ::testing::Test {
protected:
    QTemporaryDir m_folder;
    QString path(const QString& relative) { return m_folder.path() + QLatin1Char('/') + relative; }
    // Every file below the temporary folder, as relative paths.
    QStringList tree()
    {
        QStringList found;
        QDirIterator it(m_folder.path(), QDir::Files | QDir::System | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            found << QDir(m_folder.path()).relativeFilePath(it.next());
        }
        found.sort();
        return found;
    }
};

TEST_F(Archives, UnpacksIntoTheNamedFolderOrTheDestination)
{
    QDir().mkpath(path(QStringLiteral("OFFICIAL")));
    makeZip(path(QStringLiteral("OFFICIAL/happy.new.year.zip")), {QStringLiteral("index.json=1"), QStringLiteral("a/b.txt=2")});
    EXPECT_TRUE(UnzipController::extractArchive(path(QStringLiteral("OFFICIAL/happy.new.year.zip")),
                                                path(QStringLiteral("OFFICIAL")), true));
    makeZip(path(QStringLiteral("20210407.zip")), {QStringLiteral("models/m.bin=3")});
    EXPECT_TRUE(UnzipController::extractArchive(path(QStringLiteral("20210407.zip")), path(QStringLiteral("params")), false));
    EXPECT_EQ(tree(), (QStringList{QStringLiteral("20210407.zip"), QStringLiteral("OFFICIAL/happy.new.year.zip"),
                                   QStringLiteral("OFFICIAL/happy/a/b.txt"), QStringLiteral("OFFICIAL/happy/index.json"),
                                   QStringLiteral("params/models/m.bin")}));
    EXPECT_EQ(readAll(path(QStringLiteral("OFFICIAL/happy/a/b.txt"))), QByteArray("2"));

    // Again with new content: one copy of each entry, the newer one.
    makeZip(path(QStringLiteral("OFFICIAL/happy.new.year.zip")), {QStringLiteral("index.json=new")});
    EXPECT_TRUE(UnzipController::extractArchive(path(QStringLiteral("OFFICIAL/happy.new.year.zip")),
                                                path(QStringLiteral("OFFICIAL")), true));
    EXPECT_EQ(readAll(path(QStringLiteral("OFFICIAL/happy/index.json"))), QByteArray("new"));

    // A missing archive: false, and no folder is made.
    EXPECT_FALSE(UnzipController::extractArchive(path(QStringLiteral("none.zip")), path(QStringLiteral("nowhere")), true));
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("nowhere"))));
}

TEST_F(Archives, HostileArchivesAreRefusedAndWriteNothing)
{
    QDir().mkpath(path(QStringLiteral("in")));
    const QString outsideAbsolute = path(QStringLiteral("abs-target"));
    const struct {
        const char* name;
        QStringList entries;
    } cases[] = {
        {"dotdot", {QStringLiteral("ok.txt=1"), QStringLiteral("../x=evil")}},
        {"deep", {QStringLiteral("a/../../x=evil")}},
        {"absolute", {QStringLiteral("ok.txt=1"), outsideAbsolute + QStringLiteral("=evil")}},
        {"link", {QStringLiteral("link:l=/etc"), QStringLiteral("l/passwd=evil")}},
        {"backslash", {QStringLiteral("..\\x=evil")}},
    };
    for (const auto& c : cases) {
        const QString archive = path(QStringLiteral("in/%1.zip").arg(QLatin1String(c.name)));
        makeZip(archive, c.entries);
        EXPECT_FALSE(UnzipController::extractArchive(archive, path(QStringLiteral("in/out")), true)) << c.name;
        QFile::remove(archive);
    }
    // Truncated archives: cut at several places.
    makeZip(path(QStringLiteral("whole.zip")), {QStringLiteral("a.txt=") + QString(2000, QLatin1Char('a')), QStringLiteral("b.txt=2")});
    const QByteArray whole = readAll(path(QStringLiteral("whole.zip")));
    QFile::remove(path(QStringLiteral("whole.zip")));
    for (int cut : {0, 10, 30, whole.size() / 2, whole.size() - 30, whole.size() - 1}) {
        QFile file(path(QStringLiteral("in/cut.zip")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(whole.left(cut));
        file.close();
        EXPECT_FALSE(UnzipController::extractArchive(file.fileName(), path(QStringLiteral("in/out")), true)) << cut;
        file.remove();
    }
    // Nothing at all was unpacked anywhere.
    EXPECT_EQ(tree(), QStringList());
    EXPECT_FALSE(QFileInfo::exists(outsideAbsolute));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("LumiscopeTests"));
    QCoreApplication::setApplicationName(QStringLiteral("download_test"));
    ::testing::InitGoogleTest(&argc, argv);
    if (Server::instance().url(QString()).endsWith(QLatin1String(":0"))) {
        fprintf(stderr, "the test server did not start\n");
        return 1;
    }
    const int result = RUN_ALL_TESTS();
    Server::instance().stop();
    return result;
}
