// Audio capture sources (see AudioCaptureSource.h).
#include "AudioCaptureSource.h"

#include <QThread>

#include "AudioConvert.h"
#include "AudioDevice.h"
#include "GraphHelper.h"
#include "GstRef.h"
#include "VexaGstDevice.h"
#include "VexaGstLog.h"
#include "VexaThread.h"

namespace {
const char* kTag = "AudioCaptureSource";
// Upper limit for the wait in checkAudioSinkState, which carries on after it whether or not the
// monitor got there.
constexpr GstClockTime kMonitorStateWait = 5 * GST_SECOND;
constexpr quint64 kKx81StartDrop = 500000000ULL;

// An element that was not built counts as synced.
bool syncElement(GstElement* element)
{
    return !element || gst_element_sync_state_with_parent(element);
}
} // namespace

AudioCaptureSource::AudioCaptureSource(int id, bool multipleOutput, bool decode)
    : CaptureSource(id, SOURCE_TYPE_AUDIO_CAPTURE, multipleOutput, decode)
{
    m_monitoring = false;
}

AudioCaptureSource::~AudioCaptureSource()
{
    // removeGraph deletes the merger as well; this covers a source destroyed without it. The
    // re-link thread object is freed here or when the next re-link replaces it.
    delete m_channelMerger;
    m_channelMerger = nullptr;
    delete m_monitorRelinkThread;
    m_monitorRelinkThread = nullptr;
}

void AudioCaptureSource::setDevicePath(QString path)
{
    CaptureSource::setDevicePath(path);
}

// Stores the format without touching elements that exist already, so it has to come before the
// graph is created. A rate or channel count of -1 leaves the capture format open, see
// onCreateGraph.
void AudioCaptureSource::setProperty(int sampleRate, AUDIO_FORMAT format, int channels, AUDIO_INPUT input)
{
    m_sampleRate = sampleRate;
    m_format = format;
    m_channels = channels;
    m_audioInput = input;
    m_mediaType = QStringLiteral("audio/x-raw");
}

void AudioCaptureSource::setAudioMonitor(QString device, bool on)
{
    m_monitorDevice = device;
    m_monitoring = on;
    updateMonitorFlow();
}

// Compares rate and channel count but not the sample format. With a source at 48000 Hz and 2
// channels, (48000, 2) gives false and (44100, 2) or (48000, 1) gives true.
bool AudioCaptureSource::needAudioConvert(int rate, int channels) const
{
    return rate != m_sampleRate || channels != m_channels;
}

// Makes the bin on first use and returns the same one afterwards. It has no parent until somebody
// adds it to a pipeline, and removeGraph handles both states.
GstElement* AudioCaptureSource::getConvertAudioBin()
{
    if (!m_convertAudioBin) {
        m_convertAudioBin = gst_bin_new(nullptr);
    }
    return m_convertAudioBin;
}

bool AudioCaptureSource::isAudioMonitoring()
{
    return m_monitoring;
}

// --- Building -------------------------------------------------------------------------------

bool AudioCaptureSource::onCreateGraph(GstElement** last)
{
    VEXA_TRACE(kTag, LOG_LEVEL_DEBUG2);
    // Stays negative when the path yields no input number; the device name is then empty and
    // creation fails below.
    int index = -1;
    if (!GraphHelper::getAudioDevicePath(m_devicePath, m_product, index)) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to get device path");
        return false;
    }
    // The audio service names its inputs; the path carries the input's number.
    const QString deviceName = index >= 0 ? AudioDevice(AudioDevice::INPUT, static_cast<unsigned int>(index)).getDeviceUID()
                                          : QString();
    if (deviceName.isEmpty()) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to get device path");
        return false;
    }
    // Held in a local so that the constData() pointer stays valid until the element has been
    // created.
    const QByteArray name = deviceName.toUtf8();
    ElementDescriptor capture(GraphHelper::getPlatformElementName(QStringLiteral("osxaudiosrc")));
    capture.addProperty(QStringLiteral("device"), name.constData());
    // The device must not become the pipeline's clock. It is slaved to the clock the pipeline
    // picks, which is when slave-method applies.
    capture.addProperty(QStringLiteral("provide-clock"), false);
    capture.addProperty(QStringLiteral("slave-method"), 1);
    m_sourceElement = GraphHelper::addElementToPipeline(m_pipeline, capture);
    if (!m_sourceElement) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to create audio source element");
        return false;
    }
    // Set up for this one product, before anything is linked behind the capture element.
    if (m_product == VexaGstDevice::PRODUCT_KX81 && !dropData(m_sourceElement, kKx81StartDrop, 0)) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to handle KX81 audio");
        return false;
    }
    // If either value is open, no caps filter is made: the capture element itself ends this part
    // and its format is left to negotiation.
    if (m_sampleRate == -1 || m_channels == -1) {
        *last = m_sourceElement;
        return true;
    }
    if (!connectSourceCapsFilter()) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to connect capsfilter");
        return false;
    }
    *last = m_captureCapsFilter;
    return true;
}

