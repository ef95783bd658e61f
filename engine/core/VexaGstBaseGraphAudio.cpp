// The audio of a graph: the audio mixer every sound leaves through, audio capture sources
// joining and leaving it, the per-source audio controls (monitor, volume, mute, delay, pitch,
// echo, levels, effect bin) and the re-link of the monitors when the default output changes.
//
//   audiotestsrc (silence, live) -> capsfilter ─┐
//   source branch -> (convert bin) ─────────────┼─> audiomixer -> audioconvert -> capsfilter
//   ...                                          ┘      (rate, channels) -> audio tee (base graph)
//
//   attach:  caller: branch built (createGraph) ──ready──> worker: linked to the mixer, synced,
//            listed, reported (addSourceStatus or the completion lock)
//   detach:  blocking probe in front of the mixer pad (after an end of stream when the device
//            is still there) -> removal worker (shared with the video mixer)
//   default output changed: ids collected under the source list, then one re-link at a time,
//            m_reconnectLock held from its start until its completion (or given back at once
//            when it cannot start)
#include <QThread>
#include <functional>

#include "AudioCaptureSource.h"
#include "AudioControl.h"
#include "AudioDevice.h"
#include "FilmSource.h"
#include "GraphHelper.h"
#include "GstRef.h"
#include "MediaSource.h"
#include "UriMediaSource.h"
#include "VexaGstBaseGraph.h"
#include "VexaGstDevice.h"
#include "VexaGstDeviceMonitor.h"
#include "VexaGstLog.h"
#include "VexaThread.h"
#include "VideoAudioCaptureSource.h"

namespace {
const char* kTag = "BaseGraph";
constexpr guint64 kMixerLatency = 30000000ULL; // 30 ms
constexpr GstClockTime kStateWait = 5 * GST_SECOND;
constexpr int kFormatPolls = 50;
constexpr int kFormatPollMs = 10;
constexpr int kReconnectWaitMs = 5000;

// Keeps the mixer's output in the format every input is brought to (interleaved S16LE; rate and
// channels come from downstream). audiomixer fixes its output from the first input that has caps;
// when its first time-out comes before any input's caps arrived (a loaded machine at start), it
// takes the first format downstream offers, F64LE, and the whole graph's audio then runs in
// doubles: every input converted on its way in, every block mixed and converted again behind the
// mixer. Narrowing the answers to the mixer's own caps questions leaves it that one format.
GstPadProbeReturn keepMixerFormat(GstPad*, GstPadProbeInfo* info, gpointer)
{
    GstQuery* query = GST_PAD_PROBE_INFO_QUERY(info);
    if (!query || GST_QUERY_TYPE(query) != GST_QUERY_CAPS || !gst_query_is_writable(query)) {
        return GST_PAD_PROBE_OK;
    }
    GstCaps* offered = nullptr;
    gst_query_parse_caps_result(query, &offered);
    if (!offered) {
        return GST_PAD_PROBE_OK;
    }
    GstCaps* mixed = gst_caps_from_string("audio/x-raw, format=(string)S16LE, layout=(string)interleaved");
    GstCaps* narrowed = gst_caps_intersect_full(offered, mixed, GST_CAPS_INTERSECT_FIRST);
    if (!gst_caps_is_empty(narrowed)) {
        gst_query_set_caps_result(query, narrowed);
    }
    gst_caps_unref(narrowed);
    gst_caps_unref(mixed);
    return GST_PAD_PROBE_OK;
}

// The record of one audio attach finished by the worker.
struct AudioAttachRecord {
    VexaGstBaseGraph* graph;
    AudioCaptureSource* source;
    bool created;
    bool asynchronous;
};

// The record of one effect bin change.
struct SonicfxJob {
    VexaGstBaseGraph* graph;
    AudioControl* control;
    GstElement* pipeline;
    GstRef<GstElement> mixer{}; // or empty
    // The bin to put in (made before the branch is blocked so that the capture waits only for
    // the re-link), or empty when the bin goes out.
    GstRef<GstElement> bin{};
    GstElement* pitch = nullptr;
    GstElement* echo = nullptr;
    std::atomic<bool> fired{false};
};

// On the pad behind a source's effect bin: caps or a segment equal to what the pad already has
// are dropped. The bin's elements send their own copies of the branch's caps and segment when it
// goes in, and the branch's own copies come again when it goes out. New caps make every element
// behind the pad check them again, the monitor's audio output with a round trip to the sound
// service (the capture waits meanwhile, for hundreds of ms on a loaded machine); a new segment
// makes the mixer place the next block by its time stamp alone, which leaves a gap or overlap of
// the capture's jitter at every switch.
GstPadProbeReturn dropRepeatedStreamEvent(GstPad* pad, GstPadProbeInfo* info, gpointer data)
{
    (void)data;
    GstEvent* event = GST_PAD_PROBE_INFO_EVENT(info);
    if (GST_EVENT_TYPE(event) == GST_EVENT_CAPS) {
        GstCaps* had = gst_pad_get_current_caps(pad);
        GstCaps* comes = nullptr;
        gst_event_parse_caps(event, &comes);
        const bool same = had && comes && gst_caps_is_equal(had, comes);
        if (had) {
            gst_caps_unref(had);
        }
        return same ? GST_PAD_PROBE_DROP : GST_PAD_PROBE_OK;
    }
    if (GST_EVENT_TYPE(event) != GST_EVENT_SEGMENT) {
        return GST_PAD_PROBE_OK;
    }
    GstEvent* current = gst_pad_get_sticky_event(pad, GST_EVENT_SEGMENT, 0);
    if (!current) {
        return GST_PAD_PROBE_OK;
    }
    GstSegment had;
    GstSegment comes;
    gst_event_copy_segment(current, &had);
    gst_event_copy_segment(event, &comes);
    gst_event_unref(current);
    return gst_segment_is_equal(&had, &comes) ? GST_PAD_PROBE_DROP : GST_PAD_PROBE_OK;
}

void keepStreamEventsOn(GstPad* pad)
{
    static const char* const kKey = "lumi-keeps-stream-events";
    if (!pad || g_object_get_data(G_OBJECT(pad), kKey)) {
        return;
    }
    g_object_set_data(G_OBJECT(pad), kKey, GINT_TO_POINTER(1));
    gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM, dropRepeatedStreamEvent, nullptr, nullptr);
}

// Keeps an end of stream sent into the effect bin from going on towards the mixer.
GstPadProbeReturn stopEndOfStream(GstPad* pad, GstPadProbeInfo* info, gpointer data)
{
    (void)pad;
    (void)data;
    return GST_EVENT_TYPE(GST_PAD_PROBE_INFO_EVENT(info)) == GST_EVENT_EOS ? GST_PAD_PROBE_DROP : GST_PAD_PROBE_OK;
}

AudioControl* audioControlOf(Source* source)
{
    return source ? dynamic_cast<AudioControl*>(source) : nullptr;
}

// The internal path of a device the monitor lists under that public path; the path itself
// when the monitor has none (the monitor device "default", for one).
QString internalAudioPath(VexaGstDeviceMonitor* monitor, const QString& path, bool output)
{
    if (!monitor) {
        return path;
    }
    const int count = output ? monitor->audioOutputDeviceSize() : monitor->audioDeviceSize();
    for (int i = 0; i < count; ++i) {
        const VexaGstAudioDevice device = output ? monitor->audioOutputDevice(i) : monitor->audioDevice(i);
        if (device.getPath() == path) {
            return device.realPath;
        }
    }
    if (!output) {
        // Monitor sources of the outputs are listed as desktop audio; a microphone may be one.
        for (int i = 0; i < monitor->desktopAudioDeviceSize(); ++i) {
            const VexaGstAudioDevice device = monitor->desktopAudioDevice(i);
            if (device.getPath() == path) {
                return device.realPath;
            }
        }
    }
    return path;
}

