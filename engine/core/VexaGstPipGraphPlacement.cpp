// Placement of the picture-in-picture graph's sources, on a running graph too.
//
//   position, size, opacity, z-order   mixer pad properties (at once; when the branch's
//                                      picture turns, the new place is staged on the mixer pad
//                                      and taken with the first turned picture the mixer
//                                      composes: pictures carry the orientation they were
//                                      drawn with)
//   rotation/mirroring, crop           the branch's preprocessor (transformation element and
//                                      crop shader): its settings change at once; when one of
//                                      them comes or goes, the preprocessor is exchanged for a
//                                      new one while data flows (bounded wait); a camera keeps
//                                      its orientation stage upright too, so only its crop
//                                      stage comes and goes
//   size of a scrolling text           the branch is rebuilt: detached, attached again with
//                                      the new size (one source at a time; placements of the
//                                      source given meanwhile are kept and applied after it)
#include <QMutexLocker>
#include <QTimer>

#include "GlslRepository.h"
#include "GraphHelper.h"
#include "GstRef.h"
#include "Source.h"
#include "TextSource.h"
#include "TextSource2.h"
#include "VexaGstLog.h"
#include "VexaGstPipGraph.h"
#include "VideoCaptureSource.h"

namespace {
const char* kTag = "PipGraph";

// A deferred update of the mixer pad properties: the graph, the source and the buffers still
// to let pass.
struct MixerPropertyUpdate {
    VexaGstPipGraph* graph;
    Source* source;
    int countdown;
};

// The exchange of a preprocessor: what the source had, for a change that could not be made.
struct PreprocessorChange {
    VexaGstPipGraph* graph;
    Source* source;
    GstElement* oldBin;
    GstElement* oldRotate;
    GstElement* oldFlip;
    GstElement* oldCrop;
    GstElement* newBin;
    VexaGstCompletionLock* lock;
    bool ok;
};

bool hasCrop(const VexaGstCropParam& crop)
{
    return crop.left != 0 || crop.right != 0 || crop.top != 0 || crop.bottom != 0;
}

// The picture's size as it leaves the branch's rotation stage.
QSize turnedSize(QSize size, int rotate)
{
    return rotate == 1 || rotate == 3 ? size.transposed() : size;
}
} // namespace

// --- Placement request ----------------------------------------------------------------------------

bool VexaGstPipGraph::needToRebuild(Source* source, const VexaGstOverlayParam& param)
{
    const VexaGstOverlayParam stored = source->getOverlayParam();
    return source->getType() == SOURCE_TYPE_MARQUEE && stored.width != 0
           && (param.width != stored.width || param.height != stored.height);
}

bool VexaGstPipGraph::needToReconnectVideoPreprocessor(Source* source, const VexaGstOverlayParam& param)
{
    if (source->getType() == SOURCE_TYPE_WEBRTC || m_videoOutput == VIDEO_OUTPUT_VULKAN) {
        return false;
    }
    const bool orientation = param.rotate != 0 || param.flip != 0;
    const bool crop = hasCrop(param.crop);
    if (keepsOrientationStage(source) && source->getRotateElement()) {
        // The camera's orientation stage stays; only its crop stage comes and goes.
        return crop != (source->getCropElement() != nullptr);
    }
    return orientation != (source->getRotateElement() != nullptr) || (!source->getCropElement() && crop)
           || (source->getCropElement() && !orientation && !crop);
}

