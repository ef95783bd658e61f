// Output chunks (1316 bytes, seven TS packets) and the caller's chunk lists.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>

#include "memory_pool.h"

namespace tsforge {

constexpr int64_t kTsPacketSize = 188;
constexpr int64_t kChunkCapacity = 7 * kTsPacketSize;

class COutputData {
public:
    // The block comes from the pool when one is given and the byte count fits the capacity,
    // otherwise from the heap with byte count bytes. Throws std::bad_alloc.
    COutputData(bool flag, int64_t timeStamp, int64_t byteCount,
                std::shared_ptr<CMemoryManager> pool, int64_t capacity);
    ~COutputData();
    COutputData(const COutputData&) = delete;
    COutputData& operator=(const COutputData&) = delete;

    int32_t flag;
    int64_t timeStamp;
    int64_t secondTime = -1;
    uint8_t* data = nullptr;
    int64_t size;
    int64_t capacity;
    // Shared with the maker, so a chunk may outlive the maker that filled it.
    std::shared_ptr<CMemoryManager> pool;

    uint8_t* room() { return size + kTsPacketSize <= capacity ? data + size : nullptr; }
};

// The list behind a chunk-list handle.
struct TsChunkList {
    std::deque<std::unique_ptr<COutputData>> chunks;
};

} // namespace tsforge
