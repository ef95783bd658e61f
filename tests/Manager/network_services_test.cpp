// The service announcement and the discovery responder on a network of their own: the
// program runs itself again inside a private network namespace (tests/support/run-netns.sh:
// a veth pair with 10.0.0.5 and 192.168.1.20, multicast routed over the second), so nothing
// it sends leaves the machine. A receiver joined to the group checks the announcement's
// datagram and schedule; requests sent to the responder check its replies, its limits and
// that it stays off unless its setting is on.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QNetworkDatagram>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <QUdpSocket>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "AppIdentity.h"
#include "Manager/DeviceManager.h"
#include "DockhandCommunicator.h"
#include "PrivateNetwork.h"
#include "SceneTestSupport.h"
#include "ServiceSettings.h"
#include "VexaGstDeviceMonitor.h"
#include "VexaServiceInfoSender.h"

using lumi::test::setTestCameras;
using lumi::test::waitUntil;

namespace {

const QHostAddress kGroup(QStringLiteral("224.17.24.17"));
const QHostAddress kFirstAddress(QStringLiteral("10.0.0.5"));
const QHostAddress kSecondAddress(QStringLiteral("192.168.1.20"));

struct Received {
    QByteArray data;
    QHostAddress sender;
    int hopLimit = -1;
    qint64 atMs = 0;
};

// Collects the datagrams of a socket while the main loop runs.
class Receiver {
public:
    explicit Receiver(QUdpSocket* socket) : m_socket(socket)
    {
        m_clock.start();
        QObject::connect(socket, &QUdpSocket::readyRead, [this] { drain(); });
    }
    void drain()
    {
        while (m_socket->hasPendingDatagrams()) {
            const QNetworkDatagram datagram = m_socket->receiveDatagram();
            m_received.append(Received{datagram.data(), datagram.senderAddress(), datagram.hopLimit(), m_clock.elapsed()});
        }
    }
    // Waits until `count` datagrams are in (true) or the time is up (false).
    bool waitFor(int count, int timeoutMs)
    {
        return waitUntil([&] { return m_received.size() >= count; }, timeoutMs);
    }
    // Lets the loop run for `ms` of real time (to see that nothing more arrives). Not stretched
    // in the sanitizer builds like the waits: what is checked after it is measured against the
    // sender's own period.
    void settle(int ms)
    {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < ms) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            QThread::msleep(10);
        }
    }
    QList<Received> m_received;
    QElapsedTimer m_clock;

private:
    QUdpSocket* m_socket;
};

QByteArray expectedAnnouncement(const QString& ip)
{
    // Written out by hand: the keys in this order, no spaces outside the name.
    return QByteArray("{\"IP\":\"") + ip.toLatin1() +
           QByteArray("\",\"Name\":\"Tessaline Lumiscope 4 SRT Service\",\"Port\":8888,\"Type\":1}");
}

// The announcer with a look at its socket's multicast time-to-live.
class ProbedSender : public VexaServiceInfoSender {
public:
    int multicastTtl() { return m_udpSocket.socketOption(QAbstractSocket::MulticastTtlOption).toInt(); }
};

// Asks the kernel to hand over the time-to-live of each datagram received.
void receiveTtl(QUdpSocket& socket)
{
    const int on = 1;
    setsockopt(int(socket.socketDescriptor()), IPPROTO_IP, IP_RECVTTL, &on, sizeof on);
}

// The scene manager's configuration of the announcer.
void configureAnnouncer(VexaServiceInfoSender& sender)
{
    sender.setRepeatTime(3000);
    sender.setServiceInfo(QStringLiteral("Tessaline Lumiscope 4 SRT Service"), 1,
                          VexaServiceInfoSender::chooseServiceAddress(), 8888);
    sender.setAutomaticServiceIp(true);
    sender.setTtl(5);
    sender.setPort(22417);
    sender.setIpGroup(QStringLiteral("224.17.24.17"));
}

bool runIp(const QStringList& arguments)
{
    return QProcess::execute(QStringLiteral("ip"), arguments) == 0;
}

