/*
 * Keeps two pairs of resolution and frame-rate boxes in step, one pair per sensor, so that a wide
 * choice on one side takes the wide entries out of the other. A box change goes through
 * resolutionChanged, which records the size, refills that sensor's rates and then refills the
 * other sensor's resolutions. The ready flag of the sensor being refilled stops its own box
 * signals from starting a refill back. InitDeviceInfo loads both sides with the flags down, and
 * on_btnOk_clicked writes both back by direction.
 */
#include "SouceSettingWindowDualCam.h"

#include "ComboDropDown.h"
#include "TitleBarDrag.h"

#include <QComboBox>
#include <QEvent>
#include <QMap>
#include <QStyledItemDelegate>

#include "DeviceInfoController.h"
#include "DeviceSettingController.h"
#include "SceneChildInfo.h"
#include "SouceSettingWindow.h"
#include "SourceWindowServices.h"
#include "WidgetFont.h"
#include "ui_SouceSettingWindowDualCam.h"

namespace {
const QString kRight = QStringLiteral("Right");
const QString kLeft = QStringLiteral("Left");

// The children of the current scene, or none when no scene is current.
QVector<SCENE_CHILD_INFO> currentSceneChildren(SourceWindowServices* services)
{
    // Scenes and index come from two separate calls, so the index is checked against the list just
    // read; a negative or too large one yields no children.
    const QVector<SCENE_INFO> scenes = services->getSceneInfo();
    const int index = services->getCurrentSceneIndex();
    if (index < 0 || index >= scenes.size()) {
        return {};
    }
    return scenes.at(index).childList;
}
} // namespace

SouceSettingWindowDualCam::SouceSettingWindowDualCam(QWidget* parent)
    : QDialog(parent)
    , ui(new Ui::SouceSettingWindowDualCam)
{
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    ui->setupUi(this);
    updateFontSizeForMac();
    TitleBarDrag::attach(this, ui->sourceSettingTopWidget);
    for (QComboBox* box : {ui->cbxResolution, ui->cbxFps, ui->cbxResolution_2, ui->cbxFps_2}) {
        box->setItemDelegate(new QStyledItemDelegate(box));
        ComboDropDown::attach(box);
    }
    // The boxes without a suffix belong to the right sensor, those with _2 to the left. The slots
    // reach the boxes through these pointers, so they must be set before the first entry is added.
    m_Right.resolutionBox = ui->cbxResolution;
    m_Right.fpsBox = ui->cbxFps;
    m_Left.resolutionBox = ui->cbxResolution_2;
    m_Left.fpsBox = ui->cbxFps_2;
}

SouceSettingWindowDualCam::~SouceSettingWindowDualCam()
{
    delete ui;
}

void SouceSettingWindowDualCam::updateFontSizeForMac()
{
    widget_font::setPointSize(ui->label, font(), 17);
    widget_font::setPointSize({ui->deviceName, ui->label_2, ui->label_3, ui->deviceName_2, ui->label_4, ui->label_5,
                               ui->btnOk, ui->btnCancel},
                              font(), 15);
}

