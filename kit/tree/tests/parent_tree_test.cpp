// The tree module against a brute force written from the definitions, on every parent array
// with n <= 6 and labels in 0..n + 1 (labels outside 1..n, self-parents and cycles included):
// child lists, breadth-first order, preorder, depths, reaches-root, height, the perfect-binary
// check and the nodes per depth; and the two integer types the kit passes it.
#include "parent_tree.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

// What the module must compute, each fact straight from its definition.
struct brute_facts {
    std::vector<std::vector<uint32_t>> children;  // [v]: every u with par[u] == v, increasing
    std::vector<int32_t> depth;                   // edges up to node 1, -1 when never reached
    std::vector<uint32_t> bfs;                    // level by level, each in its parents' order
    std::vector<uint32_t> pre;                    // node, then its children's subtrees in order
    bool reaches_root = true;
    int64_t height = 0;
    bool perfect = true;
};

brute_facts brute(const std::vector<int64_t>& par) {
    const int64_t n = static_cast<int64_t>(par.size()) - 1;
    brute_facts f;
    f.children.resize(par.size());
    for (int64_t v = 1; v <= n; ++v)
        for (int64_t u = 2; u <= n; ++u)
            if (par[u] == v && u != v) f.children[v].push_back(static_cast<uint32_t>(u));
    // Depth: the number of steps up the parent labels to node 1, if node 1 is met within n.
    f.depth.assign(par.size(), -1);
    for (int64_t u = 1; u <= n; ++u) {
        int64_t v = u, steps = 0;
        while (v != 1 && steps <= n && v >= 1 && v <= n && par[v] != v) v = par[v], ++steps;
        if (v == 1) f.depth[u] = static_cast<int32_t>(steps);
        f.reaches_root = f.reaches_root && v == 1;
    }
    std::vector<uint32_t> level = {1};
    while (!level.empty()) {
        f.bfs.insert(f.bfs.end(), level.begin(), level.end());
        std::vector<uint32_t> next;
        for (uint32_t v : level)
            next.insert(next.end(), f.children[v].begin(), f.children[v].end());
        level = next;
    }
    // Preorder: a node comes right before the nodes of its subtree; among two reached nodes
    // with the same parent, the smaller label's subtree comes first. Built by insertion.
    const auto subtree_of = [&](uint32_t v, std::vector<uint32_t>& out, auto&& self) -> void {
        out.push_back(v);
        for (uint32_t c : f.children[v]) self(c, out, self);
    };
    subtree_of(1, f.pre, subtree_of);
    for (int64_t u = 1; u <= n; ++u) f.height = std::max<int64_t>(f.height, f.depth[u]);
    f.perfect = f.reaches_root;
    for (int64_t u = 1; u <= n && f.perfect; ++u) {
        const std::size_t c = f.children[u].size();
        if (c != 0 && c != 2) f.perfect = false;
        if (c == 0 && f.depth[u] != f.height) f.perfect = false;
    }
    return f;
}

void expect_same(const std::vector<int64_t>& par) {
    const parent_tree t(par);
    const brute_facts f = brute(par);
    const uint32_t n = static_cast<uint32_t>(par.size() - 1);
    ASSERT_EQ(t.size(), n);
    std::vector<int64_t> per_depth;
    for (uint32_t v = 1; v <= n; ++v) {
        EXPECT_EQ(std::vector<uint32_t>(t.children(v).begin(), t.children(v).end()), f.children[v])
            << "node " << v;
        EXPECT_EQ(t.depth(v), f.depth[v]) << "node " << v;
        if (f.depth[v] >= 0) {
            per_depth.resize(std::max<std::size_t>(per_depth.size(), f.depth[v] + 1));
            ++per_depth[f.depth[v]];
        }
    }
    EXPECT_EQ(t.bfs_order(), f.bfs);
    EXPECT_EQ(t.preorder(), f.pre);
    EXPECT_EQ(t.reaches_root(), f.reaches_root);
    EXPECT_EQ(t.height(), f.height);
    EXPECT_EQ(t.perfect_binary(), f.perfect);
    EXPECT_EQ(t.nodes_per_depth(), per_depth);
}

}  // namespace

TEST(ParentTree, EveryParentArrayUpToSixNodesMatchesTheBruteForce) {
    int64_t arrays = 0, trees = 0, perfect = 0;
    for (int64_t n = 1; n <= 6; ++n) {
        // Every par[2..n] with labels in 0..n + 1, as the digits of a counter in base n + 2.
        std::vector<int64_t> par(n + 1, 0);
        for (;;) {
            SCOPED_TRACE(::testing::PrintToString(par));
            expect_same(par);
            if (HasFailure()) return;
            ++arrays;
            const parent_tree t(par);
            trees += t.reaches_root();
            perfect += t.perfect_binary();
            int64_t u = 2;
            while (u <= n && par[u] == n + 1) par[u++] = 0;
            if (u > n) break;
            ++par[u];
        }
    }
    // The counts of the definitions: sum of (n + 2)^(n - 1); the trees rooted at 1 on n labelled
    // nodes number n^(n - 2) (Cayley), 1 + 1 + 3 + 16 + 125 + 1296; the perfect binary ones are
    // the single node and node 1 with children 2 and 3.
    EXPECT_EQ(arrays, 1 + 4 + 25 + 216 + 2401 + 32768);
    EXPECT_EQ(trees, 1 + 1 + 3 + 16 + 125 + 1296);
    EXPECT_EQ(perfect, 2);
}

TEST(ParentTree, TakesEveryLabelTypeTheKitUses) {
    const std::vector<uint32_t> u32 = {0, 0, 1, 1, 2, 2, 3, 3};
    const std::vector<int64_t> signed_labels = {0, 0, 1, -1, 2};
    const parent_tree a(u32), b(signed_labels), empty(std::vector<int32_t>{});
    EXPECT_TRUE(a.perfect_binary());
    EXPECT_EQ(a.nodes_per_depth(), (std::vector<int64_t>{1, 2, 4}));
    EXPECT_FALSE(b.reaches_root());
    EXPECT_EQ(b.depth(3), -1);
    EXPECT_EQ(b.depth(4), 2);
    EXPECT_EQ(empty.size(), 0u);
    EXPECT_FALSE(empty.reaches_root());
    EXPECT_TRUE(empty.nodes_per_depth().empty());
}
