// Elementary-stream parsers on synthetic input: the plain buffer, H.264, H.265, MPEG audio,
// AC-3, the memory pool and the byte-order helpers.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "bit_reader.h"
#include "bit_writer.h"
#include "memory_pool.h"
#include "parser_rig.h"
#include "tsforge.h"

using namespace tsforge;
using namespace tstest;

// ---------------------------------------------------------------------------------------
// Byte order helpers and the memory pool

TEST(ByteOrder, WriteAndReadBigEndian)
{
    uint8_t b[8] = {};
    WriteMB(b, 0x1122334455667788ull, 32);
    EXPECT_EQ(0x55, b[0]);
    EXPECT_EQ(0x88, b[3]);
    EXPECT_EQ(0x00, b[4]);
    uint32_t u32 = 0;
    ReadMB(b, &u32, 32);
    EXPECT_EQ(0x55667788u, u32);
    int32_t i32 = 5;
    ReadMB(b, &i32, 0);
    EXPECT_EQ(0, i32);
    uint64_t u64 = 0;
    WriteMB(b, 0x0102030405060708ull, 64);
    ReadMB(b, &u64, 64);
    EXPECT_EQ(0x0102030405060708ull, u64);
    wchar_t w = 0;
    ReadMB(b, w);
    EXPECT_EQ(0x0102, w);
}

namespace {
int64_t g_now = 1000;
int64_t FakeNow()
{
    return g_now;
}
} // namespace

TEST(MemoryPool, FirstFitReuseAndIdleSweep)
{
    g_now = 1000;
    CMemoryManager pool(&FakeNow);
    uint8_t* big = nullptr;
    ASSERT_TRUE(pool.GetFreeMemory(&big, 1316));
    pool.FreeMemory(big);
    // A small request takes the larger free block.
    uint8_t* small = nullptr;
    ASSERT_TRUE(pool.GetFreeMemory(&small, 188));
    EXPECT_EQ(big, small);
    pool.FreeMemory(small);
    // A larger request makes a new block; the returned one stays free.
    uint8_t* larger = nullptr;
    ASSERT_TRUE(pool.GetFreeMemory(&larger, 2000));
    EXPECT_NE(big, larger);
    EXPECT_EQ(1u, pool.FreeBlockCount());
    // Returning the same address twice finds nothing the second time.
    pool.FreeMemory(larger);
    pool.FreeMemory(larger);
    EXPECT_EQ(2u, pool.FreeBlockCount());
    EXPECT_EQ(0u, pool.UsedBlockCount());

    // Blocks idle for 11 seconds go at the next sweep; a younger one stays.
    uint8_t* a = nullptr;
    uint8_t* b = nullptr;
    pool.GetFreeMemory(&a, 100);
    pool.GetFreeMemory(&b, 100);
    g_now = 2000;
    pool.FreeMemory(a); // sweeps: the two older free blocks (idle since 1000) go
    EXPECT_EQ(1u, pool.FreeBlockCount());
    g_now = 2005;
    pool.FreeMemory(b); // no sweep within 10 s
    EXPECT_EQ(2u, pool.FreeBlockCount());
    g_now = 2011;
    pool.FreeMemory(nullptr); // sweep: a is 11 s idle, b only 6 s
    EXPECT_EQ(1u, pool.FreeBlockCount());
    g_now = 2022;
    pool.FreeMemory(nullptr);
    EXPECT_EQ(0u, pool.FreeBlockCount());
    EXPECT_FALSE(pool.GetFreeMemory(&a, -1));
}

TEST(StreamData, SizesOfPieces)
{
    CEsData unit(0);
    const uint8_t bytes[10] = {};
    unit.pieces.emplace_back(bytes, 10);
    unit.pieces.emplace_back(bytes, 0);
    unit.pieces.emplace_back(bytes, 5);
    EXPECT_EQ(15, unit.GetDataSize());
    EXPECT_EQ(-1, unit.frameType);
    CRawData empty(bytes, 0);
    EXPECT_EQ(0, empty.size());
}

// ---------------------------------------------------------------------------------------
// Plain buffer (AAC in ADTS)

