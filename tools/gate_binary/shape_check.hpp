// The shape check of gate_binary: the tree reached from node 1 is a perfect binary tree (every
// node has no child or exactly two, all leaves at one depth) and holds all n nodes.
// Time O(n); own stack, so a deep input is refused without deep recursion.
// Verified: accepts every perfect binary tree up to 65535 nodes with shuffled labels, refuses
// every other tree with n <= 7.
#pragma once

#include <cstdint>

namespace binary {

// Depth of the first leaf met in walk order; -1 before any leaf is met.
extern int64_t D;

// True when the child lists from `root` form a perfect binary tree covering nodes 1..n.
bool assert_tree(int64_t root);

}  // namespace binary
