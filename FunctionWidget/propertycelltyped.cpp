/*
 * Drives the camera's power-line frequency setting (off, 50 Hz or 60 Hz) from a combo box.
 * refresh() reads the range first and the stored setting second, then runs the caller's step with
 * m_bUpdating set: the selected child updates the list, other children of the scene only their
 * camera. Both ways meet in applySetting(), which skips a camera that already took the setting and
 * saves only a user's choice. List rows and settings are different numbers, because the list may
 * start above 0; the item data links them.
 */
#include "propertycelltyped.h"

#include "ui_PropertyCellTypeD.h"

#include <QCoreApplication>
#include <QEvent>
#include <QStyledItemDelegate>

#include "DeviceSettingController.h"
#include "PropertyCellSupport.h"
#include "SceneManager.h"
#include "VexaGstDeviceController.h"
#include "WidgetFont.h"

using property_cell::deviceObjects;
using property_cell::DeviceObjects;

namespace {
const char kAntiFlickerEvent[] = "PropertyOther_AntiFilcker";
}

PropertyCellTypeD::PropertyCellTypeD(CamPropertyType::PropertyType type, QWidget* parent)
    : QWidget(parent), ui(new Ui::PropertyCellTypeD), mCurrentType(type)
{
    ui->setupUi(this);
    updateFontSizeForMac();
    // The form's text is the brightness title: the cell names its own control even while no
    // camera answers the refresh.
    ui->propertyTitle->setText(titleText());
    UpdatePropertySetting(nullptr);
    connect(SceneManager::singleton(), &SceneManager::needUpdateTool, this, &PropertyCellTypeD::onUiUpdated,
            Qt::QueuedConnection);
    // The styled delegate lets style sheet rules for items apply in the popup list. The combo box
    // is its parent and deletes it.
    ui->comboBox->setItemDelegate(new QStyledItemDelegate(ui->comboBox));
}

PropertyCellTypeD::~PropertyCellTypeD()
{
    delete ui;
}

QString PropertyCellTypeD::titleText() const
{
    return QCoreApplication::translate("PropertyCellTypeD", "LAB_ADJUST_POWERLIGHT");
}

void PropertyCellTypeD::updateFontSizeForMac()
{
    widget_font::setPointSize(ui->propertyTitle, font(), 15);
}

QString PropertyCellTypeD::gaLabel(int setting)
{
    return setting == 0 ? QStringLiteral("off") : setting == 1 ? QStringLiteral("50Hz") : QStringLiteral("60Hz");
}

bool PropertyCellTypeD::readRange(VexaGstDeviceController* controller, const QString& id)
{
    const auto cached = m_cache.constFind(id);
    // Only a supported answer is cached, so a camera that did not answer is asked again at the
    // next refresh.
    if (cached == m_cache.constEnd() || cached->nSupport == -1) {
        m_bSupport = property_cell::askRange(controller, &VexaGstDeviceController::getPowerLineFrequencySetting, m_nMin,
                                             m_nMax, m_nDefault, m_nStep);
        if (m_bSupport) {
            VexaGstDeviceController::CONTROL_FLAG mode = VexaGstDeviceController::CONTROL_FLAG_MANUAL;
            m_nSettingMode = controller->getPowerLineFrequencySettingMode(mode)
                                 ? int(mode)
                                 : int(VexaGstDeviceController::CONTROL_FLAG_MANUAL);
            // Starting from the existing entry keeps the last value and last automatic mode
            // already noted for this device.
            PROPERTY_SETTING entry = m_cache.value(id);
            entry.nSettingMode = m_nSettingMode;
            entry.nMax = m_nMax;
            entry.nMin = m_nMin;
            entry.nDefault = m_nDefault;
            entry.nStep = m_nStep;
            entry.nSupport = 1;
            m_cache.insert(id, entry);
        }
    } else {
        // The cached range is copied back because the members may still hold that of another
        // child's camera.
        m_bSupport = true;
        m_nMin = cached->nMin;
        m_nMax = cached->nMax;
        m_nDefault = cached->nDefault;
        m_nStep = cached->nStep;
        m_nSettingMode = cached->nSettingMode;
    }
    return m_bSupport;
}

