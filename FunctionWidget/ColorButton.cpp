/*
 * Paints a framed colour swatch and lets the user replace its colour through a modal dialog. The
 * mouse handlers keep the pressed state themselves, and the release runs the dialog. An accepted
 * colour goes to UpdateColor, which sets m_color, derives the press and hover fills from it and
 * emits colorChanged.
 */
#include "ColorButton.h"

#include <QPainter>

#include <algorithm>

namespace {
QPen framePen(const QColor& colour)
{
    return QPen(QBrush(colour), 4, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
}

QColor darker(const QColor& c, int by)
{
    // Each channel stops at 0: (0, 255, 0) less 50 gives (0, 205, 0).
    return QColor(std::max(0, c.red() - by), std::max(0, c.green() - by), std::max(0, c.blue() - by));
}
} // namespace

ColorButton::ColorButton(QWidget* parent)
    : PaintedButton(parent)
    , m_normalPen(framePen(QColor(220, 220, 220)))
    , m_disabledPen(framePen(QColor(100, 100, 100)))
    , m_pressedPen(framePen(QColor(200, 200, 200)))
    , m_hoverPen(framePen(QColor(255, 255, 255)))
{
    // Keyboard and programmatic clicks open the dialog too.
    connect(this, qOverload<bool>(&QPushButton::clicked), this, &ColorButton::clicked);
    UpdateColor(QColor(0, 255, 0));
}

void ColorButton::UpdateColor(QColor c)
{
    // Alpha is not compared. An invalid colour reads as 0, 0, 0, so without isValid() a first
    // colour of black would be taken for no change.
    if (m_color.isValid() && c.red() == m_color.red() && c.green() == m_color.green() && c.blue() == m_color.blue()) {
        return;
    }
    m_color = c;
    m_pressedFill = darker(c, 50);
    m_hoverFill = darker(c, 30);
    update();
    emit colorChanged(c);
}

void ColorButton::clicked(bool)
{
    m_dialog.setCurrentColor(m_color);
    if (m_dialog.exec() == QDialog::Accepted) {
        const QColor chosen = m_dialog.selectedColor();
        if (chosen.isValid()) {
            UpdateColor(chosen);
        }
    }
}

void ColorButton::mousePressEvent(QMouseEvent*)
{
    setPressed(true);
    emit pressed();
}

void ColorButton::mouseReleaseEvent(QMouseEvent*)
{
    setPressed(false);
    emit released();
    // The base handler is not called, so a mouse release emits no clicked signal; this direct call
    // opens the dialog, and only once.
    clicked(true);
}

void ColorButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QPen* pen = &m_normalPen;
    QColor fill = m_color;
    if (!isEnabled()) {
        fill = m_disabledFill;
        pen = &m_disabledPen;
    } else if (isPressed()) {
        fill = m_pressedFill;
        pen = &m_pressedPen;
    } else if (isHovered()) {
        fill = m_hoverFill;
        pen = &m_hoverPen;
    }
    painter.fillRect(rect(), fill);
    // The 4-pixel pen is centred on the widget's edge, so its outer half is clipped.
    painter.setPen(*pen);
    const int w = width();
    const int h = height();
    painter.drawLine(0, 0, w, 0);
    painter.drawLine(0, 0, 0, h);
    painter.drawLine(0, h, w, h);
    painter.drawLine(w, 0, w, h);
}
