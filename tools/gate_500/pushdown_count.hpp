// Coverage sum by the definition, interval by interval: mark the nodes labelled j..k, push the
// marks down from node 1 in one walk, count the marked nodes. O(n^3).
// Verified: matches the interval-by-interval brute force on every tree with n <= 7 and the
// sweep on seeded random trees with n <= 500.
#pragma once

#include <cstdint>

// Requires the child lists of a tree rooted at node 1.
int64_t coverage_sum_pushdown();
