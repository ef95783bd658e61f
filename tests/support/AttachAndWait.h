// Attaching a source in the GL graph tests that look at what it shows. The blocking attach
// gives up after the first frame's 3 s; on a busy machine (a software renderer sharing two
// cores) a first frame may take longer, so these tests attach with the Async form and wait,
// generously, for frames of the source at its mixer pad.
#pragma once

#include <atomic>
#include <gst/gst.h>
#include <memory>

#include "GraphOutputTap.h"
#include "Source.h"
#include "VexaGstBaseGraph.h"

namespace lumi::test {

// True once `frames` buffers of the attached source passed its mixer pad.
inline bool attachAndWaitForFrames(VexaGstBaseGraph& graph, int sourceId, int frames = 3, int timeoutMs = 60000)
{
    if (!graph.addSourceToGraphAsync(sourceId)) {
        return false;
    }
    Source* source = graph.getSourceFromGraph(sourceId);
    GstPad* pad = source ? source->getMixerSinkPad() : nullptr;
    if (!pad) {
        return false;
    }
    // Shared with the probe, which may still run on its streaming thread as it is removed.
    auto count = new std::shared_ptr<std::atomic<int>>(std::make_shared<std::atomic<int>>(0));
    std::shared_ptr<std::atomic<int>> seen = *count;
    const gulong probe = gst_pad_add_probe(
        pad, GST_PAD_PROBE_TYPE_BUFFER,
        [](GstPad*, GstPadProbeInfo*, gpointer data) {
            ++**static_cast<std::shared_ptr<std::atomic<int>>*>(data);
            return GST_PAD_PROBE_OK;
        },
        count, [](gpointer data) { delete static_cast<std::shared_ptr<std::atomic<int>>*>(data); });
    const bool flowed = waitFor([&] { return seen->load() >= frames; }, timeoutMs);
    gst_pad_remove_probe(pad, probe);
    return flowed;
}

} // namespace lumi::test
