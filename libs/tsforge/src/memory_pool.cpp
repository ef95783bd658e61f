/*
 * Recycles byte buffers and edits the byte pieces of access units. CMemoryManager keeps its blocks
 * in free and used lists bucketed by address, so a block moves between the two lists of one bucket
 * and FreeMemory searches only that bucket. m_freeMask mirrors which free lists hold blocks, so a
 * change to a free list has to be followed by NoteFree. CMemoryManager takes no lock itself, while
 * CByteBlockPool guards its list with a mutex.
 */
#include "memory_pool.h"

#include <algorithm>
#include <ctime>
#include <new>

namespace tsforge {

namespace {
int64_t WallClockSeconds()
{
    return static_cast<int64_t>(std::time(nullptr));
}
} // namespace

// A zero capacity still allocates one byte but is recorded as 0, so the block later serves
// zero-size requests only.
CAllocatedMemory::CAllocatedMemory(uint32_t capacity, int64_t now)
    : data(new uint8_t[capacity ? capacity : 1]), capacity(capacity), lastUsed(now)
{
}

CAllocatedMemory::~CAllocatedMemory()
{
    delete[] data;
}

CMemoryManager::CMemoryManager(Clock clock)
    : m_clock(clock ? clock : &WallClockSeconds), m_lastSweep(m_clock())
{
}

CMemoryManager::~CMemoryManager()
{
    for (int b = 0; b < kBuckets; ++b) {
        for (CAllocatedMemory* block : m_free[b])
            delete block;
        for (CAllocatedMemory* block : m_used[b])
            delete block;
    }
}

int CMemoryManager::BucketOf(const uint8_t* data)
{
    return static_cast<int>((reinterpret_cast<uintptr_t>(data) >> 2) % kBuckets);
}

int64_t CMemoryManager::Now() const
{
    return m_clock();
}

bool CMemoryManager::GetFreeMemory(uint8_t** out, int size)
{
    if (!out || size < 0)
        return false;
    const uint32_t wanted = static_cast<uint32_t>(size);
    for (int word = 0; word < (kBuckets + 63) / 64; ++word) {
        // bits &= bits - 1 clears the lowest set bit; bit 5 of word 1 means bucket 69.
        for (uint64_t bits = m_freeMask[word]; bits; bits &= bits - 1) {
            const int b = word * 64 + __builtin_ctzll(bits);
            auto& list = m_free[b];
            for (auto it = list.begin(); it != list.end(); ++it) {
                if ((*it)->capacity < wanted)
                    continue;
                CAllocatedMemory* block = *it;
                try {
                    // Entered in the used list first: if that runs out of memory, the block is
                    // still in the free list and not lost.
                    m_used[b].push_back(block);
                } catch (const std::bad_alloc&) {
                    return false;
                }
                list.erase(it);
                NoteFree(b);
                *out = block->data;
                return true;
            }
        }
    }
    CAllocatedMemory* block = nullptr;
    try {
        block = new CAllocatedMemory(wanted, Now());
        m_used[BucketOf(block->data)].push_back(block);
    } catch (const std::bad_alloc&) {
        // block is null when its own allocation failed, and in no list when the push failed.
        delete block;
        return false;
    }
    *out = block->data;
    return true;
}

void CMemoryManager::FreeMemory(uint8_t* data)
{
    const int64_t now = Now(); // one clock reading serves the block and the sweep
    if (data) {
        const int b = BucketOf(data);
        auto& used = m_used[b];
        auto it = std::find_if(used.begin(), used.end(),
                               [data](const CAllocatedMemory* m) { return m->data == data; });
        if (it != used.end()) {
            CAllocatedMemory* block = *it;
            try {
                // Appending keeps the latest return at the back, the order that lets Sweep stop
                // early.
                m_free[b].push_back(block);
                used.erase(it);
                block->lastUsed = now;
            } catch (const std::bad_alloc&) {
                // Keeps the block in the used list; it is freed with the pool.
            }
            NoteFree(b);
        }
    }
    Sweep(now);
}

void CMemoryManager::Sweep(int64_t now)
{
    // A negative difference means the clock was set back; the sweep then runs and restarts the
    // interval from the new time.
    const int64_t since = now - m_lastSweep;
    if (since >= 0 && since <= 10)
        return;
    m_lastSweep = now;
    for (int b = 0; b < kBuckets; ++b) {
        auto& list = m_free[b];
        size_t drop = 0;
        while (drop < list.size()) {
            const int64_t idle = now - list[drop]->lastUsed;
            // The first block too young ends the bucket: at time 111 a block returned at 100 goes,
            // one from 101 stays.
            if (idle <= 0 || idle < 11)
                break;
            delete list[drop];
            ++drop;
        }
        list.erase(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(drop));
        NoteFree(b);
    }
}

void CMemoryManager::NoteFree(int bucket)
{
    const uint64_t bit = uint64_t(1) << (bucket % 64);
    if (m_free[bucket].empty())
        m_freeMask[bucket / 64] &= ~bit;
    else
        m_freeMask[bucket / 64] |= bit;
}

size_t CMemoryManager::FreeBlockCount() const
{
    size_t n = 0;
    for (const auto& list : m_free)
        n += list.size();
    return n;
}

size_t CMemoryManager::UsedBlockCount() const
{
    size_t n = 0;
    for (const auto& list : m_used)
        n += list.size();
    return n;
}

std::vector<uint8_t> CByteBlockPool::Take()
{
    std::vector<uint8_t> block;
    std::lock_guard<std::mutex> guard(m_mutex);
    if (!m_free.empty()) {
        block = std::move(m_free.back());
        m_free.pop_back();
    }
    return block;
}

void CByteBlockPool::Give(std::vector<uint8_t>&& bytes)
{
    // Moved into a local first, so the caller's vector is emptied on refusal too, and a block not
    // kept is freed after the guard is released.
    std::vector<uint8_t> block = std::move(bytes);
    if (block.capacity() == 0 || block.capacity() > kMaxBlockBytes)
        return;
    block.clear();
    std::lock_guard<std::mutex> guard(m_mutex);
    if (m_free.size() < kKeep)
        m_free.push_back(std::move(block)); // reserved: never allocates
}

size_t CByteBlockPool::keptBlocks()
{
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_free.size();
}

CRawData::CRawData(const uint8_t* bytes, long size)
{
    if (size > 0 && bytes)
        data.assign(bytes, bytes + size);
}

int64_t CEsData::GetDataSize() const
{
    int64_t total = 0;
    for (const CRawData& piece : pieces)
        total += piece.size();
    return total;
}

void CEsData::TrimTail(size_t n)
{
    // With pieces of 5 and 3 bytes and n = 4, the 3-byte piece goes and the other keeps 4 bytes.
    while (n > 0 && !pieces.empty()) {
        auto& last = pieces.back().data;
        const size_t cut = std::min(n, last.size());
        last.resize(last.size() - cut);
        n -= cut;
        if (last.empty())
            pieces.pop_back();
    }
}

} // namespace tsforge
