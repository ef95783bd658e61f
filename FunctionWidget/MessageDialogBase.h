// What the two message boxes (MessageDialog, MessageDialogLarge) share: the three pages (text,
// text with a check box, text input), the title, the two buttons, the input check and the
// dragging of the frameless window by its title strip. The callers supply every text,
// already translated.
#pragma once

#include <QDialog>
#include <QPoint>
#include <QStringList>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QWidget;

class MessageDialogBase : public QDialog {
    Q_OBJECT
public:
    // The page and the behaviour of the left button: 0 text, 1 text input, 2 text with a
    // check box, 3 text whose left button reports a press and leaves the box open.
    enum MessageBoxType { MSG_TEXT = 0, MSG_TEXT_INPUT = 1, MSG_CHECK_BOX = 2, MSG_TEXT_ACTION = 3 };

    virtual void setMode(MessageBoxType mode) = 0;
    MessageBoxType mode() const { return m_mode; }
    void setTitle(const QString& title);
    void setText(const QString& first, const QString& second, const QString& third);
    void setButtonInfo(bool showLeft, const QString& left, bool showRight, const QString& right);
    void setInitInputString(const QString& text);
    void setTextInputBoxTitle(const QString& text);
    void setExistText(const QStringList& texts);
    QString getTextBoxString() const;
    bool getCheckBoxModeValue() const;

protected:
    // The widgets of the generated form that the shared behaviour works on.
    struct FormParts {
        QWidget* topWidget = nullptr;
        QLabel* title = nullptr;
        QLabel* text[3] = {};
        QLabel* checkText[3] = {};
        QPushButton* left = nullptr;
        QPushButton* right = nullptr;
        QLineEdit* input = nullptr;
        QLabel* inputTitle = nullptr;
        QCheckBox* checkBox = nullptr;
        QTabWidget* pages = nullptr;
    };

    explicit MessageDialogBase(QWidget* parent);
    // Called by the subclass once its form is built.
    void attachForm(const FormParts& parts);
    void validateInput(const QString& text);
    void showFullTitle();

    bool eventFilter(QObject* watched, QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

    FormParts m_parts;
    QPoint m_pressPoint;
    bool m_bDragging = false;
    QString m_initInput;
    MessageBoxType m_mode = MSG_TEXT;
    QStringList m_existTexts;
    QString m_fullTitle;
};
