#include "dalrelay/VcamWire.h"

#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace vcam::wire {

std::string serviceSocketPath(const std::string& serviceName)
{
    std::string dir;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && *runtime) {
        dir = runtime;
    } else {
        const char* tmp = std::getenv("TMPDIR");
        dir = std::string(tmp && *tmp ? tmp : "/tmp") + "/lumiscope-runtime-" + std::to_string(getuid());
    }
    if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
        return {};
    }
    struct stat st {};
    // The folder must be ours and closed to everybody else, and a folder itself: a link planted
    // in its place (the fallback lies in the shared temp folder) is refused, not followed.
    if (lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid()
        || (st.st_mode & 077) != 0) {
        return {};
    }
    return dir + "/" + serviceName;
}

} // namespace vcam::wire
