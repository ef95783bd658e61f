// Cuts one PES packet (a video frame or an audio record) into 188-byte TS packets, and the
// small record classes that travel with the muxer.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "memory_pool.h"
#include "output_data.h"
#include "tsforge_export.h"

namespace tsforge {

// Payload bytes into a packet (at most 184). A plain memcpy of this size was compiled to
// `rep movsq`, whose start-up cost outweighs the copy; 16-byte moves with an overlapping last
// one cost a few cycles.
inline void CopyPayload(uint8_t* dst, const uint8_t* src, size_t n)
{
#if defined(__SSE2__)
    if (n >= 16) {
        size_t k = 0;
        for (; k + 16 <= n; k += 16)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + k),
                             _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + k)));
        if (k < n)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + n - 16),
                             _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + n - 16)));
        return;
    }
#endif
    std::memcpy(dst, src, n);
}

// `count` packets of `pid` back to back at out, each a 4-byte header (payload only, the
// continuity counter counted on from cc) and 184 bytes of payload taken in turn from from.
void WritePayloadPackets(uint8_t* out, const uint8_t* from, int64_t count, int pid, uint8_t& cc);

// Writes a 27 MHz clock value as a PCR (33-bit base in 90 kHz, 9-bit extension) at out.
void WritePcr(uint8_t* out, int64_t pcr);

class CPacketizer {
public:
    // The payload is not copied: it must outlive the packetizer unless adopted with Adopt().
    CPacketizer(bool keyFrame, const uint8_t* payload, int64_t size, int pid, int streamId,
                int64_t pts, int64_t dts);
    void Adopt(std::vector<uint8_t>&& bytes);

    // One packet at out: 0, or -1 when the whole payload has been sent (nothing written).
    int64_t GenerateTs(int64_t pcr, uint8_t& continuityCounter, COutputData* chunk, uint8_t* out,
                       bool discontinuity);
    void GeneratePesHeader(bool twoStamps, uint8_t* out) const;
    // The packet GenerateTs writes when no PES header is pending, no PCR goes on it and 184
    // payload bytes or more are left: most of a frame's packets, written here inline. False
    // (nothing written) for any other packet.
    bool MiddlePacket(uint8_t& continuityCounter, uint8_t* out)
    {
        if (m_headerPending || m_size - m_bytesSent < 184)
            return false;
        out[0] = 0x47;
        out[1] = static_cast<uint8_t>((pid >> 8) & 0x1F);
        out[2] = static_cast<uint8_t>(pid);
        continuityCounter = static_cast<uint8_t>((continuityCounter + 1) & 0x0F);
        out[3] = static_cast<uint8_t>(0x10 | continuityCounter);
        CopyPayload(out + 4, m_payload + m_bytesSent, 184);
        m_bytesSent += 184;
        return true;
    }

    // How many packets MiddlePacket would write in a row from here.
    int64_t middlePacketsLeft() const { return m_headerPending ? 0 : (m_size - m_bytesSent) / 184; }
    // `count` (at most middlePacketsLeft()) such packets back to back at out.
    void MiddlePackets(uint8_t& continuityCounter, uint8_t* out, int64_t count)
    {
        WritePayloadPackets(out, m_payload + m_bytesSent, count, pid, continuityCounter);
        m_bytesSent += 184 * count;
    }

    int64_t remaining() const { return m_size - m_bytesSent; }
    int64_t payloadSize() const { return m_size; }
    int64_t bytesSent() const { return m_bytesSent; }

    bool keyFrame;
    bool ownsData = false;
    int64_t nextSendTime = 0; // audio scheduler, 27 MHz
    int64_t spacing = 0;
    int32_t pid;
    int32_t streamId;
    int64_t pts;
    int64_t dts; // -1: none

private:
    int64_t m_headerPending = 1;
    int64_t m_bytesSent = 0;
    const uint8_t* m_payload;
    int64_t m_size;
    std::vector<uint8_t> m_owned;
};

// One ready-made TS packet (the data-packet queue).
class TSFORGE_EXPORT CTsPacket {
public:
    explicit CTsPacket(CMemoryManager* pool = nullptr);
    virtual ~CTsPacket();
    CTsPacket(const CTsPacket&) = delete;
    CTsPacket& operator=(const CTsPacket&) = delete;

    // Places size payload bytes at the end of the packet, after the header and the adaptation
    // field, which grows by stuffing to fill the gap (one is made when there is none); writes
    // the sync byte and the adaptation_field_control bits. 0, or -1 with nothing changed when
    // the bytes do not fit beside the adaptation field or data is null.
    virtual int SetPalyload(uint8_t* data, uint32_t size);
    virtual void SetContinuityCount(uint8_t counter);
    virtual void SetPid(uint16_t pid);
    // Writes pcr (27 MHz ticks, modulo 2^33 x 300) into the adaptation field and sets or
    // clears its discontinuity_indicator: over the PCR it carries, or into stuffing with room
    // for one (at least 7 bytes and no other optional field). 0, or -1 with nothing changed.
    virtual int SetPcr(uint64_t pcr, bool discontinuity);
    // The PTS (or DTS) of the PES header that begins in this packet's payload, 90 kHz.
    // 0, or -1 with pts untouched when the packet begins no PES packet carrying one.
    virtual int GetPesPts(int64_t& pts);
    virtual int GetPesDts(int64_t& dts);
    // True for PID 0x1FFF (read from the packet bytes).
    virtual bool IsNullPacket();

    uint8_t* bytes() { return m_bytes; }
    uint16_t pid() const { return m_pid; }

    int64_t time = -1;
    uint8_t flag = 0;

private:
    uint8_t* m_bytes = nullptr;
    uint16_t m_pid = 0;
    [[maybe_unused]] bool m_first = false;  // construction flags, kept for the record's shape
    [[maybe_unused]] bool m_second = false;
    CMemoryManager* m_pool;
};

// Deletes every packet of the vector and empties it.
TSFORGE_EXPORT void FreeTsPacket(std::vector<CTsPacket*>& packets);

class TSFORGE_EXPORT CTsDataAnalyzer {
public:
    CTsDataAnalyzer() = default;
    ~CTsDataAnalyzer();
    int32_t value = -1;
    std::vector<CTsPacket*> packets;
};

// Packet counts of one group of pictures as the smooth maker records them.
class TSFORGE_EXPORT CMuxInfo {
public:
    CMuxInfo(int32_t video, int32_t audio, int32_t patPmt, int32_t pcr, int32_t null,
             int64_t duration)
        : video(video), audio(audio), patPmt(patPmt), pcr(pcr), null(null), duration(duration)
    {
    }
    int32_t GetUsedTsNum() const { return video + audio + patPmt + pcr; }

    int32_t video, audio, patPmt, pcr, null;
    int64_t duration;
};

} // namespace tsforge
