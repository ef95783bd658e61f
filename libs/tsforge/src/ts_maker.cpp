// CTsMaker: configuration, streams, PSI tables and the small list operations.
#include "ts_maker.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "audio_buffers.h"
#include "h26x_buffer.h"
#include "log.h"
#include "mpeg_video_buffer.h"

namespace tsforge {

namespace {

// Sets the maker up and answers the questions its pacing depends on. ApplyConfig checks and stores
// the configuration, AddTsEsInfo pairs each stream with a parser, and UpdateTsEsInfo then hands
// out the audio PIDs that the PMT and the PCR use. The table builders only write a packet from the
// current state; their callers advance the continuity counters. The remaining functions trim
// queues, estimate packet counts, rewrite incoming data packets and give the video lead times.
// Clock values are in 27 MHz ticks and time stamps in 90 kHz ticks, so a factor of 300 lies
// between them.
bool ValidPid(int32_t pid)
{
    return pid > 0 && pid < 0x1FFF && pid != 0x0010 && pid != 0x0011;
}

// Longest prefix of at most max bytes that does not cut a UTF-8 character.
std::string CutUtf8(const std::string& text, size_t max)
{
    if (text.size() <= max)
        return text;
    size_t n = max;
    // The first byte to be cut decides: while it is a continuation byte, the cut moves back. "aé"
    // is 61 C3 A9; with max 2 the cut stands at A9, moves to C3 and leaves "a".
    while (n > 0 && (static_cast<uint8_t>(text[n]) & 0xC0) == 0x80)
        --n;
    return text.substr(0, n);
}

// The length byte before the field is not counted. An empty name has no selector either, which
// BuildSdt must match.
size_t NameField(const std::string& name)
{
    return name.empty() ? 0 : name.size() + 1; // selector byte 0x15 and the bytes
}

void WriteSectionHeader(uint8_t* out, int pid, uint8_t cc)
{
    // Filling with 0xFF first leaves valid stuffing behind the section, whatever its length.
    std::memset(out, 0xFF, 188);
    out[0] = 0x47;
    // 0x40 marks the start of a section and makes the pointer_field below necessary. The section
    // begins at byte 5, which leaves it 183 bytes.
    out[1] = static_cast<uint8_t>(0x40 | ((pid >> 8) & 0x1F));
    out[2] = static_cast<uint8_t>(pid);
    out[3] = static_cast<uint8_t>(0x10 | (cc & 0x0F));
    out[4] = 0x00; // pointer_field
}

// Must be the last step of a builder: the CRC covers the section from its first byte, including a
// section_length that already counts these four bytes.
void FinishSection(uint8_t* section, int lengthWithoutCrc)
{
    const uint32_t crc = CTsMaker::ComputeCrc32(section, lengthWithoutCrc);
    uint8_t* p = section + lengthWithoutCrc;
    p[0] = static_cast<uint8_t>(crc >> 24);
    p[1] = static_cast<uint8_t>(crc >> 16);
    p[2] = static_cast<uint8_t>(crc >> 8);
    p[3] = static_cast<uint8_t>(crc);
}

// Holds the CRC of each byte value, worked from the top bit. Entry 1 shifts seven times to
// 0x80000000, and the eighth step leaves 0x04C11DB7.
struct CrcTable {
    uint32_t entries[256];
    CrcTable()
    {
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i << 24;
            for (int k = 0; k < 8; ++k)
                c = (c & 0x80000000u) ? (c << 1) ^ 0x04C11DB7u : c << 1;
            entries[i] = c;
        }
    }
};

} // namespace

CTsMaker::CTsMaker()
    : m_packetPool(std::make_shared<CMemoryManager>()),
      m_chunks(CChunkRecycler::Create())
{
}

CTsMaker::~CTsMaker()
{
    // Queued packets and the open chunk are dropped while the pool and the recycler are still
    // held.
    Reset();
    // Parsers were given references to the outputs inside the streams, so they go first.
    m_parsers.clear();
    m_streams.clear();
    m_chunks->ReleaseOwner();
}

