/*
 * Translates between format enumerations and GStreamer caps names through two constant tables. The
 * position of a row is the enumeration value, so a lookup by name scans the table and returns the
 * index, while a lookup by value checks the range and reads the row. Rows therefore have to stay
 * in the order of the enumerations.
 */
#include "FormatHelper.h"

namespace {
// Compressed formats leave the last column empty: "video/x-h264" is found at index 10, and value
// 10 gives back ("video/x-h264", "").
struct VideoFormatRow {
    const char* name;      // what getVideoFormat(name) accepts
    const char* mediaType; // what getVideoFormat(format) returns
    const char* format;
};

// Indexed by VIDEO_FORMAT.
const VideoFormatRow kVideoFormats[] = {
    {"YUY2", "video/x-raw", "YUY2"},
    {"UYVY", "video/x-raw", "UYVY"},
    {"I420", "video/x-raw", "I420"},
    {"YV12", "video/x-raw", "YV12"},
    {"NV12", "video/x-raw", "NV12"},
    {"NV21", "video/x-raw", "NV21"},
    {"P010_10LE", "video/x-raw", "P010_10LE"},
    {"RGB", "video/x-raw", "RGB"},
    {"BGR", "video/x-raw", "BGR"},
    {"image/jpeg", "image/jpeg", ""},
    {"video/x-h264", "video/x-h264", ""},
    {"video/x-h265", "video/x-h265", ""},
    {"video/mpegts", "video/mpegts", ""},
    {"RGBA", "video/x-raw", "RGBA"},
    {"BGRA", "video/x-raw", "BGRA"},
    {"BGRx", "video/x-raw", "BGRx"},
};
// Taken from the table itself, 16 rows, so the range checks follow when a row is appended.
constexpr int kVideoFormatCount = sizeof(kVideoFormats) / sizeof(kVideoFormats[0]);

// Indexed by AUDIO_FORMAT: GStreamer's raw audio formats in its own order.
const char* const kAudioFormats[] = {
    "S8",     "U8",     "S16LE",  "S16BE",  "U16LE",  "U16BE",  "S24_32LE", "S24_32BE",
    "U24_32LE", "U24_32BE", "S32LE", "S32BE", "U32LE", "U32BE", "S24LE", "S24BE",
    "U24LE",  "U24BE",  "S20LE",  "S20BE",  "U20LE",  "U20BE",  "S18LE",  "S18BE",
    "U18LE",  "U18BE",  "F32LE",  "F32BE",  "F64LE",  "F64BE",
};
constexpr int kAudioFormatCount = sizeof(kAudioFormats) / sizeof(kAudioFormats[0]);
} // namespace

namespace Medora {

VIDEO_FORMAT FormatHelper::getVideoFormat(const QString& name)
{
    for (int i = 0; i < kVideoFormatCount; ++i) {
        if (name == QLatin1String(kVideoFormats[i].name)) {
            return static_cast<VIDEO_FORMAT>(i);
        }
    }
    // The result is no valid index; passing it back to the reverse lookup yields the empty pair.
    return static_cast<VIDEO_FORMAT>(-1);
}

QPair<QString, QString> FormatHelper::getVideoFormat(VIDEO_FORMAT format)
{
    if (format < 0 || format >= kVideoFormatCount) {
        return {};
    }
    return {QLatin1String(kVideoFormats[format].mediaType), QLatin1String(kVideoFormats[format].format)};
}

AUDIO_FORMAT FormatHelper::getAudioFormat(const QString& name)
{
    // For example "S16LE" matches at index 2 and "F32LE" at index 26.
    for (int i = 0; i < kAudioFormatCount; ++i) {
        if (name == QLatin1String(kAudioFormats[i])) {
            return static_cast<AUDIO_FORMAT>(i);
        }
    }
    return static_cast<AUDIO_FORMAT>(-1);
}

QPair<QString, QString> FormatHelper::getAudioFormat(AUDIO_FORMAT format)
{
    if (format < 0 || format >= kAudioFormatCount) {
        return {};
    }
    return {QStringLiteral("audio/x-raw"), QLatin1String(kAudioFormats[format])};
}

} // namespace Medora
