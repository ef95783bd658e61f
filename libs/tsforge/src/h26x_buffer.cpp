#include "h26x_buffer.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "bit_reader.h"
#include "log.h"

namespace tsforge {

// ---------------------------------------------------------------------------------------
// Exported H.264 helpers, reading the bytes as they stand.

namespace {

bool ReadBitAsStored(const uint8_t* data, int size, int& bytePos, uint8_t& bitMask, int& bit)
{
    if (!data || bytePos < 0 || bytePos >= size || bitMask == 0)
        return false;
    bit = (data[bytePos] & bitMask) ? 1 : 0;
    bitMask = static_cast<uint8_t>(bitMask >> 1);
    if (bitMask == 0) {
        bitMask = 0x80;
        ++bytePos;
        if (bytePos >= size)
            return false;
    }
    return true;
}

int MapH264SliceType(uint32_t sliceType)
{
    switch (sliceType) {
    case 2: case 4: case 7: case 9:
        return 1;
    case 0: case 3: case 5: case 8:
        return 2;
    case 1: case 6:
        return 3;
    default:
        return 0;
    }
}

// Combines the slice types of one picture into the picture's type.
struct PictureType {
    bool intraRefresh = false;
    bool anyI = false, anyP = false, anyB = false;
    void Add(int type)
    {
        anyI |= type == 1;
        anyP |= type == 2;
        anyB |= type == 3;
    }
    int Result() const
    {
        if (intraRefresh)
            return 1;
        if (anyB)
            return 3;
        if (anyP)
            return 2;
        if (anyI)
            return 1;
        return 2;
    }
};

} // namespace

bool ReadUEV(uint8_t* data, int size, int& bytePos, uint8_t& bitMask, int& value)
{
    int zeros = 0;
    int bit = 0;
    while (true) {
        if (!ReadBitAsStored(data, size, bytePos, bitMask, bit))
            return false;
        if (bit)
            break;
        if (++zeros > 30)
            return false;
    }
    int rest = 0;
    if (!ReadU(data, size, bytePos, bitMask, zeros, rest))
        return false;
    value = (1 << zeros) - 1 + rest;
    return true;
}

bool ReadU(uint8_t* data, int size, int& bytePos, uint8_t& bitMask, int bits, int& value)
{
    if (bits < 1) {
        value = 0;
        return true;
    }
    if (bits > 31)
        return false;
    int v = 0;
    for (int i = 0; i < bits; ++i) {
        int bit = 0;
        if (!ReadBitAsStored(data, size, bytePos, bitMask, bit))
            return false;
        v = (v << 1) | bit;
    }
    value = v;
    return true;
}

bool ParseSliceTypeWithoutPartition(int& frameType, uint8_t* data, unsigned size)
{
    if (!data || size > 0x7FFFFFFFu)
        return false;
    int pos = 0;
    uint8_t mask = 0x80;
    int firstMb = 0, sliceType = 0;
    if (!ReadUEV(data, static_cast<int>(size), pos, mask, firstMb))
        return false;
    if (!ReadUEV(data, static_cast<int>(size), pos, mask, sliceType) || sliceType > 9)
        return false;
    frameType = MapH264SliceType(static_cast<uint32_t>(sliceType));
    return true;
}

void GetH264SliceType(int& frameType, uint8_t* data, unsigned size, bool& idr, bool& aud)
{
    idr = false;
    aud = false;
    frameType = 2;
    if (!data)
        return;
    ForEachNalUnit(data, size, [&](size_t h) {
        const int nal = data[h] & 0x1F;
        if (nal == 9) {
            aud = true;
        } else if (nal == 5) {
            frameType = 1;
            idr = true;
        } else if (nal == 1 && h + 1 < size) {
            ParseSliceTypeWithoutPartition(frameType, data + h + 1,
                                           static_cast<unsigned>(size - h - 1));
        }
    });
}

namespace {
// One NAL unit of an access unit into the picture's type (h: index of its header byte).
void AddH264Unit(PictureType& picture, const uint8_t* data, size_t size, size_t h)
{
    const int nal = data[h] & 0x1F;
    if (nal == 5) {
        picture.intraRefresh = true;
    } else if (nal == 1 && h + 1 < size) {
        const size_t end = std::min(size, h + 1 + 64);
        uint8_t header[32];
        BitReader bits(header, UnescapeNalInto(data + h + 1, end - h - 1, header, sizeof header));
        uint32_t firstMb = 0, sliceType = 0;
        if (bits.Ue(firstMb) && bits.Ue(sliceType) && sliceType <= 9)
            picture.Add(MapH264SliceType(sliceType));
    }
}
} // namespace

int H264AccessUnitType(const uint8_t* data, size_t size)
{
    PictureType picture;
    ForEachNalUnit(data, size, [&](size_t h) { AddH264Unit(picture, data, size, h); });
    return picture.Result();
}

int H264AccessUnitTypeOfSlices(const uint8_t* data, size_t size, const std::vector<size_t>& sliceHeads)
{
    PictureType picture;
    for (const size_t h : sliceHeads)
        if (h < size)
            AddH264Unit(picture, data, size, h);
    return picture.Result();
}

// ---------------------------------------------------------------------------------------
// Start-code scanner shared by both codecs.
//
// Units are cut where a new access unit begins: at an access unit delimiter, at a parameter
// set, SEI or prefix NAL unit (H.265: VPS, SPS, PPS, prefix SEI and the reserved types that
// may begin a unit) after the unit's first slice, and at a slice that begins a new picture
// (H.264 first_mb_in_slice 0, H.265 first_slice_segment_in_pic_flag 1). Before the first
// delimiter the first such NAL unit opens the stream's first unit, so a stream whose first
// unit has no delimiter (x265 writes none there) and a stream without any are cut alike. A start
// code that straddles two pushes is handled on absolute stream offsets: the bytes it already
// left in the previous unit move to the new one, so records are the same whatever the push
// boundaries.

CAnnexBUnitBuffer::CAnnexBUnitBuffer(Codec codec, CNorvCriticalSection& lock, EsPacketList& output)
    : CEsParser(lock, output), m_codec(codec)
{
    m_spareUnits.reserve(kSpareUnits); // keeping a record then never allocates
}

void CAnnexBUnitBuffer::AppendToCurrent(const uint8_t* bytes, long count, long expected)
{
    if (!m_current || count <= 0)
        return;
    if (m_current->GetDataSize() + count > kMaxUnitBytes) {
        TSF_LOG("access unit above %lld bytes without a boundary was dropped",
                static_cast<long long>(kMaxUnitBytes));
        m_current.reset();
        return;
    }
    try {
        // A unit grows in one block (a used one from the pool when there is one), its bytes
        // appended as the scan passes them. When the block is short it takes room for what
        // the push still holds, which most often belongs to the same unit.
        auto& pieces = m_current->pieces;
        if (pieces.empty()) {
            CRawData piece;
            if (m_blocks)
                piece.data = m_blocks->Take();
            pieces.push_back(std::move(piece));
        }
        std::vector<uint8_t>& block = pieces.back().data;
        const size_t held = block.size();
        if (block.capacity() - held < static_cast<size_t>(count))
            block.reserve(std::max(held + static_cast<size_t>(std::max(count, expected)), 2 * held));
        block.insert(block.end(), bytes, bytes + count);
    } catch (const std::bad_alloc&) {
        TSF_LOG("out of memory: an access unit was dropped");
        m_current.reset();
    }
}

void CAnnexBUnitBuffer::CloseCurrent()
{
    if (!m_current)
        return;
    try {
        m_accessUnits.push_back(std::move(m_current));
    } catch (const std::bad_alloc&) {
        TSF_LOG("out of memory: an access unit was dropped");
    }
    m_current.reset();
}

void CAnnexBUnitBuffer::RememberTail(const uint8_t* data, long size)
{
    if (size >= 8) {
        std::memcpy(m_tail, data + size - 8, 8);
        m_tailLen = 8;
        return;
    }
    // Fewer than 8 new bytes: the last 8 of the old tail and the new bytes together.
    const int keep = std::min(m_tailLen, 8 - static_cast<int>(size));
    std::memmove(m_tail, m_tail + m_tailLen - keep, static_cast<size_t>(keep));
    std::memcpy(m_tail + keep, data, static_cast<size_t>(size));
    m_tailLen = keep + static_cast<int>(size);
}

void CAnnexBUnitBuffer::Cut(int64_t boundary, int64_t pts, const uint8_t* data, long& segStart)
{
    const int64_t index = boundary - m_pushStart; // negative: begins in an earlier push
    if (m_current) {
        if (index >= segStart)
            AppendToCurrent(data + segStart, static_cast<long>(index - segStart), static_cast<long>(index - segStart));
        else
            m_current->TrimTail(static_cast<size_t>(segStart - index));
    }
    CloseCurrent();
    try {
        if (m_spareUnits.empty()) {
            m_current = std::make_unique<CEsData>(pts);
        } else {
            m_current = std::move(m_spareUnits.back());
            m_spareUnits.pop_back();
            m_current->pts = pts;
        }
        m_current->start = boundary;
        if (index < 0) {
            const int carried = static_cast<int>(std::min<int64_t>(-index, m_tailLen));
            CRawData piece;
            if (m_blocks)
                piece.data = m_blocks->Take();
            piece.data.assign(m_tail + m_tailLen - carried, m_tail + m_tailLen);
            m_current->pieces.push_back(std::move(piece));
        }
    } catch (const std::bad_alloc&) {
        TSF_LOG("out of memory: an access unit was dropped");
        m_current.reset();
    }
    m_currentHasSlice = false;
    segStart = index > 0 ? static_cast<long>(index) : 0;
}

void CAnnexBUnitBuffer::Scan(int64_t pts, long size, const uint8_t* data)
{
    m_pushStart = m_streamPos;
    long segStart = 0;
    for (long i = 0; i < size; ++i) {
        if (m_state == State::Scan) {
            // Only a 0x01 byte behind two zeros (or near the push start or a block start,
            // where zeros before it may complete it) can end a start code: skip to the next
            // one, keeping the length of the zero run in front of it. The search goes a block
            // at a time, each block's bytes joining the unit while they are still in the
            // first-level cache (a second pass over the whole push read them from further
            // away); a block end is taken as a push end is, so the cuts are the same.
            const long limit = std::min(size, i + kScanBlock);
            const long k = i + static_cast<long>(FindStartCodeEnd(data + i, static_cast<size_t>(limit - i)));
            const bool hit = k < limit;
            long zeros = 0;
            while (k - zeros > i && data[k - zeros - 1] == 0)
                ++zeros;
            if (k - zeros == i)
                m_zeroRun += static_cast<uint32_t>(zeros); // the run began before i
            else
                m_zeroRun = static_cast<uint32_t>(zeros);
            if (m_zeroRun >= 16)
                m_zeroRun = 12 + (m_zeroRun - 12) % 4; // beyond 3 only the length modulo 4 matters
            if (!hit) {
                if (limit == size)
                    break;
                AppendToCurrent(data + segStart, limit - segStart, size - segStart);
                segStart = limit;
                i = limit - 1;
                continue;
            }
            i = k;
        }
        const uint8_t b = data[i];
        switch (m_state) {
        case State::Scan:
            if (b == 0) {
                ++m_zeroRun;
                if (m_zeroRun >= 16)
                    m_zeroRun -= 4; // only the run's length modulo 4 matters beyond 3
            } else if (b == 1 && m_zeroRun >= 2) {
                // H.264: a longer zero run ends in a four-byte start code. H.265 counts the
                // zeros in cycles of four, so a run of four (or 8, ...) zeros is no start code.
                const uint32_t run = m_codec == Codec::H264 ? std::min<uint32_t>(m_zeroRun, 3)
                                                            : m_zeroRun % 4;
                m_zeroRun = 0;
                if (run < 2)
                    break;
                m_candidateStart = m_pushStart + i + 1 - (run == 3 ? 4 : 3);
                m_state = State::Header;
            } else {
                m_zeroRun = 0;
            }
            break;
        case State::Header: {
            m_state = State::Scan;
            m_zeroRun = 0;
            if (m_codec == Codec::H264) {
                const int nal = b & 0x1F;
                if (b == 0x09) {
                    m_delimiterSeen = true;
                    Cut(m_candidateStart, pts, data, segStart);
                } else if (nal == 1 || nal == 5) {
                    m_candidatePts = pts;
                    m_candidateHead = m_pushStart + i;
                    m_state = State::SliceByte;
                } else if (nal == 6 || nal == 7 || nal == 8 || (nal >= 14 && nal <= 18)) {
                    if ((m_current && m_currentHasSlice) || (!m_current && !m_delimiterSeen))
                        Cut(m_candidateStart, pts, data, segStart);
                } else if (nal >= 2 && nal <= 4) {
                    m_currentHasSlice = true;
                }
            } else {
                m_nalType = (b >> 1) & 0x3F;
                m_state = State::SecondHeaderByte;
            }
            break;
        }
        case State::SecondHeaderByte: {
            // H.265: the NAL unit type is known after the first header byte; slices are
            // judged by the byte after the two-byte header.
            m_state = State::Scan;
            m_zeroRun = b == 0 ? 1 : 0;
            const int nal = m_nalType;
            if (nal == 35) {
                m_delimiterSeen = true;
                Cut(m_candidateStart, pts, data, segStart);
            } else if (nal < 32) {
                m_candidatePts = pts;
                m_state = State::SliceByte;
            } else if (nal == 32 || nal == 33 || nal == 34 || nal == 39 || (nal >= 41 && nal <= 44) ||
                       (nal >= 48 && nal <= 55)) {
                if ((m_current && m_currentHasSlice) || (!m_current && !m_delimiterSeen))
                    Cut(m_candidateStart, pts, data, segStart);
            }
            break;
        }
        case State::SliceByte:
            m_state = State::Scan;
            if ((b & 0x80) &&
                ((m_current && m_currentHasSlice) || (!m_current && !m_delimiterSeen)))
                Cut(m_candidateStart, m_candidatePts, data, segStart);
            m_currentHasSlice = true;
            m_zeroRun = b == 0 ? 1 : 0;
            if (m_codec == Codec::H264 && m_current) {
                try {
                    m_current->sliceHeads.push_back(m_candidateHead);
                } catch (const std::bad_alloc&) {
                    m_current->sliceHeads.clear();
                    m_current->sliceHeads.push_back(-1); // unknown: the type comes from a scan
                }
            }
            break;
        }
    }
    if (m_current && segStart < size)
        AppendToCurrent(data + segStart, size - segStart, size - segStart);
    m_streamPos += size;
    RememberTail(data, size);
}

EsPacketPtr CAnnexBUnitBuffer::FlushPesData(int64_t t1)
{
    if (m_accessUnits.empty())
        return nullptr;
    std::unique_ptr<CEsData> unit = std::move(m_accessUnits.front());
    m_accessUnits.pop_front();
    try {
        std::vector<uint8_t> bytes;
        if (unit->pieces.size() == 1) {
            bytes = std::move(unit->pieces.front().data);
        } else {
            if (m_blocks)
                bytes = m_blocks->Take();
            bytes.reserve(static_cast<size_t>(unit->GetDataSize()));
            for (const CRawData& piece : unit->pieces)
                bytes.insert(bytes.end(), piece.data.begin(), piece.data.end());
        }
        int type;
        const auto& heads = unit->sliceHeads;
        if (m_codec == Codec::H264 && !(heads.size() == 1 && heads.front() < 0)) {
            m_sliceScratch.clear();
            for (const int64_t h : heads)
                if (h >= unit->start)
                    m_sliceScratch.push_back(static_cast<size_t>(h - unit->start));
            type = H264AccessUnitTypeOfSlices(bytes.data(), bytes.size(), m_sliceScratch);
        } else {
            type = UnitFrameType(bytes.data(), bytes.size());
        }
        auto record = std::make_unique<CElementaryStreamPacket>(t1, unit->pts, std::move(bytes), type);
        record->frameTypeParsed = true;
        if (m_spareUnits.size() < kSpareUnits) {
            unit->pieces.clear();
            unit->sliceHeads.clear();
            unit->frameType = -1;
            unit->start = 0;
            m_spareUnits.push_back(std::move(unit));
        }
        return record;
    } catch (const std::bad_alloc&) {
        TSF_LOG("out of memory: an access unit was dropped");
        return nullptr;
    }
}

void CAnnexBUnitBuffer::ReleaseBuffer()
{
    m_accessUnits.clear();
    m_current.reset();
}

void CAnnexBUnitBuffer::FinishStream()
{
    CloseCurrent();
}

// ---------------------------------------------------------------------------------------

CH264ElementaryStreamPacketBuffer::CH264ElementaryStreamPacketBuffer(CNorvCriticalSection& lock,
                                                                     EsPacketList& output)
    : CAnnexBUnitBuffer(Codec::H264, lock, output)
{
}

bool CH264ElementaryStreamPacketBuffer::RestoreData(int64_t, int64_t t2, int64_t, long size,
                                                    const uint8_t* data)
{
    if (size > 0 && data)
        Scan(t2, size, data);
    return true;
}

int CH264ElementaryStreamPacketBuffer::UnitFrameType(const uint8_t* data, size_t size)
{
    return H264AccessUnitType(data, size);
}

CH265ElementaryStreamPacketBuffer::CH265ElementaryStreamPacketBuffer(CNorvCriticalSection& lock,
                                                                     EsPacketList& output)
    : CAnnexBUnitBuffer(Codec::H265, lock, output)
{
}

bool CH265ElementaryStreamPacketBuffer::RestoreData(int64_t, int64_t t2, int64_t, long size,
                                                    const uint8_t* data)
{
    if (size > 0 && !data)
        return false;
    if (size > 0)
        Scan(t2, size, data);
    return true;
}

int CH265ElementaryStreamPacketBuffer::UnitFrameType(const uint8_t* data, size_t size)
{
    int type = 2;
    bool irap = false, aud = false;
    GetH265SliceType(type, data, static_cast<unsigned>(std::min<size_t>(size, 0x7FFFFFFF)), irap, aud);
    return type;
}

bool CH265ElementaryStreamPacketBuffer::GetH265SliceType(int& frameType, const uint8_t* data,
                                                         unsigned size, bool& irap, bool& aud)
{
    irap = false;
    aud = false;
    frameType = 2;
    if (!data)
        return false;
    PictureType picture;
    ForEachNalUnit(data, size, [&](size_t h) {
        const int nal = data[h] >> 1;
        const size_t payload = h + 2;
        const int count = payload < size ? static_cast<int>(std::min<size_t>(size - payload, 1 << 20)) : 0;
        if ((nal <= 9 || (nal >= 16 && nal <= 18) || nal == 21) && count > 0) {
            int type = 0;
            if (ParseH265SliceType(nal, data + payload, count, type))
                picture.Add(type);
        } else if (nal == 19 || nal == 20) {
            picture.intraRefresh = true;
            irap = true;
        } else if (nal == 33 && count > 0) {
            ParseH265SPS(data + payload, count);
        } else if (nal == 34 && count > 0) {
            ParseH265PPS(data + payload, count);
        } else if (nal == 35) {
            aud = true;
        }
    });
    frameType = picture.Result();
    return true;
}

void CH265ElementaryStreamPacketBuffer::ParseH265PPS(const uint8_t* data, int size)
{
    if (!data || size <= 0)
        return;
    const std::vector<uint8_t> rbsp = UnescapeNal(data, static_cast<size_t>(size), 16);
    BitReader bits(rbsp.data(), rbsp.size());
    uint32_t ppsId = 0, spsId = 0, dependent = 0, outputFlag = 0, extra = 0;
    if (!bits.Ue(ppsId) || ppsId > 63 || !bits.Ue(spsId) || spsId > 15)
        return;
    Pps& pps = m_pps[ppsId];
    pps.sps = spsId;
    m_lastPps = ppsId;
    if (!bits.Bit(dependent))
        return;
    pps.dependentSlices = dependent != 0;
    if (!bits.Bit(outputFlag) || !bits.Bits(3, extra))
        return;
    pps.extraBits = static_cast<int>(extra);
    pps.known = true;
}

void CH265ElementaryStreamPacketBuffer::ParseH265SPS(const uint8_t* data, int size)
{
    if (!data || size <= 0)
        return;
    const std::vector<uint8_t> rbsp = UnescapeNal(data, static_cast<size_t>(size), 256);
    BitReader bits(rbsp.data(), rbsp.size());
    uint32_t vps = 0, maxSubLayers = 0, nesting = 0;
    if (!bits.Bits(4, vps) || !bits.Bits(3, maxSubLayers) || !bits.Bit(nesting))
        return;
    // profile_tier_level: general profile (88 bits) and level (8 bits), then sub-layers.
    if (!bits.Skip(96))
        return;
    bool profilePresent[8] = {}, levelPresent[8] = {};
    for (uint32_t i = 0; i < maxSubLayers; ++i) {
        uint32_t p = 0, l = 0;
        if (!bits.Bit(p) || !bits.Bit(l))
            return;
        profilePresent[i] = p;
        levelPresent[i] = l;
    }
    if (maxSubLayers > 0 && !bits.Skip(2 * (8 - maxSubLayers)))
        return;
    for (uint32_t i = 0; i < maxSubLayers; ++i) {
        if ((profilePresent[i] && !bits.Skip(88)) || (levelPresent[i] && !bits.Skip(8)))
            return;
    }
    uint32_t spsId = 0, chroma = 0, separate = 0, width = 0, height = 0, window = 0, v = 0;
    if (!bits.Ue(spsId) || spsId > 15 || !bits.Ue(chroma))
        return;
    if (chroma == 3 && !bits.Bit(separate))
        return;
    if (!bits.Ue(width) || !bits.Ue(height) || !bits.Bit(window))
        return;
    for (int i = 0; window && i < 4; ++i)
        if (!bits.Ue(v))
            return;
    uint32_t depthLuma = 0, depthChroma = 0, pocBits = 0, orderingInfo = 0;
    if (!bits.Ue(depthLuma) || !bits.Ue(depthChroma) || !bits.Ue(pocBits) || !bits.Bit(orderingInfo))
        return;
    for (uint32_t i = orderingInfo ? 0 : maxSubLayers; i <= maxSubLayers; ++i)
        for (int k = 0; k < 3; ++k)
            if (!bits.Ue(v))
                return;
    uint32_t minCbMinus3 = 0, diffMaxMin = 0;
    if (!bits.Ue(minCbMinus3) || !bits.Ue(diffMaxMin))
        return;
    const uint32_t ctbLog2 = minCbMinus3 + 3 + diffMaxMin;
    if (ctbLog2 > 7 || width == 0 || height == 0 || width > 65536 || height > 65536)
        return;
    const uint64_t ctb = uint64_t(1) << ctbLog2;
    const uint64_t ctbs = ((width + ctb - 1) / ctb) * ((height + ctb - 1) / ctb);
    uint32_t addressBits = 0;
    while ((uint64_t(1) << addressBits) < ctbs)
        ++addressBits;
    m_sps[spsId].known = true;
    m_sps[spsId].addressBits = addressBits;
}

bool CH265ElementaryStreamPacketBuffer::ParseH265SliceType(int nalType, const uint8_t* data,
                                                           int size, int& frameType)
{
    if (!data || size <= 0)
        return false;
    const std::vector<uint8_t> rbsp = UnescapeNal(data, static_cast<size_t>(size), 64);
    BitReader bits(rbsp.data(), rbsp.size());
    uint32_t first = 0, ppsId = 0;
    if (!bits.Bit(first))
        return false;
    if ((nalType & ~7) == 16 && !bits.Skip(1))
        return false;
    if (!bits.Ue(ppsId) || ppsId > 63)
        return false;
    const Pps& pps = m_pps[ppsId];
    if (!first) {
        if (pps.dependentSlices) {
            uint32_t dependent = 0;
            if (!bits.Bit(dependent) || dependent)
                return false; // a dependent segment carries no slice type of its own
        }
        const Sps& sps = m_sps[pps.sps];
        if (!pps.known || !sps.known || !bits.Skip(sps.addressBits))
            return false;
    }
    uint32_t sliceType = 0;
    if (!bits.Skip(static_cast<size_t>(pps.extraBits)) || !bits.Ue(sliceType))
        return false;
    frameType = sliceType == 2 ? 1 : sliceType == 1 ? 2 : sliceType == 0 ? 3 : 0;
    return true;
}

} // namespace tsforge
