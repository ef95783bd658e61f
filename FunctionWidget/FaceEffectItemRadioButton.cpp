/*
 * Draws a face effect tile and works out its caption. The constructor fills the list of label ids;
 * setEffectInfo then stores the effect and has updateFaceEffectText translate the labels and look
 * up the effect's name term among them. paintEvent combines the check, hover, press and enabled
 * states with the current skin to choose colours, and sizes the caption through fittedPointSize.
 * The skin is read again at each paint, so nothing about it is cached here.
 */
#include "FaceEffectItemRadioButton.h"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include "GlobalSettingController.h"

namespace {
// Card and caption share the same 92 pixel width, and the caption starts at 75, exactly where the
// card ends.
const QRectF kCard(0, 0, 92, 75);
const QRectF kCaption(0, 75, 92, 30);
constexpr qreal kCaptionWidth = 92.0;

QColor backgroundColour(bool skin01, bool enabled, bool pressed, bool hovered)
{
    // Skin01 shows neither press nor hover in the background; there the outline alone carries
    // them.
    if (skin01) {
        return enabled ? QColor(255, 255, 255, 255) : QColor(0, 0, 0, 26);
    }
    if (!enabled) {
        return QColor(255, 255, 255, 26);
    }
    if (pressed) {
        return QColor(255, 255, 255, 10);
    }
    return hovered ? QColor(255, 255, 255, 42) : QColor(255, 255, 255, 26);
}

QColor outlineColour(bool skin01, bool enabled, bool checked, bool pressed, bool hovered)
{
    // Disabled is tested first, so a press or hover cannot change a disabled tile's outline.
    // Eight-digit colours start with the alpha: "#90E4002B" is the checked red at 0x90 of 255.
    if (!enabled) {
        if (checked) {
            return QColor(skin01 ? "#1AE4002B" : "#90E4002B");
        }
        return QColor(skin01 ? "#A1A1A1" : "#20A1A1A1");
    }
    if (checked) {
        return QColor(pressed ? "#54001B" : hovered ? "#F4103B" : "#E4002B");
    }
    if (pressed) {
        return QColor("#d4001B");
    }
    if (hovered) {
        return QColor("#A1A1A1");
    }
    // Outside Skin01 an idle tile gets a fully transparent outline, so the outline appears on
    // hover, press or check.
    return QColor(skin01 ? "#DBDBDB" : "#00000000");
}
} // namespace

FaceEffectItemRadioButton::FaceEffectItemRadioButton(QWidget* parent) : PaintedButton(parent)
{
    setStyleSheet(QStringLiteral("QRadioButton::indicator {width: 0px;height: 0px;}"));
    setAttribute(Qt::WA_MacShowFocusRect, false);
    // Must run before the first setEffectInfo, which searches the list filled here.
    updateTextForLab();
}

void FaceEffectItemRadioButton::setEffectInfo(EffectItemInfo info)
{
    m_info = info;
    updateFaceEffectText();
}

QString FaceEffectItemRadioButton::getJsonPath() const
{
    return m_info.effectFilePath();
}

void FaceEffectItemRadioButton::updateTextForLab()
{
    m_listLabId = QStringList{
        QStringLiteral("LAB_EFFECT_MODEL_CLASS_ANIMAL"), QStringLiteral("LAB_EFFECT_MODEL_CLASS_CUTE"),
        QStringLiteral("LAB_EFFECT_MODEL_CLASS_ZZZOTHER"), QStringLiteral("LAB_EFFECT_MODEL_SHY01"),
        QStringLiteral("LAB_EFFECT_MODEL_CAT01"), QStringLiteral("LAB_EFFECT_MODEL_RABBIT01"),
        QStringLiteral("LAB_EFFECT_MODEL_BEARDED01"), QStringLiteral("LAB_EFFECT_MODEL_MASK01"),
        QStringLiteral("LAB_EFFECT_MODEL_MICKEY"), QStringLiteral("LAB_EFFECT_MODEL_BOW"),
        QStringLiteral("LAB_EFFECT_MODEL_DEMON"), QStringLiteral("LAB_EFFECT_MODEL_BCAT"),
        QStringLiteral("LAB_EFFECT_MODEL_BHEAD"), QStringLiteral("LAB_EFFECT_MODEL_HAT"),
        QStringLiteral("LAB_EFFECT_MODEL_PIGGY"), QStringLiteral("LAB_EFFECT_MODEL_PIPE"),
        QStringLiteral("LAB_EFFECT_MODEL_VAMPIRE"), QStringLiteral("LAB_EFFECT_MODEL_ANGRY"),
        QStringLiteral("LAB_EFFECT_MODEL_PUPPY"), QStringLiteral("LAB_EFFECT_MODEL_CROWN"),
        QStringLiteral("LAB_EFFECT_MODEL_WREATH")};
}

