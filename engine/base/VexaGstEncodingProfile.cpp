/*
 * Stores encoder settings and the container that owns copies of them. Base setters store what they
 * are given and return true; a leaf class overrides those its encoder restricts, and a refusing
 * override returns false before it touches a field. The container never keeps a pointer it is
 * handed: an add picks a leaf class from the encoder value, creates it and copies the fields
 * straight in, without going through the setters. Copying and assigning a container use the same
 * two add methods, so each container deletes only leaves it created itself.
 */
#include "VexaGstEncodingProfile.h"

#include <algorithm>
#include <iterator>

#include "VexaGstLog.h"

namespace Medora {
namespace Encoder {

namespace {
// A setter that takes nothing: the text at ERROR under the refusing class's tag.
#define REFUSE(tag, ...)                                   \
    do {                                                   \
        VEXA_LOG(tag, LOG_LEVEL_ERROR, __VA_ARGS__);       \
        return false;                                      \
    } while (0)
} // namespace

// --- Video --------------------------------------------------------------------------------

VideoEncodingProfile::VideoEncodingProfile(VIDEO_ENCODER encoder) : m_encoder(encoder) {}

// Virtual, because the container deletes its leaves through base pointers.
VideoEncodingProfile::~VideoEncodingProfile() = default;

bool VideoEncodingProfile::setBitrate(unsigned int bitrate)
{
    m_bitrate = bitrate;
    return true;
}

bool VideoEncodingProfile::setResolution(const QSize& resolution)
{
    m_resolution = resolution;
    return true;
}

bool VideoEncodingProfile::setFrameRate(VexaGstFrameRate const& frameRate)
{
    m_frameRate = frameRate;
    return true;
}

bool VideoEncodingProfile::setKeyFrameInterval(unsigned int interval)
{
    m_keyFrameInterval = interval;
    return true;
}

bool VideoEncodingProfile::setKeepAspectRatio(bool keep)
{
    m_keepAspectRatio = keep;
    return true;
}

// Assigns the members directly instead of calling the virtual setters, since a leaf such as the
// pass-through one would refuse them. Base fields are copied for any pair of classes, codec fields
// only when both objects belong to the same codec family. A field added to one of these classes
// must be added here too, or it falls back to its default whenever a profile enters a container.
void VideoEncodingProfile::copyFieldsFrom(const VideoEncodingProfile& other)
{
    m_bitrate = other.m_bitrate;
    m_resolution = other.m_resolution;
    m_frameRate = other.m_frameRate;
    m_keyFrameInterval = other.m_keyFrameInterval;
    m_keepAspectRatio = other.m_keepAspectRatio;
    // A pointer dynamic_cast gives null on a mismatch, so both sides must pass. Example: a plain
    // VideoEncodingProfile carrying VIDEO_ENCODER_SOFTWARE_H264 is copied into an H.264 leaf; h264
    // is set, otherH264 is null, and the leaf keeps baseline, CBR, QP 27 and HDR off.
    auto* h264 = dynamic_cast<H264EncodingProfile*>(this);
    auto* otherH264 = dynamic_cast<const H264EncodingProfile*>(&other);
    if (h264 && otherH264) {
        h264->m_profile = otherH264->m_profile;
        h264->m_rateControl = otherH264->m_rateControl;
        h264->m_qp = otherH264->m_qp;
        h264->m_hdr = otherH264->m_hdr;
    }
    // The H.265 members are declared separately from the H.264 ones and have their own types (QP
    // is signed here), so nothing carries over between an H.264 and an H.265 profile.
    auto* h265 = dynamic_cast<H265EncodingProfile*>(this);
    auto* otherH265 = dynamic_cast<const H265EncodingProfile*>(&other);
    if (h265 && otherH265) {
        h265->m_profile = otherH265->m_profile;
        h265->m_hdr = otherH265->m_hdr;
        h265->m_rateControl = otherH265->m_rateControl;
        h265->m_qp = otherH265->m_qp;
    }
}

H264EncodingProfile::H264EncodingProfile(VIDEO_ENCODER encoder) : VideoEncodingProfile(encoder) {}

bool H264EncodingProfile::setProfile(H264_PROFILE profile)
{
    m_profile = profile;
    return true;
}

bool H264EncodingProfile::setRateControl(VIDEO_RATE_CONTROL rateControl)
{
    m_rateControl = rateControl;
    return true;
}

bool H264EncodingProfile::setQp(unsigned int qp)
{
    // The upper bound is enough because the parameter is unsigned: 51 is stored, 52 is refused,
    // and a caller's -1 arrives as a huge value and is refused as well.
    if (qp > 51) {
        REFUSE("H264EncodingProfile", "Valid range of QP is from 0 to 51. Input: %u", qp);
    }
    m_qp = qp;
    return true;
}

bool H264EncodingProfile::setHdr(bool hdr)
{
    m_hdr = hdr;
    return true;
}

H265EncodingProfile::H265EncodingProfile(VIDEO_ENCODER encoder) : VideoEncodingProfile(encoder) {}

bool H265EncodingProfile::setProfile(H265_PROFILE profile)
{
    m_profile = profile;
    return true;
}

bool H265EncodingProfile::setRateControl(VIDEO_RATE_CONTROL rateControl)
{
    m_rateControl = rateControl;
    return true;
}

bool H265EncodingProfile::setQp(int qp)
{
    m_qp = qp;
    return true;
}

bool H265EncodingProfile::setHdr(bool hdr)
{
    m_hdr = hdr;
    return true;
}

SoftwareH264EncodingProfile::SoftwareH264EncodingProfile() : H264EncodingProfile(VIDEO_ENCODER_SOFTWARE_H264) {}

// Refuses both values, even the default CBR, so false does not mean that the stored value differs
// from the one asked for.
bool SoftwareH264EncodingProfile::setRateControl(VIDEO_RATE_CONTROL)
{
    REFUSE("SoftwareH264EncodingProfile", "Rate control is unsupported.");
}

bool SoftwareH264EncodingProfile::setQp(unsigned int)
{
    REFUSE("SoftwareH264EncodingProfile", "QP is unsupported.");
}

// Order matters when switching HDR on: the profile starts as baseline, so
// setProfile(H264_PROFILE_HIGH_10) has to come before setHdr(true). Switching HDR off is accepted
// with any profile.
bool SoftwareH264EncodingProfile::setHdr(bool hdr)
{
    if (hdr && m_profile != H264_PROFILE_HIGH_10) {
        REFUSE("SoftwareH264EncodingProfile", "Only High 10 profile can enable HDR.");
    }
    m_hdr = hdr;
    return true;
}

// Common base of the hardware and software VTENC leaves, which differ only in the encoder value
// they pass up.
VtencH264EncodingProfile::VtencH264EncodingProfile(VIDEO_ENCODER encoder) : H264EncodingProfile(encoder) {}

bool VtencH264EncodingProfile::setProfile(H264_PROFILE profile)
{
    // The range test relies on the enumerators' order: baseline 0, main 1 and high 2 pass, High 10
    // (3) is refused, and so is a value cast from outside the enum. Renumbering H264_PROFILE would
    // change what is accepted here and in the VAAPI and OMX classes.
    if (profile < H264_PROFILE_BASELINE || profile > H264_PROFILE_HIGH) {
        REFUSE("VtencH264EncodingProfile", "Unsupported profile %d", static_cast<int>(profile));
    }
    m_profile = profile;
    return true;
}

bool VtencH264EncodingProfile::setRateControl(VIDEO_RATE_CONTROL)
{
    REFUSE("VtencH264EncodingProfile", "Rate control is unsupported.");
}

bool VtencH264EncodingProfile::setQp(unsigned int)
{
    REFUSE("VtencH264EncodingProfile", "QP is unsupported.");
}

// Refuses false as well as true; m_hdr already starts as false, so there is no need to call this
// to keep HDR off.
bool VtencH264EncodingProfile::setHdr(bool)
{
    REFUSE("VtencH264EncodingProfile", "HDR is unsupported.");
}

VtencHardwareH264EncodingProfile::VtencHardwareH264EncodingProfile()
    : VtencH264EncodingProfile(VIDEO_ENCODER_VTENC_HW_H264)
{
}

VtencSoftwareH264EncodingProfile::VtencSoftwareH264EncodingProfile()
    : VtencH264EncodingProfile(VIDEO_ENCODER_VTENC_H264)
{
}

VaapiH264EncodingProfile::VaapiH264EncodingProfile() : H264EncodingProfile(VIDEO_ENCODER_VAAPI_H264) {}

// Only the profile and HDR are restricted for this encoder. Rate control and QP use the inherited
// setters, so the 0 to 51 check of H264EncodingProfile applies.
bool VaapiH264EncodingProfile::setProfile(H264_PROFILE profile)
{
    if (profile < H264_PROFILE_BASELINE || profile > H264_PROFILE_HIGH) {
        REFUSE("VaapiH264EncodingProfile", "Unsupported profile %d", static_cast<int>(profile));
    }
    m_profile = profile;
    return true;
}

bool VaapiH264EncodingProfile::setHdr(bool)
{
    REFUSE("VaapiH264EncodingProfile", "HDR is unsupported.");
}

OmxH264EncodingProfile::OmxH264EncodingProfile() : H264EncodingProfile(VIDEO_ENCODER_OMX_H264) {}

// The one H.264 setting this leaf accepts; bit rate, resolution and the other base settings are
// still stored by VideoEncodingProfile.
bool OmxH264EncodingProfile::setProfile(H264_PROFILE profile)
{
    if (profile < H264_PROFILE_BASELINE || profile > H264_PROFILE_HIGH) {
        REFUSE("OmxH264EncodingProfile", "Unsupported profile %d", static_cast<int>(profile));
    }
    m_profile = profile;
    return true;
}

bool OmxH264EncodingProfile::setRateControl(VIDEO_RATE_CONTROL)
{
    REFUSE("OmxH264EncodingProfile", "Rate control is unsupported.");
}

bool OmxH264EncodingProfile::setQp(unsigned int)
{
    REFUSE("OmxH264EncodingProfile", "QP is unsupported.");
}

bool OmxH264EncodingProfile::setHdr(bool)
{
    REFUSE("OmxH264EncodingProfile", "HDR is unsupported.");
}

// Profile and HDR are not overridden, so the H265EncodingProfile setters store them; rate control
// and QP are refused.
VtencH265EncodingProfile::VtencH265EncodingProfile() : H265EncodingProfile(VIDEO_ENCODER_VTENC_HW_H265) {}

bool VtencH265EncodingProfile::setRateControl(VIDEO_RATE_CONTROL)
{
    REFUSE("VtencH265EncodingProfile", "Rate control is unsupported.");
}

bool VtencH265EncodingProfile::setQp(int)
{
    REFUSE("VtencH265EncodingProfile", "QP is unsupported.");
}

// Overrides no setter, so every H.265 and base setting is stored as given.
VaapiH265EncodingProfile::VaapiH265EncodingProfile() : H265EncodingProfile(VIDEO_ENCODER_VAAPI_H265) {}

OmxH265EncodingProfile::OmxH265EncodingProfile() : H265EncodingProfile(VIDEO_ENCODER_OMX_H265) {}

bool OmxH265EncodingProfile::setProfile(H265_PROFILE)
{
    REFUSE("OmxH265EncodingProfile", "Profile is unsupported.");
}

bool OmxH265EncodingProfile::setRateControl(VIDEO_RATE_CONTROL)
{
    REFUSE("OmxH265EncodingProfile", "Rate control is unsupported.");
}

bool OmxH265EncodingProfile::setQp(int)
{
    REFUSE("OmxH265EncodingProfile", "QP is unsupported.");
}

// Derives directly from the video root, so it has no codec fields, and it refuses every root
// setter. The getters still return values: the defaults (2000, 1280x720, 60/1 and so on), or
// whatever copyFieldsFrom() brought in from another profile object.
PassThroughVideoEncodingProfile::PassThroughVideoEncodingProfile() : VideoEncodingProfile(VIDEO_ENCODER_PASSTHROUGH)
{
}

bool PassThroughVideoEncodingProfile::setBitrate(unsigned int)
{
    REFUSE("PassThroughVideoEncodingProfile", "Bitrate is unsupported.");
}

bool PassThroughVideoEncodingProfile::setResolution(const QSize&)
{
    REFUSE("PassThroughVideoEncodingProfile", "Resolution is unsupported.");
}

bool PassThroughVideoEncodingProfile::setFrameRate(VexaGstFrameRate const&)
{
    REFUSE("PassThroughVideoEncodingProfile", "Frame rate is unsupported.");
}

bool PassThroughVideoEncodingProfile::setKeyFrameInterval(unsigned int)
{
    REFUSE("PassThroughVideoEncodingProfile", "Key frame interval is unsupported.");
}

bool PassThroughVideoEncodingProfile::setKeepAspectRatio(bool)
{
    REFUSE("PassThroughVideoEncodingProfile", "Keeping aspect ratio is unsupported.");
}

// --- Audio --------------------------------------------------------------------------------

AudioEncodingProfile::AudioEncodingProfile(AUDIO_ENCODER encoder) : m_encoder(encoder) {}

AudioEncodingProfile::~AudioEncodingProfile() = default;

bool AudioEncodingProfile::setBitrate(int bitrate)
{
    m_bitrate = bitrate;
    return true;
}

bool AudioEncodingProfile::setSampleRate(int sampleRate)
{
    m_sampleRate = sampleRate;
    return true;
}

bool AudioEncodingProfile::setChannel(int channels)
{
    m_channels = channels;
    return true;
}

// Needs no casts, unlike the video version, because no audio subclass adds a field. The encoder
// value is left out on purpose: it must keep matching the leaf class that was created.
void AudioEncodingProfile::copyFieldsFrom(const AudioEncodingProfile& other)
{
    m_bitrate = other.m_bitrate;
    m_sampleRate = other.m_sampleRate;
    m_channels = other.m_channels;
}

AacEncodingProfile::AacEncodingProfile(AUDIO_ENCODER encoder) : AudioEncodingProfile(encoder) {}

SoftwareAacEncodingProfile::SoftwareAacEncodingProfile() : AacEncodingProfile(AUDIO_ENCODER_SOFTWARE_AAC) {}

AtencAacEncodingProfile::AtencAacEncodingProfile() : AacEncodingProfile(AUDIO_ENCODER_ATENC_AAC) {}

OpusEncodingProfile::OpusEncodingProfile() : AudioEncodingProfile(AUDIO_ENCODER_OPUS) {}

MulawEncodingProfile::MulawEncodingProfile() : AudioEncodingProfile(AUDIO_ENCODER_MULAW) {}

Mp3EncodingProfile::Mp3EncodingProfile() : AudioEncodingProfile(AUDIO_ENCODER_MP3) {}

bool Mp3EncodingProfile::setBitrate(int bitrate)
{
    static const int kRates[] = {8000,  16000,  24000,  32000,  40000,  48000,  56000,  64000, 80000,
                                 96000, 112000, 128000, 160000, 192000, 224000, 256000, 320000};
    // Only an exact match passes, with no rounding to a neighbour: 128000 is stored, while 130000,
    // 128 and 0 are refused. The inherited default of 320000 is the last entry of the table.
    if (std::find(std::begin(kRates), std::end(kRates), bitrate) == std::end(kRates)) {
        REFUSE("Mp3EncodingProfile", "Unsupported bitrate %d", bitrate);
    }
    m_bitrate = bitrate;
    return true;
}

// Refuses all three audio setters; the getters go on returning the stored values.
PassThroughAudioEncodingProfile::PassThroughAudioEncodingProfile() : AudioEncodingProfile(AUDIO_ENCODER_PASSTHROUGH)
{
}

bool PassThroughAudioEncodingProfile::setBitrate(int)
{
    REFUSE("PassThroughAudioEncodingProfile", "Bitrate is unsupported.");
}

bool PassThroughAudioEncodingProfile::setSampleRate(int)
{
    REFUSE("PassThroughAudioEncodingProfile", "Sample rate is unsupported.");
}

bool PassThroughAudioEncodingProfile::setChannel(int)
{
    REFUSE("PassThroughAudioEncodingProfile", "Channel is unsupported.");
}

} // namespace Encoder
} // namespace Medora

