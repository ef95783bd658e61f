/*
 * Runs the camera in a capture pipeline separate from the graph and copies its frames across to an
 * appsrc in the graph. onCreateSourceGraph builds and starts the capture side first and adds the
 * appsrc last; a failure at any step tears the capture side down again. From then on frameCb works
 * on the capture pipeline's streaming thread, while needData and enoughData are called by the
 * appsrc, and the atomic m_needData joins the two sides. Teardown stops the capture side before
 * the graph side is removed, because frameCb uses both this object and the appsrc.
 */
#include "AppVideoCaptureSource.h"

#include "GraphHelper.h"
#include "VexaGstLog.h"

namespace {
const char kTag[] = "AppVideoCaptureSource";
#define APP_ERROR(...) VEXA_LOG(kTag, LOG_LEVEL_ERROR, __VA_ARGS__)
} // namespace

namespace Medora {
namespace Source2 {

AppVideoCaptureSource::AppVideoCaptureSource(int id, bool multipleOutput, bool decode, bool transformation)
    : VideoCaptureSource(id, multipleOutput, decode, transformation)
{
}

AppVideoCaptureSource::~AppVideoCaptureSource()
{
    // The frame handler carries a raw pointer to this object, so capture has to stop before the
    // members go.
    destroyCapturePipeline();
}

bool AppVideoCaptureSource::enableDeviceExclusivity(bool)
{
    VEXA_LOG(kTag, LOG_LEVEL_WARNING, "Unsupported. Set device exclusivity of source ID %d to false.", getId());
    // The argument is ignored, so a request for false is logged too; the member is cleared to
    // agree with the returned value.
    m_deviceExclusivity = false;
    return false;
}

bool AppVideoCaptureSource::onCreateSourceGraph()
{
    VEXA_TRACE(kTag, LOG_LEVEL_DEBUG2);
    bool ok = false;
    if (!createCapturePipeline()) {
        APP_ERROR("failed to create capture pipeline");
    } else if (!GraphHelper::changePipelineStateByThread(m_capturePipeline, GST_STATE_PLAYING)) {
        APP_ERROR("failed to set capture pipeline to playing");
    } else if (!createAppSource()) {
        APP_ERROR("failed to create app source");
    } else {
        ok = true;
    }
    if (!ok) {
        destroyCapturePipeline();
    }
    return ok;
}

bool AppVideoCaptureSource::createCapturePipeline()
{
    if (m_capturePipeline) {
        APP_ERROR("capture pipeline is not null");
        // A leftover pipeline is torn down, but this call still fails; the next one starts from
        // empty.
        destroyCapturePipeline();
        return false;
    }
    // Made one by one, outside any bin: on a failure the ones made so far are released here.
    GstElement* made[5] = {};
    auto release = [&made]() {
        for (GstElement*& element : made) {
            if (element) {
                gst_object_unref(element);
                element = nullptr;
            }
        }
    };
    made[0] = createCaptureElement();
    if (!made[0]) {
        APP_ERROR("failed to create capture");
        return false;
    }
    // A new element carries a floating reference; sinking it gives this function a real one that
    // release() can drop.
    gst_object_ref_sink(made[0]);
    made[1] = gst_element_factory_make("capsfilter", nullptr);
    if (!made[1]) {
        APP_ERROR("failed to create capsfilter");
        release();
        return false;
    }
    gst_object_ref_sink(made[1]);
    GstCaps* caps = getSourceCaps();
    if (!caps) {
        APP_ERROR("failed to create source caps");
        release();
        return false;
    }
    g_object_set(made[1], "caps", caps, nullptr);
    gst_caps_unref(caps);
    const char* factories[] = {"queue", "videorate", "appsink"};
    const char* failures[] = {"failed to create queue", "failed to create videorate", "failed to create appsink"};
    for (int i = 0; i < 3; ++i) {
        made[2 + i] = gst_element_factory_make(factories[i], nullptr);
        if (!made[2 + i]) {
            APP_ERROR("%s", failures[i]);
            release();
            return false;
        }
        gst_object_ref_sink(made[2 + i]);
    }
    // Without skip-to-first, videorate would fill the time before the camera's first frame with
    // copies of it.
    g_object_set(made[3], "skip-to-first", TRUE, nullptr);
    // appsink leaves emit-signals off by default, and new-sample would then not reach frameCb.
    g_object_set(made[4], "sync", TRUE, "emit-signals", TRUE, nullptr);
    m_frameHandler = g_signal_connect(made[4], "new-sample", G_CALLBACK(frameCb), this);

    m_capturePipeline = gst_pipeline_new(nullptr);
    gst_object_ref_sink(m_capturePipeline);
    for (GstElement*& element : made) {
        gst_bin_add(GST_BIN(m_capturePipeline), element);
        gst_object_unref(element); // the pipeline holds it now
    }
    m_captureAppsink = made[4];
    // The pipeline owns the elements by now, so a failed link is undone by destroyCapturePipeline
    // and not by release().
    for (int i = 0; i + 1 < 5; ++i) {
        if (!gst_element_link(made[i], made[i + 1])) {
            APP_ERROR("failed to link capture elements");
            destroyCapturePipeline();
            return false;
        }
    }
    return true;
}

bool AppVideoCaptureSource::createAppSource()
{
    GstElement* appsrc = GraphHelper::addElementToPipeline(m_pipeline, "appsrc", nullptr);
    if (!appsrc) {
        APP_ERROR("failed to create appsrc");
        return false;
    }
    // do-timestamp stamps frames with the graph's own running time, since the two pipelines need
    // not share a base time.
    g_object_set(appsrc, "do-timestamp", TRUE, "is-live", TRUE, "format", GST_FORMAT_TIME, nullptr);
    g_signal_connect(appsrc, "need-data", G_CALLBACK(needData), this);
    g_signal_connect(appsrc, "enough-data", G_CALLBACK(enoughData), this);
    m_sourceElement = appsrc;
    return true;
}

void AppVideoCaptureSource::destroyCapturePipeline()
{
    if (!m_capturePipeline) {
        return;
    }
    if (m_frameHandler && m_captureAppsink) {
        g_signal_handler_disconnect(m_captureAppsink, m_frameHandler);
    }
    m_frameHandler = 0;
    // Going to NULL waits for the streaming threads, so a frameCb already running has returned
    // before the pipeline is released.
    gst_element_set_state(m_capturePipeline, GST_STATE_NULL);
    gst_object_unref(m_capturePipeline);
    m_capturePipeline = nullptr;
    m_captureAppsink = nullptr;
}

bool AppVideoCaptureSource::removeGraph(GstElement* pipeline)
{
    destroyCapturePipeline();
    // An appsrc made later gets no frames until it asks for data itself.
    m_needData = false;
    return VideoCaptureSource::removeGraph(pipeline);
}

GstFlowReturn AppVideoCaptureSource::frameCb(GstElement* appsink, void* data)
{
    auto* self = static_cast<AppVideoCaptureSource*>(data);
    GstSample* sample = nullptr;
    g_signal_emit_by_name(appsink, "pull-sample", &sample);
    if (!sample) {
        return GST_FLOW_OK;
    }
    GstBuffer* buffer = gst_sample_get_buffer(sample);
    GstElement* appsrc = self->m_sourceElement;
    // Frames arriving while the appsrc is full are dropped, not queued, and the flow stays OK so
    // that the camera keeps running.
    if (buffer && appsrc && self->m_needData.load()) {
        // The sample still holds the buffer.
        GraphHelper::pushUnstampedCopy(appsrc, buffer);
    }
    gst_sample_unref(sample);
    return GST_FLOW_OK;
}

void AppVideoCaptureSource::needData(GstElement*, unsigned int, void* data)
{
    static_cast<AppVideoCaptureSource*>(data)->m_needData = true;
}

void AppVideoCaptureSource::enoughData(GstElement*, void* data)
{
    static_cast<AppVideoCaptureSource*>(data)->m_needData = false;
}

} // namespace Source2
} // namespace Medora
