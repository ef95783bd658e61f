// MPEG-1/2 video: syntax elements and the access-unit buffer on synthetic streams.
#include <gtest/gtest.h>

#include <random>

#include "bit_writer.h"
#include "mpeg_data.h"
#include "parser_rig.h"

using namespace tsforge;
using namespace tstest;

namespace {

std::vector<uint8_t> StartCode(uint8_t value)
{
    return {0, 0, 1, value};
}

// The fixed fields take 64 bits, so the header is 12 bytes with its start code. Each matrix adds
// 64 bytes, which gives 140 with both. The frame rate code is written as given, so tests can also
// pass values the parser has to refuse.
std::vector<uint8_t> SequenceHeader(int frameRateCode, bool intraMatrix = false, bool nonIntraMatrix = false,
                                    int verticalSize = 240)
{
    BitWriter w;
    w.U(12, 320).U(12, static_cast<uint32_t>(verticalSize)).U(4, 1).U(4, static_cast<uint32_t>(frameRateCode));
    w.U(18, 2500).U(1, 1).U(10, 112).U(1, 0).U(1, intraMatrix);
    // The flag just written announces the matrix and has to agree with its presence, or all later
    // fields shift. It is bit 63 of the body, so the matrix values lie across byte boundaries.
    if (intraMatrix)
        for (int i = 0; i < 64; ++i)
            w.U(8, 16 + i);
    w.U(1, nonIntraMatrix);
    if (nonIntraMatrix)
        for (int i = 0; i < 64; ++i)
            w.U(8, 16);
    return Concat({StartCode(0xB3), w.Raw()});
}

std::vector<uint8_t> SequenceExtension()
{
    return Concat({StartCode(0xB5), {0x14, 0x8A, 0x00, 0x01, 0x00, 0x00}});
}

// 0x1000 sets just the marker bit inside a time code of zero. With the two flags this makes 27
// bits, and the last byte is filled up with five zero bits: 00 08 00 40, the body the element
// tests below spell out.
std::vector<uint8_t> Gop()
{
    return Concat({StartCode(0xB8), BitWriter().U(25, 0x1000).U(1, 1).U(1, 0).Raw()});
}

std::vector<uint8_t> Picture(int temporalReference, int type, bool mpeg2 = true)
{
    BitWriter w;
    w.U(10, static_cast<uint32_t>(temporalReference)).U(3, static_cast<uint32_t>(type)).U(16, 0xFFFF);
    if (type == 2)
        w.U(4, 0x3);
    if (type == 3)
        w.U(8, 0x33);
    w.U(1, 0);
    std::vector<uint8_t> out = Concat({StartCode(0x00), w.Raw()});
    if (mpeg2) // picture coding extension, frame picture, no composite display
        out = Concat({out, StartCode(0xB5), {0x8F, 0xFF, 0xF3, 0x80, 0x00}});
    return out;
}

// The row doubles as the start code value, so it has to lie in 1 to 0xAF to be read as a slice.
std::vector<uint8_t> Slice(int row, uint8_t fill)
{
    return Concat({StartCode(static_cast<uint8_t>(row)), {0x50, fill, fill, 0x12, fill, 0x80}});
}

std::vector<uint8_t> PictureWithSlices(int temporalReference, int type)
{
    // The first slice's fill depends on the type (0x21 for I, 0x22 for P, 0x23 for B), so a slice
    // that lands in a unit of another type shows up in a data comparison.
    return Concat({Picture(temporalReference, type), Slice(1, static_cast<uint8_t>(0x20 + type)),
                   Slice(2, 0x41)});
}

// Coded order I0 P3 B1 B2 P6 B4 B5 with a sequence header and GOP in front.
std::vector<std::vector<uint8_t>> Mpeg2Units(int frameRateCode = 4)
{
    // The sequence header is in the first unit only, so the times of the other six depend on the
    // frame rate the parser kept from it.
    return {
        Concat({SequenceHeader(frameRateCode), SequenceExtension(), Gop(), PictureWithSlices(0, 1)}),
        PictureWithSlices(3, 2), PictureWithSlices(1, 3), PictureWithSlices(2, 3),
        PictureWithSlices(6, 2), PictureWithSlices(4, 3), PictureWithSlices(5, 3),
    };
}

} // namespace

