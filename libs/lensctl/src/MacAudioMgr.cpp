/*
 * Records a short audio test through a GStreamer pipeline, plays it back later on a task queue,
 * and reads or sets the system volumes. startRecording builds the pipeline, whose messages arrive
 * in onBusMessage on GStreamer's own threads; level messages go on to the audio callback, and an
 * end or error sets finished_, which stopRecording waits for. The mutex guards the state shared by
 * callers, those threads and the queue. It is not recursive, so methods that lock it, outputURL
 * among them, must be called with it free. The volume functions keep no state and look up the
 * default device on each call.
 */
#include "MacAudioMgr.h"

#include "CaptureSession.h"
#include "LensctlCommon.h"
#include "SharedInstance.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include <gst/gst.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace lensctl {
namespace {

// Held in milliseconds, and atomic so that it can be changed while another thread calls playAudio.
std::atomic<int>& playbackDelay()
{
    static std::atomic<int> ms{2000};
    return ms;
}

// A folder of ours alone: a directory we own, not a link, no access for others.
bool isPrivateFolder(const QByteArray& path)
{
    struct stat st;
    // lstat looks at the link itself, so a symbolic link to a directory fails the S_ISDIR test.
    // The mask 077 covers group and others: mode 0750 leaves 050 and is refused, 0700 leaves 0.
    return lstat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid()
           && (st.st_mode & 077) == 0;
}

}  // namespace

std::shared_ptr<MacAudioMgr> MacAudioMgr::sharedInstance()
{
    return SharedInstance<MacAudioMgr>::get([] {
        // The constructor is private, so std::make_shared could not call it; this lambda can,
        // being inside a member function.
        std::shared_ptr<MacAudioMgr> manager(new MacAudioMgr);
        manager->initPrivate();
        return manager;
    });
}

void MacAudioMgr::destroyShared()
{
    SharedInstance<MacAudioMgr>::swap();
}

void MacAudioMgr::setPlaybackDelayMs(int ms)
{
    playbackDelay() = ms;
}

MacAudioMgr::MacAudioMgr()
    : queue_(std::make_unique<TaskThread>())
{
}

MacAudioMgr::~MacAudioMgr()
{
    // The queue goes first because its tasks capture this and replace player_; a task running
    // later would use members already torn down.
    queue_.reset();
    stopRecording();
    if (player_) {
        gst_element_set_state(player_, GST_STATE_NULL);
        gst_object_unref(player_);
    }
}

void MacAudioMgr::initPrivate()
{
    // The list is taken once, so an input attached after this point is not found by
    // setAudioDeviceByUniqueId.
    macAudioList_ = services()->audioInputs();
}

QString MacAudioMgr::recordingFolder()
{
    // A separate lock, since this static function has no instance. outputURL calls it while
    // holding mutex_, so the order is mutex_ first, then this one; nothing here may take mutex_.
    static std::mutex m;
    static QString folder;
    std::lock_guard<std::mutex> lock(m);
    // The cached folder is checked again on each call, as it may have been deleted or had its mode
    // changed since.
    if (!folder.isEmpty() && isPrivateFolder(QFile::encodeName(folder)))
        return folder;
    folder.clear();
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && isPrivateFolder(runtime)) {
        const QByteArray path = runtime + "/lensctl";
        // An existing folder is acceptable, but mkdir then says nothing about its owner or mode,
        // so the check below decides.
        if (mkdir(path.constData(), 0700) == 0 || errno == EEXIST) {
            if (isPrivateFolder(path))
                folder = QFile::decodeName(path);
        }
    }
    if (folder.isEmpty()) {
        QByteArray pattern = QFile::encodeName(QDir::tempPath()) + "/lensctl-XXXXXX";
        // mkdtemp creates the folder with mode 0700 and writes the chosen name into pattern in
        // place.
        if (mkdtemp(pattern.data()))
            folder = QFile::decodeName(pattern);
    }
    return folder;
}

