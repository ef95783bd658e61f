// The audio chain of one media track (see AudioProcessor.h).
#include "AudioProcessor.h"

#include "AudioDevice.h"
#include "GraphHelper.h"
#include "GstRef.h"
#include "VexaGstLog.h"
#include "VexaThread.h"

namespace Medora {
namespace Source2 {

namespace {
const char* kTag = "AudioProcessor";
// The level element takes its interval in nanoseconds, so 100 ms becomes 100,000,000. The 64-bit
// type keeps longer intervals from overflowing: 5000 ms is already 5,000,000,000, more than 32
// bits hold.
constexpr quint64 kNanosecondsPerMs = 1000000ULL;
constexpr GstClockTime kMonitorStateWait = 5 * GST_SECOND;

// Both ends are allowed: 0 and 1000 pass, -1 and 1001 are refused and logged.
bool delayInRange(int delay, const char* function)
{
    if (delay < 0 || delay > 1000) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "invalid audio delay time %d", delay);
        (void)function;
        return false;
    }
    return true;
}

bool volumeInRange(double volume)
{
    if (volume < 0.0 || volume > 10.0) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "invalid audio volume %f", volume);
        return false;
    }
    return true;
}

bool intervalInRange(int milliseconds)
{
    if (milliseconds < 1) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "the audio level updating interval [%d] cannot be smaller than 1ms",
                 milliseconds);
        return false;
    }
    return true;
}
} // namespace

// The record is stored unchecked; create() checks its delay, volume and interval when it applies
// them to the elements.
AudioProcessor::AudioProcessor(const AudioProcessorParam& param) : m_param(param) {}

AudioProcessor::~AudioProcessor()
{
    delete m_monitorRelinkThread;
    m_monitorRelinkThread = nullptr;
}

// Builds a new queue and sink bin from the current record. The two members are written only after
// everything has succeeded, so a failure leaves the previous bin and sink in place;
// reconnectAudioSinkCallback() relies on that to go back to the old branch.
bool AudioProcessor::createMonitorSink()
{
    QList<ElementDescriptor> list;
    list.append(ElementDescriptor(QStringLiteral("queue")));
    const QString factory = GraphHelper::monitorSinkFactory();
    const bool silent = factory == QLatin1String("fakesink");
    ElementDescriptor sink(factory);
    // Declared outside the block below so that the bytes behind constData() still exist when
    // createSinkBin() reads the descriptors.
    QByteArray deviceName;
    // With "default" no device property is set and the sink picks the output itself; a fakesink
    // has no device to look up.
    if (!silent && m_param.monitorDevice != QLatin1String("default")) {
        int product = 0;
        int index = -1;
        // The index starts at -1, so a lookup that reports success without finding a number is
        // refused too.
        if (!GraphHelper::getAudioDevicePath(m_param.monitorDevice, product, index) || index < 0) {
            VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to get device index");
            return false;
        }
        // The audio service names its outputs; the path carries the output's number.
        deviceName = AudioDevice(AudioDevice::OUTPUT, static_cast<unsigned int>(index)).getDeviceUID().toUtf8();
        if (deviceName.isEmpty()) {
            VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to get device index");
            return false;
        }
        sink.addProperty(QStringLiteral("device"), deviceName.constData());
    }
    if (silent) {
        sink.addProperty(QStringLiteral("sync"), false);
    } else {
        sink.addProperty(QStringLiteral("volume"), m_param.monitor ? 1.0 : 0.0);
        // The sink must not become the pipeline's clock, because reconnectAudioMonitor() can
        // replace it while the pipeline runs.
        sink.addProperty(QStringLiteral("provide-clock"), false);
    }
    // Without async the sink changes state without waiting for a first buffer, so adding it to a
    // running pipeline does not hold up the pipeline's own state.
    sink.addProperty(QStringLiteral("async"), false);
    list.append(sink);
    GstElement* bin = nullptr;
    if (!GraphHelper::createSinkBin(&bin, list)) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to create audio monitor sink bin");
        return false;
    }
    m_monitorSinkBin = bin;
    // A borrowed pointer to the sink inside the bin, kept for volume changes; the bin owns the
    // element.
    m_monitorSinkElement = list.last().getElement();
    return true;
}

