// The maker's parts: PES/TS packetizer, PSI tables, insertion steps, pacing and the mended
// faults (audio queue overflow, PCR that never runs back, PCR of audio-only programs).
#include <gtest/gtest.h>

#include <cstring>

#include "mux_session.h"
#include "packetizer.h"
#include "ts_checker.h"
#include "ts_maker.h"

using namespace tsforge;
using namespace tstest;

namespace {

// Exposes the maker's state to the tests.
template <typename Base>
struct Open : Base {
    using Base::m_audioAdvance;
    using Base::m_chunk;
    using Base::m_clock;
    using Base::m_dtsList;
    using Base::m_lastPatPmtTime;
    using Base::m_lastPcrTime;
    using Base::m_lead;
    using Base::m_packetStep;
    using Base::m_pcrDiscontinuity;
    using Base::m_started;
    using Base::m_streams;
    using Base::m_videoCc;
    using Base::m_videoOutput;
    using Base::m_videoQueue;
    using Base::m_lastNitTime;
    using Base::m_nitEnable;
};

using TestMaker = Open<CTsMaker>;

EsPacketPtr VideoRecord(int64_t pts, int type, size_t size = 1000)
{
    auto r = std::make_unique<CElementaryStreamPacket>(0, pts, static_cast<long>(size), type);
    std::memset(r->data.data(), 0x5A, size);
    return r;
}

EsPacketPtr AudioRecord(int64_t pts, size_t size = 300, int64_t duration = 1920)
{
    auto r = std::make_unique<CElementaryStreamPacket>(0, pts, static_cast<long>(size), 0);
    std::memset(r->data.data(), 0x33, size);
    r->keyFrame = true;
    r->duration = duration;
    return r;
}

std::vector<uint8_t> Bytes(const TsChunkList& list, const COutputData* open = nullptr)
{
    std::vector<uint8_t> all;
    for (const auto& c : list.chunks)
        all.insert(all.end(), c->data, c->data + c->size);
    if (open)
        all.insert(all.end(), open->data, open->data + open->size);
    return all;
}

void Configure(CTsMaker& maker, int fileMode = 0, int rate = 0, int maxB = -1)
{
    TsMakerConfig cfg = DefaultConfig();
    cfg.fileMode = fileMode;
    cfg.transportRate = rate;
    cfg.maxBFrames = maxB;
    ASSERT_EQ(0, maker.ApplyConfig(cfg));
}

} // namespace

// ---------------------------------------------------------------------------------------
// Packetizer

TEST(Packetizer, HeaderStuffingAndPcr)
{
    uint8_t out[188];
    std::vector<uint8_t> payload(2000, 0x77);
    struct Case {
        int64_t size;
        int streamId;
        int64_t dts;
        int64_t pcr;
        int afl;        // adaptation_field_length of the first packet, -1 none
        int afFlags;    // its flags byte
        int pesLength;  // PES_packet_length
        int headerLength;
    } cases[] = {
        {100, 0xC0, -1, -1, 69, 0x40, 108, 5},     // one audio packet with stuffing
        {170, 0xC0, -1, -1, -1, 0, 178, 5},        // exactly one full packet
        {169, 0xC0, -1, -1, 0, 0, 177, 5},         // need 183: a one-byte adaptation field
        {1000, 0xE0, 90001, -1, -1, 0, 0, 5},      // DTS = PTS + 1: one stamp
        {1000, 0xE0, 87000, -1, -1, 0, 0, 10},     // two stamps
        {1000, 0xE0, 87000, 123456789, 7, 0x50, 0, 10}, // PCR on a key frame's first packet
        {50, 0xE0, -1, 5000, 183 - 64, 0x50, 0, 5},
    };
    for (const Case& c : cases) {
        CPacketizer p(true, payload.data(), c.size, 0x123, c.streamId, 90000, c.dts);
        uint8_t cc = 15;
        ASSERT_EQ(0, p.GenerateTs(c.pcr, cc, nullptr, out, false));
        EXPECT_EQ(0x47, out[0]);
        EXPECT_EQ(0x41, out[1]); // payload_unit_start, PID high bits
        EXPECT_EQ(0x23, out[2]);
        EXPECT_EQ(0, cc); // advanced from 15, then written
        const bool af = out[3] & 0x20;
        EXPECT_EQ(c.afl >= 0, af) << c.size;
        size_t at = 4;
        if (af) {
            EXPECT_EQ(c.afl, out[4]) << c.size;
            if (c.afl > 0) {
                EXPECT_EQ(c.afFlags, out[5]) << c.size;
            }
            at = 5 + out[4];
        }
        ASSERT_EQ(0, out[at]);
        ASSERT_EQ(1, out[at + 2]);
        EXPECT_EQ(c.streamId, out[at + 3]);
        EXPECT_EQ(c.pesLength, (out[at + 4] << 8) | out[at + 5]) << c.size;
        EXPECT_EQ(c.headerLength, out[at + 8]) << c.size;
        if (c.pcr >= 0) {
            tscheck::Report r = tscheck::Analyze(out, 188);
            ASSERT_EQ(1u, r.pcrs.size());
            EXPECT_EQ(c.pcr, r.pcrs[0].value);
        }
    }
    // Once the payload is sent nothing is written and the counter stays.
    CPacketizer p(true, payload.data(), 10, 0x100, 0xC0, 0, -1);
    uint8_t cc = 3;
    ASSERT_EQ(0, p.GenerateTs(-1, cc, nullptr, out, false));
    EXPECT_EQ(4, cc);
    EXPECT_EQ(-1, p.GenerateTs(-1, cc, nullptr, out, false));
    EXPECT_EQ(4, cc);
}

