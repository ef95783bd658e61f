#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "EngineTestSupport.h"
#include "VexaGstBaseGraph.h"
#include "VexaGstOutputParam.h"
#include "VexaGstParam.h"

namespace {
class ValueTypes : public ::testing::Test {
protected:
    void SetUp() override { lumi::test::ensureEngine(); } // the types write trace lines
};
} // namespace

TEST_F(ValueTypes, FrameRateTextAndEquality)
{
    const struct { int n, d; const char* text; } cases[] = {
        {30, 1, "30.00"}, {30000, 1001, "29.97"}, {15, 2, "7.50"}, {3000, 100, "30.00"},
        {60, 2, "30.00"}, {30, 0, "inf"}, {0, 0, "nan"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(VexaGstFrameRate(c.n, c.d).getFrameRate().toStdString(), c.text) << c.n << "/" << c.d;
    }
    EXPECT_NE(VexaGstFrameRate(60, 2), VexaGstFrameRate(30, 1));
    EXPECT_EQ(VexaGstFrameRate(60, 2).getFrameRate(), VexaGstFrameRate(30, 1).getFrameRate());
    VexaGstFrameRate r;
    EXPECT_TRUE(r.getFrameRate().isEmpty());
    r.setFrameRate(25, 1);
    VexaGstFrameRate copy = r;
    EXPECT_EQ(copy, r);
    EXPECT_EQ(copy.getFrameRate(), QStringLiteral("25.00"));

    VexaGstSourceInfo info;
    EXPECT_EQ(info.getSize(), QSize(0, 0));
    info.setFrameRate(30000, 1001);
    EXPECT_EQ(info.getFrameRate(), QStringLiteral("29.97"));
    EXPECT_EQ(info.getFrameRateD(), 1001);
}

TEST_F(ValueTypes, OverlayCropTextBeautyDefaults)
{
    const VexaGstOverlayParam overlay;
    EXPECT_EQ(overlay.alpha, 1.0);
    EXPECT_EQ(overlay.xpos + overlay.ypos + overlay.width + overlay.height + overlay.zorder, 0);
    EXPECT_EQ(overlay.rotate, VexaGstOverlayParam::ROTATE_NONE);
    EXPECT_EQ(overlay.flip, VexaGstOverlayParam::FLIP_NONE);
    VexaGstCropParam a, b;
    EXPECT_EQ(a, b);
    b.bottom = 1;
    EXPECT_NE(a, b);
    VexaGstOverlayParam moved = overlay;
    moved.crop = b;
    EXPECT_NE(moved, overlay);

    const VexaGstTextParam text;
    EXPECT_EQ(text.family, QStringLiteral("Sans"));
    EXPECT_EQ(text.size, 32);
    EXPECT_EQ(text.textColor, 0xFFFFFFFFu);
    EXPECT_EQ(text.outlineWidth, 1);
    EXPECT_EQ(VexaGstMarqueeParam().pixelPerSecond, 100);

    EXPECT_EQ(VexaGstBeautyFaceParam(50, 45).toString(), QStringLiteral("similarity: 50, smooth range: 45"));
    int mn = -1, mx = -1, def = -1;
    VexaGstBeautyFaceParam::getSkinAlphaSetting(mn, mx, def);
    EXPECT_EQ(std::make_tuple(mn, mx, def), std::make_tuple(0, 100, 45));
    VexaGstBeautyFaceParam::getSoftenSkinSetting(mn, mx, def);
    EXPECT_EQ(std::make_tuple(mn, mx, def), std::make_tuple(0, 100, 50));

    EXPECT_FALSE(VexaGstAvatarParam(QStringLiteral("a.json")).useColor);
    EXPECT_TRUE(VexaGstAvatarParam(QStringLiteral("a.json"), Qt::red).useColor);
    const Medora::VexaGstQuad quad;
    EXPECT_EQ(quad.bottomRight, QPoint(0, 0));
}

TEST_F(ValueTypes, StreamParameterTextsHideSecrets)
{
    VexaGstRtmpStreamParam rtmp;
    rtmp.setRtmpStream(QStringLiteral("rtmp://user:pa55@live.example.com/app"), QStringLiteral("sk-12345"));
    VexaGstFtlStreamParam ftl;
    ftl.setFtlStream(QStringLiteral("ingest.example.com"), QStringLiteral("9999-secret"));
    VexaGstRtpOverUdpStreamParam udp;
    VexaGstRtpOverHttpStreamParam http;
    http.setRtpOverHttpStream(VexaGstRtpStreamParam::PAYLOAD_TYPE_MP2T, HTTP_PUSH_METHOD_STREAM,
                              QStringLiteral("http://bob:pw@10.0.0.1:8080/push"));
    VexaGstRtspStreamParam rtsp;
    rtsp.setRtspStream(QStringLiteral("/live"));
    VexaGstSrtStreamParam srt;
    srt.setSrtStream(QStringLiteral("127.0.0.1"), 8888);
    VexaGstWebrtcParam webrtc;
    QString turn = QStringLiteral("turn://alice:secret@turn.example.com:3478");
    webrtc.setTurnServerAddress(turn);

    const struct { VexaGstStreamParam* p; const char* text; } cases[] = {
        {&rtmp, "stream type: 0, server: rtmp://live.example.com/app, key: ***"},
        {&ftl, "stream type: 1, server: ingest.example.com, key: ***"},
        {&udp, "stream type: 2, payload id: -1, payload type: 0, host: , port: 0"},
        {&http, "stream type: 3, payload id: 33, payload type: 3, mode: 1, location: http://10.0.0.1:8080/push"},
        {&rtsp, "stream type: 4, path: /live, server port"},
        {&srt, "stream type: 5, host: 127.0.0.1, port: 8888"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.p->toString().toStdString(), c.text);
    }
    // The keys themselves are kept for the outputs that need them.
    EXPECT_EQ(rtmp.getRtmpUrl(), QStringLiteral("rtmp://user:pa55@live.example.com/app/sk-12345"));
    VexaGstRtmpStreamParam noKey;
    noKey.setRtmpStream(QStringLiteral("rtmp://h/app"), QString());
    EXPECT_EQ(noKey.getRtmpUrl(), QStringLiteral("rtmp://h/app/"));
    EXPECT_EQ(noKey.toString(), QStringLiteral("stream type: 0, server: rtmp://h/app, key: "));

    EXPECT_EQ(webrtc.toString(), QStringLiteral(
        "broker: , stun: , turn: turn://turn.example.com:3478, uuid: , video source id: -1, audio source id: -1, encoder id: -1"));
    EXPECT_EQ(VexaGstWebrtcParam().toString(), QStringLiteral(
        "broker: , stun: , turn: , uuid: , video source id: -1, audio source id: -1, encoder id: -1"));
    EXPECT_EQ(VexaGstRecordParam(FILE_FORMAT_MP4, QStringLiteral("/tmp/a.mp4")).toString(),
              QStringLiteral("format: 1, output path: /tmp/a.mp4"));
}

TEST_F(ValueTypes, PayloadIdsAndCopies)
{
    const struct { VexaGstRtpStreamParam::PAYLOAD_TYPE type; int id; } cases[] = {
        {VexaGstRtpStreamParam::PAYLOAD_TYPE_NONE, -1}, {VexaGstRtpStreamParam::PAYLOAD_TYPE_H264, 97},
        {VexaGstRtpStreamParam::PAYLOAD_TYPE_PCMU, 0}, {VexaGstRtpStreamParam::PAYLOAD_TYPE_MP2T, 33},
        {static_cast<VexaGstRtpStreamParam::PAYLOAD_TYPE>(4), -1},
    };
    for (const auto& c : cases) {
        VexaGstRtpOverUdpStreamParam udp;
        udp.setRtpOverUdpStream(c.type, QStringLiteral("h"), 5000);
        EXPECT_EQ(udp.getPayloadId(), c.id) << c.type;
    }

    auto* http = new VexaGstRtpOverHttpStreamParam();
    http->setRtpOverHttpStream(VexaGstRtpStreamParam::PAYLOAD_TYPE_H264, HTTP_PUSH_METHOD_STREAM,
                               QStringLiteral("http://x/push"));
    std::unique_ptr<VexaGstStreamParam> copy(http->copy());
    const QString before = http->toString();
    delete http;
    auto* copied = dynamic_cast<VexaGstRtpOverHttpStreamParam*>(copy.get());
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->getStreamType(), STREAM_TYPE_RTP_OVER_HTTP);
    EXPECT_EQ(copied->getLocation(), QStringLiteral("http://x/push"));
    EXPECT_EQ(copied->getHttpMode(), HTTP_PUSH_METHOD_STREAM);
    EXPECT_EQ(copied->toString(), before);
}