void MacAudioMgr::setAudioDeviceByUniqueId(const QString& uniqueId, const QString* serialNo)
{
    std::lock_guard<std::mutex> lock(mutex_);
    QString key;
    if (serialNo) {
        logLine("sNum = %s", qUtf8Printable(*serialNo));
        key = *serialNo;
    } else {
        // Without a serial number the key is seven characters taken after the first two:
        // "0x14200000ab" gives "1420000".
        key = uniqueId.mid(2, 7);
        logLine("devUid = %s", qUtf8Printable(key));
    }
    for (const AudioInputRecord& record : macAudioList_) {
        // The first record containing the key wins. If none does, the device chosen earlier stays
        // in use.
        if (record.uniqueId.contains(key)) {
            audioCaptureDevice_ = record;
            break;
        }
    }
    logLine("audioCaptureDevice uid = %s",
            audioCaptureDevice_ ? qUtf8Printable(audioCaptureDevice_->uniqueId) : "(null)");
}

QString MacAudioMgr::outputURL()
{
    std::lock_guard<std::mutex> lock(mutex_);
    const QString folder = recordingFolder();
    if (folder.isEmpty())
        return QString();
    if (recordFileName_.isEmpty()) {
        // A time-stamped name made unique, created here so nobody else can take it first.
        const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss"));
        QByteArray pattern = QFile::encodeName(folder + '/' + stamp + QStringLiteral("-XXXXXX.m4a"));
        // The 4 is the length of the suffix ".m4a", which mkstemps leaves alone while it replaces
        // the six X before it. The file stays behind, empty, for the recording to fill.
        const int fd = mkstemps(pattern.data(), 4);
        if (fd < 0)
            return QString();
        ::close(fd);
        // From here on each call returns this same name, until startRecording clears it.
        recordFileName_ = QFileInfo(QFile::decodeName(pattern)).fileName();
    }
    return folder + '/' + recordFileName_;
}

QString MacAudioMgr::recordFileName() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return recordFileName_;
}

std::optional<AudioInputRecord> MacAudioMgr::audioCaptureDevice() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return audioCaptureDevice_;
}

void MacAudioMgr::setAudioCallback(AudioCallback callback)
{
    std::lock_guard<std::mutex> lock(mutex_);
    audioCallback_ = callback;
}

void MacAudioMgr::startRecording()
{
    // Finish a running recording before the state it uses is reset below.
    stopRecording();
    std::optional<AudioInputRecord> device;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Clearing the name makes the outputURL call below create a new file instead of
        // overwriting the last recording.
        recordFileName_.clear();
        channelPowers_.clear();
        // Left true from the previous run, this would let stopRecording skip its wait and cut the
        // file short.
        finished_ = false;
        device = audioCaptureDevice_;
    }
    const QString path = outputURL();
    if (!ensureGstreamer()) {
        logLine("Error was = %s", "no media framework");
        return;
    }
    GstElement* source = services()->createAudioSource(device ? &*device : nullptr);
    GstElement* pipeline = gst_pipeline_new("lensctl-test-recording");
    GstElement* convert1 = gst_element_factory_make("audioconvert", nullptr);
    GstElement* resample = gst_element_factory_make("audioresample", nullptr);
    GstElement* level = gst_element_factory_make("level", nullptr);
    GstElement* convert2 = gst_element_factory_make("audioconvert", nullptr);
    GstElement* encoder = gst_element_factory_make("voaacenc", nullptr);
    // Either AAC encoder will do; which one exists depends on the installed plugins.
    if (!encoder)
        encoder = gst_element_factory_make("avenc_aac", nullptr);
    GstElement* mux = gst_element_factory_make("mp4mux", nullptr);
    GstElement* sink = gst_element_factory_make("filesink", nullptr);
    GstElement* all[] = {source, convert1, resample, level, convert2, encoder, mux, sink};
    bool complete = pipeline && !path.isEmpty();
    for (GstElement* e : all)
        complete = complete && e;
    if (!complete) {
        // The elements are not in the pipeline yet, so each must be released on its own. Once
        // added, they belong to it, and releasing the pipeline is enough.
        for (GstElement* e : all)
            if (e)
                gst_object_unref(e);
        if (pipeline)
            gst_object_unref(pipeline);
        logLine("Error was = %s", source ? "cannot build the recording" : "no audio input");
        return;
    }
    // The property is 64 bits wide and the argument list is untyped, so the cast is needed to pass
    // the right size.
    g_object_set(level, "interval", guint64(100 * GST_MSECOND), "post-messages", TRUE, nullptr);
    g_object_set(sink, "location", QFile::encodeName(path).constData(), nullptr);
    gst_bin_add_many(GST_BIN(pipeline), source, convert1, resample, level, convert2, encoder, mux, sink,
                     nullptr);
    if (!gst_element_link_many(source, convert1, resample, level, convert2, encoder, mux, sink, nullptr)) {
        gst_object_unref(pipeline);
        logLine("Error was = %s", "cannot link the recording");
        return;
    }
    logLine("Can add the inputs and outputs");
    GstBus* bus = gst_element_get_bus(pipeline);
    // A sync handler runs on the thread that posts the message, so no main loop is needed. It is
    // installed before the pipeline starts, so early messages are not missed.
    gst_bus_set_sync_handler(
        bus, [](GstBus* b, GstMessage* m, gpointer d) { return GstBusSyncReply(onBusMessage(b, m, d)); },
        this, nullptr);
    gst_object_unref(bus);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Published before the start, so that stopRecording can find and release the pipeline if
        // starting fails.
        captureSession_ = pipeline;
        running_ = true;
    }
    if (gst_element_set_state(pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
        logLine("Error was = %s", "the audio input cannot start");
        stopRecording();
    }
}

