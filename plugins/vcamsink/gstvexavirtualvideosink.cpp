/**
 * SECTION:element-vexavirtualvideosink
 *
 * Hands every raw frame to the virtual camera assistant, which delivers it to one published
 * virtual camera device. Rendering only queues a reference (at most max-frame-queue-size
 * frames; newer frames are dropped while the queue is full); a worker thread pushes them.
 *
 * The engine sets "virtual-device-manager" and "device-guid"; without an assistant the
 * frames are released unsent. Setting "virtual-device-manager" waits until no frame is being
 * handed to the previous assistant, so that its owner may destroy it right after (the engine
 * sets it to NULL when the virtual camera service stops):
 *
 *   gst-launch-1.0 videotestsrc ! video/x-raw,format=YUY2 ! vexavirtualvideosink sync=false
 */
#include "gstvexavirtualvideosink.h"

#include "dalrelay/Assistant.h"

GST_DEBUG_CATEGORY_STATIC(gst_vexa_virtual_video_sink_debug);
// The GST_ERROR_OBJECT and GST_WARNING_OBJECT calls below log to this category.
#define GST_CAT_DEFAULT gst_vexa_virtual_video_sink_debug

enum {
    // GObject reserves property id 0, so the real ids start at 1.
    PROP_0,
    PROP_MAX_FRAME_QUEUE_SIZE,
    PROP_VIRTUAL_DEVICE_MANAGER,
    PROP_DEVICE_GUID,
};

#define DEFAULT_MAX_FRAME_QUEUE_SIZE 4

// The property setters, render and the worker meet under lock. Start sets up queue and running
// before the worker exists, and stop frees the queue after the worker has ended.
struct _GstVexaVirtualVideoSink {
    GstBaseSink parent;

    // Limits the waiting frames; the one the worker has popped is extra. At the default of 4 the
    // sink can hold five buffer references of its own.
    guint max_queue;
    gboolean running;
    // Null unless started; owns one reference per waiting buffer, oldest at the head.
    GQueue* queue;
    GMutex lock;
    // Signalled by render for a new frame and by stop to end the worker's wait.
    GCond cond;
    GCond idle;       // signalled when a push to the assistant has returned
    gboolean pushing; // the worker is inside the assistant (guarded by lock)
    GThread* worker;
    gpointer assistant;
    guint64 guid;
};

// The worker passes on bytes and a size but no caps, so format and dimensions do not reach the
// assistant with the frame.
static GstStaticPadTemplate sink_template = GST_STATIC_PAD_TEMPLATE(
    "sink", GST_PAD_SINK, GST_PAD_ALWAYS,
    GST_STATIC_CAPS("video/x-raw, format = (string) { UYVY, YUY2, BGRA }, width = (int) [ 1, max ], "
                    "height = (int) [ 1, max ], framerate = (fraction) [ 0, max ]"));

G_DEFINE_TYPE(GstVexaVirtualVideoSink, gst_vexa_virtual_video_sink, GST_TYPE_BASE_SINK)

static void gst_vexa_virtual_video_sink_set_property(GObject* object, guint id, const GValue* value, GParamSpec* pspec)
{
    auto* self = GST_VEXA_VIRTUAL_VIDEO_SINK(object);
    switch (id) {
    case PROP_MAX_FRAME_QUEUE_SIZE:
        g_mutex_lock(&self->lock);
        // Lowering the limit discards nothing already queued. With 4 frames waiting and a new
        // limit of 2, render drops frames until the worker has brought the queue down to 1.
        self->max_queue = g_value_get_uint(value);
        g_mutex_unlock(&self->lock);
        break;
    case PROP_VIRTUAL_DEVICE_MANAGER:
        g_mutex_lock(&self->lock);
        // The wait releases the lock, which the worker needs to clear pushing. Setting this
        // property from inside the assistant's push would wait for itself.
        while (self->pushing) {
            g_cond_wait(&self->idle, &self->lock);
        }
        self->assistant = g_value_get_pointer(value);
        g_mutex_unlock(&self->lock);
        break;
    case PROP_DEVICE_GUID:
        g_mutex_lock(&self->lock);
        // Takes effect with the next frame popped; a push under way keeps the guid it copied.
        self->guid = g_value_get_uint64(value);
        g_mutex_unlock(&self->lock);
        break;
    default:
        G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, pspec);
        break;
    }
}

