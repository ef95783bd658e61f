// Syntax elements of an MPEG-1/2 video elementary stream: sequence header, group of pictures
// header, picture header and slice. The MPEG video buffer feeds each element the stream in
// pushes of any size; the element copies its bytes, checks the syntax as far as the buffer
// needs, and reports where it ends (where the next start-code prefix begins).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tsforge {

enum MPEG_DATA_TYPE : int32_t {
    MPEG_DATA_SEQUENCE = 0,
    MPEG_DATA_GOP = 1,
    MPEG_DATA_PICTURE = 2,
    MPEG_DATA_SLICE = 3,
    MPEG_DATA_RAW = 4,
    MPEG_DATA_RAW_OTHER = 5,
    MPEG_DATA_SEQUENCE_END = 6,
};

class CMpegData {
public:
    virtual ~CMpegData() = default;
    CMpegData(const CMpegData&) = delete;
    CMpegData& operator=(const CMpegData&) = delete;

    // Called first with pos at the element's start-code value byte, then with pos 0 for each
    // later push. false with `failed` clear: the push ended inside the element (pos = end);
    // false with `failed` set: drop the element (pos where it stopped); true: complete, pos at
    // the first byte of the next prefix in this push, or 0 with prefixOverlap prefix bytes
    // having been in earlier pushes.
    bool PushMpegData(const uint8_t* data, int64_t& pos, int64_t end);
    // The element's bytes with its 00 00 01 prefix.
    int64_t GetMpegDataSize() const;
    int64_t DumpMpegData(uint8_t* dest, int64_t& offset, int64_t capacity) const;

    MPEG_DATA_TYPE dataType;
    bool failed = false;
    int8_t prefixOverlap = 0;
    int64_t time;
    bool ptsFixed = false;

    // An element above this size is refused (a stream without start codes).
    static constexpr size_t kMaxElementBytes = 16u << 20;

protected:
    CMpegData(MPEG_DATA_TYPE type, int64_t time) : dataType(type), time(time) {}

    enum class Step { NeedMore, Done, Fail };
    // Advances over the element; Done leaves m_idx at the byte after the next prefix's 01.
    virtual Step Parse() = 0;

    // Byte at a position of the element (0 is the value byte), or -1 when not yet pushed.
    int At(int64_t index) const;
    // Zero or more 0x00 bytes, then 00 00 01 must follow at m_idx (anything else fails).
    Step ExpectPrefix();
    // Skips bytes up to and over the next 00 00 01.
    Step ScanPrefix();
    // Bit reading at m_bit (bit 0 is the most significant bit of the value byte).
    Step ReadBit(int& bit);
    Step SkipBits(int64_t count);
    // The extra information loop of picture and slice headers: while the flag bit at m_bit is 1,
    // eight bits of extra information follow. Done leaves m_bit after the closing 0 flag.
    Step SkipExtraInformation();
    // An optional extension block (value 0xB5), then an optional user data block (0xB2), each
    // running to the next prefix, and the element ends; stages `first` to `first + 3` mark the
    // progress. Done leaves m_idx as ScanPrefix does.
    Step OptionalExtensionAndUserData(int first);

    int m_stage = 0;
    int64_t m_idx = 0;
    int64_t m_bit = 0;
    int m_zeros = 0;

private:
    std::vector<uint8_t> m_bytes; // value byte onward, prefix of the next element excluded
    const uint8_t* m_push = nullptr;
    int64_t m_pushFrom = 0;
    int64_t m_pushEnd = 0;
    int64_t m_base = 0; // m_bytes.size() at the start of the current call
};

class CVideoSequenceMpegData : public CMpegData {
public:
    explicit CVideoSequenceMpegData(int64_t time) : CMpegData(MPEG_DATA_SEQUENCE, time) {}
    int32_t mpeg2 = -1;
    uint16_t verticalSize = 0;
    int32_t frameRate100 = -1;
    bool dataPartitioning = false;

protected:
    Step Parse() override;
};

class CGopMpegData : public CMpegData {
public:
    explicit CGopMpegData(int64_t time) : CMpegData(MPEG_DATA_GOP, time) {}

protected:
    Step Parse() override;
};

class CPictureMpegData : public CMpegData {
public:
    explicit CPictureMpegData(int64_t time) : CMpegData(MPEG_DATA_PICTURE, time) {}
    uint8_t pictureCodingType = 0;

protected:
    Step Parse() override;

private:
    int32_t m_mpeg2 = -1;
};

class CSliceMpegData : public CMpegData {
public:
    explicit CSliceMpegData(int64_t time) : CMpegData(MPEG_DATA_SLICE, time) {}

protected:
    Step Parse() override;
};

class CSliceMpeg2Data : public CMpegData {
public:
    CSliceMpeg2Data(int64_t time, uint16_t verticalSize, bool dataPartitioning)
        : CMpegData(MPEG_DATA_SLICE, time), m_verticalSize(verticalSize),
          m_dataPartitioning(dataPartitioning)
    {
    }

protected:
    Step Parse() override;

private:
    uint16_t m_verticalSize;
    bool m_dataPartitioning;
};

// A sequence end code: the value byte alone, kept so that the stream's end reaches the
// decoder; it belongs to the picture before it.
class CSequenceEndMpegData : public CMpegData {
public:
    explicit CSequenceEndMpegData(int64_t time) : CMpegData(MPEG_DATA_SEQUENCE_END, time) {}

protected:
    Step Parse() override;
};

} // namespace tsforge
