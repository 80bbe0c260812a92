// gate_full as a process: every check of its table, the reading rules, trailing input, inputs
// that are not trees, deep paths against the brute force. Deep trees on the default stack, lost
// output and a closed standard input, for every tool: fuzz/hostile_sizes_test.cpp.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "process_run.hpp"
#include "spine_trees.hpp"
#include "trees.hpp"

namespace {

struct io_case {
    std::string input;
    std::string out;   // expected standard output
    int line;          // 0: accepted; else the rejection's line ...
    const char* text;  // ... and condition text
};

std::string diagnostic(int line, const char* text) {
    return "gate_full: gate_full.cpp:" + std::to_string(line) + ": int main(): Assertion '" + text +
           "' failed.\n";
}

void expect_run(const io_case& c) {
    const process_result r = run_process(tool_path("gate_full"), c.input);
    ASSERT_EQ(r.signal, 0) << c.input;
    EXPECT_EQ(r.out, c.out) << c.input;
    if (c.line == 0) {
        EXPECT_EQ(r.status, 0) << c.input;
        EXPECT_EQ(r.err, "") << c.input;
    } else {
        EXPECT_EQ(r.status, 1) << c.input;
        EXPECT_EQ(r.err, diagnostic(c.line, c.text)) << c.input;
    }
}

TEST(GateFull, ChecksAndReadingRules) {
    const std::string zeros30(30, '0');
    const io_case cases[] = {
        // read n
        {"", "", 46, "cin >> n"},
        {" \n\t ", "", 46, "cin >> n"},
        {"x", "", 46, "cin >> n"},
        {"+", "", 46, "cin >> n"},
        {"9223372036854775808", "", 46, "cin >> n"},
        {"99999999999999999999999", "", 46, "cin >> n"},
        // range of n
        {"0", "", 47, "1 <= n && n <= MAXN"},
        {"-1", "", 47, "1 <= n && n <= MAXN"},
        {"-9223372036854775808", "", 47, "1 <= n && n <= MAXN"},
        {"100001", "", 47, "1 <= n && n <= MAXN"},
        {"9223372036854775807", "", 47, "1 <= n && n <= MAXN"},
        // read parent
        {"2", "", 50, "cin >> p[u]"},
        {"3 1", "", 50, "cin >> p[u]"},
        {"2 x", "", 50, "cin >> p[u]"},
        {"2 -", "", 50, "cin >> p[u]"},
        {"2 9223372036854775808", "", 50, "cin >> p[u]"},
        {"3 1.5 1", "", 50, "cin >> p[u]"},
        // range of parent
        {"2 0", "", 51, "1 <= p[u] && p[u] <= MAXN"},
        {"2 -1", "", 51, "1 <= p[u] && p[u] <= MAXN"},
        {"2 100001", "", 51, "1 <= p[u] && p[u] <= MAXN"},
        {"3 0 x", "", 51, "1 <= p[u] && p[u] <= MAXN"},  // stops before the next read
        {"2 -9223372036854775808", "", 51, "1 <= p[u] && p[u] <= MAXN"},
        // not trees: a self-parent, a cycle, a parent label above n
        {"2 2", "", 55, "assert_tree(1)"},
        {"4 1 4 3", "", 55, "assert_tree(1)"},
        {"5 3 4 2 1", "", 55, "assert_tree(1)"},
        {"3 1 100000", "", 55, "assert_tree(1)"},
        {"3 1 4", "", 55, "assert_tree(1)"},
        // accepted, with the reading rules
        {"1", "1\n", 0, ""},
        {"1 junk", "1\n", 0, ""},
        {"3 1 1", "13\n", 0, ""},
        {"+3 01 +1", "13\n", 0, ""},
        {"3\r\n1 1\r\n", "13\n", 0, ""},
        {zeros30 + "3 " + zeros30 + "1 1", "13\n", 0, ""},
        {"3\v1\f1", "13\n", 0, ""},
        {"2 1x", "5\n", 0, ""},
        {"3 1 2 7 7 7", "14\n", 0, ""},
        {"3 1 1 \n\n\t ", "13\n", 0, ""},
        {"4 3 1 2", "31\n", 0, ""},
        {"7 1 1 2 2 3 3", "124\n", 0, ""},
        {"3 1 1.5", "13\n", 0, ""},
        {"3 3 1", "14\n", 0, ""},  // a parent with a larger label
    };
    for (const io_case& c : cases) expect_run(c);
}

TEST(GateFull, BoundOfNAndOfParents) {
    // n = 100000 passes the range check (a star); a parent label of 100000 in it is allowed.
    std::string star = "100000\n";
    for (int u = 2; u <= 100000; ++u) star += "1\n";
    expect_run({star, star_sum(100000), 0, ""});
}

TEST(GateFull, ShuffledDeepTreeMatchesTheBruteForce) {
    const tree t = generated_tree("caterpillar", 6000, 5);  // a spine of 3000 nodes
    const process_result r = run_process(tool_path("gate_full"), to_input(t));
    EXPECT_EQ(r.out, std::to_string(coverage_sum_by_paths(t)) + "\n");
}

// Paths deeper than the states the sweep keeps for the way back, so deep nodes search for their
// neighbours again when they leave: a spine whose labels rise (or fall, below node 1's children)
// going down, with a leaf after every return, which needs the restored largest label.
TEST(GateFull, PathsDeeperThanTheKeptStatesMatchTheBruteForce) {
    constexpr int64_t m = 3000;  // spine nodes 1..m, leaves m + 1..2m
    for (bool rising : {true, false}) {
        tree t;
        t.n = 2 * m;
        t.parents.assign(t.n - 1, 1);
        // spine[i]: the label of the spine node at depth i.
        std::vector<int64_t> spine{1};
        for (int64_t i = 1; i < m; ++i) spine.push_back(rising ? i + 1 : m + 1 - i);
        for (int64_t i = 1; i < m; ++i) t.parents[spine[i] - 2] = spine[i - 1];
        for (int64_t i = 0; i < m; ++i) t.parents[m + 1 + i - 2] = spine[i];
        const process_result r = run_process(tool_path("gate_full"), to_input(t));
        EXPECT_EQ(r.out, std::to_string(coverage_sum_by_paths(t)) + "\n") << rising;
    }
}

}  // namespace
