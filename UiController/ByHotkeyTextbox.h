// ByHotkeyTextbox: a one-line box that captures a key combination instead of text. It shows
// the combination without the Control modifier (the row's fixed "Ctrl + " label stands for
// it) or one of four messages, and when it loses the focus it asks its owner to check and
// store the last accepted press (NeedCheckKey). The box stores nothing itself.
//
// Modifiers kept from a press: Shift, Control, Alt and Keypad (Meta is dropped). GUI thread
// only.
#pragma once

#include <QKeyEvent>
#include <QLineEdit>

#include <memory>

class ByHotkeyTextbox : public QLineEdit {
    Q_OBJECT
public:
    explicit ByHotkeyTextbox(QWidget* parent = nullptr);
    ~ByHotkeyTextbox() override;

    // Loads a stored hot key (key 0: none); a valid key ends in NeedCheckKey.
    void SetCurrentKey(int key, int modifiers);
    void SetDefault(int key, int modifiers);
    // The last accepted press (null before the first one); the box keeps ownership.
    QKeyEvent* GetCurrentKey() const { return m_pCurrentKeyEvent.get(); }
    int currentKeyCode() const { return m_nCurrentKey; }

    void CheckKey();
    static bool CheckKeyAvalable(const QKeyEvent* event);
    static QString GetKeyText(const QKeyEvent* event);
    void SetTextAndToolTip(const QString& text);

    void ShowErrorKeySetting();
    void ShowEmptyKeySetting();
    void ShowSameKeyError();
    void ShowRegKeyFailMsg();

Q_SIGNALS:
    void NeedCheckKey(ByHotkeyTextbox* box);
    void UpdateKey(ByHotkeyTextbox* box);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void showMessage(const QString& text);
    void fitText();

    int m_nCurrentKey = -1;
    int m_nRegularPoints = 0; // the box's text size; long messages are drawn smaller
    std::unique_ptr<QKeyEvent> m_pCurrentKeyEvent;
};
