// Deep trees and stars for the tools' tests, with their coverage sums worked out from their
// structure (not by a counter): spines with at most one leaf beside each spine node (chains in
// any labelling, two-child spines) and stars. The sums are checked against known closed forms
// (a chain's sum of squares) and, on small cases, against the brute force (tools_test,
// hostile_sizes_test). Cost: O(n log n) for a spine's sum, O(n) for the rest.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "trees.hpp"

// A deep tree with labels 1..n: a spine from node 1 down, and next to each spine node but the
// last at most one leaf. parents[u - 2] is the parent of node u.
struct spine_tree {
    std::string name;
    int64_t n;
    std::vector<int64_t> spine;  // from node 1 down
    std::vector<int64_t> leaf;   // leaf[i]: the leaf child of spine[i], 0 for none
    std::vector<int64_t> parents;
};

spine_tree make_spine(const std::string& name,
                      int64_t n,
                      std::vector<int64_t> spine,
                      std::vector<int64_t> leaf);

// The chain 1, 2, ..., n (reversed: 1, n, n - 1, ..., 2).
spine_tree chain(int64_t n, bool reversed);

// The chain t (every node but one with one child) as a spine, named `name`.
spine_tree chain_of(const std::string& name, const tree& t);

// Every spine node but the last has two children, the next spine node and a leaf; the last
// spine node and the leaves have none. With `spine_first` the spine continues through the
// smaller label, so a walk in label order meets the deepest leaf first.
spine_tree two_child_spine(int64_t k, bool spine_first);

// Coverage sum of a spine tree: walking down the spine, each label splits one gap of the
// labels above it; a leaf does so once more, for itself alone.
int64_t spine_sum(const spine_tree& t);

// The star on n nodes as an input, every parent 1 but the last, `last_parent`.
std::string star_input(int64_t n, int64_t last_parent = 1);
// The coverage sum of the star on n nodes and a newline: node 1 meets every interval that holds
// label 1, node v >= 2 the intervals that hold v.
std::string star_sum(int64_t n);
