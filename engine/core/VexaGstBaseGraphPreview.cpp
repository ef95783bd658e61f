// The base graph's preview branch, its window callbacks, the additional preview outputs, the
// fake sinks that stand in for missing consumers, and the frame statistics of the preview.
#include <QDateTime>
#include <QWidget>
#include <gst/gl/gl.h>
#include <gst/video/videooverlay.h>

#include <algorithm>

#include "ClassDescriptionHelper.h"
#include "ElementDescriptor.h"
#include "GraphHelper.h"
#include "GstRef.h"
#include "PreviewDrawers.h"
#include "PreviewSink.h"
#include "Source.h"
#include "VexaGstBaseGraph.h"
#include "VexaGstLog.h"
#include "VexaGstRenderer.h"
#include "VexaGstSink.h"

namespace {
const char* kTag = "BaseGraph";
constexpr int kLeakyDownstream = 2;
constexpr qint64 kFpsPeriodMs = 1000;
constexpr qint64 kFpsStaleMs = 2000;

bool hasProperty(GstElement* element, const char* name)
{
    return element && g_object_class_find_property(G_OBJECT_GET_CLASS(element), name) != nullptr;
}

bool hasSignal(GstElement* element, const char* name)
{
    return element && g_signal_lookup(name, G_OBJECT_TYPE(element)) != 0;
}
} // namespace

// --- Preview branch ------------------------------------------------------------------------

bool VexaGstBaseGraph::connectPreviewSink()
{
    if (!connectVideoPreviewSink()) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to connect to video preview sink");
        return false;
    }
    if (!connectAudioFakeSinkBin()) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to connect to audio fakesink bin");
        return false;
    }
    return true;
}

bool VexaGstBaseGraph::connectVideoPreviewSink()
{
    GstElement* sourceTee = m_videoTee ? m_videoTee : m_captureVideoTee;
    if (!sourceTee) {
        return prepareDeferredPreview();
    }
    if (m_previewEnabled) {
        if (!createVideoPreviewSinkBin()) {
            VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to create preview sink bin");
            return false;
        }
        if (!m_previewBin) {
            VEXA_LOG(kTag, LOG_LEVEL_ERROR, "no renderer for the preview");
            return false;
        }
        gst_object_ref_sink(m_previewBin);
        const bool added = gst_bin_add(GST_BIN(m_pipeline), m_previewBin);
        gst_object_unref(m_previewBin); // the pipeline holds it now
        if (!added) {
            VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to add preview bin");
            m_previewBin = nullptr;
            return false;
        }
        auto teePad = GstRef<GstPad>::adopt(gst_element_request_pad_simple(sourceTee, "src_%u"));
        if (!teePad || !GraphHelper::connect(teePad.get(), m_previewBin)) {
            VEXA_LOG(kTag, LOG_LEVEL_ERROR, m_videoTee ? "failed to connect to preivew" : "failed to link tee to preview");
            if (teePad) {
                GraphHelper::releaseTeePad(teePad.get());
            }
            return false;
        }
        // Kept, so that stopping the graph gives it back and the preview can be taken off.
        m_previewTeePad = std::move(teePad);
    } else if (!connectVideoFakeSinkBin(sourceTee)) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to connect to video fake sink bin");
        return false;
    }

    startFrameStatistics();
    return true;
}

void VexaGstBaseGraph::startFrameStatistics()
{
    m_frameCount = 0;
    m_lastFpsFrameCount = 0;
    m_lastFpsElapsed = 0;
    m_lastFpsWallClock = 0;
    m_lastReadFpsElapsed = -1;
    m_displayFps = 0.0;
    m_frameTimer.start();
    if (m_framePad && m_frameProbeId == 0) {
        m_frameProbeId =
            gst_pad_add_probe(m_framePad.get(), GST_PAD_PROBE_TYPE_BUFFER, videoFrameProbeCallback, this, nullptr);
    }
}

