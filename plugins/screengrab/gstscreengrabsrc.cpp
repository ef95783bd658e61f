/**
 * SECTION:element-screengrabsrc
 *
 * Captures one application window, chosen by "window-owner" and "window-name", or one monitor,
 * chosen by "monitor-id", every "capture-interval" milliseconds and outputs the pictures as
 * packed RGB with rows of a multiple of 4 bytes (the row length is in each buffer's video meta).
 * The element is also the catalogue of what can be captured: "window-list" and "monitor-list"
 * give the windows and monitors, "captured-size" the size of the chosen one; the
 * "captured-size" signal follows size changes during capture. A window closed or a monitor
 * removed during capture ends the stream (end of stream, with a warning).
 *
 *   capture thread (screen capture kit) ── picture and its changed parts ──> RGB picture memory
 *   (only the changed parts converted; an unchanged picture shares the last one's memory)
 *   ──> buffer ──> frame queue (bounded, oldest dropped) ──> create (streaming thread; caps
 *   follow the picture size)
 *
 *   gst-launch-1.0 screengrabsrc monitor-id=<id> do-timestamp=true num-buffers=10 ! videoconvert \
 *       ! pngenc ! multifilesink location=s%d.png
 */
#include "gstscreengrabsrc.h"

#include <gst/video/video.h>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "screencapture/ScreenCapture.h"

GST_DEBUG_CATEGORY_STATIC(gst_screengrab_src_debug);
#define GST_CAT_DEFAULT gst_screengrab_src_debug

enum {
    PROP_0,
    PROP_MAX_FRAME_BUFFER_SIZE,
    PROP_CAPTURE_INTERVAL,
    PROP_WINDOW_LIST,
    PROP_WINDOW_OWNER,
    PROP_WINDOW_NAME,
    PROP_MONITOR_LIST,
    PROP_MONITOR_ID,
    PROP_CAPTURED_SIZE,
};

enum {
    SIGNAL_CAPTURED_SIZE,
    LAST_SIGNAL,
};

#define DEFAULT_MAX_FRAME_BUFFER_SIZE 30
#define DEFAULT_CAPTURE_INTERVAL 40
#define DEFAULT_MONITOR_ID (-1)

static guint gst_screengrab_src_signals[LAST_SIGNAL] = {0};

using CaptureHandle = std::shared_ptr<screencapture::CaptureManager>;

/* One RGB picture memory of the capture thread, and the parts of the picture that changed
 * since it was last brought up to date (`whole`: all of it). A memory that no buffer
 * downstream holds any more (only our reference) is brought up to date in place. */
struct PictureMemory {
    GstMemory* memory = nullptr;
    bool whole = true;
    std::vector<screencapture::Rect> stale;
};

struct _GstScreengrabSrc {
    GstPushSrc parent;

    /* Properties, under the object lock. */
    guint max_frame_buffer_size;
    guint capture_interval;
    GQueue* window_list;
    gchar* window_owner;
    gchar* window_name;
    GQueue* monitor_list;
    gint monitor_id;

    /* Read by the kit's chooser thread without a lock: atomic. */
    gint capturing;
    /* The captured window or monitor went away (under lock). */
    gboolean target_lost;

    /* Filled buffers, oldest first (under lock). */
    GQueue* frames;
    GMutex lock;
    GCond cond;

    /* Touched by the capture thread only. */
    gint last_width;
    gint last_height;

    /* Touched by the streaming thread only: the size of the caps last set. */
    gint caps_width;
    gint caps_height;

    /* Picture memories of the current picture size, the newest last (capture thread only;
     * released with the size, in PAUSED to READY and at finalization). */
    std::vector<PictureMemory>* pictures;

    /* The running capture (state-change thread only). */
    CaptureHandle* capture;
};

static GstStaticPadTemplate src_template =
    GST_STATIC_PAD_TEMPLATE("src", GST_PAD_SRC, GST_PAD_ALWAYS, GST_STATIC_CAPS("video/x-raw, format = (string) { RGB }"));

G_DEFINE_TYPE(GstScreengrabSrc, gst_vexa_sc_src, GST_TYPE_PUSH_SRC)

