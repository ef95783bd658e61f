// VirtualCameraEventHandler: the relay between the engine's virtual camera service and the
// scene manager. It lives on a thread of its own, receives the service's streamStart,
// streamStop and formatChange signals there, queues one command per signal and has the scene
// manager drain the queue on that thread, so that the waits of the command handling (pending
// graph events, graph restarts) never block the service or the main thread.
#pragma once

#include <QList>
#include <QMetaObject>
#include <QMutex>
#include <QObject>
#include <QSize>
#include <QString>
#include <QThread>

#include <atomic>

#include "VexaGstCommon.h"
#include "VexaGstParam.h"

enum VIRTUAL_DEVICE_COMMAND_TYPE {
    VIRTUAL_DEVICE_COMMAND_TYPE_START = 0,
    VIRTUAL_DEVICE_COMMAND_TYPE_STOP = 1,
    VIRTUAL_DEVICE_COMMAND_TYPE_CHANGE = 2,
    VIRTUAL_DEVICE_COMMAND_TYPE_REBUILD = 3, // handled, never queued by the relay
};

struct VIRTUAL_DEVICE_COMMAND {
    QString strDeviceId;
    int nType = VIRTUAL_DEVICE_COMMAND_TYPE_START;
    QSize resolution{-1, -1};
    VexaGstFrameRate frameRate;
};

class VirtualCameraEventHandler : public QObject {
    Q_OBJECT
public:
    static VirtualCameraEventHandler* singleton();

    // Connects the service's signals (queued) and starts the relay's thread.
    void connectSignals();
    // Disconnects and ends the relay's thread (asked to quit, waited for a bounded time).
    void disConnectSignals();

    // Appends a command (any thread) and has the scene manager drain the queue on the relay's
    // thread.
    void queueCommand(const VIRTUAL_DEVICE_COMMAND& command);
    // The queued commands, handed over and removed from the queue.
    QList<VIRTUAL_DEVICE_COMMAND> takeCommands();
    bool hasCommands();
    QThread* relayThread() { return &m_thread; }
    // From the start of disConnectSignals until the next connectSignals: commands are dropped
    // and the window steps of a command being handled are given up.
    bool isStopping() const { return m_stopping; }
    // The same for the relay when one exists (none is made for the question).
    static bool relayStopping();

    // How long disConnectSignals waits for a command being handled before it gives up.
    static constexpr int kStopWaitMs = 10000;

public Q_SLOTS:
    void onStreamStart(QString id);
    void onStreamStop(QString id);
    void onFormatChange(QString id, VIDEO_FORMAT format, QSize resolution, VexaGstFrameRate frameRate);

private:
    explicit VirtualCameraEventHandler(QObject* parent = nullptr);
    void drain();

    QMutex m_lockCommands;
    QList<VIRTUAL_DEVICE_COMMAND> m_listCommand;
    QThread m_thread;
    QList<QMetaObject::Connection> m_connections;
    std::atomic<bool> m_stopping{false};
};
