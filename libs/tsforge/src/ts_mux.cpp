// CTsMaker: input transfer, first decode times, the default GenerateTsData, the output of a
// maker without video, and the end-of-stream flush.
#include <algorithm>
#include <cstdint>
#include <new>
#include <vector>

#include "log.h"
#include "ts_maker.h"

namespace tsforge {

namespace {
constexpr size_t kMaxAudioQueue = 3000;
} // namespace

const int64_t CTsMaker::kVideoWaitLimit;

void CTsMaker::SetStep(int64_t step)
{
    // The clock, and with it the PCR, never runs backwards: a frame whose deadline already
    // lies behind the clock is sent late instead. A step above the PCR interval would leave
    // a larger gap between two PCRs than the interval allows. At a constant transport rate
    // the step never goes below one packet's time at that rate: a frame that cannot make its
    // deadline at the rate is sent at the rate, not faster than the channel takes.
    const int64_t least = m_constantRate && m_ticksPerPacket > 0 ? m_ticksPerPacket : 1;
    ChangePcr(std::clamp<int64_t>(step, least, std::max<int64_t>(m_pcrInterval, least)));
}

bool CTsMaker::MoveInputData(int64_t time, bool& videoArrived)
{
    try {
        {
            // The parsers append under the same guard.
            CNorvAutoLock guard(m_videoLock);
            videoArrived = !m_videoOutput.empty();
            for (EsPacketPtr& record : m_videoOutput)
                m_videoQueue.push_back(std::move(record));
            m_videoOutput.clear();
        }
        for (auto& sp : m_streams) {
            CEsInfo& s = *sp;
            bool arrived = false;
            {
                CNorvAutoLock guard(m_audioLock);
                arrived = !s.output.empty();
                for (EsPacketPtr& record : s.output)
                    s.queue.push_back(std::move(record));
                s.output.clear();
            }
            if (arrived) {
                if (s.queue.size() > kMaxAudioQueue) {
                    const size_t drop = s.queue.size() - kMaxAudioQueue;
                    TSF_LOG("audio queue above %zu records: the %zu oldest were dropped",
                            kMaxAudioQueue, drop);
                    s.queue.erase(s.queue.begin(), s.queue.begin() + static_cast<std::ptrdiff_t>(drop));
                }
                s.lastPts = s.queue.back()->pts;
                s.lastDelivery = time;
                s.active = true;
            } else if (time - s.lastDelivery > 2000000) {
                s.active = false;
            }
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

void CTsMaker::TrimAudioQueues()
{
    CheckAudioBuffer();
}

size_t CTsMaker::NextReference(size_t from) const
{
    for (size_t i = from; i < m_videoQueue.size(); ++i)
        if (m_videoQueue[i]->frameType != 3)
            return i;
    return m_videoQueue.size();
}

size_t CTsMaker::NextKeyFrame(size_t from) const
{
    for (size_t i = from; i < m_videoQueue.size(); ++i)
        if (m_videoQueue[i]->frameType == 1)
            return i;
    return m_videoQueue.size();
}

int64_t CTsMaker::ReorderDelay(int64_t smallestPts, int64_t duration) const
{
    // With the B-frame count unknown, the decode delay is the smallest whole number of frames
    // for which every queued frame gets a decode time not after its PTS and above the one
    // before: the decode times are those the DTS list hands out (its seeds, then each
    // frame's PTS, the smallest taken first).
    // Reordering is local: the first frames tell it (a whole queued group would take long).
    const auto& q = m_videoQueue;
    const size_t count = std::min<size_t>(q.size(), 32);
    const int64_t frontPts = q.front()->pts;
    for (size_t frames = 1; frames <= count; ++frames) {
        const int64_t first = smallestPts - static_cast<int64_t>(frames) * duration;
        std::vector<int64_t> list;
        for (int64_t v = first; v < frontPts && list.size() <= count; v += duration)
            list.push_back(v);
        if (list.size() > count)
            break; // more seeds than frames: more delay cannot help
        bool fits = true;
        int64_t previous = INT64_MIN;
        for (size_t i = 0; i < count && fits; ++i) {
            list.insert(std::upper_bound(list.begin(), list.end(), q[i]->pts), q[i]->pts);
            const int64_t dts = list.front();
            list.erase(list.begin());
            fits = dts <= q[i]->pts && dts > previous;
            previous = dts;
        }
        if (fits)
            return static_cast<int64_t>(frames) * duration;
    }
    return duration * static_cast<int64_t>(q.size());
}

bool CTsMaker::InitDts()
{
    auto& q = m_videoQueue;
    while (!q.empty() && q.front()->frameType != 1)
        q.pop_front();
    if (q.empty())
        return false;
    size_t ref1 = NextReference(1);
    size_t ref2 = ref1 < q.size() ? NextReference(ref1 + 1) : q.size();
    if (!m_finishing && (ref1 >= q.size() || (ref1 == 1 && ref2 >= q.size())))
        return false;
    const bool adjacent = ref1 == 1;
    const size_t rangeEnd = std::min(adjacent ? ref2 : ref1, q.size());
    const size_t searchStart = adjacent ? 1 : 0;

    std::vector<int64_t> pts;
    for (size_t i = 0; i < rangeEnd; ++i)
        pts.push_back(q[i]->pts);
    std::sort(pts.begin(), pts.end());
    int64_t duration = pts.size() >= 2 ? pts[1] - pts[0] : 0;
    if (duration <= 0) {
        TSF_LOG("video frame duration not measurable from the first pictures; 3000 ticks assumed");
        duration = 3000;
    }
    size_t smallest = std::min(searchStart, rangeEnd - 1);
    for (size_t i = smallest; i < rangeEnd; ++i)
        if (q[i]->pts < q[smallest]->pts)
            smallest = i;
    int64_t delay;
    if (smallest == searchStart)
        delay = static_cast<int64_t>(searchStart + 1) * duration;
    else if (m_delayRule)
        delay = static_cast<int64_t>(smallest) * duration;
    else if (m_maxBFrames == -1)
        delay = ReorderDelay(q[smallest]->pts, duration);
    else
        delay = static_cast<int64_t>(m_maxBFrames) * duration * 2;
    const int64_t firstDts = q[smallest]->pts - delay;
    m_dtsList.clear();
    for (int64_t v = firstDts; v < q.front()->pts && m_dtsList.size() < 100000; v += duration)
        m_dtsList.push_back(v);
    m_frameDuration = static_cast<int32_t>(std::min<int64_t>(duration, INT32_MAX));
    return true;
}

void CTsMaker::DeleteStaleAudio()
{
    for (auto& s : m_streams) {
        auto& q = s->queue;
        q.erase(std::remove_if(q.begin(), q.end(),
                               [this](const EsPacketPtr& r) {
                                   return r->pts * 300 - m_audioAdvance - m_clock < -2700000;
                               }),
                q.end());
    }
}

void CTsMaker::StartClock(bool smooth)
{
    m_audioAdvance = 3420000;
    int64_t start;
    const int64_t duration = m_frameDuration > 0 ? m_frameDuration : 3000;
    if (m_videoKind == 1 || m_videoKind == 6) {
        const int64_t firstDts = m_dtsList.empty() ? m_videoQueue.front()->pts - duration : m_dtsList.front();
        start = (firstDts - duration) * 300;
        if (smooth) {
            m_lead = 16200000;
        } else {
            m_lead = H26xLead();
            if (!m_constantRate)
                m_audioAdvance = 1620000;
        }
    } else {
        const size_t ref = NextReference(0);
        const int64_t pts = ref < m_videoQueue.size() ? m_videoQueue[ref]->pts : m_videoQueue.front()->pts;
        start = (pts - 2 * duration) * 300;
        m_lead = smooth ? 7155000 : MpegVideoLead();
    }
    m_clock = start - m_lead;
    m_lastPcrTime = m_clock - 2 * m_pcrInterval;
    m_started = true;
    DeleteStaleAudio();
}

bool CTsMaker::MakeVideoPacketizers(size_t first, size_t last,
                                    std::vector<CPacketizer>& out)
{
    try {
        for (size_t i = first; i < last; ++i)
            InsertDtsToList(m_videoQueue[i]->pts);
        for (size_t i = first; i < last; ++i) {
            int64_t dts = 0;
            if (GetDtsFromList(dts))
                m_currentDts = dts;
            const CElementaryStreamPacket& r = *m_videoQueue[i];
            out.emplace_back(r.keyFrame, r.data.data(), r.size(), m_videoPid, 0xE0, r.pts,
                             std::min(r.pts, m_currentDts));
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

bool CTsMaker::VideoHoldsAudioBack() const
{
    if (m_started || !HasVideoStream())
        return false;
    for (const auto& s : m_streams) {
        if (s->pid < 0 || s->queue.empty())
            continue;
        if (m_finishing || s->queue.back()->pts - s->queue.front()->pts >= kVideoWaitLimit)
            return true;
    }
    return false;
}

int CTsMaker::OutputWithoutVideo(TsChunkList& list, int64_t time)
{
    int result = 0;
    if (!m_videoDropped) {
        if (m_finishing)
            TSF_LOG("no video key frame to start from by the end of the input: the program goes on "
                    "without its video");
        else
            TSF_LOG("no video key frame to start from while %lld s of audio waited: the program "
                    "goes on without its video",
                    static_cast<long long>(kVideoWaitLimit / 90000));
        m_videoDropped = true;
        result = -4;
    }
    if (!m_videoQueue.empty()) {
        TSF_LOG("video records dropped: the program went on without its video");
        m_videoQueue.clear();
    }
    m_dtsList.clear();
    const int r = OutputAudioOnlyTsData(list, time);
    return r < 0 ? r : result;
}

int CTsMaker::GenerateTsData(TsChunkList& list, int64_t time)
{
    float nullCounter = 0.0f;
    return GenerateSpans(list, time, false, [&](size_t first, size_t second) {
        RebaseOnJump(list, first, second);
        m_frames.clear();
        if (!MakeVideoPacketizers(first, second, m_frames))
            return -1;
        NoteVideoSent(first, second);
        for (auto& frame : m_frames) {
            const int r = SendFrame(list, frame, nullCounter);
            if (r < 0)
                return r;
        }
        DropSentVideo(second);
        return 0;
    });
}

void CTsMaker::DropSentVideo(size_t count)
{
    const bool pooled = m_videoKind == 1 || m_videoKind == 6;
    for (size_t i = 0; i < count; ++i)
        if (pooled)
            m_unitBlocks.Give(std::move(m_videoQueue[i]->data));
    m_videoQueue.erase(m_videoQueue.begin(), m_videoQueue.begin() + static_cast<std::ptrdiff_t>(count));
}

int CTsMaker::PlacePcr(TsChunkList& list, int64_t& pcr, bool& discontinuity)
{
    if (!PcrOnVideo())
        return InsertPcrData(list, true);
    pcr = m_clock;
    discontinuity = TakePcrDiscontinuity();
    m_lastPcrTime = m_clock;
    return 0;
}

bool CTsMaker::WriteVideoPacket(TsChunkList& list, CPacketizer& frame, int64_t pcr, bool discontinuity)
{
    uint8_t* out = m_chunk->room();
    if (!out)
        return false;
    if (pcr != -1 || !frame.MiddlePacket(m_videoCc, out))
        frame.GenerateTs(pcr, m_videoCc, m_chunk.get(), out, discontinuity);
    m_clock += m_packetStep;
    m_chunk->size += 188;
    return CheckOutputBuffer(list, false, false);
}

int64_t CTsMaker::MiddleRun(const CPacketizer& frame, int64_t audioFrom) const
{
    const int64_t step = m_packetStep;
    int64_t run = frame.middlePacketsLeft();
    // Packet j of the run goes out at m_clock + j * step; no PCR may fall due on it or after it.
    const int64_t pcrRoom = m_pcrInterval - (m_clock - m_lastPcrTime);
    run = std::min(run, pcrRoom >= 0 ? pcrRoom / step : 0);
    // The audio check after packet j looks at m_clock + (j + 2) * step.
    if (audioFrom != INT64_MAX)
        run = std::min(run, audioFrom > m_clock ? (audioFrom - m_clock) / step - 1 : 0);
    // PAT and PMT fall due once the clock after a packet is more than 0.2 s past them.
    if (m_clock < m_lastPatPmtTime)
        return 0;
    const int64_t psiRoom = 5400000 - (m_clock - m_lastPatPmtTime);
    run = std::min(run, psiRoom >= 0 ? psiRoom / step : 0);
    return run;
}

int CTsMaker::SendFrame(TsChunkList& list, CPacketizer& frame, float& nullCounter)
{
    const int64_t dts300 = frame.dts * 300;
    int64_t deadline = dts300 - m_lead;
    int64_t end = deadline;
    bool stuffing = false;
    float ratio = 0.0f;
    if (m_constantRate && frame.keyFrame && KeyFrameBonus())
        deadline += 4050000;
    const int64_t n = frame.payloadSize() / 184;
    const int64_t p = (deadline - m_lastPcrTime) / m_pcrInterval;
    const int64_t packets = std::max<int64_t>(1, PcrOnVideo() ? std::max(n + 2, p) : n + p + 2);
    if (!m_constantRate) {
        SetStep((deadline - m_clock) / packets);
    } else {
        const int64_t latest = dts300 - 1350000;
        int extra = 0;
        GetPackageTsNum(m_clock, deadline, extra);
        const int64_t total = std::max<int64_t>(1, packets + std::max(extra, 0));
        const int64_t perSecond = std::max<int64_t>(1, static_cast<int64_t>(m_packetsPerSecond));
        end = m_clock + total * 27000000 / perSecond;
        if (end <= latest) {
            if (deadline > end) {
                const int64_t spare = (deadline - end) / m_ticksPerPacket;
                if (spare > 0) {
                    stuffing = true;
                    ratio = static_cast<float>(total) / static_cast<float>(spare);
                }
            }
            ChangePcr(m_ticksPerPacket);
        } else {
            int64_t span = deadline - m_clock;
            if (deadline <= m_clock)
                span = latest - m_clock;
            if (latest <= m_clock)
                span = dts300 - m_clock;
            if (dts300 <= m_clock)
                span = m_ticksPerPacket * total; // too late even for its decode time: at the rate
            SetStep(span / total);
        }
    }

    if ((m_fileMode && frame.keyFrame) || !m_chunk)
        InsertPatPmtTable(list, true, true, frame.pts);

    // Only the audio steps (on their own, after PAT and PMT and in the stuffing) change the
    // audio's state in this loop: when audio falls due is worked out again after them, not
    // after every packet.
    int64_t audioFrom = AudioDueFrom();
    // With the PCR on the video PID and no stuffing, NIT, SDT or data packets, a run of whole
    // payload packets that meets no PCR, audio or PAT/PMT time is
    // written in one go: the steps after each of its packets would all find nothing to do.
    const bool runs = PcrOnVideo() && !stuffing && !m_nitEnable && !m_sdtEnable && m_packetStep > 0;
    while (frame.remaining() > 0) {
        if (!m_chunk && !CheckOutputBuffer(list, false, false))
            return -1;
        if (runs && m_dataQueue.empty()) {
            int64_t run = MiddleRun(frame, audioFrom);
            if (run > 0) {
                // Chunk by chunk: a full chunk goes to the list with the clock after its last
                // packet, as after any packet.
                while (run > 0) {
                    const int64_t n = std::min(run, (m_chunk->capacity - m_chunk->size) / kTsPacketSize);
                    frame.MiddlePackets(m_videoCc, m_chunk->data + m_chunk->size, n);
                    m_clock += n * m_packetStep;
                    m_chunk->size += n * kTsPacketSize;
                    run -= n;
                    if (!CheckOutputBuffer(list, false, false))
                        return -1;
                }
                continue;
            }
        }
        int64_t pcr = -1;
        bool discontinuity = false;
        // The PCR goes on this packet when the next one would come too late for it.
        if (PcrDue())
            nullCounter += static_cast<float>(PlacePcr(list, pcr, discontinuity));
        if (!WriteVideoPacket(list, frame, pcr, discontinuity))
            return -1;
        int written = InsertPcrBetweenVideo(list);
        if (audioFrom < m_clock + m_packetStep) {
            written += SendDueAudio(list);
            audioFrom = AudioDueFrom();
        }
        written += InsertPcrBetweenVideo(list);
        if (PsiSince(m_clock, m_lastPatPmtTime) > 5400000) {
            written += InsertPatPmtTable(list, false, false, -1); // sends due audio after the tables
            audioFrom = AudioDueFrom();
        }
        written += InsertPcrBetweenVideo(list);
        written += InsertDataData(list);
        if (m_nitEnable)
            written += InsertNitData(list);
        if (m_sdtEnable)
            written += InsertSdtData(list);
        if (stuffing) {
            nullCounter += 1.0f + static_cast<float>(written);
            StuffNullPackets(list, nullCounter, ratio, deadline);
            audioFrom = AudioDueFrom();
        }
    }

    // Padding up to the frame's deadline: PCR, audio and tables keep their times.
    if (!stuffing && (m_fileMode || !m_constantRate) && m_packetStep >= 1) {
        const int64_t limit = m_constantRate ? end : deadline;
        while (m_clock + m_packetStep < limit) {
            if (PcrDue() && InsertPcrData(list, false) > 0) {
                InsertAudioData(list);
                InsertPatPmtTable(list, false, false, -1);
                InsertDataData(list);
                if (m_nitEnable)
                    InsertNitData(list);
                if (m_sdtEnable)
                    InsertSdtData(list);
            } else {
                // Audio that falls due while the clock pads goes out now, not after the pad.
                InsertAudioData(list);
                m_clock += m_packetStep;
            }
        }
    }
    return 0;
}

int CTsMaker::OutputAudioOnlyTsData(TsChunkList& list, int64_t time)
{
    bool arrived = false;
    if (!MoveInputData(time, arrived))
        return 1;
    if (!m_started) {
        m_audioAdvance = 1620000;
        if (m_streams.empty())
            return -1;
        if (m_streams.front()->queue.empty())
            return 1;
        m_clock = m_streams.front()->queue.front()->pts * 300 - 1620000;
        m_lastPcrTime = m_clock - 2 * m_pcrInterval;
        m_started = true;
        CheckOutputBuffer(list, false, false);
        InsertPatPmtTable(list, true, true, -1);
    }
    const auto& first = m_streams.front()->queue;
    if (first.empty())
        return m_finishing ? 0 : 1;
    int64_t target = first.back()->pts * 300 - m_audioAdvance;
    if (m_finishing)
        target += first.back()->duration * 300;
    int extra = 0;
    GetPackageTsNum(m_clock, target, extra);
    extra = std::max(extra, 1);

    auto plainLoop = [&]() {
        while (m_clock + m_packetStep < target) {
            int written = InsertPcrData(list, false);
            written += InsertAudioData(list);
            written += InsertPatPmtTable(list, false, false, -1);
            written += InsertDataData(list);
            if (m_nitEnable)
                written += InsertNitData(list);
            if (m_sdtEnable)
                written += InsertSdtData(list);
            if (written == 0)
                m_clock += m_packetStep;
        }
    };

    if (!m_constantRate) {
        SetStep((target - m_clock) / extra);
        plainLoop();
        return 0;
    }
    const int64_t perSecond = std::max<int64_t>(1, static_cast<int64_t>(m_packetsPerSecond));
    const int64_t duration = static_cast<int64_t>(extra) * 27000000 / perSecond;
    const int64_t end = m_clock + duration;
    if (target >= end) {
        ChangePcr(m_ticksPerPacket);
        const int64_t spare = target > end ? (target - end) / m_ticksPerPacket : 0;
        if (spare <= 0) {
            plainLoop();
            return 0;
        }
        const float ratio = static_cast<float>(extra) / static_cast<float>(spare);
        float count = 0.0f;
        while (m_clock < target) {
            int written = InsertPcrData(list, false);
            written += InsertAudioData(list);
            written += InsertPcrData(list, false);
            written += InsertDataData(list);
            written += InsertPatPmtTable(list, false, false, -1);
            written += InsertPcrData(list, false);
            if (m_nitEnable)
                written += InsertNitData(list);
            if (m_sdtEnable)
                written += InsertSdtData(list);
            count += static_cast<float>(written);
            if (written == 0) {
                const int64_t before = m_clock;
                InsertNullPacket(list);
                if (m_clock == before)
                    break; // no chunk to write into
            }
            StuffNullPackets(list, count, ratio, target);
        }
        return 0;
    }
    int64_t step;
    if (target > m_clock)
        step = (target - m_clock) / extra;
    else if (duration < 1)
        step = m_ticksPerPacket; // the clock is not set back: send at the rate
    else
        step = duration / extra;
    SetStep(step);
    plainLoop();
    return 0;
}

void CTsMaker::NoteVideoSent(size_t first, size_t second)
{
    for (size_t i = first; i < second && i < m_videoQueue.size(); ++i) {
        const CElementaryStreamPacket& r = *m_videoQueue[i];
        if (r.frameType != 3)
            m_lastRefPts = r.pts;
        m_maxVideoPts = std::max(m_maxVideoPts, r.pts);
    }
}

void CTsMaker::RebaseOnJump(TsChunkList& list, size_t first, size_t second)
{
    if (m_lastRefPts == INT64_MIN || first >= m_videoQueue.size())
        return;
    const int64_t duration = m_frameDuration > 0 ? m_frameDuration : 3000;
    // A reference frame follows the one before it by its group's frames.
    const int64_t expected = m_lastRefPts + static_cast<int64_t>(second - first) * duration;
    const int64_t pts = m_videoQueue[first]->pts;
    const int64_t delta = pts - expected;
    if (delta <= kJumpLimit && delta >= -kJumpLimit)
        return;
    TSF_LOG("video time stamps jumped by %lld ms: new time base, PCR discontinuity signalled",
            static_cast<long long>(delta / 90));
    SendOldBaseAudio(list, m_maxVideoPts, pts);
    for (int64_t& v : m_dtsList)
        v += delta;
    m_currentDts += delta;
    const int64_t shift = delta * 300;
    m_clock += shift;
    m_lastPcrTime += shift;
    m_lastPatPmtTime += shift;
    m_lastNitTime += shift;
    m_lastSdtTime += shift;
    m_jumpOldPts = m_maxVideoPts;
    m_jumpNewPts = pts;
    m_jumpClock = m_clock;
    m_lastRefPts = INT64_MIN;
    m_maxVideoPts = INT64_MIN;
    for (auto& s : m_streams) {
        s->lastSentPts = INT64_MIN;
        s->holdSince = INT64_MIN;
    }
    // The first packet on the new base is a PCR with the discontinuity flag.
    m_pcrDiscontinuity = 1;
    if (!m_chunk)
        CheckOutputBuffer(list, false, false);
    InsertPcrData(list, true);
}

bool CTsMaker::IsOldBaseStraggler(int64_t pts) const
{
    // For a second after a jump, a record nearer the old base than the new one is a straggler.
    if (m_jumpNewPts == INT64_MIN || m_clock - m_jumpClock >= 27000000)
        return false;
    const int64_t toOld = pts > m_jumpOldPts ? pts - m_jumpOldPts : m_jumpOldPts - pts;
    const int64_t toNew = pts > m_jumpNewPts ? pts - m_jumpNewPts : m_jumpNewPts - pts;
    return toOld < toNew;
}

void CTsMaker::SendOldBaseAudio(TsChunkList& list, int64_t oldPts, int64_t newPts)
{
    // Records nearer the old time base than the new one go out now, before the clock moves.
    auto old = [&](const EsPacketPtr& r) {
        const int64_t toOld = r->pts > oldPts ? r->pts - oldPts : oldPts - r->pts;
        const int64_t toNew = r->pts > newPts ? r->pts - newPts : newPts - r->pts;
        return toOld < toNew;
    };
    for (auto& sp : m_streams) {
        CEsInfo& s = *sp;
        if (s.pid < 0)
            continue;
        for (int guard = 0; guard < 100000; ++guard) {
            if (!s.packetizer) {
                if (s.queue.empty() || !old(s.queue.front()))
                    break;
                s.lastSentPts = INT64_MIN; // no hold: the record belongs to the old base
                s.holdSince = INT64_MIN;
                if (!StartAudioRecord(s, true))
                    continue;
            }
            s.packetizer->nextSendTime = m_clock - 1;
            s.packetizer->spacing = 0;
            if (InsertAudioData(list) == 0 && s.packetizer && s.packetizer->remaining() > 0)
                break; // no room to write into
        }
    }
}

void CTsMaker::DrainAudio(TsChunkList& list)
{
    if (!m_started)
        return;
    auto pending = [this]() {
        for (const auto& s : m_streams)
            if (s->pid >= 0 && (s->packetizer || !s->queue.empty()))
                return true;
        return false;
    };
    if (m_constantRate)
        ChangePcr(m_ticksPerPacket);
    else
        m_packetStep = std::max<int64_t>(m_packetStep, 2700);
    // Packets written since the last PCR: at a variable rate the receiver spreads them evenly
    // up to the next PCR, so a PCR closes each burst before the clock runs on idle.
    int sincePcr = 0;
    for (int rounds = 0; pending() && rounds < 10000000; ++rounds) {
        const int pcr = InsertPcrData(list, false);
        if (pcr > 0)
            sincePcr = 0;
        int written = InsertAudioData(list);
        written += InsertPatPmtTable(list, false, false, -1);
        if (m_nitEnable)
            written += InsertNitData(list);
        if (m_sdtEnable)
            written += InsertSdtData(list);
        sincePcr += written;
        if (written + pcr == 0) {
            if (m_constantRate) {
                InsertNullPacket(list);
            } else if (sincePcr > 0) {
                InsertPcrData(list, true);
                sincePcr = 0;
            } else {
                m_clock += m_packetStep;
            }
        }
    }
}

int CTsMaker::Flush(TsChunkList& list)
{
    for (auto& parser : m_parsers) {
        parser->FinishStream();
        parser->OutputBuffer(0);
    }
    m_finishing = true;
    const int result = m_audioOnly ? OutputAudioOnlyTsData(list, 0) : GenerateTsData(list, 0);
    // -4 here is the notice that the program went on without its video (at the end of the
    // input GenerateTsData reports nothing else with it): the audio it wrote, the audio still
    // queued and the partly filled chunk go out all the same.
    if (result < 0 && result != -4)
        return result;
    DrainAudio(list);
    if (m_chunk && m_chunk->size > 0)
        list.chunks.push_back(std::move(m_chunk));
    return result < 0 ? result : 0;
}

int CTsMaker::Stop()
{
    if (m_stopped)
        return 0;
    const int result = Flush(m_stoppedOutput);
    if (result != 0 && result != -4)
        return result;
    m_stopped = true;
    for (auto& parser : m_parsers)
        parser->MarkStopped();
    return result;
}

int CTsMaker::HandOverStopped(TsChunkList& list)
{
    list.chunks.splice_back(m_stoppedOutput.chunks);
    return 0;
}

} // namespace tsforge
