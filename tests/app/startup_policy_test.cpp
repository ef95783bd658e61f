// The start-up decisions that depend only on their inputs: language, low-specification
// machine, version file and plug-in path.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "StartupPolicy.h"

namespace {

struct LanguageCase {
    const char* stored;
    const char* systemLocale;
    const char* expected;
};

TEST(StartupPolicy, LanguageIsResolvedFromTheSystemOnlyWhenUnknown)
{
    const LanguageCase cases[] = {
        {"Unknown", "es_US", "en_US"}, // "US" anywhere wins
        {"Unknown", "de_AT", "en_US"}, // outside the table
        {"Unknown", "pt_PT", "pt_PT"},
        {"", "ja_JP", "ja_JP"},
        {"", "th_TH", "th_TH"},
        {"Unknown", "C", "en_US"},
        {"Unknown", "USx", "en_US"},
        {"fr_FR", "de_DE", "fr_FR"},   // a stored language is kept
        {"xx_YY", "de_DE", "xx_YY"},   // even one outside the table
        {"unknown", "de_DE", "unknown"}, // only the exact word means "not chosen"
    };
    for (const LanguageCase& c : cases) {
        EXPECT_EQ(StartupPolicy::resolveLanguage(QString::fromLatin1(c.stored), QString::fromLatin1(c.systemLocale)),
                  QString::fromLatin1(c.expected))
            << c.stored << " / " << c.systemLocale;
    }
}

TEST(StartupPolicy, LocaleTableHasSixteenEntriesWithEnglishFirst)
{
    const QStringList expected = {"en_US", "zh_TW", "cs_CZ", "de_DE", "es_ES", "it_IT", "hu_HU", "pt_PT",
                                  "ru_RU", "fr_FR", "ja_JP", "ko_KR", "zh_CN", "pl_PL", "nl_NL", "th_TH"};
    EXPECT_EQ(StartupPolicy::localeTable(), expected);
}

struct SpecCase {
    int cores;
    double clock;
    double memory;
    bool low;
};

TEST(StartupPolicy, LowSpecificationTable)
{
    const SpecCase cases[] = {
        {4, 1.2, 16, true},   // slow clock
        {8, -1, 16, false},   // a failed clock probe does not count
        {8, 2.4, 3, true},    // little memory
        {1, 3.0, 16, true},   {2, 3.0, 16, true}, {3, 3.0, 16, true},
        {4, 3.0, 16, false},  {0, 3.0, 16, false}, // no count at all is no evidence
        {8, 1.6, 4.0, false}, // the bounds themselves are fine
        {8, 1.59, 16, true},  {8, 2.0, 3.9, true},
        {8, 2.0, -1, false},  // a failed memory probe does not count
        {8, 0, 0, false},
    };
    for (const SpecCase& c : cases) {
        EXPECT_EQ(StartupPolicy::isLowSpecification(c.cores, c.clock, c.memory), c.low)
            << c.cores << " cores " << c.clock << " GHz " << c.memory << " GB";
    }
}

TEST(StartupPolicy, VersionComesFromTheBundleOrTheDefault)
{
    QTemporaryDir bundle;
    ASSERT_TRUE(bundle.isValid());
    const QString bin = bundle.path() + "/bin";
    ASSERT_TRUE(QDir().mkpath(bin));
    ASSERT_TRUE(QDir().mkpath(bundle.path() + "/Resources"));

    EXPECT_EQ(StartupPolicy::readVersion(bin), "v4.0.58.4"); // no file
    EXPECT_EQ(StartupPolicy::analyticsVersion(StartupPolicy::readVersion(bin)), "4.0.58.4");

    QFile file(bundle.path() + "/Resources/ApInfo.ini");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[Ver]\nversion=\n");
    file.close();
    EXPECT_EQ(StartupPolicy::readVersion(bin), "v4.0.58.4"); // empty value

    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("[Ver]\nversion=V4.1.2.3 beta\n");
    file.close();
    EXPECT_EQ(StartupPolicy::readVersion(bin), "V4.1.2.3 beta");
    EXPECT_EQ(StartupPolicy::analyticsVersion("V4.1.2.3 beta"), "4.1.2.3 beta");
}

TEST(StartupPolicy, PluginFolderIsAppendedOnce)
{
    const QString ours = StartupPolicy::pluginFolder("/opt/lumi/bin");
    EXPECT_EQ(ours, "/opt/lumi/lib/gstreamer-1.0");
    EXPECT_EQ(StartupPolicy::pluginPathValue("", ours), ours);
    EXPECT_EQ(StartupPolicy::pluginPathValue("/a:/b", ours), "/a:/b:" + ours);
    EXPECT_EQ(StartupPolicy::pluginPathValue("/a:" + ours, ours), "/a:" + ours);
    EXPECT_EQ(StartupPolicy::pluginPathValue("::/a:", ours), "/a:" + ours);
}

} // namespace
