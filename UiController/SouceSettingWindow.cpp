/*
 * Fills two linked combo boxes with the selected child's capture resolutions and frame rates and
 * writes the pick back on OK. InitDeviceInfo loads the stored format, and the box slots, which
 * setupUi connects by name, copy the current entries into m_SelectedResolution and m_SelectedFps.
 * Filling the boxes fires the same slots as a user's choice, so m_bFilling holds back frame-rate
 * refills meanwhile and m_bChanged is cleared at the end. on_btnOk_clicked does nothing until a
 * later selection sets m_bChanged again.
 */
#include "SouceSettingWindow.h"

#include "ComboDropDown.h"
#include "TitleBarDrag.h"

#include <QEvent>
#include <QStyledItemDelegate>

#include "DeviceInfoController.h"
#include "DeviceSettingController.h"
#include "GlobalSettingController.h"
#include "SceneChildInfo.h"
#include "SourceWindowServices.h"
#include "WidgetFont.h"
#include "ui_SouceSettingWindow.h"

QString resolutionEntryText(const QSize& size)
{
    return QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
}

SouceSettingWindow::SouceSettingWindow(QWidget* parent)
    : QDialog(parent)
    , ui(new Ui::SouceSettingWindow)
{
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    ui->setupUi(this);
    updateFontSizeFormac();
    TitleBarDrag::attach(this, ui->sourceSettingTopWidget);
    // The box is the delegate's parent because setItemDelegate takes no ownership. A
    // QStyledItemDelegate lets style sheet rules for the drop-down's items take effect.
    ui->cbxResolution->setItemDelegate(new QStyledItemDelegate(ui->cbxResolution));
    ui->cbxFps->setItemDelegate(new QStyledItemDelegate(ui->cbxFps));
    ComboDropDown::attach(ui->cbxResolution);
    ComboDropDown::attach(ui->cbxFps);
}

SouceSettingWindow::~SouceSettingWindow()
{
    delete ui;
}

void SouceSettingWindow::updateFontSizeFormac()
{
    widget_font::setPointSize(ui->label, font(), 17);
    widget_font::setPointSize({ui->deviceName, ui->label_2, ui->label_3, ui->btnOk, ui->btnCancel}, font(), 15);
}

// The result depends on nState alone. The boxes are refilled only when the child has a settings
// store and at least one format; otherwise they keep their earlier content.
bool SouceSettingWindow::InitDeviceInfo()
{
    SourceWindowServices* services = SourceWindowServices::instance();
    SCENE_CHILD_INFO child;
    services->getCurrentChildInfo(child);
    DeviceSettingController* store = services->getDeviceSetting(child.strChildId);
    const QList<DEVICE_FORMAT_INFO> formats = services->getDeviceFormatSetting(child.strChildId);
    DeviceInfoController* profile = services->getDeviceInfo(child.strChildId);
    ui->deviceName->setText(profile ? profile->mDeviceTabName : QString());

    if (store && !formats.isEmpty()) {
        QSize last;
        // With mAutoVideoFormat the last format comes from the child's own store, otherwise from
        // the global settings under the child id. on_btnOk_clicked branches the same way, so the
        // two must change together.
        if (profile && profile->mAutoVideoFormat) {
            last = store->getLastResolution();
            m_SelectedFps = store->getLastFps();
        } else {
            last = GlobalSettingController::singleton()->getLastResolution(child.strChildId);
            m_SelectedFps = GlobalSettingController::singleton()->getLastFps(child.strChildId);
        }
        m_ResolutionList = formats.first().listResolution;
        ui->cbxFps->clear();
        ui->cbxResolution->clear();
        bool matched = false;
        for (int i = 0; i < m_ResolutionList.size(); ++i) {
            const QSize size = m_ResolutionList.at(i).sizeResolution;
            // The first entry added to an empty box becomes current and fires the resolution slot.
            // The flag stops that slot from filling the frame rates, which would replace the
            // stored m_SelectedFps before the stored resolution is found.
            m_bFilling = true;
            ui->cbxResolution->addItem(resolutionEntryText(size), size);
            m_bFilling = false;
            if (size == last) {
                ui->cbxResolution->setCurrentIndex(i);
                // Needed although the slot also calls it: setCurrentIndex emits nothing when i is
                // already current, as it is for entry 0.
                updateFpsComboBox();
                matched = true;
            }
        }
        if (!matched) {
            ui->cbxResolution->setCurrentIndex(0);
            updateFpsComboBox();
        }
    }
    qCInfo(lcSourceWindows) << "childInfo.nState = " << child.nState;
    // The fill above ran the slots, which set the flag, so it is cleared only after the last box
    // change.
    m_bChanged = false;
    return child.nState == 1;
}

