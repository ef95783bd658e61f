// PropertyCellTypeB: one slider property of the selected camera (brightness, contrast, hue,
// sharpness, saturation, backlight compensation, exposure, gain, gamma, white balance,
// aperture) with its value and an "Auto" switch. Values are shown and stored in the user's
// scale (0 to 100, white balance -50 to 50) and written to the camera in its own units. On the
// scene manager's refresh the cell also carries the stored value and mode to the cameras of
// the other children of the current scene.
#pragma once

#include <QMap>
#include <QWidget>

#include "CamPropertyType.h"
#include "SceneChildInfo.h"

namespace Ui {
class PropertyCellTypeB;
}
namespace property_cell {
struct DeviceObjects;
}

class PropertyCellTypeB : public QWidget {
    Q_OBJECT
public:
    // No value applied yet (outside every user scale, white balance's negatives included).
    static constexpr int kNotApplied = -2147483647 - 1;
    // What the cell read from one camera for one property and what it last applied to it.
    struct PROPERTY_ITEM {
        int nFlag = 0; // capability, VexaGstDeviceController::CONTROL_FLAG
        int nMax = -1;
        int nMin = -1;
        int nDefault = -1;
        int nStep = -1;
        int nSupport = -1; // -1 not read yet, 1 supported
        int nLastValue = kNotApplied;
        int nLastMode = -1;
    };
    // One camera: an entry per slider property, in the order brightness, contrast, hue,
    // sharpness, saturation, backlight compensation, exposure, gain, gamma, aperture, pan,
    // roll, tilt, white balance, zoom.
    struct PROPERTY_SETTING {
        PROPERTY_ITEM item[15];
    };
    // The camera calls, store accessors and analytics names of one property.
    struct Table;

    explicit PropertyCellTypeB(CamPropertyType::PropertyType type, QWidget* parent = nullptr);
    ~PropertyCellTypeB() override;

    void UpdatePropertySetting(SCENE_CHILD_INFO* child = nullptr);
    void restoreDefaultValue();
    CamPropertyType::PropertyType propertyType() const { return mCurrentType; }

    // The value mapping between the device range [min, max] (step) and the slider's scale
    // [sMin, sMax]. The device value is rounded toward zero to a multiple of the step and kept
    // within the device range; a step below 1 counts as 1.
    static int realToUi(int value, int min, int max, int sMin, int sMax);
    static int uiToReal(int value, int min, int max, int step, int sMin, int sMax);
    int RealPropertyValueToUi(int value) const;
    int UiToRealPropertyValue(int value) const;

public Q_SLOTS:
    void on_autoChecked(bool on);
    void otherPropertyAutoAlret(CamPropertyType::PropertyType type, bool on);
    void onUiUpdated();

Q_SIGNALS:
    void autoAlret(CamPropertyType::PropertyType type, bool on);

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private Q_SLOTS:
    void on_propertySlider_valueChanged(int value);
    void on_propertySlider_sliderReleased();
    void on_autoSwitch_toggled(bool on);

private:
    const Table& table() const;
    int cacheIndex() const;
    int sliderMin() const;
    int sliderMax() const;
    QString titleText() const;
    // Reads range, capability and mode into the cell (cached per device) and the user value.
    bool readProperty(class VexaGstDeviceController* controller, class DeviceSettingController* store,
                      const QString& id, int& userValue, bool& rangeRead);
    void setAutoSwitch(bool on);
    void setAuto(bool on);
    void setUiMode(int mode);
    // Puts the cell's own title in and fits the cell's height to it.
    void showOwnTitle();
    void maunalSaveSetting();
    void sendGaValue(const QString& id, const QString& name, int value);
    void sendGaIsAuto(const QString& id, const QString& name, bool on);
    void updateDevice(SCENE_CHILD_INFO* child);
    void updateProperty(const QString& id, int type, int value);
    void setAutoWithOutUi(const QString& id, int type, bool on);
    // Writes a slider value to a camera unless it is the one last written to it or writes are
    // held (then the value is only noted). False, with nothing written or noted, while the gain
    // follows the exposure's automatic mode.
    bool writeValue(const QString& id, const property_cell::DeviceObjects& device, int value, bool held);
    // Passes an automatic or manual mode to a camera unless it is the one last passed to it.
    void writeMode(const QString& id, class VexaGstDeviceController* controller, int mode);
    // The settings store of the selected child while it runs (its id in id); null when no child
    // runs or the cell has no property of its own.
    class DeviceSettingController* runningChildStore(QString& id) const;
    void updateFontSizeForMac();
    bool gainFollowsExposure(class DeviceInfoController* info) const;

    CamPropertyType::PropertyType mCurrentType;
    Ui::PropertyCellTypeB* ui;
    int m_nMin = 0;
    int m_nMax = 0;
    int m_nStep = 1;
    int m_nCurrent = 0;
    int m_nDefault = 0;
    int m_nFlag = 0;
    int m_nMode = 2;
    int m_nUiMode = 2; // the form's layout: title, switch and slider rows
    bool m_bAutoCapable = false;
    bool m_bSupport = false;
    bool m_bWriteGuard = false;
    bool m_bOtherWriteGuard = false;
    QMap<QString, PROPERTY_SETTING> m_cache;
    bool m_bUpdating = false;
    QString m_strChildId;
};
