// The tools as processes: each gate's own texts and bounds (as frozen texts, and every check of
// the gate table), the shape check, the trailing-input check, the probe's heights, every gate
// against the others on the same inputs, every tool under a 16 KiB stack and a file-size limit
// of 0, and the list of tools held to the gate table. Deep trees on the default stack, lost
// output and a closed standard input have their one home in fuzz/hostile_sizes_test.cpp.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gate_table.hpp"
#include "process_run.hpp"
#include "spine_trees.hpp"
#include "trees.hpp"

namespace {

struct gate_case {
    const char* gate;
    std::string input;
    std::string out;   // expected standard output (written before a trailing-input rejection)
    int line;          // 0: accepted; else the rejection's line ...
    const char* text;  // ... and condition text
};

void expect_run(const gate_case& c) {
    const process_result r = run_process(tool_path(c.gate), c.input);
    const std::string what = std::string(c.gate) + " on \"" + c.input.substr(0, 60) + "\"";
    ASSERT_EQ(r.signal, 0) << what;
    EXPECT_EQ(r.out, c.out) << what;
    if (c.line == 0) {
        EXPECT_EQ(r.status, 0) << what;
        EXPECT_EQ(r.err, "") << what;
    } else {
        EXPECT_EQ(r.status, 1) << what;
        EXPECT_EQ(r.err, std::string(c.gate) + ": " + c.gate + ".cpp:" + std::to_string(c.line) +
                             ": int main(): Assertion '" + c.text + "' failed.\n")
            << what;
    }
}

TEST(Gates, OwnTextsAndBounds) {
    const gate_case cases[] = {
        {"gate_binary", "", "", 58, "cin >> n"},
        {"gate_binary", "0", "", 59, "1 <= n && n <= MAXN"},
        {"gate_binary", "100001", "", 59, "1 <= n && n <= MAXN"},
        {"gate_binary", "100000", "", 62, "cin >> p[i]"},  // n at the bound passes
        {"gate_binary", "3 1 x", "", 62, "cin >> p[i]"},
        {"gate_binary", "3 1 0", "", 63, "1 <= p[i] && p[i] <= MAXN"},
        {"gate_binary", "3 100001 1", "", 63, "1 <= p[i] && p[i] <= MAXN"},
        {"gate_500", "x", "", 32, "cin >> n"},
        {"gate_500", "501", "", 33, "1 <= n && n <= 500"},
        {"gate_500", "-3", "", 33, "1 <= n && n <= 500"},
        {"gate_500", "500", "", 36, "cin >> p[u]"},
        {"gate_500", "2 501", "", 37, "1 <= p[u] && p[u] <= 500"},
        {"gate_500", "3 2 3", "", 41, "assert_tree(1)"},
        {"gate_500", "3 1 500", "", 41, "assert_tree(1)"},             // a parent label above n
        {"gate_500", star_input(500, 500), "", 41, "assert_tree(1)"},  // node 500 its own parent
        {"gate_500", star_input(500), star_sum(500), 0, ""},
        {"gate_50", "", "", 31, "cin >> n"},
        {"gate_50", "51", "", 32, "1 <= n && n <= 50"},
        {"gate_50", "50 1", "", 35, "cin >> p[u]"},
        {"gate_50", "2 51", "", 36, "1 <= p[u] && p[u] <= 50"},
        {"gate_50", "2 0", "", 36, "1 <= p[u] && p[u] <= 50"},
        {"gate_50", "4 1 4 3", "", 40, "assert_tree(1)"},    // nodes 3 and 4 each other's parent
        {"gate_50", "5 3 4 2 1", "", 40, "assert_tree(1)"},  // a cycle of three
        {"gate_50", star_input(50), star_sum(50), 0, ""},
        {"gate_50", star_input(50, 50), "", 40, "assert_tree(1)"},
    };
    for (const gate_case& c : cases) expect_run(c);
}

// Every check site of every gate in the table, reached by inputs made from the gate's bound:
// the diagnostic names the site's line and text. The shape and the trailing-input check as
// the table says: a chain of three is refused only where a perfect binary tree is required,
// input after the tree only where it is checked.
TEST(Gates, EveryCheckOfTheTable) {
    for (const gate_constants& g : gate_table) {
        const std::string above = std::to_string(g.bound + 1);
        const bool binary = g.shape == gate_shape::perfect_binary;
        const gate_case cases[] = {
            {g.name, "", "", g.read_n.line, g.read_n.text},
            {g.name, "x", "", g.read_n.line, g.read_n.text},
            {g.name, "0", "", g.range_n.line, g.range_n.text},
            {g.name, above, "", g.range_n.line, g.range_n.text},
            {g.name, "2", "", g.read_parent.line, g.read_parent.text},
            {g.name, "2 x", "", g.read_parent.line, g.read_parent.text},
            {g.name, "2 0", "", g.range_parent.line, g.range_parent.text},
            {g.name, "2 " + above, "", g.range_parent.line, g.range_parent.text},
            {g.name, "2 2", "", g.tree.line, g.tree.text},
            {g.name, "3 1 2", binary ? "" : "14\n", binary ? g.tree.line : 0,
             binary ? g.tree.text : ""},
            {g.name, "1 x", "1\n", g.checks_trailing ? g.trailing_input.line : 0,
             g.checks_trailing ? g.trailing_input.text : ""},
        };
        for (const gate_case& c : cases) expect_run(c);
    }
}

TEST(Gates, ShapeCheck) {
    const gate_case cases[] = {
        {"gate_binary", "1", "1\n", 0, ""},
        {"gate_binary", "3 1 1", "13\n", 0, ""},
        {"gate_binary", "7 1 1 2 2 3 3", "124\n", 0, ""},
        {"gate_binary", "7 1 1 2 2 3 3 5 5", "124\n", 0, ""},  // what follows is ignored
        {"gate_binary", "2 1", "", 67, "assert_tree(1)"},
        {"gate_binary", "3 1 2", "", 67, "assert_tree(1)"},
        {"gate_binary", "5 1 1 1 1", "", 67, "assert_tree(1)"},
        {"gate_binary", "5 1 1 2 2", "", 67, "assert_tree(1)"},
        {"gate_binary", "5 1 1 3 3", "", 67, "assert_tree(1)"},
        // a perfect tree of 7 nodes, plus nodes 8 and 9 each other's parent
        {"gate_binary", "9 1 1 2 2 3 3 9 8", "", 67, "assert_tree(1)"},
        {"gate_binary", "3 1 4", "", 67, "assert_tree(1)"},  // a parent label above n
    };
    for (const gate_case& c : cases) expect_run(c);
}

TEST(Gates, TrailingInput) {
    for (const gate_constants& g : gate_table) {
        // Where it is not checked, what follows the last parent is never read.
        const int line = g.checks_trailing ? g.trailing_input.line : 0;
        const char* text = g.checks_trailing ? g.trailing_input.text : "";
        const gate_case cases[] = {
            {g.name, "3 1 1 9", "13\n", line, text},
            {g.name, "3 1 1\n4 5\n", "13\n", line, text},
            {g.name, "3 1 1 word", "13\n", line, text},
            {g.name, "3 1 1.5", "13\n", line, text},
            {g.name, std::string("3 1 1\0", 6), "13\n", line, text},
            {g.name, "1 1", "1\n", line, text},
            {g.name, "3 1 1", "13\n", 0, ""},
            {g.name, "3 1 1 \n\t\r\n\v\f ", "13\n", 0, ""},
            {g.name, "1", "1\n", 0, ""},
        };
        for (const gate_case& c : cases) expect_run(c);
    }
}

TEST(Gates, AgreeWithEachOtherAndTheBruteForce) {
    uint64_t seed = 77;
    for (const std::string& family : test_families) {
        for (int64_t n : {1, 7, 31, 50, 200, 500}) {
            const tree t = generated_tree(family, n, ++seed);
            const std::string want = std::to_string(coverage_sum_by_paths(t)) + "\n";
            const std::string what = family + " " + std::to_string(t.n);
            const bool perfect = is_perfect_binary(t);
            for (const gate_constants& g : gate_table) {
                if (t.n > g.bound) continue;
                const process_result r = run_process(tool_path(g.name), to_input(t));
                if (g.shape == gate_shape::perfect_binary && !perfect) {
                    EXPECT_EQ(r.status, 1) << g.name << " " << what;
                    continue;
                }
                EXPECT_EQ(r.status, 0) << g.name << " " << what;
                EXPECT_EQ(r.out, want) << g.name << " " << what;
            }
        }
    }
}

TEST(HeightProbe, Heights) {
    struct probe_case {
        std::string input;
        const char* out;
    };
    const probe_case cases[] = {
        {"1", "0\n"},
        {"3 1 1", "1\n"},
        {"3 1 2", "2\n"},
        {"3 2 1", "1\n"},  // node 2 its own parent hangs nowhere
        {"7 1 1 2 2 3 3", "2\n"},
        {"5 1 2 3 4", "4\n"},
        {"5 1 2 3 4 junk", "4\n"},
        // reading stops at the first failed read; nodes without a parent hang nowhere
        {"5 1 2", "2\n"},
        {"5 1 x 2 3", "1\n"},
        {"3 2147483648 1", "0\n"},
        {"4 1 9 2", "2\n"},  // a parent above n attaches nothing
        {"4 0 1 1", "1\n"},  // nor does a parent below 1
        {"4 -7 1 3", "2\n"},
        {"4 1 4 3", "1\n"},          // a cycle is never reached
        {"8 1 2 7 4 5 6 5", "2\n"},  // a cycle of four, and node 8 hanging from it
        {"6 3 4 5 6 1", "5\n"},      // a chain climbed from its bottom
        // n below 1, or no n: 0
        {"", "0\n"},
        {"0 1 1", "0\n"},
        {"-5", "0\n"},
        {"x", "0\n"},
        {"2147483648", "0\n"},
        {"2147483647 1 2", "2\n"},  // memory follows the parents read, not n
        {"+3 01 +2", "2\n"},
    };
    for (const probe_case& c : cases) {
        const process_result r = run_process(tool_path(probe_name), c.input);
        EXPECT_EQ(r.signal, 0) << c.input;
        EXPECT_EQ(r.status, 0) << c.input;
        EXPECT_EQ(r.out, c.out) << c.input;
        EXPECT_EQ(r.err, "") << c.input;
    }
}

TEST(HeightProbe, MatchesTheHeightOfGeneratedTrees) {
    uint64_t seed = 11;
    for (const std::string& family : test_families) {
        for (labelling labels : all_labellings) {
            const tree t = generated_tree(family, 3000, ++seed, labels);
            EXPECT_EQ(run_process(tool_path(probe_name), to_input(t)).out,
                      std::to_string(height_naive(t)) + "\n")
                << family << " " << labelling_name(labels);
        }
    }
}

// Under a file-size limit of 0 (standard output and standard error are files here), a write
// fails instead of ending the process by SIGXFSZ: an answer that cannot be written is status 2,
// a rejection stays status 1 though its line is lost.
TEST(Tools, FileSizeLimitIsAFailedWrite) {
    process_options no_room;
    no_room.file_size_bytes = 0;
    for (const std::string& tool : all_tools()) {
        const process_result r = run_process(tool_path(tool), "3 1 1", no_room);
        EXPECT_EQ(r.signal, 0) << tool;
        EXPECT_EQ(r.status, 2) << tool;
        EXPECT_EQ(r.out, "") << tool;
    }
    for (const gate_constants& g : gate_table) {
        const process_result r = run_process(tool_path(g.name), "x", no_room);
        EXPECT_EQ(r.signal, 0) << g.name;
        EXPECT_EQ(r.status, 1) << g.name;
        EXPECT_EQ(r.err, "") << g.name;
    }
}

// A 16 KiB stack, as small as a plain std::cin program needs: every tool gives what it gives
// on the default stack, on a deep chain, a wide star and a refused input. Not in the sanitizer
// build, whose run-time needs more stack of its own, nor under an emulator, which runs on the
// stack it is given.
TEST(Tools, SixteenKibStackGivesTheSameOutput) {
#if defined(TREE_TOOLS_SANITIZED) || defined(TREE_TOOLS_EMULATED)
    GTEST_SKIP() << "the sanitizers' run-time or the emulator needs a larger stack";
#endif
    const std::string inputs[] = {
        to_input(generated_tree("chain", 100000, 5)),
        to_input(generated_tree("star", 500, 6)),
        to_input(generated_tree("binary", 65535, 7)),
        "3 1 x",
    };
    // The kernel shifts the top of the stack by up to 8 KiB at random, and the environment lies
    // on it too, so that even an empty static program fails now and then at 16 KiB: the runs go
    // without either, and the tools' own use of the stack is what is measured.
    process_options small;
    small.stack_bytes = 16 << 10;
    small.fixed_layout = true;
    for (const std::string& tool : all_tools()) {
        for (const std::string& input : inputs) {
            const process_result want = run_process(tool_path(tool), input);
            const process_result got = run_process(tool_path(tool), input, small);
            const std::string what = tool + " on " + input.substr(0, 20);
            EXPECT_EQ(got.signal, 0) << what;
            EXPECT_EQ(got.status, want.status) << what;
            EXPECT_EQ(got.out, want.out) << what;
            EXPECT_EQ(got.err, want.err) << what;
        }
    }
}

}  // namespace

// The build's one list of tools (TREE_TOOLS, which the scripts read too) is the gate table's
// gates in table order, then the probe: a gate added to one and not the other fails here.
TEST(Registry, TheListOfToolsIsTheGateTableThenTheProbe) {
    std::vector<std::string> listed;
    std::string rest = TREE_TOOLS_LIST;
    for (std::size_t comma; (comma = rest.find(',')) != std::string::npos;) {
        listed.push_back(rest.substr(0, comma));
        rest.erase(0, comma + 1);
    }
    listed.push_back(rest);
    std::vector<std::string> table;
    for (const gate_constants& g : gate_table) table.push_back(g.name);
    table.push_back(probe_name);
    EXPECT_EQ(listed, table);
}
