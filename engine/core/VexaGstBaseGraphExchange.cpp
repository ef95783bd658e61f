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
#include "GstRef.h"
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
    GstRef<GstElement> bin;
    GstRef<GstElement> oldElement; // replacement only
    GstRef<GstElement> newElement; // may be empty for a removal
    GstRef<GstPad> upstream;       // the source pad in front of the point of change (probed)
    GstRef<GstPad> downstream;     // the sink pad behind it
    ElementChangeCallback callback = nullptr;
    void* userData = nullptr;
    gulong probeId = 0;
    gulong eosProbeId = 0;
    std::atomic<int> state{kWaiting};
    std::atomic<bool> drained{false};

    ~ElementChange() { releaseObjects(); }

    void releaseObjects()
    {
        bin.reset();
        oldElement.reset();
        newElement.reset();
        upstream.reset();
        downstream.reset();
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
    const auto in = GstRef<GstPad>::adopt(gst_element_get_static_pad(element, "sink"));
    const auto out = GstRef<GstPad>::adopt(gst_element_get_static_pad(element, "src"));
    return in && out && gst_pad_link(src, in.get()) == GST_PAD_LINK_OK
           && gst_pad_link(out.get(), sink) == GST_PAD_LINK_OK;
}
} // namespace

GstElement* VexaGstBaseGraph::getNextElementBySrcPad(GstPad* pad)
{
    if (!pad) {
        return nullptr;
    }
    const auto peer = GstRef<GstPad>::adopt(gst_pad_get_peer(pad));
    return peer ? gst_pad_get_parent_element(peer.get()) : nullptr;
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
            gst_pad_remove_probe(change->upstream.get(), change->probeId);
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
    change->probeId = gst_pad_add_probe(change->upstream.get(), GST_PAD_PROBE_TYPE_BLOCK_DOWNSTREAM, probe,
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
            gst_pad_remove_probe(change->upstream.get(), change->probeId);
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
    change->upstream = GstRef<GstPad>::adopt(previous ? gst_element_get_static_pad(previous, "src") : nullptr);
    change->downstream = GstRef<GstPad>::adopt(change->upstream ? gst_pad_get_peer(change->upstream.get()) : nullptr);
    // Taken before anything can fail: a new element the change cannot place is freed with it
    // (a caller's own reference stays the caller's).
    change->newElement = GstRef<GstElement>::adopt(element ? GST_ELEMENT(gst_object_ref_sink(element)) : nullptr);
    if (!element || !bin || !change->downstream) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "cannot insert an element: the point of change is not linked");
        finishElementChange(change, false);
        return;
    }
    change->bin = GstRef<GstElement>::ref(bin);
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
    gst_pad_unlink(change->upstream.get(), change->downstream.get());
    bool ok = gst_bin_add(GST_BIN(change->bin.get()), change->newElement.get());
    if (ok && !linkThrough(change->upstream.get(), change->newElement.get(), change->downstream.get())) {
        ok = false;
    }
    if (ok) {
        gst_element_sync_state_with_parent(change->newElement.get());
    } else {
        // The branch stays as it was.
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to link the inserted element");
        GstElement* element = change->newElement.get();
        if (GST_OBJECT_PARENT(element) == GST_OBJECT(change->bin.get())) {
            gst_element_set_state(element, GST_STATE_NULL);
            gst_bin_remove(GST_BIN(change->bin.get()), element);
        }
        if (const auto stray = GstRef<GstPad>::adopt(gst_pad_get_peer(change->upstream.get()))) {
            gst_pad_unlink(change->upstream.get(), stray.get());
        }
        linkThrough(change->upstream.get(), nullptr, change->downstream.get());
    }
    change->state = kEnded;
    finishElementChange(change, ok);
    // The data that was held goes on, into the new element first.
    return GST_PAD_PROBE_OK;
}

void VexaGstBaseGraph::insertElementDirectly(GstElement* previous, GstElement* element, GstElement* bin,
                                             ElementChangeCallback callback, void* userData)
{
    bool ok = false;
    {
        auto upstream = GstRef<GstPad>::adopt(previous ? gst_element_get_static_pad(previous, "src") : nullptr);
        auto downstream = GstRef<GstPad>::adopt(upstream ? gst_pad_get_peer(upstream.get()) : nullptr);
        ok = element && bin && downstream && gst_bin_add(GST_BIN(bin), element);
        if (ok) {
            gst_element_sync_state_with_parent(element);
            gst_pad_unlink(upstream.get(), downstream.get());
            if (!linkThrough(upstream.get(), element, downstream.get())) {
                VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to link the inserted element");
                if (const auto stray = GstRef<GstPad>::adopt(gst_pad_get_peer(upstream.get()))) {
                    gst_pad_unlink(upstream.get(), stray.get());
                }
                gst_element_set_state(element, GST_STATE_NULL);
                gst_bin_remove(GST_BIN(bin), element);
                linkThrough(upstream.get(), nullptr, downstream.get());
                ok = false;
            }
        } else {
            VEXA_LOG(kTag, LOG_LEVEL_ERROR, "cannot insert an element: the point of change is not linked");
        }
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
    {
        const auto oldSink =
            GstRef<GstPad>::adopt(oldElement ? gst_element_get_static_pad(oldElement, "sink") : nullptr);
        const auto oldSrc =
            GstRef<GstPad>::adopt(oldElement ? gst_element_get_static_pad(oldElement, "src") : nullptr);
        change->upstream = GstRef<GstPad>::adopt(oldSink ? gst_pad_get_peer(oldSink.get()) : nullptr);
        change->downstream = GstRef<GstPad>::adopt(oldSrc ? gst_pad_get_peer(oldSrc.get()) : nullptr);
    }
    if (!bin || !change->upstream || !change->downstream) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "cannot replace an element: it is not linked on both sides");
        finishElementChange(change, false);
        return;
    }
    change->bin = GstRef<GstElement>::ref(bin);
    change->oldElement = GstRef<GstElement>::ref(oldElement);
    change->newElement = GstRef<GstElement>::adopt(element ? GST_ELEMENT(gst_object_ref_sink(element)) : nullptr);
    startElementChange(change, removeElementProbeCb);
}

