// The multiplexer of one program.
//
//   PushEsData ─► parser ─► parser output ─┐ (MoveInputData at every GenerateTsData)
//                                          ▼
//                      video queue ──► DTS list ──► CPacketizer per frame ──┐
//                      audio queues ─► audio packetizers (scheduled) ───────┤
//                      PCR, PAT/PMT, NIT, SDT, null and data packets ───────┴─► 1316-byte
//                                                                              chunk ─► list
//
// Every packet written advances the 27 MHz program clock per the clock advance rule; the
// clock is the PCR of the next packet. CSmoothTsMaker and CLowLatencyTsMaker replace only
// GenerateTsData.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "es_packet.h"
#include "lock.h"
#include "memory_pool.h"
#include "output_data.h"
#include "packetizer.h"
#include "tsforge.h"

namespace tsforge {

// A non-video stream of the maker.
struct CEsInfo {
    int32_t kind = 0;
    int32_t mpegAudioVersion = -1;
    int32_t ac3Mode = -1;
    uint8_t bsid = 0, bsmod = 0, acmod = 0;
    int32_t pid = -1;
    uint8_t continuityCounter = 0;

    EsPacketList output;               // filled by the parser
    std::deque<EsPacketPtr> queue;     // records waiting to be sent
    std::vector<CTsPacket*> tsPackets; // ready-made packets (unused by the multiplexer)
    std::unique_ptr<CPacketizer> packetizer;
    int64_t lastPts = 0;
    bool active = false;
    int64_t lastDelivery = 0;
    int64_t lastSentPts = INT64_MIN; // PTS of the last record put into the packetizer
    int64_t holdSince = INT64_MIN;   // clock since which a record after a jump waits

    ~CEsInfo() { FreeTsPacket(tsPackets); }
};

class CTsMaker {
public:
    CTsMaker();
    virtual ~CTsMaker();
    CTsMaker(const CTsMaker&) = delete;
    CTsMaker& operator=(const CTsMaker&) = delete;

    // 0 done, 1 nothing produced yet, -1 out of memory or no stream, -4 video without two
    // reference frames in 601 or more records.
    virtual int GenerateTsData(TsChunkList& list, int64_t time);
    int OutputAudioOnlyTsData(TsChunkList& list, int64_t time);
    // End of input: held-back records, everything queued, and the partial chunk.
    int Flush(TsChunkList& list);
    // Ends the maker's input: flushes as Flush does into the maker's own list and refuses
    // further pushes. 0, or Flush's failure code (the maker then keeps running). Once stopped,
    // HandOverStopped gives the flushed chunks to the next GenerateTsData or FlushTsMaker.
    int Stop();
    bool stopped() const { return m_stopped; }
    int HandOverStopped(TsChunkList& list);

    // Configuration (SetTsMakerCfg): 0, or -3 with nothing applied.
    int ApplyConfig(const TsMakerConfig& cfg);
    int AddTsEsInfo(int kind, CEsParser** parser);
    void UpdateTsEsInfo();
    void Reset();

    void SetFileMode(bool on) { m_fileMode = on; }
    void SetProgramNumber(int32_t number) { m_programNumber = number; }
    void SetTsPid(int32_t pmt, int32_t pcr, int32_t video, int32_t audio);
    void SetNitData(bool on, int32_t networkId, int32_t tsId, int32_t onId, int64_t interval);
    void SetSdtData(bool on, const char* service, const char* provider, int64_t interval);
    void SetMaxBFrmaeNum(int32_t count) { m_maxBFrames = count; }
    void SetTransportRate(int64_t bitsPerSecond);

    // PSI sections (one 188-byte packet each) as they are inserted now.
    void BuildPat(uint8_t* out) const;
    void BuildPmt(uint8_t* out) const;
    void BuildNit(uint8_t* out) const;
    void BuildSdt(uint8_t* out) const;
    static uint32_t ComputeCrc32(const uint8_t* data, int length);

