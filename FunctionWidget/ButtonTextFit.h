// Captions that must show whole in a place smaller than the caption at its regular size (long
// translations): the text size steps down, not below a floor, until the caption fits.
#pragma once

#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>

#include <algorithm>

namespace button_text {

constexpr int kSkinPadding = 10; // the skins' padding at either side of a normalBtn's text

// Gives the widget the largest size from largestPoints down to smallestPoints at which
// fits(font) holds (smallestPoints where none does); the font is set only when it changes.
template <typename Fits>
void stepDownUntil(QWidget* widget, int largestPoints, int smallestPoints, Fits fits)
{
    QFont font = widget->font();
    font.setPointSize(largestPoints);
    while (font.pointSize() > smallestPoints && !fits(font)) {
        font.setPointSize(font.pointSize() - 1);
    }
    if (font != widget->font()) {
        widget->setFont(font);
    }
}

inline void fitToWidth(QPushButton* button, int largestPoints, int smallestPoints)
{
    const int room = button->width() - 2 * kSkinPadding;
    stepDownUntil(button, largestPoints, smallestPoints,
                  [&](const QFont& font) { return QFontMetrics(font).horizontalAdvance(button->text()) <= room; });
}

// A push button that grows with its caption (a row with a stretch beside it): at least
// minimumWidth wide and as wide as its caption inside the skin's padding (a push button's own
// size hint leaves the skins' padding out), at most room; a caption wider than room steps its
// size down from largestPoints.
inline void widenToCaption(QPushButton* button, int minimumWidth, int room, int largestPoints, int smallestPoints)
{
    stepDownUntil(button, largestPoints, smallestPoints, [&](const QFont& font) {
        return QFontMetrics(font).horizontalAdvance(button->text()) + 2 * kSkinPadding <= room;
    });
    const int caption = QFontMetrics(button->font()).horizontalAdvance(button->text()) + 2 * kSkinPadding;
    button->setMinimumWidth(std::min(room, std::max(minimumWidth, caption)));
}

// A word-wrapped label of fixed size: the whole wrapped text within the label's contents (a
// word too long for a line counts as not fitting).
inline void fitWrappedToLabel(QLabel* label, int largestPoints, int smallestPoints)
{
    const QRect room = label->contentsRect();
    const auto fits = [&](const QFont& font) {
        const QRect needed = QFontMetrics(font).boundingRect(QRect(0, 0, room.width(), 10000),
                                                             int(label->alignment()) | Qt::TextWordWrap, label->text());
        return needed.width() <= room.width() && needed.height() <= room.height();
    };
    stepDownUntil(label, largestPoints, smallestPoints, fits);
}

// A one-line label: the text within the label's contents, its size stepping down from the
// largest size as far as it must.
inline void fitLineToLabel(QLabel* label, int largestPoints, int smallestPoints)
{
    const int room = label->contentsRect().width();
    stepDownUntil(label, largestPoints, smallestPoints,
                  [&](const QFont& font) { return QFontMetrics(font).horizontalAdvance(label->text()) <= room; });
}

} // namespace button_text