// A single or simple graph whose one source is a film or a network stream has no picture
// before the media is found: the graph starts then (deferred start), and the preview and video
// fake sink branches made here are linked when the picture comes (linkDeferredPreview).
bool VexaGstBaseGraph::prepareDeferredPreview()
{
    if (getType() != GRAPH_TYPE_SINGLE && getType() != GRAPH_TYPE_SIMPLE) {
        return true;
    }
    int films = 0;
    int streams = 0;
    {
        QMutexLocker locker(&m_sourceListLock);
        for (Source* source : qAsConst(m_graphSources)) {
            films += source->getType() == SOURCE_TYPE_FILM ? 1 : 0;
            streams += source->getType() == SOURCE_TYPE_NETWORK ? 1 : 0;
        }
    }
    if (films != 1 && !(films == 0 && streams == 1)) {
        return true;
    }
    m_deferredStart = true;
    {
        QMutexLocker locker(&m_deferredLinkLock);
        m_deferredBranchesMade = false;
    }
    if (m_previewEnabled && m_videoOutput != VIDEO_OUTPUT_VULKAN) {
        if (!createVideoPreviewSinkBin()) {
            VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to create preview sink bin");
            return false;
        }
        if (m_previewBin) {
            gst_object_ref_sink(m_previewBin);
            m_ownsPreviewBin = true;
        }
    }
    if (!createVideoFakeSinkBin()) {
        if (m_ownsPreviewBin && m_previewBin) {
            gst_object_unref(m_previewBin);
            m_previewBin = nullptr;
        }
        m_ownsPreviewBin = false;
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to get video fakesink bin");
        return false;
    }
    gst_object_ref_sink(m_videoFakeSinkBin);
    m_ownsVideoFakeSinkBin = true;
    // The media may have been found while the branches were made (the film starts as the
    // source graph is built): its picture's tee waits here for them.
    QMutexLocker locker(&m_deferredLinkLock);
    m_deferredBranchesMade = true;
    const GstRef<GstElement> tee = std::move(m_deferredTee);
    return tee ? attachDeferredBranches(tee.get()) : true;
}

bool VexaGstBaseGraph::linkDeferredPreview(GstElement* tee)
{
    QMutexLocker locker(&m_deferredLinkLock);
    if (!m_deferredBranchesMade) {
        // Found before the run made the branches: they are linked as soon as they are made.
        m_deferredTee = GstRef<GstElement>::ref(tee);
        return true;
    }
    return attachDeferredBranches(tee);
}

bool VexaGstBaseGraph::attachDeferredBranches(GstElement* tee)
{
    bool ok = true;
    const auto attach = [&](GstElement*& bin, bool& owned, const char* failure) {
        if (!bin || !owned) {
            return;
        }
        owned = false;
        const bool added = gst_bin_add(GST_BIN(m_pipeline), bin);
        gst_object_unref(bin); // the pipeline holds it now (or nobody)
        if (!added || !gst_element_link(tee, bin)) {
            VEXA_LOG(kTag, LOG_LEVEL_ERROR, "%s", failure);
            if (!added) {
                bin = nullptr;
            }
            ok = false;
            return;
        }
        gst_element_sync_state_with_parent(bin);
    };
    attach(m_previewBin, m_ownsPreviewBin, "failed to link to preview sink bin");
    attach(m_videoFakeSinkBin, m_ownsVideoFakeSinkBin, "failed to link to video fakesink bin");
    if (ok) {
        startFrameStatistics();
    }
    return ok;
}

