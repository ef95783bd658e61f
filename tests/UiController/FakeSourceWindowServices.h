// A recording stand-in for what the source windows and the rotate and mirror popup ask of the
// scene manager, the device manager, the analytics and the main window. Children, capability
// profiles, recorded formats and accepted devices are set by the test; the per-source
// settings stores are the real ones (profile "TestProfile", scene 0) in the test's fresh
// application-data folder.
#pragma once

#include <QMap>
#include <QObject>
#include <QStringList>

#include <map>
#include <memory>

#include "DeviceInfoController.h"
#include "DeviceSettingController.h"
#include "SourceWindowServices.h"

class FakeSourceWindowServices : public QObject, public SourceWindowServices {
    Q_OBJECT
public:
    FakeSourceWindowServices() { SourceWindowServices::setInstance(this); }
    ~FakeSourceWindowServices() override { SourceWindowServices::setInstance(nullptr); }

    // ---- what the test sets ----
    QVector<SCENE_INFO> scenes;
    int sceneIndex = 0;
    int childIndex = -1;
    QMap<QString, QList<DEVICE_FORMAT_INFO>> formats;
    QList<DEVICE_INFO> devices;
    QString skin = QStringLiteral("Skin00");

    // A capability profile for a device id (created on first use, like the scene manager's).
    DeviceInfoController* profile(const QString& id)
    {
        auto it = m_profiles.find(id);
        if (it == m_profiles.end()) {
            it = m_profiles.emplace(id, std::make_unique<DeviceInfoController>(QStringLiteral("vid_ffff&pid_ffff"), true))
                     .first;
            it->second->mAutoVideoFormat = false;
            it->second->mDirection = QStringLiteral("Center");
        }
        return it->second.get();
    }
    DeviceSettingController* store(const QString& childId)
    {
        auto it = m_stores.find(childId);
        if (it == m_stores.end()) {
            it = m_stores.emplace(childId, std::make_unique<DeviceSettingController>(QStringLiteral("TestProfile"), 0, childId))
                     .first;
        }
        return it->second.get();
    }
    // The selected child of the current scene (after the test set childIndex).
    SCENE_CHILD_INFO& selected() { return scenes[sceneIndex].childList[childIndex]; }

    // ---- what the windows did ----
    QStringList rebuilt;
    QList<SCENE_CHILD_INFO> changedDevices;
    QStringList srtStarted;
    QStringList srtCancelled;
    struct Angle {
        QString id;
        int rotate;
        int flip;
    };
    QList<Angle> angles;
    struct Position {
        QString id;
        float x, y, w, h, zoom;
    };
    QList<Position> positions;
    QList<int> selections;
    QStringList clicks;
    int zoomSliderUpdates = 0;

    // ---- SourceWindowServices ----
    bool getCurrentChildInfo(SCENE_CHILD_INFO& out) override
    {
        if (sceneIndex < 0 || sceneIndex >= scenes.size() || childIndex < 0 ||
            childIndex >= scenes.at(sceneIndex).childList.size()) {
            return false;
        }
        out = scenes.at(sceneIndex).childList.at(childIndex);
        return true;
    }
    QVector<SCENE_INFO> getSceneInfo() override { return scenes; }
    int getCurrentSceneIndex() override { return sceneIndex; }
    int getCurrentChildIndex() override { return childIndex; }
    bool setCurrentChildIndex(int index) override
    {
        selections << index;
        childIndex = index;
        return true;
    }
    DeviceInfoController* getDeviceInfo(const QString& id) override { return profile(id); }
    DeviceSettingController* getDeviceSetting(const QString& childId) override { return store(childId); }
    QList<DEVICE_FORMAT_INFO> getDeviceFormatSetting(const QString& id) override { return formats.value(id); }
    void rebuildSceneChild(const QString& childId) override { rebuilt << childId; }
    QList<DEVICE_INFO> getDeviceList() override { return devices; }
    void changeCurrentSceneChildDevice(const SCENE_CHILD_INFO& child) override { changedDevices << child; }
    void changeToSrtSource(const QString& childId) override { srtStarted << childId; }
    void cancelChangeToSrtSource(const QString& childId) override { srtCancelled << childId; }
    QObject* sceneNotifier() override { return this; }
    bool updateSceneChildAngle(const QString& id, int rotate, int flip) override
    {
        angles << Angle{id, rotate, flip};
        // Like the scene manager: the child of the current scene takes the new values.
        for (SCENE_CHILD_INFO& child : scenes[sceneIndex].childList) {
            if (child.strChildId == id) {
                child.nRotate = rotate;
                child.nFlip = flip;
                return true;
            }
        }
        return false;
    }
    bool updateSceneChildPosition(const QString& id, float x, float y, float w, float h, float zoom) override
    {
        positions << Position{id, x, y, w, h, zoom};
        return true;
    }
    void sendClickEvent(const QString& name) override { clicks << name; }
    void updateZoomSliderPos() override { ++zoomSliderUpdates; }
    QString skinName() override { return skin; }

Q_SIGNALS:
    void srtSourceAdd();

private:
    std::map<QString, std::unique_ptr<DeviceInfoController>> m_profiles;
    std::map<QString, std::unique_ptr<DeviceSettingController>> m_stores;
};
