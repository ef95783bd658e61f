/*
 * Turns pointer input over the preview into changes to the children of the current scene:
 * selecting, moving, scaling, dragging keystone corners and panning. A press picks one
 * mMousePressState, each following move reads the current child afresh from SceneManager, changes
 * it by that state and writes it back, and the release clears the state. The static geometry
 * functions convert between widget points, fractions of the graph and graph pixels. Drawing, hit
 * tests and cursor share them, so they have to stay consistent with each other. The same class
 * shows the no-device overlay and runs the context menu with its source windows.
 */
#include "PreviewScreen.h"

#include "DeviceInfoController.h"
#include "DeviceSettingController.h"
#include "GlobalSettingController.h"
#include "SceneManager.h"
#include "SceneShellCalls.h"
#include "SouceSettingWindow.h"
#include "SouceSettingWindowDualCam.h"
#include "SourceSelectedWindow.h"
#include "SourceWindowServices.h"
#include "noDeviceMsgWidget.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QKeyEvent>
#include <QLoggingCategory>
#include <QMenu>
#include <QMouseEvent>
#include <QTimer>
#include <QUuid>

#include <algorithm>
#include <cmath>

namespace {

Q_LOGGING_CATEGORY(lcPreview, "lumi.preview")

// The eight (rotation, mirroring) classes; each of the sixteen pairs falls in one, others in
// none (-1).
int orientationClass(int rotate, int flip)
{
    struct Pair {
        int rotate, flip, cls;
    };
    // rotate counts quarter turns; flip 1 mirrors left to right, 2 top to bottom, 3 both.
    // Different pairs can give the same picture: a half turn with both mirrorings, {2, 3}, cancels
    // out and shares class 0 with {0, 0}. The switches on this class further down rely on these
    // numbers.
    static const Pair pairs[] = {
        {0, 0, 0}, {2, 3, 0}, {0, 1, 1}, {2, 2, 1}, {0, 2, 2}, {2, 1, 2}, {0, 3, 3}, {2, 0, 3},
        {1, 0, 4}, {3, 3, 4}, {1, 1, 5}, {3, 2, 5}, {1, 2, 6}, {3, 1, 6}, {3, 0, 7}, {1, 3, 7},
    };
    for (const Pair& p : pairs) {
        if (p.rotate == rotate && p.flip == flip) {
            return p.cls;
        }
    }
    return -1;
}

// After one or three quarter turns the picture's width and height change places on screen, so box
// calculations have to swap them.
bool turned(int rotate)
{
    return rotate == 1 || rotate == 3;
}

QString previewText(const char* id)
{
    // Translates at the moment of the call. A text already placed in an action does not follow a
    // language change, which is why retranslateActions sets them again.
    return QCoreApplication::translate("PreviewScreen", id);
}

} // namespace

PreviewScreen::PreviewScreen(QWidget* parent) : QWidget(parent)
{
    // Registration under these names lets queued connections carry the two enum types.
    qRegisterMetaType<MAIN_UI_STATE>("MAIN_UI_STATE");
    qRegisterMetaType<WidgetFunctionBtn::FuncBtnType>("WidgetFunctionBtn::FuncBtnType");
    // The menu, the overlay and the source windows belong to the preview's parent; the actions
    // belong to nobody and live as long as the preview.
    mMenu = new QMenu(parentWidget());
    noDeviceWidget = new noDeviceMsgWidget(parentWidget());
    // The preview is a native window (the engine draws into it): the overlay must be one too
    // to lie above it.
    noDeviceWidget->setAttribute(Qt::WA_NativeWindow);
    mActionSourceSetting = new QAction(previewText("LAB_SOURCE_COLOR"), nullptr);
    mActionChangeSource = new QAction(previewText("LAB_CHANGE_SOURCE"), nullptr);
    mActionDeleteSource = new QAction(previewText("LAB_DELETE_SOURCE"), nullptr);
    mSourceSelectedWindow = new SourceSelectedWindow(parentWidget());
    mSourceSettingWindow = new SouceSettingWindow(parentWidget());
    mSourceSettingWindowDualCam = new SouceSettingWindowDualCam(parentWidget());
    // Keeps Qt from painting over the picture that the engine draws into this window.
    // onMainUiStateChanged lifts this while there is no picture.
    setAttribute(Qt::WA_UpdatesDisabled);
    InitMenu();
    connect(mMenu, &QMenu::aboutToShow, this, &PreviewScreen::aboutToShowMenu);
    connect(mMenu, &QMenu::triggered, this, &PreviewScreen::on_Menu_Item_Click);
    SceneManager* scenes = SceneManager::singleton();
    connect(scenes, &SceneManager::updateKeystoneCorrectionAdjustRect, this, &PreviewScreen::updateKeystoneCorrectionRect);
    connect(scenes, &SceneManager::glMouseMove, this, &PreviewScreen::onGlMouseMove);
    // Without tracking, moves arrive only while a button is held, and updateCursor could not react
    // to hovering.
    setAttribute(Qt::WA_MouseTracking);
}

PreviewScreen::~PreviewScreen()
{
    // The actions were created without a parent and the menu merely refers to them, so this list
    // is what frees them. An action left out of mActionList in InitMenu would leak.
    qDeleteAll(mActionList);
}

void PreviewScreen::setWindowModeHooks(std::function<bool()> isNoRectMode, std::function<void()> leaveNoRectMode)
{
    m_isNoRectMode = std::move(isNoRectMode);
    m_leaveNoRectMode = std::move(leaveNoRectMode);
}

bool PreviewScreen::noRectMode() const
{
    // Without a hook the answer is false, so the preview works normally before setWindowModeHooks
    // is called. The hook is asked each time; no copy of the mode is kept here.
    return m_isNoRectMode && m_isNoRectMode();
}

// ---------------------------------------------------------------------------------------
// Geometry