TEST(ServiceAnnouncement, AReceiverInTheGroupGetsTheDatagramOnePeriodAfterEachStartAndEveryPeriod)
{
    QUdpSocket socket;
    ASSERT_TRUE(socket.bind(QHostAddress(QHostAddress::AnyIPv4), 22417, QUdpSocket::ShareAddress));
    ASSERT_TRUE(socket.joinMulticastGroup(kGroup));
    receiveTtl(socket);
    Receiver receiver(&socket);

    ProbedSender sender;
    configureAnnouncer(sender);
    EXPECT_FALSE(sender.isSending());
    const QByteArray expected = expectedAnnouncement(QStringLiteral("192.168.1.20"));
    EXPECT_EQ(expected.size(), 85);

    receiver.m_clock.restart();
    ASSERT_TRUE(sender.startSending());
    EXPECT_TRUE(sender.isSending());
    // A second start restarts the period and sends nothing itself.
    receiver.settle(1000);
    EXPECT_TRUE(receiver.m_received.isEmpty());
    const qint64 restartAt = receiver.m_clock.elapsed();
    ASSERT_TRUE(sender.startSending());
    ASSERT_TRUE(receiver.waitFor(2, 15000));
    const Received first = receiver.m_received.at(0);
    const Received second = receiver.m_received.at(1);
    EXPECT_EQ(first.data, expected);
    EXPECT_EQ(second.data, expected);
    EXPECT_EQ(first.sender, kSecondAddress);
    EXPECT_EQ(first.hopLimit, 5);
    EXPECT_EQ(sender.multicastTtl(), 5);
    // Not before one period after the second start, and the next one a period later (timers
    // may be late on a loaded machine, never early by more than their coarse slack).
    EXPECT_GE(first.atMs - restartAt, 2850);
    EXPECT_GE(second.atMs - first.atMs, 2850);

    // Stopped: no more datagrams; stopping again changes nothing.
    ASSERT_TRUE(sender.stopSending());
    const int count = receiver.m_received.size();
    receiver.settle(3500);
    EXPECT_EQ(receiver.m_received.size(), count);
    EXPECT_TRUE(sender.stopSending());
    EXPECT_FALSE(sender.isSending());
}

TEST(ServiceAnnouncement, ARepeatTimeChangedWhileSendingWaitsForTheNextStart)
{
    QUdpSocket socket;
    ASSERT_TRUE(socket.bind(QHostAddress(QHostAddress::AnyIPv4), 22417, QUdpSocket::ShareAddress));
    ASSERT_TRUE(socket.joinMulticastGroup(kGroup));
    Receiver receiver(&socket);
    VexaServiceInfoSender sender;
    configureAnnouncer(sender);
    sender.setRepeatTime(1500);
    receiver.m_clock.restart();
    sender.startSending();
    sender.setRepeatTime(200);
    receiver.settle(1200);
    EXPECT_TRUE(receiver.m_received.isEmpty()); // still the 1500 ms period
    sender.stopSending();
    receiver.m_clock.restart();
    sender.startSending();
    ASSERT_TRUE(receiver.waitFor(3, 10000));
    sender.stopSending();
}

class Responder : public ::testing::Test {
protected:
    void SetUp() override
    {
        ServiceSettings::setValue(QStringLiteral("DiscoveryResponder"), true);
        ASSERT_TRUE(m_client.bind(kSecondAddress, DockhandCommunicator::kReplyPort));
        m_receiver = std::make_unique<Receiver>(&m_client);
        m_responder.init();
        ASSERT_TRUE(m_responder.isListening());
    }
    void TearDown() override
    {
        m_responder.uninit();
        ServiceSettings::setValue(QStringLiteral("DiscoveryResponder"), false);
    }
    void send(const QByteArray& request)
    {
        // The responder listens on the first address of the machine.
        m_client.writeDatagram(request, kFirstAddress, DockhandCommunicator::kRequestPort);
    }
    // Sends a request and returns the replies that came within the time.
    QList<QByteArray> ask(const QByteArray& request, int expected = 1, int timeoutMs = 5000)
    {
        const int before = m_receiver->m_received.size();
        send(request);
        m_receiver->waitFor(before + expected, timeoutMs);
        m_receiver->settle(150);
        QList<QByteArray> replies;
        for (int i = before; i < m_receiver->m_received.size(); ++i) {
            replies << m_receiver->m_received.at(i).data;
        }
        return replies;
    }
    // Lets the reply limit refill.
    void rest() { m_receiver->settle(2500); }

    QUdpSocket m_client;
    std::unique_ptr<Receiver> m_receiver;
    DockhandCommunicator m_responder;
};

const QByteArray kScanReply = "Swivelist2ToDockhand2;ScanAck.2;20210000_000000;1;Lumiscope;Free;4.0.0.0;"
                              "4C:55:4D:49:53:43;THVtaXNjb3BlIGRpc2NvdmVyeSByZXNwb25kZXIgaWRlbnQu";

