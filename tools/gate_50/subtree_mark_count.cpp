// The interval-by-interval count by subtree marking (see subtree_mark_count.hpp).
#include "subtree_mark_count.hpp"

#include <memory>

#include "interval_words.hpp"

int64_t subtree_mark_count::count(const tree_view& t) {
    uint64_t* const m = mark;
    return count_interval_marks(t.n, m, [&t, m](const interval_block& b) {
        for (int64_t l = b.j; l <= b.last; ++l) {
            const uint64_t holds_l = b.holding(l);
            // Every mark of l came with its whole subtree; when they already hold l's, the
            // walk would change nothing.
            if ((m[l] & holds_l) == holds_l) continue;
            walk(
                t, static_cast<int32_t>(l),
                [m, holds_l](int32_t v, int32_t) {
                    m[v] |= holds_l;
                    return true;
                },
                [](int32_t, int32_t) {});
        }
    });
}

int64_t coverage_sum_subtree_marking(const tree_view& t) {
    return std::make_unique<subtree_mark_count>()->count(t);
}
