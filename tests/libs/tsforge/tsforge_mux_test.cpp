// The maker's parts: PES/TS packetizer, PSI tables, insertion steps, pacing and the mended
// faults (audio queue overflow, PCR that never runs back, PCR of audio-only programs).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <random>
#include <thread>

#include "bit_writer.h"

#include "lock.h"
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

namespace {

// The 6-byte PCR field as ISO/IEC 13818-1 defines it: program_clock_reference_base (33 bits,
// 90 kHz), 6 reserved bits set to 1, program_clock_reference_extension (9 bits, 0..299).
std::vector<uint8_t> PcrField(uint64_t ticks)
{
    ticks %= (uint64_t(1) << 33) * 300;
    const uint64_t base = ticks / 300;
    const uint32_t extension = static_cast<uint32_t>(ticks % 300);
    BitWriter w;
    w.U(1, static_cast<uint32_t>(base >> 32)).U(32, static_cast<uint32_t>(base)).U(6, 0x3F).U(9, extension);
    return w.Raw();
}

// A PTS or DTS in its 5-byte PES form: 4-bit prefix, then 3 + 15 + 15 bits each followed by a
// marker bit.
std::vector<uint8_t> StampField(int prefix, uint64_t stamp)
{
    BitWriter w;
    w.U(4, prefix)
        .U(3, static_cast<uint32_t>(stamp >> 30) & 7).U(1, 1)
        .U(15, static_cast<uint32_t>(stamp >> 15) & 0x7FFF).U(1, 1)
        .U(15, static_cast<uint32_t>(stamp) & 0x7FFF).U(1, 1);
    return w.Raw();
}

std::vector<uint64_t> PcrValues()
{
    const uint64_t wrap = (uint64_t(1) << 33) * 300;
    std::vector<uint64_t> values = {0, 1, 299, 300, 301, 599, 600, 27000000, wrap - 1, wrap, wrap + 301};
    for (int k = 0; k < 33; ++k) { // every base bit, with extension 0 and 299
        values.push_back((uint64_t(1) << k) * 300);
        values.push_back((uint64_t(1) << k) * 300 + 299);
    }
    for (int j = 0; j < 9; ++j) // every extension bit with base 0 and with a full base
        for (uint64_t base : {uint64_t(0), (uint64_t(1) << 33) - 1})
            values.push_back(base * 300 + (uint64_t(1) << j));
    std::mt19937_64 random(19);
    for (int i = 0; i < 300; ++i)
        values.push_back(random() % wrap);
    return values;
}

} // namespace

TEST(Packetizer, PcrFieldCarriesBaseAndExtensionForManyValues)
{
    std::vector<uint8_t> payload(400, 0x11);
    for (uint64_t v : PcrValues()) {
        SCOPED_TRACE(v);
        const std::vector<uint8_t> expected = PcrField(v);
        uint8_t field[6] = {};
        WritePcr(field, static_cast<int64_t>(v));
        ASSERT_EQ(expected, std::vector<uint8_t>(field, field + 6));
        // In a packet: a full one and one with stuffing after the PCR.
        for (int64_t size : {int64_t(400), int64_t(20)}) {
            CPacketizer p(true, payload.data(), size, 0x100, 0xC0, 0, -1);
            uint8_t out[188];
            uint8_t cc = 0;
            ASSERT_EQ(0, p.GenerateTs(static_cast<int64_t>(v), cc, nullptr, out, false));
            ASSERT_EQ(0x10, out[5] & 0x10);
            ASSERT_EQ(expected, std::vector<uint8_t>(out + 6, out + 12)) << size;
        }
        CTsPacket packet;
        uint8_t* b = packet.bytes();
        b[0] = 0x47;
        b[3] = 0x20;
        b[4] = 183;
        b[5] = 0x00;
        std::memset(b + 6, 0xFF, 182);
        ASSERT_EQ(0, packet.SetPcr(v, false));
        ASSERT_EQ(expected, std::vector<uint8_t>(b + 6, b + 12));
    }
}

// ---------------------------------------------------------------------------------------
// The exported packet record

