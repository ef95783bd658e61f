/**
 * SECTION:element-dalsourcesrc
 *
 * Reads a camera through the camera layer: the device is chosen by its position in the
 * system's list of video devices ("device-index"), found again among the layer's devices by
 * its unique id, set to exactly the negotiated format, size and frame rate, and started. Every
 * frame the device delivers is copied once into a buffer of a pool sized from the device's
 * format and put into a short list (at most "max-frame-list-size" + 1 frames, the oldest
 * dropped), from which create hands frames out. Going from PAUSED to PLAYING again restarts
 * the device stream.
 *
 *   device thread ── frame ──> pool buffer (one copy) ──> frame list ──> create (streaming thread)
 *
 *   gst-launch-1.0 dalsourcesrc device-index=0 do-timestamp=true \
 *       ! video/x-raw,format=YUY2,width=640,height=480,framerate=30/1 ! fakesink -v
 */
#include "gstdalsourcesrc.h"

#include <gst/video/video.h>

#include <cstring>
#include <string>
#include <vector>

#include "cmio/Cmio.h"

/* The plug-in has no debug category of its own: its lines go to GStreamer's default one. */

enum {
    // GObject reserves property id 0, so this entry only pushes the real ids to start at 1.
    PROP_0,
    PROP_DEVICE_INDEX,
    PROP_MAX_FRAME_LIST_SIZE,
    PROP_DO_STATS,
    PROP_FPS,
};

#define DEFAULT_DEVICE_INDEX 0
#define DEFAULT_MAX_FRAME_LIST_SIZE 1
#define DEFAULT_DO_STATS FALSE
// Means that no rate has been measured yet; count_frame replaces it after the first full window.
#define DEFAULT_FPS (-1)
#define MIN_POOL_BUFFERS 10

/* What start found: the device, its input stream and the stream's formats. */
struct DeviceBlock {
    std::string uid;
    uint32_t device = 0;
    uint32_t stream = 0;
    std::vector<cmio::FormatDescription> formats;
};

struct _GstDalsourceSrc {
    GstPushSrc parent;

    // Atomic, as the device, streaming and state-change threads all use it. It is 1 from start
    // until a pause or stop; at 0 on_frame drops frames and create waits instead of handing one
    // out.
    gint running;
    // Held by pointer because GObject zeroes instance memory and runs no C++ constructors; the
    // string and vector inside need a real new in init and delete in finalize.
    DeviceBlock* device;
    gboolean streaming; /* the device stream is started (state-change thread only) */
    // Made by setcaps, null before that. on_frame reads it without a lock, so it is replaced or
    // released only after the device stream has been told to stop.
    GstBufferPool* pool;
    // Paired with list_lock. Signalled for a new frame and for a pause, so a woken create has to
    // test again which of the two happened.
    GCond cond;
    GMutex list_lock;
    // Exists only between start and stop. Null tells create to return FLUSHING and tells on_frame
    // to give its buffer back. The list owns one reference to each buffer in it.
    GQueue* frame_list;

    // Format, width and height are what setcaps agreed on. They are written while the device
    // stream is stopped, because on_frame reads them without a lock.
    GstVideoFormat format;
    gint width;
    gint height;
    gint fps_n;
    gint fps_d;

    /* Properties, under the object lock. */
    guint device_index;
    guint max_frame_list_size;
    gboolean do_stats;
    gint fps;

    /* Statistics (under list_lock). */
    guint64 frame_count;
    // GST_CLOCK_TIME_NONE means no measuring window is open; the next counted frame opens one.
    GstClockTime window_start;
};

// Deliberately wide: the ranges say nothing about the actual device. Whether it offers a given
// format, size and rate is decided in setcaps, so caps that fit this template can still be refused
// there.
static GstStaticPadTemplate src_template = GST_STATIC_PAD_TEMPLATE(
    "src", GST_PAD_SRC, GST_PAD_ALWAYS,
    GST_STATIC_CAPS("video/x-raw, format = (string) { YUY2, NV12, RGB, P010_10LE }, width = (int) [ 1, max ], "
                    "height = (int) [ 1, max ], framerate = (fraction) [ 0, max ]"));

// Also defines gst_vexa_cmio_src_parent_class, through which change_state and finalize hand on to
// the base class.
G_DEFINE_TYPE(GstDalsourceSrc, gst_vexa_cmio_src, GST_TYPE_PUSH_SRC)

