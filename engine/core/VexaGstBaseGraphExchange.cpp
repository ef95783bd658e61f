// Changing a branch of the running pipeline: an element inserted behind another, an element
// taken out, or one exchanged for another, without stopping the other branches.
//
//   probe-based:  a blocking probe on the upstream pad waits until data comes; the change is
//                 made on that streaming thread (a replaced element first drains with an end of
//                 stream that never travels further), then the data goes on into the new chain.
//   direct:       the relinking is done at once, for branches that carry no data.
//
// Every probe-based change ends exactly once: done by its probe, or given up after its bound
// (kElementChangeTimeoutMs) when no data came, or given up when the graph stops. Ending means
// the completion callback (true: changed, false: nothing was changed), or without a callback
// the graph's m_reconnectLock given back, so that no caller waits for ever.
//
// The pads of the point of change are kept, not the elements: the element behind may be a mixer
// whose request pad carries the source's placement, and an element link would ask it for a new one.
#include <QMutexLocker>
#include <algorithm>
#include <atomic>
#include <memory>

#include "GraphHelper.h"
#include "VexaGstBaseGraph.h"
#include "VexaGstLog.h"
#include "VexaGstStreamCore.h"

namespace {
const char* kTag = "BaseGraph";

enum ChangeState { kWaiting = 0, kChanging = 1, kEnded = 2 };
} // namespace

// One probe-based change; shared by the probe, its time-out and the graph's list of pending
// changes, any of which may be the last to let go of it.
struct VexaGstBaseGraph::ElementChange {
    VexaGstBaseGraph* graph = nullptr;
    GstElement* bin = nullptr;
    GstElement* oldElement = nullptr; // replacement only
    GstElement* newElement = nullptr; // may be null for a removal
    GstPad* upstream = nullptr;       // the source pad in front of the point of change (probed)
    GstPad* downstream = nullptr;     // the sink pad behind it
    ElementChangeCallback callback = nullptr;
    void* userData = nullptr;
    gulong probeId = 0;
    gulong eosProbeId = 0;
    std::atomic<int> state{kWaiting};
    std::atomic<bool> drained{false};

    ~ElementChange() { releaseObjects(); }

    void releaseObjects()
    {
        for (GstElement** element : {&bin, &oldElement, &newElement}) {
            if (*element) {
                gst_object_unref(*element);
                *element = nullptr;
            }
        }
        for (GstPad** pad : {&upstream, &downstream}) {
            if (*pad) {
                gst_object_unref(*pad);
                *pad = nullptr;
            }
        }
    }
};

using ChangeHandle = std::shared_ptr<VexaGstBaseGraph::ElementChange>;

namespace {
ChangeHandle* holderOf(void* data)
{
    return static_cast<ChangeHandle*>(data);
}

void deleteHolder(gpointer data)
{
    delete static_cast<ChangeHandle*>(data);
}

// Links a chain of pads src -> element -> sink; the element may be null (then src -> sink).
bool linkThrough(GstPad* src, GstElement* element, GstPad* sink)
{
    if (!element) {
        if (gst_pad_link(src, sink) == GST_PAD_LINK_OK) {
            return true;
        }
        // Neighbours that refuse each other's caps are joined without checks: the data decides.
        return gst_pad_link_full(src, sink, GST_PAD_LINK_CHECK_NOTHING) == GST_PAD_LINK_OK;
    }
    GstPad* in = gst_element_get_static_pad(element, "sink");
    GstPad* out = gst_element_get_static_pad(element, "src");
    const bool ok = in && out && gst_pad_link(src, in) == GST_PAD_LINK_OK && gst_pad_link(out, sink) == GST_PAD_LINK_OK;
    if (in) {
        gst_object_unref(in);
    }
    if (out) {
        gst_object_unref(out);
    }
    return ok;
}
} // namespace

GstElement* VexaGstBaseGraph::getNextElementBySrcPad(GstPad* pad)
{
    if (!pad) {
        return nullptr;
    }
    GstPad* peer = gst_pad_get_peer(pad);
    if (!peer) {
        return nullptr;
    }
    GstElement* next = gst_pad_get_parent_element(peer);
    gst_object_unref(peer);
    return next;
}

// --- Ending a change ------------------------------------------------------------------------

