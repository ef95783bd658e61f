// A byte ring between one writer thread and one reader thread (the capture callback and a
// playback callback of the voice engine), without locks: each side publishes its own position
// with release order after copying, and reads the other side's with acquire order.
//
// The writer never passes the reader: one byte of the storage always stays free, so a full
// ring is never mistaken for an empty one, and bytes the reader has not taken yet are never
// overwritten while it may be copying them. Bytes that do not fit are not stored; `store`
// says how many were.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

namespace voxbridge {

class AudioRingBuffer {
public:
    // A capacity of 0 is taken as 1 (a ring that holds nothing).
    explicit AudioRingBuffer(uint32_t capacity);
    AudioRingBuffer(const AudioRingBuffer&) = delete;
    AudioRingBuffer& operator=(const AudioRingBuffer&) = delete;

    // Writer side: copies up to `count` bytes, as many as there is room for (at most
    // capacity - 1 held in all); returns the number stored.
    uint32_t store(const void* source, uint32_t count);
    // Writer side: how many bytes a store could take now (the reader may only free more).
    uint32_t writable() const;
    // Reader side: copies up to `count` bytes, fewer when the ring runs empty; the rest of the
    // destination is left as it was. Returns the number read.
    uint32_t fetch(void* destination, uint32_t count);
    // Reader side: fetch, then, when at least `count` more bytes were left waiting after each
    // of the last `patience` such reads, discards `count` of them (the oldest) and starts
    // counting again. A writer that got a block ahead of a reader running at its own pace (a
    // late first read, a reader held up once) would otherwise keep that block's delay for
    // good; a backlog that clears again within `patience` reads is left alone.
    uint32_t fetchKeepingUp(void* destination, uint32_t count, int patience);
    // Both positions back to 0; only while neither side runs.
    void clear();

    uint32_t capacity() const { return m_capacity; }

private:
    const uint32_t m_capacity;
    std::atomic<uint32_t> m_readPosition{0};
    std::atomic<uint32_t> m_writePosition{0};
    std::unique_ptr<uint8_t[]> m_storage;
    int m_backlogReads = 0; // reader side only
};

} // namespace voxbridge
