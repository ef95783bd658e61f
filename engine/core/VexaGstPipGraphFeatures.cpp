// The picture stages of a camera's branch in the picture-in-picture graph, and their changes
// while the graph runs:
//
//   upload bin -> [background removal] -> [face effect element] -> [transformation]
//              -> [keystone] -> [OpenGL rotation and crop] -> mixer pad
//
// Each change takes m_reconnectLock and its completion (the probe-based change of the base
// graph, bounded in time) gives it back; a change that cannot start gives it back at once.
#include "GraphHelper.h"
#include "GstRef.h"
#include "VexaGstLog.h"
#include "VexaGstPipGraph.h"
#include "VideoCaptureSource.h"

namespace {
// Puts the optional stages of a camera's picture into its branch, first while the branch is being
// built and later while data flows. connectCameraStages links them one behind the other in a
// single pass. Each reconnect function is a switch instead: a stage that exists is taken out, a
// missing one is made and put in. It hands a StageChange record to the base graph's replaceElement
// or insertElement, whose callback settles which element is still on record, releases the lock and
// deletes the record. The functions at the end only pass transformation and background settings to
// the camera.
const char* kTag = "PipGraph";

// Allocated by a reconnect function and deleted by its completion callback, so it outlives the
// function that started the change. The source is null for animation effects, which belong to the
// whole graph.
struct StageChange {
    VexaGstPipGraph* graph;
    Source* source;
    GstElement* element;           // the element inserted (not owned), or null for a removal
    // The extra reference keeps the element alive after the pipeline has let go of it, so that the
    // completion can still look at its parent.
    GstRef<GstElement> removed{}; // a removal's element
};

// A removal given up (no data came within the change's bound) left its element in the branch:
// the source keeps it, so that it is still taken out by the next try. Gives `removed` back.
bool removalLeftInBranch(StageChange* change, bool ok)
{
    // Moving the reference out empties the record and drops the reference on return. A caller that
    // needs the pointer, or needs to know that this was a removal, must read that first.
    const GstRef<GstElement> removed = std::move(change->removed);
    // An element with a parent still sits in a bin, so a failed change with a parentless element
    // counts as taken out.
    return !ok && removed && GST_OBJECT_PARENT(removed.get()) != nullptr;
}
} // namespace

// Looks from the downstream end towards the upload bin and returns the first stage that exists
// among those the flags allow. With both flags set, a camera that has background removal and a
// face element but no transformation gives the face element; with both clear it gives the
// background removal. A source that is no camera can only give its face element or its upload bin.
GstElement* VexaGstPipGraph::stageAnchor(Source* source, bool afterFaceElement, bool afterTransformation)
{
    auto* camera = dynamic_cast<VideoCaptureSource*>(source);
    if (afterTransformation && camera && camera->getTransformation()) {
        return camera->getTransformation();
    }
    if (afterFaceElement && source->getBeautyfaceElement()) {
        return source->getBeautyfaceElement();
    }
    if (camera && camera->getRemoveBgElement()) {
        return camera->getRemoveBgElement();
    }
    return source->getUpload();
}

