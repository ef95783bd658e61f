// BYRadioBtn: the skinned radio button of the forms. Its kind comes from the property
// nButtonType (0 pictures, 1 tab with an underline bar, 2 picture tile with a caption); the
// style sheets match the kind through the dynamic property "cssClass".
#pragma once

#include <QImage>
#include <QRadioButton>

#include "PaintedButton.h"

class BYRadioBtn : public PaintedButton<QRadioButton> {
    Q_OBJECT
    Q_PROPERTY(QImage mSelectNormal MEMBER mSelectNormal)
    Q_PROPERTY(QImage mUnselectNormal MEMBER mUnselectNormal)
    Q_PROPERTY(QImage mSelectClick MEMBER mSelectClick)
    Q_PROPERTY(QImage mUnselectClick MEMBER mUnselectClick)
    Q_PROPERTY(QImage mSelectMove MEMBER mSelectMove)
    Q_PROPERTY(QImage mUnselectMove MEMBER mUnselectMove)
    Q_PROPERTY(QImage mSelectDisable MEMBER mSelectDisable)
    Q_PROPERTY(QImage mUnselectDisable MEMBER mUnselectDisable)
    Q_PROPERTY(int nButtonType READ buttonType WRITE setButtonType)
public:
    explicit BYRadioBtn(QWidget* parent = nullptr);

    void setButtonType(int type);
    int buttonType() const { return m_nButtonType; }

    // The text pen of the skin for a button of this kind and state; an invalid colour keeps
    // the painter's pen (an unknown skin).
    static QColor textColor(const QString& skin, int type, bool enabled, bool checked);
    // The colour of the underline bar of a type-1 button.
    static QColor barColor(bool enabled, bool checked, bool pressed, bool hovered);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const QImage& currentPicture() const;

    QImage mSelectNormal;
    QImage mUnselectNormal;
    QImage mSelectClick;
    QImage mUnselectClick;
    QImage mSelectMove;
    QImage mUnselectMove;
    QImage mSelectDisable;
    QImage mUnselectDisable;
    int m_nButtonType = 0;
};
