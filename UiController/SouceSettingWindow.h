// SouceSettingWindow: the source format dialog of the preview's "Source Settings". It lists the
// resolutions of the selected child's camera in the device's preferred capture format and,
// for the chosen resolution, its frame rates; "OK" after a change stores the choice (per child
// for devices that keep their format per child, per device otherwise) and has the scene
// manager rebuild the child's capture source. The preview also asks InitDeviceInfo whether the
// selected child's source runs before it builds its menu.
#pragma once

#include <QDialog>
#include <QList>
#include <QSize>

#include "Manager/DeviceManager.h"
#include "VexaGstParam.h"

namespace Ui {
class SouceSettingWindow;
}

class SouceSettingWindow : public QDialog {
    Q_OBJECT
public:
    explicit SouceSettingWindow(QWidget* parent);
    ~SouceSettingWindow() override;

    // Fills the boxes for the selected child; true when the child's capture source runs.
    bool InitDeviceInfo();
    void updateFpsComboBox();
    void updateFontSizeFormac();

    Ui::SouceSettingWindow* form() const { return ui; }
    QSize selectedResolution() const { return m_SelectedResolution; }
    VexaGstFrameRate selectedFrameRate() const { return m_SelectedFps; }

protected:
    void changeEvent(QEvent* event) override;

private Q_SLOTS:
    void on_cbxResolution_currentIndexChanged(int index);
    void on_cbxFps_currentIndexChanged(int index);
    void on_btnOk_clicked();

private:
    Ui::SouceSettingWindow* ui;
    QSize m_SelectedResolution{-1, -1};
    VexaGstFrameRate m_SelectedFps;
    QList<DEVICE_RESOLUTION_INFO> m_ResolutionList;
    bool m_bFilling = false;
    bool m_bChanged = false;
};

// The texts of the format entries: "1920x1080" and the frame rate's two-decimal text.
QString resolutionEntryText(const QSize& size);
