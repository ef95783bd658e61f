/*
 * Records a hot key from the key events of whichever field has the focus, using one editor object
 * shared by the fields. Gaining focus binds the editor to the field, remembers its current hot key
 * and installs the editor as event filter; losing focus undoes this. While installed, the filter
 * takes key presses and releases before the line edit sees them, translates them to a key code and
 * flags, and stores a new unregistered hot key in the field. The field then refreshes its text and
 * emits its signal.
 */
#include "KzqHotKeyTextField.h"

#include "KeyCodes.h"

#include <QKeyEvent>
#include <QLoggingCategory>

#include <X11/keysym.h>

Q_LOGGING_CATEGORY(lcHotKeyField, "lensctl.hotkeyfield")

namespace lensctl {

namespace {
bool isModifierKey(int key)
{
    return key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt || key == Qt::Key_Meta
           || key == Qt::Key_Super_L || key == Qt::Key_Super_R || key == Qt::Key_AltGr;
}

// The keysym of a Qt key, for events without a native key (synthesised ones).
uint32_t keysymOfQtKey(int key)
{
    // Letters map to the lower-case keysyms whatever the Shift state: Qt::Key_C is two past Key_A
    // and gives XK_c. Shift is carried in the flags instead.
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return XK_a + uint32_t(key - Qt::Key_A);
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return XK_0 + uint32_t(key - Qt::Key_0);
    if (key >= Qt::Key_F1 && key <= Qt::Key_F20)
        return XK_F1 + uint32_t(key - Qt::Key_F1);
    switch (key) {
    case Qt::Key_Left: return XK_Left;
    case Qt::Key_Right: return XK_Right;
    case Qt::Key_Up: return XK_Up;
    case Qt::Key_Down: return XK_Down;
    case Qt::Key_Space: return XK_space;
    case Qt::Key_Tab: return XK_Tab;
    case Qt::Key_Backspace: return XK_BackSpace;
    case Qt::Key_Delete: return XK_Delete;
    case Qt::Key_Home: return XK_Home;
    case Qt::Key_End: return XK_End;
    case Qt::Key_PageUp: return XK_Page_Up;
    case Qt::Key_PageDown: return XK_Page_Down;
    case Qt::Key_Shift: return XK_Shift_L;
    case Qt::Key_Control: return XK_Control_L;
    case Qt::Key_Alt: return XK_Alt_L;
    case Qt::Key_Meta:
    case Qt::Key_Super_L: return XK_Super_L;
    // Keysyms of printable Latin-1 characters equal their character codes, as do Qt's key values,
    // so these pass through unchanged. Other keys give 0, meaning no keysym.
    default: return key > 0 && key < 0x100 ? uint32_t(key) : 0;
    }
}
}  // namespace

void KzqHotKeyTextFieldEditor::setHotKeyField(KzqHotKeyTextField* field)
{
    if (field_ == field)
        return;
    // Must come before field_ changes, because resigning removes the filter from the field that
    // field_ still points to. If that field was destroyed, the QPointer is null and resigning just
    // clears monitoring_, so the next field gets its filter.
    if (monitoring_)
        resignFirstResponder();
    field_ = field;
}

void KzqHotKeyTextFieldEditor::becomeFirstResponder()
{
    // Each editing session starts afresh here: modifier changes count again until a key is
    // pressed, and the hot key held now is what Escape will restore.
    sawKeyDown_ = false;
    original_ = field_ ? field_->hotKey() : nullptr;
    if (field_ && !monitoring_) {
        field_->installEventFilter(this);
        monitoring_ = true;
    }
}

void KzqHotKeyTextFieldEditor::resignFirstResponder()
{
    if (field_ && monitoring_)
        field_->removeEventFilter(this);
    monitoring_ = false;
    field_ = nullptr;
}

bool KzqHotKeyTextFieldEditor::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == field_ && (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease
                              || event->type() == QEvent::ShortcutOverride)) {
        // Accepting a ShortcutOverride makes Qt deliver the combination as an ordinary key press
        // instead of triggering a shortcut. Only that later press is processed, so one keystroke
        // is not recorded twice.
        if (event->type() != QEvent::ShortcutOverride)
            processHotkeyEvent(static_cast<QKeyEvent*>(event));
        event->accept();
        return event->type() != QEvent::ShortcutOverride;
    }
    return QObject::eventFilter(watched, event);
}