static void gst_vexa_cmio_src_set_property(GObject* object, guint id, const GValue* value, GParamSpec* pspec);
static void gst_vexa_cmio_src_get_property(GObject* object, guint id, GValue* value, GParamSpec* pspec);
static void gst_vexa_cmio_src_finalize(GObject* object);
static GstStateChangeReturn gst_vexa_cmio_src_change_state(GstElement* element, GstStateChange transition);
static gboolean gst_vexa_cmio_src_start(GstBaseSrc* src);
static gboolean gst_vexa_cmio_src_stop(GstBaseSrc* src);
static gboolean gst_vexa_cmio_src_setcaps(GstBaseSrc* src, GstCaps* caps);
static GstFlowReturn gst_vexa_cmio_src_create(GstPushSrc* src, GstBuffer** buffer);

static void gst_vexa_cmio_src_class_init(GstDalsourceSrcClass* klass)
{
    GObjectClass* gobject_class = G_OBJECT_CLASS(klass);
    GstElementClass* element_class = GST_ELEMENT_CLASS(klass);
    GstBaseSrcClass* basesrc_class = GST_BASE_SRC_CLASS(klass);
    GstPushSrcClass* pushsrc_class = GST_PUSH_SRC_CLASS(klass);

    gobject_class->set_property = gst_vexa_cmio_src_set_property;
    gobject_class->get_property = gst_vexa_cmio_src_get_property;
    gobject_class->finalize = gst_vexa_cmio_src_finalize;

    const auto rw = static_cast<GParamFlags>(G_PARAM_READWRITE | G_PARAM_STATIC_STRINGS);
    g_object_class_install_property(
        gobject_class, PROP_DEVICE_INDEX,
        g_param_spec_uint("device-index", "Device ID index", "As same as the device-index of avfvideosrc except -1", 0,
                          G_MAXUINT, DEFAULT_DEVICE_INDEX, rw));
    // The minimum is 1, and on_frame compares before it adds, so a value of 1 lets two frames
    // wait.
    g_object_class_install_property(gobject_class, PROP_MAX_FRAME_LIST_SIZE,
                                    g_param_spec_uint("max-frame-list-size", "Max frame list size",
                                                      "The maximum size of the frame list", 1, G_MAXUINT,
                                                      DEFAULT_MAX_FRAME_LIST_SIZE, rw));
    g_object_class_install_property(gobject_class, PROP_DO_STATS,
                                    g_param_spec_boolean("do-stats", "Enable statistics",
                                                         "Enable logging of statistics", DEFAULT_DO_STATS, rw));
    // Read-only from outside: count_frame writes the field directly and sends the notification
    // itself.
    g_object_class_install_property(
        gobject_class, PROP_FPS,
        g_param_spec_int("fps", "Frames per second", "Last measured framerate, if statistics are enabled", -1,
                         G_MAXINT, DEFAULT_FPS, static_cast<GParamFlags>(G_PARAM_READABLE | G_PARAM_STATIC_STRINGS)));

    gst_element_class_set_static_metadata(element_class, "Tessaline CMIO Device Source", "Source/Video",
                                          "Read frames from a device through CoreMediaIO",
                                          "Lumiscope developers <https://lumiscope.invalid/>");
    gst_element_class_add_static_pad_template(element_class, &src_template);

    element_class->change_state = GST_DEBUG_FUNCPTR(gst_vexa_cmio_src_change_state);
    basesrc_class->start = GST_DEBUG_FUNCPTR(gst_vexa_cmio_src_start);
    basesrc_class->stop = GST_DEBUG_FUNCPTR(gst_vexa_cmio_src_stop);
    basesrc_class->set_caps = GST_DEBUG_FUNCPTR(gst_vexa_cmio_src_setcaps);
    pushsrc_class->create = GST_DEBUG_FUNCPTR(gst_vexa_cmio_src_create);
}

