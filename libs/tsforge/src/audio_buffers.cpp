/*
 * Cuts pushed MPEG audio and AC-3 bytes into frames and hands them on as timed packet records.
 * Both parsers take bytes in RestoreData, where a frame may be split over several pushes, and give
 * records from FlushPesData. The MPEG audio parser finds and groups frames itself; the AC-3 parser
 * holds pushes back until a sync frame header shows the stream's mode, then leaves framing to its
 * grouper. FinishStream drops incomplete input and lets the last records out. BeforeOutput copies
 * what was learned into references taken at construction, whose targets must outlive the parser.
 */
#include "audio_buffers.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "log.h"

namespace tsforge {

// Null or empty input gives a frame without pieces, to which the parser appends the bytes
// afterwards.
CAudioMpegData::CAudioMpegData(const uint8_t* data, long size, int64_t time) : time(time)
{
    if (data && size > 0)
        pieces.emplace_back(data, size);
}

int64_t CAudioMpegData::GetMpegDataSize() const
{
    int64_t total = 0;
    for (const CRawData& piece : pieces)
        total += piece.size();
    return total;
}

// Writes at dest + offset and moves offset on; capacity counts from dest, not from offset. A piece
// that does not fit is skipped whole, and a later, smaller one may still be written. Returns the
// bytes written by this call.
int64_t CAudioMpegData::DumpMpegData(uint8_t* dest, int64_t& offset, int64_t capacity) const
{
    const int64_t start = offset;
    for (const CRawData& piece : pieces) {
        if (piece.data.empty() || offset + piece.size() > capacity)
            continue;
        std::memcpy(dest + offset, piece.data.data(), piece.data.size());
        offset += piece.size();
    }
    return offset - start;
}

// Bit rates in kbit/s by bitrate index 1 to 14: MPEG-1 per layer (ISO/IEC 11172-3) and the
// lower sampling frequencies of MPEG-2 and MPEG-2.5 (ISO/IEC 13818-3).
namespace {
const int kMpeg1Rates[3][14] = {
    {32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
    {32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
    {32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},
};
// Row 0 serves Layer I; Layers II and III share row 1.
const int kLsfRates[2][14] = {
    {32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
    {8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
};
const int kSampleRates[3][3] = {
    {44100, 48000, 32000},
    {22050, 24000, 16000},
    {11025, 12000, 8000},
};
} // namespace

// Takes the second and third header bytes; the caller has already matched the leading 0xFF. For
// 0xFB, 0x90 the version is 0 (MPEG-1), the layer 2 (Layer III), the rate 128000 and the sampling
// frequency 44100, so the length is 144 * 128000 / 44100 = 417 bytes and the duration 2351 ticks
// of 90 kHz.
bool ParseMpegAudioHeader(uint8_t b1, uint8_t b2, MpegAudioHeader& out)
{
    if ((b1 & 0xE0) != 0xE0)
        return false;
    int version;
    switch (b1 & 0x18) {
    case 0x18: version = 0; break;
    case 0x10: version = 1; break;
    case 0x00: version = 2; break;
    default: return false;
    }
    int layer;
    switch (b1 & 0x06) {
    case 0x06: layer = 0; break;
    case 0x04: layer = 1; break;
    case 0x02: layer = 2; break;
    default: return false;
    }
    const int fsIndex = (b2 >> 2) & 0x03;
    const int rateIndex = b2 >> 4;
    // Bitrate index 0 is free format, which gives no length to work with; 15 and sampling index 3
    // are not valid. The test also keeps the table lookups below in range.
    if (fsIndex == 3 || rateIndex == 0 || rateIndex == 15)
        return false;
    const int fs = kSampleRates[version][fsIndex];
    const int rate = 1000 * (version == 0 ? kMpeg1Rates[layer][rateIndex - 1]
                                          : kLsfRates[layer == 0 ? 0 : 1][rateIndex - 1]);
    const int padding = (b2 >> 1) & 0x01;
    out.version = version;
    out.layer = layer;
    out.sampleRate = fs;
    out.bitrate = rate;
    switch (layer) {
    case 0:
        out.length = 4 * (12 * rate / fs + padding);
        out.duration = 34560000 / fs;
        break;
    case 1:
        out.length = 144 * rate / fs + padding;
        out.duration = 103680000 / fs;
        break;
    default:
        // Below 32000 Hz a Layer III frame holds 576 samples instead of 1152, which halves both
        // factors. 64 kbit/s at 24000 Hz gives 192 bytes and 2160 ticks.
        out.length = (fs > 31999 ? 144 : 72) * rate / fs + padding;
        out.duration = (fs > 31999 ? 103680000 : 51840000) / fs;
        break;
    }
    // RestoreData relies on a frame being longer than its header: the end of the frame then lies
    // beyond the byte being read, and its loop moves forward.
    return out.length > 4;
}

CMpegAudioElementaryStreamPacketBuffer::CMpegAudioElementaryStreamPacketBuffer(
    CNorvCriticalSection& lock, EsPacketList& output, int32_t& versionOut)
    : CEsParser(lock, output), m_versionOut(versionOut)
{
}

// Catching here loses just this frame; the rest of the push is still parsed.
void CMpegAudioElementaryStreamPacketBuffer::StoreFrame(std::unique_ptr<CAudioMpegData> frame)
{
    try {
        m_frames.push_back(std::move(frame));
    } catch (const std::bad_alloc&) {
        TSF_LOG("out of memory: an MPEG audio frame was dropped");
    }
}

// Restarts the header search at a rejected byte b, found at index i of the current push. In FF FB
// FF FB 90 the second FF fails as a third header byte but opens the header that follows. Clearing
// m_headerCarried matters because the new header begins in this push.
void CMpegAudioElementaryStreamPacketBuffer::Resync(uint8_t b, long i, int64_t t2)
{
    m_current.reset();
    m_headerCarried = 0;
    m_syncState = 0;
    if (b == 0xFF) { // the rejected byte may itself begin the next header
        m_syncState = 1;
        m_header[0] = 0xFF;
        m_headerStart = i;
        m_headerTime = t2;
    }
}

// Between pushes the parser is either inside a frame (m_current with m_bytesMissing), inside a
// header (m_syncState with m_header), or searching. A frame gets the t2 of the push that held its
// 0xFF. An empty push succeeds; a negative size, or null data with a size, fails.
bool CMpegAudioElementaryStreamPacketBuffer::RestoreData(int64_t, int64_t t2, int64_t, long size,
                                                         const uint8_t* data)
{
    if (size <= 0 || !data)
        return size == 0;
    try {
        long i = 0;
        if (m_current) {
            // Equality belongs here, so a frame that ends exactly with the push is stored at once.
            if (m_bytesMissing >= static_cast<uint64_t>(size)) {
                m_current->Append(data, size);
                m_bytesMissing -= static_cast<uint32_t>(size);
                if (m_bytesMissing == 0)
                    StoreFrame(std::move(m_current));
                return true;
            }
            // The push holds the end of the open frame and more. A 417-byte frame sent in pushes
            // of 300 bytes lacks 117 after the first; the second push supplies these and the
            // search goes on at index 117.
            m_current->Append(data, static_cast<long>(m_bytesMissing));
            StoreFrame(std::move(m_current));
            i = static_cast<long>(m_bytesMissing);
            m_bytesMissing = 0;
            m_syncState = 0;
        }
        while (i < size) {
            const uint8_t b = data[i];
            if (m_syncState == 0) {
                if (b == 0xFF) {
                    m_syncState = 1;
                    m_header[0] = 0xFF;
                    m_headerStart = i;
                    m_headerCarried = 0;
                    m_headerTime = t2;
                }
                ++i;
                continue;
            }
            if (m_syncState == 1) {
                // These bits would also fail in ParseMpegAudioHeader; testing them now restarts
                // the search one byte earlier.
                if ((b & 0xE0) != 0xE0 || (b & 0x18) == 0x08 || (b & 0x06) == 0) {
                    Resync(b, i, t2);
                    ++i;
                    continue;
                }
                m_header[1] = b;
                m_syncState = 2;
                ++i;
                continue;
            }
            // Third header byte: the frame's length is known now.
            const uint8_t b1 = m_header[1];
            MpegAudioHeader header;
            if (!ParseMpegAudioHeader(b1, b, header)) {
                Resync(b, i, t2);
                ++i;
                continue;
            }
            m_versionIndex = header.version;
            m_layerIndex = header.layer;
            m_frameDuration = header.duration;
            m_syncState = 0;
            std::unique_ptr<CAudioMpegData> frame;
            long from; // first byte of this push that belongs to the frame
            long need; // bytes of the frame that this push must still supply from `from`
            if (m_headerCarried == 0) {
                from = m_headerStart;
                need = header.length;
                frame = std::make_unique<CAudioMpegData>(nullptr, 0, m_headerTime);
            } else {
                // The first header bytes came with an earlier push and exist only in m_header.
                // With 2 carried bytes and a length of 417, the frame takes those 2 and then 415
                // from the start of this push.
                frame = std::make_unique<CAudioMpegData>(m_header, m_headerCarried, m_headerTime);
                from = 0;
                need = header.length - m_headerCarried;
                m_headerCarried = 0;
            }
            const long end = from + need;
            if (end <= size) {
                frame->Append(data + from, need);
                StoreFrame(std::move(frame));
                // Jumping to the end of the frame keeps 0xFF bytes in its payload from being taken
                // for headers.
                i = end;
            } else {
                frame->Append(data + from, size - from);
                m_current = std::move(frame);
                m_bytesMissing = static_cast<uint32_t>(end - size);
                i = size;
            }
        }
        // A header cut by the end of the push is carried into the next one: the sync state
        // counts the header bytes seen (0xFF, then the second byte).
        if (m_syncState > 0)
            m_headerCarried = m_syncState;
    } catch (const std::bad_alloc&) {
        TSF_LOG("out of memory: an MPEG audio push was dropped");
        // Frames already stored remain queued. m_bytesMissing can keep its value, since it is read
        // only while m_current is set.
        m_current.reset();
        m_syncState = 0;
        m_headerCarried = 0;
        return false;
    }
    return true;
}

// Joins queued frames into one record while they lie within 4500 ticks (50 ms) of the first and
// fit the payload limit. The record is closed only by a frame that no longer fits, or by the end
// of the stream; until then the result is null. Frames at 0, 2351 and 4702 give a record of the
// first two, as 4702 exceeds 4500.
EsPacketPtr CMpegAudioElementaryStreamPacketBuffer::FlushPesData(int64_t t1)
{
    if (m_frames.empty())
        return nullptr;
    const int64_t t0 = m_frames.front()->time;
    size_t count = 1;
    // The first frame is taken whatever its size, so an oversized one cannot block the queue.
    int64_t bytes = m_frames.front()->GetMpegDataSize();
    bool closed = false;
    while (count < m_frames.size()) {
        const CAudioMpegData& next = *m_frames[count];
        // A frame from before the record's first (a time stamp jump back) starts a new record.
        if (next.time - t0 > 4500 || next.time < t0 - 4500 || bytes + next.GetMpegDataSize() > kMaxAudioPesPayload) {
            closed = true;
            break;
        }
        bytes += next.GetMpegDataSize();
        ++count;
    }
    if (!closed && !m_finishing)
        return nullptr;
    try {
        auto record = std::make_unique<CElementaryStreamPacket>(t1, t0, static_cast<long>(bytes), 0);
        record->keyFrame = false;
        record->duration = static_cast<int64_t>(m_frameDuration) * static_cast<int64_t>(count);
        int64_t offset = 0;
        for (size_t k = 0; k < count; ++k)
            m_frames[k]->DumpMpegData(record->data.data(), offset, bytes);
        // Frames leave the queue only once the record is filled, so a failed allocation above
        // keeps them for the next call.
        m_frames.erase(m_frames.begin(), m_frames.begin() + static_cast<std::ptrdiff_t>(count));
        return record;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// Drops complete frames as well as partial input; the next push starts a fresh header search.
void CMpegAudioElementaryStreamPacketBuffer::ReleaseBuffer()
{
    m_frames.clear();
    m_current.reset();
    m_syncState = 0;
    m_headerCarried = 0;
    m_layerIndex = -1;
}

void CMpegAudioElementaryStreamPacketBuffer::FinishStream()
{
    if (m_current)
        TSF_LOG("the stream ended inside an MPEG audio frame; the frame was dropped");
    m_current.reset();
    m_bytesMissing = 0;
    // Lets FlushPesData give out the last group, which no later frame will close.
    m_finishing = true;
}

void CMpegAudioElementaryStreamPacketBuffer::BeforeOutput()
{
    m_versionOut = m_versionIndex;
}

CAc3AudioElementaryStreamPacketBuffer::CAc3AudioElementaryStreamPacketBuffer(
    CNorvCriticalSection& lock, EsPacketList& output, int32_t& modeOut, uint8_t& bsidOut,
    uint8_t& bsmodOut, uint8_t& acmodOut)
    : CEsParser(lock, output), m_modeOut(modeOut), m_bsidOut(bsidOut), m_bsmodOut(bsmodOut),
      m_acmodOut(acmodOut)
{
}

// While the mode is unknown, each push is stored with its own time stamps, so that the grouper
// later gets the bytes with the times they came with. After that, pushes go straight through.
bool CAc3AudioElementaryStreamPacketBuffer::RestoreData(int64_t t1, int64_t t2, int64_t t3,
                                                        long size, const uint8_t* data)
{
    if (m_mode != AC3_MODE_UNKNOWN)
        return m_grouper.Add(t1, t2, t3, size, data);
    if (size <= 0 || !data)
        return false;
    try {
        m_held.push_back({t1, t2, t3, std::vector<uint8_t>(data, data + size)});
    } catch (const std::bad_alloc&) {
        TSF_LOG("out of memory: an AC-3 push was dropped");
        // Dropping all held pushes, not just this one, keeps LearnMode from joining bytes across
        // the gap.
        m_held.clear();
        return false;
    }
    if (!LearnMode())
        return true;
    // The held pushes go to the grouper as they came, the first one from its sync word on.
    std::vector<HeldPush> held;
    held.swap(m_held);
    bool ok = true;
    // Add stands before && so that it runs for each push even after one has failed.
    for (const HeldPush& push : held)
        ok = m_grouper.Add(push.t1, push.t2, push.t3, static_cast<long>(push.bytes.size()),
                           push.bytes.data()) && ok;
    return ok;
}

// Searches the held pushes as one flat run, because a header may be split between them. Bytes
// ahead of the match are dropped; without a match at most six bytes stay held, so the buffer does
// not grow on input that has no sync frame.
bool CAc3AudioElementaryStreamPacketBuffer::LearnMode()
{
    std::vector<uint8_t> flat;
    for (const HeldPush& push : m_held)
        flat.insert(flat.end(), push.bytes.begin(), push.bytes.end());
    const size_t total = flat.size();
    // The first sync word with a known bitstream id, or the place from which the held bytes
    // could still begin one (a lone 0x0B, or a sync word without its seven bytes yet).
    size_t keep = total;
    bool found = false;
    for (size_t i = 0; i < total; ++i) {
        if (flat[i] != 0x0B || (i + 1 < total && flat[i + 1] != 0x77))
            continue;
        // Seven bytes are needed because h[6] is read below. With 10 bytes held and a sync word at
        // index 6 only 4 are left, so the first six go and the rest wait.
        if (total - i < 7) {
            keep = i;
            break;
        }
        if (flat[i + 5] <= 0x87) {
            keep = i;
            found = true;
            break;
        }
    }
    if (keep > 0) {
        TSF_LOG("AC-3 bytes before the first sync frame were dropped");
        size_t drop = keep;
        // The cut may span pushes. To drop 6 bytes from pushes of 4 and 10, the first is removed
        // and the second loses 2 but keeps its time stamps.
        while (drop > 0 && !m_held.empty()) {
            std::vector<uint8_t>& bytes = m_held.front().bytes;
            const size_t n = std::min(drop, bytes.size());
            bytes.erase(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
            drop -= n;
            if (bytes.empty())
                m_held.erase(m_held.begin());
        }
    }
    if (!found)
        return false;
    // Points into the flat copy, which trimming m_held has not touched.
    const uint8_t* h = flat.data() + keep;
    const uint8_t b5 = h[5];
    m_bsid = static_cast<uint8_t>(b5 >> 3);
    // The upper five bits hold the bitstream id, so 0x47 is the last byte with id 8 and 0x87 the
    // last with id 16. 0x40 gives id 8 and AC-3; 0x80 gives id 16 and E-AC-3.
    if (b5 <= 0x47) {
        m_mode = AC3_MODE_AC3;
        m_bsmod = h[5] & 0x07;
        m_acmod = static_cast<uint8_t>(h[6] >> 5);
    } else {
        m_mode = AC3_MODE_EAC3;
        m_bsmod = static_cast<uint8_t>(h[2] >> 6);
        m_acmod = static_cast<uint8_t>((h[4] >> 1) & 0x07);
    }
    return true;
}

EsPacketPtr CAc3AudioElementaryStreamPacketBuffer::FlushPesData(int64_t)
{
    return m_grouper.TakeComplete();
}

// The learned mode is kept, so pushes after this go to the grouper without a new search.
void CAc3AudioElementaryStreamPacketBuffer::ReleaseBuffer()
{
    m_held.clear();
    m_grouper.Clear();
}

void CAc3AudioElementaryStreamPacketBuffer::FinishStream()
{
    if (!m_held.empty())
        TSF_LOG("the AC-3 stream ended before a whole sync frame header; its bytes were dropped");
    // Bytes still held never showed a mode, so the grouper could not be given them.
    m_held.clear();
    m_grouper.Finish();
}

// The other three values are set only together with a mode, so check mode first.
void CAc3AudioElementaryStreamPacketBuffer::GetAc3Audiomode(int32_t& mode, uint8_t& bsid,
                                                            uint8_t& bsmod, uint8_t& acmod) const
{
    mode = m_mode;
    bsid = m_bsid;
    bsmod = m_bsmod;
    acmod = m_acmod;
}

void CAc3AudioElementaryStreamPacketBuffer::BeforeOutput()
{
    m_modeOut = m_mode;
    m_bsidOut = m_bsid;
    m_bsmodOut = m_bsmod;
    m_acmodOut = m_acmod;
}

} // namespace tsforge
