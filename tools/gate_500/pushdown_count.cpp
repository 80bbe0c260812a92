#include "pushdown_count.hpp"

#include "tree_input.hpp"

int64_t coverage_sum_pushdown() {
    // Bit t of mark[v] is set while node v counts as covered in the interval [j, k0 + t].
    static uint64_t mark[MAXN + 5];
    static int32_t path[MAXN + 5];  // path[d]: the node at depth d on the walk's current path
    int64_t total = 0;
    for (int64_t j = 1; j <= n; ++j) {
        for (int64_t k0 = j; k0 <= n; k0 += 64) {
            const int64_t width = n - k0 + 1 < 64 ? n - k0 + 1 : 64;  // intervals in this block
            const uint64_t all = width == 64 ? ~uint64_t{0} : (uint64_t{1} << width) - 1;
            // Label l lies in [j, k0 + t] exactly when t >= l - k0.
            const int64_t last = k0 + width - 1;
            for (int64_t l = j; l <= last; ++l) mark[l] = l <= k0 ? all : all << (l - k0) & all;
            // A parent is entered before its children, so its marks are final by then.
            walk(
                1,
                [](int32_t v, int32_t depth) {
                    path[depth] = v;
                    if (depth > 0) mark[v] |= mark[path[depth - 1]];
                    return true;
                },
                [](int32_t, int32_t) {});
            for (int64_t v = 1; v <= n; ++v) {
                total += __builtin_popcountll(mark[v]);
                mark[v] = 0;
            }
        }
    }
    return total;
}
