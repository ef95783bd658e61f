#include "UserAccountController.h"
#include "SessionBus.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QMutex>
#include <QMutexLocker>
#include <QSettings>
#include <QStandardPaths>
#include <QTimer>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "GuardedSettings.h"
#include "ServiceSettings.h"

#include <qt5keychain/keychain.h>

namespace {
Q_LOGGING_CATEGORY(lcUserAccount, "lumi.account")

UserAccountController* pUserAccountController = nullptr;
QMutex m_Lock; // creation of the instance

const QString kGroup = QStringLiteral("UInfo");
const QString kAccount = QStringLiteral("TessalineAccount");
const QString kPassword = QStringLiteral("TessalinePassword");
const QString kAccessToken = QStringLiteral("TessalineAccessTokenInfo");
const QString kRefreshToken = QStringLiteral("TessalineRefreshTokenInfo");
const QString kEmail = QStringLiteral("UserInfoEmail");
const QString kName = QStringLiteral("UserInfoName");
const QString kAutoLogin = QStringLiteral("isAutoLogin");

// The secret store may ask the user to unlock it; a generous bound keeps a store that never
// answers from stopping the program.
constexpr int kSecretStoreWaitMs = 60000;

QString defaultFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/uinfo.ini");
}

// Creates the file (and its folder) when it is missing and limits it to its owner. QSettings
// writes through QSaveFile, which gives the new file the permissions of the old one, so the
// file stays 0600 across writes.
bool restrictToOwner(const QString& path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        qCWarning(lcUserAccount) << "could not create the account file" << path;
        return false;
    }
    const bool restricted = ::fchmod(fd, 0600) == 0;
    ::close(fd);
    if (!restricted) {
        qCWarning(lcUserAccount) << "could not restrict the account file to its owner" << path;
    }
    return restricted;
}

// One secret store job run to its end (or the bound). The job deletes itself when it
// finishes, also after the bound has passed. False with `error` set when it failed.
struct SecretJobResult {
    bool finished = false;
    QKeychain::Error error = QKeychain::OtherError;
    QString errorString;
    QString text;
};

SecretJobResult runSecretJob(QKeychain::Job* job)
{
    SecretJobResult result;
    if (!QCoreApplication::instance()) {
        // The jobs need an event loop of the application.
        result.errorString = QStringLiteral("no application object");
        delete job;
        return result;
    }
    QEventLoop loop;
    QObject::connect(job, &QKeychain::Job::finished, &loop, [&result, &loop](QKeychain::Job* done) {
        result.finished = true;
        result.error = done->error();
        result.errorString = done->errorString();
        if (auto* read = qobject_cast<QKeychain::ReadPasswordJob*>(done)) {
            result.text = read->textData();
        }
        loop.quit();
    });
    QTimer::singleShot(kSecretStoreWaitMs, &loop, &QEventLoop::quit);
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    job->start();
    if (!result.finished) {
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    if (!result.finished) {
        result.errorString = QStringLiteral("no answer from the secret store");
    }
    return result;
}

// The value stored for `key` in the secret store: true with `value` set when it was read or
// there is no entry (empty value), false when the store could not be used.
bool readSecret(const QString& service, const QString& key, QString& value)
{
    auto* job = new QKeychain::ReadPasswordJob(service);
    job->setKey(key);
    const SecretJobResult result = runSecretJob(job);
    if (result.finished && result.error == QKeychain::NoError) {
        value = result.text;
        return true;
    }
    if (result.finished && result.error == QKeychain::EntryNotFound) {
        value.clear();
        return true;
    }
    qCInfo(lcUserAccount) << "secret store not usable:" << result.errorString;
    return false;
}

// Stores `value` under `key`, or removes the entry when `value` is empty.
bool writeSecret(const QString& service, const QString& key, const QString& value)
{
    SecretJobResult result;
    if (value.isEmpty()) {
        auto* job = new QKeychain::DeletePasswordJob(service);
        job->setKey(key);
        result = runSecretJob(job);
        if (result.finished && result.error == QKeychain::EntryNotFound) {
            return true;
        }
    } else {
        auto* job = new QKeychain::WritePasswordJob(service);
        job->setKey(key);
        job->setTextData(value);
        result = runSecretJob(job);
    }
    if (result.finished && result.error == QKeychain::NoError) {
        return true;
    }
    qCWarning(lcUserAccount) << "could not write" << key << "to the secret store:" << result.errorString;
    return false;
}

} // namespace

UserAccountController* UserAccountController::singleton()
{
    QMutexLocker locker(&m_Lock);
    if (!pUserAccountController) {
        pUserAccountController = new UserAccountController();
    }
    return pUserAccountController;
}

UserAccountController::UserAccountController()
{
    m_secretService = QCoreApplication::applicationName();
    m_tokensInSecretStore = ServiceSettings::value(QStringLiteral("MemberTokensInSecretStore"), true).toBool();
    open(defaultFilePath());
}

UserAccountController::UserAccountController(const QString& fileName, bool useSecretStore,
                                             const QString& secretService)
{
    m_secretService = secretService.isEmpty() ? QCoreApplication::applicationName() : secretService;
    m_tokensInSecretStore = useSecretStore;
    open(fileName);
}

UserAccountController::~UserAccountController()
{
    delete m_pSettings;
}