namespace {

// A small picture, rows of cells; each cell holds its original number.
using Picture = std::vector<std::vector<int>>;

Picture turnClockwise(const Picture& p)
{
    const size_t h = p.size(), w = p[0].size();
    Picture out(w, std::vector<int>(h));
    for (size_t y = 0; y < w; ++y) {
        for (size_t x = 0; x < h; ++x) {
            out[y][x] = p[h - 1 - x][y]; // the left column becomes the top row
        }
    }
    return out;
}

Picture mirrorLeftRight(Picture p)
{
    for (auto& row : p) {
        std::reverse(row.begin(), row.end());
    }
    return p;
}

Picture mirrorTopBottom(Picture p)
{
    std::reverse(p.begin(), p.end());
    return p;
}

Picture turn(Picture p, int quarters)
{
    for (int i = 0; i < quarters; ++i) {
        p = turnClockwise(p);
    }
    return p;
}

// What the transformation element draws for a "method" value: GStreamer's orientation methods
// 0 to 5 (identity, 90 right, 180, 90 left, horizontal flip, vertical flip), and 2000 + turn * 4
// + mirror - 3 for a turn (quarters clockwise, 3 is counter-clockwise) followed by a mirroring
// of the turned picture (1 left-right, 2 top-bottom, 3 both).
Picture drawnBy(int method, const Picture& p)
{
    switch (method) {
    case 0: return p;
    case 1: return turn(p, 1);
    case 2: return turn(p, 2);
    case 3: return turn(p, 3);
    case 4: return mirrorLeftRight(p);
    case 5: return mirrorTopBottom(p);
    default: break;
    }
    const int extended = method - 2000 + 3;
    const int quarters = extended / 4;
    const int mirror = extended % 4;
    if (method < 2000 || quarters > 3 || mirror == 0) {
        return {}; // no such method
    }
    Picture out = turn(p, quarters);
    if (mirror & 1) {
        out = mirrorLeftRight(out);
    }
    if (mirror & 2) {
        out = mirrorTopBottom(out);
    }
    return out;
}

} // namespace

