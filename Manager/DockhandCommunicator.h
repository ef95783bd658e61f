// DockhandCommunicator: answers the discovery datagrams of the maker's device-management
// application on UDP port 6009: "Scan" gets a fixed description of this program, "UvcList"
// the device manager's list of accepted cameras; replies go to port 9006 of the sender.
//
// The program carries the responder without starting it. init binds only while the setting
// "Services/DiscoveryResponder" is on (off by default). Once bound it answers only senders
// on a subnet of one of the machine's interfaces and sends at most kReplyBurst replies at
// once and kRepliesPerSecond on average, so it cannot be used to flood a third host. The
// hardware address and identifier of the scan reply are settings too (ServiceSettings).
#pragma once

#include <QElapsedTimer>
#include <QHostAddress>
#include <QList>
#include <QNetworkAddressEntry>
#include <QObject>
#include <QString>

class QUdpSocket;
struct DEVICE_INFO;

class DockhandCommunicator : public QObject {
    Q_OBJECT
public:
    static constexpr quint16 kRequestPort = 6009;
    static constexpr quint16 kReplyPort = 9006;
    static constexpr int kReplyBurst = 20;
    static constexpr int kRepliesPerSecond = 10;

    explicit DockhandCommunicator(QObject* parent = nullptr);
    ~DockhandCommunicator() override;

    // Binds the receiving socket (port 6009 of the first IPv4 address that is not
    // 127.0.0.1) when the setting allows it; otherwise logs and stays unbound.
    void init();
    void uninit();
    // Whether the receiving socket is bound.
    bool isListening() const;

    // The replies (as text) for a request text; an empty text is the empty reply.
    static QString scanReply();
    static QString deviceListReply(const QList<DEVICE_INFO>& devices);
    // Whether a sender is on a subnet of one of the given interface address entries.
    static bool isOnConnectedSubnet(const QHostAddress& sender, const QList<QNetworkAddressEntry>& entries);

public Q_SLOTS:
    void readPendingDatagrams();

private:
    bool takeReplyToken();

    QUdpSocket* m_pUdpSocket = nullptr;
    QUdpSocket* m_pSendSocket = nullptr;
    // Token bucket of the replies.
    double m_dReplyTokens = kReplyBurst;
    QElapsedTimer m_tokenClock;
};