bool VexaGstBaseGraph::createVideoPreviewSinkBin()
{
    if (!m_renderer) {
        return true;
    }
    VIDEO_FORMAT format = VIDEO_FORMAT_NV12;
    VexaGstSourceInfo* info = nullptr;
    if (getGraphVideoSourceInfo(&info) && info) {
        format = info->getVideoFormat();
        delete info;
    }
    const bool gl = m_videoOutput == VIDEO_OUTPUT_OPENGL;
    const bool vulkan = m_videoOutput == VIDEO_OUTPUT_VULKAN;
    const bool scaled = m_previewResolution.width() > 0 && m_previewResolution.height() > 0;
    if (vulkan && scaled) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "unknown video output");
        return false;
    }

    QList<ElementDescriptor> list;
    ElementDescriptor queue(QStringLiteral("queue"));
    queue.addProperty(QStringLiteral("leaky"), kLeakyDownstream);
    list.append(queue);
    int uploadIndex = 0;
    int drawIndex = -1;
    if (format == VIDEO_FORMAT_P010_10LE) {
        list.append(ElementDescriptor(QStringLiteral("videoconvert")));
        ElementDescriptor caps(QStringLiteral("capsfilter"));
        caps.addProperty(QStringLiteral("caps"), "video/x-raw, format=NV12");
        list.append(caps);
    }
    if (gl && !m_mixerOutputInGlMemory) {
        uploadIndex = list.size();
        list.append(ElementDescriptor(QStringLiteral("glupload")));
        if (format != VIDEO_FORMAT_RGBA) {
            list.append(ElementDescriptor(QStringLiteral("glcolorconvert")));
        }
    }
    if (vulkan && !m_mixerOutputInVulkanMemory) {
        uploadIndex = list.size();
        list.append(ElementDescriptor(QStringLiteral("vulkanupload")));
        if (format != VIDEO_FORMAT_BGRA) {
            list.append(ElementDescriptor(QStringLiteral("vulkancolorconvert")));
        }
    }
    if (gl && scaled) {
        list.append(ElementDescriptor(QStringLiteral("glcolorscale")));
        ElementDescriptor caps(QStringLiteral("capsfilter"));
        caps.addProperty(QStringLiteral("caps"),
                         QStringLiteral("video/x-raw(memory:GLMemory), format=RGBA, width=%1, height=%2")
                             .arg(m_previewResolution.width())
                             .arg(m_previewResolution.height())
                             .toUtf8()
                             .constData());
        list.append(caps);
    }
    if (m_videoOutput == VIDEO_OUTPUT_VAAPI && scaled) {
        ElementDescriptor postproc(QStringLiteral("vaapipostproc"));
        postproc.addProperty(QStringLiteral("width"), m_previewResolution.width());
        postproc.addProperty(QStringLiteral("height"), m_previewResolution.height());
        list.append(postproc);
    }
    int scaleIndex = -1;
    if (gl) {
        drawIndex = list.size();
        list.append(ElementDescriptor(QStringLiteral("vexagldrawrect")));
        if (!scaled) {
            // With something drawn over the picture, the drawing stage renders straight at the
            // window's size (applyPreviewScale): a smaller window costs a smaller picture. With
            // nothing, it passes the picture through and the sink scales it as it draws it.
            scaleIndex = list.size();
            list.append(ElementDescriptor(QStringLiteral("capsfilter")));
        }
    } else if (vulkan && getType() != GRAPH_TYPE_SINGLE_OVERLAY) {
        drawIndex = list.size();
        list.append(ElementDescriptor(QStringLiteral("vexavulkandrawrect")));
    }
    ElementDescriptor windowSink(GraphHelper::getVideoSinkName(m_videoOutput));
    if (m_previewLatency > 0) {
        windowSink.addProperty(QStringLiteral("sync"), true);
        windowSink.addProperty(QStringLiteral("ts-offset"), static_cast<long long>(m_previewLatency * 1000000LL));
    } else {
        windowSink.addProperty(QStringLiteral("sync"), false);
    }
    list.append(windowSink);

    if (!GraphHelper::createSinkBin(&m_previewBin, list)) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to create previewbin");
        m_previewBin = nullptr;
        return false;
    }

    if (drawIndex >= 0) {
        m_previewDrawElement = list.at(drawIndex).getElement();
        GstStructure* uniforms = gst_structure_new("uniforms", "enable", G_TYPE_INT, 0, nullptr);
        g_object_set(m_previewDrawElement, "uniforms", uniforms, nullptr);
        gst_structure_free(uniforms);
        createRectDrawer(m_previewDrawElement);
    }
    if (!m_framePad) {
        m_framePad = GstRef<GstPad>::adopt(gst_element_get_static_pad(list.at(uploadIndex).getElement(), "src"));
    }
    m_previewSink = list.last().getElement();
    if (scaleIndex >= 0) {
        QMutexLocker locker(&m_previewScaleLock);
        m_previewScaleCaps = list.at(scaleIndex).getElement();
        m_previewPictureSize = QSize();
        m_previewScaledSize = QSize();
        m_previewOverlaid = false;
        QWidget* view = static_cast<VexaGstQWidgetRenderer*>(m_renderer)->getView();
        m_previewWindowSize = view ? view->size() * view->devicePixelRatioF() : QSize();
        const auto input = GstRef<GstPad>::adopt(gst_element_get_static_pad(list.first().getElement(), "sink"));
        gst_pad_add_probe(input.get(), GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM, previewCapsProbe, this, nullptr);
    }
    // The window sink starts without drawing; startPreview switches it on.
    if (hasProperty(m_previewSink, "do-render")) {
        g_object_set(m_previewSink, "do-render", FALSE, nullptr);
    }
    if (gl) {
        if (hasSignal(m_previewSink, "client-reshape")) {
            m_resizeHandlerId = g_signal_connect(m_previewSink, "client-reshape", G_CALLBACK(onGlWindowResize), this);
        }
        if (hasSignal(m_previewSink, "mouse-move")) {
            m_mouseMoveHandlerId = g_signal_connect(m_previewSink, "mouse-move", G_CALLBACK(onGlMouseMove), this);
        }
    } else if (vulkan && hasSignal(m_previewSink, "resize")) {
        m_resizeHandlerId = g_signal_connect(m_previewSink, "resize", G_CALLBACK(onVulkanWindowResize), this);
    }
    auto* renderer = static_cast<VexaGstQWidgetRenderer*>(m_renderer);
    if (renderer->getView() && GST_IS_VIDEO_OVERLAY(m_previewSink)) {
        gst_video_overlay_set_window_handle(GST_VIDEO_OVERLAY(m_previewSink),
                                            static_cast<guintptr>(renderer->getView()->winId()));
    }
    return true;
}

