// Caps inspection and the format, codec and encoder tables: what a pad carries, how the
// engine's enumerations are written in caps, which codec an encoder produces and which stream
// format or container an encoding fits. Stateless; failures give a neutral result and, where
// the caller needs to know, one ERROR line under "GraphHelper".
#include "GraphHelper.h"

#include <algorithm>
#include <cstring>

#include "FormatHelper.h"
#include "GstRef.h"
#include "VexaGstEncodingProfile.h"
#include "VexaGstLog.h"

namespace {
const char* kTag = "GraphHelper";

// VIDEO_ENCODER and AUDIO_ENCODER values of the encoding profiles.
enum VideoEncoder {
    // The numbers must stay equal to those the profiles deliver, since encoders reach the
    // functions below as plain int.
    kVideoPassThrough = 0,
    kSoftwareH264 = 1,
    kPlatformHardwareH264 = 2,
    kPlatformHardwareH265 = 3,
    kVaapiH264 = 4,
    kVaapiH265 = 5,
    kOmxH264 = 6,
    kOmxH265 = 7,
    kPlatformH264 = 8,
};
enum AudioEncoder { kSoftwareAac = 1, kPlatformAac = 2, kOpus = 3, kMulaw = 4, kMp3 = 5 };
// Only these two are told apart; getVideoCaps() writes any other value as high.
enum H264Profile { kH264Baseline = 0, kH264Main = 1 };

// Only the first structure is looked at, even if the caps hold several. The pointer belongs to the
// caps and is valid no longer than they are. Null, empty and ANY caps all give nullptr, which is
// why callers test the result first.
const GstStructure* firstStructure(GstCaps* caps)
{
    return caps && gst_caps_get_size(caps) > 0 ? gst_caps_get_structure(caps, 0) : nullptr;
}

bool nameStartsWith(const GstStructure* s, const char* prefix)
{
    return g_str_has_prefix(gst_structure_get_name(s), prefix);
}

// A prefix match, so longer names such as application/x-rtp-stream count too. The structure must
// not be null.
bool isRtp(const GstStructure* s)
{
    return nameStartsWith(s, "application/x-rtp");
}

// Runs f on the pad's current caps and drops the caps reference again; `none` without caps.
template <typename R, typename F>
R withCurrentCaps(GstPad* pad, R none, F f)
{
    // Null also for a pad that has not negotiated yet, so `none` can mean "too early" as well as
    // "no pad".
    GstCaps* caps = pad ? gst_pad_get_current_caps(pad) : nullptr;
    if (!caps) {
        return none;
    }
    // f must return a value that stands on its own. A pointer into the caps would dangle after the
    // unref, which is why the string readers below copy into a QString.
    R result = f(caps);
    gst_caps_unref(caps);
    return result;
}
} // namespace

// --- Pads and caps -------------------------------------------------------------------------

VEXA_MEDIA_TYPE GraphHelper::getPadType(GstCaps* caps)
{
    const GstStructure* s = firstStructure(caps);
    if (!s) {
        return VEXA_MEDIA_TYPE_NONE;
    }
    // RTP caps are named application/x-rtp whatever they carry, so the kind of stream has to come
    // from the "media" field. Without that field the type stays NONE.
    if (isRtp(s)) {
        const char* media = gst_structure_get_string(s, "media");
        if (media && g_str_has_prefix(media, "video")) {
            return VEXA_MEDIA_TYPE_VIDEO;
        }
        if (media && g_str_has_prefix(media, "audio")) {
            return VEXA_MEDIA_TYPE_AUDIO;
        }
        return VEXA_MEDIA_TYPE_NONE;
    }
    if (nameStartsWith(s, "video/")) {
        return VEXA_MEDIA_TYPE_VIDEO;
    }
    if (nameStartsWith(s, "audio/")) {
        return VEXA_MEDIA_TYPE_AUDIO;
    }
    return VEXA_MEDIA_TYPE_NONE;
}

VEXA_MEDIA_TYPE GraphHelper::getPadType(GstPad* pad)
{
    return withCurrentCaps(pad, VEXA_MEDIA_TYPE_NONE, [](GstCaps* caps) { return getPadType(caps); });
}

