// The global settings store: values read back (also from another process), the shape of
// "config.ini", EPTZ presets, profile copy and rename, refused names and use from threads.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <QTextStream>

#include <atomic>
#include <functional>
#include <sys/stat.h>
#include <thread>
#include <vector>

#include "GlobalSettingController.h"
#include "SettingsTestSupport.h"

namespace {

using lumi::test::groupLines;
using lumi::test::readConfig;
using lumi::test::sectionLines;

// The name consists of letters and digits only, so the tests can look for it verbatim in the lines
// of the file.
const QString kDevice = QStringLiteral("MjkxLTY5LVhZ"); // Base64 of "291-69-XY"

// What a second process reads from the stored file (see main()).
QStringList describeStore()
{
    // The result is compared as a list with the expected one, here and after a trip through
    // another process, so the order of entries must match the test's list. Booleans go through
    // QString::number and come out as 0 or 1.
    GlobalSettingController* g = GlobalSettingController::singleton();
    const VexaGstFrameRate fps = g->getLastFps(kDevice);
    // Each entry becomes one line of the child's output. The "Name=" prefix keeps an entry from
    // being empty even when its value is, which matters because the parent drops empty lines when
    // it splits the text.
    return {
        QStringLiteral("StyleName=") + g->getStyleName(),
        QStringLiteral("AppLanguage=") + g->getAppLanguage(),
        QStringLiteral("SnapshotPath=") + g->getSnapshotPath(),
        QStringLiteral("ProfileList=") + g->getProfileList().join(QLatin1Char('|')),
        QStringLiteral("ResourceMsgAllowTime=") + QString::number(g->getResourceMsgAllowTime()),
        QStringLiteral("FirstTimeUseKeystone=") + QString::number(g->getFirstTimeUseKeystone()),
        QStringLiteral("DisplayTechType=") + QString::number(g->getDisplayTechType()),
        QStringLiteral("HotkeyFilter=") + QString::number(g->getHotkeyFilterKey()) + QLatin1Char('/')
            + QString::number(g->getHotkeyFilterModifiers()) + QLatin1Char('/') + QString::number(g->getHotkeyAllowFilter()),
        QStringLiteral("LastFormat=") + QString::number(g->getLastFormat(kDevice)),
        QStringLiteral("LastResolution=") + QString::number(g->getLastResolution(kDevice).width()) + QLatin1Char('x')
            + QString::number(g->getLastResolution(kDevice).height()),
        QStringLiteral("LastFps=") + QString::number(fps.getFrameRateN()) + QLatin1Char('/')
            + QString::number(fps.getFrameRateD()),
        QStringLiteral("CurrentScene=") + QString::number(g->getCurrentScene(QStringLiteral("LAB_IMG_LIVE_STREAM"))),
    };
}

// The values are checked in three places in turn: through the getters of this process, through a
// child process that has only the file to go by, and as raw lines of the file. A value that lives
// only in memory passes the first and fails the other two.
TEST(GlobalSettings, StoredValuesReadBackInThisAndInAnotherProcess)
{
    GlobalSettingController* g = GlobalSettingController::singleton();
    g->setResourceMsgAllowTime(1700000000123LL); // beyond 32 bits
    g->setFirstTimeUseKeystone(false);
    g->setDisplayTechType(1);
    // Values of setters that leave the write to later are read back at once.
    EXPECT_EQ(g->getResourceMsgAllowTime(), 1700000000123LL);
    EXPECT_FALSE(g->getFirstTimeUseKeystone());
    EXPECT_EQ(g->getDisplayTechType(), 1);

    g->setStyleName(QStringLiteral("Skin01"));
    g->setAppLanguage(QStringLiteral("de-DE"));
    // The umlauts and the space here and in the profile list have to survive the file's encoding
    // as well as the pipe from the child process.
    g->setSnapshotPath(QStringLiteral("/home/jö/Mes images"));
    g->setProfileList({QStringLiteral("LAB_IMG_LIVE_STREAM"), QStringLiteral("Büro 2")});
    g->setHotkeyFilter(0x46, 0x1A000000); // Alt + Shift + Meta, no Control
    g->setHotkeyAllowFilter(true);
    // This format has the value 0, as the expected "LastFormat=0" shows, while the fallback is
    // MJPEG. A getter that took a stored 0 for a missing key would be caught.
    g->setLastFormat(kDevice, VIDEO_FORMAT_YUY2);
    g->setLastResolution(kDevice, QSize(1280, 720));
    // Numerator and denominator must both be kept: 30000/1001 is about 29.97 and cannot be rebuilt
    // from a rounded rate.
    g->setLastFps(kDevice, VexaGstFrameRate(30000, 1001));
    g->setCurrentScene(QStringLiteral("LAB_IMG_LIVE_STREAM"), 2);

    // The hotkey entry is in decimal: 0x46 is 70 and 0x1A000000 is 436207616, followed by 1 for
    // allowed.
    const QStringList expected = {
        QStringLiteral("StyleName=Skin01"),
        QStringLiteral("AppLanguage=de-DE"),
        QStringLiteral("SnapshotPath=/home/jö/Mes images"),
        QStringLiteral("ProfileList=LAB_IMG_LIVE_STREAM|Büro 2"),
        QStringLiteral("ResourceMsgAllowTime=1700000000123"),
        QStringLiteral("FirstTimeUseKeystone=0"),
        QStringLiteral("DisplayTechType=1"),
        QStringLiteral("HotkeyFilter=70/436207616/1"),
        QStringLiteral("LastFormat=0"),
        QStringLiteral("LastResolution=1280x720"),
        QStringLiteral("LastFps=30000/1001"),
        QStringLiteral("CurrentScene=2"),
    };
    EXPECT_EQ(describeStore(), expected);

    // A new process opens the file and reads the same values.
    ASSERT_TRUE(lumi::flushSettingsWrites());
    // The child is this same executable. The variable is added to a copy of the environment, so
    // only the child sees it and prints the store instead of running the tests; without it the
    // child would run this test too and start a child of its own. The writes are flushed
    // beforehand because some setters defer them and the child can read only what is in the file.
    QProcess reader;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LUMI_TEST_DESCRIBE_STORE"), QStringLiteral("1"));
    reader.setProcessEnvironment(env);
    reader.start(QCoreApplication::applicationFilePath(), QStringList());
    // This is false after 20 seconds and also when the child could not be started. The test stops
    // here then, as there is no complete output to compare.
    ASSERT_TRUE(reader.waitForFinished(20000));
    EXPECT_EQ(reader.exitCode(), 0);
    // Every line ends in a newline, so the split leaves an empty part at the end, which
    // SkipEmptyParts removes. The decoding must stay UTF-8 to match the codec set in
    // describeStoreAndExit.
    const QStringList lines =
        QString::fromUtf8(reader.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    EXPECT_EQ(lines, expected);

    // The keys stand in the section [Global], subgroups written as paths with backslashes.
    const QStringList global = sectionLines(readConfig(), QStringLiteral("Global"));
    // The doubled backslash is a single one in the file. Whole lines are compared, so both the
    // key's path and the exact text of its value count, such as "true" for a flag that
    // describeStore prints as 1.
    for (const char* line : {"StyleName=Skin01", "AppLanguage=de-DE", "HotkeyFilterKey=70",
                             "HotkeyFilterModifiers=436207616", "HotkeyAllowFilter=true",
                             "ResourceMsgAllowTime=1700000000123", "MjkxLTY5LVhZ\\LastFormat=0",
                             "MjkxLTY5LVhZ\\LastResolutionW=1280", "MjkxLTY5LVhZ\\LastFpsD=1001",
                             "LAB_IMG_LIVE_STREAM\\CurrentScene=2"}) {
        EXPECT_TRUE(global.contains(QString::fromUtf8(line))) << line;
    }
}

struct Preset {
    int x, y, zoom, rotate, rotateCount, mirror;
    bool isDefault;
};

// Width and height are the current picture size, to which the stored offsets are rescaled. Passing
// 0 for both returns them as they were stored, which other tests here use to read raw values.
Preset readPreset(const QString& profile, const QString& device, int number, int width, int height)
{
    Preset p{};
    GlobalSettingController::singleton()->getEptzDetail(profile, device, number, p.x, p.y, p.zoom, p.rotate,
                                                        p.rotateCount, p.mirror, p.isDefault, width, height);
    return p;
}

// A preset keeps its offsets together with the size they were made for, and reading scales each
// axis by current size over stored size. Preset 1 has x 960 at width 1920, so at width 1280 it
// reads 960 * 1280 / 1920 = 640.
TEST(GlobalSettings, EptzPresetsRescaleToTheCurrentSize)
{
    GlobalSettingController* g = GlobalSettingController::singleton();
    const QString profile = QStringLiteral("EptzProfile");
    // The three values differ from each other, so a mix-up of rotate, rotateCount and mirror
    // between setter and getter shows.
    const int rotate = 1, rotateCount = 3, mirror = 2;
    const bool notDefault = false;
    g->setEptzDetail(profile, kDevice, 1, 960, 300, 150, rotate, rotateCount, mirror, notDefault, 1920, 1080);
    g->setEptzDetail(profile, kDevice, 2, 100, 100, 100, rotate, rotateCount, mirror, notDefault, 1280, 720);
    // A base size of 0x0 gives nothing to divide by, so this preset has to come back as 300, 300
    // at any current size.
    g->setEptzDetail(profile, kDevice, 3, 300, 300, 100, rotate, rotateCount, mirror, notDefault, 0, 0);

    const Preset one = readPreset(profile, kDevice, 1, 1920, 1080);
    EXPECT_EQ(one.x, 960);
    EXPECT_EQ(one.zoom, 150);
    EXPECT_EQ(one.rotate, 1);
    EXPECT_EQ(one.rotateCount, 3);
    EXPECT_EQ(one.mirror, 2);
    EXPECT_FALSE(one.isDefault);

    // Preset 1 at 1280x720 gives y = 300 * 720 / 1080 = 200, while at 1280x1080 only x changes.
    // Preset 2 grows instead: 100 * 1920 / 1280 = 150 on both axes.
    const struct {
        int preset, width, height, x, y;
    } cases[] = {
        {1, 1280, 1080, 640, 300}, // width and height rescale independently
        {1, 1280, 720, 640, 200},
        {1, 0, -1, 960, 300},      // no current size: as stored
        {2, 1920, 1080, 150, 150},
        {3, 1920, 1080, 300, 300}, // no base size stored
    };
    // Preset 1 is read several times at different sizes. The third row still expects 960, 300, so
    // reading must not store the rescaled offsets back.
    for (const auto& c : cases) {
        const Preset p = readPreset(profile, kDevice, c.preset, c.width, c.height);
        EXPECT_EQ(p.x, c.x) << c.preset << " " << c.width;
        EXPECT_EQ(p.y, c.y) << c.preset << " " << c.height;
    }
    // The file holds x as it was given, next to the base size, and not a rescaled value. The
    // spelling "Detial" is part of the stored key, so correcting it on one side only would make
    // existing presets unreadable.
    const QStringList global = sectionLines(readConfig(), QStringLiteral("Global"));
    EXPECT_TRUE(global.contains(QStringLiteral("EptzProfile\\MjkxLTY5LVhZ\\Eptz_Detial_1_x=960")));
    EXPECT_TRUE(global.contains(QStringLiteral("EptzProfile\\MjkxLTY5LVhZ\\Eptz_Detial_2_baseWidth=1280")));
}

// A scene switch stores the current scene and each shown child's EPTZ preset, mostly with the
// values they hold already: those leave the file as it is (it is replaced on every write),
// while a new value is written.
TEST(GlobalSettings, AnUnchangedSceneOrPresetLeavesTheFileAlone)
{
    GlobalSettingController* g = GlobalSettingController::singleton();
    const QString profile = QStringLiteral("SwitchProfile");
    const int zero = 0;
    const bool yes = true;
    // These first writes give the two "same" rows below something to repeat.
    g->setCurrentScene(profile, 1);
    g->setEptzDetail(profile, kDevice, 1, 0, 0, 100, zero, zero, zero, yes, 640, 360);
    // The inode number tells whether the file was replaced: a new file renamed over the old one
    // has another inode, even if its content is equal. Pending writes are flushed first, so that a
    // deferred one is counted for the call that caused it. EXPECT is used since ASSERT cannot
    // stand in a lambda that returns a value; 0 means the file could not be read.
    const auto inode = [] {
        EXPECT_TRUE(lumi::flushSettingsWrites());
        struct stat info {};
        return ::stat(QFile::encodeName(lumi::test::configPath()).constData(), &info) == 0 ? info.st_ino : ino_t(0);
    };
    // The rows run in order on one store and build on each other: scene 1 and zoom 100 must be
    // checked before the later rows replace them with 2 and 150.
    const struct {
        const char* what;
        std::function<void()> write;
        bool rewritten;
        const char* line; // in [Global] afterwards
    } cases[] = {
        {"same scene", [&] { g->setCurrentScene(profile, 1); }, false, "SwitchProfile\\CurrentScene=1"},
        {"same preset", [&] { g->setEptzDetail(profile, kDevice, 1, 0, 0, 100, zero, zero, zero, yes, 640, 360); },
         false, "SwitchProfile\\MjkxLTY5LVhZ\\Eptz_Detial_1_zoom=100"},
        {"new scene", [&] { g->setCurrentScene(profile, 2); }, true, "SwitchProfile\\CurrentScene=2"},
        {"new zoom", [&] { g->setEptzDetail(profile, kDevice, 1, 0, 0, 150, zero, zero, zero, yes, 640, 360); },
         true, "SwitchProfile\\MjkxLTY5LVhZ\\Eptz_Detial_1_zoom=150"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ino_t before = inode();
        // Two failed lookups would both give 0 and look like an untouched file, so the row is
        // given up here.
        ASSERT_NE(before, ino_t(0));
        c.write();
        EXPECT_EQ(inode() != before, c.rewritten);
        EXPECT_TRUE(sectionLines(readConfig(), QStringLiteral("Global")).contains(QString::fromUtf8(c.line)));
    }
    EXPECT_EQ(g->getCurrentScene(profile), 2);
    EXPECT_EQ(readPreset(profile, kDevice, 1, 640, 360).zoom, 150);
}

TEST(GlobalSettings, CopyAndRenameKeepEveryKeyAndLeaveOtherProfilesAlone)
{
    GlobalSettingController* g = GlobalSettingController::singleton();
    const int zero = 0;
    const bool yes = true;
    // "Other" is the bystander: its lines are taken before the copy and must be the same bytes
    // after the copy and after the rename.
    g->setCurrentScene(QStringLiteral("Other"), 1);
    g->setEptzDetail(QStringLiteral("Other"), kDevice, 1, 5, 6, 120, zero, zero, zero, yes, 640, 480);
    g->setCurrentScene(QStringLiteral("A"), 2);
    g->setEptzDetail(QStringLiteral("A"), kDevice, 4, 10, 20, 200, zero, zero, zero, yes, 1920, 1080);
    g->setCurrentScene(QStringLiteral("B"), 1);
    // B gets a device that A lacks, which shows that a copy merges into the target: keys present
    // in both take A's value, and keys found only in B stay.
    g->setEptzDetail(QStringLiteral("B"), QStringLiteral("OnlyInB"), 1, 1, 1, 100, zero, zero, zero, yes, 0, 0);
    const QList<QByteArray> other = groupLines(readConfig(), "Global", "Other");
    // Without this check two empty lists would compare equal later and prove nothing.
    ASSERT_FALSE(other.isEmpty());

    GlobalSettingController::copyProfile(QStringLiteral("A"), QStringLiteral("B"));
    EXPECT_EQ(g->getCurrentScene(QStringLiteral("B")), 2); // overwritten
    EXPECT_EQ(readPreset(QStringLiteral("B"), kDevice, 4, 1920, 1080).zoom, 200);
    EXPECT_EQ(readPreset(QStringLiteral("B"), QStringLiteral("OnlyInB"), 1, 0, 0).x, 1); // kept
    EXPECT_EQ(groupLines(readConfig(), "Global", "Other"), other);

    // A's lines are taken before the rename, because afterwards the group is expected to be gone.
    QList<QByteArray> a = groupLines(readConfig(), "Global", "A");
    GlobalSettingController::editProfile(QStringLiteral("A"), QStringLiteral("Renamed"));
    EXPECT_TRUE(groupLines(readConfig(), "Global", "A").isEmpty());
    QList<QByteArray> renamed = groupLines(readConfig(), "Global", "Renamed");
    // Each line starts with the group's name, so replacing its first byte turns "A\CurrentScene=2"
    // into "Renamed\CurrentScene=2". The lists then match only if no key was lost, added, changed
    // or moved.
    for (QByteArray& line : a) {
        line.replace(0, 1, "Renamed");
    }
    EXPECT_EQ(renamed, a);
    EXPECT_EQ(groupLines(readConfig(), "Global", "Other"), other);

    // A rename onto the same name, or with a name that is empty or holds a separator, is
    // refused and leaves the file as it is.
    const QByteArray before = readConfig();
    // Equal names need their own refusal: copying the keys and then removing the old group would
    // delete the profile itself.
    GlobalSettingController::editProfile(QStringLiteral("Renamed"), QStringLiteral("Renamed"));
    GlobalSettingController::editProfile(QString(), QStringLiteral("X"));
    GlobalSettingController::editProfile(QStringLiteral("Renamed"), QString());
    GlobalSettingController::editProfile(QStringLiteral("Renamed"), QStringLiteral("Other/Renamed"));
    GlobalSettingController::editProfile(QStringLiteral("Renamed"), QStringLiteral("..\\Other"));
    GlobalSettingController::copyProfile(QStringLiteral("Renamed"), QString());
    EXPECT_EQ(readConfig(), before);
    EXPECT_EQ(g->getCurrentScene(QStringLiteral("Renamed")), 2);
}

TEST(GlobalSettings, NamesThatWouldReachOtherGroupsAreRefused)
{
    GlobalSettingController* g = GlobalSettingController::singleton();
    g->setCurrentScene(QStringLiteral("Safe"), 1); // makes sure the file exists
    const QByteArray before = readConfig();
    const int zero = 0;
    const bool yes = true;
    // The three names stand for the cases to refuse: empty, with a slash and with a backslash. A
    // name becomes part of a key's path, so a separator in it would lead into another group.
    for (const QString& bad : {QString(), QStringLiteral("Safe/.."), QStringLiteral("a\\b")}) {
        g->setCurrentScene(bad, 4);
        g->setLastFormat(bad, VIDEO_FORMAT_H264);
        g->setLastResolution(bad, QSize(1, 1));
        g->setLastFps(bad, VexaGstFrameRate(1, 1));
        g->setEptzDetail(bad, kDevice, 1, 1, 1, 1, zero, zero, zero, yes, 1, 1);
        // The device is a path part of its own below the profile, so it is checked even when the
        // profile's name is good.
        g->setEptzDetail(QStringLiteral("Safe"), bad, 1, 1, 1, 1, zero, zero, zero, yes, 1, 1);
        // Reading with a refused name gives the ordinary default. The setters above were handed
        // other values, 4 and H264, so one that was accepted would show here as well as in the
        // file.
        EXPECT_EQ(g->getCurrentScene(bad), 0);
        EXPECT_EQ(g->getLastFormat(bad), VIDEO_FORMAT_MJPEG);
    }
    EXPECT_EQ(readConfig(), before);
    EXPECT_EQ(g->getCurrentScene(QStringLiteral("Safe")), 1);
}

// Each thread has a device and a profile of its own and can therefore expect to read back exactly
// what it just wrote. DisplayTechType is written by all of them to make them collide on one key;
// its value is not checked, as another thread may have changed it.
TEST(GlobalSettings, UsedFromSeveralThreadsAtOnce)
{
    GlobalSettingController* g = GlobalSettingController::singleton();
    constexpr int kThreads = 4;
    constexpr int kRounds = 60;
    // The threads only count mismatches, and the main thread judges the total once they have
    // ended.
    std::atomic<int> wrong{0};
    std::atomic<int> finished{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // The loop counter is captured by value because it changes while the threads run. The rest
        // is captured by reference, which holds because the threads are joined before these
        // variables go out of scope.
        threads.emplace_back([&, t] {
            const QString device = QStringLiteral("ThreadDevice%1").arg(t);
            const QString profile = QStringLiteral("ThreadProfile%1").arg(t);
            const int zero = 0;
            const bool no = false;
            for (int i = 0; i < kRounds; ++i) {
                // Width carries the thread and height the round, so a value from another thread or
                // from an earlier round differs from the expected one.
                g->setLastResolution(device, QSize(t, i));
                g->setCurrentScene(profile, i);
                // The base size 0x0 keeps the offsets from being rescaled, so x and y must come
                // back as i and t.
                g->setEptzDetail(profile, device, 1, i, t, 100, zero, zero, zero, no, 0, 0);
                g->setDisplayTechType(i);
                if (g->getLastResolution(device) != QSize(t, i) || g->getCurrentScene(profile) != i) {
                    ++wrong;
                }
                Preset p = readPreset(profile, device, 1, 0, 0);
                if (p.x != i || p.y != t) {
                    ++wrong;
                }
                (void)g->getStyleName();
            }
            // This must stay the last step of the thread: once all four have counted themselves,
            // the main thread stops processing events.
            ++finished;
        });
    }
    // The main thread delivers the store's deferred writes meanwhile.
    while (finished.load() < kThreads) {
        QCoreApplication::processEvents();
        std::this_thread::yield();
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(wrong.load(), 0);
    for (int t = 0; t < kThreads; ++t) {
        // The last round is 59, so thread 2, for example, must leave the size 2x59.
        EXPECT_EQ(g->getLastResolution(QStringLiteral("ThreadDevice%1").arg(t)), QSize(t, kRounds - 1));
    }
}

// This hook decides between the two roles of the program. It returns false in a normal run; in the
// child started by the test it prints the store, sets the exit code to 0 and returns true. It does
// not end the process itself.
bool describeStoreAndExit(int& code)
{
    if (!qEnvironmentVariableIsSet("LUMI_TEST_DESCRIBE_STORE")) {
        return false;
    }
    // The stream is buffered and writes out the rest when it is destroyed on return, so no
    // explicit flush is needed.
    QTextStream out(stdout);
    // Without a fixed codec Qt 5 would use the locale's, and under a plain C locale "Büro 2" could
    // reach the parent damaged.
    out.setCodec("UTF-8");
    for (const QString& line : describeStore()) {
        out << line << "\n";
    }
    code = 0;
    return true;
}

} // namespace

// The hook is handed over here so that the child process can answer with the store's content
// instead of the tests.
int main(int argc, char** argv)
{
    return lumi::test::runSettingsTests(argc, argv, &describeStoreAndExit);
}
