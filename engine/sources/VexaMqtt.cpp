#include "VexaMqtt.h"

#include <MQTTAsync.h>
#include <QMetaObject>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "VexaGstLog.h"

namespace {
const char* kTag = "Mqtt";
constexpr int kKeepAliveSeconds = 20;
constexpr int kFirstRetryDelayMs = 1000;
constexpr int kMaxRetryDelayMs = 30000;
} // namespace

// The client's state, shared with the library's callbacks. The library is handed a number, not
// a pointer: a callback that runs while the owner is being destroyed finds no entry (or a dead
// one) and does nothing. The signals are collected under the lock and emitted after it, so a
// handler may use the client; the destructor waits for emissions on other threads.
class VexaMqttPrivate {
public:
    explicit VexaMqttPrivate(VexaMqtt* owner) : q(owner) {}

    // What one callback has to report, in order.
    struct Reports {
        std::vector<bool> connected; // each `connected` report's error flag
        std::vector<QString> messages;
        bool empty() const { return connected.empty() && messages.empty(); }
    };

    static std::shared_ptr<VexaMqttPrivate> lookup(void* context)
    {
        std::lock_guard<std::mutex> lock(registryLock());
        auto it = registry().find(reinterpret_cast<quintptr>(context));
        return it == registry().end() ? nullptr : it->second.lock();
    }
    static void enroll(const std::shared_ptr<VexaMqttPrivate>& d)
    {
        std::lock_guard<std::mutex> lock(registryLock());
        static quintptr next = 1;
        d->key = next++;
        registry()[d->key] = d;
    }
    void withdraw()
    {
        std::lock_guard<std::mutex> lock(registryLock());
        registry().erase(key);
    }

    void* context() const { return reinterpret_cast<void*>(key); }

    // The client for one call into the library, made without `lock` (the library runs its
    // callbacks under a lock of its own, and they take `lock`): destroyClient waits until the
    // call has ended. A null handle when there is no client.
    class ClientUse {
    public:
        explicit ClientUse(VexaMqttPrivate& d) : m_d(d)
        {
            std::lock_guard<std::mutex> guard(d.lock);
            handle = d.client;
            if (handle) {
                ++d.callsInLibrary;
            }
        }
        ~ClientUse()
        {
            if (handle) {
                std::lock_guard<std::mutex> guard(m_d.lock);
                --m_d.callsInLibrary;
                m_d.libraryIdle.notify_all();
            }
        }
        ClientUse(const ClientUse&) = delete;
        ClientUse& operator=(const ClientUse&) = delete;
        MQTTAsync handle = nullptr;

    private:
        VexaMqttPrivate& m_d;
    };

    // Starts an asynchronous connection of the existing client (`lock` not held).
    bool startConnect()
    {
        ClientUse use(*this);
        MQTTAsync handle = use.handle;
        QByteArray user, secret, trustStore;
        bool useTls = false;
        {
            std::lock_guard<std::mutex> guard(lock);
            user = userName;
            secret = password;
            trustStore = caFile;
            useTls = tls;
        }
        if (!handle) {
            return false;
        }
        MQTTAsync_connectOptions options = MQTTAsync_connectOptions_initializer;
        MQTTAsync_SSLOptions ssl = MQTTAsync_SSLOptions_initializer;
        options.keepAliveInterval = kKeepAliveSeconds;
        options.cleansession = 1;
        options.automaticReconnect = 0;
        options.onSuccess = onConnectSuccess;
        options.onFailure = onConnectFailure;
        options.context = context();
        if (!user.isEmpty()) {
            options.username = user.constData();
        }
        if (!secret.isEmpty()) {
            options.password = secret.constData();
        }
        if (useTls) {
            ssl.enableServerCertAuth = 1;
            ssl.verify = 1; // the certificate must name the broker's host
            ssl.trustStore = trustStore.isEmpty() ? nullptr : trustStore.constData();
            options.ssl = &ssl;
        }
        return MQTTAsync_connect(handle, &options) == MQTTASYNC_SUCCESS;
    }

