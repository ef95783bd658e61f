// X11 back end of the screen capture kit, on xcb: every listing and every capture thread has a
// connection of its own, and X errors come back with the request that caused them (no
// process-wide error handler, which would clash with the toolkit's own X connection).
#include "screencapture/ScreenCapture.h"

#include <sys/ipc.h>
#include <sys/shm.h>
#include <xcb/randr.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

namespace screencapture {
namespace {

// A reply or error that xcb allocated, freed with free().
template <typename T>
using XcbPtr = std::unique_ptr<T, decltype(&std::free)>;
template <typename T>
XcbPtr<T> own(T* p)
{
    return XcbPtr<T>(p, &std::free);
}

struct Connection {
    xcb_connection_t* conn = nullptr;
    xcb_screen_t* screen = nullptr;

    Connection()
    {
        int screenNumber = 0;
        conn = xcb_connect(nullptr, &screenNumber);
        if (xcb_connection_has_error(conn)) {
            xcb_disconnect(conn);
            conn = nullptr;
            return;
        }
        xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(conn));
        for (int i = 0; it.rem && i < screenNumber; ++i) {
            xcb_screen_next(&it);
        }
        screen = it.rem ? it.data : nullptr;
    }
    ~Connection()
    {
        if (conn) {
            xcb_disconnect(conn);
        }
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    bool ok() const { return conn && screen; }

    xcb_atom_t atom(const char* name) const
    {
        auto reply = own(xcb_intern_atom_reply(conn, xcb_intern_atom(conn, 1, std::strlen(name), name), nullptr));
        return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    }
};

std::string latin1ToUtf8(const char* data, size_t length)
{
    std::string out;
    for (size_t i = 0; i < length; ++i) {
        const auto c = static_cast<unsigned char>(data[i]);
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

// A text property; an empty text when the window has none.
std::string textProperty(const Connection& c, xcb_window_t window, xcb_atom_t property, xcb_atom_t utf8)
{
    if (property == XCB_ATOM_NONE) {
        return {};
    }
    auto reply = own(xcb_get_property_reply(
        c.conn, xcb_get_property(c.conn, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 4096), nullptr));
    if (!reply || reply->format != 8) {
        return {};
    }
    const auto* data = static_cast<const char*>(xcb_get_property_value(reply.get()));
    const size_t length = static_cast<size_t>(xcb_get_property_value_length(reply.get()));
    // Texts may end in a NUL; keep what comes before it.
    const size_t end = strnlen(data, length);
    if (reply->type == XCB_ATOM_STRING) {
        return latin1ToUtf8(data, end);
    }
    if (reply->type == utf8) {
        return std::string(data, end);
    }
    return {};
}

// The class part of WM_CLASS ("instance\0class\0"), or the instance where no class is given.
std::string windowClass(const Connection& c, xcb_window_t window)
{
    auto reply = own(xcb_get_property_reply(
        c.conn, xcb_get_property(c.conn, 0, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 1024), nullptr));
    if (!reply || reply->format != 8) {
        return {};
    }
    const auto* data = static_cast<const char*>(xcb_get_property_value(reply.get()));
    const size_t length = static_cast<size_t>(xcb_get_property_value_length(reply.get()));
    const size_t instanceEnd = strnlen(data, length);
    if (instanceEnd + 1 < length) {
        const char* cls = data + instanceEnd + 1;
        const size_t classLength = strnlen(cls, length - instanceEnd - 1);
        if (classLength > 0) {
            return latin1ToUtf8(cls, classLength);
        }
    }
    return latin1ToUtf8(data, instanceEnd);
}

std::vector<xcb_window_t> candidateWindows(const Connection& c)
{
    std::vector<xcb_window_t> out;
    const xcb_atom_t clientList = c.atom("_NET_CLIENT_LIST");
    if (clientList != XCB_ATOM_NONE) {
        auto reply = own(xcb_get_property_reply(
            c.conn, xcb_get_property(c.conn, 0, c.screen->root, clientList, XCB_ATOM_WINDOW, 0, 65536), nullptr));
        if (reply && reply->format == 32 && reply->type == XCB_ATOM_WINDOW) {
            const auto* ids = static_cast<const xcb_window_t*>(xcb_get_property_value(reply.get()));
            out.assign(ids, ids + xcb_get_property_value_length(reply.get()) / 4);
            return out;
        }
    }
    // No window manager: the top-level windows themselves.
    auto tree = own(xcb_query_tree_reply(c.conn, xcb_query_tree(c.conn, c.screen->root), nullptr));
    if (tree) {
        const xcb_window_t* children = xcb_query_tree_children(tree.get());
        out.assign(children, children + xcb_query_tree_children_length(tree.get()));
    }
    return out;
}

bool describeWindow(const Connection& c, xcb_window_t id, xcb_atom_t netWmName, xcb_atom_t utf8, Window& out)
{
    auto attributes =
        own(xcb_get_window_attributes_reply(c.conn, xcb_get_window_attributes(c.conn, id), nullptr));
    if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE
        || attributes->_class != XCB_WINDOW_CLASS_INPUT_OUTPUT) {
        return false;
    }
    auto geometry = own(xcb_get_geometry_reply(c.conn, xcb_get_geometry(c.conn, id), nullptr));
    if (!geometry) {
        return false;
    }
    std::string title = textProperty(c, id, netWmName, utf8);
    if (title.empty()) {
        title = textProperty(c, id, XCB_ATOM_WM_NAME, utf8);
    }
    std::string owner = windowClass(c, id);
    if (title.empty() || owner.empty()) {
        return false;
    }
    auto position = own(xcb_translate_coordinates_reply(
        c.conn, xcb_translate_coordinates(c.conn, id, c.screen->root, 0, 0), nullptr));
    out.id = id;
    out.x = position ? position->dst_x : geometry->x;
    out.y = position ? position->dst_y : geometry->y;
    out.width = geometry->width;
    out.height = geometry->height;
    out.title = cutUtf8(title, kMaxTextBytes);
    out.owner = cutUtf8(owner, kMaxTextBytes);
    return true;
}

std::vector<Window> listWindowsOn(const Connection& c)
{
    std::vector<Window> windows;
    if (!c.ok()) {
        return windows;
    }
    const xcb_atom_t netWmName = c.atom("_NET_WM_NAME");
    const xcb_atom_t utf8 = c.atom("UTF8_STRING");
    for (xcb_window_t id : candidateWindows(c)) {
        Window window;
        if (describeWindow(c, id, netWmName, utf8, window)) {
            windows.push_back(std::move(window));
        }
    }
    return windows;
}

std::string atomName(const Connection& c, xcb_atom_t atom)
{
    auto reply = own(xcb_get_atom_name_reply(c.conn, xcb_get_atom_name(c.conn, atom), nullptr));
    if (!reply) {
        return {};
    }
    return std::string(xcb_get_atom_name_name(reply.get()), xcb_get_atom_name_name_length(reply.get()));
}

// withNames: the capture loop checks its monitor every picture and needs no names.
std::vector<Monitor> listMonitorsOn(const Connection& c, bool withNames = true)
{
    std::vector<Monitor> monitors;
    if (!c.ok()) {
        return monitors;
    }
    const xcb_query_extension_reply_t* randr = xcb_get_extension_data(c.conn, &xcb_randr_id);
    if (randr && randr->present) {
        auto version = own(xcb_randr_query_version_reply(c.conn, xcb_randr_query_version(c.conn, 1, 5), nullptr));
        if (version && (version->major_version > 1 || version->minor_version >= 5)) {
            auto reply = own(xcb_randr_get_monitors_reply(c.conn, xcb_randr_get_monitors(c.conn, c.screen->root, 1),
                                                          nullptr));
            if (reply) {
                xcb_randr_monitor_info_iterator_t it = xcb_randr_get_monitors_monitors_iterator(reply.get());
                for (int index = 0; it.rem; xcb_randr_monitor_info_next(&it), ++index) {
                    const xcb_randr_monitor_info_t* info = it.data;
                    if (info->width == 0 || info->height == 0) {
                        continue; // an inactive monitor
                    }
                    Monitor monitor;
                    monitor.id = static_cast<int>(info->name);
                    monitor.index = static_cast<int>(monitors.size());
                    if (withNames) {
                        monitor.name = cutUtf8(atomName(c, info->name), kMaxTextBytes);
                    }
                    monitor.width = info->width;
                    monitor.height = info->height;
                    monitor.offsetX = info->x;
                    monitor.offsetY = info->y;
                    monitors.push_back(std::move(monitor));
                }
                return monitors;
            }
        }
    }
    // Without RandR monitors the whole screen is the one monitor.
    Monitor whole;
    whole.name = "screen";
    whole.width = c.screen->width_in_pixels;
    whole.height = c.screen->height_in_pixels;
    monitors.push_back(whole);
    return monitors;
}

// The picture reader of one capture thread: shared memory where offered, plain GetImage
// otherwise. The memory grows to the largest picture asked for.
class Grabber {
public:
    explicit Grabber(const Connection& c) : m_c(c)
    {
        const xcb_query_extension_reply_t* shm = xcb_get_extension_data(c.conn, &xcb_shm_id);
        m_useShm = shm && shm->present;
    }
    ~Grabber() { releaseShm(); }
    Grabber(const Grabber&) = delete;
    Grabber& operator=(const Grabber&) = delete;

    enum class Result { Ok, Skip, Gone };

    // Reads w x h pixels at (x, y) of the drawable.
    Result grab(xcb_drawable_t drawable, int x, int y, int w, int h, Image& image)
    {
        const size_t bytes = static_cast<size_t>(w) * static_cast<size_t>(h) * 4;
        if (m_useShm && ensureShm(bytes)) {
            xcb_generic_error_t* error = nullptr;
            auto reply = own(xcb_shm_get_image_reply(
                m_c.conn,
                xcb_shm_get_image(m_c.conn, drawable, static_cast<int16_t>(x), static_cast<int16_t>(y),
                                  static_cast<uint16_t>(w), static_cast<uint16_t>(h), ~0U,
                                  XCB_IMAGE_FORMAT_Z_PIXMAP, m_seg, 0),
                &error));
            if (error) {
                return classify(own(error));
            }
            if (!reply || !depthOk(reply->depth) || reply->size < bytes) {
                return Result::Skip;
            }
            image = Image{w, h, m_shmAddress, w * 4};
            return Result::Ok;
        }
        xcb_generic_error_t* error = nullptr;
        m_plain = own(xcb_get_image_reply(m_c.conn,
                                          xcb_get_image(m_c.conn, XCB_IMAGE_FORMAT_Z_PIXMAP, drawable,
                                                        static_cast<int16_t>(x), static_cast<int16_t>(y),
                                                        static_cast<uint16_t>(w), static_cast<uint16_t>(h), ~0U),
                                          &error));
        if (error) {
            return classify(own(error));
        }
        if (!m_plain || !depthOk(m_plain->depth)
            || static_cast<size_t>(xcb_get_image_data_length(m_plain.get())) < bytes) {
            return Result::Skip;
        }
        image = Image{w, h, xcb_get_image_data(m_plain.get()), w * 4};
        return Result::Ok;
    }

private:
    static Result classify(const XcbPtr<xcb_generic_error_t>& error)
    {
        // A window or pixmap that no longer exists ends the capture; anything else (a window
        // partly off the screen, being unmapped for a moment) skips this picture.
        return error->error_code == XCB_WINDOW || error->error_code == XCB_DRAWABLE ? Result::Gone : Result::Skip;
    }

    // Only depths whose pixels take 32 bits hold the 4-byte layout the callback promises.
    bool depthOk(uint8_t depth) const
    {
        xcb_format_iterator_t it = xcb_setup_pixmap_formats_iterator(xcb_get_setup(m_c.conn));
        for (; it.rem; xcb_format_next(&it)) {
            if (it.data->depth == depth) {
                return it.data->bits_per_pixel == 32;
            }
        }
        return false;
    }

    bool ensureShm(size_t bytes)
    {
        if (m_shmAddress && m_shmSize >= bytes) {
            return true;
        }
        releaseShm();
        const int id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
        if (id < 0) {
            m_useShm = false;
            return false;
        }
        void* address = shmat(id, nullptr, 0);
        if (address == reinterpret_cast<void*>(-1)) {
            shmctl(id, IPC_RMID, nullptr);
            m_useShm = false;
            return false;
        }
        m_seg = xcb_generate_id(m_c.conn);
        xcb_generic_error_t* error = xcb_request_check(m_c.conn, xcb_shm_attach_checked(m_c.conn, m_seg, id, 0));
        // Marked for removal at once: the segment goes away with the last detach, even after a crash.
        shmctl(id, IPC_RMID, nullptr);
        if (error) {
            std::free(error);
            shmdt(address);
            m_useShm = false;
            return false;
        }
        m_shmAddress = static_cast<uint8_t*>(address);
        m_shmSize = bytes;
        return true;
    }

    void releaseShm()
    {
        if (!m_shmAddress) {
            return;
        }
        xcb_shm_detach(m_c.conn, m_seg);
        xcb_flush(m_c.conn);
        shmdt(m_shmAddress);
        m_shmAddress = nullptr;
        m_shmSize = 0;
    }

    const Connection& m_c;
    bool m_useShm = false;
    xcb_shm_seg_t m_seg = 0;
    uint8_t* m_shmAddress = nullptr;
    size_t m_shmSize = 0;
    XcbPtr<xcb_get_image_reply_t> m_plain{nullptr, &std::free};
};

// What one capture thread follows: a window by id, or a monitor by id.
struct Target {
    bool isWindow = true;
    uint32_t windowId = 0;
    int monitorId = 0;
};

class ThreadCapture : public CaptureManager {
public:
    ThreadCapture(std::function<bool(Target&)> choose, FrameCallback onFrame, LostCallback onLost)
        : m_choose(std::move(choose)), m_onFrame(std::move(onFrame)), m_onLost(std::move(onLost))
    {
        m_thread = std::thread([this] { run(); });
    }
    ~ThreadCapture() override
    {
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_stop = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }
    void setFrameInterval(std::chrono::milliseconds interval) override
    {
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_interval = interval;
        }
        m_wake.notify_all();
    }
    void pause() override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_paused = true;
    }
    void resume() override
    {
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_paused = false;
        }
        m_wake.notify_all();
    }

private:
    void run()
    {
        Connection c;
        Target target;
        if (!c.ok() || !m_choose(target)) {
            return; // nothing to capture: the thread ends quietly
        }
        Grabber grabber(c);
        auto next = std::chrono::steady_clock::now();
        for (;;) {
            {
                std::unique_lock<std::mutex> lock(m_lock);
                m_wake.wait_until(lock, next, [this] { return m_stop; });
                if (m_stop) {
                    return;
                }
                next += m_interval;
                const auto now = std::chrono::steady_clock::now();
                if (next < now) {
                    next = now; // fell behind: no burst of catch-up grabs
                }
                if (m_paused) {
                    continue;
                }
            }
            if (!grabOnce(c, grabber, target)) {
                if (m_onLost) {
                    m_onLost();
                }
                return;
            }
        }
    }