TEST(PlainBuffer, GroupsPushesWithin4500Ticks)
{
    ParserRig rig(2);
    const std::vector<uint8_t> a{1}, b{2, 2}, c{3, 3, 3}, d{4};
    rig.Push(0, a);
    EXPECT_TRUE(rig.out.empty()); // the first push produces nothing
    rig.Push(2000, b);
    rig.Push(-100, c); // a smaller PTS joins the open record
    rig.Push(4500, d);
    EXPECT_TRUE(rig.out.empty());
    rig.Push(4501, a);
    ASSERT_EQ(1u, rig.out.size());
    const CElementaryStreamPacket& r = *rig.out[0];
    EXPECT_EQ((std::vector<uint8_t>{1, 2, 2, 3, 3, 3, 4}), r.data);
    EXPECT_EQ(4501, r.duration);
    EXPECT_TRUE(r.keyFrame);
    EXPECT_EQ(0, r.frameType);
    EXPECT_FALSE(r.frameTypeParsed);
    EXPECT_EQ(7, r.t1);        // t1 of the first push
    EXPECT_EQ(4500 + 9, r.t3); // t3 of the last push merged
    // A push of size 0 closes the open record but starts none.
    rig.Push(9100, nullptr, 0);
    ASSERT_EQ(2u, rig.out.size());
    EXPECT_EQ(4599, rig.out[1]->duration);
    rig.Push(9200, b);
    rig.Push(20000, b);
    EXPECT_EQ(3u, rig.out.size());
    rig.Finish();
    ASSERT_EQ(4u, rig.out.size());
    EXPECT_EQ(20000, rig.out[3]->pts);
}

TEST(PlainBuffer, RecordsStayWithinOnePesPacket)
{
    ParserRig rig(2);
    const std::vector<uint8_t> chunk(30000, 0xAB);
    rig.Push(0, chunk);
    rig.Push(10, chunk);
    rig.Push(20, chunk); // 90000 bytes would overflow PES_packet_length
    rig.Push(5000, chunk);
    ASSERT_EQ(2u, rig.out.size());
    EXPECT_EQ(60000, rig.out[0]->size());
    EXPECT_EQ(30000, rig.out[1]->size());
    EXPECT_EQ(20, rig.out[1]->pts);
    rig.Push(10000, std::vector<uint8_t>(70000, 1)); // one push larger than a PES: dropped
    rig.Finish();
    EXPECT_EQ(3u, rig.out.size());
}

TEST(PacketRecord, MpegFrameTypeSetsKeyFlag)
{
    CElementaryStreamPacket r(0, 0, 10, 2);
    EXPECT_EQ(1, r.t3);
    EXPECT_EQ(10, r.size());
    r.SetMpegFrameType(1);
    EXPECT_TRUE(r.keyFrame);
    r.SetMpegFrameType(3);
    EXPECT_FALSE(r.keyFrame);
}

// ---------------------------------------------------------------------------------------
// H.264

namespace {

std::vector<uint8_t> H264Aud()
{
    return {0, 0, 0, 1, 0x09, 0xF0};
}
std::vector<uint8_t> H264Slice(int nalHeader, uint32_t firstMb, uint32_t sliceType)
{
    return Nal({static_cast<uint8_t>(nalHeader)},
               BitWriter().Ue(firstMb).Ue(sliceType).Ue(0).U(16, 0xABCD).Finish());
}
std::vector<uint8_t> H264Sps()
{
    return Nal({0x67}, {0x42, 0x00, 0x1E, 0xAB, 0x40});
}
std::vector<uint8_t> H264Pps()
{
    return Nal({0x68}, {0xCE, 0x38, 0x80});
}

// A short stream: IDR, P, B, B, P pictures (the P pictures in two slices).
std::vector<std::vector<uint8_t>> H264Units(bool delimiters)
{
    std::vector<std::vector<uint8_t>> units = {
        Concat({H264Sps(), H264Pps(), H264Slice(0x65, 0, 7)}),
        Concat({H264Slice(0x41, 0, 5), H264Slice(0x41, 40, 5)}),
        Concat({H264Slice(0x01, 0, 6)}),
        Concat({H264Slice(0x01, 0, 1)}),
        Concat({H264Slice(0x41, 0, 0), H264Slice(0x41, 40, 0)}),
        Concat({H264Slice(0x41, 0, 2)}), // an I picture that is no IDR
    };
    if (delimiters)
        for (auto& u : units)
            u = Concat({H264Aud(), u});
    return units;
}

struct RecordView {
    std::vector<uint8_t> bytes;
    int64_t pts;
    int type;
    bool key;
    bool operator==(const RecordView& o) const
    {
        return bytes == o.bytes && pts == o.pts && type == o.type && key == o.key;
    }
};

std::vector<RecordView> Records(const ParserRig& rig)
{
    std::vector<RecordView> v;
    for (const auto& r : rig.out)
        v.push_back({r->data, r->pts, r->frameType, r->keyFrame});
    return v;
}

} // namespace

