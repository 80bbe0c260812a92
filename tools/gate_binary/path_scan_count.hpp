// Coverage sum by path scans: at every node, the free intervals of its path labels from its
// parent's, with the node's two neighbours among the labels above it found by a scan of the
// path. A node's label a, between its neighbours L < a < R (0 and n + 1 where there are none),
// splits the gap of R - L - 1 labels in two; the path's sum of squared steps between its sorted
// labels (with 0 and n + 1) then changes by (a - L)^2 + (R - a)^2 - (R - L)^2, and the free
// intervals are (that sum - (n + 1)) / 2. O(depth) a node, with no branch on the labels' values.
// Memory: a few hundred bytes.
// Verified: matches the interval-by-interval brute force on every tree with n <= 7 and on
// generated trees of every family up to its depth, and the sweep on perfect binary trees up to
// 65535 nodes under every labelling (counters_test).
#pragma once

#include <cstdint>

#include "free_intervals.hpp"
#include "tree.hpp"

// The walk's state; enter is a node's visit, after start(n).
struct path_scan_count {
    // The longest path taken: a perfect binary tree of at most MAXN nodes is 16 levels deep.
    static constexpr int32_t max_path = 16;
    int32_t path[max_path];          // path[d]: the label of the node at depth d on the walk's path
    uint64_t squares[max_path + 1];  // squares[d]: the sum of squared steps of path[0..d)
    int64_t n = 0;
    int64_t ans = 0;  // the coverage sum of the nodes entered so far

    // A new count over a tree of `nodes` nodes.
    void start(int64_t nodes) {
        n = nodes;
        squares[0] = static_cast<uint64_t>(n + 1) * static_cast<uint64_t>(n + 1);  // one step
        ans = 0;
    }

    // Node a at `depth` (its ancestors entered before it, as a walk does): adds the intervals
    // that meet its path labels. False (and nothing added) when the path is longer than
    // max_path labels.
    bool enter(int32_t a, int32_t depth) {
        if (depth >= max_path) return false;
        // The labels above a on its path, by masks, with no jump on the labels' values (with
        // random labels one would go wrong half the time).
        const int32_t end = static_cast<int32_t>(n + 1);
        int32_t below = 0, above = end;
        for (int32_t d = 0; d < depth; ++d) {
            const int32_t x = path[d];
            const int32_t less = -static_cast<int32_t>(x < a);  // all ones when x < a
            const int32_t greater = -static_cast<int32_t>(x > a);
            const int32_t low = x & less;                           // x, or 0
            const int32_t high = (x & greater) | (end & ~greater);  // x, or n + 1
            below = low > below ? low : below;
            above = high < above ? high : above;
        }
        path[depth] = a;
        const uint64_t left = static_cast<uint64_t>(a - below);
        const uint64_t right = static_cast<uint64_t>(above - a);
        const uint64_t whole = left + right;
        const uint64_t s = squares[depth] + left * left + right * right - whole * whole;
        squares[depth + 1] = s;
        ans += T(n) - free_intervals_from_squares(s, n);
        return true;
    }
};

// The coverage sum of t, which must be a tree rooted at node 1, or -1 when t is deeper than
// max_path - 1.
int64_t coverage_sum_path_scan(const tree_view& t);
