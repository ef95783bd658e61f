/*
 * Serves virtual cameras to other processes over a Unix socket. initialize() claims the socket,
 * creates the assistant that holds the published devices, and starts two threads: serve() answers
 * requests, and watch() drops clients whose connection has closed. createVirtualDevice() needs a
 * running service; device records outlive a stop and are published again at the next start. Reader
 * counts per device turn many client streams into one streamStart and one streamStop.
 * m_clientMutex guards those counts, and m_formatMutex guards each device's current mode.
 */
#include "MacDeviceManager.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <ctime>
#include <gst/gst.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

#include "VexaGstLog.h"
#include "VexaGstProductIds.h"
#include "VexaThread.h"
#include "VirtualCameraProtocol.h"
#include "dalrelay/LoopbackDevices.h"
#include "dalrelay/VcamWire.h"

namespace Medora::Lumiscope {

using namespace CMIO::DPA::VEXAVideo;
using namespace vcam::wire;
using namespace CMIO::DPA::VEXAVideo::Server;

namespace {
const char* kTag = "Lumiscope::MacDeviceManager";
constexpr int kWatchdogIntervalMs = 1000;
// Clients taken per wake-up of the server thread, and the pause while out of descriptors.
constexpr int kAcceptsPerWake = 64;
constexpr int kAcceptPauseMs = 100;
// Connections one process may hold at once: a camera plug-in needs one or two.
constexpr int kMaxConnectionsPerProcess = 32;
static_assert(kMessageBase == VexaGstProductIds::kUsbVendorId,
              "the protocol's message ids start at the maker's USB vendor id");

// The v4l2loopback node counts as one reader that never stops (client ids start at 1): video
// call programs list such a node as a camera only while it is written.
constexpr uint32_t kLoopbackReader = 0;

QMutex g_loopbackRootsLock;
LoopbackRoots g_loopbackRoots;

// A size's position here is part of the format index that clients send, so the order must not
// change. UYVY has room up to 24, but YUY2 fills 25 to 44 completely: a 21st size would run into
// BGRA's 45.
const QSize kResolutions[20] = {
    {320, 180}, {320, 240}, {424, 240}, {480, 360}, {640, 360}, {640, 480}, {720, 480},
    {720, 486}, {720, 576}, {800, 448}, {848, 480}, {800, 600}, {960, 540}, {1280, 720},
    {1280, 960}, {1600, 900}, {1920, 1080}, {3840, 1080}, {3264, 1836}, {3840, 2160},
};

int baseOf(VIDEO_FORMAT format)
{
    switch (format) {
    case VIDEO_FORMAT_UYVY: return 0;
    case VIDEO_FORMAT_YUY2: return 25;
    case VIDEO_FORMAT_BGRA: return 45;
    default: return -1;
    }
}

// Unlisted formats fall to YUY2, so callers first make sure that the format is one of the three,
// with baseOf() or formatOfIndex().
uint32_t pixelFormatOf(VIDEO_FORMAT format)
{
    switch (format) {
    case VIDEO_FORMAT_UYVY: return kPixelFormatUYVY;
    case VIDEO_FORMAT_BGRA: return kPixelFormatBGRA;
    default: return kPixelFormatYUY2;
    }
}

// Reads the kernel's short process name, cut to 15 characters and ending in a newline that
// trimmed() removes. Empty when the process has already gone.
QString processName(int pid)
{
    QFile f(QStringLiteral("/proc/%1/comm").arg(pid));
    if (!f.open(QIODevice::ReadOnly)) {
        return {};
    }
    return QString::fromUtf8(f.readAll()).trimmed();
}
} // namespace

MacDeviceManager::MacDeviceManager() = default;

MacDeviceManager::~MacDeviceManager()
{
    stopService();
}

QString MacDeviceManager::serviceName()
{
    return QStringLiteral("com.vexa.lumiscope");
}

QString MacDeviceManager::socketPath() const
{
    QMutexLocker locker(&m_socketPathMutex);
    return QString::fromStdString(m_socketPath);
}

// Adds the size's table position to the format's base. 1280x720 is at position 13, so it gives 13
// for UYVY, 38 for YUY2 and 58 for BGRA. An unlisted size or format gives -1.
int MacDeviceManager::formatIndexOf(VIDEO_FORMAT format, QSize size)
{
    const int base = baseOf(format);
    if (base < 0) {
        return -1;
    }
    for (int k = 0; k < 20; ++k) {
        if (kResolutions[k] == size) {
            return base + k;
        }
    }
    return -1;
}

// The reverse of formatIndexOf(): 61 lies in the BGRA block, leaves 16 after 45 is taken off, and
// gives 1920x1080. Indices 20 to 24 and those from 65 up are refused with both outputs untouched.
bool MacDeviceManager::formatOfIndex(uint32_t index, VIDEO_FORMAT& format, QSize& size)
{
    if (index < 20) {
        format = VIDEO_FORMAT_UYVY;
    } else if (index >= 25 && index < 45) {
        format = VIDEO_FORMAT_YUY2;
        index -= 25;
    } else if (index >= 45 && index < 65) {
        format = VIDEO_FORMAT_BGRA;
        index -= 45;
    } else {
        return false;
    }
    size = kResolutions[index];
    return true;
}

QString MacDeviceManager::getFormatedId(const QString& id)
{
    return QStringLiteral("0x%1%2%3")
        .arg(id)
        .arg(static_cast<unsigned>(VexaGstProductIds::kUsbVendorId), 4, 16, QLatin1Char('0'))
        .arg(static_cast<unsigned>(VexaGstProductIds::kVirtualCameraProductId), 4, 16, QLatin1Char('0'));
}

// The caller does not own the result, which is null while the service is not running.
Server::Assistant* MacDeviceManager::getInternalManager()
{
    return m_assistant.get();
}

// Sets up in the order the parts depend on one another: socket, wake-up descriptor, assistant,
// kept devices, threads. A failure from the listening socket on goes through deinitialize(), which
// copes with a half-finished start.
bool MacDeviceManager::initialize()
{
    VEXA_TRACE(kTag, LOG_LEVEL_DEBUG2);
    const std::string name = serviceName().toStdString();
    const std::string path = serviceSocketPath(name);
    // The path must fit together with its terminating zero, hence >=: sun_path has 108 bytes on
    // Linux, so 107 characters is the longest path.
    if (path.empty() || path.size() >= sizeof(sockaddr_un::sun_path)) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "Failed to check in \"%s\". error: %d", name.c_str(), EACCES);
        return false;
    }
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);

    // Another process already serving the name answers a connect.
    const int probe = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    if (probe >= 0) {
        const bool served = ::connect(probe, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0;
        close(probe);
        if (served) {
            VEXA_LOG(kTag, LOG_LEVEL_ERROR, "The service name \"%s\" existed.", name.c_str());
            return false;
        }
    }
    unlink(path.c_str()); // a stale socket of a process that is gone

    // Clients send the credentials of the process behind each request (Connect takes its pid
    // from there, so that a forked child that takes a connection over is named rightly).
    const int passCredentials = 1;
    // SOCK_SEQPACKET keeps message boundaries, so one recvmsg() in serve() yields one request.
    // SOCK_NONBLOCK lets the accept loop there end with EAGAIN instead of waiting for the next
    // client.
    m_listenFd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    // SO_PASSCRED is set on the listening socket because accepted sockets inherit it.
    if (m_listenFd < 0
        || setsockopt(m_listenFd, SOL_SOCKET, SO_PASSCRED, &passCredentials, sizeof(passCredentials)) != 0
        || bind(m_listenFd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0
        || listen(m_listenFd, SOMAXCONN) != 0) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "Failed to check in \"%s\". error: %d", name.c_str(), errno);
        deinitialize();
        return false;
    }
    {
        QMutexLocker locker(&m_socketPathMutex);
        // Stored once the bind has worked: deinitialize() unlinks this path, and after a failed
        // bind the file there could belong to someone else.
        m_socketPath = path;
    }
    m_wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (m_wakeFd < 0) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "Failed to create a port set. error: %d", errno);
        deinitialize();
        return false;
    }
    try {
        m_assistant = std::make_unique<Server::Assistant>();
    } catch (...) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "Failed to create internal manager.");
        deinitialize();
        return false;
    }
    // Done before the threads start, so that the first client already sees the kept devices.
    republishDevices();
    // Must be set before the threads start, since both loops end as soon as they read false.
    m_running.store(true);
    m_serverThread = new VexaThread();
    m_serverThread->startThread(0, &MacDeviceManager::serverThreadFunc, this);
    m_watchdogThread = new VexaThread();
    m_watchdogThread->startThread(0, &MacDeviceManager::watchdogThreadFunc, this);
    return true;
}