namespace {
// Where the graph's picture is shown in the widget: kept in its aspect ratio and centred, with
// bars on two sides. Both sizes are positive.
QRect shownPicture(QSize widget, QSize graph)
{
    const int W = widget.width();
    const int H = widget.height();
    const int Gw = graph.width();
    const int Gh = graph.height();
    int SW, SH, OX, OY;
    // A widget wider in proportion than the graph gets bars left and right, otherwise top and
    // bottom. A 1000x500 widget with a 1920x1080 graph gives a picture of 888x500 at x = 56; a
    // 1000x1000 widget gives 1000x562 at y = 219. Sizes are cut to whole pixels.
    if (float(W) / float(H) > float(Gw) / float(Gh)) {
        SW = int(double(H) / Gh * Gw);
        SH = H;
        OX = (W - SW) / 2;
        OY = 0;
    } else {
        SW = W;
        SH = int(double(W) / Gw * Gh);
        OX = 0;
        OY = (H - SH) / 2;
    }
    return QRect(OX, OY, SW, SH);
}

// The children of the current scene; false when the current scene index lies outside the
// scene list.
bool currentSceneChildren(QVector<SCENE_CHILD_INFO>& children)
{
    SceneManager* scenes = SceneManager::singleton();
    const int scene = scenes->getCurrentSceneIndex();
    if (scene < 0) {
        return false;
    }
    const QVector<SCENE_INFO> info = scenes->getSceneInfo();
    // Index and list come from separate calls, so the index is checked against the list actually
    // fetched. children is left untouched on failure.
    if (scene >= info.size()) {
        return false;
    }
    children = info.at(scene).childList;
    return true;
}

bool bothPositive(QSize widget, QSize graph)
{
    return widget.width() > 0 && widget.height() > 0 && graph.width() > 0 && graph.height() > 0;
}
} // namespace

// Gives the point as a fraction of the shown picture, 0 to 1 in each direction. Points on the bars
// come out below 0 or above 1 and are not limited here, so callers that need it clamp them. With
// the 888x500 picture at x = 56, a click at (500, 250) gives (444 / 888, 250 / 500) = (0.5, 0.5).
// (-1, -1) stands for sizes that allow no mapping.
QPointF PreviewScreen::mapToGraph(QPointF clickPoint, QSize widget, QSize graph)
{
    if (!bothPositive(widget, graph)) {
        return QPointF(-1.0, -1.0);
    }
    const QRect shown = shownPicture(widget, graph);
    // Cutting to whole pixels can reduce a side to 0 in an extremely narrow or flat widget; the
    // division below would then fail.
    if (shown.width() <= 0 || shown.height() <= 0) {
        return QPointF(-1.0, -1.0);
    }
    return QPointF((clickPoint.x() - shown.x()) / shown.width(), (clickPoint.y() - shown.y()) / shown.height());
}

// The way back from mapToGraph, but it takes graph pixels, not fractions. With a 1000x500 widget
// and a 1920x1080 graph, pixel (960, 540) lands at (56 + 444, 250) = (500, 250). Without usable
// sizes the pixel is returned unchanged.
QPointF PreviewScreen::graphPixelToWidget(QPointF pixel, QSize widget, QSize graph)
{
    if (!bothPositive(widget, graph)) {
        return pixel;
    }
    const QRect shown = shownPicture(widget, graph);
    return QPointF(shown.x() + pixel.x() * shown.width() / graph.width(),
                   shown.y() + pixel.y() * shown.height() / graph.height());
}

// Gives the child's visible box in graph pixels. The stored position and size are fractions of the
// graph and describe the box before zoom and rotation; both are applied about its centre. With a
// 1600x800 graph, position (0.25, 0.25), size 0.5x0.5 and zoom 1.5, the box starts at (200, 100)
// and measures 1200x600. The result may reach beyond the graph.
QRect PreviewScreen::childBox(const SCENE_CHILD_INFO& child, QSize graph)
{
    const double Gw = graph.width();
    const double Gh = graph.height();
    double x = child.fPosX, y = child.fPosY, w = child.fWidth, h = child.fHeight;
    const double z = child.fZoomSize;
    if (child.fZoomSize != 1.0f) {
        x = x + w / 2 - w * z / 2;
        y = y + h / 2 - h * z / 2;
        w = w * z;
        h = h * z;
    }
    int L = int(x * Gw);
    int T = int(y * Gh);
    const int PW = int(w * Gw);
    const int PH = int(h * Gh);
    int R, B;
    // A quarter turn swaps the sides in pixels, since a fraction of the width and one of the
    // height are different lengths. The 1200x600 box at (200, 100) has its centre at (800, 400)
    // and becomes 600x1200 at (500, -200).
    if (turned(child.nRotate)) {
        const int cx = int(L + PW / 2.0);
        const int cy = int(T + PH / 2.0);
        L = int(cx - PH / 2.0);
        T = int(cy - PW / 2.0);
        R = L + PH - 1;
        B = T + PW - 1;
    } else {
        // QRect's right and bottom name the last pixel inside, hence the -1 here and the +1
        // wherever the true edge is needed.
        R = L + PW - 1;
        B = T + PH - 1;
    }
    return QRect(QPoint(L, T), QPoint(R, B));
}

bool PreviewScreen::boxContains(const QRect& box, QPoint p)
{
    // Includes the edge one past the last pixel, because hitHandle places its right and bottom
    // corner points there.
    return box.left() <= p.x() && p.x() <= box.right() + 1 && box.top() <= p.y() && p.y() <= box.bottom() + 1;
}

// Finds the resize corner near p, or PRESS_STATE_NONE. The reach is a fiftieth of the graph: at
// 1920x1080 a point must be less than 38 pixels away horizontally and less than 21 vertically. In
// a small box several corners can be in reach, and then the order of the table decides. The
// callers test boxContains first, so a corner reacts only from inside the box.
int PreviewScreen::hitHandle(const QRect& box, QPoint p, QSize graph)
{
    const int tx = graph.width() / 50;
    const int ty = graph.height() / 50;
    const struct {
        QPoint corner;
        int state;
    } corners[] = {
        {QPoint(box.left(), box.bottom() + 1), PRESS_STATE_RESIZE_BOTTOM_LEFT},
        {QPoint(box.right() + 1, box.bottom() + 1), PRESS_STATE_RESIZE_BOTTOM_RIGHT},
        {QPoint(box.left(), box.top()), PRESS_STATE_RESIZE_TOP_LEFT},
        {QPoint(box.right() + 1, box.top()), PRESS_STATE_RESIZE_TOP_RIGHT},
    };
    for (const auto& c : corners) {
        if (std::abs(p.x() - c.corner.x()) < tx && std::abs(p.y() - c.corner.y()) < ty) {
            return c.state;
        }
    }
    return PRESS_STATE_NONE;
}

