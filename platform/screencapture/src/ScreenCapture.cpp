// X11 back end of the screen capture kit, on xcb: every listing and every capture thread has a
// connection of its own, and X errors come back with the request that caused them (no
// process-wide error handler, which would clash with the toolkit's own X connection).
#include "screencapture/ScreenCapture.h"

#include <sys/ipc.h>
#include <sys/shm.h>
#include <xcb/damage.h>
#include <xcb/randr.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

namespace screencapture {
namespace {

std::mutex g_logLock;
LogHandler g_log;

// Reports a fallback once per process (each flag on its own).
void logOnce(std::atomic<bool>& reported, const std::string& text)
{
    if (reported.exchange(true)) {
        return;
    }
    std::lock_guard<std::mutex> lock(g_logLock);
    if (g_log) {
        g_log(text);
    }
}
std::atomic<bool> g_reportedNoShm{false};
std::atomic<bool> g_reportedNoDamage{false};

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
// otherwise. The shared memory holds the last picture whole and grows to the largest asked for.
class Grabber {
public:
    explicit Grabber(const Connection& c) : m_c(c)
    {
        const xcb_query_extension_reply_t* shm = xcb_get_extension_data(c.conn, &xcb_shm_id);
        m_useShm = shm && shm->present;
        if (!m_useShm) {
            logOnce(g_reportedNoShm, "the X server offers no shared memory (MIT-SHM): pictures are read with GetImage");
        }
    }
    ~Grabber() { releaseShm(); }
    Grabber(const Grabber&) = delete;
    Grabber& operator=(const Grabber&) = delete;

    enum class Result { Ok, Skip, Gone };

