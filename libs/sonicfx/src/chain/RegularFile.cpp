#include "RegularFile.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace sonicfx {

namespace {

struct FreeDeleter {
    void operator()(char *p) const { std::free(p); }
};

bool canonicalName(const std::string &path, std::string &out)
{
    std::unique_ptr<char, FreeDeleter> resolved(realpath(path.c_str(), nullptr));
    if (!resolved)
        return false;
    out = resolved.get();
    return true;
}

struct Fd {
    explicit Fd(int fd)
        : fd(fd)
    {
    }
    ~Fd()
    {
        if (fd >= 0)
            close(fd);
    }
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;
    int fd;
};

} // namespace

bool resolveBelow(const std::string &path, const std::string &root, std::string &canonical)
{
    std::string base, file;
    if (root.empty() || !canonicalName(root, base) || !canonicalName(path, file))
        return false;
    if (base != "/")
        base += '/';
    if (file.size() <= base.size() || file.compare(0, base.size(), base) != 0)
        return false;
    canonical = std::move(file);
    return true;
}

bool readRegularFile(const std::string &path, size_t maxBytes, std::vector<char> &content, bool noFollow)
{
    // Non-blocking, so that opening a FIFO returns at once; the kind is then checked on the
    // open descriptor, so nothing can be swapped in between.
    Fd file(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | (noFollow ? O_NOFOLLOW : 0)));
    if (file.fd < 0)
        return false;
    struct stat st {};
    if (fstat(file.fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0 ||
        static_cast<unsigned long long>(st.st_size) > maxBytes)
        return false;
    content.resize(static_cast<size_t>(st.st_size));
    size_t done = 0;
    while (done < content.size()) {
        const ssize_t n = read(file.fd, content.data() + done, content.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            break;  // the file shrank meanwhile: keep what was there
        done += static_cast<size_t>(n);
    }
    // A file that grew meanwhile is read only up to the size it had.
    content.resize(done);
    return true;
}

} // namespace sonicfx