VEXA_MEDIA_TYPE GraphHelper::getPadType(GstElement* element, const QString& padName)
{
    if (!element) {
        return VEXA_MEDIA_TYPE_NONE;
    }
    // The lookup returns a new reference, which GstRef takes over and releases on every way out.
    // It is null if the element has no pad of that name.
    const auto pad = GstRef<GstPad>::adopt(gst_element_get_static_pad(element, padName.toUtf8().constData()));
    return pad ? getPadType(pad.get()) : VEXA_MEDIA_TYPE_NONE;
}

MEDIA_CODEC GraphHelper::getPadCodec(GstCaps* caps)
{
    const GstStructure* s = firstStructure(caps);
    if (!s) {
        return MEDIA_CODEC_NONE;
    }
    const char* name = gst_structure_get_name(s);
    if (isRtp(s)) {
        const char* encoding = gst_structure_get_string(s, "encoding-name");
        // g_strcmp0 accepts a null string, so a missing encoding-name ends in NONE. The comparison
        // is case-sensitive and expects the upper-case spelling.
        if (g_strcmp0(encoding, "H264") == 0) {
            return MEDIA_CODEC_H264;
        }
        if (g_strcmp0(encoding, "OPUS") == 0) {
            return MEDIA_CODEC_OPUS;
        }
        return MEDIA_CODEC_NONE;
    }
    const std::pair<const char*, MEDIA_CODEC> plain[] = {
        {"video/x-h264", MEDIA_CODEC_H264}, {"video/x-h265", MEDIA_CODEC_H265},
        {"audio/x-opus", MEDIA_CODEC_OPUS}, {"audio/x-mulaw", MEDIA_CODEC_MULAW},
        {"audio/x-raw", MEDIA_CODEC_RAW_AUDIO},
    };
    for (const auto& [media, codec] : plain) {
        if (g_strcmp0(name, media) == 0) {
            return codec;
        }
    }
    if (g_strcmp0(name, "audio/mpeg") == 0) {
        int version = 0;
        // audio/mpeg covers both AAC and MP3, and only mpegversion separates them: 2 and 4 are
        // AAC. The MP3 caps written by getAudioCaps() have mpegversion=1 and therefore give
        // MEDIA_CODEC_NONE here.
        if (gst_structure_get_int(s, "mpegversion", &version) && (version == 4 || version == 2)) {
            return MEDIA_CODEC_AAC;
        }
    }
    return MEDIA_CODEC_NONE;
}

MEDIA_CODEC GraphHelper::getPadCodec(GstPad* pad)
{
    return withCurrentCaps(pad, MEDIA_CODEC_NONE, [](GstCaps* caps) { return getPadCodec(caps); });
}

VIDEO_FORMAT GraphHelper::getPadVideoFormat(GstCaps* caps)
{
    // -1 cast to the enumeration marks "unknown". The pad overload returns the same value for a
    // pad without caps, so callers need one comparison for both.
    const auto unknown = static_cast<VIDEO_FORMAT>(-1);
    const GstStructure* s = firstStructure(caps);
    if (!s) {
        return unknown;
    }
    if (isRtp(s)) {
        return g_strcmp0(gst_structure_get_string(s, "encoding-name"), "H264") == 0 ? VIDEO_FORMAT_H264 : unknown;
    }
    // Null if the field is absent or is not a single string, such as a list of formats in caps
    // that are not fixed yet.
    const char* format = gst_structure_get_string(s, "format");
    if (!format) {
        return unknown;
    }
    return Medora::FormatHelper::getVideoFormat(QString::fromUtf8(format));
}

VIDEO_FORMAT GraphHelper::getPadVideoFormat(GstPad* pad)
{
    return withCurrentCaps(pad, static_cast<VIDEO_FORMAT>(-1), [](GstCaps* caps) { return getPadVideoFormat(caps); });
}

