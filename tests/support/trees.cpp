// The tests' trees: the enumeration, the generator's trees in the tests' form and the oracles (see
// trees.hpp).
#include "trees.hpp"

#include <algorithm>
#include <stdexcept>

#include "gate_table.hpp"

namespace {

// Number of non-empty intervals within m consecutive labels, 0 for an empty gap: tri(3) = 6.
int64_t tri(int64_t m) {
    return m * (m + 1) / 2;
}

// depth[v] for v = 1..n (of a rooted tree), without recursion.
std::vector<int64_t> depths(const tree& t) {
    // -1 marks a depth not yet known; slot 0 belongs to no node and keeps it.
    std::vector<int64_t> d(t.n + 1, -1);
    d[1] = 0;
    std::vector<int64_t> path;
    for (int64_t v = 2; v <= t.n; ++v) {
        int64_t u = v;
        // Climbs only to the nearest ancestor of known depth, so each node is pushed once and the
        // total is O(n). In a cycle that misses node 1 it would never end: t must be a rooted
        // tree.
        while (d[u] < 0) {
            path.push_back(u);
            u = t.parents[u - 2];
        }
        // Unwinds from the top down, u being the parent of path.back(). With 3 under 1 and 2 under
        // 3, v = 2 pushes 2, 3 and stops at u = 1; then d[3] = 1 and d[2] = 2.
        for (; !path.empty(); path.pop_back()) {
            d[path.back()] = d[u] + 1;
            u = path.back();
        }
    }
    return d;
}

}  // namespace

bool is_rooted_tree(const tree& t) {
    for (int64_t v = 2; v <= t.n; ++v) {
        int64_t u = v;
        for (int64_t steps = 0; u != 1; ++steps) {
            // A walk of more than n steps has repeated a node, so it is in a cycle that misses
            // node 1.
            if (steps > t.n) return false;
            u = t.parents[u - 2];
            // Must come before the next step, which uses u as an index.
            if (u < 1 || u > t.n) return false;
        }
    }
    return true;
}

bool is_perfect_binary(const tree& t) {
    if (!is_rooted_tree(t)) return false;
    std::vector<int64_t> children(t.n + 1, 0);
    for (int64_t q : t.parents) ++children[q];
    int64_t leaf_depth = -1;
    for (int64_t v = 1; v <= t.n; ++v) {
        if (children[v] != 0 && children[v] != 2) return false;
        if (children[v] != 0) continue;
        int64_t d = 0;
        for (int64_t u = v; u != 1; u = t.parents[u - 2]) ++d;
        if (leaf_depth >= 0 && d != leaf_depth) return false;
        leaf_depth = d;
    }
    return true;
}

void for_each_tree(int64_t n, const std::function<void(const tree&)>& f) {
    tree t;
    t.n = n;
    t.parents.assign(n > 1 ? n - 1 : 0, 1);
    for (;;) {
        if (is_rooted_tree(t)) f(t);
        // Counts up like an odometer with digits 1..n, first digit fastest: for n = 3, {3, 1} is
        // followed by {1, 2}. It ends when every digit has wrapped; for n = 1 there are no digits,
        // so f runs once.
        size_t i = 0;
        while (i < t.parents.size() && t.parents[i] == n) t.parents[i++] = 1;
        if (i == t.parents.size()) return;
        ++t.parents[i];
    }
}

const std::vector<std::string> test_families = {"chain",       "star",         "random",
                                                "elongated:3", "elongated:-3", "caterpillar",
                                                "broom",       "binary",       "uniform"};

tree generated_tree(const std::string& family, int64_t n, uint64_t seed, labelling labels) {
    family_choice f;
    if (!parse_family(family, f)) throw std::invalid_argument("no tree family " + family);
    if (f.f == family::binary) n = largest_perfect_binary(n);
    const parents par = make_tree(f, static_cast<uint32_t>(n), seed, labels);
    tree t;
    t.n = n;
    // Entry 2 of par is node 2's parent, which becomes parents[0].
    t.parents.assign(par.begin() + 2, par.end());
    return t;
}

std::string to_input(const tree& t) {
    std::string s = std::to_string(t.n) + "\n";
    for (int64_t q : t.parents) s += std::to_string(q) + "\n";
    return s;
}

int64_t coverage_sum_naive(const tree& t) {
    int64_t total = 0;
    for (int64_t l = 1; l <= t.n; ++l) {
        for (int64_t r = l; r <= t.n; ++r) {
            // v is counted when v or one of its ancestors has a label in [l, r].
            for (int64_t v = 1; v <= t.n; ++v) {
                for (int64_t u = v;; u = t.parents[u - 2]) {
                    if (l <= u && u <= r) {
                        ++total;
                        break;
                    }
                    if (u == 1) break;
                }
            }
        }
    }
    return total;
}

int64_t coverage_sum_by_paths(const tree& t) {
    int64_t total = 0;
    std::vector<int64_t> path;
    for (int64_t v = 1; v <= t.n; ++v) {
        path.clear();
        for (int64_t u = v;; u = t.parents[u - 2]) {
            path.push_back(u);
            if (u == 1) break;
        }
        std::sort(path.begin(), path.end());
        // free counts the intervals that miss the whole path, gap by gap, so the labels must be
        // ascending. For n = 3 and path 1, 3 only [2, 2] misses: v adds 6 - 1 = 5.
        int64_t free = 0, last = 0;
        for (int64_t b : path) {
            free += tri(b - last - 1);
            last = b;
        }
        free += tri(t.n - last);
        total += tri(t.n) - free;
    }
    return total;
}

int64_t height_naive(const tree& t) {
    const std::vector<int64_t> d = depths(t);
    return *std::max_element(d.begin() + 1, d.end());
}

tree_view load_tree(const tree& t) {
    static tree_table table;
    return load_tree(table, t.n, t.parents);
}
