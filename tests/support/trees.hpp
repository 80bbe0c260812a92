// Trees for the tests: every tree on n labelled nodes rooted at node 1, and seeded random
// trees of several shapes. A tree is its node count and parents[u - 2] = parent of node u.
#pragma once

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

struct tree {
    int64_t n = 1;
    std::vector<int64_t> parents;  // parents[u - 2] is the parent of node u
};

// True when every parent chain reaches node 1 (and every parent lies within 1..n).
bool is_rooted_tree(const tree& t);

// Calls f on every tree with n nodes rooted at node 1 (n^(n-2) of them).
void for_each_tree(int64_t n, const std::function<void(const tree&)>& f);

enum class shape { chain, star, random, broom, caterpillar, deep, binary };
extern const std::vector<shape> all_shapes;
const char* shape_name(shape s);

// A tree of the given shape with about n nodes (binary: the largest perfect binary tree with at
// most n nodes), labels as built (each parent has a smaller label than its child).
tree make_tree(shape s, int64_t n, std::mt19937_64& rng);
// The same tree with labels 2..n shuffled; node 1 stays the root.
tree shuffle_labels(const tree& t, std::mt19937_64& rng);

// The tree input text: n, then the parents, one line each.
std::string to_input(const tree& t);

// Coverage sum by its definition, interval by interval: O(n^2 * n * height).
int64_t coverage_sum_naive(const tree& t);
// Coverage sum node by node: T(n) minus the free intervals of each node's sorted path labels.
int64_t coverage_sum_by_paths(const tree& t);
// Largest number of edges on a path from node 1 down.
int64_t height_naive(const tree& t);