static void gst_vexa_sc_src_set_property(GObject* object, guint id, const GValue* value, GParamSpec* pspec);
static void gst_vexa_sc_src_get_property(GObject* object, guint id, GValue* value, GParamSpec* pspec);
static void gst_vexa_sc_src_finalize(GObject* object);
static GstStateChangeReturn gst_vexa_sc_src_change_state(GstElement* element, GstStateChange transition);
static gboolean gst_vexa_sc_src_setcaps(GstBaseSrc* src, GstCaps* caps);
static gboolean gst_screengrab_src_negotiate(GstBaseSrc* src);
static GstFlowReturn gst_vexa_sc_src_create(GstPushSrc* src, GstBuffer** buffer);

static void gst_vexa_sc_src_class_init(GstScreengrabSrcClass* klass)
{
    GObjectClass* gobject_class = G_OBJECT_CLASS(klass);
    GstElementClass* element_class = GST_ELEMENT_CLASS(klass);
    GstBaseSrcClass* basesrc_class = GST_BASE_SRC_CLASS(klass);
    GstPushSrcClass* pushsrc_class = GST_PUSH_SRC_CLASS(klass);

    gobject_class->set_property = gst_vexa_sc_src_set_property;
    gobject_class->get_property = gst_vexa_sc_src_get_property;
    gobject_class->finalize = gst_vexa_sc_src_finalize;

    const auto rw = static_cast<GParamFlags>(G_PARAM_READWRITE | G_PARAM_STATIC_STRINGS);
    const auto ro_static = static_cast<GParamFlags>(G_PARAM_READABLE | G_PARAM_STATIC_STRINGS);
    g_object_class_install_property(
        gobject_class, PROP_MAX_FRAME_BUFFER_SIZE,
        g_param_spec_uint("max-frame-buffer-size", "Max Frame Buffer Size", "Max Frame Buffer Size", 0, G_MAXUINT,
                          DEFAULT_MAX_FRAME_BUFFER_SIZE, rw));
    g_object_class_install_property(gobject_class, PROP_CAPTURE_INTERVAL,
                                    g_param_spec_uint("capture-interval", "Capture Interval (ms)",
                                                      "Capture Interval (ms)", 0, G_MAXUINT,
                                                      DEFAULT_CAPTURE_INTERVAL, rw));
    g_object_class_install_property(gobject_class, PROP_WINDOW_LIST,
                                    g_param_spec_pointer("window-list", "Get window list", "Get window list",
                                                         G_PARAM_READABLE));
    g_object_class_install_property(
        gobject_class, PROP_WINDOW_OWNER,
        g_param_spec_string("window-owner", "Window Owner", "Window Owner", nullptr, rw));
    g_object_class_install_property(gobject_class, PROP_WINDOW_NAME,
                                    g_param_spec_string("window-name", "Window Name", "Window Name", nullptr, rw));
    g_object_class_install_property(gobject_class, PROP_MONITOR_LIST,
                                    g_param_spec_pointer("monitor-list", "Get monitor list", "Get monitor list",
                                                         G_PARAM_READABLE));
    g_object_class_install_property(gobject_class, PROP_MONITOR_ID,
                                    g_param_spec_int("monitor-id", "Monitor ID", "The monitor ID you want to capture",
                                                     -1, G_MAXINT, DEFAULT_MONITOR_ID, rw));
    g_object_class_install_property(
        gobject_class, PROP_CAPTURED_SIZE,
        g_param_spec_string("captured-size", "Captured Size", "Window/Screen Size", nullptr, ro_static));

    gst_screengrab_src_signals[SIGNAL_CAPTURED_SIZE] =
        g_signal_new("captured-size", G_TYPE_FROM_CLASS(klass), G_SIGNAL_RUN_LAST, 0, nullptr, nullptr, nullptr,
                     G_TYPE_NONE, 2, G_TYPE_INT, G_TYPE_INT);

    gst_element_class_set_static_metadata(element_class, "Tessaline Window/Screen Caputure Source", "Source/Video",
                                          "Read frames from window/screen",
                                          "Lumiscope developers <https://lumiscope.invalid/>");
    gst_element_class_add_static_pad_template(element_class, &src_template);

    element_class->change_state = GST_DEBUG_FUNCPTR(gst_vexa_sc_src_change_state);
    basesrc_class->set_caps = GST_DEBUG_FUNCPTR(gst_vexa_sc_src_setcaps);
    basesrc_class->negotiate = GST_DEBUG_FUNCPTR(gst_screengrab_src_negotiate);
    pushsrc_class->create = GST_DEBUG_FUNCPTR(gst_vexa_sc_src_create);

    GST_DEBUG_CATEGORY_INIT(gst_screengrab_src_debug, "screengrabsrc", 0, "Window and screen capture source");
    /* The kit's fallbacks (no shared memory, no damage tracking), once each. */
    screencapture::setLogHandler(
        [](const std::string& text) { GST_CAT_WARNING(gst_screengrab_src_debug, "%s", text.c_str()); });
}

