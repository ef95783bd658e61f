// The local web-socket control server with real QWebSocket clients on the loopback interface:
// the reply envelope byte for byte, malformed frames, several clients, the refusals of the
// safe form (web origins, outside interfaces, a taken port), and every request family reaching
// the scene manager, the settings stores and the panels' signals. The scene manager runs over
// two test cameras without a graph; the first camera's model offers every function, the
// second none (capability file fixtures/websocketDeviceInfoINI).
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkInterface>
#include <QThread>
#include <QSlider>
#include <QTcpSocket>
#include <QWebSocket>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

#include <functional>
#include <memory>
#include <ostream>

#include "AudioController.h"
#include "DeviceSettingController.h"
#include "GlobalSettingController.h"
#include "SceneManager.h"
#include "SceneTestSupport.h"
#include "websocketmanager.h"

// Drives one process-wide WebsocketManager through real sockets and checks the effects on three
// sides: the reply, the shared scene manager with its per-source settings, and the signals and
// callbacks that stand in for panels and main window. The Remote fixture puts the scene manager
// into a known state before each test and gives it a connected Client, whose request() sends a
// frame and parses the reply while waitUntil runs. ThreadedClient covers the cases in which the
// main thread must stay blocked. Expected replies come from ok() and error() and are compared as
// parsed objects, or as raw text where the layout counts. The server and the scene manager live on
// from test to test, so limits, origins, callbacks and flags that a test sets have to be put back.
void PrintTo(const QJsonObject& object, std::ostream* os)
{
    *os << QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString();
}

using lumi::test::cameraPath;
using lumi::test::LogCapture;
using lumi::test::waitUntil;
using ::testing::PrintToString;

namespace {

// Handed to the test runner by main(). The name at the start of each line is the one SetUp looks
// up with cameraPath and the one the device lists are expected to report, in this order, so a
// renamed or reordered camera has to be changed in those places too.
const QByteArray kCameras = "Remote Cam A:1234:5678:YUY2/640x360@30\nRemote Cam B:1234:5679:YUY2/640x360@30\n";
// The profile SetUp makes current. Tests rely on it being in use, for example when they expect
// that asking for this profile succeeds without any panel being told.
const QString kLive = QStringLiteral("LAB_IMG_LIVE_STREAM");

// One client of the server: sends text frames and collects the replies.
class Client {
public:
    // An empty origin stands for a program, since QWebSocket then sends no origin header; a
    // non-empty one imitates a web page or a client library that names its origin. The handlers
    // capture this, so a Client must stay where it was built, which is why containers hold it
    // through unique_ptr.
    explicit Client(quint16 port, const QString& origin = QString()) : m_socket(origin)
    {
        QObject::connect(&m_socket, &QWebSocket::textMessageReceived, [this](const QString& text) { m_replies << text; });
        QObject::connect(&m_socket, &QWebSocket::disconnected, [this] { m_closed = true; });
        // open() returns before the handshake is done, and the result arrives through the event
        // loop. The handlers are connected above it so that no early reply or disconnect can be
        // missed.
        m_socket.open(QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(port)));
    }
    // The wait ends on a connection or on a close, so a refused handshake need not use up the
    // whole ten seconds. Because both outcomes end the wait, the answer is taken from the socket
    // state and not from the result of waitUntil.
    bool waitConnected()
    {
        waitUntil([&] { return m_socket.state() == QAbstractSocket::ConnectedState || m_closed; }, 10000);
        return m_socket.state() == QAbstractSocket::ConnectedState;
    }
    // Returns at once when the close has already been seen, because m_closed stays set after the
    // first disconnect.
    bool waitClosed() { return waitUntil([&] { return m_closed; }, 10000); }
    bool closed() const { return m_closed; }
    // The reply to the frame (empty when none came within the time-out).
    QString send(const QString& frame)
    {
        // The count is taken before sending, so the reply at that index is the first one to arrive
        // afterwards: with three replies collected, the wait ends at four and index 3 is returned.
        // This holds only while no earlier post() is still unanswered, otherwise that late reply
        // would be taken for this one.
        const int before = m_replies.size();
        m_socket.sendTextMessage(frame);
        if (!waitUntil([&] { return m_replies.size() > before; }, 10000)) {
            return QString();
        }
        return m_replies.at(before);
    }
    // Sends without waiting, for bursts and for checks of reply order. The caller has to wait on
    // the number of replies() before it uses send() or request() again, or the replies are matched
    // to the wrong frames.
    void post(const QString& frame) { m_socket.sendTextMessage(frame); }
    // Adds the type and the id to a copy of the inputs, replacing equal keys. The id goes out as a
    // string because the server reads a message id from a JSON string and takes a bare number as
    // 0. On a time-out send() gives an empty text, which parses to an empty object and so equals
    // neither ok() nor error().
    QJsonObject request(const QString& type, QJsonObject inputs = {}, int id = 1)
    {
        inputs.insert(QStringLiteral("request-type"), type);
        inputs.insert(QStringLiteral("message-id"), QString::number(id));
        const QString frame = QString::fromUtf8(QJsonDocument(inputs).toJson(QJsonDocument::Compact));
        return QJsonDocument::fromJson(send(frame).toUtf8()).object();
    }
    QStringList replies() const { return m_replies; }
    // Gives tests what the wrapper does not cover: binary frames, a close from the client's side,
    // and the close code and reason the server sent.
    QWebSocket& socket() { return m_socket; }

private:
    QWebSocket m_socket;
    QStringList m_replies;
    // Set by the first disconnect and not cleared again, so a Client object stands for one
    // connection and is not reopened.
    bool m_closed = false;
};

// A client on a thread of its own, so that it is served while the test's (main) thread is held;
// its replies are read under a lock and waited for without the main thread's event loop.
class ThreadedClient {
public:
    // Returns once the socket has been told to open on its own thread, not once it is connected;
    // waitConnected() covers that. The blocking call needs the event loop that m_thread runs after
    // start(), and it must not be made from m_thread itself, which would then wait for itself.
    explicit ThreadedClient(quint16 port)
    {
        m_thread.start();
        m_socket = new QWebSocket;
        // The socket is created without a parent because an object with a parent cannot be moved
        // to another thread. From here on it belongs to m_thread, so each later use of it is
        // passed there by invokeMethod.
        m_socket->moveToThread(&m_thread);
        QMetaObject::invokeMethod(
            m_socket,
            [this, port] {
                // The socket itself is the context object, so both handlers run on m_thread. They
                // change the shared fields through update(), which takes the lock the waiting
                // thread also uses.
                QObject::connect(m_socket, &QWebSocket::connected, m_socket, [this] { update([&] { m_connected = true; }); });
                QObject::connect(m_socket, &QWebSocket::textMessageReceived, m_socket, [this](const QString& text) {
                    update([&] { m_replies << QJsonDocument::fromJson(text.toUtf8()).object(); });
                });
                m_socket->open(QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(port)));
            },
            Qt::BlockingQueuedConnection);
    }
    // The order matters. The socket is deleted on the thread it lives on, and the blocking call
    // makes sure that is done before quit() ends the event loop that has to run it. Frames posted
    // earlier are queued ahead of the deletion, so their lambdas do not meet a deleted socket.
    // wait() then lets the thread finish before the QThread member is destroyed, which Qt does not
    // allow while it runs.
    ~ThreadedClient()
    {
        QMetaObject::invokeMethod(m_socket, [this] { delete m_socket; }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }
    // Blocks without running events on the calling thread. A true result therefore also shows that
    // the handshake was completed without that thread's event loop.
    bool waitConnected() { return waitFor([&] { return m_connected; }, 10000); }
    void post(const QString& type, int id)
    {
        // The frame is built on the calling thread and copied into the lambda, so nothing local is
        // referred to when it is sent later. Calls made from one thread are queued in order, so
        // the frames leave in the order of the post() calls, which the order checks depend on.
        const QString frame = QString::fromUtf8(QJsonDocument(QJsonObject{{QStringLiteral("request-type"), type},
                                                                          {QStringLiteral("message-id"), QString::number(id)}})
                                                    .toJson(QJsonDocument::Compact));
        QMetaObject::invokeMethod(m_socket, [this, frame] { m_socket->sendTextMessage(frame); }, Qt::QueuedConnection);
    }
    // Blocks the calling thread (no events run) until `count` replies came or the time ran out.
    bool waitReplies(int count, int ms) { return waitFor([&] { return m_replies.size() >= count; }, ms); }
    QList<QJsonObject> replies()
    {
        // Returns a copy taken under the lock, because m_thread may add to the list at any moment.
        std::lock_guard<std::mutex> locker(m_lock);
        return m_replies;
    }

private:
    template <typename F>
    void update(F change)
    {
        {
            std::lock_guard<std::mutex> locker(m_lock);
            change();
        }
        m_changed.notify_all();
    }
    template <typename F>
    bool waitFor(F done, int ms)
    {
        std::unique_lock<std::mutex> locker(m_lock);
        return m_changed.wait_for(locker, std::chrono::milliseconds(ms), done);
    }

    QThread m_thread;
    // Created by the constructor, used on m_thread from then on and deleted there by the
    // destructor.
    QWebSocket* m_socket = nullptr;
    // Guards m_connected and m_replies, which m_thread writes and the test's thread reads.
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_connected = false;
    QList<QJsonObject> m_replies;
};

// Builds the expected success reply. The id is a number here although requests carry it as text,
// as the server answers with a number. The default of 1 matches the default of Client::request.
// The order of insertion does not matter, because QJsonObject keeps its keys sorted.
QJsonObject ok(int id = 1, QJsonObject data = {})
{
    data.insert(QStringLiteral("message-id"), id);
    data.insert(QStringLiteral("status"), QStringLiteral("ok"));
    return data;
}

// Builds the expected refusal. The comparison covers the whole object, so a reply with the right
// text but an additional key, or with another request's id, does not match.
QJsonObject error(const QString& text, int id = 1)
{
    return QJsonObject{{QStringLiteral("message-id"), id},
                       {QStringLiteral("status"), QStringLiteral("error")},
                       {QStringLiteral("error"), text}};
}

// Created at the first call, which SetUp makes when the application object already exists, and
// kept until the process ends. The port is left to the system, so clients ask serverPort() for it.
// What tests hand to the server, such as effect lists, property tables, focus ranges and
// thumbnails, stays for the tests after them; an expectation of an empty list holds only for a
// test that runs before the first one to fill it.
WebsocketManager* server()
{
    static WebsocketManager* instance = new WebsocketManager(0);
    return instance;
}

// Googletest builds a new fixture for each test, so the counter, the client and the list of
// connections start fresh, while scenes and server() are shared. The helpers read the scene
// manager directly, which lets a test check a change independently of what the server replies.
class Remote : public ::testing::Test {
protected:
    SceneManager* scenes = SceneManager::singleton();
    // The path doubles as the device id in requests and replies, as the id of the scene child and
    // as the key to the camera's settings store.
    QString a = cameraPath(QStringLiteral("Remote Cam A"));
    QString b = cameraPath(QStringLiteral("Remote Cam B"));
    std::unique_ptr<Client> client;
    // Connections whose receiver outlives the test. They have to be undone for two reasons: their
    // lambdas refer to the fixture or to locals of a test body, and a signal that still has a
    // receiver counts as an available panel, so later checks for "not available" would fail.
    QList<QMetaObject::Connection> connections;
    // Counts emissions made on the main thread since SetUp. Tests take a difference around a
    // request instead of reading the total, since earlier requests have raised it too.
    int needUpdateTool = 0;

    void SetUp() override
    {
        ASSERT_TRUE(server()->isListening());
        ASSERT_FALSE(a.isEmpty());
        ASSERT_FALSE(b.isEmpty());
        // The profile has to be chosen before it is loaded. The scene and the child can be chosen
        // only after that, as they are indexes into what was loaded. The tests count on this
        // start: layout 1 with camera A selected.
        GlobalSettingController::singleton()->setCurrentProfile(kLive);
        ASSERT_TRUE(scenes->loadCurrentProfile());
        ASSERT_TRUE(scenes->setCurrentSceneIndex(1, false)); // children: A, then B
        scenes->setCurrentChildIndex(0);
        // Connected last but one, before the counting below starts, so that each test begins with
        // one working client and a count of zero.
        client = std::make_unique<Client>(server()->serverPort());
        ASSERT_TRUE(client->waitConnected());
        // The server's own emissions (main thread); the scene manager's debounced refresh comes
        // from a thread of its own and is not counted.
        connections << QObject::connect(
            scenes, &SceneManager::needUpdateTool, server(),
            [this] {
                // The connection is direct, so this runs on the thread that emits, and the
                // comparison can tell the two sources apart. With a queued connection each
                // emission would arrive on the main thread and be counted. It also keeps the plain
                // integer to a single thread.
                if (QThread::currentThread() == qApp->thread()) {
                    ++needUpdateTool;
                }
            },
            Qt::DirectConnection);
    }
    void TearDown() override
    {
        // Done first, so that nothing emitted while the rest is taken down reaches lambdas whose
        // captured locals are already gone.
        for (const QMetaObject::Connection& c : qAsConst(connections)) {
            QObject::disconnect(c);
        }
        // The callbacks installed by a test capture its locals by reference, and those ended with
        // the test body. An empty set also restores the state in which the window requests are
        // refused.
        server()->setShellCalls({});
        client.reset();
    }
    // Turns a camera id into its position in the current layout, since the scene manager selects
    // by index. If the id is absent, FAIL leaves only this helper: the test is marked as failed
    // but goes on with the old selection.
    void select(const QString& id)
    {
        const QVector<SCENE_CHILD_INFO> children = scenes->getSceneInfo().at(scenes->getCurrentSceneIndex()).childList;
        for (int i = 0; i < children.size(); ++i) {
            if (children.at(i).strChildId == id) {
                scenes->setCurrentChildIndex(i);
                return;
            }
        }
        FAIL() << "no child " << id.toStdString();
    }
    // Returns a copy, so a value kept from before a request can be compared with one taken after
    // it. With nothing selected the expectation fails and a default child is returned.
    SCENE_CHILD_INFO selected()
    {
        SCENE_CHILD_INFO child;
        EXPECT_TRUE(scenes->getCurrentChildInfo(child));
        return child;
    }
    // The per-source settings, read directly to show that a request reached the store and not just
    // the scene child. Callers use the pointer unchecked, so the id has to be that of a camera
    // with settings.
    DeviceSettingController* store(const QString& id) { return scenes->getDeviceSetting(id, QString(), -1); }
};

