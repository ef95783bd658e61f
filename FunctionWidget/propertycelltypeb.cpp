/*
 * Couples a slider and an auto switch to one camera property, chosen by the type given at
 * construction. UpdatePropertySetting has readProperty load a child's range, mode and value, puts
 * them into the widgets, and the slots pass them on to writeValue and writeMode, which call the
 * camera when something differs from the last accepted write. updateDevice takes the same path for
 * the scene's other children without touching the slider or the switch. The range, mode and
 * support members describe the child read last, so the selected child must be refreshed after the
 * others, as onUiUpdated does.
 */
#include "propertycelltypeb.h"

#include "ui_PropertyCellTypeB.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFontMetricsF>
#include <QStyle>

#include <algorithm>

#include "DeviceInfoController.h"
#include "DeviceSettingController.h"
#include "PropertyCellSupport.h"
#include "SceneManager.h"
#include "VexaGstDeviceController.h"
#include "WidgetFont.h"

using property_cell::deviceObjects;
using property_cell::DeviceObjects;

namespace {
using Ctrl = VexaGstDeviceController;
using Flag = VexaGstDeviceController::CONTROL_FLAG;
using Store = DeviceSettingController;
} // namespace

// The calls, keys and names of one slider property.
struct PropertyCellTypeB::Table {
    CamPropertyType::PropertyType type;
    // Position in the item array of a child's cache entry. The rows use 0 to 9 and 13, and
    // panRollTiltZoomIndex uses 10 to 12 and 14, so a new property needs a number of its own.
    int cacheIndex;
    const char* titleKey;
    bool (Ctrl::*getSetting)(int&, int&, int&, int&);
    // Reports what the camera can do, not what it is doing; bit 1 of the answer decides whether
    // the cell offers its auto switch.
    bool (Ctrl::*getSettingMode)(Flag&);
    bool (Ctrl::*getMode)(Flag&);
    bool (Ctrl::*get)(int&);
    bool (Ctrl::*set)(int);
    bool (Ctrl::*setMode)(Flag);
    // Stored values are slider positions, not camera units, so they go through
    // UiToRealPropertyValue before they reach the camera.
    int (Store::*getStored)();
    void (Store::*setStored)(int);
    // A negative stored mode means that none has been chosen yet.
    int (Store::*getStoredAuto)();
    void (Store::*setStoredAuto)(int);
    const char* gaValue;
    const char* gaAuto;
};

// Builds the member names by token pasting: with X as Gain, get##X##Setting becomes getGainSetting
// and the stored mode is read by getWebCamParameterGainAuto. The initializers have to stay in the
// order of the fields of Table, and gaName must be a string literal because it is joined to the
// prefix in front of it.
#define PROPERTY_ROW(code, index, title, X, gaName)                                                            \
    {CamPropertyType::code, index, title, &Ctrl::get##X##Setting, &Ctrl::get##X##SettingMode, &Ctrl::get##X##Mode, \
     &Ctrl::get##X, &Ctrl::set##X, &Ctrl::set##X##Mode, &Store::getWebCamParameter##X,                          \
     &Store::setWebCamParameter##X, &Store::getWebCamParameter##X##Auto, &Store::setWebCamParameter##X##Auto,   \
     "Property_" gaName, "PropertyAuto_" gaName}

