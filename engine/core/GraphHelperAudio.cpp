// Audio bins: the conversion every audio branch passes before the audio mixer (S16LE, the
// mixer's channel count and rate) and the effect chain (pitch and echo) of an audio source.
#include "GraphHelper.h"

#include "VexaGstLog.h"

namespace {
const char* kTag = "GraphHelper";
constexpr unsigned long long kMaxEchoDelay = 1000000000ULL; // one second, in nanoseconds

// Makes an element with an automatic name and hands it to the bin, which owns it from then on:
// callers use the returned pointer without releasing it. Null means that either the creation or
// the adding failed.
GstElement* makeAndAdd(GstElement* bin, const char* factory)
{
    GstElement* element = gst_element_factory_make(factory, nullptr);
    if (element && !gst_bin_add(GST_BIN(bin), element)) {
        element = nullptr;
    }
    return element;
}
} // namespace

// Fills a bin the caller has already made. A failure part way leaves the elements added so far
// inside the bin, so the caller has to discard it as a whole.
bool GraphHelper::createConvertAudioBin(GstElement* bin, int rate, int channels)
{
    if (!bin) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to create audioconvert element");
        return false;
    }
    GstElement* convert = makeAndAdd(bin, "audioconvert");
    if (!convert) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to create audioconvert element");
        return false;
    }
    GstElement* formatFilter = makeAndAdd(bin, "capsfilter");
    if (!formatFilter) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to create capsfilter element");
        return false;
    }
    // Only format and channel count are fixed here. audioconvert cannot change the rate, so a rate
    // in these caps would refuse input of any other rate before audioresample could convert it.
    GstCaps* formatCaps = gst_caps_new_simple("audio/x-raw", "channels", G_TYPE_INT, channels, "format",
                                              G_TYPE_STRING, "S16LE", nullptr);
    g_object_set(formatFilter, "caps", formatCaps, nullptr);
    // The property keeps its own reference to the caps, so the local one is released.
    gst_caps_unref(formatCaps);
    GstElement* resample = makeAndAdd(bin, "audioresample");
    if (!resample) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to create audio resample element");
        return false;
    }
    GstElement* rateFilter = makeAndAdd(bin, "capsfilter");
    if (!rateFilter) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to create capsfilter element");
        return false;
    }
    GstCaps* rateCaps = gst_caps_new_simple("audio/x-raw", "rate", G_TYPE_INT, rate, nullptr);
    g_object_set(rateFilter, "caps", rateCaps, nullptr);
    gst_caps_unref(rateCaps);
    if (!gst_element_link_many(convert, formatFilter, resample, rateFilter, nullptr)) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to link to audio resample element");
        return false;
    }
    GstPad* sink = gst_element_get_static_pad(convert, "sink");
    if (!sink) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to get sink pad");
        return false;
    }
    GstPad* src = gst_element_get_static_pad(rateFilter, "src");
    if (!src) {
        gst_object_unref(sink);
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to get src pad");
        return false;
    }
    // Ghost pads make the two ends of the chain linkable from outside the bin. The bin takes over
    // each new ghost pad, which holds its target itself, so the references fetched above can go.
    gst_element_add_pad(bin, gst_ghost_pad_new("sink", sink));
    gst_element_add_pad(bin, gst_ghost_pad_new("src", src));
    gst_object_unref(sink);
    gst_object_unref(src);
    // A bin put into a pipeline that is already running has to catch up with its parent's state,
    // or it would not process data. The result is ignored: a bin without a parent still counts as
    // built.
    gst_element_sync_state_with_parent(bin);
    return true;
}

// Describes the same chain as a descriptor list and leaves creating and linking to
// createTransformBin. For 48000 and 2 the caps read "audio/x-raw, channels=2, format=S16LE" and
// then "audio/x-raw, rate=48000".
bool GraphHelper::createConvertAudioBin(GstElement** bin, int rate, int channels, bool queue)
{
    QList<ElementDescriptor> list;
    if (queue) {
        // Placed first, the queue runs the whole conversion on a streaming thread of its own.
        list.append(ElementDescriptor(QStringLiteral("queue")));
    }
    list.append(ElementDescriptor(QStringLiteral("audioconvert")));
    ElementDescriptor formatFilter(QStringLiteral("capsfilter"));
    formatFilter.addProperty(QStringLiteral("caps"),
                             QStringLiteral("audio/x-raw, channels=%1, format=S16LE").arg(channels).toUtf8().constData());
    list.append(formatFilter);
    list.append(ElementDescriptor(QStringLiteral("audioresample")));
    ElementDescriptor rateFilter(QStringLiteral("capsfilter"));
    rateFilter.addProperty(QStringLiteral("caps"), QStringLiteral("audio/x-raw, rate=%1").arg(rate).toUtf8().constData());
    list.append(rateFilter);
    return createTransformBin(bin, list);
}

bool GraphHelper::createSonicfxBin(GstElement** bin, GstElement** pitch, GstElement** echo)
{
    QList<ElementDescriptor> list;
    list.append(ElementDescriptor(QStringLiteral("audioconvert")));
    list.append(ElementDescriptor(QStringLiteral("pitch")));
    ElementDescriptor echoDescriptor(QStringLiteral("audioecho"));
    // The element refuses a new max-delay once it is paused or playing, so the upper limit is set
    // while building; the echo's delay can later vary below it.
    echoDescriptor.addProperty(QStringLiteral("max-delay"), kMaxEchoDelay);
    list.append(echoDescriptor);
    // audioecho works on floating-point samples, so the chain converts before the effects and
    // again after them to get back to S16LE.
    list.append(ElementDescriptor(QStringLiteral("audioconvert")));
    ElementDescriptor filter(QStringLiteral("capsfilter"));
    filter.addProperty(QStringLiteral("caps"), "audio/x-raw, format=S16LE");
    list.append(filter);
    if (!createTransformBin(bin, list)) {
        return false;
    }
    // Positions 1 and 2 follow from the order of the appends above: an element inserted earlier in
    // the list would shift them. Both outputs are optional and are written only after the bin was
    // built.
    if (pitch) {
        *pitch = list.at(1).getElement();
    }
    if (echo) {
        *echo = list.at(2).getElement();
    }
    return true;
}