// Takes the old element out and joins the new one (or the neighbours); on the thread that made
// the old element drain.
static bool swapElements(VexaGstBaseGraph::ElementChange& change)
{
    if (const auto oldSrc = GstRef<GstPad>::adopt(gst_element_get_static_pad(change.oldElement.get(), "src"))) {
        gst_pad_unlink(oldSrc.get(), change.downstream.get());
    }
    gst_element_set_locked_state(change.oldElement.get(), TRUE);
    gst_element_set_state(change.oldElement.get(), GST_STATE_NULL);
    gst_bin_remove(GST_BIN(change.bin.get()), change.oldElement.get());
    bool ok = true;
    if (change.newElement) {
        ok = gst_bin_add(GST_BIN(change.bin.get()), change.newElement.get())
             && linkThrough(change.upstream.get(), change.newElement.get(), change.downstream.get());
        if (ok) {
            gst_element_sync_state_with_parent(change.newElement.get());
        } else {
            // The new element cannot take the old one's place: the neighbours are joined, so
            // the branch at least goes on without it.
            VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to link the replacing element");
            if (GST_OBJECT_PARENT(change.newElement.get()) == GST_OBJECT(change.bin.get())) {
                gst_element_set_state(change.newElement.get(), GST_STATE_NULL);
                gst_bin_remove(GST_BIN(change.bin.get()), change.newElement.get());
            }
            if (const auto stray = GstRef<GstPad>::adopt(gst_pad_get_peer(change.upstream.get()))) {
                gst_pad_unlink(change.upstream.get(), stray.get());
            }
            linkThrough(change.upstream.get(), nullptr, change.downstream.get());
        }
    } else if (!linkThrough(change.upstream.get(), nullptr, change.downstream.get())) {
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
    auto oldSink = GstRef<GstPad>::adopt(gst_element_get_static_pad(change->oldElement.get(), "sink"));
    const auto oldSrc = GstRef<GstPad>::adopt(gst_element_get_static_pad(change->oldElement.get(), "src"));
    gst_pad_unlink(change->upstream.get(), oldSink.get());
    // What the old element holds drains out with an end of stream, which stops at its source
    // pad. Elements without a thread of their own drain within the call below.
    change->eosProbeId = gst_pad_add_probe(
        oldSrc.get(), static_cast<GstPadProbeType>(GST_PAD_PROBE_TYPE_BLOCK | GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM),
        removeElementEventProbeCb, new ChangeHandle(change), deleteHolder);
    gst_pad_send_event(oldSink.get(), gst_event_new_eos());
    oldSink.reset();
    if (!change->drained.exchange(true)) {
        // The end of stream is still on its way (the element queues, or dropped it): the
        // exchange is made now, so that the data held here finds the new chain linked.
        gst_pad_remove_probe(oldSrc.get(), change->eosProbeId);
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
    bool ok = bin != nullptr && element != nullptr;
    {
        const auto sink = GstRef<GstPad>::adopt(element ? gst_element_get_static_pad(element, "sink") : nullptr);
        const auto src = GstRef<GstPad>::adopt(element ? gst_element_get_static_pad(element, "src") : nullptr);
        const auto upstream = GstRef<GstPad>::adopt(sink ? gst_pad_get_peer(sink.get()) : nullptr);
        const auto downstream = GstRef<GstPad>::adopt(src ? gst_pad_get_peer(src.get()) : nullptr);
        if (ok) {
            gst_element_set_locked_state(element, TRUE);
            gst_element_set_state(element, GST_STATE_NULL);
            gst_bin_remove(GST_BIN(bin), element); // also unlinks it
            if (upstream && downstream) {
                ok = linkThrough(upstream.get(), nullptr, downstream.get());
            }
        }
        if (!ok) {
            VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to remove the element directly");
        }
    }
    if (callback) {
        callback(ok, userData);
    }
}
