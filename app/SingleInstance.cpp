/*
 * Builds the per-user names of the single-instance channel and lets a later start pass its request
 * to the server already listening. Both processes must derive the same name, or the later start
 * finds nobody.
 */
#include "SingleInstance.h"

#include "AppLog.h"

#include <QDir>
#include <QLocalSocket>

#include <unistd.h>

namespace SingleInstance {

QString semaphoreKey()
{
    return key() + QLatin1Char('-') + QString::number(::getuid());
}

QString serverName()
{
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    // The variable alone is not enough, the folder must exist. Otherwise the user id separates
    // users in the shared temporary folder: user 1000 gets a name ending in "-1000".
    if (!runtime.isEmpty() && QDir(QString::fromLocal8Bit(runtime)).exists()) {
        return QString::fromLocal8Bit(runtime) + QLatin1Char('/') + key();
    }
    return QDir::tempPath() + QLatin1Char('/') + key() + QLatin1Char('-') + QString::number(::getuid());
}

bool handOverToRunningInstance(const QString& name, int writeTimeoutMs)
{
    QLocalSocket socket;
    socket.connectToServer(name, QIODevice::ReadWrite);
    // A local connection is settled at once: refused (stale file) or missing fails right away.
    socket.waitForConnected(1000);
    if (!socket.isOpen()) {
        return false;
    }
    LOG(INFO) << "isOpen";
    // 15 is the text's length, so no terminating zero is sent.
    socket.write("CommandToOpenAp", 15);
    socket.waitForBytesWritten(writeTimeoutMs);
    socket.close();
    return true;
}

} // namespace SingleInstance
