/*
 * Defines a video element that leaves frames untouched and turns each property write into a text
 * entry in one process-wide list. GObject calls setProperty for a write; it formats the value and
 * appends it under a lock, and the functions in lumi::test read or empty that list. All instances
 * share the list, so a test clears it before the step it wants to check. Registration must follow
 * gst_init and come before a pipeline asks for the element by name.
 */
#include "RecordingFaceFilter.h"

#include <gst/base/gstbasetransform.h>

namespace {

QMutex g_lock;
QStringList g_recorded;

struct RecordingFilter {
    // Must stay the first member: GObject casts the same pointer between RecordingFilter and
    // GstBaseTransform.
    GstBaseTransform parent;
};
struct RecordingFilterClass {
    GstBaseTransformClass parent;
};

enum {
    // GObject reserves property id 0, so real ids start at 1.
    PROP_0,
    PROP_ENABLE_BEAUTY,
    PROP_SOFTEN,
    PROP_SKIN_ALPHA,
    PROP_EFFECT_CFG,
    PROP_EFFECT_3D_CFG,
    PROP_REMOVE,
    PROP_REMOVE_3D,
    PROP_LANDMARKS,
    PROP_USE_BACKGROUND,
};

G_DEFINE_TYPE(RecordingFilter, recording_filter, GST_TYPE_BASE_TRANSFORM)

GstStaticPadTemplate sinkTemplate = GST_STATIC_PAD_TEMPLATE("sink", GST_PAD_SINK, GST_PAD_ALWAYS, GST_STATIC_CAPS_ANY);
GstStaticPadTemplate srcTemplate = GST_STATIC_PAD_TEMPLATE("src", GST_PAD_SRC, GST_PAD_ALWAYS, GST_STATIC_CAPS_ANY);

// Builds the whole entry before taking the lock. Writing 60 to soften-skin gives "soften-skin=60";
// a structure of type "a" with id 2 written to effect-cfg gives "effect-cfg=a#2".
void setProperty(GObject*, guint, const GValue* value, GParamSpec* spec)
{
    QString entry = QString::fromUtf8(spec->name) + QLatin1Char('=');
    if (G_VALUE_HOLDS_BOOLEAN(value)) {
        entry += QString::number(g_value_get_boolean(value) ? 1 : 0);
    } else if (G_VALUE_HOLDS_INT(value)) {
        entry += QString::number(g_value_get_int(value));
    } else if (G_VALUE_HOLDS(value, GST_TYPE_STRUCTURE)) {
        const GstStructure* s = gst_value_get_structure(value);
        // Stays -1 when the structure is null or has no int field "id", so a null structure is
        // recorded as "#-1".
        int id = -1;
        if (s) {
            gst_structure_get_int(s, "id", &id);
        }
        const gchar* type = s ? gst_structure_get_string(s, "type") : nullptr;
        entry += QStringLiteral("%1#%2").arg(QString::fromUtf8(type ? type : "")).arg(id);
    }
    QMutexLocker locker(&g_lock);
    g_recorded << entry;
}

void getProperty(GObject*, guint, GValue*, GParamSpec*) {}

void recording_filter_class_init(RecordingFilterClass* klass)
{
    GObjectClass* object = G_OBJECT_CLASS(klass);
    object->set_property = setProperty;
    object->get_property = getProperty;
    const auto flags = static_cast<GParamFlags>(G_PARAM_READWRITE | G_PARAM_STATIC_STRINGS);
    g_object_class_install_property(object, PROP_ENABLE_BEAUTY,
                                    g_param_spec_boolean("enable-beauty-face", "", "", FALSE, flags));
    // GObject clamps a written value to this range before setProperty sees it: 120 would be
    // recorded as 100.
    g_object_class_install_property(object, PROP_SOFTEN, g_param_spec_int("soften-skin", "", "", 0, 100, 0, flags));
    g_object_class_install_property(object, PROP_SKIN_ALPHA, g_param_spec_int("skin-alpha", "", "", 0, 100, 0, flags));
    g_object_class_install_property(object, PROP_EFFECT_CFG,
                                    g_param_spec_boxed("effect-cfg", "", "", GST_TYPE_STRUCTURE, flags));
    g_object_class_install_property(object, PROP_EFFECT_3D_CFG,
                                    g_param_spec_boxed("effect-3d-cfg", "", "", GST_TYPE_STRUCTURE, flags));
    // The full int range lets any id, negative ones included, reach the record unclamped.
    g_object_class_install_property(object, PROP_REMOVE,
                                    g_param_spec_int("remove-effect", "", "", G_MININT, G_MAXINT, 0, flags));
    g_object_class_install_property(object, PROP_REMOVE_3D,
                                    g_param_spec_int("remove-effect-3d", "", "", G_MININT, G_MAXINT, 0, flags));
    g_object_class_install_property(object, PROP_LANDMARKS,
                                    g_param_spec_boxed("face-landmark-info", "", "", GST_TYPE_STRUCTURE, flags));
    g_object_class_install_property(object, PROP_USE_BACKGROUND,
                                    g_param_spec_boolean("use-custom-background-color", "", "", FALSE, flags));
    g_signal_new("complete-effect", G_TYPE_FROM_CLASS(klass), G_SIGNAL_RUN_LAST, 0, nullptr, nullptr, nullptr,
                 G_TYPE_NONE, 1, G_TYPE_INT);
    GstElementClass* element = GST_ELEMENT_CLASS(klass);
    gst_element_class_add_static_pad_template(element, &sinkTemplate);
    gst_element_class_add_static_pad_template(element, &srcTemplate);
    gst_element_class_set_static_metadata(element, "Recording face filter", "Filter/Video",
                                          "Passes video through and records its properties", "Lumiscope tests");
    // With equal caps on both pads the base class forwards buffers itself, which matters because
    // no transform function is set here.
    GST_BASE_TRANSFORM_CLASS(klass)->passthrough_on_same_caps = TRUE;
}

void recording_filter_init(RecordingFilter* self)
{
    gst_base_transform_set_passthrough(GST_BASE_TRANSFORM(self), TRUE);
}

} // namespace

namespace lumi::test {

void registerRecordingFaceFilter()
{
    // The static initialiser runs once, even with concurrent callers; later calls do nothing,
    // whatever the first result was.
    static const bool done =
        gst_element_register(nullptr, "glowfilter", GST_RANK_NONE, recording_filter_get_type()) == TRUE;
    (void)done;
}

QStringList recordedFaceFilterProperties()
{
    // Held while the list is copied, so a write from another thread cannot change it midway; the
    // caller's copy is unaffected by later entries.
    QMutexLocker locker(&g_lock);
    return g_recorded;
}

void clearRecordedFaceFilterProperties()
{
    QMutexLocker locker(&g_lock);
    g_recorded.clear();
}

} // namespace lumi::test