// ---- The server frame ----------------------------------------------------------------------

TEST_F(Remote, UnknownRequestIsAnsweredWithTheExactIndentedEnvelope)
{
    // The one place where the refusal is compared as text: four spaces of indent, keys in
    // alphabetical order, a newline at the end, and the id "7" of the request returned as the
    // number 7. The parsed comparisons elsewhere would not notice a change of this layout.
    const QString reply = client->send(QStringLiteral(R"({"request-type":"x","message-id":"7"})"));
    EXPECT_EQ(reply, QStringLiteral("{\n    \"error\": \"invalid request\",\n    \"message-id\": 7,\n    \"status\": \"error\"\n}\n"));

    // The message id: a decimal integer in a JSON string; anything else reads 0.
    struct Case {
        // Raw JSON text with its own quotes where it has any, so that one frame pattern can carry
        // strings, bare numbers and null.
        QString idJson;
        int expected;
    };
    const QList<Case> cases = {{QStringLiteral("\"-3\""), -3},     {QStringLiteral("\"42\""), 42},
                               {QStringLiteral("7"), 0},           {QStringLiteral("\"abc\""), 0},
                               {QStringLiteral("\"99999999999\""), 0}, {QStringLiteral("\"1.5\""), 0},
                               {QStringLiteral("null"), 0}};
    for (const Case& c : cases) {
        const QString frame = QStringLiteral(R"({"request-type":"nope","message-id":%1})").arg(c.idJson);
        EXPECT_EQ(QJsonDocument::fromJson(client->send(frame).toUtf8()).object(),
                  error(QStringLiteral("invalid request"), c.expected))
            << c.idJson.toStdString();
    }
    // A frame without an id is still answered, under id 0.
    EXPECT_EQ(QJsonDocument::fromJson(client->send(QStringLiteral(R"({"request-type":"x"})")).toUtf8()).object(),
              error(QStringLiteral("invalid request"), 0));
    // Names are case-sensitive, and a type that is no string is unknown.
    EXPECT_EQ(client->request(QStringLiteral("GetDeviceList"), {}, 3), error(QStringLiteral("invalid request"), 3));
    EXPECT_EQ(QJsonDocument::fromJson(client->send(QStringLiteral(R"({"request-type":12,"message-id":"4"})")).toUtf8()).object(),
              error(QStringLiteral("invalid request"), 4));
}

TEST_F(Remote, MalformedFramesGetAnErrorAndTheConnectionKeepsWorking)
{
    struct Case {
        QString frame;
        QJsonObject expected;
    };
    // The first five frames yield no usable request, so even an id could not be read and the reply
    // carries 0. An empty object falls into the same group as text that does not parse. The last
    // frame is a proper object that lacks its type, so its id 5 comes back.
    const QList<Case> cases = {
        {QStringLiteral("not json at all"), error(QStringLiteral("invalid json"), 0)},
        {QStringLiteral("[1, 2]"), error(QStringLiteral("invalid json"), 0)},
        {QStringLiteral("null"), error(QStringLiteral("invalid json"), 0)},
        {QStringLiteral("{}"), error(QStringLiteral("invalid json"), 0)},
        {QStringLiteral("{\"request-type\":"), error(QStringLiteral("invalid json"), 0)},
        {QStringLiteral(R"({"message-id":"5"})"), error(QStringLiteral("no request-type"), 5)},
    };
    // The capture is shared by the whole program, so it is emptied first to make the counts below
    // belong to these frames alone.
    LogCapture::instance().clear();
    for (const Case& c : cases) {
        EXPECT_EQ(QJsonDocument::fromJson(client->send(c.frame).toUtf8()).object(), c.expected) << c.frame.toStdString();
    }
    // Five of the six cases end as an empty request and one as a missing type; together the two
    // counts show that each frame is logged once and under the right heading.
    EXPECT_EQ(LogCapture::instance().count(QStringLiteral("jsonObjectRequest isEmpty")), 5);
    EXPECT_EQ(LogCapture::instance().count(QStringLiteral("WARNING lumi.websocket no request-type")), 1);
    // A binary frame is not read but answered; the next request is answered as usual.
    client->socket().sendBinaryMessage(QByteArray("\x01\x02", 2));
    // Client::send() handles text frames, so the reply to the binary one is awaited by number: six
    // text replies are in the list already and this is the seventh.
    ASSERT_TRUE(waitUntil([&] { return client->replies().size() == cases.size() + 1; }, 10000));
    EXPECT_EQ(QJsonDocument::fromJson(client->replies().last().toUtf8()).object(),
              error(QStringLiteral("binary frames are not read"), 0));
    EXPECT_EQ(client->request(QStringLiteral("isLumiscopeGraphRunning"), {}, 9),
              ok(9, {{QStringLiteral("running"), false}}));
}

TEST_F(Remote, TwoClientsEachGetOnlyTheirOwnRepliesInOrder)
{
    Client second(server()->serverPort());
    ASSERT_TRUE(second.waitConnected());
    // The ids run from 1 to 5 for one client and from 101 to 105 for the other. A reply sent to
    // the wrong client or out of turn would therefore show up as a wrong id.
    for (int i = 1; i <= 5; ++i) {
        client->post(QStringLiteral(R"({"request-type":"a%1","message-id":"%1"})").arg(i));
        second.post(QStringLiteral(R"({"request-type":"b%1","message-id":"%2"})").arg(i).arg(100 + i));
    }
    ASSERT_TRUE(waitUntil([&] { return client->replies().size() >= 5 && second.replies().size() >= 5; }, 10000));
    // Gives a surplus reply that is already on its way the chance to arrive, as the waits above
    // end at the fifth reply and the counts below must be exact.
    QCoreApplication::processEvents();
    ASSERT_EQ(client->replies().size(), 5);
    ASSERT_EQ(second.replies().size(), 5);
    for (int i = 1; i <= 5; ++i) {
        EXPECT_EQ(QJsonDocument::fromJson(client->replies().at(i - 1).toUtf8()).object(),
                  error(QStringLiteral("invalid request"), i));
        EXPECT_EQ(QJsonDocument::fromJson(second.replies().at(i - 1).toUtf8()).object(),
                  error(QStringLiteral("invalid request"), 100 + i));
    }
}

TEST_F(Remote, WebPagesOutsideInterfacesAndDisconnectedSocketsAreHandledSafely)
{
    // A browser page (any origin header) may not connect; a program (no origin) may.
    const int before = server()->clientCount();
    {
        Client page(server()->serverPort(), QStringLiteral("http://evil.example"));
        EXPECT_FALSE(page.waitConnected());
    }
    EXPECT_EQ(server()->clientCount(), before);
    // Changes the shared server, so the list is emptied again further down. The checks in between
    // are EXPECT and do not leave the test, which means the reset is reached even when one of them
    // fails.
    server()->setAllowedOrigins({QStringLiteral("http://trusted.example")});
    {
        Client page(server()->serverPort(), QStringLiteral("http://trusted.example"));
        EXPECT_TRUE(page.waitConnected());
        EXPECT_TRUE(waitUntil([&] { return server()->clientCount() == before + 1; }, 10000));
        page.socket().close();
        EXPECT_TRUE(page.waitClosed());
    }
    server()->setAllowedOrigins({});
    // The socket of a client that left is freed.
    EXPECT_TRUE(waitUntil([&] { return server()->clientCount() == before; }, 10000));

    // Loopback peers only.
    struct Peer {
        QString address;
        bool local;
    };
    // The whole 127 block counts as local, not just its first address. An IPv4 address written in
    // its IPv6-mapped form is judged by the IPv4 part, so one mapped row is local and the other is
    // not. The unspecified address and a link-local one are refused.
    for (const Peer& p : QList<Peer>{{QStringLiteral("127.0.0.1"), true},
                                     {QStringLiteral("127.8.9.10"), true},
                                     {QStringLiteral("::1"), true},
                                     {QStringLiteral("::ffff:127.0.0.1"), true},
                                     {QStringLiteral("192.168.1.20"), false},
                                     {QStringLiteral("::ffff:10.0.0.1"), false},
                                     {QStringLiteral("fe80::1"), false},
                                     {QStringLiteral("0.0.0.0"), false}}) {
        EXPECT_EQ(WebsocketManager::isLocalPeer(QHostAddress(p.address)), p.local) << p.address.toStdString();
    }
    // Nothing listens on the machine's other addresses.
    for (const QHostAddress& address : QNetworkInterface::allAddresses()) {
        // Leaves out loopback, where the server does listen, and IPv6. On a machine without any
        // other IPv4 address the loop has nothing to probe and the check passes without having
        // tried one.
        if (address.isLoopback() || address.protocol() != QAbstractSocket::IPv4Protocol) {
            continue;
        }
        QTcpSocket probe;
        probe.connectToHost(address, server()->serverPort());
        // A refused connection and one that gets no answer both give false here; the second kind
        // takes up to three seconds for each address.
        EXPECT_FALSE(probe.waitForConnected(3000)) << address.toString().toStdString();
    }

    // A taken port: the second server logs the failure and does not listen.
    LogCapture::instance().clear();
    // Asks for the port that the shared server still holds. The object is a local, so it is gone
    // again at the end of this test.
    WebsocketManager taken(server()->serverPort());
    EXPECT_FALSE(taken.isListening());
    EXPECT_EQ(LogCapture::instance().count(QStringLiteral("m_pWebSocketServer listen fail!")), 1);
}

// ---- Application, profiles, layouts and sources --------------------------------------------

TEST_F(Remote, ApplicationLayoutAndSourceRequestsReachTheSceneManager)
{
    // The order of the cameras in the reply is part of the expectation, because JSON arrays are
    // compared element by element.
    EXPECT_EQ(client->request(QStringLiteral("getDeviceList")),
              ok(1, {{QStringLiteral("devices"),
                      QJsonArray{QJsonObject{{QStringLiteral("id"), a}, {QStringLiteral("name"), QStringLiteral("Remote Cam A")}},
                                 QJsonObject{{QStringLiteral("id"), b}, {QStringLiteral("name"), QStringLiteral("Remote Cam B")}}}}}));
    EXPECT_EQ(client->request(QStringLiteral("isLumiscopeGraphRunning")), ok(1, {{QStringLiteral("running"), false}}));
    EXPECT_EQ(client->request(QStringLiteral("getCurrentLayout")), ok(1, {{QStringLiteral("index"), 1}}));
    EXPECT_EQ(client->request(QStringLiteral("getCurrentLayoutDeviceList")),
              ok(1, {{QStringLiteral("devices"),
                      QJsonArray{QJsonObject{{QStringLiteral("id"), a}, {QStringLiteral("name"), QStringLiteral("Remote Cam A")}},
                                 QJsonObject{{QStringLiteral("id"), b}, {QStringLiteral("name"), QStringLiteral("Remote Cam B")}}}}}));

    // Layouts: an index that is not an integer is refused, a missing one reads 0; the scene
    // count is out of range.
    struct Layout {
        QJsonObject inputs;
        QJsonObject expected;
        int sceneAfter;
    };
    const int count = scenes->getSceneInfo().size();
    // The table below is built on three layouts: 2 is then the last valid index and the count
    // itself, 3, the first one out of range. With another number of layouts its rows would no
    // longer fit.
    ASSERT_EQ(count, 3);
    // The rows build on each other: sceneAfter of a refused row repeats the layout the row before
    // it left. Starting from layout 1, each accepted row moves to a different layout, so it has a
    // real change to announce. The row without an index ends in layout 0, because a missing number
    // reads 0.
    const QList<Layout> layouts = {
        {{{QStringLiteral("index"), 2}}, ok(), 2},
        {{{QStringLiteral("index"), 1.5}}, error(QStringLiteral("param wrong!")), 2},
        {{{QStringLiteral("index"), 1}}, ok(), 1},
        {{{QStringLiteral("index"), QStringLiteral("2")}}, error(QStringLiteral("param wrong!")), 1},
        {{{QStringLiteral("index"), 2}}, ok(), 2},
        {{}, ok(), 0},
        {{{QStringLiteral("index"), count}}, error(QStringLiteral("out of range!")), 0},
        {{{QStringLiteral("index"), -1}}, error(QStringLiteral("out of range!")), 0},
    };
    for (const Layout& l : layouts) {
        const int updatesBefore = needUpdateTool;
        EXPECT_EQ(client->request(QStringLiteral("setCurrentLayout"), l.inputs), l.expected) << PrintToString(l.inputs);
        EXPECT_EQ(scenes->getCurrentSceneIndex(), l.sceneAfter);
        // Compares two truth values: an accepted switch has to announce itself at least once, a
        // refused one not at all. An exact number is not required of the switch.
        EXPECT_EQ(needUpdateTool - updatesBefore >= 1, l.expected == ok()) << PrintToString(l.inputs);
        EXPECT_EQ(client->request(QStringLiteral("getCurrentLayout")), ok(1, {{QStringLiteral("index"), l.sceneAfter}}));
    }

    // Sources: a current layout with a selected source is needed, even to name another one.
    ASSERT_TRUE(scenes->setCurrentSceneIndex(1, false));
    scenes->setCurrentChildIndex(-1);
    EXPECT_EQ(client->request(QStringLiteral("getCurrentDevice")), error(QStringLiteral("device not found!")));
    // The id is a valid one, yet the request is refused because nothing is selected. Once child 0
    // is selected below, the same request succeeds as the first row of the table.
    EXPECT_EQ(client->request(QStringLiteral("setCurrentDevice"), {{QStringLiteral("id"), b}}), error(QStringLiteral("out of range!")));
    scenes->setCurrentChildIndex(0);
    struct Source {
        QJsonObject inputs;
        QJsonObject expected;
        QString selectedAfter;
    };
    // Three kinds of refusal are told apart: an unknown id is not found, an empty one is out of
    // range and a number has the wrong type. After each of them the selection must still be the
    // one the row before it left.
    const QList<Source> sources = {
        {{{QStringLiteral("id"), b}}, ok(), b},
        {{{QStringLiteral("id"), QStringLiteral("/dev/no-such-camera")}}, error(QStringLiteral("device not found!")), b},
        {{{QStringLiteral("id"), QString()}}, error(QStringLiteral("out of range!")), b},
        {{{QStringLiteral("id"), 5}}, error(QStringLiteral("param wrong!")), b},
        {{{QStringLiteral("id"), a}}, ok(), a},
    };
    for (const Source& s : sources) {
        EXPECT_EQ(client->request(QStringLiteral("setCurrentDevice"), s.inputs), s.expected) << PrintToString(s.inputs);
        EXPECT_EQ(client->request(QStringLiteral("getCurrentDevice")), ok(1, {{QStringLiteral("id"), s.selectedAfter}}));
    }
}

