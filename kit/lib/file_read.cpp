// The readers of file_read.hpp, on open, fstat and read.
#include "file_read.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

// Loads a regular file in two stages: open_regular checks the descriptor it has just opened, then
// read_all fills one string from it and trims that to the bytes received.
bool read_all(int fd, std::string& out) {
    out.clear();
    struct stat st {};
    const off_t at = lseek(fd, 0, SEEK_CUR);
    // Must not start at 0: doubling would leave the buffer empty, and a zero-length read returns
    // 0, which the loop takes for the end.
    std::size_t want = 1;
    // With 10 bytes and offset 4, want is 7: one read can take 6 bytes and the next returns 0
    // without any doubling.
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && at >= 0 && st.st_size > at)
        want += static_cast<std::size_t>(st.st_size - at);
    std::size_t got = 0;
    out.resize(want);
    for (;;) {
        if (got == out.size()) out.resize(out.size() * 2);
        const ssize_t r = read(fd, &out[got], out.size() - got);
        if (r > 0) {
            got += static_cast<std::size_t>(r);
        } else if (r == 0) {
            break;
        } else if (errno != EINTR) {
            const int err = errno;
            out.clear();
            errno = err;
            return false;
        }
    }
    out.resize(got);
    return true;
}

int open_regular(const std::string& path, bool follow_links, uint64_t& size) {
    size = 0;
    const int fd =
        open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | (follow_links ? 0 : O_NOFOLLOW));
    if (fd < 0) return -1;
    struct stat st {};
    int err = 0;
    if (fstat(fd, &st) != 0)
        err = errno;
    else if (!S_ISREG(st.st_mode))
        err = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    if (err != 0) {
        close(fd);
        errno = err;
        return -1;
    }
    size = static_cast<uint64_t>(st.st_size);
    return fd;
}

bool read_file(const std::string& path, std::string& out) {
    out.clear();
    uint64_t size = 0;
    const int fd = open_regular(path, true, size);
    if (fd < 0) return false;
    const bool ok = read_all(fd, out);
    // close may change errno, which must still give read_all's reason.
    const int err = errno;
    close(fd);
    errno = err;
    return ok;
}
