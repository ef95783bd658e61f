/*
 * Makes the start-up decisions as plain functions that can be called in any order.
 * prepareEngineEnvironment() is the one that changes the process: it must run before GStreamer is
 * initialised, since the plug-in path is read then.
 */
#include "StartupPolicy.h"

#include <QDir>
#include <QSettings>

namespace StartupPolicy {

const QStringList& localeTable()
{
    // Built on the first call and kept for the life of the process, so the returned reference
    // stays valid.
    static const QStringList table = {
        QStringLiteral("en_US"), QStringLiteral("zh_TW"), QStringLiteral("cs_CZ"), QStringLiteral("de_DE"),
        QStringLiteral("es_ES"), QStringLiteral("it_IT"), QStringLiteral("hu_HU"), QStringLiteral("pt_PT"),
        QStringLiteral("ru_RU"), QStringLiteral("fr_FR"), QStringLiteral("ja_JP"), QStringLiteral("ko_KR"),
        QStringLiteral("zh_CN"), QStringLiteral("pl_PL"), QStringLiteral("nl_NL"), QStringLiteral("th_TH")};
    return table;
}

QString resolveLanguage(const QString& storedLanguage, const QString& systemLocaleName)
{
    if (!storedLanguage.isEmpty() && storedLanguage != QLatin1String("Unknown")) {
        return storedLanguage;
    }
    // Comes before the table, so "es_US" gives "en_US" and not Spanish. The table needs an exact
    // match: "de_AT" finds none and also ends as "en_US".
    if (systemLocaleName.contains(QLatin1String("US"))) {
        return QStringLiteral("en_US");
    }
    for (const QString& locale : localeTable()) {
        if (locale == systemLocaleName) {
            return locale;
        }
    }
    return QStringLiteral("en_US");
}

bool isLowSpecification(int cpuCount, double clockGHz, double memoryGB)
{
    // One weak figure is enough, and the limits themselves pass: 4 processors, 1.6 GHz and 4.0 GB
    // give false. Zero or negative figures are skipped as unknown.
    if (cpuCount >= 1 && cpuCount <= 3) {
        return true;
    }
    if (clockGHz > 0 && clockGHz < 1.6) {
        return true;
    }
    return memoryGB > 0 && memoryGB < 4.0;
}

QString defaultVersion()
{
    return QStringLiteral("v%1.%2.%3.%4").arg(4).arg(0).arg(58).arg(4);
}

QString readVersion(const QString& applicationDir)
{
    QSettings file(applicationDir + QStringLiteral("/../Resources/ApInfo.ini"), QSettings::IniFormat);
    // Set before the first value is read, so that the text is decoded as UTF-8. A missing file is
    // no error: the value is then empty and the default is used.
    file.setIniCodec("UTF-8");
    const QString version = file.value(QStringLiteral("Ver/version")).toString();
    return version.isEmpty() ? defaultVersion() : version;
}

QString analyticsVersion(const QString& version)
{
    QString result = version;
    result.remove(QLatin1Char('v'));
    result.remove(QLatin1Char('V'));
    return result;
}

QString pluginFolder(const QString& applicationDir)
{
    // Resolves ".." in the text alone, without checking the disk: "/opt/app/bin" gives
    // "/opt/app/lib/gstreamer-1.0".
    return QDir::cleanPath(applicationDir + QStringLiteral("/../lib/gstreamer-1.0"));
}

QString pluginPathValue(const QString& existing, const QString& folder)
{
    // Empty parts are dropped, so "/a::/b" with "/c" becomes "/a:/b:/c". A folder already listed
    // keeps its place, which makes a second call harmless.
    QStringList parts = existing.split(QLatin1Char(':'), Qt::SkipEmptyParts);
    if (parts.contains(folder)) {
        return parts.join(QLatin1Char(':'));
    }
    parts.append(folder);
    return parts.join(QLatin1Char(':'));
}

void prepareEngineEnvironment(const QString& applicationDir)
{
    const QString value = pluginPathValue(QString::fromLocal8Bit(qgetenv("GST_PLUGIN_PATH")), pluginFolder(applicationDir));
    qputenv("GST_PLUGIN_PATH", value.toUtf8());
}

} // namespace StartupPolicy
