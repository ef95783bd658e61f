// Drives one elementary-stream parser as PushEsData does and collects its records.
#pragma once

#include <memory>
#include <random>
#include <vector>

#include "audio_buffers.h"
#include "es_packet.h"
#include "h26x_buffer.h"
#include "mpeg_video_buffer.h"

namespace tstest {

// Feeds one parser and gathers the records it puts out in a list. The constructor picks the parser
// class by kind and hands it the lock, the list and, for two audio kinds, fields it can report
// into. Push passes bytes in and lets the parser output at once; Finish ends the stream and must
// come after the last Push, before a test reads AllBytes. The parser is declared last, so it is
// destroyed before the members it was given.
struct ParserRig {
    tsforge::CNorvCriticalSection lock;
    tsforge::EsPacketList out;
    int32_t version = -1;
    int32_t ac3Mode = -1;
    uint8_t bsid = 0, bsmod = 0, acmod = 0;
    std::unique_ptr<tsforge::CEsParser> parser;

    // Kinds as AddEsType numbers them.
    explicit ParserRig(int kind)
    {
        using namespace tsforge;
        // A kind without a case leaves parser null, and Push and Finish dereference it.
        switch (kind) {
        case 1: parser = std::make_unique<CH264ElementaryStreamPacketBuffer>(lock, out); break;
        case 2: parser = std::make_unique<CElementaryStreamPacketBuffer>(2000, lock, out); break;
        case 3: parser = std::make_unique<CMpegVideoElementaryStreamPacketBuffer>(lock, out); break;
        case 4: parser = std::make_unique<CMpegAudioElementaryStreamPacketBuffer>(lock, out, version); break;
        case 6: parser = std::make_unique<CH265ElementaryStreamPacketBuffer>(lock, out); break;
        case 7:
            parser = std::make_unique<CAc3AudioElementaryStreamPacketBuffer>(lock, out, ac3Mode, bsid,
                                                                             bsmod, acmod);
            break;
        }
    }

    void Push(int64_t pts, const uint8_t* data, long size)
    {
        // Three different stamps, so mixed-up ones show in the records: pts 1000 gives 1007, 1000
        // and 1009.
        parser->RestoreData(pts + 7, pts, pts + 9, size, data);
        parser->OutputBuffer(pts + 7);
    }
    void Push(int64_t pts, const std::vector<uint8_t>& data) { Push(pts, data.data(), static_cast<long>(data.size())); }

    // Pushes the bytes in pieces of random length (1 to maxPiece), all with the same PTS.
    void PushSplit(int64_t pts, const std::vector<uint8_t>& data, std::mt19937& rng, int maxPiece)
    {
        std::uniform_int_distribution<int> len(1, maxPiece);
        size_t at = 0;
        while (at < data.size()) {
            // The last piece is clipped to what remains: 10 bytes with draws 4, 3, 4 go out as 4,
            // 3, 3.
            const size_t n = std::min<size_t>(static_cast<size_t>(len(rng)), data.size() - at);
            Push(pts, data.data() + at, static_cast<long>(n));
            at += n;
        }
    }

    void Finish()
    {
        parser->FinishStream();
        parser->OutputBuffer(0);
    }

    std::vector<uint8_t> AllBytes() const
    {
        std::vector<uint8_t> all;
        for (const auto& r : out)
            all.insert(all.end(), r->data.begin(), r->data.end());
        return all;
    }
};

} // namespace tstest