// --- The container -------------------------------------------------------------------------

using namespace Medora::Encoder;

namespace {
// Creates the leaf for an encoder value, with default settings; the caller owns it. It takes an
// int and returns null for a value without a case, which makes addVideoProfile() fail. A new
// VIDEO_ENCODER value therefore needs a case here before a container can hold it.
VideoEncodingProfile* newVideoLeaf(int encoder)
{
    switch (encoder) {
    case VIDEO_ENCODER_PASSTHROUGH: return new PassThroughVideoEncodingProfile();
    case VIDEO_ENCODER_SOFTWARE_H264: return new SoftwareH264EncodingProfile();
    case VIDEO_ENCODER_VTENC_HW_H264: return new VtencHardwareH264EncodingProfile();
    case VIDEO_ENCODER_VTENC_HW_H265: return new VtencH265EncodingProfile();
    case VIDEO_ENCODER_VAAPI_H264: return new VaapiH264EncodingProfile();
    case VIDEO_ENCODER_VAAPI_H265: return new VaapiH265EncodingProfile();
    case VIDEO_ENCODER_OMX_H264: return new OmxH264EncodingProfile();
    case VIDEO_ENCODER_OMX_H265: return new OmxH265EncodingProfile();
    case VIDEO_ENCODER_VTENC_H264: return new VtencSoftwareH264EncodingProfile();
    default: return nullptr;
    }
}

// Audio counterpart with the same contract: the caller owns the result, and null means that the
// value has no leaf class.
AudioEncodingProfile* newAudioLeaf(int encoder)
{
    switch (encoder) {
    case AUDIO_ENCODER_PASSTHROUGH: return new PassThroughAudioEncodingProfile();
    case AUDIO_ENCODER_SOFTWARE_AAC: return new SoftwareAacEncodingProfile();
    case AUDIO_ENCODER_ATENC_AAC: return new AtencAacEncodingProfile();
    case AUDIO_ENCODER_OPUS: return new OpusEncodingProfile();
    case AUDIO_ENCODER_MULAW: return new MulawEncodingProfile();
    case AUDIO_ENCODER_MP3: return new Mp3EncodingProfile();
    default: return nullptr;
    }
}
} // namespace