TEST(MpegVideo, DisplayOrderTimesAcrossAnyPushBoundaries)
{
    const auto units = Mpeg2Units();
    const std::vector<uint8_t> stream = Concat({units[0], units[1], units[2], units[3], units[4],
                                                units[5], units[6], StartCode(0xB7)});
    const int64_t f = 3003; // 29.97 frames per second
    // Each time is 90000 plus the temporal reference times the frame interval, listed in coded
    // order. P3 comes second but is shown fourth: 90000 + 3 * 3003 = 99009.
    const int64_t expectedPts[] = {90000, 90000 + 3 * f, 90000 + f, 90000 + 2 * f,
                                   90000 + 6 * f, 90000 + 4 * f, 90000 + 5 * f};
    const int expectedType[] = {1, 2, 3, 3, 2, 3, 3};
    for (unsigned seed = 0; seed < 40; ++seed) {
        ParserRig rig(3);
        std::mt19937 rng(seed);
        // The first 20 seeds use pieces of 1 to 4 bytes, which cut through start codes and short
        // headers. The others use up to 200 bytes, so one push can hold several whole pictures.
        std::uniform_int_distribution<int> len(1, seed < 20 ? 4 : 200);
        size_t at = 0;
        bool first = true;
        while (at < stream.size()) {
            const size_t n = std::min<size_t>(static_cast<size_t>(len(rng)), stream.size() - at);
            // Only the first I picture's push time matters; the others may carry any time.
            rig.Push(first ? 90000 : 12345, stream.data() + at, static_cast<long>(n));
            // The flag stays set until the whole first unit is pushed, so the piece that runs
            // across its end still carries 90000.
            first = first && at + n < units[0].size();
            at += n;
        }
        rig.Finish();
        ASSERT_EQ(units.size(), rig.out.size()) << "seed " << seed;
        for (size_t i = 0; i < units.size(); ++i) {
            // The sequence end code stays with the last picture in decode order.
            const std::vector<uint8_t> want =
                i + 1 == units.size() ? Concat({units[i], StartCode(0xB7)}) : units[i];
            EXPECT_EQ(want, rig.out[i]->data) << "seed " << seed << " unit " << i;
            EXPECT_EQ(expectedPts[i], rig.out[i]->pts) << "seed " << seed << " unit " << i;
            EXPECT_EQ(expectedType[i], rig.out[i]->frameType);
            EXPECT_EQ(i == 0, rig.out[i]->keyFrame);
            // This holds for P pictures too, although they are decoded well before they are shown.
            EXPECT_EQ(rig.out[i]->pts + 1, rig.out[i]->t3);
        }
    }
}

TEST(MpegVideo, AnchorPicturesWaitForTheNextAnchor)
{
    ParserRig rig(3);
    const auto units = Mpeg2Units();
    rig.Push(90000, units[0]);
    rig.Push(0, units[1]); // P3 arrives: I0 is complete (its unit ended at P3)
    // I0 is an anchor as well, yet it goes out without waiting for a second one.
    EXPECT_EQ(1u, rig.out.size());
    rig.Push(0, units[2]);
    rig.Push(0, units[3]);
    EXPECT_EQ(1u, rig.out.size()); // P3 waits for the next anchor picture
    rig.Push(0, units[4]);
    // P6 completes B2 and releases P3, B1 and B2 together, so the count jumps from 1 to 4.
    EXPECT_EQ(4u, rig.out.size());
}

TEST(MpegVideo, ALaterIPictureRestartsTheTimes)
{
    ParserRig rig(3);
    const auto units = Mpeg2Units(5); // 30 frames per second
    rig.Push(90000, units[0]);
    rig.Push(0, PictureWithSlices(1, 2));
    // A new sequence with an I picture pushed well after the running times.
    rig.Push(900000, Concat({SequenceHeader(5), SequenceExtension(), Gop(), PictureWithSlices(0, 1)}));
    rig.Push(0, PictureWithSlices(1, 2));
    rig.Finish();
    ASSERT_EQ(4u, rig.out.size());
    EXPECT_EQ(90000, rig.out[0]->pts);
    EXPECT_EQ(93000, rig.out[1]->pts);
    EXPECT_EQ(900000, rig.out[2]->pts);
    EXPECT_EQ(903000, rig.out[3]->pts);
}

