// Face2DServices: what the face effect panel asks of its neighbours: the scene manager (the
// selected child, its device's functions, the effect operations, the scenes), the analytics
// facade, the hot-key registry and the web-socket server's list of offered effects. The
// program's implementation forwards to those singletons; tests install a recording one with
// setInstance. GUI thread.
#pragma once

#include <QObject>
#include <QString>
#include <QVector>

#include "SceneChildInfo.h"

struct FACE_EFFECT;

class Face2DServices {
public:
    virtual ~Face2DServices() = default;

    // The program's implementation, or the one a test installed (null restores the program's).
    static Face2DServices* instance();
    static void setInstance(Face2DServices* services);

    virtual bool getCurrentChildInfo(SCENE_CHILD_INFO& child);
    // Whether the child's device lists the 2D face effects (side-bar function 300).
    virtual bool deviceSupportsFace2D(const QString& childId);
    virtual void setResourceFolder(const QString& childId, const QString& folder);
    virtual bool updateSceneChildFace2d(const QString& childId, const QString& filePath);
    virtual bool enableFace2D(const QString& childId, bool enable);
    virtual void sendGaFunctionOnOff(const QString& childId, const QString& function, bool on);
    virtual void sendHotKeyUsing(const QString& hotKey);
    virtual QVector<SCENE_INFO> getSceneInfo();
    virtual int getCurrentSceneIndex();
    virtual bool updateSceneChildInfo(const SCENE_CHILD_INFO& child, bool addToGraph);
    // Hands the offered effects to the web-socket server (WebsocketManager::setFaceEffect).
    virtual bool publishFaceEffects(const QVector<FACE_EFFECT>& effects);
    // The objects whose signals the panel follows: needUpdateTool() and
    // globalKeyPressed(int, bool, bool, bool, bool).
    virtual QObject* sceneNotifier();
    virtual QObject* hotkeyNotifier();
};
