// SourceWindowServices: what the source windows of the preview (the source format dialogs, the
// source selection window, the phone cast dialog) and the rotate and mirror popup ask of the
// scene manager, the device manager, the analytics and the main window. The program's
// implementation forwards each call; tests install a recording one with setInstance.
// Every call comes from the GUI thread.
#pragma once

#include <QList>
#include <QLoggingCategory>
#include <QObject>
#include <QString>
#include <QVector>

#include "Manager/DeviceManager.h"
#include "SceneChildInfo.h"

Q_DECLARE_LOGGING_CATEGORY(lcSourceWindows)

class DeviceInfoController;
class DeviceSettingController;

class SourceWindowServices {
public:
    virtual ~SourceWindowServices() = default;

    // The program's implementation, or the one a test installed (null restores the program's).
    static SourceWindowServices* instance();
    static void setInstance(SourceWindowServices* services);

    // Scenes and the selected child.
    virtual bool getCurrentChildInfo(SCENE_CHILD_INFO& out);
    virtual QVector<SCENE_INFO> getSceneInfo();
    virtual int getCurrentSceneIndex();
    virtual int getCurrentChildIndex();
    virtual bool setCurrentChildIndex(int index);
    // The capability profile of a device (never null; owned by the scene manager).
    virtual DeviceInfoController* getDeviceInfo(const QString& deviceId);
    // The per-source settings store of a child of the current profile and scene.
    virtual DeviceSettingController* getDeviceSetting(const QString& childId);
    // The capture formats recorded for the device, preferred format first.
    virtual QList<DEVICE_FORMAT_INFO> getDeviceFormatSetting(const QString& deviceId);
    // Removes and re-creates the child's capture source with its stored format.
    virtual void rebuildSceneChild(const QString& childId);

    // Devices.
    virtual QList<DEVICE_INFO> getDeviceList();
    virtual void changeCurrentSceneChildDevice(const SCENE_CHILD_INFO& child);

    // Phone cast.
    virtual void changeToSrtSource(const QString& childId);
    virtual void cancelChangeToSrtSource(const QString& childId);
    // The object whose signal srtSourceAdd() tells that the phone's stream is in the scene.
    virtual QObject* sceneNotifier();

    // Rotation, mirroring and placement of a child.
    virtual bool updateSceneChildAngle(const QString& childId, int rotate, int flip);
    virtual bool updateSceneChildPosition(const QString& childId, float x, float y, float width, float height,
                                          float zoom);

    // Analytics.
    virtual void sendClickEvent(const QString& name);

    // The main window: its zoom slider and its skin, through the main window's calls that it
    // installs in PanelShellCalls; without them the slider update is refused with a log line
    // and the skin is the stored one.
    virtual void updateZoomSliderPos();
    virtual QString skinName();
};