// `current` moves on only after a successful link, so it names the end of the linked chain at
// every point. A background removal that cannot be created and a missing face element are skipped;
// a failed link or a missing transformation ends the build with false, and the stages linked
// before it stay in the pipeline.
bool VexaGstPipGraph::connectCameraStages(VideoCaptureSource* camera, GstElement*& current)
{
    camera->connectFaceDetectionSignal(true);
    camera->setResourceFolder(camera->getResourceFolder());
    camera->setFaceDetectionPerformance(camera->getFaceDetectionPerformance());
    camera->setFaceDetectionInterval(camera->getFaceDetectionInterval());
    camera->updateFaceLandmarkDetection();

    if (camera->isEnableRemoveBackground() && camera->getRemoveBgParam()) {
        if (camera->createRemoveBg(m_videoOutput)) {
            GstElement* removal = camera->getRemoveBgElement();
            // The order matters: elements can only be linked once they share a parent, so the link
            // is tried after the add has succeeded.
            if (!gst_bin_add(GST_BIN(m_pipeline), removal) || !gst_element_link(current, removal)) {
                VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to link to remove background");
                // A parent here means that the add worked and the link failed, so the element has
                // to leave the pipeline before the camera destroys it.
                if (GST_OBJECT_PARENT(removal)) {
                    GstElement* held = removal;
                    GraphHelper::removeElement(m_pipeline, &held);
                }
                camera->destroyRemoveBg();
                return false;
            }
            if (camera->getRemoveBackgroundType() == Medora::BG_REMOVAL_TYPE_RTX) {
                camera->updateRtxBackgroundRemovalModelFolder();
            }
            current = removal;
        } else {
            // The camera is shown without the removal it cannot have here.
            VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to create background removal for source %d", camera->getId());
        }
    }

    if (camera->needBeautyface()) {
        const QByteArray name = GraphHelper::getBeautyfaceName(m_videoOutput).toUtf8();
        GstElement* filter = GraphHelper::addElementToPipeline(m_pipeline, name.constData(), nullptr);
        if (!filter) {
            // The face effect plug-in is optional: the picture goes on without its effects.
            VEXA_LOG(kTag, LOG_LEVEL_WARNING, "no face effect element (%s) for source %d", name.constData(),
                     camera->getId());
        } else {
            // Recorded before the link is tried, so after a failed link the source still names the
            // element that was added to the pipeline.
            camera->setBeautyfaceElement(filter);
            if (!gst_element_link(current, filter)) {
                VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to link to beauty face element");
                return false;
            }
            current = filter;
        }
    }

    // Unlike the two stages before it, this one is required once enabled: without it the branch is
    // not built.
    if (camera->isTransformationEnabled()) {
        GstElement* transformation = camera->createTransformation(m_videoOutput);
        if (!transformation) {
            VEXA_LOG(kTag, LOG_LEVEL_ERROR, "Failed to create transformation bin.");
            return false;
        }
        if (!gst_element_link(current, transformation)) {
            VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to link to transformation bin");
            return false;
        }
        current = transformation;
    }
    return true;
}

// --- Face effect element -------------------------------------------------------------------------

void VexaGstPipGraph::reconnectBeautyface(Source* source)
{
    // The lock is held past the end of this function until replaceBeautyfaceCb releases it, which
    // is why no scoped guard is used. Each return that starts no change must unlock by itself.
    VEXA_TRACE(kTag, LOG_LEVEL_DEBUG2);
    m_reconnectLock.lock();
    GstElement* filter = source->getBeautyfaceElement();
    if (filter && needBeautyface(source->getId())) {
        // Decided before the lock: another switch put the element in meanwhile and needs it.
        m_reconnectLock.unlock();
        return;
    }
    if (filter) {
        // Landmark detection is switched off before its element goes. If the removal is given up,
        // the completion switches it on again for a camera that still uses face effects or
        // detection.
        if (GstElement* landmark = source->getFaceLandmarkElement()) {
            g_object_set(landmark, "enable-face-landmark-detection", FALSE, nullptr);
        }
        // Cleared before the exchange starts, so stageAnchor no longer offers an element that is
        // on its way out. The completion puts it back if it stayed in the branch.
        source->setBeautyfaceElement(nullptr);
        replaceElement(filter, nullptr, m_pipeline, replaceBeautyfaceCb,
                       new StageChange{this, source, nullptr, GstRef<GstElement>::ref(filter)});
        return;
    }
    const QByteArray name = GraphHelper::getBeautyfaceName(m_videoOutput).toUtf8();
    GstElement* made = gst_element_factory_make(name.constData(), nullptr);
    // With both flags clear the new element goes behind the background removal, or behind the
    // upload bin if there is none, which keeps the stage order.
    GstElement* after = stageAnchor(source, false, false);
    if (!made || !after) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "Failed to create beauty face element.");
        GstRef<GstElement>::adopt(made).reset(); // never added: freed here
        m_reconnectLock.unlock();
        return;
    }
    source->setBeautyfaceElement(made);
    insertElement(after, made, m_pipeline, replaceBeautyfaceCb, new StageChange{this, source, made});
}

