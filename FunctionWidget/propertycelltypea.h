// PropertyCellTypeA: the "Auto" switch of a page of the video property panel (mode 1 basic,
// mode 2 advanced), one stored on/off value per scene child. It announces each value it loads
// or the user sets; it changes no other cell itself.
#pragma once

#include <QString>
#include <QWidget>

#include "SceneChildInfo.h"

namespace Ui {
class PropertyCellTypeA;
}

class PropertyCellTypeA : public QWidget {
    Q_OBJECT
public:
    explicit PropertyCellTypeA(int mode, QWidget* parent = nullptr);
    ~PropertyCellTypeA() override;

    void UpdatePropertySetting(SCENE_CHILD_INFO* child = nullptr);
    void updateFontSizeForMac();
    bool isSwitchChecked() const;

Q_SIGNALS:
    void AutoSwitchChecked(bool checked);

public Q_SLOTS:
    void onUiUpdated();
    void on_autoSwitch_clicked(bool checked);

protected:
    void changeEvent(QEvent* event) override;

private:
    Ui::PropertyCellTypeA* ui;
    int m_nMode;
    bool m_bUpdating = false;
    QString m_strChildId;
};