// Also the clean-up for a failed initialize(), so a part may be absent. The threads go first,
// because they use the descriptors and the assistant that are released after them.
void MacDeviceManager::deinitialize()
{
    VEXA_TRACE(kTag, LOG_LEVEL_DEBUG2);
    // Outputs feeding the assistant let go of it before it goes.
    if (m_assistant) {
        Q_EMIT serviceStopping();
    }
    // The flag alone would not end serve(), which may be blocked in poll(); the write makes
    // m_wakeFd readable. watch() notices the flag between its short sleeps.
    m_running.store(false);
    if (m_wakeFd >= 0) {
        const uint64_t one = 1;
        (void)!write(m_wakeFd, &one, sizeof(one));
    }
    // The server thread never takes the service mutex, so waiting for it here is safe.
    delete m_serverThread;
    m_serverThread = nullptr;
    delete m_watchdogThread;
    m_watchdogThread = nullptr;
    if (m_listenFd >= 0) {
        close(m_listenFd);
        m_listenFd = -1;
    }
    {
        QMutexLocker locker(&m_socketPathMutex);
        if (!m_socketPath.empty()) {
            unlink(m_socketPath.c_str());
            m_socketPath.clear();
        }
    }
    if (m_wakeFd >= 0) {
        close(m_wakeFd);
        m_wakeFd = -1;
    }
    {
        QMutexLocker locker(&m_clientMutex);
        m_assistant.reset();
        // Every client is gone with the service; a device's readers start again from zero.
        for (auto& perClient : m_streamCounts) {
            // The device keys stay, because startStream() refuses a device without an entry and
            // republishDevices() does not add one.
            perClient.clear();
        }
    }
}

