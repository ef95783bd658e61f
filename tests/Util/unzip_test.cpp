// Archive extraction against hostile archives written by python's zipfile
// (tests/Util/support/make_zip.py): links marked as made on every host system, a link that an
// earlier archive left in the target, zip bombs and damaged data. Each refusal must leave
// nothing written, neither below the target nor outside it.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include "UnzipController.h"

namespace {

// With LUMI_SOURCE_DIR unset the path would begin at "/tests/Util/support/"; a script not found
// there shows up as python's nonzero exit code in makeZip.
QString supportFile(const char* name)
{
    return qEnvironmentVariable("LUMI_SOURCE_DIR") + QStringLiteral("/tests/Util/support/") + QLatin1String(name);
}

// Each entry is one argument for the script: "name=text" for a file, "link<host>:name=target" for
// a link, "zeros:name=count" for a run of zero bytes. ASSERT_ macros need a function returning
// void, and a failure here ends this helper, not the test that called it.
void makeZip(const QString& path, const QStringList& entries)
{
    QProcess process;
    process.start(QStringLiteral("python3"), QStringList{supportFile("make_zip.py"), path} + entries);
    ASSERT_TRUE(process.waitForFinished(60000));
    ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().constData();
}

// The text "<missing>" keeps a file that cannot be opened apart from an empty one, and makes the
// comparison fail with a readable value.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Google Test builds a new fixture for each test, so every test starts with its own empty folder,
// which QTemporaryDir deletes afterwards.
class Unzip : public ::testing::Test {
protected:
    QTemporaryDir m_folder;
    QString path(const QString& relative) const { return m_folder.path() + QLatin1Char('/') + relative; }
    // Everything below the temporary folder (folders end with "/", links with " ->").
    QStringList tree() const
    {
        QStringList found;
        // System also lists links whose target is gone, and Hidden lists dot files, so no leftover
        // escapes. FollowSymlinks is not given, so a linked folder is listed but not entered.
        QDirIterator it(m_folder.path(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System | QDir::Hidden,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QFileInfo info(it.next());
            QString entry = QDir(m_folder.path()).relativeFilePath(info.filePath());
            // The link test must come first: isDir() follows links and would report a link to a
            // folder as a plain folder.
            if (info.isSymLink()) {
                entry += QStringLiteral(" ->");
            } else if (info.isDir()) {
                entry += QLatin1Char('/');
            }
            found << entry;
        }
        // The iterator promises no order. Sorting goes by character code, so "OFFICIAL/pack.zip"
        // comes before "OFFICIAL/pack/" ('.' is below '/'); expected lists must be written in that
        // order.
        found.sort();
        return found;
    }
};

TEST_F(Unzip, LinksAreNeverWrittenWhateverSystemMadeTheArchive)
{
    // 0 DOS, 1 Amiga, 2 VMS, 3 Unix, 5 Atari, 6 OS/2, 7 Macintosh, 10 NTFS, 13 Acorn, 16 BeOS,
    // 19 OS X, 30 AtheOS.
    for (int host : {0, 1, 2, 3, 5, 6, 7, 10, 13, 16, 19, 30}) {
        SCOPED_TRACE(host);
        // A folder per host system, not the fixture's, so that what one round unpacks cannot
        // affect the next.
        QTemporaryDir folder;
        const QString outside = folder.path() + QStringLiteral("/outside");
        ASSERT_TRUE(QDir().mkpath(outside));
        ASSERT_TRUE(QDir().mkpath(folder.path() + QStringLiteral("/OFFICIAL")));
        // Both archives unpack into OFFICIAL/pack: the first plants the link, the second
        // writes through it.
        const QString first = folder.path() + QStringLiteral("/OFFICIAL/pack.one.zip");
        // The folder name is the part before the first dot: pack.one.zip and pack.two.zip both
        // give "pack".
        const QString second = folder.path() + QStringLiteral("/OFFICIAL/pack.two.zip");
        // For host 3 the second entry reads "link3:lnk=<folder>/outside". The harmless index.json
        // comes before it, so a refusal must also leave no trace of an entry that was fine.
        makeZip(first, {QStringLiteral("index.json=1"), QStringLiteral("link%1:lnk=%2").arg(host).arg(outside)});
        makeZip(second, {QStringLiteral("lnk/planted.txt=evil")});
        QString reason;
        EXPECT_FALSE(UnzipController::extractArchive(first, folder.path() + QStringLiteral("/OFFICIAL"), true,
                                                     UnzipController::Limits(), &reason));
        EXPECT_TRUE(reason.contains(QLatin1String("symbolic link"))) << reason.toStdString();
        EXPECT_FALSE(QFileInfo::exists(folder.path() + QStringLiteral("/OFFICIAL/pack")));
        // The second archive holds only an ordinary file and must succeed: with no link left by
        // the first, lnk is created as a real folder inside the pack.
        EXPECT_TRUE(UnzipController::extractArchive(second, folder.path() + QStringLiteral("/OFFICIAL"), true));
        EXPECT_EQ(QDir(outside).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
        EXPECT_FALSE(QFileInfo(folder.path() + QStringLiteral("/OFFICIAL/pack/lnk")).isSymLink());
        EXPECT_EQ(readAll(folder.path() + QStringLiteral("/OFFICIAL/pack/lnk/planted.txt")), QByteArray("evil"));
        // The pack's folder is an ordinary one, not the owner-only temporary folder it began as.
        EXPECT_TRUE(QFileInfo(folder.path() + QStringLiteral("/OFFICIAL/pack")).permission(QFile::ReadOther));
    }
}

TEST_F(Unzip, ALinkAlreadyInTheTargetIsReplacedNotFollowed)
{
    // As an earlier unpacker would have left it: OFFICIAL/pack/lnk -> outside, and a file
    // link beside it.
    ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("outside"))));
    ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("OFFICIAL/pack"))));
    QFile keep(path(QStringLiteral("outside/keep.txt")));
    ASSERT_TRUE(keep.open(QIODevice::WriteOnly));
    keep.write("mine");
    // Closing flushes "mine" to disk before the extraction, so the later comparison reads the
    // finished file.
    keep.close();
    ASSERT_TRUE(QFile::link(path(QStringLiteral("outside")), path(QStringLiteral("OFFICIAL/pack/lnk"))));
    // Covers the other way out: opening pack/file for writing through this link would overwrite
    // outside/keep.txt.
    ASSERT_TRUE(QFile::link(path(QStringLiteral("outside/keep.txt")), path(QStringLiteral("OFFICIAL/pack/file"))));
    makeZip(path(QStringLiteral("OFFICIAL/pack.zip")),
            {QStringLiteral("lnk/planted.txt=evil"), QStringLiteral("file=new"), QStringLiteral("index.json=2")});
    EXPECT_TRUE(UnzipController::extractArchive(path(QStringLiteral("OFFICIAL/pack.zip")), path(QStringLiteral("OFFICIAL")), true));
    // Comparing the whole tree shows both links gone at once: "lnk/" and "file" carry no " ->",
    // and outside still holds just keep.txt.
    EXPECT_EQ(tree(), (QStringList{QStringLiteral("OFFICIAL/"), QStringLiteral("OFFICIAL/pack.zip"), QStringLiteral("OFFICIAL/pack/"),
                                   QStringLiteral("OFFICIAL/pack/file"), QStringLiteral("OFFICIAL/pack/index.json"),
                                   QStringLiteral("OFFICIAL/pack/lnk/"), QStringLiteral("OFFICIAL/pack/lnk/planted.txt"),
                                   QStringLiteral("outside/"), QStringLiteral("outside/keep.txt")}));
    EXPECT_EQ(readAll(path(QStringLiteral("outside/keep.txt"))), QByteArray("mine"));
    EXPECT_EQ(readAll(path(QStringLiteral("OFFICIAL/pack/file"))), QByteArray("new"));

    // A target folder that is itself a link is refused.
    ASSERT_TRUE(QFile::link(path(QStringLiteral("outside")), path(QStringLiteral("OFFICIAL/other"))));
    makeZip(path(QStringLiteral("OFFICIAL/other.zip")), {QStringLiteral("x.txt=evil")});
    // Here the link is the pack's own folder, since other.zip unpacks into OFFICIAL/other. Unlike
    // the links inside a pack above, it is not replaced: the call must fail.
    EXPECT_FALSE(UnzipController::extractArchive(path(QStringLiteral("OFFICIAL/other.zip")), path(QStringLiteral("OFFICIAL")), true));
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("outside/x.txt"))));
}

