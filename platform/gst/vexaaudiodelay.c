/* vexaaudiodelay: delays the audio passing through by "delay" milliseconds (0 to 1000).
 *
 * The element works in place: a ring of exactly the delay's length (in bytes of whole frames)
 * holds what is still to come out; each incoming byte takes the place of the byte that leaves.
 * The stream starts with that much silence. Changing the delay while playing starts a new,
 * silent ring of the new length (a short gap, not a glitch of stale samples).
 *
 *   gst-launch-1.0 audiotestsrc ! vexaaudiodelay delay=300 ! autoaudiosink
 */
#include "vexaaudiodelay.h"

#include <gst/audio/audio.h>
#include <string.h>

#include "lumiplatform.h"

/* Delays raw audio by swapping a buffer's bytes with those held in a ring, on the streaming
   thread. New caps give the rate and frame size from which the ring is sized; the property setter
   only stores the new delay and marks the ring stale, and the next buffer rebuilds it before use.
   A flush silences the ring and a stop frees it. Settings and ring share the object lock, so a
   property change cannot land in the middle of a swap. */
GST_DEBUG_CATEGORY_STATIC(vexa_audio_delay_debug);
#define GST_CAT_DEFAULT vexa_audio_delay_debug

#define DELAY_MAX_MS 1000

struct _GstVexaAudioDelay {
    GstBaseTransform parent;
    /* Guarded by the object lock: the property may change on any thread while data flows. */
    gint delay_ms;
    gint rate;
    gint bpf;
    guint8* ring;
    gsize ring_size;
    /* Next byte to swap, below ring_size between buffers while a ring exists. It is both the read
       and the write position, since the oldest byte sits where the newest goes. */
    gsize ring_pos;
    /* Set when the delay changes and cleared by rebuild_ring, so that transform_ip does not swap
       through a ring of the old length. */
    gboolean ring_stale;
};

G_DEFINE_TYPE(GstVexaAudioDelay, gst_vexa_audio_delay, GST_TYPE_BASE_TRANSFORM)

enum { PROP_0, PROP_DELAY };

/* Signed and floating formats only: their silence is all zero bytes. */
#define DELAY_CAPS                                                                                                     \
    "audio/x-raw, format = (string) { S16LE, S32LE, F32LE, F64LE }, layout = (string) interleaved, "                   \
    "rate = (int) [ 1, MAX ], channels = (int) [ 1, MAX ]"

static GstStaticPadTemplate sink_template =
    GST_STATIC_PAD_TEMPLATE("sink", GST_PAD_SINK, GST_PAD_ALWAYS, GST_STATIC_CAPS(DELAY_CAPS));
static GstStaticPadTemplate src_template =
    GST_STATIC_PAD_TEMPLATE("src", GST_PAD_SRC, GST_PAD_ALWAYS, GST_STATIC_CAPS(DELAY_CAPS));

/* Object lock held. */
static void rebuild_ring(GstVexaAudioDelay* self)
{
    /* Everything is reset before the early return, so missing caps or a zero delay leave no ring
       and a size of 0, which transform_ip takes as nothing to do. */
    g_free(self->ring);
    self->ring = NULL;
    self->ring_size = 0;
    self->ring_pos = 0;
    self->ring_stale = FALSE;
    if (self->rate <= 0 || self->bpf <= 0 || self->delay_ms <= 0)
        return;
    /* The division comes before the multiplication by the frame size so that the ring holds whole
       frames and channels stay in place: 15 ms at 44100 Hz is 661.5, cut to 661 frames, or 2644
       bytes at 4 bytes a frame. Multiplying first would give 2646, half a frame too many. The
       64-bit product cannot overflow, even at very high rates. */
    const guint64 frames = (guint64)self->delay_ms * (guint64)self->rate / 1000u;
    self->ring_size = (gsize)(frames * (guint64)self->bpf);
    /* A delay shorter than one frame, such as 1 ms at 500 Hz, comes to 0 bytes and acts as no
       delay. */
    if (self->ring_size > 0)
        self->ring = g_malloc0(self->ring_size);
}

