#include "DesButton.h"

DesButton::DesButton(QWidget* parent)
    : QPushButton(parent)
{
}

void DesButton::pressOccur()
{
    emit mousePress();
}

void DesButton::passEnterEventSlot(QEvent* e)
{
    if (isEnabled()) {
        emit passEnterEventSignal(e);
    }
}

void DesButton::passLeaveEventSlot(QEvent* e)
{
    if (isEnabled()) {
        emit passLeaveEventSignal(e);
    }
}

// The base class is left out on purpose: a row's hover is drawn by the style sheet from the
// widget's own under-mouse state, and the relay is all this class adds.
void DesButton::enterEvent(QEvent* e)
{
    if (isEnabled()) {
        emit passEnterEventSignal(e);
    }
}

void DesButton::leaveEvent(QEvent* e)
{
    if (isEnabled()) {
        emit passLeaveEventSignal(e);
    }
}