// The src pad of a source's decode output; null, with the ERROR line, without the output or
// its pad.
GstRef<GstPad> decodeOutputPad(GstElement* output)
{
    if (!output) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to get decode output element");
        return {};
    }
    auto pad = GstRef<GstPad>::adopt(gst_element_get_static_pad(output, "src"));
    if (!pad) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to get src pad");
    }
    return pad;
}
} // namespace

// --- The mixer ------------------------------------------------------------------------------

bool VexaGstBaseGraph::getAudioCaptureElement(GstElement* pipeline, GstElement** audio)
{
    VEXA_TRACE(kTag, LOG_LEVEL_DEBUG);
    m_audioMixer = GraphHelper::addElementToPipeline(pipeline, "audiomixer", nullptr);
    if (!m_audioMixer) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to create audiomixer element");
        return false;
    }
    g_object_set(m_audioMixer, "latency", kMixerLatency, nullptr);
    if (const auto mixerSrc = GstRef<GstPad>::adopt(gst_element_get_static_pad(m_audioMixer, "src"))) {
        gst_pad_add_probe(mixerSrc.get(),
                          static_cast<GstPadProbeType>(GST_PAD_PROBE_TYPE_QUERY_DOWNSTREAM | GST_PAD_PROBE_TYPE_PULL),
                          keepMixerFormat, nullptr, nullptr);
    }

    ElementDescriptor silence(QStringLiteral("audiotestsrc"));
    silence.addProperty(QStringLiteral("wave"), 4);
    silence.addProperty(QStringLiteral("is-live"), true);
    m_audioSilence = GraphHelper::addElementToPipeline(pipeline, silence);
    if (!m_audioSilence) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to create audiotestsrce element");
        return false;
    }
    const QByteArray silenceCaps = QStringLiteral("audio/x-raw, channels=%1, format=S16LE, rate=%2")
                                       .arg(m_audioChannels)
                                       .arg(m_audioSampleRate)
                                       .toUtf8();
    ElementDescriptor silenceFilter(QStringLiteral("capsfilter"));
    silenceFilter.addProperty(QStringLiteral("caps"), silenceCaps.constData());
    GstElement* silenceCapsFilter = GraphHelper::addElementToPipeline(pipeline, silenceFilter);
    if (!silenceCapsFilter) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to create capsfilter element");
        return false;
    }
    if (!gst_element_link(m_audioSilence, silenceCapsFilter)) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to link to capsfilter element");
        return false;
    }
    if (!gst_element_link(silenceCapsFilter, m_audioMixer)) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to link to audiomixer element");
        return false;
    }

    // The audio capture sources attached before the run, in the order they were attached.
    QList<Source*> attached;
    {
        QMutexLocker locker(&m_sourceListLock);
        attached = m_graphSources;
    }
    for (Source* item : qAsConst(attached)) {
        auto* source = item->getType() == SOURCE_TYPE_AUDIO_CAPTURE ? dynamic_cast<AudioCaptureSource*>(item) : nullptr;
        if (!source) {
            continue;
        }
        source->setCreateGraphMode(false);
        if (!source->createGraph(pipeline)) {
            VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to create audio graph");
            return false;
        }
        GstElement* last = convertDecodedAudio(source, pipeline);
        if (!last) {
            return false;
        }
        if (!gst_element_link(last, m_audioMixer)) {
            VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to link to audiomixer element");
            return false;
        }
        const auto lastSrc = GstRef<GstPad>::adopt(gst_element_get_static_pad(last, "src"));
        source->setMixerSinkPad(lastSrc ? gst_pad_get_peer(lastSrc.get()) : nullptr);
        source->setAudioSourceLastElement(last);
    }
    // Every attached transport-stream card brings its audio (its branch was built with its
    // video).
    for (Source* item : qAsConst(attached)) {
        auto* card = item->getType() == SOURCE_TYPE_VIDEO_CAPTURE ? dynamic_cast<VideoAudioCaptureSource*>(item)
                                                                   : nullptr;
        if (card && !connectStreamCardAudioToMixer(card)) {
            return false;
        }
    }

    GstElement* convert = GraphHelper::addElementToPipeline(pipeline, "audioconvert", nullptr);
    if (!convert) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to create audioconvert element");
        return false;
    }
    if (!gst_element_link(m_audioMixer, convert)) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to link to audio mixer element");
        return false;
    }
    const QByteArray outputCaps =
        QStringLiteral("audio/x-raw, channels=%1, rate=%2").arg(m_audioChannels).arg(m_audioSampleRate).toUtf8();
    ElementDescriptor outputFilter(QStringLiteral("capsfilter"));
    outputFilter.addProperty(QStringLiteral("caps"), outputCaps.constData());
    GstElement* capsFilter = GraphHelper::addElementToPipeline(pipeline, outputFilter);
    if (!capsFilter) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to create capsfilter element");
        return false;
    }
    if (!gst_element_link(convert, capsFilter)) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to link to audio mixer element");
        return false;
    }
    *audio = capsFilter;
    return true;
}

GstElement* VexaGstBaseGraph::convertDecodedAudio(AudioCaptureSource* source, GstElement* pipeline)
{
    GstElement* output = source->getDecodeOutputElement();
    const GstRef<GstPad> pad = decodeOutputPad(output);
    if (!pad) {
        return nullptr;
    }
    GstElement* bin = nullptr;
    if (!connectConvertAudioBin(source, pipeline, pad.get(), &bin)) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to connect convert audio bin element");
        return nullptr;
    }
    if (bin) {
        source->setConvertAudioBin(bin);
    }
    return bin ? bin : output;
}

bool VexaGstBaseGraph::connectConvertAudioBin(AudioCaptureSource* source, GstElement* pipeline, GstPad* pad,
                                              GstElement** bin)
{
    *bin = nullptr;
    const bool channels = source->getChannel() != m_audioChannels;
    const bool rate = source->getSampleRate() != m_audioSampleRate;
    if (!channels && !rate) {
        return true;
    }
    QList<ElementDescriptor> list;
    QByteArray channelCaps;
    QByteArray rateCaps;
    if (channels) {
        list.append(ElementDescriptor(QStringLiteral("audioconvert")));
        channelCaps = QStringLiteral("audio/x-raw, channels=%1, format=S16LE").arg(m_audioChannels).toUtf8();
        ElementDescriptor filter(QStringLiteral("capsfilter"));
        filter.addProperty(QStringLiteral("caps"), channelCaps.constData());
        list.append(filter);
    }
    if (rate) {
        list.append(ElementDescriptor(QStringLiteral("audioresample")));
        rateCaps = QStringLiteral("audio/x-raw, rate=%1").arg(m_audioSampleRate).toUtf8();
        ElementDescriptor filter(QStringLiteral("capsfilter"));
        filter.addProperty(QStringLiteral("caps"), rateCaps.constData());
        list.append(filter);
    }
    GstElement* made = nullptr;
    if (!GraphHelper::createTransformBin(&made, list)) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to create convert audio bin");
        return false;
    }
    if (!gst_bin_add(GST_BIN(pipeline), made)) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "faild to add convert audio bin");
        GstRef<GstElement>::adopt(made).reset(); // never added: freed here
        return false;
    }
    if (!GraphHelper::connect(pad, made)) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to link to audio convert bin");
        GraphHelper::removeElement(pipeline, &made);
        return false;
    }
    gst_element_sync_state_with_parent(made);
    *bin = made;
    return true;
}

