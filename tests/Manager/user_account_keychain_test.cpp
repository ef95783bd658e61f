// The member account store with its tokens in a secret store: a private session bus of its
// own (dbus-daemon) with GNOME Keyring's Secret Service on a new, unlocked keyring in a
// temporary home. Skipped where no such service can be started; the user's own bus and
// keyrings are never reached.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLibrary>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <cstdio>
#include <memory>

#include <qt5keychain/keychain.h>

#include "AppIdentity.h"
#include "UserAccountController.h"

namespace {

const QString kService = QStringLiteral("lumiscope-account-test");
// Why the secret store is not there; empty while it runs.
QString skipReason;

// A secret read straight through QtKeychain, beside the store: the value, or a null string
// when there is no entry. Fails the test on any other outcome.
QString secretOf(const QString& key)
{
    QKeychain::ReadPasswordJob job(kService);
    job.setAutoDelete(false);
    job.setKey(key);
    QEventLoop loop;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    job.start();
    loop.exec();
    if (job.error() == QKeychain::EntryNotFound) {
        return QString();
    }
    EXPECT_EQ(job.error(), QKeychain::NoError) << job.errorString().toStdString();
    return job.textData();
}

QString fileValue(const QString& path, const QString& key)
{
    QSettings settings(path, QSettings::IniFormat);
    settings.setIniCodec("UTF-8");
    return settings.value(QStringLiteral("UInfo/") + key, QStringLiteral("<absent>")).toString();
}

QByteArray fileText(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void tokensOf(UserAccountController& store, QString& access, QString& refresh)
{
    access = refresh = QStringLiteral("not read");
    store.getTokenInfo(access, refresh);
}

class SecretStoreAccount : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!skipReason.isEmpty()) {
            GTEST_SKIP() << "no Secret Service for the test: " << skipReason.toStdString();
        }
        ASSERT_TRUE(folder.isValid());
        path = folder.filePath(QStringLiteral("uinfo.ini"));
    }
    QTemporaryDir folder;
    QString path;
};

TEST_F(SecretStoreAccount, TokensLiveInTheSecretStoreAndTheFileKeepsEmptyKeys)
{
    const QString access = QStringLiteral("tok-A-93f1=+/");
    const QString refresh = QStringLiteral("tok-R-5c2e");
    {
        UserAccountController store(path, true, kService);
        ASSERT_TRUE(store.tokensInSecretStore());
        store.setTessalineUserInfo(QStringLiteral("sam@x.org"), QStringLiteral("typed"));
        store.setTokenInfo(access, refresh);
        QString a;
        QString r;
        tokensOf(store, a, r);
        EXPECT_EQ(a, access);
        EXPECT_EQ(r, refresh);
    }
    EXPECT_EQ(secretOf(QStringLiteral("TessalineAccessTokenInfo")), access);
    EXPECT_EQ(secretOf(QStringLiteral("TessalineRefreshTokenInfo")), refresh);
    EXPECT_EQ(fileValue(path, QStringLiteral("TessalineAccessTokenInfo")), QString());
    EXPECT_EQ(fileValue(path, QStringLiteral("TessalineRefreshTokenInfo")), QString());
    EXPECT_EQ(fileValue(path, QStringLiteral("TessalinePassword")), QString());
    EXPECT_FALSE(fileText(path).contains("tok-")) << fileText(path).constData();

    // The next run reads them back from the secret store.
    UserAccountController next(path, true, kService);
    ASSERT_TRUE(next.tokensInSecretStore());
    QString a;
    QString r;
    tokensOf(next, a, r);
    EXPECT_EQ(a, access);
    EXPECT_EQ(r, refresh);

    // Logging out removes both entries.
    next.setTokenInfo(QString(), QString());
    tokensOf(next, a, r);
    EXPECT_TRUE(a.isEmpty());
    EXPECT_TRUE(r.isEmpty());
    EXPECT_TRUE(secretOf(QStringLiteral("TessalineAccessTokenInfo")).isNull());
    EXPECT_TRUE(secretOf(QStringLiteral("TessalineRefreshTokenInfo")).isNull());
    UserAccountController third(path, true, kService);
    tokensOf(third, a, r);
    EXPECT_TRUE(a.isEmpty());
    EXPECT_TRUE(r.isEmpty());
}

// A run without the secret store left the tokens in the file; the next run with it moves them.
TEST_F(SecretStoreAccount, TokensLeftInTheFileMoveIntoTheSecretStore)
{
    {
        UserAccountController fileOnly(path, false, kService);
        fileOnly.setUserInfo(QStringLiteral("lee@x.org"), QStringLiteral("Lee"));
        fileOnly.setTokenInfo(QStringLiteral("tok-A-file"), QStringLiteral("tok-R-file"));
        EXPECT_FALSE(fileOnly.tokensInSecretStore());
    }
    EXPECT_EQ(fileValue(path, QStringLiteral("TessalineAccessTokenInfo")), QStringLiteral("tok-A-file"));
    // The secret store is not touched while it is switched off.
    EXPECT_TRUE(secretOf(QStringLiteral("TessalineAccessTokenInfo")).isNull());

    UserAccountController store(path, true, kService);
    ASSERT_TRUE(store.tokensInSecretStore());
    QString a;
    QString r;
    tokensOf(store, a, r);
    EXPECT_EQ(a, QStringLiteral("tok-A-file"));
    EXPECT_EQ(r, QStringLiteral("tok-R-file"));
    EXPECT_EQ(secretOf(QStringLiteral("TessalineAccessTokenInfo")), QStringLiteral("tok-A-file"));
    EXPECT_EQ(secretOf(QStringLiteral("TessalineRefreshTokenInfo")), QStringLiteral("tok-R-file"));
    EXPECT_FALSE(fileText(path).contains("tok-")) << fileText(path).constData();
    EXPECT_EQ(fileValue(path, QStringLiteral("UserInfoName")), QStringLiteral("Lee"));
    store.setTokenInfo(QString(), QString());
}