QPointF PreviewScreen::movedPosition(QPointF P, QPointF orgMouse, QPointF orgPos, const SCENE_CHILD_INFO& child,
                                     QSize graph)
{
    // Counts from the position and pointer recorded at the press, not from the child's present
    // position. Snapping therefore never swallows pointer travel, and a child pulled onto an edge
    // comes loose once the pointer has gone far enough.
    double x = P.x() - orgMouse.x() + orgPos.x();
    double y = P.y() - orgMouse.y() + orgPos.y();
    const double w = child.fWidth, h = child.fHeight, z = child.fZoomSize;
    const double Gw = graph.width(), Gh = graph.height();
    double left, top, dw, dh;
    if (turned(child.nRotate)) {
        // Visible width as a fraction of the graph's width: the height in pixels, h * Gh, divided
        // by Gw. The zoom and the centre are treated as in childBox.
        dw = h * Gh / Gw * z;
        dh = w * Gw / Gh * z;
        left = x + w / 2 - dw / 2;
        top = y + h / 2 - dh / 2;
    } else {
        left = x + w / 2 - w * z / 2;
        top = y + h / 2 - h * z / 2;
        dw = w * z;
        dh = h * z;
    }
    // An edge closer than 0.05 to the graph's edge snaps onto it. With the right edge at 1.03, x
    // drops by 0.03. The visible edge moves one to one with x, so the correction can go straight
    // to the unzoomed position. When both edges are in range, the right and bottom ones win.
    if (std::abs(left + dw - 1.0) < 0.05) {
        x += 1.0 - (left + dw);
    } else if (std::abs(left) < 0.05) {
        x -= left;
    }
    if (std::abs(top + dh - 1.0) < 0.05) {
        y += 1.0 - (top + dh);
    } else if (std::abs(top) < 0.05) {
        y -= top;
    }
    return QPointF(x, y);
}

// Scales the child so that the dragged corner follows P while the opposite corner stays fixed.
// Only zoom and position change; fWidth and fHeight keep the original size. Take position (0.25,
// 0.25), size 0.5x0.5, zoom 1 and the bottom right corner dragged to (1.0, 0.9): the ratios are
// 0.75 / 0.5 = 1.5 and 0.65 / 0.5 = 1.3, so the zoom becomes 1.5 and the position (0.375, 0.375),
// which keeps the visible left and top at 0.25.
void PreviewScreen::scaleChild(QPointF P, int state, SCENE_CHILD_INFO& child, QSize graph)
{
    const double x = child.fPosX, y = child.fPosY, w = child.fWidth, h = child.fHeight, z = child.fZoomSize;
    const double Gw = graph.width(), Gh = graph.height();
    if (w <= 0 || h <= 0 || Gw <= 0 || Gh <= 0) {
        return; // a box without size cannot be scaled
    }
    // x0, y0, w0, h0 describe the box at zoom 1 as it lies on screen; L, T, DW, DH describe the
    // visible box with the present zoom.
    double x0 = x, y0 = y, w0 = w, h0 = h;
    double L = x - (z - 1) * w / 2;
    double T = y - (z - 1) * h / 2;
    double DW = z * w;
    double DH = z * h;
    const bool turn = turned(child.nRotate);
    // For a quarter turn both boxes are replaced by their turned equivalents about the same
    // centre, so the corner arithmetic below can treat them as upright.
    if (turn) {
        w0 = h * Gh / Gw;
        h0 = w * Gw / Gh;
        x0 = x + (w * Gw - h * Gh) / (2 * Gw);
        y0 = y + (h * Gh - w * Gw) / (2 * Gh);
        L += (DW * Gw - DH * Gh) / (2 * Gw);
        T += (DH * Gh - DW * Gw) / (2 * Gh);
        // Both new sides need both old ones, so they are computed before either is overwritten.
        const double newDW = DH * Gh / Gw;
        const double newDH = DW * Gw / Gh;
        DW = newDW;
        DH = newDH;
    }
    const double R = L + DW;
    const double B = T + DH;
    double rx = 1.0, ry = 1.0;
    // Each ratio is the distance from the fixed opposite edge to the pointer, divided by the
    // unzoomed side, which is directly the zoom needed in that direction.
    switch (state) {
    case PRESS_STATE_RESIZE_TOP_RIGHT:
        rx = (P.x() - L) / w0;
        ry = (B - P.y()) / h0;
        break;
    case PRESS_STATE_RESIZE_BOTTOM_RIGHT:
        rx = (P.x() - L) / w0;
        ry = (P.y() - T) / h0;
        break;
    case PRESS_STATE_RESIZE_TOP_LEFT:
        rx = std::abs(R - P.x()) / w0;
        ry = std::abs(B - P.y()) / h0;
        break;
    case PRESS_STATE_RESIZE_BOTTOM_LEFT:
        rx = (R - P.x()) / w0;
        ry = (P.y() - T) / h0;
        break;
    default:
        break;
    }
    // One zoom serves both directions, so the aspect ratio is kept; the larger demand wins.
    double zNew = std::max(rx, ry);
    // Neither w * zoom nor h * zoom may fall below 0.2. The second test uses the result of the
    // first: with w = 0.5, h = 0.25 and a zoom of 0.3, the first raises it to 0.4 and the second
    // to 0.8. Both tests only raise the zoom, so both limits hold afterwards.
    if (w * zNew < 0.2) {
        zNew = 0.2 / w;
    }
    if (h * zNew < 0.2) {
        zNew = 0.2 / h;
    }
    child.fZoomSize = float(zNew);
    // Zooming works about the centre, so the centre has to move by half the growth towards the
    // dragged corner; otherwise the opposite corner would drift.
    const double dx = (zNew - z) * w0 / 2;
    const double dy = (zNew - z) * h0 / 2;
    switch (state) {
    case PRESS_STATE_RESIZE_TOP_RIGHT:
        x0 += dx;
        y0 -= dy;
        break;
    case PRESS_STATE_RESIZE_BOTTOM_RIGHT:
        x0 += dx;
        y0 += dy;
        break;
    case PRESS_STATE_RESIZE_TOP_LEFT:
        x0 -= dx;
        y0 -= dy;
        break;
    case PRESS_STATE_RESIZE_BOTTOM_LEFT:
        x0 -= dx;
        y0 += dy;
        break;
    default:
        break;
    }
    double nx = x0, ny = y0;
    // Converts the turned box back to the stored, unrotated form, reversing the shift made above.
    if (turn) {
        nx = x0 + (w0 * Gw - h0 * Gh) / (2 * Gw);
        ny = y0 + (h0 * Gh - w0 * Gw) / (2 * Gh);
    }
    if (nx >= 0 && ny >= 0) {
        child.fPosX = float(nx);
        child.fPosY = float(ny);
    }
}

// Tells whether the child's corners can be dragged now. Drawing, press, drag and cursor all ask
// this one function, so a new condition belongs here and not in one of them.
bool PreviewScreen::isKeystoneCornerMode(const SCENE_CHILD_INFO& child, int functionType)
{
    return functionType == WidgetFunctionBtn::FUNC_BTN_KEYSTONE_V2 && child.bKeystoneCorrectionEnableV2
           && !child.bKeystoneCorrectionModeV2 && !child.bKeystoneCorrectionIsDoneV2;
}

