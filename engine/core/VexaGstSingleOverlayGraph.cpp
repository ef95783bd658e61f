/*
 * Builds and changes the picture branch of a graph that shows one camera on a canvas of a set
 * size, without a mixer. Frames run from the camera's decode output through face landmarks, GPU
 * upload, optional face effects, optional perspective keystone, the transformation element and a
 * size filter, then into the HDR or preview part. The settings methods write to that
 * transformation element, and several keep their values so that the next build can apply them. The
 * reconnect methods change a running branch: they take m_reconnectLock and leave its release to a
 * completion callback, so the lock outlives the call.
 */
#include "VexaGstSingleOverlayGraph.h"

#include <QMutexLocker>

#include "ElementDescriptor.h"
#include "GraphHelper.h"
#include "GstRef.h"
#include "Source.h"
#include "VexaGstCompletionLock.h"
#include "VexaGstBgRemovalParam.h"
#include "VexaGstKeystoneCorrectionParam.h"
#include "VexaGstLog.h"
#include "VideoCaptureSource.h"

namespace Medora::Graph {

namespace {
const char* kTag = "SingleOverlayGraph";

// Heap record that goes with a keystone change. It is made when the change starts, and
// replaceKeystoneCb both releases the lock through it and frees it, so nothing else may delete it.
struct KeystoneChange {
    VexaGstSingleOverlayGraph* graph;
    VexaGstCompletionLock* lock;
};

// Tells the Vulkan element from the OpenGL one by what it can do. The test matters because
// g_object_set warns and stops at the first name an element does not know, which would drop the
// properties listed after it. A null element counts as having no property.
bool hasProperty(GstElement* element, const char* name)
{
    return element && g_object_class_find_property(G_OBJECT_GET_CLASS(element), name) != nullptr;
}

// The transformation element of the back end: the Vulkan one, or our OpenGL stand-in, which
// places by crop and orientation but draws no rotation keystone and no grid.
const char* transformationName(VIDEO_OUTPUT output)
{
    return output == VIDEO_OUTPUT_VULKAN ? "vexavulkantransformation" : "vexagltransformation";
}
} // namespace

// Describes the graph's video as the canvas size in BGRA from the start, before a camera is known.
// The other constructor sets neither the canvas size nor this description.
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
    // Inside a destructor the virtual call resolves to this class's stopGraph, so the pointers
    // below are cleared while the object is still whole.
    stopGraph();
}

// The setters below use a null m_transformation as the sign that no branch exists. Clearing it
// after the base class has stopped the graph keeps them from writing to an element that is gone.
void VexaGstSingleOverlayGraph::stopGraph()
{
    VexaGstSingleGraph::stopGraph();
    // Both went with the pipeline; settings made from now on wait for the next build.
    m_transformation = nullptr;
    m_uploadTail = nullptr;
}

// Builds the whole branch by passing "out" from stage to stage: each helper links behind it and
// moves it to its own last element, so the order of the calls is the order of the elements. With
// preview off the decode output is handed over as it is, and m_transformation stays null. Without
// a camera *video is left untouched and only the audio part is built. A failing stage ends the
// build with false.
bool VexaGstSingleOverlayGraph::getCaptureElement(GstElement* pipeline, GstElement** video, GstElement** audio)
{
    VEXA_TRACE(kTag, LOG_LEVEL_DEBUG);
    m_transformation = nullptr;
    m_uploadTail = nullptr;
    QList<Source*> sources;
    {
        // The lock covers only the copy of the list, so creating and linking elements below does
        // not hold up other users of m_graphSources.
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
            // Remembered as the fixed point of the branch: when face effects or keystone are put
            // in later and no optional stage stands before them, they go in directly behind this
            // element.
            m_uploadTail = out;
            auto* capture = dynamic_cast<VideoCaptureSource*>(camera);
            if (capture && needBeautyface(camera->getId())) {
                if (!connectBeautyFace(pipeline, camera, out, &out)) {
                    VEXA_LOG(kTag, LOG_LEVEL_ERROR, "Failed to link to beauty face.");
                    return false;
                }
            }
            Medora::VexaGstKeystoneCorrectionBaseParam* keystone = camera->getKeystoneCorrectionParam();
            // Only the perspective type gets an element of its own here. The horizontal and
            // vertical correction is done by the transformation element and set in connectOverlay.
            if (keystone && keystone->getType() == Medora::KEYSTONE_CORRECTION_PERSPECTIVE) {
                if (!connectPerspectiveKeystoneCorrection(camera, keystone, &out)) {
                    VEXA_LOG(kTag, LOG_LEVEL_ERROR, "Failed to link to keystone correction.");
                    return false;
                }
            }
            GstElement* transformation = nullptr;
            if (!connectOverlay(pipeline, out, &out, &transformation)) {
                VEXA_LOG(kTag, LOG_LEVEL_ERROR, "Failed to link to overlay.");
                return false;
            }
            // Must come before setOverlayInfo, which finds its target through getRotateElement and
            // returns without doing anything when that is null. One transformation element serves
            // both rotation and flip.
            camera->setRotateElement(transformation);
            camera->setFlipElement(transformation);
            // This overload has no check of the video output, so the camera's stored placement is
            // also applied with OpenGL, as far as that element supports it.
            setOverlayInfo(camera, camera->getOverlayParam());
            // Records the kind of GPU memory in which the branch delivers its frames. It has to be
            // set before the HDR or preview part is created behind it.
            if (m_videoOutput == VIDEO_OUTPUT_VULKAN) {
                m_mixerOutputInVulkanMemory = true;
            } else {
                m_mixerOutputInGlMemory = true;
            }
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

// Makes one element out of the upload step and, only where the formats differ, a colour conversion
// with a caps filter. For example, if the mixer format is BGRA and the camera gives NV12, the list
// holds upload, convert and filter; if the camera already gives BGRA, it holds upload alone. *out
// is moved only on success.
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
    // Declared outside the block so that the text passed on by constData is still alive when
    // createTransformElement works through the list.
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
    // The pipeline takes a reference of its own; this one goes back on return (with the element
    // when the pipeline refused it).
    const auto held = GstRef<GstElement>::adopt(element);
    if (!gst_bin_add(GST_BIN(pipeline), element)) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "Failed to add gpu upload element to pipeline.");
        return false;
    }
    // By now the element is already in the pipeline, so a failed link has to take it out again, or
    // it would stay there unconnected.
    if (!gst_element_link(previous, element)) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "Failed to link to gpu upload element.");
        GraphHelper::removeElement(pipeline, &element);
        return false;
    }
    *out = element;
    return true;
}

