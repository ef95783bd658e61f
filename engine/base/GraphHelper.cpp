/*
 * Turns element descriptions into linked GStreamer elements, bins and pipelines, and offers
 * helpers for pads, removal, state changes and appsrc feeding. The builders are layered:
 * buildChain adds and links the described elements one after another, createBin wraps that chain,
 * createGhostPaddedBin exposes its ends, and the public create functions choose the variant. A
 * builder that fails releases the container it made. Functions that touch a running graph depend
 * on the order of their steps, because streaming threads work at the same time; switchPassthrough
 * even leaves its change to such a thread.
 */
#include "GraphHelper.h"

#include <gst/base/gstaggregator.h>
#include <gst/base/gstbasetransform.h>

#include <QCoreApplication>
#include <QThread>
#include <algorithm>
#include <cstdarg>
#include <initializer_list>
#include <vector>

#include "GstIterate.h"
#include "GstRef.h"
#include "VexaGstEngineState.h"
#include "VexaGstLog.h"
#include "VexaThread.h"

namespace {
const char* kTag = "GraphHelper";
// Bounds the wait for an asynchronous state change; the gst_element_set_state call before it has
// no such limit.
constexpr GstClockTime kStateChangeTimeout = 5 * GST_SECOND;

// The helpers log under the name of the public operation that failed, with the line of the
// log statement.
void logAt(LOG_LEVEL level, const char* function, int line, const char* format, ...) G_GNUC_PRINTF(4, 5);
void logAt(LOG_LEVEL level, const char* function, int line, const char* format, ...)
{
    // Checked first so that a suppressed message costs no formatting.
    if (!VexaGstLog::passes(level)) {
        return;
    }
    va_list args;
    va_start(args, format);
    const QString text = QString::vasprintf(format, args);
    va_end(args);
    VexaGstLog::writeLog(kTag, level, function, line, text.toUtf8().constData());
}

// A macro because __LINE__ must expand where the message is written; inside logAt it would give
// the same line for every message.
#define HELPER_LOG(level, function, ...) logAt(level, function, __LINE__, __VA_ARGS__)
#define HELPER_ERROR(function, ...) HELPER_LOG(LOG_LEVEL_ERROR, function, __VA_ARGS__)

QByteArray utf8(const QString& s) { return s.toUtf8(); }

const char* elementName(GstElement* element)
{
    return element ? GST_ELEMENT_NAME(element) : "(null)";
}

// Carries a request into the worker thread and its outcome back. It holds no reference, so the
// caller must keep the element alive until the thread has ended.
struct StateChangeRecord {
    GstElement* element;
    GstState state;
    bool result;
};

// Asks for the state and then waits until it is reached. Only GST_STATE_CHANGE_SUCCESS counts: a
// change still running after five seconds (ASYNC) returns false, and so does NO_PREROLL, which a
// live source reports in PAUSED.
bool requestAndWait(GstElement* element, GstState state, const char* function)
{
    GstStateChangeReturn ret = gst_element_set_state(element, state);
    // After an outright failure there is nothing to wait for, so the failure is reported at once.
    if (ret != GST_STATE_CHANGE_FAILURE) {
        ret = gst_element_get_state(element, nullptr, nullptr, kStateChangeTimeout);
    }
    if (ret != GST_STATE_CHANGE_SUCCESS) {
        HELPER_ERROR(function, "failed to change pipeline to %d", static_cast<int>(state));
        return false;
    }
    return true;
}
} // namespace

// --- Element construction ------------------------------------------------------------------

GstElement* GraphHelper::addElementToPipeline(GstElement* bin, const char* factoryName, const char* name)
{
    if (!bin || !factoryName) {
        return nullptr;
    }
    GstElement* element = gst_element_factory_make(factoryName, name);
    if (!element) {
        return nullptr;
    }
    if (!gst_bin_add(GST_BIN(bin), element)) {
        return nullptr;
    }
    return element;
}

// Makes the described element, puts it into the bin and only then applies properties and signals.
// The returned pointer is borrowed from the bin; a failure leaves nullptr in the description.
GstElement* GraphHelper::addElementToPipeline(GstElement* bin, ElementDescriptor& descriptor)
{
    if (!VexaGstEngineState::checkUsable(kTag, "addElementToPipeline")) {
        return nullptr;
    }
    const QByteArray factory = utf8(descriptor.getPluginName());
    const QByteArray display = utf8(descriptor.getDisplayName());
    // A null name lets GStreamer generate a unique one. Elements in one bin need distinct names,
    // so two descriptions without a display name can still share a bin.
    GstElement* element = gst_element_factory_make(factory.constData(),
                                                   display.isEmpty() ? nullptr : display.constData());
    if (element && !gst_bin_add(GST_BIN(bin), element)) {
        element = nullptr; // a floating element refused by the bin is released by it
    }
    // Must precede the next two steps: setElementProperty and connectElementSignal take the
    // element from the description.
    descriptor.setElement(element);
    if (!element) {
        HELPER_ERROR("addElementToPipeline", "failed to create element [name: %s]", factory.constData());
        return nullptr;
    }
    setElementProperty(descriptor);
    if (!connectElementSignal(descriptor)) {
        HELPER_ERROR("addElementToPipeline", "failed to connect signals");
        // The bin holds the reference, so removing the element also releases it.
        gst_bin_remove(GST_BIN(bin), element);
        descriptor.setElement(nullptr);
        return nullptr;
    }
    return element;
}