// Maps a corner from the picture's own unit square to graph pixels. First the rotation and
// mirroring class places it in the box r, which childBox has already turned; then Z, a percentage,
// stretches it about the box's centre. With r at (100, 50), 400x200 in size, Z = 150 and class 0,
// the corner (0, 0) goes to (100, 50) and then to (0, 0). Results may lie outside r.
QPointF PreviewScreen::adjustKeystoneCorrectionPointAfterRotate(QRect r, int Z, QPointF p, int rotate, int flip)
{
    const double L = r.left(), T = r.top();
    const double W = r.width(), H = r.height();
    const double u = p.x(), v = p.y();
    double X0 = 0, Y0 = 0;
    switch (orientationClass(rotate, flip)) {
    case 0: X0 = L + u * W; Y0 = T + v * H; break;
    case 1: X0 = L + (1 - u) * W; Y0 = T + v * H; break;
    case 2: X0 = L + u * W; Y0 = T + (1 - v) * H; break;
    case 3: X0 = L + (1 - u) * W; Y0 = T + (1 - v) * H; break;
    // A quarter turn without mirroring: v now runs along the horizontal axis, so the picture's top
    // left corner (0, 0) appears at the box's top right.
    case 4: X0 = L + (1 - v) * W; Y0 = T + u * H; break;
    case 5: X0 = L + v * W; Y0 = T + u * H; break;
    case 6: X0 = L + (1 - v) * W; Y0 = T + (1 - u) * H; break;
    case 7: X0 = L + v * W; Y0 = T + (1 - u) * H; break;
    default: break;
    }
    const double cx = L + W / 2, cy = T + H / 2;
    const double k = (Z - 100) / 100.0;
    return QPointF(X0 + k * (X0 - cx), Y0 + k * (Y0 - cy));
}

// The inverse of adjustKeystoneCorrectionPointAfterRotate: it undoes the zoom about the centre,
// then the rotation and mirroring. With the box (100, 50, 400x200) and Z = 150, the point (0, 0)
// gives X0 = 50 * 300 / 150 = 100 and so a = 0 again. Both switches must change together, or a
// dragged corner would not stay under the pointer.
QPointF PreviewScreen::transformTheGraphPointToKeystoneCorrectionPoint(QRect r, int Z, QPointF P, int rotate, int flip)
{
    if (Z <= 0 || r.width() <= 0 || r.height() <= 0) {
        return QPointF(0, 0); // no zoom or no box: no point to map back to
    }
    const double L = r.left(), T = r.top();
    const double W = r.width(), H = r.height();
    const double cx = L + W / 2, cy = T + H / 2;
    const double X0 = (100.0 * P.x() + (Z - 100) * cx) / Z;
    const double Y0 = (100.0 * P.y() + (Z - 100) * cy) / Z;
    const double a = (X0 - L) / W, b = (Y0 - T) / H;
    switch (orientationClass(rotate, flip)) {
    case 0: return QPointF(a, b);
    case 1: return QPointF(1 - a, b);
    case 2: return QPointF(a, 1 - b);
    case 3: return QPointF(1 - a, 1 - b);
    case 4: return QPointF(b, 1 - a);
    case 5: return QPointF(b, a);
    case 6: return QPointF(1 - b, 1 - a);
    case 7: return QPointF(1 - b, a);
    default: return QPointF(0, 0);
    }
}

// Turns a pointer shift on screen into one along the picture's own axes. It is the same mapping as
// the inverse above without the offsets, as a shift has no origin: only signs and the swap of axes
// remain. For a quarter turn without mirroring, (10, 0) becomes (0, -10). Class 0 and unknown
// pairs pass unchanged.
QPointF PreviewScreen::adjustEptzMovment(QPointF d, int rotate, int flip)
{
    const double dx = d.x(), dy = d.y();
    switch (orientationClass(rotate, flip)) {
    case 1: return QPointF(-dx, dy);
    case 2: return QPointF(dx, -dy);
    case 3: return QPointF(-dx, -dy);
    case 4: return QPointF(dy, -dx);
    case 5: return QPointF(dy, dx);
    case 6: return QPointF(-dy, -dx);
    case 7: return QPointF(-dy, dx);
    default: return QPointF(dx, dy);
    }
}

// ---------------------------------------------------------------------------------------
// Slots

void PreviewScreen::onMainUiStateChanged(MAIN_UI_STATE nState)
{
    qCInfo(lcPreview) << "nState = " << int(nState);
    if (nState == MAIN_UI_STATE_NORMAL) {
        setAttribute(Qt::WA_UpdatesDisabled, true);
        noDeviceWidget->hide();
        return;
    }
    setAttribute(Qt::WA_UpdatesDisabled, false);
    // The overlay's visibility is also what mousePressEvent and mouseMoveEvent test to ignore the
    // pointer.
    noDeviceWidget->show();
    noDeviceWidget->raise();
    // A source window left open would stay over the overlay with a child that is gone.
    for (QDialog* window : std::initializer_list<QDialog*>{mSourceSettingWindow, mSourceSettingWindowDualCam,
                                                           mSourceSelectedWindow}) {
        if (window && window->isVisible()) {
            window->close();
        }
    }
}

void PreviewScreen::onFunctionControllerSelectTypeChange(WidgetFunctionBtn::FuncBtnType type)
{
    // Stored before the redraw below, because isKeystoneCornerMode reads it.
    mFunctionType = int(type);
    if (type == WidgetFunctionBtn::FUNC_BTN_KEYSTONE_V2) {
        updateKeystoneCorrectionRect();
        return;
    }
    SCENE_CHILD_INFO child;
    if (SceneManager::singleton()->getCurrentChildInfo(child)) {
        SceneShellCalls::instance()->drawKeystoneCorrectionLine(child.strChildId, false, Medora::VexaGstQuad());
    }
}

void PreviewScreen::updateKeystoneCorrectionRect()
{
    SceneManager* scenes = SceneManager::singleton();
    QVector<SCENE_CHILD_INFO> children;
    if (!currentSceneChildren(children)) {
        return;
    }
    SCENE_CHILD_INFO selected;
    const bool haveSelected = scenes->getCurrentChildInfo(selected);
    const QSize G = graphSize();
    // Every child of the scene gets a call, with true for at most the selected one, so lines left
    // over from an earlier selection disappear as well.
    for (int i = children.size() - 1; i >= 0; --i) {
        const SCENE_CHILD_INFO& child = children.at(i);
        if (haveSelected && child.strChildId == selected.strChildId && isKeystoneCornerMode(child, mFunctionType)) {
            const QRect r = childBox(child, G);
            const int Z = child.nKeystoneCorrectionV2BeforeDoneZoomSize;
            auto map = [&](QPointF p) {
                const QPointF q = adjustKeystoneCorrectionPointAfterRotate(r, Z, p, child.nRotate, child.nFlip);
                return QPoint(int(q.x()), int(q.y()));
            };
            Medora::VexaGstQuad quad;
            quad.topLeft = map(child.ptKeystoneTopLeft);
            quad.topRight = map(child.ptKeystoneTopRight);
            quad.bottomLeft = map(child.ptKeystoneBottomLeft);
            quad.bottomRight = map(child.ptKeystoneBottomRight);
            SceneShellCalls::instance()->drawKeystoneCorrectionLine(child.strChildId, true, quad);
        } else {
            SceneShellCalls::instance()->drawKeystoneCorrectionLine(child.strChildId, false, Medora::VexaGstQuad());
        }
        qCInfo(lcPreview) << "mMousePressState = " << mMousePressState;
    }
}

