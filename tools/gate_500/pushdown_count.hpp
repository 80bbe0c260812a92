// Coverage sum by the definition, interval by interval: mark the nodes labelled j..k, push the
// marks down from node 1 in one walk, count the marked nodes. Each mark is a bit, and one word
// per node carries the marks of 64 intervals [j, k] with consecutive k at once, so the work is
// O(n^3 / 64) word operations.
// Verified: matches the interval-by-interval brute force on every tree with n <= 7 and the
// sweep on seeded random trees of every shape with n <= 500.
#pragma once

#include <cstdint>

// Requires the child lists of a tree rooted at node 1.
int64_t coverage_sum_pushdown();
