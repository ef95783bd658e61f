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

// One PushEsData call: a whole access unit or a piece of one.
struct Push {
    size_t stream;
    int64_t time; // decode-order time of the call (90 kHz), also the caller's clock
    int64_t pts;
    std::vector<uint8_t> bytes;
};

// Runs the pushes in order through one maker of the given mode (streams of the given kinds,
// the first may be video), GenerateTsData after every push. The chunks are drained after
// every push, or only at the end with drainEachPush false.
inline MuxResult MuxPushes(int mode, const TsMakerConfig& cfg, const std::vector<int>& kinds,
                           const std::vector<Push>& pushes, bool flush = true,
                           bool drainEachPush = true)
{
    MuxResult result;
    void* maker = nullptr;
    void* list = nullptr;
    if (InitializeTsMaker(mode, &maker) != 0 || InitializeTsBuffer(&list) != 0)
        return result;
    SetTsMakerCfg(maker, &cfg);
    std::vector<void*> handles(kinds.size());
    for (size_t s = 0; s < kinds.size(); ++s)
        AddEsType(maker, kinds[s], &handles[s]);
    StartTsMaker(maker);
    for (const Push& push : pushes) {
        std::vector<uint8_t> bytes = push.bytes;
        PushEsData(handles[push.stream], push.time, push.pts, push.pts, bytes.data(),
                   static_cast<int>(bytes.size()));
        // The caller's clock, in microseconds.
        result.generateResults.push_back(GenerateTsData(maker, push.time * 100 / 9, list));
        if (drainEachPush)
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

// The access units of several streams as whole pushes in decode-time order.
inline std::vector<Push> WholePushes(const std::vector<MuxInput>& inputs)
{
    std::vector<Push> order;
    for (size_t s = 0; s < inputs.size(); ++s)
        for (const AccessUnit& au : inputs[s].units)
            order.push_back({s, au.dts >= 0 ? au.dts : au.pts, au.pts, au.bytes});
    std::stable_sort(order.begin(), order.end(),
                     [](const Push& a, const Push& b) { return a.time < b.time; });
    return order;
}

// Muxes the inputs with one maker of the given mode; the first input may be video.
inline MuxResult Mux(int mode, const TsMakerConfig& cfg, const std::vector<MuxInput>& inputs,
                     bool flush = true, bool drainEachPush = true)
{
    std::vector<int> kinds;
    for (const MuxInput& input : inputs)
        kinds.push_back(input.kind);
    return MuxPushes(mode, cfg, kinds, WholePushes(inputs), flush, drainEachPush);
}

} // namespace tstest