static void gst_vexa_sc_src_init(GstScreengrabSrc* self)
{
    self->max_frame_buffer_size = DEFAULT_MAX_FRAME_BUFFER_SIZE;
    self->capture_interval = DEFAULT_CAPTURE_INTERVAL;
    self->window_list = g_queue_new();
    self->monitor_list = g_queue_new();
    self->monitor_id = DEFAULT_MONITOR_ID;
    self->frames = g_queue_new();
    g_mutex_init(&self->lock);
    g_cond_init(&self->cond);
    self->capture = new CaptureHandle();
    self->pictures = new std::vector<PictureMemory>();
    gst_base_src_set_live(GST_BASE_SRC(self), TRUE);
    gst_base_src_set_format(GST_BASE_SRC(self), GST_FORMAT_TIME);
}

/* --- The catalogue ------------------------------------------------------------------------- */

static void copy_text(char* field, const std::string& text)
{
    const std::string cut = screencapture::cutUtf8(text, SCREENGRAB_LIST_TEXT_SIZE - 1);
    std::memcpy(field, cut.data(), cut.size());
    field[cut.size()] = '\0';
}

static void rebuild_window_list(GstScreengrabSrc* self)
{
    g_queue_clear_full(self->window_list, g_free);
    for (const screencapture::Window& window : screencapture::listWindows()) {
        auto* entry = g_new0(WindowListEntry, 1);
        copy_text(entry->owner, window.owner);
        copy_text(entry->name, window.title);
        g_queue_push_tail(self->window_list, entry);
    }
}

static void rebuild_monitor_list(GstScreengrabSrc* self)
{
    g_queue_clear_full(self->monitor_list, g_free);
    for (const screencapture::Monitor& monitor : screencapture::listMonitors()) {
        auto* entry = g_new0(MonitorListEntry, 1);
        entry->id = monitor.id;
        copy_text(entry->name, monitor.name);
        entry->width = monitor.width;
        entry->height = monitor.height;
        entry->scaling = monitor.scaling;
        g_queue_push_tail(self->monitor_list, entry);
    }
}

/* The window a capture looks for: owner and title, compared byte for byte. */
static bool find_window(const std::string& owner, const std::string& name, screencapture::Window& out)
{
    for (const screencapture::Window& window : screencapture::listWindows()) {
        if (window.owner == owner && window.title == name) {
            out = window;
            return true;
        }
    }
    return false;
}

static bool find_monitor(int id, screencapture::Monitor& out)
{
    for (const screencapture::Monitor& monitor : screencapture::listMonitors()) {
        if (monitor.id == id) {
            out = monitor;
            return true;
        }
    }
    return false;
}

static gchar* captured_size_text(GstScreengrabSrc* self)
{
    GST_OBJECT_LOCK(self);
    const gint monitor_id = self->monitor_id;
    const bool named = self->window_owner && self->window_name;
    const std::string owner = self->window_owner ? self->window_owner : "";
    const std::string name = self->window_name ? self->window_name : "";
    GST_OBJECT_UNLOCK(self);

    int width = 0;
    int height = 0;
    if (monitor_id == -1) {
        screencapture::Window window;
        if (named && find_window(owner, name, window)) {
            width = window.width;
            height = window.height;
        }
    } else {
        screencapture::Monitor monitor;
        if (find_monitor(monitor_id, monitor)) {
            width = monitor.width;
            height = monitor.height;
        }
    }
    return g_strdup_printf("%dx%d", width, height);
}

/* --- Properties ---------------------------------------------------------------------------- */

