// Tool: the effect-resource folders, the AI model check, folder sizes, the display order of
// resolutions and frame rates, and the skins' style sheets.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

#include "SettingsTestSupport.h"
#include "Tool.h"
#include "VexaGstParam.h"

namespace {

using lumi::test::appDataFolder;

// Creates the missing parent folders, then a file of exactly the given size, cutting an older file
// to nothing first. The ASSERT checks return from this helper only: a failure is recorded, but the
// calling test goes on with its next line.
void writeFile(const QString& path, qint64 size)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_TRUE(file.resize(size)); // sparse: the model archive's size costs no disk space
}

TEST(Tool, FirstUseCreatesTheFolderTree)
{
    // The folder checks follow with no other call to the tool, so the whole tree must be there
    // once singleton() returns. The tests below share this one object and the same data folder, so
    // each puts back what it removes.
    Tool* tool = Tool::singleton();
    for (const char* folder : {"/EffectResource", "/EffectResource/params", "/EffectResource/params/models",
                               "/EffectResource/OFFICIAL", "/EffectResource/CUSTOM"}) {
        EXPECT_TRUE(QFileInfo(appDataFolder() + QLatin1String(folder)).isDir()) << folder;
    }
    EXPECT_EQ(tool->m_strResourceFolder, QDir(appDataFolder() + QStringLiteral("/EffectResource/params")).absolutePath());
    EXPECT_TRUE(tool->checkAndCreateFace2DFolder());
}

TEST(Tool, FolderThatCannotBeCreatedIsReported)
{
    Tool* tool = Tool::singleton();
    const QString custom = appDataFolder() + QStringLiteral("/EffectResource/CUSTOM");
    // The real folder has to go first, since a file cannot take the name of an existing folder.
    ASSERT_TRUE(QDir(custom).removeRecursively());
    writeFile(custom, 1); // a file where the folder belongs
    EXPECT_FALSE(tool->checkAndCreateFace2DFolder());
    // With the blocking file gone the same call succeeds, which also gives later tests the CUSTOM
    // folder back.
    QFile::remove(custom);
    EXPECT_TRUE(tool->checkAndCreateFace2DFolder());
}

TEST(Tool, AiModelIsInstalledOnlyWithDataAndAnArchiveOfExactlyTheModelsSize)
{
    Tool* tool = Tool::singleton();
    const QString params = appDataFolder() + QStringLiteral("/EffectResource/params");
    const QString archive = appDataFolder() + QStringLiteral("/EffectResource/20210407.zip");

    // The archive gets its right size first, so the next two refusals can only come from the
    // content of the params folder.
    writeFile(archive, Tool::kAiModelArchiveSize);
    EXPECT_FALSE(tool->checkAiModelExist()); // model folder holds nothing
    writeFile(params + QStringLiteral("/models/empty.bin"), 0);
    EXPECT_FALSE(tool->checkAiModelExist()); // only empty files
    // Ten bytes in a hidden folder beside models are enough: the data may lie anywhere below
    // params, not just in models.
    writeFile(params + QStringLiteral("/.hidden/model.bin"), 10);
    EXPECT_TRUE(tool->checkAiModelExist());
    // One byte less and one byte more are both refused, so the size is compared for equality and
    // not as a minimum.
    for (qint64 size : {Tool::kAiModelArchiveSize - 1, Tool::kAiModelArchiveSize + 1}) {
        writeFile(archive, size);
        EXPECT_FALSE(tool->checkAiModelExist()) << size;
    }
    // The right size is restored so that the missing params folder alone explains the refusal.
    writeFile(archive, Tool::kAiModelArchiveSize);
    ASSERT_TRUE(QDir(params).removeRecursively());
    EXPECT_FALSE(tool->checkAiModelExist());
    QFile::remove(archive);
    tool->checkAndCreateFace2DFolder();
}