bool SouceSettingWindowDualCam::InitDeviceInfo()
{
    SourceWindowServices* services = SourceWindowServices::instance();
    // Direction -> child id; QMap walks the directions alphabetically ("Left" before "Right").
    QMap<QString, QString> sensors;
    for (const SCENE_CHILD_INFO& child : currentSceneChildren(services)) {
        DeviceInfoController* profile = services->getDeviceInfo(child.strChildId);
        if (profile && profile->mAutoVideoFormat) {
            // Two children with the same direction share one key, so the later one in the scene
            // replaces the earlier.
            sensors.insert(profile->mDirection, child.strChildId);
        }
    }
    // With both flags down, the signals fired while filling still update each sensor's size and
    // rates but do not refill the other sensor's box, whose format may not be loaded yet.
    m_Right.ready = false;
    m_Left.ready = false;
    // The starting value is the present index, so a sensor that the loop skips keeps its
    // selection; -1 means that the box is empty or has nothing selected.
    int rightPos = m_Right.resolutionBox->currentIndex();
    int leftPos = m_Left.resolutionBox->currentIndex();
    for (auto it = sensors.cbegin(); it != sensors.cend(); ++it) {
        DeviceSettingController* store = services->getDeviceSetting(it.value());
        if (!store) {
            continue;
        }
        const QList<DEVICE_FORMAT_INFO> formats = services->getDeviceFormatSetting(it.value());
        if (formats.isEmpty()) {
            continue;
        }
        const QSize last = store->getLastResolution();
        const bool right = it.key() == kRight;
        Sensor& sensor = right ? m_Right : m_Left;
        // Format and rate are set before the boxes are touched: the first addItem fires
        // resolutionChanged, and refillFps then reads sensor.format and, with the rate box empty,
        // sensor.fps.
        sensor.format = formats.first();
        sensor.fps = store->getLastFps();
        sensor.fpsBox->clear();
        sensor.resolutionBox->clear();
        int position = 0;
        const QList<DEVICE_RESOLUTION_INFO>& list = sensor.format.listResolution;
        for (int i = 0; i < list.size(); ++i) {
            sensor.resolutionBox->addItem(resolutionEntryText(list.at(i).sizeResolution), list.at(i).sizeResolution);
            if (list.at(i).sizeResolution == last) {
                position = i;
            }
        }
        (right ? rightPos : leftPos) = position;
    }
    if (rightPos >= 0) {
        m_Right.resolutionBox->setCurrentIndex(rightPos);
    }
    if (leftPos >= 0) {
        m_Left.resolutionBox->setCurrentIndex(leftPos);
    }
    // The left list is limited first, so the right sensor wins a conflict. If both stored sizes
    // are 1920x1080 and the left also offers 1280x720, the left falls back to its first entry
    // narrower than 1920; the right then sees a narrow partner and keeps 1920x1080.
    updateResolutionList();
    updateResolutionList_2();
    m_Right.ready = true;
    m_Left.ready = true;
    // The fill set the flag through resolutionChanged and fpsChanged, so it is cleared only after
    // the last refill.
    m_bChanged = false;
    return true;
}

// Rebuilds the target's box from its full format list, so entries left out earlier return once the
// other sensor is narrow again. The previous size stays selected if it is still offered, otherwise
// the first entry is taken.
void SouceSettingWindowDualCam::refillResolutions(Sensor& target, const Sensor& other)
{
    target.ready = false;
    // Copied before the box is refilled, because the first addItem fires resolutionChanged, which
    // overwrites target.resolution.
    const QSize remembered = target.resolution;
    target.resolutionBox->clear();
    // A width of exactly 1920 already counts as wide, on both sides of the comparison.
    const bool limit = other.resolution.width() >= kWideWidth;
    bool matched = false;
    for (const DEVICE_RESOLUTION_INFO& resolution : target.format.listResolution) {
        if (limit && resolution.sizeResolution.width() >= kWideWidth) {
            continue;
        }
        target.resolutionBox->addItem(resolutionEntryText(resolution.sizeResolution), resolution.sizeResolution);
        if (resolution.sizeResolution == remembered) {
            target.resolutionBox->setCurrentIndex(target.resolutionBox->count() - 1);
            matched = true;
        }
    }
    if (!matched && target.resolutionBox->count() > 0) {
        target.resolutionBox->setCurrentIndex(0);
    }
    target.ready = true;
}

// Here the suffix names the sensor that changed: this one refills the left box after a change on
// the right, and updateResolutionList_2 does the reverse. In updateFpsComboBox the name without a
// suffix refills the right sensor itself.
void SouceSettingWindowDualCam::updateResolutionList()
{
    refillResolutions(m_Left, m_Right);
}

void SouceSettingWindowDualCam::updateResolutionList_2()
{
    refillResolutions(m_Right, m_Left);
}

// Looks the sensor's size up in its format list, offers that entry's rates and tries to keep the
// rate shown. A size that is not in the list empties the box.
void SouceSettingWindowDualCam::refillFps(Sensor& sensor)
{
    const DEVICE_RESOLUTION_INFO* element = nullptr;
    for (const DEVICE_RESOLUTION_INFO& resolution : sensor.format.listResolution) {
        if (resolution.sizeResolution == sensor.resolution) {
            element = &resolution;
            break;
        }
    }
    // Read before the box is cleared, since the first rate added becomes current and fpsChanged
    // then overwrites sensor.fps.
    const QString keep = sensor.fpsBox->count() > 0 ? sensor.fpsBox->currentText() : sensor.fps.getFrameRate();
    if (!element) {
        sensor.fpsBox->clear();
        return;
    }
    const QList<VexaGstFrameRate> rates = element->listFrameRate;
    sensor.fpsBox->clear();
    int current = -1;
    for (int i = 0; i < rates.size(); ++i) {
        sensor.fpsBox->addItem(rates.at(i).getFrameRate());
        if (rates.at(i).getFrameRate() == keep) {
            current = i;
        }
    }
    // Falls back to the last rate when keep is not offered; with no rates at all this is -1.
    sensor.fpsBox->setCurrentIndex(current >= 0 ? current : sensor.fpsBox->count() - 1);
}

