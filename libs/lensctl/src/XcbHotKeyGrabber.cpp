// Global hot keys on X11: passive key grabs on the root window through xcb, with XKB's
// detectable auto-repeat so that a held key is one press and one release. Each grab is made
// with and without Caps Lock and Num Lock, so the lock keys do not disturb the hot keys.
// Wayland offers no global hot keys: there registration fails.
#include "KeyCodes.h"
#include "KzqHotKey.h"
#include "SystemServices.h"

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
// xkb.h names a member "explicit", a C++ keyword.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit

#include <X11/keysym.h>

#include <cstdlib>
#include <map>
#include <mutex>
#include <poll.h>
#include <set>
#include <sys/eventfd.h>
#include <thread>
#include <unistd.h>

namespace lensctl {
namespace {

// Callers register keys under an id, while a worker thread started by start() waits for X events
// and passes presses and releases to the handler with that id. Both sides share the connection,
// the key symbol table and the grab list, so mutex_ is taken around their use of the symbols and
// grabs. Registration and key texts need a running connection and fail or come back empty without
// one.
class XcbHotKeyGrabber : public HotKeyGrabber {
public:
    ~XcbHotKeyGrabber() override { stop(); }

    bool start(Handler handler) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // A second start keeps the running connection and its first handler; the new handler is
        // dropped.
        if (connection_)
            return true;
        int screenNumber = 0;
        xcb_connection_t* connection = xcb_connect(nullptr, &screenNumber);
        if (!connection || xcb_connection_has_error(connection)) {
            // xcb hands back a connection object even when connecting failed, and that object
            // still has to be released.
            if (connection)
                xcb_disconnect(connection);
            return false;
        }
        // The display string may name a screen other than the first, and hot keys must be grabbed
        // on that screen's root window.
        xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection));
        for (int i = 0; i < screenNumber && it.rem; ++i)
            xcb_screen_next(&it);
        if (!it.rem) {
            xcb_disconnect(connection);
            return false;
        }
        // The helpers below work on the members, so the connection and symbols must be set before
        // them, and everything the worker reads before the thread starts.
        connection_ = connection;
        root_ = it.data->root;
        symbols_ = xcb_key_symbols_alloc(connection_);
        enableDetectableAutoRepeat();
        numLockMask_ = findNumLockMask();
        handler_ = std::move(handler);
        wakeFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        xcb_flush(connection_);
        thread_ = std::thread([this] { run(); });
        return true;
    }

    void stop() override
    {
        // The thread is moved into a local so that it can be joined after the lock is released.
        // run() takes mutex_ on every pass, so joining while holding it would deadlock.
        std::thread thread;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (!connection_)
                return;
            stop_ = true;
            // Makes wakeFd_ readable, which ends the worker's endless poll even when no X event
            // arrives.
            const uint64_t one = 1;
            (void)!write(wakeFd_, &one, sizeof one);
            thread.swap(thread_);
        }
        if (thread.joinable() && thread.get_id() != std::this_thread::get_id())
            thread.join();
        else if (thread.joinable())
            thread.detach();
        std::lock_guard<std::mutex> lock(mutex_);
        for (const auto& [id, grab] : grabs_)
            ungrab(grab);
        grabs_.clear();
        xcb_key_symbols_free(symbols_);
        xcb_disconnect(connection_);
        close(wakeFd_);
        connection_ = nullptr;
        symbols_ = nullptr;
        wakeFd_ = -1;
        stop_ = false;
    }

    bool registerHotKey(uint16_t keyCode, uint32_t carbonModifiers, uint32_t id) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!connection_)
            return false;
        const uint32_t keysym = keysymForKeyCode(keyCode);
        if (!keysym)
            return false;
        // The list is allocated by xcb and ends with XCB_NO_SYMBOL; a first entry of that value
        // means no key on this layout produces the symbol. Only the first key is grabbed.
        xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols_, keysym);
        if (!codes || codes[0] == XCB_NO_SYMBOL) {
            free(codes);
            return false;
        }
        Grab grab{codes[0], modifiersFor(carbonModifiers)};
        free(codes);
        std::vector<xcb_void_cookie_t> cookies;
        for (uint16_t variant : lockVariants())
            cookies.push_back(xcb_grab_key_checked(connection_, 1, root_, uint16_t(grab.modifiers | variant),
                                                   grab.keycode, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        bool refused = false;
        // All grabs are sent before the first answer is awaited. Each cookie is checked even after
        // a refusal, because its error is kept for this call to collect.
        for (xcb_void_cookie_t cookie : cookies) {
            if (xcb_generic_error_t* error = xcb_request_check(connection_, cookie)) {
                refused = true;
                free(error);
            }
        }
        if (refused) {
            // Taken by another program: give back what was grabbed.
            ungrab(grab);
            return false;
        }
        grabs_[id] = grab;
        return true;
    }

    void unregisterHotKey(uint32_t id) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = grabs_.find(id);
        if (it == grabs_.end())
            return;
        if (connection_)
            ungrab(it->second);
        grabs_.erase(it);
    }

    QString keyText(uint16_t keyCode, uint32_t carbonModifiers) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!connection_)
            return QString();
        const uint32_t keysym = keysymForKeyCode(keyCode);
        xcb_keycode_t* codes = keysym ? xcb_key_symbols_get_keycode(symbols_, keysym) : nullptr;
        if (!codes || codes[0] == XCB_NO_SYMBOL) {
            free(codes);
            return QString();
        }
        // Column 1 holds the shifted symbol of a key, column 0 the plain one; other modifiers do
        // not change the text.
        const xcb_keysym_t typed =
            xcb_key_symbols_get_keysym(symbols_, codes[0], (carbonModifiers & kCarbonShiftKey) ? 1 : 0);
        free(codes);
        return textForKeysym(typed ? typed : keysym);
    }

