/* libtsforge: turns elementary-stream access units (H.264, H.265, MPEG-1/2 video, MPEG audio,
 * AC-3, AAC in ADTS) into one MPEG-2 transport stream program, written into 1316-byte chunks.
 *
 * Call order: InitializeTsMaker, SetTsMakerCfg, AddEsType per stream, StartTsMaker; then
 * PushEsData for every access unit and GenerateTsData into a chunk list, which the caller
 * drains with GetFirstTsBuffer / RemoveFirstTsBuffer; at the end FlushTsMaker, then
 * FreeTsBuffer and FreeTsMaker. All calls on one maker come from one thread at a time; its
 * chunks return to it when removed, so they are removed on that thread or between its calls.
 *
 * Results: 0 success, 1 nothing produced yet (push more), -1 second video stream or out of
 * memory while multiplexing, -2 out of memory, -3 refused kind, request or handle, -4 empty
 * chunk list or video without reference frames.
 */
#ifndef TSFORGE_H
#define TSFORGE_H

#include <stddef.h>
#include <stdint.h>

#include "tsforge_export.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Elementary-stream kinds of AddEsType. Kind 5 (ready-made data packets) is refused. */
typedef enum TS_ES_TYPE_ {
    TS_ES_TYPE_H264 = 1,
    TS_ES_TYPE_ADTS = 2,
    TS_ES_TYPE_MPEG_VIDEO = 3,
    TS_ES_TYPE_MPEG_AUDIO = 4,
    TS_ES_TYPE_DATA = 5,
    TS_ES_TYPE_H265 = 6,
    TS_ES_TYPE_AC3 = 7
} TS_ES_TYPE_;

/* Configuration block of SetTsMakerCfg. Times are 27 MHz ticks. */
typedef struct TsMakerConfig {
    int32_t fileMode;          /* nonzero: key frames open chunks with PAT and PMT */
    int32_t delayFromFirstGop; /* nonzero: first decode delay taken from the first GOP */
    int32_t maxBFrames;        /* most B frames in a row, -1 unknown */
    int32_t programNumber;
    int32_t pmtPid;
    int32_t pcrPid;            /* 0 or less: the video PID */
    int32_t videoPid;
    int32_t audioPid;          /* first non-video PID, the next streams take the next PIDs */
    int32_t nitEnable;
    int32_t networkId;
    int32_t transportStreamId;
    int32_t originalNetworkId;
    int32_t nitInterval;
    int32_t sdtEnable;
    const char* serviceName;   /* UTF-8, may be null */
    const char* providerName;  /* UTF-8, may be null */
    int32_t sdtInterval;
    int32_t pcrInterval;       /* largest PCR spacing, must be positive */
    int32_t transportRate;     /* bits per second; 0 or less: variable rate */
} TsMakerConfig;

/* Descriptor of the first chunk of a list (GetFirstTsBuffer). */
typedef struct TsBufferInfo {
    int32_t flag;        /* 1: the chunk begins with PAT and PMT opened for it */
    uint32_t reserved;   /* always 0 */
    int64_t timeStamp;   /* program clock at the chunk's first byte, 27 MHz */
    int64_t secondTime;  /* PTS (90 kHz) of the first video PES starting in the chunk, or -1 */
    uint8_t* data;       /* valid until the chunk is removed or its list freed */
    int64_t size;        /* multiple of 188, at most 1316 */
} TsBufferInfo;

/* Makers: mode 1 low latency, mode 2 smooth (constant rate, even stuffing), else default. */
TSFORGE_EXPORT int InitializeTsMaker(int mode, void** maker);
TSFORGE_EXPORT void FreeTsMaker(void* maker);
TSFORGE_EXPORT int SetTsMakerCfg(void* maker, const TsMakerConfig* cfg);
TSFORGE_EXPORT int AddEsType(void* maker, int kind, void** es);
TSFORGE_EXPORT int StartTsMaker(void* maker);
/* t2 is the presentation time stamp (90 kHz); t1 and t3 are carried in the packet record.
 * 0; -3 for a null stream or a stream of a stopped maker. */
TSFORGE_EXPORT int PushEsData(void* es, int64_t t1, int64_t t2, int64_t t3, uint8_t* data,
                              int size);
TSFORGE_EXPORT int GenerateTsData(void* maker, int64_t time, void* list);
/* End of input: outputs the access units the parsers hold back, multiplexes everything still
 * queued and appends the partly filled chunk to the list. 0, or the codes of GenerateTsData;
 * -4 when the program goes on without its video only now, at the end (everything is output). */
TSFORGE_EXPORT int FlushTsMaker(void* maker, void* list);
/* Ends the maker's input: flushes as FlushTsMaker does, into the maker itself; the next
 * GenerateTsData or FlushTsMaker call hands those chunks over (0). Later PushEsData calls on
 * its streams are refused (-3). 0; -3 for a null or unconfigured maker; -4 as FlushTsMaker
 * gives it (the maker is stopped); otherwise the failure code of the flush, and the maker is not
 * stopped. A second call does nothing and gives 0. */
TSFORGE_EXPORT int StopTsMaker(void* maker);
TSFORGE_EXPORT int GetTsInfo(void* maker, int kind, uint32_t* out);

TSFORGE_EXPORT int InitializeTsBuffer(void** list);
TSFORGE_EXPORT void FreeTsBuffer(void* list);
TSFORGE_EXPORT int AppendTsBuffer(void* dst, void* src);
TSFORGE_EXPORT int GetFirstTsBuffer(void* list, TsBufferInfo* out);
TSFORGE_EXPORT int RemoveFirstTsBuffer(void* list);
TSFORGE_EXPORT int GetTsBufferNum(void* list, uint32_t* count);
TSFORGE_EXPORT int GetTsBufferDuration(void* list);

/* Writes the low bits/8 bytes of value, most significant first. */
TSFORGE_EXPORT void WriteMB(uint8_t* buffer, uint64_t value, uint16_t bits);

/* The library writes no log by itself. A caller that wants its lines (dropped input, refused
 * settings) installs a callback: it gets each line, without a line end, on the thread of the
 * call that wrote it. Null removes it; a line being written on another thread meanwhile may
 * still reach the previous one. */
typedef void (*TsMakerLogCallback)(const char* line, void* userData);
TSFORGE_EXPORT void SetTsMakerLogCallback(TsMakerLogCallback callback, void* userData);

#ifdef __cplusplus
}

/* Reads bits/8 bytes, most significant first (0 when bits/8 is 0). */
TSFORGE_EXPORT void ReadMB(uint8_t* buffer, int32_t* out, uint16_t bits);
TSFORGE_EXPORT void ReadMB(uint8_t* buffer, uint16_t* out, uint16_t bits);
TSFORGE_EXPORT void ReadMB(uint8_t* buffer, uint32_t* out, uint16_t bits);
TSFORGE_EXPORT void ReadMB(uint8_t* buffer, uint64_t* out, uint16_t bits);
TSFORGE_EXPORT void ReadMB(uint8_t* buffer, wchar_t& out);
#endif

#endif /* TSFORGE_H */
