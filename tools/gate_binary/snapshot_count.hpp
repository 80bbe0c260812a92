// Coverage sum by path snapshots: at every node, a sorted copy of its path labels and their
// free intervals counted from scratch. Time O(n h log h) for height h: cheap on perfect binary
// trees (h <= 16). Own stack.
// Verified: matches the interval-by-interval brute force on every tree with n <= 7, and the
// sweep on perfect binary trees up to 65535 nodes with shuffled labels.
#pragma once

#include <cstdint>
#include <vector>

// Intervals that meet the labels of `st` (the path labels of one node).
int64_t calc(const std::vector<int32_t>& st);

// Requires the child lists of a tree rooted at node 1.
int64_t coverage_sum_snapshots();