static void gst_vexa_sc_src_set_property(GObject* object, guint id, const GValue* value, GParamSpec* pspec)
{
    auto* self = GST_SCREENGRAB_SRC(object);
    GST_OBJECT_LOCK(self);
    switch (id) {
    case PROP_MAX_FRAME_BUFFER_SIZE:
        self->max_frame_buffer_size = g_value_get_uint(value);
        break;
    case PROP_CAPTURE_INTERVAL:
        self->capture_interval = g_value_get_uint(value);
        break;
    case PROP_WINDOW_OWNER:
        g_free(self->window_owner);
        self->window_owner = g_value_dup_string(value);
        break;
    case PROP_WINDOW_NAME:
        g_free(self->window_name);
        self->window_name = g_value_dup_string(value);
        break;
    case PROP_MONITOR_ID:
        self->monitor_id = g_value_get_int(value);
        break;
    default:
        G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, pspec);
        break;
    }
    GST_OBJECT_UNLOCK(self);
}

static void gst_vexa_sc_src_get_property(GObject* object, guint id, GValue* value, GParamSpec* pspec)
{
    auto* self = GST_SCREENGRAB_SRC(object);
    if (id == PROP_CAPTURED_SIZE) { /* captured_size_text takes the lock for what it reads */
        g_value_take_string(value, captured_size_text(self));
        return;
    }
    GST_OBJECT_LOCK(self);
    switch (id) {
    case PROP_MAX_FRAME_BUFFER_SIZE:
        g_value_set_uint(value, self->max_frame_buffer_size);
        break;
    case PROP_CAPTURE_INTERVAL:
        g_value_set_uint(value, self->capture_interval);
        break;
    case PROP_WINDOW_LIST:
        /* Rebuilt under the object lock, so that two readers never interleave their entries. */
        rebuild_window_list(self);
        g_value_set_pointer(value, self->window_list);
        break;
    case PROP_WINDOW_OWNER:
        g_value_set_string(value, self->window_owner);
        break;
    case PROP_WINDOW_NAME:
        g_value_set_string(value, self->window_name);
        break;
    case PROP_MONITOR_LIST:
        rebuild_monitor_list(self);
        g_value_set_pointer(value, self->monitor_list);
        break;
    case PROP_MONITOR_ID:
        g_value_set_int(value, self->monitor_id);
        break;
    default:
        G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, pspec);
        break;
    }
    GST_OBJECT_UNLOCK(self);
}

/* --- Capture ------------------------------------------------------------------------------- */

static void release_pictures(GstScreengrabSrc* self)
{
    for (PictureMemory& picture : *self->pictures) {
        gst_memory_unref(picture.memory);
    }
    self->pictures->clear();
}

/* The memories kept for reuse: beyond these a memory still held downstream is let go (it is
 * freed when its last buffer is). */
static constexpr size_t kKeptPictures = 4;
/* Changes remembered for a memory one by one; beyond these, their bounding box. */
static constexpr size_t kStaleRectangles = 32;

static void add_stale(PictureMemory& picture, const std::vector<screencapture::Rect>& changed)
{
    if (picture.whole) {
        return;
    }
    picture.stale.insert(picture.stale.end(), changed.begin(), changed.end());
    if (picture.stale.size() > kStaleRectangles) {
        screencapture::Rect box = picture.stale.front();
        for (const screencapture::Rect& r : picture.stale) {
            const int right = std::max(box.x + box.width, r.x + r.width);
            const int bottom = std::max(box.y + box.height, r.y + r.height);
            box.x = std::min(box.x, r.x);
            box.y = std::min(box.y, r.y);
            box.width = right - box.x;
            box.height = bottom - box.y;
        }
        picture.stale.assign(1, box);
    }
}

static bool held_downstream(const PictureMemory& picture)
{
    return GST_MINI_OBJECT_REFCOUNT_VALUE(picture.memory) > 1;
}

/* A new picture memory of `size` bytes, 64-byte aligned (rows of a width that is a multiple
 * of 16 bytes take streaming stores, convert_row), its row padding zeroed once. */
