#include "subtree_mark_count.hpp"

#include "tree_input.hpp"

int64_t coverage_sum_subtree_marking() {
    // mark[v] = 1 while node v lies in the subtree of some node of the interval.
    static int64_t mark[MAXN + 5];
    int64_t total = 0;
    for (int64_t j = 1; j <= n; ++j) {
        for (int64_t k = j; k <= n; ++k) {
            for (int64_t l = j; l <= k; ++l) {
                // A node below several nodes of the interval is marked once for each of them.
                walk(
                    static_cast<int32_t>(l),
                    [](int32_t v, int32_t) {
                        mark[v] = 1;
                        return true;
                    },
                    [](int32_t) {});
            }
            for (int64_t v = 1; v <= n; ++v) {
                total += mark[v];
                mark[v] = 0;
            }
        }
    }
    return total;
}
