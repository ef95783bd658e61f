/*
 * Runs the shared behaviour of the message boxes on widget pointers that a subclass hands over
 * through attachForm, which must come before any setter. Setters write to the widgets and keep
 * what has to be worked out again later: the whole title, the first input text and the refused
 * names. Resizes, font changes and edits then lead back to the title shortening, the scroll bar
 * choice and the input check. The subclass's setMode sets the mode that the input check and the
 * first focus depend on.
 */
#include "MessageDialogBase.h"

#include "TitleBarDrag.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QLayout>
#include <QScrollArea>
#include <QShowEvent>
#include <QTabBar>
#include <QTabWidget>

#include <algorithm>

namespace {
// Word wrap cannot break a run without blanks (a path, an address), which would run past the
// page's right edge; a zero-width space every few characters gives it places to break.
QString breakableText(const QString& text)
{
    constexpr int kLongestRun = 24;
    constexpr int kStep = 16;
    QString out;
    out.reserve(text.size() + text.size() / kStep);
    int run = 0;
    for (const QChar c : text) {
        run = c.isSpace() ? 0 : run + 1;
        // The first break falls before the 33rd character of a run and the next before the 49th,
        // as 33 % 16 and 49 % 16 are both 1; the 17th is ruled out by the 24 limit.
        if (run > kLongestRun && run % kStep == 1) {
            out.append(QChar(0x200B));
        }
        out.append(c);
    }
    return out;
}
} // namespace

MessageDialogBase::MessageDialogBase(QWidget* parent)
    : QDialog(parent)
{
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
}

void MessageDialogBase::attachForm(const FormParts& parts)
{
    m_parts = parts;
    m_parts.pages->tabBar()->hide();
    TitleBarDrag::attach(this, m_parts.topWidget);
    connect(m_parts.input, &QLineEdit::textChanged, this, &MessageDialogBase::validateInput);
    // Climbs from the first text label to the scroll area around it, stopping at the dialog. A
    // form without one leaves m_textScroll null, and updateTextScrollBar then does nothing.
    for (QWidget* w = m_parts.text[0]; w && w != this; w = w->parentWidget()) {
        if ((m_textScroll = qobject_cast<QScrollArea*>(w))) {
            m_textScroll->installEventFilter(this);
            break;
        }
    }
    updateTextScrollBar();
}

void MessageDialogBase::updateTextScrollBar()
{
    if (!m_textScroll || !m_textScroll->widget() || !m_textScroll->widget()->layout()) {
        return;
    }
    // The page without a scroll bar: the scroll area's whole inside.
    const QRect page = m_textScroll->contentsRect();
    // Repeats the layout's sum by hand to learn where the last non-empty line ends. With a top
    // margin of 10, spacing 6 and three lines of 20, the third empty, bottom goes 30, 56, 82 while
    // textBottom stays 56, so a page 60 high gets no scroll bar.
    const QLayout* lines = m_textScroll->widget()->layout();
    const QMargins margins = lines->contentsMargins();
    const int width = page.width() - margins.left() - margins.right();
    int bottom = margins.top();
    int textBottom = 0;
    bool first = true;
    for (const QLabel* line : m_parts.text) {
        // isHidden tells an explicit hide, so the sum also works before the dialog is shown or
        // while another page is in front.
        if (line->isHidden()) {
            continue;
        }
        // A negative spacing counts as none.
        bottom += first ? 0 : std::max(0, lines->spacing());
        first = false;
        bottom += std::max(line->minimumHeight(), line->heightForWidth(std::max(width, 1)));
        if (!line->text().isEmpty()) {
            textBottom = bottom;
        }
    }
    m_textScroll->setVerticalScrollBarPolicy(textBottom <= page.height() ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
}

void MessageDialogBase::showPageFor(MessageBoxType mode)
{
    switch (mode) {
    case MSG_TEXT:
        m_parts.pages->setCurrentIndex(0);
        // The input check may have left the button disabled.
        m_parts.left->setEnabled(true);
        break;
    case MSG_TEXT_INPUT:
        m_parts.pages->setCurrentIndex(2);
        break;
    case MSG_CHECK_BOX:
        m_parts.pages->setCurrentIndex(1);
        break;
    // MessageDialog does not get here with this mode, as its setMode passes MSG_TEXT instead.
    case MSG_TEXT_ACTION:
        break;
    }
}

void MessageDialogBase::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    // Until attachForm has run, retranslate is empty and must not be called.
    if (event->type() == QEvent::LanguageChange && m_parts.retranslate) {
        m_parts.retranslate();
    }
}

