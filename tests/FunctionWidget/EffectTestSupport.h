// Shared by the effect tests: a real HTTP server on 127.0.0.1 (support/effect_server.py, its
// own process) serving a folder, the download server settings pointing at it, zip archives
// written by python's zipfile, and installed content laid out below the effect root.
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <functional>

#include "EffectCatalogue.h"
#include "EventWait.h"
#include "ServiceSettings.h"

namespace effect_test {

inline QString sourceFile(const QString& relative)
{
    return qEnvironmentVariable("LUMI_SOURCE_DIR") + QLatin1Char('/') + relative;
}

inline bool waitUntil(const std::function<bool()>& condition, int timeoutMs)
{
    return lumi::test::waitEvents(condition, timeoutMs, {20, 5});
}

inline void writeFile(const QString& path, const QByteArray& data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    file.write(data);
}

// A zip written by python's zipfile: entries "NAME=TEXT", written as given ("../x" too).
inline void makeZip(const QString& path, const QStringList& entries)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QProcess process;
    process.start(QStringLiteral("python3"),
                  QStringList{sourceFile(QStringLiteral("tests/Util/support/make_zip.py")), path} + entries);
    ASSERT_TRUE(process.waitForFinished(120000));
    ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().constData();
}

// The server process, one for the whole program; it serves root().
class Server {
public:
    static Server& instance()
    {
        static Server server;
        return server;
    }
    int port() const { return m_port; }
    QString url(const QString& path) const { return QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(path); }
    QString root() const { return m_root.path(); }

private:
    Server()
    {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral("python3"), {sourceFile(QStringLiteral("tests/FunctionWidget/support/effect_server.py")),
                                                    m_root.path()});
        // Python starts slowly on a loaded machine.
        if (m_process.waitForReadyRead(120000)) {
            const QByteArray line = m_process.readLine().trimmed();
            if (line.startsWith("PORT ")) {
                m_port = line.mid(5).toInt();
            }
        }
    }
    ~Server()
    {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    QTemporaryDir m_root;
    QProcess m_process;
    int m_port = 0;
};

// Both download servers on the local server: World below "/world", China below "/china".
inline void configureServers()
{
    ServiceSettings::setValue(QStringLiteral("AllowLoopbackHttp"), true);
    ServiceSettings::setValue(QStringLiteral("EffectServerWorld"), Server::instance().url(QStringLiteral("/world")));
    ServiceSettings::setValue(QStringLiteral("EffectServerChina"), Server::instance().url(QStringLiteral("/china")));
}

inline void unconfigureServers()
{
    ServiceSettings::setValue(QStringLiteral("EffectServerWorld"), QString());
    ServiceSettings::setValue(QStringLiteral("EffectServerChina"), QString());
}

// The model as installed: the archive of exactly `archiveSize` bytes (sparse) and a params
// folder holding `paramsBytes` bytes.
inline void installModel(qint64 archiveSize, int paramsBytes)
{
    const QString root = EffectCatalogue::effectRoot();
    QDir().mkpath(root + QStringLiteral("/params"));
    QFile archive(root + QStringLiteral("/20210407.zip"));
    ASSERT_TRUE(archive.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_TRUE(archive.resize(archiveSize));
    archive.close();
    if (paramsBytes > 0) {
        writeFile(root + QStringLiteral("/params/models/face.bin"), QByteArray(paramsBytes, 'm'));
    }
}

// An unpacked package folder OFFICIAL/<name> with its index.json.
inline void installPackage(const QString& name, const QByteArray& indexJson)
{
    writeFile(EffectCatalogue::effectRoot() + QStringLiteral("/OFFICIAL/") + name + QStringLiteral("/index.json"),
              indexJson);
}

inline QByteArray indexJson(const QString& name, const QString& term, const QString& effectFile,
                            const QString& icon = QString())
{
    return QStringLiteral(R"({"effect":{"category":"animal","category-term":"LAB_EFFECT_MODEL_CLASS_ANIMAL",)"
                          R"("name":"%1","name-term":"%2","icon":"%3","effect-file":"%4","version":3}})")
        .arg(name, term, icon, effectFile)
        .toUtf8();
}

inline void clearEffectRoot()
{
    QDir(EffectCatalogue::effectRoot()).removeRecursively();
}

} // namespace effect_test
