/**
 * SECTION:provider-lumitestcameraprovider
 *
 * Announces test cameras: devices of class "Video/Source" with a name, a USB vendor and
 * product id and a list of modes, each opened as a "lumitestcamerasrc" that plays a test
 * pattern in the mode downstream asks for. Machines without a camera (CI, the run command)
 * list these in place of real ones; the device monitor identifies them like USB cameras.
 *
 * Configuration, read when the provider is first used:
 *   LUMISCOPE_TEST_CAMERAS       camera entries separated by ";"
 *   LUMISCOPE_TEST_CAMERAS_FILE  path of a file of camera entries, one per line or separated
 *                                by ";"; blank lines and lines starting with "#" are skipped.
 *                                While the provider runs the file is looked at twice a
 *                                second: entries that appear are plugged in, entries that
 *                                go are unplugged.
 *
 * A camera entry is  NAME:VENDOR:PRODUCT:MODES
 *   NAME     display name (may itself contain ":"; the last three fields are the others)
 *   VENDOR   USB vendor id, hexadecimal ("1234" or "0x1234")
 *   PRODUCT  USB product id, hexadecimal
 *   MODES    modes separated by ",", each FORMAT/WIDTHxHEIGHT@RATES, RATES one or more frame
 *            rates separated by "|", each "30" or "30000/1001"; FORMAT a raw format name
 *            (YUY2, UYVY, NV12, I420, ...), JPEG (or MJPEG), H264 or MPEGTS (an MPEG
 *            transport stream, as the capture cards that send one; its packets come from the
 *            camera's file in LUMISCOPE_TEST_CAMERA_STREAMS, "Name=/path/a.ts;Other=...").
 *   Lumiscope Test Camera:1234:5678:YUY2/1280x720@30,JPEG/1920x1080@30|15
 *
 * An entry may end in one option, after the modes, that puts something real in front of the
 * camera instead of the test pattern (the rest of the entry is the file's path):
 *   :picture=PATH  a still picture (PNG or JPEG), shown live, scaled to the mode
 *   :film=PATH     a film (any container and codec Debian's GStreamer decodes), played in
 *                  real time, scaled and retimed to the mode, from the start again at its end
 *   Document Camera:1234:5679:YUY2/1920x1080@30:picture=/data/page.jpg
 *
 * The flag ":controls" after the modes (before a picture or film option) gives the camera the
 * picture controls an ordinary UVC webcam offers through its V4L2 node: brightness, contrast,
 * saturation, sharpness, gain, white balance temperature and its automatic mode, backlight
 * compensation, power-line frequency, exposure time and its mode, focus and automatic focus,
 * zoom, pan and tilt (no hue). The values live with the camera while the process runs.
 *   Desk Webcam:046d:085e:YUY2/1280x720@30:controls
 *
 * Cameras are numbered by slot (the lowest free one when a camera is added): device index
 * 1000 + slot, unique id "lumitestcamera:<device index>", USB location id 0xFA000000 + slot + 1.
 *
 * Run time (action signals of the provider, which is a singleton of its factory):
 *   "add-camera"     (gchararray entry) -> gint device index, -1 when the entry is refused
 *   "remove-camera"  (gint device index) -> gboolean, FALSE when no camera has that index
 *   "camera-in-use"  (gint device index) -> gint, 1 while a source element runs the camera,
 *                                           0 when none does, -1 for no such camera
 *   "control-ioctl"  (gint device index, gulong request, gpointer argument) -> gint, the
 *                    camera's controls as its video node would answer them: VIDIOC_QUERYCAP,
 *                    VIDIOC_QUERYCTRL, VIDIOC_G_CTRL, VIDIOC_S_CTRL, VIDIOC_G_EXT_CTRLS and
 *                    VIDIOC_S_EXT_CTRLS; 0 done, else -1 with errno set (ENOTTY for a camera
 *                    without controls or another request, EINVAL for a control it lacks). A
 *                    written value is clamped to the range and rounded to the step.
 *
 *   LUMISCOPE_TEST_CAMERAS="Test:1234:5678:YUY2/640x480@30" gst-device-monitor-1.0 Video/Source
 */
#include <errno.h>
#include <glib/gstdio.h>
#include <gst/video/video.h>
#include <linux/videodev2.h>
#include <string.h>

#include "lumitestcamera.h"

GST_DEBUG_CATEGORY_STATIC(lumi_test_camera_debug);
#define GST_CAT_DEFAULT lumi_test_camera_debug

#define ENV_CAMERAS "LUMISCOPE_TEST_CAMERAS"
#define ENV_CAMERAS_FILE "LUMISCOPE_TEST_CAMERAS_FILE"
#define LOCATION_BASE 0xFA000000u
#define TRANSPORT_USB 0x75736220 /* 'usb ' */