TEST(Packetizer, SplitsAFrameAndSetsTheChunksVideoTime)
{
    std::vector<uint8_t> payload(5000);
    for (size_t i = 0; i < payload.size(); ++i)
        payload[i] = static_cast<uint8_t>(i * 7);
    CPacketizer p(true, payload.data(), static_cast<int64_t>(payload.size()), 200, 0xE0, 180000, 177000);
    auto pool = std::make_shared<CMemoryManager>();
    COutputData chunk(false, 0, 0, pool, kChunkCapacity);
    std::vector<uint8_t> ts;
    uint8_t cc = 0;
    uint8_t out[188];
    while (p.GenerateTs(ts.empty() ? 27000000 : -1, cc, &chunk, out, false) == 0)
        ts.insert(ts.end(), out, out + 188);
    EXPECT_EQ(180000, chunk.secondTime);
    const tscheck::Report r = tscheck::Analyze(ts);
    EXPECT_EQ(0, r.continuityErrors);
    ASSERT_EQ(1u, r.pes.at(200).size());
    EXPECT_EQ(payload, r.pes.at(200)[0].payload);
    EXPECT_EQ(180000, r.pes.at(200)[0].pts);
    EXPECT_EQ(177000, r.pes.at(200)[0].dts);
}

// ---------------------------------------------------------------------------------------
// PSI tables