void PreviewScreen::onDragModeToggled(bool checked)
{
    // Takes effect at the next press and for the hover cursor; a drag already begun keeps its
    // state.
    mIsDragMode = checked;
}

void PreviewScreen::onGlMouseMove(int x, int y)
{
    // The engine's window reports the pointer in picture pixels; the move is handled at the
    // widget position that shows that pixel.
    const QPointF local = graphPixelToWidget(QPointF(x, y), size(), graphSize());
    // The event claims a held left button, but mouseMoveEvent does not look at buttons:
    // mMousePressState alone decides whether this move drags anything or just updates the cursor.
    QMouseEvent event(QEvent::MouseMove, local, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    mouseMoveEvent(&event);
}

// ---------------------------------------------------------------------------------------
// Pointer

QSize PreviewScreen::graphSize() const
{
    return SceneManager::singleton()->m_BaseGraphResolution;
}

QPointF PreviewScreen::getCurrentMousePosOnGraph(QPointF clickPoint) const
{
    const QPointF result = mapToGraph(clickPoint, size(), graphSize());
    qCDebug(lcPreview) << "windowSize width = " << width() << "windowSize height = " << height()
                       << "graphSize width = " << graphSize().width() << "graphSize height = " << graphSize().height()
                       << "clickPoint x = " << clickPoint.x() << "clickPoint y = " << clickPoint.y()
                       << "currentMousePosOnGraph x = " << result.x() << "currentMousePosOnGraph y = " << result.y();
    return result;
}

// Chooses what the following moves will do. The handles of the selected child come first, then the
// topmost child under the pointer is selected and the button, keystone, Eptz and drag-mode
// settings decide its state. A press that hits no child changes neither the selection nor the
// state.
void PreviewScreen::mousePressEvent(QMouseEvent* event)
{
    if (!event) {
        qCWarning(lcPreview) << "!event";
        return;
    }
    if (noRectMode()) {
        return;
    }
    if (noDeviceWidget->isVisible()) {
        qCWarning(lcPreview) << "noDeviceWidget->isVisible()";
        return;
    }
    const QSize G = graphSize();
    if (G.width() <= 0 || G.height() <= 0) {
        return;
    }
    const QPointF P = getCurrentMousePosOnGraph(event->localPos());
    // P is the fraction that moving and scaling work with; X is the same point in graph pixels,
    // the unit of childBox.
    const QPoint X(int(P.x() * G.width()), int(P.y() * G.height()));
    SceneManager* scenes = SceneManager::singleton();
    QVector<SCENE_CHILD_INFO> children;
    if (!currentSceneChildren(children)) {
        return;
    }
    QVector<SCENE_CHILD_INFO> sorted = children;
    // Read from the end, this gives the topmost child first. The sort is stable, so among children
    // of equal nOrder the later one in the scene's list counts as on top.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const SCENE_CHILD_INFO& a, const SCENE_CHILD_INFO& b) { return a.nOrder < b.nOrder; });

    SCENE_CHILD_INFO selected;
    const bool haveSelected = scenes->getCurrentChildInfo(selected);
    const bool selectedInCornerMode = haveSelected && isKeystoneCornerMode(selected, mFunctionType);
    // The selected child's corners are tested before the stacking order, so it can still be scaled
    // when another child covers them. Only the corners have this priority; the rest of its box
    // goes through the normal search.
    if (haveSelected && !selectedInCornerMode) {
        const QRect box = childBox(selected, G);
        if (boxContains(box, X)) {
            const int handle = hitHandle(box, X, G);
            if (handle != PRESS_STATE_NONE) {
                mMousePressState = handle;
                qCInfo(lcPreview) << "mMousePressState = " << mMousePressState;
                return;
            }
        }
    }
    if (selectedInCornerMode) {
        // While corners are being set, no other child can be hit, so a click beside them does not
        // change the selection.
        sorted = {selected};
    }
    for (int i = sorted.size() - 1; i >= 0; --i) {
        const SCENE_CHILD_INFO& child = sorted.at(i);
        const QRect box = childBox(child, G);
        if (!boxContains(box, X)) {
            continue;
        }
        const bool cornerMode = isKeystoneCornerMode(child, mFunctionType);
        if (!cornerMode) {
            // setCurrentChildIndex gets the position in the scene's own list, whereas i counts in
            // the sorted copy. The id links the two. Selecting must come before the menu opens and
            // before any move, since both work on the current child.
            for (int j = 0; j < children.size(); ++j) {
                if (children.at(j).strChildId == child.strChildId) {
                    scenes->setCurrentChildIndex(j);
                    qCInfo(lcPreview) << "setCurrentChildIndex = " << j;
                    break;
                }
            }
        }
        // The starting points from which movedPosition measures the whole drag.
        orgSceneChildPos = QPointF(child.fPosX, child.fPosY);
        orgMousePos = P;
        if (event->button() == Qt::LeftButton && cornerMode) {
            pickKeystoneCorner(child, P);
        } else if (event->button() == Qt::RightButton) {
            // Blocks until the menu is closed and sets no press state, so a right click never
            // starts a drag.
            showMenuFor(child, event->globalPos());
        } else {
            const int handle = hitHandle(box, X, G);
            if (handle != PRESS_STATE_NONE) {
                mMousePressState = handle;
            } else if (event->button() == Qt::LeftButton && child.bKeystoneCorrectionEnableV2
                       && child.bKeystoneCorrectionIsDoneV2 && mIsDragMode) {
                mKeystoneMoveLastPos = event->localPos();
                mMousePressState = PRESS_STATE_KEYSTONE_MOVE;
            } else if (event->button() == Qt::LeftButton && mIsDragMode && !child.bKeystoneCorrectionEnableV2
                       && (!child.bEptzOn || child.nEptzMode == 0)) {
                mEptzMoveLastPos = event->localPos();
                mMousePressState = PRESS_STATE_EPTZ_MOVE;
            } else {
                // Also reached by the middle button, since only the two panning cases ask for the
                // left one.
                mMousePressState = PRESS_STATE_MOVE;
            }
        }
        qCInfo(lcPreview) << "mMousePressState = " << mMousePressState;
        // Only the topmost child hit reacts; those beneath it are not examined.
        return;
    }
}

void PreviewScreen::mouseMoveEvent(QMouseEvent* event)
{
    if (noDeviceWidget->isVisible() || noRectMode()) {
        return;
    }
    // Runs before the drag is handled, and this is also where an open hand turns into a closed
    // one.
    updateCursor(event);
    switch (mMousePressState) {
    case PRESS_STATE_MOVE:
    case PRESS_STATE_RESIZE_TOP_RIGHT:
    case PRESS_STATE_RESIZE_BOTTOM_RIGHT:
    case PRESS_STATE_RESIZE_TOP_LEFT:
    case PRESS_STATE_RESIZE_BOTTOM_LEFT: {
        const QSize G = graphSize();
        if (G.width() <= 0 || G.height() <= 0) {
            return;
        }
        QPointF P = getCurrentMousePosOnGraph(event->localPos());
        // When moving, the pointer is held 1% inside the graph, so the grabbed point of the child
        // cannot leave the picture. Scaling allows the full range so that a corner can be drawn
        // right to the edge.
        const double lo = mMousePressState == PRESS_STATE_MOVE ? 0.01 : 0.0;
        const double hi = mMousePressState == PRESS_STATE_MOVE ? 0.99 : 1.0;
        P = QPointF(qBound(lo, P.x(), hi), qBound(lo, P.y(), hi));
        SceneManager* scenes = SceneManager::singleton();
        // A fresh copy at each move, so changes made elsewhere during the drag are kept. Only
        // position and zoom are altered before it is written back by id.
        SCENE_CHILD_INFO child;
        if (!scenes->getCurrentChildInfo(child)) {
            return;
        }
        if (mMousePressState == PRESS_STATE_MOVE) {
            const QPointF pos = movedPosition(P, orgMousePos, orgSceneChildPos, child, G);
            child.fPosX = float(pos.x());
            child.fPosY = float(pos.y());
        } else {
            resizeSceneChild(P, child);
        }
        scenes->updateSceneChildPosition(child.strChildId, child.fPosX, child.fPosY, child.fWidth, child.fHeight,
                                         child.fZoomSize);
        break;
    }
    case PRESS_STATE_EPTZ_MOVE:
        panEptz(event);
        break;
    case PRESS_STATE_KEYSTONE_TOP_RIGHT:
    case PRESS_STATE_KEYSTONE_BOTTOM_RIGHT:
    case PRESS_STATE_KEYSTONE_TOP_LEFT:
    case PRESS_STATE_KEYSTONE_BOTTOM_LEFT:
        dragKeystoneCorner(event);
        break;
    case PRESS_STATE_KEYSTONE_MOVE:
        panKeystone(event);
        break;
    default:
        break;
    }
}

void PreviewScreen::mouseReleaseEvent(QMouseEvent* event)
{
    // Cleared first, because updateCursor returns early while a drag is on and would leave the
    // closed hand in place. Releasing any button ends the drag.
    mMousePressState = PRESS_STATE_NONE;
    updateCursor(event);
}

void PreviewScreen::keyReleaseEvent(QKeyEvent* event)
{
    // The hook is called without asking noRectMode, so it must accept being called in the normal
    // mode too.
    if (event->key() == Qt::Key_Escape && m_leaveNoRectMode) {
        m_leaveNoRectMode();
    }
}

void PreviewScreen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    noDeviceWidget->move(54, 22);
    // Leaves a margin of 54 pixels at the left and right and 22 at the top and bottom: a 1000x500
    // preview gets an overlay of 892x456.
    noDeviceWidget->resize(width() - 108, height() - 44);
}