TEST_F(Remote, WindowAndProfileRequestsRefuseWithoutTheirOtherEndAndActWithIt)
{
    // Without the main window and the profile panel the requests say so.
    EXPECT_EQ(client->request(QStringLiteral("openLumiscopeAp")), error(QStringLiteral("the main window is not available")));
    EXPECT_EQ(client->request(QStringLiteral("closeLumiscopeAp")), error(QStringLiteral("the main window is not available")));

    QStringList calls;
    WebsocketManager::ShellCalls shell;
    shell.showMainWindow = [&] { calls << QStringLiteral("show"); };
    shell.raiseToTop = [&] { calls << QStringLiteral("raise"); };
    shell.closeMainWindow = [&] { calls << QStringLiteral("close"); };
    server()->setShellCalls(shell);
    // These two replies carry the id and no status, unlike the other successful ones, so they are
    // compared as raw text. Opening must show the window before raising it, as the recorded calls
    // confirm.
    EXPECT_EQ(client->send(QStringLiteral(R"({"request-type":"openLumiscopeAp","message-id":"4"})")),
              QStringLiteral("{\n    \"message-id\": 4\n}\n"));
    EXPECT_EQ(client->send(QStringLiteral(R"({"request-type":"closeLumiscopeAp","message-id":"5"})")),
              QStringLiteral("{\n    \"message-id\": 5\n}\n"));
    EXPECT_EQ(calls, (QStringList{QStringLiteral("show"), QStringLiteral("raise"), QStringLiteral("close")}));

    GlobalSettingController* settings = GlobalSettingController::singleton();
    const QStringList stored = {kLive, QStringLiteral("LAB_IMG_MEETING"), QStringLiteral("My Profile")};
    settings->setProfileList(stored);
    QJsonArray profiles;
    for (const QString& name : stored) {
        profiles.append(QJsonObject{{QStringLiteral("name"), name}});
    }
    EXPECT_EQ(client->request(QStringLiteral("getProfileList")), ok(1, {{QStringLiteral("profiles"), profiles}}));
    EXPECT_EQ(client->request(QStringLiteral("getCurrentProfile")), ok(1, {{QStringLiteral("name"), kLive}}));

    QStringList switched;
    // The name is in the stored list, so the missing receiver is the one thing left to refuse it.
    // Once profileChange is connected below, the same request succeeds.
    EXPECT_EQ(client->request(QStringLiteral("setCurrentProfile"), {{QStringLiteral("name"), QStringLiteral("My Profile")}}),
              error(QStringLiteral("the profile panel is not available")));
    connections << QObject::connect(server(), &WebsocketManager::profileChange, [&](const QString& name) { switched << name; });
    struct Case {
        QJsonObject inputs;
        QJsonObject expected;
        QStringList emitted;
    };
    // The receiver records the name and switches nothing, so the profile in use stays the same for
    // all rows. Asking for that profile succeeds without a signal. Names are compared with their
    // case, and a missing name reads as an empty one, which is not in the list.
    const QList<Case> cases = {
        {{{QStringLiteral("name"), kLive}}, ok(), {}},
        {{{QStringLiteral("name"), QStringLiteral("My Profile")}}, ok(), {QStringLiteral("My Profile")}},
        {{{QStringLiteral("name"), QStringLiteral("my profile")}}, error(QStringLiteral("profile not found!")), {}},
        {{}, error(QStringLiteral("profile not found!")), {}},
        {{{QStringLiteral("name"), QStringLiteral("Elsewhere")}}, error(QStringLiteral("profile not found!")), {}},
    };
    for (const Case& c : cases) {
        switched.clear();
        EXPECT_EQ(client->request(QStringLiteral("setCurrentProfile"), c.inputs), c.expected) << PrintToString(c.inputs);
        EXPECT_EQ(switched, c.emitted) << PrintToString(c.inputs);
    }
}

// ---- Beauty filter, face effect and rotation --------------------------------------------------

TEST_F(Remote, FilterFaceEffectAndRotationRequestsChangeTheSelectedChild)
{
    // Camera B comes first to show that the answer follows the selected source and is not a fixed
    // one.
    select(b);
    EXPECT_EQ(client->request(QStringLiteral("isSupportFilters")), ok(1, {{QStringLiteral("support"), false}}));
    EXPECT_EQ(client->request(QStringLiteral("isSupportFaceEffect")), ok(1, {{QStringLiteral("support"), false}}));
    select(a);
    EXPECT_EQ(client->request(QStringLiteral("isSupportFilters")), ok(1, {{QStringLiteral("support"), true}}));
    EXPECT_EQ(client->request(QStringLiteral("isSupportFaceEffect")), ok(1, {{QStringLiteral("support"), true}}));

    // The filter: levels kept within 0 to 100, a missing level reads 0, on/off only from true.
    struct Filter {
        QString type;
        QJsonObject inputs;
        bool on;
        int skintone, smooth;
    };
    // Switching the filter on must leave the levels alone, so the first row expects whatever they
    // were before.
    const SCENE_CHILD_INFO start = selected();
    // Each row starts from what the last one stored. Setting the levels replaces both: smooth 30
    // alone makes skintone 0 instead of keeping it. 150 and -5 are pulled to 100 and 0 and still
    // count as success. Switching off keeps 70 and 20 for the next time.
    const QList<Filter> filters = {
        {QStringLiteral("setEnableFilters"), {{QStringLiteral("enable"), true}}, true, start.nBeautyFaceWhite, start.nBeautyFaceSmooth},
        {QStringLiteral("setFiltersValue"), {{QStringLiteral("smooth"), 30}}, true, 0, 30},
        {QStringLiteral("setFiltersValue"), {{QStringLiteral("smooth"), 150}, {QStringLiteral("skintone"), -5}}, true, 0, 100},
        {QStringLiteral("setFiltersValue"), {{QStringLiteral("smooth"), 20}, {QStringLiteral("skintone"), 70}}, true, 70, 20},
        {QStringLiteral("setEnableFilters"), {{QStringLiteral("enable"), false}}, false, 70, 20},
    };
    for (const Filter& f : filters) {
        const int updatesBefore = needUpdateTool;
        EXPECT_EQ(client->request(f.type, f.inputs), ok()) << f.type.toStdString();
        EXPECT_EQ(needUpdateTool - updatesBefore, 1);
        const QJsonObject expected = ok(1, {{QStringLiteral("enable"), f.on},
                                            {QStringLiteral("skintone"), f.skintone},
                                            {QStringLiteral("smooth"), f.smooth}});
        EXPECT_EQ(client->request(QStringLiteral("getFiltersValue")), expected) << PrintToString(f.inputs);
        // Reads the store as well, because the reply alone would not show that the level was saved
        // for this camera.
        EXPECT_EQ(store(a)->getFaceBeautySmooth(), f.smooth);
    }

    // Face effects: named by position in the list the panel handed over.
    EXPECT_EQ(client->request(QStringLiteral("getSupportEffects")), ok(1, {{QStringLiteral("effects"), QJsonArray()}}));
    // Each entry pairs the name given to clients with the file the program loads. Clients see the
    // name and the position, not the path.
    server()->setFaceEffect({{QStringLiteral("Cat"), QStringLiteral("/effects/cat/config.json")},
                             {QStringLiteral("Dog"), QStringLiteral("/effects/dog/config.json")}});
    EXPECT_EQ(client->request(QStringLiteral("getSupportEffects")),
              ok(1, {{QStringLiteral("effects"),
                      QJsonArray{QJsonObject{{QStringLiteral("index"), 0}, {QStringLiteral("name"), QStringLiteral("Cat")}},
                                 QJsonObject{{QStringLiteral("index"), 1}, {QStringLiteral("name"), QStringLiteral("Dog")}}}}}));
    // With two effects the valid positions are 0 and 1, so 2 and -1 lie just outside at either
    // end.
    EXPECT_EQ(client->request(QStringLiteral("setFaceEffectIndex"), {{QStringLiteral("index"), 2}}), error(QStringLiteral("no selected item!")));
    EXPECT_EQ(client->request(QStringLiteral("setFaceEffectIndex"), {{QStringLiteral("index"), -1}}), error(QStringLiteral("no selected item!")));
    EXPECT_EQ(client->request(QStringLiteral("setFaceEffectIndex"), {{QStringLiteral("index"), 1}}), ok());
    // The child keeps the path and not the position, so the position a client reads is looked up
    // in the current list each time.
    EXPECT_EQ(selected().strLastFace2dFilePath, QStringLiteral("/effects/dog/config.json"));
    EXPECT_EQ(client->request(QStringLiteral("setEnableFaceEffect"), {{QStringLiteral("enable"), false}}), ok());
    EXPECT_EQ(client->request(QStringLiteral("getFaceEffectIndex")),
              ok(1, {{QStringLiteral("enable"), false}, {QStringLiteral("index"), 1}}));
    // The stored path belongs to Dog, which the shorter list no longer contains. The lookup
    // therefore ends in an error and does not name the effect that now has some other position.
    server()->setFaceEffect({{QStringLiteral("Cat"), QStringLiteral("/effects/cat/config.json")}});
    EXPECT_EQ(client->request(QStringLiteral("getFaceEffectIndex")), error(QStringLiteral("no selected item!")));

    // Rotation and mirroring: a mirrored-once picture turns the other way.
    struct Turn {
        QString action;
        int rotate, flip;
    };
    // Rotation counts steps modulo 4: right adds one, left takes one away. Flip is a pair of bits,
    // horizontal toggling 1 and vertical toggling 2. With exactly one bit set the two directions
    // swap: at rotate 3 and flip 1, left gives 3 + 1 = 4, which is 0. With both set they are
    // normal again: at flip 3, left gives 3 - 1 = 2. The rows form one walk, so none can be
    // removed or moved alone.
    const QList<Turn> turns = {
        {QStringLiteral("default"), 0, 0},   {QStringLiteral("right"), 1, 0},    {QStringLiteral("right"), 2, 0},
        {QStringLiteral("right"), 3, 0},     {QStringLiteral("right"), 0, 0},    {QStringLiteral("left"), 3, 0},
        {QStringLiteral("horizontal"), 3, 1}, {QStringLiteral("left"), 0, 1},    {QStringLiteral("right"), 3, 1},
        {QStringLiteral("vertical"), 3, 3},  {QStringLiteral("left"), 2, 3},     {QStringLiteral("horizontal"), 2, 2},
        {QStringLiteral("right"), 1, 2},     {QStringLiteral("vertical"), 1, 0}, {QStringLiteral("default"), 0, 0},
    };
    int zoomResyncs = 0;
    WebsocketManager::ShellCalls shell;
    shell.updateZoomSliderPos = [&] { ++zoomResyncs; };
    server()->setShellCalls(shell);
    for (const Turn& t : turns) {
        EXPECT_EQ(client->request(QStringLiteral("setFlipRotate"), {{QStringLiteral("action"), t.action}}), ok());
        const SCENE_CHILD_INFO child = selected();
        EXPECT_EQ(child.nRotate, t.rotate) << t.action.toStdString();
        EXPECT_EQ(child.nFlip, t.flip) << t.action.toStdString();
    }
    // One resync for each accepted turn, flips and the reset to default included.
    EXPECT_EQ(zoomResyncs, turns.size());
    EXPECT_EQ(client->request(QStringLiteral("setFlipRotate"), {{QStringLiteral("action"), QStringLiteral("Left")}}),
              error(QStringLiteral("cmd error!")));
    EXPECT_EQ(client->request(QStringLiteral("setFlipRotate")), error(QStringLiteral("cmd error!")));

    // No selected child.
    scenes->setCurrentChildIndex(-1);
    EXPECT_EQ(client->request(QStringLiteral("isSupportFilters")), ok(1, {{QStringLiteral("support"), false}}));
    // No inputs are sent, so the replies also show that the missing child is named before the
    // missing input: a turn without an action would otherwise be answered with "cmd error!".
    for (const QString& type : {QStringLiteral("setEnableFilters"), QStringLiteral("getFiltersValue"),
                                QStringLiteral("setFiltersValue"), QStringLiteral("setEnableFaceEffect"),
                                QStringLiteral("getFaceEffectIndex"), QStringLiteral("setFaceEffectIndex"),
                                QStringLiteral("setFlipRotate")}) {
        EXPECT_EQ(client->request(type), error(QStringLiteral("scene child not found!"))) << type.toStdString();
    }
}

// ---- Keystone, zoom and focus ---------------------------------------------------------------

