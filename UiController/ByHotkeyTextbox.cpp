/*
 * Turns a key press into a stored copy, a key code and a display text, and judges the result
 * later. Live presses and loaded hot keys both go through keyPressEvent; CheckKey then runs on
 * focus loss or right after loading and either emits NeedCheckKey or shows a message. The state is
 * the pair m_nCurrentKey and m_pCurrentKeyEvent: a message sets the code to -1 but leaves the
 * older event in place, so the event counts only while the code is not negative. Every text shown
 * passes through SetTextAndToolTip, which also refits the font.
 */
#include "ByHotkeyTextbox.h"

#include "ButtonTextFit.h"

#include <QFontMetrics>
#include <QKeySequence>
#include <QLoggingCategory>
#include <QStyle>
#include <QStyleOptionFrame>

Q_LOGGING_CATEGORY(lcHotkeyBox, "lumiscope.settings.hotkeybox")

namespace {
constexpr int kShift = Qt::ShiftModifier;     // 0x02000000
constexpr int kControl = Qt::ControlModifier; // 0x04000000
constexpr int kAlt = Qt::AltModifier;         // 0x08000000
constexpr int kKeypad = Qt::KeypadModifier;   // 0x20000000
constexpr int kKeptModifiers = kShift | kControl | kAlt | kKeypad;
// A stored hot key always includes Control; the box loads only the rest.
constexpr int kStoredModifierMask = kShift | kAlt | kKeypad;
// QLineEdit keeps this many pixels between its contents' edges and the text.
constexpr int kLineEditTextMargin = 2;
constexpr int kSmallestPoints = 9;

bool isModifierOrLockKey(int key)
{
    // Relies on Qt numbering Shift, Control, Meta, Alt, CapsLock, NumLock and ScrollLock
    // consecutively.
    return key >= Qt::Key_Shift && key <= Qt::Key_ScrollLock; // 0x01000020 .. 0x01000026
}
} // namespace

ByHotkeyTextbox::ByHotkeyTextbox(QWidget* parent) : QLineEdit(parent) {}

ByHotkeyTextbox::~ByHotkeyTextbox() = default;

void ByHotkeyTextbox::keyPressEvent(QKeyEvent* event)
{
    if (event->isAutoRepeat() || event->key() == 0) {
        return;
    }
    // Cleared first, so that Ctrl pressed alone does not leave the previous combination showing.
    SetTextAndToolTip(QString());
    if (!CheckKeyAvalable(event)) {
        ShowEmptyKeySetting();
        return;
    }
    const int modifiers = int(event->modifiers()) & kKeptModifiers;
    // Copied because the incoming event belongs to the caller (SetCurrentKey passes one from its
    // stack). The former copy is deleted here, so a pointer obtained from GetCurrentKey is valid
    // only until the next accepted press.
    m_pCurrentKeyEvent = std::make_unique<QKeyEvent>(event->type(), event->key(),
                                                     Qt::KeyboardModifiers(modifiers), QString(), false, 1);
    m_nCurrentKey = event->key();

    const QString text = GetKeyText(event);
    if (!text.isEmpty()) {
        SetTextAndToolTip(text);
    } else if (m_nCurrentKey != Qt::Key_Control) {
        // Ctrl pressed alone leaves the box empty until more keys follow.
        ShowErrorKeySetting();
    }
}

// Left empty so that letting go of the keys keeps the captured combination on show.
void ByHotkeyTextbox::keyReleaseEvent(QKeyEvent* /*event*/) {}

void ByHotkeyTextbox::focusOutEvent(QFocusEvent* /*event*/)
{
    CheckKey();
    update();
}

QString ByHotkeyTextbox::GetKeyText(const QKeyEvent* event)
{
    QString text;
    if (!event) {
        return text;
    }
    // The first part gets a leading space, later ones a plus sign: Ctrl+Shift+A gives " Shift +
    // A".
    auto append = [&text](const QString& part) {
        text += (text.isEmpty() ? QStringLiteral(" ") : QStringLiteral(" + ")) + part;
    };
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    const int key = event->key();
    if (modifiers & Qt::AltModifier) {
        append(QStringLiteral("Alt"));
    }
    if (modifiers & Qt::ShiftModifier) {
        append(QStringLiteral("Shift"));
    }
    // With the keypad flag, Key_5 minus Key_0 is 5 and gives "Num5"; the same digit on the main
    // row gives "5".
    if ((modifiers & Qt::KeypadModifier) && key >= Qt::Key_0 && key <= Qt::Key_9) {
        append(QStringLiteral("Num%1").arg(key - Qt::Key_0));
    } else if (!isModifierOrLockKey(key)) {
        append(QKeySequence(key).toString(QKeySequence::PortableText));
    }
    qCInfo(lcHotkeyBox) << "key text" << text;
    return text;
}

