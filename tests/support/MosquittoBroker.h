// A real Mosquitto broker for the signalling tests: started on a loopback port with a private
// configuration in a temporary folder, optionally with TLS (a CA and a server certificate for
// "localhost" made with the openssl tool) and a password file; stopped with the object. It can
// be stopped and started again on the same port to play a broker that goes away.
#pragma once

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

#include "ChildProcess.h"
#include "LoopbackPorts.h"

namespace lumi::test {

// Runs one broker process per object, with its files in a temporary folder that lives as long as
// the object. The constructor only picks ports, so uri() can be handed out before anything runs.
// The first start() writes the configuration, and with it the password file and certificates if
// the options ask for them; then it launches the process and probes the port until a connection is
// accepted. stop() ends the process but keeps folder, ports and configuration, so a later start()
// brings back a broker with the same address and credentials.
class MosquittoBroker {
public:
    struct Options {
        bool tls = false;
        QString userName; // with a password file when set (anonymous clients refused)
        // Used only when userName is set; without one the configuration admits anonymous clients
        // and this is ignored.
        QString password;
        bool webSockets = false; // a second listener speaking MQTT over WebSocket (browsers)
    };

    MosquittoBroker() : MosquittoBroker(Options()) {}
    explicit MosquittoBroker(Options options) : m_options(std::move(options))
    {
        m_port = freeLoopbackPort(SOCK_STREAM);
        if (m_options.webSockets) {
            // The first port is already released when the second is asked for, so the same number
            // can come back; two listeners cannot share one address and port.
            do {
                m_webSocketPort = freeLoopbackPort(SOCK_STREAM);
            } while (m_webSocketPort == m_port);
        }
    }
    ~MosquittoBroker() { stop(); }
    MosquittoBroker(const MosquittoBroker&) = delete;
    MosquittoBroker& operator=(const MosquittoBroker&) = delete;

    int port() const { return m_port; }
    // The WebSocket listener's port (0 without one).
    int webSocketPort() const { return m_webSocketPort; }
    // "tcp://127.0.0.1:<port>", or "ssl://localhost:<port>" with TLS (the certificate names
    // localhost).
    QString uri() const
    {
        return m_options.tls ? QStringLiteral("ssl://localhost:%1").arg(m_port)
                             : QStringLiteral("tcp://127.0.0.1:%1").arg(m_port);
    }
    // Only a path: the file itself is made by the first start() with TLS on.
    QString caFile() const { return m_dir.filePath(QStringLiteral("ca.pem")); }
    QString log() const
    {
        // Holds the output of every run so far, as start() appends to it; empty when the file
        // cannot be opened.
        QFile file(m_dir.filePath(QStringLiteral("broker.log")));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    bool start()
    {
        // Done once per object: new certificates on a restart would no longer match a CA that a
        // client has already loaded.
        if (!m_configured && !configure()) {
            return false;
        }
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.setStandardOutputFile(m_dir.filePath(QStringLiteral("broker.log")), QIODevice::Append);
        m_process.start(QStringLiteral("mosquitto"), {QStringLiteral("-c"), m_dir.filePath(QStringLiteral("mosquitto.conf"))});
        if (!m_process.waitForStarted(10000)) {
            return false;
        }
        // A started process is not yet a listening one, so the port is probed every 50 ms for up
        // to 15 s. Only the plain or TLS listener is probed, not the WebSocket one.
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < 15000) {
            if (m_process.state() == QProcess::NotRunning) {
                return false;
            }
            if (loopbackAccepts(m_port)) {
                return true;
            }
            QThread::msleep(50);
        }
        return false;
    }

    void stop() { endProcess(m_process, 10000, 10000); }

private:
    static bool run(const QString& program, const QStringList& arguments)
    {
        QProcess process;
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(program, arguments);
        // The exit code means something only after a normal exit, hence the order. A tool that
        // cannot start or takes over 60 s counts as failed.
        return process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit &&
               process.exitCode() == 0;
    }