bool VexaGstPipGraph::setOverlayInfo(int sourceId, const VexaGstOverlayParam& param)
{
    VEXA_TRACE(kTag, LOG_LEVEL_DEBUG);
    Source* source = findVisualSource(sourceId);
    if (!source) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "invalid source ID %d", sourceId);
        return false;
    }
    // What cannot be shown is refused before anything changes: the old placement stays.
    const QSize size = turnedSize(source->getSourceInfo().getSize(), param.rotate);
    const VexaGstCropParam& crop = param.crop;
    if (param.width < 0 || param.height < 0) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "invalid overlay size %dx%d", param.width, param.height);
        return false;
    }
    if (param.zorder < 0 || param.zorder > kMaxZOrder) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "invalid z-order %d", param.zorder);
        return false;
    }
    if (crop.left < 0 || crop.right < 0 || crop.top < 0 || crop.bottom < 0
        || (size.width() > 0 && crop.left + crop.right >= size.width())
        || (size.height() > 0 && crop.top + crop.bottom >= size.height())) {
        // A crop that leaves no picture: nothing would be shown, and the pad size divides by it.
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "invalid crop [%d %d %d %d] of a %dx%d picture", crop.left, crop.top,
                 crop.right, crop.bottom, size.width(), size.height());
        return false;
    }

    QMutexLocker outputs(&m_outputLock);
    const bool attached = source->getMixerSinkPad() != nullptr && getSourceFromGraph(sourceId) != nullptr;
    if (m_resizing && m_resizingSourceId == sourceId) {
        // The branch is being built again: the placement is applied once it is back.
        m_pendingOverlayParams.insert(sourceId, param);
        return true;
    }
    if (needToRebuild(source, param)) {
        source->setOverlayParam(param);
        if (m_running && attached && !startResizing(source)) {
            VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to apply overlay information");
            return false;
        }
        return true;
    }
    if (needToReconnectVideoPreprocessor(source, param)) {
        const VexaGstOverlayParam previous = source->getOverlayParam();
        source->setOverlayParam(param);
        if (attached && !reconnectVideoPreprocessor(source)) {
            source->setOverlayParam(previous);
            VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to apply overlay information");
            return false;
        }
        return true;
    }
    if (!setOverlayInfoDirectly(source, param, false)) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to apply overlay information");
        return false;
    }
    return true;
}

VexaGstOverlayParam VexaGstPipGraph::getOverlayInfo(int sourceId)
{
    Source* source = findVisualSource(sourceId);
    return source ? source->getOverlayParam() : VexaGstOverlayParam();
}

VexaGstMarqueeParam VexaGstPipGraph::getMarqueeParam(int sourceId)
{
    TextSource* source = findTextSource(sourceId);
    return source ? source->getMarqueeParam() : VexaGstMarqueeParam();
}

bool VexaGstPipGraph::setMarqueeParam(int sourceId, const VexaGstMarqueeParam& param)
{
    TextSource* source = findTextSource(sourceId);
    if (!source) {
        return false;
    }
    source->setMarqueeParam(param);
    return true;
}

VexaGstTextParam VexaGstPipGraph::getTextParam(int sourceId)
{
    auto* source = dynamic_cast<TextSource2*>(findTextSource2(sourceId));
    return source ? source->getTextParam() : VexaGstTextParam();
}

bool VexaGstPipGraph::setTextParam(int sourceId, const VexaGstTextParam& param)
{
    auto* source = dynamic_cast<TextSource2*>(findTextSource2(sourceId));
    if (!source) {
        return false;
    }
    source->setTextParam(param);
    return true;
}

bool VexaGstPipGraph::isVideoSourceTransformationEnabled(int sourceId, bool& enabled)
{
    VEXA_LOG(kTag, LOG_LEVEL_INFO, "source id: %d", sourceId);
    auto* camera = dynamic_cast<VideoCaptureSource*>(findSource(sourceId, SOURCE_TYPE_VIDEO_CAPTURE));
    if (!camera) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "source id %d not found", sourceId);
        return false;
    }
    enabled = camera->isTransformationEnabled();
    return true;
}

