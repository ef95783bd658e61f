// Video back-end element names, mixer background values and the overlay tests.
#include <gtest/gtest.h>

#include "GraphHelper.h"

namespace {

// One row holds the answers expected from nine GraphHelper lookups for one video output. The
// output is a plain int, cast to VIDEO_OUTPUT at the call, so the table can also hold numbers such
// as 7 and -1.
struct BackendRow {
    int output;
    const char* upload;
    const char* download;
    const char* mixer;
    const char* memory;
    VIDEO_FORMAT format;
    const char* colorConvert;
    const char* beautyface;
    const char* overlay;
    const char* sink;
};

// The OpenGL mixer and window sink are our own stand-ins on this platform; Vulkan names are
// kept as they are.
const BackendRow kBackendRows[] = {
    {0, "glupload", "gldownload", "vexaglvideomixer", "memory:GLMemory", VIDEO_FORMAT_RGBA,
     "glcolorconvert", "glowfilter", "gloverlay", "vexaglimagesink"},
    {1, "vulkanupload", "vulkandownload", "vexavulkanmixer", "memory:VulkanImage", VIDEO_FORMAT_BGRA,
     "vulkancolorconvert", "vexavulkanbeautyface", "vexavulkanoverlay", "vulkansink"},
    {2, "glupload", "gldownload", "vexaglvideomixer", "memory:GLMemory", VIDEO_FORMAT_RGBA,
     "glcolorconvert", "glowfilter", "gloverlay", "vaapisink"},
    {7, "glupload", "gldownload", "vexaglvideomixer", "memory:GLMemory", VIDEO_FORMAT_RGBA,
     "glcolorconvert", "glowfilter", "gloverlay", "vexaglimagesink"},
    {-1, "glupload", "gldownload", "vexaglvideomixer", "memory:GLMemory", VIDEO_FORMAT_RGBA,
     "glcolorconvert", "glowfilter", "gloverlay", "vexaglimagesink"},
};

} // namespace

TEST(BackendNames, EveryOperationByVideoOutput)
{
    // Row 1 alone expects Vulkan names and BGRA. Row 2 differs from row 0 only in its sink, and
    // rows 7 and -1 repeat row 0 exactly, which pins the fallback to the OpenGL set.
    for (const BackendRow& row : kBackendRows) {
        // The checks below print no output number themselves, so the trace adds it to each failure
        // in this round.
        SCOPED_TRACE(row.output);
        const auto out = static_cast<VIDEO_OUTPUT>(row.output);
        EXPECT_EQ(GraphHelper::getMixerUploadName(out), QLatin1String(row.upload));
        EXPECT_EQ(GraphHelper::getMixerDownloadName(out), QLatin1String(row.download));
        EXPECT_EQ(GraphHelper::getMixerName(out), QLatin1String(row.mixer));
        EXPECT_EQ(GraphHelper::getMixerMemoryName(out), QLatin1String(row.memory));
        EXPECT_EQ(GraphHelper::getMixerFormat(out), row.format);
        EXPECT_EQ(GraphHelper::getGpuColorConvertName(out), QLatin1String(row.colorConvert));
        EXPECT_EQ(GraphHelper::getBeautyfaceName(out), QLatin1String(row.beautyface));
        EXPECT_EQ(GraphHelper::getOverlayName(out), QLatin1String(row.overlay));
        EXPECT_EQ(GraphHelper::getVideoSinkName(out), QLatin1String(row.sink));
    }
}

TEST(BackendNames, PlatformElementNameTable)
{
    // Each pair is the name passed in, then the name expected back. The lookup is an exact match:
    // "glvideomixer" is replaced while "GLVideoMixer" is not.
    const std::pair<const char*, const char*> rows[] = {
        {"glvideomixer", "vexaglvideomixer"}, {"glimagesinkelement", "vexaglimagesink"},
        {"avfvideosrc", "lumicamerasrc"},
        {"osxaudiosrc", "pulsesrc"},          {"osxaudiosink", "pulsesink"},
        // The hardware-only encoders are the platform's hardware encoders, never software ones.
        {"vtenc_h264_hw", "v4l2h264enc"},     {"vtenc_h265_hw", "v4l2h265enc"},
        {"ataacenc", "avenc_aac"},
        {"vtdec", "avdec_h264"},              {"atdec", "avdec_aac"},
        // Names without an entry pass through unchanged, letter case included.
        {"vexauvcsrc", "vexauvcsrc"},         {"GLVideoMixer", "GLVideoMixer"},
        {"", ""},
    };
    for (const auto& [design, platform] : rows) {
        EXPECT_EQ(GraphHelper::getPlatformElementName(QLatin1String(design)), QLatin1String(platform)) << design;
    }
}