static void gst_vexa_virtual_video_sink_get_property(GObject* object, guint id, GValue* value, GParamSpec* pspec)
{
    auto* self = GST_VEXA_VIRTUAL_VIDEO_SINK(object);
    switch (id) {
    case PROP_MAX_FRAME_QUEUE_SIZE:
        g_value_set_uint(value, self->max_queue);
        break;
    case PROP_VIRTUAL_DEVICE_MANAGER:
        g_mutex_lock(&self->lock);
        g_value_set_pointer(value, self->assistant);
        g_mutex_unlock(&self->lock);
        break;
    case PROP_DEVICE_GUID:
        g_mutex_lock(&self->lock);
        g_value_set_uint64(value, self->guid);
        g_mutex_unlock(&self->lock);
        break;
    default:
        G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, pspec);
        break;
    }
}

// Each round pops at most one buffer, copies the shared state under the lock, and pushes with the
// lock released, so a slow assistant does not block render.
static gpointer worker_func(gpointer data)
{
    auto* self = GST_VEXA_VIRTUAL_VIDEO_SINK(data);
    for (;;) {
        g_mutex_lock(&self->lock);
        // Tested once, not in a loop: after a wakeup with nothing queued the pop gives null, the
        // round does nothing and the next one waits again.
        if (self->running && g_queue_is_empty(self->queue)) {
            g_cond_wait(&self->cond, &self->lock);
        }
        const gboolean running = self->running;
        auto* buffer = static_cast<GstBuffer*>(g_queue_pop_head(self->queue));
        // The assistant is taken and marked in use under the lock: whoever replaces it waits
        // for this push to return.
        auto* assistant = static_cast<CMIO::DPA::VEXAVideo::Server::Assistant*>(self->assistant);
        const guint64 guid = self->guid;
        // After stop a popped frame is released unsent. If stop finds 3 frames waiting, the worker
        // discards one on its last round and stop frees the other two.
        const gboolean push = buffer && running && assistant;
        self->pushing = push;
        g_mutex_unlock(&self->lock);

        if (buffer) {
            GstMapInfo map;
            // A buffer that cannot be mapped is skipped, but still released below.
            if (push && gst_buffer_map(buffer, &map, GST_MAP_READ)) {
                assistant->PushDataToDeviceInputStream(guid, map.data, map.size);
                gst_buffer_unmap(buffer, &map);
            }
            gst_buffer_unref(buffer);
        }
        g_mutex_lock(&self->lock);
        self->pushing = FALSE;
        // Broadcast, because several threads may be waiting to replace the assistant.
        g_cond_broadcast(&self->idle);
        g_mutex_unlock(&self->lock);
        // Tests the copy taken at the top of the round: a stop during a push is noticed one round
        // later.
        if (!running) {
            break;
        }
    }
    return nullptr;
}

static gboolean gst_vexa_virtual_video_sink_start(GstBaseSink* sink)
{
    auto* self = GST_VEXA_VIRTUAL_VIDEO_SINK(sink);
    self->queue = g_queue_new();
    if (!self->queue) {
        GST_ERROR_OBJECT(self, "Failed to create a frame queue.");
        return FALSE;
    }
    self->running = TRUE;
    // The thread gets self without a reference of its own, so stop must join it before the element
    // goes away.
    self->worker = g_thread_try_new(nullptr, worker_func, self, nullptr);
    if (!self->worker) {
        GST_ERROR_OBJECT(self, "Failed to create a thread.");
        self->running = FALSE;
        g_queue_free(self->queue);
        self->queue = nullptr;
        return FALSE;
    }
    return TRUE;
}

static gboolean gst_vexa_virtual_video_sink_stop(GstBaseSink* sink)
{
    auto* self = GST_VEXA_VIRTUAL_VIDEO_SINK(sink);
    // Clearing running under the lock keeps the wakeup from being lost: the worker cannot be
    // between its test and its wait at that moment.
    g_mutex_lock(&self->lock);
    self->running = FALSE;
    g_cond_signal(&self->cond);
    g_mutex_unlock(&self->lock);
    if (self->worker) {
        // Joined with the lock released, since the worker needs it to finish. A push in progress
        // delays stop until it returns.
        g_thread_join(self->worker);
        self->worker = nullptr;
    }
    if (self->queue) {
        g_queue_free_full(self->queue, reinterpret_cast<GDestroyNotify>(gst_buffer_unref));
        self->queue = nullptr;
    }
    return TRUE;
}

