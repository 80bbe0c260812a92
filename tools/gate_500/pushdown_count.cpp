#include "pushdown_count.hpp"

#include "tree_input.hpp"

int64_t coverage_sum_pushdown() {
    // mark[v] = 1 while node v counts as covered in the interval being counted.
    static int64_t mark[MAXN + 5];
    int64_t total = 0;
    for (int64_t j = 1; j <= n; ++j) {
        for (int64_t k = j; k <= n; ++k) {
            for (int64_t l = j; l <= k; ++l) mark[l] = 1;
            // A parent is entered before its children, so its mark is final by then.
            walk(
                1,
                [](int32_t v) {
                    mark[v] |= mark[p[v]];
                    return true;
                },
                [](int32_t) {});
            for (int64_t v = 1; v <= n; ++v) {
                total += mark[v];
                mark[v] = 0;
            }
        }
    }
    return total;
}
