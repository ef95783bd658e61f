/*
 * Turns timed pushes of stream bytes into finished records and moves them to a shared output list.
 * A push either joins the open record at the back of the grouper's queue or closes it and opens
 * another; finished records leave from the front, in order. OutputBuffer drains them through
 * FlushPesData, so input must be restored first, and at the end of the stream FinishStream must
 * run before the last drain, or the open record stays behind.
 */
#include "es_packet.h"

#include <algorithm>
#include <new>

#include "log.h"

namespace tsforge {

CElementaryStreamPacket::CElementaryStreamPacket(int64_t t1, int64_t pts, int64_t t3, long size,
                                                 const uint8_t* bytes, int frameType,
                                                 bool frameTypeParsed, bool keyFrame)
    : frameTypeParsed(frameTypeParsed), keyFrame(keyFrame), t1(t1), pts(pts), t3(t3),
      frameType(frameType)
{
    if (size > 0 && bytes)
        data.assign(bytes, bytes + size);
}

CElementaryStreamPacket::CElementaryStreamPacket(int64_t t1, int64_t pts, long size, int frameType)
    : keyFrame(frameType == 1), t1(t1), pts(pts), t3(pts + 1), frameType(frameType)
{
    if (size > 0)
        data.resize(static_cast<size_t>(size));
}

CElementaryStreamPacket::CElementaryStreamPacket(int64_t t1, int64_t pts,
                                                 std::vector<uint8_t>&& bytes, int frameType)
    : keyFrame(frameType == 1), t1(t1), pts(pts), t3(pts + 1), data(std::move(bytes)),
      frameType(frameType)
{
}

void CElementaryStreamPacket::SetMpegFrameType(int type)
{
    frameType = type;
    keyFrame = type == 1;
}

bool CElementaryStreamPacket::AppendData(int64_t newT3, long count, const uint8_t* bytes)
{
    if (count > 0 && !bytes)
        return false;
    try {
        if (count > 0)
            data.insert(data.end(), bytes, bytes + count);
    } catch (const std::bad_alloc&) {
        return false;
    }
    // Set only once the bytes are in, so a failed append leaves the old time. A count of 0 still
    // moves t3 forward.
    t3 = newT3;
    return true;
}

void CEsParser::OutputBuffer(int64_t t1)
{
    // The record is taken before the lock, which is held for one record at a time and covers both
    // the report and the append.
    while (EsPacketPtr record = FlushPesData(t1)) {
        CNorvAutoLock guard(m_lock);
        BeforeOutput();
        try {
            m_output.push_back(std::move(record));
        } catch (const std::bad_alloc&) {
            TSF_LOG("out of memory: a finished record was dropped");
        }
    }
}

bool PushGrouper::Add(int64_t t1, int64_t t2, int64_t t3, long size, const uint8_t* data)
{
    if (size > 0 && !data)
        return false;
    if (!m_pending.empty() && !m_pending.back()->complete) {
        CElementaryStreamPacket& last = *m_pending.back();
        // Measured from the record's first push, since appending never changes pts. With pts
        // 90000, pushes at 92000 and 94500 join; one at 94501 closes the record with duration
        // 4501.
        const int64_t d = t2 - last.pts;
        if (d >= -4500 && d < 4501) {
            if (size <= 0 || last.size() + size <= kMaxAudioPesPayload)
                return last.AppendData(t3, size, data);
            // One more push would overflow PES_packet_length: the record ends here.
            last.duration = d > 0 ? d : 0;
        } else if (d < 0) {
            // A push from well before the record's start (a time stamp jump back) starts a
            // new record; this one keeps the duration of the one before it.
            last.duration = m_lastDuration;
        } else {
            last.duration = d;
        }
        last.complete = true;
        m_lastDuration = last.duration;
        m_lastSize = last.size();
    }
    // An empty push can close a record but never opens one.
    if (size <= 0)
        return true;
    if (size > kMaxAudioPesPayload) {
        TSF_LOG("audio push of %ld bytes exceeds one PES packet and was dropped", size);
        return false;
    }
    try {
        // Created empty so that the reservation below comes before the first copy.
        auto record = std::make_unique<CElementaryStreamPacket>(t1, t2, t3, 0, nullptr, 0, false, true);
        // Room for as much as the last record held, so that the pushes joining this one are
        // appended without the record moving.
        record->data.reserve(static_cast<size_t>(std::max<int64_t>(size, m_lastSize)));
        record->data.assign(data, data + size);
        m_pending.push_back(std::move(record));
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

EsPacketPtr PushGrouper::TakeComplete()
{
    // Only the back record can be open, so an incomplete front means nothing is ready.
    if (m_pending.empty() || !m_pending.front()->complete)
        return nullptr;
    EsPacketPtr first = std::move(m_pending.front());
    m_pending.pop_front();
    return first;
}

void PushGrouper::Finish()
{
    if (m_pending.empty() || m_pending.back()->complete)
        return;
    CElementaryStreamPacket& last = *m_pending.back();
    // No later push gives the last record its duration: it takes its predecessor's.
    last.duration = m_lastDuration;
    // The next push will now open a new record, however close its time.
    last.complete = true;
}

CElementaryStreamPacketBuffer::CElementaryStreamPacketBuffer(uint32_t value,
                                                             CNorvCriticalSection& lock,
                                                             EsPacketList& output)
    : CEsParser(lock, output), m_value(value)
{
}

bool CElementaryStreamPacketBuffer::RestoreData(int64_t t1, int64_t t2, int64_t t3, long size,
                                                const uint8_t* data)
{
    return m_grouper.Add(t1, t2, t3, size, data);
}

EsPacketPtr CElementaryStreamPacketBuffer::FlushPesData(int64_t)
{
    return m_grouper.TakeComplete();
}

void CElementaryStreamPacketBuffer::ReleaseBuffer()
{
    // Discards finished records not yet taken as well as the open one.
    m_grouper.Clear();
}

void CElementaryStreamPacketBuffer::FinishStream()
{
    m_grouper.Finish();
}

} // namespace tsforge
