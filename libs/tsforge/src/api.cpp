// The exported plain-name interface. Handles are untyped pointers: a maker (CTsMaker), an
// elementary stream (its parser) and a chunk list. Null handles are refused with -3 (or
// ignored where the call has no result); no exception leaves the library.
#include <cstring>
#include <exception>
#include <new>

#include "log.h"
#include "ts_maker.h"
#include "tsforge.h"

using namespace tsforge;

namespace {

// The cast is unchecked: the handle must hold a CTsMaker pointer, which is why InitializeTsMaker
// converts its derived makers to the base type before storing them.
CTsMaker* AsMaker(void* handle)
{
    return static_cast<CTsMaker*>(handle);
}

TsChunkList* AsList(void* handle)
{
    return static_cast<TsChunkList*>(handle);
}

// Runs a call that may allocate; memory exhaustion gives `onOutOfMemory`.
template <typename F>
int Guarded(int onOutOfMemory, F&& call)
{
    try {
        return call();
    } catch (const std::bad_alloc&) {
        return onOutOfMemory;
    } catch (const std::exception& e) {
        // Other standard exceptions share the code for memory exhaustion; only the log line tells
        // them apart.
        TSF_LOG("internal error: %s", e.what());
        return onOutOfMemory;
    }
}

} // namespace