typedef enum { ORIGIN_ENVIRONMENT, ORIGIN_FILE, ORIGIN_API } CameraOrigin;

typedef struct {
    gint slot;
    gchar* entry;
    gchar* name;
    guint vendor_id;
    guint product_id;
    GstCaps* caps;
    CameraOrigin origin;
    gchar* picture;    /* the entry's ":picture=" file, or NULL */
    gchar* film;       /* the entry's ":film=" file, or NULL */
    gint running;      /* source elements in PAUSED or PLAYING */
    gint* controls;    /* the current value of each webcam control (":controls"), or NULL */
    GstDevice* device; /* our reference to the announced device while the provider runs */
} TestCamera;

/* The controls of ":controls", as an ordinary UVC webcam's V4L2 node announces them. */
static const struct {
    guint32 id;
    const gchar* name;
    guint32 type;
    gint minimum, maximum, step, default_value;
} webcam_controls[] = {
    {V4L2_CID_BRIGHTNESS, "Brightness", V4L2_CTRL_TYPE_INTEGER, 0, 255, 1, 128},
    {V4L2_CID_CONTRAST, "Contrast", V4L2_CTRL_TYPE_INTEGER, 0, 255, 1, 128},
    {V4L2_CID_SATURATION, "Saturation", V4L2_CTRL_TYPE_INTEGER, 0, 255, 1, 128},
    {V4L2_CID_SHARPNESS, "Sharpness", V4L2_CTRL_TYPE_INTEGER, 0, 255, 1, 128},
    {V4L2_CID_GAIN, "Gain", V4L2_CTRL_TYPE_INTEGER, 0, 255, 1, 0},
    {V4L2_CID_AUTO_WHITE_BALANCE, "White Balance, Auto", V4L2_CTRL_TYPE_BOOLEAN, 0, 1, 1, 1},
    {V4L2_CID_WHITE_BALANCE_TEMPERATURE, "White Balance Temperature", V4L2_CTRL_TYPE_INTEGER, 2000, 6500, 1, 4000},
    {V4L2_CID_BACKLIGHT_COMPENSATION, "Backlight Compensation", V4L2_CTRL_TYPE_INTEGER, 0, 1, 1, 0},
    {V4L2_CID_POWER_LINE_FREQUENCY, "Power Line Frequency", V4L2_CTRL_TYPE_MENU, 0, 2, 1, 2},
    {V4L2_CID_EXPOSURE_AUTO, "Auto Exposure", V4L2_CTRL_TYPE_MENU, 1, 3, 1, 3},
    {V4L2_CID_EXPOSURE_ABSOLUTE, "Exposure Time, Absolute", V4L2_CTRL_TYPE_INTEGER, 3, 2047, 1, 250},
    {V4L2_CID_EXPOSURE_AUTO_PRIORITY, "Exposure, Dynamic Framerate", V4L2_CTRL_TYPE_BOOLEAN, 0, 1, 1, 0},
    {V4L2_CID_FOCUS_ABSOLUTE, "Focus, Absolute", V4L2_CTRL_TYPE_INTEGER, 0, 250, 5, 0},
    {V4L2_CID_FOCUS_AUTO, "Focus, Automatic Continuous", V4L2_CTRL_TYPE_BOOLEAN, 0, 1, 1, 1},
    {V4L2_CID_ZOOM_ABSOLUTE, "Zoom, Absolute", V4L2_CTRL_TYPE_INTEGER, 100, 500, 1, 100},
    {V4L2_CID_PAN_ABSOLUTE, "Pan, Absolute", V4L2_CTRL_TYPE_INTEGER, -36000, 36000, 3600, 0},
    {V4L2_CID_TILT_ABSOLUTE, "Tilt, Absolute", V4L2_CTRL_TYPE_INTEGER, -36000, 36000, 3600, 0},
};

/* The process-wide camera table. */
static struct {
    GMutex lock;
    GList* cameras; /* TestCamera*, in slot order */
    gboolean loaded;
    GstDeviceProvider* provider; /* set while started */
    GSource* file_watch;
    gint64 file_stamp; /* modification time and size of the file last read */
} table;

struct _LumiTestCameraProvider {
    GstDeviceProvider parent;
};

struct _LumiTestCameraDevice {
    GstDevice parent;
    gint device_index;
};

enum { SIGNAL_ADD_CAMERA, SIGNAL_REMOVE_CAMERA, SIGNAL_CAMERA_IN_USE, SIGNAL_CONTROL_IOCTL, LAST_SIGNAL };
static guint provider_signals[LAST_SIGNAL];

G_DEFINE_TYPE(LumiTestCameraDevice, lumi_test_camera_device, GST_TYPE_DEVICE)
G_DEFINE_TYPE(LumiTestCameraProvider, lumi_test_camera_provider, GST_TYPE_DEVICE_PROVIDER)

