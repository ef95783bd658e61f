// One parser fed with a fuzzed stream, then finished; every record must be consistent.
#pragma once

#include <cstdlib>

#include "audio_buffers.h"
#include "es_packet.h"
#include "fuzz_pushes.h"
#include "h26x_buffer.h"
#include "mpeg_video_buffer.h"

namespace fuzz {

inline void RunParser(int kind, const uint8_t* data, size_t size)
{
    using namespace tsforge;
    CNorvCriticalSection lock;
    EsPacketList out;
    int32_t version = -1, mode = -1;
    uint8_t bsid = 0, bsmod = 0, acmod = 0;
    std::unique_ptr<CEsParser> parser;
    switch (kind) {
    case 1: parser = std::make_unique<CH264ElementaryStreamPacketBuffer>(lock, out); break;
    case 2: parser = std::make_unique<CElementaryStreamPacketBuffer>(2000, lock, out); break;
    case 3: parser = std::make_unique<CMpegVideoElementaryStreamPacketBuffer>(lock, out); break;
    case 4: parser = std::make_unique<CMpegAudioElementaryStreamPacketBuffer>(lock, out, version); break;
    case 6: parser = std::make_unique<CH265ElementaryStreamPacketBuffer>(lock, out); break;
    default:
        parser = std::make_unique<CAc3AudioElementaryStreamPacketBuffer>(lock, out, mode, bsid, bsmod, acmod);
        break;
    }
    Cutter cutter(data, size);
    const uint8_t* piece = nullptr;
    long length = 0;
    int64_t pts = 0;
    size_t pushed = 0;
    while (cutter.Take(piece, length, pts)) {
        parser->RestoreData(pts, pts, pts + 1, length, piece);
        parser->OutputBuffer(pts);
        pushed += static_cast<size_t>(length);
        if (out.size() > 64)
            out.clear();
    }
    parser->FinishStream();
    parser->OutputBuffer(0);
    for (const auto& record : out) {
        // The payload is what the record says it is; audio records fit one PES packet.
        volatile uint8_t sink = 0;
        for (uint8_t b : record->data)
            sink ^= b;
        (void)sink;
        if (kind == 2 || kind == 4 || kind == 7)
            if (record->size() > kMaxAudioPesPayload)
                std::abort();
    }
    (void)pushed;
}

} // namespace fuzz
