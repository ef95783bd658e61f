/*
 * Turns pushed MPEG video bytes into one packet per picture. RestoreData scans for start codes and
 * fills m_current across pushes; Accept queues each finished element and takes the stream settings
 * from sequence headers. FlushPesData has CheckPts fix the first picture's display time, then
 * joins that picture's elements into a packet. Elements come in coded order, so both hold back
 * until later data shows where a picture or a run of B pictures ends; FinishStream lifts that
 * wait.
 */
#include "mpeg_video_buffer.h"

#include <new>

#include "log.h"

namespace tsforge {

namespace {
bool IsPicture(const CMpegData& e)
{
    return e.dataType == MPEG_DATA_PICTURE;
}
int CodingType(const CMpegData& e)
{
    return static_cast<const CPictureMpegData&>(e).pictureCodingType;
}
} // namespace

CMpegVideoElementaryStreamPacketBuffer::CMpegVideoElementaryStreamPacketBuffer(
    CNorvCriticalSection& lock, EsPacketList& output)
    : CEsParser(lock, output)
{
}

void CMpegVideoElementaryStreamPacketBuffer::UpdateFrameInterval(int frameRate)
{
    // The argument is the frame rate times 100, the interval is in 90 kHz ticks: 2500 gives
    // 9000000 / 2500 = 3600. An unlisted rate keeps the previous interval, and while that is -1
    // CheckPts fixes no time.
    switch (frameRate) {
    case 2397: m_frameInterval = 3755; break;
    case 2400: m_frameInterval = 3750; break;
    case 2500: m_frameInterval = 3600; break;
    case 2997: m_frameInterval = 3003; break;
    case 3000: m_frameInterval = 3000; break;
    case 5000: m_frameInterval = 1800; break;
    case 5994: m_frameInterval = 1502; break;
    case 6000: m_frameInterval = 1500; break;
    default: break;
    }
}

void CMpegVideoElementaryStreamPacketBuffer::Accept(std::unique_ptr<CMpegData> element)
{
    static const uint8_t kStateFromOverlap[4] = {0, 1, 2, 4};
    // The finished element may have consumed up to three bytes of the next start code prefix. An
    // overlap of 3 means 00 00 01 is complete, so the scan resumes in state 4. Set before the
    // sequence check, so that a dropped element does not hide its successor.
    m_scanState = kStateFromOverlap[element->prefixOverlap & 3];
    if (element->dataType == MPEG_DATA_SEQUENCE) {
        const auto& seq = static_cast<const CVideoSequenceMpegData&>(*element);
        m_mpeg2 = seq.mpeg2;
        m_verticalSize = seq.verticalSize;
        m_dataPartitioning = seq.dataPartitioning;
        UpdateFrameInterval(seq.frameRate100);
        m_sequenceSeen = true;
    } else if (!m_sequenceSeen) {
        return; // the stream is joined at a sequence header
    }
    try {
        m_elements.push_back(std::move(element));
    } catch (const std::bad_alloc&) {
        TSF_LOG("out of memory: an MPEG video element was dropped");
    }
}

void CMpegVideoElementaryStreamPacketBuffer::Handle(bool complete, int64_t&)
{
    if (complete) {
        Accept(std::move(m_current));
        m_current.reset();
    } else if (m_current->failed) {
        m_current.reset();
        m_scanState = 0;
    }
}

bool CMpegVideoElementaryStreamPacketBuffer::RestoreData(int64_t, int64_t t2, int64_t, long size,
                                                         const uint8_t* data)
{
    // An empty push succeeds even with null data; a negative size, or a size without data, fails.
    if (size <= 0 || !data)
        return size == 0;
    if (m_elements.size() >= kMaxElements) {
        TSF_LOG("MPEG video: %zu elements without a finished picture were dropped", m_elements.size());
        // ReleaseBuffer keeps the interval and the last time, so both are cleared here; elements
        // are then refused until a new sequence header comes.
        ReleaseBuffer();
        m_frameInterval = -1;
        m_lastPts = -1;
    }
    int64_t pos = 0;
    try {
        if (m_current)
            Handle(m_current->PushMpegData(data, pos, size), pos);
        while (pos < size) {
            const uint8_t b = data[pos];
            if (m_scanState != 4) {
                // States 0 to 2 count zeros, held at 2 so that 00 00 00 01 still matches; 4 means
                // the prefix is complete. The state outlives the push, so a prefix may be split
                // between two.
                if (m_scanState == 0)
                    m_scanState = b == 0 ? 1 : 0;
                else if (m_scanState == 1)
                    m_scanState = b == 0 ? 2 : 0;
                else
                    m_scanState = b == 0 ? 2 : b == 1 ? 4 : 0;
                ++pos;
                continue;
            }
            if (b == 0xB3)
                m_current = std::make_unique<CVideoSequenceMpegData>(t2);
            else if (b == 0xB8)
                m_current = std::make_unique<CGopMpegData>(t2);
            else if (b == 0x00)
                m_current = std::make_unique<CPictureMpegData>(t2);
            else if (b == 0xB7)
                m_current = std::make_unique<CSequenceEndMpegData>(t2);
            else if (b <= 0xAF && m_mpeg2 > 0)
                m_current = std::make_unique<CSliceMpeg2Data>(t2, m_verticalSize, m_dataPartitioning);
            else if (b <= 0xAF)
                m_current = std::make_unique<CSliceMpegData>(t2);
            else {
                m_scanState = 0;
                ++pos;
                continue;
            }
            // Cleared before the push because Accept, reached through Handle, may set it from the
            // element's overlap.
            m_scanState = 0;
            Handle(m_current->PushMpegData(data, pos, size), pos);
        }
    } catch (const std::bad_alloc&) {
        TSF_LOG("out of memory: an MPEG video push was dropped");
        m_current.reset();
        m_scanState = 0;
        return false;
    }
    return true;
}

bool CMpegVideoElementaryStreamPacketBuffer::CheckPts()
{
    size_t p0 = 0;
    while (p0 < m_elements.size() && !IsPicture(*m_elements[p0]))
        ++p0;
    if (p0 == m_elements.size())
        return false;
    if (m_elements[p0]->ptsFixed)
        return true;
    // Pictures after P0 up to and including the next anchor (non-B) picture.
    std::vector<CMpegData*> pictures{m_elements[p0].get()};
    size_t k = 0;
    for (size_t i = p0 + 1; i < m_elements.size(); ++i) {
        if (!IsPicture(*m_elements[i]))
            continue;
        pictures.push_back(m_elements[i].get());
        if (CodingType(*m_elements[i]) != 3) {
            k = pictures.size() - 1;
            break;
        }
    }
    if (k == 0) {
        if (!m_finishing)
            return false; // the next anchor picture has not arrived
        k = pictures.size(); // end of stream: every remaining B picture precedes P0
    }
    // Without a supported frame rate no time is fixed: times would run backwards.
    const int64_t f = m_frameInterval;
    if (f <= 0)
        return false;
    // The clock starts one interval before the pushed time of the run's last B picture, or of P0
    // when there is none.
    if (m_lastPts == -1)
        m_lastPts = pictures[k - 1]->time - f;
    int64_t l = m_lastPts;
    const int64_t k64 = static_cast<int64_t>(k);
    if (CodingType(*pictures[0]) == 1 && pictures[0]->time - k64 * f > l)
        l = pictures[0]->time - k64 * f;
    for (size_t j = 1; j < k; ++j) {
        pictures[j]->time = l + static_cast<int64_t>(j) * f;
        pictures[j]->ptsFixed = true;
    }
    pictures[0]->time = l + k64 * f;
    pictures[0]->ptsFixed = true;
    m_lastPts = l + k64 * f;
    return true;
}

EsPacketPtr CMpegVideoElementaryStreamPacketBuffer::FlushPesData(int64_t t1)
{
    if (!CheckPts())
        return nullptr;
    int64_t time = m_elements.front()->time;
    int frameType = 0;
    bool pictureSeen = false;
    int64_t total = 0;
    size_t count = 0;
    for (; count < m_elements.size(); ++count) {
        const CMpegData& e = *m_elements[count];
        // These open the next picture's packet; slices and a sequence end code stay with the
        // current one.
        if (pictureSeen && (e.dataType == MPEG_DATA_SEQUENCE || e.dataType == MPEG_DATA_GOP ||
                            e.dataType == MPEG_DATA_PICTURE))
            break;
        if (IsPicture(e)) {
            pictureSeen = true;
            time = e.time;
            frameType = CodingType(e);
        }
        total += e.GetMpegDataSize();
    }
    if (count == m_elements.size() && !m_finishing)
        return nullptr;
    try {
        auto record = std::make_unique<CElementaryStreamPacket>(t1, time, static_cast<long>(total),
                                                                frameType);
        int64_t offset = 0;
        for (size_t i = 0; i < count; ++i)
            m_elements[i]->DumpMpegData(record->data.data(), offset, total);
        // Erased only after the copy, so a failed allocation leaves the elements queued.
        m_elements.erase(m_elements.begin(), m_elements.begin() + static_cast<std::ptrdiff_t>(count));
        return record;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void CMpegVideoElementaryStreamPacketBuffer::ReleaseBuffer()
{
    m_elements.clear();
    m_current.reset();
    m_scanState = 0;
    m_sequenceSeen = false;
}

void CMpegVideoElementaryStreamPacketBuffer::FinishStream()
{
    // A slice or a sequence end code runs to the next start code, so the stream's end
    // completes the last one; a header cut by the end is incomplete and dropped.
    if (m_current && (m_current->dataType == MPEG_DATA_SLICE || m_current->dataType == MPEG_DATA_SEQUENCE_END) &&
        !m_current->failed)
        Accept(std::move(m_current));
    m_current.reset();
    m_finishing = true;
}

} // namespace tsforge
