// Every counter against the brute force of the test support, written from the definition: on
// every tree rooted at node 1 with n <= 7, and on the generator's trees of every family, labels
// natural and shuffled; the shape check against its definition.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "counters.hpp"
#include "shape_check.hpp"
#include "tree.hpp"
#include "trees.hpp"

namespace {

using counter = counter_entry;
// Every counter of the registry; the path scan is checked on every family as shallow as it takes.
const auto& counters = counter_registry;

// Whether counter c takes tree t, of height `height`: within its gate's bound and its depth.
bool takes(const counter& c, const tree& t, int64_t height) {
    return t.n <= gate_table[c.gate].bound && height <= c.max_height;
}

int64_t run_counter(const counter& c, const tree& t) {
    const tree_view view = load_tree(t);
    EXPECT_TRUE(assert_tree(view));
    return c.count(view);
}

TEST(Counters, WorkedExamples) {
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

TEST(Counters, GeneratedTreesOfEveryFamily) {
    uint64_t seed = 12345;
    for (const std::string& family : test_families) {
        for (int64_t n : {2, 9, 50, 64, 300, 500, 2500}) {
            for (labelling labels : {labelling::natural, labelling::random}) {
                const tree t = generated_tree(family, n, ++seed, labels);
                const int64_t want = coverage_sum_by_paths(t);
                const int64_t height = height_naive(t);
                for (const counter& c : counters) {
                    if (takes(c, t, height)) {
                        ASSERT_EQ(run_counter(c, t), want)
                            << c.name << " " << family << " n=" << t.n << " "
                            << labelling_name(labels);
                    }
                }
            }
        }
    }
}

// The path scan up to the deepest path it holds, and past it: brooms whose handle is `height`
// nodes long and whose other nodes all hang from its end, with shuffled labels, so that every
// path length up to the deepest meets shuffled labels.
TEST(Counters, PathScanUpToItsDepth) {
    const int64_t deepest = path_scan_count::max_path - 1;
    for (int64_t height : {deepest - 1, deepest, deepest + 1}) {
        for (uint64_t seed = 1; seed <= 20; ++seed) {
            const tree t = generated_tree("broom", 2 * height - 1, seed);
            ASSERT_EQ(height_naive(t), height);
            const tree_view view = load_tree(t);
            const int64_t want = height <= deepest ? coverage_sum_by_paths(t) : -1;
            EXPECT_EQ(coverage_sum_path_scan(view), want) << height;
        }
    }
}

}  // namespace

namespace {

TEST(Counters, PerfectBinaryTreesOfEveryDepth) {
    for (int64_t size = 1; size <= largest_perfect_binary(MAXN); size = 2 * size + 1) {
        for (labelling labels : all_labellings) {
            const tree t = generated_tree("binary", size, static_cast<uint64_t>(size), labels);
            const tree_view view = load_tree(t);
            const std::string what = std::to_string(size) + " " + labelling_name(labels);
            ASSERT_TRUE(binary::assert_tree(view)) << what;
            ASSERT_TRUE(assert_tree(view));
            const int64_t want = coverage_sum_sweep(view);
            for (const counter& c : counters) {
                if (t.n <= gate_table[c.gate].bound) {
                    EXPECT_EQ(c.count(view), want) << c.name << " " << what;
                }
            }
            if (t.n <= 2047) {
                EXPECT_EQ(coverage_sum_by_paths(t), want) << what;
            }
        }
    }
}

// The shape check against its definition (is_perfect_binary) on every tree with n <= 7: all n
// nodes reached, every node with 0 or 2 children, all leaves at one depth.
TEST(ShapeCheck, EveryTreeUpToSevenNodes) {
    for (int64_t n = 1; n <= 7; ++n) {
        for_each_tree(n, [&](const tree& t) {
            const bool perfect = is_perfect_binary(t);
            ASSERT_EQ(binary::assert_tree(load_tree(t)), perfect) << to_input(t);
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
        binary::shape_check check(load_tree(e.t));
        EXPECT_EQ(check.run(), e.accepted) << to_input(e.t);
        EXPECT_EQ(check.leaf_depth(), e.D) << to_input(e.t);
    }
}

}  // namespace

// read_tree takes its table and sets every entry it uses: a second tree read into the table of
// a first gives the second's child lists (once, the lists were built on a table that had to be
// as the process started, so a second read kept the first tree's children).
TEST(ReadTree, ASecondTreeInTheSameTableIsThatTree) {
    const auto table = std::make_unique<tree_table>();
    const std::string first = "7 1 1 2 2 3 3", second = "4 1 2 3";
    const gate_constants& g = gate_table[gate_full_id];
    for (int round = 0; round < 2; ++round) {
        for (const std::string* text : {&first, &second}) {
            input_reader in(text->data(), text->size());
            const tree_view t = read_tree(g, in, *table);
            ASSERT_TRUE(assert_tree(t)) << *text;
            EXPECT_EQ(coverage_sum_sweep(t), text == &first ? 124 : 30) << *text;
        }
    }
}
