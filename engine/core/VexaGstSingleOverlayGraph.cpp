#include "VexaGstSingleOverlayGraph.h"

#include <QMutexLocker>

#include "ElementDescriptor.h"
#include "GraphHelper.h"
#include "Source.h"
#include "VexaGstKeystoneCorrectionParam.h"
#include "VexaGstLog.h"
#include "VideoCaptureSource.h"

namespace Medora::Graph {

namespace {
const char* kTag = "SingleOverlayGraph";

struct KeystoneChange {
    VexaGstSingleOverlayGraph* graph;
    VexaGstCompletionLock* lock;
};
} // namespace

VexaGstSingleOverlayGraph::VexaGstSingleOverlayGraph(QSize overlaySize, bool previewEnabled)
    : VexaGstSimpleGraph(GRAPH_TYPE_SINGLE_OVERLAY, previewEnabled), m_overlaySize(overlaySize)
{
    m_graphVideoSourceInfo = new VexaGstSourceInfo();
    m_graphVideoSourceInfo->setSize(overlaySize);
    m_graphVideoSourceInfo->setVideoFormat(VIDEO_FORMAT_BGRA);
}

VexaGstSingleOverlayGraph::VexaGstSingleOverlayGraph(bool previewEnabled)
    : VexaGstSimpleGraph(GRAPH_TYPE_SINGLE_OVERLAY, previewEnabled)
{
}

VexaGstSingleOverlayGraph::~VexaGstSingleOverlayGraph()
{
    stopGraph();
}

void VexaGstSingleOverlayGraph::stopGraph()
{
    VexaGstSingleGraph::stopGraph();
    // Both went with the pipeline; settings made from now on wait for the next build.
    m_transformation = nullptr;
    m_uploadTail = nullptr;
}

bool VexaGstSingleOverlayGraph::getCaptureElement(GstElement* pipeline, GstElement** video, GstElement** audio)
{
    VEXA_TRACE(kTag, LOG_LEVEL_DEBUG);
    m_transformation = nullptr;
    m_uploadTail = nullptr;
    QList<Source*> sources;
    {
        QMutexLocker locker(&m_sourceListLock);
        sources = m_graphSources;
    }
    Source* camera = nullptr;
    for (Source* source : sources) {
        if (source->getType() == SOURCE_TYPE_VIDEO_CAPTURE) {
            camera = source;
            break;
        }
    }
    if (camera) {
        if (!camera->createGraph(pipeline) || !camera->getDecodeOutputElement()) {
            VEXA_LOG(kTag, LOG_LEVEL_ERROR, "Failed to create video source graph.");
            return false;
        }
        GstElement* out = camera->getDecodeOutputElement();
        if (!m_previewEnabled) {
            *video = out;
        } else {
            if (!connectFaceLandmark(camera, out, &out, true)) {
                return false;
            }
            if (!connectGpuUpload(pipeline, camera, out, &out)) {
                VEXA_LOG(kTag, LOG_LEVEL_ERROR, "Failed to link to GPU upload.");
                return false;
            }
            m_uploadTail = out;
            GstElement* transformation = nullptr;
            if (!connectOverlay(pipeline, out, &out, &transformation)) {
                VEXA_LOG(kTag, LOG_LEVEL_ERROR, "Failed to link to overlay.");
                return false;
            }
            camera->setRotateElement(transformation);
            camera->setFlipElement(transformation);
            setOverlayInfo(camera, camera->getOverlayParam());
            m_mixerOutputInVulkanMemory = true;
            auto* capture = dynamic_cast<VideoCaptureSource*>(camera);
            if (capture && capture->isHdrSource()) {
                if (!createHdrSourceGraph(out, video)) {
                    VEXA_LOG(kTag, LOG_LEVEL_ERROR, "Failed to create HDR source graph.");
                    return false;
                }
            } else if (!createPreviewSourceGraph(out, camera->getSourceInfo(), video)) {
                VEXA_LOG(kTag, LOG_LEVEL_ERROR, "Failed to create preview source graph.");
                return false;
            }
        }
    }
    if (!getAudioCaptureElement(pipeline, audio)) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "Failed to create audio source graph.");
        return false;
    }
    return true;
}

