#include "subtree_mark_count.hpp"

#include <vector>

#include "tree_input.hpp"

int64_t coverage_sum_subtree_marking() {
    // mark[v] = 1 while node v lies in the subtree of some node of the interval.
    static int64_t mark[MAXN + 5];
    struct visit {
        int32_t v;
        int32_t w;  // the node the walk came from; never walked back into
    };
    std::vector<visit> stack;
    stack.reserve(static_cast<std::size_t>(n));
    int64_t total = 0;
    for (int64_t j = 1; j <= n; ++j) {
        for (int64_t k = j; k <= n; ++k) {
            for (int64_t l = j; l <= k; ++l) {
                stack.push_back({static_cast<int32_t>(l), p[l]});
                while (!stack.empty()) {
                    const visit x = stack.back();
                    stack.pop_back();
                    mark[x.v] = 1;
                    for (const int32_t c : G(x.v))
                        if (c != x.w) stack.push_back({c, x.v});
                }
            }
            for (int64_t v = 1; v <= n; ++v) {
                total += mark[v];
                mark[v] = 0;
            }
        }
    }
    return total;
}