void UserAccountController::open(const QString& fileName)
{
    m_pSettings = new QSettings(fileName, QSettings::IniFormat);
    m_pSettings->setIniCodec("UTF-8");
    m_pSettings->beginGroup(kGroup);

    bool dirty = false;
    if (!m_pSettings->value(kPassword, QString()).toString().isEmpty()) {
        // Left by a version that kept the typed password.
        m_pSettings->setValue(kPassword, QString());
        dirty = true;
    }
    if (m_tokensInSecretStore && !lumi::hasSessionBus()) {
        // No desktop session: asking would start a bus of its own and a secret service that
        // nobody can unlock, and the program would wait for it.
        qCInfo(lcUserAccount) << "no session bus: the secret store is not asked";
        m_tokensInSecretStore = false;
    }
    if (m_tokensInSecretStore && loadTokensFromSecretStore()) {
        dirty = true;
    }
    if (QFileInfo::exists(fileName)) {
        // Whatever an older version left readable to others.
        restrictToOwner(fileName);
    }
    if (dirty) {
        writeFile();
    }
    qCInfo(lcUserAccount) << "member tokens are kept in" << (m_tokensInSecretStore ? "the secret store" : "the account file");
}

bool UserAccountController::loadTokensFromSecretStore()
{
    QString access;
    QString refresh;
    if (!readSecret(m_secretService, kAccessToken, access) || !readSecret(m_secretService, kRefreshToken, refresh)) {
        m_tokensInSecretStore = false;
        return false;
    }
    const QString fileAccess = m_pSettings->value(kAccessToken, QString()).toString();
    const QString fileRefresh = m_pSettings->value(kRefreshToken, QString()).toString();
    if (!fileAccess.isEmpty() || !fileRefresh.isEmpty()) {
        // A run without the secret store left its tokens in the file: they are the newer ones.
        if (!writeSecret(m_secretService, kAccessToken, fileAccess) ||
            !writeSecret(m_secretService, kRefreshToken, fileRefresh)) {
            m_tokensInSecretStore = false;
            return false;
        }
        access = fileAccess;
        refresh = fileRefresh;
        qCInfo(lcUserAccount) << "member tokens moved from the account file to the secret store";
    }
    m_accessToken = access;
    m_refreshToken = refresh;
    if (fileAccess.isEmpty() && fileRefresh.isEmpty()) {
        return false;
    }
    // The file keeps its keys, empty.
    m_pSettings->setValue(kAccessToken, QString());
    m_pSettings->setValue(kRefreshToken, QString());
    return true;
}

bool UserAccountController::writeFile()
{
    const QString path = m_pSettings->fileName();
    if (!lumi::replaceSettingsLink(path)) {
        return false;
    }
    restrictToOwner(path);
    m_pSettings->sync();
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return lumi::reportSettingsStatus(*m_pSettings);
}

QString UserAccountController::fileName() const
{
    return m_pSettings->fileName();
}

void UserAccountController::setTessalineUserInfo(QString account, QString password)
{
    Q_UNUSED(password); // never kept: the refresh token keeps the member logged in
    m_pSettings->setValue(kAccount, account);
    m_pSettings->setValue(kPassword, QString());
    writeFile();
}

void UserAccountController::getTessalineUserInfo(QString& account, QString& password)
{
    account = m_pSettings->value(kAccount, QString()).toString();
    password = m_pSettings->value(kPassword, QString()).toString();
}

void UserAccountController::setTokenInfo(QString accessToken, QString refreshToken)
{
    if (m_tokensInSecretStore) {
        if (writeSecret(m_secretService, kAccessToken, accessToken) &&
            writeSecret(m_secretService, kRefreshToken, refreshToken)) {
            m_accessToken = accessToken;
            m_refreshToken = refreshToken;
            m_pSettings->setValue(kAccessToken, QString());
            m_pSettings->setValue(kRefreshToken, QString());
            writeFile();
            return;
        }
        // Keep the log-in rather than lose it: the tokens go to the owner-only file for the
        // rest of this run and move back into the secret store when it answers again.
        qCWarning(lcUserAccount) << "the secret store refused the member tokens; they are kept in the account file";
        m_tokensInSecretStore = false;
        m_accessToken.clear();
        m_refreshToken.clear();
    }
    m_pSettings->setValue(kAccessToken, accessToken);
    m_pSettings->setValue(kRefreshToken, refreshToken);
    writeFile();
}

void UserAccountController::getTokenInfo(QString& accessToken, QString& refreshToken)
{
    if (m_tokensInSecretStore) {
        accessToken = m_accessToken;
        refreshToken = m_refreshToken;
        return;
    }
    accessToken = m_pSettings->value(kAccessToken, QString()).toString();
    refreshToken = m_pSettings->value(kRefreshToken, QString()).toString();
}

void UserAccountController::setUserInfo(QString email, QString name)
{
    m_pSettings->setValue(kEmail, email);
    m_pSettings->setValue(kName, name);
    writeFile();
}

void UserAccountController::getUserInfo(QString& email, QString& name)
{
    email = m_pSettings->value(kEmail, QString()).toString();
    name = m_pSettings->value(kName, QString()).toString();
}

void UserAccountController::setAutoLogin(bool autoLogin)
{
    m_pSettings->setValue(kAutoLogin, autoLogin);
    writeFile();
}

bool UserAccountController::getAutoLogin()
{
    return m_pSettings->value(kAutoLogin, true).toBool();
}
