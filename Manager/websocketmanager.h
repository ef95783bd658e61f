// WebsocketManager: the local control server through which other programs on this machine
// drive the application with JSON requests over a WebSocket connection (server name
// "Lumiscope4", port 42667, or the one LUMISCOPE_CONTROL_PORT names). One text frame holds one JSON object with "request-type" and
// "message-id"; every answered request gets one indented JSON reply on the socket that sent
// it, with "message-id", "status" and, on failure, "error".
//
//   client ── text frame ──► onReceiveMessage ── dispatch by "request-type" ──► handler
//                                                                                 │
//     scene manager / settings stores / audio controller / main window hooks ◄────┤
//     signals to the panels (profile, EPTZ, properties, background removal) ◄─────┤
//   client ◄── reply (responseWebsocketClient) ◄───────────────────────────────────┘
//
// The panels push values into the server's registry whenever they compute them (face effect
// list, focus ranges, supported camera properties, the zoom slider value, the EPTZ preset
// thumbnails), and the requests answer from those copies.
//
// Safety: the server listens on the loopback interface only, refuses a peer that is not a
// loopback address, refuses handshakes from web pages (an "Origin" header other than the
// server's own address, which no web page can have) unless the origin is listed in the setting
// "Services/WebSocketAllowedOrigins", limits a frame to kMaxMessageBytes and the clients to
// kMaxClients (a client idle for the idle time-out gives its place up to a newcomer), answers
// a client past its request rate with an error without acting, checks the type of every input
// before a request acts, and frees a socket when it disconnects.
//
// Threads: the sockets (the listening server, its clients, framing, the request rate and the
// idle time-out) live on a thread of their own, so that a busy GUI thread never delays a frame
// or a reply. The cheap reads that need nothing of the GUI thread (the device list, the current
// layout) are answered there at once; every other request is handed to the main thread, and
// requests that may take long (layout switches, effects, keystone) go on from there to the scene
// manager's thread and are answered when they end. A client's later frames wait while one of its
// requests is away, so that each client hears its replies in the order of its requests, while
// other clients are served meanwhile:
//
//   socket thread: frame ─ rate, order ─ cheap read? ─► reply
//        │ the client's request is away: its later frames are held
//        └─► main thread: answerRequest ─ reply ──────────────────────────► socket thread
//                  └─ heavy ─► scene manager's thread: work()
//                  ◄── queued: finishSceneWork ─ reply ───────────────────► socket thread
//                                          ↳ then the client's held frames, in their order
//
// The registry and the handlers live on the main thread and take no lock; what the socket
// thread reads of the settings (rate, time-out, origins) is atomic or locked.
#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QJsonObject>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

class DeviceSettingController;
class QHostAddress;
class QThread;
class QWebSocketCorsAuthenticator;

// One offered 2D face effect: the name shown and the path of its effect configuration file.
struct FACE_EFFECT {
    QString strName;
    QString strFilePath;
};

// The manual focus range of one camera: the highest focus position first, the lowest second.
struct FOCUS_RANGE {
    int nMax = 0;
    int nMin = 0;
};

// One camera property published by the video property panel, in the panel's slider scale.
struct VIDEO_PROPERTY_PARAM {
    int nType = 0;     // CamPropertyType::PropertyType
    QString strName;   // API name; replaced by the name of nType when published
    int nMax = 0;
    int nMin = 0;
    int nDefault = 0;
    int nStep = 1;
    bool bAuto = false; // the camera offers an automatic mode
};

// Background removal of a child (SCENE_CHILD_INFO::nRtxType).
enum RTX_BACKGROUND_REMOVE_TYPE : int {
    RTX_BACKGROUND_REMOVE_TYPE_IMAGE = 0,
    RTX_BACKGROUND_REMOVE_TYPE_TRANSPARENT = 1,
    RTX_BACKGROUND_REMOVE_TYPE_COLOR = 2,
    RTX_BACKGROUND_REMOVE_TYPE_BLUR = 3,
};

