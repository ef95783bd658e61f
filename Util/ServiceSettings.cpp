#include "ServiceSettings.h"

#include <QSettings>
#include <QStandardPaths>
#include <QTextCodec>

namespace ServiceSettings {

namespace {

const char kGroup[] = "Services";

} // namespace

QString configPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/config.ini");
}

QVariant value(const QString& key, const QVariant& defaultValue)
{
    // A handle per call: QSettings shares one image of the file per process, so this reads
    // what the settings stores wrote, and a handle of its own needs no lock.
    QSettings settings(configPath(), QSettings::IniFormat);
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

} // namespace ServiceSettings
