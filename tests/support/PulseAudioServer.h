// A private PulseAudio server for tests: its own 0700 runtime folder, an anonymous native
// socket in it, null sinks whose monitors serve as microphones, no idle exit, killed at the
// end. The process's PULSE_SERVER points at it, so libpulse, GStreamer's pulse elements and its
// device provider all talk to this server and never to a user's own. Works as root (the
// daemon is started as a per-user server with --system=no, as the test's user) and as a
// normal user.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QThread>
#include <cstdlib>
#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include "ChildProcess.h"

namespace lumi::test {

class PulseAudioServer {
public:
    PulseAudioServer() = default;
    ~PulseAudioServer() { stop(); }
    PulseAudioServer(const PulseAudioServer&) = delete;
    PulseAudioServer& operator=(const PulseAudioServer&) = delete;

    // Starts the daemon with the given null sinks ("name:channels", each described by its
    // name, so that the device lists tell them apart); true once it answers.
    bool start(const QStringList& sinks)
    {
        char pattern[] = "/tmp/lumi-pulse-XXXXXX";
        const char* made = mkdtemp(pattern);
        if (!made) {
            return false;
        }
        m_dir = QString::fromLocal8Bit(made);
        chmod(made, 0700);
        m_socket = m_dir + QStringLiteral("/native");
        QStringList args = {QStringLiteral("-n"), QStringLiteral("--daemonize=no"), QStringLiteral("--system=no"),
                            QStringLiteral("--exit-idle-time=-1"), QStringLiteral("--disallow-exit"),
                            QStringLiteral("--use-pid-file=no"), QStringLiteral("--disable-shm=yes"),
                            QStringLiteral("--log-target=stderr"), QStringLiteral("-L"),
                            QStringLiteral("module-native-protocol-unix auth-anonymous=1 socket=%1").arg(m_socket)};
        for (const QString& sink : sinks) {
            const QStringList parts = sink.split(QLatin1Char(':'));
            args << QStringLiteral("-L")
                 << QStringLiteral("module-null-sink sink_name=%1 rate=48000 format=s16le channels=%2 "
                                   "sink_properties=device.description=%1")
                        .arg(parts.value(0), parts.value(1, QStringLiteral("2")));
        }
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), m_dir);
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_dir);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir + QStringLiteral("/config"));
        env.insert(QStringLiteral("PULSE_RUNTIME_PATH"), m_dir + QStringLiteral("/runtime"));
        env.insert(QStringLiteral("PULSE_STATE_PATH"), m_dir + QStringLiteral("/state"));
        env.remove(QStringLiteral("PULSE_SERVER"));
        // (The sanitizer builds preload a helper that only a sanitized program can resolve;
        // the daemon binds every symbol at start and would not run with it.)
        env.remove(QStringLiteral("LD_PRELOAD"));
        env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        m_process.setProcessEnvironment(env);
        // The daemon's log goes to a file: a daemon that outlived its test must not hold the
        // test runner's output open. A watchdog shell ends it when this process goes away.
        m_process.setStandardOutputFile(m_dir + QStringLiteral("/pulseaudio.log"));
        m_process.setStandardErrorFile(m_dir + QStringLiteral("/pulseaudio.log"), QIODevice::Append);
        QStringList shellArgs = {QStringLiteral("-c"),
                                 QStringLiteral("pulseaudio \"$@\" & daemon=$!; trap 'kill $daemon; exit 0' TERM; "
                                                "while kill -0 %1 2>/dev/null && kill -0 $daemon 2>/dev/null; do "
                                                "sleep 1; done; kill $daemon 2>/dev/null; wait $daemon")
                                     .arg(getpid()),
                                 QStringLiteral("pulseaudio")};
        shellArgs << args;
        m_process.start(QStringLiteral("sh"), shellArgs);
        if (!m_process.waitForStarted(5000)) {
            return false;
        }
        qputenv("PULSE_SERVER", ("unix:" + m_socket).toLocal8Bit());
        // libpulse clients of this process must not try to start a daemon of their own.
        qputenv("PULSE_CLIENTCONFIG", (m_dir + QStringLiteral("/client.conf")).toLocal8Bit());
        QFile config(m_dir + QStringLiteral("/client.conf"));
        if (config.open(QIODevice::WriteOnly)) {
            config.write("autospawn = no\n");
        }
        for (int i = 0; i < 200; ++i) {
            if (pactl({QStringLiteral("info")}, nullptr)) {
                return true;
            }
            QThread::msleep(50);
        }
        return false;
    }

    void stop()
    {
        endProcess(m_process, 5000, 5000);
        if (!m_dir.isEmpty()) {
            // The daemon has gone once its socket has (the watchdog waits for it).
            for (int i = 0; i < 50 && QFile::exists(m_socket); ++i) {
                QThread::msleep(100);
            }
            QDir(m_dir).removeRecursively();
            m_dir.clear();
        }
    }

    // Runs pactl against this server; true on exit status 0.
    bool pactl(const QStringList& args, QByteArray* output) const
    {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PULSE_SERVER"), QStringLiteral("unix:") + m_socket);
        process.setProcessEnvironment(env);
        process.start(QStringLiteral("pactl"), args);
        if (!process.waitForFinished(10000)) {
            process.kill();
            process.waitForFinished(1000);
            return false;
        }
        if (output) {
            *output = process.readAllStandardOutput();
        }
        return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    }

    QString socketPath() const { return m_socket; }

private:
    QProcess m_process;
    QString m_dir;
    QString m_socket;
};

} // namespace lumi::test