void VexaGstPipGraph::applyKeystoneCorrection(Source* source, float horizontal, float vertical)
{
    std::lock_guard<std::mutex> pads(m_mixerPadLock);
    GstPad* pad = source ? source->getMixerSinkPad() : nullptr;
    // Only the Vulkan mixer's pads correct the rotation keystone; other mixers have no such
    // properties, and setting them would only warn.
    if (pad && g_object_class_find_property(G_OBJECT_GET_CLASS(pad), "keystone-correction-horizontal")) {
        g_object_set(pad, "keystone-correction-horizontal", static_cast<double>(horizontal),
                     "keystone-correction-vertical", static_cast<double>(vertical), nullptr);
    }
}

bool VexaGstPipGraph::updateKeystoneCorrection(int sourceId, float horizontal, float vertical)
{
    Source* source = findVisualSource(sourceId);
    if (!source) {
        return false;
    }
    applyKeystoneCorrection(source, horizontal, vertical);
    return true;
}

bool VexaGstPipGraph::getKeystoneCorrectionSetting(int sourceId, float& horizontal, float& vertical)
{
    Source* source = findVisualSource(sourceId);
    if (!source) {
        return false;
    }
    source->getKeystoneCorrectionParam(horizontal, vertical);
    return true;
}

// --- Preprocessor exchange ------------------------------------------------------------------------

bool VexaGstPipGraph::reconnectVideoPreprocessor(Source* source)
{
    VEXA_TRACE(kTag, LOG_LEVEL_DEBUG);
    if (m_videoOutput == VIDEO_OUTPUT_VULKAN) {
        return true; // the Vulkan mixer pad turns and crops by itself
    }
    m_reconnectLock.lock();
    // Without data the probe would never fire: a stopped graph, or a widget whose frames come
    // from this very thread, changes directly.
    const bool direct =
        !m_running || (source->getType() == SOURCE_TYPE_QWIDGET && GraphHelper::isMainThread());
    PreprocessorChange change{this, source, source->getVideoPreprocessorBin2(), source->getRotateElement(),
                              source->getFlipElement(), source->getCropElement(), nullptr, &m_reconnectLock, false};
    source->setRotateElement(nullptr);
    source->setFlipElement(nullptr);
    source->setCropElement(nullptr);
    GstElement* newBin = nullptr;
    if (!createVideoPreprocessorBin2(source, &newBin)) {
        source->setRotateElement(change.oldRotate);
        source->setFlipElement(change.oldFlip);
        source->setCropElement(change.oldCrop);
        m_reconnectLock.unlock();
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to replace video preprocessor element");
        return false;
    }
    const auto held = GstRef<GstElement>::adopt(newBin); // ours until the branch holds it
    change.newBin = newBin;
    source->setVideoPreprocessorBin2(newBin);

    if (change.oldBin) {
        if (direct) {
            // The new stage takes the old one's place at once (not only the old one removed).
            const auto before = GstRef<GstElement>::adopt(GraphHelper::getBeforeElement(change.oldBin));
            removeElementDirectly(change.oldBin, m_pipeline, nullptr, nullptr);
            if (newBin && before) {
                insertElementDirectly(before.get(), newBin, m_pipeline, replaceVideoPreprocessorCb, &change);
            } else {
                replaceVideoPreprocessorCb(static_cast<bool>(before), &change);
            }
        } else {
            replaceElement(change.oldBin, newBin, m_pipeline, replaceVideoPreprocessorCb, &change);
        }
    } else {
        // Inserted behind the last stage of the branch in front of the mixer.
        GstElement* after = source->getKeystone();
        if (!after) {
            after = source->getBeautyfaceElement();
        }
        if (!after) {
            after = source->getUpload();
        }
        if (!after || !newBin) {
            replaceVideoPreprocessorCb(false, &change);
        } else if (direct) {
            insertElementDirectly(after, newBin, m_pipeline, replaceVideoPreprocessorCb, &change);
        } else {
            insertElement(after, newBin, m_pipeline, replaceVideoPreprocessorCb, &change);
        }
    }
    m_reconnectLock.lock(); // given back by the completion
    m_reconnectLock.unlock();
    return change.ok;
}