int PropertyCellTypeD::storedSetting(DeviceSettingController* store) const
{
    int setting = store->getWebCamParameterPowerLineFrequency();
    qCDebug(lcPropertyCell) << "getWebCamParameterPowerLineFrequency = " << setting;
    // The cast makes negative values large, so -1 and 3 both fall back to the default while 0 to 2
    // pass. The default is the one readRange() has just set, so that call must come first.
    if (static_cast<unsigned>(setting) >= 3u) {
        setting = m_nDefault;
    }
    return setting;
}

void PropertyCellTypeD::refresh(SCENE_CHILD_INFO* child,
                                const std::function<void(const QString& id, bool supported, int setting)>& apply)
{
    QString id;
    DeviceObjects device;
    if (!property_cell::refreshTarget(child, id, device)) {
        return;
    }
    const bool supported = readRange(device.controller, id);
    const int setting = supported ? storedSetting(device.store) : 0;
    // While this is set, the handlers work on m_strChildId and a setting counts as no user choice,
    // so it is not written back to the store.
    m_bUpdating = true;
    m_strChildId = id;
    if (supported) {
        m_bAutoCapable = (m_nSettingMode & 1) != 0;
    }
    apply(id, supported, setting);
    m_bUpdating = false;
}

void PropertyCellTypeD::fillChoices()
{
    // The list's own index signals while it is refilled are no choices.
    m_bFilling = true;
    ui->comboBox->clear();
    // The item data holds the setting itself. With a minimum of 1 the off entry is left out, and
    // row 0 then means setting 1 (50 Hz) and row 1 means setting 2 (60 Hz).
    if (m_nMin <= 0) {
        ui->comboBox->addItem(QCoreApplication::translate("PropertyCellTypeD", "LAB_BTN_CLOSE"), 0);
    }
    if (m_nMin <= 1) {
        ui->comboBox->addItem(QStringLiteral("50 Hz"), 1);
    }
    if (m_nMin <= 2) {
        ui->comboBox->addItem(QStringLiteral("60 Hz"), 2);
    }
    m_bFilling = false;
}

void PropertyCellTypeD::UpdatePropertySetting(SCENE_CHILD_INFO* child)
{
    refresh(child, [this](const QString&, bool supported, int setting) {
        if (supported) {
            // The list has to be filled before the setting is looked up in it.
            fillChoices();
        }
        property_cell::showRefreshed(this, ui->propertyTitle, titleText(), supported, [&] {
            qCDebug(lcPropertyCell) << "on_comboBox_currentIndexChanged = " << setting;
            // Gives -1 for a setting that is not in the list; the box then shows no choice and the
            // handler returns without a write.
            const int index = ui->comboBox->findData(setting);
            ui->comboBox->setCurrentIndex(index);
            // Called directly because setCurrentIndex() signals only a change: after the refill
            // row 0 is already current, so a setting in that row would not reach the camera.
            on_comboBox_currentIndexChanged(index);
        });
    });
}

void PropertyCellTypeD::on_comboBox_currentIndexChanged(int index)
{
    if (m_bFilling) {
        return;
    }
    qCDebug(lcPropertyCell) << "index = " << index;
    if (index < 0 || !m_bSupport) {
        return;
    }
    // The setting comes from the item data, as the row number differs from it when the list does
    // not start at 0.
    const int setting = ui->comboBox->itemData(index).toInt();
    const QString id = m_bUpdating ? m_strChildId : property_cell::selectedChild().strChildId;
    applySetting(id, setting, !m_bUpdating);
}