void VexaGstBaseGraph::disconnectWindowHandlers()
{
    if (m_previewSink && m_resizeHandlerId) {
        g_signal_handler_disconnect(m_previewSink, m_resizeHandlerId);
    }
    if (m_previewSink && m_mouseMoveHandlerId) {
        g_signal_handler_disconnect(m_previewSink, m_mouseMoveHandlerId);
    }
    m_resizeHandlerId = 0;
    m_mouseMoveHandlerId = 0;
}

void VexaGstBaseGraph::startPreview()
{
    if (!m_running) {
        return;
    }
    if (!m_renderer) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "no renderer found");
        return;
    }
    {
        QMutexLocker locker(&m_restLock);
        m_previewStarted = true;
    }
    applyPreviewRendering();
    updateRest();
    VEXA_LOG(kTag, LOG_LEVEL_INFO, "start previewing");
}

void VexaGstBaseGraph::stopPreview()
{
    if (!m_running || !m_renderer) {
        return;
    }
    {
        QMutexLocker locker(&m_restLock);
        m_previewStarted = false;
    }
    applyPreviewRendering();
    VEXA_LOG(kTag, LOG_LEVEL_INFO, "stop previewing");
}

void VexaGstBaseGraph::applyPreviewRendering()
{
    bool draw = false;
    {
        QMutexLocker locker(&m_restLock);
        draw = m_previewStarted && m_previewShown;
    }
    if (m_running && hasProperty(m_previewSink, "do-render")) {
        g_object_set(m_previewSink, "do-render", draw ? TRUE : FALSE, nullptr);
    }
}

// --- Rest: nobody takes the composed picture -------------------------------------------------
//
// A live mixer composes a frame at every period whether or not its inputs bring new ones, so
// holding back its inputs saves nothing. At rest it is told, as a late sink would tell it, that
// every frame before a time far ahead is too late: it then drops each frame before composing
// it (no drawing, nothing pushed) while it goes on taking its inputs at their pace, and once
// woken it composes the next frame at once, with no backlog. Quality-of-service reports of the
// outputs are held back at the mixer meanwhile, so that none of them wakes it.

namespace {
// Far enough ahead never to be reached, small enough to add nothing that overflows.
constexpr GstClockTime kRestUntil = G_MAXINT64 / 4;
} // namespace

void VexaGstBaseGraph::setPreviewShown(bool shown)
{
    {
        QMutexLocker locker(&m_restLock);
        if (m_previewShown == shown) {
            return;
        }
        m_previewShown = shown;
    }
    VEXA_LOG(kTag, LOG_LEVEL_INFO, "the preview is %s", shown ? "shown" : "hidden");
    applyPreviewRendering();
    updateRest();
}

bool VexaGstBaseGraph::isComposingAtRest() const
{
    QMutexLocker locker(&m_restLock);
    return m_atRest;
}

GstPadProbeReturn VexaGstBaseGraph::restEventProbe(GstPad*, GstPadProbeInfo* info, void* data)
{
    auto* graph = static_cast<VexaGstBaseGraph*>(data);
    GstEvent* event = GST_PAD_PROBE_INFO_EVENT(info);
    if (event && GST_EVENT_TYPE(event) == GST_EVENT_QOS && gst_event_get_seqnum(event) != graph->m_restSeqnum) {
        return GST_PAD_PROBE_DROP;
    }
    return GST_PAD_PROBE_OK;
}

void VexaGstBaseGraph::updateRest()
{
    bool outputs = false;
    {
        QMutexLocker locker(&m_outputLock);
        outputs = !m_sinks.isEmpty();
    }
    outputs = outputs || m_snapshotPending;
    QMutexLocker locker(&m_restLock);
    const bool rest = m_running && m_previewStarted && !m_previewShown && !outputs;
    if (rest == m_atRest) {
        return;
    }
    if (!rest) {
        locker.unlock();
        leaveRest();
        return;
    }
    GstElement* mixer = composingElement();
    auto pad = GstRef<GstPad>::adopt(mixer ? gst_element_get_static_pad(mixer, "src") : nullptr);
    if (!pad) {
        return;
    }
    GstEvent* qos = gst_event_new_qos(GST_QOS_TYPE_UNDERFLOW, 1.0, 0, kRestUntil);
    m_restSeqnum = gst_event_get_seqnum(qos);
    m_restProbeId = gst_pad_add_probe(pad.get(), GST_PAD_PROBE_TYPE_EVENT_UPSTREAM, restEventProbe, this, nullptr);
    if (!gst_pad_send_event(pad.get(), qos)) {
        VEXA_LOG(kTag, LOG_LEVEL_WARNING, "the mixer refused to rest: it keeps composing");
        gst_pad_remove_probe(pad.get(), m_restProbeId);
        m_restProbeId = 0;
        return;
    }
    m_restPad = std::move(pad);
    m_atRest = true;
    VEXA_LOG(kTag, LOG_LEVEL_INFO, "nobody sees the composed picture: the mixer rests");
}

