// height_probe: prints the height of a tree input, the largest number of edges on a path from
// node 1 down. Checks nothing and never rejects. Time O(input); memory O(parents read).
// Verified: matches the height computed from parent chains on every tree with n <= 7 and on
// seeded random trees.
#include <sys/mman.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>

#include <vector>

#include "int32_reader.hpp"

namespace {

// One node: the parent read for it, and the climb's mark (below), side by side so that a step
// of a climb touches one cache line.
struct probe_node {
    int32_t parent;
    int32_t mark;
};

// Height of the part reached from node 1. t[i].parent is the parent read for node i
// (2 <= i <= m, m = the last node whose parent was read); a parent outside 1..m attaches
// nothing (a label above m belongs to a node whose own parent was never read, so it hangs
// nowhere).
//
// Each node's depth is found by climbing its parent chain up to a node whose depth is known,
// then walking back down the chain. The nodes are taken in label order, so the climbs of
// different nodes are independent and the processor overlaps their memory accesses; the
// chain itself is kept in the marks, with no stack. Every node is climbed through once.
int32_t height(std::vector<probe_node>& t, int64_t m) {
    // mark: depth + 1 once known (node 1: 1); 0 not yet known; `unreached` when not reached
    // from node 1; while the node is on the chain being climbed, -y for the node y >= 2 it was
    // reached from, or -1 for the chain's first node. Every value fits for m up to 2^31 - 1.
    constexpr int32_t unreached = INT32_MIN;
    t[1].mark = 1;
    int32_t deepest = 1;
    for (int64_t v = 2; v <= m; ++v) {
        if (t[v].mark != 0) continue;
        int64_t x = v;
        int32_t from = -1;
        int32_t base;  // what the chain hangs from: a known mark, or unreached
        for (;;) {
            t[x].mark = from;
            const int32_t parent = t[x].parent;
            if (parent < 1 || parent > m) {
                base = unreached;
                break;
            }
            const int32_t known = t[parent].mark;
            if (known != 0) {
                base = known >= 1 ? known : unreached;  // a chain mark closes a cycle
                break;
            }
            from = static_cast<int32_t>(-x);
            x = parent;
        }
        // Back down the chain, from its top x to v.
        for (int64_t y = x; y != 0;) {
            const int32_t mark = t[y].mark;
            const int64_t next = mark == -1 ? 0 : -static_cast<int64_t>(mark);
            base = base == unreached ? unreached : base + 1;
            t[y].mark = base;
            if (base > deepest) deepest = base;
            y = next;
        }
    }
    return deepest - 1;
}

}  // namespace

int main() {
    int32_reader in;
    int32_t n = 0;
    int32_t r = 0;
    if (in.read(n) && n >= 1) {
        std::vector<probe_node> t(2, probe_node{0, 0});  // grows with the parents read
        // Room for the nodes of any input of the task, its pages mapped in one call rather than
        // a fault each; a larger n grows the table only as its parents are read.
        const std::size_t room = n < (1 << 17) ? static_cast<std::size_t>(n) + 1 : 1 << 17;
        t.reserve(room);
        const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
        const uintptr_t first = reinterpret_cast<uintptr_t>(t.data()) & ~(page - 1);
        madvise(reinterpret_cast<void*>(first),
                reinterpret_cast<uintptr_t>(t.data() + room) - first, MADV_POPULATE_WRITE);
        int32_t parent;
        for (int64_t i = 2; i <= n && in.read(parent); ++i) t.push_back({parent, 0});
        r = height(t, static_cast<int64_t>(t.size()) - 1);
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