// Builds all parts first, then adds them to the pipeline, links them, and finally applies the
// checked settings. m_created is set only at the very end, so connect() refuses a chain whose
// build stopped halfway.
bool AudioProcessor::create(GstElement* pipeline)
{
    if (m_created) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "audio processor is already created");
        return false;
    }
    auto fail = [this](const char* message) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "%s", message);
        return false;
    };
    // Before the parts are in the pipeline, a failure releases what was made.
    auto release = [this]() {
        // Valid only until gst_bin_add_many() below: from then on the pipeline owns the parts, and
        // an unref here would drop a reference this object no longer has. Later failures therefore
        // return without calling this.
        for (GstElement** part : {&m_processingBin, &m_tee, &m_monitorSinkBin, &m_outputBin}) {
            if (*part) {
                gst_object_unref(*part);
                *part = nullptr;
            }
        }
        m_delayElement = nullptr;
        m_volumeElement = nullptr;
        m_levelElement = nullptr;
        m_monitorSinkElement = nullptr;
    };
    QList<ElementDescriptor> processing;
    if (m_param.interleave) {
        // The converter comes ahead of the caps filter so that planar input is turned into
        // interleaved samples rather than failing negotiation.
        processing.append(ElementDescriptor(QStringLiteral("audioconvert")));
        ElementDescriptor filter(QStringLiteral("capsfilter"));
        filter.addProperty(QStringLiteral("caps"), "audio/x-raw,layout=interleaved");
        processing.append(filter);
    }
    // Position of the delay element in the list: 2 when the converter and its caps filter come
    // first, otherwise 0. Volume and level follow it directly, so with interleave they are found
    // at 3 and 4 below.
    const int first = processing.size();
    processing.append(ElementDescriptor(QStringLiteral("vexaaudiodelay")));
    processing.append(ElementDescriptor(QStringLiteral("volume")));
    ElementDescriptor level(QStringLiteral("level"), m_param.levelName);
    level.addProperty(QStringLiteral("interval"), static_cast<unsigned long long>(m_param.levelInterval) * kNanosecondsPerMs);
    level.addProperty(QStringLiteral("post-messages"), m_param.levelMessages);
    processing.append(level);
    if (!GraphHelper::createTransformBin(&m_processingBin, processing)) {
        release();
        return fail("failed to create to audio processing bin");
    }
    m_tee = gst_element_factory_make("tee", nullptr);
    if (!m_tee) {
        release();
        return fail("failed to create tee");
    }
    if (!createMonitorSink()) {
        release();
        return fail("failed to create monitor sink");
    }
    QList<ElementDescriptor> output;
    // Both tee branches begin with a queue, which gives each its own thread; a tee pushes to its
    // branches one after the other, and a slow one would otherwise hold up its neighbour.
    output.append(ElementDescriptor(QStringLiteral("queue")));
    output.append(ElementDescriptor(QStringLiteral("audioconvert")));
    // Channels and sample format are fixed before the resampler, the rate after it. Mono input at
    // 44100 Hz with the default record becomes stereo S16LE at 44100 Hz first, then 48000 Hz.
    const QByteArray channelCaps = QStringLiteral("audio/x-raw, channels=%1, format=S16LE").arg(m_param.channels).toUtf8();
    ElementDescriptor channelFilter(QStringLiteral("capsfilter"));
    channelFilter.addProperty(QStringLiteral("caps"), channelCaps.constData());
    output.append(channelFilter);
    output.append(ElementDescriptor(QStringLiteral("audioresample")));
    const QByteArray rateCaps = QStringLiteral("audio/x-raw, rate=%1").arg(m_param.sampleRate).toUtf8();
    ElementDescriptor rateFilter(QStringLiteral("capsfilter"));
    rateFilter.addProperty(QStringLiteral("caps"), rateCaps.constData());
    output.append(rateFilter);
    if (!GraphHelper::createTransformBin(&m_outputBin, output)) {
        release();
        return fail("failed to create output");
    }
    // Kept without a reference for the monitor re-link, which adds and removes bins long after
    // this call.
    m_pipeline = pipeline;
    gst_bin_add_many(GST_BIN(pipeline), m_processingBin, m_tee, m_monitorSinkBin, m_outputBin, nullptr);
    // Linking from the tee requests a new source pad for each branch. The pad made here outlives
    // the first monitor bin: a re-link attaches the new bin to the same pad.
    if (!gst_element_link(m_tee, m_monitorSinkBin)) {
        return fail("failed to link monitor sink");
    }
    if (!gst_element_link(m_processingBin, m_tee)) {
        return fail("failed to link tee");
    }
    if (!gst_element_link(m_tee, m_outputBin)) {
        return fail("failed to link output queue");
    }
    m_delayElement = processing.at(first).getElement();
    m_volumeElement = processing.at(first + 1).getElement();
    m_levelElement = processing.at(first + 2).getElement();
    if (!delayInRange(m_param.delay, "setAudioDelay")) {
        return fail("failed to set audio delay");
    }
    g_object_set(m_delayElement, "delay", m_param.delay, nullptr);
    if (!volumeInRange(m_param.volume)) {
        return fail("failed to set audio volume");
    }
    g_object_set(m_volumeElement, "volume", m_param.volume, "mute", m_param.mute ? TRUE : FALSE, nullptr);
    g_object_set(m_levelElement, "post-messages", m_param.levelMessages ? TRUE : FALSE, nullptr);
    if (!intervalInRange(m_param.levelInterval)) {
        return fail("failed to set updating interval");
    }
    g_object_set(m_levelElement, "interval", static_cast<guint64>(m_param.levelInterval) * kNanosecondsPerMs, nullptr);
    GraphHelper::setMonitorVolume(m_monitorSinkElement, m_param.monitor ? 1.0 : 0.0);
    m_created = true;
    return true;
}