QSize GraphHelper::getCapsResolution(GstCaps* caps)
{
    const GstStructure* s = firstStructure(caps);
    int width = 0;
    int height = 0;
    // Both fields must be plain integers. A range such as width=[1, 4096] fails the read, so caps
    // that are not fixed end in 0x0 and the ERROR line.
    if (!s || !gst_structure_get_int(s, "width", &width) || !gst_structure_get_int(s, "height", &height)) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to get resolution");
        return QSize(0, 0);
    }
    return QSize(width, height);
}

// Two failures can be told apart: (-1, -1) without a log line means no caps yet, (0, 0) with an
// ERROR line means caps without a fixed size.
QSize GraphHelper::getPadResolution(GstPad* pad)
{
    return withCurrentCaps(pad, QSize(-1, -1), [](GstCaps* caps) { return getCapsResolution(caps); });
}

// Handles the caps itself instead of using withCurrentCaps(), so that a null pad, missing caps and
// an unusable field all end in the same single ERROR line. On failure the caller receives a
// default-constructed rate.
VexaGstFrameRate GraphHelper::getPadFrameRate(GstPad* pad)
{
    VexaGstFrameRate rate;
    bool found = false;
    GstCaps* caps = pad ? gst_pad_get_current_caps(pad) : nullptr;
    if (const GstStructure* s = firstStructure(caps)) {
        // The value is owned by the caps, so it has to be read before the unref below.
        const GValue* value = gst_structure_get_value(s, "framerate");
        // Only a single fraction counts; ranges, lists and a zero denominator do not.
        if (value && GST_VALUE_HOLDS_FRACTION(value) && gst_value_get_fraction_denominator(value) != 0) {
            rate.setFrameRate(gst_value_get_fraction_numerator(value), gst_value_get_fraction_denominator(value));
            found = true;
        }
    }
    if (caps) {
        gst_caps_unref(caps);
    }
    if (!found) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "Failed to get frame rate.");
    }
    return rate;
}

// Returns 1 for OpenGL memory, 2 for Vulkan images and 0 for anything else. Failure gives 0 too,
// so only the log line sets it apart from ordinary memory.
int GraphHelper::getCapsMemoryType(GstCaps* caps)
{
    gchar* text = caps ? gst_caps_to_string(caps) : nullptr;
    if (!text) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "Failed to check if the caps memory type.");
        return 0;
    }
    int type = 0;
    // Searches the text of the whole caps, so a feature on a later structure is found as well. If
    // both names occur, OpenGL wins because it is tested first.
    if (strstr(text, "GLMemory")) {
        type = 1;
    } else if (strstr(text, "VulkanImage")) {
        type = 2;
    }
    g_free(text);
    return type;
}

int GraphHelper::getPadMemoryType(GstPad* pad)
{
    GstCaps* caps = pad ? gst_pad_get_current_caps(pad) : nullptr;
    if (!caps) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "Failed to check if the pad memory type.");
        return 0;
    }
    const int type = getCapsMemoryType(caps);
    gst_caps_unref(caps);
    return type;
}

QString GraphHelper::getPadCaps(GstPad* pad)
{
    return withCurrentCaps(pad, QString(), [](GstCaps* caps) {
        // The text is allocated for the caller, so it is copied into the QString and then freed.
        gchar* text = gst_caps_to_string(caps);
        const QString result = QString::fromUtf8(text);
        g_free(text);
        return result;
    });
}

QString GraphHelper::getPadStringProperty(GstPad* pad, const char* field)
{
    if (!field) {
        return QString();
    }
    return withCurrentCaps(pad, QString(), [field](GstCaps* caps) {
        // The string lies inside the caps and must be copied before withCurrentCaps() drops them.
        // A missing field, a field of another type and a pad without caps all give a null QString.
        const GstStructure* s = firstStructure(caps);
        const char* value = s ? gst_structure_get_string(s, field) : nullptr;
        return value ? QString::fromUtf8(value) : QString();
    });
}

// The return value tells whether the caps could be read, and the answer itself is in
// `interleaved`. That is left untouched on false; a missing layout field counts as not
// interleaved, with true returned.
bool GraphHelper::isInterleavedAudio(GstCaps* caps, bool& interleaved)
{
    const GstStructure* s = firstStructure(caps);
    if (!s) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to get structure");
        return false;
    }
    interleaved = g_strcmp0(gst_structure_get_string(s, "layout"), "interleaved") == 0;
    return true;
}

