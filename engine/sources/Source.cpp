/*
 * Builds, feeds, flushes and removes the part of the graph that belongs to one source. createGraph
 * lets the subclass build its elements through onCreateGraph, then adds a tee for several outputs
 * and a decode branch where the source asks for them. A tee without a decode branch gets a queue
 * and fakesink, which addSourceSink takes away when a real sink joins and removeSourceSink puts
 * back when the last one leaves. syncSourceWithGraph brings the added elements to the pipeline's
 * state, and removeGraph takes them out again. Source info and overlay settings are shared between
 * threads under m_sourceMutex.
 */
#include "Source.h"

#include "GraphHelper.h"
#include "GstRef.h"
#include "VexaGstKeystoneCorrectionParam.h"
#include "VexaGstLog.h"

namespace {
const char* kTag = "Source";

// What the fake-branch removal probe needs: the fields to clear belong to the source.
struct FakeBranchRemoval {
    // The two double pointers lead into the source's own fields, which are used only when the
    // probe fires, so the source has to live until then.
    GstElement* pipeline;
    GstElement** queue;
    GstElement** sink;
};

bool syncOptional(GstElement* element)
{
    // A failure is ignored here: these elements may be absent, and the graph goes on without them
    // in step.
    if (element) {
        gst_element_sync_state_with_parent(element);
    }
    return true;
}

bool syncRequired(GstElement* element)
{
    // Null counts as success, since a source has only the elements its type needs; only an
    // existing element that cannot follow its parent fails.
    return !element || gst_element_sync_state_with_parent(element);
}
} // namespace

Source::Source(int id, SOURCE_TYPE type, bool multipleOutput, bool decode)
    : m_multipleOutput(multipleOutput), m_decode(decode), m_type(type), m_id(id)
{
}

Source::~Source()
{
    delete m_keystoneParam;
    m_keystoneParam = nullptr;
}

bool Source::createGraph(GstElement* pipeline)
{
    VEXA_TRACE(kTag, LOG_LEVEL_DEBUG2);
    m_pipeline = pipeline;
    GstElement* last = nullptr;
    if (!onCreateGraph(&last)) {
        // A screen source keeps retrying in a worker of its own, so its failure is logged as a
        // warning only.
        if (m_type == SOURCE_TYPE_SCREEN) {
            VEXA_LOG(kTag, LOG_LEVEL_WARNING, "Failed to create screen capture and will retry by itself");
        } else {
            VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to create graph");
        }
        return false;
    }
    // These types skip the tee and decode steps below, so their onCreateGraph may leave last null,
    // as ServerSource does.
    if (m_type == SOURCE_TYPE_FILM || m_type == SOURCE_TYPE_NETWORK || m_type == SOURCE_TYPE_SERVER ||
        m_type == SOURCE_TYPE_WEBRTC) {
        return true;
    }
    if (m_multipleOutput && last && !connectSourceTee(last)) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to connect source tee");
        return false;
    }
    if (m_decode) {
        bool decoded = false;
        if (m_multipleOutput) {
            // The queue gives the decode branch a thread of its own, so that slow decoding does
            // not directly hold up the tee's other branches. Without a tee, the decoder follows
            // the last element directly.
            m_decodeQueue = GraphHelper::addElementToPipeline(m_pipeline, "queue", nullptr);
            if (!m_decodeQueue) {
                VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to create queue element");
                return false;
            }
            if (!gst_element_link(m_tee, m_decodeQueue)) {
                VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to link queue element");
                return false;
            }
            decoded = onDecodeSource(m_decodeQueue);
        } else {
            decoded = onDecodeSource(last);
        }
        if (!decoded) {
            VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to decode source");
            return false;
        }
    }
    return true;
}

bool Source::connectSourceTee(GstElement* element)
{
    VEXA_TRACE(kTag, LOG_LEVEL_DEBUG2);
    if (!m_sourceElement) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "source element is null");
        return false;
    }
    m_tee = GraphHelper::addElementToPipeline(m_pipeline, "tee", nullptr);
    if (!m_tee) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to create tee element");
        return false;
    }
    // With decoding on, createGraph links the decode queue to this tee next, so the tee has a
    // consumer and needs no fakesink.
    if (m_decode) {
        if (!gst_element_link(element, m_tee)) {
            VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to link to fakesink tee element");
            return false;
        }
        return true;
    }
    // A tee with no linked output returns "not linked" upstream, which stops a live source with an
    // error. The fakesink branch swallows the data until a real sink comes.
    m_fakeQueue = GraphHelper::addElementToPipeline(m_pipeline, "queue", nullptr);
    if (!m_fakeQueue) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to create fake queue");
        return false;
    }
    m_fakeSink = GraphHelper::addElementToPipeline(m_pipeline, "fakesink", nullptr);
    if (!m_fakeSink) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to create fakesink");
        return false;
    }
    if (!gst_element_link_many(element, m_tee, m_fakeQueue, m_fakeSink, nullptr)) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to link to fakesink tee element");
        return false;
    }
    return true;
}

