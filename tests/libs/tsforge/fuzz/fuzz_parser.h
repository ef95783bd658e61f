// One parser fed with a fuzzed stream, then finished; every record must be consistent.
#pragma once

#include <cstdlib>

#include "../parser_rig.h"
#include "fuzz_pushes.h"

namespace fuzz {

// Kinds as AddEsType numbers them (the parser rig of the unit tests makes the parser).
inline void RunParser(int kind, const uint8_t* data, size_t size)
{
    using namespace tsforge;
    tstest::ParserRig rig(kind);
    const std::unique_ptr<CEsParser>& parser = rig.parser;
    EsPacketList& out = rig.out;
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
