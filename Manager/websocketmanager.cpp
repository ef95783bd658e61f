/*
 * Runs a control server through which local programs read and change the application's state with
 * JSON text frames. Connections works on a socket thread: it admits clients, limits their rate,
 * keeps their requests in order and answers two kinds of reads itself. Other requests go under a
 * ticket to the WebsocketManager's thread, where routes() picks a handler that reads stores,
 * signals a panel, calls the window or posts work to the scene manager's thread. The reply returns
 * by the ticket to deliver(), which then releases the client's held frames. The threads reach each
 * other through queued calls, so neither touches the other's containers.
 */
#include "websocketmanager.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QMetaMethod>
#include <QMutex>
#include <QMutexLocker>
#include <QThread>
#include <QWebSocket>
#include <QWebSocketCorsAuthenticator>
#include <QWebSocketServer>

#include <cmath>
#include <memory>
#include <mutex>
#include <limits>

#include "AudioController.h"
#include "DeviceInfoController.h"
#include "Manager/DeviceManager.h"
#include "DeviceSettingController.h"
#include "GlobalSettingController.h"
#include "SceneManager.h"
#include "ServiceSettings.h"

Q_LOGGING_CATEGORY(lcWebsocket, "lumi.websocket")

namespace {

WebsocketManager* pWebsocketManager = nullptr;
// Guards the pointer above, not the object behind it. singleton() runs the constructor while
// holding this lock, and the lock is not recursive, so nothing the constructor calls on the same
// thread may come back to singleton() or existing(): it would wait for itself.
QMutex m_Lock;

const QString kStatus = QStringLiteral("status");
const QString kError = QStringLiteral("error");
const QString kOk = QStringLiteral("ok");
const QString kChildNotFound = QStringLiteral("scene child not found!");

// Side-bar function types (WidgetFunctionBtn::FuncBtnType) the support requests test.
constexpr int kFuncBeautyFilter = 200;
constexpr int kFuncFace2d = 300;
constexpr int kFuncBackgroundRemove = 400;
constexpr int kFuncEptz = 500;
constexpr int kFuncKeystoneV2 = 610;
constexpr int kFuncFocus = 800;

// A camera property that was never stored reads this value.
constexpr int kNotStored = 100000000;

// Request inputs: a boolean only from the literals true and false, an integer only from a
// JSON number with an integral value inside the 32-bit range, a text only from a JSON string;
// anything else reads as false, 0 or the empty text.
bool readBool(const QJsonObject& request, const QString& key)
{
    const QJsonValue value = request.value(key);
    return value.isBool() && value.toBool();
}

int readInt(const QJsonObject& request, const QString& key)
{
    const QJsonValue value = request.value(key);
    if (!value.isDouble()) {
        return 0;
    }
    const double d = value.toDouble();
    // The range is tested before the cast because converting a double that does not fit an int is
    // undefined in C++. 7 and 7.0 both read as 7, while 7.5, 2147483648 and the string "7" read as
    // 0. A caller cannot tell such a 0 from a real one, which is why answerRouted tests the input
    // with isIntegral before a handler reads it.
    if (!std::isfinite(d) || std::floor(d) != d || d < std::numeric_limits<int>::min()
        || d > std::numeric_limits<int>::max()) {
        return 0;
    }
    return static_cast<int>(d);
}

QString readString(const QJsonObject& request, const QString& key)
{
    const QJsonValue value = request.value(key);
    return value.isString() ? value.toString() : QString();
}

// Accepts the same numbers that readInt converts. The two tests have to stay in step: if this one
// let more through, a request would pass the input check of answerRouted and its handler would
// then work with 0 instead of the number the client sent.
bool isIntegral(const QJsonValue& value)
{
    if (!value.isDouble()) {
        return false;
    }
    const double d = value.toDouble();
    return std::isfinite(d) && std::floor(d) == d && d >= std::numeric_limits<int>::min()
           && d <= std::numeric_limits<int>::max();
}

// The message id of a frame: a decimal integer in a JSON string, 0 otherwise.
int readMessageId(const QJsonValue& value)
{
    // The id is accepted as text and goes back as a JSON number: "17" is answered with 17, while a
    // request that sends the bare number 17, or "17a", is answered with 0. A client that matches
    // replies by id therefore has to send it as a string of digits.
    bool ok = false;
    const int id = value.isString() ? value.toString().toInt(&ok, 10) : 0;
    return ok ? id : 0;
}

using W = WebsocketManager;

// Shortens text that came from a client before it is logged, so that a long request type or origin
// cannot fill the log. The full length is added after the cut, which keeps a shortened entry
// recognisable.
QString capped(const QString& text)
{
    if (text.size() <= WebsocketManager::kLogTextLimit) {
        return text;
    }
    return text.left(WebsocketManager::kLogTextLimit) + QStringLiteral("... (%1 characters)").arg(text.size());
}

bool currentChild(SCENE_CHILD_INFO& child)
{
    return SceneManager::singleton()->getCurrentChildInfo(child);
}

void emitNeedUpdateTool()
{
    emit SceneManager::singleton()->needUpdateTool();
}

DeviceSettingController* settingOf(const QString& childId)
{
    return SceneManager::singleton()->getDeviceSetting(childId, QString(), -1);
}

// The selected source's id and settings store; null when no source is selected.
DeviceSettingController* selectedStore(QString& childId)
{
    SCENE_CHILD_INFO child;
    // With no source selected, childId keeps what the caller passed in. With one selected it is
    // set even when the store that is returned is null, so callers have to test the returned
    // pointer and not the id.
    if (!currentChild(child)) {
        return nullptr;
    }
    childId = child.strChildId;
    return settingOf(childId);
}

// The words of the mode requests, in the order of the values they stand for.
const char* const kRtxModeWords[] = {"file", "transparency", "color", "blur"};
const char* const kEptzModeWords[] = {"manual", "autoframing", "speakertracking"};

// The position of a request word in its list, -1 when it is none of them (case-sensitive).
template <size_t N>
int wordIndex(const char* const (&words)[N], const QString& word)
{
    // The array is taken by reference so that its length N is deduced and a word added to a list
    // is searched without a count to update. The position is the value itself: "color" gives 2 in
    // kRtxModeWords and "Color" gives -1. Reordering a list would therefore change what is sent to
    // the panels.
    for (size_t i = 0; i < N; ++i) {
        if (word == QLatin1String(words[i])) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// One camera property's accessors in the per-source settings store.
struct PropertyAccess {
    // These are pointers to member functions, called as (store->*it->getValue)() on whichever
    // source's store is at hand. One table can thus serve all sources, and no store pointer is
    // kept that could outlive its source.
    int (DeviceSettingController::*getValue)();
    void (DeviceSettingController::*setValue)(int);
    int (DeviceSettingController::*getAuto)();   // null: the store keeps no automatic flag
    void (DeviceSettingController::*setAuto)(int);
};

const QMap<QString, PropertyAccess>& propertyAccessors()
{
    using D = DeviceSettingController;
    // Built once, at the first call, and constant afterwards. The keys are the names clients use
    // and have to match the texts of videoPropertyName, since setVideoProperty compares a
    // request's name with the names recorded there and then looks the same name up here. A
    // property without automatic accessors, such as lowLight, has two null pointers that must be
    // tested before use.
    static const QMap<QString, PropertyAccess> table = {
        {QStringLiteral("hue"), {&D::getWebCamParameterHue, &D::setWebCamParameterHue, &D::getWebCamParameterHueAuto, &D::setWebCamParameterHueAuto}},
        {QStringLiteral("pan"), {&D::getWebCamParameterPan, &D::setWebCamParameterPan, &D::getWebCamParameterPanAuto, &D::setWebCamParameterPanAuto}},
        {QStringLiteral("gain"), {&D::getWebCamParameterGain, &D::setWebCamParameterGain, &D::getWebCamParameterGainAuto, &D::setWebCamParameterGainAuto}},
        {QStringLiteral("iris"), {&D::getWebCamParameterIris, &D::setWebCamParameterIris, &D::getWebCamParameterIrisAuto, &D::setWebCamParameterIrisAuto}},
        {QStringLiteral("roll"), {&D::getWebCamParameterRoll, &D::setWebCamParameterRoll, &D::getWebCamParameterRollAuto, &D::setWebCamParameterRollAuto}},
        {QStringLiteral("tilt"), {&D::getWebCamParameterTilt, &D::setWebCamParameterTilt, &D::getWebCamParameterTiltAuto, &D::setWebCamParameterTiltAuto}},
        {QStringLiteral("zoom"), {&D::getWebCamParameterZoom, &D::setWebCamParameterZoom, &D::getWebCamParameterZoomAuto, &D::setWebCamParameterZoomAuto}},
        {QStringLiteral("gamma"), {&D::getWebCamParameterGamma, &D::setWebCamParameterGamma, &D::getWebCamParameterGammaAuto, &D::setWebCamParameterGammaAuto}},
        {QStringLiteral("contrast"), {&D::getWebCamParameterContrast, &D::setWebCamParameterContrast, &D::getWebCamParameterContrastAuto, &D::setWebCamParameterContrastAuto}},
        {QStringLiteral("exposure"), {&D::getWebCamParameterExposure, &D::setWebCamParameterExposure, &D::getWebCamParameterExposureAuto, &D::setWebCamParameterExposureAuto}},
        {QStringLiteral("lowLight"), {&D::getWebCamParameterLowLight, &D::setWebCamParameterLowLight, nullptr, nullptr}},
        {QStringLiteral("sharpness"), {&D::getWebCamParameterSharpness, &D::setWebCamParameterSharpness, &D::getWebCamParameterSharpnessAuto, &D::setWebCamParameterSharpnessAuto}},
        {QStringLiteral("brightness"), {&D::getWebCamParameterBrightness, &D::setWebCamParameterBrightness, &D::getWebCamParameterBrightnessAuto, &D::setWebCamParameterBrightnessAuto}},
        {QStringLiteral("saturation"), {&D::getWebCamParameterSaturation, &D::setWebCamParameterSaturation, &D::getWebCamParameterSaturationAuto, &D::setWebCamParameterSaturationAuto}},
        {QStringLiteral("colorEnable"), {&D::getWebCamParameterColorEnable, &D::setWebCamParameterColorEnable, &D::getWebCamParameterColorEnableAuto, &D::setWebCamParameterColorEnableAuto}},
        {QStringLiteral("whiteBalance"), {&D::getWebCamParameterWhiteBalance, &D::setWebCamParameterWhiteBalance, &D::getWebCamParameterWhiteBalanceAuto, &D::setWebCamParameterWhiteBalanceAuto}},
        {QStringLiteral("backlightBalance"), {&D::getWebCamParameterBackLightCompensation, &D::setWebCamParameterBackLightCompensation, &D::getWebCamParameterBackLightCompensationAuto, &D::setWebCamParameterBackLightCompensationAuto}},
    };
    return table;
}

// This name is missing from the table above because its value goes through the power-line
// frequency accessors. Code that looks up a property name therefore has to test for it first, or
// the request would be treated as naming an unknown property.
const QString kAntiFlicker = QStringLiteral("antiFlicker");

// The text of a reply: indented JSON, one object.
QString replyText(const QJsonObject& reply)
{
    return QString::fromUtf8(QJsonDocument(reply).toJson());
}

// One log line per request: its type, message id and result, never the data.
void logReply(const QString& type, const QJsonObject& reply)
{
    // Some replies carry the message id alone, such as the one to openLumiscopeAp. They have
    // neither an error nor a status, and are logged as "done".
    const QString result = reply.contains(kError) ? QStringLiteral("error: ") + reply.value(kError).toString()
                                                  : reply.value(kStatus).toString(QStringLiteral("done"));
    qCInfo(lcWebsocket).noquote() << (type.isEmpty() ? QStringLiteral("reply") : capped(type))
                                  << "#" + QString::number(reply.value(QStringLiteral("message-id")).toInt()) + ":" << result;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// The sockets, on their own thread

// Accepts the clients, reads their frames, keeps each client's request rate and its order, and
// answers what needs nothing of the main thread; it hands the rest to the main thread and sends
// the reply that comes back. Everything here runs on the socket thread.
class WebsocketManager::Connections : public QObject {
public:
    explicit Connections(WebsocketManager* manager) : m_manager(manager) {}

    // Makes the server and listens on 127.0.0.1; the port, 0 when it could not listen.
    quint16 listen(quint16 port)
    {
        // The server is created here and not in the constructor because this method runs on the
        // socket thread: a Qt socket object has to be used on the thread it belongs to. Port 0
        // lets the system pick a free port, so the caller must take the returned number and not
        // the one it passed in.
        m_server = new QWebSocketServer(QStringLiteral("Lumiscope4"), QWebSocketServer::NonSecureMode, this);
        m_server->setMaxPendingConnections(kMaxClients);
        connect(m_server, &QWebSocketServer::newConnection, this, [this] { onNewConnection(); });
        connect(
            m_server, &QWebSocketServer::originAuthenticationRequired, this,
            [this](QWebSocketCorsAuthenticator* authenticator) {
                // The decision has to be set before this signal returns, since the server reads it
                // from the authenticator right after the emit. That is why the connection is
                // direct; a queued call would come after the handshake had been decided.
                authenticator->setAllowed(m_manager->originAllowed(authenticator->origin(), m_server->serverPort()));
            },
            Qt::DirectConnection);
        // Other programs of this machine only: never an outside interface.
        if (!m_server->listen(QHostAddress::LocalHost, port)) {
            qCWarning(lcWebsocket) << "m_pWebSocketServer listen fail!" << m_server->errorString();
            return 0;
        }
        return m_server->serverPort();
    }

    void closeAll()
    {
        // Each socket is disconnected from this object first, because abort() makes it emit
        // disconnected, and the handler would run forget() and erase an entry from m_clients while
        // this loop walks over it. The sockets go before the server that handed them out.
        for (Client& client : m_clients) {
            client.socket->disconnect(this);
            client.socket->flush(); // a reply sent last still leaves
            client.socket->abort();
            delete client.socket;
        }
        m_clients.clear();
        m_away.clear();
        m_manager->m_clientCount = 0;
        delete m_server;
        m_server = nullptr;
    }

    // The main thread's reply to the request it was handed under `ticket` (none: the request
    // ended without one); the client's held frames are answered next.
    void deliver(quint64 ticket, const QString& text, const QString& type)
    {
        // Client ids and tickets start at 1, so an unknown ticket yields client 0, which is never
        // in m_clients. Taking the ticket out also limits a request to one delivered reply: a
        // second one for the same ticket finds no client and is dropped. A client that left has no
        // entry either, although its ticket stays in m_away until this call.
        const quint64 id = m_away.take(ticket);
        const auto client = m_clients.find(id);
        if (client == m_clients.end()) {
            if (!type.isEmpty()) {
                qCInfo(lcWebsocket).noquote() << type << "ended after its client left: no reply";
            }
            return;
        }
        if (!text.isEmpty()) {
            client->socket->sendTextMessage(text);
        }
        // Reached with an empty text as well. A request that ended without a reply must still
        // clear the flag, or the client's later frames would stay in its held list until it
        // disconnects.
        client->busy = false;
        answerHeld(id);
    }

private:
    // A frame of a client: a request, or the error it is answered with (refused for the
    // client's rate, or not a text frame).
    struct Frame {
        QJsonObject request;
        int messageId = 0;
        QString error;
        bool overRate = false;
    };
    // What the server keeps of a client: its socket, when it last sent a frame, its request
    // budget, and whether one of its requests is away (on the main or the scene manager's
    // thread); its later frames are held, in their order, until that one is answered
    // (refusals included, so that every reply keeps the place of its request).
    struct Client {
        QWebSocket* socket = nullptr;
        QElapsedTimer lastFrame;
        QElapsedTimer refill;
        // The budget is a fraction on purpose: refills of a few milliseconds add less than one
        // request each, and rounding them away would starve a client that sends at a steady pace.
        double budget = 0;
        qint64 refused = 0; // requests refused since it went over its rate
        QElapsedTimer lastRefusal;
        bool busy = false;
        QList<Frame> held;
    };

    void onNewConnection()
    {
        QWebSocket* socket = m_server->nextPendingConnection();
        if (!socket) {
            qCWarning(lcWebsocket) << "!socket";
            return;
        }
        qCInfo(lcWebsocket) << "connect address = " << socket->peerAddress().toString();
        qCInfo(lcWebsocket) << "connect peer port = " << socket->peerPort();
        // A refused socket never enters m_clients, so neither forget() nor closeAll() would reach
        // it; each refusal closes it and schedules its deletion itself. The peer is checked before
        // the number of clients, so that a peer that is turned away cannot cost an idle client its
        // place.
        if (!isLocalPeer(socket->peerAddress())) {
            qCWarning(lcWebsocket) << "refused the peer" << socket->peerAddress().toString() << ": not a local program";
            socket->close(QWebSocketProtocol::CloseCodePolicyViolated, QStringLiteral("local programs only"));
            socket->deleteLater();
            return;
        }
        if (m_clients.size() >= kMaxClients && !freeIdlePlace()) {
            qCWarning(lcWebsocket) << "refused a client: already" << m_clients.size() << "clients";
            // A close code that may be sent (1006 may not), so the client reads the reason.
            socket->close(QWebSocketProtocol::CloseCodePolicyViolated, QStringLiteral("too many clients"));
            socket->deleteLater();
            return;
        }
        socket->setMaxAllowedIncomingMessageSize(kMaxMessageBytes);
        socket->setMaxAllowedIncomingFrameSize(kMaxMessageBytes);
        // Ids are counted up and never reused, unlike socket addresses. A queued reply or a late
        // signal that still carries the id of a client that left can therefore not hit a newer
        // client.
        const quint64 id = ++m_lastClient;
        Client& client = m_clients[id];
        client.socket = socket;
        client.lastFrame.start();
        client.refill.start();
        client.budget = m_manager->m_requestBurst;
        m_manager->m_clientCount = m_clients.size();
        // The handlers capture the id and not the Client reference, because a reference into the
        // hash does not survive later insertions and removals. Each handler looks the client up
        // again and does nothing when it is gone.
        connect(socket, &QWebSocket::textMessageReceived, this,
                [this, id](const QString& message) { onReceiveMessage(id, message); });
        connect(socket, &QWebSocket::binaryMessageReceived, this,
                [this, id](const QByteArray& message) { onReceiveBinaryMessage(id, message); });
        connect(socket, &QWebSocket::disconnected, this, [this, id] { forget(id, true); });
    }

    void onReceiveMessage(quint64 id, const QString& message)
    {
        Frame frame;
        // Text that is not a JSON object becomes an empty object here, which answerRouted later
        // answers with "invalid json". The frame is parsed before its rate is checked so that a
        // refusal can still carry the message id of the request it refuses.
        frame.request = QJsonDocument::fromJson(message.toUtf8()).object();
        frame.messageId = readMessageId(frame.request.value(QStringLiteral("message-id")));
        frame.overRate = !admitFrame(id);
        // While the client's earlier request is away, its later ones wait their turn, so that
        // its replies keep the order of its requests.
        answerOrHold(id, std::move(frame));
    }

    void onReceiveBinaryMessage(quint64 id, const QByteArray& message)
    {
        Frame frame;
        // A binary frame costs budget like a text frame. It has no message id, so its error reply
        // carries 0. The warning is logged only while the client is within its rate, which keeps a
        // stream of such frames from filling the log.
        frame.overRate = !admitFrame(id);
        if (!frame.overRate) {
            qCWarning(lcWebsocket) << "a binary frame of" << message.size() << "bytes: requests are text frames";
            frame.error = QStringLiteral("binary frames are not read");
        }
        answerOrHold(id, std::move(frame));
    }

    // Drops a client (and its held frames); a reply of a request of it that is away is dropped.
    void forget(quint64 id, bool free)
    {
        const auto client = m_clients.find(id);
        if (client == m_clients.end()) {
            return;
        }
        // The flag is true when the socket's own disconnected signal brought us here: the socket
        // is still inside its emit, so it may only be deleted later. freeIdlePlace passes false
        // because it still has to close the socket and then deletes it itself.
        if (free) {
            client->socket->deleteLater();
        }
        m_clients.erase(client);
        m_manager->m_clientCount = m_clients.size();
    }

    // Closes the client that has been idle longest when it has been idle for the time-out.
    bool freeIdlePlace()
    {
        // Client 0 stands for none, as ids start at 1. The search starts from -1 ms, so that even
        // a client whose last frame came 0 ms ago becomes a candidate; 0 can remain only when
        // there are no clients.
        quint64 idlest = 0;
        qint64 idleMs = -1;
        for (auto it = m_clients.constBegin(); it != m_clients.constEnd(); ++it) {
            if (it->lastFrame.elapsed() > idleMs) {
                idleMs = it->lastFrame.elapsed();
                idlest = it.key();
            }
        }
        // Only the client that has been quiet longest is looked at: if it has not reached the
        // time-out, no other has. With a time-out of 60000 ms and clients quiet for 5 s and 61 s,
        // the second gives up its place; at 59 s the newcomer is refused. A time-out of 0 frees a
        // place for each newcomer.
        if (idlest == 0 || idleMs < m_manager->m_idleTimeoutMs) {
            return false;
        }
        QWebSocket* socket = m_clients.value(idlest).socket;
        qCInfo(lcWebsocket) << "closed the client on port" << socket->peerPort() << "after" << idleMs / 1000
                            << "s without a request: its place goes to a new client";
        // The entry is removed before the socket is closed, so the place is free for the caller at
        // once. Should a request of this client still be away, its reply will find no client and
        // be dropped in deliver().
        forget(idlest, false);
        socket->disconnect(this);
        socket->close(QWebSocketProtocol::CloseCodeNormal, QStringLiteral("idle for too long"));
        socket->deleteLater();
        return true;
    }

    // Counts a frame of the client against its rate; false when it is over it.
    bool admitFrame(quint64 id)
    {
        const auto it = m_clients.find(id);
        if (it == m_clients.end()) {
            // An unknown client counts as admitted. The frame goes no further, since answerOrHold
            // looks the client up again and drops it.
            return true;
        }
        Client& client = *it;
        const int burst = m_manager->m_requestBurst;
        const int perSecond = m_manager->m_requestsPerSecond;
        // This restarts for refused frames as well, so a client that sends too fast still counts
        // as active and is not the one freeIdlePlace picks.
        client.lastFrame.restart();
        // restart() returns the milliseconds since the last refill and starts the next span, so no
        // time is counted twice. At 10 requests a second, a budget of 0.4 and 150 ms since the
        // last frame give 0.4 + 1.5 = 1.9; this frame takes 1 and leaves 0.9, and another frame
        // right after it is refused. The burst caps what a quiet client can save up.
        client.budget = qMin<double>(burst, client.budget + client.refill.restart() * perSecond / 1000.0);
        if (client.budget >= 1) {
            client.budget -= 1;
            // "Slowed down" once it has kept within its rate for a second, not at every request
            // its refilling budget lets through.
            if (client.refused > 0 && client.lastRefusal.elapsed() >= 1000) {
                qCInfo(lcWebsocket) << "the client on port" << client.socket->peerPort() << "slowed down;"
                                    << client.refused << "requests were refused";
                client.refused = 0;
            }
            return true;
        }
        // The time of each refusal is noted, but the warning is logged for the first one alone.
        // The count goes back to 0 after a full second without a refusal, so a client that hovers
        // around its limit does not produce a pair of log lines for each request.
        client.lastRefusal.start();
        if (client.refused++ == 0) {
            qCWarning(lcWebsocket) << "the client on port" << client.socket->peerPort() << "sends more than"
                                   << perSecond << "requests a second: refusing them until it slows down";
        }
        return false;
    }

    // Answers the frame now, or holds it while the client's earlier request is away.
    void answerOrHold(quint64 id, Frame frame)
    {
        const auto client = m_clients.find(id);
        if (client == m_clients.end()) {
            return;
        }
        // Frames already marked as refused or faulty are held as well and not answered early. If
        // request 1 is away and 2 and 3 arrive, the third over the rate, the client still receives
        // its answers in the order 1, 2, 3.
        if (client->busy) {
            client->held.append(std::move(frame));
            return;
        }
        answerFrame(id, std::move(frame));
    }

    // The client's frames that came while its request was away, in their order, until one
    // goes away again.
    void answerHeld(quint64 id)
    {
        // The client is looked up again in each round, because its entry may be gone after a frame
        // was answered and no iterator may outlive that. A frame that goes to the main thread sets
        // busy and so ends the loop; deliver() resumes it when that reply comes. A loop instead of
        // recursion keeps the stack flat for a long held list.
        for (;;) {
            const auto client = m_clients.find(id);
            if (client == m_clients.end() || client->busy || client->held.isEmpty()) {
                return;
            }
            answerFrame(id, client->held.takeFirst());
        }
    }

    void answerFrame(quint64 id, Frame frame)
    {
        const auto client = m_clients.find(id);
        if (client == m_clients.end()) {
            return;
        }
        QWebSocket* socket = client->socket;
        if (frame.overRate) {
            // Answered without the per-reply log line: a flood must not flood the log.
            socket->sendTextMessage(replyText(QJsonObject{{QStringLiteral("message-id"), frame.messageId},
                                                          {kStatus, QStringLiteral("error")},
                                                          {kError, QStringLiteral("too many requests!")}}));
            return;
        }
        if (!frame.error.isEmpty()) {
            const QJsonObject reply{{QStringLiteral("message-id"), frame.messageId},
                                    {kStatus, QStringLiteral("error")},
                                    {kError, frame.error}};
            socket->sendTextMessage(replyText(reply));
            logReply(QString(), reply);
            return;
        }
        const QString type = readString(frame.request, QStringLiteral("request-type"));
        QJsonObject reply{{QStringLiteral("message-id"), frame.messageId}};
        // Tried first because these reads need no turn on the main thread: they are answered even
        // while that thread is occupied. The reply passed in gets its fields only when the type is
        // one of them, so on false it is still just the message id.
        if (answerReadHere(type, reply)) {
            socket->sendTextMessage(replyText(reply));
            logReply(type, reply);
            return;
        }
        // Away to the main thread until its reply comes back through deliver().
        client->busy = true;
        // The ticket stands for one request, not for a client. It travels with the work through
        // the other threads in place of a socket pointer, and m_away turns it back into a client
        // here, on the only thread that uses the sockets.
        const quint64 ticket = ++m_lastTicket;
        m_away.insert(ticket, id);
        // The manager is the context object, so the call runs on the thread it belongs to and Qt
        // discards it if the manager is destroyed first. The request is moved in, which leaves
        // this frame's object empty; nothing may read it after this statement.
        QMetaObject::invokeMethod(
            m_manager, [manager = m_manager, ticket, request = std::move(frame.request)]() mutable {
                manager->answerRequest(ticket, std::move(request));
            },
            Qt::QueuedConnection);
    }

    WebsocketManager* const m_manager;
    QWebSocketServer* m_server = nullptr;
    QHash<quint64, Client> m_clients;
    // Entries are added when a request leaves and removed when deliver() is called for it, not
    // when its client disconnects. A request that is never delivered would leave its ticket here
    // and its client busy, which is why both answering methods check for a missing reply.
    QHash<quint64, quint64> m_away; // ticket of a request away -> its client
    quint64 m_lastClient = 0;
    quint64 m_lastTicket = 0;
};

// ---------------------------------------------------------------------------------------------
// Creation and connections

WebsocketManager* WebsocketManager::singleton()
{
    QMutexLocker locker(&m_Lock);
    // The first call decides which thread answers: requests are queued to this object and run
    // where it was created. It therefore belongs on the main thread, whose stores and panels the
    // handlers use. Later calls return the same object, whatever the port variable says by then.
    if (!pWebsocketManager) {
        pWebsocketManager = new WebsocketManager(configuredPort());
    }
    return pWebsocketManager;
}

quint16 WebsocketManager::configuredPort()
{
    const QByteArray text = qgetenv(kPortVariable);
    // A variable that is unset or empty takes the default port without a warning. "8080" gives
    // 8080, while "70000" and "80a" are reported and give the default. "0" is valid and makes
    // listen() take a free port, which serverPort() then tells.
    if (text.isEmpty()) {
        return kDefaultPort;
    }
    bool ok = false;
    const uint port = text.toUInt(&ok, 10);
    if (!ok || port > 65535) {
        qCWarning(lcWebsocket).noquote() << kPortVariable << "=" << QString::fromLocal8Bit(text)
                                         << "is no port number: the control server uses" << kDefaultPort;
        return kDefaultPort;
    }
    return static_cast<quint16>(port);
}

WebsocketManager* WebsocketManager::existing()
{
    QMutexLocker locker(&m_Lock);
    return pWebsocketManager;
}

WebsocketManager::WebsocketManager(quint16 port, QObject* parent)
    : QObject(parent), m_alive(std::make_shared<Alive>())
{
    // Work on the scene manager's thread keeps a share of this block instead of a bare pointer to
    // the server, so it can find out that the server is gone. The destructor sets the pointer to
    // null.
    m_alive->server = this;
    qRegisterMetaType<RTX_BACKGROUND_REMOVE_TYPE>("RTX_BACKGROUND_REMOVE_TYPE");
    // Written without the lock, since the socket thread, which reads the list in originAllowed,
    // has not been started yet. Later changes go through setAllowedOrigins.
    m_allowedOrigins = ServiceSettings::value(QStringLiteral("WebSocketAllowedOrigins"), QStringList()).toStringList();
    m_socketThread = new QThread(this);
    m_socketThread->setObjectName(QStringLiteral("control server"));
    // Connections gets no parent, because Qt does not move an object with a parent to another
    // thread. This class therefore deletes it by hand, after the thread has ended.
    m_connections = new Connections(this);
    m_connections->moveToThread(m_socketThread);
    m_socketThread->start();
    // The server and its sockets are made on their thread, so that every notifier lives there.
    quint16 listening = 0;
    // The blocking call is what makes it valid to write to a local variable from the other thread,
    // and it means that the port is known when the constructor returns. The thread has to be
    // running by now, or this call would wait for ever.
    QMetaObject::invokeMethod(
        m_connections, [this, port, &listening] { listening = m_connections->listen(port); },
        Qt::BlockingQueuedConnection);
    // After a failed listen the object still exists, with isListening() false. Its socket thread
    // keeps running without a server and is ended by stopServing() from the destructor.
    if (listening == 0) {
        return;
    }
    m_port = listening;
    m_listening = true;
    qCInfo(lcWebsocket) << "listening on 127.0.0.1 port" << m_port;
    // As the program ends, no request reaches the managers it is taking down.
    if (QCoreApplication* app = QCoreApplication::instance()) {
        connect(app, &QCoreApplication::aboutToQuit, this, &WebsocketManager::stopServing);
    }
}

WebsocketManager::~WebsocketManager()
{
    {
        // This comes first, and under the lock, so that a scene job finishing at this moment
        // either has queued its result already or finds a null pointer. A result already queued is
        // discarded by Qt together with this object.
        std::lock_guard<std::mutex> locker(m_alive->lock);
        m_alive->server = nullptr;
    }
    stopServing();
    // Deleted after its thread has ended, when no event of it can be running any more. The thread
    // object itself is a child of this one and is destroyed later, by the QObject base.
    delete m_connections;
}

void WebsocketManager::stopServing()
{
    // Makes a second call harmless: the server is normally stopped by aboutToQuit and then asked
    // again by the destructor. Without the test, the blocking call below would wait on a thread
    // that no longer handles events.
    if (!m_socketThread->isRunning()) {
        return;
    }
    // Waits until the socket thread has closed its clients, so it must not be called from that
    // thread, where it would wait for itself. The thread is asked to quit only afterwards; the
    // other way round, the sockets could be left to be deleted on the wrong thread.
    QMetaObject::invokeMethod(m_connections, [this] { m_connections->closeAll(); }, Qt::BlockingQueuedConnection);
    m_socketThread->quit();
    m_socketThread->wait();
    m_listening = false;
}

bool WebsocketManager::isListening() const
{
    return m_listening;
}

quint16 WebsocketManager::serverPort() const
{
    return m_port;
}

void WebsocketManager::setShellCalls(ShellCalls calls)
{
    m_shell = std::move(calls);
}

void WebsocketManager::setAllowedOrigins(const QStringList& origins)
{
    std::lock_guard<std::mutex> locker(m_originsLock);
    m_allowedOrigins = origins;
}

void WebsocketManager::setRequestRateLimit(int perSecond, int burst)
{
    // Both values are at least 1. A client needs a budget of 1 for a request, so a burst of 0
    // would refuse each frame, and a rate of 0 would never refill a spent budget. Clients already
    // connected feel the new limits at their next frame.
    m_requestsPerSecond = qMax(1, perSecond);
    m_requestBurst = qMax(1, burst);
}

void WebsocketManager::setIdleTimeout(int ms)
{
    m_idleTimeoutMs = qMax(0, ms);
}

bool WebsocketManager::isLocalPeer(const QHostAddress& address)
{
    // An IPv4 peer can be reported in its IPv6-mapped form. It is turned back into a plain IPv4
    // address before the loopback test, so that a local program is recognised in either form. A
    // genuine IPv6 address leaves mapped false and is tested as it is.
    bool mapped = false;
    const quint32 v4 = address.toIPv4Address(&mapped);
    if (mapped) {
        return QHostAddress(v4).isLoopback();
    }
    return address.isLoopback();
}

bool WebsocketManager::originAllowed(const QString& origin, quint16 serverPort) const
{
    // A browser always sends the origin of the page, and a web page must not drive the camera.
    // Programs send none, or (as common client libraries do) the server's own address, which
    // no web page can have: this server serves no pages.
    const QString port = QString::number(serverPort);
    // The whole text is compared, port included: a local origin with another port is not the
    // server's own address and needs an entry in the list. The list is matched exactly too, so
    // scheme, host and port must be written as the client sends them.
    const bool ownAddress = origin == QStringLiteral("http://127.0.0.1:") + port
                            || origin == QStringLiteral("http://localhost:") + port;
    bool listed = false;
    {
        // This runs on the socket thread during a handshake, while setAllowedOrigins may be
        // changing the list on another. The lock is held for the search alone and not while
        // logging.
        std::lock_guard<std::mutex> locker(m_originsLock);
        listed = m_allowedOrigins.contains(origin);
    }
    const bool allowed = origin.isEmpty() || ownAddress || listed;
    if (!allowed) {
        qCWarning(lcWebsocket) << "refused a connection from the web origin" << capped(origin);
    }
    return allowed;
}

// ---------------------------------------------------------------------------------------------
// Frames and replies

// One request being answered: the ticket its reply goes back with, its inputs, the reply being
// built (it holds the message id already) and, where the request type reads it, the selected
// source. It is copied whole when the request's work goes to the scene manager's thread.
struct WebsocketManager::Exchange {
    // This order of members matters: answerRouted fills the struct by position, so a member added
    // in between shifts the values after it.
    quint64 ticket;
    QJsonObject request;
    QJsonObject reply;
    // A snapshot taken when the request was routed. A handler that changes the source and wants to
    // see the result has to ask the scene manager again, as setEnableBackgroundRemove does.
    SCENE_CHILD_INFO child;
    bool hasSource = false;
    QString type;

    bool flag(const QString& key) const { return readBool(request, key); }
    int number(const QString& key) const { return readInt(request, key); }
    QString text(const QString& key) const { return readString(request, key); }
};

const QMap<QString, WebsocketManager::Route>& WebsocketManager::routes()
{
    using W = WebsocketManager;
    // The support requests differ only in the side-bar function they look up.
    const auto support = [](int function) {
        return [function](W& server, Exchange& x) { server.answerSupport(x, function); };
    };
    constexpr Needs none = Needs::Nothing;
    constexpr Needs source = Needs::Source;
    constexpr Needs anySource = Needs::SourceIfAny;
    constexpr Input flag = Input::Flag;
    constexpr Input number = Input::Number;
    constexpr Input text = Input::Text;
    // Each entry names a handler, whether it needs the selected source, and the kinds of its
    // inputs. Needs::Source has the request refused when nothing is selected, while
    // Needs::SourceIfAny leaves that to the handler through hasSource. An input listed here is
    // checked for its kind but may be absent. A handler reading an input that is not listed would
    // get false, 0 or an empty text for a wrong kind, without an error to the client.
    static const QMap<QString, Route> table = {
        {QStringLiteral("getDeviceList"), {&W::getDeviceList, none}},
        {QStringLiteral("openLumiscopeAp"), {&W::openLumiscopeAp, none}},
        {QStringLiteral("closeLumiscopeAp"), {&W::closeLumiscopeAp, none}},
        {QStringLiteral("isLumiscopeGraphRunning"), {&W::isLumiscopeGraphRunning, none}},
        {QStringLiteral("getCurrentDevice"), {&W::getCurrentDevice, anySource}},
        {QStringLiteral("getProfileList"), {&W::getProfileList, none}},
        {QStringLiteral("getCurrentProfile"), {&W::getCurrentProfile, none}},
        {QStringLiteral("setCurrentProfile"), {&W::setCurrentProfile, none, {{QStringLiteral("name"), text}}}},
        {QStringLiteral("getCurrentLayout"), {&W::getCurrentLayout, none}},
        {QStringLiteral("setCurrentLayout"), {&W::setCurrentLayout, none, {{QStringLiteral("index"), number}}}},
        {QStringLiteral("getCurrentLayoutDeviceList"), {&W::getCurrentLayoutDeviceList, none}},
        {QStringLiteral("setCurrentDevice"), {&W::setCurrentDevice, none, {{QStringLiteral("id"), text}}}},
        {QStringLiteral("isSupportFilters"), {support(kFuncBeautyFilter), anySource}},
        {QStringLiteral("setEnableFilters"), {&W::setEnableFilters, source, {{QStringLiteral("enable"), flag}}}},
        {QStringLiteral("getFiltersValue"), {&W::getFiltersValue, source}},
        {QStringLiteral("setFiltersValue"), {&W::setFiltersValue, source, {{QStringLiteral("skintone"), number}, {QStringLiteral("smooth"), number}}}},
        {QStringLiteral("isSupportFaceEffect"), {support(kFuncFace2d), anySource}},
        {QStringLiteral("setEnableFaceEffect"), {&W::setEnableFaceEffect, source, {{QStringLiteral("enable"), flag}}}},
        {QStringLiteral("getSupportEffects"), {&W::getSupportEffects, none}},
        {QStringLiteral("getFaceEffectIndex"), {&W::getFaceEffectIndex, source}},
        {QStringLiteral("setFaceEffectIndex"), {&W::setFaceEffectIndex, source, {{QStringLiteral("index"), number}}}},
        {QStringLiteral("setFlipRotate"), {&W::setFlipRotate, source, {{QStringLiteral("action"), text}}}},
        {QStringLiteral("isSupportKeystoneCorrection"), {support(kFuncKeystoneV2), anySource}},
        {QStringLiteral("setEnableKeystoneCorrection"), {&W::setEnableKeystoneCorrection, source, {{QStringLiteral("enable"), flag}}}},
        {QStringLiteral("isEnableKeystoneCorrection"), {&W::isEnableKeystoneCorrection, source}},
        {QStringLiteral("getZoomValue"), {&W::getZoomValue, source}},
        {QStringLiteral("setZoomValue"), {&W::setZoomValue, source, {{QStringLiteral("value"), number}}}},
        {QStringLiteral("getSupportFocusMode"), {&W::getSupportFocusMode, source}},
        {QStringLiteral("getFocusMode"), {&W::getFocusMode, source}},
        {QStringLiteral("setFocusMode"), {&W::setFocusMode, source, {{QStringLiteral("mode"), text}}}},
        {QStringLiteral("getManualFocusRange"), {&W::getManualFocusRange, source}},
        {QStringLiteral("getManualFocusValue"), {&W::getManualFocusValue, source}},
        {QStringLiteral("setManualFocusValue"), {&W::setManualFocusValue, source, {{QStringLiteral("value"), number}}}},
        {QStringLiteral("takeSnapshot"), {&W::takeSnapshot, none}},
        {QStringLiteral("swapSource"), {&W::swapSource, none}},
        {QStringLiteral("isSupportEptz"), {support(kFuncEptz), anySource}},
        {QStringLiteral("setEnableEptz"), {&W::setEnableEptz, source, {{QStringLiteral("enable"), flag}}}},
        {QStringLiteral("getEptzPresetIndex"), {&W::getEptzPresetIndex, source}},
        {QStringLiteral("setEptzPresetIndex"), {&W::setEptzPresetIndex, source, {{QStringLiteral("index"), number}}}},
        {QStringLiteral("getEptzMode"), {&W::getEptzMode, source}},
        {QStringLiteral("setEptzMode"), {&W::setEptzMode, source, {{QStringLiteral("mode"), text}}}},
        {QStringLiteral("getEptzImage"), {&W::getEptzImage, none, {{QStringLiteral("index"), number}}}},
        {QStringLiteral("updateEptzImage"), {&W::updateEptzImageRequest, none}},
        {QStringLiteral("getSupportVideoProperty"), {&W::getSupportVideoProperty, source}},
        {QStringLiteral("getVideoProperty"), {&W::getVideoPropertyRequest, source, {{QStringLiteral("name"), text}}}},
        {QStringLiteral("setVideoProperty"), {&W::setVideoPropertyRequest, source, {{QStringLiteral("name"), text}, {QStringLiteral("value"), number}, {QStringLiteral("auto"), flag}}}},
        {QStringLiteral("restoreVideoProperty"), {&W::restoreVideoPropertyRequest, none}},
        {QStringLiteral("isSupportBackgroundRemove"), {&W::isSupportBackgroundRemove, anySource}},
        {QStringLiteral("setEnableBackgroundRemove"), {&W::setEnableBackgroundRemove, source, {{QStringLiteral("enable"), flag}}}},
        {QStringLiteral("getBackgroundRemoveMode"), {&W::getBackgroundRemoveMode, source}},
        {QStringLiteral("setBackgroundRemoveMode"), {&W::setBackgroundRemoveMode, source, {{QStringLiteral("mode"), text}}}},
        {QStringLiteral("setEnableAiNoiseReduction"), {&W::setEnableAiNoiseReduction, none, {{QStringLiteral("enable"), flag}}}},
        {QStringLiteral("isEnableAiNoiseReduction"), {&W::isEnableAiNoiseReduction, none}},
    };
    return table;
}

QStringList WebsocketManager::requestTypes()
{
    // The names come sorted, since the table is a QMap, and not in the order in which they are
    // written above.
    return routes().keys();
}

bool WebsocketManager::answerReadHere(const QString& type, QJsonObject& reply)
{
    // Reads of state kept under a lock or in an atomic: the device manager's list and the
    // scene manager's current layout.
    if (type == QLatin1String("getDeviceList")) {
        // This branch and the next also run on the socket thread, so they may touch nothing that
        // belongs to the main thread. A type added here needs a source of data that can be read
        // from several threads, and still needs its entry in routes().
        QJsonArray devices;
        for (const DEVICE_INFO& device : DeviceManager::singleton()->getDeviceList()) {
            devices.append(QJsonObject{{QStringLiteral("id"), device.strPath}, {QStringLiteral("name"), device.strDisplayName}});
        }
        reply.insert(kStatus, kOk);
        reply.insert(QStringLiteral("devices"), devices);
        return true;
    }
    if (type == QLatin1String("getCurrentLayout")) {
        const int index = SceneManager::singleton()->getCurrentSceneIndex();
        if (index < 0) {
            reply.insert(kStatus, QStringLiteral("error"));
            reply.insert(kError, QStringLiteral("not select layout!"));
        } else {
            reply.insert(kStatus, kOk);
            reply.insert(QStringLiteral("index"), index);
        }
        return true;
    }
    return false;
}

void WebsocketManager::answerRequest(quint64 ticket, QJsonObject request)
{
    const QString type = readString(request, QStringLiteral("request-type"));
    // These two fields detect a handler that forgot to answer. responseWebsocketClient sets
    // m_answered when the ticket matches, and runOnSceneThread sets it when the answer will come
    // later. If neither happened, the ticket is returned with an empty text, which frees the
    // client without sending anything.
    m_answering = ticket;
    m_answered = false;
    answerRouted(ticket, std::move(request));
    if (!m_answered) {
        // Every request has its reply; one that had none must not keep the client's later
        // frames waiting for ever.
        qCWarning(lcWebsocket).noquote() << (type.isEmpty() ? QStringLiteral("a request") : capped(type))
                                         << "ended without a reply";
        QMetaObject::invokeMethod(
            m_connections, [connections = m_connections, ticket] { connections->deliver(ticket, QString(), QString()); },
            Qt::QueuedConnection);
    }
    m_answering = 0;
}

void WebsocketManager::answerRouted(quint64 ticket, QJsonObject request)
{
    QJsonObject reply;
    // Tested before the message id is taken out, so {} is "invalid json", while {"message-id":"5"}
    // gets past this point and is answered with id 5 and "no request-type". A request type that is
    // not a string reads as empty and ends as "invalid request" below.
    if (request.isEmpty()) {
        // Not a JSON object, or an empty one: the client hears why instead of waiting.
        qCWarning(lcWebsocket) << "jsonObjectRequest isEmpty";
        reply.insert(QStringLiteral("message-id"), 0);
        sendError(ticket, reply, QStringLiteral("invalid json"));
        return;
    }

    reply.insert(QStringLiteral("message-id"), readMessageId(request.take(QStringLiteral("message-id"))));

    if (!request.contains(QStringLiteral("request-type"))) {
        qCWarning(lcWebsocket) << "no request-type";
        sendError(ticket, reply, QStringLiteral("no request-type"));
        return;
    }
    const QString type = readString(request, QStringLiteral("request-type"));
    request.remove(QStringLiteral("request-type"));

    const auto it = routes().constFind(type);
    if (it == routes().constEnd()) {
        qCWarning(lcWebsocket) << "invalid request" << capped(type);
        sendError(ticket, reply, QStringLiteral("invalid request"));
        return;
    }
    // Kept for the time of the handler, so that responseWebsocketClient can name the request in
    // the log without each handler passing it on. Every way out below has to clear it, or a later
    // failure before this line would be logged under the wrong type.
    m_requestType = type;
    Exchange x{ticket, request, reply, SCENE_CHILD_INFO(), false, type};
    if (it->needs != Needs::Nothing) {
        x.hasSource = currentChild(x.child);
        // The source comes first: a request that needs one names it before anything else.
        if (it->needs == Needs::Source && !x.hasSource) {
            answerError(x, kChildNotFound);
            m_requestType.clear();
            return;
        }
    }
    // An input of the wrong kind is refused before anything is done.
    for (const auto& input : it->inputs) {
        // A missing input is no error: the handler then reads false, 0 or an empty text.
        // setFiltersValue without "skintone" thus sets that level to 0, and setCurrentLayout
        // without "index" asks for layout 0.
        if (!request.contains(input.first)) {
            continue;
        }
        const QJsonValue value = request.value(input.first);
        const bool right = input.second == Input::Flag     ? value.isBool()
                           : input.second == Input::Number ? isIntegral(value)
                                                           : value.isString();
        if (!right) {
            qCWarning(lcWebsocket).noquote() << type << "refused: \"" + input.first + "\" has the wrong type";
            answerError(x, QStringLiteral("param wrong!"));
            m_requestType.clear();
            return;
        }
    }
    it->handler(*this, x);
    m_requestType.clear();
}

void WebsocketManager::responseWebsocketClient(quint64 ticket, QJsonObject reply)
{
    if (ticket == m_answering) {
        m_answered = true;
    }
    // The reply is turned into text here, on the manager's thread, so the lambda carries copies
    // and shares nothing with the caller. The order of two replies queued from this thread is
    // kept.
    QMetaObject::invokeMethod(
        m_connections,
        [connections = m_connections, ticket, text = replyText(reply), type = m_requestType] {
            connections->deliver(ticket, text, type);
        },
        Qt::QueuedConnection);
    logReply(m_requestType, reply);
}

void WebsocketManager::sendError(quint64 ticket, QJsonObject& reply, const QString& error)
{
    reply.insert(kStatus, QStringLiteral("error"));
    reply.insert(kError, error);
    responseWebsocketClient(ticket, reply);
}

void WebsocketManager::answerOk(Exchange& x, const QJsonObject& values)
{
    x.reply.insert(kStatus, kOk);
    // Values are inserted after the status, so a handler that passes a key named "status" or
    // "message-id" would replace the one already in the reply.
    for (auto it = values.constBegin(); it != values.constEnd(); ++it) {
        x.reply.insert(it.key(), it.value());
    }
    responseWebsocketClient(x.ticket, x.reply);
}

void WebsocketManager::answerError(Exchange& x, const QString& error)
{
    sendError(x.ticket, x.reply, error);
}

void WebsocketManager::answerChanged(Exchange& x)
{
    emitNeedUpdateTool();
    answerOk(x);
}

std::function<void(WebsocketManager&, WebsocketManager::Exchange&, bool)> WebsocketManager::answeredChanged()
{
    // For work whose result is not passed on: the bool is ignored, the tool panels are told to
    // refresh and the client gets "ok". A request that has to report a failure needs a callback of
    // its own, as in setCurrentLayout.
    return [](WebsocketManager& server, Exchange& x, bool) { server.answerChanged(x); };
}

void WebsocketManager::runOnSceneThread(Exchange& x, std::function<bool()> work,
                                        std::function<void(WebsocketManager&, Exchange&, bool)> done)
{
    // The reply comes when the work has ended; the client's later frames wait for it.
    if (x.ticket == m_answering) {
        m_answered = true;
    }
    std::shared_ptr<Alive> alive = m_alive;
    // Holds its own copy of the exchange, because the caller's one lives on the stack of
    // answerRouted and is gone when the work ends. It may run only once, since it moves that copy
    // on. The lock is held across the queueing, so the destructor cannot finish between the test
    // of the pointer and its use.
    auto finish = [alive, x, done = std::move(done)](bool result) mutable {
        std::lock_guard<std::mutex> locker(alive->lock);
        if (!alive->server) {
            return;
        }
        QMetaObject::invokeMethod(
            alive->server,
            [server = alive->server, x = std::move(x), done = std::move(done), result]() mutable {
                server->finishSceneWork(x, done, result);
            },
            Qt::QueuedConnection);
    };
    // The scene manager's thread: the one its layout and profile switches run in as well.
    QMetaObject::invokeMethod(
        SceneManager::singleton(),
        [work = std::move(work), finish = std::move(finish)]() mutable {
            // The work runs on the thread that owns the scene manager, and its waits end on
            // graph reports queued to that very object: it moves on first, so that another
            // thread handles them meanwhile. (Staying, a switch that came while a panel's change
            // on the GUI thread had a report pending waited the full bound for each table.)
            SceneManager::singleton()->handOffBeforeWaiting();
            finish(work());
        },
        Qt::QueuedConnection);
}

void WebsocketManager::finishSceneWork(Exchange& x, const std::function<void(WebsocketManager&, Exchange&, bool)>& done,
                                       bool result)
{
    // Other requests may have been answered while the work ran, so the type and the ticket are set
    // again from the copy. The callback runs on the manager's thread and may use its members like
    // any handler, whereas the work itself may not.
    m_requestType = x.type;
    m_answering = x.ticket;
    m_answered = false;
    done(*this, x, result);
    if (!m_answered) {
        qCWarning(lcWebsocket).noquote() << x.type << "ended without a reply";
        QMetaObject::invokeMethod(
            m_connections,
            [connections = m_connections, ticket = x.ticket] { connections->deliver(ticket, QString(), QString()); },
            Qt::QueuedConnection);
    }
    m_answering = 0;
    m_requestType.clear();
}

void WebsocketManager::refuseUnavailable(Exchange& x, const QString& what)
{
    qCWarning(lcWebsocket) << what << "is not available in this build: request refused";
    answerError(x, what + QStringLiteral(" is not available"));
}

bool WebsocketManager::receiverConnected(Exchange& x, const char* signal, const QString& what)
{
    // The signal is found by its text, so the string has to match the declaration, for example
    // "zoomValueChange(int)". After a renamed signal or a changed parameter the index is -1, and
    // the request is refused as unavailable although a panel is connected.
    const int index = metaObject()->indexOfSignal(QMetaObject::normalizedSignature(signal).constData());
    if (index >= 0 && isSignalConnected(metaObject()->method(index))) {
        return true;
    }
    refuseUnavailable(x, what);
    return false;
}

void WebsocketManager::forwardToPanel(Exchange& x, const char* signal, const QString& what,
                                      const std::function<void()>& emitSignal)
{
    if (!receiverConnected(x, signal, what)) {
        return;
    }
    // Receivers connected directly have done their work when this returns. The "ok" that follows
    // says that the signal was sent to a connected receiver; what the receiver made of the value
    // is not looked at here.
    emitSignal();
    answerOk(x);
}

bool WebsocketManager::mainWindowInstalled(Exchange& x, bool installed)
{
    // Answers the client itself when the window's function is missing, as sourceStore and
    // receiverConnected do in their cases. The calling handler then has to return without a second
    // reply.
    if (!installed) {
        refuseUnavailable(x, QStringLiteral("the main window"));
    }
    return installed;
}

DeviceSettingController* WebsocketManager::sourceStore(Exchange& x)
{
    DeviceSettingController* store = settingOf(x.child.strChildId);
    if (!store) {
        answerError(x, QStringLiteral("DeviceSettingController not found!"));
    }
    return store;
}

void WebsocketManager::answerSupport(Exchange& x, int function)
{
    answerOk(x, {{QStringLiteral("support"), x.hasSource && childSupports(x.child.strChildId, function)}});
}

bool WebsocketManager::childSupports(const QString& childId, int function)
{
    DeviceInfoController* info = SceneManager::singleton()->getDeviceInfo(childId);
    // A source for which there is no device information counts as not supporting the function, so
    // a support request is answered with false and not with an error.
    return info && info->mSupportFunction.contains(function);
}

// ---------------------------------------------------------------------------------------------
// Registry

void WebsocketManager::setFaceEffect(QVector<FACE_EFFECT> effects)
{
    // The position in this list is the index clients see in getSupportEffects and send to
    // setFaceEffectIndex. A new list can give an index another meaning, so clients should read the
    // effects again after it. The list has no lock and is read by the handlers, so it has to be
    // set on their thread.
    m_vecFaceEffect = std::move(effects);
}

void WebsocketManager::addFocusRange(QString childId, FOCUS_RANGE range)
{
    m_mapFocusRange.insert(childId, range);
}

void WebsocketManager::updateUiZoomSliderValue(int value)
{
    // This is the copy from which getZoomValue answers. setZoomValue does not change it, so a zoom
    // set by a client shows in getZoomValue after the slider's new position has been reported
    // here.
    m_nUiZoomSliderValue = value;
}

void WebsocketManager::updateEptzImage(int index, QByteArray bytes)
{
    if (index < 0 || index >= kEptzImageSlots) {
        qCWarning(lcWebsocket) << "updateEptzImage: no thumbnail slot" << index;
        return;
    }
    m_arrEptzImage[static_cast<size_t>(index)] = std::move(bytes);
}

QString WebsocketManager::videoPropertyName(int type)
{
    // A code without a case, 204 among them, gives an empty text, and addSupportVideoProperty then
    // leaves the property out of the list. A new name needs an entry in propertyAccessors as well,
    // or clients would see the property listed and be told "property not found!" when they read
    // it.
    switch (type) {
    case 100: return QStringLiteral("brightness");
    case 101: return QStringLiteral("contrast");
    case 102: return QStringLiteral("hue");
    case 103: return QStringLiteral("sharpness");
    case 104: return QStringLiteral("saturation");
    case 200: return kAntiFlicker;
    case 201: return QStringLiteral("backlightBalance");
    case 202: return QStringLiteral("colorEnable");
    case 203: return QStringLiteral("exposure");
    case 205: return QStringLiteral("gain");
    case 206: return QStringLiteral("gamma");
    case 207: return QStringLiteral("iris");
    case 208: return QStringLiteral("lowLight");
    case 209: return QStringLiteral("pan");
    case 210: return QStringLiteral("roll");
    case 211: return QStringLiteral("tilt");
    case 212: return QStringLiteral("whiteBalance");
    case 213: return QStringLiteral("zoom");
    default: return QString();
    }
}

void WebsocketManager::addSupportVideoProperty(QString childId, VIDEO_PROPERTY_PARAM param)
{
    // The entry for the source is created before the name is tested. A source that reported
    // nothing but unknown codes is therefore known with an empty list, and getSupportVideoProperty
    // answers that list instead of an error.
    QList<VIDEO_PROPERTY_PARAM>& list = m_mapSupportVideoProperty[childId];
    param.strName = videoPropertyName(param.nType);
    if (param.strName.isEmpty()) {
        return;
    }
    // A property reported again replaces its record in place. The list keeps its order and holds
    // one record per code, however often a camera is opened.
    for (VIDEO_PROPERTY_PARAM& record : list) {
        if (record.nType == param.nType) {
            record = param;
            return;
        }
    }
    list.append(param);
}

bool WebsocketManager::getVideoProperty(QString name, int& value, bool& bAuto)
{
    QString childId;
    DeviceSettingController* store = selectedStore(childId);
    if (!store) {
        return false;
    }
    if (name == kAntiFlicker) {
        // The power-line frequency cell keeps its own value; it has no automatic mode here.
        value = store->getWebCamParameterPowerLineFrequency();
        bAuto = false;
        return true;
    }
    const auto it = propertyAccessors().constFind(name);
    if (it == propertyAccessors().constEnd()) {
        // An unknown name returns true and leaves both outputs untouched; false means that there
        // is no store for a selected source. Callers have to set defaults before the call, or test
        // the name first as the request handlers do. bAuto also stays as passed for a property
        // that has no automatic flag.
        return true;
    }
    value = (store->*it->getValue)();
    if (it->getAuto) {
        bAuto = (store->*it->getAuto)() == 1;
    }
    return true;
}

bool WebsocketManager::setVideoProperty(QString name, int value, bool bAuto)
{
    QString childId;
    DeviceSettingController* store = selectedStore(childId);
    if (!store) {
        return false;
    }
    const auto entry = m_mapSupportVideoProperty.constFind(childId);
    if (entry == m_mapSupportVideoProperty.constEnd()) {
        return false;
    }
    // A wish for automatic mode is kept only when the source's record for this property offers it.
    // If a client asks for "gain" with auto true and the record has bAuto false, the flag is
    // stored as 2, not 1, and the given value applies.
    if (bAuto) {
        bool offered = false;
        for (const VIDEO_PROPERTY_PARAM& record : entry.value()) {
            offered = offered || (record.strName == name && record.bAuto);
        }
        bAuto = offered;
    }
    if (name == kAntiFlicker) {
        store->setWebCamParameterPowerLineFrequency(value);
        // The stores keep 1 for automatic and 2 for manual, and getVideoProperty treats nothing
        // but 1 as automatic.
        store->setPowerLineFrequencyAuto(bAuto ? 1 : 2);
    } else {
        const auto it = propertyAccessors().constFind(name);
        if (it != propertyAccessors().constEnd()) {
            (store->*it->setValue)(value);
            if (it->setAuto) {
                (store->*it->setAuto)(bAuto ? 1 : 2);
            }
        }
    }
    emitNeedUpdateTool();
    return true;
}

// ---------------------------------------------------------------------------------------------
// Application, profiles, layouts and sources

void WebsocketManager::getDeviceList(Exchange& x)
{
    // Answered on the socket thread (answerReadHere); the same reply when it comes here.
    answerReadHere(x.type, x.reply);
    responseWebsocketClient(x.ticket, x.reply);
}

void WebsocketManager::openLumiscopeAp(Exchange& x)
{
    if (!mainWindowInstalled(x, m_shell.showMainWindow && m_shell.raiseToTop)) {
        return;
    }
    m_shell.showMainWindow();
    m_shell.raiseToTop();
    // Answered with the message id alone, as the clients of this request expect.
    responseWebsocketClient(x.ticket, x.reply);
}

void WebsocketManager::closeLumiscopeAp(Exchange& x)
{
    if (!mainWindowInstalled(x, bool(m_shell.closeMainWindow))) {
        return;
    }
    m_shell.closeMainWindow();
    responseWebsocketClient(x.ticket, x.reply);
}

void WebsocketManager::isLumiscopeGraphRunning(Exchange& x)
{
    answerOk(x, {{QStringLiteral("running"), SceneManager::singleton()->isGraphExist()}});
}

void WebsocketManager::getCurrentDevice(Exchange& x)
{
    if (!x.hasSource) {
        answerError(x, QStringLiteral("device not found!"));
        return;
    }
    answerOk(x, {{QStringLiteral("id"), x.child.strChildId}});
}

void WebsocketManager::getProfileList(Exchange& x)
{
    QJsonArray profiles;
    for (const QString& name : GlobalSettingController::singleton()->getProfileList()) {
        profiles.append(QJsonObject{{QStringLiteral("name"), name}});
    }
    answerOk(x, {{QStringLiteral("profiles"), profiles}});
}

void WebsocketManager::getCurrentProfile(Exchange& x)
{
    answerOk(x, {{QStringLiteral("name"), GlobalSettingController::singleton()->getCurrentProfile()}});
}

void WebsocketManager::setCurrentProfile(Exchange& x)
{
    const QString name = x.text(QStringLiteral("name"));
    GlobalSettingController* settings = GlobalSettingController::singleton();
    // Selecting the profile that is already active succeeds without a signal, so it is answered
    // even when no profile panel is connected and causes no reload.
    if (name == settings->getCurrentProfile()) {
        answerOk(x);
        return;
    }
    if (!settings->getProfileList().contains(name, Qt::CaseSensitive)) {
        answerError(x, QStringLiteral("profile not found!"));
        return;
    }
    // The profile panel switches the profile, as a click in its list does.
    forwardToPanel(x, "profileChange(QString)", QStringLiteral("the profile panel"), [&] { emit profileChange(name); });
}

void WebsocketManager::getCurrentLayout(Exchange& x)
{
    answerReadHere(x.type, x.reply);
    responseWebsocketClient(x.ticket, x.reply);
}

void WebsocketManager::setCurrentLayout(Exchange& x)
{
    const int index = x.number(QStringLiteral("index"));
    runOnSceneThread(
        x, [index] { return SceneManager::singleton()->setCurrentSceneIndex(index, true); },
        [](W& server, Exchange& x, bool switched) {
            if (!switched) {
                server.answerError(x, QStringLiteral("out of range!"));
                return;
            }
            server.answerChanged(x);
        });
}

void WebsocketManager::getCurrentLayoutDeviceList(Exchange& x)
{
    SceneManager* scenes = SceneManager::singleton();
    const int index = scenes->getCurrentSceneIndex();
    const QVector<SCENE_INFO> info = scenes->getSceneInfo();
    const QList<DEVICE_INFO> devices = DeviceManager::singleton()->getDeviceList();
    // Index and layouts come from two separate calls, and a switch on the scene manager's thread
    // can fall between them. The index is therefore tested against the list in hand, not just for
    // being negative.
    if (index < 0 || index >= info.size()) {
        answerError(x, QStringLiteral("not select layout!"));
        return;
    }
    QJsonArray list;
    for (const SCENE_CHILD_INFO& child : info.at(index).childList) {
        QJsonObject entry{{QStringLiteral("id"), child.strChildId}};
        // The name is looked up among the connected devices. A source whose id is no device path,
        // or whose device is unplugged, is still listed, with its id and without a "name", so
        // clients must not rely on that key.
        for (const DEVICE_INFO& device : devices) {
            if (device.strPath == child.strChildId) {
                entry.insert(QStringLiteral("name"), device.strDisplayName);
                break;
            }
        }
        list.append(entry);
    }
    answerOk(x, {{QStringLiteral("devices"), list}});
}

void WebsocketManager::setCurrentDevice(Exchange& x)
{
    SceneManager* scenes = SceneManager::singleton();
    const QString id = x.text(QStringLiteral("id"));
    const int sceneIndex = scenes->getCurrentSceneIndex();
    const int childIndex = scenes->getCurrentChildIndex();
    const QVector<SCENE_INFO> info = scenes->getSceneInfo();
    if (id.isEmpty() || sceneIndex < 0 || childIndex < 0 || sceneIndex >= info.size()
        || childIndex >= info.at(sceneIndex).childList.size()) {
        answerError(x, QStringLiteral("out of range!"));
        return;
    }
    // The search runs to the end of the list, so if the same id stands in the layout twice, the
    // later one is selected. The position found is what travels to the other thread, not the id.
    int found = -1;
    const QVector<SCENE_CHILD_INFO>& children = info.at(sceneIndex).childList;
    for (int i = 0; i < children.size(); ++i) {
        if (children.at(i).strChildId == id) {
            found = i;
        }
    }
    if (found < 0) {
        answerError(x, QStringLiteral("device not found!"));
        return;
    }
    // Selecting re-applies the child's placement in the graph.
    runOnSceneThread(
        x, [found] { return SceneManager::singleton()->setCurrentChildIndex(found); },
        [](W& server, Exchange& x, bool) { server.answerOk(x); });
}

// ---------------------------------------------------------------------------------------------
// Beauty filter, face effect and rotation

void WebsocketManager::setEnableFilters(Exchange& x)
{
    const SCENE_CHILD_INFO& child = x.child;
    const bool enable = x.flag(QStringLiteral("enable"));
    // The stored levels are passed along with the switch, because the scene manager's call sets
    // all three together; turning the filter off and on again thus keeps the user's levels. They
    // are copied now, so the work needs nothing from this thread.
    runOnSceneThread(
        x,
        [id = child.strChildId, enable, smooth = child.nBeautyFaceSmooth, white = child.nBeautyFaceWhite] {
            return SceneManager::singleton()->updateSceneChildFaceEffect(id, enable, smooth, white);
        },
        answeredChanged());
}

void WebsocketManager::getFiltersValue(Exchange& x)
{
    answerOk(x, {{QStringLiteral("enable"), x.child.bBeautyFaceOn},
                 {QStringLiteral("skintone"), x.child.nBeautyFaceWhite},
                 {QStringLiteral("smooth"), x.child.nBeautyFaceSmooth}});
}

void WebsocketManager::setFiltersValue(Exchange& x)
{
    // The filter's levels and the panel's sliders run from 0 to 100.
    const int skintone = qBound(0, x.number(QStringLiteral("skintone")), 100);
    // Values outside the range are limited, not refused: 140 becomes 100 and -5 becomes 0. The
    // client's "skintone" is the child's nBeautyFaceWhite, and it is the last argument below,
    // after smooth. Two ints swapped there would compile without a complaint.
    const int smooth = qBound(0, x.number(QStringLiteral("smooth")), 100);
    runOnSceneThread(
        x,
        [id = x.child.strChildId, on = x.child.bBeautyFaceOn, smooth, skintone] {
            return SceneManager::singleton()->updateSceneChildFaceEffect(id, on, smooth, skintone);
        },
        answeredChanged());
}

void WebsocketManager::setEnableFaceEffect(Exchange& x)
{
    runOnSceneThread(
        x,
        [id = x.child.strChildId, enable = x.flag(QStringLiteral("enable"))] {
            return SceneManager::singleton()->enableFace2D(id, enable);
        },
        answeredChanged());
}

void WebsocketManager::getSupportEffects(Exchange& x)
{
    QJsonArray effects;
    for (int i = 0; i < m_vecFaceEffect.size(); ++i) {
        effects.append(QJsonObject{{QStringLiteral("index"), i}, {QStringLiteral("name"), m_vecFaceEffect.at(i).strName}});
    }
    answerOk(x, {{QStringLiteral("effects"), effects}});
}

void WebsocketManager::getFaceEffectIndex(Exchange& x)
{
    for (int i = 0; i < m_vecFaceEffect.size(); ++i) {
        // The child stores the path of its effect and not an index, so the index is found by
        // comparison and stays right when the list changes. An effect that is switched off but
        // still remembered is answered with its index and "enable" false.
        if (m_vecFaceEffect.at(i).strFilePath == x.child.strLastFace2dFilePath) {
            answerOk(x, {{QStringLiteral("enable"), x.child.bIsFace2dOn}, {QStringLiteral("index"), i}});
            return;
        }
    }
    answerError(x, QStringLiteral("no selected item!"));
}

void WebsocketManager::setFaceEffectIndex(Exchange& x)
{
    const int index = x.number(QStringLiteral("index"));
    // Checked here because the list belongs to this thread. The path is then copied into the work,
    // so a list replaced in the meantime cannot change which effect is applied.
    if (index < 0 || index >= m_vecFaceEffect.size()) {
        answerError(x, QStringLiteral("no selected item!"));
        return;
    }
    runOnSceneThread(
        x,
        [id = x.child.strChildId, path = m_vecFaceEffect.at(index).strFilePath] {
            return SceneManager::singleton()->updateSceneChildFace2d(id, path);
        },
        answeredChanged());
}

void WebsocketManager::setFlipRotate(Exchange& x)
{
    const SCENE_CHILD_INFO& child = x.child;
    const QString action = x.text(QStringLiteral("action"));
    int rotate = child.nRotate;
    int flip = child.nFlip;
    const bool known = rotate >= 0 && rotate <= 3;
    // A mirrored picture turns the other way round.
    const bool mirroredOnce = flip == 1 || flip == 2;
    const bool quarterTurn = action == QLatin1String("left") || action == QLatin1String("right");
    if (quarterTurn) {
        const bool clockwise = (action == QLatin1String("right")) != mirroredOnce;
        if (known) {
            // Adding 3 and taking the rest by 4 is a step back that never becomes negative. From
            // 0, clockwise gives 1 and the other way gives (0 + 3) % 4 = 3; from 3, clockwise
            // gives 0. A stored rotation outside 0 to 3 is passed on unchanged.
            rotate = clockwise ? (rotate + 1) % 4 : (rotate + 3) % 4;
        }
    } else if (action == QLatin1String("horizontal")) {
        if (flip >= 0 && flip <= 3) {
            // The two low bits of flip are independent mirrors, 1 for horizontal and 2 for
            // vertical, and each action toggles its own bit. From 1, "vertical" gives 3, and
            // "horizontal" after that gives 2. Repeating an action undoes it.
            flip ^= 1;
        }
    } else if (action == QLatin1String("vertical")) {
        if (flip >= 0 && flip <= 3) {
            flip ^= 2;
        }
    } else if (action == QLatin1String("default")) {
        rotate = 0;
        flip = 0;
    } else {
        answerError(x, QStringLiteral("cmd error!"));
        return;
    }
    runOnSceneThread(
        x,
        [child, rotate, flip, quarterTurn] {
            SceneManager* scenes = SceneManager::singleton();
            scenes->updateSceneChildAngle(child.strChildId, static_cast<VexaGstOverlayParam::SOURCE_ROTATE>(rotate),
                                          static_cast<VexaGstOverlayParam::SOURCE_FLIP>(flip));
            // After a quarter turn the placement stored before it is applied again, once the new
            // angle is set. Mirroring, and "default", which resets both values, leave the
            // placement as it is.
            if (quarterTurn) {
                scenes->updateSceneChildPosition(child.strChildId, child.fPosX, child.fPosY, child.fWidth,
                                                 child.fHeight, child.fZoomSize);
            }
            return true;
        },
        [](W& server, Exchange& x, bool) {
            // Optional, unlike the window calls that go through mainWindowInstalled: without a
            // main window the rotation still succeeds. It runs in this callback and not in the
            // work because the callback is back on the manager's thread.
            if (server.m_shell.updateZoomSliderPos) {
                server.m_shell.updateZoomSliderPos();
            }
            server.answerOk(x);
        });
}

// ---------------------------------------------------------------------------------------------
// Keystone, zoom and focus

void WebsocketManager::setEnableKeystoneCorrection(Exchange& x)
{
    runOnSceneThread(
        x,
        [child = x.child, enable = x.flag(QStringLiteral("enable"))] {
            // The switch keeps the child's stored mode, as the panel's switch does: passing
            // manual turned a source the user had set to automatic detection manual for good.
            return SceneManager::singleton()->updateSceneChildKeystoneCorrectionV2(
                child.strChildId, enable, child.bKeystoneCorrectionModeV2, child.bKeystoneCorrectionIsDoneV2, false,
                child.ptKeystoneTopLeft,
                child.ptKeystoneTopRight, child.ptKeystoneBottomLeft, child.ptKeystoneBottomRight, 0.0, 0.0, false);
        },
        answeredChanged());
}

void WebsocketManager::isEnableKeystoneCorrection(Exchange& x)
{
    answerOk(x, {{QStringLiteral("enable"), x.child.bKeystoneCorrectionEnableV2}});
}

void WebsocketManager::getZoomValue(Exchange& x)
{
    answerOk(x, {{QStringLiteral("value"), m_nUiZoomSliderValue}});
}

void WebsocketManager::setZoomValue(Exchange& x)
{
    // The main window's zoom slider limits the value and applies the zoom.
    forwardToPanel(x, "zoomValueChange(int)", QStringLiteral("the zoom slider"),
                   [&] { emit zoomValueChange(x.number(QStringLiteral("value"))); });
}

void WebsocketManager::getSupportFocusMode(Exchange& x)
{
    DeviceInfoController* info = SceneManager::singleton()->getDeviceInfo(x.child.strChildId);
    // Manual and continuous focus are offered together whenever the source has the focus function.
    // "once" also needs the device's own flag. A source without device information answers false
    // to all three.
    const bool focus = info && info->mSupportFunction.contains(kFuncFocus);
    answerOk(x, {{QStringLiteral("manual"), focus},
                 {QStringLiteral("auto"), focus},
                 {QStringLiteral("once"), focus && info->mSupportOnceAutoFocus}});
}

void WebsocketManager::getFocusMode(Exchange& x)
{
    DeviceSettingController* store = sourceStore(x);
    if (!store) {
        return;
    }
    QString mode = QStringLiteral("manual");
    // Two stored settings make up three modes. The automatic flag decides first, and only when it
    // is 1 does the second setting tell "once" from "auto", so a value left there while the focus
    // is manual has no effect on the answer.
    if (store->getWebCamParameterFocusAuto() == 1) {
        mode = store->getWebCamParameterFocus_AutoFocusMode() ? QStringLiteral("once") : QStringLiteral("auto");
    }
    answerOk(x, {{QStringLiteral("mode"), mode}});
}

void WebsocketManager::setFocusMode(Exchange& x)
{
    const QString mode = x.text(QStringLiteral("mode"));
    DeviceSettingController* store = sourceStore(x);
    if (!store) {
        return;
    }
    if (mode == QLatin1String("manual")) {
        store->setWebCamParameterFocusAuto(0);
    } else if (mode == QLatin1String("auto")) {
        store->setWebCamParameterFocusAuto(1);
        store->setWebCamParameterFocus_AutoFocusMode(false);
    } else if (mode == QLatin1String("once")) {
        // Both settings are written for the automatic modes, so that a change from "auto" to
        // "once" or back does not keep the old second value. "manual" touches only the flag. An
        // unknown word reaches the error below before anything has been stored.
        store->setWebCamParameterFocusAuto(1);
        store->setWebCamParameterFocus_AutoFocusMode(true);
    } else {
        answerError(x, QStringLiteral("invalid mode!"));
        return;
    }
    answerChanged(x);
}

void WebsocketManager::getManualFocusRange(Exchange& x)
{
    const auto it = m_mapFocusRange.constFind(x.child.strChildId);
    // The range is known only after addFocusRange was called for this source; until then the
    // answer is "not support!", whatever getSupportFocusMode says.
    if (it == m_mapFocusRange.constEnd()) {
        answerError(x, QStringLiteral("not support!"));
        return;
    }
    answerOk(x, {{QStringLiteral("max"), it->nMax}, {QStringLiteral("min"), it->nMin}});
}

void WebsocketManager::getManualFocusValue(Exchange& x)
{
    if (DeviceSettingController* store = sourceStore(x)) {
        answerOk(x, {{QStringLiteral("value"), store->getWebCamParameterFocus()}});
    }
}

void WebsocketManager::setManualFocusValue(Exchange& x)
{
    if (DeviceSettingController* store = sourceStore(x)) {
        store->setWebCamParameterFocus(x.number(QStringLiteral("value")));
        answerChanged(x);
    }
}

// ---------------------------------------------------------------------------------------------
// Snapshot, swap and EPTZ

void WebsocketManager::takeSnapshot(Exchange& x)
{
    runWindowActionOnRunningGraph(x, m_shell.snapShot);
}

void WebsocketManager::swapSource(Exchange& x)
{
    runWindowActionOnRunningGraph(x, m_shell.swapSource);
}

void WebsocketManager::runWindowActionOnRunningGraph(Exchange& x, const std::function<void()>& action)
{
    // The graph is tested before the window's function, so a client hears "graph not running!"
    // first when both are missing. The reply is sent after the action has returned and does not
    // carry a result of it.
    if (!SceneManager::singleton()->m_bIsGraphRun) {
        answerError(x, QStringLiteral("graph not running!"));
        return;
    }
    if (!mainWindowInstalled(x, bool(action))) {
        return;
    }
    action();
    answerOk(x);
}

void WebsocketManager::setEnableEptz(Exchange& x)
{
    forwardToPanel(x, "eptzEnable(bool)", QStringLiteral("the EPTZ panel"), [&] {
        const bool enable = x.flag(QStringLiteral("enable"));
        emit eptzEnable(enable);
        qInfo() << "onReceiveMessage" << "bEnable = " << (enable ? "true" : "false");
    });
}

void WebsocketManager::getEptzPresetIndex(Exchange& x)
{
    if (DeviceSettingController* store = sourceStore(x)) {
        answerOk(x, {{QStringLiteral("index"), store->getEptzSelectedIndex()}});
    }
}

void WebsocketManager::setEptzPresetIndex(Exchange& x)
{
    forwardToPanel(x, "eptzIndexChange(int)", QStringLiteral("the EPTZ panel"),
                   [&] { emit eptzIndexChange(x.number(QStringLiteral("index"))); });
}

void WebsocketManager::getEptzMode(Exchange& x)
{
    DeviceSettingController* store = sourceStore(x);
    if (!store) {
        return;
    }
    const int mode = store->getEptzMode();
    // The stored number is an index into kEptzModeWords, so it is tested before the lookup. The
    // limit 2 is the last position of that list and has to grow with it.
    if (mode < 0 || mode > 2) {
        answerError(x, QStringLiteral("invalid mode!"));
        return;
    }
    answerOk(x, {{QStringLiteral("enable"), x.child.bEptzOn}, {QStringLiteral("mode"), QString::fromLatin1(kEptzModeWords[mode])}});
}

void WebsocketManager::setEptzMode(Exchange& x)
{
    const int mode = wordIndex(kEptzModeWords, x.text(QStringLiteral("mode")));
    if (mode < 0) {
        answerError(x, QStringLiteral("invalid mode!"));
        return;
    }
    forwardToPanel(x, "eptzModeChange(int)", QStringLiteral("the EPTZ panel"), [&] { emit eptzModeChange(mode); });
}

void WebsocketManager::getEptzImage(Exchange& x)
{
    const int index = x.number(QStringLiteral("index"));
    // Clients number the images from 1 to 6. The subtraction and the unsigned cast fold both
    // limits into one test: 1 gives 0 and passes, 6 gives 5 and passes, 7 gives 6 and fails, and 0
    // gives -1, which becomes a huge number and fails. A missing index reads as 0 and is refused
    // too. A slot without a thumbnail is answered with an empty text.
    if (static_cast<unsigned>(index - 1) > 5u) {
        answerError(x, QStringLiteral("out of range!"));
        return;
    }
    answerOk(x, {{QStringLiteral("image"), QString::fromLatin1(m_arrEptzImage[static_cast<size_t>(index)].toBase64())}});
}

void WebsocketManager::updateEptzImageRequest(Exchange& x)
{
    if (!receiverConnected(x, "refreshEptzImage()", QStringLiteral("the EPTZ panel"))) {
        return;
    }
    // The refresh waits for a new snapshot; the client has its answer before that wait.
    answerOk(x);
    emit refreshEptzImage();
}

// ---------------------------------------------------------------------------------------------
// Camera properties

void WebsocketManager::getSupportVideoProperty(Exchange& x)
{
    const auto entry = m_mapSupportVideoProperty.constFind(x.child.strChildId);
    // No entry means that addSupportVideoProperty was never called for this source. The client
    // gets the same error text as when no source is selected.
    if (entry == m_mapSupportVideoProperty.constEnd()) {
        answerError(x, kChildNotFound);
        return;
    }
    QJsonArray properties;
    for (const VIDEO_PROPERTY_PARAM& record : entry.value()) {
        qInfo() << "onReceiveMessage" << "video Property name = " << record.strName;
        properties.append(QJsonObject{{QStringLiteral("name"), record.strName},
                                      {QStringLiteral("max"), record.nMax},
                                      {QStringLiteral("min"), record.nMin},
                                      {QStringLiteral("default"), record.nDefault},
                                      {QStringLiteral("step"), record.nStep},
                                      {QStringLiteral("auto"), record.bAuto}});
    }
    answerOk(x, {{QStringLiteral("properties"), properties}});
}

void WebsocketManager::getVideoPropertyRequest(Exchange& x)
{
    const QString name = x.text(QStringLiteral("name"));
    if (name != kAntiFlicker && !propertyAccessors().contains(name)) {
        // No such property: there is no value to answer.
        answerError(x, QStringLiteral("property not found!"));
        return;
    }
    int value = -1;
    bool bAuto = false;
    // The name was tested above, so false can only mean that there is no store for the selected
    // source. The starting values -1 and false are set before the call because getVideoProperty
    // does not always write both.
    if (!getVideoProperty(name, value, bAuto)) {
        answerError(x, kChildNotFound);
        return;
    }
    answerOk(x, {{QStringLiteral("value"), value}, {QStringLiteral("auto"), bAuto}});
}

void WebsocketManager::setVideoPropertyRequest(Exchange& x)
{
    const int value = x.number(QStringLiteral("value"));
    const bool bAuto = x.flag(QStringLiteral("auto"));
    const QString name = x.text(QStringLiteral("name"));
    if (name != kAntiFlicker && !propertyAccessors().contains(name)) {
        // Nothing would be stored: the client must not hear that it was.
        answerError(x, QStringLiteral("property not found!"));
        return;
    }
    if (!setVideoProperty(name, value, bAuto)) {
        answerError(x, kChildNotFound);
        return;
    }
    // The answer tells what was stored: automatic mode only where the camera offers it.
    int storedValue = value;
    bool storedAuto = false;
    // Read back because setVideoProperty may have turned automatic mode off. A client that asks
    // for auto on a property that does not offer it gets "auto" false in the reply and so learns
    // that its wish was not taken.
    getVideoProperty(name, storedValue, storedAuto);
    answerOk(x, {{QStringLiteral("value"), value}, {QStringLiteral("auto"), storedAuto}});
}

void WebsocketManager::restoreVideoPropertyRequest(Exchange& x)
{
    forwardToPanel(x, "restoreVideoProperty()", QStringLiteral("the video property panel"),
                   [&] { emit restoreVideoProperty(); });
}

// ---------------------------------------------------------------------------------------------
// Background removal and noise reduction

void WebsocketManager::isSupportBackgroundRemove(Exchange& x)
{
    // The removal model is asked about only for a source whose model offers the function.
    const bool support = x.hasSource && childSupports(x.child.strChildId, kFuncBackgroundRemove)
                         && SceneManager::singleton()->isSupportRtxBackgroundRemove();
    answerOk(x, {{QStringLiteral("support"), support}});
}

void WebsocketManager::setEnableBackgroundRemove(Exchange& x)
{
    const bool enable = x.flag(QStringLiteral("enable"));
    if (!receiverConnected(x, "backgroundRemoveEnable(bool)", QStringLiteral("the background removal panel"))) {
        return;
    }
    // The panel's handlers run inside the emit: a switch-on that the selected source did not
    // take (no model, or the engine refused it) is answered as such, not as done.
    emit backgroundRemoveEnable(enable);
    // The source is read again, since x.child still shows the state from before the switch. The
    // check works because the receivers run within the emit; with a queued receiver the old state
    // would be read and a good switch-on reported as failed. Switching off is not checked.
    SCENE_CHILD_INFO after;
    if (enable && (!currentChild(after) || !after.bIsEnableRtxBackgroundRemove)) {
        answerError(x, QStringLiteral("background removal could not be switched on"));
        return;
    }
    answerOk(x);
}

void WebsocketManager::getBackgroundRemoveMode(Exchange& x)
{
    const int type = x.child.nRtxType;
    // A stored type outside the list is answered as "none". That word is for reading only:
    // setBackgroundRemoveMode does not find it in kRtxModeWords and answers "param wrong!". "blur"
    // is at position 3 and goes both ways.
    answerOk(x, {{QStringLiteral("enable"), x.child.bIsEnableRtxBackgroundRemove},
                 {QStringLiteral("mode"),
                  type >= 0 && type <= 3 ? QString::fromLatin1(kRtxModeWords[type]) : QStringLiteral("none")}});
}

void WebsocketManager::setBackgroundRemoveMode(Exchange& x)
{
    const int type = wordIndex(kRtxModeWords, x.text(QStringLiteral("mode")));
    if (type < 0) {
        answerError(x, QStringLiteral("param wrong!"));
        return;
    }
    forwardToPanel(x, "backgroundRemoveEffectChange(RTX_BACKGROUND_REMOVE_TYPE)",
                   QStringLiteral("the background removal panel"),
                   [&] { emit backgroundRemoveEffectChange(static_cast<RTX_BACKGROUND_REMOVE_TYPE>(type)); });
}

void WebsocketManager::setEnableAiNoiseReduction(Exchange& x)
{
    const bool enable = x.flag(QStringLiteral("enable"));
    // Emitted without asking for a receiver, unlike the requests that go through forwardToPanel:
    // the switch is made by the audio controller below, so the request works with no panel
    // connected.
    emit noiseReductionChange(enable);
    const bool switched = AudioController::singleton()->enableAllDeviceNoiseSuppression(enable);
    // The choice is kept either way: it applies whenever the voice engine is there.
    GlobalSettingController::singleton()->setNoiseCancellation(enable);
    if (!switched) {
        qCWarning(lcWebsocket) << "the voice engine is not available: noise suppression not switched";
        answerError(x, QStringLiteral("the voice engine is not available"));
        return;
    }
    answerOk(x);
}

void WebsocketManager::isEnableAiNoiseReduction(Exchange& x)
{
    // This is the stored choice and not the state of the engine. After a switch-on that was
    // answered with "the voice engine is not available" it is true all the same, because the
    // choice was saved before that answer.
    answerOk(x, {{QStringLiteral("enable"), GlobalSettingController::singleton()->getNoiseCancellation()}});
}