// Finds the type by trial: a capsfilter for raw video is linked to the source pad, then one for
// raw audio. On success the filter stays in the bin, linked to the pad, even if the caller passes
// no `filter`. The pointer handed out carries no reference of its own. In every other case
// `*filter` is not written.
VEXA_MEDIA_TYPE GraphHelper::guessMediaType(GstElement* bin, GstPad* pad, GstElement** filter)
{
    if (!bin || !pad) {
        return VEXA_MEDIA_TYPE_NONE;
    }
    // One descriptor serves both tries, so it is cleared and given its plugin name again in each
    // round.
    ElementDescriptor descriptor(QStringLiteral("capsfilter"));
    const std::pair<const char*, VEXA_MEDIA_TYPE> tries[] = {{"video/x-raw", VEXA_MEDIA_TYPE_VIDEO},
                                                             {"audio/x-raw", VEXA_MEDIA_TYPE_AUDIO}};
    for (const auto& [caps, type] : tries) {
        descriptor.clear();
        descriptor.setPluginName(QStringLiteral("capsfilter"));
        descriptor.addProperty(QStringLiteral("caps"), caps);
        GstElement* candidate = addElementToPipeline(bin, descriptor);
        if (!candidate) {
            VEXA_LOG(kTag, LOG_LEVEL_ERROR, "failed to create capsfilter element");
            return VEXA_MEDIA_TYPE_NONE;
        }
        bool linked = false;
        if (const auto sink = GstRef<GstPad>::adopt(gst_element_get_static_pad(candidate, "sink"))) {
            // The link is refused when the caps cannot meet, but also when the pad already has a
            // peer or its element does not share the filter's parent. A result of NONE therefore
            // does not prove that the pad carries neither type.
            linked = GST_PAD_LINK_SUCCESSFUL(gst_pad_link(pad, sink.get()));
        }
        if (linked) {
            if (filter) {
                *filter = candidate;
            }
            return type;
        }
        // An element must be in the NULL state before it is disposed of. Removing it from the bin
        // then drops the bin's reference, so a failed try leaves nothing behind for the next one.
        gst_element_set_state(candidate, GST_STATE_NULL);
        gst_bin_remove(GST_BIN(bin), candidate);
    }
    return VEXA_MEDIA_TYPE_NONE;
}

// --- Tables --------------------------------------------------------------------------------

bool GraphHelper::isVideoAudioCapture(VIDEO_FORMAT format)
{
    // An MPEG transport stream can carry picture and sound together, so this one format marks a
    // capture that delivers both.
    return format == VIDEO_FORMAT_MPEGTS;
}

bool GraphHelper::isImage(int mediaFormat)
{
    return mediaFormat >= 1 && mediaFormat <= 3;
}

bool GraphHelper::isVideo(MEDIA_CODEC codec)
{
    return codec == MEDIA_CODEC_H264 || codec == MEDIA_CODEC_H265;
}

bool GraphHelper::isAudio(MEDIA_CODEC codec)
{
    // Relies on the order of MEDIA_CODEC: everything from AAC to RAW_AUDIO has to be audio. A new
    // audio codec must be placed inside that range, and a video codec must stay out of it.
    return codec >= MEDIA_CODEC_AAC && codec <= MEDIA_CODEC_RAW_AUDIO;
}

// Several encoders share one codec, so the mapping cannot be reversed. checkEncodeParam() uses the
// result to compare an encoder with a container.
MEDIA_CODEC GraphHelper::getVideoCodecByEncoder(int videoEncoder)
{
    switch (videoEncoder) {
    case kSoftwareH264:
    case kPlatformHardwareH264:
    case kVaapiH264:
    case kPlatformH264: return MEDIA_CODEC_H264;
    case kPlatformHardwareH265:
    case kVaapiH265: return MEDIA_CODEC_H265;
    default: return MEDIA_CODEC_NONE; // pass-through and the OMX encoders included
    }
}

