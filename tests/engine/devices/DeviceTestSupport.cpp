/*
 * Builds GstDevice objects that stand for no hardware, so tests can choose their name, class, caps
 * and properties. makeDevice registers the GObject type on first use, then stores the factory name
 * and device value that createElement reads later.
 */
#include "DeviceTestSupport.h"

namespace {
// The parent instance must stay first, since the casts rely on it. Both strings are owned and may
// be null.
struct FakeDevice {
    GstDevice parent;
    gchar* factory;
    gchar* deviceValue;
};
struct FakeDeviceClass {
    GstDeviceClass parent_class;
};

GstElement* createElement(GstDevice* device, const gchar* name)
{
    auto* self = reinterpret_cast<FakeDevice*>(device);
    if (!self->factory) {
        return nullptr;
    }
    GstElement* element = gst_element_factory_make(self->factory, name);
    // Without a device value the property is left alone, so factories lacking "device" work too.
    if (element && self->deviceValue) {
        g_object_set(element, "device", self->deviceValue, nullptr);
    }
    return element;
}

void finalize(GObject* object)
{
    auto* self = reinterpret_cast<FakeDevice*>(object);
    g_free(self->factory);
    g_free(self->deviceValue);
    // Looked up from the object's own class: a type derived from this one would recurse here.
    G_OBJECT_CLASS(g_type_class_peek_parent(G_OBJECT_GET_CLASS(object)))->finalize(object);
}

void classInit(gpointer klass, gpointer)
{
    GST_DEVICE_CLASS(klass)->create_element = createElement;
    G_OBJECT_CLASS(klass)->finalize = finalize;
}

GType fakeDeviceType()
{
    // Registered once, because GLib rejects a duplicate type name.
    static GType type = g_type_register_static_simple(GST_TYPE_DEVICE, "LumiDeviceTestFakeDevice",
                                                      sizeof(FakeDeviceClass), classInit, sizeof(FakeDevice),
                                                      nullptr, static_cast<GTypeFlags>(0));
    return type;
}
} // namespace

namespace lumi::test {

// Takes over properties and frees it; null caps mean ANY.
GstDevice* makeDevice(const char* name, const char* deviceClass, const char* caps, GstStructure* properties,
                      const char* elementFactory, const char* deviceValue)
{
    GstCaps* deviceCaps = gst_caps_from_string(caps ? caps : "ANY");
    auto* device = static_cast<GstDevice*>(g_object_new(fakeDeviceType(), "display-name", name, "device-class",
                                                        deviceClass, "caps", deviceCaps, "properties", properties,
                                                        nullptr));
    gst_caps_unref(deviceCaps);
    if (properties) {
        gst_structure_free(properties);
    }
    auto* self = reinterpret_cast<FakeDevice*>(device);
    self->factory = g_strdup(elementFactory);
    self->deviceValue = g_strdup(deviceValue);
    // Sinks the floating reference, so the caller owns one and must unref it.
    return GST_DEVICE(gst_object_ref_sink(device));
}

} // namespace lumi::test