void VexaGstPipGraph::replaceBeautyfaceCb(bool ok, void* record)
{
    auto* change = static_cast<StageChange*>(record);
    Source* source = change->source;
    // Taken before removalLeftInBranch empties the record. It may be used only when `left` is
    // true, because then the bin keeps the element alive.
    GstElement* kept = change->removed.get();
    const bool left = removalLeftInBranch(change, ok);
    if (!ok) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to reconnect beautyface");
        // The comparison makes sure that only this change's own element is cleared, not another
        // one recorded since.
        if (change->element && source->getBeautyfaceElement() == change->element) {
            source->setBeautyfaceElement(nullptr); // it never joined the branch
        }
        if (left && !source->getBeautyfaceElement()) {
            source->setBeautyfaceElement(kept); // still in the branch, which holds it
        }
    }
    auto* camera = dynamic_cast<VideoCaptureSource*>(source);
    // True after an insertion that worked and after a removal that was given up; a completed
    // removal has left no element on the source.
    if (camera && source->getBeautyfaceElement() && (camera->isEnableFaceEffect() || camera->isEnableFaceDetection())) {
        if (GstElement* landmark = source->getFaceLandmarkElement()) {
            g_object_set(landmark, "enable-face-landmark-detection", TRUE, nullptr);
        }
    }
    // The graph is reached through the record, so the record is deleted last.
    change->graph->m_reconnectLock.unlock();
    delete change;
}

// --- Background removal ---------------------------------------------------------------------------

void VexaGstPipGraph::reconnectRemoveBackground(Source* source)
{
    VEXA_TRACE(kTag, LOG_LEVEL_DEBUG2);
    // Checked before the lock is taken, so this return has nothing to release.
    auto* camera = dynamic_cast<VideoCaptureSource*>(source);
    if (!camera) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "remove background is not supported. [Type: %d]",
                 static_cast<int>(source->getType()));
        return;
    }
    m_reconnectLock.lock();
    if (GstElement* removal = camera->getRemoveBgElement()) {
        // The camera keeps the stage until it is out of the branch (see the completion).
        replaceElement(removal, nullptr, m_pipeline, replaceRemoveBackgroundCb,
                       new StageChange{this, source, nullptr, GstRef<GstElement>::ref(removal)});
        return;
    }
    // Background removal is the first stage, so it goes directly behind the upload bin and needs
    // no stageAnchor.
    GstElement* after = source->getUpload();
    // The upload bin is tested first, so without one no removal bin is created that would have to
    // be destroyed again.
    if (!after || !camera->createRemoveBg(m_videoOutput)) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to create background removal bin");
        m_reconnectLock.unlock();
        return;
    }
    if (camera->getRemoveBackgroundType() == Medora::BG_REMOVAL_TYPE_RTX) {
        camera->updateRtxBackgroundRemovalModelFolder();
    }
    GstElement* removal = camera->getRemoveBgElement();
    insertElement(after, removal, m_pipeline, replaceRemoveBackgroundCb, new StageChange{this, source, removal});
}

void VexaGstPipGraph::replaceRemoveBackgroundCb(bool ok, void* record)
{
    auto* change = static_cast<StageChange*>(record);
    auto* camera = dynamic_cast<VideoCaptureSource*>(change->source);
    // Read before removalLeftInBranch, which empties `removed`. The camera's stage is then
    // destroyed after a failed insertion or a finished removal, and kept after a successful
    // insertion or a removal that left it in the branch.
    const bool removal = static_cast<bool>(change->removed);
    const bool left = removalLeftInBranch(change, ok);
    if (!ok) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to reconnect remove background");
        if (change->element && camera && camera->getRemoveBgElement() == change->element) {
            camera->destroyRemoveBg(); // it never joined the branch
        }
    }
    if (removal && !left && camera) {
        camera->destroyRemoveBg(); // out of the branch
    }
    change->graph->m_reconnectLock.unlock();
    delete change;
}

// --- Keystone -------------------------------------------------------------------------------------

void VexaGstPipGraph::reconnectKeystoneCorrection(Source* source, Medora::VexaGstKeystoneCorrectionBaseParam* param)
{
    VEXA_TRACE(kTag, LOG_LEVEL_DEBUG2);
    m_reconnectLock.lock();
    // An element returned here is the one to take out; null means that the correction is to be put
    // in.
    if (GstElement* keystone = takeKeystoneOut(source, param)) {
        replaceElement(keystone, nullptr, m_pipeline, replaceKeystoneCb, new StageChange{this, source, nullptr});
        return;
    }
    GstElement* element = createKeystoneCorrectionElement(param);
    // Keystone comes after all the camera stages, so both flags are set: behind the transformation
    // if there is one, else the face element, the background removal or the upload bin.
    GstElement* after = stageAnchor(source, true, true);
    // This return does not unlock, so it relies on adoptKeystone having released the lock when it
    // refuses.
    if (!adoptKeystone(source, element, after, param)) {
        return;
    }
    insertElement(after, element, m_pipeline, replaceKeystoneCb, new StageChange{this, source, element});
}

