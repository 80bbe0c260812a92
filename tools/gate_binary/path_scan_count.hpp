// Coverage sum by sorted path rows, counted from scratch at every node: a node's path labels,
// sorted, are its parent's sorted row with the node's label put in place, and the intervals
// that meet them are T(n) minus the free intervals of the whole row, the sum of T(gap) over its
// gaps taken slot by slot (by the squares of the row's steps, free_intervals_from_squares).
// Each depth keeps one row, the sorted path labels of the inner node last entered there (0 in
// front, padded with n + 1). Putting label a in place and counting are branch-free over a fixed
// max_path + 1 slots, whatever the depth: slot j of the new row is max(min(in[j], a), in[j - 1]),
// which is in[j] below a, a at its place and in[j - 1] above it. Nothing is carried from the
// parent's count, so the count does not share the split-gain step of the sweep's. Only an inner
// node writes its row; a leaf (half the nodes of a perfect binary tree) only reads its parent's.
// O(max_path) a node. Memory: about 1.3 KiB.
// Verified: matches the interval-by-interval brute force on every tree with n <= 7 and on
// generated trees of every family up to its depth, and the sweep on perfect binary trees up to
// 65535 nodes under every labelling (counters_test).
#pragma once

#include <cstdint>
#include <cstring>

#include "free_intervals.hpp"
#include "tree.hpp"

// The walk's state; enter is a node's visit, after start(t).
struct path_scan_count {
    // The longest path taken: a perfect binary tree of at most MAXN nodes is 16 levels deep.
    static constexpr int32_t max_path = 16;
    // Slots of a row: a guard of 0, then slot 0 of 0, max_path slots for labels (padding after
    // the last) and one slot of n + 1 that closes the last gap of a full row; one spare to round
    // the row to 80 bytes.
    static constexpr int32_t row_slots = max_path + 4;

    // row[d + 1]: the row of the inner node at depth d on the walk's path; row[0] is the empty
    // row, the root's parent's. Past the guard, a row of m labels holds 0 in slot 0, the labels
    // in increasing order in slots 1..m and n + 1 in every slot after.
    alignas(64) int32_t row[max_path + 1][row_slots];
    tree_view t{0, nullptr};
    int64_t all = 0;  // T(n), the intervals of 1..n
    int64_t ans = 0;  // the coverage sum of the nodes entered so far

    // A new count over the tree t.
    void start(const tree_view& tree) {
        t = tree;
        all = T(t.n);
        for (auto& r : row) {
            r[0] = r[1] = 0;
            for (int32_t i = 2; i < row_slots; ++i) r[i] = static_cast<int32_t>(t.n + 1);
        }
        ans = 0;
    }

    // Node a at `depth` (its ancestors entered before it, as a walk does): adds the intervals
    // that meet its path labels. False (and nothing added) when the path is longer than
    // max_path labels.
    bool enter(int32_t a, int32_t depth) {
        if (depth >= max_path) return false;
        // The parent's row, depth labels in slots 1..depth; in[-1] is the guard. It holds at
        // most max_path - 1 labels, so slots max_path and max_path + 1 are padding.
        const int32_t* const in = row[depth] + 1;
        // Slot j of a's row: in[j] below a, a at its place, in[j - 1] above it. Its steps add
        // up to n + 1 (the closing slot stays n + 1); a step of 0 between paddings adds nothing.
        uint64_t squares = 0;
        for (int32_t j = 0; j <= max_path; ++j) {
            const uint64_t step = static_cast<uint32_t>(slot(in, j + 1, a) - slot(in, j, a));
            squares += step * step;
        }
        ans += all - free_intervals_from_squares(squares, t.n);
        if (t.first_child(a) != 0) {
            int32_t own[max_path + 1];
            for (int32_t j = 0; j <= max_path; ++j) own[j] = slot(in, j, a);
            std::memcpy(row[depth + 1] + 1, own, sizeof own);
        }
        return true;
    }

    // Slot j of the row of in's labels and a: max(min(in[j], a), in[j - 1]). By value, so that
    // it is a pair of selects and a loop of them vectorises.
    static int32_t slot(const int32_t* in, int32_t j, int32_t a) {
        const int32_t below = in[j] < a ? in[j] : a;
        return below < in[j - 1] ? in[j - 1] : below;
    }
};

// gate_binary's walk: one walk from node 1 checks the shape of t (binary::shape_check) and
// counts with `count`. True when t is a perfect binary tree of all n nodes, its coverage sum then
// in count.ans.
bool check_and_count(const tree_view& t, path_scan_count& count);

// The coverage sum of t, which must be a tree rooted at node 1, or -1 when t is deeper than
// max_path - 1.
int64_t coverage_sum_path_scan(const tree_view& t);
