// The maker's pool of byte blocks (TS packets and output chunks) and the byte records in
// which the parsers collect access units.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

namespace tsforge {

// One pool block: an owned array of `capacity` bytes and the time it was last given back.
struct CAllocatedMemory {
    explicit CAllocatedMemory(uint32_t capacity, int64_t now);
    ~CAllocatedMemory();
    CAllocatedMemory(const CAllocatedMemory&) = delete;
    CAllocatedMemory& operator=(const CAllocatedMemory&) = delete;

    uint8_t* data = nullptr;
    uint32_t capacity = 0;
    int64_t lastUsed = 0; // wall-clock seconds
};

// Blocks are handed out first fit and taken back by address; a block idle for 11 seconds or
// more is freed by the next sweep (at most one sweep every 11 seconds, run on a return).
class CMemoryManager {
public:
    using Clock = int64_t (*)();
    static constexpr int kBuckets = 101;

    explicit CMemoryManager(Clock clock = nullptr);
    ~CMemoryManager();
    CMemoryManager(const CMemoryManager&) = delete;
    CMemoryManager& operator=(const CMemoryManager&) = delete;

    // A block of at least size bytes; false (out untouched) when memory runs out.
    bool GetFreeMemory(uint8_t** out, int size);
    // Gives back a block handed out by this pool; anything else changes nothing.
    void FreeMemory(uint8_t* data);

    size_t FreeBlockCount() const;
    size_t UsedBlockCount() const;

private:
    static int BucketOf(const uint8_t* data);
    int64_t Now() const;
    void Sweep(int64_t now);

    // Marks the buckets whose free list is not empty, so that a request visits only those
    // (in bucket order, as a walk over every bucket would).
    void NoteFree(int bucket);

    Clock m_clock;
    uint64_t m_freeMask[(kBuckets + 63) / 64] = {};
    std::vector<CAllocatedMemory*> m_free[kBuckets];
    std::vector<CAllocatedMemory*> m_used[kBuckets];
    int64_t m_lastSweep;
};

// The byte blocks of access units whose packets have been written, kept for the next units a
// video parser copies: a running stream copies each unit into a block it used before instead
// of a new heap block of tens of kilobytes. Guarded, as the parser and the maker may be called
// from different threads.
class CByteBlockPool {
public:
    static constexpr size_t kKeep = 4;
    static constexpr size_t kMaxBlockBytes = 4 << 20; // larger blocks go back to the heap

    CByteBlockPool() { m_free.reserve(kKeep); }
    CByteBlockPool(const CByteBlockPool&) = delete;
    CByteBlockPool& operator=(const CByteBlockPool&) = delete;

    // An empty vector, holding the storage of the block given back last when there is one.
    std::vector<uint8_t> Take();
    // Keeps the block's storage (up to kKeep blocks); the vector is left empty either way.
    void Give(std::vector<uint8_t>&& bytes);
    size_t keptBlocks();

private:
    std::mutex m_mutex;
    std::vector<std::vector<uint8_t>> m_free;
};

// One copied piece of bytes.
struct CRawData {
    CRawData() = default;
    CRawData(const uint8_t* bytes, long size);
    std::vector<uint8_t> data;
    long size() const { return static_cast<long>(data.size()); }
};

// An access unit under construction: its pieces in arrival order and its PTS.
class CEsData {
public:
    explicit CEsData(int64_t pts) : pts(pts) {}
    virtual ~CEsData() = default;

    int64_t GetDataSize() const;
    // Removes the last n bytes (n at most the data size) from the end of the pieces.
    void TrimTail(size_t n);

    std::vector<CRawData> pieces;
    int32_t frameType = -1;
    int64_t pts;
    // Stream offsets of the unit's first byte and of its H.264 slice NAL headers, as the
    // start-code scanner met them, so that the unit's type needs no second scan.
    int64_t start = 0;
    std::vector<int64_t> sliceHeads;
};

} // namespace tsforge