VexaGstEncodingProfile::VexaGstEncodingProfile() = default;

// A member-wise copy would put the same pointers in two containers, and both destructors would
// delete them. Each entry is cloned instead, in list order, so entry 0 of the source is cloned
// first.
VexaGstEncodingProfile::VexaGstEncodingProfile(const VexaGstEncodingProfile& other)
{
    for (VideoEncodingProfile* profile : other.m_videoProfiles) {
        addVideoProfile(profile);
    }
    for (AudioEncodingProfile* profile : other.m_audioProfiles) {
        addAudioProfile(profile);
    }
}

VexaGstEncodingProfile& VexaGstEncodingProfile::operator=(const VexaGstEncodingProfile& other)
{
    // Without this test, assigning a container to itself would delete its entries in clear() and
    // then loop over its own, now empty, lists.
    if (this == &other) {
        return *this;
    }
    // Copies of the other's entries replace this container's: the encoder reads entry 0, so
    // entries kept in front would make an assigned profile silently ignored.
    clear();
    for (VideoEncodingProfile* profile : other.m_videoProfiles) {
        addVideoProfile(profile);
    }
    for (AudioEncodingProfile* profile : other.m_audioProfiles) {
        addAudioProfile(profile);
    }
    return *this;
}

VexaGstEncodingProfile::~VexaGstEncodingProfile()
{
    clear();
}