uint32_t CTsMaker::ComputeCrc32(const uint8_t* data, int length)
{
    static const CrcTable table;
    uint32_t crc = 0xFFFFFFFFu;
    // Empty input gives the start value, as a loop without rounds would.
    if (!data || length < 1)
        return crc;
    for (int i = 0; i < length; ++i)
        crc = (crc << 8) ^ table.entries[((crc >> 24) ^ data[i]) & 0xFF];
    return crc;
}

// All checks run before the first setter, so a refused configuration leaves the maker as it was.
int CTsMaker::ApplyConfig(const TsMakerConfig& cfg)
{
    if (cfg.pcrInterval <= 0) {
        TSF_LOG("configuration refused: PCR interval %d is not positive", cfg.pcrInterval);
        return -3;
    }
    // Same fallback as in SetTsPid, so the check sees the PID that will be used. The PCR may share
    // the video or audio PID but not the PMT's.
    const int32_t pcr = cfg.pcrPid > 0 ? cfg.pcrPid : cfg.videoPid;
    if (!ValidPid(cfg.pmtPid) || !ValidPid(cfg.videoPid) || !ValidPid(cfg.audioPid) ||
        !ValidPid(pcr) || cfg.pmtPid == cfg.videoPid || cfg.pmtPid == cfg.audioPid ||
        cfg.videoPid == cfg.audioPid || pcr == cfg.pmtPid) {
        TSF_LOG("configuration refused: PIDs pmt %d, pcr %d, video %d, audio %d are invalid or collide",
                cfg.pmtPid, cfg.pcrPid, cfg.videoPid, cfg.audioPid);
        return -3;
    }
    SetFileMode(cfg.fileMode != 0);
    m_delayRule = cfg.delayFromFirstGop != 0;
    SetProgramNumber(cfg.programNumber);
    SetTsPid(cfg.pmtPid, cfg.pcrPid, cfg.videoPid, cfg.audioPid);
    SetNitData(cfg.nitEnable != 0, cfg.networkId, cfg.transportStreamId, cfg.originalNetworkId,
               cfg.nitInterval);
    SetSdtData(cfg.sdtEnable != 0, cfg.serviceName, cfg.providerName, cfg.sdtInterval);
    m_pcrInterval = cfg.pcrInterval;
    SetMaxBFrmaeNum(cfg.maxBFrames);
    SetTransportRate(cfg.transportRate);
    return 0;
}

// A PCR PID of zero or less puts the PCR on the video PID.
void CTsMaker::SetTsPid(int32_t pmt, int32_t pcr, int32_t video, int32_t audio)
{
    m_pmtPid = pmt;
    m_pcrPid = pcr > 0 ? pcr : video;
    m_videoPid = video;
    m_audioPid = audio;
}

void CTsMaker::SetNitData(bool on, int32_t networkId, int32_t tsId, int32_t onId, int64_t interval)
{
    m_nitEnable = on;
    m_networkId = networkId;
    m_transportStreamId = tsId;
    m_originalNetworkId = onId;
    m_nitInterval = interval;
}

void CTsMaker::SetSdtData(bool on, const char* service, const char* provider, int64_t interval)
{
    m_sdtInterval = interval;
    try {
        std::string s = service ? service : "";
        std::string p = provider ? provider : "";
        // Both name fields must fit the one packet of the SDT (P + S <= 158).
        if (NameField(p) + NameField(s) > kMaxSdtNameBytes) {
            const size_t half = kMaxSdtNameBytes / 2;
            // A name that fits in half the space stays whole and the other gets the rest. A
            // provider of 20 bytes has a field of 21, so the service is cut to at most 158 - 21 -
            // 1 = 136 bytes.
            if (NameField(p) <= half)
                s = CutUtf8(s, kMaxSdtNameBytes - NameField(p) - 1);
            else if (NameField(s) <= half)
                p = CutUtf8(p, kMaxSdtNameBytes - NameField(s) - 1);
            else {
                p = CutUtf8(p, half - 1);
                s = CutUtf8(s, half - 1);
            }
            TSF_LOG("SDT names cut to %zu and %zu bytes to fit one packet", p.size(), s.size());
        }
        m_serviceName = std::move(s);
        m_providerName = std::move(p);
        m_sdtEnable = on;
    } catch (const std::bad_alloc&) {
        // Without memory for the names the SDT is switched off, so no table with half-set names
        // goes out.
        m_serviceName.clear();
        m_providerName.clear();
        m_sdtEnable = false;
    }
}