bool Source::linkSourceToCapsFilter(const QString& caps, GstElement** filter, GstElement** last, const char* tag)
{
    ElementDescriptor descriptor(QStringLiteral("capsfilter"));
    const QByteArray text = caps.toUtf8();
    descriptor.addProperty(QStringLiteral("caps"), text.constData());
    *filter = GraphHelper::addElementToPipeline(m_pipeline, descriptor);
    // The filter is handed out even if the link below fails, while last changes only on success.
    if (!*filter) {
        VEXA_LOG(tag, LOG_LEVEL_ERROR, "failed to create capsfilter");
        return false;
    }
    if (!gst_element_link(m_sourceElement, *filter)) {
        VEXA_LOG(tag, LOG_LEVEL_ERROR, "failed to link source to capsfilter");
        return false;
    }
    *last = *filter;
    return true;
}

bool Source::onDecodeSource(GstElement* element)
{
    (void)element;
    return false;
}

bool Source::addSourceSink()
{
    VEXA_TRACE(kTag, LOG_LEVEL_DEBUG2);
    // Counted whether or not a fake branch exists. False only says that no removal was started: a
    // second sink gets it once the first has displaced the branch.
    ++m_sinkCount;
    if (m_fakeQueue) {
        return removeFakeSinkBin();
    }
    return false;
}

bool Source::removeSourceSink()
{
    VEXA_TRACE(kTag, LOG_LEVEL_DEBUG2);
    --m_sinkCount;
    // With sinks A and B, removing A leaves the count at 1 and changes nothing; removing B brings
    // it to 0 and restores the fake branch. A decoding source needs none, as its decode queue
    // stays on the tee.
    if (m_sinkCount == 0 && !m_decode) {
        return rebuildFakeSinkBranch(m_tee, &m_fakeQueue, &m_fakeSink);
    }
    return true;
}

bool Source::rebuildFakeSinkBranch(GstElement* tee, GstElement** queue, GstElement** fakeSink)
{
    // Takes out whatever was added so far, so a failed rebuild leaves no half-built branch in the
    // pipeline.
    auto undo = [&]() {
        takeOut(queue);
        takeOut(fakeSink);
        return false;
    };
    *queue = GraphHelper::addElementToPipeline(m_pipeline, "queue", nullptr);
    if (!*queue) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to create fake queue");
        return undo();
    }
    *fakeSink = GraphHelper::addElementToPipeline(m_pipeline, "fakesink", nullptr);
    if (!*fakeSink) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to create fakesink");
        return undo();
    }
    // Both elements are brought to the running state before they are linked; data from the tee
    // would otherwise meet inactive pads and be refused.
    gst_element_sync_state_with_parent(*queue);
    gst_element_sync_state_with_parent(*fakeSink);
    if (!tee || !gst_element_link_many(tee, *queue, *fakeSink, nullptr)) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to link to fakesink bin");
        return undo();
    }
    return true;
}

bool Source::removeFakeSinkBin()
{
    VEXA_TRACE(kTag, LOG_LEVEL_DEBUG2);
    if (!m_fakeQueue) {
        return false;
    }
    const auto sinkPad = GstRef<GstPad>::adopt(gst_element_get_static_pad(m_fakeQueue, "sink"));
    if (!sinkPad) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to get sink pad of fakesink bin");
        return false;
    }
    // The branch is cut at the tee's output pad, found as the peer of the queue's input, because
    // blocking there stops data for this branch alone.
    const auto teePad = GstRef<GstPad>::adopt(gst_pad_get_peer(sinkPad.get()));
    if (!teePad) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to get peer pad");
        return false;
    }
    // Only installs the probe. True means the removal is under way; m_fakeQueue and m_fakeSink
    // stay set until the probe has run.
    removeFakeBranchAt(teePad.get(), &m_fakeQueue, &m_fakeSink);
    return true;
}