TEST_F(Remote, KeystoneZoomAndFocusRequests)
{
    EXPECT_EQ(client->request(QStringLiteral("isSupportKeystoneCorrection")), ok(1, {{QStringLiteral("support"), true}}));
    EXPECT_EQ(client->request(QStringLiteral("setEnableKeystoneCorrection"), {{QStringLiteral("enable"), true}}), ok());
    EXPECT_TRUE(store(a)->getKeystoneCorrectionEnableV2());
    EXPECT_EQ(client->request(QStringLiteral("isEnableKeystoneCorrection")), ok(1, {{QStringLiteral("enable"), true}}));
    // The text "true" is no boolean: refused, nothing changed.
    EXPECT_EQ(client->request(QStringLiteral("setEnableKeystoneCorrection"), {{QStringLiteral("enable"), QStringLiteral("true")}}),
              error(QStringLiteral("param wrong!")));
    EXPECT_TRUE(store(a)->getKeystoneCorrectionEnableV2());
    // A missing switch reads as false, so this request does not just succeed but turns the
    // correction off.
    EXPECT_EQ(client->request(QStringLiteral("setEnableKeystoneCorrection"), {}), ok());
    EXPECT_FALSE(store(a)->getKeystoneCorrectionEnableV2());
    EXPECT_EQ(client->request(QStringLiteral("isEnableKeystoneCorrection")), ok(1, {{QStringLiteral("enable"), false}}));

    // The switch keeps the mode (automatic detection or a manual frame) and the done flag the
    // user chose in the panel, on and off.
    const QPointF corner(0.125, 0.25);
    for (const bool automatic : {true, false}) {
        for (const bool done : {true, false}) {
            // Sets the starting point of each of the four combinations, with the correction off.
            // The two requests that follow, on and then off, may change just the enable flag; the
            // mode, the done flag and the corners have to survive both.
            scenes->updateSceneChildKeystoneCorrectionV2(a, false, automatic, done, false, corner, corner, corner,
                                                         corner, 0.0, 0.0, false);
            for (const bool enable : {true, false}) {
                EXPECT_EQ(client->request(QStringLiteral("setEnableKeystoneCorrection"), {{QStringLiteral("enable"), enable}}), ok());
                const SCENE_CHILD_INFO child = selected();
                EXPECT_EQ(child.bKeystoneCorrectionEnableV2, enable);
                EXPECT_EQ(child.bKeystoneCorrectionModeV2, automatic) << automatic << done << enable;
                EXPECT_EQ(child.bKeystoneCorrectionIsDoneV2, done);
                EXPECT_EQ(child.ptKeystoneTopLeft, corner);
                EXPECT_EQ(store(a)->getKeystoneCorrectionEnableV2(), enable);
                EXPECT_EQ(store(a)->getKeystoneCorrectionModeV2(), automatic);
                EXPECT_EQ(store(a)->getKeystoneCorrectionIsDoneV2(), done);
            }
        }
    }

    // Zoom: the main window's slider (100 to 400) limits the value and reports it back.
    EXPECT_EQ(client->request(QStringLiteral("setZoomValue"), {{QStringLiteral("value"), 200}}),
              error(QStringLiteral("the zoom slider is not available")));
    // The slider and the server are connected both ways. A request emits zoomValueChange, the
    // slider limits the value and reports it through valueChanged, and the server keeps what was
    // reported. That is how 1000 is accepted but read back as 400.
    QSlider slider;
    slider.setRange(100, 400);
    slider.setSingleStep(10);
    slider.setValue(100);
    connections << QObject::connect(&slider, &QSlider::valueChanged, server(), &WebsocketManager::updateUiZoomSliderValue);
    connections << QObject::connect(server(), &WebsocketManager::zoomValueChange, &slider, &QSlider::setValue);
    // Read from the server and not from the slider: the slider got its value of 100 before it was
    // connected, so the server has not heard of it yet.
    const int initial = server()->uiZoomSliderValue();
    EXPECT_EQ(client->request(QStringLiteral("getZoomValue")), ok(1, {{QStringLiteral("value"), initial}}));
    struct Zoom {
        QJsonObject inputs;
        int slider;
    };
    // Each row ends on a slider position different from the one before it, which matters because
    // QSlider emits valueChanged only for a real change. The row without a value asks for 0 and
    // lands on the lower limit, 100.
    const QList<Zoom> zooms = {{{{QStringLiteral("value"), 250}}, 250}, {{{QStringLiteral("value"), 1000}}, 400},
                               {{{QStringLiteral("value"), 50}}, 100},  {{{QStringLiteral("value"), 300}}, 300},
                               {{}, 100}};
    for (const Zoom& z : zooms) {
        EXPECT_EQ(client->request(QStringLiteral("setZoomValue"), z.inputs), ok());
        EXPECT_EQ(slider.value(), z.slider);
        EXPECT_EQ(client->request(QStringLiteral("getZoomValue")), ok(1, {{QStringLiteral("value"), z.slider}}));
    }

    // Focus modes in the per-source store.
    EXPECT_EQ(client->request(QStringLiteral("getSupportFocusMode")),
              ok(1, {{QStringLiteral("manual"), true}, {QStringLiteral("auto"), true}, {QStringLiteral("once"), true}}));
    EXPECT_EQ(client->request(QStringLiteral("getFocusMode")), ok(1, {{QStringLiteral("mode"), QStringLiteral("manual")}}));
    struct Focus {
        QJsonObject inputs;
        QJsonObject expected;
        int autoFlag;
        bool once;
        QString modeAfter;
    };
    // The mode is made of two stored values. An auto flag of 0 means manual, whatever the once
    // flag says; with an auto flag of 1, the once flag decides between once and auto. Choosing
    // manual leaves the once flag set, so the rows after it still expect true until auto clears
    // it.
    const QList<Focus> modes = {
        {{{QStringLiteral("mode"), QStringLiteral("once")}}, ok(), 1, true, QStringLiteral("once")},
        {{{QStringLiteral("mode"), QStringLiteral("manual")}}, ok(), 0, true, QStringLiteral("manual")},
        {{{QStringLiteral("mode"), QStringLiteral("Auto")}}, error(QStringLiteral("invalid mode!")), 0, true, QStringLiteral("manual")},
        {{}, error(QStringLiteral("invalid mode!")), 0, true, QStringLiteral("manual")},
        {{{QStringLiteral("mode"), QStringLiteral("auto")}}, ok(), 1, false, QStringLiteral("auto")},
    };
    for (const Focus& f : modes) {
        const int updatesBefore = needUpdateTool;
        EXPECT_EQ(client->request(QStringLiteral("setFocusMode"), f.inputs), f.expected) << PrintToString(f.inputs);
        // An accepted mode announces itself exactly once and a refused one not at all, so a write
        // that happened in spite of the refusal would also be noticed here.
        EXPECT_EQ(needUpdateTool - updatesBefore, f.expected == ok() ? 1 : 0);
        EXPECT_EQ(store(a)->getWebCamParameterFocusAuto(), f.autoFlag);
        EXPECT_EQ(store(a)->getWebCamParameterFocus_AutoFocusMode(), f.once);
        EXPECT_EQ(client->request(QStringLiteral("getFocusMode")), ok(1, {{QStringLiteral("mode"), f.modeAfter}}));
    }
    EXPECT_EQ(client->request(QStringLiteral("getManualFocusValue")), ok(1, {{QStringLiteral("value"), 100000000}}));
    EXPECT_EQ(client->request(QStringLiteral("setManualFocusValue"), {{QStringLiteral("value"), 12345}}), ok());
    EXPECT_EQ(store(a)->getWebCamParameterFocus(), 12345);
    EXPECT_EQ(client->request(QStringLiteral("getManualFocusValue")), ok(1, {{QStringLiteral("value"), 12345}}));
    EXPECT_EQ(client->request(QStringLiteral("getManualFocusRange")), error(QStringLiteral("not support!")));
    // Until a range is handed over for this source the request is refused, although the camera
    // offers manual focus. The upper limit comes first in the initialiser, as the reply below
    // shows. Camera B gets no range and is refused further down.
    server()->addFocusRange(a, FOCUS_RANGE{1023, 0});
    EXPECT_EQ(client->request(QStringLiteral("getManualFocusRange")),
              ok(1, {{QStringLiteral("max"), 1023}, {QStringLiteral("min"), 0}}));

    select(b);
    EXPECT_EQ(client->request(QStringLiteral("isSupportKeystoneCorrection")), ok(1, {{QStringLiteral("support"), false}}));
    EXPECT_EQ(client->request(QStringLiteral("getSupportFocusMode")),
              ok(1, {{QStringLiteral("manual"), false}, {QStringLiteral("auto"), false}, {QStringLiteral("once"), false}}));
    EXPECT_EQ(client->request(QStringLiteral("getManualFocusRange")), error(QStringLiteral("not support!")));

    scenes->setCurrentChildIndex(-1);
    EXPECT_EQ(client->request(QStringLiteral("isSupportKeystoneCorrection")), ok(1, {{QStringLiteral("support"), false}}));
    // The requests go out without inputs. Those that would otherwise complain about a mode, a
    // range or the slider have to name the missing child first.
    for (const QString& type :
         {QStringLiteral("setEnableKeystoneCorrection"), QStringLiteral("isEnableKeystoneCorrection"),
          QStringLiteral("getZoomValue"), QStringLiteral("setZoomValue"), QStringLiteral("getSupportFocusMode"),
          QStringLiteral("getFocusMode"), QStringLiteral("setFocusMode"), QStringLiteral("getManualFocusRange"),
          QStringLiteral("getManualFocusValue"), QStringLiteral("setManualFocusValue")}) {
        EXPECT_EQ(client->request(type), error(QStringLiteral("scene child not found!"))) << type.toStdString();
    }
}

// ---- Snapshot, swap and EPTZ ----------------------------------------------------------------

