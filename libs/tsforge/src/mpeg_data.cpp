/*
 * Cuts MPEG-1/2 video syntax elements out of a byte stream that arrives in pieces of arbitrary
 * size. PushMpegData makes the new bytes readable through At, runs the subclass's Parse and then
 * stores the bytes that belong to the element. Parse is a state machine over m_stage built from
 * shared helpers: when a byte is missing it returns NeedMore, and the next push resumes at the
 * stage reached. m_idx, m_bit and m_zeros carry the position and the current run of zeros between
 * calls. Done means that the next element's prefix has been passed, so PushMpegData takes those
 * three bytes off again.
 */
#include "mpeg_data.h"

#include <cstring>
#include <new>

#include "log.h"

namespace tsforge {

// The element's bytes and the current push form one sequence: positions below m_base are
// stored, the others read from the push. A push that ends inside the element is stored
// whole, so positions stay valid for the next call.

int CMpegData::At(int64_t index) const
{
    if (index < m_base)
        return index >= 0 ? m_bytes[static_cast<size_t>(index)] : -1;
    const int64_t j = m_pushFrom + (index - m_base);
    return j < m_pushEnd ? m_push[j] : -1;
}

// The bytes are stored only after Parse has returned, so m_bytes keeps the size noted in m_base
// while At reads. A refused call (failed element, null data or bad range) leaves pos as it was.
bool CMpegData::PushMpegData(const uint8_t* data, int64_t& pos, int64_t end)
{
    if (failed || !data || pos < 0 || pos > end)
        return false;
    m_push = data;
    m_pushFrom = pos;
    m_pushEnd = end;
    m_base = static_cast<int64_t>(m_bytes.size());
    const Step step = Parse();
    m_push = nullptr;
    try {
        if (step == Step::Fail) {
            failed = true;
            // The position where Parse stopped, turned into an index of this push and clamped to
            // its range, since m_idx could refer to bytes stored earlier.
            const int64_t at = m_pushFrom + (m_idx - m_base);
            pos = at < m_pushFrom ? m_pushFrom : at > end ? end : at;
            return false;
        }
        if (step == Step::NeedMore) {
            if (m_bytes.size() + static_cast<size_t>(end - pos) > kMaxElementBytes) {
                TSF_LOG("MPEG video element above %zu bytes was dropped", kMaxElementBytes);
                failed = true;
                pos = end;
                return false;
            }
            m_bytes.insert(m_bytes.end(), data + pos, data + end);
            pos = end;
            return false;
        }
        // Complete: m_idx is the position right after the next prefix's 01.
        const int64_t after = m_pushFrom + (m_idx - m_base); // index in this push
        // The three prefix bytes end right before after. With after = 10 the element stops at 7,
        // where the prefix starts; with after = 3 the prefix opens the push and nothing is added.
        if (after >= 3) {
            const int64_t stop = after - 3;
            if (stop > pos)
                m_bytes.insert(m_bytes.end(), data + pos, data + stop);
            pos = stop;
            prefixOverlap = 0;
        } else {
            // The prefix began in an earlier push, and its first bytes were stored as part of the
            // element. With after = 1 only the 01 is in this push, so two stored zeros are cut
            // off; with after = 0 all three bytes are.
            prefixOverlap = static_cast<int8_t>(3 - after);
            m_bytes.resize(m_bytes.size() - static_cast<size_t>(prefixOverlap));
            pos = 0;
        }
        return true;
    } catch (const std::bad_alloc&) {
        TSF_LOG("out of memory: an MPEG video element was dropped");
        failed = true;
        pos = end;
        return false;
    }
}

int64_t CMpegData::GetMpegDataSize() const
{
    const int64_t prefix = (dataType == MPEG_DATA_RAW || dataType == MPEG_DATA_RAW_OTHER) ? 0 : 3;
    return prefix + static_cast<int64_t>(m_bytes.size());
}

// Writes all or nothing: if the element does not fit below capacity, 0 comes back and offset
// stays; otherwise offset moves past the bytes written.
int64_t CMpegData::DumpMpegData(uint8_t* dest, int64_t& offset, int64_t capacity) const
{
    const int64_t size = GetMpegDataSize();
    if (!dest || offset < 0 || offset + size > capacity)
        return 0;
    uint8_t* out = dest + offset;
    if (dataType != MPEG_DATA_RAW && dataType != MPEG_DATA_RAW_OTHER) {
        out[0] = 0;
        out[1] = 0;
        out[2] = 1;
        out += 3;
    }
    if (!m_bytes.empty())
        std::memcpy(out, m_bytes.data(), m_bytes.size());
    offset += size;
    return size;
}

// m_zeros outlives a NeedMore, so a run of zeros split over two pushes counts as one. On Fail
// m_idx stays on the offending byte, which PushMpegData reports through pos.
CMpegData::Step CMpegData::ExpectPrefix()
{
    for (;;) {
        const int b = At(m_idx);
        if (b < 0)
            return Step::NeedMore;
        if (b == 0) {
            ++m_zeros;
            ++m_idx;
            continue;
        }
        if (b == 1 && m_zeros >= 2) {
            m_zeros = 0;
            ++m_idx;
            return Step::Done;
        }
        m_zeros = 0;
        return Step::Fail;
    }
}

CMpegData::Step CMpegData::ScanPrefix()
{
    for (;;) {
        if (m_idx >= m_base) {
            // Fast path over the push: look for the 01 bytes only.
            const int64_t j = m_pushFrom + (m_idx - m_base);
            if (j >= m_pushEnd)
                return Step::NeedMore;
            const uint8_t* from = m_push + j;
            const size_t left = static_cast<size_t>(m_pushEnd - j);
            const void* hit = std::memchr(from, 0x01, left);
            const size_t k = hit ? static_cast<size_t>(static_cast<const uint8_t*>(hit) - from) : left;
            // Zeros right before position k (carried over from earlier bytes when all zero).
            int zeros = 0;
            for (size_t z = k; z > 0 && zeros < 2 && from[z - 1] == 0; --z)
                ++zeros;
            // Nothing but zeros lies before k in this stretch, so the run reaches back into
            // earlier bytes: one zero carried over and 00 01 here give k = 1 and zeros = 2, a
            // prefix.
            if (zeros == static_cast<int>(k))
                zeros += m_zeros;
            if (!hit) {
                m_zeros = zeros;
                m_idx += static_cast<int64_t>(left);
                return Step::NeedMore;
            }
            m_idx += static_cast<int64_t>(k) + 1;
            m_zeros = 0;
            if (zeros >= 2)
                return Step::Done;
            continue;
        }
        const int b = At(m_idx);
        ++m_idx;
        if (b == 0) {
            ++m_zeros;
        } else if (b == 1 && m_zeros >= 2) {
            m_zeros = 0;
            return Step::Done;
        } else {
            m_zeros = 0;
        }
    }
}

CMpegData::Step CMpegData::ReadBit(int& bit)
{
    const int b = At(m_bit >> 3);
    if (b < 0)
        return Step::NeedMore;
    // Bit 13 is in byte 1 at shift 2. m_bit moves only after a successful read, so a read that
    // returned NeedMore can be repeated.
    bit = (b >> (7 - (m_bit & 7))) & 1;
    ++m_bit;
    return Step::Done;
}

CMpegData::Step CMpegData::SkipBits(int64_t count)
{
    // Testing the byte of the last bit covers those before it: 8 bits from bit 14 end at bit 21,
    // in byte 2.
    if (At((m_bit + count - 1) >> 3) < 0)
        return Step::NeedMore;
    m_bit += count;
    return Step::Done;
}

CMpegData::Step CMpegData::SkipExtraInformation()
{
    for (;;) {
        // The flag is read again after a NeedMore, so the loop needs no stage of its own.
        const int64_t flag = m_bit;
        int bit = 0;
        Step st = ReadBit(bit);
        if (st != Step::Done || !bit)
            return st;
        if ((st = SkipBits(8)) != Step::Done) {
            m_bit = flag;
            return st;
        }
    }
}

// The even offsets from first test a value byte, the odd ones scan over a block. Without an
// extension the user data test follows on the same byte; without user data the element ends with
// m_idx still on the value byte of the next one.
CMpegData::Step CMpegData::OptionalExtensionAndUserData(int first)
{
    for (;;) {
        switch (m_stage - first) {
        case 0:
        case 2: {
            const int v = At(m_idx);
            if (v < 0)
                return Step::NeedMore;
            if (v != (m_stage == first ? 0xB5 : 0xB2)) {
                if (m_stage == first + 2)
                    return Step::Done;
                m_stage = first + 2;
                break;
            }
            ++m_idx;
            ++m_stage;
            break;
        }
        case 1:
        case 3: {
            const Step st = ScanPrefix();
            if (st != Step::Done)
                return st;
            // One user data block at most: the prefix just passed already belongs to the next
            // element, whatever its value.
            if (m_stage == first + 3)
                return Step::Done;
            m_stage = first + 2;
            break;
        }
        default:
            return Step::Fail;
        }
    }
}

// Sequence header with its extensions and user data (value 0xB3 at position 0).
CVideoSequenceMpegData::Step CVideoSequenceMpegData::Parse()
{
    static const int32_t kRates[9] = {-1, 2397, 2400, 2500, 2997, 3000, 5000, 5994, 6000};
    static const int kScalableBytes[4] = {2, 8, 2, 3};
    for (;;) {
        Step st = Step::Done;
        switch (m_stage) {
        case 0: { // fixed fields and the quantiser matrices
            // Once byte 8 is there, the lower positions read below are present too. Stage 0 may
            // run again after a NeedMore and then sets the same values.
            const int b8 = At(8);
            if (b8 < 0)
                return Step::NeedMore;
            verticalSize = static_cast<uint16_t>(((At(2) & 0x0F) << 8) | At(3));
            const int code = At(4) & 0x0F;
            frameRate100 = code >= 1 && code <= 8 ? kRates[code] : -1;
            // A matrix has 64 bytes. The intra matrix starts at the last bit of byte 8, which
            // moves the second flag to the last bit of byte 72. What follows the header is then at
            // 137 with both matrices (9 + 64 + 64), at 73 with one and at 9 with none.
            if (b8 & 0x02) {
                const int b72 = At(72);
                if (b72 < 0)
                    return Step::NeedMore;
                m_idx = (b72 & 0x01) ? 137 : 73;
            } else {
                m_idx = (b8 & 0x01) ? 73 : 9;
            }
            m_stage = 1;
            break;
        }
        case 1: // the next start code must follow the header
            if ((st = ExpectPrefix()) != Step::Done)
                return st;
            m_stage = 2;
            break;
        case 2: {
            const int v = At(m_idx);
            if (v < 0)
                return Step::NeedMore;
            if (mpeg2 < 0)
                mpeg2 = v == 0xB5 ? 1 : 0;
            if (mpeg2 == 0) {
                if (v != 0xB2)
                    return Step::Done;
                ++m_idx;
                m_stage = 3;
            } else {
                m_idx += 7; // value byte and the six bytes of the sequence extension
                m_stage = 4;
            }
            break;
        }
        case 3: // MPEG-1: one user data block, then the element ends
            return ScanPrefix();
        case 4:
            if ((st = ExpectPrefix()) != Step::Done)
                return st;
            m_stage = 5;
            break;
        case 5: { // MPEG-2: user data and extensions in any order
            const int v = At(m_idx);
            if (v < 0)
                return Step::NeedMore;
            if (v == 0xB2) {
                ++m_idx;
                m_stage = 6;
            } else if (v == 0xB5) {
                const int id = At(m_idx + 1);
                if (id < 0)
                    return Step::NeedMore;
                // Sequence display extension: its low bit announces three bytes of colour
                // description, hence 8 bytes instead of 5, plus the value byte.
                if ((id >> 4) == 2) {
                    m_idx += 1 + ((id & 0x01) ? 8 : 5);
                    m_stage = 4;
                } else if ((id >> 4) == 5) {
                    // Sequence scalable extension; mode 0 is data partitioning, which lengthens
                    // the slice header that CSliceMpeg2Data reads.
                    const int mode = (id >> 2) & 0x03;
                    if (mode == 0)
                        dataPartitioning = true;
                    m_idx += 1 + kScalableBytes[mode];
                    m_stage = 4;
                } else {
                    ++m_idx;
                    m_stage = 6;
                }
            } else {
                return Step::Done;
            }
            break;
        }
        case 6:
            if ((st = ScanPrefix()) != Step::Done)
                return st;
            m_stage = 5;
            break;
        default:
            return Step::Fail;
        }
    }
}

// Group of pictures header (value 0xB8).
CGopMpegData::Step CGopMpegData::Parse()
{
    for (;;) {
        Step st = Step::Done;
        switch (m_stage) {
        case 0: {
            const int b4 = At(4);
            if (b4 < 0)
                return Step::NeedMore;
            // The time code and two flags take 27 bits, bytes 1 to 3 and the top three bits of
            // byte 4; the low five bits are padding and have to be zero.
            if (b4 & 0x1F) {
                m_idx = 4;
                return Step::Fail;
            }
            m_idx = 5;
            m_stage = 1;
            break;
        }
        case 1:
            if ((st = ExpectPrefix()) != Step::Done)
                return st;
            m_stage = 2;
            break;
        case 2:
        case 3:
        case 4:
        case 5:
            return OptionalExtensionAndUserData(2);
        default:
            return Step::Fail;
        }
    }
}

// Picture header with its coding extension, further extensions and user data (value 0x00).
CPictureMpegData::Step CPictureMpegData::Parse()
{
    for (;;) {
        Step st = Step::Done;
        switch (m_stage) {
        case 0: {
            const int b2 = At(2);
            if (b2 < 0)
                return Step::NeedMore;
            pictureCodingType = static_cast<uint8_t>((b2 >> 3) & 0x07);
            if (pictureCodingType < 1 || pictureCodingType > 4) {
                m_idx = 2;
                return Step::Fail;
            }
            // vbv_delay ends at bit 3 of byte 4; then the motion-vector codes.
            m_bit = 4 * 8 + 5;
            // Type 2 has one group of 4 bits and type 3 has two, so the first extra_bit_picture is
            // at bit 37, 41 or 45.
            if (pictureCodingType == 2)
                m_bit += 4;
            else if (pictureCodingType == 3)
                m_bit += 8;
            m_stage = 1;
            break;
        }
        case 1: // extra_bit_picture loop
            if ((st = SkipExtraInformation()) != Step::Done)
                return st;
            m_stage = 3;
            break;
        case 3: { // the rest of the byte must be zero
            // m_bit is one past the closing 0 flag. With that flag at bit 37, byte is 4 and used
            // is 6, so the mask 0x03 tests the two bits left over.
            const int64_t byte = (m_bit - 1) >> 3;
            const int used = static_cast<int>(((m_bit - 1) & 7) + 1);
            const int b = At(byte);
            if (used < 8 && (b & ((1 << (8 - used)) - 1))) {
                m_idx = byte;
                return Step::Fail;
            }
            m_idx = byte + 1;
            m_stage = 4;
            break;
        }
        case 4:
            if ((st = ExpectPrefix()) != Step::Done)
                return st;
            m_stage = 5;
            break;
        case 5: {
            const int v = At(m_idx);
            if (v < 0)
                return Step::NeedMore;
            if (m_mpeg2 < 0)
                m_mpeg2 = v == 0xB5 ? 1 : 0;
            if (m_mpeg2 == 0) {
                m_stage = 10;
            } else {
                const int b = At(m_idx + 5); // composite_display_flag in bit 6
                if (b < 0)
                    return Step::NeedMore;
                m_idx += (b & 0x40) ? 8 : 6;
                m_stage = 20;
            }
            break;
        }
        case 10: // MPEG-1
        case 11:
        case 12:
        case 13:
            return OptionalExtensionAndUserData(10);
        case 20: // MPEG-2: after the picture coding extension
            if ((st = ExpectPrefix()) != Step::Done)
                return st;
            m_stage = 21;
            break;
        case 21: {
            const int v = At(m_idx);
            if (v < 0)
                return Step::NeedMore;
            // Extensions and user data may follow in any order and number; another value belongs
            // to the next element, and m_idx is already where Done needs it.
            if (v != 0xB2 && v != 0xB5)
                return Step::Done;
            ++m_idx;
            m_stage = 22;
            break;
        }
        case 22:
            if ((st = ScanPrefix()) != Step::Done)
                return st;
            m_stage = 21;
            break;
        default:
            return Step::Fail;
        }
    }
}

// MPEG-1 slice: quantizer_scale, extra information, then the data up to the next prefix.
CSequenceEndMpegData::Step CSequenceEndMpegData::Parse()
{
    if (m_stage == 0) {
        m_idx = 1;
        m_zeros = 0;
        m_stage = 1;
    }
    return ScanPrefix();
}

CSliceMpegData::Step CSliceMpegData::Parse()
{
    for (;;) {
        Step st = Step::Done;
        switch (m_stage) {
        case 0:
            m_bit = 8 + 5;
            m_stage = 1;
            break;
        case 1: // extra_bit_slice loop
            if ((st = SkipExtraInformation()) != Step::Done)
                return st;
            m_stage = 3;
            break;
        case 3:
            // m_bit - 1 is the closing flag. The scan starts at the byte holding it, since slice
            // data may begin in the same byte.
            m_idx = (m_bit - 1) >> 3;
            m_zeros = 0;
            m_stage = 4;
            break;
        case 4:
            return ScanPrefix();
        default:
            return Step::Fail;
        }
    }
}

// MPEG-2 slice: the optional header fields depend on the sequence.
CSliceMpeg2Data::Step CSliceMpeg2Data::Parse()
{
    for (;;) {
        Step st = Step::Done;
        int bit = 0;
        switch (m_stage) {
        case 0:
            // The position extension (3 bits) is there only above 2800 lines, the priority
            // breakpoint (7 bits) only with data partitioning: the flag is at bit 13 with neither
            // and at bit 23 with both.
            m_bit = 8 + (m_verticalSize > 2800 ? 3 : 0) + (m_dataPartitioning ? 7 : 0) + 5;
            m_stage = 1;
            break;
        case 1: // slice extension present?
            if ((st = ReadBit(bit)) != Step::Done)
                return st;
            // A 0 here is already the closing extra_bit_slice, so the extra information loop is
            // left out.
            m_stage = bit ? 2 : 5;
            break;
        case 2: // intra_slice and the reserved bits (the flag bit was read)
            if ((st = SkipBits(8)) != Step::Done)
                return st;
            m_stage = 3;
            break;
        case 3: // extra_bit_slice loop
            if ((st = SkipExtraInformation()) != Step::Done)
                return st;
            m_stage = 5;
            break;
        case 5:
            m_idx = (m_bit - 1) >> 3;
            m_zeros = 0;
            m_stage = 6;
            break;
        case 6:
            return ScanPrefix();
        default:
            return Step::Fail;
        }
    }
}

} // namespace tsforge
