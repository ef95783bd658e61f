// The editing graph's render to a file: the encoding profile becomes an encoding container
// profile whose streams name their encoders through saved presets and registry ranks, the
// timeline is built scaled to the output size, and the editing pipeline runs in render mode.
#include <QDir>
#include <QFileInfo>
#include <ges/ges.h>
#include <gst/pbutils/encoding-profile.h>

#include "ElementDescriptor.h"
#include "GraphHelper.h"
#include "GstRef.h"
#include "VexaGstEditingGraph.h"
#include "VexaGstLog.h"

namespace {
const char* kTag = "EditingGraph";
// The profiles built below refer to their encoder's settings by this name alone, so saving and
// lookup must use the same string. Presets are stored per element type, so the video and the audio
// encoder can share the name.
const char* kPresetName = "encoder_preset";

// The caps decide which muxer gets picked; name and description only label the container profile.
struct ContainerRow {
    FILE_FORMAT format;
    const char* name;
    const char* description;
    const char* caps;
};

// A format without a row here is refused by save(). MP4 and MOV share a media type and are told
// apart by the variant field alone.
const ContainerRow kContainers[] = {
    {FILE_FORMAT_MKV, "mkv", "mkv mux", "video/x-matroska"},
    {FILE_FORMAT_MP4, "mp4", "mp4 mux", "video/quicktime, variant=iso"},
    {FILE_FORMAT_FLV, "flv", "flv mux", "video/x-flv"},
    {FILE_FORMAT_TS, "ts", "ts mux", "video/mpegts, systemstream=true, packetsize=188"},
    {FILE_FORMAT_AVI, "avi", "avi mux", "video/x-msvideo"},
    {FILE_FORMAT_MOV, "mov", "mov mux", "video/quicktime"},
};

// Creates the element of the description on this platform, saves its settings as the preset
// the encoding profile names and releases it.
bool saveEncoderPreset(ElementDescriptor& descriptor)
{
    GraphHelper::toPlatformElement(descriptor);
    GstElement* made = nullptr;
    if (!GraphHelper::createElement(&made, descriptor)) {
        return false;
    }
    const auto element = GstRef<GstElement>::adopt(made);
    bool saved = false;
    if (GST_IS_PRESET(element.get())) {
        // This writes the element's current property values to its preset file on disk, replacing
        // an earlier preset of that name. The element can therefore be dropped afterwards: the
        // encoder created for the render loads the values from there.
        saved = gst_preset_save_preset(GST_PRESET(element.get()), kPresetName);
        if (!saved) {
            VEXA_LOG(kTag, LOG_LEVEL_ERROR, "Failed to save preset of %s",
                     GST_OBJECT_NAME(gst_element_get_factory(element.get())));
        }
    } else {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "%s has no presets", GST_OBJECT_NAME(gst_element_get_factory(element.get())));
    }
    return saved;
}
} // namespace

// An existing file must be writable; for a new one the parent folder must already exist and be
// writable, since no folder is created here. Nothing is opened or changed by the check.
bool VexaGstEditingGraph::checkOutputPath(const QString& path)
{
    const QFileInfo file(path);
    if (path.isEmpty() || file.isDir()) {
        return false;
    }
    if (file.exists()) {
        return file.isWritable();
    }
    const QFileInfo folder(file.absolutePath());
    return folder.isDir() && folder.isWritable();
}

