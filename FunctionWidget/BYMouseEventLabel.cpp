/*
 * Turns the label's four mouse handlers into signals without arguments; QLabel's own handlers are
 * not called, so clicks reach no link handling.
 */
#include "BYMouseEventLabel.h"

BYMouseEventLabel::BYMouseEventLabel(QWidget* parent)
    : QLabel(parent)
{
}

void BYMouseEventLabel::mousePressEvent(QMouseEvent*)
{
    emit MouseClickSignal();
}

void BYMouseEventLabel::mouseReleaseEvent(QMouseEvent*)
{
    emit MouseReleaseSignal();
}

void BYMouseEventLabel::enterEvent(QEvent*)
{
    emit MouseMoveInSignal();
}

void BYMouseEventLabel::leaveEvent(QEvent*)
{
    emit MouseMoveOutSignal();
}
