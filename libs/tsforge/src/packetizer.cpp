/*
 * Cuts PES payloads into 188-byte transport packets and edits or reads single ready-made ones.
 * CPacketizer walks its payload with m_bytesSent: the first GenerateTs call also places the PES
 * header, and an end too short for a packet is padded through the adaptation field. The caller
 * owns the continuity counter, which is raised before each packet and so holds the last value
 * used. On a fresh CTsPacket, SetPalyload comes before SetPcr, because its stuffing makes the
 * adaptation field that the PCR needs.
 */
#include "packetizer.h"

#include <cstdlib>
#include <cstring>
#include <new>

#if defined(__x86_64__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tsforge {

namespace {
constexpr int64_t kPcrWrap = (int64_t(1) << 33) * 300;

// Spreads the low 33 bits of the stamp over five bytes in groups of 3, 15 and 15, each followed by
// a marker bit of 1. Prefix 2 and stamp 90000 give 21 00 05 BF 21. The mask also wraps negative or
// larger stamps.
void WriteStamp(uint8_t* out, int prefix, int64_t stamp)
{
    const uint64_t ts = static_cast<uint64_t>(stamp) & ((uint64_t(1) << 33) - 1);
    out[0] = static_cast<uint8_t>((prefix << 4) | ((ts >> 29) & 0x0E) | 0x01);
    out[1] = static_cast<uint8_t>(ts >> 22);
    out[2] = static_cast<uint8_t>(((ts >> 14) & 0xFE) | 0x01);
    out[3] = static_cast<uint8_t>(ts >> 7);
    out[4] = static_cast<uint8_t>(((ts << 1) & 0xFE) | 0x01);
}
} // namespace

namespace {
#if defined(__x86_64__)
// The payload in six 32-byte moves, the last overlapping the fifth.
__attribute__((target("avx2"))) void WritePayloadPackets_avx2(uint8_t* out, const uint8_t* from, int64_t count,
                                                              uint32_t header, uint8_t& cc)
{
    uint32_t c = cc;
    for (int64_t i = 0; i < count; ++i, out += 188, from += 184) {
        c = (c + 1) & 0x0F;
        // x86 stores the low byte first, so the sync byte sits lowest and the counter byte
        // highest. PID 0x100 with counter 5 gives 0x15000147, stored as 47 01 00 15.
        const uint32_t h = header | ((0x10 | c) << 24);
        std::memcpy(out, &h, 4);
        uint8_t* d = out + 4;
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + 32));
        const __m256i e = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + 64));
        const __m256i f = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + 96));
        const __m256i g = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + 128));
        // Starting at 152 makes this move end exactly at 184; a sixth move at 160 would read and
        // write 8 bytes too far.
        const __m256i t = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + 152));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d), a);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + 32), b);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + 64), e);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + 96), f);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + 128), g);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + 152), t);
    }
    cc = static_cast<uint8_t>(c);
}

bool HaveAvx2()
{
    static const bool have = __builtin_cpu_supports("avx2");
    return have;
}
#endif
} // namespace

void WritePayloadPackets(uint8_t* out, const uint8_t* from, int64_t count, int pid, uint8_t& cc)
{
    const uint8_t b1 = static_cast<uint8_t>((pid >> 8) & 0x1F);
    const uint8_t b2 = static_cast<uint8_t>(pid);
#if defined(__x86_64__)
    if (HaveAvx2()) {
        WritePayloadPackets_avx2(out, from, count, 0x47u | (uint32_t(b1) << 8) | (uint32_t(b2) << 16), cc);
        return;
    }
#endif
    for (int64_t i = 0; i < count; ++i, out += 188, from += 184) {
        cc = static_cast<uint8_t>((cc + 1) & 0x0F);
        out[0] = 0x47;
        out[1] = b1;
        out[2] = b2;
        out[3] = static_cast<uint8_t>(0x10 | cc);
        CopyPayload(out + 4, from, 184);
    }
}

void WritePcr(uint8_t* out, int64_t pcr)
{
    // The remainder keeps the sign of pcr, so a negative clock is lifted into range: -1 becomes
    // kPcrWrap - 1. As an example, 27000001 splits into base 90000 and extension 1 and is written
    // as 00 00 AF C8 7E 01.
    int64_t v = pcr % kPcrWrap;
    if (v < 0)
        v += kPcrWrap;
    const uint64_t base = static_cast<uint64_t>(v / 300);
    const uint32_t ext = static_cast<uint32_t>(v % 300);
    out[0] = static_cast<uint8_t>(base >> 25);
    out[1] = static_cast<uint8_t>(base >> 17);
    out[2] = static_cast<uint8_t>(base >> 9);
    out[3] = static_cast<uint8_t>(base >> 1);
    out[4] = static_cast<uint8_t>(((base & 1) << 7) | 0x7E | (ext >> 8));
    out[5] = static_cast<uint8_t>(ext);
}

