// WidgetKeystoneCorrectionV2: the side bar's document keystone panel (function 610). The scene
// manager draws a four-corner frame over the selected child; the user drags it onto a document,
// Done straightens the framed quadrilateral, Edit goes back to dragging, the title-bar button
// re-detects the corners and an aspect-ratio choice shapes the result. The panel keeps no
// correction state: every action reads the child, writes through the scene manager, and the
// panel re-reads on needUpdateTool. A global hot key switches the correction.
//
//   switch on/off --(needs detection?)--> Re-detect --> editing view --Done--> done view
//                                                           ^                   |
//                                                           +------ Edit -------+
#pragma once

#include <QPointF>
#include <QWidget>

#include "SceneChildInfo.h"

class DialogKeyStoneDes;

namespace Ui {
class WidgetKeystoneCorrectionV2;
}

class WidgetKeystoneCorrectionV2 : public QWidget {
    Q_OBJECT
public:
    explicit WidgetKeystoneCorrectionV2(QWidget* parent = nullptr);
    ~WidgetKeystoneCorrectionV2() override;

    // The aspect-ratio entries: the last one sends and stores 99 (custom size), the others
    // their index.
    static constexpr int kCustomMode = 99;
    static int modeForIndex(int index, int count);
    static int indexForMode(int mode);
    // Not done, and each corner is that of the default frame or unset.
    static bool needsDetection(const SCENE_CHILD_INFO& child);
    static const QPointF kDefaultTopLeft;
    static const QPointF kDefaultTopRight;
    static const QPointF kDefaultBottomLeft;
    static const QPointF kDefaultBottomRight;

    DialogKeyStoneDes* firstUseDialog() const { return m_pFirstUseDialog; }
    DialogKeyStoneDes* toolTipDialog() const { return m_pToolTipDialog; }

    void onManualUpdate(bool on);

signals:
    void switchOn();
    // The hot key had no effect (always 610).
    void hotKeyFailAlert(int type);

public slots:
    void setSwitchForce(bool on);
    void onUiUpdated();
    void onUpdateKeystoneCorrectionUI(QString childId, int state);
    void globalKeyPressed(int key, bool shift, bool control, bool alt, bool keypad);

    void on_enableKeystoneCorrectionCheckbox_toggled(bool checked);
    void on_enableKeystoneCorrectionCheckbox_clicked(bool checked);
    void on_restoreButtonKeystoneCorrection_clicked();
    void on_btnRefreshDetectResult_clicked();
    void on_btnDoneForDetect_clicked();
    void on_btnEditDetectResult_clicked();
    void on_rbtnManual_toggled(bool checked);
    void on_rbtnAuto_toggled(bool checked);
    void on_btnRefreshDetectResult_Auto_clicked();
    void on_cbbAdjustModeSetting_currentIndexChanged(int index);
    void on_adjustWidthSliderbar_valueChanged(int value);
    void on_adjustHeightSliderbar_valueChanged(int value);
    void on_btnAdjustWidthPlus_clicked();
    void on_btnAdjustWidthMinus_clicked();
    void on_btnAdjustHeightPlus_clicked();
    void on_btnAdjustHeightMinus_clicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    bool updateKeystone(const SCENE_CHILD_INFO& child, bool enable, bool isAuto, bool isManualDone,
                        bool isForceRefresh, bool defaultFrame);
    void showEditingView();
    void showDoneView();
    void setCustomRowsVisible(bool visible);
    void refreshZoomSlider();
    // Manual mode: hands the child's frame over again (or, with detectUnsetFrame, detects one
    // where the child has none of its own yet) and shows the view that fits its done state.
    void applyManualMode(bool detectUnsetFrame);
    void handleHotKey(int key, bool shift, bool alt, bool keypad);
    void customSizeChanged();

    bool m_bBusy = false;
    DialogKeyStoneDes* m_pFirstUseDialog = nullptr; // child of the panel
    DialogKeyStoneDes* m_pToolTipDialog = nullptr;  // child of the panel, tool-tip form
    Ui::WidgetKeystoneCorrectionV2* ui;
};