class WebsocketManager : public QObject {
    Q_OBJECT
public:
    static constexpr quint16 kDefaultPort = 42667;
    static constexpr int kMaxClients = 16;
    static constexpr qint64 kMaxMessageBytes = 1024 * 1024;
    static constexpr int kLogTextLimit = 512;
    // A client may send kRequestBurst requests at once and kRequestsPerSecond on average;
    // past that its requests are answered "too many requests!" and not acted on.
    static constexpr int kRequestsPerSecond = 100;
    static constexpr int kRequestBurst = 200;
    // When every place is taken, a client that has sent nothing for this long is closed so
    // that a newcomer gets its place.
    static constexpr int kIdleTimeoutMs = 60000;
    static constexpr int kEptzImageSlots = 10;

    // The environment variable that moves the program's server to another port, 0 for a free
    // one that the log names (the tests run every instance so, and a program started by hand
    // beside them keeps 42667 to itself).
    static constexpr const char* kPortVariable = "LUMISCOPE_CONTROL_PORT";
    // The port of kPortVariable when it holds one (0 to 65535), else kDefaultPort.
    static quint16 configuredPort();

    // The one instance of the program, created (and listening) on configuredPort() on the
    // first call.
    static WebsocketManager* singleton();
    // The instance when singleton() has made it, otherwise null; never creates it.
    static WebsocketManager* existing();

    // A server on 127.0.0.1 and the given port (0: a free one, for the tests).
    explicit WebsocketManager(quint16 port = kDefaultPort, QObject* parent = nullptr);
    ~WebsocketManager() override;

    bool isListening() const;
    quint16 serverPort() const;
    int clientCount() const { return m_clientCount.load(); }

    // What the requests ask of the main window and the tray. The program installs them once
    // the main window exists; a request whose call is missing answers an error.
    struct ShellCalls {
        std::function<void()> showMainWindow;      // TrayIconController::showMainWindow
        std::function<void()> raiseToTop;          // LumiscopeV4::raiseToTop
        std::function<void()> closeMainWindow;     // close() on the main window
        std::function<void()> updateZoomSliderPos; // LumiscopeV4::updateZoomSliderPos
        std::function<void()> snapShot;            // LumiscopeV4::snapShot
        std::function<void()> swapSource;          // LumiscopeV4::swapSource
    };
    void setShellCalls(ShellCalls calls);

    // Origins (exact "Origin" header texts) whose web pages may connect; none by default.
    void setAllowedOrigins(const QStringList& origins);
    // The request rate of each client and the idle time-out (the tests shorten them).
    void setRequestRateLimit(int perSecond, int burst);
    void setIdleTimeout(int ms);

    // ---- Registry: values the user interface pushes in ----
    void setFaceEffect(QVector<FACE_EFFECT> effects);
    void addFocusRange(QString childId, FOCUS_RANGE range);
    void updateUiZoomSliderValue(int value);
    // Slots 0 to 9; another number is ignored (and logged).
    void updateEptzImage(int index, QByteArray bytes);
    void addSupportVideoProperty(QString childId, VIDEO_PROPERTY_PARAM param);

    // Whether a peer address is this machine's loopback (IPv4, IPv6 or IPv4-mapped).
    static bool isLocalPeer(const QHostAddress& address);
    // The names of every request type the server answers.
    static QStringList requestTypes();

    // The API name of a camera property code, empty when the code has none.
    static QString videoPropertyName(int type);

    // Reads or writes a camera property of the selected source by its API name (slider
    // scale); see the camera property requests.
    bool getVideoProperty(QString name, int& value, bool& bAuto);
    bool setVideoProperty(QString name, int value, bool bAuto);

    // Sends the reply object as indented JSON in one text frame to the client whose request
    // holds the ticket (the socket thread's handle of a request handed to the main thread); it
    // ends that request, and the client's held frames are answered next.
    void responseWebsocketClient(quint64 ticket, QJsonObject reply);

