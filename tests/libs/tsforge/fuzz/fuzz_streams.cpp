// libFuzzer target: real encoder output in random pieces, mixed with garbage, through the
// plain interface. At start it loads one elementary stream per kind from
// $TSFORGE_FUZZ_STREAMS (files h264, h265, mpeg_video, mpeg_audio, ac3, adts; run-fuzz.sh makes
// them with gst-launch-1.0). The input's first byte chooses the maker, its pacing and the
// streams; every following pair of bytes is one push: which stream, whether the piece comes
// from that stream's real data (where it left off) or from the input itself (garbage), its
// length, and how its time stamp moves (on, same, back, a jump). GenerateTsData runs after each
// push, a flush at the end; every chunk must hold whole TS packets with continuous counters.
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "tsforge.h"

namespace {

std::vector<std::vector<uint8_t>> g_real(8); // by stream kind

std::vector<uint8_t> Load(const std::string& path)
{
    std::vector<uint8_t> bytes;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return bytes;
    uint8_t buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        bytes.insert(bytes.end(), buffer, buffer + n);
    std::fclose(f);
    return bytes;
}

struct Checker {
    std::map<int, int> lastCc;
    void Drain(void* list)
    {
        TsBufferInfo info;
        while (GetFirstTsBuffer(list, &info) == 0) {
            if (info.size < 0 || info.size > 1316 || info.size % 188 != 0)
                std::abort();
            for (int64_t at = 0; at < info.size; at += 188) {
                const uint8_t* p = info.data + at;
                if (p[0] != 0x47)
                    std::abort();
                const int pid = ((p[1] & 0x1F) << 8) | p[2];
                const bool payload = p[3] & 0x10;
                const bool discontinuity = (p[3] & 0x20) && p[4] > 0 && (p[5] & 0x80);
                if (pid == 0x1FFF)
                    continue;
                auto it = lastCc.find(pid);
                if (it != lastCc.end() && !discontinuity) {
                    const int expected = payload ? (it->second + 1) & 0x0F : it->second;
                    if ((p[3] & 0x0F) != expected)
                        std::abort();
                }
                lastCc[pid] = p[3] & 0x0F;
            }
            RemoveFirstTsBuffer(list);
        }
    }
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    const char* dir = std::getenv("TSFORGE_FUZZ_STREAMS");
    const std::string base = dir ? dir : "/tmp/tsforge-fuzz/streams";
    const std::pair<int, const char*> files[] = {{1, "h264"},       {6, "h265"}, {3, "mpeg_video"},
                                                 {4, "mpeg_audio"}, {7, "ac3"},  {2, "adts"}};
    for (const auto& [kind, name] : files)
        g_real[static_cast<size_t>(kind)] = Load(base + "/" + name);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t choice = data[0];
    void* maker = nullptr;
    void* list = nullptr;
    if (InitializeTsMaker(choice % 3, &maker) != 0 || InitializeTsBuffer(&list) != 0)
        return 0;
    TsMakerConfig cfg{};
    cfg.fileMode = (choice >> 2) & 1;
    cfg.maxBFrames = (choice & 0x80) ? 2 : -1;
    cfg.programNumber = 1;
    cfg.pmtPid = 100;
    cfg.videoPid = 200;
    cfg.audioPid = 300;
    cfg.nitInterval = 2700000;
    cfg.sdtInterval = 2700000;
    cfg.pcrInterval = 2700000;
    const int rates[4] = {0, 0, 2000000, 12000000};
    cfg.transportRate = rates[(choice >> 3) & 3];
    SetTsMakerCfg(maker, &cfg);

    const int videoKinds[4] = {0, 1, 3, 6};
    const int audioKinds[4] = {2, 4, 7, 2};
    struct Stream {
        void* es;
        int kind;
        size_t at = 0; // where the real data goes on
        int64_t pts = 900000;
    };
    std::vector<Stream> streams;
    void* es = nullptr;
    const int video = videoKinds[(choice >> 5) & 3];
    if (video && AddEsType(maker, video, &es) == 0)
        streams.push_back({es, video});
    const int audio = audioKinds[(choice >> 1) & 3];
    if (AddEsType(maker, audio, &es) == 0)
        streams.push_back({es, audio});
    StartTsMaker(maker);

    Checker checker;
    size_t garbage = 1 + 2 * ((size - 1) / 2 / 2); // the second half of the pairs feeds garbage
    int64_t clock = 0;
    for (size_t i = 1, pushes = 0; i + 1 < size && i < garbage && pushes < 600; i += 2, ++pushes) {
        const uint8_t op = data[i], len = data[i + 1];
        Stream& s = streams[op % streams.size()];
        const std::vector<uint8_t>& real = g_real[static_cast<size_t>(s.kind)];
        // Piece lengths from 1 byte to about 8 KB, small ones most often.
        const size_t length = 1 + (static_cast<size_t>(len) << ((op >> 5) & 7) >> 2);
        std::vector<uint8_t> piece;
        if ((op & 0x18) != 0x18 && !real.empty()) {
            for (size_t k = 0; k < length; ++k) {
                piece.push_back(real[s.at]);
                s.at = (s.at + 1) % real.size();
            }
        } else {
            for (size_t k = 0; k < length && garbage < size; ++k)
                piece.push_back(data[garbage++]);
        }
        switch ((op >> 1) & 3) {
        case 0: s.pts += s.kind <= 2 || s.kind == 4 || s.kind == 7 ? 1920 : 3000; break;
        case 1: break;
        case 2: s.pts += (op & 0x80) ? 450000 : -270000; break; // a jump
        default: s.pts += 1 + len * 16; break;
        }
        clock += 3000;
        PushEsData(s.es, s.pts, s.pts, s.pts, piece.empty() ? nullptr : piece.data(),
                   static_cast<int>(piece.size()));
        GenerateTsData(maker, clock * 11, list);
        checker.Drain(list);
    }
    FlushTsMaker(maker, list);
    checker.Drain(list);
    FreeTsBuffer(list);
    FreeTsMaker(maker);
    return 0;
}
