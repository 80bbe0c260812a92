// gen_tree as a process and its generator in-process: every family under every labelling is
// a tree that gate_full accepts, with the height the family promises and the order the
// labelling promises; output is pinned byte for byte and seeds differ; the uniform family is
// uniform; bad arguments are named with what is accepted (status 2); a slow run is warned of
// with its measured cost.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <sstream>

#include "kit_test_util.hpp"
#include "parent_tree.hpp"
#include "tree_gen.hpp"

using namespace kit_test;

namespace {

// Parses a generated tree input: n, then p[2..n]; par[0] = par[1] = 0.
std::vector<int64_t> parse(const std::string& text) {
    std::istringstream in(text);
    int64_t n = 0;
    in >> n;
    std::vector<int64_t> par(static_cast<std::size_t>(n + 1), 0);
    for (int64_t u = 2; u <= n; ++u) in >> par[u];
    return par;
}

std::string gen(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {bin("gen_tree")};
    argv.insert(argv.end(), args.begin(), args.end());
    const run_outcome r = run(argv);
    EXPECT_EQ(r.exit_status, 0) << args[0] << " " << args[1] << ": " << r.err;
    EXPECT_EQ(r.err, "");
    return r.out;
}

// True when every parent label is below its child's.
bool parents_first(const std::vector<int64_t>& par) {
    for (std::size_t u = 2; u < par.size(); ++u)
        if (par[u] >= static_cast<int64_t>(u)) return false;
    return true;
}

// With parents first: every subtree is one interval of labels starting at its root.
bool subtrees_are_intervals(const std::vector<int64_t>& par) {
    const std::size_t n = par.size() - 1;
    std::vector<int64_t> size(n + 1, 1), hi(n + 1);
    for (std::size_t v = 1; v <= n; ++v) hi[v] = static_cast<int64_t>(v);
    for (std::size_t u = n; u >= 2; --u) {
        size[par[u]] += size[u];
        hi[par[u]] = std::max(hi[par[u]], hi[u]);
    }
    for (std::size_t v = 1; v <= n; ++v)
        if (hi[v] != static_cast<int64_t>(v) + size[v] - 1) return false;
    return true;
}

// With parents first: depths never decrease along the labels.
bool levels_in_order(const std::vector<int64_t>& par) {
    std::vector<int64_t> depth(par.size(), 0);
    for (std::size_t u = 2; u < par.size(); ++u) {
        depth[u] = depth[par[u]] + 1;
        if (depth[u] < depth[u - 1]) return false;
    }
    return true;
}

// The tree par renamed by order: the node order[i] gets label i + 1.
parents renamed(const parents& par, const std::vector<uint32_t>& order) {
    std::vector<uint32_t> lab(par.size(), 0);
    for (std::size_t i = 0; i < order.size(); ++i) lab[order[i]] = static_cast<uint32_t>(i + 1);
    parents out(par.size(), 0);
    for (std::size_t v = 2; v < par.size(); ++v) out[lab[v]] = lab[par[v]];
    return out;
}

// What make_tree(f, n, seed, l) must give for l = bfs, dfs or reverse: the natural tree
// renamed in the walk's order as the tree module takes it, or by n + 2 - v.
parents plain_relabelling(const family_choice& f, uint32_t n, uint64_t seed, labelling l) {
    const parents natural = make_tree(f, n, seed, labelling::natural);
    const parent_tree t(natural);
    if (l == labelling::bfs) return renamed(natural, t.bfs_order());
    if (l == labelling::dfs) return renamed(natural, t.preorder());
    std::vector<uint32_t> order = {1};
    for (uint32_t v = n; v >= 2; --v) order.push_back(v);
    return renamed(natural, order);
}

// The text write_tree streams for the tree make_tree(f, n, seed, l) makes.
std::string streamed(const family_choice& f, uint32_t n, uint64_t seed, labelling l) {
    std::FILE* out = std::tmpfile();
    EXPECT_TRUE(out != nullptr && write_tree(out, f, n, seed, l));
    std::rewind(out);
    std::string text;
    for (int c; (c = std::fgetc(out)) != EOF;) text += static_cast<char>(c);
    std::fclose(out);
    return text;
}

struct family_case {
    std::string family;
    std::vector<int> sizes;
    int (*height)(int n);  // the promised height, or nullptr
};

}  // namespace

