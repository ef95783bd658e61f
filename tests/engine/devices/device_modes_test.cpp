// Mode queries of the records, modes from caps and from JSON, the per-model tables and the
// per-product rules of the monitor.
#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>

#include "DeviceTestSupport.h"
#include "EngineTestSupport.h"
#include "ExtraDeviceProperty.h"
#include "VexaGstDeviceMonitor.h"

namespace {

// Builds one mode for both sides of a comparison: the tests put its result into a device as input
// and also use it as the expected value. The order of the rates is kept as given, which matters
// because equality of modes depends on it.
VexaGstVideoProperty mode(VIDEO_FORMAT format, int width, int height, QList<VexaGstFrameRate> rates)
{
    VexaGstVideoProperty p;
    p.format = format;
    p.resolution = QSize(width, height);
    p.frameRates = rates;
    return p;
}

// The denominator defaults to 1, so fr(30) is exactly 30/1, while fractional rates are spelled
// out, such as fr(30000, 1001) for about 29.97.
VexaGstFrameRate fr(int n, int d = 1)
{
    return VexaGstFrameRate(n, d);
}

// The queries walk the mode list of a record in order. A format or size is listed where it first
// appears, but the rates of a repeated format and size come from its last entry.
TEST(DeviceRecordTest, QueriesListEachFormatAndResolutionOnceInOrderAndLaterModesWin)
{
    VexaGstVideoDevice device;
    // Five modes with two repeats: MJPEG occurs four times and its 1920x1080 size twice. The order
    // is deliberately unsorted (1280, 640, 1920), so a query that sorted its result would fail.
    device.properties = {mode(VIDEO_FORMAT_YUY2, 640, 480, {fr(30)}), mode(VIDEO_FORMAT_MJPEG, 1280, 720, {fr(30)}),
                         mode(VIDEO_FORMAT_MJPEG, 640, 480, {fr(30)}),
                         mode(VIDEO_FORMAT_MJPEG, 1920, 1080, {fr(30), fr(15)}),
                         // a model table's entry after the reported one
                         mode(VIDEO_FORMAT_MJPEG, 1920, 1080, {fr(60)})};
    EXPECT_EQ(device.getSupportedFormat(), (QList<VIDEO_FORMAT>{VIDEO_FORMAT_YUY2, VIDEO_FORMAT_MJPEG}));
    EXPECT_EQ(device.getSupportedResolution(VIDEO_FORMAT_MJPEG),
              (QList<QSize>{QSize(1280, 720), QSize(640, 480), QSize(1920, 1080)}));
    // The later entry replaces the whole rate list instead of adding to it: {30, 15} followed by
    // {60} gives {60}, not {30, 15, 60}.
    EXPECT_EQ(device.getSupportedFrameRate(QSize(1920, 1080), VIDEO_FORMAT_MJPEG), QList<VexaGstFrameRate>{fr(60)});
    // A format without modes gives empty lists, even when the asked size exists under another
    // format, as 640x480 does here.
    EXPECT_TRUE(device.getSupportedResolution(VIDEO_FORMAT_NV12).isEmpty());
    EXPECT_TRUE(device.getSupportedFrameRate(QSize(640, 480), VIDEO_FORMAT_NV12).isEmpty());

    // Properties differing only in the order of their rates are different.
    EXPECT_NE(mode(VIDEO_FORMAT_YUY2, 640, 480, {fr(30), fr(15)}), mode(VIDEO_FORMAT_YUY2, 640, 480, {fr(15), fr(30)}));
    EXPECT_EQ(mode(VIDEO_FORMAT_YUY2, 640, 480, {fr(30)}), mode(VIDEO_FORMAT_YUY2, 640, 480, {fr(30)}));
}

TEST(DeviceRecordTest, DefaultRecordsAndAudioQueries)
{
    VexaGstVideoDevice video;
    // The ids start at -1, so a record that was never filled in differs from one whose id is 0.
    EXPECT_EQ(video.vendorId, -1);
    EXPECT_EQ(video.productId, -1);
    EXPECT_EQ(video.getFrameRateMode(), 0);
    EXPECT_TRUE(video.getPath().isEmpty());
    EXPECT_EQ(video.type, VexaGstDevice::VIDEO_SOURCE);
    EXPECT_EQ(video.product, VexaGstDevice::PRODUCT_UNKNOWN);

    VexaGstAudioDevice audio;
    VexaGstAudioProperty a;
    a.format = AUDIO_FORMAT_S16LE;
    a.sampleRate = 48000;
    a.channels = {2};
    // Both b and c start as copies of a and change one field each, so every difference in the
    // answers comes from that field.
    VexaGstAudioProperty b = a;
    b.sampleRate = 44100;
    VexaGstAudioProperty c = a;
    c.channels = {1, 2};
    QList<VexaGstAudioProperty> list{a, b, c};
    audio.importProperties(list);
    EXPECT_EQ(audio.getSupportedFormat(), QList<AUDIO_FORMAT>{AUDIO_FORMAT_S16LE});
    // 48000 occurs in both a and c but is listed once, at its first position, ahead of 44100.
    EXPECT_EQ(audio.getSupportedSampleRate(AUDIO_FORMAT_S16LE), (QList<int>{48000, 44100}));
    // The expected {1, 2} is the list of c, the later of the two entries for 48000, where a has
    // only {2}.
    EXPECT_EQ(audio.getSupportedChannel(48000, AUDIO_FORMAT_S16LE), (QList<int>{1, 2}));
    EXPECT_TRUE(audio.getSupportedChannel(96000, AUDIO_FORMAT_S16LE).isEmpty());
    // Starts as false so that the true checked below has to come from the call.
    bool available = false;
    EXPECT_TRUE(audio.checkDeviceAvailablibity(available));
    EXPECT_TRUE(available);

    // A copy is independent of its source.
    VexaGstAudioDevice copy = audio;
    copy.properties.clear();
    EXPECT_EQ(audio.properties.size(), 3);
}

// One row: the caps text, the return value, and the fields expected afterwards. Failing rows state
// the fields too, because a failed parse can leave some of them filled.
struct VideoCapsCase {
    const char* caps;
    int result;
    VIDEO_FORMAT format;
    QSize size;
    QList<VexaGstFrameRate> rates;
};

TEST(DeviceModesTest, VideoModesFromCapsStructures)
{
    lumi::test::ensureEngine();
    // A missing framerate is no failure: the H264 row returns 0 with no rates. A width given as a
    // range fails with -1 and leaves the size at (-1, -1), yet format and rates are still filled
    // in. An unknown media type or raw format leaves the format at -1 as well.
    const VideoCapsCase cases[] = {
        {"video/x-raw, format=YUY2, width=640, height=480, framerate=30/1", 0, VIDEO_FORMAT_YUY2, QSize(640, 480),
         {fr(30)}},
        {"image/jpeg, width=1920, height=1080, framerate={ 30/1, 15/1 }", 0, VIDEO_FORMAT_MJPEG, QSize(1920, 1080),
         {fr(30), fr(15)}},
        // A range gives its two ends, not the rates between.
        {"video/x-raw, format=NV12, width=1280, height=720, framerate=[ 5/1, 60/1 ]", 0, VIDEO_FORMAT_NV12,
         QSize(1280, 720), {fr(5), fr(60)}},
        {"video/x-h264, width=1280, height=720", 0, VIDEO_FORMAT_H264, QSize(1280, 720), {}},
        {"video/x-raw, format=YUY2, width=[ 1, 640 ], height=480, framerate=30/1", -1, VIDEO_FORMAT_YUY2, QSize(-1, -1),
         {fr(30)}},
        {"video/x-bayer, width=640, height=480", -1, static_cast<VIDEO_FORMAT>(-1), QSize(-1, -1), {}},
        {"video/x-raw, format=RGB16, width=640, height=480", -1, static_cast<VIDEO_FORMAT>(-1), QSize(-1, -1), {}},
    };
    for (const VideoCapsCase& c : cases) {
        GstCaps* caps = gst_caps_from_string(c.caps);
        // gst_caps_from_string returns null for text it cannot parse, so the test stops here
        // before a structure is taken from it.
        ASSERT_TRUE(caps) << c.caps;
        // A new property for each row, so that no value of an earlier row can pass for a result of
        // this one.
        VexaGstVideoProperty property;
        EXPECT_EQ(VexaGstDeviceMonitor::parseVideoProperty(gst_caps_get_structure(caps, 0), property), c.result)
            << c.caps;
        EXPECT_EQ(property.format, c.format) << c.caps;
        EXPECT_EQ(property.resolution, c.size) << c.caps;
        EXPECT_EQ(property.frameRates, c.rates) << c.caps;
        // The structure belongs to the caps, so they are released only after it has been parsed.
        gst_caps_unref(caps);
    }
}

// The parser depends on the number of comma-separated pieces, the media type included. The first
// row has five pieces and the second, with its channel mask, six. Two ranges make seven, and then
// neither format nor rate is read.
TEST(DeviceModesTest, AudioModesFromCapsStructuresOfFiveOrSixFields)
{
    lumi::test::ensureEngine();
    // Format and rate are plain ints so that a row can expect -1 for a field that was not set. The
    // x-alaw row shows a partial result: its rate of 8000 is read although the format stays at -1
    // and the call fails.
    struct Case {
        const char* caps;
        int result;
        int format;
        int rate;
    };
    const Case cases[] = {
        {"audio/x-raw, format=S16LE, layout=interleaved, rate=48000, channels=2", 0, AUDIO_FORMAT_S16LE, 48000},
        {"audio/x-raw, format=F32LE, layout=interleaved, rate=44100, channels=2, channel-mask=(bitmask)0x3", 0,
         AUDIO_FORMAT_F32LE, 44100},
        // The range's comma makes six fields, but the rate is no number.
        {"audio/x-raw, format=S16LE, layout=interleaved, rate=[ 8000, 48000 ], channels=2", -1, AUDIO_FORMAT_S16LE, -1},
        {"audio/x-raw, format=S16LE, layout=interleaved, rate=[ 8000, 48000 ], channels=[ 1, 2 ]", -1, -1, -1},
        {"audio/x-alaw, rate=8000, channels=1, a=1, b=2", -1, -1, 8000},
    };
    for (const Case& c : cases) {
        GstCaps* caps = gst_caps_from_string(c.caps);
        VexaGstAudioProperty property;
        EXPECT_EQ(VexaGstDeviceMonitor::parseAudioProperty(gst_caps_get_structure(caps, 0), property), c.result)
            << c.caps;
        EXPECT_EQ(property.format, c.format) << c.caps;
        EXPECT_EQ(property.sampleRate, c.rate) << c.caps;
        gst_caps_unref(caps);
    }
}

TEST(DeviceModesTest, FixedAudioModesReplaceTheReportedOnesOfInputsOnly)
{
    lumi::test::ensureEngine();
    VexaGstDeviceMonitor* monitor = VexaGstDeviceMonitor::instance();
    // The reported mode shares neither its format nor its rate with the fixed ones, so it is easy
    // to tell whether it was kept or replaced.
    VexaGstAudioProperty reported;
    reported.format = AUDIO_FORMAT_F32LE;
    reported.sampleRate = 96000;
    reported.channels = {8};

    VexaGstAudioDevice kr23;
    kr23.type = VexaGstDevice::AUDIO_SOURCE;
    kr23.product = VexaGstDevice::PRODUCT_KR23;
    kr23.properties = {reported};
    monitor->getAudioProperty(kr23);
    EXPECT_EQ(kr23.getSupportedSampleRate(AUDIO_FORMAT_S16LE), (QList<int>{32000, 44100, 48000}));
    // Exactly three modes remain, one for each fixed rate, so the reported 96000 mode was replaced
    // and not merely joined by others.
    EXPECT_EQ(kr23.properties.size(), 3);

    // The copy keeps the product and changes the type to a sink, so the type alone decides that
    // the reported mode stays.
    VexaGstAudioDevice output = kr23;
    output.type = VexaGstDevice::AUDIO_SINK;
    output.properties = {reported};
    monitor->getAudioProperty(output);
    EXPECT_EQ(output.properties.size(), 1);
    EXPECT_EQ(output.properties.first().sampleRate, 96000);

    // This copy enters the call with the three modes already fixed for KR23. The table chosen
    // depends on the product, and this one offers a single channel.
    VexaGstAudioDevice mono = kr23;
    mono.product = VexaGstDevice::PRODUCT_CAMERA_12;
    monitor->getAudioProperty(mono);
    EXPECT_EQ(mono.getSupportedChannel(48000, AUDIO_FORMAT_S16LE), QList<int>{1});
}

TEST(DeviceModesTest, KX80AudioModesMergeChannelCountsPerRate)
{
    lumi::test::ensureEngine();
    auto backend = std::make_shared<lumi::test::FakeAudioBackend>();
    lumi::test::FakeAudioBackend::Device card;
    card.info.name = QStringLiteral("kx80");
    // Three descriptions become two modes: both 48000 entries merge into one with channels {2, 8},
    // and 44100 forms the second. The 32-bit samples come out as F32LE.
    card.formats = {makePcmDescription(48000, 2, 32, true), makePcmDescription(48000, 8, 32, true),
                    makePcmDescription(44100, 2, 32, true)};
    backend->inputs.insert(5, card);
    // The monitor reaches the audio system through this shared instance, so the fake has to be
    // installed before the modes are asked for.
    AudioSystemBackend::setInstance(backend);
    // The second field of the path is the key of the input: "1&&5" finds the card inserted under
    // 5.
    const QList<VexaGstAudioProperty> modes = VexaGstDeviceMonitor::instance()->getKX80AudioProperty(QStringLiteral("1&&5"));
    ASSERT_EQ(modes.size(), 2);
    EXPECT_EQ(modes.at(0).format, AUDIO_FORMAT_F32LE);
    EXPECT_EQ(modes.at(0).sampleRate, 48000);
    EXPECT_EQ(modes.at(0).channels, (QList<int>{2, 8}));
    EXPECT_EQ(modes.at(1).sampleRate, 44100);
    // A path of three fields gives no modes although its second field names an existing card. With
    // "1&&6" the form is right but no such input exists, and the result is empty too.
    EXPECT_TRUE(VexaGstDeviceMonitor::instance()->getKX80AudioProperty(QStringLiteral("1&&5&&3")).isEmpty());
    EXPECT_TRUE(VexaGstDeviceMonitor::instance()->getKX80AudioProperty(QStringLiteral("1&&6")).isEmpty());
    AudioSystemBackend::setInstance(nullptr);
}

// Each JSON entry is put at the front of the list, so the last one ends up at index 0 and the mode
// that was there before moves to index 4.
TEST(DeviceModesTest, FormatsFromJsonGoInFrontInReverseOrder)
{
    lumi::test::ensureEngine();
    // Numbers arrive as strings. The subtype is matched without regard to case (dmb1 and DMB1 both
    // give MJPEG), the width "x" becomes 0, and the rate 7, which is not a string, becomes 0/1
    // instead of being skipped.
    const QJsonArray formats = QJsonDocument::fromJson(R"([
        {"Subtype": "dmb1", "Width": "1920", "Height": "1080", "Fps": ["30.000000", "15.000000"]},
        {"Subtype": "yuvs", "Width": "640", "Height": "480", "Fps": ["30"]},
        {"Subtype": "DMB1", "Width": "1280", "Height": "720", "Fps": ["29.97", 7]},
        {"Subtype": "avc1", "Width": "x", "Height": "720", "Fps": []}
    ])").array();
    VexaGstVideoDevice device;
    device.properties = {mode(VIDEO_FORMAT_NV12, 320, 240, {fr(10)})};
    VexaGstDeviceMonitor* monitor = VexaGstDeviceMonitor::instance();
    ASSERT_TRUE(monitor->parseDevicesFormats(formats, device));
    ASSERT_EQ(device.properties.size(), 5);
    EXPECT_EQ(device.properties.at(0).format, VIDEO_FORMAT_UYVY); // unlisted subtype
    EXPECT_EQ(device.properties.at(0).resolution, QSize(0, 720));
    gint n = 0, d = 0;
    // The expected fraction is computed with the GStreamer conversion, so the test does not depend
    // on a handwritten numerator and denominator for 29.97.
    gst_util_double_to_fraction(29.97, &n, &d);
    EXPECT_EQ(device.properties.at(1), mode(VIDEO_FORMAT_MJPEG, 1280, 720, {fr(n, d), fr(0, 1)}));
    EXPECT_EQ(device.properties.at(2), mode(VIDEO_FORMAT_YUY2, 640, 480, {fr(30)}));
    EXPECT_EQ(device.properties.at(3), mode(VIDEO_FORMAT_MJPEG, 1920, 1080, {fr(30), fr(15)}));
    EXPECT_EQ(device.properties.at(4).format, VIDEO_FORMAT_NV12);
    // An empty array returns false and leaves the existing five modes untouched.
    EXPECT_FALSE(monitor->parseDevicesFormats(QJsonArray(), device));
    EXPECT_EQ(device.properties.size(), 5);
}