// A positive rate also sets the clock back to zero, so it belongs before the start of a stream. A
// rate of zero or less only leaves constant-rate mode; clock and packet step keep their values.
void CTsMaker::SetTransportRate(int64_t bitsPerSecond)
{
    if (bitsPerSecond > 0) {
        // For example 15040000 bit/s is 10000 packets per second, or 2700 ticks per packet.
        m_packetsPerSecond = static_cast<float>(static_cast<double>(bitsPerSecond) * 0.125 / 188.0);
        m_ticksPerPacket = std::max<int64_t>(
            1, static_cast<int64_t>(27000000.0 / static_cast<double>(m_packetsPerSecond)));
        m_packetStep = m_ticksPerPacket;
        m_clock = 0;
        m_constantRate = true;
    } else {
        m_constantRate = false;
        m_ticksPerPacket = 0;
    }
}

// Returns 0, or -3 for an unknown kind, -1 for a second video stream and -2 when memory runs out.
int CTsMaker::AddTsEsInfo(int kind, CEsParser** parser)
{
    if (kind != 1 && kind != 2 && kind != 3 && kind != 4 && kind != 6 && kind != 7)
        return -3;
    const bool video = kind == 1 || kind == 3 || kind == 6;
    if (video && m_videoKind != 0)
        return -1;
    try {
        std::unique_ptr<CEsParser> made;
        if (video) {
            if (kind == 1 || kind == 6) {
                std::unique_ptr<CAnnexBUnitBuffer> annexB;
                if (kind == 1)
                    annexB = std::make_unique<CH264ElementaryStreamPacketBuffer>(m_videoLock, m_videoOutput);
                else
                    annexB = std::make_unique<CH265ElementaryStreamPacketBuffer>(m_videoLock, m_videoOutput);
                // The parser uses a block pool that belongs to the maker.
                annexB->UseBlockPool(&m_unitBlocks);
                made = std::move(annexB);
            } else
                made = std::make_unique<CMpegVideoElementaryStreamPacketBuffer>(m_videoLock, m_videoOutput);
            m_parsers.reserve(m_parsers.size() + 1);
            m_parsers.push_back(std::move(made));
            m_videoKind = kind;
        } else {
            // The parser gets references into this object. It lives on the heap behind a pointer,
            // so they stay valid when m_streams grows.
            auto info = std::make_unique<CEsInfo>();
            info->kind = kind;
            if (kind == 2)
                made = std::make_unique<CElementaryStreamPacketBuffer>(2000, m_audioLock, info->output);
            else if (kind == 4)
                made = std::make_unique<CMpegAudioElementaryStreamPacketBuffer>(
                    m_audioLock, info->output, info->mpegAudioVersion);
            else
                made = std::make_unique<CAc3AudioElementaryStreamPacketBuffer>(
                    m_audioLock, info->output, info->ac3Mode, info->bsid, info->bsmod, info->acmod);
            // Both lists get their room first, so the two push_back calls cannot fail and a stream
            // never stands without its parser.
            m_parsers.reserve(m_parsers.size() + 1);
            m_streams.reserve(m_streams.size() + 1);
            m_parsers.push_back(std::move(made));
            m_streams.push_back(std::move(info));
        }
    } catch (const std::bad_alloc&) {
        return -2;
    }
    m_audioOnly = m_videoKind == 0;
    // The maker keeps ownership; the caller must not delete the parser or use it after the maker
    // is gone.
    if (parser)
        *parser = m_parsers.back().get();
    return 0;
}