    // Insertion steps between video packets. They run after every video packet, so each
    // first tells inline whether it has anything to do, and only then makes the call.
    bool CheckOutputBuffer(TsChunkList& list, bool force, bool flag)
    {
        return (m_chunk && m_chunk->room() && !force) || StartChunk(list, flag);
    }
    int InsertPcrData(TsChunkList& list, bool force);
    int InsertAudioData(TsChunkList& list) { return AudioDue() ? SendDueAudio(list) : 0; }
    int InsertPatPmtTable(TsChunkList& list, bool force, bool flag, int64_t secondTime)
    {
        return force || PsiSince(m_clock, m_lastPatPmtTime) > 5400000 ? SendPatPmt(list, force, flag, secondTime) : 0;
    }
    int InsertNitData(TsChunkList& list);
    int InsertSdtData(TsChunkList& list);
    // One packet of a table repeated every `interval` (NIT, SDT), made by `build` once the
    // interval has passed since `lastTime`; its counter `cc` and `lastTime` move on.
    int InsertRepeatedTable(TsChunkList& list, int64_t& lastTime, int64_t interval, uint8_t& cc,
                            void (CTsMaker::*build)(uint8_t*) const);
    int InsertDataData(TsChunkList& list) { return m_dataQueue.empty() ? 0 : SendDataPacket(list); }
    bool InsertNullPacket(int count, TsChunkList& list);
    bool InsertNullPacket(TsChunkList& list);
    int InsertNullPacket(int64_t until, TsChunkList& list);
    // Spends the null packets that `counter` has gathered (one per `ratio`) while the clock is
    // before `until`; after each, what was due is written and every stream or table that wrote
    // a packet adds one to the counter.
    void StuffNullPackets(TsChunkList& list, float& counter, float ratio, int64_t until);
    void GetPackageTsNum(const int64_t& from, const int64_t& to, int& count) const;
    int PushData(int kind, int unused, const uint8_t* data, long size, int64_t offset);

    // Operations the makers do inline, offered on their own.
    void CheckAudioBuffer();
    void RemoveOutofRangeAudio();
    bool IsAudioReady() const;
    void InsertDtsToList(int64_t value);
    bool GetDtsFromList(int64_t& value);
    int GetPcrTsNum(const int64_t& from, const int64_t& to, int& count) const;
    bool ChangePcr(int64_t step);
    bool GetAvgNullInterval(float& ratio) const;
    bool GetEvaluatedNullNum(int64_t duration, int count, float& ratio) const;
    void FlashOutputBuffer();

    // State read by the interface and the tests.
    bool audioOnly() const { return m_audioOnly; }
    bool configured() const { return m_pcrInterval > 0; }
    int32_t frameDuration() const { return m_frameDuration; }
    int64_t clock() const { return m_clock; }
    int64_t packetStep() const { return m_packetStep; }
    int64_t ticksPerPacket() const { return m_ticksPerPacket; }
    int32_t PcrPid() const;
    const std::vector<std::unique_ptr<CEsInfo>>& streams() const { return m_streams; }
    size_t videoQueueSize() const { return m_videoQueue.size(); }
    const COutputData* currentChunk() const { return m_chunk.get(); }
    const std::string& serviceName() const { return m_serviceName; }
    const std::string& providerName() const { return m_providerName; }

    // SDT name fields (selector byte included) may use at most this many bytes together.
    static constexpr size_t kMaxSdtNameBytes = 158;

protected:
    // Lead and key-frame bonus of the first group (the low-latency maker shortens them).
    virtual int64_t H26xLead() const;
    virtual int64_t MpegVideoLead() const;
    virtual bool KeyFrameBonus() const { return true; }