TEST(DeviceModesTest, ModeFixOfOneCameraDropsTheFirst60Of720pJpegOnly)
{
    lumi::test::ensureEngine();
    VexaGstVideoDevice device;
    device.properties = {mode(VIDEO_FORMAT_MJPEG, 1280, 720, {fr(60), fr(30), fr(60)}),
                         mode(VIDEO_FORMAT_MJPEG, 1920, 1080, {fr(60)})};
    // Copied before the fix is applied, because addAdditionalVideoProperties changes the record it
    // is given.
    VexaGstVideoDevice other = device;
    VexaGstDeviceMonitor* monitor = VexaGstDeviceMonitor::instance();
    monitor->addAdditionalVideoProperties(device, 0x1532, 0x0E03);
    // Only the first 60 goes: {60, 30, 60} becomes {30, 60}. The 1920x1080 mode keeps its 60, and
    // a product id one higher gets no change at all.
    EXPECT_EQ(device.properties.at(0).frameRates, (QList<VexaGstFrameRate>{fr(30), fr(60)}));
    EXPECT_EQ(device.properties.at(1).frameRates, QList<VexaGstFrameRate>{fr(60)});
    monitor->addAdditionalVideoProperties(other, 0x1532, 0x0E04);
    EXPECT_EQ(other.properties.at(0).frameRates.size(), 3);
}