// Everything up to the output URI is checked and built without touching the pipeline, so a refusal
// there needs no clean-up. A true result means the render has been set going; its end is reported
// later through the bus watch as saveCompleted or saveFailed.
bool VexaGstEditingGraph::save(VexaGstEncodingProfile& profile, VexaGstRecordParam& param)
{
    if (isBusy()) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "Wait for the graph to stop before performing the operation");
        return false;
    }
    // Just the first video and the first audio profile are used, and both must be present.
    Medora::Encoder::VideoEncodingProfile* video = profile.getVideoProfile(0);
    Medora::Encoder::AudioEncodingProfile* audio = profile.getAudioProfile(0);
    // The render reads the video profile's encoder and size and the audio profile's encoder.
    if (!video || !audio
        || !GraphHelper::checkEncodeParam(video->getEncoder(), audio->getEncoder(), audio->getSampleRate(),
                                          param.getRecordType())) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "Invalid encoding parameters");
        return false;
    }
    const QString path = param.getOutputPath();
    if (!checkOutputPath(path)) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "Output file cannot be written [path: %s]", path.toUtf8().constData());
        return false;
    }
    // getProgress only raises this value, so without the reset the 100 of an earlier render would
    // still be shown during this one.
    m_progressMax = 0;
    const ContainerRow* row = nullptr;
    for (const ContainerRow& candidate : kContainers) {
        if (candidate.format == param.getRecordType()) {
            row = &candidate;
        }
    }
    if (!row) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "Does not support recording format %d", static_cast<int>(param.getRecordType()));
        return false;
    }
    // The temporary caps live until the call has returned, and the profile holds its own
    // reference. The last argument gives the muxer no preset, so it runs with its defaults.
    const auto container = GstRef<GstEncodingContainerProfile>::adopt(gst_encoding_container_profile_new(
        row->name, row->description, GstRef<GstCaps>::adopt(gst_caps_from_string(row->caps)).get(), nullptr));
    if (!createVideoEncodingProfile(container.get(), video)) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "Failed to create video profile");
        return false;
    }
    if (!createAudioEncodingProfile(container.get(), audio)) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "Failed to create audio profile");
        return false;
    }
    GError* error = nullptr;
    // A relative path is made absolute on the way to a file URI. The string is allocated and has
    // to reach the g_free below on success and refusal alike.
    gchar* uri = gst_filename_to_uri(path.toUtf8().constData(), &error);
    if (!uri) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "Invalid output path [%s]: %s", path.toUtf8().constData(),
                 error ? error->message : "");
        g_clear_error(&error);
        return false;
    }

    QMutexLocker locker(&m_mutex);
    m_pipeline = GstRef<GESPipeline>::adopt(ges_pipeline_new());
    m_timelineObject = GstRef<GESTimeline>::adopt(ges_timeline_new_audio_video());
    // Passing a size, where the preview passes null, makes createTimeline set the video track to
    // it, scale and place each piece, and add the decoding queue.
    QSize outputSize = video->getResolution();
    const char* refusal = nullptr;
    // The order matters: the timeline is filled and committed before the pipeline gets it, and
    // render mode is refused as long as no output URI has been set. The first failing step skips
    // the rest.
    if (!createTimeline(&outputSize)) {
        refusal = "Failed to create timeline";
    } else if (!ges_timeline_commit_sync(m_timelineObject.get()) || !ges_pipeline_set_timeline(m_pipeline.get(), m_timelineObject.get())) {
        refusal = "Failed to set timeline";
    } else if (!ges_pipeline_set_render_settings(m_pipeline.get(), uri, GST_ENCODING_PROFILE(container.get()))) {
        refusal = "Failed to set render settings";
    } else if (!ges_pipeline_set_mode(m_pipeline.get(), GES_PIPELINE_MODE_RENDER)) {
        refusal = "Failed to set render mode";
    }
    g_free(uri);
    if (refusal) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "%s", refusal);
        // Nothing was written: the graph is free again at once.
        locker.unlock();
        // This call takes the mutex itself, hence the unlock before it. The render path is
        // recorded only further down, so the clean-up cannot delete a file that already stood at
        // the output path.
        stopPlaybackPipeline();
        return false;
    }
    // Path, flag and state are set before the pipeline starts: the bus handler chooses its signal
    // by the state, and a stop uses all three to decide whether to remove a partial file.
    m_renderPath = path;
    m_renderCompleted = false;
    m_editingState = STATE_RENDERING;
    gst_element_set_state(GST_ELEMENT(m_pipeline.get()), GST_STATE_PLAYING);
    // Messages posted since the start wait in the bus queue, so an early error still reaches the
    // watch.
    addBusWatch();
    return true;
}

