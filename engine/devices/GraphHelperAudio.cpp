// Audio bins: the conversion every audio branch passes before the audio mixer (S16LE, the
// mixer's channel count and rate) and the effect chain (pitch and echo) of an audio source.
#include "GraphHelper.h"

#include <algorithm>
#include <atomic>
#include <deque>
#include <memory>
#include <mutex>

#include <gst/audio/audio.h>

#include "AudioDevice.h"
#include "VexaGstLog.h"

namespace {
const char* kTag = "GraphHelper";
constexpr unsigned long long kMaxEchoDelay = 1000000000ULL; // one second, in nanoseconds

// The pitch stage holds audio back until it has a full analysis window: up to about 115 ms
// with 10 ms blocks at any pitch (measured from 0.1 to 10). What the stage reports as its
// latency must cover that plus one input block, so that a live mixer waits for it.
constexpr GstClockTime kEffectLatency = 150 * GST_MSECOND;

// A live capture stamps its blocks from the clock when it reads them, so their times wander by
// a few ms around the samples' own count, and by tens of ms after a stall (blocks read in a
// burst get nearly the same time). Stamps of the stage's output follow the count of samples
// from an anchor; a new anchor is taken where the input marks a break, or where its times have
// stayed this far from the count for a second (a clock running at another rate).
constexpr GstClockTime kEffectDrift = 20 * GST_MSECOND;
// At the end of its stream the stage pushes out what it holds by feeding itself silence; away
// from pitch 1 the last few ms of the real audio do not come out and its last block has a run
// of exact zeros near its end (up to about 16 ms). That padding is cut, up to this much: a
// mixer that takes the next block of the branch lays it right behind, where silence would
// otherwise be heard. (More than the mixer's alignment tolerance of 40 ms would shift the
// branch in time.)
constexpr GstClockTime kEffectTailCut = 30 * GST_MSECOND;

// Time keeping of the pitch stage. The stage stamps what it gives out from its own count, it
// reports a latency that grows with the running time, and it marks its first block as a break;
// in a live branch joined late a mixer would drop its audio or take each switch for a break.
// It gives out as many samples as it takes in (held back, never stretched), so its output is
// stamped here from its input: the n-th sample out gets the time of the n-th sample in, counted
// from the anchor in force, and a block out is a break only where the input had one.
struct EffectTiming {
    struct Anchor {
        guint64 first; // index of the sample the anchor stamps
        GstClockTime time;
        bool discont;
    };
    std::mutex lock;
    std::deque<Anchor> anchors; // the one in force, then those the output has not reached
    guint64 samplesIn = 0;
    guint64 samplesOut = 0;
    guint64 driftFrom = G_MAXUINT64; // where the input's times left the count, or none
    bool draining = false;           // the stream ended: what comes out is the stage's rest
    int rate = 0;
    int frameBytes = 0;