static GstMemory* new_picture_memory(gsize size, gsize row_length, gsize row_bytes, int height)
{
    GstAllocationParams params;
    gst_allocation_params_init(&params);
    params.align = 63;
    GstMemory* memory = gst_allocator_alloc(nullptr, size, &params);
    if (!memory) {
        return nullptr;
    }
    if (row_length > row_bytes) {
        GstMapInfo map;
        if (!gst_memory_map(memory, &map, GST_MAP_WRITE)) {
            gst_memory_unref(memory);
            return nullptr;
        }
        for (int y = 0; y < height; ++y) {
            std::memset(map.data + static_cast<gsize>(y) * row_length + row_bytes, 0, row_length - row_bytes);
        }
        gst_memory_unmap(memory, &map);
    }
    return memory;
}

/* One row of 4-byte blue, green, red, alpha pixels into packed red, green, blue. */
static void convert_row_plain(const guint8* src, guint8* dst, int width)
{
    for (int x = 0; x < width; ++x) {
        dst[0] = src[2];
        dst[1] = src[1];
        dst[2] = src[0];
        src += 4;
        dst += 3;
    }
}

#if defined(__x86_64__) || defined(__i386__)
/* Sixteen pixels at a time: four byte shuffles make four runs of 12 bytes (zero above), which
 * shifts and ors pack into three full 16-byte stores; the rest of the row goes the plain way. */
__attribute__((target("ssse3"))) static void convert_row_ssse3(const guint8* src, guint8* dst, int width)
{
    const bool aligned = (reinterpret_cast<guintptr>(dst) & 15) == 0;
    const __m128i order = _mm_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1);
    int x = 0;
    for (; x + 16 <= width; x += 16) {
        const __m128i a = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src)), order);
        const __m128i b = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 16)), order);
        const __m128i c = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 32)), order);
        const __m128i d = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 48)), order);
        const __m128i out0 = _mm_or_si128(a, _mm_slli_si128(b, 12));
        const __m128i out1 = _mm_or_si128(_mm_srli_si128(b, 4), _mm_slli_si128(c, 8));
        const __m128i out2 = _mm_or_si128(_mm_srli_si128(c, 8), _mm_slli_si128(d, 4));
        if (aligned) {
            /* The picture is not read again here: past the cache straight to memory. */
            _mm_stream_si128(reinterpret_cast<__m128i*>(dst), out0);
            _mm_stream_si128(reinterpret_cast<__m128i*>(dst + 16), out1);
            _mm_stream_si128(reinterpret_cast<__m128i*>(dst + 32), out2);
        } else {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), out0);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 16), out1);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 32), out2);
        }
        src += 64;
        dst += 48;
    }
    convert_row_plain(src, dst, width - x);
}
#endif

static void convert_row(const guint8* src, guint8* dst, int width)
{
#if defined(__x86_64__) || defined(__i386__)
    static const bool ssse3 = __builtin_cpu_supports("ssse3");
    if (ssse3) {
        convert_row_ssse3(src, dst, width);
        return;
    }
#endif
    convert_row_plain(src, dst, width);
}

/* The rectangles of the picture, rows converted into the RGB memory. */
static void convert_rects(const screencapture::Image& image, guint8* rgb, gsize row_length,
                          const std::vector<screencapture::Rect>& rects)
{
    for (const screencapture::Rect& r : rects) {
        for (int y = r.y; y < r.y + r.height; ++y) {
            const guint8* src = image.data + static_cast<gsize>(y) * static_cast<gsize>(image.rowStride)
                                + static_cast<gsize>(r.x) * 4;
            convert_row(src, rgb + static_cast<gsize>(y) * row_length + static_cast<gsize>(r.x) * 3, r.width);
        }
    }
}

/* The picture memory of the kit's picture: the newest memory as it is when nothing changed;
 * otherwise one no buffer holds any more (or a new one) brought up to date by converting the
 * parts that changed since it was last. Answers a reference, or nullptr. */