    // The registry, read by the tests.
    QMap<QString, QList<VIDEO_PROPERTY_PARAM>> supportVideoProperties() const { return m_mapSupportVideoProperty; }
    QVector<FACE_EFFECT> faceEffects() const { return m_vecFaceEffect; }
    int uiZoomSliderValue() const { return m_nUiZoomSliderValue; }

Q_SIGNALS:
    void eptzEnable(bool bEnable);
    void eptzModeChange(int nMode);
    void eptzIndexChange(int nIndex);
    void restoreVideoProperty();
    void backgroundRemoveEnable(bool bEnable);
    void profileChange(QString profile);
    void noiseReductionChange(bool bEnable);
    void backgroundRemoveEffectChange(RTX_BACKGROUND_REMOVE_TYPE type);
    void zoomValueChange(int nValue);
    void refreshEptzImage();

private:
    // The sockets' side, on the socket thread (defined with the frames' handling).
    class Connections;
    // One request being answered (its ticket, inputs, reply and the selected source).
    struct Exchange;
    // What a request type needs before its handler runs: nothing, the selected source (else it
    // answers "scene child not found!"), or the selected source when there is one.
    enum class Needs { Nothing, Source, SourceIfAny };
    // The inputs a request reads, by kind: a present input of another kind is refused with
    // "param wrong!" before the request acts (a missing one reads false, 0 or "").
    enum class Input { Flag, Number, Text };
    struct Route {
        std::function<void(WebsocketManager&, Exchange&)> handler;
        Needs needs;
        QVector<QPair<QString, Input>> inputs;
    };
    // Shared with work on the scene manager's thread, which may end after the server is gone.
    struct Alive {
        std::mutex lock;
        WebsocketManager* server = nullptr;
    };
    static const QMap<QString, Route>& routes();

    // On the socket thread: whether a web page's origin may connect.
    bool originAllowed(const QString& origin, quint16 serverPort) const;
    void sendError(quint64 ticket, QJsonObject& reply, const QString& error);
    // On the main thread: checks a request (admitted, its turn) and runs its handler; the
    // client's next frames wait for the reply, and are let go when the handler sent none.
    void answerRequest(quint64 ticket, QJsonObject request);
    void answerRouted(quint64 ticket, QJsonObject request);
    // On the socket thread: the reply of a cheap read that needs nothing of the main thread
    // (see Connections), or false when the request type is not one of them.
    static bool answerReadHere(const QString& type, QJsonObject& reply);
    // Closes the clients and the server and ends the socket thread (as the program quits).
    void stopServing();
    // A request whose work may take long (graph rebuilds, effects, keystone): `work` runs in
    // the scene manager's thread, and `done` answers on this thread once it has ended. The GUI
    // thread and the other clients are served meanwhile; this client's later requests wait.
    void runOnSceneThread(Exchange& x, std::function<bool()> work,
                          std::function<void(WebsocketManager&, Exchange&, bool)> done);
    void finishSceneWork(Exchange& x, const std::function<void(WebsocketManager&, Exchange&, bool)>& done, bool result);
    // The `done` of a change the side bar must show: answerChanged.
    static std::function<void(WebsocketManager&, Exchange&, bool)> answeredChanged();

    // Replies: "ok" with the given values, an error text, or "ok" after a change the side bar
    // must show (SceneManager::needUpdateTool first).
    void answerOk(Exchange& x, const QJsonObject& values = QJsonObject());
    void answerError(Exchange& x, const QString& error);
    void answerChanged(Exchange& x);
    // Answers that `what` is not available and logs it.
    void refuseUnavailable(Exchange& x, const QString& what);
    // Whether a panel or the main window listens to the signal; when none does, the request
    // answers `what` is not available and logs it.
    bool receiverConnected(Exchange& x, const char* signal, const QString& what);
    // A request a panel carries out: refused while nothing listens to the signal, else the
    // signal is emitted and the request answered "ok".
    void forwardToPanel(Exchange& x, const char* signal, const QString& what, const std::function<void()>& emitSignal);
    // Whether the main window has installed the calls a request needs; refuses when not.
    bool mainWindowInstalled(Exchange& x, bool installed);
    // A main-window action that needs the running graph (snapshot, swap): an error while the graph
    // does not run or the window has not installed the action, else the action and "ok".
    void runWindowActionOnRunningGraph(Exchange& x, const std::function<void()>& action);
    // The settings store of the selected source; null after answering an error.
    DeviceSettingController* sourceStore(Exchange& x);
    // Whether the selected source offers a side-bar function.
    void answerSupport(Exchange& x, int function);

