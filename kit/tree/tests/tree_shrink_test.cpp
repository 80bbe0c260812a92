// The shrinker against a brute force over single steps: from generated trees of hundreds of
// nodes and under checks of known minimal answers (a node with exactly three children gives the
// four-node star, a height of five gives the six-node chain), the result still fails, is
// one-minimal by every removal and contraction the test applies itself, and keeps the order of
// the labels; the try budget stops it; the same input gives the same steps.
#include <gtest/gtest.h>

#include <algorithm>

#include "tree_gen.hpp"
#include "tree_shrink.hpp"

namespace {

std::vector<uint32_t> child_counts(const parents& par) {
    std::vector<uint32_t> c(par.size(), 0);
    for (std::size_t u = 2; u < par.size(); ++u) ++c[par[u]];
    return c;
}

bool has_three_children(const parents& par) {
    const std::vector<uint32_t> c = child_counts(par);
    return std::count(c.begin(), c.end(), 3u) > 0;
}

uint32_t height(const parents& par) {
    uint32_t h = 0;
    for (std::size_t u = 2; u < par.size(); ++u) {
        uint32_t d = 0;
        for (std::size_t w = u; w != 1; w = par[w]) ++d;
        h = std::max(h, d);
    }
    return h;
}

// Keeps the nodes with keep[u] (keep[1] true), renumbered in order; a removed node's children
// go to its nearest kept ancestor.
parents keep_only(const parents& par, const std::vector<bool>& keep) {
    std::vector<uint32_t> rank(par.size(), 0);
    uint32_t m = 0;
    for (std::size_t u = 1; u < par.size(); ++u)
        if (keep[u]) rank[u] = ++m;
    parents out(m + 1, 0);
    for (std::size_t u = 2; u < par.size(); ++u) {
        if (!keep[u]) continue;
        std::size_t a = par[u];
        while (!keep[a]) a = par[a];
        out[rank[u]] = rank[a];
    }
    return out;
}

bool below(const parents& par, std::size_t u, std::size_t v) {
    for (; u != 0; u = par[u])
        if (u == v) return true;
    return false;
}

// Every tree one step from `par`: each subtree removed, each node contracted into its parent.
std::vector<parents> one_step(const parents& par) {
    std::vector<parents> all;
    for (std::size_t v = 2; v < par.size(); ++v) {
        std::vector<bool> keep(par.size(), true), keep_sub(par.size(), true);
        keep[0] = keep_sub[0] = false;
        keep[v] = false;
        for (std::size_t u = 1; u < par.size(); ++u)
            if (below(par, u, v)) keep_sub[u] = false;
        all.push_back(keep_only(par, keep));
        all.push_back(keep_only(par, keep_sub));
    }
    return all;
}

struct shrink_case {
    const char* what;
    bool (*fails)(const parents&);
    std::size_t want_nodes;
};

bool tall(const parents& par) {
    return height(par) >= 5;
}

}  // namespace

TEST(TreeShrink, ReachesTheKnownMinimumAndIsOneMinimal) {
    const shrink_case cases[] = {
        {"three children", has_three_children, 4},
        {"height 5", tall, 6},
    };
    const family_choice families[] = {{family::random, 0},
                                      {family::caterpillar, 0},
                                      {family::elongated, 3},
                                      {family::uniform, 0}};
    for (const shrink_case& c : cases)
        for (const family_choice& f : families)
            for (labelling l : all_labellings)
                for (uint64_t seed = 1; seed <= 3; ++seed) {
                    const parents start = make_tree(f, 300, seed, l);
                    if (!c.fails(start)) continue;
                    uint64_t asked = 0;
                    const shrink_result r = shrink_tree(start, [&](const parents& t) {
                        ++asked;
                        return c.fails(t);
                    });
                    SCOPED_TRACE(std::string(c.what) + " from " + family_name(f) + " " +
                                 labelling_name(l) + " seed " + std::to_string(seed));
                    EXPECT_TRUE(r.minimal);
                    EXPECT_EQ(r.tries, asked);
                    EXPECT_GT(r.steps, 0u);
                    EXPECT_TRUE(c.fails(r.tree));
                    for (const parents& t : one_step(r.tree)) EXPECT_FALSE(c.fails(t));
                    EXPECT_EQ(r.tree.size() - 1, c.want_nodes);
                    if (c.fails == has_three_children) {
                        EXPECT_EQ(r.tree, (parents{0, 0, 1, 1, 1}));
                    }
                }
}