void Source::removeFakeBranchAt(GstPad* teePad, GstElement** queue, GstElement** sink)
{
    auto* record = new FakeBranchRemoval{m_pipeline, queue, sink};
    // The blocking probe is called when the next buffer or event reaches the pad, on the thread
    // that pushes it, so the branch stays in place while no data flows. The record is freed with
    // the probe.
    gst_pad_add_probe(teePad, GST_PAD_PROBE_TYPE_BLOCK_DOWNSTREAM, removeFakeSinkProbe, record,
                      [](gpointer data) { delete static_cast<FakeBranchRemoval*>(data); });
}

GstPadProbeReturn Source::removeFakeSinkProbe(GstPad* pad, GstPadProbeInfo* info, void* data)
{
    auto* record = static_cast<FakeBranchRemoval*>(data);
    const auto peer = GstRef<GstPad>::adopt(gst_pad_get_peer(pad));
    gst_pad_remove_probe(pad, GST_PAD_PROBE_INFO_ID(info));
    // A branch that is already unlinked leaves nothing to remove.
    if (!peer) {
        return GST_PAD_PROBE_OK;
    }
    // The pushing thread is inside this callback, so nothing can enter the queue while it is cut
    // off. Unlinking comes before the tee's request pad is released and the elements are taken
    // out.
    gst_pad_unlink(pad, peer.get());
    GraphHelper::releaseTeePad(pad);
    GraphHelper::removeElement(record->pipeline, record->queue);
    GraphHelper::removeElement(record->pipeline, record->sink);
    // The held item has nowhere to go now.
    return GST_PAD_PROBE_DROP;
}

namespace {
void flushPad(GstPad* pad)
{
    // Sets the flag directly instead of sending a flush event, so it does not travel downstream.
    // Pushes into the pad then return "flushing", and the broadcast wakes threads held in a
    // blocking probe. Both macros need the object lock. The pad refuses data until it is activated
    // again.
    GST_OBJECT_LOCK(pad);
    GST_PAD_SET_FLUSHING(pad);
    GST_PAD_BLOCK_BROADCAST(pad);
    GST_OBJECT_UNLOCK(pad);
}

void flushElementPads(GstElement* element)
{
    GstIterator* pads = gst_element_iterate_pads(element);
    gst_iterator_foreach(
        pads,
        [](const GValue* item, gpointer) {
            auto* pad = GST_PAD(g_value_get_object(item));
            flushPad(pad);
            // A ghost pad has an inner partner on the bin's side, where a thread may be waiting as
            // well, so both are flushed.
            if (GST_IS_GHOST_PAD(pad)) {
                if (const auto inside = GstRef<GstProxyPad>::adopt(gst_proxy_pad_get_internal(GST_PROXY_PAD(pad)))) {
                    flushPad(GST_PAD(inside.get()));
                }
            }
        },
        nullptr);
    gst_iterator_free(pads);
    if (GST_IS_BIN(element)) {
        // The iterator already descends into nested bins, and the recursive call does so again.
        // Their pads may be flushed more than once, which changes nothing.
        GstIterator* children = gst_bin_iterate_recurse(GST_BIN(element));
        gst_iterator_foreach(
            children, [](const GValue* item, gpointer) { flushElementPads(GST_ELEMENT(g_value_get_object(item))); },
            nullptr);
        gst_iterator_free(children);
    }
}
} // namespace

void Source::flushGraph()
{
    for (GstElement* element : {m_sourceElement, m_tee, m_decoder, m_decodeQueue, m_fakeQueue, m_fakeSink, m_upload,
                                m_p010Convert, m_keystoneElement, m_videoPreprocessorBin2, m_beautyFaceElement,
                                m_videoPreprocessorBin}) {
        if (element) {
            flushElementPads(element);
        }
    }
}

bool Source::removeGraph(GstElement* pipeline)
{
    VEXA_TRACE(kTag, LOG_LEVEL_DEBUG2);
    // Without a pipeline argument, the one given to createGraph is used.
    GstElement* bin = pipeline ? pipeline : m_pipeline;
    GraphHelper::removeElement(bin, &m_sourceElement);
    GraphHelper::removeElement(bin, &m_tee);
    GraphHelper::removeElement(bin, &m_decoder);
    GraphHelper::removeElement(bin, &m_decodeQueue);
    GraphHelper::removeElement(bin, &m_fakeQueue);
    GraphHelper::removeElement(bin, &m_fakeSink);
    GraphHelper::removeElement(bin, &m_upload);
    GraphHelper::removeElement(bin, &m_p010Convert);
    GraphHelper::removeElement(bin, &m_keystoneElement);
    GraphHelper::removeElement(bin, &m_videoPreprocessorBin2);
    GraphHelper::removeElement(bin, &m_beautyFaceElement);
    // These pointers are only cleared, so that nothing reaches through them to elements of the old
    // graph.
    m_faceLandmarkElement = nullptr;
    m_bodyDetectElement = nullptr;
    m_rotateElement = nullptr;
    m_flipElement = nullptr;
    m_cropElement = nullptr;
    // The decode output belongs to the chain just removed.
    m_decodeOutputElement = nullptr;
    // Deletes the parameter object this source owns; a pointer to it kept elsewhere is invalid
    // after this.
    setKeystoneCorrection(nullptr);
    return true;
}