// Makes an element outside any bin. On success the caller receives it still floating, so the first
// bin it is added to takes it over.
bool GraphHelper::createElement(GstElement** out, ElementDescriptor& descriptor)
{
    if (!VexaGstEngineState::checkUsable(kTag, "createElement")) {
        return false;
    }
    const QByteArray factory = utf8(descriptor.getPluginName());
    const QByteArray display = utf8(descriptor.getDisplayName());
    GstElement* element = gst_element_factory_make(factory.constData(),
                                                   display.isEmpty() ? nullptr : display.constData());
    if (!element) {
        HELPER_ERROR("createElement", "failed to create %s", factory.constData());
        return false;
    }
    descriptor.setElement(element);
    setElementProperty(descriptor);
    if (!connectElementSignal(descriptor)) {
        HELPER_ERROR("createElement", "failed to connect signals of %s", factory.constData());
        // No bin has taken this element, so its only reference has to be dropped here.
        GstRef<GstElement>::adopt(element).reset();
        descriptor.setElement(nullptr);
        return false;
    }
    if (out) {
        *out = element;
    }
    return true;
}

// Applies the stored properties kind by kind, first texts, then integers, unsigned integers,
// booleans, 64-bit values, pointers and doubles, and by name within a kind. The order of the
// addProperty calls is therefore lost, and a property that depends on another being set first
// cannot rely on it. Without an element there is nothing to do, which counts as success.
bool GraphHelper::setElementProperty(ElementDescriptor& descriptor)
{
    GstElement* element = descriptor.getElement();
    if (!element) {
        return true;
    }
    const QMap<QString, QString> strings = descriptor.getStringPropertyList();
    for (auto it = strings.constBegin(); it != strings.constEnd(); ++it) {
        const QByteArray name = utf8(it.key());
        const QByteArray value = utf8(it.value());
        // The caps property holds a GstCaps object, not text, so its description has to be parsed
        // first. The other texts go in as they are and suit only properties of string type.
        if (it.key() == QLatin1String("caps")) {
            GstCaps* caps = gst_caps_from_string(value.constData());
            if (!caps) {
                HELPER_ERROR("setElementProperty", "failed to create attributes %s",
                             utf8(descriptor.getPluginName()).constData());
                break;
            }
            g_object_set(element, "caps", caps, nullptr);
            // The element took its own reference when the property was set.
            gst_caps_unref(caps);
        } else {
            g_object_set(element, name.constData(), value.constData(), nullptr);
        }
    }
    // Every other kind in one pass each, the value passed as the GLib type its property holds
    // (g_object_set reads its variadic arguments by the property's type).
    const auto setEach = [element](const auto& properties, auto glibValue) {
        using GlibType = decltype(glibValue);
        for (auto it = properties.constBegin(); it != properties.constEnd(); ++it) {
            // The cast decides how many bytes go into the variadic list. A property of type gint64
            // given a plain int would make g_object_set read beyond the argument, so a value must
            // be added with the overload that matches its property.
            g_object_set(element, utf8(it.key()).constData(), static_cast<GlibType>(it.value()), nullptr);
        }
    };
    setEach(descriptor.getIntPropertyList(), gint{});
    setEach(descriptor.getUintPropertyList(), guint{});
    setEach(descriptor.getBoolPropertyList(), gboolean{});
    setEach(descriptor.getQint64PropertyList(), gint64{});
    setEach(descriptor.getQuint64PropertyList(), guint64{});
    setEach(descriptor.getPointerPropertyList(), gpointer{});
    setEach(descriptor.getDoublePropertyList(), gdouble{});
    return true;
}

