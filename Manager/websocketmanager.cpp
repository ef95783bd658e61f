#include "websocketmanager.h"

#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QMetaMethod>
#include <QMutex>
#include <QMutexLocker>
#include <QWebSocket>
#include <QWebSocketCorsAuthenticator>
#include <QWebSocketServer>

#include <cmath>
#include <limits>

#include "AudioController.h"
#include "DeviceInfoController.h"
#include "DeviceManager.h"
#include "DeviceSettingController.h"
#include "GlobalSettingController.h"
#include "SceneManager.h"
#include "ServiceSettings.h"

Q_LOGGING_CATEGORY(lcWebsocket, "lumi.websocket")

namespace {

WebsocketManager* pWebsocketManager = nullptr;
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

const char* const kRtxModeWords[] = {"file", "transparency", "color", "blur"};

// One camera property's accessors in the per-source settings store.
struct PropertyAccess {
    int (DeviceSettingController::*getValue)();
    void (DeviceSettingController::*setValue)(int);
    int (DeviceSettingController::*getAuto)();   // null: the store keeps no automatic flag
    void (DeviceSettingController::*setAuto)(int);
};

const QMap<QString, PropertyAccess>& propertyAccessors()
{
    using D = DeviceSettingController;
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

const QString kAntiFlicker = QStringLiteral("antiFlicker");

} // namespace

// ---------------------------------------------------------------------------------------------
// Creation and connections

WebsocketManager* WebsocketManager::singleton()
{
    QMutexLocker locker(&m_Lock);
    if (!pWebsocketManager) {
        pWebsocketManager = new WebsocketManager(kDefaultPort);
    }
    return pWebsocketManager;
}

WebsocketManager* WebsocketManager::existing()
{
    QMutexLocker locker(&m_Lock);
    return pWebsocketManager;
}

WebsocketManager::WebsocketManager(quint16 port, QObject* parent) : QObject(parent)
{
    qRegisterMetaType<RTX_BACKGROUND_REMOVE_TYPE>("RTX_BACKGROUND_REMOVE_TYPE");
    m_allowedOrigins = ServiceSettings::value(QStringLiteral("WebSocketAllowedOrigins"), QStringList()).toStringList();
    m_pWebSocketServer = new QWebSocketServer(QStringLiteral("Lumiscope4"), QWebSocketServer::NonSecureMode, this);
    m_pWebSocketServer->setMaxPendingConnections(kMaxClients);
    connect(m_pWebSocketServer, &QWebSocketServer::newConnection, this, &WebsocketManager::onNewConnection);
    connect(m_pWebSocketServer, &QWebSocketServer::originAuthenticationRequired, this,
            &WebsocketManager::onOriginAuthenticationRequired, Qt::DirectConnection);
    // Other programs of this machine only: never an outside interface.
    if (!m_pWebSocketServer->listen(QHostAddress::LocalHost, port)) {
        qCWarning(lcWebsocket) << "m_pWebSocketServer listen fail!" << m_pWebSocketServer->errorString();
        return;
    }
    qCInfo(lcWebsocket) << "listening on 127.0.0.1 port" << m_pWebSocketServer->serverPort();
}

WebsocketManager::~WebsocketManager()
{
    for (QWebSocket* socket : qAsConst(m_clients)) {
        socket->disconnect(this);
        socket->abort();
        delete socket;
    }
    m_clients.clear();
    delete m_pWebSocketServer;
}

bool WebsocketManager::isListening() const
{
    return m_pWebSocketServer && m_pWebSocketServer->isListening();
}

quint16 WebsocketManager::serverPort() const
{
    return m_pWebSocketServer ? m_pWebSocketServer->serverPort() : 0;
}

void WebsocketManager::setShellCalls(ShellCalls calls)
{
    m_shell = std::move(calls);
}

void WebsocketManager::setAllowedOrigins(const QStringList& origins)
{
    m_allowedOrigins = origins;
}

bool WebsocketManager::isLocalPeer(const QHostAddress& address)
{
    bool mapped = false;
    const quint32 v4 = address.toIPv4Address(&mapped);
    if (mapped) {
        return QHostAddress(v4).isLoopback();
    }
    return address.isLoopback();
}

void WebsocketManager::onOriginAuthenticationRequired(QWebSocketCorsAuthenticator* authenticator)
{
    // Programs send no origin; a browser always does, and a web page must not drive the camera.
    const QString origin = authenticator->origin();
    const bool allowed = origin.isEmpty() || m_allowedOrigins.contains(origin);
    if (!allowed) {
        qCWarning(lcWebsocket) << "refused a connection from the web origin" << capped(origin);
    }
    authenticator->setAllowed(allowed);
}

void WebsocketManager::onNewConnection()
{
    QWebSocket* socket = m_pWebSocketServer->nextPendingConnection();
    if (!socket) {
        qCWarning(lcWebsocket) << "!socket";
        return;
    }
    qCInfo(lcWebsocket) << "connect address = " << socket->peerAddress().toString();
    qCInfo(lcWebsocket) << "connect peer port = " << socket->peerPort();
    if (!isLocalPeer(socket->peerAddress())) {
        qCWarning(lcWebsocket) << "refused the peer" << socket->peerAddress().toString() << ": not a local program";
        socket->close(QWebSocketProtocol::CloseCodePolicyViolated, QStringLiteral("local programs only"));
        socket->deleteLater();
        return;
    }
    if (m_clients.size() >= kMaxClients) {
        qCWarning(lcWebsocket) << "refused a client: already" << m_clients.size() << "clients";
        socket->close(QWebSocketProtocol::CloseCodeAbnormalDisconnection, QStringLiteral("too many clients"));
        socket->deleteLater();
        return;
    }
    socket->setMaxAllowedIncomingMessageSize(kMaxMessageBytes);
    socket->setMaxAllowedIncomingFrameSize(kMaxMessageBytes);
    m_clients.insert(socket);
    connect(socket, &QWebSocket::textMessageReceived, this, &WebsocketManager::onReceiveMessage);
    connect(socket, &QWebSocket::disconnected, this, [this, socket] {
        m_clients.remove(socket);
        socket->deleteLater();
    });
}

// ---------------------------------------------------------------------------------------------
// Frames and replies

const QMap<QString, WebsocketManager::Handler>& WebsocketManager::handlers()
{
    using W = WebsocketManager;
    static const QMap<QString, Handler> table = {
        {QStringLiteral("getDeviceList"), &W::getDeviceList},
        {QStringLiteral("openLumiscopeAp"), &W::openLumiscopeAp},
        {QStringLiteral("closeLumiscopeAp"), &W::closeLumiscopeAp},
        {QStringLiteral("isLumiscopeGraphRunning"), &W::isLumiscopeGraphRunning},
        {QStringLiteral("getCurrentDevice"), &W::getCurrentDevice},
        {QStringLiteral("getProfileList"), &W::getProfileList},
        {QStringLiteral("getCurrentProfile"), &W::getCurrentProfile},
        {QStringLiteral("setCurrentProfile"), &W::setCurrentProfile},
        {QStringLiteral("getCurrentLayout"), &W::getCurrentLayout},
        {QStringLiteral("setCurrentLayout"), &W::setCurrentLayout},
        {QStringLiteral("getCurrentLayoutDeviceList"), &W::getCurrentLayoutDeviceList},
        {QStringLiteral("setCurrentDevice"), &W::setCurrentDevice},
        {QStringLiteral("isSupportFilters"), &W::isSupportFilters},
        {QStringLiteral("setEnableFilters"), &W::setEnableFilters},
        {QStringLiteral("getFiltersValue"), &W::getFiltersValue},
        {QStringLiteral("setFiltersValue"), &W::setFiltersValue},
        {QStringLiteral("isSupportFaceEffect"), &W::isSupportFaceEffect},
        {QStringLiteral("setEnableFaceEffect"), &W::setEnableFaceEffect},
        {QStringLiteral("getSupportEffects"), &W::getSupportEffects},
        {QStringLiteral("getFaceEffectIndex"), &W::getFaceEffectIndex},
        {QStringLiteral("setFaceEffectIndex"), &W::setFaceEffectIndex},
        {QStringLiteral("setFlipRotate"), &W::setFlipRotate},
        {QStringLiteral("isSupportKeystoneCorrection"), &W::isSupportKeystoneCorrection},
        {QStringLiteral("setEnableKeystoneCorrection"), &W::setEnableKeystoneCorrection},
        {QStringLiteral("isEnableKeystoneCorrection"), &W::isEnableKeystoneCorrection},
        {QStringLiteral("getZoomValue"), &W::getZoomValue},
        {QStringLiteral("setZoomValue"), &W::setZoomValue},
        {QStringLiteral("getSupportFocusMode"), &W::getSupportFocusMode},
        {QStringLiteral("getFocusMode"), &W::getFocusMode},
        {QStringLiteral("setFocusMode"), &W::setFocusMode},
        {QStringLiteral("getManualFocusRange"), &W::getManualFocusRange},
        {QStringLiteral("getManualFocusValue"), &W::getManualFocusValue},
        {QStringLiteral("setManualFocusValue"), &W::setManualFocusValue},
        {QStringLiteral("takeSnapshot"), &W::takeSnapshot},
        {QStringLiteral("swapSource"), &W::swapSource},
        {QStringLiteral("isSupportEptz"), &W::isSupportEptz},
        {QStringLiteral("setEnableEptz"), &W::setEnableEptz},
        {QStringLiteral("getEptzPresetIndex"), &W::getEptzPresetIndex},
        {QStringLiteral("setEptzPresetIndex"), &W::setEptzPresetIndex},
        {QStringLiteral("getEptzMode"), &W::getEptzMode},
        {QStringLiteral("setEptzMode"), &W::setEptzMode},
        {QStringLiteral("getEptzImage"), &W::getEptzImage},
        {QStringLiteral("updateEptzImage"), &W::updateEptzImageRequest},
        {QStringLiteral("getSupportVideoProperty"), &W::getSupportVideoProperty},
        {QStringLiteral("getVideoProperty"), &W::getVideoPropertyRequest},
        {QStringLiteral("setVideoProperty"), &W::setVideoPropertyRequest},
        {QStringLiteral("restoreVideoProperty"), &W::restoreVideoPropertyRequest},
        {QStringLiteral("isSupportBackgroundRemove"), &W::isSupportBackgroundRemove},
        {QStringLiteral("setEnableBackgroundRemove"), &W::setEnableBackgroundRemove},
        {QStringLiteral("getBackgroundRemoveMode"), &W::getBackgroundRemoveMode},
        {QStringLiteral("setBackgroundRemoveMode"), &W::setBackgroundRemoveMode},
        {QStringLiteral("setEnableAiNoiseReduction"), &W::setEnableAiNoiseReduction},
        {QStringLiteral("isEnableAiNoiseReduction"), &W::isEnableAiNoiseReduction},
    };
    return table;
}

QStringList WebsocketManager::requestTypes()
{
    return handlers().keys();
}

void WebsocketManager::onReceiveMessage(const QString& message)
{
    qCInfo(lcWebsocket) << "message = " << capped(message);
    auto* socket = qobject_cast<QWebSocket*>(sender());
    if (!socket) {
        qCWarning(lcWebsocket) << "!socket";
        return;
    }

    QJsonObject request = QJsonDocument::fromJson(message.toUtf8()).object();
    QJsonObject reply;
    if (request.isEmpty()) {
        // Not a JSON object, or an empty one: the client hears why instead of waiting.
        qCWarning(lcWebsocket) << "jsonObjectRequest isEmpty";
        reply.insert(QStringLiteral("message-id"), 0);
        sendError(socket, reply, QStringLiteral("invalid json"));
        return;
    }

    const QJsonValue idValue = request.take(QStringLiteral("message-id"));
    bool ok = false;
    const int messageId = idValue.isString() ? idValue.toString().toInt(&ok, 10) : 0;
    reply.insert(QStringLiteral("message-id"), ok ? messageId : 0);

    if (!request.contains(QStringLiteral("request-type"))) {
        qCWarning(lcWebsocket) << "no request-type";
        sendError(socket, reply, QStringLiteral("no request-type"));
        return;
    }
    const QString type = readString(request, QStringLiteral("request-type"));
    request.remove(QStringLiteral("request-type"));

    const auto it = handlers().constFind(type);
    if (it == handlers().constEnd()) {
        qCWarning(lcWebsocket) << "invalid request" << capped(type);
        sendError(socket, reply, QStringLiteral("invalid request"));
        return;
    }
    (this->*it.value())(socket, request, reply);
}

void WebsocketManager::responseWebsocketClient(QWebSocket* socket, QJsonObject reply)
{
    if (!socket) {
        qCWarning(lcWebsocket) << "!socket";
        return;
    }
    const QString text = QString::fromUtf8(QJsonDocument(reply).toJson());
    socket->sendTextMessage(text);
    qInfo().noquote() << " onReceiveMessage sendTextMessage = " + capped(text);
}

void WebsocketManager::sendError(QWebSocket* socket, QJsonObject& reply, const QString& error)
{
    reply.insert(kStatus, QStringLiteral("error"));
    reply.insert(kError, error);
    responseWebsocketClient(socket, reply);
}

bool WebsocketManager::receiverConnected(QWebSocket* socket, QJsonObject& reply, const char* signal,
                                         const QString& what)
{
    const int index = metaObject()->indexOfSignal(QMetaObject::normalizedSignature(signal).constData());
    if (index >= 0 && isSignalConnected(metaObject()->method(index))) {
        return true;
    }
    qCWarning(lcWebsocket) << what << "is not available in this build: request refused";
    sendError(socket, reply, what + QStringLiteral(" is not available"));
    return false;
}

bool WebsocketManager::shellCallInstalled(QWebSocket* socket, QJsonObject& reply, const std::function<void()>& call,
                                          const QString& what)
{
    if (call) {
        return true;
    }
    qCWarning(lcWebsocket) << what << "is not available in this build: request refused";
    sendError(socket, reply, what + QStringLiteral(" is not available"));
    return false;
}

bool WebsocketManager::childSupports(const QString& childId, int function)
{
    DeviceInfoController* info = SceneManager::singleton()->getDeviceInfo(childId);
    return info && info->mSupportFunction.contains(function);
}

// ---------------------------------------------------------------------------------------------
// Registry

void WebsocketManager::setFaceEffect(QVector<FACE_EFFECT> effects)
{
    m_vecFaceEffect = std::move(effects);
}

void WebsocketManager::addFocusRange(QString childId, FOCUS_RANGE range)
{
    m_mapFocusRange.insert(childId, range);
}

void WebsocketManager::updateUiZoomSliderValue(int value)
{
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
    QList<VIDEO_PROPERTY_PARAM>& list = m_mapSupportVideoProperty[childId];
    param.strName = videoPropertyName(param.nType);
    if (param.strName.isEmpty()) {
        return;
    }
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
    SCENE_CHILD_INFO child;
    if (!currentChild(child)) {
        return false;
    }
    DeviceSettingController* store = settingOf(child.strChildId);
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
    SCENE_CHILD_INFO child;
    if (!currentChild(child)) {
        return false;
    }
    DeviceSettingController* store = settingOf(child.strChildId);
    if (!store) {
        return false;
    }
    const auto entry = m_mapSupportVideoProperty.constFind(child.strChildId);
    if (entry == m_mapSupportVideoProperty.constEnd()) {
        return false;
    }
    if (bAuto) {
        bool offered = false;
        for (const VIDEO_PROPERTY_PARAM& record : entry.value()) {
            offered = offered || (record.strName == name && record.bAuto);
        }
        bAuto = offered;
    }
    if (name == kAntiFlicker) {
        store->setWebCamParameterPowerLineFrequency(value);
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

void WebsocketManager::getDeviceList(QWebSocket* socket, QJsonObject&, QJsonObject& reply)
{
    reply.insert(kStatus, kOk);
    QJsonArray devices;
    for (const DEVICE_INFO& device : DeviceManager::singleton()->getDeviceList()) {
        devices.append(QJsonObject{{QStringLiteral("id"), device.strPath}, {QStringLiteral("name"), device.strDisplayName}});
    }
    reply.insert(QStringLiteral("devices"), devices);
    responseWebsocketClient(socket, reply);
}

void WebsocketManager::openLumiscopeAp(QWebSocket* socket, QJsonObject&, QJsonObject& reply)
{
    if (!shellCallInstalled(socket, reply, m_shell.showMainWindow, QStringLiteral("the main window"))
        || !shellCallInstalled(socket, reply, m_shell.raiseToTop, QStringLiteral("the main window"))) {
        return;
    }
    m_shell.showMainWindow();
    m_shell.raiseToTop();
    responseWebsocketClient(socket, reply);
}

void WebsocketManager::closeLumiscopeAp(QWebSocket* socket, QJsonObject&, QJsonObject& reply)
{
    if (!shellCallInstalled(socket, reply, m_shell.closeMainWindow, QStringLiteral("the main window"))) {
        return;
    }
    m_shell.closeMainWindow();
    responseWebsocketClient(socket, reply);
}

void WebsocketManager::isLumiscopeGraphRunning(QWebSocket* socket, QJsonObject&, QJsonObject& reply)
{
    reply.insert(kStatus, kOk);
    reply.insert(QStringLiteral("running"), SceneManager::singleton()->isGraphExist());
    responseWebsocketClient(socket, reply);
}

void WebsocketManager::getCurrentDevice(QWebSocket* socket, QJsonObject&, QJsonObject& reply)
{
    SCENE_CHILD_INFO child;
    if (!currentChild(child)) {
        sendError(socket, reply, QStringLiteral("device not found!"));
        return;
    }
    reply.insert(kStatus, kOk);
    reply.insert(QStringLiteral("id"), child.strChildId);
    responseWebsocketClient(socket, reply);
}

void WebsocketManager::getProfileList(QWebSocket* socket, QJsonObject&, QJsonObject& reply)
{
    reply.insert(kStatus, kOk);
    QJsonArray profiles;
    for (const QString& name : GlobalSettingController::singleton()->getProfileList()) {
        profiles.append(QJsonObject{{QStringLiteral("name"), name}});
    }
    reply.insert(QStringLiteral("profiles"), profiles);
    responseWebsocketClient(socket, reply);
}

void WebsocketManager::getCurrentProfile(QWebSocket* socket, QJsonObject&, QJsonObject& reply)
{
    reply.insert(kStatus, kOk);
    reply.insert(QStringLiteral("name"), GlobalSettingController::singleton()->getCurrentProfile());
    responseWebsocketClient(socket, reply);
}

void WebsocketManager::setCurrentProfile(QWebSocket* socket, QJsonObject& request, QJsonObject& reply)
{
    const QString name = readString(request, QStringLiteral("name"));
    GlobalSettingController* settings = GlobalSettingController::singleton();
    if (name == settings->getCurrentProfile()) {
        reply.insert(kStatus, kOk);
        responseWebsocketClient(socket, reply);
        return;
    }
    if (!settings->getProfileList().contains(name, Qt::CaseSensitive)) {
        sendError(socket, reply, QStringLiteral("profile not found!"));
        return;
    }
    // The profile panel switches the profile, as a click in its list does.
    if (!receiverConnected(socket, reply, "profileChange(QString)", QStringLiteral("the profile panel"))) {
        return;
    }
    emit profileChange(name);
    reply.insert(kStatus, kOk);
    responseWebsocketClient(socket, reply);
}

void WebsocketManager::getCurrentLayout(QWebSocket* socket, QJsonObject&, QJsonObject& reply)
{
    const int index = SceneManager::singleton()->getCurrentSceneIndex();
    if (index < 0) {
        sendError(socket, reply, QStringLiteral("not select layout!"));
        return;
    }
    reply.insert(kStatus, kOk);
    reply.insert(QStringLiteral("index"), index);
    responseWebsocketClient(socket, reply);
}

void WebsocketManager::setCurrentLayout(QWebSocket* socket, QJsonObject& request, QJsonObject& reply)
{
    const int index = readInt(request, QStringLiteral("index"));
    if (!SceneManager::singleton()->setCurrentSceneIndex(index, true)) {
        sendError(socket, reply, QStringLiteral("out of range!"));
        return;
    }
    emitNeedUpdateTool();
    reply.insert(kStatus, kOk);
    responseWebsocketClient(socket, reply);
}

void WebsocketManager::getCurrentLayoutDeviceList(QWebSocket* socket, QJsonObject&, QJsonObject& reply)
{
    SceneManager* scenes = SceneManager::singleton();
    const int index = scenes->getCurrentSceneIndex();
    const QVector<SCENE_INFO> info = scenes->getSceneInfo();
    const QList<DEVICE_INFO> devices = DeviceManager::singleton()->getDeviceList();
    if (index < 0 || index >= info.size()) {
        sendError(socket, reply, QStringLiteral("not select layout!"));
        return;
    }
    reply.insert(kStatus, kOk);
    QJsonArray list;
    for (const SCENE_CHILD_INFO& child : info.at(index).childList) {
        QJsonObject entry{{QStringLiteral("id"), child.strChildId}};
        for (const DEVICE_INFO& device : devices) {
            if (device.strPath == child.strChildId) {
                entry.insert(QStringLiteral("name"), device.strDisplayName);
                break;
            }
        }
        list.append(entry);
    }
    reply.insert(QStringLiteral("devices"), list);
    responseWebsocketClient(socket, reply);
}

void WebsocketManager::setCurrentDevice(QWebSocket* socket, QJsonObject& request, QJsonObject& reply)
{
    SceneManager* scenes = SceneManager::singleton();
    const QString id = readString(request, QStringLiteral("id"));
    const int sceneIndex = scenes->getCurrentSceneIndex();
    const int childIndex = scenes->getCurrentChildIndex();
    const QVector<SCENE_INFO> info = scenes->getSceneInfo();
    if (id.isEmpty() || sceneIndex < 0 || childIndex < 0 || sceneIndex >= info.size()
        || childIndex >= info.at(sceneIndex).childList.size()) {
        sendError(socket, reply, QStringLiteral("out of range!"));
        return;
    }
    bool found = false;
    const QVector<SCENE_CHILD_INFO>& children = info.at(sceneIndex).childList;
    for (int i = 0; i < children.size(); ++i) {
        if (children.at(i).strChildId == id) {
            scenes->setCurrentChildIndex(i);
            found = true;
        }
    }
    if (!found) {
        sendError(socket, reply, QStringLiteral("device not found!"));
        return;
    }
    reply.insert(kStatus, kOk);
    responseWebsocketClient(socket, reply);
}

// ---------------------------------------------------------------------------------------------
// Beauty filter, face effect and rotation

void WebsocketManager::isSupportFilters(QWebSocket* socket, QJsonObject&, QJsonObject& reply)
{
    SCENE_CHILD_INFO child;
    reply.insert(kStatus, kOk);
    reply.insert(QStringLiteral("support"), currentChild(child) && childSupports(child.strChildId, kFuncBeautyFilter));
    responseWebsocketClient(socket, reply);
}

void WebsocketManager::setEnableFilters(QWebSocket* socket, QJsonObject& request, QJsonObject& reply)
{
    SCENE_CHILD_INFO child;
    if (!currentChild(child)) {
        sendError(socket, reply, kChildNotFound);
        return;
    }
    const bool enable = readBool(request, QStringLiteral("enable"));
    SceneManager::singleton()->updateSceneChildFaceEffect(child.strChildId, enable, child.nBeautyFaceSmooth,
                                                          child.nBeautyFaceWhite);
    emitNeedUpdateTool();
    reply.insert(kStatus, kOk);
    responseWebsocketClient(socket, reply);
}

void WebsocketManager::getFiltersValue(QWebSocket* socket, QJsonObject&, QJsonObject& reply)
{
    SCENE_CHILD_INFO child;
    if (!currentChild(child)) {
        sendError(socket, reply, kChildNotFound);
        return;
    }
    reply.insert(kStatus, kOk);
    reply.insert(QStringLiteral("enable"), child.bBeautyFaceOn);
    reply.insert(QStringLiteral("skintone"), child.nBeautyFaceWhite);
    reply.insert(QStringLiteral("smooth"), child.nBeautyFaceSmooth);
    responseWebsocketClient(socket, reply);
}

void WebsocketManager::setFiltersValue(QWebSocket* socket, QJsonObject& request, QJsonObject& reply)
{
    SCENE_CHILD_INFO child;
    if (!currentChild(child)) {
        sendError(socket, reply, kChildNotFound);
        return;
    }
    // The filter's levels and the panel's sliders run from 0 to 100.
    const int skintone = qBound(0, readInt(request, QStringLiteral("skintone")), 100);
    const int smooth = qBound(0, readInt(request, QStringLiteral("smooth")), 100);
    SceneManager::singleton()->updateSceneChildFaceEffect(child.strChildId, child.bBeautyFaceOn, smooth, skintone);
    emitNeedUpdateTool();
    reply.insert(kStatus, kOk);
    responseWebsocketClient(socket, reply);
}

void WebsocketManager::isSupportFaceEffect(QWebSocket* socket, QJsonObject&, QJsonObject& reply)
{
    SCENE_CHILD_INFO child;
    reply.insert(kStatus, kOk);
    reply.insert(QStringLiteral("support"), currentChild(child) && childSupports(child.strChildId, kFuncFace2d));
    responseWebsocketClient(socket, reply);
}

void WebsocketManager::setEnableFaceEffect(QWebSocket* socket, QJsonObject& request, QJsonObject& reply)
{
    SCENE_CHILD_INFO child;
    if (!currentChild(child)) {
        sendError(socket, reply, kChildNotFound);
        return;
    }
    SceneManager::singleton()->enableFace2D(child.strChildId, readBool(request, QStringLiteral("enable")));
    emitNeedUpdateTool();
    reply.insert(kStatus, kOk);
    responseWebsocketClient(socket, reply);
}

void WebsocketManager::getSupportEffects(QWebSocket* socket, QJsonObject&, QJsonObject& reply)
{
    reply.insert(kStatus, kOk);
    QJsonArray effects;
    for (int i = 0; i < m_vecFaceEffect.size(); ++i) {
        effects.append(QJsonObject{{QStringLiteral("index"), i}, {QStringLiteral("name"), m_vecFaceEffect.at(i).strName}});
    }
    reply.insert(QStringLiteral("effects"), effects);
    responseWebsocketClient(socket, reply);
}

void WebsocketManager::getFaceEffectIndex(QWebSocket* socket, QJsonObject&, QJsonObject& reply)
{
    SCENE_CHILD_INFO child;
    if (!currentChild(child)) {
        sendError(socket, reply, kChildNotFound);
        return;
    }
    for (int i = 0; i < m_vecFaceEffect.size(); ++i) {
        if (m_vecFaceEffect.at(i).strFilePath == child.strLastFace2dFilePath) {
            reply.insert(kStatus, kOk);
            reply.insert(QStringLiteral("enable"), child.bIsFace2dOn);
            reply.insert(QStringLiteral("index"), i);
            responseWebsocketClient(socket, reply);
            return;
        }
    }
    sendError(socket, reply, QStringLiteral("no selected item!"));
}

void WebsocketManager::setFaceEffectIndex(QWebSocket* socket, QJsonObject& request, QJsonObject& reply)
{
    SCENE_CHILD_INFO child;
    if (!currentChild(child)) {
        sendError(socket, reply, kChildNotFound);
        return;
    }
    const int index = readInt(request, QStringLiteral("index"));
    if (index < 0 || index >= m_vecFaceEffect.size()) {
        sendError(socket, reply, QStringLiteral("no selected item!"));
        return;
    }
    reply.insert(kStatus, kOk);
    SceneManager::singleton()->updateSceneChildFace2d(child.strChildId, m_vecFaceEffect.at(index).strFilePath);
    emitNeedUpdateTool();
    responseWebsocketClient(socket, reply);
}

void WebsocketManager::setFlipRotate(QWebSocket* socket, QJsonObject& request, QJsonObject& reply)
{
    SCENE_CHILD_INFO child;
    if (!currentChild(child)) {
        sendError(socket, reply, kChildNotFound);
        return;
    }
    const QString action = readString(request, QStringLiteral("action"));
    int rotate = child.nRotate;
    int flip = child.nFlip;
    const bool known = rotate >= 0 && rotate <= 3;
    // A mirrored picture turns the other way round.
    const bool mirroredOnce = flip == 1 || flip == 2;
    const bool quarterTurn = action == QLatin1String("left") || action == QLatin1String("right");
    if (quarterTurn) {
        const bool clockwise = (action == QLatin1String("right")) != mirroredOnce;
        if (known) {
            rotate = clockwise ? (rotate + 1) % 4 : (rotate + 3) % 4;
        }
    } else if (action == QLatin1String("horizontal")) {
        if (flip >= 0 && flip <= 3) {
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
        sendError(socket, reply, QStringLiteral("cmd error!"));
        return;
    }
    SceneManager* scenes = SceneManager::singleton();
    scenes->updateSceneChildAngle(child.strChildId, static_cast<VexaGstOverlayParam::SOURCE_ROTATE>(rotate),
                                  static_cast<VexaGstOverlayParam::SOURCE_FLIP>(flip));
    if (quarterTurn) {
        scenes->updateSceneChildPosition(child.strChildId, child.fPosX, child.fPosY, child.fWidth, child.fHeight,
                                         child.fZoomSize);
    }
    if (m_shell.updateZoomSliderPos) {
        m_shell.updateZoomSliderPos();
    }
    reply.insert(kStatus, kOk);
    responseWebsocketClient(socket, reply);
}

// ---------------------------------------------------------------------------------------------
// Keystone, zoom and focus

void WebsocketManager::isSupportKeystoneCorrection(QWebSocket* socket, QJsonObject&, QJsonObject& reply)
{
    SCENE_CHILD_INFO child;
    reply.insert(kStatus, kOk);
    reply.insert(QStringLiteral("support"), currentChild(child) && childSupports(child.strChildId, kFuncKeystoneV2));
    responseWebsocketClient(socket, reply);
}

void WebsocketManager::setEnableKeystoneCorrection(QWebSocket* socket, QJsonObject& request, QJsonObject& reply)
{
    SCENE_CHILD_INFO child;
    if (!currentChild(child)) {
        sendError(socket, reply, kChildNotFound);
        return;
    }
    reply.insert(kStatus, kOk);
    const bool enable = readBool(request, QStringLiteral("enable"));
    SceneManager::singleton()->updateSceneChildKeystoneCorrectionV2(
        child.strChildId, enable, false, child.bKeystoneCorrectionIsDoneV2, false, child.ptKeystoneTopLeft,
        child.ptKeystoneTopRight, child.ptKeystoneBottomLeft, child.ptKeystoneBottomRight, 0.0, 0.0, false);
    emitNeedUpdateTool();
    responseWebsocketClient(socket, reply);
}

void WebsocketManager::isEnableKeystoneCorrection(QWebSocket* socket, QJsonObject&, QJsonObject& reply)
{
    SCENE_CHILD_INFO child;
    if (!currentChild(child)) {
        sendError(socket, reply, kChildNotFound);
        return;
    }
    reply.insert(kStatus, kOk);
    reply.insert(QStringLiteral("enable"), child.bKeystoneCorrectionEnableV2);
    responseWebsocketClient(socket, reply);
}

void WebsocketManager::getZoomValue(QWebSocket* socket, QJsonObject&, QJsonObject& reply)
{
    SCENE_CHILD_INFO child;
    if (!currentChild(child)) {
        sendError(socket, reply, kChildNotFound);
        return;
    }
    reply.insert(kStatus, kOk);
    reply.insert(QStringLiteral("value"), m_nUiZoomSliderValue);
    responseWebsocketClient(socket, reply);
}

void WebsocketManager::setZoomValue(QWebSocket* socket, QJsonObject& request, QJsonObject& reply)
{
    SCENE_CHILD_INFO child;
    if (!currentChild(child)) {
        sendError(socket, reply, kChildNotFound);
        return;
    }
    // The main window's zoom slider limits the value and applies the zoom.
    if (!receiverConnected(socket, reply, "zoomValueChange(int)", QStringLiteral("the zoom slider"))) {
        return;
    }
    emit zoomValueChange(readInt(request, QStringLiteral("value")));
    reply.insert(kStatus, kOk);
    responseWebsocketClient(socket, reply);
}

void WebsocketManager::getSupportFocusMode(QWebSocket* socket, QJsonObject&, QJsonObject& reply)
{
    SCENE_CHILD_INFO child;
    if (!currentChild(child)) {
        sendError(socket, reply, kChildNotFound);
        return;
    }
    DeviceInfoController* info = SceneManager::singleton()->getDeviceInfo(child.strChildId);
    const bool focus = info && info->mSupportFunction.contains(kFuncFocus);
    reply.insert(kStatus, kOk);
    reply.insert(QStringLiteral("manual"), focus);
    reply.insert(QStringLiteral("auto"), focus);
    reply.insert(QStringLiteral("once"), focus && info->mSupportOnceAutoFocus);
    responseWebsocketClient(socket, reply);
}

void WebsocketManager::getFocusMode(QWebSocket* socket, QJsonObject&, QJsonObject& reply)
{
    SCENE_CHILD_INFO child;
    if (!currentChild(child)) {
        sendError(socket, reply, kChildNotFound);
        return;
    }
    DeviceSettingController* store = settingOf(child.strChildId);
    if (!store) {
        sendError(socket, reply, QStringLiteral("DeviceSettingController not found!"));
        return;
    }
    QString mode = QStringLiteral("manual");
    if (store->getWebCamParameterFocusAuto() == 1) {
        mode = store->getWebCamParameterFocus_AutoFocusMode() ? QStringLiteral("once") : QStringLiteral("auto");
    }
    reply.insert(kStatus, kOk);
    reply.insert(QStringLiteral("mode"), mode);
    responseWebsocketClient(socket, reply);
}

void WebsocketManager::setFocusMode(QWebSocket* socket, QJsonObject& request, QJsonObject& reply)
{
    SCENE_CHILD_INFO child;
    if (!currentChild(child)) {
        sendError(socket, reply, kChildNotFound);
        return;
    }
    const QString mode = readString(request, QStringLiteral("mode"));
    DeviceSettingController* store = settingOf(child.strChildId);
    if (mode == QLatin1String("manual")) {
        store->setWebCamParameterFocusAuto(0);
    } else if (mode == QLatin1String("auto")) {
        store->setWebCamParameterFocusAuto(1);
        store->setWebCamParameterFocus_AutoFocusMode(false);
    } else if (mode == QLatin1String("once")) {
        store->setWebCamParameterFocusAuto(1);
        store->setWebCamParameterFocus_AutoFocusMode(true);
    } else {
        sendError(socket, reply, QStringLiteral("invalid mode!"));
        return;
    }
    emitNeedUpdateTool();
    reply.insert(kStatus, kOk);
    responseWebsocketClient(socket, reply);
}

void WebsocketManager::getManualFocusRange(QWebSocket* socket, QJsonObject&, QJsonObject& reply)
{
    SCENE_CHILD_INFO child;
    if (!currentChild(child)) {
        sendError(socket, reply, kChildNotFound);
        return;
    }
    const auto it = m_mapFocusRange.constFind(child.strChildId);
    if (it == m_mapFocusRange.constEnd()) {
        sendError(socket, reply, QStringLiteral("not support!"));
        return;
    }
    reply.insert(kStatus, kOk);
    reply.insert(QStringLiteral("max"), it->nMax);
    reply.insert(QStringLiteral("min"), it->nMin);
    responseWebsocketClient(socket, reply);
}

void WebsocketManager::getManualFocusValue(QWebSocket* socket, QJsonObject&, QJsonObject& reply)
{
    SCENE_CHILD_INFO child;
    if (!currentChild(child)) {
        sendError(socket, reply, kChildNotFound);
        return;
    }
    reply.insert(kStatus, kOk);
    reply.insert(QStringLiteral("value"), settingOf(child.strChildId)->getWebCamParameterFocus());
    responseWebsocketClient(socket, reply);
}

void WebsocketManager::setManualFocusValue(QWebSocket* socket, QJsonObject& request, QJsonObject& reply)
{
    SCENE_CHILD_INFO child;
    if (!currentChild(child)) {
        sendError(socket, reply, kChildNotFound);
        return;
    }
    settingOf(child.strChildId)->setWebCamParameterFocus(readInt(request, QStringLiteral("value")));
    emitNeedUpdateTool();
    reply.insert(kStatus, kOk);
    responseWebsocketClient(socket, reply);
}

// ---------------------------------------------------------------------------------------------
// Snapshot, swap and EPTZ

void WebsocketManager::takeSnapshot(QWebSocket* socket, QJsonObject&, QJsonObject& reply)
{
    runWindowActionOnRunningGraph(socket, reply, m_shell.snapShot);
}

void WebsocketManager::swapSource(QWebSocket* socket, QJsonObject&, QJsonObject& reply)
{
    runWindowActionOnRunningGraph(socket, reply, m_shell.swapSource);
}

void WebsocketManager::runWindowActionOnRunningGraph(QWebSocket* socket, QJsonObject& reply,
                                                     const std::function<void()>& action)
{
    if (!SceneManager::singleton()->m_bIsGraphRun) {
        sendError(socket, reply, QStringLiteral("graph not running!"));
        return;
    }
    if (!shellCallInstalled(socket, reply, action, QStringLiteral("the main window"))) {
        return;
    }
    reply.insert(kStatus, kOk);
    action();
    responseWebsocketClient(socket, reply);
}

void WebsocketManager::isSupportEptz(QWebSocket* socket, QJsonObject&, QJsonObject& reply)
{
    SCENE_CHILD_INFO child;
    reply.insert(kStatus, kOk);
    reply.insert(QStringLiteral("support"), currentChild(child) && childSupports(child.strChildId, kFuncEptz));
    responseWebsocketClient(socket, reply);
}

void WebsocketManager::setEnableEptz(QWebSocket* socket, QJsonObject& request, QJsonObject& reply)
{
    SCENE_CHILD_INFO child;
    if (!currentChild(child)) {
        sendError(socket, reply, kChildNotFound);
        return;
    }
    if (!receiverConnected(socket, reply, "eptzEnable(bool)", QStringLiteral("the EPTZ panel"))) {
        return;
    }
    reply.insert(kStatus, kOk);
    const bool enable = readBool(request, QStringLiteral("enable"));
    emit eptzEnable(enable);
    qInfo() << "onReceiveMessage" << "bEnable = " << (enable ? "true" : "false");
    responseWebsocketClient(socket, reply);
}

void WebsocketManager::getEptzPresetIndex(QWebSocket* socket, QJsonObject&, QJsonObject& reply)
{
    SCENE_CHILD_INFO child;
    if (!currentChild(child)) {
        sendError(socket, reply, kChildNotFound);
        return;
    }
    reply.insert(kStatus, kOk);
    reply.insert(QStringLiteral("index"), settingOf(child.strChildId)->getEptzSelectedIndex());
    responseWebsocketClient(socket, reply);
}

void WebsocketManager::setEptzPresetIndex(QWebSocket* socket, QJsonObject& request, QJsonObject& reply)
{
    SCENE_CHILD_INFO child;
    if (!currentChild(child)) {
        sendError(socket, reply, kChildNotFound);
        return;
    }
    if (!receiverConnected(socket, reply, "eptzIndexChange(int)", QStringLiteral("the EPTZ panel"))) {
        return;
    }
    reply.insert(kStatus, kOk);
    emit eptzIndexChange(readInt(request, QStringLiteral("index")));
    responseWebsocketClient(socket, reply);
}

void WebsocketManager::getEptzMode(QWebSocket* socket, QJsonObject&, QJsonObject& reply)
{
    SCENE_CHILD_INFO child;
    if (!currentChild(child)) {
        sendError(socket, reply, kChildNotFound);
        return;
    }
    static const char* const words[] = {"manual", "autoframing", "speakertracking"};
    const int mode = settingOf(child.strChildId)->getEptzMode();
    if (mode < 0 || mode > 2) {
        sendError(socket, reply, QStringLiteral("invalid mode!"));
        return;
    }
    reply.insert(kStatus, kOk);
    reply.insert(QStringLiteral("enable"), child.bEptzOn);
    reply.insert(QStringLiteral("mode"), QString::fromLatin1(words[mode]));
    responseWebsocketClient(socket, reply);
}

void WebsocketManager::setEptzMode(QWebSocket* socket, QJsonObject& request, QJsonObject& reply)
{
    SCENE_CHILD_INFO child;
    if (!currentChild(child)) {
        sendError(socket, reply, kChildNotFound);
        return;
    }
    const QString text = readString(request, QStringLiteral("mode"));
    int mode = -1;
    if (text == QLatin1String("manual")) {
        mode = 0;
    } else if (text == QLatin1String("autoframing")) {
        mode = 1;
    } else if (text == QLatin1String("speakertracking")) {
        mode = 2;
    }
    if (mode < 0) {
        sendError(socket, reply, QStringLiteral("invalid mode!"));
        return;
    }
    if (!receiverConnected(socket, reply, "eptzModeChange(int)", QStringLiteral("the EPTZ panel"))) {
        return;
    }
    reply.insert(kStatus, kOk);
    emit eptzModeChange(mode);
    responseWebsocketClient(socket, reply);
}

void WebsocketManager::getEptzImage(QWebSocket* socket, QJsonObject& request, QJsonObject& reply)
{
    const int index = readInt(request, QStringLiteral("index"));
    if (static_cast<unsigned>(index - 1) > 5u) {
        sendError(socket, reply, QStringLiteral("out of range!"));
        return;
    }
    reply.insert(kStatus, kOk);
    reply.insert(QStringLiteral("image"), QString::fromLatin1(m_arrEptzImage[static_cast<size_t>(index)].toBase64()));
    responseWebsocketClient(socket, reply);
}

void WebsocketManager::updateEptzImageRequest(QWebSocket* socket, QJsonObject&, QJsonObject& reply)
{
    if (!receiverConnected(socket, reply, "refreshEptzImage()", QStringLiteral("the EPTZ panel"))) {
        return;
    }
    // The refresh waits for a new snapshot; the client has its answer before that wait.
    reply.insert(kStatus, kOk);
    responseWebsocketClient(socket, reply);
    emit refreshEptzImage();
}

// ---------------------------------------------------------------------------------------------
// Camera properties

void WebsocketManager::getSupportVideoProperty(QWebSocket* socket, QJsonObject&, QJsonObject& reply)
{
    SCENE_CHILD_INFO child;
    if (!currentChild(child)) {
        sendError(socket, reply, kChildNotFound);
        return;
    }
    const auto entry = m_mapSupportVideoProperty.constFind(child.strChildId);
    if (entry == m_mapSupportVideoProperty.constEnd()) {
        sendError(socket, reply, kChildNotFound);
        return;
    }
    reply.insert(kStatus, kOk);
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
    reply.insert(QStringLiteral("properties"), properties);
    responseWebsocketClient(socket, reply);
}

void WebsocketManager::getVideoPropertyRequest(QWebSocket* socket, QJsonObject& request, QJsonObject& reply)
{
    SCENE_CHILD_INFO child;
    int value = -1;
    bool bAuto = false;
    if (!currentChild(child) || !getVideoProperty(readString(request, QStringLiteral("name")), value, bAuto)) {
        sendError(socket, reply, kChildNotFound);
        return;
    }
    reply.insert(kStatus, kOk);
    reply.insert(QStringLiteral("value"), value);
    reply.insert(QStringLiteral("auto"), bAuto);
    responseWebsocketClient(socket, reply);
}

void WebsocketManager::setVideoPropertyRequest(QWebSocket* socket, QJsonObject& request, QJsonObject& reply)
{
    SCENE_CHILD_INFO child;
    if (!currentChild(child)) {
        sendError(socket, reply, kChildNotFound);
        return;
    }
    const int value = readInt(request, QStringLiteral("value"));
    const bool bAuto = readBool(request, QStringLiteral("auto"));
    const QString name = readString(request, QStringLiteral("name"));
    if (name != kAntiFlicker && !propertyAccessors().contains(name)) {
        // Nothing would be stored: the client must not hear that it was.
        sendError(socket, reply, QStringLiteral("property not found!"));
        return;
    }
    if (!setVideoProperty(name, value, bAuto)) {
        sendError(socket, reply, kChildNotFound);
        return;
    }
    // The answer tells what was stored: automatic mode only where the camera offers it.
    int storedValue = value;
    bool storedAuto = false;
    getVideoProperty(name, storedValue, storedAuto);
    Q_UNUSED(storedValue)
    reply.insert(kStatus, kOk);
    reply.insert(QStringLiteral("value"), value);
    reply.insert(QStringLiteral("auto"), storedAuto);
    responseWebsocketClient(socket, reply);
}

void WebsocketManager::restoreVideoPropertyRequest(QWebSocket* socket, QJsonObject&, QJsonObject& reply)
{
    if (!receiverConnected(socket, reply, "restoreVideoProperty()", QStringLiteral("the video property panel"))) {
        return;
    }
    emit restoreVideoProperty();
    reply.insert(kStatus, kOk);
    responseWebsocketClient(socket, reply);
}

// ---------------------------------------------------------------------------------------------
// Background removal and noise reduction

void WebsocketManager::isSupportBackgroundRemove(QWebSocket* socket, QJsonObject&, QJsonObject& reply)
{
    SCENE_CHILD_INFO child;
    bool support = false;
    if (currentChild(child) && childSupports(child.strChildId, kFuncBackgroundRemove)) {
        support = SceneManager::singleton()->isSupportRtxBackgroundRemove();
    }
    reply.insert(kStatus, kOk);
    reply.insert(QStringLiteral("support"), support);
    responseWebsocketClient(socket, reply);
}

void WebsocketManager::setEnableBackgroundRemove(QWebSocket* socket, QJsonObject& request, QJsonObject& reply)
{
    SCENE_CHILD_INFO child;
    if (!currentChild(child)) {
        sendError(socket, reply, kChildNotFound);
        return;
    }
    if (!receiverConnected(socket, reply, "backgroundRemoveEnable(bool)",
                           QStringLiteral("the background removal panel"))) {
        return;
    }
    emit backgroundRemoveEnable(readBool(request, QStringLiteral("enable")));
    reply.insert(kStatus, kOk);
    responseWebsocketClient(socket, reply);
}

void WebsocketManager::getBackgroundRemoveMode(QWebSocket* socket, QJsonObject&, QJsonObject& reply)
{
    SCENE_CHILD_INFO child;
    if (!currentChild(child)) {
        sendError(socket, reply, kChildNotFound);
        return;
    }
    const int type = child.nRtxType;
    reply.insert(kStatus, kOk);
    reply.insert(QStringLiteral("enable"), child.bIsEnableRtxBackgroundRemove);
    reply.insert(QStringLiteral("mode"),
                 type >= 0 && type <= 3 ? QString::fromLatin1(kRtxModeWords[type]) : QStringLiteral("none"));
    responseWebsocketClient(socket, reply);
}

void WebsocketManager::setBackgroundRemoveMode(QWebSocket* socket, QJsonObject& request, QJsonObject& reply)
{
    SCENE_CHILD_INFO child;
    if (!currentChild(child)) {
        sendError(socket, reply, kChildNotFound);
        return;
    }
    const QString mode = readString(request, QStringLiteral("mode"));
    int type = -1;
    for (int i = 0; i < 4; ++i) {
        if (mode == QLatin1String(kRtxModeWords[i])) {
            type = i;
        }
    }
    if (type < 0) {
        sendError(socket, reply, QStringLiteral("param wrong!"));
        return;
    }
    if (!receiverConnected(socket, reply, "backgroundRemoveEffectChange(RTX_BACKGROUND_REMOVE_TYPE)",
                           QStringLiteral("the background removal panel"))) {
        return;
    }
    emit backgroundRemoveEffectChange(static_cast<RTX_BACKGROUND_REMOVE_TYPE>(type));
    reply.insert(kStatus, kOk);
    responseWebsocketClient(socket, reply);
}

void WebsocketManager::setEnableAiNoiseReduction(QWebSocket* socket, QJsonObject& request, QJsonObject& reply)
{
    const bool enable = readBool(request, QStringLiteral("enable"));
    emit noiseReductionChange(enable);
    const bool switched = AudioController::singleton()->enableAllDeviceNoiseSuppression(enable);
    // The choice is kept either way: it applies whenever the voice engine is there.
    GlobalSettingController::singleton()->setNoiseCancellation(enable);
    if (!switched) {
        qCWarning(lcWebsocket) << "the voice engine is not available: noise suppression not switched";
        sendError(socket, reply, QStringLiteral("the voice engine is not available"));
        return;
    }
    reply.insert(kStatus, kOk);
    responseWebsocketClient(socket, reply);
}

void WebsocketManager::isEnableAiNoiseReduction(QWebSocket* socket, QJsonObject&, QJsonObject& reply)
{
    reply.insert(kStatus, kOk);
    reply.insert(QStringLiteral("enable"), GlobalSettingController::singleton()->getNoiseCancellation());
    responseWebsocketClient(socket, reply);
}