TEST(H264Buffer, CutsAtDelimitersAndTellsFrameTypes)
{
    ParserRig rig(1);
    const std::vector<uint8_t> first = Concat({{0, 0, 0, 1, 0x09, 0xF0}, H264Sps(), H264Slice(0x65, 0, 7)});
    rig.Push(90000, first);
    EXPECT_TRUE(rig.out.empty()); // the newest unit is held back
    rig.Push(93000, Concat({H264Aud(), H264Slice(0x41, 0, 5)}));
    ASSERT_EQ(1u, rig.out.size());
    const auto& r = *rig.out[0];
    EXPECT_EQ(first, r.data);
    EXPECT_EQ(1, r.frameType);
    EXPECT_TRUE(r.keyFrame);
    EXPECT_TRUE(r.frameTypeParsed);
    EXPECT_EQ(90000, r.pts);
    EXPECT_EQ(90001, r.t3);
    rig.Finish();
    ASSERT_EQ(2u, rig.out.size());
    EXPECT_EQ(2, rig.out[1]->frameType);
}

TEST(H264Buffer, SliceTypeTable)
{
    // slice_type 6 (B), 3 (SP -> P), 10 (invalid: stays P), 7 (I), on a non-IDR slice.
    const struct {
        uint32_t sliceType;
        int expected;
    } cases[] = {{6, 3}, {3, 2}, {10, 2}, {7, 1}, {0, 2}, {1, 3}};
    for (const auto& c : cases) {
        std::vector<uint8_t> unit = H264Slice(0x01, 0, c.sliceType);
        int type = 0;
        bool idr = true, aud = true;
        GetH264SliceType(type, unit.data(), static_cast<unsigned>(unit.size()), idr, aud);
        EXPECT_EQ(c.expected, type) << "slice_type " << c.sliceType;
        EXPECT_FALSE(idr);
        EXPECT_FALSE(aud);
        EXPECT_EQ(c.expected, H264AccessUnitType(unit.data(), unit.size()));
    }
    // A slice NAL with no byte after its header yields nothing: P.
    uint8_t bare[] = {0, 0, 1, 0x41};
    int type = 0;
    bool idr, aud;
    GetH264SliceType(type, bare, sizeof bare, idr, aud);
    EXPECT_EQ(2, type);
}

TEST(H264Buffer, BitReaderRefusesTheDataLastBit)
{
    uint8_t one[] = {0x80};
    int pos = 0, value = -1;
    uint8_t mask = 0x80;
    // ue(v) "1" is the very last... no: it is the first of eight bits, so it reads.
    EXPECT_TRUE(ReadUEV(one, 1, pos, mask, value));
    EXPECT_EQ(0, value);
    uint8_t byte[] = {0x01};
    pos = 0;
    mask = 0x80;
    // 7 zero bits and a one bit ending exactly at the end of the data: refused.
    EXPECT_FALSE(ReadU(byte, 1, pos, mask, 8, value));
    pos = 0;
    mask = 0x80;
    EXPECT_TRUE(ReadU(byte, 1, pos, mask, 0, value));
    EXPECT_EQ(0, value);
}

TEST(H264Buffer, ExtraZeroBytesStayWithThePreviousUnit)
{
    ParserRig rig(1);
    rig.Push(0, Concat({H264Aud(), H264Slice(0x65, 0, 7), {0, 0}}));
    rig.Push(3000, Concat({H264Aud(), H264Slice(0x41, 0, 5)}));
    ASSERT_EQ(1u, rig.out.size());
    const auto& bytes = rig.out[0]->data;
    ASSERT_GE(bytes.size(), 2u);
    EXPECT_EQ(0, bytes[bytes.size() - 1]);
    EXPECT_EQ(0, bytes[bytes.size() - 2]);
    rig.Finish();
    EXPECT_EQ(H264Aud(), std::vector<uint8_t>(rig.out[1]->data.begin(), rig.out[1]->data.begin() + 6));
}

