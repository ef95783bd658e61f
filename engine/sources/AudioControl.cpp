// The audio settings of a source and the standard audio chain (see AudioControl.h).
#include "AudioControl.h"

#include "AudioDevice.h"
#include "GraphHelper.h"
#include "GstRef.h"
#include "VexaGstLog.h"

namespace {
const char* kTag = "AudioControl";
// Settings are kept in milliseconds, while the echo delay and level interval properties take
// nanoseconds: 100 ms is written as 100000000. The delay element's property takes milliseconds as
// they are.
constexpr quint64 kNanosecondsPerMs = 1000000ULL;

// The monitor sink's "device": on this platform the sink takes the audio service's name of
// the output with that number.
bool monitorDeviceName(const QString& devicePath, QString& name)
{
    // The call fills in both numbers, but only the index picks the output. A negative index is
    // refused because the cast to unsigned below would turn it into a huge device number.
    int product = 0;
    int index = 0;
    if (!GraphHelper::getAudioDevicePath(devicePath, product, index) || index < 0) {
        return false;
    }
    name = AudioDevice(AudioDevice::OUTPUT, static_cast<unsigned int>(index)).getDeviceUID();
    // An output without a name counts as a failure, so the caller stops instead of giving the sink
    // an empty device.
    return !name.isEmpty();
}

// Links a source pad to the element's static "sink" pad; an element without one gives false.
// GStreamer refuses links between elements that share no parent, so callers add the element to the
// bin first. The sink pad's reference is dropped on return.
bool linkPadTo(GstPad* pad, GstElement* element)
{
    const auto sink = GstRef<GstPad>::adopt(gst_element_get_static_pad(element, "sink"));
    if (!sink) {
        return false;
    }
    const bool ok = gst_pad_link(pad, sink.get()) == GST_PAD_LINK_OK;
    return ok;
}
} // namespace

AudioControl::AudioControl()
{
    VEXA_LOG(kTag, LOG_LEVEL_DEBUG, "Enter");
    VEXA_LOG(kTag, LOG_LEVEL_DEBUG, "Leave");
}

AudioControl::~AudioControl() = default;

// --- Settings -------------------------------------------------------------------------------

bool AudioControl::setVolume(double volume)
{
    if (volume < 0.0 || volume > 10.0) {
        return false;
    }
    m_volume = volume;
    // Without an element the value is only stored; connectToAudioVolume passes it through this
    // setter again once the element exists.
    if (m_volumeElement) {
        g_object_set(m_volumeElement, "volume", volume, nullptr);
    }
    return true;
}

double AudioControl::getVolume()
{
    // Reading also refreshes m_volume, so a volume changed on the element itself is what a rebuilt
    // chain starts with.
    if (m_volumeElement) {
        g_object_get(m_volumeElement, "volume", &m_volume, nullptr);
    }
    return m_volume;
}

bool AudioControl::setMute(bool mute)
{
    m_mute = mute;
    // m_mute has to be set before this call, which works out the branch's flow from it.
    updateMonitorFlow();
    if (m_volumeElement) {
        g_object_set(m_volumeElement, "mute", mute ? TRUE : FALSE, nullptr);
    }
    if (m_monitorSinkElement) {
        if (mute) {
            // The volume element above only affects the main chain's setting; the monitor sink has
            // a volume of its own and is silenced separately.
            GraphHelper::setMonitorVolume(m_monitorSinkElement, 0.0);
        } else if (m_monitoring) {
            // Unmuting raises the monitor only if monitoring is on. With monitoring off its volume
            // stays at 0.0 until addAudioMonitor is called.
            GraphHelper::setMonitorVolume(m_monitorSinkElement, 1.0);
        }
    }
    return true;
}

bool AudioControl::getMute()
{
    if (m_volumeElement) {
        gboolean mute = FALSE;
        // The element's value is returned without being stored: m_mute, which steers the monitor,
        // changes only through setMute.
        g_object_get(m_volumeElement, "mute", &mute, nullptr);
        return mute != FALSE;
    }
    return m_mute;
}

