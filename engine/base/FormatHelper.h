// Conversions between the engine's format enumerations and the names GStreamer uses in caps.
// A raw video format is known by its format name, a compressed one by its media type.
#pragma once

#include <QPair>
#include <QString>

#include "VexaGstCommon.h"
#include "mediaforge_export.h"

namespace Medora {

class MEDIAFORGE_EXPORT FormatHelper {
public:
    FormatHelper() = delete;

    // -1 for a name outside the table (case-sensitive).
    static VIDEO_FORMAT getVideoFormat(const QString& name);
    // (media type, format name); two empty texts for a value outside the table.
    static QPair<QString, QString> getVideoFormat(VIDEO_FORMAT format);
    static AUDIO_FORMAT getAudioFormat(const QString& name);
    // ("audio/x-raw", name); two empty texts for a value outside the table.
    static QPair<QString, QString> getAudioFormat(AUDIO_FORMAT format);
};

} // namespace Medora
