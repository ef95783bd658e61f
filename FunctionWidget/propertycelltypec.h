// PropertyCellTypeC: an on/off camera control of the selected camera (low-light compensation
// or colour enable) as a switch. A change goes to the camera and into the child's settings;
// on the scene manager's refresh the stored state also goes to the other cameras of the scene.
#pragma once

#include <QMap>
#include <QWidget>

#include <functional>

#include "CamPropertyType.h"
#include "SceneChildInfo.h"

namespace Ui {
class PropertyCellTypeC;
}

class PropertyCellTypeC : public QWidget {
    Q_OBJECT
public:
    // Per device: the last states passed to it (as 0 or 1, -1 before the first) and its
    // low-light answer.
    struct PROPERTY_SETTING {
        int nColorEnable = -1;
        int nColorEnableAuto = -1;
        int nLowLightSupport = -1; // -1 not asked, 0 no, 1 yes
        int nLowLight = -1;
        int nLowLightAuto = -1;
        int nLowLightDefault = 0; // the camera's own default, asked with the support
    };

    explicit PropertyCellTypeC(CamPropertyType::PropertyType type, QWidget* parent = nullptr);
    ~PropertyCellTypeC() override;

    void UpdatePropertySetting(SCENE_CHILD_INFO* child = nullptr);
    void restoreDefaultValue();
    CamPropertyType::PropertyType propertyType() const { return mCurrentType; }
    void updateFontSizeForMac();

public Q_SLOTS:
    void on_autoChecked(bool bIsCheck);
    void on_switchCheckbox_stateChanged(int value);
    void onUiUpdated();

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // Reads whether the device has the control and the value to show (steps shared by the
    // refresh of the selected child and of the other children).
    bool readProperty(class VexaGstDeviceController* controller, class DeviceSettingController* store,
                      const QString& id, int& value);
    // The refresh of one child (the selected one where none is given): reads its state and
    // hands it to apply while the cell updates that child, so that the switch's writes go to it.
    void refresh(SCENE_CHILD_INFO* child,
                 const std::function<void(const QString& id, bool supported, int value)>& apply);
    QString titleText() const;
    QString eventName() const;
    void applyState(const QString& id, int value, bool report);
    void updateDevice(SCENE_CHILD_INFO* child);
    void manualUpdateAutoValue(const QString& id, int state);
    void sendGaIsOnOff(const QString& id, const QString& name, bool on);
    void updateTextHeight();

    Ui::PropertyCellTypeC* ui;
    CamPropertyType::PropertyType mCurrentType;
    int m_nMin = 0;
    int m_nMax = 0;
    int m_nDefault = 0;
    int m_nStep = 0;
    int m_nSettingMode = 0;
    bool m_bAutoCapable = false;
    bool m_bSupport = false;
    QMap<QString, PROPERTY_SETTING> m_cache;
    bool m_bUpdating = false;
    QString m_strChildId;
};