bool VexaGstSingleOverlayGraph::connectGpuUpload(GstElement* pipeline, Source* source, GstElement* previous,
                                                 GstElement** out)
{
    auto* camera = dynamic_cast<VideoCaptureSource*>(source);
    if (!camera) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "Unsupported source type %d.", static_cast<int>(source->getType()));
        return false;
    }
    QList<ElementDescriptor> list;
    list << ElementDescriptor(GraphHelper::getMixerUploadName(m_videoOutput));
    const VIDEO_FORMAT mixerFormat = GraphHelper::getMixerFormat(m_videoOutput);
    QByteArray caps;
    if (camera->getVideoMediaFormat() != mixerFormat) {
        caps = QStringLiteral("video/x-raw(%1),format=%2")
                   .arg(GraphHelper::getMixerMemoryName(m_videoOutput), GraphHelper::getVideoFormatName(mixerFormat))
                   .toUtf8();
        ElementDescriptor filter(QStringLiteral("capsfilter"));
        filter.addProperty(QStringLiteral("caps"), caps.constData());
        list << ElementDescriptor(GraphHelper::getGpuColorConvertName(m_videoOutput)) << filter;
    }
    GstElement* element = nullptr;
    if (!GraphHelper::createTransformElement(&element, list) || !element) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "Failed to create gpu upload element.");
        return false;
    }
    if (!gst_bin_add(GST_BIN(pipeline), element)) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "Failed to add gpu upload element to pipeline.");
        gst_object_unref(element);
        return false;
    }
    if (!gst_element_link(previous, element)) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "Failed to link to gpu upload element.");
        GraphHelper::removeElement(pipeline, &element);
        return false;
    }
    *out = element;
    return true;
}

bool VexaGstSingleOverlayGraph::connectOverlay(GstElement* pipeline, GstElement* previous, GstElement** out,
                                               GstElement** transformation)
{
    m_transformation = GraphHelper::addElementToPipeline(pipeline, "vexavulkantransformation", nullptr);
    if (!m_transformation) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "Failed to add overlay element.");
        return false;
    }
    setBackground(m_videoMixerParam.background);
    g_object_set(m_transformation, "keystone-correction-horizontal", static_cast<double>(m_keystoneHorizontal),
                 "keystone-correction-vertical", static_cast<double>(m_keystoneVertical), nullptr);
    setShowGrid(isShowGrid());
    const QByteArray capsText = QStringLiteral("video/x-raw(%1), width=%2, height=%3")
                                    .arg(GraphHelper::getMixerMemoryName(m_videoOutput))
                                    .arg(m_overlaySize.width())
                                    .arg(m_overlaySize.height())
                                    .toUtf8();
    ElementDescriptor filter(QStringLiteral("capsfilter"));
    filter.addProperty(QStringLiteral("caps"), capsText.constData());
    GstElement* caps = GraphHelper::addElementToPipeline(pipeline, filter);
    if (!caps) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "Failed to add capsfilter element.");
        return false;
    }
    if (!gst_element_link_many(previous, m_transformation, caps, nullptr)) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "Failed to link to overlay element.");
        return false;
    }
    *out = caps;
    *transformation = m_transformation;
    return true;
}

bool VexaGstSingleOverlayGraph::setOverlayInfo(int sourceId, const VexaGstOverlayParam& param)
{
    if (m_videoOutput != VIDEO_OUTPUT_VULKAN) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "The video output mode %d does not support to set overlay information.",
                 static_cast<int>(m_videoOutput));
        return false;
    }
    Source* source = findVisualSource(sourceId);
    if (!source) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "Invalid source ID %d", sourceId);
        return false;
    }
    setOverlayInfo(source, param);
    source->setOverlayParam(param);
    return true;
}

void VexaGstSingleOverlayGraph::setOverlayInfo(Source* source, const VexaGstOverlayParam& param)
{
    GstElement* element = source->getRotateElement();
    if (!element) {
        return;
    }
    g_object_set(element, "flip-method", getTransformationValue(param.rotate, param.flip), "xpos", param.xpos, "ypos",
                 param.ypos, "alpha", param.alpha, "width", param.width, "height", param.height, nullptr);
    g_object_set(element, "crop-top", param.crop.top, "crop-left", param.crop.left, "crop-bottom", param.crop.bottom,
                 "crop-right", param.crop.right, nullptr);
}

VexaGstOverlayParam VexaGstSingleOverlayGraph::getOverlayInfo(int sourceId)
{
    if (m_videoOutput != VIDEO_OUTPUT_VULKAN) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "The video output mode %d does not support to get overlay information.",
                 static_cast<int>(m_videoOutput));
        return VexaGstOverlayParam();
    }
    Source* source = findVisualSource(sourceId);
    if (!source) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "Invalid source ID %d", sourceId);
        return VexaGstOverlayParam();
    }
    return source->getOverlayParam();
}