// The title keys are only marked for translation here. titleText translates them at run time with
// the same context, so a new title shows the current language.
const PropertyCellTypeB::Table kTables[] = {
    PROPERTY_ROW(Brightness, 0, QT_TRANSLATE_NOOP("PropertyCellTypeB", "LAB_ADJUST_BRIGHTNESS"), Brightness, "Brightness"),
    PROPERTY_ROW(Contrast, 1, QT_TRANSLATE_NOOP("PropertyCellTypeB", "LAB_ADJUST_CONTRAST"), Contrast, "Contrast"),
    PROPERTY_ROW(Hue, 2, QT_TRANSLATE_NOOP("PropertyCellTypeB", "LAB_ADJUST_HUE"), Hue, "Hue"),
    PROPERTY_ROW(Sharpness, 3, QT_TRANSLATE_NOOP("PropertyCellTypeB", "LAB_ADJUST_SHARPNESS"), Sharpness, "Sharpness"),
    PROPERTY_ROW(Saturation, 4, QT_TRANSLATE_NOOP("PropertyCellTypeB", "LAB_ADJUST_SATURATION"), Saturation, "Saturation"),
    PROPERTY_ROW(BackLightCompensation, 5, QT_TRANSLATE_NOOP("PropertyCellTypeB", "LAB_ADJUST_BACKLIGHT_BALANCE"),
                 BackLightCompensation, "BackLightBalance"),
    PROPERTY_ROW(Exposure, 6, QT_TRANSLATE_NOOP("PropertyCellTypeB", "LAB_ADJUST_EXPOSURE"), Exposure, "Exposure"),
    PROPERTY_ROW(Gain, 7, QT_TRANSLATE_NOOP("PropertyCellTypeB", "LAB_ADJUST_GAIN"), Gain, "Gain"),
    PROPERTY_ROW(Gamma, 8, QT_TRANSLATE_NOOP("PropertyCellTypeB", "LAB_ADJUST_GAMMA"), Gamma, "Gamma"),
    PROPERTY_ROW(Iris, 9, QT_TRANSLATE_NOOP("PropertyCellTypeB", "LAB_ADJUST_IRIS"), Iris, "Iris"),
    PROPERTY_ROW(WhiteBalance, 13, QT_TRANSLATE_NOOP("PropertyCellTypeB", "LAB_ADJUST_WHITE_BALANCE"), WhiteBalance,
                 "WhiteBalance"),
};
#undef PROPERTY_ROW

namespace {
// Returns null for a type without a row, which is how the rest of the cell recognises a property
// it can't handle.
const PropertyCellTypeB::Table* findTable(CamPropertyType::PropertyType type)
{
    for (const PropertyCellTypeB::Table& row : kTables) {
        if (row.type == type) {
            return &row;
        }
    }
    return nullptr;
}

// Pan, roll, tilt and zoom have a cache entry but no cell of their own; the cell of any other
// code stays hidden.
int panRollTiltZoomIndex(CamPropertyType::PropertyType type)
{
    switch (type) {
    case CamPropertyType::Pan:
        return 10;
    case CamPropertyType::Roll:
        return 11;
    case CamPropertyType::Tilt:
        return 12;
    case CamPropertyType::Zoom:
        return 14;
    default:
        // Shares its index with brightness. readProperty forms its item reference before it checks
        // for a row, so even an unknown type needs a valid index; it then leaves without writing
        // to the item.
        return 0;
    }
}
} // namespace

PropertyCellTypeB::PropertyCellTypeB(CamPropertyType::PropertyType type, QWidget* parent)
    : QWidget(parent), mCurrentType(type), ui(new Ui::PropertyCellTypeB)
{
    ui->setupUi(this);
    updateFontSizeForMac();
    showOwnTitle();
    // Loads the selected child right away, since the connection below reacts only to later
    // updates.
    UpdatePropertySetting(nullptr);
    connect(SceneManager::singleton(), &SceneManager::needUpdateTool, this, &PropertyCellTypeB::onUiUpdated,
            Qt::QueuedConnection);
}

PropertyCellTypeB::~PropertyCellTypeB()
{
    delete ui;
}

void PropertyCellTypeB::updateFontSizeForMac()
{
    widget_font::setPointSize(ui->propertyTitle, font(), 15);
    widget_font::setPointSize(ui->autoSwitch, font(), 13);
}

// Dereferences the lookup unchecked. Callers must first have seen m_bSupport set, which
// readProperty clears for a type without a row, or have got a store from runningChildStore, which
// checks for the row itself.
const PropertyCellTypeB::Table& PropertyCellTypeB::table() const
{
    return *findTable(mCurrentType);
}

int PropertyCellTypeB::cacheIndex() const
{
    const Table* row = findTable(mCurrentType);
    return row ? row->cacheIndex : panRollTiltZoomIndex(mCurrentType);
}

// These bounds are also the units of the stored values: changing them would alter the meaning of
// what is already stored as well as the conversions.
int PropertyCellTypeB::sliderMin() const
{
    return mCurrentType == CamPropertyType::WhiteBalance ? -50 : 0;
}