    // After a lost connection or a failed attempt: the next attempt after the delay (none for
    // 0), made on the owner's thread (lock held). A callback never connects itself: it runs under
    // the library's lock, and a connection made under `lock` would wait for the library while a
    // callback waits for `lock`.
    void scheduleRetry(int delayMs)
    {
        retrying = true;
        QPointer<VexaMqtt> owner(q);
        QMetaObject::invokeMethod(
            q,
            [owner, delayMs]() {
                if (owner) {
                    QTimer::singleShot(qMax(delayMs, 0), owner, [owner]() {
                        if (owner) {
                            owner->d->retryNow();
                        }
                    });
                }
            },
            Qt::QueuedConnection);
    }
    void retryNow()
    {
        {
            std::lock_guard<std::mutex> guard(lock);
            if (!alive || !retrying) {
                return;
            }
        }
        if (!startConnect()) {
            std::lock_guard<std::mutex> guard(lock);
            scheduleRetry(nextDelayMs());
        }
    }
    int nextDelayMs()
    {
        const int delay = retryDelayMs;
        retryDelayMs = qMin(retryDelayMs * 2, kMaxRetryDelayMs);
        return delay;
    }

    // Runs `f` on the client the context names, under its lock, while it is alive: a callback
    // that comes after the client went finds nothing to do. What `f` collects is reported after
    // the lock is released.
    template <typename F>
    static void whileAlive(void* context, F f)
    {
        auto d = lookup(context);
        if (!d) {
            return;
        }
        Reports reports;
        {
            std::lock_guard<std::mutex> lock(d->lock);
            if (!d->alive) {
                return;
            }
            f(*d, reports);
            if (reports.empty()) {
                return;
            }
            d->emittingThreads.push_back(std::this_thread::get_id());
        }
        d->report(reports);
    }

    // Emits the reports of a callback (this thread counted in emittingThreads), each while the
    // client is alive: a handler may destroy it.
    void report(const Reports& reports)
    {
        const auto stillAlive = [this] {
            std::lock_guard<std::mutex> guard(lock);
            return alive;
        };
        for (const bool error : reports.connected) {
            if (stillAlive()) {
                Q_EMIT q->connected(error);
            }
        }
        for (const QString& message : reports.messages) {
            if (stillAlive()) {
                Q_EMIT q->messageArrived(message);
            }
        }
        {
            std::lock_guard<std::mutex> guard(lock);
            const auto self = std::find(emittingThreads.begin(), emittingThreads.end(), std::this_thread::get_id());
            emittingThreads.erase(self);
        }
        emitted.notify_all();
    }

    static void onConnectSuccess(void* context, MQTTAsync_successData*)
    {
        whileAlive(context, [](VexaMqttPrivate& d, Reports& reports) {
            d.retrying = false;
            d.retryDelayMs = kFirstRetryDelayMs;
            reports.connected.push_back(false);
        });
    }
    static void onConnectFailure(void* context, MQTTAsync_failureData*)
    {
        whileAlive(context, [](VexaMqttPrivate& d, Reports& reports) {
            reports.connected.push_back(true);
            if (d.retrying) {
                d.scheduleRetry(d.nextDelayMs());
            }
        });
    }
    static void onConnectionLost(void* context, char* cause)
    {
        (void)cause;
        whileAlive(context, [](VexaMqttPrivate& d, Reports&) { d.scheduleRetry(0); });
    }
    static void onSubscribeFailure(void* context, MQTTAsync_failureData*)
    {
        onConnectionLost(context, nullptr);
    }
    static int onMessageArrived(void* context, char* topicName, int topicLength, MQTTAsync_message* message)
    {
        const QString topic = topicLength > 0 ? QString::fromUtf8(topicName, topicLength) : QString::fromUtf8(topicName);
        whileAlive(context, [&](VexaMqttPrivate& d, Reports& reports) {
            if (topic != d.topic) {
                return;
            }
            if (message->payloadlen > VexaMqtt::kMaxMessageBytes) {
                VEXA_LOG(kTag, LOG_LEVEL_ERROR, "message of %d bytes dropped (more than %d)", message->payloadlen,
                         VexaMqtt::kMaxMessageBytes);
            } else {
                reports.messages.push_back(
                    QString::fromUtf8(static_cast<const char*>(message->payload), message->payloadlen));
            }
        });
        MQTTAsync_freeMessage(&message);
        MQTTAsync_free(topicName);
        return 1;
    }

    void destroyClient()
    {
        MQTTAsync handle = nullptr;
        {
            std::unique_lock<std::mutex> guard(lock);
            handle = client;
            client = nullptr;
            retrying = false;
            // Calls into the library on it that are under way end first.
            libraryIdle.wait(guard, [this] { return callsInLibrary == 0; });
        }
        if (handle) {
            MQTTAsync_disconnectOptions options = MQTTAsync_disconnectOptions_initializer;
            options.timeout = 0;
            MQTTAsync_disconnect(handle, &options);
            MQTTAsync_destroy(&handle);
        }
    }