// Makes the face effect element and registers it with the camera and the graph, but neither adds
// nor links it; connectBeautyFace and reconnectBeautyface do that. A caller that then fails to
// place it must undo the registration. Returns null for a source that is not a camera or when the
// element cannot be made.
GstElement* VexaGstSingleOverlayGraph::createBeautyFace(Source* source)
{
    auto* camera = dynamic_cast<VideoCaptureSource*>(source);
    if (!camera) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "Unsupported source type %d.", static_cast<int>(source->getType()));
        return nullptr;
    }
    const QByteArray name = GraphHelper::getBeautyfaceName(m_videoOutput).toUtf8();
    GstElement* element = gst_element_factory_make(name.constData(), nullptr);
    if (!element) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "Failed to add beauty face element.");
        return nullptr;
    }
    // There is one handler id and one m_animationElement for the graph. The old handler is
    // disconnected before both are overwritten, since afterwards its id would be lost and the old
    // element could still call completeEffect.
    if (m_completeEffectHandlerId && m_animationElement) {
        g_signal_handler_disconnect(m_animationElement, m_completeEffectHandlerId);
    }
    m_completeEffectHandlerId = g_signal_connect(element, "complete-effect", G_CALLBACK(completeEffect), this);
    // The element is recorded first and the stored beauty, face effect and effect file settings
    // are sent after it, so a newly made element starts with the current settings rather than its
    // defaults.
    camera->setBeautyfaceElement(element);
    m_animationElement = element;
    camera->updateBeautyFaceParam();
    camera->updateFaceEffectParam();
    updateEffectCfgFiles();
    return element;
}

bool VexaGstSingleOverlayGraph::connectBeautyFace(GstElement* pipeline, Source* source, GstElement* previous,
                                                  GstElement** out)
{
    GstElement* element = createBeautyFace(source);
    if (!element) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "Failed to create beauty face element.");
        return false;
    }
    // The pipeline takes a reference of its own; this one goes back on return.
    const auto held = GstRef<GstElement>::adopt(element);
    if (!gst_bin_add(GST_BIN(pipeline), element)) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "Failed to add beauty face element to pipeline.");
        // Undoes what createBeautyFace registered, so that neither the camera nor the graph points
        // to an element that never joined the branch. The handler id is just zeroed, because the
        // handler belongs to the element being dropped.
        source->setBeautyfaceElement(nullptr);
        m_animationElement = nullptr;
        m_completeEffectHandlerId = 0;
        return false;
    }
    if (!gst_element_link(previous, element)) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "Failed to link to beauty face element.");
        source->setBeautyfaceElement(nullptr);
        m_animationElement = nullptr;
        m_completeEffectHandlerId = 0;
        GraphHelper::removeElement(pipeline, &element);
        return false;
    }
    *out = element;
    return true;
}