int PropertyCellTypeB::sliderMax() const
{
    return mCurrentType == CamPropertyType::WhiteBalance ? 50 : 100;
}

QString PropertyCellTypeB::titleText() const
{
    const Table* row = findTable(mCurrentType);
    return QCoreApplication::translate("PropertyCellTypeB", row ? row->titleKey : "LAB_ADJUST_BRIGHTNESS");
}

// Maps linearly and drops the fraction. A value of 128 in 0 to 255 gives 12800 / 255 = 50.2, so
// position 50 on a slider from 0 to 100; 4650 in 2800 to 6500 gives 0 on a slider from -50 to 50.
// An empty range returns the slider's minimum and avoids a division by zero.
int PropertyCellTypeB::realToUi(int value, int min, int max, int sMin, int sMax)
{
    if (max <= min) {
        return sMin;
    }
    const int product = (sMax - sMin) * (value - min);
    return static_cast<int>(sMin + static_cast<double>(product) / (max - min));
}

// The reverse mapping rounds to the nearest unit before it applies the step. Position 50 of 0 to
// 100 over 0 to 255 gives 127.5, rounded to 128; with a step of 10 that becomes 120.
int PropertyCellTypeB::uiToReal(int value, int min, int max, int step, int sMin, int sMax)
{
    if (sMax <= sMin) {
        return min;
    }
    const int product = (max - min) * (value - sMin);
    int real = static_cast<int>(static_cast<double>(product) / (sMax - sMin) + 0.5) + min;
    // A camera reporting no usable step counts in single units.
    const int unit = step > 0 ? step : 1;
    // With a minimum of 5 and a step of 10, position 0 gives 5, this line makes it 0, and the
    // limits below bring it back to 5.
    real -= real % unit;
    // Rounding toward zero counts from zero, not from the minimum: keep the device's range.
    return std::max(min, std::min(max, real));
}

// Uses the range members, which belong to the child that readProperty loaded last, so the range
// has to be read before any value is converted.
int PropertyCellTypeB::RealPropertyValueToUi(int value) const
{
    return realToUi(value, m_nMin, m_nMax, sliderMin(), sliderMax());
}

int PropertyCellTypeB::UiToRealPropertyValue(int value) const
{
    return uiToReal(value, m_nMin, m_nMax, m_nStep, sliderMin(), sliderMax());
}

// A missing info object counts as no, so callers can pass the result of getDeviceInfo straight in.
bool PropertyCellTypeB::gainFollowsExposure(DeviceInfoController* info) const
{
    return mCurrentType == CamPropertyType::Gain && info && info->mExporeAutoNoGain;
}