// Gives each kept record a new guid from the new assistant, while its id, name, property, chosen
// mode and loopback node carry over. A record that cannot be converted or published is removed.
void MacDeviceManager::republishDevices()
{
    // Records kept over a stop belong to the assistant that is gone: publish them again, so
    // that a restarted service serves them and can remove them.
    for (Medora::VideoDevice* record : getDevicesDetails()) {
        auto* old = dynamic_cast<MacDevice*>(record);
        if (!old) {
            continue;
        }
        VexaDeviceFormat* formats = nullptr;
        unsigned int count = 0;
        uint64_t guid = 0;
        const QString id = old->getId();
        const QByteArray unique = id.toUtf8();
        const QByteArray name = old->getName().toUtf8();
        const Medora::VideoProperty property = old->getProperty();
        if (!getConvertedVideoProperty(property, &formats, count)) {
            removeDevice(id);
            continue;
        }
        std::unique_ptr<VexaDeviceFormat[]> freeFormats(formats);
        VexaDeviceFormat current = formats[0];
        {
            QMutexLocker locker(&m_formatMutex);
            // The mode last chosen is stored under the old guid: it is taken out here and put back
            // under the new one below. With no entry, the first mode offered is used.
            current = m_currentFormats.value(old->getGuid(), current);
            m_currentFormats.remove(old->getGuid());
        }
        if (!m_assistant->CreateDevice(unique.constData(), name.constData(), formats, count, guid)) {
            VEXA_LOG(kTag, LOG_LEVEL_ERROR, "Failed to create device.");
            removeDevice(id);
            continue;
        }
        auto* device = new MacDevice(id, guid);
        device->setName(old->getName());
        device->addProperty(property);
        {
            QMutexLocker locker(&m_formatMutex);
            m_currentFormats.insert(guid, current);
        }
        const QString loopback = m_loopbackNodes.value(id);
        if (!loopback.isEmpty()) {
            m_assistant->SetLoopbackNode(guid, loopback.toStdString());
        }
        addDevice(device); // replaces and deletes the old record
        if (!loopback.isEmpty()) {
            // Comes after addDevice(), so that whoever handles streamStart can look the device up.
            startLoopbackReader(id);
        }
    }
}

int MacDeviceManager::serverThreadFunc(void* self)
{
    static_cast<MacDeviceManager*>(self)->serve();
    return 0;
}

int MacDeviceManager::watchdogThreadFunc(void* self)
{
    static_cast<MacDeviceManager*>(self)->watch();
    return 0;
}

