/*
 * Builds, links and detaches a bin that shows a graph's video in a widget's native window.
 * createGraph must come first, since it chooses the elements from the caps and puts the bin into
 * the pipeline; connectGraph then links a tee pad to that bin. stop() only places a probe that
 * does the detaching later, and the destructor hands the tee pad back.
 */
#include "PreviewSink.h"

#include <QWidget>
#include <gst/video/videooverlay.h>

#include "ElementDescriptor.h"
#include "GraphHelper.h"
#include "GstRef.h"
#include "VexaGstLog.h"
#include "VexaGstRenderer.h"

namespace Medora::Sink {

namespace {
const char* kTag = "PreviewSink";
// This leaky mode makes a full queue throw away its oldest buffers, so a slow window does not hold
// up the tee and its other branches.
constexpr int kLeakyDownstream = 2;
} // namespace

PreviewSink::PreviewSink(int id, GstElement* pipeline, VexaGstRenderer* renderer, VIDEO_OUTPUT output,
                         SinkCallbackData* callbackData)
    : VexaGstSink(SINK_TYPE_PREVIEW, id, pipeline, callbackData), m_renderer(renderer), m_videoOutput(output)
{
}

PreviewSink::~PreviewSink()
{
    // The tee pad kept by stop(): give it back to its tee now that the branch has gone.
    if (m_videoPad && !gst_pad_is_linked(m_videoPad.get())) {
        GraphHelper::releaseTeePad(m_videoPad.get());
    }
}

bool PreviewSink::createGraph(GstCaps* caps)
{
    if (!caps) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "input caps is NULL");
        return false;
    }
    QList<ElementDescriptor> list;
    ElementDescriptor queue(QStringLiteral("queue"));
    queue.addProperty(QStringLiteral("leaky"), kLeakyDownstream);
    list.append(queue);

    if (!m_renderer || m_renderer->getType() != VexaGstRenderer::QWIDGET) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "renderer type is not supported");
        return false;
    }
    const bool systemMemory = GraphHelper::getCapsMemoryType(caps) == 0;
    const bool vulkan = m_videoOutput == VIDEO_OUTPUT_VULKAN;
    // Pictures that are already in GPU memory go straight from the queue to the window sink.
    if (systemMemory) {
        list.append(ElementDescriptor(vulkan ? QStringLiteral("vulkanupload") : QStringLiteral("glupload")));
        list.append(ElementDescriptor(vulkan ? QStringLiteral("vulkancolorconvert") : QStringLiteral("glcolorconvert")));
    }
    ElementDescriptor windowSink(GraphHelper::getPlatformElementName(
        vulkan ? QStringLiteral("vulkansink") : QStringLiteral("glimagesinkelement")));
    // Without sync the sink draws each picture on arrival instead of holding it until its clock
    // time.
    windowSink.addProperty(QStringLiteral("sync"), false);
    list.append(windowSink);

    GstElement* bin = nullptr;
    if (!GraphHelper::createSinkBin(&bin, list)) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to create preview sink bin");
        return false;
    }
    g_object_set(bin, "message-forward", TRUE, "name", m_name.toUtf8().constData(), nullptr);
    if (!gst_bin_add(GST_BIN(m_pipeline), bin)) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to add preview sink bin");
        return false; // a refused floating bin is released by gst_bin_add
    }
    // Set only once the pipeline has accepted the bin, so connectGraph() and stop() see null after
    // a failed build.
    m_bin = bin;
    m_videoQueue = list.first().getElement();
    m_hasVideo = true;

    auto* widgetRenderer = static_cast<VexaGstQWidgetRenderer*>(m_renderer);
    GstElement* sink = list.last().getElement();
    // The handle is given before the bin's state is raised; a sink that starts without one would
    // open a window of its own.
    if (widgetRenderer->getView() && GST_IS_VIDEO_OVERLAY(sink)) {
        gst_video_overlay_set_window_handle(GST_VIDEO_OVERLAY(sink),
                                            static_cast<guintptr>(widgetRenderer->getView()->winId()));
    }
    gst_element_sync_state_with_parent(m_bin);
    return true;
}

bool PreviewSink::connectGraph(GstPad* video, GstPad*)
{
    // A graph without video has nothing to link, which counts as success.
    if (!video) {
        return true;
    }
    const auto sinkPad = GstRef<GstPad>::adopt(m_bin ? gst_element_get_static_pad(m_bin, "sink") : nullptr);
    if (!sinkPad) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to get sink pad of preview sink bin");
        return false;
    }
    if (gst_pad_link(video, sinkPad.get()) != GST_PAD_LINK_OK) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "Failed to link to the preview sink.");
        return false;
    }
    return true;
}

void PreviewSink::stop()
{
    const auto sinkPad = GstRef<GstPad>::adopt(m_bin ? gst_element_get_static_pad(m_bin, "sink") : nullptr);
    // The tee pad is found through the bin's link, so no pad has to be remembered while the
    // preview runs.
    const auto teePad = GstRef<GstPad>::adopt(sinkPad ? gst_pad_get_peer(sinkPad.get()) : nullptr);
    if (!teePad) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "preview sink %d is not linked", m_id);
        return;
    }
    // Kept until the sink is deleted: releasing the pad before the probe has run would drop
    // the probe and with it the end of stream that reports the removal.
    storeUpstreamPads(teePad.get(), nullptr);
    // The probe gets this object as its data, so the sink has to stay alive until the callback has
    // run.
    gst_pad_add_probe(m_videoPad.get(), GST_PAD_PROBE_TYPE_BLOCKING, VexaGstSink::padProbeCb, this, nullptr);
}

} // namespace Medora::Sink
