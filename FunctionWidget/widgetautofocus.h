// WidgetAutoFocus: the side bar's focus panel (function 800). It shows and changes the focus
// of the selected scene child's camera: a mode box (manual focus, auto focus and, for the
// camera model that allows it, fixed focus, the once mode of the automatic focus), a
// focal-length slider with repeating minus and plus buttons, a refocus button for fixed focus
// and restore defaults. Every panel refresh carries the stored focus settings to the other
// cameras of the current scene; the focus hot key toggles manual and auto focus.
//
// Each camera's range and modes are read once and kept in a cache keyed by the child id,
// together with the last value and mode the panel gave the camera, so an unchanged value is
// not written again. A write that the camera refuses is not recorded there, so it is tried
// again; the settings store always keeps the user's choice.
#pragma once

#include <QMap>
#include <QString>
#include <QWidget>

#include "SceneChildInfo.h"
#include "VexaGstDeviceController.h"

class DeviceInfoController;
class DeviceSettingController;
class QTimer;

namespace Ui {
class WidgetAutoFocus;
}

class WidgetAutoFocus : public QWidget {
    Q_OBJECT
public:
    struct PROPERTY_SETTING {
        VexaGstDeviceController::CONTROL_FLAG nSettingMode = static_cast<VexaGstDeviceController::CONTROL_FLAG>(0);
        int nMax = -1;
        int nMin = -1;
        int nDefault = -1;
        int nStep = -1;
        int nValue = -1;
        VexaGstDeviceController::CONTROL_FLAG nFocusMode = static_cast<VexaGstDeviceController::CONTROL_FLAG>(0);
    };

    explicit WidgetAutoFocus(QWidget* parent = nullptr);
    ~WidgetAutoFocus() override;

    // The per-camera cache (tests and diagnostics).
    const QMap<QString, PROPERTY_SETTING>& focusSettings() const { return m_mapFocusSetting; }

public slots:
    void on_substractButton_pressed();
    void on_substractButton_released();
    void on_addButton_pressed();
    void on_addButton_released();
    void substractFocusValue();
    void addFocusValue();
    void on_restoreButton_clicked();
    void on_focusDistSlider_valueChanged(int value);
    void onUiUpdated();
    void on_btnRefocus_clicked();
    void globalKeyPressed(int pressedKey, bool bShift, bool bCtrl, bool bAlt, bool bIsNeedModifier);
    void on_focusDistSlider_sliderReleased();
    void on_comboBox_currentIndexChanged(int index);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Ends the repeated stepping of a held + or - button and reports the focus it reached.
    void stopStepping(QTimer* repeat);
    void updateFontSizeForMac();
    void fitRefocusButtonText();
    void updateCombobox(QString childId);
    void updateCurrentDeviceUi();
    void updateDeviceValue(SCENE_CHILD_INFO* child);
    void manualUpdateValue(QString childId, int value);
    void manualUpdateAutoValue(QString childId, bool bAuto);
    void updateAutoFocusMode(QString childId, bool bOnce);
    void forceUpdateAutoFocusMode(QString childId, bool bOnce);
    void refocusAtOnceFocusMode(QString childId);
    void sendGaValue(QString childId, QString name, int value);
    void sendGaIsAuto(QString childId, QString name, bool bAuto);

    // Resolves a camera: its range (read once and cached), the focus value to use (stored, or
    // the camera's own when the stored one lies outside the range) and its mode (stored flag
    // over the camera's). False when the range cannot be read or is empty.
    bool resolveCamera(const QString& childId, VexaGstDeviceController* controller, DeviceSettingController* store,
                       int& value, int& mode);
    // The stored focus value, or the camera's present one when the stored one lies outside
    // the resolved range.
    int focusValueFor(VexaGstDeviceController* controller, DeviceSettingController* store, int fallback);
    void switchOnceRegister(const char* operation, QString childId, bool bOnce, bool force);
    void publishFocusRange(const QString& childId, int maximum, int minimum);
    void setSliderRowEnabled(bool enabled);

    Ui::WidgetAutoFocus* ui;
    QTimer* m_pAddTimer = nullptr;
    QTimer* m_pSubstractTimer = nullptr;
    int m_nFocusDefault = 50;
    int m_nFocusStep = 1;
    int m_nFocusMin = 0;
    int m_nFocusMax = 100;
    bool m_bSkipDeviceFocusWrite = false;
    QMap<QString, PROPERTY_SETTING> m_mapFocusSetting;
};
