/*
 * Checks the capability table that a virtual device carries and how device records compare and
 * copy. The first test fills a table format by format, reads it back at each level and merges it
 * into another; the second puts such a table on a device record and reads it back through a copy.
 */
#include <gtest/gtest.h>

#include "EngineTestSupport.h"
#include "VirtualDevice.h"

using Medora::VideoProperty;

TEST(VirtualDevice, PropertyKeepsFirstAddedOrderAndNoDuplicates)
{
    VideoProperty p;
    p.addSupportedProperty(VIDEO_FORMAT_BGRA, QSize(1280, 720), VexaGstFrameRate(30, 1));
    p.addSupportedProperty(VIDEO_FORMAT_BGRA, QSize(640, 480), VexaGstFrameRate(30, 1));
    p.addSupportedProperty(VIDEO_FORMAT_BGRA, QSize(1280, 720), VexaGstFrameRate(60, 1));
    // Repeats the first entry exactly, so the rate list expected below still holds 30/1 once.
    p.addSupportedProperty(VIDEO_FORMAT_BGRA, QSize(1280, 720), VexaGstFrameRate(30, 1));
    // 60/2 is the same speed as 30/1 but must stay a separate entry: rates are told apart by
    // numerator and denominator, not by their quotient.
    p.addSupportedProperty(VIDEO_FORMAT_BGRA, QSize(1280, 720), VexaGstFrameRate(60, 2));
    p.addSupportedProperty(VIDEO_FORMAT_YUY2, QSize(640, 480), VexaGstFrameRate(15, 1));

    // YUY2 was added last yet is expected first, so formats, unlike sizes and rates, do not follow
    // the order of adding.
    EXPECT_EQ(p.getSupportedFormat(), (QList<VIDEO_FORMAT>{VIDEO_FORMAT_YUY2, VIDEO_FORMAT_BGRA}));
    EXPECT_EQ(p.getSupportedResolution(VIDEO_FORMAT_BGRA), (QList<QSize>{QSize(1280, 720), QSize(640, 480)}));
    EXPECT_EQ(p.getSupportedFrameRate(VIDEO_FORMAT_BGRA, QSize(1280, 720)),
              (QList<VexaGstFrameRate>{VexaGstFrameRate(30, 1), VexaGstFrameRate(60, 1), VexaGstFrameRate(60, 2)}));
    // Asking for a format or size that was not added gives an empty list.
    EXPECT_TRUE(p.getSupportedResolution(VIDEO_FORMAT_NV12).isEmpty());
    EXPECT_TRUE(p.getSupportedFrameRate(VIDEO_FORMAT_BGRA, QSize(1, 1)).isEmpty());

    VideoProperty merged;
    merged.addSupportedProperty(p);
    merged.addSupportedProperty(merged); // into itself: unchanged
    EXPECT_EQ(merged.getSupportedFormat(), p.getSupportedFormat());
    EXPECT_EQ(merged.getSupportedFrameRate(VIDEO_FORMAT_BGRA, QSize(1280, 720)),
              p.getSupportedFrameRate(VIDEO_FORMAT_BGRA, QSize(1280, 720)));
}

TEST(VirtualDevice, RecordsCompareByIdAndCopyEverything)
{
    lumi::test::ensureEngine();
    Medora::Device a(QStringLiteral("cam")), b(QStringLiteral("cam")), c(QStringLiteral("Cam"));
    a.setName(QStringLiteral("one"));
    b.setName(QStringLiteral("two"));
    // The names differ, so equality rests on the id, whose case counts: "cam" is not "Cam".
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);

    VideoProperty p;
    p.addSupportedProperty(VIDEO_FORMAT_UYVY, QSize(1280, 720), VexaGstFrameRate(30, 1));
    Medora::Lumiscope::MacDevice mac(QStringLiteral("0xabc"), 42);
    mac.setName(QStringLiteral("Lumiscope Virtual Camera"));
    mac.addProperty(p);
    const Medora::Lumiscope::MacDevice copy(mac);
    EXPECT_EQ(copy.getGuid(), 42u);
    EXPECT_EQ(copy.getName(), mac.getName());
    EXPECT_EQ(copy.getProperty().getSupportedFormat(), QList<VIDEO_FORMAT>{VIDEO_FORMAT_UYVY});
}
