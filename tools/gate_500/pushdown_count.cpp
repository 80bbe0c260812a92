// The interval-by-interval count with marks pushed down (see pushdown_count.hpp).
#include "pushdown_count.hpp"

#include "interval_words.hpp"

int64_t coverage_sum_pushdown(const tree_view& t) {
    // Bit i of mark[v] is set while node v counts as covered in the interval [j, k0 + i].
    static uint64_t mark[MAXN + 5];
    static int32_t path[MAXN + 5];  // path[d]: the node at depth d on the walk's current path
    return count_interval_marks(t.n, mark, [&t](const interval_block& b) {
        for (int64_t l = b.j; l <= b.last; ++l) mark[l] = b.holding(l);
        // A parent is entered before its children, so its marks are final by then.
        walk(
            t, 1,
            [](int32_t v, int32_t depth) {
                path[depth] = v;
                if (depth > 0) mark[v] |= mark[path[depth - 1]];
                return true;
            },
            [](int32_t, int32_t) {});
    });
}
