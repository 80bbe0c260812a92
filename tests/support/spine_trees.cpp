// The deep trees and stars of the tests and their sums (see spine_trees.hpp).
#include "spine_trees.hpp"

#include <iterator>
#include <set>

#include "free_intervals.hpp"

spine_tree make_spine(const std::string& name,
                      int64_t n,
                      std::vector<int64_t> spine,
                      std::vector<int64_t> leaf) {
    spine_tree t{name, n, std::move(spine), std::move(leaf), std::vector<int64_t>(n - 1, 0)};
    for (std::size_t i = 1; i < t.spine.size(); ++i) t.parents[t.spine[i] - 2] = t.spine[i - 1];
    for (std::size_t i = 0; i < t.leaf.size(); ++i)
        if (t.leaf[i]) t.parents[t.leaf[i] - 2] = t.spine[i];
    return t;
}

// The chain 1, 2, ..., n (reversed: 1, n, n - 1, ..., 2).
spine_tree chain(int64_t n, bool reversed) {
    std::vector<int64_t> spine{1};
    for (int64_t k = 2; k <= n; ++k) spine.push_back(reversed ? n + 2 - k : k);
    return make_spine(reversed ? "reversed chain" : "chain", n, spine, {});
}

// Every spine node but the last has two children, the next spine node and a leaf; the last
// spine node and the leaves have none. With `spine_first` the spine continues through the
// smaller label, so a walk in label order meets the deepest leaf first.
spine_tree two_child_spine(int64_t k, bool spine_first) {
    std::vector<int64_t> spine{1}, leaf;
    for (int64_t i = 0; i < k; ++i) {
        const int64_t a = 2 * i + 2, b = 2 * i + 3;
        spine.push_back(spine_first ? a : b);
        leaf.push_back(spine_first ? b : a);
    }
    return make_spine(spine_first ? "two-child spine, spine first" : "two-child spine, leaf first",
                      2 * k + 1, spine, leaf);
}

// Coverage sum of a spine tree: walking down the spine, each label splits one gap of the
// labels above it; a leaf does so once more, for itself alone.
int64_t spine_sum(const spine_tree& t) {
    std::set<int64_t> s{0, t.n + 1};
    int64_t free = T(t.n);
    auto split = [&](int64_t v, int sign) {
        const auto it = sign > 0 ? s.insert(v).first : s.find(v);
        const int64_t l = *std::prev(it), r = *std::next(it);
        free += sign * (T(v - l - 1) + T(r - v - 1) - T(r - l - 1));
        if (sign < 0) s.erase(it);
    };
    int64_t sum = 0;
    for (std::size_t i = 0; i < t.spine.size(); ++i) {
        split(t.spine[i], +1);
        sum += T(t.n) - free;
        if (i < t.leaf.size() && t.leaf[i]) {
            split(t.leaf[i], +1);
            sum += T(t.n) - free;
            split(t.leaf[i], -1);
        }
    }
    return sum;
}

spine_tree chain_of(const std::string& name, const tree& t) {
    std::vector<int64_t> child(static_cast<std::size_t>(t.n) + 1, 0);
    for (int64_t u = 2; u <= t.n; ++u) child[t.parents[u - 2]] = u;
    std::vector<int64_t> spine{1};
    while (child[spine.back()] != 0) spine.push_back(child[spine.back()]);
    return make_spine(name, t.n, spine, {});
}

std::string star_input(int64_t n, int64_t last_parent) {
    std::string s = std::to_string(n) + "\n";
    for (int64_t u = 2; u <= n; ++u) s += (u == n ? std::to_string(last_parent) : "1") + " ";
    return s;
}

std::string star_sum(int64_t n) {
    int64_t sum = n;
    for (int64_t v = 2; v <= n; ++v) sum += T(n) - T(v - 2) - T(n - v);
    return std::to_string(sum) + "\n";
}