// Each round polls all descriptors, takes new clients, then answers at most one request per
// connection, so that a busy client cannot hold up the rest. The loop ends on a wake-up or a poll
// error and drops the remaining clients.
void MacDeviceManager::serve()
{
    std::vector<VcamProtocol::Connection> connections;
    // A message that exceeds even the extra 64 KiB is cut and flagged MSG_TRUNC, which closes the
    // connection below; one just over kMaxRequestSize still arrives whole.
    std::vector<uint8_t> request(kMaxRequestSize + 64 * 1024);
    std::vector<uint8_t> reply;
    // While the process is out of descriptors, the listening socket stays readable but accept
    // cannot take the client: stop watching it for a while instead of spinning on it. The
    // clients wait in the backlog and are taken once descriptors are free again.
    int64_t acceptPausedUntilMs = 0;
    bool exhaustionLogged = false;
    auto nowMs = [] {
        // The monotonic clock keeps a change of the system time from stretching or cutting the
        // pause.
        timespec ts{};
        clock_gettime(CLOCK_MONOTONIC, &ts);
        return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
    };
    // Ends the client's streams before the descriptor goes. The entries after i move down by one,
    // so callers go through the list from the back.
    auto closeConnection = [&](size_t i) {
        if (connections[i].client) {
            dropClient(connections[i].client);
        }
        close(connections[i].fd);
        connections.erase(connections.begin() + static_cast<long>(i));
    };
    auto connectionsOf = [&](int32_t pid) {
        return std::count_if(connections.begin(), connections.end(),
                             [pid](const VcamProtocol::Connection& c) { return c.peerPid == pid; });
    };

    while (m_running.load()) {
        const int64_t now = nowMs();
        const bool listening = now >= acceptPausedUntilMs;
        std::vector<pollfd> fds;
        // The order is fixed: 0 is the wake-up, 1 the listening socket, and connection i is at i +
        // 2.
        fds.push_back({m_wakeFd, POLLIN, 0});
        // poll() ignores a negative descriptor, so the slot stays in place during a pause and the
        // positions do not shift.
        fds.push_back({listening ? m_listenFd : -1, POLLIN, 0});
        for (const auto& c : connections) {
            fds.push_back({c.fd, POLLIN, 0});
        }
        // Without a pause, wait with no time limit. Otherwise wake when it ends: paused until 5100
        // and now 5030 gives 70 ms.
        const int timeout = listening ? -1 : static_cast<int>(acceptPausedUntilMs - now);
        if (poll(fds.data(), fds.size(), timeout) < 0) {
            if (errno == EINTR) {
                continue;
            }
            break;
        }
        if (fds[0].revents) {
            break;
        }
        const size_t polled = connections.size(); // connections accepted below wait for the next poll
        if (fds[1].revents & POLLIN) {
            // Take every waiting client (bounded, so that a flood cannot starve the others).
            for (int taken = 0; taken < kAcceptsPerWake; ++taken) {
                // SOCK_NONBLOCK is not inherited from the listening socket, so the calls on this
                // descriptor below pass MSG_DONTWAIT.
                const int fd = accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
                if (fd < 0) {
                    if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
                        if (!exhaustionLogged) {
                            VEXA_LOG(kTag, LOG_LEVEL_WARNING,
                                     "Out of descriptors: virtual camera clients wait. error: %d", errno);
                            exhaustionLogged = true;
                        }
                        acceptPausedUntilMs = nowMs() + kAcceptPauseMs;
                    }
                    break; // EAGAIN: nobody else waits
                }
                exhaustionLogged = false;
                ucred cred{};
                socklen_t len = sizeof(cred);
                // These are the credentials of the connecting process at connect time. A client
                // whose credentials cannot be read is refused like one of another user.
                if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || cred.uid != getuid()) {
                    VEXA_LOG(kTag, LOG_LEVEL_WARNING, "refused a virtual camera client of another user");
                    close(fd);
                } else if (connectionsOf(cred.pid) >= kMaxConnectionsPerProcess) {
                    // The new connection is not in the list yet, so the 32nd of a process is taken
                    // and the 33rd refused.
                    VEXA_LOG(kTag, LOG_LEVEL_WARNING, "refused a virtual camera connection: process %d has %d",
                             static_cast<int>(cred.pid), kMaxConnectionsPerProcess);
                    close(fd);
                } else {
                    // A client of 0 means that none is registered yet, so closing the connection
                    // then skips dropClient().
                    connections.push_back({fd, static_cast<int32_t>(cred.pid), 0, 0});
                }
            }
        }
        // Walk backwards so that closing a connection keeps the other indices valid.
        for (size_t i = polled; i-- > 0;) {
            const short revents = fds[i + 2].revents;
            if (!revents) {
                continue;
            }
            // Hang-up or error with nothing left to read. When data is pending as well, POLLIN is
            // set and the request is read first.
            if (!(revents & POLLIN)) {
                closeConnection(i);
                continue;
            }
            msghdr msg{};
            iovec iov{request.data(), request.size()};
            msg.msg_iov = &iov;
            msg.msg_iovlen = 1;
            // Room for four descriptors and one set of credentials, aligned for the cmsghdr that
            // the macros read. The kernel drops descriptors that do not fit rather than installing
            // them in this process.
            alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * 4) + CMSG_SPACE(sizeof(ucred))];
            msg.msg_control = control;
            msg.msg_controllen = sizeof(control);
            const ssize_t n = recvmsg(connections[i].fd, &msg, MSG_CMSG_CLOEXEC | MSG_DONTWAIT);
            if (n < 0) {
                // Nothing was received: the control buffer holds nothing of this call.
                if (errno != EAGAIN && errno != EINTR) {
                    closeConnection(i);
                }
                continue;
            }
            // Clients send no descriptors; close any that came along. The sender's credentials
            // (SO_PASSCRED) name the process behind this request.
            connections[i].senderPid = 0;
            // Runs before the length checks, so received descriptors are closed even when the
            // message itself is refused.
            for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c)) {
                if (c->cmsg_level != SOL_SOCKET) {
                    continue;
                }
                if (c->cmsg_type == SCM_RIGHTS) {
                    // Payload length over the size of an int: two descriptors take 8 bytes, which
                    // gives 2.
                    const size_t count = (c->cmsg_len - CMSG_LEN(0)) / sizeof(int);
                    for (size_t k = 0; k < count; ++k) {
                        int fd = -1;
                        std::memcpy(&fd, CMSG_DATA(c) + k * sizeof(int), sizeof(int));
                        close(fd);
                    }
                } else if (c->cmsg_type == SCM_CREDENTIALS && c->cmsg_len >= CMSG_LEN(sizeof(ucred))) {
                    ucred cred{};
                    std::memcpy(&cred, CMSG_DATA(c), sizeof(cred));
                    connections[i].senderPid = static_cast<int32_t>(cred.pid);
                }
            }
            // A zero length means that the peer has closed its end; an empty message looks the
            // same and is treated alike.
            if (n == 0) {
                closeConnection(i);
                continue;
            }
            if (msg.msg_flags & MSG_TRUNC || static_cast<size_t>(n) < kHeaderSize) {
                // Too large or too short to carry a header: the peer does not speak the protocol.
                closeConnection(i);
                continue;
            }
            VcamProtocol::CMIODPAVEXAVideoServer(request.data(), static_cast<size_t>(n), connections[i], reply);
            // MSG_NOSIGNAL turns a vanished peer into an error instead of SIGPIPE, which by
            // default ends the process. MSG_DONTWAIT keeps a client that does not read from
            // blocking the thread.
            send(connections[i].fd, reply.data(), reply.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        }
    }
    for (size_t i = connections.size(); i-- > 0;) {
        closeConnection(i);
    }
}