MEDIA_CODEC GraphHelper::getAudioCodecByEncoder(int audioEncoder)
{
    switch (audioEncoder) {
    case kSoftwareAac:
    case kPlatformAac: return MEDIA_CODEC_AAC;
    case kOpus: return MEDIA_CODEC_OPUS;
    case kMulaw: return MEDIA_CODEC_MULAW;
    case kMp3: return MEDIA_CODEC_MP3;
    default: return MEDIA_CODEC_NONE;
    }
}

bool GraphHelper::isVideoToolBoxEncoder(int videoEncoder)
{
    return videoEncoder == kPlatformHardwareH264 || videoEncoder == kPlatformHardwareH265 ||
           videoEncoder == kPlatformH264;
}

// Keeps the input format where the encoder's list has it, which saves a conversion, and otherwise
// asks for NV12. YV12 stays YV12 for kSoftwareH264 but becomes NV12 for kPlatformHardwareH264;
// with YUY2 it is the other way round. I420 is kept by both groups.
VIDEO_FORMAT GraphHelper::getEncoderPreferFormat(VIDEO_FORMAT input, int videoEncoder)
{
    if (videoEncoder == kSoftwareH264) {
        if (input == VIDEO_FORMAT_I420 || input == VIDEO_FORMAT_YV12) {
            return input;
        }
        return VIDEO_FORMAT_NV12;
    }
    if (isVideoToolBoxEncoder(videoEncoder)) {
        if (input == VIDEO_FORMAT_YUY2 || input == VIDEO_FORMAT_UYVY || input == VIDEO_FORMAT_I420) {
            return input;
        }
        return VIDEO_FORMAT_NV12;
    }
    return VIDEO_FORMAT_NV12;
}

// Both outputs are overwritten even when the result is false. Success depends on the media type
// alone, so formatName may be empty after true.
bool GraphHelper::getVideoFormatString(VIDEO_FORMAT format, QString& mediaType, QString& formatName)
{
    const QPair<QString, QString> names = Medora::FormatHelper::getVideoFormat(format);
    mediaType = names.first;
    formatName = names.second;
    return !mediaType.isEmpty();
}

QString GraphHelper::getVideoFormatName(VIDEO_FORMAT format)
{
    const QString name = Medora::FormatHelper::getVideoFormat(format).second;
    if (name.isEmpty()) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "Unknown format %d", static_cast<int>(format));
    }
    return name;
}

// An unknown format falls back to S16LE without a log line, unlike getVideoFormatName(), which
// logs and returns an empty name.
QString GraphHelper::getAudioFormatName(AUDIO_FORMAT format)
{
    const QString name = Medora::FormatHelper::getAudioFormat(format).second;
    return name.isEmpty() ? QStringLiteral("S16LE") : name;
}

// The caller owns the returned object. MKV, MP4, FLV and MOV keep H.264 as length-prefixed units
// with the parameter sets stored apart (avc), while TS and AVI take start codes in the stream
// (byte-stream). nullptr means that no stream format is demanded.
InputFormat* GraphHelper::getInputFormat(FILE_FORMAT format, MEDIA_CODEC codec)
{
    if (codec != MEDIA_CODEC_H264) {
        return nullptr;
    }
    switch (format) {
    case FILE_FORMAT_MKV:
    case FILE_FORMAT_MP4:
    case FILE_FORMAT_FLV:
    case FILE_FORMAT_MOV: return new H264InputFormat(H264InputFormat::STREAM_FORMAT_AVC);
    case FILE_FORMAT_TS:
    case FILE_FORMAT_AVI: return new H264InputFormat(H264InputFormat::STREAM_FORMAT_BYTE_STREAM);
    default: return nullptr;
    }
}

