#include "trees.hpp"

#include <algorithm>
#include <numeric>

namespace {

int64_t tri(int64_t m) {
    return m * (m + 1) / 2;
}

int64_t uniform(std::mt19937_64& rng, int64_t lo, int64_t hi) {
    return std::uniform_int_distribution<int64_t>(lo, hi)(rng);
}

// depth[v] for v = 1..n (of a rooted tree), without recursion.
std::vector<int64_t> depths(const tree& t) {
    std::vector<int64_t> d(t.n + 1, -1);
    d[1] = 0;
    std::vector<int64_t> path;
    for (int64_t v = 2; v <= t.n; ++v) {
        int64_t u = v;
        while (d[u] < 0) {
            path.push_back(u);
            u = t.parents[u - 2];
        }
        for (; !path.empty(); path.pop_back()) {
            d[path.back()] = d[u] + 1;
            u = path.back();
        }
    }
    return d;
}

}  // namespace

const std::vector<shape> all_shapes = {shape::chain,       shape::star, shape::random, shape::broom,
                                       shape::caterpillar, shape::deep, shape::binary};

const char* shape_name(shape s) {
    switch (s) {
        case shape::chain:
            return "chain";
        case shape::star:
            return "star";
        case shape::random:
            return "random";
        case shape::broom:
            return "broom";
        case shape::caterpillar:
            return "caterpillar";
        case shape::deep:
            return "deep";
        case shape::binary:
            return "binary";
    }
    return "?";
}

bool is_rooted_tree(const tree& t) {
    for (int64_t v = 2; v <= t.n; ++v) {
        int64_t u = v;
        for (int64_t steps = 0; u != 1; ++steps) {
            if (steps > t.n) return false;
            u = t.parents[u - 2];
            if (u < 1 || u > t.n) return false;
        }
    }
    return true;
}

void for_each_tree(int64_t n, const std::function<void(const tree&)>& f) {
    tree t;
    t.n = n;
    t.parents.assign(n > 1 ? n - 1 : 0, 1);
    for (;;) {
        if (is_rooted_tree(t)) f(t);
        size_t i = 0;
        while (i < t.parents.size() && t.parents[i] == n) t.parents[i++] = 1;
        if (i == t.parents.size()) return;
        ++t.parents[i];
    }
}

tree make_tree(shape s, int64_t n, std::mt19937_64& rng) {
    tree t;
    if (s == shape::binary) {
        int64_t size = 1;
        while (2 * size + 1 <= n) size = 2 * size + 1;
        n = size;
    }
    t.n = n;
    for (int64_t u = 2; u <= n; ++u) {
        int64_t q = 1;
        switch (s) {
            case shape::chain:
                q = u - 1;
                break;
            case shape::star:
                q = 1;
                break;
            case shape::random:
                q = uniform(rng, 1, u - 1);
                break;
            case shape::broom:
                q = u <= n / 2 ? u - 1 : std::max<int64_t>(1, n / 2);
                break;
            case shape::caterpillar:
                q = u % 2 == 0 ? std::max<int64_t>(1, u - 2) : u - 1;
                break;
            case shape::deep:
                q = std::max<int64_t>(1, u - uniform(rng, 1, 3));
                break;
            case shape::binary:
                q = u / 2;
                break;
        }
        t.parents.push_back(q);
    }
    return t;
}

tree shuffle_labels(const tree& t, std::mt19937_64& rng) {
    std::vector<int64_t> label(t.n + 1);
    std::iota(label.begin(), label.end(), 0);
    std::shuffle(label.begin() + 2, label.end(), rng);
    tree r;
    r.n = t.n;
    r.parents.assign(t.parents.size(), 0);
    for (int64_t u = 2; u <= t.n; ++u) r.parents[label[u] - 2] = label[t.parents[u - 2]];
    return r;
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
