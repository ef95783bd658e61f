// Drives libtsforge through its plain interface as a caller would: access units of several
// streams are pushed in decode-time order, GenerateTsData runs after every push, and the
// chunks are drained into one transport stream.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "es_streams.h"
#include "tsforge.h"

namespace tstest {

struct MuxInput {
    int kind;
    std::vector<AccessUnit> units;
};

struct ChunkInfo {
    int flag;
    int64_t timeStamp;
    int64_t secondTime;
    int64_t size;
    uint32_t reserved;
    size_t offset; // of its first byte in the output
};

struct MuxResult {
    std::vector<uint8_t> ts;
    std::vector<ChunkInfo> chunks;
    std::vector<int> generateResults;
    int flushResult = 0;
    uint32_t frameDuration = 0;
};

inline TsMakerConfig DefaultConfig()
{
    TsMakerConfig cfg{};
    cfg.fileMode = 0;
    cfg.maxBFrames = -1;
    cfg.programNumber = 1;
    cfg.pmtPid = 199;
    cfg.pcrPid = 0;
    cfg.videoPid = 200;
    cfg.audioPid = 201;
    cfg.networkId = 1;
    cfg.transportStreamId = 1;
    cfg.originalNetworkId = 1;
    cfg.nitInterval = 51300000;
    cfg.sdtInterval = 51300000;
    cfg.pcrInterval = 2700000;
    cfg.transportRate = 0;
    return cfg;
}

inline void DrainList(void* list, MuxResult& result)
{
    TsBufferInfo info;
    while (GetFirstTsBuffer(list, &info) == 0) {
        result.chunks.push_back({info.flag, info.timeStamp, info.secondTime, info.size,
                                 info.reserved, result.ts.size()});
        result.ts.insert(result.ts.end(), info.data, info.data + info.size);
        RemoveFirstTsBuffer(list);
    }
}

// Muxes the inputs with one maker of the given mode; the first input may be video.
inline MuxResult Mux(int mode, const TsMakerConfig& cfg, const std::vector<MuxInput>& inputs,
                     bool flush = true)
{
    MuxResult result;
    void* maker = nullptr;
    void* list = nullptr;
    if (InitializeTsMaker(mode, &maker) != 0 || InitializeTsBuffer(&list) != 0)
        return result;
    SetTsMakerCfg(maker, &cfg);
    struct Item {
        int64_t time;
        size_t stream, unit;
    };
    std::vector<void*> handles(inputs.size());
    std::vector<Item> order;
    for (size_t s = 0; s < inputs.size(); ++s) {
        AddEsType(maker, inputs[s].kind, &handles[s]);
        for (size_t u = 0; u < inputs[s].units.size(); ++u) {
            const AccessUnit& au = inputs[s].units[u];
            order.push_back({au.dts >= 0 ? au.dts : au.pts, s, u});
        }
    }
    StartTsMaker(maker);
    std::stable_sort(order.begin(), order.end(),
                     [](const Item& a, const Item& b) { return a.time < b.time; });
    for (const Item& item : order) {
        AccessUnit au = inputs[item.stream].units[item.unit];
        PushEsData(handles[item.stream], item.time, au.pts, au.pts, au.bytes.data(),
                   static_cast<int>(au.bytes.size()));
        // The caller's clock, in microseconds.
        result.generateResults.push_back(GenerateTsData(maker, item.time * 100 / 9, list));
        DrainList(list, result);
    }
    if (flush) {
        result.flushResult = FlushTsMaker(maker, list);
        DrainList(list, result);
    }
    GetTsInfo(maker, 2, &result.frameDuration);
    StopTsMaker(maker);
    FreeTsBuffer(list);
    FreeTsMaker(maker);
    return result;
}

} // namespace tstest