// Numbers the audio streams upwards in the order they were added: from 257, three streams get 257,
// 258 and 259. Call it after the streams are added, since SendDueAudio drops the records of a
// stream without a PID.
void CTsMaker::UpdateTsEsInfo()
{
    int32_t next = m_audioPid;
    for (auto& s : m_streams)
        if (s->kind == 2 || s->kind == 4 || s->kind == 7)
            s->pid = next++;
}

int32_t CTsMaker::PcrPid() const
{
    if (!m_audioOnly)
        return m_pcrPid;
    // Without video the PCR rides on the first audio PID, the one the PMT announces.
    if (m_streams.empty())
        return 1001;
    // 0x1FFF tells receivers that there is no PCR PID, and InsertPcrData then writes nothing.
    return m_streams.front()->pid >= 0 ? m_streams.front()->pid : 0x1FFF;
}

// Drops queued data and running state but keeps the configuration, the streams with their PIDs,
// and the parsers, so that the maker can start again.
void CTsMaker::Reset()
{
    m_videoQueue.clear();
    {
        // This is the lock the parsers were given together with the output.
        CNorvAutoLock guard(m_videoLock);
        m_videoOutput.clear();
    }
    m_dtsList.clear();
    for (auto& s : m_streams) {
        s->queue.clear();
        {
            CNorvAutoLock guard(m_audioLock);
            s->output.clear();
        }
        s->packetizer.reset();
        s->active = false;
        s->continuityCounter = 0;
    }
    m_dataQueue.clear();
    m_chunk.reset();
    m_started = false;
    // Two seconds before clock zero, so PAT and PMT count as overdue from the start.
    m_lastPatPmtTime = -54000000;
    m_lastNitTime = -1;
    m_lastSdtTime = -1;
    m_pcrDiscontinuity = 0;
    m_audioPackets = m_nullPackets = m_patPmtPackets = m_pcrPackets = 0;
    m_history.clear();
    m_storedRatio = -1.0f;
    m_nullAccumulator = 0.0f;
    m_noMoreNulls = false;
    m_resetAccumulator = false;
}

// ---------------------------------------------------------------------------------------
// PSI tables, one section in one packet each.

void CTsMaker::BuildPat(uint8_t* out) const
{
    WriteSectionHeader(out, 0x0000, m_patCc);
    uint8_t* s = out + 5;
    // section_length counts what follows it: 5 header bytes, 4 per entry and 4 for the CRC, so 13
    // with the program alone and 17 with the NIT entry.
    const int length = m_nitEnable ? 17 : 13;
    s[0] = 0x00;
    s[1] = static_cast<uint8_t>(0xB0 | (length >> 8));
    s[2] = static_cast<uint8_t>(length);
    s[3] = static_cast<uint8_t>(m_transportStreamId >> 8);
    s[4] = static_cast<uint8_t>(m_transportStreamId);
    s[5] = 0xC1;
    s[6] = 0x00;
    s[7] = 0x00;
    s[8] = static_cast<uint8_t>(m_programNumber >> 8);
    s[9] = static_cast<uint8_t>(m_programNumber);
    s[10] = static_cast<uint8_t>(0xE0 | ((m_pmtPid >> 8) & 0x1F));
    s[11] = static_cast<uint8_t>(m_pmtPid);
    int at = 12;
    // Program number 0 does not name a program but points to the NIT on PID 0x10.
    if (m_nitEnable) {
        s[12] = 0x00;
        s[13] = 0x00;
        s[14] = 0x00;
        s[15] = 0x10;
        at = 16;
    }
    FinishSection(s, at);
}

