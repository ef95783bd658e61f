// The virtual camera service (named after the platform it was first written for).
//
//   camera clients ──SOCK_SEQPACKET──▶ server thread ──▶ protocol stubs ──▶ this manager
//                                                        (VirtualCameraProtocol)  │
//   watchdog thread: drops clients whose connection closed                         ▼
//   vexavirtualvideosink ──PushDataToDeviceInputStream──▶ Assistant ──▶ shared-memory ring
//                                                                    └──▶ v4l2loopback node
//
// On Linux the service listens on a Unix socket in $XDG_RUNTIME_DIR (0700), accepts only
// peers of the same user and takes a client's process id from the socket (SO_PEERCRED).
#pragma once

#include <QMap>
#include <QMutex>
#include <atomic>
#include <memory>
#include <string>

#include "DeviceManager.h"
#include "dalrelay/Assistant.h"
#include "dalrelay/LoopbackDevices.h"

class VexaThread;

namespace Medora::Lumiscope {

class MEDIAFORGE_EXPORT MacDeviceManager : public DeviceManager {
    Q_OBJECT
public:
    MacDeviceManager();
    ~MacDeviceManager() override;

    bool getCurrentFormat(const QString& id, VIDEO_FORMAT& format, QSize& resolution,
                          VexaGstFrameRate& frameRate) override;
    bool initialize() override;
    void deinitialize() override;
    bool createVirtualDevice(const QString& id, const QString& name, const Medora::VideoProperty& property,
                             QString& deviceId) override;
    bool destroyVirtualDevice(const QString& deviceId) override;
    QString getFormatedId(const QString& id) override;

    CMIO::DPA::VEXAVideo::Server::Assistant* getInternalManager();
    bool getConvertedVideoProperty(const Medora::VideoProperty& property,
                                   CMIO::DPA::VEXAVideo::VexaDeviceFormat** formats, unsigned int& count);

    // Message handlers of the manager itself (the others go straight to the assistant).
    int setPropertyState(uint32_t client, uint64_t guid, bool flag,
                         const CMIO::DPA::VEXAVideo::PropertyAddress& address, const uint8_t* qualifier,
                         uint32_t qualifierSize, const uint8_t* data, uint32_t dataSize);
    int startStream(uint32_t client, uint64_t guid, uint32_t port, uint32_t scope, uint32_t element);
    int stopStream(uint32_t client, uint64_t guid, uint32_t scope, uint32_t element);
    // Takes a client off the service: its streams end as if it had stopped them.
    void dropClient(uint32_t client);

    // The socket the service listens on (empty while stopped).
    QString socketPath() const;

    // Where v4l2loopback nodes are looked for (sysfs, /proc, /dev); tests give a tree of their
    // own. A device published later takes LUMISCOPE_V4L2LOOPBACK_DEVICE where that is set, else
    // the node the roots show (LoopbackDevices.h), which then counts as a reader for as long as
    // the device is published.
    static void setLoopbackRoots(const CMIO::DPA::VEXAVideo::Server::LoopbackRoots& roots);
    // The node the device's frames go to as well (empty: none).
    QString loopbackNode(const QString& deviceId) const { return m_loopbackNodes.value(deviceId); }

Q_SIGNALS:
    // Emitted (on the stopping thread) before the assistant goes: whoever holds the assistant
    // pointer lets go of it before returning.
    void serviceStopping();

public:
    static QString serviceName();

    // The mode table: format index of a format and size (-1 when not offered).
    static int formatIndexOf(VIDEO_FORMAT format, QSize size);
    static bool formatOfIndex(uint32_t index, VIDEO_FORMAT& format, QSize& size);

private:
    static int serverThreadFunc(void* self);
    static int watchdogThreadFunc(void* self);
    void serve();
    void watch();
    QString deviceIdOfGuid(uint64_t guid);
    void republishDevices();
    void countStreamDown(uint32_t client, const QString& deviceId);
    QString loopbackNodeForNewDevice();
    void startLoopbackReader(const QString& deviceId);

    std::atomic<bool> m_running{false};
    VexaThread* m_serverThread = nullptr;
    VexaThread* m_watchdogThread = nullptr;
    int m_listenFd = -1;
    int m_wakeFd = -1;
    mutable QMutex m_socketPathMutex;
    std::string m_socketPath;
    std::unique_ptr<CMIO::DPA::VEXAVideo::Server::Assistant> m_assistant;
    QMutex m_formatMutex;
    QMap<unsigned long long, CMIO::DPA::VEXAVideo::VexaDeviceFormat> m_currentFormats;
    // clientConnect, streamStart and streamStop go out under it, so that they keep the order of
    // the counts they report; their receivers are queued connections, none calls back into the
    // service from the emitting thread.
    QMutex m_clientMutex;
    // Open streams per device and client: a client can only stop what it started.
    QMap<QString, QMap<uint32_t, int>> m_streamCounts;
    // Device id -> the v4l2loopback node its frames are written to.
    QMap<QString, QString> m_loopbackNodes;
    std::atomic<bool> m_loopbackMissingLogged{false};
};

} // namespace Medora::Lumiscope