    void reset()
    {
        anchors.clear();
        samplesIn = 0;
        samplesOut = 0;
        driftFrom = G_MAXUINT64;
        draining = false;
    }
    static GstClockTime at(const Anchor& anchor, guint64 index, int rate)
    {
        return anchor.time + gst_util_uint64_scale_int(index - anchor.first, GST_SECOND, rate);
    }
};
using EffectTimingRef = std::shared_ptr<EffectTiming>;

void releaseTiming(gpointer data)
{
    delete static_cast<EffectTimingRef*>(data);
}

EffectTiming* timingOf(gpointer data)
{
    return static_cast<EffectTimingRef*>(data)->get();
}

GstPadProbeReturn effectInput(GstPad* pad, GstPadProbeInfo* info, gpointer data)
{
    (void)pad;
    EffectTiming* timing = timingOf(data);
    if (GST_PAD_PROBE_INFO_TYPE(info) & (GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM | GST_PAD_PROBE_TYPE_EVENT_FLUSH)) {
        GstEvent* event = GST_PAD_PROBE_INFO_EVENT(info);
        // The stage drops what it holds on these; so does its time keeping.
        if (GST_EVENT_TYPE(event) == GST_EVENT_SEGMENT || GST_EVENT_TYPE(event) == GST_EVENT_FLUSH_STOP) {
            std::lock_guard<std::mutex> locker(timing->lock);
            timing->reset();
        } else if (GST_EVENT_TYPE(event) == GST_EVENT_EOS) {
            std::lock_guard<std::mutex> locker(timing->lock);
            timing->draining = true;
        } else if (GST_EVENT_TYPE(event) == GST_EVENT_CAPS) {
            GstCaps* caps = nullptr;
            gst_event_parse_caps(event, &caps);
            GstAudioInfo audio;
            if (caps && gst_audio_info_from_caps(&audio, caps)) {
                std::lock_guard<std::mutex> locker(timing->lock);
                timing->rate = GST_AUDIO_INFO_RATE(&audio);
                timing->frameBytes = GST_AUDIO_INFO_BPF(&audio);
            }
        }
        return GST_PAD_PROBE_OK;
    }
    GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
    std::lock_guard<std::mutex> locker(timing->lock);
    if (timing->rate <= 0 || timing->frameBytes <= 0) {
        return GST_PAD_PROBE_OK;
    }
    const GstClockTime pts = GST_BUFFER_PTS(buffer);
    const bool discont = GST_BUFFER_IS_DISCONT(buffer) != FALSE;
    if (GST_CLOCK_TIME_IS_VALID(pts)) {
        if (timing->anchors.empty() || (discont && timing->samplesIn > 0)) {
            timing->anchors.push_back({timing->samplesIn, pts, discont && timing->samplesIn > 0});
            timing->driftFrom = G_MAXUINT64;
        } else {
            const GstClockTime expected = EffectTiming::at(timing->anchors.back(), timing->samplesIn, timing->rate);
            const GstClockTime distance = pts > expected ? pts - expected : expected - pts;
            if (distance <= kEffectDrift) {
                timing->driftFrom = G_MAXUINT64;
            } else if (timing->driftFrom == G_MAXUINT64) {
                timing->driftFrom = timing->samplesIn;
            } else if (timing->samplesIn - timing->driftFrom >= static_cast<guint64>(timing->rate)) {
                timing->anchors.push_back({timing->samplesIn, pts, false});
                timing->driftFrom = G_MAXUINT64;
            }
        }
    }
    timing->samplesIn += gst_buffer_get_size(buffer) / static_cast<guint>(timing->frameBytes);
    return GST_PAD_PROBE_OK;
}

// How many frames at the end of a (32-bit float) block of the stage's rest to cut: from the
// first run of exact zeros of at least a millisecond (where the real audio ran out; what the
// stage makes of the padding after it is not audio of the branch) to the end, when that is
// within the limit; else the exact zeros at the very end, up to the limit.
guint64 paddedTailFrames(GstBuffer* buffer, int frameBytes, int rate, guint64 limit)
{
    GstMapInfo map;
    if (!gst_buffer_map(buffer, &map, GST_MAP_READ)) {
        return 0;
    }
    const auto* samples = reinterpret_cast<const float*>(map.data);
    const guint64 width = static_cast<guint64>(frameBytes) / sizeof(float);
    const guint64 frames = map.size / static_cast<gsize>(frameBytes);
    const auto silent = [&](guint64 frame) {
        for (guint64 c = 0; c < width; ++c) {
            if (samples[frame * width + c] != 0.0F) {
                return false;
            }
        }
        return true;
    };
    const guint64 minimumRun = static_cast<guint64>(std::max(1, rate / 1000));
    guint64 cut = 0;
    guint64 run = 0;
    for (guint64 frame = 0; frame < frames; ++frame) {
        run = silent(frame) ? run + 1 : 0;
        if (run == minimumRun) {
            cut = frames - (frame + 1 - run);
            break;
        }
    }
    if (cut > limit) {
        cut = 0;
        while (cut < frames && cut < limit && silent(frames - cut - 1)) {
            ++cut;
        }
    }
    gst_buffer_unmap(buffer, &map);
    return cut;
}

GstPadProbeReturn effectOutput(GstPad* pad, GstPadProbeInfo* info, gpointer data)
{
    EffectTiming* timing = timingOf(data);
    if (GST_PAD_PROBE_INFO_TYPE(info) & GST_PAD_PROBE_TYPE_QUERY_UPSTREAM) {
        GstQuery* query = GST_PAD_PROBE_INFO_QUERY(info);
        if (GST_QUERY_TYPE(query) != GST_QUERY_LATENCY) {
            return GST_PAD_PROBE_OK;
        }
        // Upstream's latency and the stage's own hold, in place of the stage's answer.
        GstElement* element = gst_pad_get_parent_element(pad);
        GstPad* sink = element ? gst_element_get_static_pad(element, "sink") : nullptr;
        const bool answered = sink && gst_pad_peer_query(sink, query);
        if (sink) {
            gst_object_unref(sink);
        }
        if (element) {
            gst_object_unref(element);
        }
        if (!answered) {
            return GST_PAD_PROBE_DROP;
        }
        gboolean live = FALSE;
        GstClockTime min = 0;
        GstClockTime max = GST_CLOCK_TIME_NONE;
        gst_query_parse_latency(query, &live, &min, &max);
        gst_query_set_latency(query, live, min + kEffectLatency,
                              GST_CLOCK_TIME_IS_VALID(max) ? max + kEffectLatency : max);
        return GST_PAD_PROBE_HANDLED;
    }
    GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
    std::lock_guard<std::mutex> locker(timing->lock);
    if (timing->rate <= 0 || timing->frameBytes <= 0 || timing->anchors.empty()) {
        return GST_PAD_PROBE_OK;
    }
    guint64 count = gst_buffer_get_size(buffer) / static_cast<guint>(timing->frameBytes);
    if (timing->draining && count > 0) {
        const guint64 zeros = paddedTailFrames(buffer, timing->frameBytes, timing->rate,
                                               gst_util_uint64_scale_int(kEffectTailCut, timing->rate, GST_SECOND));
        if (zeros >= count) {
            return GST_PAD_PROBE_DROP;
        }
        if (zeros > 0) {
            buffer = gst_buffer_make_writable(buffer);
            gst_buffer_resize(buffer, 0, static_cast<gssize>((count - zeros) * static_cast<guint64>(timing->frameBytes)));
            GST_PAD_PROBE_INFO_DATA(info) = buffer;
            count -= zeros;
        }
    }
    bool discont = false;
    while (timing->anchors.size() > 1 && timing->anchors[1].first <= timing->samplesOut) {
        timing->anchors.pop_front();
        discont = discont || timing->anchors.front().discont;
    }
    const GstClockTime start = EffectTiming::at(timing->anchors.front(), timing->samplesOut, timing->rate);
    timing->samplesOut += count;
    buffer = gst_buffer_make_writable(buffer);
    GST_BUFFER_PTS(buffer) = start;
    GST_BUFFER_DTS(buffer) = GST_CLOCK_TIME_NONE;
    GST_BUFFER_DURATION(buffer) = gst_util_uint64_scale_int(count, GST_SECOND, timing->rate);
    if (discont) {
        GST_BUFFER_FLAG_SET(buffer, GST_BUFFER_FLAG_DISCONT);
    } else {
        GST_BUFFER_FLAG_UNSET(buffer, GST_BUFFER_FLAG_DISCONT);
    }
    GST_PAD_PROBE_INFO_DATA(info) = buffer;
    return GST_PAD_PROBE_OK;
}

// Stamps the pitch stage's output from its input and reports its latency.
void keepEffectTime(GstElement* pitch)
{
    auto timing = std::make_shared<EffectTiming>();
    GstPad* sink = gst_element_get_static_pad(pitch, "sink");
    GstPad* src = gst_element_get_static_pad(pitch, "src");
    if (sink) {
        gst_pad_add_probe(sink,
                          // Flushes reach a probe only when it asks for them.
                          static_cast<GstPadProbeType>(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM |
                                                       GST_PAD_PROBE_TYPE_EVENT_FLUSH),
                          effectInput, new EffectTimingRef(timing), releaseTiming);
        gst_object_unref(sink);
    }
    if (src) {
        gst_pad_add_probe(src,
                          static_cast<GstPadProbeType>(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_QUERY_UPSTREAM),
                          effectOutput, new EffectTimingRef(timing), releaseTiming);
        gst_object_unref(src);
    }
}

GstElement* makeAndAdd(GstElement* bin, const char* factory)
{
    GstElement* element = gst_element_factory_make(factory, nullptr);
    if (element && !gst_bin_add(GST_BIN(bin), element)) {
        element = nullptr;
    }
    return element;
}

// A caps filter added to the bin and given the caps (taken over); null when it cannot be made.
GstElement* addCapsFilter(GstElement* bin, GstCaps* caps)
{
    GstElement* filter = makeAndAdd(bin, "capsfilter");
    if (filter) {
        g_object_set(filter, "caps", caps, nullptr);
    }
    gst_caps_unref(caps);
    return filter;
}
} // namespace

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
    GstElement* formatFilter = addCapsFilter(bin, gst_caps_new_simple("audio/x-raw", "channels", G_TYPE_INT, channels,
                                                                     "format", G_TYPE_STRING, "S16LE", nullptr));
    if (!formatFilter) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to create capsfilter element");
        return false;
    }
    GstElement* resample = makeAndAdd(bin, "audioresample");
    if (!resample) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to create audio resample element");
        return false;
    }
    GstElement* rateFilter = addCapsFilter(bin, gst_caps_new_simple("audio/x-raw", "rate", G_TYPE_INT, rate, nullptr));
    if (!rateFilter) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to create capsfilter element");
        return false;
    }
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
    gst_element_add_pad(bin, gst_ghost_pad_new("sink", sink));
    gst_element_add_pad(bin, gst_ghost_pad_new("src", src));
    gst_object_unref(sink);
    gst_object_unref(src);
    gst_element_sync_state_with_parent(bin);
    return true;
}