// Pins the capture format right behind the source, so that negotiation cannot settle on another
// rate or channel count. For 48000 Hz and 2 channels the caps carry rate=48000 and channels=2
// along with the format name.
bool AudioCaptureSource::connectSourceCapsFilter()
{
    m_captureCapsFilter = GraphHelper::addElementToPipeline(m_pipeline, "capsfilter", nullptr);
    if (!m_captureCapsFilter) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to create capsfilter element");
        return false;
    }
    GstCaps* caps = nullptr;
    if (m_mediaType == QLatin1String("audio/x-raw")) {
        const QByteArray format = GraphHelper::getAudioFormatName(m_format).toUtf8();
        caps = gst_caps_new_simple("audio/x-raw", "format", G_TYPE_STRING, format.constData(), "channels", G_TYPE_INT,
                                   m_channels, "rate", G_TYPE_INT, m_sampleRate, nullptr);
    }
    // Caps are built for audio/x-raw alone; with another media type, or none set, the filter just
    // added is taken out again.
    if (!caps) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to create caps");
        takeOut(&m_captureCapsFilter);
        return false;
    }
    g_object_set(m_captureCapsFilter, "caps", caps, nullptr);
    gst_caps_unref(caps);
    if (!gst_element_link(m_sourceElement, m_captureCapsFilter)) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to link to capsfilter element");
        return false;
    }
    return true;
}

// Builds the chain delay, volume, level, optional effect, tee, then splits it into the monitor
// branch and the output queue. m_decodeOutputElement is the running tail: first the input, then
// the merge bin if there is one, at the end the output queue. The level element sits behind the
// volume, so it measures the adjusted signal.
bool AudioCaptureSource::onDecodeSource(GstElement* input)
{
    VEXA_TRACE(kTag, LOG_LEVEL_DEBUG2);
    m_decodeOutputElement = input;
    // The chain's pads, filled in by the connecting calls, are given back when this returns.
    g_autoptr(GstPad) delayPad = nullptr;
    g_autoptr(GstPad) volumePad = nullptr;
    g_autoptr(GstPad) levelPad = nullptr;
    g_autoptr(GstPad) effectPad = nullptr;
    // Elements added before a failure stay in the pipeline and in their members, where removeGraph
    // finds them.
    auto fail = [&](const char* message) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "%s", message);
        return false;
    };
    if (!connectAudioChannelMerge()) {
        return fail("failed to connect to audio channel merge");
    }
    if (!connectToAudioDelay(m_pipeline, m_decodeOutputElement, &delayPad)) {
        return fail("failed to connect to audio delay");
    }
    if (!connectToAudioVolume(m_pipeline, delayPad, &volumePad)) {
        return fail("failed to connect to audio volume");
    }
    if (!connectToAudioLevel(m_pipeline, volumePad, &levelPad, QStringLiteral("level_%1").arg(m_id))) {
        return fail("failed to connect to level");
    }
    // A borrowed pointer: levelPad or effectPad keeps the reference.
    GstPad* lastPad = levelPad;
    if (isEnableSonicfx()) {
        if (!connectToSonicfx(m_pipeline, levelPad, &effectPad)) {
            return fail("failed to connect to audio effect");
        }
        lastPad = effectPad;
    }
    // The tee comes after the effect, so monitor and output get the same processed sound.
    m_audioTee = GraphHelper::addElementToPipeline(m_pipeline, "tee", nullptr);
    if (!m_audioTee || !GraphHelper::connect(lastPad, m_audioTee)) {
        return fail("failed to connect to tee");
    }
    if (!connectToAudioMonitor(m_pipeline, m_audioTee)) {
        return fail("failed to connect to audio monitor");
    }
    // The queue gives the output its own streaming thread, so that a slow consumer does not hold
    // up the monitor branch at once.
    m_outputQueue = GraphHelper::addElementToPipeline(m_pipeline, "queue", nullptr);
    if (!m_outputQueue || !gst_element_link(m_audioTee, m_outputQueue)) {
        return fail("failed to connect to output queue");
    }
    m_decodeOutputElement = m_outputQueue;
    if (getCreateGraphMode()) {
        Q_EMIT AudioCaptureSourceReady(m_id, true);
    }
    return true;
}

