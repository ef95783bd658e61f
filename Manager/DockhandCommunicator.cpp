/*
 * Answers UDP discovery requests with semicolon-separated text. init creates and binds the
 * receiving socket if the setting allows it, and its readyRead signal drives readPendingDatagrams,
 * which takes one datagram, filters it by sender, picks a reply by the words in the text and
 * spends a token before sending. Replies leave through a second socket, which is created for the
 * first accepted datagram and kept until uninit or destruction. The reply builders and the subnet
 * test are static and touch neither the sockets nor the token bucket.
 */
#include "DockhandCommunicator.h"

#include <QLoggingCategory>
#include <QNetworkDatagram>
#include <QNetworkInterface>
#include <QStringList>
#include <QUdpSocket>

#include "Manager/DeviceManager.h"
#include "ServiceSettings.h"

Q_LOGGING_CATEGORY(lcDockhand, "lumi.discovery")

namespace {

// The device-management application reads "," and "]" as separators of the lists and ";"
// as the field separator: a name holding one would shift every field after it.
QString listSafeName(QString name)
{
    // Each separator becomes one space, so "Cam;A" turns into "Cam A". The name is a copy, so the
    // caller's string is untouched.
    for (QChar& c : name) {
        if (c == QLatin1Char(',') || c == QLatin1Char(']') || c == QLatin1Char(';')) {
            c = QLatin1Char(' ');
        }
    }
    return name;
}

} // namespace

DockhandCommunicator::DockhandCommunicator(QObject* parent) : QObject(parent)
{
    // takeReplyToken calls restart on this clock, which is only defined for a timer that has been
    // started.
    m_tokenClock.start();
}

DockhandCommunicator::~DockhandCommunicator()
{
    delete m_pUdpSocket;
    delete m_pSendSocket;
}

void DockhandCommunicator::init()
{
    // Dropping an earlier socket first frees the port for a repeated init, and also stops the
    // responder if the setting has been switched off since.
    delete m_pUdpSocket;
    m_pUdpSocket = nullptr;
    if (!ServiceSettings::discoveryResponderEnabled()) {
        qCInfo(lcDockhand) << "discovery responder is switched off (Services/DiscoveryResponder)";
        return;
    }
    m_pUdpSocket = new QUdpSocket(this);
    QHostAddress bindAddress;
    for (const QHostAddress& address : QNetworkInterface::allAddresses()) {
        if (address.protocol() == QAbstractSocket::IPv4Protocol && address != QHostAddress(QHostAddress::LocalHost)) {
            bindAddress = address;
            break;
        }
    }
    if (!m_pUdpSocket->bind(bindAddress, kRequestPort)) {
        // The unbound socket is kept after a failure, so a non-null pointer does not prove that
        // requests arrive; isListening therefore checks the state too.
        qCWarning(lcDockhand) << "bind fail" << bindAddress.toString() << m_pUdpSocket->errorString();
    }
    connect(m_pUdpSocket, SIGNAL(readyRead()), this, SLOT(readPendingDatagrams()));
}

void DockhandCommunicator::uninit()
{
    delete m_pUdpSocket;
    m_pUdpSocket = nullptr;
    delete m_pSendSocket;
    m_pSendSocket = nullptr;
}

bool DockhandCommunicator::isListening() const
{
    return m_pUdpSocket && m_pUdpSocket->state() == QAbstractSocket::BoundState;
}

QString DockhandCommunicator::scanReply()
{
    return QStringList{QStringLiteral("Swivelist2ToDockhand2"),
                       QStringLiteral("ScanAck.2"),
                       QStringLiteral("20210000_000000"),
                       QStringLiteral("1"),
                       QStringLiteral("Lumiscope"),
                       QStringLiteral("Free"),
                       QStringLiteral("4.0.0.0"),
                       ServiceSettings::discoveryHardwareAddress(),
                       ServiceSettings::discoveryIdentifier()}
        .join(QLatin1Char(';'));
}

