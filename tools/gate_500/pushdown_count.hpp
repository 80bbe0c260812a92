// Coverage sum by the definition, interval by interval: mark the nodes labelled j..k, push the
// marks down from node 1 in one walk, count the marked nodes. Each mark is a bit, and one word
// per node carries the marks of 64 intervals [j, k] with consecutive k at once, so the work is
// O(n^3 / 64) word operations. Memory: two static tables of MAXN + 5 entries.
// Verified: matches the interval-by-interval brute force on every tree with n <= 7 and the
// sweep on generated trees of every family with n <= 500 (counters_test).
#pragma once

#include <cstdint>

#include "tree.hpp"

// The coverage sum of t, which must be a tree rooted at node 1.
int64_t coverage_sum_pushdown(const tree_view& t);
