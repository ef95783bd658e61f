// PES packet records, the parser interface behind every elementary stream, and the plain
// buffer that serves AAC in ADTS (its grouping rule is shared with the AC-3 buffer).
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "lock.h"

namespace tsforge {

// Largest payload of a non-video PES: PES_packet_length (16 bits) counts the payload plus the
// 8 bytes of optional header, so a grouped audio record closes before it would exceed this.
constexpr int64_t kMaxAudioPesPayload = 65535 - 8;

// One PES packet payload with its time values, as handed from a parser to the maker.
class CElementaryStreamPacket {
public:
    // Copies size bytes of data.
    CElementaryStreamPacket(int64_t t1, int64_t pts, int64_t t3, long size, const uint8_t* data,
                            int frameType, bool frameTypeParsed, bool keyFrame);
    // size bytes, contents not set; t3 = pts + 1, keyFrame = (frameType == 1).
    CElementaryStreamPacket(int64_t t1, int64_t pts, long size, int frameType);
    // Adopts the given bytes.
    CElementaryStreamPacket(int64_t t1, int64_t pts, std::vector<uint8_t>&& bytes, int frameType);
    virtual ~CElementaryStreamPacket() = default;

    void SetMpegFrameType(int type);
    // Appends size bytes and stores t3; false (record unchanged) when memory runs out.
    bool AppendData(int64_t t3, long size, const uint8_t* bytes);
    int64_t size() const { return static_cast<int64_t>(data.size()); }

    bool frameTypeParsed = false;
    bool keyFrame = false;
    int64_t t1 = 0;
    int64_t pts = 0;
    int64_t t3 = 0;
    std::vector<uint8_t> data;
    bool complete = false;
    int32_t frameType = 0; // 0 none, 1 I, 2 P, 3 B (MPEG video: picture_coding_type)
    int64_t duration = 0;  // 90 kHz
};

using EsPacketPtr = std::unique_ptr<CElementaryStreamPacket>;
using EsPacketList = std::vector<EsPacketPtr>;

// A parser of one elementary stream. PushEsData calls RestoreData and then OutputBuffer.
class CEsParser {
public:
    CEsParser(CNorvCriticalSection& lock, EsPacketList& output) : m_lock(lock), m_output(output) {}
    virtual ~CEsParser() = default;
    CEsParser(const CEsParser&) = delete;
    CEsParser& operator=(const CEsParser&) = delete;

    virtual bool RestoreData(int64_t t1, int64_t t2, int64_t t3, long size, const uint8_t* data) = 0;
    // The next finished record, or null.
    virtual EsPacketPtr FlushPesData(int64_t t1) = 0;
    virtual void ReleaseBuffer() {}
    // Moves every finished record to the maker's output list.
    virtual void OutputBuffer(int64_t t1);
    // End of the stream: what is held back for a later push becomes ready for FlushPesData.
    virtual void FinishStream() {}

    // Set when the maker has been stopped: the stream takes no more input.
    void MarkStopped() { m_stopped = true; }
    bool stopped() const { return m_stopped; }

protected:
    // Called under the guard before each record joins the output (stream reports).
    virtual void BeforeOutput() {}

    CNorvCriticalSection& m_lock;
    EsPacketList& m_output;
    bool m_stopped = false;
};

// Groups pushes whose PTS lies less than 4501 ticks after the open record's PTS; the first
// later push closes the record and gives it its duration. Shared by the plain and AC-3 buffers.
class PushGrouper {
public:
    bool Add(int64_t t1, int64_t t2, int64_t t3, long size, const uint8_t* data);
    EsPacketPtr TakeComplete();
    void Finish();
    void Clear() { m_pending.clear(); }
    const std::deque<EsPacketPtr>& pending() const { return m_pending; }

private:
    std::deque<EsPacketPtr> m_pending;
    int64_t m_lastDuration = 0;
    int64_t m_lastSize = 0; // bytes of the last closed record
};

// The plain buffer (AAC in ADTS): records are groups of whole pushes.
class CElementaryStreamPacketBuffer : public CEsParser {
public:
    CElementaryStreamPacketBuffer(uint32_t value, CNorvCriticalSection& lock, EsPacketList& output);

    bool RestoreData(int64_t t1, int64_t t2, int64_t t3, long size, const uint8_t* data) override;
    EsPacketPtr FlushPesData(int64_t t1) override;
    void ReleaseBuffer() override;
    void FinishStream() override;

    static void Release(EsPacketList& list) { list.clear(); }
    uint32_t value() const { return m_value; }
    const std::deque<EsPacketPtr>& pending() const { return m_grouper.pending(); }

private:
    uint32_t m_value;
    PushGrouper m_grouper;
};

} // namespace tsforge