int MacAudioMgr::onBusMessage(GstBus*, GstMessage* message, void* data)
{
    auto* self = static_cast<MacAudioMgr*>(data);
    switch (GST_MESSAGE_TYPE(message)) {
    case GST_MESSAGE_ELEMENT: {
        const GstStructure* s = gst_message_get_structure(message);
        if (s && gst_structure_has_name(s, "level")) {
            // The level element reports one RMS value in decibels per channel, packed in a
            // GValueArray, a deprecated type; hence the warning guards.
            const GValue* rms = gst_structure_get_value(s, "rms");
            std::vector<double> powers;
            G_GNUC_BEGIN_IGNORE_DEPRECATIONS
            if (rms && G_VALUE_HOLDS_BOXED(rms)) {
                GValueArray* array = static_cast<GValueArray*>(g_value_get_boxed(rms));
                for (guint i = 0; array && i < array->n_values; ++i)
                    powers.push_back(g_value_get_double(g_value_array_get_nth(array, i)));
            }
            G_GNUC_END_IGNORE_DEPRECATIONS
            {
                std::lock_guard<std::mutex> lock(self->mutex_);
                self->channelPowers_ = powers;
            }
            self->updateAudioLevels();
        }
        break;
    }
    case GST_MESSAGE_STATE_CHANGED: {
        GstState oldState, newState;
        gst_message_parse_state_changed(message, &oldState, &newState, nullptr);
        // Each element posts its own state changes. Only the pipeline's step from paused to
        // playing means that the whole recording has started.
        if (GST_IS_PIPELINE(GST_MESSAGE_SRC(message)) && newState == GST_STATE_PLAYING
            && oldState == GST_STATE_PAUSED)
            self->captureSessionStartedNotification();
        break;
    }
    case GST_MESSAGE_EOS:
        // The pipeline reports the end of the stream only after the sink has received it, by which
        // time the muxer has written its index. The text "(null)" stands for no error in the log.
        self->didFinishRecording(QStringLiteral("(null)"));
        break;
    case GST_MESSAGE_ERROR: {
        GError* error = nullptr;
        gst_message_parse_error(message, &error, nullptr);
        const QString text = error ? QString::fromUtf8(error->message) : QStringLiteral("error");
        g_clear_error(&error);
        self->didFinishRecording(text);
        break;
    }
    default:
        break;
    }
    // A dropped message is the handler's to release; kept, it would hold its source element
    // and with it the pipeline and its bus's descriptors.
    gst_message_unref(message);
    return GST_BUS_DROP;
}

