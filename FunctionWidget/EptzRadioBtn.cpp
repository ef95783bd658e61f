/*
 * Paints a radio button from the EptzItem that setEptzInfo stores. Three static functions turn the
 * button's state into an opacity, a background alpha and a border colour, and paintEvent applies
 * them around either the snapshot crop or the placeholder. Storing an item or changing the
 * no-image flag schedules no repaint by itself, so the change shows at the next paint.
 */
#include "EptzRadioBtn.h"

#include <QPaintEvent>
#include <QPainter>

EptzRadioBtn::EptzRadioBtn(QWidget* parent)
    : PaintedButton(parent)
{
    // Shrinks the radio indicator to nothing, so that the base class's painting shows no circle
    // beside the picture.
    setStyleSheet(QStringLiteral("QRadioButton::indicator {width: 0px;height: 0px;}"));
    setAttribute(Qt::WA_MacShowFocusRect, false);
}

EptzRadioBtn::~EptzRadioBtn() = default;

EptzItem EptzRadioBtn::getEptzItem() const
{
    return m_EptzItem;
}

void EptzRadioBtn::setEptzInfo(EptzItem item)
{
    m_EptzItem = std::move(item);
}

qreal EptzRadioBtn::opacityFor(bool enabled, bool checked, bool hovered)
{
    if (!enabled) {
        return 0.5;
    }
    return (!hovered && !checked) ? 0.7 : 1.0;
}

int EptzRadioBtn::backgroundAlphaFor(bool enabled, bool checked, bool pressed, bool hovered)
{
    // A disabled but checked button passes this test, so the pressed and hover values below still
    // apply to it.
    if (!enabled && !checked) {
        return 26;
    }
    if (pressed) {
        return 10;
    }
    if (hovered) {
        return 42;
    }
    return 26;
}

QColor EptzRadioBtn::borderColorFor(bool enabled, bool checked, bool pressed, bool hovered)
{
    // Eight hexadecimal digits: alpha first, then red, green and blue.
    const char* name = "#00000000";
    if (!enabled) {
        name = checked ? "#90E4002B" : "#20A1A1A1";
    } else if (checked) {
        name = pressed ? "#54001B" : (hovered ? "#F4103B" : "#E4002B");
    } else if (pressed) {
        name = "#d4001B";
    } else if (hovered) {
        name = "#A1A1A1";
    }
    return QColor(QLatin1String(name));
}

void EptzRadioBtn::paintEvent(QPaintEvent* event)
{
    QRadioButton::paintEvent(event);

    const QRect r = event->rect();
    const int w = r.width();
    const int h = r.height();
    const bool enabled = isEnabled();
    const bool checked = isChecked();

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // Scales everything drawn afterwards, the background alpha included: an idle enabled button
    // ends at 26 x 0.7, about 18.
    painter.setOpacity(opacityFor(enabled, checked, isHovered()));
    painter.fillRect(r, QColor(255, 255, 255, backgroundAlphaFor(enabled, checked, isPressed(), isHovered())));

    const QRect crop = m_EptzItem.rectCrop;
    // With the no-image flag cleared and an empty crop neither branch runs, leaving just
    // background and border.
    if (!m_bIsNoImage && crop.width() > 0 && crop.height() > 0) {
        painter.setClipRect(0, 0, w, h);
        painter.drawImage(QRect(0, 0, w, h), m_EptzItem.imgSnapshot, crop);
        painter.setClipping(false);
    } else if (m_bIsNoImage && !m_EptzItem.imgPlaceholder.isNull()) {
        painter.drawImage(r, m_EptzItem.imgPlaceholder);
    }

    painter.setPen(borderColorFor(enabled, checked, isPressed(), isHovered()));
    painter.drawLine(0, 0, w, 0);
    painter.drawLine(0, 0, 0, h);
    painter.drawLine(w, 0, w, h);
    painter.drawLine(0, h, w, h);
}