QString DockhandCommunicator::deviceListReply(const QList<DEVICE_INFO>& devices)
{
    QStringList numbers;
    QStringList names;
    QStringList addresses;
    for (int i = 0; i < devices.size(); ++i) {
        numbers << QString::number(1234567890123LL + i);
        names << listSafeName(devices.at(i).strDisplayName);
        addresses << QStringLiteral("0.0.0.0");
    }
    return QStringLiteral("Swivelist2ToDockhand2;UvcListAck.1;20210000_000000;") + QString::number(devices.size()) +
           QStringLiteral(";[") + numbers.join(QLatin1Char(',')) + QStringLiteral("];[") +
           names.join(QLatin1Char(',')) + QStringLiteral("];[") + addresses.join(QLatin1Char(',')) +
           QStringLiteral("];");
}

bool DockhandCommunicator::isOnConnectedSubnet(const QHostAddress& sender, const QList<QNetworkAddressEntry>& entries)
{
    QHostAddress plain = sender;
    bool isV4 = false;
    const quint32 v4 = sender.toIPv4Address(&isV4); // an IPv4-mapped IPv6 sender counts as IPv4
    if (isV4) {
        plain = QHostAddress(v4);
    }
    for (const QNetworkAddressEntry& entry : entries) {
        if (entry.ip().protocol() == plain.protocol() && entry.prefixLength() >= 0 &&
            plain.isInSubnet(entry.ip(), entry.prefixLength())) {
            return true;
        }
    }
    return false;
}

bool DockhandCommunicator::takeReplyToken()
{
    // restart also resets the clock, so each call credits only the time since the previous one. An
    // empty bucket holds 2.5 tokens after 250 ms, and 1.5 once a reply is paid for. A refused call
    // keeps its fraction for the next.
    const double elapsedSeconds = m_tokenClock.restart() / 1000.0;
    m_dReplyTokens = qMin<double>(kReplyBurst, m_dReplyTokens + elapsedSeconds * kRepliesPerSecond);
    if (m_dReplyTokens < 1.0) {
        return false;
    }
    m_dReplyTokens -= 1.0;
    return true;
}

void DockhandCommunicator::readPendingDatagrams()
{
    if (!m_pUdpSocket || !m_pUdpSocket->hasPendingDatagrams()) {
        return;
    }
    // One datagram per notification. An empty one is read too (and dropped): left in the
    // queue it would stay first forever and the responder would answer nothing more.
    const QNetworkDatagram datagram = m_pUdpSocket->receiveDatagram();
    const QByteArray data = datagram.data();
    if (data.isEmpty()) {
        return;
    }
    const QHostAddress sender = datagram.senderAddress();
    // The entries are collected anew for each datagram, so a changed network address counts
    // without another init.
    QList<QNetworkAddressEntry> entries;
    for (const QNetworkInterface& interface : QNetworkInterface::allInterfaces()) {
        entries += interface.addressEntries();
    }
    if (!isOnConnectedSubnet(sender, entries)) {
        qCInfo(lcDockhand) << "datagram from outside the local networks ignored" << sender.toString();
        return;
    }
    if (!m_pSendSocket) {
        m_pSendSocket = new QUdpSocket(this);
    }
    // Text after the first zero byte is ignored.
    const int zero = data.indexOf('\0');
    const QString text = QString::fromLatin1(zero < 0 ? data : data.left(zero));
    qCInfo(lcDockhand) << "datagram" << data.left(256) << "text" << text.left(256);

    QString reply;
    // The match is case-sensitive and "Scan" is tested first, so a text holding both words gets
    // the scan reply.
    if (text.contains(QLatin1String("Scan"))) {
        reply = scanReply();
    } else if (text.contains(QLatin1String("UvcList"))) {
        const QList<DEVICE_INFO> devices = DeviceManager::singleton()->getDeviceList();
        if (devices.isEmpty()) {
            // Returning here leaves the request unanswered and costs no token.
            return;
        }
        reply = deviceListReply(devices);
    }
    if (!takeReplyToken()) {
        qCInfo(lcDockhand) << "reply dropped: too many requests";
        return;
    }
    const QByteArray bytes = reply.toLocal8Bit();
    qCInfo(lcDockhand) << "reply" << bytes;
    m_pSendSocket->writeDatagram(bytes, sender, kReplyPort);
}
