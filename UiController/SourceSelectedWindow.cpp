/*
 * Lets the user replace the selected scene child's input, either with another camera from a list
 * or with a phone cast. refreshDeviceList keeps m_DeviceList and the list widget in the same
 * order, so the current row serves directly as an index when the choice is confirmed. Confirming
 * rewrites the id in a copy of the selected child and hands that to SourceWindowServices. The
 * phone path instead switches the child first, closes this window and then runs the cast dialog.
 */
#include "SourceSelectedWindow.h"

#include "TitleBarDrag.h"

#include <QEvent>
#include <QTabBar>

#include "ButtonTextFit.h"
#include "DialogSrtSource.h"
#include "SceneChildInfo.h"
#include "SourceWindowServices.h"
#include "WidgetFont.h"
#include "ui_SourceSelectedWindow.h"

SourceSelectedWindow::SourceSelectedWindow(QWidget* parent)
    : QDialog(parent)
    , ui(new Ui::SourceSelectedWindow)
{
    // The phone cast dialog belongs to the window's parent (to the window itself without one).
    m_pDialogSrtSource = new DialogSrtSource(parent ? parent : this);
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    ui->setupUi(this);
    ui->deviceSelectListWidget->setCurrentRow(-1);
    updateFontSizeForMac();
    ui->sourceSelectedTabWidget->tabBar()->hide();
    TitleBarDrag::attach(this, ui->sourceSelectedTopWidget);
    // The filter reports size changes of the buttons, so their captions are refitted once the
    // layout gives them a width.
    for (QPushButton* button : buttons()) {
        button->installEventFilter(this);
    }
    ui->rbtnScreen->hide();
    ui->rbtnWindow->hide();
    ui->noDeviseTxt->hide();
}

SourceSelectedWindow::~SourceSelectedWindow()
{
    delete ui;
}

void SourceSelectedWindow::updateFontSizeForMac()
{
    widget_font::setPointSize({ui->label, ui->noDeviseTxt}, font(), 17);
    widget_font::setPointSize({ui->btnFinished, ui->btnRefreshDeviceList, ui->btnCancel_2}, font(), kButtonPoints);
}

void SourceSelectedWindow::init()
{
    refreshDeviceList();
    ui->sourceSelectedTabWidget->setCurrentWidget(ui->deviceSelect);
    ui->sourceSelectedTabWidget->tabBar()->setStyleSheet(QStringLiteral("QTabBar#NoTabBar::tab{height: 0px;width: 0px;}"));
}

void SourceSelectedWindow::refreshDeviceList()
{
    SourceWindowServices* services = SourceWindowServices::instance();
    ui->deviceSelectListWidget->clear();
    m_DeviceList = services->getDeviceList();
    SCENE_CHILD_INFO child;
    services->getCurrentChildInfo(child);
    // The index advances only when an entry stays, because removeAt moves the next one into place
    // i. Removing the child's own camera from m_DeviceList as well keeps row and index equal: if
    // entry 1 of three is removed, the old entry 2 becomes row 1 in both.
    for (int i = 0; i < m_DeviceList.size();) {
        if (m_DeviceList.at(i).strPath == child.strChildId) {
            m_DeviceList.removeAt(i);
            continue;
        }
        ui->deviceSelectListWidget->addItem(m_DeviceList.at(i).strDisplayName);
        ++i;
    }
    const bool any = ui->deviceSelectListWidget->count() > 0;
    if (any) {
        // Selecting a row fires on_deviceSelectListWidget_currentRowChanged, which enables
        // btnFinished; clearing a list that had a selection reports -1 and disables it.
        ui->deviceSelectListWidget->setCurrentRow(0);
    }
    ui->deviceSelectListWidget->setVisible(any);
    ui->noDeviseTxt->setVisible(!any);
}

void SourceSelectedWindow::on_deviceSelectListWidget_currentRowChanged(int row)
{
    ui->btnFinished->setEnabled(row >= 0);
}

void SourceSelectedWindow::on_btnRefreshDeviceList_clicked()
{
    refreshDeviceList();
}

void SourceSelectedWindow::on_btnFinished_clicked()
{
    const int row = ui->deviceSelectListWidget->currentRow();
    if (row < 0 || row >= m_DeviceList.size()) {
        return;
    }
    // A copy, so the device does not depend on m_DeviceList staying unchanged during the calls
    // below.
    const DEVICE_INFO device = m_DeviceList.at(row);
    SourceWindowServices* services = SourceWindowServices::instance();
    SCENE_CHILD_INFO child;
    if (!services->getCurrentChildInfo(child)) {
        return;
    }
    // Only the id changes; the other fields of the selected child are passed on as they were read.
    child.strChildId = device.strPath;
    services->changeCurrentSceneChildDevice(child);
}

void SourceSelectedWindow::on_btnNext_clicked()
{
    if (ui->rbtnDevice->isChecked()) {
        refreshDeviceList();
        ui->sourceSelectedTabWidget->setCurrentWidget(ui->deviceSelect);
        return;
    }
    if (!ui->rbtnApp->isChecked()) {
        return;
    }
    SourceWindowServices* services = SourceWindowServices::instance();
    SCENE_CHILD_INFO child;
    if (!services->getCurrentChildInfo(child)) {
        // A phone cast replaces the selected child; without one there is nothing to cast to.
        qCWarning(lcSourceWindows) << "phone cast: no scene child selected";
        reject();
        return;
    }
    // The child is switched and its id handed over before exec(), which blocks until the cast
    // dialog closes.
    services->changeToSrtSource(child.strChildId);
    m_pDialogSrtSource->setPendingChildId(child.strChildId);
    // Hides this window before the cast dialog opens. If this window was itself started with
    // exec(), that call returns only after the cast dialog has closed, since this slot still runs
    // inside its event loop.
    reject();
    m_pDialogSrtSource->exec();
}

bool SourceSelectedWindow::eventFilter(QObject* watched, QEvent* event)
{
    // For an object that is no QPushButton the cast gives null, which buttons() does not contain.
    // The event is passed on in any case, so the button still handles its resize.
    if (event->type() == QEvent::Resize && buttons().contains(qobject_cast<QPushButton*>(watched))) {
        fitButtonTexts();
    }
    return QDialog::eventFilter(watched, event);
}

QList<QPushButton*> SourceSelectedWindow::buttons() const
{
    return {ui->btnFinished, ui->btnRefreshDeviceList, ui->btnCancel_2};
}

// The three buttons share the row of a window of fixed width; a caption wider than its button at
// 14 points (German "Aktualisieren", Russian "Обновить") steps down until it shows whole.
void SourceSelectedWindow::fitButtonTexts()
{
    for (QPushButton* button : buttons()) {
        button_text::fitToWidth(button, kButtonPoints, 9);
    }
}

void SourceSelectedWindow::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        ui->retranslateUi(this);
        // A new language can change the captions' widths without resizing a button, so the event
        // filter alone would not refit them.
        fitButtonTexts();
    }
}
