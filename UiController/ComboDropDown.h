#pragma once

// A combo box's list drops down under its box, as wide as the box at least, and opens above
// it where the screen has no room below. The style's own placement put the list over the box
// (with the current item on it) and, in a frameless dialog on some window systems, at the
// screen's top-left corner.
#include <QAbstractItemView>
#include <QComboBox>
#include <QEvent>
#include <QScreen>
#include <QWidget>

#include <algorithm>

class ComboDropDown : public QObject {
public:
    static void attach(QComboBox* box)
    {
        QWidget* popup = box->view()->window();
        popup->installEventFilter(new ComboDropDown(box));
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show) {
            place(static_cast<QWidget*>(watched));
        }
        return QObject::eventFilter(watched, event);
    }

private:
    explicit ComboDropDown(QComboBox* box) : QObject(box), m_box(box) {}

    void place(QWidget* popup) const
    {
        const QPoint below = m_box->mapToGlobal(QPoint(0, m_box->height()));
        QRect list(below, QSize(std::max(popup->width(), m_box->width()), popup->height()));
        const QScreen* screen = m_box->screen();
        if (screen) {
            const QRect room = screen->availableGeometry();
            if (list.bottom() > room.bottom() && below.y() - m_box->height() - list.height() >= room.top()) {
                list.moveBottom(below.y() - m_box->height() - 1);
            }
            if (list.right() > room.right()) {
                list.moveRight(room.right());
            }
        }
        popup->setGeometry(list);
    }

    QComboBox* m_box;
};