// Connects the signals in name order and stops at the first that fails. Earlier handlers then
// remain connected, so both callers discard the element on false.
bool GraphHelper::connectElementSignal(ElementDescriptor& descriptor)
{
    GstElement* element = descriptor.getElement();
    // The map is a copy but its entries are shared, so the ids written below can be read through
    // the description's getSignalId.
    const ElementDescriptor::SignalMap signalMap = descriptor.getSignalList();
    for (auto it = signalMap.constBegin(); it != signalMap.constEnd(); ++it) {
        const QByteArray name = utf8(it.key());
        const auto& entry = it.value();
        gulong id = 0;
        // Only connect to signals the element really has: g_signal_connect warns otherwise.
        if (element && g_signal_lookup(name.constData(), G_OBJECT_TYPE(element)) != 0) {
            id = g_signal_connect_data(element, name.constData(), entry->callback, entry->userData,
                                       nullptr, static_cast<GConnectFlags>(0));
        }
        // Stored before the check, so a failed signal reads 0 and not the id of an earlier element
        // built from the same description.
        entry->handlerId = id;
        if (id == 0) {
            HELPER_ERROR("connectElementSignal", "failed to connect signal %s", name.constData());
            return false;
        }
    }
    return true;
}

// Adds the elements in list order and links each to the one before it: for a, b, c it adds a, adds
// b and links a to b, adds c and links b to c. On failure the container is left partly filled, and
// the caller has to release it.
bool GraphHelper::buildChain(GstElement* container, QList<ElementDescriptor>& list, const char* function)
{
    GstElement* previous = nullptr;
    for (ElementDescriptor& descriptor : list) {
        GstElement* element = addElementToPipeline(container, descriptor);
        if (!element) {
            return false;
        }
        // Linking comes after adding because both elements need a common parent. The first element
        // has no predecessor and is only added.
        if (previous && !gst_element_link(previous, element)) {
            HELPER_ERROR(function, "failed to link %s to %s", elementName(previous), elementName(element));
            return false;
        }
        previous = element;
    }
    return true;
}

bool GraphHelper::createBin(GstElement** bin, QList<ElementDescriptor>& list)
{
    if (!bin) {
        HELPER_ERROR("createBin", "bin cannot be nullptr");
        return false;
    }
    // An occupied pointer is refused, since overwriting it would lose the element it holds.
    if (*bin) {
        HELPER_ERROR("createBin", "bin pointer must be nullptr");
        return false;
    }
    if (list.isEmpty()) {
        HELPER_ERROR("createBin", "a bin must contain at least one element");
        return false;
    }
    if (!VexaGstEngineState::checkUsable(kTag, "createBin")) {
        return false;
    }
    GstElement* made = gst_bin_new(nullptr);
    if (!made) {
        HELPER_ERROR("createBin", "failed to create bin");
        return false;
    }
    // The caller receives the floating bin, as from gst_bin_new.
    if (!buildChain(made, list, "createBin")) {
        // Releasing the bin also releases the children already added to it.
        GstRef<GstElement>::adopt(made).reset();
        *bin = nullptr;
        return false;
    }
    *bin = made;
    return true;
}

// Builds the chain and exposes its open ends under the names "sink" and "src", so that the bin can
// be linked like a single element. The first element needs a static pad "sink" and the last a
// static pad "src", as far as the chosen side asks for them.
bool GraphHelper::createGhostPaddedBin(GstElement** bin, QList<ElementDescriptor>& list, GhostPads pads,
                                       const char* function)
{
    if (!createBin(bin, list)) {
        HELPER_ERROR(function, "failed to create bin");
        return false;
    }
    // createBin wrote the made elements back into the list, so its ends can be read from there.
    GstElement* first = list.first().getElement();
    GstElement* last = list.last().getElement();
    // From here on the bin exists, so each failure has to release it and clear the caller's
    // pointer.
    auto fail = [&](const char* line) {
        HELPER_ERROR(function, "%s", line);
        GstRef<GstElement>::adopt(*bin).reset();
        *bin = nullptr;
        return false;
    };
    if ((pads == GhostPads::Sink || pads == GhostPads::Both)
        && !addStaticGhostPadToBin(*bin, first, "sink", "sink")) {
        return fail("failed to add sink ghost pad");
    }
    if (pads == GhostPads::Both && !addStaticGhostPadToBin(*bin, last, "src", "src")) {
        return fail("failed to add src sink pad");
    }
    if (pads == GhostPads::Src && !addStaticGhostPadToBin(*bin, last, "src", "src")) {
        return fail("failed to add src ghost pad");
    }
    return true;
}

bool GraphHelper::createTransformBin(GstElement** bin, QList<ElementDescriptor>& list)
{
    return createGhostPaddedBin(bin, list, GhostPads::Both, "createTransformBin");
}

bool GraphHelper::createSinkBin(GstElement** bin, QList<ElementDescriptor>& list)
{
    return createGhostPaddedBin(bin, list, GhostPads::Sink, "createSinkBin");
}

bool GraphHelper::createSourceBin(GstElement** bin, QList<ElementDescriptor>& list)
{
    return createGhostPaddedBin(bin, list, GhostPads::Src, "createSourceBin");
}