bool VexaGstBaseGraph::connectPadToAudioMixer(GstPad* pad, GstPad** mixerPad, GstElement* convertBin)
{
    if (!m_audioMixer) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "audiomixer not created");
        return false;
    }
    GstPad* linkPad = pad;
    GstRef<GstPad> binSrc;
    if (convertBin) {
        if (!GraphHelper::createConvertAudioBin(convertBin, m_audioSampleRate, m_audioChannels)) {
            VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to create audio convert bin");
            return false;
        }
        if (!GST_OBJECT_PARENT(convertBin)) {
            gst_bin_add(GST_BIN(m_pipeline), convertBin);
        }
        if (!GraphHelper::connect(pad, convertBin)) {
            VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to link to audio convert bin");
            return false;
        }
        gst_element_sync_state_with_parent(convertBin);
        binSrc = GstRef<GstPad>::adopt(gst_element_get_static_pad(convertBin, "src"));
        if (!binSrc) {
            VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to get src pad");
            return false;
        }
        linkPad = binSrc.get();
    }
    auto request = GstRef<GstPad>::adopt(gst_element_request_pad_simple(m_audioMixer, "sink_%u"));
    bool linked = false;
    if (!request) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to get sink pad");
    } else if (gst_pad_link(linkPad, request.get()) == GST_PAD_LINK_OK) {
        linked = true;
    } else {
        // A pad that carries nothing is not left on the mixer.
        gst_element_release_request_pad(m_audioMixer, request.get());
        request.reset();
    }
    binSrc.reset();
    if (!linked) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to link to audiomixer element");
        return false;
    }
    *mixerPad = request.release();
    return true;
}

bool VexaGstBaseGraph::connectPadToAudioMixer(GstPad* pad, GstElement** convertBin)
{
    if (!m_audioMixer) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "audiomixer not created");
        return false;
    }
    GstElement* bin = nullptr;
    if (!GraphHelper::createConvertAudioBin(&bin, m_audioSampleRate, m_audioChannels, true)) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to create audio convert bin");
        return false;
    }
    gst_bin_add(GST_BIN(m_pipeline), bin);
    if (!GraphHelper::connect(pad, bin)) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to link to audio convert bin");
        GraphHelper::removeElement(m_pipeline, &bin);
        return false;
    }
    if (!gst_element_link(bin, m_audioMixer)) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to connect audio convert bin to mixer");
        return false;
    }
    *convertBin = bin;
    return true;
}

bool VexaGstBaseGraph::connectStreamCardAudioToMixer(VideoAudioCaptureSource* card)
{
    const GstRef<GstPad> pad = decodeOutputPad(card->getAudioDecodeOutputElement());
    if (!pad) {
        return false;
    }
    GstElement* bin = nullptr;
    if (!connectPadToAudioMixer(pad.get(), &bin)) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to link to audiomixer element");
        return false;
    }
    card->setAudioMixerBin(bin);
    return true;
}

bool VexaGstBaseGraph::connectSourceToAudioMixer(Source* source, GstElement* output, GstElement* convertBin)
{
    auto pad = GstRef<GstPad>::adopt(output ? gst_element_get_static_pad(output, "src") : nullptr);
    GstPad* mixerPad = nullptr;
    const bool linked = pad && connectPadToAudioMixer(pad.get(), &mixerPad, convertBin);
    pad.reset();
    if (!linked) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to link to audio mixer element");
        return false;
    }
    auto peer = GstRef<GstPad>::adopt(gst_pad_get_peer(mixerPad));
    const auto last = GstRef<GstElement>::adopt(peer ? gst_pad_get_parent_element(peer.get()) : nullptr);
    peer.reset();
    source->setAudioSourceLastElement(last.get());
    source->setMixerSinkPad(mixerPad);
    return true;
}

// --- Attaching ------------------------------------------------------------------------------

bool VexaGstBaseGraph::addAudioCaptureSource(AudioCaptureSource* source, bool async)
{
    VEXA_TRACE(kTag, LOG_LEVEL_DEBUG);
    const int id = source->getId();
    if (!async && source->getChannel() > 2) {
        // The fold-down of such a capture completes on its own streaming thread, after the
        // branch is built: only the reporting form waits for it.
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "source %d: a capture of %d channels is only added asynchronously", id,
                 source->getChannel());
        return false;
    }
    source->setCreateGraphMode(async);
    if (!source->commitDeviceFormatToSystem()) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "Failed to commit audio device format to system.");
        return false;
    }
    if (async) {
        connect(source, &AudioCaptureSource::AudioCaptureSourceReady, this,
                &VexaGstBaseGraph::onAudioCaptureSourceReady,
                static_cast<Qt::ConnectionType>(Qt::DirectConnection | Qt::UniqueConnection));
    }
    if (!source->createGraph(m_pipeline)) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "Failed to create the audio capture source %d.", id);
        disconnect(source, &AudioCaptureSource::AudioCaptureSourceReady, this,
                   &VexaGstBaseGraph::onAudioCaptureSourceReady);
        source->removeGraph(m_pipeline);
        return false;
    }
    if (!async) {
        onAudioCaptureSourceReadySync(source);
    }
    return true;
}

void VexaGstBaseGraph::onAudioCaptureSourceReady(int sourceId, bool ok)
{
    auto* source = dynamic_cast<AudioCaptureSource*>(findSource(sourceId, SOURCE_TYPE_AUDIO_CAPTURE));
    if (!source) {
        return;
    }
    // Only the first report counts (a fold-down reports a second time).
    disconnect(source, &AudioCaptureSource::AudioCaptureSourceReady, this, &VexaGstBaseGraph::onAudioCaptureSourceReady);
    delete m_audioReadyThread;
    m_audioReadyThread = new VexaThread();
    m_audioReadyThread->startThread(0, onPlayAudioCaptureSource, new AudioAttachRecord{this, source, ok, true});
}

void VexaGstBaseGraph::onAudioCaptureSourceReadySync(AudioCaptureSource* source)
{
    delete m_audioReadyThread;
    m_audioReadyThread = new VexaThread();
    m_audioReadyThread->startThread(0, onPlayAudioCaptureSource, new AudioAttachRecord{this, source, true, false});
}