// Returns GST_FLOW_OK even for a dropped frame, so a full queue neither stalls nor stops the
// stream.
static GstFlowReturn gst_vexa_virtual_video_sink_render(GstBaseSink* sink, GstBuffer* buffer)
{
    auto* self = GST_VEXA_VIRTUAL_VIDEO_SINK(sink);
    g_mutex_lock(&self->lock);
    if (self->queue && g_queue_get_length(self->queue) < self->max_queue) {
        // The base class keeps its own reference to the buffer; the queue needs another to outlive
        // this call.
        g_queue_push_tail(self->queue, gst_buffer_ref(buffer));
        g_cond_signal(&self->cond);
    } else {
        GST_WARNING_OBJECT(self, "Drop frames");
    }
    g_mutex_unlock(&self->lock);
    return GST_FLOW_OK;
}

// Frees no queue and joins no thread: stop must have done both.
static void gst_vexa_virtual_video_sink_finalize(GObject* object)
{
    auto* self = GST_VEXA_VIRTUAL_VIDEO_SINK(object);
    g_cond_clear(&self->cond);
    g_cond_clear(&self->idle);
    g_mutex_clear(&self->lock);
    G_OBJECT_CLASS(gst_vexa_virtual_video_sink_parent_class)->finalize(object);
}

static void gst_vexa_virtual_video_sink_class_init(GstVexaVirtualVideoSinkClass* klass)
{
    GObjectClass* gobject_class = G_OBJECT_CLASS(klass);
    GstElementClass* element_class = GST_ELEMENT_CLASS(klass);
    GstBaseSinkClass* base_class = GST_BASE_SINK_CLASS(klass);

    GST_DEBUG_CATEGORY_INIT(gst_vexa_virtual_video_sink_debug, "vexavirtualvideosink", 0,
                            "Tessaline Virtual Video Sink");

    gobject_class->set_property = gst_vexa_virtual_video_sink_set_property;
    gobject_class->get_property = gst_vexa_virtual_video_sink_get_property;
    gobject_class->finalize = gst_vexa_virtual_video_sink_finalize;

    // The minimum of 1 matters: with a limit of 0, render would drop every frame.
    g_object_class_install_property(
        gobject_class, PROP_MAX_FRAME_QUEUE_SIZE,
        g_param_spec_uint("max-frame-queue-size", "Max frame queue size", "Max frame queue size", 1, G_MAXUINT,
                          DEFAULT_MAX_FRAME_QUEUE_SIZE,
                          static_cast<GParamFlags>(G_PARAM_READWRITE | G_PARAM_STATIC_STRINGS)));
    g_object_class_install_property(
        gobject_class, PROP_VIRTUAL_DEVICE_MANAGER,
        g_param_spec_pointer("virtual-device-manager", "Virtual device manager", "Virtual device manager",
                             static_cast<GParamFlags>(G_PARAM_READWRITE | G_PARAM_STATIC_STRINGS)));
    g_object_class_install_property(
        gobject_class, PROP_DEVICE_GUID,
        g_param_spec_uint64("device-guid", "Device GUID", "Device GUID", 0, G_MAXUINT64, 0,
                            static_cast<GParamFlags>(G_PARAM_READWRITE | G_PARAM_STATIC_STRINGS)));

    gst_element_class_set_static_metadata(element_class, "Tessaline Virtual Video Sink", "Sink/Video",
                                          "Sends video frames to Tessaline virtual video device",
                                          "Lumiscope <https://lumiscope.invalid/>");
    gst_element_class_add_static_pad_template(element_class, &sink_template);

    base_class->start = GST_DEBUG_FUNCPTR(gst_vexa_virtual_video_sink_start);
    base_class->stop = GST_DEBUG_FUNCPTR(gst_vexa_virtual_video_sink_stop);
    base_class->render = GST_DEBUG_FUNCPTR(gst_vexa_virtual_video_sink_render);
}

static void gst_vexa_virtual_video_sink_init(GstVexaVirtualVideoSink* self)
{
    self->max_queue = DEFAULT_MAX_FRAME_QUEUE_SIZE;
    self->running = FALSE;
    self->queue = nullptr;
    self->worker = nullptr;
    self->assistant = nullptr;
    self->guid = 0;
    self->pushing = FALSE;
    // Must be ready before any property is set, because the setters take the lock.
    g_mutex_init(&self->lock);
    g_cond_init(&self->cond);
    g_cond_init(&self->idle);
}