TEST(GenTree, EveryFamilyAndLabellingIsATree) {
    const std::vector<int> sizes = {1, 2, 3, 16, 301};
    const family_case cases[] = {
        {"chain", sizes, [](int n) { return n - 1; }},
        {"star", sizes, [](int n) { return std::min(n - 1, 1); }},
        {"broom", sizes, [](int n) { return (n + 1) / 2 - 1 + (n > (n + 1) / 2 ? 1 : 0); }},
        {"binary", {1, 3, 15, 255}, [](int n) { return 31 - __builtin_clz(n + 1) - 1; }},
        {"random", sizes, nullptr},
        {"elongated:4", sizes, nullptr},
        {"elongated:-4", sizes, nullptr},
        {"caterpillar", sizes, nullptr},
        {"uniform", sizes, nullptr},
    };
    for (const family_case& c : cases) {
        for (int n : c.sizes) {
            const std::string ns = std::to_string(n);
            std::string natural_height;
            std::vector<int64_t> natural;
            for (labelling l : all_labellings) {
                const std::string name = labelling_name(l);
                SCOPED_TRACE(c.family + " " + ns + " " + name);
                const std::string text = gen({c.family, ns, "7", name});
                const std::vector<int64_t> par = parse(text);
                ASSERT_EQ(par.size(), static_cast<std::size_t>(n + 1));
                const run_outcome full = run({bin("gate_full")}, text);
                EXPECT_EQ(full.exit_status, 0) << full.err;
                const run_outcome h = run({bin("height_probe")}, text);
                EXPECT_EQ(h.exit_status, 0);
                if (c.family == "binary") {
                    EXPECT_EQ(run({bin("gate_binary")}, text).exit_status, 0);
                }
                // A labelling renames nodes only: the height stays that of the natural tree.
                if (l == labelling::natural) {
                    natural_height = h.out;
                    natural = par;
                    if (c.height) {
                        EXPECT_EQ(h.out, std::to_string(c.height(n)) + "\n");
                    }
                    if (c.family != "uniform") {
                        EXPECT_TRUE(parents_first(par));
                    }
                } else {
                    EXPECT_EQ(h.out, natural_height);
                }
                if (l == labelling::dfs) {
                    EXPECT_TRUE(parents_first(par) && subtrees_are_intervals(par));
                }
                if (l == labelling::bfs) {
                    EXPECT_TRUE(parents_first(par) && levels_in_order(par));
                }
                if (l == labelling::reverse) {
                    for (int u = 2; u <= n; ++u) {
                        const int64_t q = natural[u] == 1 ? 1 : n + 2 - natural[u];
                        EXPECT_EQ(par[n + 2 - u], q);
                    }
                }
            }
        }
    }
}

// The labellings are made in place, a table at a time; a plain renaming through the tree
// module's walks must give the same trees, and the streamed text the same bytes.
TEST(GenTree, LabellingsMatchAPlainRelabelling) {
    const char* const families[] = {"chain",       "star",  "random", "elongated:3", "elongated:-3",
                                    "caterpillar", "broom", "binary", "uniform"};
    for (const char* name : families) {
        family_choice f;
        ASSERT_TRUE(parse_family(name, f));
        // 256 and 257: a chain's depth at the level-by-level labellings' bound and past it.
        for (uint32_t n : {1u, 2u, 3u, 4u, 5u, 7u, 8u, 13u, 31u, 64u, 127u, 200u, 256u, 257u}) {
            if (!fits(f, n)) continue;
            for (uint64_t seed = 1; seed <= 25; ++seed) {
                SCOPED_TRACE(std::string(name) + " " + std::to_string(n) + " " +
                             std::to_string(seed));
                for (labelling l : {labelling::bfs, labelling::dfs, labelling::reverse})
                    ASSERT_EQ(make_tree(f, n, seed, l), plain_relabelling(f, n, seed, l))
                        << labelling_name(l);
                for (labelling l : all_labellings)
                    ASSERT_EQ(streamed(f, n, seed, l), tree_text(make_tree(f, n, seed, l)))
                        << labelling_name(l);
            }
        }
    }
}