void VexaGstBaseGraph::finishElementChange(const std::shared_ptr<ElementChange>& change, bool ok)
{
    VexaGstBaseGraph* graph = change->graph;
    ElementChangeCallback callback = change->callback;
    void* userData = change->userData;
    // The elements and pads go now; the record itself may live on in a time-out still queued.
    change->releaseObjects();
    {
        QMutexLocker locker(&graph->m_elementChangesLock);
        graph->m_elementChanges.removeAll(change);
    }
    if (callback) {
        callback(ok, userData);
    } else {
        graph->m_reconnectLock.unlock();
    }
}

gboolean VexaGstBaseGraph::elementChangeTimeoutCb(void* data)
{
    ChangeHandle change = *holderOf(data);
    int waiting = kWaiting;
    if (change->state.compare_exchange_strong(waiting, kEnded)) {
        // No data reached the point of change: nothing was changed, and nothing will be.
        if (change->upstream && change->probeId) {
            gst_pad_remove_probe(change->upstream, change->probeId);
        }
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "no data reached the element change within %d ms, given up",
                 kElementChangeTimeoutMs);
        finishElementChange(change, false);
    }
    return G_SOURCE_REMOVE;
}

void VexaGstBaseGraph::startElementChange(const std::shared_ptr<ElementChange>& change, GstPadProbeCallback probe)
{
    {
        QMutexLocker locker(&m_elementChangesLock);
        m_elementChanges.append(change);
    }
    // The time-out is armed first: a probe that fires at once may end the change before the
    // next line runs, and the time-out then finds it ended.
    GSource* timeout = g_timeout_source_new(kElementChangeTimeoutMs);
    g_source_set_callback(timeout, elementChangeTimeoutCb, new ChangeHandle(change), deleteHolder);
    g_source_attach(timeout, gloop ? g_main_loop_get_context(gloop) : nullptr);
    g_source_unref(timeout);
    change->probeId = gst_pad_add_probe(change->upstream, GST_PAD_PROBE_TYPE_BLOCK_DOWNSTREAM, probe,
                                        new ChangeHandle(change), deleteHolder);
}

void VexaGstBaseGraph::cancelElementChanges()
{
    QList<ChangeHandle> pending;
    {
        QMutexLocker locker(&m_elementChangesLock);
        pending = m_elementChanges;
    }
    for (const ChangeHandle& change : qAsConst(pending)) {
        int waiting = kWaiting;
        if (!change->state.compare_exchange_strong(waiting, kEnded)) {
            continue; // being made on a streaming thread, which ends it
        }
        if (change->upstream && change->probeId) {
            gst_pad_remove_probe(change->upstream, change->probeId);
        }
        VEXA_LOG(kTag, LOG_LEVEL_WARNING, "element change given up: the graph stops");
        finishElementChange(change, false);
    }
}

// --- Insertion --------------------------------------------------------------------------------

void VexaGstBaseGraph::insertElement(GstElement* previous, GstElement* element, GstElement* bin,
                                     ElementChangeCallback callback, void* userData)
{
    auto change = std::make_shared<ElementChange>();
    change->graph = this;
    change->callback = callback;
    change->userData = userData;
    change->upstream = previous ? gst_element_get_static_pad(previous, "src") : nullptr;
    change->downstream = change->upstream ? gst_pad_get_peer(change->upstream) : nullptr;
    if (!element || !bin || !change->downstream) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "cannot insert an element: the point of change is not linked");
        finishElementChange(change, false);
        return;
    }
    change->bin = GST_ELEMENT(gst_object_ref(bin));
    change->newElement = GST_ELEMENT(gst_object_ref_sink(element));
    startElementChange(change, insertElementProbeCb);
}

GstPadProbeReturn VexaGstBaseGraph::insertElementProbeCb(GstPad* pad, GstPadProbeInfo* info, void* data)
{
    ChangeHandle change = *holderOf(data);
    int waiting = kWaiting;
    if (!change->state.compare_exchange_strong(waiting, kChanging)) {
        return GST_PAD_PROBE_REMOVE; // given up before the data came
    }
    gst_pad_remove_probe(pad, GST_PAD_PROBE_INFO_ID(info));
    gst_pad_unlink(change->upstream, change->downstream);
    bool ok = gst_bin_add(GST_BIN(change->bin), change->newElement);
    if (ok && !linkThrough(change->upstream, change->newElement, change->downstream)) {
        ok = false;
    }
    if (ok) {
        gst_element_sync_state_with_parent(change->newElement);
    } else {
        // The branch stays as it was.
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to link the inserted element");
        GstElement* element = change->newElement;
        if (GST_OBJECT_PARENT(element) == GST_OBJECT(change->bin)) {
            gst_element_set_state(element, GST_STATE_NULL);
            gst_bin_remove(GST_BIN(change->bin), element);
        }
        GstPad* stray = gst_pad_get_peer(change->upstream);
        if (stray) {
            gst_pad_unlink(change->upstream, stray);
            gst_object_unref(stray);
        }
        linkThrough(change->upstream, nullptr, change->downstream);
    }
    change->state = kEnded;
    finishElementChange(change, ok);
    // The data that was held goes on, into the new element first.
    return GST_PAD_PROBE_OK;
}