TEST_F(Responder, AnswersScanUvcListAndOtherTextsWithTheExactReplies)
{
    // No camera listed: "UvcList" gets no datagram at all.
    EXPECT_TRUE(ask("UvcList", 1, 1500).isEmpty());

    EXPECT_EQ(ask("Scan"), QList<QByteArray>{kScanReply});
    // "Scan" wins wherever it stands, also beside "UvcList".
    EXPECT_EQ(ask("xxUvcList Scanyy"), QList<QByteArray>{kScanReply});
    // Anything else: one empty datagram.
    EXPECT_EQ(ask("Hello"), QList<QByteArray>{QByteArray()});
    // Only the text before a zero byte counts.
    EXPECT_EQ(ask(QByteArray("Hello\0Scan", 10)), QList<QByteArray>{QByteArray()});

    // Cameras with separators in their names.
    setTestCameras("Cam, One]:1234:0001:YUY2/640x480@30\nCam Two:1234:0002:YUY2/640x480@30\n");
    ASSERT_TRUE(waitUntil([] { return DeviceManager::singleton()->getDeviceList().size() == 2; }, 15000));
    QStringList names;
    for (const DEVICE_INFO& info : DeviceManager::singleton()->getDeviceList()) {
        names << info.strDisplayName;
    }
    ASSERT_EQ(names.size(), 2);
    auto safe = [](QString name) {
        return name.replace(QLatin1Char(','), QLatin1Char(' ')).replace(QLatin1Char(']'), QLatin1Char(' '));
    };
    const QByteArray expectedList = "Swivelist2ToDockhand2;UvcListAck.1;20210000_000000;2;[1234567890123,1234567890124];[" +
                                    safe(names.at(0)).toLatin1() + "," + safe(names.at(1)).toLatin1() +
                                    "];[0.0.0.0,0.0.0.0];";
    EXPECT_EQ(ask("UvcList"), QList<QByteArray>{expectedList});
    setTestCameras(QByteArray());
    waitUntil([] { return DeviceManager::singleton()->getDeviceList().isEmpty(); }, 15000);
}

TEST_F(Responder, DatagramsOfEveryLengthGetAnAnswerAndNeverSilenceIt)
{
    // An empty datagram is dropped without an answer, and the next request is still answered.
    EXPECT_TRUE(ask(QByteArray(), 1, 1000).isEmpty());
    EXPECT_EQ(ask("Scan"), QList<QByteArray>{kScanReply});
    rest();
    const int lengths[] = {1, 2, 3, 4, 7, 64, 512, 1472, 1473, 9000, 65507};
    int i = 0;
    for (int length : lengths) {
        QByteArray data(length, '\0');
        for (int k = 0; k < length; ++k) {
            data[k] = char((k * 131 + length) % 251 + 1); // no zero byte, neither word
        }
        const QList<QByteArray> replies = ask(data);
        EXPECT_EQ(replies, QList<QByteArray>{QByteArray()}) << "length " << length;
        if (++i % 10 == 0) {
            rest();
        }
    }
    rest();
    EXPECT_EQ(ask(QByteArray(60000, 'x') + "Scan"), QList<QByteArray>{kScanReply});
}

TEST_F(Responder, AFloodOfRequestsGetsOnlyTheLimitedNumberOfReplies)
{
    rest();
    QElapsedTimer clock;
    clock.start();
    const int before = m_receiver->m_received.size();
    for (int i = 0; i < 400; ++i) {
        send("Scan");
        if (i % 50 == 0) {
            QCoreApplication::processEvents();
        }
    }
    m_receiver->settle(1500);
    const double seconds = clock.elapsed() / 1000.0;
    const int replies = m_receiver->m_received.size() - before;
    EXPECT_GE(replies, DockhandCommunicator::kReplyBurst);
    EXPECT_LE(replies, DockhandCommunicator::kReplyBurst + int(seconds * DockhandCommunicator::kRepliesPerSecond) + 1);
    EXPECT_LT(replies, 400);
    // After a pause it answers again.
    rest();
    EXPECT_EQ(ask("Scan"), QList<QByteArray>{kScanReply});
}

TEST(ResponderRules, OnlySendersOnAConnectedSubnetAreAnswered)
{
    QNetworkAddressEntry first;
    first.setIp(QHostAddress(QStringLiteral("10.0.0.5")));
    first.setPrefixLength(24);
    QNetworkAddressEntry host;
    host.setIp(QHostAddress(QStringLiteral("172.16.5.5")));
    host.setPrefixLength(32);
    const QList<QNetworkAddressEntry> entries{first, host};
    const struct {
        const char* sender;
        bool answered;
    } cases[] = {
        {"10.0.0.77", true},  {"10.0.0.5", true},  {"::ffff:10.0.0.9", true}, {"172.16.5.5", true},
        {"10.0.1.7", false},  {"8.8.8.8", false},  {"172.16.5.6", false},     {"fe80::1", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DockhandCommunicator::isOnConnectedSubnet(QHostAddress(QString::fromLatin1(c.sender)), entries),
                  c.answered)
            << c.sender;
    }
}

