// MulticastSender: a UDP socket that sends datagrams to one configured multicast group and
// port (IPv4, bound to the wildcard address on a port the system chooses). Sends are
// fire-and-forget: a lost datagram is not reported.
#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QUdpSocket>

class MulticastSender : public QObject {
    Q_OBJECT
public:
    explicit MulticastSender(QObject* parent = nullptr);
    ~MulticastSender() override;

    // A text that is no address leaves a null group (sends then fail silently).
    void setIpGroup(QString group);
    void setPort(int port);
    void setTtl(int ttl);
    void sendDatagram(QByteArray data);

protected:
    QUdpSocket m_udpSocket;
    QHostAddress m_groupAddress;
    int m_nPort = 22417;
};
