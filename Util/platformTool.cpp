/*
 * Reduces Qt's system texts to one of three names and gives Windows a major.minor version, while
 * other systems keep their product version unchanged.
 */
#include "platformTool.h"

#include <QStringList>
#include <QSysInfo>

QString platformTool::osTypeFor(const QString& productType, const QString& kernelType)
{
    const QString product = productType.toLower();
    const QString kernel = kernelType.toLower();
    // The tests look for "window" and "winnt" because a bare "win" would also match "darwin".
    if (product.contains(QLatin1String("window")) || kernel.contains(QLatin1String("winnt"))) {
        return QStringLiteral("Windows");
    }
    if (product.contains(QLatin1String("osx")) || kernel.contains(QLatin1String("darwin"))) {
        return QStringLiteral("Mac");
    }
    return QStringLiteral("Linux");
}

QString platformTool::osVersionFor(const QString& osType, const QString& kernelVersion, const QString& productVersion)
{
    if (osType != QLatin1String("Windows")) {
        return productVersion;
    }
    const QStringList parts = kernelVersion.split(QLatin1Char('.'));
    // Splitting an empty text still gives one empty part, so without this test the next branch
    // would return ".0". "10" gives "10.0" and "10.0.19045" gives "10.0".
    if (kernelVersion.isEmpty()) {
        return QStringLiteral("10.0");
    }
    if (parts.size() == 1) {
        return parts[0] + QStringLiteral(".0");
    }
    return parts[0] + QLatin1Char('.') + parts[1];
}

QString platformTool::getOsType() const
{
    return osTypeFor(QSysInfo::productType(), QSysInfo::kernelType());
}

QString platformTool::getOsVersion() const
{
    return osVersionFor(getOsType(), QSysInfo::kernelVersion(), QSysInfo::productVersion());
}