bool AudioCaptureSource::connectAudioChannelMerge()
{
    // Mono and stereo pass unchanged, and so does an open channel count of -1. A source with 6
    // channels at 48000 Hz leaves the merger as S16LE, 2 channels, still at 48000 Hz.
    if (m_channels < 3) {
        return true;
    }
    m_channelMerger = new AudioConvert(m_format, m_sampleRate, m_channels, AUDIO_FORMAT_S16LE, m_sampleRate, 2);
    // The queued connection runs the slot from this object's event loop, not inside the merger's
    // emitting call.
    QObject::connect(m_channelMerger, &AudioConvert::connectAudioConvertStatus, this,
                     &AudioCaptureSource::onConnectAudioConvertStatus, Qt::QueuedConnection);
    GstElement* bin = nullptr;
    if (!m_channelMerger->connectToAudioConvert(m_pipeline, m_decodeOutputElement, &bin)) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to link to audio merge");
        delete m_channelMerger;
        m_channelMerger = nullptr;
        return false;
    }
    // The rest of the chain now starts at the merged output. The merger takes this bin out again
    // in its own removeGraph.
    m_decodeOutputElement = bin;
    return true;
}

void AudioCaptureSource::onConnectAudioConvertStatus(bool ok)
{
    // The queued call can arrive after the merger was deleted. While it exists, its signal is cut
    // here, so the first status is the one that counts.
    if (m_channelMerger) {
        QObject::disconnect(m_channelMerger, &AudioConvert::connectAudioConvertStatus, nullptr, nullptr);
    }
    Q_EMIT AudioCaptureSourceReady(m_id, ok);
}

bool AudioCaptureSource::syncSourceWithGraph()
{
    // From the mixer side back to the capture element: an element that pushes into a
    // neighbour still stopped gets "flushing" back and ends its streaming thread for good.
    GstElement* mergeBin = m_channelMerger ? m_channelMerger->getBin() : nullptr;
    for (GstElement* element : {m_convertAudioBin, m_outputQueue, m_monitorSinkBin, m_audioTee, m_effectBin,
                                m_levelElement, m_volumeElement, m_delayElement, mergeBin, m_captureCapsFilter}) {
        // Members for unused parts are null, and the convert bin may exist without a parent. Both
        // are skipped, because syncing an element without a parent fails.
        if (element && GST_OBJECT_PARENT(element) && !syncElement(element)) {
            VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to sync state with parent");
            return false;
        }
    }
    // The capture element is not in the list above; the base class call comes last so that data
    // starts flowing into elements that are ready.
    if (!CaptureSource::syncSourceWithGraph()) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to sync state with parent");
        return false;
    }
    return true;
}

bool AudioCaptureSource::removeGraph(GstElement* pipeline)
{
    // The base class goes first. If it fails, this class has released nothing yet and its members
    // still describe the graph.
    if (!CaptureSource::removeGraph(pipeline)) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to remove elements from the graph");
        return false;
    }
    GstElement* bin = pipeline ? pipeline : m_pipeline;
    if (m_channelMerger) {
        // The merger takes its bin out of the pipeline before the object that knows the bin is
        // deleted.
        m_channelMerger->removeGraph();
        delete m_channelMerger;
        m_channelMerger = nullptr;
    }
    GraphHelper::removeElement(bin, &m_delayElement);
    GraphHelper::removeElement(bin, &m_volumeElement);
    GraphHelper::removeElement(bin, &m_levelElement);
    GraphHelper::removeElement(bin, &m_effectBin);
    GraphHelper::removeElement(bin, &m_audioTee);
    GraphHelper::removeElement(bin, &m_monitorSinkBin);
    GraphHelper::removeElement(bin, &m_outputQueue);
    // With no parent to drop the reference, it is dropped here; the pointer is then null for the
    // removeElement call that follows.
    if (m_convertAudioBin && !GST_OBJECT_PARENT(m_convertAudioBin)) {
        // An empty bin the graph asked for but never used.
        gst_object_unref(m_convertAudioBin);
        m_convertAudioBin = nullptr;
    }
    GraphHelper::removeElement(bin, &m_convertAudioBin);
    // These pointers own nothing. m_decodeOutputElement, for one, is an alias of the output queue
    // or the merge bin, so they are cleared without a removal of their own.
    m_monitorSinkElement = nullptr;
    m_pitchElement = nullptr;
    m_echoElement = nullptr;
    m_decodeOutputElement = nullptr;
    return true;
}

