/*
 * Manages the tees on which a source's video and audio can branch to consumers, to a decode queue
 * and, until a sink is added, to a queue with a fakesink. connectToSourceTee builds such a group
 * for one medium and stores its elements; addSourceSink takes the fake branches out,
 * syncSourceWithGraph brings the elements to their parent's state, and removeGraph removes them.
 * The element members are plain pointers to children of the pipeline, whereas the two last src
 * pads are references that holdSrcPad takes and releases.
 */
#include "MultipleOutputSource.h"

#include "GraphHelper.h"
#include "GstRef.h"
#include "VexaGstLog.h"

namespace {
const char* kTag = "MultipleOutputSource";

// Releases the pad held so far and, given an element, takes a new reference to its "src" pad. A
// null element therefore just clears the slot, and an element without a static "src" pad leaves it
// null too.
void holdSrcPad(GstElement* element, GstPad** held)
{
    if (*held) {
        gst_object_unref(*held);
        *held = nullptr;
    }
    if (element) {
        *held = gst_element_get_static_pad(element, "src");
    }
}
} // namespace

MultipleOutputSource::MultipleOutputSource(int id, SOURCE_TYPE type, bool multipleOutput, bool decode)
    : Source(id, type, multipleOutput, decode)
{
}

MultipleOutputSource::~MultipleOutputSource()
{
    // Needed when removeGraph has not run; after it both slots are null and these calls do
    // nothing.
    holdSrcPad(nullptr, &m_videoLastSrcPad);
    holdSrcPad(nullptr, &m_audioLastSrcPad);
}

void MultipleOutputSource::setVideoSourceLastElement(GstElement* element)
{
    m_videoLastElement = element;
    holdSrcPad(element, &m_videoLastSrcPad);
}

void MultipleOutputSource::setAudioSourceLastElement(GstElement* element)
{
    Source::setAudioSourceLastElement(element);
    holdSrcPad(element, &m_audioLastSrcPad);
}

// Builds pad -> tee -> queue -> fakesink and, with m_decode set, a second branch tee -> decode
// queue. The members are written only after every step has succeeded, so a false return leaves
// them as they were.
bool MultipleOutputSource::connectToSourceTee(GstElement* pipeline, VEXA_MEDIA_TYPE type, GstPad* pad,
                                              GstPad** decodePad)
{
    VEXA_TRACE(kTag, LOG_LEVEL_DEBUG2);
    if (type != VEXA_MEDIA_TYPE_VIDEO && type != VEXA_MEDIA_TYPE_AUDIO) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "unknown media type %d", static_cast<int>(type));
        return false;
    }
    GstElement* tee = GraphHelper::addElementToPipeline(pipeline, "tee", nullptr);
    if (!tee) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to create tee element");
        return false;
    }
    // A tee without any linked branch answers a buffer with a not-linked error by default, which
    // would stop the stream. The fakesink takes the data as long as there is no real consumer.
    GstElement* fakeQueue = GraphHelper::addElementToPipeline(pipeline, "queue", nullptr);
    if (!fakeQueue) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to create queue");
        return false;
    }
    GstElement* fakeSink = GraphHelper::addElementToPipeline(pipeline, "fakesink", nullptr);
    if (!fakeSink) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to create fakesink");
        return false;
    }
    // Started before the pad is linked: the pad may already be streaming, and an element still in
    // the NULL state refuses buffers.
    gst_element_sync_state_with_parent(tee);
    if (!GraphHelper::connect(pad, tee)) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to link to tee element");
        return false;
    }
    gst_element_sync_state_with_parent(fakeQueue);
    gst_element_sync_state_with_parent(fakeSink);
    if (!gst_element_link_many(tee, fakeQueue, fakeSink, nullptr)) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to link to fakesink element");
        return false;
    }
    GstElement* decodeQueue = nullptr;
    if (m_decode) {
        // Its state is not changed here; once stored, it is one of the elements that
        // syncSourceWithGraph handles.
        decodeQueue = GraphHelper::addElementToPipeline(pipeline, "queue", nullptr);
        if (!decodeQueue) {
            VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to create queue element");
            return false;
        }
        if (!gst_element_link(tee, decodeQueue)) {
            VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to link to queue element");
            return false;
        }
        // The caller gets a reference that it has to release. Without m_decode nothing is written
        // to *decodePad, so the caller should set it to null beforehand.
        if (decodePad) {
            *decodePad = gst_element_get_static_pad(decodeQueue, "src");
        }
    }
    // One flag picks the video or the audio set of members. The decode queue's member becomes null
    // when m_decode is off.
    const bool video = type == VEXA_MEDIA_TYPE_VIDEO;
    (video ? m_videoTee : m_audioTee) = tee;
    (video ? m_videoFakeQueue : m_audioFakeQueue) = fakeQueue;
    (video ? m_videoFakeSink : m_audioFakeSink) = fakeSink;
    (video ? m_videoDecodeQueue : m_audioDecodeQueue) = decodeQueue;
    return true;
}