/* --- Entries ---------------------------------------------------------------------------- */

static gboolean parse_hex_id(const gchar* text, guint* value)
{
    gchar* end = NULL;
    const gchar* digits = g_str_has_prefix(text, "0x") || g_str_has_prefix(text, "0X") ? text + 2 : text;
    if (*digits == '\0')
        return FALSE;
    guint64 v = g_ascii_strtoull(digits, &end, 16);
    if (*end != '\0' || v > 0xFFFF)
        return FALSE;
    *value = (guint)v;
    return TRUE;
}

static gboolean parse_rate(const gchar* text, gint* num, gint* den)
{
    gchar* end = NULL;
    gint64 n = g_ascii_strtoll(text, &end, 10);
    gint64 d = 1;
    if (end == text || n <= 0 || n > G_MAXINT)
        return FALSE;
    if (*end == '/') {
        const gchar* rest = end + 1;
        d = g_ascii_strtoll(rest, &end, 10);
        if (end == rest || d <= 0 || d > G_MAXINT)
            return FALSE;
    }
    if (*end != '\0')
        return FALSE;
    *num = (gint)n;
    *den = (gint)d;
    return TRUE;
}

static GstStructure* parse_mode(const gchar* mode)
{
    GstStructure* s = NULL;
    gchar** format_rest = g_strsplit(mode, "/", 2);
    gchar** size_rates = NULL;
    gchar** size = NULL;
    gchar** rates = NULL;
    gint width = 0, height = 0;
    GValue rate_list = G_VALUE_INIT;

    if (g_strv_length(format_rest) != 2)
        goto done;
    size_rates = g_strsplit(format_rest[1], "@", 2);
    if (g_strv_length(size_rates) != 2)
        goto done;
    size = g_strsplit(size_rates[0], "x", 2);
    if (g_strv_length(size) != 2)
        goto done;
    width = (gint)g_ascii_strtoll(size[0], NULL, 10);
    height = (gint)g_ascii_strtoll(size[1], NULL, 10);
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384)
        goto done;

    const gchar* format = format_rest[0];
    if (g_ascii_strcasecmp(format, "JPEG") == 0 || g_ascii_strcasecmp(format, "MJPEG") == 0) {
        s = gst_structure_new("image/jpeg", "width", G_TYPE_INT, width, "height", G_TYPE_INT, height, NULL);
    } else if (g_ascii_strcasecmp(format, "MPEGTS") == 0) {
        s = gst_structure_new("video/mpegts", "systemstream", G_TYPE_BOOLEAN, TRUE, "width", G_TYPE_INT, width,
                              "height", G_TYPE_INT, height, NULL);
    } else if (g_ascii_strcasecmp(format, "H264") == 0) {
        s = gst_structure_new("video/x-h264", "stream-format", G_TYPE_STRING, "byte-stream", "alignment",
                              G_TYPE_STRING, "au", "width", G_TYPE_INT, width, "height", G_TYPE_INT, height, NULL);
    } else if (gst_video_format_from_string(format) != GST_VIDEO_FORMAT_UNKNOWN) {
        s = gst_structure_new("video/x-raw", "format", G_TYPE_STRING, format, "width", G_TYPE_INT, width, "height",
                              G_TYPE_INT, height, NULL);
    } else {
        goto done;
    }

    rates = g_strsplit(size_rates[1], "|", -1);
    g_value_init(&rate_list, GST_TYPE_LIST);
    for (gchar** r = rates; *r; r++) {
        gint num, den;
        GValue fraction = G_VALUE_INIT;
        if (!parse_rate(g_strstrip(*r), &num, &den)) {
            gst_structure_free(s);
            s = NULL;
            goto done;
        }
        g_value_init(&fraction, GST_TYPE_FRACTION);
        gst_value_set_fraction(&fraction, num, den);
        gst_value_list_append_and_take_value(&rate_list, &fraction);
    }
    if (gst_value_list_get_size(&rate_list) == 1)
        gst_structure_set_value(s, "framerate", gst_value_list_get_value(&rate_list, 0));
    else if (gst_value_list_get_size(&rate_list) > 1)
        gst_structure_set_value(s, "framerate", &rate_list);
    else {
        gst_structure_free(s);
        s = NULL;
    }

done:
    if (G_IS_VALUE(&rate_list))
        g_value_unset(&rate_list);
    g_strfreev(rates);
    g_strfreev(size);
    g_strfreev(size_rates);
    g_strfreev(format_rest);
    return s;
}

GstCaps* lumi_test_camera_parse_modes(const gchar* modes)
{
    GstCaps* caps = gst_caps_new_empty();
    gchar** list = g_strsplit(modes, ",", -1);
    for (gchar** m = list; *m; m++) {
        GstStructure* s = parse_mode(g_strstrip(*m));
        if (!s) {
            GST_WARNING("test camera mode not understood: %s", *m);
            gst_caps_unref(caps);
            g_strfreev(list);
            return NULL;
        }
        gst_caps_append_structure(caps, s);
    }
    g_strfreev(list);
    if (gst_caps_is_empty(caps)) {
        gst_caps_unref(caps);
        return NULL;
    }
    return caps;
}