// The counterpart for network outputs, with the same ownership. RTMP and RTSP take avc; FTL takes
// byte-stream.
InputFormat* GraphHelper::getInputFormat(VexaGstStreamParam& param, MEDIA_CODEC codec)
{
    if (codec != MEDIA_CODEC_H264) {
        return nullptr;
    }
    switch (param.getStreamType()) {
    case STREAM_TYPE_RTMP:
    case STREAM_TYPE_RTSP: return new H264InputFormat(H264InputFormat::STREAM_FORMAT_AVC);
    case STREAM_TYPE_FTL: return new H264InputFormat(H264InputFormat::STREAM_FORMAT_BYTE_STREAM);
    case STREAM_TYPE_RTP_OVER_UDP: {
        // The stream type alone does not settle the layout: only RTP that wraps an MPEG transport
        // stream needs byte-stream. The cast gives null if the object is not an RTP parameter
        // after all, and then no format is demanded.
        auto* rtp = dynamic_cast<VexaGstRtpStreamParam*>(&param);
        if (rtp && rtp->getPayloadType() == VexaGstRtpStreamParam::PAYLOAD_TYPE_MP2T) {
            return new H264InputFormat(H264InputFormat::STREAM_FORMAT_BYTE_STREAM);
        }
        return nullptr;
    }
    default: return nullptr; // RTP over HTTP and SRT: the outputs read none as byte-stream
    }
}

// --- Encoding profiles ---------------------------------------------------------------------

bool GraphHelper::isHdrEncode(Medora::Encoder::VideoEncodingProfile* profile)
{
    // dynamic_cast turns a null profile into null, so no separate check is needed. A profile of
    // another class is never HDR.
    auto* h264 = dynamic_cast<Medora::Encoder::H264EncodingProfile*>(profile);
    return h264 && isHdrEncode(h264->getEncoder(), h264->getHdr());
}

GstCaps* GraphHelper::getVideoCaps(Medora::Encoder::VideoEncodingProfile* profile)
{
    if (!profile) {
        return nullptr;
    }
    auto* h264 = dynamic_cast<Medora::Encoder::H264EncodingProfile*>(profile);
    // A profile that is not H.264 has no H.264 profile value to offer, so high is passed as a
    // filler; the H.265 branch ignores it.
    return getVideoCaps(profile->getEncoder(), h264 ? h264->getProfile() : H264_PROFILE_HIGH, profile->getResolution(),
                        profile->getFrameRate());
}

GstCaps* GraphHelper::getAudioCaps(Medora::Encoder::AudioEncodingProfile* profile)
{
    return profile ? getAudioCaps(profile->getEncoder(), profile->getSampleRate(), profile->getChannel()) : nullptr;
}

bool GraphHelper::checkEncodeParam(const VexaGstEncodingProfile& profile, FILE_FORMAT format)
{
    Medora::Encoder::VideoEncodingProfile* video = profile.getVideoProfile(0);
    Medora::Encoder::AudioEncodingProfile* audio = profile.getAudioProfile(0);
    // Only the profiles at index 0 are examined. A missing one is passed as encoder -1, which
    // matches no encoder and so skips its check.
    return checkEncodeParam(video ? static_cast<int>(video->getEncoder()) : -1,
                            audio ? static_cast<int>(audio->getEncoder()) : -1, audio ? audio->getSampleRate() : 0,
                            format);
}

// The flag counts only for the four H.264 encoders listed; for any other encoder the result is
// false even if hdr is set.
bool GraphHelper::isHdrEncode(int videoEncoder, bool hdr)
{
    switch (videoEncoder) {
    case kSoftwareH264:
    case kPlatformHardwareH264:
    case kVaapiH264:
    case kPlatformH264: return hdr;
    default: return false;
    }
}

