// The allocator set-up of the main program: large blocks (frames, pictures) stay in mappings of
// their own even after such blocks were freed, so freed frames go back to the system.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <malloc.h>

#include "MallocTuning.h"

namespace {

// Mapped blocks in use, as the allocator counts them.
size_t mappedBlocks()
{
    return mallinfo2().hblks;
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
