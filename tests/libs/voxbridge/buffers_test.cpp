// The sample queue and the ring buffer: byte scenarios, and the ring between two threads.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <numeric>
#include <random>
#include <thread>
#include <vector>

#include "AudioQueueBuffer.h"
#include "AudioRingBuffer.h"

#include <string>

using voxbridge::AudioQueueBuffer;
using voxbridge::AudioRingBuffer;

namespace {

std::vector<uint8_t> bytes(uint8_t first, size_t count)
{
    std::vector<uint8_t> result(count);
    std::iota(result.begin(), result.end(), first);
    return result;
}

} // namespace

TEST(AudioQueueBuffer, PushTakesOnlyWhatFits)
{
    AudioQueueBuffer queue(16);
    EXPECT_TRUE(queue.empty());
    EXPECT_EQ(queue.push(bytes(1, 6).data(), 6), 6u);
    EXPECT_EQ(queue.push(bytes(7, 16).data(), 16), 10u); // 10 free of 16 offered
    EXPECT_TRUE(queue.full());
    EXPECT_EQ(queue.push(bytes(50, 4).data(), 4), 0u);
    const std::vector<uint8_t> held(queue.getBuffer(), queue.getBuffer() + 16);
    EXPECT_EQ(held, bytes(1, 16));
}

TEST(AudioQueueBuffer, PopDropsFromTheFrontAndMovesTheRest)
{
    AudioQueueBuffer queue(16);
    queue.push(bytes(1, 12).data(), 12);
    EXPECT_EQ(queue.pop(5), 5u);
    EXPECT_EQ(queue.size(), 7u);
    EXPECT_EQ(std::vector<uint8_t>(queue.getBuffer(), queue.getBuffer() + 7), bytes(6, 7));

    std::vector<uint8_t> out(10, 0xEE);
    EXPECT_EQ(queue.pop(out.data(), 3), 3u);
    EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + 3), bytes(6, 3));
    EXPECT_EQ(out[3], 0xEE);
    EXPECT_EQ(std::vector<uint8_t>(queue.getBuffer(), queue.getBuffer() + 4), bytes(9, 4));

    // More than is held: everything goes, the held count comes back.
    EXPECT_EQ(queue.pop(100), 4u);
    EXPECT_TRUE(queue.empty());
    EXPECT_EQ(queue.pop(out.data(), 5), 0u);
}

TEST(AudioQueueBuffer, ClearZeroesTheStorageButKeepsTheCount)
{
    AudioQueueBuffer queue(8);
    // Before anything was pushed the storage reads as zeros.
    EXPECT_EQ(std::vector<uint8_t>(queue.getBuffer(), queue.getBuffer() + 8), std::vector<uint8_t>(8, 0));
    queue.push(bytes(1, 8).data(), 8);
    queue.clear();
    EXPECT_TRUE(queue.full());
    EXPECT_FALSE(queue.empty());
    EXPECT_EQ(std::vector<uint8_t>(queue.getBuffer(), queue.getBuffer() + 8), std::vector<uint8_t>(8, 0));
}

// One step of a ring scenario: store `count` bytes (numbered on from the last stored byte) or
// fetch up to `count`, and the number the call must answer.
struct RingStep {
    bool store;
    uint32_t count;
    uint32_t answer;
};

struct RingCase {
    const char* name;
    uint32_t capacity;
    std::vector<RingStep> steps;
};

TEST(AudioRingBuffer, ByteScenarios)
{
    const std::vector<RingCase> cases = {
        // 6 in, 4 out, 5 more wrap past the end: the 7 held bytes come back in order.
        {"wrap", 8, {{true, 6, 6}, {false, 4, 4}, {true, 5, 5}, {false, 8, 7}, {false, 8, 0}}},
        // 2 held, 6 offered: the writer stops one byte short of the reader (5 stored), and
        // the 7 held bytes come back in order instead of the ring reading as empty.
        {"writer stops at the reader", 8, {{true, 4, 4}, {false, 2, 2}, {true, 6, 5}, {false, 8, 7}}},
        // 8 offered to an empty ring of 8: 7 fit, the ring does not read as empty.
        {"full ring is not empty", 8, {{true, 8, 7}, {true, 1, 0}, {false, 3, 3}, {true, 3, 3}, {false, 16, 7}}},
        {"empty ring", 8, {{false, 4, 0}, {true, 0, 0}, {false, 0, 0}}},
        {"capacity one holds nothing", 1, {{true, 1, 0}, {false, 1, 0}}},
        {"capacity zero taken as one", 0, {{true, 3, 0}, {false, 3, 0}}},
        // Many laps with pieces of odd sizes.
        {"laps", 5, {{true, 3, 3}, {false, 2, 2}, {true, 3, 3}, {false, 4, 4}, {true, 4, 4}, {false, 1, 1},
                     {true, 2, 1}, {false, 9, 4}}},
    };
    for (const RingCase& c : cases) {
        SCOPED_TRACE(c.name);
        AudioRingBuffer ring(c.capacity);
        uint8_t nextStored = 1;
        uint8_t nextExpected = 1;
        for (const RingStep& step : c.steps) {
            if (step.store) {
                const std::vector<uint8_t> data = bytes(nextStored, step.count);
                ASSERT_EQ(ring.store(data.data(), step.count), step.answer);
                nextStored = static_cast<uint8_t>(nextStored + step.answer);
            } else {
                std::vector<uint8_t> out(step.count + 4, 0xEE);
                ASSERT_EQ(ring.fetch(out.data(), step.count), step.answer);
                EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + step.answer), bytes(nextExpected, step.answer));
                // What the ring could not supply is left as it was.
                EXPECT_TRUE(std::all_of(out.begin() + step.answer, out.end(), [](uint8_t b) { return b == 0xEE; }));
                nextExpected = static_cast<uint8_t>(nextExpected + step.answer);
            }
        }
    }
}

