#include <gtest/gtest.h>

#include <memory>

#include "EngineTestSupport.h"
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