// Past the writer's 1 MiB buffer: a run of one parent (the star's bfs) and the path's digits
// (dfs) across its flushes, and the level-by-level tables of a random tree of many levels;
// past 10^6 nodes, so that the path's digits are counted up to 7 digits; and the walk down a
// uniform tree's hundreds of levels, deeper than the writer keeps digits for.
TEST(GenTree, LabellingsMatchPastTheWritersBuffer) {
    const std::pair<const char*, uint32_t> cases[] = {
        {"random", 1100000}, {"star", 1100000}, {"uniform", 100000}};  // star: 2.2 MB of "1 "
    for (const auto& [name, n] : cases) {
        family_choice f;
        ASSERT_TRUE(parse_family(name, f));
        SCOPED_TRACE(name);
        for (labelling l : {labelling::bfs, labelling::dfs})
            ASSERT_EQ(make_tree(f, n, 1, l), plain_relabelling(f, n, 1, l)) << labelling_name(l);
        for (labelling l : all_labellings)
            ASSERT_EQ(streamed(f, n, 1, l), tree_text(make_tree(f, n, 1, l))) << labelling_name(l);
    }
}

// A tree that passes the depth bound late: elongated:30 reaches depth 256 at node 35239 of
// 40000 on seed 1, once every level has its list, and the level-by-level labellings must give
// the parents back as they were to the child lists.
TEST(GenTree, LabellingsMatchPastTheDepthBoundLate) {
    family_choice f;
    ASSERT_TRUE(parse_family("elongated:30", f));
    for (uint64_t seed = 1; seed <= 3; ++seed) {
        SCOPED_TRACE(seed);
        for (labelling l : {labelling::bfs, labelling::dfs}) {
            ASSERT_EQ(make_tree(f, 40000, seed, l), plain_relabelling(f, 40000, seed, l))
                << labelling_name(l);
            ASSERT_EQ(streamed(f, 40000, seed, l), tree_text(make_tree(f, 40000, seed, l)))
                << labelling_name(l);
        }
    }
}

TEST(GenTree, SameBytesEveryTimeAndSeedsDiffer) {
    // Pinned: the generator and its range reduction must not drift between builds.
    EXPECT_EQ(gen({"random", "10", "42"}), "10\n1 1 3 2 2 1 3 8 5\n");
    EXPECT_EQ(gen({"uniform", "9", "7", "random"}), "9\n3 9 8 7 5 8 2 1\n");
    EXPECT_EQ(gen({"random", "12", "3", "random"}), "12\n7 9 8 4 9 1 1 4 2 7 7\n");
    EXPECT_EQ(gen({"caterpillar", "11", "5", "random"}), "11\n1 8 1 1 3 4 11 4 11 9\n");
    EXPECT_EQ(gen({"uniform", "8", "7", "random"}), gen({"uniform", "8", "7", "random"}));
    EXPECT_EQ(gen({"chain", "1", "0"}), "1\n");
    for (const char* f : {"random", "uniform", "caterpillar", "elongated:2"}) {
        EXPECT_NE(gen({f, "100", "1"}), gen({f, "100", "2"})) << f;
    }
    EXPECT_NE(gen({"chain", "100", "1", "random"}), gen({"chain", "100", "2", "random"}));
    EXPECT_EQ(gen({"random", "50", "18446744073709551615"}).substr(0, 3), "50\n");
}

TEST(GenTree, BeyondTheGatesBound) {
    const std::string text = gen({"star", "100001", "1"});
    const run_outcome r = run({bin("gate_full")}, text);
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_NE(r.err.find("1 <= n && n <= MAXN"), std::string::npos) << r.err;
}

TEST(GenTree, BadArgumentsAreNamedWithWhatIsAccepted) {
    const struct {
        std::vector<std::string> args;
        std::string says;
    } cases[] = {
        {{}, "FAMILY is required"},
        {{"chain"}, "N is required"},
        {{"chain", "5"}, "SEED is required"},
        {{"chain", "5", "1", "natural", "extra"}, "extra"},
        {{"--frobnicate"}, "unknown option --frobnicate"},
        {{"tree", "5", "1"}, "unknown family 'tree'; the families are chain, star, random, "},
        {{"Chain", "5", "1"}, "unknown family 'Chain'"},
        {{"elongated", "5", "1"}, "elongated:T needs T"},
        {{"elongated:", "5", "1"}, "elongated:T needs T"},
        {{"elongated:x", "5", "1"}, "'elongated:x' must be an integer with |T| <= 1000000"},
        {{"elongated:1000001", "5", "1"}, "'elongated:1000001'"},
        {{"chain", "0", "1"}, "N: 0 is not a whole number of nodes in 1..10000000"},
        {{"chain", "-1", "1"}, "N: -1 is not"},
        {{"chain", "0x5", "1"}, "N: 0x5 is not"},
        {{"chain", "5x", "1"}, "N: 5x is not"},
        {{"chain", "10000001", "1"}, "N: 10000001 is not"},
        {{"binary", "100", "1"}, "N must be 2^(d+1) - 1 for binary, such as 63 or 127"},
        {{"binary", "4", "1"}, "such as 3 or 7"},
        {{"binary", "6", "1"}, "such as 3 or 7"},
        {{"binary", "9999999", "1"}, "such as 4194303 or 8388607"},
        {{"chain", "5", ""}, "SEED: '' is not a whole number in 0..18446744073709551615"},
        {{"chain", "5", "-1"}, "SEED: -1 is not"},
        {{"chain", "5", "1.5"}, "SEED: 1.5 is not"},
        {{"chain", "5", "18446744073709551616"}, "SEED: 18446744073709551616 is not"},
        {{"chain", "5", "1", "sorted"}, "unknown labelling 'sorted'; the labellings are natural, "},
        {{"chain", "5", "1", ""}, "unknown labelling ''"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> argv = {bin("gen_tree")};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        const run_outcome r = run(argv);
        EXPECT_EQ(r.exit_status, 2) << c.says;
        EXPECT_EQ(r.out, "") << c.says;
        EXPECT_EQ(r.err.rfind("treekit gen: ", 0), 0u) << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("Run with --help for more information."), std::string::npos);
    }
    EXPECT_EQ(run({bin("gen_tree"), "elongated:-1000000", "3", "1"}).exit_status, 0);
}