TEST(PsiTables, PatPmtNitSdt)
{
    TestMaker maker;
    Configure(maker);
    CEsParser* parser = nullptr;
    ASSERT_EQ(0, maker.AddTsEsInfo(1, &parser));
    uint8_t pat[188], pmt[188];
    maker.BuildPat(pat);
    maker.BuildPmt(pmt);
    std::vector<uint8_t> both(pat, pat + 188);
    both.insert(both.end(), pmt, pmt + 188);
    tscheck::Report r = tscheck::Analyze(both);
    EXPECT_EQ(0, r.crcErrors);
    EXPECT_EQ(1, r.programNumber);
    EXPECT_EQ(199, r.pmtPid);
    EXPECT_EQ(200, r.pcrPid);
    ASSERT_EQ(1u, r.streams.size());
    EXPECT_EQ(0x1B, r.streams[0].type);
    EXPECT_EQ(200, r.streams[0].pid);
    EXPECT_EQ(18, ((pmt[6] & 0x0F) << 8) | pmt[7]); // section_length
    EXPECT_EQ(13, pat[7]);

    // NIT on: the PAT gets the network entry 00 00 00 10.
    TsMakerConfig cfg = DefaultConfig();
    cfg.nitEnable = 1;
    cfg.sdtEnable = 1;
    cfg.providerName = "ab";
    cfg.serviceName = nullptr;
    ASSERT_EQ(0, maker.ApplyConfig(cfg));
    maker.BuildPat(pat);
    EXPECT_EQ(17, pat[7]);
    EXPECT_EQ(0, std::memcmp(pat + 17, "\x00\x00\x00\x10", 4));
    EXPECT_EQ(0u, tscheck::Crc32(pat + 5, 17 + 3));
    uint8_t nit[188], sdt[188];
    maker.BuildNit(nit);
    EXPECT_EQ(0x40, nit[5]);
    EXPECT_EQ(24, nit[7]);
    EXPECT_EQ(0x19, nit[5 + 3 + 24 - 5]); // service_type for H.264
    EXPECT_EQ(0u, tscheck::Crc32(nit + 5, 24 + 3));
    maker.BuildSdt(sdt);
    const uint8_t* s = sdt + 5;
    EXPECT_EQ(25, s[2]);        // section_length = P + S + 22
    EXPECT_EQ(8, s[15]);        // descriptors_loop_length = P + S + 5
    EXPECT_EQ(6, s[17]);        // descriptor_length = P + S + 3
    EXPECT_EQ(3, s[19]);        // provider: 0x15 and two letters
    EXPECT_EQ(0x15, s[20]);
    EXPECT_EQ('a', s[21]);
    EXPECT_EQ(0, s[23]);        // no service name
    EXPECT_EQ(0u, tscheck::Crc32(s, 25 + 3));
    EXPECT_EQ(0xFFFFFFFFu, CTsMaker::ComputeCrc32(s, 0));
}

TEST(PsiTables, LongServiceNamesAreCutToFitOnePacket)
{
    TestMaker maker;
    TsMakerConfig cfg = DefaultConfig();
    cfg.sdtEnable = 1;
    std::string provider(100, 'p');
    std::string service;
    for (int i = 0; i < 60; ++i)
        service += "\xC3\xA9"; // two-byte characters
    cfg.providerName = provider.c_str();
    cfg.serviceName = service.c_str();
    ASSERT_EQ(0, maker.ApplyConfig(cfg));
    const size_t p = maker.providerName().size() + 1, n = maker.serviceName().size() + 1;
    EXPECT_LE(p + n, 158u);
    EXPECT_EQ(0u, maker.serviceName().size() % 2) << "a UTF-8 character was cut";
    uint8_t sdt[188];
    maker.BuildSdt(sdt);
    const int length = ((sdt[6] & 0x0F) << 8) | sdt[7];
    EXPECT_LE(5 + 3 + length, 188);
    EXPECT_EQ(0u, tscheck::Crc32(sdt + 5, static_cast<size_t>(length) + 3));
}

TEST(PsiTables, AudioStreamTypesAndDescriptors)
{
    TestMaker maker;
    Configure(maker);
    CEsParser* mpa = nullptr;
    CEsParser* ac3 = nullptr;
    ASSERT_EQ(0, maker.AddTsEsInfo(4, &mpa));
    ASSERT_EQ(0, maker.AddTsEsInfo(7, &ac3));
    maker.UpdateTsEsInfo();
    uint8_t pmt[188];
    maker.BuildPmt(pmt);
    tscheck::Report r = tscheck::Analyze(std::vector<uint8_t>(pmt, pmt + 188));
    // Without PAT the checker does not know the PMT PID: read the section directly.
    const uint8_t* s = pmt + 5;
    EXPECT_EQ(201, ((s[8] & 0x1F) << 8) | s[9]); // audio only: PCR on the first audio PID
    EXPECT_EQ(0x03, s[12]);
    EXPECT_EQ(0x06, s[17]);
    EXPECT_EQ(0, s[21]); // AC-3 mode unknown: no descriptor
    maker.m_streams[0]->mpegAudioVersion = 1;
    maker.m_streams[1]->ac3Mode = 0;
    maker.m_streams[1]->bsid = 8;
    maker.m_streams[1]->bsmod = 0;
    maker.m_streams[1]->acmod = 2;
    maker.BuildPmt(pmt);
    EXPECT_EQ(0x04, s[12]);
    EXPECT_EQ(5, s[21]);
    const uint8_t ac3Descriptor[] = {0x6A, 3, 0xC0, 0x42, 8}; // full service, 2 channels
    EXPECT_EQ(0, std::memcmp(s + 22, ac3Descriptor, 5));
    maker.m_streams[1]->ac3Mode = 1;
    maker.m_streams[1]->bsid = 16;
    maker.BuildPmt(pmt);
    const uint8_t eac3Descriptor[] = {0x7A, 2, 0x40, 16};
    EXPECT_EQ(0, std::memcmp(s + 22, eac3Descriptor, 4));
    (void)r;
}