int VexaGstBaseGraph::onPlayAudioCaptureSource(void* data)
{
    auto* record = static_cast<AudioAttachRecord*>(data);
    VexaGstBaseGraph* graph = record->graph;
    AudioCaptureSource* source = record->source;
    const int id = source->getId();
    bool ok = false;
    if (!record->created) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "Failed to create the audio capture source %d.", id);
    } else if (!graph->checkCommitAudioFormatToSystem(source)) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "Failed to commit audio device format to system.");
    } else if (!graph->connectSourceToAudioMixer(source, source->getDecodeOutputElement(),
                                                 source->getConvertAudioBin())) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "Failed to connect the audio capture source %d to the audio mixer.", id);
    } else {
        source->syncSourceWithGraph();
        const GstStateChangeReturn state = gst_element_get_state(graph->m_pipeline, nullptr, nullptr, kStateWait);
        // A live graph that has settled answers "no preroll".
        if (state == GST_STATE_CHANGE_SUCCESS || state == GST_STATE_CHANGE_NO_PREROLL) {
            // A branch built with its effect bin is later than the mixer has waited so far (its
            // capture answers for its latency once it runs).
            refreshMixerLatency(graph->m_audioMixer);
            QMutexLocker locker(&graph->m_sourceListLock);
            graph->m_graphSources.append(source);
            ok = true;
        } else {
            VEXA_LOG(kTag, LOG_LEVEL_ERROR, "Failed to run the graph after adding the audio capture source %d.", id);
        }
    }
    if (!ok) {
        // Nothing of a failed attach stays in the running graph.
        GstPad* mixerPad = source->getMixerSinkPad();
        if (mixerPad && GST_OBJECT_PARENT(mixerPad) == GST_OBJECT(graph->m_audioMixer)) {
            GraphHelper::disconnect(mixerPad);
            GraphHelper::releaseTeePad(mixerPad);
        }
        source->setMixerSinkPad(nullptr);
        source->removeGraph(graph->m_pipeline);
        if (!record->asynchronous) {
            QMutexLocker locker(&graph->m_kindListLock);
            graph->m_failedMediaAttaches.insert(id);
        }
    }
    const bool asynchronous = record->asynchronous;
    delete record;
    if (asynchronous) {
        Q_EMIT graph->addSourceStatus(ok ? ADD_SOURCE_OK : ADD_SOURCE_FAILED, id);
    } else {
        graph->m_completionLock.unlock();
    }
    return 0;
}

bool VexaGstBaseGraph::checkCommitAudioFormatToSystem(AudioCaptureSource* source)
{
    int product = 0;
    int index = -1;
    if (!GraphHelper::getAudioDevicePath(source->getDevicePath(), product, index) || index < 0) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "Failed to get device index.");
        return false;
    }
    // The audio service converts for every client: only a device this process committed a
    // format to (the KX80's) has to report it back before the capture counts as started.
    if (product != VexaGstDevice::PRODUCT_KX80 || source->getSampleRate() == -1 || source->getChannel() == -1) {
        return true;
    }
    for (int i = 0; i < kFormatPolls; ++i) {
        QThread::msleep(kFormatPollMs);
        AudioStreamBasicDescription format;
        if (AudioDevice(AudioDevice::INPUT, static_cast<unsigned int>(index)).getStreamFormat(&format) == 0
            && format.mSampleRate == static_cast<double>(source->getSampleRate())
            && static_cast<int>(format.mChannelsPerFrame) == source->getChannel()) {
            return true;
        }
    }
    VEXA_LOG(kTag, LOG_LEVEL_ERROR, "Failed to commit audio device format to system.");
    return false;
}

// --- Detaching ------------------------------------------------------------------------------

void VexaGstBaseGraph::disconnectSourceToAudioMixer(GstElement* pipeline, Source* source, RemoveSourceCallback callback,
                                                    void* userData)
{
    (void)pipeline;
    VEXA_TRACE(kTag, LOG_LEVEL_DEBUG);
    if (source->getType() != SOURCE_TYPE_AUDIO_CAPTURE) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "invalid source type [type: %d]", static_cast<int>(source->getType()));
        // Every detach that started ends with its status.
        if (callback) {
            callback(REMOVE_SOURCE_FAILED, source->getId(), userData);
        }
        return;
    }
    auto* capture = dynamic_cast<AudioCaptureSource*>(source);
    bool present = false;
    if (m_deviceMonitor && capture) {
        const QString path = capture->getDevicePathInDeviceMonitor();
        present = !path.isEmpty() && internalAudioPath(m_deviceMonitor, path, false) != path;
    }
    GstPad* drainPad = nullptr;
    if (present && source->getSourceElement()) {
        const auto captureSrc = GstRef<GstPad>::adopt(gst_element_get_static_pad(source->getSourceElement(), "src"));
        drainPad = captureSrc ? gst_pad_get_peer(captureSrc.get()) : nullptr;
    }
    auto* record = new MixerDetachRecord{this, m_audioMixer, source, callback, userData, drainPad != nullptr};
    GstElement* last = source->getAudioSourceLastElement();
    GstPad* pad = last ? gst_element_get_static_pad(last, "src") : nullptr;
    if (!pad) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to get the last audio element of source %d", source->getId());
    }
    detachFromMixer(GstRef<GstPad>::adopt(pad), record, GstRef<GstPad>::adopt(drainPad));
}

// --- Creating -------------------------------------------------------------------------------

bool VexaGstBaseGraph::checkAudioCaptureDeviceParam(const QString& path, int sampleRate, AUDIO_FORMAT format,
                                                    int channels)
{
    if (!m_deviceMonitor) {
        return false;
    }
    QList<VexaGstAudioDevice> devices;
    for (int i = 0; i < m_deviceMonitor->audioDeviceSize(); ++i) {
        devices.append(m_deviceMonitor->audioDevice(i));
    }
    for (int i = 0; i < m_deviceMonitor->desktopAudioDeviceSize(); ++i) {
        devices.append(m_deviceMonitor->desktopAudioDevice(i));
    }
    for (VexaGstAudioDevice& device : devices) {
        if (device.getPath() != path) {
            continue;
        }
        if (!device.getSupportedFormat().contains(format)) {
            VEXA_LOG(kTag, LOG_LEVEL_ERROR, "format is not supported");
            return false;
        }
        if (sampleRate != -1 && !device.getSupportedSampleRate(format).contains(sampleRate)) {
            VEXA_LOG(kTag, LOG_LEVEL_ERROR, "sample rate is not supported");
            return false;
        }
        if (channels != -1 && !device.getSupportedChannel(sampleRate, format).contains(channels)) {
            VEXA_LOG(kTag, LOG_LEVEL_ERROR, "channel is not supported");
            return false;
        }
        return true;
    }
    return false;
}

void VexaGstBaseGraph::startSystemAudioMonitor()
{
    if (m_systemAudioMonitor) {
        return;
    }
    m_systemAudioMonitor = new Medora::System::MacSystemAudioOutputMonitor(this);
    // The service reports on its own thread; the re-link runs on the graph's.
    connect(m_systemAudioMonitor, &Medora::System::SystemAudioOutputMonitor::systemAudioChanged, this,
            &VexaGstBaseGraph::onSystemAudioChanged, Qt::QueuedConnection);
    m_systemAudioMonitor->start();
}

int VexaGstBaseGraph::onCreateAudioCaptureDevice(bool async, QString path, QString monitorPath, bool monitor,
                                                 int sampleRate, AUDIO_FORMAT format, int channels)
{
    VEXA_TRACE(kTag, LOG_LEVEL_DEBUG);
    VEXA_LOG(kTag, LOG_LEVEL_INFO, "Path: %s Monitor: %s (%d) Rate: %d Format: %d Channels: %d",
             path.toUtf8().constData(), monitorPath.toUtf8().constData(), monitor, sampleRate,
             static_cast<int>(format), channels);
    if (!checkAudioCaptureDeviceParam(path, sampleRate, format, channels)) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "Invaild device parameters");
        releaseCompletion(async);
        return -1;
    }
    startSystemAudioMonitor();
    const int id = takeSourceId();
    auto* source = new AudioCaptureSource(id, false, true);
    source->setVirtualDevicePath(path);
    source->setDevicePath(internalAudioPath(m_deviceMonitor, path, false));
    source->setProperty(sampleRate, format, channels, m_audioInput);
    source->setAudioMonitor(internalAudioPath(m_deviceMonitor, monitorPath, true), monitor);
    listSource(m_audioSources, source);
    if (async) {
        Q_EMIT createSourceStatus(SOURCE_OK, id);
    }
    releaseCompletion(async);
    VEXA_LOG(kTag, LOG_LEVEL_INFO, "audio capture device is created [source id: %d]", id);
    return id;
}