// Leaving the widget keeps press state and cursor, so a drag continues when the pointer comes
// back.
void PreviewScreen::leaveEvent(QEvent*) {}

void PreviewScreen::dragLeaveEvent(QDragLeaveEvent*) {}

void PreviewScreen::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        retranslateActions();
    }
}

void PreviewScreen::resizeSceneChild(QPointF newMousePosOnGraph, SCENE_CHILD_INFO& childInfo)
{
    // mMousePressState must be one of the four resize states here; with another, scaleChild would
    // use a ratio of 1 and reset the zoom.
    scaleChild(newMousePosOnGraph, mMousePressState, childInfo, graphSize());
}

// Works on this widget's own cursor, not on the application-wide override stack, so calls need not
// be paired. shape is ignored when on is false.
void PreviewScreen::setOverrideCursor(bool on, Qt::CursorShape shape)
{
    if (on) {
        setCursor(shape);
    } else {
        unsetCursor();
    }
}

void PreviewScreen::updateCursor(QMouseEvent* event)
{
    if (mMousePressState != PRESS_STATE_NONE) {
        // WA_SetCursor tells that this widget has a cursor of its own; without it, cursor() would
        // report an inherited one. During a drag the shape otherwise stays as it was.
        if (testAttribute(Qt::WA_SetCursor) && cursor().shape() == Qt::OpenHandCursor) {
            setOverrideCursor(true, Qt::ClosedHandCursor);
        }
        return;
    }
    SceneManager* scenes = SceneManager::singleton();
    const int scene = scenes->getCurrentSceneIndex();
    const QSize G = graphSize();
    if (noRectMode() || scene < 0 || G.width() <= 0 || G.height() <= 0 || !event) {
        setOverrideCursor(false, Qt::ArrowCursor);
        return;
    }
    const QPointF P = getCurrentMousePosOnGraph(event->localPos());
    const QPoint X(int(P.x() * G.width()), int(P.y() * G.height()));
    auto handleCursor = [](int handle) {
        // The top right and bottom left corners lie on the rising diagonal, the other two on the
        // falling one.
        return handle == PRESS_STATE_RESIZE_BOTTOM_LEFT || handle == PRESS_STATE_RESIZE_TOP_RIGHT ? Qt::SizeBDiagCursor
                                                                                                  : Qt::SizeFDiagCursor;
    };
    SCENE_CHILD_INFO selected;
    // Same order as in mousePressEvent, selected handles first and then the topmost child, so the
    // cursor announces what a press would hit. Change the two together.
    if (scenes->getCurrentChildInfo(selected)) {
        if (isKeystoneCornerMode(selected, mFunctionType)) {
            setOverrideCursor(false, Qt::ArrowCursor);
            return;
        }
        const QRect box = childBox(selected, G);
        if (boxContains(box, X)) {
            const int handle = hitHandle(box, X, G);
            if (handle != PRESS_STATE_NONE) {
                setOverrideCursor(true, handleCursor(handle));
                return;
            }
        }
    }
    const QVector<SCENE_INFO> info = scenes->getSceneInfo();
    if (scene >= info.size()) {
        setOverrideCursor(false, Qt::ArrowCursor);
        return;
    }
    QVector<SCENE_CHILD_INFO> sorted = info.at(scene).childList;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const SCENE_CHILD_INFO& a, const SCENE_CHILD_INFO& b) { return a.nOrder < b.nOrder; });
    for (int i = sorted.size() - 1; i >= 0; --i) {
        const QRect box = childBox(sorted.at(i), G);
        if (!boxContains(box, X)) {
            continue;
        }
        const int handle = hitHandle(box, X, G);
        if (handle != PRESS_STATE_NONE) {
            setOverrideCursor(true, handleCursor(handle));
        } else if (mIsDragMode) {
            setOverrideCursor(true, Qt::OpenHandCursor);
        } else {
            setOverrideCursor(false, Qt::ArrowCursor);
        }
        return;
    }
    setOverrideCursor(false, Qt::ArrowCursor);
}

