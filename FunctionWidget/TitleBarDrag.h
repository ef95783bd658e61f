// Frameless dialogs move by dragging their title bar: the dialog filters the bar's mouse press
// (it records the pressed point and starts the drag) and release (it ends the drag), and its
// mouse-move handler keeps the pressed point under the pointer. The moves reach the dialog in
// its own coordinates, so the pressed point is kept in those too.
#pragma once

#include <QPoint>

class QEvent;
class QMouseEvent;
class QObject;
class QWidget;

namespace TitleBarDrag {

// From the dialog's eventFilter: handles the bar's press and release (true: the event is taken).
bool filter(QWidget* dialog, QWidget* bar, QObject* watched, QEvent* event, QPoint& pressPoint, bool& dragging);
// From the dialog's mouseMoveEvent: moves the dialog while a drag runs.
void move(QWidget* dialog, QMouseEvent* event, const QPoint& pressPoint, bool dragging);

} // namespace TitleBarDrag
