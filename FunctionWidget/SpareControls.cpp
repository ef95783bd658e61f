/*
 * Small widgets that work independently of each other. Two labels fit their text to the space: one
 * breaks lines and shrinks the font while painting, the other searches for a font size on each
 * resize. Another widget steps through numbered style sheets, and a button turns mouse and resize
 * events into signals without passing them on to its base class.
 */
#include "SpareControls.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QResizeEvent>

#include <deque>

// ---- AutoWarpLabel ---------------------------------------------------------------------

AutoWarpLabel::AutoWarpLabel(QWidget* parent)
    : QLabel(parent)
{
}

// Fills lines greedily: each word joins the current line while the result fits, otherwise it
// starts the next one. If "one two" fits but "one two three" does not, the lines are "one two" and
// "three".
QStringList AutoWarpLabel::wrapLines(const QString& text, const QFont& font, int maxWidth)
{
    const QFontMetricsF metrics(font);
    auto fits = [&](const QString& s) { return metrics.horizontalAdvance(s) <= maxWidth; };
    std::deque<QString> words;
    for (const QString& word : text.split(QLatin1Char(' '))) {
        words.push_back(word);
    }
    QStringList lines;
    QString current;
    while (!words.empty()) {
        QString word = words.front();
        words.pop_front();
        if (!fits(word)) {
            if (!current.isEmpty()) {
                lines << current;
                current.clear();
            }
            // Shorten two characters at a time; a single character that is still too wide
            // takes a line of its own, so the loop always ends.
            QString part = word;
            while (part.size() > 1 && !fits(part)) {
                part.chop(std::min<int>(2, part.size() - 1));
            }
            lines << part;
            const QString rest = word.mid(part.size());
            if (!rest.isEmpty()) {
                // The remainder goes back to the front of the queue, so it is split again if
                // needed and can share its line with the next word. With room for 4 equal
                // characters, a word of 7 is cut to 5, then 3; the remaining 4 start the next
                // line.
                words.push_front(rest);
            }
            continue;
        }
        const QString joined = current.isEmpty() ? word : current + QLatin1Char(' ') + word;
        if (fits(joined)) {
            current = joined;
        } else {
            lines << current;
            current = word;
        }
    }
    if (!current.isEmpty()) {
        lines << current;
    }
    return lines;
}

void AutoWarpLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QFont drawFont = font();
    QString shown = text();
    if (maximumWidth() >= 1) {
        QStringList lines = wrapLines(text(), drawFont, maximumWidth());
        if (lines.size() >= 3) {
            // Shrinks once, for instance from 12 to 9 points, and wraps again; the new line count
            // is not checked. Only the painter's copy of the font changes, not the label's.
            drawFont.setPointSizeF(std::max(1.0, drawFont.pointSizeF() - 3));
            lines = wrapLines(text(), drawFont, maximumWidth());
        }
        shown = lines.join(QLatin1Char('\n'));
    }
    painter.setFont(drawFont);
    painter.drawText(contentsRect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, shown);
}

// ---- WarpLabel --------------------------------------------------------------------------

WarpLabel::WarpLabel(QWidget* parent)
    : QLabel(parent)
{
}

bool WarpLabel::fits(const QFont& f) const
{
    const QRect area = contentsRect();
    const QRect needed = QFontMetrics(f).boundingRect(QRect(0, 0, area.width(), 0xFFFFFF), Qt::TextWordWrap, text());
    // Only the height decides; the rectangle is made very tall so that wrapped lines are never
    // limited by it.
    return needed.height() <= area.height();
}

void WarpLabel::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    if (!m_bAutoFontSize || text().isEmpty()) {
        return;
    }
    QFont f = font();
    int size = std::max(1, f.pointSize());
    f.setPointSize(size);
    if (fits(f)) {
        // Grows a point at a time from the present size and keeps the last one that fitted:
        // starting at 12, if 15 fits and 16 does not, the result is 15. The limit of 400 ends the
        // search in a very large area.
        for (;;) {
            QFont bigger = f;
            bigger.setPointSize(size + 1);
            if (!fits(bigger) || size >= 400) {
                break;
            }
            f = bigger;
            ++size;
        }
    } else {
        while (size > 1 && !fits(f)) {
            f.setPointSize(--size);
        }
    }
    setFont(f);
}

// ---- BYComboBoxItemDelegate --------------------------------------------------------------

BYComboBoxItemDelegate::BYComboBoxItemDelegate(QObject* parent)
    : QStyledItemDelegate(parent)
{
}

// ---- AnimatedWidget ---------------------------------------------------------------------

AnimatedWidget::AnimatedWidget(QWidget* parent)
    : QWidget(parent)
{
}

void AnimatedWidget::setTemplate(const QString& styleTemplate, int digits)
{
    m_template = styleTemplate;
    // Anything but 3 becomes 2, so 5 digits also gives 2.
    m_digits = digits == 3 ? 3 : 2;
}

void AnimatedWidget::setIndex(int index)
{
    // Pads the number with zeros in the template's place marker: index 7 gives "07" with 2 digits
    // and "007" with 3. setTemplate() must come first, and a new template shows only at the next
    // setIndex().
    setStyleSheet(m_template.arg(index, m_digits, 10, QLatin1Char('0')));
}

// ---- subPushButton ----------------------------------------------------------------------

subPushButton::subPushButton(QWidget* parent)
    : QPushButton(parent)
{
}

void subPushButton::mousePressEvent(QMouseEvent*)
{
    // The base class does not see the mouse events, so a mouse click does not emit clicked() or
    // draw the button pressed; listeners need press() and release().
    emit press();
}

void subPushButton::mouseReleaseEvent(QMouseEvent*)
{
    emit release();
}

void subPushButton::enterEvent(QEvent*)
{
    emit enter();
}

void subPushButton::leaveEvent(QEvent*)
{
    emit leave();
}

void subPushButton::resizeEvent(QResizeEvent*)
{
    emit reSizeOccur();
}