void MacAudioMgr::captureSessionStartedNotification()
{
    const QString path = outputURL();
    logLine("Capture session started; notification = %s", "session started");
    logLine("Notification audio output = %s", qUtf8Printable(path));
}

void MacAudioMgr::didFinishRecording(const QString& error)
{
    // Must come before the lock below, because outputURL takes the same mutex.
    const QString path = outputURL();
    logLine("captureOutput.description = %s", "audio file output");
    logLine("outputFileURL = %s", qUtf8Printable(QUrl::fromLocalFile(path).toString()));
    logLine("connections = %s", "audio");
    logLine("error = %s", qUtf8Printable(error));
    std::lock_guard<std::mutex> lock(mutex_);
    finished_ = true;
    finishedCv_.notify_all();
}

void MacAudioMgr::updateAudioLevels()
{
    std::vector<double> powers;
    AudioCallback callback;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Work on copies, so the callback runs with the mutex free and may call isRecording and
        // the like without deadlock. It runs on the thread that posted the level message.
        powers = channelPowers_;
        callback = audioCallback_;
    }
    // Without a channel there is no mean: the level is reported as 0.
    double mean = 0;
    for (double p : powers)
        mean += p;
    float level = 0.0f;
    if (!powers.empty()) {
        mean /= double(powers.size());
        // The decibel values are averaged first, then turned into an amplitude and scaled by 5.
        // Channels at -10 and -30 dB average -20, which gives 0.1 * 5 = 0.5; 0 dB gives 5. An
        // empty list must skip this, as its mean of 0 would read as full level.
        level = float(std::pow(10.0, mean * 0.05) * 5.0);
    }
    logLine("decibels = %f, level = %f", mean, double(level));
    if (callback)
        callback(level);
}

void MacAudioMgr::stopRecording()
{
    GstElement* pipeline;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Taking the pointer out under the lock gives it a single owner: a second or concurrent
        // call finds null and returns, so the pipeline is not released twice.
        pipeline = captureSession_;
        captureSession_ = nullptr;
        running_ = false;
    }
    if (!pipeline)
        return;
    // End the stream so the file gets its index, then tear the session down.
    gst_element_send_event(pipeline, gst_event_new_eos());
    {
        std::unique_lock<std::mutex> lock(mutex_);
        // The wait releases the mutex, which didFinishRecording needs in order to set the flag.
        // Testing the flag covers an end that arrived before the wait began. After 3 seconds the
        // teardown goes ahead anyway, and the file may then lack its index.
        finishedCv_.wait_for(lock, std::chrono::seconds(3), [this] { return finished_; });
    }
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(pipeline);
}

bool MacAudioMgr::isRecording() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return captureSession_ && running_;
}

void MacAudioMgr::playAudio()
{
    // The delay is read now, but the path only when the task runs, so a recording started in
    // between is the one that gets played.
    queue_->post(playbackDelay().load(), [this] {
        const QString path = outputURL();
        GstElement* old;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // Detach the old player under the lock, then stop it outside, so that isPlaying is not
            // held up by the state change.
            old = player_;
            player_ = nullptr;
        }
        if (old) {
            gst_element_set_state(old, GST_STATE_NULL);
            gst_object_unref(old);
        }
        const QFileInfo file(path);
        // outputURL creates an empty file when nothing was recorded, so existence alone proves
        // nothing; the size check catches that case.
        if (path.isEmpty() || !file.exists() || file.size() == 0 || !ensureGstreamer())
            return;
        GstElement* player = gst_element_factory_make("playbin", nullptr);
        if (!player)
            return;
        const QByteArray uri = QUrl::fromLocalFile(path).toEncoded();
        g_object_set(player, "uri", uri.constData(), "volume", 1.0, nullptr);
        if (GstElement* sink = services()->createAudioSink())
            g_object_set(player, "audio-sink", sink, nullptr);
        // A fake video sink keeps playbin from opening a window should the file carry a picture.
        GstElement* video = gst_element_factory_make("fakesink", nullptr);
        if (video)
            g_object_set(player, "video-sink", video, nullptr);
        gst_element_set_state(player, GST_STATE_PLAYING);
        std::lock_guard<std::mutex> lock(mutex_);
        player_ = player;
    });
}