// A single description gives the bare element, whose own pads serve for linking, and a longer list
// gives a bin with ghost pads. An empty list takes the bin path too and is refused by createBin.
bool GraphHelper::createElementOrBin(GstElement** element, QList<ElementDescriptor>& list, GhostPads pads,
                                     const char* binFailure, const char* function)
{
    if (list.size() == 1) {
        if (!createElement(element, list.first())) {
            HELPER_ERROR(function, "failed to create %s", utf8(list.first().getPluginName()).constData());
            return false;
        }
        return true;
    }
    if (!createGhostPaddedBin(element, list, pads,
                              pads == GhostPads::Both ? "createTransformBin"
                              : pads == GhostPads::Sink ? "createSinkBin"
                                                        : "createSourceBin")) {
        HELPER_ERROR(function, "%s", binFailure);
        return false;
    }
    return true;
}

bool GraphHelper::createTransformElement(GstElement** element, QList<ElementDescriptor>& list)
{
    return createElementOrBin(element, list, GhostPads::Both, "failed to create transform bin",
                              "createTransformElement");
}

bool GraphHelper::createSinkElement(GstElement** element, QList<ElementDescriptor>& list)
{
    return createElementOrBin(element, list, GhostPads::Sink, "failed to create sink bin", "createSinkElement");
}

bool GraphHelper::createSourceElement(GstElement** element, QList<ElementDescriptor>& list)
{
    return createElementOrBin(element, list, GhostPads::Src, "failed to create source bin",
                              "createSourceElement");
}

bool GraphHelper::createTransformPipeline(GstElement** pipeline, QList<ElementDescriptor>& list)
{
    if (!pipeline) {
        HELPER_ERROR("createTransformPipeline", "pipeline cannot be nullptr");
        return false;
    }
    if (*pipeline) {
        HELPER_ERROR("createTransformPipeline", "pipeline pointer must be nullptr");
        return false;
    }
    // One element has nothing to be linked to, so the list needs two or more.
    if (list.size() < 2) {
        HELPER_ERROR("createTransformPipeline", "a pipeline must contain at least two elements");
        return false;
    }
    if (!VexaGstEngineState::checkUsable(kTag, "createTransformPipeline")) {
        return false;
    }
    // Held by a guard, so a failure in buildChain releases the pipeline with its children on
    // return.
    auto made = GstRef<GstElement>::adopt(gst_pipeline_new(nullptr));
    if (!made) {
        HELPER_ERROR("createTransformPipeline", "failed to create pipeline");
        return false;
    }
    if (!buildChain(made.get(), list, "createTransformPipeline")) {
        *pipeline = nullptr;
        return false;
    }
    *pipeline = made.release(); // the caller owns this reference
    return true;
}

// Builds queue ! fakesink behind one ghost pad "sink", a branch end that discards what it
// receives. The caller gets the bin floating, or nullptr on failure.
GstElement* GraphHelper::createFakeSinkBin()
{
    if (!VexaGstEngineState::checkUsable(kTag, "createFakeSinkBin")) {
        return nullptr;
    }
    GstElement* bin = gst_bin_new(nullptr);
    if (!bin) {
        HELPER_ERROR("createFakeSinkBin", "failed to create bin");
        return nullptr;
    }
    auto fail = [&](const char* line) -> GstElement* {
        HELPER_ERROR("createFakeSinkBin", "%s", line);
        GstRef<GstElement>::adopt(bin).reset();
        return nullptr;
    };
    // The queue runs the sink in a thread of its own, apart from the thread that feeds the bin.
    GstElement* queue = addElementToPipeline(bin, "queue", nullptr);
    if (!queue) {
        return fail("failed to queue element");
    }
    GstElement* sink = addElementToPipeline(bin, "fakesink", nullptr);
    if (!sink) {
        return fail("failed to fakesink element");
    }
    if (!gst_element_link(queue, sink)) {
        return fail("failed to link to fakesink");
    }
    if (!addStaticGhostPadToBin(bin, queue, "sink", "sink")) {
        return fail("failed to add ghost sink pad of fakesink bin");
    }
    return bin;
}

// --- Pads ------------------------------------------------------------------------------------

bool GraphHelper::connect(GstPad* pad, GstElement* element)
{
    if (!pad || !element) {
        return false;
    }
    const auto sinkPad = GstRef<GstPad>::adopt(gst_element_get_static_pad(element, "sink"));
    return sinkPad && gst_pad_link(pad, sinkPad.get()) == GST_PAD_LINK_OK;
}