    // False when the target is gone.
    bool grabOnce(const Connection& c, Grabber& grabber, const Target& target)
    {
        Image image;
        Grabber::Result result;
        if (target.isWindow) {
            xcb_generic_error_t* error = nullptr;
            auto geometry = own(xcb_get_geometry_reply(c.conn, xcb_get_geometry(c.conn, target.windowId), &error));
            if (error) {
                std::free(error);
                return false;
            }
            if (!geometry || geometry->width == 0 || geometry->height == 0) {
                return true;
            }
            result = grabber.grab(target.windowId, 0, 0, geometry->width, geometry->height, image);
        } else {
            const Monitor* found = nullptr;
            const std::vector<Monitor> monitors = listMonitorsOn(c, false);
            for (const Monitor& m : monitors) {
                if (m.id == target.monitorId) {
                    found = &m;
                    break;
                }
            }
            if (!found) {
                return false;
            }
            result = grabber.grab(c.screen->root, found->offsetX, found->offsetY, found->width, found->height, image);
        }
        if (result == Grabber::Result::Gone) {
            return false;
        }
        if (result == Grabber::Result::Ok && m_onFrame) {
            m_onFrame(image);
        }
        return true;
    }

    std::function<bool(Target&)> m_choose;
    FrameCallback m_onFrame;
    LostCallback m_onLost;
    std::mutex m_lock;
    std::condition_variable m_wake;
    bool m_stop = false;
    bool m_paused = false;
    std::chrono::milliseconds m_interval{40};
    std::thread m_thread;
};

} // namespace