// The face landmark model: the model folder's first, else the system's; an empty file or
// neither is none.
TEST(Tool, FaceLandmarkModelIsTheModelFoldersElseTheSystems)
{
    Tool* tool = Tool::singleton();
    const QString system = appDataFolder() + QStringLiteral("/system-models");
    const QString own = appDataFolder() + QStringLiteral("/EffectResource/params/") +
                        QLatin1String(Tool::kFaceLandmarkModelFile);
    QDir().mkpath(system);
    tool->setSystemLandmarkModelFolder(system);
    EXPECT_TRUE(tool->faceLandmarkModelPath().isEmpty());
    writeFile(system + QLatin1Char('/') + QLatin1String(Tool::kFaceLandmarkModelFile), 0);
    EXPECT_TRUE(tool->faceLandmarkModelPath().isEmpty()); // empty: no model
    writeFile(system + QLatin1Char('/') + QLatin1String(Tool::kFaceLandmarkModelFile), 100);
    EXPECT_EQ(tool->faceLandmarkModelPath(),
              QFileInfo(system + QLatin1Char('/') + QLatin1String(Tool::kFaceLandmarkModelFile)).absoluteFilePath());
    // Both files are now present and not empty, so the answer shows that the model folder wins
    // over the system folder.
    writeFile(own, 100);
    EXPECT_EQ(tool->faceLandmarkModelPath(), QFileInfo(own).absoluteFilePath());
    QFile::remove(own);
    ASSERT_TRUE(QDir(system).removeRecursively());
    // The tool outlives this test, so the folder set above must not stay configured for later
    // ones.
    tool->setSystemLandmarkModelFolder(QString());
}

TEST(Tool, DirSizeCountsHiddenFilesAndStopsAtFolderLinks)
{
    Tool* tool = Tool::singleton();
    const QString root = appDataFolder() + QStringLiteral("/size");
    writeFile(root + QStringLiteral("/a.bin"), 100);
    writeFile(root + QStringLiteral("/.hidden"), 20);
    writeFile(root + QStringLiteral("/.sub/deep/b.bin"), 3);
    // 100 + 20 + 3 = 123: the hidden file and the file two folders down, below a hidden one, both
    // count.
    EXPECT_EQ(tool->getDirSize(root), 123);
    // A link back to the root would be descended into for ever; a link to a file counts its
    // target's size.
    ASSERT_EQ(::symlink("..", QFile::encodeName(root + QStringLiteral("/.sub/up")).constData()), 0);
    ASSERT_EQ(::symlink("a.bin", QFile::encodeName(root + QStringLiteral("/alias.bin")).constData()), 0);
    // 123 + 100 for alias.bin, which counts a.bin a second time; the folder link adds nothing.
    EXPECT_EQ(tool->getDirSize(root), 223);
    EXPECT_EQ(tool->getDirSize(appDataFolder() + QStringLiteral("/missing")), 0);
}

TEST(Tool, ResolutionsLargestFirst)
{
    // Equal widths are decided by height, so 1920x1200 goes ahead of 1920x1080, and the repeated
    // 1920x1080 must appear twice in the result.
    QList<QSize> sizes = {{1280, 720}, {1920, 1080}, {1920, 1200}, {640, 480}, {1920, 1080}};
    Tool::singleton()->insertSort(sizes);
    EXPECT_EQ(sizes, (QList<QSize>{{1920, 1200}, {1920, 1080}, {1920, 1080}, {1280, 720}, {640, 480}}));
    QList<QSize> one = {{3, 3}};
    Tool::singleton()->insertSort(one);
    EXPECT_EQ(one, QList<QSize>{QSize(3, 3)});
}

// Writes the rates as fractions, so that two with the same whole rate, such as 29/1 and 2997/100,
// can still be told apart when their order is checked.
QStringList texts(const QList<VexaGstFrameRate>& rates)
{
    QStringList out;
    for (const VexaGstFrameRate& r : rates) {
        out << QStringLiteral("%1/%2").arg(r.getFrameRateN()).arg(r.getFrameRateD());
    }
    return out;
}

