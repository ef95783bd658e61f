#include "packetizer.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace tsforge {

namespace {
constexpr int64_t kPcrWrap = (int64_t(1) << 33) * 300;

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

void WritePcr(uint8_t* out, int64_t pcr)
{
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
    if (streamId < 0xE0 || streamId > 0xEF) {
        length = m_size + 8;
        if (length > 0xFFFF)
            length = 0; // cannot be told in 16 bits (the parsers keep records below this)
    }
    out[4] = static_cast<uint8_t>(length >> 8);
    out[5] = static_cast<uint8_t>(length);
    out[6] = 0x85;
    if (twoStamps) {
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
            const int32_t diff = static_cast<int32_t>(static_cast<uint32_t>(dts - pts));
            if (std::abs(static_cast<int64_t>(diff)) >= 2) {
                h = 19;
                twoStamps = true;
            }
        }
        if (chunk && chunk->secondTime == -1)
            chunk->secondTime = pts;
    }
    if (m_bytesSent >= m_size)
        return -1;
    out[1] = static_cast<uint8_t>(((pid >> 8) & 0x1F) | (m_headerPending ? 0x40 : 0));
    const int64_t left = m_size - m_bytesSent;
    const int64_t need = h + left;
    const int64_t room = pcr == -1 ? 184 : 176;
    cc = static_cast<uint8_t>((cc + 1) & 0x0F);
    const uint8_t afFlags = static_cast<uint8_t>((discontinuity ? 0x80 : 0) |
                                                 (m_headerPending ? 0x40 : 0));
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
        std::memcpy(out + at, m_payload + m_bytesSent, static_cast<size_t>(n));
        m_bytesSent += n;
    } else {
        out[3] = static_cast<uint8_t>(0x30 | cc);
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
        std::memcpy(out + 188 - left, m_payload + m_bytesSent, static_cast<size_t>(left));
        m_bytesSent = m_size;
    }
    m_headerPending = 0;
    return 0;
}

CTsPacket::CTsPacket(CMemoryManager* pool) : m_pool(pool)
{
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

int CTsPacket::SetPalyload(uint8_t*, uint32_t)
{
    return -1;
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

int CTsPacket::SetPcr(uint64_t, bool)
{
    return 0;
}

int CTsPacket::GetPesPts(int64_t&)
{
    return 0;
}

int CTsPacket::GetPesDts(int64_t&)
{
    return 0;
}

bool CTsPacket::IsNullPacket()
{
    return false;
}

void FreeTsPacket(std::vector<CTsPacket*>& packets)
{
    for (CTsPacket* p : packets)
        if (p && !p->IsNullPacket())
            delete p;
    packets.clear();
}

CTsDataAnalyzer::~CTsDataAnalyzer()
{
    FreeTsPacket(packets);
}

} // namespace tsforge
