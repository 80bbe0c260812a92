// Trees for the tests: every tree on n labelled nodes rooted at node 1, the kit generator's trees
// in the tests' form, and the brute-force oracles: the coverage sum by its definition and by
// sorted paths, and the height. A tree is its node count and parents[u - 2] = parent of node u.
// Cost: as each function says. Verified: the enumeration's count is checked against n^(n-2)
// (counters_test), and the oracles agree with each other and with the four counters there.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tree.hpp"
#include "tree_gen.hpp"

struct tree {
    int64_t n = 1;
    std::vector<int64_t> parents;  // parents[u - 2] is the parent of node u
};

// True when every parent chain reaches node 1 (and every parent lies within 1..n).
bool is_rooted_tree(const tree& t);

// True when t is a tree rooted at node 1 whose every node has no child or two, all leaves at one
// depth. O(n * height).
bool is_perfect_binary(const tree& t);

// Calls f on every tree with n nodes rooted at node 1 (n^(n-2) of them).
void for_each_tree(int64_t n, const std::function<void(const tree&)>& f);

// The generator's families that the tests go through: every family, elongated both ways.
extern const std::vector<std::string> test_families;

// The kit generator's tree of `family` (a name parse_family takes; it must be one) on n nodes
// (binary: the largest perfect binary tree with at most n nodes) from `seed`, labelled by
// `labels`. O(n).
tree generated_tree(const std::string& family,
                    int64_t n,
                    uint64_t seed,
                    labelling labels = labelling::random);

// t in the test process's one tree table, as the gates' child lists (the tree loaded there before
// is gone; the view holds until the next load).
tree_view load_tree(const tree& t);

// The tree input text: n, then the parents, one line each.
std::string to_input(const tree& t);

// Coverage sum by its definition, interval by interval: O(n^2 * n * height).
int64_t coverage_sum_naive(const tree& t);
// Coverage sum node by node: T(n) minus the free intervals of each node's sorted path labels.
int64_t coverage_sum_by_paths(const tree& t);
// Largest number of edges on a path from node 1 down.
int64_t height_naive(const tree& t);
