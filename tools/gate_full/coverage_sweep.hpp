// Coverage sum by one walk from node 1 that keeps the path labels in an ordered set and their
// free-interval count up to date from each label's two neighbours. Time O(n) word operations;
// memory about 40 KiB of state (give it static storage in a tool).
// Verified: matches the interval-by-interval brute force on every tree with n <= 7 and on the
// generator's trees of every family, and the path scan on perfect binary trees up to 65535
// nodes (counters_test).
#pragma once

#include <cstdint>

#include "free_intervals.hpp"
#include "label_set.hpp"
#include "tree.hpp"

// The walk's state; enter and leave are the two halves of each node's visit, after start(t).
struct coverage_sweep {
    tree_view t;  // the tree walked
    label_set s;  // the path labels of the node being visited
    int64_t lo;   // the smallest label in s, n + 1 when s is empty
    int64_t hi;   // the largest label in s, 0 when s is empty
    int64_t cur;  // free-interval count of s
    int64_t ans;  // the coverage sum of the nodes entered so far
    int64_t all;  // T(n), the intervals there are
    int64_t end;  // n + 1
    // kept[d]: for the node at depth d on the walk's path, its split gain and the lo and hi it
    // found, kept for its leave while the path is not deeper than this; a deeper node searches
    // again when it leaves. A gain is at most (n + 1)^2 / 4, which 32 unsigned bits hold.
    struct kept_state {
        uint32_t gain;
        int32_t lo;
        int32_t hi;
    };
    static constexpr int32_t kept_depths = 2048;
    kept_state kept[kept_depths];
    static_assert((MAXN + 1) * (MAXN + 1) / 4 <= UINT32_MAX, "a gain fits in 32 bits");

    void start(const tree_view& tree) {
        t = tree;
        all = T(t.n);
        end = t.n + 1;
        lo = end;
        hi = 0;
        cur = all;
        ans = 0;
    }

    // Label a (not in s), between its neighbours L < a < R in s (0 and n + 1 where there are
    // none), splits the gap of R - L - 1 labels in two: T(R-L-1) - T(a-L-1) - T(R-a-1) =
    // (a - L) * (R - a) intervals stop being free. Outside [lo, hi] no search is needed.
    int64_t split_gain(int64_t a) const {
        if (a > hi) return (a - hi) * (end - a);
        if (a < lo) return a * (lo - a);
        int64_t L, R;  // both exist: lo < a < hi
        s.neighbours(a, L, R);
        return (a - L) * (R - a);
    }

    // A leaf's label is never needed in s: its count is taken without inserting it.
    bool enter(int32_t a, int32_t depth) {
        const int64_t g = split_gain(a);
        if (t.first_child(a) == 0) {
            ans += all - cur + g;
            return true;
        }
        if (depth < kept_depths) {
            kept[depth] = {static_cast<uint32_t>(g), static_cast<int32_t>(lo),
                           static_cast<int32_t>(hi)};
        }
        cur -= g;
        s.insert(a);
        lo = a < lo ? a : lo;
        hi = a > hi ? a : hi;
        ans += all - cur;
        return true;
    }

    void leave(int32_t a, int32_t depth) {
        if (t.first_child(a) == 0) return;
        s.erase(a);
        if (depth < kept_depths) {
            cur += kept[depth].gain;
            lo = kept[depth].lo;
            hi = kept[depth].hi;
            return;
        }
        if (a == lo) {
            const int64_t next = s.next(a);
            lo = next < 0 ? end : next;
        }
        if (a == hi) {
            const int64_t prev = s.prev(a);
            hi = prev < 0 ? 0 : prev;
        }
        cur += split_gain(a);
    }
};

// walk_tree over t with the sweep's count, from a sweep whose set is empty (as a new one, or a
// static one, is): true when t is a tree, the coverage sum then in sweep.ans. The walk stops at
// the n-th node, leaving the labels of its path in the set: a sweep counts one tree.
bool sweep_tree(const tree_view& t, coverage_sweep& sweep);

// The coverage sum of t, which must be a tree rooted at node 1, by a sweep of its own.
int64_t coverage_sum_sweep(const tree_view& t);