TEST(ModelTablesTest, FixedTablesKeepTheirRowsAndExactFractions)
{
    KX84DeviceProperty kx84;
    ASSERT_EQ(kx84.getVideoProperty().size(), 4);
    // Equality covers the order of the rates and the exact fractions, so 60000/1001 (about 59.94)
    // must not be rounded to 60 in the table.
    EXPECT_EQ(kx84.getVideoProperty().at(0),
              mode(VIDEO_FORMAT_H264, 1920, 1080, {fr(60), fr(60000, 1001), fr(50), fr(30), fr(30000, 1001), fr(25)}));
    EXPECT_EQ(KX82DeviceProperty().getVideoProperty().size(), 5);
    EXPECT_EQ(KX83DeviceProperty().getVideoProperty().last(), mode(VIDEO_FORMAT_H264, 640, 480, {fr(60)}));

    KX81DeviceProperty kx81;
    EXPECT_EQ(kx81.getVideoProperty().size(), 15);
    // The table is loaded into a device record so that its rows can be looked up by size and
    // format.
    VexaGstVideoDevice kx81Device;
    kx81Device.properties = kx81.getVideoProperty();
    const QList<VexaGstFrameRate> uhd = kx81Device.getSupportedFrameRate(QSize(3840, 2160), VIDEO_FORMAT_YV12);
    // 10000000/333333 is about 30.00003, which is not equal to 30/1. Code that looks for a plain
    // 30 by equality does not find it among these rates.
    EXPECT_TRUE(uhd.contains(fr(10000000, 333333)));
    EXPECT_FALSE(uhd.contains(fr(30)));

    KR22DeviceProperty kr22;
    EXPECT_EQ(kr22.getVideoProperty().size(), 24);
    VexaGstVideoDevice kr22Device;
    kr22Device.properties = kr22.getVideoProperty();
    // The height really is 726 here, not 720.
    EXPECT_TRUE(kr22Device.getSupportedResolution(VIDEO_FORMAT_YV12).contains(QSize(1280, 726)));
    ASSERT_EQ(kr22.getAudioProperty().size(), 1);
    EXPECT_EQ(kr22.getAudioProperty().first().channels, QList<int>{2});

    KR21DeviceProperty kr21;
    EXPECT_EQ(kr21.getVideoProperty().size(), 10);
    EXPECT_EQ(kr21.getVideoProperty().first().frameRates, QList<VexaGstFrameRate>{fr(30000, 1001)});
}

