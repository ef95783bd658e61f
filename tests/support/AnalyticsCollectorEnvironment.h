// For a whole test program: a loopback analytics collector and the consent that sends the hits
// to it, written before the analytics facade is first made.
#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QStandardPaths>
#include <QString>

#include "AnalyticsConsent.h"
#include "LoopbackHttpServer.h"
#include "LumiscopeGa.h"

namespace lumi::test {

// Registered with AddGlobalTestEnvironment; `collector` is set to the program's collector.
class AnalyticsCollectorEnvironment : public ::testing::Environment {
public:
    explicit AnalyticsCollectorEnvironment(LoopbackHttpServer*& collector) : m_collector(collector) {}
    void SetUp() override
    {
        m_collector = new LoopbackHttpServer();
        const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        QDir().mkpath(folder);
        writeAnalyticsConsent(folder, m_collector->url());
        ASSERT_TRUE(LumiscopeGa::singleton()->getAllow());
    }

private:
    LoopbackHttpServer*& m_collector;
};

} // namespace lumi::test