static GstMemory* picture_memory(GstScreengrabSrc* self, const screencapture::Image& image, gsize size,
                                 gsize row_length)
{
    std::vector<PictureMemory>& pictures = *self->pictures;
    if (!pictures.empty() && image.changed.empty() && !pictures.back().whole && pictures.back().stale.empty()) {
        return gst_memory_ref(pictures.back().memory);
    }
    for (PictureMemory& picture : pictures) {
        add_stale(picture, image.changed);
    }
    /* Free memories first, the newest (the least to convert) before older ones. */
    auto chosen = pictures.end();
    for (auto it = pictures.rbegin(); it != pictures.rend(); ++it) {
        if (!held_downstream(*it)) {
            chosen = std::prev(it.base());
            break;
        }
    }
    if (chosen == pictures.end()) {
        if (pictures.size() >= kKeptPictures) {
            gst_memory_unref(pictures.front().memory);
            pictures.erase(pictures.begin());
        }
        PictureMemory fresh;
        fresh.memory = new_picture_memory(size, row_length, static_cast<gsize>(image.width) * 3, image.height);
        if (!fresh.memory) {
            return nullptr;
        }
        pictures.push_back(std::move(fresh));
        chosen = std::prev(pictures.end());
    }
    GstMapInfo map;
    if (!gst_memory_map(chosen->memory, &map, GST_MAP_WRITE)) {
        GST_ELEMENT_ERROR(self, RESOURCE, WRITE, (nullptr), ("Can't write to buffer"));
        return nullptr;
    }
    if (chosen->whole) {
        convert_rects(image, map.data, row_length, {screencapture::Rect{0, 0, image.width, image.height}});
    } else {
        convert_rects(image, map.data, row_length, chosen->stale);
    }
#if defined(__x86_64__) || defined(__i386__)
    _mm_sfence(); /* the streamed rows are in memory before another thread reads them */
#endif
    gst_memory_unmap(chosen->memory, &map);
    chosen->whole = false;
    chosen->stale.clear();
    /* The newest last. */
    if (chosen != std::prev(pictures.end())) {
        PictureMemory moved = std::move(*chosen);
        pictures.erase(chosen);
        pictures.push_back(std::move(moved));
    }
    return gst_memory_ref(pictures.back().memory);
}

/* Every picture of the kit: its RGB picture (converted only where it changed) in a buffer
 * queued for create. */
static void push_image_to_queue(GstScreengrabSrc* self, const screencapture::Image& image, guint interval)
{
    const int w = image.width;
    const int h = image.height;
    if (w != self->last_width || h != self->last_height) {
        self->last_width = w;
        self->last_height = h;
        release_pictures(self);
        g_signal_emit(self, gst_screengrab_src_signals[SIGNAL_CAPTURED_SIZE], 0, w, h);
    }

    const gsize row_length = (static_cast<gsize>(w) * 3 + 3) / 4 * 4;
    const gsize size = row_length * static_cast<gsize>(h);
    GstMemory* memory = picture_memory(self, image, size, row_length);
    if (!memory) {
        GST_ERROR_OBJECT(self, "Failed to allocate %" G_GSIZE_FORMAT " bytes", size);
        return;
    }
    GstBuffer* buffer = gst_buffer_new();
    gst_buffer_append_memory(buffer, memory);
    gsize offset[GST_VIDEO_MAX_PLANES] = {0};
    gint stride[GST_VIDEO_MAX_PLANES] = {static_cast<gint>(row_length)};
    gst_buffer_add_video_meta_full(buffer, GST_VIDEO_FRAME_FLAG_NONE, GST_VIDEO_FORMAT_RGB, w, h, 1, offset, stride);
    GST_BUFFER_DURATION(buffer) = interval > 0 ? interval * GST_MSECOND : GST_CLOCK_TIME_NONE;

    GST_OBJECT_LOCK(self);
    const guint bound = self->max_frame_buffer_size;
    GST_OBJECT_UNLOCK(self);
    g_mutex_lock(&self->lock);
    if (bound != 0 && self->frames->length > bound) {
        gst_buffer_unref(static_cast<GstBuffer*>(g_queue_pop_head(self->frames)));
    }
    g_queue_push_tail(self->frames, buffer);
    g_cond_signal(&self->cond);
    g_mutex_unlock(&self->lock);
}

static void on_target_lost(GstScreengrabSrc* self)
{
    GST_ELEMENT_WARNING(self, RESOURCE, NOT_FOUND, ("The captured window or monitor is gone."), (nullptr));
    g_mutex_lock(&self->lock);
    self->target_lost = TRUE;
    g_cond_signal(&self->cond);
    g_mutex_unlock(&self->lock);
}

static bool is_capturing(GstScreengrabSrc* self)
{
    return g_atomic_int_get(&self->capturing) != 0;
}

static constexpr auto kChooserRetry = std::chrono::milliseconds(100);

