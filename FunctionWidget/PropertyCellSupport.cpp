/*
 * Gathers the lookups and layout rules that property cells share, each a free function that keeps
 * no state between calls. A refresh usually starts at refreshTarget(), which settles the child id
 * and fetches its device objects; askRange() can then query the controller, and showRefreshed()
 * puts the outcome on the cell. The analytics senders all turn a child id into a product name
 * first and send nothing without one. The last functions measure a title and size the cell around
 * it.
 */
#include "PropertyCellSupport.h"

#include <QFontMetrics>
#include <QFontMetricsF>
#include <QLabel>
#include <QLayout>

#include <algorithm>

#include "DeviceInfoController.h"
#include "LumiscopeGa.h"
#include "SceneManager.h"
#include "VexaGstDeviceController.h"

Q_LOGGING_CATEGORY(lcPropertyCell, "lumiscope.property")

namespace property_cell {

SCENE_CHILD_INFO selectedChild()
{
    SCENE_CHILD_INFO info;
    SceneManager::singleton()->getCurrentChildInfo(info);
    return info;
}

bool currentSceneChildren(QVector<SCENE_CHILD_INFO>& children)
{
    SceneManager* scenes = SceneManager::singleton();
    const QVector<SCENE_INFO> all = scenes->getSceneInfo();
    const int index = scenes->getCurrentSceneIndex();
    if (index < 0 || index >= all.size()) {
        return false;
    }
    // Copies the list, so changing a record in it does not change the scene manager's own.
    children = all.at(index).childList;
    return true;
}

// Runs update on records of a local copy: the pointer is good only during the call, and a change
// written to the record is dropped unless update passes it on itself. With no child selected the
// compared id is empty, so every child that has an id is updated.
bool forOtherChildrenOfTheScene(const std::function<void(SCENE_CHILD_INFO*)>& update)
{
    QVector<SCENE_CHILD_INFO> children;
    if (!currentSceneChildren(children)) {
        return false;
    }
    const QString selected = selectedChild().strChildId;
    for (SCENE_CHILD_INFO& child : children) {
        if (child.strChildId != selected) {
            update(&child);
        }
    }
    return true;
}

DeviceObjects deviceObjects(const QString& childId)
{
    DeviceObjects objects;
    if (childId.isEmpty()) {
        return objects;
    }
    SceneManager* scenes = SceneManager::singleton();
    // No graph, no control objects: asked anyway, the scene manager would warn at every cell.
    if (!scenes->m_bIsGraphRun) {
        return objects;
    }
    objects.controller = scenes->getDeviceController(childId);
    objects.store = scenes->getDeviceSetting(childId, QString(), -1);
    objects.info = scenes->getDeviceInfo(childId);
    return objects;
}

bool refreshTarget(const SCENE_CHILD_INFO* child, QString& id, DeviceObjects& device)
{
    id = child ? child->strChildId : selectedChild().strChildId;
    qCDebug(lcPropertyCell) << "strChildId = " << id;
    device = deviceObjects(id);
    // The capability record is not part of the test, so device.info can be null even when this
    // returns true. id and device are filled in either way.
    return device.controller && device.store;
}

bool askRange(VexaGstDeviceController* controller, RangeGetter getter, int& min, int& max, int& def, int& step)
{
    // The getter writes through references, so it works on copies; a failed call cannot leave the
    // caller with half an answer.
    int answerMin = min, answerMax = max, answerDef = def, answerStep = step;
    const bool answered = (controller->*getter)(answerMin, answerMax, answerDef, answerStep);
    if (answered) {
        min = answerMin;
        max = answerMax;
        def = answerDef;
        step = answerStep;
    }
    // A range of one value is still copied out but counts as unsupported: an answer of min 5 and
    // max 5 sets both and returns false.
    return answered && answerMax > answerMin;
}

void showRefreshed(QWidget* cell, QLabel* title, const QString& text, bool supported,
                   const std::function<void()>& showValue)
{
    if (!supported) {
        title->setText(text);
        cell->hide();
        return;
    }
    if (cell->isHidden()) {
        cell->show();
    }
    // A disabled cell skips showValue and so keeps the value it last showed, while its title is
    // still renewed.
    if (cell->isEnabled()) {
        showValue();
    }
    title->setText(text);
}

void applyAutoMode(QWidget* cell, bool supported, bool autoCapable, bool on,
                   const std::function<void(const QString& id, VexaGstDeviceController* controller)>& setMode)
{
    if (!supported || !autoCapable) {
        cell->setEnabled(true);
        return;
    }
    const QString id = selectedChild().strChildId;
    const DeviceObjects device = deviceObjects(id);
    if (device.controller) {
        setMode(id, device.controller);
    }
    // Runs even when no control object was found, so the cell follows the box while the graph is
    // stopped: on disables it, off enables it.
    cell->setEnabled(!on);
}

namespace {
// The analytics name of a device, empty when the id names none.
QString productName(const QString& childId)
{
    if (childId.isEmpty()) {
        return QString();
    }
    DeviceInfoController* info = SceneManager::singleton()->getDeviceInfo(childId);
    // A device whose record holds an empty name looks the same to the senders as an unknown one:
    // no event goes out.
    return info ? info->mDeviceGaProductName : QString();
}
} // namespace

void sendPropertyValue(const QString& childId, const QString& name, int value)
{
    const QString device = productName(childId);
    if (!device.isEmpty()) {
        LumiscopeGa::singleton()->sendDevicePropertyValue(device, name, value);
    }
}

void sendPropertyIsAuto(const QString& childId, const QString& name, bool on)
{
    const QString device = productName(childId);
    if (!device.isEmpty()) {
        LumiscopeGa::singleton()->sendDevicePropertyIsAuto(device, name, on);
    }
}

void sendPropertyIsOn(const QString& childId, const QString& name, bool on)
{
    const QString device = productName(childId);
    if (!device.isEmpty()) {
        LumiscopeGa::singleton()->sendDevicePropertyIsOn(device, name, on);
    }
}

void sendPropertyOther(const QString& childId, const QString& name, const QString& label)
{
    const QString device = productName(childId);
    if (!device.isEmpty()) {
        LumiscopeGa::singleton()->sendDevicePropertyOther(device, name, label);
    }
}

void addSupportVideoProperty(const QString& key, const VIDEO_PROPERTY_PARAM& param)
{
    WebsocketManager::singleton()->addSupportVideoProperty(key, param);
}

qreal textWidth(const QLabel* label)
{
    // Measures the text as laid out without wrapping, so a title shown on two lines still reports
    // its full length.
    return QFontMetricsF(label->font()).horizontalAdvance(label->text());
}

int fitWrappedTitle(QWidget* cell, QLabel* title, const QWidget* below, int oneLineMinimum)
{
    QWidget* row = title->parentWidget();
    // The narrower of the row's limit and the cell's present width, for example 240 for a limit of
    // 240 in a cell 260 wide. The floor of 1 keeps the measuring rectangle valid before the cell
    // has a width.
    const int width = std::max(1, std::min(row->maximumWidth(), cell->width()));
    const QFontMetrics metrics(title->font());
    const int wrapped = metrics.boundingRect(QRect(0, 0, width, 100000), Qt::TextWordWrap, title->text()).height();
    if (wrapped <= metrics.height()) {
        // Also undoes the larger minimum an earlier, longer title may have left.
        title->setMinimumHeight(oneLineMinimum);
        return 0;
    }
    // The title's row keeps the height of its size hint, which a wrapping label does not take
    // from its lines: the label asks for them as its minimum.
    title->setMinimumHeight(std::max(oneLineMinimum, wrapped));
    int needed = 0;
    if (QLayout* layout = cell->layout()) {
        // What the cell's layout asks for at its width, the label's new minimum included (the
        // row's size as the cell's layout holds it is the one worked out for the old minimum).
        if (row->layout()) {
            row->layout()->invalidate();
        }
        row->updateGeometry();
        layout->invalidate();
        needed = std::max(layout->sizeHint().height(), layout->minimumSize().height());
        // The size hint does not depend on the width, but wrapped text does, so the layout is also
        // asked for its height at the cell's real width.
        if (layout->hasHeightForWidth()) {
            needed = std::max(needed, layout->totalHeightForWidth(cell->width()));
        }
    }
    const QMargins rowMargins = row->layout() ? row->layout()->contentsMargins() : QMargins();
    const int belowRow = std::max(below->minimumHeight(), below->minimumSizeHint().height());
    // A floor worked out by hand, which also serves a cell without a layout: a title of 42, row
    // margins of 2 and 2 and a row below of 30 need at least 76.
    return std::max(needed, title->minimumHeight() + rowMargins.top() + rowMargins.bottom() + belowRow);
}

void fitCellHeight(QWidget* cell, QWidget* frame, QLabel* title, const QWidget* below, int shortHeight,
                   int tallHeight)
{
    int height = textWidth(title) >= 220.0 ? tallHeight : shortHeight;
    // The frame is passed as the cell to measure, so its width should be settled before this call.
    // With heights 60 and 80, a title 230 wide starts at 80; an answer of 0 keeps 80, an answer of
    // 95 raises it to 95.
    height = std::max(height, fitWrappedTitle(frame, title, below, 21));
    cell->setFixedHeight(height);
    frame->setFixedHeight(height);
}

} // namespace property_cell