// ---------------------------------------------------------------------------------------
// Insertion steps

TEST(Insertion, ChunksPcrAndTables)
{
    TestMaker maker;
    Configure(maker);
    CEsParser* parser = nullptr;
    maker.AddTsEsInfo(1, &parser);
    TsChunkList list;
    maker.m_clock = 1000000;
    maker.m_packetStep = 1000;
    // A forced PAT/PMT with no chunk appends nothing; with an empty chunk it appends it.
    EXPECT_EQ(2, maker.InsertPatPmtTable(list, true, true, 90000));
    EXPECT_TRUE(list.chunks.empty());
    EXPECT_EQ(90000, maker.currentChunk()->secondTime);
    maker.FlashOutputBuffer();
    EXPECT_EQ(0, maker.currentChunk()->size);
    EXPECT_EQ(2, maker.InsertPatPmtTable(list, true, true, -1));
    ASSERT_EQ(1u, list.chunks.size());
    EXPECT_EQ(0, list.chunks[0]->size);
    // A PCR forced on the video PID carries the video counter without advancing it.
    maker.m_videoCc = 9;
    EXPECT_EQ(1, maker.InsertPcrData(list, true));
    const COutputData* chunk = maker.currentChunk();
    const uint8_t* pcr = chunk->data + chunk->size - 188;
    EXPECT_EQ(0x20 | 9, pcr[3]);
    EXPECT_EQ(183, pcr[4]);
    EXPECT_EQ(0x90, pcr[5]); // discontinuity flagged while the counter is 1 or more
    EXPECT_EQ(9, maker.m_videoCc);
    EXPECT_EQ(1000000, maker.m_lastPcrTime);
    EXPECT_EQ(1001000, maker.clock());
    // Not forced: due once the next packet would pass the interval.
    maker.m_clock = maker.m_lastPcrTime + 2700000 - 1000;
    EXPECT_EQ(0, maker.InsertPcrData(list, false));
    maker.m_clock += 1;
    EXPECT_EQ(1, maker.InsertPcrData(list, false));
    // PAT/PMT repeat after 200 ms; the initial last time makes the first one due at once.
    TestMaker fresh;
    Configure(fresh);
    fresh.FlashOutputBuffer();
    fresh.m_clock = -48600000;
    EXPECT_EQ(0, fresh.InsertPatPmtTable(list, false, false, -1));
    fresh.m_clock = -48599999;
    EXPECT_EQ(2, fresh.InsertPatPmtTable(list, false, false, -1));
    fresh.m_clock += 5400000;
    EXPECT_EQ(0, fresh.InsertPatPmtTable(list, false, false, -1));
    fresh.m_clock += 1;
    EXPECT_EQ(2, fresh.InsertPatPmtTable(list, false, false, -1));
    // NIT: again only once the clock is more than its interval past the previous one.
    fresh.m_nitEnable = true;
    fresh.m_lastNitTime = 0;
    fresh.m_clock = 51300000;
    EXPECT_EQ(0, fresh.InsertNitData(list));
    fresh.m_clock = 51300001;
    EXPECT_EQ(1, fresh.InsertNitData(list));
    EXPECT_EQ(0, fresh.InsertNitData(list));
}

