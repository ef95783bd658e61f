// libFuzzer target: the whole muxer through its plain interface. The input's first byte
// chooses the maker, its pacing and the streams; the rest is cut into pushes that go to the
// streams in turn, with GenerateTsData after each push and a flush at the end. Every chunk
// must hold whole TS packets.
#include <cstdlib>

#include "fuzz_pushes.h"
#include "tsforge.h"

namespace {

void Drain(void* list)
{
    TsBufferInfo info;
    while (GetFirstTsBuffer(list, &info) == 0) {
        if (info.size < 0 || info.size > 1316 || info.size % 188 != 0)
            std::abort();
        for (int64_t at = 0; at < info.size; at += 188)
            if (info.data[at] != 0x47)
                std::abort();
        RemoveFirstTsBuffer(list);
    }
}

} // namespace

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
    cfg.maxBFrames = (choice & 0x80) ? 0 : -1;
    cfg.programNumber = 1;
    cfg.pmtPid = 100;
    cfg.videoPid = 200;
    cfg.audioPid = 300;
    cfg.nitEnable = (choice >> 6) & 1;
    cfg.sdtEnable = (choice >> 6) & 1;
    cfg.serviceName = "fuzz";
    cfg.providerName = "libtsforge";
    cfg.nitInterval = 2700000;
    cfg.sdtInterval = 2700000;
    cfg.pcrInterval = 1080000;
    const int rates[4] = {0, 0, 1000000, 8000000};
    cfg.transportRate = rates[(choice >> 3) & 3];
    SetTsMakerCfg(maker, &cfg);

    const int videoKinds[4] = {0, 1, 3, 6};
    const int audioKinds[4] = {0, 2, 4, 7};
    std::vector<void*> streams;
    void* es = nullptr;
    const int video = videoKinds[(choice >> 5) & 3];
    if (video && AddEsType(maker, video, &es) == 0)
        streams.push_back(es);
    for (int a : {audioKinds[choice & 3], audioKinds[(choice >> 1) & 3]})
        if (a && AddEsType(maker, a, &es) == 0)
            streams.push_back(es);
    StartTsMaker(maker);
    if (!streams.empty()) {
        fuzz::Cutter cutter(data + 1, size - 1);
        const uint8_t* piece = nullptr;
        long length = 0;
        int64_t pts = 0;
        while (cutter.Take(piece, length, pts)) {
            void* target = streams[cutter.Next() % streams.size()];
            PushEsData(target, pts, pts, pts, const_cast<uint8_t*>(piece), static_cast<int>(length));
            GenerateTsData(maker, pts * 11, list);
            Drain(list);
        }
    }
    FlushTsMaker(maker, list);
    Drain(list);
    FreeTsBuffer(list);
    FreeTsMaker(maker);
    return 0;
}