/* Cuts the entry's option (":picture=PATH" or ":film=PATH") off `entry`; FALSE when the
 * option names no file. */
static gboolean take_option(gchar* entry, gchar** picture, gchar** film)
{
    static const struct {
        const gchar* key;
        gboolean is_film;
    } options[] = {{":picture=", FALSE}, {":film=", TRUE}};
    for (guint i = 0; i < G_N_ELEMENTS(options); i++) {
        gchar* at = strstr(entry, options[i].key);
        if (!at)
            continue;
        const gchar* path = at + strlen(options[i].key);
        if (*path == '\0')
            return FALSE;
        *(options[i].is_film ? film : picture) = g_strdup(path);
        *at = '\0';
        return TRUE;
    }
    return TRUE;
}

static TestCamera* parse_entry(const gchar* text, CameraOrigin origin)
{
    gchar* entry = g_strstrip(g_strdup(text));
    gchar* picture = NULL;
    gchar* film = NULL;
    gchar* modes_part = g_strdup(entry);
    if (!take_option(modes_part, &picture, &film)) {
        GST_WARNING("test camera entry refused (an option without a file): %s", entry);
        g_free(modes_part);
        g_free(entry);
        return NULL;
    }
    static const gchar controls_flag[] = ":controls";
    const gboolean controls = g_str_has_suffix(modes_part, controls_flag);
    if (controls)
        modes_part[strlen(modes_part) - strlen(controls_flag)] = '\0';
    gchar** parts = g_strsplit(modes_part, ":", -1);
    g_free(modes_part);
    const guint n = g_strv_length(parts);
    TestCamera* camera = NULL;
    guint vendor, product;
    GstCaps* caps;

    if (n < 4 || !parse_hex_id(parts[n - 3], &vendor) || !parse_hex_id(parts[n - 2], &product)
        || !(caps = lumi_test_camera_parse_modes(parts[n - 1]))) {
        GST_WARNING("test camera entry refused: %s", entry);
        g_strfreev(parts);
        g_free(entry);
        g_free(picture);
        g_free(film);
        return NULL;
    }
    gchar* last = parts[n - 3];
    parts[n - 3] = NULL; /* the name is every field before the last three */
    camera = g_new0(TestCamera, 1);
    camera->name = g_strjoinv(":", parts);
    parts[n - 3] = last;
    camera->entry = entry;
    camera->vendor_id = vendor;
    camera->product_id = product;
    camera->caps = caps;
    camera->picture = picture;
    camera->film = film;
    camera->origin = origin;
    if (controls) {
        camera->controls = g_new(gint, G_N_ELEMENTS(webcam_controls));
        for (guint i = 0; i < G_N_ELEMENTS(webcam_controls); i++)
            camera->controls[i] = webcam_controls[i].default_value;
    }
    g_strfreev(parts);
    return camera;
}

static void camera_free(TestCamera* camera)
{
    if (camera->device)
        gst_object_unref(camera->device);
    gst_caps_unref(camera->caps);
    g_free(camera->picture);
    g_free(camera->film);
    g_free(camera->controls);
    g_free(camera->name);
    g_free(camera->entry);
    g_free(camera);
}

static gint device_index_of(const TestCamera* camera)
{
    return LUMI_TEST_CAMERA_INDEX_BASE + camera->slot;
}

/* Table lock held. */
static TestCamera* find_camera(gint device_index)
{
    for (GList* l = table.cameras; l; l = l->next) {
        TestCamera* camera = l->data;
        if (device_index_of(camera) == device_index)
            return camera;
    }
    return NULL;
}

static gint compare_slots(gconstpointer a, gconstpointer b)
{
    return ((const TestCamera*)a)->slot - ((const TestCamera*)b)->slot;
}

/* Gives the camera the lowest free slot and lists it; table lock held. */
static void insert_camera(TestCamera* camera)
{
    gint slot = 0;
    for (GList* l = table.cameras; l; l = l->next) {
        if (((TestCamera*)l->data)->slot != slot)
            break;
        slot++;
    }
    camera->slot = slot;
    table.cameras = g_list_insert_sorted(table.cameras, camera, compare_slots);
}