void VexaGstPipGraph::replaceVideoPreprocessorCb(bool ok, void* data)
{
    auto* change = static_cast<PreprocessorChange*>(data);
    Source* source = change->source;
    change->ok = ok;
    if (ok) {
        // The pad takes the new shape of the picture with the first buffer through the new stage.
        change->graph->updateOverlayParam(source, true);
    } else {
        // Nothing was changed: the branch still has the old stage.
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to replace video preprocessor element");
        source->setVideoPreprocessorBin2(change->oldBin);
        source->setRotateElement(change->oldRotate);
        source->setFlipElement(change->oldFlip);
        source->setCropElement(change->oldCrop);
    }
    change->lock->unlock();
}

// --- Rebuild cycle --------------------------------------------------------------------------------

bool VexaGstPipGraph::startResizing(Source* source)
{
    m_resizing = true;
    m_resizingSourceId = source->getId();
    // The detach always ends with its status, which continues the cycle.
    disconnectSourceToMixer(m_pipeline, source, reconnectSourceCb, this);
    return true;
}

void VexaGstPipGraph::onWindowOrScreenSizeChanged(Source* source)
{
    VEXA_TRACE(kTag, LOG_LEVEL_DEBUG);
    if (!source) {
        return;
    }
    const int sourceId = source->getId();
    QMutexLocker outputs(&m_outputLock);
    if (findVisualSource(sourceId) != source) {
        return; // deleted since it reported
    }
    if (m_resizing) {
        if (m_resizingSourceId == sourceId) {
            // Its rebuild is under way and reads the new size: the placement follows it.
            m_pendingOverlayParams.insert(sourceId, source->getOverlayParam());
            return;
        }
        // One rebuild at a time: this one comes once the other has ended.
        QTimer::singleShot(100, this, [this, sourceId] {
            if (Source* again = findVisualSource(sourceId)) {
                onWindowOrScreenSizeChanged(again);
            }
        });
        return;
    }
    if (!m_running || !getSourceFromGraph(sourceId)) {
        return;
    }
    if (!source->getMixerSinkPad()) {
        // A screen capture whose first start failed was never linked: its capture runs now, so
        // the branch is built from scratch.
        source->removeGraph(m_pipeline);
        if (!addDynamicSource(sourceId, true)) {
            VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to attach source %d after its capture started", sourceId);
            Q_EMIT addSourceStatus(ADD_SOURCE_FAILED, sourceId);
        }
        return;
    }
    if (!startResizing(source)) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to rebuild source %d for its new size", sourceId);
    }
}

void VexaGstPipGraph::reconnectSourceCb(REMOVE_SOURCE_STATUS status, int sourceId, void* graph)
{
    static_cast<VexaGstPipGraph*>(graph)->onResizeSource(status, sourceId);
}

void VexaGstPipGraph::onResizeSource(REMOVE_SOURCE_STATUS status, int sourceId)
{
    VEXA_TRACE(kTag, LOG_LEVEL_DEBUG);
    QMutexLocker outputs(&m_outputLock);
    // Every end of the cycle leaves it idle, whatever happened.
    m_resizing = false;
    m_resizingSourceId = -1;
    if (status != REMOVE_SOURCE_OK) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to detach source %d for its rebuild", sourceId);
        m_pendingOverlayParams.remove(sourceId);
        return;
    }
    Source* source = findVisualSource(sourceId);
    if (!source || !getSourceFromGraph(sourceId)) {
        m_pendingOverlayParams.remove(sourceId);
        return;
    }
    // A placement given while the branch was away is built into the new branch: it is applied
    // with this rebuild rather than by another one.
    prepareNextSourceResizing(source);
    if (!addDynamicSource(sourceId, true)) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to attach source %d again after its rebuild", sourceId);
        Q_EMIT addSourceStatus(ADD_SOURCE_FAILED, sourceId);
    }
}