bool AudioControl::addAudioMonitor()
{
    // While muted the sink stays at 0.0, but m_monitoring is still set below, so a later
    // setMute(false) brings the monitor up.
    if (m_monitorSinkElement && !m_mute) {
        GraphHelper::setMonitorVolume(m_monitorSinkElement, 1.0);
    }
    m_monitoring = true;
    updateMonitorFlow();
    return true;
}

bool AudioControl::removeAudioMonitor()
{
    if (m_monitorSinkElement) {
        GraphHelper::setMonitorVolume(m_monitorSinkElement, 0.0);
    }
    m_monitoring = false;
    updateMonitorFlow();
    return true;
}

void AudioControl::updateMonitorFlow()
{
    // The flag is atomic because the probe at the branch's entry reads it while audio is
    // streaming. Monitoring on with mute on gives false, so the buffers are dropped there.
    m_monitorFlows->store(m_monitoring && !m_mute);
}

bool AudioControl::isAudioMonitoring()
{
    return m_monitoring;
}

bool AudioControl::isSystemAudioOutput() const
{
    return m_monitorDevice == QLatin1String("default");
}

bool AudioControl::setAudioDelay(int milliseconds)
{
    if (milliseconds < 0 || milliseconds > 1000) {
        return false;
    }
    m_delay = milliseconds;
    // The range check comes first, so neither the stored value nor the element ever sees a refused
    // delay: 1000 is taken, 1001 is not.
    if (m_delayElement) {
        g_object_set(m_delayElement, "delay", milliseconds, nullptr);
    }
    return true;
}

int AudioControl::getAudioDelay()
{
    if (m_delayElement) {
        gint delay = 0;
        g_object_get(m_delayElement, "delay", &delay, nullptr);
        return delay;
    }
    return m_delay;
}

bool AudioControl::setPitch(float pitch)
{
    // Zero is refused as well, since the lowest pitch factor is 0.1.
    if (pitch < 0.1F || pitch > 10.0F) {
        return false;
    }
    m_pitch = pitch;
    if (m_pitchElement) {
        g_object_set(m_pitchElement, "pitch", pitch, nullptr);
    }
    return true;
}

float AudioControl::getPitch()
{
    if (m_pitchElement) {
        // As with the volume, the element's current value replaces the stored one and so carries
        // over to a later pitch element.
        g_object_get(m_pitchElement, "pitch", &m_pitch, nullptr);
    }
    return m_pitch;
}

bool AudioControl::setEcho(unsigned int delay, float intensity, float feedback)
{
    // All three values are checked before any is stored, so one bad value leaves the whole echo
    // setting as it was. For example, a delay of 200 with a feedback of 1.5 changes nothing.
    if (delay > 1000 || intensity < 0.0F || intensity > 1.0F || feedback < 0.0F || feedback > 1.0F) {
        return false;
    }
    m_echoDelay = delay;
    m_echoIntensity = intensity;
    m_echoFeedback = feedback;
    if (m_echoElement) {
        // The echo element refuses a zero delay: the shortest it takes stands for none.
        const guint64 nanoseconds = delay == 0 ? 1ULL : static_cast<guint64>(delay) * kNanosecondsPerMs;
        // The delay must be passed as a 64-bit value, because g_object_set reads its arguments by
        // the property's type. A delay of 250 ms goes in as 250000000.
        g_object_set(m_echoElement, "delay", nanoseconds, "intensity", intensity, "feedback", feedback, nullptr);
    }
    return true;
}

bool AudioControl::getEcho(unsigned int& delay, float& intensity, float& feedback)
{
    if (m_echoElement) {
        guint64 nanoseconds = 0;
        g_object_get(m_echoElement, "delay", &nanoseconds, "intensity", &m_echoIntensity, "feedback",
                     &m_echoFeedback, nullptr);
        // The whole-number division undoes both cases of setEcho: 250000000 gives 250 again, and
        // the 1 ns that stands for no delay gives 0.
        m_echoDelay = nanoseconds / kNanosecondsPerMs;
    }
    delay = static_cast<unsigned int>(m_echoDelay);
    intensity = m_echoIntensity;
    feedback = m_echoFeedback;
    return true;
}

bool AudioControl::enableCalculatingAudioLevels(bool enable)
{
    // The flag is kept even without a level element; connectToAudioLevel hands it over when it
    // makes one.
    m_levelMessages = enable;
    if (m_levelElement) {
        g_object_set(m_levelElement, "post-messages", enable ? TRUE : FALSE, nullptr);
    }
    return true;
}