std::string cutUtf8(const std::string& text, size_t maxBytes)
{
    if (text.size() <= maxBytes) {
        return text;
    }
    size_t end = maxBytes;
    // Step back over continuation bytes to the start of the character that would be split.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) {
        --end;
    }
    return text.substr(0, end);
}

std::vector<Window> listWindows()
{
    Connection c;
    return listWindowsOn(c);
}

std::vector<Monitor> listMonitors()
{
    Connection c;
    return listMonitorsOn(c);
}

std::shared_ptr<CaptureManager> startWindowCapture(WindowChooser chooser, FrameCallback onFrame, LostCallback onLost)
{
    auto choose = [chooser = std::move(chooser)](Target& target) {
        const std::vector<Window> chosen = chooser();
        if (chosen.empty()) {
            return false;
        }
        target.isWindow = true;
        target.windowId = chosen.front().id;
        return true;
    };
    return std::make_shared<ThreadCapture>(std::move(choose), std::move(onFrame), std::move(onLost));
}

std::shared_ptr<CaptureManager> startMonitorCapture(MonitorChooser chooser, FrameCallback onFrame,
                                                    LostCallback onLost)
{
    auto choose = [chooser = std::move(chooser)](Target& target) {
        const std::vector<Monitor> chosen = chooser();
        if (chosen.empty()) {
            return false;
        }
        target.isWindow = false;
        target.monitorId = chosen.front().id;
        return true;
    };
    return std::make_shared<ThreadCapture>(std::move(choose), std::move(onFrame), std::move(onLost));
}

} // namespace screencapture
