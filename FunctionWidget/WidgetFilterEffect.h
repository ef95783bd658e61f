// WidgetFilterEffect: the side bar's beauty filter panel (function 200). It mirrors the
// selected child's beauty filter (on/off, smoothing, skin tone), hands every change to the
// scene manager, shows the unfiltered picture while Compare is held, restores the defaults
// and toggles the filter on its global hot key.
#pragma once

#include <QWidget>

#include <functional>

#include "SceneChildInfo.h"

namespace Ui {
class WidgetFilterEffect;
}

class WidgetFilterEffect : public QWidget {
    Q_OBJECT
public:
    explicit WidgetFilterEffect(QWidget* parent = nullptr);
    ~WidgetFilterEffect() override;

    void updateFontSizeForMac();

public slots:
    void on_restoreButton_clicked();
    void on_smoothEffectSlider_valueChanged(int value);
    void on_whiteEffectSlider_valueChanged(int value);
    void on_enableFilterCheckbox_toggled(bool checked);
    void on_comparedButton_pressed();
    void on_comparedButton_released();
    void on_smoothEffectSlider_sliderReleased();
    void on_whiteEffectSlider_sliderReleased();

    void onUiUpdated();
    // A press forwarded by the hot-key registry (key, shift, control, alt, keypad).
    void globalKeyPressed(int key, bool shift, bool control, bool alt, bool keypad);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void globalKeyPressedHandler(int key, bool shift, bool alt, bool keypad);
    // Passes the selected child's filter, with `change` made to its record, to the scene;
    // `applied` (where given) takes the record passed. False when no child is selected.
    bool applyToSelectedChild(const std::function<void(SCENE_CHILD_INFO&)>& change,
                              SCENE_CHILD_INFO* applied = nullptr);

    bool m_bBusy = false;
    Ui::WidgetFilterEffect* ui;
};
