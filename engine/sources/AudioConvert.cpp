// Audio conversion bin with the channel merge (see AudioConvert.h).
#include "AudioConvert.h"

#include "GraphHelper.h"
#include "GstRef.h"
#include "VexaGstLog.h"

namespace {
const char* kTag = "AudioConvert";
}

// The steps are fixed here by comparing both sides. Six channels at 48000 to two at 44100 in the
// same format need a merge (6 > 2), a format step (6 differs from 2) and a rate step. At least one
// step must apply, since constructBin fails on a bin with no elements.
AudioConvert::AudioConvert(AUDIO_FORMAT inFormat, int inRate, int inChannels, AUDIO_FORMAT outFormat, int outRate,
                           int outChannels)
    : m_input(inFormat, inRate, inChannels), m_output(outFormat, outRate, outChannels),
      m_formatStep(inFormat != outFormat || inChannels != outChannels), m_rateStep(inRate != outRate),
      m_merge(inChannels > 2)
{
    VEXA_LOG(kTag, LOG_LEVEL_DEBUG, "input: %s, %d, %d  -->  output: %s, %d, %d",
             GraphHelper::getAudioFormatName(inFormat).toUtf8().constData(), inRate, inChannels,
             GraphHelper::getAudioFormatName(outFormat).toUtf8().constData(), outRate, outChannels);
}

AudioConvert::~AudioConvert()
{
    // The signal handlers hold a bare pointer to this object, so they go before anything else.
    disconnectSplitter();
    if (!m_bin) {
        return;
    }
    const auto parent = GstRef<GstObject>::adopt(gst_object_get_parent(GST_OBJECT(m_bin)));
    if (!parent) {
        // Without a parent nobody else will release the bin, so it is dropped here.
        gst_object_unref(m_bin);
    } else {
        // A bin still linked belongs to a running branch: its owner takes it out.
        if (!GraphHelper::checkElementHasPadLinked(m_bin, "src") && !GraphHelper::checkElementHasPadLinked(m_bin, "sink")) {
            // Locking keeps a state change of the parent from starting the bin again between the
            // next two calls. The bin must be in NULL before removal, because that may release its
            // last reference.
            gst_element_set_locked_state(m_bin, TRUE);
            gst_element_set_state(m_bin, GST_STATE_NULL);
            gst_bin_remove(GST_BIN(parent.get()), m_bin);
        }
    }
    m_bin = nullptr;
}

bool AudioConvert::connectToAudioConvert(GstElement* pipeline, GstElement* upstream, GstElement** out)
{
    auto fail = [this](const char* message) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "%s", message);
        // With a merge the outcome is known only when deinterleave has shown its channels, so the
        // pad callbacks send the signal. A failure at this stage is then reported by the return
        // value alone.
        if (!m_merge) {
            Q_EMIT connectAudioConvertStatus(false);
        }
        return false;
    };
    if (!constructBin()) {
        return fail("failed to create audio convert bin");
    }
    if (!gst_bin_add(GST_BIN(pipeline), m_bin)) {
        gst_object_unref(m_bin);
        m_bin = nullptr;
        return fail("failed to add audio convert bin");
    }
    if (!gst_element_link(upstream, m_bin)) {
        return fail("failed to link to audio convert bin");
    }
    // An element added to a running pipeline does not take on its state by itself; without this
    // the bin would block the audio.
    if (!gst_element_sync_state_with_parent(m_bin)) {
        return fail("failed to sync state");
    }
    *out = m_bin;
    // Without a merge all pads exist already, so success is signalled here, before the method
    // returns and after the output pointer is set.
    if (!m_merge) {
        Q_EMIT connectAudioConvertStatus(true);
    }
    return true;
}

bool AudioConvert::removeGraph()
{
    // Must come before m_splitter is cleared, as the handlers are disconnected through it. Both
    // pointers are only borrowed from the bin.
    disconnectSplitter();
    m_mixer = nullptr;
    m_splitter = nullptr;
    GraphHelper::removeElement(&m_bin);
    return true;
}

