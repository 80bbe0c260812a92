// The tree shrinker (see tree_shrink.hpp). The tree is kept under its original labels with a
// mask of the nodes still present; a candidate is materialised by renumbering the present
// nodes in increasing original label; its child lists and orders come from parent_tree. Cost:
// O(n log n) per pass for the order, O(n) per try.
// Verified by kit/tree/tests/tree_shrink_test.cpp.
#include "tree_shrink.hpp"

#include <algorithm>
#include <chrono>
#include <vector>

#include "parent_tree.hpp"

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

    // The present nodes as a tree (a removed node hangs nowhere, so it is not reached).
    parent_tree tree() const {
        std::vector<uint32_t> present(par.size(), 0);
        for (uint32_t u = 2; u <= size(); ++u)
            if (alive[u]) present[u] = par[u];
        return parent_tree(present);
    }

    // 1 for `v` and every present node below it, 0 for the others: a node is below v when it
    // is v or its parent is, which breadth-first order settles parent before child.
    std::vector<char> subtree_of(uint32_t v) const {
        const parent_tree t = tree();
        std::vector<char> below(par.size(), 0);
        for (uint32_t u : t.bfs_order()) below[u] = u == v || (u != 1 && below[par[u]]);
        return below;
    }

    // Subtree sizes of the present nodes (0 for the others), children before their parents.
    std::vector<uint32_t> subtree_sizes() const {
        const parent_tree t = tree();
        const std::vector<uint32_t>& order = t.bfs_order();
        std::vector<uint32_t> sz(par.size(), 0);
        for (auto it = order.rbegin(); it != order.rend(); ++it) {
            sz[*it] += 1;
            if (*it != 1) sz[par[*it]] += sz[*it];
        }
        return sz;
    }
};

// `t` without the subtree of its present node v.
masked_tree without_subtree(const masked_tree& t, uint32_t v) {
    const std::vector<char> below = t.subtree_of(v);
    masked_tree c = t;
    for (uint32_t u = 2; u <= t.size(); ++u)
        if (below[u] == 1) c.alive[u] = 0;
    return c;
}

// One shrink in progress: the tree so far, the counts, and the budget's checks.
class shrinker {
public:
    shrinker(const parents& start,
             const std::function<bool(const parents&)>& fails,
             const shrink_budget& budget)
        : t_{start, std::vector<char>(start.size(), 1)},
          fails_(fails),
          budget_(budget),
          t0_(clock::now()) {
        t_.alive[0] = 0;
    }

    // Passes until one keeps nothing or the budget ends the shrink.
    shrink_result run() {
        while (!spent()) {
            const std::vector<uint32_t> order = removal_order();
            bool kept = remove_largest_by_bisection(order);
            kept = remove_each_subtree(order) || kept;
            kept = contract_each_inner_node() || kept;
            if (!kept && !spent()) {
                r_.minimal = true;
                r_.ending = shrink_ending::minimal;
                break;
            }
        }
        r_.tree = t_.materialise();
        return std::move(r_);
    }

private:
    using clock = std::chrono::steady_clock;

    bool spent() const { return ended_; }

    // One try of a candidate: false when the budget is spent or the failure is gone. The
    // count of tries comes first, so that a shrink within it is the same on every run.
    bool attempt(const masked_tree& c) {
        if (ended_) return false;
        if (r_.tries >= budget_.max_tries) return end(shrink_ending::tries);
        if (budget_.stop && budget_.stop()) return end(shrink_ending::stopped);
        if (budget_.seconds > 0 &&
            std::chrono::duration<double>(clock::now() - t0_).count() > budget_.seconds)
            return end(shrink_ending::time);
        ++r_.tries;
        return fails_(c.materialise());
    }

    bool end(shrink_ending why) {
        ended_ = true;
        r_.ending = why;
        return false;
    }

    // Takes `c` as the tree when the failure persists on it.
    bool try_step(masked_tree&& c) {
        if (!attempt(c)) return false;
        t_ = std::move(c);
        ++r_.steps;
        return true;
    }

    // The present nodes but the root, by decreasing subtree size, then label.
    std::vector<uint32_t> removal_order() const {
        const std::vector<uint32_t> sz = t_.subtree_sizes();
        std::vector<uint32_t> order;
        for (uint32_t u = 2; u <= t_.size(); ++u)
            if (t_.alive[u]) order.push_back(u);
        std::stable_sort(order.begin(), order.end(),
                         [&](uint32_t a, uint32_t b) { return sz[a] > sz[b]; });
        return order;
    }

    // The largest removable subtree by bisection over `order`, as if removing a smaller subtree
    // kept the failure more often: O(log n) tries where a linear scan would take O(n) (a long
    // chain, say). The scan that follows still tries every subtree.
    bool remove_largest_by_bisection(const std::vector<uint32_t>& order) {
        std::size_t lo = 0, hi = order.size();
        bool found = false;
        masked_tree best;
        while (lo < hi && !spent()) {
            const std::size_t mid = lo + (hi - lo) / 2;
            masked_tree c = without_subtree(t_, order[mid]);
            if (attempt(c)) {
                found = true;
                best = std::move(c);
                hi = mid;
            } else {
                lo = mid + 1;
            }
        }
        if (!found) return false;
        t_ = std::move(best);
        ++r_.steps;
        return true;
    }

    bool remove_each_subtree(const std::vector<uint32_t>& order) {
        bool kept = false;
        for (uint32_t v : order) {
            if (spent()) break;
            if (t_.alive[v]) kept = try_step(without_subtree(t_, v)) || kept;
        }
        return kept;
    }

    // Contractions of inner nodes by label (a leaf's contraction is its removal, tried above).
    bool contract_each_inner_node() {
        bool kept = false;
        const uint32_t n = t_.size();
        for (uint32_t v = 2; v <= n && !spent(); ++v) {
            if (!t_.alive[v]) continue;
            masked_tree c = t_;
            bool inner = false;
            for (uint32_t u = 2; u <= n; ++u)
                if (c.alive[u] && c.par[u] == v) {
                    c.par[u] = t_.par[v];
                    inner = true;
                }
            if (!inner) continue;
            c.alive[v] = 0;
            kept = try_step(std::move(c)) || kept;
        }
        return kept;
    }

    masked_tree t_;
    const std::function<bool(const parents&)>& fails_;
    const shrink_budget& budget_;
    const clock::time_point t0_;
    shrink_result r_;
    bool ended_ = false;
};

}  // namespace

shrink_result shrink_tree(const parents& start,
                          const std::function<bool(const parents&)>& fails,
                          const shrink_budget& budget) {
    if (start.size() < 2) {
        shrink_result r;
        r.tree = start;
        r.minimal = true;
        return r;
    }
    return shrinker(start, fails, budget).run();
}
