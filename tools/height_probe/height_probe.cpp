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

#include <algorithm>
#include <vector>

#include "int32_reader.hpp"

namespace {

// A node of the table not reached from node 1.
constexpr int32_t unreached = INT32_MIN;

// Height of the part reached from node 1. t[i] is the parent read for node i (2 <= i <= m, m =
// the last node whose parent was read), or 0 for a parent outside 1..n; a parent outside 1..m
// attaches nothing (a label above m belongs to a node whose own parent was never read, so it
// hangs nowhere).
//
// Each node's depth is found by climbing its parent chain up to a node whose depth is known,
// counting the steps, then climbing it again to write the depths. The table holds both: a
// parent (>= 0) until the node's depth is known, then -1 - depth, or `unreached`. The nodes
// are taken in label order, so the climbs of different nodes are independent and the
// processor overlaps their memory accesses; every node is climbed through at most twice, and
// a chain that closes a cycle is caught within a few times its length (Brent's method).
int32_t height(std::vector<int32_t>& t, int64_t m) {
    auto attaches = [m](int32_t q) { return q >= 1 && q <= m; };
    int32_t deepest = 0;
    for (int64_t v = 2; v <= m; ++v) {
        const int32_t parent = t[v];
        if (parent < 0) continue;
        if (attaches(parent) && t[parent] < 0 && t[parent] != unreached) {
            // The parent's depth is known already: the usual case.
            t[v] = t[parent] - 1;
            if (-1 - t[v] > deepest) deepest = -1 - t[v];
            continue;
        }
        // The first climb: the steps to a node with its depth known, or the chain's end.
        int64_t x = v;
        int64_t steps = 0;
        int64_t saved = v;  // Brent's method: x meets `saved` again on a cycle
        int64_t power = 1;
        int64_t lap = 0;
        int32_t top = unreached;  // what the chain hangs from
        for (;;) {
            const int32_t q = t[x];
            if (q < 0) {
                top = q;
                break;
            }
            if (!attaches(q)) break;
            x = q;
            ++steps;
            if (x == saved) break;  // a cycle
            if (++lap == power) {
                saved = x;
                power *= 2;
                lap = 0;
            }
        }
        if (top == unreached) {
            // Not reached from node 1: every node of the chain, and of its cycle, if any.
            for (int64_t y = v; t[y] >= 0;) {
                const int32_t q = t[y];
                t[y] = unreached;
                if (!attaches(q)) break;
                y = q;
            }
            continue;
        }
        // The second climb writes the depths, v's first.
        int64_t depth = -1 - static_cast<int64_t>(top) + steps;
        if (depth > deepest) deepest = static_cast<int32_t>(depth);
        for (int64_t y = v; y != x; --depth) {
            const int32_t q = t[y];
            t[y] = static_cast<int32_t>(-1 - depth);
            y = q;
        }
    }
    return deepest;
}

}  // namespace

int main() {
    int32_reader in;
    int32_t n = 0;
    int32_t r = 0;
    if (in.read(n) && n >= 1) {
        std::vector<int32_t> t{0, -1};  // node 1 at depth 0; grows with the parents read
        // Room for the nodes of any input of the task, its pages mapped in one call rather than
        // a fault each; a larger n grows the table only as its parents are read.
        const std::size_t room = n < (1 << 17) ? static_cast<std::size_t>(n) + 1 : 1 << 17;
        t.reserve(room);
        const uintptr_t page = static_cast<uintptr_t>(getpagesize());
        const uintptr_t first = reinterpret_cast<uintptr_t>(t.data()) & ~(page - 1);
        madvise(reinterpret_cast<void*>(first),
                reinterpret_cast<uintptr_t>(t.data() + room) - first, MADV_POPULATE_WRITE);
        int32_t parent;
        int32_t deepest = 0;  // the deepest depth written while reading
        for (int64_t i = 2; i <= n && in.read(parent); ++i) {
            if (parent < 1 || parent > n) {
                t.push_back(0);
            } else if (parent < i && t[parent] < 0 && t[parent] != unreached) {
                // A parent read before its child with its depth known: the child's depth now.
                t.push_back(t[parent] - 1);
                if (-1 - t.back() > deepest) deepest = -1 - t.back();
            } else {
                t.push_back(parent);
            }
        }
        r = std::max(deepest, height(t, static_cast<int64_t>(t.size()) - 1));
    }
    // The height (never negative), formatted by hand: printf's machinery would cost a run more
    // than the rest of its output.
    char line[16];
    char* first = line + sizeof line;
    *--first = '\n';
    do *--first = static_cast<char>('0' + r % 10);
    while ((r /= 10) != 0);
    const int len = static_cast<int>(line + sizeof line - first);
    std::signal(SIGPIPE, SIG_IGN);
    for (int put = 0; put < len;) {
        const ssize_t w = ::write(1, first + put, static_cast<std::size_t>(len - put));
        if (w < 0 && errno == EINTR) continue;
        if (w < 0) {
            std::fprintf(stderr, "height_probe: cannot write the height to standard output\n");
            return 2;
        }
        put += static_cast<int>(w);
    }
    return 0;
}
