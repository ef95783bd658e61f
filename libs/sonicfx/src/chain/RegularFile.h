// Reading the files that effect documents name, and the documents themselves, without letting
// a name reach what it should not: only regular files are read (a folder, FIFO or device is
// refused without blocking), sizes are bounded before anything is allocated, and names are
// kept below a folder with their links resolved.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace sonicfx {

// The canonical name of `path` (every link resolved) when it lies strictly below the folder
// `root` (also resolved); false when either cannot be resolved or the file is outside.
bool resolveBelow(const std::string &path, const std::string &root, std::string &canonical);

// The whole content of a regular file of at most `maxBytes` bytes. False for anything that is
// not a regular file, a file larger than the bound, or a read error. `path` must not be a link
// at its last component when `noFollow` is set.
bool readRegularFile(const std::string &path, size_t maxBytes, std::vector<char> &content, bool noFollow = false);

} // namespace sonicfx
