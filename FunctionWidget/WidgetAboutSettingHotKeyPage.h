// WidgetAboutSettingHotKeyPage: the hot-key tab of the settings dialog. A few lines explain
// the hot keys; below them one row per action in two groups split by a line: the EPTZ scenes
// 1 to 6, then AI noise reduction, image filter, image effect, EPTZ on/off, keystone
// correction and auto focus. The EPTZ scenes 7 to 10 have hot keys but no row here.
#pragma once

#include <QList>
#include <QWidget>

class widgetHotkeyItem;

namespace Ui {
class WidgetAboutSettingHotKeyPage;
}

class WidgetAboutSettingHotKeyPage : public QWidget {
    Q_OBJECT
public:
    explicit WidgetAboutSettingHotKeyPage(QWidget* parent = nullptr);
    ~WidgetAboutSettingHotKeyPage() override;

    void refreshEptzScenesHotkeyItem();
    void refreshApHotkeyItem();
    void updateFontSizeForMac();

    const QList<widgetHotkeyItem*>& eptzSceneItems() const { return m_listEptzSceneItem; }
    const QList<widgetHotkeyItem*>& apItems() const { return m_listApItem; }
    Ui::WidgetAboutSettingHotKeyPage* form() const { return ui; }

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

public Q_SLOTS:
    void setAllHotKeyRestoreDefault();

private:
    void updateSetupText();

    Ui::WidgetAboutSettingHotKeyPage* ui;
    QList<widgetHotkeyItem*> m_listEptzSceneItem;
    QList<widgetHotkeyItem*> m_listApItem;
};