static GstDevice* create_device(const TestCamera* camera)
{
    gchar vendor[8], product[8], location[12], uid[40];
    const gint index = device_index_of(camera);
    g_snprintf(vendor, sizeof vendor, "%04x", camera->vendor_id);
    g_snprintf(product, sizeof product, "%04x", camera->product_id);
    g_snprintf(location, sizeof location, "%x", LOCATION_BASE + (guint)camera->slot + 1u);
    g_snprintf(uid, sizeof uid, "lumitestcamera:%d", index);
    GstStructure* props = gst_structure_new(
        "lumitestcamera", "device.api", G_TYPE_STRING, "lumitestcamera", "device.vendor.id", G_TYPE_STRING, vendor,
        "device.product.id", G_TYPE_STRING, product, "device.locationId", G_TYPE_STRING, location,
        "device.device-index", G_TYPE_INT, index, "device.uid", G_TYPE_STRING, uid, "device.built-in",
        G_TYPE_BOOLEAN, FALSE, "device.transport", G_TYPE_INT, TRANSPORT_USB, NULL);
    LumiTestCameraDevice* device = g_object_new(LUMI_TYPE_TEST_CAMERA_DEVICE, "display-name", camera->name,
                                                "device-class", "Video/Source", "caps", camera->caps,
                                                "properties", props, NULL);
    device->device_index = index;
    gst_structure_free(props);
    return GST_DEVICE(device);
}

/* Lists every entry of a text (";" or line separated); table lock held. Returns the new
 * cameras that need a device while the provider runs. */
static GList* add_entries_locked(const gchar* text, CameraOrigin origin)
{
    GList* added = NULL;
    if (!text)
        return NULL;
    gchar** entries = g_strsplit_set(text, ";\n", -1);
    for (gchar** e = entries; *e; e++) {
        const gchar* entry = g_strstrip(*e);
        if (*entry == '\0' || *entry == '#')
            continue;
        TestCamera* camera = parse_entry(entry, origin);
        if (!camera)
            continue;
        insert_camera(camera);
        added = g_list_append(added, camera);
    }
    g_strfreev(entries);
    return added;
}

/* A stamp of the file's modification time and size; 0 when it does not exist. */
static gint64 file_stamp(void)
{
    const gchar* path = g_getenv(ENV_CAMERAS_FILE);
    GStatBuf st;
    if (!path || !*path || g_stat(path, &st) != 0)
        return 0;
    return (gint64)st.st_mtime * 1000003 + (gint64)st.st_size + 1;
}

static gchar* read_camera_file(void)
{
    const gchar* path = g_getenv(ENV_CAMERAS_FILE);
    gchar* contents = NULL;
    if (path && *path && !g_file_get_contents(path, &contents, NULL, NULL))
        contents = NULL;
    return contents;
}

static void load_config_locked(void)
{
    if (table.loaded)
        return;
    table.loaded = TRUE;
    table.file_stamp = file_stamp();
    g_list_free(add_entries_locked(g_getenv(ENV_CAMERAS), ORIGIN_ENVIRONMENT));
    gchar* contents = read_camera_file();
    g_list_free(add_entries_locked(contents, ORIGIN_FILE));
    g_free(contents);
}

/* Creates the devices of new cameras while the provider runs; table lock held. Returns the
 * devices to announce once the lock is released. */
static GList* devices_for_locked(GList* cameras)
{
    GList* devices = NULL;
    if (!table.provider)
        return NULL;
    for (GList* l = cameras; l; l = l->next) {
        TestCamera* camera = l->data;
        camera->device = gst_object_ref(create_device(camera));
        devices = g_list_append(devices, camera->device);
    }
    return devices;
}

static void announce(GstDeviceProvider* provider, GList* devices)
{
    for (GList* l = devices; l; l = l->next)
        gst_device_provider_device_add(provider, GST_DEVICE(l->data));
    g_list_free(devices);
}

/* Unplugs removed cameras: devices are withdrawn, records freed; no lock held. */
static void withdraw(GstDeviceProvider* provider, GList* cameras)
{
    for (GList* l = cameras; l; l = l->next) {
        TestCamera* camera = l->data;
        if (provider && camera->device)
            gst_device_provider_device_remove(provider, camera->device);
        camera_free(camera);
    }
    g_list_free(cameras);
}

/* --- The watched file -------------------------------------------------------------------- */

