// CSmoothTsMaker: sends a whole group of pictures at a time at the constant transport rate
// and plans its null stuffing from the packet counts of the last five groups.
#include <algorithm>
#include <cmath>

#include "ts_maker.h"

namespace tsforge {

namespace {
constexpr size_t kHistoryLength = 5;
} // namespace

int CSmoothTsMaker::GenerateTsData(TsChunkList& list, int64_t time)
{
    // Without a transport rate there is nothing to smooth: pace on the time stamps.
    if (m_ticksPerPacket <= 0)
        return CTsMaker::GenerateTsData(list, time);

    return GenerateSpans(list, time, true, [&](size_t g0, size_t g1) {
        // Every sub-group (a reference frame and the B frames after it) gets its decode times.
        // A time stamp jump is taken at a group's key frame (the group is planned as one).
        RebaseOnJump(list, g0, std::min(NextReference(g0 + 1), g1));
        std::vector<CPacketizer>& frames = m_frames;
        frames.clear();
        for (size_t i = g0; i < g1;) {
            const size_t j = std::min(NextReference(i + 1), g1);
            if (!MakeVideoPacketizers(i, j, frames))
                return -1;
            NoteVideoSent(i, j);
            i = j;
        }
        int total = 0;
        for (const auto& f : frames)
            total += static_cast<int>(f.payloadSize() / 184 + 2);
        const int64_t lastDts = frames.back().dts * 300;
        const int64_t deadline = lastDts - m_lead;
        const int64_t latest = lastDts - 1350000;
        const int64_t duration = static_cast<int64_t>(frames.size()) *
                                 std::max<int64_t>(m_frameDuration, 1) * 300;
        ChangePcr(m_ticksPerPacket);
        m_audioPackets = m_nullPackets = m_patPmtPackets = m_pcrPackets = 0;
        bool stuffing = false, stepChanged = false;
        float ratio = -1.0f;
        CheckNullConfiguration(deadline, latest, total, duration, stuffing, ratio, stepChanged);
        if (!m_chunk)
            InsertPatPmtTable(list, true, true, -1);
        if (stepChanged)
            InsertPcrData(list, true);
        int32_t videoPackets = 0;
        m_groupFrames.clear();
        for (auto& frame : frames)
            m_groupFrames.push_back(&frame);
        for (size_t k = 0; k < frames.size(); ++k) {
            m_groupFrame = k;
            const int r = SendGroupFrame(list, frames[k], stuffing, ratio, deadline, videoPackets);
            if (r < 0) {
                m_groupFrames.clear();
                return r;
            }
        }
        m_groupFrames.clear();
        DropSentVideo(g1);
        m_history.emplace_back(videoPackets, m_audioPackets, m_patPmtPackets, m_pcrPackets,
                               m_nullPackets, duration);
        if (m_history.size() > kHistoryLength)
            m_history.pop_front();
        if (m_resetAccumulator) {
            m_nullAccumulator = 0.0f;
            m_resetAccumulator = false;
        }
        return 0;
    });
}

int CSmoothTsMaker::SendGroupFrame(TsChunkList& list, CPacketizer& frame, bool stuffing,
                                   float ratio, int64_t deadline, int32_t& videoPackets)
{
    while (frame.remaining() > 0) {
        if (!m_chunk && !CheckOutputBuffer(list, false, false))
            return -1;
        int64_t pcr = -1;
        bool discontinuity = false;
        if (!stuffing) {
            if (PcrDue()) {
                if (PcrOnVideo()) {
                    pcr = m_clock;
                    m_lastPcrTime = m_clock;
                } else {
                    InsertPcrData(list, true);
                }
            }
        } else if (m_clock + std::max<int64_t>(m_packetStep, 27000) - m_lastPcrTime > m_pcrInterval) {
            m_nullAccumulator += static_cast<float>(PlacePcr(list, pcr, discontinuity));
        }
        if (!WriteVideoPacket(list, frame, pcr, discontinuity))
            return -1; // the caller drops the group's count with the error
        ++videoPackets;
        if (!stuffing) {
            InsertPcrBetweenVideo(list);
            InsertAudioData(list);
            InsertPcrBetweenVideo(list);
            InsertPatPmtTable(list, false, false, -1);
            InsertPcrBetweenVideo(list);
            InsertDataData(list);
            if (m_nitEnable)
                InsertNitData(list);
            if (m_sdtEnable)
                InsertSdtData(list);
            continue;
        }
        int written = 1 + InsertPcrBetweenVideo(list);
        written += InsertAudioData(list);
        written += InsertPcrBetweenVideo(list);
        written += InsertDataData(list);
        written += InsertPatPmtTable(list, false, false, -1);
        written += InsertPcrBetweenVideo(list);
        if (m_nitEnable)
            written += InsertNitData(list);
        if (m_sdtEnable)
            written += InsertSdtData(list);
        m_nullAccumulator += static_cast<float>(written);
        // Nulls stop at the group's deadline, so the loop ends even with a tiny ratio, and
        // wait while a frame of the group would otherwise miss its own decode time.
        while (ratio > 0.0f && m_nullAccumulator >= ratio && m_clock < deadline && NullFits()) {
            InsertNullPacket(1, list);
            m_nullAccumulator -= ratio;
        }
    }
    return 0;
}

bool CSmoothTsMaker::NullFits() const
{
    // After one more null, every frame from the current one on must still end before its
    // decode time (less a margin) with the rest of the group's packets sent at the rate.
    int64_t packets = 0;
    const int64_t after = m_clock + m_ticksPerPacket;
    for (size_t k = m_groupFrame; k < m_groupFrames.size(); ++k) {
        const CPacketizer& f = *m_groupFrames[k];
        packets += (f.remaining() + 183) / 184;
        if (after + packets * m_ticksPerPacket > (f.dts >= 0 ? f.dts : f.pts) * 300 - kFrameMargin)
            return false;
    }
    return true;
}

void CSmoothTsMaker::CheckNullConfiguration(int64_t deadline, int64_t latest, int count,
                                            int64_t duration, bool& stuffing, float& ratio,
                                            bool& stepChanged)
{
    const double perSecond = m_packetsPerSecond > 0 ? m_packetsPerSecond : 1.0;
    const int64_t perSecondInt = std::max<int64_t>(1, static_cast<int64_t>(m_packetsPerSecond));
    const int64_t span = deadline - m_clock;
    int extra = 0;
    GetPackageTsNum(m_clock, deadline, extra);
    const int n = std::max(1, count + std::max(extra, 0));

    float history = m_storedRatio;
    GetAvgNullInterval(history);
    const int64_t slots = static_cast<int64_t>(static_cast<double>(duration) * perSecond / 27000000.0);
    stepChanged = false;
    if (n < slots) {
        ratio = static_cast<float>(n) / static_cast<float>(slots - n);
        stuffing = true;
    } else {
        stuffing = false;
    }

    for (int pass = 0; pass < 2; ++pass) {
        if (m_storedRatio < 0.0f) {
            if (n >= slots) {
                stuffing = false;
                return;
            }
            m_storedRatio = static_cast<float>(n) / static_cast<float>(slots - n);
            stuffing = true;
        }
        const float r = std::max(m_storedRatio, 1e-3f);
        const int64_t nulls = m_noMoreNulls ? 0 : static_cast<int64_t>(static_cast<float>(n) / r);
        const int64_t end = m_clock + (nulls + n) * 27000000 / perSecondInt;
        ratio = m_storedRatio;
        if (end > latest) {
            ratio = -1.0f;
            stuffing = false;
            m_noMoreNulls = true;
            m_resetAccumulator = true;
            // A group that cannot make its deadline even without stuffing goes at the rate
            // (never faster than the channel takes).
            return;
        }
        if (end >= deadline - 2700000) {
            if (std::fabs(history - m_storedRatio) > 1.5f) {
                m_storedRatio = history;
                if (history >= 0.0f) {
                    ratio = history;
                    return;
                }
                continue; // a negative history ratio: plan afresh
            }
            if (end > deadline + 2700000) {
                const int64_t q = static_cast<int64_t>(perSecond * 0.1);
                ratio = nulls > q ? static_cast<float>(n) / static_cast<float>(nulls - q)
                                  : static_cast<float>(n);
                m_resetAccumulator = true;
            }
            return;
        }
        const int64_t step = std::max<int64_t>(1, m_packetStep);
        const double more = static_cast<double>(nulls) +
                            static_cast<double>(span - (end - m_clock)) / static_cast<double>(step);
        if (more > 0)
            ratio = static_cast<float>(n / more);
        return;
    }
}

} // namespace tsforge