TEST(H264Buffer, BytesWithoutAStartCodeBeforeTheFirstUnitAreDropped)
{
    ParserRig rig(1);
    rig.Push(0, {0x12, 0x34, 0x56, 0x00, 0x00});
    for (const auto& u : H264Units(true))
        rig.Push(3000, u);
    rig.Finish();
    ASSERT_EQ(6u, rig.out.size());
    EXPECT_EQ(H264Units(true)[0], rig.out[0]->data);
}

TEST(H264Buffer, StreamsWithAndWithoutDelimitersGiveTheSameUnits)
{
    for (bool delimiters : {true, false}) {
        SCOPED_TRACE(delimiters ? "with delimiters" : "without delimiters");
        const auto units = H264Units(delimiters);
        ParserRig whole(1);
        int64_t pts = 1000;
        for (const auto& u : units)
            whole.Push(pts += 3000, u);
        EXPECT_EQ(units.size() - 1, whole.out.size());
        whole.Finish();
        ASSERT_EQ(units.size(), whole.out.size());
        const int types[] = {1, 2, 3, 3, 2, 1};
        for (size_t i = 0; i < units.size(); ++i) {
            EXPECT_EQ(units[i], whole.out[i]->data) << i;
            EXPECT_EQ(types[i], whole.out[i]->frameType) << i;
            EXPECT_EQ(4000 + 3000 * static_cast<int64_t>(i), whole.out[i]->pts) << i;
        }
        // Start codes split between pushes anywhere: the same records.
        for (unsigned seed = 1; seed <= 20; ++seed) {
            std::mt19937 rng(seed);
            ParserRig split(1);
            int64_t p = 1000;
            for (const auto& u : units)
                split.PushSplit(p += 3000, u, rng, 1 + static_cast<int>(seed % 7));
            split.Finish();
            ASSERT_EQ(Records(whole), Records(split)) << "seed " << seed;
        }
    }
}

// The start-code search goes through a push in blocks of CAnnexBUnitBuffer::kScanBlock bytes
// from where it last stopped, copying each block into the unit as it goes: units whose next
// start code ends up to 4 bytes before or after a block end (one, two and three blocks on,
// three- and four-byte start codes, emulation prevention sequences in the slice data) come
// out the same whether the stream arrives in one push, unit by unit or in pieces of random
// length.
TEST(H264Buffer, StartCodesAroundTheSearchBlocksGiveTheSameUnits)
{
    constexpr long block = CAnnexBUnitBuffer::kScanBlock;
    std::mt19937 rng(3);
    struct Plan {
        long distance; // from where the search restarts after the slice's first byte to the
                       // 0x01 of the next unit's start code
        bool fourByteCode;
    };
    std::vector<Plan> plans;
    for (long m = 1; m <= 3; ++m)
        for (long d = -4; d <= 4; ++d)
            for (bool four : {true, false})
                plans.push_back({block * m + d, four});
    const std::vector<uint8_t> header = BitWriter().Ue(0).Ue(5).Ue(0).U(16, 0xABCD).Finish();
    std::vector<std::vector<uint8_t>> units;
    for (size_t k = 0; k < plans.size(); ++k) {
        const bool idr = k % 20 == 0;
        const std::vector<uint8_t> aud = plans[k].fourByteCode ? std::vector<uint8_t>{0, 0, 0, 1, 0x09, 0xF0}
                                                               : std::vector<uint8_t>{0, 0, 1, 0x09, 0xF0};
        // The slice's bytes after its NAL header: n of them, so that the next unit's 0x01
        // lies `distance` bytes after the restart (the NAL header's position + 2).
        const bool nextFour = k + 1 < plans.size() ? plans[k + 1].fourByteCode : true;
        const size_t n = static_cast<size_t>(k + 1 < plans.size() ? plans[k + 1].distance : block) + 1 -
                         (nextFour ? 3 : 2);
        std::vector<uint8_t> data = header;
        while (data.size() + 1 < n) {
            if (rng() % 64 == 0 && data.size() + 5 < n) {
                const uint8_t escaped[] = {0, 0, 3, static_cast<uint8_t>(rng() % 4)};
                data.insert(data.end(), escaped, escaped + 4);
            } else {
                data.push_back(static_cast<uint8_t>(1 + rng() % 255));
            }
        }
        data.push_back(0x80); // rbsp_trailing_bits
        std::vector<uint8_t> unit = aud;
        unit.insert(unit.end(), {0, 0, 0, 1, static_cast<uint8_t>(idr ? 0x65 : 0x41)});
        unit.insert(unit.end(), data.begin(), data.end());
        units.push_back(std::move(unit));
    }
    std::vector<uint8_t> stream;
    for (const auto& u : units)
        stream.insert(stream.end(), u.begin(), u.end());
    auto check = [&](ParserRig& rig, const std::string& how) {
        rig.Finish();
        ASSERT_EQ(units.size(), rig.out.size()) << how;
        for (size_t i = 0; i < units.size(); ++i)
            ASSERT_EQ(units[i], rig.out[i]->data) << how << ", unit " << i;
    };
    ParserRig whole(1);
    whole.Push(0, stream);
    check(whole, "one push");
    ParserRig byUnit(1);
    for (const auto& u : units)
        byUnit.Push(0, u);
    check(byUnit, "a push per unit");
    for (int maxPiece : {7, 3000, 20000}) {
        ParserRig pieces(1);
        pieces.PushSplit(0, stream, rng, maxPiece);
        check(pieces, "pieces up to " + std::to_string(maxPiece));
    }
}