int VexaGstBaseGraph::onCreateDesktopAudioCaptureDevice(bool async, QString path, int sampleRate, AUDIO_FORMAT format,
                                                        int channels)
{
    VEXA_TRACE(kTag, LOG_LEVEL_DEBUG);
    startSystemAudioMonitor();
    const int id = takeSourceId();
    auto* source = new DesktopAudioCaptureSource(id, false, true);
    source->setDevicePath(path);
    source->setProperty(sampleRate, format, channels, m_audioInput);
    listSource(m_audioSources, source);
    if (async) {
        Q_EMIT createSourceStatus(SOURCE_OK, id);
    }
    releaseCompletion(async);
    return id;
}

int VexaGstBaseGraph::createAudioCaptureDeviceAsync(QString path, QString monitorPath, bool monitor, int sampleRate,
                                                    AUDIO_FORMAT format, int channels)
{
    return onCreateAudioCaptureDevice(true, path, monitorPath, monitor, sampleRate, format, channels);
}

int VexaGstBaseGraph::createAudioCaptureDeviceSync(QString path, QString monitorPath, bool monitor, int sampleRate,
                                                   AUDIO_FORMAT format, int channels)
{
    m_completionLock.lock();
    const int id = onCreateAudioCaptureDevice(false, path, monitorPath, monitor, sampleRate, format, channels);
    m_completionLock.lock();
    m_completionLock.unlock();
    return id;
}

int VexaGstBaseGraph::createDesktopAudioCaptureDeviceAsync(QString path, int sampleRate, AUDIO_FORMAT format,
                                                           int channels)
{
    return onCreateDesktopAudioCaptureDevice(true, path, sampleRate, format, channels);
}

int VexaGstBaseGraph::createDesktopAudioCaptureDeviceSync(QString path, int sampleRate, AUDIO_FORMAT format,
                                                          int channels)
{
    m_completionLock.lock();
    const int id = onCreateDesktopAudioCaptureDevice(false, path, sampleRate, format, channels);
    m_completionLock.lock();
    m_completionLock.unlock();
    return id;
}

// --- Audio controls -------------------------------------------------------------------------

namespace {
// The lookups below write their lines in the name of the control call that asked (its caller),
// so each line still names the call it belongs to.

// The audio control of a source; when it has none, the caller's error line says so, in the
// wording that call has always used.
AudioControl* controlOrLog(Source* source, int sourceId, const char* caller, bool invalidWording = false)
{
    AudioControl* control = audioControlOf(source);
    if (!control) {
        const QString text = invalidWording ? QString::asprintf("invalid source id %d", sourceId)
                                            : QString::asprintf("source id %d not found", sourceId);
        VexaGstLog::writeLog(kTag, LOG_LEVEL_ERROR, caller, __LINE__, text.toUtf8().constData());
    }
    return control;
}

// A setter's answer; a refusal is logged for the caller as "failed to set <what>".
bool setOrLog(bool done, const char* what, const char* caller)
{
    if (!done) {
        VexaGstLog::writeLog(kTag, LOG_LEVEL_ERROR, caller, __LINE__,
                             QString::asprintf("failed to set %s", what).toUtf8().constData());
    }
    return done;
}

// A getter's answer: the control's value into `out`, or false when there is no control (the
// lookup has said so).
template <typename T, typename Getter>
bool readSetting(AudioControl* control, T& out, Getter getter)
{
    if (control) {
        out = (control->*getter)();
    }
    return control != nullptr;
}

// The source of an effect call: audio capture sources first, then films.
Source* effectSource(VexaGstBaseGraph* graph, int sourceId)
{
    Source* source = graph->findSource(sourceId, SOURCE_TYPE_AUDIO_CAPTURE);
    return source ? source : graph->findSource(sourceId, SOURCE_TYPE_FILM);
}
} // namespace

bool VexaGstBaseGraph::addAudioMonitor(int sourceId, int index)
{
    // The tracks of an SRT listener keep their own audio settings, by track index.
    if (Medora::Source2::MediaSource* media = findMediaSource(sourceId)) {
        return media->setMonitorAudio(index, true);
    }
    VEXA_LOG(kTag, LOG_LEVEL_DEBUG, "source id: %d index: %d", sourceId, index);
    if (!isGraphRunning()) {
        VEXA_LOG(kTag, LOG_LEVEL_WARNING, "graph is not running");
        return false;
    }
    AudioControl* control = audioControlOf(getAudioSource(sourceId));
    if (!control) {
        VEXA_LOG(kTag, LOG_LEVEL_WARNING, "souce id %d not found", sourceId);
        return false;
    }
    if (control->isAudioMonitoring()) {
        VEXA_LOG(kTag, LOG_LEVEL_INFO, "audio monitor has already added");
    } else {
        control->addAudioMonitor();
    }
    return true;
}

bool VexaGstBaseGraph::removeAudioMonitor(int sourceId, int index)
{
    // The tracks of an SRT listener keep their own audio settings, by track index.
    if (Medora::Source2::MediaSource* media = findMediaSource(sourceId)) {
        return media->setMonitorAudio(index, false);
    }
    VEXA_LOG(kTag, LOG_LEVEL_DEBUG, "source id: %d index: %d", sourceId, index);
    AudioControl* control = controlOrLog(getAudioSource(sourceId), sourceId, __func__);
    return control && control->removeAudioMonitor();
}

bool VexaGstBaseGraph::getAudioMonitorState(int sourceId, int index, bool& monitoring)
{
    // The tracks of an SRT listener keep their own audio settings, by track index.
    if (Medora::Source2::MediaSource* media = findMediaSource(sourceId)) {
        return media->getMonitorAudio(index, monitoring);
    }
    VEXA_LOG(kTag, LOG_LEVEL_DEBUG, "source id: %d index: %d", sourceId, index);
    AudioControl* control = controlOrLog(getAudioSource(sourceId), sourceId, __func__);
    return readSetting(control, monitoring, &AudioControl::isAudioMonitoring);
}

bool VexaGstBaseGraph::setVolume(int sourceId, int index, double volume)
{
    // The tracks of an SRT listener keep their own audio settings, by track index.
    if (Medora::Source2::MediaSource* media = findMediaSource(sourceId)) {
        return media->setVolume(index, volume);
    }
    VEXA_LOG(kTag, LOG_LEVEL_DEBUG, "source id: %d, index: %d, volume: %f", sourceId, index, volume);
    AudioControl* control = controlOrLog(getAudioSource(sourceId), sourceId, __func__);
    return control && setOrLog(control->setVolume(volume), "volume", __func__);
}

bool VexaGstBaseGraph::getVolume(int sourceId, int index, double& volume)
{
    // The tracks of an SRT listener keep their own audio settings, by track index.
    if (Medora::Source2::MediaSource* media = findMediaSource(sourceId)) {
        return media->getVolume(index, volume);
    }
    return readSetting(controlOrLog(getAudioSource(sourceId), sourceId, __func__), volume, &AudioControl::getVolume);
}

