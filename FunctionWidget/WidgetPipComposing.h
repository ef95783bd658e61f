// WidgetPipComposing: the side bar's picture-in-picture layout panel (function 700). Pressing
// one of the layout pictures switches the current profile's scene; the restore button puts the
// current scene's children back to their default places. The switch itself is the scene
// manager's work and runs in its thread; the grid stays disabled until 500 ms after it ended.
// The panel follows SceneManager::needUpdateTool to show the current scene.
#pragma once

#include <QWidget>

class DeferredSwitchGate;
class QButtonGroup;
class QRadioButton;

namespace Ui {
class WidgetPipComposing;
}

class WidgetPipComposing : public QWidget {
    Q_OBJECT
public:
    explicit WidgetPipComposing(QWidget* parent = nullptr);
    ~WidgetPipComposing() override;

    // The four layout buttons, "rbtnPip_00" to "rbtnPip_03".
    QRadioButton* layoutButton(int index) const;
    DeferredSwitchGate* gate() const { return m_pGate; }

public slots:
    void onUiUpdated();

private slots:
    void on_rbtnPip_00_clicked(bool checked);
    void on_rbtnPip_01_clicked(bool checked);
    void on_rbtnPip_02_clicked(bool checked);
    void on_rbtnPip_03_clicked(bool checked);
    void on_restoreButton_clicked();

protected:
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void chooseLayout(int index);
    void updateFontSizeForMac();

    DeferredSwitchGate* m_pGate = nullptr; // the grid's re-enable wait
    Ui::WidgetPipComposing* ui;
    QButtonGroup* m_pButtonGroup = nullptr;
};
