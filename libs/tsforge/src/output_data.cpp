/*
 * Manages the memory of output chunks and the lifetime of their recycler. A chunk's block comes
 * from the pool or the heap, and its pool member tells the destructor which. The recycler counts
 * the chunks that are out and deletes itself once its owner has let go and that count is zero.
 */
#include "output_data.h"

#include <new>

namespace tsforge {

COutputData::COutputData(bool flag, int64_t timeStamp, int64_t byteCount,
                         std::shared_ptr<CMemoryManager> pool, int64_t capacity)
    : flag(flag ? 1 : 0), timeStamp(timeStamp), size(byteCount), capacity(capacity),
      pool(std::move(pool))
{
    if (byteCount < 0 || capacity < 0)
        throw std::bad_alloc();
    if (this->pool && byteCount <= capacity && capacity <= 0x7FFFFFFF) {
        if (!this->pool->GetFreeMemory(&data, static_cast<int>(capacity)))
            throw std::bad_alloc();
    } else {
        // With the member empty, the destructor frees this block with delete[].
        this->pool.reset();
        data = new uint8_t[byteCount > 0 ? byteCount : 1];
        this->capacity = byteCount;
    }
}

COutputData::~COutputData()
{
    if (pool)
        pool->FreeMemory(data);
    else
        delete[] data;
}

CChunkRecycler::~CChunkRecycler()
{
    for (COutputData* chunk : m_free)
        delete chunk;
}

ChunkPtr CChunkRecycler::TakeNew(bool flag, int64_t timeStamp)
{
    // A heap block of the full capacity: byte count = capacity, then emptied.
    COutputData* chunk = new COutputData(flag, timeStamp, kChunkCapacity, nullptr, kChunkCapacity);
    chunk->size = 0;
    chunk->recycler = this;
    ++m_out;
    return ChunkPtr(chunk);
}

void CChunkRecycler::Drop(COutputData* chunk)
{
    --m_out;
    chunk->recycler = nullptr;
    delete chunk;
    // After ReleaseOwner the last chunk returned ends the recycler, so no member may be touched
    // afterwards.
    if (!m_owned && m_out == 0)
        delete this;
}

void CChunkRecycler::ReleaseOwner()
{
    m_owned = false;
    for (COutputData* chunk : m_free) {
        chunk->recycler = nullptr;
        delete chunk;
    }
    m_free.clear();
    if (m_out == 0)
        delete this;
}

} // namespace tsforge