bool Source::syncSourceWithGraph()
{
    VEXA_TRACE(kTag, LOG_LEVEL_DEBUG2);
    // The chain stops at the first failure: if the tee cannot follow, the decoder and decode queue
    // are not tried.
    const bool required = syncRequired(m_sourceElement) && syncRequired(m_tee) && syncRequired(m_decoder)
                          && syncRequired(m_decodeQueue);
    if (!required) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to sync state with parent");
        return false;
    }
    syncOptional(m_upload);
    syncOptional(m_p010Convert);
    syncOptional(m_beautyFaceElement);
    syncOptional(m_videoPreprocessorBin);
    syncOptional(m_keystoneElement);
    syncOptional(m_videoPreprocessorBin2);
    if (!syncRequired(m_fakeQueue) || !syncRequired(m_fakeSink)) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to sync state with parent");
        return false;
    }
    return true;
}

VexaGstSourceInfo Source::getSourceInfo()
{
    QMutexLocker locker(&m_sourceMutex);
    // A copy is returned, so the caller can read it after the mutex is released.
    return m_sourceInfo;
}

void Source::setSourceInfoLocked(QSize size, int numerator, int denominator, VIDEO_FORMAT format)
{
    // Takes the mutex itself, despite the name. Size, frame rate and format change under one lock,
    // so getSourceInfo cannot return a new size with an old rate.
    QMutexLocker locker(&m_sourceMutex);
    m_sourceInfo.setSize(size);
    m_sourceInfo.setFrameRate(numerator, denominator);
    m_sourceInfo.setVideoFormat(format);
}

void Source::setOverlayParam(const VexaGstOverlayParam& param)
{
    QMutexLocker locker(&m_sourceMutex);
    m_overlayParam = param;
}

VexaGstOverlayParam Source::getOverlayParam()
{
    QMutexLocker locker(&m_sourceMutex);
    return m_overlayParam;
}

void Source::setBodyDetectElementInfo(GstElement* element, VIDEO_FORMAT format, bool gpuSamples, bool noDownload)
{
    // Stored without taking a reference. removeGraph clears only this pointer, so the three values
    // below mean something only while it is set.
    m_bodyDetectElement = element;
    m_bodyDetectFormat = format;
    m_bodyDetectGpu = gpuSamples;
    m_bodyDetectNoDownload = noDownload;
}

void Source::setMixerSinkPad(GstPad* pad)
{
    if (m_mixerSinkPad.get() == pad) {
        return;
    }
    // The pad's reference passes from the caller to this member.
    m_mixerSinkPad = GstRef<GstPad>::adopt(pad);
}

GstElement* Source::getElementBeforeVideoMixer() const
{
    if (!m_mixerSinkPad) {
        return nullptr;
    }
    const auto peer = GstRef<GstPad>::adopt(gst_pad_get_peer(m_mixerSinkPad.get()));
    // The element comes with a new reference that the caller must release. Null means there is no
    // mixer pad, or nothing is linked to it.
    return peer ? gst_pad_get_parent_element(peer.get()) : nullptr;
}

void Source::setKeystoneCorrection(Medora::VexaGstKeystoneCorrectionBaseParam* param)
{
    // Ownership passes to the source. Without this check, setting the same object again would
    // delete it and keep a dangling pointer.
    if (m_keystoneParam == param) {
        return;
    }
    delete m_keystoneParam;
    m_keystoneParam = param;
}

void Source::getKeystoneCorrectionParam(float& horizontal, float& vertical) const
{
    // Read from two fields of their own, which setKeystoneCorrection does not touch.
    horizontal = m_keystoneHorizontal;
    vertical = m_keystoneVertical;
}

void Source::takeOut(GstElement** element)
{
    GraphHelper::removeElement(m_pipeline, element);
}
