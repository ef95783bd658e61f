// PanelSceneCalls: what the effect, keystone, 2D face effect and auto framing panels of the
// side bar ask of their neighbours: the scene manager (the selected child, its device, the
// effect and EPTZ operations), the analytics facade, the global hot-key registry, the
// web-socket control server and the main window. The program uses the built-in one over
// SceneManager, LumiscopeGa, HotkeyFunction and WebsocketManager; tests install a recording
// one before they make a panel.
//
// The main window (app/) sits above this library, so the built-in calls reach only what the
// window lets a library reach without linking it: whether it exists (a top-level widget of its
// class), and its zoom slider through the calls it installs in PanelShellCalls (refused with a
// log line while none are installed).
#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QString>
#include <QVector>
#include <qnamespace.h>

#include <memory>

#include "SceneChildInfo.h"

class QObject;
class QWidget;
struct FACE_EFFECT;

class PanelSceneCalls {
public:
    // One stored EPTZ preset of a device, as the preset items read it: the position and the
    // zoom (a percentage, 100 for the whole picture) rescaled to the source's present size.
    struct Preset {
        int x = 0;
        int y = 0;
        int zoom = 100;
        int width = 0;
        int height = 0;
    };

    virtual ~PanelSceneCalls() = default;

    // The calls in use (never null); GUI thread.
    static PanelSceneCalls* instance();
    // Replaces the calls; null restores the built-in ones. Panels made before keep their
    // connections to the old notifiers.
    static void install(std::shared_ptr<PanelSceneCalls> calls);

    // The object whose needUpdateTool() and updateKeystoneCorrectionUI(QString,int) the panels
    // follow; may be null.
    virtual QObject* sceneNotifier();
    // The object whose globalKeyPressed(int,bool,bool,bool,bool) reaches the hot-key aware
    // panels; may be null.
    virtual QObject* hotkeyNotifier();
    // The object whose updateEptzItem(int) and updateEptzImage() the auto framing panel follows
    // (the scene manager); may be null.
    virtual QObject* eptzNotifier();
    // The object whose eptzEnable(bool), eptzModeChange(int), eptzIndexChange(int) and
    // refreshEptzImage() carry the remote requests (the control server); may be null.
    virtual QObject* remoteNotifier();
    // A panel's onUiUpdated() slot follows the scene notifier's needUpdateTool(); nothing where
    // there is no notifier.
    void followSceneUpdates(QObject* panel, Qt::ConnectionType type = Qt::AutoConnection);
    // A panel's globalKeyPressed(int, bool, bool, bool, bool) slot follows the hot-key
    // notifier's signal of that name; nothing where there is no notifier.
    void followHotkeys(QObject* panel);

    // ---- Scene manager ----
    virtual bool getCurrentChildInfo(SCENE_CHILD_INFO& out);
    // The side-bar functions the child's device offers (empty without a capability record).
    virtual QList<int> supportFunctions(const QString& childId);
    // Whether a child is selected and its device offers the function (a side bar function code).
    bool selectedChildOffers(int function);
    virtual bool updateSceneChildFaceEffect(const QString& childId, bool enable, int smoothLevel, int whiteLevel);
    virtual bool updateSceneChildKeystoneCorrection(const QString& childId, bool enable, float vertical,
                                                    float horizontal, bool final);
    virtual bool updateSceneChildKeystoneCorrectionV2(const QString& childId, bool enable, bool isAuto,
                                                      bool isManualDone, bool isForceRefresh, QPointF topLeft,
                                                      QPointF topRight, QPointF bottomLeft, QPointF bottomRight,
                                                      double moveX, double moveY, bool resetPosition);
    virtual bool updateKeystoneCorrectionV2Mode(const QString& childId, int mode, int widthPercent, int heightPercent);
    virtual bool resetKeystoneCorrectionDoneZoomSize(const QString& childId);
    virtual QVector<SCENE_INFO> getSceneInfo();
    virtual int getCurrentSceneIndex();
    virtual bool setCurrentChildIndex(int index);
    virtual void sendGaFunctionOnOff(const QString& childId, const QString& function, bool on);
    virtual void sendGaFilterValue(const QString& childId, const QString& filter, int value);
    virtual void sendGaKeyStoneCorrectionMode(const QString& childId, bool isAuto);
    virtual void setResourceFolder(const QString& childId, const QString& folder);
    virtual bool updateSceneChildFace2d(const QString& childId, const QString& filePath);
    virtual bool enableFace2D(const QString& childId, bool enable);
    virtual bool updateSceneChildInfo(const SCENE_CHILD_INFO& child, bool addToGraph);

    // ---- Scene manager: EPTZ ----
    virtual bool updateEptz(const QString& childId, int keystoneBeforeDoneZoom, int originalZoom, bool on, int mode,
                            int selectedPreset, bool presetPicked);
    virtual bool setEptzRestore(const SCENE_CHILD_INFO& child);
    virtual bool refreshEptzSnapshot(const QString& childId, bool force);
    // The device's cached EPTZ snapshot; a null image when none is cached.
    virtual QImage getEptzSnapshotImage(const QString& childId);
    // A preset of the child's device in the current profile; false without a graph or when
    // the source's size cannot be read.
    virtual bool getEptzPreset(const QString& childId, int sceneIndex, int preset, Preset& out);
    virtual bool turnOnOffBodyDetection(const QString& childId, bool on);
    virtual bool turnOnOffFaceDetection(const QString& childId, bool on);
    // The AI model folder the engine's detectors read.
    virtual QString aiModelFolder();
    // Analytics: the newly selected EPTZ mode, and a preset picked in manual mode (sent with
    // the device's analytics product name when it has a capability record).
    virtual void sendGaEptzMode(const QString& childId, int mode);
    virtual void sendGaEptzPreset(const QString& childId, int preset);

    // ---- Control server ----
    // Hands a preset's thumbnail (PNG) to the control server, which answers "getEptzImage".
    virtual void publishEptzImage(int preset, const QByteArray& png);
    // Hands the offered 2D face effects to the control server (WebsocketManager::setFaceEffect).
    virtual bool publishFaceEffects(const QVector<FACE_EFFECT>& effects);

    // ---- Analytics facade ----
    virtual void sendHotKeyUsing(const QString& hotKey);
    virtual void sendClickEvent(const QString& name);

    // ---- Main window ----
    virtual bool mainWindowExists();
    // Makes the main window's zoom slider show the selected child's zoom without applying one;
    // false when the window cannot be reached.
    virtual bool updateZoomSliderPos();
    // Whether the side bar has the function's panel open. The built-in answer reads the side
    // bar's own state: it shows the open panel in its container and hides every other one.
    virtual bool isFunctionOpen(int functionType, const QWidget* panel);
};
