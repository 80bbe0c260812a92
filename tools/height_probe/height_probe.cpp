// height_probe: prints the height of a tree input, the largest number of edges on a path from
// node 1 down. Checks nothing and never rejects. Time O(input); memory O(parents read).
// Verified: matches the height computed from parent chains on every tree with n <= 7 and on
// seeded random trees.
#include <unistd.h>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>

#include <vector>

#include "int32_reader.hpp"

namespace {

// Height of the part reached from node 1. q[i] is the parent read for node i (2 <= i <= m, m =
// the last node whose parent was read); a parent outside 1..m attaches nothing (a label above m
// belongs to a node whose own parent was never read, so it hangs nowhere). Consumes q.
int32_t height(std::vector<int32_t>& q, int32_t m) {
    // The child lists in increasing label order: first_child, then each listed node's link in q,
    // its next sibling (> 0) or -parent for the last child.
    std::vector<int32_t> first_child(static_cast<std::size_t>(m) + 1, 0);
    for (int32_t i = m; i >= 2; --i) {
        const int32_t parent = q[i];
        if (parent < 1 || parent > m) continue;
        q[i] = first_child[parent] != 0 ? first_child[parent] : -parent;
        first_child[parent] = i;
    }
    // The walk keeps no stack: the way back up follows the last child's link. The nodes reached
    // from 1 form a tree, since each of them sits in exactly one list.
    int32_t r = 0;
    int32_t d = 0;
    for (int32_t a = 1;;) {
        if (const int32_t c = first_child[a]) {
            a = c;
            if (++d > r) r = d;
            continue;
        }
        while (a != 1 && q[a] < 0) {
            a = -q[a];
            --d;
        }
        if (a == 1) return r;
        a = q[a];
    }
}

}  // namespace

int main() {
    int32_reader in;
    int32_t n = 0;
    int32_t r = 0;
    if (in.read(n) && n >= 1) {
        std::vector<int32_t> q(2, 0);  // q[i]: parent of node i; grows with what is read
        // Reserved address space costs no memory until the parents read fill it.
        q.reserve(static_cast<std::size_t>(n < (1 << 20) ? n + 1 : (1 << 20)));
        int32_t parent;
        for (int32_t i = 2; i <= n && in.read(parent); ++i) q.push_back(parent);
        r = height(q, static_cast<int32_t>(q.size()) - 1);
    }
    char line[16];
    const int len = std::snprintf(line, sizeof line, "%d\n", r);
    std::signal(SIGPIPE, SIG_IGN);
    for (int put = 0; put < len;) {
        const ssize_t w = ::write(1, line + put, static_cast<std::size_t>(len - put));
        if (w < 0 && errno == EINTR) continue;
        if (w < 0) {
            std::fprintf(stderr, "height_probe: cannot write the height to standard output\n");
            return 2;
        }
        put += static_cast<int>(w);
    }
    return 0;
}