// Loads a child's range, capability and mode into the members and its value, in slider units, into
// userValue. The camera is asked for the range and capability once and the cache answers
// afterwards. False means that the property can't be used, with userValue set to 0.
bool PropertyCellTypeB::readProperty(VexaGstDeviceController* controller, DeviceSettingController* store,
                                     const QString& id, int& userValue, bool& rangeRead)
{
    rangeRead = false;
    const Table* row = findTable(mCurrentType);
    PROPERTY_SETTING entry = m_cache.value(id);
    PROPERTY_ITEM& item = entry.item[cacheIndex()];
    if (!row) {
        m_bSupport = false;
        userValue = 0;
        return false;
    }
    // -1 marks a range that has not been read. When the camera gives no range nothing is cached,
    // so the next refresh asks again.
    if (item.nSupport == -1) {
        m_bSupport = property_cell::askRange(controller, row->getSetting, m_nMin, m_nMax, m_nDefault, m_nStep);
        rangeRead = m_bSupport;
    } else {
        m_bSupport = true;
        m_nMin = item.nMin;
        m_nMax = item.nMax;
        m_nDefault = item.nDefault;
        m_nStep = item.nStep;
        m_nFlag = item.nFlag;
        // The mode is this camera's own (the cell's last mode may be another camera's): the
        // one last applied to it, else the camera's answer.
        Flag mode = VexaGstDeviceController::CONTROL_FLAG_MANUAL;
        if (item.nLastMode > 0) {
            m_nMode = item.nLastMode;
        } else if ((controller->*row->getMode)(mode)) {
            m_nMode = int(mode);
        }
    }
    if (!m_bSupport) {
        userValue = 0;
        return false;
    }
    if (rangeRead) {
        Flag capability = VexaGstDeviceController::CONTROL_FLAG_MANUAL;
        // A camera that doesn't answer counts as manual only, which hides the auto switch unless
        // the manual flag itself has bit 1.
        m_nFlag = (controller->*row->getSettingMode)(capability) ? int(capability)
                                                                 : int(VexaGstDeviceController::CONTROL_FLAG_MANUAL);
        Flag mode = VexaGstDeviceController::CONTROL_FLAG_MANUAL;
        if ((controller->*row->getMode)(mode)) {
            m_nMode = int(mode);
        }
        item.nFlag = m_nFlag;
        item.nMax = m_nMax;
        item.nMin = m_nMin;
        item.nDefault = m_nDefault;
        item.nStep = m_nStep;
        item.nSupport = 1;
        // item refers into a local copy of the cache entry, so without this insert the range just
        // read would be lost.
        m_cache.insert(id, entry);
    }
    userValue = (store->*row->getStored)();
    // A stored position outside the slider's range is not used and the camera's current value
    // takes its place. For example, -1 is out of range for brightness but a valid position for
    // white balance.
    if (userValue < sliderMin() || userValue > sliderMax()) {
        int current = m_nDefault;
        if ((controller->*row->get)(current)) {
            m_nCurrent = current;
        } else {
            // Nothing read from this camera: its default stands in.
            m_nCurrent = m_nDefault;
        }
        userValue = RealPropertyValueToUi(m_nCurrent);
    }
    return true;
}