static gboolean on_file_watch(gpointer data)
{
    const gint64 stamp = file_stamp();
    g_mutex_lock(&table.lock);
    const gboolean changed = stamp != table.file_stamp;
    table.file_stamp = stamp;
    g_mutex_unlock(&table.lock);
    if (!changed)
        return G_SOURCE_CONTINUE;
    gchar* contents = read_camera_file();
    gchar** lines = g_strsplit_set(contents ? contents : "", ";\n", -1);
    GList* gone = NULL;
    GList* added = NULL;
    GstDeviceProvider* provider = NULL;

    g_mutex_lock(&table.lock);
    /* Cameras of the file whose entry is no longer there are unplugged. */
    for (GList* l = table.cameras; l;) {
        GList* next = l->next;
        TestCamera* camera = l->data;
        gboolean kept = FALSE;
        for (gchar** e = lines; *e && !kept && camera->origin == ORIGIN_FILE; e++)
            kept = g_strcmp0(g_strstrip(*e), camera->entry) == 0;
        if (camera->origin == ORIGIN_FILE && !kept) {
            table.cameras = g_list_delete_link(table.cameras, l);
            gone = g_list_append(gone, camera);
        }
        l = next;
    }
    /* Entries not yet listed are plugged in. */
    for (gchar** e = lines; *e; e++) {
        const gchar* entry = g_strstrip(*e);
        gboolean known = FALSE;
        if (*entry == '\0' || *entry == '#')
            continue;
        for (GList* l = table.cameras; l && !known; l = l->next) {
            const TestCamera* camera = l->data;
            known = camera->origin == ORIGIN_FILE && g_strcmp0(camera->entry, entry) == 0;
        }
        if (!known)
            added = g_list_concat(added, add_entries_locked(entry, ORIGIN_FILE));
    }
    GList* devices = devices_for_locked(added);
    g_list_free(added);
    if (table.provider)
        provider = gst_object_ref(table.provider);
    g_mutex_unlock(&table.lock);

    withdraw(provider, gone);
    if (provider) {
        announce(provider, devices);
        gst_object_unref(provider);
    } else {
        g_list_free(devices);
    }
    g_strfreev(lines);
    g_free(contents);
    return G_SOURCE_CONTINUE;
}

/* --- The provider ----------------------------------------------------------------------- */

static GList* provider_probe(GstDeviceProvider* provider)
{
    GList* devices = NULL;
    g_mutex_lock(&table.lock);
    load_config_locked();
    for (GList* l = table.cameras; l; l = l->next)
        devices = g_list_append(devices, gst_object_ref_sink(create_device(l->data)));
    g_mutex_unlock(&table.lock);
    return devices;
}

static gboolean provider_start(GstDeviceProvider* provider)
{
    g_mutex_lock(&table.lock);
    load_config_locked();
    table.provider = provider;
    GList* devices = devices_for_locked(table.cameras);
    const gchar* path = g_getenv(ENV_CAMERAS_FILE);
    if (path && *path && !table.file_watch) {
        /* On the caller's main context: the engine's GLib main loop, or the tool's. */
        table.file_watch = g_timeout_source_new(500);
        g_source_set_callback(table.file_watch, on_file_watch, NULL, NULL);
        g_source_attach(table.file_watch, g_main_context_get_thread_default());
    }
    g_mutex_unlock(&table.lock);
    announce(provider, devices);
    return TRUE;
}

static void provider_stop(GstDeviceProvider* provider)
{
    g_mutex_lock(&table.lock);
    table.provider = NULL;
    for (GList* l = table.cameras; l; l = l->next) {
        TestCamera* camera = l->data;
        if (camera->device) {
            gst_object_unref(camera->device);
            camera->device = NULL;
        }
    }
    if (table.file_watch) {
        g_source_destroy(table.file_watch);
        g_source_unref(table.file_watch);
        table.file_watch = NULL;
    }
    g_mutex_unlock(&table.lock);
}

static gint provider_add_camera(LumiTestCameraProvider* self, const gchar* entry)
{
    TestCamera* camera = entry ? parse_entry(entry, ORIGIN_API) : NULL;
    if (!camera)
        return -1;
    g_mutex_lock(&table.lock);
    load_config_locked();
    insert_camera(camera);
    const gint index = device_index_of(camera);
    GList* one = g_list_append(NULL, camera);
    GList* devices = devices_for_locked(one);
    g_list_free(one);
    g_mutex_unlock(&table.lock);
    announce(GST_DEVICE_PROVIDER(self), devices);
    return index;
}

static gboolean provider_remove_camera(LumiTestCameraProvider* self, gint device_index)
{
    g_mutex_lock(&table.lock);
    TestCamera* camera = find_camera(device_index);
    if (camera)
        table.cameras = g_list_remove(table.cameras, camera);
    const gboolean started = table.provider != NULL;
    g_mutex_unlock(&table.lock);
    if (!camera)
        return FALSE;
    withdraw(started ? GST_DEVICE_PROVIDER(self) : NULL, g_list_append(NULL, camera));
    return TRUE;
}

static gint provider_camera_in_use(LumiTestCameraProvider* self, gint device_index)
{
    g_mutex_lock(&table.lock);
    const TestCamera* camera = find_camera(device_index);
    const gint state = camera ? (camera->running > 0 ? 1 : 0) : -1;
    g_mutex_unlock(&table.lock);
    return state;
}

/* The index of a webcam control by id, -1 when the table has none. */
static gint webcam_control_index(guint32 id)
{
    for (guint i = 0; i < G_N_ELEMENTS(webcam_controls); i++) {
        if (webcam_controls[i].id == id)
            return (gint)i;
    }
    return -1;
}