// Sets only what must differ from zero. GObject clears the instance first, so running, streaming,
// pool and frame_list begin as 0, FALSE and null, which the other functions rely on to tell that
// nothing has been made yet.
static void gst_vexa_cmio_src_init(GstDalsourceSrc* self)
{
    self->device = new DeviceBlock();
    g_cond_init(&self->cond);
    g_mutex_init(&self->list_lock);
    self->device_index = DEFAULT_DEVICE_INDEX;
    self->max_frame_list_size = DEFAULT_MAX_FRAME_LIST_SIZE;
    self->do_stats = DEFAULT_DO_STATS;
    self->fps = DEFAULT_FPS;
    self->window_start = GST_CLOCK_TIME_NONE;
    // A live source produces no data in PAUSED, which is why create has to wait for PLAYING rather
    // than deliver a preroll frame.
    gst_base_src_set_live(GST_BASE_SRC(self), TRUE);
    // The base class works in bytes unless told otherwise; captured frames need segments and
    // timestamps in time.
    gst_base_src_set_format(GST_BASE_SRC(self), GST_FORMAT_TIME);
}

// The object lock guards the values because on_frame and count_frame read them on other threads. A
// new device-index takes effect at the next start, since only start reads it; the list size and
// do-stats are read again for each frame.
static void gst_vexa_cmio_src_set_property(GObject* object, guint id, const GValue* value, GParamSpec* pspec)
{
    auto* self = GST_DALSOURCE_SRC(object);
    GST_OBJECT_LOCK(self);
    switch (id) {
    case PROP_DEVICE_INDEX:
        self->device_index = g_value_get_uint(value);
        break;
    case PROP_MAX_FRAME_LIST_SIZE:
        self->max_frame_list_size = g_value_get_uint(value);
        break;
    case PROP_DO_STATS:
        self->do_stats = g_value_get_boolean(value);
        break;
    default:
        G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, pspec);
        break;
    }
    GST_OBJECT_UNLOCK(self);
}

static void gst_vexa_cmio_src_get_property(GObject* object, guint id, GValue* value, GParamSpec* pspec)
{
    auto* self = GST_DALSOURCE_SRC(object);
    GST_OBJECT_LOCK(self);
    switch (id) {
    case PROP_DEVICE_INDEX:
        g_value_set_uint(value, self->device_index);
        break;
    case PROP_MAX_FRAME_LIST_SIZE:
        g_value_set_uint(value, self->max_frame_list_size);
        break;
    case PROP_DO_STATS:
        g_value_set_boolean(value, self->do_stats);
        break;
    case PROP_FPS:
        g_value_set_int(value, self->fps);
        break;
    default:
        G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, pspec);
        break;
    }
    GST_OBJECT_UNLOCK(self);
}

/* --- Start and stop ------------------------------------------------------------------------ */

static gboolean gst_vexa_cmio_src_start(GstBaseSrc* src)
{
    auto* self = GST_DALSOURCE_SRC(src);
    cmio::Backend& layer = cmio::backend();
    DeviceBlock& block = *self->device;
    const gchar* name = GST_OBJECT_NAME(self);

    GST_OBJECT_LOCK(self);
    // Copied out under the lock so that the calls into the camera layer below run without holding
    // it.
    const guint index = self->device_index;
    GST_OBJECT_UNLOCK(self);
    const std::vector<std::string> uids = layer.videoDeviceUids();
    // Covers an empty device list too: with no devices, size is 0 and even index 0 fails.
    if (index >= uids.size()) {
        GST_ERROR_OBJECT(self, "[%s] Failed to get the device UID.", name);
        return FALSE;
    }
    block.uid = uids[index];

    bool found = false;
    for (uint32_t device : layer.devices()) {
        std::string uid;
        /* A device without a unique id is skipped, never compared. */
        if (layer.deviceUid(device, uid) && !uid.empty() && uid == block.uid) {
            block.device = device;
            found = true;
            break;
        }
    }
    if (!found) {
        GST_ERROR_OBJECT(self, "[%s][%s] Failed to get the device ID.", name, block.uid.c_str());
        return FALSE;
    }
    const std::vector<uint32_t> streams = layer.inputStreams(block.device);
    if (streams.empty()) {
        GST_ERROR_OBJECT(self, "[%s][%s] Failed to get the input stream ID.", name, block.uid.c_str());
        return FALSE;
    }
    // Only the first input stream is used; further streams of the device are ignored.
    block.stream = streams.front();
    block.formats = layer.formats(block.stream);
    if (block.formats.empty()) {
        GST_ERROR_OBJECT(self, "[%s][%s] Failed to get the target format.", name, block.uid.c_str());
        return FALSE;
    }
    // The list is made only after every check has passed, so the failing returns above leave no
    // list behind to free.
    g_mutex_lock(&self->list_lock);
    self->frame_list = g_queue_new();
    self->frame_count = 0;
    self->window_start = GST_CLOCK_TIME_NONE;
    g_mutex_unlock(&self->list_lock);
    // Set here, before any caps are known, so that the first change to PLAYING finds it at 1 and
    // leaves starting the device stream to setcaps.
    g_atomic_int_set(&self->running, 1);
    return TRUE;
}

