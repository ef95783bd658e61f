#include "NameSocketServer.h"

#include "AppLog.h"

#include <QDebug>
#include <QLocalSocket>

NameSocketServer::NameSocketServer(const QString& key)
{
    m_key = key;
    // Owner only: another user's start must neither reach nor impersonate this instance.
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    // The caller holds the start-up semaphore and found no server answering, so a socket file
    // left under this name belongs to a process that ended without closing it.
    QLocalServer::removeServer(m_key);
    if (!m_server.listen(m_key)) {
        LOG(WARNING) << "the single-instance server cannot listen on " << m_key << ": " << m_server.errorString();
    }
    connect(&m_server, &QLocalServer::newConnection, this, &NameSocketServer::newConnected);
}

void NameSocketServer::newConnected()
{
    while (QLocalSocket* socket = m_server.nextPendingConnection()) {
        m_clients.append(socket);
        connect(socket, &QLocalSocket::readyRead, this, &NameSocketServer::readClients);
        connect(socket, &QLocalSocket::disconnected, this, &NameSocketServer::removeClients);
        qInfo() << "newConnected" << "  Current Count => " << m_clients.size();
    }
}

void NameSocketServer::readClients()
{
    // Every connected client is read, whichever one caused the call. The list is copied: a
    // handler may run an event loop in which clients come and go.
    const QList<QLocalSocket*> clients = m_clients;
    for (QLocalSocket* client : clients) {
        if (!m_clients.contains(client) || client->state() != QLocalSocket::ConnectedState) {
            continue;
        }
        QByteArray bytes = client->readAll();
        const int nul = bytes.indexOf('\0');
        if (nul >= 0) {
            bytes.truncate(nul);
        }
        const QString command = QString::fromLocal8Bit(bytes);
        qInfo() << "readClients" << "  strCommand => " << command;
        if (command == QLatin1String("CommandToOpenAp")) {
            emit CommandToOpenAp(client);
        } else if (command == QLatin1String("CommandToSwitchAutoFraming")) {
            emit CommandToSwitchAutoFraming(client);
        }
    }
}

void NameSocketServer::removeClients()
{
    for (int i = 0; i < m_clients.size();) {
        QLocalSocket* client = m_clients[i];
        if (client->state() != QLocalSocket::ConnectedState) {
            m_clients.removeAt(i);
            qInfo() << "removeClients" << "  remain Count => " << m_clients.size();
            // Freed once the current signal has been delivered.
            client->deleteLater();
        } else {
            ++i;
        }
    }
}