/* One value read or written; table lock held. EINVAL for a control the camera lacks. */
static gint control_value_locked(TestCamera* camera, guint32 id, gint* value, gboolean write)
{
    const gint i = webcam_control_index(id);
    if (i < 0) {
        errno = EINVAL;
        return -1;
    }
    if (write) {
        const gint step = MAX(1, webcam_controls[i].step);
        gint v = CLAMP(*value, webcam_controls[i].minimum, webcam_controls[i].maximum);
        v = webcam_controls[i].minimum + (v - webcam_controls[i].minimum + step / 2) / step * step;
        camera->controls[i] = MIN(v, webcam_controls[i].maximum);
    } else {
        *value = camera->controls[i];
    }
    return 0;
}

static gint provider_control_ioctl(LumiTestCameraProvider* self, gint device_index, gulong request, gpointer argument)
{
    g_mutex_lock(&table.lock);
    TestCamera* camera = find_camera(device_index);
    gint result = -1;
    gint error = ENOTTY;
    if (camera && camera->controls && argument) {
        error = 0;
        if (request == VIDIOC_QUERYCAP) {
            struct v4l2_capability* capability = argument;
            memset(capability, 0, sizeof(*capability));
            g_strlcpy((gchar*)capability->driver, "lumitestcamera", sizeof(capability->driver));
            g_strlcpy((gchar*)capability->card, camera->name, sizeof(capability->card));
            capability->capabilities = V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_STREAMING | V4L2_CAP_DEVICE_CAPS;
            capability->device_caps = V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_STREAMING;
            result = 0;
        } else if (request == VIDIOC_QUERYCTRL) {
            struct v4l2_queryctrl* range = argument;
            const gint i = webcam_control_index(range->id);
            if (i < 0) {
                error = EINVAL;
            } else {
                const guint32 id = range->id;
                memset(range, 0, sizeof(*range));
                range->id = id;
                range->type = webcam_controls[i].type;
                g_strlcpy((gchar*)range->name, webcam_controls[i].name, sizeof(range->name));
                range->minimum = webcam_controls[i].minimum;
                range->maximum = webcam_controls[i].maximum;
                range->step = webcam_controls[i].step;
                range->default_value = webcam_controls[i].default_value;
                result = 0;
            }
        } else if (request == VIDIOC_G_CTRL || request == VIDIOC_S_CTRL) {
            struct v4l2_control* control = argument;
            result = control_value_locked(camera, control->id, &control->value, request == VIDIOC_S_CTRL);
            error = result == 0 ? 0 : errno;
        } else if (request == VIDIOC_G_EXT_CTRLS || request == VIDIOC_S_EXT_CTRLS) {
            struct v4l2_ext_controls* list = argument;
            result = 0;
            for (guint i = 0; i < list->count && result == 0; i++) {
                result = control_value_locked(camera, list->controls[i].id, &list->controls[i].value,
                                              request == VIDIOC_S_EXT_CTRLS);
                if (result != 0) {
                    list->error_idx = i;
                    error = errno;
                }
            }
        } else {
            error = ENOTTY;
        }
    }
    g_mutex_unlock(&table.lock);
    if (result != 0)
        errno = error;
    return result;
}

static void lumi_test_camera_provider_class_init(LumiTestCameraProviderClass* klass)
{
    GstDeviceProviderClass* provider_class = GST_DEVICE_PROVIDER_CLASS(klass);
    provider_class->probe = provider_probe;
    provider_class->start = provider_start;
    provider_class->stop = provider_stop;

    provider_signals[SIGNAL_ADD_CAMERA] = g_signal_new_class_handler(
        "add-camera", G_TYPE_FROM_CLASS(klass), G_SIGNAL_RUN_LAST | G_SIGNAL_ACTION, G_CALLBACK(provider_add_camera),
        NULL, NULL, NULL, G_TYPE_INT, 1, G_TYPE_STRING);
    provider_signals[SIGNAL_REMOVE_CAMERA] = g_signal_new_class_handler(
        "remove-camera", G_TYPE_FROM_CLASS(klass), G_SIGNAL_RUN_LAST | G_SIGNAL_ACTION,
        G_CALLBACK(provider_remove_camera), NULL, NULL, NULL, G_TYPE_BOOLEAN, 1, G_TYPE_INT);
    provider_signals[SIGNAL_CAMERA_IN_USE] = g_signal_new_class_handler(
        "camera-in-use", G_TYPE_FROM_CLASS(klass), G_SIGNAL_RUN_LAST | G_SIGNAL_ACTION,
        G_CALLBACK(provider_camera_in_use), NULL, NULL, NULL, G_TYPE_INT, 1, G_TYPE_INT);
    provider_signals[SIGNAL_CONTROL_IOCTL] = g_signal_new_class_handler(
        "control-ioctl", G_TYPE_FROM_CLASS(klass), G_SIGNAL_RUN_LAST | G_SIGNAL_ACTION,
        G_CALLBACK(provider_control_ioctl), NULL, NULL, NULL, G_TYPE_INT, 3, G_TYPE_INT, G_TYPE_ULONG, G_TYPE_POINTER);

    gst_device_provider_class_set_static_metadata(provider_class, "Lumiscope test cameras", "Source/Video",
                                                  "Announces cameras that play test patterns", "Lumiscope");
}

