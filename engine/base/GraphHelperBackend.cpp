// Element names, caps features and formats of the video back ends, mixer background values and
// the overlay tests that tell whether rotation, mirroring or cropping elements are needed.
// None of these operations logs or fails.
#include "GraphHelper.h"

namespace {
// Vulkan has names of its own; the sink is the only element VAAPI has its own name for.
// Every other back-end value takes the OpenGL row.
struct BackendNames {
    // Entries are plain literals. Each element name passes through platformName() before it
    // reaches a caller, while memory and format are handed out as they stand.
    const char* upload;
    const char* download;
    const char* mixer;
    const char* memory;
    VIDEO_FORMAT format;
    const char* colorConvert;
    const char* beautyface;
    const char* overlay;
    const char* videoSink;
};

// Initialised by position, so the order must match BackendNames. Two swapped names would still
// compile, because nearly every member is a const char*.
const BackendNames kOpenGl = {"glupload", "gldownload", "glvideomixer", "memory:GLMemory",
                              VIDEO_FORMAT_RGBA, "glcolorconvert", "glowfilter", "gloverlay",
                              "glimagesinkelement"};
const BackendNames kVulkan = {"vulkanupload", "vulkandownload", "vexavulkanmixer",
                              "memory:VulkanImage", VIDEO_FORMAT_BGRA, "vulkancolorconvert",
                              "vexavulkanbeautyface", "vexavulkanoverlay", "vulkansink"};

// Returns a reference to a file-level constant, so callers can read a member without copying and
// nobody has to free anything.
const BackendNames& namesOf(VIDEO_OUTPUT output)
{
    return output == VIDEO_OUTPUT_VULKAN ? kVulkan : kOpenGl;
}

QString platformName(const char* name)
{
    return GraphHelper::getPlatformElementName(QString::fromLatin1(name));
}
} // namespace

QString GraphHelper::getMixerUploadName(VIDEO_OUTPUT output)
{
    return platformName(namesOf(output).upload);
}

QString GraphHelper::getMixerDownloadName(VIDEO_OUTPUT output)
{
    return platformName(namesOf(output).download);
}

QString GraphHelper::getMixerName(VIDEO_OUTPUT output)
{
    return platformName(namesOf(output).mixer);
}

// A caps feature, not an element, so the platform mapping is skipped. getCapsMemoryType() looks
// for the "GLMemory" and "VulkanImage" parts of these same strings.
QString GraphHelper::getMixerMemoryName(VIDEO_OUTPUT output)
{
    return QString::fromLatin1(namesOf(output).memory);
}

VIDEO_FORMAT GraphHelper::getMixerFormat(VIDEO_OUTPUT output)
{
    return namesOf(output).format;
}

QString GraphHelper::getGpuColorConvertName(VIDEO_OUTPUT output)
{
    return platformName(namesOf(output).colorConvert);
}

QString GraphHelper::getBeautyfaceName(VIDEO_OUTPUT output)
{
    return platformName(namesOf(output).beautyface);
}

QString GraphHelper::getOverlayName(VIDEO_OUTPUT output)
{
    return platformName(namesOf(output).overlay);
}

QString GraphHelper::getVideoSinkName(VIDEO_OUTPUT output)
{
    // Has to be tested before the table lookup: namesOf() gives the OpenGL row for VAAPI, which
    // would yield glimagesinkelement.
    if (output == VIDEO_OUTPUT_VAAPI) {
        return platformName("vaapisink");
    }
    return platformName(namesOf(output).videoSink);
}

// The numbers do not follow the order of the cases: black is 3, between white at 2 and the first
// fixed colour at 4. A colour without a case of its own gives 1.
int GraphHelper::getBackgroundColorValue(Medora::VexaGstBackground::COLOR color)
{
    switch (color) {
    case Medora::VexaGstBackground::COLOR_WHITE: return 2;
    case Medora::VexaGstBackground::COLOR_FIXED_2: return 4;
    case Medora::VexaGstBackground::COLOR_FIXED_3: return 5;
    case Medora::VexaGstBackground::COLOR_BLACK: return 3;
    case Medora::VexaGstBackground::COLOR_CUSTOM: return 6;
    case Medora::VexaGstBackground::COLOR_IMAGE: return 7;
    default: return 1;
    }
}

// The caller owns the returned structure. Components are doubles from 0.0 to 1.0, so opaque red
// gives red=1.0, green=0.0, blue=0.0, alpha=1.0. The closing nullptr ends the variable argument
// list and must stay last.
GstStructure* GraphHelper::getBackgroundColorCustomValue(const QColor& color)
{
    return gst_structure_new("custom-colors", "red", G_TYPE_DOUBLE, color.redF(), "green",
                             G_TYPE_DOUBLE, color.greenF(), "blue", G_TYPE_DOUBLE, color.blueF(),
                             "alpha", G_TYPE_DOUBLE, color.alphaF(), nullptr);
}

bool GraphHelper::needRotate(const VexaGstOverlayParam& param)
{
    return param.rotate != VexaGstOverlayParam::ROTATE_NONE;
}

bool GraphHelper::needFlip(const VexaGstOverlayParam& param)
{
    return param.flip != VexaGstOverlayParam::FLIP_NONE;
}

// One non-zero edge is enough, and a negative value counts as well.
bool GraphHelper::needCrop(const VexaGstOverlayParam& param)
{
    return param.crop.left != 0 || param.crop.right != 0 || param.crop.top != 0 || param.crop.bottom != 0;
}
