// The facts the report reads of a snapshot before any tool runs, against what they must equal:
// the tree pass of tree_facts against parent_tree on every parent array of n <= 6 with labels in
// 0..n + 1 and on large trees of every family with shuffled labels (broken into a cycle too);
// read_facts' hashes against content_hash of the bytes and of the tokens laid out canonically,
// its warnings against the canonical text printed from the numbers it read, its shape facts
// against parent_tree, on generated trees and on layouts mutated from them at random.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "gate_table.hpp"
#include "parent_tree.hpp"
#include "test_facts.hpp"
#include "text.hpp"
#include "tree_facts.hpp"
#include "tree_gen.hpp"

namespace {

// par as the report reads it (a label outside 1..n as 0) through read_tree_shape, with the
// scratch of the trees before it.
tree_shape shape_of(const std::vector<int64_t>& par, tree_scratch& scratch) {
    std::vector<uint32_t> labels(par.size(), 0);
    const auto n = static_cast<int64_t>(par.size()) - 1;
    for (int64_t u = 2; u <= n; ++u)
        if (par[u] >= 1 && par[u] <= n) labels[u] = static_cast<uint32_t>(par[u]);
    tree_shape shape;
    shape.per_depth = {7};  // left from an earlier tree: must not survive
    read_tree_shape(labels, scratch, shape);
    return shape;
}

tree_shape shape_of(const std::vector<int64_t>& par) {
    tree_scratch scratch;
    return shape_of(par, scratch);
}

void expect_as_parent_tree(const std::vector<int64_t>& par, tree_scratch& scratch) {
    const parent_tree t(par);
    const tree_shape s = shape_of(par, scratch);
    ASSERT_EQ(s.tree, t.reaches_root());
    if (!s.tree) {
        EXPECT_EQ(s.height, 0);
        EXPECT_TRUE(s.per_depth.empty());
        return;
    }
    EXPECT_EQ(s.height, t.height());
    EXPECT_EQ(s.perfect_binary, t.perfect_binary());
    EXPECT_EQ(s.per_depth, t.nodes_per_depth());
}

void expect_as_parent_tree(const std::vector<int64_t>& par) {
    tree_scratch scratch;
    expect_as_parent_tree(par, scratch);
}

std::vector<int64_t> widened(const parents& p) {
    return std::vector<int64_t>(p.begin(), p.end());
}

// The tokens of `s` laid out canonically: the first, a newline, the others between blanks, a
// final newline.
std::string canonical_layout(const std::string& s) {
    const std::vector<std::string> w = words_of(s);
    std::string out;
    for (std::size_t k = 0; k < w.size(); ++k) out += (k == 0 ? "" : k == 1 ? "\n" : " ") + w[k];
    return w.empty() ? out : out + "\n";
}

// A word that is one number as the gates read it: an optional sign, then digits, within 64 bits.
bool number_word(const std::string& w, int64_t& v) {
    const std::size_t digits = w[0] == '+' || w[0] == '-' ? 1 : 0;
    if (w.size() == digits || w.size() > 18 ||
        w.find_first_not_of("0123456789", digits) != std::string::npos)
        return false;
    v = std::stoll(w);
    return true;
}

// Checks every fact read_facts gives of `content` against its definition.
void expect_facts(const std::string& content) {
    SCOPED_TRACE(::testing::PrintToString(content.substr(0, 80)));
    test_result t;
    const snapshot_facts f = read_facts(content, t);
    EXPECT_EQ(t.bytes, content.size());
    EXPECT_EQ(t.hash, content_hash(content));
    EXPECT_EQ(t.normalised_hash, content_hash(canonical_layout(content)));
    if (!t.n_known || t.n < 1 || t.trailing || t.n > largest_gate_bound()) return;
    // The numbers as read, from the words, when each word is one number.
    const std::vector<std::string> w = words_of(content);
    if (w.size() != static_cast<std::size_t>(t.n)) return;
    std::vector<int64_t> par(w.size() + 1, 0);
    bool negative = false;
    std::string printed = std::to_string(t.n) + "\n";
    for (std::size_t u = 2; u <= w.size(); ++u) {
        if (!number_word(w[u - 1], par[u])) return;
        negative = negative || par[u] < 0;
        printed += std::to_string(par[u]) + (u == w.size() ? "\n" : " ");
    }
    EXPECT_EQ(t.warnings.empty(), printed == content && !negative)
        << ::testing::PrintToString(t.warnings);
    const parent_tree tree(par);
    ASSERT_EQ(f.tree, tree.reaches_root());
    if (!f.tree) return;
    EXPECT_EQ(f.walked_height, tree.height());
    EXPECT_EQ(t.perfect_binary, tree.perfect_binary());
    // The nodes at each depth, in buckets of as few depths as make at most 256 buckets, each
    // bucket the largest count of its depths.
    const std::vector<int64_t> per_depth = tree.nodes_per_depth();
    const std::size_t per_bucket = (per_depth.size() + 255) / 256;
    std::vector<int64_t> buckets;
    for (std::size_t d = 0; d < per_depth.size(); ++d) {
        if (d % per_bucket == 0) buckets.push_back(0);
        buckets.back() = std::max(buckets.back(), per_depth[d]);
    }
    EXPECT_EQ(t.depths_per_bucket, static_cast<int64_t>(per_bucket));
    EXPECT_EQ(t.depth_profile, buckets);
    if (t.n <= 64) {
        EXPECT_EQ(t.small_parents, par);
    }
}

// `text` with one random change of its layout or of one number's spelling.
std::string mutated(std::string text, std::mt19937_64& rng) {
    const auto at = [&](std::size_t k) { return static_cast<std::size_t>(rng() % k); };
    std::vector<std::size_t> gaps;  // the separators
    for (std::size_t i = 0; i < text.size(); ++i)
        if (text[i] == ' ' || text[i] == '\n') gaps.push_back(i);
    const std::size_t g = gaps[at(gaps.size())];
    static const char* const separators[] = {"  ", "\t", "\r\n", "\n", " \n", "\n\n", " "};
    switch (at(9)) {
        case 0:
            return text.substr(0, g) + separators[at(7)] + text.substr(g + 1);
        case 1:
            return text.insert(g + 1, g + 1 < text.size() ? "0" : "");
        case 2:
            return text.insert(g + 1, g + 1 < text.size() ? "+" : "");
        case 3:
            text.pop_back();  // no final newline
            return text;
        case 4:
            return " " + text;
        case 5:
            return text + "\n";
        case 6:
            return text.insert(g + 1, g + 1 < text.size() ? "-" : "");
        case 7:  // the line break after n moved to a later separator
            if (g + 1 < text.size() && g > text.find('\n')) {
                text[text.find('\n')] = ' ';
                text[g] = '\n';
            }
            return text;
        default:
            return text;  // canonical
    }
}

}  // namespace

