// height_probe: prints the height of a tree input, the largest number of edges on a path from
// node 1 down. Checks nothing and never rejects. Time O(input); memory O(parents read).
// Verified: matches the height computed from parent chains on a table of cases and on generated
// trees of every family and labelling (tools_test), and the independent model on every input of
// the process sweep (tool_sweep).
#include <cstdint>
#include <cstdlib>

#include "input_reader.hpp"
#include "output.hpp"

namespace {

// A node of the table not reached from node 1.
constexpr int32_t unreached = INT32_MIN;

// The table t: t[i] for node i (1 <= i <= m, m = the last node whose parent was read) is the
// parent read (>= 1), 0 for a parent outside 1..n, -1 - depth once the node's depth is known,
// or `unreached`. A parent outside 1..m attaches nothing (a label above m belongs to a node
// whose own parent was never read, so it hangs nowhere).

// The climb from v (t[v] >= 0): follows the parents up to a node whose depth is known, keeping
// the nodes passed on `path` (room for m labels), then writes their depths from the top down;
// each step is one load. A node passed is set to 0 (no parent) at once, so a climb that comes
// back to one of its own nodes, like one that ends at a node with no parent or at an unreached
// node, marks its whole path unreached. Returns the depth of v, or -1 when v is unreached.
// Time O(length of the climb); every node is climbed through once.
int64_t climb(int32_t* t, int64_t m, int64_t v, int32_t* path) {
    int32_t* top = path;
    int64_t x = v;
    int32_t q = t[v];
    for (;;) {
        *top++ = static_cast<int32_t>(x);
        t[x] = 0;
        if (static_cast<uint64_t>(q) - 1 >= static_cast<uint64_t>(m)) break;  // q outside 1..m
        x = q;
        q = t[x];
        if (q < 0) break;
    }
    if (q >= 0 || q == unreached) {
        while (top != path) t[*--top] = unreached;
        return -1;
    }
    // The top of the path hangs from a node at depth -1 - q.
    int32_t entry = q;
    while (top != path) t[*--top] = --entry;
    return -1 - static_cast<int64_t>(entry);
}

// The nodes of t[first..first + count) (count <= 64) without a depth yet, entry >= 0: bit i for
// t[first + i].
uint64_t open_nodes(const int32_t* t, int64_t first, int64_t count) {
    uint64_t bits = 0;
    for (int64_t i = 0; i < count; ++i) bits |= static_cast<uint64_t>(t[first + i] >= 0) << i;
    return bits;
}

// Height of the part reached from node 1: the nodes are taken in label order, each resolved
// from its parent's depth when that is known (the usual case) and by a climb otherwise. The
// nodes already resolved, which in label order come at random (climbs resolve many), are passed
// over 64 at a time by a mask of the rest, taken as the pass reaches them; within the 64, a
// node that a climb from them resolved is passed over one at a time.
// Time O(m); memory m labels for the climbs' paths, taken at the first climb. -1 when that
// memory cannot be had.
int64_t height(int32_t* t, int64_t m) {
    int32_t* path = nullptr;
    int64_t deepest = 0;
    for (int64_t first = 0; first <= m; first += 64) {
        uint64_t open = open_nodes(t, first, m - first >= 63 ? 64 : m - first + 1);
        if (first == 0) open &= ~uint64_t{3};  // no node 0, and node 1 is the root
        for (; open != 0; open &= open - 1) {
            const int64_t v = first + __builtin_ctzll(open);
            const int32_t q = t[v];
            if (q < 0) continue;
            if (q >= 1 && q <= m && t[q] < 0 && t[q] != unreached) {
                t[v] = t[q] - 1;
                if (-1 - static_cast<int64_t>(t[v]) > deepest) deepest = -1 - t[v];
                continue;
            }
            if (!path && !(path = static_cast<int32_t*>(std::malloc(4 * m)))) return -1;
            const int64_t depth = climb(t, m, v, path);
            if (depth > deepest) deepest = depth;
        }
    }
    std::free(path);
    return deepest;
}

// The height of the input read from `in`, as the tool prints it; -1 when the memory for the
// table or the climbs cannot be had. (Not main itself: compilers optimize main, run once, for
// size, and the read loop then loses its inlined reader.)
__attribute__((noinline)) int64_t input_height(int32_reader& in) {
    int32_t n = 0;
    if (!in.read(n) || n < 1) return 0;
    // Room for the nodes of any input of the task; a larger n grows the table only as its
    // parents are read. An entry is written before it is read, but for t[0] and t[1].
    std::size_t size = n < (1 << 17) ? static_cast<std::size_t>(n) + 1 : 1 << 17;
    int32_t* t = static_cast<int32_t*>(std::malloc(4 * size));
    if (!t) return -1;
    t[0] = 0;       // no node
    t[1] = -1;      // node 1 at depth 0
    int64_t m = 1;  // the last node whose parent was read
    // The next entry t[++m], the table doubled when full.
    const auto next_entry = [&]() -> int32_t* {
        if (static_cast<std::size_t>(++m) == size) {
            int32_t* const grown = static_cast<int32_t*>(std::realloc(t, 8 * size));
            if (!grown) return nullptr;
            t = grown;
            size *= 2;
        }
        return t + m;
    };
    // While reading, a parent read before its child whose depth is known gives the child's
    // depth at once; chosen without a branch, since with shuffled labels it is a coin toss.
    // Once the first `trial` parents show that most depths stay unknown (labels shuffled), the
    // look-up only costs, and the rest of the parents are just stored.
    constexpr int64_t trial = 1024;
    int32_t lowest = -1;  // the least entry written: -1 - the deepest depth found so far
    int64_t pending = 0;  // entries written without a depth
    bool shuffled = false;
    for (int32_t parent; m < n && in.read(parent);) {
        int32_t* const entry = next_entry();
        if (!entry) return std::free(t), -1;
        const bool attaches = parent >= 1 && parent <= n;
        const int32_t above = t[parent >= 1 && parent < m ? parent : 0];  // t[0] is 0
        const int32_t e = above < 0 ? above - 1 : attaches ? parent : 0;
        *entry = e;
        lowest = e < lowest ? e : lowest;
        pending += e >= 0;
        if (m == trial && 2 * pending > m) {
            shuffled = true;
            break;
        }
    }
    if (shuffled) {
        for (int32_t parent; m < n && in.read(parent);) {
            int32_t* const entry = next_entry();
            if (!entry) return std::free(t), -1;
            *entry = parent >= 1 && parent <= n ? parent : 0;
        }
    }
    // With every depth found while reading (as with parents before their children), the
    // deepest of them is the height.
    const int64_t r = -1 - static_cast<int64_t>(lowest);
    const int64_t deepest = pending == 0 ? r : height(t, m);
    std::free(t);
    return deepest < 0 ? -1 : deepest > r ? deepest : r;
}

// The message and status of a run that could not finish.
int fail(const char* what) {
    (output_line() << "height_probe: " << what).write_to(2);
    return write_failure_status;
}

}  // namespace

int main() {
    ignore_write_signals();
    static int32_reader in;
    const int64_t r = input_height(in);
    if (r < 0) return fail("cannot get memory for the table");
    if (!write_number_line(r)) return fail("cannot write the height to standard output");
    return 0;
}