// ---------------------------------------------------------------------------------------
// Keystone corners and panning

void PreviewScreen::pickKeystoneCorner(const SCENE_CHILD_INFO& child, QPointF P)
{
    const QSize G = graphSize();
    const QRect r = childBox(child, G);
    const int Z = child.nKeystoneCorrectionV2BeforeDoneZoomSize;
    const struct {
        QPointF point;
        int state;
    } corners[] = {
        {child.ptKeystoneTopLeft, PRESS_STATE_KEYSTONE_TOP_LEFT},
        {child.ptKeystoneTopRight, PRESS_STATE_KEYSTONE_TOP_RIGHT},
        {child.ptKeystoneBottomLeft, PRESS_STATE_KEYSTONE_BOTTOM_LEFT},
        {child.ptKeystoneBottomRight, PRESS_STATE_KEYSTONE_BOTTOM_RIGHT},
    };
    for (const auto& c : corners) {
        const QPointF K = adjustKeystoneCorrectionPointAfterRotate(r, Z, c.point, child.nRotate, child.nFlip);
        // K is in graph pixels and P a fraction, hence the division. The reach is 0.03 of the
        // graph, about 57 by 32 pixels at 1920x1080. When corners lie close together the first in
        // the table wins; with none in reach the press state stays as it was.
        if (std::abs(P.x() - K.x() / G.width()) <= 0.03 && std::abs(P.y() - K.y() / G.height()) <= 0.03) {
            mMousePressState = c.state;
            return;
        }
    }
}

void PreviewScreen::dragKeystoneCorner(QMouseEvent* event)
{
    SceneManager* scenes = SceneManager::singleton();
    SCENE_CHILD_INFO child;
    if (!scenes->getCurrentChildInfo(child)) {
        return;
    }
    const QSize G = graphSize();
    QPointF P = getCurrentMousePosOnGraph(event->localPos());
    const QRect r = childBox(child, G);
    // The corner mode can end while the button is still held. The lines are then removed and
    // nothing is stored.
    if (!isKeystoneCornerMode(child, mFunctionType)) {
        SceneShellCalls::instance()->drawKeystoneCorrectionLine(child.strChildId, false, Medora::VexaGstQuad());
        return;
    }
    P = QPointF(qBound(0.0, P.x(), 1.0), qBound(0.0, P.y(), 1.0));
    // Limited to the child's box as well as to the graph, so a corner cannot be dragged off the
    // child. With a zoom of at least 100 this also keeps the stored point between 0 and 1.
    const double X = qBound(double(r.left()), P.x() * G.width(), double(r.right() + 1));
    const double Y = qBound(double(r.top()), P.y() * G.height(), double(r.bottom() + 1));
    const QPointF q = transformTheGraphPointToKeystoneCorrectionPoint(
        r, child.nKeystoneCorrectionV2BeforeDoneZoomSize, QPointF(X, Y), child.nRotate, child.nFlip);
    switch (mMousePressState) {
    case PRESS_STATE_KEYSTONE_TOP_RIGHT: child.ptKeystoneTopRight = q; break;
    case PRESS_STATE_KEYSTONE_BOTTOM_RIGHT: child.ptKeystoneBottomRight = q; break;
    case PRESS_STATE_KEYSTONE_TOP_LEFT: child.ptKeystoneTopLeft = q; break;
    case PRESS_STATE_KEYSTONE_BOTTOM_LEFT: child.ptKeystoneBottomLeft = q; break;
    default: break;
    }
    // All four corners are passed, three of them unchanged from the copy. The two 0.0 stand where
    // panKeystone passes its shift.
    scenes->updateSceneChildKeystoneCorrectionV2(child.strChildId, child.bKeystoneCorrectionEnableV2,
                                                 child.bKeystoneCorrectionModeV2, false, false, child.ptKeystoneTopLeft,
                                                 child.ptKeystoneTopRight, child.ptKeystoneBottomLeft,
                                                 child.ptKeystoneBottomRight, 0.0, 0.0, false);
}

void PreviewScreen::panKeystone(QMouseEvent* event)
{
    SceneManager* scenes = SceneManager::singleton();
    SCENE_CHILD_INFO child;
    if (!scenes->getCurrentChildInfo(child)) {
        return;
    }
    // Old position minus new one, in widget pixels: moving the pointer 10 to the right gives -10.
    // The rotation and mirroring are taken out of this shift next.
    const QPointF d = mKeystoneMoveLastPos - event->localPos();
    const QPointF moved = adjustEptzMovment(d, child.nRotate, child.nFlip);
    scenes->updateSceneChildKeystoneCorrectionV2(child.strChildId, child.bKeystoneCorrectionEnableV2, false,
                                                 child.bKeystoneCorrectionIsDoneV2, false, child.ptKeystoneTopLeft,
                                                 child.ptKeystoneTopRight, child.ptKeystoneBottomLeft,
                                                 child.ptKeystoneBottomRight, moved.x(), moved.y(), false);
    // The reference advances at every event, so each call passes just the latest step.
    mKeystoneMoveLastPos = event->localPos();
}

void PreviewScreen::panEptz(QMouseEvent* event)
{
    SCENE_CHILD_INFO child;
    if (!SceneManager::singleton()->getCurrentChildInfo(child)) {
        return;
    }
    SceneShellCalls* calls = SceneShellCalls::instance();
    Medora::VexaGstTransformationParam before;
    // Read before and after the request to see whether it had any effect. If three moves of one
    // pixel each to the right change nothing, the shifts passed are -1, -2 and -3. If either
    // reading fails, the reference also stays.
    const bool haveBefore = calls->getVideoTransformationParam(child.strChildId, &before);
    const QPointF d = mEptzMoveLastPos - event->localPos();
    calls->setEptzCurrentMove(child, adjustEptzMovment(d, child.nRotate, child.nFlip));
    Medora::VexaGstTransformationParam after;
    const bool haveAfter = calls->getVideoTransformationParam(child.strChildId, &after);
    // Small moves that do not shift the shown region keep the old reference and add up.
    if (haveBefore && haveAfter && (before.x != after.x || before.y != after.y)) {
        mEptzMoveLastPos = event->localPos();
    }
}