void SouceSettingWindow::updateFpsComboBox()
{
    if (m_bFilling) {
        return;
    }
    const int index = ui->cbxResolution->currentIndex();
    if (index < 0 || index >= m_ResolutionList.size()) {
        // A format without resolutions (or an empty box) offers no frame rate.
        ui->cbxFps->clear();
        return;
    }
    const QList<VexaGstFrameRate> rates = m_ResolutionList.at(index).listFrameRate;
    // Taken before clear(), because the first addItem selects entry 0 and its slot overwrites
    // m_SelectedFps. A filled box keeps the rate it shows across a change of resolution; an empty
    // one starts from the stored rate.
    const QString keep = ui->cbxFps->count() > 0 ? ui->cbxFps->currentText() : m_SelectedFps.getFrameRate();
    ui->cbxFps->clear();
    int current = -1;
    for (int i = 0; i < rates.size(); ++i) {
        ui->cbxFps->addItem(rates.at(i).getFrameRate());
        if (rates.at(i).getFrameRate() == keep) {
            current = i;
        }
    }
    // Without a match the last rate is chosen: with two rates and neither equal to keep, index 1.
    // An empty list gives -1, which leaves nothing selected.
    ui->cbxFps->setCurrentIndex(current >= 0 ? current : ui->cbxFps->count() - 1);
}

void SouceSettingWindow::on_cbxResolution_currentIndexChanged(int index)
{
    if (index < 0) {
        return;
    }
    if (index < m_ResolutionList.size()) {
        // Set before updateFpsComboBox, whose refill fires the frame-rate slot, and that slot
        // finds its list through m_SelectedResolution.
        m_SelectedResolution = m_ResolutionList.at(index).sizeResolution;
    }
    updateFpsComboBox();
    m_bChanged = true;
}

void SouceSettingWindow::on_cbxFps_currentIndexChanged(int index)
{
    if (index < 0) {
        return;
    }
    for (const DEVICE_RESOLUTION_INFO& resolution : m_ResolutionList) {
        if (resolution.sizeResolution == m_SelectedResolution) {
            if (index < resolution.listFrameRate.size()) {
                m_SelectedFps = resolution.listFrameRate.at(index);
            }
            break;
        }
    }
    m_bChanged = true;
}

void SouceSettingWindow::on_btnOk_clicked()
{
    if (!m_bChanged) {
        return;
    }
    SourceWindowServices* services = SourceWindowServices::instance();
    SCENE_CHILD_INFO child;
    services->getCurrentChildInfo(child);
    DeviceInfoController* profile = services->getDeviceInfo(child.strChildId);
    DeviceSettingController* store = services->getDeviceSetting(child.strChildId);
    // The two halves are checked apart, so a size still at its initial -1 by -1 is not stored
    // while a valid frame rate is.
    const bool fpsValid = m_SelectedFps.getFrameRateD() > 0 && m_SelectedFps.getFrameRateN() > 0;
    const bool sizeValid = m_SelectedResolution.width() > 0 && m_SelectedResolution.height() > 0;
    if (profile && profile->mAutoVideoFormat) {
        if (store && fpsValid) {
            store->setLastFps(m_SelectedFps);
        }
        if (store && sizeValid) {
            store->setLastResolution(m_SelectedResolution);
        }
    } else {
        if (fpsValid) {
            GlobalSettingController::singleton()->setLastFps(child.strChildId, m_SelectedFps);
        }
        if (sizeValid) {
            GlobalSettingController::singleton()->setLastResolution(child.strChildId, m_SelectedResolution);
        }
    }
    if (store) {
        // The format is stored and marked as modified before rebuildSceneChild, so the rebuild
        // runs with the new values in place.
        store->setIsModifyFormat(true);
    } else {
        qCWarning(lcSourceWindows) << "no settings store for" << child.strChildId;
    }
    services->rebuildSceneChild(child.strChildId);
}

void SouceSettingWindow::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        ui->retranslateUi(this);
    }
}
