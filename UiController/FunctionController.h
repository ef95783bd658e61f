// FunctionController: the function side bar of the main window. A column of function buttons
// in three areas (fixed at the top, device-dependent in the middle, public at the bottom) with
// a panel container beside it; exactly one function is open after initFunctionKey, and the
// description page (function 0) is the fallback whenever the open function's button goes.
//
//   needUpdateTool / mainUiStateChanged
//        |                                    worker thread
//        v                                   +---------------------------+
//   needUpdateUi() --(a burst: one query;    | services->readSelectedChild|
//                     one at a time)-------->|                            |
//        ^                                   +---------------------------+
//        |  applyChildState (GUI thread)  <--------- result, queued
//
// The device-area buttons follow the selected child's device; the scene manager is read off
// the GUI thread so that a busy scene manager never freezes the window.
#pragma once

#include <QList>
#include <QPointer>
#include <QPropertyAnimation>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <memory>

#include "MainUiState.h"
#include "SideBarServices.h"
#include "WidgetFunctionBtn.h"

class QDialog;

namespace Ui {
class FunctionController;
}

class FunctionController : public QWidget {
    Q_OBJECT
public:
    explicit FunctionController(QWidget* parent = nullptr);
    ~FunctionController() override;

    // Replaces the neighbours the side bar talks to (the main window installs its own; tests
    // install a recording fake). Call before initFunctionKey.
    void setServices(std::shared_ptr<SideBarServices> services);

    void initFunctionKey();
    int getCurrentSelectType() const;
    void updateDescriptionInfo();
    void updateResize();
    void updateHotKeyInfo();
    void forceCheckDescriptionPage(bool skipZoomUpdate);
    void resizeContextWidget();
    void startExpandAnimation(bool expand);
    void updateCheckState(bool collapse, bool keepChecked);
    void clearCurrentWidgetInWidgetContainerLayout();

    // The buttons of the three areas, in side-bar order, and the settings dialog (null while
    // the program has none).
    const QList<WidgetFunctionBtn*>& fixedButtons() const { return m_fixedButtons; }
    const QList<WidgetFunctionBtn*>& deviceButtons() const { return m_deviceButtons; }
    const QList<WidgetFunctionBtn*>& publicButtons() const { return m_publicButtons; }
    WidgetFunctionBtn* currentButton() const { return m_pCurrentBtn; }
    QDialog* settingDialog() const { return m_pSettingDialog; }
    QWidget* widgetContainer() const;

signals:
    void functionControllerSelectTypeChange(WidgetFunctionBtn::FuncBtnType type);
    void hotKeyFailAlert(int type);

public slots:
    void onMainUiStateChanged(MAIN_UI_STATE state);
    void needUpdateUi();
    void on_FunctionButtomChecked(bool checked);
    void on_SwitchOnEvent();
    void hotKeyFailAlertFromFunction(int type);
    void expandAnimationValueChanged(const QVariant& value);
    void expandAnimationFinished();
    void childSetExpand(bool expand);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    WidgetFunctionBtn* addButton(WidgetFunctionBtn::FuncBtnType type, QList<WidgetFunctionBtn*>& list);
    void applyChildState(const SideBarServices::ChildState& state);
    void openDescriptionPage();
    void runOnWorker(std::function<void()> job);
    void startQuery();

    bool m_bSkipZoomUpdate = false;
    Ui::FunctionController* ui;
    QList<WidgetFunctionBtn*> m_fixedButtons;
    QList<WidgetFunctionBtn*> m_deviceButtons;
    QList<WidgetFunctionBtn*> m_publicButtons;
    bool m_bAnimationConfigured = false;
    QPointer<WidgetFunctionBtn> m_pCurrentBtn;
    QPropertyAnimation m_expandAnimation;
    QDialog* m_pSettingDialog = nullptr;

    std::shared_ptr<SideBarServices> m_services;
    QThread m_workerThread;
    QObject* m_worker = nullptr; // lives in m_workerThread
    bool m_bQueryRunning = false;
    bool m_bQueryPending = false;
    // The requests of one event-loop turn (a burst of state changes) share one query.
    QTimer* m_pQueryTimer = nullptr;
    QMetaObject::Connection m_sceneConnection;
};
