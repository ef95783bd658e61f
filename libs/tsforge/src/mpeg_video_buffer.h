// Access-unit buffer of MPEG-1/2 video (kind 3): cuts the stream at its start codes into
// syntax elements, groups them into pictures and gives each picture its presentation time in
// display order from the sequence's frame rate.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>

#include "es_packet.h"
#include "mpeg_data.h"

namespace tsforge {

class CMpegVideoElementaryStreamPacketBuffer : public CEsParser {
public:
    CMpegVideoElementaryStreamPacketBuffer(CNorvCriticalSection& lock, EsPacketList& output);

    bool RestoreData(int64_t t1, int64_t t2, int64_t t3, long size, const uint8_t* data) override;
    EsPacketPtr FlushPesData(int64_t t1) override;
    void ReleaseBuffer() override;
    void FinishStream() override;

    bool CheckPts();
    void UpdateFrameInterval(int frameRate);

    int32_t frameInterval() const { return m_frameInterval; }
    size_t elementCount() const { return m_elements.size(); }
    int32_t mpeg2() const { return m_mpeg2; }

    static constexpr size_t kMaxElements = 8001;

private:
    void Accept(std::unique_ptr<CMpegData> element);
    void Handle(bool complete, int64_t& pos);

    std::deque<std::unique_ptr<CMpegData>> m_elements;
    std::unique_ptr<CMpegData> m_current;
    uint8_t m_scanState = 0;
    int32_t m_mpeg2 = -1;
    uint16_t m_verticalSize = 0;
    bool m_dataPartitioning = false;
    bool m_sequenceSeen = false;
    int32_t m_frameInterval = -1;
    int64_t m_lastPts = -1;
    bool m_finishing = false;
};

} // namespace tsforge