TEST_F(Unzip, OversizedAndDamagedArchivesLeaveNothingBehind)
{
    ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("in"))));
    const UnzipController::Limits defaults;
    UnzipController::Limits small;
    // The three limits are set so that each case below breaks just one. 1001 bytes exceed the
    // entry limit but not the total; two entries of 800 pass singly but add up to 1600; four
    // one-byte entries break only the count.
    small.maxEntryBytes = 1000;
    small.maxTotalBytes = 1500;
    small.maxEntries = 3;
    // 80 << 20 is 83886080 bytes.
    const QString zeros80M = QStringLiteral("zeros:big.bin=%1").arg(80 << 20);
    const struct {
        const char* name;
        QStringList entries;
        UnzipController::Limits limits;
        // A part of the expected message. The bomb's text leaves out the number, so it does not
        // depend on the default limits' values.
        const char* reason;
    } cases[] = {
        // 80 MiB of zeros in about 80 kB: 1000 times its size.
        {"bomb", {QStringLiteral("a.txt=1"), zeros80M}, defaults, "unpacks to more than"},
        {"one file too large", {QStringLiteral("a.txt=") + QString(1001, QLatin1Char('a'))}, small, "unpacks to more than 1000"},
        {"too much in all", {QStringLiteral("a=") + QString(800, QLatin1Char('a')), QStringLiteral("b=") + QString(800, QLatin1Char('b'))},
         small, "unpacks to more than 1500"},
        {"too many entries", {QStringLiteral("a=1"), QStringLiteral("b=2"), QStringLiteral("c=3"), QStringLiteral("d=4")}, small,
         "more than 3 entries"},
    };
    for (const auto& c : cases) {
        const QString archive = path(QStringLiteral("in/%1.zip").arg(QLatin1String(c.name)));
        makeZip(archive, c.entries);
        QString reason;
        // The test never creates in/out, so the tree check at the end also proves that a refused
        // archive leaves no empty target folder.
        EXPECT_FALSE(UnzipController::extractArchive(archive, path(QStringLiteral("in/out")), true, c.limits, &reason)) << c.name;
        EXPECT_TRUE(reason.contains(QLatin1String(c.reason))) << c.name << ": " << reason.toStdString();
        // The archives themselves must go, or the final tree check would count them as leftovers.
        QFile::remove(archive);
    }

    // Damaged data in the second entry: the first one is not left behind either.
    makeZip(path(QStringLiteral("whole.zip")), {QStringLiteral("a.txt=first"), QStringLiteral("b.txt=") + QString(4000, QLatin1Char('b'))});
    QByteArray bytes = readAll(path(QStringLiteral("whole.zip")));
    QFile::remove(path(QStringLiteral("whole.zip")));
    // The first "b.txt" is in the entry's local header, as the central directory stands at the end
    // of a zip. Skipping the 5 letters of the name and 10 more bytes lands in the entry's data,
    // leaving the headers readable.
    const int data = bytes.indexOf("b.txt") + 5 + 10;
    // XOR with a nonzero value changes the byte whatever it was.
    bytes[data] = char(bytes[data] ^ 0x55);
    QFile damaged(path(QStringLiteral("in/damaged.zip")));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write(bytes);
    damaged.close();
    // Neither "new" nor "new/place" exists yet, so the parent folders made on the way must vanish
    // too.
    EXPECT_FALSE(UnzipController::extractArchive(damaged.fileName(), path(QStringLiteral("new/place")), false));
    damaged.remove();

    // One check for all the refusals above: only the folder the test made itself remains.
    EXPECT_EQ(tree(), QStringList{QStringLiteral("in/")});
}

TEST_F(Unzip, ListsTheEntriesOfASafeArchive)
{
    makeZip(path(QStringLiteral("a.zip")), {QStringLiteral("index.json=1"), QStringLiteral("img/a.png=2"), QStringLiteral("./b=3")});
    QStringList names;
    QString reason;
    EXPECT_TRUE(UnzipController::listSafeEntries(path(QStringLiteral("a.zip")), &names, &reason)) << reason.toStdString();
    // Names come in archive order, not sorted, and "./b" is listed as "b".
    EXPECT_EQ(names, (QStringList{QStringLiteral("index.json"), QStringLiteral("img/a.png"), QStringLiteral("b")}));
    EXPECT_FALSE(UnzipController::listSafeEntries(path(QStringLiteral("missing.zip")), &names, &reason));
    EXPECT_FALSE(reason.isEmpty());
}

} // namespace

int main(int argc, char** argv)
{
    // Must outlive RUN_ALL_TESTS so that the cases run with an application object. No event loop
    // is started: waitForFinished does its own waiting.
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