    // Application, profiles, layouts and sources.
    void getDeviceList(Exchange& x);
    void openLumiscopeAp(Exchange& x);
    void closeLumiscopeAp(Exchange& x);
    void isLumiscopeGraphRunning(Exchange& x);
    void getCurrentDevice(Exchange& x);
    void getProfileList(Exchange& x);
    void getCurrentProfile(Exchange& x);
    void setCurrentProfile(Exchange& x);
    void getCurrentLayout(Exchange& x);
    void setCurrentLayout(Exchange& x);
    void getCurrentLayoutDeviceList(Exchange& x);
    void setCurrentDevice(Exchange& x);
    // Beauty filter, face effect and rotation (the support requests are answerSupport).
    void setEnableFilters(Exchange& x);
    void getFiltersValue(Exchange& x);
    void setFiltersValue(Exchange& x);
    void setEnableFaceEffect(Exchange& x);
    void getSupportEffects(Exchange& x);
    void getFaceEffectIndex(Exchange& x);
    void setFaceEffectIndex(Exchange& x);
    void setFlipRotate(Exchange& x);
    // Keystone, zoom and focus.
    void setEnableKeystoneCorrection(Exchange& x);
    void isEnableKeystoneCorrection(Exchange& x);
    void getZoomValue(Exchange& x);
    void setZoomValue(Exchange& x);
    void getSupportFocusMode(Exchange& x);
    void getFocusMode(Exchange& x);
    void setFocusMode(Exchange& x);
    void getManualFocusRange(Exchange& x);
    void getManualFocusValue(Exchange& x);
    void setManualFocusValue(Exchange& x);
    // Snapshot, swap and EPTZ.
    void takeSnapshot(Exchange& x);
    void swapSource(Exchange& x);
    void setEnableEptz(Exchange& x);
    void getEptzPresetIndex(Exchange& x);
    void setEptzPresetIndex(Exchange& x);
    void getEptzMode(Exchange& x);
    void setEptzMode(Exchange& x);
    void getEptzImage(Exchange& x);
    void updateEptzImageRequest(Exchange& x);
    // Camera properties.
    void getSupportVideoProperty(Exchange& x);
    void getVideoPropertyRequest(Exchange& x);
    void setVideoPropertyRequest(Exchange& x);
    void restoreVideoPropertyRequest(Exchange& x);
    // Background removal and noise reduction.
    void isSupportBackgroundRemove(Exchange& x);
    void setEnableBackgroundRemove(Exchange& x);
    void getBackgroundRemoveMode(Exchange& x);
    void setBackgroundRemoveMode(Exchange& x);
    void setEnableAiNoiseReduction(Exchange& x);
    void isEnableAiNoiseReduction(Exchange& x);

    // Whether the selected child's capability profile lists the side-bar function.
    static bool childSupports(const QString& childId, int function);

    QThread* m_socketThread = nullptr;
    Connections* m_connections = nullptr;
    quint16 m_port = 0;
    bool m_listening = false;
    std::atomic<int> m_clientCount{0};
    QMap<QString, QList<VIDEO_PROPERTY_PARAM>> m_mapSupportVideoProperty;
    QVector<FACE_EFFECT> m_vecFaceEffect;
    QMap<QString, FOCUS_RANGE> m_mapFocusRange;
    int m_nUiZoomSliderValue = 0;
    std::array<QByteArray, kEptzImageSlots> m_arrEptzImage;

    std::shared_ptr<Alive> m_alive;
    mutable std::mutex m_originsLock;
    QStringList m_allowedOrigins;
    std::atomic<int> m_requestsPerSecond{kRequestsPerSecond};
    std::atomic<int> m_requestBurst{kRequestBurst};
    std::atomic<int> m_idleTimeoutMs{kIdleTimeoutMs};
    QString m_requestType; // the request being answered, for the log
    // The client whose request the main thread answers now, and whether it has its reply or
    // its work went to the scene manager's thread (else it is let go without one).
    quint64 m_answering = 0;
    bool m_answered = false;
    ShellCalls m_shell;
};

Q_DECLARE_METATYPE(RTX_BACKGROUND_REMOVE_TYPE)