// Looks about once a second for clients whose connection has closed and drops them, in addition to
// closeConnection() on the server thread.
void MacDeviceManager::watch()
{
    while (m_running.load()) {
        std::vector<uint32_t> dead;
        {
            QMutexLocker locker(&m_clientMutex);
            if (m_assistant) {
                std::vector<uint32_t> clients;
                m_assistant->GetClients(clients);
                for (uint32_t client : clients) {
                    // A client belongs to its connection, not to the process that opened it: a
                    // forked child may hold it on after that process ended. Its processes are
                    // gone once the far end of the connection has closed.
                    if (m_assistant->IsConnectionClosed(client)) {
                        dead.push_back(client);
                    }
                }
            }
        }
        // Done after the lock is released, because dropClient() takes m_clientMutex itself.
        for (uint32_t client : dead) {
            dropClient(client);
        }
        // Slept in steps of 50 ms, 20 per interval, so that deinitialize() need not wait a full
        // second for this thread.
        for (int slept = 0; slept < kWatchdogIntervalMs && m_running.load(); slept += 50) {
            QThread::msleep(50);
        }
    }
}

// Removes the client from the assistant and from every device's readers, whatever its stream
// count. streamStop goes out only for a device whose last reader this was. It is sent with
// m_clientMutex held, so a directly connected slot runs under the lock.
void MacDeviceManager::dropClient(uint32_t client)
{
    QMutexLocker locker(&m_clientMutex);
    if (!m_assistant) {
        return;
    }
    std::vector<std::string> devices;
    m_assistant->GetStreamDevices(client, devices);
    m_assistant->Disconnect(client);
    for (auto it = m_streamCounts.begin(); it != m_streamCounts.end(); ++it) {
        if (it->value(client, 0) > 0) {
            it->remove(client);
            if (it->isEmpty()) {
                Q_EMIT streamStop(it.key());
            }
        } else {
            it->remove(client);
        }
    }
}

// Searches the device records; empty when none has the guid, for example before
// createVirtualDevice() has added its record.
QString MacDeviceManager::deviceIdOfGuid(uint64_t guid)
{
    return findDeviceId([guid](const Medora::VideoDevice& d) {
        const auto* mac = dynamic_cast<const MacDevice*>(&d);
        return mac && mac->getGuid() == guid;
    });
}

// Flattens the property into one entry per format, size and frame rate, in the order the property
// lists them; the first entry becomes the device's initial mode. On success the caller owns the
// new[] array. On failure neither output is touched.
bool MacDeviceManager::getConvertedVideoProperty(const Medora::VideoProperty& property, VexaDeviceFormat** formats,
                                                 unsigned int& count)
{
    std::vector<VexaDeviceFormat> out;
    for (VIDEO_FORMAT format : property.getSupportedFormat()) {
        if (baseOf(format) < 0) {
            continue;
        }
        for (const QSize& size : property.getSupportedResolution(format)) {
            for (const VexaGstFrameRate& rate : property.getSupportedFrameRate(format, size)) {
                const int index = formatIndexOf(format, size);
                if (index < 0) {
                    VEXA_LOG(kTag, LOG_LEVEL_ERROR, "Unsupported format %d or resolution %dx%d.", format,
                             size.width(), size.height());
                    continue;
                }
                out.push_back(VexaDeviceFormat{static_cast<uint32_t>(index), pixelFormatOf(format), size.width(),
                                               size.height(), rate.getFrameRateN(), rate.getFrameRateD()});
            }
        }
    }
    if (out.empty()) {
        return false;
    }
    *formats = new VexaDeviceFormat[out.size()];
    std::copy(out.begin(), out.end(), *formats);
    count = static_cast<unsigned int>(out.size());
    return true;
}