// The tee's own src pad is not kept in a member, so it is found from the other side, as the peer
// of the queue's sink pad. *queue must not be null, which removeFakeSinkBinByType checks before
// calling.
bool MultipleOutputSource::removeFakeBranch(GstElement** queue, GstElement** sink)
{
    const auto sinkPad = GstRef<GstPad>::adopt(gst_element_get_static_pad(*queue, "sink"));
    if (!sinkPad) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to get sink pad of fake queue");
        return false;
    }
    const auto teePad = GstRef<GstPad>::adopt(gst_pad_get_peer(sinkPad.get()));
    if (!teePad) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to get peer pad");
        return false;
    }
    removeFakeBranchAt(teePad.get(), queue, sink);
    return true;
}

// False stands alike for a failed removal, for a medium without a fake branch and for a type that
// is neither video nor audio.
bool MultipleOutputSource::removeFakeSinkBinByType(VEXA_MEDIA_TYPE type)
{
    VEXA_TRACE(kTag, LOG_LEVEL_DEBUG2);
    if (type == VEXA_MEDIA_TYPE_VIDEO && m_videoFakeQueue) {
        return removeFakeBranch(&m_videoFakeQueue, &m_videoFakeSink);
    }
    if (type == VEXA_MEDIA_TYPE_AUDIO && m_audioFakeQueue) {
        return removeFakeBranch(&m_audioFakeQueue, &m_audioFakeSink);
    }
    return false;
}

// A real consumer makes the fake branches needless, so those present are removed. The count goes
// up first, whatever the removal returns, and with no fake branch left the result is false.
bool MultipleOutputSource::addSourceSink()
{
    VEXA_TRACE(kTag, LOG_LEVEL_DEBUG2);
    ++m_sinkCount;
    bool result = false;
    if (m_videoFakeQueue) {
        result = removeFakeSinkBinByType(VEXA_MEDIA_TYPE_VIDEO);
    }
    if (m_audioFakeQueue) {
        result = removeFakeSinkBinByType(VEXA_MEDIA_TYPE_AUDIO);
    }
    return result;
}

bool MultipleOutputSource::removeSourceSink()
{
    return false;
}

bool MultipleOutputSource::removeGraph(GstElement* pipeline)
{
    VEXA_TRACE(kTag, LOG_LEVEL_DEBUG2);
    Source::removeGraph(pipeline);
    // A null argument selects the pipeline that the source itself remembers.
    GstElement* bin = pipeline ? pipeline : m_pipeline;
    GraphHelper::removeElement(bin, &m_videoTee);
    GraphHelper::removeElement(bin, &m_videoDecodeQueue);
    GraphHelper::removeElement(bin, &m_audioTee);
    GraphHelper::removeElement(bin, &m_audioDecodeQueue);
    GraphHelper::removeElement(bin, &m_videoFakeQueue);
    GraphHelper::removeElement(bin, &m_videoFakeSink);
    GraphHelper::removeElement(bin, &m_audioFakeQueue);
    GraphHelper::removeElement(bin, &m_audioFakeSink);
    GraphHelper::removeElement(bin, &m_convertAudioBin);
    // The last elements are only forgotten here, not taken out of the bin; the pads held for them
    // are released along with them.
    m_videoLastElement = nullptr;
    m_audioSourceLastElement = nullptr;
    holdSrcPad(nullptr, &m_videoLastSrcPad);
    holdSrcPad(nullptr, &m_audioLastSrcPad);
    return true;
}

bool MultipleOutputSource::syncSourceWithGraph()
{
    if (!Source::syncSourceWithGraph()) {
        return false;
    }
    // Entries are null for a medium that was never connected or a source that does not decode, and
    // are skipped. The first failure ends the loop, so the elements after it keep their state.
    for (GstElement* element : {m_videoTee, m_videoFakeQueue, m_videoFakeSink, m_videoDecodeQueue, m_audioTee,
                                m_audioFakeQueue, m_audioFakeSink, m_audioDecodeQueue, m_convertAudioBin}) {
        if (element && !gst_element_sync_state_with_parent(element)) {
            VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to sync state with parent");
            return false;
        }
    }
    return true;
}
