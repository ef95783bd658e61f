/*
 * Drives one on/off camera control through a table row that holds its texts, cache fields, camera
 * calls and store call. refresh() is the shared path of a reading: it resolves the child, lets
 * readProperty() fill the cell's members, then runs the caller's step with m_bUpdating set. Clicks
 * and refreshes both end in applyState(), which writes the camera only when the state differs from
 * the one cached for that device. The range and support members describe the camera read last, so
 * the order in which children are refreshed matters.
 */
#include "propertycelltypec.h"

#include "ui_PropertyCellTypeC.h"

#include <QCoreApplication>
#include <QEvent>

#include "DeviceSettingController.h"
#include "PropertyCellSupport.h"
#include "SceneManager.h"
#include "VexaGstDeviceController.h"
#include "WidgetFont.h"

using property_cell::deviceObjects;
using property_cell::DeviceObjects;

namespace {
using Ctrl = VexaGstDeviceController;
using Entry = PropertyCellTypeC::PROPERTY_SETTING;

// The calls, keys and cache fields of one switch.
struct SwitchRow {
    CamPropertyType::PropertyType type;
    // Only the key is kept here; titleText() translates it on each call, so a language change
    // takes effect.
    const char* titleKey;
    const char* gaName;
    const char* logName;
    int Entry::*last;     // the state last passed to the camera
    int Entry::*lastAuto; // the automatic mode last passed
    // False means the camera refused, and applyState() then leaves the last state as it was.
    bool (Ctrl::*set)(int);
    void (*setAuto)(Ctrl* controller, bool on);
    void (DeviceSettingController::*store)(int);
};

// The order counts: titleText() and eventName() take index 1 for a type without a row. A new
// switch also needs its own branch in readProperty(), or it is treated as unsupported.
const SwitchRow kSwitches[] = {
    {CamPropertyType::ColorEnable, QT_TRANSLATE_NOOP("PropertyCellTypeC", "LAB_ADJUST_COLORENABLE"),
     "PropertyOnOff_ColorEnable", "colour enable", &Entry::nColorEnable, &Entry::nColorEnableAuto,
     &Ctrl::setColorEnable,
     [](Ctrl* controller, bool on) {
         controller->setColorEnableMode(on ? Ctrl::CONTROL_FLAG_AUTO : Ctrl::CONTROL_FLAG_MANUAL);
     },
     &DeviceSettingController::setWebCamParameterColorEnable},
    // The master switch has no automatic mode of its own: "automatic" turns it on.
    {CamPropertyType::LowLight, QT_TRANSLATE_NOOP("PropertyCellTypeC", "LAB_ADJUST_LOWLIGHT"), "PropertyOnOff_LowLight",
     "low light", &Entry::nLowLight, &Entry::nLowLightAuto, &Ctrl::setLowLightCompensation,
     [](Ctrl* controller, bool on) { controller->setLowLightCompensation(on ? 1 : 0); },
     &DeviceSettingController::setWebCamParameterLowLight},
};

// Null for a type without a row; applyState() and on_autoChecked() then send nothing to the
// camera.
const SwitchRow* findSwitch(CamPropertyType::PropertyType type)
{
    for (const SwitchRow& row : kSwitches) {
        if (row.type == type) {
            return &row;
        }
    }
    return nullptr;
}
} // namespace

PropertyCellTypeC::PropertyCellTypeC(CamPropertyType::PropertyType type, QWidget* parent)
    : QWidget(parent), ui(new Ui::PropertyCellTypeC), mCurrentType(type)
{
    // setupUi() also connects on_switchCheckbox_stateChanged by its name, so renaming that slot
    // would cut the link without a build error.
    ui->setupUi(this);
    updateFontSizeForMac();
    // The form's text is the brightness title: the cell names its own control even while no
    // camera answers the refresh.
    ui->propertyTitle->setText(titleText());
    UpdatePropertySetting(nullptr);
    // Queued, so the refresh runs from the event loop and not inside the code that emits the
    // signal.
    connect(SceneManager::singleton(), &SceneManager::needUpdateTool, this, &PropertyCellTypeC::onUiUpdated,
            Qt::QueuedConnection);
}

PropertyCellTypeC::~PropertyCellTypeC()
{
    delete ui;
}

void PropertyCellTypeC::updateFontSizeForMac()
{
    widget_font::setPointSize(ui->propertyTitle, font(), 15);
}

// Any other code is named as the low-light switch (and stays hidden: no camera has it).
QString PropertyCellTypeC::titleText() const
{
    const SwitchRow* row = findSwitch(mCurrentType);
    return QCoreApplication::translate("PropertyCellTypeC", row ? row->titleKey : kSwitches[1].titleKey);
}

QString PropertyCellTypeC::eventName() const
{
    const SwitchRow* row = findSwitch(mCurrentType);
    return QLatin1String(row ? row->gaName : kSwitches[1].gaName);
}

