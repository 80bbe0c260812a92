// Shrinking a failing tree: given a tree (as its parent table) on which some check fails, finds
// a smaller tree on which it still fails by single steps that each keep the failure: removing a
// whole subtree (a leaf is the smallest), or contracting a node into its parent (its children
// move up to the parent). After each step the remaining labels are renumbered 1..m in their old
// order, so node 1 stays the root and the relative order of the labels is kept. The shrink
// stops when no single step keeps the failure (the tree is one-minimal), when its count of
// tries is spent, or early when its time runs out or its stop check says so. Deterministic: the
// same tree, the same answers of the check and the same count of tries give the same steps (a
// time limit or a stop can only cut that walk short, and the result says which ended it). Cost:
// O(n) per try besides the check itself, O(n) tries per pass. Verified by
// kit/tree/tests/tree_shrink_test.cpp against a brute force over all single steps.
#pragma once

#include <cstdint>
#include <functional>

#include "tree_gen.hpp"

struct shrink_budget {
    uint64_t max_tries = 100000;  // candidates the check is asked about
    double seconds = 60;          // wall time; <= 0: no time limit
    std::function<bool()> stop;   // asked before each try; true: stop
};

// What ended a shrink: no single step keeps the failure, the count of tries was spent, the
// time ran out, or the stop check said so.
enum class shrink_ending { minimal, tries, time, stopped };

struct shrink_result {
    parents tree;          // the smallest failing tree found, labels 1..m
    uint64_t steps = 0;    // steps kept
    uint64_t tries = 0;    // candidates tried
    bool minimal = false;  // true: no single step keeps the failure
    shrink_ending ending = shrink_ending::minimal;
};

// `fails(candidate)` says whether the failure persists on a candidate. `start` (par[0] =
// par[1] = 0, par[u] in 1..n for u >= 2, a tree rooted at 1) is taken to fail and is not asked
// about. Each pass: a bisection for the largest removable subtree in the order of decreasing
// subtree size (then label), then every subtree removal in that order, then the contraction of
// every inner node by label; passes repeat until one keeps nothing.
shrink_result shrink_tree(const parents& start,
                          const std::function<bool(const parents&)>& fails,
                          const shrink_budget& budget = {});