bool MacAudioMgr::isPlaying() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (!player_)
        return false;
    GstState state = GST_STATE_NULL;
    // A timeout of 0 returns the current state at once, which matters because the mutex is held
    // here.
    gst_element_get_state(player_, &state, nullptr, 0);
    return state == GST_STATE_PLAYING;
}

// ---------------------------------------------------------------------------------------

uint32_t VODazoreZuzeroz::defaultOutputDeviceID()
{
    // Device id 0 means that there is none; readVolume and setVolume both rely on this.
    const uint32_t device = services()->volumes().defaultDevice(VolumeService::Output);
    if (device == 0)
        logLine("Cannot find default output device!");
    return device;
}

uint32_t VODazoreZuzeroz::defaultInputDeviceID()
{
    const uint32_t device = services()->volumes().defaultDevice(VolumeService::Input);
    if (device == 0)
        logLine("Cannot find default output device!");
    return device;
}

namespace {
// A result of 0 can mean a silent device, no device, no volume control, a failed read or a value
// outside 0 to 1; only the log tells some of these apart.
float readVolume(uint32_t device, VolumeService::Scope scope)
{
    if (device == 0) {
        logLine("Unknown device");
        return 0.0f;
    }
    VolumeService& volumes = services()->volumes();
    float value = 0.0f;
    if (volumes.hasVolume(device, scope) && volumes.getVolume(device, scope, &value))
        return (value >= 0.0f && value <= 1.0f) ? value : 0.0f;
    logLine("No volume returned for device 0x%0x", device);
    return 0.0f;
}
}  // namespace

float VODazoreZuzeroz::volume()
{
    return readVolume(defaultOutputDeviceID(), VolumeService::Output);
}

float VODazoreZuzeroz::micVolume()
{
    return readVolume(defaultInputDeviceID(), VolumeService::Input);
}

void VODazoreZuzeroz::setVolume(float volume)
{
    // Written as a negated range so that NaN, which fails both comparisons, is refused as well.
    if (!(volume >= 0.0f && volume <= 1.0f)) {
        logLine("Requested volume out of range (%.2f)", double(volume));
        return;
    }
    // Anything below 0.001 mutes the device and leaves its stored volume untouched: 0.0005 mutes,
    // 0.001 sets a volume.
    const bool mute = volume < 0.001f;
    if (mute)
        logLine("Requested mute");
    else
        logLine("Requested volume %.2f", double(volume));
    const uint32_t device = defaultOutputDeviceID();
    if (device == 0) {
        logLine("Unknown device");
        return;
    }
    VolumeService& volumes = services()->volumes();
    const auto out = VolumeService::Output;
    if (mute) {
        if (!volumes.hasMute(device, out) || !volumes.muteSettable(device, out)) {
            logLine("Device 0x%0x does not support volume control", device);
            return;
        }
        if (!volumes.setMute(device, out, true))
            logLine("Unable to set volume for device 0x%0x", device);
        return;
    }
    if (!volumes.hasVolume(device, out) || !volumes.volumeSettable(device, out)) {
        logLine("Device 0x%0x does not support volume control", device);
        return;
    }
    if (!volumes.setVolume(device, out, volume))
        logLine("Unable to set volume for device 0x%0x", device);
    if (!volumes.hasMute(device, out) || !volumes.muteSettable(device, out)) {
        logLine("Device 0x%0x does not support muting", device);
        return;
    }
    // Lift a mute left by an earlier call, or the new volume would not be heard. The volume is set
    // first, so sound returns at the new level rather than the old one.
    if (!volumes.setMute(device, out, false))
        logLine("Unable to set volume for device 0x%0x", device);
}

}  // namespace lensctl
