// The allocator set-up of the main program: large blocks (frames, pictures) stay in mappings of
// their own even after such blocks were freed, so freed frames go back to the system.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <string>
#include <thread>
#include <vector>

#include "MallocTuning.h"

namespace {

// Mapped blocks in use, as the allocator counts them.
size_t mappedBlocks()
{
    return mallinfo2().hblks;
}

// The allocator's arenas (the main one included), from its own report.
int arenas()
{
    char* text = nullptr;
    size_t length = 0;
    FILE* report = open_memstream(&text, &length);
    if (!report) {
        return -1;
    }
    malloc_info(0, report);
    std::fclose(report);
    int count = 0;
    for (const char* at = text; (at = std::strstr(at, "<heap nr=")) != nullptr; ++at) {
        ++count;
    }
    std::free(text);
    return count;
}

} // namespace

TEST(MallocTuning, FreedFramesDoNotMoveLargeBlocksIntoTheArenas)
{
    ASSERT_TRUE(lumi::app::keepLargeBlocksMapped());
    // A 1080p RGBA frame, a 720p YUY2 frame, and the smallest block that is still mapped.
    const size_t sizes[] = {1920u * 1080u * 4u, 1280u * 720u * 2u, size_t(lumi::app::kLargeBlockBytes)};
    for (size_t size : sizes) {
        SCOPED_TRACE(size);
        for (int round = 0; round < 3; ++round) {
            // glibc's default would raise its threshold on the first free below, and serve the
            // next rounds from an arena (no mapping added).
            const size_t before = mappedBlocks();
            void* frame = std::malloc(size);
            ASSERT_NE(frame, nullptr);
            std::memset(frame, 0x5a, size);
            EXPECT_EQ(mappedBlocks(), before + 1) << "round " << round;
            std::free(frame);
            EXPECT_EQ(mappedBlocks(), before) << "round " << round;
        }
    }
    // Small blocks still come from the arenas.
    const size_t before = mappedBlocks();
    void* small = std::malloc(64 * 1024);
    ASSERT_NE(small, nullptr);
    EXPECT_EQ(mappedBlocks(), before);
    std::free(small);
}

// Each new thread's first block would come from an arena made for it (up to eight per core):
// with the limit, threads share two.
TEST(MallocTuning, ThreadsShareTwoArenas)
{
    ASSERT_TRUE(lumi::app::limitArenas());
    // All alive at once, each holding its block (a thread that has ended gives its arena over).
    constexpr int kThreads = 12;
    std::atomic<int> holding{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&holding] {
            void* block = std::malloc(32 * 1024);
            std::memset(block, 1, 32 * 1024);
            ++holding;
            while (holding.load() < kThreads) {
                std::this_thread::yield();
            }
            std::free(block);
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    const int count = arenas();
    EXPECT_GE(count, 1);
    EXPECT_LE(count, lumi::app::kArenaCount);
}