void VexaGstSingleOverlayGraph::setBackground(const Medora::VexaGstBackground& background)
{
    if (!m_transformation) {
        return;
    }
    g_object_set(m_transformation, "background", GraphHelper::getBackgroundColorValue(background.color), nullptr);
    if (background.color == Medora::VexaGstBackground::COLOR_IMAGE) {
        g_object_set(m_transformation, "background-image", background.imagePath.toUtf8().constData(), nullptr);
    } else if (background.color == Medora::VexaGstBackground::COLOR_CUSTOM) {
        GstStructure* colors = GraphHelper::getBackgroundColorCustomValue(background.customColor);
        g_object_set(m_transformation, "custom-colors", colors, nullptr);
        gst_structure_free(colors);
    }
}

bool VexaGstSingleOverlayGraph::setVideoMixerBackground(const Medora::VexaGstBackground& background)
{
    if (!m_transformation) {
        return false;
    }
    setBackground(background);
    m_background = background;
    return true;
}

bool VexaGstSingleOverlayGraph::getVideoMixerBackgroundSetting(Medora::VexaGstBackground& background)
{
    if (!m_transformation) {
        return false;
    }
    background = m_background;
    return true;
}

bool VexaGstSingleOverlayGraph::updateKeystoneCorrection(int, float horizontal, float vertical)
{
    m_keystoneHorizontal = horizontal;
    m_keystoneVertical = vertical;
    applyKeystoneCorrection();
    return true;
}

bool VexaGstSingleOverlayGraph::getKeystoneCorrectionSetting(int, float& horizontal, float& vertical)
{
    horizontal = m_keystoneHorizontal;
    vertical = m_keystoneVertical;
    return true;
}

void VexaGstSingleOverlayGraph::applyKeystoneCorrection()
{
    if (m_transformation) {
        g_object_set(m_transformation, "keystone-correction-horizontal", static_cast<double>(m_keystoneHorizontal),
                     "keystone-correction-vertical", static_cast<double>(m_keystoneVertical), nullptr);
    }
}

bool VexaGstSingleOverlayGraph::setShowGrid(bool show)
{
    if (!m_transformation) {
        return true; // applied when the branch is built
    }
    GstStructure* uniforms = gst_structure_new(
        "uniforms", "enable", G_TYPE_INT, show ? 1 : 0, "width", G_TYPE_DOUBLE,
        static_cast<double>(m_outputResolution.width()), "height", G_TYPE_DOUBLE,
        static_cast<double>(m_outputResolution.height()), "h_grid_number", G_TYPE_DOUBLE, 6.0, "v_grid_number",
        G_TYPE_DOUBLE, 4.0, "line_width", G_TYPE_DOUBLE, 0.002, "color_r", G_TYPE_DOUBLE, 1.0, "color_g", G_TYPE_DOUBLE,
        1.0, "color_b", G_TYPE_DOUBLE, 1.0, nullptr);
    g_object_set(m_transformation, "draw-grid", uniforms, nullptr);
    gst_structure_free(uniforms);
    return true;
}

void VexaGstSingleOverlayGraph::reconnectKeystoneCorrection(Source* source,
                                                            Medora::VexaGstKeystoneCorrectionBaseParam* param)
{
    m_reconnectLock.lock();
    GstElement* keystone = source ? source->getKeystone() : nullptr;
    if (keystone) {
        source->setKeystone(nullptr);
        source->setKeystoneCorrection(nullptr);
        delete param;
        auto* change = new KeystoneChange{this, &m_reconnectLock};
        replaceElement(keystone, nullptr, m_pipeline, replaceKeystoneCb, change);
        return;
    }
    // Nothing to remove, and the keystone element cannot be made here without a parameter (nor
    // on this platform with one): the caller is released at once.
    delete param; // handed over by the caller, and not used
    VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to create keystone element");
    m_reconnectLock.unlock();
}

void VexaGstSingleOverlayGraph::replaceKeystoneCb(bool ok, void* data)
{
    auto* change = static_cast<KeystoneChange*>(data);
    if (!ok) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to reconnect keystone");
    }
    change->lock->unlock();
    delete change;
}

} // namespace Medora::Graph
