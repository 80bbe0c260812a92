// The per-gate constants: each gate's bound and, for each check, the line number and the
// condition text its rejection names. These texts and numbers are part of each gate's output.
#pragma once

#include <cstdint>

constexpr int64_t MAXN = 100000;

// Where a check stands: a line number of the gate's source and the condition text.
// line == 0: the gate has no such check.
struct check_site {
    int line;
    const char* text;
};

struct gate_constants {
    const char* name;    // the gate's name, "gate_full"
    const char* source;  // its source name, "gate_full.cpp"
    int64_t bound;       // limit of n and of every parent label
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
    // name, source, bound,
    //   read n, range of n, read parent, range of parent, tree check, trailing input
    {"gate_full", "gate_full.cpp", MAXN,
     {46, "cin >> n"}, {47, "1 <= n && n <= MAXN"},
     {50, "cin >> p[u]"}, {51, "1 <= p[u] && p[u] <= MAXN"},
     {55, "assert_tree(1)"}, {0, ""}},
    {"gate_binary", "gate_binary.cpp", MAXN,
     {58, "cin >> n"}, {59, "1 <= n && n <= MAXN"},
     {62, "cin >> p[i]"}, {63, "1 <= p[i] && p[i] <= MAXN"},
     {67, "assert_tree(1)"}, {0, ""}},
    {"gate_500", "gate_500.cpp", 500,
     {32, "cin >> n"}, {33, "1 <= n && n <= 500"},
     {36, "cin >> p[u]"}, {37, "1 <= p[u] && p[u] <= 500"},
     {41, "assert_tree(1)"}, {59, "!(cin >> temp )"}},
    {"gate_50", "gate_50.cpp", 50,
     {31, "cin >> n"}, {32, "1 <= n && n <= 50"},
     {35, "cin >> p[u]"}, {36, "1 <= p[u] && p[u] <= 50"},
     {40, "assert_tree(1)"}, {57, "!(cin >> temp )"}},
};
// clang-format on
