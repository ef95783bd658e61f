/*
 * Moves a rectangle from start to end by elapsed time, not by counting ticks, so a late timer tick
 * skips ahead rather than slowing the motion. start resets the clock and calls step directly, and
 * the timer repeats step until the end value is reached.
 */
#include "ChildAnimation.h"

ChildAnimation::ChildAnimation(QObject* parent) : QObject(parent), m_timer(this)
{
    m_timer.setInterval(16);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &ChildAnimation::step);
}

void ChildAnimation::start(const QRectF& from, const QRectF& to, int durationMs)
{
    m_from = from;
    m_to = to;
    m_current = from;
    m_durationMs = durationMs;
    m_running = true;
    m_clock.start();
    m_timer.start();
    step();
}

// Leaves the current value where it is and emits no finished.
void ChildAnimation::stop()
{
    m_timer.stop();
    m_running = false;
}

QRectF ChildAnimation::currentValue() const
{
    return m_current;
}

void ChildAnimation::step()
{
    if (!m_running) {
        return;
    }
    const qint64 elapsed = m_clock.elapsed();
    // A duration of 0 or less counts as complete, so start then reports the end value and finishes
    // before it returns.
    const double progress = m_durationMs > 0 ? std::min(1.0, double(elapsed) / m_durationMs) : 1.0;
    // From x = 0 to 100 over 400 ms, 100 ms gives progress 0.25, k = 8 * 0.25^4 = 0.03125 and x =
    // 3.125; 200 ms gives x = 50.
    const double k = m_easing.valueForProgress(progress);
    m_current = QRectF(m_from.x() + (m_to.x() - m_from.x()) * k, m_from.y() + (m_to.y() - m_from.y()) * k,
                       m_from.width() + (m_to.width() - m_from.width()) * k,
                       m_from.height() + (m_to.height() - m_from.height()) * k);
    if (progress >= 1.0) {
        // Set exactly, free of rounding from the interpolation.
        m_current = m_to;
        m_timer.stop();
        m_running = false;
    }
    m_geometry = m_current.toRect();
    emit valueChanged(QVariant(m_current));
    if (!m_running) {
        emit finished();
    }
}