private:
    struct Grab {
        xcb_keycode_t keycode;
        uint16_t modifiers;
    };

    // One modifier key in the three sets of flags: Carbon's (the hot key's), the X server's
    // (the grab's and the event's), Cocoa's (the handler's). Command is Control here.
    struct Modifier {
        uint32_t carbon;
        uint16_t xcb;
        uint64_t cocoa;
    };
    // One table serves both directions: a hot key with Command and Shift is grabbed as Control and
    // Shift (0x04 | 0x01 = 0x05), and an event with that state is reported as Command and Shift
    // again.
    static constexpr Modifier kModifiers[] = {
        {kCarbonCmdKey, XCB_MOD_MASK_CONTROL, kCommandKeyMask},  {kCarbonShiftKey, XCB_MOD_MASK_SHIFT, kShiftKeyMask},
        {kCarbonAlphaLock, XCB_MOD_MASK_LOCK, kCapsLockKeyMask}, {kCarbonOptionKey, XCB_MOD_MASK_1, kAlternateKeyMask},
        {kCarbonControlKey, XCB_MOD_MASK_4, kControlKeyMask},
    };

    static uint16_t modifiersFor(uint32_t carbon)
    {
        uint16_t mods = 0;
        for (const Modifier& m : kModifiers)
            if (carbon & m.carbon)
                mods |= m.xcb;
        return mods;
    }

    static uint64_t cocoaFlags(uint16_t state)
    {
        uint64_t flags = 0;
        for (const Modifier& m : kModifiers)
            if (state & m.xcb)
                flags |= m.cocoa;
        return flags;
    }

    // X matches a grab's modifiers exactly, so each lock state needs its own grab. With Num Lock
    // on Mod2 (0x10), a Control hot key (0x04) is grabbed as 0x04, 0x06, 0x14 and 0x16.
    std::vector<uint16_t> lockVariants() const
    {
        return {0, XCB_MOD_MASK_LOCK, numLockMask_, uint16_t(XCB_MOD_MASK_LOCK | numLockMask_)};
    }

    void ungrab(const Grab& grab)
    {
        for (uint16_t variant : lockVariants())
            xcb_ungrab_key(connection_, grab.keycode, root_, uint16_t(grab.modifiers | variant));
        // The ungrab requests have no reply to wait for, so without a flush they could sit in the
        // output buffer.
        xcb_flush(connection_);
    }

    void enableDetectableAutoRepeat()
    {
        // XKB must be negotiated on each connection before its other requests may be used. Without
        // it this step is skipped, and a held key arrives as repeated release and press pairs.
        xcb_xkb_use_extension_reply_t* use =
            xcb_xkb_use_extension_reply(connection_, xcb_xkb_use_extension(connection_, 1, 0), nullptr);
        const bool supported = use && use->supported;
        free(use);
        if (!supported)
            return;
        const uint32_t flag = XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT;
        free(xcb_xkb_per_client_flags_reply(
            connection_,
            xcb_xkb_per_client_flags(connection_, XCB_XKB_ID_USE_CORE_KBD, flag, flag, 0, 0, 0),
            nullptr));
    }

    uint16_t findNumLockMask()
    {
        // Mod2 is the usual place of Num Lock and stays the answer when the key or the mapping
        // cannot be read.
        uint16_t mask = XCB_MOD_MASK_2;
        xcb_keycode_t* numLock = xcb_key_symbols_get_keycode(symbols_, XK_Num_Lock);
        xcb_get_modifier_mapping_reply_t* reply =
            xcb_get_modifier_mapping_reply(connection_, xcb_get_modifier_mapping(connection_), nullptr);
        if (numLock && reply) {
            const xcb_keycode_t* map = xcb_get_modifier_mapping_keycodes(reply);
            // The mapping is eight rows, one per modifier, of keycodes_per_modifier keys. With 4
            // keys per row, a match at index 16 lies in row 4, giving 1 << 4 = 0x10, which is
            // Mod2.
            for (int mod = 0; mod < 8; ++mod)
                for (int k = 0; k < reply->keycodes_per_modifier; ++k)
                    if (map[mod * reply->keycodes_per_modifier + k] == numLock[0])
                        mask = uint16_t(1u << mod);
        }
        free(reply);
        free(numLock);
        return mask;
    }

    void run()
    {
        const int xfd = xcb_get_file_descriptor(connection_);
        for (;;) {
            pollfd fds[2] = {{xfd, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
            poll(fds, 2, -1);
            {
                std::lock_guard<std::mutex> lock(mutex_);
                if (stop_ || xcb_connection_has_error(connection_))
                    return;
            }
            while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
                handle(event);
                free(event);
            }
        }
    }

    void handle(xcb_generic_event_t* event)
    {
        // The top bit only marks events sent by another client, so it is masked off before
        // comparing types.
        const uint8_t type = event->response_type & 0x7f;
        if (type == XCB_MAPPING_NOTIFY) {
            std::lock_guard<std::mutex> lock(mutex_);
            xcb_refresh_keyboard_mapping(symbols_, reinterpret_cast<xcb_mapping_notify_event_t*>(event));
            return;
        }
        if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE)
            return;
        // Press and release events have the same layout in xcb, so one type serves both.
        auto* key = reinterpret_cast<xcb_key_press_event_t*>(event);
        uint32_t id = 0;
        bool found = false;
        const bool press = type == XCB_KEY_PRESS;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // Leaves only the modifiers a grab is compared by: the lock bits go, and 0xff cuts off
            // the pointer button bits. Control with Num Lock and the left button, 0x114, becomes
            // 0x04.
            const uint16_t relevant = uint16_t(key->state & ~(XCB_MOD_MASK_LOCK | numLockMask_) & 0xff);
            if (press) {
                if (held_.count(key->detail))
                    return;  // auto-repeat of a held key
                for (const auto& [grabId, grab] : grabs_) {
                    if (grab.keycode == key->detail && grab.modifiers == relevant) {
                        id = grabId;
                        found = true;
                        held_[key->detail] = grabId;
                    }
                }
            } else {
                // A release is matched by key alone, not by modifiers, so letting go of Control
                // before the letter still ends the hot key that the press began.
                auto it = held_.find(key->detail);
                if (it != held_.end()) {
                    id = it->second;
                    found = true;
                    held_.erase(it);
                }
            }
        }
        // Called after the lock is released, so the handler can register or unregister keys
        // without deadlocking on mutex_. The server's milliseconds become seconds: 12345 is passed
        // as 12.345.
        if (found && handler_)
            handler_(id, press, cocoaFlags(key->state), key->time / 1000.0);
    }

    std::mutex mutex_;
    xcb_connection_t* connection_ = nullptr;
    xcb_window_t root_ = 0;
    xcb_key_symbols_t* symbols_ = nullptr;
    uint16_t numLockMask_ = XCB_MOD_MASK_2;
    int wakeFd_ = -1;
    bool stop_ = false;
    std::thread thread_;
    Handler handler_;
    std::map<uint32_t, Grab> grabs_;
    // Pressed key to the id it triggered, from press to release; it filters repeats and pairs each
    // release with its press.
    std::map<xcb_keycode_t, uint32_t> held_;
};

}  // namespace

std::unique_ptr<HotKeyGrabber> createXcbHotKeyGrabber()
{
    return std::make_unique<XcbHotKeyGrabber>();
}

}  // namespace lensctl
