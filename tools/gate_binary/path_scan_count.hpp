// Coverage sum by sorted path rows: at every node, the intervals that meet its path labels from
// its parent's, with the node's two neighbours among the labels above it read off the parent's
// row. Each depth keeps one row, the sorted path labels of the inner node last entered there
// (0 in front, padded with n + 1), and the count of intervals that meet them. A node's label a,
// between its neighbours L < a < R (0 and n + 1 where there are none), splits the gap of
// R - L - 1 free labels in two, and (a - L) * (R - a) intervals stop being free. L is the last
// slot of the parent's row below a: the top slot when a is above every label on the path (always
// so with labels given top-down), else found by four halving steps with no jump on the labels'
// values. Only an inner node writes a row, its parent's with a put in place by two fixed-size
// copies; a leaf (half the nodes of a perfect binary tree) only reads. O(1) a node.
// Memory: about 3 KiB.
// Verified: matches the interval-by-interval brute force on every tree with n <= 7 and on
// generated trees of every family up to its depth, and the sweep on perfect binary trees up to
// 65535 nodes under every labelling (counters_test).
#pragma once

#include <cstdint>
#include <cstring>

#include "tree.hpp"

// The walk's state; enter is a node's visit, after start(t).
struct path_scan_count {
    // The longest path taken: a perfect binary tree of at most MAXN nodes is 16 levels deep.
    static constexpr int32_t max_path = 16;
    // Slots of a row: 0 in front, up to max_path labels, then padding, enough for the copy that
    // moves max_path slots one slot on from anywhere in the first max_path.
    static constexpr int32_t row_slots = 3 * max_path;

    // row[d + 1]: the row of the inner node at depth d on the walk's path; row[0] is the empty
    // row, the root's parent's. A row of m labels holds 0 in slot 0, the labels in increasing
    // order in slots 1..m and n + 1 in every slot after.
    alignas(64) int32_t row[max_path + 1][row_slots];
    int64_t met[max_path + 1];  // met[d + 1]: the intervals that meet the labels of row[d + 1]
    tree_view t{0, nullptr};
    int64_t ans = 0;  // the coverage sum of the nodes entered so far

    // A new count over the tree t.
    void start(const tree_view& tree) {
        t = tree;
        const int32_t end = static_cast<int32_t>(t.n + 1);
        for (auto& r : row) {
            r[0] = 0;
            for (int32_t i = 1; i < row_slots; ++i) r[i] = end;
        }
        met[0] = 0;
        ans = 0;
    }

    // Node a at `depth` (its ancestors entered before it, as a walk does): adds the intervals
    // that meet its path labels. False (and nothing added) when the path is longer than
    // max_path labels.
    bool enter(int32_t a, int32_t depth) {
        if (depth >= max_path) return false;
        const int32_t* const up = row[depth];  // depth labels in slots 1..depth
        // k: the last slot below a. Slot 0 is below every label and slot max_path (padding, as
        // the parent holds at most max_path - 1 labels) above, so the halving steps stay in
        // 0..max_path - 1. Above the top label no search is needed.
        int32_t k = depth;
        if (a < up[depth]) {
            k = 0;
            k += (up[k + 8] < a) << 3;
            k += (up[k + 4] < a) << 2;
            k += (up[k + 2] < a) << 1;
            k += up[k + 1] < a;
        }
        const int64_t L = up[k], R = up[k + 1];
        const int64_t m = met[depth] + (a - L) * (R - a);
        ans += m;
        if (t.first_child(a) != 0) {
            // a's row: the parent's, with the slots after k moved one on and a put in slot k + 1.
            int32_t* const own = row[depth + 1];
            std::memcpy(own, up, max_path * sizeof(int32_t));
            std::memcpy(own + k + 2, up + k + 1, max_path * sizeof(int32_t));
            own[k + 1] = a;
            met[depth + 1] = m;
        }
        return true;
    }
};

// The coverage sum of t, which must be a tree rooted at node 1, or -1 when t is deeper than
// max_path - 1.
int64_t coverage_sum_path_scan(const tree_view& t);
