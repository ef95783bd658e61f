// The running instance's end of the single-instance channel: a local socket server that takes
// plain-text commands from later starts ("CommandToOpenAp", "CommandToSwitchAutoFraming"),
// bare ASCII with no framing. Only the user who runs the program can connect.
#pragma once

#include <QList>
#include <QLocalServer>
#include <QObject>
#include <QString>

class QLocalSocket;

class NameSocketServer : public QObject {
    Q_OBJECT
public:
    // `key`: the full server name (see SingleInstance::serverName).
    explicit NameSocketServer(const QString& key);

    bool isListening() const { return m_server.isListening(); }
    int clientCount() const { return m_clients.size(); }

signals:
    void CommandToOpenAp(QLocalSocket* socket);
    void CommandToSwitchAutoFraming(QLocalSocket* socket);

public slots:
    void newConnected();
    void readClients();
    void removeClients();

private:
    QList<QLocalSocket*> m_clients;
    QString m_key = QStringLiteral("applicationKeyLumiscopeV3");
    QLocalServer m_server;
};
