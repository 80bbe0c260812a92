// Coverage sum by sorted path rows: at every node, the intervals that meet its path labels from
// its parent's, with the node's two neighbours among the labels above it read off the parent's
// row. Each depth keeps one row, the sorted path labels of the inner node last entered there
// (0 in front, padded with n + 1), and the count of intervals that meet them. A node's label a
// lands in its parent's row at k = the number of slots below a (a fixed 16-slot compare and add,
// with no jump on the labels' values), between L = row[k - 1] and R = row[k]; it splits the gap
// of R - L - 1 free labels in two, and (a - L) * (R - a) intervals stop being free. Only an inner
// node writes its own row (its parent's with a put in place); a leaf (half the nodes of a
// perfect binary tree) only reads. O(1) a node: two fixed loops of 16 slots.
// Memory: about 2 KiB.
// Verified: matches the interval-by-interval brute force on every tree with n <= 7 and on
// generated trees of every family up to its depth, and the sweep on perfect binary trees up to
// 65535 nodes under every labelling (counters_test).
#pragma once

#include <cstdint>

#include "tree.hpp"

// The walk's state; enter is a node's visit, after start(t).
struct path_scan_count {
    // The longest path taken: a perfect binary tree of at most MAXN nodes is 16 levels deep.
    static constexpr int32_t max_path = 16;
    // Slots of a row: 0 in front, up to max_path labels, padding; the compare covers the first
    // max_path (0 and the up to max_path - 1 labels of a parent).
    static constexpr int32_t row_slots = 32;
    using label = int32_t;

    // row[d + 1]: the row of the inner node at depth d on the walk's path; row[0] is the empty
    // row, the root's parent's.
    alignas(64) label row[max_path + 1][row_slots];
    int64_t met[max_path + 1];  // met[d + 1]: the intervals that meet row[d + 1]; met[0] = 0
    tree_view t{0, nullptr};
    int64_t ans = 0;  // the coverage sum of the nodes entered so far

    // A new count over the tree t.
    void start(const tree_view& tree) {
        t = tree;
        const label end = static_cast<label>(t.n + 1);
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
        const label* const up = row[depth];
        const label x = static_cast<label>(a);
        // 0 and the labels of the parent's path below a; the padding is above every label.
        int32_t k = 0;
        for (int32_t i = 0; i < max_path; ++i) k += up[i] < x;
        const int64_t L = up[k - 1], R = up[k];
        const int64_t m = met[depth] + (a - L) * (R - a);
        ans += m;
        if (t.first_child(a) != 0) {
            // a's row: the parent's with a put in at slot k, the labels above it one slot on.
            label* const own = row[depth + 1];
            for (int32_t i = 1; i <= max_path; ++i) {
                const label was = up[i - 1] > x ? up[i - 1] : x;
                own[i] = up[i] < x ? up[i] : was;
            }
            met[depth + 1] = m;
        }
        return true;
    }
};

// The coverage sum of t, which must be a tree rooted at node 1, or -1 when t is deeper than
// max_path - 1.
int64_t coverage_sum_path_scan(const tree_view& t);