// Publishes the device with the assistant first, since that yields the guid under which the mode
// and the record are stored. A failure up to there adds no record. deviceId receives the formatted
// id, by which the other methods know the device.
bool MacDeviceManager::createVirtualDevice(const QString& id, const QString& name,
                                           const Medora::VideoProperty& property, QString& deviceId)
{
    VEXA_TRACE(kTag, LOG_LEVEL_DEBUG2);
    // Cut to 127 bytes before use, and deviceId is built from the cut text, so the assistant and
    // the records know the device by the same id.
    QByteArray unique = getFormatedId(id).toUtf8().left(127);
    VexaDeviceFormat* formats = nullptr;
    unsigned int count = 0;
    if (!getConvertedVideoProperty(property, &formats, count)) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "Unsupported video property.");
        return false;
    }
    std::unique_ptr<VexaDeviceFormat[]> freeFormats(formats);
    const QByteArray nameBytes = name.toUtf8().left(255);
    uint64_t guid = 0;
    if (!m_assistant || !m_assistant->CreateDevice(unique.constData(), nameBytes.constData(), formats, count, guid)) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "Failed to create device.");
        return false;
    }
    deviceId = QString::fromUtf8(unique);
    auto* device = new MacDevice(deviceId, guid);
    device->addProperty(property);
    const QString loopback = loopbackNodeForNewDevice();
    if (!loopback.isEmpty()) {
        m_assistant->SetLoopbackNode(guid, loopback.toStdString());
        m_loopbackNodes.insert(deviceId, loopback);
    }
    {
        // A client first reads the first mode offered: the publisher lists its preferred mode
        // first (the program its mixer's size at 30 frames a second); the others are there for
        // clients that ask for them.
        QMutexLocker locker(&m_formatMutex);
        m_currentFormats.insert(guid, formats[0]);
    }
    {
        QMutexLocker locker(&m_clientMutex);
        // Needed before a stream can start: startStream() and startLoopbackReader() both refuse a
        // device without an entry.
        m_streamCounts.insert(deviceId, {});
    }
    // From here on deviceIdOfGuid() finds the device; a client that starts a stream earlier gets
    // kKernFailure.
    addDevice(device);
    if (!loopback.isEmpty()) {
        startLoopbackReader(deviceId);
    }
    return true;
}

void MacDeviceManager::setLoopbackRoots(const LoopbackRoots& roots)
{
    QMutexLocker locker(&g_loopbackRootsLock);
    g_loopbackRoots = roots;
}

// An empty result just means that the device gets no V4L2 node; its creation goes on.
QString MacDeviceManager::loopbackNodeForNewDevice()
{
    // The user's choice first; else the node sysfs shows (one per program: a node already
    // given to a device of this process is not taken twice).
    const QByteArray chosen = qgetenv("LUMISCOPE_V4L2LOOPBACK_DEVICE");
    if (!chosen.isEmpty()) {
        VEXA_LOG(kTag, LOG_LEVEL_INFO, "v4l2loopback device %s (LUMISCOPE_V4L2LOOPBACK_DEVICE).", chosen.constData());
        return QString::fromLocal8Bit(chosen);
    }
    LoopbackRoots roots;
    {
        QMutexLocker locker(&g_loopbackRootsLock);
        roots = g_loopbackRoots;
    }
    std::vector<LoopbackNode> nodes = listLoopbackNodes(roots, static_cast<int>(getpid()));
    nodes.erase(std::remove_if(nodes.begin(), nodes.end(),
                               [](const LoopbackNode& n) { return isOwnLoopbackNode(n.node); }),
                nodes.end());
    const std::string node = chooseLoopbackNode(nodes);
    if (!node.empty()) {
        VEXA_LOG(kTag, LOG_LEVEL_INFO, "v4l2loopback device %s: the virtual camera is written to it.", node.c_str());
        return QString::fromStdString(node);
    }
    // exchange() returns the old value, so this manager logs the hint once however many devices
    // are created.
    if (!m_loopbackMissingLogged.exchange(true)) {
        VEXA_LOG(kTag, LOG_LEVEL_WARNING,
                 "No free v4l2loopback device (driver %s): programs that read cameras through V4L2 do not see the "
                 "virtual camera. Install v4l2loopback-dkms and load it with: modprobe v4l2loopback "
                 "exclusive_caps=1 card_label=\"Lumiscope Virtual Camera\"",
                 isLoopbackDriverLoaded(roots) ? "loaded" : "not loaded");
    }
    return QString();
}