bool PropertyCellTypeC::readProperty(VexaGstDeviceController* controller, DeviceSettingController* store,
                                     const QString& id, int& value)
{
    value = 100000000;
    if (mCurrentType == CamPropertyType::ColorEnable) {
        // Colour enable is asked again on each refresh, while the low-light answer below is cached
        // per device.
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
        // Both a yes and a no are kept, so a device is asked once in the life of this cell.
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
    // The cast turns negative values into large ones, so one comparison catches both sides: 0 and
    // 1 pass, while -1 and 2 are replaced by the camera's default.
    if (!m_bSupport) {
        value = 0;
    } else if (static_cast<unsigned>(value) > 1u) {
        value = m_nDefault;
    }
    return m_bSupport;
}

void PropertyCellTypeC::refresh(SCENE_CHILD_INFO* child,
                                const std::function<void(const QString& id, bool supported, int value)>& apply)
{
    QString id;
    DeviceObjects device;
    // Without a target the cell keeps what it showed and the members of the last reading.
    if (!property_cell::refreshTarget(child, id, device)) {
        return;
    }
    int value = 0;
    const bool supported = readProperty(device.controller, device.store, id, value);
    // From here until apply returns, the switch handler takes its id from m_strChildId, and
    // applyState() leaves the store alone.
    m_bUpdating = true;
    m_strChildId = id;
    if (supported) {
        m_bAutoCapable = (m_nSettingMode & 1) != 0;
    }
    apply(id, supported, value);
    m_bUpdating = false;
}

void PropertyCellTypeC::UpdatePropertySetting(SCENE_CHILD_INFO* child)
{
    refresh(child, [this](const QString&, bool supported, int value) {
        property_cell::showRefreshed(this, ui->propertyTitle, titleText(), supported, [&] {
            ui->switchCheckbox->setChecked(value != 0);
            // setChecked() signals only a change, so the handler is called directly to reach a
            // camera whose stored state equals what the switch already shows. If the signal did
            // fire, the cached state stops a second write of an accepted value.
            on_switchCheckbox_stateChanged(value != 0 ? 1 : 0);
        });
    });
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
    const SwitchRow* row = findSwitch(mCurrentType);
    if (!row) {
        return;
    }
    // This is a copy; changes to it count only once it is inserted again at the end.
    PROPERTY_SETTING entry = m_cache.value(id);
    // The last state is kept as 0 or 1, so a checked switch (2) and a refresh (1) of the same
    // state write the camera once.
    const int on = value != 0 ? 1 : 0;
    // Example: a first click gives value 2, so on is 1 and differs from -1; the camera is written
    // and 1 is noted. A later refresh with 1 writes nothing. After a refusal the old state stays,
    // so the next call tries again.
    if (on != entry.*row->last) {
        if ((device.controller->*row->set)(on)) {
            entry.*row->last = on;
        } else {
            qCWarning(lcPropertyCell) << row->logName << "of" << id << "refused" << on;
        }
    }
    // A refresh took its value from the store or from the camera's default, so only a user's
    // change is saved, even if the camera refused it.
    if (!m_bUpdating) {
        (device.store->*row->store)(on);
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
    // The selected child comes last, so that m_bSupport, m_bAutoCapable and m_nDefault describe
    // its camera again when a restore or an automatic switch uses them.
    UpdatePropertySetting(nullptr);
}

void PropertyCellTypeC::updateDevice(SCENE_CHILD_INFO* child)
{
    refresh(child, [this](const QString& id, bool supported, int value) {
        if (supported) {
            // The switch itself is not touched, since it shows the selected child. This path
            // passes report as false and sends its own event on the next line.
            manualUpdateAutoValue(id, value != 0);
            sendGaIsOnOff(id, eventName(), value != 0);
        }
    });
}

void PropertyCellTypeC::manualUpdateAutoValue(const QString& id, int state)
{
    applyState(id, state, false);
}

void PropertyCellTypeC::restoreDefaultValue()
{
    if (m_bSupport && isEnabled()) {
        // A real change runs the switch handler as a click would, which writes the camera and
        // saves the state; a switch already at the default does nothing.
        ui->switchCheckbox->setChecked(m_nDefault != 0);
    }
}

void PropertyCellTypeC::on_autoChecked(bool bIsCheck)
{
    const auto setMode = [this, bIsCheck](const QString& id, VexaGstDeviceController* controller) {
        PROPERTY_SETTING entry = m_cache.value(id);
        const SwitchRow* row = findSwitch(mCurrentType);
        // The cached mode starts at -1, so the first request is passed on whether it is on or off.
        if (row && int(bIsCheck) != entry.*row->lastAuto) {
            row->setAuto(controller, bIsCheck);
            entry.*row->lastAuto = bIsCheck ? 1 : 0;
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
        // This puts the form's own text back into the title, so the cell's title has to be set
        // after it, and the height fitted last.
        ui->retranslateUi(this);
        ui->propertyTitle->setText(titleText());
        UpdatePropertySetting(nullptr);
        updateTextHeight();
    }
}