// The resulting profile names no encoder element. The encoding bin finds one by the caps and the
// registry ranks, then loads the preset into it, so ranks, preset and caps must all point to the
// same encoder.
bool VexaGstEditingGraph::createVideoEncodingProfile(GstEncodingContainerProfile* container,
                                                     Medora::Encoder::VideoEncodingProfile* profile)
{
    const VIDEO_ENCODER encoder = profile->getEncoder();
    setVideoEncoder(encoder);
    ElementDescriptor descriptor;
    switch (encoder) {
    case VIDEO_ENCODER_SOFTWARE_H264: {
        descriptor.setPluginName(QStringLiteral("ama23enc"));
        descriptor.addProperty(QStringLiteral("bitrate"), profile->getBitrate());
        const auto* h264 = dynamic_cast<Medora::Encoder::H264EncodingProfile*>(profile);
        // The 8x8 transform belongs to H.264 High, so it is off for lower profiles and also when
        // the cast yields null.
        descriptor.addProperty(QStringLiteral("dct8x8"), h264 && h264->getProfile() == H264_PROFILE_HIGH);
        descriptor.addProperty(QStringLiteral("quality"), 2);
        descriptor.addProperty(QStringLiteral("max-keyframe-interval"), profile->getKeyFrameInterval());
        break;
    }
    case VIDEO_ENCODER_VAAPI_H264:
        descriptor.setPluginName(QStringLiteral("vaapih264enc"));
        descriptor.addProperty(QStringLiteral("bitrate"), profile->getBitrate());
        descriptor.addProperty(QStringLiteral("keyframe-period"), profile->getKeyFrameInterval());
        break;
    case VIDEO_ENCODER_VTENC_HW_H264:
    case VIDEO_ENCODER_VTENC_HW_H265:
    case VIDEO_ENCODER_VTENC_H264:
        descriptor.setPluginName(encoder == VIDEO_ENCODER_VTENC_HW_H264   ? QStringLiteral("vtenc_h264_hw")
                                 : encoder == VIDEO_ENCODER_VTENC_HW_H265 ? QStringLiteral("vtenc_h265_hw")
                                                                          : QStringLiteral("vtenc_h264"));
        descriptor.addProperty(QStringLiteral("bitrate"), profile->getBitrate());
        descriptor.addProperty(QStringLiteral("max-keyframe-interval"), profile->getKeyFrameInterval());
        // Without reordering the encoder makes no B-frames, so pictures leave it in display order.
        descriptor.addProperty(QStringLiteral("allow-frame-reordering"), false);
        break;
    default:
        VEXA_LOG(kTag, LOG_LEVEL_WARNING, "Encoder %d is not supported", static_cast<int>(encoder));
        return false;
    }
    if (!saveEncoderPreset(descriptor)) {
        return false;
    }
    // The cast is null for a profile that is not H.264; HIGH is passed in that case.
    const auto* h264 = dynamic_cast<Medora::Encoder::H264EncodingProfile*>(profile);
    const auto caps = GstRef<GstCaps>::adopt(GraphHelper::getVideoCaps(
        encoder, h264 ? h264->getProfile() : H264_PROFILE_HIGH, profile->getResolution(), profile->getFrameRate()));
    if (!caps) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "Failed to get video caps");
        return false;
    }
    // The null restriction puts no limit on the raw input, and a presence of 0 allows any number
    // of such streams.
    GstEncodingVideoProfile* stream =
        gst_encoding_video_profile_new(caps.get(), kPresetName, nullptr, 0);
    // The container takes over the reference to the stream, which is why it is not held in a
    // GstRef; releasing it here as well would free it twice.
    return gst_encoding_container_profile_add_profile(container, GST_ENCODING_PROFILE(stream));
}

