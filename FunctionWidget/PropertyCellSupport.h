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
class QWidget;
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

// The child a cell's refresh is for (the given one, or the selected one where none is given)
// with its id and objects; false when it has no control object or settings store, so that there
// is nothing to refresh.
bool refreshTarget(const SCENE_CHILD_INFO* child, QString& id, DeviceObjects& device);

// Asks the camera for the range of one control with the given getter. min, max, def and step
// take the answer and are kept where the camera gives none; true when the camera answered with
// more than one value.
using RangeGetter = bool (VexaGstDeviceController::*)(int&, int&, int&, int&);
bool askRange(VexaGstDeviceController* controller, RangeGetter getter, int& min, int& max, int& def, int& step);

// Shows a refreshed switch or list cell: hidden when the camera lacks the control; otherwise
// shown, with showValue run while the cell is enabled. The title is set either way, after the
// value.
void showRefreshed(QWidget* cell, QLabel* title, const QString& text, bool supported,
                   const std::function<void()>& showValue);

// The automatic-mode box reaching a switch or list cell: a cell whose camera lacks the control
// or its automatic mode stays enabled. Otherwise setMode is called with the selected child's id
// and control object (where it has one), and the cell is enabled only in manual mode.
void applyAutoMode(QWidget* cell, bool supported, bool autoCapable, bool on,
                   const std::function<void(const QString& id, VexaGstDeviceController* controller)>& setMode);

// Analytics events named by the device's analytics product name; nothing for an unknown id.
void sendPropertyValue(const QString& childId, const QString& name, int value);
void sendPropertyIsAuto(const QString& childId, const QString& name, bool on);
void sendPropertyIsOn(const QString& childId, const QString& name, bool on);
void sendPropertyOther(const QString& childId, const QString& name, const QString& label);

// Publishes a supported property of a source (slider scale) to the web-socket control server.
void addSupportVideoProperty(const QString& key, const VIDEO_PROPERTY_PARAM& param);

// The width of a text in a label's font.
qreal textWidth(const QLabel* label);

// A title wrapped onto more than one line: its label asks for the height of all its lines, and
// the answer is the height the cell (its container `cell`, a vertical layout of the title's row
// over the rows down to `below`) needs to show them whole. A title on one line gets back the
// minimum height its form gives it (`oneLineMinimum`) and the answer 0: the cell's own height
// rule holds. The title wraps on its row's width, at most the cell's.
int fitWrappedTitle(QWidget* cell, QLabel* title, const QWidget* below, int oneLineMinimum);

// The height rule of a cell with a title row of 21 px over its control row: the short height,
// or the tall one where the title is 220 px wide or more; a title wrapped onto more lines than
// that makes room for grows the cell, so that no line of it runs under the row below. The cell
// and its frame (the container of the rows) take the height.
void fitCellHeight(QWidget* cell, QWidget* frame, QLabel* title, const QWidget* below, int shortHeight,
                   int tallHeight);

} // namespace property_cell
