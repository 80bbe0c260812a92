// The kit's one tree module: a rooted tree on nodes 1..n given by its parent array, as child
// lists in one flat array (compressed rows), with its breadth-first order from node 1, the
// depth of every node, whether every node reaches node 1, the height, the perfect-binary check
// and the number of nodes at each depth. The shrinker and the page take a tree's shape from here
// (a test's check from the lighter pass of kit/testset/tree_facts, tested against this module's
// answers on every small parent array); the generator's bfs and dfs labels
// are made in place in less than half its memory, and checked against its orders.
//
// The one convention for a parent array: par[u] is the parent of node u for u = 2..n, and
// par.size() == n + 1 (par[0] and par[1] are unused). A label outside 1..n (or equal to u)
// is allowed: such a node hangs nowhere, and the tree does not reach the root.
//
// Cost: O(n) time and 20 bytes a node, all built by the constructor (preorder() takes 8 more
// while it runs); no recursion.
// Verified by kit/tree/tests/parent_tree_test.cpp against a brute force from the definitions on
// every parent array of n <= 6 with labels in 0..n + 1, and by the generator's tests.
#pragma once

#include <cstdint>
#include <vector>

class parent_tree {
public:
    // The children of one node in increasing label order: [begin(), end()).
    struct child_range {
        const uint32_t* first;
        const uint32_t* last;
        const uint32_t* begin() const { return first; }
        const uint32_t* end() const { return last; }
        std::size_t size() const { return static_cast<std::size_t>(last - first); }
    };

    // From par (par.size() == n + 1, n >= 1; an empty par is taken as n = 0, no nodes).
    // Label: any integer type (int64_t, uint32_t, int32_t, ...); uint32_t labels are read in
    // place, others through a copy that lasts as long as the constructor.
    explicit parent_tree(const std::vector<uint32_t>& par);
    template <class Label>
    explicit parent_tree(const std::vector<Label>& par);

    uint32_t size() const { return n_; }  // n
    // The children of v (1 <= v <= n) in increasing label order.
    child_range children(uint32_t v) const {
        return {kids_.data() + start_[v], kids_.data() + start_[v + 1]};
    }
    // The nodes reached from node 1 down the child lists, in breadth-first order, children in
    // increasing label order (node 1 first).
    const std::vector<uint32_t>& bfs_order() const { return bfs_; }
    // The same nodes in preorder (depth first), the smaller child's subtree first.
    std::vector<uint32_t> preorder() const;
    // Depth of v below node 1 (node 1 at 0), -1 when v is not reached from node 1.
    int32_t depth(uint32_t v) const { return depth_[v]; }
    // True when every node 1..n is reached from node 1: the parents make one tree rooted at 1.
    bool reaches_root() const { return bfs_.size() == n_ && n_ >= 1; }
    // The largest depth of a node reached (0 for a single node).
    int64_t height() const { return height_; }
    // True when the parents make a tree rooted at 1 in which every node has no child or two
    // and every leaf lies at one depth.
    bool perfect_binary() const;
    // The number of nodes reached at each depth 0..height().
    std::vector<int64_t> nodes_per_depth() const;

private:
    // From par[0..n]: a label outside 1..n, or equal to its node, attaches nothing.
    void build(const uint32_t* par);

    uint32_t n_ = 0;
    std::vector<uint32_t>
        start_;  // n + 2 entries: the children of v are kids_[start_[v]..start_[v+1])
    std::vector<uint32_t> kids_;  // every node with a parent in 1..n, grouped by parent
    std::vector<uint32_t> bfs_;
    std::vector<int32_t> depth_;  // n + 1 entries
    int64_t height_ = 0;
};

template <class Label>
parent_tree::parent_tree(const std::vector<Label>& par)
    : n_(par.empty() ? 0 : static_cast<uint32_t>(par.size() - 1)) {
    // Compared as signed 64-bit values, so that a negative label lies outside 1..n too.
    std::vector<uint32_t> in_range(par.size(), 0);
    for (uint32_t u = 2; u <= n_; ++u) {
        const int64_t p = static_cast<int64_t>(par[u]);
        if (p >= 1 && p <= static_cast<int64_t>(n_)) in_range[u] = static_cast<uint32_t>(p);
    }
    build(in_range.data());
}
