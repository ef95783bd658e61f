// The hot-key text field: a one-line field that records a hot key by pressing it. While the
// field has the focus, its shared editor takes every key press and modifier change: a key with
// Control, Alt, Shift, Super or the keypad becomes the field's hot key (Control is recorded as
// Command and Super as Control, as the registry grabs them) (shown in upper case,
// then the field's `activated` signal); Return ends the editing and Escape first restores the
// hot key the field had when the editing began. The recorded hot key keeps the task of that
// earlier hot key; it is not registered (the owner registers it with the hot-key center).
#pragma once

#include "KzqHotKey.h"

#include <QLineEdit>
#include <QPointer>

#include <memory>

class QKeyEvent;

namespace lensctl {

class KzqHotKeyTextField;

// The editor shared by every hot-key field: it watches the key events of the focused field.
class KzqHotKeyTextFieldEditor : public QObject {
    Q_OBJECT
public:
    KzqHotKeyTextField* hotKeyField() const { return field_; }
    void setHotKeyField(KzqHotKeyTextField* field);
    void becomeFirstResponder();
    void resignFirstResponder();
    // One key event of the field; true when it was taken (every event is, while editing).
    void processHotkeyEvent(QKeyEvent* event);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<KzqHotKeyTextField> field_;
    std::shared_ptr<KzqHotKey> original_;
    bool sawKeyDown_ = false;
    bool monitoring_ = false;
};

// Hands out the shared editor, to hot-key fields only.
class KzqHotKeyTextFieldCell {
public:
    static KzqHotKeyTextFieldEditor* fieldEditorForView(QWidget* view);
    // The shared editor, left as it is.
    static KzqHotKeyTextFieldEditor* sharedEditor();
};

class KzqHotKeyTextField : public QLineEdit {
    Q_OBJECT
public:
    explicit KzqHotKeyTextField(QWidget* parent = nullptr);

    std::shared_ptr<KzqHotKey> hotKey() const { return hotKey_; }
    void setHotKey(std::shared_ptr<KzqHotKey> hotKey);
    // Still work, but the hot key is what this field is for (each logs so).
    void setStringValue(const QString& text);
    QString stringValue() const;

    // The designed-for key code and modifier flags of a Qt key event; -1 for a key the
    // registry has no code for.
    static int keyCodeOf(const QKeyEvent& event);
    static uint64_t modifierFlagsOf(Qt::KeyboardModifiers modifiers);

signals:
    // The field's action: a hot key was recorded, or the editing ended.
    void activated();

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    std::shared_ptr<KzqHotKey> hotKey_;
};

}  // namespace lensctl