TEST(Insertion, LateAudioIsDroppedAtTheLimit)
{
    TestMaker maker;
    Configure(maker);
    CEsParser* parser = nullptr;
    maker.AddTsEsInfo(2, &parser);
    maker.UpdateTsEsInfo();
    TsChunkList list;
    maker.FlashOutputBuffer();
    maker.m_clock = 900000000;
    maker.m_packetStep = 10000;
    maker.m_audioAdvance = 0;
    // start - clock = -2,700,001 is dropped, -2,700,000 is sent.
    auto& queue = maker.m_streams[0]->queue;
    queue.push_back(AudioRecord((900000000 - 2700001 + 2) / 300 - 1, 100, 0)); // 2,700,001+ behind
    queue.push_back(AudioRecord((900000000 - 2700000) / 300, 100, 0));
    EXPECT_EQ(1, maker.InsertAudioData(list));
    EXPECT_TRUE(queue.empty());
    const tscheck::Report r = tscheck::Analyze(Bytes(list, maker.currentChunk()));
    ASSERT_EQ(1u, r.pes.at(201).size());
    EXPECT_EQ((900000000 - 2700000) / 300, r.pes.at(201)[0].pts);
}

// ---------------------------------------------------------------------------------------
// Makers

namespace {

// Feeds one I P B B P ... group structure (30 frames per second) and audio records.
template <typename Maker>
void FeedGop(Maker& maker, int64_t basePts, int frames, bool withAudio, int64_t& audioPts)
{
    // Coded order I0 P3 B1 B2 P6 B4 B5 ...
    maker.m_videoOutput.push_back(VideoRecord(basePts, 1, 5000));
    for (int i = 1; i + 2 < frames; i += 3) {
        maker.m_videoOutput.push_back(VideoRecord(basePts + (i + 2) * 3000, 2, 2000));
        maker.m_videoOutput.push_back(VideoRecord(basePts + i * 3000, 3, 800));
        maker.m_videoOutput.push_back(VideoRecord(basePts + (i + 1) * 3000, 3, 800));
    }
    if (withAudio)
        for (; audioPts < basePts + frames * 3000; audioPts += 1920)
            maker.m_streams[0]->output.push_back(AudioRecord(audioPts));
}

} // namespace

TEST(Maker, FirstDecodeTimesAndTheVideoLead)
{
    // Low latency at a constant rate: the lead is 200 ms without B frames, 600 ms with them.
    for (int maxB : {0, 2}) {
        Open<CLowLatencyTsMaker> maker;
        Configure(maker, 0, 4000000, maxB);
        CEsParser* parser = nullptr;
        maker.AddTsEsInfo(1, &parser);
        EXPECT_EQ(-1, static_cast<int32_t>(maker.frameDuration()));
        if (maxB == 0) { // I P P P
            for (int i = 0; i < 4; ++i)
                maker.m_videoOutput.push_back(VideoRecord(90000 + 3000 * i, i == 0 ? 1 : 2));
        } else { // I P B B P
            maker.m_videoOutput.push_back(VideoRecord(90000, 1));
            maker.m_videoOutput.push_back(VideoRecord(99000, 2));
            maker.m_videoOutput.push_back(VideoRecord(93000, 3));
            maker.m_videoOutput.push_back(VideoRecord(96000, 3));
            maker.m_videoOutput.push_back(VideoRecord(108000, 2));
        }
        TsChunkList list;
        // The last P frame waits for the next reference frame: 1 (more input needed).
        EXPECT_EQ(1, maker.GenerateTsData(list, 0));
        EXPECT_EQ(3000, maker.frameDuration());
        EXPECT_TRUE(maker.m_started);
        // First DTS: smallest PTS after the key frame minus the delay (two durations without
        // B frames; maxBFrames x 2 durations with them); the clock starts one frame before
        // it, minus the lead.
        const int64_t firstDts = maxB == 0 ? 93000 - 6000 : 93000 - 12000;
        const int64_t lead = maxB == 0 ? 5400000 : 16200000;
        EXPECT_EQ(lead, maker.m_lead);
        ASSERT_FALSE(list.chunks.empty());
        EXPECT_EQ((firstDts - 3000) * 300 - lead, list.chunks.front()->timeStamp);
        EXPECT_EQ(1u, maker.videoQueueSize());
    }
}

