// A linear byte queue that keeps the most recent echo reference of one channel: bytes are
// appended at the back and dropped from the front, the held bytes always start at the front
// of the storage (the engine reads them there as float samples). No lock: its user holds the
// echo canceller's mutex.
#pragma once

#include <cstdint>
#include <memory>

namespace voxbridge {

class AudioQueueBuffer {
public:
    // Storage of `capacity` bytes, zero-filled.
    explicit AudioQueueBuffer(uint32_t capacity);
    AudioQueueBuffer(const AudioQueueBuffer&) = delete;
    AudioQueueBuffer& operator=(const AudioQueueBuffer&) = delete;

    bool full() const { return m_size == m_capacity; }
    bool empty() const { return m_size == 0; }
    uint32_t size() const { return m_size; }
    uint32_t capacity() const { return m_capacity; }

    // Appends as many of `count` bytes as there is room for; returns that number.
    uint32_t push(const void* source, uint32_t count);
    // Drops up to `count` bytes from the front; returns the number dropped.
    uint32_t pop(uint32_t count);
    // Copies up to `count` bytes from the front into `destination`, then drops them.
    uint32_t pop(void* destination, uint32_t count);
    // The held bytes start here (zeros before anything was pushed).
    uint8_t* getBuffer() { return m_storage.get(); }
    // Zeroes the whole storage; the held count stays as it is.
    void clear();

private:
    const uint32_t m_capacity;
    uint32_t m_size = 0;
    std::unique_ptr<uint8_t[]> m_storage;
};

} // namespace voxbridge
