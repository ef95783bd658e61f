// Output chunks (1316 bytes, seven TS packets) and the caller's chunk lists.
#pragma once

#include <cstdint>
#include <cstddef>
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
    // The next chunk of the list that holds this one.
    COutputData* next = nullptr;

    uint8_t* room() { return size + kTsPacketSize <= capacity ? data + size : nullptr; }
};

// Gives a chunk back to its maker's recycler, or deletes it when it has none.
struct ChunkDeleter {
    ChunkDeleter() = default;
    ChunkDeleter(std::default_delete<COutputData>) {} // chunks made with plain new
    inline void operator()(COutputData* chunk) const;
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
    ChunkPtr Take(bool flag, int64_t timeStamp)
    {
        if (m_free.empty())
            return TakeNew(flag, timeStamp);
        COutputData* chunk = m_free.back();
        m_free.pop_back();
        chunk->flag = flag ? 1 : 0;
        chunk->timeStamp = timeStamp;
        chunk->secondTime = -1;
        chunk->size = 0;
        ++m_out;
        return ChunkPtr(chunk);
    }
    void Give(COutputData* chunk)
    {
        // m_free has room for kKeep from the start: keeping a chunk never allocates.
        if (m_owned && m_free.size() < kKeep) {
            --m_out;
            m_free.push_back(chunk);
            return;
        }
        Drop(chunk);
    }
    // The maker's end: the kept chunks are freed, and the recycler with the last chunk out.
    void ReleaseOwner();

    size_t keptChunks() const { return m_free.size(); }
    size_t chunksOut() const { return m_out; }

private:
    CChunkRecycler() { m_free.reserve(kKeep); }
    ~CChunkRecycler();
    ChunkPtr TakeNew(bool flag, int64_t timeStamp);
    void Drop(COutputData* chunk);

    std::vector<COutputData*> m_free;
    size_t m_out = 0;
    bool m_owned = true;
};

void ChunkDeleter::operator()(COutputData* chunk) const
{
    if (chunk && chunk->recycler)
        chunk->recycler->Give(chunk);
    else
        delete chunk;
}

// Chunks in the order they were made, linked through their `next` field: adding and
// removing one touches no other memory than the chunk and the queue, and never fails.
class ChunkQueue {
public:
    ChunkQueue() = default;
    ~ChunkQueue() { clear(); }
    ChunkQueue(const ChunkQueue&) = delete;
    ChunkQueue& operator=(const ChunkQueue&) = delete;

    bool empty() const { return m_head == nullptr; }
    size_t size() const { return m_size; }
    COutputData* front() const { return m_head; }
    COutputData* back() const { return m_tail; }
    // The i-th chunk from the front (walks the queue).
    COutputData* operator[](size_t i) const
    {
        COutputData* c = m_head;
        while (i-- > 0)
            c = c->next;
        return c;
    }

    void push_back(ChunkPtr chunk) noexcept
    {
        COutputData* c = chunk.release();
        c->next = nullptr;
        if (m_tail)
            m_tail->next = c;
        else
            m_head = c;
        m_tail = c;
        ++m_size;
    }
    ChunkPtr take_front() noexcept
    {
        COutputData* c = m_head;
        m_head = c->next;
        if (!m_head)
            m_tail = nullptr;
        c->next = nullptr;
        --m_size;
        return ChunkPtr(c);
    }
    void pop_front() noexcept { take_front(); }
    // Moves every chunk of `other` to the end of this queue.
    void splice_back(ChunkQueue& other) noexcept
    {
        if (other.empty())
            return;
        if (m_tail)
            m_tail->next = other.m_head;
        else
            m_head = other.m_head;
        m_tail = other.m_tail;
        m_size += other.m_size;
        other.m_head = other.m_tail = nullptr;
        other.m_size = 0;
    }
    void clear() noexcept
    {
        while (m_head)
            pop_front();
    }

    class const_iterator {
    public:
        explicit const_iterator(COutputData* c) : m_c(c) {}
        COutputData* operator*() const { return m_c; }
        const_iterator& operator++()
        {
            m_c = m_c->next;
            return *this;
        }
        bool operator!=(const const_iterator& o) const { return m_c != o.m_c; }

    private:
        COutputData* m_c;
    };
    const_iterator begin() const { return const_iterator(m_head); }
    const_iterator end() const { return const_iterator(nullptr); }

private:
    COutputData* m_head = nullptr;
    COutputData* m_tail = nullptr;
    size_t m_size = 0;
};

// The list behind a chunk-list handle.
struct TsChunkList {
    ChunkQueue chunks;
};

} // namespace tsforge
