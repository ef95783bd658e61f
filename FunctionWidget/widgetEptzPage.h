// widgetEptzPage: the page inside the auto framing panel's scroll area. For the selected child
// it switches EPTZ on and off, picks the mode (0 manual presets, 1 framing of everybody, 2
// speaker tracking) and, in manual mode, offers the thumbnail refresh and the six presets
// (eptzItem). It keeps no EPTZ state of its own: every change reads the child and goes through
// the scene manager, and initPropertySetting puts the child's stored state back into the
// controls. It follows the EPTZ hot keys (on/off, scenes 1 to 6) and the control server's EPTZ
// requests. The AI modes show the model download prompt while the model or every effect
// package is missing (shared EffectCatalogue).
#pragma once

#include <QList>
#include <QWidget>

#include "EffectCatalogue.h"

class QButtonGroup;
class eptzItem;
struct SCENE_CHILD_INFO;

namespace Ui {
class widgetEptzPage;
}

class widgetEptzPage : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPresetCount = 6;

    explicit widgetEptzPage(QWidget* parent = nullptr);
    ~widgetEptzPage() override;

    // Shows the selected child anew (the side bar calls it on the scene manager's
    // needUpdateTool).
    void initPropertySetting();
    // Sets the switch (running the enable path when it changes) and reports the state once more.
    void setSwitchForce(bool on);
    void updateEptzHotkey();
    void updateComboBoxToolTip();
    // Rescans the installed content; with the model and a package installed hides the download
    // prompts and re-applies every child of the current scene (with resetDetection switching
    // the detectors of the children with EPTZ on off first), else shows the prompts.
    void checkAndChangePage(bool unused, bool resetDetection);
    void updateFontSizeForMac();

    Ui::widgetEptzPage* form() const { return ui; }
    const QList<eptzItem*>& items() const { return m_listEptzItem; }
    QButtonGroup* buttonGroup() const { return m_pButtonGroup; }
    EffectCatalogue* catalogue() const { return m_pCatalogue; }

Q_SIGNALS:
    void eptzModeChanged(int mode);
    void switchOn();

public Q_SLOTS:
    // Refreshes the picture of preset n (1 to 6; other numbers are ignored).
    void updateEptyItem(int nIndex);
    void updateEptzImage();
    void on_enableSwitch_toggled(bool on);
    void on_btnRefreshEptzImage_clicked();
    void on_btnStartDownload_clicked();
    void eptzComboBoxIndexChanged(int mode);
    void globalKeyPressed(int key, bool shift, bool control, bool alt, bool keypad);
    void buttonGroupToggled(int id, bool checked);
    void onEptzEnableChange(bool on);
    void onEptzModeChange(int mode);
    void onEptzIndexChange(int index);
    void onUpdateEptzImage();

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* object, QEvent* event) override;

private:
    // The refresh button keeps one line on the panel's fixed width: its text steps down from the
    // form's size until it fits between the skin's padding (long translations).
    void fitRefreshButtonText();
    // updateEptz with the child's own zooms and preset, the given mode and on-state, no pick.
    void applyChild(const SCENE_CHILD_INFO& child, int mode, bool on);
    // The main window's zoom slider shows the child's crop without applying a zoom.
    void syncZoomSlider();
    void setDownloadPromptsVisible(bool visible);

    Ui::widgetEptzPage* ui;
    QButtonGroup* m_pButtonGroup;
    QList<eptzItem*> m_listEptzItem;
    EffectCatalogue* m_pCatalogue;
};