TEST(BackendNames, BackgroundValues)
{
    // The mapping is no plain shift by one: choice 3 gives 5 and choice 4 gives 3. Choices 7 and
    // -3 fall back to 1, the value of choice 0.
    const std::pair<int, int> rows[] = {{0, 1}, {1, 2}, {2, 4}, {3, 5}, {4, 3}, {5, 6}, {6, 7}, {7, 1}, {-3, 1}};
    for (const auto& [choice, value] : rows) {
        EXPECT_EQ(GraphHelper::getBackgroundColorValue(static_cast<Medora::VexaGstBackground::COLOR>(choice)), value)
            << choice;
    }
}

TEST(BackendNames, CustomColourStructure)
{
    // Channels of 0 to 255 become doubles of 0 to 1: 51 / 255 = 0.2 and 102 / 255 = 0.4. The
    // caller owns the returned structure.
    GstStructure* s = GraphHelper::getBackgroundColorCustomValue(QColor(255, 0, 51, 102));
    ASSERT_NE(s, nullptr);
    EXPECT_STREQ(gst_structure_get_name(s), "custom-colors");
    ASSERT_EQ(gst_structure_n_fields(s), 4);
    // The names are checked by position as well as by lookup, so the order of the fields is part
    // of the expectation.
    const char* fields[] = {"red", "green", "blue", "alpha"};
    const double expected[] = {1.0, 0.0, 0.2, 0.4};
    for (int i = 0; i < 4; ++i) {
        EXPECT_STREQ(gst_structure_nth_field_name(s, i), fields[i]);
        // A value of -1 lies outside the channel range, so a field that was not read cannot pass
        // as a colour.
        double v = -1;
        ASSERT_TRUE(gst_structure_get_double(s, fields[i], &v));
        EXPECT_NEAR(v, expected[i], 1e-6);
    }
    // The structure was never handed to a message or to caps, so it has to be freed here.
    gst_structure_free(s);
}

TEST(BackendNames, OverlayNeeds)
{
    VexaGstOverlayParam plain;
    EXPECT_FALSE(GraphHelper::needRotate(plain));
    EXPECT_FALSE(GraphHelper::needFlip(plain));
    EXPECT_FALSE(GraphHelper::needCrop(plain));

    VexaGstOverlayParam flipped;
    // Flip and rotation are set on separate objects to show that neither need switches on the
    // other.
    flipped.flip = VexaGstOverlayParam::FLIP_BOTH;
    EXPECT_FALSE(GraphHelper::needRotate(flipped));
    EXPECT_TRUE(GraphHelper::needFlip(flipped));

    VexaGstOverlayParam rotated;
    rotated.rotate = VexaGstOverlayParam::ROTATE_90;
    EXPECT_TRUE(GraphHelper::needRotate(rotated));
    EXPECT_FALSE(GraphHelper::needFlip(rotated));

    // A single pixel on one side is enough to need a crop. Each round starts from a fresh
    // parameter, so a margin from an earlier round cannot hide a side that is ignored.
    for (int margin = 0; margin < 4; ++margin) {
        VexaGstOverlayParam cropped;
        // The pointers let the loop counter choose the side: 0 left, 1 right, 2 top, 3 bottom.
        int* sides[] = {&cropped.crop.left, &cropped.crop.right, &cropped.crop.top, &cropped.crop.bottom};
        *sides[margin] = 1;
        EXPECT_TRUE(GraphHelper::needCrop(cropped)) << margin;
    }
}
