// PanelSceneCalls: what the effect and keystone panels of the side bar ask of their neighbours:
// the scene manager (the selected child, its device and the effect operations), the analytics
// facade, the global hot-key registry and the main window. The program uses the built-in one
// over SceneManager, LumiscopeGa and HotkeyFunction; tests install a recording one before they
// make a panel.
//
// The main window (app/) sits above this library, so the built-in calls reach only what the
// window lets a library reach without linking it: whether it exists (a top-level widget of its
// class), and its zoom slider through the calls it installs in PanelShellCalls (refused with a
// log line while none are installed).
#pragma once

#include <QList>
#include <QPointF>
#include <QString>
#include <QVector>

#include <memory>

#include "SceneChildInfo.h"

class QObject;
class QWidget;

class PanelSceneCalls {
public:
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

    // ---- Scene manager ----
    virtual bool getCurrentChildInfo(SCENE_CHILD_INFO& out);
    // The side-bar functions the child's device offers (empty without a capability record).
    virtual QList<int> supportFunctions(const QString& childId);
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