// Here *out is both input and output: it names the element to link behind and, on success, the
// keystone element. The source learns of the element only after the link holds, so a failure
// leaves no stale pointer in it.
bool VexaGstSingleOverlayGraph::connectPerspectiveKeystoneCorrection(Source* source,
                                                                     Medora::VexaGstKeystoneCorrectionBaseParam* param,
                                                                     GstElement** out)
{
    GstElement* element = createKeystoneCorrectionElement(param);
    if (!element) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to create keystone element");
        return false;
    }
    // The pipeline takes a reference of its own; this one goes back on return.
    const auto held = GstRef<GstElement>::adopt(element);
    if (!gst_bin_add(GST_BIN(m_pipeline), element)) {
        return false;
    }
    if (!gst_element_link(*out, element)) {
        GraphHelper::removeElement(m_pipeline, &element);
        return false;
    }
    *out = element;
    source->setKeystone(element);
    source->updateKeystoneCorrection(param);
    return true;
}

// Adds the transformation element and a caps filter that fixes the size of its output. With an
// overlay size of 1920 x 1080 the filter asks for width=1920 and height=1080, whatever size the
// camera delivers, so the transformation has to fit the picture to that canvas.
bool VexaGstSingleOverlayGraph::connectOverlay(GstElement* pipeline, GstElement* previous, GstElement** out,
                                               GstElement** transformation)
{
    m_transformation = GraphHelper::addElementToPipeline(pipeline, transformationName(m_videoOutput), nullptr);
    if (!m_transformation) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "Failed to add overlay element.");
        return false;
    }
    // These three calls do nothing to an element while m_transformation is null, so settings made
    // before the build take effect here. They must follow the creation of the element above.
    setBackground(m_videoMixerParam.background);
    applyKeystoneCorrection();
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

// Changes the placement at run time, with Vulkan output only. The parameter is also stored in the
// source: getOverlayInfo answers from there, and the next build applies it again. This holds even
// if the source has no transformation element at the moment.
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
    // The presence of "flip-method" decides which property names are used. Position, size and
    // alpha are sent only to the element that has it; the crop values below go to both kinds.
    if (hasProperty(element, "flip-method")) {
        g_object_set(element, "flip-method", getTransformationValue(param.rotate, param.flip), "xpos", param.xpos,
                     "ypos", param.ypos, "alpha", param.alpha, "width", param.width, "height", param.height, nullptr);
    } else {
        // The OpenGL stand-in fills the canvas with the picture: orientation and crop only.
        g_object_set(element, "method", getTransformationValue(param.rotate, param.flip), nullptr);
    }
    g_object_set(element, "crop-top", param.crop.top, "crop-left", param.crop.left, "crop-bottom", param.crop.bottom,
                 "crop-right", param.crop.right, nullptr);
}

// Answers from the parameter stored in the source, not from the element. A wrong output mode or an
// unknown ID gives a default-constructed parameter, which a caller can tell from a real one only
// by the log.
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
    // The colour mode is set for every background; an image path or custom colours follow only for
    // the modes that need them. The temporary UTF-8 text lives until the end of the g_object_set
    // call that reads it.
    g_object_set(m_transformation, "background", GraphHelper::getBackgroundColorValue(background.color), nullptr);
    if (background.color == Medora::VexaGstBackground::COLOR_IMAGE) {
        g_object_set(m_transformation, "background-image", background.imagePath.toUtf8().constData(), nullptr);
    } else if (background.color == Medora::VexaGstBackground::COLOR_CUSTOM) {
        GstStructure* colors = GraphHelper::getBackgroundColorCustomValue(background.customColor);
        g_object_set(m_transformation, "custom-colors", colors, nullptr);
        // g_object_set works with its own copy of a structure value, so this one still belongs to
        // us and has to be freed.
        gst_structure_free(colors);
    }
}

// Without a built branch the background is refused and not remembered. Otherwise it is applied and
// kept for getVideoMixerBackgroundSetting.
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

// The source ID is ignored: the graph has one pair of values. They are kept even when no element
// can take them, so this always returns true, and connectOverlay applies them at the next build.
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
    if (!m_transformation) {
        return;
    }
    if (!hasProperty(m_transformation, "keystone-correction-horizontal")) {
        // A correction of zero asks for nothing, so the warning is given only when a correction
        // would really be missing from the picture.
        if (m_keystoneHorizontal != 0.0F || m_keystoneVertical != 0.0F) {
            VEXA_LOG(kTag, LOG_LEVEL_WARNING, "the OpenGL transformation draws no rotation keystone correction");
        }
        return;
    }
    g_object_set(m_transformation, "keystone-correction-horizontal", static_cast<double>(m_keystoneHorizontal),
                 "keystone-correction-vertical", static_cast<double>(m_keystoneVertical), nullptr);
}