void KzqHotKeyTextFieldEditor::processHotkeyEvent(QKeyEvent* event)
{
    // A local copy is needed because clearFocus() below leads to resignFirstResponder, which sets
    // field_ to null.
    KzqHotKeyTextField* field = field_;
    if (!field)
        return;
    const uint64_t flags = KzqHotKeyTextField::modifierFlagsOf(event->modifiers());
    const bool modifierChange = isModifierKey(event->key());
    const bool keyDown = event->type() == QEvent::KeyPress && !modifierChange;
    if (event->type() == QEvent::KeyRelease && !modifierChange)
        return;  // a key up is no event of the field
    if (keyDown) {
        sawKeyDown_ = true;
        // Return, Enter and Escape end the editing only without modifiers; with one they can be
        // recorded like other keys.
        if (flags == 0) {
            const int key = event->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) {
                if (key == Qt::Key_Escape)
                    field->setHotKey(original_);
                emit field->activated();
                field->clearFocus();
                return;
            }
        }
    }
    // A plain key is not recorded. A modifier change counts only before the first key press: after
    // Control+C, releasing Control would otherwise replace the recorded combination with one for
    // the modifier itself.
    if ((keyDown && flags == 0) || (modifierChange && (sawKeyDown_ || flags == 0)))
        return;
    const int code = KzqHotKeyTextField::keyCodeOf(*event);
    if (code < 0) {
        qCInfo(lcHotKeyField) << "no key code for key" << event->key() << ": not recorded";
        return;
    }
    field->setHotKey(KzqHotKey::hotKeyWithKeyCode(uint16_t(code), flags, original_ ? original_->task() : KzqTask()));
    emit field->activated();
}

KzqHotKeyTextFieldEditor* KzqHotKeyTextFieldCell::fieldEditorForView(QWidget* view)
{
    auto* field = qobject_cast<KzqHotKeyTextField*>(view);
    if (!field)
        return nullptr;
    KzqHotKeyTextFieldEditor* shared = sharedEditor();
    // Rebinds the shared editor, ending the session of another field. Code that only wants to look
    // at the editor should use sharedEditor().
    shared->setHotKeyField(field);
    return shared;
}

KzqHotKeyTextFieldEditor* KzqHotKeyTextFieldCell::sharedEditor()
{
    static KzqHotKeyTextFieldEditor* shared = new KzqHotKeyTextFieldEditor;  // lives with the process
    return shared;
}

KzqHotKeyTextField::KzqHotKeyTextField(QWidget* parent) : QLineEdit(parent)
{
    setReadOnly(true);  // typing never edits the text: the editor records keys instead
}

void KzqHotKeyTextField::setHotKey(std::shared_ptr<KzqHotKey> hotKey)
{
    // Equal hot keys have the same text, so only the pointer is replaced. The swap still matters
    // because the new object may carry a different task or registration state.
    if (hotKey_ == hotKey || (hotKey_ && hotKey && hotKey_->isEqual(*hotKey))) {
        hotKey_ = std::move(hotKey);
        return;
    }
    hotKey_ = std::move(hotKey);
    QLineEdit::setText(hotKey_ ? KzqStringFromKeyCode(hotKey_->keyCode(), hotKey_->modifierFlags()).toUpper()
                               : QString());
}

void KzqHotKeyTextField::setStringValue(const QString& text)
{
    qCWarning(lcHotKeyField) << "KzqHotKeyTextField::setStringValue is not what you want. Use setHotKey instead.";
    QLineEdit::setText(text);
}

QString KzqHotKeyTextField::stringValue() const
{
    qCWarning(lcHotKeyField) << "KzqHotKeyTextField::stringValue is not what you want. Use hotKey instead.";
    return QLineEdit::text();
}

int KzqHotKeyTextField::keyCodeOf(const QKeyEvent& event)
{
    // On X11 the native virtual key is the keysym. Events without one, or whose keysym has no
    // code, fall back to the Qt key.
    int code = event.nativeVirtualKey() ? keyCodeForKeysym(event.nativeVirtualKey()) : -1;
    if (code < 0)
        code = keyCodeForKeysym(keysymOfQtKey(event.key()));
    return code;
}

uint64_t KzqHotKeyTextField::modifierFlagsOf(Qt::KeyboardModifiers modifiers)
{
    // Control+Shift gives kCommandKeyMask and kShiftKeyMask, 0x120000 together. The keypad flag
    // also makes the result non-zero, so a keypad key can be recorded without another modifier.
    uint64_t flags = 0;
    if (modifiers & Qt::ShiftModifier)
        flags |= kShiftKeyMask;
    // As the registry grabs them: Command is Control, Option is Alt, Control is Super.
    if (modifiers & Qt::ControlModifier)
        flags |= kCommandKeyMask;
    if (modifiers & Qt::AltModifier)
        flags |= kAlternateKeyMask;
    if (modifiers & Qt::MetaModifier)
        flags |= kControlKeyMask;
    if (modifiers & Qt::KeypadModifier)
        flags |= kNumericPadKeyMask;
    return flags;
}

void KzqHotKeyTextField::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    if (KzqHotKeyTextFieldEditor* editor = KzqHotKeyTextFieldCell::fieldEditorForView(this))
        editor->becomeFirstResponder();
}

void KzqHotKeyTextField::focusOutEvent(QFocusEvent* event)
{
    KzqHotKeyTextFieldEditor* editor = KzqHotKeyTextFieldCell::sharedEditor();
    // The editor may already serve another field, whose session must not be ended by this one's
    // late focus loss.
    if (editor->hotKeyField() == this)
        editor->resignFirstResponder();
    QLineEdit::focusOutEvent(event);
}

}  // namespace lensctl
