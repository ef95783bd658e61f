// PaintedButton<Button>: the pointer states of a button that paints itself: hovered while the
// pointer is over it, pressed from a press until the release; each change repaints it. A
// release anywhere after a press checks the button and sends no clicked(); a button that
// answers the mouse otherwise overrides the press and release handlers and calls setPressed.
#pragma once

#include <QEvent>
#include <QMouseEvent>

template <class Button>
class PaintedButton : public Button {
public:
    using Button::Button;

    bool isHovered() const { return m_hovered; }
    bool isPressed() const { return m_pressed; }

protected:
    void mousePressEvent(QMouseEvent*) override { setPressed(true); }
    void mouseReleaseEvent(QMouseEvent*) override
    {
        this->setChecked(true);
        setPressed(false);
    }
    void enterEvent(QEvent*) override { setHovered(true); }
    void leaveEvent(QEvent*) override { setHovered(false); }

    void setPressed(bool pressed)
    {
        m_pressed = pressed;
        this->update();
    }
    void setHovered(bool hovered)
    {
        m_hovered = hovered;
        this->update();
    }

private:
    bool m_hovered = false;
    bool m_pressed = false;
};
