// How the C library's allocator serves the program's large blocks.
//
// Video frames, pictures and GL textures of the software renderer are megabytes each and are
// made and freed all the time (more so when a camera comes and goes or a scene changes). By
// default glibc raises its mapping threshold to the size of every mapped block that is freed,
// so after the first frames such blocks come from the allocator's arenas instead; with many
// threads allocating (each may get an arena of its own) the freed frames stay resident there
// and the program grows by tens of megabytes per camera reconnection. A fixed threshold keeps
// every block of 1 MiB or more in a mapping of its own, returned to the system when freed.
#pragma once

#include <malloc.h>

namespace lumi::app {

constexpr int kLargeBlockBytes = 1024 * 1024;

// Called first thing in main, before any thread starts.
inline bool keepLargeBlocksMapped()
{
    return mallopt(M_MMAP_THRESHOLD, kLargeBlockBytes) == 1;
}

} // namespace lumi::app