bool VexaGstBaseGraph::setMute(int sourceId, int index, bool mute)
{
    // The tracks of an SRT listener keep their own audio settings, by track index.
    if (Medora::Source2::MediaSource* media = findMediaSource(sourceId)) {
        return media->setMute(index, mute);
    }
    VEXA_LOG(kTag, LOG_LEVEL_DEBUG, "source id: %d, index: %d, mute: %d", sourceId, index, mute);
    AudioControl* control = controlOrLog(getAudioSource(sourceId), sourceId, __func__);
    return control && setOrLog(control->setMute(mute), "mute", __func__);
}

bool VexaGstBaseGraph::getMute(int sourceId, int index, bool& mute)
{
    // The tracks of an SRT listener keep their own audio settings, by track index.
    if (Medora::Source2::MediaSource* media = findMediaSource(sourceId)) {
        return media->getMute(index, mute);
    }
    return readSetting(controlOrLog(getAudioSource(sourceId), sourceId, __func__), mute, &AudioControl::getMute);
}

bool VexaGstBaseGraph::setAudioDelay(int sourceId, int index, int delay)
{
    // The tracks of an SRT listener keep their own audio settings, by track index.
    if (Medora::Source2::MediaSource* media = findMediaSource(sourceId)) {
        return media->setAudioDelay(index, delay);
    }
    VEXA_LOG(kTag, LOG_LEVEL_DEBUG, "source id: %d, index: %d, delay: %d", sourceId, index, delay);
    AudioControl* control = controlOrLog(getAudioSource(sourceId), sourceId, __func__);
    return control && setOrLog(control->setAudioDelay(delay), "audio delay", __func__);
}

bool VexaGstBaseGraph::getAudioDelay(int sourceId, int index, int& delay)
{
    // The tracks of an SRT listener keep their own audio settings, by track index.
    if (Medora::Source2::MediaSource* media = findMediaSource(sourceId)) {
        return media->getAudioDelay(index, delay);
    }
    return readSetting(controlOrLog(getAudioSource(sourceId), sourceId, __func__), delay, &AudioControl::getAudioDelay);
}

bool VexaGstBaseGraph::setPitch(int sourceId, float pitch)
{
    VEXA_LOG(kTag, LOG_LEVEL_DEBUG, "source id: %d, pitch: %f", sourceId, static_cast<double>(pitch));
    AudioControl* control = controlOrLog(effectSource(this, sourceId), sourceId, __func__);
    // The control's own answer: a refused pitch is not reported as set.
    return control && setOrLog(control->setPitch(pitch), "pitch", __func__);
}

bool VexaGstBaseGraph::getPitch(int sourceId, float& pitch)
{
    return readSetting(controlOrLog(effectSource(this, sourceId), sourceId, __func__), pitch, &AudioControl::getPitch);
}

bool VexaGstBaseGraph::setEcho(int sourceId, unsigned int delay, float intensity, float feedback)
{
    VEXA_LOG(kTag, LOG_LEVEL_DEBUG, "source id: %d, delay: %u, intensity: %f, feedback: %f", sourceId, delay,
             static_cast<double>(intensity), static_cast<double>(feedback));
    AudioControl* control = controlOrLog(effectSource(this, sourceId), sourceId, __func__);
    return control && setOrLog(control->setEcho(delay, intensity, feedback), "echo", __func__);
}

bool VexaGstBaseGraph::getEcho(int sourceId, unsigned int& delay, float& intensity, float& feedback)
{
    AudioControl* control = controlOrLog(effectSource(this, sourceId), sourceId, __func__);
    return control && control->getEcho(delay, intensity, feedback);
}

bool VexaGstBaseGraph::enableCalculatingAudioLevels(const int& sourceId, int index, const bool& enable)
{
    // The tracks of an SRT listener keep their own audio settings, by track index.
    if (Medora::Source2::MediaSource* media = findMediaSource(sourceId)) {
        return media->setCalculateAudioLevels(index, enable);
    }
    VEXA_LOG(kTag, LOG_LEVEL_INFO, "%s calculating the audio levels of the source ID %d index %d",
             enable ? "enable" : "disable", sourceId, index);
    AudioControl* control = controlOrLog(getAudioSource(sourceId), sourceId, __func__, true);
    if (!control) {
        return false;
    }
    if (!control->enableCalculatingAudioLevels(enable)) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to %s calculating audio levels", enable ? "enable" : "disable");
        return false;
    }
    return true;
}

bool VexaGstBaseGraph::isCalculatingAudioLevels(int sourceId, int index, bool& enable)
{
    // The tracks of an SRT listener keep their own audio settings, by track index.
    if (Medora::Source2::MediaSource* media = findMediaSource(sourceId)) {
        return media->getCalculateAudioLevels(index, enable);
    }
    VEXA_LOG(kTag, LOG_LEVEL_INFO, "the input source id is %d", sourceId);
    AudioControl* control = controlOrLog(getAudioSource(sourceId), sourceId, __func__, true);
    return readSetting(control, enable, &AudioControl::isCalculatingAudioLevels);
}

bool VexaGstBaseGraph::setAudioLevelsUpdatingInterval(int sourceId, int index, int milliseconds)
{
    // The tracks of an SRT listener keep their own audio settings, by track index.
    if (Medora::Source2::MediaSource* media = findMediaSource(sourceId)) {
        return media->setCalculateAudioLevelsInterval(index, milliseconds);
    }
    VEXA_LOG(kTag, LOG_LEVEL_INFO, "make the source id %d updating frequency to %dms", sourceId, milliseconds);
    AudioControl* control = controlOrLog(getAudioSource(sourceId), sourceId, __func__, true);
    if (!control) {
        return false;
    }
    if (!control->setAudioUpdatingInterval(milliseconds)) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to set the audio level updating interval %d", milliseconds);
        return false;
    }
    return true;
}

bool VexaGstBaseGraph::getAudioLevelsUpdatingInterval(int sourceId, int index, int& milliseconds)
{
    // The tracks of an SRT listener keep their own audio settings, by track index.
    if (Medora::Source2::MediaSource* media = findMediaSource(sourceId)) {
        return media->getCalculateAudioLevelsInterval(index, milliseconds);
    }
    VEXA_LOG(kTag, LOG_LEVEL_INFO, "source id: %d, index is %d", sourceId, index);
    AudioControl* control = controlOrLog(getAudioSource(sourceId), sourceId, __func__, true);
    return readSetting(control, milliseconds, &AudioControl::getAudioUpdatingInterval);
}

bool VexaGstBaseGraph::getAudioLevels(int sourceId, int index, QList<double>& levels)
{
    // The tracks of an SRT listener keep their own audio settings, by track index.
    if (Medora::Source2::MediaSource* media = findMediaSource(sourceId)) {
        return media->getAudioLevels(index, levels);
    }
    AudioControl* control = controlOrLog(getAudioSource(sourceId), sourceId, __func__, true);
    return readSetting(control, levels, &AudioControl::getAudioLevels);
}