CPacketizer::CPacketizer(bool keyFrame, const uint8_t* payload, int64_t size, int pid,
                         int streamId, int64_t pts, int64_t dts)
    : keyFrame(keyFrame), pid(pid), streamId(streamId), pts(pts), dts(dts), m_payload(payload),
      m_size(payload ? size : 0)
{
}

void CPacketizer::Adopt(std::vector<uint8_t>&& bytes)
{
    m_owned = std::move(bytes);
    // Taken after the move, so that it points into the vector this object now owns. The send
    // position and the pending header are not reset.
    m_payload = m_owned.data();
    m_size = static_cast<int64_t>(m_owned.size());
    ownsData = true;
}

void CPacketizer::GeneratePesHeader(bool twoStamps, uint8_t* out) const
{
    out[0] = 0x00;
    out[1] = 0x00;
    out[2] = 0x01;
    out[3] = static_cast<uint8_t>(streamId);
    int64_t length = 0;
    // Video stream ids keep a length of 0, which transport streams allow for video of open length.
    if (streamId < 0xE0 || streamId > 0xEF) {
        length = m_size + 8;
        if (length > 0xFFFF)
            length = 0; // cannot be told in 16 bits (the parsers keep records below this)
    }
    out[4] = static_cast<uint8_t>(length >> 8);
    out[5] = static_cast<uint8_t>(length);
    out[6] = 0x85;
    if (twoStamps) {
        // The header takes 9 + 10 = 19 bytes with both stamps and 9 + 5 = 14 with one. GenerateTs
        // places the payload by the same two sizes in h, so they must change together.
        out[7] = 0xC0;
        out[8] = 10;
        WriteStamp(out + 9, 0x3, pts);
        WriteStamp(out + 14, 0x1, dts);
    } else {
        out[7] = 0x80;
        out[8] = 5;
        WriteStamp(out + 9, 0x2, pts);
    }
}

int64_t CPacketizer::GenerateTs(int64_t pcr, uint8_t& cc, COutputData* chunk, uint8_t* out,
                                bool discontinuity)
{
    out[0] = 0x47;
    out[2] = static_cast<uint8_t>(pid);
    int64_t h = 0;
    bool twoStamps = false;
    if (m_headerPending) {
        h = 14;
        if (dts != -1) {
            // Cutting the difference to 32 bits keeps it small across the 33-bit wrap: dts = 2^33
            // - 20 and pts = 10 give -30. Stamps less than 2 ticks apart count as equal, and only
            // the PTS is sent.
            const int32_t diff = static_cast<int32_t>(static_cast<uint32_t>(dts - pts));
            if (std::abs(static_cast<int64_t>(diff)) >= 2) {
                h = 19;
                twoStamps = true;
            }
        }
        // A chunk keeps the PTS of the first PES packet that begins in it; later ones leave it
        // alone.
        if (chunk && chunk->secondTime == -1)
            chunk->secondTime = pts;
    }
    if (m_bytesSent >= m_size)
        return -1;
    out[1] = static_cast<uint8_t>(((pid >> 8) & 0x1F) | (m_headerPending ? 0x40 : 0));
    const int64_t left = m_size - m_bytesSent;
    const int64_t need = h + left;
    // A PCR costs 8 bytes: the field's length byte, its flags and six bytes of clock.
    const int64_t room = pcr == -1 ? 184 : 176;
    cc = static_cast<uint8_t>((cc + 1) & 0x0F);
    const uint8_t afFlags = static_cast<uint8_t>((discontinuity ? 0x80 : 0) |
                                                 (m_headerPending ? 0x40 : 0));
    // A 1000-byte payload with one stamp and no PCR needs 1014 bytes. The first packet takes 14 +
    // 170, the next four 184 each, and the remaining 94 bytes go to the padded branch below.
    if (need >= room) {
        int64_t at = 4;
        if (pcr == -1) {
            out[3] = static_cast<uint8_t>(0x10 | cc);
        } else {
            out[3] = static_cast<uint8_t>(0x30 | cc);
            out[4] = 7;
            out[5] = static_cast<uint8_t>(0x10 | afFlags);
            WritePcr(out + 6, pcr);
            at = 12;
        }
        if (m_headerPending) {
            GeneratePesHeader(twoStamps, out + at);
            at += h;
        }
        const int64_t n = 188 - at;
        if (n == 184) // most packets: a copy of known length, unrolled
            CopyPayload(out + 4, m_payload + m_bytesSent, 184);
        else
            CopyPayload(out + at, m_payload + m_bytesSent, static_cast<size_t>(n));
        m_bytesSent += n;
    } else {
        out[3] = static_cast<uint8_t>(0x30 | cc);
        // The length byte itself is not counted, hence 183. For need = 94 it is 89, and the
        // payload starts at 4 + 1 + 89 = 94. For need = 183 it is 0 and the field is that one
        // byte, without flags.
        out[4] = static_cast<uint8_t>(183 - need);
        if (pcr == -1) {
            if (out[4] > 0) {
                out[5] = afFlags;
                std::memset(out + 6, 0xFF, static_cast<size_t>(out[4] - 1));
            }
        } else {
            out[5] = static_cast<uint8_t>(0x10 | afFlags);
            WritePcr(out + 6, pcr);
            std::memset(out + 12, 0xFF, static_cast<size_t>(176 - need));
        }
        if (m_headerPending)
            GeneratePesHeader(twoStamps, out + 188 - need);
        CopyPayload(out + 188 - left, m_payload + m_bytesSent, static_cast<size_t>(left));
        m_bytesSent = m_size;
    }
    m_headerPending = 0;
    return 0;
}