// Only the input side is linked here; the tee and both branches were already joined by create().
bool AudioProcessor::connect(GstElement* upstream)
{
    if (!m_created) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "audio processor is not created");
        return false;
    }
    if (!gst_element_link(upstream, m_processingBin)) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to link to audio processor");
        return false;
    }
    return true;
}

void AudioProcessor::run()
{
    // From the output back to the input, so that nothing pushes into a stopped neighbour.
    for (GstElement* element : {m_outputBin, m_monitorSinkElement, m_monitorSinkBin, m_tee, m_processingBin}) {
        // Parts that were never built are null and skipped.
        if (element) {
            gst_element_set_state(element, GST_STATE_PLAYING);
        }
    }
}

// The inner element pointers belong to the removed bins, so they are cleared along with them; the
// setters then only update the record. m_created stays set, which makes create() refuse a second
// build on this object.
void AudioProcessor::remove(GstElement* pipeline)
{
    for (GstElement** part : {&m_processingBin, &m_tee, &m_outputBin, &m_monitorSinkBin}) {
        GraphHelper::removeElement(pipeline, part);
    }
    m_delayElement = nullptr;
    m_volumeElement = nullptr;
    m_levelElement = nullptr;
    m_monitorSinkElement = nullptr;
}

// Like the other setters, this works with or without a chain: the value goes into the record, and
// to the element if there is one. A refused value changes neither.
bool AudioProcessor::setAudioDelay(int delay)
{
    if (!delayInRange(delay, "setAudioDelay")) {
        return false;
    }
    m_param.delay = delay;
    if (m_delayElement) {
        g_object_set(m_delayElement, "delay", delay, nullptr);
    }
    return true;
}

bool AudioProcessor::setVolume(double volume)
{
    if (!volumeInRange(volume)) {
        return false;
    }
    m_param.volume = volume;
    if (m_volumeElement) {
        g_object_set(m_volumeElement, "volume", volume, nullptr);
    }
    return true;
}

// Mute is separate from the volume, so unmuting returns to the volume set before.
bool AudioProcessor::setMute(bool mute)
{
    m_param.mute = mute;
    if (m_volumeElement) {
        g_object_set(m_volumeElement, "mute", mute ? TRUE : FALSE, nullptr);
    }
    return true;
}

// Only the posting of messages is switched; the level element stays in the chain either way.
bool AudioProcessor::enableCalculatingAudioLevels(bool enable)
{
    m_param.levelMessages = enable;
    if (m_levelElement) {
        g_object_set(m_levelElement, "post-messages", enable ? TRUE : FALSE, nullptr);
    }
    return true;
}

bool AudioProcessor::setAudioUpdatingInterval(int milliseconds)
{
    if (!intervalInRange(milliseconds)) {
        return false;
    }
    m_param.levelInterval = milliseconds;
    if (m_levelElement) {
        g_object_set(m_levelElement, "interval", static_cast<guint64>(milliseconds) * kNanosecondsPerMs, nullptr);
    }
    return true;
}

// Switching the monitor off sets its volume to 0 and leaves the branch linked and running. The
// stored flag also decides the volume of a sink built later by a re-link.
bool AudioProcessor::setMonitor(bool on)
{
    m_param.monitor = on;
    if (m_monitorSinkElement) {
        GraphHelper::setMonitorVolume(m_monitorSinkElement, on ? 1.0 : 0.0);
    }
    return true;
}

// Settings are applied one by one, and those before a refusal stay applied. With a new delay of
// 200 and a volume of 11, the delay is set and stored, the volume is refused, and nothing after it
// is looked at.
bool AudioProcessor::setParam(const AudioProcessorParam& param)
{
    if (param.delay != m_param.delay) {
        if (!delayInRange(param.delay, "setParam")) {
            VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to set audio delay");
            return false;
        }
        setAudioDelay(param.delay);
    }
    if (param.volume != m_param.volume) {
        if (!volumeInRange(param.volume)) {
            VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to set audio volume");
            return false;
        }
        setVolume(param.volume);
    }
    if (param.mute != m_param.mute) {
        setMute(param.mute);
    }
    if (param.levelMessages != m_param.levelMessages) {
        enableCalculatingAudioLevels(param.levelMessages);
    }
    if (param.levelInterval != m_param.levelInterval) {
        if (!intervalInRange(param.levelInterval)) {
            VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to set audio updating interval");
            return false;
        }
        setAudioUpdatingInterval(param.levelInterval);
    }
    if (param.monitor != m_param.monitor) {
        setMonitor(param.monitor);
    }
    // The rest (level name, layout, monitor device, output format) counts from the next create.
    m_param = param;
    return true;
}

