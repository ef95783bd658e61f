// The signalling client against a real Mosquitto broker on loopback: one report per connection
// attempt, messages only from the subscribed topic and byte for byte (non-ASCII text
// included), oversized messages dropped, a broker that goes away and comes back reconnected,
// and the broker's log-in and TLS: the right password and CA connect, a wrong password or an
// untrusted certificate do not.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMutex>
#include <QStringList>
#include <QThread>
#include <functional>

#include "EngineTestSupport.h"
#include "EventWait.h"
#include "MosquittoBroker.h"
#include "VexaMqtt.h"

using lumi::test::MosquittoBroker;
using lumi::test::serveEvents;
using lumi::test::waitEvents;

namespace {

// A client with everything it reported, in order.
class Client {
public:
    explicit Client(const VexaMqtt::Credentials& credentials = {"", "", ""}) : mqtt(nullptr)
    {
        mqtt.setCredentials(credentials);
        QObject::connect(&mqtt, &VexaMqtt::connected, &mqtt, [this](bool error) {
            QMutexLocker lock(&m_lock);
            reports << error;
        }, Qt::DirectConnection);
        QObject::connect(&mqtt, &VexaMqtt::messageArrived, &mqtt, [this](const QString& message) {
            QMutexLocker lock(&m_lock);
            messages << message;
        }, Qt::DirectConnection);
    }
    QList<bool> reported()
    {
        QMutexLocker lock(&m_lock);
        return reports;
    }
    QStringList received()
    {
        QMutexLocker lock(&m_lock);
        return messages;
    }
    bool connectTo(const QString& uri, const QString& id)
    {
        mqtt.connect(uri, id);
        return waitEvents([&] { return !reported().isEmpty(); }, 20000) && reported() == QList<bool>{false};
    }

    VexaMqtt mqtt;

private:
    QMutex m_lock;
    QList<bool> reports;
    QStringList messages;
};

class MqttTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (!QCoreApplication::instance()) {
            static int argc = 1;
            static char name[] = "engine_mqtt_test";
            static char* argv[] = {name, nullptr};
            static QCoreApplication app(argc, argv);
        }
        lumi::test::ensureEngine();
    }
};

TEST_F(MqttTest, MessagesOfTheSubscribedTopicArriveWholeAndOthersDoNot)
{
    MosquittoBroker broker;
    ASSERT_TRUE(broker.start()) << broker.log().toStdString();
    Client listener;
    Client talker;
    ASSERT_TRUE(listener.connectTo(broker.uri(), QStringLiteral("listener")));
    ASSERT_TRUE(talker.connectTo(broker.uri(), QStringLiteral("talker")));
    listener.mqtt.subscribe(QStringLiteral("from-callee/abc"));
    serveEvents(500); // the subscription reaches the broker

    const QString text = QStringLiteral("{\"request\":\"trickle\",\"candidate\":\"Grüße ☺ 𝄞\"}");
    const QStringList topics = {QStringLiteral("from-callee/abcd"), QStringLiteral("From-callee/abc"),
                                QStringLiteral("to-callee/abc"), QStringLiteral("from-callee/abc")};
    for (const QString& topic : topics) {
        ASSERT_TRUE(talker.mqtt.publish(topic, topic + QLatin1Char(' ') + text));
    }
    ASSERT_TRUE(waitEvents([&] { return !listener.received().isEmpty(); }, 10000));
    serveEvents(1000); // anything else would have come by now
    EXPECT_EQ(listener.received(), QStringList{QStringLiteral("from-callee/abc ") + text});
    // One report per attempt, nothing more.
    EXPECT_EQ(listener.reported(), QList<bool>{false});
}

// The signals go out with the client's lock released: a handler may use the client it is called
// from (on the library's thread), here to subscribe once connected and to answer each message.
TEST_F(MqttTest, HandlersMayUseTheClientTheyAreCalledFrom)
{
    MosquittoBroker broker;
    ASSERT_TRUE(broker.start()) << broker.log().toStdString();
    Client asker;
    ASSERT_TRUE(asker.connectTo(broker.uri(), QStringLiteral("asker")));
    asker.mqtt.subscribe(QStringLiteral("answers"));

    VexaMqtt echo(nullptr);
    QObject::connect(&echo, &VexaMqtt::connected, &echo, [&](bool error) {
        if (!error) {
            echo.subscribe(QStringLiteral("questions"));
        }
    }, Qt::DirectConnection);
    QObject::connect(&echo, &VexaMqtt::messageArrived, &echo, [&](const QString& message) {
        echo.publish(QStringLiteral("answers"), QStringLiteral("re: ") + message);
    }, Qt::DirectConnection);
    echo.connect(broker.uri(), QStringLiteral("echo"));

    // Asked until both subscriptions are in place and the first answer comes back.
    ASSERT_TRUE(waitEvents(
        [&] {
            asker.mqtt.publish(QStringLiteral("questions"), QStringLiteral("ping"));
            return !asker.received().isEmpty();
        },
        20000, {50, 200}));
    ASSERT_TRUE(asker.mqtt.publish(QStringLiteral("questions"), QStringLiteral("one")));
    ASSERT_TRUE(asker.mqtt.publish(QStringLiteral("questions"), QStringLiteral("two")));
    ASSERT_TRUE(waitEvents([&] { return asker.received().contains(QStringLiteral("re: two")); }, 10000));
    // Late answers to pings aside, the two answers in order.
    QStringList answers = asker.received();
    answers.removeAll(QStringLiteral("re: ping"));
    EXPECT_EQ(answers, QStringList({QStringLiteral("re: one"), QStringLiteral("re: two")}));
}

