// The member account store on a fresh application-data folder, with its tokens kept in
// "uinfo.ini" (the secret store is switched off in "config.ini", and the session bus points
// at a socket that does not exist, so no test can reach the user's own secret store).
#include <gtest/gtest.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStringList>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <cstdlib>
#include <memory>

#include "ServiceSettings.h"
#include "SettingsTestSupport.h"
#include "UserAccountController.h"

namespace {

using lumi::test::appDataFolder;
using lumi::test::sectionLines;

QString accountPath()
{
    return appDataFolder() + QStringLiteral("/uinfo.ini");
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& content, mode_t mode)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
    file.close();
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
}

mode_t permissionBits(const QString& path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0) {
        return 07777;
    }
    return info.st_mode & 07777;
}

// The raw value of `key` in the "UInfo" section, read by a settings object of its own.
QVariant storedValue(const QString& path, const QString& key)
{
    QSettings settings(path, QSettings::IniFormat);
    settings.setIniCodec("UTF-8");
    return settings.value(QStringLiteral("UInfo/") + key);
}

struct Stored {
    QString account, password, access, refresh, email, name;
    bool autoLogin = true;
};

Stored readAll(UserAccountController& store)
{
    Stored s;
    store.getTessalineUserInfo(s.account, s.password);
    store.getTokenInfo(s.access, s.refresh);
    store.getUserInfo(s.email, s.name);
    s.autoLogin = store.getAutoLogin();
    return s;
}

void expectStored(const Stored& actual, const Stored& expected)
{
    EXPECT_EQ(actual.account, expected.account);
    EXPECT_EQ(actual.password, expected.password);
    EXPECT_EQ(actual.access, expected.access);
    EXPECT_EQ(actual.refresh, expected.refresh);
    EXPECT_EQ(actual.email, expected.email);
    EXPECT_EQ(actual.name, expected.name);
    EXPECT_EQ(actual.autoLogin, expected.autoLogin);
}

// Runs first (the singleton is created here): a first run reads every default and writes no file.
TEST(UserAccountStore, FirstRunReadsDefaultsAndCreatesNoFile)
{
    UserAccountController* store = UserAccountController::singleton();
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(UserAccountController::singleton(), store);
    EXPECT_FALSE(store->bIsLogin);
    EXPECT_FALSE(store->tokensInSecretStore());
    EXPECT_EQ(QFileInfo(store->fileName()).absoluteFilePath(), QFileInfo(accountPath()).absoluteFilePath());

    Stored s;
    s.password = QStringLiteral("not read");
    s.account = QStringLiteral("not read");
    s.access = s.refresh = s.email = s.name = QStringLiteral("not read");
    store->getTessalineUserInfo(s.account, s.password);
    store->getTokenInfo(s.access, s.refresh);
    store->getUserInfo(s.email, s.name);
    s.autoLogin = store->getAutoLogin();
    expectStored(s, Stored{});
    EXPECT_FALSE(QFileInfo::exists(accountPath()));
}