void CTsMaker::BuildPmt(uint8_t* out) const
{
    // Shares the PAT's counter; SendPatPmt advances it once for the pair.
    WriteSectionHeader(out, m_pmtPid, m_patCc);
    uint8_t* s = out + 5;
    const int pcrPid = PcrPid();
    s[0] = 0x02;
    s[3] = static_cast<uint8_t>(m_programNumber >> 8);
    s[4] = static_cast<uint8_t>(m_programNumber);
    // The version sits in bits 1 to 5 beside the current_next bit: version 3 gives 0xC7.
    s[5] = static_cast<uint8_t>(0xC1 | ((m_pmtVersion & 0x1F) << 1));
    s[6] = 0x00;
    s[7] = 0x00;
    s[8] = static_cast<uint8_t>(0xE0 | ((pcrPid >> 8) & 0x1F));
    s[9] = static_cast<uint8_t>(pcrPid);
    s[10] = 0xF0;
    s[11] = 0x00;
    int at = 12;
    auto entry = [&](uint8_t type, int pid, const uint8_t* info, int infoLength) {
        // An entry is 5 bytes plus its descriptors, with 4 kept for the CRC. One that does not fit
        // is left out whole; 33 entries without descriptors fit.
        if (at + 5 + infoLength + 4 > 183)
            return; // the section stays within its packet
        s[at] = type;
        s[at + 1] = static_cast<uint8_t>(0xE0 | ((pid >> 8) & 0x1F));
        s[at + 2] = static_cast<uint8_t>(pid);
        s[at + 3] = static_cast<uint8_t>(0xF0 | (infoLength >> 8));
        s[at + 4] = static_cast<uint8_t>(infoLength);
        if (infoLength > 0)
            std::memcpy(s + at + 5, info, static_cast<size_t>(infoLength));
        at += 5 + infoLength;
    };
    if (m_videoKind == 1)
        entry(0x1B, m_videoPid, nullptr, 0);
    else if (m_videoKind == 6)
        entry(0x24, m_videoPid, nullptr, 0);
    else if (m_videoKind == 3)
        entry(0x02, m_videoPid, nullptr, 0);
    for (const auto& st : m_streams) {
        // A stream without a PID is still listed, under 0x1FFF.
        const int pid = st->pid >= 0 ? st->pid : 0x1FFF;
        if (st->kind == 2) {
            entry(0x0F, pid, nullptr, 0);
        } else if (st->kind == 4) {
            entry(st->mpegAudioVersion == 1 || st->mpegAudioVersion == 2 ? 0x04 : 0x03, pid, nullptr, 0);
        } else if (st->kind == 7) {
            uint8_t info[5];
            // Stream type 0x06 only says private data, so the descriptor is what identifies AC-3
            // to a receiver.
            if (st->ac3Mode == 0) {
                static const uint8_t kChannels[8] = {1, 0, 2, 4, 3, 4, 4, 4};
                // The mask keeps the index inside the table. acmod 7 with bsmod 0 gives channel
                // code 4 and the component byte 0x44.
                const uint8_t channels = kChannels[st->acmod & 7];
                const bool full = st->bsmod == 0 || st->bsmod == 6 ||
                                  (st->bsmod == 7 && channels >= 2 && channels <= 4);
                info[0] = 0x6A;
                info[1] = 3;
                info[2] = 0xC0;
                info[3] = static_cast<uint8_t>((full ? 0x40 : 0) | ((st->bsmod & 7) << 3) | channels);
                info[4] = st->bsid;
                entry(0x06, pid, info, 5);
            } else if (st->ac3Mode == 1) {
                info[0] = 0x7A;
                info[1] = 2;
                info[2] = 0x40;
                info[3] = st->bsid;
                entry(0x06, pid, info, 4);
            } else {
                // While the mode is neither 0 nor 1 no descriptor is written. Once it is, the PMT
                // body changes and SendPatPmt raises the version.
                entry(0x06, pid, nullptr, 0);
            }
        }
    }
    // The total with the CRC, less the 3 bytes up to and including the length field: one video
    // entry gives 17 + 4 - 3 = 18.
    const int length = at + 4 - 3;
    s[1] = static_cast<uint8_t>(0xB0 | (length >> 8));
    s[2] = static_cast<uint8_t>(length);
    FinishSection(s, at);
}

