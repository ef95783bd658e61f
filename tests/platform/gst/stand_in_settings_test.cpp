// The stand-in elements keep their settings as given: each setting, given a value other than the
// one it holds, reads that value back, and every other setting of the element keeps its own (a
// value that landed in another setting's place would show there). The settings of a bin that
// its inner element holds are read back through the bin as they were given.
#include <gst/gst.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Setting {
    const char* property;
    const char* value; // as gst-launch-1.0 writes it
};

struct ElementCase {
    const char* factory;
    std::vector<Setting> settings;
};

// Every value differs from what a fresh element holds (checked before it is set).
const ElementCase kCases[] = {
    {"lumicamerasrc", {{"device-index", "1003"}, {"capture-format", "3"}, {"lock-device-mode", "true"}}},
    {"vexauvcsrc", {{"vid", "15729"}, {"pid", "518"}, {"location-id", "18874368"}, {"do-timestamp", "true"}}},
    {"lumitestcamerasrc", {{"device-index", "1001"}}},
    {"lumitsfilesrc", {{"location", "/tmp/lumi-settings/a.ts"}}},
    {"facesight",
     {{"enable-face-landmark-detection", "true"},
      {"flip-mode", "-3"},
      {"res-folder", "/tmp/lumi-settings/models"},
      {"face-detect-performance", "40"},
      {"face-detect-interval", "7"}}},
    {"vexabackgroundremove",
     {{"enable-background-remove", "true"},
      {"use-background-remove-threshold", "true"},
      {"background-remove-threshold", "200"},
      {"background-remove-mode", "2"},
      {"background-remove-blur-strength", "0.25"}}},
    // Held by the inner curlhttpsink and rtmp2sink.
    {"vexacurlhttpsink", {{"location", "http://127.0.0.1:9/up"}, {"use-content-length", "true"}, {"sync", "true"}}},
    {"vexartmpsink", {{"sync", "true"}}},
};

std::string valueText(const GValue* value)
{
    if (G_VALUE_HOLDS_STRING(value)) {
        const char* text = g_value_get_string(value);
        return text ? text : "(null)";
    }
    gchar* text = gst_value_serialize(value);
    std::string result = text ? text : "?";
    g_free(text);
    return result;
}

// The property's value as the element reads it.
struct Read {
    Read(GstElement* element, const char* property)
    {
        GParamSpec* spec = g_object_class_find_property(G_OBJECT_GET_CLASS(element), property);
        g_value_init(&value, spec ? spec->value_type : G_TYPE_STRING);
        if (spec)
            g_object_get_property(G_OBJECT(element), property, &value);
    }
    ~Read() { g_value_unset(&value); }
    GValue value = G_VALUE_INIT;
};

bool same(const GValue* a, const GValue* b)
{
    if (G_VALUE_HOLDS_STRING(a))
        return g_strcmp0(g_value_get_string(a), g_value_get_string(b)) == 0;
    return gst_value_compare(a, b) == GST_VALUE_EQUAL;
}

class StandInSettings : public ::testing::TestWithParam<ElementCase> {
protected:
    static void SetUpTestSuite() { gst_init(nullptr, nullptr); }
};

TEST_P(StandInSettings, EachSettingKeepsItsValueAndLeavesTheOthers)
{
    const ElementCase& c = GetParam();
    GstElement* element = gst_element_factory_make(c.factory, nullptr);
    ASSERT_NE(element, nullptr) << c.factory << " (our plug-in in GST_PLUGIN_PATH?)";
    gst_object_ref_sink(element);

    // What each setting should read: first what the fresh element holds, then the values given.
    std::vector<GValue> expected(c.settings.size());
    for (size_t i = 0; i < c.settings.size(); ++i) {
        const Setting& s = c.settings[i];
        GParamSpec* spec = g_object_class_find_property(G_OBJECT_GET_CLASS(element), s.property);
        ASSERT_NE(spec, nullptr) << c.factory << " has no " << s.property;
        g_value_init(&expected[i], spec->value_type); // the vector's values start zeroed
        g_object_get_property(G_OBJECT(element), s.property, &expected[i]);
    }
    for (size_t i = 0; i < c.settings.size(); ++i) {
        const Setting& s = c.settings[i];
        GValue given = G_VALUE_INIT;
        g_value_init(&given, G_VALUE_TYPE(&expected[i]));
        ASSERT_TRUE(gst_value_deserialize(&given, s.value)) << s.property << "=" << s.value;
        ASSERT_FALSE(same(&given, &expected[i])) << c.factory << " already holds " << s.property << "=" << s.value;
        g_object_set_property(G_OBJECT(element), s.property, &given);
        g_value_unset(&expected[i]);
        expected[i] = given; // the copy takes over its contents

        for (size_t k = 0; k < c.settings.size(); ++k) {
            const Read read(element, c.settings[k].property);
            EXPECT_TRUE(same(&read.value, &expected[k]))
                << c.factory << " after " << s.property << "=" << s.value << ": " << c.settings[k].property
                << " reads " << valueText(&read.value) << ", not " << valueText(&expected[k]);
        }
    }
    for (GValue& value : expected)
        g_value_unset(&value);
    gst_object_unref(element);
}

INSTANTIATE_TEST_SUITE_P(Elements, StandInSettings, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<ElementCase>& info) {
                             return std::string(info.param.factory);
                         });

TEST(StandInSettingsUvc, DeviceHandleIsAlwaysNull)
{
    gst_init(nullptr, nullptr);
    GstElement* element = gst_element_factory_make("vexauvcsrc", nullptr);
    ASSERT_NE(element, nullptr);
    gst_object_ref_sink(element);
    gpointer handle = &handle;
    g_object_get(element, "uvc-device-handle", &handle, nullptr);
    EXPECT_EQ(handle, nullptr);
    gst_object_unref(element);
}

} // namespace