CTsPacket::CTsPacket(CMemoryManager* pool) : m_pool(pool)
{
    // A missing pool, or one that yields no block, falls back to the heap; the null m_pool then
    // tells the destructor to use delete[]. The pool is not owned and must outlive the packet.
    if (!m_pool || !m_pool->GetFreeMemory(&m_bytes, 188)) {
        m_pool = nullptr;
        m_bytes = new uint8_t[188];
    }
    std::memset(m_bytes, 0, 188);
}

CTsPacket::~CTsPacket()
{
    if (m_pool)
        m_pool->FreeMemory(m_bytes);
    else
        delete[] m_bytes;
}

namespace {

constexpr uint16_t kNullPid = 0x1FFF;

// Where the payload begins (after the header and the adaptation field), or -1 when the
// adaptation field runs past the packet.
int PayloadOffset(const uint8_t* p)
{
    if (!(p[3] & 0x20))
        return 4;
    const int at = 5 + p[4];
    // 188 is allowed: the field then fills the packet and no payload byte follows.
    return at <= 188 ? at : -1;
}

int64_t ReadStamp(const uint8_t* t)
{
    // The reverse of WriteStamp: 21 00 05 BF 21 gives 65536 + 24448 + 16 = 90000. Prefix and
    // marker bits are dropped without a check.
    return (int64_t(t[0] & 0x0E) << 29) | (int64_t(t[1]) << 22) | (int64_t(t[2] & 0xFE) << 14) |
           (int64_t(t[3]) << 7) | (t[4] >> 1);
}

// The PES header at the start of the packet's payload: its PTS_DTS_flags, or -1 when the
// packet begins no PES packet with the optional header (ISO/IEC 13818-1 2.4.3.6).
int PesStampFlags(const uint8_t* p, int& at)
{
    if (!(p[1] & 0x40) || !(p[3] & 0x10))
        return -1;
    at = PayloadOffset(p);
    // The fixed part of the header is nine bytes and must lie wholly in this packet; the callers
    // check the room for the stamps themselves.
    if (at < 0 || at + 9 > 188)
        return -1;
    const uint8_t* pes = p + at;
    if (pes[0] != 0 || pes[1] != 0 || pes[2] != 1)
        return -1;
    switch (pes[3]) {
    case 0xBC: case 0xBE: case 0xBF: case 0xF0: case 0xF1: case 0xF2: case 0xF8: case 0xFF:
        return -1; // stream ids without the optional header
    default:
        break;
    }
    if ((pes[6] & 0xC0) != 0x80)
        return -1;
    // 2 means a PTS alone, 3 a PTS followed by a DTS; the callers turn down other values.
    return pes[7] >> 6;
}

} // namespace