// Does nothing when the stream is not running, so setcaps, a pause and stop can each call it
// without knowing which of the others came before.
static void stop_device_stream(GstDalsourceSrc* self)
{
    if (self->streaming) {
        cmio::backend().stopStream(self->device->device, self->device->stream);
        self->streaming = FALSE;
    }
}

// Buffers still in the frame list or held downstream stay valid: each keeps the pool alive, and an
// inactive pool frees them as they come back.
static void release_pool(GstDalsourceSrc* self)
{
    if (self->pool) {
        gst_buffer_pool_set_active(self->pool, FALSE);
        gst_object_unref(self->pool);
        self->pool = nullptr;
    }
}

static gboolean gst_vexa_cmio_src_stop(GstBaseSrc* src)
{
    auto* self = GST_DALSOURCE_SRC(src);
    // The order matters: clearing the flag makes on_frame turn frames away, then the device stream
    // is stopped, and only then go the pool and the list that on_frame uses.
    g_atomic_int_set(&self->running, 0);
    stop_device_stream(self);
    release_pool(self);
    g_mutex_lock(&self->list_lock);
    if (self->frame_list) {
        g_queue_free_full(self->frame_list, reinterpret_cast<GDestroyNotify>(gst_buffer_unref));
        self->frame_list = nullptr;
    }
    g_mutex_unlock(&self->list_lock);
    return TRUE;
}

/* --- Frames -------------------------------------------------------------------------------- */

/* Every frame of the device (its callback thread): one copy into a pool buffer, then the list. */
static void on_frame(GstDalsourceSrc* self, const cmio::PixelBuffer& frame)
{
    // Turns away frames that arrive while the element is pausing or stopping, before the pool is
    // touched.
    if (!g_atomic_int_get(&self->running)) {
        return;
    }
    GstBuffer* buffer = nullptr;
    // The pool has no upper limit, so this does not wait for downstream to return a buffer. It
    // fails once the pool is inactive, and the frame is then dropped.
    if (gst_buffer_pool_acquire_buffer(self->pool, &buffer, nullptr) != GST_FLOW_OK || !buffer) {
        return;
    }
    GstMapInfo map;
    if (!gst_buffer_map(buffer, &map, GST_MAP_WRITE)) {
        gst_buffer_unref(buffer);
        return;
    }
    gsize copied = 0;
    gsize offsets[GST_VIDEO_MAX_PLANES] = {0};
    gint strides[GST_VIDEO_MAX_PLANES] = {0};
    guint planes = 0;
    bool fits = true;
    if (frame.planar) {
        for (const cmio::PixelBuffer::Plane& plane : frame.planes) {
            // Planes are packed one after another with their row padding kept. For a 640x480 NV12
            // frame with 704-byte rows, the first plane takes 704 * 480 = 337920 bytes at offset 0
            // and the second 704 * 240 = 168960 at offset 337920, 506880 in all.
            const gsize bytes = plane.bytesPerRow * plane.height;
            /* A frame larger than the pool's buffers is dropped, never written past the end. */
            if (planes >= GST_VIDEO_MAX_PLANES || copied + bytes > map.size) {
                fits = false;
                break;
            }
            std::memcpy(map.data + copied, plane.data, bytes);
            offsets[planes] = copied;
            strides[planes] = static_cast<gint>(plane.bytesPerRow);
            ++planes;
            copied += bytes;
        }
    } else if (frame.dataSize <= map.size) {
        std::memcpy(map.data, frame.base, frame.dataSize);
        copied = frame.dataSize;
        planes = 1;
        // A packed frame brings no row length here, so it is worked out from the size: 614400
        // bytes over 480 rows give 1280, the row of a 640-pixel YUY2 frame. The height test avoids
        // a division by zero.
        strides[0] = self->height > 0 ? static_cast<gint>(frame.dataSize / static_cast<gsize>(self->height)) : 0;
    } else {
        fits = false;
    }
    gst_buffer_unmap(buffer, &map);
    // A planar frame without planes, or an empty packed one, copies nothing and is dropped like
    // one that is too large.
    if (!fits || copied == 0) {
        gst_buffer_unref(buffer);
        return;
    }
    // The pool's buffers have the largest size needed; this trims the visible size to the bytes
    // really copied.
    gst_buffer_set_size(buffer, static_cast<gssize>(copied));
    /* The meta describes the rows as the device laid them out. */
    GstVideoInfo info;
    gst_video_info_set_format(&info, self->format, static_cast<guint>(self->width), static_cast<guint>(self->height));
    // The measured offsets and strides are used only if their number fits the format. An NV12
    // frame that came as one block counts one plane against the format's two, so it gets the
    // format's standard layout instead.
    if (planes == GST_VIDEO_INFO_N_PLANES(&info)) {
        gst_buffer_add_video_meta_full(buffer, GST_VIDEO_FRAME_FLAG_NONE, self->format, static_cast<guint>(self->width),
                                       static_cast<guint>(self->height), planes, offsets, strides);
    } else {
        gst_buffer_add_video_meta(buffer, GST_VIDEO_FRAME_FLAG_NONE, self->format, static_cast<guint>(self->width),
                                  static_cast<guint>(self->height));
    }

    GST_OBJECT_LOCK(self);
    // Read under the object lock, which is released before list_lock is taken. count_frame nests
    // them the other way round, object lock inside list_lock, so holding both here could deadlock.
    const guint bound = self->max_frame_list_size;
    GST_OBJECT_UNLOCK(self);
    g_mutex_lock(&self->list_lock);
    if (self->frame_list) {
        // With a bound of 1, frames A and B are both queued; when C arrives the length 2 exceeds
        // 1, A is dropped, and B and C remain. A slow consumer therefore loses old frames, not new
        // ones.
        if (self->frame_list->length > bound) {
            gst_buffer_unref(static_cast<GstBuffer*>(g_queue_pop_head(self->frame_list)));
        }
        g_queue_push_tail(self->frame_list, buffer);
        // The list owns the reference now. If stop has already taken the list away, the pointer
        // stays set and the buffer is released at the end.
        buffer = nullptr;
    }
    g_cond_signal(&self->cond);
    g_mutex_unlock(&self->list_lock);
    if (buffer) {
        gst_buffer_unref(buffer);
    }
}