bool VexaGstSingleOverlayGraph::setShowGrid(bool show)
{
    if (!m_transformation) {
        return true; // applied when the branch is built
    }
    if (!hasProperty(m_transformation, "draw-grid")) {
        if (show) {
            VEXA_LOG(kTag, LOG_LEVEL_WARNING, "the OpenGL transformation draws no grid");
        }
        return true; // kept for a branch that can draw it
    }
    // The list is read as name, type and value until the closing null. A value must have exactly
    // the type named before it, which is why the sizes are cast to double and the numbers are
    // written as 6.0 rather than 6; an int in a double's place would be misread.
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

// Takes an existing keystone element out, or else puts a new one in at its place in the branch.
// The change is finished by replaceKeystoneCb, so the lock taken here is still held when either
// path returns, and a further reconnect has to wait for it.
void VexaGstSingleOverlayGraph::reconnectKeystoneCorrection(Source* source,
                                                            Medora::VexaGstKeystoneCorrectionBaseParam* param)
{
    m_reconnectLock.lock();
    if (GstElement* keystone = takeKeystoneOut(source, param)) {
        auto* change = new KeystoneChange{this, &m_reconnectLock};
        replaceElement(keystone, nullptr, m_pipeline, replaceKeystoneCb, change);
        return;
    }
    GstElement* element = createKeystoneCorrectionElement(param);
    // Its place: behind the face effect element, else behind the removal stage, else behind
    // the upload stage.
    GstElement* after = nullptr;
    if (source) {
        auto* camera = dynamic_cast<VideoCaptureSource*>(source);
        after = source->getBeautyfaceElement();
        if (!after && camera) {
            after = camera->getRemoveBgElement();
        }
        if (!after) {
            after = m_uploadTail;
        }
    }
    // Nothing to remove and nothing to make: the caller is released at once.
    if (!adoptKeystone(source, element, after, param)) {
        return;
    }
    insertElement(after, element, m_pipeline, replaceKeystoneCb, new KeystoneChange{this, &m_reconnectLock});
}

// Works as a switch: if the source has a face effect element it is removed, otherwise one is made
// and inserted. Two calls in a row therefore bring the stage back with a new element.
void VexaGstSingleOverlayGraph::reconnectBeautyface(Source* source)
{
    m_reconnectLock.lock();
    GstElement* element = source ? source->getBeautyfaceElement() : nullptr;
    if (element) {
        // Landmark detection is turned off together with the stage that is being removed.
        if (GstElement* landmark = source->getFaceLandmarkElement()) {
            g_object_set(landmark, "enable-face-landmark-detection", FALSE, nullptr);
        }
        source->setBeautyfaceElement(nullptr);
        // The handler is disconnected and the pointers are cleared before the element is replaced,
        // so the outgoing element can no longer report to this graph, and no setting is sent to it
        // while it is being taken out.
        if (m_completeEffectHandlerId && m_animationElement) {
            g_signal_handler_disconnect(m_animationElement, m_completeEffectHandlerId);
        }
        m_completeEffectHandlerId = 0;
        m_animationElement = nullptr;
        // Without a callback the completion gives back m_reconnectLock.
        replaceElement(element, nullptr, m_pipeline, nullptr, nullptr);
        return;
    }
    auto* camera = dynamic_cast<VideoCaptureSource*>(source);
    GstElement* after = m_uploadTail;
    // Face effects belong behind an active background removal stage. The chroma key type does not
    // count here, so with it the new element goes directly behind the upload stage.
    if (camera && camera->isEnableRemoveBackground()
        && camera->getRemoveBackgroundType() != Medora::BG_REMOVAL_TYPE_CHROMA_KEY && camera->getRemoveBgElement()) {
        after = camera->getRemoveBgElement();
    }
    // No upload stage means that no preview branch was built, so there is nowhere to insert and no
    // element is made.
    GstElement* made = after && source ? createBeautyFace(source) : nullptr;
    if (!made) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "Failed to create beauty face element.");
        // No insertion was started, so no callback will release the lock. Without this line the
        // next reconnect would wait for good.
        m_reconnectLock.unlock();
        return;
    }
    insertElement(after, made, m_pipeline, replaceBeautyfaceCb, new BeautyChange{this, source});
}

void VexaGstSingleOverlayGraph::reconnectAnimation()
{
    Source* camera = nullptr;
    {
        QMutexLocker locker(&m_sourceListLock);
        for (Source* source : qAsConst(m_graphSources)) {
            if (source->getType() == SOURCE_TYPE_VIDEO_CAPTURE) {
                camera = source;
                break;
            }
        }
    }
    // The list lock has been given back by now, so it is not held while reconnectBeautyface waits
    // for m_reconnectLock.
    if (camera) {
        reconnectBeautyface(camera);
    }
}

// Ends a keystone change. The lock is released on failure too, since later changes would otherwise
// be blocked, and before the delete, because the pointer to it is in the record.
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