// A null child means the selected one, and only in that case is the loaded position also stored.
// The value goes to the camera before the mode, and the slots called on the way find their child
// in m_strChildId.
void PropertyCellTypeB::UpdatePropertySetting(SCENE_CHILD_INFO* child)
{
    const SCENE_CHILD_INFO info = child ? *child : property_cell::selectedChild();
    const QString id = info.strChildId;
    const DeviceObjects device = deviceObjects(id);
    if (!device.controller || !device.store || !device.info) {
        return;
    }
    if (mCurrentType == CamPropertyType::WhiteBalance) {
        ui->propertySlider->setRange(-50, 50);
        ui->propertySlider->setProperty("cssClass", QStringLiteral("colorSliderBar"));
        // A style sheet rule that matches a dynamic property is not applied again by itself when
        // the property changes; removing and restoring the style makes it take effect.
        ui->propertySlider->style()->unpolish(ui->propertySlider);
        ui->propertySlider->style()->polish(ui->propertySlider);
    }
    int userValue = 0;
    bool rangeRead = false;
    const bool supported = readProperty(device.controller, device.store, id, userValue, rangeRead);
    const Table* row = findTable(mCurrentType);
    bool hiddenByGain = false;
    if (supported) {
        const int storedAuto = (device.store->*row->getStoredAuto)();
        if (mCurrentType == CamPropertyType::Exposure) {
            // Exposure without a stored mode starts as automatic, and that choice is stored at
            // once. Other properties without one keep the mode that readProperty found.
            if (storedAuto < 0) {
                m_nMode = VexaGstDeviceController::CONTROL_FLAG_AUTO;
                device.store->setWebCamParameterExposureAuto(VexaGstDeviceController::CONTROL_FLAG_AUTO);
                if (device.info->mExporeAutoNoGain) {
                    emit autoAlret(CamPropertyType::Exposure, true);
                }
            } else {
                m_nMode = storedAuto;
                emit autoAlret(CamPropertyType::Exposure, storedAuto == VexaGstDeviceController::CONTROL_FLAG_AUTO);
            }
        } else if (storedAuto >= 0) {
            m_nMode = storedAuto;
        }
        // A stored exposure mode of 1 or less hides the gain cell, and this includes the negative
        // value of a mode never set.
        hiddenByGain = gainFollowsExposure(device.info) && device.store->getWebCamParameterExposureAuto() <= 1;
    }

    // From here on the slots use m_strChildId instead of the selected child and store nothing.
    // Each way out below has to clear the flag, or later changes by the user would not be kept.
    m_bUpdating = true;
    m_strChildId = id;
    if (supported) {
        VIDEO_PROPERTY_PARAM param;
        param.nType = mCurrentType;
        param.nMax = sliderMax();
        param.nMin = sliderMin();
        // The parameters are given in slider units, so the camera's default is converted and the
        // step is 1.
        param.nDefault = RealPropertyValueToUi(m_nDefault);
        param.nStep = 1;
        param.bAuto = (m_nFlag & 1) != 0;
        property_cell::addSupportVideoProperty(id, param);
    }
    if (!supported || hiddenByGain) {
        ui->propertyTitle->setText(titleText());
        hide();
        m_bUpdating = false;
        return;
    }
    if (isHidden()) {
        show();
    }
    // In automatic mode the camera controls the value itself, so writeValue notes the position
    // without sending it.
    m_bWriteGuard = (m_nFlag & 1) && m_nMode == VexaGstDeviceController::CONTROL_FLAG_AUTO;
    // setValue emits no signal when the position stays the same, yet this child's camera may still
    // need the value. The slot is then called directly.
    if (ui->propertySlider->value() == userValue) {
        on_propertySlider_valueChanged(userValue);
    } else {
        ui->propertySlider->setValue(userValue);
    }
    m_bWriteGuard = false;
    sendGaValue(id, QLatin1String(row->gaValue), userValue);
    if (!child) {
        maunalSaveSetting();
    }
    ui->propertyTitle->setText(titleText());
    if (!(m_nFlag & 1)) {
        // Cleared before the switch is set, so that setAuto returns early and sends no mode to a
        // camera without automatic control.
        m_bAutoCapable = false;
        setAutoSwitch(false);
        ui->autoWidget->hide();
        setUiMode(0);
    } else {
        m_bAutoCapable = true;
        const bool on = m_nMode == VexaGstDeviceController::CONTROL_FLAG_AUTO;
        setAutoSwitch(on);
        if (ui->autoWidget->isHidden()) {
            ui->autoWidget->show();
        }
        setUiMode(on ? 1 : 2);
    }
    m_bUpdating = false;
}

void PropertyCellTypeB::setAutoSwitch(bool on)
{
    // setAuto runs once with the target state, whether or not the switch changes.
    if (ui->autoSwitch->isChecked() == on) {
        setAuto(on);
    } else {
        // The toggled signal leads to setAuto through on_autoSwitch_toggled, so calling it here as
        // well would run it twice.
        ui->autoSwitch->setChecked(on);
    }
}

// Sends each position to the camera as the slider moves, but leaves storing to the release while
// the handle is held, so a drag is stored once at its end.
void PropertyCellTypeB::on_propertySlider_valueChanged(int value)
{
    if (!m_bSupport) {
        return;
    }
    const QString id = m_bUpdating ? m_strChildId : property_cell::selectedChild().strChildId;
    const DeviceObjects device = deviceObjects(id);
    if (!device.controller || !device.store || !device.info) {
        return;
    }
    if (!writeValue(id, device, value, m_bWriteGuard)) {
        return;
    }
    // A change by the wheel or the keys (the handle is not held) is the user's too: keep it.
    if (!m_bUpdating && !m_bWriteGuard && !ui->propertySlider->isSliderDown()) {
        maunalSaveSetting();
    }
}

// Gives the store of the selected child if its state is 1, its id is not empty and the property
// has a row. id is filled in only when these checks pass, so a caller must test the pointer before
// using it.
DeviceSettingController* PropertyCellTypeB::runningChildStore(QString& id) const
{
    const SCENE_CHILD_INFO info = property_cell::selectedChild();
    if (info.nState != 1 || info.strChildId.isEmpty() || !findTable(mCurrentType)) {
        return nullptr;
    }
    id = info.strChildId;
    return SceneManager::singleton()->getDeviceSetting(info.strChildId, QString(), -1);
}

