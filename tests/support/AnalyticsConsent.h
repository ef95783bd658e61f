// Analytics consent as the program's settings hold it (ga_config.ini in its data folder), for
// the tests whose hits go to a loopback collector of their own.
#pragma once

#include <QSettings>
#include <QString>

namespace lumi::test {

// Analytics allowed, with that tracking id, the hits going to `collectorUrl`.
inline void writeAnalyticsConsent(const QString& dataFolder, const QString& collectorUrl,
                                  const QString& trackingId = QStringLiteral("UA-1-1"))
{
    QSettings store(dataFolder + QStringLiteral("/ga_config.ini"), QSettings::IniFormat);
    store.setIniCodec("UTF-8");
    store.setValue(QStringLiteral("Global/allowGa"), QStringLiteral("true"));
    store.setValue(QStringLiteral("Global/TrackingId"), trackingId);
    store.setValue(QStringLiteral("Global/CollectionUrl"), collectorUrl);
    store.sync();
}

} // namespace lumi::test
