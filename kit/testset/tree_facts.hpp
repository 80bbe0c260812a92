// The shape facts a test's row and page show of its parent array, without child lists: whether
// the parents make one tree rooted at node 1, its height, the nodes at each depth and whether it
// is a perfect binary tree. The same answers as parent_tree's (kit/tree), from one climb up the
// parent labels per node with the depths found kept, so that each node is climbed through once.
// One 32-bit word a node holds its parent until its depth is known, then the depth: 4 bytes a
// node in all (a tree of 100000 nodes stays within a core's own cache). The perfect-binary check
// counts children only when n + 1 is a power of two.
// Cost: O(n) time; the caller's array, and at most 3n words of scratch (both kept by the caller
// from one tree to the next).
// Verified by kit/testset/tests/tree_facts_test.cpp against parent_tree on every parent array
// of n <= 6 with labels in 0..n + 1, and on large random trees with shuffled labels.
#pragma once

#include <cstdint>
#include <vector>

struct tree_shape {
    bool tree = false;  // every node 1..n reaches node 1 (n >= 1)
    int64_t height = 0;
    bool perfect_binary = false;
    std::vector<int64_t> per_depth;  // the nodes at each depth 0..height
};

// The climb's path, the nodes counted at each depth (all zero between calls) and the children
// counts, kept between calls so that they are not allocated for every tree.
struct tree_scratch {
    std::vector<uint32_t> path;
    std::vector<uint32_t> depth_count;
    std::vector<uint32_t> children;
};

// Reads the shape of the tree `parents` gives: parents[u] for u = 2..n, 0 for a label outside
// 1..n (a label equal to its node makes a cycle), parents.size() == n + 1 with n < 2^31 - 1;
// parents[0] and parents[1] are not read. The array is used up: it holds depths afterwards. When
// the parents make no tree rooted at node 1, out.tree is false, the height 0 and per_depth empty.
void read_tree_shape(std::vector<uint32_t>& parents, tree_scratch& scratch, tree_shape& out);