TEST(ResponderRules, TheDeviceListReplyKeepsItsFieldsWhateverTheNames)
{
    QList<DEVICE_INFO> devices;
    for (const char* name : {"A", "B;x", "C,]D"}) {
        DEVICE_INFO info;
        info.strDisplayName = QString::fromLatin1(name);
        devices << info;
    }
    EXPECT_EQ(DockhandCommunicator::deviceListReply(devices),
              QStringLiteral("Swivelist2ToDockhand2;UvcListAck.1;20210000_000000;3;"
                             "[1234567890123,1234567890124,1234567890125];[A,B x,C  D];[0.0.0.0,0.0.0.0,0.0.0.0];"));
    EXPECT_EQ(DockhandCommunicator::deviceListReply(devices.mid(0, 2)),
              QStringLiteral("Swivelist2ToDockhand2;UvcListAck.1;20210000_000000;2;"
                             "[1234567890123,1234567890124];[A,B x];[0.0.0.0,0.0.0.0];"));
}

TEST(ResponderOff, WithoutItsSettingTheResponderDoesNotListen)
{
    ServiceSettings::setValue(QStringLiteral("DiscoveryResponder"), false);
    QUdpSocket client;
    ASSERT_TRUE(client.bind(kSecondAddress, DockhandCommunicator::kReplyPort));
    Receiver receiver(&client);
    DockhandCommunicator responder;
    responder.init();
    EXPECT_FALSE(responder.isListening());
    client.writeDatagram("Scan", kFirstAddress, DockhandCommunicator::kRequestPort);
    receiver.settle(1500);
    EXPECT_TRUE(receiver.m_received.isEmpty());
}

// Last (its own suite, declared last): it changes the addresses and links, and puts them back.
TEST(ServiceAddress, IsPickedAgainAtEachStartFromUsableInterfacesOnly)
{
    const QString first = QString::fromLocal8Bit(qgetenv("LUMI_NETNS_FIRST"));
    const QString second = QString::fromLocal8Bit(qgetenv("LUMI_NETNS_SECOND"));
    // The later of two interfaces wins; loopback never counts.
    EXPECT_EQ(VexaServiceInfoSender::chooseServiceAddress(), QStringLiteral("192.168.1.20"));
    VexaServiceInfoSender sender;
    configureAnnouncer(sender);
    ASSERT_TRUE(runIp({QStringLiteral("addr"), QStringLiteral("del"), QStringLiteral("192.168.1.20/24"),
                       QStringLiteral("dev"), second}));
    sender.startSending();
    EXPECT_EQ(sender.serviceInfoDatagram(), expectedAnnouncement(QStringLiteral("10.0.0.5")));
    // Both links down: only 127.0.0.1 and IPv6 addresses are left.
    ASSERT_TRUE(runIp({QStringLiteral("link"), QStringLiteral("set"), second, QStringLiteral("down")}));
    ASSERT_TRUE(runIp({QStringLiteral("link"), QStringLiteral("set"), first, QStringLiteral("down")}));
    sender.startSending();
    EXPECT_EQ(sender.serviceInfoDatagram(), expectedAnnouncement(QString()));
    sender.stopSending();
    runIp({QStringLiteral("link"), QStringLiteral("set"), first, QStringLiteral("up")});
    runIp({QStringLiteral("link"), QStringLiteral("set"), second, QStringLiteral("up")});
    runIp({QStringLiteral("addr"), QStringLiteral("add"), QStringLiteral("192.168.1.20/24"), QStringLiteral("dev"), second});
}

} // namespace

int main(int argc, char** argv)
{
    if (!lumi::test::inPrivateNetwork(argc, argv)) {
        return 1;
    }
    const QString camerasFile = lumi::test::writeTestCamerasFile(QStringLiteral("network-services"));
    qputenv("QT_NO_GLIB", "1");
    QApplication app(argc, argv);
    lumi::applyApplicationIdentity();
    QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).removeRecursively();
    ::testing::InitGoogleTest(&argc, argv);
    lumi::test::LogCapture::instance().install();
    lumi::test::ensureEngine();
    DeviceManager::singleton()->startDeviceMonitor();
    const int result = RUN_ALL_TESTS();
    QFile::remove(camerasFile);
    return result;
}