void VexaGstBaseGraph::leaveRest()
{
    QMutexLocker locker(&m_restLock);
    if (!m_atRest) {
        return;
    }
    m_atRest = false;
    const GstRef<GstPad> pad = std::move(m_restPad);
    if (m_restProbeId) {
        gst_pad_remove_probe(pad.get(), m_restProbeId);
        m_restProbeId = 0;
    }
    // Every frame is in time again: the next period is composed.
    GstEvent* qos = gst_event_new_qos(GST_QOS_TYPE_UNDERFLOW, 1.0, 0, 0);
    if (!gst_pad_send_event(pad.get(), qos)) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "the mixer did not take the end of its rest");
    }
    VEXA_LOG(kTag, LOG_LEVEL_INFO, "the mixer composes again");
}

bool VexaGstBaseGraph::setPreviewResolution(QSize size)
{
    if (size.width() <= 0 || size.height() <= 0) {
        return false;
    }
    m_previewResolution = size;
    return true;
}

bool VexaGstBaseGraph::setPreviewLatency(qint64 milliseconds)
{
    if (m_running) {
        return false;
    }
    m_previewLatency = milliseconds;
    return true;
}

// Window callbacks: on the window sink's thread. The drawers over the preview follow the
// window size here once they exist in this engine; the GL sink keeps doing its own reshape.
gboolean VexaGstBaseGraph::onGlWindowResize(GstElement*, void*, unsigned width, unsigned height, void* data)
{
    auto* graph = static_cast<VexaGstBaseGraph*>(data);
    if (width > 0 && height > 0) {
        graph->updateDrawers(QSize(static_cast<int>(width), static_cast<int>(height)));
        {
            QMutexLocker locker(&graph->m_previewScaleLock);
            graph->m_previewWindowSize = QSize(static_cast<int>(width), static_cast<int>(height));
        }
        graph->applyPreviewScale();
    }
    return FALSE;
}

GstPadProbeReturn VexaGstBaseGraph::previewCapsProbe(GstPad*, GstPadProbeInfo* info, void* data)
{
    GstEvent* event = GST_PAD_PROBE_INFO_EVENT(info);
    if (!event || GST_EVENT_TYPE(event) != GST_EVENT_CAPS) {
        return GST_PAD_PROBE_OK;
    }
    GstCaps* caps = nullptr;
    gst_event_parse_caps(event, &caps);
    GstVideoInfo video;
    if (caps && gst_video_info_from_caps(&video, caps)) {
        auto* graph = static_cast<VexaGstBaseGraph*>(data);
        {
            QMutexLocker locker(&graph->m_previewScaleLock);
            graph->m_previewPictureSize = QSize(GST_VIDEO_INFO_WIDTH(&video), GST_VIDEO_INFO_HEIGHT(&video));
        }
        // Set before the caps reach the drawing stage, which negotiates them on this thread.
        graph->applyPreviewScale();
    }
    return GST_PAD_PROBE_OK;
}

void VexaGstBaseGraph::applyPreviewScale()
{
    QMutexLocker locker(&m_previewScaleLock);
    const QSize picture = m_previewPictureSize;
    const QSize window = m_previewWindowSize;
    if (!m_previewScaleCaps || picture.isEmpty() || window.isEmpty()) {
        return;
    }
    // The picture fitted into the window with its own shape, even sizes, never enlarged, when
    // something is drawn over it; else its own size, passed through the drawing stage undrawn.
    const double scale = std::min({1.0, double(window.width()) / picture.width(), double(window.height()) / picture.height()});
    QSize fitted(std::max(2, int(picture.width() * scale) & ~1), std::max(2, int(picture.height() * scale) & ~1));
    if (scale >= 1.0 || !m_previewOverlaid) {
        fitted = picture;
    }
    if (fitted == m_previewScaledSize) {
        return;
    }
    m_previewScaledSize = fitted;
    GstCaps* caps = gst_caps_new_simple("video/x-raw", "width", G_TYPE_INT, fitted.width(), "height", G_TYPE_INT,
                                        fitted.height(), nullptr);
    gst_caps_set_features(caps, 0, gst_caps_features_new(GST_CAPS_FEATURE_MEMORY_GL_MEMORY, nullptr));
    g_object_set(m_previewScaleCaps, "caps", caps, nullptr);
    gst_caps_unref(caps);
    // The drawing stage in front negotiates its output again at its next frame.
    if (const auto input = GstRef<GstPad>::adopt(gst_element_get_static_pad(m_previewScaleCaps, "sink"))) {
        gst_pad_push_event(input.get(), gst_event_new_reconfigure());
    }
    VEXA_LOG(kTag, LOG_LEVEL_INFO, "the preview is drawn at %dx%d (picture %dx%d, window %dx%d)", fitted.width(),
             fitted.height(), picture.width(), picture.height(), window.width(), window.height());
}