void CTsMaker::BuildNit(uint8_t* out) const
{
    WriteSectionHeader(out, 0x0010, m_nitCc);
    uint8_t* s = out + 5;
    // BuildSdt makes the same choice; the two must stay equal so that both tables name one service
    // type.
    const uint8_t serviceType = m_videoKind == 1 ? 0x19 : 0x01;
    // The lengths are counted by hand: 5 for the descriptor, 11 = 6 + 5 for the loop, 24 = 23
    // bytes - 3 + 4 for the section. An added descriptor changes all three.
    const uint8_t bytes[] = {
        0x40, 0xF0, 24,
        static_cast<uint8_t>(m_networkId >> 8), static_cast<uint8_t>(m_networkId),
        0xC3, 0x00, 0x00,
        0xF0, 0x00,  // network_descriptors_length 0
        0xF0, 11,    // transport_stream_loop_length
        static_cast<uint8_t>(m_transportStreamId >> 8), static_cast<uint8_t>(m_transportStreamId),
        static_cast<uint8_t>(m_originalNetworkId >> 8), static_cast<uint8_t>(m_originalNetworkId),
        0xF0, 5,     // transport_descriptors_length
        0x41, 3, static_cast<uint8_t>(m_programNumber >> 8), static_cast<uint8_t>(m_programNumber),
        serviceType,
    };
    std::memcpy(s, bytes, sizeof bytes);
    FinishSection(s, static_cast<int>(sizeof bytes));
}

void CTsMaker::BuildSdt(uint8_t* out) const
{
    WriteSectionHeader(out, 0x0011, m_sdtCc);
    uint8_t* s = out + 5;
    const int p = static_cast<int>(NameField(m_providerName));
    const int n = static_cast<int>(NameField(m_serviceName));
    // Three nested lengths follow from the two fields. With provider "ab" and service "news" they
    // are 3 and 5 bytes, so the section length is 30, the loop 13 and the descriptor 11.
    const int length = p + n + 22;
    const int loop = p + n + 5;
    s[0] = 0x42;
    s[1] = static_cast<uint8_t>(0xF0 | (length >> 8));
    s[2] = static_cast<uint8_t>(length);
    s[3] = static_cast<uint8_t>(m_transportStreamId >> 8);
    s[4] = static_cast<uint8_t>(m_transportStreamId);
    s[5] = 0xC3;
    s[6] = 0x00;
    s[7] = 0x00;
    s[8] = static_cast<uint8_t>(m_originalNetworkId >> 8);
    s[9] = static_cast<uint8_t>(m_originalNetworkId);
    s[10] = 0xFF;
    s[11] = static_cast<uint8_t>(m_programNumber >> 8);
    s[12] = static_cast<uint8_t>(m_programNumber);
    s[13] = 0xFC;
    s[14] = static_cast<uint8_t>(0x80 | (loop >> 8));
    s[15] = static_cast<uint8_t>(loop);
    s[16] = 0x48;
    s[17] = static_cast<uint8_t>(p + n + 3);
    s[18] = m_videoKind == 1 ? 0x19 : 0x01;
    int at = 19;
    // The provider name must precede the service name. SetSdtData has cut both so that the section
    // stays within the packet.
    for (const std::string* name : {&m_providerName, &m_serviceName}) {
        if (name->empty()) {
            s[at++] = 0;
            continue;
        }
        // The length includes the selector byte 0x15, which marks the name as UTF-8.
        s[at++] = static_cast<uint8_t>(name->size() + 1);
        s[at++] = 0x15;
        std::memcpy(s + at, name->data(), name->size());
        at += static_cast<int>(name->size());
    }
    FinishSection(s, at);
}

// ---------------------------------------------------------------------------------------

void CTsMaker::InsertDtsToList(int64_t value)
{
    // Keeps the list in ascending order with equal values behind one another, so GetDtsFromList
    // takes the smallest from the front.
    auto it = std::upper_bound(m_dtsList.begin(), m_dtsList.end(), value);
    m_dtsList.insert(it, value);
}

