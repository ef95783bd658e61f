/*
 * Turns a Qt key and its modifiers into an X11 key grab and delivers presses as a Qt signal. Every
 * hot key enters a process-wide table under its own id when constructed and leaves it when
 * destroyed, so a press travels as a bare id. The grabber starts with the first registration that
 * has a usable keysym, not at construction. One mutex guards the table, the id counter and the
 * start flags.
 */
#include "QHotkey.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QMap>
#include <QMutex>
#include <QPointer>

#include <lensctl/LensctlHotKeys.h>

#include <X11/keysym.h>

Q_LOGGING_CATEGORY(lcHotkey, "lumi.hotkey")

namespace {

// The process's grabber and the hot keys it serves, by id. Presses arrive on the grabber's
// thread and are passed to the main thread, where the hot key (if it still exists) emits.
struct Registry {
    QMutex lock;
    LensctlHotKeys grabber;
    bool started = false;
    bool startFailed = false;
    quint32 nextId = 1;
    QMap<quint32, QPointer<QHotkey>> hotkeys;

    static Registry& instance()
    {
        static Registry registry;
        return registry;
    }
    // The caller must hold lock: the flags are plain bools and nothing here takes it. A failed
    // start is final for the process, so later calls return false without trying again.
    bool ensureStarted()
    {
        if (started || startFailed) {
            return started;
        }
        started = grabber.start([](uint32_t id) {
            QCoreApplication* app = QCoreApplication::instance();
            if (!app) {
                return;
            }
            // Only the id is captured, because the hot key may be destroyed while this call waits
            // in the queue.
            QMetaObject::invokeMethod(app, [id] {
                Registry& registry = Registry::instance();
                QPointer<QHotkey> hotkey;
                {
                    QMutexLocker locker(&registry.lock);
                    // An id no longer in the map yields a null pointer, so a late press is
                    // dropped.
                    hotkey = registry.hotkeys.value(id);
                }
                // The lock is already released here: a slot may call setRegistered or delete the
                // hot key, and both take this non-recursive mutex. The isRegistered test drops
                // presses queued before the registration was removed.
                if (hotkey && hotkey->isRegistered()) {
                    emit hotkey->activated();
                }
            }, Qt::QueuedConnection);
        });
        if (!started) {
            startFailed = true;
            qCWarning(lcHotkey) << "no X display for global hot keys";
        }
        return started;
    }
};

} // namespace

QHotkey::QHotkey(QObject* parent) : QObject(parent)
{
    Registry& registry = Registry::instance();
    QMutexLocker locker(&registry.lock);
    m_id = registry.nextId++;
    registry.hotkeys.insert(m_id, this);
}

QHotkey::~QHotkey()
{
    Registry& registry = Registry::instance();
    QMutexLocker locker(&registry.lock);
    if (m_registered) {
        registry.grabber.release(m_id);
    }
    registry.hotkeys.remove(m_id);
}

quint32 QHotkey::keysymFor(Qt::Key key, bool keypad)
{
    if (key >= Qt::Key_0 && key <= Qt::Key_9) {
        // Both keysym runs are contiguous: Key_7 gives XK_0 + 7, or XK_KP_0 + 7 with keypad.
        return keypad ? XK_KP_0 + (key - Qt::Key_0) : XK_0 + (key - Qt::Key_0);
    }
    if (keypad) {
        // The navigation keys share the key-pad keys of the digits.
        switch (key) {
        case Qt::Key_Insert: return XK_KP_0;
        case Qt::Key_End: return XK_KP_1;
        case Qt::Key_Down: return XK_KP_2;
        case Qt::Key_PageDown: return XK_KP_3;
        case Qt::Key_Left: return XK_KP_4;
        case Qt::Key_Clear: return XK_KP_5;
        case Qt::Key_Right: return XK_KP_6;
        case Qt::Key_Home: return XK_KP_7;
        case Qt::Key_Up: return XK_KP_8;
        case Qt::Key_PageUp: return XK_KP_9;
        case Qt::Key_Plus: return XK_KP_Add;
        case Qt::Key_Minus: return XK_KP_Subtract;
        case Qt::Key_Asterisk: return XK_KP_Multiply;
        case Qt::Key_Slash: return XK_KP_Divide;
        case Qt::Key_Period: return XK_KP_Decimal;
        case Qt::Key_Enter: return XK_KP_Enter;
        // Other keys fall through to the ordinary mapping, so = with keypad gives the plain =
        // keysym.
        default: break;
        }
    }
    // Must come before the Latin-1 range, which also contains the letters and would yield
    // capitals: Key_C gives XK_a + 2, which is XK_c.
    if (key >= Qt::Key_A && key <= Qt::Key_Z) {
        return XK_a + (key - Qt::Key_A);
    }
    if (key >= Qt::Key_F1 && key <= Qt::Key_F35) {
        return XK_F1 + (key - Qt::Key_F1);
    }
    if (key >= Qt::Key_Space && key <= Qt::Key_AsciiTilde) {
        return quint32(key); // Latin-1 keysyms are the characters themselves
    }
    switch (key) {
    case Qt::Key_Escape: return XK_Escape;
    case Qt::Key_Tab: return XK_Tab;
    case Qt::Key_Backspace: return XK_BackSpace;
    case Qt::Key_Return: return XK_Return;
    case Qt::Key_Enter: return XK_KP_Enter;
    case Qt::Key_Insert: return XK_Insert;
    case Qt::Key_Delete: return XK_Delete;
    case Qt::Key_Home: return XK_Home;
    case Qt::Key_End: return XK_End;
    case Qt::Key_Left: return XK_Left;
    case Qt::Key_Up: return XK_Up;
    case Qt::Key_Right: return XK_Right;
    case Qt::Key_Down: return XK_Down;
    case Qt::Key_PageUp: return XK_Prior;
    case Qt::Key_PageDown: return XK_Next;
    case Qt::Key_Clear: return XK_Clear;
    default: return 0;
    }
}

bool QHotkey::setShortcut(Qt::Key key, Qt::KeyboardModifiers modifiers, bool autoRegister)
{
    // The old grab goes first, since the stored combination is about to change. setRegistered
    // locks the mutex itself, so it must not be held here.
    if (m_registered) {
        setRegistered(false);
    }
    m_key = key;
    m_modifiers = modifiers;
    // Without autoRegister the combination is only stored, and true does not mean it can be
    // mapped.
    return autoRegister ? setRegistered(true) : true;
}

bool QHotkey::setRegistered(bool registered)
{
    Registry& registry = Registry::instance();
    QMutexLocker locker(&registry.lock);
    if (!registered) {
        if (m_registered) {
            registry.grabber.release(m_id);
        }
        m_registered = false;
        return true;
    }
    const quint32 keysym = keysymFor(m_key, m_modifiers.testFlag(Qt::KeypadModifier));
    // The keysym is tested first, so an unmappable key never starts the grabber.
    if (!keysym || !registry.ensureStarted()) {
        qCInfo(lcHotkey) << "cannot map hot key" << Qt::hex << int(m_key) << int(m_modifiers);
        return false;
    }
    // Meta has no meaning here; the grabber takes Shift, Control and Alt.
    m_registered = registry.grabber.grab(m_id, keysym, m_modifiers.testFlag(Qt::ShiftModifier),
                                         m_modifiers.testFlag(Qt::ControlModifier),
                                         m_modifiers.testFlag(Qt::AltModifier));
    if (!m_registered) {
        qCInfo(lcHotkey) << "hot key refused" << Qt::hex << int(m_key) << int(m_modifiers);
    }
    return m_registered;
}