// Callers may call it on a running stream, which counts as success. The callback keeps self as a
// plain pointer without a reference, so the stream has to be stopped before the element is freed;
// stop sees to that.
static bool start_device_stream(GstDalsourceSrc* self)
{
    if (self->streaming) {
        return true;
    }
    self->streaming = cmio::backend().startStream(self->device->device, self->device->stream,
                                                  [self](const cmio::PixelBuffer& frame) { on_frame(self, frame); });
    return self->streaming;
}

struct PixelFormatMapping {
    GstVideoFormat video;
    uint32_t pixel;
};
static const PixelFormatMapping kPixelFormats[] = {
    {GST_VIDEO_FORMAT_YUY2, cmio::kPixelYuvs},
    {GST_VIDEO_FORMAT_NV12, cmio::kPixel420v},
    {GST_VIDEO_FORMAT_RGB, cmio::kPixel24RGB},
    {GST_VIDEO_FORMAT_P010_10LE, cmio::kPixelX420},
};

static gboolean gst_vexa_cmio_src_setcaps(GstBaseSrc* src, GstCaps* caps)
{
    auto* self = GST_DALSOURCE_SRC(src);
    gst_base_src_set_dynamic_size(src, FALSE);
    GstVideoInfo info;
    if (!gst_video_info_from_caps(&info, caps)) {
        return FALSE;
    }
    // 0 stands for no match, so no entry of the table may use it as its pixel value.
    uint32_t pixel = 0;
    for (const PixelFormatMapping& m : kPixelFormats) {
        if (m.video == GST_VIDEO_INFO_FORMAT(&info)) {
            pixel = m.pixel;
        }
    }
    if (pixel == 0) {
        return FALSE;
    }
    // Points into the device's format list, which only start replaces, so it stays valid for the
    // calls below.
    const cmio::FormatDescription* chosen = nullptr;
    for (const cmio::FormatDescription& format : self->device->formats) {
        if (format.pixelFormat != pixel || format.width != GST_VIDEO_INFO_WIDTH(&info)
            || format.height != GST_VIDEO_INFO_HEIGHT(&info)) {
            continue;
        }
        // Rates are compared as fractions, not as doubles: a device rate of 30.0 becomes 30/1 and
        // fits caps of 30/1, while 25/1 does not. There is no nearest match; an unlisted rate
        // makes negotiation fail.
        for (double rate : format.frameRates) {
            gint n = 0;
            gint d = 1;
            gst_util_double_to_fraction(rate, &n, &d);
            if (n == GST_VIDEO_INFO_FPS_N(&info) && d == GST_VIDEO_INFO_FPS_D(&info)) {
                chosen = &format;
                break;
            }
        }
        if (chosen) {
            break;
        }
    }
    if (!chosen) {
        GST_WARNING_OBJECT(self, "the device offers no format for %" GST_PTR_FORMAT, caps);
        return FALSE;
    }

    /* New caps on a running device: its stream stops before the format changes. */
    stop_device_stream(self);
    // The old pool was sized for the old format, so its buffers may be too small for the new
    // frames.
    release_pool(self);
    cmio::Backend& layer = cmio::backend();
    if (!layer.setFormat(self->device->stream, *chosen)
        || !layer.setFrameRate(self->device->stream,
                               static_cast<double>(GST_VIDEO_INFO_FPS_N(&info)) / GST_VIDEO_INFO_FPS_D(&info))) {
        return FALSE;
    }
    /* Buffers as large as the device's frames: every plane, every row as the device lays them out. */
    const size_t frame_bytes = std::max(layer.frameBytes(self->device->stream), GST_VIDEO_INFO_SIZE(&info));
    self->pool = gst_buffer_pool_new();
    GstStructure* config = gst_buffer_pool_get_config(self->pool);
    // At least 10 buffers are set aside in advance; the 0 means no maximum, so the device thread
    // gets another buffer instead of waiting while downstream holds many.
    gst_buffer_pool_config_set_params(config, caps, static_cast<guint>(frame_bytes), MIN_POOL_BUFFERS, 0);
    if (!gst_buffer_pool_set_config(self->pool, config) || !gst_buffer_pool_set_active(self->pool, TRUE)) {
        release_pool(self);
        return FALSE;
    }
    // Stored before the device stream starts, because the first frame may need them to describe
    // its rows.
    self->format = GST_VIDEO_INFO_FORMAT(&info);
    self->width = GST_VIDEO_INFO_WIDTH(&info);
    self->height = GST_VIDEO_INFO_HEIGHT(&info);
    self->fps_n = GST_VIDEO_INFO_FPS_N(&info);
    self->fps_d = GST_VIDEO_INFO_FPS_D(&info);
    return start_device_stream(self) ? TRUE : FALSE;
}