// Builds the chain in a fixed order: merge, audioconvert, audioresample, caps filter, leaving out
// what is not needed. "first" stays at the head and "last" moves along; they become the bin's
// "sink" and "src". For six channels at 48000 to two at 44100 the head is deinterleave and the end
// is the caps filter.
bool AudioConvert::constructBin()
{
    m_bin = gst_bin_new(nullptr);
    if (!m_bin) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to create audio convert bin");
        return false;
    }
    GstElement* first = nullptr;
    GstElement* last = nullptr;
    // Dropping the bin frees the elements in it, so the handlers are disconnected while the
    // splitter still exists and the borrowed pointers are cleared afterwards.
    auto fail = [this](const char* message) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "%s", message);
        disconnectSplitter();
        gst_object_unref(m_bin);
        m_bin = nullptr;
        m_mixer = nullptr;
        m_splitter = nullptr;
        return false;
    };
    if (m_merge && !addChannelMerge(&first, &last)) {
        return fail("failed to add channel merge");
    }
    if (m_formatStep) {
        if (!linkToElement("audioconvert", &last)) {
            return fail("failed to add audio convert");
        }
        // The head is set only if no earlier step has done so; after a merge it remains the
        // deinterleave element.
        if (!first) {
            first = last;
        }
    }
    if (m_rateStep) {
        if (!linkToElement("audioresample", &last)) {
            return fail("failed to add audio resample");
        }
        if (!first) {
            first = last;
        }
    }
    // The converters accept many output formats, so the caps filter is what forces them to produce
    // the requested one.
    if (m_formatStep || m_rateStep) {
        if (!linkToElement("capsfilter", &last)) {
            return fail("failed to add capsfilter");
        }
        if (!setCaps(m_output, last)) {
            return fail("failed to set caps");
        }
    }
    // If no step applied, "first" is still null and building fails here.
    if (!first || !GraphHelper::addStaticGhostPadToBin(m_bin, first, "sink", "sink")) {
        return fail("failed to add ghost sink pad");
    }
    if (!last || !GraphHelper::addStaticGhostPadToBin(m_bin, last, "src", "src")) {
        return fail("failed to add ghost src pad");
    }
    // The bin stays floating: the pipeline takes it over when it is added.
    return true;
}

bool AudioConvert::linkToElement(const char* factory, GstElement** last)
{
    GstElement* element = gst_element_factory_make(factory, nullptr);
    if (!element || !gst_bin_add(GST_BIN(m_bin), element)) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to add %s", factory);
        return false;
    }
    // A null "last" marks the start of the chain, so the element is only added. "last" moves on
    // only after the link has worked.
    if (*last && !gst_element_link(*last, element)) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to link to %s", factory);
        return false;
    }
    *last = element;
    return true;
}

bool AudioConvert::setCaps(const AudioInfo& info, GstElement* capsfilter)
{
    const QByteArray format = GraphHelper::getAudioFormatName(info.format).toUtf8();
    GstCaps* caps = gst_caps_new_simple("audio/x-raw", "format", G_TYPE_STRING, format.constData(), "rate",
                                        G_TYPE_INT, info.sampleRate, "channels", G_TYPE_INT, info.channels, nullptr);
    if (!caps) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to create caps");
        return false;
    }
    g_object_set(capsfilter, "caps", caps, nullptr);
    // The filter holds its own reference after the property is set, so this one is released.
    gst_caps_unref(caps);
    return true;
}

