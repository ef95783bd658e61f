// Controls of the same family as the skinned ones that no window places yet: a label that
// wraps its text itself, a label that fits its font to its size, a plain combo-box row
// delegate, a widget that shows one frame of an image sequence, and a push button that turns
// its mouse events into signals.
#pragma once

#include <QLabel>
#include <QPushButton>
#include <QStringList>
#include <QStyledItemDelegate>
#include <QWidget>

class AutoWarpLabel : public QLabel {
    Q_OBJECT
public:
    explicit AutoWarpLabel(QWidget* parent = nullptr);

    // The lines the text is drawn in for the given font and width (exposed for tests).
    static QStringList wrapLines(const QString& text, const QFont& font, int maxWidth);

protected:
    void paintEvent(QPaintEvent* event) override;
};

class WarpLabel : public QLabel {
    Q_OBJECT
public:
    explicit WarpLabel(QWidget* parent = nullptr);
    void setAutoFontSize(bool on) { m_bAutoFontSize = on; }
    bool getAutoFontSize() const { return m_bAutoFontSize; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    bool fits(const QFont& font) const;
    bool m_bAutoFontSize = false;
};

class BYComboBoxItemDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit BYComboBoxItemDelegate(QObject* parent = nullptr);
};

class AnimatedWidget : public QWidget {
    Q_OBJECT
public:
    // template: a style sheet with "%1" where the frame number goes; digits: 2 or 3.
    explicit AnimatedWidget(QWidget* parent = nullptr);
    void setTemplate(const QString& styleTemplate, int digits);
    void setIndex(int index);

private:
    QString m_template;
    int m_digits = 2;
};

class subPushButton : public QPushButton {
    Q_OBJECT
public:
    explicit subPushButton(QWidget* parent = nullptr);

signals:
    void press();
    void release();
    void enter();
    void leave();
    void reSizeOccur();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
};