TEST(Tool, FrameRatesHighestFirstByIntegerRate)
{
    // The order follows the numerator divided by the denominator with the remainder dropped:
    // 30000/1001 counts as 29 and goes below 30/1, and 15/2 counts as 7 and goes below 8/1. Equal
    // whole rates keep their input order, as 30/0 and 0/0 do, both counting as 0.
    const struct {
        QList<VexaGstFrameRate> input;
        QStringList expected;
    } cases[] = {
        {{{15, 1}, {30000, 1001}, {30, 1}, {60, 1}}, {"60/1", "30/1", "30000/1001", "15/1"}},
        {{{2997, 100}, {29, 1}}, {"2997/100", "29/1"}}, // both count as 29: input order kept
        {{{29, 1}, {2997, 100}}, {"29/1", "2997/100"}},
        {{{15, 2}, {8, 1}}, {"8/1", "15/2"}},
        {{{30, 0}, {5, 1}, {0, 0}}, {"5/1", "30/0", "0/0"}}, // a zero denominator counts as 0
    };
    for (const auto& c : cases) {
        // The sort works in place and the case is const, so it gets a copy.
        QList<VexaGstFrameRate> rates = c.input;
        Tool::singleton()->insertSortFrameRate(rates);
        EXPECT_EQ(texts(rates), c.expected);
    }
    QList<VexaGstFrameRate> moved = {{15, 1}, {30000, 1001}};
    Tool::singleton()->insertSortFrameRate(moved);
    EXPECT_EQ(moved.first().getFrameRate(), QStringLiteral("29.97")); // the whole value moves
}

TEST(Tool, StyleSheetFromTheWorkingFolderOrTheBuiltInSkin)
{
    Tool* tool = Tool::singleton();
    const QString working = appDataFolder() + QStringLiteral("/working");
    QDir().mkpath(working + QStringLiteral("/release"));
    // The current folder belongs to the whole process, so style files are looked up in this
    // prepared folder from here on.
    ASSERT_TRUE(QDir::setCurrent(working));

    // No style file exists in the working folder yet, so these answers come from the built-in
    // skins.
    const QString dark = tool->getStyleSheet(QStringLiteral("Skin00"));
    const QString light = tool->getStyleSheet(QStringLiteral("Skin01"));
    EXPECT_TRUE(dark.contains(QStringLiteral("cssClass=\"btnRed\"")));
    EXPECT_TRUE(light.contains(QStringLiteral("cssClass=\"btnRed\"")));
    EXPECT_NE(dark, light);
    EXPECT_TRUE(tool->getStyleSheet(QStringLiteral("Skin99")).isEmpty());

    QFile release(working + QStringLiteral("/release/allStyle.qss"));
    ASSERT_TRUE(release.open(QIODevice::WriteOnly));
    // The length is given because the array would otherwise end at the NUL: 9 characters, the NUL
    // and 4 more make 14.
    release.write(QByteArray("QWidget{}\0tail", 14));
    // Closing flushes the buffered bytes, so the tool reads the complete file.
    release.close();
    EXPECT_EQ(tool->getStyleSheet(QStringLiteral("Skin00")), QStringLiteral("QWidget{}")); // up to NUL

    // A style file that exists but cannot be read gives nothing, even with a built-in skin.
    QDir().mkpath(working + QStringLiteral("/allStyle.qss"));
    // The unreadable entry is a folder named like the style file. The readable
    // release/allStyle.qss is still there, so the empty answer also shows that the working
    // folder's own entry is taken ahead of it, with no second try elsewhere.
    EXPECT_TRUE(tool->getStyleSheet(QStringLiteral("Skin00")).isEmpty());
}

} // namespace

int main(int argc, char** argv)
{
    return lumi::test::runSettingsTests(argc, argv);
}