void FaceEffectItemRadioButton::updateFaceEffectText()
{
    // Rebuilt from scratch on each call, so that entry n of the texts always belongs to entry n of
    // the ids and a newly installed translator takes effect. An id without a translation comes
    // back as itself.
    m_listLabText.clear();
    for (const QString& id : qAsConst(m_listLabId)) {
        m_listLabText.append(QCoreApplication::translate("FaceEffectItemRadioButton", id.toUtf8().constData()));
    }
    const int index = m_listLabId.indexOf(m_info.strNameTerm);
    if (index >= 0) {
        m_strDisplayText = m_listLabText.value(index);
    }
    update();
}

QString FaceEffectItemRadioButton::paintedText() const
{
    // Falls back to the effect's own name while no label has matched its term.
    return m_strDisplayText.isEmpty() ? m_info.strName : m_strDisplayText;
}

int FaceEffectItemRadioButton::fittedPointSize() const
{
    QFont font = this->font();
    const QString caption = paintedText();
    // Tries 14, 13 and 12 and takes the first size that fits. 11 is the floor and is returned
    // unmeasured, so a very long caption can still be wider than 92 pixels.
    for (int size = 14; size >= 12; --size) {
        font.setPointSize(size);
        if (QFontMetricsF(font).horizontalAdvance(caption) <= kCaptionWidth) {
            return size;
        }
    }
    return 11;
}

void FaceEffectItemRadioButton::paintEvent(QPaintEvent* event)
{
    QRadioButton::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    const bool enabled = isEnabled();
    const bool checked = isChecked();
    if (!enabled) {
        // Applies to the card, icon, outline and caption alike, on top of the alpha in each
        // colour.
        painter.setOpacity(0.5);
    } else if (!isHovered() && !checked) {
        painter.setOpacity(0.7);
    } else {
        painter.setOpacity(1.0);
    }
    const bool skin01 = GlobalSettingController::singleton()->getStyleName() == QLatin1String("Skin01");

    QPainterPath card;
    card.addRoundedRect(kCard, 5, 5, Qt::AbsoluteSize);
    painter.fillPath(card, backgroundColour(skin01, enabled, isPressed(), isHovered()));
    if (!m_info.imgIcon.isNull()) {
        const int w = m_info.imgIcon.width();
        const int h = m_info.imgIcon.height();
        // Centres the icon on the card, one pixel further left, without scaling it. A 112 x 95
        // icon lands at (-11, -10), so its overhang falls outside the widget or under the caption.
        painter.drawImage(QPoint(-((w - 92) / 2) - 1, -((h - 75) / 2)), m_info.imgIcon);
    }
    // Stroked after the icon, so the state outline stays visible on top of it.
    painter.setPen(QPen(outlineColour(skin01, enabled, checked, isPressed(), isHovered())));
    painter.drawPath(card);

    QFont font = painter.font();
    font.setPointSize(fittedPointSize());
    painter.setFont(font);
    if (skin01) {
        painter.setPen(QColor("#434343"));
    } else {
        painter.setPen(QColor(checked ? "#FFFFFF" : "#A0A0A0"));
    }
    painter.drawText(kCaption, Qt::AlignCenter | Qt::TextSingleLine, paintedText());
}