extern "C" {

int InitializeTsMaker(int mode, void** maker)
{
    if (!maker)
        return -3;
    return Guarded(-2, [&] {
        CTsMaker* made = mode == 1 ? new CLowLatencyTsMaker()
                         : mode == 2 ? static_cast<CTsMaker*>(new CSmoothTsMaker())
                                     : new CTsMaker();
        *maker = made;
        return 0;
    });
}

void FreeTsMaker(void* maker)
{
    delete AsMaker(maker);
}

int SetTsMakerCfg(void* maker, const TsMakerConfig* cfg)
{
    if (!maker || !cfg)
        return -3;
    return Guarded(-2, [&] { return AsMaker(maker)->ApplyConfig(*cfg); });
}

int AddEsType(void* maker, int kind, void** es)
{
    if (!maker || !es)
        return -3;
    return Guarded(-2, [&] {
        CEsParser* parser = nullptr;
        const int r = AsMaker(maker)->AddTsEsInfo(kind, &parser);
        // On a refusal the caller's handle is left as it was. The pointer is stored as CEsParser,
        // the type PushEsData casts back to.
        if (r == 0)
            *es = parser;
        return r;
    });
}

int StartTsMaker(void* maker)
{
    if (!maker)
        return -3;
    AsMaker(maker)->UpdateTsEsInfo();
    return 0;
}

int PushEsData(void* es, int64_t t1, int64_t t2, int64_t t3, uint8_t* data, int size)
{
    if (!es)
        return -3;
    // A push of size 0 passes this test, with or without data, and so still reaches the parser and
    // OutputBuffer.
    if (size < 0 || (!data && size > 0))
        return 0; // nothing usable: ignored
    auto* parser = static_cast<CEsParser*>(es);
    if (parser->stopped()) {
        TSF_LOG("PushEsData after StopTsMaker: the data was refused");
        return -3;
    }
    // RestoreData comes first so that OutputBuffer can already see the bytes of this push. The
    // result of Guarded is not used: a push that runs out of memory also returns 0.
    Guarded(0, [&] {
        parser->RestoreData(t1, t2, t3, size, data);
        parser->OutputBuffer(t1);
        return 0;
    });
    return 0;
}

int GenerateTsData(void* maker, int64_t time, void* list)
{
    if (!maker || !list)
        return -3;
    CTsMaker* m = AsMaker(maker);
    if (!m->configured()) {
        TSF_LOG("GenerateTsData before SetTsMakerCfg: no PCR interval");
        return -3;
    }
    // A stopped maker takes no more input, so time is ignored and the call only hands over the
    // chunks that StopTsMaker left in the maker.
    if (m->stopped())
        return Guarded(-1, [&] { return m->HandOverStopped(*AsList(list)); });
    return Guarded(-1, [&] {
        return m->audioOnly() ? m->OutputAudioOnlyTsData(*AsList(list), time)
                              : m->GenerateTsData(*AsList(list), time);
    });
}

int FlushTsMaker(void* maker, void* list)
{
    if (!maker || !list)
        return -3;
    CTsMaker* m = AsMaker(maker);
    if (!m->configured())
        return -3;
    return Guarded(-1, [&] {
        // After a stop the flush has already run inside the maker, and only its chunks remain to
        // be collected.
        return m->stopped() ? m->HandOverStopped(*AsList(list)) : m->Flush(*AsList(list));
    });
}

int StopTsMaker(void* maker)
{
    if (!maker)
        return -3;
    CTsMaker* m = AsMaker(maker);
    if (!m->configured()) {
        TSF_LOG("StopTsMaker before SetTsMakerCfg: nothing can be multiplexed");
        return -3;
    }
    return Guarded(-1, [&] { return m->Stop(); });
}

int GetTsInfo(void* maker, int kind, uint32_t* out)
{
    if (!maker || !out)
        return -3;
    // Kind 2 reports the maker's frame duration and kind 1 reports 0. Other kinds are refused and
    // leave out untouched.
    if (kind == 2) {
        *out = static_cast<uint32_t>(AsMaker(maker)->frameDuration());
        return 0;
    }
    if (kind == 1) {
        *out = 0;
        return 0;
    }
    return -3;
}

int InitializeTsBuffer(void** list)
{
    if (!list)
        return -3;
    return Guarded(-2, [&] {
        *list = new TsChunkList();
        return 0;
    });
}

void FreeTsBuffer(void* list)
{
    delete AsList(list);
}

int AppendTsBuffer(void* dst, void* src)
{
    if (!dst || !src)
        return -3;
    // A list appended to itself stays as it is; the splice below works on two distinct lists.
    if (dst == src)
        return 0;
    AsList(dst)->chunks.splice_back(AsList(src)->chunks);
    return 0;
}

int GetFirstTsBuffer(void* list, TsBufferInfo* out)
{
    if (!list || !out)
        return -3;
    auto& chunks = AsList(list)->chunks;
    // This result ends a drain loop; out is not written.
    if (chunks.empty())
        return -4;
    const COutputData& c = *chunks.front();
    // Field by field: a zeroed copy on the stack read back whole stalled on store forwarding,
    // once per chunk. The descriptor has no padding.
    static_assert(sizeof(TsBufferInfo) == 40, "TsBufferInfo is 40 bytes without padding");
    out->flag = c.flag;
    out->reserved = 0;
    out->timeStamp = c.timeStamp;
    out->secondTime = c.secondTime;
    // The pointer leads into the chunk itself, so the caller must finish with the bytes before
    // calling RemoveFirstTsBuffer.
    out->data = c.data;
    out->size = c.size;
    return 0;
}

int RemoveFirstTsBuffer(void* list)
{
    if (!list)
        return -3;
    auto& chunks = AsList(list)->chunks;
    // Removing from an empty list also gives 0, so a caller cannot detect the end of the list by
    // this result.
    if (!chunks.empty())
        chunks.pop_front();
    return 0;
}

int GetTsBufferNum(void* list, uint32_t* count)
{
    if (!list || !count)
        return -3;
    *count = static_cast<uint32_t>(AsList(list)->chunks.size());
    return 0;
}

// Measures in milliseconds from the start of the first chunk to the start of the last, so the time
// covered by the last chunk is not included and fewer than two chunks give 0. Time stamps 0 and
// 2700000 give 2700000 / 27000 = 100. A null list gives 0 as well, because the result is a
// duration and not a code.
int GetTsBufferDuration(void* list)
{
    if (!list)
        return 0;
    const auto& chunks = AsList(list)->chunks;
    if (chunks.size() < 2)
        return 0;
    return static_cast<int>((chunks.back()->timeStamp - chunks.front()->timeStamp) / 27000);
}

} // extern "C"