void VexaGstBaseGraph::updatePreviewOverlaid()
{
    bool overlaid = m_imageOverlay != nullptr;
    {
        QMutexLocker locker(&m_drawersLock);
        overlaid = overlaid || m_drawQuad || (m_drawRect && m_drawRect->isDrawing());
    }
    {
        QMutexLocker locker(&m_previewScaleLock);
        if (overlaid == m_previewOverlaid) {
            return;
        }
        m_previewOverlaid = overlaid;
    }
    applyPreviewScale();
}

gboolean VexaGstBaseGraph::onVulkanWindowResize(GstElement*, void* data)
{
    auto* graph = static_cast<VexaGstBaseGraph*>(data);
    graph->updateDrawers(graph->previewSurfaceSize());
    return TRUE;
}

void VexaGstBaseGraph::onWindownResize()
{
    // The drawers' line widths follow the window's current size (as the window callbacks do).
    const QSize size = m_renderer ? m_renderer->getSize() : QSize();
    if (size.width() > 0 && size.height() > 0) {
        updateDrawers(size);
    }
}

gboolean VexaGstBaseGraph::onGlMouseMove(GstElement*, unsigned x, unsigned y, void* data)
{
    auto* graph = static_cast<VexaGstBaseGraph*>(data);
    {
        // Reported in the pixels of the picture the sink draws: given back in the composed
        // picture's pixels when the preview is drawn smaller.
        QMutexLocker locker(&graph->m_previewScaleLock);
        const QSize scaled = graph->m_previewScaledSize, picture = graph->m_previewPictureSize;
        if (!scaled.isEmpty() && !picture.isEmpty() && scaled != picture) {
            x = static_cast<unsigned>(qint64(x) * picture.width() / scaled.width());
            y = static_cast<unsigned>(qint64(y) * picture.height() / scaled.height());
        }
    }
    Q_EMIT graph->glWindowMouseMove(static_cast<int>(x), static_cast<int>(y));
    return FALSE;
}

void VexaGstBaseGraph::stopPreviewThread(void* data)
{
    auto* graph = static_cast<VexaGstBaseGraph*>(data);
    if (!graph->m_previewTeePad) {
        graph->m_reconnectLock.unlock();
        return;
    }
    gst_pad_add_probe(graph->m_previewTeePad.get(),
                      static_cast<GstPadProbeType>(GST_PAD_PROBE_TYPE_BLOCK_DOWNSTREAM | GST_PAD_PROBE_TYPE_IDLE),
                      onRemovePreview, graph, nullptr);
}

GstPadProbeReturn VexaGstBaseGraph::onRemovePreview(GstPad* pad, GstPadProbeInfo*, void* data)
{
    auto* graph = static_cast<VexaGstBaseGraph*>(data);
    GraphHelper::disconnect(pad);
    graph->disconnectWindowHandlers();
    // The drawers go with the elements they draw on (the handlers that use them are gone).
    graph->deleteDrawers();
    if (graph->m_framePad && graph->m_frameProbeId) {
        gst_pad_remove_probe(graph->m_framePad.get(), graph->m_frameProbeId);
        graph->m_frameProbeId = 0;
    }
    graph->m_framePad.reset();
    {
        QMutexLocker locker(&graph->m_previewScaleLock);
        graph->m_previewScaleCaps = nullptr;
    }
    GraphHelper::removeElement(graph->m_pipeline, &graph->m_previewBin);
    graph->m_previewSink = nullptr;
    graph->m_previewDrawElement = nullptr;
    {
        const GstRef<GstPad> teePad = std::move(graph->m_previewTeePad);
        GraphHelper::releaseTeePad(teePad.get());
    }
    graph->m_reconnectLock.unlock();
    return GST_PAD_PROBE_REMOVE;
}

// --- Additional previews -------------------------------------------------------------------

