// SouceSettingWindowDualCam: the source format dialog of a camera with two sensors. Each sensor
// is a capture device of its own, shown by its own scene child, whose capability profile keeps
// the format per child and names the sensor by its Direction ("Right" or "Left"). The dialog
// shows a resolution and a frame-rate box per sensor (right on top), never lets both sensors
// run at a width of 1920 or more, and on "OK" after a change stores each sensor's choice in its
// child's settings store and has the scene manager rebuild both capture sources.
#pragma once

#include <QDialog>
#include <QSize>

#include "Manager/DeviceManager.h"
#include "VexaGstParam.h"

class QComboBox;

namespace Ui {
class SouceSettingWindowDualCam;
}

class SouceSettingWindowDualCam : public QDialog {
    Q_OBJECT
public:
    explicit SouceSettingWindowDualCam(QWidget* parent);
    ~SouceSettingWindowDualCam() override;

    // Fills both pairs of boxes from the current scene's two sensors; always true.
    bool InitDeviceInfo();
    // Refills the left sensor's resolutions after a change of the right sensor's, and the
    // other way round.
    void updateResolutionList();
    void updateResolutionList_2();
    void updateFpsComboBox();
    void updateFpsComboBox_2();
    void updateFontSizeForMac();

    Ui::SouceSettingWindowDualCam* form() const { return ui; }
    QSize selectedResolution(bool right) const { return right ? m_Right.resolution : m_Left.resolution; }
    VexaGstFrameRate selectedFrameRate(bool right) const { return right ? m_Right.fps : m_Left.fps; }

    // The widest a sensor may run while the other one runs at this width or more.
    static constexpr int kWideWidth = 1920;

protected:
    void changeEvent(QEvent* event) override;

private Q_SLOTS:
    void on_cbxResolution_currentIndexChanged(int index);
    void on_cbxResolution_2_currentIndexChanged(int index);
    void on_cbxResolution_currentIndexChanged(const QString& text);
    void on_cbxResolution_2_currentIndexChanged(const QString& text);
    void on_cbxFps_currentIndexChanged(int index);
    void on_cbxFps_2_currentIndexChanged(int index);
    void on_btnOk_clicked();

private:
    struct Sensor {
        QSize resolution{-1, -1};
        VexaGstFrameRate fps;
        DEVICE_FORMAT_INFO format;
        bool ready = true;          // false: a change of its box does not refill the other's
        QComboBox* resolutionBox = nullptr;
        QComboBox* fpsBox = nullptr;
    };
    void resolutionChanged(Sensor& sensor, const QString& text);
    void fpsChanged(Sensor& sensor, int index);
    void refillResolutions(Sensor& target, const Sensor& other);
    void refillFps(Sensor& sensor);

    Ui::SouceSettingWindowDualCam* ui;
    Sensor m_Right;
    Sensor m_Left;
    bool m_bChanged = false;
};