namespace {

// The pass-through a transform was asked for, taken by a probe on its sink pad (the element's
// object lock).
struct PassthroughSwitch {
    int asked = -1;
    bool probing = false;
};

GQuark passthroughSwitchQuark()
{
    static const GQuark quark = g_quark_from_static_string("lumi-passthrough-switch");
    return quark;
}

// Runs in the streaming thread when the next buffer reaches the sink pad, before the transform
// processes it. Changing the mode here keeps it from switching in the middle of a buffer. The
// probe serves one buffer and then removes itself.
GstPadProbeReturn takePassthroughSwitch(GstPad* pad, GstPadProbeInfo*, gpointer)
{
    GstObject* parent = gst_pad_get_parent(pad);
    if (!parent) {
        return GST_PAD_PROBE_REMOVE;
    }
    auto* transform = GST_BASE_TRANSFORM(parent);
    GST_OBJECT_LOCK(transform);
    auto* pending = static_cast<PassthroughSwitch*>(g_object_get_qdata(G_OBJECT(transform), passthroughSwitchQuark()));
    // Request and flag are taken together under the lock. A switch requested just after this point
    // finds probing false and installs a new probe, so it is not lost.
    const int asked = pending ? pending->asked : -1;
    if (pending) {
        pending->asked = -1;
        pending->probing = false;
    }
    // Released before the calls below, because the base class functions take this same lock, which
    // is not recursive.
    GST_OBJECT_UNLOCK(transform);
    // Nothing is done when the mode already matches. If on and then off are asked for before a
    // buffer arrives, one probe sees only the last value, 0, and leaves a transform that is
    // already off untouched.
    if (asked >= 0 && (asked != 0) != (gst_base_transform_is_passthrough(transform) != FALSE)) {
        gst_base_transform_set_passthrough(transform, asked != 0);
        if (!asked) {
            // The base class's reconfiguration check, next in this thread, allocates the output.
            gst_base_transform_reconfigure_src(transform);
        }
    }
    // gst_pad_get_parent returned a reference of its own.
    gst_object_unref(parent);
    return GST_PAD_PROBE_REMOVE;
}

} // namespace

// Turns pass-through on or off. An idle element is changed directly; one that is paused, playing
// or on its way there gets the request recorded for takePassthroughSwitch, so the change happens
// with the next buffer and not before this call returns. Elements that are no base transforms are
// ignored.
void GraphHelper::switchPassthrough(GstElement* element, bool pass)
{
    if (!element || !GST_IS_BASE_TRANSFORM(element)) {
        return;
    }
    auto* transform = GST_BASE_TRANSFORM(element);
    GST_OBJECT_LOCK(element);
    auto* pending = static_cast<PassthroughSwitch*>(g_object_get_qdata(G_OBJECT(element), passthroughSwitchQuark()));
    if (!pending) {
        pending = new PassthroughSwitch;
        // Attached to the element with a destroy function, so the record lives exactly as long as
        // the element does.
        g_object_set_qdata_full(G_OBJECT(element), passthroughSwitchQuark(), pending,
                                [](gpointer data) { delete static_cast<PassthroughSwitch*>(data); });
    }
    // No picture can be on its way before the element is paused.
    const bool streaming = GST_STATE(element) >= GST_STATE_PAUSED || GST_STATE_PENDING(element) >= GST_STATE_PAUSED;
    // At most one probe waits at a time; later calls only overwrite the recorded value.
    const bool addProbe = streaming && !pending->probing;
    // On an idle element -1 cancels an older request. A probe left over from an earlier run then
    // finds nothing to apply and cannot undo the direct change below.
    pending->asked = streaming ? (pass ? 1 : 0) : -1;
    pending->probing = pending->probing || addProbe;
    // Unlocked before gst_base_transform_set_passthrough, which takes the object lock itself.
    GST_OBJECT_UNLOCK(element);
    if (!streaming) {
        gst_base_transform_set_passthrough(transform, pass);
        return;
    }
    if (addProbe) {
        gst_pad_add_probe(GST_BASE_TRANSFORM_SINK_PAD(transform),
                          GstPadProbeType(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_BUFFER_LIST),
                          takePassthroughSwitch, nullptr, nullptr);
    }
}

// The pad has to be the source side of the link, as gst_pad_unlink expects the source pad first.
// An unlinked pad gives false.
bool GraphHelper::disconnect(GstPad* pad)
{
    if (!pad) {
        return false;
    }
    const auto peer = GstRef<GstPad>::adopt(gst_pad_get_peer(pad));
    return peer && gst_pad_unlink(pad, peer.get());
}

bool GraphHelper::addStaticGhostPadToBin(GstElement* bin, GstElement* element, const char* padName,
                                         const char* ghostName)
{
    if (!bin || !element || !padName) {
        return false;
    }
    GstPad* ghost = nullptr;
    if (const auto target = GstRef<GstPad>::adopt(gst_element_get_static_pad(element, padName))) {
        // Without a ghost name the target's own name is used. The ghost pad keeps its target by
        // itself, so the local reference may end here.
        ghost = gst_ghost_pad_new(ghostName ? ghostName : padName, target.get());
    }
    if (!ghost) {
        return false;
    }
    if (!gst_element_add_pad(bin, ghost)) {
        // gst_element_add_pad sinks the pad even when it refuses it.
        return false;
    }
    return true;
}

