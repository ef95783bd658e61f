/*
 * Two event filters share a pressed point and a flag: the bar's press and release set them, and
 * the dialog's moves shift the dialog while the flag is on.
 */
#include "TitleBarDrag.h"

#include <QEvent>
#include <QMouseEvent>
#include <QWidget>

TitleBarDrag* TitleBarDrag::attach(QWidget* dialog, QWidget* bar)
{
    return new TitleBarDrag(dialog, bar);
}

TitleBarDrag::TitleBarDrag(QWidget* dialog, QWidget* bar)
    : QObject(dialog)
    , m_dialog(dialog)
    , m_bar(bar)
{
    if (m_bar) {
        m_bar->installEventFilter(this);
    }
    m_dialog->installEventFilter(this);
}

bool TitleBarDrag::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_dialog) {
        if (event->type() == QEvent::MouseMove && m_dragging) {
            const QPoint pointer = static_cast<QMouseEvent*>(event)->localPos().toPoint();
            // A press at (10, 5) and a pointer now at (14, 8) shift the dialog by (4, 3).
            m_dialog->move(m_dialog->mapToParent(pointer - m_pressPoint));
        }
        return false;
    }
    if (!m_bar || watched != m_bar) {
        return false;
    }
    if (event->type() == QEvent::MouseButtonPress) {
        m_pressPoint = m_bar->mapTo(m_dialog, static_cast<QMouseEvent*>(event)->localPos().toPoint());
        m_dragging = true;
        // Taking the event keeps the bar itself from seeing the press.
        return true;
    }
    if (event->type() == QEvent::MouseButtonRelease) {
        m_dragging = false;
        return true;
    }
    return false;
}
