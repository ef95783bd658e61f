#include "propertycelltypec.h"

#include "ui_PropertyCellTypeC.h"

#include <QCoreApplication>
#include <QEvent>

#include "DeviceSettingController.h"
#include "PropertyCellSupport.h"
#include "SceneManager.h"
#include "VexaGstDeviceController.h"

using property_cell::deviceObjects;
using property_cell::DeviceObjects;

PropertyCellTypeC::PropertyCellTypeC(CamPropertyType::PropertyType type, QWidget* parent)
    : QWidget(parent), ui(new Ui::PropertyCellTypeC), mCurrentType(type)
{
    ui->setupUi(this);
    updateFontSizeForMac();
    // The form's text is the brightness title: the cell names its own control even while no
    // camera answers the refresh.
    ui->propertyTitle->setText(titleText());
    UpdatePropertySetting(nullptr);
    connect(SceneManager::singleton(), &SceneManager::needUpdateTool, this, &PropertyCellTypeC::onUiUpdated,
            Qt::QueuedConnection);
}

PropertyCellTypeC::~PropertyCellTypeC()
{
    delete ui;
}

void PropertyCellTypeC::updateFontSizeForMac()
{
    QFont title = font();
    title.setPointSize(15);
    ui->propertyTitle->setFont(title);
}

QString PropertyCellTypeC::titleText() const
{
    return mCurrentType == CamPropertyType::ColorEnable
               ? QCoreApplication::translate("PropertyCellTypeC", "LAB_ADJUST_COLORENABLE")
               : QCoreApplication::translate("PropertyCellTypeC", "LAB_ADJUST_LOWLIGHT");
}

QString PropertyCellTypeC::eventName() const
{
    return mCurrentType == CamPropertyType::ColorEnable ? QStringLiteral("PropertyOnOff_ColorEnable")
                                                        : QStringLiteral("PropertyOnOff_LowLight");
}

bool PropertyCellTypeC::readProperty(VexaGstDeviceController* controller, DeviceSettingController* store,
                                     const QString& id, int& value)
{
    value = 100000000;
    if (mCurrentType == CamPropertyType::ColorEnable) {
        m_bSupport = property_cell::askRange(controller, &VexaGstDeviceController::getColorEnableSetting, m_nMin,
                                             m_nMax, m_nDefault, m_nStep);
        if (m_bSupport) {
            VexaGstDeviceController::CONTROL_FLAG mode = VexaGstDeviceController::CONTROL_FLAG_MANUAL;
            if (controller->getColorEnableSettingMode(mode)) {
                m_nSettingMode = mode;
            }
            value = store->getWebCamParameterColorEnable();
        }
    } else if (mCurrentType == CamPropertyType::LowLight) {
        PROPERTY_SETTING entry = m_cache.value(id);
        if (entry.nLowLightSupport == -1) {
            int def = 0;
            const bool answered = controller->getLowLightCompensationSetting(def);
            qCDebug(lcPropertyCell) << "lowLight=" << answered << m_nMin << m_nMax << def << m_nStep;
            entry.nLowLightSupport = answered ? 1 : 0;
            entry.nLowLightDefault = answered ? def : 0;
            m_cache.insert(id, entry);
        }
        m_bSupport = entry.nLowLightSupport == 1;
        // Each camera keeps its own default, whichever camera was asked last.
        m_nDefault = entry.nLowLightDefault;
        // The master switch has no automatic low light to drive: the cell only follows its
        // enabling.
        m_nSettingMode = VexaGstDeviceController::CONTROL_FLAG_MANUAL;
        if (m_bSupport) {
            value = store->getWebCamParameterLowLight();
        }
    } else {
        m_bSupport = false;
    }
    if (!m_bSupport) {
        value = 0;
    } else if (static_cast<unsigned>(value) > 1u) {
        value = m_nDefault;
    }
    return m_bSupport;
}

void PropertyCellTypeC::UpdatePropertySetting(SCENE_CHILD_INFO* child)
{
    QString id;
    DeviceObjects device;
    if (!property_cell::refreshTarget(child, id, device)) {
        return;
    }
    int value = 0;
    const bool supported = readProperty(device.controller, device.store, id, value);
    m_bUpdating = true;
    m_strChildId = id;
    if (supported) {
        m_bAutoCapable = (m_nSettingMode & 1) != 0;
    }
    property_cell::showRefreshed(this, ui->propertyTitle, titleText(), supported, [&] {
        ui->switchCheckbox->setChecked(value != 0);
        on_switchCheckbox_stateChanged(value != 0 ? 1 : 0);
    });
    m_bUpdating = false;
}