static CaptureHandle start_capturing_window(GstScreengrabSrc* self, const std::string& owner, const std::string& name,
                                            guint interval)
{
    /* The chooser works on copies taken here: later property changes never reach the kit's thread. */
    auto chooser = [self, owner, name]() -> std::vector<screencapture::Window> {
        for (;;) {
            screencapture::Window window;
            if (find_window(owner, name, window)) {
                return {window};
            }
            if (!is_capturing(self)) {
                return {};
            }
            std::this_thread::sleep_for(kChooserRetry);
        }
    };
    auto on_frame = [self, interval](const screencapture::Image& image) { push_image_to_queue(self, image, interval); };
    return screencapture::startWindowCapture(chooser, on_frame, [self] { on_target_lost(self); });
}

static CaptureHandle start_capturing_monitor(GstScreengrabSrc* self, int monitor_id, guint interval)
{
    auto chooser = [self, monitor_id]() -> std::vector<screencapture::Monitor> {
        for (;;) {
            screencapture::Monitor monitor;
            if (find_monitor(monitor_id, monitor)) {
                return {monitor};
            }
            if (!is_capturing(self)) {
                return {};
            }
            std::this_thread::sleep_for(kChooserRetry);
        }
    };
    auto on_frame = [self, interval](const screencapture::Image& image) { push_image_to_queue(self, image, interval); };
    return screencapture::startMonitorCapture(chooser, on_frame, [self] { on_target_lost(self); });
}

/* Ends a running capture; joins its thread, so it is never called with self->lock held. */
static void release_capture(GstScreengrabSrc* self)
{
    CaptureHandle running;
    running.swap(*self->capture);
    if (running) {
        running->pause();
        running.reset();
    }
}

static void clear_frames(GstScreengrabSrc* self)
{
    g_mutex_lock(&self->lock);
    g_queue_clear_full(self->frames, reinterpret_cast<GDestroyNotify>(gst_buffer_unref));
    g_mutex_unlock(&self->lock);
}

static void start_capture(GstScreengrabSrc* self)
{
    release_capture(self);
    GST_OBJECT_LOCK(self);
    const gint monitor_id = self->monitor_id;
    const bool has_name = self->window_name != nullptr;
    const std::string owner = self->window_owner ? self->window_owner : "";
    const std::string name = self->window_name ? self->window_name : "";
    const bool named = has_name && self->window_owner != nullptr;
    const guint interval = self->capture_interval;
    GST_OBJECT_UNLOCK(self);

    g_mutex_lock(&self->lock);
    self->target_lost = FALSE;
    g_mutex_unlock(&self->lock);
    self->last_width = 0;
    self->last_height = 0;
    /* Set before the kit starts: its chooser ends at once when it finds the flag clear. */
    g_atomic_int_set(&self->capturing, 1);

    if (monitor_id == -1) {
        if (!has_name) {
            GST_INFO_OBJECT(self, "no window named: playing without frames");
            return;
        }
        if (!named) {
            /* A title without an owner matches no window; the chooser keeps looking. */
            GST_INFO_OBJECT(self, "no window owner set");
        }
        *self->capture = start_capturing_window(self, owner, name, interval);
    } else {
        *self->capture = start_capturing_monitor(self, monitor_id, interval);
    }
    (*self->capture)->setFrameInterval(std::chrono::milliseconds(interval > 0 ? interval : 1));
}

static GstStateChangeReturn gst_vexa_sc_src_change_state(GstElement* element, GstStateChange transition)
{
    auto* self = GST_SCREENGRAB_SRC(element);
    switch (transition) {
    case GST_STATE_CHANGE_READY_TO_PAUSED:
        self->caps_width = 0;
        self->caps_height = 0;
        break;
    case GST_STATE_CHANGE_PAUSED_TO_PLAYING:
        start_capture(self);
        break;
    case GST_STATE_CHANGE_PLAYING_TO_PAUSED: {
        /* The base class first marks itself paused, so that create, woken below, waits for
         * PLAYING instead of ending the streaming task. */
        const GstStateChangeReturn ret = GST_ELEMENT_CLASS(gst_vexa_sc_src_parent_class)->change_state(element, transition);
        g_atomic_int_set(&self->capturing, 0);
        release_capture(self);
        g_mutex_lock(&self->lock);
        g_cond_signal(&self->cond);
        g_mutex_unlock(&self->lock);
        return ret;
    }
    default:
        break;
    }
    const GstStateChangeReturn ret = GST_ELEMENT_CLASS(gst_vexa_sc_src_parent_class)->change_state(element, transition);
    if (transition == GST_STATE_CHANGE_PAUSED_TO_READY) {
        clear_frames(self);
        /* The capture thread has ended (PLAYING to PAUSED joined it): its memories can go, and
         * the next capture starts from whole pictures. */
        release_pictures(self);
    }
    return ret;
}