TEST(UserAccountStore, EveryValueRoundTripsExceptThePasswordWhichIsNeverWritten)
{
    UserAccountController* store = UserAccountController::singleton();
    const QString password = QStringLiteral("p@ss=wörd;\"#1 ");
    const QString access = QStringLiteral("eyJhbGciOi.J9=+/x");
    const QString refresh = QStringLiteral("r-7f3c,9a");
    store->setTessalineUserInfo(QStringLiteral("john@x.org"), password);
    store->setTokenInfo(access, refresh);
    store->setUserInfo(QStringLiteral("john@x.org"), QStringLiteral("John Ünal"));
    store->setAutoLogin(false);

    Stored expected;
    expected.account = QStringLiteral("john@x.org");
    expected.password = QString();
    expected.access = access;
    expected.refresh = refresh;
    expected.email = QStringLiteral("john@x.org");
    expected.name = QStringLiteral("John Ünal");
    expected.autoLogin = false;
    expectStored(readAll(*store), expected);

    // What the file holds, read without the store (written at once, not at the next event).
    const QString path = accountPath();
    const QByteArray text = readFile(path);
    EXPECT_FALSE(text.contains("wörd")) << text.constData();
    EXPECT_FALSE(text.contains("p@ss")) << text.constData();
    const QStringList lines = sectionLines(text, QStringLiteral("UInfo"));
    EXPECT_TRUE(lines.contains(QStringLiteral("TessalinePassword="))) << lines.join('\n').toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("isAutoLogin=false"))) << lines.join('\n').toStdString();
    const struct {
        const char* key;
        QString value;
    } rows[] = {
        {"TessalineAccount", QStringLiteral("john@x.org")},
        {"TessalinePassword", QString()},
        {"TessalineAccessTokenInfo", access},
        {"TessalineRefreshTokenInfo", refresh},
        {"UserInfoEmail", QStringLiteral("john@x.org")},
        {"UserInfoName", QStringLiteral("John Ünal")},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(storedValue(path, QLatin1String(row.key)).toString(), row.value) << row.key;
    }
    EXPECT_EQ(permissionBits(path), mode_t(0600));
    // Nothing but the group "UInfo"; the signed-in flag is never stored.
    EXPECT_EQ(lines.size(), 7) << lines.join('\n').toStdString();
    QSettings raw(path, QSettings::IniFormat);
    EXPECT_EQ(raw.childGroups(), QStringList{QStringLiteral("UInfo")});
}

TEST(UserAccountStore, EmptyTokensLeaveTheOtherKeysAsTheyWere)
{
    UserAccountController* store = UserAccountController::singleton();
    store->setTessalineUserInfo(QStringLiteral("ann@y.net"), QStringLiteral("secret"));
    store->setUserInfo(QStringLiteral("ann@y.net"), QStringLiteral("Ann"));
    store->setAutoLogin(true);
    store->setTokenInfo(QStringLiteral("a1"), QStringLiteral("r1"));
    store->setTokenInfo(QString(), QString());

    Stored expected;
    expected.account = QStringLiteral("ann@y.net");
    expected.email = QStringLiteral("ann@y.net");
    expected.name = QStringLiteral("Ann");
    expected.autoLogin = true;
    expectStored(readAll(*store), expected);
    const QStringList lines = sectionLines(readFile(accountPath()), QStringLiteral("UInfo"));
    EXPECT_TRUE(lines.contains(QStringLiteral("TessalineAccessTokenInfo="))) << lines.join('\n').toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("TessalineRefreshTokenInfo="))) << lines.join('\n').toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("TessalineAccount=ann@y.net"))) << lines.join('\n').toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("isAutoLogin=true"))) << lines.join('\n').toStdString();
}

// A second store on the same file stands for the next run of the program.
TEST(UserAccountStore, SignedInFlagStartsFalseInTheNextRunWhateverTheFileHolds)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("uinfo.ini"));
    {
        UserAccountController first(path, false);
        first.bIsLogin = true;
        first.setUserInfo(QStringLiteral("e@f.org"), QStringLiteral("E"));
        first.setTokenInfo(QStringLiteral("acc"), QStringLiteral("ref"));
    }
    UserAccountController next(path, false);
    EXPECT_FALSE(next.bIsLogin);
    Stored expected;
    expected.email = QStringLiteral("e@f.org");
    expected.name = QStringLiteral("E");
    expected.access = QStringLiteral("acc");
    expected.refresh = QStringLiteral("ref");
    expectStored(readAll(next), expected);
}

// A file of an older version: readable by everyone and holding the typed password.
TEST(UserAccountStore, AnOlderFileLosesItsPasswordAndIsLimitedToItsOwner)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("uinfo.ini"));
    writeFile(path,
              "[UInfo]\nTessalineAccount=old@x.org\nTessalinePassword=hunter2\n"
              "TessalineAccessTokenInfo=oldaccess\nTessalineRefreshTokenInfo=oldrefresh\n"
              "UserInfoEmail=old@x.org\nUserInfoName=Old\nisAutoLogin=false\n",
              0644);
    UserAccountController store(path, false);
    Stored expected;
    expected.account = QStringLiteral("old@x.org");
    expected.access = QStringLiteral("oldaccess");
    expected.refresh = QStringLiteral("oldrefresh");
    expected.email = QStringLiteral("old@x.org");
    expected.name = QStringLiteral("Old");
    expected.autoLogin = false;
    expectStored(readAll(store), expected);
    EXPECT_FALSE(readFile(path).contains("hunter2"));
    EXPECT_EQ(storedValue(path, QStringLiteral("TessalinePassword")), QVariant(QString()));
    EXPECT_EQ(permissionBits(path), mode_t(0600));
}