// A picture's type comes from every slice it holds, whichever push carried each slice.
TEST(H264Buffer, MultiSlicePicturesTakeTheTypeOfEverySlice)
{
    const std::vector<std::vector<uint8_t>> units = {
        Concat({H264Aud(), H264Sps(), H264Slice(0x65, 0, 7)}),                       // IDR: I
        Concat({H264Aud(), H264Slice(0x41, 0, 7), H264Slice(0x41, 5, 6)}),           // I and B: B
        Concat({H264Aud(), H264Slice(0x41, 0, 5), H264Slice(0x41, 3, 7)}),           // P and I: P
        Concat({H264Aud(), H264Slice(0x41, 0, 7), H264Slice(0x41, 2, 2)})            // two I: I
    };
    const int types[] = {1, 3, 2, 1};
    for (int maxPiece : {0, 1, 2, 5}) {
        SCOPED_TRACE(maxPiece);
        ParserRig rig(1);
        std::mt19937 rng(static_cast<unsigned>(maxPiece + 1));
        for (size_t i = 0; i < units.size(); ++i) {
            if (maxPiece == 0)
                rig.Push(3000 * static_cast<int64_t>(i), units[i]);
            else
                rig.PushSplit(3000 * static_cast<int64_t>(i), units[i], rng, maxPiece);
        }
        rig.Finish();
        ASSERT_EQ(4u, rig.out.size());
        for (size_t i = 0; i < 4; ++i)
            EXPECT_EQ(types[i], rig.out[i]->frameType) << i;
    }
}

// ---------------------------------------------------------------------------------------
// H.265

namespace {

std::vector<uint8_t> H265Aud()
{
    return {0, 0, 0, 1, 0x46, 0x01, 0x50};
}

// SPS of a 320x240 picture with 64x64 coding tree blocks: 5 x 4 = 20 blocks, 5 address bits.
std::vector<uint8_t> H265Sps()
{
    BitWriter w;
    w.U(4, 0).U(3, 0).U(1, 1);
    w.U(8, 0x01).U(32, 0x60000000).U(32, 0x90000000).U(16, 0).U(8, 0x5D); // profile, level
    w.Ue(0).Ue(1).Ue(320).Ue(240).U(1, 0).Ue(0).Ue(0).Ue(4).U(1, 1);
    w.Ue(4).Ue(0).Ue(0);   // sub-layer ordering
    w.Ue(0).Ue(3);         // min coding block 8, ctb 64
    w.Ue(0).Ue(3).Ue(0).Ue(0);
    return Nal({0x42, 0x01}, w.Finish());
}

std::vector<uint8_t> H265Pps(bool dependentSlices, uint32_t extraBits)
{
    return Nal({0x44, 0x01},
               BitWriter().Ue(0).Ue(0).U(1, dependentSlices).U(1, 0).U(3, extraBits).U(8, 0xFF).Finish());
}

std::vector<uint8_t> H265Slice(uint8_t nalType, bool first, uint32_t address, uint32_t sliceType,
                               uint32_t extraBits = 0)
{
    BitWriter w;
    w.U(1, first);
    if ((nalType & ~7) == 16)
        w.U(1, 0);
    w.Ue(0);
    if (!first)
        w.U(5, address);
    w.U(extraBits, 0).Ue(sliceType).U(16, 0xBEEF);
    return Nal({static_cast<uint8_t>(nalType << 1), 0x01}, w.Finish());
}

} // namespace