TEST(Maker, WaitsForReferenceFramesAndGivesUpAt601)
{
    TestMaker maker;
    Configure(maker);
    CEsParser* parser = nullptr;
    maker.AddTsEsInfo(1, &parser);
    TsChunkList list;
    int64_t audio = 0;
    FeedGop(maker, 90000, 7, false, audio);
    EXPECT_EQ(1, maker.GenerateTsData(list, 0));
    EXPECT_EQ(3u, maker.videoQueueSize()); // P6 B4 B5 wait for the next reference frame
    // Now only B frames: no reference frame closes the group.
    for (int i = 0; i < 597; ++i)
        maker.m_videoOutput.push_back(VideoRecord(200000 + i, 3));
    EXPECT_EQ(1, maker.GenerateTsData(list, 0));
    EXPECT_EQ(600u, maker.videoQueueSize());
    maker.m_videoOutput.push_back(VideoRecord(300000, 3));
    EXPECT_EQ(-4, maker.GenerateTsData(list, 0));
    EXPECT_EQ(601u, maker.videoQueueSize()); // the queue is kept
}

TEST(Maker, AudioQueueAbove3000KeepsMuxing)
{
    TestMaker maker;
    Configure(maker);
    CEsParser* video = nullptr;
    CEsParser* audio = nullptr;
    maker.AddTsEsInfo(1, &video);
    maker.AddTsEsInfo(2, &audio);
    maker.UpdateTsEsInfo();
    TsChunkList list;
    // 3500 small audio records arrive at once (a stalled video source).
    for (int i = 0; i < 3500; ++i)
        maker.m_streams[0]->output.push_back(AudioRecord(90000 + i * 10, 20, 10));
    int64_t audioPts = 0;
    FeedGop(maker, 90000, 31, false, audioPts);
    EXPECT_EQ(1, maker.GenerateTsData(list, 0)); // the last group waits for its successor
    EXPECT_LE(maker.m_streams[0]->queue.size(), 3000u);
    EXPECT_FALSE(list.chunks.empty());
    // Later calls go on producing output.
    const size_t chunks = list.chunks.size();
    FeedGop(maker, 90000 + 31 * 3000, 31, false, audioPts);
    EXPECT_EQ(1, maker.GenerateTsData(list, 0));
    EXPECT_GT(list.chunks.size(), chunks);
}

TEST(Maker, PcrNeverRunsBackWhenFramesAreLate)
{
    for (int rate : {0, 4000000}) {
        TestMaker maker;
        Configure(maker, 1, rate);
        CEsParser* parser = nullptr;
        maker.AddTsEsInfo(1, &parser);
        TsChunkList list;
        int64_t audio = 0;
        FeedGop(maker, 900000, 31, false, audio);
        ASSERT_EQ(1, maker.GenerateTsData(list, 0));
        // The time stamps step back by two seconds: every deadline lies behind the clock.
        FeedGop(maker, 900000 + 31 * 3000 - 180000, 31, false, audio);
        ASSERT_EQ(1, maker.GenerateTsData(list, 0));
        FeedGop(maker, 900000 + 62 * 3000 - 180000, 31, false, audio);
        ASSERT_EQ(0, maker.Flush(list));
        const tscheck::Report r = tscheck::Analyze(Bytes(list));
        EXPECT_EQ(0, r.continuityErrors);
        EXPECT_TRUE(r.PcrMonotonic()) << "rate " << rate;
        EXPECT_LE(r.MaxPcrGap(), 2700000);
        EXPECT_EQ(93u, r.pes.at(200).size());
    }
}

TEST(Maker, SmoothMakerSendsWholeGroups)
{
    Open<CSmoothTsMaker> maker;
    Configure(maker, 0, 4000000);
    CEsParser* parser = nullptr;
    maker.AddTsEsInfo(1, &parser);
    TsChunkList list;
    int64_t audio = 0;
    FeedGop(maker, 90000, 31, false, audio);
    EXPECT_EQ(1, maker.GenerateTsData(list, 0)); // no second I frame yet
    EXPECT_TRUE(list.chunks.empty());
    maker.m_videoOutput.push_back(VideoRecord(90000 + 31 * 3000, 1, 5000));
    EXPECT_EQ(1, maker.GenerateTsData(list, 0)); // the second group is not complete yet
    EXPECT_EQ(1u, maker.videoQueueSize()); // the whole first group went out
    const tscheck::Report r = tscheck::Analyze(Bytes(list, maker.currentChunk()));
    EXPECT_EQ(31u, r.pes.at(200).size());
}

