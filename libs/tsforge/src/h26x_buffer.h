// Access-unit buffers of H.264 (kind 1) and H.265 (kind 6): cut an Annex B byte stream, pushed
// in pieces of any length, into access units and tell each one's frame type.
#pragma once

#include <cstdint>
#include <deque>
#include <vector>
#include <memory>

#include "es_packet.h"
#include "memory_pool.h"
#include "tsforge_export.h"

namespace tsforge {

// Exported bit reader of the H.264 helpers: reading the data's very last bit fails as well.
TSFORGE_EXPORT bool ReadUEV(uint8_t* data, int size, int& bytePos, uint8_t& bitMask, int& value);
TSFORGE_EXPORT bool ReadU(uint8_t* data, int size, int& bytePos, uint8_t& bitMask, int bits,
                          int& value);
// Frame type of an H.264 unit (1 I, 2 P, 3 B) from its slice NAL units, the last one winning.
TSFORGE_EXPORT void GetH264SliceType(int& frameType, uint8_t* data, unsigned size, bool& idr,
                                     bool& aud);
TSFORGE_EXPORT bool ParseSliceTypeWithoutPartition(int& frameType, uint8_t* data, unsigned size);

// Frame type of a whole H.264 access unit: I for IDR pictures, otherwise B when any slice is
// B, P when any slice is P, I when every readable slice is I, P when none can be read.
int H264AccessUnitType(const uint8_t* data, size_t size);
// The same from the indexes of the unit's slice NAL headers (types 1 and 5), when the caller
// already found them; indexes outside the data are skipped.
int H264AccessUnitTypeOfSlices(const uint8_t* data, size_t size, const std::vector<size_t>& sliceHeads);

// Start-code scanner and unit assembly shared by both codecs.
class CAnnexBUnitBuffer : public CEsParser {
public:
    EsPacketPtr FlushPesData(int64_t t1) override;
    void ReleaseBuffer() override;
    void FinishStream() override;

    size_t finishedUnits() const { return m_accessUnits.size(); }
    // Units are copied into blocks from this pool when one is given (the maker's), which
    // must outlive the parser.
    void UseBlockPool(CByteBlockPool* pool) { m_blocks = pool; }
    bool unitOpen() const { return m_current != nullptr; }

    // Units larger than this are dropped (a stream without a usable boundary).
    static constexpr int64_t kMaxUnitBytes = 64 << 20;
    // The start-code search and the copy into the unit go through a push this many bytes at
    // a time.
    static constexpr long kScanBlock = 4096;
    // Unit records kept for reuse.
    static constexpr size_t kSpareUnits = 4;

protected:
    enum class Codec { H264, H265 };
    CAnnexBUnitBuffer(Codec codec, CNorvCriticalSection& lock, EsPacketList& output);

    void Scan(int64_t pts, long size, const uint8_t* data);
    virtual int UnitFrameType(const uint8_t* data, size_t size) = 0;

private:
    enum class State { Scan, Header, SecondHeaderByte, SliceByte };
    void Cut(int64_t boundary, int64_t pts, const uint8_t* data, long& segStart);
    void CloseCurrent();
    // expected: how many bytes from `bytes` on the unit is likely to take in this push.
    void AppendToCurrent(const uint8_t* bytes, long count, long expected);
    void RememberTail(const uint8_t* data, long size);

    Codec m_codec;
    CByteBlockPool* m_blocks = nullptr;
    std::deque<std::unique_ptr<CEsData>> m_accessUnits;
    std::unique_ptr<CEsData> m_current;
    // Records of units already handed on, kept with their lists' room for the next units.
    std::vector<std::unique_ptr<CEsData>> m_spareUnits;
    std::vector<size_t> m_sliceScratch; // a unit's slice headers, relative to its start
    bool m_currentHasSlice = false;
    bool m_delimiterSeen = false;
    State m_state = State::Scan;
    int m_nalType = 0; // H.265: type of the NAL unit whose header is being read
    uint32_t m_zeroRun = 0;
    int64_t m_candidateStart = 0;
    int64_t m_candidatePts = 0;
    int64_t m_candidateHead = 0; // H.264: stream offset of the slice header being read
    int64_t m_streamPos = 0; // bytes scanned so far
    uint8_t m_tail[8] = {};  // the last bytes of the stream, for start codes split by a push
    int m_tailLen = 0;
    int64_t m_pushStart = 0;
};

class CH264ElementaryStreamPacketBuffer : public CAnnexBUnitBuffer {
public:
    CH264ElementaryStreamPacketBuffer(CNorvCriticalSection& lock, EsPacketList& output);
    bool RestoreData(int64_t t1, int64_t t2, int64_t t3, long size, const uint8_t* data) override;

protected:
    int UnitFrameType(const uint8_t* data, size_t size) override;
};

class CH265ElementaryStreamPacketBuffer : public CAnnexBUnitBuffer {
public:
    CH265ElementaryStreamPacketBuffer(CNorvCriticalSection& lock, EsPacketList& output);
    bool RestoreData(int64_t t1, int64_t t2, int64_t t3, long size, const uint8_t* data) override;

    // Frame type of a whole unit (see H264AccessUnitType); remembers parameter sets.
    bool GetH265SliceType(int& frameType, const uint8_t* data, unsigned size, bool& irap, bool& aud);
    // Picture parameter set payload (after the two-byte NAL header).
    void ParseH265PPS(const uint8_t* data, int size);
    // Sequence parameter set payload: the picture size in coding tree blocks.
    void ParseH265SPS(const uint8_t* data, int size);
    // One slice segment (after the two-byte NAL header); false for a dependent segment or a
    // header that cannot be read.
    bool ParseH265SliceType(int nalType, const uint8_t* data, int size, int& frameType);

    bool dependentSliceSegmentsEnabled() const { return m_pps[m_lastPps].dependentSlices; }
    int numExtraSliceHeaderBits() const { return m_pps[m_lastPps].extraBits; }

protected:
    int UnitFrameType(const uint8_t* data, size_t size) override;

private:
    struct Pps {
        bool known = false;
        bool dependentSlices = false;
        int extraBits = 0;
        uint32_t sps = 0;
    };
    struct Sps {
        bool known = false;
        uint32_t addressBits = 0; // Ceil(Log2(PicSizeInCtbsY))
    };
    Pps m_pps[64];
    Sps m_sps[16];
    uint32_t m_lastPps = 0;
};

} // namespace tsforge
