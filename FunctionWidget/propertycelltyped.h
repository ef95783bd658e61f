// PropertyCellTypeD: the power-line frequency (anti-flicker) of the selected camera as a list
// ("Close", "50 Hz", "60 Hz" as far as the camera offers them). A choice goes to the camera
// and into the child's settings; on the scene manager's refresh the stored setting also goes
// to the other cameras of the scene.
#pragma once

#include <QMap>
#include <QWidget>

#include <functional>

#include "CamPropertyType.h"
#include "SceneChildInfo.h"

namespace Ui {
class PropertyCellTypeD;
}

class PropertyCellTypeD : public QWidget {
    Q_OBJECT
public:
    // Per device: its power-line range and the last setting and mode passed to it.
    struct PROPERTY_SETTING {
        int nSettingMode = -1;
        int nMax = -1;
        int nMin = -1;
        int nDefault = -1;
        int nStep = -1;
        int nSupport = -1;
        int nLastValue = -1;
        int nLastAuto = -1;
    };

    explicit PropertyCellTypeD(CamPropertyType::PropertyType type, QWidget* parent = nullptr);
    ~PropertyCellTypeD() override;

    void UpdatePropertySetting(SCENE_CHILD_INFO* child = nullptr);
    void restoreDefaultValue();
    CamPropertyType::PropertyType propertyType() const { return mCurrentType; }
    void updateFontSizeForMac();

public Q_SLOTS:
    void on_autoChecked(bool bIsCheck);
    void on_comboBox_currentIndexChanged(int index);
    void onUiUpdated();

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QString titleText() const;
    bool readRange(class VexaGstDeviceController* controller, const QString& id);
    // The refresh of one child (the selected one where none is given): reads its range and
    // stored setting and hands them to apply while the cell updates that child, so that the
    // list's writes go to it.
    void refresh(SCENE_CHILD_INFO* child,
                 const std::function<void(const QString& id, bool supported, int setting)>& apply);
    // Fills the list with the settings the camera offers.
    void fillChoices();
    int storedSetting(class DeviceSettingController* store) const;
    void applySetting(const QString& id, int setting, bool userChoice);
    void updateDevice(SCENE_CHILD_INFO* child);
    void manualUpdateValue(const QString& id, int setting);
    void sendGaOther(const QString& id, const QString& name, const QString& label);
    void updateTextHeight();
    static QString gaLabel(int setting);

    Ui::PropertyCellTypeD* ui;
    CamPropertyType::PropertyType mCurrentType;
    int m_nMin = 0;
    int m_nMax = 0;
    int m_nStep = 0;
    int m_nDefault = 0;
    int m_nSettingMode = 0;
    bool m_bAutoCapable = false;
    bool m_bSupport = false;
    QMap<QString, PROPERTY_SETTING> m_cache;
    bool m_bUpdating = false;
    QString m_strChildId;
    bool m_bFilling = false;
};