TEST(AudioRingBuffer, ClearEmptiesTheRing)
{
    AudioRingBuffer ring(8);
    ring.store(bytes(1, 5).data(), 5);
    ring.clear();
    uint8_t out[8];
    EXPECT_EQ(ring.fetch(out, 8), 0u);
    EXPECT_EQ(ring.store(bytes(1, 7).data(), 7), 7u);
}

// Blocks of 4 bytes numbered by their first byte; the writer stores one block per read, as
// capture and playback at the same pace do. Each case starts the writer some blocks ahead and
// may hold the reader up (two reads in a row) or the writer (a read without a store); the
// blocks read must be the stored ones in order, with one block skipped each time a whole
// block stayed waiting after `patience` reads in a row.
TEST(AudioRingBuffer, FetchKeepingUpDropsOnlyAStandingBacklog)
{
    struct Case {
        const char* name;
        int ahead;               // blocks stored before the first read
        std::vector<int> pattern; // per step: 1 store then read, 2 store then two reads, 0 read only
    };
    constexpr uint32_t kBlock = 4;
    constexpr int kPatience = 5;
    const std::vector<Case> cases = {
        {"in step: nothing dropped", 0, std::vector<int>(30, 1)},
        {"one block ahead: dropped after the patience", 1, std::vector<int>(30, 1)},
        {"two blocks ahead: dropped one at a time", 2, std::vector<int>(30, 1)},
        {"a late reader that catches up: nothing dropped", 1, {1, 1, 2, 0, 1, 1, 0, 1, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AudioRingBuffer ring(4 * kBlock); // room for the backlog: the writer never drops
        int stored = 0;
        auto store = [&] {
            // Whole blocks only, as the engine stores them.
            const std::vector<uint8_t> block = bytes(static_cast<uint8_t>(stored * kBlock + 1), kBlock);
            if (ring.writable() >= kBlock) {
                ASSERT_EQ(ring.store(block.data(), kBlock), kBlock);
                ++stored;
            }
        };
        for (int i = 0; i < c.ahead; ++i) {
            store();
        }
        // The model: the backlog after each read, and a skip when it stayed for the patience.
        int next = 0;     // next block the ring should hand out
        int waitingRun = 0;
        int dropped = 0;
        auto read = [&] {
            uint8_t out[kBlock];
            const uint32_t got = ring.fetchKeepingUp(out, kBlock, kPatience);
            if (next < stored) {
                ASSERT_EQ(got, kBlock);
                EXPECT_EQ(std::vector<uint8_t>(out, out + kBlock), bytes(static_cast<uint8_t>(next * kBlock + 1), kBlock))
                    << "read of block " << next;
                ++next;
            } else {
                EXPECT_EQ(got, 0u);
            }
            if (stored - next >= 1) {
                if (++waitingRun >= kPatience) {
                    waitingRun = 0;
                    ++next;
                    ++dropped;
                }
            } else {
                waitingRun = 0;
            }
        };
        for (int step : c.pattern) {
            if (step > 0) {
                store();
            }
            read();
            if (step == 2) {
                read();
            }
        }
        // Whatever the start, the writer is no longer ahead, and only the blocks it was
        // ahead by (at most) went.
        EXPECT_EQ(stored - next, 0);
        EXPECT_LE(dropped, c.ahead);
        if (std::string(c.name).rfind("a late", 0) == 0 || c.ahead == 0) {
            EXPECT_EQ(dropped, 0);
        } else {
            EXPECT_EQ(dropped, c.ahead);
        }
    }
}

// A writer and a reader on their own threads, as the capture and playback callbacks use the
// ring: every byte arrives once, in order (run under ThreadSanitizer too: no race report).
TEST(AudioRingBuffer, TwoThreadsKeepEveryByteInOrder)
{
    constexpr uint32_t kTotal = 4u << 20;
    AudioRingBuffer ring(3 * 1920 + 1);
    std::atomic<bool> failed{false};

    std::thread writer([&] {
        std::mt19937 random(7);
        std::vector<uint8_t> piece(4096);
        uint32_t sent = 0;
        while (sent < kTotal && !failed) {
            const uint32_t want = std::min<uint32_t>(1 + random() % 4096, kTotal - sent);
            for (uint32_t i = 0; i < want; ++i) {
                piece[i] = static_cast<uint8_t>((sent + i) * 131u >> 3);
            }
            uint32_t done = 0;
            while (done < want && !failed) {
                const uint32_t stored = ring.store(piece.data() + done, want - done);
                done += stored;
                if (stored == 0) {
                    std::this_thread::yield();
                }
            }
            sent += want;
        }
    });
    std::thread reader([&] {
        std::mt19937 random(11);
        std::vector<uint8_t> piece(4096);
        uint32_t received = 0;
        while (received < kTotal && !failed) {
            const uint32_t got = ring.fetch(piece.data(), 1 + random() % 4096);
            for (uint32_t i = 0; i < got; ++i) {
                if (piece[i] != static_cast<uint8_t>((received + i) * 131u >> 3)) {
                    failed = true;
                    ADD_FAILURE() << "byte " << received + i << " out of order";
                    break;
                }
            }
            received += got;
            if (got == 0) {
                std::this_thread::yield();
            }
        }
    });
    writer.join();
    reader.join();
    EXPECT_FALSE(failed);
}
