// Output chunks (1316 bytes, seven TS packets) and the caller's chunk lists.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "memory_pool.h"

namespace tsforge {

constexpr int64_t kTsPacketSize = 188;
constexpr int64_t kChunkCapacity = 7 * kTsPacketSize;

class CChunkRecycler;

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
    // Set on the maker's own chunks: a removed chunk goes back to it for the next one.
    CChunkRecycler* recycler = nullptr;

    uint8_t* room() { return size + kTsPacketSize <= capacity ? data + size : nullptr; }
};

// Gives a chunk back to its maker's recycler, or deletes it when it has none.
struct ChunkDeleter {
    ChunkDeleter() = default;
    ChunkDeleter(std::default_delete<COutputData>) {} // chunks made with plain new
    void operator()(COutputData* chunk) const;
};
using ChunkPtr = std::unique_ptr<COutputData, ChunkDeleter>;

// The chunks of one maker: removed chunks are kept (up to kKeep) and handed out again, so a
// chunk costs no allocation, no pool look-up and no reference count once the stream runs.
// It lives as long as its maker or any of its chunks, whichever is last. Like the pool it
// replaces it takes no lock: a maker's chunks are removed on the thread that calls the maker,
// or while no call on the maker is running.
class CChunkRecycler {
public:
    static constexpr size_t kKeep = 256;

    static CChunkRecycler* Create() { return new CChunkRecycler(); }
    // A chunk of kChunkCapacity bytes, size 0. Throws std::bad_alloc.
    ChunkPtr Take(bool flag, int64_t timeStamp);
    void Give(COutputData* chunk);
    // The maker's end: the kept chunks are freed, and the recycler with the last chunk out.
    void ReleaseOwner();

    size_t keptChunks() const { return m_free.size(); }
    size_t chunksOut() const { return m_out; }

private:
    CChunkRecycler() { m_free.reserve(kKeep); }
    ~CChunkRecycler();

    std::vector<COutputData*> m_free;
    size_t m_out = 0;
    bool m_owned = true;
};

// The list behind a chunk-list handle.
struct TsChunkList {
    std::deque<ChunkPtr> chunks;
};

} // namespace tsforge
