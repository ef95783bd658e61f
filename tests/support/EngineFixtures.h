// Fixtures the engine's graph tests share. PipGraphView: the picture-in-picture graph with read
// access to the parts of its pipeline the tests look at (the pipeline, the video and audio tees,
// the video and audio mixers); a test's own graph class derives from it for anything further.
#pragma once

#include <gst/gst.h>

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

} // namespace lumi::test