static void gst_vexa_audio_delay_set_property(GObject* object, guint id, const GValue* value, GParamSpec* spec)
{
    GstVexaAudioDelay* self = GST_VEXA_AUDIO_DELAY(object);
    switch (id) {
    case PROP_DELAY:
        GST_OBJECT_LOCK(self);
        /* Setting the same value again keeps the ring, so it causes no gap. */
        if (self->delay_ms != g_value_get_int(value)) {
            self->delay_ms = g_value_get_int(value);
            self->ring_stale = TRUE;
        }
        GST_OBJECT_UNLOCK(self);
        break;
    default:
        G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, spec);
        break;
    }
}

static void gst_vexa_audio_delay_get_property(GObject* object, guint id, GValue* value, GParamSpec* spec)
{
    GstVexaAudioDelay* self = GST_VEXA_AUDIO_DELAY(object);
    switch (id) {
    case PROP_DELAY:
        GST_OBJECT_LOCK(self);
        g_value_set_int(value, self->delay_ms);
        GST_OBJECT_UNLOCK(self);
        break;
    default:
        G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, spec);
        break;
    }
}

static gboolean gst_vexa_audio_delay_set_caps(GstBaseTransform* trans, GstCaps* incaps, GstCaps* outcaps)
{
    (void)outcaps;
    GstVexaAudioDelay* self = GST_VEXA_AUDIO_DELAY(trans);
    GstAudioInfo info;
    if (!gst_audio_info_from_caps(&info, incaps))
        return FALSE;
    GST_OBJECT_LOCK(self);
    self->rate = GST_AUDIO_INFO_RATE(&info);
    self->bpf = GST_AUDIO_INFO_BPF(&info);
    /* Bytes held from the former caps may have another sample format or frame size, so they are
       dropped with the old ring. */
    rebuild_ring(self);
    GST_OBJECT_UNLOCK(self);
    return TRUE;
}

static gboolean gst_vexa_audio_delay_stop(GstBaseTransform* trans)
{
    GstVexaAudioDelay* self = GST_VEXA_AUDIO_DELAY(trans);
    GST_OBJECT_LOCK(self);
    g_free(self->ring);
    self->ring = NULL;
    self->ring_size = 0;
    self->ring_pos = 0;
    GST_OBJECT_UNLOCK(self);
    return TRUE;
}

static gboolean gst_vexa_audio_delay_sink_event(GstBaseTransform* trans, GstEvent* event)
{
    if (GST_EVENT_TYPE(event) == GST_EVENT_FLUSH_STOP) {
        GstVexaAudioDelay* self = GST_VEXA_AUDIO_DELAY(trans);
        GST_OBJECT_LOCK(self);
        /* What the ring holds comes from before the flush and must not be heard after it; the ring
           itself keeps its length. */
        if (self->ring)
            memset(self->ring, 0, self->ring_size);
        self->ring_pos = 0;
        GST_OBJECT_UNLOCK(self);
    }
    return GST_BASE_TRANSFORM_CLASS(gst_vexa_audio_delay_parent_class)->sink_event(trans, event);
}