TEST(H265Buffer, FrameTypesOfSlices)
{
    CNorvCriticalSection lock;
    EsPacketList out;
    CH265ElementaryStreamPacketBuffer buffer(lock, out);
    const struct {
        std::vector<uint8_t> unit;
        int expected;
    } cases[] = {
        {Nal({0x26, 0x01}, {0xAF, 0x80}), 1},                 // IDR_W_RADL
        {H265Slice(1, true, 0, 0), 3},                        // TRAIL_R, B
        {H265Slice(1, true, 0, 1), 2},                        // P
        {H265Slice(21, true, 0, 2), 1},                       // CRA, I
        {Concat({H265Pps(false, 2), H265Slice(1, true, 0, 0, 2)}), 3}, // two extra header bits
        {{0, 0, 1, 0x02, 0x01}, 2},                           // no byte after the header
    };
    for (const auto& c : cases) {
        int type = 0;
        bool irap, aud;
        buffer.GetH265SliceType(type, c.unit.data(), static_cast<unsigned>(c.unit.size()), irap, aud);
        EXPECT_EQ(c.expected, type);
    }
    EXPECT_EQ(2, buffer.numExtraSliceHeaderBits());
}

TEST(H265Buffer, MultiSlicePicturesTakeTheTypeOfTheWholePicture)
{
    ParserRig rig(6);
    // Address 16 (bits 10000): read as slice_type it would say B.
    const std::vector<uint8_t> pPicture =
        Concat({H265Aud(), H265Slice(1, true, 0, 1), H265Slice(1, false, 16, 1), H265Slice(1, false, 3, 1)});
    const std::vector<uint8_t> mixed = Concat({H265Aud(), H265Slice(1, true, 0, 2), H265Slice(1, false, 16, 0)});
    const std::vector<uint8_t> iPicture = Concat({H265Aud(), H265Slice(1, true, 0, 2), H265Slice(1, false, 12, 2)});
    rig.Push(0, Concat({H265Aud(), H265Sps(), H265Pps(false, 0), Nal({0x26, 0x01}, {0xAF, 0x80})}));
    rig.Push(3000, pPicture);
    rig.Push(6000, mixed);
    rig.Push(9000, iPicture);
    rig.Finish();
    ASSERT_EQ(4u, rig.out.size());
    EXPECT_EQ(1, rig.out[0]->frameType);
    EXPECT_EQ(2, rig.out[1]->frameType);
    EXPECT_EQ(3, rig.out[2]->frameType); // an I and a B slice: a B picture
    EXPECT_EQ(1, rig.out[3]->frameType);
    EXPECT_EQ(pPicture, rig.out[1]->data);
}

