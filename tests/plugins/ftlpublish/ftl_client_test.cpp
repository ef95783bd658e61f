// The FTL client stand-in against a fake ingest on loopback: the hand-shake with the HMAC of
// the key's secret, the stream's attributes, RTP packets for NAL units (whole and as FU-A
// fragments) and Opus packets with their times, refusals, and the status events of a lost and
// of a requested disconnection.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "FakeFtlIngest.h"
#include "ftl/ftl.h"

using namespace lumi::test;
using Bytes = std::vector<uint8_t>;

namespace {

// Owns one client handle for a test. The creation result is kept rather than asserted, since some
// tests expect creation to be refused, and only a handle that was created is destroyed.
struct Handle {
    ftl_handle_t handle{};
    explicit Handle(const std::string& host, const std::string& key)
    {
        ftl_ingest_params_t params{};
        params.ingest_hostname = const_cast<char*>(host.c_str());
        params.stream_key = const_cast<char*>(key.c_str());
        params.video_codec = FTL_VIDEO_H264;
        params.audio_codec = FTL_AUDIO_OPUS;
        params.fps_num = 30;
        params.fps_den = 1;
        params.vendor_name = "test";
        params.vendor_version = "1";
        created = ftl_ingest_create(&handle, &params);
    }
    ~Handle()
    {
        if (created == FTL_SUCCESS) {
            ftl_ingest_destroy(&handle);
        }
    }
    ftl_status_t created;
};

std::string local(int port)
{
    return "127.0.0.1:" + std::to_string(port);
}

// Polls until the condition holds. Only the 10 ms sleeps count towards the limit, not the time
// spent inside the condition: with 5000 and a condition that itself blocks for 200 ms, the 500
// rounds can take about 105 s. The last call catches a change during the final sleep.
bool waitFor(const std::function<bool()>& done, int ms = 5000)
{
    for (int waited = 0; waited < ms; waited += 10) {
        if (done()) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return done();
}

// Reads the RTP timestamp, big-endian in bytes 4 to 7 of the header: 00 01 5f 90 gives 90000. The
// packet must hold at least 8 bytes.
uint32_t timestampOf(const Bytes& packet)
{
    return (uint32_t(packet[4]) << 24) | (uint32_t(packet[5]) << 16) | (uint32_t(packet[6]) << 8) | packet[7];
}

// The next event message within the time, or type FTL_STATUS_NONE.
ftl_status_msg_t nextEvent(ftl_handle_t* handle, int ms)
{
    ftl_status_msg_t msg{};
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
        // Statistics share the queue with events, so other message types are read and dropped
        // here. The 200 ms wait may run past the deadline by that much.
        if (ftl_ingest_get_status(handle, &msg, 200) == FTL_SUCCESS && msg.type == FTL_STATUS_EVENT) {
            return msg;
        }
    }
    // The last message read may have been statistics, so the type is overwritten to tell the
    // caller that no event came.
    msg.type = FTL_STATUS_NONE;
    return msg;
}

TEST(FtlClientTest, PublishesNalUnitsAndOpusAsRtpAfterTheHandshake)
{
    FakeFtlIngest ingest(4242, "s3cr3t+/=?");
    ASSERT_TRUE(ingest.start());
    // The key is the channel number, a hyphen and the secret. The punctuation in this secret must
    // reach the HMAC unchanged for the handshake to succeed.
    Handle client(local(ingest.controlPort()), "4242-s3cr3t+/=?");
    ASSERT_EQ(client.created, FTL_SUCCESS);
    ASSERT_EQ(ftl_ingest_connect(&client.handle), FTL_SUCCESS);
    EXPECT_EQ(ingest.sessions(), 1);
    const auto attributes = ingest.attributes();
    EXPECT_EQ(attributes.at("VideoCodec"), "H264");
    EXPECT_EQ(attributes.at("AudioCodec"), "OPUS");
    EXPECT_EQ(attributes.at("VideoPayloadType"), "96");
    EXPECT_EQ(attributes.at("AudioPayloadType"), "97");

    Bytes sps{0x67, 0x42, 0xc0, 0x1e};
    // Large enough that the slice has to be split over several packets.
    Bytes idr(3000);
    idr[0] = 0x65;
    for (size_t i = 1; i < idr.size(); ++i) {
        // The pattern repeats only every 256 bytes, so a lost, doubled or swapped fragment shows
        // up in the comparison below.
        idr[i] = static_cast<uint8_t>(i * 7);
    }
    Bytes opus{0xfc, 1, 2, 3};
    // Times are passed in microseconds. The last argument is the end-of-frame flag: 0 here because
    // the IDR slice belongs to the same frame, and this decides which packet carries the RTP
    // marker.
    EXPECT_GT(ftl_ingest_send_media_dts(&client.handle, FTL_VIDEO_DATA, 1000000, sps.data(), int32_t(sps.size()), 0), 0);
    EXPECT_GT(ftl_ingest_send_media_dts(&client.handle, FTL_VIDEO_DATA, 1000000, idr.data(), int32_t(idr.size()), 1), 0);
    EXPECT_GT(ftl_ingest_send_media_dts(&client.handle, FTL_AUDIO_DATA, 1020000, opus.data(), int32_t(opus.size()), 1), 0);
    // One packet for the SPS, three for the slice and one for the audio.
    ASSERT_TRUE(ingest.waitForPackets(5, 5000));
    const auto packets = ingest.packets();

    // SPS whole, payload type 96 without marker, 1 s at 90 kHz.
    EXPECT_EQ(packets[0][1], 96);
    EXPECT_EQ(timestampOf(packets[0]), 90000u);
    // The payload starts after the 12-byte RTP header.
    EXPECT_EQ(Bytes(packets[0].begin() + 12, packets[0].end()), sps);
    // The IDR slice in FU-A fragments: start bit on the first, end bit and marker on the last,
    // and together the slice again.
    Bytes rebuilt{static_cast<uint8_t>((packets[1][12] & 0xe0) | (packets[1][13] & 0x1f))};
    size_t fragments = 0;
    // Masking with 0x7f removes the marker bit from the payload type, so the last video packet
    // still counts as 96. The loop ends at the audio packet, whose type is 97.
    for (size_t i = 1; i < packets.size() && (packets[i][1] & 0x7f) == 96; ++i, ++fragments) {
        const Bytes& p = packets[i];
        EXPECT_EQ(p[12] & 0x1f, 28);
        EXPECT_EQ((p[13] & 0x80) != 0, i == 1);
        const bool last = i + 1 == packets.size() || (packets[i + 1][1] & 0x7f) != 96;
        EXPECT_EQ((p[13] & 0x40) != 0, last);
        EXPECT_EQ((p[1] & 0x80) != 0, last);
        EXPECT_EQ(timestampOf(p), 90000u);
        // Skips the RTP header and the two FU-A bytes. The slice's own first byte is not in the
        // fragment data, which is why the rebuilt slice was seeded with it: the top three bits of
        // the indicator (0x60) and the low five of the FU header (0x05) give 0x65.
        rebuilt.insert(rebuilt.end(), p.begin() + 14, p.end());
    }
    EXPECT_EQ(fragments, 3u);
    EXPECT_EQ(rebuilt, idr);
    // Opus: payload type 97 with marker, 1.02 s at 48 kHz.
    const Bytes& audio = packets.back();
    EXPECT_EQ(audio[1], 0x80 | 97);
    // 1020000 µs at 48000 ticks a second is 48960.
    EXPECT_EQ(timestampOf(audio), 48960u);
    EXPECT_EQ(Bytes(audio.begin() + 12, audio.end()), opus);

    // Asked for: a disconnection with reason 2.
    ASSERT_EQ(ftl_ingest_disconnect(&client.handle), FTL_SUCCESS);
    const ftl_status_msg_t event = nextEvent(&client.handle, 3000);
    EXPECT_EQ(event.msg.event.type, FTL_STATUS_EVENT_TYPE_DISCONNECTED);
    EXPECT_EQ(event.msg.event.reason, FTL_STATUS_EVENT_REASON_API_REQUEST);
    // Once disconnected, a send returns 0 instead of a positive count.
    EXPECT_EQ(ftl_ingest_send_media_dts(&client.handle, FTL_AUDIO_DATA, 0, opus.data(), int32_t(opus.size()), 1), 0);
}

TEST(FtlClientTest, ALostIngestIsReportedAndStatisticsFlowWhileConnected)
{
    FakeFtlIngest ingest(7, "key");
    ASSERT_TRUE(ingest.start());
    Handle client(local(ingest.controlPort()), "7-key");
    ASSERT_EQ(ftl_ingest_connect(&client.handle), FTL_SUCCESS);
    ftl_status_msg_t msg{};
    // The wait ends at the first message of whatever type, so the checks below also require that
    // statistics come before anything else.
    ASSERT_TRUE(waitFor([&] { return ftl_ingest_get_status(&client.handle, &msg, 200) == FTL_SUCCESS; }, 5000));
    EXPECT_EQ(msg.type, FTL_STATUS_VIDEO);
    EXPECT_GT(msg.msg.video_stats.period, 0);
    ingest.stop();
    const ftl_status_msg_t event = nextEvent(&client.handle, 5000);
    EXPECT_EQ(event.msg.event.type, FTL_STATUS_EVENT_TYPE_DISCONNECTED);
    // The reason matters to the sink element: it reconnects after a lost connection but not after
    // a disconnection that was requested through the client.
    EXPECT_NE(event.msg.event.reason, FTL_STATUS_EVENT_REASON_API_REQUEST);
    // Back again: a new connection succeeds.
    ASSERT_TRUE(ingest.start());
    // The port is asked for again after the restart, and a fresh handle is used, so nothing
    // depends on the lost connection's state.
    Handle again(local(ingest.controlPort()), "7-key");
    EXPECT_EQ(ftl_ingest_connect(&again.handle), FTL_SUCCESS);
}

TEST(FtlClientTest, RefusalsAreClear)
{
    FakeFtlIngest ingest(9, "right");
    ASSERT_TRUE(ingest.start());
    // One refusal: the result expected from creation and, only if creation succeeds, from
    // connecting. Where creation fails, the connect value is filler and is not checked.
    struct Case {
        std::string host;
        std::string key;
        ftl_status_t create;
        ftl_status_t connect;
    };
    // Starting and stopping a second ingest yields a port number that was just in use and now has
    // no listener, so connecting to it is refused.
    const int closed = [] {
        FakeFtlIngest probe(1, "x");
        probe.start();
        const int port = probe.controlPort();
        probe.stop();
        return port;
    }();
    const std::vector<Case> cases{
        {local(ingest.controlPort()), "9-wrong", FTL_SUCCESS, FTL_BAD_OR_INVALID_STREAM_KEY},
        {local(ingest.controlPort()), "nochannel", FTL_BAD_OR_INVALID_STREAM_KEY, FTL_SUCCESS},
        {local(ingest.controlPort()), "x9-right", FTL_BAD_OR_INVALID_STREAM_KEY, FTL_SUCCESS},
        {"auto", "9-right", FTL_SUCCESS, FTL_UNKNOWN_INGEST},
        {local(closed), "9-right", FTL_SUCCESS, FTL_CONNECT_ERROR},
    };
    for (const Case& c : cases) {
        // Names the host and key in a failure message, since all cases share the same assertions.
        SCOPED_TRACE(c.host + " " + c.key);
        Handle client(c.host, c.key);
        ASSERT_EQ(client.created, c.create);
        if (c.create == FTL_SUCCESS) {
            EXPECT_EQ(ftl_ingest_connect(&client.handle), c.connect);
        }
    }
    // Only "9-wrong" gets as far as this ingest. The two malformed keys fail at creation, "auto"
    // names no ingest to connect to, and the last case goes to the closed port.
    EXPECT_EQ(ingest.refusedKeys(), 1);
    EXPECT_EQ(ingest.sessions(), 0);
}

} // namespace
