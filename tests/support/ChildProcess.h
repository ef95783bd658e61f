// A test's own child processes (a gst-launch-1.0 pipeline, a server, the program under test):
// ending one as a user would, and a child that ends with the test.
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

namespace lumi::test {

// Ends the process as a user would: SIGTERM, then SIGKILL when it is still there after
// `graceMs`, waiting at most `killWaitMs` more for it to go.
inline void endProcess(QProcess& process, int graceMs, int killWaitMs)
{
    if (process.state() == QProcess::NotRunning) {
        return;
    }
    process.terminate();
    if (!process.waitForFinished(graceMs)) {
        process.kill();
        process.waitForFinished(killWaitMs);
    }
}

// gst-launch-1.0's arguments for a pipeline description, quiet.
inline QStringList gstLaunchArguments(const QString& description)
{
    return QStringList{QStringLiteral("-q")} + QProcess::splitCommand(description);
}

// A child process that runs until stopped or destroyed; its output is dropped, its errors go to
// the test's.
class ChildProcess {
public:
    ChildProcess() = default;
    ~ChildProcess() { stop(); }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool start(const QString& program, const QStringList& arguments)
    {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.setStandardOutputFile(QProcess::nullDevice());
        m_process.start(program, arguments);
        return m_process.waitForStarted(10000);
    }
    // A gst-launch-1.0 pipeline.
    bool launch(const QString& description)
    {
        return start(QStringLiteral("gst-launch-1.0"), gstLaunchArguments(description));
    }
    bool running() const { return m_process.state() == QProcess::Running; }
    // Ends the process as a user would (SIGTERM, then SIGKILL).
    void stop() { endProcess(m_process, 5000, 5000); }

private:
    QProcess m_process;
};

} // namespace lumi::test