void VexaGstBaseGraph::updateAudioLevels(GstMessage* message, const GstStructure* structure)
{
    GstObject* element = GST_MESSAGE_SRC(message);
    if (!element || !structure) {
        return;
    }
    const QStringList parts = QString::fromUtf8(GST_OBJECT_NAME(element)).split(QLatin1Char('_'));
    bool ok = false;
    const int sourceId = parts.value(1).toInt(&ok, 10);
    if (parts.value(0) != QLatin1String("level") || !ok) {
        return;
    }
    const GValue* rms = gst_structure_get_value(structure, "rms");
    if (Medora::Source2::MediaSource* media = findMediaSource(sourceId)) {
        // "level_<id>_<track>": the track's own levels.
        bool trackOk = false;
        const int track = parts.value(2).toInt(&trackOk, 10);
G_GNUC_BEGIN_IGNORE_DEPRECATIONS
        if (trackOk && rms && G_VALUE_HOLDS(rms, g_value_array_get_type())) {
            media->setAudioLevels(track, static_cast<GValueArray*>(g_value_get_boxed(rms)));
        }
G_GNUC_END_IGNORE_DEPRECATIONS
        return;
    }
    // A camera has levels only as a transport-stream card (the one camera with audio control).
    AudioControl* control = audioControlOf(findSource(sourceId, SOURCE_TYPE_AUDIO_CAPTURE | SOURCE_TYPE_FILM
                                                                    | SOURCE_TYPE_NETWORK | SOURCE_TYPE_WEBRTC
                                                                    | SOURCE_TYPE_VIDEO_CAPTURE));
    if (!control) {
        return;
    }
    // The level element still posts its values as a GValueArray.
G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    const bool isArray = rms && G_VALUE_HOLDS(rms, g_value_array_get_type());
G_GNUC_END_IGNORE_DEPRECATIONS
    if (!isArray) {
        return;
    }
    control->setAudioLevels(static_cast<const GValueArray*>(g_value_get_boxed(rms)));
}

// --- The effect bin -------------------------------------------------------------------------

bool VexaGstBaseGraph::enableSonicfx(int sourceId, bool enable)
{
    VEXA_LOG(kTag, LOG_LEVEL_DEBUG, "source id: %d, enable: %d", sourceId, enable);
    Source* source = effectSource(this, sourceId);
    AudioControl* control = controlOrLog(source, sourceId, __func__);
    if (!control) {
        return false;
    }
    control->enableSonicfx(enable);
    if (!isGraphRunning() || !getSourceFromGraph(sourceId)) {
        return true;
    }
    const bool hasBin = control->getEffectBin() != nullptr;
    if ((enable && !hasBin) || (!enable && hasBin)) {
        reconnectSonicfx(source);
        // The change gives the lock back once made on the streaming thread.
        if (!m_reconnectLock.tryLock(kReconnectWaitMs)) {
            VEXA_LOG(kTag, LOG_LEVEL_ERROR, "the effect change of source %d did not complete", sourceId);
            return false;
        }
        m_reconnectLock.unlock();
    }
    return true;
}

bool VexaGstBaseGraph::getSonicfxState(int sourceId, bool& enabled)
{
    AudioControl* control = controlOrLog(
        findSource(sourceId, SOURCE_TYPE_VIDEO_CAPTURE | SOURCE_TYPE_AUDIO_CAPTURE | SOURCE_TYPE_FILM | SOURCE_TYPE_WEBRTC),
        sourceId, __func__);
    return readSetting(control, enabled, &AudioControl::isEnableSonicfx);
}

void VexaGstBaseGraph::reconnectSonicfx(Source* source)
{
    m_reconnectLock.lock();
    AudioControl* control = audioControlOf(source);
    GstElement* level = control ? control->getLevelElement() : nullptr;
    const auto pad = GstRef<GstPad>::adopt(level ? gst_element_get_static_pad(level, "src") : nullptr);
    if (!pad) {
        // Nothing to change: the lock goes back at once, so later changes do not hang.
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "no audio branch to change");
        m_reconnectLock.unlock();
        return;
    }
    auto* job = new SonicfxJob{this, control, m_pipeline, GstRef<GstElement>::ref(m_audioMixer)};
    if (!control->getEffectBin()) {
        GstElement* bin = nullptr;
        if (GraphHelper::createSonicfxBin(&bin, &job->pitch, &job->echo)) {
            job->bin = GstRef<GstElement>::adopt(bin);
        }
    }
    gst_pad_add_probe(pad.get(), GST_PAD_PROBE_TYPE_BLOCK_DOWNSTREAM, sonicfxProbeCallback, job,
                      [](gpointer data) { delete static_cast<SonicfxJob*>(data); });
}

GstPadProbeReturn VexaGstBaseGraph::sonicfxProbeCallback(GstPad* pad, GstPadProbeInfo* info, void* data)
{
    (void)info;
    auto* job = static_cast<SonicfxJob*>(data);
    if (job->fired.exchange(true)) {
        return GST_PAD_PROBE_OK;
    }
    AudioControl* control = job->control;
    GstElement* effect = control->getEffectBin();
    if (effect) {
        // Out: level -> tee again, the effect bin stopped and taken out (it has no thread of
        // its own, so this streaming thread may stop it).
        auto effectSink = GstRef<GstPad>::adopt(gst_element_get_static_pad(effect, "sink"));
        auto effectSrc = GstRef<GstPad>::adopt(gst_element_get_static_pad(effect, "src"));
        auto next = GstRef<GstPad>::adopt(effectSrc ? gst_pad_get_peer(effectSrc.get()) : nullptr);
        keepStreamEventsOn(next.get());
        // The pitch stage holds up to a window of audio: an end of stream makes it give all of
        // it out before the bin leaves (a gap in the mix otherwise), and stops at its output.
        // Nothing in the bin has a thread of its own, so this happens here and now.
        if (next && effectSink) {
            const gulong stop = gst_pad_add_probe(effectSrc.get(), GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM,
                                                  stopEndOfStream, nullptr, nullptr);
            gst_pad_send_event(effectSink.get(), gst_event_new_eos());
            gst_pad_remove_probe(effectSrc.get(), stop);
        }
        gst_pad_unlink(pad, effectSink.get());
        if (next) {
            gst_pad_unlink(effectSrc.get(), next.get());
            gst_pad_link(pad, next.get());
        }
        // The pads go back before the bin leaves the pipeline.
        next.reset();
        effectSink.reset();
        effectSrc.reset();
        control->setEffectBin(nullptr);
        control->setPitchElement(nullptr);
        control->setEchoElement(nullptr);
        GraphHelper::removeElement(job->pipeline, &effect);
    } else {
        GstElement* bin = job->bin.get();
        GstElement* pitch = job->pitch;
        GstElement* echo = job->echo;
        const auto next = GstRef<GstPad>::adopt(gst_pad_get_peer(pad));
        keepStreamEventsOn(next.get());
        if (next && bin) {
            gst_bin_add(GST_BIN(job->pipeline), bin);
            gst_pad_unlink(pad, next.get());
            bool linked = false;
            {
                const auto binSink = GstRef<GstPad>::adopt(gst_element_get_static_pad(bin, "sink"));
                const auto binSrc = GstRef<GstPad>::adopt(gst_element_get_static_pad(bin, "src"));
                linked = gst_pad_link(pad, binSink.get()) == GST_PAD_LINK_OK
                         && gst_pad_link(binSrc.get(), next.get()) == GST_PAD_LINK_OK;
            }
            if (linked) {
                gst_element_sync_state_with_parent(bin);
                control->setEffectBin(bin);
                control->setPitchElement(pitch);
                control->setEchoElement(echo);
            } else {
                VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to link to audio effect bin");
                if (const auto binPeer = GstRef<GstPad>::adopt(gst_pad_get_peer(pad))) {
                    gst_pad_unlink(pad, binPeer.get());
                }
                GraphHelper::removeElement(job->pipeline, &bin);
                gst_pad_link(pad, next.get());
            }
        } else {
            VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to create audio effect bin");
        }
    }
    // The mixer waits for the branch's new latency before the bin's first late block.
    refreshMixerLatency(job->mixer.get());
    job->graph->m_reconnectLock.unlock();
    return GST_PAD_PROBE_REMOVE;
}

