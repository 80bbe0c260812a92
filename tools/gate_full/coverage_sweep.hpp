// Coverage sum of the tree in the process-wide tables, by one walk from node 1 that keeps the
// path labels in an ordered set and their free-interval count up to date from each label's
// two neighbours. Time O(n) word operations; own stack.
// Verified: matches the interval-by-interval brute force on every tree with n <= 7 and on
// seeded random trees of many shapes.
#pragma once

#include <cstdint>

// Requires the child lists of a tree rooted at node 1 (assert_tree(1) passed).
int64_t coverage_sum_sweep();