static void lumi_test_camera_provider_init(LumiTestCameraProvider* self) {}

/* --- The device --------------------------------------------------------------------------- */

static GstElement* device_create_element(GstDevice* device, const gchar* name)
{
    GstElement* element = gst_element_factory_make("lumitestcamerasrc", name);
    if (element)
        g_object_set(element, "device-index", LUMI_TEST_CAMERA_DEVICE(device)->device_index, NULL);
    return element;
}

static gboolean device_reconfigure_element(GstDevice* device, GstElement* element)
{
    if (!LUMI_IS_TEST_CAMERA_SRC(element))
        return FALSE;
    g_object_set(element, "device-index", LUMI_TEST_CAMERA_DEVICE(device)->device_index, NULL);
    return TRUE;
}

static void lumi_test_camera_device_class_init(LumiTestCameraDeviceClass* klass)
{
    GstDeviceClass* device_class = GST_DEVICE_CLASS(klass);
    device_class->create_element = device_create_element;
    device_class->reconfigure_element = device_reconfigure_element;
}

static void lumi_test_camera_device_init(LumiTestCameraDevice* self)
{
    self->device_index = -1;
}

/* --- Shared with the source element ------------------------------------------------------ */

GstCaps* lumi_test_camera_lookup(gint device_index)
{
    GstCaps* caps = NULL;
    g_mutex_lock(&table.lock);
    load_config_locked();
    const TestCamera* camera = find_camera(device_index);
    if (camera)
        caps = gst_caps_ref(camera->caps);
    g_mutex_unlock(&table.lock);
    return caps;
}

/* The value of the camera's "Name=value" entry in the ";"-separated list of that variable. */
static gchar* lookup_named(gint device_index, const gchar* variable)
{
    gchar* name = NULL;
    g_mutex_lock(&table.lock);
    load_config_locked();
    const TestCamera* camera = find_camera(device_index);
    if (camera)
        name = g_strdup(camera->name);
    g_mutex_unlock(&table.lock);
    const gchar* list = g_getenv(variable);
    gchar* found = NULL;
    if (name && list) {
        gchar** entries = g_strsplit(list, ";", -1);
        for (gchar** e = entries; *e && !found; e++) {
            gchar** pair = g_strsplit(*e, "=", 2);
            if (g_strv_length(pair) == 2 && g_strcmp0(g_strstrip(pair[0]), name) == 0)
                found = g_strdup(g_strstrip(pair[1]));
            g_strfreev(pair);
        }
        g_strfreev(entries);
    }
    g_free(name);
    return found;
}

/* The entry's option file of the camera (film or picture), or NULL. */
static gchar* lookup_option(gint device_index, gboolean film)
{
    gchar* path = NULL;
    g_mutex_lock(&table.lock);
    load_config_locked();
    const TestCamera* camera = find_camera(device_index);
    if (camera)
        path = g_strdup(film ? camera->film : camera->picture);
    g_mutex_unlock(&table.lock);
    return path;
}

gchar* lumi_test_camera_lookup_picture(gint device_index)
{
    gchar* picture = lookup_option(device_index, FALSE);
    return picture ? picture : lookup_named(device_index, "LUMISCOPE_TEST_CAMERA_PICTURES");
}

gchar* lumi_test_camera_lookup_film(gint device_index)
{
    return lookup_option(device_index, TRUE);
}

gchar* lumi_test_camera_lookup_stream(gint device_index)
{
    return lookup_named(device_index, "LUMISCOPE_TEST_CAMERA_STREAMS");
}

void lumi_test_camera_set_running(gint device_index, gboolean running)
{
    g_mutex_lock(&table.lock);
    TestCamera* camera = find_camera(device_index);
    if (camera)
        camera->running = MAX(0, camera->running + (running ? 1 : -1));
    g_mutex_unlock(&table.lock);
}

gboolean lumi_register_testcameraprovider(GstPlugin* plugin)
{
    GST_DEBUG_CATEGORY_INIT(lumi_test_camera_debug, "lumitestcamera", 0, "Lumiscope test cameras");
    return gst_device_provider_register(plugin, "lumitestcameraprovider", GST_RANK_PRIMARY,
                                        LUMI_TYPE_TEST_CAMERA_PROVIDER);
}