    // Reads w x h pixels at (x, y) of the drawable, whole.
    Result grab(xcb_drawable_t drawable, int x, int y, int w, int h, Image& image)
    {
        const size_t bytes = static_cast<size_t>(w) * static_cast<size_t>(h) * 4;
        if (m_useShm && ensureShm(bytes)) {
            const Result result = shmGrab(drawable, x, y, w, h, 0);
            if (result == Result::Ok) {
                shmImage(w, h, image);
                image.changed.assign(1, Rect{0, 0, w, h});
            }
            return result;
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
        image.width = w;
        image.height = h;
        image.data = xcb_get_image_data(m_plain.get());
        image.rowStride = w * 4;
        image.changed.assign(1, Rect{0, 0, w, h});
        return Result::Ok;
    }

    // Reads the rows [top, top + rows) of the w x h picture at (x, y) into their place in the
    // shared memory, whose other rows keep the picture read before (same drawable and size).
    Result grabRows(xcb_drawable_t drawable, int x, int y, int w, int top, int rows)
    {
        return shmGrab(drawable, x, y + top, w, rows, static_cast<uint32_t>(top) * static_cast<uint32_t>(w) * 4);
    }

    // The picture in the shared memory.
    void shmImage(int w, int h, Image& image) const
    {
        image.width = w;
        image.height = h;
        image.data = m_shmAddress;
        image.rowStride = w * 4;
    }

    bool usesShm() const { return m_useShm; }

private:
    Result shmGrab(xcb_drawable_t drawable, int x, int y, int w, int h, uint32_t offset)
    {
        xcb_generic_error_t* error = nullptr;
        auto reply = own(xcb_shm_get_image_reply(
            m_c.conn,
            xcb_shm_get_image(m_c.conn, drawable, static_cast<int16_t>(x), static_cast<int16_t>(y),
                              static_cast<uint16_t>(w), static_cast<uint16_t>(h), ~0U, XCB_IMAGE_FORMAT_Z_PIXMAP,
                              m_seg, offset),
            &error));
        if (error) {
            return classify(own(error));
        }
        if (!reply || !depthOk(reply->depth) || reply->size < static_cast<size_t>(w) * static_cast<size_t>(h) * 4) {
            return Result::Skip;
        }
        return Result::Ok;
    }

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
            logOnce(g_reportedNoShm, "the X server refuses our shared memory (MIT-SHM): pictures are read with GetImage");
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

// What changed on the screen since the last look: a DAMAGE object on the root window (which
// collects the drawing of every window on it) repaired into an XFixes region each time.
class DamageTracker {
public:
    explicit DamageTracker(const Connection& c) : m_c(c)
    {
        const xcb_query_extension_reply_t* damage = xcb_get_extension_data(c.conn, &xcb_damage_id);
        const xcb_query_extension_reply_t* fixes = xcb_get_extension_data(c.conn, &xcb_xfixes_id);
        if (!damage || !damage->present || !fixes || !fixes->present) {
            logOnce(g_reportedNoDamage, "the X server tracks no damage (DAMAGE, XFixes): every picture is read whole");
            return;
        }
        // Both extensions answer only clients that have told their version first.
        auto fixesVersion = own(xcb_xfixes_query_version_reply(c.conn, xcb_xfixes_query_version(c.conn, 2, 0), nullptr));
        auto damageVersion = own(xcb_damage_query_version_reply(c.conn, xcb_damage_query_version(c.conn, 1, 1), nullptr));
        if (!fixesVersion || fixesVersion->major_version < 2 || !damageVersion) {
            logOnce(g_reportedNoDamage, "the X server tracks no damage (DAMAGE, XFixes): every picture is read whole");
            return;
        }
        m_region = xcb_generate_id(c.conn);
        xcb_xfixes_create_region(c.conn, m_region, 0, nullptr);
        m_damage = xcb_generate_id(c.conn);
        xcb_generic_error_t* error = xcb_request_check(
            c.conn, xcb_damage_create_checked(c.conn, m_damage, c.screen->root, XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY));
        if (error) {
            std::free(error);
            xcb_xfixes_destroy_region(c.conn, m_region);
            logOnce(g_reportedNoDamage, "the X server tracks no damage (DAMAGE, XFixes): every picture is read whole");
            return;
        }
        m_ok = true;
    }
    ~DamageTracker()
    {
        if (m_ok) {
            xcb_damage_destroy(m_c.conn, m_damage);
            xcb_xfixes_destroy_region(m_c.conn, m_region);
            xcb_flush(m_c.conn);
        }
    }
    DamageTracker(const DamageTracker&) = delete;
    DamageTracker& operator=(const DamageTracker&) = delete;

    bool ok() const { return m_ok; }

    // The rectangles of the root window drawn since the last call (or since the start); what
    // is drawn after this call is in the next one. False when the server did not answer.
    bool take(std::vector<Rect>& out)
    {
        out.clear();
        xcb_damage_subtract(m_c.conn, m_damage, XCB_NONE, m_region);
        auto reply = own(xcb_xfixes_fetch_region_reply(m_c.conn, xcb_xfixes_fetch_region(m_c.conn, m_region), nullptr));
        // The notifications (one each time the damage stops being empty) carry nothing the
        // region does not: dropped, so that they do not pile up.
        while (xcb_generic_event_t* event = xcb_poll_for_event(m_c.conn)) {
            std::free(event);
        }
        if (!reply) {
            return false;
        }
        const xcb_rectangle_t* rects = xcb_xfixes_fetch_region_rectangles(reply.get());
        const int count = xcb_xfixes_fetch_region_rectangles_length(reply.get());
        out.reserve(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) {
            out.push_back(Rect{rects[i].x, rects[i].y, rects[i].width, rects[i].height});
        }
        return true;
    }

private:
    const Connection& m_c;
    bool m_ok = false;
    xcb_damage_damage_t m_damage = 0;
    xcb_xfixes_region_t m_region = 0;
};

// The parts of `damaged` (root coordinates) inside the area (x, y, w, h) of the root window,
// in the area's coordinates. Many small rectangles become their bounding box.
std::vector<Rect> changedWithin(const std::vector<Rect>& damaged, int x, int y, int w, int h)
{
    constexpr size_t kMostRectangles = 64;
    std::vector<Rect> out;
    for (const Rect& r : damaged) {
        const int left = std::max(r.x, x);
        const int top = std::max(r.y, y);
        const int right = std::min(r.x + r.width, x + w);
        const int bottom = std::min(r.y + r.height, y + h);
        if (left < right && top < bottom) {
            out.push_back(Rect{left - x, top - y, right - left, bottom - top});
        }
    }
    if (out.size() > kMostRectangles) {
        Rect box = out.front();
        for (const Rect& r : out) {
            const int right = std::max(box.x + box.width, r.x + r.width);
            const int bottom = std::max(box.y + box.height, r.y + r.height);
            box.x = std::min(box.x, r.x);
            box.y = std::min(box.y, r.y);
            box.width = right - box.x;
            box.height = bottom - box.y;
        }
        out.assign(1, box);
    }
    return out;
}

// The row ranges [first, second) the rectangles cover, in order and merged.
std::vector<std::pair<int, int>> rowBands(const std::vector<Rect>& rects)
{
    std::vector<std::pair<int, int>> bands;
    for (const Rect& r : rects) {
        bands.emplace_back(r.y, r.y + r.height);
    }
    std::sort(bands.begin(), bands.end());
    std::vector<std::pair<int, int>> merged;
    for (const auto& band : bands) {
        if (!merged.empty() && band.first <= merged.back().second) {
            merged.back().second = std::max(merged.back().second, band.second);
        } else {
            merged.push_back(band);
        }
    }
    return merged;
}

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
        DamageTracker damage(c);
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
            if (!grabOnce(c, grabber, damage, target)) {
                if (m_onLost) {
                    m_onLost();
                }
                return;
            }
        }
    }

