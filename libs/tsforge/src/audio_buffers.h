// Access-unit buffers of MPEG audio (kind 4) and AC-3 (kind 7).
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "es_packet.h"
#include "memory_pool.h"

namespace tsforge {

enum AC3_MODE : int32_t { AC3_MODE_UNKNOWN = -1, AC3_MODE_AC3 = 0, AC3_MODE_EAC3 = 1 };
enum MPEG_AUDIO_VERSION : int32_t {
    MPEG_AUDIO_VERSION_UNKNOWN = -1,
    MPEG_AUDIO_VERSION_1 = 0,
    MPEG_AUDIO_VERSION_2 = 1,
    MPEG_AUDIO_VERSION_25 = 2
};

// One MPEG audio frame: the time of the push where its header began and its bytes.
class CAudioMpegData {
public:
    CAudioMpegData(const uint8_t* data, long size, int64_t time);
    int64_t GetMpegDataSize() const;
    int64_t DumpMpegData(uint8_t* dest, int64_t& offset, int64_t capacity) const;
    void Append(const uint8_t* data, long size)
    {
        if (data && size > 0)
            pieces.emplace_back(data, size);
    }

    int64_t time;
    std::vector<CRawData> pieces;
};

// Frame length in bytes and duration in 90 kHz ticks of an MPEG audio header (bytes 1 and
// 2 after the 0xFF); false for reserved or free-format values.
struct MpegAudioHeader {
    int version = -1; // 0 MPEG-1, 1 MPEG-2, 2 MPEG-2.5
    int layer = -1;   // 0 Layer I, 1 Layer II, 2 Layer III
    int sampleRate = 0;
    int bitrate = 0;  // bits per second
    int length = 0;
    int duration = 0;
};
bool ParseMpegAudioHeader(uint8_t b1, uint8_t b2, MpegAudioHeader& out);

// Finds MPEG audio frames by their headers whatever the push boundaries and groups frames
// less than 4501 ticks apart into one record.
class CMpegAudioElementaryStreamPacketBuffer : public CEsParser {
public:
    CMpegAudioElementaryStreamPacketBuffer(CNorvCriticalSection& lock, EsPacketList& output,
                                           int32_t& versionOut);

    bool RestoreData(int64_t t1, int64_t t2, int64_t t3, long size, const uint8_t* data) override;
    EsPacketPtr FlushPesData(int64_t t1) override;
    void ReleaseBuffer() override;
    void FinishStream() override;

    int versionIndex() const { return m_versionIndex; }
    int layerIndex() const { return m_layerIndex; }
    int frameDuration() const { return m_frameDuration; }
    size_t queuedFrames() const { return m_frames.size(); }

protected:
    void BeforeOutput() override;

private:
    void Resync(uint8_t b, long i, int64_t t2);
    void StoreFrame(std::unique_ptr<CAudioMpegData> frame);

    int32_t& m_versionOut;
    int m_versionIndex = -1;
    int m_layerIndex = -1;
    uint32_t m_bytesMissing = 0;
    uint8_t m_syncState = 0;
    std::unique_ptr<CAudioMpegData> m_current;
    int m_frameDuration = -1;
    std::deque<std::unique_ptr<CAudioMpegData>> m_frames;
    // A header that began in an earlier push: its bytes and the time of that push.
    uint8_t m_header[2] = {};
    int m_headerCarried = 0;
    long m_headerStart = 0;
    int64_t m_headerTime = 0;
    bool m_finishing = false;
};

// Learns the coding parameters from the first sync frame, then groups pushes as the plain
// buffer does. Bytes before the first sync word are dropped; pushes that together hold the
// first sync frame's first seven bytes are kept back until those bytes are complete, so the
// stream starts whatever the push sizes.
class CAc3AudioElementaryStreamPacketBuffer : public CEsParser {
public:
    CAc3AudioElementaryStreamPacketBuffer(CNorvCriticalSection& lock, EsPacketList& output,
                                          int32_t& modeOut, uint8_t& bsidOut, uint8_t& bsmodOut,
                                          uint8_t& acmodOut);

    bool RestoreData(int64_t t1, int64_t t2, int64_t t3, long size, const uint8_t* data) override;
    EsPacketPtr FlushPesData(int64_t t1) override;
    void ReleaseBuffer() override;
    void FinishStream() override;

    void GetAc3Audiomode(int32_t& mode, uint8_t& bsid, uint8_t& bsmod, uint8_t& acmod) const;
    static void Release(EsPacketList& list) { list.clear(); }

protected:
    void BeforeOutput() override;

private:
    int32_t& m_modeOut;
    uint8_t& m_bsidOut;
    uint8_t& m_bsmodOut;
    uint8_t& m_acmodOut;
    struct HeldPush {
        int64_t t1, t2, t3;
        std::vector<uint8_t> bytes;
    };
    // Looks for the first sync frame in the held pushes; true once the mode is known.
    bool LearnMode();

    int32_t m_mode = AC3_MODE_UNKNOWN;
    uint8_t m_bsid = 0, m_bsmod = 0, m_acmod = 0;
    std::vector<HeldPush> m_held; // from a possible sync word on, before the mode is known
    PushGrouper m_grouper;
};

} // namespace tsforge
