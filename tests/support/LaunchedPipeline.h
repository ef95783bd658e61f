// A pipeline of a launch line held for a test: the test asks for the elements it needs by name,
// and the holder stops the pipeline and releases it and them when it goes (an assertion's early
// return included).
#pragma once

#include <gst/gst.h>
#include <string>
#include <vector>

namespace lumi::test {

class Launched {
public:
    explicit Launched(const std::string& description)
    {
        GError* error = nullptr;
        m_pipeline = gst_parse_launch(description.c_str(), &error);
        m_error = error ? error->message : "?";
        g_clear_error(&error);
    }
    ~Launched()
    {
        if (m_pipeline) {
            gst_element_set_state(m_pipeline, GST_STATE_NULL);
        }
        for (GstElement* element : m_named) {
            gst_object_unref(element);
        }
        if (m_pipeline) {
            gst_object_unref(m_pipeline);
        }
    }
    Launched(const Launched&) = delete;
    Launched& operator=(const Launched&) = delete;

    GstElement* pipeline() const { return m_pipeline; }
    // Why the launch line made no pipeline.
    const std::string& error() const { return m_error; }
    // The element of that name, or null.
    GstElement* element(const char* name)
    {
        GstElement* element = gst_bin_get_by_name(GST_BIN(m_pipeline), name);
        if (element) {
            m_named.push_back(element);
        }
        return element;
    }

private:
    GstElement* m_pipeline = nullptr;
    std::string m_error;
    std::vector<GstElement*> m_named;
};

} // namespace lumi::test
