// An additional preview window of a graph: the graph's video, fed from a request pad of its
// video tee, drawn by the window sink of the graph's back end into a renderer's native window.
//
//   video tee ──> "vexasink__<id>" [ queue (leaky) ─> (upload ─> colour convert) ─> window sink ]
//
// The upload stage is there only when the tee delivers system memory.
#pragma once

#include "VexaGstSink.h"

class VexaGstRenderer;

namespace Medora::Sink {

class MEDIAFORGE_EXPORT PreviewSink : public VexaGstSink {
    Q_OBJECT
public:
    // The renderer is not owned and must outlive the sink.
    PreviewSink(int id, GstElement* pipeline, VexaGstRenderer* renderer, VIDEO_OUTPUT output,
                SinkCallbackData* callbackData);
    ~PreviewSink() override;

    // Cuts the preview off its tee: a blocking probe on the tee pad unlinks it and sends end of
    // stream into the bin; the tee pad is given back when the sink is deleted.
    void stop() override;
    // Links the tee pad to the bin's "sink" pad; the audio pad is ignored.
    bool connectGraph(GstPad* video, GstPad* audio) override;
    // Builds the bin for the caps of the tee pad it will be linked to and adds it to the pipeline.
    bool createGraph(GstCaps* caps);

private:
    VexaGstRenderer* m_renderer;
    VIDEO_OUTPUT m_videoOutput;
};

} // namespace Medora::Sink