// The file is created for its owner only, whatever the process's file-creation mask allows.
TEST(UserAccountStore, ANewFileIsOwnerOnlyUnderAPermissiveMask)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("sub/uinfo.ini"));
    const mode_t previous = ::umask(0);
    {
        UserAccountController store(path, false);
        store.setAutoLogin(true);
        EXPECT_EQ(permissionBits(path), mode_t(0600));
        store.setTokenInfo(QStringLiteral("a"), QStringLiteral("b"));
        EXPECT_EQ(permissionBits(path), mode_t(0600));
    }
    ::umask(previous);
    EXPECT_EQ(permissionBits(path), mode_t(0600));
}

// The secret store is asked for but cannot be reached: the tokens stay in the owner-only file.
TEST(UserAccountStore, WithoutAReachableSecretStoreTheTokensStayInTheFile)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("uinfo.ini"));
    UserAccountController store(path, true, QStringLiteral("lumiscope-account-test"));
    EXPECT_FALSE(store.tokensInSecretStore());
    store.setTokenInfo(QStringLiteral("acc-1"), QStringLiteral("ref-1"));
    QString access;
    QString refresh;
    store.getTokenInfo(access, refresh);
    EXPECT_EQ(access, QStringLiteral("acc-1"));
    EXPECT_EQ(refresh, QStringLiteral("ref-1"));
    EXPECT_EQ(storedValue(path, QStringLiteral("TessalineAccessTokenInfo")).toString(), QStringLiteral("acc-1"));
    EXPECT_EQ(storedValue(path, QStringLiteral("TessalineRefreshTokenInfo")).toString(), QStringLiteral("ref-1"));
    EXPECT_EQ(permissionBits(path), mode_t(0600));
}

TEST(UserAccountStore, WithoutASessionBusTheSecretStoreIsNotAsked)
{
    // Outside a desktop session asking would start a bus and a secret service of its own
    // that nobody unlocks; the store must not wait for that.
    // No address at all, and the address the program sets at start-up outside a session.
    const QByteArray saved = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    for (const QByteArray& address : {QByteArray(), QByteArray("disabled:")}) {
        if (address.isEmpty()) {
            qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        } else {
            qputenv("DBUS_SESSION_BUS_ADDRESS", address);
        }
        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        const QString path = folder.filePath(QStringLiteral("uinfo.ini"));
        QElapsedTimer clock;
        clock.start();
        {
            UserAccountController store(path, true, QStringLiteral("lumiscope-account-test"));
            EXPECT_FALSE(store.tokensInSecretStore()) << address.constData();
            store.setTokenInfo(QStringLiteral("acc-2"), QStringLiteral("ref-2"));
        }
        EXPECT_LT(clock.elapsed(), 30000); // far below the secret store's own wait
        qputenv("DBUS_SESSION_BUS_ADDRESS", saved);
        EXPECT_EQ(storedValue(path, QStringLiteral("TessalineAccessTokenInfo")).toString(), QStringLiteral("acc-2"));
        EXPECT_EQ(storedValue(path, QStringLiteral("TessalineRefreshTokenInfo")).toString(), QStringLiteral("ref-2"));
    }
}

} // namespace

int main(int argc, char** argv)
{
    // No test may reach the session bus of the user running them.
    QTemporaryDir noBus;
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + QFile::encodeName(noBus.path()) + "/no-bus");
    QCoreApplication app(argc, argv);
    lumi::applyApplicationIdentity();
    QDir(appDataFolder()).removeRecursively();
    // The program's store keeps its tokens in the file.
    ServiceSettings::setValue(QStringLiteral("MemberTokensInSecretStore"), false);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