int VexaGstBaseGraph::addPrevew(VexaGstRenderer* renderer)
{
    // An output needs the composed picture: a resting mixer composes again first.
    leaveRest();
    VEXA_LOG(kTag, LOG_LEVEL_DEBUG, "Enter");
    VEXA_LOG(kTag, LOG_LEVEL_DEBUG, "%s", Medora::ClassDescriptionHelper::toString(renderer).toUtf8().constData());
    if (!m_running) {
        VEXA_LOG(kTag, LOG_LEVEL_WARNING, "graph is not running");
        return -1;
    }
    GstElement* tee = m_videoTee ? m_videoTee : m_captureVideoTee;
    if (!tee) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "tee not found");
        return -1;
    }
    QMutexLocker lock(&m_outputLock);
    const auto pad = GstRef<GstPad>::adopt(gst_element_request_pad_simple(tee, "src_%u"));
    if (!pad) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "tee not found");
        return -1;
    }
    const int id = m_nextSinkId++;
    auto* callbackData = new SinkCallbackData{this, id, -1};
    auto* sink = new Medora::Sink::PreviewSink(id, m_pipeline, renderer, m_videoOutput, callbackData);
    auto caps = GstRef<GstCaps>::adopt(gst_pad_get_current_caps(pad.get()));
    if (!caps) {
        caps = GstRef<GstCaps>::adopt(gst_pad_query_caps(pad.get(), nullptr));
    }
    bool ok = sink->createGraph(caps.get());
    if (!ok) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to create preview sink graph");
    } else if (!(ok = sink->connectGraph(pad.get(), nullptr))) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to connect preview sink graph");
        sink->onStopGraph(); // nothing of a failed preview stays in the pipeline
    }
    caps.reset();
    if (!ok) {
        delete callbackData;
        delete sink;
        GraphHelper::releaseTeePad(pad.get());
        return -1;
    }
    m_sinks.append(sink);
    Q_EMIT addSinkStatus(ADD_SINK_OK, id);
    return id;
}

// --- Fake sinks ----------------------------------------------------------------------------

bool VexaGstBaseGraph::connectAudioFakeSinkBin()
{
    if (!m_audioTee) {
        return true;
    }
    auto fail = [this](const char* line) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "%s", line);
        GraphHelper::removeElement(m_pipeline, &m_audioFakeQueue);
        GraphHelper::removeElement(m_pipeline, &m_audioFakeSink);
        return false;
    };
    m_audioFakeQueue = GraphHelper::addElementToPipeline(m_pipeline, "queue", nullptr);
    if (!m_audioFakeQueue) {
        return fail("failed to create queue element");
    }
    gst_element_sync_state_with_parent(m_audioFakeQueue);
    m_audioFakeSink = GraphHelper::addElementToPipeline(m_pipeline, "fakesink", nullptr);
    if (!m_audioFakeSink) {
        return fail("failed to create fakesink element");
    }
    g_object_set(m_audioFakeSink, "sync", FALSE, nullptr);
    gst_element_sync_state_with_parent(m_audioFakeSink);
    if (!gst_element_link(m_audioFakeQueue, m_audioFakeSink)) {
        return fail("failed to link to fakesink element");
    }
    if (!gst_element_link(m_audioTee, m_audioFakeQueue)) {
        return fail("failed to link to fakesink bin");
    }
    return true;
}

bool VexaGstBaseGraph::reconnectAudioFakeSinkBin()
{
    if (!connectAudioFakeSinkBin()) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to connect to audio fakesink bin");
        return false;
    }
    return true;
}

namespace {
// The audio fake queue and sink on their way out. They leave the graph's members at once: an
// output can come and go before the next audio block, and the fake pair linked again for that
// removal must not be the one this probe takes away.
struct LeavingFakeBranch {
    GstRef<GstElement> queue;
    GstRef<GstElement> sink;
    static void destroy(gpointer data) { delete static_cast<LeavingFakeBranch*>(data); }
    void leave()
    {
        for (GstElement* element : {queue.get(), sink.get()}) {
            if (const auto parent = GstRef<GstObject>::adopt(gst_object_get_parent(GST_OBJECT(element)))) {
                gst_element_set_locked_state(element, TRUE);
                gst_element_set_state(element, GST_STATE_NULL);
                gst_bin_remove(GST_BIN(parent.get()), element);
            }
        }
    }
};
} // namespace

void VexaGstBaseGraph::removeAudioFakeSink()
{
    if (!m_audioFakeQueue || !m_audioFakeSink) {
        return;
    }
    auto* branch = new LeavingFakeBranch{GstRef<GstElement>::ref(m_audioFakeQueue),
                                         GstRef<GstElement>::ref(m_audioFakeSink)};
    m_audioFakeQueue = nullptr;
    m_audioFakeSink = nullptr;
    auto queuePad = GstRef<GstPad>::adopt(gst_element_get_static_pad(branch->queue.get(), "sink"));
    const auto teePad = GstRef<GstPad>::adopt(queuePad ? gst_pad_get_peer(queuePad.get()) : nullptr);
    queuePad.reset();
    if (!teePad) {
        // Not fed: nothing streams through it.
        branch->leave();
        LeavingFakeBranch::destroy(branch);
        return;
    }
    // Blocked on the audio itself, in the tee's streaming thread. Not an idle probe: that one
    // may run at the end of a latency query, in the thread that is bringing the sinks to
    // PLAYING, and stopping the fake queue there waits for its thread, which waits in the
    // fake sink for that same state change.
    gst_pad_add_probe(teePad.get(), GST_PAD_PROBE_TYPE_BLOCK_DOWNSTREAM, removeFakeSinkCb, branch,
                      LeavingFakeBranch::destroy);
}