void VexaGstBaseGraph::refreshMixerLatency(GstElement* mixer)
{
    const auto src = GstRef<GstPad>::adopt(mixer ? gst_element_get_static_pad(mixer, "src") : nullptr);
    if (!src) {
        return;
    }
    const auto query = GstRef<GstQuery>::adopt(gst_query_new_latency());
    if (gst_pad_query(src.get(), query.get())) {
        gboolean live = FALSE;
        GstClockTime min = 0;
        GstClockTime max = 0;
        gst_query_parse_latency(query.get(), &live, &min, &max);
        VEXA_LOG(kTag, LOG_LEVEL_DEBUG, "audio mixer latency: live %d, min %" GST_TIME_FORMAT ", max %" GST_TIME_FORMAT,
                 live, GST_TIME_ARGS(min), GST_TIME_ARGS(max));
    } else {
        VEXA_LOG(kTag, LOG_LEVEL_WARNING, "the audio mixer did not answer its latency");
    }
}

// --- Monitor re-link after a change of the default output -------------------------------------

void VexaGstBaseGraph::onSystemAudioChanged()
{
    VEXA_TRACE(kTag, LOG_LEVEL_DEBUG);
    // The ids are collected under the source list and the list is given back before any
    // re-link takes m_reconnectLock: the frame probe takes the list on every frame.
    QList<int> ids;
    {
        QMutexLocker locker(&m_sourceListLock);
        for (Source* source : qAsConst(m_graphSources)) {
            const SOURCE_TYPE type = source->getType();
            if (type == SOURCE_TYPE_SERVER) {
                auto* listener = dynamic_cast<Medora::Source2::MediaSource*>(source);
                if (listener && listener->isSystemAudioOutput()) {
                    ids.append(source->getId());
                }
                continue;
            }
            if (type != SOURCE_TYPE_AUDIO_CAPTURE && type != SOURCE_TYPE_FILM && type != SOURCE_TYPE_NETWORK) {
                continue;
            }
            AudioControl* control = audioControlOf(source);
            if (!control || !control->isSystemAudioOutput()) {
                continue;
            }
            // A paused film carries no sound: its re-link (made when data passes) would hold
            // every other change until it plays again; PulseAudio moves its stream anyway.
            auto* film = type == SOURCE_TYPE_FILM ? dynamic_cast<FilmSource*>(source) : nullptr;
            if (!film || film->getFilmState() == FILM_STATE_PLAYING) {
                ids.append(source->getId());
            }
        }
    }
    bool idle = false;
    {
        QMutexLocker locker(&m_monitorReconnectLock);
        m_monitorReconnectQueue = ids;
        idle = m_monitorReconnectCurrent == -1;
    }
    // A re-link under way takes the next id when it completes.
    if (idle) {
        startNextMonitorReconnect();
    }
}

void VexaGstBaseGraph::reconnectAudioMonitor(int sourceId)
{
    bool idle = false;
    {
        QMutexLocker locker(&m_monitorReconnectLock);
        idle = m_monitorReconnectCurrent == -1;
        if (!idle) {
            m_monitorReconnectQueue.append(sourceId);
        }
    }
    if (idle && !startMonitorReconnect(sourceId)) {
        startNextMonitorReconnect();
    }
}

void VexaGstBaseGraph::startNextMonitorReconnect()
{
    for (;;) {
        int id = -1;
        {
            QMutexLocker locker(&m_monitorReconnectLock);
            if (m_monitorReconnectQueue.isEmpty()) {
                return;
            }
            id = m_monitorReconnectQueue.takeFirst();
        }
        if (startMonitorReconnect(id)) {
            return;
        }
    }
}

bool VexaGstBaseGraph::startMonitorReconnect(int sourceId)
{
    if (!m_reconnectLock.tryLock(kReconnectWaitMs)) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "cannot re-link the audio monitor of source %d: another change is under way",
                 sourceId);
        return false;
    }
    // A source detached or deleted while it waited is skipped.
    Source* source = getSourceFromGraph(sourceId);
    QObject* reporter = nullptr;
    std::function<bool()> start;
    if (auto* microphone = source && source->getType() == SOURCE_TYPE_AUDIO_CAPTURE
                               ? dynamic_cast<AudioCaptureSource*>(source)
                               : nullptr) {
        reporter = microphone;
        start = [microphone] { return microphone->reconnectAudioMonitor(); };
    } else if (auto* media = source && (source->getType() == SOURCE_TYPE_FILM || source->getType() == SOURCE_TYPE_NETWORK)
                                 ? dynamic_cast<UriMediaSource*>(source)
                                 : nullptr) {
        reporter = media;
        start = [media] { return media->reconnectAudioMonitor(); };
    } else if (auto* listener = source && source->getType() == SOURCE_TYPE_SERVER
                                    ? dynamic_cast<Medora::Source2::MediaSource*>(source)
                                    : nullptr) {
        reporter = listener;
        start = [listener] {
            listener->reconnectAudioMonitor(); // reports its end in every case
            return true;
        };
    }
    if (!reporter) {
        if (source) {
            VEXA_LOG(kTag, LOG_LEVEL_ERROR, "unknown type %d", static_cast<int>(source->getType()));
        }
        m_reconnectLock.unlock();
        return false;
    }
    {
        QMutexLocker locker(&m_monitorReconnectLock);
        m_monitorReconnectCurrent = sourceId;
    }
    connect(reporter, SIGNAL(reconnectAudioMonitorCompleted(int)), this, SLOT(onReconnectAudioMonitorCompleted(int)),
            static_cast<Qt::ConnectionType>(Qt::QueuedConnection | Qt::UniqueConnection));
    if (!start()) {
        // It cannot start: no completion will come, the lock goes back now.
        disconnect(reporter, SIGNAL(reconnectAudioMonitorCompleted(int)), this,
                   SLOT(onReconnectAudioMonitorCompleted(int)));
        {
            QMutexLocker locker(&m_monitorReconnectLock);
            m_monitorReconnectCurrent = -1;
        }
        m_reconnectLock.unlock();
        return false;
    }
    return true;
}

void VexaGstBaseGraph::onReconnectAudioMonitorCompleted(int sourceId)
{
    Source* source =
        findSource(sourceId, SOURCE_TYPE_AUDIO_CAPTURE | SOURCE_TYPE_FILM | SOURCE_TYPE_NETWORK | SOURCE_TYPE_SERVER);
    if (auto* reporter = dynamic_cast<QObject*>(source)) {
        disconnect(reporter, SIGNAL(reconnectAudioMonitorCompleted(int)), this,
                   SLOT(onReconnectAudioMonitorCompleted(int)));
    }
    {
        QMutexLocker locker(&m_monitorReconnectLock);
        if (m_monitorReconnectCurrent != sourceId) {
            return;
        }
        m_monitorReconnectCurrent = -1;
    }
    m_reconnectLock.unlock();
    startNextMonitorReconnect();
}
