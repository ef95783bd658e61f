// EptzRadioBtn: the painted button of one auto framing preset. It shows the preset's crop of the
// camera's cached EPTZ snapshot, stretched over the whole button, on a translucent white
// background with a one-pixel border whose colour tells the state (selected, hovered, pressed,
// disabled). A release selects it; it never emits clicked(), so the selection reaches its
// item only through toggled() and only when the button was not selected before.
#pragma once

#include <QColor>
#include <QImage>
#include <QRadioButton>
#include <QRect>
#include <QString>

#include "PaintedButton.h"

// What the button paints, copied by value.
struct EptzItem {
    QString strText;
    QRect rectCrop;        // the preset's crop of the snapshot in snapshot pixels
    QImage imgSnapshot;    // the camera's cached EPTZ snapshot
    QImage imgPlaceholder; // drawn in place of the crop until the first refresh
    QString strText2;
};

class EptzRadioBtn : public PaintedButton<QRadioButton> {
    Q_OBJECT
public:
    explicit EptzRadioBtn(QWidget* parent = nullptr);
    ~EptzRadioBtn() override;

    EptzItem getEptzItem() const;
    void setEptzInfo(EptzItem item);

    // True until the preset item first sets a crop.
    bool isNoImage() const { return m_bIsNoImage; }
    void setNoImage(bool noImage) { m_bIsNoImage = noImage; }

    // The look of a state: the painter's opacity, the alpha of the white background and the
    // border colour.
    static qreal opacityFor(bool enabled, bool checked, bool hovered);
    static int backgroundAlphaFor(bool enabled, bool checked, bool pressed, bool hovered);
    static QColor borderColorFor(bool enabled, bool checked, bool pressed, bool hovered);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_bIsNoImage = true;
    EptzItem m_EptzItem;
};