GstPadProbeReturn VexaGstBaseGraph::removeFakeSinkCb(GstPad* pad, GstPadProbeInfo*, void* data)
{
    auto* branch = static_cast<LeavingFakeBranch*>(data);
    if (auto peer = GstRef<GstPad>::adopt(gst_pad_get_peer(pad))) {
        gst_pad_unlink(pad, peer.get());
        peer.reset();
        GraphHelper::releaseTeePad(pad);
        branch->leave();
    }
    return GST_PAD_PROBE_REMOVE;
}

bool VexaGstBaseGraph::connectVideoFakeSinkBin(GstElement* upstream)
{
    if (!createVideoFakeSinkBin()) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to create video fake sink bin");
        return false;
    }
    if (!gst_bin_add(GST_BIN(m_pipeline), m_videoFakeSinkBin)) {
        return false;
    }
    return gst_element_link(upstream, m_videoFakeSinkBin);
}

bool VexaGstBaseGraph::createVideoFakeSinkBin()
{
    if (m_videoFakeSinkBin) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "video fakesink bin already created");
        return false;
    }
    m_videoFakeSinkBin = gst_bin_new(nullptr);
    if (!m_videoFakeSinkBin) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to create video fakesink bin");
        return false;
    }
    GstElement* queue = GraphHelper::addElementToPipeline(m_videoFakeSinkBin, "queue", nullptr);
    if (!queue) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to create queue element");
        return false;
    }
    m_videoFakeSink = GraphHelper::addElementToPipeline(m_videoFakeSinkBin, "fakesink", nullptr);
    if (!m_videoFakeSink) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to create fakesink element");
        return false;
    }
    if (!gst_element_link(queue, m_videoFakeSink)) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to link to fakesink element");
        return false;
    }
    g_object_set(m_videoFakeSink, "sync", FALSE, nullptr);
    if (!m_framePad) {
        m_framePad = GstRef<GstPad>::adopt(gst_element_get_static_pad(m_videoFakeSink, "sink"));
        if (!m_framePad) {
            VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to get video sink pad");
            return false;
        }
    }
    if (!GraphHelper::addStaticGhostPadToBin(m_videoFakeSinkBin, queue, "sink", "sink")) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to add ghost pad");
        return false;
    }
    return true;
}

// --- Frame statistics ----------------------------------------------------------------------

GstPadProbeReturn VexaGstBaseGraph::videoFrameProbeCallback(GstPad*, GstPadProbeInfo*, void* data)
{
    static_cast<VexaGstBaseGraph*>(data)->onGetVideoFrame();
    return GST_PAD_PROBE_OK;
}

void VexaGstBaseGraph::onGetVideoFrame()
{
    updateFpsInfo();
    updateMarqueePosition();
}

void VexaGstBaseGraph::updateFpsInfo()
{
    const int frames = ++m_frameCount;
    const qint64 elapsed = m_frameTimer.elapsed();
    const qint64 last = m_lastFpsElapsed.load();
    if (elapsed - last >= kFpsPeriodMs) {
        m_displayFps = (frames - m_lastFpsFrameCount) * 1000.0 / static_cast<double>(elapsed - last);
        m_lastFpsFrameCount = frames;
        m_lastFpsWallClock = QDateTime::currentMSecsSinceEpoch();
        m_lastFpsElapsed = elapsed;
    }
}

double VexaGstBaseGraph::getDisplayFps()
{
    const qint64 last = m_lastFpsElapsed.load();
    const qint64 readBefore = m_lastReadFpsElapsed.exchange(last);
    if (last == readBefore && QDateTime::currentMSecsSinceEpoch() - m_lastFpsWallClock.load() > kFpsStaleMs) {
        return 0.0; // no measurement for more than 2 s: the video has stalled
    }
    return m_displayFps.load();
}

QString VexaGstBaseGraph::getColorimetry(const QSize& size)
{
    const bool bt601 = GraphHelper::getItuType(size) == 1;
    return QStringLiteral("%1:%2:0:%3").arg(2).arg(bt601 ? 4 : 3).arg(bt601 ? 4 : 1);
}