void PropertyCellTypeD::applySetting(const QString& id, int setting, bool userChoice)
{
    const DeviceObjects device = deviceObjects(id);
    if (!device.controller || !device.store) {
        return;
    }
    PROPERTY_SETTING entry = m_cache.value(id);
    // Example: with 1 noted, a refresh with 1 writes nothing, while a choice of 2 is sent and
    // noted once the camera accepts it.
    if (setting != entry.nLastValue) {
        // A setting the camera refused is tried again by the next refresh.
        if (device.controller->setPowerLineFrequency(setting)) {
            entry.nLastValue = setting;
        } else {
            qCWarning(lcPropertyCell) << "power-line frequency of" << id << "refused" << setting;
        }
    }
    // The choice is saved and reported even if the camera refused it, so the store keeps what the
    // user picked.
    if (userChoice) {
        device.store->setWebCamParameterPowerLineFrequency(setting);
        qCDebug(lcPropertyCell) << "strChildId = " << id << "setWebCamParameterPowerLineFrequency = " << setting;
        sendGaOther(id, QLatin1String(kAntiFlickerEvent), gaLabel(setting));
    }
    m_cache.insert(id, entry);
}

void PropertyCellTypeD::sendGaOther(const QString& id, const QString& name, const QString& label)
{
    property_cell::sendPropertyOther(id, name, label);
}

void PropertyCellTypeD::onUiUpdated()
{
    if (!property_cell::forOtherChildrenOfTheScene([this](SCENE_CHILD_INFO* child) { updateDevice(child); })) {
        return;
    }
    // Refreshing the selected child last leaves the range, default and support of its camera in
    // the members, which restoreDefaultValue() and on_autoChecked() rely on.
    UpdatePropertySetting(nullptr);
}

void PropertyCellTypeD::updateDevice(SCENE_CHILD_INFO* child)
{
    refresh(child, [this](const QString& id, bool supported, int setting) {
        if (!supported) {
            return;
        }
        // isHidden() tells whether the cell itself was hidden, not whether a parent is out of
        // view.
        if (isHidden()) {
            show();
        }
        if (isEnabled()) {
            qCDebug(lcPropertyCell) << "on_comboBox_currentIndexChanged = " << setting;
            // The combo box stays as it is, since it belongs to the selected child. applySetting()
            // sends no event during a refresh, so the next line does.
            manualUpdateValue(id, setting);
            sendGaOther(id, QLatin1String(kAntiFlickerEvent), gaLabel(setting));
        }
    });
}

// Takes the setting itself, not a list row, so another child's value need not be in the list
// filled for the selected camera.
void PropertyCellTypeD::manualUpdateValue(const QString& id, int setting)
{
    if (m_bFilling) {
        return;
    }
    qCDebug(lcPropertyCell) << "index = " << setting;
    if (setting < 0 || !m_bSupport) {
        return;
    }
    applySetting(id, setting, !m_bUpdating);
}

void PropertyCellTypeD::restoreDefaultValue()
{
    if (m_bSupport && isEnabled()) {
        // A change of row runs the handler as a user's choice, so the default is also saved and
        // reported. A default that is not in the list gives -1, which clears the box and writes
        // nothing.
        ui->comboBox->setCurrentIndex(ui->comboBox->findData(m_nDefault));
    }
}

void PropertyCellTypeD::on_autoChecked(bool bIsCheck)
{
    const auto setMode = [this, bIsCheck](const QString& id, VexaGstDeviceController* controller) {
        PROPERTY_SETTING entry = m_cache.value(id);
        // The mode is passed only when it differs from the last one noted for this device, and it
        // is noted apart from the setting's value.
        if (int(bIsCheck) != entry.nLastAuto) {
            controller->setPowerLineFrequencyMode(bIsCheck ? VexaGstDeviceController::CONTROL_FLAG_AUTO
                                                           : VexaGstDeviceController::CONTROL_FLAG_MANUAL);
            entry.nLastAuto = bIsCheck ? 1 : 0;
        }
        m_cache.insert(id, entry);
    };
    property_cell::applyAutoMode(this, m_bSupport, m_bAutoCapable, bIsCheck, setMode);
}

void PropertyCellTypeD::updateTextHeight()
{
    property_cell::fitCellHeight(this, ui->PropertyCell, ui->propertyTitle, ui->propertyWidget, 68, 89);
}

void PropertyCellTypeD::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
}

void PropertyCellTypeD::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        ui->retranslateUi(this);
        ui->propertyTitle->setText(titleText());
        // The refresh also refills the list of a supported camera, which puts the translated off
        // entry into the new language.
        UpdatePropertySetting(nullptr);
        updateTextHeight();
    }
}