    bool MoveInputData(int64_t time, bool& videoArrived);
    // Audio is not held back for ever by video that never starts (no key frame): once
    // kVideoWaitLimit of audio (90 kHz) has queued before the video started, or at the end of
    // the input, the program goes on without its video (reported once with -4, logged).
    static constexpr int64_t kVideoWaitLimit = 10 * 90000;
    bool VideoHoldsAudioBack() const;
    int OutputWithoutVideo(TsChunkList& list, int64_t time);
    void TrimAudioQueues();
    bool InitDts();
    // First decode delay for an unknown B-frame count, from the queued frames.
    int64_t ReorderDelay(int64_t smallestPts, int64_t duration) const;
    void StartClock(bool smooth);
    bool AudioBehindClock() const;
    void DeleteStaleAudio();
    // Index of the first non-B record at or after from, or the queue size.
    size_t NextReference(size_t from) const;
    // Index of the first key frame record at or after from, or the queue size.
    size_t NextKeyFrame(size_t from) const;
    // The loop of GenerateTsData: moves the input in, then hands each run of the video queue
    // that is ready to sendSpan(first, second), which sends records [first, second) and answers
    // 0 or an error; a run goes from one reference record to the next, or with keyFrameGroups
    // from one key frame to the next.
    template <class SendSpan>
    int GenerateSpans(TsChunkList& list, int64_t time, bool keyFrameGroups, SendSpan sendSpan);
    // Makes the packetizers of records [first, last) with their decode times.
    bool MakeVideoPacketizers(size_t first, size_t last, std::vector<CPacketizer>& out);
    int SendFrame(TsChunkList& list, CPacketizer& frame, float& nullCounter);
    // Writes the frame's next packet at the clock (carrying the PCR unless pcr is -1) and steps
    // the clock; false when there is no room for it or no next chunk can be started.
    bool WriteVideoPacket(TsChunkList& list, CPacketizer& frame, int64_t pcr, bool discontinuity);
    // A PCR that is due: on the next video packet when the PCR is on the video PID (pcr and
    // discontinuity are set for WriteVideoPacket; answers 0), else as a packet of its own now
    // (answers InsertPcrData's count).
    int PlacePcr(TsChunkList& list, int64_t& pcr, bool& discontinuity);
    // How many of the frame's next packets SendFrame may write as one run: whole payload
    // packets after none of which a PCR, audio or PAT/PMT falls due.
    int64_t MiddleRun(const CPacketizer& frame, int64_t audioFrom) const;
    void AdvanceOtherPacket();
    bool PcrOnVideo() const { return !m_audioOnly && m_pcrPid == m_videoPid; }
    // Whether a PCR must be written now: after one more packet the gap since the last PCR
    // would exceed the interval.
    bool PcrDue() const
    {
        return m_clock - m_lastPcrTime > m_pcrInterval || m_clock + m_packetStep - m_lastPcrTime > m_pcrInterval;
    }
    // Room for the next packet in the chunk being filled; null when there is none. A packet
    // that advances the clock is preceded by a PCR packet when one is due.
    uint8_t* PacketSlot(TsChunkList& list, bool advancesClock);
    // The PCR step between two packets of a frame: with the PCR on the video PID the next
    // video packet carries the PCR when it is due (any packet in between that advances the
    // clock checks for itself), so no PCR-only packet is spent on it.
    int InsertPcrBetweenVideo(TsChunkList& list)
    {
        if (!PcrOnVideo())
            return PcrDue() ? InsertPcrData(list, false) : 0;
        return m_clock - m_lastPcrTime > m_pcrInterval ? InsertPcrData(list, true) : 0;
    }
    // Clock minus an earlier table time, the clock taken past the 33-bit wrap when behind.
    static int64_t PsiSince(int64_t clock, int64_t last)
    {
        constexpr int64_t wrap = (int64_t(1) << 33) * 300 - 1;
        return clock >= last ? clock - last : clock + wrap - last;
    }
    // Whether InsertAudioData would do anything now: a stream has a record to start, a packet
    // due, a finished packetizer to drop, or records without a PID to drop.
    bool AudioDue() const
    {
        for (const auto& sp : m_streams) {
            const CEsInfo& s = *sp;
            if (s.pid < 0 || !s.packetizer) {
                if (!s.queue.empty())
                    return true;
            } else if (s.packetizer->remaining() <= 0 || s.packetizer->nextSendTime < m_clock + m_packetStep) {
                return true;
            }
        }
        return false;
    }
    // The clock value from which AudioDue holds: INT64_MIN when it holds now whatever the
    // clock, INT64_MAX when no stream has a packet to schedule. AudioDue() is
    // AudioDueFrom() < m_clock + m_packetStep until the audio's state changes.
    int64_t AudioDueFrom() const
    {
        int64_t from = INT64_MAX;
        for (const auto& sp : m_streams) {
            const CEsInfo& s = *sp;
            if (s.pid < 0 || !s.packetizer) {
                if (!s.queue.empty())
                    return INT64_MIN;
            } else if (s.packetizer->remaining() <= 0) {
                return INT64_MIN;
            } else if (s.packetizer->nextSendTime < from) {
                from = s.packetizer->nextSendTime;
            }
        }
        return from;
    }
    bool StartChunk(TsChunkList& list, bool flag);
    int SendDueAudio(TsChunkList& list);
    int SendPatPmt(TsChunkList& list, bool force, bool flag, int64_t secondTime);
    int SendDataPacket(TsChunkList& list);
    bool OtherPacketsAdvanceClock() const { return !m_fileMode && m_constantRate; }
    bool TakePcrDiscontinuity();
    void SetStep(int64_t step);
    // Sends what is left of the audio at the end of the stream.
    void DrainAudio(TsChunkList& list);
    bool HasVideoStream() const { return m_videoKind != 0; }
    // A video time stamp jump: the reference frame at `first` (its group ends at `second`)
    // lies more than kJumpLimit from where the stream's times were heading. The audio of the
    // old time base goes out first, then the clock and the decode times move to the new base
    // and the next PCR carries the discontinuity flag.
    void RebaseOnJump(TsChunkList& list, size_t first, size_t second);
    void NoteVideoSent(size_t first, size_t second);
    // Removes the first `count` video records, their bytes going back to the parser's pool.
    void DropSentVideo(size_t count);
    void SendOldBaseAudio(TsChunkList& list, int64_t oldPts, int64_t newPts);
    // Puts the stream's first queued record into its packetizer (dropping it when it is too
    // late, unless `now`); false when the record waits for the video's time base.
    bool StartAudioRecord(CEsInfo& s, bool now);
    static constexpr int64_t kJumpLimit = 90000; // 1 s (90 kHz)
    int64_t m_lastRefPts = INT64_MIN;            // PTS of the last reference frame sent
    int64_t m_maxVideoPts = INT64_MIN;
    // The last jump: the old and new base's video times and the clock at the change.
    int64_t m_jumpOldPts = INT64_MIN, m_jumpNewPts = INT64_MIN, m_jumpClock = 0;
    // An audio record of the old base that the caller pushed after the video moved on.
    bool IsOldBaseStraggler(int64_t pts) const;