// Enters the loopback node as a reader with a count of 1; calling it again changes nothing. While
// that entry stands, the device goes on streaming even when its last client leaves.
void MacDeviceManager::startLoopbackReader(const QString& deviceId)
{
    QMutexLocker locker(&m_clientMutex);
    auto it = m_streamCounts.find(deviceId);
    if (it == m_streamCounts.end() || it->contains(kLoopbackReader)) {
        return;
    }
    // Read before the insert: a client may have started a stream since addDevice(), and then
    // streamStart has been sent already.
    const bool first = it->isEmpty();
    it->insert(kLoopbackReader, 1);
    if (first) {
        Q_EMIT streamStart(deviceId);
    }
}

// Removes the assistant's device first, then the reader counts, the mode, the loopback node, and
// the record last. If the assistant refuses, all of these stay as they were.
bool MacDeviceManager::destroyVirtualDevice(const QString& deviceId)
{
    VEXA_TRACE(kTag, LOG_LEVEL_DEBUG2);
    auto* device = dynamic_cast<MacDevice*>(getDeviceDetails(deviceId));
    if (!device) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "The device ID %s does not exist.", deviceId.toUtf8().constData());
        return false;
    }
    const unsigned long long guid = device->getGuid();
    {
        // Under the client mutex, so that no stream of the device starts while it goes.
        QMutexLocker locker(&m_clientMutex);
        if (!m_assistant || !m_assistant->DestroyDevice(guid)) {
            VEXA_LOG(kTag, LOG_LEVEL_ERROR, "Failed to destroy the device which ID is %s",
                     deviceId.toUtf8().constData());
            return false;
        }
        // The device's readers lose their streams with it: its stream ends.
        const bool streaming = !m_streamCounts.value(deviceId).isEmpty();
        // With the entry gone, a late stopStream() or dropClient() finds nothing to count down and
        // does not send a second streamStop.
        m_streamCounts.remove(deviceId);
        if (streaming) {
            Q_EMIT streamStop(deviceId);
        }
    }
    {
        QMutexLocker locker(&m_formatMutex);
        m_currentFormats.remove(guid);
    }
    m_loopbackNodes.remove(deviceId);
    removeDevice(deviceId);
    return true;
}

// Finds the guid by id, then reads the mode kept for it. An unknown id leaves the outputs alone; a
// device without a usable mode sets format to -1. Resolution and frame rate are written on success
// only.
bool MacDeviceManager::getCurrentFormat(const QString& id, VIDEO_FORMAT& format, QSize& resolution,
                                        VexaGstFrameRate& frameRate)
{
    uint64_t guid = 0;
    const QString found = findDeviceId([&](const Medora::VideoDevice& d) {
        const auto* mac = dynamic_cast<const MacDevice*>(&d);
        if (!mac || mac->getId() != id) {
            return false;
        }
        guid = mac->getGuid();
        return true;
    });
    if (found.isEmpty()) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "The device ID %s does not exist.", id.toUtf8().constData());
        return false;
    }
    QMutexLocker locker(&m_formatMutex);
    auto it = m_currentFormats.constFind(guid);
    bool known = it != m_currentFormats.constEnd();
    if (known) {
        switch (it->pixelFormat) {
        case kPixelFormatUYVY: format = VIDEO_FORMAT_UYVY; break;
        case kPixelFormatBGRA: format = VIDEO_FORMAT_BGRA; break;
        case kPixelFormatYUY2: format = VIDEO_FORMAT_YUY2; break;
        default: known = false; break;
        }
    }
    if (!known) {
        format = static_cast<VIDEO_FORMAT>(-1);
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "Failed to get current format of device ID %s", id.toUtf8().constData());
        return false;
    }
    resolution = QSize(it->width, it->height);
    frameRate.setFrameRate(it->frameRateNumerator, it->frameRateDenominator);
    return true;
}