// qDeleteAll() deletes the objects but leaves their pointers in the list, so each list must be
// emptied right after; otherwise operator= would append behind dangling entries. Pointers obtained
// earlier from getVideoProfile() or getAudioProfile() are invalid after this.
void VexaGstEncodingProfile::clear()
{
    qDeleteAll(m_videoProfiles);
    m_videoProfiles.clear();
    qDeleteAll(m_audioProfiles);
    m_audioProfiles.clear();
}

// The argument stays the caller's, who may change or delete it afterwards without effect on the
// stored copy. Null and unknown encoder values return false without a log line.
bool VexaGstEncodingProfile::addVideoProfile(VideoEncodingProfile* profile)
{
    if (!profile) {
        return false;
    }
    // The encoder value decides the class of the copy, not the C++ type of the object passed in.
    VideoEncodingProfile* copy = newVideoLeaf(profile->getEncoder());
    if (!copy) {
        return false;
    }
    // Field by field, so that a profile of another class than its value selects (a root
    // object carrying an H.264 value) is read only as far as it goes.
    copy->copyFieldsFrom(*profile);
    // From here on the list owns the copy, and clear() will delete it.
    m_videoProfiles.append(copy);
    return true;
}

bool VexaGstEncodingProfile::addAudioProfile(AudioEncodingProfile* profile)
{
    if (!profile) {
        return false;
    }
    // Same steps as for video: the leaf is chosen by encoder value, and null is tested before any
    // field is copied.
    AudioEncodingProfile* copy = newAudioLeaf(profile->getEncoder());
    if (!copy) {
        return false;
    }
    copy->copyFieldsFrom(*profile);
    m_audioProfiles.append(copy);
    return true;
}

int VexaGstEncodingProfile::getVideoProfileCount() const
{
    return m_videoProfiles.size();
}

int VexaGstEncodingProfile::getAudioProfileCount() const
{
    return m_audioProfiles.size();
}

// The method is const but the entry is not: the caller can change the stored settings through the
// pointer. It stays valid until this container is assigned to or destroyed.
VideoEncodingProfile* VexaGstEncodingProfile::getVideoProfile(unsigned int index) const
{
    // The size is cast so that the comparison is unsigned: an index of -1 becomes 4294967295 and
    // gives null, as does index 0 on an empty list. The check must come first because QList::at()
    // requires a valid index.
    return index < static_cast<unsigned int>(m_videoProfiles.size()) ? m_videoProfiles.at(static_cast<int>(index))
                                                                     : nullptr;
}

AudioEncodingProfile* VexaGstEncodingProfile::getAudioProfile(unsigned int index) const
{
    return index < static_cast<unsigned int>(m_audioProfiles.size()) ? m_audioProfiles.at(static_cast<int>(index))
                                                                     : nullptr;
}
