// Coverage sum by the definition, interval by interval: mark the nodes labelled j..k, push the
// marks down from node 1 in one walk, count the marked nodes. Each mark is a bit, and one word
// per node carries the marks of 64 intervals [j, k] with consecutive k at once, so the work is
// O(n^3 / 64) word operations. Memory: the counter's two tables of MAXN + 5 entries (4.8 MB;
// the gate's main makes it static).
// Verified: matches the interval-by-interval brute force on every tree with n <= 7 and the
// sweep on generated trees of every family with n <= 500 (counters_test).
#pragma once

#include <cstdint>

#include "tree.hpp"

// The counter and the scratch memory it owns. It starts all zero and leaves the marks zero.
struct pushdown_count {
    // Bit i of mark[v] is set while node v counts as covered in the interval [j, k0 + i].
    uint64_t mark[MAXN + 5] = {};
    int32_t path[MAXN + 5] = {};  // path[d]: the node at depth d on the walk's current path

    // The coverage sum of t, which must be a tree rooted at node 1.
    int64_t count(const tree_view& t);
};

// The same with a counter of its own on the heap; for tests.
int64_t coverage_sum_pushdown(const tree_view& t);
