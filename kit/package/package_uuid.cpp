// The problem's uuid, kept in DIR/.treekit/uuid (see load_or_make_uuid in package.hpp): made
// once from the system's random bytes, written to a temporary file and linked into place, so
// that two makers at once agree on the one that got there first. Cost: one small file.
// Verified by kit/package/tests/package_test.cpp (made once, then kept; a bad file refused).
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "file_read.hpp"
#include "package.hpp"
#include "package_files.hpp"
#include "text.hpp"

namespace package {

namespace {

// The uuid file's text, never through a link, from a regular file only: a FIFO or a device
// there would block or never end. A file of more than 4096 bytes reads as empty (it holds no
// uuid). False with err: errno's, or 0 for a file that is not a regular one.
bool read_small(const std::string& path, std::string& out, int& err) {
    out.clear();
    uint64_t size = 0;
    const int fd = open_regular(path, false, size);
    if (fd < 0) {
        err = not_regular(errno) ? 0 : errno;
        return false;
    }
    const bool read = size > 4096 || read_all(fd, out);
    err = errno;
    ::close(fd);
    return read;
}

bool is_uuid(const std::string& s) {
    if (s.size() != 36) return false;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        const char c = s[i];
        if (dash ? c != '-' : !((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return true;
}

// A random version-4 uuid; false when the system gives no random bytes.
bool random_uuid(std::string& uuid) {
    unsigned char b[16];
    std::size_t got = 0;
    while (got < sizeof b) {
        const ssize_t r = ::getrandom(b + got, sizeof b - got, 0);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        got += static_cast<std::size_t>(r);
    }
    b[6] = static_cast<unsigned char>((b[6] & 0x0f) | 0x40);  // version 4
    b[8] = static_cast<unsigned char>((b[8] & 0x3f) | 0x80);  // the RFC 4122 variant
    char text[40];
    std::snprintf(text, sizeof text,
                  "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", b[0],
                  b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13],
                  b[14], b[15]);
    uuid = text;
    return true;
}

}  // namespace

bool load_or_make_uuid(const std::string& dir, std::string& uuid, std::string& error) {
    const std::string keep = dir + "/.treekit";
    const std::string path = keep + "/uuid";
    std::string text;
    int err = 0;
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (read_small(path, text, err)) {
            if (!text.empty() && text.back() == '\n') text.pop_back();
            if (!is_uuid(text)) {
                error = escaped(path) + " holds no uuid (8-4-4-4-12 lowercase hex digits)";
                return false;
            }
            uuid = text;
            return true;
        }
        if (err == 0) {
            error = escaped(path) + " is not a regular file (it holds the problem's uuid)";
            return false;
        }
        if (err != ENOENT || attempt > 0) break;
        if (::mkdir(keep.c_str(), 0777) != 0 && errno != EEXIST) {
            err = errno;
            break;
        }
        std::string made;
        if (!random_uuid(made)) {
            error = "no random bytes for a uuid: " + error_text(errno);
            return false;
        }
        std::string temp = keep + "/.uuid-XXXXXX";
        const int fd = ::mkstemp(temp.data());
        if (fd < 0) {
            err = errno;
            break;
        }
        ::close(fd);
        ::unlink(temp.c_str());
        if (!write_new_file(temp, made + "\n", error, true)) return false;
        // link(2) never replaces: a uuid made meanwhile by another run stays, and is read.
        const bool linked = ::link(temp.c_str(), path.c_str()) == 0;
        err = errno;
        ::unlink(temp.c_str());
        if (!linked && err != EEXIST) break;
    }
    error = "cannot keep the uuid in " + escaped(path) + ": " + error_text(err);
    return false;
}

}  // namespace package
