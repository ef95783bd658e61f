// ApAboutSettingWindow: the application's settings dialog, frameless with its own title bar,
// holding the General page and the hot-key page in two tabs. The pages apply every change at
// once; Done and the close button only end the modal run. Restore Defaults (hot-key tab only)
// puts back every hot key without asking. The side bar creates it once and runs it modally.
#pragma once

#include <QDialog>

class WidgetAboutSettingHotKeyPage;
class WidgetAboutSettingNormalPage;

namespace Ui {
class ApAboutSettingWindow;
}

class ApAboutSettingWindow : public QDialog {
    Q_OBJECT
public:
    explicit ApAboutSettingWindow(QWidget* parent = nullptr);
    ~ApAboutSettingWindow() override;

    void updateFontSizeForMac();

    Ui::ApAboutSettingWindow* form() const { return ui; }
    WidgetAboutSettingNormalPage* normalPage() const { return m_pNormalPage; }
    WidgetAboutSettingHotKeyPage* hotKeyPage() const { return m_pHotKeyPage; }

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private Q_SLOTS:
    void on_btnQuit_clicked();
    void on_btnRestoreDefault_clicked();
    void on_aboutSettingTabWidget_currentChanged(int index);

private:
    void fitTitleToBar();
    // Each button of the row as wide as its caption, Done first (the row has a fixed width).
    void fitButtons();

    Ui::ApAboutSettingWindow* ui;
    WidgetAboutSettingNormalPage* m_pNormalPage = nullptr;
    WidgetAboutSettingHotKeyPage* m_pHotKeyPage = nullptr;
};