// --- Monitor re-link ------------------------------------------------------------------------

bool AudioCaptureSource::reconnectAudioMonitor()
{
    // Starts the swap and returns; the work happens in reconnectAudioSinkCallback, and
    // reconnectAudioMonitorCompleted reports the end. A false return means that nothing was
    // started and no signal will follow from this call. The tee's pad is found as the peer of the
    // monitor bin's sink pad, so the branch must still be linked.
    const auto sinkPad =
        GstRef<GstPad>::adopt(m_monitorSinkBin ? gst_element_get_static_pad(m_monitorSinkBin, "sink") : nullptr);
    if (!sinkPad) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to get sink pad of audio monitor");
        return false;
    }
    auto teePad = GstRef<GstPad>::adopt(gst_pad_get_peer(sinkPad.get()));
    if (!teePad) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to get peer pad of audio monitor");
        return false;
    }
    // A held pad marks a re-link in progress until finishMonitorRelink lets it go. A second probe
    // would swap the branch while the worker is still busy with the first.
    if (m_relinkTeePad) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "audio monitor re-link is already under way");
        return false;
    }
    // Stored before the probe is added, because the callback may run on the streaming thread
    // before gst_pad_add_probe returns.
    m_relinkTeePad = std::move(teePad);
    gst_pad_add_probe(m_relinkTeePad.get(), GST_PAD_PROBE_TYPE_BLOCK_DOWNSTREAM, reconnectAudioSinkCallback, this,
                      nullptr);
    return true;
}

// Runs on the streaming thread once data reaches the blocked tee pad, and swaps the monitor branch
// while that data waits.
GstPadProbeReturn AudioCaptureSource::reconnectAudioSinkCallback(GstPad* pad, GstPadProbeInfo* info, void* data)
{
    (void)info;
    auto* self = static_cast<AudioCaptureSource*>(data);
    // The tee pad stays: the new branch takes the place of the old one on the same pad, so no
    // request pad is released from inside its own probe. The old branch is stopped by the
    // worker, off this streaming thread.
    GstElement* oldBin = self->m_monitorSinkBin;
    const auto oldSink = GstRef<GstPad>::adopt(oldBin ? gst_element_get_static_pad(oldBin, "sink") : nullptr);
    if (oldSink) {
        // A source pad has one peer at a time, so the old branch must be unlinked before the new
        // one can be linked.
        gst_pad_unlink(pad, oldSink.get());
    }
    GstElement* newBin = nullptr;
    GstElement* newSink = nullptr;
    bool ok = self->createMonitorSinkBin(&newBin, &newSink);
    if (ok) {
        // The pipeline takes ownership of the bin here, so the failure path below removes it from
        // the pipeline to free it.
        gst_bin_add(GST_BIN(self->m_pipeline), newBin);
        const auto newPad = GstRef<GstPad>::adopt(gst_element_get_static_pad(newBin, "sink"));
        ok = newPad && gst_pad_link(pad, newPad.get()) == GST_PAD_LINK_OK;
        if (ok) {
            // The members change after the link has succeeded, so a failure leaves them pointing
            // at the old branch.
            self->m_monitorSinkBin = newBin;
            self->m_monitorSinkElement = newSink;
            // The pad is still blocked, so the new branch leaves the stopped state before the
            // first buffer gets to it.
            gst_element_sync_state_with_parent(newBin);
        } else {
            // An element has to be in NULL before its last reference goes.
            gst_element_set_state(newBin, GST_STATE_NULL);
            gst_bin_remove(GST_BIN(self->m_pipeline), newBin);
        }
    }
    if (!ok) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "Failed to connect to audio monitor.");
        if (oldSink) {
            // The old branch goes back where it was, so the source still has a monitor.
            gst_pad_link(pad, oldSink.get());
            oldBin = nullptr;
        }
    }
    // Lives on the heap because this callback returns while the worker may still be running; the
    // worker deletes it.
    struct Job {
        AudioCaptureSource* source;
        GstElement* oldBin;
        bool ok;
    };
    delete self->m_monitorRelinkThread;
    self->m_monitorRelinkThread = new VexaThread();
    self->m_monitorRelinkThread->startThread(
        0,
        [](void* data) {
            auto* job = static_cast<Job*>(data);
            AudioCaptureSource* source = job->source;
            // The old branch is gone before finishMonitorRelink reports, so a receiver of the
            // signal does not find two monitor branches.
            if (job->oldBin) {
                GraphHelper::removeElement(source->m_pipeline, &job->oldBin);
            }
            source->finishMonitorRelink(job->ok);
            delete job;
            return 0;
        },
        new Job{self, oldBin, ok});
    // Removing the probe unblocks the pad, and the waiting data goes on into whichever branch is
    // linked now.
    return GST_PAD_PROBE_REMOVE;
}

