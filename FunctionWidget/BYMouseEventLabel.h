// BYMouseEventLabel: a label that reports presses, releases and the pointer entering and
// leaving it as signals (used as a clickable caption).
#pragma once

#include <QLabel>

class BYMouseEventLabel : public QLabel {
    Q_OBJECT
public:
    explicit BYMouseEventLabel(QWidget* parent = nullptr);

signals:
    void MouseClickSignal();
    void MouseReleaseSignal();
    void MouseMoveInSignal();
    void MouseMoveOutSignal();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;
};
