// The shape check of gate_binary: the tree reached from node 1 is a perfect binary tree (every
// node has no child or exactly two, all leaves at one depth) and holds all n nodes. The check
// is a visit of the walk, its state (the depth of the first leaf) kept in the check.
// Time O(n), no stack; a deep input is refused as soon as the walk is deeper than a perfect
// binary tree of n nodes can be.
// Verified: agrees with the definition on every tree with n <= 7; accepts every perfect binary
// tree up to 65535 nodes under every labelling of the generator (counters_test).
#pragma once

#include <cstdint>

#include "tree.hpp"

namespace binary {

class shape_check {
public:
    explicit shape_check(const tree_view& t) : t_(t) {}

    // The check at node v, entered at `depth` in walk order: false as soon as the tree cannot
    // be a perfect binary tree of n nodes.
    bool visit(int32_t v, int32_t depth) {
        // A perfect binary tree with a node at this depth has at least 2^(depth+1) - 1 nodes.
        if (depth >= 62 || (int64_t{2} << depth) - 1 > t_.n) return false;
        const int32_t c1 = t_.first_child(v);
        if (c1 == 0) {
            // Leaves are met left to right, so the first leaf fixes the depth of all.
            if (leaf_depth_ < 0) leaf_depth_ = depth;
            return depth == leaf_depth_;
        }
        const int32_t c2 = t_.next_sibling(c1);
        return c2 != 0 && t_.next_sibling(c2) == 0;  // exactly two children
    }

    // Depth of the first leaf met in walk order; -1 before any leaf is met.
    int64_t leaf_depth() const { return leaf_depth_; }

    // The whole check by a walk from node 1: true when the child lists form a perfect binary
    // tree covering nodes 1..n.
    bool run() {
        return walk_tree(
            t_, [this](int32_t v, int32_t depth) { return visit(v, depth); },
            [](int32_t, int32_t) {});
    }

private:
    tree_view t_;
    int64_t leaf_depth_ = -1;
};

// shape_check(t).run().
inline bool assert_tree(const tree_view& t) {
    return shape_check(t).run();
}

}  // namespace binary
