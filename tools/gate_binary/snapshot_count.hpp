// Coverage sum by path snapshots: at every node, the sorted path labels and their free
// intervals counted from scratch. The sorted snapshot of a node is its parent's with the node's
// label put in place, written into a row of its own; the parent's row stays as it is, so the
// way back up costs nothing. O(max_path) a node, with no branch on the labels' values.
// Verified: matches the interval-by-interval brute force on every tree with n <= 7 and on random
// trees of every shape up to its depth, and the sweep on perfect binary trees up to 65535 nodes
// with shuffled labels.
#pragma once

#include <cstdint>

// The walk's state; enter is a node's visit.
struct snapshot_count {
    // The longest path taken: a perfect binary tree of at most MAXN nodes is 15 levels deep.
    static constexpr int32_t max_path = 16;
    // Row d + 1 holds the path labels of the node at depth d on the walk's path (row 0: none),
    // sorted increasing, then copies of n + 1 up to the end of the row.
    static constexpr int32_t slots = max_path + 1;
    int64_t st[max_path + 1][slots];
    int64_t ans = 0;  // the coverage sum of the nodes entered so far

    void start();
    // Node a at `depth`: writes its row and adds calc() of it. False (and nothing added) when
    // the path is longer than max_path labels.
    bool enter(int32_t a, int32_t depth);
};

// Writes into `out` the sorted labels of `in` (a row as above) with label a (not among them)
// put in place, and returns the number of intervals that meet them: T(n) minus their
// free-interval count, counted from scratch, slot by slot as the row is written. `in` must
// hold at most max_path - 1 labels.
int64_t calc(const int64_t* in, int64_t a, int64_t* out);

// Requires the child lists of a tree rooted at node 1. The coverage sum, or -1 when the tree
// is deeper than max_path - 1.
int64_t coverage_sum_snapshots();
