/*
 * Keeps one UDP socket and the destination for later sends. The group and port setters only store
 * their values, while the TTL goes straight to the socket; sendDatagram() uses whatever is set at
 * that moment, so the group must be set before the first send.
 */
#include "MulticastSender.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcMulticast, "lumi.announce")

MulticastSender::MulticastSender(QObject* parent) : QObject(parent)
{
    // The result is not needed: an unbound socket binds itself on the first send.
    m_udpSocket.bind(QHostAddress(QHostAddress::AnyIPv4), 0);
}

MulticastSender::~MulticastSender() = default;

void MulticastSender::setIpGroup(QString group)
{
    qCDebug(lcMulticast) << "setIpGroup +" << group;
    m_groupAddress = QHostAddress(group);
    qCDebug(lcMulticast) << "setIpGroup -";
}

void MulticastSender::setPort(int port)
{
    qCDebug(lcMulticast) << "setPort +" << port;
    m_nPort = port;
    qCDebug(lcMulticast) << "setPort -";
}

// Stays in force for later sends; a TTL of 1 keeps multicast datagrams on the local network.
void MulticastSender::setTtl(int ttl)
{
    qCDebug(lcMulticast) << "setTtl +" << ttl;
    m_udpSocket.setSocketOption(QAbstractSocket::MulticastTtlOption, ttl);
    qCDebug(lcMulticast) << "setTtl -";
}

void MulticastSender::sendDatagram(QByteArray data)
{
    qCDebug(lcMulticast) << "sendDatagram +" << data;
    // The port is narrowed to 16 bits, so keep it within 0 to 65535.
    m_udpSocket.writeDatagram(data, m_groupAddress, quint16(m_nPort));
    qCDebug(lcMulticast) << "sendDatagram -";
}
