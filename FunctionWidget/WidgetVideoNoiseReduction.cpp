/*
 * Keeps a camera's noise reduction in step with its stored settings. A refresh sends the stored
 * mode straight to the scene's other cameras, but takes the selected one through the switch and
 * the combo box, whose slots send and store. Qt signals a switch or combo box only when its value
 * changes, so the code calls the slot itself when the value is already right. Each path first
 * passes the device test, which also fetches the store and the controller.
 */
#include "WidgetVideoNoiseReduction.h"

#include <QLoggingCategory>
#include <QResizeEvent>
#include <QStyledItemDelegate>

#include "DeviceInfoController.h"
#include "DeviceSettingController.h"
#include "SceneManager.h"
#include "VexaGstQM6xDeviceController.h"
#include "ui_WidgetVideoNoiseReduction.h"

Q_LOGGING_CATEGORY(lcNoiseReduction, "lumi.panels.noisereduction")

namespace {
constexpr int kNoiseReductionFunction = 900; // the side bar's noise-reduction function
const char kModel[] = "QM65";
constexpr int kDefaultLevel = 1; // Medium
constexpr int kLevels = 3;

// The stored level; one outside Low..High (a damaged file) reads as the default.
int storedLevel(DeviceSettingController* store)
{
    const int level = store->getWebCamVideoNoiseReductionMode();
    return level >= 0 && level < kLevels ? level : kDefaultLevel;
}
} // namespace

WidgetVideoNoiseReduction::WidgetVideoNoiseReduction(QWidget* parent)
    : QWidget(parent)
    , ui(new Ui::WidgetVideoNoiseReduction)
{
    ui->setupUi(this);
    connect(SceneManager::singleton(), &SceneManager::needUpdateTool, this, &WidgetVideoNoiseReduction::onUiUpdated);
    ui->comboBox->setItemDelegate(new QStyledItemDelegate(ui->comboBox));
}

WidgetVideoNoiseReduction::~WidgetVideoNoiseReduction()
{
    delete ui;
}

bool WidgetVideoNoiseReduction::testDevice(const QString& id, bool checkModel, Device& device)
{
    SceneManager* scenes = SceneManager::singleton();
    DeviceSettingController* store = scenes->getDeviceSetting(id, QString(), -1);
    DeviceInfoController* info = scenes->getDeviceInfo(id);
    VexaGstDeviceController* controller = scenes->getDeviceController(id);
    if (!store || !info || !controller) {
        qCDebug(lcNoiseReduction) << "-, no store, capability record or controller for" << id;
        return false;
    }
    if (!info->mSupportFunction.contains(kNoiseReductionFunction)) {
        return false;
    }
    device.store = store;
    // The cast gives null for another controller class. That is a failure only with checkModel, so
    // a caller passing false must not use the controller without a test.
    device.controller = dynamic_cast<VexaGstQM65DeviceController*>(controller);
    if (checkModel) {
        if (info->mDeviceProductName != QLatin1String(kModel)) {
            return false;
        }
        if (!device.controller) {
            // The capability record names the model, but the controller is of another class.
            qCWarning(lcNoiseReduction) << "-, the controller of" << id << "is not the QM65's";
            return false;
        }
    }
    return true;
}

bool WidgetVideoNoiseReduction::sendMode(VexaGstQM65DeviceController* controller, int mode)
{
    return controller->setNoiseReductionMode(static_cast<VexaGstQM65DeviceController::NR>(mode));
}

void WidgetVideoNoiseReduction::onUiUpdated()
{
    SceneManager* scenes = SceneManager::singleton();
    const QVector<SCENE_INFO> sceneList = scenes->getSceneInfo();
    const int sceneIndex = scenes->getCurrentSceneIndex();
    if (sceneIndex < 0 || sceneIndex >= sceneList.size()) {
        return;
    }
    SCENE_CHILD_INFO selected;
    scenes->getCurrentChildInfo(selected);
    for (const SCENE_CHILD_INFO& child : sceneList.at(sceneIndex).childList) {
        // The selected child is left for last, because its update also moves the controls.
        if (child.strChildId != selected.strChildId) {
            updateDeviceValue(child.strChildId);
        }
    }
    updateCurrentValue(selected.strChildId);
}