// On an empty list value stays untouched, so the result must be checked.
bool CTsMaker::GetDtsFromList(int64_t& value)
{
    if (m_dtsList.empty())
        return false;
    value = m_dtsList.front();
    m_dtsList.pop_front();
    return true;
}

void CTsMaker::CheckAudioBuffer()
{
    // Drops the oldest records until a queue spans at most 15 s (1350000 / 90000). The newest
    // record always stays.
    for (auto& s : m_streams)
        while (s->queue.size() >= 2 && s->queue.back()->pts - s->queue.front()->pts > 1350000)
            s->queue.pop_front();
}

void CTsMaker::RemoveOutofRangeAudio()
{
    // Uses the 100 ms limit of StartAudioRecord and stops at the first record that is still in
    // time.
    for (auto& s : m_streams)
        while (!s->queue.empty() &&
               s->queue.front()->pts * 300 - m_audioAdvance - m_clock < -2700000)
            s->queue.pop_front();
}

bool CTsMaker::IsAudioReady() const
{
    return !AudioBehindClock();
}

bool CTsMaker::AudioBehindClock() const
{
    for (const auto& s : m_streams) {
        // Audio whose time stamps jumped away from what it last sent is on a time base the
        // video has not reached yet: it is not waited for.
        if (s->lastSentPts != INT64_MIN &&
            (s->lastPts - s->lastSentPts > kJumpLimit || s->lastSentPts - s->lastPts > kJumpLimit))
            continue;
        // Compares the send time of the newest audio received with the clock; one stream that lags
        // is enough. A stream that is inactive or has no positive time stamp holds nothing up.
        if (s->active && s->lastPts > 0 && s->lastPts * 300 - m_audioAdvance < m_clock)
            return true;
    }
    return false;
}

int CTsMaker::GetPcrTsNum(const int64_t&, const int64_t& to, int& count) const
{
    const int64_t p = m_pcrInterval > 0 ? (to - m_lastPcrTime) / m_pcrInterval : 0;
    // On the video PID count is only raised to the number of PCRs; elsewhere each PCR adds a
    // packet. With count 3 and 5 PCRs that gives 5 or 8.
    if (PcrOnVideo())
        count = std::max<int64_t>(count, p);
    else
        count = static_cast<int>(count + p);
    return static_cast<int>(p);
}

// Changes only the step; clock and last PCR time stay, so the PCR runs on without a break. The
// result tells whether the step differed.
bool CTsMaker::ChangePcr(int64_t step)
{
    if (step == m_packetStep)
        return false;
    m_packetStep = step;
    return true;
}

bool CTsMaker::GetAvgNullInterval(float& ratio) const
{
    int64_t used = 0, duration = 0;
    for (const CMuxInfo& info : m_history) {
        used += info.GetUsedTsNum();
        duration += info.duration;
    }
    const int64_t expected =
        static_cast<int64_t>(static_cast<double>(duration) * m_packetsPerSecond / 27000000.0);
    // No room for null packets; ratio stays untouched. An empty history ends here too, which keeps
    // the division below from a zero divisor.
    if (used >= expected)
        return false;
    // Other packets per null packet: 80 used of 100 possible gives 80 / 20 = 4.
    ratio = static_cast<float>(used) / static_cast<float>(expected - used);
    return true;
}

// The same ratio for a coming span instead of the history: 2700000 ticks at 10000 packets per
// second hold 1000 slots, and a count of 800 gives 4. Returns false, with ratio unchanged, if the
// span has no slot to spare.
bool CTsMaker::GetEvaluatedNullNum(int64_t duration, int count, float& ratio) const
{
    const int64_t slots =
        static_cast<int64_t>(static_cast<double>(duration) * m_packetsPerSecond / 27000000.0);
    if (slots <= count)
        return false;
    ratio = static_cast<float>(count) / static_cast<float>(slots - count);
    return true;
}

// Discards the unfinished chunk, whereas StartChunk hands it to the list.
void CTsMaker::FlashOutputBuffer()
{
    m_chunk.reset();
    try {
        m_chunk = m_chunks->Take(true, m_clock);
    } catch (const std::bad_alloc&) {
        m_chunk.reset();
    }
}

