/*
 * Probes the GStreamer registry once, at construction, and keeps the results in lists that the
 * getters return. Each scan walks a fixed set of element names and records the matching enum
 * value; when the engine is not usable the registry is left alone. The error code class is
 * independent of this and only maps numbers to texts.
 */
#include "VexaGstModule.h"

#include <gst/gst.h>

#include "GstRef.h"
#include "VexaGstEngineState.h"
#include "VexaGstLog.h"

namespace {
const char* kTag = "Module";

bool hasFeature(const char* name)
{
    // The lookup returns a new reference or null; adopting it releases the feature once the test
    // is done. A hit means the element is registered, not that its device or driver works.
    return static_cast<bool>(GstRef<GstPluginFeature>::adopt(gst_registry_lookup_feature(gst_registry_get(), name)));
}
} // namespace

VexaGstModule::VexaGstModule()
{
    VEXA_ENTER(kTag, LOG_LEVEL_DEBUG);
    if (VexaGstEngineState::checkUsable(kTag, "VexaGstModule")) {
        scanVideoOutputModules();
        scanAudioInputModules();
        scanVideoDecoderModules();
    } else {
        // Without a usable engine the output and input lists stay empty, while software decoding
        // is still offered.
        m_videoDecoders.append(VIDEO_DECODER_SOFTWARE);
    }
    VEXA_LEAVE(kTag, LOG_LEVEL_DEBUG);
}

void VexaGstModule::scanVideoOutputModules()
{
    const struct { const char* name; VIDEO_OUTPUT value; } table[] = {
        {"glimagesink", VIDEO_OUTPUT_OPENGL},
        {"vexavulkanmixer", VIDEO_OUTPUT_VULKAN},
        {"vaapisink", VIDEO_OUTPUT_VAAPI},
    };
    // Results keep the table's order: with only glimagesink and vaapisink registered, the list is
    // OPENGL, VAAPI.
    for (const auto& entry : table) {
        if (hasFeature(entry.name)) {
            m_videoOutputs.append(entry.value);
        }
    }
}

void VexaGstModule::scanAudioInputModules()
{
    const struct { const char* name; AUDIO_INPUT value; } table[] = {
        {"alsasrc", AUDIO_INPUT_ALSA},
        {"pulsesrc", AUDIO_INPUT_PULSEAUDIO},
        {"osxaudiosrc", AUDIO_INPUT_MACOS},
    };
    for (const auto& entry : table) {
        if (hasFeature(entry.name)) {
            m_audioInputs.append(entry.value);
        }
    }
}

void VexaGstModule::scanVideoDecoderModules()
{
    // Added without a registry check and first, so the decoder list is never empty.
    m_videoDecoders.append(VIDEO_DECODER_SOFTWARE);
    if (hasFeature("vaapijpegdec")) {
        m_videoDecoders.append(VIDEO_DECODER_VAAPI);
    }
}

int VexaGstErrorCode::lastError = 0;

QString VexaGstErrorCode::getMessage(int code)
{
    // The codes have their top bit set and so are negative as int: 0xC0000003 arrives as
    // -1073741821, and the cast turns it back into the value the case labels use. Unlisted codes,
    // 0 included, reach the default.
    switch (static_cast<unsigned int>(code)) {
    case 0xC0000001u: return QStringLiteral("Error");
    case 0xC0000003u: return QStringLiteral("Invalid input arguments");
    case 0xC0000004u: return QStringLiteral("Need to call runGraph() before operations");
    case 0xC0000005u: return QStringLiteral("Invalid streaming parameters");
    case 0xC0000006u: return QStringLiteral("Source ID not found");
    case 0xC0000007u: return QStringLiteral("Invalid state");
    case 0xC0000008u: return QStringLiteral("Resource is in use");
    case 0xC0000009u: return QStringLiteral("Encoder ID not found");
    case 0xC000000Au: return QStringLiteral("Invalid encoding parameters");
    case 0xC000000Bu: return QStringLiteral("Failed to create encoder graph");
    case 0xC000000Cu: return QStringLiteral("Failed to create record graph");
    case 0xC000000Du: return QStringLiteral("Failed to connect to encoder");
    case 0xC000000Eu: return QStringLiteral("Invalid recording parameters");
    case 0xC000000Fu: return QStringLiteral("Failed to create stream graph");
    case 0xC0000010u: return QStringLiteral("Sink ID not found");
    case 0xC0000011u: return QStringLiteral("The source type of the input ID is not supported by the API");
    case 0xC0010001u: return QStringLiteral("Unknown error occurs");
    case 0xC0020001u: return QStringLiteral("Unknown error occurs");
    case 0xC0050001u: return QStringLiteral("Failed to open device");
    case 0xC0050002u: return QStringLiteral("Failed to query UVC extension data");
    default: return QStringLiteral("Unknown error");
    }
}