namespace {

using Packet = std::vector<uint8_t>;

// A packet with the given header bytes 1-3 and adaptation field (length byte first, empty for
// none); the rest of the packet is payload bytes 0xAB.
Packet MakePacket(uint8_t b1, uint8_t b2, uint8_t b3, const std::vector<uint8_t>& field)
{
    Packet p(188, 0xAB);
    p[0] = 0x47;
    p[1] = b1;
    p[2] = b2;
    p[3] = b3;
    std::copy(field.begin(), field.end(), p.begin() + 4);
    return p;
}

// An adaptation field of the given length (at least 1): flags, content, then 0xFF stuffing.
std::vector<uint8_t> Field(uint8_t length, uint8_t flags, const std::vector<uint8_t>& content = {})
{
    std::vector<uint8_t> f(1 + static_cast<size_t>(length), 0xFF);
    f[0] = length;
    f[1] = flags;
    for (size_t i = 0; i < content.size() && 2 + i < f.size(); ++i)
        f[2 + i] = content[i];
    return f;
}

Packet Load(CTsPacket& packet, const Packet& bytes)
{
    std::memcpy(packet.bytes(), bytes.data(), 188);
    return bytes;
}

Packet BytesOf(CTsPacket& packet)
{
    return Packet(packet.bytes(), packet.bytes() + 188);
}

} // namespace