static gboolean gst_vexa_sc_src_setcaps(GstBaseSrc* src, GstCaps* caps)
{
    GST_DEBUG_OBJECT(src, "caps %" GST_PTR_FORMAT, caps);
    gst_base_src_set_dynamic_size(src, TRUE);
    return TRUE;
}

/* Nothing to agree on before the first picture: its size makes the caps (follow_picture_size).
 * Caps of the template alone (RGB without a size) would be refused by converters downstream. */
static gboolean gst_screengrab_src_negotiate(GstBaseSrc* src)
{
    (void)src;
    return TRUE;
}

/* Caps of the buffer's picture size, set before the buffer goes out (streaming thread). */
static bool follow_picture_size(GstScreengrabSrc* self, GstBuffer* buffer)
{
    GstVideoMeta* meta = gst_buffer_get_video_meta(buffer);
    if (!meta) {
        return true;
    }
    const auto w = static_cast<gint>(meta->width);
    const auto h = static_cast<gint>(meta->height);
    if (w == self->caps_width && h == self->caps_height) {
        return true;
    }
    GstCaps* caps =
        gst_caps_new_simple("video/x-raw", "width", G_TYPE_INT, w, "height", G_TYPE_INT, h, "format", G_TYPE_STRING, "RGB", nullptr);
    const gboolean ok = gst_base_src_set_caps(GST_BASE_SRC(self), caps);
    gst_caps_unref(caps);
    if (!ok) {
        GST_WARNING_OBJECT(self, "downstream refuses %dx%d: picture dropped", w, h);
        return false;
    }
    self->caps_width = w;
    self->caps_height = h;
    return true;
}

static GstFlowReturn gst_vexa_sc_src_create(GstPushSrc* src, GstBuffer** out)
{
    auto* self = GST_SCREENGRAB_SRC(src);
    for (;;) {
        g_mutex_lock(&self->lock);
        while (g_queue_is_empty(self->frames) && is_capturing(self) && !self->target_lost) {
            g_cond_wait(&self->cond, &self->lock);
        }
        if (!is_capturing(self)) {
            g_mutex_unlock(&self->lock);
            /* Paused: wait here for PLAYING (or a flush). Handing FLUSHING back to the base
             * class instead would pause its task for good: it does not restart a task that
             * stopped while it was already marked started. */
            const GstFlowReturn waited = gst_base_src_wait_playing(GST_BASE_SRC(src));
            if (waited != GST_FLOW_OK) {
                return waited;
            }
            continue;
        }
        auto* buffer = static_cast<GstBuffer*>(g_queue_pop_head(self->frames));
        const gboolean lost = self->target_lost;
        g_mutex_unlock(&self->lock);
        if (!buffer) {
            if (lost) {
                GST_INFO_OBJECT(self, "capture target gone: end of stream");
                return GST_FLOW_EOS;
            }
            continue;
        }
        if (!follow_picture_size(self, buffer)) {
            gst_buffer_unref(buffer);
            continue;
        }
        *out = buffer;
        return GST_FLOW_OK;
    }
}

static void gst_vexa_sc_src_finalize(GObject* object)
{
    auto* self = GST_SCREENGRAB_SRC(object);
    g_atomic_int_set(&self->capturing, 0);
    release_capture(self);
    delete self->capture;
    release_pictures(self);
    delete self->pictures;
    g_queue_free_full(self->frames, reinterpret_cast<GDestroyNotify>(gst_buffer_unref));
    g_mutex_clear(&self->lock);
    g_cond_clear(&self->cond);
    g_queue_free_full(self->window_list, g_free);
    g_free(self->window_owner);
    g_free(self->window_name);
    g_queue_free_full(self->monitor_list, g_free);
    G_OBJECT_CLASS(gst_vexa_sc_src_parent_class)->finalize(object);
}