bool VexaGstPipGraph::prepareNextSourceResizing(Source* source)
{
    if (!m_pendingOverlayParams.contains(source->getId())) {
        return false;
    }
    source->setOverlayParam(m_pendingOverlayParams.take(source->getId()));
    return true;
}

// --- Applying to the branch -------------------------------------------------------------------------

bool VexaGstPipGraph::setOverlayInfoDirectly(Source* source, const VexaGstOverlayParam& param, bool force)
{
    const VexaGstOverlayParam stored = source->getOverlayParam();
    const bool orientationChanged = stored.rotate != param.rotate || stored.flip != param.flip;
    if (orientationChanged && m_videoOutput != VIDEO_OUTPUT_VULKAN && source->getRotateElement()) {
        g_object_set(source->getRotateElement(), "method", getTransformationValue(param.rotate, param.flip), nullptr);
    }
    if (m_videoOutput != VIDEO_OUTPUT_VULKAN && source->getCropElement()) {
        const VexaGstCropParam& crop = param.crop;
        if (crop != stored.crop || crop.left > 0 || crop.right > 0 || crop.top > 0 || crop.bottom > 0) {
            VexaGstSourceInfo info = source->getSourceInfo();
            if (param.rotate == 1 || param.rotate == 3) {
                info.setSize(info.getSize().transposed());
            }
            GString* shader = nullptr;
            GstStructure* uniforms = nullptr;
            if (!createVideoCropParameters(&shader, &uniforms, info, crop)) {
                VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to create video crop parameters");
                return false;
            }
            g_object_set(source->getCropElement(), "uniforms", uniforms, "fragment", shader->str, nullptr);
            gst_structure_free(uniforms);
            GlslRepository::freeShader(shader);
        }
    }
    source->setOverlayParam(param);
    if ((orientationChanged || force) && m_videoOutput != VIDEO_OUTPUT_VULKAN) {
        if (stageVideoMixerProperty(source)) {
            return true;
        }
        GstRef<GstPad> pad;
        if (source->getRotateElement()) {
            pad = GstRef<GstPad>::adopt(gst_element_get_static_pad(source->getRotateElement(), "src"));
        } else {
            std::lock_guard<std::mutex> pads(m_mixerPadLock);
            pad = GstRef<GstPad>::ref(source->getMixerSinkPad());
        }
        if (pad) {
            auto* update = new MixerPropertyUpdate{this, source, source->getType() == SOURCE_TYPE_IMAGE ? 3 : 0};
            gst_pad_add_probe(pad.get(), GST_PAD_PROBE_TYPE_BUFFER, updateMixerProbeCb, update,
                              [](gpointer data) { delete static_cast<MixerPropertyUpdate*>(data); });
        }
        return true;
    }
    updateVideoMixerProperty(source);
    return true;
}

GstPadProbeReturn VexaGstPipGraph::updateMixerProbeCb(GstPad* pad, GstPadProbeInfo* info, void* data)
{
    (void)pad;
    (void)info;
    auto* update = static_cast<MixerPropertyUpdate*>(data);
    if (update->countdown-- > 0) {
        return GST_PAD_PROBE_OK;
    }
    update->graph->updateVideoMixerProperty(update->source);
    return GST_PAD_PROBE_REMOVE;
}

void VexaGstPipGraph::updateOverlayParam(Source* source, bool force)
{
    VexaGstOverlayParam param = source->getOverlayParam();
    {
        std::lock_guard<std::mutex> pads(m_mixerPadLock);
        GstPad* pad = source->getMixerSinkPad();
        if (!pad) {
            return;
        }
        if (param.zorder != 0) {
            g_object_set(pad, "zorder", static_cast<guint>(param.zorder), nullptr);
        } else {
            guint zorder = 0;
            g_object_get(pad, "zorder", &zorder, nullptr);
            param.zorder = static_cast<int>(zorder);
        }
    }
    setOverlayInfoDirectly(source, param, force);
}