bool AudioControl::isCalculatingAudioLevels()
{
    if (m_levelElement) {
        gboolean post = FALSE;
        g_object_get(m_levelElement, "post-messages", &post, nullptr);
        return post != FALSE;
    }
    return m_levelMessages;
}

bool AudioControl::setAudioUpdatingInterval(int milliseconds)
{
    if (milliseconds < 1) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "the audio level updating interval [%d] cannot be smaller than 1ms",
                 milliseconds);
        return false;
    }
    m_levelInterval = milliseconds;
    if (m_levelElement) {
        // The interval property is a 64-bit count of nanoseconds, so the argument is widened
        // before it is passed: 100 ms becomes 100000000.
        g_object_set(m_levelElement, "interval", static_cast<guint64>(milliseconds) * kNanosecondsPerMs, nullptr);
    }
    return true;
}

int AudioControl::getAudioUpdatingInterval()
{
    if (m_levelElement) {
        guint64 interval = 0;
        g_object_get(m_levelElement, "interval", &interval, nullptr);
        // Anything below a full millisecond is cut off here; intervals set through
        // setAudioUpdatingInterval come back unchanged.
        return static_cast<int>(interval / kNanosecondsPerMs);
    }
    return m_levelInterval;
}

// --- Levels ---------------------------------------------------------------------------------

void AudioControl::setAudioLevels(const GValueArray* levels)
{
    QMutexLocker locker(&m_levelsMutex);
    // The old levels go before the null check, so a null array means that no levels are known, not
    // that the last ones still hold.
    m_levels.clear();
    if (!levels) {
        return;
    }
// GLib marks GValueArray as deprecated, but the levels arrive in one, so the warnings are silenced
// for just this loop.
G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    for (guint i = 0; i < levels->n_values; ++i) {
        // The cast is needed because the GLib getter takes a non-const array; the values are only
        // read, one double per entry.
        m_levels.append(g_value_get_double(g_value_array_get_nth(const_cast<GValueArray*>(levels), i)));
    }
G_GNUC_END_IGNORE_DEPRECATIONS
}

QList<double> AudioControl::getAudioLevels()
{
    QMutexLocker locker(&m_levelsMutex);
    // The copy is made while the lock is still held, so the caller gets a full set of levels and
    // never a half-filled list.
    return m_levels;
}

GstElement* AudioControl::getLevelElement()
{
    return m_levelElement;
}

// --- Effect bin -----------------------------------------------------------------------------

void AudioControl::setEffectBin(GstElement* bin)
{
    // Only the pointer is kept and no reference is taken, so the bin must be kept alive elsewhere
    // for as long as it is set here.
    m_effectBin = bin;
}

GstElement* AudioControl::getEffectBin()
{
    return m_effectBin;
}

void AudioControl::setPitchElement(GstElement* element)
{
    m_pitchElement = element;
    // A new element receives the stored pitch at once. Null only detaches the old element, and the
    // stored value waits for the next one.
    if (element) {
        setPitch(m_pitch);
    }
}

void AudioControl::setEchoElement(GstElement* element)
{
    m_echoElement = element;
    // The stored echo values go through setEcho so that the conversion to nanoseconds and the
    // handling of a zero delay apply here too.
    if (element) {
        setEcho(static_cast<unsigned int>(m_echoDelay), m_echoIntensity, m_echoFeedback);
    }
}

void AudioControl::enableSonicfx(bool enable)
{
    m_sonicfx = enable;
}

bool AudioControl::isEnableSonicfx()
{
    return m_sonicfx;
}

// --- Chain building -------------------------------------------------------------------------