void SouceSettingWindowDualCam::updateFpsComboBox()
{
    refillFps(m_Right);
}

void SouceSettingWindowDualCam::updateFpsComboBox_2()
{
    refillFps(m_Left);
}

// The text overload does the work. The box index is no position in listResolution once wide
// entries are left out: with 1920x1080 and 1280x720 in the format and the limit on, 1280x720 is
// index 0 in the box but 1 in the list.
void SouceSettingWindowDualCam::on_cbxResolution_currentIndexChanged(int)
{
}

void SouceSettingWindowDualCam::on_cbxResolution_2_currentIndexChanged(int)
{
}

void SouceSettingWindowDualCam::resolutionChanged(Sensor& sensor, const QString& text)
{
    // Reverses resolutionEntryText, so "1280x720" becomes 1280 by 720, and the two formats must
    // stay alike. The empty text of a box without a selection gives one part and is ignored.
    const QStringList parts = text.split(QLatin1Char('x'));
    if (parts.size() < 2) {
        return;
    }
    m_bChanged = true;
    sensor.resolution = QSize(parts.at(0).toInt(), parts.at(1).toInt());
    // Runs whatever ready says, and only after the new size is recorded, because refillFps looks
    // the rates up by it. The refill of the other box below reads the same size for its limit.
    refillFps(sensor);
    if (sensor.ready) {
        if (&sensor == &m_Right) {
            updateResolutionList();
        } else {
            updateResolutionList_2();
        }
    }
}

void SouceSettingWindowDualCam::on_cbxResolution_currentIndexChanged(const QString& text)
{
    resolutionChanged(m_Right, text);
}

void SouceSettingWindowDualCam::on_cbxResolution_2_currentIndexChanged(const QString& text)
{
    resolutionChanged(m_Left, text);
}

// The index counts within the rates of the sensor's current size, in the order refillFps added
// them. The -1 from an emptied box is ignored, so sensor.fps survives a clear.
void SouceSettingWindowDualCam::fpsChanged(Sensor& sensor, int index)
{
    if (index < 0) {
        return;
    }
    m_bChanged = true;
    for (const DEVICE_RESOLUTION_INFO& resolution : sensor.format.listResolution) {
        if (resolution.sizeResolution == sensor.resolution) {
            if (index < resolution.listFrameRate.size()) {
                sensor.fps = resolution.listFrameRate.at(index);
            }
            break;
        }
    }
}

void SouceSettingWindowDualCam::on_cbxFps_currentIndexChanged(int index)
{
    fpsChanged(m_Right, index);
}

void SouceSettingWindowDualCam::on_cbxFps_2_currentIndexChanged(int index)
{
    fpsChanged(m_Left, index);
}

void SouceSettingWindowDualCam::on_btnOk_clicked()
{
    if (!m_bChanged) {
        return;
    }
    SourceWindowServices* services = SourceWindowServices::instance();
    // The loop runs over a copy of the child list. Children without mAutoVideoFormat, with another
    // direction or without a settings store are passed over and not rebuilt.
    for (const SCENE_CHILD_INFO& child : currentSceneChildren(services)) {
        DeviceInfoController* profile = services->getDeviceInfo(child.strChildId);
        if (!profile || !profile->mAutoVideoFormat) {
            continue;
        }
        DeviceSettingController* store = services->getDeviceSetting(child.strChildId);
        const Sensor* sensor = nullptr;
        if (profile->mDirection == kRight) {
            sensor = &m_Right;
        } else if (profile->mDirection == kLeft) {
            sensor = &m_Left;
        }
        if (!sensor || !store) {
            continue;
        }
        if (sensor->fps.getFrameRateD() > 0 && sensor->fps.getFrameRateN() > 0) {
            store->setLastFps(sensor->fps);
        }
        if (sensor->resolution.width() > 0 && sensor->resolution.height() > 0) {
            store->setLastResolution(sensor->resolution);
        }
        // Both sensors are marked and rebuilt even if only one was changed, and each child's
        // values are stored before its own rebuild starts.
        store->setIsModifyFormat(true);
        services->rebuildSceneChild(child.strChildId);
    }
}

void SouceSettingWindowDualCam::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        ui->retranslateUi(this);
    }
}