TEST_F(Remote, SnapshotSwapAndEptzRequests)
{
    // No graph runs in this program.
    EXPECT_EQ(client->request(QStringLiteral("takeSnapshot")), error(QStringLiteral("graph not running!")));
    EXPECT_EQ(client->request(QStringLiteral("swapSource")), error(QStringLiteral("graph not running!")));

    EXPECT_EQ(client->request(QStringLiteral("isSupportEptz")), ok(1, {{QStringLiteral("support"), true}}));
    EXPECT_EQ(client->request(QStringLiteral("getEptzPresetIndex")), ok(1, {{QStringLiteral("index"), 1}}));
    EXPECT_EQ(client->request(QStringLiteral("getEptzMode")),
              ok(1, {{QStringLiteral("enable"), false}, {QStringLiteral("mode"), QStringLiteral("manual")}}));
    // A stored mode outside the known ones reads as the default, as the program uses it.
    store(a)->setEptzMode(3);
    EXPECT_EQ(client->request(QStringLiteral("getEptzMode")),
              ok(1, {{QStringLiteral("enable"), false}, {QStringLiteral("mode"), QStringLiteral("manual")}}));
    store(a)->setEptzMode(2);
    EXPECT_EQ(client->request(QStringLiteral("getEptzMode")),
              ok(1, {{QStringLiteral("enable"), false}, {QStringLiteral("mode"), QStringLiteral("speakertracking")}}));
    // Back to 0, which reads as manual, so that the stored mode does not carry over into the
    // checks that follow or into later tests.
    store(a)->setEptzMode(0);

    // Without the EPTZ panel the setters say so; with it they reach its slots.
    const QString noPanel = QStringLiteral("the EPTZ panel is not available");
    // The inputs here are valid, so the refusal can come only from the missing receivers. The same
    // kinds of request succeed once the signals are connected below.
    EXPECT_EQ(client->request(QStringLiteral("setEnableEptz"), {{QStringLiteral("enable"), true}}), error(noPanel));
    EXPECT_EQ(client->request(QStringLiteral("setEptzMode"), {{QStringLiteral("mode"), QStringLiteral("manual")}}), error(noPanel));
    EXPECT_EQ(client->request(QStringLiteral("setEptzPresetIndex"), {{QStringLiteral("index"), 2}}), error(noPanel));
    EXPECT_EQ(client->request(QStringLiteral("updateEptzImage")), error(noPanel));

    QStringList panel;
    // These lambdas stand in for the panel and just note what arrived. A bool goes into the text
    // as a number, hence "enable 1" and "enable 0" in the table.
    connections << QObject::connect(server(), &WebsocketManager::eptzEnable, [&](bool on) { panel << QStringLiteral("enable %1").arg(on); });
    connections << QObject::connect(server(), &WebsocketManager::eptzModeChange, [&](int m) { panel << QStringLiteral("mode %1").arg(m); });
    connections << QObject::connect(server(), &WebsocketManager::eptzIndexChange, [&](int i) { panel << QStringLiteral("preset %1").arg(i); });
    connections << QObject::connect(server(), &WebsocketManager::refreshEptzImage, [&] {
        // Written to the log so that its place can be compared with the server's own line about
        // the reply, since both end up in the same capture.
        qInfo("the EPTZ panel refreshes its thumbnails");
        panel << QStringLiteral("refresh");
    });
    struct Case {
        QString type;
        QJsonObject inputs;
        QJsonObject expected;
        QStringList emitted;
    };
    // Types are not converted: 1 and the text "true" are no booleans, and the text "3" is no
    // index. Mode names must match exactly, with their case and without a space. A missing index
    // reads 0 and is passed on to the panel, while a missing mode is refused, because an empty
    // name is not a mode.
    const QList<Case> cases = {
        {QStringLiteral("setEnableEptz"), {{QStringLiteral("enable"), true}}, ok(), {QStringLiteral("enable 1")}},
        {QStringLiteral("setEnableEptz"), {{QStringLiteral("enable"), 1}}, error(QStringLiteral("param wrong!")), {}},
        {QStringLiteral("setEnableEptz"), {{QStringLiteral("enable"), QStringLiteral("true")}}, error(QStringLiteral("param wrong!")), {}},
        {QStringLiteral("setEnableEptz"), {{QStringLiteral("enable"), false}}, ok(), {QStringLiteral("enable 0")}},
        {QStringLiteral("setEptzMode"), {{QStringLiteral("mode"), QStringLiteral("speakertracking")}}, ok(), {QStringLiteral("mode 2")}},
        {QStringLiteral("setEptzMode"), {{QStringLiteral("mode"), QStringLiteral("autoframing")}}, ok(), {QStringLiteral("mode 1")}},
        {QStringLiteral("setEptzMode"), {{QStringLiteral("mode"), QStringLiteral("Manual")}}, error(QStringLiteral("invalid mode!")), {}},
        {QStringLiteral("setEptzMode"), {{QStringLiteral("mode"), QStringLiteral("auto framing")}}, error(QStringLiteral("invalid mode!")), {}},
        {QStringLiteral("setEptzMode"), {}, error(QStringLiteral("invalid mode!")), {}},
        {QStringLiteral("setEptzPresetIndex"), {{QStringLiteral("index"), 3}}, ok(), {QStringLiteral("preset 3")}},
        {QStringLiteral("setEptzPresetIndex"), {{QStringLiteral("index"), QStringLiteral("3")}}, error(QStringLiteral("param wrong!")), {}},
        {QStringLiteral("setEptzPresetIndex"), {{QStringLiteral("index"), 2.5}}, error(QStringLiteral("param wrong!")), {}},
        {QStringLiteral("setEptzPresetIndex"), {}, ok(), {QStringLiteral("preset 0")}},
    };
    for (const Case& c : cases) {
        panel.clear();
        EXPECT_EQ(client->request(c.type, c.inputs), c.expected) << c.type.toStdString() << PrintToString(c.inputs);
        EXPECT_EQ(panel, c.emitted) << c.type.toStdString() << PrintToString(c.inputs);
    }

    // Thumbnails: presets 1 to 6, Base64 of what the panel stored; the reply of a refresh goes
    // out before the panel starts it.
    const QByteArray png = QByteArray::fromHex("89504e470d0a1a0a0000000d49484452");
    EXPECT_EQ(client->request(QStringLiteral("getEptzImage"), {{QStringLiteral("index"), 0}}), error(QStringLiteral("out of range!")));
    EXPECT_EQ(client->request(QStringLiteral("getEptzImage"), {{QStringLiteral("index"), 7}}), error(QStringLiteral("out of range!")));
    EXPECT_EQ(client->request(QStringLiteral("getEptzImage"), {{QStringLiteral("index"), 6}}), ok(1, {{QStringLiteral("image"), QString()}}));
    server()->updateEptzImage(1, png);
    // Preset numbers outside 1 to 6 are to be ignored. The picture of preset 1 is read right
    // afterwards and must be unchanged.
    server()->updateEptzImage(10, QByteArray("dropped"));
    server()->updateEptzImage(-1, QByteArray("dropped"));
    EXPECT_EQ(client->request(QStringLiteral("getEptzImage"), {{QStringLiteral("index"), 1}}),
              ok(1, {{QStringLiteral("image"), QStringLiteral("iVBORw0KGgoAAAANSUhEUg==")}}));
    LogCapture::instance().clear();
    panel.clear();
    EXPECT_EQ(client->request(QStringLiteral("updateEptzImage")), ok());
    EXPECT_EQ(panel, QStringList{QStringLiteral("refresh")});
    const QStringList lines = LogCapture::instance().lines();
    // Finds the first captured line with the text and gives -1 when there is none. The first check
    // below needs the reply's line to exist; as its index is then at least 0, the second fails for
    // a missing refresh line as well as for one that comes too early.
    const auto lineOf = [&](const QString& text) {
        for (int i = 0; i < lines.size(); ++i) {
            if (lines.at(i).contains(text)) {
                return i;
            }
        }
        return -1;
    };
    const int replyLine = lineOf(QStringLiteral("updateEptzImage #1: ok"));
    const int refreshLine = lineOf(QStringLiteral("refreshes its thumbnails"));
    EXPECT_GE(replyLine, 0);
    EXPECT_GT(refreshLine, replyLine);

    // With a graph flag and the main window, snapshot and swap reach the window.
    QStringList calls;
    WebsocketManager::ShellCalls shell;
    shell.snapShot = [&] { calls << QStringLiteral("snapshot"); };
    shell.swapSource = [&] { calls << QStringLiteral("swap"); };
    server()->setShellCalls(shell);
    // Set by hand, as these tests start no graph. The flag belongs to the shared scene manager and
    // is cleared right after the two requests, since other tests expect the graph to be reported
    // as not running.
    scenes->m_bIsGraphRun = true;
    EXPECT_EQ(client->request(QStringLiteral("takeSnapshot")), ok());
    EXPECT_EQ(client->request(QStringLiteral("swapSource")), ok());
    scenes->m_bIsGraphRun = false;
    EXPECT_EQ(calls, (QStringList{QStringLiteral("snapshot"), QStringLiteral("swap")}));

    select(b);
    EXPECT_EQ(client->request(QStringLiteral("isSupportEptz")), ok(1, {{QStringLiteral("support"), false}}));
    scenes->setCurrentChildIndex(-1);
    EXPECT_EQ(client->request(QStringLiteral("isSupportEptz")), ok(1, {{QStringLiteral("support"), false}}));
    // Thumbnails belong to the presets and not to a source, so reading one works without a
    // selected child, unlike the requests in the loop below.
    EXPECT_EQ(client->request(QStringLiteral("getEptzImage"), {{QStringLiteral("index"), 1}}),
              ok(1, {{QStringLiteral("image"), QStringLiteral("iVBORw0KGgoAAAANSUhEUg==")}}));
    for (const QString& type : {QStringLiteral("setEnableEptz"), QStringLiteral("getEptzPresetIndex"),
                                QStringLiteral("setEptzPresetIndex"), QStringLiteral("getEptzMode"),
                                QStringLiteral("setEptzMode")}) {
        EXPECT_EQ(client->request(type), error(QStringLiteral("scene child not found!"))) << type.toStdString();
    }
}

// ---- Camera properties ----------------------------------------------------------------------

TEST_F(Remote, CameraPropertyRequestsUseThePublishedTableAndTheStore)
{
    // A child is selected here, but nothing has been published for it yet; the requests answer
    // with the same text as for a missing child.
    EXPECT_EQ(client->request(QStringLiteral("getSupportVideoProperty")), error(QStringLiteral("scene child not found!")));
    EXPECT_EQ(client->request(QStringLiteral("setVideoProperty"), {{QStringLiteral("name"), QStringLiteral("hue")}}),
              error(QStringLiteral("scene child not found!")));
    // The panel publishes: a code twice keeps its first place with the second values; a code
    // without a name is not recorded.
    server()->addSupportVideoProperty(a, VIDEO_PROPERTY_PARAM{100, QString(), 255, 0, 128, 1, true});
    server()->addSupportVideoProperty(a, VIDEO_PROPERTY_PARAM{101, QStringLiteral("ignored"), 100, 0, 50, 1, false});
    server()->addSupportVideoProperty(a, VIDEO_PROPERTY_PARAM{204, QString(), 10, 0, 5, 1, false});
    server()->addSupportVideoProperty(a, VIDEO_PROPERTY_PARAM{100, QString(), 200, 10, 100, 2, true});
    const QJsonArray published{
        QJsonObject{{QStringLiteral("name"), QStringLiteral("brightness")}, {QStringLiteral("max"), 200},
                    {QStringLiteral("min"), 10}, {QStringLiteral("default"), 100}, {QStringLiteral("step"), 2},
                    {QStringLiteral("auto"), true}},
        QJsonObject{{QStringLiteral("name"), QStringLiteral("contrast")}, {QStringLiteral("max"), 100},
                    {QStringLiteral("min"), 0}, {QStringLiteral("default"), 50}, {QStringLiteral("step"), 1},
                    {QStringLiteral("auto"), false}}};
    EXPECT_EQ(client->request(QStringLiteral("getSupportVideoProperty")), ok(1, {{QStringLiteral("properties"), published}}));
    // A code without a name still opens an (empty) entry for its source.
    server()->addSupportVideoProperty(b, VIDEO_PROPERTY_PARAM{204, QString(), 10, 0, 5, 1, false});
    select(b);
    EXPECT_EQ(client->request(QStringLiteral("getSupportVideoProperty")), ok(1, {{QStringLiteral("properties"), QJsonArray()}}));
    select(a);

    EXPECT_EQ(client->request(QStringLiteral("getVideoProperty"), {{QStringLiteral("name"), QStringLiteral("brightness")}}),
              ok(1, {{QStringLiteral("value"), 100000000}, {QStringLiteral("auto"), false}}));
    struct Write {
        QJsonObject inputs;
        QJsonObject expected;
        // The store keeps 1 for automatic and 2 for manual, while clients see a boolean, so the
        // checks compare the flag with 1.
        int storedValue, storedFlag; // flag -1: the store keeps none for this property
        QString name;
    };
    // Whether automatic is accepted depends on the published record. Brightness offers it, so true
    // is stored as 1 and false as 2. A property without such a record is still written, but its
    // automatic flag is lowered to manual, and the reply tells the client so. Leaving the flag
    // out, as in the last row, means manual.
    const QList<Write> writes = {
        {{{QStringLiteral("name"), QStringLiteral("brightness")}, {QStringLiteral("value"), 40}, {QStringLiteral("auto"), true}},
         ok(1, {{QStringLiteral("value"), 40}, {QStringLiteral("auto"), true}}), 40, 1, QStringLiteral("brightness")},
        {{{QStringLiteral("name"), QStringLiteral("brightness")}, {QStringLiteral("value"), 41}, {QStringLiteral("auto"), false}},
         ok(1, {{QStringLiteral("value"), 41}, {QStringLiteral("auto"), false}}), 41, 2, QStringLiteral("brightness")},
        // No record offers automatic colour enable: the manual flag is stored and answered.
        {{{QStringLiteral("name"), QStringLiteral("colorEnable")}, {QStringLiteral("value"), 1}, {QStringLiteral("auto"), true}},
         ok(1, {{QStringLiteral("value"), 1}, {QStringLiteral("auto"), false}}), 1, 2, QStringLiteral("colorEnable")},
        {{{QStringLiteral("name"), QStringLiteral("lowLight")}, {QStringLiteral("value"), 1}, {QStringLiteral("auto"), true}},
         ok(1, {{QStringLiteral("value"), 1}, {QStringLiteral("auto"), false}}), 1, -1, QStringLiteral("lowLight")},
        {{{QStringLiteral("name"), QStringLiteral("hue")}, {QStringLiteral("value"), 3}},
         ok(1, {{QStringLiteral("value"), 3}, {QStringLiteral("auto"), false}}), 3, 2, QStringLiteral("hue")},
    };
    for (const Write& w : writes) {
        const int updatesBefore = needUpdateTool;
        EXPECT_EQ(client->request(QStringLiteral("setVideoProperty"), w.inputs), w.expected) << PrintToString(w.inputs);
        EXPECT_EQ(needUpdateTool - updatesBefore, 1);
        // A value that no row expects, so a call that reported success without filling it in would
        // fail the comparison.
        int value = -7;
        bool automatic = false;
        // Asks the server object directly, without a frame, so the stored value is checked apart
        // from the way replies are built.
        ASSERT_TRUE(server()->getVideoProperty(w.name, value, automatic));
        EXPECT_EQ(value, w.storedValue) << w.name.toStdString();
        EXPECT_EQ(automatic, w.storedFlag == 1) << w.name.toStdString();
        EXPECT_EQ(client->request(QStringLiteral("getVideoProperty"), {{QStringLiteral("name"), w.name}}),
                  ok(1, {{QStringLiteral("value"), w.storedValue}, {QStringLiteral("auto"), w.storedFlag == 1}}));
    }
    EXPECT_EQ(store(a)->getWebCamParameterBrightnessAuto(), 2);
    EXPECT_EQ(store(a)->getWebCamParameterColorEnableAuto(), 2);
    EXPECT_EQ(store(a)->getWebCamParameterLowLight(), 1);
    // Unknown names: a read and a write are refused.
    EXPECT_EQ(client->request(QStringLiteral("getVideoProperty"), {{QStringLiteral("name"), QStringLiteral("Brightness")}}),
              error(QStringLiteral("property not found!")));
    EXPECT_EQ(client->request(QStringLiteral("getVideoProperty")), error(QStringLiteral("property not found!")));
    EXPECT_EQ(client->request(QStringLiteral("setVideoProperty"), {{QStringLiteral("name"), QStringLiteral("Brightness")}, {QStringLiteral("value"), 9}}),
              error(QStringLiteral("property not found!")));
    // The refused write of 9 must not have reached the store; 41 is what the second row of the
    // table left there.
    EXPECT_EQ(store(a)->getWebCamParameterBrightness(), 41);
    // The power-line frequency under its API name.
    EXPECT_EQ(client->request(QStringLiteral("setVideoProperty"), {{QStringLiteral("name"), QStringLiteral("antiFlicker")}, {QStringLiteral("value"), 2}}),
              ok(1, {{QStringLiteral("value"), 2}, {QStringLiteral("auto"), false}}));
    EXPECT_EQ(store(a)->getWebCamParameterPowerLineFrequency(), 2);

    // Restore: the panel's slot is queued, so it runs after the reply.
    EXPECT_EQ(client->request(QStringLiteral("restoreVideoProperty")), error(QStringLiteral("the video property panel is not available")));
    int restores = 0;
    // Serves as the context of the queued connection and ends with this test, which also ends the
    // connection. For that reason it is not added to the fixture's list.
    QObject receiver;
    QObject::connect(server(), &WebsocketManager::restoreVideoProperty, &receiver, [&] { ++restores; }, Qt::QueuedConnection);
    // Restoring needs no selected source, in contrast to the three requests checked at the end of
    // this test.
    scenes->setCurrentChildIndex(-1);
    EXPECT_EQ(client->request(QStringLiteral("restoreVideoProperty")), ok());
    // The slot is queued to the main thread, so it runs once events are processed again and has to
    // be waited for.
    EXPECT_TRUE(waitUntil([&] { return restores == 1; }, 10000));
    for (const QString& type : {QStringLiteral("getSupportVideoProperty"), QStringLiteral("getVideoProperty"),
                                QStringLiteral("setVideoProperty")}) {
        EXPECT_EQ(client->request(type, {{QStringLiteral("name"), QStringLiteral("hue")}}),
                  error(QStringLiteral("scene child not found!")))
            << type.toStdString();
    }
}

