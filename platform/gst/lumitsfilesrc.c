/**
 * SECTION:element-lumitsfilesrc
 *
 * A transport-stream capture device made of a file: reads "location" in 188-byte packets and
 * sends them live. A buffer starts at each packet that carries a clock reference and goes out
 * when the stream's clock says (first reference = the running time of the first buffer); a
 * stream without clock references goes out at 1 MiB/s. A reference that jumps back or more
 * than a second ahead starts the pacing anew from there. The end of the file ends the stream
 * (end of stream), as a device that stops sending.
 *
 *   gst-launch-1.0 lumitsfilesrc location=capture.ts ! tsdemux ! h264parse ! avdec_h264 ! \
 *     autovideosink
 */
#include "lumitsfilesrc.h"

#include <errno.h>
#include <stdio.h>
#include <string.h>

#include "lumiproperty.h"

GST_DEBUG_CATEGORY_STATIC(lumi_ts_file_src_debug);
#define GST_CAT_DEFAULT lumi_ts_file_src_debug

#define PACKET_SIZE 188
/* A buffer holds at most this many packets when no clock reference ends it earlier. */
#define MAX_PACKETS 64
/* The pace of a stream without clock references. */
#define BYTES_PER_SECOND (1024 * 1024)
#define PCR_HZ G_GUINT64_CONSTANT(27000000)

enum { PROP_0, PROP_LOCATION };

struct _LumiTsFileSrc {
    GstPushSrc parent;
    gchar* location; /* object lock */
    FILE* file;
    guint8 pending[PACKET_SIZE]; /* a packet read ahead: it carries the next clock reference */
    gboolean have_pending;
    gboolean have_start;
    GstClockTime start;      /* running time of the first buffer */
    gboolean have_pcr;
    guint64 pcr_base;        /* the reference the pacing counts from, 27 MHz */
    GstClockTime pcr_origin; /* the stream time at pcr_base, from start */
    guint64 last_pcr;
    GstClockTime last_time; /* stream time of the last buffer, from start */
    guint64 bytes;          /* bytes sent while no reference was seen */
};

static GstStaticPadTemplate src_template = GST_STATIC_PAD_TEMPLATE(
    "src", GST_PAD_SRC, GST_PAD_ALWAYS, GST_STATIC_CAPS("video/mpegts, systemstream=(boolean)true, packetsize=(int)188"));

G_DEFINE_TYPE(LumiTsFileSrc, lumi_ts_file_src, GST_TYPE_PUSH_SRC)

/* The program clock reference of a packet, when it has one. */
static gboolean packet_pcr(const guint8* p, guint64* pcr)
{
    if (p[0] != 0x47)
        return FALSE;
    const guint control = (p[3] >> 4) & 0x3;
    if (control != 2 && control != 3)
        return FALSE;
    if (p[4] < 7 || !(p[5] & 0x10))
        return FALSE;
    const guint64 base = ((guint64)p[6] << 25) | ((guint64)p[7] << 17) | ((guint64)p[8] << 9) | ((guint64)p[9] << 1)
                         | ((guint64)p[10] >> 7);
    const guint64 extension = ((guint64)(p[10] & 0x1) << 8) | p[11];
    *pcr = base * 300 + extension;
    return TRUE;
}

static gboolean src_start(GstBaseSrc* base)
{
    LumiTsFileSrc* self = LUMI_TS_FILE_SRC(base);
    GST_OBJECT_LOCK(self);
    gchar* location = g_strdup(self->location);
    GST_OBJECT_UNLOCK(self);
    if (!location) {
        GST_ELEMENT_ERROR(self, RESOURCE, NOT_FOUND, ("The capture device has no stream."), (NULL));
        return FALSE;
    }
    self->file = fopen(location, "rb");
    if (!self->file) {
        GST_ELEMENT_ERROR(self, RESOURCE, OPEN_READ, ("Could not open the stream of the capture device."),
                          ("%s: %s", location, g_strerror(errno)));
        g_free(location);
        return FALSE;
    }
    g_free(location);
    self->have_pending = FALSE;
    self->have_start = FALSE;
    self->have_pcr = FALSE;
    self->last_time = 0;
    self->bytes = 0;
    return TRUE;
}

static gboolean src_stop(GstBaseSrc* base)
{
    LumiTsFileSrc* self = LUMI_TS_FILE_SRC(base);
    if (self->file) {
        fclose(self->file);
        self->file = NULL;
    }
    return TRUE;
}

static void src_get_times(GstBaseSrc* base, GstBuffer* buffer, GstClockTime* start, GstClockTime* end)
{
    (void)base;
    *start = GST_BUFFER_PTS(buffer);
    *end = GST_CLOCK_TIME_NONE;
}

/* The stream time of a buffer that starts with a packet carrying `pcr`. */
static GstClockTime pcr_time(LumiTsFileSrc* self, guint64 pcr)
{
    if (!self->have_pcr || pcr < self->last_pcr || pcr - self->last_pcr > PCR_HZ) {
        /* First reference, or a jump: pace on from where the stream is now. */
        self->have_pcr = TRUE;
        self->pcr_base = pcr;
        self->pcr_origin = self->last_time;
    }
    self->last_pcr = pcr;
    return self->pcr_origin + gst_util_uint64_scale(pcr - self->pcr_base, GST_SECOND, PCR_HZ);
}