namespace {
// The mixer pad's place for the source's picture as it leaves the branch: turned by a quarter,
// width and height swap; a crop is taken out of the picture by scaling it so that the kept
// part fills the placement.
struct PadPlacement {
    int xpos;
    int ypos;
    int width;
    int height;
};

PadPlacement padPlacement(Source* source, const VexaGstOverlayParam& param)
{
    QSize size = source->getSourceInfo().getSize();
    if (source->getRotateElement() && (param.rotate == 1 || param.rotate == 3)) {
        size.transpose();
    }
    const VexaGstCropParam& crop = param.crop;
    const int keptWidth = size.width() - crop.left - crop.right;
    const int keptHeight = size.height() - crop.top - crop.bottom;
    double scaleX = 1.0;
    double scaleY = 1.0;
    if (keptWidth > 0 && keptHeight > 0) {
        scaleX = static_cast<double>(param.width) / keptWidth;
        scaleY = static_cast<double>(param.height) / keptHeight;
    }
    PadPlacement out;
    out.xpos = static_cast<int>(param.xpos - crop.left * scaleX);
    out.ypos = static_cast<int>(param.ypos - crop.top * scaleY);
    out.width = keptWidth > 0 ? static_cast<int>(scaleX * size.width()) : param.width;
    out.height = keptHeight > 0 ? static_cast<int>(scaleY * size.height()) : param.height;
    return out;
}
} // namespace

bool VexaGstPipGraph::stageVideoMixerProperty(Source* source)
{
    std::lock_guard<std::mutex> pads(m_mixerPadLock);
    GstPad* pad = source->getMixerSinkPad();
    if (m_videoOutput == VIDEO_OUTPUT_VULKAN || !pad || source->getType() == SOURCE_TYPE_TEXT
        || !g_object_class_find_property(G_OBJECT_GET_CLASS(pad), "pending-placement")) {
        return false;
    }
    const VexaGstOverlayParam param = source->getOverlayParam();
    const PadPlacement place = padPlacement(source, param);
    // The pictures come marked with the orientation value they were drawn with; without an
    // orientation stage they are upright.
    const int orientation = source->getRotateElement() ? getTransformationValue(param.rotate, param.flip) : 0;
    g_object_set(pad, "alpha", param.alpha, "zorder", static_cast<guint>(param.zorder), nullptr);
    GstStructure* staged = gst_structure_new("placement", "orientation", G_TYPE_INT, orientation, "xpos", G_TYPE_INT,
                                             place.xpos, "ypos", G_TYPE_INT, place.ypos, "width", G_TYPE_INT,
                                             place.width, "height", G_TYPE_INT, place.height, nullptr);
    g_object_set(pad, "pending-placement", staged, nullptr);
    gst_structure_free(staged);
    return true;
}

void VexaGstPipGraph::updateVideoMixerProperty(Source* source)
{
    std::lock_guard<std::mutex> pads(m_mixerPadLock);
    GstPad* pad = source->getMixerSinkPad();
    if (!pad) {
        return;
    }
    const VexaGstOverlayParam param = source->getOverlayParam();
    if (m_videoOutput == VIDEO_OUTPUT_VULKAN) {
        g_object_set(pad, "xpos", param.xpos, "ypos", param.ypos, "alpha", param.alpha, nullptr);
        if (source->getType() != SOURCE_TYPE_TEXT) {
            g_object_set(pad, "width", param.width, "height", param.height, nullptr);
        }
        g_object_set(pad, "zorder", static_cast<guint>(param.zorder), nullptr);
        return;
    }
    const PadPlacement place = padPlacement(source, param);
    g_object_set(pad, "xpos", place.xpos, "ypos", place.ypos, "alpha", param.alpha, "zorder",
                 static_cast<guint>(param.zorder), nullptr);
    if (source->getType() != SOURCE_TYPE_TEXT) {
        g_object_set(pad, "width", place.width, "height", place.height, nullptr);
    }
}