// Called by create with list_lock held, which protects frame_count and window_start. It counts
// frames handed out, so those dropped from a full list are not part of the rate.
static void count_frame(GstDalsourceSrc* self)
{
    GST_OBJECT_LOCK(self);
    const gboolean do_stats = self->do_stats;
    // A reference is taken under the lock because the element's clock can be replaced by another
    // thread at any time. Without a clock, as before the pipeline has chosen one, nothing is
    // counted.
    GstClock* clock = GST_ELEMENT_CLOCK(self) ? GST_CLOCK(gst_object_ref(GST_ELEMENT_CLOCK(self))) : nullptr;
    GST_OBJECT_UNLOCK(self);
    if (!do_stats || !clock) {
        if (clock) {
            gst_object_unref(clock);
        }
        return;
    }
    const GstClockTime now = gst_clock_get_time(clock);
    gst_object_unref(clock);
    self->frame_count++;
    if (!GST_CLOCK_TIME_IS_VALID(self->window_start)) {
        self->window_start = now;
    } else if (now - self->window_start >= GST_SECOND) {
        GST_OBJECT_LOCK(self);
        self->fps = static_cast<gint>(self->frame_count);
        GST_OBJECT_UNLOCK(self);
        // Sent after the object lock is released, since a handler that reads fps takes that lock
        // in get_property.
        g_object_notify(G_OBJECT(self), "fps");
        self->window_start = now;
        self->frame_count = 0;
    }
}