bool ByHotkeyTextbox::CheckKeyAvalable(const QKeyEvent* event)
{
    if (!event) {
        return false;
    }
    qCInfo(lcHotkeyBox) << "  CurrentKey = " << event->key();
    const int modifiers = int(event->modifiers());
    // Refuses only all three modifiers together: Ctrl+Alt passes, Ctrl+Alt+Shift does not.
    return (modifiers & (kAlt | kShift | kControl)) != (kAlt | kShift | kControl);
}

void ByHotkeyTextbox::CheckKey()
{
    const QKeyEvent* stored = m_pCurrentKeyEvent.get();
    const bool invalid = !stored || stored->key() == Qt::Key_unknown || !CheckKeyAvalable(stored) ||
                         stored->key() == Qt::Key_Shift || stored->key() == Qt::Key_Control ||
                         stored->key() == Qt::Key_Alt;
    // Tested before the event's validity, since an event from an earlier press may still be stored
    // behind a message and must not be reported.
    if (m_nCurrentKey < 0) {
        ShowEmptyKeySetting();
    } else if (invalid) {
        ShowErrorKeySetting();
    } else {
        emit NeedCheckKey(this);
    }
}

void ByHotkeyTextbox::SetCurrentKey(int key, int modifiers)
{
    if (key == 0) {
        ShowEmptyKeySetting();
    } else {
        // Without Control in the mask, a stored Ctrl+Alt+Shift key loads as Alt+Shift and passes
        // CheckKeyAvalable. The event kept after loading therefore lacks Control, while a live
        // press keeps it.
        QKeyEvent stored(QEvent::KeyPress, key, Qt::KeyboardModifiers(modifiers & kStoredModifierMask), QString(),
                         false, 1);
        keyPressEvent(&stored);
        CheckKey();
    }
    update();
}

void ByHotkeyTextbox::SetDefault(int key, int modifiers)
{
    SetCurrentKey(key, modifiers);
    CheckKey();
}

void ByHotkeyTextbox::SetTextAndToolTip(const QString& text)
{
    setText(text);
    setToolTip(text);
    fitText();
}

void ByHotkeyTextbox::fitText()
{
    // Some messages are longer than the box (German ones by far): the text steps down from the
    // box's regular size until it shows whole. A message too long even then shows from its first
    // letter (not scrolled to its end); the tool tip holds all of it.
    if (m_nRegularPoints <= 0) {
        // Read once, before any shrinking; a later reading could take a reduced size for the
        // regular one.
        m_nRegularPoints = font().pointSize();
        if (m_nRegularPoints <= 0) {
            return; // a font sized in pixels is left as it is
        }
    }
    QStyleOptionFrame option;
    initStyleOption(&option);
    const QMargins margins = textMargins();
    // With contents 200 pixels wide and no text margins, 195 remain for the text.
    const int room = style()->subElementRect(QStyle::SE_LineEditContents, &option, this).width() - margins.left() -
                     margins.right() - 2 * kLineEditTextMargin - 1;
    button_text::stepDownUntil(this, m_nRegularPoints, kSmallestPoints, [&](const QFont& fitted) {
        return QFontMetrics(fitted).horizontalAdvance(text()) <= room;
    });
    setCursorPosition(0);
}

void ByHotkeyTextbox::showMessage(const QString& text)
{
    // Set before UpdateKey is emitted, so that a directly connected slot already reads -1 from
    // currentKeyCode.
    m_nCurrentKey = -1;
    SetTextAndToolTip(text);
    emit UpdateKey(this);
}

void ByHotkeyTextbox::ShowErrorKeySetting()
{
    showMessage(tr("LAB_ERROR_ADD_CHARACTERS"));
}

void ByHotkeyTextbox::ShowEmptyKeySetting()
{
    showMessage(tr("LAB_ERROR_EMPTY_KEY"));
}

void ByHotkeyTextbox::ShowSameKeyError()
{
    showMessage(tr("LAB_ERROR_ALREADY"));
}

void ByHotkeyTextbox::ShowRegKeyFailMsg()
{
    showMessage(tr("LAB_ERROR_CANTNOT_USE"));
}