static GstFlowReturn src_create(GstPushSrc* push, GstBuffer** out)
{
    LumiTsFileSrc* self = LUMI_TS_FILE_SRC(push);

    if (!self->have_start) {
        GstClock* clock = gst_element_get_clock(GST_ELEMENT(self));
        self->start = 0;
        if (clock) {
            const GstClockTime now = gst_clock_get_time(clock);
            const GstClockTime base_time = gst_element_get_base_time(GST_ELEMENT(self));
            self->start = now > base_time ? now - base_time : 0;
            gst_object_unref(clock);
        }
        self->have_start = TRUE;
    }

    guint8* data = g_malloc(MAX_PACKETS * PACKET_SIZE);
    gsize size = 0;
    gboolean has_time = FALSE;
    GstClockTime time = self->last_time;
    if (self->have_pending) {
        memcpy(data, self->pending, PACKET_SIZE);
        size = PACKET_SIZE;
        self->have_pending = FALSE;
        guint64 pcr = 0;
        if (packet_pcr(data, &pcr)) {
            time = pcr_time(self, pcr);
            has_time = TRUE;
        }
    }
    while (size < MAX_PACKETS * PACKET_SIZE) {
        guint8 packet[PACKET_SIZE];
        const size_t got = fread(packet, 1, PACKET_SIZE, self->file);
        if (got == 0) {
            if (ferror(self->file)) {
                g_free(data);
                GST_ELEMENT_ERROR(self, RESOURCE, READ, ("Could not read from the capture device."),
                                  ("%s", g_strerror(errno)));
                return GST_FLOW_ERROR;
            }
            break;
        }
        guint64 pcr = 0;
        if (got == PACKET_SIZE && packet_pcr(packet, &pcr)) {
            if (size > 0) {
                /* It starts the next buffer. */
                memcpy(self->pending, packet, PACKET_SIZE);
                self->have_pending = TRUE;
                break;
            }
            time = pcr_time(self, pcr);
            has_time = TRUE;
        }
        memcpy(data + size, packet, got);
        size += got;
        if (got < PACKET_SIZE)
            break; /* a cut last packet goes as it is */
    }
    if (size == 0) {
        g_free(data);
        GST_DEBUG_OBJECT(self, "end of the stream");
        return GST_FLOW_EOS;
    }
    if (!has_time && !self->have_pcr) {
        time = gst_util_uint64_scale(self->bytes, GST_SECOND, BYTES_PER_SECOND);
        self->bytes += size;
    }
    if (time < self->last_time)
        time = self->last_time;
    self->last_time = time;

    GstBuffer* buffer = gst_buffer_new_wrapped(data, size);
    GST_BUFFER_PTS(buffer) = self->start + time;
    GST_BUFFER_DTS(buffer) = GST_BUFFER_PTS(buffer);
    *out = buffer;
    return GST_FLOW_OK;
}

static const LumiPropertyField fields[] = {
    LUMI_PROPERTY_FIELD(PROP_LOCATION, LumiTsFileSrc, location),
};
static const LumiPropertyTable property_table = LUMI_PROPERTY_TABLE(fields);

static void finalize(GObject* object)
{
    LumiTsFileSrc* self = LUMI_TS_FILE_SRC(object);
    g_free(self->location);
    G_OBJECT_CLASS(lumi_ts_file_src_parent_class)->finalize(object);
}

static void lumi_ts_file_src_class_init(LumiTsFileSrcClass* klass)
{
    GObjectClass* object_class = G_OBJECT_CLASS(klass);
    GstElementClass* element_class = GST_ELEMENT_CLASS(klass);
    GstBaseSrcClass* base_class = GST_BASE_SRC_CLASS(klass);
    GstPushSrcClass* push_class = GST_PUSH_SRC_CLASS(klass);

    lumi_property_class_use_table(object_class, &property_table);
    object_class->finalize = finalize;
    g_object_class_install_property(
        object_class, PROP_LOCATION,
        g_param_spec_string("location", "Location", "The transport stream file the device sends", NULL,
                            G_PARAM_READWRITE | G_PARAM_STATIC_STRINGS | GST_PARAM_MUTABLE_READY));

    base_class->start = src_start;
    base_class->stop = src_stop;
    base_class->get_times = src_get_times;
    push_class->create = src_create;

    gst_element_class_add_static_pad_template(element_class, &src_template);
    gst_element_class_set_static_metadata(element_class, "Lumiscope transport-stream device", "Source/Video",
                                          "Sends a transport stream file live at the pace of its clock references",
                                          "Lumiscope");
}

static void lumi_ts_file_src_init(LumiTsFileSrc* self)
{
    gst_base_src_set_live(GST_BASE_SRC(self), TRUE);
    gst_base_src_set_format(GST_BASE_SRC(self), GST_FORMAT_TIME);
}

gboolean lumi_register_tsfilesrc(GstPlugin* plugin)
{
    GST_DEBUG_CATEGORY_INIT(lumi_ts_file_src_debug, "lumitsfilesrc", 0, "Lumiscope transport-stream device");
    return gst_element_register(plugin, "lumitsfilesrc", GST_RANK_NONE, LUMI_TYPE_TS_FILE_SRC);
}