// Every rotation and flip of a source, as the orientation stage draws it: the 3x2 picture turned
// (0 none, 1 clockwise, 2 half, 3 counter-clockwise) and then mirrored as it appears turned
// (1 left-right, 2 top-bottom, 3 both). Both mirrorings together are a half turn, so only the
// picture tells whether a value is right. Values outside 0 to 3 count as none.
TEST(OrientationTable, EachRotationAndFlipDrawsThePictureTurnedThenMirrored)
{
    const Picture picture = {{1, 2, 3}, {4, 5, 6}};
    // Written out: the picture after each turn.
    const Picture turned[4] = {
        {{1, 2, 3}, {4, 5, 6}},
        {{4, 1}, {5, 2}, {6, 3}},
        {{6, 5, 4}, {3, 2, 1}},
        {{3, 6}, {2, 5}, {1, 4}},
    };
    for (int rotate = -1; rotate <= 4; ++rotate) {
        for (int flip = -1; flip <= 4; ++flip) {
            SCOPED_TRACE(testing::Message() << "rotate " << rotate << " flip " << flip);
            const int r = rotate >= 1 && rotate <= 3 ? rotate : 0;
            const int f = flip >= 1 && flip <= 3 ? flip : 0;
            Picture expected = turned[r];
            if (f == 1 || f == 3) {
                for (auto& row : expected) {
                    std::swap(row.front(), row.back()); // rows of two or three cells
                }
            }
            if (f == 2 || f == 3) {
                std::swap(expected.front(), expected.back()); // two or three rows
            }
            const int method = VexaGstBaseGraph::getTransformationValue(rotate, flip);
            EXPECT_EQ(drawnBy(method, picture), expected) << "method " << method;
            if (rotate == r && flip == f) { // the overload of the parameter's own types
                EXPECT_EQ(VexaGstBaseGraph::getTransformationValue(static_cast<VexaGstOverlayParam::SOURCE_ROTATE>(r),
                                                                   static_cast<VexaGstOverlayParam::SOURCE_FLIP>(f)),
                          method);
            }
        }
    }
    // A flip of both without a turn is its own value, not the half turn's (the Vulkan mixer's
    // flip method tells them apart).
    EXPECT_EQ(VexaGstBaseGraph::getTransformationValue(0, 3), 2000);
}
