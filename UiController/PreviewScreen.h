// PreviewScreen: the main window's preview surface. The engine renders the composed output
// into its native window; the widget paints nothing itself. It maps the pointer onto the
// output picture (shown at its own aspect ratio, centred), lets the user select, move and
// scale the children of the current scene, drag the keystone corners and pan the picture
// inside a child, shows the matching cursors and the context menu of a child, and covers the
// picture with the no-device overlay while no graph runs.
//
// The geometry is in static functions so that it can be checked on its own:
//   widget pixels --mapToGraph--> normalised output (0..1) --x G--> output pixels
//   child record --childBox--> box in output pixels (zoom about the centre, 90/270 turned)
#pragma once

#include <QList>
#include <QPointF>
#include <QRect>
#include <QWidget>

#include <functional>

#include "MainUiState.h"
#include "SceneChildInfo.h"
#include "WidgetFunctionBtn.h"

class QAction;
class QMenu;
class noDeviceMsgWidget;
class SouceSettingWindow;
class SouceSettingWindowDualCam;
class SourceSelectedWindow;

class PreviewScreen : public QWidget {
    Q_OBJECT
public:
    enum PRESS_STATE {
        PRESS_STATE_NONE = 0,
        PRESS_STATE_MOVE = 1,
        PRESS_STATE_RESIZE_TOP_RIGHT = 2,
        PRESS_STATE_RESIZE_BOTTOM_RIGHT = 3,
        PRESS_STATE_RESIZE_TOP_LEFT = 4,
        PRESS_STATE_RESIZE_BOTTOM_LEFT = 5,
        PRESS_STATE_EPTZ_MOVE = 6,
        PRESS_STATE_KEYSTONE_TOP_RIGHT = 7,
        PRESS_STATE_KEYSTONE_BOTTOM_RIGHT = 8,
        PRESS_STATE_KEYSTONE_TOP_LEFT = 9,
        PRESS_STATE_KEYSTONE_BOTTOM_LEFT = 10,
        PRESS_STATE_KEYSTONE_MOVE = 11,
    };

    explicit PreviewScreen(QWidget* parent = nullptr);
    ~PreviewScreen() override;

    // The main window's window mode (title and tool bars hidden): whether it is on, and how
    // to leave it. Unset hooks mean "never on".
    void setWindowModeHooks(std::function<bool()> isNoRectMode, std::function<void()> leaveNoRectMode);

    int pressState() const { return mMousePressState; }
    bool isDragMode() const { return mIsDragMode; }
    QMenu* menu() const { return mMenu; }
    noDeviceMsgWidget* overlay() const { return noDeviceWidget; }
    QAction* actionSourceSetting() const { return mActionSourceSetting; }
    QAction* actionChangeSource() const { return mActionChangeSource; }
    QAction* actionDeleteSource() const { return mActionDeleteSource; }
    // The source windows of the menu, made with the preview and kept for its life.
    SouceSettingWindow* sourceSettingWindow() const { return mSourceSettingWindow; }
    SouceSettingWindowDualCam* sourceSettingWindowDualCam() const { return mSourceSettingWindowDualCam; }
    SourceSelectedWindow* sourceSelectedWindow() const { return mSourceSelectedWindow; }
    // Whether "Source Settings" opens the dual-sensor dialog: the selected child's device keeps
    // its format per child and the current scene holds two such sensors of different Directions.
    static bool usesDualSensorDialog();

    // ---- Geometry (pure) ----
    // Normalised output position of a widget position; not clamped. (-1, -1) when either
    // size is empty.
    static QPointF mapToGraph(QPointF clickPoint, QSize widget, QSize graph);
    // The widget position that shows an output pixel (the inverse of mapToGraph).
    static QPointF graphPixelToWidget(QPointF pixel, QSize widget, QSize graph);
    // The child's shown box in output pixels: QRect(L, T, R - L + 1, B - T + 1).
    static QRect childBox(const SCENE_CHILD_INFO& child, QSize graph);
    static bool boxContains(const QRect& box, QPoint p);
    // The corner handle of the box under p (5, 3, 4 or 2: bottom-left, bottom-right,
    // top-left, top-right, tested in that order), or 0.
    static int hitHandle(const QRect& box, QPoint p, QSize graph);
    // Moving: the new stored top-left for pointer P (already clamped), with the edge snap.
    static QPointF movedPosition(QPointF P, QPointF orgMouse, QPointF orgPos, const SCENE_CHILD_INFO& child,
                                 QSize graph);
    // Scaling by a corner handle (press state 2 to 5) in place.
    static void scaleChild(QPointF P, int state, SCENE_CHILD_INFO& child, QSize graph);
    static bool isKeystoneCornerMode(const SCENE_CHILD_INFO& child, int functionType);
    static QPointF adjustKeystoneCorrectionPointAfterRotate(QRect r, int Z, QPointF p, int rotate, int flip);
    static QPointF transformTheGraphPointToKeystoneCorrectionPoint(QRect r, int Z, QPointF P, int rotate, int flip);
    static QPointF adjustEptzMovment(QPointF d, int rotate, int flip);

public slots:
    void onMainUiStateChanged(MAIN_UI_STATE nState);
    void onFunctionControllerSelectTypeChange(WidgetFunctionBtn::FuncBtnType type);
    void updateKeystoneCorrectionRect();
    void onDragModeToggled(bool checked);
    void on_Menu_Item_Click(QAction* action);
    void aboutToShowMenu();
    void resizeSceneChild(QPointF newMousePosOnGraph, SCENE_CHILD_INFO& childInfo);
    void onGlMouseMove(int x, int y);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void openSourceSettings();
    SouceSettingWindow* mSourceSettingWindow = nullptr;
    SouceSettingWindowDualCam* mSourceSettingWindowDualCam = nullptr;
    SourceSelectedWindow* mSourceSelectedWindow = nullptr;
    void InitMenu();
    void showMenuFor(const SCENE_CHILD_INFO& child, QPoint globalPos);
    QPointF getCurrentMousePosOnGraph(QPointF clickPoint) const;
    QSize graphSize() const;
    void updateCursor(QMouseEvent* event);
    void setOverrideCursor(bool on, Qt::CursorShape shape);
    bool noRectMode() const;
    void pickKeystoneCorner(const SCENE_CHILD_INFO& child, QPointF P);
    void dragKeystoneCorner(QMouseEvent* event);
    void panKeystone(QMouseEvent* event);
    void panEptz(QMouseEvent* event);
    void deleteSelectedSource();
    void retranslateActions();

    int mMousePressState = PRESS_STATE_NONE;
    QPointF orgSceneChildPos;
    QPointF orgMousePos;
    QPointF mEptzMoveLastPos;
    QPointF mKeystoneMoveLastPos;
    QMenu* mMenu = nullptr;
    noDeviceMsgWidget* noDeviceWidget = nullptr;
    QAction* mActionSourceSetting = nullptr;
    QAction* mActionChangeSource = nullptr;
    QAction* mActionDeleteSource = nullptr;
    QList<QAction*> mActionList;
    int mFunctionType = -1; // no keystone corner mode until the side bar reports
    bool mIsDragMode = false;
    bool mSelectedRunning = false; // the selected child's source runs (menu adaptation)
    std::function<bool()> m_isNoRectMode;
    std::function<void()> m_leaveNoRectMode;
};