void PropertyCellTypeB::on_propertySlider_sliderReleased()
{
    QString id;
    DeviceSettingController* store = runningChildStore(id);
    if (!store) {
        return;
    }
    const int value = ui->propertySlider->value();
    (store->*table().setStored)(value);
    sendGaValue(id, QLatin1String(table().gaValue), value);
}

// Stores the position like a release of the handle does, but sends no value report.
void PropertyCellTypeB::maunalSaveSetting()
{
    QString id;
    if (DeviceSettingController* store = runningChildStore(id)) {
        (store->*table().setStored)(ui->propertySlider->value());
    }
}

void PropertyCellTypeB::on_autoSwitch_toggled(bool on)
{
    setAuto(on);
}

// Sends the mode to the child's camera, stores it if the user made the change, and then adapts the
// layout. While the property is unsupported or has no automatic mode, only the plain layout is
// set.
void PropertyCellTypeB::setAuto(bool on)
{
    if (!m_bSupport || !m_bAutoCapable) {
        setUiMode(0);
        return;
    }
    const QString id = m_bUpdating ? m_strChildId : property_cell::selectedChild().strChildId;
    const DeviceObjects device = deviceObjects(id);
    const int mode = on ? VexaGstDeviceController::CONTROL_FLAG_AUTO : VexaGstDeviceController::CONTROL_FLAG_MANUAL;
    if (device.controller && device.store) {
        writeMode(id, device.controller, mode);
        if (!m_bUpdating) {
            (device.store->*table().setStoredAuto)(mode);
        }
        if (mCurrentType == CamPropertyType::Exposure && device.info && device.info->mExporeAutoNoGain) {
            emit autoAlret(CamPropertyType::Exposure, on);
        }
        sendGaIsAuto(id, QLatin1String(table().gaAuto), on);
    }
    // setUiMode takes this flag value as its layout number, so the cases there depend on the
    // numeric values of the control flags.
    setUiMode(mode);
}

void PropertyCellTypeB::showOwnTitle()
{
    // The form's text is the brightness title: the cell names its own control, at a height
    // that holds it, even while no camera answers the refresh.
    ui->propertyTitle->setText(titleText());
    // Keeps the current layout but computes its height again, since the new title may wrap onto a
    // different number of lines.
    setUiMode(m_nUiMode);
}

// Mode 0 hides both spacers at 46 px, 1 shows the first at 49 px and 2 shows both at 86 px.
// Another value leaves the spacers as they are and uses 46 px. These are base heights, which a
// wrapped title can increase.
void PropertyCellTypeB::setUiMode(int mode)
{
    m_nUiMode = mode;
    int height = 46;
    switch (mode) {
    case 2:
        ui->spaceLabel->show();
        ui->spaceLabel2->show();
        height = 86;
        break;
    case 1:
        ui->spaceLabel->show();
        ui->spaceLabel2->hide();
        height = 49;
        break;
    case 0:
        ui->spaceLabel->hide();
        ui->spaceLabel2->hide();
        break;
    default:
        break;
    }
    // A title wrapped onto more lines takes their full height (a line of the title's font is
    // taller than the 21 px the form gives the first one). It wraps on its row's width: the
    // label itself sets no greatest width.
    const QFontMetrics metrics(ui->propertyTitle->font());
    // The height of 10000 merely leaves room for any realistic number of lines; the row's width is
    // what makes the text wrap.
    const int wrapped = metrics.boundingRect(QRect(0, 0, ui->propertyWidget_2->maximumWidth(), 10000), Qt::TextWordWrap,
                                             ui->propertyTitle->text()).height();
    // With a line height of 20 and a wrapped height of 40 this adds 20, so layout 1 grows from 49
    // to 69 px. A title on one line adds nothing.
    height += std::max(0, wrapped - metrics.height());
    // The title's row keeps its size hint, which a wrapped label does not take from its lines.
    height = std::max(height, property_cell::fitWrappedTitle(ui->PropertyCell, ui->propertyTitle, ui->propertyWidget, 0));
    setFixedHeight(height);
    ui->PropertyCell->setFixedHeight(height);
}