// Without delimiters a unit begins at a parameter set after a slice and at a slice segment
// that begins a picture; the pushes' sizes do not matter.
TEST(H265Buffer, StreamWithoutDelimitersIsCutAtPictures)
{
    const std::vector<uint8_t> first = Concat({Nal({0x40, 0x01}, {0x0C, 0x01}), H265Sps(), H265Pps(false, 0),
                                               Nal({0x26, 0x01}, {0xAF, 0x80})});
    const std::vector<uint8_t> second = Concat({H265Slice(1, true, 0, 1), H265Slice(1, false, 16, 1)});
    const std::vector<uint8_t> third = H265Slice(1, true, 0, 0);
    const std::vector<uint8_t> fourth = Concat({Nal({0x40, 0x01}, {0x0C, 0x01}), H265Sps(),
                                                H265Pps(false, 0), Nal({0x26, 0x01}, {0xAF, 0x80})});
    const std::vector<uint8_t> stream = Concat({first, second, third, fourth});
    for (int maxPiece : {0, 1, 3, 7}) {
        SCOPED_TRACE(maxPiece);
        ParserRig rig(6);
        if (maxPiece == 0) {
            rig.Push(0, first);
            rig.Push(3000, second);
            rig.Push(6000, third);
            rig.Push(9000, fourth);
            EXPECT_EQ(3u, rig.out.size()); // the newest unit is held back
        } else {
            std::mt19937 rng(static_cast<unsigned>(maxPiece));
            rig.PushSplit(0, first, rng, maxPiece);
            rig.PushSplit(3000, second, rng, maxPiece);
            rig.PushSplit(6000, third, rng, maxPiece);
            rig.PushSplit(9000, fourth, rng, maxPiece);
        }
        rig.Finish();
        ASSERT_EQ(4u, rig.out.size());
        const std::vector<uint8_t>* expected[] = {&first, &second, &third, &fourth};
        const int types[] = {1, 2, 3, 1};
        for (size_t i = 0; i < 4; ++i) {
            EXPECT_EQ(*expected[i], rig.out[i]->data) << i;
            EXPECT_EQ(types[i], rig.out[i]->frameType) << i;
            EXPECT_EQ(static_cast<int64_t>(3000 * i), rig.out[i]->pts) << i;
        }
    }
}

// ---------------------------------------------------------------------------------------
// MPEG audio

TEST(MpegAudio, FrameLengthsAndDurationsPerLayerAndVersion)
{
    const struct {
        uint8_t b1, b2;
        int length, duration;
    } cases[] = {
        {0xFB, 0x90, 417, 2351},  // MPEG-1 Layer III 128 kbit/s 44100 Hz
        {0xFB, 0x92, 418, 2351},  // padded
        {0xF3, 0x84, 192, 2160},  // MPEG-2 Layer III 64 kbit/s 24000 Hz
        {0xFD, 0xA4, 576, 2160},  // MPEG-1 Layer II 192 kbit/s 48000 Hz
        {0xFF, 0xC0, 416, 783},   // MPEG-1 Layer I 384 kbit/s 44100 Hz
        {0xF5, 0x84, 384, 4320},  // MPEG-2 Layer II 64 kbit/s 24000 Hz (low-rate table)
        {0xF5, 0xE4, 960, 4320},  // MPEG-2 Layer II 160 kbit/s 24000 Hz
        {0xF7, 0x44, 128, 1440},  // MPEG-2 Layer I 64 kbit/s 24000 Hz
        {0xF7, 0xE6, 516, 1440},  // MPEG-2 Layer I 256 kbit/s 24000 Hz, padded
        {0xE5, 0x88, 1152, 12960}, // MPEG-2.5 Layer II 64 kbit/s 8000 Hz
        {0xE3, 0x18, 72, 6480},   // MPEG-2.5 Layer III 8 kbit/s 8000 Hz
    };
    for (const auto& c : cases) {
        MpegAudioHeader h;
        ASSERT_TRUE(ParseMpegAudioHeader(c.b1, c.b2, h)) << std::hex << int(c.b1) << " " << int(c.b2);
        EXPECT_EQ(c.length, h.length) << std::hex << int(c.b1) << " " << int(c.b2);
        EXPECT_EQ(c.duration, h.duration) << std::hex << int(c.b1) << " " << int(c.b2);
    }
    MpegAudioHeader h;
    EXPECT_FALSE(ParseMpegAudioHeader(0xE8, 0x90, h)); // reserved version
    EXPECT_FALSE(ParseMpegAudioHeader(0xF8, 0x90, h)); // reserved layer
    EXPECT_FALSE(ParseMpegAudioHeader(0xFB, 0x0C, h)); // reserved sampling frequency
    EXPECT_FALSE(ParseMpegAudioHeader(0xFB, 0xF0, h)); // bitrate index 15
}

namespace {
std::vector<uint8_t> MpegAudioFrame(uint8_t b1, uint8_t b2, int length, uint8_t fill)
{
    std::vector<uint8_t> f(static_cast<size_t>(length), fill);
    f[0] = 0xFF;
    f[1] = b1;
    f[2] = b2;
    f[3] = 0x64;
    return f;
}
} // namespace

