// Every counter against the brute force written here from the definition: on every tree rooted
// at node 1 with n <= 7, and on seeded random trees of every shape with labels as built and
// shuffled.
#include <gtest/gtest.h>

#include <random>

#include "coverage_sweep.hpp"
#include "pushdown_count.hpp"
#include "shape_check.hpp"
#include "snapshot_count.hpp"
#include "subtree_mark_count.hpp"
#include "tree_input.hpp"
#include "trees.hpp"

namespace {

struct counter {
    const char* name;
    int64_t bound;
    int64_t max_height;  // the deepest tree the counter takes
    int64_t (*count)();
};

// The bound is the gate's; the snapshot count takes any tree up to its depth, though its gate
// feeds it perfect binary trees only, so it is checked on every shape that shallow.
const counter counters[] = {
    {"gate_full", MAXN, MAXN, coverage_sum_sweep},
    {"gate_full, plain build", MAXN, MAXN, coverage_sum_sweep_plain},
    {"gate_binary", MAXN, snapshot_count::max_path - 1, coverage_sum_snapshots},
    {"gate_500", 500, MAXN, coverage_sum_pushdown},
    {"gate_50", 50, MAXN, coverage_sum_subtree_marking},
};

// Whether counter c takes tree t, of height `height`.
bool takes(const counter& c, const tree& t, int64_t height) {
    return t.n <= c.bound && height <= c.max_height;
}

int64_t run_counter(const counter& c, const tree& t) {
    load_tree(t.n, t.parents);
    EXPECT_TRUE(assert_tree(1));
    return c.count();
}

TEST(Counters, SpecExamples) {
    struct example {
        tree t;
        int64_t sum;
    };
    const example examples[] = {
        {{1, {}}, 1},
        {{3, {1, 1}}, 13},
        {{3, {1, 2}}, 14},
        {{5, {1, 2, 3, 4}}, 55},
        {{5, {1, 1, 1, 1}}, 45},
        {{7, {1, 1, 2, 2, 3, 3}}, 124},
        {{4, {3, 1, 2}}, 31},
        {{4, {1, 2, 3}}, 30},
    };
    for (const counter& c : counters)
        for (const example& e : examples)
            EXPECT_EQ(run_counter(c, e.t), e.sum) << c.name << " on " << to_input(e.t);
}

TEST(Counters, EveryTreeUpToSevenNodes) {
    for (int64_t n = 1; n <= 7; ++n) {
        int64_t trees = 0;
        for_each_tree(n, [&](const tree& t) {
            ++trees;
            const int64_t want = coverage_sum_naive(t);
            const int64_t height = height_naive(t);
            for (const counter& c : counters) {
                if (takes(c, t, height)) {
                    ASSERT_EQ(run_counter(c, t), want) << c.name << " on " << to_input(t);
                }
            }
        });
        int64_t cayley = 1;  // n^(n-2) trees rooted at node 1
        for (int64_t i = 0; i + 2 < n; ++i) cayley *= n;
        EXPECT_EQ(trees, cayley) << "n = " << n;
    }
}

TEST(Counters, ChainSumIsSumOfSquares) {
    for (int64_t n : {int64_t{1}, int64_t{2}, int64_t{3}, int64_t{10}, int64_t{1000}, MAXN}) {
        tree t{n, {}};
        for (int64_t u = 2; u <= n; ++u) t.parents.push_back(u - 1);
        for (const counter& c : counters) {
            if (takes(c, t, n - 1)) {
                EXPECT_EQ(run_counter(c, t), n * (n + 1) * (2 * n + 1) / 6) << n;
            }
        }
    }
}

TEST(Counters, RandomTreesOfEveryShape) {
    std::mt19937_64 rng(12345);
    for (shape s : all_shapes) {
        for (int64_t n : {2, 9, 50, 64, 300, 500, 2500}) {
            const tree built = make_tree(s, n, rng);
            for (const tree& t : {built, shuffle_labels(built, rng)}) {
                const int64_t want = coverage_sum_by_paths(t);
                const int64_t height = height_naive(t);
                for (const counter& c : counters) {
                    if (takes(c, t, height)) {
                        ASSERT_EQ(run_counter(c, t), want)
                            << c.name << " " << shape_name(s) << " n=" << t.n;
                    }
                }
            }
        }
    }
}

// The snapshot count up to the deepest path it holds, and past it: a spine of `height` + 1
// nodes with many nodes hung on it at random, so that every path length up to the spine's
// meets shuffled labels.
TEST(Counters, SnapshotCountUpToItsDepth) {
    std::mt19937_64 rng(31);
    const int64_t deepest = snapshot_count::max_path - 1;
    for (int64_t height : {deepest - 1, deepest, deepest + 1}) {
        tree t{3000, {}};
        for (int64_t u = 2; u <= t.n; ++u) {
            const int64_t spine_parent = u <= height + 1 ? u - 1 : int64_t(rng() % height) + 1;
            t.parents.push_back(spine_parent);
        }
        t = shuffle_labels(t, rng);
        ASSERT_EQ(height_naive(t), height);
        load_tree(t.n, t.parents);
        const int64_t want = height <= deepest ? coverage_sum_by_paths(t) : -1;
        EXPECT_EQ(coverage_sum_snapshots(), want) << height;
    }
}

}  // namespace

