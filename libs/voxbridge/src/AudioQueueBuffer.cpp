/*
 * Keeps the held bytes packed at the front of one fixed block: appending copies behind them,
 * dropping slides the rest down.
 */
#include "AudioQueueBuffer.h"

#include <algorithm>
#include <cstring>

namespace voxbridge {

AudioQueueBuffer::AudioQueueBuffer(uint32_t capacity) : m_capacity(capacity), m_storage(new uint8_t[capacity ? capacity : 1]())
{
}

uint32_t AudioQueueBuffer::push(const void* source, uint32_t count)
{
    // m_size never exceeds m_capacity, so this cannot wrap; with 8 of 10 bytes held, a push of 5
    // takes 2.
    const uint32_t taken = std::min(count, m_capacity - m_size);
    if (taken == 0 || !source) {
        return 0;
    }
    std::memcpy(m_storage.get() + m_size, source, taken);
    m_size += taken;
    return taken;
}

uint32_t AudioQueueBuffer::pop(uint32_t count)
{
    const uint32_t dropped = std::min(count, m_size);
    if (dropped == 0) {
        return 0;
    }
    // The two ranges overlap when more bytes stay than leave, which memcpy does not allow.
    std::memmove(m_storage.get(), m_storage.get() + dropped, m_size - dropped);
    m_size -= dropped;
    return dropped;
}

uint32_t AudioQueueBuffer::pop(void* destination, uint32_t count)
{
    const uint32_t taken = std::min(count, m_size);
    if (taken == 0 || !destination) {
        return 0;
    }
    std::memcpy(destination, m_storage.get(), taken);
    return pop(taken);
}

void AudioQueueBuffer::clear()
{
    std::memset(m_storage.get(), 0, m_capacity);
}

} // namespace voxbridge
