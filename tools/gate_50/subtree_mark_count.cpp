// The interval-by-interval count by subtree marking (see subtree_mark_count.hpp).
#include "subtree_mark_count.hpp"

#include "interval_words.hpp"

int64_t coverage_sum_subtree_marking(const tree_view& t) {
    // Bit i of mark[v] is set while node v lies in the subtree of some node of [j, k0 + i].
    static uint64_t mark[MAXN + 5];
    return count_interval_marks(t.n, mark, [&t](const interval_block& b) {
        for (int64_t l = b.j; l <= b.last; ++l) {
            const uint64_t holds_l = b.holding(l);
            // Every mark of l came with its whole subtree; when they already hold l's, the
            // walk would change nothing.
            if ((mark[l] & holds_l) == holds_l) continue;
            walk(
                t, static_cast<int32_t>(l),
                [holds_l](int32_t v, int32_t) {
                    mark[v] |= holds_l;
                    return true;
                },
                [](int32_t, int32_t) {});
        }
    });
}