bool AudioControl::connectToAudioInterleavedConvert(GstElement* bin, GstElement* upstream, GstPad** out)
{
    // The caps filter accepts only interleaved audio, and the audioconvert in front of it
    // rearranges the samples when upstream delivers another layout.
    QList<ElementDescriptor> list;
    list.append(ElementDescriptor(QStringLiteral("audioconvert")));
    ElementDescriptor filter(QStringLiteral("capsfilter"));
    filter.addProperty(QStringLiteral("caps"), "audio/x-raw,layout=interleaved");
    list.append(filter);
    if (!GraphHelper::createTransformBin(&m_interleaveConvertBin, list)) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to create audio convert bin");
        return false;
    }
    // The bin must join its parent before the link below, since elements without a common parent
    // cannot be linked.
    gst_bin_add(GST_BIN(bin), m_interleaveConvertBin);
    if (!gst_element_link(upstream, m_interleaveConvertBin)) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to link to audio convert");
        return false;
    }
    *out = gst_element_get_static_pad(m_interleaveConvertBin, "src");
    return true;
}

bool AudioControl::connectToAudioDelay(GstElement* bin, GstElement* upstream, GstPad** out)
{
    m_delayElement = GraphHelper::addElementToPipeline(bin, "vexaaudiodelay", nullptr);
    if (!m_delayElement) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to create audio delay element");
        return false;
    }
    // m_delayElement is already set, so this call writes the stored delay to the new element as
    // well as checking its range.
    if (!setAudioDelay(m_delay)) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to set audio delay");
        return false;
    }
    if (!gst_element_link(upstream, m_delayElement)) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to link to audio delay");
        return false;
    }
    *out = gst_element_get_static_pad(m_delayElement, "src");
    return true;
}

bool AudioControl::connectToAudioVolume(GstElement* bin, GstPad* upstream, GstPad** out)
{
    m_volumeElement = GraphHelper::addElementToPipeline(bin, "volume", nullptr);
    if (!m_volumeElement) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to create audio volume element");
        return false;
    }
    // Both setters below reach the new element only because m_volumeElement was assigned first.
    // They run before the link, so no audio passes at the default volume.
    if (!setVolume(m_volume)) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to set audio volume");
        return false;
    }
    if (!setMute(m_mute)) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to set mute");
        return false;
    }
    if (!linkPadTo(upstream, m_volumeElement)) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to link to volume element");
        return false;
    }
    *out = gst_element_get_static_pad(m_volumeElement, "src");
    return true;
}

bool AudioControl::connectToAudioLevel(GstElement* bin, GstPad* upstream, GstPad** out, QString name)
{
    // The converted name is held in a variable of its own so that the pointer passed below stays
    // valid during the call.
    const QByteArray instance = name.toUtf8();
    m_levelElement = GraphHelper::addElementToPipeline(bin, "level", instance.constData());
    if (!m_levelElement) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to create level element");
        return false;
    }
    // Both level settings are written together before the link. The stored interval needs no
    // check, as setAudioUpdatingInterval refuses anything below 1 ms.
    g_object_set(m_levelElement, "interval", static_cast<guint64>(m_levelInterval) * kNanosecondsPerMs,
                 "post-messages", m_levelMessages ? TRUE : FALSE, nullptr);
    if (!linkPadTo(upstream, m_levelElement)) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to link to level element");
        return false;
    }
    *out = gst_element_get_static_pad(m_levelElement, "src");
    return true;
}

bool AudioControl::connectToSonicfx(GstElement* bin, GstPad* upstream, GstPad** out)
{
    GstElement* effect = nullptr;
    GstElement* pitch = nullptr;
    GstElement* echo = nullptr;
    if (!GraphHelper::createSonicfxBin(&effect, &pitch, &echo)) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to create audio effect bin");
        return false;
    }
    // The three members must be set before setPitch and setEcho are called, because those write to
    // whatever elements the members point at.
    m_effectBin = effect;
    m_pitchElement = pitch;
    m_echoElement = echo;
    setPitch(m_pitch);
    setEcho(static_cast<unsigned int>(m_echoDelay), m_echoIntensity, m_echoFeedback);
    // The bin is added with pitch and echo already applied, so the first audio through it is
    // processed with the stored settings.
    gst_bin_add(GST_BIN(bin), m_effectBin);
    if (!linkPadTo(upstream, m_effectBin)) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to link to audio effect bin");
        return false;
    }
    *out = gst_element_get_static_pad(m_effectBin, "src");
    return true;
}

