// The registry of the counters: for each gate of the gate table, in its order, the counter its
// main runs, as a plain function of a tree (each with scratch memory of its own on the heap).
// The tests iterate it, so a new gate's counter is checked against the brute force by adding
// its row here. Header only; the rows' order is checked at compile time against the table.
// Verified by tests/counters_test.cpp, which runs every row on every tree with n <= 7.
#pragma once

#include <cstdint>

#include "coverage_sweep.hpp"
#include "gate_table.hpp"
#include "path_scan_count.hpp"
#include "pushdown_count.hpp"
#include "subtree_mark_count.hpp"
#include "tree.hpp"

struct counter_entry {
    int gate;            // the gate's row in gate_table
    const char* name;    // how its unit names the count, "sweep"
    int64_t max_height;  // the deepest tree it takes (beyond its gate's shape)
    int64_t (*count)(const tree_view&);
};

// The path scan takes any tree up to its depth, though its gate feeds it perfect binary trees
// only.
inline constexpr counter_entry counter_registry[] = {
    {gate_full_id, "sweep", MAXN, coverage_sum_sweep},
    {gate_binary_id, "path scan", path_scan_count::max_path - 1, coverage_sum_path_scan},
    {gate_500_id, "pushdown", MAXN, coverage_sum_pushdown},
    {gate_50_id, "subtree marking", MAXN, coverage_sum_subtree_marking},
};

constexpr bool counters_follow_the_gate_table() {
    if (sizeof counter_registry / sizeof counter_registry[0] != gate_count) return false;
    for (int i = 0; i < gate_count; ++i)
        if (counter_registry[i].gate != i) return false;
    return true;
}
static_assert(counters_follow_the_gate_table(), "one counter a gate, in the gate table's order");