bool VexaGstEditingGraph::createAudioEncodingProfile(GstEncodingContainerProfile* container,
                                                     Medora::Encoder::AudioEncodingProfile* profile)
{
    ElementDescriptor descriptor;
    bool withPreset = true;
    switch (profile->getEncoder()) {
    case AUDIO_ENCODER_SOFTWARE_AAC:
    case AUDIO_ENCODER_ATENC_AAC:
    case AUDIO_ENCODER_OPUS:
        descriptor.setPluginName(profile->getEncoder() == AUDIO_ENCODER_SOFTWARE_AAC ? QStringLiteral("voaacenc")
                                 : profile->getEncoder() == AUDIO_ENCODER_ATENC_AAC  ? QStringLiteral("ataacenc")
                                                                                     : QStringLiteral("opusenc"));
        descriptor.addProperty(QStringLiteral("bitrate"), profile->getBitrate());
        break;
    case AUDIO_ENCODER_MP3:
        descriptor.setPluginName(QStringLiteral("lamemp3enc"));
        descriptor.addProperty(QStringLiteral("target"), 1);
        descriptor.addProperty(QStringLiteral("cbr"), true);
        // lamemp3enc counts in kilobits per second: 128000 becomes 128, and a remainder below 1000
        // is dropped.
        descriptor.addProperty(QStringLiteral("bitrate"), profile->getBitrate() / 1000);
        break;
    // Other encoders are not refused at this point: no preset is saved, and the caps lookup below
    // decides whether the render can go on.
    default: withPreset = false; break;
    }
    if (withPreset && !saveEncoderPreset(descriptor)) {
        return false;
    }
    const auto caps = GstRef<GstCaps>::adopt(
        GraphHelper::getAudioCaps(profile->getEncoder(), profile->getSampleRate(), profile->getChannel()));
    if (!caps) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "Failed to get audio caps");
        return false;
    }
    GstEncodingAudioProfile* stream =
        gst_encoding_audio_profile_new(caps.get(), kPresetName, nullptr, 0);
    return gst_encoding_container_profile_add_profile(container, GST_ENCODING_PROFILE(stream));
}

// Leaves at most one of these encoders selectable, as several can produce the same H.264 caps. For
// VIDEO_ENCODER_VTENC_HW_H264, vtenc_h264_hw gets the primary rank and the others none. Ranks
// belong to the process-wide registry and stay as set after the render.
void VexaGstEditingGraph::setVideoEncoder(VIDEO_ENCODER encoder)
{
    enableEncoder("ama23enc", encoder == VIDEO_ENCODER_SOFTWARE_H264);
    enableEncoder("vaapih264enc", encoder == VIDEO_ENCODER_VAAPI_H264);
    enableEncoder("vtenc_h264", encoder == VIDEO_ENCODER_VTENC_H264);
    enableEncoder("vtenc_h264_hw", encoder == VIDEO_ENCODER_VTENC_HW_H264);
    enableEncoder("vtenc_h265_hw", encoder == VIDEO_ENCODER_VTENC_HW_H265);
    // No encoder value selects this one, so it is kept from competing with vtenc_h265_hw for
    // H.265.
    enableEncoder("vtenc_h265", false);
}

void VexaGstEditingGraph::enableEncoder(char const* factoryName, bool enable)
{
    const QByteArray name = GraphHelper::getPlatformElementName(QString::fromUtf8(factoryName)).toUtf8();
    const auto factory = GstRef<GstElementFactory>::adopt(gst_element_factory_find(name.constData()));
    // An encoder that is not installed on this platform is simply passed over.
    if (!factory) {
        return;
    }
    // Rank none hides the element from automatic selection only; it can still be created by its
    // name.
    gst_plugin_feature_set_rank(GST_PLUGIN_FEATURE(factory.get()), enable ? GST_RANK_PRIMARY : GST_RANK_NONE);
}

// Percentage of the timeline rendered, which never goes back within a render. It takes the graph's
// mutex through getPosition, so the caller must not hold it. Once the pipeline is gone the
// position reads 0 and the last stored value is returned.
int VexaGstEditingGraph::getProgress()
{
    const int duration = getTimelineDuration();
    // An empty timeline would otherwise divide by zero.
    if (duration == 0) {
        return m_progressMax;
    }
    // Both values are in milliseconds: 12000 of 30000 gives 40. The product needs 64 bits, since
    // at 25000000 ms, about seven hours, it reaches 2500000000 and no longer fits an int.
    const int percent = static_cast<int>(static_cast<qint64>(getPosition()) * 100 / duration);
    // A failed exchange reloads max and the comparison runs again. If another thread has stored 41
    // meanwhile, a caller with 40 leaves the loop without lowering it, and a 100 stored by the bus
    // handler is kept in the same way.
    int max = m_progressMax;
    // Only end of stream makes it 100.
    while (percent < 100 && percent > max && !m_progressMax.compare_exchange_weak(max, percent)) {
    }
    return m_progressMax;
}
