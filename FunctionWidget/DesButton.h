// DesButton: one text row of the description page, and the hidden description carrier of a
// side-bar button (which holds the function's name and row rectangle and relays the rows'
// press and hover to its button).
#pragma once

#include <QEvent>
#include <QPushButton>
#include <QRect>
#include <QString>

class DesButton : public QPushButton {
    Q_OBJECT
public:
    explicit DesButton(QWidget* parent = nullptr);

    QString mText;
    QRect mRect;

signals:
    void mousePress();
    void passEnterEventSignal(QEvent* e);
    void passLeaveEventSignal(QEvent* e);
    void showEnterEventLeftToRight();
    void showLeaveEventLeftToRight();

public slots:
    void pressOccur();
    void passEnterEventSlot(QEvent* e);
    void passLeaveEventSlot(QEvent* e);

protected:
    void enterEvent(QEvent* e) override;
    void leaveEvent(QEvent* e) override;
};
