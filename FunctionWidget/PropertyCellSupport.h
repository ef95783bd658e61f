// What every camera property cell asks of its neighbours: the selected child and the children
// of the current scene, the child's control object, settings store and capability record, the
// analytics of a device and the web-socket server's property list.
#pragma once

#include <QLoggingCategory>
#include <QString>
#include <QVector>

#include <functional>

#include "CamPropertyType.h"
#include "SceneChildInfo.h"
#include "websocketmanager.h"

class DeviceInfoController;
class QLabel;
class DeviceSettingController;
class VexaGstDeviceController;

Q_DECLARE_LOGGING_CATEGORY(lcPropertyCell)

namespace property_cell {

// The selected child of the current scene; a default record (empty id) when none is selected.
SCENE_CHILD_INFO selectedChild();

// The children of the current scene; false when the current scene index lies outside the
// scene list (then nothing is to be done at all).
bool currentSceneChildren(QVector<SCENE_CHILD_INFO>& children);

// The scene-wide apply of a cell's refresh: update is called for every child of the current
// scene but the selected one (nothing when the current scene index is out of the list); true
// when the scene was found.
bool forOtherChildrenOfTheScene(const std::function<void(SCENE_CHILD_INFO*)>& update);

// The objects of one device, looked up at each call; null where the scene manager has none
// (a control object exists only while the graph runs). An empty id gives nulls.
struct DeviceObjects {
    VexaGstDeviceController* controller = nullptr;
    DeviceSettingController* store = nullptr;
    DeviceInfoController* info = nullptr;
};
DeviceObjects deviceObjects(const QString& childId);

// Analytics events named by the device's analytics product name; nothing for an unknown id.
void sendPropertyValue(const QString& childId, const QString& name, int value);
void sendPropertyIsAuto(const QString& childId, const QString& name, bool on);
void sendPropertyIsOn(const QString& childId, const QString& name, bool on);
void sendPropertyOther(const QString& childId, const QString& name, const QString& label);

// Publishes a supported property of a source (slider scale) to the web-socket control server.
void addSupportVideoProperty(const QString& key, const VIDEO_PROPERTY_PARAM& param);

// The width of a text in a label's font.
qreal textWidth(const QLabel* label);

} // namespace property_cell