static GstFlowReturn gst_vexa_audio_delay_transform_ip(GstBaseTransform* trans, GstBuffer* buffer)
{
    GstVexaAudioDelay* self = GST_VEXA_AUDIO_DELAY(trans);
    GST_OBJECT_LOCK(self);
    if (self->ring_stale)
        rebuild_ring(self);
    if (self->ring_size == 0) {
        GST_OBJECT_UNLOCK(self);
        return GST_FLOW_OK;
    }
    GstMapInfo map;
    if (!gst_buffer_map(buffer, &map, GST_MAP_READWRITE)) {
        GST_OBJECT_UNLOCK(self);
        GST_ELEMENT_ERROR(self, STREAM, FAILED, ("cannot map the buffer"), (NULL));
        return GST_FLOW_ERROR;
    }
    guint8 scratch[4096];
    gsize done = 0;
    while (done < map.size) {
        /* One pass stops at the buffer's end, the ring's end or the scratch size, whichever is
           nearest. With a ring of 57600 bytes at position 57000, a 1920-byte buffer swaps 600
           bytes, wraps to 0 and swaps the other 1320. */
        gsize n = MIN(map.size - done, self->ring_size - self->ring_pos);
        n = MIN(n, sizeof scratch);
        /* Swap: what entered delay ago leaves, what enters now waits in its place. */
        memcpy(scratch, self->ring + self->ring_pos, n);
        memcpy(self->ring + self->ring_pos, map.data + done, n);
        memcpy(map.data + done, scratch, n);
        done += n;
        self->ring_pos += n;
        if (self->ring_pos == self->ring_size)
            self->ring_pos = 0;
    }
    GST_OBJECT_UNLOCK(self);
    gst_buffer_unmap(buffer, &map);
    return GST_FLOW_OK;
}

static void gst_vexa_audio_delay_finalize(GObject* object)
{
    GstVexaAudioDelay* self = GST_VEXA_AUDIO_DELAY(object);
    g_free(self->ring);
    G_OBJECT_CLASS(gst_vexa_audio_delay_parent_class)->finalize(object);
}

static void gst_vexa_audio_delay_class_init(GstVexaAudioDelayClass* klass)
{
    GObjectClass* object_class = G_OBJECT_CLASS(klass);
    GstElementClass* element_class = GST_ELEMENT_CLASS(klass);
    GstBaseTransformClass* trans_class = GST_BASE_TRANSFORM_CLASS(klass);

    object_class->set_property = gst_vexa_audio_delay_set_property;
    object_class->get_property = gst_vexa_audio_delay_get_property;
    object_class->finalize = gst_vexa_audio_delay_finalize;

    g_object_class_install_property(
        object_class, PROP_DELAY,
        g_param_spec_int("delay", "Delay", "Delay of the audio in milliseconds", 0, DELAY_MAX_MS, 0,
                         G_PARAM_READWRITE | G_PARAM_STATIC_STRINGS | GST_PARAM_MUTABLE_PLAYING));

    gst_element_class_add_static_pad_template(element_class, &sink_template);
    gst_element_class_add_static_pad_template(element_class, &src_template);
    gst_element_class_set_static_metadata(element_class, "Audio delay", "Filter/Effect/Audio",
                                          "Delays audio by a number of milliseconds", "Lumiscope");

    trans_class->set_caps = GST_DEBUG_FUNCPTR(gst_vexa_audio_delay_set_caps);
    trans_class->stop = GST_DEBUG_FUNCPTR(gst_vexa_audio_delay_stop);
    trans_class->sink_event = GST_DEBUG_FUNCPTR(gst_vexa_audio_delay_sink_event);
    trans_class->transform_ip = GST_DEBUG_FUNCPTR(gst_vexa_audio_delay_transform_ip);
    /* The element always rewrites the data; a zero delay leaves the bytes where they are. */
    trans_class->passthrough_on_same_caps = FALSE;
    trans_class->transform_ip_on_passthrough = FALSE;
}

static void gst_vexa_audio_delay_init(GstVexaAudioDelay* self)
{
    /* The other fields start as zero because GObject clears the instance, so there is no ring
       until caps arrive. */
    self->delay_ms = 0;
}

gboolean lumi_register_vexaaudiodelay(GstPlugin* plugin)
{
    GST_DEBUG_CATEGORY_INIT(vexa_audio_delay_debug, "vexaaudiodelay", 0, "audio delay stand-in");
    return gst_element_register(plugin, "vexaaudiodelay", GST_RANK_NONE, GST_TYPE_VEXA_AUDIO_DELAY);
}