// ---- Background removal and noise reduction ------------------------------------------------

TEST_F(Remote, BackgroundRemovalAndNoiseReductionRequests)
{
    // Expects the setting to be on at the start, so a test that switches it off and does not
    // restore it must not run before this one.
    EXPECT_EQ(client->request(QStringLiteral("isEnableAiNoiseReduction")), ok(1, {{QStringLiteral("enable"), true}}));
    // The graph never asked about the removal model here, so it is not offered.
    EXPECT_EQ(client->request(QStringLiteral("isSupportBackgroundRemove")), ok(1, {{QStringLiteral("support"), false}}));
    EXPECT_EQ(client->request(QStringLiteral("getBackgroundRemoveMode")),
              ok(1, {{QStringLiteral("enable"), false}, {QStringLiteral("mode"), QStringLiteral("file")}}));

    const QString noPanel = QStringLiteral("the background removal panel is not available");
    EXPECT_EQ(client->request(QStringLiteral("setEnableBackgroundRemove"), {{QStringLiteral("enable"), true}}), error(noPanel));
    EXPECT_EQ(client->request(QStringLiteral("setBackgroundRemoveMode"), {{QStringLiteral("mode"), QStringLiteral("blur")}}), error(noPanel));

    QStringList panel;
    connections << QObject::connect(server(), &WebsocketManager::backgroundRemoveEnable, [&](bool on) { panel << QStringLiteral("enable %1").arg(on); });
    connections << QObject::connect(server(), &WebsocketManager::backgroundRemoveEffectChange,
                                    [&](RTX_BACKGROUND_REMOVE_TYPE t) { panel << QStringLiteral("type %1").arg(int(t)); });
    struct Case {
        QString type;
        QJsonObject inputs;
        QJsonObject expected;
        QStringList emitted;
    };
    // The type numbers the panel receives are 0 for file, 1 for transparency, 2 for color and 3
    // for blur. Switching on is checked against the result after the signal has gone out, so the
    // signal is recorded although the reply is an error. Switching off succeeds, since removal is
    // off already; there the missing input reads as false.
    const QList<Case> cases = {
        // The receiver here switches nothing on: the request says so rather than "ok".
        {QStringLiteral("setEnableBackgroundRemove"), {{QStringLiteral("enable"), true}},
         error(QStringLiteral("background removal could not be switched on")), {QStringLiteral("enable 1")}},
        {QStringLiteral("setEnableBackgroundRemove"), {}, ok(), {QStringLiteral("enable 0")}},
        {QStringLiteral("setBackgroundRemoveMode"), {{QStringLiteral("mode"), QStringLiteral("transparency")}}, ok(), {QStringLiteral("type 1")}},
        {QStringLiteral("setBackgroundRemoveMode"), {{QStringLiteral("mode"), QStringLiteral("file")}}, ok(), {QStringLiteral("type 0")}},
        {QStringLiteral("setBackgroundRemoveMode"), {{QStringLiteral("mode"), QStringLiteral("color")}}, ok(), {QStringLiteral("type 2")}},
        {QStringLiteral("setBackgroundRemoveMode"), {{QStringLiteral("mode"), QStringLiteral("blur")}}, ok(), {QStringLiteral("type 3")}},
        {QStringLiteral("setBackgroundRemoveMode"), {{QStringLiteral("mode"), QStringLiteral("Blur")}}, error(QStringLiteral("param wrong!")), {}},
        {QStringLiteral("setBackgroundRemoveMode"), {{QStringLiteral("mode"), QStringLiteral("none")}}, error(QStringLiteral("param wrong!")), {}},
        {QStringLiteral("setBackgroundRemoveMode"), {}, error(QStringLiteral("param wrong!")), {}},
    };
    for (const Case& c : cases) {
        panel.clear();
        EXPECT_EQ(client->request(c.type, c.inputs), c.expected) << c.type.toStdString() << PrintToString(c.inputs);
        EXPECT_EQ(panel, c.emitted) << c.type.toStdString() << PrintToString(c.inputs);
    }

    // The stored mode is reported also while removal is off.
    scenes->updateSceneChildRtxBackgroundRemove(a, false, true, 75.0f, 2, 0.3f, QColor(Qt::green), QString());
    ASSERT_EQ(selected().nRtxType, 2);
    EXPECT_EQ(client->request(QStringLiteral("getBackgroundRemoveMode")),
              ok(1, {{QStringLiteral("enable"), false}, {QStringLiteral("mode"), QStringLiteral("color")}}));

    // Noise reduction: the settings page hears it and the choice is stored; where the voice
    // engine cannot be reached (no engine or no sound server here) the answer says so.
    const bool engine = AudioController::singleton()->enableAllDeviceNoiseSuppression(true);
    const QJsonObject switched = engine ? ok() : error(QStringLiteral("the voice engine is not available"));
    QList<bool> page;
    // Records each choice the page is told about. The list is compared after the first request, so
    // it must then hold exactly one entry, false.
    connections << QObject::connect(server(), &WebsocketManager::noiseReductionChange, [&](bool on) { page << on; });
    EXPECT_EQ(client->request(QStringLiteral("setEnableAiNoiseReduction"), {{QStringLiteral("enable"), false}}), switched);
    EXPECT_EQ(page, QList<bool>{false});
    EXPECT_FALSE(GlobalSettingController::singleton()->getNoiseCancellation());
    EXPECT_FALSE(AudioController::singleton()->m_bEnableNoiseSuppression);
    EXPECT_EQ(client->request(QStringLiteral("isEnableAiNoiseReduction")), ok(1, {{QStringLiteral("enable"), false}}));
    EXPECT_EQ(client->request(QStringLiteral("setEnableAiNoiseReduction"), {{QStringLiteral("enable"), true}}), switched);
    EXPECT_TRUE(AudioController::singleton()->m_bEnableNoiseSuppression);
    EXPECT_EQ(client->request(QStringLiteral("isEnableAiNoiseReduction")), ok(1, {{QStringLiteral("enable"), true}}));

    scenes->setCurrentChildIndex(-1);
    EXPECT_EQ(client->request(QStringLiteral("isSupportBackgroundRemove")), ok(1, {{QStringLiteral("support"), false}}));
    for (const QString& type : {QStringLiteral("setEnableBackgroundRemove"), QStringLiteral("getBackgroundRemoveMode"),
                                QStringLiteral("setBackgroundRemoveMode")}) {
        EXPECT_EQ(client->request(type, {{QStringLiteral("mode"), QStringLiteral("blur")}}),
                  error(QStringLiteral("scene child not found!")))
            << type.toStdString();
    }
}

// ---- Which condition a request names first ---------------------------------------------------

TEST_F(Remote, ARequestNamesTheFirstMissingConditionAndChangesNothing)
{
    // Nothing listens to the panels' signals and no main window is installed in this test.
    struct Case {
        QString type;
        QJsonObject inputs;
        QJsonObject expected;
    };
    const QJsonObject noSource = error(QStringLiteral("scene child not found!"));
    const QJsonObject noEptzPanel = error(QStringLiteral("the EPTZ panel is not available"));
    const QJsonObject noRemovalPanel = error(QStringLiteral("the background removal panel is not available"));
    const QJsonObject noWindow = error(QStringLiteral("the main window is not available"));

    // Without a selected source the source is named, before a missing panel or a wrong input;
    // the requests that need no source name what else is missing.
    scenes->setCurrentChildIndex(-1);
    // Several rows carry a second mistake on purpose, such as the mode "Manual", effect index 99
    // or an unknown property, and must still be answered with the missing source. Preset 6 gets no
    // thumbnail in any of these tests, so its picture is an empty text.
    const QList<Case> withoutSource = {
        {QStringLiteral("setZoomValue"), {{QStringLiteral("value"), 200}}, noSource},
        {QStringLiteral("setEnableEptz"), {{QStringLiteral("enable"), true}}, noSource},
        {QStringLiteral("setEptzPresetIndex"), {{QStringLiteral("index"), 2}}, noSource},
        {QStringLiteral("setEptzMode"), {{QStringLiteral("mode"), QStringLiteral("manual")}}, noSource},
        {QStringLiteral("setEptzMode"), {{QStringLiteral("mode"), QStringLiteral("Manual")}}, noSource},
        {QStringLiteral("setEnableBackgroundRemove"), {{QStringLiteral("enable"), true}}, noSource},
        {QStringLiteral("setBackgroundRemoveMode"), {{QStringLiteral("mode"), QStringLiteral("blur")}}, noSource},
        {QStringLiteral("setBackgroundRemoveMode"), {{QStringLiteral("mode"), QStringLiteral("Blur")}}, noSource},
        {QStringLiteral("setVideoProperty"), {{QStringLiteral("name"), QStringLiteral("Brightness")}, {QStringLiteral("value"), 9}}, noSource},
        {QStringLiteral("getVideoProperty"), {{QStringLiteral("name"), QStringLiteral("Brightness")}}, noSource},
        {QStringLiteral("setFaceEffectIndex"), {{QStringLiteral("index"), 99}}, noSource},
        {QStringLiteral("setFocusMode"), {{QStringLiteral("mode"), QStringLiteral("Auto")}}, noSource},
        {QStringLiteral("setFlipRotate"), {{QStringLiteral("action"), QStringLiteral("Left")}}, noSource},
        {QStringLiteral("restoreVideoProperty"), {}, error(QStringLiteral("the video property panel is not available"))},
        {QStringLiteral("updateEptzImage"), {}, noEptzPanel},
        {QStringLiteral("getEptzImage"), {{QStringLiteral("index"), 0}}, error(QStringLiteral("out of range!"))},
        {QStringLiteral("getEptzImage"), {{QStringLiteral("index"), 6}}, ok(1, {{QStringLiteral("image"), QString()}})},
        {QStringLiteral("takeSnapshot"), {}, error(QStringLiteral("graph not running!"))},
        {QStringLiteral("openLumiscopeAp"), {}, noWindow},
        {QStringLiteral("getCurrentDevice"), {}, error(QStringLiteral("device not found!"))},
    };
    // With a source but without the panels, a wrong input is named before the missing panel.
    const QList<Case> withSource = {
        {QStringLiteral("setEptzMode"), {{QStringLiteral("mode"), QStringLiteral("Manual")}}, error(QStringLiteral("invalid mode!"))},
        {QStringLiteral("setEptzMode"), {}, error(QStringLiteral("invalid mode!"))},
        {QStringLiteral("setEptzMode"), {{QStringLiteral("mode"), QStringLiteral("autoframing")}}, noEptzPanel},
        {QStringLiteral("setEnableEptz"), {{QStringLiteral("enable"), true}}, noEptzPanel},
        {QStringLiteral("setEptzPresetIndex"), {{QStringLiteral("index"), 2}}, noEptzPanel},
        {QStringLiteral("setBackgroundRemoveMode"), {{QStringLiteral("mode"), QStringLiteral("none")}}, error(QStringLiteral("param wrong!"))},
        {QStringLiteral("setBackgroundRemoveMode"), {{QStringLiteral("mode"), QStringLiteral("color")}}, noRemovalPanel},
        {QStringLiteral("setEnableBackgroundRemove"), {{QStringLiteral("enable"), false}}, noRemovalPanel},
        {QStringLiteral("setZoomValue"), {{QStringLiteral("value"), 200}}, error(QStringLiteral("the zoom slider is not available"))},
        {QStringLiteral("setVideoProperty"), {{QStringLiteral("name"), QStringLiteral("Brightness")}, {QStringLiteral("value"), 9}},
         error(QStringLiteral("property not found!"))},
        // The profile in use needs no panel; an unknown one is named before the missing panel.
        {QStringLiteral("setCurrentProfile"), {{QStringLiteral("name"), kLive}}, ok()},
        {QStringLiteral("setCurrentProfile"), {{QStringLiteral("name"), QStringLiteral("Elsewhere")}}, error(QStringLiteral("profile not found!"))},
    };
    // Camera A is selected for the snapshot before the loop begins, because the first pass runs
    // without a selection and would leave nothing to read.
    const SCENE_CHILD_INFO before = [&] {
        select(a);
        return selected();
    }();
    const int brightness = store(a)->getWebCamParameterBrightness();
    for (const bool source : {false, true}) {
        if (source) {
            select(a);
        } else {
            scenes->setCurrentChildIndex(-1);
        }
        // The pass without a source runs first and the one with camera A second, so the state
        // compared afterwards has been through both tables.
        for (const Case& c : source ? withSource : withoutSource) {
            const int updatesBefore = needUpdateTool;
            EXPECT_EQ(client->request(c.type, c.inputs), c.expected) << c.type.toStdString() << PrintToString(c.inputs);
            // Holds for the accepted rows too: reading an empty thumbnail and choosing the profile
            // already in use announce nothing.
            EXPECT_EQ(needUpdateTool, updatesBefore) << c.type.toStdString() << PrintToString(c.inputs);
        }
    }
    select(a);
    const SCENE_CHILD_INFO after = selected();
    // Turn, mirroring, effect, brightness and profile are what the refused rows above aimed at, so
    // they are the ones compared with the state before.
    EXPECT_EQ(after.nRotate, before.nRotate);
    EXPECT_EQ(after.nFlip, before.nFlip);
    EXPECT_EQ(after.strLastFace2dFilePath, before.strLastFace2dFilePath);
    EXPECT_EQ(store(a)->getWebCamParameterBrightness(), brightness);
    EXPECT_EQ(GlobalSettingController::singleton()->getCurrentProfile(), kLive);

    // A graph that runs still needs the main window's action; a half-installed window (shown
    // but not raised) is refused before anything is called.
    QStringList calls;
    WebsocketManager::ShellCalls shell;
    shell.showMainWindow = [&] { calls << QStringLiteral("show"); };
    server()->setShellCalls(shell);
    // With the flag cleared these two requests would stop at "graph not running!"; it has to be
    // set for the check of the window's actions to be reached.
    scenes->m_bIsGraphRun = true;
    EXPECT_EQ(client->request(QStringLiteral("takeSnapshot")), noWindow);
    EXPECT_EQ(client->request(QStringLiteral("swapSource")), noWindow);
    scenes->m_bIsGraphRun = false;
    EXPECT_EQ(client->request(QStringLiteral("openLumiscopeAp")), noWindow);
    // Showing was installed and still not called, which means both actions are looked up before
    // the first one runs.
    EXPECT_TRUE(calls.isEmpty());
    // Turning the picture needs no zoom slider resync to be installed.
    EXPECT_EQ(client->request(QStringLiteral("setFlipRotate"), {{QStringLiteral("action"), QStringLiteral("default")}}), ok());
    EXPECT_EQ(selected().nRotate, 0);
    EXPECT_EQ(selected().nFlip, 0);
}