    VexaMqtt* q;
    quintptr key = 0;
    std::mutex lock;
    // Calls into the library on `client` under way without the lock (see ClientUse).
    int callsInLibrary = 0;
    std::condition_variable libraryIdle;
    bool alive = true;
    // Threads emitting a callback's reports now (once per emission in progress), and the wake-up
    // of the destructor waiting for them.
    std::vector<std::thread::id> emittingThreads;
    std::condition_variable emitted;
    MQTTAsync client = nullptr;
    QString topic;
    QByteArray userName;
    QByteArray password;
    QByteArray caFile;
    bool tls = false;
    bool retrying = false;
    int retryDelayMs = kFirstRetryDelayMs;

private:
    static std::mutex& registryLock()
    {
        static std::mutex lock;
        return lock;
    }
    static std::map<quintptr, std::weak_ptr<VexaMqttPrivate>>& registry()
    {
        static std::map<quintptr, std::weak_ptr<VexaMqttPrivate>> entries;
        return entries;
    }
};

VexaMqtt::VexaMqtt(QObject* parent) : QObject(parent), d(std::make_shared<VexaMqttPrivate>(this))
{
    VexaMqttPrivate::enroll(d);
}

VexaMqtt::~VexaMqtt()
{
    d->withdraw();
    {
        // Waits for callbacks emitting right now on other threads (a handler that destroys the
        // client does not wait for itself); later ones find the client dead.
        std::unique_lock<std::mutex> lock(d->lock);
        d->alive = false;
        const std::thread::id self = std::this_thread::get_id();
        d->emitted.wait(lock, [&] {
            return std::all_of(d->emittingThreads.begin(), d->emittingThreads.end(),
                               [&](std::thread::id thread) { return thread == self; });
        });
    }
    d->destroyClient();
}

void VexaMqtt::setCredentials(const Credentials& credentials)
{
    std::lock_guard<std::mutex> lock(d->lock);
    d->userName = credentials.userName.toUtf8();
    d->password = credentials.password.toUtf8();
    d->caFile = credentials.caFile.toUtf8();
}

void VexaMqtt::connect(QString serverUri, QString clientId)
{
    d->destroyClient();
    if (!connectClient(serverUri, clientId)) {
        // Reported like every failed attempt.
        Q_EMIT connected(true);
    }
}

bool VexaMqtt::connectClient(const QString& serverUri, const QString& clientId)
{
    const QString scheme = serverUri.section(QStringLiteral("://"), 0, 0).toLower();
    MQTTAsync client = nullptr;
    {
        std::lock_guard<std::mutex> lock(d->lock);
        d->tls = serverUri.contains(QStringLiteral("://")) &&
                 (scheme == QLatin1String("ssl") || scheme == QLatin1String("mqtts") || scheme == QLatin1String("wss"));
        d->retrying = false;
        d->retryDelayMs = kFirstRetryDelayMs;
    }
    if (MQTTAsync_create(&client, serverUri.toUtf8().constData(), clientId.toUtf8().constData(),
                         MQTTCLIENT_PERSISTENCE_NONE, nullptr) != MQTTASYNC_SUCCESS) {
        return false;
    }
    MQTTAsync_setCallbacks(client, d->context(), VexaMqttPrivate::onConnectionLost, VexaMqttPrivate::onMessageArrived,
                           nullptr);
    {
        std::lock_guard<std::mutex> lock(d->lock);
        d->client = client;
    }
    return d->startConnect();
}

void VexaMqtt::subscribe(QString topic)
{
    {
        std::lock_guard<std::mutex> lock(d->lock);
        d->topic = topic;
    }
    VexaMqttPrivate::ClientUse use(*d);
    MQTTAsync client = use.handle;
    if (!client) {
        return;
    }
    MQTTAsync_responseOptions options = MQTTAsync_responseOptions_initializer;
    options.onFailure = VexaMqttPrivate::onSubscribeFailure;
    options.context = d->context();
    MQTTAsync_subscribe(client, topic.toUtf8().constData(), 1, &options);
}

bool VexaMqtt::publish(QString topic, QString message)
{
    // The library copies the payload during the call: nothing is kept here.
    const QByteArray payload = message.toUtf8();
    VexaMqttPrivate::ClientUse use(*d);
    MQTTAsync client = use.handle;
    if (!client) {
        return false;
    }
    return MQTTAsync_send(client, topic.toUtf8().constData(), payload.size(), payload.constData(), 0, 0, nullptr) ==
           MQTTASYNC_SUCCESS;
}

void VexaMqtt::reconnect()
{
    bool started = false;
    started = d->startConnect();
    if (!started) {
        Q_EMIT connected(true);
    }
}

void VexaMqtt::disconnect()
{
    d->destroyClient();
}