TEST_F(MqttTest, OversizedMessagesAreDroppedAndTheNextOneArrives)
{
    MosquittoBroker broker;
    ASSERT_TRUE(broker.start());
    Client listener;
    Client talker;
    ASSERT_TRUE(listener.connectTo(broker.uri(), QStringLiteral("listener")));
    ASSERT_TRUE(talker.connectTo(broker.uri(), QStringLiteral("talker")));
    listener.mqtt.subscribe(QStringLiteral("t"));
    serveEvents(500);
    const QString limit(VexaMqtt::kMaxMessageBytes, QLatin1Char('x'));
    ASSERT_TRUE(talker.mqtt.publish(QStringLiteral("t"), limit + QLatin1Char('y')));
    ASSERT_TRUE(talker.mqtt.publish(QStringLiteral("t"), limit));
    ASSERT_TRUE(talker.mqtt.publish(QStringLiteral("t"), QStringLiteral("small")));
    ASSERT_TRUE(waitEvents([&] { return listener.received().size() >= 2; }, 10000));
    serveEvents(500);
    EXPECT_EQ(listener.received(), QStringList({limit, QStringLiteral("small")}));
}

TEST_F(MqttTest, AFailedFirstConnectionIsReportedOnceAndNotRetried)
{
    MosquittoBroker closed; // configured, never started: nobody listens on its port
    Client client;
    client.mqtt.connect(closed.uri(), QStringLiteral("lonely"));
    ASSERT_TRUE(waitEvents([&] { return !client.reported().isEmpty(); }, 35000));
    serveEvents(3000);
    EXPECT_EQ(client.reported(), QList<bool>{true});
    EXPECT_FALSE(client.mqtt.publish(QStringLiteral("t"), QStringLiteral("x")));
}

TEST_F(MqttTest, ABrokerThatGoesAwayIsReconnectedWhenItComesBack)
{
    MosquittoBroker broker;
    ASSERT_TRUE(broker.start());
    Client listener;
    Client talker;
    ASSERT_TRUE(listener.connectTo(broker.uri(), QStringLiteral("listener")));
    listener.mqtt.subscribe(QStringLiteral("t"));

    broker.stop();
    // Each failed attempt is reported while the broker is away.
    ASSERT_TRUE(waitEvents([&] { return listener.reported().contains(true); }, 20000));
    ASSERT_TRUE(broker.start());
    ASSERT_TRUE(waitEvents([&] { return listener.reported().last() == false; }, 40000))
        << "no new connection after the broker came back";
    // The owner subscribes again after each new connection, as the WebRTC ends do.
    listener.mqtt.subscribe(QStringLiteral("t"));
    ASSERT_TRUE(talker.connectTo(broker.uri(), QStringLiteral("talker")));
    serveEvents(500);
    ASSERT_TRUE(talker.mqtt.publish(QStringLiteral("t"), QStringLiteral("again")));
    ASSERT_TRUE(waitEvents([&] { return listener.received() == QStringList{QStringLiteral("again")}; }, 10000));
}

TEST_F(MqttTest, TheBrokerLogInAndCertificateAreChecked)
{
    MosquittoBroker::Options options;
    options.tls = true;
    options.userName = QStringLiteral("lumi");
    options.password = QStringLiteral("s3cret-word");
    MosquittoBroker broker(options);
    ASSERT_TRUE(broker.start()) << broker.log().toStdString();

    const struct {
        const char* what;
        VexaMqtt::Credentials credentials;
        bool connects;
    } cases[] = {
        {"right password and CA", {"lumi", "s3cret-word", broker.caFile()}, true},
        {"wrong password", {"lumi", "guess", broker.caFile()}, false},
        {"no log-in", {"", "", broker.caFile()}, false},
        {"certificate not in the system's trust store", {"lumi", "s3cret-word", ""}, false},
    };
    int id = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Client client(c.credentials);
        client.mqtt.connect(broker.uri(), QStringLiteral("client%1").arg(id++));
        ASSERT_TRUE(waitEvents([&] { return !client.reported().isEmpty(); }, 35000));
        serveEvents(300);
        EXPECT_EQ(client.reported(), QList<bool>{!c.connects});
    }
}

} // namespace