TEST_F(Remote, RepliesWithValuesAreIndentedWithTheirKeysInOrder)
{
    server()->setFaceEffect({{QStringLiteral("Cat"), QStringLiteral("/effects/cat/config.json")},
                             {QStringLiteral("Dog"), QStringLiteral("/effects/dog/config.json")}});
    // Compared as text to fix the nesting: each level adds four spaces, array elements included,
    // and the keys of the reply's own fields are sorted in with the fixed ones.
    EXPECT_EQ(client->send(QStringLiteral(R"({"request-type":"getSupportEffects","message-id":"8"})")),
              QStringLiteral("{\n"
                             "    \"effects\": [\n"
                             "        {\n"
                             "            \"index\": 0,\n"
                             "            \"name\": \"Cat\"\n"
                             "        },\n"
                             "        {\n"
                             "            \"index\": 1,\n"
                             "            \"name\": \"Dog\"\n"
                             "        }\n"
                             "    ],\n"
                             "    \"message-id\": 8,\n"
                             "    \"status\": \"ok\"\n"
                             "}\n"));
    // The message id lands between "manual" and "once", as the keys are sorted over the whole
    // object and the envelope's keys are not set apart.
    EXPECT_EQ(client->send(QStringLiteral(R"({"request-type":"getSupportFocusMode","message-id":"9"})")),
              QStringLiteral("{\n"
                             "    \"auto\": true,\n"
                             "    \"manual\": true,\n"
                             "    \"message-id\": 9,\n"
                             "    \"once\": true,\n"
                             "    \"status\": \"ok\"\n"
                             "}\n"));
    // The path is put into the expected text as it stands, so the comparison relies on it having
    // no character that JSON would escape.
    EXPECT_EQ(client->send(QStringLiteral(R"({"request-type":"getCurrentDevice","message-id":"10"})")),
              QStringLiteral("{\n    \"id\": \"%1\",\n    \"message-id\": 10,\n    \"status\": \"ok\"\n}\n").arg(a));
}

TEST_F(Remote, EveryRequestTypeIsAnsweredOnceWithoutASelectedSource)
{
    // 53 request types; each answers exactly one reply carrying its message id.
    const QStringList types = WebsocketManager::requestTypes();
    // The number has to be raised together with a new request type. The list is asked of the
    // server, so the loop below then covers the new type by itself.
    EXPECT_EQ(types.size(), 53);
    scenes->setCurrentChildIndex(-1);
    int id = 1000;
    // The requests go out without inputs, and those that need no source do act: a missing index,
    // for instance, selects layout 0. The loop therefore checks the form of each reply and not its
    // outcome.
    for (const QString& type : types) {
        if (type == QLatin1String("openLumiscopeAp") || type == QLatin1String("closeLumiscopeAp")) {
            continue; // would need a main window; covered above
        }
        // A number of its own for each request, so that a late reply to an earlier one cannot pass
        // for this one. After a time-out the id reads 0 and fails as well.
        ++id;
        const int before = client->replies().size();
        const QJsonObject reply = client->request(type, {}, id);
        EXPECT_EQ(reply.value(QStringLiteral("message-id")).toInt(), id) << type.toStdString();
        EXPECT_TRUE(reply.contains(QStringLiteral("status"))) << type.toStdString();
        // Lets a second reply to the same request come in before the count is checked.
        QCoreApplication::processEvents();
        EXPECT_EQ(client->replies().size(), before + 1) << type.toStdString();
    }
}

// ---- Inputs of the wrong kind, programs' origins, the request rate and the client places ---

TEST_F(Remote, WrongTypedInputsAreRefusedAndChangeNothing)
{
    // Every signal a panel would act on is listened to, so that a request that went through
    // would show.
    QStringList emitted;
    // Context object for all connections of this test. It ends with the test and takes them along,
    // so they need not be listed in the fixture.
    QObject receiver;
    QObject::connect(server(), &WebsocketManager::eptzEnable, &receiver, [&] { emitted << QStringLiteral("eptzEnable"); });
    QObject::connect(server(), &WebsocketManager::eptzIndexChange, &receiver, [&] { emitted << QStringLiteral("eptzIndexChange"); });
    QObject::connect(server(), &WebsocketManager::eptzModeChange, &receiver, [&] { emitted << QStringLiteral("eptzModeChange"); });
    QObject::connect(server(), &WebsocketManager::zoomValueChange, &receiver, [&] { emitted << QStringLiteral("zoomValueChange"); });
    QObject::connect(server(), &WebsocketManager::profileChange, &receiver, [&] { emitted << QStringLiteral("profileChange"); });
    QObject::connect(server(), &WebsocketManager::backgroundRemoveEnable, &receiver, [&] { emitted << QStringLiteral("backgroundRemoveEnable"); });
    QObject::connect(server(), &WebsocketManager::backgroundRemoveEffectChange, &receiver, [&] { emitted << QStringLiteral("backgroundRemoveEffectChange"); });
    QObject::connect(server(), &WebsocketManager::noiseReductionChange, &receiver, [&] { emitted << QStringLiteral("noiseReductionChange"); });
    server()->setFaceEffect({{QStringLiteral("Cat"), QStringLiteral("/effects/cat/config.json")}});

    // What the requests could change, as one text.
    const auto state = [&] {
        const SCENE_CHILD_INFO child = selected();
        DeviceSettingController* settings = store(a);
        return QStringList{QString::number(scenes->getCurrentSceneIndex()), child.strChildId,
                           QString::number(child.bBeautyFaceOn), QString::number(child.nBeautyFaceSmooth),
                           QString::number(child.nBeautyFaceWhite), QString::number(child.bIsFace2dOn),
                           child.strLastFace2dFilePath, QString::number(child.nRotate), QString::number(child.nFlip),
                           QString::number(child.bKeystoneCorrectionEnableV2),
                           QString::number(settings->getWebCamParameterFocus()),
                           QString::number(settings->getWebCamParameterFocusAuto()),
                           QString::number(settings->getWebCamParameterHue()),
                           QString::number(settings->getWebCamParameterHueAuto()),
                           QString::number(GlobalSettingController::singleton()->getNoiseCancellation()),
                           GlobalSettingController::singleton()->getCurrentProfile()}
            .join(QLatin1Char('|'));
    };
    struct Case {
        QString type;
        QJsonObject inputs;
    };
    // Could be read as a number or as true by a lenient conversion, which is exactly what must not
    // happen.
    const QJsonValue text = QStringLiteral("1");
    // A missing input has a default, but one that is present with the wrong type is refused, and
    // an explicit null counts as present. 4294967296 is 2^32, which would become the valid layout
    // 0 if it were cut to 32 bits. The filter and property rows pair a good value with a bad one:
    // the good one must not be applied on its own.
    const QList<Case> cases = {
        {QStringLiteral("setCurrentLayout"), {{QStringLiteral("index"), QStringLiteral("x")}}},
        {QStringLiteral("setCurrentLayout"), {{QStringLiteral("index"), 0.5}}},
        {QStringLiteral("setCurrentLayout"), {{QStringLiteral("index"), 4294967296.0}}},
        {QStringLiteral("setCurrentLayout"), {{QStringLiteral("index"), QJsonValue()}}},
        {QStringLiteral("setCurrentProfile"), {{QStringLiteral("name"), 3}}},
        {QStringLiteral("setCurrentDevice"), {{QStringLiteral("id"), QJsonArray{b}}}},
        {QStringLiteral("setEnableFilters"), {{QStringLiteral("enable"), 1}}},
        {QStringLiteral("setFiltersValue"), {{QStringLiteral("smooth"), 30}, {QStringLiteral("skintone"), text}}},
        {QStringLiteral("setEnableFaceEffect"), {{QStringLiteral("enable"), QStringLiteral("true")}}},
        {QStringLiteral("setFaceEffectIndex"), {{QStringLiteral("index"), text}}},
        {QStringLiteral("setFlipRotate"), {{QStringLiteral("action"), true}}},
        {QStringLiteral("setEnableKeystoneCorrection"), {{QStringLiteral("enable"), 1}}},
        {QStringLiteral("setZoomValue"), {{QStringLiteral("value"), text}}},
        {QStringLiteral("setFocusMode"), {{QStringLiteral("mode"), 1}}},
        {QStringLiteral("setManualFocusValue"), {{QStringLiteral("value"), 12.5}}},
        {QStringLiteral("setEnableEptz"), {{QStringLiteral("enable"), text}}},
        {QStringLiteral("setEptzPresetIndex"), {{QStringLiteral("index"), text}}},
        {QStringLiteral("setEptzMode"), {{QStringLiteral("mode"), QJsonObject()}}},
        {QStringLiteral("setVideoProperty"), {{QStringLiteral("name"), QStringLiteral("hue")}, {QStringLiteral("value"), text}}},
        {QStringLiteral("setVideoProperty"), {{QStringLiteral("name"), QStringLiteral("hue")}, {QStringLiteral("value"), 5}, {QStringLiteral("auto"), text}}},
        {QStringLiteral("setEnableBackgroundRemove"), {{QStringLiteral("enable"), 0}}},
        {QStringLiteral("setBackgroundRemoveMode"), {{QStringLiteral("mode"), 2}}},
        {QStringLiteral("setEnableAiNoiseReduction"), {{QStringLiteral("enable"), QStringLiteral("false")}}},
    };
    const QString before = state();
    int id = 500;
    for (const Case& c : cases) {
        ++id;
        const int updatesBefore = needUpdateTool;
        EXPECT_EQ(client->request(c.type, c.inputs, id), error(QStringLiteral("param wrong!"), id))
            << c.type.toStdString() << PrintToString(c.inputs);
        EXPECT_EQ(needUpdateTool, updatesBefore) << c.type.toStdString();
    }
    // Delivers anything still queued to this thread, so that a late signal or change is seen by
    // the two checks that follow.
    QCoreApplication::processEvents();
    EXPECT_EQ(state(), before);
    EXPECT_EQ(emitted, QStringList());
    // Reads of the wrong kind or of unknown names are refused as well.
    EXPECT_EQ(client->request(QStringLiteral("getEptzImage"), {{QStringLiteral("index"), text}}), error(QStringLiteral("param wrong!")));
    EXPECT_EQ(client->request(QStringLiteral("getVideoProperty"), {{QStringLiteral("name"), QStringLiteral("nothing")}}),
              error(QStringLiteral("property not found!")));
    // The same requests with inputs of the right kind act.
    EXPECT_EQ(client->request(QStringLiteral("setCurrentLayout"), {{QStringLiteral("index"), 2}}), ok());
    EXPECT_EQ(scenes->getCurrentSceneIndex(), 2);
}

// Integers in requests are signed 32-bit: an input number is taken only when it is integral and
// inside that range (its edges included), anything beyond is refused, never wrapped into it;
// a message id outside the range is 0. The numbers go out as written in the frame.
TEST_F(Remote, IntegersOutsideThirtyTwoBitsAreRefusedNotWrapped)
{
    struct Row {
        const char* number; // JSON text of the focus value
        bool taken;
        int value;
    };
    // The edges of the range are taken and their outer neighbours refused. The rows that end in 77
    // would store 77 if the upper bits were dropped, so they tell a refusal from a wrapped value.
    // The last row lies inside the range but is not integral. The smallest integer is written as a
    // difference because 2147483648 is not an int.
    const Row rows[] = {
        {"2147483647", true, 2147483647},
        {"-2147483648", true, -2147483647 - 1},
        {"77", true, 77},
        {"2147483648", false, 0},
        {"-2147483649", false, 0},
        {"4294967296", false, 0},
        {"4294967373", false, 0},  // 2^32 + 77
        {"-4294967219", false, 0}, // -2^32 + 77
        {"9223372036854775807", false, 0},
        {"18446744073709551693", false, 0}, // 2^64 + 77
        {"1e300", false, 0},
        {"-1e300", false, 0},
        {"2147483646.5", false, 0},
    };
    int id = 700;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.number);
        // A known value before each row: a refused row has to leave this 5 in place, whatever the
        // row before it stored.
        store(a)->setWebCamParameterFocus(5);
        ++id;
        const QString frame = QStringLiteral("{\"request-type\":\"setManualFocusValue\",\"message-id\":\"%1\",\"value\":%2}")
                                  .arg(id)
                                  .arg(QLatin1String(row.number));
        const QJsonObject reply = QJsonDocument::fromJson(client->send(frame).toUtf8()).object();
        EXPECT_EQ(reply, row.taken ? ok(id) : error(QStringLiteral("param wrong!"), id));
        EXPECT_EQ(store(a)->getWebCamParameterFocus(), row.taken ? row.value : 5);
    }

    // An id out of range does not make the request fail; it is served with the value 12 and
    // answered under id 0. 4294967297 is 2^32 + 1 and would turn into 1 if it were wrapped.
    const struct {
        const char* text;
        int id;
    } ids[] = {
        {"2147483647", 2147483647}, {"-2147483648", -2147483647 - 1}, {"2147483648", 0},
        {"-2147483649", 0},         {"4294967297", 0},                {"9223372036854775807", 0},
    };
    store(a)->setWebCamParameterFocus(12);
    for (const auto& row : ids) {
        SCOPED_TRACE(row.text);
        const QString frame =
            QStringLiteral("{\"request-type\":\"getManualFocusValue\",\"message-id\":\"%1\"}").arg(QLatin1String(row.text));
        EXPECT_EQ(QJsonDocument::fromJson(client->send(frame).toUtf8()).object(),
                  ok(row.id, {{QStringLiteral("value"), 12}}));
    }
}

