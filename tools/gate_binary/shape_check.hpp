// The shape check of gate_binary: the tree reached from node 1 is a perfect binary tree (every
// node has no child or exactly two, all leaves at one depth) and holds all n nodes.
// Time O(n), no stack; a deep input is refused as soon as the walk is deeper than a perfect
// binary tree of n nodes can be.
// Verified: agrees with the definition on every tree with n <= 7; accepts every perfect binary
// tree up to 65535 nodes with shuffled labels.
#pragma once

#include <cstdint>

namespace binary {

// Depth of the first leaf met in walk order; -1 before any leaf is met.
extern int64_t D;

// Starts a new check.
void start_shape_check();

// The check at node v, entered at `depth` in walk order: false as soon as the tree cannot be a
// perfect binary tree of n nodes.
bool shape_ok(int32_t v, int32_t depth);

// The whole check from node 1 (root must be 1): true when the child lists form a perfect
// binary tree covering nodes 1..n.
bool assert_tree(int64_t root);

}  // namespace binary