// The private bus and the keyring daemon on it, started by this program and ended by it.
class PrivateSecretService {
public:
    ~PrivateSecretService()
    {
        for (QProcess* process : {&keyring, &bus}) {
            if (process->state() != QProcess::NotRunning) {
                process->terminate();
                if (!process->waitForFinished(5000)) {
                    process->kill();
                    process->waitForFinished(5000);
                }
            }
        }
    }

    // Empty when the service runs; otherwise why it could not be started.
    QString start()
    {
        const QString busDaemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        const QString keyringDaemon = QStandardPaths::findExecutable(QStringLiteral("gnome-keyring-daemon"));
        if (busDaemon.isEmpty() || keyringDaemon.isEmpty()) {
            return QStringLiteral("dbus-daemon or gnome-keyring-daemon is not installed");
        }
        QLibrary libsecret(QStringLiteral("secret-1"), 0);
        if (!libsecret.load()) {
            return QStringLiteral("libsecret-1 is not installed (QtKeychain's Secret Service back end)");
        }
        // The daemons get a home of their own: the keyring files, the runtime folder (0700)
        // and every other folder they might use lie inside it.
        if (!home.isValid()) {
            return QStringLiteral("no temporary folder");
        }
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        const QString runtime = home.filePath(QStringLiteral("runtime"));
        QDir().mkpath(runtime);
        QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        environment.insert(QStringLiteral("HOME"), home.path());
        environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        bus.setProcessEnvironment(environment);
        bus.setProgram(busDaemon);
        bus.setArguments({QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--nopidfile"),
                          QStringLiteral("--print-address=1")});
        bus.start();
        if (!bus.waitForStarted(10000)) {
            return QStringLiteral("dbus-daemon did not start");
        }
        QElapsedTimer clock;
        clock.start();
        while (!bus.canReadLine() && clock.elapsed() < 20000 && bus.state() == QProcess::Running) {
            bus.waitForReadyRead(500);
        }
        const QByteArray address = bus.readLine().trimmed();
        if (address.isEmpty()) {
            return QStringLiteral("dbus-daemon gave no address");
        }
        qputenv("DBUS_SESSION_BUS_ADDRESS", address);

        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QString::fromUtf8(address));
        keyring.setProcessEnvironment(environment);
        keyring.setProgram(keyringDaemon);
        // A new login keyring, created unlocked with this password, becomes the default
        // collection.
        keyring.setArguments({QStringLiteral("--foreground"), QStringLiteral("--unlock"),
                              QStringLiteral("--components=secrets")});
        keyring.start();
        if (!keyring.waitForStarted(10000)) {
            return QStringLiteral("gnome-keyring-daemon did not start");
        }
        keyring.write("lumiscope-test-keyring");
        keyring.waitForBytesWritten(10000); // no event loop runs here to flush it
        keyring.closeWriteChannel();

        QDBusConnection connection = QDBusConnection::sessionBus();
        if (!connection.isConnected()) {
            return QStringLiteral("cannot connect to the private bus");
        }
        clock.restart();
        while (clock.elapsed() < 20000) {
            if (connection.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.secrets"))) {
                return QString();
            }
            if (keyring.state() != QProcess::Running) {
                return QStringLiteral("gnome-keyring-daemon ended: ") +
                       QString::fromLocal8Bit(keyring.readAllStandardError()).trimmed();
            }
            QThread::msleep(50);
        }
        return QStringLiteral("no Secret Service appeared on the private bus: ") +
               QString::fromLocal8Bit(keyring.readAllStandardError()).trimmed();
    }

private:
    QTemporaryDir home;
    QProcess bus;
    QProcess keyring;
};

} // namespace

int main(int argc, char** argv)
{
    // The store must pick the Secret Service, whatever desktop the test was started from.
    for (const char* name : {"XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION", "KDE_SESSION_VERSION"}) {
        qunsetenv(name);
    }
    // Until the private bus runs, nothing may reach the user's.
    QTemporaryDir noBus;
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + QFile::encodeName(noBus.path()) + "/no-bus");
    QCoreApplication app(argc, argv);
    lumi::applyApplicationIdentity();
    ::testing::InitGoogleTest(&argc, argv);
    PrivateSecretService service;
    skipReason = service.start();
    if (!skipReason.isEmpty()) {
        std::printf("no Secret Service: %s\n", qPrintable(skipReason));
    }
    return RUN_ALL_TESTS();
}