// The constructor asks the status reader about the device at the location in its path. With a
// status of 0 and byte 5 set to 1 it copies the reported YUY2 modes as P010_10LE, otherwise it
// offers none.
TEST(ModelTablesTest, KT42OffersTenBitCopiesOfItsYuy2ModesWhileItsInputIsHdr)
{
    lumi::test::ensureEngine();
    const QList<VexaGstVideoProperty> reported = {mode(VIDEO_FORMAT_YUY2, 1920, 1080, {fr(60), fr(30)}),
                                                  mode(VIDEO_FORMAT_MJPEG, 1920, 1080, {fr(30)}),
                                                  mode(VIDEO_FORMAT_YUY2, 1280, 720, {fr(60)}),
                                                  mode(VIDEO_FORMAT_YUY2, 640, 480, {fr(30)})};
    unsigned int askedLocation = 0;
    int byte5 = 1;
    int status = 0;
    // The lambda holds references to the locals, so changing byte5 or status below affects the
    // next object constructed. It also means the reader must be removed before these locals go out
    // of scope.
    KT42DeviceProperty::setStatusReader([&](unsigned int location, unsigned char* block, int length) {
        askedLocation = location;
        EXPECT_EQ(length, 8);
        block[5] = static_cast<unsigned char>(byte5);
        return status;
    });
    const QString path = QStringLiteral("21&&4&&15729&&771&&4194304001");
    KT42DeviceProperty hdr(path, reported);
    // The location is the fifth field of the path. 4194304001 is above 2147483647, the largest
    // 32-bit signed int, so it must be parsed and kept as unsigned.
    EXPECT_EQ(askedLocation, 4194304001u);
    // Three modes, one for each YUY2 entry in the reported order. The MJPEG mode is passed over,
    // and the reported modes themselves are not repeated in the result.
    ASSERT_EQ(hdr.getVideoProperty().size(), 3);
    EXPECT_EQ(hdr.getVideoProperty().at(0), mode(VIDEO_FORMAT_P010_10LE, 1920, 1080, {fr(60), fr(30)}));
    EXPECT_EQ(hdr.getVideoProperty().at(2), mode(VIDEO_FORMAT_P010_10LE, 640, 480, {fr(30)}));

    byte5 = 0;
    EXPECT_TRUE(KT42DeviceProperty(path, reported).getVideoProperty().isEmpty());
    // Byte 5 is set back to 1 so that the empty result below can only come from the failing
    // status.
    byte5 = 1;
    status = 1; // cannot be opened
    EXPECT_TRUE(KT42DeviceProperty(path, reported).getVideoProperty().isEmpty());
    status = 0;
    // A path of fewer than five fields leaves the location id 0.
    KT42DeviceProperty shortPath(QStringLiteral("21&&4"), reported);
    // The variable still held the location of the earlier calls, so 0 shows that the reader is
    // asked even for a short path.
    EXPECT_EQ(askedLocation, 0u);
    KT42DeviceProperty::setStatusReader(nullptr);
}