int CTsPacket::SetPalyload(uint8_t* data, uint32_t size)
{
    uint8_t* p = m_bytes;
    const bool hasField = p[3] & 0x20;
    const int fieldBytes = hasField ? 1 + p[4] : 0; // the adaptation field, length byte included
    const int room = 184 - fieldBytes;
    // Everything is checked before the first write, so a refused call leaves the packet as it was.
    if ((!data && size > 0) || room < 0 || size > static_cast<uint32_t>(room))
        return -1;
    // The adaptation field grows by stuffing so that the payload ends the packet.
    const int gap = room - static_cast<int>(size);
    // On a fresh packet, 100 bytes leave a gap of 84: the length byte is 83, followed by a flags
    // byte and 82 bytes of stuffing, and the payload starts at 88. A gap of 1 is filled by a zero
    // length byte alone.
    if (gap > 0) {
        if (hasField) {
            uint8_t* end = p + 4 + fieldBytes;
            std::memset(end, 0xFF, static_cast<size_t>(gap));
            if (p[4] == 0)
                end[0] = 0x00; // the first byte of a field that had none is its flags byte
            p[4] = static_cast<uint8_t>(p[4] + gap);
        } else {
            p[4] = static_cast<uint8_t>(gap - 1);
            if (gap > 1) {
                p[5] = 0x00;
                std::memset(p + 6, 0xFF, static_cast<size_t>(gap - 2));
            }
        }
    }
    const bool field = hasField || gap > 0;
    p[0] = 0x47;
    // The mask clears only the two adaptation_field_control bits, so a continuity counter set
    // earlier survives.
    p[3] = static_cast<uint8_t>((p[3] & 0xCF) | (field ? 0x20 : 0) | (size > 0 ? 0x10 : 0));
    if (size > 0)
        std::memcpy(p + 188 - size, data, size);
    return 0;
}

void CTsPacket::SetContinuityCount(uint8_t counter)
{
    m_bytes[3] = static_cast<uint8_t>((m_bytes[3] & 0xF0) | (counter & 0x0F));
}

void CTsPacket::SetPid(uint16_t pid)
{
    m_bytes[1] = static_cast<uint8_t>(m_bytes[1] | ((pid >> 8) & 0x1F));
    m_bytes[2] = static_cast<uint8_t>(pid);
    m_pid = pid;
}

int CTsPacket::SetPcr(uint64_t pcr, bool discontinuity)
{
    uint8_t* p = m_bytes;
    // The PCR goes into the adaptation field: either over the one it carries, or into
    // stuffing that has room for it. Moving payload bytes to make room is not done.
    if (!(p[3] & 0x20) || p[4] < 7 || p[4] > 183)
        return -1;
    const uint8_t flags = p[5];
    const bool hasPcr = flags & 0x10;
    // Without a PCR, the six bytes after the flags must be stuffing: no other optional field.
    if (!hasPcr && (flags & 0x0F))
        return -1;
    const uint64_t wrap = (uint64_t(1) << 33) * 300;
    // Reduced while still unsigned, since a value of 2^63 or more would turn negative in the cast
    // and wrap to another clock time.
    WritePcr(p + 6, static_cast<int64_t>(pcr % wrap));
    p[5] = static_cast<uint8_t>((flags & 0x7F) | 0x10 | (discontinuity ? 0x80 : 0));
    return 0;
}

int CTsPacket::GetPesPts(int64_t& pts)
{
    int at = 0;
    const int flags = PesStampFlags(m_bytes, at);
    // With either flag value the PTS is the first stamp, in bytes 9 to 13 of the PES header.
    if ((flags != 2 && flags != 3) || at + 14 > 188)
        return -1;
    pts = ReadStamp(m_bytes + at + 9);
    return 0;
}

int CTsPacket::GetPesDts(int64_t& dts)
{
    int at = 0;
    // The DTS exists only beside a PTS and follows it, in bytes 14 to 18.
    if (PesStampFlags(m_bytes, at) != 3 || at + 19 > 188)
        return -1;
    dts = ReadStamp(m_bytes + at + 14);
    return 0;
}

bool CTsPacket::IsNullPacket()
{
    return (((m_bytes[1] & 0x1F) << 8) | m_bytes[2]) == kNullPid;
}

void FreeTsPacket(std::vector<CTsPacket*>& packets)
{
    // Every packet of a vector is its own object (null packets included), so all are deleted.
    for (CTsPacket* p : packets)
        delete p;
    // Emptied so that no deleted pointer remains, and a second call does nothing.
    packets.clear();
}

CTsDataAnalyzer::~CTsDataAnalyzer()
{
    // The analyzer owns its packets, so one that is to live longer must be taken out of the vector
    // first.
    FreeTsPacket(packets);
}

} // namespace tsforge