TEST(Maker, AudioOnlyProgramCarriesItsPcrWhereThePmtSaysAndFlushes)
{
    std::vector<AccessUnit> aac;
    for (int i = 0; i < 500; ++i) {
        AccessUnit u;
        u.pts = 90000 + i * 1920;
        u.bytes.assign(300, static_cast<uint8_t>(i));
        aac.push_back(u);
    }
    for (int rate : {0, 1000000}) {
        TsMakerConfig cfg = DefaultConfig();
        cfg.transportRate = rate;
        const MuxResult result = Mux(0, cfg, {{2, aac}});
        ASSERT_EQ(0, result.flushResult);
        const tscheck::Report r = tscheck::Analyze(result.ts);
        EXPECT_EQ(201, r.pcrPid);
        ASSERT_FALSE(r.pcrs.empty());
        for (const auto& p : r.pcrs)
            EXPECT_EQ(201, p.pid);
        EXPECT_EQ(0, r.continuityErrors) << (r.problems.empty() ? "" : r.problems[0]);
        EXPECT_TRUE(r.PcrMonotonic());
        EXPECT_LE(r.MaxPcrGap(), cfg.pcrInterval);
        size_t bytes = 0;
        for (const auto& p : r.pes.at(201))
            bytes += p.payload.size();
        EXPECT_EQ(500u * 300u, bytes) << "every record arrives, the last ones too";
    }
    // A maker without any stream has nothing to multiplex.
    void* maker = nullptr;
    void* list = nullptr;
    InitializeTsMaker(0, &maker);
    InitializeTsBuffer(&list);
    TsMakerConfig cfg = DefaultConfig();
    SetTsMakerCfg(maker, &cfg);
    EXPECT_EQ(-1, GenerateTsData(maker, 0, list));
    FreeTsBuffer(list);
    FreeTsMaker(maker);
}

TEST(ChunkList, DurationAndAppend)
{
    void* a = nullptr;
    void* b = nullptr;
    InitializeTsBuffer(&a);
    InitializeTsBuffer(&b);
    auto* la = static_cast<TsChunkList*>(a);
    auto pool = std::make_shared<CMemoryManager>();
    la->chunks.push_back(std::make_unique<COutputData>(true, 1000, 188, pool, kChunkCapacity));
    EXPECT_EQ(0, GetTsBufferDuration(a));
    la->chunks.push_back(std::make_unique<COutputData>(false, 1000 + 27000000, 188, pool, kChunkCapacity));
    EXPECT_EQ(1000, GetTsBufferDuration(a));
    EXPECT_EQ(0, AppendTsBuffer(b, a));
    uint32_t n = 0;
    GetTsBufferNum(a, &n);
    EXPECT_EQ(0u, n);
    GetTsBufferNum(b, &n);
    EXPECT_EQ(2u, n);
    TsBufferInfo info;
    std::memset(&info, 0xEE, sizeof info);
    ASSERT_EQ(0, GetFirstTsBuffer(b, &info));
    EXPECT_EQ(1, info.flag);
    EXPECT_EQ(0u, info.reserved);
    EXPECT_EQ(-1, info.secondTime);
    EXPECT_EQ(188, info.size);
    EXPECT_EQ(1000, info.timeStamp);
    FreeTsBuffer(a);
    // A chunk may outlive the maker whose pool it came from.
    void* maker = nullptr;
    InitializeTsMaker(0, &maker);
    TsMakerConfig cfg = DefaultConfig();
    SetTsMakerCfg(maker, &cfg);
    void* es = nullptr;
    AddEsType(maker, 2, &es);
    StartTsMaker(maker);
    std::vector<uint8_t> frame(200, 1);
    for (int i = 0; i < 200; ++i)
        PushEsData(es, 0, 90000 + i * 1920, 0, frame.data(), 200);
    GenerateTsData(maker, 0, b);
    FreeTsMaker(maker);
    GetTsBufferNum(b, &n);
    EXPECT_GT(n, 2u);
    FreeTsBuffer(b);
}