// Both rules are static functions of the product value, so no monitor instance or GStreamer setup
// is needed here.
TEST(DeviceMonitorRulesTest, FrameRateModesAndMakerDevices)
{
    using P = VexaGstDevice;
    EXPECT_EQ(VexaGstDeviceMonitor::getFrameRateMode(P::PRODUCT_UNKNOWN, false), 0);
    // The flag alone raises an unknown product from mode 0 to 2, while CAMERA_9 gets 2 without it.
    EXPECT_EQ(VexaGstDeviceMonitor::getFrameRateMode(P::PRODUCT_UNKNOWN, true), 2);
    EXPECT_EQ(VexaGstDeviceMonitor::getFrameRateMode(P::PRODUCT_CAMERA_9, false), 2);
    EXPECT_EQ(VexaGstDeviceMonitor::getFrameRateMode(P::PRODUCT_KT42, false), 1);
    EXPECT_EQ(VexaGstDeviceMonitor::getFrameRateMode(static_cast<P::PRODUCT>(30), false), 1);
    // Similar names do not mean the same answer: KR20 counts as a maker device and KR23 does not.
    // A change to the product enum or to the rule has to be checked product by product.
    EXPECT_FALSE(VexaGstDeviceMonitor::isVexaDevice(P::PRODUCT_KR23));
    EXPECT_TRUE(VexaGstDeviceMonitor::isVexaDevice(P::PRODUCT_KR20));
    EXPECT_FALSE(VexaGstDeviceMonitor::isVexaDevice(P::PRODUCT_QM65));
    EXPECT_TRUE(VexaGstDeviceMonitor::isVexaDevice(P::PRODUCT_CAMERA_23));
    EXPECT_FALSE(VexaGstDeviceMonitor::isVexaDevice(static_cast<P::PRODUCT>(24)));
}

} // namespace
