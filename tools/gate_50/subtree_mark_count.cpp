#include "subtree_mark_count.hpp"

#include "tree_input.hpp"

int64_t coverage_sum_subtree_marking() {
    // Bit t of mark[v] is set while node v lies in the subtree of some node of [j, k0 + t].
    static uint64_t mark[MAXN + 5];
    int64_t total = 0;
    for (int64_t j = 1; j <= n; ++j) {
        for (int64_t k0 = j; k0 <= n; k0 += 64) {
            const int64_t width = n - k0 + 1 < 64 ? n - k0 + 1 : 64;  // intervals in this block
            const uint64_t all = width == 64 ? ~uint64_t{0} : (uint64_t{1} << width) - 1;
            const int64_t last = k0 + width - 1;
            for (int64_t l = j; l <= last; ++l) {
                // Label l lies in [j, k0 + t] exactly when t >= l - k0.
                const uint64_t holds_l = l <= k0 ? all : all << (l - k0) & all;
                // Every mark of l came with its whole subtree; when they already hold l's, the
                // walk would change nothing.
                if ((mark[l] & holds_l) == holds_l) continue;
                walk(
                    static_cast<int32_t>(l),
                    [holds_l](int32_t v, int32_t) {
                        mark[v] |= holds_l;
                        return true;
                    },
                    [](int32_t, int32_t) {});
            }
            for (int64_t v = 1; v <= n; ++v) {
                total += __builtin_popcountll(mark[v]);
                mark[v] = 0;
            }
        }
    }
    return total;
}