bool AudioConvert::addChannelMerge(GstElement** first, GstElement** last)
{
    GstElement* splitter = gst_element_factory_make("deinterleave", nullptr);
    if (!splitter || !gst_bin_add(GST_BIN(m_bin), splitter)) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to add deinterleave");
        return false;
    }
    // The mixer adds the separated channels together into one stream.
    GstElement* mixer = gst_element_factory_make("audiomixer", nullptr);
    if (!mixer || !gst_bin_add(GST_BIN(m_bin), mixer)) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to add audiomixer");
        return false;
    }
    GstElement* filter = gst_element_factory_make("capsfilter", nullptr);
    if (!filter || !gst_bin_add(GST_BIN(m_bin), filter)) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to add audiomixer capsfilter");
        return false;
    }
    const QByteArray format = GraphHelper::getAudioFormatName(m_input.format).toUtf8();
    // The sum is held to one channel in the input's format and rate; the later steps turn it into
    // the output's. Six channels thus become one, which audioconvert spreads over two.
    GstCaps* caps = gst_caps_new_simple("audio/x-raw", "format", G_TYPE_STRING, format.constData(), "rate",
                                        G_TYPE_INT, m_input.sampleRate, "channels", G_TYPE_INT, 1, nullptr);
    g_object_set(filter, "caps", caps, nullptr);
    gst_caps_unref(caps);
    if (!gst_element_link(mixer, filter)) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to link audiomixer to audiomixer capsfilter");
        return false;
    }
    // Set before the handlers are connected, because disconnectSplitter does nothing without it.
    m_splitter = splitter;
    m_padAddedHandler = g_signal_connect(splitter, "pad-added", G_CALLBACK(channelMergePadAdded), this);
    if (m_padAddedHandler == 0) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to listen pad-added");
        return false;
    }
    m_noMorePadsHandler = g_signal_connect(splitter, "no-more-pads", G_CALLBACK(channelMergeNoMorePad), this);
    if (m_noMorePadsHandler == 0) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to listen no-more-pads");
        disconnectSplitter();
        return false;
    }
    // channelMergePadAdded links to this mixer. It is set in time, since deinterleave adds its
    // source pads only once the stream's caps reach it.
    m_mixer = mixer;
    *first = splitter;
    *last = filter;
    return true;
}

void AudioConvert::disconnectSplitter()
{
    if (m_splitter) {
        if (m_padAddedHandler) {
            g_signal_handler_disconnect(m_splitter, m_padAddedHandler);
        }
        if (m_noMorePadsHandler) {
            g_signal_handler_disconnect(m_splitter, m_noMorePadsHandler);
        }
    }
    // Clearing the ids makes repeated calls harmless: the callbacks, removeGraph and the
    // destructor may each come through here.
    m_padAddedHandler = 0;
    m_noMorePadsHandler = 0;
}

void AudioConvert::channelMergePadAdded(GstElement* splitter, GstPad* pad, void* data)
{
    (void)splitter;
    auto* self = static_cast<AudioConvert*>(data);
    // Disconnecting first makes sure that no-more-pads cannot report success after a channel has
    // failed.
    auto fail = [self](const char* message) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "%s", message);
        self->disconnectSplitter();
        Q_EMIT self->connectAudioConvertStatus(false);
    };
    // Each channel needs its own queue: deinterleave pushes the channels one after another from
    // one thread, while the mixer waits for data on all its inputs. Without queues the first
    // channel would block the rest. Six channels give six queues.
    GstElement* queue = gst_element_factory_make("queue", nullptr);
    if (!queue || !gst_bin_add(GST_BIN(self->m_bin), queue)) {
        fail("failed to add queue");
        return;
    }
    const auto queueSink = GstRef<GstPad>::adopt(gst_element_get_static_pad(queue, "sink"));
    const bool linked = queueSink && gst_pad_link(pad, queueSink.get()) == GST_PAD_LINK_OK;
    if (!linked) {
        fail("failed to link deinterleave to queue");
        return;
    }
    // The link requests a new input pad from the mixer for this channel.
    if (!gst_element_link(queue, self->m_mixer)) {
        fail("failed to link queue to audiomixer");
        return;
    }
    // The queue joins a bin that is already active and has to be brought to its state, or the
    // channel's data would stop there.
    if (!gst_element_sync_state_with_parent(queue)) {
        fail("failed to sync state");
    }
}

void AudioConvert::channelMergeNoMorePad(GstElement* splitter, void* data)
{
    (void)splitter;
    auto* self = static_cast<AudioConvert*>(data);
    // Every channel has its queue by now, so the handlers are no longer needed, and success is
    // reported once.
    self->disconnectSplitter();
    Q_EMIT self->connectAudioConvertStatus(true);
}