void MessageDialogBase::setTitle(const QString& title)
{
    // Kept apart from the label, which may hold a shortened form; a wider box can then show more
    // of it again.
    m_fullTitle = title;
    showFullTitle();
}

// A title longer than its strip is shortened with an ellipsis; the whole title stays
// readable as the strip's tool tip.
void MessageDialogBase::showFullTitle()
{
    QLabel* label = m_parts.title;
    const int room = m_parts.topWidget->contentsRect().width() - m_parts.topWidget->layout()->contentsMargins().left()
        - m_parts.topWidget->layout()->contentsMargins().right();
    const QString shown = QFontMetrics(label->font()).elidedText(m_fullTitle, Qt::ElideRight, std::max(room, 1));
    label->setText(shown);
    label->setToolTip(shown == m_fullTitle ? QString() : m_fullTitle);
}

void MessageDialogBase::setText(const QString& first, const QString& second, const QString& third)
{
    const QString lines[3] = {first, second, third};
    for (int i = 0; i < 3; ++i) {
        m_parts.text[i]->setText(breakableText(lines[i]));
        m_parts.checkText[i]->setText(breakableText(lines[i]));
    }
    // Only the check-box page drops its empty lines; on the text page they keep their place.
    for (int i = 0; i < 3; ++i) {
        m_parts.checkText[i]->setVisible(!lines[i].isEmpty());
    }
    updateTextScrollBar();
}

void MessageDialogBase::setButtonInfo(bool showLeft, const QString& left, bool showRight, const QString& right)
{
    m_parts.left->setText(left);
    m_parts.right->setText(right);
    m_parts.left->setVisible(showLeft);
    m_parts.right->setVisible(showRight);
}

void MessageDialogBase::setInitInputString(const QString& text)
{
    // Must be stored before setText, whose textChanged signal runs validateInput at once and
    // compares with it.
    m_initInput = text;
    m_parts.input->setText(text);
    // Needed as well, because setting an unchanged text emits no signal and other modes may enable
    // the button.
    m_parts.left->setEnabled(false);
}

void MessageDialogBase::setTextInputBoxTitle(const QString& text)
{
    m_parts.inputTitle->setText(text);
}

void MessageDialogBase::setExistText(const QStringList& texts)
{
    // Does not recheck the present text; the new list counts from the next edit.
    m_existTexts = texts;
}

QString MessageDialogBase::getTextBoxString() const
{
    return m_parts.input->text();
}

bool MessageDialogBase::getCheckBoxModeValue() const
{
    return m_parts.checkBox->isChecked();
}

void MessageDialogBase::validateInput(const QString& text)
{
    // Case matters: with "Cam" listed, "cam" is still accepted.
    const bool found = m_existTexts.contains(text, Qt::CaseSensitive);
    if (m_mode == MSG_TEXT_INPUT) {
        m_parts.left->setEnabled(!(found || m_parts.input->text() == m_initInput));
    } else {
        m_parts.left->setEnabled(m_mode != MSG_CHECK_BOX);
    }
}

bool MessageDialogBase::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_textScroll && (event->type() == QEvent::Resize || event->type() == QEvent::FontChange)) {
        updateTextScrollBar();
    }
    return QDialog::eventFilter(watched, event);
}

void MessageDialogBase::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    // A resize can arrive before attachForm, while there is no title label yet.
    if (m_parts.title) {
        showFullTitle();
    }
}

// A box that asks for a name opens ready for typing: the field holds the keyboard focus with
// its text selected, so typing replaces the suggested name.
void MessageDialogBase::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A spontaneous event comes from the window system, such as a restore after minimizing, and
    // must not disturb what the user has typed or selected.
    if (m_mode == MSG_TEXT_INPUT && m_parts.input && !event->spontaneous()) {
        m_parts.input->setFocus(Qt::PopupFocusReason);
        m_parts.input->selectAll();
    }
}
