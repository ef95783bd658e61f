// Fixtures the engine's graph tests share. PipGraphView: the picture-in-picture graph with read
// access to the parts of its pipeline the tests look at (the pipeline, the video and audio tees,
// the video and audio mixers); a test's own graph class derives from it for anything further.
// Launched: a pipeline of a launch line that is stopped and released with its holder.
#pragma once

#include <QString>
#include <gst/gst.h>
#include <string>
#include <vector>

#include "VexaGstPipGraph.h"

namespace lumi::test {

class PipGraphView : public VexaGstPipGraph {
public:
    using VexaGstPipGraph::VexaGstPipGraph;
    GstElement* pipeline() const { return m_pipeline; }
    GstElement* videoTee() const { return m_videoTee; }
    GstElement* mixer() const { return m_videoMixer; }
    GstElement* audioTee() const { return m_audioTee; }
    GstElement* audioMixer() const { return m_audioMixer; }
};

// A pipeline made from a launch line, and the elements of it a test asked for by name: stopped
// and released when the holder goes, an assertion's early return included.
class Launched {
public:
    explicit Launched(const QString& description)
    {
        GError* error = nullptr;
        m_pipeline = gst_parse_launch(description.toUtf8().constData(), &error);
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