TEST_F(Remote, ProgramsOwnOriginsAreServedWebPagesAreNot)
{
    const QString port = QString::number(server()->serverPort());
    // A valid port next to the server's own. Port 1 has no usable lower neighbour, since 0 is not
    // a real port, so 2 is taken in that case.
    const QString otherPort = QString::number(server()->serverPort() == 1 ? 2 : server()->serverPort() - 1);
    struct Case {
        QString origin;
        bool served;
    };
    // The first two are what client libraries send by default (the server's own address).
    const QList<Case> cases = {
        {QStringLiteral("http://127.0.0.1:") + port, true},
        {QStringLiteral("http://localhost:") + port, true},
        {QStringLiteral("http://example.com"), false},
        {QStringLiteral("http://127.0.0.1:") + otherPort, false},
        {QStringLiteral("https://127.0.0.1:") + port, false},
        {QStringLiteral("http://127.0.0.1:") + port + QStringLiteral(".evil.example"), false},
        {QStringLiteral("null"), false},
    };
    for (const Case& c : cases) {
        Client program(server()->serverPort(), c.origin);
        EXPECT_EQ(program.waitConnected(), c.served) << c.origin.toStdString();
        if (c.served) {
            EXPECT_EQ(program.request(QStringLiteral("isLumiscopeGraphRunning"), {}, 4),
                      ok(4, {{QStringLiteral("running"), false}}));
        }
    }
}

TEST_F(Remote, AClientPastItsRequestRateGetsErrorsWhileAnotherIsServed)
{
    // One request a second after a first burst of twenty. The limit is a setting of the shared
    // server, so the usual values are put back once the replies are in.
    server()->setRequestRateLimit(1, 20);
    Client other(server()->serverPort());
    ASSERT_TRUE(other.waitConnected());
    const int flood = 100;
    // Posted without waiting, because request() would send one frame per reply and so slow the
    // flood down to the server's pace.
    for (int i = 1; i <= flood; ++i) {
        client->post(QStringLiteral(R"({"request-type":"getCurrentLayout","message-id":"%1"})").arg(i));
    }
    // The other client's requests are served in full meanwhile.
    for (int i = 1; i <= 5; ++i) {
        // Five requests stay well below this client's own burst of twenty. They would be refused
        // if the budget were shared between the clients.
        EXPECT_EQ(other.request(QStringLiteral("getCurrentLayout"), {}, 1000 + i), ok(1000 + i, {{QStringLiteral("index"), 1}}));
    }
    ASSERT_TRUE(waitUntil([&] { return client->replies().size() >= flood; }, 30000));
    server()->setRequestRateLimit(WebsocketManager::kRequestsPerSecond, WebsocketManager::kRequestBurst);
    // One reply per request, in order: the first 20 answered, most of the rest refused.
    int refused = 0;
    // The reply at position i - 1 must carry id i whether it is an answer or a refusal, so this
    // loop checks the order too. No request within the burst may be refused.
    for (int i = 1; i <= flood; ++i) {
        const QJsonObject reply = QJsonDocument::fromJson(client->replies().at(i - 1).toUtf8()).object();
        if (reply == error(QStringLiteral("too many requests!"), i)) {
            ++refused;
            EXPECT_GT(i, 20);
        } else {
            EXPECT_EQ(reply, ok(i, {{QStringLiteral("index"), 1}})) << i;
        }
    }
    // Leaves room for a slow run: the burst of 20 and about 30 more over the 30 seconds of the
    // wait make 50 answers at the most, which still leaves half of the 100 refused.
    EXPECT_GE(refused, flood / 2);
    // Within its budget again, it is served.
    ASSERT_TRUE(waitUntil([&] { return client->request(QStringLiteral("getCurrentLayout"), {}, 7) == ok(7, {{QStringLiteral("index"), 1}}); }, 10000));

    // Refused while its layout switch is at work, a client still hears every reply in the place
    // of its request: the refusals wait their turn as the answers do.
    server()->setRequestRateLimit(1, 4);
    Client busy(server()->serverPort());
    ASSERT_TRUE(busy.waitConnected());
    const int sent = 12;
    // The switch goes first, so the reads behind it and the refusals among them have to wait for
    // it. It names the current layout, which is why each answered read reports index 1.
    busy.post(QStringLiteral(R"({"request-type":"setCurrentLayout","index":1,"message-id":"1"})"));
    for (int i = 2; i <= sent; ++i) {
        busy.post(QStringLiteral(R"({"request-type":"getCurrentLayout","message-id":"%1"})").arg(i));
    }
    ASSERT_TRUE(waitUntil([&] { return busy.replies().size() >= sent; }, 30000));
    server()->setRequestRateLimit(WebsocketManager::kRequestsPerSecond, WebsocketManager::kRequestBurst);
    ASSERT_EQ(busy.replies().size(), sent);
    EXPECT_EQ(QJsonDocument::fromJson(busy.replies().at(0).toUtf8()).object(), ok(1));
    int busyRefused = 0;
    // Which of the requests are refused depends on timing, so each may be an answer or a refusal,
    // but its id has to fit its place.
    for (int i = 2; i <= sent; ++i) {
        const QJsonObject reply = QJsonDocument::fromJson(busy.replies().at(i - 1).toUtf8()).object();
        if (reply == error(QStringLiteral("too many requests!"), i)) {
            ++busyRefused;
        } else {
            EXPECT_EQ(reply, ok(i, {{QStringLiteral("index"), 1}})) << i;
        }
    }
    // Twelve requests against a burst of four and one more a second; a single refusal is enough to
    // show that the order was tested with one among the replies.
    EXPECT_GE(busyRefused, 1);
}

TEST_F(Remote, TheSeventeenthClientHearsWhyAndAnIdleClientGivesItsPlaceUp)
{
    std::vector<std::unique_ptr<Client>> clients;
    // The fixture's client already holds one place, hence the + 1 below. Waiting for the server's
    // count after each connection keeps the loop from opening more clients than there are places.
    while (server()->clientCount() < WebsocketManager::kMaxClients) {
        clients.push_back(std::make_unique<Client>(server()->serverPort()));
        ASSERT_TRUE(clients.back()->waitConnected());
        ASSERT_TRUE(waitUntil([&] { return server()->clientCount() == int(clients.size()) + 1; }, 10000));
    }
    // All places taken by clients that are not idle: refused with a code that may be sent and
    // the reason.
    Client extra(server()->serverPort());
    // The extra client is closed by the server with a code and a reason, which the client can read
    // only because the close is a regular web-socket one.
    ASSERT_TRUE(extra.waitClosed());
    EXPECT_EQ(extra.socket().closeCode(), QWebSocketProtocol::CloseCodePolicyViolated);
    EXPECT_EQ(extra.socket().closeReason(), QStringLiteral("too many clients"));
    EXPECT_EQ(server()->clientCount(), WebsocketManager::kMaxClients);

    // Once the others have been idle for the time-out, a newcomer takes the place of the one
    // idle longest; the ones that spoke keep theirs.
    server()->setIdleTimeout(300);
    QElapsedTimer idle;
    idle.start();
    // Twice the time-out passes while events go on running. After that each of the connected
    // clients counts as idle until it speaks again.
    ASSERT_TRUE(waitUntil([&] { return idle.elapsed() > 600; }, 10000));
    // Has to come right before the newcomer: it refreshes the fixture's client, which is the
    // oldest connection and would otherwise be a candidate for giving up its place.
    EXPECT_EQ(client->request(QStringLiteral("getCurrentLayout")), ok(1, {{QStringLiteral("index"), 1}}));
    Client newcomer(server()->serverPort());
    EXPECT_TRUE(newcomer.waitConnected());
    EXPECT_EQ(newcomer.request(QStringLiteral("getCurrentLayout"), {}, 2), ok(2, {{QStringLiteral("index"), 1}}));
    server()->setIdleTimeout(WebsocketManager::kIdleTimeoutMs);
    // The close reaches the client a little after the newcomer was admitted, so it is waited for
    // before the closed clients are counted.
    ASSERT_TRUE(waitUntil([&] { return std::any_of(clients.begin(), clients.end(), [](const auto& c) { return c->closed(); }); }, 10000));
    int closed = 0;
    for (const auto& c : clients) {
        if (c->closed()) {
            ++closed;
            EXPECT_EQ(c->socket().closeCode(), QWebSocketProtocol::CloseCodeNormal);
            EXPECT_EQ(c->socket().closeReason(), QStringLiteral("idle for too long"));
        }
    }
    // One newcomer costs one place: the other idle clients stay, and the server's count remains at
    // the maximum.
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(client->closed());
    EXPECT_EQ(server()->clientCount(), WebsocketManager::kMaxClients);
    clients.clear();
}

// The sockets have a thread of their own: while the main thread is held, a client's device list
// and layout are answered; another client whose request needs the main thread hears nothing, not
// even its later device list, until the main thread is free, and then both in their order.
TEST_F(Remote, CheapReadsAreAnsweredWhileTheMainThreadIsHeldAndEachClientKeepsItsOrder)
{
    const QJsonArray devices{QJsonObject{{QStringLiteral("id"), a}, {QStringLiteral("name"), QStringLiteral("Remote Cam A")}},
                             QJsonObject{{QStringLiteral("id"), b}, {QStringLiteral("name"), QStringLiteral("Remote Cam B")}}};
    QJsonArray profiles;
    // Read here and not written out, because the list may still be the one another test stored. It
    // has to be read before the main thread is held, as the expected reply is built from it.
    for (const QString& name : GlobalSettingController::singleton()->getProfileList()) {
        profiles.append(QJsonObject{{QStringLiteral("name"), name}});
    }
    ThreadedClient waiting(server()->serverPort());
    ThreadedClient reading(server()->serverPort());
    // These waits already block the main thread without events, so the two handshakes are
    // completed without it as well.
    ASSERT_TRUE(waiting.waitConnected());
    ASSERT_TRUE(reading.waitConnected());

    // From here until the main thread runs events again, it is held in the waits below.
    waiting.post(QStringLiteral("getProfileList"), 1);
    waiting.post(QStringLiteral("getDeviceList"), 2);
    reading.post(QStringLiteral("getDeviceList"), 3);
    reading.post(QStringLiteral("getCurrentLayout"), 4);
    ASSERT_TRUE(reading.waitReplies(2, 30000)) << "answered without the main thread";
    EXPECT_EQ(reading.replies(), (QList<QJsonObject>{ok(3, {{QStringLiteral("devices"), devices}}),
                                                     ok(4, {{QStringLiteral("index"), 1}})}));
    // By now the other client's device list has been answered, so an answer would have been
    // possible here too; it is held back because the request in front of it is still open.
    EXPECT_TRUE(waiting.replies().isEmpty()) << "the device list waits behind the profile list";

    // waitUntil runs the main thread's events, so the profile list can be served at last. The
    // device list behind it follows, and the two ids show the order.
    ASSERT_TRUE(waitUntil([&] { return waiting.replies().size() >= 2; }, 30000));
    EXPECT_EQ(waiting.replies(), (QList<QJsonObject>{ok(1, {{QStringLiteral("profiles"), profiles}}),
                                                     ok(2, {{QStringLiteral("devices"), devices}})}));
}

// A layout switch works on the thread that owns the scene manager, and graph reports are queued
// to that object: with a report pending (an event another thread registered), the switch waits
// for it, and the report must be handled on another thread meanwhile. On the owning thread it
// stayed queued behind the waiting switch until the wait's bound (a minute per table), and the
// client's later requests all waited behind the switch.
TEST_F(Remote, ALayoutSwitchThatWaitsForAPendingGraphReportIsAnsweredOnceTheReportComes)
{
    // Just has to be the same number in both calls: the lock registers the event as pending and
    // the unlock reports it as handled.
    constexpr int kEvent = 987654;
    scenes->lockGraphEvent(GRAPH_EVENT_TYPE_CONTROL, kEvent);
    LogCapture::instance().clear();
    client->post(QStringLiteral(R"({"request-type":"setCurrentLayout","message-id":"5","index":2})"));
    // Sent behind the switch to show that the next request waits for it and then sees the new
    // layout, index 2.
    client->post(QStringLiteral(R"({"request-type":"getCurrentLayout","message-id":"6"})"));
    // The switch has begun (and waits for the pending event) before its report is queued.
    ASSERT_TRUE(waitUntil([&] { return LogCapture::instance().count(QStringLiteral("nIndex =  2")) > 0; }, 30000));
    // Queued to the scene manager, so it runs on the thread that object lives on, as the comment
    // above requires, and not at once in this call.
    QMetaObject::invokeMethod(
        scenes, [this] { scenes->unlockGraphEvent(GRAPH_EVENT_TYPE_CONTROL, kEvent); }, Qt::QueuedConnection);
    // The bound is shorter than the minute for which the switch itself would wait, so a report
    // that is not handled in time ends here as a failure and does not pass late.
    ASSERT_TRUE(waitUntil([&] { return client->replies().size() >= 2; }, 40000))
        << "the switch waited for a report queued to its own thread";
    EXPECT_EQ(QJsonDocument::fromJson(client->replies().at(0).toUtf8()).object(), ok(5));
    EXPECT_EQ(QJsonDocument::fromJson(client->replies().at(1).toUtf8()).object(), ok(6, {{QStringLiteral("index"), 2}}));
    // The event registered at the start has been cleared, so nothing is left over that could hold
    // up a switch in another test.
    EXPECT_EQ(scenes->pendingGraphEvents(), 0);
}

} // namespace

// The runner receives the two camera lines that the fixture looks up by name, and its result
// becomes the exit code of the program.
int main(int argc, char** argv)
{
    return lumi::test::runSceneTests(argc, argv, kCameras, 2);
}
