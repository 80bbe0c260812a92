// The interval-by-interval count with marks pushed down (see pushdown_count.hpp).
#include "pushdown_count.hpp"

#include <memory>

#include "interval_words.hpp"

int64_t pushdown_count::count(const tree_view& t) {
    uint64_t* const m = mark;
    int32_t* const p = path;
    return count_interval_marks(t.n, m, [&t, m, p](const interval_block& b) {
        for (int64_t l = b.j; l <= b.last; ++l) m[l] = b.holding(l);
        // A parent is entered before its children, so its marks are final by then.
        walk(
            t, 1,
            [m, p](int32_t v, int32_t depth) {
                p[depth] = v;
                if (depth > 0) m[v] |= m[p[depth - 1]];
                return true;
            },
            [](int32_t, int32_t) {});
    });
}

int64_t coverage_sum_pushdown(const tree_view& t) {
    return std::make_unique<pushdown_count>()->count(t);
}
