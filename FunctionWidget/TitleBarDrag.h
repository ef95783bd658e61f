// Frameless dialogs move by dragging their title bar. A dialog makes one TitleBarDrag as its
// child: it takes the bar's mouse press (it records the pressed point and starts the drag) and
// release (it ends the drag), and follows the dialog's own mouse moves, which keep the pressed
// point under the pointer. The bar leaves the moves to its parents, so they reach the dialog in
// its own coordinates; the pressed point is kept in those too. The dialog's own handling of the
// moves still runs after it.
#pragma once

#include <QObject>
#include <QPoint>

class QWidget;

class TitleBarDrag : public QObject {
public:
    // Makes dialog draggable by bar (a widget inside it; null leaves the dialog where it is).
    // The drag is the dialog's child.
    static TitleBarDrag* attach(QWidget* dialog, QWidget* bar);

    bool isDragging() const { return m_dragging; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TitleBarDrag(QWidget* dialog, QWidget* bar);

    QWidget* m_dialog;
    QWidget* m_bar;
    QPoint m_pressPoint;
    bool m_dragging = false;
};