// ---------------------------------------------------------------------------------------
// Context menu

void PreviewScreen::InitMenu()
{
    mMenu->clear();
    // This list is also what the destructor deletes, so refilling it must put back the same three
    // actions.
    mActionList.clear();
    QFont font = QApplication::font();
    font.setPointSize(11);
    for (QAction* action : {mActionSourceSetting, mActionChangeSource, mActionDeleteSource}) {
        action->setFont(font);
        mActionList.append(action);
    }
    mMenu->addActions(mActionList);
}

void PreviewScreen::retranslateActions()
{
    mActionSourceSetting->setText(previewText("LAB_SOURCE_COLOR"));
    mActionChangeSource->setText(previewText(mSelectedRunning ? "LAB_CHANGE_SOURCE" : "LAB_ADD_NEW_SOURCE"));
    mActionDeleteSource->setText(previewText("LAB_DELETE_SOURCE"));
}

void PreviewScreen::showMenuFor(const SCENE_CHILD_INFO& child, QPoint globalPos)
{
    // clear() deletes only actions that the menu owns. These have no parent, so they survive and
    // can be added again.
    mMenu->clear();
    DeviceInfoController* profile = SceneManager::singleton()->getDeviceInfo(child.strChildId);
    if (profile && profile->mShowSourceSetting) {
        mMenu->addAction(mActionSourceSetting);
    }
    mMenu->addAction(mActionChangeSource);
    mMenu->addAction(mActionDeleteSource);
    // exec first emits aboutToShow, where aboutToShowMenu sets texts and visibility; the choice
    // arrives through the triggered signal, so the return value is not needed.
    mMenu->exec(globalPos);
}

void PreviewScreen::aboutToShowMenu()
{
    // The source format dialog fills itself for the selected child and tells whether the
    // child's capture source runs.
    mSelectedRunning = mSourceSettingWindow->InitDeviceInfo();
    // Without a running source only the middle entry stays visible, and retranslateActions words
    // it as adding a source. mSelectedRunning must be set before that call.
    mActionSourceSetting->setVisible(mSelectedRunning);
    mActionDeleteSource->setVisible(mSelectedRunning);
    retranslateActions();
}

void PreviewScreen::on_Menu_Item_Click(QAction* action)
{
    // Compared by pointer, so the choice does not depend on the translated text.
    if (action == mActionSourceSetting) {
        openSourceSettings();
    } else if (action == mActionChangeSource) {
        mSourceSelectedWindow->init();
        mSourceSelectedWindow->exec();
    } else if (action == mActionDeleteSource) {
        deleteSelectedSource();
    }
}

// True when the selected child's device uses the automatic format and the scene holds at least two
// such devices with different directions. Devices without that flag are skipped in the comparison.
bool PreviewScreen::usesDualSensorDialog()
{
    SourceWindowServices* services = SourceWindowServices::instance();
    SCENE_CHILD_INFO child;
    services->getCurrentChildInfo(child);
    DeviceInfoController* profile = services->getDeviceInfo(child.strChildId);
    if (!profile || !profile->mAutoVideoFormat) {
        return false;
    }
    const QVector<SCENE_INFO> scenes = services->getSceneInfo();
    const int scene = services->getCurrentSceneIndex();
    if (scene < 0 || scene >= scenes.size()) {
        return false;
    }
    QString firstDirection;
    // A separate flag, since an empty direction is also a value that can be compared.
    bool haveFirst = false;
    for (const SCENE_CHILD_INFO& other : scenes.at(scene).childList) {
        DeviceInfoController* otherProfile = services->getDeviceInfo(other.strChildId);
        if (!otherProfile || !otherProfile->mAutoVideoFormat) {
            continue;
        }
        if (!haveFirst) {
            firstDirection = otherProfile->mDirection;
            haveFirst = true;
        } else if (otherProfile->mDirection != firstDirection) {
            return true;
        }
    }
    return false;
}

void PreviewScreen::openSourceSettings()
{
    if (usesDualSensorDialog()) {
        mSourceSettingWindowDualCam->InitDeviceInfo();
        mSourceSettingWindowDualCam->exec();
        return;
    }
    // The single-source dialog opens only if it could be filled for the selected child, while the
    // dual one above opens regardless.
    if (mSourceSettingWindow->InitDeviceInfo()) {
        mSourceSettingWindow->exec();
    }
}

// Resets the stored format and puts a fresh child without a source in the old one's place, so the
// scene keeps its layout.
void PreviewScreen::deleteSelectedSource()
{
    SceneManager* scenes = SceneManager::singleton();
    SCENE_CHILD_INFO child;
    if (!scenes->getCurrentChildInfo(child)) {
        return;
    }
    DeviceInfoController* profile = scenes->getDeviceInfo(child.strChildId);
    const VexaGstFrameRate rate(3000, 100);
    // Both stores are addressed by the old child id, so the reset has to happen while that id is
    // still at hand. An automatic device has its own store, which may be null; the others use the
    // global one.
    if (profile && profile->mAutoVideoFormat) {
        if (DeviceSettingController* store = scenes->getDeviceSetting(child.strChildId, QString(), -1)) {
            store->setLastResolution(QSize(-1, -1));
            store->setIsModifyFormat(false);
            store->setLastFps(rate);
        }
    } else {
        GlobalSettingController::singleton()->setLastResolution(child.strChildId, QSize(1920, 1080));
        GlobalSettingController::singleton()->setLastFps(child.strChildId, rate);
    }
    SCENE_CHILD_INFO replacement;
    // The new id separates this child from the settings kept for the old one. Only order, position
    // and size are copied; zoom, rotation and keystone start from the defaults of
    // SCENE_CHILD_INFO.
    replacement.strChildId = QUuid::createUuid().toString();
    replacement.nOrder = child.nOrder;
    replacement.fPosX = child.fPosX;
    replacement.fPosY = child.fPosY;
    replacement.fWidth = child.fWidth;
    replacement.fHeight = child.fHeight;
    // Runs from the event loop after this handler has returned. The child is captured by value
    // because the local is gone by then, and with scenes as context the call is dropped if that
    // object is destroyed first.
    QTimer::singleShot(1, scenes, [replacement] { SceneManager::singleton()->changeCurrentSceneChildDevice(replacement); });
}
