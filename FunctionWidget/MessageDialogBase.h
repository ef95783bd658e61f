// What the two message boxes (MessageDialog, MessageDialogLarge) share: the three pages (text,
// text with a check box, text input), the title, the two buttons, the input check and the
// dragging of the frameless window by its title strip. The callers supply every text,
// already translated.
#pragma once

#include <QDialog>
#include <QStringList>

#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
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
        // Re-applies the form's texts after a language change.
        std::function<void()> retranslate;
    };

    // Both generated forms name their widgets alike; this picks the shared ones out of either.
    template <class Form>
    FormParts formPartsOf(Form* form)
    {
        FormParts parts;
        parts.topWidget = form->diaglogTopWidget;
        parts.title = form->title;
        parts.text[0] = form->text00;
        parts.text[1] = form->text01;
        parts.text[2] = form->text02;
        parts.checkText[0] = form->label_00;
        parts.checkText[1] = form->label_01;
        parts.checkText[2] = form->label_02;
        parts.left = form->btnRed;
        parts.right = form->btnCancel;
        parts.input = form->msgLineEdit;
        parts.inputTitle = form->label;
        parts.checkBox = form->checkBox;
        parts.pages = form->msgTabWidget;
        parts.retranslate = [this, form] { form->retranslateUi(this); };
        return parts;
    }

    explicit MessageDialogBase(QWidget* parent);
    // Called by the subclass once its form is built; from then on an edit of the input box
    // is checked against the refused names.
    void attachForm(const FormParts& parts);
    // Shows the page for a mode: the text page (left button enabled), the check-box page or
    // the input page; MSG_TEXT_ACTION leaves the page as it is.
    void showPageFor(MessageBoxType mode);
    void validateInput(const QString& text);
    void showFullTitle();
    // The text page's scroll bar shows only when its lines do not fit the page: the empty lines
    // after the last text keep their place but are blank, so they never call for scrolling.
    void updateTextScrollBar();

    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

    FormParts m_parts;
    QString m_initInput;
    MessageBoxType m_mode = MSG_TEXT;
    QStringList m_existTexts;
    QString m_fullTitle;
    QScrollArea* m_textScroll = nullptr;
};