void VexaGstBaseGraph::insertElementDirectly(GstElement* previous, GstElement* element, GstElement* bin,
                                             ElementChangeCallback callback, void* userData)
{
    GstPad* upstream = previous ? gst_element_get_static_pad(previous, "src") : nullptr;
    GstPad* downstream = upstream ? gst_pad_get_peer(upstream) : nullptr;
    bool ok = element && bin && downstream && gst_bin_add(GST_BIN(bin), element);
    if (ok) {
        gst_element_sync_state_with_parent(element);
        gst_pad_unlink(upstream, downstream);
        if (!linkThrough(upstream, element, downstream)) {
            VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to link the inserted element");
            GstPad* stray = gst_pad_get_peer(upstream);
            if (stray) {
                gst_pad_unlink(upstream, stray);
                gst_object_unref(stray);
            }
            gst_element_set_state(element, GST_STATE_NULL);
            gst_bin_remove(GST_BIN(bin), element);
            linkThrough(upstream, nullptr, downstream);
            ok = false;
        }
    } else {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "cannot insert an element: the point of change is not linked");
    }
    if (upstream) {
        gst_object_unref(upstream);
    }
    if (downstream) {
        gst_object_unref(downstream);
    }
    if (callback) {
        callback(ok, userData);
    }
}

// --- Replacement and removal ----------------------------------------------------------------

void VexaGstBaseGraph::replaceElement(GstElement* oldElement, GstElement* element, GstElement* bin,
                                      ElementChangeCallback callback, void* userData)
{
    auto change = std::make_shared<ElementChange>();
    change->graph = this;
    change->callback = callback;
    change->userData = userData;
    GstPad* oldSink = oldElement ? gst_element_get_static_pad(oldElement, "sink") : nullptr;
    GstPad* oldSrc = oldElement ? gst_element_get_static_pad(oldElement, "src") : nullptr;
    change->upstream = oldSink ? gst_pad_get_peer(oldSink) : nullptr;
    change->downstream = oldSrc ? gst_pad_get_peer(oldSrc) : nullptr;
    if (oldSink) {
        gst_object_unref(oldSink);
    }
    if (oldSrc) {
        gst_object_unref(oldSrc);
    }
    if (!bin || !change->upstream || !change->downstream) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "cannot replace an element: it is not linked on both sides");
        finishElementChange(change, false);
        return;
    }
    change->bin = GST_ELEMENT(gst_object_ref(bin));
    change->oldElement = GST_ELEMENT(gst_object_ref(oldElement));
    change->newElement = element ? GST_ELEMENT(gst_object_ref_sink(element)) : nullptr;
    startElementChange(change, removeElementProbeCb);
}

// Takes the old element out and joins the new one (or the neighbours); on the thread that made
// the old element drain.
static bool swapElements(VexaGstBaseGraph::ElementChange& change)
{
    GstPad* oldSrc = gst_element_get_static_pad(change.oldElement, "src");
    if (oldSrc) {
        gst_pad_unlink(oldSrc, change.downstream);
        gst_object_unref(oldSrc);
    }
    gst_element_set_locked_state(change.oldElement, TRUE);
    gst_element_set_state(change.oldElement, GST_STATE_NULL);
    gst_bin_remove(GST_BIN(change.bin), change.oldElement);
    bool ok = true;
    if (change.newElement) {
        ok = gst_bin_add(GST_BIN(change.bin), change.newElement)
             && linkThrough(change.upstream, change.newElement, change.downstream);
        if (ok) {
            gst_element_sync_state_with_parent(change.newElement);
        } else {
            // The new element cannot take the old one's place: the neighbours are joined, so
            // the branch at least goes on without it.
            VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to link the replacing element");
            if (GST_OBJECT_PARENT(change.newElement) == GST_OBJECT(change.bin)) {
                gst_element_set_state(change.newElement, GST_STATE_NULL);
                gst_bin_remove(GST_BIN(change.bin), change.newElement);
            }
            GstPad* stray = gst_pad_get_peer(change.upstream);
            if (stray) {
                gst_pad_unlink(change.upstream, stray);
                gst_object_unref(stray);
            }
            linkThrough(change.upstream, nullptr, change.downstream);
        }
    } else if (!linkThrough(change.upstream, nullptr, change.downstream)) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to join the neighbours of the removed element");
        ok = false;
    }
    return ok;
}