// Blocks until a frame, a pause or the end of the list, and hands out the oldest frame; its
// reference passes from the list to the base class. After a pause the loop starts over, because
// the list has been emptied in the meantime and has to be waited on again.
static GstFlowReturn gst_vexa_cmio_src_create(GstPushSrc* src, GstBuffer** out)
{
    auto* self = GST_DALSOURCE_SRC(src);
    for (;;) {
        g_mutex_lock(&self->list_lock);
        // All three conditions are tested again after each wake-up, as a wait on a condition can
        // also end without a signal.
        while (self->frame_list && g_queue_is_empty(self->frame_list) && g_atomic_int_get(&self->running)) {
            g_cond_wait(&self->cond, &self->list_lock);
        }
        if (!self->frame_list) {
            g_mutex_unlock(&self->list_lock);
            return GST_FLOW_FLUSHING;
        }
        if (g_atomic_int_get(&self->running)) {
            *out = static_cast<GstBuffer*>(g_queue_pop_head(self->frame_list));
            count_frame(self);
            g_mutex_unlock(&self->list_lock);
            return GST_FLOW_OK;
        }
        // Released before the long wait below: change_state takes this lock to finish the pause
        // and again to empty the list on the way back to PLAYING.
        g_mutex_unlock(&self->list_lock);
        /* Paused: wait here for PLAYING (or a flush). Handing FLUSHING back to the base class
         * instead would pause its task for good: it does not restart a task that stopped
         * while it was already marked started. */
        const GstFlowReturn waited = gst_base_src_wait_playing(GST_BASE_SRC(src));
        if (waited != GST_FLOW_OK) {
            return waited;
        }
    }
}

// Handles only the step between PAUSED and PLAYING; opening and closing the device is left to
// start and stop, which the base class calls. A pause goes to the base class first and then stops
// the device; a resume starts the device first.
static GstStateChangeReturn gst_vexa_cmio_src_change_state(GstElement* element, GstStateChange transition)
{
    auto* self = GST_DALSOURCE_SRC(element);
    switch (transition) {
    case GST_STATE_CHANGE_PLAYING_TO_PAUSED: {
        /* The base class first marks itself paused, so that create, woken below, waits for
         * PLAYING instead of ending the streaming task. */
        const GstStateChangeReturn ret = GST_ELEMENT_CLASS(gst_vexa_cmio_src_parent_class)->change_state(element, transition);
        g_atomic_int_set(&self->running, 0);
        stop_device_stream(self);
        // Taking the lock keeps the wake-up from being lost: create either has not yet tested
        // running and will see 0, or is already waiting and gets the signal.
        g_mutex_lock(&self->list_lock);
        g_cond_signal(&self->cond);
        g_mutex_unlock(&self->list_lock);
        return ret;
    }
    case GST_STATE_CHANGE_PAUSED_TO_PLAYING:
        /* Back from a pause: the device stream runs again in the format it was set to. */
        if (self->pool && !g_atomic_int_get(&self->running)) {
            // What is left from before the pause is thrown away, so the first frame after resuming
            // is a new one.
            g_mutex_lock(&self->list_lock);
            if (self->frame_list) {
                g_queue_clear_full(self->frame_list, reinterpret_cast<GDestroyNotify>(gst_buffer_unref));
            }
            g_mutex_unlock(&self->list_lock);
            // Set before the stream starts, as on_frame would turn away the first frames
            // otherwise; put back to 0 if starting fails, so that a later attempt enters this
            // branch again.
            g_atomic_int_set(&self->running, 1);
            if (!start_device_stream(self)) {
                g_atomic_int_set(&self->running, 0);
                GST_ELEMENT_ERROR(self, RESOURCE, FAILED, ("The device stream cannot start again."), (nullptr));
                return GST_STATE_CHANGE_FAILURE;
            }
        }
        break;
    default:
        break;
    }
    return GST_ELEMENT_CLASS(gst_vexa_cmio_src_parent_class)->change_state(element, transition);
}

// Releases only what init made; the pool and the list belong to stop. The base class comes last
// because self must not be touched after it.
static void gst_vexa_cmio_src_finalize(GObject* object)
{
    auto* self = GST_DALSOURCE_SRC(object);
    delete self->device;
    g_cond_clear(&self->cond);
    g_mutex_clear(&self->list_lock);
    G_OBJECT_CLASS(gst_vexa_cmio_src_parent_class)->finalize(object);
}
