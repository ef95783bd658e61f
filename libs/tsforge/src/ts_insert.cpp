// CTsMaker: the insertion steps the makers run between the packets of a video frame, and
// the output chunks.
#include <algorithm>
#include <cstring>
#include <new>

#include "log.h"
#include "ts_maker.h"

namespace tsforge {

// Fills the current output chunk with the non-video packets of the multiplex: PCR, audio, PAT/PMT,
// NIT, SDT, queued data and null stuffing. A writer asks PacketSlot for room, fills 188 bytes,
// moves m_clock on where its packet type calls for it, adds to the chunk size and then calls
// CheckOutputBuffer. The clock in 27 MHz ticks is the shared state that decides what is due, so a
// changed step or order shifts all later packets. When memory runs out the chunk is null, and the
// writers then return without writing.
bool CTsMaker::StartChunk(TsChunkList& list, bool flag)
{
    try {
        if (m_chunk)
            list.chunks.push_back(std::move(m_chunk));
        m_chunk = m_chunks->Take(flag, m_clock);
    } catch (const std::bad_alloc&) {
        // The old chunk may already have moved to the list here, so the pointer is cleared
        // explicitly; PacketSlot then reports no room.
        m_chunk.reset();
        return false;
    }
    return true;
}

// Video, PCR and null packets advance the clock always; the others only in stream mode at
// a constant rate.
void CTsMaker::AdvanceOtherPacket()
{
    if (OtherPacketsAdvanceClock())
        m_clock += m_packetStep;
}

// A due PCR packet goes out first, and that can replace the chunk through CheckOutputBuffer. The
// room is therefore read only afterwards, and callers must not keep a pointer from before this
// call.
uint8_t* CTsMaker::PacketSlot(TsChunkList& list, bool advancesClock)
{
    if (advancesClock && PcrDue())
        InsertPcrData(list, false);
    return m_chunk ? m_chunk->room() : nullptr;
}

// The flag marks a new time base only (a time stamp jump): the stream's first PCR and a
// change of the packet step keep the PCR continuous and carry no flag.
bool CTsMaker::TakePcrDiscontinuity()
{
    if (m_pcrDiscontinuity < 1)
        return false;
    // Reading the flag clears it, so one jump is signalled once. Call this only when the PCR
    // packet is certain to be written.
    m_pcrDiscontinuity = 0;
    return true;
}

int CTsMaker::InsertPcrData(TsChunkList& list, bool force)
{
    if (!force && !PcrDue())
        return 0;
    const int32_t pid = PcrPid();
    uint8_t* out = m_chunk ? m_chunk->room() : nullptr;
    // PcrPid gives 0x1FFF when the first audio stream has no PID yet; a PCR there would land in
    // null packets.
    if (!out || pid == 0x1FFF)
        return 0;
    // An adaptation-only packet carries the current counter of the PID's payload stream.
    uint8_t cc = 0;
    if (PcrOnVideo())
        cc = m_videoCc;
    else
        for (const auto& s : m_streams)
            if (s->pid == pid) {
                cc = s->continuityCounter;
                break;
            }
    std::memset(out, 0xFF, 188);
    out[0] = 0x47;
    out[1] = static_cast<uint8_t>((pid >> 8) & 0x1F);
    out[2] = static_cast<uint8_t>(pid);
    out[3] = static_cast<uint8_t>(0x20 | (cc & 0x0F));
    // The adaptation field fills the packet: 4 header bytes, this length byte and 183 more make
    // 188. The 0xFF fill from above serves as stuffing behind the PCR.
    out[4] = 183;
    out[5] = TakePcrDiscontinuity() ? 0x90 : 0x10;
    WritePcr(out + 6, m_clock);
    // The time is noted before the clock moves, so that PcrDue measures from the value written in
    // the packet.
    m_lastPcrTime = m_clock;
    m_clock += m_packetStep;
    ++m_pcrPackets;
    m_chunk->size += 188;
    CheckOutputBuffer(list, false, false);
    return 1;
}

// Each stream sends one record at a time through its packetizer. When a record is finished the
// next one starts in the same call, until nothing more is due, a record is held back or the chunk
// is lost.
int CTsMaker::SendDueAudio(TsChunkList& list)
{
    int written = 0;
    for (auto& sp : m_streams) {
        CEsInfo& s = *sp;
        if (s.pid < 0) {
            if (!s.queue.empty()) {
                TSF_LOG("audio stream without a PID (added after StartTsMaker): records dropped");
                s.queue.clear();
            }
            continue;
        }
        for (;;) {
            // StartAudioRecord returns true without a packetizer when it dropped a record, so the
            // loop tries the next; false means the front record must wait.
            while (!s.packetizer && !s.queue.empty()) {
                if (!StartAudioRecord(s, false))
                    break;
            }
            if (!s.packetizer)
                break;
            CPacketizer& p = *s.packetizer;
            // A packet is due if its time falls before the end of the current slot: with clock
            // 1000 and step 500, time 1499 is sent and 1500 waits.
            while (p.remaining() > 0 && p.nextSendTime < m_clock + m_packetStep) {
                uint8_t* out = PacketSlot(list, OtherPacketsAdvanceClock());
                if (!out)
                    return written;
                p.GenerateTs(-1, s.continuityCounter, nullptr, out, false);
                // The next time builds on the planned time and not on the clock, so a delayed
                // record catches up instead of drifting.
                p.nextSendTime += p.spacing;
                ++m_audioPackets;
                ++written;
                AdvanceOtherPacket();
                m_chunk->size += 188;
                if (!CheckOutputBuffer(list, false, false))
                    return written;
            }
            if (p.remaining() > 0)
                break; // no packet due now
            s.packetizer.reset();
        }
    }
    return written;
}

bool CTsMaker::StartAudioRecord(CEsInfo& s, bool now)
{
    // The queue must not be empty. This reference dies with the pop below, so the record is moved
    // out first.
    const EsPacketPtr& front = s.queue.front();
    // A record whose time jumps from the stream's last one waits (up to 2 s of clock) for the
    // video to move to the new time base; a program without video has no base to wait for.
    if (!now && HasVideoStream() && !m_videoDropped && s.lastSentPts != INT64_MIN &&
        (front->pts - s.lastSentPts > kJumpLimit || s.lastSentPts - front->pts > kJumpLimit)) {
        if (s.holdSince == INT64_MIN)
            s.holdSince = m_clock;
        if (m_clock - s.holdSince < 54000000)
            return false;
    }
    s.holdSince = INT64_MIN;
    EsPacketPtr record = std::move(s.queue.front());
    s.queue.pop_front();
    // Time stamps run at 90 kHz and the clock at 27 MHz, hence the factor 300.
    const int64_t start = record->pts * 300 - m_audioAdvance;
    // This check comes before lastSentPts is updated, so a leftover of the old time base does not
    // pull the stream's reference back.
    if (!now && IsOldBaseStraggler(record->pts)) {
        TSF_LOG("an audio record of the time base before a jump came after it and was dropped");
        return true;
    }
    // The stream's time goes on with this record even when it is dropped, so that a run of
    // late records is not taken for a jump.
    s.lastSentPts = record->pts;
    // The limit is 100 ms; a record exactly 2700000 ticks late is still sent.
    if (!now && start - m_clock < -2700000) {
        TSF_LOG("audio record %lld ms behind the clock was dropped",
                static_cast<long long>((m_clock - start) / 27000));
        return true;
    }
    try {
        // The size is read before Adopt takes the data away.
        const int64_t size = record->size();
        auto p = std::make_unique<CPacketizer>(true, nullptr, 0, s.pid, s.kind == 7 ? 0xBD : 0xC0,
                                               record->pts, -1);
        p->Adopt(std::move(record->data));
        p->nextSendTime = start;
        // Spreads the record over its duration or the audio advance, whichever is shorter. For
        // example 1840 bytes lasting 2160 ticks of 90 kHz give 648000 / (10 + 3) = 49846 clock
        // ticks, if the advance is not shorter.
        p->spacing = std::min(m_audioAdvance, record->duration * 300) / (size / 184 + 3);
        s.packetizer = std::move(p);
    } catch (const std::bad_alloc&) {
        TSF_LOG("out of memory: an audio record was dropped");
    }
    return true;
}

int CTsMaker::SendPatPmt(TsChunkList& list, bool force, bool flag, int64_t secondTime)
{
    if (force) {
        if (!CheckOutputBuffer(list, true, flag))
            return 0;
        m_chunk->secondTime = secondTime;
    }
    uint8_t pat[188], pmt[188];
    BuildPat(pat);
    BuildPmt(pmt);
    // A PMT whose content changed (a stream's type or descriptor became known) takes the
    // next version number, so that receivers read it again.
    const size_t length = static_cast<size_t>(((pmt[6] & 0x0F) << 8) | pmt[7]) + 3 - 4;
    std::vector<uint8_t> body(pmt + 5, pmt + 5 + length);
    // The version byte is blanked and the CRC left out; otherwise a raised version would itself
    // look like new content and raise the next one too.
    body[5] = 0;
    if (m_lastPmtBody.empty()) {
        m_lastPmtBody = std::move(body);
    } else if (body != m_lastPmtBody) {
        m_pmtVersion = (m_pmtVersion + 1) & 0x1F;
        m_lastPmtBody = std::move(body);
        // The packet is built again because both the version and the CRC over it have changed.
        BuildPmt(pmt);
    }
    // PAT and PMT go out together: a receiver that starts at the PAT finds the PMT next.
    int written = 0;
    for (const uint8_t* table : {pat, pmt}) {
        // With force no PCR packet may slip in ahead of the tables.
        if (uint8_t* out = PacketSlot(list, OtherPacketsAdvanceClock() && !force)) {
            std::memcpy(out, table, 188);
            AdvanceOtherPacket();
            m_chunk->size += 188;
            CheckOutputBuffer(list, false, false);
            ++written;
        }
    }
    written += InsertAudioData(list);
    // One counter serves both tables, since each goes out once per round on its own PID.
    m_patCc = static_cast<uint8_t>((m_patCc + 1) & 0x0F);
    m_lastPatPmtTime = m_clock;
    m_patPmtPackets += 2;
    return written;
}

int CTsMaker::InsertRepeatedTable(TsChunkList& list, int64_t& lastTime, int64_t interval, uint8_t& cc,
                                  void (CTsMaker::*build)(uint8_t*) const)
{
    if (!(PsiSince(m_clock, lastTime) > interval))
        return 0;
    uint8_t* out = PacketSlot(list, OtherPacketsAdvanceClock());
    if (!out)
        return 0;
    (this->*build)(out);
    // The builder has already used the old counter value, so it advances only after the packet is
    // built.
    cc = static_cast<uint8_t>((cc + 1) & 0x0F);
    lastTime = m_clock;
    AdvanceOtherPacket();
    m_chunk->size += 188;
    return CheckOutputBuffer(list, false, false) ? 1 : 0;
}

int CTsMaker::InsertNitData(TsChunkList& list)
{
    return InsertRepeatedTable(list, m_lastNitTime, m_nitInterval, m_nitCc, &CTsMaker::BuildNit);
}

int CTsMaker::InsertSdtData(TsChunkList& list)
{
    return InsertRepeatedTable(list, m_lastSdtTime, m_sdtInterval, m_sdtCc, &CTsMaker::BuildSdt);
}

int CTsMaker::SendDataPacket(TsChunkList& list)
{
    uint8_t* out = PacketSlot(list, OtherPacketsAdvanceClock());
    if (!out)
        return 0;
    // The caller must make sure the queue is not empty. With no room the function has returned
    // above, and the packet stays queued.
    std::memcpy(out, m_dataQueue.front()->bytes(), 188);
    m_dataQueue.pop_front();
    AdvanceOtherPacket();
    m_chunk->size += 188;
    CheckOutputBuffer(list, false, false);
    return 1;
}

bool CTsMaker::InsertNullPacket(TsChunkList& list)
{
    uint8_t* out = PacketSlot(list, true);
    if (!out)
        return true;
    out[0] = 0x47;
    out[1] = 0x1F;
    out[2] = 0xFF;
    out[3] = static_cast<uint8_t>(0x10 | m_nullCc);
    m_nullCc = static_cast<uint8_t>((m_nullCc + 1) & 0x0F);
    std::memset(out + 4, 0xFF, 184);
    m_clock += m_packetStep;
    ++m_nullPackets;
    m_chunk->size += 188;
    CheckOutputBuffer(list, false, false);
    return true;
}

bool CTsMaker::InsertNullPacket(int count, TsChunkList& list)
{
    for (int i = 0; i < count; ++i) {
        InsertNullPacket(list);
        int written = InsertPcrData(list, false);
        written += InsertAudioData(list);
        written += InsertDataData(list);
        written += InsertPatPmtTable(list, false, false, -1);
        if (m_nitEnable)
            written += InsertNitData(list);
        if (m_sdtEnable)
            written += InsertSdtData(list);
        // Counts the real packets written since, which the null ratio is measured against.
        m_nullAccumulator += static_cast<float>(written);
    }
    return true;
}

// ratio is the number of other packets per null packet, so each null costs that much of counter.
// With ratio 4, a counter of 9 gives two nulls and leaves 1, if nothing else is written meanwhile.
void CTsMaker::StuffNullPackets(TsChunkList& list, float& counter, float ratio, int64_t until)
{
    while (counter >= ratio && m_clock < until) {
        InsertNullPacket(list);
        counter -= ratio;
        // Each source adds at most one to the counter, however many packets it wrote.
        int again = InsertPcrData(list, false) > 0;
        again += InsertAudioData(list) > 0;
        again += InsertDataData(list) > 0;
        again += InsertPatPmtTable(list, false, false, -1) > 0;
        if (m_nitEnable)
            again += InsertNitData(list) > 0;
        if (m_sdtEnable)
            again += InsertSdtData(list) > 0;
        counter += static_cast<float>(again);
    }
}

int CTsMaker::InsertNullPacket(int64_t until, TsChunkList& list)
{
    // Without a positive step the clock could not reach the end time.
    if (m_packetStep <= 0)
        return 0;
    int rounds = 0;
    while (m_clock < until) {
        // The int literal picks the overload that takes a count; an int64_t would call this
        // function again.
        InsertNullPacket(1, list);
        ++rounds;
    }
    return rounds;
}

// Estimates the packets besides video and PCR that fall between the two times. It overwrites
// count, so GetPcrTsNum must come after it.
void CTsMaker::GetPackageTsNum(const int64_t& from, const int64_t& to, int& count) const
{
    int64_t c;
    // If the tables are already overdue, one pair goes out at once: a span of 10800000 ticks then
    // gives 2 * 2 + 2 = 6 packets.
    if (from - m_lastPatPmtTime >= 5400001)
        c = 2 * ((to - from) / 5400000) + 2;
    else
        c = 2 * ((to - m_lastPatPmtTime) / 5400000);
    for (const auto& s : m_streams) {
        if (s->packetizer)
            c += s->packetizer->remaining() / 184 + 1;
        for (const auto& record : s->queue) {
            // The added 100 ms matches the lateness StartAudioRecord accepts, so records it would
            // drop at that time are not counted.
            const int64_t start = record->pts * 300 - m_audioAdvance + 2700000;
            if (start < from)
                continue;
            if (start >= to)
                break;
            const int64_t k = record->size() / 184;
            const int64_t spacing = std::min(record->duration * 300, m_audioAdvance) / (k + 3);
            if (start + k * spacing <= to)
                c += k + 1;
            else
                c += spacing > 0 ? std::min(k, (to - start) / spacing + 1) : k;
        }
    }
    count = static_cast<int>(std::clamp<int64_t>(c, INT32_MIN, INT32_MAX));
}

} // namespace tsforge
