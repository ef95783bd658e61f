// FaceEffectItemRadioButton: the painted button of one face effect tile: a rounded 92 x 75
// card with the effect's icon, an outline that shows the check state, and the effect's
// caption (translated from its name term when the term is a known effect label) fitted into
// 92 pixels below it. A release anywhere after a press on it checks it.
#pragma once

#include <QRadioButton>
#include <QStringList>

#include "EffectCatalogue.h"
#include "PaintedButton.h"

class FaceEffectItemRadioButton : public PaintedButton<QRadioButton> {
    Q_OBJECT
public:
    explicit FaceEffectItemRadioButton(QWidget* parent = nullptr);

    void setEffectInfo(EffectItemInfo info);
    const EffectItemInfo& effectInfo() const { return m_info; }
    // The effect configuration file (empty when the package names none inside its folder).
    QString getJsonPath() const;
    // Fills the label id list with the known effect labels.
    void updateTextForLab();
    // Re-translates the labels and picks the caption for the effect's name term.
    void updateFaceEffectText();
    // The caption painted under the icon.
    QString paintedText() const;
    // The point size the caption is painted at (14 down to 11, fitted into 92 pixels).
    int fittedPointSize() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    EffectItemInfo m_info;
    QStringList m_listLabId;
    QStringList m_listLabText;
    QString m_strDisplayText;
};