TEST(MpegAudio, GroupsFramesAndReportsTheVersion)
{
    ParserRig rig(4);
    const auto frame = MpegAudioFrame(0xF5, 0x84, 384, 0x11); // MPEG-2 Layer II
    rig.Push(0, frame);
    rig.Push(0, frame);
    rig.Push(4500, frame);
    EXPECT_TRUE(rig.out.empty());
    EXPECT_EQ(-1, rig.version);
    rig.Push(4501, frame);
    ASSERT_EQ(1u, rig.out.size());
    EXPECT_EQ(3 * 384, rig.out[0]->size());
    EXPECT_EQ(3 * 4320, rig.out[0]->duration);
    EXPECT_FALSE(rig.out[0]->keyFrame);
    EXPECT_EQ(1, rig.version);
    rig.Finish();
    ASSERT_EQ(2u, rig.out.size());
    EXPECT_EQ(4501, rig.out[1]->pts);
}

TEST(MpegAudio, FramesAndHeadersSplitBetweenPushes)
{
    const auto a = MpegAudioFrame(0xFB, 0x90, 417, 0x22);
    const auto b = MpegAudioFrame(0xFB, 0x92, 418, 0x33);
    std::vector<uint8_t> stream = Concat({{0x12, 0xFF, 0xE8, 0x00}, a, b, {0xFF, 0xF8}, a, a});
    // Cut everywhere, including inside headers: every frame is found, with the time of the
    // push where its header began.
    for (size_t cut1 = 1; cut1 < 30; ++cut1) {
        for (size_t cut2 : {cut1 + 1, cut1 + 2, cut1 + 400}) {
            ParserRig rig(4);
            rig.Push(0, stream.data(), static_cast<long>(cut1));
            rig.Push(10000, stream.data() + cut1, static_cast<long>(cut2 - cut1));
            rig.Push(20000, stream.data() + cut2, static_cast<long>(stream.size() - cut2));
            rig.Finish();
            std::vector<uint8_t> expected = Concat({a, b, a, a});
            EXPECT_EQ(expected, rig.AllBytes()) << cut1 << " " << cut2;
        }
    }
}

// ---------------------------------------------------------------------------------------
// AC-3

TEST(Ac3, ModeFromTheFirstSyncFrame)
{
    const struct {
        std::vector<uint8_t> first;
        int mode;
        int bsid, bsmod, acmod;
    } cases[] = {
        {{0x0B, 0x77, 0, 0, 0, 0x40, 0x40, 0}, 0, 8, 0, 2},
        {{0x0B, 0x77, 0x80, 0, 0x0A, 0x50, 0, 0}, 1, 10, 2, 5},
        {{0x0B, 0x77, 0, 0, 0, 0x88, 0, 0}, -1, 0, 0, 0},   // bsid 17: refused
        {{0x0B, 0x77, 0, 0, 0, 0x40}, 0, 8, 0, 0},          // 6 bytes: the next push completes them
        {{0x0B, 0x78, 0, 0, 0, 0x40, 0, 0}, -1, 0, 0, 0},   // no sync word
    };
    for (const auto& c : cases) {
        ParserRig rig(7);
        auto* ac3 = static_cast<CAc3AudioElementaryStreamPacketBuffer*>(rig.parser.get());
        int32_t mode = 5;
        uint8_t bsid = 9, bsmod = 9, acmod = 9;
        ac3->GetAc3Audiomode(mode, bsid, bsmod, acmod);
        EXPECT_EQ(-1, mode);
        EXPECT_EQ(0, bsid);
        rig.Push(0, c.first);
        rig.Push(5000, c.first);
        ac3->GetAc3Audiomode(mode, bsid, bsmod, acmod);
        EXPECT_EQ(c.mode, mode);
        if (c.mode >= 0) {
            EXPECT_EQ(c.bsid, bsid);
            EXPECT_EQ(c.bsmod, bsmod);
            EXPECT_EQ(c.acmod, acmod);
            ASSERT_EQ(1u, rig.out.size());
            EXPECT_EQ(c.mode, rig.ac3Mode);
            EXPECT_EQ(5000, rig.out[0]->duration);
            EXPECT_TRUE(rig.out[0]->keyFrame);
        } else {
            EXPECT_TRUE(rig.out.empty());
        }
    }
}