void PropertyCellTypeB::sendGaValue(const QString& id, const QString& name, int value)
{
    property_cell::sendPropertyValue(id, name, value);
}

void PropertyCellTypeB::sendGaIsAuto(const QString& id, const QString& name, bool on)
{
    property_cell::sendPropertyIsAuto(id, name, on);
}

// Returns the slider to the camera's default and turns automatic mode on where it exists. A
// disabled or unsupported cell is left alone.
void PropertyCellTypeB::restoreDefaultValue()
{
    if (!m_bSupport || !isEnabled()) {
        return;
    }
    ui->propertySlider->setValue(RealPropertyValueToUi(m_nDefault));
    // setValue doesn't emit the release signal, so the slot is called by hand to store and report
    // the default.
    on_propertySlider_sliderReleased();
    if (m_bAutoCapable) {
        // Switching off first guarantees a change to on below, so setAuto runs and stores the
        // automatic mode even if the switch was already on.
        if (ui->autoSwitch->isChecked()) {
            ui->autoSwitch->setChecked(false);
        }
        ui->autoSwitch->setChecked(true);
    }
    if (mCurrentType == CamPropertyType::Gain) {
        const SCENE_CHILD_INFO info = property_cell::selectedChild();
        if (!info.strChildId.isEmpty() && gainFollowsExposure(SceneManager::singleton()->getDeviceInfo(info.strChildId))) {
            UpdatePropertySetting(nullptr);
        }
    }
}

// Acts only on a real difference, so a repeated announcement of the same state causes no second
// write.
void PropertyCellTypeB::on_autoChecked(bool on)
{
    if (m_bSupport && m_bAutoCapable && ui->autoSwitch->isChecked() != on) {
        ui->autoSwitch->setChecked(on);
    }
}

// Only a gain cell reacts, and only to exposure. The flag is ignored because the refresh reads the
// stored exposure mode itself to decide whether the cell is hidden.
void PropertyCellTypeB::otherPropertyAutoAlret(CamPropertyType::PropertyType type, bool)
{
    const SCENE_CHILD_INFO info = property_cell::selectedChild();
    if (info.strChildId.isEmpty() || mCurrentType != CamPropertyType::Gain || type != CamPropertyType::Exposure) {
        return;
    }
    if (gainFollowsExposure(SceneManager::singleton()->getDeviceInfo(info.strChildId))) {
        UpdatePropertySetting(nullptr);
    }
}

void PropertyCellTypeB::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A refresh that shows the cell is under way: a nested one would end its updating state
    // early (and store what the refresh only loads).
    if (!m_bUpdating) {
        UpdatePropertySetting(nullptr);
    }
}

void PropertyCellTypeB::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        ui->retranslateUi(this);
        // retranslateUi has just put the form's title back, so the cell's own one is restored even
        // if the refresh below finds no device.
        showOwnTitle();
        UpdatePropertySetting(nullptr);
    }
}

// ---- The cameras of the other children of the current scene ----

void PropertyCellTypeB::onUiUpdated()
{
    if (!property_cell::forOtherChildrenOfTheScene([this](SCENE_CHILD_INFO* child) { updateDevice(child); })) {
        return;
    }
    // Comes last so that the range, mode and support members describe the selected child again
    // when the user next moves the slider.
    UpdatePropertySetting(nullptr);
}

