// QHotkey: a system-wide key combination that reports its presses, with the interface of
// the QHotkey kit the main program is written against (setShortcut, setRegistered,
// activated). On Linux it stands on liblensctl's X11 key grabber: the combination is grabbed
// on the root window, so it works while another program has the focus; one that another X
// client holds, or a key the keyboard cannot type, is refused. A Keypad modifier selects the
// key-pad key of the same function (Page Down with Keypad is the key-pad's 3).
//
// Create and use hot keys on the main thread: activated is emitted there.
#pragma once

#include <QObject>
#include <Qt>

class QHotkey : public QObject {
    Q_OBJECT
public:
    explicit QHotkey(QObject* parent = nullptr);
    ~QHotkey() override;

    // Replaces the current registration with the new combination (registering it at once
    // when autoRegister); false when the combination cannot be mapped or is refused.
    bool setShortcut(Qt::Key key, Qt::KeyboardModifiers modifiers, bool autoRegister = false);
    // Registers the stored combination, or removes the registration.
    bool setRegistered(bool registered);
    bool isRegistered() const { return m_registered; }
    Qt::Key currentKey() const { return m_key; }
    Qt::KeyboardModifiers currentModifiers() const { return m_modifiers; }

    // The X keysym of a Qt key (0 when there is none); keypad selects the key-pad keysyms.
    static quint32 keysymFor(Qt::Key key, bool keypad);

Q_SIGNALS:
    void activated();

private:
    quint32 m_id;
    Qt::Key m_key = Qt::Key_unknown;
    Qt::KeyboardModifiers m_modifiers;
    bool m_registered = false;
};