void PropertyCellTypeC::on_switchCheckbox_stateChanged(int value)
{
    const QString id = m_bUpdating ? m_strChildId : property_cell::selectedChild().strChildId;
    applyState(id, value, true);
}

void PropertyCellTypeC::applyState(const QString& id, int value, bool report)
{
    const DeviceObjects device = deviceObjects(id);
    if (!device.controller || !device.store) {
        return;
    }
    PROPERTY_SETTING entry = m_cache.value(id);
    // The last state is kept as 0 or 1, so a checked switch (2) and a refresh (1) of the same
    // state write the camera once.
    const int on = value != 0 ? 1 : 0;
    if (mCurrentType == CamPropertyType::LowLight) {
        if (on != entry.nLowLight) {
            if (device.controller->setLowLightCompensation(on)) {
                entry.nLowLight = on;
            } else {
                qCWarning(lcPropertyCell) << "low light of" << id << "refused" << on;
            }
        }
        if (!m_bUpdating) {
            device.store->setWebCamParameterLowLight(on);
        }
    } else if (mCurrentType == CamPropertyType::ColorEnable) {
        if (on != entry.nColorEnable) {
            if (device.controller->setColorEnable(on)) {
                entry.nColorEnable = on;
            } else {
                qCWarning(lcPropertyCell) << "colour enable of" << id << "refused" << on;
            }
        }
        if (!m_bUpdating) {
            device.store->setWebCamParameterColorEnable(on);
        }
    } else {
        return;
    }
    if (report) {
        sendGaIsOnOff(id, eventName(), on != 0);
    }
    m_cache.insert(id, entry);
}

void PropertyCellTypeC::sendGaIsOnOff(const QString& id, const QString& name, bool on)
{
    property_cell::sendPropertyIsOn(id, name, on);
}

void PropertyCellTypeC::onUiUpdated()
{
    if (!property_cell::forOtherChildrenOfTheScene([this](SCENE_CHILD_INFO* child) { updateDevice(child); })) {
        return;
    }
    UpdatePropertySetting(nullptr);
}

void PropertyCellTypeC::updateDevice(SCENE_CHILD_INFO* child)
{
    QString id;
    DeviceObjects device;
    if (!property_cell::refreshTarget(child, id, device)) {
        return;
    }
    int value = 0;
    const bool supported = readProperty(device.controller, device.store, id, value);
    m_bUpdating = true;
    m_strChildId = id;
    if (supported) {
        m_bAutoCapable = (m_nSettingMode & 1) != 0;
        manualUpdateAutoValue(id, value != 0);
        sendGaIsOnOff(id, eventName(), value != 0);
    }
    m_bUpdating = false;
}

void PropertyCellTypeC::manualUpdateAutoValue(const QString& id, int state)
{
    applyState(id, state, false);
}

void PropertyCellTypeC::restoreDefaultValue()
{
    if (m_bSupport && isEnabled()) {
        ui->switchCheckbox->setChecked(m_nDefault != 0);
    }
}

void PropertyCellTypeC::on_autoChecked(bool bIsCheck)
{
    const auto setMode = [this, bIsCheck](const QString& id, VexaGstDeviceController* controller) {
        PROPERTY_SETTING entry = m_cache.value(id);
        if (mCurrentType == CamPropertyType::LowLight) {
            if (int(bIsCheck) != entry.nLowLightAuto) {
                controller->setLowLightCompensation(bIsCheck ? 1 : 0);
                entry.nLowLightAuto = bIsCheck ? 1 : 0;
            }
        } else if (mCurrentType == CamPropertyType::ColorEnable) {
            if (int(bIsCheck) != entry.nColorEnableAuto) {
                controller->setColorEnableMode(bIsCheck ? VexaGstDeviceController::CONTROL_FLAG_AUTO
                                                        : VexaGstDeviceController::CONTROL_FLAG_MANUAL);
                entry.nColorEnableAuto = bIsCheck ? 1 : 0;
            }
        }
        m_cache.insert(id, entry);
    };
    property_cell::applyAutoMode(this, m_bSupport, m_bAutoCapable, bIsCheck, setMode);
}

void PropertyCellTypeC::updateTextHeight()
{
    property_cell::fitCellHeight(this, ui->PropertyCell, ui->propertyTitle, ui->propertyWidget, 49, 70);
}

void PropertyCellTypeC::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    updateTextHeight();
}

void PropertyCellTypeC::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        ui->retranslateUi(this);
        ui->propertyTitle->setText(titleText());
        UpdatePropertySetting(nullptr);
        updateTextHeight();
    }
}