void VexaGstPipGraph::replaceKeystoneCb(bool ok, void* record)
{
    auto* change = static_cast<StageChange*>(record);
    if (!ok) {
        // A record without an inserted element stands for a removal.
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, change->element ? "failed to reconnect keystone" : "failed to remove keystone");
        if (change->element && change->source->getKeystone() == change->element) {
            // It never joined the branch: the correction stays off.
            change->source->setKeystone(nullptr);
            change->source->setKeystoneCorrection(nullptr);
        }
    }
    change->graph->m_reconnectLock.unlock();
    delete change;
}

// --- Animation effects ----------------------------------------------------------------------------

void VexaGstPipGraph::reconnectAnimation()
{
    // Works on the composed picture behind the mixer's caps filter rather than on one source's
    // branch, with the same kind of element as the face effect.
    VEXA_TRACE(kTag, LOG_LEVEL_DEBUG2);
    m_reconnectLock.lock();
    if (GstElement* element = m_animationElement) {
        // Disconnected before the element leaves, so that it can no longer call back into the
        // graph. An id of zero means that no handler is connected.
        if (m_completeEffectHandlerId) {
            g_signal_handler_disconnect(element, m_completeEffectHandlerId);
            m_completeEffectHandlerId = 0;
        }
        m_animationElement = nullptr;
        replaceElement(element, nullptr, m_pipeline, reconnectAnimationCb, new StageChange{this, nullptr, nullptr});
        return;
    }
    const QByteArray name = GraphHelper::getBeautyfaceName(m_videoOutput).toUtf8();
    GstElement* made = gst_element_factory_make(name.constData(), nullptr);
    // Without the caps filter there is no place behind the mixer to insert the element.
    if (!made || !m_mixerCapsFilter) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to reconnect animation");
        GstRef<GstElement>::adopt(made).reset(); // never added: freed here
        m_reconnectLock.unlock();
        return;
    }
    // Connected before the insertion, so that no signal is missed once data reaches the element.
    m_completeEffectHandlerId = g_signal_connect(made, "complete-effect", G_CALLBACK(completeEffect), this);
    m_animationElement = made;
    insertElement(m_mixerCapsFilter, made, m_pipeline, reconnectAnimationCb, new StageChange{this, nullptr, made});
}

void VexaGstPipGraph::reconnectAnimationCb(bool ok, void* record)
{
    auto* change = static_cast<StageChange*>(record);
    VexaGstPipGraph* graph = change->graph;
    if (!ok) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to reconnect animation");
        if (change->element && graph->m_animationElement == change->element) {
            graph->m_animationElement = nullptr;
            // Only the id is forgotten: a signal handler belongs to its element and ends with it.
            graph->m_completeEffectHandlerId = 0;
        }
    }
    graph->m_reconnectLock.unlock();
    delete change;
}

// --- Transformation -------------------------------------------------------------------------------

bool VexaGstPipGraph::setVideoSourceTransformationParam(int sourceId, const Medora::VexaGstTransformationParam& param)
{
    // An unknown id and a source that is no camera both end as a null pointer here, since
    // dynamic_cast passes null through. The answer is then false, otherwise it is the camera's
    // own.
    auto* camera = dynamic_cast<VideoCaptureSource*>(findVideoSource(sourceId));
    return camera && camera->setTransformationParam(param);
}

bool VexaGstPipGraph::getVideoSourceTransformationParam(int sourceId, Medora::VexaGstTransformationParam& param)
{
    // Without a camera the call is never made, and `param` keeps what the caller had in it.
    auto* camera = dynamic_cast<VideoCaptureSource*>(findVideoSource(sourceId));
    return camera && camera->getTransformationParam(param);
}

bool VexaGstPipGraph::setVideoSourceBackground(int sourceId, const Medora::VexaGstBackground& background)
{
    // Sets the background of this one camera's picture; the mixer's background has its own setter,
    // setVideoMixerBackground.
    auto* camera = dynamic_cast<VideoCaptureSource*>(findVideoSource(sourceId));
    return camera && camera->setBackground(background);
}

bool VexaGstPipGraph::getVideoSourceBackground(int sourceId, Medora::VexaGstBackground& background)
{
    auto* camera = dynamic_cast<VideoCaptureSource*>(findVideoSource(sourceId));
    return camera && camera->getBackground(background);
}