// Waits until the monitor bin has finished its state change or the time limit passes; the result
// is not used and the return is 0 either way. It blocks, so it runs on the worker: a sink may need
// data to finish the change, and waiting inside the probe would hold that data back.
int AudioCaptureSource::checkAudioSinkState(void* data)
{
    auto* self = static_cast<AudioCaptureSource*>(data);
    if (self->m_monitorSinkBin) {
        gst_element_get_state(self->m_monitorSinkBin, nullptr, nullptr, kMonitorStateWait);
    }
    return 0;
}

void AudioCaptureSource::finishMonitorRelink(bool ok)
{
    if (ok) {
        checkAudioSinkState(this);
    }
    // Let go before the signal, so that a receiver can start the next re-link of this source
    // straight away.
    m_relinkTeePad.reset();
    // Reported after a failure too: the graph re-links one source after the other.
    Q_EMIT reconnectAudioMonitorCompleted(m_id);
}

// Sets the hardware itself to the rate and channel count from setProperty. This is done for one
// product; for others it returns true and leaves the device alone.
bool AudioCaptureSource::commitDeviceFormatToSystem()
{
    int product = 0;
    int index = 0;
    if (!GraphHelper::getAudioDevicePath(m_devicePath, product, index)) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "Failed to get the device path.");
        return false;
    }
    if (product != VexaGstDevice::PRODUCT_KX80) {
        return true;
    }
    auto* device = new AudioDevice(AudioDevice::INPUT, static_cast<unsigned int>(index));
    AudioStreamRangedDescription* formats = nullptr;
    int count = 0;
    bool ok = false;
    if (device->getAvailableStreamFormat(&formats, count) != 0) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "Failed to get available stream format.");
    } else if (count <= 0) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "The target format is invalid.");
    } else {
        // The first entry with the same rate and channel count wins; the sample format is not
        // compared. For 48000 Hz and 2 channels, a list of 44100/2, 48000/1, 48000/2 gives index
        // 2. Whole rates convert to double exactly, so == is reliable here.
        int match = -1;
        for (int i = 0; i < count; ++i) {
            if (formats[i].mFormat.mSampleRate == static_cast<double>(m_sampleRate)
                && static_cast<int>(formats[i].mFormat.mChannelsPerFrame) == m_channels) {
                match = i;
                break;
            }
        }
        if (match < 0) {
            VEXA_LOG(kTag, LOG_LEVEL_ERROR, "The target format is invalid.");
        } else if (device->setStreamFormat(&formats[match].mFormat) != 0) {
            VEXA_LOG(kTag, LOG_LEVEL_ERROR, "Failed to set the target format to the device.");
        } else {
            ok = true;
        }
    }
    // Success and failure both end here. The list is freed after setStreamFormat, which was given
    // a pointer into it; it may still be null, which delete[] accepts.
    delete[] formats;
    device->closeDevice();
    delete device;
    return ok;
}

// --- Desktop audio --------------------------------------------------------------------------

DesktopAudioCaptureSource::DesktopAudioCaptureSource(int id, bool multipleOutput, bool decode)
    : AudioCaptureSource(id, multipleOutput, decode)
{
}

DesktopAudioCaptureSource::~DesktopAudioCaptureSource() = default;

// Replaces the device lookup of the base class: m_devicePath is not read, and pulsesrc without a
// device set records from the sound server's default source. No caps filter is added, so the
// values from setProperty do not restrict the capture format here.
bool DesktopAudioCaptureSource::onCreateGraph(GstElement** last)
{
    m_sourceElement = GraphHelper::addElementToPipeline(m_pipeline, "pulsesrc", nullptr);
    if (!m_sourceElement) {
        VEXA_LOG("DesktopAudioSource", LOG_LEVEL_ERROR, "failed to create pulsesrc element");
        return false;
    }
    *last = m_sourceElement;
    return true;
}
