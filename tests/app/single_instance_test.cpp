// The single-instance channel inside one process: the commands a running instance accepts,
// the reply, the client list, a stale socket file, and the later start's hand-over.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "AppTestSupport.h"
#include "NameSocketServer.h"
#include "SingleInstance.h"

namespace {

using lumi::test::waitUntil;

// Gives each test a temporary directory of its own, so its socket collides neither with a running
// program nor with another test. Server and clients live in the test's thread, so nothing is
// accepted or read unless the waits let the event loop run.
class SingleInstanceChannel : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // An absolute path, which Qt uses on Unix as the socket file itself; the stale-socket test
        // relies on this when it binds and looks for the file by this name.
        m_name = m_dir.path() + "/applicationKeyLumiscopeV4";
    }

    // Connecting succeeds as soon as the listening socket queues the client, before the server's
    // event loop has accepted it, so a returned client may not be in clientCount() yet.
    std::unique_ptr<QLocalSocket> connectClient()
    {
        auto socket = std::make_unique<QLocalSocket>();
        socket->connectToServer(m_name);
        EXPECT_TRUE(socket->waitForConnected(5000));
        return socket;
    }

    QTemporaryDir m_dir;
    QString m_name;
};

TEST_F(SingleInstanceChannel, OpenCommandIsSignalledOnceAndAnswered)
{
    NameSocketServer server(m_name);
    ASSERT_TRUE(server.isListening());
    QSignalSpy open(&server, &NameSocketServer::CommandToOpenAp);
    QSignalSpy autoFraming(&server, &NameSocketServer::CommandToSwitchAutoFraming);
    // The "OK" comes from this slot, written while the signal is being emitted, so the client
    // pointer is still valid.
    QObject::connect(&server, &NameSocketServer::CommandToOpenAp, &server,
                     [](QLocalSocket* client) { client->write("OK", 2); }, Qt::DirectConnection);

    auto client = connectClient();
    client->write("CommandToOpenAp");
    ASSERT_TRUE(waitUntil([&] { return open.count() == 1; }, 10000));
    ASSERT_TRUE(waitUntil([&] { return client->bytesAvailable() >= 2; }, 10000));
    EXPECT_EQ(client->readAll(), QByteArray("OK"));

    // Sent on the same connection, to show that a second command is read separately and raises
    // only its own signal.
    client->write("CommandToSwitchAutoFraming");
    ASSERT_TRUE(waitUntil([&] { return autoFraming.count() == 1; }, 10000));
    EXPECT_EQ(open.count(), 1);
    EXPECT_EQ(client->bytesAvailable(), 0);
}

TEST_F(SingleInstanceChannel, OtherTextsAreIgnored)
{
    NameSocketServer server(m_name);
    QSignalSpy open(&server, &NameSocketServer::CommandToOpenAp);
    QSignalSpy autoFraming(&server, &NameSocketServer::CommandToSwitchAutoFraming);
    // Near misses in case, a trailing newline, a doubled command and a cut-off one: only the exact
    // text counts.
    const QByteArray texts[] = {"commandtoopenap", "CommandToOpenAp\n", "CommandToOpenApCommandToOpenAp",
                                "CommandToOpen", "Hello"};
    for (const QByteArray& text : texts) {
        auto client = connectClient();
        client->write(text);
        client->flush();
        // The condition never holds, so this waits the full 200 ms, time for a wrong signal to
        // show up.
        waitUntil([] { return false; }, 200);
    }
    // Bytes after a zero byte do not count.
    auto client = connectClient();
    // The length is explicit because the text holds a zero byte: 15 for the command, 1 for the
    // zero, 4 for "junk".
    client->write(QByteArray("CommandToOpenAp\0junk", 20));
    ASSERT_TRUE(waitUntil([&] { return open.count() == 1; }, 10000));
    waitUntil([] { return false; }, 200);
    EXPECT_EQ(open.count(), 1);
    EXPECT_EQ(autoFraming.count(), 0);
}

TEST_F(SingleInstanceChannel, DisconnectedClientsLeaveTheList)
{
    NameSocketServer server(m_name);
    auto a = connectClient();
    auto b = connectClient();
    ASSERT_TRUE(waitUntil([&] { return server.clientCount() == 2; }, 10000));
    a->disconnectFromServer();
    ASSERT_TRUE(waitUntil([&] { return server.clientCount() == 1; }, 10000));
    // Destroying the socket without a disconnect call must empty the list too.
    b.reset();
    ASSERT_TRUE(waitUntil([&] { return server.clientCount() == 0; }, 10000));
}

TEST_F(SingleInstanceChannel, StaleSocketFromAnEndedProcessIsReplaced)
{
    // A socket file that nobody listens on, as a crashed instance leaves it.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    qstrncpy(address.sun_path, QFile::encodeName(m_name).constData(), sizeof(address.sun_path));
    // Binding creates the file; closing without ever listening leaves it behind.
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ::close(fd);
    ASSERT_TRUE(QFile::exists(m_name));

    // The later start finds nobody and becomes the instance.
    EXPECT_FALSE(SingleInstance::handOverToRunningInstance(m_name));
    NameSocketServer server(m_name);
    EXPECT_TRUE(server.isListening());
    QSignalSpy open(&server, &NameSocketServer::CommandToOpenAp);

    // Now a later start hands over.
    bool handedOver = false;
    // The hand-over runs in its own thread because this one must keep serving the server's events.
    // The result is read only after wait() has returned.
    QThread* starter = QThread::create([&] { handedOver = SingleInstance::handOverToRunningInstance(m_name); });
    starter->start();
    ASSERT_TRUE(waitUntil([&] { return open.count() == 1; }, 10000));
    ASSERT_TRUE(starter->wait(10000));
    delete starter;
    EXPECT_TRUE(handedOver);
}

TEST(SingleInstanceNames, ArePrivateToTheUser)
{
    EXPECT_EQ(SingleInstance::key(), "applicationKeyLumiscopeV4");
    EXPECT_EQ(SingleInstance::semaphoreKey(), "applicationKeyLumiscopeV4-" + QString::number(::getuid()));
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty()) {
        EXPECT_EQ(SingleInstance::serverName(), QString::fromLocal8Bit(runtime) + "/applicationKeyLumiscopeV4");
    }
    // Without the runtime directory the name must carry the user id instead, for example ending in
    // "-1000" for user 1000.
    qunsetenv("XDG_RUNTIME_DIR");
    EXPECT_TRUE(SingleInstance::serverName().endsWith("/applicationKeyLumiscopeV4-" + QString::number(::getuid())));
    qputenv("XDG_RUNTIME_DIR", runtime);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