GstPadProbeReturn VexaGstBaseGraph::removeElementProbeCb(GstPad* pad, GstPadProbeInfo* info, void* data)
{
    ChangeHandle change = *holderOf(data);
    int waiting = kWaiting;
    if (!change->state.compare_exchange_strong(waiting, kChanging)) {
        return GST_PAD_PROBE_REMOVE;
    }
    gst_pad_remove_probe(pad, GST_PAD_PROBE_INFO_ID(info));
    GstPad* oldSink = gst_element_get_static_pad(change->oldElement, "sink");
    GstPad* oldSrc = gst_element_get_static_pad(change->oldElement, "src");
    gst_pad_unlink(change->upstream, oldSink);
    // What the old element holds drains out with an end of stream, which stops at its source
    // pad. Elements without a thread of their own drain within the call below.
    change->eosProbeId = gst_pad_add_probe(
        oldSrc, static_cast<GstPadProbeType>(GST_PAD_PROBE_TYPE_BLOCK | GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM),
        removeElementEventProbeCb, new ChangeHandle(change), deleteHolder);
    gst_pad_send_event(oldSink, gst_event_new_eos());
    gst_object_unref(oldSink);
    if (!change->drained.exchange(true)) {
        // The end of stream is still on its way (the element queues, or dropped it): the
        // exchange is made now, so that the data held here finds the new chain linked.
        gst_pad_remove_probe(oldSrc, change->eosProbeId);
        const bool ok = swapElements(*change);
        change->state = kEnded;
        finishElementChange(change, ok);
    } else {
        // The end of stream arrived, maybe on the old element's own thread: the data held here
        // goes on once the new chain is linked there.
        while (change->state.load() != kEnded) {
            g_usleep(100);
        }
    }
    gst_object_unref(oldSrc);
    return GST_PAD_PROBE_OK;
}

GstPadProbeReturn VexaGstBaseGraph::removeElementEventProbeCb(GstPad* pad, GstPadProbeInfo* info, void* data)
{
    ChangeHandle change = *holderOf(data);
    GstEvent* event = GST_PAD_PROBE_INFO_EVENT(info);
    if (GST_EVENT_TYPE(event) != GST_EVENT_EOS) {
        return GST_PAD_PROBE_PASS;
    }
    if (change->drained.exchange(true)) {
        return GST_PAD_PROBE_DROP;
    }
    gst_pad_remove_probe(pad, GST_PAD_PROBE_INFO_ID(info));
    const bool ok = swapElements(*change);
    change->state = kEnded;
    finishElementChange(change, ok);
    // The draining end of stream never reaches the element behind.
    return GST_PAD_PROBE_DROP;
}

void VexaGstBaseGraph::removeElementDirectly(GstElement* element, GstElement* bin, ElementChangeCallback callback,
                                             void* userData)
{
    GstPad* sink = element ? gst_element_get_static_pad(element, "sink") : nullptr;
    GstPad* src = element ? gst_element_get_static_pad(element, "src") : nullptr;
    GstPad* upstream = sink ? gst_pad_get_peer(sink) : nullptr;
    GstPad* downstream = src ? gst_pad_get_peer(src) : nullptr;
    bool ok = bin != nullptr && element != nullptr;
    if (ok) {
        gst_element_set_locked_state(element, TRUE);
        gst_element_set_state(element, GST_STATE_NULL);
        gst_bin_remove(GST_BIN(bin), element); // also unlinks it
        if (upstream && downstream) {
            ok = linkThrough(upstream, nullptr, downstream);
        }
    }
    if (!ok) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to remove the element directly");
    }
    for (GstPad* pad : {sink, src, upstream, downstream}) {
        if (pad) {
            gst_object_unref(pad);
        }
    }
    if (callback) {
        callback(ok, userData);
    }
}