TEST(TreeFacts, EveryParentArrayUpToSixNodesMatchesParentTree) {
    int64_t trees = 0;
    for (int64_t n = 1; n <= 6; ++n) {
        // Every par[2..n] with labels in 0..n + 1, as the digits of a counter in base n + 2.
        std::vector<int64_t> par(n + 1, 0);
        for (;;) {
            SCOPED_TRACE(::testing::PrintToString(par));
            expect_as_parent_tree(par);
            if (HasFailure()) return;
            trees += shape_of(par).tree;
            int64_t u = 2;
            while (u <= n && par[u] == n + 1) par[u++] = 0;
            if (u > n) break;
            ++par[u];
        }
    }
    EXPECT_EQ(trees, 1 + 1 + 3 + 16 + 125 + 1296);  // n^(n - 2) trees rooted at 1 (Cayley)
}

TEST(TreeFacts, LargeTreesOfEveryFamilyMatchParentTree) {
    const char* const families[] = {"chain", "star",        "random",  "elongated:7",
                                    "broom", "caterpillar", "uniform", "binary"};
    for (const char* name : families) {
        family_choice f;
        ASSERT_TRUE(parse_family(name, f));
        for (const labelling l : {labelling::natural, labelling::random}) {
            const uint32_t n = f.f == family::binary ? 65535 : 100000;
            SCOPED_TRACE(std::string(name) + " " + labelling_name(l));
            const parents tree = make_tree(f, n, 3, l);
            expect_facts(tree_text(tree));
            std::vector<int64_t> par = widened(tree);
            expect_as_parent_tree(par);
            // The child of node 1 above the deepest node, hung under that node: a cycle away
            // from the root (a self-loop on a star).
            const int64_t deepest = parent_tree(par).bfs_order().back();
            int64_t top = deepest;
            while (par[top] != 1) top = par[top];
            par[top] = deepest;
            expect_as_parent_tree(par);
        }
    }
}

