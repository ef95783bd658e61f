/*
 * Multicasts a JSON description of a service on a repeating timer until stopped. The setters only
 * store values; startSending arms the timer with the stored period, and a timeout rebuilds the
 * datagram from the stored values and hands it to the base class. Name, type, address or port
 * changed while sending therefore go out with the next datagram, while a new period waits for the
 * next startSending. The timeouts need a running event loop on the object's thread.
 */
#include "VexaServiceInfoSender.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QNetworkInterface>

Q_DECLARE_LOGGING_CATEGORY(lcMulticast)

VexaServiceInfoSender::VexaServiceInfoSender() : MulticastSender(nullptr)
{
    m_timer.setSingleShot(false);
    connect(&m_timer, &QTimer::timeout, this, &VexaServiceInfoSender::onSendServiceInfo);
}

VexaServiceInfoSender::~VexaServiceInfoSender()
{
    if (m_timer.isActive()) {
        m_timer.stop();
    }
}

void VexaServiceInfoSender::setServiceInfo(QString name, int type, QString ip, int port)
{
    qCDebug(lcMulticast) << "setServiceInfo +" << name << type << ip << port;
    m_strServiceName = name;
    m_nServiceType = type;
    m_strServiceIp = ip;
    m_nServicePort = port;
    qCDebug(lcMulticast) << "setServiceInfo -";
}

void VexaServiceInfoSender::setRepeatTime(int ms)
{
    qCDebug(lcMulticast) << "setRepeatTime +" << ms;
    m_nRepeatTime = ms;
    qCDebug(lcMulticast) << "setRepeatTime -";
}

void VexaServiceInfoSender::setAutomaticServiceIp(bool automatic)
{
    m_bAutomaticServiceIp = automatic;
}

bool VexaServiceInfoSender::startSending()
{
    qCDebug(lcMulticast) << "startSending +";
    // Starting twice is a restart: the wait begins again with a full period, and the period stored
    // last applies.
    if (m_timer.isActive()) {
        m_timer.stop();
    }
    // In automatic mode the address given to setServiceInfo is overwritten here. When no interface
    // qualifies it becomes empty text, and the timer starts all the same.
    if (m_bAutomaticServiceIp) {
        // The network may have changed since the last wait (another Wi-Fi, a VPN up or down).
        m_strServiceIp = chooseServiceAddress();
    }
    m_timer.start(m_nRepeatTime);
    qCDebug(lcMulticast) << "startSending -" << m_strServiceIp;
    return true;
}

bool VexaServiceInfoSender::stopSending()
{
    qCDebug(lcMulticast) << "stopSending +";
    if (m_timer.isActive()) {
        m_timer.stop();
    }
    qCDebug(lcMulticast) << "stopSending -";
    return true;
}

bool VexaServiceInfoSender::isSending()
{
    return m_timer.isActive();
}

QByteArray VexaServiceInfoSender::serviceInfoDatagram() const
{
    QJsonObject object;
    object.insert(QStringLiteral("Name"), m_strServiceName);
    object.insert(QStringLiteral("Type"), m_nServiceType);
    object.insert(QStringLiteral("IP"), m_strServiceIp);
    object.insert(QStringLiteral("Port"), m_nServicePort);
    // The object writer orders the keys: IP, Name, Port, Type.
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

void VexaServiceInfoSender::onSendServiceInfo()
{
    qCDebug(lcMulticast) << "onSendServiceInfo +";
    sendDatagram(serviceInfoDatagram());
    qCDebug(lcMulticast) << "onSendServiceInfo -";
}

// Walks the interfaces in the order Qt lists them and overwrites the choice at every match,
// without breaking off. With a wired interface listed before a Wi-Fi one, both usable, the Wi-Fi
// address is returned. Each candidate is logged, so the log shows what the last one was chosen
// over.
QString VexaServiceInfoSender::chooseServiceAddress()
{
    QString chosen;
    for (const QNetworkInterface& interface : QNetworkInterface::allInterfaces()) {
        const QNetworkInterface::InterfaceFlags flags = interface.flags();
        // A phone can reach neither a loopback nor a tunnel address, and the group is
        // joined over multicast-capable links only.
        if (!(flags & QNetworkInterface::IsUp) || !(flags & QNetworkInterface::IsRunning) ||
            !(flags & QNetworkInterface::CanMulticast) || (flags & QNetworkInterface::IsLoopBack) ||
            (flags & QNetworkInterface::IsPointToPoint)) {
            continue;
        }
        for (const QNetworkAddressEntry& entry : interface.addressEntries()) {
            const QHostAddress address = entry.ip();
            // IPv6 addresses are passed over, so an interface that has nothing else adds no
            // candidate.
            if (address.protocol() != QAbstractSocket::IPv4Protocol || address.isLoopback()) {
                continue;
            }
            qCInfo(lcMulticast) << "Ip Address = " << address.toString();
            chosen = address.toString();
        }
    }
    return chosen;
}
