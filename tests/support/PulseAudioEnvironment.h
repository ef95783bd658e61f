// A private PulseAudio server (PulseAudioServer.h) for a whole test program: as a GoogleTest
// environment, registered once with AddGlobalTestEnvironment, it starts before the first test
// and is killed after the last; or started by the program's main, which then runs the tests.
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QStringList>
#include <cstdio>
#include <memory>
#include <utility>

#include "PulseAudioServer.h"

namespace lumi::test {

class PulseAudioEnvironment : public ::testing::Environment {
public:
    // The server's null sinks as PulseAudioServer::start takes them ("name:channels").
    explicit PulseAudioEnvironment(QStringList sinks) : m_sinks(std::move(sinks)) {}
    void SetUp() override
    {
        m_server = std::make_unique<PulseAudioServer>();
        ASSERT_TRUE(m_server->start(m_sinks)) << "the private PulseAudio server did not start";
    }
    void TearDown() override { m_server.reset(); }

private:
    QStringList m_sinks;
    std::unique_ptr<PulseAudioServer> m_server;
};

// The main of a test program whose tests use one private server with these sinks: starts the
// program's Qt application and the server, and points `current` at the server while the tests
// run; 1 when the server does not start.
inline int runTestsWithPulseAudio(int argc, char** argv, const QStringList& sinks, PulseAudioServer*& current)
{
    QCoreApplication app(argc, argv);
    PulseAudioServer server;
    if (!server.start(sinks)) {
        fprintf(stderr, "no private PulseAudio server could be started\n");
        return 1;
    }
    current = &server;
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    current = nullptr;
    return result;
}

} // namespace lumi::test
