// The tree shrinker (see tree_shrink.hpp). The tree is kept under its original labels with a
// mask of the nodes still present; a candidate is materialised by renumbering the present
// nodes in increasing original label. Cost: O(n log n) per pass for the order, O(n) per try.
// Verified by kit/tree/tests/tree_shrink_test.cpp.
#include "tree_shrink.hpp"

#include <algorithm>
#include <chrono>
#include <vector>

namespace {

// The present nodes of a tree under its original labels.
struct masked_tree {
    std::vector<uint32_t> par;  // par[u] for present u >= 2, a present node
    std::vector<char> alive;    // alive[1] always

    uint32_t size() const { return static_cast<uint32_t>(par.size() - 1); }

    // The present tree renumbered 1..m in increasing original label.
    parents materialise() const {
        std::vector<uint32_t> rank(par.size(), 0);
        uint32_t m = 0;
        for (uint32_t u = 1; u <= size(); ++u)
            if (alive[u]) rank[u] = ++m;
        parents out(m + 1, 0);
        for (uint32_t u = 2; u <= size(); ++u)
            if (alive[u]) out[rank[u]] = rank[par[u]];
        return out;
    }

    // Marks `v` and every present node below it in `mark`, which is all 0 on entry.
    // A node is below v when its walk to the root meets v; labels need not follow the tree's
    // order, so each node's answer is memoised along its walk (state 1: below, 2: not below).
    void mark_subtree(uint32_t v, std::vector<char>& mark) const {
        std::vector<uint32_t> path;
        mark[v] = 1;
        mark[1] = v == 1 ? 1 : 2;
        for (uint32_t u = 2; u <= size(); ++u) {
            if (!alive[u] || mark[u]) continue;
            uint32_t w = u;
            while (!mark[w]) {
                path.push_back(w);
                w = par[w];
            }
            for (uint32_t x : path) mark[x] = mark[w];
            path.clear();
        }
    }

    // Subtree sizes of the present nodes (0 for the others).
    std::vector<uint32_t> subtree_sizes() const {
        // Depth first by an explicit stack over child lists, then sizes bottom up.
        const uint32_t n = size();
        std::vector<uint32_t> first(n + 2, 0), kids(n + 1, 0);
        for (uint32_t u = 2; u <= n; ++u)
            if (alive[u]) ++first[par[u] + 1];
        for (uint32_t v = 1; v <= n + 1; ++v) first[v] += first[v - 1];
        std::vector<uint32_t> fill(first.begin(), first.end() - 1);
        for (uint32_t u = 2; u <= n; ++u)
            if (alive[u]) kids[fill[par[u]]++] = u;
        std::vector<uint32_t> order, stack = {1};
        while (!stack.empty()) {
            const uint32_t v = stack.back();
            stack.pop_back();
            order.push_back(v);
            for (uint32_t i = first[v]; i < first[v + 1]; ++i) stack.push_back(kids[i]);
        }
        std::vector<uint32_t> sz(n + 1, 0);
        for (auto it = order.rbegin(); it != order.rend(); ++it) {
            sz[*it] += 1;
            if (*it != 1) sz[par[*it]] += sz[*it];
        }
        return sz;
    }
};

// `t` without the subtree of its present node v.
masked_tree without_subtree(const masked_tree& t, uint32_t v) {
    std::vector<char> below(t.par.size(), 0);
    t.mark_subtree(v, below);
    masked_tree c = t;
    for (uint32_t u = 2; u <= t.size(); ++u)
        if (below[u] == 1) c.alive[u] = 0;
    return c;
}

}  // namespace

shrink_result shrink_tree(const parents& start,
                          const std::function<bool(const parents&)>& fails,
                          const shrink_budget& budget) {
    using clock = std::chrono::steady_clock;
    const auto t0 = clock::now();
    shrink_result r;
    if (start.size() < 2) {
        r.tree = start;
        r.minimal = true;
        return r;
    }
    masked_tree t{start, std::vector<char>(start.size(), 1)};
    t.alive[0] = 0;
    const uint32_t n = t.size();

    // One try of a candidate: false when the budget is spent or the failure is gone.
    bool spent = false;
    auto attempt = [&](const masked_tree& c) {
        if (r.tries >= budget.max_tries ||
            (budget.seconds > 0 &&
             std::chrono::duration<double>(clock::now() - t0).count() > budget.seconds)) {
            spent = true;
            return false;
        }
        ++r.tries;
        return fails(c.materialise());
    };

    while (!spent) {
        bool kept = false;
        // Subtree removals, the largest subtrees first.
        const std::vector<uint32_t> sz = t.subtree_sizes();
        std::vector<uint32_t> order;
        for (uint32_t u = 2; u <= n; ++u)
            if (t.alive[u]) order.push_back(u);
        std::stable_sort(order.begin(), order.end(),
                         [&](uint32_t a, uint32_t b) { return sz[a] > sz[b]; });
        // First the largest removable subtree by bisection over that order, as if removing a
        // smaller subtree kept the failure more often: O(log n) tries where a linear scan would
        // take O(n) (a long chain, say). The scan below still tries every subtree.
        std::size_t lo = 0, hi = order.size();
        bool found = false;
        masked_tree best;
        while (lo < hi && !spent) {
            const std::size_t mid = lo + (hi - lo) / 2;
            masked_tree c = without_subtree(t, order[mid]);
            if (attempt(c)) {
                found = true;
                best = std::move(c);
                hi = mid;
            } else {
                lo = mid + 1;
            }
        }
        if (found) {
            t = std::move(best);
            ++r.steps;
            kept = true;
        }
        for (uint32_t v : order) {
            if (spent) break;
            if (!t.alive[v]) continue;
            masked_tree c = without_subtree(t, v);
            if (attempt(c)) {
                t = std::move(c);
                ++r.steps;
                kept = true;
            }
        }
        // Contractions of inner nodes (a leaf's contraction is its removal, tried above).
        for (uint32_t v = 2; v <= n && !spent; ++v) {
            if (!t.alive[v]) continue;
            masked_tree c = t;
            bool inner = false;
            for (uint32_t u = 2; u <= n; ++u)
                if (c.alive[u] && c.par[u] == v) {
                    c.par[u] = t.par[v];
                    inner = true;
                }
            if (!inner) continue;
            c.alive[v] = 0;
            if (attempt(c)) {
                t = std::move(c);
                ++r.steps;
                kept = true;
            }
        }
        if (!kept && !spent) {
            r.minimal = true;
            break;
        }
    }
    r.tree = t.materialise();
    return r;
}
