/*
 * Sets up an unparented timer with a 500 ms interval, without starting it.
 */
#include "KeyStoneAutoCorrectionTimer.h"

KeyStoneAutoCorrectionTimer::KeyStoneAutoCorrectionTimer(const QString& childId)
    : QTimer(nullptr), strChildId(childId)
{
    setInterval(500);
}

KeyStoneAutoCorrectionTimer::~KeyStoneAutoCorrectionTimer() = default;
