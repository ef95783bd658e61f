// widgetEptz: the side bar's auto framing panel (function 500): a title bar with the restore
// button (shown in manual mode only) over a scroll area that holds the page (widgetEptzPage).
// The side bar reaches it by name: initPropertySetting on needUpdateTool, updateHotKeyInfo
// after the hot keys changed, setSwitchForce(false) when keystone correction is switched on,
// and its switchOn() signal (object name "widgetEptz") switches keystone correction off.
#pragma once

#include <QWidget>

class QTimer;
class widgetEptzPage;

namespace Ui {
class widgetEptz;
}

class widgetEptz : public QWidget {
    Q_OBJECT
public:
    // How long a burst of wheel or scroll events shares one thumbnail refresh (besides the
    // first); the thumbnails are re-cut and re-published at most once per period.
    static constexpr int kWheelRefreshPeriodMs = 150;

    explicit widgetEptz(QWidget* parent = nullptr);
    ~widgetEptz() override;

    widgetEptzPage* page() const { return m_pPage; }
    Ui::widgetEptz* form() const { return ui; }

Q_SIGNALS:
    void switchOn();

public Q_SLOTS:
    void initPropertySetting();
    void setSwitchForce(bool on);
    void updateHotKeyInfo();
    void updateEptzInfo(int nIndex);
    void eptzModeChanged(int mode);
    void on_restoreButton_clicked();
    void slotSwitchOn();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void onWheelRefreshTimeout();

    Ui::widgetEptz* ui;
    widgetEptzPage* m_pPage;
    QTimer* m_pWheelRefreshTimer;
    bool m_bWheelRefreshPending = false;
};
