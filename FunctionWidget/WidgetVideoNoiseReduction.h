// WidgetVideoNoiseReduction: the side bar's video noise-reduction panel (function 900). It
// switches the in-camera noise reduction of the QM65 and chooses its level (Low, Medium,
// High). The choice is stored per camera in the current profile and sent as one byte through
// the model's controller (0 off, level + 1 on); every panel refresh sends each QM65 of the
// current scene its stored mode again.
#pragma once

#include <QString>
#include <QWidget>

class VexaGstQM65DeviceController;
class DeviceSettingController;

namespace Ui {
class WidgetVideoNoiseReduction;
}

class WidgetVideoNoiseReduction : public QWidget {
    Q_OBJECT
public:
    explicit WidgetVideoNoiseReduction(QWidget* parent = nullptr);
    ~WidgetVideoNoiseReduction() override;

    void updateDeviceValue(QString id);
    void updateCurrentValue(QString id);

public slots:
    void onUiUpdated();

private slots:
    void on_enableSwitch_toggled(bool checked);
    void on_comboBox_currentIndexChanged(int index);
    void on_restoreButton_clicked();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    struct Device {
        DeviceSettingController* store = nullptr;
        VexaGstQM65DeviceController* controller = nullptr; // null for a model other than the QM65
    };
    // The device test: the store, the capability record and the controller must exist and
    // the record must list function 900; with checkModel the product must be the QM65.
    bool testDevice(const QString& id, bool checkModel, Device& device);
    // testDevice for the selected child; false when no child is selected.
    bool testSelectedDevice(bool checkModel, Device& device);
    bool sendMode(VexaGstQM65DeviceController* controller, int mode);

    Ui::WidgetVideoNoiseReduction* ui;
};
