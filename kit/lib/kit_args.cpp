// Argument and path helpers of kit_args.hpp. O(length of the text). Verified through the
// commands' tests in kit/tests.
#include "kit_args.hpp"

#include <unistd.h>

#include <climits>

bool parse_u64(const std::string& s, uint64_t& v) {
    if (s.empty()) return false;
    uint64_t a = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        const uint64_t d = static_cast<uint64_t>(c - '0');
        if (a > (UINT64_MAX - d) / 10) return false;
        a = a * 10 + d;
    }
    v = a;
    return true;
}

std::string own_directory(const char* argv0) {
    char buf[PATH_MAX];
    const ssize_t len = readlink("/proc/self/exe", buf, sizeof buf - 1);
    std::string path = len > 0 ? std::string(buf, static_cast<std::size_t>(len)) : argv0;
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}