TEST(MpegVideo, NothingBeforeTheFirstSequenceHeader)
{
    ParserRig rig(3);
    const auto units = Mpeg2Units();
    rig.Push(1000, Concat({Gop(), PictureWithSlices(0, 1), PictureWithSlices(3, 2)}));
    for (const auto& u : units)
        rig.Push(90000, u);
    rig.Finish();
    ASSERT_EQ(units.size(), rig.out.size());
    // The first unit begins exactly at the sequence header. The last slice pushed before it, still
    // open at that moment, must not leak into it.
    EXPECT_EQ(units[0], rig.out[0]->data);
}

TEST(MpegVideo, UnsupportedFrameRateFixesNoTimes)
{
    // The standard defines frame rate codes 1 to 8, so these two lie just outside on either side.
    for (int code : {0, 9}) {
        ParserRig rig(3);
        for (const auto& u : Mpeg2Units(code))
            rig.Push(90000, u);
        rig.Finish();
        EXPECT_TRUE(rig.out.empty()) << code;
        // The cast is unchecked and relies on the rig having been built with type 3.
        auto* buffer = static_cast<CMpegVideoElementaryStreamPacketBuffer*>(rig.parser.get());
        EXPECT_EQ(-1, buffer->frameInterval());
    }
}

TEST(MpegVideo, InvalidPicturesAreDropped)
{
    for (int type : {0, 5, 6, 7}) {
        ParserRig rig(3);
        const auto units = Mpeg2Units();
        rig.Push(90000, units[0]);
        rig.Push(0, Concat({Picture(9, type), Slice(1, 0x55)}));
        for (size_t i = 1; i < units.size(); ++i)
            rig.Push(0, units[i]);
        rig.Finish();
        // The broken picture header is dropped; its slice joins the unit before it.
        ASSERT_EQ(units.size(), rig.out.size()) << type;
        // The picture coding extension that Picture() wrote behind the bad header is gone as well;
        // just the slice survives.
        EXPECT_EQ(Concat({units[0], Slice(1, 0x55)}), rig.out[0]->data);
    }
}

TEST(MpegVideo, ElementOverflowForgetsTheStream)
{
    ParserRig rig(3);
    auto* buffer = static_cast<CMpegVideoElementaryStreamPacketBuffer*>(rig.parser.get());
    std::vector<uint8_t> stream = Concat({SequenceHeader(4), SequenceExtension()});
    for (int i = 0; i < 8001; ++i)
        stream = Concat({stream, Gop()});
    rig.Push(90000, stream);
    EXPECT_EQ(3003, buffer->frameInterval());
    // This many elements are still held. One more header goes over the limit and clears the state,
    // which shows in the frame interval falling back to -1.
    EXPECT_EQ(8001u, buffer->elementCount());
    rig.Push(0, Gop());
    EXPECT_EQ(-1, buffer->frameInterval());
}

TEST(MpegElements, SequenceHeaderWithBothMatricesByteByByte)
{
    const std::vector<uint8_t> header = SequenceHeader(4, true, true);
    // 4 bytes of start code, 8 of fixed fields and 128 of matrices. The element is fed the last
    // 137, from the start code value on.
    ASSERT_EQ(3u + 137u, header.size());
    const std::vector<uint8_t> stream = Concat({header, StartCode(0xB8)});
    CVideoSequenceMpegData seq(0);
    bool done = false;
    size_t i = 3;
    for (; i < stream.size() && !done; ++i) {
        // The position counts within the pushed buffer, so it starts at zero for each one-byte
        // push.
        int64_t pos = 0;
        // The element reports completion only once it has seen the next start code's prefix, which
        // is why the stream has one appended.
        done = seq.PushMpegData(&stream[i], pos, 1);
        ASSERT_FALSE(seq.failed) << i;
    }
    ASSERT_TRUE(done);
    EXPECT_EQ(0, seq.mpeg2);
    EXPECT_EQ(240, seq.verticalSize);
    EXPECT_EQ(2997, seq.frameRate100);
    // The size includes the three prefix bytes that were never pushed, and the dump writes them
    // back. The following prefix is not counted.
    EXPECT_EQ(140, seq.GetMpegDataSize());
    std::vector<uint8_t> dump(140);
    int64_t offset = 0;
    EXPECT_EQ(140, seq.DumpMpegData(dump.data(), offset, 140));
    EXPECT_EQ(header, dump);
}