    // False when the target is gone.
    bool grabOnce(const Connection& c, Grabber& grabber, DamageTracker& damage, const Target& target)
    {
        // Where the target lies: the drawable to read, the area in it, and that area's place on
        // the root window (where the damage is reported).
        xcb_drawable_t drawable = c.screen->root;
        Rect area;
        Rect onRoot;
        if (target.isWindow) {
            const auto geometryCookie = xcb_get_geometry(c.conn, target.windowId);
            const auto placeCookie = xcb_translate_coordinates(c.conn, target.windowId, c.screen->root, 0, 0);
            xcb_generic_error_t* error = nullptr;
            auto geometry = own(xcb_get_geometry_reply(c.conn, geometryCookie, &error));
            auto place = own(xcb_translate_coordinates_reply(c.conn, placeCookie, nullptr));
            if (error) {
                std::free(error);
                return false;
            }
            if (!geometry || geometry->width == 0 || geometry->height == 0) {
                return true;
            }
            drawable = target.windowId;
            area = Rect{0, 0, geometry->width, geometry->height};
            onRoot = Rect{place ? place->dst_x : geometry->x, place ? place->dst_y : geometry->y, area.width, area.height};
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
            area = Rect{found->offsetX, found->offsetY, found->width, found->height};
            onRoot = area;
        }

        std::vector<Rect> damaged;
        const bool tracked = damage.ok() && grabber.usesShm() && damage.take(damaged);
        const bool samePlace = m_haveLast && onRoot.x == m_last.x && onRoot.y == m_last.y
                               && onRoot.width == m_last.width && onRoot.height == m_last.height;
        Image& image = m_image;
        Grabber::Result result = Grabber::Result::Ok;
        if (tracked && samePlace) {
            // Only the rows that changed are read again, into their place in the last picture.
            image.changed = changedWithin(damaged, onRoot.x, onRoot.y, onRoot.width, onRoot.height);
            for (const auto& band : rowBands(image.changed)) {
                result = grabber.grabRows(drawable, area.x, area.y, area.width, band.first, band.second - band.first);
                if (result != Grabber::Result::Ok) {
                    break;
                }
            }
            if (result == Grabber::Result::Ok) {
                grabber.shmImage(area.width, area.height, image);
            }
        } else {
            result = grabber.grab(drawable, area.x, area.y, area.width, area.height, image);
        }
        if (result == Grabber::Result::Gone) {
            return false;
        }
        // A picture not read whole this time is read whole the next time.
        m_haveLast = tracked && result == Grabber::Result::Ok;
        m_last = onRoot;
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
    // Capture thread only: the picture handed out (its list of changes reused), and the place
    // on the root window of the last picture read, while damage tracking follows it.
    Image m_image;
    bool m_haveLast = false;
    Rect m_last;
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

void setLogHandler(LogHandler handler)
{
    std::lock_guard<std::mutex> lock(g_logLock);
    g_log = std::move(handler);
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
