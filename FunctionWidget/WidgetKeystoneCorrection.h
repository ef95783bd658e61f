// WidgetKeystoneCorrection: the side bar's first keystone panel (function 600): an on/off
// switch and a vertical and a horizontal tilt slider for the selected child, each change handed
// to the scene manager's first-version keystone operation. The document keystone panel
// (WidgetKeystoneCorrectionV2) is the working form; devices list one or the other.
//
// Slider positions 0..100 stand for tilts -50..+50 (position = tilt + 50, truncated).
#pragma once

#include <QWidget>

#include "SceneChildInfo.h"

namespace Ui {
class WidgetKeystoneCorrection;
}

class WidgetKeystoneCorrection : public QWidget {
    Q_OBJECT
public:
    explicit WidgetKeystoneCorrection(QWidget* parent = nullptr);
    ~WidgetKeystoneCorrection() override;

    static int sliderPosition(float tilt);
    static float tiltValue(int position);

signals:
    // The user (or the side bar) switched the correction on; the side bar then switches auto
    // framing off.
    void switchOn();

public slots:
    void setSwitchForce(bool on);
    void onUiUpdated();
    // This panel has no hot key; presses are ignored.
    void globalKeyPressed(int key, bool shift, bool control, bool alt, bool keypad);

    void on_enableKeystoneCorrectionCheckbox_toggled(bool checked);
    void on_verticalKeystoneCorrectionSlider_valueChanged(int value);
    void on_horizontalKeystoneCorrectionSlider_valueChanged(int value);
    void on_restoreButtonKeystoneCorrection_clicked();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // Passes the selected child's correction with one tilt set from a slider position.
    void applyTilt(float SCENE_CHILD_INFO::*tilt, int position);

    Ui::WidgetKeystoneCorrection* ui;
    bool m_bReading = false; // onUiUpdated is copying the child into the controls
};
