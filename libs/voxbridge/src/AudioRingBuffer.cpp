/*
 * Moves bytes through a fixed ring using two positions, each advanced by its own side and wrapped
 * at the capacity. The writer's calls work out the free room and the reader's the held bytes from
 * the same pair, so equal positions mean empty. A copy that crosses the end of the storage is done
 * in two pieces. Apart from clear, only fetchKeepingUp moves a position without copying, to shed a
 * lasting backlog.
 */
#include "AudioRingBuffer.h"

#include <algorithm>
#include <cstring>

namespace voxbridge {

// The storage size uses the clamped member, which works because m_capacity is declared before
// m_storage.
AudioRingBuffer::AudioRingBuffer(uint32_t capacity)
    : m_capacity(std::max<uint32_t>(capacity, 1u)), m_storage(new uint8_t[m_capacity]())
{
}

uint32_t AudioRingBuffer::store(const void* source, uint32_t count)
{
    if (count == 0 || !source) {
        return 0;
    }
    const uint32_t write = m_writePosition.load(std::memory_order_relaxed);
    const uint32_t read = m_readPosition.load(std::memory_order_acquire);
    // Wrapped case: capacity 8, read 6, write 2 gives 8 - 6 + 2 = 4 held, and so 3 bytes of room.
    const uint32_t held = write >= read ? write - read : m_capacity - read + write;
    const uint32_t room = m_capacity - 1 - held;
    const uint32_t total = std::min(count, room);
    if (total == 0) {
        return 0;
    }
    const auto* bytes = static_cast<const uint8_t*>(source);
    // With capacity 8, write at 6 and 3 bytes to store, 2 go to the end and 1 to the start.
    const uint32_t first = std::min(total, m_capacity - write);
    std::memcpy(m_storage.get() + write, bytes, first);
    if (total > first) {
        std::memcpy(m_storage.get(), bytes + first, total - first);
    }
    // Published after the copy, so a reader that sees the new position also sees the bytes.
    m_writePosition.store((write + total) % m_capacity, std::memory_order_release);
    return total;
}

uint32_t AudioRingBuffer::writable() const
{
    const uint32_t write = m_writePosition.load(std::memory_order_relaxed);
    const uint32_t read = m_readPosition.load(std::memory_order_acquire);
    const uint32_t held = write >= read ? write - read : m_capacity - read + write;
    return m_capacity - 1 - held;
}

uint32_t AudioRingBuffer::fetch(void* destination, uint32_t count)
{
    if (count == 0 || !destination) {
        return 0;
    }
    const uint32_t read = m_readPosition.load(std::memory_order_relaxed);
    const uint32_t write = m_writePosition.load(std::memory_order_acquire);
    const uint32_t held = write >= read ? write - read : m_capacity - read + write;
    const uint32_t total = std::min(count, held);
    if (total == 0) {
        return 0;
    }
    auto* bytes = static_cast<uint8_t*>(destination);
    const uint32_t first = std::min(total, m_capacity - read);
    std::memcpy(bytes, m_storage.get() + read, first);
    if (total > first) {
        std::memcpy(bytes + first, m_storage.get(), total - first);
    }
    // Moved only after copying out, since this hands the space back to the writer.
    m_readPosition.store((read + total) % m_capacity, std::memory_order_release);
    return total;
}

uint32_t AudioRingBuffer::fetchKeepingUp(void* destination, uint32_t count, int patience)
{
    const uint32_t got = fetch(destination, count);
    const uint32_t read = m_readPosition.load(std::memory_order_relaxed);
    const uint32_t write = m_writePosition.load(std::memory_order_acquire);
    const uint32_t held = write >= read ? write - read : m_capacity - read + write;
    // One read without a full block waiting restarts the count, so only an unbroken run leads to a
    // discard.
    if (count == 0 || held < count) {
        m_backlogReads = 0;
        return got;
    }
    if (++m_backlogReads >= patience) {
        m_backlogReads = 0;
        // Cannot pass the writer, as held is at least count here and the writer only adds. With
        // patience 3, the third such read in a row skips.
        m_readPosition.store((read + count) % m_capacity, std::memory_order_release);
    }
    return got;
}

void AudioRingBuffer::clear()
{
    m_backlogReads = 0;
    m_readPosition.store(0, std::memory_order_release);
    m_writePosition.store(0, std::memory_order_release);
}

} // namespace voxbridge