// The caller owns the returned caps and has to unref them. Encoders without a case here give
// nullptr without a log line, whereas an unusable frame rate is logged.
GstCaps* GraphHelper::getVideoCaps(int videoEncoder, int h264Profile, const QSize& size,
                                   const VexaGstFrameRate& frameRate)
{
    QString media;
    QString suffix;
    switch (videoEncoder) {
    case kSoftwareH264:
    case kPlatformHardwareH264:
    case kVaapiH264:
    case kPlatformH264:
        media = QStringLiteral("video/x-h264");
        // The suffix brings its own leading comma because it is appended straight after the frame
        // rate.
        suffix = h264Profile == kH264Main       ? QStringLiteral(", profile=main")
                 : h264Profile == kH264Baseline ? QStringLiteral(", profile=baseline")
                                                : QStringLiteral(", profile=high");
        break;
    case kPlatformHardwareH265:
        media = QStringLiteral("video/x-h265");
        suffix = QStringLiteral(", profile=main");
        break;
    default: return nullptr;
    }
    // A frame rate without denominator cannot be written as a fraction.
    if (frameRate.getFrameRateD() == 0) {
        VEXA_LOG(kTag, LOG_LEVEL_ERROR, "invalid frame rate %d/%d", frameRate.getFrameRateN(),
                 frameRate.getFrameRateD());
        return nullptr;
    }
    // For kSoftwareH264 with profile main, 1920x1080 and 30/1 this gives "video/x-h264,
    // width=1920, height=1080, framerate=30/1, profile=main".
    const QString text = QStringLiteral("%1, width=%2, height=%3, framerate=%4/%5%6")
                             .arg(media)
                             .arg(size.width())
                             .arg(size.height())
                             .arg(frameRate.getFrameRateN())
                             .arg(frameRate.getFrameRateD())
                             .arg(suffix);
    return gst_caps_from_string(text.toUtf8().constData());
}

// Returns caps the caller must unref, or nullptr for an unknown encoder. Rate and channels are
// written unchecked: kSoftwareAac with 48000 and 2 gives "audio/mpeg, mpegversion=4, rate=48000,
// channels=2".
GstCaps* GraphHelper::getAudioCaps(int audioEncoder, int sampleRate, int channels)
{
    QString media;
    switch (audioEncoder) {
    case kSoftwareAac:
    case kPlatformAac: media = QStringLiteral("audio/mpeg, mpegversion=4"); break;
    case kOpus: media = QStringLiteral("audio/x-opus"); break;
    case kMulaw: media = QStringLiteral("audio/x-mulaw"); break;
    case kMp3: media = QStringLiteral("audio/mpeg, mpegversion=1, layer=3"); break;
    default: return nullptr;
    }
    const QString text = QStringLiteral("%1, rate=%2, channels=%3").arg(media).arg(sampleRate).arg(channels);
    return gst_caps_from_string(text.toUtf8().constData());
}

bool GraphHelper::checkEncodeParam(int videoEncoder, int audioEncoder, int audioSampleRate, FILE_FORMAT format)
{
    // Pass-through and a missing video profile (-1) have no encoder whose codec could be compared,
    // so the container test is left out for them.
    if (videoEncoder >= 0 && videoEncoder != kVideoPassThrough) {
        // The OMX encoders, 6 and 7, lie within the range but map to MEDIA_CODEC_NONE, so the six
        // containers below refuse them.
        const MEDIA_CODEC codec = videoEncoder <= kPlatformH264 ? getVideoCodecByEncoder(videoEncoder) : MEDIA_CODEC_NONE;
        bool allowed = true;
        switch (format) {
        case FILE_FORMAT_MKV:
        case FILE_FORMAT_MP4:
        case FILE_FORMAT_TS:
        case FILE_FORMAT_MOV: allowed = codec == MEDIA_CODEC_H264 || codec == MEDIA_CODEC_H265; break;
        // Narrower than the group above: kPlatformHardwareH265 is accepted for TS but refused for
        // FLV and AVI.
        case FILE_FORMAT_FLV:
        case FILE_FORMAT_AVI: allowed = codec == MEDIA_CODEC_H264; break;
        // A container not listed sets no limit, so any video encoder passes, even one that maps to
        // MEDIA_CODEC_NONE.
        default: break;
        }
        if (!allowed) {
            VEXA_LOG(kTag, LOG_LEVEL_ERROR, "Video codec [%d] does not support", static_cast<int>(codec));
            return false;
        }
    }
    // The only audio rule here: FLV can state just a few sample rates for MP3. 44100 passes and
    // 48000 is refused, while other audio encoders and containers are not tested.
    if (format == FILE_FORMAT_FLV && audioEncoder == kMp3) {
        const int rates[] = {5512, 8000, 11025, 22050, 44100};
        if (std::find(std::begin(rates), std::end(rates), audioSampleRate) == std::end(rates)) {
            VEXA_LOG(kTag, LOG_LEVEL_ERROR, "Sample rate [%d] does not support", audioSampleRate);
            return false;
        }
    }
    return true;
}