// Lost output (status 2) is tested with every command's in kit_lib_test (LostOutput).
TEST(GenTree, HelpAndSlowWarning) {
    const run_outcome help = run({bin("gen_tree"), "--help"});
    EXPECT_EQ(help.exit_status, 0);
    EXPECT_NE(help.out.find("FAMILY N SEED [LABELS]"), std::string::npos) << help.out;
    EXPECT_EQ(help.err, "");
    // The warning comes at once, with the cost of a pick measured here (the run is cut short).
    // 10^13 picks are hours or days on any machine: once, this was called minutes.
    run_options brief;
    brief.wall_seconds = 1;
    for (const char* n : {"100000", "10000000"}) {
        const run_outcome slow = run({bin("gen_tree"), "elongated:1000000", n, "1"}, "", brief);
        EXPECT_TRUE(slow.timed_out);
        const std::string head =
            std::string("treekit gen: warning: elongated:1000000 on ") + n + " nodes takes about ";
        EXPECT_EQ(slow.err.rfind(head, 0), 0u) << slow.err;
        EXPECT_NE(slow.err.find(" ns each here: about "), std::string::npos) << slow.err;
        if (std::string(n) == "10000000") {
            EXPECT_TRUE(slow.err.find(" hours\n") != std::string::npos ||
                        slow.err.find(" days\n") != std::string::npos)
                << slow.err;
        }
    }
    EXPECT_EQ(run({bin("gen_tree"), "elongated:200", "10000", "1"}).err, "");
}

// In-process: all 16 trees on 4 nodes rooted at node 1 come out about equally often.
TEST(GenTree, UniformFamilyIsUniform) {
    const family_choice f{family::uniform, 0};
    std::map<std::vector<uint32_t>, int> seen;
    const int draws = 32000;
    for (int s = 0; s < draws; ++s)
        ++seen[make_tree(f, 4, static_cast<uint64_t>(s), labelling::natural)];
    ASSERT_EQ(seen.size(), 16u);
    for (const auto& e : seen) {
        EXPECT_EQ(e.first[1], 0u);                           // node 1 is the root
        EXPECT_NEAR(e.second, draws / 16, 300) << e.second;  // about 7 standard deviations
    }
}

// In-process: a positive T stretches the tree, a negative one flattens it.
TEST(GenTree, ElongationMovesTheHeight) {
    auto mean_height = [](int64_t t) {
        int64_t total = 0;
        for (uint64_t s = 0; s < 20; ++s) {
            const parents par = make_tree({family::elongated, t}, 2000, s, labelling::natural);
            std::vector<int64_t> depth(par.size(), 0);
            int64_t h = 0;
            for (std::size_t u = 2; u < par.size(); ++u)
                h = std::max(h, depth[u] = depth[par[u]] + 1);
            total += h;
        }
        return total / 20;
    };
    const int64_t flat = mean_height(-3), plain = mean_height(0), tall = mean_height(3);
    EXPECT_LT(flat, plain);
    EXPECT_LT(2 * plain, tall);
    EXPECT_EQ(make_tree({family::elongated, 0}, 300, 5, labelling::natural),
              make_tree({family::random, 0}, 300, 5, labelling::natural));
}