bool GraphHelper::createConvertAudioBin(GstElement** bin, int rate, int channels, bool queue)
{
    QList<ElementDescriptor> list;
    if (queue) {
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
    echoDescriptor.addProperty(QStringLiteral("max-delay"), kMaxEchoDelay);
    list.append(echoDescriptor);
    list.append(ElementDescriptor(QStringLiteral("audioconvert")));
    ElementDescriptor filter(QStringLiteral("capsfilter"));
    filter.addProperty(QStringLiteral("caps"), "audio/x-raw, format=S16LE");
    list.append(filter);
    if (!createTransformBin(bin, list)) {
        return false;
    }
    keepEffectTime(list.at(1).getElement());
    if (pitch) {
        *pitch = list.at(1).getElement();
    }
    if (echo) {
        *echo = list.at(2).getElement();
    }
    return true;
}

QString GraphHelper::monitorSinkFactory()
{
    // -1 not asked yet, 0 no service, 1 service.
    static std::atomic<int> s_service{-1};
    const std::shared_ptr<AudioSystemBackend> backend = AudioSystemBackend::instance();
    const int service = backend && backend->serviceAvailable() ? 1 : 0;
    if (s_service.exchange(service) != service) {
        if (service) {
            VEXA_LOG(kTag, LOG_LEVEL_INFO, "the audio service answers: sound monitors play");
        } else {
            VEXA_LOG(kTag, LOG_LEVEL_WARNING, "no audio service: sound monitors are silent until it answers");
        }
    }
    return service ? getPlatformElementName(QStringLiteral("osxaudiosink")) : QStringLiteral("fakesink");
}

void GraphHelper::setMonitorVolume(GstElement* sink, double volume)
{
    if (sink && g_object_class_find_property(G_OBJECT_GET_CLASS(sink), "volume")) {
        g_object_set(sink, "volume", volume, nullptr);
    }
}
