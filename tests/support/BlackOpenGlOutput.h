// The output most graph tests give their graph: the mixer over a black background, drawn with
// OpenGL.
#pragma once

#include "VexaGstBaseGraph.h"
#include "VexaGstParam.h"

namespace lumi::test {

// The mixer's output over black at `framesPerSecond`, drawn with OpenGL.
inline void setBlackOpenGlOutput(VexaGstBaseGraph& graph, int framesPerSecond = 30)
{
    Medora::Graph::VexaGstVideoMixerParam mixer;
    mixer.background.color = Medora::VexaGstBackground::COLOR_BLACK;
    mixer.frameRate = VexaGstFrameRate(framesPerSecond, 1);
    graph.setVideoMixerOutputProperty(mixer);
    graph.setVideoOutput(VIDEO_OUTPUT_OPENGL);
}

} // namespace lumi::test