    // Configuration and identity
    bool m_fileMode = false;
    bool m_audioOnly = true;
    int32_t m_programNumber = 0;
    int32_t m_pmtPid = 199, m_pcrPid = 200, m_videoPid = 200, m_audioPid = 201;
    uint8_t m_videoCc = 0, m_patCc = 0, m_nullCc = 0;
    int32_t m_pmtVersion = 0;
    std::vector<uint8_t> m_lastPmtBody; // the last PMT sent, without version and CRC
    int32_t m_frameDuration = -1;
    int64_t m_lead = 7155000;

    // Declared before the parsers, which use it, so that it outlives them.
    CByteBlockPool m_unitBlocks;
    // The packetizers of the frames being sent, kept with their room from call to call.
    std::vector<CPacketizer> m_frames;
    std::vector<std::unique_ptr<CEsParser>> m_parsers;
    std::vector<std::unique_ptr<CEsInfo>> m_streams;
    EsPacketList m_videoOutput;
    std::deque<EsPacketPtr> m_videoQueue;
    std::deque<int64_t> m_dtsList;
    int64_t m_currentDts = 0;
    std::deque<std::unique_ptr<CTsPacket>> m_dataQueue;
    int32_t m_dataPid = -1;
    CNorvCriticalSection m_videoLock;
    CNorvCriticalSection m_audioLock;

    ChunkPtr m_chunk;
    std::shared_ptr<CMemoryManager> m_packetPool;
    CChunkRecycler* m_chunks; // released (not deleted) by the destructor

