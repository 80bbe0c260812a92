// The table of the gates, the registry of the tools: for each gate its name, the subtask it
// checks, its bound, the shape it requires, whether it checks what follows the input, and for
// each check the fixed text of its rejection (the source name, line number and condition that
// the diagnostic line cites; part of the gate's output, not places in this project's sources).
// Everything that needs the set of gates (the tools, the kit, the tests, the fuzz model, the
// bench, the help texts) iterates this table; adding a gate adds a row here, its folder under
// tools/, its counter in tools/counters.hpp and its name in the one list of tools (TREE_TOOLS)
// in CMakeLists.txt. No code here: header-only constants, checked by the tests that iterate it.
#pragma once

#include <cstdint>

constexpr int64_t MAXN = 100000;

// The fixed text of one check's diagnostic, "NAME: SOURCE:LINE: int main(): Assertion 'TEXT'
// failed.": the number and the condition it cites. They are a frozen part of the output, kept
// byte for byte whatever the gate's source looks like. line == 0: the gate has no such check.
struct check_site {
    int line;          // the line number the diagnostic cites
    const char* text;  // the condition the diagnostic cites
};

// The shape a gate's subtask requires of the tree beyond its bound.
enum class gate_shape {
    any,             // any tree rooted at node 1
    perfect_binary,  // every node with no child or two, all leaves at one depth
};

struct gate_constants {
    const char* name;      // the gate's name, "gate_full"
    const char* subtask;   // the subtask it checks, "full"
    const char* source;    // the source name its diagnostics cite, "gate_full.cpp"
    int64_t bound;         // limit of n and of every parent label
    gate_shape shape;      // what it requires of the tree's shape
    bool checks_trailing;  // refuses anything but white space after the last parent
    check_site read_n;
    check_site range_n;
    check_site read_parent;
    check_site range_parent;
    check_site tree;
    check_site trailing_input;
};

enum gate_id { gate_full_id, gate_binary_id, gate_500_id, gate_50_id };

// clang-format off
inline constexpr gate_constants gate_table[] = {
    // name, subtask, source, bound, shape, checks trailing input,
    //   read n, range of n, read parent, range of parent, tree check, trailing input
    {"gate_full", "full", "gate_full.cpp", MAXN, gate_shape::any, false,
     {46, "cin >> n"}, {47, "1 <= n && n <= MAXN"},
     {50, "cin >> p[u]"}, {51, "1 <= p[u] && p[u] <= MAXN"},
     {55, "assert_tree(1)"}, {0, ""}},
    {"gate_binary", "binary", "gate_binary.cpp", MAXN, gate_shape::perfect_binary, false,
     {58, "cin >> n"}, {59, "1 <= n && n <= MAXN"},
     {62, "cin >> p[i]"}, {63, "1 <= p[i] && p[i] <= MAXN"},
     {67, "assert_tree(1)"}, {0, ""}},
    {"gate_500", "500", "gate_500.cpp", 500, gate_shape::any, true,
     {32, "cin >> n"}, {33, "1 <= n && n <= 500"},
     {36, "cin >> p[u]"}, {37, "1 <= p[u] && p[u] <= 500"},
     {41, "assert_tree(1)"}, {59, "!(cin >> temp )"}},
    {"gate_50", "50", "gate_50.cpp", 50, gate_shape::any, true,
     {31, "cin >> n"}, {32, "1 <= n && n <= 50"},
     {35, "cin >> p[u]"}, {36, "1 <= p[u] && p[u] <= 50"},
     {40, "assert_tree(1)"}, {57, "!(cin >> temp )"}},
};
// clang-format on

constexpr int gate_count = static_cast<int>(sizeof gate_table / sizeof gate_table[0]);

// The tool that prints a tree's height, run beside the gates by the kit.
constexpr const char* probe_name = "height_probe";

// The largest bound of any gate: a tree above it is refused by every gate.
constexpr int64_t largest_gate_bound() {
    int64_t b = 0;
    for (const gate_constants& g : gate_table) b = g.bound > b ? g.bound : b;
    return b;
}

// The largest perfect binary tree with at most `bound` nodes: 2^(d+1) - 1.
constexpr int64_t largest_perfect_binary(int64_t bound) {
    int64_t m = 1;
    while (2 * m + 1 <= bound) m = 2 * m + 1;
    return m;
}