// Exposes a pad the caller already has, such as one made on request, where addStaticGhostPadToBin
// looks its target up by name.
bool GraphHelper::addGhostPadToBin(GstElement* bin, GstPad* pad, const char* name, bool activate)
{
    if (!bin || !pad || !name) {
        return false;
    }
    GstPad* ghost = gst_ghost_pad_new(name, pad);
    if (!ghost) {
        return false;
    }
    // Activated before it is added, since an inactive pad refuses data and a bin that is already
    // running could receive some at once.
    if (activate && !gst_pad_set_active(ghost, TRUE)) {
        // The bin has not taken the pad yet, so it is released here.
        GstRef<GstPad>::adopt(ghost).reset();
        return false;
    }
    return gst_element_add_pad(bin, ghost);
}

bool GraphHelper::checkElementHasPadLinked(GstElement* element, const char* direction)
{
    if (!element || !direction) {
        return false;
    }
    GstIterator* it = nullptr;
    if (g_strcmp0(direction, "src") == 0) {
        it = gst_element_iterate_src_pads(element);
    } else if (g_strcmp0(direction, "sink") == 0) {
        it = gst_element_iterate_sink_pads(element);
    } else {
        return false;
    }
    bool linked = false;
    walkIterator(it, [&linked](gpointer pad) {
        // Overwritten for each pad, so the walk has to stop at the first linked one; a later
        // unlinked pad would otherwise turn the answer back to false.
        linked = gst_pad_is_linked(GST_PAD(pad));
        return !linked;
    });
    return linked;
}

// True only when the element has no source pad at all: the first step of the iterator then already
// reports the end. A pad found, or a pad list changing at that moment, gives false.
bool GraphHelper::isNoMoreSrcPad(GstElement* element)
{
    if (!element) {
        return false;
    }
    GstIterator* it = gst_element_iterate_src_pads(element);
    GValue item = G_VALUE_INIT;
    const GstIteratorResult result = gst_iterator_next(it, &item);
    g_value_unset(&item);
    gst_iterator_free(it);
    return result == GST_ITERATOR_DONE;
}

// Hands a requested pad back to its element. The reference the caller received with the request is
// not dropped here and remains the caller's to release.
void GraphHelper::releaseTeePad(GstPad* pad)
{
    if (!pad) {
        return;
    }
    if (const auto parent = GstRef<GstElement>::adopt(gst_pad_get_parent_element(pad))) {
        gst_element_release_request_pad(parent.get(), pad);
    }
}

// Follows a static pad to its peer and returns the element that owns the peer, or nullptr if the
// pad is missing or unlinked. The result carries a reference that the caller must release.
static GstElement* neighbourOf(GstElement* element, const char* padName)
{
    if (!element) {
        return nullptr;
    }
    const auto pad = GstRef<GstPad>::adopt(gst_element_get_static_pad(element, padName));
    const auto peer = GstRef<GstPad>::adopt(pad ? gst_pad_get_peer(pad.get()) : nullptr);
    return peer ? gst_pad_get_parent_element(peer.get()) : nullptr;
}

GstElement* GraphHelper::getBeforeElement(GstElement* element)
{
    return neighbourOf(element, "sink");
}

GstElement* GraphHelper::getAfterElement(GstElement* element)
{
    return neighbourOf(element, "src");
}

// --- Removal and state ---------------------------------------------------------------------

bool GraphHelper::removeElement(GstElement* bin, GstElement** element)
{
    if (!bin || !element || !*element) {
        return true;
    }
    // Locking keeps a state change of the bin from starting the element again between the stop and
    // the removal.
    gst_element_set_locked_state(*element, TRUE);
    // An element must be in NULL before its last reference goes, and the removal below may drop
    // that one.
    gst_element_set_state(*element, GST_STATE_NULL);
    gst_bin_remove(GST_BIN(bin), *element);
    *element = nullptr;
    return true;
}