    bool m_started = false;
    bool m_finishing = false;
    bool m_stopped = false;
    bool m_videoDropped = false; // the video never started: audio goes on alone
    TsChunkList m_stoppedOutput; // what Stop flushed, until the caller takes it
    int64_t m_audioAdvance = 0;
    int64_t m_lastPatPmtTime = -54000000;
    int32_t m_videoKind = 0;
    bool m_delayRule = false;
    bool m_constantRate = false;
    float m_packetsPerSecond = -1.0f;
    int64_t m_ticksPerPacket = 0;
    int64_t m_packetStep = 0;
    int64_t m_clock = 0;
    int64_t m_lastPcrTime = 0;
    int64_t m_pcrInterval = 0;
    int32_t m_audioPackets = 0, m_nullPackets = 0, m_patPmtPackets = 0, m_pcrPackets = 0;
    int32_t m_pcrDiscontinuity = 0; // 1: the next PCR starts a new time base
    int32_t m_maxBFrames = -1;

    bool m_nitEnable = false;
    int32_t m_networkId = 1, m_transportStreamId = 1, m_originalNetworkId = 1;
    int64_t m_nitInterval = 51300000;
    uint8_t m_nitCc = 0;
    int64_t m_lastNitTime = 0;
    bool m_sdtEnable = false;
    std::string m_serviceName, m_providerName;
    int64_t m_sdtInterval = 51300000;
    uint8_t m_sdtCc = 0;
    int64_t m_lastSdtTime = 0;

    // Smooth maker history
    std::deque<CMuxInfo> m_history;
    float m_storedRatio = -1.0f;
    float m_nullAccumulator = 0.0f;
    bool m_noMoreNulls = false;
    bool m_resetAccumulator = false;
};

template <class SendSpan>
int CTsMaker::GenerateSpans(TsChunkList& list, int64_t time, bool keyFrameGroups, SendSpan sendSpan)
{
    // Video records queued without a run to send beyond which the input is reported (-4).
    constexpr size_t kVideoQueueLimit = 601;
    bool videoArrived = false;
    if (!MoveInputData(time, videoArrived))
        return 1;
    if (m_videoDropped || VideoHoldsAudioBack())
        return OutputWithoutVideo(list, time);
    if (!videoArrived && !m_finishing) {
        TrimAudioQueues();
        return 0;
    }
    while (!m_videoQueue.empty()) {
        if (!m_started && !InitDts()) {
            if (m_finishing && VideoHoldsAudioBack())
                return OutputWithoutVideo(list, time);
            return m_finishing ? 0 : 1;
        }
        const size_t size = m_videoQueue.size();
        const auto next = [&](size_t from) { return keyFrameGroups ? NextKeyFrame(from) : NextReference(from); };
        const size_t first = next(0);
        const size_t second = first < size ? next(first + 1) : size;
        if (first >= size || (second >= size && !m_finishing)) {
            if (!m_started)
                m_dtsList.clear();
            if (m_finishing)
                break;
            return size < kVideoQueueLimit ? 1 : -4;
        }
        if (!m_started)
            StartClock(keyFrameGroups);
        if (!m_finishing && AudioBehindClock())
            return 1;
        const int r = sendSpan(first, second);
        if (r < 0)
            return r;
    }
    if (m_finishing && VideoHoldsAudioBack())
        return OutputWithoutVideo(list, time);
    return 0;
}

class CLowLatencyTsMaker : public CTsMaker {
protected:
    int64_t H26xLead() const override;
    int64_t MpegVideoLead() const override;
    bool KeyFrameBonus() const override { return m_maxBFrames != 0; }
};

class CSmoothTsMaker : public CTsMaker {
public:
    int GenerateTsData(TsChunkList& list, int64_t time) override;
    // Null stuffing plan of a group: stuffing on, its ratio, and whether the step changed.
    void CheckNullConfiguration(int64_t deadline, int64_t latest, int count, int64_t duration,
                                bool& stuffing, float& ratio, bool& stepChanged);

private:
    int SendGroupFrame(TsChunkList& list, CPacketizer& frame, bool stuffing, float ratio,
                       int64_t deadline, int32_t& videoPackets);
    // Whether a null packet may go now without a frame of the group missing its decode time.
    bool NullFits() const;

    // A frame is due this long before its decode time (27 MHz).
    static constexpr int64_t kFrameMargin = 1350000;
    std::vector<const CPacketizer*> m_groupFrames; // the group being sent
    size_t m_groupFrame = 0;                       // index of the frame being sent
};

} // namespace tsforge