TEST(TreeShrink, KeepsTheOrderOfTheLabels) {
    // Fails while some parent label is above its child's and the tree has at least 3 nodes:
    // the minimum keeps one such pair, so the result must be 1 -> 3 -> 2 (parents 3 and 1).
    auto shuffled = [](const parents& par) {
        for (std::size_t u = 2; u < par.size(); ++u)
            if (par[u] > u) return true;
        return false;
    };
    const parents start = make_tree({family::random, 0}, 200, 7, labelling::random);
    ASSERT_TRUE(shuffled(start));
    const shrink_result r = shrink_tree(start, shuffled);
    EXPECT_TRUE(r.minimal);
    EXPECT_EQ(r.tree, (parents{0, 0, 3, 1}));
}

TEST(TreeShrink, BudgetStopsItAndTheSameInputGivesTheSameSteps) {
    const parents start = make_tree({family::random, 0}, 300, 4, labelling::random);
    ASSERT_TRUE(has_three_children(start));
    shrink_budget b;
    b.max_tries = 5;
    const shrink_result cut = shrink_tree(start, has_three_children, b);
    EXPECT_EQ(cut.tries, 5u);
    EXPECT_FALSE(cut.minimal);
    EXPECT_EQ(cut.ending, shrink_ending::tries);
    EXPECT_TRUE(has_three_children(cut.tree));
    // The same count of tries, cut the same way however long a try takes.
    const shrink_result again = shrink_tree(start, has_three_children, b);
    EXPECT_EQ(again.tree, cut.tree);
    EXPECT_EQ(shrink_tree(start, has_three_children).ending, shrink_ending::minimal);

    // A check that answers by a fixed pseudo-random rule of the candidate keeps the walk
    // deterministic: two shrinks ask the same questions in the same order.
    auto coin = [](const parents& t) {
        uint64_t h = t.size();
        for (uint32_t p : t) h = h * 1000003 + p;
        return h % 3 != 0;
    };
    const shrink_result a = shrink_tree(start, coin), c = shrink_tree(start, coin);
    EXPECT_EQ(a.tree, c.tree);
    EXPECT_EQ(a.steps, c.steps);
    EXPECT_EQ(a.tries, c.tries);
}

TEST(TreeShrink, TimeAndStopEndItEarlyAndSaySo) {
    const parents start = make_tree({family::random, 0}, 300, 4, labelling::random);
    shrink_budget b;
    b.seconds = 1e-9;  // spent before the first try
    const shrink_result late = shrink_tree(start, has_three_children, b);
    EXPECT_EQ(late.ending, shrink_ending::time);
    EXPECT_EQ(late.tries, 0u);
    EXPECT_EQ(late.tree, start);
    // A stop raised during the shrink ends it at the next try.
    bool stop = false;
    b.seconds = 0;
    b.stop = [&] { return stop; };
    uint64_t asked = 0;
    const shrink_result stopped = shrink_tree(
        start,
        [&](const parents& t) {
            if (++asked == 3) stop = true;
            return has_three_children(t);
        },
        b);
    EXPECT_EQ(stopped.ending, shrink_ending::stopped);
    EXPECT_EQ(stopped.tries, 3u);
    EXPECT_FALSE(stopped.minimal);
    EXPECT_TRUE(has_three_children(stopped.tree));
}

TEST(TreeShrink, SingleNodeIsMinimalAtOnce) {
    const shrink_result r = shrink_tree(parents{0, 0}, [](const parents&) { return true; });
    EXPECT_TRUE(r.minimal);
    EXPECT_EQ(r.tries, 0u);
    EXPECT_EQ(r.tree, (parents{0, 0}));
}