int CTsMaker::PushData(int, int, const uint8_t* data, long size, int64_t offset)
{
    if (!data || size <= 0 || m_dataPid < 0)
        return 0;
    int queued = 0;
    // Takes whole packets only; a shorter tail is ignored. A packet without the sync byte is
    // skipped, but the step stays 188.
    for (long at = 0; at + 188 <= size; at += 188) {
        const uint8_t* p = data + at;
        if (p[0] != 0x47)
            continue;
        // Works on a copy, so the caller's buffer stays unchanged.
        uint8_t packet[188];
        std::memcpy(packet, p, 188);
        // Replaces the PID and keeps the three flag bits above it.
        packet[1] = static_cast<uint8_t>((packet[1] & 0xE0) | ((m_dataPid >> 8) & 0x1F));
        packet[2] = static_cast<uint8_t>(m_dataPid);
        if (!(packet[1] & 0x40))
            continue;
        int payload = 4;
        if (packet[3] & 0x20) {
            // A longer adaptation field would reach past the packet end.
            if (packet[4] > 183)
                continue;
            payload = 5 + packet[4];
        }
        // The nine bytes of the PES header and the five of the PTS must lie inside the packet
        // before they are read.
        if (payload + 14 <= 188 && packet[payload] == 0 && packet[payload + 1] == 0 &&
            packet[payload + 2] == 1) {
            const int flags = (packet[payload + 7] >> 6) & 3;
            if (flags == 2 || flags == 1) {
                uint8_t* t = packet + payload + 9;
                int64_t pts = (int64_t(t[0] & 0x0E) << 29) | (int64_t(t[1]) << 22) |
                              (int64_t(t[2] & 0xFE) << 14) | (int64_t(t[3]) << 7) | (t[4] >> 1);
                // The offset is in units of 100 ns: 10000000 takes off 90000 ticks, one second.
                // The mask wraps the result to 33 bits, also when it falls below zero.
                pts = (pts - offset * 9 / 1000) & ((int64_t(1) << 33) - 1);
                // The masks keep the prefix and marker bits that lie between the parts of the PTS.
                t[0] = static_cast<uint8_t>((t[0] & 0xF1) | ((pts >> 29) & 0x0E));
                t[1] = static_cast<uint8_t>(pts >> 22);
                t[2] = static_cast<uint8_t>((t[2] & 0x01) | ((pts >> 14) & 0xFE));
                t[3] = static_cast<uint8_t>(pts >> 7);
                t[4] = static_cast<uint8_t>((t[4] & 0x01) | ((pts << 1) & 0xFE));
            }
        }
        try {
            auto ts = std::make_unique<CTsPacket>(m_packetPool.get());
            std::memcpy(ts->bytes(), packet, 188);
            m_dataQueue.push_back(std::move(ts));
            ++queued;
        } catch (const std::bad_alloc&) {
            // Packets queued so far stay and are counted; the rest of the input is left.
            break;
        }
    }
    return queued;
}

// Leads are in clock ticks: 600 ms at a constant rate, otherwise 80 ms.
int64_t CTsMaker::H26xLead() const
{
    return m_constantRate ? 16200000 : 2160000;
}

int64_t CTsMaker::MpegVideoLead() const
{
    // 80 ms in file mode or without a constant rate, otherwise 265 ms.
    return (m_fileMode || !m_constantRate) ? 2160000 : 7155000;
}

int64_t CLowLatencyTsMaker::H26xLead() const
{
    if (!m_constantRate)
        return 2160000;
    // Without B-frames the lead at a constant rate shrinks from 600 to 200 ms.
    return m_maxBFrames != 0 ? 16200000 : 5400000;
}

int64_t CLowLatencyTsMaker::MpegVideoLead() const
{
    if (m_fileMode || !m_constantRate)
        return 2160000;
    // Here the lead without B-frames is 100 ms instead of 265.
    return m_maxBFrames != 0 ? 7155000 : 2700000;
}

} // namespace tsforge