    bool makeCertificates()
    {
        const QString ca = m_dir.filePath(QStringLiteral("ca.pem"));
        const QString caKey = m_dir.filePath(QStringLiteral("ca.key"));
        const QString key = m_dir.filePath(QStringLiteral("server.key"));
        const QString request = m_dir.filePath(QStringLiteral("server.csr"));
        const QString cert = m_dir.filePath(QStringLiteral("server.pem"));
        const QString extensions = m_dir.filePath(QStringLiteral("server.ext"));
        // The names go in through a file because "openssl x509 -req" does not by default copy
        // extensions from a request.
        QFile ext(extensions);
        if (!ext.open(QIODevice::WriteOnly) ||
            ext.write("subjectAltName=DNS:localhost\nbasicConstraints=CA:FALSE\n") < 0) {
            return false;
        }
        // Closing flushes the text to disk before openssl, a separate process, reads it.
        ext.close();
        const QString openssl = QStringLiteral("openssl");
        // Each step needs the files of the one before, and && stops at the first failure. With
        // -nodes the keys carry no passphrase, so neither openssl nor the broker prompts for one.
        return run(openssl, {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj",
                             "/CN=Lumiscope Test CA", "-keyout", caKey, "-out", ca}) &&
               run(openssl, {"req", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=localhost", "-keyout", key, "-out",
                             request}) &&
               run(openssl, {"x509", "-req", "-in", request, "-CA", ca, "-CAkey", caKey, "-CAcreateserial", "-days",
                             "2", "-extfile", extensions, "-out", cert});
    }

    bool configure()
    {
        if (!m_dir.isValid()) {
            return false;
        }
        QString config = QStringLiteral("listener %1 127.0.0.1\npersistence false\nlog_dest stdout\n").arg(m_port);
        // Started as root, Mosquitto otherwise switches to an unprivileged account, which could
        // not read this private folder.
        if (::getuid() == 0) {
            config += QStringLiteral("user root\n");
        } else if (const passwd* entry = ::getpwuid(::getuid())) {
            config += QStringLiteral("user %1\n").arg(QString::fromLocal8Bit(entry->pw_name));
        }
        if (m_options.userName.isEmpty()) {
            config += QStringLiteral("allow_anonymous true\n");
        } else {
            const QString passwords = m_dir.filePath(QStringLiteral("passwords"));
            if (!run(QStringLiteral("mosquitto_passwd"),
                     {QStringLiteral("-c"), QStringLiteral("-b"), passwords, m_options.userName, m_options.password})) {
                return false;
            }
            config += QStringLiteral("allow_anonymous false\npassword_file %1\n").arg(passwords);
        }
        // These options belong to the listener named last, so they must come before the WebSocket
        // listener's line: with both options on, the first port speaks TLS and the second stays
        // plain.
        if (m_options.tls) {
            if (!makeCertificates()) {
                return false;
            }
            config += QStringLiteral("cafile %1\ncertfile %2\nkeyfile %3\n")
                          .arg(m_dir.filePath(QStringLiteral("ca.pem")), m_dir.filePath(QStringLiteral("server.pem")),
                               m_dir.filePath(QStringLiteral("server.key")));
        }
        if (m_options.webSockets) {
            // The broker opens it beside the plain listener (2.0 refuses a WebSocket listener alone).
            config += QStringLiteral("listener %1 127.0.0.1\nprotocol websockets\n").arg(m_webSocketPort);
        }
        QFile file(m_dir.filePath(QStringLiteral("mosquitto.conf")));
        if (!file.open(QIODevice::WriteOnly) || file.write(config.toUtf8()) < 0) {
            return false;
        }
        // Set only after every step succeeded, so a failed attempt is repeated in full by the next
        // start().
        m_configured = true;
        return true;
    }

    Options m_options;
    QTemporaryDir m_dir;
    QProcess m_process;
    int m_port = 0;
    int m_webSocketPort = 0;
    bool m_configured = false;
};

} // namespace lumi::test
