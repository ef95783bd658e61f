// ColorButton: a colour swatch that opens a colour dialog when pressed and reports the chosen
// colour through colorChanged.
#pragma once

#include <QColor>
#include <QColorDialog>
#include <QPen>
#include <QPushButton>

#include "PaintedButton.h"

class ColorButton : public PaintedButton<QPushButton> {
    Q_OBJECT
public:
    explicit ColorButton(QWidget* parent = nullptr);

    void UpdateColor(QColor c);
    QColor currentColor() const { return m_color; }
    QColor pressedFill() const { return m_pressedFill; }
    QColor hoverFill() const { return m_hoverFill; }
    // The dialog the button runs; tests answer it.
    QColorDialog* colorDialog() { return &m_dialog; }

signals:
    void colorChanged(QColor c);

public slots:
    void clicked(bool checked);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QPen m_normalPen;
    QPen m_disabledPen;
    QPen m_pressedPen;
    QPen m_hoverPen;
    QColor m_disabledFill{50, 50, 50};
    QColor m_pressedFill{Qt::white};
    QColor m_hoverFill{Qt::white};
    QColorDialog m_dialog;
    QColor m_color;
};
