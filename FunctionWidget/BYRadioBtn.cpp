/*
 * Paints a radio button in layers: the base class draws first, then comes a state picture or an
 * underline bar, and the caption goes on top. The kind set by setButtonType decides which branch
 * paintEvent takes. currentPicture, barColor and textColor turn the button's state into what is
 * drawn; the two colour functions are static, so paintEvent passes the state in.
 */
#include "BYRadioBtn.h"

#include <QPaintEvent>
#include <QPainter>

#include "GlobalSettingController.h"

BYRadioBtn::BYRadioBtn(QWidget* parent)
    : PaintedButton(parent)
{
    setAttribute(Qt::WA_MacShowFocusRect, false);
}

void BYRadioBtn::setButtonType(int type)
{
    m_nButtonType = type;
    setProperty("cssClass", QStringList{QString::number(type)});
    update();
}

const QImage& BYRadioBtn::currentPicture() const
{
    const bool checked = isChecked();
    // Disabled is tested first, so such a button ignores press and hover; after that, pressed wins
    // over hovered.
    if (!isEnabled()) {
        return checked ? mSelectDisable : mUnselectDisable;
    }
    if (checked) {
        return isPressed() ? mSelectClick : (isHovered() ? mSelectMove : mSelectNormal);
    }
    return isPressed() ? mUnselectClick : (isHovered() ? mUnselectMove : mUnselectNormal);
}

QColor BYRadioBtn::barColor(bool enabled, bool checked, bool pressed, bool hovered)
{
    auto grey = [](int n) { return QColor(n, n, n); };
    if (!enabled) {
        return checked ? grey(43) : grey(75);
    }
    if (checked) {
        return pressed ? QColor(212, 0, 27) : (hovered ? QColor(244, 16, 59) : QColor(228, 0, 43));
    }
    return pressed ? grey(84) : (hovered ? grey(124) : grey(104));
}

QColor BYRadioBtn::textColor(const QString& skin, int type, bool enabled, bool checked)
{
    const bool dark = skin == QLatin1String("Skin00");
    const bool light = skin == QLatin1String("Skin01");
    if (!dark && !light) {
        return QColor();
    }
    if (!enabled) {
        return QColor(QStringLiteral("#686868"));
    }
    // Type 2 keeps one colour whether checked or not, so this test must come before the checked
    // one.
    if (type == 2) {
        return QColor(dark ? QStringLiteral("#FFFFFF") : QStringLiteral("#434343"));
    }
    if (checked) {
        return QColor(dark ? QStringLiteral("#FFFFFF") : QStringLiteral("#E4002B"));
    }
    return QColor(dark ? QStringLiteral("#A0A0A0") : QStringLiteral("#434343"));
}

void BYRadioBtn::paintEvent(QPaintEvent* event)
{
    QRadioButton::paintEvent(event);

    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    const QRect area = event->rect();
    const bool checked = isChecked();

    if (m_nButtonType == 0 || m_nButtonType == 2) {
        const QImage& picture = currentPicture();
        if (!picture.isNull()) {
            painter.drawImage(area, picture);
        }
    } else if (m_nButtonType == 1) {
        const int barHeight = checked ? 3 : 1;
        // bottom() is the last row inside the rectangle, hence the + 1: with top 0 and height 30,
        // a 3-pixel bar starts at row 27 and fills 27 to 29.
        painter.fillRect(QRect(area.left(), area.bottom() + 1 - barHeight, area.width(), barHeight),
                         barColor(isEnabled(), checked, isPressed(), isHovered()));
    }

    const QColor pen = textColor(GlobalSettingController::singleton()->getStyleName(), m_nButtonType, isEnabled(), checked);
    if (pen.isValid()) {
        painter.setPen(pen);
    }
    if (m_nButtonType == 2) {
        QRect upper = area;
        // The caption rests on the lower edge of the upper five sixths: an area 60 high gives 50.
        upper.setHeight((5 * area.height()) / 6);
        painter.drawText(upper, Qt::AlignHCenter | Qt::AlignBottom | Qt::TextSingleLine, text());
    } else {
        painter.drawText(area, Qt::AlignCenter | Qt::TextSingleLine, text());
    }
}
