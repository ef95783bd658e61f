// Push buttons whose caption must show whole in a panel narrower than the caption at its
// regular size (long translations): the text size steps down, not below a floor, until the
// caption fits between the skins' padding.
#pragma once

#include <QFontMetrics>
#include <QPushButton>

namespace button_text {

constexpr int kSkinPadding = 10; // the skins' padding at either side of a normalBtn's text

inline void fitToWidth(QPushButton* button, int largestPoints, int smallestPoints)
{
    const int room = button->width() - 2 * kSkinPadding;
    QFont font = button->font();
    font.setPointSize(largestPoints);
    while (font.pointSize() > smallestPoints && QFontMetrics(font).horizontalAdvance(button->text()) > room) {
        font.setPointSize(font.pointSize() - 1);
    }
    if (font != button->font()) {
        button->setFont(font);
    }
}

} // namespace button_text