// Ends the threads of queues, aggregators and sources in a bin, including nested ones, by flushing
// what lies below them and taking them to READY. The elements are first collected with references
// and only then acted on, so an element removed meanwhile by another thread stays valid. No
// flush-stop follows, so the pads below keep refusing data until they are activated again.
void GraphHelper::stopStreamingThreads(GstElement* pipeline)
{
    if (!pipeline || !GST_IS_BIN(pipeline)) {
        return;
    }
    using Elements = std::vector<GstRef<GstElement>>;
    Elements queues;
    Elements sources;
    Elements aggregators;
    walkIterator(
        gst_bin_iterate_recurse(GST_BIN(pipeline)),
        [&](gpointer object) {
            auto* element = GST_ELEMENT(object);
            // A bin runs no thread of its own and its children are visited separately. An element
            // with locked state is managed apart from its bin, for instance one that removeElement
            // is taking out.
            if (!GST_IS_BIN(element) && !gst_element_is_locked_state(element)) {
                GstElementFactory* factory = gst_element_get_factory(element);
                const gchar* name = factory ? gst_plugin_feature_get_name(GST_PLUGIN_FEATURE(factory)) : "";
                // Queues are recognised by factory name, since with both sink and source pads they
                // would fit neither of the other two tests.
                if (g_str_equal(name, "queue") || g_str_equal(name, "queue2") || g_str_equal(name, "multiqueue")) {
                    queues.push_back(GstRef<GstElement>::ref(element));
                } else if (GST_IS_AGGREGATOR(element)) {
                    aggregators.push_back(GstRef<GstElement>::ref(element));
                } else if (element->numsinkpads == 0 && element->numsrcpads > 0) {
                    sources.push_back(GstRef<GstElement>::ref(element));
                }
            }
            return true;
        },
        [&] {
            // When the bin changes during the walk, the iteration starts over. What was gathered
            // so far is dropped, or elements would be listed twice.
            for (auto* list : {&queues, &sources, &aggregators}) {
                list->clear();
            }
            return true;
        });
    // A thread can be held further down, where nothing of its own element reaches it: in a sink
    // waiting for its peer (a network server, a shared-memory reader), in an aggregator waiting
    // for its output thread, or in a blocking probe. Its element's stop would wait for it for
    // ever. Flushing everything below every thread first sends each of them back.
    //
    // The aggregators go first, flushed below and stopped, and only then is anything flushed into
    // them. A flush that reaches a running OpenGL mixer's input frees the frames queued there
    // under that input's lock, and freeing an OpenGL frame waits for the OpenGL thread; that
    // thread may be drawing the mixer's output, waiting for the mixer's lock, which an upstream
    // thread holds while it waits for the same input's lock: all three wait for ever. With the
    // mixer's output thread ended, nothing draws, and its inputs are flushed when it stops.
    auto flushBelow = [](const GstRef<GstElement>& element) {
        gst_element_foreach_src_pad(
            element.get(),
            [](GstElement*, GstPad* pad, gpointer) -> gboolean {
                // A pad's push sends the event to its peer and further downstream; the element
                // itself is not flushed.
                gst_pad_push_event(pad, gst_event_new_flush_start());
                return TRUE;
            },
            nullptr);
    };
    auto stop = [](const GstRef<GstElement>& held) {
        GstElement* element = held.get();
        // An element a source removal took out and down meanwhile stays down: READY would open
        // its device again.
        GST_OBJECT_LOCK(element);
        // Parent and state are read under one lock, so they belong to the same moment.
        const bool running = GST_OBJECT_PARENT(element) && GST_STATE(element) > GST_STATE_READY;
        GST_OBJECT_UNLOCK(element);
        // Asked after the unlock because gst_element_is_locked_state takes the object lock itself.
        if (running && !gst_element_is_locked_state(element)) {
            // Going down to READY deactivates the pads and thereby waits for the element's
            // streaming thread, the wait that the flush before it keeps short.
            gst_element_set_state(element, GST_STATE_READY);
        }
    };
    // A group is flushed below before any of it stops.
    auto flushThenStop = [&](std::initializer_list<Elements*> group) {
        // Two separate passes: were each element stopped right after its own flush, it could wait
        // for a thread held in a part of the graph not yet flushed.
        for (auto* list : group) {
            std::for_each(list->begin(), list->end(), flushBelow);
        }
        for (auto* list : group) {
            std::for_each(list->begin(), list->end(), stop);
        }
    };
    flushThenStop({&aggregators});
    flushThenStop({&queues, &sources});
}

// Removes an element whose bin the caller does not know. With a parent the bin's reference is
// dropped; without one it is the caller's, so the caller must own the reference in that case.
// Either way the pointer is cleared.
bool GraphHelper::removeElement(GstElement** element)
{
    if (!element || !*element) {
        return true;
    }
    if (const auto parent = GstRef<GstObject>::adopt(gst_object_get_parent(GST_OBJECT(*element)))) {
        gst_element_set_locked_state(*element, TRUE);
        gst_element_set_state(*element, GST_STATE_NULL);
        gst_bin_remove(GST_BIN(parent.get()), *element);
    } else {
        gst_element_set_state(*element, GST_STATE_NULL);
        gst_object_unref(*element);
    }
    *element = nullptr;
    return true;
}

bool GraphHelper::changePipelineState(GstElement* element, GstState state)
{
    if (!element) {
        return false;
    }
    return requestAndWait(element, state, "changePipelineState");
}