void WidgetVideoNoiseReduction::updateDeviceValue(QString id)
{
    Device device;
    if (!testDevice(id, true, device)) {
        return;
    }
    const bool on = device.store->getWebCamVideoNoiseReductionOnOff();
    const int level = storedLevel(device.store);
    // The device's modes are one above the stored levels, as 0 means off: level 2 is sent as 3
    // when on, and as 0 when off.
    sendMode(device.controller, on ? level + 1 : 0);
}

void WidgetVideoNoiseReduction::updateCurrentValue(QString id)
{
    Device device;
    if (!testDevice(id, true, device)) {
        return;
    }
    const bool on = device.store->getWebCamVideoNoiseReductionOnOff();
    // setChecked emits toggled only on a change. When the switch already stands right, the slot is
    // called directly so that the camera still gets its mode.
    if (ui->enableSwitch->isChecked() != on) {
        ui->enableSwitch->setChecked(on);
    } else {
        on_enableSwitch_toggled(on);
    }
}

bool WidgetVideoNoiseReduction::testSelectedDevice(bool checkModel, Device& device)
{
    SCENE_CHILD_INFO child;
    return SceneManager::singleton()->getCurrentChildInfo(child) && testDevice(child.strChildId, checkModel, device);
}

// Switching off sends 0 at once. Switching on sends through the combo box slot, which finds the
// switch already checked and sends level + 1. The on/off choice is stored last, whatever the
// camera answered.
void WidgetVideoNoiseReduction::on_enableSwitch_toggled(bool checked)
{
    Device device;
    if (!testSelectedDevice(true, device)) {
        return;
    }
    if (!checked) {
        sendMode(device.controller, 0);
    } else {
        const int level = storedLevel(device.store);
        if (ui->comboBox->currentIndex() == level) {
            on_comboBox_currentIndexChanged(level);
        } else {
            ui->comboBox->setCurrentIndex(level);
        }
    }
    device.store->setWebCamVideoNoiseReductionOnOff(checked);
}

void WidgetVideoNoiseReduction::on_comboBox_currentIndexChanged(int index)
{
    Device device;
    // Qt reports index -1 when a combo box has no current entry; that is no level and must not be
    // stored.
    if (index < 0 || !testSelectedDevice(true, device)) {
        return;
    }
    if (ui->enableSwitch->isChecked()) {
        const int mode = index + 1;
        const bool answered = sendMode(device.controller, mode);
        qCInfo(lcNoiseReduction) << "on_comboBox_currentIndexChanged" << mode << (answered ? "true" : "false");
    }
    // The level is stored even while the switch is off, when nothing is sent, so the next
    // switch-on uses it.
    device.store->setWebCamVideoNoiseReductionMode(index);
}

void WidgetVideoNoiseReduction::on_restoreButton_clicked()
{
    Device device;
    // The model is not checked here, so the default level is stored for any camera that supports
    // the function; the slots called below still demand the QM65.
    if (!testSelectedDevice(false, device)) {
        return;
    }
    device.store->setWebCamVideoNoiseReductionMode(kDefaultLevel);
    if (!ui->enableSwitch->isChecked()) {
        on_enableSwitch_toggled(false);
    } else {
        ui->enableSwitch->setChecked(false);
    }
    // The switch is off by now, so this change of index stores the default level without sending a
    // mode that would turn the reduction on again.
    ui->comboBox->setCurrentIndex(kDefaultLevel);
}

void WidgetVideoNoiseReduction::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    ui->containerWidget->setFixedHeight(height());
}

void WidgetVideoNoiseReduction::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        ui->retranslateUi(this);
    }
}