// Hands the change to the assistant first and returns any error code from it unchanged. Once
// accepted, a new frame rate or format is also entered in m_currentFormats, and formatChange is
// sent if it differs from the stored one. Other properties need nothing more here.
int MacDeviceManager::setPropertyState(uint32_t client, uint64_t guid, bool flag, const PropertyAddress& address,
                                       const uint8_t* qualifier, uint32_t qualifierSize, const uint8_t* data,
                                       uint32_t dataSize)
{
    if (!m_assistant) {
        return kKernFailure;
    }
    const int code = m_assistant->SetPropertyState(client, guid, flag, address, qualifier, qualifierSize, data, dataSize);
    if (code != 0) {
        return code;
    }
    if (address.selector == kSelectorFrameRate && dataSize >= 8) {
        gint n = 0;
        gint d = 1;
        // Turns the rate into whole numbers: 25.0 becomes 25/1.
        gst_util_double_to_fraction(rdf64(data, 0), &n, &d);
        VexaDeviceFormat current{};
        {
            QMutexLocker locker(&m_formatMutex);
            auto it = m_currentFormats.find(guid);
            if (it == m_currentFormats.end() || (it->frameRateNumerator == n && it->frameRateDenominator == d)) {
                return 0;
            }
            it->frameRateNumerator = n;
            it->frameRateDenominator = d;
            // Copied so that the lock is released before the signal; a slot may then call
            // getCurrentFormat(), which takes the same mutex.
            current = *it;
        }
        VIDEO_FORMAT format = VIDEO_FORMAT_YUY2;
        QSize size;
        formatOfIndex(current.formatIndex, format, size);
        Q_EMIT formatChange(deviceIdOfGuid(guid), format, QSize(current.width, current.height), VexaGstFrameRate(n, d));
    } else if (address.selector == kSelectorFormatDescription && dataSize >= 4) {
        VIDEO_FORMAT format = VIDEO_FORMAT_YUY2;
        QSize size;
        const uint32_t index = rd32(data, 0);
        // The assistant has already accepted the value, so an index outside the table is answered
        // with success but changes no mode here.
        if (!formatOfIndex(index, format, size)) {
            return 0;
        }
        VexaDeviceFormat current{};
        {
            QMutexLocker locker(&m_formatMutex);
            auto it = m_currentFormats.find(guid);
            if (it == m_currentFormats.end()
                || (it->pixelFormat == pixelFormatOf(format) && QSize(it->width, it->height) == size)) {
                return 0;
            }
            // Index, pixel format and size change together; the frame rate stays. Index 38, for
            // example, stores YUY2 with 1280x720.
            it->formatIndex = index;
            it->pixelFormat = pixelFormatOf(format);
            it->width = size.width();
            it->height = size.height();
            current = *it;
        }
        Q_EMIT formatChange(deviceIdOfGuid(guid), format, size,
                            VexaGstFrameRate(current.frameRateNumerator, current.frameRateDenominator));
    }
    return 0;
}

// Starts the stream in the assistant, then counts it for that client. streamStart goes out for a
// device's first reader only, while clientConnect goes out for each start whose process name can
// be read.
int MacDeviceManager::startStream(uint32_t client, uint64_t guid, uint32_t port, uint32_t scope, uint32_t element)
{
    // The start and its count happen together, under the mutex a device's removal takes, so that
    // every start counted is ended by a stop, a drop or the removal.
    QMutexLocker locker(&m_clientMutex);
    if (!m_assistant) {
        return kKernFailure;
    }
    const QString deviceId = deviceIdOfGuid(guid);
    if (deviceId.isEmpty() || !m_streamCounts.contains(deviceId)) {
        return kKernFailure;
    }
    const int code = m_assistant->StartStream(client, guid, port, scope, element);
    if (code != 0) {
        return code;
    }
    int32_t pid = 0;
    if (m_assistant->GetProcessId(client, pid)) {
        const QString name = processName(pid);
        if (!name.isEmpty()) {
            Q_EMIT clientConnect(deviceId, pid, name);
        }
    }
    QMap<uint32_t, int>& perClient = m_streamCounts[deviceId];
    // Taken before the increment, which would itself make the map non-empty. A client that starts
    // twice has a count of 2 and must stop twice.
    const bool first = perClient.isEmpty();
    ++perClient[client];
    if (first) {
        Q_EMIT streamStart(deviceId);
    }
    return 0;
}

int MacDeviceManager::stopStream(uint32_t client, uint64_t guid, uint32_t scope, uint32_t element)
{
    if (!m_assistant) {
        return kKernFailure;
    }
    // The assistant refuses a stop from a client that has no stream there.
    const int code = m_assistant->StopStream(client, guid, scope, element);
    if (code != 0) {
        return code;
    }
    countStreamDown(client, deviceIdOfGuid(guid));
    return 0;
}

// Takes one stream off the client's count. A device or client that is no longer listed, because a
// removal or drop came first, is left alone, so the count cannot go below zero.
void MacDeviceManager::countStreamDown(uint32_t client, const QString& deviceId)
{
    QMutexLocker locker(&m_clientMutex);
    auto it = m_streamCounts.find(deviceId);
    if (it == m_streamCounts.end() || it->value(client, 0) <= 0) {
        return;
    }
    // With client 3 at 2 and no other reader, the first call leaves 1 and sends nothing; the
    // second removes client 3, empties the map and sends streamStop.
    if (--(*it)[client] == 0) {
        it->remove(client);
        if (it->isEmpty()) {
            Q_EMIT streamStop(deviceId);
        }
    }
}

} // namespace Medora::Lumiscope
