/*
 * Gives typed access to one group of an INI file and decides which local files count as part of
 * the bundled catalogue. The typed readers go through value() with their own defaults, and the
 * bundled address and the containment check both build on bundledEffectCatalogueFolder().
 */
#include "ServiceSettings.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QTextCodec>

namespace ServiceSettings {

namespace {

const char kGroup[] = "Services";

} // namespace

// The folder depends on the organisation and application names, so these must be set before the
// first call.
QString configPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/config.ini");
}

QVariant value(const QString& key, const QVariant& defaultValue)
{
    // A handle per call: QSettings shares one image of the file per process, so this reads
    // what the settings stores wrote, and a handle of its own needs no lock.
    QSettings settings(configPath(), QSettings::IniFormat);
    // Set before any key is read, so that non-ASCII text is decoded as UTF-8.
    settings.setIniCodec(QTextCodec::codecForName("UTF-8"));
    settings.beginGroup(QLatin1String(kGroup));
    return settings.value(key, defaultValue);
}

void setValue(const QString& key, const QVariant& newValue)
{
    QSettings settings(configPath(), QSettings::IniFormat);
    settings.setIniCodec(QTextCodec::codecForName("UTF-8"));
    settings.beginGroup(QLatin1String(kGroup));
    settings.setValue(key, newValue);
    // Writes the change out before returning.
    settings.sync();
}

bool discoveryResponderEnabled()
{
    return value(QStringLiteral("DiscoveryResponder"), false).toBool();
}

QString discoveryHardwareAddress()
{
    return value(QStringLiteral("DiscoveryHardwareAddress"), QStringLiteral("4C:55:4D:49:53:43")).toString();
}

QString discoveryIdentifier()
{
    return value(QStringLiteral("DiscoveryIdentifier"),
                 QStringLiteral("THVtaXNjb3BlIGRpc2NvdmVyeSByZXNwb25kZXIgaWRlbnQu"))
        .toString();
}

QString effectCatalogueUrl()
{
    return value(QStringLiteral("EffectCatalogueUrl"),
                 QStringLiteral("https://download.lumiscope.app/interaction/face/facelist.json"))
        .toString();
}

bool allowLoopbackHttp()
{
    return value(QStringLiteral("AllowLoopbackHttp"), false).toBool();
}

QString bundledEffectCatalogueFolder()
{
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/../Resources/EffectCatalogue");
    // The folder counts only if its catalogue list exists, so callers need to test just for an
    // empty result.
    if (!QFileInfo(folder + QStringLiteral("/interaction/face/facelist.json")).isFile()) {
        return QString();
    }
    return QFileInfo(folder).canonicalFilePath();
}

QString bundledEffectServerUrl()
{
    const QString folder = bundledEffectCatalogueFolder();
    return folder.isEmpty() ? QString() : QUrl::fromLocalFile(folder).toString();
}

bool isInsideBundledEffectCatalogue(const QUrl& url)
{
    if (!url.isValid() || !url.isLocalFile() || !url.host().isEmpty()) {
        return false;
    }
    const QString folder = bundledEffectCatalogueFolder();
    // The real path: neither ".." nor a link leads out of the folder.
    const QString file = QFileInfo(url.toLocalFile()).canonicalFilePath();
    // The added slash stops a sibling such as "EffectCatalogueOld" from matching. The folder must
    // be tested for empty, as "/" alone would be a prefix of every absolute path; a file that does
    // not exist has an empty canonical path and fails too.
    return !folder.isEmpty() && !file.isEmpty() && file.startsWith(folder + QLatin1Char('/')) &&
           QFileInfo(file).isFile();
}

} // namespace ServiceSettings