TEST(TsPacket, SetPcrFillsTheAdaptationFieldOrRefuses)
{
    const uint64_t pcr = 1234567890123ULL;
    const std::vector<uint8_t> oldPcr = PcrField(42);
    struct Case {
        const char* name;
        Packet before;
        bool discontinuity;
        int result;
        uint8_t flagsAfter;
    } cases[] = {
        {"payload only: no room", MakePacket(0x41, 0x00, 0x10, {}), false, -1, 0},
        {"flags byte only", MakePacket(0x41, 0x00, 0x30, Field(1, 0x40)), false, -1, 0},
        {"six bytes of stuffing: too short", MakePacket(0x41, 0x00, 0x30, Field(6, 0x00)), false, -1, 0},
        {"PCR replaced, discontinuity set", MakePacket(0x01, 0x00, 0x30, Field(7, 0x50, oldPcr)), true, 0, 0xD0},
        {"PCR replaced, discontinuity cleared", MakePacket(0x01, 0x00, 0x30, Field(7, 0xD0, oldPcr)), false, 0, 0x50},
        {"stuffing takes the PCR", MakePacket(0x41, 0x00, 0x30, Field(20, 0x40)), false, 0, 0x50},
        {"adaptation field only", MakePacket(0x01, 0x00, 0x20, Field(183, 0x00)), false, 0, 0x10},
        {"another optional field first", MakePacket(0x41, 0x00, 0x30, Field(20, 0x08, oldPcr)), false, -1, 0},
        {"length beyond the packet", MakePacket(0x41, 0x00, 0x30, {200}), false, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CTsPacket packet;
        Packet expected = Load(packet, c.before);
        EXPECT_EQ(c.result, packet.SetPcr(pcr, c.discontinuity));
        if (c.result == 0) {
            expected[5] = c.flagsAfter;
            const std::vector<uint8_t> field = PcrField(pcr);
            std::copy(field.begin(), field.end(), expected.begin() + 6);
        }
        EXPECT_EQ(expected, BytesOf(packet));
    }
}

TEST(TsPacket, PesStampsAreReadFromThePacket)
{
    const uint64_t pts = 0x1ABCDEF01ULL; // 33 bits
    const uint64_t dts = 0x0FEDCBA98ULL;
    auto pes = [&](uint8_t streamId, uint8_t flags) {
        std::vector<uint8_t> h = {0x00, 0x00, 0x01, streamId, 0x00, 0x00, 0x85, flags,
                                  static_cast<uint8_t>(flags == 0xC0 ? 10 : flags == 0x80 ? 5 : 0)};
        if (flags & 0x80) {
            const auto t = StampField(flags == 0xC0 ? 3 : 2, pts);
            h.insert(h.end(), t.begin(), t.end());
        }
        if (flags == 0xC0) {
            const auto t = StampField(1, dts);
            h.insert(h.end(), t.begin(), t.end());
        }
        return h;
    };
    auto head = [](std::vector<uint8_t> bytes, size_t n) {
        bytes.resize(n);
        return bytes;
    };
    auto withPes = [](Packet p, size_t at, const std::vector<uint8_t>& header) {
        std::copy(header.begin(), header.end(), p.begin() + static_cast<long>(at));
        return p;
    };
    struct Case {
        const char* name;
        Packet packet;
        int ptsResult, dtsResult;
    } cases[] = {
        {"PTS only", withPes(MakePacket(0x41, 0x00, 0x10, {}), 4, pes(0xE0, 0x80)), 0, -1},
        {"PTS and DTS", withPes(MakePacket(0x41, 0x00, 0x10, {}), 4, pes(0xE0, 0xC0)), 0, 0},
        {"after an adaptation field", withPes(MakePacket(0x41, 0x00, 0x30, Field(50, 0x00)), 55, pes(0xC0, 0xC0)), 0, 0},
        {"no stamps", withPes(MakePacket(0x41, 0x00, 0x10, {}), 4, pes(0xE0, 0x00)), -1, -1},
        {"no payload_unit_start", withPes(MakePacket(0x01, 0x00, 0x10, {}), 4, pes(0xE0, 0xC0)), -1, -1},
        {"padding stream", withPes(MakePacket(0x41, 0x00, 0x10, {}), 4, pes(0xBE, 0xC0)), -1, -1},
        {"no start code", MakePacket(0x41, 0x00, 0x10, {}), -1, -1},
        {"header cut by the packet end", withPes(MakePacket(0x41, 0x00, 0x30, Field(169, 0x00)), 174, head(pes(0xE0, 0xC0), 14)), 0, -1},
        {"no room for the PTS", withPes(MakePacket(0x41, 0x00, 0x30, Field(171, 0x00)), 176, head(pes(0xE0, 0xC0), 12)), -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CTsPacket packet;
        Load(packet, c.packet);
        int64_t readPts = -7, readDts = -7;
        EXPECT_EQ(c.ptsResult, packet.GetPesPts(readPts));
        EXPECT_EQ(c.dtsResult, packet.GetPesDts(readDts));
        EXPECT_EQ(c.ptsResult == 0 ? static_cast<int64_t>(pts) : -7, readPts);
        EXPECT_EQ(c.dtsResult == 0 ? static_cast<int64_t>(dts) : -7, readDts);
        EXPECT_EQ(c.packet, BytesOf(packet)); // reading changes nothing
    }
}

TEST(TsPacket, PayloadEndsThePacketBehindStuffing)
{
    std::vector<uint8_t> data(190);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<uint8_t>(i + 1);
    const std::vector<uint8_t> pcrField = Field(7, 0x10, PcrField(5000));
    auto expect = [&](uint8_t b3, const std::vector<uint8_t>& field, size_t size) {
        Packet p(188, 0x00);
        p[0] = 0x47;
        p[1] = 0x41;
        p[2] = 0x00;
        p[3] = b3;
        std::copy(field.begin(), field.end(), p.begin() + 4);
        std::copy(data.begin(), data.begin() + static_cast<long>(size), p.end() - static_cast<long>(size));
        return p;
    };
    struct Case {
        const char* name;
        std::vector<uint8_t> fieldBefore; // empty: none
        uint32_t size;
        int result;
        Packet after; // empty: unchanged
    } cases[] = {
        {"184 bytes fill the packet", {}, 184, 0, expect(0x15, {}, 184)},
        {"183 bytes: a one-byte field", {}, 183, 0, expect(0x35, {0}, 183)},
        {"100 bytes: stuffing", {}, 100, 0, expect(0x35, Field(83, 0x00), 100)},
        {"no bytes: the field fills the packet", {}, 0, 0, expect(0x25, Field(183, 0x00), 0)},
        {"185 bytes do not fit", {}, 185, -1, {}},
        {"beside a PCR: 176 bytes", pcrField, 176, 0, expect(0x35, pcrField, 176)},
        {"beside a PCR: 170 bytes", pcrField, 170, 0, expect(0x35, Field(13, 0x10, PcrField(5000)), 170)},
        {"beside a PCR: 177 bytes do not fit", pcrField, 177, -1, {}},
        {"an empty field grows a flags byte", {0}, 150, 0, expect(0x35, Field(33, 0x00), 150)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CTsPacket packet;
        Packet before(188, 0x00);
        before[0] = 0x47;
        before[1] = 0x41;
        before[3] = static_cast<uint8_t>(0x05 | (c.fieldBefore.empty() ? 0x10 : 0x30));
        std::copy(c.fieldBefore.begin(), c.fieldBefore.end(), before.begin() + 4);
        Load(packet, before);
        EXPECT_EQ(c.result, packet.SetPalyload(data.data(), c.size));
        EXPECT_EQ(c.result == 0 ? c.after : before, BytesOf(packet));
    }
    CTsPacket packet;
    EXPECT_EQ(-1, packet.SetPalyload(nullptr, 5));
    EXPECT_EQ(Packet(188, 0x00), BytesOf(packet));
}

TEST(TsPacket, BuiltFromScratchItReadsAsATsPacket)
{
    // A fresh packet given a PID, a counter, a PES header with a PTS and data, then a PCR.
    CTsPacket packet;
    packet.SetPid(0x123);
    packet.SetContinuityCount(5);
    std::vector<uint8_t> pes = {0x00, 0x00, 0x01, 0xC0, 0x00, 0x6C, 0x85, 0x80, 5};
    const auto stamp = StampField(2, 900000);
    pes.insert(pes.end(), stamp.begin(), stamp.end());
    pes.resize(14 + 100, 0x3C);
    ASSERT_EQ(0, packet.SetPalyload(pes.data(), static_cast<uint32_t>(pes.size())));
    packet.bytes()[1] |= 0x40; // payload_unit_start_indicator
    int64_t pts = 0;
    EXPECT_EQ(0, packet.GetPesPts(pts));
    EXPECT_EQ(900000, pts);
    ASSERT_EQ(0, packet.SetPcr(81000000, false));
    EXPECT_FALSE(packet.IsNullPacket());

    const tscheck::Report r = tscheck::Analyze(packet.bytes(), 188);
    EXPECT_EQ(0, r.syncErrors);
    ASSERT_EQ(1u, r.pcrs.size());
    EXPECT_EQ(81000000, r.pcrs[0].value);
    ASSERT_EQ(1u, r.pes.count(0x123));
    ASSERT_EQ(1u, r.pes.at(0x123).size());
    EXPECT_EQ(900000, r.pes.at(0x123)[0].pts);
    EXPECT_EQ(std::vector<uint8_t>(100, 0x3C), r.pes.at(0x123)[0].payload);
}

TEST(TsPacket, NullPacketsAreKnownByTheirPidAndFreedWithTheRest)
{
    CMemoryManager pool;
    std::vector<CTsPacket*> packets;
    for (uint16_t pid : {uint16_t(0x1FFF), uint16_t(0x1FFE), uint16_t(0x0000), uint16_t(0x1FFF)}) {
        packets.push_back(new CTsPacket(&pool));
        packets.back()->SetPid(pid);
    }
    EXPECT_TRUE(packets[0]->IsNullPacket());
    EXPECT_FALSE(packets[1]->IsNullPacket());
    EXPECT_FALSE(packets[2]->IsNullPacket());
    // A copied packet is judged by its bytes.
    Packet copied = MakePacket(0x5F, 0xFF, 0x10, {});
    Load(*packets[3], MakePacket(0x40, 0x00, 0x10, {}));
    EXPECT_FALSE(packets[3]->IsNullPacket());
    Load(*packets[3], copied);
    EXPECT_TRUE(packets[3]->IsNullPacket());

    EXPECT_EQ(4u, pool.UsedBlockCount());
    FreeTsPacket(packets);
    EXPECT_TRUE(packets.empty());
    EXPECT_EQ(0u, pool.UsedBlockCount());
}

// ---------------------------------------------------------------------------------------
// The guard around the parsers' hand-over

TEST(Lock, AutoLockHoldsTheSectionUntilItsScopeEnds)
{
    CNorvCriticalSection section;
    std::atomic<bool> entered{false};
    std::thread other;
    {
        CNorvAutoLock hold(section);
        other = std::thread([&] {
            CNorvAutoLock second(section);
            entered = true;
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        EXPECT_FALSE(entered.load()) << "a second guard got in while the first held the section";
    }
    other.join();
    EXPECT_TRUE(entered.load());
    EXPECT_TRUE(section.TryLock()); // released by the second guard as well
    section.Unlock();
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
    EXPECT_EQ(0x10, pcr[5]); // the first PCR of a time base: no discontinuity flag
    EXPECT_EQ(9, maker.m_videoCc);
    EXPECT_EQ(1000000, maker.m_lastPcrTime);
    EXPECT_EQ(1001000, maker.clock());
    // A new time base flags the next PCR only.
    maker.m_pcrDiscontinuity = 1;
    for (uint8_t flags : {0x90, 0x10}) {
        maker.m_clock = 1001000;
        EXPECT_EQ(1, maker.InsertPcrData(list, true));
        EXPECT_EQ(flags, maker.currentChunk()->data[maker.currentChunk()->size - 188 + 5]);
    }
    maker.m_lastPcrTime = 1000000;
    maker.m_clock = 1001000;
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
    int64_t audioPts = 90000 + 3500 * 10;
    FeedGop(maker, 90000, 31, false, audioPts);
    EXPECT_EQ(1, maker.GenerateTsData(list, 0)); // the last group waits for its successor
    EXPECT_LE(maker.m_streams[0]->queue.size(), 3000u);
    EXPECT_FALSE(list.chunks.empty());
    // Later calls go on producing output (the audio goes on too: the maker waits for a
    // stream that is still delivering).
    const size_t chunks = list.chunks.size();
    FeedGop(maker, 90000 + 31 * 3000, 31, true, audioPts);
    EXPECT_EQ(1, maker.GenerateTsData(list, 0));
    EXPECT_GT(list.chunks.size(), chunks);
}

TEST(Maker, PcrNeverRunsBackWhenFramesAreLate)
{
    // Time stamps that step back by half a second put every deadline behind the clock: the
    // frames go late and the PCR runs on. A step back by two seconds is a jump: a new time
    // base, signalled by one PCR with the discontinuity flag.
    for (int64_t back : {45000, 180000}) {
        for (int rate : {0, 4000000}) {
            SCOPED_TRACE(std::to_string(back) + " " + std::to_string(rate));
            TestMaker maker;
            Configure(maker, 1, rate);
            CEsParser* parser = nullptr;
            maker.AddTsEsInfo(1, &parser);
            TsChunkList list;
            int64_t audio = 0;
            FeedGop(maker, 900000, 31, false, audio);
            ASSERT_EQ(1, maker.GenerateTsData(list, 0));
            FeedGop(maker, 900000 + 31 * 3000 - back, 31, false, audio);
            ASSERT_EQ(1, maker.GenerateTsData(list, 0));
            FeedGop(maker, 900000 + 62 * 3000 - back, 31, false, audio);
            ASSERT_EQ(0, maker.Flush(list));
            const tscheck::Report r = tscheck::Analyze(Bytes(list));
            EXPECT_EQ(0, r.continuityErrors);
            EXPECT_TRUE(r.PcrMonotonic()); // within each time base
            EXPECT_EQ(back > 90000 ? 1 : 0, r.PcrDiscontinuities());
            if (back < 90000) {
                for (size_t i = 1; i < r.pcrs.size(); ++i)
                    ASSERT_GE(r.pcrs[i].value, r.pcrs[i - 1].value);
            }
            EXPECT_LE(r.MaxPcrGap(), 2700000);
            EXPECT_EQ(93u, r.pes.at(200).size());
        }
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

TEST(ChunkList, RemovedChunksComeBackEmpty)
{
    CChunkRecycler* recycler = CChunkRecycler::Create();
    ChunkPtr a = recycler->Take(true, 5);
    ASSERT_EQ(kChunkCapacity, a->capacity);
    std::memset(a->data, 0x47, kChunkCapacity);
    a->size = kChunkCapacity;
    a->secondTime = 9;
    const uint8_t* block = a->data;
    a.reset();
    EXPECT_EQ(1u, recycler->keptChunks());
    ChunkPtr b = recycler->Take(false, 7);
    EXPECT_EQ(block, b->data) << "the removed chunk is handed out again";
    EXPECT_EQ(0, b->flag);
    EXPECT_EQ(7, b->timeStamp);
    EXPECT_EQ(-1, b->secondTime);
    EXPECT_EQ(0, b->size);
    EXPECT_EQ(b->data, b->room());
    // Only so many are kept; the rest are freed.
    std::vector<ChunkPtr> many;
    for (size_t i = 0; i < CChunkRecycler::kKeep + 40; ++i)
        many.push_back(recycler->Take(false, 0));
    EXPECT_EQ(CChunkRecycler::kKeep + 41, recycler->chunksOut());
    many.clear();
    EXPECT_EQ(CChunkRecycler::kKeep, recycler->keptChunks());
    // The maker ends with a chunk still out: the chunk stays usable, and the last chunk back
    // frees the recycler (the sanitizer builds see a leak or a use after free otherwise).
    recycler->ReleaseOwner();
    std::memset(b->data, 0x11, kChunkCapacity);
    b.reset();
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
