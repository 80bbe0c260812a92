// Every counter against the brute force written here from the definition: on every tree rooted
// at node 1 with n <= 7, and on seeded random trees of every shape with labels as built and
// shuffled.
#include <gtest/gtest.h>

#include <random>

#include "coverage_sweep.hpp"
#include "tree_input.hpp"
#include "trees.hpp"

namespace {

struct counter {
    const char* name;
    int64_t bound;
    int64_t (*count)();
};

const counter counters[] = {
    {"gate_full", MAXN, coverage_sum_sweep},
};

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
            for (const counter& c : counters)
                ASSERT_EQ(run_counter(c, t), want) << c.name << " on " << to_input(t);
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
            if (n <= c.bound) {
                EXPECT_EQ(run_counter(c, t), n * (n + 1) * (2 * n + 1) / 6) << n;
            }
        }
    }
}

TEST(Counters, RandomTreesOfEveryShape) {
    std::mt19937_64 rng(12345);
    for (shape s : all_shapes) {
        for (int64_t n : {2, 9, 64, 300, 2500}) {
            const tree built = make_tree(s, n, rng);
            for (const tree& t : {built, shuffle_labels(built, rng)}) {
                const int64_t want = coverage_sum_by_paths(t);
                for (const counter& c : counters) {
                    if (t.n <= c.bound) {
                        ASSERT_EQ(run_counter(c, t), want)
                            << c.name << " " << shape_name(s) << " n=" << t.n;
                    }
                }
            }
        }
    }
}

}  // namespace