// Applies the stored value and mode of a child to its camera while the widgets keep showing the
// selected child.
void PropertyCellTypeB::updateDevice(SCENE_CHILD_INFO* child)
{
    const SCENE_CHILD_INFO info = child ? *child : property_cell::selectedChild();
    const QString id = info.strChildId;
    const DeviceObjects device = deviceObjects(id);
    if (!device.controller || !device.store) {
        return;
    }
    int userValue = 0;
    bool rangeRead = false;
    const bool supported = readProperty(device.controller, device.store, id, userValue, rangeRead);
    const Table* row = findTable(mCurrentType);
    if (supported) {
        const int storedAuto = (device.store->*row->getStoredAuto)();
        if (mCurrentType == CamPropertyType::Exposure) {
            // Falls back to automatic like UpdatePropertySetting, but does not store that choice.
            m_nMode = storedAuto >= 0 ? storedAuto : int(VexaGstDeviceController::CONTROL_FLAG_AUTO);
            emit autoAlret(CamPropertyType::Exposure, true);
        } else if (storedAuto >= 0) {
            m_nMode = storedAuto;
        }
    }
    m_bUpdating = true;
    m_strChildId = id;
    if (supported) {
        // Plays the part of m_bWriteGuard for this path: in automatic mode the value is noted but
        // not sent.
        m_bOtherWriteGuard = (m_nFlag & 1) && m_nMode == VexaGstDeviceController::CONTROL_FLAG_AUTO;
        updateProperty(id, mCurrentType, userValue);
        m_bOtherWriteGuard = false;
        sendGaValue(id, QLatin1String(row->gaValue), userValue);
        if (!(m_nFlag & 1)) {
            m_bAutoCapable = false;
            setAutoWithOutUi(id, mCurrentType, false);
        } else {
            m_bAutoCapable = true;
            const bool on = m_nMode == VexaGstDeviceController::CONTROL_FLAG_AUTO;
            setAutoWithOutUi(id, mCurrentType, on);
            sendGaIsAuto(id, QLatin1String(row->gaAuto), on);
        }
    }
    m_bUpdating = false;
}

// Relies on m_bSupport and the range still being those of this child, so it has to follow
// readProperty for the same id.
void PropertyCellTypeB::updateProperty(const QString& id, int, int value)
{
    if (!m_bSupport) {
        return;
    }
    const DeviceObjects device = deviceObjects(id);
    if (!device.controller || !device.store || !device.info) {
        return;
    }
    writeValue(id, device, value, m_bOtherWriteGuard);
}

// Sends a slider position to the camera unless it equals the last one noted or is held; if 40 was
// accepted, a second 40 makes no call. False means that automatic exposure keeps gain from being
// written, and the cache then stays as it was. A refusal by the camera still returns true.
bool PropertyCellTypeB::writeValue(const QString& id, const DeviceObjects& device, int value, bool held)
{
    PROPERTY_SETTING entry = m_cache.value(id);
    PROPERTY_ITEM& item = entry.item[cacheIndex()];
    if (value == item.nLastValue || held) {
        item.nLastValue = value;
    } else {
        if (gainFollowsExposure(device.info)
            && device.store->getWebCamParameterExposureAuto() != VexaGstDeviceController::CONTROL_FLAG_MANUAL) {
            return false;
        }
        // A write the camera refused is tried again by the next change or refresh.
        if ((device.controller->*table().set)(UiToRealPropertyValue(value))) {
            item.nLastValue = value;
        } else {
            qCWarning(lcPropertyCell) << "property" << mCurrentType << "of" << id << "refused the value" << value;
        }
    }
    m_cache.insert(id, entry);
    return true;
}

// Skips a mode the camera has already accepted. A refused one leaves nLastMode unchanged, so the
// next call tries again, and readProperty never takes it for the applied mode.
void PropertyCellTypeB::writeMode(const QString& id, VexaGstDeviceController* controller, int mode)
{
    PROPERTY_SETTING entry = m_cache.value(id);
    PROPERTY_ITEM& item = entry.item[cacheIndex()];
    if (mode != item.nLastMode) {
        if ((controller->*table().setMode)(Flag(mode))) {
            item.nLastMode = mode;
        } else {
            qCWarning(lcPropertyCell) << "property" << mCurrentType << "of" << id << "refused the mode" << mode;
        }
    }
    m_cache.insert(id, entry);
}

void PropertyCellTypeB::setAutoWithOutUi(const QString& id, int, bool on)
{
    const DeviceObjects device = deviceObjects(id);
    if (!device.controller || !device.store) {
        return;
    }
    const int mode = on ? VexaGstDeviceController::CONTROL_FLAG_AUTO : VexaGstDeviceController::CONTROL_FLAG_MANUAL;
    writeMode(id, device.controller, mode);
    // updateDevice calls this with m_bUpdating set, so applying a stored mode to another camera
    // does not write it back.
    if (!m_bUpdating) {
        (device.store->*table().setStoredAuto)(mode);
    }
}
