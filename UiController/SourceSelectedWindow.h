// SourceSelectedWindow: the source selection window of the preview's "Change source" / "Add
// Source". Its first page lists every accepted camera but the one the selected child already
// shows; "Done" has the scene manager put the chosen camera in the child's place. Its second
// page offers the kinds of input; "Mobile device" starts a phone cast for the selected child
// and runs the phone cast dialog.
#pragma once

#include <QDialog>
#include <QList>

#include "Manager/DeviceManager.h"

class DialogSrtSource;
class QPushButton;

namespace Ui {
class SourceSelectedWindow;
}

class SourceSelectedWindow : public QDialog {
    Q_OBJECT
public:
    explicit SourceSelectedWindow(QWidget* parent);
    ~SourceSelectedWindow() override;

    // Refreshes the list and shows the device page; the caller runs exec() after it.
    void init();
    void refreshDeviceList();
    void updateFontSizeForMac();

    Ui::SourceSelectedWindow* form() const { return ui; }
    QList<DEVICE_INFO> shownDevices() const { return m_DeviceList; }
    DialogSrtSource* phoneCastDialog() const { return m_pDialogSrtSource; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private Q_SLOTS:
    void on_deviceSelectListWidget_currentRowChanged(int row);
    void on_btnRefreshDeviceList_clicked();
    void on_btnFinished_clicked();
    void on_btnNext_clicked();

private:
    static constexpr int kButtonPoints = 14;
    QList<QPushButton*> buttons() const;
    void fitButtonTexts();

    Ui::SourceSelectedWindow* ui;
    QList<DEVICE_INFO> m_DeviceList;
    DialogSrtSource* m_pDialogSrtSource = nullptr; // owned by the parent
};