void AudioProcessor::getParam(AudioProcessorParam& param) const
{
    param = m_param;
}

// The mutex covers only the level list, which is replaced and copied as a whole, so a reader gets
// the values of one update and not a mixture of two.
void AudioProcessor::setAudioLevels(const QList<double>& levels)
{
    QMutexLocker locker(&m_levelsMutex);
    m_levels = levels;
}

void AudioProcessor::getAudioLevels(QList<double>& levels)
{
    QMutexLocker locker(&m_levelsMutex);
    levels = m_levels;
}

// Only requests the re-link: true means the probe is in place. The swap itself happens when the
// next data reaches the tee pad, and its end is announced by the signal.
bool AudioProcessor::reconnectAudioMonitor()
{
    const auto sinkPad =
        GstRef<GstPad>::adopt(m_monitorSinkBin ? gst_element_get_static_pad(m_monitorSinkBin, "sink") : nullptr);
    if (!sinkPad) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to get sink pad of audio monitor");
        return false;
    }
    const auto teePad = GstRef<GstPad>::adopt(gst_pad_get_peer(sinkPad.get()));
    if (!teePad) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to get peer pad of audio monitor");
        return false;
    }
    gst_pad_add_probe(teePad.get(), GST_PAD_PROBE_TYPE_BLOCK_DOWNSTREAM, reconnectAudioSinkCallback, this, nullptr);
    return true;
}

// Runs while the probe blocks the tee pad, so no buffer passes between unlinking the old bin and
// linking the new one. The steps are unlink, build, add, link, start; if any up to the link fails,
// the old bin is linked again.
GstPadProbeReturn AudioProcessor::reconnectAudioSinkCallback(GstPad* pad, GstPadProbeInfo* info, void* data)
{
    (void)info;
    auto* self = static_cast<AudioProcessor*>(data);
    // The tee pad stays and takes the new branch; the old one is stopped off this thread.
    GstElement* oldBin = self->m_monitorSinkBin;
    GstElement* oldSink = self->m_monitorSinkElement;
    const auto oldPad = GstRef<GstPad>::adopt(gst_element_get_static_pad(oldBin, "sink"));
    gst_pad_unlink(pad, oldPad.get());
    bool ok = self->createMonitorSink();
    if (ok) {
        gst_bin_add(GST_BIN(self->m_pipeline), self->m_monitorSinkBin);
        const auto newPad = GstRef<GstPad>::adopt(gst_element_get_static_pad(self->m_monitorSinkBin, "sink"));
        ok = gst_pad_link(pad, newPad.get()) == GST_PAD_LINK_OK;
        if (ok) {
            // A freshly built bin is stopped; this brings it to the pipeline's state so that it
            // accepts data.
            gst_element_sync_state_with_parent(self->m_monitorSinkBin);
        } else {
            GraphHelper::removeElement(self->m_pipeline, &self->m_monitorSinkBin);
        }
    }
    if (!ok) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "Failed to connect to audio monitor.");
        self->m_monitorSinkBin = oldBin;
        self->m_monitorSinkElement = oldSink;
        gst_pad_link(pad, oldPad.get());
        // Null tells checkAudioSinkState() that there is no replaced bin to take out, since the
        // old one is in use again.
        oldBin = nullptr;
    }
    self->m_oldMonitorSinkBin = oldBin;
    delete self->m_monitorRelinkThread;
    self->m_monitorRelinkThread = new VexaThread();
    self->m_monitorRelinkThread->startThread(0, checkAudioSinkState, self);
    // The probe works once: removing it unblocks the pad, and the waiting data flows into
    // whichever branch is now linked.
    return GST_PAD_PROBE_REMOVE;
}

// Second half of the re-link, on the helper thread: takes out the replaced bin, then waits up to
// five seconds for the current one to finish its state change before reporting. A directly
// connected slot runs on this thread too.
int AudioProcessor::checkAudioSinkState(void* data)
{
    auto* self = static_cast<AudioProcessor*>(data);
    if (self->m_oldMonitorSinkBin) {
        GraphHelper::removeElement(self->m_pipeline, &self->m_oldMonitorSinkBin);
    }
    if (self->m_monitorSinkBin) {
        gst_element_get_state(self->m_monitorSinkBin, nullptr, nullptr, kMonitorStateWait);
    }
    // Reported after a failure too, so that a queue of re-links goes on.
    Q_EMIT self->reconnectAudioMonitorCompleted(self);
    return 0;
}

} // namespace Source2
} // namespace Medora
