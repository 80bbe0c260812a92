// Coverage sum by the definition, interval by interval: mark the whole subtree of every node
// labelled j..k, walking down from that node, and count the marked nodes. Each mark is a bit,
// and one word per node carries the marks of 64 intervals [j, k] with consecutive k at once:
// the walk from node l marks l's subtree for every interval of the word that holds l, and is
// skipped when an ancestor's walk has marked that subtree for all of them already.
// O(n^2 / 64 * sum of subtree sizes) word operations at worst. Memory: the counter's table of
// MAXN + 5 words (800 KB; the gate's main makes it static).
// Verified: matches the interval-by-interval brute force on every tree with n <= 7 and the
// other counters on generated trees of every family with n <= 50 (counters_test).
#pragma once

#include <cstdint>

#include "tree.hpp"

// The counter and the scratch memory it owns. It starts all zero and leaves the marks zero.
struct subtree_mark_count {
    // Bit i of mark[v] is set while node v lies in the subtree of some node of [j, k0 + i].
    uint64_t mark[MAXN + 5] = {};

    // The coverage sum of t, which must be a tree rooted at node 1.
    int64_t count(const tree_view& t);
};

// The same with a counter of its own on the heap; for tests.
int64_t coverage_sum_subtree_marking(const tree_view& t);