// Builds the branch from a list of element descriptions and returns both the bin, for linking, and
// the sink inside it, for later volume changes. It sets no members, so the current branch is
// untouched when it fails.
bool AudioControl::createMonitorSinkBin(GstElement** bin, GstElement** sinkElement)
{
    QList<ElementDescriptor> list;
    // The queue gives the branch a thread of its own, so a slow sound device does not hold up the
    // other branches of the tee.
    list.append(ElementDescriptor(QStringLiteral("queue")));
    list.append(ElementDescriptor(QStringLiteral("audioconvert")));
    const QString factory = GraphHelper::monitorSinkFactory();
    // A fakesink has no device or volume property, so both are left out for it.
    const bool silent = factory == QLatin1String("fakesink");
    ElementDescriptor sink(factory);
    // Declared outside the condition so that the bytes behind constData() still exist when
    // createSinkBin runs further down.
    QByteArray deviceName;
    // For "default" no device is set at all, which leaves the choice of output to the sink.
    if (!silent && m_monitorDevice != QLatin1String("default")) {
        QString name;
        if (!monitorDeviceName(m_monitorDevice, name)) {
            VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to get device path");
            return false;
        }
        deviceName = name.toUtf8();
        sink.addProperty(QStringLiteral("device"), deviceName.constData());
    }
    if (silent) {
        // Without sync the fakesink discards audio as it comes and does not wait for the clock.
        sink.addProperty(QStringLiteral("sync"), false);
    } else {
        // The starting volume follows the current state, so a branch rebuilt during monitoring is
        // heard at once, while one that is muted or unmonitored starts at 0.0.
        sink.addProperty(QStringLiteral("volume"), m_monitoring && !m_mute ? 1.0 : 0.0);
        // The graph keeps the clock it started with; a monitor joining later must not offer one.
        sink.addProperty(QStringLiteral("provide-clock"), false);
    }
    // Joining a playing graph, the monitor starts at once instead of waiting for a preroll.
    sink.addProperty(QStringLiteral("async"), false);
    // The sink has to stay the last entry: its element is read back from the end of the list after
    // the bin is built.
    list.append(sink);
    if (!GraphHelper::createSinkBin(bin, list)) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to create audio monitor sink bin");
        return false;
    }
    *sinkElement = list.last().getElement();
    // A silent monitor would still stream to the sound service (half the cost of a microphone
    // in the graph): its audio stops at the branch's entry until it is heard. Events pass, so
    // the branch keeps its caps and segment and ends with the stream.
    updateMonitorFlow();
    if (const auto entry = GstRef<GstPad>::adopt(gst_element_get_static_pad(*bin, "sink"))) {
        // The probe gets its own heap copy of the shared pointer, so the flag stays valid even if
        // this object goes first; the notify function deletes the copy when the probe is removed.
        // Buffer lists are included because audio sent as a list would otherwise slip past.
        gst_pad_add_probe(
            entry.get(), static_cast<GstPadProbeType>(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_BUFFER_LIST),
            [](GstPad*, GstPadProbeInfo*, gpointer data) {
                // The flag is read anew for each buffer, so monitoring or mute changes take effect
                // without touching links or the probe.
                return static_cast<std::shared_ptr<std::atomic<bool>>*>(data)->get()->load() ? GST_PAD_PROBE_OK
                                                                                              : GST_PAD_PROBE_DROP;
            },
            new std::shared_ptr<std::atomic<bool>>(m_monitorFlows),
            [](gpointer data) { delete static_cast<std::shared_ptr<std::atomic<bool>>*>(data); });
    }
    return true;
}

bool AudioControl::connectToAudioMonitor(GstElement* bin, GstElement* tee)
{
    GstElement* sinkBin = nullptr;
    GstElement* sinkElement = nullptr;
    if (!createMonitorSinkBin(&sinkBin, &sinkElement)) {
        return false;
    }
    // The members change only after the new branch is complete; from here setMute and the monitor
    // calls act on the new sink.
    m_monitorSinkBin = sinkBin;
    m_monitorSinkElement = sinkElement;
    gst_bin_add(GST_BIN(bin), m_monitorSinkBin);
    // The tee has no fixed outputs: linking requests a new source pad from it for this branch.
    if (!gst_element_link(tee, m_monitorSinkBin)) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to link tee to audio monitor sink bin");
        return false;
    }
    return true;
}