TEST(TreeFacts, ScratchKeptFromTreeToTreeStartsEachCountAfresh) {
    // A chain 1..500 placed depth by depth, then a cycle of nodes 501 and 502: the climb fails
    // after 500 depths were counted. Then smaller and larger trees on the same scratch.
    std::vector<int64_t> placed_then_cycle(503, 0);
    for (int64_t u = 2; u <= 500; ++u) placed_then_cycle[u] = u - 1;
    placed_then_cycle[501] = 502;
    placed_then_cycle[502] = 501;
    family_choice chain, star;
    ASSERT_TRUE(parse_family("chain", chain));
    ASSERT_TRUE(parse_family("star", star));
    const std::vector<std::vector<int64_t>> sequence = {
        widened(make_tree(chain, 2000, 1, labelling::random)),
        placed_then_cycle,
        widened(make_tree(star, 600, 1, labelling::random)),
        {0, 0},
        widened(make_tree(chain, 300, 2, labelling::natural)),
        widened(make_tree(star, 3000, 2, labelling::natural))};
    tree_scratch scratch;
    for (std::size_t k = 0; k < sequence.size(); ++k) {
        SCOPED_TRACE("tree " + std::to_string(k));
        expect_as_parent_tree(sequence[k], scratch);
    }
}

TEST(TestFacts, HashesWarningsAndShapeOnMutatedLayouts) {
    std::mt19937_64 rng(11);
    const char* const families[] = {"random", "chain", "star", "binary"};
    for (int round = 0; round < 1500; ++round) {
        family_choice f;
        ASSERT_TRUE(parse_family(families[round % 4], f));
        uint32_t n = static_cast<uint32_t>(rng() % 70 + 1);
        if (f.f == family::binary) n = (uint32_t{2} << (rng() % 6)) - 1;
        const std::string text =
            tree_text(make_tree(f, n, round, round % 2 ? labelling::random : labelling::natural));
        expect_facts(text);
        if (n > 1) expect_facts(mutated(text, rng));
        if (HasFailure()) return;
    }
}

TEST(TestFacts, EdgeLayoutsOfTheCanonicalForm) {
    for (const char* text : {"",
                             "\n",
                             "1\n",
                             "1",
                             "1 \n",
                             "01\n",
                             "2\n1\n",
                             "2\n1",
                             "2 1\n",
                             "2\n\n1\n",
                             "3\n1 1\n",
                             "3\n1 1 \n",
                             "3\n1 1\n\n",
                             "3\n1 1\n5\n",
                             "3\n1 1 5\n",
                             "3\n01 1\n",
                             "3\n10 1\n",
                             "3\n0 1\n",
                             "3\n1 1\r\n",
                             "3\r\n1 1\n",
                             "3\n1\t1\n",
                             "3\n1\v1\n",
                             "3\n1x1\n",
                             "4\n1 2 4\n",
                             "4\n3 4 2\n",
                             "3 1\n1\n",
                             "4 1\n1 1\n",
                             "3\n+1 1\n",
                             "3\n-1 1\n",
                             "3\n99999999999999999999 1\n",
                             "100001\n",
                             "0\n",
                             "7\n1 1 2 2 3 3\n",
                             "7\n1 1 2 2 3 4\n"})
        expect_facts(text);
}