// Runs the same change in a separate thread but still waits for it, so the caller is blocked as
// long as with changePipelineState; only the thread that makes the GStreamer calls differs.
bool GraphHelper::changePipelineStateByThread(GstElement* element, GstState state)
{
    if (!element) {
        return false;
    }
    auto* record = new StateChangeRecord{element, state, false};
    auto* thread = new VexaThread();
    thread->startThread(1, [](void* data) -> int {
        auto* r = static_cast<StateChangeRecord*>(data);
        if (requestAndWait(r->element, r->state, "changePipelineState")) {
            r->result = true;
        } else {
            HELPER_ERROR("operator()", "failed to change pipeline state %d", static_cast<int>(r->state));
        }
        return 0;
    }, record);
    // Has to come before the result is read and the record freed, since the worker writes to the
    // record until it ends.
    delete thread; // joins
    const bool result = record->result;
    delete record;
    return result;
}

// Has the signature of a thread function and returns 0 in every case, so a missing directory or
// bin shows only in the log or not at all. The record stays with the caller.
int GraphHelper::generateGraphDotFile(void* param)
{
    auto* record = static_cast<GraphDotFileParam*>(param);
    const char* dir = g_getenv("GST_DEBUG_DUMP_DOT_DIR");
    if (dir) {
        HELPER_LOG(LOG_LEVEL_DEBUG, "generateGraphDotFile", "generate pipeline dot file [location: %s", dir);
        if (record && record->bin) {
            // Without a file name the dump is called "graph", so a second unnamed dump overwrites
            // the first.
            gst_debug_bin_to_dot_file(GST_BIN(record->bin), GST_DEBUG_GRAPH_SHOW_ALL,
                                      record->fileName ? record->fileName : "graph");
        }
    } else {
        HELPER_ERROR("generateGraphDotFile", "GST_DEBUG_DUMP_DOT_DIR environment variable not set");
    }
    return 0;
}

// The main thread is the one the application object lives in. Before that object exists the answer
// is false for every thread.
bool GraphHelper::isMainThread()
{
    QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

// Feeds a buffer to an appsrc without its timestamps. The copy has its own metadata, so clearing
// the times leaves the caller's buffer as it was, while the picture memory is normally shared and
// not duplicated.
void GraphHelper::pushUnstampedCopy(GstElement* appsrc, GstBuffer* buffer, GstCaps* caps)
{
    // The caps go first, so that the appsrc describes the new buffer correctly if the format has
    // changed.
    followAppsrcCaps(appsrc, caps);
    GstBuffer* copy = gst_buffer_copy(buffer);
    GST_BUFFER_PTS(copy) = GST_CLOCK_TIME_NONE;
    GST_BUFFER_DTS(copy) = GST_CLOCK_TIME_NONE;
    GstFlowReturn ret = GST_FLOW_OK;
    g_signal_emit_by_name(appsrc, "push-buffer", copy, &ret);
    // The "push-buffer" signal takes a reference of its own, unlike gst_app_src_push_buffer, so
    // the copy is still ours to release.
    gst_buffer_unref(copy);
}

// Describes raw frames, for instance 1920 by 1080 at 30/1, to the appsrc. A null appsrc is
// accepted: the caps are built and dropped, and the result is true.
bool GraphHelper::setAppsrcRawVideoCaps(GstElement* appsrc, VIDEO_FORMAT format, const QSize& size, int rateN,
                                        int rateD)
{
    // The temporary holding the format name lives until the end of this statement, long enough for
    // the caps to copy the text.
    const auto caps = GstRef<GstCaps>::adopt(gst_caps_new_simple(
        "video/x-raw", "format", G_TYPE_STRING, getVideoFormatName(format).toUtf8().constData(), "width", G_TYPE_INT,
        size.width(), "height", G_TYPE_INT, size.height(), "framerate", GST_TYPE_FRACTION, rateN, rateD, nullptr));
    if (!caps) {
        HELPER_ERROR("setAppsrcRawVideoCaps", "failed to create caps");
        return false;
    }
    if (appsrc) {
        g_object_set(appsrc, "caps", caps.get(), nullptr);
    }
    return true;
}

// Sets the caps only when they differ from the current ones, so calling it for each buffer does
// not renew an unchanged format.
void GraphHelper::followAppsrcCaps(GstElement* appsrc, GstCaps* caps)
{
    if (!appsrc || !caps) {
        return;
    }
    GstCaps* held = nullptr;
    g_object_get(appsrc, "caps", &held, nullptr);
    // g_object_get handed out a reference, or null when no caps were set; adopting it releases it
    // on return.
    const auto current = GstRef<GstCaps>::adopt(held);
    if (!current || !gst_caps_is_equal(current.get(), caps)) {
        g_object_set(appsrc, "caps", caps, nullptr);
    }
}
