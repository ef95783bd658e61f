#include "TitleBarDrag.h"

#include <QEvent>
#include <QMouseEvent>
#include <QWidget>

namespace TitleBarDrag {

bool filter(QWidget* dialog, QWidget* bar, QObject* watched, QEvent* event, QPoint& pressPoint, bool& dragging)
{
    if (!bar || watched != bar) {
        return false;
    }
    if (event->type() == QEvent::MouseButtonPress) {
        pressPoint = bar->mapTo(dialog, static_cast<QMouseEvent*>(event)->localPos().toPoint());
        dragging = true;
        return true;
    }
    if (event->type() == QEvent::MouseButtonRelease) {
        dragging = false;
        return true;
    }
    return false;
}

void move(QWidget* dialog, QMouseEvent* event, const QPoint& pressPoint, bool dragging)
{
    if (dragging) {
        dialog->move(dialog->mapToParent(event->localPos().toPoint() - pressPoint));
    }
}

} // namespace TitleBarDrag