TEST(MpegElements, PrefixSplitBetweenPushesIsLeftOut)
{
    const std::vector<uint8_t> body = {0xB8, 0x00, 0x08, 0x00, 0x40};
    const struct {
        std::vector<std::vector<uint8_t>> pushes;
        // Counts the bytes of the next start code's prefix that arrived in earlier pushes than the
        // one completing it. In the third case two pushes add one zero each, giving 2; with
        // everything in one push it is 0.
        int overlap;
    } cases[] = {
        {{{0xB8, 0x00, 0x08, 0x00, 0x40, 0x00}, {0x00, 0x01, 0xB3}}, 1},
        {{{0xB8, 0x00, 0x08, 0x00, 0x40, 0x00, 0x00}, {0x01, 0xB3}}, 2},
        {{{0xB8, 0x00, 0x08, 0x00, 0x40, 0x00}, {0x00}, {0x01, 0xB3}}, 2},
        {{{0xB8, 0x00, 0x08, 0x00, 0x40, 0x00, 0x00, 0x01, 0xB3}}, 0},
    };
    for (const auto& c : cases) {
        CGopMpegData gop(0);
        bool done = false;
        int64_t pos = 0;
        for (const auto& push : c.pushes) {
            pos = 0;
            done = gop.PushMpegData(push.data(), pos, static_cast<int64_t>(push.size()));
            ASSERT_FALSE(gop.failed);
        }
        ASSERT_TRUE(done);
        EXPECT_EQ(c.overlap, gop.prefixOverlap);
        // The size is the same for each split: zeros first taken as data are given back once they
        // prove to be prefix.
        EXPECT_EQ(3 + 5, gop.GetMpegDataSize());
        std::vector<uint8_t> dump(8);
        int64_t offset = 0;
        gop.DumpMpegData(dump.data(), offset, 8);
        EXPECT_EQ(body, std::vector<uint8_t>(dump.begin() + 3, dump.end()));
    }
}

TEST(MpegElements, SyntaxChecks)
{
    // A group of pictures header with a one in its five zero bits fails.
    {
        // 0x41 differs from the valid 0x40 in its lowest bit, which is one of the five that must
        // be zero.
        const std::vector<uint8_t> bad = {0xB8, 0x00, 0x08, 0x00, 0x41, 0x00, 0x00, 0x01, 0x00};
        CGopMpegData gop(0);
        int64_t pos = 0;
        EXPECT_FALSE(gop.PushMpegData(bad.data(), pos, static_cast<int64_t>(bad.size())));
        EXPECT_TRUE(gop.failed);
    }
    // A header followed by bytes that are not a start code fails.
    {
        const std::vector<uint8_t> bad = {0xB8, 0x00, 0x08, 0x00, 0x40, 0x00, 0x02, 0x01};
        CGopMpegData gop(0);
        int64_t pos = 0;
        EXPECT_FALSE(gop.PushMpegData(bad.data(), pos, static_cast<int64_t>(bad.size())));
        EXPECT_TRUE(gop.failed);
    }
    // Motion-vector bits per picture type: a B picture reads 8, a P picture 4, an I none.
    for (int type : {1, 2, 3}) {
        // Without the coding extension the next start code directly follows the header, so a wrong
        // count of motion-vector bits would make the parse fail or end elsewhere.
        std::vector<uint8_t> pic = Concat({Picture(0, type, false), StartCode(0x01)});
        CPictureMpegData picture(0);
        int64_t pos = 3;
        EXPECT_TRUE(picture.PushMpegData(pic.data(), pos, static_cast<int64_t>(pic.size()))) << type;
        EXPECT_EQ(type, picture.pictureCodingType);
        EXPECT_EQ(static_cast<int64_t>(pic.size()) - 4, pos);
    }
    // A slice keeps the zero stuffing before the next start code.
    {
        const std::vector<uint8_t> slice = {0x01, 0x50, 0x12, 0x34, 0x80, 0x00, 0x00, 0x00, 0x00, 0x01, 0x01};
        CSliceMpegData s(0);
        int64_t pos = 0;
        EXPECT_TRUE(s.PushMpegData(slice.data(), pos, static_cast<int64_t>(slice.size())));
        // Four zeros precede the 01. The last two belong to the next prefix and the first two stay
        // in the slice, so it ends after 7 bytes.
        EXPECT_EQ(7, pos);
        EXPECT_EQ(3 + 7, s.GetMpegDataSize());
    }
}
