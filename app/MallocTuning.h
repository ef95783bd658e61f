// How the C library's allocator serves the program's large blocks.
//
// Video frames, pictures and GL textures of the software renderer are megabytes each and are
// made and freed all the time (more so when a camera comes and goes or a scene changes). By
// default glibc raises its mapping threshold to the size of every mapped block that is freed,
// so after the first frames such blocks come from the allocator's arenas instead; with many
// threads allocating (each may get an arena of its own) the freed frames stay resident there
// and the program grows by tens of megabytes per camera reconnection. A fixed threshold keeps
// every block of 1 MiB or more in a mapping of its own, returned to the system when freed.
//
// Smaller blocks (a 640x360 frame, the pieces of a branch's elements) come from the arenas, and
// glibc gives each new thread an arena of its own up to eight per core: every camera branch,
// placeholder and effect stage that a reconnection or a scene change starts brings streaming
// threads, so the program ended with some sixty arenas, each keeping the freed blocks of the
// threads that used it resident. Two arenas serve all threads (the per-thread caches take the
// small blocks without the arena's lock), and what one thread frees another reuses.
#pragma once

#include <malloc.h>

namespace lumi::app {

constexpr int kLargeBlockBytes = 1024 * 1024;
constexpr int kArenaCount = 2;

// Called first thing in main, before any thread starts.
inline bool keepLargeBlocksMapped()
{
    return mallopt(M_MMAP_THRESHOLD, kLargeBlockBytes) == 1;
}

// Called first thing in main, before any thread starts (threads that have an arena keep it).
inline bool limitArenas()
{
    return mallopt(M_ARENA_MAX, kArenaCount) == 1;
}

} // namespace lumi::app
