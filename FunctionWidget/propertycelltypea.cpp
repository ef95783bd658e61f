/*
 * Keeps an on/off switch in step with a value stored for a scene child, where the mode given at
 * construction picks which of two stored values is used. UpdatePropertySetting loads the value,
 * and on_autoSwitch_clicked stores a click by the user; both announce the state with
 * AutoSwitchChecked. m_bUpdating tells the slot which of the two cases it is in.
 */
#include "propertycelltypea.h"

#include "ui_PropertyCellTypeA.h"

#include <QEvent>
#include <QSignalBlocker>

#include "DeviceSettingController.h"
#include "PropertyCellSupport.h"
#include "SceneManager.h"
#include "WidgetFont.h"

PropertyCellTypeA::PropertyCellTypeA(int mode, QWidget* parent)
    : QWidget(parent), ui(new Ui::PropertyCellTypeA), m_nMode(mode)
{
    ui->setupUi(this);
    updateFontSizeForMac();
    // Queued, so the refresh runs from the event loop and not inside the code that emits the
    // signal.
    connect(SceneManager::singleton(), &SceneManager::needUpdateTool, this, &PropertyCellTypeA::onUiUpdated,
            Qt::QueuedConnection);
}

PropertyCellTypeA::~PropertyCellTypeA()
{
    delete ui;
}

void PropertyCellTypeA::updateFontSizeForMac()
{
    widget_font::setPointSize(ui->autoSwitchTitle, font(), 17);
}

bool PropertyCellTypeA::isSwitchChecked() const
{
    return ui->autoSwitch->isChecked();
}

void PropertyCellTypeA::UpdatePropertySetting(SCENE_CHILD_INFO* child)
{
    const SCENE_CHILD_INFO info = child ? *child : property_cell::selectedChild();
    const QString id = info.strChildId;
    qCDebug(lcPropertyCell) << "strChildId = " << id;
    const property_cell::DeviceObjects device = property_cell::deviceObjects(id);
    if (!device.controller || !device.store) {
        return;
    }
    // While this is set, on_autoSwitch_clicked works on m_strChildId and writes nothing back to
    // the store.
    m_bUpdating = true;
    m_strChildId = id;
    if (m_nMode == 1 || m_nMode == 2) {
        const int value =
            m_nMode == 2 ? device.store->getPropertyAdvanceAutoOnOff() : device.store->getPropertyNormalAutoOnOff();
        const bool on = value != 0;
        {
            // The switch's own signals are blocked here because the slot is called directly below,
            // whether or not the switch changed.
            const QSignalBlocker quiet(ui->autoSwitch);
            ui->autoSwitch->setChecked(on);
        }
        on_autoSwitch_clicked(on);
        emit AutoSwitchChecked(on);
    }
    m_bUpdating = false;
}

void PropertyCellTypeA::on_autoSwitch_clicked(bool checked)
{
    const QString id = m_bUpdating ? m_strChildId : property_cell::selectedChild().strChildId;
    const property_cell::DeviceObjects device = property_cell::deviceObjects(id);
    if (!device.controller || !device.store) {
        return;
    }
    if (m_nMode == 2) {
        if (!m_bUpdating) {
            device.store->setPropertyAdvanceAutoOnOff(checked ? 1 : 0);
        }
        emit AutoSwitchChecked(checked);
    } else if (m_nMode == 1) {
        if (!m_bUpdating) {
            device.store->setPropertyNormalAutoOnOff(checked ? 1 : 0);
        }
        emit AutoSwitchChecked(checked);
    }
}

void PropertyCellTypeA::onUiUpdated()
{
    QVector<SCENE_CHILD_INFO> children;
    if (!property_cell::currentSceneChildren(children)) {
        return;
    }
    // The loop leaves the switch at the last child's value, so the selected child has to be loaded
    // after it.
    for (SCENE_CHILD_INFO& child : children) {
        UpdatePropertySetting(&child);
    }
    UpdatePropertySetting(nullptr);
}

void PropertyCellTypeA::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        ui->retranslateUi(this);
        UpdatePropertySetting(nullptr);
    }
}
