// Shared by the settings dialog's tests: a widget application with a fresh application-data
// folder whose analytics settings send every hit (with consent) to a loopback collector, so
// that a test can read the events the pages report; no X display, so no hot key is really
// grabbed (the registry refuses every registration, as on a system without X11).
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QSettings>
#include <QStandardPaths>
#include <QUrlQuery>

#include <functional>
#include <ostream>
#include <memory>

#include "AnalyticsConsent.h"
#include "AppIdentity.h"
#include "LoopbackHttpServer.h"
#include "UiResources.h"

// Readable QStrings in failure messages.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace settings::test {

inline lumi::test::LoopbackHttpServer*& collector()
{
    static lumi::test::LoopbackHttpServer* server = nullptr;
    return server;
}

inline bool waitUntil(const std::function<bool()>& done, int ms = 20000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return done();
}

// An analytics event as the collector received it.
struct Event {
    QString category, action, label;
    bool operator==(const Event& o) const
    {
        return category == o.category && action == o.action && label == o.label;
    }
};

inline QList<Event> events()
{
    QList<Event> result;
    for (const lumi::test::HttpRequest& r : collector()->requests()) {
        QUrlQuery query(QString::fromLatin1(r.body));
        auto field = [&](const char* key) { return query.queryItemValue(key, QUrl::FullyDecoded); };
        result.append({field("ec"), field("ea"), field("el")});
    }
    return result;
}

inline int countEvents(const Event& wanted)
{
    int n = 0;
    for (const Event& e : events()) {
        n += e == wanted ? 1 : 0;
    }
    return n;
}

// Waits until `wanted` arrived `times` times (generous time-out).
inline bool waitForEvent(const Event& wanted, int times = 1)
{
    return waitUntil([&] { return countEvents(wanted) >= times; });
}

inline int runSettingsTests(int argc, char** argv)
{
    qunsetenv("DISPLAY");
    QApplication app(argc, argv);
    lumi::applyApplicationIdentity();
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QDir(data).removeRecursively();
    QDir().mkpath(data);
    lumi::test::LoopbackHttpServer server;
    collector() = &server;
    lumi::test::writeAnalyticsConsent(data, server.url(), QStringLiteral("UA-12345678-90"));
    lumi::initUiResources();
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    collector() = nullptr;
    return result;
}

} // namespace settings::test