namespace {

TEST(Counters, PerfectBinaryTreesOfEveryDepth) {
    std::mt19937_64 rng(2026);
    for (int64_t size = 1; size <= 65535; size = 2 * size + 1) {
        const tree built = make_tree(shape::binary, size, rng);
        for (const tree& t : {built, shuffle_labels(built, rng)}) {
            load_tree(t.n, t.parents);
            ASSERT_TRUE(binary::assert_tree(1)) << size;
            const int64_t want = coverage_sum_sweep();
            EXPECT_EQ(coverage_sum_snapshots(), want) << size;
            if (t.n <= 500) {
                ASSERT_TRUE(assert_tree(1));
                EXPECT_EQ(coverage_sum_pushdown(), want) << size;
            }
            if (t.n <= 50) {
                EXPECT_EQ(coverage_sum_subtree_marking(), want) << size;
            }
            if (t.n <= 2047) {
                EXPECT_EQ(coverage_sum_by_paths(t), want) << size;
            }
        }
    }
}

// The shape check against its definition on every tree with n <= 7: all n nodes reached, every
// node with 0 or 2 children, all leaves at one depth.
TEST(ShapeCheck, EveryTreeUpToSevenNodes) {
    for (int64_t n = 1; n <= 7; ++n) {
        for_each_tree(n, [&](const tree& t) {
            std::vector<int64_t> kids(t.n + 1, 0);
            for (int64_t q : t.parents) ++kids[q];
            const int64_t h = height_naive(t);
            bool perfect = true;
            for (int64_t v = 1; v <= t.n; ++v) {
                if (kids[v] != 0 && kids[v] != 2) perfect = false;
                if (kids[v] == 0) {
                    int64_t d = 0;
                    for (int64_t u = v; u != 1; u = t.parents[u - 2]) ++d;
                    if (d != h) perfect = false;
                }
            }
            load_tree(t.n, t.parents);
            ASSERT_EQ(binary::assert_tree(1), perfect) << to_input(t);
        });
    }
}

TEST(ShapeCheck, RefusesUnreachedNodesAndFixesDepthAtTheFirstLeaf) {
    struct example {
        tree t;
        bool accepted;
        int64_t D;
    };
    const example examples[] = {
        {{1, {}}, true, 0},
        {{7, {1, 1, 2, 2, 3, 3}}, true, 2},
        // a perfect tree of 7 nodes, plus nodes 8 and 9 each other's parent
        {{9, {1, 1, 2, 2, 3, 3, 9, 8}}, false, 2},
        // node 4 at depth 2 would need 7 nodes in a perfect tree: refused before any leaf
        {{5, {1, 1, 2, 2}}, false, -1},
        {{5, {1, 1, 3, 3}}, false, 1},  // first leaf 2 fixes D = 1
        // leaves 4, 5 at depth 2 fix D = 2, then leaf 3 at depth 1 is refused (6 and 7 are each
        // other's parent)
        {{7, {1, 1, 2, 2, 7, 6}}, false, 2},
    };
    for (const example& e : examples) {
        load_tree(e.t.n, e.t.parents);
        EXPECT_EQ(binary::assert_tree(1), e.accepted) << to_input(e.t);
        EXPECT_EQ(binary::D, e.D) << to_input(e.t);
    }
}

}  // namespace
